/*
 * Serves requests from pools run by a TLSF allocator, and gives big or unplaceable requests a
 * low-level block of their own. Pools sit in two circular lists, split by the rounded request
 * size; a pool found by searching moves to the front, where the next request looks first. A freed
 * pointer carries no tag, so its owner is found by testing pool address ranges and then the chain
 * of large records. A pool goes back to the low-level allocator once its last live block is freed.
 * List changes take m_Mutex even when m_UseLocking is off, because queries from other threads walk
 * the same lists.
 */
#include "Services/Memory/Allocators.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/HeaderedBlock.h"
#include "Services/Memory/Tlsf.h"

#include <cstring>

namespace
{
class OptionalLock
{
public:
    // The choice is kept as a null or non-null pointer, so the destructor unlocks exactly when the
    // constructor locked.
    OptionalLock(Mutex& mutex, bool take) : m_Mutex(take ? &mutex : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~OptionalLock()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }

private:
    Mutex* m_Mutex;
};

// The value must be non-zero, as __builtin_clzll is undefined for 0. 156 gives 7, since 128 <= 156
// < 256.
int FloorLog2(size_t value)
{
    return 63 - __builtin_clzll(value);
}

void IgnoreBlock(void*, size_t, int, void*)
{
}
}

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(uint32_t poolSize, size_t smallPoolThreshold, bool useLocking,
                                                    void*, const char* name)
    : BaseAllocator(name)
    , m_PoolSize(poolSize)
    , m_SmallPoolThreshold(smallPoolThreshold)
    , m_UseLocking(useLocking)
    , m_LargeAllocations(nullptr)
{
    // An empty list is a head linked to itself, so linking and unlinking need no null tests. The
    // heads hold their own addresses, so the object must stay where it was built.
    m_SmallPools.head.previous = m_SmallPools.head.next = &m_SmallPools.head;
    m_LargePools.head.previous = m_LargePools.head.next = &m_LargePools.head;
}

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    ScopedMutexLock lock(m_Mutex);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        // ReleasePool unlinks the pool it is given, which is what moves this loop forward.
        while (list->head.next != &list->head)
            ReleasePool(list->head.next);
    }
}

// Rounds up to the alignment, a power of two, then to a step of at most 1/32 of the size, so
// nearby sizes share block sizes at little waste. For 5000 bytes at 16: 5008, then 5008 / 32 = 156
// gives a step of 128 and a result of 5120.
template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::RoundedRequestSize(size_t size, int align)
{
    size_t alignment = static_cast<size_t>(align);
    size_t r = (size + alignment - 1) & ~(alignment - 1);
    if (r > 32)
    {
        size_t granule = size_t(1) << FloorLog2(r / 32);
        r = (r + granule - 1) & ~(granule - 1);
    }
    return r;
}

// Used by the queries: without m_UseLocking the main thread skips the mutex, while other threads
// still take it.
template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::NeedsLock() const
{
    return m_UseLocking || !IsMainThread();
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::LinkFront(PoolList& list, Pool* pool)
{
    pool->previous = &list.head;
    pool->next = list.head.next;
    // The old first pool must be patched while head.next still points at it.
    list.head.next->previous = pool;
    list.head.next = pool;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(Pool* pool)
{
    pool->previous->next = pool->next;
    pool->next->previous = pool->previous;
    pool->previous = pool->next = nullptr;
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::PoolCount() const
{
    int count = 0;
    for (const PoolList* list : {&m_SmallPools, &m_LargePools})
        for (const Pool* p = list->head.next; p != &list->head; p = p->next)
            ++count;
    return count;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateInPool(Pool* pool, size_t rounded, int align)
{
    void* block = TlsfMemalign(pool->control, static_cast<size_t>(align), rounded);
    if (!block)
        return nullptr;
    ++pool->liveCount;
    // Counts the block's real size rather than the request, because DeallocateIfOwned can only
    // read back the real size and must subtract the same number.
    AddUsed(TlsfBlockSize(block));
    ++m_AllocationCount;
    return block;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::CreatePool(size_t request)
{
    size_t size = m_PoolSize;
    char* memory = static_cast<char*>(LLAlloc::Malloc(size));
    // Under memory pressure a smaller pool will do, as long as it stays above twice the request.
    // With a 16 MB pool size and a 3 MB request, 8 MB is tried next, but 4 MB is refused and the
    // caller falls back to a large allocation.
    while (!memory)
    {
        size /= 2;
        if (size <= 2 * request || size < kTlsfMinimumPoolSize)
            return nullptr;
        memory = static_cast<char*>(LLAlloc::Malloc(size));
    }
    Pool* pool = static_cast<Pool*>(LLAlloc::Malloc(sizeof(Pool)));
    TlsfControl control = pool ? TlsfCreateWithPool(memory, size) : nullptr;
    if (!control)
    {
        LLAlloc::Free(pool);
        LLAlloc::Free(memory);
        return nullptr;
    }
    m_TotalBytes += size;
    *pool = Pool{nullptr, nullptr, control, memory, static_cast<uint32_t>(size), 0};
    return pool;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(Pool* pool)
{
    Unlink(pool);
    m_TotalBytes -= pool->size;
    // The control was built over pool->memory, so it is destroyed before that memory is freed; the
    // Pool record goes last because its fields are read until then.
    TlsfDestroy(pool->control);
    LLAlloc::Free(pool->memory);
    LLAlloc::Free(pool);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    size_t rounded = RoundedRequestSize(size, align);
    PoolList& list = rounded < m_SmallPoolThreshold ? m_SmallPools : m_LargePools;

    // The front pool is the one last created or last found by a search, so most requests can end
    // here without a walk.
    if (size < m_PoolSize && list.head.next != &list.head)
    {
        if (void* block = AllocateInPool(list.head.next, rounded, align))
            return block;
    }
    // From a quarter of the pool size up, a request that missed the front pool skips the search
    // and gets its own block. With 1 MB pools, 300 KB goes there while 200 KB goes on to the other
    // pools.
    if (size >= m_PoolSize / 4)
        return AllocateLarge(size, align);

    // Walks from the back, so the pools left unused longest are tried first and the front one,
    // which has just failed, last.
    for (Pool* pool = list.head.previous; pool != &list.head; pool = pool->previous)
    {
        if (void* block = AllocateInPool(pool, rounded, align))
        {
            // With m_UseLocking set this thread already holds m_Mutex, so the code relies on Mutex
            // letting its owner lock it again.
            ScopedMutexLock listLock(m_Mutex);
            Unlink(pool);
            LinkFront(list, pool);
            return block;
        }
    }

    // Sizes that get here are below a quarter of the pool size, which gives CreatePool the room
    // its first attempt does not check.
    if (m_PoolSize > 2 * size)
    {
        if (Pool* pool = CreatePool(size))
        {
            {
                ScopedMutexLock listLock(m_Mutex);
                LinkFront(list, pool);
            }
            if (void* block = AllocateInPool(pool, rounded, align))
                return block;
        }
    }
    return AllocateLarge(size, align);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, int align)
{
    // Room for the 8-byte header plus the worst alignment padding: 100 bytes at alignment 16 take
    // 123.
    size_t rawSize = size + (align - 1) + 8;
    void* raw = nullptr;
    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        raw = LLAlloc::Malloc(rawSize);
        if (raw)
            break;
        if (attempt == 5)
        {
            ConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                          static_cast<unsigned long long>(size));
            return nullptr;
        }
        ConsolePrintf("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                      attempt, static_cast<unsigned long long>(size));
        // The waits grow from 0.05 to 0.2 seconds, so a request that fails all five attempts
        // blocks for about half a second.
        SleepSeconds(attempt * 0.05);
    }
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    if (!record)
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    void* user = WriteHeaderedBlock(raw, size, align);
    ScopedMutexLock listLock(m_Mutex);
    *record = LargeAllocation{m_LargeAllocations, raw, user, rawSize, size};
    m_LargeAllocations = record;
    // Total and used grow by the requested size alone, with padding and header counted as
    // overhead. DeallocateIfOwned reverses these same amounts from the record.
    m_TotalBytes += size;
    AddUsed(size);
    m_OverheadBytes += rawSize - size;
    ++m_AllocationCount;
    return user;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::FindPool(const void* ptr)
{
    const char* p = static_cast<const char*>(ptr);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (Pool* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            // Any address inside the pool matches, not just the start of a block, whereas
            // FindLarge needs the exact user pointer.
            if (pool->memory <= p && p < pool->memory + pool->size)
                return pool;
        }
    }
    return nullptr;
}

// Also hands back the preceding record, or null for the first, because the chain is singly linked
// and removal must patch that link.
template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(
    const void* ptr, LargeAllocation** previous)
{
    LargeAllocation* before = nullptr;
    for (LargeAllocation* a = m_LargeAllocations; a; before = a, a = a->next)
    {
        if (a->user == ptr)
        {
            if (previous)
                *previous = before;
            return a;
        }
    }
    return nullptr;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::DeallocateIfOwned(void* ptr)
{
    // Null counts as handled, so a caller does not go looking for another owner.
    if (!ptr)
        return true;
    OptionalLock lock(m_Mutex, m_UseLocking);
    if (Pool* pool = FindPool(ptr))
    {
        // The size must be read before TlsfFree gives the block up.
        m_UsedBytes -= TlsfBlockSize(ptr);
        --m_AllocationCount;
        --pool->liveCount;
        TlsfFree(pool->control, ptr);
        if (pool->liveCount == 0)
        {
            ScopedMutexLock listLock(m_Mutex);
            ReleasePool(pool);
        }
        return true;
    }
    LargeAllocation* previous = nullptr;
    if (LargeAllocation* large = FindLarge(ptr, &previous))
    {
        ScopedMutexLock listLock(m_Mutex);
        m_UsedBytes -= large->size;
        m_OverheadBytes -= large->rawSize - large->size;
        --m_AllocationCount;
        (previous ? previous->next : m_LargeAllocations) = large->next;
        m_TotalBytes -= large->size;
        LLAlloc::Free(large->raw);
        LLAlloc::Free(large);
        return true;
    }
    return false;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* ptr)
{
    DeallocateIfOwned(ptr);
}

// Tries to resize within the owning pool, and otherwise allocates, copies and frees. Large blocks
// take the second way even when shrinking. A pointer this allocator does not own yields null, and
// when no new block can be had the old one stays valid.
template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, int align)
{
    if (!ptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    size_t oldSize;
    {
        OptionalLock lock(m_Mutex, m_UseLocking);
        if (Pool* pool = FindPool(ptr))
        {
            oldSize = TlsfBlockSize(ptr);
            size_t alignment = static_cast<size_t>(align);
            void* resized = TlsfRealloc(pool->control, ptr, (size + alignment - 1) & ~(alignment - 1), alignment);
            if (resized == ptr)
            {
                AddUsed(TlsfBlockSize(resized));
                m_UsedBytes -= oldSize;
                return resized;
            }
            // The block stays in the same pool, so liveCount and m_AllocationCount do not change.
            if (resized)
            {
                // Moved inside the pool: the old block is gone, the new one counted instead.
                AddUsed(TlsfBlockSize(resized));
                m_UsedBytes -= oldSize;
                return resized;
            }
        }
        else if (LargeAllocation* large = FindLarge(ptr, nullptr))
        {
            oldSize = large->size;
        }
        else
        {
            return nullptr;
        }
    }
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    // Copies the smaller size: shrinking from 100 to 40 bytes copies 40, and growing leaves the
    // tail unset.
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Owns(const void* ptr)
{
    OptionalLock lock(m_Mutex, NeedsLock());
    return FindPool(ptr) != nullptr || FindLarge(ptr, nullptr) != nullptr;
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::BlockSize(const void* ptr)
{
    OptionalLock lock(m_Mutex, NeedsLock());
    if (FindPool(ptr))
        return TlsfBlockSize(ptr);
    // A pointer outside the pools is taken to be a large block and its header is read unchecked,
    // so callers must pass only blocks of this allocator.
    return HeaderedBlockSize(ptr);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::SelfCheck()
{
    ScopedMutexLock lock(m_Mutex);
    int problems = 0;
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (Pool* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            problems += TlsfCheck(pool->control);
            // The walk visits the pool's blocks but adds nothing to the result, which rests on
            // TlsfCheck alone; large allocations are not examined.
            TlsfWalkPool(TlsfPool(pool->control), &IgnoreBlock, nullptr);
        }
    }
    return problems == 0;
}

// The member templates are defined in this source file, so each low-level allocator type in use
// needs its own instantiation here.
template class DynamicHeapAllocator<LowLevelAllocator>;
