// Purchases through the store stand-in: what each transaction outcome sends to the scripts and
// what is kept of the receipt.

#include "Classes/Bridges/ProjectBridges.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Kits/StoreKit.h"
#include "Tests/Classes/BridgeTestSupport.h"
#include "Tests/Platform/Kits/StoreTransactions.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace StoreKit;

const char* const kReceiptKey = "proUpgradeTransactionReceipt";

std::string Pay(const char* text) { return std::string("PayObject.IOSIAPCallBack(\"") + text + "\")"; }

class PurchaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PaymentQueue::Default().Reset();
        ResetProductsRequests();
        ResetPurchaseBridgeForTesting();
        SetPlayerPrefsStore(&store);
    }
    void TearDown() override
    {
        ResetPurchaseBridgeForTesting();
        PaymentQueue::Default().Reset();
        ResetProductsRequests();
        SetPlayerPrefsStore(nullptr);
    }
    std::optional<std::string> StoredReceipt()
    {
        std::optional<DefaultsValue> value = store.Lookup(kReceiptKey);
        return value ? std::optional<std::string>(value->bytes) : std::nullopt;
    }

    FileTestFolder folder;
    UserDefaults store{folder / "Defaults"};
    BridgeMessages messages;
    LogCapture log;
};
} // namespace

TEST_F(PurchaseTest, PaymentsAreRefusedUntilTheStoreAllowsThem)
{
    EXPECT_EQ(IOSCanMakePayments(), 0);
    PaymentQueue::Default().SetCanMakePayments(true);
    EXPECT_NE(IOSCanMakePayments(), 0);
}

TEST_F(PurchaseTest, EachOutcomeSendsItsTexts)
{
    struct Case
    {
        const char* name;
        TransactionRef transaction;
        std::vector<std::string> sent;
    };
    auto restored = StoreTransaction(kTransactionRestored, "gold.1");
    restored->original = StoreTransaction(kTransactionPurchased, "gold.0", std::string("old receipt"));
    const Case cases[] = {
        {"purchased", StoreTransaction(kTransactionPurchased, "gold.1", std::string("receipt-text")), {Pay("receipt-text")}},
        {"failed", StoreTransaction(kTransactionFailed, "gold.1", {}, 0), {Pay("failed"), Pay("error")}},
        {"cancelled", StoreTransaction(kTransactionFailed, "gold.1", {}, kErrorPaymentCancelled), {Pay("cancelled")}},
        {"restored", restored, {Pay("gold.0")}},
        {"purchasing", StoreTransaction(kTransactionPurchasing, "gold.1"), {}},
        {"receipt not text", StoreTransaction(kTransactionPurchased, "gold.1", std::string("\xff\xfe", 2)), {Pay("error")}},
        {"no receipt", StoreTransaction(kTransactionPurchased, "gold.1"), {Pay("error")}},
    };
    IOSBuyProduct("gold.1");
    EXPECT_EQ(PaymentQueue::Default().TakePayments(), std::vector<std::string>{"gold.1"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        messages.Clear();
        const size_t finishedBefore = PaymentQueue::Default().FinishedTransactions().size();
        PaymentQueue::Default().Deliver({c.transaction});
        EXPECT_EQ(messages.Delivered(), c.sent);
        // Every transaction acted on is finished; one still purchasing is left to the store.
        EXPECT_EQ(PaymentQueue::Default().FinishedTransactions().size(), finishedBefore + (c.sent.empty() ? 0 : 1));
    }
}

TEST_F(PurchaseTest, OnlyTheCurrentProductsReceiptIsKept)
{
    IOSBuyProduct("gold.2");
    PaymentQueue::Default().Deliver({StoreTransaction(kTransactionPurchased, "gold.9", std::string("other"))});
    EXPECT_EQ(messages.Delivered(), std::vector<std::string>{Pay("other")}); // still delivered
    EXPECT_FALSE(StoredReceipt().has_value());

    PaymentQueue::Default().Deliver({StoreTransaction(kTransactionPurchased, "gold.2", std::string("mine"))});
    EXPECT_EQ(StoredReceipt(), "mine");
    UserDefaults reloaded(folder / "Defaults"); // synchronized to the file
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.Lookup(kReceiptKey)->bytes, "mine");
}

TEST_F(PurchaseTest, ThreeBuysDeliverEachTransactionOnce)
{
    IOSBuyProduct("gold.1");
    IOSBuyProduct("gold.2");
    IOSBuyProduct("gold.3");
    EXPECT_EQ(PaymentQueue::Default().ObserverCount(), 1u);
    EXPECT_EQ(PaymentQueue::Default().TakePayments(), (std::vector<std::string>{"gold.1", "gold.2", "gold.3"}));
    PaymentQueue::Default().Deliver({StoreTransaction(kTransactionPurchased, "gold.1", std::string("r1")),
                                     StoreTransaction(kTransactionPurchased, "gold.3", std::string("r3"))});
    EXPECT_EQ(messages.Delivered(), (std::vector<std::string>{Pay("r1"), Pay("r3")}));
    EXPECT_EQ(StoredReceipt(), "r3"); // the last buy's product is the current one
}

TEST_F(PurchaseTest, ProductsResponseIsLoggedAndDoesNotGateThePayment)
{
    IOSBuyProduct("gold.4");
    EXPECT_EQ(PendingProductsRequest(), std::set<std::string>{"gold.4"});
    EXPECT_EQ(PaymentQueue::Default().TakePayments(), std::vector<std::string>{"gold.4"}); // added at once
    log.Clear();
    ASSERT_TRUE(AnswerProductsRequest(ProductsResponse{{{"gold.4", "Gold", "A bag", "6.00"}}, {"gold.x"}}));
    EXPECT_EQ(log.All(), "Product title: Gold\nProduct description: A bag\nProduct price: 6.00\n"
                         "Product id: gold.4\nInvalid product id: gold.x\n");
    EXPECT_TRUE(messages.Delivered().empty());
}
