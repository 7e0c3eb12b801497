#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/CameraApi.h"
#include "Runtime/EngineAPI/EngineObjectCalls.h"
#include "Runtime/Objects/GameObjectUtility.h"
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

Camera& Self(rt::Object* self) { return NativeObjectOrThrow<Camera>(self); }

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
    const InstanceID texture = Self(self).GetTargetTexture();
    Object* object = texture != 0 ? FindLoadedObject(texture) : nullptr;
    if (object == nullptr && texture != 0)
        object = DereferenceInstanceID(texture);
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), kClassID_RenderTexture) ? ManagedWrapperOf(object)
                                                                                                     : nullptr;
}

int32_t GetClearFlags(rt::Object* self) { return Self(self).GetClearFlags(); }
void SetClearFlags(rt::Object* self, int32_t value) { Self(self).SetClearFlags(value); }

OlvexEngine::Vector3 WorldToScreenPoint(rt::Object* self, const OlvexEngine::Vector3* p)
{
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
    const CameraRegistry* registry = CameraRegistry::Instance();
    return registry != nullptr ? registry->AllCamerasCount() : 0;
}

int32_t GetAllCameras(rt::Object* array)
{
    if (array == nullptr)
        RaiseNullReferenceException("(null)");
    auto* cameras = static_cast<rt::Array<rt::Ref<ManagedCamera>>*>(array);
    const CameraRegistry* registry = CameraRegistry::Instance();
    const int32_t count = GetAllCamerasCount();
    if (cameras->Length() < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. "
                               "Use Camera.allCamerasCount to get the needed size.");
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

bool RayForTry(const OlvexEngine::Ray* ray, float distance, Ray& out)
{
    if (distance < 1.1920929e-7f)
        return false;
    const Vector3f direction = ToNative(ray->direction);
    const float length = Magnitude(direction);
    if (!(length > 0.00001f))
        return false;
    out.origin = ToNative(ray->origin);
    out.direction = direction * (1.0f / length);
    return true;
}

rt::Object* RaycastTry(rt::Object* self, const OlvexEngine::Ray* ray, float distance, int32_t, int32_t triggerMode)
{
    Camera& camera = Self(self);
    IRaycast* raycast = RaycastInterface();
    Ray native;
    if (raycast == nullptr || !RayForTry(ray, distance, native))
        return nullptr;
    RaycastHit hit{};
    if (!raycast->Raycast(native, RaycastLayerMask(camera), triggerMode, hit, distance))
        return nullptr;
    return ManagedWrapperOf(raycast->GetHitGameObject(hit));
}

// The 2D physics module of this player offers no ray query: nothing is ever hit.
rt::Object* RaycastTry2D(rt::Object* self, const OlvexEngine::Ray*, float, int32_t)
{
    Self(self);
    return nullptr;
}

int32_t ScreenWidth() { return ScreenManagerInstance()->Width(); }
int32_t ScreenHeight() { return ScreenManagerInstance()->Height(); }
float ScreenDpi() { return ScreenManagerInstance()->Dpi(); }
void ScreenSetSleepTimeout(int32_t value) { ScreenManagerInstance()->SetSleepTimeout(value); }

int32_t ActiveColorSpace()
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    return settings != nullptr ? settings->GetSupportedColorSpace() : 0;
}

#define OLVEX_CAMERA_CALL(member, native) {"OlvexEngine.Camera::" member, NativeAddress(&native)},
const InternalCallEntry kCameraCalls[] = {
    OLVEX_CAMERA_CALL("get_fieldOfView", GetFieldOfView)
    OLVEX_CAMERA_CALL("set_fieldOfView", SetFieldOfView)
    OLVEX_CAMERA_CALL("get_nearClipPlane", GetNear)
    OLVEX_CAMERA_CALL("set_nearClipPlane", SetNear)
    OLVEX_CAMERA_CALL("get_farClipPlane", GetFar)
    OLVEX_CAMERA_CALL("set_farClipPlane", SetFar)
    OLVEX_CAMERA_CALL("get_orthographicSize", GetOrthographicSize)
    OLVEX_CAMERA_CALL("set_orthographicSize", SetOrthographicSize)
    OLVEX_CAMERA_CALL("get_orthographic", GetOrthographic)
    OLVEX_CAMERA_CALL("set_orthographic", SetOrthographic)
    OLVEX_CAMERA_CALL("get_transparencySortMode", GetTransparencySortMode)
    OLVEX_CAMERA_CALL("set_transparencySortMode", SetTransparencySortMode)
    OLVEX_CAMERA_CALL("get_depth", GetDepth)
    OLVEX_CAMERA_CALL("set_depth", SetDepth)
    OLVEX_CAMERA_CALL("get_cullingMask", GetCullingMask)
    OLVEX_CAMERA_CALL("set_cullingMask", SetCullingMask)
    OLVEX_CAMERA_CALL("get_eventMask", GetEventMask)
    OLVEX_CAMERA_CALL("set_eventMask", SetEventMask)
    OLVEX_CAMERA_CALL("INTERNAL_set_backgroundColor", SetBackgroundColor)
    OLVEX_CAMERA_CALL("INTERNAL_get_rect", GetRect)
    OLVEX_CAMERA_CALL("INTERNAL_set_rect", SetRect)
    OLVEX_CAMERA_CALL("INTERNAL_get_pixelRect", GetPixelRect)
    OLVEX_CAMERA_CALL("get_targetTexture", GetTargetTexture)
    OLVEX_CAMERA_CALL("get_clearFlags", GetClearFlags)
    OLVEX_CAMERA_CALL("set_clearFlags", SetClearFlags)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_WorldToScreenPoint", WorldToScreenPoint)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_WorldToViewportPoint", WorldToViewportPoint)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_ViewportToWorldPoint", ViewportToWorldPoint)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_ScreenToWorldPoint", ScreenToWorldPoint)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_ScreenToViewportPoint", ScreenToViewportPoint)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_ScreenPointToRay", ScreenPointToRay)
    OLVEX_CAMERA_CALL("get_main", GetMain)
    OLVEX_CAMERA_CALL("get_allCamerasCount", GetAllCamerasCount)
    OLVEX_CAMERA_CALL("GetAllCameras", GetAllCameras)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_RaycastTry", RaycastTry)
    OLVEX_CAMERA_CALL("INTERNAL_CALL_RaycastTry2D", RaycastTry2D)
    {"OlvexEngine.Screen::get_width", NativeAddress(&ScreenWidth)},
    {"OlvexEngine.Screen::get_height", NativeAddress(&ScreenHeight)},
    {"OlvexEngine.Screen::get_dpi", NativeAddress(&ScreenDpi)},
    {"OlvexEngine.Screen::set_sleepTimeout", NativeAddress(&ScreenSetSleepTimeout)},
    {"OlvexEngine.QualitySettings::get_activeColorSpace", NativeAddress(&ActiveColorSpace)},
};
#undef OLVEX_CAMERA_CALL
static_assert(std::size(kCameraCalls) == 36 + 4 + 1, "36 camera, 4 screen and 1 quality natives");
} // namespace

void RegisterCameraInternalCalls() { RegisterEngineObjectNatives(kCameraCalls, std::size(kCameraCalls)); }
