#include "Runtime/Services/Memory/Allocators.h"

#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Memory/BlockTable.h"
#include "Runtime/Services/Memory/HeaderedBlock.h"

#include <cstring>
#include <sched.h>
#include <new>
#include <type_traits>

// Header word: (requested size * 2) | 1 when a gap precedes it; a non-empty gap is filled
// with 0xAA and ends with its 32-bit length.
namespace
{
const size_t kHeaderSize = 8;
const size_t kCountedOverhead = 23;

uint64_t& HeaderOf(const void* ptr)
{
    return *reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
}
size_t GapOf(const void* ptr)
{
    if ((HeaderOf(ptr) & 1) == 0)
        return 0;
    uint32_t gap;
    memcpy(&gap, static_cast<const char*>(ptr) - kHeaderSize - sizeof(uint32_t), sizeof(gap));
    return gap;
}
size_t GapFor(const void* raw, int align)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(raw) + kHeaderSize;
    return (static_cast<size_t>(align) - (start & (static_cast<size_t>(align) - 1))) & (static_cast<size_t>(align) - 1);
}
}

// Writes the gap and header of a block in raw memory and returns the user pointer; shared
// with the large allocations of the pool heap.
void* WriteHeaderedBlock(void* raw, size_t size, int align)
{
    size_t gap = GapFor(raw, align);
    char* user = static_cast<char*>(raw) + gap + kHeaderSize;
    if (gap)
    {
        memset(raw, 0xAA, gap);
        uint32_t length = static_cast<uint32_t>(gap);
        memcpy(user - kHeaderSize - sizeof(uint32_t), &length, sizeof(length));
    }
    HeaderOf(user) = (static_cast<uint64_t>(size) << 1) | (gap ? 1 : 0);
    return user;
}

size_t HeaderedBlockSize(const void* ptr)
{
    return static_cast<size_t>(HeaderOf(ptr) >> 1);
}

void* HeaderedBlockRaw(const void* ptr)
{
    return const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize - GapOf(ptr);
}

// The address tables: bits 25-31, 18-24 and 13-17 pick the table entries, bits 9-12 the
// leaf word and bits 4-8 the bit.
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Leaf
{
    uint32_t words[16];
    int count;
};
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Level3
{
    Leaf* entries[32];
    int count;
};
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Level2
{
    Level3* entries[128];
    int count;
};
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Level1
{
    Level2* entries[128];
    int count;
};

namespace
{
// A per-thread address: tells the lock's owner apart without a system call.
thread_local char t_ThreadMarker;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::TableLock::Lock()
{
    const void* self = &t_ThreadMarker;
    if (__atomic_load_n(&m_Owner, __ATOMIC_RELAXED) == self)
    {
        ++m_Depth;
        return;
    }
    for (int spins = 0;; ++spins)
    {
        const void* expected = nullptr;
        if (__atomic_load_n(&m_Owner, __ATOMIC_RELAXED) == nullptr &&
            __atomic_compare_exchange_n(&m_Owner, &expected, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            break;
        if (spins >= 64)
            sched_yield();
#if defined(__x86_64__) || defined(__i386__)
        else
            __builtin_ia32_pause();
#endif
    }
    m_Depth = 1;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::TableLock::Unlock()
{
    if (--m_Depth == 0)
        __atomic_store_n(&m_Owner, nullptr, __ATOMIC_RELEASE);
}

template <class LLAlloc>
OlvexDefaultAllocator<LLAlloc>::OlvexDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Outside(nullptr), m_OutsideCount(0), m_ReportedFull(false), m_Spare(), m_SpareCount(0)
{
    for (Region& region : m_Regions)
        region = Region{0, nullptr};
    void* storage = LLAlloc::Malloc(sizeof(BlockTable));
    m_Outside = storage ? new (storage) BlockTable() : nullptr;
}

template <class LLAlloc>
OlvexDefaultAllocator<LLAlloc>::~OlvexDefaultAllocator()
{
    // Blocks stay valid for whoever still holds them; only the tables go.
    for (Region& region : m_Regions)
    {
        if (!region.table)
            continue;
        for (Level2* l2 : region.table->entries)
        {
            if (!l2)
                continue;
            for (Level3* l3 : l2->entries)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->entries)
                    LLAlloc::Free(leaf);
                LLAlloc::Free(l3);
            }
            LLAlloc::Free(l2);
        }
        LLAlloc::Free(region.table);
    }
    for (int i = 0; i < m_SpareCount; ++i)
        LLAlloc::Free(m_Spare[i]);
    if (m_Outside)
    {
        m_Outside->~BlockTable();
        LLAlloc::Free(m_Outside);
    }
}

template <class LLAlloc>
typename OlvexDefaultAllocator<LLAlloc>::Region* OlvexDefaultAllocator<LLAlloc>::RegionFor(uintptr_t address, bool claim)
{
    // Every window, the lowest too, is matched by its key: a slot kept for the lowest would
    // alias its addresses with those of whichever window took that slot first.
    uint32_t key = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    for (Region& region : m_Regions)
    {
        if (region.table && region.key == key)
            return &region;
    }
    for (Region& region : m_Regions)
    {
        if (!region.table)
        {
            if (!claim)
                return nullptr;
            region.key = key;
            return &region;
        }
    }
    if (claim && !m_ReportedFull)
    {
        m_ReportedFull = true;  // once: the blocks past the regions are still tracked, in m_Outside
        ReportLogEntry("Using memoryadresses from more that 16GB of memory", 0, "", 121, kLogModeError, 0, 0, nullptr);
    }
    return nullptr;
}

// A block the bitmap cannot hold (no region left for its window, or no memory for a table)
// goes to the block record; false only when that fails too.
template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::Register(const void* ptr)
{
    if (SetBit(ptr))
        return true;
    if (!m_Outside || !m_Outside->Insert(ptr, 0, 0))
        return false;
    ++m_OutsideCount;
    return true;
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::SetBit(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = RegionFor(a, true);
    if (!region)
        return false;
    // Tables are made when first needed; their bytes count as overhead.
    auto ensure = [this](auto*& slot, int* parentCount) {
        typedef std::remove_reference_t<decltype(*slot)> Table;
        if (!slot)
        {
            if constexpr (std::is_same_v<Table, Leaf>)
                slot = m_SpareCount > 0 ? m_Spare[--m_SpareCount] : nullptr; // emptied: all zero
            if (!slot)
                slot = static_cast<Table*>(LLAlloc::Calloc(1, sizeof(Table)));
            if (!slot)
                return false;
            m_OverheadBytes += sizeof(Table);
            if (parentCount)
                ++*parentCount;
        }
        return true;
    };
    if (!ensure(region->table, nullptr))
        return false;
    Level1* l1 = region->table;
    Level2*& l2 = l1->entries[(a >> 25) & 127];
    if (!ensure(l2, &l1->count))
        return false;
    Level3*& l3 = l2->entries[(a >> 18) & 127];
    if (!ensure(l3, &l2->count))
        return false;
    Leaf*& leaf = l3->entries[(a >> 13) & 31];
    if (!ensure(leaf, &l3->count))
        return false;
    uint32_t bit = 1u << ((a >> 4) & 31);
    uint32_t& word = leaf->words[(a >> 9) & 15];
    if (!(word & bit))
    {
        word |= bit;
        ++leaf->count;
    }
    return true;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::Unregister(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = RegionFor(a, false);
    Level2* l2 = region && region->table ? region->table->entries[(a >> 25) & 127] : nullptr;
    Level3* l3 = l2 ? l2->entries[(a >> 18) & 127] : nullptr;
    Leaf** leafSlot = l3 ? &l3->entries[(a >> 13) & 31] : nullptr;
    Leaf* leaf = leafSlot ? *leafSlot : nullptr;
    uint32_t bit = 1u << ((a >> 4) & 31);
    if (!leaf || !(leaf->words[(a >> 9) & 15] & bit))
    {
        if (m_OutsideCount > 0 && m_Outside->Remove(ptr, nullptr))
            --m_OutsideCount;
        return;
    }
    leaf->words[(a >> 9) & 15] &= ~bit;
    if (--leaf->count == 0)
    {
        // Its last bit is gone, so every word is zero again, as a new table's.
        if (m_SpareCount < kSpareLeaves)
            m_Spare[m_SpareCount++] = leaf;
        else
            LLAlloc::Free(leaf);
        *leafSlot = nullptr;
        m_OverheadBytes -= sizeof(Leaf);
        --l3->count;
    }
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::IsRegistered(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = RegionFor(a, false);
    Level2* l2 = region && region->table ? region->table->entries[(a >> 25) & 127] : nullptr;
    Level3* l3 = l2 ? l2->entries[(a >> 18) & 127] : nullptr;
    Leaf* leaf = l3 ? l3->entries[(a >> 13) & 31] : nullptr;
    if (leaf && (leaf->words[(a >> 9) & 15] & (1u << ((a >> 4) & 31))))
        return true;
    return m_OutsideCount > 0 && m_Outside->Find(ptr, nullptr);
}

// Counters and table change together, under the mutex. A block that cannot be registered is
// not counted either.
template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::CountIn(const void* user, size_t size)
{
    if (!Register(user))
        return false;
    AddUsed(size);
    m_OverheadBytes += kCountedOverhead;
    ++m_AllocationCount;
    m_TotalBytes += size + kCountedOverhead;
    return true;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::CountOut(const void* user, size_t size)
{
    m_UsedBytes -= size;
    m_OverheadBytes -= kCountedOverhead;
    --m_AllocationCount;
    m_TotalBytes -= size + kCountedOverhead;
    Unregister(user);
}

template <class LLAlloc>
void* OlvexDefaultAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    void* raw = LLAlloc::Malloc(size + (align - 1) + kHeaderSize);
    if (!raw)
        return nullptr;
    void* user = WriteHeaderedBlock(raw, size, align);
    bool registered;
    {
        ScopedTableLock lock(m_Mutex);
        registered = CountIn(user, size);
    }
    if (registered)
        return user;
    // A block nobody owns would end in the C library's realloc or free.
    LLAlloc::Free(raw);
    return nullptr;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    size_t size = HeaderedBlockSize(ptr);
    {
        ScopedTableLock lock(m_Mutex);
        CountOut(ptr, size);
    }
    LLAlloc::Free(HeaderedBlockRaw(ptr));
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::DeallocateIfOwned(void* ptr)
{
    if (!ptr)
        return false;
    {
        // Ownership is settled before the header is read: a foreign pointer may have none.
        ScopedTableLock lock(m_Mutex);
        if (!IsRegistered(ptr))
            return false;
        CountOut(ptr, HeaderedBlockSize(ptr));
    }
    LLAlloc::Free(HeaderedBlockRaw(ptr));
    return true;
}

template <class LLAlloc>
void* OlvexDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, int align)
{
    if (!ptr)
        return Allocate(size, align);
    size_t oldSize = HeaderedBlockSize(ptr);
    size_t oldGap = GapOf(ptr);
    void* oldRaw = HeaderedBlockRaw(ptr);

    // The data still sits behind the old gap after the C heap's realloc: the new region must
    // reach that far even when a smaller alignment leaves a smaller gap.
    size_t kept = oldSize < size ? oldSize : size;
    size_t rawSize = size + (align - 1) + kHeaderSize;
    if (rawSize < oldGap + kHeaderSize + kept)
        rawSize = oldGap + kHeaderSize + kept;

    ScopedTableLock lock(m_Mutex);
    // Once the C heap has moved the block, registering it again must not fail.
    if (!m_Outside || !m_Outside->Reserve(1))
        return nullptr;
    void* raw = LLAlloc::Realloc(oldRaw, rawSize);
    if (!raw)
        return nullptr;  // the old block is untouched, counted and registered
    CountOut(ptr, oldSize);

    size_t newGap = GapFor(raw, align);
    if (newGap != oldGap)
    {
        memmove(static_cast<char*>(raw) + newGap + kHeaderSize, static_cast<char*>(raw) + oldGap + kHeaderSize, kept);
    }
    void* user = WriteHeaderedBlock(raw, size, align);
    CountIn(user, size);  // cannot fail: the record has room for it
    return user;
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::Owns(const void* ptr)
{
    ScopedTableLock lock(m_Mutex);
    return IsRegistered(ptr);
}

template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::BlockSize(const void* ptr)
{
    return HeaderedBlockSize(ptr);
}

template class OlvexDefaultAllocator<LowLevelAllocator>;
