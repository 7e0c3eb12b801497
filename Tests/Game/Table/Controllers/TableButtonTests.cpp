// The player's buttons and the table's UI events on each controller: the play button with and
// without the own turn (C never plays code 49), auto-play on the server (C) or locally, the ready
// button by room mode, the offer event with a pending mark it has no popup for, the answer event
// that stops the own clock; then leaving: the confirm box during a game, its probe and the return
// three seconds later, leaving an idle table, and probe replies nobody asked for.
#include "Game/Content/ContentNames.h"
#include "Tests/Game/Table/Controllers/HandSceneSupport.h"

#include <string>

namespace table_controller_test
{
namespace
{
using TableButtons = HandScene;

// Drops each record's payload, the third part of the tuple, so a test can compare just the main
// and sub codes where the payload is not its concern.
std::vector<Sent> MainSub(const std::vector<Record>& records)
{
    std::vector<Sent> sent;
    for (const Record& r : records)
        sent.emplace_back(std::get<0>(r), std::get<1>(r));
    return sent;
}

// Each row builds a fresh table and clicks once. A row that sends nothing also expects the button
// to stay. The reverse does not hold: D sends its card and keeps the button showing. The two rows
// with code 49 differ only in the letter, so they pin the refusal to C and not to the code itself.
TEST_F(TableButtons, PlaySendsTheSelectedCardOnlyOnTheOwnTurnAndCNeverPlaysCode49)
{
    const struct
    {
        char letter;
        bool ownTurn;
        int32_t code;
        bool sends;
        bool buttonStays;
    } cases[] = {
        {'A', false, 0x23, false, true}, {'B', false, 0x23, false, true}, {'C', false, 0x23, false, true},
        {'D', false, 0x23, false, true}, {'A', true, 0x23, true, false},  {'B', true, 0x23, true, false},
        {'C', true, 0x23, true, false},  {'D', true, 0x23, true, true},   {'C', true, 49, false, true},
        {'A', true, 49, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.letter) + (c.ownTurn ? " own turn, code " : " not own turn, code ") +
                     std::to_string(c.code));
        // The letter is turned into an index, 'C' - 'A' = 2, so kControllers must stay in the
        // order A to D without gaps.
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        rt::Ref<TableController> table = BuildHandTable(kind);
        table->selectedCard = PutCard(Column(1), c.code);
        table->ownTurn = c.ownTurn;
        table->playButton->SetActive(true);
        // Records empties what it returns, so this call throws away whatever building the table
        // sent, and the next one holds only what the click caused.
        Records();
        table->OnPlayClick(nullptr);
        const std::vector<Record> sent = Records();
        if (c.sends)
        {
            // The size is asserted, not just expected, because the next line reads sent[0].
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], (Record{400, 1, {uint8_t(c.code)}}));
        }
        else
        {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_EQ(table->playButton->get_activeSelf(), c.buttonStays);
        Leave(kind);
    }
}

// The panels behave alike on all four tables; what differs is who holds the switch. C sends 400/4
// and leaves its own autoPlay flag false even while the panel is open, while the others set the
// flag and send nothing. The last payload byte is the state: 1 for on, 0 for off.
TEST_F(TableButtons, AutoPlayIsSwitchedOnTheServerAtCAndLocallyElsewhere)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildHandTable(kind);
        const bool server = kind.letter == 'C';
        table->menuPanel->SetActive(true);
        table->OnAutoPlayClick(nullptr);
        EXPECT_TRUE(table->autoPlayPanel->get_activeSelf());
        EXPECT_FALSE(table->menuPanel->get_activeSelf());
        EXPECT_EQ(table->autoPlay, !server);
        std::vector<Record> sent = Records();
        if (server)
            EXPECT_EQ(sent, (std::vector<Record>{{400, 4, {0, 0, 1}}}));
        else
            EXPECT_TRUE(sent.empty());

        // A count above zero makes the reset visible. It is checked only for the local tables; at
        // C the test says nothing about it.
        table->timeoutCount = 2;
        table->OnAutoPlayCancelClick(nullptr);
        EXPECT_FALSE(table->autoPlayPanel->get_activeSelf());
        EXPECT_FALSE(table->autoPlay);
        sent = Records();
        if (server)
            EXPECT_EQ(sent, (std::vector<Record>{{400, 4, {0, 0, 0}}}));
        else
        {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(table->timeoutCount, 0) << "a local cancel starts the time-out count afresh";
        }
        Leave(kind);
    }
}

// Ready (and a result panel's continue) clears the table; A asks the server only in room mode 4.
TEST_F(TableButtons, ReadyClearsTheTableAndSendsTheRequestByRoomMode)
{
    const struct
    {
        char letter;
        int32_t roomMode;
        bool sends;
    } cases[] = {{'A', 16, false}, {'A', 4, true}, {'B', 16, true}, {'C', 2, true}, {'D', 16, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.letter) + " in room mode " + std::to_string(c.roomMode));
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        rt::Ref<TableController> table = BuildHandTable(kind);
        // ServerType is a global that the fixture's Reset does not touch, so it is set for each
        // case after the table is built and put back to 2 by hand before the scene is left.
        GameGlobals::ServerType = c.roomMode;
        // Status, card count, start list and own clock are all moved off their cleared values
        // first; otherwise the checks after the click could pass on a table that was never
        // cleared.
        table->gameStatus = 102;
        table->remainingCards = 3;
        table->playersAtStart->set_Item(1, S("P1001"));
        table->StartSeatCountdown(0, 22, nullptr);
        ASSERT_TRUE(View(1)->get_activeSelf());
        Records();
        // The click goes through the button's own hook instead of calling the controller, so this
        // also covers the wiring between button and handler.
        UIInputHook::GetOrAdd(table->readyButton)->clickHandler->Invoke(table->readyButton);
        const std::vector<Sent> ready = c.sends ? std::vector<Sent>{{401, 2}} : std::vector<Sent>{};
        EXPECT_EQ(MainSub(Records()), ready);
        EXPECT_EQ(table->gameStatus, 0);
        EXPECT_EQ(table->remainingCards, table->rules->get_DeckSize()) << "the table is cleared";
        EXPECT_EQ(table->playersAtStart->get_Count(), 0);
        EXPECT_FALSE(View(1)->get_activeSelf()) << "the own clock stops";
        GameGlobals::ServerType = 2;
        Leave(kind);
    }
}

TEST_F(TableButtons, TheOfferEventOpensOnlyWhatThePendingFlagsName)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildHandTable(kind);
        table->pendingActionFlags = 0x80;
        table->pendingActionCard = 0x23;
        GameEvents::RaiseTableUi0();
        // The frame gives a popup or an answer that comes late the chance to show up before the
        // checks.
        Frame();
        EXPECT_TRUE(Records().empty()) << "0x80 alone answers nothing";
        EXPECT_FALSE(Find(TableController::kUpgradePopupName));
        EXPECT_FALSE(Find(TableController::kChoicePanelName));

        // The test clears only the flags and not the card, so it is the empty flags that bring the
        // 400/3 answer.
        table->pendingActionFlags = 0;
        GameEvents::RaiseTableUi0();
        const std::vector<Sent> empty{{400, 3}};
        EXPECT_EQ(MainSub(Records()), empty) << "no pending offer: the empty answer";
        Leave(kind);
    }
}

TEST_F(TableButtons, AnAnswerStopsTheOwnClockAndOnlyKindZeroShowsTheWaitingHint)
{
    const struct
    {
        int32_t kind;
        bool hintWaiting;
    } cases[] = {{5, false}, {0, true}};
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " kind " + std::to_string(c.kind));
            rt::Ref<TableController> table = BuildHandTable(kind);
            // The hint starts as not waiting, so a true value after the event can come only from
            // the answer of kind 0.
            table->SetTurnHint(false);
            table->StartSeatCountdown(0, 22, nullptr);
            table->StartSeatCountdown(1, 22, nullptr);
            GameEvents::RaiseTableRequest(c.kind, 3);
            EXPECT_EQ(table->turnHintWaiting, c.hintWaiting);
            EXPECT_FALSE(View(1)->get_activeSelf()) << "the own clock stops";
            // The other seat's view is looked up through ViewPosition because its place depends on
            // the table's seat count, eight at B and three elsewhere. The own seat is at view 1.
            EXPECT_TRUE(View(table->ViewPosition(1))->get_activeSelf()) << "another seat's runs on";
            Leave(kind);
        }
}

// A table that cannot find its own clock (no rule set for the kind it woke in) never fails the
// popup button that sent the answer.
TEST_F(TableButtons, AnAnswerAtATableWithoutItsOwnClockDoesNotFailItsSender)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[2]);
    table->rules = nullptr;
    // The event runs its listeners inside the raise, so an exception in the table would come out
    // here, in the caller's own code. With kind 0 the waiting hint must still be set although the
    // clock cannot be found.
    EXPECT_NO_THROW(GameEvents::RaiseTableRequest(0, 0));
    EXPECT_NO_THROW(GameEvents::RaiseTableIntPair(1, 2));
    EXPECT_TRUE(table->turnHintWaiting);
    Leave(kControllers[2]);
}

class TableLeaving : public RecordedTableScene
{
protected:
    // Seats the own player under user id 1000, the id GameData holds for the own user, before the
    // controller starts. Frames queued by the start are dropped, and the recorded loads are
    // cleared because the recorder lives as long as the fixture and would still hold those of the
    // previous controller in the loop.
    rt::Ref<TableController> BuildSeated(const ControllerKind& kind)
    {
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        Queued();
        engine.loads.clear();
        GameGlobals::LeftTable = false;
        return table;
    }
    // Queued probes (201/200) since the last call; the other frames are dropped.
    static int QueuedProbes()
    {
        int n = 0;
        while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
        {
            // Main and sub are 16-bit numbers, low byte first, at bytes 4 and 6. A main of 400 is
            // stored as 0x90, 0x01 and read as 144 + 256. Queued skips 201/200, so the probes need
            // this count of their own.
            const uint8_t* b = frame->Items();
            n += (b[4] | (b[5] << 8)) == 201 && (b[6] | (b[7] << 8)) == 200 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(TableLeaving, DuringAGameTheBoxAsksAndConfirmingProbesThenReturnsThreeSecondsLater)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildSeated(kind);
        table->gameStatus = 102;
        // Both lists are cleared together so that confirmActions[0] belongs to the box this
        // controller opens.
        screens.confirms.clear();
        screens.confirmActions.clear();
        table->OnLeaveClick(nullptr);
        ASSERT_EQ(screens.confirms, (std::vector<std::string>{TableController::kLeaveQuestion}));
        EXPECT_TRUE(Queued().empty()) << "nothing goes out before the player confirms";
        EXPECT_TRUE(engine.loads.empty());

        screens.confirmActions[0]();
        // A writes its probe at once (no connection here, so it is dropped); the others queue it.
        EXPECT_EQ(QueuedProbes(), kind.letter == 'A' ? 0 : 1);
        // Run rounds to whole frames at 32 a second: 2.8 s is 90 frames (2.81 s) and the further
        // 0.4 s is 13, 103 in all (3.22 s). The two checks therefore stand on either side of the
        // three seconds.
        Run(2.8);
        EXPECT_TRUE(engine.loads.empty()) << "the return waits three seconds";
        Run(0.4);
        EXPECT_EQ(engine.loads, (std::vector<std::string>{ContentNames::kLoadingScene}));
        EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName), ContentNames::kRoomScene);
        EXPECT_TRUE(GameGlobals::LeftTable);
        Leave(kind);
    }
}

TEST_F(TableLeaving, TheProbeReplyOfAConfirmedLeaveLeavesTheSeatAndAnUnaskedReplyDoesNothing)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildSeated(kind);
        table->gameStatus = 102;
        NetEvents::RaiseHeartbeatReply();
        EXPECT_TRUE(Queued().empty()) << "a keep-alive reply never moves the player";
        EXPECT_FALSE(GameGlobals::LeftTable);

        table->ConfirmLeave();
        // Empties the queue, so that what Queued returns below was sent by the replies.
        QueuedProbes();
        NetEvents::RaiseHeartbeatReply();
        // The second reply must find the request already used up; if the first did not clear it,
        // two 202/104 frames would be queued.
        NetEvents::RaiseHeartbeatReply();
        EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 104}})) << "one leave for one confirmed probe";
        Leave(kind);
    }
}

TEST_F(TableLeaving, AnIdleTableIsLeftAtOnceAndAStartsItsLeaveAndOpensItsRoomLater)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildSeated(kind);
        // Values that differ from a reset, so the checks below can tell B, which sets the count to
        // 0 and the ready flag to true, from C and D, which leave 3 and false.
        GameGlobals::TableChangeCount = 3;
        GameGlobals::TableChangeReady = false;
        screens.confirms.clear();
        table->OnLeaveClick(nullptr);
        EXPECT_TRUE(screens.confirms.empty());
        if (kind.letter == 'A')
        {
            EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 104}}));
            // 1.4 s is 45 frames (1.41 s) and 0.2 s adds 6 (1.59 s), so A's load must fall between
            // the two. A loads its room scene directly, while the others go through the loading
            // scene and name the room in NextSceneName.
            Run(1.4);
            EXPECT_TRUE(engine.loads.empty());
            Run(0.2);
            EXPECT_EQ(engine.loads, (std::vector<std::string>{ContentNames::kMatchRoomScene}));
        }
        else
        {
            EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 103}}));
            EXPECT_EQ(engine.loads, (std::vector<std::string>{ContentNames::kLoadingScene}));
            EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName), ContentNames::kRoomScene);
            EXPECT_TRUE(GameGlobals::LeftTable);
            const bool resets = kind.letter == 'B';
            EXPECT_EQ(GameGlobals::TableChangeCount, resets ? 0 : 3);
            EXPECT_EQ(GameGlobals::TableChangeReady, resets);
        }
        Leave(kind);
    }
}

// From a reset count, five changes start and the sixth shows the limit box.
TEST_F(TableLeaving, TheSixthChangeAfterAResetShowsTheLimitBox)
{
    for (char letter : {'B', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        rt::Ref<TableController> table = BuildSeated(kind);
        GameGlobals::TableChangeCount = 0;
        screens.boxes.clear();
        for (int change = 1; change <= 6; ++change)
        {
            // The ready flag is set again before each click, so that only the count can hold a
            // change back.
            GameGlobals::TableChangeReady = true;
            table->OnChangeTableClick(nullptr);
            EXPECT_EQ(Queued().size(), change <= 5 ? 1u : 0u) << "change " << change;
        }
        EXPECT_EQ(screens.boxes, (std::vector<std::string>{TableController::kChangeLimitText}));
        // The refused sixth change is not counted, so the count stays at 5.
        EXPECT_EQ(GameGlobals::TableChangeCount, 5);
        Leave(kind);
    }
}
}  // namespace
}  // namespace table_controller_test
