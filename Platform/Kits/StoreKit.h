#pragma once
// StoreKit stand-in: the payment queue, transactions and product requests the purchase bridge
// uses. Nothing here reaches a store: a payment waits in the queue until the test (or a desktop
// run's own driver) answers it through the test-controlled path below, and product requests wait
// for an answer the same way. By default payments are not allowed.
//
// Main thread only; observers and delegates are called on the thread that delivers. An observer
// added twice is called twice, as the platform's queue does; the caller keeps its registration
// single. Observers and delegates are not owned.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace StoreKit
{
enum TransactionState : int
{
    kTransactionPurchasing = 0,
    kTransactionPurchased = 1,
    kTransactionFailed = 2,
    kTransactionRestored = 3,
};
inline constexpr int kErrorPaymentCancelled = 2;

struct PaymentTransaction;
using TransactionRef = std::shared_ptr<PaymentTransaction>;

struct PaymentTransaction
{
    int state = kTransactionPurchasing;
    std::string productId;              // the payment's product
    std::optional<std::string> receipt; // raw receipt bytes of a purchased or restored one
    int errorCode = 0;                  // of a failed one
    TransactionRef original;            // of a restored one
};

class TransactionObserver
{
public:
    virtual ~TransactionObserver() = default;
    virtual void UpdatedTransactions(const std::vector<TransactionRef>& transactions) = 0;
};

struct Product
{
    std::string identifier;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string price; // as the store formats it
};

struct ProductsResponse
{
    std::vector<Product> products;
    std::vector<std::string> invalidIdentifiers;
};

class ProductsRequestDelegate
{
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void DidReceiveResponse(const ProductsResponse& response) = 0;
};

class PaymentQueue
{
public:
    static PaymentQueue& Default();

    bool CanMakePayments() const { return m_CanMakePayments; }
    void AddTransactionObserver(TransactionObserver* observer);
    void RemoveTransactionObserver(TransactionObserver* observer);
    void AddPayment(const std::string& productId);
    void FinishTransaction(const TransactionRef& transaction);

    // --- Test-controlled path ---
    void SetCanMakePayments(bool allowed) { m_CanMakePayments = allowed; }
    // The product ids of the payments added since the last call, in order.
    std::vector<std::string> TakePayments();
    // Hands the transactions to every observer, in order of registration.
    void Deliver(const std::vector<TransactionRef>& transactions);
    const std::vector<TransactionRef>& FinishedTransactions() const { return m_Finished; }
    size_t ObserverCount() const { return m_Observers.size(); }
    void Reset();

private:
    bool m_CanMakePayments = false;
    std::vector<TransactionObserver*> m_Observers;
    std::vector<std::string> m_Payments;
    std::vector<TransactionRef> m_Finished;
};

// A products request for the ids; the answer goes to the delegate when the test gives one.
void StartProductsRequest(const std::set<std::string>& identifiers, ProductsRequestDelegate* delegate);

// --- Test-controlled path ---
// The ids of the oldest unanswered request (empty when none).
std::set<std::string> PendingProductsRequest();
// Answers the oldest unanswered request; false when there is none.
bool AnswerProductsRequest(const ProductsResponse& response);
void ResetProductsRequests();
} // namespace StoreKit
