#include "Services/Threads/JobLockFree.h"

#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/JobSchedulerLocal.h"

#include <new>

// x86-64 has cmpxchg16b on every processor this runs on, but compilers only use it for
// code built for that target. The one function that holds the exchange is, and is never
// inlined: clang inlines a function built for cx16 into callers that are not (those of the
// scheduler's file compiled in the same batch), where the exchange becomes a call to a
// library function that does not exist.
#if defined(__x86_64__)
#define OLVEX_CX16 __attribute__((target("cx16"), noinline))
#else
#define OLVEX_CX16
#endif

namespace
{
using Word128 = unsigned __int128;

Word128 Pack(TaggedPointer value)
{
    return (Word128(value.tag) << 64) | Word128(reinterpret_cast<uintptr_t>(value.pointer));
}

} // namespace

void* JobAllocateRecord(size_t size, size_t align)
{
    return LabelAlloc(size, kMemThread, 0, int(align), __FILE__, __LINE__);
}

void JobFreeRecord(void* record)
{
    LabelFree(record, kMemThread);
}

TaggedPointer LoadTaggedPointer(const TaggedPointer* word)
{
    TaggedPointer value;
    value.tag = __atomic_load_n(&word->tag, __ATOMIC_ACQUIRE);
    value.pointer = __atomic_load_n(&word->pointer, __ATOMIC_ACQUIRE);
    return value;
}

uint64_t LoadTaggedPointerTag(const TaggedPointer* word)
{
    return __atomic_load_n(&word->tag, __ATOMIC_ACQUIRE);
}

// The thread checker does not see a 16-byte exchange as a synchronizing operation, so every
// hand-over through the scheduler would look like a race to it. In that build a 64-bit no-op on
// the tag before the exchange publishes, and one after it acquires, what the exchange does.
#if defined(__SANITIZE_THREAD__)
#define OLVEX_CHECKER_RELEASE(word) __atomic_fetch_add(&(word)->tag, 0, __ATOMIC_RELEASE)
#define OLVEX_CHECKER_ACQUIRE(word) __atomic_fetch_add(&(word)->tag, 0, __ATOMIC_ACQUIRE)
#else
#define OLVEX_CHECKER_RELEASE(word) ((void)0)
#define OLVEX_CHECKER_ACQUIRE(word) ((void)0)
#endif

OLVEX_CX16 bool CompareExchangeTaggedPointer(TaggedPointer* word, TaggedPointer expected, TaggedPointer desired)
{
    OLVEX_CHECKER_RELEASE(word);
    bool exchanged = __sync_bool_compare_and_swap(reinterpret_cast<Word128*>(word), Pack(expected), Pack(desired));
    OLVEX_CHECKER_ACQUIRE(word);
    return exchanged;
}

void StoreTaggedPointer(TaggedPointer* word, TaggedPointer value)
{
    TaggedPointer seen = LoadTaggedPointer(word);
    while (!CompareExchangeTaggedPointer(word, seen, value))
        seen = LoadTaggedPointer(word);
}

// --- LockFreeStack ---

LockFreeStack* LockFreeStack::Create()
{
    void* memory = JobAllocateRecord(sizeof(LockFreeStack), 16);
    LockFreeStack* stack = new (memory) LockFreeStack();
    stack->m_Top = TaggedPointer{nullptr, 0};
    return stack;
}

void LockFreeStack::Destroy(LockFreeStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~LockFreeStack();
    JobFreeRecord(stack);
}

void LockFreeStack::Push(LockFreeNode* node)
{
    PushChain(node, node);
}

void LockFreeStack::PushChain(LockFreeNode* first, LockFreeNode* last)
{
    for (;;)
    {
        TaggedPointer top = LoadTaggedPointer(&m_Top);
        last->SetNext(static_cast<LockFreeNode*>(top.pointer));
        if (CompareExchangeTaggedPointer(&m_Top, top, TaggedPointer{first, top.tag + 1}))
            return;
    }
}

LockFreeNode* LockFreeStack::Pop()
{
    for (;;)
    {
        TaggedPointer top = LoadTaggedPointer(&m_Top);
        LockFreeNode* node = static_cast<LockFreeNode*>(top.pointer);
        if (node == nullptr)
            return nullptr;
        // The node may already belong to someone else; its link is then stale and the
        // counter makes the exchange fail.
        LockFreeNode* next = node->Next();
        if (CompareExchangeTaggedPointer(&m_Top, top, TaggedPointer{next, top.tag + 1}))
            return node;
    }
}

LockFreeNode* LockFreeStack::TakeAll()
{
    for (;;)
    {
        TaggedPointer top = LoadTaggedPointer(&m_Top);
        if (top.pointer == nullptr)
            return nullptr;
        if (CompareExchangeTaggedPointer(&m_Top, top, TaggedPointer{nullptr, top.tag + 1}))
            return static_cast<LockFreeNode*>(top.pointer);
    }
}

bool LockFreeStack::IsEmpty() const
{
    return __atomic_load_n(&m_Top.pointer, __ATOMIC_ACQUIRE) == nullptr;
}

// --- LockFreeQueue ---

LockFreeQueue* LockFreeQueue::Create()
{
    void* memory = JobAllocateRecord(sizeof(LockFreeQueue), alignof(LockFreeQueue));
    LockFreeQueue* queue = new (memory) LockFreeQueue();
    LockFreeQueueNode* dummy = new (JobAllocateRecord(sizeof(LockFreeQueueNode), 16)) LockFreeQueueNode();
    dummy->SetNext(nullptr);
    dummy->SetPayload(nullptr);
    queue->m_Head = TaggedPointer{dummy, 0};
    queue->m_Tail.store(dummy, std::memory_order_relaxed);
    return queue;
}

void LockFreeQueue::Destroy(LockFreeQueue* queue)
{
    if (queue == nullptr)
        return;
    LockFreeQueueNode* dummy = static_cast<LockFreeQueueNode*>(queue->m_Head.pointer);
    dummy->~LockFreeQueueNode();
    JobFreeRecord(dummy);
    queue->~LockFreeQueue();
    JobFreeRecord(queue);
}

void LockFreeQueue::Enqueue(LockFreeQueueNode* node)
{
    EnqueueChain(node, node);
}

void LockFreeQueue::EnqueueChain(LockFreeQueueNode* first, LockFreeQueueNode* last)
{
    last->SetNext(nullptr);
    LockFreeQueueNode* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    previous->next.store(first, std::memory_order_release);
}

bool LockFreeQueue::IsEmpty() const
{
    // Queue nodes are recycled, never freed while the queue lives, so a dummy that another
    // consumer just took is still memory to read; the answer is then merely stale.
    const LockFreeQueueNode* dummy =
        static_cast<const LockFreeQueueNode*>(__atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE));
    return dummy->next.load(std::memory_order_acquire) == nullptr;
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    for (;;)
    {
        TaggedPointer head = LoadTaggedPointer(&m_Head);
        LockFreeQueueNode* dummy = static_cast<LockFreeQueueNode*>(head.pointer);
        LockFreeQueueNode* next = static_cast<LockFreeQueueNode*>(dummy->next.load(std::memory_order_acquire));
        if (next == nullptr)
            return nullptr;
        // Copied before the exchange: once it succeeds another consumer may already be
        // handing `next` back out with a different payload.
        void* payload = next->Payload();
        if (CompareExchangeTaggedPointer(&m_Head, head, TaggedPointer{next, head.tag + 1}))
        {
            dummy->SetPayload(payload);
            return dummy;
        }
    }
}
