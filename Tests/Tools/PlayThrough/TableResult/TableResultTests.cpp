// A play-through of the real client to the end of a round at table D: the player logs on, enters
// the kind-333 room, the table gets ready and the loopback server deals a round whose first play
// (the own seat's, the banker's: its 0x2A) completes the next seat's hand, which claims it. The result panel shows the server's
// winner and every seat's score, is captured, and its continue button tapped through the shell's
// touch injector: the panel goes, the table asks for the next round (401/2) and the next deal
// arrives.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/TableRecords.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>


namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;

constexpr uint64_t kSeed = 92;
constexpr int64_t kStake = 100; // what a loser pays for a win without flagged cards
constexpr uint8_t kClaimed = 0x2A;
// The result panel's continue button.
constexpr const char* kContinueButton = TablePrefabNames::kResultButtons[0];

struct Seen
{
    RunResult result;
    Capture panel;
    std::vector<std::string> tableFaults; // the table's own look at the reading
    uint16_t winner = 0xFFFF;
    std::vector<uint16_t> chairs;            // the round's seated chairs, as the server has them
    std::vector<std::vector<std::string>> rows; // the panel's rows: name, score, blank, role
    std::vector<uint16_t> named;             // the chairs the table knew players of at the start
    std::vector<std::string> names;          // their names, in the same order
    int readiesBefore = -1, readiesAfter = -1;
    bool panelGone = false;
    int32_t statusAfter = -1;
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

class TableResult : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            run.configure = [](gs::ScriptConfig& config) {
                config.round.seed = kSeed;
                config.round.offers = false;
                // Chair 1 holds eight triples of the second set and a 0x2A, the own seat pairs of
                // the first set beside its 0x2A: nothing flagged in the winning hand.
                gs::ScriptedDeck& deck = config.round.deck;
                deck.hands[1] = {kClaimed};
                for (uint8_t code = 0x21; code <= 0x28; ++code)
                    deck.hands[1].insert(deck.hands[1].end(), 3, code);
                deck.hands[0] = {kClaimed, 0x29, 0x29, 0x2B, 0x2B, 0x2C};
                for (uint8_t code = 0x01; code <= 0x0A; ++code)
                    deck.hands[0].insert(deck.hands[0].end(), 2, code);
            };
            ThenLogOnToLobby(run);
            ThenEnterRoom(run, 333);
            ThenAtTableAndReady(
                run, C::kTableSceneD, [] { return TableControllerD::get_Instance().get(); },
                [](TableController* table) { s_Table = rt::Ref<TableControllerD>(static_cast<TableControllerD*>(table)); });
            run.Then("play the card the next seat claims", [](ClientRun&) {
                if (s_Table->gameStatus != 102 || !s_Table->ownTurn)
                    return false;
                for (int32_t c = 8; c >= 1; --c)
                    if (rt::Ref<OlvexEngine::GameObject> column = NamedObject(TC::kColumnPrefix + std::to_string(c)))
                        for (int32_t i = 0; i < column->get_transform()->get_childCount(); ++i)
                            if (column->get_transform()->GetChild(i)->get_gameObject()->GetComponent<HandCardView>()->GetCode() ==
                                kClaimed)
                            {
                                s_Table->SendPlayCard(kClaimed);
                                return true;
                            }
                return false;
            }, 10.0);
            run.ThenWaitForObject(TC::kResultPanelName, 10.0);
            run.Then("the result panel against the server's round", [](ClientRun& r) {
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (!round || !round->Finished())
                    return false;
                s_Seen.winner = round->Winner();
                s_Seen.chairs = round->Chairs();
                for (int32_t chair = 0; chair < 3; ++chair)
                    s_Seen.rows.push_back(ResultRowTexts(chair));
                for (const auto& [chair, name] : *s_Table->playersAtStart)
                {
                    s_Seen.named.push_back(uint16_t(chair));
                    s_Seen.names.push_back(rt::StringToUtf8(name.get()));
                }
                return true;
            });
            // A second for the panel to settle on screen, then the capture.
            table_reading::ThenReadTable(run, "the result panel", [] { return s_Table.get(); }, 1, &s_Seen.panel,
                                         &s_Seen.tableFaults);
            run.Then("the ready requests so far", [](ClientRun& r) {
                s_Seen.readiesBefore = r.ServerReceived(401, 2);
                return true;
            });
            run.ThenTap(kContinueButton);
            run.Then("the next round is asked for and dealt", [](ClientRun& r) {
                if (r.ServerReceived(401, 2) <= s_Seen.readiesBefore)
                    return false;
                s_Seen.readiesAfter = r.ServerReceived(401, 2);
                s_Seen.panelGone = !NamedObject(TC::kResultPanelName);
                if (s_Table->gameStatus != 102)
                    return false;
                s_Seen.statusAfter = s_Table->gameStatus;
                return true;
            }, 10.0);
            ThenLeaveTable(run, [] { s_Table = nullptr; });
        }, 150.0);
    }
};

TEST_F(TableResult, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
}

TEST_F(TableResult, ThePanelShowsTheServersWinnerAndEverySeatsScore)
{
    ASSERT_EQ(s_Seen.chairs.size(), 3u);
    ASSERT_NE(s_Seen.winner, 0xFFFF);
    EXPECT_NE(s_Seen.winner, 0) << "the next seat claims the own first play";
    ASSERT_EQ(s_Seen.rows.size(), 3u);
    // Every seated player, the server's bot too, was at the table when the round started, so
    // every seat has its row.
    ASSERT_EQ(s_Seen.named, s_Seen.chairs);
    for (size_t i = 0; i < s_Seen.chairs.size(); ++i)
    {
        const uint16_t chair = s_Seen.chairs[i];
        SCOPED_TRACE(chair);
        EXPECT_FALSE(s_Seen.names[i].empty());
        EXPECT_EQ(s_Seen.rows[chair][0], s_Seen.names[i]);
        const int64_t score = chair == s_Seen.winner ? kStake * 2 : -kStake;
        EXPECT_EQ(s_Seen.rows[chair][1], std::to_string(score));
        EXPECT_EQ(s_Seen.rows[chair][3], chair == s_Seen.winner ? "Winner" : (chair == 0 ? "Dealt in" : ""));
    }
}

TEST_F(TableResult, ContinueAsksForTheNextRoundAndItIsDealt)
{
    EXPECT_TRUE(s_Seen.panelGone);
    EXPECT_EQ(s_Seen.readiesAfter, s_Seen.readiesBefore + 1);
    EXPECT_EQ(s_Seen.statusAfter, 102);
}

// The panel over the table, the table's parts around it whole and apart (the kit's layout check ran
// at the reading, its faults among the failures).
TEST_F(TableResult, TheResultPanelLooksAsTheProjectMadeIt)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Seen.panel, "table_result_panel.png", "OLVEX_WRITE_TABLE_RESULT_PANEL");
}
} // namespace
} // namespace playthrough
