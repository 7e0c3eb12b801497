#pragma once
// Analytics SDK stand-in: the session calls the game makes (started with the application key and
// the channel, ended when the application quits). Nothing is sent anywhere: every call is
// recorded, in order, for the test path to read. Main thread only.

#include <string>
#include <vector>

namespace AnalyticsKit
{
void SessionStarted(const std::string& appKey, const std::string& channel);
void SessionEnded();

// --- Test-controlled path ---
struct Call
{
    std::string name;  // "start" or "end"
    std::string appKey;
    std::string channel;
};
const std::vector<Call>& Calls();
void Reset();
} // namespace AnalyticsKit
