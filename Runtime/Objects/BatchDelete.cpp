/*
 * Destroys objects in batches: the calling thread runs the cleanup, then a worker thread frees the
 * memory, fed through a ring of counted records. Inside an address-order scope the cleaned objects
 * gather in s_Deferred instead, until the outermost scope closes. BeginBatchDelete picks ring or
 * local storage from the service and the scope depth, and CommitBatchDelete checks both again, so
 * neither may change between the two calls.
 */
#include "Runtime/Objects/BatchDelete.h"

#include "Runtime/Objects/PersistentBridge.h"
#include "Services/Threads/ThreadedRingBuffer.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <functional>

namespace
{
struct BatchDeleteService
{
    Thread thread;
    ThreadedRingBuffer ring;
};

BatchDeleteService* s_Service = nullptr;

// Cleaned-up objects whose memory waits for the outermost address-ordered scope to close.
int s_AddressOrderDepth = 0;
dynamic_array<Object*>* s_Deferred = nullptr;

// Measures from the start of the ring, so writer and reader compute the same gap. A count word at
// offset 0 ends at 4 and needs 4 bytes; one at offset 12 ends at 16, where the last mask turns 8
// into 0.
uint32_t PaddingAfterCount(const void* countWord, const void* buffer)
{
    const uintptr_t end = static_cast<uintptr_t>(static_cast<const uint8_t*>(countWord) + 4 -
                                                 static_cast<const uint8_t*>(buffer));
    return static_cast<uint32_t>((8 - (end & 7)) & 7);
}

void* BatchDeleteWorker(void* userData)
{
    ThreadedRingBuffer& ring = static_cast<BatchDeleteService*>(userData)->ring;
    for (;;)
    {
        const void* countWord = ring.ReserveRead(4);
        const uint32_t count = *static_cast<const uint32_t*>(countWord);
        if (count == 0)
            return nullptr;
        if (const uint32_t padding = PaddingAfterCount(countWord, ring.GetBuffer()))
            ring.ReserveRead(padding);
        Object* const* objects = static_cast<Object* const*>(ring.ReserveRead(count * sizeof(Object*)));
        for (uint32_t i = 0; i < count; ++i)
            if (objects[i] != nullptr)
                DeleteObjectMemory(objects[i]);
        // Comes after the deletes because objects points into the ring: releasing the record
        // earlier would let the writer overwrite pointers still to be read.
        ring.CommitRead();
    }
}
} // namespace

void StartBatchDeleteThread()
{
    if (s_Service != nullptr)
        return;
    s_Service = OLVEX_NEW(BatchDeleteService, kMemGarbageCollector)();
    s_Service->ring.Create(kRingThreaded, kBatchDeleteRingCapacity);
    s_Service->thread.SetName("BatchDeleteObjects");
    s_Service->thread.ChangePriority(kBelowNormalPriority);
    // Started last, since the worker reads from the ring at once.
    s_Service->thread.Start(&BatchDeleteWorker, s_Service, 0, -1);
}

void StopBatchDeleteThread()
{
    if (s_Service == nullptr)
        return;
    s_Service->ring.WriteValue<uint32_t>(0);
    s_Service->ring.CommitWrite();
    // The join must precede Release and the delete, because the worker uses the ring until it
    // meets the 0 record.
    s_Service->thread.StopAndJoin(true);
    s_Service->ring.Release();
    OLVEX_DELETE(s_Service, kMemGarbageCollector);
    s_Service = nullptr;
}

bool IsBatchDeleteThreadRunning() { return s_Service != nullptr; }

const ThreadedRingBuffer* GetBatchDeleteRing() { return s_Service != nullptr ? &s_Service->ring : nullptr; }

void BeginBatchDelete(BatchDelete& batch, uint32_t count)
{
    // A count word of 0 is the deletion thread's stop record: an empty batch still gets one slot.
    const uint32_t capacity = std::clamp(count, 1u, kBatchDeleteMaxObjects);
    batch.capacity = capacity;
    batch.filled = 0;
    if (s_Service == nullptr || s_AddressOrderDepth != 0)
    {
        // Points into the batch itself, so a copied BatchDelete would still refer to the first
        // one's array.
        batch.objects = batch.local;
        return;
    }
    ThreadedRingBuffer& ring = s_Service->ring;
    void* countWord = ring.ReserveWrite(4);
    *static_cast<uint32_t*>(countWord) = capacity;
    if (const uint32_t padding = PaddingAfterCount(countWord, ring.GetBuffer()))
        ring.ReserveWrite(padding);
    batch.objects = static_cast<Object**>(ring.ReserveWrite(capacity * sizeof(Object*)));
}

void AddObjectToBatchDelete(Object* object, BatchDelete& batch)
{
    if (object->IsPersistent())
        if (PersistentManagerBridge* persistent = GetPersistentManagerBridge())
            persistent->ForgetInstanceID(object->GetInstanceID(), kForgetWithStreamEntry);
    if (batch.filled == batch.capacity)
    {
        // The check runs before the store, so a full batch stays open until the next add. With 300
        // objects begun as one batch, the 257th add commits 256, and the caller's final commit
        // holds 44 objects and 212 nulls.
        CommitBatchDelete(batch);
        BeginBatchDelete(batch, kBatchDeleteMaxObjects);
    }
    batch.objects[batch.filled++] = object;
}

void CommitBatchDelete(BatchDelete& batch)
{
    LockInstanceIDToObjectMap();
    for (uint32_t i = 0; i < batch.filled; ++i)
        if (batch.objects[i] != nullptr)
            Object::CleanupBeforeDelete(batch.objects[i]);
    // The worker walks the whole capacity written in the count word, so unused slots must not keep
    // old bytes.
    for (uint32_t i = batch.filled; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    UnlockInstanceIDToObjectMap();
    if (s_AddressOrderDepth != 0)
    {
        for (uint32_t i = 0; i < batch.filled; ++i)
            if (batch.objects[i] != nullptr)
                s_Deferred->push_back(batch.objects[i]);
        return;
    }
    if (s_Service != nullptr)
    {
        s_Service->ring.CommitWrite();
        return;
    }
    for (uint32_t i = 0; i < batch.filled; ++i)
        if (batch.objects[i] != nullptr)
            DeleteObjectMemory(batch.objects[i]);
}

void BatchDeleteInstanceIDs(const InstanceID* ids, int count)
{
    for (int done = 0; done < count;)
    {
        BatchDelete batch;
        // Capacity never exceeds the ids left, so the lookups stay in range: 600 ids go out as
        // 256, 256 and 88.
        BeginBatchDelete(batch, static_cast<uint32_t>(count - done));
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.objects[i] = FindLoadedObject(ids[done + static_cast<int>(i)]);
        batch.filled = batch.capacity;
        CommitBatchDelete(batch);
        done += static_cast<int>(batch.capacity);
    }
}

ScopedBatchDeleteInAddressOrder::ScopedBatchDeleteInAddressOrder()
{
    if (s_AddressOrderDepth++ == 0)
        s_Deferred = OLVEX_NEW(dynamic_array<Object*>, kMemGarbageCollector)(kMemGarbageCollector);
}

ScopedBatchDeleteInAddressOrder::~ScopedBatchDeleteInAddressOrder()
{
    if (--s_AddressOrderDepth != 0)
        return;
    dynamic_array<Object*>& objects = *s_Deferred;
    // std::greater orders pointers from unrelated allocations, which the built-in comparison does
    // not guarantee.
    std::sort(objects.begin(), objects.end(), std::greater<Object*>());
    for (size_t done = 0; done < objects.size();)
    {
        BatchDelete batch;
        // The depth is already 0 here, so this can reserve ring space. The loop publishes the
        // records itself, because CommitBatchDelete would clean up the objects a second time.
        BeginBatchDelete(batch, static_cast<uint32_t>(objects.size() - done));
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.objects[i] = objects[done + i];
        done += batch.capacity;
        if (s_Service != nullptr)
            s_Service->ring.CommitWrite();
        else
            for (uint32_t i = 0; i < batch.capacity; ++i)
                DeleteObjectMemory(batch.objects[i]);
    }
    OLVEX_DELETE(s_Deferred, kMemGarbageCollector);
    s_Deferred = nullptr;
}
