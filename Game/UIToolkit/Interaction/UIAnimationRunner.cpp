/*
 * Plays an `Animation` by moving its states by hand and sampling the pose after each step, with
 * the component itself disabled. `Launch` finds or adds the runner on the animated object and
 * calls `Play`, which gives the states a signed speed and a starting point. `Update` moves the
 * playing states until none has any way left, then disables the runner, notifies and may
 * deactivate the object. `lastDirection` ties the methods together: it decides which end
 * `PlaceStates` uses, when `IsPlaying` counts a state as done and whether the disable condition
 * applies.
 */
#include "Game/UIToolkit/Interaction/UIAnimationRunner.h"

#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

#include <cmath>

using OlvexEngine::AnimationState;
using OlvexEngine::SendMessageOptions;

OLX_REGISTER(UIAnimationRunner, "", rt::kGameImageName)
{
    c.field("onFinished", &UIAnimationRunner::onFinished, rt::Public);
    c.field("legacyReceiver", &UIAnimationRunner::legacyReceiver, rt::Public);
    c.field("legacyFinishedMessage", &UIAnimationRunner::legacyFinishedMessage, rt::Public);
    c.field("animation", &UIAnimationRunner::animation, rt::Private);
    c.field("lastDirection", &UIAnimationRunner::lastDirection, rt::Private);
    c.field("disableCondition", &UIAnimationRunner::disableCondition, rt::Private);
    c.field("notifyPending", &UIAnimationRunner::notifyPending, rt::Private);
    c.ctor(&UIAnimationRunner::ctor);
    c.method("Start", &UIAnimationRunner::Start);
    c.method("Update", &UIAnimationRunner::Update);
    c.method("Play", &UIAnimationRunner::Play);
    c.method("FinishNow", &UIAnimationRunner::FinishNow);
    c.method("Rewind", &UIAnimationRunner::Rewind);
    c.method("IsPlaying", &UIAnimationRunner::IsPlaying);
}

namespace
{
bool SameName(const rt::Ref<rt::String>& a, const rt::Ref<rt::String>& b)
{
    // Compares the characters, not the references, as two strings with the same name may be
    // separate objects.
    return rt::StringToUtf8(a.get()) == rt::StringToUtf8(b.get());
}
} // namespace

void UIAnimationRunner::ctor()
{
    onFinished = rt::New<EventDelegate::List>();
}

rt::Ref<UIAnimationRunner> UIAnimationRunner::Launch(rt::Ref<Animation> anim, rt::Ref<rt::String> clipName,
                                                     int32_t direction, int32_t enableCondition,
                                                     int32_t disableCondition)
{
    if (!Alive(anim.get()))
        return nullptr;
    rt::Ref<GameObject> go = anim->get_gameObject();
    if (!UITools::GetActive(go.get()))
    {
        if (enableCondition != EnableThenPlay)
            return nullptr;
        UITools::SetActiveSafe(go, true);
        rt::Ref<rt::Array<rt::Ref<UIPanel>>> panels = go->GetComponentsInChildren<UIPanel>();
        for (int32_t i = 0; i < panels->Length(); ++i)
            (*panels)[i]->ForceRefresh();
    }
    // An object keeps one runner, so a second launch takes over the first one's animation,
    // direction and disable condition.
    rt::Ref<UIAnimationRunner> runner = go->GetComponent<UIAnimationRunner>();
    if (!Alive(runner.get()))
        runner = go->AddComponent<UIAnimationRunner>();
    runner->animation = anim;
    runner->disableCondition = disableCondition;
    // Listeners of an earlier launch are dropped, so a caller adds its own to the returned runner
    // after this call.
    runner->onFinished->Clear();
    runner->Play(clipName, direction);
    // The first frame shows at once.
    anim->Sample();
    return runner;
}

void UIAnimationRunner::Play(rt::Ref<rt::String> clipName, int32_t direction)
{
    // After a forward play this gives -1; after a reverse play, or when nothing has played yet, it
    // gives 1.
    if (direction == 0)
        direction = lastDirection == 1 ? -1 : 1;
    if (!Alive(animation.get()))
        return;
    set_enabled(true);
    // The runner steps the states itself on the unscaled clock.
    animation->set_enabled(false);
    // Without a name every state is turned to the new direction; with one, only the matching
    // state. An animation already playing is not started again, so it turns round from where it
    // stands.
    const bool named = !sys::Str::IsNullOrEmpty(clipName);
    if (!named)
    {
        if (!animation->get_isPlaying())
            animation->Play();
    }
    else if (!animation->IsPlaying(clipName))
        animation->Play(clipName);
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = animation->GetStateAtIndex(i);
        if (named && !SameName(state->get_name(), clipName))
            continue;
        // The absolute value removes the sign left by an earlier play: a speed of -1.5 played
        // forward becomes 1.5, and two reverse plays in a row both give -1.5.
        state->set_speed(std::fabs(state->get_speed()) * float(direction));
        // A state already at the end it should move towards is put at the opposite end, or the
        // first step would finish it. One standing midway keeps its time: a 2 s clip reversed at
        // 0.5 s plays back only that half second.
        if (direction < 0 && state->get_time() == 0.0f)
            state->set_time(state->get_length());
        else if (direction > 0 && state->get_time() == state->get_length())
            state->set_time(0.0f);
    }
    lastDirection = direction;
    notifyPending = true;
    animation->Sample();
}

void UIAnimationRunner::PlaceStates(bool atEnd)
{
    if (!Alive(animation.get()) || lastDirection == 0)
        return;
    // Forward ends at the length and reverse ends at 0, so the length is right for the end of a
    // forward play and for the start of a reverse one.
    const bool atLength = (lastDirection == 1) == atEnd;
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = animation->GetStateAtIndex(i);
        state->set_time(atLength ? state->get_length() : 0.0f);
    }
}

void UIAnimationRunner::FinishNow()
{
    // The runner is not stopped here. If it is enabled, its next `Update` finds no way left and
    // does the usual notifying and deactivating.
    PlaceStates(true);
    if (Alive(animation.get()))
        animation->Sample();
}

void UIAnimationRunner::Rewind()
{
    PlaceStates(false);
}

bool UIAnimationRunner::IsPlaying()
{
    if (!Alive(animation.get()))
        return false;
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = animation->GetStateAtIndex(i);
        if (!animation->IsPlaying(state->get_name()))
            continue;
        // A state that the engine reports as playing counts only while it has way left: below its
        // length going forward, above 0 in reverse. Before any direction is set, the engine's
        // answer is enough.
        if (lastDirection == 0 || (lastDirection == 1 && state->get_time() < state->get_length()) ||
            (lastDirection == -1 && state->get_time() > 0.0f))
            return true;
    }
    return false;
}

void UIAnimationRunner::Start()
{
    // The listeners take over from the older receiver.
    if (Alive(legacyReceiver.get()) && EventDelegate::AnyRunnable(onFinished.get()))
    {
        legacyReceiver = nullptr;
        legacyFinishedMessage = nullptr;
    }
}

void UIAnimationRunner::Update()
{
    const float dt = UIUnscaledTime::GetDeltaTime();
    // Without elapsed time the movement is 0, and its sign, which selects the end to test, would
    // say nothing about the direction.
    if (dt == 0.0f)
        return;
    if (!Alive(animation.get()))
    {
        set_enabled(false);
        return;
    }
    bool stillPlaying = false;
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = animation->GetStateAtIndex(i);
        if (!animation->IsPlaying(state->get_name()))
            continue;
        // The speed carries the direction. For a 1 s clip at speed 1 and a step of 0.25 s, 0.9
        // becomes 1.15 and is set back to 1; at speed -1, 0.1 becomes -0.15 and is set to 0. The
        // sample below therefore shows the exact end pose.
        const float movement = state->get_speed() * dt;
        state->set_time(state->get_time() + movement);
        if (movement < 0.0f)
        {
            if (state->get_time() > 0.0f)
                stillPlaying = true;
            else
                state->set_time(0.0f);
        }
        else if (state->get_time() < state->get_length())
            stillPlaying = true;
        else
            state->set_time(state->get_length());
    }
    animation->Sample();
    // The longest playing state decides. When no state is playing at all, the run ends on this
    // update.
    if (stillPlaying)
        return;

    // The runner is disabled and `notifyPending` cleared before the listeners run, so a listener
    // that calls `Play` sets both again and the new run carries on.
    set_enabled(false);
    if (notifyPending)
    {
        notifyPending = false;
        if (!Alive(current.get()))
        {
            current = rt::Ref<UIAnimationRunner>(this);
            EventDelegate::RunAll(onFinished.get());
            if (Alive(legacyReceiver.get()) && !sys::Str::IsNullOrEmpty(legacyFinishedMessage))
                legacyReceiver->SendMessage(legacyFinishedMessage, SendMessageOptions::DontRequireReceiver);
            current = nullptr;
        }
    }
    // The condition is a direction: 1 deactivates the object after a forward run, -1 after a
    // reverse one, 0 in neither case. It comes last, after the listeners have run.
    if (disableCondition != 0 && disableCondition == lastDirection)
        UITools::SetActiveSafe(get_gameObject(), false);
}
