// The prop and card pages over the own price list: which entries get rows and which rows are
// filled, what a prop row shows, the purchase panel's count and its 130/2 request byte for byte,
// the answer byte taken by exactly one open screen, the not-enough boxes, a card purchase moving
// the membership end date on, and a whole purchase through the loopback server.
#include "Tests/Game/Screens/Shop/ShopWorld.h"

#include "Platform/Corlib/System/Time.h"

namespace shop_test
{
namespace
{
// Fixture for the prop and card tests. Each test starts with the same eight-entry price list and
// opens either a list page, whose rows PropRows and CardRows read back as text, or a lone purchase
// panel or card row, so that the kind and price are the test's own choice.
class PropsAndCards : public ShopWorld
{
protected:
    // This override replaces the base SetUp, so the base has to be called by hand, and before the
    // price list is put into the world it builds.
    void SetUp() override
    {
        ShopWorld::SetUp();
        SetPriceList(8, kFullList);
    }
    // An entry is kind, flag, price in score, price in balance, and extra value. Entries 0 to 4
    // are props with flag 1 and a score price; entries 5 to 7 are cards with flag 0 and a balance
    // price. The pages pick entries by position, so the order matters as much as the values.
    static inline const std::vector<std::array<int32_t, 5>> kFullList = {
        {1001, 1, 100, 0, 2},  {1002, 1, 200, 0, 0}, {1003, 1, 300, 0, 0}, {1004, 1, 400, 0, -1},
        {1005, 1, 1000, 0, 5}, {1100, 0, 0, 30, 0},  {1101, 0, 0, 98, 0},  {1102, 0, 0, 798, 0}};

    // Gives one price text per prop row in page order. A row that was never filled still counts
    // and reads "-", the prefab's own text, so the result shows both how many rows were made and
    // which were filled.
    std::vector<std::string> PropRows(const GO& grid)
    {
        std::vector<std::string> rows;
        for (const rt::Ref<PropItem>& item : ItemsUnder<PropItem>(grid))
            rows.push_back(TextOf(item->priceLabel));
        return rows;
    }
    // Joins name and price with one space. An untouched card row has the name "-" and an empty
    // price, which is why the tests expect "- " with a trailing space.
    std::vector<std::string> CardRows(const GO& grid)
    {
        std::vector<std::string> rows;
        for (const rt::Ref<CardItem>& item : ItemsUnder<CardItem>(grid))
            rows.push_back(TextOf(item->nameLabel) + " " + TextOf(item->priceLabel));
        return rows;
    }
    // Opens the panel through the manager, as the shop does, but hands it the kind and price
    // directly, so no list page is needed. The frame after Setup lets the panel run once before
    // the test touches it.
    rt::Ref<PropBuyPanel> OpenBuyPanel(int32_t kind, int32_t price)
    {
        manager->OpenPanel(S(C::kShopPropBuyPrefab));
        rt::Ref<PropBuyPanel> panel = PropBuyPanel::get_Instance();
        panel->Setup(kind, price);
        Frame();
        return panel;
    }
    // Makes a card row straight under the root, outside any page. No frame is run here, so callers
    // run one themselves before they tap the row or send it an answer.
    rt::Ref<CardItem> CardRow(int32_t kind, int32_t price)
    {
        rt::Ref<CardItem> card = Copy(C::kCardItemPrefab, m_Root)->GetComponent<CardItem>();
        card->Setup(kind, price);
        return card;
    }
    // The own user's membership end date is kept in three separate 16-bit fields: year, month and
    // day. Nothing checks that they form a real date, and some cases below rely on that.
    void SetEndDate(int32_t year, int32_t month, int32_t day)
    {
        data->SelfUser->Kind13A = uint16_t(year);
        data->SelfUser->Kind13B = uint16_t(month);
        data->SelfUser->Kind13D = uint16_t(day);
    }
    // Writes the date without leading zeros, so 4 January 2026 reads "2026-1-4"; expected texts
    // have to be written the same way.
    std::string EndDate() const
    {
        rt::Ref<SelfUserInfo> self = data->SelfUser;
        return std::to_string(self->Kind13A) + "-" + std::to_string(self->Kind13B) + "-" + std::to_string(self->Kind13D);
    }
};

TEST_F(PropsAndCards, PropRowsAreMadeForEntriesZeroToCountLessFour)
{
    struct Case
    {
        int count;
        std::vector<std::string> rows;
    };
    // The number of rows is the count less three, and none below that: 4 gives entry 0 alone, 8
    // gives entries 0 to 4. A count of 255 would ask for 252 rows, but the list ends after eight;
    // its last three are cards with flag 0, so their rows stay "-".
    const Case cases[] = {
        {0, {}},
        {3, {}},
        {4, {"100"}},
        {8, {"100", "200", "300", "400", "1000"}},
        // The count byte is the server's; only eight entries exist.
        {255, {"100", "200", "300", "400", "1000", "-", "-", "-"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        SetPriceList(uint8_t(c.count), kFullList);
        GO grid;
        rt::Ref<PropListPanel> page = OpenPage<PropListPanel>(&grid);
        EXPECT_EQ(PropRows(grid), c.rows);
        // The page is destroyed at once so that the next count starts with no page left from this
        // one.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(page->get_gameObject().get()));
    }
}

// The price list as the router keeps it from the server's message: a message shorter than its
// count's entries reads the missing ones as zeros, so their rows stay as the prefab made them.
TEST_F(PropsAndCards, APriceListShorterThanItsCountPadsWithZeros)
{
    // The message opens with its count byte. It promises eight entries while only two follow.
    std::string bytes(1, char(8));
    for (const auto& entry : {std::array<int32_t, 5>{1001, 1, 100, 0, 2}, std::array<int32_t, 5>{1002, 1, 200, 0, 0}})
    {
        const int32_t fields[4] = {entry[2], entry[3], entry[4], 0};
        // An entry takes 15 bytes: the kind in two, low byte first (1001 is 0x03E9, so E9 03), the
        // flag in one, then score price, balance price and extra value in four bytes each.
        bytes += char(entry[0] & 0xFF);
        bytes += char(entry[0] >> 8);
        bytes += char(entry[1]);
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 4; ++b)
                bytes += char((fields[k] >> (8 * b)) & 0xFF);
    }
    // One count byte and two entries of 15 bytes make 31, which proves the message really ends
    // after the second entry.
    ASSERT_EQ(bytes.size(), 31u);
    rt::Ref<NetFrameCommand> command = rt::New<NetFrameCommand>();
    command->MainCommand = 130;
    command->SubCommand = 1;
    NetMessageRouter::Dispatch(command, toolkit_test::Bytes(bytes));
    // The list keeps the promised count, not the number of entries that arrived. That is why the
    // prop page still makes five rows.
    ASSERT_EQ(data->SelfUser->PropList->Count, 8);
    GO props, cards;
    OpenPage<PropListPanel>(&props, "Props");
    OpenPage<CardListPanel>(&cards, "Cards");
    // The three padded props have flag 0 and so stay unfilled. For the cards flag 0 is the right
    // one, so there it is the kind of 0 that leaves the rows empty.
    EXPECT_EQ(PropRows(props), (std::vector<std::string>{"100", "200", "-", "-", "-"}));
    EXPECT_EQ(CardRows(cards), (std::vector<std::string>{"- ", "- ", "- "})) << "kind 0 is no card";
}

TEST_F(PropsAndCards, AnEntryWithFlagZeroStillGetsARowLeftAsThePrefabMadeIt)
{
    std::vector<std::array<int32_t, 5>> list = kFullList;
    // Only the flag of entry 1 changes. Its kind 1002 and price 200 stay valid, so the flag alone
    // decides that the row is not filled, and the rows after it keep their places.
    list[1][1] = 0;
    SetPriceList(8, list);
    GO grid;
    OpenPage<PropListPanel>(&grid);
    EXPECT_EQ(PropRows(grid), (std::vector<std::string>{"100", "-", "300", "400", "1000"}));
}

// Each prop is named as itself; the second line says what it does, with the server's extra value
// after it when there is one (never a bare "0" or a caption glued to a number).
TEST_F(PropsAndCards, APropRowShowsItsOwnNameWhatItDoesAndItsIcon)
{
    struct Case
    {
        int32_t kind, price, extra;
        const char* caption;
        const char* extraText; // null: the extra label is hidden
        int icon;              // -1: none shown
    };
    // Only an extra value above zero is appended: 2 gives "+2", while 0 and -1 leave the plain
    // line. Kind 1006 is no known prop, so its labels keep the prefab's "-" and no icon shows,
    // even though a price and an extra value were passed.
    const Case cases[] = {
        {1001, 100, 2, "Egg", "Throw at a player +2", 0},
        {1002, 200, 0, "Flower", "Throw at a player", 1},
        {1003, 300, 0, "Bomb", "Throw at a player", 2},
        {1004, 400, -1, "Brick", "Throw at a player", 3},
        {1005, 1000, 5, "Megaphone", "Speak to the room +5", 4},
        {1006, 7, 7, "-", "-", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        rt::Ref<PropItem> item = Copy(C::kShopPropItemPrefab, m_Root)->GetComponent<PropItem>();
        item->Setup(c.kind, c.price, c.extra);
        EXPECT_EQ(TextOf(item->captionLabel), c.caption);
        EXPECT_EQ(item->extraLabel->get_gameObject()->get_activeSelf(), c.extraText != nullptr);
        if (c.extraText != nullptr)
            EXPECT_EQ(TextOf(item->extraLabel), c.extraText);
        // All five icons are looked at, not just the expected one, because a row that switched its
        // icon on without the others being off would show two.
        for (int i = 0; i < 5; ++i)
        {
            GO icon = (*item->icons)[i];
            EXPECT_EQ(icon->get_activeSelf(), i == c.icon) << i;
            if (i == c.icon)
                EXPECT_EQ(U(icon->GetComponent<UIAtlasSprite>()->GetSpriteName()), "prop_" + std::to_string(c.kind));
        }
    }
}

TEST_F(PropsAndCards, ATappedPropRowOpensThePurchasePanelForItsKindAndPrice)
{
    GO grid;
    OpenPage<PropListPanel>(&grid);
    Frame();
    // Row 2 is the third entry, kind 1003 at 300. A middle row shows that the tap carries the
    // row's own values and not those of the first or last.
    Click(ItemsUnder<PropItem>(grid)[2]->get_gameObject());
    rt::Ref<PropBuyPanel> panel = PropBuyPanel::get_Instance();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->kind, 1003);
    EXPECT_EQ(panel->unitPrice, 300);
    EXPECT_EQ(U(panel->icon->GetSpriteName()), "prop_1003");
}

TEST_F(PropsAndCards, TheCountNeverGoesBelowOneAndHasNoUpperLimit)
{
    // The panel starts at one piece, so the first tap on decrease has nothing to take away and
    // both the number and its label stay. The 299 taps on increase then lead to exactly 300, past
    // what one byte can hold.
    rt::Ref<PropBuyPanel> panel = OpenBuyPanel(1001, 1);
    EXPECT_EQ(TextOf(panel->countLabel), "x 1");
    Click(panel->decreaseButton);
    EXPECT_EQ(panel->count, 1);
    EXPECT_EQ(TextOf(panel->countLabel), "x 1");
    for (int i = 0; i < 299; ++i)
        Click(panel->increaseButton);
    EXPECT_EQ(panel->count, 300);
    Click(panel->decreaseButton);
    EXPECT_EQ(TextOf(panel->countLabel), "x 299");
}

TEST_F(PropsAndCards, BuyingSendsUserKindAndCountToTheGameServer)
{
    rt::Ref<PropBuyPanel> panel = OpenBuyPanel(1004, 400);
    Click(panel->increaseButton);
    // Two pieces at 400 cost 800. A score equal to the price is enough, so no box may appear.
    data->SelfUser->Score = 800; // exactly two pieces
    Click(panel->buyButton);
    const std::vector<gs::ReceivedFrame> seen = ServerSaw(130, 2);
    ASSERT_EQ(seen.size(), 1u);
    // user id 1000, kind 1004, count 2, little-endian.
    EXPECT_EQ(seen[0].payload, (gs::Bytes{0xE8, 0x03, 0x00, 0x00, 0xEC, 0x03, 0x02}));
    EXPECT_TRUE(watch.boxes.empty());
}

// The score is checked against the whole count; the one-byte count field carries its low byte.
TEST_F(PropsAndCards, ACountAboveOneByteIsPaidWhollyAndSentAsItsLowByte)
{
    rt::Ref<PropBuyPanel> panel = OpenBuyPanel(1004, 400);
    // The count is set directly to spare 299 taps. The full price is 300 x 400 = 120000, which the
    // score meets exactly. In the request 300 is 0x012C, and its low byte 0x2C is the 44 expected
    // below.
    panel->count = 300;
    data->SelfUser->Score = 300 * 400; // exactly 300 pieces, far more than 44
    Click(panel->buyButton);
    EXPECT_TRUE(watch.boxes.empty());
    const std::vector<gs::ReceivedFrame> seen = ServerSaw(130, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].payload, (gs::Bytes{0xE8, 0x03, 0x00, 0x00, 0xEC, 0x03, 44}));
}

TEST_F(PropsAndCards, TooLittleScoreOrBalanceAsksAndOkTurnsTheShopToItsFirstTab)
{
    rt::Ref<ShopWindow> window = OpenWindow();
    struct Case
    {
        const char* name;
        std::function<void()> buy;
        const char* text;
    };
    // Both purchase screens are open together, and the lambdas in the cases refer to these two
    // locals, so they have to outlive the loop.
    rt::Ref<PropBuyPanel> panel = OpenBuyPanel(1002, 200);
    rt::Ref<CardItem> card = CardRow(1102, 798);
    Frame();
    // Each amount is one short: two flowers cost 400 against 399, and the year card costs 798
    // against 797.
    data->SelfUser->Score = 399;
    data->SelfUser->Balance = 797;
    const Case cases[] = {
        {"prop: 2 x 200 against 399", [&] { Click(panel->increaseButton), Click(panel->buyButton); },
         PropBuyPanel::kTooLittleScore},
        {"card: 798 against 797", [&] { Click(card->button); }, CardItem::kTooLittleBalance},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The window is moved to its last tab first; otherwise the later check that OK leads to
        // the first tab would pass without any switch.
        Click(window->fourthTab);
        c.buy();
        EXPECT_EQ(BoxText(C::kConfirmBoxName), c.text);
        // A request sent by mistake gets a few frames to reach the server before the zero is
        // checked.
        Frames(3);
        EXPECT_EQ(Saw(130, 2), 0u) << "nothing is sent";
        Click(Child(Find(C::InstanceName(C::kConfirmBoxName)), C::kBoxOkButton));
        Frame();
        EXPECT_FALSE(Find(C::InstanceName(C::kConfirmBoxName)));
        EXPECT_TRUE((*window->pages)[0]->get_activeSelf());
        EXPECT_FALSE((*window->pages)[3]->get_activeSelf());
    }
    // The kind is noted at the tap, even when the balance is too small and nothing is bought.
    EXPECT_EQ(GameGlobals::LastCardKind, 1102);
}

TEST_F(PropsAndCards, ABalanceEqualToTheCardsPriceBuysOneCard)
{
    rt::Ref<CardItem> card = CardRow(1101, 98);
    Frame();
    // The balance equals the price, the smallest amount that buys the card.
    data->SelfUser->Balance = 98;
    Click(card->button);
    const std::vector<gs::ReceivedFrame> seen = ServerSaw(130, 2);
    ASSERT_EQ(seen.size(), 1u);
    // User id 1000 in four bytes, kind 1101 as 0x044D with its low byte first, and a count of 1,
    // since a card row has no count to choose. The layout is the same as for a prop.
    EXPECT_EQ(seen[0].payload, (gs::Bytes{0xE8, 0x03, 0x00, 0x00, 0x4D, 0x04, 0x01}));
    EXPECT_EQ(GameGlobals::LastCardKind, 1101);
}

TEST_F(PropsAndCards, CardRowsAreEntriesFiveToSevenFilledForFlagZero)
{
    std::vector<std::array<int32_t, 5>> list = kFullList;
    // Entry 6 is the month card. With flag 1 it counts as a prop, so its row is made but not
    // filled, while its neighbours are unaffected.
    list[6][1] = 1;
    SetPriceList(2, list); // the card page reads its three entries whatever the count
    GO grid;
    OpenPage<CardListPanel>(&grid);
    EXPECT_EQ(CardRows(grid), (std::vector<std::string>{"Week card 30", "- ", "Year card 798"}));
    EXPECT_EQ(Logged(std::string(CardItem::kCountLine) + "2"), 1);
}

TEST_F(PropsAndCards, APanelOpenedBeforeAnyPurchaseShowsNoBox)
{
    // The user needs a value that means "no answer yet", because 0 already means a failed
    // purchase. Without it, each newly opened screen would report a failure.
    EXPECT_EQ(rt::New<SelfUserInfo>()->PropState, SelfUserInfo::kNoPropAnswer) << "a fresh own user has no answer";
    OpenBuyPanel(1001, 100);
    CardRow(1100, 30);
    Frames(3);
    EXPECT_TRUE(watch.boxes.empty());
}

TEST_F(PropsAndCards, OneAnswerIsTakenByOneScreenOnly)
{
    struct Case
    {
        const char* name;
        bool prop;
        int cards;
        uint8_t answer;
    };
    // The open screens all look at the same answer byte. The first to see it shows its box and
    // puts the byte back to no answer, so the others find nothing, whichever of them comes first.
    const Case cases[] = {
        {"success, prop panel and two card rows", true, 2, 1},
        {"success, two card rows", false, 2, 1},
        {"failure, prop panel and a card row", true, 1, 0},
    };
    size_t refreshes = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CloseBoxes();
        if (c.prop)
            OpenBuyPanel(1001, 100);
        std::vector<rt::Ref<CardItem>> cards;
        for (int i = 0; i < c.cards; ++i)
            cards.push_back(CardRow(1100, 30));
        Frame();
        SetEndDate(sys::DateTime::get_Now().get_Year(), 1, 1);
        // The answer byte does not say which card was bought, so the kind is set here as a tap on
        // the row would have done.
        GameGlobals::LastCardKind = 1100;
        data->SelfUser->PropState = c.answer;
        Frames(3);
        EXPECT_EQ(data->SelfUser->PropState, SelfUserInfo::kNoPropAnswer);
        EXPECT_EQ(watch.boxes.size(), 1u) << ::testing::PrintToString(watch.Texts());
        // A success asks once for fresh balances (110/140) and the prop box (130/3).
        refreshes += c.answer;
        EXPECT_EQ(ServerSaw(110, 140, refreshes).size(), refreshes);
        EXPECT_EQ(ServerSaw(130, 3, refreshes).size(), refreshes);
        for (const rt::Ref<CardItem>& card : cards)
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(card->get_gameObject().get()));
        // A success has already closed the panel, so there may be none left; only a panel kept
        // open by a failure is closed here.
        if (rt::Ref<PropBuyPanel> panel = PropBuyPanel::get_Instance())
            manager->ClosePanel(panel->get_gameObject());
        Frame();
    }
}

TEST_F(PropsAndCards, APropAnswerClosesThePanelOnSuccessAndKeepsItOnFailure)
{
    rt::Ref<PropBuyPanel> panel = OpenBuyPanel(1001, 100);
    data->SelfUser->PropState = 0;
    Frame();
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{PropBuyPanel::kFailedText});
    EXPECT_TRUE(PropBuyPanel::get_Instance()) << "a failure keeps the panel open";
    // The same panel takes a second answer after the failure, which shows that a player may try
    // again without opening it anew.
    data->SelfUser->PropState = 1;
    Frame();
    Frame();
    EXPECT_FALSE(PropBuyPanel::get_Instance());
    EXPECT_EQ(watch.Texts(), (std::vector<std::string>{PropBuyPanel::kFailedText, PropBuyPanel::kBoughtText}));
}

TEST_F(PropsAndCards, ABoughtCardMakesAMemberAndMovesTheEndDateOn)
{
    CardRow(1100, 30);
    Frame();
    // The current year is used because an end date in an earlier year would restart from today and
    // the expected day could not be fixed. From 20 May a week card leads to 27 May.
    const int32_t year = sys::DateTime::get_Now().get_Year();
    SetEndDate(year, 5, 20);
    GameGlobals::LastCardKind = 1100;
    data->SelfUser->PropState = 1;
    Frame();
    EXPECT_TRUE(GameGlobals::MemberFlag);
    EXPECT_EQ(badge.badges, 1) << "the lobby shows its member badge";
    EXPECT_EQ(EndDate(), std::to_string(year) + "-5-27");
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{CardItem::kBoughtText});
}

TEST_F(PropsAndCards, TheEndDateMovesOnByTheCardFromTodayOrTheDateItHolds)
{
    // A fixed day is passed in as today, so the results do not depend on when the test runs.
    const sys::DateTime today = sys::DateTime::Make(2025, 5, 10);
    struct Case
    {
        const char* name;
        int32_t kind;
        std::array<int32_t, 3> from;
        const char* to;
    };
    // A week adds seven days and carries over the month's length: 27 + 7 = 34, less February's 28,
    // is 6 March; from day 31 it is 38 - 28 = 10. Month and year cards move only their own field
    // and keep the day, so 31 May becomes 6-31. Only an earlier year restarts from today; an
    // earlier day in the same year does not.
    const Case cases[] = {
        {"week from day 20", 1100, {2025, 5, 20}, "2025-5-27"},
        {"week from 23 May", 1100, {2025, 5, 23}, "2025-5-30"},
        {"week from 27 February, not a leap year", 1100, {2025, 2, 27}, "2025-3-6"},
        {"week over the year's end", 1100, {2025, 12, 28}, "2026-1-4"},
        {"week from a day a month card left past its month", 1100, {2025, 2, 31}, "2025-3-10"},
        {"month from December", 1101, {2025, 12, 5}, "2026-1-5"},
        {"month from May", 1101, {2025, 5, 31}, "2025-6-31"},
        {"year", 1102, {2025, 3, 1}, "2026-3-1"},
        {"week from an earlier year: from today", 1100, {2023, 8, 8}, "2025-5-17"},
        {"month from an earlier year: from today", 1101, {0, 0, 0}, "2025-6-10"},
        {"earlier this year: not reset", 1100, {2025, 1, 1}, "2025-1-8"},
        {"another kind resets an old date only", 1005, {2024, 1, 1}, "2025-5-10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetEndDate(c.from[0], c.from[1], c.from[2]);
        CardItem::AdvanceMemberDate(c.kind, today);
        EXPECT_EQ(EndDate(), c.to);
    }
}

TEST_F(PropsAndCards, TheServersCodeForACardRowSaysBoughtOrFailed)
{
    CardRow(1100, 30);
    Frame();
    // This code comes as an event, not through the answer byte. Both boxes are there without a
    // frame in between, so the row handles it within the call. Only the success asks for balances,
    // hence one request for two codes.
    NetEvents::RaiseNetCode(uint8_t(1));
    NetEvents::RaiseNetCode(uint8_t(0));
    EXPECT_EQ(watch.Texts(), (std::vector<std::string>{CardItem::kBoughtText, CardItem::kNetFailedText}));
    EXPECT_EQ(ServerSaw(110, 140).size(), 1u);
}

TEST_F(PropsAndCards, APurchaseAnsweredByTheServerEndsInOneBoxAndFreshBalances)
{
    // The server answers each 130/2 request with a 130/2 message holding the single byte 1. Unlike
    // the tests above, the answer here travels through the connection and the router before the
    // panel sees it.
    server->SetResponder(gs::Role::Plaza, 130, 2, [](gs::Reply& r, const gs::ReceivedFrame&) { r.Send(130, 2, {1}); });
    rt::Ref<PropBuyPanel> panel = OpenBuyPanel(1001, 100);
    Click(panel->buyButton);
    // The answer takes an unknown number of frames to come back, so the test runs until a box
    // appears instead of counting frames.
    EXPECT_TRUE(Settle([&] { return !watch.boxes.empty(); }));
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{PropBuyPanel::kBoughtText});
    EXPECT_EQ(ServerSaw(110, 140).size(), 1u);
    EXPECT_EQ(ServerSaw(130, 3).size(), 1u);
    EXPECT_FALSE(PropBuyPanel::get_Instance());
}
} // namespace
} // namespace shop_test
