// A play-through of the real client along the player's road to table D, by finger: the login
// panel's boxes typed through the shell's keyboard, the lobby's enter button, then the game list.
// A game without any room says so and sends nothing; the kind-333 game's item enters its room (the
// room logon carries the kind's version), a second tap at once lands on the waiting indicator and
// sends nothing more, the room's server seats the player (the client asks for any seat) between
// the room's two other players, and the loading scene goes on to the table scene. Its controller
// listens on its 31 rows, shows the rule name and puts each chair on the seat object the seat
// table gives it; the own ready clock counts down from 21, drawn as the reference capture shows it, and
// when it runs out on the run's clock the server receives the stand-up request 202/103. Then
// another scene loads: the controller is gone, and the hubs hold none of its listeners nor any
// other of a scene object that went with the table.
#include "Game/App/GameData.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Game/Table/Controllers/HubListeners.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

constexpr int32_t kKind = 333;
constexpr int32_t kRoomless = 301; // its game is listed, but no room of it is open
// The room's players at chairs 0 and 2 of table 0: the own player takes the free chair 1.
constexpr uint32_t kFirst = 2000 + kKind, kSecond = 3000 + kKind;
constexpr uint16_t kFirstChair = 0, kOwnChair = 1, kSecondChair = 2;

struct SeatSeen
{
    uint32_t user = 0;
    std::string object = "(none)";
};

struct Observed
{
    RunResult result;
    uint32_t kindVersion = 0; // what the world's kind list says
    // The game without a room.
    std::string roomlessBox = "(not read)";
    int logonsAfterRoomless = -1;
    // The kind's room.
    std::vector<gs::ReceivedFrame> roomLogons, seatRequests;
    std::string secondTapHit = "(not read)";
    std::vector<std::string> scenes; // from the tap until the table scene
    std::string nextScene;
    // At the table.
    int listeners = -1;
    bool ownerIsTableD = false;
    std::string ruleName = "(not read)";
    int32_t ownChair = -1;
    SeatSeen seats[3];
    int standUpsBeforeExpiry = -1;
    double expiredAt = -1.0;
    double clockStartedAt = -1.0;
    Capture frame;
    std::vector<std::string> tableFaults; // the table's own look at the reading
    // After the next scene loaded.
    int listenersAfterLeaving = -1, goneObjectListeners = -1;
    bool instanceAfterLeaving = true, frame98Listened = true;
};
Observed s_Seen;
rt::Handle<TableControllerD> s_Table;

std::vector<gs::ReceivedFrame> FramesOf(ClientRun& run, uint16_t main, uint16_t sub)
{
    std::vector<gs::ReceivedFrame> seen;
    for (const gs::ReceivedFrame& frame : run.Server()->Frames())
        if (frame.main == main && frame.sub == sub)
            seen.push_back(frame);
    return seen;
}

std::string ObjectName(const rt::Ref<OlvexEngine::GameObject>& go)
{
    return OlvexEngine::Object::op_Implicit(go.get()) ? rt::StringToUtf8(go->get_name().get()) : "(none)";
}

// No room of game 301; the kind-333 room holds two players, at chairs 0 and 2, seated but not
// ready (two ready players would have the table get ready and the server deal at once).
void World(gs::ScriptConfig& config)
{
    config.rooms.erase(std::remove_if(config.rooms.begin(), config.rooms.end(),
                                      [](const gs::ScriptRoom& room) { return room.kindId == kRoomless; }),
                       config.rooms.end());
    for (gs::ScriptRoom& room : config.rooms)
        if (room.kindId == kKind)
        {
            room.others[0].chair = kFirstChair;
            room.others[0].status = 2;
            gs::RoomUser second = room.others[0];
            second.userId = kSecond;
            second.name = "second";
            second.chair = kSecondChair;
            room.others.push_back(second);
        }
    for (const gs::ScriptKind& kind : config.kinds)
        if (kind.kindId == kKind)
            s_Seen.kindVersion = kind.version;
}

void AddRoomless(ClientRun& run)
{
    run.ThenTap(GameItemName(kRoomless));
    run.ThenWaitForObject(C::InstanceName(C::kMessageBoxName), 3.0);
    run.Then("the no-room box", [](ClientRun& r) {
        s_Seen.roomlessBox = BoxText(C::kMessageBoxName);
        s_Seen.logonsAfterRoomless = r.ServerReceived(201, 102);
        return true;
    });
    run.ThenTap(C::kBoxActionButton);
    run.Then("the box closes", [](ClientRun&) { return !NamedObject(C::InstanceName(C::kMessageBoxName)); });
}

// The entry, a second tap at once, the seat and the way through the loading scene.
void AddEntry(ClientRun& run)
{
    run.ThenTap(GameItemName(kKind));
    run.ThenTap(GameItemName(kKind));
    run.Then("what the second finger hit", [](ClientRun&) {
        s_Seen.secondTapHit = ObjectName(UICamera::rayHitObject);
        return true;
    });
    run.Then("seated, through the loading scene to the table", [](ClientRun& r) {
        const std::string scene = Engine().LoadedLevelName();
        if (s_Seen.scenes.empty() || s_Seen.scenes.back() != scene)
            s_Seen.scenes.push_back(scene);
        if (scene == C::kLoadingScene && GameGlobals::NextSceneName)
            s_Seen.nextScene = rt::StringToUtf8(GameGlobals::NextSceneName.get());
        if (!TableControllerD::get_Instance())
            return false;
        s_Seen.roomLogons = FramesOf(r, 201, 102);
        s_Seen.seatRequests = FramesOf(r, 202, 101);
        return true;
    }, 20.0);
}

void AddTable(ClientRun& run)
{
    run.Then("the table's controller", [](ClientRun& r) {
        rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
        s_Table = table;
        s_Seen.ownerIsTableD = Screens().ControllerExists(SceneController::TableD);
        s_Seen.listeners = table_controller_test::HubListenersOf(table.get());
        s_Seen.ruleName = LabelText("RuleName");
        s_Seen.standUpsBeforeExpiry = r.ServerReceived(202, 103);
        return true;
    });
    run.ThenWaitForLabel("Seconds", "21", 3.0);
    // The clock shows 21 during its first second; its seconds are the game's own time.
    run.Then("the clock's first second", [](ClientRun&) {
        s_Seen.clockStartedAt = OlvexEngine::Time::get_time();
        return true;
    });
    // The other players' ready clocks began when their seats were shown, at their own time: they
    // stop, so that the frame shows only what the run decides, drawn while the own clock still shows
    // its first second.
    run.Then("the others' clocks stop", [](ClientRun&) {
        for (uint16_t chair : {kFirstChair, kSecondChair})
            s_Table->StopSeatCountdown(chair);
        return true;
    });
    table_reading::ThenReadTable(run, "the table with the own ready clock", [] { return s_Table.get(); }, 0,
                                 &s_Seen.frame, &s_Seen.tableFaults);
    run.Then("each chair on its seat object", [](ClientRun&) {
        rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
        s_Seen.ownChair = table->roomUsers->OwnChair;
        for (uint16_t chair = 0; chair < 3; ++chair)
        {
            rt::Ref<GamePlayer> player;
            if (table->roomUsers->BySeat->TryGetValue(chair, player) && player)
                s_Seen.seats[chair].user = player->UserId;
            s_Seen.seats[chair].object = ObjectName(table->FindSeatObject(chair));
        }
        return true;
    });
    run.Then(
        "the clock runs out and the server hears the stand-up",
        [](ClientRun& r) {
            if (r.ServerReceived(202, 103) == 0)
            {
                r.note = std::string("connected ") + (NetManager::get_Instance()->IsConnected() ? "yes" : "no") +
                         ", left " + (GameGlobals::LeftTable ? "yes" : "no") + ", clock " + LabelText("Seconds");
                return false;
            }
            s_Seen.expiredAt = OlvexEngine::Time::get_time();
            return true;
        },
        150.0);
    run.Then("leave for the loading scene", [](ClientRun&) {
        Engine().LoadLevel(C::kLoadingScene);
        return true;
    });
    run.Then("the table scene is left", [](ClientRun&) {
        if (Engine().LoadedLevelName() != C::kLoadingScene)
            return false;
        s_Seen.listenersAfterLeaving = table_controller_test::HubListenersOf(s_Table.get());
        s_Seen.goneObjectListeners = table_controller_test::ListenersOfGoneEngineObjects();
        s_Seen.instanceAfterLeaving = static_cast<bool>(TableControllerD::get_Instance());
        s_Seen.frame98Listened = !GameEvents::OnFrame98.is_null_ref();
        s_Table = nullptr;
        return true;
    });
}

class TableClock : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            run.configure = World;
            ThenLogInToLobby(run, "player", "secret");
            ThenOpenGameList(run);
            AddRoomless(run);
            AddEntry(run);
            AddTable(run);
        }, 300.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableClock, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The taps reach the buttons' click handlers only: no component answers the click message with
// a handler that wants the clicked object.
TEST_F(TableClock, NoTapIsAMessageNobodyCanTake)
{
    EXPECT_EQ(s_Seen.result.log.find("Failed to call function OnClick"), std::string::npos);
}

TEST_F(TableClock, AGameWithoutARoomSaysSoAndSendsNothing)
{
    EXPECT_EQ(s_Seen.roomlessBox, RoomEntryButton::kNoServerText);
    EXPECT_EQ(s_Seen.logonsAfterRoomless, 0);
}

// One 82-byte room logon with the kind's version after the check word, though the finger tapped
// the game twice (the waiting indicator took the second tap), and the automatic seat request for
// any chair on the room's connection.
TEST_F(TableClock, TheGamesItemEntersItsRoomOnceAndTheServerSeatsThePlayer)
{
    ASSERT_EQ(s_Seen.roomLogons.size(), 1u);
    const gs::Bytes& logon = s_Seen.roomLogons[0].payload;
    ASSERT_EQ(logon.size(), 82u);
    EXPECT_EQ(uint32_t(logon[4]) | uint32_t(logon[5]) << 8 | uint32_t(logon[6]) << 16 | uint32_t(logon[7]) << 24,
              s_Seen.kindVersion);
    EXPECT_EQ(s_Seen.secondTapHit, C::InstanceName(C::kWaitingIndicatorName));
    ASSERT_EQ(s_Seen.seatRequests.size(), 1u);
    EXPECT_EQ(s_Seen.seatRequests[0].payload, (gs::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(s_Seen.seatRequests[0].connection, s_Seen.roomLogons[0].connection);
}

TEST_F(TableClock, TheSeatGoesThroughTheLoadingSceneToTheKindsTable)
{
    EXPECT_EQ(s_Seen.scenes, (std::vector<std::string>{C::kLobbyScene, C::kLoadingScene, C::kTableSceneD}));
    EXPECT_EQ(s_Seen.nextScene, C::kTableSceneD);
}

TEST_F(TableClock, TheControllerOfTheSceneListensOnItsRowsAndShowsTheRuleName)
{
    EXPECT_TRUE(s_Seen.ownerIsTableD);
    EXPECT_EQ(s_Seen.listeners, 31);
    EXPECT_FALSE(s_Seen.ruleName.empty());
    EXPECT_NE(s_Seen.ruleName, "(not read)");
}

// The own chair 1 on seat object 1; counting on from it, chair 2 on 2 and chair 0 on 3.
TEST_F(TableClock, EveryChairSitsOnTheSeatObjectTheSeatTableGivesIt)
{
    EXPECT_EQ(s_Seen.ownChair, kOwnChair);
    EXPECT_EQ(s_Seen.seats[kOwnChair].user, 1000u);
    EXPECT_EQ(s_Seen.seats[kOwnChair].object, "Seat1");
    EXPECT_EQ(s_Seen.seats[kSecondChair].user, kSecond);
    EXPECT_EQ(s_Seen.seats[kSecondChair].object, "Seat2");
    EXPECT_EQ(s_Seen.seats[kFirstChair].user, kFirst);
    EXPECT_EQ(s_Seen.seats[kFirstChair].object, "Seat3");
}

TEST_F(TableClock, TheOwnReadyClockRunsOutAndStandsUp)
{
    EXPECT_EQ(s_Seen.standUpsBeforeExpiry, 0);
    ASSERT_GT(s_Seen.expiredAt, 0.0);
    // In the game's time, from the clock's first second to the server's hearing of the stand-up
    // (a few frames late): the clock neither ran out early nor hung. Its exact seconds are the
    // controller tests' work.
    const double ran = s_Seen.expiredAt - s_Seen.clockStartedAt;
    EXPECT_GE(ran, 19.5);
    EXPECT_LE(ran, 26.0);
    EXPECT_TRUE(GameGlobals::LeftTable);
}

TEST_F(TableClock, LeavingTheSceneByALoadLeavesNoListenerInTheHubs)
{
    EXPECT_EQ(s_Seen.listenersAfterLeaving, 0);
    EXPECT_EQ(s_Seen.goneObjectListeners, 0);
    EXPECT_FALSE(s_Seen.instanceAfterLeaving);
    EXPECT_FALSE(s_Seen.frame98Listened) << "a game start frame would reach nobody";
}

// The table with the own clock showing 21: seats, marks and labels in their sprites and fonts, each
// whole and apart (the kit's layout check ran at the reading, its faults among the failures). A
// scene drawn without its clock or glyphs differs by far more than the device's rounding.
TEST_F(TableClock, TheTableReadsWholeAndMatchesItsReferenceCapture)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Seen.frame, "table_d_clock.png", "OLVEX_WRITE_TABLE_CLOCK_CAPTURE");
}
} // namespace
} // namespace playthrough
