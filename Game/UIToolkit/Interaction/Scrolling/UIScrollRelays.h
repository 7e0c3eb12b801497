#pragma once
// The pieces between a scroll area and the objects inside it. `UIScrollDragRelay` (on each item
// with a collider) passes presses, drags and wheel steps to the `UIScrollArea` above it; a
// reference found automatically is searched again after a release, so an item moved to another
// list follows its new area. `UIScrollSnapToChild` (on the object whose children are the items)
// centres the area on the child nearest to where the momentum would carry the content, through a
// `UIPanelSpring`; with `pageFlipThreshold` a flick longer than it moves one item along the sorted
// grid on the same object (wrapping at the ends only under a recycling list). `UIScrollSnapOnTap`
// (on an item) centres the area on the item clicked.
// A relay without an area above ignores its messages. A snap component without an area above logs
// one warning and disables itself; a page flip without a sorted grid logs a warning and centres on
// the nearest child. A tap on a clipped panel without an area does nothing.
// Threads: main thread only.

#include "Game/UIToolkit/Panels/UIPanelSpring.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

class UIScrollArea;

class UIScrollDragRelay : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIScrollDragRelay, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UIScrollArea> scrollArea;
    rt::Ref<UIScrollArea> legacyScrollArea;
    rt::Ref<OlvexEngine::Transform> cachedTransform;
    rt::Ref<UIScrollArea> activeArea;
    bool autoFound;
    bool started;

    void FindScrollArea();

    void OnEnable();
    void Start();
    void OnPress(bool isPressed);
    void OnDrag(OlvexEngine::Vector2 delta);
    void OnScroll(float delta);

private:
    bool Drives();
};

class UIScrollSnapToChild : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIScrollSnapToChild, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Transform = OlvexEngine::Transform;
    using SnapCallback = rt::Delegate<void(rt::Ref<GameObject>)>;

    float snapStrength;
    float pageFlipThreshold;
    rt::Ref<UIPanelSpring::ArrivedCallback> onSnapFinished;
    rt::Ref<SnapCallback> onSnap;
    rt::Ref<UIScrollArea> scrollArea;
    rt::Ref<GameObject> snappedObject;

    void ctor() { snapStrength = 8.0f; }

    rt::Ref<GameObject> GetSnappedObject() const { return snappedObject; }
    void Snap();
    void SnapTo(rt::Ref<Transform> target, OlvexEngine::Vector3 worldPanelCentre);
    void SnapTo(rt::Ref<Transform> target);
    void OnAreaDragEnded();

    void Start() { Snap(); }
    void OnEnable();
    void OnDisable();
    void OnValidate();

private:
    // The child the page flip moves to from the active index `k`, or null when no flip applies.
    rt::Ref<Transform> PageFlipTarget(int32_t activeIndex);
};

class UIScrollSnapOnTap : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIScrollSnapOnTap, OlvexEngine::ScriptBehaviour)
public:
    void OnClick();
};
