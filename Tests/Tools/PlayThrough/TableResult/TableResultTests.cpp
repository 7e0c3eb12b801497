// A play-through of the real client to the end of a round at table D: the player logs on, enters
// the kind-333 room, the table gets ready and the loopback server deals a round whose first play
// (the own seat's, the banker's: its 0x2A) completes the next seat's hand, which claims it. The result panel shows the server's
// winner and every seat's score, is captured, and its continue button tapped through the shell's
// touch injector: the panel goes, the table asks for the next round (401/2) and the next deal
// arrives.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/TableRecords.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/TableCountdowns.h"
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
constexpr int32_t kReadySecondShown = 20; // the own ready clock as the reference capture shows it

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
    // After the round: the panel's total, the own seat's score and the own user's against the
    // loopback server's account and its change.
    std::string total = "(not read)", seatScore = "(not read)", wantedSeatScore = "(no account)";
    int64_t ownScore = -1, serverScore = -2, serverChange = 0, scoreBefore = -1;
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

// Stops the own ready clock on the second the reference capture shows; `mustRun`: only once it
// runs (false when it is not running yet).
// The seat views are listed from view position 1, the own seat's.
bool HoldOwnReadyClock(bool mustRun)
{
    rt::Ref<TurnCountdown> clock =
        (*s_Table->seatViews)[s_Table->ViewPosition(s_Table->OwnSeat()) - 1]->GetComponent<TurnCountdown>();
    if (!clock)
        return false;
    const bool running = clock->IsInvoking(rt::NewStringUtf8(TurnCountdown::kTickMethod));
    if (!running)
        return !mustRun;
    clock->CancelInvoke(rt::NewStringUtf8(TurnCountdown::kTickMethod));
    clock->remaining = kReadySecondShown + 1;
    clock->Tick();
    return true;
}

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
            run.Then("the server's score before the round", [](ClientRun& r) {
                std::optional<gs::ScriptUser> account = r.Script()->AccountOf(1000);
                s_Seen.scoreBefore = account ? account->score : -1;
                return static_cast<bool>(account);
            });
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
            run.Then("the total and the own seat's score against the server's account", [](ClientRun& r) {
                std::optional<gs::ScriptUser> account = r.Script()->AccountOf(1000);
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (!account || !round)
                    return false;
                s_Seen.serverScore = account->score;
                s_Seen.serverChange = s_Seen.serverScore - s_Seen.scoreBefore;
                s_Seen.wantedSeatScore = rt::StringToUtf8(GameUtil::MoneyText(account->score).get());
                rt::Ref<OlvexEngine::GameObject> panel = NamedObject(TC::kResultPanelName);
                rt::Ref<RoundResultPanel> result = panel ? panel->GetComponent<RoundResultPanel>() : nullptr;
                rt::Ref<rt::String> total = result && result->totalLabel ? result->totalLabel->GetText() : nullptr;
                s_Seen.total = total ? rt::StringToUtf8(total.get()) : "(none)";
                rt::Ref<OlvexEngine::GameObject> seat =
                    NamedObject(TC::kSeatPrefix + std::to_string(s_Table->ViewPosition(s_Table->OwnSeat())));
                rt::Ref<OlvexEngine::Transform> label =
                    seat ? seat->get_transform()->Find(rt::NewStringUtf8(std::string(TC::kPanelChild) + "/" + TC::kScoreLabelChild))
                         : nullptr;
                rt::Ref<UILabel> widget = label ? label->get_gameObject()->GetComponent<UILabel>() : nullptr;
                rt::Ref<rt::String> shown = widget ? widget->GetText() : nullptr;
                s_Seen.seatScore = shown ? rt::StringToUtf8(shown.get()) : "(no label)";
                s_Seen.ownScore = GameData::get_Instance()->get_SelfUser()->Score;
                // The score update follows the result frame.
                return s_Seen.seatScore == s_Seen.wantedSeatScore && s_Seen.ownScore == s_Seen.serverScore;
            }, 5.0);
            // The own ready clock starts with the panel and again as the score update shows the
            // seats; a loaded machine's slow frames can let it run out, and put the player out,
            // before the capture and the tap on continue. Once the score is shown, it stops
            // ticking on the second the reference capture shows.
            run.Then("the own ready clock held", [](ClientRun&) { return HoldOwnReadyClock(true); });
            // A second for the panel to settle on screen, then the capture. A seat shown meanwhile
            // restarts the clock, which slow frames could let run out while the reading waits for
            // the cards to rest: it is held again on every frame of the reading.
            table_reading::ThenReadTable(run, "the result panel",
                                         [] {
                                             HoldOwnReadyClock(false);
                                             return s_Table.get();
                                         },
                                         1, &s_Seen.panel, &s_Seen.tableFaults);
            run.Then("the ready requests so far", [](ClientRun& r) {
                s_Seen.readiesBefore = r.ServerReceived(401, 2);
                return true;
            });
            // Held once more up to the tap.
            run.Then("the own ready clock still held", [](ClientRun&) { return HoldOwnReadyClock(false); });
            run.ThenTap(kContinueButton);
            run.Then("the next round is asked for and dealt", [](ClientRun& r) {
                if (GameGlobals::ReadyClockRanOut)
                    r.note = "the own ready clock ran out and put the player out";
                if (r.ServerReceived(401, 2) <= s_Seen.readiesBefore)
                    return false;
                s_Seen.readiesAfter = r.ServerReceived(401, 2);
                s_Seen.panelGone = !NamedObject(TC::kResultPanelName);
                if (s_Table->gameStatus != 102)
                    return false;
                s_Seen.statusAfter = s_Table->gameStatus;
                return true;
            }, 30.0); // the deal waits on the server's bots readying; a loaded machine slows both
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

// A loss shows as the server sent it: the total is the own seat's change (it showed 0 beside the
// row's -100), and the own seat and the own user hold the account's score after the round.
TEST_F(TableResult, TheTotalAndTheOwnScoreAreTheServers)
{
    EXPECT_EQ(s_Seen.serverChange, -kStake);
    EXPECT_EQ(s_Seen.total, std::string(C::kResultTotalPrefix) + std::to_string(-kStake) + C::kResultTotalSuffix);
    EXPECT_EQ(s_Seen.seatScore, s_Seen.wantedSeatScore);
    EXPECT_EQ(s_Seen.ownScore, s_Seen.serverScore);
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
