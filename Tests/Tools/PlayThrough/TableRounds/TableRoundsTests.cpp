// A play-through of the real client at table D (kind 333) from one round into the next, and out of
// the table during it. The player logs on, enters the kind's room and gets ready; the loopback
// server deals a scripted round in which the own seat, the banker, holds one card of 0x2A and chair 1 (the room's other player, played by the server) two of them. The
// card raised, a finger on the play button plays it, chair 1 lays its meld of three on its seat's
// meld row, and the table's auto-play and the bots play the round to its end
// (chair 1 waits on two values). The result is read (its capture written where the environment's
// OLVEX_WRITE_TABLE_ROUNDS_CAPTURE names a file); the continue button brings the next round, whose
// deal shows no meld on any seat. Then a finger leaves mid-game: the confirm box goes at once with
// the finger's answer, while the table is still up, and the room comes later.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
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

#include <cstdlib>
#include <memory>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;

constexpr uint8_t kMeldCard = 0x2A;

struct Seen
{
    RunResult result;
    std::vector<int32_t> meldsAtFirstMeld; // stacks per view position once the bot melded
    std::vector<int32_t> meldsAtSecondDeal; // and when the next round is dealt
    bool firstWon = false;                  // the first round ended at a win or the empty wall
    Capture firstResult, secondDeal;
    std::vector<std::string> tableFaults;
    bool boxUp = false;
    double boxGoneAfter = -1.0;             // the game's seconds from the answer to the box's going
    bool tableUpWhenGone = false;           // the table scene was still up then
    bool probed = false;                    // the leave's probe reached the server
    bool roomReached = false;
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

// The deal: the own seat (chair 0, the banker) pairs and one kMeldCard; chair 1 two kMeldCard,
// six triples, two pairs and a single (after its meld it waits on either pair's value); chair 2 and the wall from the seed.
gs::RoundScript MeldRound()
{
    gs::RoundScript script;
    script.seed = 52;
    script.offers = false;
    script.bankerChair = 0;
    script.botPauseMs = 3600 * 1000;
    gs::ScriptedDeck& deck = script.deck;
    deck.hands[0] = {kMeldCard, 0x09, 0x09, 0x0A, 0x29, 0x29, 0x2B, 0x2B, 0x2C, 0x2C};
    for (uint8_t code = 0x01; code <= 0x08; ++code)
        deck.hands[0].insert(deck.hands[0].end(), 2, code);
    deck.hands[1] = {kMeldCard, kMeldCard, 0x27, 0x27, 0x28, 0x28, 0x0A};
    for (uint8_t code = 0x21; code <= 0x26; ++code)
        deck.hands[1].insert(deck.hands[1].end(), 3, code);
    return script;
}

// The meld stacks of every seat's meld row, by view position from 1.
std::vector<int32_t> MeldStacks()
{
    std::vector<int32_t> stacks;
    for (int32_t p = 1; p <= 3; ++p)
    {
        GO seat = NamedObject(TC::kSeatPrefix + std::to_string(p));
        rt::Ref<OlvexEngine::Transform> row = seat ? seat->get_transform()->Find(rt::NewStringUtf8(TC::kMeldRowChild)) : nullptr;
        stacks.push_back(row ? row->get_childCount() : -1);
    }
    return stacks;
}

int32_t Sum(const std::vector<int32_t>& values)
{
    int32_t sum = 0;
    for (int32_t v : values)
        sum += v;
    return sum;
}

void WriteCaptureIfAsked(const Capture& capture, const char* suffix)
{
    if (const char* out = std::getenv("OLVEX_WRITE_TABLE_ROUNDS_CAPTURE"); out && !capture.frame.empty())
        toolkit_test::WriteScreenImage((std::string(out) + suffix).c_str(), capture.frame, capture.width, capture.height);
}

void AddRoad(ClientRun& run)
{
    run.screen = kLandscapeScreen;
    run.configure = [](gs::ScriptConfig& config) { config.round = MeldRound(); };
    ThenLogOnToLobby(run);
    ThenEnterRoomOf(run, 333, false);
    ThenAtTableAndReady(run, C::kTableSceneD, [] { return TableControllerD::get_Instance().get(); },
                        [](TableController* table) { s_Table = rt::Ref<TableControllerD>(static_cast<TableControllerD*>(table)); });
    // The card is raised as a finger on it raises it (the taps in a column are another road's);
    // the play is a finger's.
    run.Then("the own turn, the card chair 1 melds raised", [](ClientRun&) {
        if (s_Table->gameStatus != 102 || !s_Table->ownTurn)
            return false;
        for (const GO& card : table_reading::HandCards())
            if (card->GetComponent<HandCardView>()->GetCode() == kMeldCard)
            {
                s_Table->SelectHandCard(card);
                return s_Table->selectedCard.get() == card.get();
            }
        return false;
    }, 15.0);
    run.ThenTap("PlayButton");
    run.Then("chair 1's meld lies on its seat", [](ClientRun& r) {
        const std::vector<int32_t> stacks = MeldStacks();
        if (stacks[size_t(s_Table->ViewPosition(1) - 1)] < 1 || !table_reading::CardsAtRest())
        {
            r.Script()->ContinueBots(r.RoomConnection());
            return false;
        }
        s_Seen.meldsAtFirstMeld = stacks;
        return true;
    }, 15.0);
    run.ThenTap("AutoPlayButton");
    run.Then("the round plays to its end", [](ClientRun& r) {
        if (NamedObject(TC::kResultPanelName))
            return true;
        r.Script()->ContinueBots(r.RoomConnection());
        return false;
    }, 90.0);
    run.Then("the first round over at the server", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        s_Seen.firstWon = round && round->Finished();
        return s_Seen.firstWon;
    });
    table_reading::ThenReadTable(run, "the first round's result", [] { return s_Table.get(); }, 5, &s_Seen.firstResult,
                                 &s_Seen.tableFaults);
    run.ThenTap(TablePrefabNames::kResultButtons[0]);
    run.Then("the next round is dealt", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round || round->Finished() || r.Script()->GamesFinished(r.RoomConnection()) != 1 ||
            s_Table->gameStatus != 102 || NamedObject(TC::kResultPanelName) || table_reading::HandCards().empty())
            return false;
        s_Seen.meldsAtSecondDeal = MeldStacks();
        return true;
    }, 15.0);
    table_reading::ThenReadTable(run, "the second round's deal", [] { return s_Table.get(); }, 2, &s_Seen.secondDeal,
                                 &s_Seen.tableFaults);

    // Leaving mid-game: the box, a finger on its OK, and the box gone at once.
    run.ThenTap("LeaveButton");
    run.ThenWaitForObject(C::InstanceName(C::kConfirmBoxName), 5.0);
    run.Then("the leave question is up", [](ClientRun&) {
        s_Seen.boxUp = true;
        return true;
    });
    run.ThenTap(C::kBoxOkButton);
    // From the frame after the finger went up.
    run.Then("the box goes", [start = std::make_shared<double>(-1.0)](ClientRun&) {
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        if (NamedObject(C::InstanceName(C::kConfirmBoxName)))
            return false;
        s_Seen.boxGoneAfter = now - *start;
        s_Seen.tableUpWhenGone = Engine().LoadedLevelName() == C::kTableSceneD && TableControllerD::get_Instance();
        return true;
    }, 10.0);
    run.Then("the leave's probe went", [](ClientRun& r) {
        s_Seen.probed = r.ServerReceived(201, 200) >= 1;
        return s_Seen.probed;
    });
    run.Then("the room", [](ClientRun&) {
        s_Table = nullptr;
        s_Seen.roomReached = Engine().LoadedLevelName() == C::kRoomScene;
        return s_Seen.roomReached;
    }, 20.0);
}

class TableRounds : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) { AddRoad(run); }, 300.0);
        WriteCaptureIfAsked(s_Seen.firstResult, "-result.png");
        WriteCaptureIfAsked(s_Seen.secondDeal, "-second.png");
    }
};

TEST_F(TableRounds, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The result and the next deal read whole and apart.
TEST_F(TableRounds, TheResultAndTheNextDealReadWhole)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    EXPECT_FALSE(s_Seen.firstResult.frame.empty());
    EXPECT_FALSE(s_Seen.secondDeal.frame.empty());
}

// The first round's meld lies on chair 1's row only; the next round starts with every row empty.
TEST_F(TableRounds, TheLastRoundsMeldsGoWhenTheNextRoundStarts)
{
    ASSERT_EQ(s_Seen.meldsAtFirstMeld.size(), 3u);
    EXPECT_EQ(Sum(s_Seen.meldsAtFirstMeld), 1);
    EXPECT_TRUE(s_Seen.firstWon);
    EXPECT_EQ(s_Seen.meldsAtSecondDeal, (std::vector<int32_t>{0, 0, 0}));
}

// The confirm box goes with the answer, while the table is still up (the room follows seconds
// later).
TEST_F(TableRounds, TheLeaveBoxGoesAtOnce)
{
    EXPECT_TRUE(s_Seen.boxUp);
    ASSERT_GE(s_Seen.boxGoneAfter, 0.0);
    EXPECT_LT(s_Seen.boxGoneAfter, 0.25) << "seconds from the answer to the box's going";
    EXPECT_TRUE(s_Seen.tableUpWhenGone);
    EXPECT_TRUE(s_Seen.probed);
    EXPECT_TRUE(s_Seen.roomReached);
}
} // namespace
} // namespace playthrough
