#pragma once
// Renderer: the component every drawable derives from (class 25, abstract). It owns what all
// renderers share (material slots, static-batch sub-mesh indices, sorting layer and order) and
// keeps its entry in the RendererRegistry in step with its enabled and active state, transform,
// layer and bounds.
//
// Registration is never immediate: a renderer that should be in the scene links itself into the
// pending list and is added at the next ProcessPendingRenderers (start of every camera cull and
// once per frame before rendering). Leaving the scene is immediate, and a renderer that was
// visible then gets "OnBecameInvisible" at once.
// Threads: main thread only.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/IntrusiveList.h"

#include <cstdint>

class Material;
class RendererRegistry;
class Transform;

// The game object's renderer bounds in the game object's own space: false and an all-zero box
// when it has no renderer or the renderer's local box is empty.
bool GetRendererLocalBounds(GameObject& go, AABB& out);

class Renderer : public Component, public BaseRenderer
{
public:
    static constexpr int kClassID = kClassID_Renderer;

    Renderer(uint8_t rendererType, int memoryLabel, ObjectCreationMode mode);
    ~Renderer() override;

    int ClassIDOfInstance() const override { return kClassID; }
    void AwakeAfterLoad(int awakeMode) override;
    void OnDeactivated(int deactivationMode) override;
    void OnMessageMaskChanged(int mask) override;
    // Unlinks the pending node; the object model calls it before deletion.
    void ReleaseOnMainThread() override;
    // Validates the sub-mesh index list against the material slots.
    void CheckConsistency() override;
    // Back to one empty material slot; a renderer added from code starts so.
    void Reset() { SetMaterialCount(1); }
    void ResetWithScriptCallback() override { Reset(); }

    // BaseRenderer.
    void NotifyBecameVisible() override;
    void NotifyBecameInvisible() override;
    int GetLayer() const override;
    int GetRendererClassID() const override { return ClassIDOfInstance(); }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    InstanceID GetMaterial(int index) const override { return m_Materials[size_t(index)]; }
    int GetSubsetIndex(int materialIndex) const override;
    void UpdateWorldBounds() override;
    void SetSceneHandle(SceneHandle handle) override { m_SceneHandle = handle; }
    // Subclasses fill m_TransformInfo.localAABB.
    virtual void UpdateLocalBounds() {}
    // The matrix the renderer draws with, and its transform type: its own transform's (or the
    // static-batch root's), the identity when it has none.
    virtual uint8_t ComputeWorldMatrix(Matrix4x4f& out);

    // Material slots.
    void SetMaterialCount(int count);
    void SetMaterial(InstanceID material, int index) { m_Materials[size_t(index)] = material; }
    // The renderer's own copy of a slot's material; a slot past the end (or one whose material
    // is gone) grows the list as needed and gets a copy of the default material.
    Material* GetMaterialInstance(int index, bool quiet);
    void SetSubsetIndex(int materialIndex, uint32_t subMesh);
    void ClearSubsetIndices();
    void SyncSubsetIndicesToMaterials();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetStaticBatchRoot(Transform* root);
    InstanceID GetStaticBatchRootID() const { return m_StaticBatchRoot; }
    InstanceID GetProbeAnchorID() const { return m_ProbeAnchor; }
    // The renderer's own shader property values, made empty on first use; freed with the renderer.
    ShaderPropertyBlock& GetOrCreateCustomProperties();
    // Frees the renderer's own values (it draws its materials' again); a later write makes a new block.
    void ClearPropertyBlock();

    // Sorting.
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingLayerID(int32_t id) { m_SortingLayerID = id; }
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }

    // Scene membership.
    bool ShouldBeInScene() const;
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    bool IsPending() const { return m_PendingNode.IsLinked(); }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    void AddToScene();
    void RemoveFromScene();
    void RefreshSceneRegistration();
    void UpdateSceneMembership();
    void UpdatePendingState(bool active);
    void MarkBoundsDirty();
    // Registers (or drops) every queued renderer; mergeDeferred first brings back the renderers
    // that re-queued themselves during the previous pass.
    static void ProcessPendingRenderers(bool mergeDeferred);

    // Message handlers.
    void OnTransformChanged();
    void OnLayersChanged();

    // Publishes the abstract class's callbacks (its message handlers) to the class table.
    static void PublishClass();
    // Once graphics have started: a hidden game object (hide flags 61) whose transform the class
    // keeps. Again after a restart changes nothing; cleanup destroys it.
    static void LatePostInitializeClass();
    static void CleanupClass();
    static Transform* GetHiddenTransform();
    static constexpr int kHiddenRendererObjectFlags = 61;

    // The stored body every renderer shares; concrete renderers append their own fields.
    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "Renderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The registry renderers use; the engine's unless a test installs its own.
    static void SetRegistry(RendererRegistry* registry);
    static RendererRegistry& Registry();

private:
    Transform* GetTransformForRendering() const;
    void RefreshSceneNode();
    void RebuildSortingKey() { m_SortingKey = MakeSortingKey(m_SortingLayerValue, m_SortingOrder); }

    SceneHandle m_SceneHandle;
    dynamic_array<InstanceID> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    InstanceID m_StaticBatchRoot;
    IntrusiveListNode<Renderer> m_PendingNode;
    bool m_Enabled;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int16_t m_SortingLayerValue;
};

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x1);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows", 0);
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows", 0);
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0xA00001);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", 0xA00001);
    // Slots are instance ids in memory and references in files: go through a reference copy so
    // every serializer (the remap included) sees references.
    dynamic_array<PPtr<Material>> materials(kMemSerialization);
    materials.resize_uninitialized(m_Materials.size());
    for (size_t i = 0; i < m_Materials.size(); ++i)
        materials[i] = PPtr<Material>(m_Materials[i]);
    transfer.Transfer(materials, "m_Materials", 0);
    m_Materials.resize_uninitialized(materials.size());
    for (size_t i = 0; i < materials.size(); ++i)
        m_Materials[i] = materials[i].GetInstanceID();
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 0x1);
    PPtr<Transform> staticBatchRoot(m_StaticBatchRoot);
    transfer.Transfer(staticBatchRoot, "m_StaticBatchRoot", 0x1);
    m_StaticBatchRoot = staticBatchRoot.GetInstanceID();
    bool useLightProbes = m_UseLightProbes == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes", 0);
    m_UseLightProbes = useLightProbes ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage", 0);
    PPtr<Transform> probeAnchor(m_ProbeAnchor);
    transfer.Transfer(probeAnchor, "m_ProbeAnchor", 0);
    m_ProbeAnchor = probeAnchor.GetInstanceID();
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 0x1);
    transfer.Align();
}
