#include "Runtime/Services/Memory/Allocators.h"

#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Memory/HeaderedBlock.h"

#include <cstring>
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

template <class LLAlloc>
OlvexDefaultAllocator<LLAlloc>::OlvexDefaultAllocator(const char* name) : BaseAllocator(name)
{
    for (Region& region : m_Regions)
        region = Region{0, nullptr};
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
}

template <class LLAlloc>
typename OlvexDefaultAllocator<LLAlloc>::Region* OlvexDefaultAllocator<LLAlloc>::RegionFor(uintptr_t address, bool claim)
{
    uint32_t key = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    if (key == 0)
        return &m_Regions[0];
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
    if (claim)
        ReportLogEntry("Using memoryadresses from more that 16GB of memory", 0, "", 121, kLogModeError, 0, 0, nullptr);
    return nullptr;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::Register(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = RegionFor(a, true);
    if (!region)
        return;  // untracked: the block works, but ownership searches will not find it
    // Tables are made when first needed; their bytes count as overhead.
    auto ensure = [this](auto*& slot, int* parentCount) {
        typedef std::remove_reference_t<decltype(*slot)> Table;
        if (!slot)
        {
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
        return;
    Level1* l1 = region->table;
    Level2*& l2 = l1->entries[(a >> 25) & 127];
    if (!ensure(l2, &l1->count))
        return;
    Level3*& l3 = l2->entries[(a >> 18) & 127];
    if (!ensure(l3, &l2->count))
        return;
    Leaf*& leaf = l3->entries[(a >> 13) & 31];
    if (!ensure(leaf, &l3->count))
        return;
    uint32_t bit = 1u << ((a >> 4) & 31);
    uint32_t& word = leaf->words[(a >> 9) & 15];
    if (!(word & bit))
    {
        word |= bit;
        ++leaf->count;
    }
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::Unregister(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = RegionFor(a, false);
    if (!region || !region->table)
        return;
    Level2* l2 = region->table->entries[(a >> 25) & 127];
    Level3* l3 = l2 ? l2->entries[(a >> 18) & 127] : nullptr;
    if (!l3)
        return;
    Leaf** leafSlot = &l3->entries[(a >> 13) & 31];
    Leaf* leaf = *leafSlot;
    if (!leaf)
        return;
    uint32_t bit = 1u << ((a >> 4) & 31);
    uint32_t& word = leaf->words[(a >> 9) & 15];
    if (!(word & bit))
        return;
    word &= ~bit;
    if (--leaf->count == 0)
    {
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
    if (!region || !region->table)
        return false;
    Level2* l2 = region->table->entries[(a >> 25) & 127];
    Level3* l3 = l2 ? l2->entries[(a >> 18) & 127] : nullptr;
    Leaf* leaf = l3 ? l3->entries[(a >> 13) & 31] : nullptr;
    return leaf && (leaf->words[(a >> 9) & 15] & (1u << ((a >> 4) & 31)));
}

// Counters and table change together, under the mutex.
template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::CountIn(const void* user, size_t size)
{
    AddUsed(size);
    m_OverheadBytes += kCountedOverhead;
    ++m_AllocationCount;
    m_TotalBytes += size + kCountedOverhead;
    Register(user);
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
    ScopedMutexLock lock(m_Mutex);
    CountIn(user, size);
    return user;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    size_t size = HeaderedBlockSize(ptr);
    {
        ScopedMutexLock lock(m_Mutex);
        CountOut(ptr, size);
    }
    LLAlloc::Free(HeaderedBlockRaw(ptr));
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

    ScopedMutexLock lock(m_Mutex);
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
    CountIn(user, size);
    return user;
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::Owns(const void* ptr)
{
    ScopedMutexLock lock(m_Mutex);
    return IsRegistered(ptr);
}

template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::BlockSize(const void* ptr)
{
    return HeaderedBlockSize(ptr);
}

template class OlvexDefaultAllocator<LowLevelAllocator>;
