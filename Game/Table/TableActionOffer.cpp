// The operations the server offers the own seat on a card: a claim opens the claim popup and stays
// pending; kept four- or five-groups offer the group choices (or the upgrade of a four-card meld);
// melds open the upgrade popup. Flags of 0 change nothing; any other offer ends the own turn.
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"

void TableController::HandleFrame103(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) { OfferAction<decltype(family)>(payload); });
}

template <class Family>
void TableController::OfferAction(rt::Ref<ByteArray> payload)
{
    namespace names = table_names;
    rt::Ref<typename Family::Frame103> offer = table_frames::Decode<typename Family::Frame103>(payload);
    const int32_t flags = int32_t(names::Get<"actionFlags">(offer));
    const int32_t card = int32_t(names::Get<"card">(offer));
    const int32_t value = rules->ValueIndex(card);
    if (flags == 0)
        return;
    pendingActionFlags = flags;
    pendingActionCard = card;
    if ((flags & 0x80) != 0)
    {
        pendingActionFlags = flags & 0x7F;
        OpenClaimPopup(names::Block<"handState">(offer), card);
    }
    else if ((flags & 0x30) != 0)
    {
        if ((flags & 0x20) != 0 && HoldsFourCardMeld(value))
            OpenUpgradePopup(flags, card);
        else
            OfferGroupChoices();
        pendingActionFlags = 0;
        pendingActionCard = 0;
    }
    else if ((flags & 0x07) != 0)
    {
        OpenUpgradePopup(flags, card);
        pendingActionFlags = 0;
        pendingActionCard = 0;
    }
    ownTurn = false;
}
