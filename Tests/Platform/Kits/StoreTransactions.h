#pragma once
// A transaction of the store stand-in as a test has the store answer: its state, product, receipt
// bytes (none by default) and error code.
#include "Platform/Kits/StoreKit.h"

#include <memory>
#include <optional>
#include <string>

inline StoreKit::TransactionRef StoreTransaction(int state, const char* productId,
                                                 std::optional<std::string> receipt = {}, int error = 0)
{
    auto transaction = std::make_shared<StoreKit::PaymentTransaction>();
    transaction->state = state;
    transaction->productId = productId;
    transaction->receipt = std::move(receipt);
    transaction->errorCode = error;
    return transaction;
}
