// A play-through of the real client following a whole round at table D: the player logs on,
// enters the kind-333 room, the table gets ready and the loopback server deals a round from the
// test's seed. The bots act one at a time on the server's clock; whenever the round rests (a bot
// waits for its pause, or the own seat has its turn and its drawn card) the table's hand and wall
// count are compared with the server's round, and on its turn the own seat plays the first card of
// its highest hand column, until the wall runs out.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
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

constexpr uint64_t kSeed = 91;
constexpr int32_t kBotPauseMs = 1500;

// One resting point of the round: the table's side and the server's.
struct Sample
{
    uint32_t plays = 0;
    std::vector<int32_t> tableHand, serverHand; // sorted codes
    int32_t tableWall = -1, serverWall = -1;
    bool ownTurn = false;
};

struct Seen
{
    RunResult result;
    std::vector<Sample> samples;
    int32_t ownPlays = 0;
    bool finished = false;
    int32_t acknowledgements = 0; // 400/10 the server received
    std::vector<std::string> violations;
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

// The own hand: the numbered columns and the new cards' column, where drawn cards go.
std::vector<int32_t> HandCodes()
{
    std::vector<int32_t> codes;
    for (int32_t c = 0; c <= 8; ++c)
        if (rt::Ref<OlvexEngine::GameObject> column =
                NamedObject(c == 0 ? std::string(TC::kNewCardColumn) : TC::kColumnPrefix + std::to_string(c)))
        {
            rt::Ref<OlvexEngine::Transform> t = column->get_transform();
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                codes.push_back(t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>()->GetCode());
        }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The first card of the highest filled hand column, 0 without one.
int32_t CardToPlay()
{
    for (int32_t c = 8; c >= 1; --c)
        if (rt::Ref<OlvexEngine::GameObject> column = NamedObject(TC::kColumnPrefix + std::to_string(c)))
            if (column->get_transform()->get_childCount() > 0)
                return column->get_transform()->GetChild(0)->get_gameObject()->GetComponent<HandCardView>()->GetCode();
    return 0;
}

// Follows the round to its end; one sample each time the round rests after a change.
bool FollowRound(ClientRun& run)
{
    static uint32_t sampledAt = ~0u;
    static double changedAt = 0.0;
    const std::optional<gs::TableRound> round = run.Script()->RoundOf(RoomConnection(run));
    if (!round)
        return false;
    if (round->Finished())
    {
        s_Seen.finished = true;
        return true;
    }
    const uint32_t progress = round->Plays() * 1000 + uint32_t(round->WallCount());
    if (progress != sampledAt && changedAt == 0.0)
        changedAt = run.Now();
    const bool ownTurn = round->Waiting() == gs::RoundWait::OwnPlay;
    // The frames of the last action have arrived: the own turn shows at the table, or a bot
    // waits for its pause (half a second after the change, well within it).
    const bool rests = ownTurn ? s_Table->ownTurn : round->Waiting() == gs::RoundWait::Bots && run.Now() - changedAt > 0.5;
    if (progress == sampledAt || !rests)
        return false;
    Sample sample;
    sample.plays = round->Plays();
    sample.tableHand = HandCodes();
    const gs::Bytes& hand = round->HandOf(uint16_t(s_Table->OwnSeat()));
    sample.serverHand.assign(hand.begin(), hand.end());
    std::sort(sample.serverHand.begin(), sample.serverHand.end());
    sample.tableWall = s_Table->remainingCards;
    sample.serverWall = int32_t(round->WallCount());
    sample.ownTurn = ownTurn;
    s_Seen.samples.push_back(sample);
    sampledAt = progress;
    changedAt = 0.0;
    if (ownTurn)
        if (const int32_t card = CardToPlay(); card != 0)
        {
            s_Table->SendPlayCard(card);
            ++s_Seen.ownPlays;
        }
    return false;
}

class TableTurns : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.configure = [](gs::ScriptConfig& config) {
                config.round.seed = kSeed;
                config.round.offers = false;
                config.round.botPauseMs = kBotPauseMs;
            };
            ThenLogOnToLobby(run);
            ThenEnterRoomOfKind(run, 333);
            run.Then("the table scene", [](ClientRun&) {
                rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
                if (Engine().LoadedLevelName() != C::kTableSceneD || !table || !NamedObject(TC::kColumnPrefix + std::string("1")))
                    return false;
                s_Table = table;
                return true;
            }, 20.0);
            run.Then("ask for the frame info and get ready", [](ClientRun& r) {
                if (RoomConnection(r) == 0)
                    return false;
                SendFrameInfoAndReady(*s_Table.get());
                return true;
            });
            run.Then("follow the round to its end", FollowRound, 240.0);
            run.Then("what the server heard", [](ClientRun& r) {
                s_Seen.acknowledgements = r.ServerReceived(400, 10);
                s_Seen.violations = r.Server()->Violations();
                s_Table = nullptr;
                Engine().LoadLevel(C::kLoadingScene);
                return true;
            });
        }, 300.0);
    }
};

TEST_F(TableTurns, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
    EXPECT_TRUE(s_Seen.finished);
}

TEST_F(TableTurns, AfterEveryActionTheTableHoldsTheServersHandAndWallCount)
{
    // 34 cards in the wall: every draw is one resting point.
    ASSERT_GE(s_Seen.samples.size(), 30u);
    for (const Sample& sample : s_Seen.samples)
    {
        SCOPED_TRACE("after play " + std::to_string(sample.plays));
        EXPECT_EQ(sample.tableHand, sample.serverHand);
        EXPECT_EQ(sample.tableWall, sample.serverWall);
    }
    EXPECT_GE(s_Seen.ownPlays, 8);
    EXPECT_EQ(s_Seen.samples.front().tableWall, 34) << "the deal took 76 cards";
}

TEST_F(TableTurns, TheTableAcknowledgedWhatTheServerExpectsItTo)
{
    EXPECT_GT(s_Seen.acknowledgements, 30);
    EXPECT_TRUE(s_Seen.violations.empty()) << s_Seen.violations.front();
}
} // namespace
} // namespace playthrough
