#pragma once
// Batch deletion: many objects destroyed at once are split between two threads. The main
// thread runs the part of each deletion that touches shared engine state
// (Object::CleanupBeforeDelete under the object-map lock); the "BatchDeleteObjects" thread runs
// the destructors and returns the memory (DeleteObjectMemory). Batches of object pointers travel
// through a 1 MiB threaded ring, so the main thread never waits for destructors or allocators.
//
// Owns: the deletion service (one per process, label GarbageCollector): its thread and its ring.
// Threads: Start/Stop and every batch operation run on the main thread (the ring's one writer);
// the deletion thread is its one reader and touches only objects nothing else can reach.
// Failures: nothing is reported. While the thread is not running (before start-up, after
// shutdown) a committed batch is deleted on the calling thread, in the same order.
//
// Ring record, in the machine's byte order:
//   offset 0           4 bytes      count (uint32, 1..256; 0 ends the deletion thread)
//   offset 4           0 or 4 bytes padding to the next multiple of 8 of the ring position
//   multiple of 8      count x 8    object pointers; a null entry is skipped

#include "Runtime/Objects/BaseObject.h"

#include <cstdint>

class ThreadedRingBuffer;

constexpr uint32_t kBatchDeleteMaxObjects = 256;
constexpr uint32_t kBatchDeleteRingCapacity = 1048576;

// The writer's handle of one record. Every batch begun is committed before the next one is
// begun, since a record's slots are reserved in one piece.
struct BatchDelete
{
    uint32_t capacity;
    uint32_t filled;
    Object** objects; // the record's first pointer slot (inside the ring, or local below)
    Object* local[kBatchDeleteMaxObjects]; // used while the deletion thread is not running
};

void StartBatchDeleteThread();
// Ends the deletion thread with a 0 record and joins it: every record committed before the
// call has been processed when it returns.
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

void BeginBatchDelete(BatchDelete& batch, uint32_t count);
// Forgets a persistent object in the persistent manager first; commits a full batch and begins
// the next one of 256 entries.
void AddObjectToBatchDelete(Object* object, BatchDelete& batch);
// Cleans up every filled entry under the object-map lock, sets the unfilled slots to null and
// publishes the record.
void CommitBatchDelete(BatchDelete& batch);
// Deletes the loaded objects among the ids (ids that are not loaded are skipped; nothing loads).
void BatchDeleteInstanceIDs(const InstanceID* ids, int count);

// While one is open (main thread), committed batches are cleaned up as before but their memory
// is returned only when the outermost closes, all of it in descending address order. The heap
// then hands blocks out again lowest first, so the next load's objects, made in file order, lie
// in that order too instead of in the order the last scene was torn down.
class ScopedBatchDeleteInAddressOrder
{
public:
    ScopedBatchDeleteInAddressOrder();
    ~ScopedBatchDeleteInAddressOrder();
    ScopedBatchDeleteInAddressOrder(const ScopedBatchDeleteInAddressOrder&) = delete;
    ScopedBatchDeleteInAddressOrder& operator=(const ScopedBatchDeleteInAddressOrder&) = delete;
};

// The service's ring (null while not running), for inspecting committed records.
const ThreadedRingBuffer* GetBatchDeleteRing();
