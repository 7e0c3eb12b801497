#include "Classes/ProcessEntry.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(ProcessEntry, VersionFlagsCompareNumbersPartByPart)
{
    struct Case
    {
        const char* version;
        bool at7_0, at8_0, at8_1, at8_2, at9_0, at9_1;
    };
    const Case cases[] = {
        {"6.1.3", false, false, false, false, false, false},
        {"7.0", true, false, false, false, false, false},
        {"8.0.2", true, true, false, false, false, false},
        {"8.10", true, true, true, true, false, false},
        {"9.1", true, true, true, true, true, true},
        {"10.0", true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SetSystemVersionFlags(c.version);
        EXPECT_EQ(c.at7_0, OSVersionAtLeast7_0);
        EXPECT_EQ(c.at8_0, OSVersionAtLeast8_0);
        EXPECT_EQ(c.at8_1, OSVersionAtLeast8_1);
        EXPECT_EQ(c.at8_2, OSVersionAtLeast8_2);
        EXPECT_EQ(c.at9_0, OSVersionAtLeast9_0);
        EXPECT_EQ(c.at9_1, OSVersionAtLeast9_1);
    }
    EXPECT_EQ(0, CompareVersionNumbers("8.0", "8.0.0"));
    EXPECT_LT(CompareVersionNumbers("8.0", "8.0.1"), 0);
    EXPECT_GT(CompareVersionNumbers("12", "9.9"), 0);
}

TEST(ProcessEntry, RunsTheApplicationFromLaunchToTermination)
{
    ClearScriptJournal();
    struct sigaction previous;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ASSERT_EQ(0, sigaction(SIGPIPE, &byDefault, &previous));

    FakeShellEngine engine;
    TestFrameClock clock;
    ShellRunOptions options;
    options.seconds = 1.0;
    options.clock = &clock;
    char program[] = "olvex_client";
    char argument[] = "-batch";
    char* argv[] = {program, argument, nullptr};
    LogCapture capture;
    EXPECT_EQ(0, ShellProcessMain(2, argv, engine, options));

    const std::string all = capture.All();
    EXPECT_EQ(0u, all.find("-> registered script modules 0x")) << all;
    std::string order;
    for (const char* line : {"-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()",
                             "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
                             "-> applicationWillTerminate()"})
    {
        const size_t at = all.find(line);
        ASSERT_NE(std::string::npos, at) << line;
        EXPECT_LT(order.size(), at + 1) << line;
        order = all.substr(0, at + 1);
    }
    ASSERT_GE(engine.calls.size(), 4u);
    EXPECT_EQ("ParseCommandLine(2)", engine.calls[0]);
    EXPECT_EQ("InitNoGraphics", engine.calls[1]);
    EXPECT_EQ("Cleanup", engine.calls.back());
    // One second at the default target rate: a frame every second refresh of 60, the two
    // start-up frames and the one rendered while resigning.
    EXPECT_GE(engine.frames, 30);
    EXPECT_LE(engine.frames, 34);

    struct sigaction now;
    ASSERT_EQ(0, sigaction(SIGPIPE, nullptr, &now));
    EXPECT_EQ(SIG_IGN, now.sa_handler);
    sigaction(SIGPIPE, &previous, nullptr);
    ClearScriptJournal();
}
