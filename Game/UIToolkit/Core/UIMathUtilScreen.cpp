// The conversions between screen, world and UI space: a screen point into a transform's space,
// a world point seen by one camera placed over it in another's UI, and the camera form of the
// quad distance. They find cameras through `UITools::LayerCamera` (main thread only).
#include "Game/UIToolkit/Core/UIMathUtil.h"

#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

namespace
{
using OlvexEngine::Camera;
using OlvexEngine::Transform;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

// Leaves the decision to the engine's own truth test instead of comparing pointers. Callers hand
// it references that may be null, such as the parent of a root transform.
bool Alive(OlvexEngine::Object* o)
{
    return OlvexEngine::Object::op_Implicit(o);
}

// The screen point on the camera's near plane in `space` (null: world), without z; the point itself
// with a warning when no camera draws the layer.
Vector2 ScreenInto(Vector2 position, int32_t layer, Transform* space)
{
    rt::Ref<Camera> camera = UITools::LayerCamera(layer);
    if (!Alive(camera.get()))
    {
        const std::string message = UIToolkitTexts::kNoCameraForLayer + std::to_string(layer);
        OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(message)));
        return position;
    }
    Vector3 p = camera->ScreenToWorldPoint(Vector3(position.x, position.y, 0.0f));
    // The z is dropped only after this conversion, because a rotated space can turn part of the
    // world z into its own x and y.
    if (space != nullptr)
        p = space->InverseTransformPoint(p);
    return Vector2(p.x, p.y);
}

// Viewport coordinates are the link between the two cameras, as they are relative to each view and
// not tied to its size or place. A point in the middle of the world camera's view, at (0.5, 0.5),
// lands in the middle of the UI camera's view. The depth from the first camera is passed on as
// well.
Vector3 SeenInUi(Vector3 worldPosition, Camera* worldCamera, Camera* uiCamera)
{
    return uiCamera->ViewportToWorldPoint(worldCamera->WorldToViewportPoint(worldPosition));
}
} // namespace

float UIMathUtil::QuadDistance(rt::Array<Vector3>* worldPoints, Vector2 point, OlvexEngine::Camera* camera)
{
    if (worldPoints == nullptr || camera == nullptr)
        rt::ThrowNullReference();
    // The corners are flattened to screen x and y so that the two-dimensional form can do the
    // test; the screen depth plays no part.
    rt::Ref<rt::Array<Vector2>> screen = rt::NewArray<Vector2>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 s = camera->WorldToScreenPoint((*worldPoints)[i]);
        (*screen)[i] = Vector2(s.x, s.y);
    }
    return QuadDistance(screen.get(), point);
}

Vector2 UIMathUtil::ScreenToLocal(Vector2 position, Transform* t)
{
    if (!Alive(t))
        rt::ThrowNullReference();
    return ScreenInto(position, t->get_gameObject()->get_layer(), t);
}

Vector2 UIMathUtil::ScreenToParentLocal(Vector2 position, Transform* t)
{
    if (!Alive(t))
        rt::ThrowNullReference();
    rt::Ref<Transform> parent = t->get_parent();
    // The layer that selects the camera is the transform's own, not the parent's. Without a
    // parent, null asks for world space, which is the space a root's local position is measured
    // in.
    return ScreenInto(position, t->get_gameObject()->get_layer(), Alive(parent.get()) ? parent.get() : nullptr);
}

Vector3 UIMathUtil::ProjectToUi(Vector3 worldPosition, Camera* worldCamera, Camera* uiCamera, Transform* t)
{
    if (!Alive(worldCamera) || !Alive(uiCamera))
        rt::ThrowNullReference();
    const Vector3 p = SeenInUi(worldPosition, worldCamera, uiCamera);
    if (!Alive(t))
        return p;
    rt::Ref<Transform> parent = t->get_parent();
    // The result is in the parent's space and not in that of t, so it can be assigned directly as
    // a local position.
    return Alive(parent.get()) ? parent->InverseTransformPoint(p) : p;
}

void UIMathUtil::PlaceOverWorldPoint(Transform* t, Vector3 worldPosition, Camera* worldCamera, Camera* uiCamera)
{
    if (!Alive(t))
        rt::ThrowNullReference();
    // Needs both cameras: ProjectToUi throws when one is missing, which is why the shorter forms
    // test theirs before coming here.
    t->set_localPosition(ProjectToUi(worldPosition, worldCamera, uiCamera, t));
}

void UIMathUtil::PlaceOverWorldPoint(Transform* t, Vector3 worldPosition, Camera* worldCamera)
{
    if (!Alive(t))
        rt::ThrowNullReference();
    rt::Ref<Camera> ui = UITools::LayerCamera(t->get_gameObject()->get_layer());
    if (Alive(ui.get()))
        PlaceOverWorldPoint(t, worldPosition, worldCamera, ui.get());
}

void UIMathUtil::PlaceOverWorldPoint(Transform* t, Transform* target)
{
    if (!Alive(t) || !Alive(target))
        rt::ThrowNullReference();
    // Each camera is found from its own object's layer, so the target and t can be drawn by
    // different cameras.
    rt::Ref<Camera> ui = UITools::LayerCamera(t->get_gameObject()->get_layer());
    rt::Ref<Camera> world = UITools::LayerCamera(target->get_gameObject()->get_layer());
    if (Alive(ui.get()) && Alive(world.get()))
        PlaceOverWorldPoint(t, target->get_position(), world.get(), ui.get());
}
