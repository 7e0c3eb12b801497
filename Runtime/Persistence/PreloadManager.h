#pragma once
// The preload manager: the one loading thread "OlvexPreload" and the two queues of background
// operations. The thread performs operations one at a time, highest priority first (equal
// priorities in the order added); the main thread completes them one at a time in the order
// the thread took them, within a per-frame time budget or all at once when a caller waits.
//
// Owns: the loading thread, both queues and one reference to every queued operation (taken in
// AddToQueue, given back after completion or when a stop abandons the operation).
// Threads: AddToQueue, UpdateOnMainThread, WaitForAllOperations, IntegrateNextOperation and
// Stop run on the main thread; Perform runs on the loading thread, every other operation hook
// and the completion callbacks on the main thread.
// Failures: the manager reports nothing; loading failures are the operations' business and
// never stop the queue.

#include "Runtime/Persistence/AsyncOperation.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/Threads.h"

#include <atomic>

namespace rt
{
struct Domain;
}

// An operation run in two parts: Perform on the loading thread, then IntegrateTimeSliced (until
// it reports ready) and IntegrateMainThread on the main thread.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status : int
    {
        kNotPerformed = 0,
        kPerformed = 1,
        kComplete = 2,
    };

    bool IsDone() const override { return GetStatus() == kComplete; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() const override { return __atomic_load_n(&m_Priority, __ATOMIC_SEQ_CST); }
    void SetPriority(int priority) override { __atomic_store_n(&m_Priority, priority, __ATOMIC_SEQ_CST); }

    virtual void Perform() = 0;
    virtual bool IntegrateTimeSliced(int timeBudgetMs)
    {
        (void)timeBudgetMs;
        return true;
    }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() const { return false; }
    // Whether the loading thread may perform the next operation before this one completed.
    virtual bool AllowsLoadingAhead() const { return true; }

    int GetStatus() const { return __atomic_load_n(&m_Status, __ATOMIC_SEQ_CST); }
    // Stored after a full barrier, so everything written before is seen with it.
    void SetStatus(int status) { __atomic_store_n(&m_Status, status, __ATOMIC_SEQ_CST); }

protected:
    // Written by the loading thread and read by the main thread without other synchronisation;
    // a relaxed atomic keeps that free of tearing and of data races.
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    std::atomic<float>* ProgressOutput() { return &m_Progress; }

private:
    int m_Status = kNotPerformed;
    int m_Priority = 0;
    std::atomic<float> m_Progress{0.0f};
};

class PreloadManager : public Thread
{
public:
    enum IntegrateFlags : unsigned
    {
        kStopping = 1u << 0,     // integrate even without scene activation; never start the thread
        kWaitingForAll = 1u << 1 // integrate even without scene activation
    };
    static constexpr int kUnlimitedBudget = 2147483647;

    PreloadManager();
    ~PreloadManager();

    // Takes a reference; the caller keeps its own. The thread starts at the next integration.
    void AddToQueue(PreloadManagerOperation* op);
    // Once per frame from the player loop.
    void UpdateOnMainThread();
    // Returns when both queues are empty.
    void WaitForAllOperations();
    // True when one operation was completed.
    bool IntegrateNextOperation(unsigned flags, int timeBudgetMs);
    bool HasPendingOperations();
    // Operations added and not yet taken by the loading thread.
    size_t PendingOperationCount();
    // Completes what the thread already took, joins it and cancels what it never took.
    void Stop();

    // The per-frame budget in milliseconds for a background-loading priority.
    static int IntegrationBudgetMs(int priority);

    // True while the loading thread waits for the main-thread part of an operation that does
    // not allow loading ahead.
    bool IsWaitingForIntegration() const { return __atomic_load_n(&m_WaitingForIntegration, __ATOMIC_SEQ_CST); }

private:
    static void* ThreadEntry(void* self);
    void StartThreadIfNeeded(bool dontStart);
    void Run();
    PreloadManagerOperation* TakeNextOperation();
    void ProcessNextOperation();
    PreloadManagerOperation* PeekIntegrationFront();
    // Whether the oldest operation awaiting integration has finished its loading part.
    bool FrontIsPerformed();

    Semaphore m_QueueSemaphore;
    Semaphore m_IntegrationSemaphore;
    Semaphore m_PerformedSemaphore; // signalled by the loading thread after each step
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_PendingQueue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationQueue;
    rt::Domain* m_ScriptDomain = nullptr;
    bool m_WaitingForIntegration = false;
};

// Work of subsystems built later that the loading code calls at fixed points. Each entry stays
// null (nothing happens) until its subsystem installs it at start-up.
struct LoadingServiceHooks
{
    // Uploads the textures the loading thread prepared (textures).
    void (*processPendingTextureUploads)();
    // Procedural materials: whether generation work is queued or running, its main-thread
    // step, and the counter every threaded load increments (loading thread) and takes back once
    // its objects are integrated (main thread).
    bool (*proceduralIsProcessing)();
    void (*proceduralUpdate)(bool stopping);
    void (*proceduralAddPendingLoad)();
    void (*proceduralLoadIntegrated)();
    // The main thread is waiting for every queued load (each turn of its wait, before it
    // integrates or sleeps): the shell's splash turns its indicator meanwhile.
    void (*waitingForLoad)();
};
LoadingServiceHooks& GetLoadingServiceHooks();
void ProcessPendingTextureUploads();
bool IsProceduralSystemProcessing();

// The single instance, constructed on the first call.
PreloadManager* GetPreloadManager();
// Destroys the instance (stopping it first); the next GetPreloadManager makes a new one.
void ReleasePreloadManager();
// Stops the instance when there is one; it stays.
void StopPreloadManager();
