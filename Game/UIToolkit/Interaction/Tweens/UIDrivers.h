#pragma once
// Animated drivers and the position spring. `UIAlphaDriver`, `UIColorDriver` and `UISizeDriver`
// copy plain fields (which an animation clip may drive) into their object's widget (and panel)
// through its setters once per frame after animation, so change marking, anchors and minimum
// sizes apply and an unchanged value costs nothing. `UIPositionSpring` springs its object to a
// target position (the kit's one-millisecond spring steps), snaps there once within a threshold
// that scales with the whole move, raises `onArrived` and the finish message once, and disables
// itself; `SpringTo` on a running spring keeps the first move's threshold. With
// `refreshScrollArea` it refreshes the bars of the scroll area above it after every step.
// Threads: main thread only.

#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIScrollArea;

class UIAlphaDriver : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIAlphaDriver, OlvexEngine::ScriptBehaviour)
public:
    float drivenAlpha;
    rt::Ref<UIWidgetBase> drivenWidget;
    rt::Ref<UIPanel> drivenPanel;

    void ctor() { drivenAlpha = 1.0f; }
    void OnEnable();
    void LateUpdate();
};

class UIColorDriver : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIColorDriver, OlvexEngine::ScriptBehaviour)
public:
    OlvexEngine::Color drivenColor;
    rt::Ref<UIWidgetBase> drivenWidget;

    void ctor() { drivenColor = OlvexEngine::Color::White(); }
    void OnEnable();
    void LateUpdate();
};

class UISizeDriver : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISizeDriver, OlvexEngine::ScriptBehaviour)
public:
    float drivenWidth;
    float drivenHeight;
    rt::Ref<UIWidgetBase> drivenWidget;

    void ctor()
    {
        drivenWidth = 1.0f;
        drivenHeight = 1.0f;
    }
    void OnEnable();
    void LateUpdate();
};

class UIPositionSpring : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIPositionSpring, OlvexEngine::ScriptBehaviour)
public:
    using ArrivedCallback = rt::Delegate<void()>;
    using Vector3 = OlvexEngine::Vector3;

    Vector3 targetPosition;
    float springStrength;
    bool useWorldSpace;
    bool useUnscaledTime;
    bool refreshScrollArea;
    rt::Ref<ArrivedCallback> onArrived;
    rt::Ref<OlvexEngine::GameObject> finishReceiver;
    rt::Ref<rt::String> finishMessage;
    rt::Ref<OlvexEngine::Transform> springTransform;
    float arrivalThreshold;
    rt::Ref<UIScrollArea> scrollArea;

    static inline rt::Ref<UIPositionSpring> activeSpring;

    void ctor() { springStrength = 10.0f; }
    // The object's spring (added when missing), retargeted with its callback cleared; a spring that
    // was not running starts with a new threshold.
    static rt::Ref<UIPositionSpring> SpringTo(rt::Ref<OlvexEngine::GameObject> go, Vector3 position, float strength);

    void Start();
    void Update();
    void NotifyArrived();
};
