#pragma once
// Hover and press effects on a target transform: `UIButtonNudge` offsets its local position,
// `UIButtonTurn` turns it, `UIButtonZoom` scales it, each through the kit's tween of that
// property with `EaseInOut`. Every value is computed from the base value the target had at the
// first start, hover or press, so repeated presses never accumulate; disabling puts the target
// back at once. `UIButtonActivator` activates or deactivates an object on click.
// Threads: main thread only (engine and event-system messages).

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

class UIButtonNudge : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIButtonNudge, OlvexEngine::ScriptBehaviour)
public:
    using Vector3 = OlvexEngine::Vector3;
    rt::Ref<OlvexEngine::Transform> target;
    Vector3 hoverOffset;
    Vector3 pressedOffset;
    float duration;
    Vector3 basePosition;
    bool started;

    void ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);

private:
    void Apply(Vector3 value);
};

class UIButtonTurn : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIButtonTurn, OlvexEngine::ScriptBehaviour)
public:
    using Vector3 = OlvexEngine::Vector3;
    using Quaternion = OlvexEngine::Quaternion;
    rt::Ref<OlvexEngine::Transform> target;
    Vector3 hoverAngles;
    Vector3 pressedAngles;
    float duration;
    Quaternion baseRotation;
    bool started;

    void ctor() { duration = 0.2f; }
    void Start();
    void OnEnable();
    void OnDisable();
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);

private:
    void Apply(Quaternion value);
};

class UIButtonZoom : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIButtonZoom, OlvexEngine::ScriptBehaviour)
public:
    using Vector3 = OlvexEngine::Vector3;
    rt::Ref<OlvexEngine::Transform> target;
    Vector3 hoverScale;
    Vector3 pressedScale;
    float duration;
    Vector3 baseScale;
    bool started;

    void ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);

private:
    void Apply(Vector3 value);
};

class UIButtonActivator : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIButtonActivator, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> target;
    bool state;

    void ctor() { state = true; }
    void OnClick();
};
