#pragma once
// Geometry produced on job threads straight into GPU memory. QueueBatchedDraw (slot 64) maps the
// target buffers and starts one job per record; QueueBatchedMeshDraw (slot 65) reserves one chunk
// of the dynamic vertex buffer for a set of records, places each record in it and starts their
// jobs; FlushBatchKey (66) and FlushAllBatches (67) wait for the jobs of one key or of all keys
// and only then unmap the buffers or hand the chunk back. Keys come from the device's key set
// (GfxDevice::AllocateBatchKey): a stale key is recognised by its generation and ignored.
//
// Threads: the slots run on the device's thread; the job functions on job threads, each writing
// only the memory its output record names.
// Failures: a buffer that cannot be mapped, or a refused chunk, gives the job null pointers.

#include "Services/Threads/JobScheduler.h"

#include <cstdint>

class IndexBuffer;
class VertexBuffer;

// What a slot-64 job receives.
struct BatchedDrawOutput
{
    void* vertices;
    void* indices;
    uint32_t vertexBytes;
    uint32_t indexBytes;
};

struct BatchedDrawRecord
{
    uint32_t key;  // the low 24 bits name the queue entry
    BatchedDrawOutput* output;
    JobGroupHandle dependency;  // empty: after the previous record's job
    VertexBuffer* vertexBuffer;
    uint32_t vertexBytes, vertexOffset;
    IndexBuffer* indexBuffer;
    uint32_t indexBytes, indexOffset;
};

// What a slot-65 job receives.
struct BatchedMeshOutput
{
    void* vertices;
    uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
};

struct BatchedMeshRecord
{
    uint32_t key;
    BatchedMeshOutput* output;
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
};

// Records of slot 65 are laid out in the chunk in this order: larger first, stable, when there are
// fewer than this many; in the given order otherwise.
constexpr int kBatchedMeshSortLimit = 128;
