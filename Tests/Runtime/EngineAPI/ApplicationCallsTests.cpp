// Application, Input, Random, Debug and PlayerPrefs as scripts call them: the managed wrappers
// over the engine's natives (keys, mouse buttons, the global random state, the log core, the
// scene manager), the log-callback chains and their dispatch from the engine's log.

#include "Platform/Corlib/System/Metadata.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Platform/Ravlet/StackTrace.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <thread>

namespace LogFixtures
{
// A script that logs through one of the logging calls; the count after the call keeps the
// script's own frame under them.
class Logger : public rt::Object
{
    OLX_CLASS(Logger, rt::Object)
public:
    // Counts over the whole process and is never reset. The trace test expects exactly 5, one for
    // each call it makes, so another caller of Write would break that number.
    static inline int32_t s_Written = 0;
    // Kept out of line so that the method has a stack frame of its own; the trace test looks for
    // it beneath the logging calls.
    [[gnu::noinline]] static void Write(int32_t which)
    {
        using OlvexEngine::Debug;
        rt::Ref<rt::Object> message(rt::NewStringUtf8("logged"));
        switch (which)
        {
        case 0: Debug::Log(message); break;
        case 1: Debug::LogError(message); break;
        // The empty context only selects the two-parameter overload, whose frame differs from the
        // one-parameter form in its parameter count.
        case 2: Debug::LogError(message, rt::Ref<OlvexEngine::Object>()); break;
        case 3: Debug::LogWarning(message); break;
        default: Debug::LogWarning(message, rt::Ref<OlvexEngine::Object>()); break;
        }
        ++s_Written;
    }
};
} // namespace LogFixtures

// The namespace and name given here are what a captured frame reports, so the trace test's
// "Game.Logger" and "Write" depend on them.
OLX_REGISTER_NAMED(LogFixtures::Logger, "Logger", "Game", "Assembly - Game.dll")
{
    c.method("Write", &LogFixtures::Logger::Write);
}

namespace
{
using namespace OlvexEngine;
using OlvexEngine::AsyncOperation; // not the engine's own, which a test program may also see

rt::Ref<rt::String> Str(const char* text)
{
    return rt::NewStringUtf8(text);
}


class ApplicationCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        RegisterApplicationInternalCalls();
        RegisterMathInternalCalls();
        RegisterScriptSupportInternalCalls();
    }
};

// An input manager in its slot for the test's scope.
class ScopedInputManager
{
public:
    // The queries find the manager through its slot, so it has to be installed before the first of
    // them.
    ScopedInputManager() : m_Input(NewEngineObject<InputManager>(2, kMemBaseObject)) { SetGameManagerAt(1, m_Input); }
    // The slot is cleared before the manager is destroyed, so it never points at a dead object.
    ~ScopedInputManager()
    {
        SetGameManagerAt(1, nullptr);
        DestroyObjectNow(m_Input);
    }
    InputManager* operator->() const { return m_Input; }

private:
    InputManager* m_Input;
};

TEST_F(ApplicationCalls, KeyQueriesTakeTheKeyCodeEnumerationAndAskByItsValue)
{
    ScopedInputManager input;
    input->SetKeyState(KeyNameToCode("escape"), true);
    input->SetKeyState(KeyNameToCode("f1"), true);
    struct Case
    {
        KeyCode key;
        const char* name;
        bool held;
    };
    // Only escape and f1 are held. The other rows expect false and serve mainly to compare
    // enumeration values with the engine's key names across letters, digits, mouse, joystick and
    // keypad.
    const Case cases[] = {
        {KeyCode::Escape, "escape", true}, {KeyCode::F1, "f1", true},        {KeyCode::A, "a", false},
        {KeyCode::Alpha9, "9", false},     {KeyCode::Mouse6, "mouse 6", false}, {KeyCode::Joystick11Button19, "joystick 11 button 19", false},
        {KeyCode::LeftArrow, "left", false}, {KeyCode::RightCommand, "right cmd", false}, {KeyCode::Keypad9, "[9]", false},
    };
    const rt::ClassRecord* input_ = Input::StaticClass();
    const rt::MethodRecord* getKeyDown = input_->FindMethod("GetKeyDown", 1);
    ASSERT_NE(getKeyDown, nullptr);
    // The parameter has to be the enumeration itself, not a plain integer, and the three queries
    // must share one class record.
    const rt::ClassRecord* keyCode = getKeyDown->ParameterClass(0);
    ASSERT_NE(keyCode, nullptr);
    EXPECT_STREQ(keyCode->name, "KeyCode");
    EXPECT_TRUE(keyCode->isEnum);
    for (const char* name : {"GetKey", "GetKeyUp"})
        EXPECT_EQ(input_->FindMethod(name, 1)->ParameterClass(0), keyCode) << name;
    for (const Case& c : cases)
    {
        // The managed enumeration and the engine's name table are separate lists of the same
        // codes. A value changed in one alone would make scripts ask for the wrong key.
        EXPECT_EQ(static_cast<int32_t>(c.key), KeyNameToCode(c.name)) << c.name;
        // Through the registered method, as a script calls it with the enumeration's value.
        sys::Exception* raised = nullptr;
        // The invocation takes a mutable address for a value argument, so the key is copied out of
        // the const row.
        KeyCode key = c.key;
        void* args[] = {&key};
        // The method is static, so no object is passed. The result comes back boxed and is unboxed
        // as a bool.
        rt::Object* down = rt::InvokeMethod(getKeyDown, nullptr, args, &raised, rt::kInvokePlain);
        ASSERT_EQ(raised, nullptr) << c.name;
        EXPECT_EQ(rt::Unbox<bool>(down), c.held) << c.name;
        EXPECT_EQ(Input::GetKey(c.key), c.held) << c.name;
        // Expected false for held keys too: this query asks for a release, and nothing was
        // released.
        EXPECT_FALSE(Input::GetKeyUp(c.key)) << c.name;
    }
}

TEST_F(ApplicationCalls, KeyAndMouseQueriesRefuseCodesOutsideTheirTables)
{
    ScopedInputManager input;
    // Mouse buttons share the key table, each at the first button's code plus its index: 323 + 6 =
    // 329 for the last one. Index 7 is refused below.
    input->SetKeyState(kFirstMouseButtonKey + 6, true);
    input->SetKeyState(569, true);
    // Code 0 lies inside the accepted range and answers false. The refusals start at -1 below and
    // at 570 above.
    EXPECT_FALSE(Input::GetKeyInt(0)) << "no key";
    EXPECT_TRUE(Input::GetKeyInt(569)) << "the last code";
    EXPECT_TRUE(Input::GetKeyDownInt(569));
    EXPECT_FALSE(Input::GetKeyUpInt(569));
    EXPECT_TRUE(Input::GetMouseButton(6)) << "button 6 is key 329";
    EXPECT_TRUE(Input::GetMouseButtonDown(6));

    struct Case
    {
        const char* what;
        // Wrapped as a callable, so the loop can run each call inside RaisedBy and compare the
        // exception's class and message.
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"GetKeyInt(570)", [] { Input::GetKeyInt(570); }, "Invalid KeyCode enum."},
        {"GetKeyDownInt(-1)", [] { Input::GetKeyDownInt(-1); }, "Invalid KeyCode enum."},
        {"GetKeyUpInt(570)", [] { Input::GetKeyUpInt(570); }, "Invalid KeyCode enum."},
        {"GetMouseButton(7)", [] { Input::GetMouseButton(7); }, "Invalid mouse button index."},
        {"GetMouseButton(-1)", [] { Input::GetMouseButton(-1); }, "Invalid mouse button index."},
        {"GetMouseButtonUp(7)", [] { Input::GetMouseButtonUp(7); }, "Invalid mouse button index."},
    };
    for (const Case& c : cases)
    {
        const Raised raised = RaisedBy(c.call);
        EXPECT_EQ(raised.klass, rt::ClassOf<sys::ArgumentException>()) << c.what;
        EXPECT_EQ(raised.message, c.message) << c.what;
    }

    input->SetMousePosition(12.5f, 40.0f);
    const Vector3 mouse = Input::get_mousePosition();
    // The position has no depth, so z is 0. Equals takes a managed object, hence the boxing.
    EXPECT_TRUE(mouse.Equals(rt::BoxValue(Vector3{12.5f, 40.0f, 0.0f})));
}

TEST_F(ApplicationCalls, RandomDrawsStepTheOneGlobalState)
{
    // This is a reference to the one global state, so assigning to it sets what the next draw
    // starts from. The earlier state is put back at the end, which is always reached because only
    // EXPECT checks come between.
    RandomState& state = RandomStateInstance();
    const RandomState saved = state;

    // Equal bounds answer the bound and leave the state alone.
    state = RandomState{1, 2, 3, 4};
    // With equal bounds the span is zero and a remainder by it would be undefined, so this case
    // has to be answered before any step is taken.
    EXPECT_EQ(Random::RandomRangeInt(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(state.w, 4u);
    EXPECT_EQ(state.x, 1u);

    // x = 0 makes t = 0, so the step gives w ^ (w >> 19) = 0x7FFFF0 ^ 0xF: all 23 low bits set.
    state = RandomState{0, 0, 0, 0x7FFFF0u};
    // The bits are compared because the top of the range is meant to be reached exactly, not
    // merely approached.
    EXPECT_EQ(std::bit_cast<uint32_t>(Random::get_value()), std::bit_cast<uint32_t>(1.0f)) << "exactly 1";
    // The draw above moved the state on, so it is set again to get the same step.
    state = RandomState{0, 0, 0, 0x7FFFF0u};
    EXPECT_EQ(Random::Range(2.0f, 10.0f), 2.0f) << "t = 1 gives the first bound";

    state = RandomState{123456789u, 362436069u, 521288629u, 88675123u};
    for (int i = 0; i < 200; ++i)
    {
        // The expected step is made on a copy, then the real draw is compared with it. The copy is
        // taken anew in each round because both draws below move the global state.
        RandomState expected = state;
        const uint32_t step = StepRandomState(expected);
        const int32_t up = Random::RandomRangeInt(3, 7);
        // The span is 7 - 3 = 4, so the remainder is 0 to 3 and the result 3 to 6: the upper bound
        // is never drawn.
        EXPECT_EQ(up, static_cast<int32_t>(3u + step % 4u));
        EXPECT_EQ(state.w, expected.w) << "one step per draw";
        // With the bounds reversed the draw counts down from the first one. The span is 2, so it
        // gives 5 or 4, and the second bound, 3, is again left out.
        const int32_t down = Random::RandomRangeInt(5, 3);
        EXPECT_TRUE(down == 5 || down == 4) << down;
    }
    // The span is unsigned: the widest range cannot overflow.
    const int32_t wide = Random::RandomRangeInt(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
    state = saved;
}

TEST_F(ApplicationCalls, DebugLogsAtItsLevelsThroughTheBindingsLine)
{
    EntryLog log;
    // Besides the three ordinary levels, one value above and one below them are tried. Both end up
    // with the same mode flags as each other.
    for (int32_t level : {0, 1, 2, 7, -3})
        Debug::Internal_Log(level, Str("level"), rt::Ref<OlvexEngine::Object>());
    const int expected[] = {0x4400, 0x4200, 0x4100, 0x204000, 0x204000};
    ASSERT_EQ(log.entries.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(log.entries[i].modeFlags, expected[i]) << i;
        // File and line are fixed for every level: they name the binding, not the script that
        // logged.
        EXPECT_EQ(log.entries[i].file, "OlvexEngineDebugBindings.gen");
        EXPECT_EQ(log.entries[i].line, 64);
    }
    EXPECT_EQ(LogKindForModeFlags(expected[3]), LogKind::Assert) << "level 7 is an assertion";

    // The context's id is read even from a destroyed object's wrapper.
    rt::Ref<ScriptableObject> context(static_cast<ScriptableObject*>(ScriptApi::NewObject(ScriptableObject::StaticClass())));
    // The id is planted in the wrapper's field by hand, so finding 4242 in the entry shows that it
    // was taken from there.
    context->m_InstanceID = 4242;
    Debug::LogWarning(rt::Ref<rt::Object>(Str("gone")), rt::Ref<OlvexEngine::Object>(context.get()));
    EXPECT_EQ(log.entries.back().instanceId, 4242);

    // A null message: Log and LogError log a fixed text, LogWarning raises before logging.
    Debug::Log(rt::Ref<rt::Object>());
    EXPECT_EQ(log.entries.back().message, kNullLogMessage);
    EXPECT_EQ(log.entries.back().modeFlags, 0x4400);
    // Counted after the null message that does get logged, so an unchanged size at the end shows
    // that neither raising call left an entry.
    const size_t before = log.entries.size();
    EXPECT_EQ(RaisedBy([] { Debug::LogWarning(rt::Ref<rt::Object>()); }).klass, rt::ClassOf<sys::NullReferenceException>());
    // The overload with a context raises on a null message, unlike the one-parameter LogError.
    EXPECT_EQ(RaisedBy([] { Debug::LogError(rt::Ref<rt::Object>(), rt::Ref<OlvexEngine::Object>()); }).klass,
              rt::ClassOf<sys::NullReferenceException>());
    EXPECT_EQ(log.entries.size(), before);
}

// Records every call of a log handler, in order.
struct HandlerCalls
{
    std::vector<std::string> calls;
};

// Makes a handler that records "name:message:type". It captures the list by raw pointer, so the
// list has to outlive every chain the handler is added to.
rt::Ref<LogCallback> Handler(HandlerCalls* calls, const char* name)
{
    return rt::MakeDelegate<void(rt::Ref<rt::String>, rt::Ref<rt::String>, int32_t)>(
        [calls, name](rt::Ref<rt::String> message, rt::Ref<rt::String>, int32_t type)
        { calls->calls.push_back(std::string(name) + ":" + rt::StringToUtf8(message.get()) + ":" + std::to_string(type)); });
}

class LogCallbacks : public ApplicationCalls
{
protected:
    // The chains are static, and their handlers point at lists that were locals of the finished
    // test. Both chains, the replaceable handler and the engine's callback are dropped so that a
    // later log cannot reach them.
    void TearDown() override
    {
        Application::s_LogCallbackHandler = nullptr;
        Application::s_LogCallbackHandlerThreaded = nullptr;
        Application::s_RegisterLogCallbackHandler = nullptr;
        SetScriptLogCallback(nullptr, false);
    }
};

TEST_F(LogCallbacks, OnlyTheReplacingFormIsMarkedObsolete)
{
    int marked = 0;
    for (const rt::MethodRecord* m : Application::StaticClass()->methods)
    {
        const rt::AttributeRecord* mark = nullptr;
        for (const rt::AttributeRecord& a : m->customAttributes)
            if (a.klass() == rt::ClassOf<sys::ObsoleteAttribute>())
                mark = &a;
        if (std::string(m->name) == "RegisterLogCallback")
        {
            ASSERT_NE(mark, nullptr) << "RegisterLogCallback/" << m->ParameterCount();
            EXPECT_EQ(mark->text, "Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.");
            ++marked;
        }
        else
        {
            // Any other method of the class must be unmarked, including the accessors of the
            // events that the obsolete text points to.
            EXPECT_EQ(mark, nullptr) << m->name;
        }
    }
    // The loop alone would pass if no method of that name existed, so the marked ones are counted.
    EXPECT_EQ(marked, 2) << "both overloads";
}

TEST_F(LogCallbacks, RegisteringAgainReplacesTheHandlerAndPicksItsChain)
{
    HandlerCalls calls;
    rt::Ref<LogCallback> a = Handler(&calls, "a");
    rt::Ref<LogCallback> b = Handler(&calls, "b");
    Application::RegisterLogCallback(a);
    // The second registration takes the first handler out and, with true, puts the new one on the
    // threaded chain. That chain hears messages from the main thread as well as from others.
    Application::RegisterLogCallback(b, true);
    // The last argument says whether the message comes from the main thread. The number recorded
    // at the end is the log type: 3 for a log, 2 for a warning.
    Application::CallLogCallback(Str("main"), Str(""), kLogTypeLog, true);
    Application::CallLogCallback(Str("worker"), Str(""), kLogTypeWarning, false);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"b:main:3", "b:worker:2"})) << "a is gone, b is threaded";

    // A main-thread handler hears nothing from another thread.
    calls.calls.clear();
    // Registering a null handler only removes the current one, so the event handler added next is
    // alone.
    Application::RegisterLogCallback(rt::Ref<LogCallback>());
    Application::add_logMessageReceived(a);
    Application::CallLogCallback(Str("worker"), Str(""), kLogTypeLog, false);
    Application::CallLogCallback(Str("main"), Str(""), kLogTypeLog, true);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"a:main:3"}));
}

TEST_F(LogCallbacks, TheEngineLogReachesScriptHandlersOnceOneIsAdded)
{
    ScopedScriptingManager manager;
    EntryLog log;
    HandlerCalls calls;
    // Logged before any handler exists. It is missing from the expected list, so nothing is kept
    // and delivered later.
    ReportLogEntry("before", 0, "", 0, kLogModeLog, 0, 0);
    Application::add_logMessageReceived(Handler(&calls, "h"));
    ReportLogEntry("plain", 0, "", 0, kLogModeLog, 0, 0);
    ReportLogEntry("bad", 0, "", 0, kLogModeError, 0, 0);
    Debug::LogWarning(rt::Ref<rt::Object>(Str("careful")));
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"h:plain:3", "h:bad:0", "h:careful:2"}));

    // Removing the handler leaves the engine's callback in place; it finds no chain.
    Application::remove_logMessageReceived(Handler(&calls, "h"));
    ReportLogEntry("after", 0, "", 0, kLogModeLog, 0, 0);
    EXPECT_EQ(calls.calls.size(), 3u);
}

TEST_F(LogCallbacks, AWorkerThreadsMessageReachesOnlyTheThreadedChain)
{
    ScopedScriptingManager manager;
    EntryLog log;
    HandlerCalls calls;
    Application::add_logMessageReceived(Handler(&calls, "main"));
    std::thread quiet([] { ReportLogEntry("unheard", 0, "", 0, kLogModeLog, 0, 0); });
    // The join comes before the list is read, so the worker has finished and the two threads never
    // touch the list at once.
    quiet.join();
    EXPECT_TRUE(calls.calls.empty()) << "no threaded handler: the engine does not call from there";

    Application::add_logMessageReceivedThreaded(Handler(&calls, "threaded"));
    // The main-thread handler is still attached, so the single entry expected also shows that it
    // is passed over.
    std::thread worker([] { ReportLogEntry("from a worker", 0, "", 0, kLogModeWarning, 0, 0); });
    worker.join();
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"threaded:from a worker:2"}));
}

// The managed frames on the stack when the engine's log takes an entry's trace.
std::vector<rt::StackFrame> s_LogFrames;
// Runs inside the engine's log call, while the logging call and its caller are still on the stack.
// The entry's own arguments are not needed and stay unnamed.
void RecordLogFrames(std::string*, std::string*, std::string*, int, std::string*, int*, int, int)
{
    s_LogFrames = rt::CaptureFrames(0);
}

// A log's trace names the logging call the script made and the one it went through, in every
// build: the console's reader tells a script's information line from a report by them.
TEST_F(ApplicationCalls, EachLoggingCallKeepsItsFrameInTheLogsTrace)
{
    EntryLog log;
    SetLogPreprocessHook(&RecordLogFrames);
    // A row's index is passed to Logger::Write as `which`, so the rows have to keep the order of
    // the cases in its switch.
    const struct
    {
        const char* method;
        size_t parameters;
    } calls[] = {{"Log", 1}, {"LogError", 1}, {"LogError", 2}, {"LogWarning", 1}, {"LogWarning", 2}};
    for (int32_t which = 0; which < 5; ++which)
    {
        const char* const method = calls[which].method;
        SCOPED_TRACE(std::string(method) + " with " + std::to_string(calls[which].parameters) + " parameters");
        // Cleared each time, so frames left from the previous call cannot satisfy the checks if
        // the hook does not run.
        s_LogFrames.clear();
        LogFixtures::Logger::Write(which);
        // The three innermost frames are indexed below, so the test stops here if there are fewer.
        ASSERT_GE(s_LogFrames.size(), 3u) << rt::FormatFrames(s_LogFrames);
        // Innermost frame first: the shared internal call, then the logging method, then the
        // script that called it.
        const std::string expected[3][2] = {
            {"OlvexEngine.Debug", "Internal_Log"}, {"OlvexEngine.Debug", method}, {"Game.Logger", "Write"}};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(s_LogFrames[i].namespaze + "." + s_LogFrames[i].className, expected[i][0]) << i;
            EXPECT_EQ(s_LogFrames[i].methodName, expected[i][1]) << i;
        }
        // The overloads share a name, so the parameter count is what shows that the frame belongs
        // to the form actually called.
        EXPECT_EQ(s_LogFrames[1].parameterTypes.size(), calls[which].parameters);
    }
    EXPECT_EQ(LogFixtures::Logger::s_Written, 5);
}

// A stand-in for the level-load native that records its arguments.
struct LoadArguments
{
    std::string name;
    int32_t index;
    int32_t additive, mustCompleteNextFrame;
};
LoadArguments s_Load;
// Matches the native's signature so it can be registered in its place. The name is copied into a
// std::string, so the record does not depend on the managed string; the null result means no
// operation was started.
AsyncOperation* RecordLoad(rt::String* name, int32_t index, int32_t additive, int32_t mustCompleteNextFrame)
{
    s_Load = LoadArguments{rt::StringToUtf8(name), index, additive, mustCompleteNextFrame};
    return nullptr;
}

TEST_F(ApplicationCalls, LevelLoadsAskForTheirDefaultsAndAnUnknownSceneGivesNull)
{
    RegisterInternalCall(application_calls::LoadLevelAsync, &RecordLoad);
    Application::LoadLevel(Str("Lobby"));
    EXPECT_EQ(s_Load.name, "Lobby");
    // A load by name passes -1 as the index, and the name alone selects the scene.
    EXPECT_EQ(s_Load.index, -1);
    EXPECT_EQ(s_Load.additive, 0);
    EXPECT_EQ(s_Load.mustCompleteNextFrame, 1);
    Application::LoadLevelAsync(Str("Table"));
    EXPECT_EQ(s_Load.mustCompleteNextFrame, 0) << "the asynchronous form differs only there";

    // The engine's own native: a scene no build lists is reported and answers null.
    RegisterApplicationInternalCalls();
    // The native is called directly, without the managed wrapper, so the null answer and the
    // report are the engine's own.
    auto load = rt::ResolveInternalCall(application_calls::LoadLevelAsync);
    ASSERT_NE(load, nullptr);
    EntryLog log;
    EXPECT_EQ(load(Str("Nowhere").get(), -1, 0, 0), nullptr);
    EXPECT_EQ(log.Count("Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings"),
              1);
}

TEST_F(ApplicationCalls, ApplicationFactsOfThisPlayer)
{
    EXPECT_TRUE(Application::get_isPlaying());
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_EQ(Application::get_platform(), 8);
}

// Preference natives that refuse every value, as a store that cannot write would.
bool Refuse(rt::String*, int32_t) { return false; }
// Hands back the fallback it was given, as a store without that entry would.
rt::String* Default(rt::String*, rt::String* value) { return value; }

TEST_F(ApplicationCalls, RefusedPreferenceSettersRaiseAndMissingStringsAreEmpty)
{
    RegisterInternalCall(application_calls::TrySetInt, &Refuse);
    RegisterInternalCall(application_calls::GetString, &Default);
    // The Try form reports the refusal as false; SetInt turns the same answer into an exception,
    // so a failed write cannot go unnoticed.
    EXPECT_FALSE(PlayerPrefs::TrySetInt(Str("coins"), 3));
    const Raised raised = RaisedBy([] { PlayerPrefs::SetInt(Str("coins"), 3); });
    EXPECT_EQ(raised.klass, rt::ClassOf<PlayerPrefsException>());
    EXPECT_EQ(raised.message, kPlayerPrefsRefusedMessage);
    rt::Ref<rt::String> missing = PlayerPrefs::GetString(Str("absent"));
    ASSERT_FALSE(missing.is_null_ref()) << "never null";
    EXPECT_EQ(missing->Length(), 0);
}
} // namespace

namespace
{
// Stand-ins for the display natives that record what they were asked.
struct DisplayCall
{
    void* display;
    int32_t a, b, c;
};
DisplayCall s_Activated;
void RecordActivate(void* display, int32_t width, int32_t height, int32_t rate)
{
    s_Activated = DisplayCall{display, width, height, rate};
}
// The width depends on the handle, so the 640 read later shows that the display passed on its own
// null handle.
void RenderingExtent(void* display, int32_t* width, int32_t* height)
{
    *width = display == nullptr ? 640 : 1;
    *height = 480;
}
// Each display's buffers are its handle plus 1 (colour) and 2 (depth).
void DisplayBuffers(void* display, RenderBuffer* color, RenderBuffer* depth)
{
    color->m_BufferPtr = static_cast<char*>(display) + 1;
    depth->m_BufferPtr = static_cast<char*>(display) + 2;
}
// Each output is changed in a different way, so swapped or unconverted coordinates would show. The
// returned 1 ends up as z of the managed result.
int32_t RelativeMouse(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = x * 2;
    *relativeY = y - 1;
    return 1;
}

TEST_F(ApplicationCalls, TheDisplayListFollowsTheEngineAndActivationAsksForItsDefaults)
{
    RegisterInternalCall(application_calls::ActivateDisplay, &RecordActivate);
    RegisterInternalCall(application_calls::RelativeMouseAt, &RelativeMouse);
    RegisterInternalCall(application_calls::GetRenderingExt, &RenderingExtent);
    rt::Ref<Display> placeholder = Display::get_main();
    ASSERT_TRUE(placeholder);
    // This holds only while nothing in the process has rebuilt the list, since the main display is
    // static and is replaced by a rebuild.
    EXPECT_EQ(placeholder->nativeDisplay, nullptr) << "the static constructor's display has no handle";
    // Activation without arguments fills in width 0, height 0 and a rate of 60.
    placeholder->Activate();
    EXPECT_EQ(s_Activated.display, nullptr);
    EXPECT_EQ(s_Activated.a, 0);
    EXPECT_EQ(s_Activated.b, 0);
    EXPECT_EQ(s_Activated.c, 60);
    EXPECT_EQ(placeholder->get_renderingWidth(), 640);
    EXPECT_EQ(placeholder->get_renderingHeight(), 480);
    // 10.9 is cut to 10 and doubled to 20, and 5.5 is cut to 5 and becomes 4. Without the cut the
    // results would be 21.8 and 4.5.
    const Vector3 relative = Display::RelativeMouseAt(Vector3{10.9f, 5.5f, 0.0f});
    EXPECT_TRUE(relative.Equals(rt::BoxValue(Vector3{20.0f, 4.0f, 1.0f}))) << "truncated to integers first";

    int fired = 0;
    int* counter = &fired;
    rt::Ref<DisplaysUpdatedDelegate> handler = rt::MakeDelegate<void()>([counter] { ++*counter; });
    // Fired once with no handler attached, which has to do nothing. Together with the rebuild
    // below, which does not fire by itself, this leaves exactly one call to count.
    Display::FireDisplaysUpdated();
    Display::add_onDisplaysUpdated(handler);
    rt::Ref<rt::Array<void*>> handles(rt::NewArray<void*>(2));
    handles->Items()[0] = reinterpret_cast<void*>(0x10);
    handles->Items()[1] = reinterpret_cast<void*>(0x20);
    Display::RecreateDisplayList(handles);
    Display::FireDisplaysUpdated();
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(Display::displays->Length(), 2);
    // The main display is the first of the new list, and the list keeps the order of the handles.
    EXPECT_EQ(Display::get_main()->nativeDisplay, reinterpret_cast<void*>(0x10));
    EXPECT_EQ((*Display::displays)[1]->nativeDisplay, reinterpret_cast<void*>(0x20));

    // The buffers come from the native through the registered property, each record zeroed first.
    RegisterInternalCall(application_calls::GetRenderingBuffers, &DisplayBuffers);
    const rt::ClassRecord* displayClass = Display::StaticClass();
    const rt::ClassRecord* bufferClass = rt::ClassByName(rt::FindImage(rt::kEngineImageName), "OlvexEngine", "RenderBuffer");
    ASSERT_NE(bufferClass, nullptr);
    EXPECT_TRUE(bufferClass->isValueType);
    for (const char* name : {"colorBuffer", "depthBuffer"})
    {
        const rt::PropertyRecord* property = nullptr;
        for (const rt::PropertyRecord& p : displayClass->properties)
            if (std::string(p.name) == name)
                property = &p;
        ASSERT_NE(property, nullptr) << name;
        EXPECT_EQ(property->getter->ReturnClass(), bufferClass) << name;
        sys::Exception* raised = nullptr;
        // The getter runs on the second display, whose handle is 0x20, so the colour buffer is
        // 0x21 and the depth buffer 0x22.
        rt::Object* boxed = rt::InvokeMethod(property->getter, (*Display::displays)[1].get(), nullptr, &raised);
        ASSERT_EQ(raised, nullptr) << name;
        const RenderBuffer buffer = rt::Unbox<RenderBuffer>(boxed);
        EXPECT_EQ(buffer.GetNativeRenderBufferPtr(), reinterpret_cast<void*>(name[0] == 'c' ? 0x21 : 0x22)) << name;
        EXPECT_EQ(buffer.m_RenderTextureInstanceID, 0) << name;
    }

    // An empty list is stored, then raises; the main display stays.
    const Raised raised = RaisedBy([] { Display::RecreateDisplayList(rt::NewArray<void*>(0)); });
    EXPECT_EQ(raised.klass, rt::ClassOf<sys::IndexOutOfRangeException>());
    EXPECT_EQ(Display::displays->Length(), 0);
    EXPECT_EQ(Display::get_main()->nativeDisplay, reinterpret_cast<void*>(0x10));

    // The handler points at a counter local to this test, so it must leave the static event before
    // the test returns.
    Display::remove_onDisplaysUpdated(handler);
    Display::FireDisplaysUpdated();
    EXPECT_EQ(fired, 1);
}
} // namespace

namespace
{
TEST_F(ApplicationCalls, TimeReadsTheTimeManagerOfThisFrame)
{
    // With its slot empty the query answers 0 instead of reading through a missing manager.
    EXPECT_EQ(Time::get_frameCount(), 0) << "no time manager yet";
    TimeManager* time = NewEngineObject<TimeManager>(2, kMemBaseObject);
    // A scale other than the usual 1 makes sure the value comes from this manager and is not a
    // default.
    time->SetTimeScale(0.5f);
    SetGameManagerAt(kTimeManagerSlot, time);
    EXPECT_EQ(Time::get_timeScale(), 0.5f);
    EXPECT_EQ(Time::get_frameCount(), time->GetFrameCount());
    EXPECT_EQ(Time::get_time(), static_cast<float>(time->GetTime()));
    EXPECT_GE(Time::get_realtimeSinceStartup(), 0.0f);
    // Emptied before the manager is destroyed, so no later query can find a dead one.
    SetGameManagerAt(kTimeManagerSlot, nullptr);
    DestroyObjectNow(time);
}
} // namespace
