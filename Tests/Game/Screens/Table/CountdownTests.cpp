// The seat's turn clock, the once-per-run ready countdown and the waiting dots, on the test's clock
// (32 frames a second): what the label shows second by second, the warning sound, the hide and the
// single callback, a restart on a running clock, the own player's request and a missing label.
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

namespace table_widgets_test
{
namespace
{
constexpr const char* kWarn = "warn";

// One turn clock with its label, driven by Watch, which steps the frames and lists the label's
// changes. The tests compare that list with the count of callbacks and with whether the clock's
// object is still active.
class Clocks : public TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        GO go = MakeChild("Clock", m_Root);
        clock = AddScript<TurnCountdown>(go);
        clock->labelObject = MakeChild("Seconds", go);
        label = AddScript<UILabel>(clock->labelObject);
        // A text no tick ever writes, so the first number to appear counts as a change in Watch.
        label->SetText(S("-"));
        callback = rt::MakeDelegate<void()>([this] { ++called; });
        Frame();
    }
    // Runs `seconds` of frames and notes every change of the label with the frame it came in.
    std::vector<std::pair<std::string, int>> Watch(double seconds)
    {
        std::vector<std::pair<std::string, int>> changes;
        // Starting from the present text means that a number already on the label is not listed.
        // Frames are counted from 1 at each call, so two calls do not share a time base.
        std::string last = U(label->GetText());
        // Cut to whole frames: 2.5 s is 80 frames and 1.1 s is 35.
        for (int frame = 1; frame <= int(seconds * 32); ++frame)
        {
            Frame();
            if (U(label->GetText()) != last)
            {
                last = U(label->GetText());
                changes.emplace_back(last, frame);
            }
        }
        return changes;
    }

    rt::Ref<TurnCountdown> clock;
    rt::Ref<UILabel> label;
    rt::Ref<CountdownCallback> callback;
    int called = 0;
};

TEST_F(Clocks, ThreeSecondsShowTwoOneZeroWarnEachTickThenHideAndCallBackOnce)
{
    SoundPlayerWith(kWarn);
    // A tick takes a second off before it shows the number, so 3 itself never appears. The warning
    // second, 5, is above the whole length, so all three ticks play the sound.
    clock->Begin(3, callback, 5, S(kWarn), true);
    const auto changes = Watch(5.0);
    // The first tick comes in the next update, the others a second after Begin, then after that.
    const std::vector<std::pair<std::string, int>> expected = {{"2", 1}, {"1", 32}, {"0", 64}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(PlayedEffects(), (std::vector<std::string>{kWarn, kWarn, kWarn}));
    EXPECT_FALSE(clock->get_gameObject()->get_activeSelf());
    EXPECT_EQ(called, 1);
}

// A length of 5 shows 4, 3, 2, 1, 0. Warning from 2 plays on three of these ticks and from 1 on
// two. A value of 0 switches the warning off, although a tick does show 0.
TEST_F(Clocks, TheWarningStartsAtItsSecondAndNeedsASoundName)
{
    const struct
    {
        const char* what;
        int32_t warnAt;
        const char* sound;
        size_t plays;
    } cases[] = {
        {"from 2: the ticks showing 2, 1 and 0", 2, kWarn, 3},
        {"from 1", 1, kWarn, 2},
        {"warn 0: never", 0, kWarn, 0},
        {"no sound name", 5, nullptr, 0},
    };
    SoundPlayerWith(kWarn);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayedEffects().clear();
        // The case before ended with the clock hidden, so Begin also has to bring it back. The
        // null callback shows that a clock may run out with nobody to tell.
        clock->Begin(5, nullptr, c.warnAt, c.sound ? S(c.sound) : nullptr, true);
        // Longer than the 5 s of the clock, so no ticks are left over to play into the next case.
        Watch(6.0);
        EXPECT_EQ(PlayedEffects().size(), c.plays);
    }
}

TEST_F(Clocks, BeginOnARunningClockKeepsOneTickStreamWithTheNewSeconds)
{
    clock->Begin(10, callback, 0, nullptr, true);
    // 80 frames hold the ticks at frames 1, 32 and 64. The next one is due 16 frames after the
    // second Begin, and that tick shows 3.
    Watch(2.5); // shows 9, 8, 7
    EXPECT_EQ(U(label->GetText()), "7");
    clock->Begin(4, callback, 0, nullptr, true);
    EXPECT_EQ(U(label->GetText()), "7") << "no tick of its own";
    const auto changes = Watch(6.0);
    // Guards the index into shown. The frame of the first change is not compared, because it
    // depends on the tick stream that was already running.
    ASSERT_EQ(changes.size(), 4u);
    const char* shown[] = {"3", "2", "1", "0"};
    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_EQ(changes[i].first, shown[i]);
        if (i > 0)
        {
            EXPECT_EQ(changes[i].second - changes[i - 1].second, 32) << "one stream: one second per step";
        }
    }
    // Only the new run reaches its end; the 10 s run it replaced never calls back.
    EXPECT_EQ(called, 1);
}

TEST_F(Clocks, TheOwnPlayersRequestStopsOnlyTheOwnSeatsClockWithoutCallingBack)
{
    for (bool own : {true, false})
    {
        SCOPED_TRACE(own ? "own seat" : "another seat");
        called = 0;
        clock->ownSeat = own;
        clock->Begin(5, callback, 0, nullptr, true);
        // 48 frames, enough for two of the five ticks, so the request meets a clock that is still
        // running.
        Watch(1.5);
        GameEvents::RaiseTableRequest(1, 0);
        const auto after = Watch(6.0);
        // The own seat's clock must not change its label again, while the other seat's goes on to
        // 0.
        EXPECT_EQ(after.empty(), own);
        EXPECT_FALSE(clock->get_gameObject()->get_activeSelf()) << "hidden either way: stopped, or run out";
        EXPECT_EQ(called, own ? 0 : 1);
    }
    // Disabled, it no longer listens.
    clock->get_gameObject()->SetActive(false);
    EXPECT_EQ(GameEvents::OnTableRequest.get(), nullptr);
}

// The last argument of Begin decides what Stop does with the object. The hiding pass comes first,
// so the second pass also needs Begin to show the clock again before it can be found active.
TEST_F(Clocks, StopHidesOnlyWhenAskedAndNeverCallsBack)
{
    for (bool hide : {true, false})
    {
        clock->Begin(5, callback, 0, nullptr, hide);
        Watch(1.1);
        clock->Stop();
        EXPECT_TRUE(Watch(6.0).empty());
        EXPECT_EQ(clock->get_gameObject()->get_activeSelf(), !hide);
    }
    EXPECT_EQ(called, 0);
}

TEST_F(Clocks, AClockWithoutItsLabelStopsItsTickWithALoggedErrorAndTheTableGoesOn)
{
    GO other = MakeChild("OtherClock", m_Root);
    // No labelObject is set on this clock, so its first tick finds nothing to write to.
    rt::Ref<TurnCountdown> broken = AddScript<TurnCountdown>(other);
    Frame();
    broken->Begin(3, callback, 0, nullptr, true);
    // Both clocks share the callback, so a count of 1 can only come from the working clock if the
    // broken one has stopped.
    clock->Begin(2, callback, 0, nullptr, true);
    Watch(3.0);
    EXPECT_EQ(Logged(TurnCountdown::kNoLabelLine), 1) << "one error, then no more ticks";
    EXPECT_FALSE(broken->IsInvoking(S(TurnCountdown::kTickMethod)));
    EXPECT_EQ(called, 1) << "the working clock still ran out";
    // The single tick took 3 down to 2 before it came to the missing label, and no later tick took
    // off more.
    EXPECT_EQ(broken->remaining, 2);
}

// ReadyCountdownShown is static and makes a countdown stay hidden once it is set. It is cleared on
// both sides of each test, or the order of the tests would decide the result.
class Ready : public TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        GameGlobals::ReadyCountdownShown = false;
    }
    void TearDown() override
    {
        GameGlobals::ReadyCountdownShown = false;
        TableWidgetWorld::TearDown();
    }
    // No frame is run here, so the references are in place before the countdown's first update and
    // the test sees every frame from the start.
    rt::Ref<ReadyCountdown> Make()
    {
        GO go = MakeChild("Ready", m_Root);
        rt::Ref<ReadyCountdown> ready = AddScript<ReadyCountdown>(go);
        ready->countingSprite = AddScript<UIAtlasSprite>(MakeChild("Sprite", go));
        ready->label = AddScript<UILabel>(MakeChild("Count", go));
        return ready;
    }
};

TEST_F(Ready, CountsFourToOneOncePerRunAndStaysHiddenInTheNextTable)
{
    rt::Ref<ReadyCountdown> ready = Make();
    std::vector<std::pair<std::string, int>> shown;
    for (int frame = 0; frame < 8 * 32; ++frame)
    {
        Frame();
        const bool visible = ready->label->get_gameObject()->get_activeSelf();
        // The hidden state is recorded as a text of its own, so the moment of hiding is timed like
        // the change from one number to the next.
        const std::string text = visible ? U(ready->label->GetText()) : "hidden";
        if (shown.empty() || shown.back().first != text)
            shown.emplace_back(text, frame);
    }
    ASSERT_EQ(shown.size(), 5u);
    const char* texts[] = {"4", "3", "2", "1", "hidden"};
    for (size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_EQ(shown[i].first, texts[i]);
        if (i > 0)
        {
            EXPECT_EQ(shown[i].second - shown[i - 1].second, 32);
        }
    }
    EXPECT_TRUE(GameGlobals::ReadyCountdownShown);
    EXPECT_EQ(U(ready->countingSprite->GetSpriteName()), UIAssetNames::kCountdownFinished);

    // The next table scene of this run.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(ready->get_gameObject().get()));
    // Destroying the first countdown leaves the static flag set, and that alone has to keep this
    // one hidden and without a scheduled tick.
    rt::Ref<ReadyCountdown> again = Make();
    Frames(3 * 32);
    EXPECT_FALSE(again->label->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(again->IsInvoking(S(ReadyCountdown::kTickMethod)));
}

TEST_F(Ready, WaitingDotsChangeEveryTenthFrameRoundTheFourTexts)
{
    GO go = MakeChild("Dots", m_Root);
    rt::Ref<WaitingDotsLabel> dots = AddScript<WaitingDotsLabel>(go);
    dots->label = AddScript<UILabel>(MakeChild("Text", go));
    dots->label->SetText(S("start"));
    std::vector<std::pair<std::string, int>> changes;
    // The first frame already replaces "start" with the empty text. The changes then come at
    // frames 10, 20, 30 and 40, the last one back to the empty text; a sixth would come at frame
    // 50, just past the loop.
    for (int frame = 0; frame < 50; ++frame)
    {
        Frame();
        if (changes.empty() || changes.back().first != U(dots->label->GetText()))
            changes.emplace_back(U(dots->label->GetText()), frame);
    }
    ASSERT_EQ(changes.size(), 5u);
    const char* texts[] = {"", ".", "..", "...", ""};
    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_EQ(changes[i].first, texts[i]);
        if (i > 0)
        {
            EXPECT_EQ(changes[i].second - changes[i - 1].second, 10);
        }
    }
}
} // namespace
} // namespace table_widgets_test
