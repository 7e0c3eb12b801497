#pragma once
// Allocators: the one interface every allocator of the memory router implements, and the
// heap and temporary allocators behind the labels.
//
// Owns: each allocator owns the memory it takes from the C heap through LowLevelAllocator;
// none of them allocates its own bookkeeping through the router.
// Threads: OlvexDefaultAllocator, DynamicHeapAllocator (with locking), the new/delete
// allocator and ThreadsafeLinearAllocator may be used from any thread. A StackAllocator
// belongs to one thread; TLSAllocator reaches the calling thread's stack.
// Failures: Allocate and Reallocate return null (Reallocate then leaves the old block as it
// was); nothing here reports out of memory, the router does.

#include "Services/Memory/MemoryRouter.h"
#include "Services/Memory/TableLock.h"
#include "Services/Threads/Threads.h"

#include <cstddef>
#include <cstdint>

// The C heap, with a seam so tests can make it fail. Null hooks restore the C library.
struct LowLevelAllocatorHooks
{
    void* (*malloc)(size_t size);
    void* (*realloc)(void* ptr, size_t size);
    void (*free)(void* ptr);
    void* (*calloc)(size_t count, size_t size);
    void* (*alignedMalloc)(size_t size, size_t align);
};
// Returns the hooks that were in place.
const LowLevelAllocatorHooks* SetLowLevelAllocatorHooks(const LowLevelAllocatorHooks* hooks);
const LowLevelAllocatorHooks& CLibraryAllocatorHooks();

// The hooks in force, and the C library's own; read through LowLevelAllocator.
extern const LowLevelAllocatorHooks* g_LowLevelAllocatorHooks;
extern const LowLevelAllocatorHooks g_CLibraryAllocatorHooks;
// Whether the hooks in force are the C library's, kept beside them so the heaps' inline paths
// test it with one compare: set only while they are.
extern bool g_LowLevelHooksAreCLibrary;

struct LowLevelAllocator
{
    // True while the C library itself serves requests (no test hooks in place).
    static bool IsCLibrary() { return __atomic_load_n(&g_LowLevelHooksAreCLibrary, __ATOMIC_ACQUIRE); }
    static void* Malloc(size_t size);
    static void* Realloc(void* ptr, size_t size);
    static void Free(void* ptr);  // ignores null
    static void* Calloc(size_t count, size_t size);
    static void* AlignedMalloc(size_t size, size_t align);
};

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* ptr, size_t size, int align) = 0;
    virtual void Deallocate(void* ptr) = 0;
    virtual bool DeallocateIfOwned(void* ptr);
    virtual bool Owns(const void* ptr) = 0;
    virtual size_t BlockSize(const void* ptr) = 0;
    virtual bool IsSearchable() { return true; }
    virtual bool SelfCheck() { return true; }
    virtual size_t UsedBytes() const { return m_UsedBytes; }
    virtual size_t TotalBytes() const { return m_TotalBytes; }
    virtual size_t PeakBytes() const { return m_PeakBytes; }
    virtual size_t OverheadBytes() const { return m_OverheadBytes; }
    virtual int AllocationCount() const { return m_AllocationCount; }
    virtual void ReservedA() {}
    virtual void ReservedB() {}
    virtual void AttachThread(StackAllocator* stack) {}
    virtual void DetachThread() {}
    virtual void EndOfFrame(bool final) {}
    virtual int ReservedQuery() { return 0; }

    const char* GetName() const { return m_Name; }
    uint32_t GetIdentifier() const { return m_Identifier; }

protected:
    void AddUsed(size_t bytes)
    {
        m_UsedBytes += bytes;
        if (m_UsedBytes > m_PeakBytes)
            m_PeakBytes = m_UsedBytes;
    }

    const char* m_Name;
    uint32_t m_Identifier;
    int m_AllocationCount = 0;
    size_t m_UsedBytes = 0;
    size_t m_TotalBytes = 0;
    size_t m_PeakBytes = 0;
    size_t m_OverheadBytes = 0;
};

// The system heap with an 8-byte header per block, [gap][header][data], and an address
// bitmap (one bit per 16-byte granule) that answers ownership without reading the block.
// The bitmap covers the 4 GiB windows of up to kRegionCount distinct upper address halves;
// blocks outside them (a sanitizer's heap spreads over many) are kept in a block record, so
// every block this allocator makes is one it owns, wherever the system placed it.
//
// The thread that made the allocator (its home thread; the main thread for the router's
// allocators) keeps freed blocks of up to kLargestCachedBlock bytes in free lists by 16-byte
// class and hands them out again without a lock, a table change or a call to the C heap.
// A listed block keeps its bit and is marked free in its header, so it is not owned. Other
// threads take the locked path. Blocks are listed only while the C library serves the
// allocator, so a block always goes back to the heap it came from.
//
// An allocator given a keep budget (the object label's: a scene's objects are freed together
// and the next load makes as many again) also keeps, under the table lock, the blocks its home
// thread's full lists and other threads free, up to that many bytes by class, marked and
// owned by nobody as listed blocks are. Any thread's next request of the class takes one from
// there before the C heap: no C-heap call, no table change, no page the system took back. The
// home thread refills its own list from there in runs.
template <class LLAlloc>
class OlvexDefaultAllocator : public BaseAllocator
{
public:
    explicit OlvexDefaultAllocator(const char* name, size_t keepBytes = 0);
    ~OlvexDefaultAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) override;
    size_t BlockSize(const void* ptr) override;
    size_t UsedBytes() const override;
    size_t TotalBytes() const override;
    size_t PeakBytes() const override;
    // The address tables, 23 bytes per live block and the free-listed blocks.
    size_t OverheadBytes() const override;
    int AllocationCount() const override;
    // The final frame gives the free-listed blocks back to the C heap.
    void EndOfFrame(bool final) override;

    static const int kRegionCount = 5;
    static const size_t kLargestCachedBlock = 1040;
    static const int kCacheClasses = static_cast<int>(kLargestCachedBlock / 16);
    // A class keeps blocks until it holds this many bytes (at least 8 blocks).
    static const size_t kCacheClassBytes = 8192;
    // Blocks on the home thread's free lists.
    int CachedBlockCount() const;

    // Whether the home lists could be made; the router flags only such heaps for its inline pop.
    bool HasHomeLists() const { return m_Lists != nullptr; }
    // The home thread's pop, in a heap that has its lists, for a request of 1 to
    // kLargestCachedBlock bytes at 16-byte alignment, null when its lists cannot serve it; the
    // router takes it inline for a label this heap serves (it is defined, as the other inline
    // members, in the private DefaultAllocator_local.h). AllocateUnlisted is what Allocate does
    // when its pop fails.
    inline void* AllocateFromExistingHomeList(size_t size);
    void* AllocateUnlisted(size_t size, int align);
    // Blocks kept for any thread (within the keep budget), and their bytes by class.
    int KeptBlockCount() const;
    size_t KeptBytes() const;

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Level1;
    struct Region
    {
        uint32_t key;
        Level1* table;
    };

    struct FreeLists;

    Region* RegionFor(uintptr_t address, bool claim);
    bool Register(const void* ptr);
    bool SetBit(const void* ptr);
    void Unregister(const void* ptr);
    // Safe without the lock: tables are published once filled and never freed while the
    // allocator lives.
    bool IsRegistered(const void* ptr);
    bool IsRegistered(const void* ptr, bool home);
    Leaf* LeafFor(uintptr_t address);
    // The leaf the home thread remembers for the address; null when it remembers none.
    inline Leaf* RememberedLeaf(uintptr_t address);
    static inline bool HasBit(const Leaf* leaf, uintptr_t address);
    inline bool IsHome() const;
    inline bool HomeListsServe() const;
    inline void CountIn(size_t size, bool home);
    inline void CountOut(size_t size, bool home);
    inline void RaisePeak(size_t used);
    inline void* AllocateListed(size_t size, size_t sizeClass);
    inline bool ListFreed(void* ptr, size_t size);
    // A freed block marked listed and linked at the head of a class list (the home list or the
    // kept one); a listed block made live again for a request of `size`.
    inline void LinkFreed(void* ptr, size_t size, bool home, void*& head, uint32_t& count);
    inline void* Revive(void* user, size_t size, bool home);
    bool CanKeep(size_t size, int align) const;
    void* TakeKept(size_t size, bool home);
    // A kept batch: the block a home refill serves and what it moves to the home list, half of
    // what that list may hold, so a later free still finds room there.
    static uint32_t KeptBatchBlocks(size_t classBytes)
    {
        return static_cast<uint32_t>(kCacheClassBytes / 2 / classBytes) + 1;
    }
    bool KeepFreed(void* ptr, size_t size, bool home);
    void ReleaseListed(bool unregister);
    void DeallocateOwned(void* ptr, uint64_t header, bool home);
    bool DeallocateIfOwnedUnlisted(void* ptr);

    Region m_Regions[kRegionCount];
    class BlockTable* m_Outside;  // blocks the bitmap cannot hold; null when it could not be made
    int m_OutsideCount;           // accessed atomically
    bool m_ReportedFull;
    TableLock m_Mutex;
    const void* m_HomeThread;
    FreeLists* m_Lists;  // null when it could not be made
    const size_t m_KeepBudget;
    // Live bytes and blocks: the home thread's changes, written by it alone, and every other
    // thread's, written under the table lock. Each sum wraps to the true figure.
    size_t m_HomeUsed;
    size_t m_HomeCount;
    size_t m_SharedUsed;
    size_t m_SharedCount;
    size_t m_Peak;
};

// Fixed-size pools managed by TLSF, with a separate path for large requests.
template <class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(uint32_t poolSize, size_t smallPoolThreshold, bool useLocking, void* reserved,
                         const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) override;
    size_t BlockSize(const void* ptr) override;
    bool SelfCheck() override;

    // The size a request reaches TLSF with: rounded to the alignment, then to the
    // boundary of its second-level class.
    static size_t RoundedRequestSize(size_t size, int align);
    int PoolCount() const;

private:
    struct Pool
    {
        Pool* previous;
        Pool* next;
        void* control;
        char* memory;
        uint32_t size;
        uint32_t liveCount;
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t rawSize;
        size_t size;
    };
    struct PoolList
    {
        Pool head;  // ring sentinel; head.next is the most recently used pool
    };

    void* AllocateInPool(Pool* pool, size_t rounded, int align);
    void* AllocateLarge(size_t size, int align);
    Pool* CreatePool(size_t request);
    void ReleasePool(Pool* pool);
    Pool* FindPool(const void* ptr);
    LargeAllocation* FindLarge(const void* ptr, LargeAllocation** previous);
    static void LinkFront(PoolList& list, Pool* pool);
    static void Unlink(Pool* pool);
    bool NeedsLock() const;

    uint32_t m_PoolSize;
    size_t m_SmallPoolThreshold;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    Mutex m_Mutex;
    bool m_UseLocking;
    LargeAllocation* m_LargeAllocations;
};

// The system heap for the new and delete operators; its ownership answers come from its
// own record of the blocks it handed out, never from the C library.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) override;
    size_t BlockSize(const void* ptr) override;

private:
    class BlockTable* m_Blocks;
};

// A bump allocator over one private block, released in stack order; what does not fit
// overflows to the allocator of kMemTempJobAlloc of its router. Used by one thread only.
class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t size, const char* name, MemoryRouter* router = GetMemoryRouter());
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) override;
    size_t BlockSize(const void* ptr) override;
    // Regrows the block after a frame that overflowed, once nothing is live.
    void EndOfFrame(bool final) override;
    // Only while the stack is empty.
    void Resize(size_t size);

    // The first size of 1, 2, 4 ... 1 MiB, 2 MiB, 3 MiB ... at or above `needed`.
    static size_t RegrowSize(size_t needed);
    size_t StackSize() const { return m_BlockSize; }
    const void* Top() const { return m_Top; }
    size_t OverflowBytes() const { return m_OverflowBytes; }
    size_t PeakOverflowBytes() const { return m_PeakOverflowBytes; }

private:
    struct Header
    {
        char* previousTop;
        uint32_t sizeWord;  // (size * 2) | freed
        uint32_t unused;
    };
    static Header* HeaderOf(const void* ptr);
    bool InBlock(const void* ptr) const;
    BaseAllocator* OverflowAllocator();
    void Release(void* ptr);

    char* m_Block;
    size_t m_BlockSize;
    char* m_Top;
    size_t m_OverflowBytes;
    size_t m_PeakOverflowBytes;
    MemoryRouter* m_Router;
};

// Reaches the calling thread's StackAllocator. One instance per process: the thread-local
// value is shared.
template <class T>
class TLSAllocator : public BaseAllocator
{
public:
    TLSAllocator(const char* name, MemoryRouter* router = GetMemoryRouter());
    ~TLSAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) override;
    size_t BlockSize(const void* ptr) override;
    bool IsSearchable() override;
    size_t UsedBytes() const override;
    size_t TotalBytes() const override;
    size_t OverheadBytes() const override;
    size_t PeakBytes() const override { return 0; }
    int AllocationCount() const override { return 0; }
    void AttachThread(StackAllocator* stack) override;
    void DetachThread() override;
    void EndOfFrame(bool final) override;

    T* CurrentStack();
    static const int kMaxStacks = 128;

private:
    T* m_Stacks[kMaxStacks];
    MemoryRouter* m_Router;
};

// Memory that lives for one job: blocks bumped with atomic operations by every job thread
// at once, a block recycled once all of its allocations are freed, and what does not fit
// overflowing to kMemTempOverflow of its router.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name, MemoryRouter* router = GetMemoryRouter());
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) override;
    size_t BlockSize(const void* ptr) override;
    size_t UsedBytes() const override;
    size_t TotalBytes() const override;
    size_t PeakBytes() const override { return 0; }
    size_t OverheadBytes() const override { return 0; }
    int AllocationCount() const override { return 0; }

    // Called with the mutex held (or from the constructor).
    bool SwitchToFreeBlock();

    static constexpr uint32_t kLiveMagic = 0xCACEF00D;
    static constexpr uint32_t kFreedMagic = 0xCDCDCDCD;
    struct Header
    {
        uint64_t size;
        uint32_t placement;  // (user - raw) * 512 | (block index & 255) * 2 | overflow
        uint32_t magic;
    };
    int CurrentBlock() const { return __atomic_load_n(&m_CurrentBlock, __ATOMIC_SEQ_CST); }
    int BlockCount() const { return __atomic_load_n(&m_BlockCount, __ATOMIC_SEQ_CST); }
    int OverflowCount() const { return __atomic_load_n(&m_OverflowCount, __ATOMIC_SEQ_CST); }

private:
    struct Record
    {
        char* memory;
        int32_t used;
        int32_t live;
    };
    void* Overflow(size_t need, size_t size, int align);

    Record* m_Blocks;
    int m_CurrentBlock;
    int m_BlockCount;
    int m_OverflowCount;
    int m_BlockSize;
    int m_MaxBlocks;
    Mutex m_Mutex;
    MemoryRouter* m_Router;
};

extern template class TLSAllocator<StackAllocator>;
extern template class OlvexDefaultAllocator<LowLevelAllocator>;
extern template class DynamicHeapAllocator<LowLevelAllocator>;
