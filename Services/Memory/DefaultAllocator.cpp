#include "Services/Memory/DefaultAllocator_local.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/BlockTable.h"
#include "Services/Memory/HeaderedBlock.h"

#include <cstring>
#include <climits>
#include <new>
#include <type_traits>

using namespace DefaultHeapBlocks;

namespace
{
const size_t kCountedOverhead = 23;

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
// leaf word and bits 4-8 the bit. Tables are written under the lock and read without it:
// entries and words are accessed atomically, and a table, once made, stays until the
// allocator goes (an emptied leaf is all zero, as a new one).
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Level3
{
    Leaf* entries[32];
};
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Level2
{
    Level3* entries[128];
};
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Level1
{
    Level2* entries[128];
};

namespace
{
// A link word of a listed block that is leaving its list (0: the next block of its chain, 1: the
// next full kept batch); the sanitizer build opens only that word of the poisoned block.
void* LinkOf(void* block, int word)
{
    void** at = static_cast<void**>(block) + word;
    OLVEX_UNPOISON_LISTED(at, sizeof(void*));
    void* link;
    memcpy(&link, at, sizeof(link));
    return link;
}
}

template <class LLAlloc>
OlvexDefaultAllocator<LLAlloc>::OlvexDefaultAllocator(const char* name, size_t keepBytes)
    : BaseAllocator(name)
    , m_Outside(nullptr)
    , m_OutsideCount(0)
    , m_ReportedFull(false)
    , m_HomeThread(CurrentThreadMarker())
    , m_Lists(nullptr)
    , m_KeepBudget(keepBytes)
    , m_HomeUsed(0)
    , m_HomeCount(0)
    , m_SharedUsed(0)
    , m_SharedCount(0)
    , m_Peak(0)
{
    for (Region& region : m_Regions)
        region = Region{0, nullptr};
    void* storage = LLAlloc::Malloc(sizeof(BlockTable));
    m_Outside = storage ? new (storage) BlockTable() : nullptr;
    m_Lists = static_cast<FreeLists*>(LLAlloc::Calloc(1, sizeof(FreeLists)));
}

template <class LLAlloc>
OlvexDefaultAllocator<LLAlloc>::~OlvexDefaultAllocator()
{
    ReleaseListed(false);
    LLAlloc::Free(m_Lists);
    // Live blocks stay valid for whoever still holds them; only the tables go.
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
    if (m_Outside)
    {
        m_Outside->~BlockTable();
        LLAlloc::Free(m_Outside);
    }
}

template <class LLAlloc>
OLVEX_HOT_PATH typename OlvexDefaultAllocator<LLAlloc>::Region* OlvexDefaultAllocator<LLAlloc>::RegionFor(uintptr_t address, bool claim)
{
    // Every window, the lowest too, is matched by its key: a slot kept for the lowest would
    // alias its addresses with those of whichever window took that slot first. A region's key
    // is set before its table is published and never changes after.
    uint32_t key = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    for (Region& region : m_Regions)
    {
        if (__atomic_load_n(&region.table, __ATOMIC_ACQUIRE) && region.key == key)
            return &region;
    }
    if (!claim)
        return nullptr;
    for (Region& region : m_Regions)
    {
        if (!region.table)
        {
            region.key = key;
            return &region;
        }
    }
    if (!m_ReportedFull)
    {
        m_ReportedFull = true;  // once: the blocks past the regions are still tracked, in m_Outside
        ReportLogEntry("Using memoryadresses from more that 16GB of memory", 0, "", 121, kLogModeError, 0, 0, nullptr);
    }
    return nullptr;
}

// A block the bitmap cannot hold (no region left for its window, or no memory for a table)
// goes to the block record; false only when that fails too. Under the lock.
template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::Register(const void* ptr)
{
    if (SetBit(ptr))
        return true;
    if (!m_Outside || !m_Outside->Insert(ptr, 0, 0))
        return false;
    Store(m_OutsideCount, m_OutsideCount + 1);
    return true;
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::SetBit(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = RegionFor(a, true);
    if (!region)
        return false;
    // Tables are made when first needed and published filled; their bytes count as overhead.
    auto ensure = [this](auto*& slot) {
        typedef std::remove_reference_t<decltype(*slot)> Table;
        if (!slot)
        {
            Table* table = static_cast<Table*>(LLAlloc::Calloc(1, sizeof(Table)));
            if (!table)
                return false;
            __atomic_store_n(&slot, table, __ATOMIC_RELEASE);
            Store(m_OverheadBytes, m_OverheadBytes + sizeof(Table));
        }
        return true;
    };
    if (!ensure(region->table))
        return false;
    Level1* l1 = region->table;
    Level2*& l2 = l1->entries[(a >> 25) & 127];
    if (!ensure(l2))
        return false;
    Level3*& l3 = l2->entries[(a >> 18) & 127];
    if (!ensure(l3))
        return false;
    Leaf*& leaf = l3->entries[(a >> 13) & 31];
    if (!ensure(leaf))
        return false;
    uint32_t& word = leaf->words[(a >> 9) & 15];
    Store(word, word | (1u << ((a >> 4) & 31)));
    return true;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::Unregister(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = RegionFor(a, false);
    Level2* l2 = region ? region->table->entries[(a >> 25) & 127] : nullptr;
    Level3* l3 = l2 ? l2->entries[(a >> 18) & 127] : nullptr;
    Leaf* leaf = l3 ? l3->entries[(a >> 13) & 31] : nullptr;
    uint32_t bit = 1u << ((a >> 4) & 31);
    if (!leaf || !(leaf->words[(a >> 9) & 15] & bit))
    {
        if (m_OutsideCount > 0 && m_Outside->Remove(ptr, nullptr))
            Store(m_OutsideCount, m_OutsideCount - 1);
        return;
    }
    uint32_t& word = leaf->words[(a >> 9) & 15];
    Store(word, word & ~bit);
}

template <class LLAlloc>
typename OlvexDefaultAllocator<LLAlloc>::Leaf* OlvexDefaultAllocator<LLAlloc>::LeafFor(uintptr_t a)
{
    Region* region = RegionFor(a, false);
    Level2* l2 = region ? __atomic_load_n(&region->table->entries[(a >> 25) & 127], __ATOMIC_ACQUIRE) : nullptr;
    Level3* l3 = l2 ? __atomic_load_n(&l2->entries[(a >> 18) & 127], __ATOMIC_ACQUIRE) : nullptr;
    return l3 ? __atomic_load_n(&l3->entries[(a >> 13) & 31], __ATOMIC_ACQUIRE) : nullptr;
}

template <class LLAlloc>
OLVEX_HOT_PATH bool OlvexDefaultAllocator<LLAlloc>::IsRegistered(const void* ptr)
{
    return IsRegistered(ptr, IsHome());
}



template <class LLAlloc>
OLVEX_HOT_PATH bool OlvexDefaultAllocator<LLAlloc>::IsRegistered(const void* ptr, bool home)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Leaf* leaf = nullptr;
    if (home && m_Lists)
    {
        if ((leaf = RememberedLeaf(a)) == nullptr && (leaf = LeafFor(a)) != nullptr)
        {
            int slot = static_cast<int>((a >> 13) & (FreeLists::kLeafSlots - 1));
            m_Lists->leafKeys[slot] = a >> 13;
            m_Lists->leaves[slot] = leaf;
        }
    }
    else
        leaf = LeafFor(a);
    if (HasBit(leaf, a))
        return true;
    return Load(m_OutsideCount) > 0 && m_Outside->Find(ptr, nullptr);
}




template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::UsedBytes() const
{
    return Load(m_HomeUsed) + Load(m_SharedUsed);
}

template <class LLAlloc>
int OlvexDefaultAllocator<LLAlloc>::AllocationCount() const
{
    return static_cast<int>(Load(m_HomeCount) + Load(m_SharedCount));
}

template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::TotalBytes() const
{
    return UsedBytes() + kCountedOverhead * static_cast<size_t>(AllocationCount());
}

template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::PeakBytes() const
{
    // The sum now may be above every sum a free has seen.
    const size_t peak = Load(m_Peak);
    const size_t used = UsedBytes();
    return used > peak && used <= SIZE_MAX / 2 ? used : peak;
}

template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::OverheadBytes() const
{
    size_t listed = 0;
    for (int c = 0; m_Lists && c < kCacheClasses; ++c)
        listed += size_t(Load(m_Lists->counts[c])) * size_t(c + 1) * 16;
    return Load(m_OverheadBytes) + kCountedOverhead * static_cast<size_t>(AllocationCount()) + listed + KeptBytes();
}

namespace
{
template <size_t N>
int SumOfCounts(const uint32_t (&counts)[N])
{
    int blocks = 0;
    for (const uint32_t& count : counts)
        blocks += static_cast<int>(Load(count));
    return blocks;
}
}

template <class LLAlloc>
int OlvexDefaultAllocator<LLAlloc>::KeptBlockCount() const
{
    return m_Lists ? SumOfCounts(m_Lists->keptCounts) : 0;
}

template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::KeptBytes() const
{
    return m_Lists ? Load(m_Lists->keptBytes) : 0;
}

template <class LLAlloc>
int OlvexDefaultAllocator<LLAlloc>::CachedBlockCount() const
{
    return m_Lists ? SumOfCounts(m_Lists->counts) : 0;
}





// Gives every listed block back to the C heap; `unregister` is false only while the tables
// are about to go with the allocator.
template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::ReleaseListed(bool unregister)
{
    if (!m_Lists)
        return;
    for (int c = 0; c < kCacheClasses; ++c)
    {
        void* user = m_Lists->heads[c];
        if (unregister && user)
        {
            ScopedTableLock lock(m_Mutex);
            for (void* at = user; at;)
            {
                OLVEX_UNPOISON_LISTED(at, sizeof(void*));
                Unregister(at);
                memcpy(&at, at, sizeof(void*));
            }
        }
        while (user)
        {
            OLVEX_UNPOISON_LISTED(user, size_t(c + 1) * 16);
            void* next;
            memcpy(&next, user, sizeof(next));
            LLAlloc::Free(HeaderedBlockRaw(user));
            user = next;
        }
        m_Lists->heads[c] = nullptr;
        Store(m_Lists->counts[c], 0u);
    }
    ScopedTableLock lock(m_Mutex);
    for (int c = 0; c < kCacheClasses; ++c)
    {
        auto release = [&](void* user) {
            while (user)
            {
                OLVEX_UNPOISON_LISTED(user, size_t(c + 1) * 16);
                void* next;
                memcpy(&next, user, sizeof(next));
                if (unregister)
                    Unregister(user);
                LLAlloc::Free(HeaderedBlockRaw(user));
                user = next;
            }
        };
        release(m_Lists->keptHeads[c]);
        for (void* batch = m_Lists->keptBatches[c]; batch;)
        {
            void* nextBatch = LinkOf(batch, 1);
            release(batch);
            batch = nextBatch;
        }
        m_Lists->keptHeads[c] = nullptr;
        m_Lists->keptBatches[c] = nullptr;
        m_Lists->keptOpen[c] = 0;
        Store(m_Lists->keptCounts[c], 0u);
    }
    Store(m_Lists->keptBytes, size_t(0));
}

// A request the kept blocks can serve: a listed class, 16-byte aligned, the C library serving.
template <class LLAlloc>
OLVEX_HOT_PATH bool OlvexDefaultAllocator<LLAlloc>::CanKeep(size_t size, int align) const
{
    return m_KeepBudget != 0 && align == 16 && size <= kLargestCachedBlock && m_Lists && LLAlloc::IsCLibrary();
}

// A kept block of the class, live again and counted; null when none is kept. The home thread
// also moves the rest of a kept batch onto its own list, so its next requests take no lock.
template <class LLAlloc>
void* OlvexDefaultAllocator<LLAlloc>::TakeKept(size_t size, bool home)
{
    const size_t c = ClassOf(size);
    const size_t classBytes = (c + 1) * 16;
    FreeLists& lists = *m_Lists;
    ScopedTableLock lock(m_Mutex);
    void* user;
    uint32_t taken;
    if (home && !lists.heads[c] && (lists.keptBatches[c] || lists.keptHeads[c]))
    {
        // The home list is empty (its pop failed): a full batch, else the open one, becomes that
        // list whole, its first block serving this request.
        if (lists.keptBatches[c])
        {
            user = lists.keptBatches[c];
            lists.keptBatches[c] = LinkOf(user, 1);
            taken = KeptBatchBlocks(classBytes);
        }
        else
        {
            user = lists.keptHeads[c];
            lists.keptHeads[c] = nullptr;
            taken = lists.keptOpen[c];
            lists.keptOpen[c] = 0;
        }
        void* rest = LinkOf(user, 0);
        lists.heads[c] = rest;
        FetchListed(rest);
        Store(lists.counts[c], lists.counts[c] + (taken - 1));
    }
    else
    {
        if (!lists.keptHeads[c] && lists.keptBatches[c])
        {
            void* batch = lists.keptBatches[c];
            lists.keptBatches[c] = LinkOf(batch, 1);
            lists.keptHeads[c] = batch;
            lists.keptOpen[c] = KeptBatchBlocks(classBytes);
        }
        user = lists.keptHeads[c];
        if (!user)
            return nullptr;
        void* next = LinkOf(user, 0);
        lists.keptHeads[c] = next;
        --lists.keptOpen[c];
        // A loader takes one block per object it makes: its next block's link is fetched now.
        FetchListed(next);
        taken = 1;
    }
    OLVEX_UNPOISON_LISTED(user, classBytes);
    Store(lists.keptCounts[c], lists.keptCounts[c] - taken);
    Store(lists.keptBytes, lists.keptBytes - taken * classBytes);
    // Under the lock: away from home the counters it changes are shared.
    return Revive(user, size, home);
}

// Keeps a freed block of a listed class while the budget allows; false otherwise (the caller
// gives it back to the C heap).
template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::KeepFreed(void* ptr, size_t size, bool home)
{
    const size_t c = ClassOf(size);
    const size_t classBytes = (c + 1) * 16;
    ScopedTableLock lock(m_Mutex);
    if (m_Lists->keptBytes + classBytes > m_KeepBudget)
        return false;
    FreeLists& lists = *m_Lists;
    LinkFreed(ptr, size, home, lists.keptHeads[c], lists.keptCounts[c]);
    Store(lists.keptBytes, lists.keptBytes + classBytes);
    if (++lists.keptOpen[c] == KeptBatchBlocks(classBytes))
    {
        // The open batch is full: it joins the full ones (the block is not poisoned yet).
        memcpy(static_cast<void**>(ptr) + 1, &lists.keptBatches[c], sizeof(void*));
        lists.keptBatches[c] = ptr;
        lists.keptHeads[c] = nullptr;
        lists.keptOpen[c] = 0;
    }
    // Under the lock: once it is unlocked another thread may take the block and unpoison it.
    OLVEX_POISON_LISTED(ptr, classBytes);
    return true;
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::EndOfFrame(bool final)
{
    if (final && IsHome())
        ReleaseListed(true);
}

template <class LLAlloc>
void* OlvexDefaultAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    // The home thread's pop saves no registers: every other path is a call away.
    if (align == 16 && size <= kLargestCachedBlock && HomeListsServe())
    {
        if (void* user = AllocateListed(size, ClassOf(size)))
            return user;
    }
    return AllocateUnlisted(size, align);
}

template <class LLAlloc>
__attribute__((noinline)) void* OlvexDefaultAllocator<LLAlloc>::AllocateUnlisted(size_t size, int align)
{
    bool home = IsHome();
    if (CanKeep(size, align))
    {
        if (void* user = TakeKept(size, home))
            return user;
    }
    void* raw = LLAlloc::Malloc(ClassBytes(size) + (align - 1) + kHeaderSize);
    if (!raw)
        return nullptr;
    void* user = WriteHeaderedBlock(raw, size, align);
    {
        ScopedTableLock lock(m_Mutex);
        if (Register(user))
        {
            CountIn(size, home);
            return user;
        }
    }
    // A block nobody owns would end in the C library's realloc or free.
    LLAlloc::Free(raw);
    return nullptr;
}

template <class LLAlloc>
OLVEX_HOT_PATH void OlvexDefaultAllocator<LLAlloc>::DeallocateOwned(void* ptr, uint64_t header, bool home)
{
    size_t size = static_cast<size_t>(header >> 1);
    if (home && size <= kLargestCachedBlock && m_Lists && LLAlloc::IsCLibrary() && ListFreed(ptr, size))
        return;
    if (CanKeep(size, 16) && KeepFreed(ptr, size, home))
        return;
    {
        ScopedTableLock lock(m_Mutex);
        Unregister(ptr);
        CountOut(size, home);
    }
    LLAlloc::Free(HeaderedBlockRaw(ptr));
}

template <class LLAlloc>
void OlvexDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    uint64_t header = LoadHeader(ptr);
    // Freeing a block twice would list it twice; the C library stops a double free too.
    if (header & kListedMark)
        __builtin_trap();
    DeallocateOwned(ptr, header, IsHome());
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::DeallocateIfOwned(void* ptr)
{
    // The home thread's free of a block whose leaf it remembers, onto a list with room, saves
    // no registers: every other case is a call away. Ownership is settled before the header is
    // read: a foreign pointer may have none. A listed block is a free one, owned by nobody.
    if (ptr && HomeListsServe())
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
        if (HasBit(RememberedLeaf(a), a))
        {
            const uint64_t header = LoadHeader(ptr);
            const size_t size = static_cast<size_t>(header >> 1);
            if (!(header & kListedMark) && size <= kLargestCachedBlock && ListFreed(ptr, size))
                return true;
        }
    }
    return DeallocateIfOwnedUnlisted(ptr);
}

template <class LLAlloc>
__attribute__((noinline)) bool OlvexDefaultAllocator<LLAlloc>::DeallocateIfOwnedUnlisted(void* ptr)
{
    if (!ptr)
        return false;
    bool home = IsHome();
    if (!IsRegistered(ptr, home))
        return false;
    uint64_t header = LoadHeader(ptr);
    if (header & kListedMark)
        return false;
    DeallocateOwned(ptr, header, home);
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
    size_t rawSize = ClassBytes(size) + (align - 1) + kHeaderSize;
    if (rawSize < oldGap + kHeaderSize + kept)
        rawSize = oldGap + kHeaderSize + kept;

    bool home = IsHome();
    void* user;
    {
        ScopedTableLock lock(m_Mutex);
        // Once the C heap has moved the block, registering it again must not fail.
        if (!m_Outside || !m_Outside->Reserve(1))
            return nullptr;
        void* raw = LLAlloc::Realloc(oldRaw, rawSize);
        if (!raw)
            return nullptr;  // the old block is untouched, counted and registered
        Unregister(ptr);

        size_t newGap = GapFor(raw, align);
        if (newGap != oldGap)
        {
            memmove(static_cast<char*>(raw) + newGap + kHeaderSize, static_cast<char*>(raw) + oldGap + kHeaderSize,
                    kept);
        }
        user = WriteHeaderedBlock(raw, size, align);
        Register(user);  // cannot fail: the record has room for it
        CountOut(oldSize, home);
        CountIn(size, home);
    }
    return user;
}

template <class LLAlloc>
bool OlvexDefaultAllocator<LLAlloc>::Owns(const void* ptr)
{
    ScopedTableLock lock(m_Mutex);
    return IsRegistered(ptr) && !(LoadHeader(ptr) & kListedMark);
}

template <class LLAlloc>
size_t OlvexDefaultAllocator<LLAlloc>::BlockSize(const void* ptr)
{
    return HeaderedBlockSize(ptr);
}

template class OlvexDefaultAllocator<LowLevelAllocator>;
