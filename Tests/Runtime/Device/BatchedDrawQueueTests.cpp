/*
 * Queues batched draw jobs on real worker threads and checks when their buffers are mapped, filled
 * and handed back. Queuing maps the memory and fills each record's output before its job sees it;
 * flushing a key waits for the jobs and then unmaps or releases. One half covers records with
 * vertex buffers of their own, the other mesh records packed into one shared dynamic chunk. The
 * recording device supplies the evidence, through its call log and the addresses it gave out.
 */
#include "Runtime/Device/Geometry/BatchedDrawQueue.h"

#include "Runtime/Device/GfxDevice.h"
#include "Services/Threads/Threads.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Each test owns the process-wide scheduler, with real workers.
class SchedulerScope
{
public:
    SchedulerScope()
    {
        // The main thread is named before the workers exist. Tests declare this scope first, so
        // the device is destroyed before the scheduler is.
        SetMainThreadId();
        CreateJobSchedulerWithWorkers(3);
    }
    ~SchedulerScope() { DestroyJobScheduler(); }
};

// Workers raise these counters while the test thread reads them, hence the atomics. They outlive a
// single test, so a test that checks them sets them to zero first.
std::atomic<int> s_JobsRun{0};
std::atomic<int> s_JobsWithNull{0};

// Fills what it was given after a pause, so that an unmap that does not wait shows.
void SlowFillJob(void* data)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    BatchedDrawOutput& output = *static_cast<BatchedDrawOutput*>(data);
    if (output.vertices != nullptr)
        std::memset(output.vertices, 0x5A, output.vertexBytes);
    if (output.vertices == nullptr && output.indices == nullptr)
        s_JobsWithNull.fetch_add(1);
    // Counted last, after the fill, so a job seen in this number has finished writing.
    s_JobsRun.fetch_add(1);
}

void MeshJob(void* data)
{
    BatchedMeshOutput& output = *static_cast<BatchedMeshOutput*>(data);
    if (output.vertices != nullptr)
        std::memset(output.vertices, 0x33, 1);
    s_JobsRun.fetch_add(1);
}

// Maps buffers into memory it owns and notes, at each unmap, whether every job had finished.
class QueueTestDevice : public RecordingGfxDevice
{
public:
    void* BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count) override
    {
        RecordingGfxDevice::BeginWriteVertices(b, offset, count);
        if (failMapping)
            return nullptr;
        // Growing the outer vector moves the inner ones but leaves their heap blocks where they
        // are, so pointers handed to running jobs stay valid when a later record is mapped.
        memory.emplace_back(count, 0);
        return memory.back().data();
    }
    void FinishWriteVertices(VertexBuffer* b, size_t written) override
    {
        RecordingGfxDevice::FinishWriteVertices(b, written);
        // The counter is read at the moment of the unmap; reading it after the flush would hide an
        // unmap that came too early.
        finishes.push_back({written, s_JobsRun.load()});
    }

    bool failMapping = false;
    std::vector<std::vector<uint8_t>> memory;
    struct Finish
    {
        size_t bytes;
        int jobsRunBefore;
    };
    std::vector<Finish> finishes;
};
} // namespace

TEST(BatchedDrawQueue, MappedBuffersAreUnmappedOnlyAfterTheirJobs)
{
    SchedulerScope scheduler;
    s_JobsRun = 0;
    s_JobsWithNull = 0;
    QueueTestDevice device;
    VertexBuffer buffer;
    const uint32_t key = device.AllocateBatchKey();
    BatchedDrawOutput outputs[3];
    const BatchedDrawRecord records[3] = {
        {key, &outputs[0], {}, &buffer, 64, 0, nullptr, 0, 0},
        {device.AllocateBatchKey(), &outputs[1], {}, &buffer, 32, 64, nullptr, 0, 0},
        {device.AllocateBatchKey(), &outputs[2], {}, nullptr, 0, 0, nullptr, 0, 0},  // no buffers at all
    };
    device.QueueBatchedDraw(&SlowFillJob, records, 3);
    EXPECT_EQ(outputs[0].vertexBytes, 64u);
    // Only the first record carries this key, so exactly one unmap of 64 bytes is expected
    // although three jobs were queued.
    device.FlushBatchKey(key);
    ASSERT_EQ(device.finishes.size(), 1u);
    EXPECT_EQ(device.finishes[0].bytes, 64u);
    // At least 1 and not exactly 1, because the workers may have finished the other records' jobs
    // by now too.
    EXPECT_GE(device.finishes[0].jobsRunBefore, 1);
    EXPECT_EQ(device.memory[0][63], 0x5A);
    device.FlushAllBatches();
    // Three jobs but two unmaps: the record without buffers still runs its job, which finds both
    // pointers null.
    EXPECT_EQ(device.finishes.size(), 2u);
    EXPECT_EQ(s_JobsRun.load(), 3);
    EXPECT_EQ(s_JobsWithNull.load(), 1);
    EXPECT_FALSE(device.IsBatchKeyValid(records[1].key));
}

TEST(BatchedDrawQueue, AFailedMappingGivesTheJobNullAndNothingToUnmap)
{
    SchedulerScope scheduler;
    s_JobsRun = 0;
    s_JobsWithNull = 0;
    QueueTestDevice device;
    device.failMapping = true;
    VertexBuffer buffer;
    BatchedDrawOutput output;
    const BatchedDrawRecord record = {device.AllocateBatchKey(), &output, {}, &buffer, 16, 0, nullptr, 0, 0};
    device.QueueBatchedDraw(&SlowFillJob, &record, 1);
    // A failed mapping does not cancel the job: it still runs, with null pointers, and has to cope
    // with them.
    device.FlushBatchKey(record.key);
    EXPECT_TRUE(device.finishes.empty());
    EXPECT_EQ(s_JobsWithNull.load(), 1);
}

TEST(BatchedDrawQueue, MeshRecordsArePlacedLargestFirstBelow128)
{
    SchedulerScope scheduler;
    struct Case
    {
        const char* name;
        std::vector<BatchedMeshRecord> records;  // key and output filled below
        std::vector<int> placement;              // record indices by rising vertex address
    };
    std::vector<Case> cases;
    // The vertex counts are 1, 5, 3, 5 and 2. Largest first gives records 1 and 3, which tie and
    // keep their order, then 2, 4 and 0.
    cases.push_back({"five sorted by size, ties stable", {{0, nullptr, 12, 1, 0}, {0, nullptr, 12, 5, 3},
                                                          {0, nullptr, 12, 3, 0}, {0, nullptr, 12, 5, 3},
                                                          {0, nullptr, 12, 2, 6}},
                     {1, 3, 2, 4, 0}});
    Case many{"130 keep their order", {}, {}};
    for (int i = 0; i < 130; ++i)
    {
        many.records.push_back({0, nullptr, 12, uint32_t(1 + i % 7), 3});
        many.placement.push_back(i);
    }
    cases.push_back(many);
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingGfxDevice device;
        const uint32_t key = device.AllocateBatchKey();
        // Sized once before the addresses are taken; growing it later would leave the records
        // pointing at freed memory.
        std::vector<BatchedMeshOutput> outputs(c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i)
            c.records[i].key = key, c.records[i].output = &outputs[i];
        DynamicVBOChunk chunk;
        device.QueueBatchedMeshDraw(&MeshJob, c.records.data(), int(c.records.size()), kTopologyTriangles, chunk);
        device.FlushBatchKey(key);
        for (size_t n = 1; n < c.placement.size(); ++n)
        {
            // Each record must start exactly where the one before it ends. In the first case
            // record 1 fills 5 * 12 = 60 bytes, so record 3 starts at byte 60.
            const BatchedMeshOutput& before = outputs[size_t(c.placement[n - 1])];
            const BatchedMeshOutput& after = outputs[size_t(c.placement[n])];
            EXPECT_EQ(static_cast<uint8_t*>(after.vertices),
                      static_cast<uint8_t*>(before.vertices) + size_t(12) * before.vertexCount)
                << n;
            // Records without indices get a null pointer, so only neighbours that both have
            // indices can be compared.
            if (after.indices != nullptr && before.indices != nullptr)
                EXPECT_GE(after.indices, before.indices + before.indexCount);
        }
        EXPECT_EQ(device.vbo->calls.back().rfind("Release ", 0), 0u);
    }
}

TEST(BatchedDrawQueue, MixedStridesFitTheChunkTheyAreFilledInto)
{
    SchedulerScope scheduler;
    RecordingGfxDevice device;
    const uint32_t key = device.AllocateBatchKey();
    BatchedMeshOutput outputs[3];
    // Filled as 20x3, 12x2 (aligned to 60), 20x1 (aligned from 84 to 100): 120 bytes.
    const BatchedMeshRecord records[3] = {
        {key, &outputs[0], 12, 2, 0}, {key, &outputs[1], 20, 3, 3}, {key, &outputs[2], 20, 1, 0}};
    DynamicVBOChunk chunk;
    device.QueueBatchedMeshDraw(&MeshJob, records, 3, kTopologyTriangles, chunk);
    // The chunk is asked for at the largest stride with all 2 + 3 + 1 vertices, 20 * 6 = 120
    // bytes. The vertices alone need 24 + 60 + 20 = 104; the 16 bytes skipped for alignment take
    // up the rest.
    EXPECT_EQ(device.vbo->calls[0], "GetChunk 20 6 3 0");
    const uint8_t* base = device.vbo->storage.data();
    EXPECT_EQ(static_cast<uint8_t*>(outputs[1].vertices) - base, 0);
    EXPECT_EQ(static_cast<uint8_t*>(outputs[0].vertices) - base, 60);
    EXPECT_EQ(static_cast<uint8_t*>(outputs[2].vertices) - base, 100);
    EXPECT_EQ(outputs[0].indices, nullptr);
    EXPECT_LE(size_t(100 + 20), device.vbo->storage.size());
    device.FlushAllBatches();
    EXPECT_EQ(device.vbo->calls.back(), "Release 6 3");
}

TEST(BatchedDrawQueue, StaleKeysAndEmptyQueuesFlushNothing)
{
    SchedulerScope scheduler;
    RecordingGfxDevice device;
    // No work at all: only the keys are cleared.
    const uint32_t idle = device.AllocateBatchKey();
    device.FlushAllBatches();
    EXPECT_FALSE(device.IsBatchKeyValid(idle));
    // The dynamic buffer is created only when something asks for it, so a null pointer proves that
    // the flush touched no geometry.
    EXPECT_EQ(device.vbo, nullptr);

    const uint32_t key = device.AllocateBatchKey();
    BatchedMeshOutput output;
    const BatchedMeshRecord record = {key, &output, 16, 4, 6};
    DynamicVBOChunk chunk;
    device.QueueBatchedMeshDraw(&MeshJob, &record, 1, kTopologyTriangles, chunk);
    device.FlushBatchKey(key);
    const size_t calls = device.vbo->calls.size();
    // The index comes back with a new generation; the old key must not flush the new work.
    const uint32_t reused = device.AllocateBatchKey();
    // The low 24 bits of a key are its index and the bits above them its generation. Equal low
    // bits in two different keys show that the slot was reused.
    ASSERT_EQ(reused & 0xFFFFFFu, key & 0xFFFFFFu);
    ASSERT_NE(reused, key);
    const BatchedMeshRecord again = {reused, &output, 16, 4, 6};
    device.QueueBatchedMeshDraw(&MeshJob, &again, 1, kTopologyTriangles, chunk);
    const size_t afterQueue = device.vbo->calls.size();
    device.FlushBatchKey(key);
    // The stale key adds no call to the log, so the chunk queued under the new key is still held
    // until its own flush releases it.
    EXPECT_EQ(device.vbo->calls.size(), afterQueue);
    EXPECT_GT(afterQueue, calls);
    device.FlushBatchKey(reused);
    EXPECT_EQ(device.vbo->calls.back(), "Release 4 6");
}
