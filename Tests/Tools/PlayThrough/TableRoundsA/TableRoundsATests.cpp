// A play-through of the real client at table A (the match room of kind 3001, a match of three
// rounds) from one round of the match into the next. The player logs on, goes to the match room
// through the lobby's game list and gets ready; the table's match information shows the match's
// first round of three. The loopback server deals a round whose banker's first play completes the
// own hand; a finger claims it, and the result panel offers only "下一局". Its capture is read at
// rest and compared with the project's reference image (written where the environment's
// OLVEX_WRITE_TABLE_ROUNDS_A_CAPTURE names a file). A finger on "下一局" stands the player up; the
// match seats him again at his chair, the table comes back and the match's second round is dealt
// without another ready, the match information showing the second round of three.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Content/TextTable.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <array>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;

constexpr uint16_t kMatchRounds = 3;
constexpr uint8_t kWinning = 0x29;
// Triples of indices 0 and 2, five of the second set, the fixed triple 0x06 0x07 0x08: one 0x29
// short of a win.
const gs::Bytes kOwnHand = {0x11, 0x01, 0x01, 0x13, 0x03, 0x03, 0x21, 0x21, 0x21, 0x22, 0x22, 0x22, 0x23,
                            0x23, 0x23, 0x24, 0x24, 0x24, 0x25, 0x25, 0x25, 0x06, 0x07, 0x08, 0x29};

struct Seen
{
    RunResult result;
    bool scripted = false;
    std::string countersFirst = "(not read)", countersSecond = "(not read)";
    std::array<bool, 3> buttonsShown{};
    std::string nextRoundCaption = "(not read)";
    Capture resultCapture;
    std::vector<std::string> tableFaults;
    int standUps = -1, leaves = -1, readiesBefore = -1, readiesAfter = -1;
    bool matchRoomSeen = false;
    bool newTable = false;   // round 2 at a table scene loaded again
    bool spareOpened = false, spareClosed = false;
    Capture spareCapture;
};
Seen s_Seen;
rt::Handle<TableController> s_Table;
TableController* s_FirstTable = nullptr; // compared only, never reached through

std::string Counters()
{
    rt::Ref<TableController> table = TableControllerA::get_Instance();
    GO info = table ? table->matchInfoObject : nullptr;
    rt::Ref<RoomInfoBar> bar = info ? info->GetComponent<RoomInfoBar>() : nullptr;
    rt::Ref<rt::String> text = bar && bar->countersLabel ? bar->countersLabel->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "<none>";
}

std::string CountersOf(int round)
{
    return "第" + std::to_string(round) + "局 / 共" + std::to_string(kMatchRounds) + "局";
}

// The claim offer opened on the banker's first play; the bots move on until it does.
void ThenClaim(ClientRun& run)
{
    run.Then("the claim offer", [](ClientRun& r) {
        if (NamedObject(TC::kClaimPopupName))
            return true;
        r.Script()->ContinueBots(r.RoomConnection());
        return false;
    }, 15.0);
    run.ThenTap(TablePrefabNames::kConfirmButton);
    run.ThenWaitForObject(TC::kResultPanelName, 10.0);
}

void AddRoad(ClientRun& run)
{
    run.screen = kLandscapeScreen;
    run.language = TextTable::kLanguages[0];
    run.configure = [](gs::ScriptConfig& config) {
        gs::AddTableARoom(config, kMatchRounds);
        gs::RoundScript script;
        script.seed = 31;
        script.offers = false;
        script.botPauseMs = 3600 * 1000;
        s_Seen.scripted = gs::ScriptFirstPlay(script, 3001, 0, kOwnHand, kWinning);
        config.round = script;
    };
    ThenLogOnToLobby(run);
    ThenEnterRoomOf(run, 3001, true);
    ThenAtTableAndReady(run, C::kTableSceneA, [] { return TableControllerA::get_Instance().get(); },
                        [](TableController* table) {
                            s_Table = rt::Ref<TableController>(table);
                            s_FirstTable = table;
                        });
    run.Then("the round is dealt", [](ClientRun&) {
        if (s_Table->gameStatus != 102)
            return false;
        s_Seen.countersFirst = Counters();
        return true;
    }, 15.0);
    ThenClaim(run);
    table_reading::ThenReadTable(run, "the first round's result", [] { return s_Table.get(); }, 5, &s_Seen.resultCapture,
                                 &s_Seen.tableFaults);
    // The spare overlay, which nothing in the game opens, over the result.
    run.Then("the spare overlay over the result", [](ClientRun&) {
        s_Seen.spareOpened = static_cast<bool>(s_Table->OpenSpareOverlay());
        return s_Seen.spareOpened;
    });
    table_reading::ThenReadTable(run, "the spare overlay", [] { return s_Table.get(); }, 7, &s_Seen.spareCapture,
                                 &s_Seen.tableFaults);
    run.Then("the panel's buttons", [](ClientRun& r) {
        GO panel = NamedObject(TC::kResultPanelName);
        for (size_t i = 0; i < 3; ++i)
        {
            rt::Ref<OlvexEngine::Transform> button =
                panel ? panel->get_transform()->Find(rt::NewStringUtf8(TablePrefabNames::kResultButtons[i])) : nullptr;
            s_Seen.buttonsShown[i] = button && button->get_gameObject()->get_activeSelf();
            if (i == 1 && button)
                if (rt::Ref<OlvexEngine::Transform> label = button->Find(rt::NewStringUtf8("Label")))
                    if (rt::Ref<UILabel> text = label->get_gameObject()->GetComponent<UILabel>())
                        s_Seen.nextRoundCaption = rt::StringToUtf8(text->GetText().get());
        }
        s_Seen.readiesBefore = r.ServerReceived(401, 2);
        return bool(panel);
    });
    run.ThenTap(TablePrefabNames::kResultButtons[1]);
    run.Then("the match room on the way", [](ClientRun&) {
        s_Seen.matchRoomSeen = s_Seen.matchRoomSeen || Engine().LoadedLevelName() == C::kMatchRoomScene;
        return true;
    });
    run.Then("the match's second round dealt at the table", [](ClientRun& r) {
        s_Seen.matchRoomSeen = s_Seen.matchRoomSeen || Engine().LoadedLevelName() == C::kMatchRoomScene;
        rt::Ref<TableController> table = TableControllerA::get_Instance();
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!table || Engine().LoadedLevelName() != C::kTableSceneA || !round || round->Finished() ||
            r.Script()->GamesFinished(r.RoomConnection()) != 1 || table->gameStatus != 102)
            return false;
        s_Seen.newTable = table.get() != s_FirstTable;
        s_Table = table;
        s_Seen.countersSecond = Counters();
        s_Seen.standUps = r.ServerReceived(202, 103);
        s_Seen.leaves = r.ServerReceived(202, 104);
        s_Seen.readiesAfter = r.ServerReceived(401, 2);
        return true;
    }, 30.0);
    // Opened again at the running table, its close takes it away (no result panel is open).
    run.Then("the spare overlay again", [](ClientRun&) {
        s_Table->OpenSpareOverlay();
        s_Table->CloseSpareOverlay();
        return true;
    });
    run.Then("the spare overlay gone", [](ClientRun&) {
        s_Seen.spareClosed = !NamedObject(C::InstanceName(C::kSpareOverlayName));
        return s_Seen.spareClosed;
    }, 2.0);
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TableRoundsA : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Seen.result = RunOnce([](ClientRun& run) { AddRoad(run); }, 300.0); }
};

TEST_F(TableRoundsA, EveryStepFinished)
{
    EXPECT_TRUE(s_Seen.scripted) << "the deck holds the deal";
    EXPECT_EQ(s_Seen.result.error, "");
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The match information counts the match's rounds: its first of three, then its second.
TEST_F(TableRoundsA, TheMatchInformationShowsTheMatchsRound)
{
    EXPECT_EQ(s_Seen.countersFirst, CountersOf(1));
    EXPECT_EQ(s_Seen.countersSecond, CountersOf(2));
}

// The match's panel offers only the next round; the finger on it stands the player up (no leave),
// the match seats him again and deals its second round without another ready, at the table
// loaded anew.
TEST_F(TableRoundsA, NextRoundStartsTheMatchsNextRound)
{
    EXPECT_EQ(s_Seen.buttonsShown, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(s_Seen.nextRoundCaption, "下一局");
    EXPECT_EQ(s_Seen.standUps, 1);
    EXPECT_EQ(s_Seen.leaves, 0);
    EXPECT_EQ(s_Seen.readiesAfter, s_Seen.readiesBefore) << "the match deals without a ready";
    EXPECT_TRUE(s_Seen.newTable);
}

// The result read at rest: whole and apart, and as the project's reference shows it.
TEST_F(TableRoundsA, TheResultReadsWholeAndLooksAsTheProjectMadeIt)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    ASSERT_FALSE(s_Seen.resultCapture.frame.empty());
    table_reading::ExpectTableLikeReference(s_Seen.resultCapture, "table_rounds_a_result.png",
                                            "OLVEX_WRITE_TABLE_ROUNDS_A_CAPTURE");
}
// The spare overlay over the result: a ribbon over the table's headline, clear of the panel, the
// seats and the corner buttons (the reading's checks), as the project's reference shows it; its
// close at the running table takes it away.
TEST_F(TableRoundsA, TheSpareOverlayStandsClearAndItsCloseTakesItAway)
{
    EXPECT_TRUE(s_Seen.spareOpened);
    EXPECT_TRUE(s_Seen.spareClosed);
    ASSERT_FALSE(s_Seen.spareCapture.frame.empty());
    table_reading::ExpectTableLikeReference(s_Seen.spareCapture, "table_rounds_a_spare.png",
                                            "OLVEX_WRITE_TABLE_ROUNDS_A_SPARE_CAPTURE");
}
} // namespace
} // namespace playthrough
