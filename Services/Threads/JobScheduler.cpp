/*
 * Runs groups of jobs on worker threads and on the threads that wait for them. A submission fills
 * a group with linked jobs and passes it to the ready queue, the main-thread queue or, as loose
 * jobs, the job stack. Whoever claims a queued group runs its first job and leaves the rest on the
 * stack for others. Progress sits in the group's tagged state: pending at tag T, claimed at T+1,
 * finished at T+2, which is the value the handle carries. The scheduler has to exist before a
 * submission and until the last wait.
 */
#include "Services/Threads/JobScheduler.h"

#include "Services/Memory/MemoryRouter.h"
#include "Services/Platform/Platform.h"
#include "Services/Threads/JobSchedulerLocal.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <new>
#include <thread>

// ---------------------------------------------------------------------------------------
// [SECTION] Records and free lists
// [SECTION] Waking workers
// [SECTION] Running and taking jobs
// [SECTION] Waiting
// [SECTION] Making and submitting groups
// [SECTION] Life
// [SECTION] Submission functions, batches and the dispatcher
// ---------------------------------------------------------------------------------------

// =======================================================================================
// [SECTION] Records and free lists
// =======================================================================================

namespace
{
JobScheduler* s_Instance = nullptr;
// Process-wide: groups (through their queue nodes) and jobs are recycled and only freed
// with the scheduler, because a thread that lost a race may still read them.
LockFreeStack* s_GroupFreeList = nullptr;
LockFreeStack* s_JobFreeList = nullptr;

// Queue checks an idle worker makes before it sleeps: a few tens of microseconds.
constexpr int kJobWatchRounds = 1024;

void YieldProcessor()
{
    std::this_thread::yield();
}

// A recycled record still holds the function, user data and group of its last use, so these have
// to be set again before the group is submitted.
Job* AllocateJob()
{
    if (LockFreeNode* node = s_JobFreeList->Pop())
        return static_cast<Job*>(node);
    return new (JobAllocateRecord(sizeof(Job), alignof(Job))) Job();
}

JobGroup* GroupOfNode(LockFreeQueueNode* node)
{
    return static_cast<JobGroup*>(node->Payload());
}

// Group and queue node are recycled as a pair: the free list holds the node, and AllocateGroup
// finds the group again through the payload.
void PushFreeGroup(JobGroup* group)
{
    s_GroupFreeList->Push(group->queueNode);
}

// Someone dropped the last reference while the job that completed the group may still be
// storing the complete tag (complete tags are even): the group is only reused after that.
void FreeGroupOnceComplete(JobGroup* group)
{
    while (group->Tag() & 1)
        YieldProcessor();
    PushFreeGroup(group);
}

// The flag in indexWord tells which function member was set. Index 5 of a parallel group is stored
// as 5 | kJobIndexed and arrives at the function as 5; single jobs store 0.
void CallJob(Job* job)
{
    if (job->indexWord & kJobIndexed)
        job->function.indexed(job->userData, job->indexWord & ~kJobIndexed);
    else
        job->function.single(job->userData);
}
} // namespace

// =======================================================================================
// [SECTION] Waking workers
// =======================================================================================

// count > 0 is a number of banked wake-ups, count < 0 the number of sleeping workers; at
// most as many wake-ups as workers are banked and each sleeper gets exactly one signal.
void JobScheduler::SignalWake()
{
    // Keeps the work the caller has just published ahead of the counter read, so a worker that
    // uses up this wake-up can find that work when it looks again.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int count = m_WakeCount.load();
    for (;;)
    {
        if (count == m_WakeMaximum)
            return;
        // The old value decides what happens: from -2 to -1 one sleeper is signalled, from 0 to 1
        // the wake-up is only banked. A failed exchange reloads count, so the limit is tested
        // again on the next round.
        if (m_WakeCount.compare_exchange_weak(count, count + 1))
        {
            if (count < 0)
                m_WakeSemaphore->Signal();
            return;
        }
    }
}

void JobScheduler::WaitForWake()
{
    int count = m_WakeCount.load();
    for (;;)
    {
        // Stops the counter from running past the lowest int; the worker then returns without
        // sleeping and looks at the queues again.
        if (count == INT_MIN + 1)
            break;
        // Closes the gap between the worker's last look at the queues and its sleep. A submit in
        // that gap raised the count to 1, so the exchange takes it back to 0 and the worker goes
        // round again. From 0 to -1 nothing was banked and it sleeps.
        if (m_WakeCount.compare_exchange_weak(count, count - 1))
        {
            if (count <= 0)
                m_WakeSemaphore->WaitForSignal();
            break;
        }
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The answer is only a hint, as another thread may take the work first. WorkerLoop therefore goes
// through its full checks again, including the acquire load of m_Quit.
bool JobScheduler::WatchForWork() const
{
    for (int i = 0; i < kJobWatchRounds; ++i)
    {
        if (!m_JobStack->IsEmpty() || !m_ReadyQueue->IsEmpty() || m_Quit.load(std::memory_order_relaxed) == 1)
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return false;
}

// More signals than workers would be pointless: 500 jobs with 8 workers give 8 signals. With no
// workers the loop does not run at all.
void JobScheduler::WakeWorkers(int count)
{
    for (int i = std::min(count, m_WorkerCount); i > 0; --i)
        SignalWake();
}

// The job stack comes before the ready queue, so jobs of groups already claimed are run before
// another group is opened.
void* JobScheduler::WorkerLoop(void* userData)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(userData);
    while (scheduler->m_Quit.load(std::memory_order_acquire) != 1)
    {
        if (scheduler->RunJobFromStack())
            continue;
        if (scheduler->TakeGroupFromQueue())
            continue;
        // A thread inside TakeGroupFromQueue may be about to push jobs: never sleep then.
        if (scheduler->m_TakingCount.load() != 0)
            YieldProcessor();
        // A worker still watching is not a sleeper, so a submit meanwhile banks its wake-up
        // instead of paying for a system call, and the job starts without one.
        else if (!scheduler->WatchForWork())
            scheduler->WaitForWake();
    }
    return nullptr;
}

// =======================================================================================
// [SECTION] Running and taking jobs
// =======================================================================================

bool JobScheduler::RunJob(Job* job, uint64_t nextTag, uint32_t decrement)
{
    JobGroup* group = job->group;
    JobFunc* completion = group->completion;
    void* completionData = group->completionData;
    // The thread about to run the job resolves the dependency, not the submission, so a group may
    // be dequeued before its dependency is done. The wait helps to run the dependency. In a group
    // of several jobs each one makes this check.
    if (group->dependency != nullptr)
        WaitForDependency(group->dependency, group->dependencyTag);

    CallJob(job);

    bool completed = false;
    // Exactly one thread sees the job count reach zero, and it finishes the group. The others must
    // not touch the group after this line, since it may be completed and recycled at once.
    uint32_t left = group->remaining.fetch_sub(decrement) - decrement;
    if ((left & kJobCountMask) == 0)
    {
        // Before the tag: a waiter that sees the group complete sees the completion's work.
        if (completion != nullptr)
            completion(completionData);
        StoreTaggedPointer(&group->state, TaggedPointer{nullptr, nextTag});
        // Zero means the queue's reference is gone too. If a waiter ran the jobs while the node
        // was still in the ready queue, the reference is left over, and the thread that dequeues
        // the node recycles the group through DropQueueReference.
        if (left == 0)
            PushFreeGroup(group);
        completed = true;
    }
    // From here on the record can be handed out again, so callers must read what they need from
    // the job, such as its successor, before RunJob.
    s_JobFreeList->Push(job);
    return completed;
}

bool JobScheduler::RunJobFromStack()
{
    Job* job = static_cast<Job*>(m_JobStack->Pop());
    if (job == nullptr)
        return false;
    // Jobs reach the stack only after their group was moved to the odd tag, and the group cannot
    // finish while this job is outstanding. The tag plus one is therefore the complete tag.
    RunJob(job, job->group->Tag() + 1, 1);
    return true;
}

// -1: jobs left on the job stack; 1: the only job ran; 0: someone else took them first.
int JobScheduler::TakeJobs(JobGroup* group, Job* first, uint64_t tag, uint32_t decrement)
{
    // Several threads may try to claim the same pending group: a worker with the dequeued node and
    // any waiter with the handle. The exchange lets one of them win, and comparing the tag as well
    // as the pointer rejects a group recycled in the meantime.
    if (CompareExchangeTaggedPointer(&group->state, TaggedPointer{first, tag}, TaggedPointer{nullptr, tag + 1}))
    {
        int result = 1;
        if (first != group->lastJob)
        {
            // The rest is shared out before the first job runs, so other threads can work on it
            // meanwhile. It also has to happen first because RunJob gives the first job's record
            // away, link included.
            m_JobStack->PushChain(first->Next(), group->lastJob);
            result = -1;
        }
        RunJob(first, tag + 2, decrement);
        return result;
    }
    // Only the caller that dequeued the node passes the queue's reference. Having lost the claim,
    // it has no job to run but must still give the reference back; a waiter passes 1 and leaves it
    // alone.
    if (decrement & kJobQueueReference)
        DropQueueReference(group);
    return 0;
}

// Called by a thread that dequeued the node but found the jobs claimed by others. If they have all
// been counted off, this was the last reference and the group is recycled here; otherwise the last
// RunJob does it.
void JobScheduler::DropQueueReference(JobGroup* group)
{
    if (group->remaining.fetch_add(kJobQueueReference) + kJobQueueReference == 0)
        FreeGroupOnceComplete(group);
}

// True means that a node was dequeued, not that a job ran: a waiter may have claimed the group's
// jobs already, and then only the reference is dropped.
bool JobScheduler::TakeGroupFromQueue()
{
    // Raised before Dequeue so that there is no moment when a group has left the queue, its jobs
    // are not yet on the stack and the count still reads zero.
    m_TakingCount.fetch_add(1);
    LockFreeQueueNode* node = m_ReadyQueue->Dequeue();
    if (node != nullptr)
    {
        JobGroup* group = GroupOfNode(node);
        // The group adopts the node that Dequeue returned, because PushFreeGroup later recycles
        // whatever node this field names.
        group->queueNode = node;
        TaggedPointer state = LoadTaggedPointer(&group->state);
        if (state.pointer != nullptr)
            TakeJobs(group, static_cast<Job*>(state.pointer), state.tag, kJobQueueReference | 1);
        else
            DropQueueReference(group);
    }
    m_TakingCount.fetch_sub(1);
    return node != nullptr;
}

bool JobScheduler::RunOneMainThreadJob()
{
    LockFreeQueueNode* node = m_MainThreadQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
    // Nobody else takes the jobs of a main-thread group, so its state is still pending.
    TaggedPointer state = LoadTaggedPointer(&group->state);
    // A main-thread group goes from T straight to T+2 without the claimed tag in between. It holds
    // one job, so taking off the job and the queue's reference together brings the count to zero
    // and recycles the group.
    RunJob(static_cast<Job*>(state.pointer), state.tag + 2, kJobQueueReference | 1);
    return true;
}

// With no workers nothing else empties the ready queue: every wait moves one group on.
void JobScheduler::MoveOneQueuedGroupToStack()
{
    LockFreeQueueNode* node = m_ReadyQueue->Dequeue();
    if (node == nullptr)
        return;
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
    TaggedPointer state = LoadTaggedPointer(&group->state);
    // The exchange is needed even without workers, as another thread may be waiting for the same
    // group. If the jobs have already been claimed, all that remains is to drop the reference,
    // which lets the finished group be recycled.
    if (state.pointer != nullptr &&
        CompareExchangeTaggedPointer(&group->state, state, TaggedPointer{nullptr, state.tag + 1}))
        m_JobStack->PushChain(static_cast<Job*>(state.pointer), group->lastJob);
    DropQueueReference(group);
}

// =======================================================================================
// [SECTION] Waiting
// =======================================================================================

// Pops until a job of the group (still taken under this handle) turns up; everything else
// goes back onto the stack in its order, and workers are woken for it.
Job* JobScheduler::StealJob(JobGroup* group, uint64_t tag)
{
    Job* found = nullptr;
    Job* asideFirst = nullptr;
    Job* asideLast = nullptr;
    int asideCount = 0;
    while (Job* job = static_cast<Job*>(m_JobStack->Pop()))
    {
        // Comparing the group alone is not enough: its record may have been recycled, and the job
        // may then belong to a later use under another tag.
        if (job->group == group && group->Tag() == tag - 1)
        {
            found = job;
            break;
        }
        if (asideLast == nullptr)
            asideFirst = job;
        else
            asideLast->SetNext(job);
        asideLast = job;
        ++asideCount;
    }
    if (asideFirst != nullptr)
    {
        // While the jobs were set aside the stack could look empty and workers may have gone to
        // sleep, hence the wake-ups after they are put back.
        m_JobStack->PushChain(asideFirst, asideLast);
        WakeWorkers(asideCount);
    }
    return found;
}

// The group is claimed, so its jobs are on the stack or running elsewhere. The loop runs those it
// can find and yields for the others; a changed tag ends it, so a group that is already complete
// returns at once.
void JobScheduler::WaitForTaken(JobGroup* group, uint64_t tag)
{
    while (group->Tag() == tag - 1)
    {
        if (Job* job = StealJob(group, tag))
        {
            if (RunJob(job, job->group->Tag() + 1, 1))
                return;
        }
        else
            YieldProcessor();
    }
}

void JobScheduler::WaitForDependency(JobGroup* group, uint64_t tag)
{
    TaggedPointer state = LoadTaggedPointer(&group->state);
    if (group->kind.load(std::memory_order_relaxed) == kJobKindMainThread)
    {
        // Only the main thread may run it; taking its job here would run it twice.
        WaitForGroup(group, tag);
        return;
    }
    // Still pending, so this thread tries to claim the group. A result above zero means its only
    // job has run. Otherwise jobs are on the stack or with another thread, and WaitForTaken sees
    // them through.
    if (state.tag == tag - 2)
    {
        if (TakeJobs(group, static_cast<Job*>(state.pointer), state.tag, 1) > 0)
            return;
    }
    WaitForTaken(group, tag);
}

// A handle with tag 6 finds its group pending at 4 and claimed at 5; any other tag means that use
// is over. A null group skips the waiting but still reaches the step for schedulers without
// workers.
void JobScheduler::WaitForGroup(JobGroup* group, uint64_t tag)
{
    if (group != nullptr)
    {
        TaggedPointer state = LoadTaggedPointer(&group->state);
        int kind = group->kind.load(std::memory_order_relaxed);
        if (kind != kJobKindMainThread)
        {
            if (state.tag == tag - 2 && TakeJobs(group, static_cast<Job*>(state.pointer), state.tag, 1) >= 1)
                goto done;
            WaitForTaken(group, tag);
        }
        else
        {
            bool onMainThread = IsMainThread();
            // On the main thread each round runs whichever group is next in the main-thread queue,
            // so groups ahead of the awaited one run first. Other threads can only wait for the
            // tag to change.
            for (uint64_t t = state.tag; t == tag - 2 || t == tag - 1; t = group->Tag())
            {
                if (onMainThread)
                {
                    if (!RunOneMainThreadJob())
                        YieldProcessor();
                }
                else if (Job* job = StealJob(group, tag))
                {
                    if (RunJob(job, job->group->Tag() + 1, 1))
                        break;
                }
                else
                    YieldProcessor();
            }
        }
    }
done:
    // For example, a waiter claims and runs group A while A's node is still queued. Moving one
    // group on dequeues that node and recycles A. If the node belongs to a pending group B, B's
    // jobs land on the stack, where a later wait for B finds them.
    if (m_WorkerCount == 0)
        MoveOneQueuedGroupToStack();
}

// =======================================================================================
// [SECTION] Making and submitting groups
// =======================================================================================

JobGroup* JobScheduler::AllocateGroup(int jobCount, JobGroup* dependency, uint64_t dependencyTag)
{
    JobGroup* group;
    LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(s_GroupFreeList->Pop());
    if (node != nullptr)
        group = GroupOfNode(node);
    else
    {
        node = new (JobAllocateRecord(sizeof(LockFreeQueueNode), alignof(LockFreeQueueNode))) LockFreeQueueNode();
        group = new (JobAllocateRecord(sizeof(JobGroup), alignof(JobGroup))) JobGroup();
        // Only a brand-new record starts at tag 0. A recycled one keeps its tag, which is how
        // handles from earlier uses are told apart.
        group->state = TaggedPointer{nullptr, 0};
        node->SetPayload(group);
    }
    group->queueNode = node;
    // The free list used the same link; it is cleared so that the node ends a chain until the
    // dispatcher appends another.
    node->SetNext(nullptr);
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
    group->dependencyTag = dependencyTag;
    if (jobCount <= 0)
    {
        group->remaining.store(0, std::memory_order_relaxed);
        group->lastJob = nullptr;
        return group;
    }

    Job* first = AllocateJob();
    Job* last = first;
    first->group = group;
    for (int i = 1; i < jobCount; ++i)
    {
        Job* job = AllocateJob();
        job->group = group;
        last->SetNext(job);
        last = job;
    }
    last->SetNext(nullptr);
    group->lastJob = last;
    group->remaining.store(uint32_t(jobCount), std::memory_order_relaxed);
    // The tag stays as the last use left it. After completing at 2 the group is pending at 2 again
    // and its new handle gets 4, while the old handle, looking for 0 or 1, still reads complete.
    StoreTaggedPointer(&group->state, TaggedPointer{first, group->Tag()});
    return group;
}

JobGroupHandle JobScheduler::SubmitGroup(JobGroup* group, int kind)
{
    TaggedPointer state = LoadTaggedPointer(&group->state);
    Job* first = static_cast<Job*>(state.pointer);
    if (first == nullptr)
    {
        // Nothing to run: the group goes straight back instead of being lost.
        PushFreeGroup(group);
        return JobGroupHandle();
    }
    kind &= ~2;
    // Tag and count are copied before the group is published, because it may be finished and
    // recycled before this function returns.
    uint64_t tag = state.tag;
    uint32_t count = group->remaining.load(std::memory_order_relaxed);
    group->kind.store(kind, std::memory_order_relaxed);
    if (kind == kJobKindImmediate)
    {
        // The claimed tag must be in place before the jobs reach the stack: a thread may pop one
        // immediately and work out the complete tag from it.
        StoreTaggedPointer(&group->state, TaggedPointer{nullptr, tag + 1});
        m_JobStack->PushChain(first, group->lastJob);
        WakeWorkers(int(count));
    }
    else
    {
        // The reference has to be counted before Enqueue, since the thread that dequeues the node
        // takes it off again.
        group->remaining.store(count | kJobQueueReference);
        if (kind == kJobKindMainThread)
        {
            assert(count == 1 && "main-thread groups hold one job");
            m_MainThreadQueue->Enqueue(group->queueNode);
        }
        else
        {
            m_ReadyQueue->Enqueue(group->queueNode);
            WakeWorkers(int(count));
        }
    }
    return JobGroupHandle(group, tag + 2);
}

void JobScheduler::EnqueueReadyChain(LockFreeQueueNode* first, LockFreeQueueNode* last)
{
    m_ReadyQueue->EnqueueChain(first, last);
}

// =======================================================================================
// [SECTION] Life
// =======================================================================================

JobScheduler::JobScheduler(int workerCount, int affinityBase, const char* threadName)
{
    // Everything the workers use, from the wake limit to the queues, is set up before the first
    // thread starts, because WorkerLoop reads it straight away.
    m_WorkerCount = std::clamp(workerCount, 0, kJobMaxWorkers);
    m_WakeMaximum = m_WorkerCount;
    m_WakeSemaphore = new Semaphore();
    m_JobStack = LockFreeStack::Create();
    m_ReadyQueue = LockFreeQueue::Create();
    m_MainThreadQueue = LockFreeQueue::Create();
    if (m_WorkerCount > 0)
    {
        m_Workers = new Thread[m_WorkerCount];
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Workers[i].SetName(threadName);
            // A negative base leaves the affinity at -1. Otherwise each worker gets a one-bit mask
            // that wraps after 32: with base 30 the third worker gets bit 0, mask 1.
            int affinity = affinityBase < 0 ? -1 : int(1u << ((affinityBase + i) & 31));
            m_Workers[i].Start(WorkerLoop, this, 0, affinity);
        }
    }
}

JobScheduler::~JobScheduler()
{
    Shutdown();
}

// Order matters: the quit flag is set before the signals, so a woken worker sees it, and the
// threads are joined before queues and records are freed under them.
void JobScheduler::Shutdown()
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;
    m_Quit.store(1, std::memory_order_release);
    for (int i = 0; i < m_WorkerCount; ++i)
        SignalWake();
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].StopAndJoin(true);
    delete[] m_Workers;
    m_Workers = nullptr;

    // Main-thread jobs still queued do run, on the thread that shuts down. If one has a pending
    // dependency, RunJob claims and runs that here as well.
    while (RunOneMainThreadJob())
    {
    }
    // Groups still queued are dropped without running; those whose jobs already ran only
    // wait for the queue to let go, so let go and keep their records.
    while (LockFreeQueueNode* node = m_ReadyQueue->Dequeue())
    {
        JobGroup* group = GroupOfNode(node);
        group->queueNode = node;
        if (LoadTaggedPointer(&group->state).pointer == nullptr)
            DropQueueReference(group);
    }

    while (LockFreeNode* node = s_GroupFreeList->Pop())
    {
        LockFreeQueueNode* queueNode = static_cast<LockFreeQueueNode*>(node);
        JobGroup* group = GroupOfNode(queueNode);
        // These records were built with placement new, so destructor and release are separate
        // steps. The group goes before its node because it is reached through the node's payload.
        group->~JobGroup();
        JobFreeRecord(group);
        queueNode->~LockFreeQueueNode();
        JobFreeRecord(queueNode);
    }
    while (LockFreeNode* node = s_JobFreeList->Pop())
    {
        Job* job = static_cast<Job*>(node);
        job->~Job();
        JobFreeRecord(job);
    }
    LockFreeQueue::Destroy(m_ReadyQueue);
    LockFreeQueue::Destroy(m_MainThreadQueue);
    LockFreeStack::Destroy(m_JobStack);
    m_ReadyQueue = m_MainThreadQueue = nullptr;
    m_JobStack = nullptr;
    delete m_WakeSemaphore;
    m_WakeSemaphore = nullptr;
}

void CreateJobSchedulerWithWorkers(int workerCount)
{
    assert(s_Instance == nullptr);
    // The free lists come first, as allocating groups and finishing jobs both go through them.
    s_GroupFreeList = LockFreeStack::Create();
    s_JobFreeList = LockFreeStack::Create();
    s_Instance = new JobScheduler(workerCount, -1, "OlvexWorker");
}

// One processor gives zero workers; the constructor raises a lower result to zero.
void CreateJobScheduler()
{
    CreateJobSchedulerWithWorkers(std::min(PlatformProcessorCount() - 1, kJobMaxWorkers));
}

// Deleting the scheduler drains both free lists, so the lists themselves are destroyed afterwards.
// s_Instance stays set during the delete, so jobs run by the shutdown can still reach the
// scheduler.
void DestroyJobScheduler()
{
    delete s_Instance;
    s_Instance = nullptr;
    LockFreeStack::Destroy(s_GroupFreeList);
    LockFreeStack::Destroy(s_JobFreeList);
    s_GroupFreeList = s_JobFreeList = nullptr;
}

JobScheduler* JobSchedulerInstance()
{
    return s_Instance;
}

bool HasJobScheduler()
{
    return s_Instance != nullptr;
}

bool RunOneMainThreadJob()
{
    return s_Instance != nullptr && s_Instance->RunOneMainThreadJob();
}

bool HelpRunOneJob()
{
    if (s_Instance == nullptr)
        return false;
    return s_Instance->RunJobFromStack() || s_Instance->TakeGroupFromQueue();
}

// =======================================================================================
// [SECTION] Submission functions, batches and the dispatcher
// =======================================================================================

// Submissions wait only for a group the handle really holds: an empty handle's wait would,
// without workers, move a queued group onto the job stack with every submission, and the
// next wait would have to dig through all of them.
static void WaitForHeldGroup(JobGroupHandle& handle)
{
    assert(handle.batch == nullptr && "a handle between JobBatch::Begin and JobBatch::Submit");
    if (!handle.IsEmpty())
        WaitForJobGroup(handle);
}

// The handle is emptied even when there is no scheduler; its batch pointer is left as it is.
void WaitForJobGroup(JobGroupHandle& handle)
{
    if (s_Instance != nullptr)
        s_Instance->WaitForGroup(handle.group, handle.tag);
    handle.group = nullptr;
    handle.tag = 0;
}

void SubmitJobBatch(JobGroupHandle& out, const JobFuncWithData* jobs, int count, const JobGroupHandle& dependency,
                    int flags)
{
    if (count <= 0)
        return;
    // out and dependency may be the same handle: this wait finishes the group and empties both,
    // and the new group then starts without a dependency.
    WaitForHeldGroup(out);
    JobGroup* group = s_Instance->AllocateGroup(count, dependency.group, dependency.tag);
    Job* job = group->FirstJob();
    for (int i = 0; i < count; ++i, job = job->NextJob())
    {
        // The entries are copied into the job records, so the array may go away on return.
        // SubmitJobAfter relies on this when it passes a local variable.
        job->function.single = jobs[i].function;
        job->userData = jobs[i].userData;
        job->indexWord = 0;
    }
    out = s_Instance->SubmitGroup(group, flags);
}

void SubmitJobBatch(JobGroupHandle& out, const JobFuncWithData* jobs, int count, int flags)
{
    SubmitJobBatch(out, jobs, count, JobGroupHandle(), flags);
}

void SubmitJobAfter(JobGroupHandle& out, JobFunc* function, void* userData, const JobGroupHandle& dependency,
                    int flags)
{
    JobFuncWithData job = {function, userData};
    SubmitJobBatch(out, &job, 1, dependency, flags);
}

void SubmitJob(JobGroupHandle& out, JobFunc* function, void* userData, int flags)
{
    SubmitJobAfter(out, function, userData, JobGroupHandle(), flags);
}

// With a count of 0 the group has no jobs: SubmitGroup recycles it, out ends up empty and the
// completion does not run. Otherwise the completion gets the same userData as the jobs.
void SubmitParallelJobAfter(JobGroupHandle& out, JobForEachFunc* function, void* userData, int count,
                            const JobGroupHandle& dependency, JobFunc* completion, int flags)
{
    WaitForHeldGroup(out);
    JobGroup* group = s_Instance->AllocateGroup(count, dependency.group, dependency.tag);
    group->completion = completion;
    group->completionData = userData;
    Job* job = group->FirstJob();
    for (int i = 0; i < count; ++i, job = job->NextJob())
    {
        job->function.indexed = function;
        job->userData = userData;
        job->indexWord = uint32_t(i) | kJobIndexed;
    }
    out = s_Instance->SubmitGroup(group, flags);
}

void SubmitParallelJob(JobGroupHandle& out, JobForEachFunc* function, void* userData, int count,
                       JobFunc* completion, int flags)
{
    SubmitParallelJobAfter(out, function, userData, count, JobGroupHandle(), completion, flags);
}

namespace
{
// Runs as an ordinary job, so the thread executing it helps with the batch's groups while it
// waits. It owns the block and frees it once the last entry is complete.
void RunJobBatch(void* userData)
{
    JobBatch* batch = static_cast<JobBatch*>(userData);
    for (int i = 0; i < batch->count; ++i)
        s_Instance->WaitForGroup(batch->entries[i].group, batch->entries[i].tag);
    LabelFree(batch, kMemTempJobAlloc);
}
} // namespace

void JobBatch::Begin(JobGroupHandle& handle, int capacity)
{
    WaitForHeldGroup(handle);
    // Measured from the start of entries, as the struct already declares one. A capacity of 4
    // gives the header plus four entries, and 0 still leaves room for one.
    size_t size = offsetof(JobBatch, entries) + sizeof(Entry) * size_t(std::max(capacity, 1));
    JobBatch* batch = static_cast<JobBatch*>(LabelAlloc(size, kMemTempJobAlloc, 0, 16, __FILE__, __LINE__));
    batch->capacity = capacity;
    batch->count = 0;
    handle.batch = batch;
}

// The group is submitted right here and may run before JobBatch::Submit; the entry only records
// what the batch's job has to wait for.
void JobBatch::AddParallel(JobGroupHandle& handle, JobForEachFunc* function, void* userData, int count,
                           const JobGroupHandle& dependency, JobFunc* completion, int flags)
{
    JobBatch* batch = handle.batch;
    assert(batch != nullptr && batch->count < batch->capacity);
    JobGroupHandle added;
    SubmitParallelJobAfter(added, function, userData, count, dependency, completion, flags);
    batch->entries[batch->count++] = Entry{added.group, added.tag};
}

void JobBatch::Submit(JobGroupHandle& handle, int flags)
{
    JobBatch* batch = handle.batch;
    // The block now belongs to RunJobBatch. The pointer is cleared first because WaitForHeldGroup,
    // reached through SubmitJob, asserts that the handle holds no batch.
    handle.batch = nullptr;
    SubmitJob(handle, RunJobBatch, batch, flags);
}

JobBatchDispatcher::JobBatchDispatcher(int flags, int maxPendingJobs) : m_MaxPendingJobs(maxPendingJobs)
{
    (void)flags;
    if (m_MaxPendingJobs == -2)
    {
        // Without workers the limit becomes 1, so each scheduled job is flushed at once.
        int workers = s_Instance != nullptr ? s_Instance->WorkerCount() : 0;
        m_MaxPendingJobs = workers > 0 ? workers : 1;
    }
}

// Groups still chained would otherwise never reach the ready queue and would run only if someone
// waited for them.
JobBatchDispatcher::~JobBatchDispatcher()
{
    Flush();
}

void JobBatchDispatcher::ScheduleJob(JobGroupHandle& out, JobFunc* function, void* userData,
                                     const JobGroupHandle& dependency)
{
    WaitForHeldGroup(out);
    JobGroup* group = s_Instance->AllocateGroup(1, dependency.group, dependency.tag);
    Job* job = group->FirstJob();
    job->function.single = function;
    job->userData = userData;
    job->indexWord = 0;
    group->kind.store(kJobKindQueued, std::memory_order_relaxed);
    // The chain goes into the ready queue as it is, so the queue's reference is taken now.
    group->remaining.store(1 | kJobQueueReference);
    if (m_LastGroup != nullptr)
        m_LastGroup->queueNode->SetNext(group->queueNode);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    // The handle works before the flush: a waiter may claim and run the job while the group is
    // still chained. The queue's reference then keeps the group from being recycled, so its node
    // stays a valid link.
    out = JobGroupHandle(group, group->Tag() + 2);
    ++m_PendingJobs;
    if (m_MaxPendingJobs != -1 && m_PendingJobs >= m_MaxPendingJobs)
        Flush();
}

// The chain is published before the workers are woken, and it is forgotten afterwards because its
// groups may already be running or recycled. With nothing pending this does nothing.
void JobBatchDispatcher::Flush()
{
    if (m_FirstGroup != nullptr && m_PendingJobs > 0)
    {
        s_Instance->EnqueueReadyChain(m_FirstGroup->queueNode, m_LastGroup->queueNode);
        s_Instance->WakeWorkers(m_PendingJobs);
    }
    m_FirstGroup = m_LastGroup = nullptr;
    m_PendingJobs = 0;
}
