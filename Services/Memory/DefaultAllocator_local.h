#pragma once
// Private: the default heap's block header and home-thread free lists, and the few steps of
// their pop and push. They are inline here because the router takes them in its labelled entry
// points too: a label its default heap serves pops and pushes without a virtual call.

#include "Services/Memory/Allocators.h"

#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A free-listed block is poisoned, so a use after free is still caught.
#define OLVEX_POISON_LISTED(ptr, size) ASAN_POISON_MEMORY_REGION(ptr, size)
#define OLVEX_UNPOISON_LISTED(ptr, size) ASAN_UNPOISON_MEMORY_REGION(ptr, size)
#else
#define OLVEX_POISON_LISTED(ptr, size) ((void)(ptr), (void)(size))
#define OLVEX_UNPOISON_LISTED(ptr, size) ((void)(ptr), (void)(size))
#endif

// The few steps of the listed path are inlined into the entry points.
#define OLVEX_HOT_PATH inline __attribute__((always_inline))

// Header word: (requested size * 2) | 1 when a gap precedes it; a non-empty gap is filled
// with 0xAA and ends with its 32-bit length.
namespace DefaultHeapBlocks
{
const size_t kHeaderSize = 8;
// Set in the header of a free-listed block (no request comes near 2^62 bytes).
const uint64_t kListedMark = uint64_t(1) << 63;

inline uint64_t& HeaderOf(const void* ptr)
{
    return *reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
}

// Every block has room for its size rounded up to its 16-byte class, so a freed block can
// serve any later request of that class.
inline size_t ClassOf(size_t size)
{
    return size ? (size - 1) >> 4 : 0;
}
inline size_t ClassBytes(size_t size)
{
    return (ClassOf(size) + 1) * 16;
}
inline uint64_t LoadHeader(const void* ptr)
{
    return __atomic_load_n(&HeaderOf(ptr), __ATOMIC_RELAXED);
}
inline void StoreHeader(const void* ptr, uint64_t value)
{
    __atomic_store_n(&HeaderOf(ptr), value, __ATOMIC_RELAXED);
}
template <class T>
inline T Load(const T& value)
{
    return __atomic_load_n(&value, __ATOMIC_RELAXED);
}
template <class T>
inline void Store(T& target, T value)
{
    __atomic_store_n(&target, value, __ATOMIC_RELAXED);
}

// A count that only the home thread changes and any thread may read. The compiler keeps an
// atomic load and store apart (three instructions); on x86-64 one add to memory is the same
// change, and a reader sees it whole. The thread checker is shown the atomic steps.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
inline void AddOwned(uint64_t& target, uint64_t delta)
{
    asm volatile("addq %1, %0" : "+m"(target) : "er"(delta));
}
inline void AddOwned(uint32_t& target, uint32_t delta)
{
    asm volatile("addl %1, %0" : "+m"(target) : "ir"(delta));
}
#else
template <class T>
inline void AddOwned(T& target, T delta)
{
    Store(target, Load(target) + delta);
}
#endif

// The next pop reads the block's link and writes its header: start fetching both now, as a
// load makes one object per block and the chain is rarely in cache. A fetch never faults, so
// the end of a list (null) needs no test.
inline void FetchListed(void* block)
{
    __builtin_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(block) - kHeaderSize), 1);
    __builtin_prefetch(block, 1);
}
}

// The address tables' last level: bits 9-12 of an address pick the word, bits 4-8 the bit.
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::Leaf
{
    uint32_t words[16];
};

// The home thread's free lists: class c holds blocks with room for (c + 1) * 16 bytes, linked
// through their first word. Only the home thread changes them; the counts are read by others.
template <class LLAlloc>
struct OlvexDefaultAllocator<LLAlloc>::FreeLists
{
    void* heads[kCacheClasses];
    uint32_t counts[kCacheClasses];
    // Leaves the home thread found lately, by address >> 13: a leaf never moves or goes while
    // the allocator lives, so a remembered one stays right.
    static const int kLeafSlots = 32;
    uintptr_t leafKeys[kLeafSlots];
    Leaf* leaves[kLeafSlots];
    // Blocks kept for any thread, changed under the table lock only (the counts and bytes are
    // read by others). They are gathered into batches of a home refill and the block that asked
    // for it, so a refill takes a whole chain without walking it: the open batch is linked the
    // same way as a home list; a full one is null-terminated, and its first block's second word
    // links it to the next full batch.
    void* keptHeads[kCacheClasses];
    uint32_t keptOpen[kCacheClasses];
    void* keptBatches[kCacheClasses];
    uint32_t keptCounts[kCacheClasses];  // open and full batches together
    size_t keptBytes;
};

template <class LLAlloc>
OLVEX_HOT_PATH bool OlvexDefaultAllocator<LLAlloc>::IsHome() const
{
    return m_HomeThread == CurrentThreadMarker();
}

// The lists serve the home thread only, and only while the C library serves the allocator.
// (The library test first: its load orders the later ones, so the lists pointer is read once.)
template <class LLAlloc>
OLVEX_HOT_PATH bool OlvexDefaultAllocator<LLAlloc>::HomeListsServe() const
{
    return LLAlloc::IsCLibrary() && IsHome() && m_Lists;
}

template <class LLAlloc>
OLVEX_HOT_PATH typename OlvexDefaultAllocator<LLAlloc>::Leaf* OlvexDefaultAllocator<LLAlloc>::RememberedLeaf(uintptr_t a)
{
    int slot = static_cast<int>((a >> 13) & (FreeLists::kLeafSlots - 1));
    return m_Lists->leafKeys[slot] == (a >> 13) ? m_Lists->leaves[slot] : nullptr;
}

template <class LLAlloc>
OLVEX_HOT_PATH bool OlvexDefaultAllocator<LLAlloc>::HasBit(const Leaf* leaf, uintptr_t a)
{
    return leaf && (DefaultHeapBlocks::Load(leaf->words[(a >> 9) & 15]) & (1u << ((a >> 4) & 31)));
}

// The home thread counts with plain loads and stores, other threads under the table lock they
// hold anyway. The peak is the highest sum so far: a sum only falls in a free, so each free
// raises the peak to the sum it is about to lower, and PeakBytes takes the higher of the peak
// and the sum now; an allocation does not touch it. A sum read while another thread is between
// its two changes can be off for a moment (never taken as a peak when it wrapped below zero).
template <class LLAlloc>
OLVEX_HOT_PATH void OlvexDefaultAllocator<LLAlloc>::CountIn(size_t size, bool home)
{
    using namespace DefaultHeapBlocks;
    if (home)
    {
        AddOwned(m_HomeUsed, size);
        AddOwned(m_HomeCount, size_t(1));
    }
    else
    {
        Store(m_SharedUsed, Load(m_SharedUsed) + size);
        Store(m_SharedCount, Load(m_SharedCount) + 1);
    }
}

template <class LLAlloc>
OLVEX_HOT_PATH void OlvexDefaultAllocator<LLAlloc>::RaisePeak(size_t used)
{
    size_t peak = DefaultHeapBlocks::Load(m_Peak);
    while (used > peak && used <= SIZE_MAX / 2 &&
           !__atomic_compare_exchange_n(&m_Peak, &peak, used, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
    {
    }
}

template <class LLAlloc>
OLVEX_HOT_PATH void OlvexDefaultAllocator<LLAlloc>::CountOut(size_t size, bool home)
{
    using namespace DefaultHeapBlocks;
    const size_t homeUsed = Load(m_HomeUsed);
    const size_t sharedUsed = Load(m_SharedUsed);
    RaisePeak(homeUsed + sharedUsed);
    if (home)
    {
        Store(m_HomeUsed, homeUsed - size);
        Store(m_HomeCount, Load(m_HomeCount) - 1);
    }
    else
    {
        Store(m_SharedUsed, sharedUsed - size);
        Store(m_SharedCount, Load(m_SharedCount) - 1);
    }
}

template <class LLAlloc>
OLVEX_HOT_PATH void* OlvexDefaultAllocator<LLAlloc>::Revive(void* user, size_t size, bool home)
{
    using namespace DefaultHeapBlocks;
    StoreHeader(user, (static_cast<uint64_t>(size) << 1) | (LoadHeader(user) & 1));
    CountIn(size, home);
    return user;
}

// Home thread, C library, a 16-byte aligned request of `size` bytes, its class `c` listed.
template <class LLAlloc>
OLVEX_HOT_PATH void* OlvexDefaultAllocator<LLAlloc>::AllocateListed(size_t size, size_t c)
{
    using namespace DefaultHeapBlocks;
    void* user = m_Lists->heads[c];
    if (!user)
        return nullptr;
    OLVEX_UNPOISON_LISTED(user, (c + 1) * 16);
    void* next;
    memcpy(&next, user, sizeof(next));
    m_Lists->heads[c] = next;
    FetchListed(next);
    AddOwned(m_Lists->counts[c], uint32_t(-1));
    return Revive(user, size, true);
}

template <class LLAlloc>
OLVEX_HOT_PATH void* OlvexDefaultAllocator<LLAlloc>::AllocateFromExistingHomeList(size_t size)
{
    return IsHome() && LLAlloc::IsCLibrary() ? AllocateListed(size, (size - 1) >> 4) : nullptr;
}

template <class LLAlloc>
OLVEX_HOT_PATH void OlvexDefaultAllocator<LLAlloc>::LinkFreed(void* ptr, size_t size, bool home, void*& head,
                                                              uint32_t& count)
{
    using namespace DefaultHeapBlocks;
    CountOut(size, home);
    StoreHeader(ptr, LoadHeader(ptr) | kListedMark);
    memcpy(ptr, &head, sizeof(void*));
    head = ptr;
    Store(count, count + 1);
}

// Home thread, C library, a block of a listed class; false when its class is full.
template <class LLAlloc>
OLVEX_HOT_PATH bool OlvexDefaultAllocator<LLAlloc>::ListFreed(void* ptr, size_t size)
{
    size_t c = DefaultHeapBlocks::ClassOf(size);
    size_t classBytes = (c + 1) * 16;
    if (m_Lists->counts[c] * classBytes >= kCacheClassBytes)
        return false;
    LinkFreed(ptr, size, true, m_Lists->heads[c], m_Lists->counts[c]);
    OLVEX_POISON_LISTED(ptr, classBytes);
    return true;
}
