// The recharge catalogue against the web side: rows for entries 1 to n - 1 in answer order, the
// answer kept for the run, what a row shows and keeps when tapped, the store product of a key, the
// review mode's direct purchase, and answers that build nothing.
#include "Tests/Game/Screens/Shop/ShopWorld.h"

namespace shop_test
{
namespace
{
// Each test drives a RechargeListPanel or a single RechargeItem row, and reads the result from
// labels, recorded boxes, the log, the web side's targets or the store's payment queue.
class Recharge : public ShopWorld
{
protected:
    // Each row becomes its name label, a space and its amount label. A row that was created but
    // not filled reads "- -", the text MakeShopPrefabs gives both labels.
    std::vector<std::string> Rows(const GO& grid)
    {
        std::vector<std::string> rows;
        for (const rt::Ref<RechargeItem>& item : ItemsUnder<RechargeItem>(grid))
            rows.push_back(TextOf(item->nameLabel) + " " + TextOf(item->amountLabel));
        return rows;
    }
    // Runs one whole opening against the given answer and returns the rows as plain strings, so
    // they outlive the page, which is destroyed before the return.
    std::vector<std::string> Open(const std::string& answer)
    {
        // SetFailure serves here as a way to replace the path's answer; with status 200 the text
        // arrives as an ordinary reply.
        web.SetFailure(ShopWeb::kRechargePath, {200, answer});
        // The kept answer has to go first: otherwise the panel would rebuild from the previous
        // case's catalogue and the wait below would end at once.
        GameGlobals::CatalogueAnswer = nullptr;
        GO grid;
        rt::Ref<RechargeListPanel> page = OpenPage<RechargeListPanel>(&grid);
        // A wait that times out isn't reported here; it would show up only as a difference in the
        // rows.
        Settle([&] { return bool(GameGlobals::CatalogueAnswer); });
        Frames(2);
        std::vector<std::string> rows = Rows(grid);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(page->get_gameObject().get()));
        return rows;
    }
};

TEST_F(Recharge, EveryEntryButTheFirstGetsARowInAnswerOrder)
{
    struct Case
    {
        int count;
        std::vector<std::string> rows;
    };
    // Catalogue(2) holds P0 with amount 10 and P1 with amount 20. Entry 0 gets no row, and P1
    // shows ten times its amount, hence "P1 200". Counts 0 and 1 leave nothing after the first
    // entry.
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {2, {"P1 200"}},
        {4, {"P1 200", "P2 300", "P3 400"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Open(Catalogue(c.count)), c.rows);
    }
}

TEST_F(Recharge, TheFirstOpeningAsksAndLaterOnesRebuildFromTheKeptAnswer)
{
    GO grid;
    rt::Ref<RechargeListPanel> page = OpenPage<RechargeListPanel>(&grid);
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget(), std::string(ShopWeb::kRechargePath) + "?account=player&action=goods&credential=key-1");
    EXPECT_EQ(Rows(grid), (std::vector<std::string>{"Small purse 60", "Full purse 300", "Treasure chest 980"}));
    // Only the page goes; the answer in GameGlobals stays, and the second opening depends on it.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(page->get_gameObject().get()));

    GO again;
    OpenPage<RechargeListPanel>(&again, "Again");
    // OpenPage runs a single frame and nothing waits for the web side, so the rows must come from
    // the kept answer.
    EXPECT_EQ(Rows(again).size(), 3u) << "built at once from the kept answer";
    EXPECT_TRUE(Answered(1)) << "no second catalogue request";
}

TEST_F(Recharge, AnErrorCodeIsShownOnEveryOpeningAndBuildsNothing)
{
    web.SetFailure(ShopWeb::kRechargePath, {200, R"({"code":4,"message":"The shop is closed"})"});
    for (int opening = 0; opening < 2; ++opening)
    {
        // Emptying the recorded boxes makes the second pass wait for a box of its own instead of
        // finding the first one's.
        CloseBoxes();
        GO grid;
        OpenPage<RechargeListPanel>(&grid, opening == 0 ? "First" : "Second");
        Settle([&] { return !watch.boxes.empty(); });
        EXPECT_EQ(watch.Texts(), std::vector<std::string>{"The shop is closed"});
        EXPECT_TRUE(Rows(grid).empty());
    }
    // Two openings but one request: the second box comes from the kept answer, error code
    // included.
    EXPECT_EQ(TargetsOn(ShopWeb::kRechargePath).size(), 1u);
}

TEST_F(Recharge, AnAnswerThatCannotBeReadIsLoggedAndBuildsNothing)
{
    struct Case
    {
        const char* name;
        std::string answer;
        std::vector<std::string> rows;
    };
    // A list shorter than its count gives no rows at all, even though entry 1 is complete. With a
    // bad amount, B is already built (5 shown as 50), and C's row exists but was never filled, so
    // it keeps the prefab's "- -".
    const Case cases[] = {
        {"not JSON", "<html>busy</html>", {}},
        {"no data array", R"({"code":0,"message":"ok","count":3})", {}},
        {"fewer entries than the count", Catalogue(4, 2), {}},
        {"an entry without its name", R"({"code":0,"message":"ok","count":2,"data":[{"gold.":"1","key":"1"},)"
                                      R"({"note":"","gold.":"2","key":"2","tag":""}]})",
         {}},
        // Rows are made as the entries are read in turn: the one before the bad amount stays.
        {"an amount that is not a number",
         R"({"code":0,"message":"ok","count":3,"data":[{"note":"","gold.":"1","name":"A","key":"1","tag":""},)"
         R"({"note":"","gold.":"5","name":"B","key":"2","tag":""},)"
         R"({"note":"","gold.":"lots","name":"C","key":"3","tag":""}]})",
         {"B 50", "- -"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh log and no boxes, so the exact counts below belong to this case alone.
        NewCase();
        EXPECT_EQ(Open(c.answer), c.rows);
        EXPECT_EQ(Logged("recharge catalogue unreadable"), 1);
        EXPECT_EQ(watch.Texts(), std::vector<std::string>{web_screens::kUnreadableText}) << "the player is told";
    }
}

TEST_F(Recharge, ARowShowsTenTimesItsAmountAndATapKeepsItAndOpensTheStorePanel)
{
    GameGlobals::ReviewNumberText = S("9"); // not below the version: the payment panels are offered
    GO row = Copy(C::kRechargeItemPrefab, m_Root);
    rt::Ref<RechargeItem> item = row->GetComponent<RechargeItem>();
    // The amount "12" is kept as text for the order, while the label and SelectedCoins carry 12 *
    // 10 = 120.
    item->Setup(S("Small purse"), S("12"), S("3"));
    Frame();
    EXPECT_EQ(TextOf(item->amountLabel), "120");
    EXPECT_EQ(TextOf(item->nameLabel), "Small purse");
    // The prefab's buy button is the row object itself, so a click on the row is the buy tap.
    Click(row);
    Frame();
    EXPECT_EQ(U(GameGlobals::SelectedRechargeAmount), "12");
    EXPECT_EQ(U(RechargeItem::SelectedKey), "3");
    EXPECT_EQ(U(RechargeItem::SelectedName), "Small purse") << "what an order of it names";
    EXPECT_EQ(RechargeItem::SelectedCoins, 120);
    EXPECT_TRUE(Find(C::InstanceName("StorePay"))) << "panel P1";
    EXPECT_TRUE(StoreKit::PaymentQueue::Default().TakePayments().empty());
}

TEST_F(Recharge, InReviewModeATapBuysTheKeysProductAtOnce)
{
    // With payments allowed, an empty payment list in the cases below is down to the key or the
    // review number, not to a store that refuses.
    StoreKit::PaymentQueue::Default().SetCanMakePayments(true);
    struct Case
    {
        const char* review;
        const char* key;
        std::vector<std::string> payments;
    };
    // The product's number is the key less one: key "1" buys gold.0 and key "4" buys gold.3. A key
    // that isn't a number has no product.
    const Case cases[] = {
        {nullptr, "1", {"gold.0"}}, // before the version check answers: the default review number
        {"8", "1", {"gold.0"}},
        {"8", "4", {"gold.3"}},
        {"8", "x", {}}, // logged, nothing bought
        {"9", "1", {}}, // not in review: the panel opens instead
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.review ? c.review : "default") + " " + c.key);
        GameGlobals::ReviewNumberText = c.review ? S(c.review) : nullptr;
        GO row = Copy(C::kRechargeItemPrefab, m_Root);
        row->GetComponent<RechargeItem>()->Setup(S("A"), S("1"), S(c.key));
        Frame();
        Click(row);
        // TakePayments has to empty the queue as well: the second case expects one payment
        // although the first has just made one.
        EXPECT_EQ(StoreKit::PaymentQueue::Default().TakePayments(), c.payments);
    }
}

TEST_F(Recharge, TheBalanceLabelFollowsTheScorePushWhileTheListIsOpen)
{
    GO grid;
    rt::Ref<RechargeListPanel> page = OpenPage<RechargeListPanel>(&grid);
    // The label is wired after the page has started, so the first text needs an explicit
    // RefreshBalance; 500 is the balance set in SetUp.
    page->balanceLabel = LabelChild("Balance", page->get_gameObject())->GetComponent<UILabel>();
    page->RefreshBalance();
    EXPECT_EQ(TextOf(page->balanceLabel), "500");
    rt::Ref<CMD_GP_UserScore> score = rt::New<CMD_GP_UserScore>();
    // The two values differ so that the label can be seen to take ValueP2 and not ValueP0.
    score->ValueP0 = 10;
    score->ValueP2 = 777;
    data->OnUserScore(score);
    EXPECT_EQ(TextOf(page->balanceLabel), "777");
}
} // namespace
} // namespace shop_test
