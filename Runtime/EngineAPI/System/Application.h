#pragma once
// The static services game code uses for the application as a whole: OlvexEngine.Application
// (levels, paths, platform, quitting, URLs, frame rate and the log-message callbacks), Time,
// Input with its Touch record, Random, Debug (logging at three levels) and PlayerPrefs.
//
// Nearly every member is an extern wrapper of an internal call. Computed here: the overloads'
// defaults, Debug's levels (0 log, 1 warning, 2 error) and null-message rules, the two log-callback
// chains and their dispatch, and the preference setters' failure rule.
//
// Threads: main thread, except CallLogCallback: once a threaded handler was added the engine calls
// it on whatever thread logged, and only the threaded chain runs off the main thread. The add and
// remove accessors are not synchronised (main thread).
// Failures: the natives' exceptions pass through unchanged. LogWarning and the two-argument
// LogError call ToString on the message without a null test (NullReferenceException before
// anything is logged); SetInt/SetFloat/SetString raise PlayerPrefsException when the store refuses.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstddef>
#include <cstdint>

namespace OlvexEngine
{
class AsyncOperation;

// Log types as the engine's log core hands them over.
enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// (message, stack trace, log type).
inline constexpr const char* kRegisterLogCallbackObsolete =
    "Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.";

using LogCallback = rt::Delegate<void(rt::Ref<rt::String>, rt::Ref<rt::String>, int32_t)>;

class Application : public rt::Object
{
    OLX_CLASS(Application, rt::Object)
public:
    static void add_logMessageReceived(rt::Ref<LogCallback> handler);
    static void remove_logMessageReceived(rt::Ref<LogCallback> handler);
    static void add_logMessageReceivedThreaded(rt::Ref<LogCallback> handler);
    static void remove_logMessageReceivedThreaded(rt::Ref<LogCallback> handler);
    // Deprecated form: replaces the handler this method registered before.
    static void RegisterLogCallback(rt::Ref<LogCallback> handler) { RegisterLogCallback(handler, false); }
    static void RegisterLogCallback(rt::Ref<LogCallback> handler, bool threaded);
    // Called by the engine by name for each logged message while a script callback is defined.
    static void CallLogCallback(rt::Ref<rt::String> message, rt::Ref<rt::String> stackTrace, int32_t type,
                                bool invokedOnMainThread);
    static void SetLogCallbackDefined(bool defined, bool threaded);

    static void Quit();
    static rt::Ref<rt::String> get_loadedLevelName();
    static void LoadLevel(rt::Ref<rt::String> name);
    static rt::Ref<AsyncOperation> LoadLevelAsync(rt::Ref<rt::String> name);
    // Null when the engine knows no such scene, or a data file of it is missing or damaged (the log
    // names which).
    static rt::Ref<AsyncOperation> LoadLevelAsync(rt::Ref<rt::String> name, int32_t index, bool additive,
                                                  bool mustCompleteNextFrame);
    static bool get_isPlaying();
    static bool get_isEditor();
    static int32_t get_platform();
    static rt::Ref<rt::String> get_dataPath();
    static rt::Ref<rt::String> get_streamingAssetsPath();
    static rt::Ref<rt::String> get_persistentDataPath();
    static int32_t get_internetReachability();
    static void OpenURL(rt::Ref<rt::String> url);
    static void set_targetFrameRate(int32_t value);

    static rt::Ref<LogCallback> s_LogCallbackHandler;
    static rt::Ref<LogCallback> s_LogCallbackHandlerThreaded;
    static rt::Ref<LogCallback> s_RegisterLogCallbackHandler;
};

class Time : public rt::Object
{
    OLX_CLASS(Time, rt::Object)
public:
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_timeScale();
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};

// A copy of one record of the engine's touch table, field for field (68 bytes).
struct Touch
{
    OLX_VALUE_TYPE(Touch)
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
    int32_t m_Type;
    float m_Pressure;
    float m_MaximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    int32_t get_tapCount() const { return m_TapCount; }
    int32_t get_phase() const { return m_Phase; }
};
static_assert(sizeof(Touch) == 68);
static_assert(offsetof(Touch, m_Phase) == 36);

// The engine's key codes (the input manager's table; codes 1 to 569). Printable keys are their
// ASCII codes; the joystick blocks hold 20 buttons each, from JoystickButton0 (any joystick) and
// from Joystick<N>Button0.
enum class KeyCode : int32_t
{
    None = 0,
    Backspace = 8, Tab = 9, Clear = 12, Return = 13, Pause = 19, Escape = 27, Space = 32,
    Exclaim = 33, DoubleQuote = 34, Hash = 35, Dollar = 36, Ampersand = 38, Quote = 39, LeftParen = 40,
    RightParen = 41, Asterisk = 42, Plus = 43, Comma = 44, Minus = 45, Period = 46, Slash = 47,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Colon = 58, Semicolon = 59, Less = 60, Equals = 61, Greater = 62, Question = 63, At = 64,
    LeftBracket = 91, Backslash = 92, RightBracket = 93, Caret = 94, Underscore = 95, BackQuote = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod = 266, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter, KeypadEquals,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow, Insert, Home, End, PageUp, PageDown,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    Numlock = 300, CapsLock, ScrollLock, RightShift, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
    RightCommand, LeftCommand, LeftSuper, RightSuper, AltGr, Compose, Help, Print, SysReq, Break, Menu,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
    JoystickButton0 = 330,
    Joystick1Button0 = 350, Joystick2Button0 = 370, Joystick3Button0 = 390, Joystick4Button0 = 410,
    Joystick5Button0 = 430, Joystick6Button0 = 450, Joystick7Button0 = 470, Joystick8Button0 = 490,
    Joystick9Button0 = 510, Joystick10Button0 = 530, Joystick11Button0 = 550, Joystick11Button19 = 569,
};
OLX_DECLARE_ENUM(KeyCode);

class Input : public rt::Object
{
    OLX_CLASS(Input, rt::Object)
public:
    static bool GetKeyInt(int32_t key);
    static bool GetKeyDownInt(int32_t key);
    static bool GetKeyUpInt(int32_t key);
    static bool GetKey(KeyCode key) { return GetKeyInt(static_cast<int32_t>(key)); }
    static bool GetKeyDown(KeyCode key) { return GetKeyDownInt(static_cast<int32_t>(key)); }
    static bool GetKeyUp(KeyCode key) { return GetKeyUpInt(static_cast<int32_t>(key)); }
    // The same for script code holding a code as a number (as the enumeration converts).
    static bool GetKey(int32_t key) { return GetKeyInt(key); }
    static bool GetKeyDown(int32_t key) { return GetKeyDownInt(key); }
    static bool GetKeyUp(int32_t key) { return GetKeyUpInt(key); }
    static float GetAxis(rt::Ref<rt::String> axisName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector3 get_mousePosition();
    static rt::Ref<rt::String> get_inputString();
    static Touch GetTouch(int32_t index);
    static int32_t get_touchCount();
    static void set_imeCompositionMode(int32_t mode);
    static rt::Ref<rt::String> get_compositionString();
    static void set_compositionCursorPos(Vector2 position);
};

class Random : public rt::Object
{
    OLX_CLASS(Random, rt::Object)
public:
    static float Range(float min, float max);
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static float get_value();
};

class Debug : public rt::Object
{
    OLX_CLASS(Debug, rt::Object)
public:
    static void Internal_Log(int32_t level, rt::Ref<rt::String> message, rt::Ref<OlvexEngine::Object> context);
    static void Log(rt::Ref<rt::Object> message);
    static void LogError(rt::Ref<rt::Object> message);
    static void LogError(rt::Ref<rt::Object> message, rt::Ref<OlvexEngine::Object> context);
    static void LogWarning(rt::Ref<rt::Object> message);
    static void LogWarning(rt::Ref<rt::Object> message, rt::Ref<OlvexEngine::Object> context);
    static void DrawLine(Vector3 start, Vector3 end, Color color);
};

using DisplaysUpdatedDelegate = rt::Delegate<void()>;

// A colour or depth buffer of a display or render texture: the texture's instance id (0 for a
// display) and the engine's surface.
struct RenderBuffer
{
    OLX_VALUE_TYPE(RenderBuffer)
    int32_t m_RenderTextureInstanceID;
    void* m_BufferPtr;

    void* GetNativeRenderBufferPtr() const { return m_BufferPtr; }
};
static_assert(offsetof(RenderBuffer, m_BufferPtr) == 8);

// One engine display. The list holds the static constructor's placeholder (handle zero) until the
// engine first calls RecreateDisplayList; the engine calls FireDisplaysUpdated when it changed.
class Display : public rt::Object
{
    OLX_CLASS(Display, rt::Object)
public:
    void* nativeDisplay;

    void ctor() { nativeDisplay = nullptr; }
    void ctor(void* handle) { nativeDisplay = handle; }
    static void cctor();

    static void add_onDisplaysUpdated(rt::Ref<DisplaysUpdatedDelegate> handler);
    static void remove_onDisplaysUpdated(rt::Ref<DisplaysUpdatedDelegate> handler);
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void Activate() { ActivateDisplayImpl(nativeDisplay, 0, 0, 60); }
    void Activate(int32_t width, int32_t height, int32_t refreshRate)
    {
        ActivateDisplayImpl(nativeDisplay, width, height, refreshRate);
    }
    void SetParams(int32_t width, int32_t height, int32_t x, int32_t y) { SetParamsImpl(nativeDisplay, width, height, x, y); }
    void SetRenderingResolution(int32_t width, int32_t height) { SetRenderingResolutionImpl(nativeDisplay, width, height); }
    // (relative x, relative y, the display the call answers), all as floats.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static rt::Ref<Display> get_main();
    // Called by the engine by name with its display handles.
    static void RecreateDisplayList(rt::Ref<rt::Array<void*>> nativeDisplays);
    static void FireDisplaysUpdated();

    static void GetRenderingExtImpl(void* display, int32_t* width, int32_t* height);
    static void GetSystemExtImpl(void* display, int32_t* width, int32_t* height);
    static void GetRenderingBuffersImpl(void* display, RenderBuffer* color, RenderBuffer* depth);
    static void ActivateDisplayImpl(void* display, int32_t width, int32_t height, int32_t refreshRate);
    static void SetParamsImpl(void* display, int32_t width, int32_t height, int32_t x, int32_t y);
    static void SetRenderingResolutionImpl(void* display, int32_t width, int32_t height);
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY);

    static rt::Ref<rt::Array<rt::Ref<Display>>> displays;
    static rt::Ref<Display> s_MainDisplay;
    static rt::Ref<DisplaysUpdatedDelegate> onDisplaysUpdated;
};

// The text Log and the one-argument LogError log for a null message.
inline constexpr const char* kNullLogMessage = "Null";

class PlayerPrefsException : public sys::Exception
{
    OLX_CLASS(PlayerPrefsException, sys::Exception)
};

class PlayerPrefs : public rt::Object
{
    OLX_CLASS(PlayerPrefs, rt::Object)
public:
    static bool TrySetInt(rt::Ref<rt::String> key, int32_t value);
    static bool TrySetFloat(rt::Ref<rt::String> key, float value);
    static bool TrySetSetString(rt::Ref<rt::String> key, rt::Ref<rt::String> value);
    static void SetInt(rt::Ref<rt::String> key, int32_t value);
    static void SetFloat(rt::Ref<rt::String> key, float value);
    static void SetString(rt::Ref<rt::String> key, rt::Ref<rt::String> value);
    static int32_t GetInt(rt::Ref<rt::String> key, int32_t defaultValue);
    static int32_t GetInt(rt::Ref<rt::String> key) { return GetInt(key, 0); }
    static float GetFloat(rt::Ref<rt::String> key, float defaultValue);
    static rt::Ref<rt::String> GetString(rt::Ref<rt::String> key, rt::Ref<rt::String> defaultValue);
    static rt::Ref<rt::String> GetString(rt::Ref<rt::String> key);
    static bool HasKey(rt::Ref<rt::String> key);
    static void DeleteKey(rt::Ref<rt::String> key);
    // Writes the preferences to disk now (they are otherwise written when the player pauses or
    // stops); false, reported by the store, when the write failed. Save raises
    // PlayerPrefsException then.
    static bool TrySave();
    static void Save();
};

inline constexpr const char* kPlayerPrefsRefusedMessage = "Could not store preference value";
inline constexpr const char* kPlayerPrefsNotSavedMessage = "Could not save the preferences";
} // namespace OlvexEngine
