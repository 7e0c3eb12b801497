/*
 * Background operations pass through two queues here. AddToQueue puts them in the pending queue,
 * the loading thread moves one at a time to the integration queue and performs it, and
 * IntegrateNextOperation finishes the front one on the main thread. One mutex guards changes to
 * both queues, while semaphores wake whichever side is waiting. UpdateOnMainThread,
 * WaitForAllOperations and Stop all drive that same integration step, differing in flags, time
 * budget and when they give up. The thread starts from inside that step, so queued work stays
 * untouched until the main thread integrates.
 */
#include "Runtime/Persistence/PreloadManager.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Platform/Platform.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;
LoadingServiceHooks s_Hooks = {};

// The loading thread's temporary allocator and stack.
constexpr size_t kLoadingThreadTempSize = 256 * 1024;
constexpr uint32_t kLoadingThreadStackSize = 128 * 1024;
constexpr int kLoadingThreadAffinity = 1;
// The longest a waiting main thread goes without looking at work nobody signals.
constexpr double kPollSeconds = 0.011;
} // namespace

LoadingServiceHooks& GetLoadingServiceHooks()
{
    return s_Hooks;
}

void ProcessPendingTextureUploads()
{
    if (s_Hooks.processPendingTextureUploads != nullptr)
        s_Hooks.processPendingTextureUploads();
}

bool IsProceduralSystemProcessing()
{
    return s_Hooks.proceduralIsProcessing != nullptr && s_Hooks.proceduralIsProcessing();
}

int PreloadManager::IntegrationBudgetMs(int priority)
{
    // The cast turns a negative priority into a large unsigned value, which lands in the default
    // case and gets 4 ms.
    switch (static_cast<unsigned>(priority))
    {
        case kLowPriority: return 2;
        case kBelowNormalPriority: return 4;
        case kNormalPriority: return 10;
        case kHighPriority: return 50;
        default: return 4;
    }
}

PreloadManager::PreloadManager() : m_PendingQueue(kMemDynamicArray), m_IntegrationQueue(kMemDynamicArray)
{
    SetName("OlvexPreload");
    ChangePriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* op)
{
    ScopedMutexLock lock(m_QueueMutex);
    op->Retain();
    m_PendingQueue.push_back(op);
    // One signal per operation matches Run, which takes at most one operation per wake-up.
    m_QueueSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    ScopedMutexLock lock(m_QueueMutex);
    return !m_PendingQueue.empty() || !m_IntegrationQueue.empty();
}

size_t PreloadManager::PendingOperationCount()
{
    ScopedMutexLock lock(m_QueueMutex);
    return m_PendingQueue.size();
}

void PreloadManager::StartThreadIfNeeded(bool dontStart)
{
    if (IsRunning() || m_PendingQueue.empty() || dontStart)
        return;
    // The main thread attaches first, so the collector counts it as the main thread.
    rt::AttachThread(rt::CurrentDomain());
    // Handed to the new thread through this member, so it must be set before Start; Run attaches
    // to it and then clears it.
    m_ScriptDomain = rt::CurrentDomain();
    Start(&PreloadManager::ThreadEntry, this, kLoadingThreadStackSize, kLoadingThreadAffinity);
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    GetMemoryRouter()->ResizeThreadTempAllocator(kLoadingThreadTempSize);
    rt::AttachThread(m_ScriptDomain);
    m_ScriptDomain = nullptr;
    for (;;)
    {
        m_QueueSemaphore.WaitForSignal();
        EngineEventHooks::Instance().preloadThreadWake.Invoke();
        // Tested before taking work, so after a stop request the thread finishes its current
        // operation but begins no other.
        if (IsQuitRequested())
        {
            rt::DetachThread(rt::CurrentThread());
            m_PerformedSemaphore.Signal();
            return;
        }
        ProcessNextOperation();
        GetMemoryRouter()->ThreadTempEndOfFrame();
    }
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    ScopedMutexLock lock(m_QueueMutex);
    // A wake-up can find nothing to take, and the caller treats null as no work.
    if (m_PendingQueue.empty())
        return nullptr;
    size_t index = 0;
    int best = m_PendingQueue[0]->GetPriority();
    for (size_t i = 1; i < m_PendingQueue.size(); ++i)
    {
        const int priority = m_PendingQueue[i]->GetPriority();
        // Strictly greater keeps the earliest of equals: priorities 1, 3, 3 select index 1.
        if (priority > best)
        {
            best = priority;
            index = i;
        }
    }
    PreloadManagerOperation* op = m_PendingQueue[index];
    m_PendingQueue.erase(m_PendingQueue.begin() + index);
    // Moved under the same lock as the erase, so HasPendingOperations can't catch the operation
    // between queues. It is queued before Perform runs, so the front of this queue may still be
    // loading.
    m_IntegrationQueue.push_back(op);
    return op;
}

void PreloadManager::ProcessNextOperation()
{
    PreloadManagerOperation* op = TakeNextOperation();
    if (op == nullptr)
        return;
    op->Perform();
    // Read before the status changes: once the main thread sees kPerformed it may complete and
    // release the operation, so op must not be touched after that.
    const bool ahead = op->AllowsLoadingAhead();
    op->SetStatus(PreloadManagerOperation::kPerformed);
    // After the status, so a main thread that saw the old status and waits is woken.
    m_PerformedSemaphore.Signal();
    if (!ahead)
    {
        __atomic_store_n(&m_WaitingForIntegration, true, __ATOMIC_SEQ_CST);
        // Holds the thread until IntegrateNextOperation has run this operation's main-thread part.
        m_IntegrationSemaphore.WaitForSignal();
        __atomic_store_n(&m_WaitingForIntegration, false, __ATOMIC_SEQ_CST);
    }
}

PreloadManagerOperation* PreloadManager::PeekIntegrationFront()
{
    ScopedMutexLock lock(m_QueueMutex);
    return m_IntegrationQueue.empty() ? nullptr : m_IntegrationQueue[0];
}

bool PreloadManager::FrontIsPerformed()
{
    ScopedMutexLock lock(m_QueueMutex);
    return !m_IntegrationQueue.empty() && m_IntegrationQueue[0]->GetStatus() == PreloadManagerOperation::kPerformed;
}

bool PreloadManager::IntegrateNextOperation(unsigned flags, int timeBudgetMs)
{
    StartThreadIfNeeded((flags & kStopping) != 0);
    ProcessPendingTextureUploads();
    if (IsProceduralSystemProcessing() && s_Hooks.proceduralUpdate != nullptr)
        s_Hooks.proceduralUpdate((flags & kStopping) != 0);

    // The pointer stays the front after the lock is dropped, because the loading thread only
    // appends and removal happens further down in this method.
    PreloadManagerOperation* op = PeekIntegrationFront();
    if (op == nullptr)
        return false;
    // Read before the time-sliced step: an operation whose loading part ends during that step
    // completes at the next call at the earliest.
    const int status = op->GetStatus();
    // This step also runs while Perform may still be busy on the loading thread, so overrides must
    // cope with both at once.
    if (!op->IntegrateTimeSliced(timeBudgetMs))
        return false;
    const bool allow = op->GetAllowSceneActivation();
    if (status != PreloadManagerOperation::kPerformed)
        return false;
    // Without either flag, an operation that disallows scene activation stays at the front and
    // holds back all those behind it.
    if ((flags & (kStopping | kWaitingForAll)) == 0 && !allow)
        return false;

    {
        ScopedMutexLock lock(m_QueueMutex);
        m_IntegrationQueue.erase(m_IntegrationQueue.begin());
    }
    // Called with the mutex released, so the operation can queue further work from here without
    // deadlocking.
    op->IntegrateMainThread();
    if (!op->AllowsLoadingAhead())
        m_IntegrationSemaphore.Signal();
    // Set before the callbacks so that they see IsDone return true. The release comes last, since
    // it may drop the final reference.
    op->SetStatus(PreloadManagerOperation::kComplete);
    op->InvokeCompletion();
    op->Release();
    return true;
}

void PreloadManager::UpdateOnMainThread()
{
    // A single operation that must complete next frame, in either queue, makes this frame wait for
    // everything queued.
    bool must = false;
    {
        ScopedMutexLock lock(m_QueueMutex);
        for (PreloadManagerOperation* op : m_PendingQueue)
            must = must || op->MustCompleteNextFrame();
        for (PreloadManagerOperation* op : m_IntegrationQueue)
            must = must || op->MustCompleteNextFrame();
    }
    if (must)
    {
        WaitForAllOperations();
        return;
    }

    const int budget = IntegrationBudgetMs(GetPriority());
    const uint64_t start = PlatformAbsoluteTicks();
    int remaining = budget;
    for (;;)
    {
        if (!IntegrateNextOperation(0, remaining))
            return;
        // With a budget of 10 ms and 7 ms elapsed, the next step gets 3 ms; at 10 ms the result is
        // 0 and the loop ends. The first step always runs, and a long one can overrun the budget.
        remaining = budget - static_cast<int>(MillisecondsSince(start));
        if (remaining < 1)
            return;
    }
}

void PreloadManager::WaitForAllOperations()
{
    const int old = GetPriority();
    // Raised only for the wait; the old value must come back afterwards because UpdateOnMainThread
    // derives its budget from it.
    ChangePriority(kHighPriority);
    bool retried = false;
    while (HasPendingOperations())
    {
        if (GetLoadingServiceHooks().waitingForLoad != nullptr)
            GetLoadingServiceHooks().waitingForLoad();
        if (IntegrateNextOperation(kWaitingForAll, kUnlimitedBudget))
        {
            retried = false;
            continue;
        }
        // An operation the loading thread has finished may only need one more call (a scene
        // activates one call after it was first seen loaded): nobody will signal that, so ask
        // again at once, once, before sleeping.
        if (!retried && FrontIsPerformed())
        {
            retried = true;
            continue;
        }
        retried = false;
        // Woken when the loading thread finishes a step; the timeout still polls what it does not
        // signal (texture uploads, time-sliced integration).
        m_PerformedSemaphore.WaitForSignal(kPollSeconds);
    }
    ChangePriority(old);
}

void PreloadManager::Stop()
{
    RequestStop();
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    // Wakes a thread sleeping on an empty queue, after the stop request so that it finds the
    // request on waking.
    m_QueueSemaphore.Signal();

    // Integration must go on while the thread runs: it may be blocked until an operation that
    // forbids loading ahead is integrated, and joining first would deadlock.
    while (IsRunning() || PeekIntegrationFront() != nullptr)
    {
        if (!IntegrateNextOperation(kStopping, kUnlimitedBudget))
            m_PerformedSemaphore.WaitForSignal(kPollSeconds);
    }
    StopAndJoin(true);
    // Drops signals left over from operations that were never taken, as the pending queue is
    // emptied below.
    m_QueueSemaphore.Reset();
    m_PerformedSemaphore.Reset();

    ScopedMutexLock lock(m_QueueMutex);
    for (PreloadManagerOperation* op : m_PendingQueue)
    {
        // Cancelled before the queue's reference is released, as the caller may still hold its
        // own.
        op->CancelCompletion();
        op->Release();
    }
    m_PendingQueue = dynamic_array<PreloadManagerOperation*>(kMemDynamicArray);
    m_ScriptDomain = nullptr;
}

PreloadManager* GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = new PreloadManager();
    return s_PreloadManager;
}

void ReleasePreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    // The pointer is cleared only after the destructor has stopped the manager, so callbacks run
    // during the stop still get this instance from GetPreloadManager.
    delete s_PreloadManager;
    s_PreloadManager = nullptr;
}

void StopPreloadManager()
{
    // Tests the pointer directly because GetPreloadManager would construct an instance just to
    // stop it.
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}
