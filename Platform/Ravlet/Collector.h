#pragma once
// The runtime's lifetime, the collector, allocation, handles, threads, statics and finalizers.
//
// The collector is conservative: it scans stacks of attached threads, static data, managed
// objects and handle slots, and never moves objects. Managed references must therefore live only
// in scanned places: managed objects, locals, statics (rt::Static registers them for the liveness
// pass), handles (rt::Handle in Handle.h for native holders), or the runtime's collector-aware
// containers -- never in malloc'd memory (std::vector, std::function) or thread_local storage.
// Static data means the program's own (and that of libraries outside the system's library
// folders): the system's libraries' data is not scanned. In a managed object only the words that
// may hold a reference are scanned (ReferenceWordMap in Class.h): a reference kept in a number
// field (an address stored as int64_t) does not keep its object.
//
// Finalizers: objects of a class that overrides Finalize() are finalized after they became
// unreachable, but only when the main thread calls RunPendingFinalizers() (once per frame) or
// CollectGarbage(); they never run on another thread.
//
// Threads: StartRuntime on the main thread before anything else. Any other thread that touches
// managed memory calls AttachThread first and DetachThread before it ends. An unattached thread
// that allocates is reported and attached on the spot; a thread-exit hook detaches any thread that
// ends still attached. CollectGarbage on an unattached thread is reported and skipped. Handles are
// safe from any attached thread (one lock). Allocation failure raises OutOfMemoryException.

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <type_traits>

#include "Platform/Ravlet/Class.h"

namespace rt {

// Starts the collector and forces every registered class record. Idempotent; main thread.
void StartRuntime();
bool RuntimeStarted();
bool IsMainThread();

// Zero-filled storage of the class's instance size, constructed with the empty C++ constructor
// (vptr only) and stamped with the class record. Runs the static constructor first. No managed
// constructor runs. Abstract classes and interfaces raise InvalidOperationException.
Object* AllocObject(const ClassRecord* klass);
// The same for a C++ type that shares the class's record and size (a typed view such as
// Delegate<void(int)>), so the object carries that type's vtable.
Object* AllocConstructed(const ClassRecord* klass, Object* (*construct)(void*));
// Raw collected storage: scanned (or pointer-free) memory that is not a managed object
// (coroutine frames, container storage).
void* AllocScanned(size_t bytes);
void* AllocPointerFree(size_t bytes);

// Runs the registered parameterless ".ctor" (nothing when the class has none).
void RunDefaultConstructor(Object* object);

template <class T, class... A>
T* New(A&&... args)
{
    T* object = static_cast<T*>(AllocObject(ClassOf<T>()));
    if constexpr (sizeof...(A) > 0 || requires(T* t) { t->ctor(); })
        object->ctor(static_cast<A&&>(args)...);
    return object;
}

// Runs the class's static constructor once (and its bases' first). A constructor that raised
// raises TypeInitializationException on every later use. A call made while it runs on the same
// thread returns at once.
void EnsureStaticConstructor(const ClassRecord* klass);

// --- Collection and finalizers -----------------------------------------------------------------
// A full collection, then the pending finalizers when called on the main thread.
void CollectGarbage();
// Runs finalizers of objects found unreachable; main thread only (elsewhere it does nothing).
// Returns how many ran.
int RunPendingFinalizers();
size_t HeapSize();
// Bytes of managed memory allocated since the collector started (never decreases); the
// difference across a stretch of code is what that code allocated.
size_t TotalAllocatedBytes();

// --- Stress ------------------------------------------------------------------------------------
// Collector stress, for tests: a full collection before every Nth managed allocation, and every
// object a collection frees is cleared to zeros at once, so a managed reference kept where the
// collector does not look (malloc'd memory, an unattached thread) fails where it is used instead
// of much later. OLVEX_GC_STRESS=N in the environment sets N when the collector starts; 0 (the
// default) is off. Setting N restarts the count. Only objects allocated while stress is on are
// cleared when freed.
void SetCollectorStress(uint32_t everyAllocations);
uint32_t CollectorStress();

// --- Handles -----------------------------------------------------------------------------------
// A 32-bit handle: (slot << 3) | (kind + 1). Kinds 0 and 1 are weak (1 also tracks resurrection),
// 2 and 3 strong. 0 is "no handle".
enum HandleKind : uint32_t
{
    kHandleWeak = 0,
    kHandleWeakTrackResurrection = 1,
    kHandleNormal = 2,
    kHandleStrong = 3,
};
uint32_t NewHandle(Object* object, HandleKind kind = kHandleStrong);
// Null for 0, an invalid kind, a freed slot or a collected weak target.
Object* HandleTarget(uint32_t handle);
// Releases the slot; invalid values are ignored.
void FreeHandle(uint32_t handle);

// --- Threads and domain ------------------------------------------------------------------------
struct Domain
{
    const char* name; // "Ravlet Root Domain"
};
struct ManagedThread
{
    Domain* domain;
    bool isMain;
    pthread_t id;
};
Domain* CurrentDomain();
ManagedThread* CurrentThread(); // null when the calling thread is not attached
ManagedThread* AttachThread(Domain* domain);
void DetachThread(ManagedThread* thread);
// The runtime's list of attached threads (the main thread included).
size_t AttachedThreadCount();
bool IsThreadAttached(pthread_t thread);

// Attaches for the lifetime of a scope (a worker thread's body).
class ScopedThreadAttach
{
public:
    ScopedThreadAttach();
    ~ScopedThreadAttach();
    ScopedThreadAttach(const ScopedThreadAttach&) = delete;
    ScopedThreadAttach& operator=(const ScopedThreadAttach&) = delete;

private:
    ManagedThread* thread_;
    bool attachedHere_;
};

// --- Statics -----------------------------------------------------------------------------------
// A static variable that holds managed references. Static data is scanned by the collector anyway;
// registering it lets the liveness pass start from it.
void RegisterStaticRoot(void* address, size_t bytes);
template <class T>
class Static
{
public:
    Static() { RegisterStaticRoot(&value_, sizeof(value_)); }
    Static(const Static&) = delete;
    Static& operator=(const Static&) = delete;
    T& operator*() { return value_; }
    T* operator->() { return &value_; }
    T& get() { return value_; }

private:
    T value_{};
};
struct StaticRoot
{
    void* address;
    size_t bytes;
};
std::vector<StaticRoot> StaticRoots();

}  // namespace rt
