#pragma once
// Records of the job scheduler, shared by its .cpp files only.
//
// Group state: one TaggedPointer {first pending job, tag}. A group made ready with tag t
// hands out the handle {group, t + 2}; its state then reads
//   t     with jobs present  pending
//   t + 1                    taken: its jobs were claimed, they run or wait on the job stack
//   t + 2                    complete
// A group's tag only grows and its next use starts at its current tag, so for a handle
// with tag T any tag other than T - 2 and T - 1 means complete.

#include "Services/Threads/JobLockFree.h"
#include "Services/Threads/JobScheduler.h"

// remaining: low bits count unfinished jobs; this bit is set while a queue refers to the group.
constexpr uint32_t kJobQueueReference = 0x80000000u;
constexpr uint32_t kJobCountMask = 0x7fffffffu;
// Index word: with this bit the function takes (user data, low 31 bits).
constexpr uint32_t kJobIndexed = 0x80000000u;
constexpr int kJobMaxWorkers = 128;

// Records of the stacks, queues and free lists: 16-byte aligned, label "Thread".
void* JobAllocateRecord(size_t size, size_t align);
void JobFreeRecord(void* record);

struct alignas(16) Job : LockFreeNode
{
    union
    {
        JobFunc* single;
        JobForEachFunc* indexed;
    } function;
    void* userData;
    uint32_t indexWord;
    JobGroup* group;

    Job* NextJob() const { return static_cast<Job*>(Next()); }
};

struct alignas(16) JobGroup
{
    TaggedPointer state; // {Job* first pending job, tag}
    std::atomic<uint32_t> remaining;
    // Threads holding an old handle read kind while a new use writes it.
    std::atomic<int> kind;
    Job* lastJob;
    JobFunc* completion;
    void* completionData;
    LockFreeQueueNode* queueNode; // its payload is this group
    JobGroup* dependency;
    uint64_t dependencyTag;

    Job* FirstJob() const { return static_cast<Job*>(__atomic_load_n(&state.pointer, __ATOMIC_ACQUIRE)); }
    uint64_t Tag() const { return LoadTaggedPointerTag(&state); }
};

inline bool JobTagIsComplete(uint64_t current, uint64_t awaited)
{
    return current != awaited - 2 && current != awaited - 1;
}
