/*
 * Records payments, finished transactions and observers in one shared queue, and keeps product
 * requests in a separate first-in, first-out list. Adding a payment notifies nobody: a driver
 * collects the ids with TakePayments, then passes transactions it built to Deliver. The two stores
 * are reset separately.
 */
#include "Platform/Kits/StoreKit.h"

#include <algorithm>
#include <deque>

namespace StoreKit
{
PaymentQueue& PaymentQueue::Default()
{
    static PaymentQueue queue;
    return queue;
}

void PaymentQueue::AddTransactionObserver(TransactionObserver* observer)
{
    if (observer != nullptr)
        m_Observers.push_back(observer);
}

void PaymentQueue::RemoveTransactionObserver(TransactionObserver* observer)
{
    // Removes every registration of this observer, so one call undoes a double add; an unknown
    // observer changes nothing.
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer), m_Observers.end());
}

void PaymentQueue::AddPayment(const std::string& productId) { m_Payments.push_back(productId); }

void PaymentQueue::FinishTransaction(const TransactionRef& transaction)
{
    if (transaction)
        m_Finished.push_back(transaction);
}

std::vector<std::string> PaymentQueue::TakePayments()
{
    std::vector<std::string> payments;
    payments.swap(m_Payments);
    return payments;
}

void PaymentQueue::Deliver(const std::vector<TransactionRef>& transactions)
{
    // A copy: an observer may add or remove observers while it runs.
    const std::vector<TransactionObserver*> observers = m_Observers;
    // An observer removed during delivery is still called if its turn hasn't come, so it must stay
    // alive until Deliver returns. One added meanwhile waits for the next delivery.
    for (TransactionObserver* observer : observers)
        observer->UpdatedTransactions(transactions);
}

void PaymentQueue::Reset()
{
    m_CanMakePayments = false;
    m_Observers.clear();
    m_Payments.clear();
    m_Finished.clear();
}

namespace
{
struct PendingRequest
{
    std::set<std::string> identifiers;
    ProductsRequestDelegate* delegate;
};
std::deque<PendingRequest> g_Requests;
} // namespace

void StartProductsRequest(const std::set<std::string>& identifiers, ProductsRequestDelegate* delegate)
{
    g_Requests.push_back(PendingRequest{identifiers, delegate});
}

std::set<std::string> PendingProductsRequest()
{
    return g_Requests.empty() ? std::set<std::string>{} : g_Requests.front().identifiers;
}

bool AnswerProductsRequest(const ProductsResponse& response)
{
    if (g_Requests.empty())
        return false;
    // Taken off the list before the delegate runs, so a request started from the callback joins
    // the back and isn't mistaken for this one.
    PendingRequest request = g_Requests.front();
    g_Requests.pop_front();
    if (request.delegate != nullptr)
        request.delegate->DidReceiveResponse(response);
    return true;
}

void ResetProductsRequests() { g_Requests.clear(); }
} // namespace StoreKit
