// The own hand on screen: card columns, new and removed cards, the raised card, gathering the
// cards of one value, and dealing a whole hand into columns.
#include "Game/Table/TableController.h"

#include <algorithm>
#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

namespace
{
using OlvexEngine::GameObject;
using CardGroup = sys::List<rt::Ref<GameObject>>;
using GroupMap = sys::Dictionary<int32_t, rt::Ref<CardGroup>>;

// Creates the own hand's card objects, keeps them in handCards, and shows them as children of
// column objects. BuildHand deals a whole hand and AddHandCard a single card; both set the face,
// record the card, put it under a column and then lay out. LayoutHandColumn recomputes every
// position from the column's children, so a card is moved or destroyed first and the layout
// follows. SelectHandCard keeps the one raised card in selectedCard and ties the play button to
// it. The lookup helpers raise when a scene object or card component is missing.
rt::Ref<rt::String> HandText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

rt::Ref<GameObject> HandObjectNamed(const std::string& name)
{
    rt::Ref<GameObject> found = GameObject::Find(HandText(name));
    if (!OlvexEngine::Object::op_Implicit(found.get()))
        rt::ThrowNullReference();
    return found;
}

// Raises both for a missing card and for an object without the component, so callers use the
// result unchecked.
rt::Ref<HandCardView> CardOf(const rt::Ref<GameObject>& card)
{
    if (!OlvexEngine::Object::op_Implicit(card.get()))
        rt::ThrowNullReference();
    rt::Ref<HandCardView> view = card->GetComponent<HandCardView>();
    if (!OlvexEngine::Object::op_Implicit(view.get()))
        rt::ThrowNullReference();
    return view;
}

// Null means the card has no parent. SelectHandCard ignores that for the card being lowered but
// raises for the one passed in.
rt::Ref<GameObject> ParentObject(const rt::Ref<GameObject>& card)
{
    rt::Ref<OlvexEngine::Transform> parent = card->get_transform()->get_parent();
    return OlvexEngine::Object::op_Implicit(parent.get()) ? parent->get_gameObject() : nullptr;
}

// The hand card prefab; a resource that is not a game object counts as missing.
rt::Ref<GameObject> HandCardPrefab()
{
    return OlvexEngine::Resources::Load<GameObject>(HandText(ContentNames::kHandCardPrefab));
}

// The notice comes after the new parent is set, so whatever reacts to it finds the card under its
// new column.
void MoveUnder(const rt::Ref<GameObject>& card, const rt::Ref<GameObject>& column)
{
    card->get_transform()->set_parent(column->get_transform());
    UITools::NotifyParentChanged(card);
}
}  // namespace

void TableController::HandleTableObject(TableSceneObject card)
{
    SelectHandCard(rt::As<GameObject>(card.get()));
}

// Both columns are recomputed at the narrow step, because a change in the number of children can
// alter the spacing of each.
void TableController::HandleTableObjectPair(TableSceneObject from, TableSceneObject to)
{
    LayoutHandColumn(rt::As<GameObject>(from.get()), false);
    LayoutHandColumn(rt::As<GameObject>(to.get()), false);
}

// Crowded columns get a smaller step. Six cards at the narrow setting use a step of 30, so they
// lie 0, 30, 60, 90, 120 and 150 above lowestCardY; the wide setting uses 60 for any number. An
// empty column is left alone.
void TableController::LayoutHandColumn(rt::Ref<GameObject> column, bool wide)
{
    if (!OlvexEngine::Object::op_Implicit(column.get()))
        rt::ThrowNullReference();
    rt::Ref<OlvexEngine::Transform> t = column->get_transform();
    const int32_t n = t->get_childCount();
    if (n < 1)
        return;
    const float step = wide ? 60.0f : (n <= 5 ? 40.0f : (n <= 8 ? 30.0f : 20.0f));
    rt::Ref<sys::Collections::ArrayList> cards = rt::New<sys::Collections::ArrayList>();
    for (int32_t i = 0; i < n; ++i)
        cards->Add(rt::Ref<rt::Object>(t->GetChild(i)->get_gameObject().get()));
    // Positions follow this sorted order rather than the order in which the cards were attached.
    CardFace::SortCards(cards);
    float y = Policy().hand.lowestCardY;
    // Depth falls as y rises, so each card has a higher depth than the one above it: six cards get
    // 16 down to 11.
    int32_t depth = n + 10;
    for (int32_t i = 0; i < n; ++i, y += step, --depth)
    {
        rt::Ref<GameObject> card = rt::As<GameObject>(cards->get_Item(i).get());
        const OlvexEngine::Vector3 rest(0.0f, y, 1.0f);
        card->get_transform()->set_localPosition(rest);
        rt::Ref<HandCardView> view = CardOf(card);
        // Home is renewed with every layout; otherwise it would still name a place from before the
        // column changed.
        view->SetHomePosition(rest);
        view->SetDepth(depth);
    }
}

// Uses the narrow step throughout, so a column spread for the selected card closes up too.
void TableController::LayoutTaggedColumns()
{
    rt::Ref<rt::Array<rt::Ref<GameObject>>> columns = GameObject::FindGameObjectsWithTag(HandText(ContentNames::kHandColumnTag));
    for (int32_t i = 0; i < columns->Length(); ++i)
        LayoutHandColumn((*columns)[i], false);
}

// The face is set before the layout, which sorts the column. Ending with SelectHandCard makes the
// new card the selected one: an earlier selection is lowered, and the column is laid out again at
// the wide step.
void TableController::AddHandCard(int32_t code)
{
    rt::Ref<GameObject> column = HandObjectNamed(Policy().letter == 'B' ? kNewCardColumnB : kNewCardColumn);
    rt::Ref<GameObject> card = UITools::InstantiateUnder(column, HandCardPrefab());
    CardOf(card)->ShowCard(code);
    handCards->Add(card);
    LayoutHandColumn(column, false);
    SelectHandCard(card);
}

// Works as a toggle: the selected card passed again is lowered and its column narrowed, while
// another card takes over the selection. When the old and new card share a column, it is laid out
// narrow and then wide, so it ends wide.
void TableController::SelectHandCard(rt::Ref<GameObject> card)
{
    bool wide = true;
    // The test for a non-null card keeps a null argument with nothing selected from counting as a
    // second click.
    if (selectedCard.get() == card.get() && card)
    {
        selectedCard = nullptr;
        CardOf(card)->HideSelectionMarker();
        wide = false;
    }
    else
    {
        if (OlvexEngine::Object::op_Implicit(selectedCard.get()))
        {
            rt::Ref<GameObject> previous = selectedCard;
            CardOf(previous)->HideSelectionMarker();
            if (rt::Ref<GameObject> column = ParentObject(previous))
                LayoutHandColumn(column, false);
        }
        selectedCard = card;
        CardOf(card)->ShowSelectionMarker();
    }
    rt::Ref<GameObject> column = ParentObject(card);
    if (!column)
        rt::ThrowNullReference();
    LayoutHandColumn(column, wide);
    playButton->SetActive(OlvexEngine::Object::op_Implicit(selectedCard.get()));
}

void TableController::RemoveHandCard(rt::Ref<GameObject> card)
{
    // The column must be read first: destroying detaches the card, and its parent could no longer
    // be found.
    rt::Ref<GameObject> column = ParentObject(card);
    if (selectedCard.get() == card.get())
        selectedCard = nullptr;
    UITools::DestroyObjectSafe(card);
    OlvexEngine::Resources::UnloadUnusedAssets();
    LayoutHandColumn(column, false);
    // Goes off even when a different card is still selected; the next SelectHandCard sets it again
    // from selectedCard.
    playButton->SetActive(false);
}

// Moves all cards of the code's value into the first column, in child order, that already has one.
// A missing root or no matching column leaves the hand as it was.
void TableController::GatherValueColumn(int32_t code)
{
    const int32_t value = rules->ValueIndex(code);
    rt::Ref<GameObject> root = GameObject::Find(HandText(kColumnPrefix));
    if (!OlvexEngine::Object::op_Implicit(root.get()))
        return;
    rt::Ref<GameObject> target;
    rt::Ref<OlvexEngine::Transform> rootTransform = root->get_transform();
    for (int32_t c = 0; c < rootTransform->get_childCount() && !target; ++c)
    {
        rt::Ref<GameObject> column = rootTransform->GetChild(c)->get_gameObject();
        GameLog::Log(HandText(kGatherLogPrefix + rt::StringToUtf8(column->get_name().get())));
        rt::Ref<OlvexEngine::Transform> t = column->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (CardOf(t->GetChild(i)->get_gameObject())->GetValueIndex() == value)
            {
                target = column;
                break;
            }
    }
    if (!target)
        return;
    // The walk goes over handCards, not over the columns' children, because moving cards changes
    // those child lists.
    for (int32_t i = 0; i < handCards->get_Count(); ++i)
    {
        rt::Ref<GameObject> card = handCards->get_Item(i);
        if (CardOf(card)->GetValueIndex() == value)
            MoveUnder(card, target);
    }
    LayoutHandColumn(target, false);
}

// Sorts the caller's array in place. It adds to handCards and extraCardCount without clearing
// them, so cards of an earlier hand would still be counted. Cards are first made under
// kHandParent, since their column depends on the whole hand, and moved once the grouping is done.
void TableController::BuildHand(rt::Ref<ByteArray> cards)
{
    const HandPolicy& hand = Policy().hand;
    std::sort(cards->Items(), cards->Items() + cards->Length());

    rt::Ref<GroupMap> groups = rt::New<GroupMap>();
    for (int32_t i = 0; i < cards->Length(); ++i)
    {
        const int32_t code = (*cards)[i];
        // Code 0 makes no card; an array holding nothing else yields no columns.
        if (code == 0)
            continue;
        if (hand.countsWildCards && CardFace::ValueIndex(code) == WildClaimSlots::kWildValueIndex)
            extraCardCount += 1;
        rt::Ref<GameObject> card = UITools::InstantiateUnder(HandObjectNamed(kHandParent), HandCardPrefab());
        CardOf(card)->ShowCard(code);
        handCards->Add(card);
        const int32_t key = CardOf(card)->GetValueIndex();
        rt::Ref<CardGroup> group;
        if (!groups->TryGetValue(key, group))
        {
            group = rt::New<CardGroup>();
            groups->Add(key, group);
        }
        group->Add(card);
    }

    // Columns in the order they are made: equal cards of three or more, the configured three-value
    // combinations, then the rest filled up to the column's capacity (equal cards never split).
    rt::Ref<GroupMap> columns = rt::New<GroupMap>();
    // Number of the next column to be made: groups of three or more take 0, 1 and so on, and the
    // combinations continue from there.
    int32_t next = 0;
    rt::Ref<sys::List<int32_t>> keys = groups->get_Keys();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        const int32_t key = keys->get_Item(i);
        rt::Ref<CardGroup> group = groups->get_Item(key);
        if (group->get_Count() < 3)
            continue;
        columns->Add(next++, group);
        // A placed group leaves the map, so neither the combinations nor the final fill can place
        // it twice.
        groups->Remove(key);
    }
    for (const auto& row : hand.combinations)
    {
        // Groups of three or more are gone by now, so each value brings one or two cards. A row
        // that shares a value with an earlier match is passed over, since that value has left the
        // map.
        if (!groups->ContainsKey(row[0]) || !groups->ContainsKey(row[1]) || !groups->ContainsKey(row[2]))
            continue;
        rt::Ref<CardGroup> column = rt::New<CardGroup>();
        for (int32_t key : row)
        {
            column->AddRange(groups->get_Item(key));
            groups->Remove(key);
        }
        columns->Add(next++, column);
    }
    int32_t fill = 0;
    keys = groups->get_Keys();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        rt::Ref<CardGroup> group = groups->get_Item(keys->get_Item(i));
        rt::Ref<CardGroup> column;
        // The column is made only when a group needs it, so the fill leaves no empty one at the
        // end.
        if (!columns->TryGetValue(next, column))
        {
            column = rt::New<CardGroup>();
            columns->Add(next, column);
        }
        column->AddRange(group);
        // With a columnFill of 5, pairs bring the fill to 2, 4 and 6; only 6 exceeds it, so three
        // pairs share the column and the fourth group opens the next. A fill of exactly 5 still
        // takes another group.
        fill += group->get_Count();
        // Past the capacity the next group starts a new column, so a column may end above it.
        if (fill > hand.columnFill)
        {
            next += 1;
            fill = 0;
        }
    }

    rt::Ref<sys::List<int32_t>> numbers = columns->get_Keys();
    for (int32_t i = 0; i < numbers->get_Count(); ++i)
    {
        // A hand of more groups than the table has columns (eight triples and a card) lays the
        // rest in the last column.
        const int32_t c = numbers->get_Item(i);
        // Column numbers start at 0 and object names at 1: c = 0 goes to the name ending in 1, and
        // any c from kHandColumns - 1 up goes to the last column.
        rt::Ref<GameObject> columnObject =
            HandObjectNamed(kColumnPrefix + std::to_string(std::min(c, kHandColumns - 1) + 1));
        rt::Ref<CardGroup> column = columns->get_Item(c);
        for (int32_t j = 0; j < column->get_Count(); ++j)
            MoveUnder(column->get_Item(j), columnObject);
    }
    // Laid out once all cards are moved; an earlier layout would space the columns by an
    // unfinished number of cards.
    LayoutTaggedColumns();
    PlayTableEffect(HandText(ContentNames::kDealEffect));
}

// Counts the hand anew on each call and includes wild cards already assigned to a group while they
// are in the hand. With none held the result is 0.
int32_t TableController::WildCardsHeld()
{
    int32_t held = 0;
    CountHandValues()->TryGetValue(WildClaimSlots::kWildValueIndex, held);
    return held;
}
