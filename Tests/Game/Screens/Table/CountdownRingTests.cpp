// Table B's seat ring on the test's clock (32 frames a second; a tick every 0.05 s of that clock):
// the order its quarters drain in, the warning every second from 5 s left, the single callback and
// the hide; a ring of 0 s; the three table events that stop it without the callback; a restart on
// a running ring keeps one tick stream.
#include "Game/Screens/Table/TableCountdowns.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

namespace table_widgets_test
{
namespace
{
constexpr const char* kRingWarn = "ring_warn";

class Ring : public TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        GO go = MakeChild("Ring", m_Root);
        ring = AddScript<CountdownRing>(go);
        for (int i = 0; i < 4; ++i)
            segments[i] = AddScript<UIAtlasSprite>(MakeChild(("Segment" + std::to_string(i + 1)).c_str(), go));
        ring->segment1 = segments[0];
        ring->segment2 = segments[1];
        ring->segment3 = segments[2];
        ring->segment4 = segments[3];
        seconds = AddScript<UILabel>(MakeChild("Seconds", go));
        ring->secondsLabel = seconds;
        callback = rt::MakeDelegate<void()>([this] { ++called; });
        Frame();
    }
    // Frames until the callback or `limit` frames; answers the frame of the callback (or -1).
    int RunUntilCalled(int limit)
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            Frame();
            for (int i = 0; i < 4; ++i)
                if (segments[i]->GetFillAmount() < 1.0f && drainOrder.size() < 4 &&
                    std::find(drainOrder.begin(), drainOrder.end(), i + 1) == drainOrder.end())
                    drainOrder.push_back(i + 1);
            if (PlayedEffects().size() > warnFrames.size())
                warnFrames.push_back(frame);
            shown.push_back(U(seconds->GetText()));
            if (called > 0)
                return frame;
        }
        return -1;
    }

    rt::Ref<CountdownRing> ring;
    rt::Ref<UIAtlasSprite> segments[4];
    rt::Ref<UILabel> seconds;
    std::vector<std::string> shown; // the seconds label after each frame
    rt::Handle<CountdownCallback> callback; // the fixture lives in malloc'd memory
    std::vector<int> drainOrder;
    std::vector<int> warnFrames;
    int called = 0;
};

TEST_F(Ring, TwentySecondsDrainOneFourTwoThreeWarnEverySecondFromFiveAndCallBackOnce)
{
    SoundPlayerWith(kRingWarn);
    ring->Begin(20, callback.ref(), 5, S(kRingWarn));
    EXPECT_EQ(U(seconds->GetText()), "20") << "the whole length shows at once";
    const int calledAt = RunUntilCalled(25 * 32);
    EXPECT_EQ(drainOrder, (std::vector<int>{1, 4, 2, 3}));
    // 400 ticks of 0.05 s: the callback comes on the tick after them, 20 s on.
    EXPECT_NEAR(calledAt, 20 * 32, 3);
    ASSERT_GE(warnFrames.size(), 5u);
    EXPECT_NEAR(warnFrames[0], 15 * 32, 3) << "from 5 s left";
    for (size_t i = 1; i < warnFrames.size(); ++i)
        EXPECT_NEAR(warnFrames[i] - warnFrames[i - 1], 32, 1) << "every second";
    EXPECT_FALSE(ring->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(ring->IsInvoking(S(CountdownRing::kTickMethod)));
    EXPECT_FALSE(ring->IsInvoking(S(CountdownRing::kWarnMethod)));
    for (const auto& segment : segments)
        EXPECT_NEAR(segment->GetFillAmount(), 0.0f, 0.02f);
    // The seconds count down one by one, each for about a second, to 1 and then 0 at the end.
    std::vector<std::string> counted;
    for (const std::string& text : shown)
        if (counted.empty() || counted.back() != text)
            counted.push_back(text);
    std::vector<std::string> expected;
    for (int s = 20; s >= 0; --s)
        expected.push_back(std::to_string(s));
    EXPECT_EQ(counted, expected);
    const auto frames = std::count(shown.begin(), shown.end(), std::string("10"));
    EXPECT_NEAR(double(frames), 32.0, 2.0);
    RunUntilCalled(64);
    EXPECT_EQ(called, 1);
}

TEST_F(Ring, ZeroSecondsCallBackOnTheFirstTick)
{
    ring->Begin(0, callback.ref(), 5, nullptr);
    Frame();
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(ring->get_gameObject()->get_activeSelf());
}

TEST_F(Ring, TheTablesEventsStopItWithoutTheCallbackAndAnIdleRingIgnoresThem)
{
    const struct
    {
        const char* what;
        void (*raise)();
    } cases[] = {
        {"game result", [] { GameEvents::RaiseFrame106(rt::NewArray<uint8_t>(0)); }},
        {"table request", [] { GameEvents::RaiseTableRequest(0, 0); }},
        {"popup closed", [] { GameEvents::RaisePopupClosed(); }},
    };
    SoundPlayerWith(kRingWarn);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ring->Begin(6, callback.ref(), 5, S(kRingWarn));
        RunUntilCalled(2 * 32);
        c.raise();
        EXPECT_FALSE(ring->get_gameObject()->get_activeSelf());
        PlayedEffects().clear();
        warnFrames.clear();
        EXPECT_EQ(RunUntilCalled(8 * 32), -1);
        EXPECT_TRUE(PlayedEffects().empty()) << "the warning stopped too";
        // Idle: a stop changes nothing.
        ring->get_gameObject()->SetActive(true);
        c.raise();
        EXPECT_TRUE(ring->get_gameObject()->get_activeSelf());
        ring->get_gameObject()->SetActive(false);
    }
    EXPECT_EQ(called, 0);
}

TEST_F(Ring, BeginOnARunningRingRefillsItAndKeepsOneTickStream)
{
    ring->Begin(20, callback.ref(), 0, nullptr);
    RunUntilCalled(3 * 32);
    EXPECT_LT(segments[0]->GetFillAmount(), 1.0f);
    ring->Begin(4, callback.ref(), 0, nullptr);
    for (const auto& segment : segments)
        EXPECT_EQ(segment->GetFillAmount(), 1.0f);
    // 80 ticks, 4 s: two streams would take half the time.
    EXPECT_NEAR(RunUntilCalled(10 * 32), 4 * 32, 3);
    EXPECT_EQ(called, 1);
}
} // namespace
} // namespace table_widgets_test
