/*
 * Tests the threading and timing layer on real threads: priorities, names, joining and quit
 * requests, the recursive mutex, the counting semaphore, sleep and tick conversion, processor
 * counts and the main thread check. Small structs with a static Run serve as thread bodies; each
 * gets its own address as the data argument and leaves its findings in its fields. Tests hold a
 * body at a semaphore while they inspect the thread, then release it and join. Results in plain
 * fields are read after a semaphore signal or a join, which orders them after the writes.
 */
#include "Services/Platform/Platform.h"
#include "Services/Threads/Threads.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <unistd.h>

namespace
{
TEST(ThreadPriorityTest, LevelsMapToSchedulingPriorities)
{
    struct Case { int priority; int defaultPriority; int min; int max; int expected; };
    // Below normal is min + (default - min) / 2. For 30 that is 15 + 15 / 2 = 22; for 10 it is 15
    // + (-5) / 2 = 13, where averaging the two values directly would give 12. The last result also
    // shows that nothing is clamped to the minimum.
    const Case cases[] = {
        {kBelowNormalPriority, 31, 15, 47, 23},
        {kBelowNormalPriority, 30, 15, 47, 22},  // halves toward zero
        {kBelowNormalPriority, 10, 15, 47, 13},  // negative half truncates toward zero too
        {kHighPriority, 31, 15, 47, 47},
        {kNormalPriority, 31, 15, 47, 31},
        {kLowPriority, 31, 15, 47, 15},
        {3, 31, 15, 47, 15},                     // no level 3: behaves as Low
        {-1, 31, 15, 47, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSchedulingPriority(c.priority, c.defaultPriority, c.min, c.max), c.expected) << c.priority;
}

// A thread body that records its own name and scheduling priority, signals started, and then stays
// alive until go is signalled or, with loopUntilQuit, until a quit is requested.
struct Probe
{
    Semaphore go;
    Semaphore started;
    char name[32] = {};
    int schedulingPriority = -1;
    // Must be set before a start with loopUntilQuit, because the body polls the quit flag through
    // it.
    Thread* thread = nullptr;
    bool loopUntilQuit = false;

    static void* Run(void* data)
    {
        Probe* probe = static_cast<Probe*>(data);
        pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
        int policy;
        sched_param param;
        pthread_getschedparam(pthread_self(), &policy, &param);
        probe->schedulingPriority = param.sched_priority;
        // Comes after the name and priority are stored, so a test that has waited for this signal
        // may read them.
        probe->started.Signal();
        if (probe->loopUntilQuit)
        {
            while (!probe->thread->IsQuitRequested())
                SleepSeconds(0.001);
        }
        else
        {
            probe->go.WaitForSignal();
        }
        // The returned address is what GetResult hands back after the join.
        return probe;
    }
};

TEST(ThreadTest, NewThreadIsNormalAndStartLeavesItsPriorityAlone)
{
    Thread thread;
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_FALSE(thread.IsRunning());
    Probe probe;
    probe.thread = &thread;
    thread.Start(&Probe::Run, &probe);
    EXPECT_TRUE(thread.IsRunning());
    probe.started.WaitForSignal();
    EXPECT_EQ(probe.schedulingPriority, thread.DefaultSchedulingPriority());
    EXPECT_EQ(thread.RequestedSchedulingPriority(), thread.DefaultSchedulingPriority());
    // Has to precede the join: the body is waiting for this signal and would otherwise never
    // return.
    probe.go.Signal();
    thread.StopAndJoin(false);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetResult(), &probe);
}

TEST(ThreadTest, PriorityChangedBeforeStartAppliesAtStart)
{
    Thread thread;
    thread.ChangePriority(kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    Probe probe;
    probe.thread = &thread;
    thread.Start(&Probe::Run, &probe, 0, 1);
    probe.started.WaitForSignal();
    int policy;
    sched_param param;
    // The limits depend on the scheduling policy, so the expected priority is computed from the
    // calling thread's policy instead of being written as a number.
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
    EXPECT_EQ(thread.RequestedSchedulingPriority(),
              ComputeSchedulingPriority(kBelowNormalPriority, thread.DefaultSchedulingPriority(),
                                        sched_get_priority_min(policy), sched_get_priority_max(policy)));
    EXPECT_EQ(thread.AffinityMask(), 1);
    probe.go.Signal();
    thread.StopAndJoin(true);
}

TEST(ThreadTest, NamesAreCutToFifteenCharactersAndNullLeavesTheInheritedName)
{
    // A new Linux thread takes over the name of the thread that creates it, so the null case
    // expects the test thread's own name.
    char inherited[32] = {};
    pthread_getname_np(pthread_self(), inherited, sizeof(inherited));
    struct Case { const char* name; const char* expected; };
    // Linux keeps 16 bytes for a thread name, including the terminator. The 16 letters of
    // AsyncReadManager therefore lose the last one, while a name of exactly 15 stays whole.
    const Case cases[] = {
        {"OlvexPreload", "OlvexPreload"},
        {"AsyncReadManager", "AsyncReadManage"},
        {"ExactlyFifteen!", "ExactlyFifteen!"},
        {nullptr, inherited},
    };
    for (const Case& c : cases)
    {
        Thread thread;
        thread.SetName(c.name);
        Probe probe;
        probe.thread = &thread;
        thread.Start(&Probe::Run, &probe);
        probe.started.WaitForSignal();
        probe.go.Signal();
        thread.StopAndJoin(false);
        EXPECT_STREQ(probe.name, c.expected);
    }
}

TEST(ThreadTest, StopAndJoinSetsTheQuitFlagOnlyOnARunningThreadWhenAsked)
{
    Thread thread;
    Probe probe;
    probe.thread = &thread;

    // Without asking to quit: joins once the body returns.
    thread.Start(&Probe::Run, &probe);
    // The body may not have reached its wait yet; the semaphore keeps the signal until it does.
    probe.go.Signal();
    thread.StopAndJoin(false);
    EXPECT_FALSE(thread.IsQuitRequested());

    // The body has already returned: the flag stays clear.
    thread.Start(&Probe::Run, &probe);
    probe.go.Signal();
    // Waits for the body to end by itself, so that the next call meets a finished thread and has
    // nobody to ask to quit.
    while (thread.IsRunning())
        SleepSeconds(0.001);
    thread.StopAndJoin(true);
    EXPECT_FALSE(thread.IsQuitRequested());

    // A body that polls the flag leaves its loop.
    probe.loopUntilQuit = true;
    thread.Start(&Probe::Run, &probe);
    probe.started.WaitForSignal();
    thread.StopAndJoin(true);
    EXPECT_TRUE(thread.IsQuitRequested());
    EXPECT_FALSE(thread.IsRunning());

    // A restart clears the flag again.
    probe.loopUntilQuit = false;
    thread.Start(&Probe::Run, &probe);
    // Start has to clear the flag left by the previous run, or a polling body would leave its loop
    // at once.
    EXPECT_FALSE(thread.IsQuitRequested());
    probe.go.Signal();
    thread.StopAndJoin(false);
}

TEST(ThreadTest, NeverStartedThreadJoinsQuietly)
{
    LogCapture capture;
    Thread thread;
    thread.StopAndJoin(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(capture.Lines().empty());
}

// A thread whose body calls StopAndJoin on its own Thread object.
struct SelfJoin
{
    Thread thread;
    Semaphore go;
    // The raw handle, kept because the Thread object drops its own after the refused join.
    pthread_t self;
    static void* Run(void* data)
    {
        SelfJoin* s = static_cast<SelfJoin*>(data);
        s->self = pthread_self();
        s->go.WaitForSignal();
        // pthread_join answers a self-join with EDEADLK instead of blocking, so the body goes on
        // and returns.
        s->thread.StopAndJoin(false);
        return nullptr;
    }
};

TEST(ThreadTest, JoiningItselfIsReportedAndTheHandleCleared)
{
#if defined(OLVEX_TSAN_BUILD)
    GTEST_SKIP() << "the thread sanitizer books the refused self-join as a join and then loses the thread";
#endif
    LogCapture capture;
    // Keeps stack traces out of the log, so the capture holds just the two messages compared
    // below.
    SetStackTraceLogType(kStackTraceNone);
    SelfJoin s;
    s.thread.SetName("Selfish");
    s.thread.Start(&SelfJoin::Run, &s);
    s.go.Signal();
    while (s.thread.IsRunning())
        SleepSeconds(0.001);
    // The refused join did not reclaim the thread. The test does so through the raw handle, which
    // also makes sure the body has ended before s goes out of scope.
    ASSERT_EQ(pthread_join(s.self, nullptr), 0);
    std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "***Thread 'Selfish' tried to join itself!***\n");
    EXPECT_EQ(lines[1].text, "Error joining threads: " + std::to_string(EDEADLK) + "\n");
    // The handle is gone: joining again does nothing and reports nothing.
    s.thread.StopAndJoin(false);
    EXPECT_EQ(capture.Lines().size(), 2u);
    SetStackTraceLogType(kStackTraceScriptOnly);
}

// Tries the mutex from a fresh thread. The owner itself cannot test for exclusion, since a
// recursive mutex lets it in again.
struct TryFromOtherThread
{
    Mutex* mutex;
    bool taken = false;
    static void* Run(void* data)
    {
        TryFromOtherThread* t = static_cast<TryFromOtherThread*>(data);
        t->taken = t->mutex->TryLock();
        // The lock must be given back by the thread that took it, and before that thread ends, or
        // later attempts would fail.
        if (t->taken)
            t->mutex->Unlock();
        return nullptr;
    }
    bool Try()
    {
        Thread thread;
        thread.Start(&Run, this);
        thread.StopAndJoin(false);
        return taken;
    }
};

TEST(MutexTest, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    TryFromOtherThread other{&mutex};
    mutex.Lock();
    // The mutex is now held twice, so the first Unlock below still leaves it closed to others and
    // the second one opens it.
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(other.Try());
    mutex.Unlock();
    EXPECT_FALSE(other.Try()) << "still held once";
    mutex.Unlock();
    EXPECT_TRUE(other.Try());
    {
        ScopedMutexLock lock(mutex);
        EXPECT_FALSE(other.Try());
    }
    EXPECT_TRUE(other.Try());
}

// Blocks on a semaphore and then sets done. The flag is stored atomically because tests look at it
// while the thread may still be running.
struct Waiter
{
    Semaphore* semaphore;
    bool done = false;
    static void* Run(void* data)
    {
        Waiter* w = static_cast<Waiter*>(data);
        w->semaphore->WaitForSignal();
        __atomic_store_n(&w->done, true, __ATOMIC_SEQ_CST);
        return nullptr;
    }
};

TEST(SemaphoreTest, BanksSignalsAndResetDropsThem)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    // Two signals were counted before any wait, so both waits return without another thread.
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();

    semaphore.Signal();
    semaphore.Reset();
    Waiter waiter{&semaphore};
    Thread thread;
    thread.Start(&Waiter::Run, &waiter);
    // Gives the waiter 20 ms to get through on a leftover signal. If it is still blocked after
    // that, Reset has dropped the count.
    SleepSeconds(0.02);
    EXPECT_FALSE(__atomic_load_n(&waiter.done, __ATOMIC_SEQ_CST)) << "the banked signal survived Reset";
    semaphore.Signal();
    thread.StopAndJoin(false);
    EXPECT_TRUE(waiter.done);
}

// A bounded wait takes exactly the signals banked before it and reports when none came; a
// destroyed semaphore reports no signal instead of blocking.
TEST(SemaphoreTest, BoundedWaitTakesBankedSignalsAndReportsTimeouts)
{
    struct Case
    {
        const char* name;
        int banked;
        bool destroyed;
        bool expected[3];
    };
    // The destroyed case banks a signal first, to show that Destroy discards it and that the waits
    // then report false.
    const Case cases[] = {
        {"none banked", 0, false, {false, false, false}},
        {"one banked", 1, false, {true, false, false}},
        {"two banked", 2, false, {true, true, false}},
        {"destroyed", 1, true, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        Semaphore semaphore;
        for (int i = 0; i < c.banked; ++i)
            semaphore.Signal();
        if (c.destroyed)
            semaphore.Destroy();
        // Three waits are one more than the largest number banked, so each case ends with at least
        // one timeout.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(semaphore.WaitForSignal(0.002), c.expected[i]) << c.name << ", wait " << i;
    }
}

TEST(SemaphoreTest, DestroyedSemaphoreNeitherBlocksNorBanks)
{
    Semaphore semaphore;
    semaphore.Destroy();
    semaphore.Signal();
    semaphore.WaitForSignal();  // returns at once
    semaphore.Create();
    Waiter waiter{&semaphore};
    Thread thread;
    thread.Start(&Waiter::Run, &waiter);
    SleepSeconds(0.02);
    // The signal sent while the semaphore was destroyed must not reappear after Create, so the
    // waiter is still blocked.
    EXPECT_FALSE(__atomic_load_n(&waiter.done, __ATOMIC_SEQ_CST));
    semaphore.Signal();
    thread.StopAndJoin(false);
}

TEST(TimeTest, SleepIntervalHasWholeSecondsAndMicrosecondFraction)
{
    struct Case { double seconds; int64_t whole; int64_t nanoseconds; };
    // The fraction is cut to whole microseconds: 0.0123456789 s is 12345.6789 microseconds and
    // gives 12345000 ns. Whole seconds round down, so -0.5 becomes -1 s plus 500000000 ns and the
    // fraction stays positive.
    const Case cases[] = {
        {1.5, 1, 500000000},
        {0.0000004, 0, 0},
        {0.001, 0, 1000000},
        {2.0, 2, 0},
        {0.0123456789, 0, 12345000},
        {-0.5, -1, 500000000},
    };
    for (const Case& c : cases)
    {
        SleepInterval interval = SleepIntervalForSeconds(c.seconds);
        EXPECT_EQ(interval.seconds, c.whole) << c.seconds;
        EXPECT_EQ(interval.nanoseconds, c.nanoseconds) << c.seconds;
    }
}

TEST(TimeTest, SleepLastsAtLeastTheInterval)
{
    uint64_t before = PlatformAbsoluteTicks();
    SleepSeconds(0.01);
    EXPECT_GE(TicksToNanoseconds(PlatformAbsoluteTicks() - before), 10000000u);
    // Load budgets truncate this to whole milliseconds: 10 ms have passed, not 9.
    EXPECT_GE(static_cast<int>(MillisecondsSince(before)), 10);
    SleepSeconds(-1.0);  // refused by the system, returns at once
}

TEST(TimeTest, TicksConvertWithTheProductFormedFirst)
{
    EXPECT_EQ(TicksToNanoseconds(0, Timebase{125, 3}), 0u);
    // Multiplying first gives 3 * 125 / 3 = 125; dividing first would give 41 * 3 = 123. A single
    // tick is truncated from 41.67 to 41, and a zero denominator yields 0 instead of a division
    // fault.
    EXPECT_EQ(TicksToNanoseconds(3, Timebase{125, 3}), 125u);
    EXPECT_EQ(TicksToNanoseconds(1, Timebase{125, 3}), 41u);
    EXPECT_EQ(TicksToNanoseconds(99, Timebase{1, 0}), 0u);
    // Unsigned 64-bit product: (2^40 + 1) * 2^30 wraps to 2^30.
    EXPECT_EQ(TicksToNanoseconds((1ull << 40) + 1, Timebase{1u << 30, 1u << 6}), 1ull << 24);
}

TEST(PlatformTest, ProcessorCountAndClock)
{
    // The processors the process may run on: a run pinned to two of them counts two, so the job
    // scheduler starts no more workers than it can run.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(PlatformProcessorCount(), CPU_COUNT(&saved));
    // Looks for a processor the process may use, as processor 0 need not be in its set and pinning
    // to a forbidden one would fail.
    int firstCpu = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && firstCpu < 0; ++cpu)
        if (CPU_ISSET(cpu, &saved))
            firstCpu = cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(firstCpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    // The count follows the current affinity: 1 while pinned, and the full number once the saved
    // set is back.
    EXPECT_EQ(PlatformUsableProcessors(), 1);
    // Puts the saved set back, as the pinning would otherwise last for the tests that run later on
    // this thread.
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(PlatformUsableProcessors(), CPU_COUNT(&saved));
    double first = PlatformSecondsSinceStartup();
    SleepSeconds(0.002);
    double second = PlatformSecondsSinceStartup();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second - first, 0.002);
}

TEST(MainThreadTest, OnlyTheRecordedThreadIsMain)
{
    SetMainThreadId();
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(pthread_equal(CurrentThreadId(), pthread_self()));
    struct Check
    {
        // Starts as true, the wrong answer, so a false at the end proves that the thread ran and
        // wrote its result.
        bool isMain = true;
        static void* Run(void* data)
        {
            static_cast<Check*>(data)->isMain = IsMainThread();
            return nullptr;
        }
    } check;
    Thread thread;
    thread.Start(&Check::Run, &check);
    thread.StopAndJoin(false);
    EXPECT_FALSE(check.isMain);
}
}
