// Which groups the own hand can declare: the maps of tables A, B and D, table C's candidate lists
// with its wild cards (only for 2, 4 and 6, one entry per number of wild cards that completes a
// group, the assigned slots and a declared four-group), a single card that completes an exposed
// four, the offer of the choice or the empty answer by table status, and removing hand cards.
#include "Tests/Game/Table/Controllers/HandSceneSupport.h"

namespace table_controller_test
{
namespace
{
using Entry = std::tuple<int32_t, int32_t, int32_t>; // code, wild slots
using Entries = std::vector<Entry>;
// Marks a wild slot that stands for no value. An entry with F in both slots is completed without a
// wild card.
constexpr int32_t F = GroupCandidateList::kFree;

// Reads only the first count entries. The arrays behind the list have a fixed capacity, and what
// lies past count is no result.
Entries EntriesOf(const rt::Ref<GroupCandidateList>& list)
{
    Entries entries;
    for (int32_t i = 0; i < list->count; ++i)
        entries.emplace_back(list->codes[i], list->wildValues[i][0], list->wildValues[i][1]);
    return entries;
}

// Keeps the map's own iteration order, so an expected vector with several pairs would depend on
// it.
std::vector<std::pair<int32_t, int32_t>> PairsOf(const rt::Ref<CountMap>& map)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const auto& [key, n] : *map)
        pairs.emplace_back(key, n);
    return pairs;
}

class HandGroups : public HandScene
{
protected:
    // Runs both of table C's searches directly, without opening the panel. The pair is (four,
    // five) although the five search runs first, so .second is the five-groups. Each search gets a
    // fresh count of the hand, so neither can see changes the other makes to it.
    std::pair<Entries, Entries> SearchC(const rt::Ref<TableController>& table)
    {
        rt::Ref<GroupCandidateList> four = rt::New<GroupCandidateList>();
        rt::Ref<GroupCandidateList> five = rt::New<GroupCandidateList>();
        table->FindFiveGroupsC(table->CountHandValues(), five);
        table->FindFourGroupsC(table->CountHandValues(), four);
        return {EntriesOf(four), EntriesOf(five)};
    }
    // Lists the kinds of the open panel's entries in child order: 16 for a four-group, 32 for a
    // five-group. The panel must be open, since the lookup result is used unchecked.
    static std::vector<int32_t> GroupKinds()
    {
        std::vector<int32_t> kinds;
        GO groups = Child(Find(TableController::kChoicePanelName), "Groups");
        for (int32_t i = 0; i < groups->get_transform()->get_childCount(); ++i)
            kinds.push_back(groups->get_transform()->GetChild(i)->get_gameObject()->GetComponent<ClaimOptionButton>()->optionKind);
        return kinds;
    }
};

TEST_F(HandGroups, ACandidateListStartsEmptyWithFreeSlotsAndKeepsAtMostItsCapacity)
{
    rt::Ref<GroupCandidateList> list = rt::New<GroupCandidateList>();
    EXPECT_EQ(list->count, 0);
    // Runs to the capacity, not to count, because entries not yet added must already have both
    // slots free.
    for (int32_t i = 0; i < GroupCandidateList::kCapacity; ++i)
        EXPECT_EQ(std::make_pair(list->wildValues[i][0], list->wildValues[i][1]), std::make_pair(F, F)) << i;
    // Three adds more than fit. If the last kept entry has index 2, the final add carries index 5,
    // so an overflow that overwrote the end would show in the code check below.
    for (int32_t i = 0; i < GroupCandidateList::kCapacity + 3; ++i)
        list->Add(i % 23, 2);
    EXPECT_EQ(list->count, GroupCandidateList::kCapacity);
    EXPECT_EQ(list->codes[GroupCandidateList::kCapacity - 1], CardRules::CardCodeFromIndex(2));
    // Add was given one wild value, 2, so one slot is taken and the other stays free.
    EXPECT_EQ(list->WildCount(0), 1);
}

TEST_F(HandGroups, TableCsWildCardsCompleteOnlyTwoFourAndSix)
{
    const struct
    {
        const char* what;
        std::initializer_list<int> hand;
        // Value indices, not card codes: 0x05 has index 4. With (4, F) and three 0x05, the
        // assigned wild card makes the four-group, and the second one makes the five-group as (4,
        // 4); the four list gets no second entry. With (2, F) and no 0x31 in the hand, four held
        // 0x03 give nothing.
        int32_t slots[2];
        // Value indices too. With both wild cards on 4 and that four-group declared, three 0x03
        // still make a five-group as (2, 2) and three 0x07 one as (6, 6), while the four list
        // stays empty.
        std::vector<int32_t> declaredFours;
        // Expected entries in search order. In the first case three 0x03 and one wild card make
        // four, giving (2, F); with both they make five, giving (2, 2). Five cards also contain a
        // four-group, so (2, 2) is in both lists.
        Entries four, five;
    } cases[] = {
        {"two wild cards, none assigned, three of value 2", {0x31, 0x03, 0x31, 0x03, 0x03}, {F, F}, {},
         {{0x03, 2, F}, {0x03, 2, 2}}, {{0x03, 2, 2}}},
        {"four of value 5 take no wild card", {0x31, 0x31, 0x06, 0x06, 0x06, 0x06}, {F, F}, {}, {{0x06, F, F}}, {}},
        {"five of a value outside the three", {0x09, 0x09, 0x09, 0x09, 0x09}, {F, F}, {}, {{0x09, F, F}}, {{0x09, F, F}}},
        {"one wild card assigned to 4 already", {0x31, 0x31, 0x05, 0x05, 0x05}, {4, F}, {},
         {{0x05, 4, F}}, {{0x05, 4, 4}}},
        {"more assigned than held: nothing for 2, 4, 6", {0x03, 0x03, 0x03, 0x03}, {2, F}, {}, {}, {}},
        {"both on 4, declared, three of 2 and three of 6", {0x31, 0x31, 0x03, 0x03, 0x03, 0x07, 0x07, 0x07}, {4, 4}, {4},
         {}, {{0x03, 2, 2}, {0x07, 6, 6}}},
        {"on two values: the held four, and a five neither stands for twice", {0x03, 0x03, 0x03, 0x03, 0x07, 0x07, 0x07, 0x07, 0x07},
         {2, 4}, {}, {}, {{0x03, 2, F}, {0x07, F, F}, {0x07, F, F}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<TableController> table = BuildHandTable(kControllers[2]);
        table->BuildHand(Bytes(c.hand));
        // The slots are static and SetUp resets them once per test, not per case, so both are
        // written here, free ones included.
        WildClaimSlots::Slots[0] = c.slots[0];
        WildClaimSlots::Slots[1] = c.slots[1];
        for (int32_t v : c.declaredFours)
            table->intListB->Add(v);
        const auto [four, five] = SearchC(table);
        EXPECT_EQ(four, c.four);
        EXPECT_EQ(five, c.five);
        Leave(kControllers[2]);
    }
}

TEST_F(HandGroups, ASingleCardCompletesAnExposedFourOfItsValue)
{
    // One table that returns a map and table C, which fills a candidate list.
    for (const auto& kind : {kControllers[0], kControllers[2]})
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildHandTable(kind);
        table->BuildHand(Bytes({0x05, 0x08}));
        // Seat 0 is the own player. The exposed four of 0x05 plus the one in the hand makes five.
        table->PlaceMeld(0, 0x02, 0x05, 0);
        table->PlaceMeld(0, 0x01, 0x08, 0); // a meld of three completes nothing
        table->PlaceMeld(1, 0x02, 0x08, 0); // nor another seat's
        if (kind.letter == 'C')
            EXPECT_EQ(SearchC(table).second, (Entries{{0x05, F, F}}));
        else
        {
            rt::Ref<CountMap> five = rt::New<CountMap>();
            table->FindFiveGroups(table->CountHandValues(), five);
            // The key is the value index of 0x05, and the 1 is the single card held, not the five
            // cards of the finished group.
            EXPECT_EQ(PairsOf(five), (std::vector<std::pair<int32_t, int32_t>>{{4, 1}}));
        }
        Leave(kind);
    }
}

TEST_F(HandGroups, DeclaredGroupsCountForTheirSearchesOnly)
{
    // A, B, D: five-groups declared are left out of both searches, four-groups only of the second.
    rt::Ref<TableController> table = BuildHandTable(kControllers[3]);
    // Five cards each of value indices 1 and 3. Index 1 is declared as a five-group and drops out
    // altogether; index 3 is declared as a four-group and stays only in the five search, which
    // leaves the single 32.
    table->BuildHand(Bytes({0x02, 0x02, 0x02, 0x02, 0x02, 0x04, 0x04, 0x04, 0x04, 0x04}));
    table->intListA->Add(1);
    table->intListB->Add(3);
    table->gameStatus = 102;
    table->OfferGroupChoices();
    EXPECT_EQ(GroupKinds(), (std::vector<int32_t>{32}));
    Leave(kControllers[3]);

    // C: a declared four-group keeps its cards in the hand; what is left may still qualify. The
    // five-group search runs before the declared cards are taken off.
    const struct
    {
        // Number of 0x09 in the hand, with value index 8 declared as a four-group. Eight less the
        // declared four leaves four, so 16 is offered. Five are seen whole by the five search, so
        // 32 is offered, and the one left over is no four-group. Four or three leave nothing to
        // offer.
        int held;
        std::vector<int32_t> kinds;
    } cases[] = {{8, {16}}, {5, {32}}, {4, {}}, {3, {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        rt::Ref<TableController> tableC = BuildHandTable(kControllers[2]);
        rt::Ref<ByteArray> cards = rt::NewArray<uint8_t>(c.held);
        for (int32_t i = 0; i < c.held; ++i)
            (*cards)[i] = 0x09;
        tableC->BuildHand(cards);
        tableC->intListB->Add(8);
        tableC->gameStatus = 102;
        tableC->OfferGroupChoices();
        const bool offered = !c.kinds.empty();
        // Must stop the test on a mismatch, because GroupKinds reads the panel's children.
        ASSERT_EQ(Alive(Find(TableController::kChoicePanelName)), offered);
        if (offered)
            EXPECT_EQ(GroupKinds(), c.kinds);
        // An offer waits for the player and sends nothing yet; without one the empty answer goes
        // out at once.
        EXPECT_EQ(Records().empty(), offered);
        Leave(kControllers[2]);
    }
}

TEST_F(HandGroups, WithoutACandidateTheOfferIsAnsweredEmptyByTheTableStatus)
{
    const struct
    {
        const ControllerKind& kind;
        int32_t status;
        // Main, sub and payload. The sub follows the status, 3 for 102 and 2 for 101, and the zero
        // payload is five bytes on table C but two on A and B. Status 0 sends nothing.
        std::vector<Record> sent;
    } cases[] = {
        {kControllers[0], 102, {{400, 3, {0, 0}}}},
        {kControllers[0], 101, {{400, 2, {0, 0}}}},
        {kControllers[0], 0, {}},
        {kControllers[2], 102, {{400, 3, {0, 0, 0, 0, 0}}}},
        {kControllers[2], 101, {{400, 2, {0, 0, 0, 0, 0}}}},
        {kControllers[1], 101, {{400, 2, {0, 0}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.kind.letter) + " " + std::to_string(c.status));
        rt::Ref<TableController> table = BuildHandTable(c.kind);
        // Three of one value and a single card, one short of a four-group.
        table->BuildHand(Bytes({0x02, 0x02, 0x02, 0x05}));
        table->gameStatus = c.status;
        table->OfferGroupChoices();
        EXPECT_EQ(Records(), c.sent);
        // Destroyed objects last until the end of the frame, so the panel is looked up only after
        // it.
        Frame();
        EXPECT_FALSE(Alive(Find(TableController::kChoicePanelName)));
        Leave(c.kind);
    }
}

TEST_F(HandGroups, ACandidateOpensTheChoicePanelAnsweringOnTheSubOfTheStatus)
{
    const struct
    {
        int32_t status;
        // Not the sub of the record: status 102 gives request kind 1, yet its empty answer goes
        // out on sub 3.
        int32_t requestKind;
    } cases[] = {{101, 2}, {102, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        rt::Ref<TableController> table = BuildHandTable(kControllers[0]);
        table->BuildHand(Bytes({0x02, 0x02, 0x02, 0x02, 0x07}));
        table->faceCounts->Add(1, 2);
        table->gameStatus = c.status;
        table->OfferGroupChoices();
        GO panel = Find(TableController::kChoicePanelName);
        ASSERT_TRUE(Alive(panel));
        EXPECT_EQ(panel->get_transform()->get_localPosition(), OlvexEngine::Vector3(0.0f, 120.0f, 0.0f));
        GO group = Child(panel, "Groups")->get_transform()->GetChild(0)->get_gameObject();
        rt::Ref<ClaimOptionButton> entry = group->GetComponent<ClaimOptionButton>();
        EXPECT_EQ(entry->optionKind, 16);
        EXPECT_EQ(entry->cardCode, 0x02);
        EXPECT_EQ(entry->requestKind, c.requestKind);
        EXPECT_TRUE(Records().empty());
        // Unanswered, the own clock answers empty: in the opening phase that closes the panel.
        Run(23.0);
        EXPECT_EQ(Records(), (std::vector<Record>{{400, c.status == 101 ? 2 : 3, {0, 0}}}));
        // During play the panel stays up even after the empty answer has been sent.
        EXPECT_EQ(Alive(Find(TableController::kChoicePanelName)), c.status == 102);
        Leave(kControllers[0]);
    }
}

TEST_F(HandGroups, TableCsEntryAssignsAWildCardOfTheHandItCounts)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[2]);
    table->BuildHand(Bytes({0x31, 0x03, 0x31, 0x03, 0x03}));
    table->gameStatus = 101;
    table->OfferGroupChoices();
    GO groups = Child(Find(TableController::kChoicePanelName), "Groups");
    // The hand of the first search case above: (2, F) and (2, 2) as four-groups, then (2, 2) as a
    // five-group. The click below relies on this order.
    ASSERT_EQ(groups->get_transform()->get_childCount(), 3) << "two four-groups, one five-group";
    Frame();
    // The four-group completed by one wild card: it stands for value index 2 from now on.
    Click(groups->get_transform()->GetChild(0)->get_gameObject());
    EXPECT_EQ(Records(), (std::vector<Record>{{400, 2, {16, 0x03, 2, 0, 0}}}));
    EXPECT_EQ(std::make_pair(WildClaimSlots::Slots[0], WildClaimSlots::Slots[1]), std::make_pair(2, F));
    EXPECT_EQ(WildClaimSlots::Filled, 1);
    // With one assigned, the next search reads it.
    const auto [four, five] = SearchC(table);
    // Before the click this list also held (2, 2). With a wild card assigned, only the entry using
    // that assignment remains.
    EXPECT_EQ(four, (Entries{{0x03, 2, F}}));
    EXPECT_EQ(five, (Entries{{0x03, 2, 2}}));
}

TEST_F(HandGroups, RemovingHandCardsTakesTheFirstMatchesInListOrder)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[1]);
    table->BuildHand(Bytes({0x03, 0x03, 0x03, 0x05}));
    // A managed list, so that the collector sees the destroyed cards' objects until they are read.
    rt::Ref<sys::List<GO>> threes = rt::New<sys::List<GO>>();
    // Collected in hand order, so the positions in threes tell which of the equal cards were
    // removed.
    for (int32_t i = 0; i < table->handCards->get_Count(); ++i)
        if (table->handCards->get_Item(i)->GetComponent<HandCardView>()->GetCode() == 0x03)
            threes->Add(table->handCards->get_Item(i));
    ASSERT_EQ(threes->get_Count(), 3);
    table->RemoveHandCards(0x03, 2);
    ASSERT_EQ(table->handCards->get_Count(), 2);
    // Compares objects, since the three cards share one code and only identity shows that the
    // third survived.
    EXPECT_EQ(table->handCards->get_Item(0).get(), threes->get_Item(2).get());
    // The hand list shrinks at once, but the card objects are gone only after the frame.
    Frame();
    EXPECT_FALSE(Alive(threes->get_Item(0)));
    EXPECT_FALSE(Alive(threes->get_Item(1)));
    // A single pair also shows that the removed cards are no longer children of the column.
    EXPECT_EQ(Layout(Column(1)), (std::vector<std::pair<float, int32_t>>{{-80.0f, 11}})) << "the columns are laid out again";
    // Asking for more than the hand holds takes what there is.
    table->RemoveHandCards(0x05, 4);
    // Only one 0x05 was held, so the count goes from two to one and the remaining 0x03 is left
    // alone.
    EXPECT_EQ(table->handCards->get_Count(), 1);
}
} // namespace
} // namespace table_controller_test
