// The own hand: how a column stacks its cards (B lower), raising and lowering a card with the play
// button, a card dragged to another column, new, removed and gathered cards, dealing a hand into
// columns (equal cards, the controller's combinations, the fill capacity, first occurrence decides
// the order), the deal effect, and the voices of played cards and operations.
#include "Tests/Game/Table/Controllers/HandSceneSupport.h"

namespace table_controller_test
{
namespace
{
using Placed = std::vector<std::pair<float, int32_t>>;

// (y, depth) of n cards from `first` up by `step`, depths n + 10 down.
Placed Stack(int32_t n, float first, float step)
{
    // Three cards from -120 by 40 give (-120, 13), (-80, 12) and (-40, 11): the lowest card has
    // the greatest depth and lies in front of those above it.
    Placed placed;
    for (int32_t i = 0; i < n; ++i)
        placed.emplace_back(first + step * float(i), n + 10 - i);
    return placed;
}

class HandColumns : public HandScene
{
};

TEST_F(HandColumns, AColumnStacksItsCardsByCountLowestValueInFront)
{
    // The step shrinks as the column grows, and the counts sit on both sides of each change: 40 at
    // five cards, 30 at six and at eight, 20 at nine. Table B starts at -80, the others at -120,
    // with the same steps.
    const struct
    {
        const ControllerKind& kind;
        int32_t cards;
        float first, step;
    } cases[] = {
        {kControllers[0], 5, -120.0f, 40.0f}, {kControllers[1], 5, -80.0f, 40.0f}, {kControllers[3], 6, -120.0f, 30.0f},
        {kControllers[2], 8, -120.0f, 30.0f}, {kControllers[0], 9, -120.0f, 20.0f}, {kControllers[1], 9, -80.0f, 20.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.kind.letter) + " " + std::to_string(c.cards));
        rt::Ref<TableController> table = BuildHandTable(c.kind);
        // Put in falling value order: the layout sorts them.
        for (int32_t i = c.cards; i >= 1; --i)
            PutCard(Column(1), i <= 10 ? i : 0x20 + i - 10);
        table->LayoutHandColumn(Column(1), false);
        EXPECT_EQ(Layout(Column(1)), Stack(c.cards, c.first, c.step));
        // Five cards were put in as 5, 4, 3, 2, 1, so the last child holds value 1. It belongs at
        // the bottom, which shows that the layout goes by value and not by the order of arrival.
        GO lowest = Column(1)->get_transform()->GetChild(c.cards - 1)->get_gameObject();
        EXPECT_EQ(lowest->get_transform()->get_localPosition().y, c.first) << "the lowest value sits lowest";
        // The card's remembered home has to move along with the layout, not just its transform.
        EXPECT_EQ(lowest->GetComponent<HandCardView>()->GetHomePosition().y, c.first);
        Leave(c.kind);
    }
}

TEST_F(HandColumns, TouchingACardRaisesItAndSpreadsItsColumnTouchingItAgainClosesIt)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[0]);
    GO cards[3] = {PutCard(Column(1), 2), PutCard(Column(1), 3), PutCard(Column(1), 4)};
    GO other = PutCard(Column(2), 7);
    // Hidden first, so that finding it active below proves the selection showed it.
    table->playButton->SetActive(false);

    // The card's own click reaches the controller through the hub.
    cards[1]->GetComponent<HandCardView>()->OnClick();
    EXPECT_EQ(table->selectedCard.get(), cards[1].get());
    // A column with a raised card is spread by 60 instead of 40: its three cards stand at -120,
    // -60 and 0.
    EXPECT_EQ(Layout(Column(1)), Stack(3, -120.0f, 60.0f));
    EXPECT_TRUE(table->playButton->get_activeSelf());
    EXPECT_TRUE(Alive(Child(cards[1], C::kSelectionMarkName)));

    // Another column's card: the first column closes, the new one opens.
    table->SelectHandCard(other);
    // At most one card is raised, so selecting the 7 first takes back the spread and the mark of
    // the other column.
    EXPECT_EQ(Layout(Column(1)), Stack(3, -120.0f, 40.0f));
    EXPECT_FALSE(Alive(Child(cards[1], C::kSelectionMarkName)));
    EXPECT_EQ(table->selectedCard.get(), other.get());

    // The same event as a first touch. It lowers the card because that card is already the
    // selected one, so the handler's result depends on selectedCard.
    GameEvents::RaiseTableObject(TableSceneObject(other.get()));
    EXPECT_EQ(table->selectedCard.get(), nullptr);
    // With one card the step has no effect: Stack gives (-120, 11) for a spread and a closed
    // column alike.
    EXPECT_EQ(Layout(Column(2)), Stack(1, -120.0f, 40.0f));
    EXPECT_FALSE(table->playButton->get_activeSelf());
}

TEST_F(HandColumns, ACardDraggedToAnotherColumnLaysOutBothColumns)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[3]);
    GO a = PutCard(Column(1), 1);
    GO b = PutCard(Column(1), 2);
    GO c = PutCard(Column(2), 5);
    // Lays the columns out before the drag, which puts the 5 at the bottom of column 2. It has to
    // move up to -80 once the 2 joins it.
    table->LayoutTaggedColumns();
    // The drop re-parents the card; the event names where it came from and where it lies.
    b->get_transform()->set_parent(Column(2)->get_transform());
    // The event carries the two columns, not the card: the source first, then the target. The
    // parent was changed before it, since the layout works on the cards it finds under each
    // column.
    GameEvents::RaiseTableObjectPair(TableSceneObject(Column(1).get()), TableSceneObject(Column(2).get()));
    EXPECT_EQ(Layout(Column(1)), Stack(1, -120.0f, 40.0f));
    EXPECT_EQ(Layout(Column(2)), Stack(2, -120.0f, 40.0f));
    EXPECT_EQ(b->get_transform()->get_localPosition().y, -120.0f) << "value 2 sits below value 5";
    EXPECT_EQ(c->get_transform()->get_localPosition().y, -80.0f);
    EXPECT_EQ(a->get_transform()->get_localPosition().y, -120.0f);
}

TEST_F(HandColumns, NewRemovedAndGatheredCards)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[1]);
    // A new card goes to B's new-card column, its third numbered one, and is raised at once.
    table->AddHandCard(0x05);
    // The hand starts empty, so the new card is its first entry.
    GO added = table->handCards->get_Item(0);
    EXPECT_EQ(added->get_transform()->get_parent()->get_gameObject().get(), Column(3).get())
        << "where B's own clock and its played-card search look first";
    EXPECT_EQ(table->selectedCard.get(), added.get());
    EXPECT_TRUE(table->playButton->get_activeSelf());
    // The column has the raised step of 60 at once, without a touch.
    EXPECT_EQ(Layout(Column(3)), Stack(1, -80.0f, 60.0f));

    // Gathering value 5: no column under the root holds one yet, so nothing moves.
    table->GatherValueColumn(0x05);
    EXPECT_TRUE(CodesIn(Column(1)).empty());
    GO five = PutCard(Column(3), 0x05);
    // PutCard places the object in the column, and the hand's own list has to be told separately.
    table->handCards->Add(five);
    table->GatherValueColumn(0x05);
    EXPECT_EQ(CodesIn(Column(3)), (std::vector<int32_t>{0x05, 0x05}));
    // Gathering lays the column out closed, with the step back from 60 to 40.
    EXPECT_EQ(Layout(Column(3)), Stack(2, -80.0f, 40.0f));

    // Removing the raised card leaves nothing raised and the play button hidden.
    table->handCards->Remove(added);
    // The list entry is taken out first by the caller; RemoveHandCard then deals with the object,
    // the selection and the button.
    table->RemoveHandCard(added);
    EXPECT_EQ(table->selectedCard.get(), nullptr);
    EXPECT_FALSE(table->playButton->get_activeSelf());
    EXPECT_EQ(CodesIn(Column(3)), (std::vector<int32_t>{0x05}));
    // The column is free of the card straight away, but the object itself is gone only after a
    // frame has passed.
    Frame();
    EXPECT_FALSE(Alive(added));
}

class HandBuilding : public HandScene
{
protected:
    // The codes of columns 1.. up to the last filled one.
    static std::vector<std::vector<int32_t>> Columns()
    {
        // Empty columns at the end are dropped so that a case lists just the filled ones. An empty
        // column between filled ones stays in the result and shows up as a mismatch.
        std::vector<std::vector<int32_t>> columns;
        for (int32_t c = 1; c <= 8; ++c)
            columns.push_back(CodesIn(Column(c)));
        while (!columns.empty() && columns.back().empty())
            columns.pop_back();
        return columns;
    }
};

TEST_F(HandBuilding, CodesAreDealtIntoColumns)
{
    using Cols = std::vector<std::vector<int32_t>>;
    // Equal cards form a group that is placed whole, and singles fill up a column. On table A
    // three pairs, six cards, share a column and the 8 starts the next. On table B the column
    // closes after 1 1 4 4 and the 7 moves on. Eight groups of three take all eight columns, so
    // the single 0x29 has nowhere else to go and makes the last column four cards long.
    const struct
    {
        const char* what;
        const ControllerKind& kind;
        std::vector<int> codes;
        Cols columns;
    } cases[] = {
        {"three equal cards, then the single", kControllers[0], {0x05, 0x03, 0x03, 0x03}, {{3, 3, 3}, {5}}},
        {"six singles fill one column", kControllers[0], {0x0A, 0x01, 0x03, 0x05, 0x07, 0x08}, {{1, 3, 5, 7, 8, 10}}},
        {"a seventh single starts the next", kControllers[3], {0x0A, 0x01, 0x03, 0x05, 0x07, 0x08, 0x22},
         {{1, 3, 5, 7, 8, 10}, {0x22}}},
        {"B's columns take two", kControllers[1], {0x07, 0x04, 0x01, 0x04, 0x01}, {{1, 1, 4, 4}, {7}}},
        {"equal cards come first, then the rest in first occurrence", kControllers[0],
         {0x21, 0x09, 0x09, 0x09, 0x02}, {{9, 9, 9}, {2, 0x21}}},
        {"equal cards are never split", kControllers[0], {0x01, 0x01, 0x03, 0x03, 0x05, 0x05, 0x08}, {{1, 1, 3, 3, 5, 5}, {8}}},
        {"empty places are skipped", kControllers[2], {0x00, 0x06, 0x00}, {{6}}},
        {"past the last column the rest joins it", kControllers[3],
         {0x29, 0x21, 0x21, 0x21, 0x22, 0x22, 0x22, 0x23, 0x23, 0x23, 0x24, 0x24, 0x24, 0x25, 0x25, 0x25, 0x26, 0x26,
          0x26, 0x27, 0x27, 0x27, 0x28, 0x28, 0x28},
         {{0x21, 0x21, 0x21}, {0x22, 0x22, 0x22}, {0x23, 0x23, 0x23}, {0x24, 0x24, 0x24}, {0x25, 0x25, 0x25},
          {0x26, 0x26, 0x26}, {0x27, 0x27, 0x27}, {0x28, 0x28, 0x28, 0x29}}},
        {"only empty places", kControllers[0], {0x00, 0x00}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<TableController> table = BuildHandTable(c.kind);
        HearEveryEffect();
        rt::Ref<ByteArray> cards = rt::NewArray<uint8_t>(int32_t(c.codes.size()));
        // The codes go in unsorted, just as listed, so the order of the columns is BuildHand's own
        // work.
        for (size_t i = 0; i < c.codes.size(); ++i)
            (*cards)[int32_t(i)] = uint8_t(c.codes[i]);
        table->BuildHand(cards);
        EXPECT_EQ(Columns(), c.columns);
        // The caller's array is changed: 5 3 3 3 comes back as 3 3 3 5. Code that still needs the
        // dealt order must copy it before the call.
        EXPECT_TRUE(std::is_sorted(cards->Items(), cards->Items() + cards->Length())) << "sorted in place";
        // Places with code 0 make no card, so 0 6 0 adds a single entry to the hand.
        int32_t dealt = 0;
        for (const auto& column : c.columns)
            dealt += int32_t(column.size());
        EXPECT_EQ(table->handCards->get_Count(), dealt);
        // One effect for the whole deal, not one per card, and it sounds even when the hand holds
        // nothing but empty places.
        EXPECT_EQ(PlayedEffects(), (std::vector<std::string>{std::string(C::kTableEffectPrefix) + C::kDealEffect}));
        // No column here is longer than six cards, so two steps cover them: 40 up to five cards
        // and 30 for six.
        for (int32_t col = 1; col <= int32_t(c.columns.size()); ++col)
            EXPECT_EQ(Layout(Column(col)), Stack(int32_t(c.columns[col - 1].size()), c.kind.letter == 'B' ? -80.0f : -120.0f,
                                                 c.columns[col - 1].size() <= 5 ? 40.0f : 30.0f));
        Leave(c.kind);
    }
}

TEST_F(HandBuilding, EachControllersCombinationRowsMakeOneColumnInRowOrder)
{
    for (const auto& kind : kControllers)
        for (const auto& row : {0, 5})
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " row " + std::to_string(row));
            rt::Ref<TableController> table = BuildHandTable(kind);
            // The rows come from the table's own policy, so each controller is checked against its
            // own combinations. A row is read as three card indexes, which are turned into codes
            // below.
            const auto& combination = table->Policy().hand.combinations[row];
            std::vector<int32_t> expected;
            rt::Ref<ByteArray> cards = rt::NewArray<uint8_t>(6);
            // Each card of the row goes in twice, from the back: the first fills places 5 and 4,
            // the last places 1 and 0. The expected column still runs in row order, so it cannot
            // simply mirror the input.
            for (int32_t i = 0; i < 3; ++i)
            {
                const int32_t code = CardRules::CardCodeFromIndex(combination[i]);
                (*cards)[5 - 2 * i] = (*cards)[4 - 2 * i] = uint8_t(code);
                expected.push_back(code);
                expected.push_back(code);
            }
            table->BuildHand(cards);
            EXPECT_EQ(CodesIn(Column(1)), expected);
            // All six cards belong to the one combination, so nothing may spill into a second
            // column.
            EXPECT_TRUE(CodesIn(Column(2)).empty());
            Leave(kind);
        }
}

TEST_F(HandBuilding, TableCCountsItsWildCards)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[2]);
    // 0x31 is table C's wild card; two of the three cards are wild, so both counters give 2.
    table->BuildHand(Bytes({0x31, 0x02, 0x31}));
    EXPECT_EQ(table->extraCardCount, 2);
    EXPECT_EQ(table->WildCardsHeld(), 2);
    // The hook is a static shared by all tables. It is asserted before the call because invoking
    // an unset hook would end the test run rather than fail one check.
    ASSERT_TRUE(WildClaimSlots::WildCardsInHand) << "the choice entries ask table C";
    EXPECT_EQ(WildClaimSlots::WildCardsInHand->Invoke(), 2);
    Leave(kControllers[2]);
    // Leaving has to unset the hook, since a static outlives the table and would go on pointing at
    // it.
    EXPECT_FALSE(WildClaimSlots::WildCardsInHand) << "a gone table answers no more";

    // The same code 0x31 is an ordinary card on table A and adds nothing to the count.
    rt::Ref<TableController> a = BuildHandTable(kControllers[0]);
    a->BuildHand(Bytes({0x31, 0x02}));
    EXPECT_EQ(a->extraCardCount, 0);
}

class TableVoices : public HandScene
{
protected:
    void SetGender(int32_t chair, int32_t gender)
    {
        rt::Ref<GamePlayer> player;
        // An assertion in a helper leaves just the helper: the failure is recorded, but the
        // calling test runs on with the gender unset.
        ASSERT_TRUE(data.get()->RoomUsers->BySeat->TryGetValue(uint16_t(chair), player));
        player->FlagA = gender;
    }
};

TEST_F(TableVoices, ACardIsSpokenByItsRollAndTheGenderOfItsSeat)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[0]);
    HearEveryEffect();
    // Seat 1 gets gender 1 and with it the second prefix. Seat 0 keeps its own value and speaks
    // with the first.
    SetGender(1, 1);
    const std::string m = C::kCardVoicePrefixes[0], f = C::kCardVoicePrefixes[1];
    const char* const* alt = C::kCardAlternatives;
    // The rolls sit at the edges of the ranges. Value 9 takes its alternative at 30 and its plain
    // number at 31. A roll of 85 gives value 4 an alternative, while 9 and 22 stay with the
    // number; from 90 or 95 they share alt[3]. Value 22 has no alternative on a low roll.
    const struct
    {
        int32_t value, seat, roll;
        std::string clip;
    } cases[] = {
        {9, 0, 30, m + alt[2]},   {9, 0, 31, m + "9"},     {9, 0, 95, m + alt[3]},  {9, 0, 85, m + "9"},
        {4, 0, 85, m + alt[4]},   {4, 0, 90, m + alt[3]},  {4, 0, 79, m + "4"},     {21, 0, 1, m + alt[2]},
        {10, 0, 30, m + alt[1]},  {17, 0, 12, m + alt[0]}, {13, 0, 50, m + "13"},   {22, 0, 95, m + alt[3]},
        {22, 0, 85, m + "22"},    {22, 0, 5, m + "22"},    {9, 1, 30, f + alt[2]},  {4, 1, 60, f + "4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.value) + " roll " + std::to_string(c.roll));
        PlayedEffects().clear();
        UITools::lastClip = nullptr; // the same clip twice in a row is heard twice
        // The voice draws its chance from this queue, so one prepared number decides the clip.
        Rolls() = {c.roll};
        table->PlayCardVoice(c.value, c.seat);
        EXPECT_EQ(PlayedEffects(), std::vector<std::string>{c.clip});
    }
    // A chair nobody sits on is silent.
    PlayedEffects().clear();
    // Without an entry for the seat there is no player to take the gender from, so nothing is
    // played.
    data.get()->RoomUsers->BySeat->Remove(2);
    table->PlayCardVoice(9, 2);
    EXPECT_TRUE(PlayedEffects().empty());
}

TEST_F(TableVoices, AnOperationWordTakesItsAlternativeOnALowRoll)
{
    rt::Ref<TableController> table = BuildHandTable(kControllers[3]);
    HearEveryEffect();
    SetGender(2, 1);
    const std::string m = C::kOperationVoicePrefixes[0], f = C::kOperationVoicePrefixes[1];
    const char* const* words = C::kOperationWords;
    const char* const* alt = C::kOperationAlternatives;
    // The first roll decides whether an alternative is taken: 30 does, 31 does not. The first word
    // has two of them and draws again, 50 for alt[0] and 51 for alt[1]; the second, fourth and
    // fifth words share alt[2] and need no second roll.
    const struct
    {
        const char* word;
        int32_t seat;
        std::deque<int32_t> rolls;
        std::string clip;
    } cases[] = {
        {words[0], 0, {31}, m + words[0]}, {words[0], 0, {30, 50}, m + alt[0]}, {words[0], 0, {1, 51}, m + alt[1]},
        {words[1], 0, {30}, m + alt[2]},   {words[3], 0, {2}, m + alt[2]},      {words[4], 2, {9}, f + alt[2]},
        // Bit 0x04, the upgraded 0x20 and the result words never take one.
        {words[2], 0, {1}, m + words[2]},  {words[5], 0, {1}, m + words[5]},   {C::kResultWords[0], 2, {1}, f + C::kResultWords[0]},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.rolls.front()));
        PlayedEffects().clear();
        UITools::lastClip = nullptr;
        Rolls() = c.rolls;
        table->PlayOperationVoice(S(c.word), c.seat);
        EXPECT_EQ(PlayedEffects(), std::vector<std::string>{c.clip});
        // Holds the number of draws as well as the clip. A word without an alternative still uses
        // up its one roll, and the first word draws a second one only after a low first.
        EXPECT_TRUE(Rolls().empty()) << "every roll drawn";
    }
}
} // namespace
} // namespace table_controller_test
