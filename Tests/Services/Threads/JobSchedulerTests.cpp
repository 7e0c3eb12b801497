/*
 * Tests the job scheduler's public calls: submitting, waiting, dependencies, main-thread jobs,
 * batches and the dispatcher. Most tests create a scheduler in a scope object, hand small probe
 * structs to the jobs, and inspect the probes after a wait. Zero workers make the order of events
 * predictable, since then nothing runs until the test waits or helps; real workers are used where
 * threads have to compete. Probes and handles often live on the test's own stack, so a test has to
 * wait for its jobs before they go out of scope.
 */
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/JobScheduler.h"
#include "Services/Threads/Threads.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Each test owns the process-wide scheduler for its duration.
class SchedulerScope
{
public:
    explicit SchedulerScope(int workers)
    {
        SetMainThreadId();
        CreateJobSchedulerWithWorkers(workers);
    }
    ~SchedulerScope() { DestroyJobScheduler(); }
};

// Keeps every worker busy until released, so that the test thread alone can run what
// it submits next.
struct WorkerBlocker
{
    std::atomic<int> entered{0};
    std::atomic<bool> release{false};
    JobGroupHandle handle;

    // The index is ignored. A worker that enters stays in this loop, so each index ties up one
    // worker.
    static void Block(void* data, unsigned)
    {
        WorkerBlocker* self = static_cast<WorkerBlocker*>(data);
        self->entered.fetch_add(1);
        while (!self->release.load())
            std::this_thread::yield();
    }
    // Submits one index per worker and returns once all have entered. With zero workers the group
    // is empty and the loop ends at once.
    void Start(int workers)
    {
        SubmitParallelJob(handle, Block, this, workers, nullptr);
        while (entered.load() < workers)
            std::this_thread::yield();
    }
    // Has to be called before the blocker or the scheduler goes away: the blocked workers keep
    // reading this object, and the scheduler could not get its threads back.
    void Finish()
    {
        release.store(true);
        WaitForJobGroup(handle);
    }
};

// Records how often, on which thread and in which order a job ran. Jobs sharing one clock draw
// rising numbers from it, so 0 ran before 1; without a clock ranAt stays -1.
struct Recorder
{
    std::atomic<int> calls{0};
    std::atomic<int> order{0};
    int ranAt = -1;
    pthread_t thread{};
    std::atomic<int>* clock = nullptr;

    static void Run(void* data)
    {
        Recorder* self = static_cast<Recorder*>(data);
        self->thread = pthread_self();
        if (self->clock != nullptr)
            self->ranAt = self->clock->fetch_add(1);
        // Counted last, so whoever sees the call count also sees the thread and order written
        // before it.
        self->calls.fetch_add(1);
    }
};

struct ParallelProbe
{
    std::atomic<int> perIndex[8] = {};
    std::atomic<int> done{0};
    std::atomic<int> completions{0};
    int doneAtCompletion = -1;

    static void Index(void* data, unsigned i)
    {
        ParallelProbe* self = static_cast<ParallelProbe*>(data);
        // An index out of range is not stored but still raises done, so a surplus call shows up as
        // a total other than 8.
        if (i < 8)
            self->perIndex[i].fetch_add(1);
        self->done.fetch_add(1);
    }
    static void Complete(void* data)
    {
        ParallelProbe* self = static_cast<ParallelProbe*>(data);
        // Takes the total at the moment the completion starts; a value below 8 would mean that it
        // overtook an index.
        self->doneAtCompletion = self->done.load();
        self->completions.fetch_add(1);
    }
};
} // namespace

TEST(JobSchedulerTest, ComputeJobCountFollowsTheWorkerCount)
{
    struct Case
    {
        int workers;
        int items;
        int minimum;
        int expected;
    };
    // Three limits meet here: enough items per job, two jobs per worker plus two, and 16 overall.
    // With 1,000 items of at least 256 each, 1000 / 256 rounds up to 4; with 3 workers, 10 items
    // are held to 2 x 3 + 2 = 8 jobs.
    const Case cases[] = {
        {1, 1000, 256, 4}, // four jobs of at most 256 items
        {3, 10, 1, 8},     // two per worker plus two
        {7, 100000, 1, 16}, // never more than 16
        {3, 0, 1, 0},
        {0, 100000, 1, 1}, // no workers: one job
    };
    for (const Case& c : cases)
    {
        // The scheduler is destroyed at the end of each pass, so the check after the loop really
        // runs without one.
        SchedulerScope scope(c.workers);
        EXPECT_EQ(c.expected, ComputeJobCount(c.items, c.minimum)) << c.workers << " workers, " << c.items;
    }
    EXPECT_EQ(1, ComputeJobCount(1000, 1)) << "without a scheduler";

    SchedulerScope scope(3);
    JobRange ranges[16];
    // Ten items with a minimum of 2 make five jobs of two items each, so the last range starts at
    // 8.
    ASSERT_EQ(5, SplitJobRanges(ranges, 10, 2));
    EXPECT_EQ(8u, ranges[4].start);
    EXPECT_EQ(2u, ranges[4].count);
}

TEST(JobSchedulerTest, ParallelJobRunsEveryIndexOnceThenItsCompletion)
{
    const int workerCounts[] = {0, 1, 3, 7};
    const int kinds[] = {kJobKindQueued, kJobKindImmediate, kJobKindQueued | 2};
    for (int workers : workerCounts)
    {
        SchedulerScope scope(workers);
        for (int kind : kinds)
            for (int round = 0; round < 200; ++round)
            {
                // The probe is new in each round, so a late call from an earlier round cannot be
                // mistaken for this one's.
                ParallelProbe probe;
                JobGroupHandle handle;
                SubmitParallelJob(handle, ParallelProbe::Index, &probe, 8, ParallelProbe::Complete, kind);
                // The handle stays filled even if workers have already finished the group; only
                // the wait empties it.
                ASSERT_FALSE(handle.IsEmpty());
                WaitForJobGroup(handle);
                EXPECT_TRUE(handle.IsEmpty());
                for (int i = 0; i < 8; ++i)
                    ASSERT_EQ(1, probe.perIndex[i].load()) << workers << " workers, kind " << kind << ", index " << i;
                ASSERT_EQ(1, probe.completions.load()) << workers << " workers, kind " << kind;
                ASSERT_EQ(8, probe.doneAtCompletion) << "completion ran before every index finished";
            }
    }
}

TEST(JobSchedulerTest, EmptySubmissionsLeaveNothingToWaitFor)
{
    SchedulerScope scope(2);
    ParallelProbe probe;
    JobGroupHandle handle;
    // With a count of zero there is no group at all, so the completion function does not run
    // either.
    SubmitParallelJob(handle, ParallelProbe::Index, &probe, 0, ParallelProbe::Complete);
    EXPECT_TRUE(handle.IsEmpty());
    WaitForJobGroup(handle);
    EXPECT_EQ(0, probe.completions.load());

    // A batch of no jobs leaves the handle as it was.
    Recorder recorder;
    SubmitJob(handle, Recorder::Run, &recorder);
    JobGroupHandle kept = handle;
    SubmitJobBatch(handle, nullptr, 0);
    // Group and tag together identify a submission, so both have to be unchanged for the old job
    // to stay reachable.
    EXPECT_EQ(kept.group, handle.group);
    EXPECT_EQ(kept.tag, handle.tag);
    WaitForJobGroup(handle);
    EXPECT_EQ(1, recorder.calls.load());
}

TEST(JobSchedulerTest, SubmittingIntoAHandleFirstWaitsForWhatItHolds)
{
    // Without workers the first job cannot run on its own, so its count rising during the second
    // submission proves that the submission waited.
    SchedulerScope scope(0);
    Recorder first, second;
    JobGroupHandle handle;
    SubmitJob(handle, Recorder::Run, &first);
    EXPECT_EQ(0, first.calls.load());
    SubmitJob(handle, Recorder::Run, &second);
    EXPECT_EQ(1, first.calls.load());
    WaitForJobGroup(handle);
    EXPECT_EQ(1, second.calls.load());
}

// Waiting on the dependent group alone must pull in the dependency as well. The workers are
// blocked or absent, so the waiting thread has to run both, dependency first.
TEST(JobSchedulerTest, UnstartedDependencyRunsFirstOnTheWaitingThread)
{
    const int workerCounts[] = {0, 3};
    for (int workers : workerCounts)
    {
        SchedulerScope scope(workers);
        WorkerBlocker blocker;
        blocker.Start(workers);

        std::atomic<int> clock{0};
        Recorder dependency, dependent;
        dependency.clock = dependent.clock = &clock;
        JobGroupHandle first, second;
        SubmitJob(first, Recorder::Run, &dependency);
        SubmitJobAfter(second, Recorder::Run, &dependent, first);
        WaitForJobGroup(second);

        EXPECT_EQ(1, dependency.calls.load()) << workers;
        EXPECT_EQ(1, dependent.calls.load()) << workers;
        EXPECT_EQ(0, dependency.ranAt) << workers;
        EXPECT_EQ(1, dependent.ranAt) << workers;
        EXPECT_TRUE(pthread_equal(pthread_self(), dependency.thread)) << workers;
        EXPECT_TRUE(pthread_equal(pthread_self(), dependent.thread)) << workers;
        // The dependency has already run; this wait only gives up its handle.
        WaitForJobGroup(first);
        blocker.Finish();
    }
}

// Groups are reused, so the pointer alone does not say which submission a handle means. The tag
// changes with each use, and a handle with an outdated tag counts as complete.
TEST(JobSchedulerTest, OldHandleOfARecycledGroupReadsComplete)
{
    const int kinds[] = {kJobKindQueued, kJobKindImmediate};
    for (int kind : kinds)
    {
        SchedulerScope scope(0);
        Recorder a, b;
        JobGroupHandle handle;
        SubmitJob(handle, Recorder::Run, &a, kind);
        // The copy keeps the old group and tag, because the wait on the next line empties the
        // original.
        JobGroupHandle old = handle;
        WaitForJobGroup(handle);
        ASSERT_EQ(1, a.calls.load());

        JobGroupHandle next;
        SubmitJob(next, Recorder::Run, &b, kind);
        ASSERT_EQ(old.group, next.group) << "the completed group is reused first";
        ASSERT_NE(old.tag, next.tag);

        // Waiting on the old handle must neither block nor run the group's new job.
        WaitForJobGroup(old);
        EXPECT_TRUE(old.IsEmpty());
        EXPECT_EQ(0, b.calls.load()) << "kind " << kind;
        WaitForJobGroup(next);
        EXPECT_EQ(1, b.calls.load()) << "kind " << kind;
        // And once more the other way round: the old handle is still complete.
        WaitForJobGroup(old);
        EXPECT_EQ(1, a.calls.load());
    }
}

TEST(JobSchedulerTest, WithoutWorkersEveryGroupRunsOnItsWaiter)
{
    SchedulerScope scope(0);
    EXPECT_EQ(0, JobSchedulerInstance()->WorkerCount());
    const int groups = 6;
    std::vector<Recorder> recorders(groups);
    std::vector<JobGroupHandle> handles(groups);
    // Alternates between the two kinds, so both ready lists are covered in one run.
    for (int i = 0; i < groups; ++i)
        SubmitJob(handles[size_t(i)], Recorder::Run, &recorders[size_t(i)], i % 2 == 0 ? kJobKindQueued : kJobKindImmediate);
    for (int i = 0; i < groups; ++i)
        EXPECT_EQ(0, recorders[size_t(i)].calls.load()) << "nothing runs before a wait";

    std::vector<pthread_t> waiters(groups);
    std::vector<std::thread> threads;
    // Each thread waits for a different group and must be the one that runs it, even though all
    // six groups are ready at the same time.
    for (int i = 0; i < groups; ++i)
        threads.emplace_back([&, i] {
            waiters[size_t(i)] = pthread_self();
            WaitForJobGroup(handles[size_t(i)]);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < groups; ++i)
    {
        EXPECT_EQ(1, recorders[size_t(i)].calls.load()) << i;
        EXPECT_TRUE(pthread_equal(waiters[size_t(i)], recorders[size_t(i)].thread)) << i;
    }
}

// A wait on an empty handle returns without running a job, but it still moves one group from the
// queue to the stack. The queue is first in, first out and the stack last in, first out, so after
// two such waits the order is reversed and b runs before a.
TEST(JobSchedulerTest, WithoutWorkersEachWaitMovesOneQueuedGroupToTheJobStack)
{
    SchedulerScope scope(0);
    std::atomic<int> clock{0};
    Recorder a, b;
    a.clock = b.clock = &clock;
    JobGroupHandle ha, hb, empty;
    SubmitJob(ha, Recorder::Run, &a);
    SubmitJob(hb, Recorder::Run, &b);

    WaitForJobGroup(empty); // moves a onto the stack
    WaitForJobGroup(empty); // moves b on top of it
    EXPECT_EQ(0, a.calls.load());
    EXPECT_EQ(0, b.calls.load());
    // Straight from the queue, a would run first; from the stack, b does.
    EXPECT_TRUE(HelpRunOneJob());
    EXPECT_TRUE(HelpRunOneJob());
    EXPECT_FALSE(HelpRunOneJob());
    EXPECT_EQ(0, b.ranAt);
    EXPECT_EQ(1, a.ranAt);
    WaitForJobGroup(ha);
    WaitForJobGroup(hb);
}

TEST(JobSchedulerTest, MainThreadGroupsRunOnlyOnTheMainThread)
{
    SchedulerScope scope(3);
    Recorder onMain;
    JobGroupHandle handle;
    SubmitJob(handle, Recorder::Run, &onMain, kJobKindMainThread);

    // Busy workers and a helper on another thread still leave it alone.
    ParallelProbe probe;
    JobGroupHandle parallel;
    SubmitParallelJob(parallel, ParallelProbe::Index, &probe, 8, nullptr);
    WaitForJobGroup(parallel);
    std::atomic<bool> waiterReturned{false};
    std::thread waiter([&] {
        // A wait empties the handle it is given. The thread uses a copy so that the test can still
        // wait on its own handle later.
        JobGroupHandle copy = handle;
        for (int i = 0; i < 8; ++i)
            HelpRunOneJob();
        WaitForJobGroup(copy);
        waiterReturned.store(true);
    });
    // Gives the other thread time to do something wrong. If that thread is slow, the two checks
    // below still hold, so the delay cannot cause a false failure.
    SleepSeconds(0.02);
    EXPECT_EQ(0, onMain.calls.load());
    EXPECT_FALSE(waiterReturned.load()) << "a wait elsewhere returns only after the main thread ran it";

    EXPECT_TRUE(RunOneMainThreadJob());
    // The single queued job has been run, so a second call finds nothing and says so.
    EXPECT_FALSE(RunOneMainThreadJob());
    waiter.join();
    EXPECT_TRUE(waiterReturned.load());
    EXPECT_EQ(1, onMain.calls.load());
    EXPECT_TRUE(pthread_equal(pthread_self(), onMain.thread));
    WaitForJobGroup(handle);

    // The main thread's own wait runs it.
    Recorder direct;
    SubmitJob(handle, Recorder::Run, &direct, kJobKindMainThread);
    WaitForJobGroup(handle);
    EXPECT_EQ(1, direct.calls.load());
    EXPECT_TRUE(pthread_equal(pthread_self(), direct.thread));

    // A job that depends on one waits for the main thread too, and never runs it itself.
    Recorder first, dependent;
    std::atomic<int> clock{0};
    first.clock = dependent.clock = &clock;
    SubmitJob(handle, Recorder::Run, &first, kJobKindMainThread);
    JobGroupHandle after;
    SubmitJobAfter(after, Recorder::Run, &dependent, handle);
    // This thread waits for the dependent job but may not run the main-thread job in front of it,
    // so it stays blocked until the loop below has run that one.
    std::thread dependentWaiter([&] { WaitForJobGroup(after); });
    SleepSeconds(0.01);
    EXPECT_EQ(0, dependent.calls.load());
    while (!RunOneMainThreadJob())
        std::this_thread::yield();
    dependentWaiter.join();
    EXPECT_EQ(1, first.calls.load());
    EXPECT_EQ(1, dependent.calls.load());
    EXPECT_EQ(0, first.ranAt);
    EXPECT_EQ(1, dependent.ranAt);
    // Only the first job is tied to the main thread. The dependent one may run on a worker or on
    // the waiting thread, so its thread is not checked.
    EXPECT_TRUE(pthread_equal(pthread_self(), first.thread));
    WaitForJobGroup(handle);
    EXPECT_FALSE(RunOneMainThreadJob());
}

TEST(JobSchedulerTest, WorkersCarryTheirName)
{
    SchedulerScope scope(2);
    struct NameProbe
    {
        char name[32] = {};
        std::atomic<bool> done{false};
        static void Run(void* data)
        {
            NameProbe* self = static_cast<NameProbe*>(data);
            pthread_getname_np(pthread_self(), self->name, sizeof(self->name));
            // Set last, so the name is complete by the time the polling loop sees the flag.
            self->done.store(true);
        }
    } probe;
    JobGroupHandle handle;
    SubmitJob(handle, NameProbe::Run, &probe);
    // Not waiting: only a worker can run it.
    while (!probe.done.load())
        std::this_thread::yield();
    EXPECT_STREQ("OlvexWorker", probe.name);
    WaitForJobGroup(handle);
}

TEST(JobSchedulerTest, DispatcherFlushesAtItsMaximumOrWhenAsked)
{
    SchedulerScope scope(0); // nothing runs unless the test asks, so the ready queue shows the flushes
    struct Case
    {
        int maximum;
        int scheduled;
        bool queuedBeforeFlush;
    };
    // A maximum of 64 holds back 63 jobs and flushes with the 64th. A maximum of -1 turns
    // automatic flushing off, so even 100 jobs stay with the dispatcher.
    const Case cases[] = {{64, 63, false}, {64, 64, true}, {-1, 100, false}};
    for (const Case& c : cases)
    {
        std::vector<Recorder> recorders(size_t(c.scheduled));
        std::vector<JobGroupHandle> handles(size_t(c.scheduled));
        {
            JobBatchDispatcher dispatcher(0, c.maximum);
            for (int i = 0; i < c.scheduled; ++i)
                dispatcher.ScheduleJob(handles[size_t(i)], Recorder::Run, &recorders[size_t(i)]);
            // Must be asked while the dispatcher is alive, because its destructor flushes too.
            // True means that a job had already reached the scheduler, and this call runs it.
            EXPECT_EQ(c.queuedBeforeFlush, HelpRunOneJob()) << c.maximum << "/" << c.scheduled;
        }
        // Destruction flushes whatever is left.
        for (int i = 0; i < c.scheduled; ++i)
            WaitForJobGroup(handles[size_t(i)]);
        for (int i = 0; i < c.scheduled; ++i)
            ASSERT_EQ(1, recorders[size_t(i)].calls.load()) << c.maximum << "/" << c.scheduled << " job " << i;
        // Empties the ready lists, so that something left over from this case cannot make the next
        // one look flushed.
        while (HelpRunOneJob())
        {
        }
    }

    // Declared after the scheduler's scope object and so destroyed before it, which leaves the
    // final flush a scheduler to go to.
    JobBatchDispatcher manual(0, -1);
    Recorder recorder;
    JobGroupHandle handle;
    manual.ScheduleJob(handle, Recorder::Run, &recorder);
    EXPECT_FALSE(HelpRunOneJob());
    manual.Flush();
    EXPECT_TRUE(HelpRunOneJob());
    EXPECT_EQ(1, recorder.calls.load());
    WaitForJobGroup(handle);
}

TEST(JobSchedulerTest, DispatcherJobsKeepTheirDependencies)
{
    SchedulerScope scope(3);
    const int jobs = 200;
    // One link of a chain of 200. Step i must find the shared counter at exactly i, so a job that
    // runs early, late or twice is recorded as a violation.
    struct Step
    {
        std::atomic<int>* counter;
        int expected;
        std::atomic<int>* violations;
        static void Run(void* data)
        {
            Step* self = static_cast<Step*>(data);
            if (self->counter->fetch_add(1) != self->expected)
                self->violations->fetch_add(1);
        }
    };
    std::atomic<int> counter{0}, violations{0};
    std::vector<Step> steps(jobs);
    std::vector<JobGroupHandle> handles(jobs);
    {
        JobBatchDispatcher dispatcher; // flushes every worker-count jobs
        for (int i = 0; i < jobs; ++i)
        {
            steps[size_t(i)] = Step{&counter, i, &violations};
            // The handle of the previous job is already usable as a dependency, even if that job
            // is still held back in the dispatcher.
            dispatcher.ScheduleJob(handles[size_t(i)], Step::Run, &steps[size_t(i)],
                                   i > 0 ? handles[size_t(i - 1)] : JobGroupHandle());
        }
    }
    // These waits come after the dispatcher's block because its destructor submits the jobs that
    // have not been flushed yet.
    for (JobGroupHandle& h : handles)
        WaitForJobGroup(h);
    EXPECT_EQ(jobs, counter.load());
    EXPECT_EQ(0, violations.load());
}

// Blocks live under "TempJobAlloc". Only the sanitizer build's router counts blocks per
// label (there the leak checker watches too); other builds skip the count.
static bool CountsTempJobBlocks()
{
#if defined(OLVEX_SANITIZER_BUILD)
    return true;
#else
    return false;
#endif
}

static int TempJobBlocks()
{
    // A count over the whole label, so it is only compared with a value taken just before. It
    // means something only where CountsTempJobBlocks returns true.
    return GetMemoryRouter()->LabelAllocationCount(kMemTempJobAlloc);
}

TEST(JobSchedulerTest, BatchJobWaitsForEveryEntryAndFreesItsBlock)
{
    const int workerCounts[] = {0, 3};
    for (int workers : workerCounts)
    {
        SchedulerScope scope(workers);
        ParallelProbe probes[3];
        JobGroupHandle batch;
        // The number is how many entries will be added. After Submit, one handle stands for all
        // three parallel groups, and a wait on it covers their completions too.
        JobBatch::Begin(batch, 3);
        for (ParallelProbe& probe : probes)
            JobBatch::AddParallel(batch, ParallelProbe::Index, &probe, 5, JobGroupHandle(), ParallelProbe::Complete);
        JobBatch::Submit(batch);
        ASSERT_FALSE(batch.IsEmpty());
        WaitForJobGroup(batch);
        for (ParallelProbe& probe : probes)
        {
            EXPECT_EQ(5, probe.done.load()) << workers;
            EXPECT_EQ(1, probe.completions.load()) << workers;
        }

        // An empty batch still runs its job, which frees the block.
        const bool counts = CountsTempJobBlocks();
        int blocksBefore = counts ? TempJobBlocks() : 0;
        // Begin allocates the block at once, even if no entry follows. It is released by the
        // batch's own job, so the count goes back down only after Submit and a wait.
        JobBatch::Begin(batch, 4);
        if (counts)
        {
            EXPECT_EQ(blocksBefore + 1, TempJobBlocks());
        }
        JobBatch::Submit(batch);
        WaitForJobGroup(batch);
        EXPECT_TRUE(batch.IsEmpty());
        if (counts)
        {
            EXPECT_EQ(blocksBefore, TempJobBlocks()) << workers << " workers";
        }
        // Clears whatever is still in the ready lists before the scheduler is destroyed at the end
        // of this pass.
        while (HelpRunOneJob())
        {
        }
    }
}
