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
// Then the player plays on by finger until the server offers him the claim of the game after the
// kind's plays: the table is read back with the claim popup open over it (the own clock running),
// a finger on its "Claim" words answers, and the result panel (B: the settlement list) comes up
// and is read back. Every reading is checked first: the kit's layout check of the whole screen, and
// the table's own look (TableLayoutFaults): its seats, hand, discards, melds, wall count, clocks
// and buttons on the screen and apart.
//
// A program defines PlayedKind() and includes this header once; its own steps (afterPlay) run
// after the play, before the player plays on.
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
#include "Game/UIToolkit/Interaction/UIClickButton.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Application.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/UIKit/Screen.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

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
    // The own plays after the first (and after afterPlay's steps) before the server offers the
    // claim, which it does after `claimAfterPlays` plays of the round.
    int morePlays = 3;
    int32_t claimAfterPlays = 12;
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
    RunResult run;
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
    int laterPlays = 0;                    // the own plays by finger after the first
    Capture played, claim, result;
    std::vector<std::string> tableFaults;  // TableLayoutFaults at each reading
    std::vector<std::vector<uint8_t>> claimAnswers; // payloads of 400/3 after the claim tap
    uint16_t winner = 0xFFFF;
    std::vector<std::string> ownResultRow;
    std::string ownName = "(not read)";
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
    std::vector<std::vector<uint8_t>> payloads;
    for (const gs::ReceivedFrame& frame : run.Server()->Frames())
        if (frame.main == main && frame.sub == sub)
            payloads.emplace_back(frame.payload.begin(), frame.payload.end());
    return payloads;
}

// ---- The table's own look ----

// A part of the table as it lies on the UI root, in its units (from the root's centre).
struct TablePart
{
    std::string name;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool Empty() const { return x0 > x1; }
};

// The box of every visible widget under `go` (its own too), on the UI root.
inline void AddWidgets(const GO& go, TablePart* part)
{
    rt::Ref<OlvexEngine::Transform> root = NamedObject(C::kUIRoot)->get_transform();
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = go->GetComponentsInChildren<UIWidgetBase>();
    for (int32_t i = 0; i < widgets->Length(); ++i)
    {
        UIWidgetBase& widget = *(*widgets)[i];
        if (!widget.get_enabled() || !widget.IsVisible() || !widget.get_gameObject()->get_activeInHierarchy())
            continue;
        rt::Ref<UIAnchoredRect::Points> corners = widget.GetWorldCornerPoints();
        for (int k = 0; k < 4; ++k)
        {
            const OlvexEngine::Vector3 p = root->InverseTransformPoint((*corners)[k]);
            part->x0 = std::min(part->x0, p.x);
            part->y0 = std::min(part->y0, p.y);
            part->x1 = std::max(part->x1, p.x);
            part->y1 = std::max(part->y1, p.y);
        }
    }
}

// What a player reads at the table, each part whole on the screen and none over another: every
// seated panel, the own hand, the discard row, every seat's melds, the wall count, the clocks that
// run and the buttons that show. Popups lie over the table by design and are not parts.
inline std::vector<std::string> TableLayoutFaults(TableController& table)
{
    std::vector<TablePart> parts;
    auto add = [&parts](const std::string& name, const GO& go) {
        if (!go || !go->get_activeInHierarchy())
            return;
        TablePart part{name};
        AddWidgets(go, &part);
        if (!part.Empty())
            parts.push_back(part);
    };
    for (int32_t p = 1; p <= 8; ++p)
        if (GO seat = NamedObject(TC::kSeatPrefix + std::to_string(p)))
        {
            rt::Ref<OlvexEngine::Transform> panel = seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild));
            rt::Ref<OlvexEngine::Transform> melds = seat->get_transform()->Find(rt::NewStringUtf8(TC::kMeldRowChild));
            if (panel)
                add("seat " + std::to_string(p), panel->get_gameObject());
            if (melds)
                add("the melds of seat " + std::to_string(p), melds->get_gameObject());
        }
    TablePart hand{"the hand"};
    for (const GO& card : HandCards())
        AddWidgets(card, &hand);
    if (!hand.Empty())
        parts.push_back(hand);
    add("the discard row", table.tableCardRootB);
    add("the current card", table.tableCardRootA);
    if (table.remainingCardsLabel)
        add("the wall count", table.remainingCardsLabel->get_gameObject());
    for (int32_t i = 0; table.seatViews && i < table.seatViews->Length(); ++i)
        add("the clock of seat " + std::to_string(i + 1), (*table.seatViews)[i]);
    rt::Ref<OlvexEngine::Transform> controls = table.get_transform();
    for (int32_t i = 0; i < controls->get_childCount(); ++i)
    {
        GO child = controls->GetChild(i)->get_gameObject();
        if (child->GetComponent<UIClickButton>())
            add(rt::StringToUtf8(child->get_name().get()), child);
    }

    std::vector<std::string> faults;
    const float halfHeight = 320.0f;
    const float halfWidth = halfHeight * float(Screen::Main().Bounds().size.width) / float(Screen::Main().Bounds().size.height);
    auto text = [](const TablePart& part) {
        char box[96];
        std::snprintf(box, sizeof box, " (%.0f,%.0f to %.0f,%.0f)", double(part.x0), double(part.y0), double(part.x1),
                      double(part.y1));
        return part.name + box;
    };
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const TablePart& a = parts[i];
        if (a.x0 < -halfWidth - 0.5f || a.x1 > halfWidth + 0.5f || a.y0 < -halfHeight - 0.5f || a.y1 > halfHeight + 0.5f)
            faults.push_back(text(a) + " lies partly off the screen");
        for (size_t j = i + 1; j < parts.size(); ++j)
        {
            const TablePart& b = parts[j];
            // A seat's clock counts at its panel's inner end.
            if (a.name.rfind("seat ", 0) == 0 && b.name == "the clock of " + a.name)
                continue;
            if (std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5f && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.5f)
                faults.push_back(text(a) + " and " + text(b) + " overlap");
        }
    }
    return faults;
}

// `seconds` of the game's time for cards to settle, then both checks and the frame.
inline void ThenReadTable(ClientRun& run, const std::string& what, double seconds, Capture* into)
{
    run.ThenCheckLayout(what);
    run.Then(what, [what, into, seconds, start = std::make_shared<double>(-1.0)](ClientRun& r) {
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        if (now < *start + seconds || !ReadCapture(r, into))
            return false;
        for (const std::string& fault : TableLayoutFaults(*s_Table))
            s_Seen.tableFaults.push_back(what + ": " + fault);
        BlankOwnClock(r, into);
        return true;
    }, 10.0 * seconds + 2.0);
}

// The bots act until the own seat plays; then a finger raises the front card of a column (never
// table C's wild card) and another presses the play button, and the server has the card.
inline void ThenPlayByFinger(ClientRun& run, const std::string& what)
{
    auto plays = std::make_shared<size_t>(0);
    // A meld the server offers on the way (where it offers them) is passed by finger.
    auto offered = [] { return bool(NamedObject(TC::kUpgradePopupName)); };
    for (int pass = 0; pass < 2; ++pass)
    {
        run.Then(what + ": the own turn or an offer", [plays](ClientRun& r) {
            std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
            if (round && round->Waiting() == gs::RoundWait::OwnOffer)
                return bool(NamedObject(TC::kUpgradePopupName));
            if (!round || round->Waiting() != gs::RoundWait::OwnPlay || !s_Table->ownTurn)
            {
                r.Script()->ContinueBots(r.RoomConnection());
                return false;
            }
            *plays = PayloadsOf(r, 400, 1).size();
            return true;
        }, 15.0);
        run.ThenTapIf(TablePrefabNames::kPassButton, offered);
    }
    run.Then(what + ": the own turn", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        return round && round->Waiting() == gs::RoundWait::OwnPlay && s_Table->ownTurn;
    }, 5.0);
    run.Then(what + ": the plays so far", [plays](ClientRun& r) {
        *plays = PayloadsOf(r, 400, 1).size();
        return true;
    });
    run.Then(what + ": the front card of a column", [](ClientRun&) {
        for (const GO& card : HandCards())
        {
            rt::Ref<OlvexEngine::Transform> column = card->get_transform()->get_parent();
            bool front = CodeOf(card) != TC::kWildCode;
            for (int32_t i = 0; front && i < column->get_childCount(); ++i)
                front = column->GetChild(i)->get_localPosition().y >= card->get_transform()->get_localPosition().y;
            if (front)
            {
                card->set_name(rt::NewStringUtf8(kPickedCard));
                return true;
            }
        }
        return false;
    });
    run.ThenTap(kPickedCard);
    run.Then(what + ": the card is raised",
             [](ClientRun&) { return s_Table->selectedCard.get() == NamedObject(kPickedCard).get(); });
    run.ThenTap(kPlayButton);
    run.Then(what + ": the server has the card", [plays](ClientRun& r) {
        if (PayloadsOf(r, 400, 1).size() <= *plays)
            return false;
        ++s_Seen.laterPlays;
        return true;
    });
}

inline const char* ClaimPopupOf(char letter)
{
    return letter == 'B' ? TC::kClaimPopupNameB : TC::kClaimPopupName;
}

// The plays on to the claim offer, the table under it, the claim by finger and the result.
inline void AddPlayOnToTheResult(ClientRun& run, const TableKind& kind)
{
    for (int i = 0; i < kind.morePlays; ++i)
        ThenPlayByFinger(run, "play " + std::to_string(i + 2));
    for (int pass = 0; pass < 2; ++pass)
    {
        run.Then("the claim offer or a meld's", [&kind](ClientRun& r) {
            if (NamedObject(ClaimPopupOf(kind.letter)) || NamedObject(TC::kUpgradePopupName))
                return true;
            r.Script()->ContinueBots(r.RoomConnection());
            return false;
        }, 15.0);
        run.ThenTapIf(TablePrefabNames::kPassButton, [] { return bool(NamedObject(TC::kUpgradePopupName)); });
    }
    run.ThenWaitForObject(ClaimPopupOf(kind.letter));
    ThenReadTable(run, "the table under the claim offer", 0.5, &s_Seen.claim);
    run.Then("the answers before the claim", [answers = std::make_shared<size_t>(0)](ClientRun& r) {
        s_Seen.claimAnswers = PayloadsOf(r, 400, 3);
        return true;
    });
    run.ThenTap(TablePrefabNames::kConfirmButton);
    run.ThenWaitForObject(kind.letter == 'B' ? TC::kResultListName : TC::kResultPanelName, 10.0);
    run.Then("the round's winner", [&kind](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round || !round->Finished())
            return false;
        s_Seen.winner = round->Winner();
        std::vector<std::vector<uint8_t>> all = PayloadsOf(r, 400, 3);
        s_Seen.claimAnswers.assign(all.begin() + std::ptrdiff_t(std::min(all.size(), s_Seen.claimAnswers.size())), all.end());
        s_Seen.ownResultRow = kind.letter == 'B' ? (SettlementRowTexts().empty() ? std::vector<std::string>{}
                                                                               : SettlementRowTexts().front())
                                                 : ResultRowTexts(uint16_t(s_Table->OwnSeat()));
        rt::Ref<rt::String> own;
        if (s_Table->playersAtStart->TryGetValue(s_Table->OwnSeat(), own) && own)
            s_Seen.ownName = rt::StringToUtf8(own.get());
        return true;
    });
    ThenReadTable(run, "the result", 1.0, &s_Seen.result);
}

inline void AddRoadAndPlay(ClientRun& run, const TableKind& kind)
{
    run.screen = kLandscapeScreen;
    run.configure = [&kind](gs::ScriptConfig& config) {
        config.round.offers = false;
        config.round.botPauseMs = kBotsWait;
        config.round.claimAfterPlays = kind.claimAfterPlays;
        if (kind.matchRoom)
            gs::AddTableARoom(config);
        if (kind.configure)
            kind.configure(config);
    };
    ThenLogInToLobby(run, "player", "secret");
    ThenOpenGameList(run);
    if (kind.matchRoom)
        ThenEnterMatchRoom(run, kind.gameKind);
    else
        run.ThenTap(GameItemName(kind.gameKind));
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
    // The played card spins for two seconds once it is shown; the reading waits until it lies still.
    ThenReadTable(run, "the table after the play", 4.0, &s_Seen.played);
    if (kind.afterPlay)
        kind.afterPlay(run);
    AddPlayOnToTheResult(run, kind);
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TablePlay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.run = RunOnce([](ClientRun& run) { AddRoadAndPlay(run, PlayedKind()); }, 300.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.run.exitCode, 0) << s_Seen.run.error << "\n" << s_Seen.run.log; }
};

TEST_F(TablePlay, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.run.failures)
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
// Each reading: the table's parts on the screen and apart (the kit's own check of the screen ran
// before it, its faults among the failures above).
TEST_F(TablePlay, TheTableReadsWholeAndApartAtEveryReading)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
}

// The claim offered after the kind's plays, answered by a finger on its words: the server has the
// claim, the own seat wins, and the result lists the own player with his winnings.
TEST_F(TablePlay, AFingerOnTheClaimsWordsWinsTheRoundAndTheResultShowsIt)
{
    EXPECT_EQ(s_Seen.laterPlays, PlayedKind().morePlays);
    ASSERT_EQ(s_Seen.claimAnswers.size(), 1u);
    ASSERT_FALSE(s_Seen.claimAnswers[0].empty());
    EXPECT_EQ(s_Seen.claimAnswers[0][0], 128);
    EXPECT_EQ(s_Seen.winner, 0) << "the own chair";
    ASSERT_GE(s_Seen.ownResultRow.size(), 2u);
    EXPECT_EQ(s_Seen.ownResultRow[0], s_Seen.ownName);
    EXPECT_NE(s_Seen.ownResultRow[1], "0");
}

// The table after the first play, under the claim offer, and the result, as the project's
// references show them (the own clock's digits left out).
TEST_F(TablePlay, TheReadingsMatchTheirReferences)
{
    const std::string letter(1, char(PlayedKind().letter - 'A' + 'a'));
    const struct
    {
        const Capture* capture;
        std::string name;
    } readings[] = {{&s_Seen.played, "table_" + letter + "_played.png"},
                    {&s_Seen.claim, "table_" + letter + "_claim.png"},
                    {&s_Seen.result, "table_" + letter + "_result.png"}};
    // OLVEX_WRITE_TABLE_PLAY_CAPTURES names a folder the readings are written to first: that is how
    // the references are made.
    const char* folder = std::getenv("OLVEX_WRITE_TABLE_PLAY_CAPTURES");
    for (const auto& reading : readings)
    {
        if (folder != nullptr && !reading.capture->frame.empty())
            toolkit_test::WriteScreenImage((std::string(folder) + "/" + reading.name).c_str(), reading.capture->frame,
                                           reading.capture->width, reading.capture->height);
        ExpectLikeReference(*reading.capture, reading.name, "OLVEX_WRITE_NO_TABLE_PLAY_CAPTURE", 568, 320);
    }
}
} // namespace playthrough::table_play
