/*
 * Tests the lock-free pieces under the job scheduler: the pointer-and-tag compare-exchange, the
 * stack and the queue. Single-threaded tests fix the exact order and ownership of nodes, then
 * stress tests run the same operations from several threads and count losses and duplicates. Queue
 * nodes change hands in an unusual way: Dequeue returns the previous dummy carrying the payload,
 * and the node that held the payload stays behind as the new dummy. Whoever dequeues therefore
 * owns a different node from the one enqueued with that payload.
 */
#include "Services/Threads/JobLockFree.h"
#include "Services/Threads/JobSchedulerLocal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace
{
struct TestNode : LockFreeNode
{
    int id = 0;
    // Number of threads that hold the node between Pop and Push; anything above one means it was
    // handed out twice.
    std::atomic<int> holders{0};
};

// Stacks come from Create and have to go back through Destroy, so the smart pointer must not use
// plain delete.
struct StackDeleter
{
    void operator()(LockFreeStack* stack) const { LockFreeStack::Destroy(stack); }
};
struct QueueDeleter
{
    void operator()(LockFreeQueue* queue) const { LockFreeQueue::Destroy(queue); }
};
using StackPtr = std::unique_ptr<LockFreeStack, StackDeleter>;
using QueuePtr = std::unique_ptr<LockFreeQueue, QueueDeleter>;

int ThreadsForStress()
{
    // Between 2 and 8 threads. hardware_concurrency may return 0 when the count is unknown, and
    // the lower bound covers that too.
    return int(std::max(2u, std::min(8u, std::thread::hardware_concurrency())));
}

// Pops from the top until null, so the ids come out newest first and the stack is empty
// afterwards.
std::vector<int> DrainIds(LockFreeStack& stack)
{
    std::vector<int> ids;
    while (LockFreeNode* node = stack.Pop())
        ids.push_back(static_cast<TestNode*>(node)->id);
    return ids;
}
} // namespace

TEST(TaggedPointerTest, ExchangeNeedsBothHalvesToMatch)
{
    int a = 0, b = 0;
    struct Case
    {
        const char* name;
        TaggedPointer expected;
        bool swapped;
    };
    const Case cases[] = {
        {"both halves match", {&a, 7}, true},
        {"pointer differs", {&b, 7}, false},
        {"tag differs", {&a, 8}, false},
        {"both differ", {&b, 8}, false},
    };
    for (const Case& c : cases)
    {
        // The word is rebuilt for each case, because a successful exchange changes it. A failed
        // one must leave both the pointer and the tag 7 as they were.
        TaggedPointer word = {&a, 7};
        bool swapped = CompareExchangeTaggedPointer(&word, c.expected, TaggedPointer{&b, 9});
        EXPECT_EQ(c.swapped, swapped) << c.name;
        TaggedPointer now = LoadTaggedPointer(&word);
        EXPECT_EQ(c.swapped ? static_cast<void*>(&b) : &a, now.pointer) << c.name;
        EXPECT_EQ(c.swapped ? 9u : 7u, now.tag) << c.name;
    }
    TaggedPointer word = {&a, 1};
    // The tag has bits set above the lower 32, so cutting it to 32 bits anywhere on the way would
    // show.
    StoreTaggedPointer(&word, TaggedPointer{nullptr, 0xFFFFFFFF00000002ull});
    EXPECT_EQ(nullptr, word.pointer);
    EXPECT_EQ(0xFFFFFFFF00000002ull, LoadTaggedPointerTag(&word));
}

TEST(LockFreeStackTest, PushPopChainAndTakeAll)
{
    StackPtr stack(LockFreeStack::Create());
    TestNode nodes[5];
    for (int i = 0; i < 5; ++i)
        nodes[i].id = i;

    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(nullptr, stack->Pop());
    EXPECT_EQ(nullptr, stack->TakeAll());

    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    EXPECT_FALSE(stack->IsEmpty());
    // A chain keeps its own order on top of what was there.
    nodes[2].SetNext(&nodes[3]);
    nodes[3].SetNext(&nodes[4]);
    // The caller links the chain itself and passes both ends; the last node is then joined to the
    // old top. Nodes 2, 3, 4 land above 1 and 0.
    stack->PushChain(&nodes[2], &nodes[4]);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 1, 0}), DrainIds(*stack));
    EXPECT_TRUE(stack->IsEmpty());

    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    // The whole content comes off as one list, top first and ended by null, so it can be walked
    // without touching the stack again.
    LockFreeNode* chain = stack->TakeAll();
    EXPECT_TRUE(stack->IsEmpty());
    ASSERT_EQ(&nodes[1], chain);
    EXPECT_EQ(&nodes[0], chain->Next());
    EXPECT_EQ(nullptr, chain->Next()->Next());
}

// Threads pop nodes, hold them for a moment and push them back: the pattern in which a
// stack without its counter hands one node to two threads.
TEST(LockFreeStackTest, ConcurrentPopPushNeverSharesOrLosesANode)
{
    StackPtr stack(LockFreeStack::Create());
    // With few nodes and up to eight threads, the same node soon returns to the top while others
    // are still in the middle of a Pop. An empty stack is normal here, and such a round is
    // skipped.
    const int nodeCount = 4;
    std::vector<TestNode> nodes(nodeCount);
    for (int i = 0; i < nodeCount; ++i)
    {
        nodes[size_t(i)].id = i;
        stack->Push(&nodes[size_t(i)]);
    }
    std::atomic<int> sharedNodes{0};
    const int threads = ThreadsForStress();
    const int rounds = 20000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int r = 0; r < rounds; ++r)
            {
                TestNode* node = static_cast<TestNode*>(stack->Pop());
                if (node == nullptr)
                    continue;
                if (node->holders.fetch_add(1) != 0)
                    sharedNodes.fetch_add(1);
                // The count must drop before the push. Afterwards another thread may already hold
                // the node, and would see a false overlap.
                node->holders.fetch_sub(1);
                stack->Push(node);
            }
        });
    for (std::thread& t : pool)
        t.join();
    EXPECT_EQ(0, sharedNodes.load());
    std::vector<int> ids = DrainIds(*stack);
    // The set shows that no node was lost, and the size check that none came back twice.
    EXPECT_EQ((std::set<int>{0, 1, 2, 3}), std::set<int>(ids.begin(), ids.end()));
    EXPECT_EQ(size_t(nodeCount), ids.size());
}

// Queue nodes come from the same allocator as the queue's own dummy, which a dequeue hands
// out and Destroy frees whichever node is the dummy by then.
static LockFreeQueueNode* NewQueueNode(void* payload)
{
    LockFreeQueueNode* node =
        new (JobAllocateRecord(sizeof(LockFreeQueueNode), alignof(LockFreeQueueNode))) LockFreeQueueNode();
    // The payload and the link are set before the node is published; EnqueueChain later relies on
    // links the caller made.
    node->SetNext(nullptr);
    node->SetPayload(payload);
    return node;
}

TEST(LockFreeQueueTest, FirstInFirstOutAndTheReturnedNodeIsTheOldDummy)
{
    QueuePtr queue(LockFreeQueue::Create());
    EXPECT_EQ(nullptr, queue->Dequeue());

    int payloads[4] = {};
    LockFreeQueueNode* nodes[4];
    for (int i = 0; i < 4; ++i)
        nodes[i] = NewQueueNode(&payloads[i]);
    queue->Enqueue(nodes[0]);
    nodes[1]->SetNext(nodes[2]);
    queue->EnqueueChain(nodes[1], nodes[2]);
    queue->Enqueue(nodes[3]);

    // The first dequeue hands out the queue's own dummy; each later one the node enqueued
    // one step earlier, which had become the dummy.
    std::vector<LockFreeQueueNode*> returned;
    for (int i = 0; i < 4; ++i)
    {
        LockFreeQueueNode* node = queue->Dequeue();
        ASSERT_NE(nullptr, node) << i;
        EXPECT_EQ(&payloads[i], node->Payload()) << i;
        if (i > 0)
        {
            EXPECT_EQ(nodes[i - 1], node) << i;
        }
        returned.push_back(node);
    }
    // The first node returned is none of the four enqueued here, since it is the dummy the queue
    // was created with. The last enqueued node, nodes[3], is still inside as the current dummy.
    EXPECT_NE(nodes[0], returned[0]);
    EXPECT_EQ(nullptr, queue->Dequeue());

    // The queue works on after it ran empty, through its new dummy.
    queue->Enqueue(returned[0]);
    LockFreeQueueNode* again = queue->Dequeue();
    ASSERT_EQ(nodes[3], again);
    EXPECT_EQ(&payloads[0], again->Payload());
    // The node enqueued again is now the dummy and belongs to the queue, while nodes[3] has come
    // out. Swapping the pointer makes the loop free exactly the four nodes outside the queue and
    // leaves the fifth to Destroy.
    returned[0] = again;
    for (LockFreeQueueNode* node : returned)
        JobFreeRecord(node);
}

// Producers enqueue numbered items, consumers dequeue them and recycle the nodes they get
// back: every item arrives exactly once, and each producer's items in its order.
TEST(LockFreeQueueTest, ManyProducersAndConsumersLoseAndRepeatNothing)
{
    QueuePtr queue(LockFreeQueue::Create());
    StackPtr spareNodes(LockFreeStack::Create());
    const int producers = std::max(1, ThreadsForStress() / 2);
    const int consumers = producers;
    const uintptr_t itemsPerProducer = 20000;
    const uintptr_t total = uintptr_t(producers) * itemsPerProducer;

    std::vector<std::atomic<int>> seen(total);
    std::atomic<uintptr_t> received{0};
    std::atomic<int> outOfOrder{0};
    std::vector<std::thread> pool;
    for (int p = 0; p < producers; ++p)
        pool.emplace_back([&, p] {
            for (uintptr_t i = 0; i < itemsPerProducer; ++i)
            {
                // Item numbers start at 1 so that no payload is null.
                void* payload = reinterpret_cast<void*>(uintptr_t(p) * itemsPerProducer + i + 1);
                // Recycled nodes are preferred, so the same addresses keep passing through the
                // queue and the spare stack.
                LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(spareNodes->Pop());
                if (node == nullptr)
                    node = NewQueueNode(payload);
                node->SetPayload(payload);
                queue->Enqueue(node);
            }
        });
    for (int c = 0; c < consumers; ++c)
        pool.emplace_back([&] {
            // Holds the last item number plus one for each producer, so 0 means none seen yet. One
            // consumer may miss numbers that others took, but those it gets from one producer must
            // rise.
            std::vector<uintptr_t> lastOf(size_t(producers), 0);
            while (received.load() < total)
            {
                LockFreeQueueNode* node = queue->Dequeue();
                if (node == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                // Undoes the producer's numbering: with 20,000 items each, payload 20,001 is item
                // 20,000, the first one of producer 1.
                uintptr_t item = reinterpret_cast<uintptr_t>(node->Payload()) - 1;
                // The payload has to be read before this push, since a producer may take the node
                // at once and overwrite it.
                spareNodes->Push(node);
                size_t producer = size_t(item / itemsPerProducer);
                if (item + 1 <= lastOf[producer])
                    outOfOrder.fetch_add(1);
                lastOf[producer] = item + 1;
                seen[item].fetch_add(1);
                received.fetch_add(1);
            }
        });
    for (std::thread& t : pool)
        t.join();

    EXPECT_EQ(0, outOfOrder.load());
    uintptr_t missing = 0, repeated = 0;
    for (std::atomic<int>& count : seen)
    {
        missing += count.load() == 0;
        repeated += count.load() > 1;
    }
    EXPECT_EQ(0u, missing);
    EXPECT_EQ(0u, repeated);
    EXPECT_EQ(nullptr, queue->Dequeue());
    // With the queue empty, the nodes outside it are all on the spare stack; the remaining dummy
    // is freed by Destroy.
    while (LockFreeNode* node = spareNodes->Pop())
        JobFreeRecord(node);
}
