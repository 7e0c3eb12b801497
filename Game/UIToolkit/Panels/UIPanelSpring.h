#pragma once
// Glides a clipped panel to a target local position with a spring, shifting the panel's scroll
// offset by the opposite amount each step so the content moves while the clip window stays put.
// The spring advances in one-millisecond steps on the unscaled clock (at most one second a frame),
// snaps to the target once within 0.1 units, disables itself and raises `onArrived` once, with
// `activeSpring` set to itself while that runs.
// A spring on an object without a panel fails at its first step (null reference); `SpringTo` on a
// null object is a caller error (null reference).
// A scroll area on the same object refreshes its bars (without re-measuring) after every step.
// Threads: main thread only.

#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIScrollArea;

class UIPanelSpring : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIPanelSpring, OlvexEngine::ScriptBehaviour)
public:
    using ArrivedCallback = rt::Delegate<void()>;

    OlvexEngine::Vector3 targetPosition;
    float springStrength;
    rt::Ref<ArrivedCallback> onArrived;
    rt::Ref<UIPanel> springPanel;
    rt::Ref<OlvexEngine::Transform> springTransform;
    rt::Ref<UIScrollArea> scrollArea;

    static inline rt::Ref<UIPanelSpring> activeSpring;

    void ctor();
    // The object's spring (added when missing), retargeted, its callback cleared and enabled.
    static rt::Ref<UIPanelSpring> SpringTo(rt::Ref<OlvexEngine::GameObject> go, OlvexEngine::Vector3 position,
                                           float strength);

    void Start();
    void Update() { StepTowardsTarget(); }
    virtual void StepTowardsTarget();
};
