/*
 * Adds up frame time and sets the Animator's trigger once the total reaches the next due time; a
 * negative due time marks a timer that has not run yet.
 */
#include "Game/App/AnimatorTriggerTimer.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(AnimatorTriggerTimer, "", rt::kGameImageName)
{
    c.field("triggerName", &AnimatorTriggerTimer::triggerName, rt::Public);
    c.field("firstDelay", &AnimatorTriggerTimer::firstDelay, rt::Public);
    c.field("period", &AnimatorTriggerTimer::period, rt::Public);
    c.field("elapsed", &AnimatorTriggerTimer::elapsed, rt::Private);
    c.field("nextAt", &AnimatorTriggerTimer::nextAt, rt::Private);
    c.field("done", &AnimatorTriggerTimer::done, rt::Private);
    c.ctor(&AnimatorTriggerTimer::ctor);
    c.method("Update", &AnimatorTriggerTimer::Update);
}

void AnimatorTriggerTimer::ctor()
{
    nextAt = -1.0f;
}

void AnimatorTriggerTimer::Update()
{
    if (done)
        return;
    if (nextAt < 0.0f)
        nextAt = firstDelay;
    elapsed += OlvexEngine::Time::get_deltaTime();
    if (elapsed < nextAt)
        return;
    // With firstDelay 1 and period 2, a long frame that brings elapsed to 6.5 sets the trigger
    // once and moves nextAt from 1 through 3 and 5 to 7. The due time moves on even when no
    // Animator is found.
    rt::Ref<OlvexEngine::Animator> animator = get_gameObject()->GetComponent<OlvexEngine::Animator>();
    if (OlvexEngine::Object::op_Implicit(animator.get()))
        animator->SetTrigger(triggerName);
    // One trigger a frame at most: a long frame does not queue several.
    if (period > 0.0f)
        while (nextAt <= elapsed)
            nextAt += period;
    else
        done = true;
}
