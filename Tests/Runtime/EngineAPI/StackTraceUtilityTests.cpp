// Stack-trace texts for log messages: frame lines, exception texts with inner exceptions, and the
// post-processing that trims a trace for the console.

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/StackTraceUtility.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Services/Threads/Threads.h"

#include <gtest/gtest.h>

#include <string>

using OlvexEngine::StackTraceUtility;

namespace TraceFixtures
{
// A script that logs: the engine's log hook takes the trace where the script stands.
class Reporter : public rt::Object
{
    OLX_CLASS(Reporter, rt::Object)
public:
    // The script method returns nothing, so the trace is left here for the test to read after the
    // invocation.
    static inline std::string s_FullTrace;
    // The parameter is unnamed because its value is not used. Its type matters: it gives the frame
    // line its "(Int32)".
    static void FromScript(int32_t)
    {
        std::string message = "from script", processed, file = "Game.cs";
        int line = 12;
        // Clearing first keeps a trace from an earlier call from passing for this one.
        s_FullTrace.clear();
        ExtractStackTraceForLog(&message, &processed, &s_FullTrace, 0, &file, &line, 0, 0);
    }
};
} // namespace TraceFixtures

// Registers the fixture under the script names, so traces read "Game.Reporter" whatever the C++
// namespace is called.
OLX_REGISTER_NAMED(TraceFixtures::Reporter, "Reporter", "Game", "Assembly - Game.dll")
{
    // Registering the method by name is what lets the test find it and invoke it as a script
    // would.
    c.method("FromScript", &TraceFixtures::Reporter::FromScript);
}

namespace
{
rt::Ref<rt::String> Text(const char* text)
{
    return rt::Ref<rt::String>(rt::NewStringUtf8(text));
}

// Always hands over a real string, if perhaps an empty one, so the null reference needs its own
// direct call in the test.
std::string Postprocess(const char* trace, bool strip = true)
{
    return rt::StringToUtf8(StackTraceUtility::PostprocessStacktrace(Text(trace), strip).get());
}

// The exception is built but not thrown. Its trace and inner exception are written straight into
// the fields, which fixes the text the extraction starts from. Callers wrap the raw pointer in an
// rt::Ref when they pass it on.
sys::Exception* NewException(const rt::ClassRecord* klass, const char* message, const char* trace,
                             sys::Exception* inner = nullptr)
{
    sys::Exception* e = rt::NewException(klass, message);
    e->stackTrace_ = Text(trace);
    e->innerException_ = rt::Ref<sys::Exception>(inner);
    return e;
}

// The class name of the exception a call raised, or "" when it returned.
template <class Call>
std::string Raised(Call call)
{
    // Only managed exceptions are turned into a name. A C++ exception of another kind passes
    // through and fails the test.
    try
    {
        call();
    }
    catch (rt::ManagedThrow& thrown)
    {
        // This is the short class name with no namespace, so tests compare with
        // "ArgumentException" and not "System.ArgumentException".
        return thrown.get()->klass_->name;
    }
    return "";
}

class StackTraceUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rt::StartRuntime();
        // The project folder is static state of the utility and one test empties it, so it is set
        // again before each test. Without it, post-processing a non-empty trace raises.
        StackTraceUtility::SetProjectFolder(Text("proj/"));
    }
};
} // namespace

TEST_F(StackTraceUtilityTest, PostprocessingTrimsTheTraceForTheConsole)
{
    struct Case
    {
        const char* name;
        const char* trace;
        // With strip, a run of collapsible lines shrinks to its last line, which also loses its
        // location, and the reflection stop prefix ends the output. Without strip, both kinds pass
        // through as ordinary lines.
        bool strip;
        const char* expected;
    };
    // The first row drops Debug:Log and Logger:Log and cuts LogFormat before " (at b.cs:2)",
    // because an ordinary line follows. The third row has no following line, so its location
    // stays. In the rewritten frame, the leading "at" and the bracketed offset go, the backslash
    // becomes a slash and the project folder is removed, so "/proj/src\Player.cs:12" ends as "(at
    // src/Player.cs:12)". Kept lines end in a newline even if the input had none at its end.
    const Case cases[] = {
        {"of three collapsible lines only the third stays, cut before its location",
         "OlvexEngine.Debug:Log(Object)\n"
         "OlvexEngine.Logger:Log(String) (at a.cs:1)\n"
         "OlvexEngine.DebugLogHandler:LogFormat(String) (at b.cs:2)\n"
         "Game.Player:Update() (at c.cs:3)",
         true, "OlvexEngine.DebugLogHandler:LogFormat(String)\nGame.Player:Update() (at c.cs:3)\n"},
        {"without strip collapsible lines stay whole",
         "OlvexEngine.Debug:Log(Object)\nOlvexEngine.Logger:Log(String) (at a.cs:1)\nGame.Player:Update()", false,
         "OlvexEngine.Debug:Log(Object)\nOlvexEngine.Logger:Log(String) (at a.cs:1)\nGame.Player:Update()\n"},
        {"a last collapsible line is not cut", "OlvexEngine.Debug:Log(Object) (at d.cs:4)", true,
         "OlvexEngine.Debug:Log(Object) (at d.cs:4)\n"},
        {"the stop prefix ends the output", "Game.A:B()\nSystem.Reflection.MethodBase:Invoke()\nGame.C:D()", true,
         "Game.A:B()\n"},
        {"without strip the stop prefix is an ordinary line", "Game.A:B()\nSystem.Reflection.MethodBase:Invoke()",
         false, "Game.A:B()\nSystem.Reflection.MethodBase:Invoke()\n"},
        {"wrapper lines, blank lines and the log's location line go",
         "  (wrapper remoting) X\n\n   \nGame.A:B()\nx (wrapper managed-to-native) y\n[Game.cs line 3]", true,
         "Game.A:B()\n"},
        {"the runtime's own frame form is rewritten",
         "  at Game.Player.Update (Int32) [0x0001a] in /proj/src\\Player.cs:12", true,
         "Game.Player.Update (Int32) (at src/Player.cs:12)\n"},
        {"unknown files are dropped", "at Game.A.B () in <filename unknown>:0", true, "Game.A.B ()\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Postprocess(c.trace, c.strip), c.expected) << c.name;

    // A null trace gives an empty text and does not raise.
    EXPECT_EQ(rt::StringToUtf8(StackTraceUtility::PostprocessStacktrace(rt::Ref<rt::String>(), true).get()), "");
}

TEST_F(StackTraceUtilityTest, PostprocessingNeedsTheProjectFolder)
{
    // The folder is needed only when there is something to process: with it empty, one frame line
    // raises, while an empty trace still returns empty.
    StackTraceUtility::SetProjectFolder(Text(""));
    EXPECT_EQ(Raised([] { Postprocess("Game.A:B()"); }), "ArgumentException");
    EXPECT_EQ(Postprocess(""), "");
}

TEST_F(StackTraceUtilityTest, FrameLinesNameTypeMethodParametersAndLocation)
{
    std::vector<rt::StackFrame> frames(5);
    // The path starts with the project folder "proj/", so the line shows "Assets/Player.cs".
    frames[0] = {"Game", "Player", "Hit", {"Int32", "String"}, "proj/Assets/Player.cs", 12};
    // With no namespace the line begins at the type, without a leading dot, and a file outside the
    // project keeps its whole path.
    frames[1] = {"", "Global", "Run", {}, "/elsewhere/Global.cs", 3};
    frames[2] = {"Game", "", "Orphan", {}, "x.cs", 1};     // no declaring type: no line at all
    frames[3] = {"OlvexEngine", "Debug", "Log", {"Object"}, "Debug.cs", 9}; // never shows a location
    // An empty file name means no location is written, so the line ends after the parentheses.
    frames[4] = {"Game", "Player", "Start", {}, "", 0};
    EXPECT_EQ(StackTraceUtility::FormatStackTrace(frames), "Game.Player:Hit(Int32, String) (at Assets/Player.cs:12)\n"
                                                           "Global:Run() (at /elsewhere/Global.cs:3)\n"
                                                           "OlvexEngine.Debug:Log(Object)\n"
                                                           "Game.Player:Start()\n");
}

TEST_F(StackTraceUtilityTest, ExceptionTextsReadInnermostFirst)
{
    sys::Exception* inner = NewException(rt::ClassOf<sys::InvalidOperationException>(), "bad state", "at Inner");
    sys::Exception* outer = NewException(rt::ClassOf<sys::ArgumentException>(), "wrapped", "at Outer", inner);
    rt::Ref<rt::String> message;
    rt::Ref<rt::String> trace;
    // The message out names the innermost exception only. The trace out starts with the innermost
    // trace, and the outer type and message appear in the "Rethrow as" line between the two
    // traces.
    StackTraceUtility::ExtractStringFromExceptionInternal(rt::Ref<rt::Object>(outer), message, trace);
    EXPECT_EQ(rt::StringToUtf8(message.get()), "InvalidOperationException: bad state");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Text after the exceptions' own traces is left open.
    EXPECT_EQ(rt::StringToUtf8(trace.get()).rfind("at Inner\nRethrow as ArgumentException: wrapped\nat Outer\n", 0), 0u)
        << rt::StringToUtf8(trace.get());

    // A blank message leaves the type name alone.
    sys::Exception* blank = NewException(rt::ClassOf<sys::NullReferenceException>(), "  ", "at Here");
    // The same two outs are passed again, so they must be overwritten and not appended to.
    StackTraceUtility::ExtractStringFromExceptionInternal(rt::Ref<rt::Object>(blank), message, trace);
    EXPECT_EQ(rt::StringToUtf8(message.get()), "NullReferenceException");
    EXPECT_EQ(rt::StringToUtf8(trace.get()).rfind("at Here\n", 0), 0u);
    // The one-string form is the message, a newline and then the trace.
    EXPECT_EQ(rt::StringToUtf8(StackTraceUtility::ExceptionText(rt::Ref<rt::Object>(blank)).get()).rfind(
                  "NullReferenceException\nat Here\n", 0),
              0u);

    // Bad arguments raise and leave the outs as they were.
    rt::Ref<rt::String> untouched = Text("kept");
    rt::Ref<rt::String> alsoUntouched = Text("kept");
    // A null reference and an object that is not an exception are both refused with the same
    // exception class. The outs are passed by reference, so a write made before the check would
    // show in the "kept" comparisons.
    EXPECT_EQ(Raised([&] {
                  StackTraceUtility::ExtractStringFromExceptionInternal(rt::Ref<rt::Object>(), untouched, alsoUntouched);
              }),
              "ArgumentException");
    EXPECT_EQ(Raised([&] {
                  StackTraceUtility::ExtractStringFromExceptionInternal(rt::Ref<rt::Object>(Text("no")), untouched,
                                                                        alsoUntouched);
              }),
              "ArgumentException");
    EXPECT_EQ(rt::StringToUtf8(untouched.get()), "kept");
    EXPECT_EQ(rt::StringToUtf8(alsoUntouched.get()), "kept");
}

TEST_F(StackTraceUtilityTest, CollapsibleLinesAreTheEnginesOwnLoggingFrames)
{
    EXPECT_TRUE(StackTraceUtility::IsCollapsibleFrameLine(rt::Ref<rt::Object>(Text("OlvexEngine.Debug:Log(Object)"))));
    // This line differs from the one above only in its namespace, so the match must include the
    // namespace and not just "Debug:Log".
    EXPECT_FALSE(StackTraceUtility::IsCollapsibleFrameLine(rt::Ref<rt::Object>(Text("Game.Debug:Log(Object)"))));
    // The parameter is a plain object, so the cast to string happens inside: a boxed integer fails
    // that cast, while null gets past it and fails as a null reference.
    EXPECT_EQ(Raised([] { StackTraceUtility::IsCollapsibleFrameLine(rt::Ref<rt::Object>(rt::BoxValue(int32_t(1)))); }),
              "InvalidCastException");
    EXPECT_EQ(Raised([] { StackTraceUtility::IsCollapsibleFrameLine(rt::Ref<rt::Object>()); }),
              "NullReferenceException");
}

TEST_F(StackTraceUtilityTest, TheLogHookTakesTheTraceFromTheUtility)
{
    SetMainThreadId();
    // The 1 matches the single parameter FromScript is registered with.
    ScriptMethod method = ScriptApi::FindMethod(TraceFixtures::Reporter::StaticClass(), "FromScript", 1);
    ASSERT_FALSE(method.IsNull());
    ScriptException* exception = nullptr;
    void* args[1] = {rt::BoxValue(int32_t(1))};
    // The target is null because the method is static. A managed exception comes back through the
    // pointer, so it is checked before the trace is read.
    rt::InvokeMethod(method.method, nullptr, args, &exception, rt::kInvokeConverting);
    ASSERT_EQ(exception, nullptr);
    // The utility's frame form (class, member separator, method, parameter types), its own frame
    // left out, then the log's location.
    const std::string& trace = TraceFixtures::Reporter::s_FullTrace;
    EXPECT_EQ(trace.rfind("Game.Reporter:FromScript(Int32)", 0), 0u) << trace;
    EXPECT_EQ(trace.find("ExtractStackTrace"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\n[Game.cs line 12]"), std::string::npos) << trace;
}
