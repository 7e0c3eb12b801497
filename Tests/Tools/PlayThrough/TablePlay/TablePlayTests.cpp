// A play-through of the real client playing a card by finger at table D (kind 333): the road, the
// ready button, a tapped card and the play button, as TablePlayRoad.h describes them, in a round
// whose seed makes the server offer the own seat a meld of the first bot's card whatever card the
// finger played. The bot plays, the option popup opens over the hand in its columns, and a finger
// on its words sends the exact answer (400/3) the server receives and lays as a meld; the popup's
// frame is compared with the project's reference capture. Then the player plays on to the claim
// and the result as the road goes (the meld took no play: the claim comes after five).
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
constexpr const char* kOption = "PickedOption";

struct Offer
{
    uint64_t seed = 0;       // 0: no seed up to the search's end offers a meld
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

// The first seed whose deal lets the first bot's card be offered to the own seat (chair 0 of
// three, the banker) after any card of its hand: the server's own round, played ahead.
void FindOfferSeed(gs::ScriptConfig& config)
{
    gs::RoundScript script = config.round;
    script.offers = true;
    for (uint64_t seed = 1; seed <= 2000 && s_Offer.seed == 0; ++seed)
    {
        script.seed = seed;
        gs::TableRound round(kKind, {0, 1, 2}, 0, 1, script);
        round.Start();
        bool always = round.Waiting() == gs::RoundWait::OwnPlay;
        uint8_t card = 0;
        for (uint8_t code : round.HandOf(0))
        {
            if (!always)
                break;
            gs::TableRound ahead = round;
            std::string refusal;
            ahead.Play(code, &refusal);
            for (const gs::OutFrame& frame : ahead.Continue())
                if (frame.main == 400 && frame.sub == 101)
                    card = frame.payload[2];
            always = refusal.empty() && ahead.Waiting() == gs::RoundWait::OwnOffer && (ahead.Offered() & 0x01) != 0;
        }
        if (always)
        {
            s_Offer.seed = seed;
            s_Offer.card = card;
        }
    }
    config.round.seed = s_Offer.seed;
    config.round.offers = true;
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
    ThenReadTable(run, "the hand under the open popup", 0.5, &s_Offer.offered);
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
    static const TableKind kind{'D', kKind, C::kTableSceneD, false, 26, FindOfferSeed, AddOffer, 1, 5};
    return kind;
}

namespace
{
TEST_F(TablePlay, TheServerOffersTheFirstBotsCardAndAFingerOnTheOptionSendsItsExactAnswer)
{
    ASSERT_NE(s_Offer.seed, 0u) << "no seed offers a meld after every play";
    EXPECT_EQ(s_Offer.optionKinds.front(), 1);
    EXPECT_EQ(s_Offer.answersBefore, 0);
    EXPECT_EQ(s_Offer.answers, (std::vector<std::vector<uint8_t>>{{uint8_t(s_Offer.tapped), s_Offer.card}}));
    EXPECT_TRUE(s_Offer.popupGone);
    EXPECT_EQ(s_Offer.serverWaits, gs::RoundWait::OwnPlay) << "the meld is laid and the own seat plays next";
}

// The hand in its columns under the open option popup, its options in words over their card
// stacks; the own clock's box is left out.
TEST_F(TablePlay, TheOfferMatchesItsReferenceCapture)
{
    ExpectLikeReference(s_Offer.offered, "table_d_offer.png", "OLVEX_WRITE_TABLE_OFFER_CAPTURE", 568, 320);
}
} // namespace
} // namespace playthrough::table_play
