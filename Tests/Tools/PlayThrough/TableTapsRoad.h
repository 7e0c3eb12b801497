#pragma once
// Taps on the own hand at a table of one kind, shared by the programs of the TableTaps folders (one
// kind each: the engine starts once per process). The player logs on, enters the kind's room (table
// A: through the match room), the table gets ready and the loopback server deals a seeded round in
// which nobody melds or wins (QuietDeck.h); the bots act on the server's clock. On each own turn a
// finger goes down on one card of a hand column where the player sees it (inside its drawn face and
// outside every card drawn in front of it) and another presses the play button; the server's log
// then holds the code of the card played, and at the play's echo that card object leaves the hand,
// not another of the same code (columns stack equal cards). The cases, one own turn each: the card
// at the back of a column (drawn highest, only its top edge showing), one in the middle, the one in
// front, another card of the column of the drawn card while that one is selected; then the
// drawn card, which comes up selected: a tap lowers it and hides the play button, a second raises
// it again, and the button plays it.
//
// A program defines PlayedKind() and includes this header once.
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableFinger.h"
#include "Tests/Tools/PlayThrough/TableQuietRoad.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playthrough::table_taps
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;
using table_reading::HandCards;

struct TapsKind
{
    char letter;
    uint16_t gameKind;
    const char* scene;
    bool matchRoom; // table A: reached through the kind's match room
    int32_t columnCards; // the fewest cards of the column tapped (B's hands are small: two)
    // The program's world, when it differs.
    std::function<void(gs::ScriptConfig&)> configure;
};
// The kind the program plays; each program defines it.
const TapsKind& PlayedKind();

inline constexpr uint64_t kSeed = 17;
inline constexpr int32_t kBotPauseMs = 400;
inline constexpr const char* kPlayButton = "PlayButton";

// Where in its column the tapped card stands.
enum class Place
{
    Back,   // drawn highest and furthest back: only its top edge shows
    Middle, // half covered from below, its top edge showing
    Front,  // drawn lowest, whole
    // In the column of the drawn card, which is selected (the column spread), another card: the
    // middle one of the others
    BesideDrawn,
};
inline const char* PlaceName(Place place)
{
    return place == Place::Back     ? "the back card"
           : place == Place::Middle ? "a middle card"
           : place == Place::Front  ? "the front card"
                                    : "a card beside the selected drawn card";
}
inline constexpr Place kPlaces[] = {Place::Back, Place::Middle, Place::Front, Place::BesideDrawn};

// What one tap of a card kept.
struct Tapped
{
    int32_t code = 0;        // the card the finger went down on
    int32_t columnCards = 0; // how many cards its column held
    std::string hit;         // the object the finger's ray met
    bool hitIt = false;      // and whether that was the card
    int32_t selected = 0;    // the code of the card selected after the tap (0: none)
    bool selectedIt = false; // whether that was the card
    bool markedAlone = false; // the card alone shows the selection mark then
    std::vector<uint8_t> played; // the payload of the 400/1 the server received
    bool cardGone = false;   // the tapped card object left the hand at the play's echo
    std::vector<int32_t> left; // the codes that left the hand then
};

struct Seen
{
    RunResult run;
    Tapped taps[4];                  // by Place
    int32_t drawn = 0;               // the drawn card of the last own turn
    bool drawnCameSelected = false, playShownAtFirst = false;
    bool drawnSelectedAfterFirstTap = true, playShownAfterFirstTap = true;
    bool drawnSelectedAfterSecondTap = false, playShownAfterSecondTap = false;
    int32_t marksAfterFirstTap = -1;     // how many cards show the selection mark
    bool markedAloneAfterSecondTap = false; // the drawn card alone shows it
    std::vector<uint8_t> drawnPlayed;
    bool drawnGone = false;
    std::vector<int32_t> drawnLeft;
    std::vector<std::string> violations; // what the server refused
};
inline Seen s_Seen;
inline rt::Handle<TableController> s_Table;

// What the player sees of a card, and where a finger touches it: TableFinger.h.
using finger::Named;
using finger::SeenPointOf;

// ---- The cards to tap ----

// The numbered column with the most cards (at least the kind's fewest); null without one.
inline GO FullestColumn()
{
    GO best;
    int32_t most = PlayedKind().columnCards - 1;
    for (int32_t c = 1; c <= 8; ++c)
        if (GO column = NamedObject(TC::kColumnPrefix + std::to_string(c)); column && column->get_transform()->get_childCount() > most)
        {
            best = column;
            most = column->get_transform()->get_childCount();
        }
    return best;
}

// The column the place's card is taken from: the fullest numbered one (at least the kind's fewest
// cards), or the selected drawn card's (at least two); null without one.
inline GO ColumnFor(Place place)
{
    if (place != Place::BesideDrawn)
        return FullestColumn();
    GO drawn = s_Table->selectedCard;
    rt::Ref<OlvexEngine::Transform> parent = drawn ? drawn->get_transform()->get_parent() : nullptr;
    return parent && parent->get_childCount() >= 2 ? parent->get_gameObject() : nullptr;
}

// The card at that place in the column, by the heights the layout gave them (beside the drawn card:
// the middle one of the others); a wild card, which no play sends, is never picked; null when the
// column holds none but it.
inline GO CardAt(const GO& column, Place place)
{
    std::vector<GO> cards;
    rt::Ref<OlvexEngine::Transform> t = column->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        if (place != Place::BesideDrawn || t->GetChild(i)->get_gameObject().get() != s_Table->selectedCard.get())
            cards.push_back(t->GetChild(i)->get_gameObject());
    std::sort(cards.begin(), cards.end(), [](const GO& a, const GO& b) {
        return a->get_transform()->get_localPosition().y > b->get_transform()->get_localPosition().y;
    });
    const size_t at = place == Place::Back ? 0 : place == Place::Front ? cards.size() - 1 : cards.size() / 2;
    for (size_t k = 0; k < cards.size(); ++k)
    {
        // From the wanted place toward the middle.
        const size_t i = at <= cards.size() / 2 ? at + k : at - k;
        if (i < cards.size() && cards[i]->GetComponent<HandCardView>()->GetCode() != TC::kWildCode)
            return cards[i];
    }
    return nullptr;
}

inline int32_t SelectedCode()
{
    GO selected = s_Table->selectedCard;
    return selected ? selected->GetComponent<HandCardView>()->GetCode() : 0;
}

// The hand cards that show the selection mark.
inline std::vector<GO> MarkedCards()
{
    std::vector<GO> marked;
    for (const GO& card : HandCards())
        if (card->get_transform()->FindChild(rt::NewStringUtf8(C::kSelectionMarkName)))
            marked.push_back(card);
    return marked;
}

inline bool MarkedAlone(const rt::Handle<OlvexEngine::GameObject>& card)
{
    const std::vector<GO> marked = MarkedCards();
    return marked.size() == 1 && marked.front().get() == card.get();
}

inline bool PlayShown()
{
    GO button = s_Table->playButton;
    return button && button->get_activeInHierarchy();
}

// The own turn with the table at rest: the server waits for the own play, the table knows it, and
// no card moves.
inline void ThenOwnTurn(ClientRun& run, const std::string& what)
{
    run.Then(what + ": the own turn", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        return round && round->Waiting() == gs::RoundWait::OwnPlay && s_Table->ownTurn &&
               table_reading::CardsAtRest();
    }, 30.0);
}

// Three frames on, which a finger's touch takes to reach the toolkit (the shell hands it over at
// the next frame) and the controller to answer.
inline void ThenFramesPass(ClientRun& run, const std::string& what)
{
    auto frames = std::make_shared<int>(0);
    run.Then(what + ": three frames on", [frames](ClientRun&) { return ++*frames > 3; });
}

// The hand's codes, sorted.
inline std::vector<int32_t> HandCodes()
{
    std::vector<int32_t> codes;
    for (const GO& card : HandCards())
        codes.push_back(card->GetComponent<HandCardView>()->GetCode());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The play button pressed: the payload of the play the server received, and, once the table has
// the play's echo (the card object gone, or five seconds on), whether `card` left the hand and
// the codes that did.
inline void ThenPlayAndRead(ClientRun& run, const std::string& what,
                            std::shared_ptr<rt::Handle<OlvexEngine::GameObject>> card, std::vector<uint8_t>* played,
                            bool* gone, std::vector<int32_t>* left)
{
    auto before = std::make_shared<size_t>(0);
    auto hand = std::make_shared<std::vector<int32_t>>();
    run.Then(what + ": the plays before", [before, hand](ClientRun& r) {
        *before = r.ServerPayloads(400, 1).size();
        *hand = HandCodes();
        return true;
    });
    run.ThenTap(kPlayButton);
    run.Then(what + ": the server has the play", [before, played](ClientRun& r) {
        const std::vector<std::vector<uint8_t>> plays = r.ServerPayloads(400, 1);
        if (plays.size() <= *before)
            return false;
        *played = plays.back();
        return true;
    });
    auto since = std::make_shared<double>(-1.0);
    run.Then(what + ": the card leaves the hand", [card, hand, gone, left, since](ClientRun& r) {
        if (*since < 0.0)
            *since = r.Now();
        *gone = !OlvexEngine::Object::op_Implicit(card->get());
        if (!*gone && r.Now() - *since < 5.0)
            return false;
        const std::vector<int32_t> now = HandCodes();
        left->clear();
        std::set_difference(hand->begin(), hand->end(), now.begin(), now.end(), std::back_inserter(*left));
        return true;
    }, 10.0);
}

// One own turn: a finger on the card at `place` of its column where it shows, then on the play
// button.
inline void ThenTapCardAndPlay(ClientRun& run, Place place)
{
    const std::string what = PlaceName(place);
    Tapped* tapped = &s_Seen.taps[int(place)];
    auto card = std::make_shared<rt::Handle<OlvexEngine::GameObject>>();
    ThenOwnTurn(run, what);
    run.Then(what + ": the card", [place, tapped, card](ClientRun& r) {
        GO column = ColumnFor(place);
        GO at = column ? CardAt(column, place) : nullptr;
        if (!at)
        {
            r.note = "no column for it";
            return false;
        }
        *card = at;
        tapped->code = at->GetComponent<HandCardView>()->GetCode();
        tapped->columnCards = column->get_transform()->get_childCount();
        return true;
    });
    run.ThenTapAt(what, [card, tapped](ClientRun& r, Point* point) {
        GO hit;
        if (!card->get() || !SeenPointOf(r, GO(card->get()), point, &hit))
            return false;
        tapped->hit = Named(hit);
        tapped->hitIt = hit.get() == card->get();
        return true;
    });
    ThenFramesPass(run, what);
    run.Then(what + ": the card selected", [tapped, card](ClientRun&) {
        tapped->selected = SelectedCode();
        tapped->selectedIt = s_Table->selectedCard.get() == card->get();
        tapped->markedAlone = MarkedAlone(*card);
        return true;
    });
    ThenPlayAndRead(run, what, card, &tapped->played, &tapped->cardGone, &tapped->left);
}

// The last own turn: the drawn card comes selected; a finger on it lowers it, another raises it
// again, and the play button plays it.
inline void ThenTapDrawnCard(ClientRun& run)
{
    auto card = std::make_shared<rt::Handle<OlvexEngine::GameObject>>();
    ThenOwnTurn(run, "the drawn card");
    run.Then("the drawn card, selected", [card](ClientRun&) {
        GO selected = s_Table->selectedCard;
        s_Seen.drawnCameSelected = bool(selected);
        s_Seen.playShownAtFirst = PlayShown();
        if (!selected)
            return true;
        *card = selected;
        s_Seen.drawn = SelectedCode();
        return true;
    });
    auto where = [card](ClientRun& r, Point* point) {
        GO hit;
        return card->get() && SeenPointOf(r, GO(card->get()), point, &hit);
    };
    run.ThenTapAt("the drawn card", where);
    ThenFramesPass(run, "the drawn card");
    run.Then("the drawn card after a tap", [card](ClientRun&) {
        s_Seen.drawnSelectedAfterFirstTap = card->get() && s_Table->selectedCard.get() == card->get();
        s_Seen.playShownAfterFirstTap = PlayShown();
        s_Seen.marksAfterFirstTap = int32_t(MarkedCards().size());
        return true;
    });
    run.ThenTapAt("the drawn card again", where);
    ThenFramesPass(run, "the drawn card again");
    run.Then("the drawn card after a second tap", [card](ClientRun&) {
        s_Seen.drawnSelectedAfterSecondTap = card->get() && s_Table->selectedCard.get() == card->get();
        s_Seen.playShownAfterSecondTap = PlayShown();
        s_Seen.markedAloneAfterSecondTap = MarkedAlone(*card);
        return true;
    });
    ThenPlayAndRead(run, "the drawn card", card, &s_Seen.drawnPlayed, &s_Seen.drawnGone, &s_Seen.drawnLeft);
}

inline void AddTaps(ClientRun& run, const TapsKind& kind)
{
    // Only taps are checked, no capture: the screen at one pixel a point draws a quarter as much.
    run.screen = kLandscapeScreenAtOnePixel;
    ThenAtQuietTable(run, {kind.letter, kind.gameKind, kind.scene, kind.matchRoom, kSeed, kBotPauseMs, kind.configure},
                     [](TableController* table) { s_Table = rt::Ref<TableController>(table); });
    for (Place place : kPlaces)
        ThenTapCardAndPlay(run, place);
    ThenTapDrawnCard(run);
    run.Then("what the server refused", [](ClientRun& r) {
        s_Seen.violations = r.Server()->Violations();
        return true;
    });
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TableTaps : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.run = RunOnce([](ClientRun& run) { AddTaps(run, PlayedKind()); }, 600.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.run.exitCode, 0) << s_Seen.run.error << "\n" << s_Seen.run.log; }
};

TEST_F(TableTaps, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.run.failures)
        ADD_FAILURE() << failure;
    EXPECT_TRUE(s_Seen.violations.empty()) << s_Seen.violations.front();
}

// A finger on the part of a card that shows selects that card, and the play button sends its code:
// at the back, in the middle and in front of a column of stacked cards, and beside the selected
// drawn card in its spread column.
TEST_F(TableTaps, AFingerOnACardOfAColumnSelectsAndPlaysThatCard)
{
    for (Place place : kPlaces)
    {
        const Tapped& tapped = s_Seen.taps[int(place)];
        SCOPED_TRACE(std::string(PlaceName(place)) + " of a column of " + std::to_string(tapped.columnCards) +
                     ", the finger hit " + tapped.hit);
        ASSERT_NE(tapped.code, 0);
        EXPECT_GE(tapped.columnCards, place == Place::BesideDrawn ? 2 : PlayedKind().columnCards);
        EXPECT_TRUE(tapped.hitIt);
        EXPECT_TRUE(tapped.selectedIt) << "selected: the card " << tapped.selected;
        EXPECT_TRUE(tapped.markedAlone) << "the selection mark on the card alone";
        EXPECT_EQ(tapped.played, (std::vector<uint8_t>{uint8_t(tapped.code)}));
        EXPECT_TRUE(tapped.cardGone) << "another card of the hand left it";
        EXPECT_EQ(tapped.left, (std::vector<int32_t>{tapped.code}));
    }
}

// The drawn card comes up selected with the play button shown; a tap on it lowers it and hides the
// button, the next raises it and shows the button again, which plays it.
TEST_F(TableTaps, TheDrawnCardComesSelectedATapLowersItTheNextRaisesItAndPlayPlaysIt)
{
    ASSERT_TRUE(s_Seen.drawnCameSelected);
    EXPECT_TRUE(s_Seen.playShownAtFirst);
    EXPECT_FALSE(s_Seen.drawnSelectedAfterFirstTap);
    EXPECT_FALSE(s_Seen.playShownAfterFirstTap);
    EXPECT_EQ(s_Seen.marksAfterFirstTap, 0);
    EXPECT_TRUE(s_Seen.drawnSelectedAfterSecondTap);
    EXPECT_TRUE(s_Seen.playShownAfterSecondTap);
    EXPECT_TRUE(s_Seen.markedAloneAfterSecondTap);
    EXPECT_EQ(s_Seen.drawnPlayed, (std::vector<uint8_t>{uint8_t(s_Seen.drawn)}));
    EXPECT_TRUE(s_Seen.drawnGone);
    EXPECT_EQ(s_Seen.drawnLeft, (std::vector<int32_t>{s_Seen.drawn}));
}
} // namespace playthrough::table_taps
