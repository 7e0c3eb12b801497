// The table snapshot: the server's whole picture of the table, read in the status the game option
// stored just before it. Idle, it shows the banker and the round; in the opening or the play phase
// it acknowledges, empties the table and rebuilds it - hand, value lists, the centre card, discards
// and melds of every seat row the controller has, and the own seat's pending decision with its
// prompt or its clock. A player coming back to a running game finds the table as he left it.
#include <algorithm>
#include <string>

#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/Table/TableLife.h"
#include "Game/UIToolkit/Core/UITools.h"

namespace
{
using OlvexEngine::GameObject;

// What only one family's snapshot carries; the others carry none of it.
template <class R>
bool OwnAutoPlayMark(const rt::Ref<R>&, int32_t)
{
    return false;
}
bool OwnAutoPlayMark(const rt::Ref<TableRecordC6>& snapshot, int32_t own)
{
    return own >= 0 && own < 3 && table_names::Get<"autoPlayMarks">(snapshot, own) != 0;
}
bool OwnAutoPlayMark(const rt::Ref<TableRecordC7>& snapshot, int32_t own)
{
    rt::Ref<ByteArray> marks = table_names::Bytes<"autoPlayMarks">(snapshot);
    return own >= 0 && own < marks->Length() && (*marks)[own] != 0;
}

template <class R>
rt::Ref<ByteArray> FinishedMarks(const rt::Ref<R>&)
{
    return nullptr;
}
rt::Ref<ByteArray> FinishedMarks(const rt::Ref<TableRecordB7>& snapshot)
{
    return table_names::Bytes<"finishedMarks">(snapshot);
}

template <class R>
rt::Ref<ByteArray> ChoiceValues(const rt::Ref<R>&)
{
    return nullptr;
}
rt::Ref<ByteArray> ChoiceValues(const rt::Ref<TableRecordC6>& snapshot)
{
    return table_names::Bytes<"choiceValues">(snapshot);
}

// Appends every non-zero byte the list does not hold yet. The lists are fixed rows of eight bytes
// whose unused slots are 0, so a 0 is an empty slot, although it is also the value index of the
// lowest card: a declared group of that value does not come back with a snapshot.
void AddValues(const rt::Ref<ByteArray>& values, const rt::Ref<sys::List<int32_t>>& list)
{
    for (int32_t i = 0; i < values->Length(); ++i)
    {
        const int32_t v = (*values)[i];
        if (v != 0 && !list->Contains(v))
            list->Add(v);
    }
}
}  // namespace

void TableController::HandleOption(rt::Ref<CMD_GF_Option> option)
{
    if (!option)
        return;
    gameStatus = option->Value;
    allowLookon = option->Flag;
}

void TableController::HandleServiceRecord(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) { RebuildFromSnapshot<decltype(family)>(payload); });
}

template <class Family>
void TableController::RebuildFromSnapshot(rt::Ref<ByteArray> payload)
{
    namespace names = table_names;
    switch (gameStatus)
    {
    case 0:
    {
        auto idle = table_frames::Decode<typename Family::SnapshotIdle>(payload);
        set_bankerSeat(uint32_t(names::Get<"bankerSeat">(idle)));
        gameStatus = 0;
        playPhaseFlag = false;
        SetRoundLabel(int32_t(uint32_t(uint64_t(names::Get<"roundValue">(idle)))));
        return;
    }
    case 101:
        gameStatus = 101;
        playPhaseFlag = false;
        // The server hears the acknowledgement before the table is rebuilt.
        SendActionAck();
        return RebuildOpening(table_frames::Decode<typename Family::SnapshotOpening>(payload));
    case 102:
        gameStatus = 102;
        playPhaseFlag = true;
        SendActionAck();
        return RebuildPlay(table_frames::Decode<typename Family::SnapshotPlay>(payload));
    default:
        return; // a status no snapshot describes
    }
}

// The steps both phases begin with, up to the own hand and its value lists.
template <class Record>
void TableController::RebuildCommon(const rt::Ref<Record>& snapshot)
{
    namespace names = table_names;
    const TurnPolicy& turns = Policy().turns;
    ResetTable();
    // The wipe clears the phase flag the snapshot set: the play phase keeps it.
    playPhaseFlag = gameStatus == 102;
    RecordPlayersAtStart();
    HideReadyButton();
    if (turns.snapshotHidesChange)
        changeTableButtonB->SetActive(false);
    SetRoundLabel(int32_t(uint32_t(uint64_t(names::Get<"roundValue">(snapshot)))));
    set_remainingCards(int32_t(names::Get<"remainingCards">(snapshot)));
    set_bankerSeat(uint32_t(names::Get<"bankerSeat">(snapshot)));
    ownTurn = false;
    for (int32_t i = 0; i < seatViews->Length(); ++i)
        UITools::BroadcastToAll(table_life::Text(kGameStartMessage), rt::Ref<rt::Object>((*seatViews)[i].get()));

    if (rt::Ref<ByteArray> finished = FinishedMarks(snapshot); finished && turns.finishedMarks)
        for (int32_t seat = 0; seat < finished->Length() && seat < Policy().seats; ++seat)
        {
            if ((*finished)[seat] == 0)
                continue;
            rt::Ref<GameObject> seatObject =
                GameObject::Find(table_life::Text(kSeatPrefix + std::to_string(ViewPosition(seat))));
            if (rt::Ref<GameObject> mark =
                    table_life::ChildOrNull(table_life::ChildOrNull(seatObject, kPanelChild), kFinishedMarkChild))
                mark->SetActive(true);
        }

    rt::Ref<ByteArray> hand = names::Bytes<"ownHand">(snapshot);
    BuildHand(hand);
    faceCounts = rules->CountFlagged(hand);
    if (rt::Ref<ByteArray> choices = ChoiceValues(snapshot); choices && turns.restoresChoices)
    {
        // Both wild cards' values go where the claim prompts and the group analysis read them, so
        // a choice made before a reconnect survives it; the next choice fills the first free slot.
        WildClaimSlots::Reset();
        for (int32_t i = 0; i < choices->Length() && i < 2; ++i)
            WildClaimSlots::Slots[i] = (*choices)[i];
        while (WildClaimSlots::Filled < 2 && WildClaimSlots::Slots[WildClaimSlots::Filled] != WildClaimSlots::kFree)
            ++WildClaimSlots::Filled;
    }
    AddValues(names::Bytes<"valueListB">(snapshot), intListB);
    AddValues(names::Bytes<"valueListA">(snapshot), intListA);
}

template <class Record>
void TableController::RebuildOpening(rt::Ref<Record> snapshot)
{
    namespace names = table_names;
    RebuildCommon(snapshot);
    const int32_t own = OwnSeat();
    if (Policy().turns.autoPlayMarks && OwnAutoPlayMark(snapshot, own))
        autoPlayPanel->SetActive(true);
    if (uint32_t(own) != uint32_t(names::Get<"actingSeat">(snapshot)))
    {
        turnHintObject->SetActive(true);
        SetTurnHint(true);
        ownTurn = false;
        return;
    }
    // The opening offers only the claim and the groups; the upgrade waits for the play phase.
    const int32_t flags = int32_t(names::Get<"actionFlags">(snapshot));
    if ((flags & 0x80) != 0)
        OpenClaimPopup(names::Block<"handState">(snapshot), 0);
    else if ((flags & 0x30) != 0)
        OfferGroupChoices();
}

template <class Record>
void TableController::RebuildPlay(rt::Ref<Record> snapshot)
{
    namespace names = table_names;
    RebuildCommon(snapshot);
    if (const int32_t current = int32_t(names::Get<"currentCard">(snapshot)); current != 0)
        FlyPlayedCard(int32_t(names::Get<"currentCardSeat">(snapshot)), current);

    // Every row's first card, then every row's second, ...: the order they lie in the discard row.
    rt::Ref<ByteArray> discards = names::Bytes<"discards">(snapshot);
    const int32_t rows = std::min(Policy().turns.snapshotRows, discards->Length() / kDiscardRowLength);
    for (int32_t i = 0; i < kDiscardRowLength; ++i)
        for (int32_t r = 0; r < rows; ++r)
            if (const int32_t code = (*discards)[r * kDiscardRowLength + i]; code != 0)
                SeatWidgets().AddDiscard(tableCardRootB.get(), code);
    for (int32_t j = 0; j < kMeldSlots; ++j)
        for (int32_t g = 0; g < rows; ++g)
        {
            auto meld = names::Block<"melds">(snapshot, g * kMeldSlots + j);
            const int32_t kind = int32_t(names::Get<"kind">(meld));
            const int32_t card = int32_t(names::Get<"card">(meld));
            if (kind != 0 && card != 0)
                PlaceMeld(g, kind, card, int32_t(names::Get<"flaggedCount">(meld)));
        }

    const int32_t own = OwnSeat();
    if (Policy().turns.autoPlayMarks && OwnAutoPlayMark(snapshot, own))
        autoPlayPanel->SetActive(true);
    const int32_t acting = int32_t(names::Get<"actingSeat">(snapshot));
    if (own != acting)
    {
        turnHintObject->SetActive(true);
        SetTurnHint(true);
        ownTurn = false;
        return;
    }
    const int32_t flags = int32_t(names::Get<"actionFlags">(snapshot));
    const int32_t card = int32_t(names::Get<"pendingCard">(snapshot));
    pendingActionFlags = flags;
    if (flags == 0)
    {
        turnHintObject->SetActive(true);
        SetTurnHint(false);
        ownTurn = true;
        pendingActionFlags = 0;
        pendingActionCard = 0;
        StartSeatCountdown(acting, Policy().clockSeconds, rt::Bind(this, &TableController::OnOwnCountdownExpired));
    }
    else if ((flags & 0x80) != 0)
    {
        pendingActionFlags = flags & 0x7F;
        OpenClaimPopup(names::Block<"handState">(snapshot), card);
    }
    else if ((flags & 0x30) != 0)
    {
        OfferGroupChoices();
        pendingActionFlags = 0;
    }
    else if ((flags & 0x07) != 0)
    {
        OpenUpgradePopup(flags, card);
        pendingActionFlags = 0;
    }
    // Any other bit stays pending as it came.
}
