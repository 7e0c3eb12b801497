// A play-through of the real client playing a card by finger at table D (kind 333): the road, the
// ready button, a tapped card and the play button, as TablePlayRoad.h describes them, in a round
// whose deal (MidRoundDeck.h) makes the server offer the own seat a meld of the first bot's card
// after that bot's own meld. The bot plays, the option popup opens over the hand in its columns, and a finger
// on its words sends the exact answer (400/3) the server receives and lays as a meld; the popup's
// frame is compared with the project's reference capture. The meld laid, the own seat plays next:
// the finger leaves it, the own clock counts its whole seconds down at the own seat, the only
// clock that counts, and at 0 the table plays by itself, the card the deal expects there (the first
// of its last column). Then the player plays on to the claim and the result as the road goes.
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tests/Tools/PlayThrough/TablePlayRoad.h"

#include <memory>

namespace playthrough::table_play
{
namespace
{
constexpr uint16_t kKind = 333;
constexpr const char* kOption = "PickedOption";

struct Offer
{
    uint64_t seed = 0;       // the deal's; 0: no deal found
    uint8_t card = 0;        // the first bot's card the own seat is offered
    std::vector<int32_t> optionKinds;
    int32_t tapped = 0;      // the option kind the finger pressed
    int answersBefore = -1;
    std::vector<std::vector<uint8_t>> answers; // payloads of 400/3 the server received
    bool popupGone = false;
    gs::RoundWait serverWaits = gs::RoundWait::Bots;
    Capture offered;
};
Offer s_Offer;

// The own clock from the meld to the play it makes when it runs out.
struct OwnClock
{
    std::vector<std::string> shown;  // the seconds the own clock showed, each once, in turn
    std::vector<double> changedAt;   // the game's time each of them was first seen
    // The game's time of the frame before each was seen: it came after that. A loaded machine's
    // frame can be a tenth of a second long.
    std::vector<double> changedAfter;
    double lastSeenAt = -1.0;
    std::vector<std::string> faults; // what was wrong at a frame: another clock counting, the own off screen
    int playsBefore = -1;
    double zeroAt = -1.0;            // when it first showed 0
    double zeroAfter = -1.0;         // and the frame before
    bool upAtZero = true;            // it was still up then
    std::string shownAtPlay = "(not read)"; // what it showed when the server had the table's play
    std::vector<uint8_t> played;            // the table's play
    double playedAt = -1.0;
};
OwnClock s_Clock;

// The deal (the road's, MidRoundDeck.h) lets the first bot's card after its meld be offered to the
// own seat (chair 0 of three, the banker) as a meld of three.
void ExpectOffer(gs::ScriptConfig&)
{
    if (!s_Deal)
        return;
    s_Offer.seed = s_Deal->script.seed;
    s_Offer.card = PlayedTable().offerCard;
}

void AddOffer(ClientRun& run)
{
    run.Then("the first bot plays", [](ClientRun& r) { return r.Script()->ContinueBots(r.RoomConnection()); });
    run.Then("the option popup", [](ClientRun& r) {
        GO popup = NamedObject(TC::kUpgradePopupName);
        if (!popup)
            return false;
        s_Offer.answersBefore = r.ServerReceived(400, 3);
        rt::Ref<OlvexEngine::Transform> entries = popup->GetComponent<ClaimOptionsPanel>()->optionsRoot->get_transform();
        for (int32_t i = 0; i < entries->get_childCount(); ++i)
        {
            GO entry = entries->GetChild(i)->get_gameObject();
            const int32_t kind = entry->GetComponent<ClaimOptionButton>()->optionKind;
            s_Offer.optionKinds.push_back(kind);
            // The meld of two: every offer of this round holds it.
            if (kind == 1)
            {
                s_Offer.tapped = kind;
                entry->set_name(rt::NewStringUtf8(kOption));
            }
        }
        return s_Offer.tapped != 0;
    }, 5.0);
    ThenReadTable(run, "the hand under the open popup", 2, &s_Offer.offered);
    run.ThenTap(kOption);
    run.Then("the server receives the answer", [](ClientRun& r) {
        s_Offer.answers = PayloadsOf(r, 400, 3);
        if (s_Offer.answers.empty())
            return false;
        s_Offer.popupGone = !NamedObject(TC::kUpgradePopupName);
        if (std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection()))
            s_Offer.serverWaits = round->Waiting();
        s_Clock.playsBefore = int(PayloadsOf(r, 400, 1).size());
        return true;
    }, 5.0);
    // Frame by frame until the server has the table's own play (the step's limit is in the run's
    // seconds, which pass faster than the game's own).
    run.Then("the own clock runs out and the table plays", [](ClientRun& r) {
        GO own = (*s_Table->seatViews)[0];
        rt::Ref<TurnCountdown> clock = own->GetComponent<TurnCountdown>();
        rt::Ref<UILabel> label = clock->labelObject->GetComponent<UILabel>();
        const std::string text = label->GetText() ? rt::StringToUtf8(label->GetText().get()) : std::string();
        const double now = OlvexEngine::Time::get_time();
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        r.note = "the clock " + std::string(own->get_activeInHierarchy() ? "shows " : "hidden at ") + text +
                 ", the server waits " + std::to_string(round ? int(round->Waiting()) : -1) + ", shown";
        for (const std::string& t : s_Clock.shown)
            r.note += " " + t;
        const double before = s_Clock.lastSeenAt;
        s_Clock.lastSeenAt = now;
        if (text == "0" && s_Clock.zeroAt < 0.0)
        {
            s_Clock.zeroAt = now;
            s_Clock.zeroAfter = before;
            s_Clock.upAtZero = own->get_activeInHierarchy();
        }
        if (int(PayloadsOf(r, 400, 1).size()) > s_Clock.playsBefore)
        {
            s_Clock.shownAtPlay = text;
            s_Clock.played = PayloadsOf(r, 400, 1).back();
            s_Clock.playedAt = now;
            return true;
        }
        if (!own->get_activeInHierarchy())
            return false; // not begun yet, or run out
        if (s_Clock.shown.empty() || s_Clock.shown.back() != text)
        {
            s_Clock.shown.push_back(text);
            s_Clock.changedAt.push_back(now);
            s_Clock.changedAfter.push_back(before);
        }
        for (int32_t i = 1; i < s_Table->seatViews->Length(); ++i)
            if ((*s_Table->seatViews)[i]->get_activeInHierarchy() &&
                (*s_Table->seatViews)[i]->GetComponent<TurnCountdown>()->remaining > 0 &&
                s_Clock.faults.size() < 5)
                s_Clock.faults.push_back("the clock of seat " + std::to_string(i + 1) + " counts at " + text);
        TablePart at{"the own clock"};
        AddWidgets(own, &at);
        TablePart panel{"the own seat"};
        if (GO seat = NamedObject(TC::kSeatPrefix + std::string("1")))
            AddWidgets(seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild))->get_gameObject(), &panel);
        if ((at.Empty() || at.x0 < panel.x0 || at.x1 > panel.x1 || at.y0 < panel.y0 || at.y1 > panel.y1) &&
            s_Clock.faults.size() < 5)
            s_Clock.faults.push_back("the own clock is not shown on the own seat at " + text);
        return false;
    }, 120.0);
}
} // namespace

const TableKind& PlayedKind()
{
    static const TableKind kind{'D', kKind, C::kTableSceneD, false, 26, ExpectOffer, AddOffer};
    return kind;
}

namespace
{
TEST_F(TablePlay, TheServerOffersTheFirstBotsCardAndAFingerOnTheOptionSendsItsExactAnswer)
{
    ASSERT_NE(s_Offer.seed, 0u) << "no deal offers the meld";
    EXPECT_EQ(s_Offer.optionKinds.front(), 1);
    EXPECT_EQ(s_Offer.answersBefore, 0);
    EXPECT_EQ(s_Offer.answers, (std::vector<std::vector<uint8_t>>{{uint8_t(s_Offer.tapped), s_Offer.card}}));
    EXPECT_TRUE(s_Offer.popupGone);
    EXPECT_EQ(s_Offer.serverWaits, gs::RoundWait::OwnPlay) << "the meld is laid and the own seat plays next";
}

// The own clock counts down at the own seat in whole seconds, a second of the game's time apart,
// from the first it shows (21 of 22) to 1; no other seat's clock counts meanwhile. A second after
// 1 it shows 0 and hides, and the table's play goes out then, not before: the server has it only
// after the clock showed 0.
TEST_F(TablePlay, TheOwnClockCountsWholeSecondsAtTheOwnSeatAndPlaysAtZero)
{
    for (const std::string& fault : s_Clock.faults)
        ADD_FAILURE() << fault;
    const int32_t seconds = s_Table ? s_Table->Policy().clockSeconds : TableControllerD::kPolicy.clockSeconds;
    std::vector<std::string> expected;
    for (int32_t left = seconds - 1; left >= 1; --left)
        expected.push_back(std::to_string(left));
    EXPECT_EQ(s_Clock.shown, expected);
    // A second apart, within the frames each change was seen between.
    auto expectSecondApart = [](double earlierAfter, double earlierAt, double laterAfter, double laterAt,
                                const std::string& what) {
        EXPECT_LE(laterAfter - earlierAt, 1.0 + 0.02) << what;
        EXPECT_GE(laterAt - earlierAfter, 1.0 - 0.02) << what;
    };
    ASSERT_EQ(s_Clock.changedAfter.size(), s_Clock.changedAt.size());
    for (size_t i = 1; i < s_Clock.changedAt.size(); ++i)
        expectSecondApart(s_Clock.changedAfter[i - 1], s_Clock.changedAt[i - 1], s_Clock.changedAfter[i],
                          s_Clock.changedAt[i], "before " + s_Clock.shown[i]);
    ASSERT_FALSE(s_Clock.changedAt.empty());
    ASSERT_GT(s_Clock.zeroAt, 0.0) << "the clock never showed 0";
    expectSecondApart(s_Clock.changedAfter.back(), s_Clock.changedAt.back(), s_Clock.zeroAfter, s_Clock.zeroAt,
                      "0 comes a second after 1");
    EXPECT_FALSE(s_Clock.upAtZero) << "the clock hides as it runs out";
    EXPECT_EQ(s_Clock.shownAtPlay, "0");
    EXPECT_GE(s_Clock.playedAt, s_Clock.zeroAt);
    EXPECT_LT(s_Clock.playedAt - s_Clock.zeroAt, 0.5) << "the play goes out as the clock runs out";
    EXPECT_EQ(s_Clock.played, (std::vector<uint8_t>{PlayedTable().clockPlays})) << "the first card of the last column";
}

// The hand in its columns under the open option popup, its options in words over their card
// stacks.
TEST_F(TablePlay, TheOfferMatchesItsReferenceCapture)
{
    table_reading::ExpectTableLikeReference(s_Offer.offered, "table_d_offer.png", "OLVEX_WRITE_TABLE_OFFER_CAPTURE");
}
} // namespace
} // namespace playthrough::table_play
