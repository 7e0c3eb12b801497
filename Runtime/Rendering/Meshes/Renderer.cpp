/*
 * Decides when a renderer is in the scene registry and keeps its entry's box, layer and flags
 * current. Awake and enabling put it on a pending list, and ProcessPendingRenderers later adds it
 * and refreshes its entry; deactivation removes it at once. The scene handle ties the parts
 * together: while it is -1 the setters change only the renderer's own fields, and RefreshSceneNode
 * brings the registry up to date on joining. Changes of transform, mesh or material slots set
 * dirty flags, which UpdateWorldBounds reads when it recomputes the box. The class hooks install
 * the frame steps that drive the lists.
 */
#include "Runtime/Rendering/Meshes/Renderer.h"

#include "Runtime/Device/ShaderPropertyBlock.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Meshes/RendererAnimationBinding.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <algorithm>

OLVEX_IMPLEMENT_SERIALIZE(Renderer)

namespace
{
// Bit of the game object's message mask set by components that handle "OnWillRenderObject".
constexpr int kWillRenderMessageBit = 16;

// Event kinds the renderer's listeners receive.
constexpr int kEventBecameVisible = 0;
constexpr int kEventBecameInvisible = 1;

// Awake mode bits.
constexpr int kAwakeFromLoad = 1;
constexpr int kAwakeFromCreation = 4;
constexpr int kAwakeFromActivation = 8;

// Two circular lists with a head each. A renderer has one node, so it waits in at most one of
// them: pending is walked by the next pass, deferred waits for a pass that merges it.
struct PendingLists
{
    IntrusiveListNode<Renderer> pending;
    IntrusiveListNode<Renderer> deferred;
    PendingLists()
    {
        pending.MakeHead();
        deferred.MakeHead();
    }
};

PendingLists& Lists()
{
    // Built on first use, so the heads are ready before any renderer links itself.
    static PendingLists lists;
    return lists;
}

void LinkAtFront(IntrusiveListNode<Renderer>& head, IntrusiveListNode<Renderer>& node)
{
    if (head.next == &node)
        return;
    node.Unlink();
    // Pushing back on the current first node inserts just before it, which is the front of the
    // list. In an empty list that node is the head itself.
    head.next->PushBack(node);
}

void MoveAllToBack(IntrusiveListNode<Renderer>& from, IntrusiveListNode<Renderer>& to)
{
    while (!from.IsEmptyHead())
    {
        IntrusiveListNode<Renderer>* node = from.next;
        node->Unlink();
        to.PushBack(*node);
    }
}

RendererRegistry* g_Registry = nullptr;
} // namespace

namespace
{
void HandleTransformChanged(Object* receiver, int32_t, MessageData&) { static_cast<Renderer*>(receiver)->OnTransformChanged(); }
void HandleLayersChanged(Object* receiver, int32_t, MessageData&) { static_cast<Renderer*>(receiver)->OnLayersChanged(); }

// The hidden game object's transform, made once graphics have started.
InstanceID s_HiddenTransform = 0;

// The registry's steps of each frame. Before input, after the last frame's cameras: renderers
// no camera saw get their became-invisible, and what their handlers destroyed leaves. Before
// rendering: renderers whose state or transform changed in the frame join or leave. After the
// frame: removals deferred while a culling held the registry locked, so no entry is left pointing
// at a destroyed renderer.
void UpdateSceneRenderers()
{
    RendererRegistry& registry = Renderer::Registry();
    registry.ResetVisibility();
    registry.ProcessPendingRemovals();
}
// Also the render manager's post-load step: a loaded scene's renderers are in the scene before
// anything reads the registry, not only at the next camera's cull.
void UpdateChangedRenderers() { Renderer::ProcessPendingRenderers(true); }
void TrimSceneRenderers() { Renderer::Registry().ProcessPendingRemovals(); }

void InitializeRendererClass()
{
    PlayerLoopServices& frame = GetPlayerLoopServices();
    frame.updateSceneRenderers = &UpdateSceneRenderers;
    frame.updateChangedRenderers = &UpdateChangedRenderers;
    frame.trimSceneRenderers = &TrimSceneRenderers;
    GetSceneActivationHooks().renderManagerPostLoadStep = &UpdateChangedRenderers;
    RegisterMessageHandler(kClassID_Renderer, kOnTransformChanged, &HandleTransformChanged, kMessageDataInt);
    RegisterMessageHandler(kClassID_Renderer, kOnLayersChanged, &HandleLayersChanged, 0);
    RegisterRendererAnimationBindings();
    // The hidden transform needs the object system running, so it is made on the graphics event
    // and not here.
    EngineEventHooks::Instance().didInitializeEngineGraphics.Register(&Renderer::LatePostInitializeClass);
}
} // namespace

void Renderer::LatePostInitializeClass()
{
    if (GetHiddenTransform() != nullptr)
        return; // graphics started again: the first one stays
    GameObject& go = CreateGameObjectWithComponents("", "Transform", nullptr);
    go.ApplyHideFlags(kHiddenRendererObjectFlags);
    // The ID is kept, not the pointer, so a lookup after the object is destroyed gives null.
    s_HiddenTransform = go.FindComponentExact(kClassID_Transform)->GetInstanceID();
}

Transform* Renderer::GetHiddenTransform() { return PPtr<Transform>(s_HiddenTransform); }

void Renderer::CleanupClass()
{
    PlayerLoopServices& frame = GetPlayerLoopServices();
    // Each hook is cleared only while it still points at this file's function; one installed by
    // someone else since then stays.
    if (frame.updateSceneRenderers == &UpdateSceneRenderers)
        frame.updateSceneRenderers = nullptr;
    if (frame.updateChangedRenderers == &UpdateChangedRenderers)
        frame.updateChangedRenderers = nullptr;
    if (frame.trimSceneRenderers == &TrimSceneRenderers)
        frame.trimSceneRenderers = nullptr;
    if (GetSceneActivationHooks().renderManagerPostLoadStep == &UpdateChangedRenderers)
        GetSceneActivationHooks().renderManagerPostLoadStep = nullptr;
    EngineEventHooks::Instance().didInitializeEngineGraphics.Unregister(&Renderer::LatePostInitializeClass);
    if (Transform* transform = GetHiddenTransform())
        if (GameObject* go = transform->GetGameObjectPtr())
            DestroyObjectImmediateChecked(go, 0);
    s_HiddenTransform = 0;
}

void Renderer::PublishClass()
{
    PublishClassCallbacks(kClassID_Renderer, nullptr, sizeof(Renderer), nullptr, &InitializeRendererClass,
                          &Renderer::CleanupClass);
}

void Renderer::SetRegistry(RendererRegistry* registry) { g_Registry = registry; }

// Handles belong to the registry that gave them, and later calls go to whichever is current. The
// registry should therefore be switched only while no renderer holds a handle.
RendererRegistry& Renderer::Registry() { return g_Registry != nullptr ? *g_Registry : RendererRegistry::Instance(); }

Renderer::Renderer(uint8_t rendererType, int memoryLabel, ObjectCreationMode mode)
    : Component(memoryLabel, mode), BaseRenderer(rendererType), m_SceneHandle(-1),
      m_Materials(MemoryLabel(memoryLabel)), m_SubsetIndices(MemoryLabel(memoryLabel)), m_StaticBatchRoot(0),
      m_Enabled(true), m_SortingLayerID(0), m_SortingOrder(0), m_SortingLayerValue(0)
{
    m_ReflectionProbeUsage = 1;
    m_UseLightProbes = 1;
    // The list walk gets from a node back to its renderer through this pointer.
    m_PendingNode.owner = this;
}

Renderer::~Renderer()
{
    // Must leave the list before the memory goes, or the next pass would follow a node inside a
    // dead renderer.
    m_PendingNode.Unlink();
    // Normally gone already (deactivation leaves the registry); never leave a dangling entry.
    if (m_SceneHandle != -1)
        Registry().RemoveRenderer(m_SceneHandle);
    ClearPropertyBlock();
}

void Renderer::ClearPropertyBlock()
{
    OLVEX_DELETE(m_CustomProperties, MemoryLabel(MemoryLabelOf()));
    m_CustomProperties = nullptr;
}

ShaderPropertyBlock& Renderer::GetOrCreateCustomProperties()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = OLVEX_NEW(ShaderPropertyBlock, MemoryLabel(MemoryLabelOf()))(MemoryLabel(MemoryLabelOf()));
    return *m_CustomProperties;
}

void Renderer::ReleaseOnMainThread() { m_PendingNode.Unlink(); }

void Renderer::CheckConsistency() { SyncSubsetIndicesToMaterials(); }

// --- visibility -------------------------------------------------------------------------------

void Renderer::NotifyBecameVisible()
{
    // The flag changes before anyone is told, so handlers already read the new state. Listeners
    // hear first and the message follows; NotifyBecameInvisible goes the other way round.
    m_IsVisibleInScene = true;
    Object::InvokeEventListeners(this, kEventBecameVisible);
    MessageData data;
    DispatchMessage(kOnBecameVisible, data);
}

void Renderer::NotifyBecameInvisible()
{
    m_IsVisibleInScene = false;
    MessageData data;
    DispatchMessage(kOnBecameInvisible, data);
    Object::InvokeEventListeners(this, kEventBecameInvisible);
}

int Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? int(go->GetLayer()) : 0;
}

// --- bounds -----------------------------------------------------------------------------------

Transform* Renderer::GetTransformForRendering() const
{
    // A sub-mesh list marks a static batch, whose vertices are in the space of the batch root and
    // not of this game object.
    if (m_SubsetIndices.empty())
    {
        GameObject* go = GetGameObjectPtr();
        return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
    }
    // A statically batched renderer without its root is drawn in world space (identity).
    return PPtr<Transform>(m_StaticBatchRoot);
}

uint8_t Renderer::ComputeWorldMatrix(Matrix4x4f& out)
{
    Transform* transform = GetTransformForRendering();
    if (transform != nullptr)
        return transform->GetLocalToWorldMatrixCached(out);
    out.MakeIdentity();
    return 0;
}

void Renderer::UpdateWorldBounds()
{
    // The matrix and the local box are refreshed separately, each only when stale, and the world
    // box is then rebuilt from both. A moved renderer with an unchanged mesh could reuse its local
    // box, but OnTransformChanged marks both.
    if (m_TransformDirty)
        m_TransformInfo.transformType = ComputeWorldMatrix(m_TransformInfo.worldMatrix);
    if (m_BoundsDirty)
        UpdateLocalBounds();
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

void Renderer::MarkBoundsDirty()
{
    m_BoundsDirty = true;
    // Outside the scene the flag is enough: RefreshSceneNode hands over a current box when the
    // renderer joins.
    if (m_SceneHandle != -1)
        Registry().QueueBoundsUpdate(m_SceneHandle);
}

void Renderer::OnTransformChanged()
{
    m_TransformDirty = true;
    MarkBoundsDirty();
}

void Renderer::OnLayersChanged()
{
    if (m_SceneHandle != -1)
        Registry().SetLayer(m_SceneHandle, GetLayer());
}

void Renderer::OnMessageMaskChanged(int mask)
{
    if (m_SceneHandle != -1)
        Registry().SetWillRender(m_SceneHandle, (mask & kWillRenderMessageBit) != 0);
}

// --- material slots ---------------------------------------------------------------------------

void Renderer::SetMaterialCount(int count)
{
    // A negative count is ignored, and an equal one leaves the boxes clean.
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    if (size_t(count) > m_Materials.capacity())
        m_Materials.reserve(size_t(count));
    m_Materials.resize_initialized(size_t(count), 0);
    // The sub-mesh list must follow at once, because GetSubsetIndex reads it by material slot.
    SyncSubsetIndicesToMaterials();
    MarkBoundsDirty();
}

Material* Renderer::GetMaterialInstance(int index, bool quiet)
{
    if (index < 0)
        return nullptr;
    const int quietFlag = quiet ? 1 : 0;
    Material* instance;
    if (index < GetMaterialCount())
    {
        Material* material = PPtr<Material>(GetMaterial(index));
        instance = Material::GetInstanceForOwner(material, *this, quietFlag);
        // The slot already holds this instance, so nothing is written and the slot count stays.
        if (instance == material)
            return instance;
    }
    else
        instance = Material::GetInstanceForOwner(nullptr, *this, quietFlag);
    // An index past the end grows the slots and never shrinks them: with 2 slots and index 4 the
    // count becomes 5, and slots 2 and 3 hold no material.
    SetMaterialCount(std::max(GetMaterialCount(), index + 1));
    m_Materials[size_t(index)] = instance != nullptr ? instance->GetInstanceID() : 0;
    return instance;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    // Without a list, slot i draws sub-mesh i. With one, the slot must be below the list's size;
    // it is not checked here.
    return m_SubsetIndices.empty() ? materialIndex : int(m_SubsetIndices[size_t(materialIndex)]);
}

void Renderer::SyncSubsetIndicesToMaterials()
{
    size_t old = m_SubsetIndices.size();
    // An empty list stays empty, since filling it would turn an ordinary renderer into a batched
    // one.
    if (old == 0 || old == m_Materials.size())
        return;
    m_SubsetIndices.resize_uninitialized(m_Materials.size());
    // Added slots name the sub-mesh of their own number: {5, 6} grown to four slots becomes {5, 6,
    // 2, 3}. When the list shrinks the loop does not run and the first entries remain.
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    MarkBoundsDirty();
}

void Renderer::SetSubsetIndex(int materialIndex, uint32_t subMesh)
{
    // The first write spells out the default mapping, so the other slots draw as before: with
    // three materials, setting slot 1 to 7 gives {0, 7, 2}.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    if (materialIndex >= 0 && size_t(materialIndex) < m_SubsetIndices.size())
        m_SubsetIndices[size_t(materialIndex)] = subMesh;
    MarkBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices = dynamic_array<uint32_t>(m_SubsetIndices.label());
    MarkBoundsDirty();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = root != nullptr ? root->GetInstanceID() : 0;
    // Once a sub-mesh list exists the root supplies the world matrix, so the cached one is stale.
    m_TransformDirty = true;
    MarkBoundsDirty();
}

// --- sorting ----------------------------------------------------------------------------------

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    RebuildSortingKey();
}

// --- scene membership -------------------------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    GameObject* go = GetGameObjectPtr();
    return m_Enabled && go != nullptr && go->IsActiveInHierarchy();
}

void Renderer::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UpdateSceneMembership();
}

void Renderer::AwakeAfterLoad(int awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // During a load, membership is left to the pending state set below, which queues the renderer
    // if its object is active.
    if ((awakeMode & kAwakeFromLoad) == 0)
        UpdateSceneMembership();
    if ((awakeMode & (kAwakeFromLoad | kAwakeFromCreation | kAwakeFromActivation)) != 0)
    {
        TagManager* tags = GetTagManager();
        // The layer is stored by unique ID and its index looked up again here; without a tag
        // manager the index is 0.
        m_SortingLayerValue = tags != nullptr ? int16_t(tags->GetSortingLayerIndexFromUniqueID(uint32_t(m_SortingLayerID))) : 0;
    }
    GameObject* go = GetGameObjectPtr();
    // An active renderer is queued even if disabled or already registered. The pass turns the
    // disabled one away and refreshes the entry of the other.
    UpdatePendingState(go != nullptr && go->IsActiveInHierarchy());
    RebuildSortingKey();
}

void Renderer::OnDeactivated(int)
{
    RemoveFromScene();
    // Unlinking comes last because a became-invisible handler run by the removal could queue the
    // renderer again.
    m_PendingNode.Unlink();
}

void Renderer::UpdateSceneMembership()
{
    bool should = ShouldBeInScene();
    // Registration already matches the wish. A renderer disabled while still pending also returns
    // here and stays queued; the pass then rejects it.
    if (should == (m_SceneHandle != -1))
        return;
    if (!should)
    {
        RemoveFromScene();
        m_PendingNode.Unlink();
        // Sent whether or not a camera saw the renderer, unlike the notice in RemoveFromScene.
        Object::InvokeEventListeners(this, kEventBecameInvisible);
        return;
    }
    if (!m_PendingNode.IsLinked())
        LinkAtFront(Lists().pending, m_PendingNode);
}

void Renderer::UpdatePendingState(bool active)
{
    if (active == m_PendingNode.IsLinked())
        return;
    if (active)
        LinkAtFront(Lists().pending, m_PendingNode);
    else
        m_PendingNode.Unlink();
}

void Renderer::ProcessPendingRenderers(bool mergeDeferred)
{
    PendingLists& lists = Lists();
    if (mergeDeferred)
        MoveAllToBack(lists.deferred, lists.pending);
    // Walk a snapshot of the list as it is now: a renderer re-queued by the work below lands at
    // the front, behind the walk, and waits for the deferred pass.
    IntrusiveListNode<Renderer>* node = lists.pending.next;
    IntrusiveListNode<Renderer>* end = &lists.pending;
    while (node != end)
    {
        // Read before the unlink, which takes the node out of the chain.
        IntrusiveListNode<Renderer>* next = node->next;
        Renderer* renderer = node->owner;
        // Unlinked before the refresh, since the queueing methods skip a node that is still linked
        // and a request made during the work would be lost.
        node->Unlink();
        renderer->RefreshSceneRegistration();
        node = next;
    }
    // What is left was queued during the walk. If A and B are pending and A queues itself again,
    // the walk still ends after B, and A waits here for a merging pass.
    MoveAllToBack(lists.pending, lists.deferred);
}

void Renderer::RefreshSceneRegistration()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    AddToScene();
    RefreshSceneNode();
}

void Renderer::AddToScene()
{
    // A renderer queued while registered keeps its handle and gets no second entry.
    if (m_SceneHandle == -1)
        m_SceneHandle = Registry().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Visibility is read before the removal and reported after it. By then the handle is -1, so a
    // handler that removes the renderer again returns at once.
    bool wasVisible = m_IsVisibleInScene;
    Registry().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        NotifyBecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    RendererRegistry& registry = Registry();
    registry.RefreshBoundsNow(m_SceneHandle, GetWorldAABB());
    GameObject* go = GetGameObjectPtr();
    // Mask and layer changes are not passed on while the renderer is outside the scene, so both
    // are read afresh from the game object.
    registry.SetWillRender(m_SceneHandle, go != nullptr && (go->GetMessageMask() & kWillRenderMessageBit) != 0);
    registry.SetLayer(m_SceneHandle, GetLayer());
    registry.SetLodFields(m_SceneHandle, 0, 0, 0);
}

bool GetRendererLocalBounds(GameObject& go, AABB& out)
{
    out = AABB{};
    Renderer* renderer = static_cast<Renderer*>(go.FindComponentDerivedFrom(kClassID_Renderer));
    if (renderer == nullptr)
        return false;
    renderer->RefreshTransformInfoIfDirty();
    const TransformInfo& info = renderer->GetTransformInfo();
    const Vector3f& e = info.localAABB.m_Extent;
    // Only a box with no size on all three axes counts as missing; a flat one with extent (1, 0,
    // 1) is still returned.
    if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f)
        return false;
    Transform* transform = static_cast<Transform*>(go.FindTransform());
    Matrix4x4f toLocal;
    if (transform != nullptr)
        toLocal = transform->GetWorldToLocalMatrix();
    else
        toLocal.MakeIdentity();
    // Joins the render matrix with the way back into the object's own space. For an ordinary
    // renderer the two cancel out; for a static batch they carry the box over from the root's
    // space. With an unmoved root and an unrotated, unscaled object at x = 10, a box centred at x
    // = 12 comes out at x = 2.
    toLocal.MultiplyAssign(info.worldMatrix);
    out = TransformAABB(info.localAABB, toLocal);
    return true;
}
