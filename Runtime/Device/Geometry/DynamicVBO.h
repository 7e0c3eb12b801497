#pragma once
// DynamicVBO: the per-frame vertex buffer for geometry rebuilt every frame (sprites, GUI, draw
// utilities). A user asks for a chunk with room for at most N vertices and M indices, writes into
// the returned pointers, releases the chunk with the counts it really wrote and draws it (any
// number of times within the frame). The base holds the chunk bookkeeping and draws quads as
// triangles on a device without quads; GenericDynamicVBO lays chunks into ordinary device
// vertex and index buffers reused from frame to frame.
//
// Threads: the device's thread; the process-wide chunk-record list and pool take a lock.
// Failures: a chunk without a record or without buffer space gives null pointers and false.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

class GfxDevice;

// One granted chunk; 64 bytes, from the process-wide pool.
struct DynamicVBOChunkRecord
{
    bool indexed;
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t renderMode;
    VertexBuffer* vertexBuffer;
    IndexBuffer* indexBuffer;
    uint32_t frame;            // all bits set until granted
    uint32_t vertexByteOffset;
    uint32_t indexByteOffset;
    DynamicVBOChunkRecord* next;
};
static_assert(sizeof(DynamicVBOChunkRecord) == 64);

// Caller-owned, one per use.
struct DynamicVBOChunk
{
    uint8_t* vertexData = nullptr;
    uint16_t* indexData = nullptr;
    DynamicVBOChunkRecord* record = nullptr;
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                          DynamicVBOChunk* chunk);
    virtual void ReleaseChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices);
    // Zero stride, vertex count or index count stand for the chunk's own.
    virtual void DrawChunk(DynamicVBOChunk* chunk, const ChannelBindingMask& channels, VertexDeclaration* declaration,
                           uint32_t stride = 0, uint32_t firstOrBaseVertex = 0, uint32_t vertexCount = 0,
                           uint32_t firstIndexByte = 0, uint32_t indexCount = 0);
    virtual void NewFrame() {}
    virtual DynamicVBOChunkRecord* CreateChunkRecord() { return nullptr; }

protected:
    virtual void* AcquireVertexSpace(uint32_t bytes, DynamicVBOChunk* chunk) = 0;
    virtual void* AcquireIndexSpace(uint32_t bytes, DynamicVBOChunk* chunk) = 0;
    virtual void DrawChunkImpl(DynamicVBOChunk* chunk, const ChannelBindingMask& channels,
                               VertexDeclaration* declaration, const DrawRange& range, uint32_t stride) = 0;
    virtual void FinishChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices) = 0;

    std::vector<uint16_t> m_QuadIndices;
    bool m_ChunkGranted = false;
};

class GenericDynamicVBO : public DynamicVBO
{
public:
    // bufferMode 1: one whole buffer per request, sized exactly; 2: chunks packed into buffers of
    // at least the minimum sizes that only grow.
    GenericDynamicVBO(GfxDevice& device, int bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                  DynamicVBOChunk* chunk) override;
    void NewFrame() override;
    DynamicVBOChunkRecord* CreateChunkRecord() override;

    int64_t CurrentVertexBuffer() const { return m_CurrentVertexBuffer; }
    int64_t CurrentIndexBuffer() const { return m_CurrentIndexBuffer; }
    VertexBuffer* VertexBufferAt(size_t index) const { return m_VertexBuffers[index]; }

protected:
    void* AcquireVertexSpace(uint32_t bytes, DynamicVBOChunk* chunk) override;
    void* AcquireIndexSpace(uint32_t bytes, DynamicVBOChunk* chunk) override;
    void DrawChunkImpl(DynamicVBOChunk* chunk, const ChannelBindingMask& channels, VertexDeclaration* declaration,
                       const DrawRange& range, uint32_t stride) override;
    void FinishChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices) override;

private:
    template <typename Buffer>
    void* AcquireSpace(bool vertex, std::vector<Buffer*>& buffers, std::vector<uint32_t>& sizes, int64_t& current,
                       uint32_t& offset, uint32_t minimum, uint32_t bytes, DynamicVBOChunk* chunk);

    GfxDevice& m_Device;
    int m_BufferMode;
    std::vector<VertexBuffer*> m_VertexBuffers;
    std::vector<IndexBuffer*> m_IndexBuffers;
    std::vector<uint32_t> m_VertexBufferSizes;
    std::vector<uint32_t> m_IndexBufferSizes;
    uint32_t m_VertexOffset = 0;
    uint32_t m_IndexOffset = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinVertexBufferSize;
    uint32_t m_MinIndexBufferSize;
};

// The process-wide frame counter of chunk records, and the records in the list (tests).
uint32_t DynamicVBOFrame();
size_t DynamicVBOLiveRecordCount();
