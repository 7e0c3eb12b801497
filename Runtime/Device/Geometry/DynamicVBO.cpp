/*
 * Hands out pieces of shared vertex and index buffers for geometry that is rebuilt each frame. A
 * chunk passes through GetChunk, the caller's writes, ReleaseChunk and then DrawChunk; the base
 * class keeps the books and turns quads into triangles, while the derived class finds buffer
 * space. Write offsets advance only on release, so an instance must have one chunk open at a time.
 * NewFrame rewinds the offsets and recycles the records of granted chunks, which their callers
 * must not use afterwards.
 */
#include "Runtime/Device/Geometry/DynamicVBO.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

namespace
{
// Marks a record without a granted chunk. The frame counter skips this value, so no real frame can
// equal it.
constexpr uint32_t kNeverGranted = 0xFFFFFFFFu;
constexpr int kRecordsPerPage = 255;

// Pages of 255 records; freed records are chained through their `next` field.
struct RecordPage
{
    DynamicVBOChunkRecord records[kRecordsPerPage];
    RecordPage* nextPage;
};

// A lock that costs one atomic operation while nobody contends: the count of holders and waiters,
// and a semaphore that wakes one waiter when the holder leaves.
class FastMutex
{
public:
    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acq_rel) != 0)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        // With one holder and two waiters the count is 3, so leaving sends one signal; the
        // remaining 2 stand for the new holder and the last waiter.
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) != 1)
            m_Semaphore.Signal();
    }

private:
    std::atomic<int> m_Count{0};
    Semaphore m_Semaphore;
};

class FastMutexLock
{
public:
    explicit FastMutexLock(FastMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~FastMutexLock() { m_Mutex.Unlock(); }
    FastMutexLock(const FastMutexLock&) = delete;
    FastMutexLock& operator=(const FastMutexLock&) = delete;

private:
    FastMutex& m_Mutex;
};

// Guards the page list, both record lists and the instance count.
FastMutex g_RecordLock;
RecordPage* g_Pages = nullptr;
DynamicVBOChunkRecord* g_FreeRecords = nullptr;
DynamicVBOChunkRecord* g_LiveRecords = nullptr;
int g_VBOCount = 0;
uint32_t g_Frame = 0;

// The caller must hold g_RecordLock. The record still has its old contents, so CreateChunkRecord
// resets it before linking it.
DynamicVBOChunkRecord* TakeRecord()
{
    if (g_FreeRecords == nullptr)
    {
        RecordPage* page = OLVEX_NEW(RecordPage, kMemGfxDevice)();
        page->nextPage = g_Pages;
        g_Pages = page;
        for (DynamicVBOChunkRecord& record : page->records)
        {
            record.next = g_FreeRecords;
            g_FreeRecords = &record;
        }
    }
    DynamicVBOChunkRecord* record = g_FreeRecords;
    g_FreeRecords = record->next;
    return record;
}

void FreeAllRecords()
{
    // Both lists point into the pages deleted below. No chunk may use its record after this.
    g_LiveRecords = nullptr;
    g_FreeRecords = nullptr;
    while (g_Pages != nullptr)
    {
        RecordPage* next = g_Pages->nextPage;
        OLVEX_DELETE(g_Pages, kMemGfxDevice);
        g_Pages = next;
    }
}
} // namespace

uint32_t DynamicVBOFrame() { return g_Frame; }

size_t DynamicVBOLiveRecordCount()
{
    FastMutexLock lock(g_RecordLock);
    size_t count = 0;
    for (const DynamicVBOChunkRecord* record = g_LiveRecords; record != nullptr; record = record->next)
        ++count;
    return count;
}

// ---- DynamicVBO ----

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                          DynamicVBOChunk* chunk)
{
    if (chunk->record == nullptr)
        chunk->record = CreateChunkRecord();
    if (chunk->record == nullptr)
    {
        chunk->vertexData = nullptr;
        chunk->indexData = nullptr;
        m_ChunkGranted = false;
        return false;
    }
    DynamicVBOChunkRecord& record = *chunk->record;
    record.stride = stride;
    record.renderMode = renderMode;
    record.indexed = maxIndices > 0;
    record.vertexCount = maxVertices;
    record.indexCount = maxIndices;
    const bool emulateQuads = renderMode == kTopologyQuads && !GetGraphicsCaps().hasNativeQuads;
    bool ok = true;
    chunk->vertexData = nullptr;
    chunk->indexData = nullptr;
    if (emulateQuads)
    {
        // Indices of emulated quads go to ordinary memory because ReleaseChunk has to read them
        // back. With maxIndices 0 the pointer stays null and the vertices are later taken in
        // order.
        m_QuadIndices.assign(maxIndices, 0);
        chunk->indexData = maxIndices > 0 ? m_QuadIndices.data() : nullptr;
    }
    // An empty vertex request takes no space and still succeeds, so true does not promise a vertex
    // pointer.
    if (static_cast<uint64_t>(maxVertices) * stride > 0)
    {
        chunk->vertexData = static_cast<uint8_t*>(AcquireVertexSpace(maxVertices * stride, chunk));
        ok = chunk->vertexData != nullptr;
    }
    if (ok && record.indexed && !emulateQuads)
    {
        chunk->indexData = static_cast<uint16_t*>(AcquireIndexSpace(2 * maxIndices, chunk));
        ok = chunk->indexData != nullptr;
    }
    if (!ok)
    {
        // The vertex write may have begun before the index request failed; finishing with zero
        // counts closes it without advancing the offsets.
        FinishChunk(chunk, 0, 0);
        chunk->vertexData = nullptr;
        chunk->indexData = nullptr;
    }
    // One flag for the latest request, so each chunk must be released before the next one is asked
    // for.
    m_ChunkGranted = ok;
    return ok;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices)
{
    DynamicVBOChunkRecord* record = chunk->record;
    if (record == nullptr || !m_ChunkGranted)
        return;
    record->vertexCount = actualVertices;
    record->indexCount = actualIndices;
    if (record->renderMode == kTopologyQuads && !GetGraphicsCaps().hasNativeQuads)
    {
        const uint32_t n = record->indexed ? actualIndices : actualVertices;
        // Incomplete quads are dropped: n = 10 gives 2 quads and 12 indices, which is the number
        // held here.
        const uint32_t triangles = (n / 4) * 6;
        // Must come before FinishChunk, which ends both writes and advances both offsets.
        uint16_t* out = triangles > 0 ? static_cast<uint16_t*>(AcquireIndexSpace(2 * triangles, chunk)) : nullptr;
        if (out != nullptr)
            for (uint32_t group = 0; group < n / 4; ++group)
            {
                // Without indices, group 1 has the corners 4, 5, 6, 7 and is written as 4, 5, 6,
                // 4, 6, 7.
                uint16_t q[4];
                for (uint32_t i = 0; i < 4; ++i)
                    q[i] = record->indexed ? m_QuadIndices[group * 4 + i] : static_cast<uint16_t>(group * 4 + i);
                const uint16_t triangle[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
                for (int i = 0; i < 6; ++i)
                    out[group * 6 + i] = triangle[i];
            }
        // DrawChunk will now see a triangle list. If no index space was found, the count of 0
        // makes it skip the chunk.
        record->indexed = true;
        record->renderMode = kTopologyTriangles;
        record->indexCount = out != nullptr ? triangles : 0;
        std::vector<uint16_t>().swap(m_QuadIndices);
    }
    FinishChunk(chunk, record->vertexCount, record->indexed ? record->indexCount : 0);
}

void DynamicVBO::DrawChunk(DynamicVBOChunk* chunk, const ChannelBindingMask& channels, VertexDeclaration* declaration,
                           uint32_t stride, uint32_t firstOrBaseVertex, uint32_t vertexCount, uint32_t firstIndexByte,
                           uint32_t indexCount)
{
    const DynamicVBOChunkRecord* record = chunk->record;
    if (record == nullptr || (record->indexed && record->indexCount == 0) || record->vertexCount == 0)
        return;
    DrawRange range = {};
    range.topology = record->renderMode;
    if (record->indexed)
    {
        range.firstIndexByte = firstIndexByte;
        range.indexCount = indexCount != 0 ? indexCount : record->indexCount;
        range.baseVertex = firstOrBaseVertex;
    }
    else
        range.firstVertex = firstOrBaseVertex;
    range.vertexCount = vertexCount != 0 ? vertexCount : record->vertexCount;
    range.instanceCount = 1;
    DrawChunkImpl(chunk, channels, declaration, range, stride != 0 ? stride : record->stride);
}

// ---- GenericDynamicVBO ----

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferMode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode), m_MinVertexBufferSize(minVertexBufferSize),
      m_MinIndexBufferSize(minIndexBufferSize)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    FastMutexLock lock(g_RecordLock);
    ++g_VBOCount;
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (VertexBuffer* buffer : m_VertexBuffers)
        m_Device.DropVertexBuffer(buffer);
    for (IndexBuffer* buffer : m_IndexBuffers)
        m_Device.DropIndexBuffer(buffer);
    FastMutexLock lock(g_RecordLock);
    // Records are shared by every instance; the last one frees the pool.
    if (--g_VBOCount == 0)
        FreeAllRecords();
}

DynamicVBOChunkRecord* GenericDynamicVBO::CreateChunkRecord()
{
    FastMutexLock lock(g_RecordLock);
    DynamicVBOChunkRecord* record = TakeRecord();
    *record = DynamicVBOChunkRecord{};
    record->renderMode = -1;
    // The caller's chunk holds this record before any space is granted, so NewFrame must not
    // recycle it yet.
    record->frame = kNeverGranted;
    record->next = g_LiveRecords;
    g_LiveRecords = record;
    return record;
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                                 DynamicVBOChunk* chunk)
{
    if (!DynamicVBO::GetChunk(stride, maxVertices, maxIndices, renderMode, chunk))
        return false;
    chunk->record->frame = g_Frame;
    return true;
}

// Picks a buffer and a start for `bytes`, sizes the buffer and begins the write. The start stays
// in `offset` until FinishChunk records it.
template <typename Buffer>
void* GenericDynamicVBO::AcquireSpace(bool vertex, std::vector<Buffer*>& buffers, std::vector<uint32_t>& sizes,
                                      int64_t& current, uint32_t& offset, uint32_t minimum, uint32_t bytes,
                                      DynamicVBOChunk* chunk)
{
    DynamicVBOChunkRecord& record = *chunk->record;
    if (m_BufferMode != 2)
    {
        ++current;
        offset = 0;
    }
    else if (current < 0)
    {
        current = 0;
        offset = 0;
    }
    else
    {
        // The start must be a whole multiple of the stride because DrawChunkImpl turns it into a
        // vertex number. With stride 24, offset 100 becomes (100 + 23) / 24 * 24 = 120.
        if (record.stride != 0)
            offset = (offset + record.stride - 1) / record.stride * record.stride;
        // A request that would exactly fill the buffer also moves on: 256 bytes at offset 768 of a
        // 1024-byte buffer go to the next buffer.
        if (static_cast<uint64_t>(offset) + bytes >= sizes[static_cast<size_t>(current)])
        {
            ++current;
            offset = 0;
        }
    }
    const size_t index = static_cast<size_t>(current);
    // A new entry has size 0, so the size check below allocates it on first use. Both vectors
    // share the index and must grow together.
    while (buffers.size() <= index)
    {
        if constexpr (std::is_same_v<Buffer, VertexBuffer>)
            buffers.push_back(m_Device.MakeVertexBuffer());
        else
            buffers.push_back(m_Device.MakeIndexBuffer());
        sizes.push_back(0);
    }
    Buffer* buffer = buffers[index];
    if (buffer == nullptr)
        return nullptr;
    const uint32_t wanted = std::max(bytes, minimum);
    uint32_t newSize = sizes[index];
    // Modes 1 and 4 resize to exactly the wanted size, up or down; the others only grow, to a
    // power of two, so 3000 gives 4096. In mode 2 only a buffer just entered at offset 0 can grow,
    // so no chunk of this frame is in it yet.
    if (m_BufferMode == 1 || m_BufferMode == 4)
        newSize = wanted;
    else if (sizes[index] < wanted)
    {
        newSize = 1;
        while (newSize < wanted)
            newSize <<= 1;
    }
    if (newSize != sizes[index])
    {
        if constexpr (std::is_same_v<Buffer, VertexBuffer>)
            m_Device.UpdateVertexBufferData(buffer, m_BufferMode, 1, newSize, nullptr, 0);
        else
            m_Device.UpdateIndexBufferData(buffer, m_BufferMode, 1, newSize, nullptr, 0);
        sizes[index] = newSize;
    }
    if (static_cast<uint64_t>(offset) + bytes > sizes[index])
        return nullptr;
    if (vertex)
    {
        record.vertexBuffer = reinterpret_cast<VertexBuffer*>(buffer);
        return m_Device.BeginWriteVertices(record.vertexBuffer, offset, bytes);
    }
    record.indexBuffer = reinterpret_cast<IndexBuffer*>(buffer);
    return m_Device.BeginWriteIndices(record.indexBuffer, offset, bytes);
}

void* GenericDynamicVBO::AcquireVertexSpace(uint32_t bytes, DynamicVBOChunk* chunk)
{
    return AcquireSpace(true, m_VertexBuffers, m_VertexBufferSizes, m_CurrentVertexBuffer, m_VertexOffset,
                        m_MinVertexBufferSize, bytes, chunk);
}

void* GenericDynamicVBO::AcquireIndexSpace(uint32_t bytes, DynamicVBOChunk* chunk)
{
    return AcquireSpace(false, m_IndexBuffers, m_IndexBufferSizes, m_CurrentIndexBuffer, m_IndexOffset,
                        m_MinIndexBufferSize, bytes, chunk);
}

// Stores where the chunk starts, then advances by what was really written, so the unused
// reservation goes to the next chunk. Reserving 100 vertices of 24 bytes at offset 0 and writing
// 10 leaves the offset at 240, not 2400.
void GenericDynamicVBO::FinishChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices)
{
    DynamicVBOChunkRecord& record = *chunk->record;
    record.vertexByteOffset = m_VertexOffset;
    m_VertexOffset += actualVertices * record.stride;
    record.indexByteOffset = m_IndexOffset;
    m_IndexOffset += 2 * actualIndices;
    if (record.vertexBuffer != nullptr)
        m_Device.FinishWriteVertices(record.vertexBuffer, static_cast<size_t>(actualVertices) * record.stride);
    if (record.indexBuffer != nullptr)
        m_Device.FinishWriteIndices(record.indexBuffer, 2 * static_cast<size_t>(actualIndices));
}

void GenericDynamicVBO::DrawChunkImpl(DynamicVBOChunk* chunk, const ChannelBindingMask& channels,
                                      VertexDeclaration* declaration, const DrawRange& range, uint32_t stride)
{
    const DynamicVBOChunkRecord& record = *chunk->record;
    const VertexStreamSource stream = {record.vertexBuffer, stride, 0};
    DrawRange draw = range;
    if (record.indexed)
    {
        draw.firstIndexByte += record.indexByteOffset;
        // A chunk at byte 240 with stride 24 and base vertex 0 gives (240 + 23) / 24 = 10. The
        // stride must not be 0; DrawChunk replaces a zero with the record's own.
        draw.baseVertex = (record.vertexByteOffset + range.baseVertex + stride - 1) / stride;
    }
    else
        draw.firstVertex = (record.vertexByteOffset + range.firstVertex + stride - 1) / stride;
    m_Device.IssueBufferDraw(record.indexed ? record.indexBuffer : nullptr, &stream, 1, &draw, 1, declaration,
                             channels);
}

// The live list is shared, so this call also recycles chunks granted by other instances. Buffers
// and their sizes are kept for the next frame.
void GenericDynamicVBO::NewFrame()
{
    {
        FastMutexLock lock(g_RecordLock);
        // `link` is the pointer that leads to the current record, so removing the head needs no
        // special case. After a removal it already leads to the next record and stays put.
        DynamicVBOChunkRecord** link = &g_LiveRecords;
        while (*link != nullptr)
        {
            DynamicVBOChunkRecord* record = *link;
            if (record->frame != kNeverGranted && record->frame <= g_Frame)
            {
                *link = record->next;
                record->next = g_FreeRecords;
                g_FreeRecords = record;
            }
            else
                link = &record->next;
        }
    }
    // -1 means that nothing was requested yet. It must survive, because with 0 and an empty list
    // AcquireSpace in mode 2 would read a size that does not exist.
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexOffset = 0;
    m_IndexOffset = 0;
    g_Frame = g_Frame + 1 == kNeverGranted ? 0 : g_Frame + 1;
}
