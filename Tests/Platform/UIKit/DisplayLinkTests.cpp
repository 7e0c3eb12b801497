#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Ravlet/Ravlet.h"
#include "Tests/Platform/Ravlet/StressSupport.h"

namespace
{
constexpr double kRefresh = 1.0 / 60.0;

// Advances the test clock one refresh at a time, turning the loop after each.
void StepRefreshes(TestFrameClock& clock, RunLoop& loop, int refreshes)
{
    for (int i = 0; i < refreshes; ++i)
    {
        clock.Advance(kRefresh);
        loop.RunOnce();
    }
}

std::vector<long long> RefreshIndices(const std::vector<double>& timestamps)
{
    std::vector<long long> indices;
    for (double t : timestamps)
        indices.push_back(std::llround(t / kRefresh));
    return indices;
}

class Counter : public rt::Object
{
    OLX_CLASS(Counter, rt::Object)
    int32_t count;
};
OLX_DEFINE_CLASS(Counter, "Tests", "Tests.dll");

// Queues blocks that each keep a counter through a handle, as a block holding a managed object
// must; answers weak handles to the counters.
__attribute__((noinline)) std::vector<uint32_t> QueueCounting(RunLoop& loop, int count)
{
    std::vector<uint32_t> weak;
    for (int i = 0; i < count; ++i)
    {
        Counter* c = rt::New<Counter>();
        c->count = i;
        weak.push_back(rt::NewHandle(c, rt::kHandleWeak));
        loop.Perform([held = rt::Handle<Counter>(c)] { held->count += 100; });
    }
    return weak;
}
} // namespace

TEST(DisplayLink, FiresOnEveryIntervalthRefresh)
{
    struct Case
    {
        int interval;
        int refreshes;
        std::vector<long long> expected;
    };
    const std::vector<Case> cases = {
        {1, 4, {1, 2, 3, 4}},
        {2, 7, {2, 4, 6}},
        {3, 9, {3, 6, 9}},
        {0, 2, {1, 2}},  // taken as 1
        {-4, 2, {1, 2}}, // taken as 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interval);
        TestFrameClock clock;
        RunLoop loop(&clock);
        std::vector<double> stamps;
        std::vector<double> targets;
        DisplayLink link([&](DisplayLink& l) {
            stamps.push_back(l.Timestamp());
            targets.push_back(l.TargetTimestamp());
        });
        link.SetFrameInterval(c.interval);
        link.AddToRunLoop(loop);
        StepRefreshes(clock, loop, c.refreshes);
        EXPECT_EQ(RefreshIndices(stamps), c.expected);
        for (size_t i = 0; i < stamps.size(); ++i)
            EXPECT_NEAR(targets[i] - stamps[i], link.FrameInterval() * kRefresh, 1e-9);
        EXPECT_NEAR(link.Duration(), kRefresh, 1e-12);
    }
}

TEST(DisplayLink, IntervalChangesPauseAndInvalidateTakeEffectAtTheNextRefresh)
{
    TestFrameClock clock;
    RunLoop loop(&clock);
    std::vector<double> stamps;
    DisplayLink link([&](DisplayLink& l) { stamps.push_back(l.Timestamp()); });
    link.SetFrameInterval(2);
    link.AddToRunLoop(loop);
    StepRefreshes(clock, loop, 4); // fires at 2, 4
    link.SetFrameInterval(1);
    StepRefreshes(clock, loop, 2); // 5, 6
    link.SetPaused(true);
    StepRefreshes(clock, loop, 3); // nothing at 7..9
    link.SetPaused(false);
    StepRefreshes(clock, loop, 1); // 10
    link.Invalidate();
    StepRefreshes(clock, loop, 3);
    EXPECT_EQ(RefreshIndices(stamps), (std::vector<long long>{2, 4, 5, 6, 10}));
}

TEST(DisplayLink, MissedRefreshesAreNotMadeUp)
{
    TestFrameClock clock;
    RunLoop loop(&clock);
    int calls = 0;
    DisplayLink link([&](DisplayLink&) { ++calls; });
    link.AddToRunLoop(loop);
    clock.Advance(10 * kRefresh); // the loop was busy for ten refreshes
    loop.RunOnce();
    loop.RunOnce();
    EXPECT_EQ(calls, 1);
}

TEST(DisplayLink, PausingInTheCallbackAndResumingFromAQueuedBlockKeepsTheRate)
{
    // The frame is rendered from a block on the main queue while the link waits paused,
    // so frames never pile up behind each other.
    TestFrameClock clock;
    RunLoop loop(&clock);
    int frames = 0;
    DisplayLink link([&](DisplayLink& l) {
        l.SetPaused(true);
        loop.Perform([&] {
            ++frames;
            l.SetPaused(false);
        });
    });
    link.SetFrameInterval(2);
    link.AddToRunLoop(loop);
    loop.RunUntil(1.0 + kRefresh / 2); // the block of the frame due at 1.0 runs too
    EXPECT_EQ(frames, 30);
}

TEST(RunLoop, BlocksRunInOrderAndOnesQueuedMeanwhileWaitForTheNextTurn)
{
    TestFrameClock clock;
    RunLoop loop(&clock);
    EXPECT_EQ(RunLoop::Main(), &loop);
    std::vector<int> order;
    loop.Perform([&] {
        order.push_back(1);
        loop.Perform([&] { order.push_back(3); });
    });
    loop.Perform([&] { order.push_back(2); });
    EXPECT_EQ(loop.RunOnce(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(loop.RunOnce(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loop.RunOnce(), 0);
}

TEST(RunLoop, StopEndsRunUntilAndALinkCanInvalidateItselfOrAnother)
{
    TestFrameClock clock;
    RunLoop loop(&clock);
    int a = 0, b = 0;
    DisplayLink second([&](DisplayLink&) { ++b; });
    DisplayLink first([&](DisplayLink& self) {
        if (++a == 3)
        {
            self.Invalidate();
            second.Invalidate();
            loop.Stop();
        }
    });
    first.AddToRunLoop(loop);
    second.AddToRunLoop(loop);
    loop.RunUntil(100.0);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2); // the third refresh reached the first link, which invalidated the second
    EXPECT_NEAR(clock.Now(), 3 * kRefresh, 1e-9);
}

TEST(RunLoop, RealClockDrivesALinkAtTheRefreshRate)
{
    RunLoop loop;
    int calls = 0;
    DisplayLink link([&](DisplayLink&) { ++calls; });
    link.AddToRunLoop(loop);
    const double start = loop.Clock().Now();
    loop.RunUntil(start + 0.25);
    // Never more than the refreshes that passed; at least one on any machine.
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, (int)std::ceil((loop.Clock().Now() - start) * 60.0) + 1);
}

TEST(RunLoop, QueuedBlocksKeepManagedObjectsThroughHandlesUntilTheyHaveRun)
{
    TestFrameClock clock;
    RunLoop loop(&clock);
    std::vector<uint32_t> weak;
    {
        StressScope stress(1);
        weak = QueueCounting(loop, 20);
        ScrubStack();
        for (int i = 0; i < 20; ++i)
            rt::New<Counter>(); // each collects first: only the queue holds the counters
        EXPECT_EQ(loop.RunOnce(), 20);
        for (size_t i = 0; i < weak.size(); ++i)
        {
            auto* c = static_cast<Counter*>(rt::HandleTarget(weak[i]));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->count, static_cast<int32_t>(i) + 100);
        }
    }
    ScrubStack();
    rt::CollectGarbage();
    EXPECT_GT(CountCollectedAndFree(weak), 18) << "a block that has run lets its object go";
}
