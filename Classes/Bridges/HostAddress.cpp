// Host resolution, URL opening and the test log line of the project's entry points.
#include "Classes/Bridges/ProjectBridges.h"
#include "Platform/Kits/SystemUrlOpener.h"
#include "Services/Logging/Logging.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

void ShellSystemLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string line = VFormatToString(format, args);
    va_end(args);
    // The finished text goes in as an argument of "%s", not as the format, so a percent sign that
    // arrived with a product title or an error text is printed as it stands.
    ConsolePrintf("%s\n", line.c_str());
}

namespace
{
// The size() + 1 bytes take the terminator along: "abc" needs 4. Memory comes from malloc because
// the C caller releases it with free; a failed allocation gives null, which reads as no result.
char* CopyForCaller(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The numeric text of one answer, or empty when it does not fit the buffer (a failed resolution
// rather than a cut address).
std::string NumericText(const addrinfo& answer)
{
    // INET6_ADDRSTRLEN covers the longest IPv6 text with its terminator, and so an IPv4 text too.
    char buffer[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (answer.ai_family == AF_INET6)
        address = &reinterpret_cast<const sockaddr_in6*>(answer.ai_addr)->sin6_addr;
    else
        address = &reinterpret_cast<const sockaddr_in*>(answer.ai_addr)->sin_addr;
    const int family = answer.ai_family == AF_INET6 ? AF_INET6 : AF_INET;
    if (inet_ntop(family, address, buffer, sizeof(buffer)) == nullptr)
        return {};
    return buffer;
}
} // namespace

extern "C" char* IOSGetHostAddress(const char* host, const char* /*port*/)
{
    if (host == nullptr)
        return nullptr;
    addrinfo hints = {};
    hints.ai_flags = AI_ADDRCONFIG | AI_V4MAPPED;
    hints.ai_family = AF_UNSPEC;
    // Asking for stream sockets keeps the resolver from listing the same address once per socket
    // type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    const int error = getaddrinfo(host, "http", &hints, &answers);
    if (error != 0)
    {
        ConsolePrintf("getaddrinfo error: %s\n", gai_strerror(error));
        return nullptr;
    }
    if (answers == nullptr)
        return nullptr;
    const addrinfo& first = *answers;
    const bool ipv6 = first.ai_family == AF_INET6;
    // `first` points into the resolver's list, so the family and the text are both taken out
    // before freeaddrinfo releases it; `first` must not be read after that.
    const std::string numeric = first.ai_addr != nullptr ? NumericText(first) : std::string();
    freeaddrinfo(answers);
    if (numeric.empty())
    {
        ConsolePrintf("getaddrinfo error: %s\n", "address text does not fit");
        return nullptr;
    }
    ConsolePrintf("%s\n", numeric.c_str());
    ConsolePrintf("getaddrinfo OK");
    return CopyForCaller(numeric + (ipv6 ? "&&ipv6" : "&&ipv4"));
}

extern "C" int32_t IOSOpenUrl(const char* url)
{
    const std::string text = url != nullptr ? url : "";
    if (!SystemUrlOpener::CanOpen(text))
        return 0;
    // A 0 from either step sends NativeLinkOpener::OpenWithFallback to its second URL.
    return SystemUrlOpener::Open(text) ? 1 : 0;
}

extern "C" void IOSLogTest()
{
    ShellSystemLog("testSuccess------------");
}
