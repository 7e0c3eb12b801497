// Every seat's clock through the controller, on the test's clock (32 frames a second): a 22-s clock
// of A, C and D shows 21 at once, warns on the ticks showing 5 to 0 and runs out 21 s later; a
// second start keeps the rhythm with the new length and the newer expiry action; B's ring runs its
// 17 s; a start for a view position outside the seat views raises nothing.
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

namespace table_controller_test
{
namespace
{
// Runs seat countdowns frame by frame and reads the outcome from the seat's view: the digits on
// its label, whether it is still active, and which of two expiry delegates was counted. A
// countdown is started by chair, while View and Seconds take a view position; with the own player
// on chair 0, chair 2 shows on position 3. SetUp prepares the warning sound and the delegates,
// then each test builds its table, starts a clock and advances time.
class SeatClocks : public TableScene
{
protected:
    void SetUp() override
    {
        TableScene::SetUp();
        // Warnings are recognised by PlayedEffects() growing, so the countdown sound has to be
        // prepared before any clock ticks.
        SoundPlayerWith(ContentNames::kCountdownWarning);
        first = rt::MakeDelegate<void()>([this] { ++firstCalls; });
        second = rt::MakeDelegate<void()>([this] { ++secondCalls; });
    }
    std::string Seconds(int32_t position) { return U(Child(View(position), "Seconds")->GetComponent<UILabel>()->GetText()); }

    rt::Handle<SeatClockExpiry> first;
    rt::Handle<SeatClockExpiry> second;
    int firstCalls = 0;
    int secondCalls = 0;
};

TEST_F(SeatClocks, ATwentyTwoSecondClockShowsTwentyOneWarnsFromFiveAndRunsOutTwentyOneSecondsLater)
{
    for (const char letter : {'A', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        Seat(0, 1000, 3, true);
        rt::Ref<TableController> table = Build(kind);
        PlayedEffects().clear();
        firstCalls = 0;
        table->StartSeatCountdown(2, 22, first.ref()); // view position 3
        Frame();
        EXPECT_EQ(Seconds(3), "21");
        std::vector<std::string> warnedOn;
        int expiredAt = -1;
        // The bound of 23 * 32 = 736 frames lies past the expected expiry at 672; a clock that
        // never runs out leaves expiredAt at -1 and fails the check below instead of looping on.
        for (int frame = 1; frame <= 23 * 32 && expiredAt < 0; ++frame)
        {
            // Counting around a single frame ties the warning to the digits on show in that same
            // frame.
            const size_t before = PlayedEffects().size();
            Frame();
            if (PlayedEffects().size() > before)
                warnedOn.push_back(Seconds(3));
            if (firstCalls == 1)
                expiredAt = frame;
        }
        EXPECT_EQ(warnedOn, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
        EXPECT_NEAR(expiredAt, 21 * 32, 2);
        EXPECT_FALSE(View(3)->get_activeSelf());
        EXPECT_EQ(firstCalls, 1);
        Leave(kind);
    }
}

TEST_F(SeatClocks, ASecondStartKeepsTheRhythmWithTheNewLengthAndTheNewerAction)
{
    Seat(0, 1000, 3, true);
    rt::Ref<TableController> table = Build(kControllers[0]);
    table->StartSeatCountdown(1, 22, first.ref());
    // Stops halfway between ticks: 19 appeared at 2 s and the next tick is due at 3 s, about 16
    // frames after the restart below.
    Run(2.5); // 21, 20, 19
    table->StartSeatCountdown(1, 4, second.ref());
    EXPECT_EQ(Seconds(2), "19") << "no tick of its own";
    std::vector<int> changes;
    std::string last = Seconds(2);
    for (int frame = 1; frame <= 6 * 32; ++frame)
    {
        Frame();
        if (Seconds(2) != last)
        {
            last = Seconds(2);
            changes.push_back(frame);
        }
    }
    ASSERT_EQ(changes.size(), 4u) << "3, 2, 1, 0";
    // Starts at the second change because the first gap is the half second left of the old tick,
    // not a full 32 frames.
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_EQ(changes[i] - changes[i - 1], 32);
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
}

TEST_F(SeatClocks, TheOwnAnswerStopsOnlyTheOwnSeatsClock)
{
    Seat(0, 1000, 2, true);
    rt::Ref<TableController> table = Build(kControllers[3]);
    table->StartSeatCountdown(1, 10, first.ref());
    Run(1.0);
    // The clock started above belongs to another seat, so it has to survive the own answer.
    GameEvents::RaiseTableRequest(1, 0);
    Frame();
    EXPECT_FALSE(View(1)->get_activeSelf()) << "the own seat's clock stopped";
    EXPECT_TRUE(View(2)->get_activeSelf()) << "another seat's clock runs on";
}

TEST_F(SeatClocks, TableBsRingRunsItsSeventeenSecondsAndStopHidesIt)
{
    Seat(0, 1000, 3, true);
    rt::Ref<TableController> table = Build(kControllers[1]);
    table->StartSeatCountdown(5, 17, first.ref()); // view position 6
    Run(16.5);
    EXPECT_EQ(firstCalls, 0);
    EXPECT_TRUE(View(6)->get_activeSelf());
    Run(1.0);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_FALSE(View(6)->get_activeSelf());
    table->StartSeatCountdown(5, 17, first.ref());
    Run(1.0);
    table->StopSeatCountdown(5);
    // Runs well past the moment the stopped ring would have ended; the count of 1 is left from the
    // first, completed run.
    Run(17.0);
    EXPECT_EQ(firstCalls, 1) << "a stopped ring does not call back";
    EXPECT_FALSE(View(6)->get_activeSelf());
}

TEST_F(SeatClocks, AStartThatCannotFindItsClockIsDroppedAndRaisesNothing)
{
    Seat(0, 1000, 3, true);
    rt::Ref<TableController> table = Build(kControllers[0]);
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        int32_t seat;
    } cases[] = {
        {"a view position outside the seat views",
         [&] { table->seatViews = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(1); }, 2},
        {"a view without its clock", [&] {
             // Puts back the full view array that the previous case cut to one entry, so that the
             // missing clock is the sole reason for the drop.
             table->seatViews = views.ref();
             OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(View(2)->GetComponent<TurnCountdown>().get()));
         }, 1},
        {"a chair outside the seat table", [] {}, 7},
        {"no room list", [&] { table->roomUsers = nullptr; }, 1},
    };
    // The cases share one table and their changes pile up, so the order matters: the room list is
    // taken away last and not restored.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(RaisedBy([&] { table->StartSeatCountdown(c.seat, 22, first.ref()); }), Raised{});
    }
    // Longer than the 22 s asked for, so a clock that had started unnoticed would show up as a
    // call.
    Run(23.0);
    EXPECT_EQ(firstCalls, 0);
}
} // namespace
} // namespace table_controller_test
