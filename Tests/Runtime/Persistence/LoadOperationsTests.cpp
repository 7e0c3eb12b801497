/*
 * Checks a queue of instance ids under block growth, ordered popping, integration within a time
 * budget, a producer on another thread and freed blocks, and then how class ids are sorted into
 * early and incremental integration. Ids go in through Push and come out either through Pop or
 * through IntegrateWithinBudget, which hands them to an integrator. The recording integrator used
 * here also enforces the call order: a successful TryLockLoading must come before each
 * IntegrateThreadedObject.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Runtime/Persistence/LoadOperations.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records integrated ids; the loading lock can be made busy.
class RecordingIntegrator : public ThreadedObjectIntegrator
{
public:
    bool TryLockLoading() override
    {
        if (busy)
            return false;
        // Fails if the lock is taken twice with no integration in between.
        EXPECT_FALSE(locked);
        locked = true;
        return true;
    }
    void IntegrateThreadedObject(InstanceID id) override
    {
        EXPECT_TRUE(locked);
        // Integrating an id gives the lock back, so the queue has to lock again for the next one.
        locked = false;
        ids.push_back(id);
    }

    bool busy = false;
    bool locked = false;
    std::vector<InstanceID> ids;
};
} // namespace

TEST(AwakeInstanceIDQueue, EachNewBlockDoublesTheCapacity)
{
    AwakeInstanceIDQueue queue(kMemSerialization);
    // Capacity counts bytes. It is already 8192 at 1,024 pushes, so the push that fills a block
    // also links the next. Each new block is as large as the capacity before it: 4096, then 4096,
    // then 8192.
    struct Step
    {
        int pushesSoFar;
        int32_t capacity;
        int blocks;
    };
    // The 1,024th id fills the first 4096-byte block; the 2,048th fills the second.
    const Step steps[] = {{0, 4096, 1}, {1023, 4096, 1}, {1024, 8192, 2}, {2047, 8192, 2}, {2048, 16384, 3}};
    int pushed = 0;
    for (const Step& step : steps)
    {
        // The count carries over between steps, so the steps must ascend and the ids run from 1 to
        // 2048 without gaps.
        while (pushed < step.pushesSoFar)
            queue.Push(++pushed);
        EXPECT_EQ(queue.Capacity(), step.capacity) << step.pushesSoFar;
        EXPECT_EQ(queue.BlockCount(), step.blocks) << step.pushesSoFar;
        EXPECT_EQ(queue.ByteCount(), 4 * step.pushesSoFar);
    }

    // Drained blocks are freed once a next one exists; ids come out in order.
    for (InstanceID expected = 1; expected <= 2048; ++expected)
    {
        InstanceID id = 0;
        ASSERT_TRUE(queue.Pop(id));
        ASSERT_EQ(id, expected);
    }
    InstanceID id = 0;
    EXPECT_FALSE(queue.Pop(id));
    // The block left is the third, of 16384 - 8192 = 8192 bytes. An emptied last block stays,
    // ready for the next push.
    EXPECT_EQ(queue.BlockCount(), 1);
    EXPECT_EQ(queue.Capacity(), 8192);
    queue.Push(7);
    ASSERT_TRUE(queue.Pop(id));
    EXPECT_EQ(id, 7);
}

TEST(AwakeInstanceIDQueue, IntegrationWithinBudget)
{
    struct Case
    {
        const char* name;
        int ids;
        int budgetMs;
        bool busyLock;
        // Expected return value: true when no ids are left, even if the budget was 0.
        bool drained;
        size_t integrated;
    };
    const Case cases[] = {
        {"empty queue is drained", 0, 0, false, true, 0},
        {"a budget of 0 integrates nothing", 5, 0, false, false, 0},
        {"a negative budget integrates nothing", 5, -3, false, false, 0},
        {"a busy loading lock gives up at once", 5, 1000, true, false, 0},
        {"a budget drains the queue", 1500, 1000, false, true, 1500},
    };
    for (const Case& c : cases)
    {
        AwakeInstanceIDQueue queue(kMemSerialization);
        // Even ids 2, 4, 6 and so on, so an id can't be mistaken for its index. The 1,500 ids of
        // the last case also cross a block boundary at 1,024.
        for (int i = 0; i < c.ids; ++i)
            queue.Push(2 * (i + 1));
        RecordingIntegrator integrator;
        integrator.busy = c.busyLock;
        EXPECT_EQ(queue.IntegrateWithinBudget(c.budgetMs, integrator), c.drained) << c.name;
        EXPECT_EQ(integrator.ids.size(), c.integrated) << c.name;
        // Ids that were not integrated stay queued at 4 bytes each: 5 pushed and 0 integrated
        // leave 20.
        EXPECT_EQ(queue.ByteCount(), 4 * (c.ids - static_cast<int>(c.integrated))) << c.name;
        for (size_t i = 0; i < integrator.ids.size(); ++i)
            ASSERT_EQ(integrator.ids[i], static_cast<InstanceID>(2 * (i + 1))) << c.name;
    }
}

TEST(AwakeInstanceIDQueue, ConsumerSeesEveryIdWhileTheProducerAddsBlocks)
{
    // The consumer often drains a full block before the producer has linked the next one.
    AwakeInstanceIDQueue queue(kMemSerialization);
    constexpr int kCount = 200000;
    struct Producer
    {
        AwakeInstanceIDQueue* queue;
        static void* Run(void* self)
        {
            for (int i = 1; i <= kCount; ++i)
                static_cast<Producer*>(self)->queue->Push(i);
            return nullptr;
        }
    } producer{&queue};
    Thread thread;
    thread.Start(&Producer::Run, &producer);

    int expected = 1;
    while (expected <= kCount)
    {
        InstanceID id = 0;
        if (!queue.Pop(id))
        {
            // The thread is checked before the byte count. The other way round, the producer could
            // push its last ids and finish between the two checks, and the loop would stop with
            // ids still queued.
            if (!thread.IsRunning() && queue.ByteCount() == 0)
                break;
            continue;
        }
        ASSERT_EQ(id, expected);
        ++expected;
    }
    thread.StopAndJoin(false);
    // Ends one past the last id, at 200001; a lower value means ids were lost.
    EXPECT_EQ(expected, kCount + 1);
    EXPECT_EQ(queue.ByteCount(), 0);
}

TEST(AwakeInstanceIDQueue, FreedBlocksTakeNoMoreIds)
{
    AwakeInstanceIDQueue queue(kMemSerialization);
    queue.Push(4);
    queue.FreeBlocks();
    EXPECT_EQ(queue.BlockCount(), 0);
    EXPECT_EQ(queue.Capacity(), 0);
    // Id 4 went with its block, and this push is dropped too, so the Pop below finds nothing.
    queue.Push(6);
    InstanceID id = 0;
    EXPECT_FALSE(queue.Pop(id));
    RecordingIntegrator integrator;
    // A queue without blocks counts as drained.
    EXPECT_TRUE(queue.IntegrateWithinBudget(100, integrator));
}

TEST(LoadOperationClasses, EarlyAndIncrementalIntegration)
{
    struct Case
    {
        int classID;
        bool early;
        bool incremental;
    };
    // The early classes listed are also incremental, but not the reverse: Material and Sprite are
    // incremental only.
    const Case cases[] = {
        {kClassID_Texture2D, true, true},   {kClassID_RenderTexture, true, true}, {kClassID_Mesh, true, true},
        {kClassID_Material, false, true},   {kClassID_Sprite, false, true},       {kClassID_GameObject, false, false},
        {kClassID_Transform, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsEarlyIntegratedClass(c.classID), c.early) << c.classID;
        EXPECT_EQ(IsIncrementallyIntegratedClass(c.classID), c.incremental) << c.classID;
    }
}
