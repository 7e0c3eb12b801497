#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct ScriptEntry
{
    std::string message;
    std::string trace;
    LogKind kind;
};
std::vector<ScriptEntry> g_ScriptEntries;
Mutex g_ScriptMutex;

void RecordScriptEntry(const std::string& message, const std::string& trace, LogKind kind)
{
    ScopedMutexLock lock(g_ScriptMutex);
    g_ScriptEntries.push_back(ScriptEntry{message, trace, kind});
}

class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadId();
        g_ScriptEntries.clear();
        SetStackTraceLogType(kStackTraceScriptOnly);
    }
    void TearDown() override
    {
        SetScriptLogCallback(nullptr, false);
        SetLogPreprocessHook(nullptr);
        SetStackTraceLogType(kStackTraceScriptOnly);
        DestroyReportedOnceMessages();
        CleanupLogging();
    }
    LogCapture capture;
};

TEST_F(LoggingTest, ModeFlagsChooseTheKindInPriorityOrder)
{
    struct Case { int flags; LogKind kind; };
    const Case cases[] = {
        {0x20001, LogKind::Exception},  // exception wins over error
        {0x20104, LogKind::Exception},
        {0x1002, LogKind::Assert},      // assert mask is tested before warning
        {0x100, LogKind::Error},
        {0x8011, LogKind::Error},
        {0x100000, LogKind::Error},
        {0x200000, LogKind::Assert},
        {0x200, LogKind::Warning},
        {0x1000, LogKind::Warning},
        {0x80, LogKind::Warning},
        {0x4, LogKind::Log},
        {0, LogKind::Log},
    };
    SetScriptLogCallback(&RecordScriptEntry, false);
    for (const Case& c : cases)
    {
        g_ScriptEntries.clear();
        ReportLogEntry("m", 0, "", 1, c.flags, 0, 0);
        ASSERT_EQ(g_ScriptEntries.size(), 1u) << std::hex << c.flags;
        EXPECT_EQ(g_ScriptEntries[0].kind, c.kind) << std::hex << c.flags;
    }
}

TEST_F(LoggingTest, ConsoleLineFollowsTraceTypeFlagsAndErrorNumber)
{
    struct Case { const char* name; int traceType; int flags; int errorNum; bool throughReport; const char* expected; int level; };
    const Case cases[] = {
        {"none, plain error", kStackTraceNone, 1, 0, true, "msg\n", 0},
        {"script-only adds file and line on a new line", kStackTraceScriptOnly, 1, 0, true, "msg\n \n(Filename: f.cpp Line: 12)\n\n", 0},
        {"0x100 shows file and line under none", kStackTraceNone, 0x100, 0, true, "msg\n \n(Filename: f.cpp Line: 12)\n\n", 0},
        {"0x200 shows file and line under none", kStackTraceNone, 0x200, 0, true, "msg\n \n(Filename: f.cpp Line: 12)\n\n", 2},
        {"error number, multi-line", kStackTraceNone, 1, 7, true, "msg\n \n(Error: 7 Filename: f.cpp Line: 12)\n\n", 0},
        {"error number, no trace", kStackTraceNone, 1, 7, false, "msg (Error: 7 Filename: f.cpp Line: 12)\n", 0},
        {"script-only, no trace", kStackTraceScriptOnly, 1, 0, false, "msg (Filename: f.cpp Line: 12)\n", 0},
        {"log level", kStackTraceNone, 0x4, 0, true, "msg\n", 3},
        {"warning level", kStackTraceNone, 0x80, 0, true, "msg\n", 2},
        {"assert level", kStackTraceNone, 0x2, 0, true, "msg\n", 1},
    };
    for (const Case& c : cases)
    {
        capture.Clear();
        SetStackTraceLogType(c.traceType);
        if (c.throughReport)
            ReportLogEntry("msg", c.errorNum, "f.cpp", 12, c.flags, 0, 0);
        else
            WriteLogEntry("msg", nullptr, nullptr, c.errorNum, "f.cpp", 12, c.flags, 0, 0);
        std::vector<CapturedLine> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].text, c.expected) << c.name;
        EXPECT_EQ(lines[0].level, c.level) << c.name;
    }
}

void PointAtScript(std::string* message, std::string* processed, std::string* raw, int, std::string* file, int* line, int, int)
{
    *message = "changed by hook";
    *processed = "processed";
    *raw = "raw trace";
    *file = "Script.cs";
    *line = 99;
}

TEST_F(LoggingTest, PreprocessHookGivesTracesAndLocationButNotTheMessage)
{
    SetLogPreprocessHook(&PointAtScript);
    SetScriptLogCallback(&RecordScriptEntry, false);
    ReportLogEntry("original", 0, "Engine.cpp", 5, 1, 0, 0);
    ASSERT_EQ(g_ScriptEntries.size(), 1u);
    EXPECT_EQ(g_ScriptEntries[0].message, "original");
    EXPECT_EQ(g_ScriptEntries[0].trace, "processed");
    EXPECT_EQ(capture.All(), "original\nraw trace \n(Filename: Script.cs Line: 99)\n\n");

    // A full stack trace does not ask the hook.
    capture.Clear();
    SetStackTraceLogType(kStackTraceFull);
    ReportLogEntry("original", 0, "Engine.cpp", 5, 1, 0, 0);
    EXPECT_EQ(capture.All(), "original\n \n(Filename: Engine.cpp Line: 5)\n\n");
}

struct WorkerReport
{
    static void* Run(void*)
    {
        ReportLogEntry("from worker", 0, "", 1, 1, 0, 0);
        return nullptr;
    }
};

TEST_F(LoggingTest, WorkerReportReachesScriptOnlyWhenCallbackIsThreaded)
{
    for (bool threaded : {false, true})
    {
        g_ScriptEntries.clear();
        capture.Clear();
        SetScriptLogCallback(&RecordScriptEntry, threaded);
        Thread worker;
        worker.Start(&WorkerReport::Run, nullptr);
        worker.StopAndJoin(true);
        EXPECT_EQ(g_ScriptEntries.size(), threaded ? 1u : 0u);
        EXPECT_EQ(capture.Lines().size(), 1u);
    }
}

// A worker's line may take the print hook just before a capture ends (engine workers print as they
// start): the capture ends only once no line is being added to it, and the late line goes on to
// standard output. The worker prints empty lines so nothing shows there.
struct EmptyLinePrinter
{
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> printed{0};
    static void* Run(void* argument)
    {
        auto& self = *static_cast<EmptyLinePrinter*>(argument);
        while (!self.stop.load())
        {
            ConsolePrintf("");
            ++self.printed;
        }
        return nullptr;
    }
};

TEST_F(LoggingTest, ACaptureEndingWhileAWorkerPrintsIsNotTouchedAfterwards)
{
    EmptyLinePrinter printer;
    Thread worker;
    worker.Start(&EmptyLinePrinter::Run, &printer);
    int reached = 0;
    for (int i = 0; i < 500; ++i)
    {
        // On the heap, so that a line added after the end is a use of freed memory to the checker;
        // each ends once a whole line of the worker came after it began, so that more are on their way.
        auto inner = std::make_unique<LogCapture>();
        const uint64_t from = printer.printed.load();
        while (printer.printed.load() < from + 2)
            std::this_thread::yield();
        reached += !inner->Lines().empty();
    }
    printer.stop.store(true);
    worker.StopAndJoin(true);
    EXPECT_EQ(reached, 500) << "the worker's lines reached every capture";
}

void ReportAgain(const std::string&, const std::string&, LogKind)
{
    RecordScriptEntry("outer", "", LogKind::Log);
    ReportLogEntry("inner", 0, "", 1, 1, 0, 0);
}

std::vector<std::string> g_HookedMessages;

void RecordHookedMessage(std::string* message, std::string*, std::string* raw, int, std::string*, int*, int, int)
{
    g_HookedMessages.push_back(*message);
    *raw = "trace of " + *message;
}

TEST_F(LoggingTest, ReportRaisedWhileReportingIsDropped)
{
    g_HookedMessages.clear();
    SetLogPreprocessHook(&RecordHookedMessage);
    SetScriptLogCallback(&ReportAgain, false);
    ReportLogEntry("first", 0, "", 1, 1, 0, 0);
    EXPECT_EQ(g_ScriptEntries.size(), 1u);
    std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.rfind("first\ntrace of first", 0), 0u);
    // The guard is released afterwards.
    ReportLogEntry("second", 0, "", 1, 1, 0, 0);
    EXPECT_EQ(capture.Lines().size(), 2u);
    // A dropped report costs no stack trace: the hook saw only the two that were written.
    EXPECT_EQ(g_HookedMessages, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LoggingTest, ReportOnceKeysOnMessageFlagsAndInstance)
{
    SetStackTraceLogType(kStackTraceNone);
    ReportLogEntryOnce("same", 1, 10);
    ReportLogEntryOnce("same", 1, 10);
    EXPECT_EQ(capture.Lines().size(), 2u) << "without the set every call reports";

    int utilityBlocks = GetMemoryRouter()->LabelAllocationCount(kMemUtility);
    CreateReportedOnceMessages();
    capture.Clear();
    ReportLogEntryOnce("same", 1, 10);
    ReportLogEntryOnce("same", 1, 10);
    ReportLogEntryOnce("same", 1, 11);
    ReportLogEntryOnce("same", 2, 10);
    ReportLogEntryOnce("same!", 1, 10);
    EXPECT_EQ(capture.Lines().size(), 4u);
    MemoryRouter* router = GetMemoryRouter();
    if (router->Mode() == MemoryRouterMode::Direct)
    {
        EXPECT_EQ(router->LabelAllocationCount(kMemUtility), utilityBlocks + 5) << "the set and its four keys";
    }
    ClearReportedOnceMessages();
    ReportLogEntryOnce("same", 1, 10);
    EXPECT_EQ(capture.Lines().size(), 5u);
    DestroyReportedOnceMessages();
    EXPECT_EQ(router->LabelAllocationCount(kMemUtility), utilityBlocks);
}

TEST_F(LoggingTest, PrintHookResultDecidesWhetherStandardOutputGetsTheLine)
{
    for (int result : {0, 1})
    {
        capture.result = result;
        ::testing::internal::CaptureStdout();
        ConsolePrintf("line %d\n", result);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, result == 0 ? "" : "line 1\n");
    }
    EXPECT_EQ(capture.All(), "line 0\nline 1\n");
}

TEST_F(LoggingTest, FormatCutsLongOutputTo10239Characters)
{
    std::string big(20000, 'x');
    std::string formatted = FormatToString("%s", big.c_str());
    EXPECT_EQ(formatted.size(), 10239u);
    EXPECT_EQ(FormatToString("%d-%s", 42, "ok"), "42-ok");
    std::string exact(10239, 'y');
    EXPECT_EQ(FormatToString("%s", exact.c_str()), exact);
}

TEST_F(LoggingTest, ConsolePrintLinesSplitsAtBreaksAndLength)
{
    ConsolePrintLines("\n\rabc\r\ndefghij\n", 3);
    std::vector<CapturedLine> lines = capture.Lines();
    std::vector<std::string> texts;
    for (const CapturedLine& line : lines)
    {
        texts.push_back(line.text);
        EXPECT_EQ(line.format, "%s\n");
        EXPECT_EQ(line.level, 5);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"abc\n", "def\n", "ghi\n", "j\n"}));

    capture.Clear();
    std::string longLine(1030, 'z');
    ConsolePrintLines(longLine.c_str(), -1);
    lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.size(), 1024u);
    EXPECT_EQ(lines[1].text.size(), 8u);
}

std::vector<std::string> g_ListenerLines;
void Listen(LogKind kind, const char* format, va_list args)
{
    g_ListenerLines.push_back(std::to_string(static_cast<int>(kind)) + ":" + VFormatToString(format, args));
}

TEST_F(LoggingTest, ListenersReceiveMessageWithErrorNumber)
{
    g_ListenerLines.clear();
    LogListener listener;
    listener.callback = &Listen;
    AddLogListener(&listener);
    ReportLogEntry("broken", 7, "f.cpp", 3, 1, 0, 0);
    ReportLogEntry("note", 0, "f.cpp", 3, 4, 0, 0);
    CleanupLogging();
    ReportLogEntry("unheard", 0, "f.cpp", 3, 4, 0, 0);
    EXPECT_EQ(g_ListenerLines, (std::vector<std::string>{"0:broken (Error: 7)\n\n", "3:note\n\n"}));
    EXPECT_NE(capture.All().find("(Error: 7 Filename: f.cpp Line: 3)"), std::string::npos);
}

TEST_F(LoggingTest, MacrosReportWithKindFileAndLine)
{
    SetScriptLogCallback(&RecordScriptEntry, false);
    OLVEX_ASSERT(1 + 1 == 2);
    EXPECT_TRUE(g_ScriptEntries.empty());
    int line = __LINE__ + 1;
    OLVEX_ERROR("value %d", 3);
    OLVEX_ASSERT(1 + 1 == 3);
    OLVEX_WARNING("careful");
    ASSERT_EQ(g_ScriptEntries.size(), 3u);
    EXPECT_EQ(g_ScriptEntries[0].message, "value 3");
    EXPECT_EQ(g_ScriptEntries[0].kind, LogKind::Error);
    EXPECT_EQ(g_ScriptEntries[1].message, "Assertion failed: 1 + 1 == 3");
    EXPECT_EQ(g_ScriptEntries[1].kind, LogKind::Assert);
    EXPECT_EQ(g_ScriptEntries[2].kind, LogKind::Warning);
    std::string expectedFile = std::string("(Filename: ") + __FILE__ + " Line: " + std::to_string(line) + ")";
    EXPECT_NE(capture.All().find(expectedFile), std::string::npos) << capture.All();
}
}
