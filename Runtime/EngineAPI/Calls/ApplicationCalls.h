#pragma once
// The internal calls behind Application, Time, Input, Random, Debug, Display and PlayerPrefs
// (Application.cpp): one row each, with the wrapper's signature text and the native's type.
// Application.cpp makes its slots from the rows and every native registers against its row's key
// (namespace application_calls), so a native of another type than the wrapper calls does not
// compile.
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_APPLICATION_CALLS(X)                                                                                \
    X(SetLogCallbackDefined, "OlvexEngine.Application::SetLogCallbackDefined(System.Boolean,System.Boolean)", void(int32_t, int32_t)) \
    X(Quit, "OlvexEngine.Application::Quit()", void())                                                            \
    X(LoadedLevelName, "OlvexEngine.Application::get_loadedLevelName()", rt::String*())                           \
    X(LoadLevelAsync, "OlvexEngine.Application::LoadLevelAsync(System.String,System.Int32,System.Boolean,System.Boolean)", OlvexEngine::AsyncOperation*(rt::String*, int32_t, int32_t, int32_t)) \
    X(ApplicationIsPlaying, "OlvexEngine.Application::get_isPlaying()", int32_t())                                \
    X(IsEditor, "OlvexEngine.Application::get_isEditor()", int32_t())                                             \
    X(Platform, "OlvexEngine.Application::get_platform()", int32_t())                                             \
    X(DataPath, "OlvexEngine.Application::get_dataPath()", rt::String*())                                         \
    X(StreamingAssetsPath, "OlvexEngine.Application::get_streamingAssetsPath()", rt::String*())                   \
    X(PersistentDataPath, "OlvexEngine.Application::get_persistentDataPath()", rt::String*())                     \
    X(InternetReachability, "OlvexEngine.Application::get_internetReachability()", int32_t())                     \
    X(OpenURL, "OlvexEngine.Application::OpenURL(System.String)", void(rt::String*))                              \
    X(SetTargetFrameRate, "OlvexEngine.Application::set_targetFrameRate(System.Int32)", void(int32_t))            \
    X(Time, "OlvexEngine.Time::get_time()", float())                                                              \
    X(DeltaTime, "OlvexEngine.Time::get_deltaTime()", float())                                                    \
    X(UnscaledTime, "OlvexEngine.Time::get_unscaledTime()", float())                                              \
    X(UnscaledDeltaTime, "OlvexEngine.Time::get_unscaledDeltaTime()", float())                                    \
    X(TimeScale, "OlvexEngine.Time::get_timeScale()", float())                                                    \
    X(FrameCount, "OlvexEngine.Time::get_frameCount()", int32_t())                                                \
    X(RealtimeSinceStartup, "OlvexEngine.Time::get_realtimeSinceStartup()", float())                              \
    X(GetKeyInt, "OlvexEngine.Input::GetKeyInt(System.Int32)", int32_t(int32_t))                                  \
    X(GetKeyDownInt, "OlvexEngine.Input::GetKeyDownInt(System.Int32)", int32_t(int32_t))                          \
    X(GetKeyUpInt, "OlvexEngine.Input::GetKeyUpInt(System.Int32)", int32_t(int32_t))                              \
    X(GetAxis, "OlvexEngine.Input::GetAxis(System.String)", float(rt::String*))                                   \
    X(GetMouseButton, "OlvexEngine.Input::GetMouseButton(System.Int32)", int32_t(int32_t))                        \
    X(GetMouseButtonDown, "OlvexEngine.Input::GetMouseButtonDown(System.Int32)", int32_t(int32_t))                \
    X(GetMouseButtonUp, "OlvexEngine.Input::GetMouseButtonUp(System.Int32)", int32_t(int32_t))                    \
    X(MousePosition, "OlvexEngine.Input::INTERNAL_get_mousePosition(OlvexEngine.Vector3&)", void(OlvexEngine::Vector3*)) \
    X(InputString, "OlvexEngine.Input::get_inputString()", rt::String*())                                         \
    X(GetTouch, "OlvexEngine.Input::GetTouch(System.Int32)", OlvexEngine::Touch(int32_t))                         \
    X(TouchCount, "OlvexEngine.Input::get_touchCount()", int32_t())                                               \
    X(SetImeCompositionMode, "OlvexEngine.Input::set_imeCompositionMode(OlvexEngine.IMECompositionMode)", void(int32_t)) \
    X(CompositionString, "OlvexEngine.Input::get_compositionString()", rt::String*())                             \
    X(SetCompositionCursorPos, "OlvexEngine.Input::INTERNAL_set_compositionCursorPos(OlvexEngine.Vector2&)", void(OlvexEngine::Vector2*)) \
    X(Range, "OlvexEngine.Random::Range(System.Single,System.Single)", float(float, float))                       \
    X(RandomRangeInt, "OlvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", int32_t(int32_t, int32_t)) \
    X(Value, "OlvexEngine.Random::get_value()", float())                                                          \
    X(InternalLog, "OlvexEngine.Debug::Internal_Log(System.Int32,System.String,OlvexEngine.Object)", void(int32_t, rt::String*, OlvexEngine::Object*)) \
    X(ApplicationDrawLine, "OlvexEngine.Debug::INTERNAL_CALL_DrawLine(OlvexEngine.Vector3&,OlvexEngine.Vector3&,OlvexEngine.Color&,System.Single,System.Boolean)", void(OlvexEngine::Vector3*, OlvexEngine::Vector3*, OlvexEngine::Color*, float, int32_t)) \
    X(GetRenderingExt, "OlvexEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)", void(void*, int32_t*, int32_t*)) \
    X(GetSystemExt, "OlvexEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)", void(void*, int32_t*, int32_t*)) \
    X(GetRenderingBuffers, "OlvexEngine.Display::GetRenderingBuffersImpl(System.IntPtr,OlvexEngine.RenderBuffer&,OlvexEngine.RenderBuffer&)", void(void*, OlvexEngine::RenderBuffer*, OlvexEngine::RenderBuffer*)) \
    X(ActivateDisplay, "OlvexEngine.Display::ActivateDisplayImpl(System.IntPtr,System.Int32,System.Int32,System.Int32)", void(void*, int32_t, int32_t, int32_t)) \
    X(SetParams, "OlvexEngine.Display::SetParamsImpl(System.IntPtr,System.Int32,System.Int32,System.Int32,System.Int32)", void(void*, int32_t, int32_t, int32_t, int32_t)) \
    X(SetRenderingResolution, "OlvexEngine.Display::SetRenderingResolutionImpl(System.IntPtr,System.Int32,System.Int32)", void(void*, int32_t, int32_t)) \
    X(RelativeMouseAt, "OlvexEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)", int32_t(int32_t, int32_t, int32_t*, int32_t*)) \
    X(TrySetInt, "OlvexEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", bool(rt::String*, int32_t))    \
    X(TrySetFloat, "OlvexEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)", bool(rt::String*, float)) \
    X(TrySetString, "OlvexEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", bool(rt::String*, rt::String*)) \
    X(GetInt, "OlvexEngine.PlayerPrefs::GetInt(System.String,System.Int32)", int32_t(rt::String*, int32_t))       \
    X(GetFloat, "OlvexEngine.PlayerPrefs::GetFloat(System.String,System.Single)", float(rt::String*, float))      \
    X(GetString, "OlvexEngine.PlayerPrefs::GetString(System.String,System.String)", rt::String*(rt::String*, rt::String*)) \
    X(HasKey, "OlvexEngine.PlayerPrefs::HasKey(System.String)", bool(rt::String*))                                \
    X(DeleteKey, "OlvexEngine.PlayerPrefs::DeleteKey(System.String)", void(rt::String*))                        \
    X(TrySave, "OlvexEngine.PlayerPrefs::TrySave()", bool())

namespace application_calls
{
OLVEX_APPLICATION_CALLS(OLVEX_INTERNAL_CALL_KEY)
}

namespace application_calls
{
// Natives no wrapper of this tree calls yet, typed all the same.
inline constexpr InternalCall<int32_t()> GetTargetFrameRate{"OlvexEngine.Application::get_targetFrameRate()"};
}
