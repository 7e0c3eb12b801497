/*
 * Launch puts a runner on the animated object, points it at an Animation or an Animator and calls
 * Play, which fixes the direction, arms one report and enables the runner. Update then advances
 * the target by the unscaled frame time, and once nothing is left to play, Finish disables the
 * runner, notifies and may deactivate the object. A live `animation` takes precedence: the
 * Animator branches run only without one. `lastDirection`, 0 until the first play, decides which
 * end counts as the finish.
 */
#include "Game/UIToolkit/Interaction/Tweens/UIAnimationRunner.h"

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
    c.field("animator", &UIAnimationRunner::animator, rt::Private);
    c.field("clipName", &UIAnimationRunner::clipName, rt::Private);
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
    // The text is compared, not the references, so two separately made strings with the same name
    // match.
    return rt::StringToUtf8(a.get()) == rt::StringToUtf8(b.get());
}
} // namespace

void UIAnimationRunner::ctor()
{
    // Made here because RunnerOn clears the list without testing it for null.
    onFinished = rt::New<EventDelegate::List>();
}

bool UIAnimationRunner::ActivateForLaunch(const rt::Ref<GameObject>& go, int32_t enableCondition)
{
    // An object that is already active passes under any condition, and its panels are not
    // refreshed.
    if (UITools::GetActive(go.get()))
        return true;
    if (enableCondition != EnableThenPlay)
        return false;
    UITools::SetActiveSafe(go, true);
    rt::Ref<rt::Array<rt::Ref<UIPanel>>> panels = go->GetComponentsInChildren<UIPanel>();
    for (int32_t i = 0; i < panels->Length(); ++i)
        (*panels)[i]->ForceRefresh();
    return true;
}

rt::Ref<UIAnimationRunner> UIAnimationRunner::RunnerOn(const rt::Ref<GameObject>& go, int32_t disableCondition)
{
    rt::Ref<UIAnimationRunner> runner = go->GetComponent<UIAnimationRunner>();
    if (!Alive(runner.get()))
        runner = go->AddComponent<UIAnimationRunner>();
    runner->disableCondition = disableCondition;
    // Listeners of an earlier launch are dropped, so a caller has to add its own after Launch
    // returns. That is early enough, since Play never reports and the finish comes from a later
    // Update.
    runner->onFinished->Clear();
    return runner;
}

rt::Ref<UIAnimationRunner> UIAnimationRunner::Launch(rt::Ref<Animation> anim, rt::Ref<rt::String> clipName,
                                                     int32_t direction, int32_t enableCondition,
                                                     int32_t disableCondition)
{
    if (!Alive(anim.get()))
        return nullptr;
    rt::Ref<GameObject> go = anim->get_gameObject();
    // Tested before RunnerOn, so a refused launch adds no component and leaves an existing
    // runner's listeners alone.
    if (!ActivateForLaunch(go, enableCondition))
        return nullptr;
    rt::Ref<UIAnimationRunner> runner = RunnerOn(go, disableCondition);
    runner->animation = anim;
    runner->Play(clipName, direction);
    // The first frame shows at once.
    anim->Sample();
    return runner;
}

rt::Ref<UIAnimationRunner> UIAnimationRunner::Launch(rt::Ref<Animator> target, rt::Ref<rt::String> stateName,
                                                     int32_t direction, int32_t enableCondition,
                                                     int32_t disableCondition)
{
    if (!Alive(target.get()))
        return nullptr;
    rt::Ref<GameObject> go = target->get_gameObject();
    // IgnoreDisabledState skips the test altogether: the object is not activated, yet the launch
    // goes on.
    if (enableCondition != IgnoreDisabledState && !ActivateForLaunch(go, enableCondition))
        return nullptr;
    rt::Ref<UIAnimationRunner> runner = RunnerOn(go, disableCondition);
    runner->animator = target;
    runner->Play(stateName, direction);
    // The first frame shows at once.
    target->Update(0.0f);
    return runner;
}

void UIAnimationRunner::Play(rt::Ref<rt::String> name, int32_t direction)
{
    // After a forward play, 0 becomes -1. After a reverse play, or when nothing was played yet, it
    // becomes 1.
    if (direction == 0)
        direction = lastDirection == 1 ? -1 : 1;
    if (!Alive(animation.get()))
    {
        if (!Alive(animator.get()))
            return;
        // The same state again while it plays only turns it round.
        if (get_enabled() && IsPlaying() && SameName(clipName, name))
        {
            // Update signs its step by this field, so the state goes on from where it is: at 0.4
            // going forward it now runs back towards 0. The report armed by the earlier play stays
            // as it is.
            lastDirection = direction;
            return;
        }
        set_enabled(true);
        notifyPending = true;
        lastDirection = direction;
        clipName = name;
        // The start is a normalized time: a reverse play begins at 1 and runs down to 0.
        animator->Play(name, 0, direction < 0 ? 1.0f : 0.0f);
        return;
    }
    set_enabled(true);
    // The runner steps the states itself on the unscaled clock.
    animation->set_enabled(false);
    const bool named = !sys::Str::IsNullOrEmpty(name);
    if (!named)
    {
        // Without a name a clip that is already playing is kept, and only its direction changes
        // below.
        if (!animation->get_isPlaying())
            animation->Play();
    }
    else if (!animation->IsPlaying(name))
        animation->Play(name);
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = animation->GetStateAtIndex(i);
        // A named play turns only its own state; an unnamed one turns every state of the
        // component.
        if (named && !SameName(state->get_name(), name))
            continue;
        // The absolute value comes first so that repeated plays do not flip the sign: a speed of
        // -2 played in reverse again stays -2, where a plain product would give 2.
        state->set_speed(std::fabs(state->get_speed()) * float(direction));
        // A state resting at the far end of its run has nothing left to play, so it is moved to
        // the other end. With a length of 0.5, a reverse play at time 0 starts from 0.5, while one
        // at 0.2 simply runs back from 0.2.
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
    // The length is used for the end of a forward run and the start of a reverse one, time 0 for
    // the other two cases. States that are not playing are moved as well.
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
    if (!Alive(animation.get()) && Alive(animator.get()))
    {
        // Only the position changes here. Listeners run from Finish, which Update alone calls, so
        // this call itself reports nothing.
        animator->Play(clipName, 0, lastDirection == 1 ? 1.0f : 0.0f);
        return;
    }
    PlaceStates(true);
    if (Alive(animation.get()))
        animation->Sample();
}

void UIAnimationRunner::Rewind()
{
    if (!Alive(animation.get()) && Alive(animator.get()))
    {
        // The start of a reverse run is the normalized end, 1. The runner is not enabled here, so
        // a stopped one stays stopped until Play.
        animator->Play(clipName, 0, lastDirection == -1 ? 1.0f : 0.0f);
        return;
    }
    PlaceStates(false);
}

float UIAnimationRunner::AnimatorProgress()
{
    if (!Alive(animator.get()))
        return 0.0f;
    const float time = animator->GetCurrentAnimatorStateInfo(0).get_normalizedTime();
    // The clamp lets IsPlaying test for the exact end: 1.02 counts as 1 and -0.01 as 0. A state
    // that loops has therefore arrived once its time passes 1.
    return time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
}

bool UIAnimationRunner::IsPlaying()
{
    if (!Alive(animation.get()))
        return Alive(animator.get()) && AnimatorProgress() != (lastDirection == -1 ? 0.0f : 1.0f);
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = animation->GetStateAtIndex(i);
        if (!animation->IsPlaying(state->get_name()))
            continue;
        // Before the first Play there is no direction, so a state that plays is enough. Afterwards
        // it must also have time left towards its end.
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
        // This is decided in Start alone; if both are set later, Finish runs the listeners and
        // then sends the message.
        legacyReceiver = nullptr;
        legacyFinishedMessage = nullptr;
    }
}

void UIAnimationRunner::Update()
{
    const float dt = UIUnscaledTime::GetDeltaTime();
    if (dt == 0.0f)
        return;
    bool stillPlaying = false;
    if (!Alive(animation.get()) && Alive(animator.get()))
    {
        animator->Update(lastDirection == -1 ? -dt : dt);
        if (IsPlaying())
            return;
        // `stillPlaying` is still false on this path, so control falls through to Finish.
        animator->set_enabled(false);
    }
    else if (!Alive(animation.get()))
    {
        // With neither target alive the runner just stops: no report, and the disable rule is not
        // applied.
        set_enabled(false);
        return;
    }
    else
        stillPlaying = StepStates(dt);
    if (stillPlaying)
        return;
    Finish();
}

bool UIAnimationRunner::StepStates(float dt)
{
    bool stillPlaying = false;
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<AnimationState> state = animation->GetStateAtIndex(i);
        if (!animation->IsPlaying(state->get_name()))
            continue;
        // Play gave the speed its sign, so the movement already carries the direction.
        const float movement = state->get_speed() * dt;
        state->set_time(state->get_time() + movement);
        if (movement < 0.0f)
        {
            // A step past the end is pulled back before sampling: time 0.01 with a movement of
            // -0.02 gives -0.01, which is set to 0. One state with time left keeps the whole run
            // going.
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
    return stillPlaying;
}

void UIAnimationRunner::Finish()
{
    // Done before the listeners run, so that a listener calling Play on this runner can enable it
    // again. The pending flag is cleared first for the same reason.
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
    // 0 never deactivates, 1 does so after a forward run and -1 after a reverse one. The direction
    // is read after the listeners, so a Play made by one of them counts.
    if (disableCondition != 0 && disableCondition == lastDirection)
        UITools::SetActiveSafe(get_gameObject(), false);
}
