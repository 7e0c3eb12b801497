// A play-through of the real client at table D (kind 333) through two seeded rounds the loopback
// server plays by the rules (TableDDeals.h), in Chinese, the game's own language. The player logs
// on, enters the kind's room and gets ready.
// - The first round: a finger melds four on the banker's first play; its replacement makes a group
//   of four on the own turn, whose group-choice panel the table's clock lets go (the game's time
//   runs fast meanwhile). The panel closes with the server's empty answer, a finger plays the fourth
//   card, and when a bot plays the card that completes the hand the claim offer shows on top, where
//   a finger on its confirm reaches it. The result books the own win: the winner's tag and a gain.
// - The second round: seven plays in a row offer a meld of three; the second offer is read and
//   compared with the project's reference image (its plates under their cards, none over one),
//   a finger takes each and plays a card no bot wants. With seven melds laid the table is read and
//   compared with its reference: the melds stay clear of the hand and of the seat's marks.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/Tween/HashTween.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Tools/GameServer/TableDDeals.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableFinger.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;
using table_reading::HandCards;

constexpr int32_t kBotsWait = 3600 * 1000; // the bots wait for the test's call
constexpr float kGameTimeScale = 8.0f;     // while the clock runs out on the group offer
constexpr const char* kPlayButton = "PlayButton";
constexpr const char* kReadyButton = "ReadyButton";
constexpr const char* kChosenOption = "ChosenOption";

struct Seen
{
    RunResult result;
    // The first round.
    bool groupOffered = false;           // the group-choice panel on the own turn
    int emptyAnswersAtGroup = 0;         // the own seat's empty answers the server had by then
    int emptyAnswersAfterClock = 0;      // and once the clock let the group go
    bool groupPanelClosed = false;       // no group-choice panel when the turn came back
    int32_t played = 0;                  // the card the own play sent
    bool choicePanelAtClaim = true;      // a group-choice panel still up when the claim showed
    std::string underConfirm = "(not read)"; // what a finger on the claim's confirm reaches
    uint16_t winner = 0xFFFF;
    int64_t ownChange = 0;
    std::vector<std::string> ownRow;
    // The second round.
    Capture meldOffer, sevenMelds;
    std::vector<std::string> plateFaults; // an offer's plate over one of its cards
    std::vector<std::string> tableFaults;
    std::vector<int32_t> melded;          // the cards of the melds the server laid for the own seat
    int32_t meldStacks = -1;              // the own seat's meld row's stacks at the end
    int32_t sparePlayed = 0;              // the card the last play after a meld sent
    std::vector<int32_t> handShown, handHeld; // the own hand as the table shows it and the server holds it
};
Seen s_Seen;
rt::Handle<TableController> s_Table;

gs::RoundScript Paced(gs::RoundScript script)
{
    script.botPauseMs = kBotsWait;
    return script;
}

GO Active(const std::string& name)
{
    GO go = NamedObject(name);
    return go && go->get_activeInHierarchy() ? go : nullptr;
}

// `seconds` of the game's time for what was shown to settle, then `then`.
Step AfterGameSecondsStep(double seconds, Step then)
{
    return [seconds, then, start = std::make_shared<double>(-1.0)](ClientRun& r) {
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        return now >= *start + seconds && then(r);
    };
}

// The own seat's answers to an offer that take nothing (400/2 and 400/3 with a zero kind).
int EmptyAnswers(ClientRun& run)
{
    int count = 0;
    for (uint16_t sub : {2, 3})
        for (const std::vector<uint8_t>& answer : run.ServerPayloads(400, sub))
            count += !answer.empty() && answer[0] == 0 ? 1 : 0;
    return count;
}

// What the round waits on and what the table shows, for a step's note.
std::string StateNote(ClientRun& run)
{
    std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
    std::string note = round ? "the server waits on " + std::to_string(int(round->Waiting())) + ", offers " +
                                   std::to_string(int(round->Offered())) + " of " + std::to_string(int(round->OfferedCard()))
                             : "no round";
    for (const char* name : {TC::kChoicePanelName, TC::kUpgradePopupName, TC::kClaimPopupName, TC::kResultPanelName})
        if (Active(name))
            note += std::string("; ") + name + " up";
    note += s_Table && s_Table->ownTurn ? "; the own turn" : "";
    return note + "; empty answers " + std::to_string(EmptyAnswers(run));
}

// The bots act until the named popup opens; then its entry of `kind` is named for the finger.
Step OfferOpens(const char* popupName, int32_t kind)
{
    return [popupName, kind](ClientRun& r) {
        r.note = StateNote(r);
        GO popup = Active(popupName);
        if (!popup)
        {
            r.Script()->ContinueBots(r.RoomConnection());
            return false;
        }
        rt::Ref<rt::Array<rt::Ref<ClaimOptionButton>>> entries = popup->GetComponentsInChildren<ClaimOptionButton>();
        for (int32_t i = 0; i < entries->Length(); ++i)
            if ((*entries)[i]->optionKind == kind)
            {
                (*entries)[i]->get_gameObject()->set_name(rt::NewStringUtf8(kChosenOption));
                return table_reading::CardsAtRest();
            }
        r.note = "no option of kind " + std::to_string(kind);
        return false;
    };
}

// The own turn in the play, the hand at rest: a finger where the card of `code` shows raises it,
// and the play button plays it; the card leaves the hand.
void ThenPlayByFinger(ClientRun& run, const std::string& what, std::function<int32_t()> code, int32_t* played)
{
    auto chosen = std::make_shared<rt::Handle<OlvexEngine::GameObject>>();
    auto before = std::make_shared<size_t>(0);
    run.Then(what + ": the own turn", [](ClientRun& r) {
        r.note = StateNote(r);
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        return s_Table->ownTurn && s_Table->gameStatus == 102 && round && round->Waiting() == gs::RoundWait::OwnPlay &&
               table_reading::CardsAtRest() && !Active(TC::kChoicePanelName) && !Active(TC::kUpgradePopupName);
    }, 15.0);
    run.ThenTapAt(what + ": a finger on the card", [code, chosen](ClientRun& r, Point* at) {
        const int32_t wanted = code();
        for (const GO& card : HandCards())
        {
            if (card->GetComponent<HandCardView>()->GetCode() != wanted)
                continue;
            GO hit;
            if (finger::SeenPointOf(r, card, at, &hit) && hit.get() == card.get())
            {
                *chosen = card;
                return true;
            }
        }
        r.note = "no card " + std::to_string(wanted) + " a finger reaches";
        return false;
    });
    run.Then(what + ": the card is raised", [chosen](ClientRun&) {
        return s_Table->selectedCard.get() == chosen->get() && s_Table->playButton &&
               s_Table->playButton->get_activeInHierarchy();
    });
    run.Then(what + ": the plays so far", [before](ClientRun& r) {
        *before = r.ServerPayloads(400, 1).size();
        return true;
    });
    run.ThenTap(kPlayButton);
    run.Then(what + ": the play reaches the server", [before, played](ClientRun& r) {
        const std::vector<std::vector<uint8_t>> plays = r.ServerPayloads(400, 1);
        if (plays.size() <= *before)
            return false;
        *played = plays.back().empty() ? 0 : plays.back()[0];
        return true;
    });
}

// The group let go on the own turn, the fourth card played, the claim that follows confirmed.
void AddGroupLetGo(ClientRun& run)
{
    run.Then("the meld offer on the banker's play", OfferOpens(TC::kUpgradePopupName, 2), 15.0);
    run.ThenTap(kChosenOption);
    run.Then("the group offer on the own turn", [](ClientRun& r) {
        r.note = StateNote(r);
        if (!Active(TC::kChoicePanelName))
            return false;
        s_Seen.groupOffered = true;
        s_Seen.emptyAnswersAtGroup = EmptyAnswers(r);
        TimeManagerInstance()->SetTimeScale(kGameTimeScale);
        return true;
    }, 10.0);
    run.Then("the clock lets the group go", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        r.note = StateNote(r);
        if (EmptyAnswers(r) == s_Seen.emptyAnswersAtGroup || !round || round->Offered() != 0 || !s_Table->ownTurn)
            return false;
        // The clock of the play runs again at the game's own pace.
        TimeManagerInstance()->SetTimeScale(1.0f);
        s_Seen.emptyAnswersAfterClock = EmptyAnswers(r);
        return true;
    }, 30.0);
    run.Then("the server's empty answer closes the panel", AfterGameSecondsStep(0.5, [](ClientRun&) {
        s_Seen.groupPanelClosed = !Active(TC::kChoicePanelName);
        return true;
    }), 10.0);
    ThenPlayByFinger(run, "the fourth card", [] { return int32_t(gs::test::kGroupLetGoValue); }, &s_Seen.played);
    run.Then("the claim offer", [](ClientRun& r) {
        r.note = StateNote(r);
        GO popup = Active(TC::kClaimPopupName);
        if (!popup || !table_reading::CardsAtRest())
        {
            r.Script()->ContinueBots(r.RoomConnection());
            return false;
        }
        s_Seen.choicePanelAtClaim = Active(TC::kChoicePanelName) != nullptr;
        s_Seen.underConfirm = ObjectUnder(TablePrefabNames::kConfirmButton);
        return true;
    }, 20.0);
    run.ThenTap(TablePrefabNames::kConfirmButton);
    run.ThenWaitForObject(TC::kResultPanelName, 10.0);
    run.Then("the result", AfterGameSecondsStep(1.0, [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round || !round->Finished())
            return false;
        s_Seen.winner = round->Winner();
        const std::vector<uint16_t>& chairs = round->Chairs();
        const size_t own = size_t(std::find(chairs.begin(), chairs.end(), 0) - chairs.begin());
        s_Seen.ownChange = own < round->Changes().size() ? round->Changes()[own] : 0;
        s_Seen.ownRow = ResultRowTexts(0);
        return true;
    }), 10.0);
}

// Each option entry's plate (its words) against the cards drawn in the entry.
std::vector<std::string> PlateFaults(const GO& popup)
{
    std::vector<std::string> faults;
    rt::Ref<rt::Array<rt::Ref<ClaimOptionButton>>> entries = popup->GetComponentsInChildren<ClaimOptionButton>();
    for (int32_t i = 0; i < entries->Length(); ++i)
    {
        GO entry = (*entries)[i]->get_gameObject();
        rt::Ref<OlvexEngine::Transform> plate = entry->get_transform()->Find(rt::NewStringUtf8(C::kClaimOptionLabel));
        if (!plate)
        {
            faults.push_back("an entry without its plate");
            continue;
        }
        table_reading::TablePart words{"plate"};
        if (rt::Ref<UIWidgetBase> sprite = plate->get_gameObject()->GetComponent<UIWidgetBase>())
            table_reading::AddWidget(*sprite, &words);
        rt::Ref<rt::Array<rt::Ref<CardView>>> cards = entry->GetComponentsInChildren<CardView>();
        for (int32_t c = 0; c < cards->Length(); ++c)
        {
            table_reading::TablePart card{"card"};
            table_reading::AddWidgets((*cards)[c]->get_gameObject(), &card);
            if (std::min(words.x1, card.x1) - std::max(words.x0, card.x0) > 0.5f &&
                std::min(words.y1, card.y1) - std::max(words.y0, card.y0) > 0.5f)
                faults.push_back("the plate of option " + std::to_string((*entries)[i]->optionKind) + " covers its card " +
                                 std::to_string(c + 1) + " from the foot");
        }
    }
    return faults;
}

// The spare card the own hand holds most of (no triple of them stays to make a group).
int32_t SpareToPlay()
{
    std::map<int32_t, int> held;
    for (const GO& card : HandCards())
        ++held[card->GetComponent<HandCardView>()->GetCode()];
    int32_t best = 0;
    for (uint8_t spare : gs::test::kMeldRunSpares)
        if (held[spare] > held[best])
            best = spare;
    return best;
}

void AddSevenMelds(ClientRun& run)
{
    for (size_t i = 0; i < std::size(gs::test::kMeldRunCards); ++i)
    {
        const std::string what = "meld " + std::to_string(i + 1);
        run.Then(what + ": the offer", OfferOpens(TC::kUpgradePopupName, 1), 15.0);
        // The second offer is read: its clock and the one of the seat that played began together,
        // a moment before (the first comes while the banker's clock from the deal runs on).
        if (i == 1)
        {
            run.Then("the offer's plates", [](ClientRun&) {
                GO popup = Active(TC::kUpgradePopupName);
                if (popup)
                    s_Seen.plateFaults = PlateFaults(popup);
                return popup != nullptr;
            });
            table_reading::ThenReadTable(run, "the meld offer", [] { return s_Table.get(); }, 3, &s_Seen.meldOffer,
                                         &s_Seen.tableFaults);
        }
        run.ThenTap(kChosenOption);
        ThenPlayByFinger(run, what + ": a spare card", SpareToPlay, &s_Seen.sparePlayed);
    }
    run.Then("the melds laid", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round)
            return false;
        s_Seen.melded.clear();
        for (const gs::ExposedMeld& meld : round->CardsOf(0).melds)
            s_Seen.melded.push_back(meld.card);
        GO seat = NamedObject(TC::kSeatPrefix + std::to_string(s_Table->ViewPosition(s_Table->OwnSeat())));
        rt::Ref<OlvexEngine::Transform> row = seat ? seat->get_transform()->Find(rt::NewStringUtf8(TC::kMeldRowChild)) : nullptr;
        s_Seen.meldStacks = row ? row->get_childCount() : -1;
        s_Seen.handShown.clear();
        for (const GO& card : HandCards())
            s_Seen.handShown.push_back(card->GetComponent<HandCardView>()->GetCode());
        std::sort(s_Seen.handShown.begin(), s_Seen.handShown.end());
        s_Seen.handHeld.assign(round->HandOf(0).begin(), round->HandOf(0).end());
        std::sort(s_Seen.handHeld.begin(), s_Seen.handHeld.end());
        return s_Seen.handShown == s_Seen.handHeld;
    });
    // Read as chair 1's clock, begun with the last play, shows its third second.
    table_reading::ThenReadTable(run, "seven melds", [] { return s_Table.get(); }, 3, &s_Seen.sevenMelds,
                                 &s_Seen.tableFaults);
}

void AddRoad(ClientRun& run)
{
    run.screen = kLandscapeScreen;
    run.language = TextTable::kLanguages[0];
    run.configure = [](gs::ScriptConfig& config) {
        config.round = Paced(gs::test::GroupLetGoRound(gs::test::kGroupLetGoSeed));
    };
    ThenLogInToLobby(run, "player", "secret");
    ThenTapIntoGame(run, 333, false);
    run.Then("at the table", [](ClientRun&) {
        rt::Ref<TableController> table = TableOf('D');
        if (Engine().LoadedLevelName() != C::kTableSceneD || !table || !Active(kReadyButton))
            return false;
        s_Table = table;
        return true;
    }, 30.0);
    run.Then("the table asks for its frame info", [](ClientRun& r) { return r.ServerReceived(401, 1) > 0; }, 5.0);
    run.ThenTap(kReadyButton);
    run.Then("the round is dealt", [](ClientRun&) { return !HandCards().empty(); }, 15.0);
    AddGroupLetGo(run);
    run.Then("the meld round's deal", [](ClientRun& r) {
        r.Script()->SetRoundScript(Paced(gs::test::MeldRunRound()));
        return true;
    });
    run.ThenTap(TablePrefabNames::kResultButtons[0]);
    run.Then("the next round is dealt", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        return round && !round->Finished() && r.Script()->GamesFinished(r.RoomConnection()) == 1 &&
               !NamedObject(TC::kResultPanelName) && !HandCards().empty();
    }, 20.0);
    AddSevenMelds(run);
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TableOffersD : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) { AddRoad(run); }, 400.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableOffersD, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// The group offered on the own turn is let go by the table's clock; the server's empty answer
// closes its panel, and the claim on the next completing card shows on top and wins.
TEST_F(TableOffersD, AGroupLetGoLeavesTheClaimThatFollowsOnTopAndItWins)
{
    EXPECT_TRUE(s_Seen.groupOffered);
    EXPECT_EQ(s_Seen.emptyAnswersAfterClock, s_Seen.emptyAnswersAtGroup + 1) << "the clock's one empty answer";
    EXPECT_TRUE(s_Seen.groupPanelClosed) << "the group-choice panel closes when the server lets the group go";
    EXPECT_EQ(s_Seen.played, gs::test::kGroupLetGoValue);
    EXPECT_FALSE(s_Seen.choicePanelAtClaim) << "no group-choice panel over the claim";
    EXPECT_NE(s_Seen.underConfirm.find(TC::kClaimPopupName), std::string::npos) << s_Seen.underConfirm;
    EXPECT_NE(s_Seen.underConfirm.find(TablePrefabNames::kConfirmButton), std::string::npos) << s_Seen.underConfirm;
    EXPECT_EQ(s_Seen.winner, 0);
    EXPECT_GT(s_Seen.ownChange, 0);
    ASSERT_GE(s_Seen.ownRow.size(), 4u);
    EXPECT_EQ(s_Seen.ownRow[1], std::to_string(s_Seen.ownChange));
    EXPECT_EQ(s_Seen.ownRow[3], TableText(RoundResultPanel::kWinnerTag, TextTable::kLanguages[0]));
}

// A meld offer's plates stand beside their cards, none over one; the capture as the project made it.
TEST_F(TableOffersD, TheMeldOffersPlatesCoverNoCard)
{
    for (const std::string& fault : s_Seen.plateFaults)
        ADD_FAILURE() << fault;
    ASSERT_FALSE(s_Seen.meldOffer.frame.empty());
    table_reading::ExpectTableLikeReference(s_Seen.meldOffer, "table_offers_d_meld_offer.png",
                                            "OLVEX_WRITE_TABLE_OFFERS_MELD_CAPTURE");
}

// Seven melds of the own seat stay clear of the hand, the seat's marks and the rest of the table.
TEST_F(TableOffersD, SevenOwnMeldsStayClearOfTheHand)
{
    EXPECT_EQ(s_Seen.melded, std::vector<int32_t>(std::begin(gs::test::kMeldRunCards), std::end(gs::test::kMeldRunCards)));
    EXPECT_EQ(s_Seen.meldStacks, 7);
    EXPECT_EQ(s_Seen.handShown, s_Seen.handHeld) << "the table shows the hand the server holds";
    EXPECT_NE(std::find(std::begin(gs::test::kMeldRunSpares), std::end(gs::test::kMeldRunSpares), s_Seen.sparePlayed),
              std::end(gs::test::kMeldRunSpares))
        << "the last play after a meld was a card no bot wants: " << s_Seen.sparePlayed;
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    ASSERT_FALSE(s_Seen.sevenMelds.frame.empty());
    table_reading::ExpectTableLikeReference(s_Seen.sevenMelds, "table_offers_d_seven_melds.png",
                                            "OLVEX_WRITE_TABLE_OFFERS_MELDS_CAPTURE");
}
} // namespace
} // namespace playthrough
