/*
 * Implements the static script-facing classes for application control, time, input, random
 * numbers, logging, displays and stored preferences. Many methods are thin: they unwrap references
 * to raw pointers, call an engine slot and turn an integer answer into a bool. The state kept on
 * this side is the log handler chains in Application, and the display list, main display and
 * update event in Display. Log messages leave through Debug::Internal_Log and reach handlers
 * through Application::CallLogCallback. The class records at the end publish the classes to the
 * runtime by name.
 */
#include "Runtime/EngineAPI/System/Application.h"

#include "Platform/Corlib/System/Metadata.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

namespace OlvexEngine
{
namespace
{
// A managed bool crosses an internal call as a 32-bit 0 or 1.
using ScriptBool = int32_t;

// Applies the slot macro to the call list; the s_ callables used throughout the methods below come
// from here.
OLVEX_APPLICATION_CALLS(OLVEX_INTERNAL_CALL_SLOT)






// The store's natives answer a C++ bool.

rt::String* TextOrNull(rt::Ref<rt::Object> message)
{
    // Only a null message gets the fixed text. Otherwise the object's own ToString decides, and
    // whatever it raises passes out of the log call.
    return message ? message->ToString() : rt::NewStringUtf8(kNullLogMessage);
}

// Shared by the three throwing PlayerPrefs setters; noreturn tells the compiler that control does
// not come back to them.
[[noreturn]] void RaiseRefused()
{
    rt::ThrowNew<PlayerPrefsException>(kPlayerPrefsRefusedMessage);
}
} // namespace

// --- Application ----------------------------------------------------------------------------------

rt::Ref<LogCallback> Application::s_LogCallbackHandler;
// Invoked for messages from whichever thread logged them, while s_LogCallbackHandler runs only for
// those delivered on the main thread.
rt::Ref<LogCallback> Application::s_LogCallbackHandlerThreaded;
// Remembers the single handler RegisterLogCallback put in, so that the next registration can take
// it out again.
rt::Ref<LogCallback> Application::s_RegisterLogCallbackHandler;

// Extends the chain first, then tells the engine that a handler exists and whether a threaded one
// does too. The second flag is read from the other chain, so subscribing here does not withdraw an
// earlier threaded subscription.
void Application::add_logMessageReceived(rt::Ref<LogCallback> handler)
{
    s_LogCallbackHandler = rt::Combine(s_LogCallbackHandler.get(), handler.get());
    SetLogCallbackDefined(true, static_cast<bool>(s_LogCallbackHandlerThreaded));
}

// Only the chain changes; the engine is not told. CallLogCallback tests each chain for null, so an
// emptied one is passed over.
void Application::remove_logMessageReceived(rt::Ref<LogCallback> handler)
{
    s_LogCallbackHandler = rt::Remove(s_LogCallbackHandler.get(), handler.get());
}

void Application::add_logMessageReceivedThreaded(rt::Ref<LogCallback> handler)
{
    s_LogCallbackHandlerThreaded = rt::Combine(s_LogCallbackHandlerThreaded.get(), handler.get());
    // The threaded flag needs no test here, since the line above has just extended that very
    // chain.
    SetLogCallbackDefined(true, true);
}

void Application::remove_logMessageReceivedThreaded(rt::Ref<LogCallback> handler)
{
    s_LogCallbackHandlerThreaded = rt::Remove(s_LogCallbackHandlerThreaded.get(), handler.get());
}

// Replaces the previously registered handler instead of adding another. Which chain that one went
// to is not recorded, so it is removed from both; removing from a chain that does not hold it
// changes nothing. Registering First as threaded and then Second as not threaded leaves Second in
// the main-thread chain only. A null handler just unregisters.
void Application::RegisterLogCallback(rt::Ref<LogCallback> handler, bool threaded)
{
    if (s_RegisterLogCallbackHandler)
    {
        remove_logMessageReceived(s_RegisterLogCallbackHandler);
        remove_logMessageReceivedThreaded(s_RegisterLogCallbackHandler);
    }
    s_RegisterLogCallbackHandler = handler;
    if (!handler)
        return;
    if (threaded)
        add_logMessageReceivedThreaded(handler);
    else
        add_logMessageReceived(handler);
}

// A message from the main thread goes to both chains, main-thread handlers first; one from another
// thread goes to the threaded chain only. Nothing is caught here, so a handler that throws keeps
// the later ones from running.
void Application::CallLogCallback(rt::Ref<rt::String> message, rt::Ref<rt::String> stackTrace, int32_t type,
                                  bool invokedOnMainThread)
{
    // Each chain is read once: a handler that changes the chains affects the next message only.
    if (invokedOnMainThread)
        if (rt::Ref<LogCallback> chain = s_LogCallbackHandler)
            chain->Invoke(message, stackTrace, type);
    if (rt::Ref<LogCallback> threaded = s_LogCallbackHandlerThreaded)
        threaded->Invoke(message, stackTrace, type);
}

void Application::SetLogCallbackDefined(bool defined, bool threaded)
{
    s_SetLogCallbackDefined(defined, threaded);
}

void Application::Quit()
{
    s_Quit();
}

rt::Ref<rt::String> Application::get_loadedLevelName()
{
    return s_LoadedLevelName();
}

void Application::LoadLevel(rt::Ref<rt::String> name)
{
    // The same request as LoadLevelAsync(name), except that it asks for completion in the next
    // frame; the returned operation is dropped.
    LoadLevelAsync(name, -1, false, true);
}

rt::Ref<AsyncOperation> Application::LoadLevelAsync(rt::Ref<rt::String> name)
{
    return LoadLevelAsync(name, -1, false, false);
}

rt::Ref<AsyncOperation> Application::LoadLevelAsync(rt::Ref<rt::String> name, int32_t index, bool additive,
                                                    bool mustCompleteNextFrame)
{
    return s_LoadLevelAsync(
        name.get(), index, additive, mustCompleteNextFrame);
}

bool Application::get_isPlaying()
{
    return s_ApplicationIsPlaying() != 0;
}

bool Application::get_isEditor()
{
    return s_IsEditor() != 0;
}

int32_t Application::get_platform()
{
    return s_Platform();
}

rt::Ref<rt::String> Application::get_dataPath()
{
    // The path is asked for on every read. Nothing is cached on this side, and the same holds for
    // the two paths below.
    return s_DataPath();
}

rt::Ref<rt::String> Application::get_streamingAssetsPath()
{
    return s_StreamingAssetsPath();
}

rt::Ref<rt::String> Application::get_persistentDataPath()
{
    return s_PersistentDataPath();
}

int32_t Application::get_internetReachability()
{
    return s_InternetReachability();
}

void Application::OpenURL(rt::Ref<rt::String> url)
{
    s_OpenURL(url.get());
}

void Application::set_targetFrameRate(int32_t value)
{
    s_SetTargetFrameRate(value);
}

// --- Time -----------------------------------------------------------------------------------------

float Time::get_time() { return s_Time(); }
// The Time getters hold no copy of their values, so each read goes to the engine.
float Time::get_deltaTime() { return s_DeltaTime(); }
float Time::get_unscaledTime() { return s_UnscaledTime(); }
float Time::get_unscaledDeltaTime() { return s_UnscaledDeltaTime(); }
float Time::get_timeScale() { return s_TimeScale(); }
int32_t Time::get_frameCount() { return s_FrameCount(); }
float Time::get_realtimeSinceStartup() { return s_RealtimeSinceStartup(); }

// --- Input ----------------------------------------------------------------------------------------

bool Input::GetKeyInt(int32_t key) { return s_GetKeyInt(key) != 0; }
bool Input::GetKeyDownInt(int32_t key) { return s_GetKeyDownInt(key) != 0; }
bool Input::GetKeyUpInt(int32_t key) { return s_GetKeyUpInt(key) != 0; }

float Input::GetAxis(rt::Ref<rt::String> axisName)
{
    return s_GetAxis(axisName.get());
}

bool Input::GetMouseButton(int32_t button) { return s_GetMouseButton(button) != 0; }
bool Input::GetMouseButtonDown(int32_t button) { return s_GetMouseButtonDown(button) != 0; }
bool Input::GetMouseButtonUp(int32_t button) { return s_GetMouseButtonUp(button) != 0; }

Vector3 Input::get_mousePosition()
{
    // The vector comes back by reference through the helper, whereas GetTouch below receives its
    // struct as a direct return value.
    return CallStaticByRefGetter<Vector3>(s_MousePosition);
}

rt::Ref<rt::String> Input::get_inputString()
{
    return s_InputString();
}

// The index is passed on without a comparison against touchCount, so the engine decides what an
// index out of range gives.
Touch Input::GetTouch(int32_t index)
{
    return s_GetTouch(index);
}

int32_t Input::get_touchCount()
{
    return s_TouchCount();
}

void Input::set_imeCompositionMode(int32_t mode)
{
    s_SetImeCompositionMode(mode);
}

rt::Ref<rt::String> Input::get_compositionString()
{
    return s_CompositionString();
}

void Input::set_compositionCursorPos(Vector2 position)
{
    // The native takes an address, so it is given a local that lives only until this method
    // returns.
    Vector2 copy = position;
    s_SetCompositionCursorPos(&copy);
}

// --- Random ---------------------------------------------------------------------------------------

float Random::Range(float min, float max)
{
    // The bounds are neither checked nor reordered here; the same goes for the integer form below.
    return s_Range(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return s_RandomRangeInt(min, max);
}

float Random::get_value()
{
    return s_Value();
}

// --- Debug ----------------------------------------------------------------------------------------

// The logging calls keep their own frames in every build: a log's trace names the call the script
// made and the one it went through (the console's reader and the trace's trimming know a log by
// them), so none is inlined, and none leaves its frame by jumping into the call it ends with.
static inline void KeepLoggingFrame()
{
    // Emits no instruction, but the compiler must treat it as touching memory and keep it after
    // the preceding call. That call is then no longer the last thing its function does, so it
    // cannot be turned into a jump that would discard the frame.
    __asm__ volatile("" ::: "memory");
}

// The level is 0 from Log, 1 from LogWarning and 2 from LogError. At the native call the stack
// holds this frame and the public method's; StackTraceUtility's strip mode recognises both by
// "OlvexEngine.Debug:" and keeps only the outer one.
[[gnu::noinline]] void Debug::Internal_Log(int32_t level, rt::Ref<rt::String> message, rt::Ref<OlvexEngine::Object> context)
{
    // The context crosses as it is: the native reads the id even from a destroyed object.
    s_InternalLog(level, message.get(), context.get());
    KeepLoggingFrame();
}

[[gnu::noinline]] void Debug::Log(rt::Ref<rt::Object> message)
{
    Internal_Log(0, TextOrNull(message), rt::Ref<OlvexEngine::Object>());
    KeepLoggingFrame();
}

[[gnu::noinline]] void Debug::LogError(rt::Ref<rt::Object> message)
{
    Internal_Log(2, TextOrNull(message), rt::Ref<OlvexEngine::Object>());
    KeepLoggingFrame();
}

[[gnu::noinline]] void Debug::LogError(rt::Ref<rt::Object> message, rt::Ref<OlvexEngine::Object> context)
{
    // The message must not be null: this overload calls ToString directly, without TextOrNull. The
    // same holds for both LogWarning forms.
    Internal_Log(2, message->ToString(), context);
    KeepLoggingFrame();
}

[[gnu::noinline]] void Debug::LogWarning(rt::Ref<rt::Object> message)
{
    Internal_Log(1, message->ToString(), rt::Ref<OlvexEngine::Object>());
    KeepLoggingFrame();
}

[[gnu::noinline]] void Debug::LogWarning(rt::Ref<rt::Object> message, rt::Ref<OlvexEngine::Object> context)
{
    Internal_Log(1, message->ToString(), context);
    KeepLoggingFrame();
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color)
{
    // The three values are this call's own copies, so their addresses stay valid only until it
    // returns. The last two arguments are fixed, so callers cannot choose them.
    s_ApplicationDrawLine(&start, &end, &color, 0.0f, 1);
}

// --- Display --------------------------------------------------------------------------------------

rt::Ref<rt::Array<rt::Ref<Display>>> Display::displays;
// Set to the first entry of displays: the same object, not a copy.
rt::Ref<Display> Display::s_MainDisplay;
rt::Ref<DisplaysUpdatedDelegate> Display::onDisplaysUpdated;

// Gives the class a usable state before the engine hands over any display: one default Display,
// which is also the main one, and no handlers.
void Display::cctor()
{
    displays = rt::NewArray<rt::Ref<Display>>(1);
    displays->Items()[0] = rt::New<Display>();
    s_MainDisplay = displays->Items()[0];
    onDisplaysUpdated = nullptr;
}

namespace
{
// The static constructor overwrites the list, the main display and the event. Running it before
// the first access keeps it from wiping out a handler or list stored earlier, so the static
// methods below that touch these fields call this first.
void EnsureDisplayList()
{
    rt::EnsureStaticConstructor(rt::ClassOf<Display>());
}
} // namespace

void Display::add_onDisplaysUpdated(rt::Ref<DisplaysUpdatedDelegate> handler)
{
    EnsureDisplayList();
    onDisplaysUpdated = rt::Combine(onDisplaysUpdated.get(), handler.get());
}

void Display::remove_onDisplaysUpdated(rt::Ref<DisplaysUpdatedDelegate> handler)
{
    EnsureDisplayList();
    onDisplaysUpdated = rt::Remove(onDisplaysUpdated.get(), handler.get());
}

namespace
{
// Both integers start at 0; the query writes the display's extent.
int32_t Extent(void (*query)(void*, int32_t*, int32_t*), void* display, bool height)
{
    // One query yields both extents and the caller picks one: for a 1920 by 1080 display, height
    // true gives 1080 and false gives 1920. A query that writes nothing gives 0.
    int32_t width = 0, tall = 0;
    query(display, &width, &tall);
    return height ? tall : width;
}
} // namespace

int32_t Display::get_renderingWidth() { return Extent(&GetRenderingExtImpl, nativeDisplay, false); }
int32_t Display::get_renderingHeight() { return Extent(&GetRenderingExtImpl, nativeDisplay, true); }
int32_t Display::get_systemWidth() { return Extent(&GetSystemExtImpl, nativeDisplay, false); }
int32_t Display::get_systemHeight() { return Extent(&GetSystemExtImpl, nativeDisplay, true); }

RenderBuffer Display::get_colorBuffer()
{
    // One native call fills both buffers. The unwanted one still needs storage, because the native
    // receives both addresses.
    RenderBuffer color{}, depth{};
    GetRenderingBuffersImpl(nativeDisplay, &color, &depth);
    return color;
}

RenderBuffer Display::get_depthBuffer()
{
    RenderBuffer color{}, depth{};
    GetRenderingBuffersImpl(nativeDisplay, &color, &depth);
    return depth;
}

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    // The conversion drops fractions toward zero, so 10.9 is sent as 10, and the input's z is
    // ignored. The result's z is not a depth but the display number the native returned: relative
    // position 100, 50 on display 1 gives (100, 50, 1).
    int32_t relativeX = 0, relativeY = 0;
    const int32_t display = RelativeMouseAtImpl(static_cast<int32_t>(inputMouseCoordinates.x),
                                                static_cast<int32_t>(inputMouseCoordinates.y), &relativeX, &relativeY);
    return Vector3{static_cast<float>(relativeX), static_cast<float>(relativeY), static_cast<float>(display)};
}

rt::Ref<Display> Display::get_main()
{
    EnsureDisplayList();
    return s_MainDisplay;
}

void Display::RecreateDisplayList(rt::Ref<rt::Array<void*>> nativeDisplays)
{
    EnsureDisplayList();
    const int32_t count = nativeDisplays->Length();
    // Wholly new Display objects replace the old ones. A Display that a script kept from before is
    // not among them and is not updated here.
    displays = rt::NewArray<rt::Ref<Display>>(count);
    for (int32_t i = 0; i < count; ++i)
        displays->Items()[i] = rt::New<Display>((*nativeDisplays)[i]);
    // An empty list raises here, after it was stored, and the main display stays.
    s_MainDisplay = (*displays)[0];
}

void Display::FireDisplaysUpdated()
{
    EnsureDisplayList();
    // The chain is read once, so a handler that subscribes or unsubscribes during the call affects
    // the next firing only.
    if (rt::Ref<DisplaysUpdatedDelegate> handlers = onDisplaysUpdated)
        handlers->Invoke();
}

// This function and GetSystemExtImpl share one signature, with the display as a plain argument,
// which lets Extent take either by pointer.
void Display::GetRenderingExtImpl(void* display, int32_t* width, int32_t* height)
{
    s_GetRenderingExt(display, width, height);
}

void Display::GetSystemExtImpl(void* display, int32_t* width, int32_t* height)
{
    s_GetSystemExt(display, width, height);
}

void Display::GetRenderingBuffersImpl(void* display, RenderBuffer* color, RenderBuffer* depth)
{
    s_GetRenderingBuffers(display, color, depth);
}

void Display::ActivateDisplayImpl(void* display, int32_t width, int32_t height, int32_t refreshRate)
{
    s_ActivateDisplay(display, width, height, refreshRate);
}

void Display::SetParamsImpl(void* display, int32_t width, int32_t height, int32_t x, int32_t y)
{
    s_SetParams(display, width, height, x, y);
}

void Display::SetRenderingResolutionImpl(void* display, int32_t width, int32_t height)
{
    s_SetRenderingResolution(display, width, height);
}

// Gives two kinds of result: the return value tells the display, and the pointers receive the
// position relative to it.
int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    return s_RelativeMouseAt(x, y, relativeX, relativeY);
}

// --- PlayerPrefs ----------------------------------------------------------------------------------

bool PlayerPrefs::TrySetInt(rt::Ref<rt::String> key, int32_t value)
{
    return s_TrySetInt(key.get(), value);
}

bool PlayerPrefs::TrySetFloat(rt::Ref<rt::String> key, float value)
{
    return s_TrySetFloat(key.get(), value);
}

// The class record publishes the method under exactly this spelling, so scripts bind to the
// doubled Set.
bool PlayerPrefs::TrySetSetString(rt::Ref<rt::String> key, rt::Ref<rt::String> value)
{
    return s_TrySetString(key.get(), value.get());
}

// The Try form reports a refused write as false, and this form turns that into a
// PlayerPrefsException. SetFloat and SetString follow the same pattern.
void PlayerPrefs::SetInt(rt::Ref<rt::String> key, int32_t value)
{
    if (!TrySetInt(key, value))
        RaiseRefused();
}

void PlayerPrefs::SetFloat(rt::Ref<rt::String> key, float value)
{
    if (!TrySetFloat(key, value))
        RaiseRefused();
}

void PlayerPrefs::SetString(rt::Ref<rt::String> key, rt::Ref<rt::String> value)
{
    if (!TrySetSetString(key, value))
        RaiseRefused();
}

int32_t PlayerPrefs::GetInt(rt::Ref<rt::String> key, int32_t defaultValue)
{
    // The default travels with the key in a single call, so no separate HasKey query is made
    // first.
    return s_GetInt(key.get(), defaultValue);
}

float PlayerPrefs::GetFloat(rt::Ref<rt::String> key, float defaultValue)
{
    return s_GetFloat(key.get(), defaultValue);
}

rt::Ref<rt::String> PlayerPrefs::GetString(rt::Ref<rt::String> key, rt::Ref<rt::String> defaultValue)
{
    return s_GetString(key.get(), defaultValue.get());
}

rt::Ref<rt::String> PlayerPrefs::GetString(rt::Ref<rt::String> key)
{
    // Supplies a real string of length zero as the default, not a null reference.
    return GetString(key, rt::NewString(std::u16string_view()));
}

bool PlayerPrefs::HasKey(rt::Ref<rt::String> key)
{
    return s_HasKey(key.get());
}

void PlayerPrefs::DeleteKey(rt::Ref<rt::String> key)
{
    s_DeleteKey(key.get());
}

bool PlayerPrefs::TrySave()
{
    return s_TrySave();
}

// Turns a failed TrySave into an exception. None of the setters above calls either one, so storing
// a value and saving are separate steps.
void PlayerPrefs::Save()
{
    if (!TrySave())
        rt::ThrowNew<PlayerPrefsException>(kPlayerPrefsNotSavedMessage);
}
// Publishes the enum that the GetKey family takes as its parameter type in Input's record.
OLX_REGISTER_ENUM(KeyCode, "KeyCode", "OlvexEngine", rt::kEngineImageName);
} // namespace OlvexEngine

// --- Class records ----------------------------------------------------------------------------------

using namespace OlvexEngine;

// The names given in these records are the lookup keys, and they need not equal the C++ names.
// Where a method is overloaded, rt::overload with the exact signature picks the one meant, since
// the bare address would be ambiguous.
OLX_REGISTER_NAMED(Application, "Application", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.static_field("s_LogCallbackHandler", &Application::s_LogCallbackHandler, rt::Private);
    c.static_field("s_LogCallbackHandlerThreaded", &Application::s_LogCallbackHandlerThreaded, rt::Private);
    c.static_field("s_RegisterLogCallbackHandler", &Application::s_RegisterLogCallbackHandler, rt::Private);
    c.method("add_logMessageReceived", &Application::add_logMessageReceived);
    c.method("remove_logMessageReceived", &Application::remove_logMessageReceived);
    c.method("add_logMessageReceivedThreaded", &Application::add_logMessageReceivedThreaded);
    c.method("remove_logMessageReceivedThreaded", &Application::remove_logMessageReceivedThreaded);
    c.method("RegisterLogCallback", rt::overload<void(rt::Ref<LogCallback>)>(&Application::RegisterLogCallback));
    // Applies to the method registered just before it, so each overload needs its own line
    // directly after its registration.
    c.method_attr<sys::ObsoleteAttribute>(kRegisterLogCallbackObsolete);
    c.method("RegisterLogCallback", rt::overload<void(rt::Ref<LogCallback>, bool)>(&Application::RegisterLogCallback));
    c.method_attr<sys::ObsoleteAttribute>(kRegisterLogCallbackObsolete);
    c.method("CallLogCallback", &Application::CallLogCallback);
    c.method("SetLogCallbackDefined", &Application::SetLogCallbackDefined);
    c.method("Quit", &Application::Quit);
    c.method("LoadLevel", &Application::LoadLevel);
    c.method("LoadLevelAsync", rt::overload<rt::Ref<AsyncOperation>(rt::Ref<rt::String>)>(&Application::LoadLevelAsync));
    c.method("LoadLevelAsync", rt::overload<rt::Ref<AsyncOperation>(rt::Ref<rt::String>, int32_t, bool, bool)>(
                                   &Application::LoadLevelAsync));
    c.method("OpenURL", &Application::OpenURL);
    c.property("loadedLevelName", &Application::get_loadedLevelName);
    c.property("isPlaying", &Application::get_isPlaying);
    c.property("isEditor", &Application::get_isEditor);
    c.property("platform", &Application::get_platform);
    c.property("dataPath", &Application::get_dataPath);
    c.property("streamingAssetsPath", &Application::get_streamingAssetsPath);
    c.property("persistentDataPath", &Application::get_persistentDataPath);
    c.property("internetReachability", &Application::get_internetReachability);
    // Registered as a plain method under its accessor name, as there is no getter here to pair it
    // with in a property.
    c.method("set_targetFrameRate", &Application::set_targetFrameRate);
}

OLX_REGISTER_NAMED(Time, "Time", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("time", &Time::get_time);
    c.property("deltaTime", &Time::get_deltaTime);
    c.property("unscaledTime", &Time::get_unscaledTime);
    c.property("unscaledDeltaTime", &Time::get_unscaledDeltaTime);
    c.property("timeScale", &Time::get_timeScale);
    c.property("frameCount", &Time::get_frameCount);
    c.property("realtimeSinceStartup", &Time::get_realtimeSinceStartup);
}

OLX_REGISTER_NAMED(Touch, "Touch", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_FingerId", &Touch::m_FingerId, rt::Private);
    c.field("m_Position", &Touch::m_Position, rt::Private);
    c.field("m_RawPosition", &Touch::m_RawPosition, rt::Private);
    c.field("m_PositionDelta", &Touch::m_PositionDelta, rt::Private);
    c.field("m_TimeDelta", &Touch::m_TimeDelta, rt::Private);
    c.field("m_TapCount", &Touch::m_TapCount, rt::Private);
    c.field("m_Phase", &Touch::m_Phase, rt::Private);
    c.field("m_Type", &Touch::m_Type, rt::Private);
    c.field("m_Pressure", &Touch::m_Pressure, rt::Private);
    // The registered name has a small m after the underscore, unlike the C++ field, so a search
    // for one spelling does not find the other.
    c.field("m_maximumPossiblePressure", &Touch::m_MaximumPossiblePressure, rt::Private);
    c.field("m_Radius", &Touch::m_Radius, rt::Private);
    c.field("m_RadiusVariance", &Touch::m_RadiusVariance, rt::Private);
    c.field("m_AltitudeAngle", &Touch::m_AltitudeAngle, rt::Private);
    c.field("m_AzimuthAngle", &Touch::m_AzimuthAngle, rt::Private);
}

OLX_REGISTER_NAMED(Input, "Input", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("GetKeyInt", &Input::GetKeyInt).method("GetKeyDownInt", &Input::GetKeyDownInt);
    c.method("GetKeyUpInt", &Input::GetKeyUpInt);
    c.method("GetKey", rt::overload<bool(KeyCode)>(&Input::GetKey));
    c.method("GetKeyDown", rt::overload<bool(KeyCode)>(&Input::GetKeyDown));
    c.method("GetKeyUp", rt::overload<bool(KeyCode)>(&Input::GetKeyUp));
    c.method("GetAxis", &Input::GetAxis);
    c.method("GetMouseButton", &Input::GetMouseButton).method("GetMouseButtonDown", &Input::GetMouseButtonDown);
    c.method("GetMouseButtonUp", &Input::GetMouseButtonUp);
    c.property("mousePosition", &Input::get_mousePosition);
    c.property("inputString", &Input::get_inputString);
    c.method("GetTouch", &Input::GetTouch);
    c.property("touchCount", &Input::get_touchCount);
    c.method("set_imeCompositionMode", &Input::set_imeCompositionMode);
    c.property("compositionString", &Input::get_compositionString);
    c.method("set_compositionCursorPos", &Input::set_compositionCursorPos);
}

OLX_REGISTER_NAMED(Random, "Random", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("Range", rt::overload<float(float, float)>(&Random::Range));
    c.method("Range", rt::overload<int32_t(int32_t, int32_t)>(&Random::Range));
    c.method("RandomRangeInt", &Random::RandomRangeInt);
    c.property("value", &Random::get_value);
}

OLX_REGISTER_NAMED(Debug, "Debug", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("Internal_Log", &Debug::Internal_Log);
    c.method("Log", &Debug::Log);
    c.method("LogError", rt::overload<void(rt::Ref<rt::Object>)>(&Debug::LogError));
    c.method("LogError", rt::overload<void(rt::Ref<rt::Object>, rt::Ref<OlvexEngine::Object>)>(&Debug::LogError));
    c.method("LogWarning", rt::overload<void(rt::Ref<rt::Object>)>(&Debug::LogWarning));
    c.method("LogWarning", rt::overload<void(rt::Ref<rt::Object>, rt::Ref<OlvexEngine::Object>)>(&Debug::LogWarning));
    c.method("DrawLine", &Debug::DrawLine);
}

OLX_REGISTER_NAMED(RenderBuffer, "RenderBuffer", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, rt::Private);
    c.field("m_BufferPtr", &RenderBuffer::m_BufferPtr, rt::Private);
    c.method("GetNativeRenderBufferPtr", &RenderBuffer::GetNativeRenderBufferPtr);
}

OLX_REGISTER_NAMED(Display, "Display", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("nativeDisplay", &Display::nativeDisplay, rt::Private);
    c.static_field("displays", &Display::displays);
    // Looked up as _mainDisplay, although the C++ field is s_MainDisplay.
    c.static_field("_mainDisplay", &Display::s_MainDisplay, rt::Private);
    c.static_field("onDisplaysUpdated", &Display::onDisplaysUpdated, rt::Private);
    // This entry is what lets EnsureStaticConstructor find and run cctor.
    c.cctor(&Display::cctor);
    c.ctor(rt::overload<void()>(&Display::ctor));
    c.ctor(rt::overload<void(void*)>(&Display::ctor));
    c.method("add_onDisplaysUpdated", &Display::add_onDisplaysUpdated);
    c.method("remove_onDisplaysUpdated", &Display::remove_onDisplaysUpdated);
    c.property("renderingWidth", &Display::get_renderingWidth);
    c.property("renderingHeight", &Display::get_renderingHeight);
    c.property("systemWidth", &Display::get_systemWidth);
    c.property("systemHeight", &Display::get_systemHeight);
    c.property("colorBuffer", &Display::get_colorBuffer).property("depthBuffer", &Display::get_depthBuffer);
    // The only Impl function with a registered name; the others in this class are not in the
    // record.
    c.method("GetRenderingBuffersImpl", &Display::GetRenderingBuffersImpl);
    c.method("Activate", rt::overload<void()>(&Display::Activate));
    c.method("Activate", rt::overload<void(int32_t, int32_t, int32_t)>(&Display::Activate));
    c.method("SetParams", &Display::SetParams);
    c.method("SetRenderingResolution", &Display::SetRenderingResolution);
    c.method("RelativeMouseAt", &Display::RelativeMouseAt);
    c.property("main", &Display::get_main);
    c.method("RecreateDisplayList", &Display::RecreateDisplayList);
    c.method("FireDisplaysUpdated", &Display::FireDisplaysUpdated);
}

OLX_REGISTER_NAMED(PlayerPrefsException, "PlayerPrefsException", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
}

OLX_REGISTER_NAMED(PlayerPrefs, "PlayerPrefs", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("TrySetInt", &PlayerPrefs::TrySetInt).method("TrySetFloat", &PlayerPrefs::TrySetFloat);
    c.method("TrySetSetString", &PlayerPrefs::TrySetSetString);
    c.method("SetInt", &PlayerPrefs::SetInt).method("SetFloat", &PlayerPrefs::SetFloat);
    c.method("SetString", &PlayerPrefs::SetString);
    c.method("GetInt", rt::overload<int32_t(rt::Ref<rt::String>, int32_t)>(&PlayerPrefs::GetInt));
    c.method("GetInt", rt::overload<int32_t(rt::Ref<rt::String>)>(&PlayerPrefs::GetInt));
    c.method("GetFloat", &PlayerPrefs::GetFloat);
    c.method("GetString", rt::overload<rt::Ref<rt::String>(rt::Ref<rt::String>, rt::Ref<rt::String>)>(&PlayerPrefs::GetString));
    c.method("GetString", rt::overload<rt::Ref<rt::String>(rt::Ref<rt::String>)>(&PlayerPrefs::GetString));
    c.method("HasKey", &PlayerPrefs::HasKey).method("DeleteKey", &PlayerPrefs::DeleteKey);
    c.method("TrySave", &PlayerPrefs::TrySave).method("Save", &PlayerPrefs::Save);
}
