#pragma once
// Lock-free intrusive stack and queue: the job scheduler's job stack, ready queues and
// free lists, also open to any code that needs a general intrusive stack.
//
// Contract
// - Every operation may be called from any thread between Create and Destroy.
// - Nodes belong to the caller. A node's first word is its next link (derive from
//   LockFreeNode). A thread that loses a race may still read the next link of a node
//   another thread has just taken, so nodes must stay readable for as long as the
//   container is in use: recycle them through free lists, never give them back early.
// - The {pointer, counter} words change only by 16-byte compare-and-swap, and every
//   change increments the counter, so a node taken and put back in between is noticed.
// - Nothing fails: allocation failure is the memory router's to report.

#include <atomic>
#include <cstdint>

// A 16-byte {pointer, 64-bit tag} word that changes only as a whole.
struct alignas(16) TaggedPointer
{
    void* pointer;
    uint64_t tag;
};
static_assert(sizeof(TaggedPointer) == 16 && alignof(TaggedPointer) == 16);

// Reads the tag, then the pointer. The two halves may come from different moments;
// callers confirm what they read with CompareExchangeTaggedPointer.
TaggedPointer LoadTaggedPointer(const TaggedPointer* word);
uint64_t LoadTaggedPointerTag(const TaggedPointer* word);
// Both halves at once, or nothing; a full barrier either way.
bool CompareExchangeTaggedPointer(TaggedPointer* word, TaggedPointer expected, TaggedPointer desired);
// Replaces the whole word atomically (full barrier).
void StoreTaggedPointer(TaggedPointer* word, TaggedPointer value);

struct LockFreeNode
{
    std::atomic<LockFreeNode*> next;

    LockFreeNode* Next() const { return next.load(std::memory_order_relaxed); }
    void SetNext(LockFreeNode* node) { next.store(node, std::memory_order_relaxed); }
};

// Last in, first out.
class alignas(16) LockFreeStack
{
public:
    // The {head, counter} word is allocated 16-byte aligned under the label "Thread".
    static LockFreeStack* Create();
    static void Destroy(LockFreeStack* stack);

    void Push(LockFreeNode* node);
    // first .. last must already be linked; last's next becomes the old head, so the
    // chain sits on the stack in its own order (first on top).
    void PushChain(LockFreeNode* first, LockFreeNode* last);
    LockFreeNode* Pop();
    // The whole chain, top first, or null.
    LockFreeNode* TakeAll();
    bool IsEmpty() const;

private:
    LockFreeStack() = default;
    TaggedPointer m_Top;
};

// A queue node carries one pointer of payload. A dequeue hands back the node that was the
// queue's dummy, now carrying the dequeued payload; the node that carried the payload
// stays behind as the new dummy. Owners therefore re-associate their record with the
// node returned by every dequeue.
struct alignas(16) LockFreeQueueNode : LockFreeNode
{
    std::atomic<void*> payload;

    void* Payload() const { return payload.load(std::memory_order_relaxed); }
    void SetPayload(void* value) { payload.store(value, std::memory_order_relaxed); }
};
static_assert(sizeof(LockFreeQueueNode) == 16);

// First in, first out; many producers, many consumers. Always holds one dummy node at its
// head. A producer that has swapped the tail but not yet linked its node leaves the queue
// looking empty from that point on for a moment; consumers simply find nothing.
class alignas(64) LockFreeQueue
{
public:
    // Allocates the queue and its first dummy node under the label "Thread".
    static LockFreeQueue* Create();
    // Frees the queue and its current dummy; nodes still queued are the caller's.
    static void Destroy(LockFreeQueue* queue);

    void Enqueue(LockFreeQueueNode* node);
    // first .. last must already be linked.
    void EnqueueChain(LockFreeQueueNode* first, LockFreeQueueNode* last);
    // The old dummy carrying the oldest payload, or null when empty.
    LockFreeQueueNode* Dequeue();
    // A hint without writing anything: false when a node was queued at the moment of the read.
    bool IsEmpty() const;

private:
    LockFreeQueue() = default;
    TaggedPointer m_Head;
    alignas(64) std::atomic<LockFreeQueueNode*> m_Tail;
};
