// The messaging-app login through the SDK stand-in: the request, and which answers reach the
// scripts.

#include "Classes/Bridges/MessagingLogin.h"
#include "Classes/Bridges/ProjectBridges.h"
#include "Tests/Classes/BridgeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class MessagingLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessagingSdk::Reset();
        WXApiManager::SharedManager().BeginLogin("");
    }
    void TearDown() override
    {
        MessagingSdk::Reset();
        WXApiManager::SharedManager().BeginLogin("");
        WXApiManager::SharedManager().SetDelegate(nullptr);
    }
    static void Answer(const std::string& text) { ShellHandleMessagingAppUrl(*URL::Parse(text)); }
    // Logs in and answers the request's state.
    std::string LogIn()
    {
        IOSWechatLogin();
        return MessagingSdk::SentRequests().back().state;
    }

    BridgeMessages messages;
    LogCapture log;
};
} // namespace

TEST_F(MessagingLoginTest, LoginAsksWithAFreshStateOnlyWhenTheAppIsInstalled)
{
    EXPECT_EQ(IOSIsWechatInstalled(), 0);
    IOSWechatLogin();
    EXPECT_TRUE(MessagingSdk::SentRequests().empty());
    EXPECT_EQ(WXApiManager::SharedManager().PendingState(), ""); // nothing can answer a request never sent

    MessagingSdk::SetAppInstalled(true);
    EXPECT_NE(IOSIsWechatInstalled(), 0);
    log.Clear();
    IOSWechatLogin();
    IOSWechatLogin();
    ASSERT_EQ(MessagingSdk::SentRequests().size(), 2u);
    EXPECT_EQ(log.All(), "WechatLogin\nWechatLogin\n");
    const MessagingSdk::AuthRequest& first = MessagingSdk::SentRequests()[0];
    const MessagingSdk::AuthRequest& second = MessagingSdk::SentRequests()[1];
    EXPECT_EQ(first.scope, "snsapi_userinfo");
    EXPECT_GE(first.state.size(), 16u);
    EXPECT_NE(first.state, second.state);
}

TEST_F(MessagingLoginTest, OnlyTheAnswerToThePendingLoginReachesTheScripts)
{
    MessagingSdk::SetAppInstalled(true);
    struct Case
    {
        const char* name;
        bool pending;
        std::string url; // "{state}" stands for the pending request's state
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"matching state", true, "wx1://oauth?code=S3CRET&state={state}",
         {"OlvexIOSBridge.WechatCallback(\"exec=login&code=S3CRET\")"}},
        {"other state", true, "wx1://oauth?code=S3CRET&state=test", {}},
        {"no state", true, "wx1://oauth?code=S3CRET", {}},
        {"no login pending", false, "wx1://oauth?code=S3CRET&state=", {}},
        {"refused: no code", true, "wx1://oauth?errcode=-4&state={state}", {}},
        {"message-send response", true, "wx1://sendmsg?state={state}&code=S3CRET", {}},
        {"card response", true, "wx1://addcard?state={state}", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        messages.Clear();
        log.Clear();
        std::string url = c.url;
        if (c.pending)
        {
            const std::string state = LogIn();
            if (size_t at = url.find("{state}"); at != std::string::npos)
                url.replace(at, 7, state);
        }
        Answer(url);
        EXPECT_EQ(messages.Delivered(), c.sent);
        EXPECT_EQ(log.All().find("S3CRET"), std::string::npos) << log.All(); // the code is never logged
    }
    // A login is answered once: the same answer again is dropped.
    messages.Clear();
    const std::string state = LogIn();
    Answer("wx1://oauth?code=A&state=" + state);
    Answer("wx1://oauth?code=B&state=" + state);
    EXPECT_EQ(messages.Delivered(), std::vector<std::string>{"OlvexIOSBridge.WechatCallback(\"exec=login&code=A\")"});
}

TEST_F(MessagingLoginTest, RequestsFromTheAppReachOnlyTheHandlersTheDelegateHas)
{
    std::vector<std::string> seen;
    WXApiManagerDelegate delegate;
    delegate.managerDidRecvShowMessageReq = [&](const MessagingSdk::Request& r) { seen.push_back("show " + r.message); };
    Answer("wx1://showmsg?message=hi"); // no delegate yet
    WXApiManager::SharedManager().SetDelegate(&delegate);
    Answer("wx1://showmsg?message=there");
    Answer("wx1://getmsg?message=x"); // the delegate has no handler for it
    Answer("wx1://launch");
    EXPECT_EQ(seen, std::vector<std::string>{"show there"});
    EXPECT_TRUE(messages.Delivered().empty());
}
