// The turn passes (124): the seat that gathered a group is marked and, when it is the own seat,
// its lists and hand column follow; the next seat's empty offer starts the play phase with that
// seat's clock (the own turn when it is the player's), a group offer to the own seat opens the
// choices. Also the seat counters (160), one value per seat on the seat's counter.
#include <string>
#include <type_traits>

#include "Game/Net/HostBridges.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"

void TableController::HandleFrame124(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) { PassTurn<decltype(family)>(payload); });
}

template <class Family>
void TableController::PassTurn(rt::Ref<ByteArray> payload)
{
    namespace names = table_names;
    auto pass = table_frames::Decode<typename Family::Frame124>(payload);
    SendActionAck();
    const uint32_t acting = uint32_t(names::Get<"actingSeat">(pass));
    const int32_t flags = int32_t(names::Get<"actionFlags">(pass));
    const int32_t card = int32_t(names::Get<"card">(pass));
    const int32_t next = int32_t(names::Get<"nextSeat">(pass));
    const int32_t nextFlags = int32_t(names::Get<"nextFlags">(pass));
    const TurnPolicy& turns = Policy().turns;
    bool startsPlay = nextFlags == 0, claimOffered = false;
    // Only B's record carries its own start flag and claim.
    if constexpr (std::is_same_v<decltype(pass), rt::Ref<TableRecordB4>>)
        if (turns.turnPassStartFlag)
        {
            startsPlay = names::Get<"startsPlay">(pass) != 0;
            claimOffered = names::Get<"claimOffered">(pass) != 0;
        }

    const int32_t own = OwnSeat();
    const int32_t seconds = Policy().clockSeconds;
    // No seat gathered anything when the acting seat is none.
    if (acting != kNoSeat)
    {
        if ((flags & 0x10) != 0)
            ShowSeatActionMark(int32_t(acting), 0x10);
        if ((flags & 0x20) != 0)
            ShowSeatActionMark(int32_t(acting), 0x20);
    }
    if (acting == uint32_t(own))
    {
        const int32_t value = CardFace::ValueIndex(card);
        if ((flags & 0x10) != 0)
            intListB->Add(value);
        if ((flags & 0x20) != 0)
            intListA->Add(value);
        if ((flags & 0x30) != 0)
            GatherValueColumn(card);
    }

    if (startsPlay)
    {
        gameStatus = 102;
        playPhaseFlag = true;
        turnHintObject->SetActive(true);
        if (next == own && (!turns.turnPassStartFlag || uint32_t(own) == bankerSeat))
        {
            if (turns.turnPassStartFlag && claimOffered)
            {
                pendingActionFlags &= 0x7F;
                OpenClaimPopup(names::Block<"handState">(pass), 0);
            }
            else
            {
                SetTurnHint(false);
                ownTurn = true;
                StartSeatCountdown(own, seconds, rt::Bind(this, &TableController::OnOwnCountdownExpired));
            }
        }
        else
        {
            SetTurnHint(true);
            ownTurn = false;
            StartSeatCountdown(next, seconds, nullptr);
        }
    }
    if ((nextFlags & 0x30) != 0)
    {
        if (next == own)
        {
            pendingActionFlags = nextFlags;
            OfferGroupChoices();
            pendingActionFlags = 0;
        }
        else
            StartSeatCountdown(next, seconds, nullptr);
    }
    if (uint32_t(next) != acting && acting != kNoSeat)
        StopSeatCountdown(int32_t(acting));
}

void TableController::HandleFrame160(rt::Ref<ByteArray> payload)
{
    rt::Ref<ByteArray> values;
    table_frames::WithFamily(Policy().letter, [&](auto family) {
        values = table_names::Bytes<"seatValues">(table_frames::Decode<typename decltype(family)::Frame160>(payload));
    });
    const int32_t own = OwnSeat();
    for (int32_t seat = 0; seat < Policy().seats && seat < values->Length(); ++seat)
    {
        const int32_t value = (*values)[seat];
        Engine().Log(kSeatCounterLogPrefix + std::to_string(value));
        SetSeatCounter(rules->SeatPosition(own, seat), value);
    }
}
