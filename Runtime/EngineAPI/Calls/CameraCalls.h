#pragma once
// The internal calls behind Camera and QualitySettings (CameraApi.cpp): one row each, with the
// wrapper's signature text and the native's type. CameraApi.cpp makes its slots from the rows and
// every native registers against its row's key (namespace camera_calls), so a native of another
// type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_CAMERA_CALLS(X)                                                                                        \
    X(GetFieldOfView, "OlvexEngine.Camera::get_fieldOfView()", float(rt::Object*))                                   \
    X(SetFieldOfView, "OlvexEngine.Camera::set_fieldOfView(System.Single)", void(rt::Object*, float))                \
    X(GetNear, "OlvexEngine.Camera::get_nearClipPlane()", float(rt::Object*))                                        \
    X(SetNear, "OlvexEngine.Camera::set_nearClipPlane(System.Single)", void(rt::Object*, float))                     \
    X(GetFar, "OlvexEngine.Camera::get_farClipPlane()", float(rt::Object*))                                          \
    X(SetFar, "OlvexEngine.Camera::set_farClipPlane(System.Single)", void(rt::Object*, float))                       \
    X(GetOrthographicSize, "OlvexEngine.Camera::get_orthographicSize()", float(rt::Object*))                         \
    X(SetOrthographicSize, "OlvexEngine.Camera::set_orthographicSize(System.Single)", void(rt::Object*, float))      \
    X(GetOrthographic, "OlvexEngine.Camera::get_orthographic()", bool(rt::Object*))                                  \
    X(SetOrthographic, "OlvexEngine.Camera::set_orthographic(System.Boolean)", void(rt::Object*, int32_t))           \
    X(GetSortMode, "OlvexEngine.Camera::get_transparencySortMode()", int32_t(rt::Object*))                           \
    X(SetSortMode, "OlvexEngine.Camera::set_transparencySortMode(OlvexEngine.TransparencySortMode)", void(rt::Object*, int32_t)) \
    X(GetDepth, "OlvexEngine.Camera::get_depth()", float(rt::Object*))                                               \
    X(SetDepth, "OlvexEngine.Camera::set_depth(System.Single)", void(rt::Object*, float))                            \
    X(GetCullingMask, "OlvexEngine.Camera::get_cullingMask()", int32_t(rt::Object*))                                 \
    X(SetCullingMask, "OlvexEngine.Camera::set_cullingMask(System.Int32)", void(rt::Object*, int32_t))               \
    X(GetEventMask, "OlvexEngine.Camera::get_eventMask()", int32_t(rt::Object*))                                     \
    X(SetEventMask, "OlvexEngine.Camera::set_eventMask(System.Int32)", void(rt::Object*, int32_t))                   \
    X(SetBackgroundColor, "OlvexEngine.Camera::INTERNAL_set_backgroundColor(OlvexEngine.Color&)", void(rt::Object*, const OlvexEngine::Color*)) \
    X(GetRect, "OlvexEngine.Camera::INTERNAL_get_rect(OlvexEngine.Rect&)", void(rt::Object*, OlvexEngine::Rect*))    \
    X(SetRect, "OlvexEngine.Camera::INTERNAL_set_rect(OlvexEngine.Rect&)", void(rt::Object*, const OlvexEngine::Rect*)) \
    X(GetPixelRect, "OlvexEngine.Camera::INTERNAL_get_pixelRect(OlvexEngine.Rect&)", void(rt::Object*, OlvexEngine::Rect*)) \
    X(GetTargetTexture, "OlvexEngine.Camera::get_targetTexture()", rt::Object*(rt::Object*))                         \
    X(GetClearFlags, "OlvexEngine.Camera::get_clearFlags()", int32_t(rt::Object*))                                   \
    X(SetClearFlags, "OlvexEngine.Camera::set_clearFlags(OlvexEngine.CameraClearFlags)", void(rt::Object*, int32_t)) \
    X(WorldToScreenPoint, "OlvexEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, const OlvexEngine::Vector3*)) \
    X(WorldToViewportPoint, "OlvexEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, const OlvexEngine::Vector3*)) \
    X(ViewportToWorldPoint, "OlvexEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, const OlvexEngine::Vector3*)) \
    X(ScreenToWorldPoint, "OlvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, const OlvexEngine::Vector3*)) \
    X(ScreenToViewportPoint, "OlvexEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)", OlvexEngine::Vector3(rt::Object*, const OlvexEngine::Vector3*)) \
    X(ScreenPointToRay, "OlvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OlvexEngine.Camera,OlvexEngine.Vector3&)", OlvexEngine::Ray(rt::Object*, const OlvexEngine::Vector3*)) \
    X(GetMain, "OlvexEngine.Camera::get_main()", rt::Object*())                                                      \
    X(GetAllCamerasCount, "OlvexEngine.Camera::get_allCamerasCount()", int32_t())                                    \
    X(GetAllCameras, "OlvexEngine.Camera::GetAllCameras(OlvexEngine.Camera[])", int32_t(rt::Object*))                \
    X(RaycastTry, "OlvexEngine.Camera::INTERNAL_CALL_RaycastTry(OlvexEngine.Camera,OlvexEngine.Ray&,System.Single,System.Int32,OlvexEngine.QueryTriggerInteraction)", rt::Object*(rt::Object*, const OlvexEngine::Ray*, float, int32_t, int32_t)) \
    X(RaycastTry2D, "OlvexEngine.Camera::INTERNAL_CALL_RaycastTry2D(OlvexEngine.Camera,OlvexEngine.Ray&,System.Single,System.Int32)", rt::Object*(rt::Object*, const OlvexEngine::Ray*, float, int32_t)) \
    X(GetActiveColorSpace, "OlvexEngine.QualitySettings::get_activeColorSpace()", int32_t())

namespace camera_calls
{
OLVEX_CAMERA_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
