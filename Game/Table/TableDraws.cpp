// Cards taken from the wall: a plain draw (112) and a draw that gives the drawing seat the turn
// with its offer (102). The own seat's cards join the hand; every seat's draw lowers the wall
// count, which never shows below 0.
#include <algorithm>

#include "Game/Table/CardFace.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"

void TableController::HandleFrame102(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) { TakeDraw<decltype(family)>(payload, true); });
}

void TableController::HandleFrame112(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) { TakeDraw<decltype(family)>(payload, false); });
}

template <class Family>
void TableController::TakeDraw(rt::Ref<ByteArray> payload, bool offers)
{
    namespace names = table_names;
    rt::Ref<ByteArray> cards;
    int32_t count = 0, seat = 0, flags = 0;
    rt::Ref<TableFrameRecord> handState;
    auto read = [&](const auto& record) {
        cards = names::Bytes<"cards">(record);
        count = int32_t(names::Get<"count">(record));
        seat = int32_t(names::Get<"seat">(record));
    };
    if (offers)
    {
        auto draw = table_frames::Decode<typename Family::Frame102>(payload);
        read(draw);
        flags = int32_t(names::Get<"actionFlags">(draw));
        handState = names::Block<"handState">(draw);
    }
    else
        read(table_frames::Decode<typename Family::Frame112>(payload));
    // The record names two cards at most: a larger count is read as two.
    count = std::min(count, cards->Length());

    const int32_t own = OwnSeat();
    if (seat == own)
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t code = (*cards)[i];
            if (Policy().hand.countsWildCards && CardFace::ValueIndex(code) == 22)
                extraCardCount += 1;
            AddHandCard(code);
            CountFlaggedCard(code);
        }

    if (offers && seat == own)
    {
        SetTurnHint(false);
        ownTurn = true;
        const int32_t first = (*cards)[0];
        if (flags != 0)
        {
            pendingActionFlags = flags;
            pendingActionCard = 0;
            if ((flags & 0x80) != 0)
            {
                pendingActionFlags = flags & 0x7F;
                OpenClaimPopup(handState, 0);
            }
            else if ((flags & 0x30) != 0)
            {
                // One drawn card that completes a four-card meld is offered as its upgrade.
                if ((flags & 0x20) != 0 && count == 1 && HoldsFourCardMeld(CardFace::ValueIndex(first)))
                    OpenUpgradePopup(flags, first);
                else
                    OfferGroupChoices();
                pendingActionFlags = 0;
            }
        }
        else if (Policy().autoPlaySwitch && autoPlay)
            OnOwnCountdownExpired();
        else
            StartSeatCountdown(own, Policy().clockSeconds, rt::Bind(this, &TableController::OnOwnCountdownExpired));
    }
    else if (offers)
        StartSeatCountdown(seat, Policy().clockSeconds, nullptr);

    set_remainingCards(remainingCards - count);
}
