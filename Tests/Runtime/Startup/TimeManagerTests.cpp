/*
 * Drives a TimeManager frame by frame from a fake clock and checks what game time, fixed steps and
 * unscaled time make of each real interval. Most tests go through RunFrame, which moves the clock,
 * updates the manager and drains its fixed steps, so a test reads as a list of frame lengths. The
 * first frame after a reset and the pause step after it ignore the real interval, which is why
 * many tests begin with two zero-length frames. The later tests cover bounds on the settings,
 * their stored layout, and the clocks that delayed calls read through the manager slot.
 */
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Startup/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// Shared by the whole process because the clock hook is a plain function pointer without user
// data. SetUp rewinds it for each test.
double s_TimeClockNow = 0.0;
double FakeTimeClock() { return s_TimeClockNow; }

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The start is not zero, so a manager that reported the raw clock instead of the time
        // since its reset would fail. The clock has to be installed before the manager is
        // constructed, because construction takes its starting point from it: ElapsedRealtime
        // reads 2.5 once the clock has moved 2.5 s with no reset in between.
        s_TimeClockNow = 500.0;
        TimeManager::SetClock(&FakeTimeClock);
        time.emplace(kMemBaseObject, kCreateObjectDefault);
    }
    // The clock is set on the class, not on the instance, so without this the fake would stay
    // installed for later tests in the process.
    void TearDown() override { TimeManager::SetClock(nullptr); }

    // What one frame showed. time and delta are the frame clock's values, while fixedTimes holds
    // the fixed clock's time at each step.
    struct Frame
    {
        double time;
        float delta;
        int fixedSteps;
        std::vector<double> fixedTimes;
    };
    // One player-loop frame `seconds` after the previous one: the update, then the fixed steps.
    Frame RunFrame(double seconds)
    {
        s_TimeClockNow += seconds;
        time->Update();
        // Read before the loop, since GetTime and GetDeltaTime answer from the fixed clock while a
        // step is active. The comparison after the loop relies on this copy.
        Frame frame{time->GetTime(), time->GetDeltaTime(), 0, {}};
        // StepFixedTime has to be called until it returns false: that last call is also the one
        // that makes the frame clock active again.
        while (time->StepFixedTime())
        {
            ++frame.fixedSteps;
            frame.fixedTimes.push_back(time->GetTime());
            EXPECT_TRUE(time->IsInsideFixedStep());
            EXPECT_EQ(time->GetDeltaTime(), time->GetFixedDeltaTime());
        }
        EXPECT_FALSE(time->IsInsideFixedStep());
        EXPECT_EQ(time->GetTime(), frame.time) << "after the fixed steps the frame clock is active again";
        return frame;
    }

    // Optional so that SetUp can install the fake clock before the constructor runs.
    std::optional<TimeManager> time;
};

TEST_F(TimeManagerTest, TheFirstFrameAfterAResetStandsStillAndRunsOneFixedStepAtZero)
{
    const Frame first = RunFrame(0.5); // however long start-up took
    EXPECT_EQ(first.time, 0.0);
    EXPECT_EQ(first.delta, 0.02f);
    EXPECT_EQ(first.fixedSteps, 1);
    EXPECT_EQ(first.fixedTimes, std::vector<double>{0.0});
    EXPECT_EQ(time->GetFrameCount(), 1);
    EXPECT_EQ(time->GetRenderedFrameCount(), 1);

    const Frame second = RunFrame(0.7);
    EXPECT_EQ(second.time, static_cast<double>(0.02f)) << "the second frame advances one pause step";
    EXPECT_EQ(second.delta, 0.02f);
    EXPECT_EQ(second.fixedTimes, std::vector<double>{static_cast<double>(0.02f)});
    // The real intervals survive only here: 0.5 + 0.7 = 1.2 s unscaled, while game time moved by
    // 0.02.
    EXPECT_NEAR(time->GetUnscaledTime(), 1.2, 1e-9);
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 0.7, 1e-9);
}

TEST_F(TimeManagerTest, ALongFrameIsClampedToTheMaximumAndItsLostTimeIsNeverCaughtUp)
{
    // These two frames use up the standing first frame and the pause step, so the loop that
    // follows measures ordinary frames.
    RunFrame(0.0);
    RunFrame(0.0);
    for (int i = 0; i < 10; ++i)
        RunFrame(1.0 / 60.0);
    const double before = time->GetTime();
    const Frame slow = RunFrame(1.0);
    EXPECT_EQ(slow.time - before, static_cast<double>(0.33333334f));
    // 0.3333 s holds 16.67 steps of 0.02 s, so the remainder carried in from earlier frames
    // decides between 16 and 17.
    EXPECT_GE(slow.fixedSteps, 16);
    EXPECT_LE(slow.fixedSteps, 17);

    const Frame next = RunFrame(1.0 / 60.0);
    EXPECT_NEAR(next.delta, 1.0 / 60.0, 1e-6);
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 1.0 / 60.0, 1e-9);
}

TEST_F(TimeManagerTest, FixedStepsFollowGameTimeAndCarryTheRemainder)
{
    RunFrame(0.0);
    RunFrame(0.0); // game time 0.02, fixed time 0.02
    // 0.03 s per frame against 0.02 s steps: alternately one and two steps.
    std::vector<int> steps;
    // Game time runs 0.05, 0.08, 0.11, 0.14. The fixed clock follows to 0.04 (one step), 0.08
    // (two), 0.10 (one) and 0.14 (two).
    for (int i = 0; i < 4; ++i)
        steps.push_back(RunFrame(0.03).fixedSteps);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 1, 2}));
    // The invariant after a drained frame: the fixed clock is not ahead of game time and is less
    // than one step behind it.
    EXPECT_LE(time->GetFixedTime(), time->GetTime());
    EXPECT_GT(time->GetFixedTime() + time->GetFixedDeltaTime(), time->GetTime());
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsGameTimeButNotUnscaledTime)
{
    time->SetTimeScale(0.0f);
    time->ResetTime(true);
    // Even at scale zero the first frame after a reset runs its step at time 0. The next step
    // would be due at 0.02, which game time does not reach, so the frames below run none.
    EXPECT_EQ(RunFrame(0.1).fixedSteps, 1);
    for (int i = 0; i < 5; ++i)
    {
        const Frame frame = RunFrame(0.25);
        EXPECT_EQ(frame.time, 0.0);
        EXPECT_EQ(frame.delta, 0.0f);
        EXPECT_EQ(frame.fixedSteps, 0);
    }
    // 0.1 s from the first frame plus 5 * 0.25 s.
    EXPECT_NEAR(time->GetUnscaledTime(), 1.35, 1e-9);
}

TEST_F(TimeManagerTest, ScaledFramesAdvanceByTheScaledRealDelta)
{
    time->SetTimeScale(0.5f);
    time->ResetTime(true);
    RunFrame(0.0);
    EXPECT_EQ(RunFrame(0.3).time, static_cast<double>(0.5f * 0.02f)) << "the pause step is scaled";
    const double before = time->GetTime();
    // 0.125 is exact in binary, so the clock difference carries no rounding and the comparison can
    // be exact: 0.5 * 0.125 = 0.0625.
    EXPECT_EQ(RunFrame(0.125).time - before, static_cast<double>(0.5f * 0.125f));
    const double beforeClamp = time->GetTime();
    // The maximum bounds the real delta and the scale comes after it: 2.0 s becomes 0.3333, then
    // 0.1667. Scaling first would give 1.0, clamped to 0.3333.
    EXPECT_EQ(RunFrame(2.0).time - beforeClamp, static_cast<double>(0.33333334f * 0.5f));
}

TEST_F(TimeManagerTest, TinyOrBackwardFramesAdvanceByTheFloorAndReportAnInverseDeltaOfOne)
{
    struct Case
    {
        const char* what;
        double step;
    };
    const Case cases[] = {{"no time at all", 0.0}, {"below the floor", 4e-6}, {"clock went backwards", -0.5}};
    for (const Case& c : cases)
    {
        // Every case starts from a fresh reset, so a clock that ran backwards in one case has no
        // effect on the next. The 0.1 s frame puts an ordinary delta before the one under test.
        time->ResetTime(true);
        RunFrame(0.0);
        RunFrame(0.0);
        RunFrame(0.1);
        const double before = time->GetTime();
        const Frame frame = RunFrame(c.step);
        EXPECT_EQ(frame.time - before, static_cast<double>(1e-5f)) << c.what;
        // Inverting the floor of 1e-5 would give about 100000; the manager reports 1 for such
        // frames instead.
        EXPECT_EQ(time->GetInverseDeltaTime(), 1.0f) << c.what;
    }
    time->ResetTime(true);
    RunFrame(0.0);
    RunFrame(0.0);
    RunFrame(0.05);
    EXPECT_NEAR(time->GetInverseDeltaTime(), 20.0f, 1e-3f) << "an ordinary frame inverts its delta";
}

TEST_F(TimeManagerTest, SmoothingRestartsAfterThePauseStepThenFollowsTheDeltaSlowly)
{
    RunFrame(0.0);
    RunFrame(0.0);
    EXPECT_EQ(time->GetSmoothDeltaTime(), 0.02f) << "a zero weight takes the delta whole";
    RunFrame(0.125);
    EXPECT_EQ(time->GetSmoothDeltaTime(), time->GetDeltaTime()) << "the pause step restarted the weight";
    // The result is about 0.0729, still well above the frame's own 0.03125.
    RunFrame(0.03125);
    // Weight 0.36, so 5/9 of the new delta: 0.125 * 4/9 + 0.03125 * 5/9.
    EXPECT_NEAR(time->GetSmoothDeltaTime(), 0.125 * 4.0 / 9.0 + 0.03125 * 5.0 / 9.0, 1e-6);
}

TEST_F(TimeManagerTest, ASceneLoadAndAPauseNeverShowTheirDurationAsGameTime)
{
    RunFrame(0.0);
    RunFrame(0.0);
    RunFrame(0.1);
    const double loadedAt = time->GetTime();
    time->NotifySceneLoaded();
    // A load costs two special frames, one that stands still and then a pause step. A pause
    // change, below, leads straight to the pause step.
    EXPECT_EQ(RunFrame(3.0).time, loadedAt) << "the frame after a load stands still";
    EXPECT_EQ(RunFrame(0.1).time, loadedAt + static_cast<double>(0.02f));
    EXPECT_NEAR(time->GetTimeSinceSceneLoad(), 0.02, 1e-6);

    time->NotifyPauseChanged();
    const double pausedAt = time->GetTime();
    const Frame resumed = RunFrame(10.0);
    EXPECT_EQ(resumed.time - pausedAt, static_cast<double>(0.02f));
    // The ten seconds stay visible in unscaled time even though game time moved by 0.02.
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 10.0, 1e-9);
    EXPECT_NEAR(RunFrame(0.05).delta, 0.05f, 1e-6f) << "no catch-up afterwards";
}

TEST_F(TimeManagerTest, ElapsedRealtimeCountsFromTheLastReset)
{
    // No Update is called in this test: elapsed realtime reads the clock directly and does not
    // wait for a frame.
    s_TimeClockNow += 2.5;
    EXPECT_DOUBLE_EQ(time->ElapsedRealtime(), 2.5);
    time->ResetTime(false);
    EXPECT_EQ(time->GetDeltaTime(), 0.0f) << "a reset while not playing has no first delta";
    s_TimeClockNow += 1.0;
    EXPECT_DOUBLE_EQ(time->ElapsedRealtime(), 1.0);
}

TEST_F(TimeManagerTest, ConsistencyCheckBoundsTheTimesteps)
{
    struct Case
    {
        float fixed, maximum;
        float wantFixed, wantMaximum;
    };
    // The fixed step is bounded to 0.0001..10 first, then the maximum is raised to at least that
    // bounded step. For 20 and 0.5 the step becomes 10 and the maximum follows to 10, not to 20.
    const Case cases[] = {
        {0.0f, 0.33333334f, 0.0001f, 0.33333334f},
        {20.0f, 0.5f, 10.0f, 10.0f},
        {0.1f, 0.05f, 0.1f, 0.1f},
        {0.02f, 0.25f, 0.02f, 0.25f},
    };
    // Loading runs no separate check: the awake after a read must bound what was stored, or a
    // stored timestep of 0 would keep the fixed-step loop going forever.
    for (const bool loaded : {false, true})
        for (const Case& c : cases)
        {
            time->SetFixedDeltaTime(c.fixed);
            time->SetMaximumDeltaTime(c.maximum);
            if (loaded)
                time->AwakeAfterLoad(kAwakeLoadedFromFile);
            else
                time->CheckConsistency();
            EXPECT_EQ(time->GetFixedDeltaTime(), c.wantFixed) << c.fixed << " " << c.maximum << " " << loaded;
            EXPECT_EQ(time->GetMaximumDeltaTime(), c.wantMaximum) << c.fixed << " " << c.maximum << " " << loaded;
        }
}

TEST_F(TimeManagerTest, StoredSettingsRoundTripAndAwakeDerivesTheFixedInverse)
{
    time->SetFixedDeltaTime(0.05f);
    time->SetMaximumDeltaTime(0.25f);
    time->SetTimeScale(2.0f);
    dynamic_array<uint8_t> bytes = WriteDirect(*time);
    // Three floats of four bytes; nothing derived is stored.
    EXPECT_EQ(bytes.size(), 12u);

    TimeManager loaded(kMemBaseObject, kCreateObjectDefault);
    ReadStreamed<DirectReadSerializer>(bytes, loaded);
    loaded.AwakeAfterLoad(0);
    EXPECT_EQ(loaded.GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(loaded.GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(loaded.GetTimeScale(), 2.0f);
    // 1 / 0.05 = 20. The inverse is not among the stored fields, so it has to come from the awake
    // call.
    EXPECT_EQ(loaded.GetFixedClock().inverseDelta, 20.0f);
    EXPECT_EQ(loaded.GetFixedClock().smoothedDelta, 0.05f);

    TypeTree tree;
    GenerateTypeTreeOf(*time, "TimeManager", tree, 0);
    EXPECT_STREQ(tree.Root().GetName(), "Base");
    EXPECT_STREQ(tree.Root().GetTypeName(), "TimeManager");
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
    {
        fields.push_back(std::string(it.GetName()) + ":" + it.GetTypeName());
        EXPECT_EQ(it.GetNode().m_MetaFlag & 0x800u, 0x800u) << it.GetName();
    }
    // Names, types and order together are the stored layout. Conversion matches fields by name, so
    // renaming one would lose the value in existing data.
    EXPECT_EQ(fields, (std::vector<std::string>{"Fixed Timestep:float", "Maximum Allowed Timestep:float",
                                                "m_TimeScale:float"}));
}

// An older layout that stored only the fixed timestep.
struct OnlyFixedTimestep
{
    float fixed = 0.04f;
    static const char* GetTypeString() { return "TimeManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The name has to match the manager's own field name, or the conversion would find nothing
        // to read into it.
        transfer.Transfer(fixed, "Fixed Timestep", 0x800);
    }
};

TEST_F(TimeManagerTest, AFieldMissingFromStoredDataKeepsItsValue)
{
    OnlyFixedTimestep old;
    // Set to something other than the default, which shows that a missing field keeps the value
    // the object has at the time of the read.
    time->SetTimeScale(3.0f);
    Convert(old, *time);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.04f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(time->GetTimeScale(), 3.0f);
}

void CountCall(Object*, void* userData) { ++*static_cast<int*>(userData); }

TEST_F(TimeManagerTest, DelayedCallsRunOnTheClocksOfTheManagerInItsSlot)
{
    // The fixture constructs its manager directly, without NewManager, so the class initialization
    // that installs the clocks has to be asked for here.
    EnsureSettingsClasses();
    DelayedCallTimeSource* clocks = GetDelayedCallTimeSource();
    ASSERT_NE(clocks, nullptr) << "the class initialization installs the clocks";
    SetGameManagerAt(kTimeManagerSlot, &*time);
    RunFrame(0.0);
    RunFrame(0.0);
    // RunFrame would drain the fixed steps, and this test has to stop inside one. Game time goes
    // to 0.07 and the first step stands at 0.04, so the two clocks can be told apart.
    s_TimeClockNow += 0.05;
    time->Update();
    EXPECT_EQ(clocks->GetFrameCount(), 3);
    EXPECT_EQ(clocks->GetFrameTime(), time->GetTime());
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(clocks->GetCurrentTime(), time->GetFixedTime()) << "inside a fixed step: the fixed clock";
    EXPECT_EQ(clocks->GetFixedStepTime(), time->GetFixedTime());
    EXPECT_NE(clocks->GetCurrentTime(), clocks->GetFrameTime());
    // Leaves the fixed step, so that the call below is scheduled on the frame clock.
    while (time->StepFixedTime())
    {
    }

    ManagerHandle<DelayedCallManager> calls(
        static_cast<DelayedCallManager*>(CreateObjectOfClass(kClassID_DelayedCallManager, 0, kMemBaseObject,
                                                             kCreateObjectDefault)));
    ManagerHandle<TimeManager> owner = NewManager<TimeManager>(); // any live object to bind the call to
    int runs = 0;
    calls->Schedule(&CountCall, owner->GetInstanceID(), &runs, nullptr, kDelayedCallUpdate, 0.1f, 0.0f);
    // Game time has moved 0.05 s since scheduling, short of 0.1; the next frame brings it to 0.11.
    RunFrame(0.05);
    calls->Update(kDelayedCallUpdate);
    EXPECT_EQ(runs, 0);
    RunFrame(0.06);
    calls->Update(kDelayedCallUpdate);
    EXPECT_EQ(runs, 1) << "due once game time has moved 0.1 s";

    // The slot holds a plain pointer to the fixture's manager, which is destroyed with the
    // fixture, so it has to be emptied before the test ends.
    SetGameManagerAt(kTimeManagerSlot, nullptr);
    EXPECT_EQ(clocks->GetFrameCount(), 0) << "no manager: the clocks read zero";
}
} // namespace
