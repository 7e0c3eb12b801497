// The OpenGL ES device's buffers, vertex declarations and buffer draws.

#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GLES/GlslProgramGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <GLES3/gl32.h>

#include <algorithm>

namespace
{
// Input slot -> attribute index (-1 none) and whether its data is normalised.
struct SlotAttribute
{
    int attribute;
    bool normalized;
};

// Slots 0 to 2 map straight through, slot 3 has no attribute, slots 4 to 11 move down by one to
// close that gap, and slots from 12 start again at attribute 0. So slot 5 gives 4, slot 12 gives 0
// and slot 27 gives 15. Slots 0 and 12 therefore name the same attribute and differ only in
// normalisation.
SlotAttribute AttributeForSlot(int slot)
{
    if (slot <= 2)
        return {slot, slot == 1};
    if (slot == 3)
        return {-1, false};
    if (slot <= 11)
        return {slot - 1, false};
    return {slot - 12, true};
}

// Turns the n vertices or indices of one draw into a primitive count for the statistics. A quad
// counts as two triangles, so 8 vertices give 4, and integer division drops an incomplete last
// primitive. An unlisted topology counts as 0.
int PrimitiveCount(int topology, int n)
{
    switch (topology)
    {
    case kTopologyTriangles: return n / 3;
    case kTopologyTriangleStrip: return n - 2;
    case kTopologyQuads: return (n / 4) * 2;
    case kTopologyLines: return n / 2;
    case kTopologyLineStrip: return n - 1;
    case kTopologyPoints: return n;
    default: return 0;
    }
}

// Unchecked downcasts: the argument must be a buffer of this device's own type. Null stays null,
// so callers that accept null test the pointer before using the result.
IndexBufferGLES* AsGles(IndexBuffer* b) { return static_cast<IndexBufferGLES*>(b); }
VertexBufferGLES* AsGles(VertexBuffer* b) { return static_cast<VertexBufferGLES*>(b); }
} // namespace

void GfxDeviceGLES::ReserveConstantBuffer(int id, int size) { m_State.uniformBuffers.Reserve(m_Api, id, size); }

IndexBuffer* GfxDeviceGLES::MakeIndexBuffer()
{
    IndexBufferGLES* buffer = OLVEX_NEW(IndexBufferGLES, kMemGfxDevice)();
    RegisterIndexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateIndexBufferData(IndexBuffer* b, int mode, int flags, size_t size, const void* data, uint32_t)
{
    AsGles(b)->Update(mode, flags, size, data);
}

void* GfxDeviceGLES::BeginWriteIndices(IndexBuffer* b, size_t offset, size_t count)
{
    return AsGles(b)->BeginWrite(offset, count);
}

void GfxDeviceGLES::FinishWriteIndices(IndexBuffer* b, size_t written) { AsGles(b)->FinishWrite(written); }

void GfxDeviceGLES::DropIndexBuffer(IndexBuffer* b)
{
    if (b == nullptr)
        return;
    // Unregistering comes before the delete so that the device's registry does not keep a pointer
    // to freed memory. The delete names the same memory label that MakeIndexBuffer allocated with.
    UnregisterIndexBuffer(b);
    IndexBufferGLES* buffer = AsGles(b);
    OLVEX_DELETE(buffer, kMemGfxDevice);
}

VertexBuffer* GfxDeviceGLES::MakeVertexBuffer()
{
    VertexBufferGLES* buffer = OLVEX_NEW(VertexBufferGLES, kMemGfxDevice)();
    RegisterVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateVertexBufferData(VertexBuffer* b, int mode, int flags, size_t size, const void* data,
                                           uint32_t)
{
    AsGles(b)->Update(mode, flags, size, data);
}

void* GfxDeviceGLES::BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count)
{
    return AsGles(b)->BeginWrite(offset, count);
}

void GfxDeviceGLES::FinishWriteVertices(VertexBuffer* b, size_t written) { AsGles(b)->FinishWrite(written); }

void GfxDeviceGLES::DropVertexBuffer(VertexBuffer* b)
{
    if (b == nullptr)
        return;
    UnregisterVertexBuffer(b);
    VertexBufferGLES* buffer = AsGles(b);
    OLVEX_DELETE(buffer, kMemGfxDevice);
}

// Equal layouts share one declaration, which is created on the first request and kept in
// m_Declarations. The map goes on handing out the same pointer, so a caller must not delete what
// it gets.
VertexDeclaration* GfxDeviceGLES::FetchVertexDeclaration(const VertexChannelLayout& layout)
{
    auto found = m_Declarations.find(layout);
    if (found != m_Declarations.end())
        return found->second;
    VertexDeclaration* declaration = OLVEX_NEW(VertexDeclarationGLES, kMemGfxDevice)(layout);
    m_Declarations.emplace(layout, declaration);
    return declaration;
}

void GfxDeviceGLES::BindVertexAttributes(const ChannelBindingMask& channels, const VertexDeclaration* declaration,
                                         const VertexStreamSource* streams, int firstVertex, int streamCount,
                                         int defaultVertexCount)
{
    const VertexChannelLayout& layout = static_cast<const VertexDeclarationGLES*>(declaration)->layout;
    const int maxAttributes = GetGraphicsCaps().gles.maxVertexAttributes;
    // Bit 0 is set from the start and the disabling loop begins at 1, so attribute 0 is never
    // switched off here.
    uint32_t used = 1;
    for (int slot = 0; slot < 28 && (channels.slotMask >> slot) != 0; ++slot)
    {
        if ((channels.slotMask & (1u << slot)) == 0)
            continue;
        const int channel = channels.channelForSlot[slot];
        if (channel < 0 || channel >= kVertexChannelCount)
            continue;
        const ChannelInfo& info = layout.channels[channel];
        if (info.dimension == 0)
            continue;
        VertexBuffer* buffer = nullptr;
        uint32_t stride = 0;
        if (info.stream > streamCount)
            continue;
        // A stream index equal to streamCount means the default channel buffer: with two real
        // streams, 0 and 1 read the caller's array and 2 selects the default. Higher indices were
        // rejected above, which keeps the array access below in range.
        if (info.stream == streamCount)
        {
            if (defaultVertexCount == 0)
                continue;
            const int kind = channel == kVertexChannelNormal || channel == kVertexChannelTangent ? 1 : 0;
            buffer = GetDefaultChannelBuffer(kind, defaultVertexCount, &stride);
        }
        else
        {
            buffer = streams[info.stream].buffer;
            stride = streams[info.stream].stride;
        }
        if (buffer == nullptr)
            continue;
        const DataBufferGLES* data = AsGles(buffer)->Data();
        const SlotAttribute target = AttributeForSlot(slot);
        if (target.attribute < 0)
        {
            ConsolePrintf("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (target.attribute >= maxAttributes)
        {
            ConsolePrintf("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        const int components = info.format == 2 ? 4 : info.dimension;
        const int kind = info.format == 4 ? 2 : (target.normalized || info.format == 2 || info.format == 3 ? 1 : 0);
        // With a buffer bound, GL takes the pointer argument as a byte offset into it. A channel
        // at offset 12 with stride 32 and firstVertex 100 starts at 12 + 3200 = 3212.
        const uintptr_t offset = info.offset + static_cast<uintptr_t>(firstVertex) * stride;
        m_Api.SetVertexAttribute(target.attribute, data != nullptr ? data->Name() : 0, kind, components, info.format,
                                 static_cast<int>(stride), reinterpret_cast<const void*>(offset));
        used |= 1u << target.attribute;
    }
    // An attribute left enabled by an earlier draw would still be fetched from its old buffer. If
    // only slots 0 and 4 were bound, used holds bits 0 and 3, so attributes 1, 2 and those from 4
    // up are disabled.
    for (int attribute = 1; attribute < maxAttributes && attribute < GlesApi::kMaxAttributes; ++attribute)
        if ((used & (1u << attribute)) == 0)
            m_Api.DisableVertexAttribute(attribute);
}

// Draws the ranges in order with one set of streams and returns the primitives and vertices
// submitted. Without a declaration or ranges, or when a buffer has lost its storage, it returns
// zero totals before touching targets or statistics.
GfxDrawStats GfxDeviceGLES::IssueBufferDraw(IndexBuffer* indices, const VertexStreamSource* streams, int streamCount,
                                            const DrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                            const ChannelBindingMask& channels)
{
    GfxDrawStats totals = {};
    if (declaration == nullptr || rangeCount <= 0)
        return totals;
    // Attributes may be bound just once for all ranges, so the default channel buffer has to cover
    // the largest of them: ranges of 40 and 300 vertices ask for 300.
    uint32_t largestVertexCount = 0;
    for (int i = 0; i < rangeCount; ++i)
        largestVertexCount = std::max(largestVertexCount, ranges[i].vertexCount);
    const bool baseVertexDraws = GetGraphicsCaps().gles.hasBaseVertex;
    const bool instancing = GetGraphicsCaps().gles.hasInstancing;
    GfxDeviceStats& stats = GetFrameStats();
    // Without base-vertex draws the attribute pointers carry the base vertex, so they are rebound
    // whenever a range's base vertex differs from the one they were bound for.
    int boundBase = -1;
    bool constantsSet = false;
    IndexBufferGLES* indexBuffer = indices != nullptr ? AsGles(indices) : nullptr;
    // A buffer whose storage died with a lost context and was not filled again would have GL
    // read client memory at the buffer offsets: nothing is drawn from it.
    if (indexBuffer != nullptr && indexBuffer->Data() != nullptr && indexBuffer->Data()->Name() == 0)
        return totals;
    for (int s = 0; s < streamCount; ++s)
        if (streams[s].buffer != nullptr && AsGles(streams[s].buffer)->Data() != nullptr &&
            AsGles(streams[s].buffer)->Data()->Name() == 0)
            return totals;
    // Comes after the early returns, so a refused draw leaves the pending targets pending.
    m_Framebuffers->ApplyPendingTargets();
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawRange& range = ranges[i];
        const int attributeBase = baseVertexDraws ? 0 : static_cast<int>(range.baseVertex);
        // With base-vertex draws the base is 0 throughout and one bind serves the whole call.
        // Otherwise ranges with bases 0, 0 and 100 bind at the first and third.
        if (attributeBase != boundBase)
        {
            BindVertexAttributes(channels, declaration, streams, attributeBase, streamCount,
                                 static_cast<int>(largestVertexCount));
            boundBase = attributeBase;
        }
        if (!constantsSet)
        {
            SetRandomWriteAndConstants();
            constantsSet = true;
        }
        const GlslGpuProgramGLES* program = CurrentGlslProgram();
        // A mismatch is only logged; the draw is still issued.
        if (program != nullptr && program->HasGeometry() && program->GeometryInputTopology() != range.topology)
            ReportLogEntryOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                               kLogModeLog, 0);
        int n = 0;
        if (indexBuffer != nullptr && indexBuffer->Data() != nullptr)
        {
            m_Api.BindElementArrayBuffer(indexBuffer->Data()->Name());
            m_Api.DrawElements(range.topology, range.firstIndexByte, static_cast<int>(range.indexCount),
                               baseVertexDraws ? static_cast<int>(range.baseVertex) : 0,
                               static_cast<int>(range.instanceCount));
            n = static_cast<int>(range.indexCount);
        }
        else
        {
            // The instance count is passed on only when it exceeds 1 and instancing is available;
            // otherwise the range is drawn once.
            m_Api.DrawArrays(range.topology, static_cast<int>(range.firstVertex), static_cast<int>(range.vertexCount),
                             range.instanceCount > 1 && instancing ? static_cast<int>(range.instanceCount) : 1);
            n = static_cast<int>(range.vertexCount);
        }
        // The counts describe a single instance, whatever instanceCount is. Three ranges add three
        // to drawCalls but one to batches, since only the first range counts a batch.
        const int primitives = PrimitiveCount(range.topology, n);
        ++stats.drawCalls;
        stats.drawnPrimitives += primitives;
        stats.batchedPrimitives += primitives;
        stats.drawnVertices += static_cast<int32_t>(range.vertexCount);
        if (i == 0)
            ++stats.batches;
        totals.primitives += primitives;
        totals.vertices += static_cast<int32_t>(range.vertexCount);
    }
    // Buffers are marked once per call, after all ranges have been issued, and only on the path
    // that really drew.
    if (indexBuffer != nullptr && indexBuffer->Data() != nullptr)
        indexBuffer->Data()->MarkRendered();
    for (int s = 0; s < streamCount; ++s)
        if (streams[s].buffer != nullptr && AsGles(streams[s].buffer)->Data() != nullptr)
            AsGles(streams[s].buffer)->Data()->MarkRendered();
    return totals;
}

// Takes no streams and binds no attributes: the vertex index simply runs from 0 to vertexCount -
// 1.
void GfxDeviceGLES::IssueProceduralDraw(int topology, int vertexCount, int instanceCount)
{
    SetRandomWriteAndConstants();
    m_Api.DrawArrays(topology, 0, vertexCount,
                     instanceCount > 1 && GetGraphicsCaps().gles.hasInstancing ? instanceCount : 1);
}
