/*
 * Hands out chunks of dynamic geometry on the client side and replays them on the real device. A
 * chunk goes through GetChunk, ReleaseChunk and DrawChunk in that order, each call using what the
 * one before left in the members: stride and render mode first, then the written counts and
 * whether there was data. Those members hold one chunk's state, so a second GetChunk before the
 * first chunk is drawn overwrites it. The two replay functions read records and streamed blocks in
 * exactly the order they were written, so a change to a writer needs the same change in its
 * reader.
 */
#include "Runtime/Device/Threaded/ThreadedDynamicVBO.h"

#include "Runtime/Device/Threaded/GfxClientObjects.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"

#include <cstring>

// Asked anew by each call, so the answer must stay the same from a chunk's GetChunk to its last
// draw: a staging chunk is not one the real buffer handed out.
bool ThreadedDynamicVBO::Streaming() const
{
    return m_Client.IsSerializing();
}

// Uses the real device without a null test, so callers make that test first.
DynamicVBO& ThreadedDynamicVBO::Real() const
{
    return m_Client.RealDevice()->AcquireDynamicVBO();
}

// Swapping with a temporary gives the memory back, where clear() would keep the capacity. It also
// leaves m_IndexStaging empty, which ReleaseChunk relies on: GetChunk does not touch that vector
// when no indices are asked for, so leftovers would make the next chunk look indexed.
void ThreadedDynamicVBO::FreeStaging()
{
    std::vector<uint8_t>().swap(m_VertexStaging);
    std::vector<uint16_t>().swap(m_IndexStaging);
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                                  DynamicVBOChunk* chunk)
{
    if (!Streaming())
        return m_Client.RealDevice() != nullptr && Real().GetChunk(stride, maxVertices, maxIndices, renderMode, chunk);
    m_Stride = stride;
    m_RenderMode = renderMode;
    chunk->vertexData = nullptr;
    chunk->indexData = nullptr;
    if (maxVertices != 0)
    {
        // The pointer handed out stays valid until the next resize or FreeStaging. A stride of 24
        // with 100 vertices gives 2400 bytes.
        m_VertexStaging.resize(size_t(stride) * maxVertices);
        chunk->vertexData = m_VertexStaging.data();
    }
    if (maxIndices != 0)
    {
        m_IndexStaging.resize(maxIndices);
        chunk->indexData = m_IndexStaging.data();
    }
    // The record is made here, ahead of the worker's GetChunk, and travels as a number in both
    // commands, so that the worker's fill and its draw name the same record.
    chunk->record = m_Client.RealDevice() != nullptr ? Real().CreateChunkRecord() : nullptr;
    // A null pointer counts as failure only for a part that was asked for: 4 vertices and 0
    // indices succeed with a null indexData.
    return (maxVertices == 0 || chunk->vertexData != nullptr) && (maxIndices == 0 || chunk->indexData != nullptr) &&
           chunk->record != nullptr;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunk* chunk, uint32_t actualVertices, uint32_t actualIndices)
{
    if (!Streaming())
    {
        if (m_Client.RealDevice() != nullptr)
            Real().ReleaseChunk(chunk, actualVertices, actualIndices);
        return;
    }
    m_VerticesWritten = actualVertices;
    m_IndicesWritten = actualIndices;
    // Indexed means that GetChunk was asked for indices, not that some were written. A chunk got
    // with room for 6 indices and released with 4 vertices and 0 indices has no data, while one
    // got without indices needs only its 4 vertices.
    const bool indexed = !m_IndexStaging.empty();
    m_HasData = actualVertices != 0 && (!indexed || actualIndices != 0);
    if (!m_HasData)
    {
        FreeStaging();
        return;
    }
    GfxStreamWriter writer(m_Client.CurrentRing(), m_Client.IsRecording());
    writer.WriteCommand(kGfxCmdDynamicVBOChunkEnd);
    writer.WriteAligned(GfxStreamChunkRecord{m_Stride, actualVertices, actualIndices, m_RenderMode,
                                             uint64_t(uintptr_t(chunk->record))});
    writer.WriteStreamed(m_VertexStaging.data(), m_Stride * actualVertices);
    // An index takes 2 bytes, so 6 indices stream 12. The replay makes the same test on the count,
    // so both sides agree on whether this block exists.
    if (actualIndices != 0)
        writer.WriteStreamed(m_IndexStaging.data(), actualIndices * 2);
    writer.Publish();
    // Comes after both blocks are written. From here the chunk's data pointers are stale, so the
    // caller must have finished writing before the release.
    FreeStaging();
}

void ThreadedDynamicVBO::DrawChunk(DynamicVBOChunk* chunk, const ChannelBindingMask& channels,
                                   VertexDeclaration* declaration, uint32_t stride, uint32_t firstOrBaseVertex,
                                   uint32_t vertexCount, uint32_t firstIndexByte, uint32_t indexCount)
{
    if (!Streaming())
    {
        if (m_Client.RealDevice() != nullptr)
        {
            // The caller's declaration is the client's wrapper; the real buffer gets the one
            // inside it, and null stays null.
            ThreadedVertexDeclaration* client = static_cast<ThreadedVertexDeclaration*>(declaration);
            Real().DrawChunk(chunk, channels, client != nullptr ? client->real : nullptr, stride, firstOrBaseVertex,
                             vertexCount, firstIndexByte, indexCount);
        }
        return;
    }
    if (!m_HasData)
        return;
    m_Client.SetRandomWriteAndConstants();
    // The zero fill gives the unused field a fixed value in the stream.
    GfxStreamChunkDrawRecord record = {};
    std::memcpy(record.channels, &channels, sizeof(channels));
    // The wrapper itself is sent and its real declaration is read only at replay, so the wrapper
    // must still exist then.
    record.declaration = uint64_t(uintptr_t(declaration));
    record.vertexData = uint64_t(uintptr_t(chunk->vertexData));
    record.indexData = uint64_t(uintptr_t(chunk->indexData));
    record.record = uint64_t(uintptr_t(chunk->record));
    record.stride = stride;
    record.firstOrBaseVertex = firstOrBaseVertex;
    // A count of 0 stands for everything written: after a release with 4 vertices and 6 indices, a
    // draw with both counts 0 sends 4 and 6.
    record.vertexCount = vertexCount != 0 ? vertexCount : m_VerticesWritten;
    record.firstIndexByte = firstIndexByte;
    record.indexCount = indexCount != 0 ? indexCount : m_IndicesWritten;
    GfxStreamWriter writer(m_Client.CurrentRing(), m_Client.IsRecording());
    writer.WriteCommand(kGfxCmdDynamicVBODrawChunk);
    writer.WriteAligned(record);
    writer.Publish();
}

void ReplayDynamicVBOChunk(GfxStreamReader& reader, GfxDevice& device)
{
    DynamicVBO& vbo = device.AcquireDynamicVBO();
    const GfxStreamChunkRecord r = reader.ReadAligned<GfxStreamChunkRecord>();
    DynamicVBOChunk chunk;
    // Set before GetChunk, so the real buffer is given the record that the client's GetChunk
    // created.
    chunk.record = reinterpret_cast<DynamicVBOChunkRecord*>(uintptr_t(r.record));
    // Asks for the counts actually written, not the maxima the client reserved, since those are
    // what the stream carries.
    const bool ok = vbo.GetChunk(r.stride, r.vertices, r.indices, r.renderMode, &chunk);
    if (!ok)
        chunk.vertexData = nullptr, chunk.indexData = nullptr;
    // A refused chunk still consumes its bytes.
    reader.Ring().ReadStreamingData(chunk.vertexData, r.stride * r.vertices, kGfxStreamChunkAlignment,
                                    kGfxStreamChunkSize);
    if (r.indices != 0)
        reader.Ring().ReadStreamingData(chunk.indexData, r.indices * 2, kGfxStreamChunkAlignment, kGfxStreamChunkSize);
    // Only a chunk that was granted is released.
    if (ok)
        vbo.ReleaseChunk(&chunk, r.vertices, r.indices);
    reader.Release();
}

void ReplayDynamicVBODraw(GfxStreamReader& reader, GfxDevice& device)
{
    DynamicVBO& vbo = device.AcquireDynamicVBO();
    const GfxStreamChunkDrawRecord r = reader.ReadAligned<GfxStreamChunkDrawRecord>();
    DynamicVBOChunk chunk;
    chunk.vertexData = reinterpret_cast<uint8_t*>(uintptr_t(r.vertexData));
    chunk.indexData = reinterpret_cast<uint16_t*>(uintptr_t(r.indexData));
    chunk.record = reinterpret_cast<DynamicVBOChunkRecord*>(uintptr_t(r.record));
    ChannelBindingMask channels;
    std::memcpy(&channels, r.channels, sizeof(channels));
    ThreadedVertexDeclaration* declaration = reinterpret_cast<ThreadedVertexDeclaration*>(uintptr_t(r.declaration));
    // The wrapper is opened here, on the replaying side, and a null declaration is passed on as
    // null.
    vbo.DrawChunk(&chunk, channels, declaration != nullptr ? declaration->real : nullptr, r.stride, r.firstOrBaseVertex,
                  r.vertexCount, r.firstIndexByte, r.indexCount);
    reader.Release();
}
