// The table's waiting actions on the test's clock: the change of table (stand up, one second, any
// free seat, the loading scene) and the checks of its click, the room switch to the kind-3001 room
// in each controller's order and without a server to switch to, the scene component that starts
// it, and A's delayed release of departed players' seats.
#include "Game/App/GameFlowController.h"
#include "Game/Table/TableLife.h"
#include "Tests/Game/Table/Controllers/TableLoopback.h"

#include <string>

namespace table_controller_test
{
namespace
{
// Drives the table's coroutines by moving a test clock forward with Run, then reads back the
// frames sent, the scenes loaded and the boxes shown. Tests that need no connection look at the
// send queue; those of the room switch connect to the loopback server first, because the switch
// takes its port from it. A controller is picked by its letter minus 'A', and the loops end each
// pass with Leave so that the next one builds its own table. Globals that a test changes are
// shared by all passes.
class TableCoroutines : public TableOnLoopback
{
protected:
    // The flow controller with the kind-3001 room's server entry at `port`, or without an entry.
    void AddSwitchServer(uint16_t port, bool withEntry)
    {
        // Each call puts a new flow controller in Instance, so a server entry from an earlier pass
        // cannot be found by a later one.
        rt::Ref<GameFlowController> flow = AddScript<GameFlowController>(MakeObject("Flow"));
        GameFlowController::Instance = flow;
        if (withEntry)
        {
            flow->SpecialServer = rt::New<GameServerEntry>();
            flow->SpecialServer->HostNumber = 1;
            flow->SpecialServer->Port = port;
        }
        // The kind's version is registered with or without a server entry, which leaves the entry
        // as the one difference between the two switch tests.
        rt::Ref<GameKindEntry> kindEntry = rt::New<GameKindEntry>();
        kindEntry->Version = 3;
        data.get()->KindVersions->set_Item(3001, kindEntry);
    }
};

// The queued frames of main/sub since the last call, as payloads; the others are dropped.
std::vector<Bytes> QueuedPayloads(uint16_t main, uint16_t sub)
{
    std::vector<Bytes> payloads;
    // The loop runs until Dequeue gives null, so the whole queue is emptied. A second call for
    // another main/sub finds nothing of what was queued before the first.
    while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
    {
        const uint8_t* b = frame->Items();
        // Both numbers are little-endian 16-bit values, at bytes 4 and 6, and the payload starts
        // at byte 8. For main 202 and sub 101 the bytes from 4 on are CA 00 65 00.
        if ((b[4] | (b[5] << 8)) == main && (b[6] | (b[7] << 8)) == sub)
            payloads.emplace_back(b + 8, b + frame->Length());
    }
    return payloads;
}

TEST_F(TableCoroutines, ChangingTablesStandsUpAndAsksForAnyFreeSeatOneSecondLater)
{
    for (char letter : {'B', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        // Queued empties the queue as it reads. This call drops what building the table sent, so
        // the comparison after the click sees the click's frame alone.
        Queued();
        engine.loads.clear();
        GameGlobals::TableChangeReady = true;
        GameGlobals::TableChangeCount = 0;
        table->OnChangeTableClick(nullptr);
        EXPECT_EQ(GameGlobals::TableChangeCount, 1);
        EXPECT_TRUE(GameGlobals::ChangingTable);
        // The click uses up the ready flag, so this has to be set again before another change can
        // start, as each pass does above.
        EXPECT_FALSE(GameGlobals::TableChangeReady);
        EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 103}}));
        // 0.9 and then 0.2 seconds put the two checks at 0.9 and 1.1, on either side of the
        // one-second wait.
        Run(0.9);
        EXPECT_TRUE(NetSendQueue::get_Count() == 0) << "nothing before the second is over";
        EXPECT_TRUE(engine.loads.empty());
        Run(0.2);
        // The request has five bytes, four of 0xFF and a zero, and so names no particular seat.
        EXPECT_EQ(QueuedPayloads(202, 101), (std::vector<Bytes>{{0xFF, 0xFF, 0xFF, 0xFF, 0x00}}));
        EXPECT_EQ(engine.loads, (std::vector<std::string>{ContentNames::kLoadingScene}));
        EXPECT_EQ(U(GameGlobals::NextSceneName), ContentNames::kLobbyScene) << "the loading scene goes on to the return scene";
        Leave(kind);
    }
}

TEST_F(TableCoroutines, TheChangeTableClickRefusesWhatTheRoomAndTheTableDoNotAllow)
{
    // Each row gives the state before the click and its outcome. The fixed table during a game
    // also has the frame's permission, which shows that the fixed table is refused regardless. A
    // count of 4 still starts a change and becomes 5, while a count of 5 brings the limit text. A
    // table that is not ready ignores the click without a box.
    const struct
    {
        const char* what;
        char letter;
        bool fixed;
        int32_t status;
        bool allowedByFrame;
        bool ready;
        int32_t changes;
        const char* box;  // null: no box
        bool starts;
    } cases[] = {
        {"a fixed table", 'C', true, 0, false, true, 0, TableController::kChangeRefusedText, false},
        {"a fixed table during a game", 'B', true, 101, true, true, 0, TableController::kChangeRefusedText, false},
        {"a running game", 'D', false, 102, false, true, 0, TableController::kBusyText, false},
        {"a running game at B", 'B', false, 101, false, true, 0, TableController::kBusyText, false},
        {"B's frame allows it", 'B', false, 101, true, true, 0, nullptr, true},
        {"not ready", 'C', false, 0, false, false, 0, nullptr, false},
        {"the fifth change", 'D', false, 0, false, true, 5, TableController::kChangeLimitText, false},
        {"the fourth", 'D', false, 0, false, true, 4, nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        Queued();
        screens.boxes.clear();
        // The row's values are written after Build, so nothing done while building can replace
        // what the click reads.
        GameGlobals::FixedTable = c.fixed;
        GameGlobals::TableChangeReady = c.ready;
        GameGlobals::TableChangeCount = c.changes;
        table->gameStatus = c.status;
        table->changeTableAllowed = c.allowedByFrame;
        table->OnChangeTableClick(nullptr);
        // A row without a box or a start expects an empty list, so an unexpected box or frame
        // fails the row as well.
        const std::vector<std::string> boxes = c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{};
        const std::vector<Sent> sent = c.starts ? std::vector<Sent>{{202, 103}} : std::vector<Sent>{};
        EXPECT_EQ(screens.boxes, boxes);
        EXPECT_EQ(Queued(), sent);
        EXPECT_EQ(GameGlobals::TableChangeCount, c.changes + (c.starts ? 1 : 0));
        // The flag is global and would otherwise outlive a fixed row and reach the next test.
        GameGlobals::FixedTable = false;
        Leave(kind);
    }
}

TEST_F(TableCoroutines, TheRoomSwitchReconnectsToTheKind3001RoomDLoadingFirst)
{
    for (char letter : {'B', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        ASSERT_TRUE(Connect());
        // The port comes from the running server, so Connect has to succeed before the entry is
        // made.
        AddSwitchServer(m_Server->RoomPort(0), true);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        Queued();
        engine.loads.clear();
        engine.kindsAtLoad.clear();
        table->StartRoomSwitch();
        EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 103}}));
        Run(1.1);
        EXPECT_EQ(GameGlobals::GameKind, 3001);
        EXPECT_TRUE(GameGlobals::SwitchingServer);
        EXPECT_EQ(engine.loads, (std::vector<std::string>{ContentNames::kLoadingScene}));
        // D loads before it reconnects (the kind is still the table's); B and C after.
        ASSERT_EQ(engine.kindsAtLoad.size(), 1u);
        EXPECT_EQ(engine.kindsAtLoad[0], letter == 'D' ? kind.gameKind : 3001);
        // This reads the server's log and not the queue: the logon has to have really arrived over
        // the new connection.
        const std::vector<Bytes> logons = Received(201, 102);
        ASSERT_EQ(logons.size(), 1u) << "the room logon goes to the switched-to room";
        // The switch leaves this flag set, as checked above, and no later step of the pass clears
        // it, so it is reset by hand before the next table is built.
        GameGlobals::SwitchingServer = false;
        Leave(kind);
        m_Server->Stop();
    }
}

TEST_F(TableCoroutines, WithoutASwitchServerTheBoxShowsAndNothingDisconnects)
{
    for (char letter : {'B', 'C', 'D'})
    {
        SCOPED_TRACE(letter);
        const ControllerKind& kind = kControllers[letter - 'A'];
        ASSERT_TRUE(Connect());
        AddSwitchServer(0, false);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        screens.boxes.clear();
        table->StartRoomSwitch();
        // The clock passes the one-second mark, so a disconnect or a change of kind that came only
        // after the wait would show too.
        Run(1.1);
        EXPECT_EQ(screens.boxes, (std::vector<std::string>{TableController::kNoSwitchServerText}));
        EXPECT_TRUE(net.get()->IsConnected());
        EXPECT_FALSE(GameGlobals::SwitchingServer);
        EXPECT_EQ(GameGlobals::GameKind, kind.gameKind);
        Leave(kind);
        m_Server->Stop();
    }
}

TEST_F(TableCoroutines, TheLauncherStartsTheSwitchOnTheControllerItsKindNames)
{
    Seat(0, 1000, 2, true);
    rt::Ref<TableController> table = Build(kControllers[1]);
    Queued();
    // Only B's controller is in the scene. Kind 333 maps to no controller and does nothing, 301
    // maps to one that is absent and throws, and 10 finds B's. The last check expects exactly one
    // frame, so the call that threw left nothing in the queue.
    rt::Ref<RoomSwitchLauncher> launcher = AddScript<RoomSwitchLauncher>(MakeObject("Launcher"));
    launcher->gameKind = 333;  // no controller of its own: nothing
    launcher->Run();
    EXPECT_TRUE(Queued().empty());
    launcher->gameKind = 301;  // C's controller is not there
    EXPECT_THROW(launcher->Run(), rt::ManagedThrow);
    launcher->gameKind = 10;
    launcher->Run();
    EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 103}}));
}

// Builds the status of a user who has left. A chair of 0xFFFF stands for a user without a seat.
rt::Ref<CMD_GR_UserStatus> Departure(uint32_t user, uint16_t chair)
{
    rt::Ref<CMD_GR_UserStatus> status = rt::New<CMD_GR_UserStatus>();
    status->UserId = user;
    status->TableId = 0;
    status->ChairId = chair;
    status->Status = 0;
    return status;
}

TEST_F(TableCoroutines, AReleasesEachDepartedSeatFiveSecondsAfterItsOwnStatus)
{
    Seat(0, 1000, 2, true);
    Seat(1, 2000, 2);
    Seat(2, 3000, 2);
    rt::Ref<TableController> table = Build(kControllers[0]);
    // The view positions are taken while everyone is seated, and the labels are read through them
    // after the users are gone.
    const int32_t first = table->ViewPosition(1), second = table->ViewPosition(2);
    auto name = [](int32_t position) {
        return U(PanelPart(position, TableController::kNameLabelChild)->GetComponent<UILabel>()->GetText());
    };
    ASSERT_EQ(name(first), "P2000");
    table->StartCoroutine(table->DelayedSeatRelease(Departure(2000, 1)));
    Run(2.0);
    // This status carries no chair, yet the label at chair 2's position is cleared later, so the
    // release cannot depend on the chair in the status.
    table->StartCoroutine(table->DelayedSeatRelease(Departure(3000, 0xFFFF)));
    // The first release starts at 0 and the second at 2.0, so they are due at 5.0 and 7.0. The
    // checks fall at 4.9, 5.1 and 7.1, and at 5.1 the second name must still be there: one release
    // neither hurries nor cancels the other.
    Run(2.9);
    EXPECT_EQ(name(first), "P2000");
    Run(0.2);
    EXPECT_EQ(name(first), "");
    EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(2000));
    EXPECT_EQ(name(second), "P3000");
    Run(2.0);
    EXPECT_EQ(name(second), "");
    EXPECT_FALSE(table->roomUsers->ByUser->ContainsKey(3000));
    EXPECT_TRUE(engine.loads.empty()) << "another user without a seat changes no scene";

    // A user a later status already removed is left alone; the own user without a seat leaves.
    table->StartCoroutine(table->DelayedSeatRelease(Departure(2000, 1)));
    Run(5.2);
    EXPECT_TRUE(engine.loads.empty());
    table->StartCoroutine(table->DelayedSeatRelease(Departure(1000, 0xFFFF)));
    Run(5.2);
    EXPECT_EQ(engine.loads, (std::vector<std::string>{ContentNames::kMatchRoomScene}));
}
} // namespace
} // namespace table_controller_test
