#pragma once
// The road of a play-through to a table of one kind and a card played there by finger, shared by
// the programs of the TablePlay folders (one kind each: the engine starts once per process). The
// player types his account into the login panel, opens the lobby's game list and taps the game
// (table A: the match room scene is loaded as the match page goes there, and fingers open its
// server list and tap the kind's match server); the room's server seats him and the game flow
// loads the table scene. The table asks for its frame info by itself; a finger on the ready button
// gets the player ready, the server deals the round of a deal found for the road (MidRoundDeck.h),
// and on the own turn a finger raises the card the player means to play, in front of its hand
// column, and another presses the play button. The server's
// log then holds that card's code on 400/1 and the card's echo flies it under the current-card
// area. Bots wait between their actions (the test moves them on once the card before has landed),
// so the table holds still while the test looks.
//
// Then the player plays on by finger, each time the card he drew (it stands raised already), until
// the server offers him the claim of the card his hand waits for, which the seat before his plays
// after his last play; on the way two bots lay melds (ThenBotMelds), so that under the claim offer
// the table is in the middle of a round: every seat dealt, a full discard row, melds on two seats,
// the own clock running and the offer open. It is read back there, a finger on the popup's "Claim"
// words answers, and the result panel (B: the settlement list) comes up and is read back. Every
// reading waits for the table at rest (cards landed, the seats' passing marks gone, every clock one
// can see where it is a set time after it began) and is checked: the kit's layout check of the
// whole screen, and the table's own look (TableLayoutFaults): its seats, hand, discards, melds,
// wall count, clocks and buttons on the screen and apart.
//
// A program defines PlayedKind() and includes this header once; its own steps (afterPlay) run
// after the play, before the player plays on.
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/Tween/HashTween.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/UIKit/Screen.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tests/Tools/GameServer/MidRoundDeck.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"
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
    // The program's own part of its world and its steps after the play.
    std::function<void(gs::ScriptConfig&)> configure;
    std::function<void(ClientRun&)> afterPlay;
};
// The kind the program plays; each program defines it.
const TableKind& PlayedKind();

// Its deal's plan: the own plays after the first (and after afterPlay's steps) before the server
// offers the claim, so that the discard row is full by then; and the bots' melds on the way
// (ThenBotMelds): the one after the own seat on the own first card, with two the next one on that
// bot's card.
inline const gs::test::MidRoundTable& PlayedTable()
{
    static const gs::test::MidRoundTable table = gs::test::MidRoundTableOf(PlayedKind().gameKind);
    return table;
}
inline int MorePlays() { return PlayedTable().morePlays; }
inline size_t BotMelds() { return PlayedTable().melders.size(); }

inline constexpr const char* kPickedCard = "PickedCard";
inline constexpr const char* kPlayButton = "PlayButton";
inline constexpr const char* kReadyButton = "ReadyButton";
// Bots wait this long (server milliseconds) unless the test moves them on.
inline constexpr int32_t kBotsWait = 600000;

// The road's deal: found when the server is configured, the claim's card with it.
inline std::optional<gs::test::MidRoundDeal> s_Deal;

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
    bool ownRing = false; // the own clock is the countdown ring (table B)
    Point ringCentre;     // its middle in window points at the reading after the play
    std::vector<std::string> tableFaults;  // TableLayoutFaults at each reading
    std::vector<std::vector<uint8_t>> claimAnswers; // the claim's answers (400/2 or 400/3)
    uint16_t winner = 0xFFFF;
    std::vector<std::string> ownResultRow;
    std::string ownName = "(not read)";
};
inline Seen s_Seen;
inline rt::Handle<TableController> s_Table;

using namespace table_reading;

// The card the player plays on his turn: the one he drew, and his first play the last card
// dealt (the deal's rest column begins with it).
inline uint8_t CardToPlay(ClientRun& run)
{
    std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
    if (!round)
        return 0;
    const gs::Bytes& hand = round->HandOf(uint16_t(s_Table->OwnSeat()));
    return hand.empty() ? 0 : hand.back();
}

// The hand card of that code in front of its column (a finger lands on it there), or none.
inline GO FrontCardOf(int32_t code)
{
    for (const GO& card : HandCards())
    {
        if (card->GetComponent<HandCardView>()->GetCode() != code)
            continue;
        rt::Ref<OlvexEngine::Transform> column = card->get_transform()->get_parent();
        bool front = true;
        for (int32_t i = 0; front && i < column->get_childCount(); ++i)
            front = column->GetChild(i)->get_localPosition().y >= card->get_transform()->get_localPosition().y;
        if (front)
            return card;
    }
    return nullptr;
}

// A reading of the road's table (TableReading.h), its own look's faults kept with the others.
inline void ThenReadTable(ClientRun& run, const std::string& what, int32_t seconds, Capture* into)
{
    table_reading::ThenReadTable(run, what, [] { return s_Table.get(); }, seconds, into, &s_Seen.tableFaults);
}

// Where the own ring stands on the screen (table B; the own seat's panel is the lowest, and so is
// its clock), while it runs.
inline void ThenFindOwnRing(ClientRun& run)
{
    run.Then("the own ring's place", [](ClientRun& r) {
        rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<CountdownRing>());
        for (int32_t i = 0; all && i < all->Length(); ++i)
        {
            rt::Ref<CountdownRing> ring(rt::As<CountdownRing>(all->GetReference(i)));
            if (!ring || !ring->get_gameObject()->get_activeInHierarchy())
                continue;
            const OlvexEngine::Vector3 at = ring->get_transform()->get_position();
            Point centre;
            if (r.ProjectedWorldPoint(at.x, at.y, at.z, &centre) && (!s_Seen.ownRing || centre.y > s_Seen.ringCentre.y))
                s_Seen.ringCentre = centre;
            s_Seen.ownRing = true;
        }
        return true;
    });
}

inline int32_t CodeOf(const GO& card)
{
    return card->GetComponent<HandCardView>()->GetCode();
}

inline std::vector<std::vector<uint8_t>> PayloadsOf(ClientRun& run, uint16_t main, uint16_t sub)
{
    return run.ServerPayloads(main, sub);
}

// The round's acting seat, and the centre card with the seat that played it, as the server's own
// snapshot of the round has them: u16 acting seat @10, u16 the centre card's seat @14, u8 the
// centre card @16.
struct Centre
{
    uint16_t acting = 0xFFFF, seat = 0xFFFF;
    uint8_t card = 0;
};
inline Centre CentreOf(const gs::TableRound& round)
{
    Centre centre;
    const std::optional<std::pair<int32_t, gs::Bytes>> snapshot = round.Snapshot();
    if (!snapshot || snapshot->second.size() <= 16)
        return centre;
    const gs::Bytes& b = snapshot->second;
    centre.acting = uint16_t(b[10] | b[11] << 8);
    centre.seat = uint16_t(b[14] | b[15] << 8);
    centre.card = b[16];
    return centre;
}

// Offers of melds the server may make on the way to the own turn, each passed by finger.
inline constexpr int kOfferPasses = 4;

// The waiting bot acts, once the card played before has landed in the centre (a card still flying
// when the next is played never reaches the discard row): after a bot was moved on, its card must
// have come, flown and landed (another card object than the one in the centre then) before the
// next one is.
inline rt::Handle<OlvexEngine::GameObject> s_CentreBeforeBots;
inline bool s_BotsMoved = false;
inline uint32_t s_PlaysAtMove = 0;
inline void ContinueBotsOnceLanded(ClientRun& run)
{
    // A played card flies under the overlay and lands under the current-card area.
    GO card = NamedObject(TC::kTableCardName);
    if (card && card->get_transform()->get_parent().get() == s_Table->overlayRoot->get_transform().get())
        return;
    rt::Ref<OlvexEngine::Transform> centre = s_Table->tableCardRootA->get_transform();
    GO shown = centre->get_childCount() > 0 ? centre->GetChild(0)->get_gameObject() : nullptr;
    // A bot's meld or declaration plays no card: nothing is on its way then.
    std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
    const uint32_t plays = round ? round->Plays() : 0;
    if (s_BotsMoved && plays > s_PlaysAtMove && shown.get() == s_CentreBeforeBots.get())
        return;
    if (run.Script()->ContinueBots(run.RoomConnection()))
    {
        s_CentreBeforeBots = shown;
        s_BotsMoved = true;
        s_PlaysAtMove = plays;
    }
}

// The bots act until the own seat plays; then a finger raises the front card of a column (never
// table C's wild card) and another presses the play button, and the server has the card.
inline void ThenPlayByFinger(ClientRun& run, const std::string& what)
{
    auto plays = std::make_shared<size_t>(0);
    // A meld the server offers on the way (where it offers them) is passed by finger.
    auto offered = [] { return bool(NamedObject(TC::kUpgradePopupName)); };
    for (int pass = 0; pass < kOfferPasses; ++pass)
    {
        run.Then(what + ": the own turn or an offer", [plays](ClientRun& r) {
            std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
            if (round && round->Waiting() == gs::RoundWait::OwnOffer)
                return bool(NamedObject(TC::kUpgradePopupName));
            if (!round || round->Waiting() != gs::RoundWait::OwnPlay || !s_Table->ownTurn)
            {
                ContinueBotsOnceLanded(r);
                return false;
            }
            *plays = PayloadsOf(r, 400, 1).size();
            return true;
        }, 30.0);
        run.ThenTapIf(TablePrefabNames::kPassButton, offered);
    }
    run.Then(what + ": the own turn", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (round)
            r.note = "the server waits " + std::to_string(int(round->Waiting())) + " after " +
                     std::to_string(round->Plays()) + " plays";
        return round && round->Waiting() == gs::RoundWait::OwnPlay && s_Table->ownTurn;
    }, 5.0);
    run.Then(what + ": the plays so far", [plays](ClientRun& r) {
        *plays = PayloadsOf(r, 400, 1).size();
        return true;
    });
    run.Then(what + ": the card he drew", [](ClientRun& r) {
        GO card = FrontCardOf(CardToPlay(r));
        if (!card)
            return false;
        card->set_name(rt::NewStringUtf8(kPickedCard));
        return true;
    });
    // A drawn card comes up raised; a finger on it would lower it again.
    run.ThenTapIf(kPickedCard, [] { return s_Table->selectedCard.get() != NamedObject(kPickedCard).get(); });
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

// The claim answers the server received (B's prompt answers on 400/2, the others on 400/3).
inline std::vector<std::vector<uint8_t>> ClaimAnswersOf(ClientRun& run)
{
    std::vector<std::vector<uint8_t>> claims;
    for (uint16_t sub : {2, 3})
        for (const std::vector<uint8_t>& answer : PayloadsOf(run, 400, sub))
            if (!answer.empty() && answer[0] == 0x80)
                claims.push_back(answer);
    return claims;
}

inline const char* ClaimPopupOf(char letter)
{
    return letter == 'B' ? TC::kClaimPopupNameB : TC::kClaimPopupName;
}

// ---- The table in the middle of a round ----

// The deal lets bots meld on the way (a bot lays every meld it can): with the plays before the
// claim the table then holds what a player reads in the middle of a round: every seat dealt, a full
// discard row, melds on two seats, the claim offered with the own clock running.
struct MidRound
{
    std::vector<uint16_t> meldChairs; // the bots that melded, in turn
    std::vector<int32_t> meldSizes;   // and their meld rows' stacks once the table laid them
    int32_t discards = -1;            // the discard row's cards under the claim offer
    bool ownClock = false;            // the own clock counting then
    std::vector<int32_t> meldRows;    // how many stacks each seat's meld row holds then, by view
    std::vector<std::string> seats;   // each seated chair's panel then: "name / coins / cards", by chair
    std::vector<std::string> offer;   // the claim popup's title and its buttons' captions
};
inline MidRound s_MidRound;

// The meld stacks of the seat's row at view position p.
inline int32_t MeldStacks(int32_t p)
{
    GO seat = NamedObject(TC::kSeatPrefix + std::to_string(p));
    rt::Ref<OlvexEngine::Transform> row = seat ? seat->get_transform()->Find(rt::NewStringUtf8(TC::kMeldRowChild)) : nullptr;
    return row ? row->get_childCount() : -1;
}

// The bot `after` seats past the own one lays its meld, the deal's, once the bots before it have
// played on; called where no own turn comes before that bot's meld.
inline void ThenBotMelds(ClientRun& run, size_t after)
{
    auto chair = std::make_shared<uint16_t>(0xFFFF);
    run.Then("the bot " + std::to_string(after) + " past the own seat melds", [after, chair](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round)
            return false;
        const std::vector<uint16_t>& chairs = round->Chairs();
        const size_t own = size_t(std::find(chairs.begin(), chairs.end(), uint16_t(s_Table->OwnSeat())) - chairs.begin());
        *chair = chairs[(own + after) % chairs.size()];
        if (round->CardsOf(*chair).melds.empty())
        {
            ContinueBotsOnceLanded(r);
            return false;
        }
        s_MidRound.meldChairs.push_back(*chair);
        // The meld took the centre card: the bot is moved on without waiting for it to land.
        s_BotsMoved = false;
        return true;
    }, 30.0);
    run.Then("the meld lies at its seat", [chair](ClientRun&) {
        const int32_t stacks = MeldStacks(s_Table->ViewPosition(*chair));
        if (stacks <= 0)
            return false;
        s_MidRound.meldSizes.push_back(stacks);
        return true;
    }, 15.0);
}

// The plays on to the claim offer, the table under it, the claim by finger and the result.
inline void AddPlayOnToTheResult(ClientRun& run, const TableKind& kind)
{
    if (BotMelds() > 1)
        ThenBotMelds(run, 2);
    for (int i = 0; i < MorePlays(); ++i)
        ThenPlayByFinger(run, "play " + std::to_string(i + 2));
    for (int pass = 0; pass < kOfferPasses; ++pass)
    {
        run.Then("the claim offer or a meld's", [&kind](ClientRun& r) {
            if (NamedObject(ClaimPopupOf(kind.letter)) || NamedObject(TC::kUpgradePopupName))
                return true;
            ContinueBotsOnceLanded(r);
            return false;
        }, 30.0);
        run.ThenTapIf(TablePrefabNames::kPassButton, [] { return bool(NamedObject(TC::kUpgradePopupName)); });
    }
    run.ThenWaitForObject(ClaimPopupOf(kind.letter));
    run.Then("what the table holds in the middle of the round", [&kind](ClientRun& r) {
        s_MidRound.ownClock = (*s_Table->seatViews)[0]->get_activeInHierarchy();
        for (int32_t p = 1; p <= s_Table->Policy().seats; ++p)
            s_MidRound.meldRows.push_back(MeldStacks(p));
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        for (uint16_t chair : round ? round->Chairs() : std::vector<uint16_t>{})
        {
            GO seat = NamedObject(TC::kSeatPrefix + std::to_string(s_Table->ViewPosition(chair)));
            rt::Ref<OlvexEngine::Transform> panel = seat ? seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild)) : nullptr;
            std::string shown = "(no panel)";
            if (panel && panel->get_gameObject()->get_activeInHierarchy())
            {
                auto text = [&panel](const std::string& path) {
                    rt::Ref<OlvexEngine::Transform> t = panel->Find(rt::NewStringUtf8(path));
                    rt::Ref<UILabel> label = t ? t->get_gameObject()->GetComponent<UILabel>() : nullptr;
                    return label && label->GetText() ? rt::StringToUtf8(label->GetText().get()) : std::string();
                };
                shown = text(TC::kNameLabelChild) + " / " + text(TC::kScoreLabelChild) + " / " +
                        text(std::string(TC::kCounterChild) + "/" + SeatCounterLabel::kLabelChild);
            }
            s_MidRound.seats.push_back(shown);
        }
        GO popup = NamedObject(ClaimPopupOf(kind.letter));
        rt::Ref<rt::Array<rt::Ref<UILabel>>> labels = popup->GetComponentsInChildren<UILabel>();
        for (int32_t i = 0; i < labels->Length(); ++i)
            if (rt::Ref<rt::String> text = (*labels)[i]->GetText(); text && text->Length() > 0 &&
                                                                    (*labels)[i]->get_gameObject()->get_activeInHierarchy())
                s_MidRound.offer.push_back(rt::StringToUtf8(text.get()));
        return true;
    });
    // Read five seconds into the own clock, as the other readings are: a reading must come before
    // its clocks pass that point, and under load the steps from the offer to it take seconds.
    ThenReadTable(run, "the table in the middle of the round", 5, &s_Seen.claim);
    ThenFindOwnRing(run);
    // Counted at rest: the card played before the claimed one may still be on its way to the row.
    run.Then("the discard row", [](ClientRun&) {
        s_MidRound.discards = s_Table->tableCardRootB->get_transform()->get_childCount();
        return true;
    });
    run.ThenTap(TablePrefabNames::kConfirmButton);
    // At B the own win leaves the others playing on to the settlement (not waited on card by card).
    run.Then("the result", [&kind](ClientRun& r) {
        if (NamedObject(kind.letter == 'B' ? TC::kResultListName : TC::kResultPanelName))
            return true;
        r.Script()->ContinueBots(r.RoomConnection());
        return false;
    }, 120.0);
    run.Then("the round's winner", [&kind](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round || !round->Finished())
            return false;
        s_Seen.winner = round->Winner();
        s_Seen.claimAnswers = ClaimAnswersOf(r);
        s_Seen.ownResultRow = kind.letter == 'B' ? (SettlementRowTexts().empty() ? std::vector<std::string>{}
                                                                               : SettlementRowTexts().front())
                                                 : ResultRowTexts(uint16_t(s_Table->OwnSeat()));
        rt::Ref<rt::String> own;
        if (s_Table->playersAtStart->TryGetValue(s_Table->OwnSeat(), own) && own)
            s_Seen.ownName = rt::StringToUtf8(own.get());
        return true;
    });
    // B's seats' scores float away first.
    ThenReadTable(run, "the result", 5, &s_Seen.result);
}

inline void AddRoadAndPlay(ClientRun& run, const TableKind& kind)
{
    run.screen = kLandscapeScreen;
    run.configure = [&kind](gs::ScriptConfig& config) {
        s_Deal = gs::test::FindMidRoundDeal(PlayedTable());
        if (s_Deal)
            config.round = s_Deal->script;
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
    run.Then("the card to play, in front of its column", [](ClientRun& r) {
        // The lowest card of a column lies in front of the others there.
        GO card = FrontCardOf(CardToPlay(r));
        if (!card)
            return false;
        s_Seen.picked = CodeOf(card);
        card->set_name(rt::NewStringUtf8(kPickedCard));
        return true;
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
    // The played card spins for two seconds once it is shown; the own clock stopped with the play.
    ThenReadTable(run, "the table after the play", 5, &s_Seen.played);
    ThenBotMelds(run, 1);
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
        s_Seen.run = RunOnce([](ClientRun& run) { AddRoadAndPlay(run, PlayedKind()); }, 600.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.run.exitCode, 0) << s_Seen.run.error << "\n" << s_Seen.run.log; }
};

TEST_F(TablePlay, EveryStepFinished)
{
    EXPECT_TRUE(s_Deal) << "no deal for the road";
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

// In the middle of the round, under the claim offer: every seated chair's panel shows its name,
// coins and cards; the discard row is full, two seats have melds (the deal's bots: two, or at
// D one beside the own seat's), the own clock counts, and the popup says what it offers in words.
TEST_F(TablePlay, InTheMiddleOfTheRoundThePlayerReadsTheSeatsDiscardsMeldsClockAndOffer)
{
    ASSERT_EQ(s_MidRound.seats.size(), PlayedKind().letter == 'B' ? 4u : 3u);
    for (const std::string& seat : s_MidRound.seats)
    {
        SCOPED_TRACE(seat);
        EXPECT_EQ(seat.find("(no panel)"), std::string::npos);
        EXPECT_EQ(seat.find(" /  / "), std::string::npos) << "a seat without its coins";
        EXPECT_NE(seat.substr(0, 3), " / ") << "a seat without its name";
    }
    EXPECT_GE(s_MidRound.discards, 10) << "a full row";
    EXPECT_EQ(s_MidRound.meldChairs.size(), BotMelds());
    for (int32_t stacks : s_MidRound.meldSizes)
        EXPECT_EQ(stacks, 1) << "each bot's meld lies at its seat";
    EXPECT_GE(std::count_if(s_MidRound.meldRows.begin(), s_MidRound.meldRows.end(), [](int32_t n) { return n > 0; }), 2);
    EXPECT_TRUE(s_MidRound.ownClock);
    const std::vector<std::string>& offer = s_MidRound.offer;
    EXPECT_NE(std::find(offer.begin(), offer.end(), kClaimTitle), offer.end());
    EXPECT_NE(std::find(offer.begin(), offer.end(), TableText(kConfirmCaption, TextTable::kLanguages[1])), offer.end());
    EXPECT_NE(std::find(offer.begin(), offer.end(), kDeclineCaption), offer.end());
}

// The claim offered after the kind's plays, answered by a finger on its words: the server has the
// claim, the own seat wins, and the result lists the own player with his winnings.
TEST_F(TablePlay, AFingerOnTheClaimsWordsWinsTheRoundAndTheResultShowsIt)
{
    EXPECT_EQ(s_Seen.laterPlays, MorePlays());
    ASSERT_EQ(s_Seen.claimAnswers.size(), 1u);
    ASSERT_FALSE(s_Seen.claimAnswers[0].empty());
    EXPECT_EQ(s_Seen.claimAnswers[0][0], 128);
    EXPECT_EQ(s_Seen.winner, 0) << "the own chair";
    ASSERT_GE(s_Seen.ownResultRow.size(), 2u);
    EXPECT_EQ(s_Seen.ownResultRow[0], s_Seen.ownName);
    EXPECT_NE(s_Seen.ownResultRow[1], "0");
}

// The own ring reads as one clock of four quarters: where the two lower quarters (the last to
// drain) meet, below the seconds, the picture goes on in the quarters' fill, as it does inside
// them; four separate boxes would show their dark edges side by side there.
TEST_F(TablePlay, TheOwnRingsQuartersJoinIntoOneClock)
{
    if (PlayedKind().letter != 'B')
        GTEST_SKIP() << "only table B's own clock is the ring";
    ASSERT_TRUE(s_Seen.ownRing);
    const Capture& c = s_Seen.claim; // the own clock runs for the claim
    ASSERT_FALSE(c.frame.empty());
    const float scale = float(c.height) / Screen::Main().Bounds().size.height;
    const auto pixel = [&](float pointX, float pointY) {
        const int x = int(pointX * scale), y = int(pointY * scale);
        const size_t at = (size_t(c.height - 1 - y) * c.width + x) * 4; // frames keep the bottom row first
        return std::vector<int>{c.frame[at], c.frame[at + 1], c.frame[at + 2]};
    };
    const float below = 20.0f / scale; // 20 pixels under the middle, under the digits
    const std::vector<int> inside = pixel(s_Seen.ringCentre.x - 16.0f / scale, s_Seen.ringCentre.y + below);
    for (const float dx : {-1.0f, 0.0f})
    {
        const std::vector<int> join = pixel(s_Seen.ringCentre.x + dx / scale, s_Seen.ringCentre.y + below);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(join[k], inside[k], 40) << "channel " << k << " at " << dx << " pixels from the middle";
    }
}

// The table after the first play, under the claim offer, and the result, as the project's
// references show them, each read with its clocks where they are a set time after they began.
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
        table_reading::ExpectTableLikeReference(*reading.capture, reading.name, "OLVEX_WRITE_NO_TABLE_PLAY_CAPTURE");
    }
}
} // namespace playthrough::table_play
