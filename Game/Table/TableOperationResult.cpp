// A seat's operations on a card (104): the open offers close and the server hears the
// acknowledgement; the own hand gives up the cards a meld takes and gathers a kept group, the
// acting seat's clock runs again, the meld joins the seat's row (or a four-card meld becomes a
// five-card one) and every operation is marked on the seat and spoken.
#include <utility>

#include "Game/Content/ContentNames.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/Table/SeatWidgetLink.h"
#include "Game/Table/TableLife.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

namespace
{
using OlvexEngine::GameObject;

// The newest child of `parent` showing `code` (and named `name`, when given), or null.
rt::Ref<GameObject> NewestCard(const rt::Ref<GameObject>& parent, int32_t code, const char* name)
{
    if (!Alive(parent))
        return nullptr;
    rt::Ref<OlvexEngine::Transform> t = parent->get_transform();
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
    {
        rt::Ref<GameObject> child = t->GetChild(i)->get_gameObject();
        if ((name == nullptr || rt::StringToUtf8(child->get_name().get()) == name) &&
            SeatWidgets().TableCardCode(child.get()) == code)
            return child;
    }
    return nullptr;
}

// The card a meld took leaves the table's centre: the newest card showing it, still flying or
// landed. A card played before it can still be in the centre (it was flying when the taken card
// was played, so it joined the centre late): it stays, and moves on to the discard row with the
// next play. Only when no card shows the taken one is the whole centre cleared. True when a
// landed card was destroyed.
bool TakeCentreCard(const rt::Ref<GameObject>& overlay, const rt::Ref<GameObject>& centre, int32_t card)
{
    if (rt::Ref<GameObject> flying = NewestCard(overlay, card, TableController::kTableCardName))
    {
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(flying.get()));
        return false;
    }
    if (rt::Ref<GameObject> landed = NewestCard(centre, card, nullptr))
    {
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(landed.get()));
        return true;
    }
    if (rt::Ref<GameObject> flying = GameObject::Find(table_life::Text(TableController::kTableCardName));
        Alive(flying))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(flying.get()));
    const bool shown = Alive(centre) && centre->get_transform()->get_childCount() > 0;
    table_life::DestroyChildren(centre);
    return shown;
}
}  // namespace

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
        const bool shown = TakeCentreCard(overlayRoot, tableCardRootA, card);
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
