// Collector glue: start-up, allocation, finalizers, static constructors, threads and statics.

#include "Platform/Ravlet/Collector.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gc/gc_typed.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Runtime_local.h"
#include "Platform/Ravlet/UnhandledException.h"
#include "Services/Memory/MemoryRouter.h"

namespace rt {

namespace {

std::once_flag gCollectorOnce;
std::atomic<bool> gStarted{false};
std::thread::id gMainThread;
Domain gDomain{"Ravlet Root Domain"};
// Per-thread attachment record; holds no managed pointer (only native state).
thread_local ManagedThread* tCurrentThread = nullptr;
ManagedThread gMainManagedThread{&gDomain, true, {}};

// The attached threads, main thread included (native records only).
Mutex& ThreadListMutex()
{
    static auto* m = new Mutex();
    return *m;
}
std::vector<ManagedThread*>& ThreadList()
{
    static auto* list = new std::vector<ManagedThread*>();
    return *list;
}

void ListThread(ManagedThread* thread)
{
    ScopedMutexLock lock(ThreadListMutex());
    ThreadList().push_back(thread);
}

void UnlistThread(ManagedThread* thread)
{
    ScopedMutexLock lock(ThreadListMutex());
    std::vector<ManagedThread*>& list = ThreadList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == thread)
        {
            list[i] = list.back();
            list.pop_back();
            return;
        }
}

// Detaches a thread that ends still attached (one the runtime attached on the spot, or one that
// forgot): the collector would otherwise go on suspending a thread that no longer exists.
struct ThreadExitDetach
{
    bool armed = false;
    ~ThreadExitDetach()
    {
        if (armed && tCurrentThread != nullptr)
            DetachThread(tCurrentThread);
    }
};
thread_local ThreadExitDetach tThreadExit;

// --- Stress --------------------------------------------------------------------------------------
// Every object allocated under stress gets a long weak link (cleared only when the collector
// really frees the object, after finalization). At the end of each collection, still under the
// collector's lock so nothing can reuse the memory first, the objects whose links were cleared are
// zero-filled.
std::atomic<uint32_t> gStressEvery{0};
std::atomic<uint64_t> gStressCount{0};

struct StressEntry
{
    void* link;                // the object until the collector clears it; registered by address
    GC_hidden_pointer address; // hidden, so the table itself keeps nothing alive
    size_t bytes;              // 0 when the entry is free
};

class StressTable
{
public:
    void Track(void* object, size_t bytes)
    {
        StressEntry* entry = nullptr;
        {
            ScopedMutexLock lock(mutex_);
            entry = Take();
            if (entry == nullptr)
                return;
            entry->link = object;
            entry->address = GC_HIDE_POINTER(object);
            entry->bytes = bytes;
        }
        // Outside our lock: the collector calls ClearFreed with its own lock held.
        GC_register_long_link(&entry->link, object);
    }

    // Called by the collector, its lock held.
    void ClearFreed()
    {
        ScopedMutexLock lock(mutex_);
        for (StressEntry* chunk : chunks_)
            for (uint32_t i = 0; i < kChunkEntries; ++i)
            {
                StressEntry& e = chunk[i];
                if (e.bytes == 0 || e.link != nullptr)
                    continue;
                std::memset(GC_REVEAL_POINTER(e.address), 0, e.bytes);
                e.bytes = 0;
                e.address = 0;
                free_.push_back(&e);
            }
    }

private:
    static constexpr uint32_t kChunkEntries = 4096;

    StressEntry* Take()
    {
        if (free_.empty())
        {
            // Chunks never move or go away: the collector holds the links' addresses.
            auto* chunk = static_cast<StressEntry*>(
                OLVEX_MALLOC(kMemScriptingNativeRuntime, kChunkEntries * sizeof(StressEntry)));
            if (chunk == nullptr)
                return nullptr;
            std::memset(chunk, 0, kChunkEntries * sizeof(StressEntry));
            chunks_.push_back(chunk);
            for (uint32_t i = kChunkEntries; i-- > 0;)
                free_.push_back(&chunk[i]);
        }
        StressEntry* entry = free_.back();
        free_.pop_back();
        return entry;
    }

    Mutex mutex_;
    std::vector<StressEntry*> chunks_;
    std::vector<StressEntry*> free_;
};

StressTable& Stress()
{
    static auto* table = new StressTable();
    return *table;
}

void OnCollectionEvent(GC_EventType event)
{
    if (event == GC_EVENT_RECLAIM_END)
        Stress().ClearFreed();
}

void ApplyStress(uint32_t every)
{
    static std::once_flag hooked;
    if (every != 0)
        std::call_once(hooked, [] { GC_set_on_collection_event(&OnCollectionEvent); });
    gStressCount.store(0, std::memory_order_relaxed);
    gStressEvery.store(every, std::memory_order_release);
}

void ReadStressFromEnvironment()
{
    const char* text = std::getenv("OLVEX_GC_STRESS");
    if (text == nullptr || *text == '\0')
        return;
    char* end = nullptr;
    unsigned long every = std::strtoul(text, &end, 10);
    if (*end != '\0' || text[0] == '-' || every > 0xFFFFFFFFul)
    {
        RT_REPORT_ERROR("OLVEX_GC_STRESS must be a number of allocations, not '%s'; collector stress is off", text);
        return;
    }
    ApplyStress(static_cast<uint32_t>(every));
}

// Marking threads, the caller's included. The game's heap is small (about a thousand objects at a
// card table): waking a marker per core costs more than the marking itself there, while one
// helper still shares the marking of a large heap. GC_MARKERS in the environment overrides it.
constexpr unsigned kMarkerThreads = 2;

// Which writable data of loaded code the collector scans for references: the program's own and
// that of any library outside the system's folders (our code, if built shared), and the
// collector's own. The system's libraries (C and C++ runtimes, graphics driver, sound, network)
// hold managed objects only through handles, as malloc'd memory does, and their data -- several
// megabytes once the graphics driver is loaded -- would be scanned on every collection.
int ScanLibraryData(const char* path, void*, size_t)
{
    if (path == nullptr || path[0] == '\0' || std::strstr(path, "/libgc.so") != nullptr)
        return 1;
    static constexpr const char* kSystemFolders[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"};
    for (const char* folder : kSystemFolders)
        if (std::strncmp(path, folder, std::strlen(folder)) == 0)
            return 0;
    return 1;
}

void RunFinalizer(void* object, void*)
{
    try
    {
        static_cast<Object*>(object)->Finalize();
    }
    catch (const ManagedThrow& t)
    {
        // Nothing may unwind into the collector's frames.
        ReportUnhandledException(t.get());
    }
    catch (...)
    {
        RT_REPORT_ERROR("native exception in the finalizer of %s", static_cast<Object*>(object)->klass_->name);
    }
}

Mutex& StaticRootsMutex()
{
    static auto* m = new Mutex();
    return *m;
}
std::vector<StaticRoot>& StaticRootList()
{
    static auto* list = new std::vector<StaticRoot>();
    return *list;
}

Mutex& StaticConstructorMutex()
{
    static auto* m = new Mutex();
    return *m;
}

void AttachUnattachedThread()
{
    // The collector cannot see this thread's stack: report the mistake where it happens and attach
    // it, rather than crash in the next collection. The thread must still detach before it ends.
    RT_REPORT_ERROR("A thread that is not attached to the managed runtime allocated managed memory; "
                    "it is attached now, until it ends");
    AttachThread(&gDomain);
}

// How instances of a class are allocated (ClassRecord::allocationKind).
enum AllocationKind : uint8_t
{
    kAllocationUnsettled = 0,
    kAllocationPointerFree = 1, // no word can hold a reference: never scanned
    kAllocationTyped = 2,       // only the words its descriptor names are scanned
    kAllocationScanned = 3,     // every word is scanned
};

// Threads that settle one class at once reach the same answer; no lock is held while field
// types are resolved, since that may run registration blocks that allocate.
AllocationKind SettleAllocationKind(const ClassRecord* klass)
{
    auto kind = static_cast<AllocationKind>(klass->allocationKind.load(std::memory_order_acquire));
    if (kind != kAllocationUnsettled)
        return kind;
    if (klass->pointerFree)
        kind = kAllocationPointerFree;
    else
    {
        std::vector<uint64_t> map = ReferenceWordMap(klass);
        const size_t words = (static_cast<size_t>(klass->instanceSize) + sizeof(void*) - 1) / sizeof(void*);
        size_t referenceWords = 0;
        for (uint64_t bits : map)
            referenceWords += static_cast<size_t>(__builtin_popcountll(bits));
        if (referenceWords == 0)
            kind = kAllocationPointerFree;
        else if (referenceWords + kObjectHeaderSize / sizeof(void*) >= words)
            kind = kAllocationScanned; // a descriptor would skip only the header
        else
        {
            static_assert(sizeof(GC_word) == sizeof(uint64_t));
            klass->collectorDescriptor.store(GC_make_descriptor(reinterpret_cast<const GC_word*>(map.data()), words),
                                             std::memory_order_relaxed);
            kind = kAllocationTyped;
        }
    }
    klass->allocationKind.store(kind, std::memory_order_release);
    return kind;
}

// Zero-filled memory for an instance, scanned as its class's layout says.
void* AllocZeroed(size_t bytes, bool pointerFree, const ClassRecord* typed = nullptr)
{
    EnsureCollectorInitialised();
    if (tCurrentThread == nullptr)
        AttachUnattachedThread();
    uint32_t stressEvery = gStressEvery.load(std::memory_order_acquire);
    if (stressEvery != 0 && (gStressCount.fetch_add(1, std::memory_order_relaxed) + 1) % stressEvery == 0)
        GC_gcollect();
    void* memory = nullptr;
    if (typed != nullptr)
        memory = GC_MALLOC_EXPLICITLY_TYPED(bytes, typed->collectorDescriptor.load(std::memory_order_relaxed));
    else
        memory = pointerFree ? GC_MALLOC_ATOMIC(bytes) : GC_MALLOC(bytes);
    if (memory == nullptr)
        ThrowNew<sys::OutOfMemoryException>("Out of memory");
    if (pointerFree)
        std::memset(memory, 0, bytes); // pointer-free blocks come back uncleared
    if (stressEvery != 0)
        Stress().Track(memory, bytes);
    return memory;
}

void* AllocInstance(const ClassRecord* klass)
{
    const auto bytes = static_cast<size_t>(klass->instanceSize);
    switch (SettleAllocationKind(klass))
    {
    case kAllocationPointerFree: return AllocZeroed(bytes, true);
    case kAllocationTyped: return AllocZeroed(bytes, false, klass);
    default: return AllocZeroed(bytes, false);
    }
}

Object* ConstructAt(const ClassRecord* klass, void* memory, Object* (*construct)(void*))
{
    Object* object = construct(memory);
    object->klass_ = klass;
    if (klass->hasFinalizer)
        GC_register_finalizer_no_order(object, &RunFinalizer, nullptr, nullptr, nullptr);
    return object;
}

void CheckInstantiable(const ClassRecord* klass)
{
    if (klass->construct == nullptr || klass->isInterface || klass->IsAbstract())
        ThrowFormat(ClassOf<sys::InvalidOperationException>(), "Cannot create an instance of %s",
                    klass->FullName().c_str());
}

}  // namespace

void EnsureCollectorInitialised()
{
    std::call_once(gCollectorOnce, [] {
        // Finalizers run only when the main thread asks (RunPendingFinalizers), never inside
        // an allocation on whatever thread triggered the collection.
        GC_set_finalize_on_demand(1);
        GC_register_has_static_roots_callback(&ScanLibraryData);
        GC_set_markers_count(kMarkerThreads);
        GC_INIT();
        GC_allow_register_threads();
        gMainThread = std::this_thread::get_id();
        gMainManagedThread.id = pthread_self();
        tCurrentThread = &gMainManagedThread;
        ListThread(&gMainManagedThread);
        ReadStressFromEnvironment();
    });
}

void StartRuntime()
{
    EnsureCollectorInitialised();
    ForceAllClasses();
#ifndef NDEBUG
    if (!gStarted.load(std::memory_order_acquire))
        for (const void* record : KnownClassRecords())
            for (const std::string& problem : CheckClassRecord(static_cast<const ClassRecord*>(record)))
                RT_REPORT_ERROR("Class registration: %s", problem.c_str());
#endif
    gStarted.store(true, std::memory_order_release);
}

bool RuntimeStarted()
{
    return gStarted.load(std::memory_order_acquire);
}

bool IsMainThread()
{
    return std::this_thread::get_id() == gMainThread;
}

Object* AllocObject(const ClassRecord* klass)
{
    CheckInstantiable(klass);
    EnsureStaticConstructor(klass);
    return ConstructAt(klass, AllocInstance(klass), klass->construct);
}

Object* AllocConstructed(const ClassRecord* klass, Object* (*construct)(void*))
{
    EnsureStaticConstructor(klass);
    return ConstructAt(klass, AllocInstance(klass), construct);
}

Object* AllocObjectUncollectable(const ClassRecord* klass)
{
    CheckInstantiable(klass);
    return AllocObjectUncollectableSized(klass, static_cast<size_t>(klass->instanceSize));
}

Object* AllocObjectUncollectableSized(const ClassRecord* klass, size_t bytes)
{
    EnsureCollectorInitialised();
    void* memory = GC_MALLOC_UNCOLLECTABLE(bytes);
    if (memory == nullptr)
        ThrowNew<sys::OutOfMemoryException>("Out of memory");
    std::memset(memory, 0, bytes);
    Object* object = klass->construct(memory);
    object->klass_ = klass;
    return object;
}

void* AllocScanned(size_t bytes)
{
    return AllocZeroed(bytes, false);
}

void* AllocPointerFree(size_t bytes)
{
    return AllocZeroed(bytes, true);
}

// Used by strings and arrays, whose size depends on their length.
Object* AllocSized(const ClassRecord* klass, size_t bytes) { return AllocSizedConstructed(klass, bytes, klass->construct); }

Object* AllocSizedConstructed(const ClassRecord* klass, size_t bytes, Object* (*construct)(void*))
{
    void* memory = AllocZeroed(bytes, klass->pointerFree);
    return ConstructAt(klass, memory, construct);
}

void RunDefaultConstructor(Object* object)
{
    if (object == nullptr)
        ThrowNullReference();
    for (const ClassRecord* k = object->klass_; k != nullptr; k = k->parent)
    {
        // The most derived parameterless constructor; it calls its base's itself.
        if (k->defaultConstructor != nullptr)
        {
            k->defaultConstructor->invoke(k->defaultConstructor, object, nullptr, 0);
            return;
        }
        if (k->FindMethod(".ctor") != nullptr)
            return; // constructors exist but none without parameters
    }
}

void EnsureStaticConstructor(const ClassRecord* klass)
{
    if (klass == nullptr || klass->staticState.load(std::memory_order_acquire) == 2)
        return;
    if (klass->parent != nullptr)
        EnsureStaticConstructor(klass->parent);
    ScopedMutexLock lock(StaticConstructorMutex());
    int state = klass->staticState.load(std::memory_order_acquire);
    if (state == 2 || state == 1) // 1: the constructor is running on this thread (the lock is ours)
        return;
    if (state == 3)
        ThrowFormat(ClassOf<sys::TypeInitializationException>(), "The type initializer for '%s' threw an exception.",
                    klass->FullName().c_str());
    if (klass->staticConstructor == nullptr)
    {
        klass->staticState.store(2, std::memory_order_release);
        return;
    }
    klass->staticState.store(1, std::memory_order_release);
    try
    {
        klass->staticConstructor();
    }
    catch (const ManagedThrow& t)
    {
        klass->staticState.store(3, std::memory_order_release);
        sys::Exception* wrapper = NewException(ClassOf<sys::TypeInitializationException>(), "");
        wrapper->message_ = NewStringUtf8("The type initializer for '" + klass->FullName() + "' threw an exception.");
        wrapper->innerException_ = t.get();
        Throw(wrapper);
    }
    klass->staticState.store(2, std::memory_order_release);
}

void CollectGarbage()
{
    EnsureCollectorInitialised();
    if (tCurrentThread == nullptr)
    {
        RT_REPORT_ERROR("CollectGarbage called on a thread that is not attached to the managed runtime");
        return;
    }
    GC_gcollect();
    if (IsMainThread())
        RunPendingFinalizers();
}

int RunPendingFinalizers()
{
    if (!IsMainThread())
        return 0;
    int total = 0;
    // A finalizer may free more objects with finalizers; run until none is pending.
    while (GC_should_invoke_finalizers())
    {
        int ran = GC_invoke_finalizers();
        if (ran == 0)
            break;
        total += ran;
    }
    return total;
}

size_t HeapSize()
{
    return GC_get_heap_size();
}

size_t TotalAllocatedBytes()
{
    return GC_get_total_bytes();
}

Domain* CurrentDomain()
{
    return &gDomain;
}

ManagedThread* CurrentThread()
{
    return tCurrentThread;
}

ManagedThread* AttachThread(Domain* domain)
{
    EnsureCollectorInitialised();
    if (tCurrentThread != nullptr)
        return tCurrentThread;
    if (!GC_thread_is_registered())
    {
        GC_stack_base base;
        if (GC_get_stack_base(&base) != GC_SUCCESS)
        {
            RT_REPORT_ERROR("cannot find the stack of the thread to attach");
            return nullptr;
        }
        GC_register_my_thread(&base);
    }
    tCurrentThread = OLVEX_NEW(ManagedThread, kMemScriptingNativeRuntime){domain != nullptr ? domain : &gDomain,
                                                                           IsMainThread(), pthread_self()};
    ListThread(tCurrentThread);
    if (!tCurrentThread->isMain)
        tThreadExit.armed = true;
    return tCurrentThread;
}

void DetachThread(ManagedThread* thread)
{
    if (thread == nullptr || thread != tCurrentThread || thread->isMain)
        return;
    tCurrentThread = nullptr;
    UnlistThread(thread);
    OLVEX_DELETE(thread, kMemScriptingNativeRuntime);
    GC_unregister_my_thread();
}

size_t AttachedThreadCount()
{
    EnsureCollectorInitialised();
    ScopedMutexLock lock(ThreadListMutex());
    return ThreadList().size();
}

bool IsThreadAttached(pthread_t thread)
{
    EnsureCollectorInitialised();
    ScopedMutexLock lock(ThreadListMutex());
    for (const ManagedThread* t : ThreadList())
        if (pthread_equal(t->id, thread))
            return true;
    return false;
}

void SetCollectorStress(uint32_t everyAllocations)
{
    EnsureCollectorInitialised();
    ApplyStress(everyAllocations);
}

uint32_t CollectorStress()
{
    EnsureCollectorInitialised();
    return gStressEvery.load(std::memory_order_acquire);
}

ScopedThreadAttach::ScopedThreadAttach()
    : thread_(CurrentThread()), attachedHere_(thread_ == nullptr)
{
    if (attachedHere_)
        thread_ = AttachThread(CurrentDomain());
}

ScopedThreadAttach::~ScopedThreadAttach()
{
    if (attachedHere_)
        DetachThread(thread_);
}

void RegisterStaticRoot(void* address, size_t bytes)
{
    ScopedMutexLock lock(StaticRootsMutex());
    StaticRootList().push_back({address, bytes});
}

std::vector<StaticRoot> StaticRoots()
{
    ScopedMutexLock lock(StaticRootsMutex());
    return StaticRootList();
}

}  // namespace rt
