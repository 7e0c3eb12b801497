#pragma once
// The road of a play-through to a table of one kind and a card played there by finger, shared by
// the programs of the TablePlay folders (one kind each: the engine starts once per process). The
// player types his account into the login panel, opens the lobby's game list and taps the game
// (table A: the match room scene is loaded as the match page goes there, and fingers open its
// server list and tap the kind's match server); the room's server seats him and the game flow
// loads the table scene. The table asks for its frame info by itself; a finger on the ready button gets the
// player ready, the server deals a round from the program's seed, and on the own turn a finger
// raises the front card of a hand column and another presses the play button. The server's log
// then holds that card's code on 400/1 and the card's echo flies it under the current-card area.
// Bots wait between their actions (the test moves them on), so the table holds still while the
// test looks.
//
// A program defines PlayedKind() and includes this header once; its own steps (afterPlay) run
// after the play, before the table is left.
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace playthrough::table_play
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;

struct TableKind
{
    char letter;
    uint16_t gameKind;
    const char* scene;
    bool matchRoom; // the type-4 room of the kind, which leads to table A
    size_t handSize; // the banker's dealt hand
    // The program's world (its seed and offers) and its steps after the play.
    std::function<void(gs::ScriptConfig&)> configure;
    std::function<void(ClientRun&)> afterPlay;
};
// The kind the program plays; each program defines it.
const TableKind& PlayedKind();

inline constexpr const char* kPickedCard = "PickedCard";
inline constexpr const char* kPlayButton = "PlayButton";
inline constexpr const char* kReadyButton = "ReadyButton";
// Bots wait this long (server milliseconds) unless the test moves them on.
inline constexpr int32_t kBotsWait = 600000;

struct Seen
{
    RunResult result;
    std::vector<std::string> scenes;       // from the entry until the table scene
    int frameInfoRequests = -1;            // 401/1 before the ready tap
    int readyRequests = -1;                // 401/2 after it
    std::vector<int32_t> dealt;            // the hand's codes, column by column
    std::vector<uint8_t> serverHand;       // the own hand the server dealt
    bool ownTurn = false;
    bool ownClockRunning = false;          // the own seat's view (position 1) counts down
    int32_t picked = 0;                    // the card the finger raised
    bool pickedSelected = false;
    std::string pickHit;                   // what the finger hit
    std::vector<std::vector<uint8_t>> plays; // payloads of 400/1 the server received
    std::vector<int32_t> currentCards;     // codes under the current-card area after the flight
    int handAfter = -1;
};
inline Seen s_Seen;
inline rt::Handle<TableController> s_Table;

// The hand's cards on screen, column by column (the columns named by number, then the new cards').
inline std::vector<GO> HandCards()
{
    std::vector<GO> cards;
    std::vector<std::string> names;
    for (int32_t c = 1; c <= 8; ++c)
        names.push_back(TC::kColumnPrefix + std::to_string(c));
    names.push_back(TC::kNewCardColumn); // B's is its third numbered column
    for (const std::string& name : names)
        if (GO column = NamedObject(name))
        {
            rt::Ref<OlvexEngine::Transform> t = column->get_transform();
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                if (t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>())
                    cards.push_back(t->GetChild(i)->get_gameObject());
        }
    return cards;
}

inline int32_t CodeOf(const GO& card)
{
    return card->GetComponent<HandCardView>()->GetCode();
}

inline std::vector<std::vector<uint8_t>> PayloadsOf(ClientRun& run, uint16_t main, uint16_t sub)
{
    return run.ServerPayloads(main, sub);
}

inline void AddRoadAndPlay(ClientRun& run, const TableKind& kind)
{
    run.configure = [&kind](gs::ScriptConfig& config) {
        config.round.offers = false;
        config.round.botPauseMs = kBotsWait;
        if (kind.matchRoom)
            gs::AddTableARoom(config);
        if (kind.configure)
            kind.configure(config);
    };
    ThenLogInToLobby(run, "player", "secret");
    ThenTapIntoGame(run, kind.gameKind, kind.matchRoom);
    run.Then("seated, through the loading scene to the table", [&kind](ClientRun&) {
        const std::string scene = Engine().LoadedLevelName();
        if (s_Seen.scenes.empty() || s_Seen.scenes.back() != scene)
            s_Seen.scenes.push_back(scene);
        rt::Ref<TableController> table = TableOf(kind.letter);
        if (scene != kind.scene || !table || !NamedObject(kReadyButton))
            return false;
        s_Table = table;
        return true;
    }, 30.0);
    run.Then("the table asks for its frame info", [](ClientRun& r) {
        s_Seen.frameInfoRequests = r.ServerReceived(401, 1);
        return s_Seen.frameInfoRequests > 0;
    }, 5.0);
    run.ThenTap(kReadyButton);
    run.Then("the dealt hand", [&kind](ClientRun& r) {
        if (s_Table->gameStatus != 102)
            return false;
        s_Seen.readyRequests = r.ServerReceived(401, 2);
        const std::vector<GO> cards = HandCards();
        if (cards.size() < kind.handSize)
            return false;
        for (const GO& card : cards)
            s_Seen.dealt.push_back(CodeOf(card));
        if (std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection()))
            s_Seen.serverHand = round->HandOf(uint16_t(s_Table->OwnSeat()));
        return true;
    }, 15.0);
    run.Then("the own turn", [](ClientRun& r) {
        s_Seen.ownTurn = s_Table->ownTurn;
        // Bots before the own seat act when the test moves them on.
        if (!s_Seen.ownTurn)
        {
            r.Script()->ContinueBots(r.RoomConnection());
            return false;
        }
        s_Seen.ownClockRunning = (*s_Table->seatViews)[0]->get_activeSelf();
        return true;
    }, 10.0);
    run.Then("the front card of a column", [](ClientRun&) {
        // The lowest card of a column lies in front of the others there; table C never plays its
        // wild card.
        for (const GO& card : HandCards())
        {
            rt::Ref<OlvexEngine::Transform> column = card->get_transform()->get_parent();
            bool front = CodeOf(card) != TC::kWildCode;
            for (int32_t i = 0; front && i < column->get_childCount(); ++i)
                front = column->GetChild(i)->get_localPosition().y >= card->get_transform()->get_localPosition().y;
            if (!front)
                continue;
            s_Seen.picked = CodeOf(card);
            card->set_name(rt::NewStringUtf8(kPickedCard));
            return true;
        }
        return false;
    });
    run.ThenTap(kPickedCard);
    run.Then("the card is raised", [](ClientRun&) {
        rt::Ref<OlvexEngine::GameObject> hit = UICamera::rayHitObject;
        s_Seen.pickHit = hit ? rt::StringToUtf8(hit->get_name().get()) : "nothing";
        s_Seen.pickedSelected = s_Table->selectedCard.get() == NamedObject(kPickedCard).get();
        return s_Seen.pickedSelected;
    });
    run.ThenTap(kPlayButton);
    run.Then("the card lies in the current-card area", [](ClientRun& r) {
        rt::Ref<OlvexEngine::Transform> current = s_Table->tableCardRootA->get_transform();
        if (current->get_childCount() == 0)
            return false;
        s_Seen.currentCards.clear();
        for (int32_t i = 0; i < current->get_childCount(); ++i)
            if (rt::Ref<CardView> view = current->GetChild(i)->get_gameObject()->GetComponent<CardView>())
                s_Seen.currentCards.push_back(view->GetCode());
        s_Seen.plays = PayloadsOf(r, 400, 1);
        s_Seen.handAfter = int(HandCards().size());
        return !s_Seen.plays.empty();
    }, 5.0);
    if (kind.afterPlay)
        kind.afterPlay(run);
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TablePlay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) { AddRoadAndPlay(run, PlayedKind()); }, 300.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TablePlay, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

TEST_F(TablePlay, TheRoadGoesThroughTheLoadingSceneToTheTableWhichAsksForItsFrameInfoAndGetsReadyByFinger)
{
    ASSERT_FALSE(s_Seen.scenes.empty());
    EXPECT_EQ(s_Seen.scenes.back(), PlayedKind().scene);
    EXPECT_NE(std::find(s_Seen.scenes.begin(), s_Seen.scenes.end(), C::kLoadingScene), s_Seen.scenes.end());
    EXPECT_EQ(s_Seen.frameInfoRequests, 1);
    EXPECT_EQ(s_Seen.readyRequests, 1);
}

TEST_F(TablePlay, TheDealtHandIsTheServersAndTheOwnSeatComesToPlay)
{
    ASSERT_EQ(s_Seen.serverHand.size(), PlayedKind().handSize);
    std::vector<int32_t> dealt = s_Seen.dealt, served(s_Seen.serverHand.begin(), s_Seen.serverHand.end());
    std::sort(dealt.begin(), dealt.end());
    std::sort(served.begin(), served.end());
    EXPECT_EQ(dealt, served);
    EXPECT_TRUE(s_Seen.ownTurn);
    EXPECT_TRUE(s_Seen.ownClockRunning);
}

TEST_F(TablePlay, TheTappedCardIsPlayedByTheButtonAndFliesIntoTheCurrentCardArea)
{
    ASSERT_NE(s_Seen.picked, 0);
    EXPECT_TRUE(s_Seen.pickedSelected) << "the finger hit " << s_Seen.pickHit;
    EXPECT_EQ(s_Seen.plays, (std::vector<std::vector<uint8_t>>{{uint8_t(s_Seen.picked)}}));
    EXPECT_EQ(s_Seen.currentCards, (std::vector<int32_t>{s_Seen.picked}));
    EXPECT_EQ(s_Seen.handAfter, int(PlayedKind().handSize) - 1);
}
} // namespace playthrough::table_play
