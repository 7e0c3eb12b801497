#include "Platform/Kits/AnalyticsKit.h"

namespace AnalyticsKit
{
namespace
{
std::vector<Call>& Recorded()
{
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

const std::vector<Call>& Calls()
{
    return Recorded();
}

void Reset()
{
    Recorded().clear();
}
} // namespace AnalyticsKit
