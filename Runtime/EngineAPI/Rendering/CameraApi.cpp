/*
 * Connects the managed camera to its native counterpart and registers it together with a quality
 * setting and three enums. Property accessors go straight to internal calls, with enums and
 * booleans converted to integers and rectangles and colours passed by reference. Objects that come
 * back from the engine go through RefOf, which casts them to the expected class. Control also runs
 * the other way: the FireOn methods invoke the static callbacks that game code has set.
 */
#include "Runtime/EngineAPI/Rendering/CameraApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/CameraCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

namespace OlvexEngine
{
namespace
{
// Expands the camera call list into the s_ callables used by the wrappers below.
OLVEX_CAMERA_CALLS(OLVEX_INTERNAL_CALL_SLOT)

template <class T>
rt::Ref<T> RefOf(rt::Object* object)
{
    // T appears only in the return type, so callers have to name it, as in RefOf<Camera>. The cast
    // comes before the typed reference is made because the natives return plain objects.
    return rt::Ref<T>(rt::CastObject<T>(object));
}

void Fire(rt::Ref<CameraCallback> callback, rt::Ref<Camera> camera)
{
    // A callback that nobody has set is null, and the event is then skipped. The callback arrives
    // by value, so a handler that replaces the static field while it runs does not change the
    // reference being invoked here.
    if (callback)
        callback->Invoke(camera);
}
} // namespace

// These definitions are the storage of the three static fields. The registration below passes
// their addresses, so the managed fields and the FireOn methods use the same variables.
rt::Ref<CameraCallback> Camera::onPreCull;
rt::Ref<CameraCallback> Camera::onPreRender;
rt::Ref<CameraCallback> Camera::onPostRender;

// Nothing is cached on this side: each read asks the native again, and each write goes directly to
// it. The simple properties below work alike.
float Camera::get_fieldOfView() { return s_GetFieldOfView(this); }
void Camera::set_fieldOfView(float value) { s_SetFieldOfView(this, value); }
float Camera::get_nearClipPlane() { return s_GetNear(this); }
void Camera::set_nearClipPlane(float value) { s_SetNear(this, value); }
float Camera::get_farClipPlane() { return s_GetFar(this); }
void Camera::set_farClipPlane(float value) { s_SetFar(this, value); }
float Camera::get_orthographicSize() { return s_GetOrthographicSize(this); }
void Camera::set_orthographicSize(float value) { s_SetOrthographicSize(this, value); }
bool Camera::get_orthographic() { return s_GetOrthographic(this); }
void Camera::set_orthographic(bool value) { s_SetOrthographic(this, value ? 1 : 0); }

TransparencySortMode Camera::get_transparencySortMode()
{
    // The cast does not check the range, so an integer without a matching enumerator comes through
    // unchanged.
    return static_cast<TransparencySortMode>(s_GetSortMode(this));
}

void Camera::set_transparencySortMode(TransparencySortMode value)
{
    s_SetSortMode(this, static_cast<int32_t>(value));
}

float Camera::get_depth() { return s_GetDepth(this); }
void Camera::set_depth(float value) { s_SetDepth(this, value); }
int32_t Camera::get_cullingMask() { return s_GetCullingMask(this); }
void Camera::set_cullingMask(int32_t value) { s_SetCullingMask(this, value); }
int32_t Camera::get_eventMask() { return s_GetEventMask(this); }
void Camera::set_eventMask(int32_t value) { s_SetEventMask(this, value); }
// A colour is a struct and goes by reference through the helper, unlike the scalar values above,
// which are passed directly.
void Camera::set_backgroundColor(Color value) { CallByRefSetter(s_SetBackgroundColor, this, value); }
Rect Camera::get_rect() { return CallByRefGetter<Rect>(s_GetRect, this); }
void Camera::set_rect(Rect value) { CallByRefSetter(s_SetRect, this, value); }
Rect Camera::get_pixelRect() { return CallByRefGetter<Rect>(s_GetPixelRect, this); }

rt::Ref<RenderTexture> Camera::get_targetTexture()
{
    // The native hands back a plain object, so the texture type is restored here.
    return RefOf<RenderTexture>(s_GetTargetTexture(this));
}

CameraClearFlags Camera::get_clearFlags() { return static_cast<CameraClearFlags>(s_GetClearFlags(this)); }
void Camera::set_clearFlags(CameraClearFlags value) { s_SetClearFlags(this, static_cast<int32_t>(value)); }

// The conversions pass the camera and a pointer to a copy of the point.
#define OLVEX_CAMERA_CONVERSION(Result, name, slot)                                                                   \
    Result Camera::name(Vector3 position)                                                                           \
    {                                                                                                                \
        return slot(this, &position);                                              \
    }
// Each line defines one member function. The first becomes Vector3
// Camera::WorldToScreenPoint(Vector3 position), which returns s_WorldToScreenPoint(this,
// &position). A new conversion needs a line here and its own entry in the registration; the last
// one differs in returning a Ray.
OLVEX_CAMERA_CONVERSION(Vector3, WorldToScreenPoint, s_WorldToScreenPoint)
OLVEX_CAMERA_CONVERSION(Vector3, WorldToViewportPoint, s_WorldToViewportPoint)
OLVEX_CAMERA_CONVERSION(Vector3, ViewportToWorldPoint, s_ViewportToWorldPoint)
OLVEX_CAMERA_CONVERSION(Vector3, ScreenToWorldPoint, s_ScreenToWorldPoint)
OLVEX_CAMERA_CONVERSION(Vector3, ScreenToViewportPoint, s_ScreenToViewportPoint)
OLVEX_CAMERA_CONVERSION(Ray, ScreenPointToRay, s_ScreenPointToRay)
#undef OLVEX_CAMERA_CONVERSION

rt::Ref<Camera> Camera::get_main() { return RefOf<Camera>(s_GetMain()); }
int32_t Camera::get_allCamerasCount() { return s_GetAllCamerasCount(); }

int32_t Camera::GetAllCameras(rt::Ref<rt::Array<rt::Ref<Camera>>> cameras)
{
    // The caller provides the array, and get_allCamerasCount gives a number to size it by. The
    // argument is not tested here; the raw array pointer goes to the native, whose integer result
    // is returned as it is.
    return s_GetAllCameras(cameras.get());
}

// The static field is read at the moment of firing, so a callback assigned earlier in the same
// frame is already used.
void Camera::FireOnPreCull(rt::Ref<Camera> camera) { Fire(onPreCull, camera); }
void Camera::FireOnPreRender(rt::Ref<Camera> camera) { Fire(onPreRender, camera); }
void Camera::FireOnPostRender(rt::Ref<Camera> camera) { Fire(onPostRender, camera); }

rt::Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    // The ray is passed as the address of the local copy. The closing 0 is a fixed argument that
    // callers cannot choose; the 2D version below has no such argument.
    return RefOf<GameObject>(s_RaycastTry(
        this, &ray, distance, layerMask, 0));
}

rt::Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return RefOf<GameObject>(
        s_RaycastTry2D(this, &ray, distance, layerMask));
}

ColorSpace QualitySettings::get_activeColorSpace() { return static_cast<ColorSpace>(s_GetActiveColorSpace()); }

OLX_REGISTER_ENUM(CameraClearFlags, "CameraClearFlags", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(TransparencySortMode, "TransparencySortMode", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(ColorSpace, "ColorSpace", "OlvexEngine", rt::kEngineImageName);
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Camera, "Camera", "OlvexEngine", rt::kEngineImageName)
{
    using OlvexEngine::Camera;
    c.sealed();
    // Static fields are registered by the address of the variable itself, so no accessor stands
    // between managed code and the callback.
    c.static_field("onPreCull", &Camera::onPreCull);
    c.static_field("onPreRender", &Camera::onPreRender);
    c.static_field("onPostRender", &Camera::onPostRender);
    c.property("fieldOfView", &Camera::get_fieldOfView, &Camera::set_fieldOfView);
    c.property("nearClipPlane", &Camera::get_nearClipPlane, &Camera::set_nearClipPlane);
    c.property("farClipPlane", &Camera::get_farClipPlane, &Camera::set_farClipPlane);
    c.property("orthographicSize", &Camera::get_orthographicSize, &Camera::set_orthographicSize);
    c.property("orthographic", &Camera::get_orthographic, &Camera::set_orthographic);
    c.property("transparencySortMode", &Camera::get_transparencySortMode, &Camera::set_transparencySortMode);
    c.property("clearFlags", &Camera::get_clearFlags, &Camera::set_clearFlags);
    // Exposed as a method because there is a setter but no getter to form a property with.
    c.method("set_backgroundColor", &Camera::set_backgroundColor);
    c.property("depth", &Camera::get_depth, &Camera::set_depth);
    c.property("cullingMask", &Camera::get_cullingMask, &Camera::set_cullingMask);
    c.property("eventMask", &Camera::get_eventMask, &Camera::set_eventMask);
    c.property("rect", &Camera::get_rect, &Camera::set_rect);
    // Registered with a getter alone, which makes it read-only to managed code; targetTexture,
    // main and allCamerasCount follow the same pattern.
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
    // Registering the three FireOn methods lets them be found by name, so that the callbacks can
    // be triggered from outside this class.
    c.method("FireOnPreCull", &Camera::FireOnPreCull);
    c.method("FireOnPreRender", &Camera::FireOnPreRender);
    c.method("FireOnPostRender", &Camera::FireOnPostRender);
    c.method("RaycastTry", &Camera::RaycastTry);
    c.method("RaycastTry2D", &Camera::RaycastTry2D);
}

OLX_REGISTER_NAMED(OlvexEngine::QualitySettings, "QualitySettings", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The value is asked of the native on each read and cannot be set through this property.
    c.property("activeColorSpace", &OlvexEngine::QualitySettings::get_activeColorSpace);
}
