#pragma once
// The managed rendering API of cameras and quality settings: OlvexEngine.Camera (projection
// settings, viewport, conversions between world, viewport and screen space, the camera list, the
// per-camera render callbacks the engine fires by name, and the ray tries of the mouse-event
// dispatch) and OlvexEngine.QualitySettings (the colour space). Members are extern wrappers of
// the internal calls; the natives live with the cameras (Runtime/Rendering/Cameras/CameraInternalCalls.h).
//
// Threads: the main thread. Failures: a destroyed receiver raises NullReferenceException from the
// native; a camera list too small for the cameras raises ArgumentException.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace OlvexEngine
{
class RenderTexture;
enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

enum class TransparencySortMode : int32_t
{
    Default = 0,
    Perspective = 1,
    Orthographic = 2,
};

enum class ColorSpace : int32_t
{
    Gamma = 0,
    Linear = 1,
};

OLX_DECLARE_ENUM(CameraClearFlags);
OLX_DECLARE_ENUM(TransparencySortMode);
OLX_DECLARE_ENUM(ColorSpace);

class Camera;
using CameraCallback = rt::Delegate<void(rt::Ref<Camera>)>;

class Camera : public Behaviour
{
    OLX_CLASS(Camera, Behaviour)
public:
    float get_fieldOfView();
    void set_fieldOfView(float value);
    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    void set_orthographic(bool value);
    TransparencySortMode get_transparencySortMode();
    void set_transparencySortMode(TransparencySortMode value);
    float get_depth();
    void set_depth(float value);
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    void set_eventMask(int32_t value);
    void set_backgroundColor(Color value);
    Rect get_rect();
    void set_rect(Rect value);
    Rect get_pixelRect();
    // The target render texture's wrapper, or null.
    rt::Ref<RenderTexture> get_targetTexture();
    CameraClearFlags get_clearFlags();
    void set_clearFlags(CameraClearFlags value);

    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ViewportToWorldPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);

    static rt::Ref<Camera> get_main();
    static int32_t get_allCamerasCount();
    static int32_t GetAllCameras(rt::Ref<rt::Array<rt::Ref<Camera>>> cameras);

    // The engine calls these by name for each camera it renders.
    static void FireOnPreCull(rt::Ref<Camera> camera);
    static void FireOnPreRender(rt::Ref<Camera> camera);
    static void FireOnPostRender(rt::Ref<Camera> camera);

    // The mouse-event dispatch's ray tests: the trigger interaction is always 0.
    rt::Ref<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    rt::Ref<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    static rt::Ref<CameraCallback> onPreCull;
    static rt::Ref<CameraCallback> onPreRender;
    static rt::Ref<CameraCallback> onPostRender;
};

class QualitySettings : public rt::Object
{
    OLX_CLASS(QualitySettings, rt::Object)
public:
    static ColorSpace get_activeColorSpace();
};
} // namespace OlvexEngine
