// A play-through of the real client playing a card at table D: the player logs on, enters the
// kind-333 room (its server seats him at the free chair 0), the table scene loads, the table asks
// for its frame info and gets ready, and the loopback server deals a round from the test's seed
// with the own seat first to play (its bots wait). The dealt hand stands in the columns, the own
// clock runs, the first card of the highest column is played and the server receives exactly that
// code; its echo flies the card into the current-card area.
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/TableRecords.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;

constexpr uint64_t kSeed = 90;

struct Seen
{
    RunResult result;
    std::vector<int32_t> dealt;      // the hand columns' codes, column by column
    bool ownTurn = false;
    bool ownClockRunning = false;
    int32_t played = 0;
    std::vector<std::vector<uint8_t>> plays; // payloads of 400/1 the server received
    std::vector<int32_t> currentCards;       // codes under the current-card area after the flight
    int32_t handAfter = -1;
    std::vector<uint8_t> serverHand;         // the own hand the server dealt
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

rt::Ref<OlvexEngine::GameObject> Named(const std::string& name)
{
    return NamedObject(name);
}

std::vector<int32_t> HandCodes()
{
    std::vector<int32_t> codes;
    for (int32_t c = 1; c <= 8; ++c)
        if (rt::Ref<OlvexEngine::GameObject> column = Named(TC::kColumnPrefix + std::to_string(c)))
        {
            rt::Ref<OlvexEngine::Transform> t = column->get_transform();
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                codes.push_back(t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>()->GetCode());
        }
    return codes;
}

class TablePlay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.configure = [](gs::ScriptConfig& config) {
                config.round.seed = kSeed;
                config.round.offers = false;
                config.round.botPauseMs = 600000; // the bots wait while the test looks
            };
            ThenLogOnToLobby(run);
            ThenEnterRoomOfKind(run, 333);
            ThenAtTableAndReady(
                run, C::kTableSceneD, [] { return TableControllerD::get_Instance().get(); },
                [](TableController* table) { s_Table = rt::Ref<TableControllerD>(static_cast<TableControllerD*>(table)); });
            run.Then("the dealt hand", [](ClientRun& r) {
                if (s_Table->gameStatus != 102)
                    return false;
                s_Seen.dealt = HandCodes();
                s_Seen.ownTurn = s_Table->ownTurn;
                s_Seen.ownClockRunning = (*s_Table->seatViews)[0]->get_activeSelf();
                if (std::optional<gs::TableRound> round = r.Script()->RoundOf(RoomConnection(r)))
                    s_Seen.serverHand = round->HandOf(uint16_t(s_Table->OwnSeat()));
                return true;
            }, 10.0);
            run.Then("play the first card of the highest column", [](ClientRun&) {
                for (int32_t c = 8; c >= 1 && s_Seen.played == 0; --c)
                    if (rt::Ref<OlvexEngine::GameObject> column = Named(TC::kColumnPrefix + std::to_string(c)))
                        if (column->get_transform()->get_childCount() > 0)
                            s_Seen.played = column->get_transform()->GetChild(0)->get_gameObject()->GetComponent<HandCardView>()->GetCode();
                if (s_Seen.played == 0)
                    return false;
                s_Table->SendPlayCard(s_Seen.played);
                return true;
            });
            run.Then("the card lies in the current-card area", [](ClientRun& r) {
                rt::Ref<OlvexEngine::Transform> current = s_Table->tableCardRootA->get_transform();
                if (current->get_childCount() == 0)
                    return false;
                for (int32_t i = 0; i < current->get_childCount(); ++i)
                    s_Seen.currentCards.push_back(current->GetChild(i)->get_gameObject()->GetComponent<CardView>()->GetCode());
                for (const gs::ReceivedFrame& frame : r.Server()->Frames())
                    if (frame.main == 400 && frame.sub == 1)
                        s_Seen.plays.emplace_back(frame.payload.begin(), frame.payload.end());
                s_Seen.handAfter = int32_t(HandCodes().size());
                return true;
            }, 5.0);
            run.Then("leave the table", [](ClientRun&) {
                s_Table = nullptr;
                Engine().LoadLevel(C::kLoadingScene);
                return true;
            });
        }, 120.0);
    }
};

TEST_F(TablePlay, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
}

TEST_F(TablePlay, TheDealtHandIsTheServersAndTheOwnSeatPlaysFirst)
{
    ASSERT_EQ(s_Seen.serverHand.size(), 26u) << "the banker's hand";
    std::vector<int32_t> dealt = s_Seen.dealt, served(s_Seen.serverHand.begin(), s_Seen.serverHand.end());
    std::sort(dealt.begin(), dealt.end());
    std::sort(served.begin(), served.end());
    EXPECT_EQ(dealt, served);
    EXPECT_TRUE(s_Seen.ownTurn);
    EXPECT_TRUE(s_Seen.ownClockRunning);
}

TEST_F(TablePlay, ThePlayedCardReachesTheServerAndFliesIntoTheCurrentCardArea)
{
    ASSERT_NE(s_Seen.played, 0);
    EXPECT_EQ(s_Seen.plays, (std::vector<std::vector<uint8_t>>{{uint8_t(s_Seen.played)}}));
    EXPECT_EQ(s_Seen.currentCards, (std::vector<int32_t>{s_Seen.played}));
    EXPECT_EQ(s_Seen.handAfter, 25);
}
} // namespace
} // namespace playthrough
