#pragma once
// A whole round followed at a table of one kind, shared by the programs of the TableTurns folders
// (one kind each: the engine starts once per process). The player logs on, enters the kind's room
// (table A: through the match room and its server list), the table gets ready and the loopback
// server deals a round from the program's seed that runs to its empty wall (QuietDeck.h). The bots act one at a time on the server's clock;
// whenever the round rests (a bot waits for its pause, or the own seat has its turn) the table's
// hand and wall count are compared with the server's round, and on its turn the own seat raises the
// first card of its highest hand column (never table C's wild card) and presses the play button,
// until the wall runs out.
//
// A program defines PlayedKind() and includes this header once; its own steps (`follow`) replace
// the plain following of the round to its end, and its own tests look at what they kept.
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/GameServer/QuietDeck.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableQuietRoad.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace playthrough::table_turns
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;

struct TurnsKind
{
    char letter;
    uint16_t gameKind;
    const char* scene;
    bool matchRoom;     // table A: reached through the kind's match room
    int32_t dealtWall;  // the wall after the deal
    int32_t botPauseMs; // how long each bot waits before it acts (server time)
    // The program's world, when it differs.
    std::function<void(gs::ScriptConfig&)> configure;
    // The program's steps once the table is ready; empty: the round followed to its end.
    std::function<void(ClientRun&)> follow;
};
// The kind the program plays; each program defines it.
const TurnsKind& PlayedKind();

inline constexpr uint64_t kSeed = 91;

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
    std::string stalled;          // why the following stopped before the end
    int32_t acknowledgements = 0; // 400/10 the server received
    std::vector<std::string> violations;
};
inline Seen s_Seen;
inline rt::Handle<TableController> s_Table;

// The own hand's codes, sorted: the numbered columns and the new cards' column, where drawn cards go
// (B's is its third numbered column).
inline std::vector<int32_t> HandCodes()
{
    std::vector<int32_t> codes;
    for (int32_t c = 0; c <= 8; ++c)
    {
        const std::string name = c == 0 ? std::string(TC::kNewCardColumn) : TC::kColumnPrefix + std::to_string(c);
        if (rt::Ref<OlvexEngine::GameObject> column = NamedObject(name))
        {
            rt::Ref<OlvexEngine::Transform> t = column->get_transform();
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                if (rt::Ref<HandCardView> card = t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>())
                    codes.push_back(card->GetCode());
        }
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The card the own seat plays: the first card of the highest filled numbered column that is not
// the wild card, else the first such card of the new cards' columns; null without one.
inline rt::Ref<OlvexEngine::GameObject> CardToPlay()
{
    std::vector<std::string> columns;
    for (int32_t c = 8; c >= 1; --c)
        columns.push_back(TC::kColumnPrefix + std::to_string(c));
    columns.push_back(TC::kNewCardColumn);
    for (const std::string& name : columns)
        if (rt::Ref<OlvexEngine::GameObject> column = NamedObject(name))
            for (int32_t i = 0; i < column->get_transform()->get_childCount(); ++i)
            {
                rt::Ref<OlvexEngine::GameObject> card = column->get_transform()->GetChild(i)->get_gameObject();
                if (rt::Ref<HandCardView> view = card->GetComponent<HandCardView>())
                    if (view->GetCode() != TC::kWildCode)
                        return card;
            }
    return nullptr;
}

// How the following of the round stands between frames.
struct Follow
{
    uint32_t sampledAt = ~0u; // the round's progress at the last sample
    uint32_t seenAt = ~0u;    // the progress first seen unsampled, and when (game time, frames)
    double seenTime = 0.0;
    int seenFrames = 0;
    double progressTime = -1.0; // the game time the round last moved
    int32_t pauseAtOwnTurn = 0; // > 0: the following stops at that own turn, its card unplayed
    int32_t ownTurns = 0;
};
inline Follow s_Follow;

// Follows the round to its end (or to the own turn it pauses at); one sample each time the round
// rests after a change. The frames of a bot's action reach the table within a few frames, well
// within its pause: a change is sampled once it has stood for a quarter second of the game's time
// and three frames, and a change that comes before is waited for anew.
inline bool FollowRound(ClientRun& run)
{
    Follow& f = s_Follow;
    const double now = OlvexEngine::Time::get_time();
    if (f.progressTime < 0.0)
        f.progressTime = now;
    const std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
    if (!round)
        return false;
    if (round->Finished())
    {
        s_Seen.finished = true;
        return true;
    }
    const uint32_t progress = round->Plays() * 1000 + uint32_t(round->WallCount());
    if (progress != f.seenAt)
    {
        f.seenAt = progress;
        f.seenTime = now;
        f.seenFrames = 0;
        f.progressTime = now;
    }
    ++f.seenFrames;
    // Nothing moves for much longer than any pause: the round is stuck, which the tests show.
    if (now - f.progressTime > 20.0)
    {
        s_Seen.stalled = "the round did not move for 20 s after play " + std::to_string(round->Plays());
        return true;
    }
    const bool ownTurn = round->Waiting() == gs::RoundWait::OwnPlay;
    const bool stood = now - f.seenTime > 0.25 && f.seenFrames > 3;
    const bool rests = ownTurn ? s_Table->ownTurn && stood : round->Waiting() == gs::RoundWait::Bots && stood;
    if (progress == f.sampledAt || !rests)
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
    // On a loaded machine the server's last frames can still be on their way: a table behind the
    // server is given a second of the game's time to catch up before it is taken as it stands.
    const bool caughtUp = sample.tableHand == sample.serverHand && sample.tableWall == sample.serverWall;
    if (!caughtUp && now - f.seenTime < 1.0)
        return false;
    s_Seen.samples.push_back(sample);
    f.sampledAt = progress;
    if (!ownTurn)
        return false;
    if (++f.ownTurns == f.pauseAtOwnTurn)
        return true; // left here for the program's own steps
    // As a player plays: the card raised (a drawn card already is), then the play button.
    if (rt::Ref<OlvexEngine::GameObject> card = CardToPlay())
    {
        if (s_Table->selectedCard.get() != card.get())
            s_Table->SelectHandCard(card);
        s_Table->OnPlayClick(nullptr);
        ++s_Seen.ownPlays;
    }
    return false;
}

// The follow step: its limit counts frames, the following itself stops when the round stalls in
// the game's time.
inline void ThenFollowRound(ClientRun& run, const std::string& what)
{
    run.Then(what, FollowRound, 3600.0);
}

inline void AddRoundAtTable(ClientRun& run, const TurnsKind& kind)
{
    // A program whose own steps compare captures runs at the device's pixels.
    run.screen = kind.follow ? kLandscapeScreen : kLandscapeScreenAtOnePixel;
    ThenAtQuietTable(run, {kind.letter, kind.gameKind, kind.scene, kind.matchRoom, kSeed, kind.botPauseMs, kind.configure},
                     [](TableController* table) { s_Table = rt::Ref<TableController>(table); });
    if (kind.follow)
        kind.follow(run);
    else
        ThenFollowRound(run, "follow the round to its end");
    run.Then("what the server heard", [](ClientRun& r) {
        s_Seen.acknowledgements = r.ServerReceived(400, 10);
        s_Seen.violations = r.Server()->Violations();
        return true;
    });
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TableTurns : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) { AddRoundAtTable(run, PlayedKind()); }, 7200.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableTurns, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
    EXPECT_EQ(s_Seen.stalled, "");
    EXPECT_TRUE(s_Seen.finished);
}

TEST_F(TableTurns, AfterEveryActionTheTableHoldsTheServersHandAndWallCount)
{
    for (const Sample& sample : s_Seen.samples)
    {
        SCOPED_TRACE("after play " + std::to_string(sample.plays) + (sample.ownTurn ? ", the own turn" : ""));
        EXPECT_EQ(sample.tableHand, sample.serverHand);
        EXPECT_EQ(sample.tableWall, sample.serverWall);
    }
    // Every draw is one resting point; a sample may be missed when a frame comes late, not many.
    ASSERT_GE(int32_t(s_Seen.samples.size()), PlayedKind().dealtWall * 9 / 10);
    EXPECT_GE(s_Seen.ownPlays, 8);
    EXPECT_EQ(s_Seen.samples.front().tableWall, PlayedKind().dealtWall);
}

TEST_F(TableTurns, TheTableAcknowledgedWhatTheServerExpectsItTo)
{
    EXPECT_GT(s_Seen.acknowledgements, PlayedKind().dealtWall * 9 / 10);
    EXPECT_TRUE(s_Seen.violations.empty()) << s_Seen.violations.front();
}
} // namespace playthrough::table_turns
