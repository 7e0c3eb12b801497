#pragma once
// Moving and resizing things with the pointer. `UIDragMover` (on the object the player drags)
// moves a target transform exactly with the pointer on the plane under the press, scaled per axis
// in the target's own frame, can glide after the release, can be kept inside a clipping panel
// (stopping at its edge, or springing back after the release) and takes wheel steps.
// `UIResizeHandle` moves the edges of a widget on one side (named by a pivot) with the pointer,
// within minimum and maximum sizes, each step computed from the state at the drag start so that
// rounding never accumulates. `UIPannableCamera` pans a camera against the finger over the widgets
// under `boundsRoot`, gliding and keeping the view over them; `UICameraDragRelay` on the touched
// object forwards its presses, drags and wheel steps to it.
// Every drag belongs to the pointer that pressed: another pointer's release ends nothing.
// Failures: a pointer ray parallel to the drag plane moves nothing that frame; presses while the
// time scale is tiny (0 < scale < 0.01) are ignored; a pannable camera without `boundsRoot` logs
// one error and disables itself.
// Threads: main thread only.

#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIAnchoredRect;
class UIPanel;
class UIRootScaler;
class UIWidgetBase;

class UIDragMover : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIDragMover, OlvexEngine::ScriptBehaviour)
public:
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;

    enum ReleaseEffect : int32_t
    {
        None = 0,
        Momentum = 1,
        MomentumWithSpring = 2,
    };

    rt::Ref<OlvexEngine::Transform> movedTransform;
    rt::Ref<UIPanel> boundingPanel;
    Vector3 scrollImpulse;
    bool keepInsidePanel;
    rt::Ref<UIAnchoredRect> boundsRect;
    int32_t releaseEffect;
    float momentumGain;
    Vector3 dragScale;
    float legacyScrollFactor;
    OlvexEngine::Plane dragPlane;
    Vector3 targetWorldPosition;
    Vector3 lastPlanePoint;
    Vector3 velocity;
    Vector3 scrollVelocity;
    OlvexEngine::Bounds contentBounds;
    int32_t pressPointerId;
    bool moveStarted;
    bool isHeld;

    void ctor();
    Vector3 GetDragScale() const { return dragScale; }
    void SetDragScale(Vector3 value) { dragScale = value; }

    void OnEnable();
    void OnDisable() { moveStarted = false; }
    void LateUpdate();
    void OnPress(bool pressed);
    void OnDrag(Vector2 delta);
    void OnScroll(float amount);
    void StopMotion();

    void FindBoundingPanel();
    void RefreshBounds();
    void StopSpring();
    void MoveBy(Vector3 worldDelta);

private:
    bool Live();
};

class UIResizeHandle : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIResizeHandle, OlvexEngine::ScriptBehaviour)
public:
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;

    rt::Ref<UIWidgetBase> widget;
    int32_t pivot;
    int32_t minWidth;
    int32_t minHeight;
    int32_t maxWidth;
    int32_t maxHeight;
    OlvexEngine::Plane dragPlane;
    Vector3 startRayPoint;
    Vector3 startLocalPosition;
    int32_t startWidth;
    int32_t startHeight;
    bool isResizing;

    void ctor();
    void OnDragStart();
    void OnDrag(Vector2 delta);
    void OnDragEnd() { isResizing = false; }
};

class UIPannableCamera : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIPannableCamera, OlvexEngine::ScriptBehaviour)
public:
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;

    rt::Ref<OlvexEngine::Transform> boundsRoot;
    Vector2 panScale;
    float scrollFactor;
    int32_t releaseEffect;
    bool smoothDragStart;
    float momentumGain;
    rt::Ref<OlvexEngine::Camera> engineCamera;
    rt::Ref<OlvexEngine::Transform> cameraTransform;
    bool isPressed;
    Vector2 velocity;
    OlvexEngine::Bounds viewBounds;
    float scrollAmount;
    rt::Ref<UIRootScaler> panRoot;
    bool dragStarted;

    void ctor();
    Vector2 GetVelocity() const { return velocity; }
    void SetVelocity(Vector2 value) { velocity = value; }

    void Start();
    void Update();
    void Press(bool pressed);
    void Drag(Vector2 delta);
    void Scroll(float amount);
    bool ConstrainToBounds(bool immediate);
    Vector3 ComputeConstrainOffset();

private:
    void StopSpring();
};

class UICameraDragRelay : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UICameraDragRelay, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UIPannableCamera> pannableCamera;

    void Awake();
    void OnPress(bool pressed);
    void OnDrag(OlvexEngine::Vector2 delta);
    void OnScroll(float amount);

private:
    bool Forwards();
};
