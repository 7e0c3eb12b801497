// In-app purchase: IOSCanMakePayments and IOSBuyProduct over the store stand-in, answering to
// ("PayObject", "IOSIAPCallBack").
#include "Classes/Bridges/ProjectBridges.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Kits/StoreKit.h"
#include "Services/Utility/UnicodeConversion.h"

#include <string>
#include <vector>

namespace
{
using StoreKit::TransactionRef;

// Checks by converting into a scratch buffer that is then dropped; only the verdict counts. Empty
// input is refused up front, so an empty receipt is treated like an unreadable one.
bool IsUtf8Text(const std::string& bytes)
{
    if (bytes.empty())
        return false;
    // UTF-16 needs no more units than UTF-8 has bytes (a 3-byte character takes 1 unit, a 4-byte
    // one takes 2), so the buffer cannot run out and a failure means bad text.
    std::vector<uint16_t> units(bytes.size() + 1);
    const auto* source = reinterpret_cast<const uint8_t*>(bytes.data());
    uint16_t* target = units.data();
    return ConvertUTF8toUTF16(&source, source + bytes.size(), &target, units.data() + units.size(), false) ==
           kConversionOK;
}

// Carries one purchase from request to answer. LoadStore sets the product and registers with the
// queue, PurchaseProUpgrade adds the payment, and the queue reports back through
// UpdatedTransactions. Outcomes leave by two routes: ProvideContent for the scripts and
// NotificationCenter for native listeners.
class InAppPurchaseManager final : public StoreKit::TransactionObserver, public StoreKit::ProductsRequestDelegate
{
public:
    void LoadStore(const char* productId)
    {
        m_ProductId = productId != nullptr ? productId : "";
        // The platform's queue calls an observer once per registration: register once, or every
        // later buy would deliver each transaction once more.
        if (!m_Observing)
        {
            StoreKit::PaymentQueue::Default().AddTransactionObserver(this);
            m_Observing = true;
        }
        RequestProUpgradeProductData();
    }

    // Pays by identifier, not by m_Product, so it need not wait for the products response, but
    // LoadStore must have set m_ProductId first.
    void PurchaseProUpgrade() { StoreKit::PaymentQueue::Default().AddPayment(m_ProductId); }

    void DidReceiveResponse(const StoreKit::ProductsResponse& response) override
    {
        // The request names a single identifier, so exactly one product is the expected answer.
        // Any other count drops the product kept from an earlier response.
        if (response.products.size() == 1)
        {
            m_Product = response.products[0];
            ShellSystemLog("Product title: %s", m_Product->localizedTitle.c_str());
            ShellSystemLog("Product description: %s", m_Product->localizedDescription.c_str());
            ShellSystemLog("Product price: %s", m_Product->price.c_str());
            ShellSystemLog("Product id: %s", m_Product->identifier.c_str());
        }
        else
            m_Product.reset();
        for (const std::string& invalid : response.invalidIdentifiers)
            ShellSystemLog("Invalid product id: %s", invalid.c_str());
        NotificationCenter::Default().Post("kInAppPurchaseManagerProductsFetchedNotification", this);
    }

    void UpdatedTransactions(const std::vector<TransactionRef>& transactions) override
    {
        for (const TransactionRef& transaction : transactions)
        {
            if (!transaction)
                continue;
            switch (transaction->state)
            {
            case StoreKit::kTransactionPurchased: CompleteTransaction(transaction); break;
            case StoreKit::kTransactionFailed: FailedTransaction(transaction); break;
            case StoreKit::kTransactionRestored: RestoreTransaction(transaction); break;
            // A transaction in any other state is neither answered nor finished here.
            default: break;
            }
        }
    }

private:
    void RequestProUpgradeProductData()
    {
        ShellSystemLog("request!!!");
        StoreKit::StartProductsRequest({m_ProductId}, this);
    }

    void CompleteTransaction(const TransactionRef& transaction)
    {
        // The receipt is stored before the transaction is finished, so it is already in the user
        // defaults when the queue lets the transaction go.
        RecordTransaction(*transaction);
        // A receipt that is missing or not text cannot be handed on; the scripts hear of a failure
        // instead of an empty receipt.
        if (transaction->receipt && IsUtf8Text(*transaction->receipt))
            ProvideContent(*transaction->receipt);
        else
        {
            ShellSystemLog("Purchase of %s completed without a readable receipt", transaction->productId.c_str());
            ProvideContent("error");
        }
        FinishTransaction(transaction, true);
    }

    void RestoreTransaction(const TransactionRef& transaction)
    {
        // A restored transaction may point to the purchase it repeats. The receipt and product id
        // are read from that original, while the queue is told to finish the new transaction, the
        // one it delivered.
        const TransactionRef& original = transaction->original ? transaction->original : transaction;
        RecordTransaction(*original);
        ProvideContent(original->productId);
        FinishTransaction(transaction, true);
    }

    void FailedTransaction(const TransactionRef& transaction)
    {
        // A cancellation finishes the transaction on the queue directly. The member
        // FinishTransaction would also post the failure notification and send "failed", and the
        // scripts are to get "cancelled" alone.
        if (transaction->errorCode == StoreKit::kErrorPaymentCancelled)
        {
            StoreKit::PaymentQueue::Default().FinishTransaction(transaction);
            ProvideContent("cancelled");
            return;
        }
        // This call already sends "failed", so the "error" below arrives second; swapping the two
        // lines would change the order the scripts see.
        FinishTransaction(transaction, false);
        ProvideContent("error");
    }

    void RecordTransaction(const StoreKit::PaymentTransaction& transaction)
    {
        // Only a receipt for the product of the latest LoadStore is kept. There is one key for it,
        // so a newer receipt replaces the older one.
        if (transaction.productId != m_ProductId || !transaction.receipt)
            return;
        UserDefaults& defaults = ShellUserDefaults();
        defaults.SetData("proUpgradeTransactionReceipt", *transaction.receipt);
        defaults.Synchronize();
    }

    static void ProvideContent(const std::string& text)
    {
        AppShellQueueScriptMessage("PayObject", "IOSIAPCallBack", text.c_str());
    }

    void FinishTransaction(const TransactionRef& transaction, bool successful)
    {
        StoreKit::PaymentQueue::Default().FinishTransaction(transaction);
        const UserInfo userInfo = {{"transaction", transaction->productId}};
        if (successful)
            NotificationCenter::Default().Post("kInAppPurchaseManagerTransactionSucceededNotification", this, userInfo);
        else
        {
            NotificationCenter::Default().Post("kInAppPurchaseManagerTransactionFailedNotification", this, userInfo);
            ProvideContent("failed");
        }
    }

    std::string m_ProductId;
    std::optional<StoreKit::Product> m_Product;
    bool m_Observing = false;
};

// Null until the first IOSBuyProduct; later purchases reuse the same manager with a new product
// id.
InAppPurchaseManager* g_Manager = nullptr;
} // namespace

extern "C" int32_t IOSCanMakePayments()
{
    return StoreKit::PaymentQueue::Default().CanMakePayments() ? 1 : 0;
}

extern "C" void IOSBuyProduct(const char* productId)
{
    // Lives to the end of the process, as the queue keeps it as an observer.
    if (g_Manager == nullptr)
        g_Manager = new InAppPurchaseManager();
    // LoadStore goes first: it registers the observer and sets the identifier, without which the
    // payment would name the wrong product and its updates could go unheard.
    g_Manager->LoadStore(productId);
    g_Manager->PurchaseProUpgrade();
}

void ResetPurchaseBridgeForTesting()
{
    // Unregister before the delete, or the queue would keep a pointer to freed memory. The next
    // IOSBuyProduct builds a manager whose m_Observing is false, so it registers afresh.
    if (g_Manager != nullptr)
        StoreKit::PaymentQueue::Default().RemoveTransactionObserver(g_Manager);
    delete g_Manager;
    g_Manager = nullptr;
}
