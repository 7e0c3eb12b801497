#pragma once
// Load operations: the id queue through which the loading thread hands freshly read objects to
// the main thread, and the class tests that decide which objects wake up early.
//
// Owns: the queue owns its blocks (label given at construction).
// Threads: AwakeInstanceIDQueue has one producer (the loading thread: Push) and one consumer
// (the main thread: Pop, IntegrateWithinBudget, FreeBlocks); counters are atomic and nothing
// else is shared. The class tests read the class registry and run on any thread.
// Failures: an id whose object is no longer a completely read entry of the loading table is
// popped and dropped by the integrator.

#include "Runtime/Objects/BaseObject.h"

#include <cstdint>

// What the id queue's consumer needs of the persistent manager.
class ThreadedObjectIntegrator
{
public:
    virtual ~ThreadedObjectIntegrator() = default;
    // Takes the loading lock without blocking; false while the loading thread holds it.
    virtual bool TryLockLoading() = 0;
    // Called with the loading lock held; releases it. Registers and awakens the object when it
    // was read completely, else does nothing more.
    virtual void IntegrateThreadedObject(InstanceID id) = 0;
};

// A single-producer single-consumer queue of instance ids in linked blocks; each new block is as
// large as the whole queue so far (4096, 4096, 8192, 16384, ... bytes).
class AwakeInstanceIDQueue
{
public:
    static constexpr int32_t kFirstBlockSize = 4096;

    explicit AwakeInstanceIDQueue(MemoryLabel label);
    ~AwakeInstanceIDQueue();
    AwakeInstanceIDQueue(const AwakeInstanceIDQueue&) = delete;
    AwakeInstanceIDQueue& operator=(const AwakeInstanceIDQueue&) = delete;

    // Producer.
    void Push(InstanceID id);
    // Consumer: false when nothing is readable.
    bool Pop(InstanceID& id);
    // Consumer: integrates queued ids until the budget (whole milliseconds, checked before every
    // id) runs out, nothing is readable, or the loading lock is busy. True when the queue is
    // empty afterwards.
    bool IntegrateWithinBudget(int timeBudgetMs, ThreadedObjectIntegrator& integrator);
    // Consumer, once the producer is done: frees every block; the queue then holds none and
    // takes no more ids.
    void FreeBlocks();

    int32_t Capacity() const { return __atomic_load_n(&m_Capacity, __ATOMIC_SEQ_CST); }
    int32_t ByteCount() const { return __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST); }
    int BlockCount() const;

private:
    struct Block
    {
        uint8_t* data;
        bool ownsData;
        MemoryLabel label;
        uint32_t size;
        uint32_t readPosition;
        uint32_t writePosition;
        Block* next;
    };

    Block* NewBlock(uint32_t size);
    void DeleteBlock(Block* block);
    uint32_t Readable(const Block* block) const;
    // Moves past a drained read block once the producer linked the next one.
    void AdvanceDrainedReadBlock();

    int32_t m_MaximumBytes = -1;
    int32_t m_FirstBlockSize = kFirstBlockSize;
    MemoryLabel m_Label;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    Block* m_ReadBlock = nullptr;
    Block* m_WriteBlock = nullptr;
};

// Textures, meshes and class 74 wake up as soon as they are read.
bool IsEarlyIntegratedClass(int classID);
// Those, materials and sprites wake up through the id queue rather than the scene's awake queue.
bool IsIncrementallyIntegratedClass(int classID);
// Per-object callback of threaded loads: queues early-integrated objects for the main thread.
void QueueObjectForIntegration(Object* object, AwakeInstanceIDQueue* queue);
