/*
 * Gathers many small objects into one chunk of the dynamic vertex buffer and draws them with a
 * single call. Opening reserves the chunk, each add writes vertices and shifted indices at the
 * write pointers and moves them on, and closing releases the chunk with the real counts and draws
 * it. The state is process-wide and has no lock, so calls must not overlap. An add is silently
 * dropped when no batch is open or the object does not fit the reservation.
 */
#include "Runtime/Device/Geometry/GeometryBatch.h"

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Services/Platform/Platform.h"

#include <cstring>
#include <vector>

namespace
{
// The one batch of the process; reset at start-up by its initialiser.
struct GeometryBatchState
{
    bool open = false;
    uint64_t startTicks = 0;
    ChannelBindingMask channels = {};
    uint32_t channelMask = 0;
    int stride = 0;
    VertexDeclaration* declaration = nullptr;
    // The limits Fits tests against; for quads the index limit is already in triangle indices.
    uint32_t reservedVertices = 0, reservedIndices = 0;
    int topology = 0;
    DynamicVBOChunk chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    // `vertices` is also the number that the next object's first vertex gets within the chunk.
    uint32_t vertices = 0, indices = 0, objects = 0;
};

GeometryBatchState g_Batch;
SpriteBatchWriter g_SpriteWriter = nullptr;

// An add must stay inside the chunk granted at open: callers size the batch from their own sums,
// and a wrong sum must not turn into a write past the buffer.
bool Fits(uint32_t vertexCount, uint32_t indexCount)
{
    // The sums are 64-bit so that a huge count cannot wrap and pass: 10 + 0xFFFFFFFF would be 9 in
    // 32 bits.
    return uint64_t(g_Batch.vertices) + vertexCount <= g_Batch.reservedVertices &&
           uint64_t(g_Batch.indices) + indexCount <= g_Batch.reservedIndices;
}

void Advance(uint32_t vertexCount, uint32_t indexCount, uint32_t objects)
{
    g_Batch.vertexWrite += size_t(vertexCount) * g_Batch.stride;
    g_Batch.indexWrite += indexCount;
    g_Batch.vertices += vertexCount;
    g_Batch.indices += indexCount;
    g_Batch.objects += objects;
}
} // namespace

void SetSpriteBatchWriter(SpriteBatchWriter writer) { g_SpriteWriter = writer; }
bool IsGeometryBatchOpen() { return g_Batch.open; }

// Moves indices from the source's vertex numbering to the batch's and returns how many were
// written. With firstVertex 100 and baseVertex 40 the shift is -60, so 102 becomes 42.
int RemapBatchIndices(uint16_t* destination, const uint16_t* source, int count, int firstVertex, int baseVertex,
                      bool strip)
{
    if (count <= 0)
        return 0;
    const int shift = baseVertex - firstVertex;
    uint16_t* out = destination;
    if (strip && baseVertex != 0)
    {
        // Repeating the last index of the previous strip and the first of this one joins them
        // through triangles without area. An index must already stand just before `destination`.
        out[0] = destination[-1];
        out[1] = uint16_t(source[0] + shift);
        out += 2;
    }
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        out[0] = uint16_t(source[i] + shift);
        out[1] = uint16_t(source[i + 1] + shift);
        out += 2;
    }
    if (i < count)
        *out++ = uint16_t(source[i] + shift);
    // Padding an odd count keeps the output even, so the next strip starts at an even position and
    // its winding does not flip. Indices 0, 1, 2 at base 4 after a last index of 3 become 3, 4, 4,
    // 5, 6, 6.
    if (strip && (count & 1) != 0)
    {
        *out = out[-1];
        ++out;
    }
    return int(out - destination);
}

// Upper bound of what one object writes: a strip may need two joining indices and one of padding.
// Ten quad indices hold two whole quads and need 12.
int BatchIndexSpace(int topology, int indexCount)
{
    if (topology == kTopologyTriangleStrip)
        return indexCount + 3;
    if (topology == kTopologyQuads)
        return indexCount / 4 * 6;
    return indexCount;
}

// The empty triangles that join strips are counted too: 6 strip indices give 4.
int PrimitiveCountForTopology(int topology, int count)
{
    switch (topology)
    {
    case kTopologyTriangles: return count / 3;
    case kTopologyTriangleStrip: return count > 2 ? count - 2 : 0;
    case kTopologyQuads: return count / 4;
    case kTopologyLines: return count / 2;
    case kTopologyLineStrip: return count > 1 ? count - 1 : 0;
    case kTopologyPoints: return count;
    default: return 0;
    }
}

void TransformMeshIntoBatch(uint8_t* destination, const Matrix4x4f& matrix, const VertexData& vertices,
                            int firstVertex, int vertexCount, uint32_t channelMask, uint32_t transformFlags)
{
    if (vertexCount <= 0 || !vertices.HasChannel(kVertexChannelVertex))
        return;
    const ChannelInfo& position = vertices.GetChannel(kVertexChannelVertex);
    const int stride = int(vertices.GetChannelStride(kVertexChannelVertex));
    const uint8_t* source = vertices.GetChannelPointer(kVertexChannelVertex) + size_t(firstVertex) * stride;
    // Normals and tangents are read relative to the position, so they must share its stream.
    auto relative = [&](int channel) {
        // -1 stands for a channel that is not wanted, is missing or lies in another stream.
        if ((channelMask & (1u << channel)) == 0 || !vertices.HasChannel(channel) ||
            vertices.GetChannel(channel).stream != position.stream)
            return -1;
        return int(vertices.GetChannel(channel).offset) - int(position.offset);
    };
    const int normalOffset = relative(kVertexChannelNormal);
    const int tangentOffset = relative(kVertexChannelTangent);

    // The copied channels: colour and texture coordinates in channel order.
    int copied[5], copiedCount = 0, copyBytes = 0;
    bool contiguous = true;
    for (int channel = kVertexChannelColor; channel <= kVertexChannelTexCoord3; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0 || !vertices.HasChannel(channel))
            continue;
        const ChannelInfo& info = vertices.GetChannel(channel);
        const int bytes = GetVertexFormatSize(info.format) * info.dimension;
        if (copiedCount > 0)
        {
            // The block can be copied in one piece only if each channel starts where the last one
            // ended: after 4 bytes of colour at offset 24, the next must be at 28.
            const ChannelInfo& last = vertices.GetChannel(copied[copiedCount - 1]);
            contiguous = contiguous && info.stream == last.stream &&
                         info.offset == last.offset + GetVertexFormatSize(last.format) * last.dimension;
        }
        copied[copiedCount++] = channel;
        copyBytes += bytes;
    }
    // Stays null when the channels are scattered; the loop at the end then fills the block.
    const uint8_t* copySource = nullptr;
    int copyStride = 0;
    if (copiedCount > 0 && contiguous)
    {
        copySource = vertices.GetChannelPointer(copied[0]) + size_t(firstVertex) * vertices.GetChannelStride(copied[0]);
        copyStride = int(vertices.GetChannelStride(copied[0]));
    }
    TransformBatchVertices(destination, matrix, vertexCount, source, normalOffset, tangentOffset, stride, copySource,
                           copyStride, (copyBytes + 3) & ~3, transformFlags);
    if (copiedCount == 0 || contiguous)
        return;
    // Channels spread over streams or with gaps: fill the copied block channel by channel.
    const int outStride = 12 + (normalOffset >= 0 ? 12 : 0) + ((copyBytes + 3) & ~3) + (tangentOffset >= 0 ? 16 : 0);
    // These offsets must match the layout TransformBatchVertices writes: position, normal if
    // present, copied block rounded up to 4, tangent if present. With both and 10 copied bytes the
    // stride is 12 + 12 + 12 + 16 = 52 and the block starts at 24.
    int outOffset = 12 + (normalOffset >= 0 ? 12 : 0);
    for (int c = 0; c < copiedCount; ++c)
    {
        const ChannelInfo& info = vertices.GetChannel(copied[c]);
        const int bytes = GetVertexFormatSize(info.format) * info.dimension;
        const uint32_t channelStride = vertices.GetChannelStride(copied[c]);
        const uint8_t* in = vertices.GetChannelPointer(copied[c]) + size_t(firstVertex) * channelStride;
        for (int v = 0; v < vertexCount; ++v)
            std::memcpy(destination + size_t(v) * outStride + outOffset, in + size_t(v) * channelStride, bytes);
        outOffset += bytes;
    }
}

void GfxDevice::OpenGeometryBatch(const ChannelBindingMask& channels, int channelMask, int stride,
                                  VertexDeclaration* declaration, size_t vertexCount, size_t indexCount, int topology)
{
    // A batch that is still open is drawn first, so its objects are not lost.
    if (g_Batch.open)
        CloseGeometryBatch(0);
    g_Batch.startTicks = PlatformAbsoluteTicks();
    g_Batch.channels = channels;
    g_Batch.channelMask = uint32_t(channelMask);
    g_Batch.reservedVertices = uint32_t(vertexCount);
    // Eight quad indices become 12. For strips the caller's total must already include the three
    // extra indices per object that BatchIndexSpace asks for.
    g_Batch.reservedIndices = uint32_t(topology == kTopologyQuads ? indexCount / 4 * 6 : indexCount);
    g_Batch.vertices = g_Batch.indices = g_Batch.objects = 0;
    g_Batch.topology = topology;
    g_Batch.stride = stride;
    g_Batch.declaration = declaration;
    DynamicVBO& vbo = AcquireDynamicVBO();
    // A fresh chunk each time: the dynamic buffer recycles granted records at the next frame.
    g_Batch.chunk = DynamicVBOChunk();
    // Asking for triangles keeps the dynamic buffer from expanding the quads again on release.
    const int chunkTopology = topology == kTopologyQuads ? kTopologyTriangles : topology;
    const bool granted = vbo.GetChunk(uint32_t(stride), g_Batch.reservedVertices,
                                                      g_Batch.reservedIndices, chunkTopology, &g_Batch.chunk);
    // GetChunk can succeed with a null vertex pointer when no vertices are asked for, so the
    // pointers are tested too.
    g_Batch.open = granted && g_Batch.chunk.vertexData != nullptr &&
                   (g_Batch.reservedIndices == 0 || g_Batch.chunk.indexData != nullptr);
    g_Batch.vertexWrite = g_Batch.chunk.vertexData;
    g_Batch.indexWrite = g_Batch.chunk.indexData;
}

void GfxDevice::AddMeshToGeometryBatch(const Matrix4x4f& transform, const void* vertexData, int firstVertex,
                                       int vertexCount, const uint16_t* indices, int indexCount, int flags)
{
    if (!g_Batch.open || vertexData == nullptr || vertexCount < 0 || indexCount < 0)
        return;
    const bool strip = g_Batch.topology == kTopologyTriangleStrip;
    const uint32_t space = uint32_t(BatchIndexSpace(g_Batch.topology, indexCount));
    // Tested with the upper bound before anything is written, so an object goes in whole or not at
    // all.
    if (!Fits(uint32_t(vertexCount), space))
        return;
    // Declared outside the block because `indices` points into it until the remapping is done.
    std::vector<uint16_t> expanded;
    if (g_Batch.topology == kTopologyQuads)
    {
        expanded.reserve(space);
        for (int q = 0; q + 3 < indexCount; q += 4)
            for (int corner : {0, 1, 2, 0, 2, 3})
                expanded.push_back(indices[q + corner]);
        indices = expanded.data();
        indexCount = int(expanded.size());
    }
    const int written =
        RemapBatchIndices(g_Batch.indexWrite, indices, indexCount, firstVertex, int(g_Batch.vertices), strip);
    TransformMeshIntoBatch(g_Batch.vertexWrite, transform, *static_cast<const VertexData*>(vertexData), firstVertex,
                           vertexCount, g_Batch.channelMask, uint32_t(flags));
    // Moves on by the indices really written; a strip may need fewer than were checked for. It
    // must come last, since the calls above use the old count and pointers.
    Advance(uint32_t(vertexCount), uint32_t(written), 1);
}

void GfxDevice::AddSpriteToGeometryBatch(const void* records, const void* data, int count, int vertexCount,
                                         int indexCount)
{
    if (!g_Batch.open || g_SpriteWriter == nullptr || vertexCount < 0 || indexCount < 0 ||
        !Fits(uint32_t(vertexCount), uint32_t(indexCount)))
        return;
    const SpriteBatchTarget target = {g_Batch.vertexWrite, g_Batch.indexWrite, int(g_Batch.vertices),
                                      g_Batch.channelMask, g_Batch.stride};
    // The writer fills the chunk directly, but the batch moves on by the counts passed in, so the
    // writer has to produce exactly that many vertices and indices.
    const int objects = g_SpriteWriter(records, data, count, target);
    Advance(uint32_t(vertexCount), uint32_t(indexCount), uint32_t(objects > 0 ? objects : 0));
}

void GfxDevice::AddIndexedToGeometryBatch(const Matrix4x4f& transform, const void* vertexData, int vertexCount,
                                          const uint16_t* indices, int indexCount, int flags)
{
    if (!g_Batch.open || vertexCount < 0 || indexCount < 0 || !Fits(uint32_t(vertexCount), uint32_t(indexCount)))
        return;
    TransformSpriteVertices(g_Batch.vertexWrite, transform, size_t(vertexCount) * sizeof(SpriteVertex),
                            static_cast<const SpriteVertex*>(vertexData), uint32_t(flags),
                            (g_Batch.channelMask & kChannelMaskNormal) != 0,
                            (g_Batch.channelMask & kChannelMaskTangent) != 0);
    // Indices count from the start of `vertexData`: with 40 vertices in the batch, 2 becomes 42.
    // Quads are not expanded here, so in a quad batch the indices must already form triangles.
    const uint16_t shift = uint16_t(g_Batch.vertices);
    for (int i = 0; i < indexCount; ++i)
        g_Batch.indexWrite[i] = uint16_t(indices[i] + shift);
    Advance(uint32_t(vertexCount), uint32_t(indexCount), 1);
}

void GfxDevice::CloseGeometryBatch(int transformFlags)
{
    if (!g_Batch.open)
        return;
    g_Batch.open = false;
    DynamicVBO& vbo = AcquireDynamicVBO();
    // Release comes before the draw because it ends the buffer writes and stores the counts that
    // DrawChunk uses.
    vbo.ReleaseChunk(&g_Batch.chunk, g_Batch.vertices, g_Batch.indices);
    // Meshes and indexed objects were transformed when they were added; any matrix other than
    // identity would move them a second time.
    LoadObjectMatrixAndWinding(Matrix4x4f().MakeIdentity(), transformFlags);
    vbo.DrawChunk(&g_Batch.chunk, g_Batch.channels, g_Batch.declaration);
    g_Batch.chunk.vertexData = nullptr;
    g_Batch.chunk.indexData = nullptr;
    g_Batch.vertexWrite = nullptr;
    g_Batch.indexWrite = nullptr;
    // Quads were expanded to triangles on the way in.
    const int drawnTopology = g_Batch.topology == kTopologyQuads ? kTopologyTriangles : g_Batch.topology;
    AddBatchStats(PrimitiveCountForTopology(drawnTopology, int(g_Batch.indices)), int(g_Batch.vertices),
                  int(g_Batch.objects));
    // Covers all the time since the batch was opened, including the caller's own work between
    // adds.
    GetFrameStats().batchingTicks += int64_t(PlatformAbsoluteTicks() - g_Batch.startTicks);
}
