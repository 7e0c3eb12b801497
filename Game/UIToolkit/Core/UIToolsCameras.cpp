// The utilities that act on cameras and UI roots: which camera draws a layer, finding or building
// a UI root with its panel and UI camera, and points of a camera's view.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Runtime/EngineAPI/System/DeviceClasses.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

#include <algorithm>
#include <cmath>

namespace
{
using OlvexEngine::Camera;
using OlvexEngine::GameObject;
using OlvexEngine::Transform;
using OlvexEngine::Vector3;
using Points = rt::Array<Vector3>;

// The layers a new UI root goes on (the first one the project defines), and the names of new roots.
constexpr const char* kUILayerName = "UI";
// Tried only when the first name gives no layer; with neither name defined, CreateUIRoot falls
// back to layer 0.
constexpr const char* kUILayerFallbackName = "2D UI";
constexpr const char* kRootName2D = "UI Root";
constexpr const char* kRootName3D = "UI Root (3D)";

// Tests one layer bit against the camera's culling mask. The liveness check comes first, so
// LayerCamera can pass in list entries and the main camera without testing them itself.
bool Sees(Camera* cam, int32_t bit)
{
    return Alive(cam) && (cam->get_cullingMask() & bit) != 0;
}

// Creates the four-element array on first use and hands out the same one afterwards, which spares
// an allocation per query. Two results held at once are therefore the same array, and the second
// query replaces the first one's points.
rt::Ref<Points> SharedPoints()
{
    if (!UITools::frameSides)
        UITools::frameSides = rt::NewArray<Vector3>(4);
    return UITools::frameSides;
}

// Halfway between the clip planes: the 3D root camera's 0.1 and 4 give 2.05, and the 2D one's -10
// and 10 give 0, the plane of the camera itself.
float MiddleDepth(Camera* cam)
{
    return OlvexEngine::Mathf::Lerp(cam->get_nearClipPlane(), cam->get_farClipPlane(), 0.5f);
}

// The four points of the camera's view at the depth: orthographic ones from the frame's half-size
// (with the half-pixel shift for odd screen sizes when asked), perspective ones from the viewport.
rt::Ref<Points> FramePoints(Camera* cam, float depth, Transform* space, const float (&viewport)[4][2], bool oddShift)
{
    rt::Ref<Points> points = SharedPoints();
    // With no live camera the array comes back non-null but unwritten, so it still holds what the
    // previous query left in it.
    if (!Alive(cam))
        return points;
    if (cam->get_orthographic())
    {
        // The orthographic size is half the view's height in world units, so it scales y directly
        // and x through the aspect ratio.
        const float s = cam->get_orthographicSize();
        const OlvexEngine::Vector2 screen = UITools::ScreenSize();
        const OlvexEngine::Rect view = cam->get_rect();
        // The camera's viewport rectangle narrows or flattens the screen's own ratio. A 1920 x
        // 1080 screen with a full rectangle gives about 1.78; a camera covering the left half
        // (width 0.5) gives about 0.89.
        const float aspect = (screen.x / screen.y) * (view.width / view.height);
        Vector3 pos = cam->get_transform()->get_position();
        if (oddShift)
        {
            // The size is rounded before the parity test because the screen size is held in
            // floats. A width of 1001 moves the frame left by 1/1001 and an odd height moves it up
            // by 1/height; even sizes leave it alone. Only the side queries ask for this, so sides
            // and corners can differ slightly on odd screens.
            if ((OlvexEngine::Mathf::RoundToInt32(screen.x) & 1) == 1)
                pos.x -= 1.0f / screen.x;
            if ((OlvexEngine::Mathf::RoundToInt32(screen.y) & 1) == 1)
                pos.y += 1.0f / screen.y;
        }
        const OlvexEngine::Quaternion rot = cam->get_transform()->get_rotation();
        // Viewport 0 / 0.5 / 1 map to -half, 0, +half of the frame.
        for (int32_t i = 0; i < 4; ++i)
        {
            // With size 1 and aspect 1.78, the left side (0, 0.5) becomes x = -1.78, y = 0, and
            // the top-right corner (1, 1) becomes x = 1.78, y = 1. The rotation and the position
            // are applied afterwards, so depth runs along the camera's own forward axis.
            const float x = (viewport[i][0] * 2.0f - 1.0f) * s * aspect;
            const float y = (viewport[i][1] * 2.0f - 1.0f) * s;
            (*points)[i] = rot * Vector3(x, y, depth) + pos;
        }
    }
    else
    {
        for (int32_t i = 0; i < 4; ++i)
            (*points)[i] = cam->ViewportToWorldPoint(Vector3(viewport[i][0], viewport[i][1], depth));
    }
    // Done last, because both branches above produce world-space points. A missing space transform
    // simply leaves them in world space.
    if (Alive(space))
        for (int32_t i = 0; i < 4; ++i)
            (*points)[i] = space->InverseTransformPoint((*points)[i]);
    return points;
}

// Left, top, right, bottom in viewport coordinates. Callers pick points by index, so this order
// and that of the corners below are part of the contract.
constexpr float kSides[4][2] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.0f}};
constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

// Returns the engine's untyped array as it is, so callers cast the elements themselves and allow
// for a null array.
template <class T>
rt::Ref<rt::ArrayBase> AllOf()
{
    return OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<T>());
}

// Lets AddRootCamera add a listener only when no active one exists; an inactive listener does not
// count.
bool AnyActiveListener()
{
    rt::Ref<rt::ArrayBase> listeners = AllOf<OlvexEngine::AudioListener>();
    for (int32_t i = 0; listeners && i < listeners->Length(); ++i)
        if (UITools::GetActive(rt::As<OlvexEngine::AudioListener>(listeners->GetReference(i))))
            return true;
    return false;
}

// The camera of a new root: it alone draws the root's layer, after every other camera, clearing
// only depth when another camera already clears the colour.
void AddRootCamera(GameObject* root, bool is3D)
{
    // Read from the root object, so CreateUIRoot must set the layer before calling this.
    const int32_t bit = 1 << (root->get_layer() & 31);
    bool colourCleared = false;
    // Starting at -1 gives the new camera depth 0 when there is no other active camera; with
    // cameras at 0 and 3 it gets 4.
    float deepest = -1.0f;
    // The list is taken before the new camera exists, so the loop below cannot strip the layer
    // from it.
    rt::Ref<rt::ArrayBase> cameras = AllOf<Camera>();
    for (int32_t i = 0; cameras && i < cameras->Length(); ++i)
    {
        Camera* other = rt::As<Camera>(cameras->GetReference(i));
        // Inactive cameras are passed over entirely: they keep the layer in their mask and affect
        // neither the clear flags nor the depth.
        if (!UITools::GetActive(other))
            continue;
        const auto flags = other->get_clearFlags();
        if (flags == OlvexEngine::CameraClearFlags::Skybox || flags == OlvexEngine::CameraClearFlags::SolidColor)
            colourCleared = true;
        deepest = std::fmax(deepest, other->get_depth());
        // Removes just this layer's bit; what else the camera draws stays as it was. Without this
        // the UI would be drawn a second time by the other camera.
        other->set_cullingMask(other->get_cullingMask() & ~bit);
    }
    rt::Ref<GameObject> eye = UITools::CreateChildObject(rt::Ref<GameObject>(root));
    rt::Ref<Camera> cam = eye->AddComponent<Camera>();
    eye->AddComponent<UICamera>();
    // A program without cameras still gets the root and its panel (its UI camera hits nothing), so
    // a widget that asked for them is not back every frame for another.
    if (!Alive(cam.get()))
        return;
    // Clearing only depth keeps the picture that earlier cameras drew. When no active camera
    // clears the colour, this one has to, or old pixels would remain behind the UI.
    cam->set_clearFlags(colourCleared ? OlvexEngine::CameraClearFlags::Depth : OlvexEngine::CameraClearFlags::SolidColor);
    cam->set_backgroundColor(OlvexEngine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    cam->set_cullingMask(bit);
    cam->set_depth(deepest + 1.0f);
    if (is3D)
    {
        cam->set_nearClipPlane(0.1f);
        cam->set_farClipPlane(4.0f);
        // A local position, so the distance in world units follows the scale of the root above it.
        eye->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, -700.0f));
    }
    else
    {
        cam->set_orthographic(true);
        cam->set_orthographicSize(1.0f);
        cam->set_nearClipPlane(-10.0f);
        cam->set_farClipPlane(10.0f);
    }
    if (!AnyActiveListener())
        eye->AddComponent<OlvexEngine::AudioListener>();
}
} // namespace

rt::Ref<Camera> UITools::LayerCamera(int32_t layer)
{
    // The mask keeps the shift within 32 bits, so a number outside 0 to 31 wraps (33 tests layer
    // 1) instead of being an undefined shift.
    const int32_t bit = 1 << (layer & 31);
    rt::Ref<UICamera::CameraList> uiCameras = UICamera::cameraList;
    for (int32_t i = 0; uiCameras && i < uiCameras->count; ++i)
    {
        rt::Ref<UICamera> ui = uiCameras->GetAt(i);
        if (!Alive(ui.get()))
            continue;
        if (rt::Ref<Camera> cam = ui->GetCamera(); Sees(cam.get(), bit))
            return cam;
    }
    if (rt::Ref<Camera> main = Camera::get_main(); Sees(main.get(), bit))
        return main;
    // A panel's anchors ask this every frame: a new array for the list each time was garbage at
    // once. The kept one holds no camera between calls.
    const int32_t count = Camera::get_allCamerasCount();
    // Replaced only when the number of cameras changes, so steady frames allocate nothing. The
    // reference below must be bound after this point, or it could refer to the array just dropped.
    if (!UITools::allCameras || UITools::allCameras->Length() != count)
        UITools::allCameras = rt::NewArray<rt::Ref<Camera>>(count);
    rt::Array<rt::Ref<Camera>>& all = *UITools::allCameras;
    Camera::GetAllCameras(UITools::allCameras);
    rt::Ref<Camera> found;
    for (int32_t i = 0; i < all.Length() && !found; ++i)
        if (Camera* cam = all[i].get(); Sees(cam, bit) && cam->get_enabled())
            found = all[i];
    // Emptied so the static array does not keep destroyed cameras reachable. The result survives
    // because it holds a reference of its own.
    std::fill(all.begin(), all.end(), nullptr);
    return found;
}

rt::Ref<UIPanel> UITools::CreateUIRoot(bool is3D)
{
    return CreateUIRoot(nullptr, is3D, -1);
}

rt::Ref<UIPanel> UITools::CreateUIRoot(rt::Ref<Transform> trans, bool is3D)
{
    return CreateUIRoot(trans, is3D, -1);
}

rt::Ref<UIPanel> UITools::CreateUIRoot(rt::Ref<Transform> trans, bool is3D, int32_t layer)
{
    // A destroyed transform is turned into null here, so the plain null tests further down are
    // enough.
    if (!Alive(trans.get()))
        trans = nullptr;
    rt::Ref<UIRootScaler> root;
    // With a transform, only a root on it or above it counts, whatever its layer; without one, the
    // first live root on exactly the requested layer is taken.
    if (trans)
        root = FindComponentUpwardFrom<UIRootScaler>(trans.get());
    else
    {
        rt::Ref<UIRootScaler::RootList> roots = UIRootScaler::GetRootList();
        for (int32_t i = 0; i < roots->count && !root; ++i)
            if (rt::Ref<UIRootScaler> r = roots->GetAt(i); Alive(r.get()) && r->get_gameObject()->get_layer() == layer)
                root = r;
    }
    if (!root)
    {
        rt::Ref<UIPanel::PanelList> panels = UIPanel::GetPanelList();
        for (int32_t i = 0; i < panels->count; ++i)
        {
            rt::Ref<UIPanel> p = panels->GetAt(i);
            if (!Alive(p.get()))
                continue;
            rt::Ref<GameObject> go = p->get_gameObject();
            // A panel can stand in for a missing root only if its object has no hide flags and
            // lies on the requested layer. The given transform then goes straight under that
            // panel, and no root or camera is made.
            if (go->get_hideFlags() != OlvexEngine::HideFlags(0) || go->get_layer() != layer)
                continue;
            if (trans)
            {
                trans->set_parent(p->get_transform());
                trans->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
            }
            return p;
        }
    }
    // A 2D root is not reused for a 3D request, nor the reverse.
    if (root)
    {
        rt::Ref<UICamera> ui = root->get_gameObject()->GetComponentInChildren<UICamera>();
        // Orthographic equal to is3D means a mismatch: true and true is a flat camera for a 3D
        // request. The transform is dropped along with the root, so it stays where it is and the
        // caller gets a new, empty root. A root without a UI camera is kept for either kind.
        if (Alive(ui.get()))
            if (rt::Ref<Camera> cam = ui->GetCamera(); Alive(cam.get()) && cam->get_orthographic() == is3D)
            {
                root = nullptr;
                trans = nullptr;
            }
    }
    if (!root)
    {
        rt::Ref<GameObject> go = CreateChildObject(nullptr);
        root = go->AddComponent<UIRootScaler>();
        // Here -1 means no layer was given; the same value is also what the lookup yields for an
        // undefined name, which is why the second test can follow the first.
        if (layer == -1)
            layer = OlvexEngine::LayerMask::NameToLayer(rt::NewStringUtf8(kUILayerName));
        if (layer == -1)
            layer = OlvexEngine::LayerMask::NameToLayer(rt::NewStringUtf8(kUILayerFallbackName));
        // A project with neither layer keeps its roots on the default layer rather than an invalid one.
        if (layer < 0 || layer > 31)
            layer = 0;
        // Has to precede AddRootCamera, which derives the camera's culling mask from this layer.
        go->set_layer(layer);
        go->set_name(rt::NewStringUtf8(is3D ? kRootName3D : kRootName2D));
        root->scaleMode = is3D ? UIRootScaler::DesignSize : UIRootScaler::FollowScreen;
    }
    rt::Ref<GameObject> rootObject = root->get_gameObject();
    rt::Ref<UIPanel> panel = rootObject->GetComponentInChildren<UIPanel>();
    // The camera is made only together with a missing panel, so a root that already has a panel
    // gets no second camera.
    if (!Alive(panel.get()))
    {
        AddRootCamera(rootObject.get(), is3D);
        panel = rootObject->AddComponent<UIPanel>();
    }
    if (trans)
    {
        rt::Ref<Transform> top = TopmostObject(trans->get_gameObject())->get_transform();
        // When the panel already lies below the topmost ancestor, moving that ancestor under the
        // panel would make a loop in the hierarchy. The ancestor gets a panel of its own instead
        // and nothing moves.
        if (IsDescendant(top, panel->get_transform()))
            return top->get_gameObject()->AddComponent<UIPanel>();
        // The parent is set first because the scale and position that follow are relative to it.
        top->set_parent(panel->get_transform());
        top->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        top->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        // The root's camera draws only the root's layer, so objects arriving from another layer
        // would be invisible without this.
        SetChildLayersDeep(panel->get_transform(), panel->get_gameObject()->get_layer());
    }
    return panel;
}

rt::Ref<Points> UITools::CameraFrameSides(rt::Ref<Camera> cam)
{
    // The missing camera is checked here because the middle depth reads its clip planes.
    return CameraFrameSides(cam, Alive(cam.get()) ? MiddleDepth(cam.get()) : 0.0f, nullptr);
}

rt::Ref<Points> UITools::CameraFrameSides(rt::Ref<Camera> cam, float depth)
{
    return CameraFrameSides(cam, depth, nullptr);
}

rt::Ref<Points> UITools::CameraFrameSides(rt::Ref<Camera> cam, rt::Ref<Transform> space)
{
    return CameraFrameSides(cam, Alive(cam.get()) ? MiddleDepth(cam.get()) : 0.0f, space);
}

rt::Ref<Points> UITools::CameraFrameSides(rt::Ref<Camera> cam, float depth, rt::Ref<Transform> space)
{
    // Sides use the odd-size shift; the corner query passes false.
    return FramePoints(cam.get(), depth, space.get(), kSides, true);
}

rt::Ref<Points> UITools::CameraFrameCorners(rt::Ref<Camera> cam)
{
    return CameraFrameCorners(cam, Alive(cam.get()) ? MiddleDepth(cam.get()) : 0.0f, nullptr);
}

rt::Ref<Points> UITools::CameraFrameCorners(rt::Ref<Camera> cam, float depth)
{
    return CameraFrameCorners(cam, depth, nullptr);
}

rt::Ref<Points> UITools::CameraFrameCorners(rt::Ref<Camera> cam, rt::Ref<Transform> space)
{
    return CameraFrameCorners(cam, Alive(cam.get()) ? MiddleDepth(cam.get()) : 0.0f, space);
}

rt::Ref<Points> UITools::CameraFrameCorners(rt::Ref<Camera> cam, float depth, rt::Ref<Transform> space)
{
    return FramePoints(cam.get(), depth, space.get(), kCorners, false);
}
