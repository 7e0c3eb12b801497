/*
 * Fills two table popups with cards: the choice among groups of four or five cards, and the view
 * of a claimed hand. ShowFromMaps and ShowFromLists turn their different inputs into the same
 * AddGroup calls, each of which builds one option with its badge and stacked cards; OnDecline
 * sends the refusal and closes the panel. ShowClaimHand lays out the melds column by column and
 * then the loose cards through PlaceCard, with one private copy of the held counts shared by these
 * steps.
 */
#include "Game/Screens/Table/ChoicePanels.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameEvents.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/TableRecordNames.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/ClaimedHand.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <string>

using OlvexEngine::GameObject;
using OlvexEngine::Vector3;

OLX_REGISTER(CardGroupChoicePanel, "", rt::kGameImageName)
{
    c.field("declineButton", &CardGroupChoicePanel::declineButton, rt::Public);
    c.field("container", &CardGroupChoicePanel::container, rt::Public);
    c.method("Start", &CardGroupChoicePanel::Start);
}
OLX_REGISTER(TableChoicePopup, "", rt::kGameImageName)
{
    c.ctor(&TableChoicePopup::ctor);
    c.field("cardContainer", &TableChoicePopup::cardContainer, rt::Public);
    c.field("claimedCardObject", &TableChoicePopup::claimedCardObject, rt::Public);
    c.field("numberLabelA", &TableChoicePopup::numberLabelA, rt::Public);
    c.field("numberLabelB", &TableChoicePopup::numberLabelB, rt::Public);
    c.field("storedCard", &TableChoicePopup::storedCard, rt::Public);
}

namespace
{
namespace tn = table_names;

// The held flagged count of a value index, 0 unless at least one.
int32_t HeldCount(const rt::Ref<CountMap>& held, int32_t value)
{
    // An absent key and a stored zero or negative count give 0, so a negative count cannot raise
    // the number of plain cards in AddGroup.
    int32_t n = 0;
    return held->TryGetValue(value, n) && n > 0 ? n : 0;
}

template <class T>
rt::Ref<T> ComponentOn(const rt::Ref<GameObject>& go)
{
    // Raises instead of answering null, for a dead object and for an absent component, so callers
    // use the result unchecked.
    if (!TableObjectAlive(go.get()))
        rt::ThrowNullReference();
    rt::Ref<T> component = go->GetComponent<T>();
    if (!TableObjectAlive(component.get()))
        rt::ThrowNullReference();
    return component;
}
} // namespace

// ---- CardGroupChoicePanel

void CardGroupChoicePanel::Start()
{
    if (TableObjectAlive(declineButton.get()))
        UIInputHook::GetOrAdd(declineButton)->clickHandler = rt::Bind(this, &CardGroupChoicePanel::OnDeclineClick);
}

void CardGroupChoicePanel::ShowFromMaps(rt::Ref<CountMap> four, rt::Ref<CountMap> five, rt::Ref<CountMap> held,
                                        int32_t mode)
{
    // Groups of four come before groups of five; kind 16 goes with four cards and kind 32 with
    // five.
    const std::pair<rt::Ref<CountMap>, int32_t> groups[] = {{four, 16}, {five, 32}};
    for (const auto& [map, kind] : groups)
    {
        rt::Ref<sys::List<int32_t>> keys = map->get_Keys();
        for (int32_t i = 0; i < keys->get_Count(); ++i)
        {
            // The maps are keyed by value index, so the key serves the held lookup directly and is
            // turned into a card code for AddGroup. No cards are reserved here, hence the final 0.
            const int32_t v = keys->get_Item(i);
            AddGroup(kind, CardRules::CardCodeFromIndex(v), kind == 16 ? 4 : 5, HeldCount(held, v), mode, 0);
        }
    }
}

void CardGroupChoicePanel::ShowFromLists(rt::Ref<GroupCandidateList> four, rt::Ref<GroupCandidateList> five,
                                         rt::Ref<CountMap> held, int32_t mode)
{
    const std::pair<rt::Ref<GroupCandidateList>, int32_t> groups[] = {{four, 16}, {five, 32}};
    for (const auto& [list, kind] : groups)
        for (int32_t i = 0; i < list->count; ++i)
        {
            // The lists hold card codes instead, so the held lookup needs the conversion back to a
            // value index.
            const int32_t code = list->codes[i];
            AddGroup(kind, code, kind == 16 ? 4 : 5, HeldCount(held, CardFace::ValueIndex(code)), mode,
                     list->WildCount(i));
        }
}

void CardGroupChoicePanel::AddGroup(int32_t kind, int32_t code, int32_t cardCount, int32_t flaggedCount, int32_t mode,
                                    int32_t reservedCount)
{
    rt::Ref<GameObject> prefab =
        OlvexEngine::Resources::Load<GameObject>(ScreenText(ContentNames::kChoiceGroupPrefab));
    if (!prefab)
        rt::ThrowNullReference();
    rt::Ref<GameObject> group = UITools::InstantiateUnder(container, prefab);
    rt::Ref<ClaimOptionButton> entry = ComponentOn<ClaimOptionButton>(group);
    entry->optionKind = kind;
    entry->cardCode = code;
    entry->requestKind = mode;
    entry->count = reservedCount;

    rt::Ref<OlvexEngine::Transform> badge = group->get_transform()->Find(ScreenText(ContentNames::kChoiceBadge));
    if (!TableObjectAlive(badge.get()))
        rt::ThrowNullReference();
    rt::Ref<UIAtlasSprite> badgeSprite = ComponentOn<UIAtlasSprite>(badge->get_gameObject());
    if (kind == 16 || kind == 32)
        badgeSprite->SetSpriteName(ScreenText(ContentNames::kChoiceBadgeSprites[kind == 16 ? 0 : 1]));
    // Card depths run from cardCount + 5 downwards, so the badge and its word get higher ones:
    // with four cards 9, 8, 7, 6, then 10 for the badge and 11 for the word.
    badgeSprite->SetDepth(cardCount + 6);
    ShowActionWord(badge->get_gameObject(), kind, cardCount + 7);

    // Flagged and reserved cards use up places of the group: four cards with one flagged and one
    // reserved leave two plain ones. The counter c runs on across the three loops, so the stack
    // has no gaps.
    const int32_t plain = cardCount - flaggedCount - reservedCount;
    int32_t c = 0;
    auto place = [&](int32_t face) {
        rt::Ref<CardView> view = MakeTableCard(group, Vector3(0.0f, 0.0f, 0.0f));
        view->get_transform()->set_localScale(Vector3(kCardScale, kCardScale, 0.0f));
        view->ShowCard(face);
        view->SetDepth(cardCount + 5 - c);
        view->secondFaceObject->SetActive(false);
        view->get_transform()->set_localPosition(Vector3(0.0f, kFirstCardY + kCardStep * float(c), 0.0f));
        ++c;
    };
    for (int32_t i = 0; i < flaggedCount; ++i)
        place(CardFace::ToFlagged(code));
    for (int32_t i = 0; i < reservedCount; ++i)
        place(kReservedCard);
    for (int32_t i = 0; i < plain; ++i)
        place(code);
}

void CardGroupChoicePanel::OnDecline()
{
    const int32_t kind = GameGlobals::GameKind;
    // The refusal's length depends on the game kind: two values, or five for kind 301. Another
    // kind leaves before Close, so nothing is sent, the panel stays open and no event is raised.
    if (ClaimAnswer::TwoByteKind(kind))
        ClaimAnswer::Send(2, {0, 0});
    else if (kind == 301)
        ClaimAnswer::Send(2, {0, 0, WildClaimSlots::kFree, 0, 0});
    else
        return;
    ClaimAnswer::Close(get_gameObject());
    GameEvents::RaiseTableIntPair(0, 0);
}

// ---- TableChoicePopup

void TableChoicePopup::PlaceCard(int32_t code, float x, float y)
{
    rt::Ref<CardView> view = MakeTableCard(cardContainer, Vector3(x, y, 1.0f));
    if (!TableObjectAlive(view.get()))
        rt::ThrowNullReference();
    view->ShowCard(code);
    view->secondFaceObject->SetActive(false);
    view->get_transform()->set_localScale(Vector3(0.5f, 0.5f, 1.0f));
    view->get_transform()->set_localPosition(Vector3(x, y, 1.0f));
}

void TableChoicePopup::ShowClaimHand(rt::Ref<TableBlock29> hand, int32_t card, rt::Ref<CountMap> given,
                                     rt::Ref<ByteArray> wilds)
{
    // The helpers below get this copy for each meld and loose card, so the caller's counts stay as
    // given. wilds is handed over itself, not copied.
    rt::Ref<CountMap> held = rt::New<CountMap>();
    for (const auto& [key, n] : *given)
        held->Add(key, n);
    // card is only stored; the claimed card shown comes from the hand's own value index.
    storedCard = card;
    ComponentOn<CardView>(claimedCardObject)->ShowCard(CardRules::CardCodeFromIndex(int32_t(tn::Get<"claimedCard">(hand))));
    ComponentOn<UILabel>(numberLabelA)->SetText(ScreenText(std::to_string(tn::Get<"numberA">(hand))));
    ComponentOn<UILabel>(numberLabelB)->SetText(ScreenText(std::to_string(tn::Get<"numberB">(hand))));

    rt::Ref<ByteArray> kinds = tn::Bytes<"meldKinds">(hand);
    rt::Ref<ByteArray> values = tn::Bytes<"meldValues">(hand);
    rt::Ref<ByteArray> variants = tn::Bytes<"meldVariants">(hand);
    float x = 0.0f;
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t kind = (*kinds)[i];
        // An empty slot does not advance x, so the columns close up: with kinds 16, 0, 32 and the
        // rest 0, the melds stand at 0 and kColumnStep and the loose cards at 2 * kColumnStep.
        if (kind == 0)
            continue;
        rt::Ref<CardRules> rules = CardFace::CurrentRules();
        // A new array per meld, so no entry of the previous meld is left over in this one.
        rt::Ref<IntArray> entries = rt::NewArray<int32_t>(5);
        for (int32_t j = 0; j < 5; ++j)
            (*entries)[j] = kMeldEntryStart[j];
        ClaimedHand::BuildMarkedMeld(rules.get(), held.get(), kind, (*values)[i], (*variants)[i], entries.get());
        ClaimedHand::PlaceWilds(rules.get(), entries.get(), 5, wilds.get());
        // All five entries, those the meld did not write too.
        for (int32_t j = 0; j < 5; ++j)
            PlaceCard((*entries)[j], x, kMeldCardStep * float(j));
        x += kColumnStep;
    }
    rt::Ref<ByteArray> loose = tn::Bytes<"looseCards">(hand);
    // Both loose cards share the column after the last meld; each code is cut to a byte before it
    // is shown.
    for (int32_t j = 0; j < 2; ++j)
    {
        (*loose)[j] = uint8_t(ClaimedHand::LooseCard(held.get(), (*loose)[j]));
        PlaceCard((*loose)[j], x, kLooseCardStep * float(j));
    }
}
