/*
 * Drives a PreloadManager with small fake operations and checks what gets performed, what gets
 * integrated on the main thread, and in which order. An operation goes from AddToQueue() to
 * Perform() on the loading thread, then to IntegrateMainThread() during an update, a wait or a
 * stop. Both steps write to one locked EventLog, which the tests compare as text. Queueing alone
 * does not start the thread, so a test can set up several operations before its first update or
 * wait lets them run.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Services/Platform/Platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the operations did, in order, from both threads.
class EventLog
{
public:
    void Add(const std::string& event)
    {
        ScopedMutexLock lock(m_Mutex);
        m_Events.push_back(event);
    }
    // Returns a copy made under the lock, so a test can compare it while the other thread goes on
    // adding.
    std::vector<std::string> Events()
    {
        ScopedMutexLock lock(m_Mutex);
        return m_Events;
    }

private:
    Mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// Writes one event per step and takes its answers to the manager from plain public fields, so a
// test can change one rule at a time. The defaults describe an operation that nothing holds back.
class ProbeOperation : public PreloadManagerOperation
{
public:
    ProbeOperation(EventLog& log, const char* name) : m_Log(log), m_Name(name) {}

    void Perform() override
    {
        // With a gate set, the performing thread stays here until the test signals, which keeps
        // the operation unfinished for as long as the test needs.
        if (gate != nullptr)
            gate->WaitForSignal();
        m_Log.Add("perform " + m_Name);
    }
    void IntegrateMainThread() override { m_Log.Add("integrate " + m_Name); }
    bool GetAllowSceneActivation() const override { return allowActivation; }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }
    bool MustCompleteNextFrame() const override { return mustComplete; }
    bool AllowsLoadingAhead() const override { return loadingAhead; }

    bool allowActivation = true;
    bool mustComplete = false;
    bool loadingAhead = true;
    Semaphore* gate = nullptr;

private:
    // Held by reference: the log must outlive every step of the operation.
    EventLog& m_Log;
    std::string m_Name;
};

// Operations the test holds one reference to; released at the end.
class PreloadManagerTest : public ::testing::Test
{
protected:
    // The manager goes first, while the test's references still keep the operations alive. The log
    // is a member, so it is still there during this body.
    ~PreloadManagerTest() override
    {
        manager.reset();
        for (ProbeOperation* op : m_Operations)
            op->Release();
    }

    // The new operation's first reference belongs to the test, which is why the pointer can still
    // be read after the manager has dropped its own. The priority is set before the manager sees
    // the operation.
    ProbeOperation* Add(const char* name, int priority = 0)
    {
        ProbeOperation* op = new ProbeOperation(log, name);
        op->SetPriority(priority);
        m_Operations.push_back(op);
        manager->AddToQueue(op);
        return op;
    }

    // Runs per-frame updates until the condition holds; false when it never does.
    bool UpdateUntil(const std::function<bool()>& condition)
    {
        // The limit only turns a hang into a failed test. The condition is checked before the
        // time, so one that already holds returns true without running an update.
        const double deadline = PlatformSecondsSinceStartup() + 20.0;
        while (!condition())
        {
            if (PlatformSecondsSinceStartup() > deadline)
                return false;
            manager->UpdateOnMainThread();
            // Gives the loading thread time to work between two updates.
            SleepSeconds(0.001);
        }
        return true;
    }

    EventLog log;
    std::unique_ptr<PreloadManager> manager = std::make_unique<PreloadManager>();

private:
    std::vector<ProbeOperation*> m_Operations;
};

// Steps a load progress on the loading thread the way a load operation does, pausing halfway
// so the main thread can check what it reads.
class ProgressOperation : public PreloadManagerOperation
{
public:
    static const int kSteps = 20000;

    void Perform() override
    {
        LoadProgress progress;
        progress.output = ProgressOutput();
        // Progress ends at 0.9, not 1: each of the 20000 steps adds 0.9 / 20000.
        progress.scale = 0.9f;
        progress.total = static_cast<float>(kSteps);
        for (int i = 0; i < kSteps; ++i)
        {
            // The pause comes before step number 10000 (counted from 0) is made, so exactly 10000
            // steps are done and the progress is 10000 / 20000 * 0.9 = 0.45.
            if (i == kSteps / 2)
            {
                // Signal first, then wait: the main thread signals resume only after it has
                // received halfway, so the reverse order would block both.
                halfway.Signal();
                resume.WaitForSignal();
            }
            progress.Step();
        }
    }

    Semaphore halfway;
    Semaphore resume;
};

// Passed as the user pointer of SetCompletion(). The two calls are counted apart because a
// cancelled operation gets its cleanup without a completion.
struct CallbackCounts
{
    int completions = 0;
    int cleanups = 0;
};
void CountCompletion(Object*, void* user)
{
    ++static_cast<CallbackCounts*>(user)->completions;
}
void CountCleanup(void* user)
{
    ++static_cast<CallbackCounts*>(user)->cleanups;
}
} // namespace

TEST_F(PreloadManagerTest, HigherPriorityIsPerformedFirstAndEqualPrioritiesKeepTheirOrder)
{
    struct Case
    {
        std::vector<int> priorities; // of operations "0", "1", ... in the order added
        std::vector<std::string> performed;
    };
    // In the third case operations 1 and 3 share priority 7 and keep their order, then come 2 with
    // priority 2 and 0 with priority 1.
    const Case cases[] = {
        {{0, 5}, {"perform 1", "perform 0"}},
        {{3, 3, 3}, {"perform 0", "perform 1", "perform 2"}},
        {{1, 7, 2, 7}, {"perform 1", "perform 3", "perform 2", "perform 0"}},
        {{-4, 0}, {"perform 1", "perform 0"}},
    };
    for (const Case& c : cases)
    {
        // A fresh manager has no running thread, so the whole case is queued before the first
        // operation is taken. With a running thread, operation 0 could be performed before a
        // higher one is added.
        manager = std::make_unique<PreloadManager>();
        EventLog caseLog;
        std::vector<ProbeOperation*> ops;
        for (size_t i = 0; i < c.priorities.size(); ++i)
        {
            ops.push_back(new ProbeOperation(caseLog, std::to_string(i).c_str()));
            ops.back()->SetPriority(c.priorities[i]);
            manager->AddToQueue(ops.back());
        }
        manager->WaitForAllOperations();
        std::vector<std::string> performed;
        // Integration events are left out; only the order of performing is compared.
        for (const std::string& event : caseLog.Events())
            if (event.rfind("perform", 0) == 0)
                performed.push_back(event);
        EXPECT_EQ(performed, c.performed);
        for (ProbeOperation* op : ops)
        {
            EXPECT_TRUE(op->IsDone());
            EXPECT_EQ(op->GetReferenceCount(), 1); // the manager gave its reference back
            op->Release();
        }
    }
}

TEST_F(PreloadManagerTest, IntegrationBudgetByThreadPriority)
{
    // Of the priorities listed, 0, 2 and 4 have budgets of their own; 1, 3 and the values outside
    // 0 to 4 get 4.
    const std::pair<int, int> table[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}, {5, 4}};
    for (const auto& [priority, budget] : table)
        EXPECT_EQ(PreloadManager::IntegrationBudgetMs(priority), budget) << priority;
    // The manager runs below normal until a wait raises it for its own duration.
    EXPECT_EQ(manager->GetPriority(), kBelowNormalPriority);
    Add("a");
    manager->WaitForAllOperations();
    EXPECT_EQ(manager->GetPriority(), kBelowNormalPriority);
}

TEST_F(PreloadManagerTest, ThreadStartsOnlyAtTheFirstIntegration)
{
    ProbeOperation* op = Add("a");
    // Leaves time for a thread started too early to show up in the checks below.
    SleepSeconds(0.02);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(op->GetStatus(), PreloadManagerOperation::kNotPerformed);
    ASSERT_TRUE(UpdateUntil([&] { return op->IsDone(); }));
    EXPECT_TRUE(manager->IsRunning());
}

TEST_F(PreloadManagerTest, ActivationNotAllowedBlocksCompletionButNotLoading)
{
    ProbeOperation* held = Add("held");
    held->SetAllowSceneActivation(false);
    ProbeOperation* later = Add("later");

    // Equal priorities are performed in order, so once "later" is performed, "held" is too.
    ASSERT_TRUE(UpdateUntil([&] { return later->GetStatus() == PreloadManagerOperation::kPerformed; }));
    // Further updates must not complete "later" either: integration keeps the queue order and does
    // not pass an operation that is held back.
    for (int frame = 0; frame < 5; ++frame)
        manager->UpdateOnMainThread();
    EXPECT_EQ(held->GetStatus(), PreloadManagerOperation::kPerformed);
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(later->IsDone());
    EXPECT_TRUE(manager->HasPendingOperations());

    // A full wait completes "held" although its activation is still not allowed.
    manager->WaitForAllOperations();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(later->IsDone());
    EXPECT_EQ(log.Events(),
              (std::vector<std::string>{"perform held", "perform later", "integrate held", "integrate later"}));
    EXPECT_FALSE(manager->HasPendingOperations());
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameMakesTheUpdateWaitForEveryOperation)
{
    // Without the flag a frame's update does not wait for an operation still being performed.
    Semaphore gate;
    ProbeOperation* slow = Add("slow");
    slow->gate = &gate;
    manager->UpdateOnMainThread();
    EXPECT_FALSE(slow->IsDone());
    // Must come before the wait, which would otherwise wait for an operation stuck at its gate.
    gate.Signal();
    manager->WaitForAllOperations();

    ProbeOperation* first = Add("first", 3);
    ProbeOperation* urgent = Add("urgent");
    urgent->mustComplete = true;
    ProbeOperation* last = Add("last");
    // One update finishes all three, including "last", which was queued behind the urgent one.
    manager->UpdateOnMainThread();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_TRUE(last->IsDone());
    EXPECT_FALSE(manager->HasPendingOperations());
}

TEST_F(PreloadManagerTest, OperationWithoutLoadingAheadHoldsTheThreadUntilItsMainThreadPartRan)
{
    ProbeOperation* collect = Add("collect");
    collect->loadingAhead = false;
    collect->SetAllowSceneActivation(false); // keeps the per-frame update from completing it
    ProbeOperation* next = Add("next");

    // The refused activation keeps this state in place long enough to be seen; otherwise an update
    // could integrate "collect" and free the thread at once.
    ASSERT_TRUE(UpdateUntil([&] { return manager->IsWaitingForIntegration(); }));
    EXPECT_EQ(collect->GetStatus(), PreloadManagerOperation::kPerformed);
    EXPECT_EQ(next->GetStatus(), PreloadManagerOperation::kNotPerformed);

    manager->WaitForAllOperations();
    // The steps alternate here, while operations that allow loading ahead are both performed
    // before the first is integrated.
    EXPECT_EQ(log.Events(),
              (std::vector<std::string>{"perform collect", "integrate collect", "perform next", "integrate next"}));
}

TEST_F(PreloadManagerTest, StopCancelsUntakenOperationsWithoutCompletingThem)
{
    CallbackCounts counts;
    ProbeOperation* a = Add("a");
    ProbeOperation* b = Add("b");
    Object* target = Object::AssignNewInstanceID(ProduceObject<EditorExtension>(kMemBaseObject, kCreateObjectDefault));
    a->SetCompletion(&CountCompletion, target, &counts, &CountCleanup);
    b->SetCompletion(&CountCompletion, target, &counts, &CountCleanup);

    // No update has run, so the thread has taken neither operation. Both are dropped without being
    // performed, but their user data is still cleaned up and the manager's references are given
    // back.
    manager->Stop();
    EXPECT_EQ(counts.cleanups, 2);
    EXPECT_EQ(counts.completions, 0);
    EXPECT_TRUE(log.Events().empty());
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    EXPECT_FALSE(manager->HasPendingOperations());
    manager->Stop(); // a second stop finds nothing to do
    EXPECT_EQ(counts.cleanups, 2);
    DestroyObjectNow(target);
}

TEST_F(PreloadManagerTest, StopCompletesWhatTheThreadTookAndTheThreadCanStartAgain)
{
    CallbackCounts counts;
    Object* target = Object::AssignNewInstanceID(ProduceObject<EditorExtension>(kMemBaseObject, kCreateObjectDefault));
    ProbeOperation* held = Add("held");
    held->SetAllowSceneActivation(false);
    held->SetCompletion(&CountCompletion, target, &counts, &CountCleanup);
    ASSERT_TRUE(UpdateUntil([&] { return held->GetStatus() == PreloadManagerOperation::kPerformed; }));

    // This operation was already performed, so the stop integrates it, even with activation
    // refused, and runs both its completion and its cleanup.
    manager->Stop();
    EXPECT_TRUE(held->IsDone());
    EXPECT_EQ(counts.completions, 1);
    EXPECT_EQ(counts.cleanups, 1);
    EXPECT_FALSE(manager->IsRunning());

    ProbeOperation* after = Add("after");
    manager->WaitForAllOperations();
    EXPECT_TRUE(after->IsDone());
    DestroyObjectNow(target);
}

// The main thread reads the progress while the loading thread writes it (the thread checker
// sees any unsynchronised access); what it reads only ever grows.
TEST_F(PreloadManagerTest, ProgressIsReadWhileTheLoadingThreadAdvancesIt)
{
    // Not made through Add(), so the test releases its own reference at the end.
    ProgressOperation* op = new ProgressOperation;
    manager->AddToQueue(op);
    manager->UpdateOnMainThread(); // starts the thread
    std::vector<float> seen;
    // Serves both as a plain sampler and as the condition of UpdateUntil(), so reading goes on
    // until the operation is done.
    auto watch = [&] {
        seen.push_back(op->GetProgress());
        return op->IsDone();
    };
    // These reads overlap the first half of the steps. The operation cannot finish meanwhile,
    // because it waits for resume at the halfway point.
    for (int i = 0; i < 2000; ++i)
        watch();
    op->halfway.WaitForSignal();
    EXPECT_FLOAT_EQ(op->GetProgress(), 0.45f);
    op->resume.Signal();
    ASSERT_TRUE(UpdateUntil(watch));
    EXPECT_FLOAT_EQ(op->GetProgress(), 0.9f);
    // Equal neighbours are fine, as the main thread may read twice between two steps.
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(seen[i - 1], seen[i]) << "read " << i;
    op->Release();
}
