// Seats seen from the own chair and their marks: where a chair is drawn, the action mark's sprite
// and its hide 3 s later, banker marks (B hides all eight first), the ready mark and the own clock,
// a seat reset that keeps the banker's clock, auto-play after two expired clocks, the counters and
// the remaining-cards label, and what a missing seat part does to each operation.
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

namespace table_controller_test
{
namespace
{
// Seat operations are called by chair on a freshly built table and judged by the scene objects
// they leave behind. A test seats its players first, builds the controller over them, puts the
// parts it watches into a known state, then calls one operation and reads the part at the seat's
// view position, which counts from 1. Where a test loops over the controller kinds, every turn
// ends with Leave before the next table is built. Clocks and timed hiding advance through Run.
class SeatMarks : public TableScene
{
protected:
    // Takes a view position, not a chair. The mark hangs from the seat object itself and not from
    // its panel, so a seat that lost its panel still has it.
    static GO Mark(int32_t position) { return Child(SeatObject(position), TableController::kActionMarkChild); }
};

TEST_F(SeatMarks, ChairsAreDrawnWhereTheSeatTableOfTheOwnChairPutsThem)
{
    // The own chair is 1 so that the turn of the table shows: chair 0 wraps round to (0 - 1 + 3) %
    // 3 + 1 = 3. Seen from chair 0, a plain chair + 1 would pass as well.
    Seat(1, 1000, 3, true);
    rt::Ref<TableController> table = Build(kControllers[3]);
    const struct
    {
        int32_t chair;
        int32_t position;
    } cases[] = {{1, 1}, {2, 2}, {0, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chair);
        EXPECT_EQ(table->ViewPosition(c.chair), c.position);
        EXPECT_EQ(table->FindSeatObject(c.chair).get(), SeatObject(c.position).get());
    }
    // A chair outside the seat table raises the table's index error.
    for (int32_t chair : {3, -1, 0xFFFF})
        EXPECT_EQ(RaisedBy([&] { table->FindSeatObject(chair); }).type, "System.IndexOutOfRangeException") << chair;
}

TEST_F(SeatMarks, ActionMarkShowsTheKindsSpriteOrKeepsItsOwnAndHidesThreeSecondsLater)
{
    Seat(0, 1000, 3, true);
    rt::Ref<TableController> table = Build(kControllers[0]);
    // The rows share one table and their order counts: kind 0 runs after the timer has hidden kind
    // 8's mark, so a hidden mark there means that kind 0 never showed it.
    const struct
    {
        int32_t kind;
        bool shown;
        const char* sprite;
    } cases[] = {
        {8, true, "before"},
        {0, false, "before"},
        {2, true, "action_2"},
        {288, true, "action_288"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        GO mark = Mark(3);
        // Put back in every row, or the sprite of the row before would stay: "before" afterwards
        // proves that the kind left the sprite alone.
        mark->GetComponent<UIAtlasSprite>()->SetSpriteName(S("before"));
        table->ShowSeatActionMark(2, c.kind); // chair 2 from chair 0: view position 3
        EXPECT_EQ(mark->get_activeSelf(), c.shown);
        EXPECT_EQ(U(mark->GetComponent<UIAtlasSprite>()->GetSpriteName()), c.sprite);
        // The two steps enclose the limit: at 2.9 s the mark must be as the call left it, at 2.9 +
        // 0.2 = 3.1 s it must be gone.
        Run(2.9);
        EXPECT_EQ(mark->get_activeSelf(), c.shown);
        Run(0.2);
        EXPECT_FALSE(mark->get_activeSelf());
    }
}

TEST_F(SeatMarks, WithoutAnActionMarkChildOrAtTableBNothingHappens)
{
    Seat(0, 1000, 3, true);
    rt::Ref<TableController> table = Build(kControllers[2]);
    // The child has to be gone before the very next call, so it is destroyed at once. Position 2
    // is chair 1 seen from chair 0.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(Mark(2).get()));
    // An empty Raised stands for a call that ended without an error.
    EXPECT_EQ(RaisedBy([&] { table->ShowSeatActionMark(1, 2); }), Raised{});
    Leave(kControllers[2]);

    Seat(0, 1000, 3, true);
    // This table still has its mark child, so the mark stays hidden because of the controller and
    // not for want of a part.
    table = Build(kControllers[1]);
    table->ShowSeatActionMark(1, 2);
    EXPECT_FALSE(Mark(2)->get_activeSelf()) << "table B shows no action marks";
}

TEST_F(SeatMarks, BankerMarkIsShownOrHiddenAtDepthFiveAndTableBFirstHidesEveryPosition)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 3, true);
        rt::Ref<TableController> table = Build(kind);
        // All marks start visible; a mark that was hidden from the start could not show which
        // positions the call touches.
        for (int32_t p = 1; p <= kind.seats; ++p)
            PanelPart(p, TableController::kBankerMarkChild)->SetActive(true);
        table->SetBankerMark(1, false);
        GO banker = PanelPart(2, TableController::kBankerMarkChild);
        EXPECT_FALSE(banker->get_activeSelf());
        // The depth is written on the hiding call too, not just when the mark is shown.
        EXPECT_EQ(banker->GetComponent<UIAtlasSprite>()->GetDepth(), 5);
        // Only B hides every position's mark first.
        EXPECT_EQ(PanelPart(1, TableController::kBankerMarkChild)->get_activeSelf(), kind.letter != 'B');
        EXPECT_EQ(PanelPart(kind.seats, TableController::kBankerMarkChild)->get_activeSelf(), kind.letter != 'B');
        // The setter draws the new banker's mark itself. At A, C and D it leaves the mark of
        // position 1 on, so moving the banker there does not clear an earlier mark.
        table->set_bankerSeat(1);
        EXPECT_TRUE(banker->get_activeSelf());
        EXPECT_EQ(PanelPart(1, TableController::kBankerMarkChild)->get_activeSelf(), kind.letter != 'B');
        Leave(kind);
    }
}

TEST_F(SeatMarks, TheOwnReadyMarkStopsTheOwnClockInAAndBButNotInCAndD)
{
    // Indexed by letter - 'A', so the entries must stay in the order A, B, C, D.
    const bool ownClockStops[] = {true, true, false, false};
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        // Status 2 is not ready; a ready player's mark would already be drawn when the table
        // starts, and the own ready clock would not be there to stop.
        Seat(0, 1000, 2, true);
        Seat(1, 2000, 2);
        rt::Ref<TableController> table = Build(kind);
        table->StartSeatCountdown(1, 10, nullptr);
        Run(0.1);
        ASSERT_TRUE(View(1)->get_activeSelf()) << "the own ready clock runs";
        ASSERT_TRUE(View(2)->get_activeSelf());
        // Switched on by hand so that the call for chair 1 can be seen to leave it alone. The own
        // mark has to come second, because it hides the button.
        table->readyButton->SetActive(true);
        table->ShowReadyMark(1);
        EXPECT_TRUE(PanelPart(2, TableController::kReadyMarkChild)->get_activeSelf());
        EXPECT_FALSE(View(2)->get_activeSelf()) << "another seat's clock stops";
        EXPECT_TRUE(table->readyButton->get_activeSelf()) << "only the own mark hides the button";
        table->ShowReadyMark(0);
        EXPECT_TRUE(PanelPart(1, TableController::kReadyMarkChild)->get_activeSelf());
        EXPECT_FALSE(table->readyButton->get_activeSelf());
        EXPECT_EQ(U(table->remainingCardsLabel->GetText()), "");
        // The array says whether the clock stops and the view is active while it runs, hence the
        // negation: A holds true, so its view must be hidden.
        EXPECT_EQ(View(1)->get_activeSelf(), !ownClockStops[kind.letter - 'A']);
        Leave(kind);
    }
}

TEST_F(SeatMarks, ResettingTheBankersSeatKeepsItsClockAndHidesChangeTableWhereThePolicySays)
{
    const bool hidesChange[] = {false, true, true, true};
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 5, true);
        Seat(1, 2000, 5);
        Seat(2, 3000, 5);
        rt::Ref<TableController> table = Build(kind);
        // Written to the field directly: set_bankerSeat would draw the banker mark as well, which
        // is not wanted here.
        table->bankerSeat = 1;
        // Chairs 1 and 2 get the same clock and the same ready mark, so being the banker is the
        // one difference that can explain why their clocks end up differently.
        for (int32_t chair : {1, 2})
            table->StartSeatCountdown(chair, 10, nullptr);
        for (int32_t chair : {1, 2})
            PanelPart(table->ViewPosition(chair), TableController::kReadyMarkChild)->SetActive(true);
        table->changeTableButtonB->SetActive(true);
        table->ResetSeat(1);
        table->ResetSeat(2);
        EXPECT_TRUE(View(2)->get_activeSelf()) << "the banker's clock runs on";
        EXPECT_FALSE(View(3)->get_activeSelf());
        EXPECT_FALSE(PanelPart(2, TableController::kReadyMarkChild)->get_activeSelf());
        EXPECT_FALSE(PanelPart(3, TableController::kReadyMarkChild)->get_activeSelf());
        EXPECT_EQ(table->changeTableButtonB->get_activeSelf(), !hidesChange[kind.letter - 'A']);
        Leave(kind);
    }
}

TEST_F(SeatMarks, AMissingSeatPartEndsTheOperationWithItsErrorButAsResetSeatDropsIt)
{
    const struct
    {
        const char* what;
        bool seatObject; // the seat object itself goes, not only its panel
    } parts[] = {{"panel", false}, {"seat object", true}};
    for (const auto& part : parts)
        for (const ControllerKind& kind : kControllers)
        {
            SCOPED_TRACE(std::string(part.what) + " " + kind.letter);
            Seat(0, 1000, 3, true);
            rt::Ref<TableController> table = Build(kind);
            // Both variants hit chair 1, which is position 2 from chair 0. Losing the seat object
            // takes its panel along; losing the panel leaves the seat object to be found.
            GO gone = part.seatObject ? SeatObject(2) : Child(SeatObject(2), TableController::kPanelChild);
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(gone.get()));
            const Raised missing = RaisedBy([&] { table->ResetSeat(1); });
            if (kind.letter == 'A')
                EXPECT_EQ(missing, Raised{}) << "A's reset drops it";
            else
                EXPECT_EQ(missing.type, "System.NullReferenceException");
            // From here on A behaves like the others: its tolerance covers ResetSeat alone, and
            // these three operations let the error through at every table.
            EXPECT_EQ(RaisedBy([&] { table->ShowReadyMark(1); }).type, "System.NullReferenceException");
            EXPECT_EQ(RaisedBy([&] { table->ClearSeat(1); }).type, "System.NullReferenceException");
            EXPECT_EQ(RaisedBy([&] { table->SetBankerMark(1, true); }).type, "System.NullReferenceException");
            if (part.seatObject)
            {
                EXPECT_EQ(RaisedBy([&] { table->FindSeatObject(1); }).type, "System.NullReferenceException");
                // Without the seat there is no action-mark child to miss: the lookup's error goes on
                // (B shows no action marks at all).
                EXPECT_EQ(RaisedBy([&] { table->ShowSeatActionMark(1, 2); }).type,
                          kind.letter == 'B' ? "" : "System.NullReferenceException");
            }
            // The other seats are untouched.
            EXPECT_EQ(RaisedBy([&] { table->ShowReadyMark(2); }), Raised{});
            // Position 3 is chair 2, so a broken neighbour does not keep an intact seat from being
            // drawn.
            EXPECT_TRUE(PanelPart(3, TableController::kReadyMarkChild)->get_activeSelf());
            Leave(kind);
        }
}

TEST_F(SeatMarks, TwoExpiredClocksTurnAutoPlayOnOnceAndCancelResetsIt)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 3, true);
        rt::Ref<TableController> table = Build(kind);
        if (kind.letter == 'C')
        {
            // C has no local auto-play: two expired clocks change nothing, nor does a cancel.
            table->set_timeoutCount(2);
            EXPECT_FALSE(table->autoPlay);
            EXPECT_FALSE(table->autoPlayPanel->get_activeSelf());
            // Switched on by hand, since a cancel that does nothing can be told from one that
            // hides the panel only while the panel is visible.
            table->autoPlayPanel->SetActive(true);
            table->CancelAutoPlay();
            EXPECT_TRUE(table->autoPlayPanel->get_activeSelf());
            EXPECT_EQ(table->timeoutCount, 2);
            // The early continue skips the Leave at the end of the loop, so this branch needs its
            // own.
            Leave(kind);
            continue;
        }
        table->set_timeoutCount(1);
        EXPECT_FALSE(table->autoPlay);
        EXPECT_FALSE(table->autoPlayPanel->get_activeSelf());
        table->set_timeoutCount(2);
        EXPECT_TRUE(table->autoPlay);
        EXPECT_TRUE(table->autoPlayPanel->get_activeSelf());
        // Hidden while autoPlay stays true: if a higher count switched auto-play on again, the
        // panel would reappear at 5.
        table->autoPlayPanel->SetActive(false);
        table->set_timeoutCount(5);
        EXPECT_FALSE(table->autoPlayPanel->get_activeSelf()) << "shown once while auto-play is on";
        table->CancelAutoPlay();
        EXPECT_FALSE(table->autoPlay);
        // The count must go back with the flag, because a count left at 5 would already be past
        // the limit of two.
        EXPECT_EQ(table->timeoutCount, 0);
        Leave(kind);
    }
}

TEST_F(SeatMarks, CountersOfEveryPositionAreReset)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 3, true);
        rt::Ref<TableController> table = Build(kind);
        // Works on positions rather than on seated players: one player sits here, yet the label of
        // every position up to kind.seats must read "0".
        table->ResetSeatCounters();
        for (int32_t p = 1; p <= kind.seats; ++p)
            EXPECT_EQ(U(Child(PanelPart(p, TableController::kCounterChild), SeatCounterLabel::kLabelChild)
                            ->GetComponent<UILabel>()
                            ->GetText()),
                      "0")
                << p;
        Leave(kind);
    }
}

TEST_F(SeatMarks, RemainingCardsShowOnlyWhileAGameRunsAndNeverBelowZero)
{
    // Number and label are separate results: the stored value is cut off at 0 in any status, while
    // the label shows "-" in status 0 whatever is stored. So -4 is stored as 0 in both cases but
    // reads "Cards left: 0" only in status 102.
    const struct
    {
        int32_t status;
        int32_t value;
        const char* label;
        int32_t stored;
    } cases[] = {
        {0, 30, "-", 30},
        {101, 30, "Cards left: 30", 30},
        {102, -4, "Cards left: 0", 0},
        {0, -4, "-", 0},
    };
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " " + std::to_string(c.status) + " " + std::to_string(c.value));
            // Not ready: the own ready mark would clear the label when the table starts.
            Seat(0, 1000, 2, true);
            rt::Ref<TableController> table = Build(kind);
            // The status has to be in place before the setter runs, since the setter writes the
            // label for the status it finds.
            table->gameStatus = c.status;
            table->set_remainingCards(c.value);
            EXPECT_EQ(table->remainingCards, c.stored);
            EXPECT_EQ(U(table->remainingCardsLabel->GetText()), c.label);
            Leave(kind);
        }
}
} // namespace
} // namespace table_controller_test
