// A play-through of the real client, in Chinese (the game's default language), whose web side goes
// away as the client starts: its port refuses every connection. The login's version check fails
// and a box over the login says the web service cannot be reached, in Chinese, instead of the bare
// form; its button closes it. The player still logs on through the game server into the lobby,
// where a finger on the offer button gets the same box for the offer the lobby could not fetch
// (without a version answer the lobby hides its rankings, mail and tasks, whose lists say the same
// in the panels' own tests). Each failure's log line carries the engine's reason and the address
// asked.
#include "Game/Content/ContentNames.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

struct Observed
{
    RunResult run;
    std::string base = "(not read)"; // the web side's address before it went
    std::string loginBox = "(not read)";
    bool loginBoxClosed = false;
    std::string boxBeforeOffer = "(not read)";
    std::string offerBox = "(not read)";
};
Observed s_Seen;

bool BoxUp()
{
    return static_cast<bool>(NamedObject(C::InstanceName(C::kMessageBoxName)));
}

// Waits for the message box and keeps its text.
Step ReadBox(std::string* text)
{
    return [text](ClientRun&) {
        if (!BoxUp())
            return false;
        *text = BoxText(C::kMessageBoxName);
        return true;
    };
}

// The run's log lines that begin with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();)
    {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        const size_t found = line.find(prefix);
        if (found != std::string::npos)
            lines.push_back(line.substr(found));
        at = end + 1;
    }
    return lines;
}

class WebOutOfReach : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.run = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreenAtOnePixel;
            run.language = TextTable::kLanguages[0];
            run.Then("the web side goes away", [](ClientRun& r) {
                s_Seen.base = "https://127.0.0.1:" + std::to_string(r.WebSide()->Port());
                r.WebSide()->Stop();
                return true;
            });
            run.Then("the version check's box", ReadBox(&s_Seen.loginBox), 60.0);
            run.ThenCheckLayout("the box over the login");
            run.ThenTap(C::kBoxActionButton);
            run.Then("the box closes", [](ClientRun&) {
                s_Seen.loginBoxClosed = !BoxUp();
                return s_Seen.loginBoxClosed;
            }, 3.0);
            ThenLogOnToLobby(run);
            run.ThenWaitForObject(C::InstanceName("SignIn"), 10.0);
            run.ThenTap(C::kSignInCloseButton);
            run.Then("the sign-in panel closes", [](ClientRun&) { return !NamedObject(C::InstanceName("SignIn")); });
            run.Then("the lobby settles", [](ClientRun& r) {
                static double from = -1.0;
                if (from < 0)
                    from = r.Now();
                return r.Now() - from >= 1.0;
            }, 3.0);
            run.Then("no box before the offer", [](ClientRun&) {
                s_Seen.boxBeforeOffer = BoxUp() ? BoxText(C::kMessageBoxName) : "(no box)";
                return true;
            });
            run.ThenTap(C::kLobbyButtons[2]);
            run.Then("the offer's box", ReadBox(&s_Seen.offerBox), 10.0);
            run.ThenCheckLayout("the box over the lobby");
        }, 150.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.run.exitCode, 0) << s_Seen.run.error << "\n" << s_Seen.run.log; }
};

TEST_F(WebOutOfReach, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.run.failures)
        ADD_FAILURE() << failure;
}

TEST_F(WebOutOfReach, TheLoginSaysInChineseThatTheWebServiceCannotBeReached)
{
    const std::string chinese = TableText(web_screens::kUnreachableText, TextTable::kLanguages[0]);
    ASSERT_NE(chinese, web_screens::kUnreachableText) << "the text table has the Chinese text";
    EXPECT_EQ(s_Seen.loginBox, chinese);
    EXPECT_TRUE(s_Seen.loginBoxClosed);
}

TEST_F(WebOutOfReach, TheLobbysOfferThatCouldNotComeSaysSoToo)
{
    EXPECT_EQ(s_Seen.boxBeforeOffer, "(no box)");
    EXPECT_EQ(s_Seen.offerBox, TableText(web_screens::kUnreachableText, TextTable::kLanguages[0]));
}

// The refused connection's reason (libcurl's "Couldn't connect" and its number) reaches the log
// line of each request a screen waited on, with the address it asked.
TEST_F(WebOutOfReach, EachFailureIsLoggedWithTheEnginesReason)
{
    const std::vector<std::string> lines = LinesStartingWith(s_Seen.run.log, WebRequestRunner::kFailedLine);
    for (const char* path : {gs::web::kVersionCheckPath, gs::web::kOfferPath})
    {
        SCOPED_TRACE(path);
        const std::string tail = std::string("(libcurl error 7) (") + s_Seen.base + path + ")";
        bool found = false;
        for (const std::string& line : lines)
            found = found || (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
        EXPECT_TRUE(found) << s_Seen.run.log;
    }
}
} // namespace
} // namespace playthrough
