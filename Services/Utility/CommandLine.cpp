/*
 * Keeps the process's argument vector in file-scope globals and answers option queries by scanning
 * it again on each call. Lookups by name go through FindOption, while three flags are worked out
 * once during parsing and only read afterwards. Until ParseCommandLine has run, the queries answer
 * as if no option was given.
 */
#include "Services/Utility/CommandLine.h"

#include "Services/Logging/Logging.h"
#include "Services/Utility/StringUtility.h"

#include <cstring>

namespace
{
int g_Argc = 0;
char** g_Argv = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;
bool g_RunUnitTests = false;

// Index of the first argument that is "-" + name, or -1.
int FindOption(const std::string& name)
{
    const std::string option = "-" + name;
    for (int i = 0; i < g_Argc; ++i)
    {
        if (g_Argv[i] != nullptr && CompareIgnoreCase(g_Argv[i], option.c_str()) == 0)
            return i;
    }
    return -1;
}

struct StackTraceName
{
    const char* name;
    int type;
};
const StackTraceName kStackTraceNames[] = {
    {"None", kStackTraceNone},
    {"ScriptOnly", kStackTraceScriptOnly},
    {"Full", kStackTraceFull},
};
} // namespace

void ParseCommandLine(int argc, char** argv)
{
    // A null argv forces the count to 0, so the scanning loops do not touch it. Both globals must
    // be set before the lookups below, which read them.
    g_Argc = argv != nullptr ? argc : 0;
    g_Argv = argv;
    g_BatchMode = HasCommandLineArgument("batchmode");
    g_Automated = HasCommandLineArgument("automated");
    g_RunUnitTests = HasCommandLineArgument("runUnitTests");

    const std::vector<std::string> values = CommandLineArgumentValues("stackTraceLogType");
    if (values.empty())
        return;
    // An unknown name matches no entry and leaves the log type as it was; values after the first
    // are ignored.
    for (const StackTraceName& entry : kStackTraceNames)
    {
        if (values[0] == entry.name)
            SetStackTraceLogType(entry.type);
    }
}

bool HasCommandLineArgument(const std::string& name)
{
    return FindOption(name) >= 0;
}

std::vector<std::string> CommandLineArgumentValues(const std::string& name)
{
    std::vector<std::string> values;
    const int at = FindOption(name);
    if (at < 0)
        return values;
    // A negative number ends the list too: -size 4 -2 yields only 4.
    for (int i = at + 1; i < g_Argc && g_Argv[i] != nullptr && g_Argv[i][0] != '-'; ++i)
        values.emplace_back(g_Argv[i]);
    return values;
}

std::string CommandLineArgumentValue(const std::string& name)
{
    const std::vector<std::string> values = CommandLineArgumentValues(name);
    return values.empty() ? std::string() : values[0];
}

bool IsInteractiveSession()
{
    return !g_BatchMode && !g_Automated;
}

bool IsRunningUnitTests()
{
    return g_RunUnitTests;
}
