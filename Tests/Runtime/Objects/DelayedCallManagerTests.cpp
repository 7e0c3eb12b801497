/*
 * Drives a DelayedCallManager through simulated player-loop passes with a hand-moved clock and
 * compares the order in which callbacks and cleanups ran. The fixture installs the clock, creates
 * a fresh manager and a target object, and empties the run log. Frame advances the clock and calls
 * Pass, which names the running pass and calls Update; Record and Cleanup then append an entry
 * that carries this name. The tests cover which pass takes a call, repeating calls, cancelling,
 * destroyed objects and clearing.
 */
#include "Runtime/Objects/Managers/DelayedCallManager.h"

#include "Runtime/Objects/PPtr.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"
#include "Tests/Services/Containers/LabelCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The time manager's clocks, moved by the test.
struct TestClock : DelayedCallTimeSource
{
    // The three times can drift apart: Frame sets current to fixed during the fixed steps and to
    // frame for the other passes.
    double fixed = 0.0;
    double frame = 0.0;
    double current = 0.0;
    int32_t frameCount = 0;
    double GetFixedStepTime() const override { return fixed; }
    double GetFrameTime() const override { return frame; }
    double GetCurrentTime() const override { return current; }
    int32_t GetFrameCount() const override { return frameCount; }
};

// "<call>@<pass>" for each callback run and "<call>:cleanup@<pass>" for each cleanup.
std::vector<std::string> s_Runs;
// Holds a pass name only while Pass is inside Update. Entries made by Cancel, ClearAll, a release
// or a direct Update therefore end in "@outside".
std::string s_Pass;

// A call's user data: its name, and what its callback does besides recording itself.
struct Call
{
    const char* name;
    // Runs after the call has been recorded, so the call's own entry comes before those its action
    // causes. A plain function pointer takes no captures, which is why such actions reach the
    // manager through s_Current.
    void (*then)(Call* self) = nullptr;
};

void Record(Object*, void* userData)
{
    Call* call = static_cast<Call*>(userData);
    s_Runs.push_back(std::string(call->name) + "@" + s_Pass);
    if (call->then != nullptr)
        call->then(call);
}

// Behaves like Record but is another function, so tests can tell two calls of one object apart by
// their callback.
void OtherCallback(Object* object, void* userData) { Record(object, userData); }

void Cleanup(void* userData) { s_Runs.push_back(std::string(static_cast<Call*>(userData)->name) + ":cleanup@" + s_Pass); }

class DelayedCallTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The clock is installed before the manager exists, and the log is emptied last, so
        // entries left by an earlier test do not count.
        EnsureObjectModel();
        SetDelayedCallTimeSource(&clock);
        manager = static_cast<DelayedCallManager*>(
            CreateObjectOfClass(kClassID_DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, manager);
        s_Current = manager;
        target = NewGameObject("target");
        s_Runs.clear();
        s_Pass = "outside";
    }
    void TearDown() override
    {
        // The manager goes before the target, because releasing it still runs queued delayed
        // destroys, and those need their object. The time source is taken back at the end since it
        // points at a member of this fixture.
        DestroyObjectNow(manager);
        s_Current = nullptr;
        // The target is null when the assertion in SetUp stopped it early; googletest calls
        // TearDown even then.
        if (target != nullptr)
            DestroyObjectNow(target);
        SetDelayedCallTimeSource(nullptr);
    }

    // Builds the label from the frame number, so the update pass of the first frame gives
    // "f1:update" and a call named "c" is logged there as "c@f1:update".
    void Pass(const char* name, int mask)
    {
        s_Pass = "f" + std::to_string(clock.frameCount) + ":" + name;
        manager->Update(mask);
        s_Pass = "outside";
    }
    // The player loop's passes of one frame; `between` runs after the pass of that index.
    void Frame(int fixedSteps, int between = -1, void (*action)(DelayedCallTest*) = nullptr)
    {
        // A frame adds 0.1 to the frame time, so after the clock starts at 0 the first frame runs
        // at 0.1 and the second at 0.2.
        clock.frameCount += 1;
        clock.frame += 0.1;
        clock.current = clock.frame;
        int index = 0;
        // Counts the gaps between passes and runs the action in the chosen one: 0 before start, 1
        // after start, 2 after the fixed steps, 3 after update, 4 after late, 5 after end. The
        // default of -1 matches none.
        auto after = [&] {
            if (index++ == between && action != nullptr)
                action(this);
        };
        after(); // index 0: before the first pass
        Pass("start", kDelayedCallStartOfFrame);
        after();
        for (int i = 0; i < fixedSteps; ++i)
        {
            // The steps share the frame's 0.1 equally: two steps advance the fixed time by 0.05
            // apiece. With no steps the loop is skipped and the fixed time falls behind the frame
            // time.
            clock.fixed += 0.1 / fixedSteps;
            clock.current = clock.fixed;
            Pass("fixed", kDelayedCallFixedStep);
        }
        clock.current = clock.frame;
        after();
        Pass("update", kDelayedCallUpdate);
        after();
        // The late pass uses the same mask as the update pass, so one frame offers an update call
        // two chances to run.
        Pass("late", kDelayedCallUpdate);
        after();
        Pass("end", kDelayedCallEndOfFrame);
        after();
    }
    void Schedule(Call& call, int mode, float delay, float rate = 0.0f)
    {
        manager->Schedule(&Record, target->GetInstanceID(), &call, &Cleanup, mode, delay, rate);
    }

    TestClock clock;
    DelayedCallManager* manager = nullptr;
    GameObject* target = nullptr;
    // These are static so that lambdas without captures, passed as function pointers, can read
    // what the test chose.
    static inline DelayedCallManager* s_Current = nullptr;
    static inline Call* s_Scheduled = nullptr;
    static inline int s_Mode = 0;
    static inline float s_Delay = 0.0f;
};
} // namespace

// Where in frame 1 a call is scheduled -> the pass that runs it.
// The queue's records are nodes of the process's registered pools: scheduling many calls takes no
// block of the manager's own label and only a few pool bubbles.
TEST_F(DelayedCallTest, QueuedCallsTakeTheirNodesFromARegisteredNodePool)
{
    REQUIRE_LABEL_ACCOUNTING();
    constexpr int kCalls = 200;
    Call call{"pooled"};
    // One call is queued before the counters start, so that creating the pool is not counted
    // against the calls that follow.
    Schedule(call, kDelayedCallUpdate, 5.0f); // the pool of the node size may be made here
    LabelCounter managers(kMemManager);
    LabelCounter pools(kMemPoolAlloc);
    for (int i = 0; i < kCalls; ++i)
        Schedule(call, kDelayedCallUpdate, 5.0f + static_cast<float>(i));
    EXPECT_EQ(managers.NewBlocks(), 0) << "a node on the manager's label";
    EXPECT_LT(pools.NewBlocks(), 4) << kCalls << " nodes, a block each";
    // Clearing gives the nodes back to the pool. The second round queues 200 calls again, one
    // fewer than were cleared, so it needs no new block.
    manager->ClearAll();
    LabelCounter again(kMemPoolAlloc);
    for (int i = 0; i < kCalls; ++i)
        Schedule(call, kDelayedCallUpdate, 5.0f);
    EXPECT_EQ(again.NewBlocks(), 0) << "cleared nodes are handed out again";
    EXPECT_EQ(managers.NewBlocks(), 0);
}

TEST_F(DelayedCallTest, CallsRunInTheFirstMatchingPassAfterScheduling)
{
    struct Case
    {
        const char* name;
        int mode;
        float delay;
        int fixedSteps;
        int between; // 0 before the start pass, 1 after it, 2 after the fixed steps, 3 after update, ...
        const char* expected;
    };
    // As the expected passes show, 0x1 is taken by fixed steps, 0x2 by update and late passes, and
    // 0x20 by the end of the frame. Adding 0x8 to 0x2 holds a call back to the next frame. A 0x7
    // call goes to whichever matching pass comes next: queued after the start pass it runs in the
    // fixed step, or in update if the frame has no fixed step.
    const Case cases[] = {
        {"next frame, before the frame", 0xA, 0.0f, 0, 0, "c@f2:update"},
        {"next frame, between the update passes", 0xA, 0.0f, 0, 3, "c@f2:update"},
        {"next frame, after the end of the frame", 0xA, 0.0f, 0, 5, "c@f2:update"},
        {"update, between the update passes", 0x2, 0.0f, 0, 3, "c@f1:late"},
        {"start, before the frame", 0x7, -10.0f, 1, 0, "c@f1:start"},
        {"start, after the start pass with a fixed step", 0x7, -10.0f, 1, 1, "c@f1:fixed"},
        {"start, after the start pass without fixed steps", 0x7, -10.0f, 0, 1, "c@f1:update"},
        {"end of frame, after the update passes", 0x20, -1.0f, 0, 4, "c@f1:end"},
        {"fixed step, after the fixed steps", 0x1, 0.0f, 1, 2, "c@f2:fixed"},
    };
    for (const Case& c : cases)
    {
        // The clock restarts at time 0 and frame 0 while the manager stays the same. The
        // empty-queue check at the end of the loop keeps one case from leaking into the next.
        clock = TestClock();
        s_Runs.clear();
        static Call call{"c"};
        s_Mode = c.mode;
        s_Delay = c.delay;
        s_Scheduled = &call;
        Frame(c.fixedSteps, c.between, [](DelayedCallTest* self) { self->Schedule(*s_Scheduled, s_Mode, s_Delay); });
        Frame(c.fixedSteps);
        // A call without a rate is cleaned up in the pass that ran it. Cutting two characters from
        // "c@f1:late" leaves "f1:late", which gives the second entry "c:cleanup@f1:late".
        EXPECT_EQ((std::vector<std::string>{c.expected, "c:cleanup@" + std::string(c.expected).substr(2)}), s_Runs)
            << c.name;
        EXPECT_EQ(0u, manager->GetQueueSize()) << c.name;
    }
}

// A callback that schedules a call of the same kind: the new call waits for a later pass, even
// when it sorts after a record the running pass still visits.
TEST_F(DelayedCallTest, CallScheduledDuringAPassNeverRunsInIt)
{
    struct Case
    {
        int mode;
        const char* pass;
        const char* inner;
    };
    // Update has a second pass in the same frame, so the inner call runs in f1:late. Start and end
    // come once per frame, so there it has to wait for frame 2.
    const Case cases[] = {
        {0x2, "f1:update", "inner@f1:late"},
        {0x20, "f1:end", "inner@f2:end"},
        {0x4, "f1:start", "inner@f2:start"},
    };
    for (const Case& c : cases)
    {
        clock = TestClock();
        s_Runs.clear();
        static Call inner{"inner"};
        static Call outer{"outer"};
        static Call bystander{"by"};
        s_Mode = c.mode;
        // By the time this runs the frame time is 0.1, so the inner call is already due when it is
        // queued. Being due is not enough: the pass must also have begun after the call was
        // scheduled.
        outer.then = [](Call*) {
            s_Current->Schedule(&Record, s_Current->GetInstanceID(), &inner, nullptr, s_Mode, 0.0f, 0.0f);
        };
        // Due at -1 and 0.05; the inner call is due at the frame's 0.1, after the bystander.
        manager->Schedule(&Record, manager->GetInstanceID(), &outer, nullptr, c.mode, -1.0f, 0.0f);
        manager->Schedule(&Record, manager->GetInstanceID(), &bystander, nullptr, c.mode, 0.05f, 0.0f);
        Frame(0);
        Frame(0);
        EXPECT_EQ((std::vector<std::string>{std::string("outer@") + c.pass, std::string("by@") + c.pass, c.inner}),
                  s_Runs)
            << c.mode;
    }
}

TEST_F(DelayedCallTest, LateRepeatingCallRunsOncePerPassUntilCaughtUp)
{
    static Call tick{"tick"};
    // Mode 0x3 accepts both fixed and update passes. The call is due at 0.5 and then every 0.5.
    Schedule(tick, 0x3, 0.5f, 0.5f);
    clock.frame = clock.current = 2.5; // the game went on 2 seconds past the first due time
    std::vector<size_t> perPass;
    for (int pass = 0; pass < 7; ++pass)
    {
        const size_t before = s_Runs.size();
        // Pass 3 is an end-of-frame pass, the other odd ones are update passes and the even ones
        // fixed steps. The fixed time stays at 0 throughout, yet the fixed passes run the call as
        // well.
        manager->Update(pass == 3 ? kDelayedCallEndOfFrame : pass % 2 ? kDelayedCallUpdate : kDelayedCallFixedStep);
        perPass.push_back(s_Runs.size() - before);
    }
    // Due at 0.5, 1.0, 1.5, 2.0 and 2.5; the end-of-frame pass does not run it.
    EXPECT_EQ((std::vector<size_t>{1, 1, 1, 0, 1, 1, 0}), perPass);
    EXPECT_EQ(1u, manager->GetQueueSize()) << "still repeating, its cleanup not run";
    // The sixth run is due at 3.0, which is why pass 6 at time 2.5 found nothing to do. Moving the
    // clock to exactly 3.0 is enough to run it.
    clock.frame = clock.current = 3.0;
    manager->Update(kDelayedCallUpdate);
    EXPECT_EQ(6u, s_Runs.size());
}

TEST_F(DelayedCallTest, RateMinusOneRepeatsEveryPassOrEveryFrame)
{
    static Call poll{"poll"};
    static Call each{"each"};
    // Both calls match the update mask, which comes twice a frame. The extra 0x8 in 0xA holds the
    // first one to a single run per frame.
    Schedule(poll, 0xA, 0.0f, -1.0f); // once per frame
    Schedule(each, 0x2, 0.0f, -1.0f); // every update pass
    Frame(0);
    Frame(0);
    Frame(0);
    std::vector<std::string> polls, eaches;
    // rfind with position 0 is a prefix test, so runs are sorted by call name. No cleanup entries
    // turn up, because a repeating call stays in the queue.
    for (const std::string& run : s_Runs)
        (run.rfind("poll", 0) == 0 ? polls : eaches).push_back(run);
    EXPECT_EQ((std::vector<std::string>{"poll@f1:update", "poll@f2:update", "poll@f3:update"}), polls);
    EXPECT_EQ((std::vector<std::string>{"each@f1:update", "each@f1:late", "each@f2:update", "each@f2:late",
                                        "each@f3:update", "each@f3:late"}),
              eaches);
}

TEST_F(DelayedCallTest, CallsOfDestroyedObjectsAreDroppedWithTheirCleanup)
{
    static Call gone{"gone"};
    static Call kept{"kept"};
    Object* doomed = NewGameObject("doomed");
    manager->Schedule(&Record, doomed->GetInstanceID(), &gone, &Cleanup, 0x2, 0.5f, 0.0f);
    Schedule(kept, 0x2, 0.0f);
    // Destroying the object leaves its call in the queue. It is dropped when a pass reaches its
    // due time of 0.5: the first frame runs at 0.1, the second at 1.1.
    DestroyObjectNow(doomed);
    Frame(0);
    EXPECT_EQ((std::vector<std::string>{"kept@f1:update", "kept:cleanup@f1:update"}), s_Runs);
    EXPECT_EQ(1u, manager->GetQueueSize()) << "not due yet: not reached";
    clock.frame = 1.0;
    Frame(0);
    EXPECT_EQ("gone:cleanup@f2:update", s_Runs.back());
    EXPECT_EQ(0u, manager->GetQueueSize());
}

TEST_F(DelayedCallTest, CancelRemovesWhatThePredicateApproves)
{
    static Call calls[] = {{"a1"}, {"a2"}, {"a3"}, {"b"}};
    // The three "a" calls share Record, and "b" uses OtherCallback, so both the callback and the
    // user data can serve as a filter.
    for (Call& call : calls)
        manager->Schedule(call.name[0] == 'a' ? &Record : &OtherCallback, target->GetInstanceID(), &call, &Cleanup,
                          0x2, 0.0f, 0.0f);
    static Call other{"other"};
    manager->Schedule(&Record, manager->GetInstanceID(), &other, nullptr, 0x2, 0.0f, 0.0f);

    // Receives a queued call's user data and the pointer handed to HasCall or Cancel, so it
    // matches one single call. A null predicate accepts any call with the given object and
    // callback.
    auto isSecond = [](void* userData, void* wanted) { return userData == wanted; };
    EXPECT_TRUE(manager->HasCall(target->GetInstanceID(), &Record, isSecond, &calls[1]));
    manager->Cancel(target->GetInstanceID(), &Record, isSecond, &calls[1]);
    EXPECT_FALSE(manager->HasCall(target->GetInstanceID(), &Record, isSecond, &calls[1]));
    EXPECT_TRUE(manager->HasCall(target->GetInstanceID(), &Record, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"a2:cleanup@outside"}), s_Runs);

    s_Runs.clear();
    manager->Update(kDelayedCallUpdate);
    // Cleanups are stripped here so that the comparison shows the running order alone.
    s_Runs.erase(std::remove_if(s_Runs.begin(), s_Runs.end(),
                                [](const std::string& run) { return run.find("cleanup") != std::string::npos; }),
                 s_Runs.end());
    EXPECT_EQ((std::vector<std::string>{"a1@outside", "a3@outside", "b@outside", "other@outside"}), s_Runs)
        << "scheduling order among equal due times";

    // The second round is due at 1.0 while the clock stands at 0, so the calls are still waiting
    // when they are cancelled. CancelEither takes all four calls of the target, "a" and "b" alike.
    // The fifth shares Record but belongs to the manager, so it stays.
    for (Call& call : calls)
        manager->Schedule(call.name[0] == 'a' ? &Record : &OtherCallback, target->GetInstanceID(), &call, &Cleanup,
                          0x2, 1.0f, 0.0f);
    manager->Schedule(&Record, manager->GetInstanceID(), &other, nullptr, 0x2, 1.0f, 0.0f);
    manager->CancelEither(target->GetInstanceID(), &Record, &OtherCallback);
    EXPECT_FALSE(manager->HasCall(target->GetInstanceID(), &OtherCallback, nullptr, nullptr));
    EXPECT_EQ(1u, manager->GetQueueSize()) << "another object's call stays";
}

TEST_F(DelayedCallTest, CancellingTheNextRecordFromACallbackSkipsIt)
{
    static Call first{"first"};
    static Call second{"second"};
    static Call third{"third"};
    // Cancels the record that the running pass would visit next. Its cleanup runs at once, inside
    // the callback, and so comes before the first call's own cleanup; the pass then goes on with
    // the third call.
    first.then = [](Call*) {
        DelayedCallManager* m = s_Current;
        m->Cancel(m->GetInstanceID(), &OtherCallback, nullptr, nullptr);
    };
    manager->Schedule(&Record, manager->GetInstanceID(), &first, &Cleanup, 0x2, 0.0f, 0.0f);
    manager->Schedule(&OtherCallback, manager->GetInstanceID(), &second, &Cleanup, 0x2, 0.0f, 0.0f);
    manager->Schedule(&Record, manager->GetInstanceID(), &third, &Cleanup, 0x2, 0.0f, 0.0f);
    manager->Update(kDelayedCallUpdate);
    EXPECT_EQ((std::vector<std::string>{"first@outside", "second:cleanup@outside", "first:cleanup@outside",
                                        "third@outside", "third:cleanup@outside"}),
              s_Runs);
}

TEST_F(DelayedCallTest, ClearingRunsOnlyDelayedDestroysAndEveryCleanup)
{
    static Call destroy{"destroy"};
    static Call invoke{"invoke"};
    static Call orphan{"orphan"};
    // The two 0x43 calls are delayed destroys, which clearing runs ahead of time, here long before
    // 5.0. The 0x3 call gets its cleanup without being run. Entries follow due time, so invoke at
    // 1.0 comes first.
    Schedule(destroy, 0x43, 5.0f);
    Schedule(invoke, 0x3, 1.0f, 1.0f);
    manager->Schedule(&Record, 123456, &orphan, &Cleanup, 0x43, 5.0f, 0.0f); // its object is gone
    manager->ClearAll();
    EXPECT_EQ((std::vector<std::string>{"invoke:cleanup@outside", "destroy@outside", "destroy:cleanup@outside",
                                        "orphan:cleanup@outside"}),
              s_Runs);
    EXPECT_EQ(0u, manager->GetQueueSize());
}

TEST_F(DelayedCallTest, ReleasingTheManagerClearsItAndItsSlot)
{
    static Call destroy{"destroy"};
    SetGameManagerAt(kDelayedCallManagerSlot, manager);
    EXPECT_EQ(manager, GetDelayedCallManager());
    Schedule(destroy, 0x43, 5.0f);
    DestroyObjectNow(manager);
    // A new manager is made because TearDown destroys whatever this member points to. Creating it
    // does not fill the slot, so the lookup below still finds nothing.
    manager = static_cast<DelayedCallManager*>(
        CreateObjectOfClass(kClassID_DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ((std::vector<std::string>{"destroy@outside", "destroy:cleanup@outside"}), s_Runs);
    EXPECT_EQ(nullptr, GetDelayedCallManager());
    EXPECT_EQ(0, manager->GetPassCounter());
    manager->Update(kDelayedCallUpdate);
    EXPECT_EQ(1, manager->GetPassCounter()) << "counted also when the queue is empty";
}
