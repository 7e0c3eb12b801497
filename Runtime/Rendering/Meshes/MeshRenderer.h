#pragma once
// MeshRenderer (class 23): draws the mesh its game object's MeshFilter supplies, one sub-mesh per
// material slot, with the renderer's materials. An optional second mesh
// (m_AdditionalVertexStreams) adds its vertex streams to the drawn mesh's; its channels replace
// the first mesh's channels of the same kind.
//
// The mesh reference is written only by the filter (or the text mesh) through SetMeshReference
// and never stored; the resolved mesh is cached, and while it is cached the renderer is one of
// that mesh's users, so it hears "OnDidModifyMesh", "OnDidModifyMeshBounds" and
// "OnDidModifyMeshDelete" (the last also by direct call, which needs no message registry). A
// deleted mesh only drops the cached pointer: nothing draws, both keys answer 0, until the
// reference is resolved again.
//
// The render loop sets the material pass before Render; one call draws one sub-mesh. Batched
// runs go to the batched submission installed with SetMeshRendererBatchSubmitter.
//
// Threads: main thread (loading threads only run the serializers).
// Failures: none are reported; a missing mesh draws nothing and gives a zero box at the origin.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Renderer.h"

class Mesh;
struct ChannelBindingMask;

// The batched submission of a run of mesh renderers (the render-mesh batcher); null until one is
// installed, and then a batched run draws nothing.
typedef void (*MeshRendererBatchSubmitter)(const RenderBatchEntry* entries, int count,
                                           const ChannelBindingMask& channels);
void SetMeshRendererBatchSubmitter(MeshRendererBatchSubmitter submitter);

class MeshRenderer : public Renderer
{
public:
    static constexpr int kClassID = kClassID_MeshRenderer;

    MeshRenderer(int memoryLabel, ObjectCreationMode mode);
    ~MeshRenderer() override;

    int ClassIDOfInstance() const override { return kClassID; }
    void AwakeAfterLoad(int awakeMode) override;
    void ReleaseOnMainThread() override;
    static const char* GetTypeString() { return "MeshRenderer"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Renderer / BaseRenderer.
    void UpdateLocalBounds() override;
    void Render(int subsetIndex, const ChannelBindingMask& channels) override;
    bool CanRenderBatched() const override { return true; }
    void RenderBatched(const RenderBatchEntry* entries, int count, const ChannelBindingMask& channels) override;
    int GetStaticBatchKey() const override;
    uint32_t GetShadowCasterSortKey() const override;

    // The mesh to draw, as the filter names it.
    void SetMeshReference(InstanceID mesh);
    InstanceID GetMeshReference() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetResolvedMesh() const { return m_CachedMesh; }
    void SetAdditionalVertexStreams(InstanceID mesh) { m_AdditionalVertexStreams = PPtr<Mesh>(mesh); }
    InstanceID GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    // The extra-streams mesh, loaded when needed; null when unset or gone.
    Mesh* ResolveExtraStreamsMesh() const { return m_AdditionalVertexStreams; }

    // Message handlers.
    void OnMeshModified();
    void OnMeshDeleted();

private:
    void RefreshMeshCache();
    void UnlinkFromMesh();

    // The mesh whose users list holds this renderer (the cached mesh, unless it was deleted).
    Mesh* m_LinkedMesh;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// Class hooks: registration of class 23 and its mesh message handlers.
void PublishMeshRendererClass();

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}
