// A play-through of the real client following a whole round at table D: the player logs on,
// enters the kind-333 room, the table gets ready and the loopback server deals a round from the
// test's seed. The bots act one at a time on the server's clock; whenever the round rests (a bot
// waits for its pause, or the own seat has its turn and its drawn card) the table's hand and wall
// count are compared with the server's round, and on its turn the own seat plays the first card of
// its highest hand column, until the wall runs out. At the own seat's second turn the client drops
// its room connection and logs on to the room again: the server hands it the running round, the
// table scene loads anew and rebuilds itself from the snapshot, and the rebuilt table looks as the
// one before: the same hand, wall count, centre card and discard row (the table before is also
// compared with its reference capture).
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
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
// The own turn at which the client reconnects, and the capture rows compared (from the bottom edge:
// the title, the wall count, the round and the seat panels; the centre card below them lies at an
// angle of its own each run).
constexpr int32_t kReconnectTurn = 2;
constexpr int kWidth = 320, kHeight = 480, kAboveCentre = 310;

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
    // Around the reconnect.
    Capture before, after;
    Sample rebuilt;
    bool newController = false;
    int32_t gameStatus = -1;
    bool ownClockRunning = false;
    std::vector<int32_t> tableCardsBefore, tableCardsAfter; // the centre card, then the discard row
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;
const void* s_Old = nullptr; // the controller before the reconnect
uint32_t s_SampledAt = ~0u;   // the round's progress at the last sample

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

// The codes of the card in the centre, then of the discard row's cards, in order.
std::vector<int32_t> TableCards()
{
    std::vector<int32_t> codes;
    for (const rt::Ref<OlvexEngine::GameObject>& root : {s_Table->tableCardRootA, s_Table->tableCardRootB})
    {
        rt::Ref<OlvexEngine::Transform> t = root->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (rt::Ref<CardView> card = t->GetChild(i)->get_gameObject()->GetComponent<CardView>())
                codes.push_back(card->GetCode());
    }
    return codes;
}

// The table at rest for a capture: the own turn shown and the centre card landed.
bool CentreCardLanded()
{
    return s_Table->ownTurn && s_Table->tableCardRootA->get_transform()->get_childCount() == 1;
}

// Follows the round to its end (or to the reconnect); one sample each time the round rests after a
// change.
bool FollowRound(ClientRun& run)
{
    static double changedAt = 0.0;
    const std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
    if (!round)
        return false;
    if (round->Finished())
    {
        s_Seen.finished = true;
        return true;
    }
    const uint32_t progress = round->Plays() * 1000 + uint32_t(round->WallCount());
    if (progress != s_SampledAt && changedAt == 0.0)
        changedAt = run.Now();
    const bool ownTurn = round->Waiting() == gs::RoundWait::OwnPlay;
    // The frames of the last action have arrived: the own turn shows at the table, or a bot
    // waits for its pause (half a second after the change, well within it).
    const bool rests = ownTurn ? s_Table->ownTurn : round->Waiting() == gs::RoundWait::Bots && run.Now() - changedAt > 0.5;
    if (progress == s_SampledAt || !rests)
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
    s_SampledAt = progress;
    changedAt = 0.0;
    const long ownTurns = std::count_if(s_Seen.samples.begin(), s_Seen.samples.end(), [](const Sample& x) { return x.ownTurn; });
    if (ownTurn && ownTurns == kReconnectTurn && !s_Seen.newController)
        return true; // left here for the reconnect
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
            ThenEnterRoom(run, 333);
            ThenAtTableAndReady(
                run, C::kTableSceneD, [] { return TableControllerD::get_Instance().get(); },
                [](TableController* table) { s_Table = rt::Ref<TableControllerD>(static_cast<TableControllerD*>(table)); });
            run.Then("follow the round to the own seat's second turn", FollowRound, 120.0);
            run.Then("the table before the reconnect", [](ClientRun& r) {
                static double since = 0.0;
                if (!CentreCardLanded())
                    return false;
                if (since == 0.0)
                    since = r.Now();
                s_Seen.tableCardsBefore = TableCards();
                return r.Now() - since > 1.0 && ReadCapture(r, &s_Seen.before);
            }, 10.0);
            run.Then("note the table that goes", [](ClientRun&) {
                s_Old = s_Table.get();
                return true;
            });
            ThenEnterRoom(run, 333);
            run.Then("seated again, the table scene is built anew", [](ClientRun& r) {
                // The client at a table does not load its scene again for its own seat: the test
                // loads it, as a client started anew reaches it.
                static double since = 0.0;
                if (r.ServerReceived(202, 101) < 2)
                    return false;
                if (since == 0.0)
                    since = r.Now();
                if (r.Now() - since < 0.5) // the seat's statuses reach the client first
                    return false;
                Engine().LoadLevel(C::kTableSceneD);
                return true;
            }, 10.0);
            run.Then("the table scene loads anew and rebuilds itself", [](ClientRun& r) {
                static double since = 0.0;
                rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
                if (!table || table.get() == s_Old || table->gameStatus != 102)
                    return false;
                s_Table = table;
                if (!CentreCardLanded())
                    return false;
                if (since == 0.0)
                    since = r.Now();
                if (r.Now() - since < 1.0 || !ReadCapture(r, &s_Seen.after))
                    return false;
                s_Seen.newController = true;
                s_Seen.tableCardsAfter = TableCards();
                s_SampledAt = ~0u; // the rebuilt table is followed from its own first sample
                s_Seen.gameStatus = table->gameStatus;
                s_Seen.ownClockRunning = (*table->seatViews)[0]->get_activeSelf();
                s_Seen.rebuilt.tableHand = HandCodes();
                s_Seen.rebuilt.tableWall = table->remainingCards;
                if (std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection()))
                {
                    const gs::Bytes& hand = round->HandOf(uint16_t(table->OwnSeat()));
                    s_Seen.rebuilt.serverHand.assign(hand.begin(), hand.end());
                    std::sort(s_Seen.rebuilt.serverHand.begin(), s_Seen.rebuilt.serverHand.end());
                    s_Seen.rebuilt.serverWall = int32_t(round->WallCount());
                }
                return true;
            }, 30.0);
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
TEST_F(TableTurns, AReconnectedClientRebuildsTheRunningTableAsItWas)
{
    ASSERT_TRUE(s_Seen.newController) << "the table scene did not load anew";
    EXPECT_EQ(s_Seen.gameStatus, 102);
    EXPECT_TRUE(s_Seen.ownClockRunning) << "the own turn's clock runs again";
    EXPECT_EQ(s_Seen.rebuilt.tableHand, s_Seen.rebuilt.serverHand);
    EXPECT_EQ(s_Seen.rebuilt.tableWall, s_Seen.rebuilt.serverWall);
    ExpectLikeReference(s_Seen.before, "table_turns_before_reconnect.png", "OLVEX_WRITE_TABLE_TURNS_CAPTURE", kWidth,
                        kHeight, kAboveCentre);
    // The centre card and the discard row come back in their order (three plays: the own and the
    // first bot's in the row, the second bot's in the centre).
    EXPECT_EQ(s_Seen.tableCardsBefore.size(), 3u);
    EXPECT_EQ(s_Seen.tableCardsAfter, s_Seen.tableCardsBefore);
}
} // namespace
} // namespace playthrough
