// A seat's operations on a card (104): the open offers close and the server hears the
// acknowledgement; the own hand gives up the cards a meld takes and gathers a kept group, the
// acting seat's clock runs again, the meld joins the seat's row (or a four-card meld becomes a
// five-card one) and every operation is marked on the seat and spoken.
#include <utility>

#include "Game/Content/ContentNames.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/Table/TableLife.h"
#include "Runtime/EngineAPI/WebRequests.h"

void TableController::HandleFrame104(rt::Ref<ByteArray> payload)
{
    table_frames::WithFamily(Policy().letter, [&](auto family) { ShowOperationResult<decltype(family)>(payload); });
}

template <class Family>
void TableController::ShowOperationResult(rt::Ref<ByteArray> payload)
{
    namespace names = table_names;
    auto result = table_frames::Decode<typename Family::Frame104>(payload);
    const int32_t seat = int32_t(names::Get<"seat">(result));
    const int32_t flags = int32_t(names::Get<"actionFlags">(result));
    const int32_t card = int32_t(names::Get<"card">(result));
    const int32_t flagged = int32_t(names::Get<"flaggedCount">(result));
    const int32_t value = CardFace::ValueIndex(card);
    const TurnPolicy& turns = Policy().turns;

    CloseOfferPopups();
    CloseChoicePanel();
    SendActionAck();
    bool upgraded = false;
    const int32_t own = OwnSeat();
    const bool clock = flags != 0 || !turns.resultClocksNeedFlags;
    if (seat == own)
    {
        if ((flags & 0x10) != 0)
            intListB->Add(value);
        if ((flags & 0x20) != 0)
        {
            rt::Ref<CountMap> counts = CountHandValues();
            int32_t held = 0;
            if (counts->TryGetValue(value, held) && held == 1)
            {
                // The last card of the value goes onto its four-card meld.
                if (HoldsFourCardMeld(value))
                {
                    RemoveHandCards(card, 1);
                    PlaceMeld(own, flags, card, 0);
                    upgraded = true;
                }
            }
            else
            {
                intListA->Add(value);
                if (intListB->Contains(value))
                    intListB->Remove(value);
            }
        }
        if ((flags & 0x30) != 0)
            GatherValueColumn(card);
        // A meld of two, three or four cards of the hand.
        for (const auto [bit, taken] : {std::pair{0x01, 2}, std::pair{0x02, 3}, std::pair{0x04, 4}})
            if ((flags & bit) != 0)
                RemoveHandCards(card, taken);
        if (flags != 0)
        {
            SetTurnHint(false);
            ownTurn = true;
        }
        if (clock)
            StartSeatCountdown(own, Policy().clockSeconds, rt::Bind(this, &TableController::OnOwnCountdownExpired));
    }
    else if (clock)
        StartSeatCountdown(seat, Policy().clockSeconds, nullptr);

    if ((flags & 0x07) != 0)
    {
        // The card the meld took leaves the table's centre.
        if (rt::Ref<GameObject> flying = GameObject::Find(table_life::Text(kTableCardName)); Alive(flying))
            UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(flying.get()));
        const bool shown = Alive(tableCardRootA) && tableCardRootA->get_transform()->get_childCount() > 0;
        table_life::DestroyChildren(tableCardRootA);
        if (shown || turns.resultAlwaysUnloads)
            OlvexEngine::Resources::UnloadUnusedAssets();
        PlaceMeld(seat, flags, card, flagged);
    }
    if ((flags & 0x20) != 0 && seat != own && UpgradableMeld(seat, value))
    {
        PlaceMeld(seat, flags, card, flagged);
        upgraded = true;
    }

    const char* const* words = ContentNames::kOperationWords; // 0x01 0x02 0x04 0x10 0x20, upgraded 0x20
    const int32_t bits[] = {0x01, 0x02, 0x04, 0x10};
    for (int32_t i = 0; i < 4; ++i)
        if ((flags & bits[i]) != 0)
        {
            PlayOperationVoice(table_life::Text(words[i]), seat);
            ShowSeatActionMark(seat, bits[i]);
        }
    if ((flags & 0x20) != 0)
    {
        PlayOperationVoice(table_life::Text(words[upgraded ? 5 : 4]), seat);
        ShowSeatActionMark(seat, upgraded ? kUpgradedMark : 0x20);
    }
}
