#include "Classes/Bridges/ProjectBridges.h"
#include "Platform/Kits/SystemUrlOpener.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
struct FreeText
{
    void operator()(char* text) const { std::free(text); }
};
using Answer = std::unique_ptr<char, FreeText>;

std::string Text(const Answer& answer) { return answer ? std::string(answer.get()) : std::string("(null)"); }
} // namespace

TEST(HostAddress, NumericAnswersCarryTheirFamilyWord)
{
    struct Case
    {
        const char* host;
        const char* answer;
    };
    const Case cases[] = {
        {"::1", "::1&&ipv6"},
        {"127.0.0.1", "127.0.0.1&&ipv4"},
        // 39 characters: longer than a 32-byte buffer holds, never cut.
        {"1234:5678:9abc:def0:1234:5678:9abc:def0", "1234:5678:9abc:def0:1234:5678:9abc:def0&&ipv6"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host);
        LogCapture log;
        Answer answer(IOSGetHostAddress(c.host, "80"));
        EXPECT_EQ(Text(answer), c.answer);
        const std::string numeric = std::string(c.answer).substr(0, std::string(c.answer).find("&&"));
        EXPECT_EQ(log.All(), numeric + "\ngetaddrinfo OK");
    }
}

TEST(HostAddress, NullAndUnknownHostsGiveNull)
{
    LogCapture log;
    EXPECT_EQ(Text(Answer(IOSGetHostAddress(nullptr, "80"))), "(null)");
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(Text(Answer(IOSGetHostAddress("no-such-host.invalid", nullptr))), "(null)");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].format, "getaddrinfo error: %s\n");
    EXPECT_NE(log.Lines()[0].text, "getaddrinfo error: \n");
}

TEST(HostAddress, UrlsOpenOnlyWhenTheSystemTakesThem)
{
    SystemUrlOpener::Reset();
    EXPECT_EQ(IOSOpenUrl("https://example.invalid/a"), 0); // by default nothing opens
    SystemUrlOpener::SetOpensUrls(true);
    EXPECT_EQ(IOSOpenUrl(nullptr), 0);
    EXPECT_EQ(IOSOpenUrl("https://example.invalid/b"), 1);
    EXPECT_EQ(SystemUrlOpener::OpenedUrls(), std::vector<std::string>{"https://example.invalid/b"});
    SystemUrlOpener::Reset();

    LogCapture log;
    IOSLogTest();
    EXPECT_EQ(log.All(), "testSuccess------------\n");
}
