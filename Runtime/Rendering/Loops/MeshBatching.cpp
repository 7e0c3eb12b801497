#include "Runtime/Rendering/Loops/MeshBatching.h"

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Runtime/Device/Geometry/GeometryBatch.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Services/Memory/MemoryRouter.h"

#include <bit>

bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxVertices)
        return false;
    // The CPU transform reads the vertices and the remap the indices: a mesh that dropped either
    // after its upload cannot be batched.
    if (mesh.GetSharedData().m_IndexBuffer.empty() || mesh.GetVertexData().GetDataPtr() == nullptr)
        return false;
    return uint32_t(std::popcount(channelMask)) * vertexCount <= kDynamicBatchMaxChannelVertices;
}

uint32_t ClampSubmeshIndex(const Mesh& mesh, int index)
{
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0 || index < 0)
        return 0;
    return uint32_t(index) < count ? uint32_t(index) : count - 1;
}

uint32_t WidenBatchChannelMask(uint32_t channelMask)
{
    constexpr uint32_t kWidened = 0x7C;  // colour and texture coordinates 0-3
    const uint32_t bits = channelMask & kWidened;
    if (bits == 0)
        return channelMask;
    const uint32_t low = bits & (~bits + 1);
    const uint32_t high = 1u << (31 - std::countl_zero(bits));
    return channelMask | ((high - low) | high);
}

// ---- batched submission ----

namespace
{
// One item as the run-building steps see it.
struct BatchItem
{
    Mesh* mesh = nullptr;
    Mesh* additional = nullptr;
    int staticBatchIndex = 0;
    uint32_t subMesh = 0;
    int topology = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    MeshBuffers buffers;
};

bool HasVertexBuffer(const BatchItem& item) { return item.buffers.streamCount > 0 && item.buffers.streams[0].buffer != nullptr; }

// The indices an item takes in a batch: a strip adds its two stitching indices and the odd repeat.
uint32_t IndexCost(const BatchItem& item)
{
    return item.topology == kPrimitiveTriangleStrip ? item.indexCount + 3 : item.indexCount;
}

bool PrepareItem(const RenderBatchEntry& entry, uint32_t passChannels, BatchItem& out)
{
    const RendererMeshForBatching found = GetRendererMeshForBatching(*entry.renderer);
    if (found.mesh == nullptr || found.mesh->GetSubMeshCount() == 0)
        return false;
    if (!found.mesh->GetMeshBuffers(out.buffers, passChannels, found.additionalStreams, 0))
        return false;
    out.mesh = found.mesh;
    out.additional = found.additionalStreams;
    out.staticBatchIndex = found.staticBatchIndex;
    out.subMesh = ClampSubmeshIndex(*found.mesh, entry.subsetIndex);
    const SubMesh& subMesh = found.mesh->GetSubMesh(out.subMesh);
    out.topology = subMesh.topology;
    out.vertexCount = subMesh.vertexCount;
    out.indexCount = subMesh.indexCount;
    return true;
}

void ApplyPropertyBlock(GfxDevice& device, const BaseRenderer& renderer)
{
    if (renderer.m_CustomProperties != nullptr)
        device.ApplyShaderParameterBlock(renderer.m_CustomProperties);
}

void DrawOneByOne(GfxDevice& device, const RenderBatchEntry* items, uint32_t begin, uint32_t end,
                  const ChannelBindingMask& pass)
{
    for (uint32_t i = begin; i < end; ++i)
    {
        BatchItem item;
        if (!PrepareItem(items[i], pass.channelMask, item))
            continue;
        ApplyPropertyBlock(device, *items[i].renderer);
        device.LoadObjectMatrixAndWinding(items[i].objectMatrix, items[i].transformFlags);
        DrawMeshSubset(pass, *item.mesh, int(item.subMesh), item.additional);
    }
}

// Whether two meshes keep the widened colour and texture-coordinate channels in one shape, so that
// both write the same packed bytes.
bool SameCopiedChannels(const Mesh& a, const Mesh& b, uint32_t widened)
{
    const uint32_t copied = widened & (kChannelMaskColor | kChannelMaskTexCoords);
    if ((a.GetAvailableChannels() & copied) != (b.GetAvailableChannels() & copied))
        return false;
    for (int channel = kVertexChannelColor; channel <= kVertexChannelTexCoord3; ++channel)
    {
        if ((copied & (1u << channel)) == 0 || !a.GetVertexData().HasChannel(channel))
            continue;
        const ChannelInfo& x = a.GetVertexData().GetChannel(channel);
        const ChannelInfo& y = b.GetVertexData().GetChannel(channel);
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

bool MayStartDynamicRun(const MeshRenderBatch& batch, const RenderBatchEntry& entry, const BatchItem& item,
                        uint32_t widened)
{
    return batch.dynamicBatchingAllowed && HasVertexBuffer(item) &&
           CanDynamicBatchMesh(*item.mesh, widened, item.vertexCount) && item.additional == nullptr &&
           item.topology != kPrimitiveLineStrip && item.indexCount <= kDynamicBatchMaxIndices - 1 &&
           (entry.transformFlags & 4) == 0;
}

void DrawDynamicRun(GfxDevice& device, const RenderBatchEntry* items, uint32_t begin, uint32_t end,
                    const BatchItem& first, uint32_t widened, uint32_t vertexTotal, uint32_t indexTotal,
                    const ChannelBindingMask& pass)
{
    const uint32_t batchMask = widened & first.mesh->GetAvailableChannels();
    ChannelLayoutKey key = {};
    const int stride = BuildDynamicBatchLayout(*first.mesh, batchMask, key.channels);
    VertexDeclaration* declaration = MeshVertexFormatManager::Instance().GetFormat(key)->GetVertexDeclaration(batchMask);
    device.OpenGeometryBatch(pass, int(batchMask), stride, declaration, vertexTotal, indexTotal, first.topology);
    if (!IsGeometryBatchOpen())
    {
        // No buffer space this frame: the items still draw, one call each.
        DrawOneByOne(device, items, begin, end, pass);
        return;
    }
    const int normalFlags = (pass.channelMask & kChannelMaskNormal) != 0 ? int(kBatchTransformNormalsInverseTranspose) : 0;
    for (uint32_t i = begin; i < end; ++i)
    {
        BatchItem item;
        if (!PrepareItem(items[i], pass.channelMask, item) || item.vertexCount == 0 || item.indexCount == 0)
            continue;
        const SubMesh& subMesh = item.mesh->GetSubMesh(item.subMesh);
        // The device may read the vertices and indices until it lets go of this reference.
        SharedMeshData* shared = item.mesh->AcquireSharedMeshData();
        device.AddMeshToGeometryBatch(items[i].objectMatrix, &shared->m_VertexData, int(subMesh.firstVertex),
                                      int(subMesh.vertexCount), item.mesh->GetSubMeshIndices(item.subMesh),
                                      int(subMesh.indexCount), (items[i].transformFlags & 2) != 0 ? normalFlags : 0);
        device.ReleaseSharedObjectA(shared);
    }
    // Every item was checked while the run was built, so the batch holds something to draw.
    device.CloseGeometryBatch(0);
}
} // namespace

int BuildDynamicBatchLayout(const Mesh& mesh, uint32_t channelMask, ChannelInfo* channelsOut)
{
    const VertexData& vertices = mesh.GetVertexData();
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        channelsOut[channel] = ChannelInfo{0, 0, 0, 0};
    int offset = 0;
    auto place = [&](int channel, uint8_t format, uint8_t dimension) {
        channelsOut[channel] = ChannelInfo{0, uint8_t(offset), format, dimension};
        offset += GetVertexFormatSize(format) * dimension;
    };
    if (channelMask & kChannelMaskVertex)
        place(kVertexChannelVertex, kChannelFormatFloat, 3);
    if (channelMask & kChannelMaskNormal)
        place(kVertexChannelNormal, kChannelFormatFloat, 3);
    for (int channel = kVertexChannelColor; channel <= kVertexChannelTexCoord3; ++channel)
        if ((channelMask & (1u << channel)) != 0 && vertices.HasChannel(channel))
            place(channel, vertices.GetChannel(channel).format, vertices.GetChannel(channel).dimension);
    offset = (offset + 3) & ~3;
    if (channelMask & kChannelMaskTangent)
        place(kVertexChannelTangent, kChannelFormatFloat, 4);
    return offset;
}

RendererMeshForBatching GetRendererMeshForBatching(BaseRenderer& renderer)
{
    MeshRenderer* meshRenderer = renderer.GetRendererType() == kRendererKindMesh ? dynamic_cast<MeshRenderer*>(&renderer) : nullptr;
    if (meshRenderer == nullptr)
        return RendererMeshForBatching{nullptr, 0, 0, nullptr};
    return RendererMeshForBatching{meshRenderer->GetResolvedMesh(), meshRenderer->GetStaticBatchKey(), 0,
                                   meshRenderer->ResolveExtraStreamsMesh()};
}

void DrawStaticBatch(Mesh& mesh, const MeshBuffers& buffers, const RenderBatchEntry* first, int count,
                     const ChannelBindingMask& pass)
{
    if (count <= 0)
        return;
    GfxDevice& device = CurrentGfxDevice();
    device.LoadObjectMatrixAndWinding(first[0].objectMatrix, 0);
    OLVEX_TEMP_ALLOC(DrawRange, ranges, count);
    int primitives = 0, vertices = 0;
    for (int i = 0; i < count; ++i)
    {
        ranges[i] = mesh.GetSubMeshForDraw(ClampSubmeshIndex(mesh, first[i].subsetIndex), false);
        primitives += PrimitiveCountForTopology(ranges[i].topology, int(ranges[i].indexCount));
        vertices += int(ranges[i].vertexCount);
    }
    device.IssueBufferDraw(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, count,
                           buffers.declaration, pass);
    device.AddDrawCallStats(primitives, vertices, count);
}

void RenderMeshBatch(const MeshRenderBatch& batch, const ChannelBindingMask& pass)
{
    if (batch.count == 0)
        return;
    GfxDevice& device = CurrentGfxDevice();
    const RenderBatchEntry* items = batch.items;
    ApplyPropertyBlock(device, *items[0].renderer);
    const uint32_t widened = WidenBatchChannelMask(pass.channelMask);
    uint32_t at = 0;
    while (at < batch.count)
    {
        BatchItem first;
        if (!PrepareItem(items[at], pass.channelMask, first))
        {
            ++at;
            continue;
        }
        uint32_t end = at + 1;
        if (first.staticBatchIndex != 0)
        {
            const uint32_t firstAvailable = first.mesh->GetAvailableChannels();
            uint32_t indices = IndexCost(first);
            for (; end < batch.count; ++end)
            {
                BatchItem next;
                if (!PrepareItem(items[end], pass.channelMask, next) || next.staticBatchIndex != first.staticBatchIndex ||
                    next.topology != first.topology ||
                    next.buffers.streams[0].buffer != first.buffers.streams[0].buffer ||
                    ((next.mesh->GetAvailableChannels() ^ firstAvailable) & pass.channelMask) != 0 ||
                    indices + IndexCost(next) > kStaticBatchMaxIndices)
                    break;
                indices += IndexCost(next);
            }
            if (HasVertexBuffer(first))
                DrawStaticBatch(*first.mesh, first.buffers, items + at, int(end - at), pass);
            else
                DrawOneByOne(device, items, at, end, pass);
            at = end;
            continue;
        }
        if (!MayStartDynamicRun(batch, items[at], first, widened))
        {
            DrawOneByOne(device, items, at, end, pass);
            at = end;
            continue;
        }
        uint32_t vertexTotal = first.vertexCount, indexTotal = IndexCost(first);
        for (; end < batch.count; ++end)
        {
            BatchItem next;
            if ((items[end].transformFlags & 4) != 0 || !PrepareItem(items[end], pass.channelMask, next) ||
                next.staticBatchIndex != 0 || next.additional != nullptr || next.topology != first.topology ||
                !CanDynamicBatchMesh(*next.mesh, widened, next.vertexCount) ||
                vertexTotal + next.vertexCount > kDynamicBatchMaxTotalVertices ||
                indexTotal + IndexCost(next) > kDynamicBatchMaxIndices || !HasVertexBuffer(next) ||
                !SameCopiedChannels(*first.mesh, *next.mesh, widened))
                break;
            vertexTotal += next.vertexCount;
            indexTotal += IndexCost(next);
        }
        if (end - at >= 2 && vertexTotal > 0 && indexTotal > 0)
            DrawDynamicRun(device, items, at, end, first, widened, vertexTotal, indexTotal, pass);
        else
            DrawOneByOne(device, items, at, end, pass);
        at = end;
    }
}

namespace
{
// The render loop marks a run that may be merged dynamically with a bit above the channel bits.
void SubmitRun(const RenderBatchEntry* entries, int count, const ChannelBindingMask& channels)
{
    ChannelBindingMask pass = channels;
    pass.channelMask &= ~kRenderBatchDynamicAllowed;
    const MeshRenderBatch batch = {entries, uint32_t(count > 0 ? count : 0),
                                   (channels.channelMask & kRenderBatchDynamicAllowed) != 0};
    RenderMeshBatch(batch, pass);
}
} // namespace

void InstallMeshBatchSubmission() { SetMeshRendererBatchSubmitter(&SubmitRun); }
