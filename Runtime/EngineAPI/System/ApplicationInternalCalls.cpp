// Natives of OlvexEngine.Application, Time, Input, Debug and Random: thin bindings over the input
// and time managers, the scene manager, the application folders, the log core and the global
// random state. Bools cross as 32-bit 0 or 1.

#include "Runtime/EngineAPI/EngineApiInternalCalls.h"

#include "Platform/Ravlet/Collector.h"
#include "Platform/UIKit/Application.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/RuntimeHelpers.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"

#include <cstdint>

namespace
{
using ScriptBool = int32_t;
using OlvexEngine::Color;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

std::string Utf8(rt::String* text)
{
    return rt::StringToUtf8(text);
}

// --- Application ----------------------------------------------------------------------------------

void ApplicationQuit()
{
    // With no input manager the request is dropped and the script gets no sign of it.
    if (InputManager* input = InputManagerInstance())
        input->RequestQuit();
}

// Looks the name up in two places. The build settings answer by the loaded level's index, and the
// name kept for a scene loaded from a bundle is used when they give nothing.
rt::String* ApplicationLoadedLevelName()
{
    const SceneManager& scenes = GetSceneManager();
    std::string name;
    if (const BuildSettings* settings = BuildSettingsInstance())
        name = settings->GetSceneName(scenes.loadedLevelIndex);
    // Empty covers two cases: there are no build settings at all, or they have no name for this
    // index. If the bundle name is empty too, the script gets an empty string and not null.
    if (name.empty())
        name = scenes.loadedBundleSceneName;
    return rt::NewStringUtf8(name);
}

// Works in two stages: ResolveScene turns the name or index into a path, a shared assets path and
// a build index, then LoadSceneAsync starts the load from those. A failure of either stage returns
// null, and the managed wrapper is made only once there is an operation to put in it.
OlvexEngine::AsyncOperation* ApplicationLoadLevelAsync(rt::String* levelName, int32_t index, ScriptBool additive,
                                                       ScriptBool mustCompleteNextFrame)
{
    SceneManager& scenes = GetSceneManager();
    std::string path, sharedAssetsPath;
    // Stays -1 unless the resolution writes an index of its own.
    int buildIndex = -1;
    // An unknown scene is reported by the resolution itself.
    if (!scenes.ResolveScene(Utf8(levelName), index, path, sharedAssetsPath, buildIndex))
        return nullptr;
    // LoadSceneAsync also gives back the scene's record through this pointer. The script receives
    // only the operation.
    SceneRecord* record = nullptr;
    LoadSceneOperation* operation = scenes.LoadSceneAsync(path, sharedAssetsPath, buildIndex,
                                                          additive != 0 ? kSceneLoadAdditive : kSceneLoadSingle,
                                                          mustCompleteNextFrame != 0, &record);
    if (operation == nullptr)
        return nullptr;
    // Two types share the name here: OlvexEngine::AsyncOperation is the managed wrapper, the
    // unqualified AsyncOperation is the native base of the load. The load is cast to that base
    // before it is stored, so the wrapper holds the address of the AsyncOperation part whatever
    // the layout of LoadSceneOperation.
    auto* wrapper = static_cast<OlvexEngine::AsyncOperation*>(
        ScriptApi::NewObject(rt::ClassOf<OlvexEngine::AsyncOperation>()));
    // The load's own reference passes to the managed handle; its finalizer drops it.
    wrapper->nativePtr = static_cast<AsyncOperation*>(operation);
    return wrapper;
}

// This answer and the next are constants that no engine state changes: script code that branches
// on them takes the playing, non-editor side.
ScriptBool ApplicationIsPlaying() { return 1; }
ScriptBool ApplicationIsEditor() { return 0; }
int32_t ApplicationPlatform() { return GetRuntimePlatform(); }
rt::String* ApplicationDataPath() { return rt::NewStringUtf8(GetDataPath()); }
rt::String* ApplicationStreamingAssetsPath() { return rt::NewStringUtf8(GetStreamingAssetsPath()); }
rt::String* ApplicationPersistentDataPath() { return rt::NewStringUtf8(GetPersistentDataPath()); }

// The address is converted and passed on as given, with no check of its form here. Without an
// application object the call only logs a warning, and the script is not told.
void ApplicationOpenURL(rt::String* url)
{
    if (Application* application = Application::Shared())
        application->OpenURL(Utf8(url));
    else
        OLVEX_WARNING("No application to open a URL with");
}

// The engine's script log callback while scripts have one: hands each message to
// Application.CallLogCallback, on whatever thread logged.
void ForwardLogToScripts(const std::string& message, const std::string& stackTrace, LogKind kind)
{
    // Logging can happen before the managed types are known or the runtime has started. Such a
    // message is skipped here, because there is nothing to call yet.
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    if (builtins == nullptr || builtins->callLogCallback.IsNull() || !rt::RuntimeStarted())
        return;
    // The logging thread may be one the script runtime has not seen. It is attached before the
    // invocation is prepared and stays attached until the function returns.
    rt::ScopedThreadAttach attach;
    ScriptingInvocation invocation(builtins->callLogCallback);
    invocation.arguments.AddString(message.c_str());
    invocation.arguments.AddString(stackTrace.c_str());
    invocation.arguments.AddInt32(static_cast<int32_t>(kind));
    // Tells the managed side whether the message came from the main thread, since this code runs
    // on the thread that logged.
    invocation.arguments.AddBoolean(IsMainThread());
    // An exception of a handler must not log again through this callback.
    invocation.logException = 0;
    // A handler's exception ends in this local and is not passed on, so a throwing handler does
    // not disturb the code that logged the message.
    ScriptException* exception = nullptr;
    invocation.Execute(&exception);
}

// Installs or removes the forwarder: defined = 0 passes a null callback, which takes scripts out
// of the log path. The threaded flag is passed along in both cases.
void ApplicationSetLogCallbackDefined(ScriptBool defined, ScriptBool threaded)
{
    SetScriptLogCallback(defined != 0 ? &ForwardLogToScripts : nullptr, threaded != 0);
}

// --- Time -----------------------------------------------------------------------------------------

template <class Read>
auto FromTimeManager(Read read) -> decltype(read(*TimeManagerInstance()))
{
    // The trailing return type above names *TimeManagerInstance() only inside decltype, which is
    // not evaluated. The pointer is really read here, and tested before use.
    const TimeManager* time = TimeManagerInstance();
    // Without a manager the result is the zero of the reader's own return type: 0.0f for the
    // times, 0 for the frame count.
    return time != nullptr ? read(*time) : decltype(read(*time)){};
}

// Narrowing to float costs precision in long sessions: from 131072 seconds on, neighbouring floats
// are 1/64 second apart. Code that needs small steps should add up delta times instead of
// subtracting two of these values.
float TimeTime() { return FromTimeManager([](const TimeManager& t) { return static_cast<float>(t.GetTime()); }); }
float TimeDeltaTime() { return FromTimeManager([](const TimeManager& t) { return t.GetDeltaTime(); }); }
float TimeUnscaledTime() { return FromTimeManager([](const TimeManager& t) { return static_cast<float>(t.GetUnscaledTime()); }); }
float TimeUnscaledDeltaTime()
{
    return FromTimeManager([](const TimeManager& t) { return static_cast<float>(t.GetUnscaledDeltaTime()); });
}
float TimeTimeScale() { return FromTimeManager([](const TimeManager& t) { return t.GetTimeScale(); }); }
int32_t TimeFrameCount() { return FromTimeManager([](const TimeManager& t) { return t.GetFrameCount(); }); }
float TimeRealtimeSinceStartup()
{
    return FromTimeManager([](const TimeManager& t) { return static_cast<float>(t.ElapsedRealtime()); });
}

// --- Input ----------------------------------------------------------------------------------------

// Code 0 is no key; codes past the table are a script error.
template <class Test>
ScriptBool KeyQuery(int32_t key, Test test)
{
    // The range test comes before the manager lookup, so a bad code raises even when there is no
    // input manager. Valid codes run from 0 to kKeyCodeCount - 1.
    if (key < 0 || key >= kKeyCodeCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    const InputManager* input = InputManagerInstance();
    // && binds tighter than ?:, so the whole chain picks 1 or 0. Its order matters: the null test
    // must come before the call of test, which dereferences input.
    return key != 0 && input != nullptr && test(*input, key) ? 1 : 0;
}

// Differs from KeyQuery in that 0 is a real button here and is not filtered out. The range test
// again comes first and raises with or without a manager.
template <class Test>
ScriptBool MouseButtonQuery(int32_t button, Test test)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
    const InputManager* input = InputManagerInstance();
    // Mouse buttons are stored as key codes in one run: button 0 asks for kFirstMouseButtonKey,
    // button 2 for kFirstMouseButtonKey + 2. The same three tests therefore serve keys and
    // buttons.
    return input != nullptr && test(*input, kFirstMouseButtonKey + button) ? 1 : 0;
}

// Held, Pressed and Released give the three InputManager queries one plain signature, so that
// either template can take them by address.
bool Held(const InputManager& input, int key) { return input.GetKey(key); }
bool Pressed(const InputManager& input, int key) { return input.GetKeyDown(key); }
bool Released(const InputManager& input, int key) { return input.GetKeyUp(key); }

ScriptBool InputGetKeyInt(int32_t key) { return KeyQuery(key, &Held); }
ScriptBool InputGetKeyDownInt(int32_t key) { return KeyQuery(key, &Pressed); }
ScriptBool InputGetKeyUpInt(int32_t key) { return KeyQuery(key, &Released); }
ScriptBool InputGetMouseButton(int32_t button) { return MouseButtonQuery(button, &Held); }
ScriptBool InputGetMouseButtonDown(int32_t button) { return MouseButtonQuery(button, &Pressed); }
ScriptBool InputGetMouseButtonUp(int32_t button) { return MouseButtonQuery(button, &Released); }

// The axis name is converted only when a manager exists; otherwise the axis reads as 0, the same
// as an axis at rest.
float InputGetAxis(rt::String* axisName)
{
    const InputManager* input = InputManagerInstance();
    return input != nullptr ? input->GetAxis(Utf8(axisName)) : 0.0f;
}

// The result goes out through the pointer, which must be valid. z is 0 in every case, and x and y
// are 0 when there is no manager.
void InputMousePosition(Vector3* position)
{
    const InputManager* input = InputManagerInstance();
    *position = Vector3{input != nullptr ? input->GetMousePositionX() : 0.0f,
                        input != nullptr ? input->GetMousePositionY() : 0.0f, 0.0f};
}

// Makes a new managed string on each call. Without a manager it is empty and not null, so scripts
// can loop over it without a test.
rt::String* InputString()
{
    const InputManager* input = InputManagerInstance();
    return rt::NewStringUtf8(input != nullptr ? input->GetInputString() : std::string());
}

// The mode crosses as a plain integer and reaches the manager unchanged; no range is enforced
// here.
void InputSetImeCompositionMode(int32_t mode)
{
    if (InputManager* input = InputManagerInstance())
        input->SetIMECompositionMode(mode);
}

// Follows the rule of InputString: no manager gives an empty string, not null.
rt::String* InputCompositionString()
{
    const InputManager* input = InputManagerInstance();
    return rt::NewStringUtf8(input != nullptr ? input->GetCompositionString() : std::string());
}

// The position is read only when there is a manager to receive it.
void InputSetCompositionCursorPos(Vector2* position)
{
    if (InputManager* input = InputManagerInstance())
        input->SetCompositionCursorPosition(position->x, position->y);
}

// --- Debug ----------------------------------------------------------------------------------------

void DebugDrawLine(Vector3*, Vector3*, Color*, float, ScriptBool) {}

void DebugInternalLog(int32_t level, rt::String* message, OlvexEngine::Object* context)
{
    // The four flag values share 0x4000 and add one further bit that depends on the level: level 1
    // gives 0x4200, while level 3 or -1 keeps the starting 0x204000.
    int modeFlags = 0x204000; // any other level is an assertion
    switch (level)
    {
    case 0: modeFlags = 0x4400; break;
    case 1: modeFlags = 0x4200; break;
    case 2: modeFlags = 0x4100; break;
    default: break;
    }
    // A destroyed object's wrapper still carries its id.
    const int instanceId = context != nullptr ? context->m_InstanceID : 0;
    // The temporary string from Utf8 lives until this statement ends, so the c_str() pointer is
    // valid for the length of the call and must not be kept beyond it. With no context object the
    // instance id is 0.
    ReportLogEntry(Utf8(message).c_str(), 0, "OlvexEngineDebugBindings.gen", 64, modeFlags, instanceId, 0);
}

// --- Random ---------------------------------------------------------------------------------------

// 1.19209304e-7: the next float above 2^-23, so the largest draw gives exactly 1.
constexpr float kRandomScale = 1.19209304e-7f;

// Advances the global state by one step and maps its low 23 bits to 0 through 1, both ends
// included. A draw of 0 gives 0, 4194304 gives about 0.5 and 8388607 gives 1.
float RandomValue()
{
    // 23 bits fit a float's significand, so the conversion is exact and only the multiplication
    // rounds.
    return static_cast<float>(StepRandomState(RandomStateInstance()) & 0x7FFFFFu) * kRandomScale;
}

float RandomRange(float min, float max)
{
    // The draw weights min, not max: t = 0 gives max and t = 1 gives min. With min 10, max 20 and
    // t = 0.25 the result is 2.5 + 15 = 17.5. Swapping the weights would change what a given seed
    // produces.
    const float t = RandomValue();
    return t * min + (1.0f - t) * max;
}

// Unlike the float range, max is never returned unless it equals min. The arguments may come in
// either order.
int32_t RandomRangeInt(int32_t min, int32_t max)
{
    // Equal bounds return without touching the random state, so later draws are not shifted. The
    // test also keeps the span below from being 0, which % cannot divide by.
    if (min == max)
        return min;
    if (min < max)
    {
        // Unsigned arithmetic holds spans an int32_t cannot: -2000000000 to 2000000000 is
        // 4000000000. For 3 to 7 the span is 4, and a draw of 10 leaves 2 and returns 5.
        const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
        return static_cast<int32_t>(static_cast<uint32_t>(min) + StepRandomState(RandomStateInstance()) % span);
    }
    // Reversed bounds count down from min: for 7 to 3 the span is 4 and the results are 7, 6, 5
    // and 4. A draw of 10 leaves 2 and returns 5.
    const uint32_t span = static_cast<uint32_t>(min) - static_cast<uint32_t>(max);
    return static_cast<int32_t>(static_cast<uint32_t>(min) - StepRandomState(RandomStateInstance()) % span);
}
void ApplicationSetTargetFrameRate(int32_t value) { SetTargetFrameRate(value); }
int32_t ApplicationGetTargetFrameRate() { return GetTargetFrameRate(); }
} // namespace

// The natives above have internal linkage, so this table is what makes them reachable from
// scripts. A new native needs a line here with its name from application_calls.
void RegisterApplicationInternalCalls()
{
    RegisterInternalCall(application_calls::SetTargetFrameRate, &ApplicationSetTargetFrameRate);
    RegisterInternalCall(application_calls::GetTargetFrameRate, &ApplicationGetTargetFrameRate);
    RegisterInternalCall(application_calls::Quit, &ApplicationQuit);
    RegisterInternalCall(application_calls::LoadedLevelName, &ApplicationLoadedLevelName);
    RegisterInternalCall(application_calls::LoadLevelAsync, &ApplicationLoadLevelAsync);
    RegisterInternalCall(application_calls::ApplicationIsPlaying, &ApplicationIsPlaying);
    RegisterInternalCall(application_calls::IsEditor, &ApplicationIsEditor);
    RegisterInternalCall(application_calls::Platform, &ApplicationPlatform);
    RegisterInternalCall(application_calls::DataPath, &ApplicationDataPath);
    RegisterInternalCall(application_calls::StreamingAssetsPath, &ApplicationStreamingAssetsPath);
    RegisterInternalCall(application_calls::PersistentDataPath, &ApplicationPersistentDataPath);
    RegisterInternalCall(application_calls::OpenURL, &ApplicationOpenURL);
    RegisterInternalCall(application_calls::SetLogCallbackDefined, &ApplicationSetLogCallbackDefined);

    RegisterInternalCall(application_calls::Time, &TimeTime);
    RegisterInternalCall(application_calls::DeltaTime, &TimeDeltaTime);
    RegisterInternalCall(application_calls::UnscaledTime, &TimeUnscaledTime);
    RegisterInternalCall(application_calls::UnscaledDeltaTime, &TimeUnscaledDeltaTime);
    RegisterInternalCall(application_calls::TimeScale, &TimeTimeScale);
    RegisterInternalCall(application_calls::FrameCount, &TimeFrameCount);
    RegisterInternalCall(application_calls::RealtimeSinceStartup, &TimeRealtimeSinceStartup);

    RegisterInternalCall(application_calls::GetKeyInt, &InputGetKeyInt);
    RegisterInternalCall(application_calls::GetKeyUpInt, &InputGetKeyUpInt);
    RegisterInternalCall(application_calls::GetKeyDownInt, &InputGetKeyDownInt);
    RegisterInternalCall(application_calls::GetAxis, &InputGetAxis);
    RegisterInternalCall(application_calls::GetMouseButton, &InputGetMouseButton);
    RegisterInternalCall(application_calls::GetMouseButtonDown, &InputGetMouseButtonDown);
    RegisterInternalCall(application_calls::GetMouseButtonUp, &InputGetMouseButtonUp);
    RegisterInternalCall(application_calls::MousePosition, &InputMousePosition);
    RegisterInternalCall(application_calls::InputString, &InputString);
    RegisterInternalCall(application_calls::SetImeCompositionMode, &InputSetImeCompositionMode);
    RegisterInternalCall(application_calls::CompositionString, &InputCompositionString);
    RegisterInternalCall(application_calls::SetCompositionCursorPos, &InputSetCompositionCursorPos);

    // DebugDrawLine has an empty body, so a script's draw call finds its native and has no effect.
    RegisterInternalCall(application_calls::ApplicationDrawLine, &DebugDrawLine);
    RegisterInternalCall(application_calls::InternalLog, &DebugInternalLog);

    // These three draw from one shared random state, so adding or removing a call of one changes
    // the numbers the others return next.
    RegisterInternalCall(application_calls::Value, &RandomValue);
    RegisterInternalCall(application_calls::Range, &RandomRange);
    RegisterInternalCall(application_calls::RandomRangeInt, &RandomRangeInt);
}
