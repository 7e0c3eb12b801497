/*
 * Feeds argument lists to ParseCommandLine and checks what the query functions then report. The
 * queries take no command line of their own, so they answer from process-wide state left by the
 * latest parse. Parsing can also change the stack trace log type, so the fixture saves that
 * setting before a test, then clears the parsed arguments and restores the setting afterwards.
 */
#include "Services/Utility/CommandLine.h"

#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Owns the argument texts for as long as the parsed command line refers to them.
class CommandLineFixture : public ::testing::Test
{
protected:
    void Parse(std::vector<std::string> args)
    {
        // The strings move into the member before their addresses are taken. A short string may
        // hold its characters inside the string object, so pointers taken from the parameter would
        // not survive the move.
        m_Texts = std::move(args);
        m_Pointers.clear();
        for (std::string& text : m_Texts)
            m_Pointers.push_back(text.data());
        // Mirrors the argv of main, which ends in a null pointer the count leaves out: {"client",
        // "-batchmode"} gives three pointers and a count of 2.
        m_Pointers.push_back(nullptr);
        ParseCommandLine(static_cast<int>(m_Texts.size()), m_Pointers.data());
    }
    void SetUp() override { m_SavedTraceType = GetStackTraceLogType(); }
    void TearDown() override
    {
        // Clears the parsed arguments while the texts still exist; the fixture's members are
        // destroyed after this.
        ParseCommandLine(0, nullptr);
        SetStackTraceLogType(m_SavedTraceType);
    }

private:
    std::vector<std::string> m_Texts;
    std::vector<char*> m_Pointers;
    int m_SavedTraceType = 0;
};
} // namespace

TEST_F(CommandLineFixture, NothingIsFoundWithoutACommandLine)
{
    // A count of zero with a null array is accepted input, and the session then counts as
    // interactive.
    ParseCommandLine(0, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(CommandLineArgumentValues("x").empty());
    EXPECT_EQ(CommandLineArgumentValue("x"), "");
    EXPECT_TRUE(IsInteractiveSession());
    EXPECT_FALSE(IsRunningUnitTests());
}

TEST_F(CommandLineFixture, SessionFlagsFollowDashedOptionsInAnyCase)
{
    struct Case
    {
        std::vector<std::string> args;
        bool interactive;
        bool unitTests;
    };
    // A match needs exactly one dash and the whole name, so "--batchmode" and "-batchmodex" leave
    // the session interactive. "-rununittests" sets its own flag without ending interactivity.
    const Case cases[] = {
        {{"client", "-BATCHMODE"}, false, false},
        {{"client", "-BatchMode"}, false, false},
        {{"client", "--batchmode"}, true, false},
        {{"client", "batchmode"}, true, false},
        {{"client", "-automated"}, false, false},
        {{"client", "-rununittests"}, true, true},
        {{"client", "-batchmodex"}, true, false},
        {{"-batchmode"}, false, false}, // the program path itself is looked at too
    };
    for (const Case& c : cases)
    {
        Parse(c.args);
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << c.args.back();
        EXPECT_EQ(IsRunningUnitTests(), c.unitTests) << c.args.back();
    }
}

TEST_F(CommandLineFixture, StackTraceTypeValuesAreCaseSensitive)
{
    struct Case
    {
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"Full", kStackTraceFull}, {"None", kStackTraceNone}, {"ScriptOnly", kStackTraceScriptOnly},
        {"full", kStackTraceScriptOnly}, {"FULL", kStackTraceScriptOnly}, {"Verbose", kStackTraceScriptOnly},
    };
    for (const Case& c : cases)
    {
        // Resets the type so that a result left by an earlier case cannot pass for this one's.
        SetStackTraceLogType(kStackTraceScriptOnly);
        Parse({"client", "-stackTraceLogType", c.value});
        EXPECT_EQ(GetStackTraceLogType(), c.expected) << c.value;
    }
    // The option name itself ignores case; without a value the type stays.
    SetStackTraceLogType(kStackTraceScriptOnly);
    Parse({"client", "-STACKTRACELOGTYPE", "None"});
    EXPECT_EQ(GetStackTraceLogType(), kStackTraceNone);
    SetStackTraceLogType(kStackTraceScriptOnly);
    // "-batchmode" starts an option of its own and is not taken as the value.
    Parse({"client", "-stackTraceLogType", "-batchmode"});
    EXPECT_EQ(GetStackTraceLogType(), kStackTraceScriptOnly);
}

TEST_F(CommandLineFixture, ValuesRunUpToTheNextDashedArgument)
{
    // "-opt" appears twice, and the first occurrence supplies the values: "later" is not added to
    // "one" and "two". "-empty" is followed directly by another option, so its list is empty.
    Parse({"client", "-opt", "one", "two", "-other", "three", "-empty", "-opt", "later"});
    EXPECT_EQ(CommandLineArgumentValues("opt"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(CommandLineArgumentValue("OPT"), "one");
    EXPECT_EQ(CommandLineArgumentValues("other"), (std::vector<std::string>{"three"}));
    EXPECT_TRUE(CommandLineArgumentValues("empty").empty());
    EXPECT_EQ(CommandLineArgumentValue("empty"), "");
    EXPECT_TRUE(CommandLineArgumentValues("missing").empty());
    EXPECT_TRUE(HasCommandLineArgument("Other"));
}
