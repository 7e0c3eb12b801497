#pragma once
// The toolkit's tweener: the timing behind every tween component. Each update turns elapsed
// (unscaled or scaled) time into a factor between 0 and 1, shapes it with the easing and the
// curve, and hands it to the concrete tween's `ApplyFactor`, which writes the value. A `Once` run
// that ends runs the finished callbacks (with `activeTween` set to this tween; a tween finishing
// inside another's callbacks runs none of its own) and sends `finishMessage` to `finishReceiver`,
// then disables the tween. `Loop` and `PingPong` run until stopped.
// A `Loop` tween played backward wraps below 0 as well (factor − floor(factor)), as it wraps above
// 1 forward, instead of freezing at its start value enabled for ever.
// A `Once` run whose factor lands exactly on its end (1 forward, 0 backward) finishes with its
// callbacks like one that passes it, instead of stopping silently.
// Handlers may restart the tween that finished (the state is read again after they ran).
// `BeginTween` logs and answers null when the tween cannot be added.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

#include <cstdint>

class UITweenBase : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UITweenBase, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    enum Easing : int32_t
    {
        Linear = 0,
        EaseIn = 1,
        EaseOut = 2,
        EaseInOut = 3,
        BounceIn = 4,
        BounceOut = 5,
    };
    enum PlayStyle : int32_t
    {
        Once = 0,
        Loop = 1,
        PingPong = 2,
    };

    int32_t easing;
    int32_t playStyle;
    rt::Ref<OlvexEngine::AnimationCurve> curve;
    bool useUnscaledTime;
    float startDelay;
    float duration;
    bool steeperEasing;
    int32_t groupId;
    rt::Ref<EventDelegate::List> finishedCallbacks;
    rt::Ref<GameObject> finishReceiver;
    rt::Ref<rt::String> finishMessage;
    bool hasStarted;
    float startTime;
    float durationSeen;
    float stepPerSecond;
    float factorValue;
    rt::Ref<EventDelegate::List> runningCallbacks;

    static inline rt::Ref<UITweenBase> activeTween;

    void ctor();
    // The curve every run starts with: keys (0, 0, in 0, out 1) and (1, 1, in 1, out 0).
    static rt::Ref<OlvexEngine::AnimationCurve> DefaultCurve();

    float GetStepPerSecond();
    float GetFactor() const { return factorValue; }
    void SetFactor(float value);
    float GetDirection() { return GetStepPerSecond() < 0.0f ? -1.0f : 1.0f; }

    void Play(bool forward);
    void PlayForward() { Play(true); }
    void PlayBackward() { Play(false); }
    [[deprecated("Use PlayForward() instead")]] void Play() { Play(true); }
    void Rewind();
    void ReverseDirection();

    void SetFinishedCallback(rt::Ref<EventDelegate::VoidHandler> handler);
    void SetFinishedCallback(rt::Ref<EventDelegate> entry);
    void AddFinishedCallback(rt::Ref<EventDelegate::VoidHandler> handler);
    void AddFinishedCallback(rt::Ref<EventDelegate> entry);
    void RemoveFinishedCallback(rt::Ref<EventDelegate> entry);

    void Sample(float factor, bool isFinished);
    // The easing alone (before the curve), on a factor already clamped to 0..1.
    static float Ease(int32_t easing, bool steeper, float v);
    static float BounceCurve(float x);

    void Start() { Update(); }
    void Update();
    void OnDisable() { hasStarted = false; }
    void Reset();

    virtual void ApplyFactor(float factor, bool isFinished) = 0;
    virtual void CaptureStartValue() {}
    virtual void CaptureEndValue() {}

    // The object's T with group 0 (its first T when that has group 0), added when there is none,
    // reset for a new forward `Once` run of the duration and enabled. Null when it cannot be added.
    template <class T>
    static rt::Ref<T> BeginTween(rt::Ref<GameObject> go, float duration)
    {
        rt::Ref<T> comp = go->template GetComponent<T>();
        if (OlvexEngine::Object::op_Implicit(comp.get()) && comp->groupId != 0)
        {
            comp = nullptr;
            rt::Ref<rt::Array<rt::Ref<T>>> all = go->template GetComponents<T>();
            for (int32_t i = 0; all && i < all->Length(); ++i)
            {
                if (OlvexEngine::Object::op_Implicit(all->Items()[i].get()) && all->Items()[i]->groupId == 0)
                {
                    comp = all->Items()[i];
                    break;
                }
            }
        }
        if (!OlvexEngine::Object::op_Implicit(comp.get()))
        {
            comp = go->template AddComponent<T>();
            if (!OlvexEngine::Object::op_Implicit(comp.get()))
            {
                ReportNotAdded(UITools::GetComponentTypeLabel<T>(), go);
                return nullptr;
            }
        }
        comp->ResetForRun(duration);
        return comp;
    }

protected:
    void ResetForRun(float newDuration);
    void Finish();
    static void ReportNotAdded(rt::Ref<rt::String> typeName, rt::Ref<GameObject> go);
};
