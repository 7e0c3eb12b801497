#pragma once
// Start-up and shutdown hooks, managed static objects and the main-thread work queue.
//
// Owns: the process-wide hook table (350 entries, filled by static registration
// objects before main), and the queue of work items run once per frame.
// Threads: hooks are registered during static initialisation or from a running
// initialise function, and run on the main thread only (RunStartupHooks once at
// engine start, RunShutdownHooks once at engine shutdown). The work queue may be
// filled from any thread; it is drained on the main thread.
// Failures: a 351st hook is a programming error and stops the process on a trap.

#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <cstdint>
#include <new>

typedef void (*StartupShutdownFunction)(void* userData);

struct StartupShutdownHook
{
    int32_t order;
    void* userData;
    StartupShutdownFunction initialize;
    StartupShutdownFunction cleanup;
    uint8_t done;

    StartupShutdownHook() = default;
    // Static registration: a namespace-scope object of this type adds the hook.
    StartupShutdownHook(StartupShutdownFunction initFn, StartupShutdownFunction cleanupFn, int order,
                        void* userData = nullptr);
};

// A process-wide object allocated under a memory label, created either at
// static initialisation (kind 0) or by the start-up hooks (kind 1), and
// destroyed by the shutdown hooks. Records live in static storage and are
// constant-initialised, so they are safe to register from static initialisers.
struct StaticObjectRecord
{
    void* object; // null while the object does not exist
    MemoryLabel label;
    size_t alignment;
    char name[32];
    char areaName[32];
    // The object type the record is bound to.
    size_t size;
    void (*construct)(void* memory);
    void (*destruct)(void* object);
};

template <typename T>
struct StaticObject : StaticObjectRecord
{
    constexpr explicit StaticObject(MemoryLabel label, size_t alignment = alignof(T))
        : StaticObjectRecord{nullptr, label, alignment, {}, {}, sizeof(T), &Construct, &Destruct}
    {
    }
    T* Get() const { return static_cast<T*>(object); }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
};

enum StaticObjectCreation
{
    kCreateAtRegistration = 0,
    kCreateAtStartup = 1,
};

// A table of hooks. The process has one (used by the free functions below);
// separate tables exist for tests.
class StartupShutdownHookTable
{
public:
    static constexpr int kCapacity = 350;

    void Add(StartupShutdownFunction initFn, StartupShutdownFunction cleanupFn, int order, void* userData);
    // Sorts by order (not stable), then runs every initialise function not yet
    // run; hooks added by a running hook are run in the same walk, unsorted.
    void RunStartup();
    // Every clean-up function, from the last entry to the first, whether or not
    // its initialise function ran.
    void RunShutdown();
    // Names are copied (a null name is empty); creates the object now for kind
    // 0, and adds a hook that creates it (kind 1) and one that destroys it.
    void AddStaticObject(StaticObjectRecord* record, const char* name, const char* areaName, int creationKind,
                         int order);
    int Count() const { return m_Count; }

private:
    StartupShutdownHook m_Hooks[kCapacity];
    int m_Count = 0;
};

void AddStartupShutdownHook(StartupShutdownFunction initFn, StartupShutdownFunction cleanupFn, int order,
                            void* userData);
void RunStartupHooks();
void RunShutdownHooks();
void RegisterStaticObject(StaticObjectRecord* record, const char* name, const char* areaName, int creationKind,
                          int order);

// Static registration of a managed static object.
struct StaticObjectRegistration
{
    StaticObjectRegistration(StaticObjectRecord* record, const char* name, const char* areaName, int creationKind,
                             int order = 0)
    {
        RegisterStaticObject(record, name, areaName, creationKind, order);
    }
};

// Work handed to the main thread for the next frame.
class MainThreadWorkItem
{
public:
    virtual ~MainThreadWorkItem() = default;
    virtual void Run() = 0;
};

// Appends at the back; the queue owns the item and deletes it after it runs.
void QueueMainThreadWork(MainThreadWorkItem* item);
// Runs and deletes every item queued so far, in queue order. Items queued while
// it runs wait for the next call. Main thread, once per frame.
void RunMainThreadWorkQueue();
