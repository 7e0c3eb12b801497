/*
 * Forwards the camera's properties, coordinate conversions, camera listing and ray tests to native
 * code, and registers them by name. A forwarding method picks the slot with its native's signature
 * text and calls it through Get or a by-reference helper, passing the camera where one is needed.
 * Natives that return a plain object have the result cast and wrapped before it leaves. The three
 * render callbacks are the exception: they are static state held here and invoked directly,
 * without a slot. A new member needs a slot, a wrapper and an entry in the registration at the
 * end.
 */
#include "Runtime/EngineAPI/CameraApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/TextureApi.h"

namespace OlvexEngine
{
namespace
{
// Adjacent string literals join, so s_GetDepth is built from "OlvexEngine.Camera::get_depth()".
// The semicolon is part of the macro, which is why its uses have none. The QualitySettings slot is
// written out in full after the #undef because its class prefix differs.
#define OLVEX_CAMERA_SLOT(var, member) InternalCallSlot var("OlvexEngine.Camera::" member);
// Parameter types are part of the text, so a changed native parameter means a new string here as
// well as a new type at the call. A slot is given text alone; the function type is stated later,
// in Get, and has to be kept in step by hand.
OLVEX_CAMERA_SLOT(s_GetFieldOfView, "get_fieldOfView()")
OLVEX_CAMERA_SLOT(s_SetFieldOfView, "set_fieldOfView(System.Single)")
OLVEX_CAMERA_SLOT(s_GetNear, "get_nearClipPlane()")
OLVEX_CAMERA_SLOT(s_SetNear, "set_nearClipPlane(System.Single)")
OLVEX_CAMERA_SLOT(s_GetFar, "get_farClipPlane()")
OLVEX_CAMERA_SLOT(s_SetFar, "set_farClipPlane(System.Single)")
OLVEX_CAMERA_SLOT(s_GetOrthographicSize, "get_orthographicSize()")
OLVEX_CAMERA_SLOT(s_SetOrthographicSize, "set_orthographicSize(System.Single)")
OLVEX_CAMERA_SLOT(s_GetOrthographic, "get_orthographic()")
OLVEX_CAMERA_SLOT(s_SetOrthographic, "set_orthographic(System.Boolean)")
OLVEX_CAMERA_SLOT(s_GetSortMode, "get_transparencySortMode()")
OLVEX_CAMERA_SLOT(s_SetSortMode, "set_transparencySortMode(OlvexEngine.TransparencySortMode)")
OLVEX_CAMERA_SLOT(s_GetDepth, "get_depth()")
OLVEX_CAMERA_SLOT(s_SetDepth, "set_depth(System.Single)")
OLVEX_CAMERA_SLOT(s_GetCullingMask, "get_cullingMask()")
OLVEX_CAMERA_SLOT(s_SetCullingMask, "set_cullingMask(System.Int32)")
OLVEX_CAMERA_SLOT(s_GetEventMask, "get_eventMask()")
OLVEX_CAMERA_SLOT(s_SetEventMask, "set_eventMask(System.Int32)")
OLVEX_CAMERA_SLOT(s_SetBackgroundColor, "INTERNAL_set_backgroundColor(OlvexEngine.Color&)")
OLVEX_CAMERA_SLOT(s_GetRect, "INTERNAL_get_rect(OlvexEngine.Rect&)")
OLVEX_CAMERA_SLOT(s_SetRect, "INTERNAL_set_rect(OlvexEngine.Rect&)")
OLVEX_CAMERA_SLOT(s_GetPixelRect, "INTERNAL_get_pixelRect(OlvexEngine.Rect&)")
OLVEX_CAMERA_SLOT(s_GetTargetTexture, "get_targetTexture()")
OLVEX_CAMERA_SLOT(s_GetClearFlags, "get_clearFlags()")
OLVEX_CAMERA_SLOT(s_SetClearFlags, "set_clearFlags(OlvexEngine.CameraClearFlags)")
OLVEX_CAMERA_SLOT(s_WorldToScreenPoint, "INTERNAL_CALL_WorldToScreenPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)")
OLVEX_CAMERA_SLOT(s_WorldToViewportPoint, "INTERNAL_CALL_WorldToViewportPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)")
OLVEX_CAMERA_SLOT(s_ViewportToWorldPoint, "INTERNAL_CALL_ViewportToWorldPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)")
OLVEX_CAMERA_SLOT(s_ScreenToWorldPoint, "INTERNAL_CALL_ScreenToWorldPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)")
OLVEX_CAMERA_SLOT(s_ScreenToViewportPoint, "INTERNAL_CALL_ScreenToViewportPoint(OlvexEngine.Camera,OlvexEngine.Vector3&)")
OLVEX_CAMERA_SLOT(s_ScreenPointToRay, "INTERNAL_CALL_ScreenPointToRay(OlvexEngine.Camera,OlvexEngine.Vector3&)")
OLVEX_CAMERA_SLOT(s_GetMain, "get_main()")
OLVEX_CAMERA_SLOT(s_GetAllCamerasCount, "get_allCamerasCount()")
OLVEX_CAMERA_SLOT(s_GetAllCameras, "GetAllCameras(OlvexEngine.Camera[])")
OLVEX_CAMERA_SLOT(s_RaycastTry, "INTERNAL_CALL_RaycastTry(OlvexEngine.Camera,OlvexEngine.Ray&,System.Single,"
                                "System.Int32,OlvexEngine.QueryTriggerInteraction)")
OLVEX_CAMERA_SLOT(s_RaycastTry2D,
                  "INTERNAL_CALL_RaycastTry2D(OlvexEngine.Camera,OlvexEngine.Ray&,System.Single,System.Int32)")
#undef OLVEX_CAMERA_SLOT
InternalCallSlot s_GetActiveColorSpace("OlvexEngine.QualitySettings::get_activeColorSpace()");

// The natives used with this return a plain rt::Object*, so the cast to T happens here, before the
// caller gets a typed handle. What a null or an object of another type yields is up to
// rt::CastObject.
template <class T>
rt::Ref<T> RefOf(rt::Object* object)
{
    return rt::Ref<T>(rt::CastObject<T>(object));
}

// An unset callback is skipped, so the FireOn methods can be called with no listener. The callback
// arrives by value, so a listener that assigns the static field during the call does not change
// the one being invoked.
void Fire(rt::Ref<CameraCallback> callback, rt::Ref<Camera> camera)
{
    if (callback)
        callback->Invoke(camera);
}
} // namespace

// These are shared by all cameras, not held per camera; a listener tells cameras apart by the
// argument it receives.
rt::Ref<CameraCallback> Camera::onPreCull;
rt::Ref<CameraCallback> Camera::onPreRender;
rt::Ref<CameraCallback> Camera::onPostRender;

float Camera::get_fieldOfView() { return s_GetFieldOfView.Get<float(Camera*)>()(this); }
void Camera::set_fieldOfView(float value) { s_SetFieldOfView.Get<void(Camera*, float)>()(this, value); }
float Camera::get_nearClipPlane() { return s_GetNear.Get<float(Camera*)>()(this); }
void Camera::set_nearClipPlane(float value) { s_SetNear.Get<void(Camera*, float)>()(this, value); }
float Camera::get_farClipPlane() { return s_GetFar.Get<float(Camera*)>()(this); }
void Camera::set_farClipPlane(float value) { s_SetFar.Get<void(Camera*, float)>()(this, value); }
float Camera::get_orthographicSize() { return s_GetOrthographicSize.Get<float(Camera*)>()(this); }
void Camera::set_orthographicSize(float value) { s_SetOrthographicSize.Get<void(Camera*, float)>()(this, value); }
bool Camera::get_orthographic() { return s_GetOrthographic.Get<bool(Camera*)>()(this); }
// The native takes the flag as a 32-bit integer, so true goes as 1 and false as 0, while the
// getter reads a bool back.
void Camera::set_orthographic(bool value) { s_SetOrthographic.Get<void(Camera*, int32_t)>()(this, value ? 1 : 0); }

TransparencySortMode Camera::get_transparencySortMode()
{
    return s_GetSortMode.Get<TransparencySortMode(Camera*)>()(this);
}

// The enum itself stands in the function type, unlike the Boolean setter above, so its underlying
// type decides the width of the argument. The clearFlags pair works the same way.
void Camera::set_transparencySortMode(TransparencySortMode value)
{
    s_SetSortMode.Get<void(Camera*, TransparencySortMode)>()(this, value);
}

float Camera::get_depth() { return s_GetDepth.Get<float(Camera*)>()(this); }
void Camera::set_depth(float value) { s_SetDepth.Get<void(Camera*, float)>()(this, value); }
int32_t Camera::get_cullingMask() { return s_GetCullingMask.Get<int32_t(Camera*)>()(this); }
void Camera::set_cullingMask(int32_t value) { s_SetCullingMask.Get<void(Camera*, int32_t)>()(this, value); }
int32_t Camera::get_eventMask() { return s_GetEventMask.Get<int32_t(Camera*)>()(this); }
void Camera::set_eventMask(int32_t value) { s_SetEventMask.Get<void(Camera*, int32_t)>()(this, value); }
void Camera::set_backgroundColor(Color value) { CallByRefSetter(s_SetBackgroundColor, this, value); }
// The slot text has a Rect& parameter in place of a returned value, and the helper turns that back
// into a plain return. Its template argument has to match the struct named in the slot text.
Rect Camera::get_rect() { return CallByRefGetter<Rect>(s_GetRect, this); }
void Camera::set_rect(Rect value) { CallByRefSetter(s_SetRect, this, value); }
Rect Camera::get_pixelRect() { return CallByRefGetter<Rect>(s_GetPixelRect, this); }

rt::Ref<RenderTexture> Camera::get_targetTexture()
{
    return RefOf<RenderTexture>(s_GetTargetTexture.Get<rt::Object*(Camera*)>()(this));
}

CameraClearFlags Camera::get_clearFlags() { return s_GetClearFlags.Get<CameraClearFlags(Camera*)>()(this); }
void Camera::set_clearFlags(CameraClearFlags value) { s_SetClearFlags.Get<void(Camera*, CameraClearFlags)>()(this, value); }

// The conversions pass the camera and a pointer to a copy of the point.
#define OLVEX_CAMERA_CONVERSION(Result, name, slot)                                                                   \
    Result Camera::name(Vector3 position)                                                                           \
    {                                                                                                                \
        return slot.Get<Result(Camera*, Vector3*)>()(this, &position);                                              \
    }
// Five of the six generated methods return a Vector3 and the last a Ray. Unlike in get_rect, the
// result is the native's own return value. The pointer leads to the by-value parameter, so it is
// valid just for the call, and a write through it would not reach the caller's point.
OLVEX_CAMERA_CONVERSION(Vector3, WorldToScreenPoint, s_WorldToScreenPoint)
OLVEX_CAMERA_CONVERSION(Vector3, WorldToViewportPoint, s_WorldToViewportPoint)
OLVEX_CAMERA_CONVERSION(Vector3, ViewportToWorldPoint, s_ViewportToWorldPoint)
OLVEX_CAMERA_CONVERSION(Vector3, ScreenToWorldPoint, s_ScreenToWorldPoint)
OLVEX_CAMERA_CONVERSION(Vector3, ScreenToViewportPoint, s_ScreenToViewportPoint)
OLVEX_CAMERA_CONVERSION(Ray, ScreenPointToRay, s_ScreenPointToRay)
#undef OLVEX_CAMERA_CONVERSION

rt::Ref<Camera> Camera::get_main() { return RefOf<Camera>(s_GetMain.Get<rt::Object*()>()()); }
int32_t Camera::get_allCamerasCount() { return s_GetAllCamerasCount.Get<int32_t()>()(); }

// The caller supplies the array, and the native's number is returned unchanged. Null and the
// array's length are left to the native; get_allCamerasCount gives a number to size the array by
// beforehand.
int32_t Camera::GetAllCameras(rt::Ref<rt::Array<rt::Ref<Camera>>> cameras)
{
    return s_GetAllCameras.Get<int32_t(rt::Object*)>()(cameras.get());
}

void Camera::FireOnPreCull(rt::Ref<Camera> camera) { Fire(onPreCull, camera); }
void Camera::FireOnPreRender(rt::Ref<Camera> camera) { Fire(onPreRender, camera); }
void Camera::FireOnPostRender(rt::Ref<Camera> camera) { Fire(onPostRender, camera); }

rt::Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    // The trailing 0 fills the QueryTriggerInteraction parameter named in the slot text, so
    // callers cannot choose it. With the camera in front, the method's three arguments become
    // five.
    return RefOf<GameObject>(s_RaycastTry.Get<rt::Object*(Camera*, Ray*, float, int32_t, int32_t)>()(
        this, &ray, distance, layerMask, 0));
}

rt::Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    // The 2D signature has no trigger parameter, so four arguments go to the native; a trailing 0
    // as in RaycastTry would no longer match the slot text.
    return RefOf<GameObject>(
        s_RaycastTry2D.Get<rt::Object*(Camera*, Ray*, float, int32_t)>()(this, &ray, distance, layerMask));
}

ColorSpace QualitySettings::get_activeColorSpace() { return s_GetActiveColorSpace.Get<ColorSpace()>()(); }

// The enum registrations sit inside the namespace, so their type names need no prefix; the class
// registrations below stand outside it and spell out OlvexEngine::.
OLX_REGISTER_ENUM(CameraClearFlags, "CameraClearFlags", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(TransparencySortMode, "TransparencySortMode", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(ColorSpace, "ColorSpace", "OlvexEngine", rt::kEngineImageName);
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Camera, "Camera", "OlvexEngine", rt::kEngineImageName)
{
    using OlvexEngine::Camera;
    c.sealed();
    // The address of the static is handed over, so the registered field is the same one that
    // FireOnPreCull reads.
    c.static_field("onPreCull", &Camera::onPreCull);
    c.static_field("onPreRender", &Camera::onPreRender);
    c.static_field("onPostRender", &Camera::onPostRender);
    // One entry covers both accessors, and its name drops their get_ and set_ prefixes.
    c.property("fieldOfView", &Camera::get_fieldOfView, &Camera::set_fieldOfView);
    c.property("nearClipPlane", &Camera::get_nearClipPlane, &Camera::set_nearClipPlane);
    c.property("farClipPlane", &Camera::get_farClipPlane, &Camera::set_farClipPlane);
    c.property("orthographicSize", &Camera::get_orthographicSize, &Camera::set_orthographicSize);
    c.property("orthographic", &Camera::get_orthographic, &Camera::set_orthographic);
    c.property("transparencySortMode", &Camera::get_transparencySortMode, &Camera::set_transparencySortMode);
    c.property("clearFlags", &Camera::get_clearFlags, &Camera::set_clearFlags);
    // There is no getter for this colour here, so the setter is registered as a method under its
    // full accessor name instead of as a property.
    c.method("set_backgroundColor", &Camera::set_backgroundColor);
    c.property("depth", &Camera::get_depth, &Camera::set_depth);
    c.property("cullingMask", &Camera::get_cullingMask, &Camera::set_cullingMask);
    c.property("eventMask", &Camera::get_eventMask, &Camera::set_eventMask);
    c.property("rect", &Camera::get_rect, &Camera::set_rect);
    // With a getter alone the property has no registered setter; targetTexture, main and
    // allCamerasCount are the same.
    c.property("pixelRect", &Camera::get_pixelRect);
    c.property("targetTexture", &Camera::get_targetTexture);
    c.property("main", &Camera::get_main);
    c.property("allCamerasCount", &Camera::get_allCamerasCount);
    c.method("WorldToScreenPoint", &Camera::WorldToScreenPoint);
    c.method("WorldToViewportPoint", &Camera::WorldToViewportPoint);
    c.method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint);
    c.method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);
    c.method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint);
    c.method("ScreenPointToRay", &Camera::ScreenPointToRay);
    c.method("GetAllCameras", &Camera::GetAllCameras);
    c.method("FireOnPreCull", &Camera::FireOnPreCull);
    c.method("FireOnPreRender", &Camera::FireOnPreRender);
    c.method("FireOnPostRender", &Camera::FireOnPostRender);
    c.method("RaycastTry", &Camera::RaycastTry);
    c.method("RaycastTry2D", &Camera::RaycastTry2D);
}

OLX_REGISTER_NAMED(OlvexEngine::QualitySettings, "QualitySettings", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("activeColorSpace", &OlvexEngine::QualitySettings::get_activeColorSpace);
}
