/*
 * Hands out memory for batched geometry, starts the jobs that fill it, and gives the memory back
 * once they are done. QueueBatchedDraw maps buffers supplied by the caller for each record, while
 * QueueBatchedMeshDraw packs a whole set of records into one dynamic chunk. Both leave the job
 * group and what was taken in the entry picked by a key's index bits, and FlushEntry later waits
 * for that group and finishes the buffers or releases the chunk. The flush methods, the queueing
 * calls and the queue's teardown all go through FlushEntry.
 */
#include "Runtime/Device/Geometry/BatchedDrawQueue.h"

#include "Runtime/Device/GfxDevice.h"
#include "Services/Containers/HandleAllocator.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <vector>

// The queue's state: one entry per key index, the keys, and the dynamic-buffer chunk in use.
class BatchedDrawQueue
{
public:
    // What a flush has to undo for one key index: the mapped buffers with their byte sizes, or the
    // vertex and index counts of a chunk. Cleared fields mean there is nothing to give back, so
    // flushing twice is harmless.
    struct Entry
    {
        VertexBuffer* vertexBuffer = nullptr;
        IndexBuffer* indexBuffer = nullptr;
        uint32_t vertexBytes = 0, indexBytes = 0;
        JobGroupHandle jobs;
        uint32_t chunkVertices = 0, chunkIndices = 0;
    };

    BatchedDrawQueue() : keys(kMemGfxDevice) { entries.resize(128); }

    // Grows the table on demand, which can move the entries: a returned reference holds only until
    // the next call that grows it.
    Entry& EntryFor(uint32_t key)
    {
        const uint32_t index = key & HandleAllocator::kIndexMask;
        if (index >= entries.size())
            entries.resize(index + 1);
        return entries[index];
    }

    std::vector<Entry> entries;
    HandleAllocator keys;
    DynamicVBOChunk* chunk = nullptr;  // taken by the entry chunkOwner until it is flushed
    uint32_t chunkOwner = 0;
};

namespace
{
// Without a scheduler (tools, some tests) the work runs at once on the calling thread.
void StartJobs(JobGroupHandle& out, const JobFuncWithData* jobs, int count, const JobGroupHandle& dependency)
{
    if (count <= 0)
        return;
    // The dependency can be ignored here because earlier work queued this way has already run
    // inline. The handle is left as it was, so a later Wait finds nothing new to wait for.
    if (!HasJobScheduler())
    {
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    SubmitJobBatch(out, jobs, count, dependency);
}

// Resets the handle after waiting, so the entry no longer refers to a finished group.
void Wait(JobGroupHandle& jobs)
{
    if (!jobs.IsEmpty())
        WaitForJobGroup(jobs);
    jobs = JobGroupHandle();
}

// Sort weight of a record, counting two bytes per index: 100 vertices of stride 32 with 150
// indices weigh 3200 + 300 = 3500. The sum is 64-bit so that large records do not wrap.
uint64_t RecordBytes(const BatchedMeshRecord& record)
{
    return uint64_t(record.stride) * record.vertexCount + uint64_t(record.indexCount) * 2;
}

void FlushEntry(GfxDevice& device, BatchedDrawQueue& queue, uint32_t index)
{
    if (index >= queue.entries.size())
        return;
    BatchedDrawQueue::Entry& entry = queue.entries[index];
    // The jobs write into the mapped memory: unmap or release only after they finished.
    Wait(entry.jobs);
    if (entry.vertexBuffer != nullptr || entry.indexBuffer != nullptr)
    {
        if (entry.vertexBuffer != nullptr)
            device.FinishWriteVertices(entry.vertexBuffer, entry.vertexBytes);
        if (entry.indexBuffer != nullptr)
            device.FinishWriteIndices(entry.indexBuffer, entry.indexBytes);
        entry.vertexBuffer = nullptr;
        entry.indexBuffer = nullptr;
        entry.vertexBytes = entry.indexBytes = 0;
    }
    else if (entry.chunkVertices != 0 || entry.chunkIndices != 0)
    {
        // Only the entry that still owns the current chunk may release it; otherwise just its
        // counts are cleared.
        if (queue.chunk != nullptr && queue.chunkOwner == index)
        {
            device.AcquireDynamicVBO().ReleaseChunk(queue.chunk, entry.chunkVertices, entry.chunkIndices);
            queue.chunk = nullptr;
        }
        entry.chunkVertices = entry.chunkIndices = 0;
    }
}
} // namespace

// Creates the queue on first use, so a device that never batches does not allocate one.
BatchedDrawQueue& GfxDevice::GetBatchQueue()
{
    if (m_BatchQueue == nullptr)
        m_BatchQueue = OLVEX_NEW(BatchedDrawQueue, kMemGfxDevice)();
    return *m_BatchQueue;
}

void GfxDevice::ReleaseBatchedDrawQueue()
{
    if (m_BatchQueue == nullptr)
        return;
    // Jobs may still be writing through mapped pointers, so everything is flushed before the keys
    // and entries go away.
    FlushAllBatches();
    m_BatchQueue->keys.Clear();
    OLVEX_DELETE(m_BatchQueue, kMemGfxDevice);
    m_BatchQueue = nullptr;
}

uint32_t GfxDevice::AllocateBatchKey() { return GetBatchQueue().keys.Allocate(); }

bool GfxDevice::IsBatchKeyValid(uint32_t key) const
{
    // Asking about a key does not create the queue; without one, no key is valid.
    return m_BatchQueue != nullptr && m_BatchQueue->keys.IsValid(key);
}

// Maps, records and starts one job per record, in the caller's order. Each job receives the
// record's output pointer, so that object has to stay alive until the job has finished.
void GfxDevice::QueueBatchedDraw(JobFunc* job, const BatchedDrawRecord* records, int count)
{
    if (job == nullptr || count <= 0)
        return;
    BatchedDrawQueue& queue = GetBatchQueue();
    JobGroupHandle previous;
    for (int i = 0; i < count; ++i)
    {
        const BatchedDrawRecord& record = records[i];
        BatchedDrawQueue::Entry& entry = queue.EntryFor(record.key);
        // A second record of the same key would overwrite the entry's mapping: finish the first.
        FlushEntry(*this, queue, record.key & HandleAllocator::kIndexMask);
        BatchedDrawOutput& output = *record.output;
        output = BatchedDrawOutput{};
        // The sizes come from the record even if the mapping below yields null, and the job is
        // started either way. A job therefore has to look at the pointers, not the sizes, to know
        // whether it can write.
        output.vertexBytes = record.vertexBuffer != nullptr ? record.vertexBytes : 0;
        output.indexBytes = record.indexBuffer != nullptr ? record.indexBytes : 0;
        if (record.vertexBuffer != nullptr)
            output.vertices = BeginWriteVertices(record.vertexBuffer, record.vertexOffset, record.vertexBytes);
        if (record.indexBuffer != nullptr)
            output.indices = BeginWriteIndices(record.indexBuffer, record.indexOffset, record.indexBytes);
        // The entry remembers only what was really mapped, to finish exactly that.
        entry.vertexBuffer = output.vertices != nullptr ? record.vertexBuffer : nullptr;
        entry.vertexBytes = output.vertices != nullptr ? record.vertexBytes : 0;
        entry.indexBuffer = output.indices != nullptr ? record.indexBuffer : nullptr;
        entry.indexBytes = output.indices != nullptr ? record.indexBytes : 0;
        const JobFuncWithData work = {job, record.output};
        // A record without its own dependency runs after the record before it. If only the second
        // of three names a dependency D, job 2 waits for D alone and job 3 waits for job 2.
        StartJobs(entry.jobs, &work, 1, record.dependency.IsEmpty() ? previous : record.dependency);
        previous = entry.jobs;
    }
}

// Lays the records out back to back in one chunk, then starts all their jobs as a single group
// held by the entry of records[0]. Flushing that key waits for the whole set and releases the
// chunk; the other records' keys do not hold it.
void GfxDevice::QueueBatchedMeshDraw(JobFunc* job, const BatchedMeshRecord* records, int count, int topology,
                                     DynamicVBOChunk& chunk)
{
    if (job == nullptr || count <= 0)
        return;
    BatchedDrawQueue& queue = GetBatchQueue();
    DynamicVBO& vbo = AcquireDynamicVBO();
    // One chunk at a time: the one still taken goes back first, after its jobs.
    if (queue.chunk != nullptr)
        FlushEntry(*this, queue, queue.chunkOwner);

    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // Below the limit the heaviest records are placed and submitted first, and equal ones keep the
    // caller's order. From here on, offsets are stored by original record index while loops follow
    // the sorted order.
    if (count < kBatchedMeshSortLimit)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return RecordBytes(records[a]) > RecordBytes(records[b]); });

    // The chunk is sized from the order it is filled in, so alignment gaps are covered.
    std::vector<uint64_t> vertexOffsets(static_cast<size_t>(count)), indexOffsets(static_cast<size_t>(count));
    uint64_t vertexBytes = 0, indexTotal = 0;
    for (int i : order)
    {
        const BatchedMeshRecord& record = records[i];
        // Each record starts at a multiple of its own stride, so its first vertex has a
        // whole-number index. After 260 bytes of stride 20, a record of stride 32 starts at (260 +
        // 31) / 32 * 32 = 288, which is vertex 9.
        if (record.stride != 0)
            vertexBytes = (vertexBytes + record.stride - 1) / record.stride * record.stride;
        vertexOffsets[size_t(i)] = vertexBytes;
        indexOffsets[size_t(i)] = indexTotal;
        vertexBytes += uint64_t(record.stride) * record.vertexCount;
        indexTotal += record.indexCount;
    }
    const uint32_t chunkStride = records[order[0]].stride;
    uint32_t vertexTotal = 0;
    // The chunk is requested in vertices of the first placed record's stride, rounded up: if the
    // layout ends at byte 384 and that stride is 20, 20 vertices (400 bytes) are requested.
    if (chunkStride != 0)
        vertexTotal = uint32_t((vertexBytes + chunkStride - 1) / chunkStride);
    else
    {
        for (int i = 0; i < count; ++i)
            if (records[i].stride != 0 && records[i].vertexCount != 0)
                vertexTotal = 1;  // a zero first stride cannot size the chunk: refuse it below
    }

    bool granted = false;
    // An empty set requests nothing, a set with indices but no vertices may pass with stride 0,
    // and an index total beyond 32 bits is refused before the cast could wrap it.
    if ((vertexTotal != 0 || indexTotal != 0) && (chunkStride != 0 || vertexBytes == 0) && indexTotal <= 0xFFFFFFFFu)
    {
        // Cleared first so that the pointer checks after GetChunk do not see values left from an
        // earlier use of the caller's object.
        chunk.vertexData = nullptr;
        chunk.indexData = nullptr;
        granted = vbo.GetChunk(chunkStride, vertexTotal, uint32_t(indexTotal), topology, &chunk);
        granted = granted && (vertexBytes == 0 || chunk.vertexData != nullptr) &&
                  (indexTotal == 0 || chunk.indexData != nullptr);
    }
    const uint32_t ownerIndex = records[0].key & HandleAllocator::kIndexMask;
    BatchedDrawQueue::Entry& owner = queue.EntryFor(records[0].key);
    if (granted)
    {
        // The queue keeps the address of the caller's chunk object, which must stay valid until
        // the owner's entry is flushed.
        queue.chunk = &chunk;
        queue.chunkOwner = ownerIndex;
        owner.chunkVertices = vertexTotal;
        owner.chunkIndices = uint32_t(indexTotal);
    }

    std::vector<JobFuncWithData> jobs(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n)
    {
        const int i = order[size_t(n)];
        const BatchedMeshRecord& record = records[i];
        BatchedMeshOutput& output = *record.output;
        // When no chunk was granted the output stays in its default state, yet its job still runs
        // and must cope with having nowhere to write.
        output = BatchedMeshOutput{};
        if (granted)
        {
            output.vertices = record.vertexCount != 0 ? chunk.vertexData + vertexOffsets[size_t(i)] : nullptr;
            output.indices = record.indexCount != 0 ? chunk.indexData + indexOffsets[size_t(i)] : nullptr;
            output.vertexCount = record.vertexCount;
            output.indexCount = record.indexCount;
        }
        jobs[size_t(n)] = {job, record.output};
    }
    // Earlier jobs of the owner's key finish before this set starts.
    Wait(owner.jobs);
    StartJobs(owner.jobs, jobs.data(), count, JobGroupHandle());
}

void GfxDevice::FlushBatchKey(uint32_t key)
{
    if (m_BatchQueue == nullptr || !m_BatchQueue->keys.IsValid(key))
        return;
    // The handle is released first, so a second flush of the same key stops at the validity test;
    // the index bits of the local key still lead to the entry.
    m_BatchQueue->keys.ReleaseHandle(key);
    FlushEntry(*this, *m_BatchQueue, key & HandleAllocator::kIndexMask);
}

// Flushes by index and leaves the key allocated, so the same key can be queued again, unlike after
// FlushBatchKey.
void GfxDevice::FlushBatchEntry(uint32_t index)
{
    if (m_BatchQueue != nullptr && index < m_BatchQueue->entries.size())
        FlushEntry(*this, *m_BatchQueue, index);
}

void GfxDevice::FlushAllBatches()
{
    if (m_BatchQueue == nullptr)
        return;
    for (uint32_t index = 0; index < m_BatchQueue->entries.size(); ++index)
        FlushEntry(*this, *m_BatchQueue, index);
    // Every key handed out so far becomes invalid here, once no entry has work or memory
    // outstanding.
    m_BatchQueue->keys.ReleaseAll();
}
