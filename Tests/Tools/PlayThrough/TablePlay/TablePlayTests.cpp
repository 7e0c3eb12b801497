// A play-through of the real client playing a card by finger at table D (kind 333): the road, the
// ready button, a tapped card and the play button, as TablePlayRoad.h describes them, in a round
// whose deal makes the server offer the own seat a meld of the first bot's card whatever card the
// finger played. The table after the play is read back from the presented frame; then the bot
// plays, the option popup opens over the hand in its columns, and a finger on its option sends
// the exact answer (400/3) the server receives and lays as a meld. Both frames are compared with
// the project's reference captures.
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Runtime/EngineAPI/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TablePlayRoad.h"

#include <memory>

namespace playthrough::table_play
{
namespace
{
constexpr uint16_t kKind = 333;
constexpr int kWidth = 320, kHeight = 480;
constexpr const char* kOption = "PickedOption";

struct Offer
{
    uint64_t seed = 0;       // the deal's seed
    uint8_t card = 0;        // the first bot's card the own seat is offered
    std::vector<int32_t> optionKinds;
    int32_t tapped = 0;      // the option kind the finger pressed
    int answersBefore = -1;
    std::vector<std::vector<uint8_t>> answers; // payloads of 400/3 the server received
    bool popupGone = false;
    gs::RoundWait serverWaits = gs::RoundWait::Bots;
    Capture played, offered;
};
Offer s_Offer;

// A deal in which the first bot's card is offered to the own seat (chair 0 of three, the banker)
// as a meld after any card of its hand: the own seat holds three 0x2C and pairs of values no bot
// holds two of; chair 1 holds seven triples and two pairs and draws the fourth 0x2C first, the one
// card it can spare; chair 2 holds no 0x2C. The server's own round, played ahead, checks it.
void ScriptOfferDeck(gs::ScriptConfig& config)
{
    gs::RoundScript& script = config.round;
    script.offers = true;
    script.deck.hands[0] = {0x2C, 0x2C, 0x2C, 0x23, 0x23, 0x29};
    for (uint8_t code = 0x01; code <= 0x0A; ++code)
        script.deck.hands[0].insert(script.deck.hands[0].end(), 2, code);
    script.deck.hands[1] = {0x2A, 0x2A, 0x2B, 0x2B};
    script.deck.hands[2] = {};
    for (uint8_t code : {0x21, 0x22, 0x24, 0x25, 0x26, 0x27, 0x28})
    {
        script.deck.hands[1].insert(script.deck.hands[1].end(), 3, code);
        script.deck.hands[2].insert(script.deck.hands[2].end(), 2, code);
    }
    for (uint8_t code : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x23})
        script.deck.hands[2].push_back(code);
    script.deck.wall = {0x2C};
    gs::RoundScript ahead = script;
    ahead.botPauseMs = kBotsWait;
    gs::TableRound round(kKind, {0, 1, 2}, 0, 1, ahead);
    round.Start();
    bool always = round.DeckProblem().empty() && round.Waiting() == gs::RoundWait::OwnPlay;
    for (uint8_t code : round.HandOf(0))
    {
        if (!always)
            break;
        gs::TableRound played = round;
        gs::Refusal refusal;
        played.Play(code, &refusal);
        played.Continue();
        always = refusal.Empty() && played.Waiting() == gs::RoundWait::OwnOffer && (played.Offered() & 0x01) != 0 &&
                 played.OfferedCard() == 0x2C;
    }
    if (always)
    {
        s_Offer.seed = script.seed;
        s_Offer.card = 0x2C;
    }
}

// `seconds` of the game's time for the card's spin or the popup to settle, then the frame (the
// run's seconds are frames, which may come faster or slower than the game's).
void Settle(ClientRun& run, const char* what, double seconds, Capture* into)
{
    run.Then(what, [into, seconds, start = std::make_shared<double>(-1.0)](ClientRun& r) {
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        if (now < *start + seconds || !ReadCapture(r, into))
            return false;
        BlankOwnClock(r, into);
        return true;
    }, 10.0 * seconds + 2.0);
}

void AddOffer(ClientRun& run)
{
    // The played card spins for two seconds once it is shown; the capture waits until it lies still.
    Settle(run, "the table after the play", 4.0, &s_Offer.played);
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
    Settle(run, "the hand under the open popup", 0.5, &s_Offer.offered);
    run.ThenTap(kOption);
    run.Then("the server receives the answer", [](ClientRun& r) {
        s_Offer.answers = PayloadsOf(r, 400, 3);
        if (s_Offer.answers.empty())
            return false;
        s_Offer.popupGone = !NamedObject(TC::kUpgradePopupName);
        if (std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection()))
            s_Offer.serverWaits = round->Waiting();
        return true;
    }, 5.0);
}
} // namespace

const TableKind& PlayedKind()
{
    static const TableKind kind{'D', kKind, C::kTableSceneD, false, 26, ScriptOfferDeck, AddOffer};
    return kind;
}

namespace
{
TEST_F(TablePlay, TheServerOffersTheFirstBotsCardAndAFingerOnTheOptionSendsItsExactAnswer)
{
    ASSERT_NE(s_Offer.card, 0) << "the deal does not offer a meld after every play";
    EXPECT_EQ(s_Offer.optionKinds.front(), 1);
    EXPECT_EQ(s_Offer.answersBefore, 0);
    EXPECT_EQ(s_Offer.answers, (std::vector<std::vector<uint8_t>>{{uint8_t(s_Offer.tapped), s_Offer.card}}));
    EXPECT_TRUE(s_Offer.popupGone);
    EXPECT_EQ(s_Offer.serverWaits, gs::RoundWait::OwnPlay) << "the meld is laid and the own seat plays next";
}

// The table after the play (the card in the current-card area, the hand one card shorter), and
// the hand in its columns under the open option popup with its card stacks; the own clock's box
// is left out of both.
TEST_F(TablePlay, ThePlayedTableAndTheOfferMatchTheirReferenceCaptures)
{
    ExpectLikeReference(s_Offer.played, "table_play_played.png", "OLVEX_WRITE_TABLE_PLAY_CAPTURE", kWidth, kHeight);
    ExpectLikeReference(s_Offer.offered, "table_play_offer.png", "OLVEX_WRITE_TABLE_OFFER_CAPTURE", kWidth, kHeight);
}
} // namespace
} // namespace playthrough::table_play
