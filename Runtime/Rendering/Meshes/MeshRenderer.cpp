/*
 * Ties a renderer to the mesh it draws and derives its local box from that mesh. RefreshMeshCache
 * resolves the reference into a cached pointer and enters the renderer in the mesh's users,
 * through which later changes and the deletion come back as handler calls. Those handlers only set
 * dirty flags or drop pointers; the box is worked out in UpdateLocalBounds when the base class
 * asks for it. Drawing and both keys read the cached pointer alone, so a new reference counts only
 * once RefreshMeshCache has run.
 */
#include "Runtime/Rendering/Meshes/MeshRenderer.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <algorithm>
#include <cmath>

OLVEX_IMPLEMENT_SERIALIZE(MeshRenderer)

namespace
{
MeshRendererBatchSubmitter s_BatchSubmitter = nullptr;

void HandleMeshModified(Object* receiver, int32_t, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshModified(); }
void HandleMeshDeleted(Object* receiver, int32_t, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshDeleted(); }
// The deletion notice by direct call: late in shutdown no message registry is left to carry it.
void MeshDeletedCallback(void* user, Mesh*) { static_cast<MeshRenderer*>(user)->OnMeshDeleted(); }

void InitializeMeshRendererClass()
{
    RegisterMessageHandler(kClassID_MeshRenderer, kOnDidModifyMeshBounds, &HandleMeshModified, 0);
    RegisterMessageHandler(kClassID_MeshRenderer, kOnDidModifyMeshDelete, &HandleMeshDeleted, kClassID_Mesh);
    RegisterMessageHandler(kClassID_MeshRenderer, kOnDidModifyMesh, &HandleMeshModified, 0);
    // The collection's search of a renderer: its materials, its static-batch root and probe
    // anchor, and the extra-streams mesh it draws with (the filter's mesh is the filter's).
    SetMarkDependenciesFunction(kClassID_MeshRenderer, [](Object& object, UnusedAssetCollector& collector) {
        const MeshRenderer& renderer = static_cast<const MeshRenderer&>(object);
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
            MarkInstanceID(renderer.GetMaterial(i), collector);
        MarkInstanceID(renderer.GetStaticBatchRootID(), collector);
        MarkInstanceID(renderer.GetProbeAnchorID(), collector);
        MarkInstanceID(renderer.GetAdditionalVertexStreamsID(), collector);
    });
}
} // namespace

void SetMeshRendererBatchSubmitter(MeshRendererBatchSubmitter submitter) { s_BatchSubmitter = submitter; }

MeshRenderer::MeshRenderer(int memoryLabel, ObjectCreationMode mode)
    : Renderer(kRendererKindMesh, memoryLabel, mode), m_LinkedMesh(nullptr), m_CachedMesh(nullptr)
{
}

MeshRenderer::~MeshRenderer() { UnlinkFromMesh(); }

void MeshRenderer::ReleaseOnMainThread()
{
    UnlinkFromMesh();
    Renderer::ReleaseOnMainThread();
}

void MeshRenderer::AwakeAfterLoad(int awakeMode)
{
    // The base class only queues the renderer or takes it out of the scene, so the mesh resolved
    // next is in place before the pending pass asks for a box.
    Renderer::AwakeAfterLoad(awakeMode);
    RefreshMeshCache();
}

void MeshRenderer::UnlinkFromMesh()
{
    // Works from the linked mesh, not the cached one, because OnMeshDeleted clears the cached
    // pointer first. Nulling the link makes a repeated call do nothing, as when the destructor
    // follows ReleaseOnMainThread.
    if (m_LinkedMesh != nullptr)
    {
        m_LinkedMesh->RemoveObjectUser(this);
        m_LinkedMesh->RemoveCallbackUser(this);
    }
    m_LinkedMesh = nullptr;
}

void MeshRenderer::SetMeshReference(InstanceID mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    RefreshMeshCache();
}

void MeshRenderer::RefreshMeshCache()
{
    Mesh* mesh = m_Mesh;
    // An unchanged mesh must stop here, or the renderer would enter the same users list again.
    if (mesh == m_CachedMesh)
        return;
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices(); // the static-batch sub-mesh list belonged to the old mesh
    m_CachedMesh = mesh;
    m_TransformDirty = true;
    MarkBoundsDirty();
    // The old mesh has to be left before m_LinkedMesh is overwritten; afterwards nothing would
    // remember whose list still holds this renderer.
    UnlinkFromMesh();
    if (mesh != nullptr)
    {
        mesh->AddObjectUser(this);
        mesh->AddCallbackUser(Mesh::CallbackUser{this, &MeshDeletedCallback, nullptr});
        m_LinkedMesh = mesh;
    }
}

void MeshRenderer::OnMeshModified()
{
    m_TransformDirty = true;
    MarkBoundsDirty();
}

void MeshRenderer::OnMeshDeleted()
{
    // The reference stays for the next refresh; leaving the dying mesh's users list keeps it from
    // ever holding this renderer past the renderer's own life.
    m_CachedMesh = nullptr;
    // The deletion can arrive both as a message and by direct call; the second finds no link and
    // changes nothing.
    UnlinkFromMesh();
}

void MeshRenderer::UpdateLocalBounds()
{
    AABB& box = m_TransformInfo.localAABB;
    if (m_CachedMesh == nullptr)
    {
        box = AABB{};
        return;
    }
    const dynamic_array<uint32_t>& subsets = GetSubsetIndices();
    if (subsets.empty())
    {
        box = m_CachedMesh->GetLocalAABB();
        return;
    }
    // A static batch names sub-meshes of its combined mesh; an index the mesh does not have
    // adds nothing rather than reading past its sub-mesh list.
    const uint32_t subMeshCount = m_CachedMesh->GetSubMeshCount();
    if (GetMaterialCount() == 1)
    {
        // The cast back to unsigned restores the stored index, so a huge value fails the count
        // test instead of turning negative.
        const uint32_t subMesh = uint32_t(GetSubsetIndex(0));
        box = subMesh < subMeshCount ? m_CachedMesh->GetSubMesh(subMesh).localAABB : AABB{};
        return;
    }
    // The corners start inside out, so the first valid part sets both. On one axis, parts with
    // centre 0 and 4 and extent 1 give lo -1 and hi 5, hence centre 2 and extent 3.
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    bool any = false;
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const uint32_t subMesh = uint32_t(GetSubsetIndex(i));
        if (subMesh >= subMeshCount)
            continue;
        const AABB& part = m_CachedMesh->GetSubMesh(subMesh).localAABB;
        const Vector3f a = part.m_Center - part.m_Extent, b = part.m_Center + part.m_Extent;
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
        any = true;
    }
    // With no valid part the corners are still infinite and their sum would be NaN, so the zero
    // box is used.
    box = any ? AABB{(hi + lo) * 0.5f, (hi - lo) * 0.5f} : AABB{};
}

void MeshRenderer::Render(int subsetIndex, const ChannelBindingMask& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        CurrentGfxDevice().ApplyShaderParameterBlock(m_CustomProperties);
    // The index is passed on as it came; no material slot is mapped through GetSubsetIndex here.
    DrawMeshSubset(channels, *m_CachedMesh, subsetIndex, ResolveExtraStreamsMesh());
}

void MeshRenderer::RenderBatched(const RenderBatchEntry* entries, int count, const ChannelBindingMask& channels)
{
    if (s_BatchSubmitter != nullptr)
        s_BatchSubmitter(entries, count, channels);
}

int MeshRenderer::GetStaticBatchKey() const
{
    // Renderers drawing from one combined mesh share its instance ID as key; 0 stands for a
    // renderer without a sub-mesh list or mesh.
    return m_CachedMesh != nullptr && !GetSubsetIndices().empty() ? m_CachedMesh->GetInstanceID() : 0;
}

uint32_t MeshRenderer::GetShadowCasterSortKey() const
{
    return m_CachedMesh != nullptr ? m_CachedMesh->GetInternalMeshID() : 0;
}

void PublishMeshRendererClass()
{
    PublishClassCallbacks(kClassID_MeshRenderer, &ProduceObject<MeshRenderer>, sizeof(MeshRenderer), nullptr,
                          &InitializeMeshRendererClass, nullptr);
}
