#pragma once
// A play-through of the real client through rounds the loopback server plays by the card rules, at
// one table kind, shared by the programs of the TableRules folders (one kind each: the engine starts
// once per process). The player types his account into the login panel, opens the lobby's game list
// and taps the game (table A: through the match room), and a finger on the ready button gets him
// ready. The server deals a scripted deck: the own hand one card short of a win, with two flagged
// cards (at C one group completed by the wild card), and the banker, the chair before the own one,
// plays the card that completes it (RoundScript's ScriptFirstPlay). At B the own claim comes after
// a bot's win that the own seat paid for (LateWinDeal.h): the banker wins on its deal, the next
// seat plays the card that completes the own hand. The claim offer opens; a finger on its confirm
// wins the round, and the result panel (B: the own win empties the hand, the bots play on, then
// the settlement list) shows the own win as a gain with the rules' scores, the winner's cards
// drawn with their flagged cards flagged, and is compared with the project's reference image. The
// own seat's score label, and back in the lobby (the result's leave button, the room's) its coins,
// show the new score. Table D first plays a round in which a finger plays the card a bot's hand
// waits for and the bot wins on it.
//
// A program defines PlayedKind() and includes this header once. Bots wait for the test's call.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/ChoicePanels.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tests/Tools/GameServer/LateWinDeal.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace playthrough::table_rules
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;

struct RulesKind
{
    char letter;
    uint16_t gameKind;
    const char* scene;
    bool matchRoom;          // the type-4 room of the kind, which leads to table A
    gs::Bytes ownHand;       // one card short of the win kWinning completes
    int64_t won;             // what the claim wins: each other seat's 100 x units (B: the least)
    bool botWinsFirst;       // a round before the claim in which a bot wins on the own play
    const char* reference;   // the result's reference image
};
// The kind the program plays (one of RulesKindOf's); each program defines it.
const RulesKind& PlayedKind();

// The four kinds' roads. A, C and D: the own hand eight groups and a 0x29, two of the groups with a
// flagged card and first in the split, where the result panel draws them first; the hand takes
// eight columns at most (seven triples and the rest), as many as the table has. B: LateWinDeal's
// triple and 0x29; the claim takes 100 from each of the two seats still in and the 300 the own
// seat paid the banker back, and a later win of a seat still in takes back at most its 100.
inline const RulesKind& RulesKindOf(char letter)
{
    static const RulesKind kinds[] = {
        // Triples of indices 0 and 2, five of the second set, the fixed triple 0x06 0x07 0x08.
        {'A', 3001, C::kTableSceneA, true,
         {0x11, 0x01, 0x01, 0x13, 0x03, 0x03, 0x21, 0x21, 0x21, 0x22, 0x22, 0x22, 0x23,
          0x23, 0x23, 0x24, 0x24, 0x24, 0x25, 0x25, 0x25, 0x06, 0x07, 0x08, 0x29},
         600, false, "table_rules_a_result.png"},
        {'B', 10, C::kTableSceneB, false, {0x23, 0x23, 0x23, 0x29}, 100, false, "table_rules_b_result.png"},
        // 0x03, 0x13 and the wild card, a triple of index 0, six triples of the second set.
        {'C', 301, C::kTableSceneC, false,
         {0x03, 0x13, 0x31, 0x11, 0x01, 0x01, 0x21, 0x21, 0x21, 0x22, 0x22, 0x22, 0x23,
          0x23, 0x23, 0x24, 0x24, 0x24, 0x25, 0x25, 0x25, 0x26, 0x26, 0x26, 0x29},
         600, false, "table_rules_c_result.png"},
        // Triples of indices 6 and 8, five of the second set, the fixed triple 0x01 0x02 0x03.
        {'D', 333, C::kTableSceneD, false,
         {0x17, 0x07, 0x07, 0x19, 0x09, 0x09, 0x21, 0x21, 0x21, 0x22, 0x22, 0x22, 0x23,
          0x23, 0x23, 0x24, 0x24, 0x24, 0x25, 0x25, 0x25, 0x01, 0x02, 0x03, 0x29},
         600, true, "table_rules_d_result.png"},
    };
    for (const RulesKind& kind : kinds)
        if (kind.letter == letter)
            return kind;
    return kinds[0];
}

inline constexpr uint8_t kWinning = 0x29;   // the banker's first play, which completes the own hand
inline constexpr uint8_t kBotsNeed = 0x09;  // D's first round: the own play a bot's hand waits for
inline constexpr int64_t kStartScore = 100000;
inline constexpr int32_t kBotsWait = 3600 * 1000;
inline constexpr const char* kReadyButton = "ReadyButton";
inline constexpr const char* kPlayButton = "PlayButton";
inline constexpr const char* kTappedCard = "TappedCard";

struct Result
{
    uint16_t winner = 0xFFFF;
    std::vector<int64_t> changes;              // the server's, by chair
    std::vector<std::vector<std::string>> rows; // the panel's (B: the list's) rows by chair
    std::string count, total;                  // the panel's second footer and first
    std::vector<int32_t> handShown;            // the winner's cards the panel draws
    std::string ownScore;                      // the own seat's score label after the result
};

struct Seen
{
    RunResult result;
    bool scripted = false;
    std::vector<std::vector<uint8_t>> plays;   // 400/1 the server received
    Result lost;                               // D's first round
    std::vector<int32_t> claimShown;           // the claim popup's cards
    std::vector<std::vector<uint8_t>> claims;  // 400/2 and 400/3 with the claim's 128
    int handAfterOwnWin = -1;                  // B: the own hand once 400/110 came
    std::vector<uint16_t> winnersAtOwnWin;     // B: the seats that had won by then
    uint32_t playsAtOwnWin = 0, playsAtEnd = 0; // B: the bots play on
    Result won;
    Capture panel;
    std::vector<std::string> tableFaults;      // TableLayoutFaults at the result's reading
    std::string lobbyScore = "(not read)";
};
inline Seen s_Seen;
inline rt::Handle<TableController> s_Table;

// The codes of the faces under `root`, the empty ones left out, sorted.
inline std::vector<int32_t> ShownCodes(const GO& root)
{
    std::vector<int32_t> codes;
    if (!root)
        return codes;
    rt::Ref<rt::Array<rt::Ref<CardView>>> faces = root->GetComponentsInChildren<CardView>();
    for (int32_t i = 0; i < faces->Length(); ++i)
        if ((*faces)[i]->GetCode() != 0)
            codes.push_back((*faces)[i]->GetCode());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The own hand's cards: those under the columns' root and the new cards' column.
inline std::vector<GO> OwnCards()
{
    std::vector<GO> cards;
    for (const char* root : {TC::kColumnPrefix, TC::kNewCardColumn})
        if (GO holder = NamedObject(root))
        {
            rt::Ref<rt::Array<rt::Ref<HandCardView>>> views = holder->GetComponentsInChildren<HandCardView>();
            for (int32_t i = 0; i < views->Length(); ++i)
                if (std::find(cards.begin(), cards.end(), (*views)[i]->get_gameObject()) == cards.end())
                    cards.push_back((*views)[i]->get_gameObject());
        }
    return cards;
}

// A fixed text as these roads show it, in Chinese.
inline std::string Shown(const char* key)
{
    return TableText(key, TextTable::kLanguages[0]);
}

inline std::string TextOf(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "<none>";
}

inline std::string OwnScoreText()
{
    GO seat = NamedObject(TC::kSeatPrefix + std::to_string(s_Table->ViewPosition(s_Table->OwnSeat())));
    rt::Ref<OlvexEngine::Transform> panel = seat ? seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild)) : nullptr;
    rt::Ref<OlvexEngine::Transform> score = panel ? panel->Find(rt::NewStringUtf8(TC::kScoreLabelChild)) : nullptr;
    return score ? TextOf(score->get_gameObject()->GetComponent<UILabel>()) : "<none>";
}

// The deal of the claim round, and of D's round before it: chair 1 holds eight triples of the
// second set and a kBotsNeed, the own seat, the banker, pairs beside its kBotsNeed, which its hand
// lays out in front of its column (a finger reaches it there).
inline gs::RoundScript ClaimRound()
{
    if (PlayedKind().letter == 'B')
    {
        // Seed 3: the round is short, and the seat that wins after the own one lays no meld
        // beside the banker's winning hand.
        gs::RoundScript late = gs::test::LateWinRound(3);
        late.botPauseMs = kBotsWait;
        s_Seen.scripted = true;
        return late;
    }
    gs::RoundScript script;
    script.seed = 31;
    script.offers = false;
    script.botPauseMs = kBotsWait;
    s_Seen.scripted = gs::ScriptFirstPlay(script, PlayedKind().gameKind, 0, PlayedKind().ownHand, kWinning);
    return script;
}

inline gs::RoundScript BotWinRound()
{
    gs::RoundScript script;
    script.seed = 30;
    script.offers = false;
    script.botPauseMs = kBotsWait;
    gs::ScriptedDeck& deck = script.deck;
    deck.hands[1] = {kBotsNeed};
    for (uint8_t code = 0x21; code <= 0x28; ++code)
        deck.hands[1].insert(deck.hands[1].end(), 3, code);
    deck.hands[0] = {kBotsNeed, 0x0A, 0x0A, 0x29, 0x29, 0x2A, 0x2B, 0x2B, 0x2C, 0x2C};
    for (uint8_t code = 0x01; code <= 0x08; ++code)
        deck.hands[0].insert(deck.hands[0].end(), 2, code);
    return script;
}

// The result as the table shows it and the server holds it, once the round has finished.
inline bool ReadResult(ClientRun& run, Result* into)
{
    std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
    if (!round || !round->Finished())
        return false;
    into->winner = round->Winner();
    into->changes.assign(round->Chairs().size(), 0);
    const std::vector<int64_t> changes = round->Changes();
    for (size_t i = 0; i < round->Chairs().size(); ++i)
        into->changes[round->Chairs()[i]] = changes[i];
    into->rows.clear();
    if (PlayedKind().letter == 'B')
    {
        into->rows = SettlementRowTexts();
    }
    else
    {
        for (uint16_t chair : round->Chairs())
            into->rows.push_back(ResultRowTexts(chair));
        GO panel = NamedObject(TC::kResultPanelName);
        rt::Ref<RoundResultPanel> shown = panel ? panel->GetComponent<RoundResultPanel>() : nullptr;
        if (shown)
        {
            into->count = TextOf(shown->countLabel);
            into->total = TextOf(shown->totalLabel);
            into->handShown = ShownCodes(shown->handArea);
        }
    }
    into->ownScore = OwnScoreText();
    return true;
}

// `seconds` of the game's time for what was shown to settle.
inline Step AfterGameSeconds(double seconds, Step then)
{
    return [seconds, then, start = std::make_shared<double>(-1.0)](ClientRun& r) {
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        return now >= *start + seconds && then(r);
    };
}

// True once the table plays; in an opening (bots with groups to declare) the bots go on meanwhile.
inline bool InThePlay(ClientRun& run)
{
    if (s_Table->gameStatus == 101)
        run.Script()->ContinueBots(run.RoomConnection());
    return s_Table->gameStatus == 102 && !OwnCards().empty();
}

inline const char* ResultName()
{
    return PlayedKind().letter == 'B' ? TC::kResultListName : TC::kResultPanelName;
}

// D's first round: a finger raises the card chair 1 waits for and the play button plays it; the bot
// claims it and the result shows the loss; the next round is dealt for the claim.
inline void AddBotWin(ClientRun& run)
{
    run.Then("the own turn, the card a bot waits for", [](ClientRun&) {
        if (!s_Table->ownTurn)
            return false;
        for (const GO& card : OwnCards())
            if (card->GetComponent<HandCardView>()->GetCode() == kBotsNeed)
            {
                // In front of the others of its column, where the finger lands on it.
                rt::Ref<OlvexEngine::Transform> column = card->get_transform()->get_parent();
                for (int32_t i = 0; i < column->get_childCount(); ++i)
                    if (column->GetChild(i)->get_localPosition().y < card->get_transform()->get_localPosition().y)
                        return false;
                card->set_name(rt::NewStringUtf8(kTappedCard));
                return true;
            }
        return false;
    }, 10.0);
    run.ThenTap(kTappedCard);
    run.Then("the card is raised", [](ClientRun&) { return s_Table->selectedCard.get() == NamedObject(kTappedCard).get(); });
    run.ThenTap(kPlayButton);
    run.Then("the bot claims it", [](ClientRun& r) {
        if (NamedObject(TC::kResultPanelName))
            return true;
        r.Script()->ContinueBots(r.RoomConnection());
        return false;
    }, 15.0);
    run.Then("the loss", AfterGameSeconds(1.0, [](ClientRun& r) {
        s_Seen.plays = r.ServerPayloads(400, 1);
        return ReadResult(r, &s_Seen.lost);
    }), 10.0);
    run.Then("the claim round's deal", [](ClientRun& r) {
        r.Script()->SetRoundScript(ClaimRound());
        return true;
    });
    run.ThenTap(TablePrefabNames::kResultButtons[0]);
    run.Then("the next round is dealt", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        return round && !round->Finished() && r.Script()->GamesFinished(r.RoomConnection()) == 1 && InThePlay(r) &&
               !NamedObject(TC::kResultPanelName);
    }, 15.0);
}

// The bots play until the claim offer opens; its hand read, a finger on its confirm; the result.
inline void AddClaim(ClientRun& run)
{
    const bool b = PlayedKind().letter == 'B';
    run.Then("the claim offer", [b](ClientRun& r) {
        GO popup = NamedObject(b ? TC::kClaimPopupNameB : TC::kClaimPopupName);
        if (!popup)
        {
            r.Script()->ContinueBots(r.RoomConnection());
            return false;
        }
        if (rt::Ref<TableChoicePopup> shown = popup->GetComponent<TableChoicePopup>())
            s_Seen.claimShown = ShownCodes(shown->cardContainer);
        return true;
    }, 15.0);
    run.ThenTap(TablePrefabNames::kConfirmButton);
    if (b)
    {
        run.Then("the own win empties the hand", [](ClientRun& r) {
            std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
            if (!round || std::find(round->Winners().begin(), round->Winners().end(), 0) == round->Winners().end() ||
                !OwnCards().empty())
                return false;
            s_Seen.handAfterOwnWin = int(OwnCards().size());
            s_Seen.winnersAtOwnWin = round->Winners();
            s_Seen.playsAtOwnWin = round->Plays();
            return true;
        }, 10.0);
        run.Then("the bots play on to the settlement", [](ClientRun& r) {
            if (NamedObject(TC::kResultListName))
                return true;
            r.Script()->ContinueBots(r.RoomConnection());
            return false;
        }, 120.0);
    }
    else
    {
        run.ThenWaitForObject(TC::kResultPanelName, 10.0);
    }
    run.Then("the result", AfterGameSeconds(1.0, [](ClientRun& r) {
        if (!ReadResult(r, &s_Seen.won))
            return false;
        if (std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection()))
            s_Seen.playsAtEnd = round->Plays();
        for (uint16_t sub : {2, 3})
            for (const std::vector<uint8_t>& answer : r.ServerPayloads(400, sub))
                if (!answer.empty() && answer[0] == 0x80)
                    s_Seen.claims.push_back(answer);
        return true;
    }), 10.0);
    // B's seats' scores float away first.
    table_reading::ThenReadTable(run, "the result", [] { return s_Table.get(); }, 5, &s_Seen.panel, &s_Seen.tableFaults);
}

// Off the table through the result's leave button and the room's, back in the lobby.
inline void AddBackToTheLobby(ClientRun& run)
{
    // The button that leaves the seat: the second of table A's panel, the third elsewhere.
    run.ThenTap(TablePrefabNames::kResultButtons[PlayedKind().letter == 'A' ? 1 : 2]);
    run.Then("the room", [](ClientRun&) {
        const std::string scene = Engine().LoadedLevelName();
        return (scene == C::kRoomScene || scene == C::kMatchRoomScene) && NamedObject(C::kRoomLeaveButton);
    }, 20.0);
    run.Then("forget the table", [](ClientRun&) {
        s_Table = nullptr;
        return true;
    });
    run.ThenTap(C::kRoomLeaveButton);
    run.ThenTapWhenShown(C::InstanceName(C::kConfirmBoxName), C::kBoxOkButton, 3.0);
    run.Then("the lobby", [](ClientRun&) { return Engine().LoadedLevelName() == C::kLobbyScene; }, 20.0);
    run.Then("the lobby's coins", [](ClientRun&) {
        s_Seen.lobbyScore = LabelText(C::kLobbyScore);
        return s_Seen.lobbyScore != "" && s_Seen.lobbyScore != rt::StringToUtf8(GameUtil::MoneyText(kStartScore).get());
    }, 10.0);
}

// Steps a program adds to the road: at the table before it gets ready, and once the result is
// read (before the way back to the lobby). Set by the program before its run.
struct RoadExtras
{
    std::function<void(ClientRun&)> atTable, afterResult;
};
inline RoadExtras& Extras()
{
    static RoadExtras extras;
    return extras;
}

inline void AddRoad(ClientRun& run)
{
    const RulesKind& kind = PlayedKind();
    run.screen = kLandscapeScreen;
    // These roads read the lobby and the tables in Chinese, the game's own language; the other
    // tables' walks read English.
    run.language = TextTable::kLanguages[0];
    run.configure = [&kind](gs::ScriptConfig& config) {
        if (kind.matchRoom)
            gs::AddTableARoom(config, 1); // a match of one round: its next-round button leads to the room
        config.round = kind.botWinsFirst ? BotWinRound() : ClaimRound();
    };
    ThenLogInToLobby(run, "player", "secret");
    ThenTapIntoGame(run, kind.gameKind, kind.matchRoom);
    run.Then("at the table", [&kind](ClientRun&) {
        rt::Ref<TableController> table = TableOf(kind.letter);
        if (Engine().LoadedLevelName() != kind.scene || !table || !NamedObject(kReadyButton))
            return false;
        s_Table = table;
        return true;
    }, 30.0);
    if (Extras().atTable)
        Extras().atTable(run);
    run.Then("the table asks for its frame info", [](ClientRun& r) { return r.ServerReceived(401, 1) > 0; }, 5.0);
    run.ThenTap(kReadyButton);
    run.Then("the round is dealt", InThePlay, 15.0);
    if (kind.botWinsFirst)
        AddBotWin(run);
    AddClaim(run);
    if (Extras().afterResult)
        Extras().afterResult(run);
    AddBackToTheLobby(run);
}

class TableRules : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) { AddRoad(run); }, 400.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableRules, EveryStepFinished)
{
    EXPECT_TRUE(s_Seen.scripted) << "the deck holds the deal";
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The banker's first play completes the own hand: the claim popup draws exactly the winning cards
// (at C the wild card among them); B's prompt draws none.
TEST_F(TableRules, TheClaimOfferDrawsTheWinningHand)
{
    if (PlayedKind().letter == 'B')
    {
        EXPECT_TRUE(s_Seen.claimShown.empty());
        return;
    }
    std::vector<int32_t> winning(PlayedKind().ownHand.begin(), PlayedKind().ownHand.end());
    winning.push_back(kWinning);
    std::sort(winning.begin(), winning.end());
    EXPECT_EQ(s_Seen.claimShown, winning);
    if (PlayedKind().letter == 'C')
    {
        EXPECT_EQ(std::count(s_Seen.claimShown.begin(), s_Seen.claimShown.end(), 0x31), 1);
    }
}

// The confirm sends the claim; the server's round has the own win with the rules' scores: two
// flagged cards are three units, 300 from each other seat. At B, after the banker's win the own
// seat paid for, the list books the own claim a win: a gain, its points, the win word.
TEST_F(TableRules, TheConfirmWinsTheRoundWithTheRulesScores)
{
    ASSERT_EQ(s_Seen.claims.size(), 1u);
    EXPECT_EQ(s_Seen.claims[0].size(), PlayedKind().letter == 'C' ? 5u : 2u);
    const Result& won = s_Seen.won;
    ASSERT_FALSE(won.changes.empty());
    if (PlayedKind().letter == 'B')
    {
        EXPECT_EQ(s_Seen.winnersAtOwnWin, (std::vector<uint16_t>{1, 0})) << "the banker's dealt win came first";
        EXPECT_EQ(won.winner, 1);
        EXPECT_GE(won.changes[0], PlayedKind().won) << "a gain, whoever wins after it";
        // The own win empties the hand; the bots play on; the list sums every win.
        EXPECT_EQ(s_Seen.handAfterOwnWin, 0);
        EXPECT_GT(s_Seen.playsAtEnd, s_Seen.playsAtOwnWin);
        ASSERT_FALSE(won.rows.empty());
        ASSERT_GE(won.rows[0].size(), 4u);
        EXPECT_EQ(won.rows[0][1], std::to_string(won.changes[0]));
        EXPECT_EQ(won.rows[0][2], "17") << "the own win's points";
        EXPECT_EQ(won.rows[0][3], Shown(SettlementListPopup::kWinWord));
        return;
    }
    EXPECT_EQ(won.winner, 0);
    EXPECT_EQ(won.changes[0], PlayedKind().won);
    const size_t payers = won.changes.size() - 1;
    EXPECT_EQ(PlayedKind().won, int64_t(300 * payers));
    for (uint16_t chair = 0; chair < won.rows.size(); ++chair)
    {
        SCOPED_TRACE(chair);
        ASSERT_GE(won.rows[chair].size(), 4u);
        EXPECT_EQ(won.rows[chair][1], std::to_string(won.changes[chair]));
        EXPECT_EQ(won.rows[chair][3], chair == 0                       ? Shown(RoundResultPanel::kWinnerTag)
                                      : chair == won.rows.size() - 1 ? Shown(RoundResultPanel::kSecondTag)
                                                                     : "");
    }
    EXPECT_EQ(won.count, "3") << "the second footer: the units";
    EXPECT_NE(won.total.find(std::to_string(PlayedKind().won)), std::string::npos) << won.total;
    std::vector<int32_t> winning(PlayedKind().ownHand.begin(), PlayedKind().ownHand.end());
    winning.push_back(kWinning);
    std::sort(winning.begin(), winning.end());
    EXPECT_EQ(won.handShown, winning) << "the panel draws the winner's cards, the flagged ones flagged";
}

// The scores move the coins: the own seat's score label at once, the lobby's coins back there.
TEST_F(TableRules, TheScoresMoveTheCoins)
{
    ASSERT_FALSE(s_Seen.won.changes.empty());
    const int64_t lost = s_Seen.lost.changes.empty() ? 0 : s_Seen.lost.changes[0];
    const int64_t expected = kStartScore + lost + s_Seen.won.changes[0];
    EXPECT_EQ(s_Seen.won.ownScore, rt::StringToUtf8(GameUtil::MoneyText(expected).get()));
    EXPECT_EQ(s_Seen.lobbyScore, rt::StringToUtf8(GameUtil::MoneyText(expected).get())) << "coins read as at the table";
}

// The result read at rest: the table's parts on the screen and apart (the kit's own check of the
// screen ran before it, its faults among the failures), and as the project's reference shows it.
TEST_F(TableRules, TheResultReadsWholeAndLooksAsTheProjectMadeIt)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    ASSERT_FALSE(s_Seen.panel.frame.empty());
    table_reading::ExpectTableLikeReference(s_Seen.panel, PlayedKind().reference, "OLVEX_WRITE_TABLE_RULES_CAPTURE");
}

// Table D's first round: the tapped card is the one chair 1 waits for; the bot claims it and wins.
TEST_F(TableRules, ABotWinsOnTheOwnTappedPlay)
{
    if (!PlayedKind().botWinsFirst)
        GTEST_SKIP() << "table D's road";
    ASSERT_FALSE(s_Seen.plays.empty());
    EXPECT_EQ(s_Seen.plays.front(), (std::vector<uint8_t>{kBotsNeed}));
    const Result& lost = s_Seen.lost;
    EXPECT_EQ(lost.winner, 1);
    ASSERT_EQ(lost.changes.size(), 3u);
    EXPECT_EQ(lost.changes, (std::vector<int64_t>{-100, 200, -100})) << "no flagged card: one unit";
    ASSERT_EQ(lost.rows.size(), 3u);
    EXPECT_EQ(lost.rows[0][1], "-100");
    EXPECT_EQ(lost.rows[1][3], Shown(RoundResultPanel::kWinnerTag));
    EXPECT_EQ(lost.rows[0][3], Shown(RoundResultPanel::kSecondTag)) << "the own seat dealt the card in";
    EXPECT_EQ(lost.ownScore, rt::StringToUtf8(GameUtil::MoneyText(kStartScore - 100).get()));
}
} // namespace playthrough::table_rules
