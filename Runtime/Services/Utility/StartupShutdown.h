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

#include <cstddef>
#include <cstdint>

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
    int Count() const { return m_Count; }

private:
    StartupShutdownHook m_Hooks[kCapacity];
    int m_Count = 0;
};

void AddStartupShutdownHook(StartupShutdownFunction initFn, StartupShutdownFunction cleanupFn, int order,
                            void* userData);
void RunStartupHooks();
void RunShutdownHooks();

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
