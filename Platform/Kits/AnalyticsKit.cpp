/*
 * Appends each session or account call to one list, which Calls exposes by reference and Reset
 * empties.
 */
#include "Platform/Kits/AnalyticsKit.h"

namespace AnalyticsKit
{
namespace
{
std::vector<Call>& Recorded()
{
    // Built on first use, so a call made during static initialisation elsewhere still finds a
    // constructed list.
    static std::vector<Call> calls;
    return calls;
}
} // namespace

void SessionStarted(const std::string& appKey, const std::string& channel)
{
    Recorded().push_back({"start", appKey, channel});
}

void SessionEnded()
{
    Recorded().push_back({"end", {}, {}});
}

void SetAccount(const std::string& account)
{
    // The empty braces fill appKey and channel.
    Recorded().push_back({"account", {}, {}, account});
}

void SetAccountType(int type)
{
    Recorded().push_back({"account type", {}, {}, std::to_string(type)});
}

void SetAccountName(const std::string& name)
{
    Recorded().push_back({"account name", {}, {}, name});
}

const std::vector<Call>& Calls()
{
    return Recorded();
}

void Reset()
{
    Recorded().clear();
}
} // namespace AnalyticsKit
