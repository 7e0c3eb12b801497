#pragma once
// Analytics SDK stand-in: the session calls the game makes (started with the application key and
// the channel, ended when the application quits) and the account calls of a logon (the account,
// its kind, its name). Nothing is sent anywhere: every call is recorded, in order, for the test
// path to read. Main thread only.

#include <string>
#include <vector>

namespace AnalyticsKit
{
void SessionStarted(const std::string& appKey, const std::string& channel);
void SessionEnded();
void SetAccount(const std::string& account);
void SetAccountType(int type);
void SetAccountName(const std::string& name);

// --- Test-controlled path ---
struct Call
{
    std::string name;  // "start", "end", "account", "account type" or "account name"
    std::string appKey;
    std::string channel;
    std::string value;  // an account call's value
};
const std::vector<Call>& Calls();
void Reset();
} // namespace AnalyticsKit
