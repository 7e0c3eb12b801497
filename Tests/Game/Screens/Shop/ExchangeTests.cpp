// The exchange page against the web side: the list asked for once and rows built from it, the rate
// each row sets, the balance check with its two boxes, an exchange sent after OK with its answers,
// and answers that build nothing.
#include "Tests/Game/Screens/Shop/ShopWorld.h"

namespace shop_test
{
namespace
{
// Rows turns a grid into plain text that one expectation can compare, and TapRow drives a single
// row without asking the web side for a list.
class Exchange : public ShopWorld
{
protected:
    std::vector<std::string> Rows(const GO& grid)
    {
        std::vector<std::string> rows;
        // One string per row, name then price, in the order the items are found: "Phone card 100".
        for (const rt::Ref<ExchangeItem>& item : ItemsUnder<ExchangeItem>(grid))
            rows.push_back(TextOf(item->nameLabel) + " " + TextOf(item->priceLabel));
        return rows;
    }
    // An exchange row set up as the list does, tapped.
    void TapRow(const char* price)
    {
        // Only the price varies between calls. The key e1 and the amount 9000 are fixed, so a
        // price of 3000 also sets the global rate to 3.
        GO row = Copy(C::kExchangeItemPrefab, m_Root);
        row->GetComponent<ExchangeItem>()->Setup(S("Phone card"), S(price), S("e1"), S("9000"));
        Frame();
        Click(row);
    }
};

// Whole-number division cuts toward zero: 5 over 10 gives 0 and -10 over 3 gives -3. A price of 0
// gives a rate of 0 instead of a division by zero.
TEST_F(Exchange, EachRowSetsTheRateAsAmountOverPriceAndZeroForPriceZero)
{
    struct Case
    {
        const char* amount;
        const char* price;
        int32_t rate;
    };
    const Case cases[] = {{"10", "3", 3}, {"10", "0", 0}, {"7", "7", 1}, {"5", "10", 0}, {"-10", "3", -3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.amount) + "/" + c.price);
        // A value no case expects, so a rate of 0 proves that Setup wrote it.
        GameGlobals::ExchangeRate = 12345;
        rt::Ref<ExchangeItem> item = Copy(C::kExchangeItemPrefab, m_Root)->GetComponent<ExchangeItem>();
        item->Setup(S("Goods"), S(c.price), S("k"), S(c.amount));
        EXPECT_EQ(GameGlobals::ExchangeRate, c.rate);
        EXPECT_EQ(TextOf(item->priceLabel), c.price);
    }
}

TEST_F(Exchange, TheListIsAskedForOnceAndTheLastRowsRateStays)
{
    rt::Ref<ShopWindow> window = OpenWindow();
    // Set after the window opened and before the page does, so the new score can reach the label
    // only through the page.
    data->SelfUser->Score = 4321;
    GO grid;
    rt::Ref<ExchangeListPanel> page = OpenPage<ExchangeListPanel>(&grid);
    EXPECT_EQ(TextOf(window->scoreLabel), "4321") << "the page shows the score in the window";
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget(), std::string(ShopWeb::kExchangePath) + "?account=player&action=goods&credential=key-1");
    EXPECT_EQ(Rows(grid), (std::vector<std::string>{"Phone card 100", "Headphones 2000"}));
    // Every row writes the same global when it is set up, so the row built last decides it.
    EXPECT_EQ(GameGlobals::ExchangeRate, 5) << "10000 / 2000, the last row's";
    // The first page is gone before the second opens, so the rows there must come from the answer
    // kept in GameGlobals::ExchangeAnswer.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(page->get_gameObject().get()));
    GO again;
    OpenPage<ExchangeListPanel>(&again, "Again");
    EXPECT_EQ(Rows(again).size(), 2u);
    EXPECT_TRUE(Answered(1)) << "no second request";
}

TEST_F(Exchange, AnswersThatBuildNoRows)
{
    // An error code shows the server's own message and logs nothing. An answer that cannot be used
    // shows the general text and logs one line, and a count of 0 does neither.
    const UnusableAnswer cases[] = {
        {"count 0", R"({"code":0,"message":"ok","count":0,"data":[]})", {}, 0},
        {"an error code", R"({"code":5,"message":"Nothing to exchange today"})", {"Nothing to exchange today"}, 0},
        {"not JSON", "busy", {web_screens::kUnreadableText}, 1},
        {"no data array", R"({"code":0,"message":"ok","count":1})", {web_screens::kUnreadableText}, 1},
    };
    for (const UnusableAnswer& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewCase();
        // Without this the page would build from the answer kept by the case before and ask for
        // nothing.
        GameGlobals::ExchangeAnswer = nullptr;
        // The status stays 200, so the body alone makes the answer unusable.
        web.SetFailure(ShopWeb::kExchangePath, {200, c.answer});
        GO grid;
        rt::Ref<ExchangeListPanel> page = OpenPage<ExchangeListPanel>(&grid);
        // The answer is kept even when it cannot be read, which makes it the sign that the request
        // is over. The two frames after it leave time for rows or boxes to appear.
        Settle([&] { return bool(GameGlobals::ExchangeAnswer); });
        Frames(2);
        EXPECT_TRUE(Rows(grid).empty());
        EXPECT_EQ(watch.Texts(), c.boxes);
        EXPECT_EQ(Logged("exchange list unreadable"), c.logged);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(page->get_gameObject().get()));
    }
}

TEST_F(Exchange, ABalanceEqualToThePriceIsEnoughAndOneLessShowsTheInfoBox)
{
    rt::Ref<ShopWindow> window = OpenWindow();
    // The shop is moved off its first tab, or the return to it checked at the end would prove
    // nothing.
    Click(window->fourthTab);
    data->SelfUser->Balance = 3000;
    TapRow("3000");
    EXPECT_EQ(BoxText(C::kConfirmBoxName), "Spend 3000 balance on Phone card?");
    EXPECT_FALSE(Find(C::InstanceName(C::kInfoBoxName)));
    // The tap records the chosen goods in globals before OK is pressed.
    EXPECT_EQ(U(GameGlobals::SelectedExchangeKey), "e1");
    EXPECT_EQ(U(GameGlobals::SelectedExchangeName), "Phone card");
    EXPECT_EQ(U(GameGlobals::SelectedExchangePrice), "3000");
    // The first confirm box has to go, because the second tap is checked for showing none.
    CloseBoxes();

    data->SelfUser->Balance = 2999;
    TapRow("3000");
    GO info = Find(C::InstanceName(C::kInfoBoxName));
    ASSERT_TRUE(info);
    EXPECT_EQ(TextOf(Child(info, "Line1")->GetComponent<UILabel>()), ExchangeItem::kTooLittleLines[0]);
    EXPECT_FALSE(Find(C::InstanceName(C::kConfirmBoxName)));
    Click(Child(info, C::kBoxActionButton));
    Frame();
    EXPECT_FALSE(Find(C::InstanceName(C::kInfoBoxName)));
    EXPECT_TRUE((*window->pages)[0]->get_activeSelf()) << "the shop turns to its first tab";
    EXPECT_TRUE(web.Targets().empty()) << "nothing is sent before OK";
}

// A successful exchange closes the confirm box and a refused one leaves it open with the server's
// message on top. The server connection sees one refresh either way.
TEST_F(Exchange, OkSendsTheExchangeAndItsAnswerDecides)
{
    // The object that sends the exchange has to be in the scene before OK is clicked.
    AddScript<ExchangeRequest>(MakeChild("Request", m_Root));
    // Well above the price of 3000, so both cases reach the confirm box.
    data->SelfUser->Balance = 50000;
    struct Case
    {
        const char* key;
        std::vector<std::string> boxes;
        bool confirmStays;
        size_t refreshes;
    };
    const Case cases[] = {
        {"e1", {ExchangeRequest::kSucceededText}, false, 1},
        {"zz", {"These goods are gone"}, true, 1},
    };
    size_t requests = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        CloseBoxes();
        GO row = Copy(C::kExchangeItemPrefab, m_Root);
        row->GetComponent<ExchangeItem>()->Setup(S("Phone card"), S("3000"), S(c.key), S("9000"));
        Frame();
        Click(row);
        Click(Child(Find(C::InstanceName(C::kConfirmBoxName)), C::kBoxOkButton));
        // The count runs over both cases, so it shows that one OK sends exactly one request.
        ASSERT_TRUE(Answered(++requests));
        EXPECT_EQ(LastTarget(), std::string(ShopWeb::kExchangePath) + "?account=player&action=pay_a&product=" + c.key +
                                    "&credential=key-1");
        EXPECT_EQ(watch.Texts(), c.boxes);
        EXPECT_EQ(bool(Find(C::InstanceName(C::kConfirmBoxName))), c.confirmStays);
        EXPECT_EQ(ServerSaw(110, 140, c.refreshes).size(), c.refreshes);
    }
}
} // namespace
} // namespace shop_test
