// A play-through of the real client at table D through a round the player leaves to the machine:
// the player logs on, enters the kind-333 room and gets ready; the loopback server seats its bot
// beside the room's other player and deals a round whose banker is chair 1, so the player's own
// seat never has to act by hand. The player turns auto-play on. The bots act one at a time
// when the test moves them on, so the last draw is seen to bring the wall count on screen to 0
// before the round ends at the empty wall. The result panel lists every seated player; its
// continue button asks for the next round (401/2) and the next round is dealt.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;

constexpr const char* kContinueButton = "Button1";

struct Seen
{
    RunResult result;
    std::vector<uint16_t> seated; // the table's seats when the round was dealt
    std::string wallAtStart, wallAtEnd;
    size_t wallDealt = 0;
    uint16_t winner = 0;
    std::vector<uint16_t> chairs; // the round's chairs, as the server has them
    std::vector<std::string> names;
    std::vector<std::string> rowNames, rowScores;
    int ownPlays = -1;
    int readiesBefore = -1, readiesAfter = -1;
    bool secondDealt = false, autoPlayAfterResult = true;
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

std::string WallText()
{
    return s_Table->remainingCardsLabel ? rt::StringToUtf8(s_Table->remainingCardsLabel->GetText().get()) : "<none>";
}

std::string LabelOf(const rt::Ref<OlvexEngine::Transform>& row, const char* column)
{
    rt::Ref<OlvexEngine::Transform> t = row ? row->Find(rt::NewStringUtf8(column)) : nullptr;
    rt::Ref<UILabel> label = t ? t->get_gameObject()->GetComponent<UILabel>() : nullptr;
    return label ? rt::StringToUtf8(label->GetText().get()) : "<none>";
}

class TableBotRound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.configure = [](gs::ScriptConfig& config) {
                config.round.seed = 106;
                config.round.offers = false;
                config.round.bankerChair = 1;
                // The bots wait for the test's call, never for the server's clock.
                config.round.botPauseMs = 3600 * 1000;
            };
            ThenLogOnToLobby(run);
            ThenEnterRoom(run, 333);
            ThenAtTableAndReady(
                run, C::kTableSceneD, [] { return TableControllerD::get_Instance().get(); },
                [](TableController* table) { s_Table = rt::Ref<TableControllerD>(static_cast<TableControllerD*>(table)); });
            run.Then("the round dealt, the banker's bot to act", [](ClientRun& r) {
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (!round || s_Table->gameStatus != 102 || round->Waiting() != gs::RoundWait::Bots)
                    return false;
                s_Seen.seated.clear();
                for (const auto& [seat, player] : *s_Table->roomUsers->BySeat)
                    s_Seen.seated.push_back(seat);
                s_Seen.wallDealt = round->WallCount();
                s_Seen.wallAtStart = WallText();
                return true;
            }, 10.0);
            run.ThenTap("AutoPlayButton");
            run.Then("auto-play on", [](ClientRun&) { return s_Table->autoPlay; });

            // One bot action a frame; the one after the wall's last card ends the round, so it
            // waits until the table shows the empty wall.
            run.Then("the bots play the wall out", [](ClientRun& r) {
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (!round || round->Waiting() != gs::RoundWait::Bots)
                    return false;
                if (round->WallCount() == 0)
                {
                    if (WallText() != TC::kRemainingPrefix + std::string("0") + TC::kRemainingSuffix)
                        return false;
                    s_Seen.wallAtEnd = WallText();
                    return r.Script()->ContinueBots(r.RoomConnection());
                }
                r.Script()->ContinueBots(r.RoomConnection());
                return false;
            }, 60.0);
            run.ThenWaitForObject(TC::kResultPanelName, 10.0);
            run.Then("the result panel against the server's round", [](ClientRun& r) {
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (!round || !round->Finished())
                    return false;
                s_Seen.winner = round->Winner();
                s_Seen.chairs = round->Chairs();
                rt::Ref<OlvexEngine::GameObject> panel = NamedObject(TC::kResultPanelName);
                for (const uint16_t chair : s_Seen.chairs)
                {
                    rt::Ref<OlvexEngine::Transform> row =
                        panel->get_transform()->Find(rt::NewStringUtf8(C::kResultRowPrefix + std::to_string(chair)));
                    s_Seen.rowNames.push_back(LabelOf(row, C::kResultRowLabels[0]));
                    s_Seen.rowScores.push_back(LabelOf(row, C::kResultRowLabels[1]));
                    rt::Ref<rt::String> name;
                    s_Seen.names.push_back(s_Table->playersAtStart->TryGetValue(chair, name) && name
                                               ? rt::StringToUtf8(name.get())
                                               : std::string());
                }
                s_Seen.autoPlayAfterResult = s_Table->autoPlay;
                s_Seen.ownPlays = r.ServerReceived(400, 1);
                s_Seen.readiesBefore = r.ServerReceived(401, 2);
                return true;
            });
            run.ThenTap(kContinueButton);
            run.Then("the next round is asked for and dealt", [](ClientRun& r) {
                s_Seen.readiesAfter = r.ServerReceived(401, 2);
                std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
                if (r.Script()->GamesFinished(r.RoomConnection()) != 1 || !round || round->Finished() ||
                    s_Table->gameStatus != 102)
                    return false;
                s_Seen.secondDealt = true;
                return true;
            }, 10.0);
            run.Then("leave the table", [](ClientRun&) {
                s_Table = nullptr;
                Engine().LoadLevel(C::kLoadingScene);
                return true;
            });
        }, 200.0);
    }
};

TEST_F(TableBotRound, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
}

TEST_F(TableBotRound, TheRoundRunsToTheEmptyWallAndTheTableShowsIt)
{
    EXPECT_EQ(s_Seen.seated, (std::vector<uint16_t>{0, 1, 2})) << "the bot sat down as a player does";
    ASSERT_GT(s_Seen.wallDealt, 0u);
    EXPECT_EQ(s_Seen.wallAtStart, TC::kRemainingPrefix + std::to_string(s_Seen.wallDealt) + TC::kRemainingSuffix);
    EXPECT_EQ(s_Seen.wallAtEnd, TC::kRemainingPrefix + std::string("0") + TC::kRemainingSuffix);
    EXPECT_EQ(s_Seen.winner, gs::kNoSeat) << "no claim: the wall ran out";
    // The draws go round from chair 2, the one after the banker: every third from the second is
    // the own seat's, and auto-play played each of them.
    EXPECT_EQ(s_Seen.ownPlays, int(s_Seen.wallDealt + 1) / 3);
}

TEST_F(TableBotRound, ThePanelListsEverySeatedPlayerWithTheServersScores)
{
    ASSERT_EQ(s_Seen.chairs, (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(s_Seen.rowNames.size(), 3u);
    for (size_t i = 0; i < s_Seen.chairs.size(); ++i)
    {
        SCOPED_TRACE(s_Seen.chairs[i]);
        EXPECT_FALSE(s_Seen.names[i].empty()) << "seated at the round's start";
        EXPECT_EQ(s_Seen.rowNames[i], s_Seen.names[i]);
        EXPECT_EQ(s_Seen.rowScores[i], "0") << "nobody won, nobody pays";
    }
    EXPECT_FALSE(s_Seen.autoPlayAfterResult) << "the result ends auto-play";
}

TEST_F(TableBotRound, ContinueAsksForTheNextRoundAndItIsDealt)
{
    EXPECT_EQ(s_Seen.readiesAfter, s_Seen.readiesBefore + 1);
    EXPECT_TRUE(s_Seen.secondDealt);
}
} // namespace
} // namespace playthrough
