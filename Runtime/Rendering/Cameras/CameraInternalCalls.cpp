/*
 * Exposes native cameras, screen values and the colour space to managed code through one table of
 * call names and function pointers, which is registered in a single step. A camera call first
 * turns its managed object into a Camera reference through Self, then forwards to that Camera,
 * converting vectors, rectangles and rays between managed and native types on the way. Camera
 * listings are read from CameraRegistry, and both ray queries pass through TryRay to a physics
 * module. The functions keep no state of their own between calls.
 */
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/Calls/CameraCalls.h"
#include "Runtime/EngineAPI/Calls/ScreenCalls.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <cmath>
#include <iterator>

namespace
{
using ManagedCamera = OlvexEngine::Camera;

// Resolves the managed object afresh on each call, and the reference is used only within that
// call, so no native camera pointer is kept between calls from script. The raise happens here,
// before any Camera method runs.
Camera& Self(rt::Object* self) { return NativeObjectOrThrow<Camera>(self); }

// Managed and native vectors are separate types, so points are copied field by field in both
// directions and no shared memory layout is assumed.
Vector3f ToNative(const OlvexEngine::Vector3& v) { return Vector3f(v.x, v.y, v.z); }
OlvexEngine::Vector3 ToManaged(const Vector3f& v) { return OlvexEngine::Vector3{v.x, v.y, v.z}; }

float GetFieldOfView(rt::Object* self) { return Self(self).GetFieldOfView(); }
void SetFieldOfView(rt::Object* self, float value) { Self(self).SetFieldOfView(value); }
float GetNear(rt::Object* self) { return Self(self).GetNear(); }
void SetNear(rt::Object* self, float value) { Self(self).SetNear(value); }
float GetFar(rt::Object* self) { return Self(self).GetFar(); }
void SetFar(rt::Object* self, float value) { Self(self).SetFar(value); }
float GetOrthographicSize(rt::Object* self) { return Self(self).GetOrthographicSize(); }
void SetOrthographicSize(rt::Object* self, float value) { Self(self).SetOrthographicSize(value); }
bool GetOrthographic(rt::Object* self) { return Self(self).GetOrthographic(); }
// The flag arrives as a 32-bit integer and every non-zero value counts as true: 1, 2 and -1 switch
// orthographic on, only 0 switches it off.
void SetOrthographic(rt::Object* self, int32_t value) { Self(self).SetOrthographic(value != 0); }
int32_t GetTransparencySortMode(rt::Object* self) { return Self(self).GetTransparencySortMode(); }
void SetTransparencySortMode(rt::Object* self, int32_t value) { Self(self).SetTransparencySortMode(value); }
float GetDepth(rt::Object* self) { return Self(self).GetDepth(); }
void SetDepth(rt::Object* self, float value) { Self(self).SetDepth(value); }
int32_t GetCullingMask(rt::Object* self) { return Self(self).GetCullingMask(); }
void SetCullingMask(rt::Object* self, int32_t value) { Self(self).SetCullingMask(value); }
int32_t GetEventMask(rt::Object* self) { return Self(self).GetEventMask(); }
void SetEventMask(rt::Object* self, int32_t value) { Self(self).SetEventMask(value); }

void SetBackgroundColor(rt::Object* self, const OlvexEngine::Color* color)
{
    Self(self).SetBackgroundColor(ColorRGBA(color->r, color->g, color->b, color->a));
}

// The rectangle goes back through the caller's out pointer, so the caller must supply the storage.
// This one is the normalized viewport; GetPixelRect fills the same managed type from PixelRect
// instead.
void GetRect(rt::Object* self, OlvexEngine::Rect* out)
{
    const Rectf& r = Self(self).GetNormalizedViewportRect();
    *out = OlvexEngine::Rect(r.x, r.y, r.width, r.height);
}

void SetRect(rt::Object* self, const OlvexEngine::Rect* rect)
{
    Self(self).SetViewportRect(Rectf{rect->x, rect->y, rect->width, rect->height});
}

void GetPixelRect(rt::Object* self, OlvexEngine::Rect* out)
{
    const Rectf r = Self(self).PixelRect();
    *out = OlvexEngine::Rect(r.x, r.y, r.width, r.height);
}

rt::Object* GetTargetTexture(rt::Object* self)
{
    // Id 0 means that no target is set and skips both lookups. Any other id is first sought among
    // the loaded objects, and only a miss there goes on to DereferenceInstanceID.
    const InstanceID texture = Self(self).GetTargetTexture();
    Object* object = texture != 0 ? FindLoadedObject(texture) : nullptr;
    if (object == nullptr && texture != 0)
        object = DereferenceInstanceID(texture);
    // The class is tested before the wrapper is handed out, because the caller treats the result
    // as a render texture. An object of an unrelated class reads as no target.
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), kClassID_RenderTexture) ? ManagedWrapperOf(object)
                                                                                                     : nullptr;
}

int32_t GetClearFlags(rt::Object* self) { return Self(self).GetClearFlags(); }
void SetClearFlags(rt::Object* self, int32_t value) { Self(self).SetClearFlags(value); }

OlvexEngine::Vector3 WorldToScreenPoint(rt::Object* self, const OlvexEngine::Vector3* p)
{
    // The point comes in by pointer and the result goes back by value. The four conversions below
    // take the same path and differ only in the Camera method they call.
    return ToManaged(Self(self).WorldToScreenPoint(ToNative(*p)));
}
OlvexEngine::Vector3 WorldToViewportPoint(rt::Object* self, const OlvexEngine::Vector3* p)
{
    return ToManaged(Self(self).WorldToViewportPoint(ToNative(*p)));
}
OlvexEngine::Vector3 ViewportToWorldPoint(rt::Object* self, const OlvexEngine::Vector3* p)
{
    return ToManaged(Self(self).ViewportToWorldPoint(ToNative(*p)));
}
OlvexEngine::Vector3 ScreenToWorldPoint(rt::Object* self, const OlvexEngine::Vector3* p)
{
    return ToManaged(Self(self).ScreenToWorldPoint(ToNative(*p)));
}
OlvexEngine::Vector3 ScreenToViewportPoint(rt::Object* self, const OlvexEngine::Vector3* p)
{
    return ToManaged(Self(self).ScreenToViewportPoint(ToNative(*p)));
}

// The position's z plays no part.
OlvexEngine::Ray ScreenPointToRay(rt::Object* self, const OlvexEngine::Vector3* p)
{
    const Ray3f ray = Self(self).ScreenPointToRay(p->x, p->y);
    OlvexEngine::Ray out;
    out.origin = ToManaged(ray.origin);
    out.direction = ToManaged(ray.direction);
    return out;
}

rt::Object* GetMain() { return ManagedWrapperOf(FindMainCamera()); }

int32_t GetAllCamerasCount()
{
    // The registry exists only between its Create and Destroy; outside that span the count is 0
    // and nothing is raised.
    const CameraRegistry* registry = CameraRegistry::Instance();
    return registry != nullptr ? registry->AllCamerasCount() : 0;
}

// Fills the caller's array, on-screen cameras first and then off-screen ones, and returns the
// count. With a count of 3 and an array of 5, slots 0 to 2 are written and slots 3 and 4 keep
// their old contents, so callers must go by the returned number and not by the array length.
int32_t GetAllCameras(rt::Object* array)
{
    if (array == nullptr)
        RaiseNullReferenceException("(null)");
    auto* cameras = static_cast<rt::Array<rt::Ref<ManagedCamera>>*>(array);
    const CameraRegistry* registry = CameraRegistry::Instance();
    const int32_t count = GetAllCamerasCount();
    // Tested before the first write, so an array that is too short is left as it was.
    if (cameras->Length() < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. "
                               "Use Camera.allCamerasCount to get the needed size.");
    // Without a registry the count above is 0, so an array of any length gets past the length test
    // and must be stopped here, before the lists are read.
    if (registry == nullptr)
        return 0;
    int32_t index = 0;
    for (const std::list<InstanceID>* list : {&registry->OnScreenCameras(), &registry->OffScreenCameras()})
        for (const InstanceID id : *list)
            (*cameras)[index++] = rt::Ref<ManagedCamera>(rt::CastObject<ManagedCamera>(ManagedWrapperOfInstanceID(id)));
    return count;
}

// The ray's layer mask: what the camera draws and takes events for, never "Ignore Raycast".
int RaycastLayerMask(const Camera& camera) { return camera.GetCullingMask() & camera.GetEventMask() & ~4; }

// Prepares a managed ray for TryRay. On false, out has not been written, so it may be read only
// after a true result.
bool RayForTry(const OlvexEngine::Ray* ray, float distance, Ray& out)
{
    if (distance < 1.1920929e-7f)
        return false;
    const Vector3f direction = ToNative(ray->direction);
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length is refused as well, since comparing
    // with NaN gives false. It also keeps the division below away from zero.
    if (!(length > 0.00001f))
        return false;
    out.origin = ToNative(ray->origin);
    // Scales the direction to unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The
    // distance is left as given, so it does not depend on how long the caller's direction was.
    out.direction = direction * (1.0f / length);
    return true;
}

// The hit object of a physics module's ray query (3D or 2D, by its hit record); null without
// the module, for a ray refused above, or when nothing is hit.
template <class Hit, class Module, class Cast>
rt::Object* TryRay(Module* module, const OlvexEngine::Ray* ray, float distance, Cast cast)
{
    Ray native;
    Hit hit{};
    // The tests run left to right and stop at the first failure: the module is known to exist
    // before it is dereferenced, and the native ray is filled before the cast reads it.
    if (module == nullptr || !RayForTry(ray, distance, native) || !cast(*module, native, hit))
        return nullptr;
    return ManagedWrapperOf(module->GetHitGameObject(hit));
}

rt::Object* RaycastTry(rt::Object* self, const OlvexEngine::Ray* ray, float distance, int32_t, int32_t triggerMode)
{
    // Read ahead of TryRay, so an invalid camera raises even when there is no physics module. The
    // unnamed integer argument is ignored; the mask comes from the camera alone. A culling mask of
    // 7 and an event mask of 14 share 6, and clearing bit 2 leaves 2.
    const int mask = RaycastLayerMask(Self(self));
    // Capturing by reference is enough here, because TryRay runs the lambda before it returns and
    // does not store it.
    return TryRay<RaycastHit>(RaycastInterface(), ray, distance, [&](IRaycast& physics, const Ray& native, RaycastHit& hit) {
        return physics.Raycast(native, mask, triggerMode, hit, distance);
    });
}

// The 2D query has no trigger mode to pass on and uses its own hit record; the mask and the ray
// checks are the same as for 3D.
rt::Object* RaycastTry2D(rt::Object* self, const OlvexEngine::Ray* ray, float distance, int32_t)
{
    const int mask = RaycastLayerMask(Self(self));
    return TryRay<RaycastHit2D>(Physics2DInterface(), ray, distance,
                                [&](IPhysics2D& physics, const Ray& native, RaycastHit2D& hit) {
                                    return physics.GetRayIntersection(native, mask, hit, distance);
                                });
}

int32_t ScreenWidth() { return ScreenManagerInstance()->Width(); }
int32_t ScreenHeight() { return ScreenManagerInstance()->Height(); }
float ScreenDpi() { return ScreenManagerInstance()->Dpi(); }
void ScreenSetSleepTimeout(int32_t value) { ScreenManagerInstance()->SetSleepTimeout(value); }

int32_t ActiveColorSpace()
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    // 0 is also the answer when there are no player settings.
    return settings != nullptr ? settings->GetSupportedColorSpace() : 0;
}

// Rows hold functions of many different signatures, so the table does not tie a function's
// parameters to its name. Changing a signature here means changing the managed declaration with
// it.
const InternalCallEntry kCameraCalls[] = {
    {camera_calls::GetFieldOfView, &GetFieldOfView},
    {camera_calls::SetFieldOfView, &SetFieldOfView},
    {camera_calls::GetNear, &GetNear},
    {camera_calls::SetNear, &SetNear},
    {camera_calls::GetFar, &GetFar},
    {camera_calls::SetFar, &SetFar},
    {camera_calls::GetOrthographicSize, &GetOrthographicSize},
    {camera_calls::SetOrthographicSize, &SetOrthographicSize},
    {camera_calls::GetOrthographic, &GetOrthographic},
    {camera_calls::SetOrthographic, &SetOrthographic},
    {camera_calls::GetSortMode, &GetTransparencySortMode},
    {camera_calls::SetSortMode, &SetTransparencySortMode},
    {camera_calls::GetDepth, &GetDepth},
    {camera_calls::SetDepth, &SetDepth},
    {camera_calls::GetCullingMask, &GetCullingMask},
    {camera_calls::SetCullingMask, &SetCullingMask},
    {camera_calls::GetEventMask, &GetEventMask},
    {camera_calls::SetEventMask, &SetEventMask},
    {camera_calls::SetBackgroundColor, &SetBackgroundColor},
    {camera_calls::GetRect, &GetRect},
    {camera_calls::SetRect, &SetRect},
    {camera_calls::GetPixelRect, &GetPixelRect},
    {camera_calls::GetTargetTexture, &GetTargetTexture},
    {camera_calls::GetClearFlags, &GetClearFlags},
    {camera_calls::SetClearFlags, &SetClearFlags},
    {camera_calls::WorldToScreenPoint, &WorldToScreenPoint},
    {camera_calls::WorldToViewportPoint, &WorldToViewportPoint},
    {camera_calls::ViewportToWorldPoint, &ViewportToWorldPoint},
    {camera_calls::ScreenToWorldPoint, &ScreenToWorldPoint},
    {camera_calls::ScreenToViewportPoint, &ScreenToViewportPoint},
    {camera_calls::ScreenPointToRay, &ScreenPointToRay},
    {camera_calls::GetMain, &GetMain},
    {camera_calls::GetAllCamerasCount, &GetAllCamerasCount},
    {camera_calls::GetAllCameras, &GetAllCameras},
    {camera_calls::RaycastTry, &RaycastTry},
    {camera_calls::RaycastTry2D, &RaycastTry2D},
    {screen_calls::GetWidth, &ScreenWidth},
    {screen_calls::GetHeight, &ScreenHeight},
    {screen_calls::GetDpi, &ScreenDpi},
    {screen_calls::SetSleepTimeout, &ScreenSetSleepTimeout},
    {camera_calls::GetActiveColorSpace, &ActiveColorSpace},
};
// Adding or dropping a row stops the build until the matching term is changed too: 36 + 4 + 1
// makes 41 rows. Only the number is checked, not which function a name is paired with.
static_assert(std::size(kCameraCalls) == 36 + 4 + 1, "36 camera, 4 screen and 1 quality natives");
} // namespace

// The table has static storage, so its address stays valid after this call returns.
void RegisterCameraInternalCalls() { RegisterEngineObjectNatives(kCameraCalls, std::size(kCameraCalls)); }
