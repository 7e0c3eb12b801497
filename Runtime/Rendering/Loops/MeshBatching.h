#pragma once
// Batched drawing of mesh renderers: the checks a run of mesh renderers passes before its meshes
// are merged into one dynamic geometry batch (small meshes only, at most 300 vertices and 900
// channel x vertex products, whose vertices and indices are kept in memory; submesh indices
// clamped to what the mesh has; the pass's channel mask widened so that every batched mesh writes
// the same packed layout), and RenderMeshBatch, which the mesh renderer hands its runs to.
//
// Threads: main thread (meshes are read, never written; their shared data is referenced while
// the device may still read it).
// Failures: none are reported; an item that cannot be drawn is skipped, and a run whose geometry
// batch gets no buffer space is drawn one item at a time instead.

#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>

class Mesh;

constexpr uint32_t kDynamicBatchMaxVertices = 300;
constexpr uint32_t kDynamicBatchMaxChannelVertices = 900;
constexpr uint32_t kDynamicBatchMaxTotalVertices = 65535;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;
constexpr uint32_t kStaticBatchMaxIndices = 49152;

bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount);
// The index limited to the last submesh; 0 for a mesh without submeshes.
uint32_t ClampSubmeshIndex(const Mesh& mesh, int index);
// Among colour and the texture coordinates, sets every bit from the lowest set one to the highest.
uint32_t WidenBatchChannelMask(uint32_t channelMask);

// ---- batched submission of a run of mesh renderers ----

struct RenderBatchEntry;
struct ChannelBindingMask;
struct MeshBuffers;
class BaseRenderer;

// A run of draws the render loop collected for one material pass.
struct MeshRenderBatch
{
    const RenderBatchEntry* items;
    uint32_t count;
    bool dynamicBatchingAllowed;
};

// What batching needs of a renderer: its mesh (null when it has none to batch), the static
// batch it belongs to (0 when none), its first sub-mesh and its extra-streams mesh.
struct RendererMeshForBatching
{
    Mesh* mesh;
    int staticBatchIndex;
    int firstSubmesh;
    Mesh* additionalStreams;
};
RendererMeshForBatching GetRendererMeshForBatching(BaseRenderer& renderer);

// Draws the run in as few draw calls as it can: runs of one static batch as one buffer draw with
// a range per item, runs of small meshes transformed on the CPU into one dynamic geometry batch,
// everything else one item at a time. Items without a drawable mesh are skipped.
void RenderMeshBatch(const MeshRenderBatch& batch, const ChannelBindingMask& pass);
// One buffer draw of `count` items' sub-meshes of one (combined) mesh.
void DrawStaticBatch(Mesh& mesh, const MeshBuffers& buffers, const RenderBatchEntry* first, int count,
                     const ChannelBindingMask& pass);
// The packed layout a dynamic batch writes for `channelMask` with the formats of `mesh`:
// position, normal, the copied channels in channel order (padded to 4 bytes), tangent. Answers
// the stride.
int BuildDynamicBatchLayout(const Mesh& mesh, uint32_t channelMask, ChannelInfo* channelsOut);

// Makes RenderMeshBatch the mesh renderers' batched submission (start-up, with the classes).
void InstallMeshBatchSubmission();
