// The store purchase end to end: the test's store stand-in answers, the shell's message reaches the
// pay object, a receipt goes to the web side as a form and its answer decides the box and the
// refresh; failures and cancels show their boxes and post nothing; the mask is off before any box.
// Then the two payment panels (the store's and the web's, with their switch) and the receiver of
// outside payment results.
#include "Tests/Game/Screens/Shop/ShopWorld.h"
#include "Tests/Platform/Kits/StoreTransactions.h"

namespace shop_test
{
namespace
{
using namespace StoreKit;

// Fixture for purchases through the store. It holds the object with the purchase script and a
// loose pay mask, with no payment panel around them. Tests start a purchase with the static Buy,
// and the test's payment queue plays the store: it gives up the products asked for and delivers
// the transactions a test makes.
class StorePurchase : public ShopWorld
{
protected:
    void SetUp() override
    {
        ShopWorld::SetUp();
        // The object is given a different name on purpose; the purchase script renames it, which
        // the first test checks.
        receiver = MakeChild("Receiver", m_Root);
        AddScript<InAppPurchasePanel>(receiver);
        mask = MakeChild(C::kPayMask, m_Root);
        Frame();
        // Payments are allowed before each test; the test of disallowed payments switches them off
        // itself.
        PaymentQueue::Default().SetCanMakePayments(true);
    }
    // Buys the product and has the store answer with the transaction; frames until `settled`.
    template <class F>
    void BuyAndAnswer(const char* product, TransactionRef transaction, F settled)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
        // checks still run afterwards.
        ASSERT_TRUE(InAppPurchasePanel::Buy(S(product)));
        // Taking the payments also empties the queue, so each call sees just the product of its
        // own purchase.
        EXPECT_EQ(PaymentQueue::Default().TakePayments(), std::vector<std::string>{product});
        PaymentQueue::Default().Deliver({transaction});
        EXPECT_TRUE(Settle(settled));
        // More frames run after the wait has ended, so a surplus box or a late request has time to
        // show up before the caller compares.
        Frames();
    }
    GO receiver;
    GO mask;
};

TEST_F(StorePurchase, ThePurchaseObjectTakesTheShellsName)
{
    // The shell's messages have to find this object by its name, so the name is part of the
    // agreement with the shell.
    EXPECT_EQ(U(receiver->get_name()), C::kPayObject);
}

TEST_F(StorePurchase, EachOutcomeShowsItsBoxAndOnlyReceiptsArePosted)
{
    struct Case
    {
        const char* name;
        TransactionRef transaction;
        std::vector<std::string> posted; // the receipts the web side decoded
        std::vector<std::string> boxes;
    };
    // The restored transaction names gold.1, and the one it restores names gold.0 and has a
    // receipt text. The case below expects gold.0 to be posted: the original's product id, neither
    // the outer id nor the old receipt.
    auto restored = StoreTransaction(kTransactionRestored, "gold.1");
    restored->original = StoreTransaction(kTransactionPurchased, "gold.0", std::string("old receipt"));
    const std::string ok = InAppPurchasePanel::kSucceededText;
    const std::string failed = InAppPurchasePanel::kFailedText;
    // The receipt with the bytes CE A9 holds a character outside ASCII in UTF-8, so it only comes
    // back whole if those bytes are what gets encoded. A plain failure brings two outcome texts
    // and so two boxes, while a cancel brings one. Neither posts a receipt.
    const Case cases[] = {
        {"purchased", StoreTransaction(kTransactionPurchased, "gold.1", std::string("rcpt-\xCE\xA9-1")),
         {"rcpt-\xCE\xA9-1"}, {ok}},
        {"restored: its product id", restored, {"gold.0"}, {ok}},
        // Only whole outcome texts are failures: this receipt is paid for and is verified.
        {"a receipt that contains error", StoreTransaction(kTransactionPurchased, "gold.1", std::string("error 7 receipt")),
         {"error 7 receipt"}, {ok}},
        {"failed: two outcome texts", StoreTransaction(kTransactionFailed, "gold.1", {}, 0), {}, {failed, failed}},
        {"cancelled", StoreTransaction(kTransactionFailed, "gold.1", {}, kErrorPaymentCancelled), {},
         {InAppPurchasePanel::kCancelledText}},
    };
    // The web side and the game server keep everything they received during the test, so both
    // counters are running totals: 1, 2, 3, 3, 3 over the five cases.
    size_t posted = 0;
    size_t refreshes = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mask is put up by hand, since no payment panel is there to do it. Each case can then
        // show that the outcome takes it away.
        mask->SetActive(true);
        CloseBoxes();
        posted += c.posted.size();
        // The wait ends once at least the expected number of boxes is there. The exact list is
        // compared only afterwards, so a box too many still fails.
        BuyAndAnswer("gold.1", c.transaction, [&] { return watch.boxes.size() >= c.boxes.size() && !c.boxes.empty(); });
        EXPECT_EQ(watch.Texts(), c.boxes);
        for (const BoxWatch::Box& box : watch.boxes)
            EXPECT_FALSE(box.maskShowing) << "the mask goes before the box: " << box.text;
        EXPECT_FALSE(mask->get_activeSelf());
        const std::vector<gs::WebReceipt> receipts = web.Receipts();
        ASSERT_EQ(receipts.size(), posted);
        for (size_t i = 0; i < c.posted.size(); ++i)
        {
            // Picks this case's receipts from the end of the whole list: in the third case that is
            // 3 - 1 + 0, index 2.
            const gs::WebReceipt& receipt = receipts[posted - c.posted.size() + i];
            EXPECT_TRUE(receipt.valid) << "Base64 of the text's bytes";
            EXPECT_EQ(receipt.receipt, c.posted[i]);
            EXPECT_EQ(receipt.account, "player");
        }
        // A verified receipt asks the game server for fresh balances.
        if (!c.posted.empty())
            ++refreshes;
        // Failed and cancelled purchases leave the total where it was, so a balance request made
        // for one of them would show here.
        EXPECT_EQ(ServerSaw(110, 140, refreshes).size(), refreshes);
    }
}

TEST_F(StorePurchase, WhilePaymentsAreDisallowedBuyStartsNothingAndSaysSo)
{
    PaymentQueue::Default().SetCanMakePayments(false);
    // Buy reports the refusal by its return value and also tells the player in a box. Nothing
    // reaches the store's queue, so no outcome will follow later.
    EXPECT_FALSE(InAppPurchasePanel::Buy(S("gold.1")));
    Frames();
    EXPECT_TRUE(PaymentQueue::Default().TakePayments().empty());
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{InAppPurchasePanel::kNotAvailableText});
    EXPECT_EQ(Logged(InAppPurchasePanel::kDisallowedLine), 1);
}

TEST_F(StorePurchase, ARefusedOrUnreadableVerificationShowsOnlyTheServersMessageAndRefreshesNothing)
{
    struct Case
    {
        const char* name;
        gs::WebAnswer answer;
        std::vector<std::string> boxes;
        const char* logged;
    };
    // A readable answer with a code other than success shows the server's own message. An answer
    // that is not JSON, or has a message but no code, counts as unreadable: it gets a fixed text
    // and a log line, and its message is not shown.
    const Case cases[] = {
        {"refused", {200, R"({"code":3,"message":"This receipt was used before"})"}, {"This receipt was used before"},
         nullptr},
        {"not JSON", {200, "<html>busy</html>"}, {web_screens::kUnreadableText}, "receipt answer unreadable"},
        {"no code", {200, R"({"message":"ok"})"}, {web_screens::kUnreadableText}, "receipt answer unreadable"},
    };
    size_t posts = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CloseBoxes();
        // The prepared answer replaces the web side's usual one for the receipt path; the receipt
        // itself is still recorded, which is what the wait below counts.
        web.SetFailure(ShopWeb::kReceiptPath, c.answer);
        ++posts;
        BuyAndAnswer("gold.1", StoreTransaction(kTransactionPurchased, "gold.1", std::string("r")),
                     [&] { return web.Receipts().size() == posts; });
        // The wait above ends when the receipt arrives at the web side, which is before its answer
        // is back. These frames let the answer return and the box open.
        Frames(20);
        EXPECT_EQ(watch.Texts(), c.boxes);
        if (c.logged != nullptr)
            EXPECT_GE(Logged(c.logged), 1);
    }
    EXPECT_EQ(Saw(110, 140), 0u) << "no balance request without a verified receipt";
}

// ---- The payment panels ----

class PaymentPanels : public ShopWorld
{
protected:
    // Opens a payment panel by its prefab path and returns the new instance, looked up by the name
    // the manager gives it. Only the two payment prefabs are told apart: a path other than the
    // store's is taken for the web panel.
    GO OpenPaymentPanel(const char* path)
    {
        manager->OpenPanel(S(path));
        Frame();
        // One side is made a std::string so that the texts are compared and not the two pointers.
        const std::string name = path == std::string(C::kStorePayPrefab) ? "StorePay" : "WebPay";
        return Find(C::InstanceName(name.c_str()));
    }
};

TEST_F(PaymentPanels, TheStoreBuysTheTappedRowsProductBehindTheMask)
{
    AddScript<InAppPurchasePanel>(MakeChild("Receiver", m_Root));
    PaymentQueue::Default().SetCanMakePayments(true);
    // The shared selection stands in for a tap on a recharge row. Keys count from 1 and products
    // from 0, so key "1" buys gold.0.
    RechargeItem::SelectedKey = S("1");
    GO panel = OpenPaymentPanel(C::kStorePayPrefab);
    ASSERT_TRUE(panel);
    GO mask = Child(panel, C::kPayMask);
    Click(Child(panel, C::kStoreBuyButton));
    EXPECT_EQ(PaymentQueue::Default().TakePayments(), std::vector<std::string>{"gold.0"}) << "key 1 is product 0";
    // The mask goes up with the tap and stays while the store has the purchase; nothing has been
    // delivered yet.
    EXPECT_TRUE(mask->get_activeSelf());

    // A cancel is enough to show that any end of the purchase clears the mask, and it needs no
    // answer from the web side.
    PaymentQueue::Default().Deliver({StoreTransaction(kTransactionFailed, "gold.0", {}, kErrorPaymentCancelled)});
    EXPECT_TRUE(Settle([&] { return !watch.boxes.empty(); }));
    EXPECT_FALSE(mask->get_activeSelf()) << "the outcome takes the mask away";
    EXPECT_FALSE(watch.boxes[0].maskShowing);
}

TEST_F(PaymentPanels, TheStoreBuysNothingWithoutAUsableRowOrWhileTheStoreRefuses)
{
    struct Case
    {
        const char* name;
        const char* key; // null: no row tapped yet
        bool allowed;
        std::vector<std::string> boxes;
    };
    // The three ways to buy nothing differ in what the player sees: a missing row asks for a
    // choice, a key that is not a number only writes a log line, and a refusing store brings its
    // own box.
    const Case cases[] = {
        {"no row tapped", nullptr, true, {ShopPanel::kChooseText}},
        {"a key that is not a number", "x1", true, {}},
        {"payments disallowed", "1", false, {InAppPurchasePanel::kNotAvailableText}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CloseBoxes();
        PaymentQueue::Default().SetCanMakePayments(c.allowed);
        RechargeItem::SelectedKey = c.key ? S(c.key) : nullptr;
        GO panel = OpenPaymentPanel(C::kStorePayPrefab);
        Click(Child(panel, C::kStoreBuyButton));
        Frames(2);
        EXPECT_TRUE(PaymentQueue::Default().TakePayments().empty());
        // A mask raised here would stay up, since without a purchase no outcome comes to take it
        // away.
        EXPECT_FALSE(Child(panel, C::kPayMask)->get_activeSelf()) << "no purchase runs, so no mask";
        EXPECT_EQ(watch.Texts(), c.boxes);
    }
    // The log line carries the bad key itself, and only the second case may write it.
    EXPECT_EQ(Logged(std::string(RechargeItem::kBadKeyLine) + "x1"), 1);
}

TEST_F(PaymentPanels, EitherSwitchClosesItsPanelBeforeTheWebPanelOpens)
{
    // The switch on the web panel leads to the web panel as well, so there the old instance has to
    // go and a new one take its place.
    for (const char* path : {C::kStorePayPrefab, C::kWebPayPrefab})
    {
        SCOPED_TRACE(path);
        GO panel = OpenPaymentPanel(path);
        ASSERT_TRUE(panel);
        Click(Child(panel, C::kShopSwitchButton));
        // This is checked before the next frame: the closed panel leaves its container within the
        // tap, while the object itself is destroyed only by the frame that follows. Otherwise the
        // old and new panels would share the container for a while.
        EXPECT_FALSE(panel->get_transform()->get_parent()) << "out of the panel container at once";
        Frame();
        EXPECT_FALSE(Alive(panel));
        EXPECT_EQ(Live<ShopPanel>(), 0);
        EXPECT_EQ(Live<WebPayPanel>(), 1);
        // The layer counts one panel, so the closed one was also taken off the manager's books.
        EXPECT_EQ(manager->GetLayer(PanelManager::kPanelLayer)->count, 1);
    }
    // The loop leaves one web panel open, and its close button has to end it without opening
    // another.
    GO web = Find(C::InstanceName("WebPay"));
    Click(Child(web, C::kBoxCloseButton));
    Frame();
    EXPECT_EQ(Live<WebPayPanel>(), 0);
}

// Each way logs its order; the answer ends the wait and is told: what the player ordered, how many
// coins, that it is placed but not paid, and the order's number to quote; or the web side's refusal.
TEST_F(PaymentPanels, AWebPaymentAsksForAnOrderOfItsKindKeepsItAndTellsIt)
{
    // Key, name and coins are shared by all recharge rows and say what was picked last. The
    // request uses only the key; name and coins serve the text shown to the player.
    RechargeItem::SelectedKey = S("2");
    RechargeItem::SelectedName = S("Small purse");
    RechargeItem::SelectedCoins = 60;
    GO panel = OpenPaymentPanel(C::kWebPayPrefab);
    rt::Ref<WebPayPanel> pay = panel->GetComponent<WebPayPanel>();
    Click(Child(panel, C::kWebPayButtons[0]));
    EXPECT_TRUE(pay->waitMask->get_activeSelf());
    // Answered takes the number of web answers since the start of the test, so the later payments
    // wait for 2 and 3.
    ASSERT_TRUE(Answered(1));
    // The button decides the action and the selected key the product; account and credential come
    // from the signed-in user.
    EXPECT_EQ(LastTarget(), std::string(ShopWeb::kRechargePath) + "?account=player&action=pay_a&product=2&credential=key-1");
    // The order's number and its payment data are kept on the panel after the box is shown, and
    // the next successful order replaces them.
    EXPECT_EQ(U(pay->orderText), "order-pay_a-2");
    EXPECT_EQ(U(pay->orderData), "pay=2");
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{"Your order of Small purse (60 coins) is placed, but it cannot be paid "
                                                      "on this device. Order number: order-pay_a-2"});
    watch.boxes.clear();
    EXPECT_FALSE(pay->waitMask->get_activeSelf()) << "the answer ends the wait";
    EXPECT_EQ(Logged(std::string(WebPayPanel::kPayLine) + " pay_a"), 1);

    // The web side has no product 9, so it refuses, and the refusal's own text is shown in place
    // of an order.
    RechargeItem::SelectedKey = S("9");
    Click(Child(panel, C::kWebPayButtons[1]));
    EXPECT_TRUE(pay->waitMask->get_activeSelf());
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(LastTarget(), std::string(ShopWeb::kRechargePath) + "?account=player&action=pay_b&product=9&credential=key-1");
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{"There is no such product"});
    EXPECT_EQ(U(pay->orderText), "order-pay_a-2") << "an error keeps the last order";
    EXPECT_FALSE(pay->waitMask->get_activeSelf()) << "an error ends the wait too";
    EXPECT_EQ(Logged(std::string(WebPayPanel::kPayLine) + " pay_b"), 1);

    // No row picked (the key of an earlier run's pick): the order is still told, with its number.
    watch.boxes.clear();
    RechargeItem::SelectedKey = S("2");
    // Without a name the text leaves out both name and coins, although the coin count still holds
    // the earlier 60. The order number is always told, because the player needs it to ask about
    // the order.
    RechargeItem::SelectedName = nullptr;
    Click(Child(panel, C::kWebPayButtons[1]));
    ASSERT_TRUE(Answered(3));
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{"The order is placed, but it cannot be paid on this device. Order "
                                                      "number: order-pay_b-2"});
}

TEST_F(PaymentPanels, EachPaymentsWaitHasItsOwnCancelThatGivesTheRequestUp)
{
    RechargeItem::SelectedKey = S("2");
    GO panel = OpenPaymentPanel(C::kWebPayPrefab);
    rt::Ref<WebPayPanel> pay = panel->GetComponent<WebPayPanel>();
    Click(Child(panel, C::kWebPayButtons[0]));
    ASSERT_TRUE(pay->waitMask->get_activeSelf());
    // The cancel button sits on the mask itself, so it can be reached only while a wait is
    // running.
    Click(Child(pay->waitMask, C::kPayMaskCancelButton));
    EXPECT_FALSE(pay->waitMask->get_activeSelf());
    // The web side's answer may still arrive after the cancel. Thirty frames give it time, and
    // neither the order fields nor a box may show it.
    Frames(30);
    EXPECT_FALSE(pay->orderText) << "the given-up order's answer is not taken";
    EXPECT_TRUE(watch.boxes.empty());

    // The store's: a purchase the store refuses brings no outcome, and the cancel still ends the wait.
    AddScript<InAppPurchasePanel>(MakeChild("Receiver", m_Root));
    PaymentQueue::Default().SetCanMakePayments(true);
    GO store = OpenPaymentPanel(C::kStorePayPrefab);
    GO mask = Child(store, C::kPayMask);
    // No transaction is delivered after this tap, so the cancel button is the only thing that can
    // end the wait.
    Click(Child(store, C::kStoreBuyButton));
    ASSERT_TRUE(mask->get_activeSelf());
    Click(Child(mask, C::kPayMaskCancelButton));
    EXPECT_FALSE(mask->get_activeSelf());
}

// ---- Outside payment results ----

TEST_F(PaymentPanels, AnOutsideResultIsASuccessOnlyForTheExactCode)
{
    // The mask is a loose object beside the receiver here, so the receiver has to find it without
    // a payment panel.
    GO owner = MakeChild("Receiver", m_Root);
    rt::Ref<PayResultReceiver> receiver = AddScript<PayResultReceiver>(owner);
    GO mask = MakeChild(C::kPayMask, m_Root);
    EXPECT_EQ(U(receiver->lastResult), PayResultReceiver::kDefaultResult);
    struct Case
    {
        const char* text;
        const char* box;
        size_t refreshes; // balance requests so far
    };
    // The last number in a case is the running total of balance requests. Only the first case adds
    // one; the other two texts are not the success code and leave it at 1.
    const Case cases[] = {
        {PayResultReceiver::kSuccessCode, InAppPurchasePanel::kSucceededText, 1},
        {"PAY_OK", InAppPurchasePanel::kFailedText, 1},
        {"", InAppPurchasePanel::kFailedText, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CloseBoxes();
        mask->SetActive(true);
        receiver->OnPayResult(S(c.text));
        // The box is checked before a frame runs, so the receiver shows it within the call. The
        // frames further down are for the balance request, which has to reach the server.
        EXPECT_EQ(watch.Texts(), std::vector<std::string>{c.box});
        EXPECT_FALSE(mask->get_activeSelf());
        // The text is kept as it came, for failures as well as for success.
        EXPECT_EQ(U(receiver->lastResult), c.text);
        Frames(3);
        EXPECT_EQ(ServerSaw(110, 140, c.refreshes).size(), c.refreshes);
    }
    CloseBoxes();
    // A message is shown word for word, whatever it says, but the success text also asks for fresh
    // balances: one request from the cases above and one from here make two. ShowText only shows
    // its text.
    receiver->OnPayMessage(S(InAppPurchasePanel::kSucceededText));
    receiver->OnPayMessage(S("Paid elsewhere"));
    receiver->ShowText(S("Hello"));
    EXPECT_EQ(watch.Texts(), (std::vector<std::string>{InAppPurchasePanel::kSucceededText, "Paid elsewhere", "Hello"}));
    Frames(3);
    EXPECT_EQ(ServerSaw(110, 140, 2).size(), 2u) << "only the success text refreshes";
}

// The hook is given a plain function's address, so the count is kept outside the test where that
// function can reach it.
int s_Uploads = 0;
void CountUpload()
{
    ++s_Uploads;
}

TEST_F(PaymentPanels, TheUploadEntryRunsTheAccountScreensHookWhenOneIsSet)
{
    rt::Ref<PayResultReceiver> receiver = AddScript<PayResultReceiver>(MakeChild("Receiver", m_Root));
    // Set to zero at the start so that the result does not depend on an earlier run of this test
    // in the same process.
    s_Uploads = 0;
    // With no hook set, the entry point has to return quietly, since the receiver can exist before
    // the account screen has set one.
    receiver->UploadPhoto();
    EXPECT_EQ(s_Uploads, 0);
    PayResultReceiver::uploadPhotoHook = &CountUpload;
    receiver->UploadPhoto();
    EXPECT_EQ(s_Uploads, 1);
}
} // namespace
} // namespace shop_test
