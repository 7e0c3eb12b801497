/*
 * Routes labelled allocations and frees, and the process-wide new and delete, to an allocator
 * chosen by label. In allocator mode the router's label table names that allocator, and flags on
 * each entry let the entry points skip the general path. In direct mode each block comes from the
 * low-level allocator, and a block table remembers its size and label. Until the main thread makes
 * the standard allocators, and again after it releases them, allocator mode serves requests from a
 * fallback heap. A free with a label that is not temporary tries the label's allocator first, then
 * searches for the owner.
 */
#include "Services/Memory/MemoryRouter.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/Allocators.h"
#include "Services/Memory/BlockTable.h"
#include "Services/Memory/DefaultAllocator_local.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Expands the label list into strings, so the names keep the list's order and a label's value is
// the index of its own name.
#define OLVEX_MEMORY_LABEL_NAME_(name) #name,
const char* const kLabelNames[] = {OLVEX_MEMORY_LABELS(OLVEX_MEMORY_LABEL_NAME_)};
#undef OLVEX_MEMORY_LABEL_NAME_
// MemoryLabelName checks a label against kMemLabelCount only, so a shorter table would be read
// past its end.
static_assert(sizeof(kLabelNames) / sizeof(kLabelNames[0]) == kMemLabelCount, "one name per label");

const int kAccountingSlots = kMemLabelCount + 1;  // the last one counts every custom label
const size_t kMainThreadStackSize = 1024 * 1024;
const size_t kThreadStackSize = 64 * 1024;
const uint32_t kFallbackPoolSize = 1024 * 1024;
// Freed object blocks the object label keeps for the next load: about a 100,000-object scene.
const size_t kObjectHeapKeepBytes = 16 * 1024 * 1024;

#if defined(OLVEX_SANITIZER_BUILD)
// In direct mode the flags that lead to the inline paths are never set, so each allocation passes
// through AllocateDirect and is recorded.
const MemoryRouterMode kProcessRouterMode = MemoryRouterMode::Direct;
#else
const MemoryRouterMode kProcessRouterMode = MemoryRouterMode::Allocators;
#endif

// Rounds an alignment up to a multiple of 16: 1 to 16 give 16, 24 gives (23 | 15) + 1 = 32, and 32
// stays 32. A power of two above 16 is unchanged. The input must be at least 1, since 0 comes out
// as 0.
int NormalizeAlignment(int align)
{
    return ((align - 1) | 15) + 1;
}

typedef OlvexDefaultAllocator<LowLevelAllocator> DefaultHeap;
// Beside the label flags of the router: a label that goes straight to its allocator, that
// allocator a default heap with home lists, whose home pop LabelAlloc takes inline.
const uint32_t kDefaultHeapLabelFlag = 16;

// The default heap whose home lists may serve a request of a built-in label inline: the label's
// heap for sizes 1 to the largest listed and alignments 1 to 16 (raised to 16), else null. The
// label table's entry type is deduced: it is the router's own.
template <class LabelEntries>
inline __attribute__((always_inline)) DefaultHeap* HeapForPop(const LabelEntries& labels, MemoryLabel label,
                                                              size_t size, int align)
{
    // The unsigned casts fold two tests into one: a negative label turns into a huge value and
    // fails. Likewise size 0 wraps around in size - 1 and alignment 0 in align - 1, so both are
    // left to the full path, which raises size 0 to 1.
    if (static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount) &&
        (labels[label].flags & kDefaultHeapLabelFlag) && size - 1 < DefaultHeap::kLargestCachedBlock &&
        static_cast<unsigned>(align - 1) < 16u) [[likely]]
    {
        BaseAllocator* heap = labels[label].allocator;
        if (!heap)
            __builtin_unreachable();  // a flagged label always has its heap
        // The downcast holds because CreateStandardAllocators sets the flag only on entries whose
        // allocator is one of its default heaps. A flag set for another allocator type would make
        // this cast wrong.
        return static_cast<DefaultHeap*>(heap);
    }
    return nullptr;
}

// LabelAlloc's request when that heap's home list is empty or does not serve this thread: what
// the heap's Allocate does after its pop, and, as for any refused request of a label that is not
// temporary, the report.
__attribute__((noinline)) void* AllocateInLabelHeap(MemoryRouter* router, DefaultHeap* heap, size_t size,
                                                    MemoryLabel label, const char* file, int line)
{
    // HeapForPop lets through alignments up to 16 only, so asking for 16 satisfies every request
    // that gets here.
    if (void* block = heap->AllocateUnlisted(size, 16))
        return block;
    router->ReportOutOfMemory(size, 16, label, line, file);
    return nullptr;
}

// Negative labels are counted in the last slot too, together with the custom ones, so the result
// is a valid index for any label.
int AccountingSlot(MemoryLabel label)
{
    return label >= 0 && label < kMemLabelCount ? label : kMemLabelCount;
}

alignas(MemoryRouter) unsigned char g_RouterStorage[sizeof(MemoryRouter)];
}

// The books of direct mode: the table maps a live block to its size and label, and the arrays hold
// totals per accounting slot. The counters are updated one by one with relaxed atomics, so a
// reader may see used and count from slightly different moments.
struct MemoryRouter::DirectState
{
    BlockTable blocks;
    size_t used[kAccountingSlots] = {};
    size_t peak[kAccountingSlots] = {};
    int count[kAccountingSlots] = {};
};

// An accounting slot can be passed as a label: the last slot equals kMemLabelCount and so prints
// as "Custom".
const char* MemoryLabelName(MemoryLabel label)
{
    if (label >= kMemLabelCount)
        return "Custom";
    if (label < 0)
        return "Invalid";
    return kLabelNames[label];
}

namespace
{
MemoryRouter* g_Router;  // published once built

// The router once built, else null.
MemoryRouter* BuiltRouter()
{
    // The acquire load pairs with the release store in BuildMemoryRouter: a thread that sees the
    // pointer also sees the finished router behind it.
    return __atomic_load_n(&g_Router, __ATOMIC_ACQUIRE);
}

// Threads that arrive together wait on the guard of the static local, so one router is built and
// each of them stores the same pointer. The constructor must not allocate through a label or
// operator new: that would come back here while the static is still being initialised.
__attribute__((noinline, cold)) MemoryRouter* BuildMemoryRouter()
{
    // Built on first use, in static storage, and never destroyed: static destructors may
    // still free through it.
    static MemoryRouter* router = new (g_RouterStorage) MemoryRouter(kProcessRouterMode);
    __atomic_store_n(&g_Router, router, __ATOMIC_RELEASE);
    return router;
}
}

// Every labelled allocation asks for the router: after the first, one load.
MemoryRouter* GetMemoryRouter()
{
    if (MemoryRouter* router = BuiltRouter()) [[likely]]
        return router;
    return BuildMemoryRouter();
}

// Leaves a router that can already serve requests: every label points to the fallback heap, or, in
// direct mode, the block table is ready. The standard allocators come later, from
// InitThreadTempAllocator on the main thread.
MemoryRouter::MemoryRouter(MemoryRouterMode mode)
    : m_Mode(mode)
    , m_AllocatorCount(0)
    , m_StandardAllocatorsCreated(false)
    , m_Initialized(false)
    , m_ThreadTemp(nullptr)
    , m_Fallback(nullptr)
    , m_Allocators()
    , m_CustomFreeHead(0)
    , m_Direct(nullptr)
    , m_RegionUsed(0)
{
    // Chains the empty custom slots by index: slot 0 holds 1, slot 1 holds 2, and so on. A value
    // up to kCustomLabelSlots is therefore a link and a larger one is an allocator's address,
    // which is how the lookups tell them apart.
    for (int i = 0; i < kCustomLabelSlots; ++i)
        m_CustomSlots[i] = static_cast<uintptr_t>(i + 1);
    m_Fallback = CreateInRegion<DynamicHeapAllocator<LowLevelAllocator>>(kFallbackPoolSize, size_t(0), true,
                                                                          static_cast<void*>(nullptr), "ALLOC_FALLBACK");
    for (int i = 0; i < kMemLabelCount; ++i)
        m_Labels[i] = LabelEntry{m_Fallback, 0};
    // These flags last as long as the router. ReleaseThreadAllocators clears the other flags but
    // leaves this one.
    m_Labels[kMemTempAlloc].flags = kTemporaryLabelFlag;
    m_Labels[kMemTempJobAlloc].flags = kTemporaryLabelFlag;
    m_Labels[kMemTempOverflow].flags = kTemporaryLabelFlag;
    if (m_Mode == MemoryRouterMode::Direct)
        m_Direct = CreateInRegion<DirectState>();
    // The fallback heap and the direct state lie below this mark. ReleaseThreadAllocators rewinds
    // to it, which gives back the space of the standard allocators and keeps those two.
    m_RegionMark = m_RegionUsed;
}

// The objects were made by placement new in the region, so their destructors have to be called by
// hand. The thread's temporary allocator goes first, then the others in reverse order of creation,
// with the fallback heap and the direct state last.
MemoryRouter::~MemoryRouter()
{
    if (m_ThreadTemp)
    {
        m_ThreadTemp->DetachThread();
        m_ThreadTemp->~BaseAllocator();
    }
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
        m_Allocators[i]->~BaseAllocator();
    m_Fallback->~BaseAllocator();
    if (m_Direct)
        m_Direct->~DirectState();
}

// Hands out the region front to back, rounding each start up to 16: with 40 bytes used, a request
// for 100 starts at 48 and leaves 148 used. Running out traps at once, so a new or larger standard
// allocator may need a larger kRegionSize. There is no lock; it runs during construction and
// set-up only.
void* MemoryRouter::PlaceInRegion(size_t size)
{
    size_t start = (m_RegionUsed + 15) & ~size_t(15);
    if (start + size > kRegionSize)
        __builtin_trap();
    m_RegionUsed = start + size;
    return m_Region + start;
}

// The arguments are passed by value, so a constructor that keeps a reference to one would be left
// with a dead copy. Whoever creates an object here must also call its destructor, as the region
// only rewinds its offset.
template <class T, class... Args>
T* MemoryRouter::CreateInRegion(Args... args)
{
    return new (PlaceInRegion(sizeof(T))) T(args...);
}

bool MemoryRouter::IsTemporaryLabel(MemoryLabel label) const
{
    return label >= 0 && label < kMemLabelCount && (m_Labels[label].flags & kTemporaryLabelFlag) != 0;
}

// Gives null where no allocator is named, and always in direct mode. Custom labels start right
// after the built-in ones, so label kMemLabelCount + 3 is slot 3; a slot that still holds a free
// link counts as unfilled.
BaseAllocator* MemoryRouter::AllocatorForLabel(MemoryLabel label)
{
    if (m_Mode == MemoryRouterMode::Direct)
        return nullptr;
    if (label >= 0 && label < kMemLabelCount)
        return m_Labels[label].allocator;
    int slot = label - kMemLabelCount;
    if (slot >= 0 && slot < kCustomLabelSlots && m_CustomSlots[slot] > static_cast<uintptr_t>(kCustomLabelSlots))
        return reinterpret_cast<BaseAllocator*>(m_CustomSlots[slot]);
    return nullptr;
}

BaseAllocator* MemoryRouter::LabelAllocator(MemoryLabel label)
{
    // A label that names no allocator (a negative id, an unfilled custom slot) is served as Default.
    BaseAllocator* allocator = AllocatorForLabel(label);
    return allocator ? allocator : m_Labels[kMemDefault].allocator;
}

// Points every label at the default heap first and then overrides some of them, so a label not
// named below stays with Default. The flags come last because they depend on the final allocator
// of each entry. Direct mode only notes that set-up has happened and leaves m_ThreadTemp null.
void MemoryRouter::CreateStandardAllocators()
{
    m_StandardAllocatorsCreated = true;
    m_Initialized = true;
    if (m_Mode == MemoryRouterMode::Direct)
        return;

    DefaultHeap* defaultAllocator = CreateInRegion<DefaultHeap>("ALLOC_DEFAULT");
    m_Allocators[m_AllocatorCount++] = defaultAllocator;
    for (int i = 0; i < kMemLabelCount; ++i)
        m_Labels[i].allocator = defaultAllocator;

    // This allocator is kept out of m_Allocators, so code that walks that list has to handle
    // m_ThreadTemp separately, as the frame end, the release and the owner search do.
    m_ThreadTemp = CreateInRegion<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD", this);
    m_Labels[kMemTempAlloc].allocator = m_ThreadTemp;

    BaseAllocator* job = CreateInRegion<ThreadsafeLinearAllocator>(262144, 64, "ALLOC_TEMP_JOB", this);
    m_Allocators[m_AllocatorCount++] = job;
    m_Labels[kMemTempJobAlloc].allocator = job;

    BaseAllocator* newDelete = CreateInRegion<IphoneNewLabelAllocator>();
    m_Allocators[m_AllocatorCount++] = newDelete;
    m_Labels[kMemNewDelete].allocator = newDelete;

    DefaultHeap* gameObject = CreateInRegion<DefaultHeap>("ALLOC_GAMEOBJECT", kObjectHeapKeepBytes);
    m_Allocators[m_AllocatorCount++] = gameObject;
    m_Labels[kMemBaseObject].allocator = gameObject;

    DefaultHeap* gfx = CreateInRegion<DefaultHeap>("ALLOC_GFX");
    m_Allocators[m_AllocatorCount++] = gfx;
    for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                              kMemBatchedGeometry, kMemTexture})
        m_Labels[label].allocator = gfx;

    DefaultHeap* profiler = CreateInRegion<DefaultHeap>("ALLOC_PROFILER");
    m_Allocators[m_AllocatorCount++] = profiler;
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_Labels[label].allocator = profiler;

    // Only a heap whose home lists could be made is flagged: the inline pop does not test for them.
    const DefaultHeap* const heaps[] = {defaultAllocator, gameObject, gfx, profiler};
    for (LabelEntry& entry : m_Labels)
    {
        if (entry.flags & kTemporaryLabelFlag)
        {
            // Temporary labels may allocate directly but not free directly: a TempAlloc block may
            // have come from Default, so Deallocate has to decide where it goes.
            entry.flags |= kAllocatesDirectlyFlag;
            continue;
        }
        entry.flags |= kAllocatesDirectlyFlag | kFreesDirectlyFlag;
        for (const DefaultHeap* heap : heaps)
        {
            // Entries are matched by address, so labels left on the default heap are flagged along
            // with the overridden ones. The label of new and delete matches none of these heaps
            // and goes without the inline pop.
            if (entry.allocator == heap && heap->HasHomeLists())
                entry.flags |= kDefaultHeapLabelFlag;
        }
    }
}

// A built-in label in allocator mode, once the standard allocators are made, goes straight to
// its allocator (the thread's stack for TempAlloc): the checks of the full path would all pass.
// The flag is set and cleared with the allocators, at start-up and shutdown.
inline __attribute__((always_inline)) void* MemoryRouter::AllocateLabelled(size_t size, int align, MemoryLabel label,
                                                                          int options, const char* file, int line)
{
    if (static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount) &&
        (m_Labels[label].flags & kAllocatesDirectlyFlag)) [[likely]]
    {
        // A request for no bytes still gets a block: size 0 with alignment 1 reaches the allocator
        // as 1 and 16.
        size = size ? size : 1;
        align = NormalizeAlignment(align);
        if (void* block = m_Labels[label].allocator->Allocate(size, align)) [[likely]]
            return block;
        return Unserved(size, align, label, options, file, line);
    }
    return AllocateUnrouted(size, align, label, options, file, line);
}

// A request the label's allocator refused (or, for TempAlloc, a thread without a stack): a
// TempAlloc one is tried as Default; what is still refused is reported unless asked for null.
__attribute__((noinline)) void* MemoryRouter::Unserved(size_t size, int align, MemoryLabel label, int options,
                                                       const char* file, int line)
{
    if (label == kMemTempAlloc)
    {
        // The label itself is changed, so a report that follows names Default, the last allocator
        // tried.
        label = kMemDefault;
        if (void* block = LabelAllocator(label)->Allocate(size, align))
            return block;
    }
    if (!(options & kAllocReturnNullOnFailure))
        ReportOutOfMemory(size, align, label, line, file);
    return nullptr;
}

void* MemoryRouter::Allocate(size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    return AllocateLabelled(size, align, label, options, file, line);
}

// Takes what the direct flag does not cover: direct mode, custom and negative labels, and any
// label while the standard allocators do not exist.
__attribute__((noinline)) void* MemoryRouter::AllocateUnrouted(size_t size, int align, MemoryLabel label, int options,
                                                               const char* file, int line)
{
    if (size == 0)
        size = 1;
    align = NormalizeAlignment(align);
    if (m_Mode == MemoryRouterMode::Direct)
        return AllocateDirect(size, align, label, options, file, line);
    // The fallback's answer is returned as it is: a null at this stage does not pass through
    // Unserved and is not reported.
    if (!m_Initialized)
        return m_Fallback->Allocate(size, align);

    if (BaseAllocator* allocator = label == kMemTempAlloc ? m_ThreadTemp : LabelAllocator(label))
    {
        if (void* block = allocator->Allocate(size, align))
            return block;
    }
    return Unserved(size, align, label, options, file, line);
}

void MemoryRouter::Deallocate(void* ptr, MemoryLabel label)
{
    if (!ptr)
        return;
    // The label is only a first guess here. An allocator that does not own the block refuses it,
    // and FreeUnowned then looks for the real owner, so a block allocated under another label is
    // still freed.
    if (static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount) &&
        (m_Labels[label].flags & kFreesDirectlyFlag)) [[likely]]
    {
        if (!m_Labels[label].allocator->DeallocateIfOwned(ptr))
            FreeUnowned(ptr);
        return;
    }
    if (m_Mode == MemoryRouterMode::Direct)
    {
        DeallocateDirect(ptr);
        return;
    }
    if (!m_Initialized)
    {
        FreeUnowned(ptr);
        return;
    }
    if (IsTemporaryLabel(label))
    {
        // The other temporary labels hand the pointer straight to their allocator without asking
        // whether it owns it, so the block must really have come from there.
        if (label != kMemTempAlloc)
        {
            LabelAllocator(label)->Deallocate(ptr);
            return;
        }
        // If the temporary allocator cannot be searched, the block is freed as Default, the label
        // that Unserved turns to when TempAlloc is refused.
        if (m_ThreadTemp && m_ThreadTemp->IsSearchable())
        {
            m_ThreadTemp->Deallocate(ptr);
            return;
        }
        label = kMemDefault;
    }
    if (!LabelAllocator(label)->DeallocateIfOwned(ptr))
        FreeUnowned(ptr);
}

void MemoryRouter::FreeUnowned(void* ptr)
{
    if (!ptr)
        return;
    if (m_Mode == MemoryRouterMode::Direct)
    {
        DeallocateDirect(ptr);
        return;
    }
    // A pointer without an owner is taken for a C library block only while the standard allocators
    // exist. Outside that time it is left alone: after shutdown it may belong to a heap already
    // destroyed, and free must not be given such a pointer.
    if (BaseAllocator* owner = FindOwningAllocator(ptr))
        owner->Deallocate(ptr);
    else if (m_Initialized)
        free(ptr);
}

// Asks the allocators one after another, so the cost grows with the number of filled custom slots.
// Null means that none of them owns the pointer, and in direct mode it is the only answer.
BaseAllocator* MemoryRouter::FindOwningAllocator(const void* ptr)
{
    if (m_Mode == MemoryRouterMode::Direct)
        return nullptr;
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        if (m_Allocators[i]->IsSearchable() && m_Allocators[i]->Owns(ptr))
            return m_Allocators[i];
    }
    if (m_Fallback->Owns(ptr))
        return m_Fallback;
    {
        // The lock covers the walk over the slots, not the use of the result. A custom allocator
        // must therefore stay alive while blocks of it are being freed or resized.
        ScopedMutexLock lock(m_Mutex);
        for (int i = 0; i < kCustomLabelSlots; ++i)
        {
            if (m_CustomSlots[i] > static_cast<uintptr_t>(kCustomLabelSlots))
            {
                BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(m_CustomSlots[i]);
                if (allocator->Owns(ptr))
                    return allocator;
            }
        }
    }
    if (m_ThreadTemp && m_ThreadTemp->Owns(ptr))
        return m_ThreadTemp;
    return nullptr;
}

// A null pointer makes this an allocation and size 0 makes it a free, so a null result for size 0
// is not a failure.
void* MemoryRouter::Reallocate(void* ptr, size_t size, int align, MemoryLabel label, int options, const char* file,
                               int line)
{
    if (!ptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    align = NormalizeAlignment(align);
    if (m_Mode == MemoryRouterMode::Direct)
        return ReallocateDirect(ptr, size, align, label, options, file, line);
    // There is no ownership test at this stage, so the pointer must be a block of the fallback
    // heap.
    if (!m_Initialized)
        return m_Fallback->Reallocate(ptr, size, align);

    // A temporary block that its allocator cannot resize moves to Default. For a TempAlloc block
    // too large for its stack, the default heap disowns the pointer, the owner search finds the
    // temporary allocator, and the contents are copied into a new block of the default heap.
    if (IsTemporaryLabel(label))
    {
        BaseAllocator* temporary = label == kMemTempAlloc ? m_ThreadTemp : LabelAllocator(label);
        if (temporary)
        {
            if (void* block = temporary->Reallocate(ptr, size, align))
                return block;
        }
        label = kMemDefault;
    }

    BaseAllocator* allocator = LabelAllocator(label);
    if (allocator->Owns(ptr))
    {
        if (void* block = allocator->Reallocate(ptr, size, align))
            return block;
        if (!(options & kAllocReturnNullOnFailure))
            ReportOutOfMemory(size, align, label, line, file);
        return nullptr;
    }

    BaseAllocator* owner = FindOwningAllocator(ptr);
    if (!owner)
        return realloc(ptr, size);  // a block of the C library, as FreeUnowned assumes
    void* block = Allocate(size, align, label, options, file, line);
    if (!block)
        return nullptr;
    size_t oldSize = owner->BlockSize(ptr);
    // Copies the smaller of the two sizes: growing from 100 to 200 copies 100 bytes, shrinking
    // from 200 to 50 copies 50. The old block is freed only after this, so it is still intact if
    // the allocation above fails.
    memcpy(block, ptr, oldSize < size ? oldSize : size);
    FreeUnowned(ptr);
    return block;
}

void* MemoryRouter::AllocateDirect(size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    void* block = LowLevelAllocator::AlignedMalloc(size, static_cast<size_t>(align));
    // A block that cannot be recorded is given back and treated as out of memory. Left unrecorded,
    // it would later be mistaken for a C library block by DeallocateDirect.
    if (block && !m_Direct->blocks.Insert(block, size, label))
    {
        LowLevelAllocator::Free(block);
        block = nullptr;
    }
    if (!block)
    {
        if (!(options & kAllocReturnNullOnFailure))
            ReportOutOfMemory(size, align, label, line, file);
        return nullptr;
    }
    int slot = AccountingSlot(label);
    size_t used = __atomic_add_fetch(&m_Direct->used[slot], size, __ATOMIC_RELAXED);
    __atomic_add_fetch(&m_Direct->count[slot], 1, __ATOMIC_RELAXED);
    size_t peak = __atomic_load_n(&m_Direct->peak[slot], __ATOMIC_RELAXED);
    // Raises the peak without a lock. A failed exchange reloads peak, so with used at 300 and a
    // peak of 250, a thread that stores 320 first ends the loop, while a lower value leads to
    // another try.
    while (used > peak && !__atomic_compare_exchange_n(&m_Direct->peak[slot], &peak, used, true, __ATOMIC_RELAXED,
                                                       __ATOMIC_RELAXED))
    {
    }
    return block;
}

void MemoryRouter::DeallocateDirect(void* ptr)
{
    BlockTable::Entry entry;
    // The entry is removed before the memory is released. In the other order another thread could
    // receive the same address and record it, and this call would then remove that thread's entry.
    if (!m_Direct->blocks.Remove(ptr, &entry))
    {
        free(ptr);  // not ours: a block of the C library
        return;
    }
    // The slot comes from the recorded label, not from the caller, so the totals balance even if a
    // block is freed under a different label.
    int slot = AccountingSlot(entry.label);
    __atomic_sub_fetch(&m_Direct->used[slot], entry.size, __ATOMIC_RELAXED);
    __atomic_sub_fetch(&m_Direct->count[slot], 1, __ATOMIC_RELAXED);
    LowLevelAllocator::Free(ptr);
}

// A recorded block is always moved, even to shrink it. Both blocks count for a moment: going from
// 100 to 200 bytes takes the label's use to 300 before it settles at 200, and the peak can show
// that. On failure the old block stays valid.
void* MemoryRouter::ReallocateDirect(void* ptr, size_t size, int align, MemoryLabel label, int options,
                                     const char* file, int line)
{
    BlockTable::Entry old;
    if (!m_Direct->blocks.Find(ptr, &old))
        return realloc(ptr, size);
    void* block = AllocateDirect(size, align, label, options, file, line);
    if (!block)
        return nullptr;
    memcpy(block, ptr, old.size < size ? old.size : size);
    DeallocateDirect(ptr);
    return block;
}

// Totals per label exist in direct mode only; allocator mode answers 0. Every custom label gets
// the same shared total.
size_t MemoryRouter::LabelUsedBytes(MemoryLabel label) const
{
    return m_Direct ? __atomic_load_n(&m_Direct->used[AccountingSlot(label)], __ATOMIC_RELAXED) : 0;
}

int MemoryRouter::LabelAllocationCount(MemoryLabel label) const
{
    return m_Direct ? __atomic_load_n(&m_Direct->count[AccountingSlot(label)], __ATOMIC_RELAXED) : 0;
}

// The first call on the main thread also creates the standard allocators and, for size 0, picks
// the larger default stack. A thread that calls before then gets no stack, because m_ThreadTemp is
// still null; the same goes for any thread in direct mode.
void MemoryRouter::InitThreadTempAllocator(size_t size)
{
    size_t defaultSize = kThreadStackSize;
    if (IsMainThread() && !m_StandardAllocatorsCreated)
    {
        CreateStandardAllocators();
        defaultSize = kMainThreadStackSize;
    }
    if (!m_ThreadTemp)
        return;
    if (size == 0)
        size = defaultSize;
    // The stack's control object comes from the manager label, not from temporary memory, since
    // this thread may have no stack yet.
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, 0, __FILE__, 865);
    if (!memory)
        return;
    StackAllocator* stack = new (memory) StackAllocator(size, "ALLOC_TEMP_THREAD", this);
    m_ThreadTemp->AttachThread(stack);
}

// On other threads this only detaches their share of each allocator. On the main thread it takes
// down all the standard allocators, and the label table is rewritten without a lock, so no other
// thread may still be allocating or freeing.
void MemoryRouter::ReleaseThreadAllocators()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->DetachThread();
    if (!IsMainThread())
    {
        if (m_ThreadTemp)
            m_ThreadTemp->DetachThread();
        return;
    }
    if (m_ThreadTemp)
    {
        m_ThreadTemp->DetachThread();
        m_ThreadTemp->~BaseAllocator();
        m_ThreadTemp = nullptr;
    }
    m_Initialized = false;
    m_StandardAllocatorsCreated = false;
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    for (int i = 0; i < kMemLabelCount; ++i)
    {
        // Labels return to the fallback heap, so code that runs after shutdown can still allocate.
        m_Labels[i].allocator = m_Fallback;
        m_Labels[i].flags &= ~(kAllocatesDirectlyFlag | kFreesDirectlyFlag | kDefaultHeapLabelFlag);
    }
    // With the offset rewound and the flags reset, a later InitThreadTempAllocator on the main
    // thread can build the set again in the same space.
    m_RegionUsed = m_RegionMark;
}

void MemoryRouter::EndOfFrame(bool final)
{
    if (m_ThreadTemp)
        m_ThreadTemp->EndOfFrame(final);
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->EndOfFrame(final);
}

void MemoryRouter::ThreadTempEndOfFrame()
{
    if (m_ThreadTemp)
        m_ThreadTemp->EndOfFrame(false);
}

void MemoryRouter::ResizeThreadTempAllocator(size_t size)
{
    if (StackAllocator* stack = CurrentThreadStack())
        stack->Resize(size);
}

// Direct mode prints one line per label that has live blocks, and a label whose blocks are all
// freed is left out, whatever its peak. Used stands in for reserved there. Allocator mode lists
// m_Allocators, so the fallback heap, custom allocators and the thread's temporary allocator do
// not appear.
void MemoryRouter::AppendMemoryOverview(std::string& text)
{
    text += FormatToString("Memory overview\n\n");
    if (m_Mode == MemoryRouterMode::Direct)
    {
        for (int slot = 0; slot < kAccountingSlots; ++slot)
        {
            if (__atomic_load_n(&m_Direct->count[slot], __ATOMIC_RELAXED) == 0)
                continue;
            size_t used = __atomic_load_n(&m_Direct->used[slot], __ATOMIC_RELAXED);
            text += FormatToString("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", MemoryLabelName(slot), used,
                                   __atomic_load_n(&m_Direct->peak[slot], __ATOMIC_RELAXED), used);
        }
        return;
    }
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* a = m_Allocators[i];
        text += FormatToString("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(), a->UsedBytes(),
                               a->PeakBytes(), a->TotalBytes());
    }
}

// Prints and logs the failure, then returns: whether it is fatal is up to the caller, as in
// NewOrDie.
void MemoryRouter::ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file)
{
    std::string text;
    // One reservation up front keeps the string from growing step by step as the overview is
    // appended.
    text.reserve(30720);
    text += FormatToString("Could not allocate memory: System out of memory!\n");
    text += FormatToString("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, align,
                           MemoryLabelName(label));
    text += FormatToString("Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    AppendMemoryOverview(text);
    ConsolePrintf("%s", text.c_str());
    ReportLogEntry(text.c_str(), 0, "", 980, kLogModeOutOfMemory, 0, 0, nullptr);
}

void ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file)
{
    GetMemoryRouter()->ReportOutOfMemory(size, align, label, line, file);
}

void AppendMemoryOverview(std::string& text)
{
    GetMemoryRouter()->AppendMemoryOverview(text);
}

// Size 0 asks for the default stack size. In allocator mode, allocations made before this call
// come from the fallback heap.
void InitMainThreadTempAllocator()
{
    GetMemoryRouter()->InitThreadTempAllocator(0);
}

void ReleaseCurrentThreadAllocators()
{
    GetMemoryRouter()->ReleaseThreadAllocators();
}

// Also where LabelAlloc sends every request that is not one for a heap's pop.
__attribute__((noinline)) void* LabelAllocEx(size_t size, int align, MemoryLabel label, int options, const char* file,
                                             int line)
{
    return GetMemoryRouter()->AllocateLabelled(size, align, label, options, file, line);
}

// The router's storage is zero until the router is built in it: a label's flags read from it
// are clear until then, so the labelled entry points need not load and test the router pointer.
MemoryRouter* RouterInStorage()
{
    // The result is never null and does not prove that the router exists. Only a set label flag
    // proves that, so the flags have to be tested before anything else is used through this
    // pointer.
    return std::launder(reinterpret_cast<MemoryRouter*>(g_RouterStorage));
}

// The object shells' entry points. A request a label's default heap can take from its home list
// is that pop, inline, saving no registers and needing no frame: everything else (the router's
// first use too) is one jump away, the caller's arguments still in their registers.
template <class Miss>
inline __attribute__((always_inline)) void* MemoryRouter::LabelAllocPoppingFirst(size_t size, MemoryLabel label,
                                                                                 int align, Miss miss)
{
    if (DefaultHeap* heap = HeapForPop(RouterInStorage()->m_Labels, label, size, align)) [[likely]]
    {
        if (void* block = heap->AllocateFromExistingHomeList(size)) [[likely]]
            return block;
    }
    return miss();
}

// Repeats the test of the inline path, which passes on nothing but its arguments, to tell two
// misses apart. An eligible request whose list gave nothing goes to the heap's slower path;
// anything else goes to LabelAllocEx, which builds the router if needed.
__attribute__((noinline)) void* MemoryRouter::LabelAllocMissed(size_t size, MemoryLabel label, int align,
                                                               const char* file, int line)
{
    MemoryRouter* router = RouterInStorage();
    if (DefaultHeap* heap = HeapForPop(router->m_Labels, label, size, align))
        return AllocateInLabelHeap(router, heap, size, label, file, line);
    return LabelAllocEx(size, align, label, 0, file, line);
}

// The call site passes one pointer, and file and line are read from it only here, so a successful
// pop never touches them.
__attribute__((noinline)) void* MemoryRouter::LabelAlloc16Missed(size_t size, MemoryLabel label,
                                                                 const AllocationSite* site)
{
    return LabelAllocMissed(size, label, 16, site->file, site->line);
}

// The unnamed int is ignored, and a miss is passed on with options 0, so a failure is reported
// before null is returned.
void* LabelAlloc(size_t size, MemoryLabel label, int, int align, const char* file, int line)
{
    return MemoryRouter::LabelAllocPoppingFirst(
        size, label, align, [&] { return MemoryRouter::LabelAllocMissed(size, label, align, file, line); });
}

void* LabelAlloc16(size_t size, MemoryLabel label, const AllocationSite* site)
{
    return MemoryRouter::LabelAllocPoppingFirst(size, label, 16,
                                                [&] { return MemoryRouter::LabelAlloc16Missed(size, label, site); });
}

void* LabelRealloc(void* ptr, size_t size, int align, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryRouter()->Reallocate(ptr, size, align, label, options, file, line);
}

void LabelFree(void* ptr, MemoryLabel label)
{
    GetMemoryRouter()->Deallocate(ptr, label);
}

void LabelFreeNoThrow(void* ptr, MemoryLabel label) noexcept
{
    GetMemoryRouter()->Deallocate(ptr, label);
}

// The process-wide operators. Running out of memory in the throwing forms is fatal: the
// failure is reported and the process ends, so they never return null.
namespace
{
void* NewOrDie(size_t size, int align, const char* file)
{
    // Asks for a quiet null so that the failure is reported once, here. This also covers a refusal
    // by the fallback heap, which is not reported on its own.
    MemoryRouter* router = GetMemoryRouter();
    void* block = router->Allocate(size, align, kMemNewDelete, kAllocReturnNullOnFailure, file, 0);
    if (!block)
    {
        router->ReportOutOfMemory(size, NormalizeAlignment(align), kMemNewDelete, 0, file);
        abort();
    }
    return block;
}

// Small alignments are raised to 16 and larger ones kept: 8 gives 16, 64 stays 64.
int OperatorAlignment(std::align_val_t align)
{
    size_t value = static_cast<size_t>(align);
    return value > 16 ? static_cast<int>(value) : 16;
}
}

void* operator new(size_t size)
{
    // The language requires a non-null pointer even for a new of zero bytes, so a small size is
    // requested instead.
    return NewOrDie(size == 0 ? 4 : size, 16, "Overloaded New");
}
void* operator new[](size_t size)
{
    return NewOrDie(size == 0 ? 4 : size, 16, "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t align)
{
    return NewOrDie(size == 0 ? 4 : size, OperatorAlignment(align), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t align)
{
    return NewOrDie(size == 0 ? 4 : size, OperatorAlignment(align), "Overloaded New[]");
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Unlike the throwing forms, this one returns null after the report instead of ending the
    // process. Size 0 is passed on as it is, and the router raises it to 1.
    return GetMemoryRouter()->Allocate(size, 16, kMemNewDelete, 0, "Overloaded New", 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryRouter()->Allocate(size, 16, kMemNewDelete, 0, "Overloaded New[]", 0);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return GetMemoryRouter()->Allocate(size, OperatorAlignment(align), kMemNewDelete, 0, "Overloaded New", 0);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return GetMemoryRouter()->Allocate(size, OperatorAlignment(align), kMemNewDelete, 0, "Overloaded New[]", 0);
}
// Every form of delete ends in the same call: size and alignment are dropped because the router
// finds the block from its address. A null pointer is ignored there, and a block that the
// new/delete allocator does not own is passed on to the owner search.
void operator delete(void* ptr) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, size_t) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, std::align_val_t) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, std::align_val_t) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
// The language calls the nothrow forms when a constructor throws inside a nothrow new expression,
// so they must release memory exactly as the plain ones do.
void operator delete(void* ptr, const std::nothrow_t&) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { GetMemoryRouter()->Deallocate(ptr, kMemNewDelete); }
