/*
 * Update moves `factorValue` between 0 and 1 by the frame time times a signed step; Sample shapes
 * it by the easing and then the curve, and hands the result to ApplyFactor. The sign of
 * `stepPerSecond` is the direction, and GetStepPerSecond renews its size when `duration` changes,
 * so code that needs the step goes through that method. A Once run ends in Finish, which applies
 * the last value before it runs the callbacks. Clearing `hasStarted` makes the next Update count
 * the start delay anew.
 */
#include "Game/UIToolkit/Interaction/Tweens/UITweenBase.h"

#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

#include <cmath>

namespace IT = UIInteractionTexts;
using OlvexEngine::Mathf;

OLX_REGISTER(UITweenBase, "", rt::kGameImageName)
{
    c.abstract_();
    c.field("easing", &UITweenBase::easing, rt::Public);
    c.field("playStyle", &UITweenBase::playStyle, rt::Public);
    c.field("curve", &UITweenBase::curve, rt::Public);
    c.field("useUnscaledTime", &UITweenBase::useUnscaledTime, rt::Public);
    c.field("startDelay", &UITweenBase::startDelay, rt::Public);
    c.field("duration", &UITweenBase::duration, rt::Public);
    c.field("steeperEasing", &UITweenBase::steeperEasing, rt::Public);
    c.field("groupId", &UITweenBase::groupId, rt::Public);
    c.field("finishedCallbacks", &UITweenBase::finishedCallbacks, rt::Public);
    c.field("finishReceiver", &UITweenBase::finishReceiver, rt::Public);
    c.field("finishMessage", &UITweenBase::finishMessage, rt::Public);
    c.ctor(&UITweenBase::ctor);
    c.method("Start", &UITweenBase::Start);
    c.method("Update", &UITweenBase::Update);
    c.method("OnDisable", &UITweenBase::OnDisable);
    c.method("Reset", &UITweenBase::Reset);
    c.method("PlayForward", &UITweenBase::PlayForward);
    c.method("PlayBackward", &UITweenBase::PlayBackward);
    c.method("Play", static_cast<void (UITweenBase::*)(bool)>(&UITweenBase::Play));
    c.method("Rewind", &UITweenBase::Rewind);
    c.method("ReverseDirection", &UITweenBase::ReverseDirection);
}

void UITweenBase::ctor()
{
    easing = Linear;
    playStyle = Once;
    curve = DefaultCurve();
    useUnscaledTime = true;
    duration = 1.0f;
    // While `durationSeen` is 0, the first GetStepPerSecond replaces this with 1 / duration and
    // keeps the positive sign; for a duration of 0 it already is the right step.
    stepPerSecond = 1000.0f;
    finishedCallbacks = rt::New<EventDelegate::List>();
}

rt::Ref<OlvexEngine::AnimationCurve> UITweenBase::DefaultCurve()
{
    using OlvexEngine::Keyframe;
    rt::Ref<rt::Array<Keyframe>> keys = rt::NewArray<Keyframe>(2);
    // The arguments are time, value, in tangent and out tangent. Slope 1 leaving the first key and
    // entering the second makes a straight line, so the default curve returns the eased value
    // unchanged.
    keys->Items()[0].ctor(0.0f, 0.0f, 0.0f, 1.0f);
    keys->Items()[1].ctor(1.0f, 1.0f, 1.0f, 0.0f);
    // Only the keyed constructor: the parameterless one would make a native curve of its own first.
    return rt::New<OlvexEngine::AnimationCurve>(keys);
}

float UITweenBase::GetStepPerSecond()
{
    if (duration != durationSeen)
    {
        durationSeen = duration;
        // A duration of 0 or less steps 1000 a second: one millisecond covers the whole run.
        stepPerSecond = Mathf::Sign(stepPerSecond) * std::fabs(duration > 0.0f ? 1.0f / duration : 1000.0f);
    }
    return stepPerSecond;
}

void UITweenBase::SetFactor(float value)
{
    // Only the position is stored; nothing is applied until the next Sample.
    factorValue = Mathf::ClampUnit(value);
}

void UITweenBase::Play(bool forward)
{
    stepPerSecond = std::fabs(GetStepPerSecond());
    if (!forward)
        stepPerSecond = -stepPerSecond;
    set_enabled(true);
    // The first step is taken in this call instead of on the next frame, unless a start delay
    // holds it back. A Once tween already at the end it is sent to finishes, callbacks included,
    // before Play returns.
    Update();
}

void UITweenBase::Rewind()
{
    hasStarted = false;
    // The start depends on the direction: a backward tween rewinds to 1. Whether the tween is
    // enabled does not change.
    factorValue = GetStepPerSecond() < 0.0f ? 1.0f : 0.0f;
    Sample(factorValue, false);
}

void UITweenBase::ReverseDirection()
{
    const float step = GetStepPerSecond();
    // At factor 0 there is nothing to run back over, so the tween goes forward whatever its sign
    // was. Anywhere else the sign flips: at 0.3 a step of 2 becomes -2.
    stepPerSecond = factorValue > 0.0f ? -step : std::fabs(step);
    set_enabled(true);
}

void UITweenBase::SetFinishedCallback(rt::Ref<EventDelegate::VoidHandler> handler)
{
    EventDelegate::Replace(finishedCallbacks.get(), handler);
}

void UITweenBase::SetFinishedCallback(rt::Ref<EventDelegate> entry)
{
    EventDelegate::Replace(finishedCallbacks.get(), entry);
}

void UITweenBase::AddFinishedCallback(rt::Ref<EventDelegate::VoidHandler> handler)
{
    // While callbacks are running, this reaches the fresh list Finish has put in place, so the new
    // entry waits for the next finish.
    EventDelegate::Add(finishedCallbacks.get(), handler);
}

void UITweenBase::AddFinishedCallback(rt::Ref<EventDelegate> entry)
{
    EventDelegate::Add(finishedCallbacks.get(), entry);
}

void UITweenBase::RemoveFinishedCallback(rt::Ref<EventDelegate> entry)
{
    if (finishedCallbacks)
        finishedCallbacks->Remove(entry);
    // An entry removed during a finish must leave this list too, or Finish would copy it back.
    if (runningCallbacks)
        runningCallbacks->Remove(entry);
}

float UITweenBase::BounceCurve(float x)
{
    // 7.5685 in the first segment is the kit's own constant (a slight overshoot at the joint).
    if (x < 0.363636f)
        return 7.5685f * x * x;
    // This and the later segments are parabolas that dip to 0.75, 0.9375 and 0.984375 and come
    // back to about 1 at their edges. For x = 0.5 the offset is -0.045454, which gives 0.015625 +
    // 0.75 = 0.765625.
    if (x < 0.727272f)
    {
        x -= 0.545454f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 0.90909f)
    {
        x -= 0.818181f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 0.9545454f;
    return 7.5625f * x * x + 0.984375f;
}

float UITweenBase::Ease(int32_t kind, bool steeper, float v)
{
    constexpr float kPi = 3.14159274f;
    switch (kind)
    {
    case EaseIn:
        // Slow at the start: 0.5 gives about 0.293, and squaring for the steeper form lowers it to
        // about 0.086.
        v = 1.0f - Mathf::Sin(0.5f * kPi * (1.0f - v));
        if (steeper)
            v = v * v;
        return v;
    case EaseOut:
        v = Mathf::Sin(0.5f * kPi * v);
        if (steeper)
        {
            // The square is taken on the distance left to 1, the mirror of EaseIn: 0.5 gives about
            // 0.707, then 1 - 0.293 * 0.293, about 0.914.
            v = 1.0f - v;
            v = 1.0f - v * v;
        }
        return v;
    case EaseInOut:
    {
        constexpr float kTwoPi = kPi * 2.0f;
        v = v - Mathf::Sin(v * kTwoPi) / kTwoPi;
        if (steeper)
        {
            // Steepens both halves alike: the value is mapped to -1..1, its size is pushed towards
            // 1, and the sign puts it back in its half. An input of 0.25 is about 0.091 after the
            // sine and about 0.017 after this.
            v = v * 2.0f - 1.0f;
            const float sign = Mathf::Sign(v);
            v = 1.0f - std::fabs(v);
            v = 1.0f - v * v;
            v = sign * v * 0.5f + 0.5f;
        }
        return v;
    }
    case BounceIn:
        return BounceCurve(v);
    case BounceOut:
        // The bounce curve turned round, so the bounces come at the start of the run. `steeper`
        // has no effect on either bounce.
        return 1.0f - BounceCurve(1.0f - v);
    default:
        return v;
    }
}

void UITweenBase::Sample(float factor, bool isFinished)
{
    // The factor is clamped here, so callers may pass one that has overshot. The curve's result is
    // not clamped and may leave 0..1.
    float v = Ease(easing, steeperEasing, Mathf::ClampUnit(factor));
    if (curve)
        v = curve->Evaluate(v);
    ApplyFactor(v, isFinished);
}

void UITweenBase::Update()
{
    using OlvexEngine::Time;
    const float dt = useUnscaledTime ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
    const float now = useUnscaledTime ? Time::get_unscaledTime() : Time::get_time();
    if (!hasStarted)
    {
        hasStarted = true;
        // The delay is measured on the same clock that drives the steps, so a scaled tween's delay
        // scales with it.
        startTime = now + startDelay;
    }
    if (now < startTime)
        return;

    factorValue += dt * GetStepPerSecond();
    if (playStyle == Loop)
    {
        // Backward as well as forward, so a backward loop keeps running.
        if (factorValue > 1.0f || factorValue < 0.0f)
            factorValue -= Mathf::Floor(factorValue);
    }
    else if (playStyle == PingPong)
    {
        if (factorValue > 1.0f)
        {
            // The overshoot is reflected: 1.2 becomes 0.8 and the tween now runs backward.
            factorValue = 1.0f - (factorValue - Mathf::Floor(factorValue));
            stepPerSecond = -stepPerSecond;
        }
        else if (factorValue < 0.0f)
        {
            // The same at the lower end: -0.3 becomes 0.3, going forward. The floor drops whole
            // runs skipped by a very long frame.
            factorValue = -factorValue;
            factorValue -= Mathf::Floor(factorValue);
            stepPerSecond = -stepPerSecond;
        }
    }

    // A run that lands exactly on its end finishes too, or it would stop without its callbacks.
    const bool pastEnd = factorValue > 1.0f || factorValue < 0.0f || (factorValue == 1.0f && stepPerSecond > 0.0f) ||
                         (factorValue == 0.0f && stepPerSecond < 0.0f);
    if (playStyle == Once && (duration == 0.0f || pastEnd))
        Finish();
    else
        Sample(factorValue, false);

    // Read again: a finished handler may have restarted or retimed the tween.
    if (duration == 0.0f || (factorValue == 1.0f && stepPerSecond > 0.0f) ||
        (factorValue == 0.0f && stepPerSecond < 0.0f))
        set_enabled(false);
}

void UITweenBase::Finish()
{
    // An overshoot such as 1.03 becomes exactly 1, which the equality test at the end of Update
    // relies on to disable the tween.
    factorValue = Mathf::ClampUnit(factorValue);
    Sample(factorValue, true);
    // A tween that finishes while another one's callbacks run keeps its final value, but its own
    // callbacks and message are skipped.
    if (activeTween)
        return;
    rt::Ref<UITweenBase> previous = activeTween;
    activeTween = rt::Ref<UITweenBase>(this);
    try
    {
        if (finishedCallbacks)
        {
            // The list is swapped out before it runs, so callbacks may add entries without
            // changing the list being walked.
            runningCallbacks = finishedCallbacks;
            finishedCallbacks = rt::New<EventDelegate::List>();
            EventDelegate::RunAll(runningCallbacks.get());
            for (int32_t i = 0; i < runningCallbacks->Count(); ++i)
            {
                rt::Ref<EventDelegate> entry = runningCallbacks->GetAt(i);
                // One-shot entries are not carried over to the next finish.
                if (!entry || entry->oneShot)
                    continue;
                // A callback may have added itself again during the run; the search keeps it from
                // being listed twice.
                bool present = false;
                for (int32_t j = 0; j < finishedCallbacks->Count() && !present; ++j)
                    if (rt::Ref<EventDelegate> kept = finishedCallbacks->GetAt(j); kept && kept->Equals(entry.get()))
                        present = true;
                if (!present)
                    finishedCallbacks->Add(entry);
            }
            runningCallbacks = nullptr;
        }
        if (OlvexEngine::Object::op_Implicit(finishReceiver.get()) && !sys::Str::IsNullOrEmpty(finishMessage))
            finishReceiver->SendMessage(finishMessage, rt::Ref<rt::Object>(this),
                                        OlvexEngine::SendMessageOptions::DontRequireReceiver);
    }
    catch (...)
    {
        // Both fields are restored before the exception goes on; a leftover `activeTween` would
        // silence later finishes.
        runningCallbacks = nullptr;
        activeTween = previous;
        throw;
    }
    activeTween = previous;
}

void UITweenBase::Reset()
{
    // A tween that has already started keeps the ends it has.
    if (!hasStarted)
    {
        CaptureStartValue();
        CaptureEndValue();
    }
}

void UITweenBase::ResetForRun(float newDuration)
{
    hasStarted = false;
    duration = newDuration;
    factorValue = 0.0f;
    // GetStepPerSecond must come after the new duration is stored. The absolute value makes the
    // run go forward even if the last one went backward.
    stepPerSecond = std::fabs(GetStepPerSecond());
    playStyle = Once;
    curve = DefaultCurve();
    finishReceiver = nullptr;
    finishMessage = nullptr;
    set_enabled(true);
}

void UITweenBase::ReportNotAdded(rt::Ref<rt::String> typeName, rt::Ref<GameObject> go)
{
    rt::Ref<rt::String> message = sys::Str::Concat({rt::NewStringUtf8(IT::kTweenNotAddedBefore), typeName,
                                                    rt::NewStringUtf8(IT::kTweenNotAddedAfter),
                                                    UITools::HierarchyPath(go)});
    // The object is passed along as the context of the log entry.
    OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(message.get()), rt::Ref<OlvexEngine::Object>(go.get()));
}
