// Which four- and five-card groups the own hand can declare, the offer of that choice (or the
// empty answer when nothing qualifies), and taking declared cards out of the hand. Tables A, B and
// D keep candidates as maps of value indices; table C as candidate lists whose entries may use its
// wild cards (value index 22), which complete only values 2, 4 and 6.
#include "Game/Table/TableController.h"

#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

// Counts the hand by value index, lists the values that can form a group of four or five, and
// either opens the choice panel with them or sends the empty answer. OfferGroupChoices drives
// this: it takes a fresh count, drops the values in intListA, looks for fives, takes the declared
// fours of intListB off the count, and only then looks for fours. The order matters, as the
// finders read the same count map. The wild-card finders also read the shared slots of
// WildClaimSlots, which AssignFrom fills. RemoveHandCards works on the hand itself, taking out
// both list entries and card objects.
OLX_REGISTER(GroupCandidateList, "", rt::kGameImageName)
{
    c.ctor(&GroupCandidateList::ctor);
    c.field("count", &GroupCandidateList::count, rt::Public);
}

// Entries at or past count hold no candidate, so codes is left unset here; the slots start as
// kFree.
void GroupCandidateList::ctor()
{
    count = 0;
    for (int32_t i = 0; i < kCapacity; ++i)
        wildValues[i][0] = wildValues[i][1] = kFree;
}

// A full list drops the new entry without a sign, so the earliest candidates stay. codes and
// wildValues share one index. The value index is stored as a card code, while the slots keep value
// indices.
void GroupCandidateList::Add(int32_t value, int32_t slot0, int32_t slot1)
{
    if (count >= kCapacity)
        return;
    codes[count] = CardRules::CardCodeFromIndex(value);
    wildValues[count][0] = slot0;
    wildValues[count][1] = slot1;
    count += 1;
}

// Here count is the end of the slot range, not the number of slots to write: from = 1 with count =
// 2 writes only slot 1 and leaves Filled at 2, while from = 1 with count = 1 writes nothing and
// leaves Filled at 1.
void WildClaimSlots::AssignFrom(int32_t from, int32_t count, int32_t valueIndex)
{
    int32_t i = 0;
    for (; i < count && from + i < count && from + i < 2; ++i)
        Slots[from + i] = valueIndex;
    Filled = from + i;
}

namespace
{
using Counts = rt::Ref<CountMap>;

// A value seen for the first time starts from 0 and becomes 1. CountHandValues tallies cards this
// way; FindFiveGroups and FindFourGroups enter a value at most once, so their maps serve as sets.
void Enter(const rt::Ref<CountMap>& candidates, int32_t value)
{
    int32_t n = 0;
    candidates->TryGetValue(value, n);
    candidates->set_Item(value, n + 1);
}

int32_t CountOf(const Counts& counts, int32_t value)
{
    int32_t n = 0;
    counts->TryGetValue(value, n);
    return n;
}

// An entry using k wild cards, all standing for the value.
void AddWithWilds(const rt::Ref<GroupCandidateList>& list, int32_t value, int32_t k)
{
    list->Add(value, k >= 1 ? value : GroupCandidateList::kFree, k >= 2 ? value : GroupCandidateList::kFree);
}

// Wild cards free to complete a group: the held ones not yet assigned, at most the two slots.
int32_t FreeWilds(int32_t held, int32_t assigned)
{
    // Assigned wild cards in the hand are still part of the count of value 22, which is why they
    // are subtracted: three held with one assigned leave 2, and four held with none assigned give
    // 4, cut to 2.
    const int32_t free = held - assigned;
    return free > 2 ? 2 : free;
}
}  // namespace

// The map is new on each call, so callers may remove entries without touching the hand. An empty
// hand gives an empty map; a card object without a HandCardView raises.
rt::Ref<CountMap> TableController::CountHandValues()
{
    rt::Ref<CountMap> counts = rt::New<CountMap>();
    for (int32_t i = 0; i < handCards->get_Count(); ++i)
    {
        rt::Ref<OlvexEngine::GameObject> card = handCards->get_Item(i);
        rt::Ref<HandCardView> view = card->GetComponent<HandCardView>();
        if (!view)
            rt::ThrowNullReference();
        Enter(counts, view->GetValueIndex());
    }
    return counts;
}

// Needs the counts before the declared fours are taken off: a declared four whose fifth card has
// arrived still counts 5 here. The two searches cannot enter the same value twice, as one asks for
// a count of 5 and the other for 1.
void TableController::FindFiveGroups(rt::Ref<CountMap> counts, rt::Ref<CountMap> five)
{
    rt::Ref<sys::List<int32_t>> values = counts->get_Keys();
    for (int32_t i = 0; i < values->get_Count(); ++i)
        if (counts->get_Item(values->get_Item(i)) == 5)
            Enter(five, values->get_Item(i));
    rt::Ref<sys::List<int32_t>> melds = ownMelds->get_Keys();
    for (int32_t i = 0; i < melds->get_Count(); ++i)
    {
        const int32_t v = melds->get_Item(i);
        // The last card of a value joins the exposed four.
        if (SeatWidgets().MeldKind(ownMelds->get_Item(v).get()) == 2 && counts->ContainsKey(v) && counts->get_Item(v) == 1)
            Enter(five, v);
    }
}

// A count of 5 passes too, so a value can be offered both as a four and as a five.
void TableController::FindFourGroups(rt::Ref<CountMap> counts, rt::Ref<CountMap> four)
{
    rt::Ref<sys::List<int32_t>> values = counts->get_Keys();
    for (int32_t i = 0; i < values->get_Count(); ++i)
        if (counts->get_Item(values->get_Item(i)) >= 4)
            Enter(four, values->get_Item(i));
}

// Adds one entry for each number of wild cards that completes the four. With two free, three cards
// of value 4 give two entries, k = 1 (3 >= 3) and k = 2 (3 >= 2), but none for k = 0. A single
// card never qualifies, since free is at most 2.
void TableController::FindFourGroupsC(rt::Ref<CountMap> counts, rt::Ref<GroupCandidateList> four)
{
    const int32_t free = FreeWilds(CountOf(counts, WildClaimSlots::kWildValueIndex), WildClaimSlots::Assigned());
    rt::Ref<sys::List<int32_t>> values = counts->get_Keys();
    for (int32_t i = 0; i < values->get_Count(); ++i)
    {
        const int32_t v = values->get_Item(i);
        const int32_t n = counts->get_Item(v);
        if (!WildClaimSlots::Qualifies(v))
        {
            if (n >= 4)
                four->Add(v);
            continue;
        }
        for (int32_t k = 0; k <= free; ++k)
            if (n >= 4 - k)
                AddWithWilds(four, v, k);
    }
}

// How many natural cards are enough depends on the slots: the branches split by none assigned, one
// assigned, both on one value, and both on different values. The same value may be listed more
// than once with different slots.
void TableController::FindFiveGroupsC(rt::Ref<CountMap> counts, rt::Ref<GroupCandidateList> five)
{
    constexpr int32_t kFree = WildClaimSlots::kFree;
    const int32_t a[2] = {WildClaimSlots::Slots[0], WildClaimSlots::Slots[1]};
    const int32_t assigned = WildClaimSlots::Assigned();
    const int32_t free = FreeWilds(CountOf(counts, WildClaimSlots::kWildValueIndex), assigned);
    rt::Ref<sys::List<int32_t>> values = counts->get_Keys();

    // The values wild cards can complete.
    for (int32_t pass = 0; pass < (assigned == 2 && a[0] != a[1] ? 2 : 1); ++pass)
        for (int32_t i = 0; i < values->get_Count(); ++i)
        {
            const int32_t v = values->get_Item(i);
            if (!WildClaimSlots::Qualifies(v))
                continue;
            const int32_t n = counts->get_Item(v);
            if (assigned == 0)
            {
                // With one free wild card, four cards of value 6 fail at k = 0 (4 < 5) and pass at
                // k = 1 (4 >= 4), giving one entry that borrows one wild card.
                for (int32_t k = 0; k <= free; ++k)
                    if (n >= 5 - k)
                        AddWithWilds(five, v, k);
            }
            else if (assigned == 1)
            {
                for (int32_t k = 0; k <= free; ++k)
                {
                    // The value that already has the assigned wild card needs one natural card
                    // fewer. With three of them and one more wild card free, k = 0 fails (3 < 4)
                    // and k = 1 passes, giving an entry with both slots on that value.
                    if (v == a[0] && n >= 4 - k)
                        five->Add(a[0], a[0], k == 1 ? a[0] : kFree);
                    else if (v != a[0] && n >= 5 - k)
                        five->Add(v);
                }
            }
            else if (a[0] == a[1])
            {
                // Three natural cards and the two assigned wild cards make five. This test comes
                // first, so even five natural cards of that value are listed with both slots used.
                if (n >= 3 && v == a[0])
                    five->Add(v, v, v);
                else if (n == 5)
                    five->Add(v);
            }
            else
                for (int32_t k = 0; k < 2; ++k)
                {
                    // The first pass lists the slot values with four natural cards, each using its
                    // one wild card; fives without a wild card wait for the second pass and so
                    // stand after these in the list.
                    if (pass == 0 && n >= 4 && a[k] == v)
                        five->Add(a[k], a[k]);
                    if (pass == 1 && a[k] != v && n == 5)
                        five->Add(v);
                }
        }

    // Both wild cards on a value declared as a four-group: they may complete the other values.
    if (assigned == 2 && a[0] == a[1] && intListB->Contains(a[0]))
    {
        struct Offer
        {
            int32_t x, value, atLeast;
        };
        // A row applies when both slots stand on x: for x = 4 and three cards of value 2, the row
        // {4, 2, 3} adds value 2 with both slots set to 2. Only the offer changes; the slots
        // themselves are not reassigned here.
        static constexpr Offer kOffers[] = {{2, 4, 3}, {2, 6, 4}, {4, 2, 3}, {4, 6, 3}, {6, 2, 3}, {6, 4, 3}};
        for (const Offer& offer : kOffers)
            if (offer.x == a[0] && counts->ContainsKey(offer.value) && counts->get_Item(offer.value) >= offer.atLeast)
                five->Add(offer.value, offer.value, offer.value);
    }

    for (int32_t i = 0; i < values->get_Count(); ++i)
    {
        const int32_t v = values->get_Item(i);
        if (!WildClaimSlots::Qualifies(v) && counts->get_Item(v) == 5)
            five->Add(v);
    }
    // Adding the last card to an exposed four uses no wild card, so both slots of the entry stay
    // free.
    rt::Ref<sys::List<int32_t>> melds = ownMelds->get_Keys();
    for (int32_t i = 0; i < melds->get_Count(); ++i)
    {
        const int32_t v = melds->get_Item(i);
        if (SeatWidgets().MeldKind(ownMelds->get_Item(v).get()) == 2 && counts->ContainsKey(v) && counts->get_Item(v) == 1)
            five->Add(v);
    }
}

void TableController::OfferGroupChoices()
{
    rt::Ref<CountMap> counts = CountHandValues();
    // Values in intListA leave the count entirely and can appear in neither list.
    for (int32_t i = 0; i < intListA->get_Count(); ++i)
        counts->Remove(intListA->get_Item(i));
    bool offered = false;
    if (!Policy().hand.countsWildCards)
    {
        rt::Ref<CountMap> five = rt::New<CountMap>();
        FindFiveGroups(counts, five);
        // Dropped only after the search for fives, which must still see a declared four with its
        // fifth card; dropping them now keeps the same four from being offered again.
        for (int32_t i = 0; i < intListB->get_Count(); ++i)
            counts->Remove(intListB->get_Item(i));
        rt::Ref<CountMap> four = rt::New<CountMap>();
        FindFourGroups(counts, four);
        if (four->get_Count() > 0 || five->get_Count() > 0)
        {
            OpenChoicePanel(four, five);
            offered = true;
        }
    }
    else
    {
        rt::Ref<GroupCandidateList> five = rt::New<GroupCandidateList>();
        FindFiveGroupsC(counts, five);
        // Declared four-groups keep their cards in the hand: take off what each holds, fewer where
        // wild cards stand in it.
        const int32_t assigned = WildClaimSlots::Assigned();
        const int32_t a0 = WildClaimSlots::Slots[0], a1 = WildClaimSlots::Slots[1];
        for (int32_t i = 0; i < intListB->get_Count(); ++i)
        {
            const int32_t v = intListB->get_Item(i);
            int32_t held = 0;
            if (!counts->TryGetValue(v, held))
                continue;
            // Natural cards in the declared four: with both wild cards on value 4 only two are
            // natural, so a count of 3 leaves 1. With the slots on two different values, each of
            // those gives up three.
            int32_t n = 4;
            if (assigned == 1 && v == a0)
                n = 3;
            else if (assigned == 2 && a0 == a1 && v == a0)
                n = 2;
            else if (assigned == 2 && a0 != a1 && (v == a0 || v == a1))
                n = 3;
            // A value with fewer cards than the group takes is dropped, so no count goes negative.
            // A leftover of 0 stays in the map but is too low to qualify, even with two wild
            // cards.
            if (held >= n)
                counts->set_Item(v, held - n);
            else
                counts->Remove(v);
        }
        rt::Ref<GroupCandidateList> four = rt::New<GroupCandidateList>();
        FindFourGroupsC(counts, four);
        if (four->count > 0 || five->count > 0)
        {
            OpenChoicePanelC(four, five);
            offered = true;
        }
    }
    if (offered)
        return;
    // Only these two states get an empty answer; in another state nothing is sent and the seat's
    // countdown is left as it is.
    if (gameStatus == 102)
        SendEmptyPlayAnswer();
    else if (gameStatus == 101)
        SendEmptyOpeningAnswer();
    else
        return;
    StopSeatCountdown(OwnSeat());
}

// Takes at most n cards of the code's value, whatever their exact code, and fewer without
// complaint when the hand has fewer. Matches are gathered first and removed afterwards, because
// removing while walking handCards by index would skip cards.
void TableController::RemoveHandCards(int32_t code, int32_t n)
{
    const int32_t value = CardFace::ValueIndex(code);
    rt::Ref<CardList> taken = rt::New<CardList>();
    for (int32_t i = 0; i < handCards->get_Count() && taken->get_Count() < n; ++i)
    {
        rt::Ref<OlvexEngine::GameObject> card = handCards->get_Item(i);
        rt::Ref<HandCardView> view = card ? card->GetComponent<HandCardView>() : nullptr;
        if (!view)
        {
            // Table C passes over hand objects without a card; the others hold none.
            if (Policy().hand.countsWildCards)
                continue;
            rt::ThrowNullReference();
        }
        if (view->GetValueIndex() == value)
            taken->Add(card);
    }
    for (int32_t i = 0; i < taken->get_Count(); ++i)
    {
        handCards->Remove(taken->get_Item(i));
        UITools::DestroyObjectSafe(taken->get_Item(i));
    }
    OlvexEngine::Resources::UnloadUnusedAssets();
    // The layout works from each column's child count, so it must follow the destroying, which
    // detaches the cards at once.
    LayoutTaggedColumns();
}
