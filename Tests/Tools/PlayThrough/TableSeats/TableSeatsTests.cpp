// A play-through of the real client at table D with two players, on the narrow landscape screen
// (480 x 320 points): the start-up scene's network manager connects to the loopback server, the own player (chair 0) and a second loopback player
// (chair 1) are seated as the game flow seats them and the table scene is loaded by name. Both seat
// panels show name, face and score, drawn as the reference capture shows them. A tap on the
// change-table button (through the shell's touch injector) makes the server receive the stand-up
// 202/103 and, one second later, the request for any free seat 202/101; the loading scene then
// goes on to the table, as the flow's answer to the new seat does, and the new table scene wakes
// with a new controller.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetManager.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

struct SeatSeen
{
    std::string name = "(not read)", score = "(not read)", face = "(not read)";
};

struct Observed
{
    RunResult result;
    SeatSeen own, other;
    Capture frame;
    std::vector<std::string> tableFaults; // the table's own look at the reading
    double standUpAt = -1.0, seatRequestAt = -1.0;
    // On the wall clock the game's time follows: a step before the tap (no later than the frame
    // that sends the stand-up began) and the first frame that finds the seat request at the
    // server (no earlier than it went).
    double tapAt = -1.0, seatRequestHeardAt = -1.0;
    std::vector<std::pair<uint16_t, uint16_t>> changeFrames;  // 202/10x as the server logged them
    olvex::gameserver::Bytes seatRequest;
    bool newController = false, oldControllerGone = false;
    int newTableSeats = -1;
};
Observed s_Seen;
rt::Handle<TableControllerD> s_Table;

rt::Ref<rt::String> T(const char* text)
{
    return rt::NewStringUtf8(text);
}

rt::Ref<GamePlayer> Player(uint32_t user, uint16_t chair, const char* name, uint16_t face, int32_t gender, int64_t score)
{
    rt::Ref<GamePlayer> player = rt::New<GamePlayer>();
    player->UserId = user;
    player->ChairId = chair;
    player->Status = 2;
    player->WordValue = face;
    player->FlagA = gender;
    player->Score = score;
    const std::string text(name);
    player->Name = rt::NewArray<uint8_t>(int32_t(text.size()));
    std::copy(text.begin(), text.end(), player->Name->Items());
    return player;
}

// What the panel of that chair shows.
SeatSeen ReadSeat(TableController* table, int32_t chair)
{
    SeatSeen seen;
    rt::Ref<OlvexEngine::Transform> panel = table->FindSeatObject(chair)->get_transform()->Find(T(TableController::kPanelChild));
    if (!panel || !panel->get_gameObject()->get_activeSelf())
        return seen;
    auto text = [&](const char* child) {
        rt::Ref<OlvexEngine::Transform> t = panel->Find(T(child));
        rt::Ref<UILabel> label = t ? t->get_gameObject()->GetComponent<UILabel>() : nullptr;
        return label ? rt::StringToUtf8(label->GetText().get()) : std::string("(no label)");
    };
    seen.name = text(TableController::kNameLabelChild);
    seen.score = text(TableController::kScoreLabelChild);
    rt::Ref<OlvexEngine::Transform> face =
        panel->Find(T(TableController::kAvatarChild))->Find(T(TableController::kFaceChild));
    rt::Ref<UITextureWidget> widget = face ? face->get_gameObject()->GetComponent<UITextureWidget>() : nullptr;
    seen.face = widget && widget->texture ? rt::StringToUtf8(widget->texture->get_name().get()) : "";
    return seen;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every step from the tap on looks for the seat request, so its time is of the first frame that
// could see it.
void NoteSeatRequestHeard(ClientRun& r)
{
    if (s_Seen.seatRequestHeardAt < 0.0 && r.ServerReceived(202, 101) > 0)
        s_Seen.seatRequestHeardAt = WallSeconds();
}

// Arrival order of the table's seat frames at the server.
void ReadChangeFrames(ClientRun& r)
{
    s_Seen.changeFrames.clear();
    for (const olvex::gameserver::ReceivedFrame& f : r.Server()->Frames())
        if (f.main == 202 && (f.sub == 101 || f.sub == 103))
        {
            s_Seen.changeFrames.emplace_back(f.main, f.sub);
            if (f.sub == 101)
                s_Seen.seatRequest = f.payload;
        }
}

class TableSeats : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            // The narrow landscape screen: the table fits its 960 units of width too.
            run.screen = kNarrowLandscapeScreen;
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("connect", [](ClientRun&) {
                NetManager::get_Instance()->ConnectDefault();
                return true;
            });
            run.Then("connected", [](ClientRun&) { return NetManager::get_Instance()->IsConnected(); }, 5.0);
            run.Then("the game data", [](ClientRun&) {
                if (!GameData::get_Instance())
                    NetManager::get_Instance()->get_gameObject()->AddComponent(OlvexEngine::TypeOf<GameData>());
                return true;
            });
            run.Then("seat both players and load the table", [](ClientRun&) {
                rt::Ref<GameData> data = GameData::get_Instance();
                if (!data || !data->SelfUser)
                    return false;
                if (!data->RoomUsers)
                    data->RoomUsers = rt::New<RoomUserList>();
                for (rt::Ref<GamePlayer> player :
                     {Player(1000, 0, "Player", 2, 0, 12345), Player(2001, 1, "Loopback", 4, 1, 999)})
                {
                    data->RoomUsers->Add(player);
                    data->Players->Add(player);
                }
                data->RoomUsers->OwnChair = 0;
                GameGlobals::GameKind = 333;
                Engine().LoadLevel(C::kTableSceneD);
                return true;
            });
            run.Then("both seat panels", [](ClientRun&) {
                rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
                if (!table)
                    return false;
                s_Table = table;
                s_Seen.own = ReadSeat(table.get(), 0);
                s_Seen.other = ReadSeat(table.get(), 1);
                if (s_Seen.own.score == "(not read)" || s_Seen.other.score == "(not read)")
                    return false;
                // Both clocks stop while they show their first second: the seconds they would
                // show next depend on the run's frame times.
                table->StopSeatCountdown(0);
                table->StopSeatCountdown(1);
                return true;
            }, 5.0);
            // Half a second for the pictures and labels to be drawn.
            table_reading::ThenReadTable(run, "both seat panels", [] { return s_Table.get(); }, 0, &s_Seen.frame,
                                         &s_Seen.tableFaults);
            // A finished game leaves the change of table ready; this table has not seen one yet.
            run.Then("a change may start", [](ClientRun&) {
                GameGlobals::TableChangeReady = true;
                GameGlobals::TableChangeCount = 0;
                return true;
            });
            run.Then("the time of the tap", [](ClientRun&) {
                s_Seen.tapAt = WallSeconds();
                return true;
            });
            run.ThenTap("ChangeTableButtonA");
            run.Then("the server hears the stand-up", [](ClientRun& r) {
                NoteSeatRequestHeard(r);
                if (r.ServerReceived(202, 103) == 0)
                    return false;
                s_Seen.standUpAt = r.Now();
                return true;
            }, 3.0);
            run.Then("the seat request goes out", [](ClientRun& r) {
                NoteSeatRequestHeard(r);
                r.note = "scene " + Engine().LoadedLevelName();
                if (Engine().LoadedLevelName() != C::kLoadingScene)
                    return false;
                s_Seen.seatRequestAt = r.Now();
                // The game flow answers the new seat by going on to the table of the game kind
                // through the loading scene (this run has no room connection to bring the seat).
                GameGlobals::NextSceneName = T(C::kTableSceneD);
                Engine().LoadLevel(C::kLoadingScene);
                return true;
            }, 30.0);
            run.Then("the server hears the seat request", [](ClientRun& r) {
                NoteSeatRequestHeard(r);
                if (s_Seen.seatRequestHeardAt < 0.0)
                    return false;
                ReadChangeFrames(r);
                return true;
            }, 5.0);
            run.Then("the new table scene", [](ClientRun&) {
                rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
                if (!table || table.get() == s_Table.get())
                    return false;
                s_Seen.newController = true;
                s_Seen.oldControllerGone = !OlvexEngine::Object::op_Implicit(s_Table.get());
                s_Seen.newTableSeats = table->roomUsers ? table->roomUsers->BySeat->get_Count() : -1;
                s_Table = nullptr;
                return true;
            }, 15.0);
        }, 120.0);
    }
};

TEST_F(TableSeats, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
}

TEST_F(TableSeats, BothSeatPanelsShowNameFaceAndScore)
{
    EXPECT_EQ(s_Seen.own.name, "Player");
    // In the walk's English, coins count in thousands above a thousand.
    EXPECT_EQ(s_Seen.own.score, "12.35K");
    // The texture is named by its file: the face set's prefix and the number.
    EXPECT_EQ(s_Seen.own.face, std::string(C::kFaceSetPrefixes[0]) + "2");
    EXPECT_EQ(s_Seen.other.name, "Loopback");
    EXPECT_EQ(s_Seen.other.score, "999") << "below the unit, the plain number";
    EXPECT_EQ(s_Seen.other.face, std::string(C::kFaceSetPrefixes[1]) + "4");
}

TEST_F(TableSeats, ChangingTablesStandsUpAndAsksForAnySeatOneSecondLater)
{
    const std::vector<std::pair<uint16_t, uint16_t>> order = {{202, 103}, {202, 101}};
    EXPECT_EQ(s_Seen.changeFrames, order);
    EXPECT_EQ(s_Seen.seatRequest, (olvex::gameserver::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    ASSERT_GT(s_Seen.standUpAt, 0.0);
    ASSERT_GT(s_Seen.seatRequestAt, 0.0);
    // The game's time runs no faster than the wall clock. Measured from a step before the tap to
    // the first frame that finds the request at the server, its second can only come out longer;
    // between the server's own arrival times a slow read of the stand-up shortens it.
    EXPECT_GE(s_Seen.seatRequestHeardAt - s_Seen.tapAt, 1.0 - 1e-6);
}

TEST_F(TableSeats, TheNewTableSceneWakesWithANewController)
{
    EXPECT_TRUE(s_Seen.newController);
    EXPECT_TRUE(s_Seen.oldControllerGone);
    EXPECT_EQ(s_Seen.newTableSeats, 2);
}

// Both seat panels with their names, faces and scores, each whole and apart on the narrow screen (the
// kit's layout check ran at the reading, its faults among the failures); a panel drawn without its
// picture or glyphs differs by far more than the device's rounding.
TEST_F(TableSeats, TheSeatPanelsReadWholeAndMatchTheirReferenceCapture)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Seen.frame, "table_d_seats.png", "OLVEX_WRITE_TABLE_SEATS_CAPTURE", 960, 640);
}
} // namespace
} // namespace playthrough
