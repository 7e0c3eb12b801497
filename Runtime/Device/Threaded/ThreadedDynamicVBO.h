#pragma once
// ThreadedDynamicVBO: the dynamic vertex buffer of GfxDeviceClient. While the client writes a
// stream, a chunk is staging memory on the main thread; its release streams the written vertices
// and indices to the worker, which copies them into a chunk of the real device's dynamic buffer,
// and the draw follows as a second command. Otherwise every call goes to the real device's
// dynamic buffer.
//
// Threads: main thread; the worker alone touches the real buffer's chunks (the chunk records come
// from the real buffer, whose record pool is locked). Failures: GetChunk answers false when a
// staging block or a record is missing; a release without data sends nothing and its draw does
// nothing.

#include "Runtime/Device/Geometry/DynamicVBO.h"

#include <cstdint>
#include <vector>

class GfxDeviceClient;

// The record of command 10106 (8-aligned); the vertex and index bytes follow, streamed.
struct GfxStreamChunkRecord
{
    uint32_t stride, vertices, indices;
    int32_t renderMode;
    uint64_t record;
};
static_assert(sizeof(GfxStreamChunkRecord) == 24);

// The record of command 10107 (8-aligned).
struct GfxStreamChunkDrawRecord
{
    uint8_t channels[40];
    uint64_t declaration;
    uint64_t vertexData, indexData, record;
    uint32_t stride, firstOrBaseVertex, vertexCount, firstIndexByte, indexCount, unused;
};
static_assert(sizeof(GfxStreamChunkDrawRecord) == 96);

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(DynamicVBOChunk* chunk, const ChannelBindingMask& channels, VertexDeclaration* declaration,
                   uint32_t stride = 0, uint32_t firstOrBaseVertex = 0, uint32_t vertexCount = 0,
                   uint32_t firstIndexByte = 0, uint32_t indexCount = 0) override;

protected:
    void* AcquireVertexSpace(uint32_t, DynamicVBOChunk*) override { return nullptr; }
    void* AcquireIndexSpace(uint32_t, DynamicVBOChunk*) override { return nullptr; }
    void DrawChunkImpl(DynamicVBOChunk*, const ChannelBindingMask&, VertexDeclaration*, const DrawRange&,
                       uint32_t) override
    {
    }
    void FinishChunk(DynamicVBOChunk*, uint32_t, uint32_t) override {}

private:
    bool Streaming() const;
    DynamicVBO& Real() const;
    void FreeStaging();

    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_VertexStaging;
    std::vector<uint16_t> m_IndexStaging;
    uint32_t m_VerticesWritten = 0;
    uint32_t m_IndicesWritten = 0;
    uint32_t m_Stride = 0;
    int32_t m_RenderMode = 0;
    bool m_HasData = false;
};

// The worker's side of 10106 and 10107 on the real device's dynamic buffer.
class GfxStreamReader;
class GfxDevice;
void ReplayDynamicVBOChunk(GfxStreamReader& reader, GfxDevice& device);
void ReplayDynamicVBODraw(GfxStreamReader& reader, GfxDevice& device);
