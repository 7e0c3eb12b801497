/*
 * Matches events that reach an object against its configured trigger and answers with a clip, a
 * sound or a group of tweens. The animation and tween triggers share the matching, the toggle
 * subscription and the finish report. They use activated differently: the first compares it with
 * the wanted direction to drop repeats, the second to know whether a drag leaving the object must
 * play back. Playing hooks HandleFinished to the runner or the tweens, and that reports through
 * onFinished and the older receiver. Start fills empty targets and sets started, without which
 * OnEnable does not replay the hover state.
 */
#include "Game/UIToolkit/Interaction/Buttons/UIPlayTriggers.h"

// [Animation] the animation trigger; [Sound] the sound trigger; [Tween] the tween trigger: events,
// plays and the finish count.

#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Tweens/UIAnimationRunner.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweenBase.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

using OlvexEngine::GameObject;
using OlvexEngine::SendMessageOptions;

// ---- [Shared] the event selection and the finish hooks of the animation and tween triggers ----

namespace
{
// A two-way trigger plays on both states; its On and Off forms on one each.
bool Selects(int32_t trigger, int32_t both, int32_t on, int32_t off, bool state)
{
    // With Hover as the trigger both states pass, with HoverOn only true and with HoverOff only
    // false. The callers hand the state on as the direction, so a HoverOff match asks for a play
    // with forward false.
    return trigger == both || (trigger == on && state) || (trigger == off && !state);
}

// Whether a trigger's last two-way play was forward, read again from the active pointer on enable.
void ActivatedFromPointer(int32_t trigger, GameObject* self, bool& activated)
{
    rt::Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    // Without an active pointer the flag keeps its last value, as it does for triggers other than
    // the four tested below.
    if (!pointer)
        return;
    if (trigger == PlayTrigger::Press || trigger == PlayTrigger::PressOn)
        activated = pointer->pressedObject.get() == self;
    if (trigger == PlayTrigger::Hover || trigger == PlayTrigger::HoverOn)
        activated = pointer->currentObject.get() == self;
}

// The toggle on the object, when there is one, calls the handler on every change while subscribed.
void FollowToggle(GameObject* self, rt::Ref<EventDelegate::VoidHandler> handler, bool follow)
{
    rt::Ref<UIToggleSwitch> toggle = self->GetComponent<UIToggleSwitch>();
    // An object without a toggle is a normal case, since the triggers call this whatever event
    // they are set to.
    if (!Alive(toggle.get()))
        return;
    if (follow)
        EventDelegate::Add(toggle->onChange.get(), handler);
    else
        EventDelegate::Detach(toggle->onChange.get(), handler);
}

// The newer callbacks win over the older receiver.
void DropReplacedReceiver(rt::Ref<GameObject>& receiver, rt::Ref<rt::String>& message, EventDelegate::List* callbacks)
{
    // The receiver is kept while the callback list has nothing runnable, so objects set up the
    // older way still get their message.
    if (Alive(receiver.get()) && EventDelegate::AnyRunnable(callbacks))
    {
        receiver = nullptr;
        message = nullptr;
    }
}

// Runs the finished callbacks and the older receiver's message, then forgets the receiver.
void ReportFinished(EventDelegate::List* callbacks, rt::Ref<GameObject>& receiver, const rt::Ref<rt::String>& message)
{
    // The callbacks run before the message. The receiver is cleared afterwards even if no message
    // was sent, so a second finish runs the callbacks again but has nobody left to message.
    EventDelegate::RunAll(callbacks);
    if (Alive(receiver.get()) && !sys::Str::IsNullOrEmpty(message))
        receiver->SendMessage(message, SendMessageOptions::DontRequireReceiver);
    receiver = nullptr;
}
} // namespace

// ---- [Animation] ----

OLX_REGISTER(UIAnimationTrigger, "", rt::kGameImageName)
{
    // The run-time flags started, activated and dragHighlight are not registered here; Start, the
    // event handling and Awake set them.
    c.field("animationTarget", &UIAnimationTrigger::animationTarget, rt::Public);
    c.field("animatorTarget", &UIAnimationTrigger::animatorTarget, rt::Public);
    c.field("clipName", &UIAnimationTrigger::clipName, rt::Public);
    c.field("trigger", &UIAnimationTrigger::trigger, rt::Public);
    c.field("playDirection", &UIAnimationTrigger::playDirection, rt::Public);
    c.field("resetOnPlay", &UIAnimationTrigger::resetOnPlay, rt::Public);
    c.field("clearSelection", &UIAnimationTrigger::clearSelection, rt::Public);
    c.field("inactiveRule", &UIAnimationTrigger::inactiveRule, rt::Public);
    c.field("finishedRule", &UIAnimationTrigger::finishedRule, rt::Public);
    c.field("onFinished", &UIAnimationTrigger::onFinished, rt::Public);
    c.field("legacyReceiver", &UIAnimationTrigger::legacyReceiver, rt::Public);
    c.field("legacyFinishedMessage", &UIAnimationTrigger::legacyFinishedMessage, rt::Public);
    c.ctor(&UIAnimationTrigger::ctor);
    c.method("Awake", &UIAnimationTrigger::Awake);
    c.method("Start", &UIAnimationTrigger::Start);
    c.method("OnEnable", &UIAnimationTrigger::OnEnable);
    c.method("OnDisable", &UIAnimationTrigger::OnDisable);
    c.method("OnHover", &UIAnimationTrigger::OnHover);
    c.method("OnPress", &UIAnimationTrigger::OnPress);
    c.method("OnClick", &UIAnimationTrigger::OnClick);
    c.method("OnDoubleClick", &UIAnimationTrigger::OnDoubleClick);
    c.method("OnSelect", &UIAnimationTrigger::OnSelect);
    c.method("HandleToggleChange", &UIAnimationTrigger::HandleToggleChange);
    c.method("OnDragOver", &UIAnimationTrigger::OnDragOver);
    c.method("OnDragOut", &UIAnimationTrigger::OnDragOut);
    c.method("OnDrop", &UIAnimationTrigger::OnDrop);
    c.method("PlayForward", &UIAnimationTrigger::PlayForward);
    c.method("PlayReverse", &UIAnimationTrigger::PlayReverse);
    c.method("HandleFinished", &UIAnimationTrigger::HandleFinished);
}

void UIAnimationTrigger::ctor()
{
    // Click and Forward are the defaults. The list is created here because Play reads its count
    // without a null test.
    trigger = PlayTrigger::Click;
    playDirection = PlayDirection::Forward;
    onFinished = rt::New<EventDelegate::List>();
}

bool UIAnimationTrigger::IgnoredButton()
{
    // An id of -1 passes and -2 or -3 is ignored, as are all lower ids; zero and above pass. In
    // the controller scheme the id is not considered at all.
    return UICamera::pointerId < -1 && UICamera::inputScheme != UICamera::Controller;
}

void UIAnimationTrigger::Awake()
{
    rt::Ref<UIClickButton> button = get_gameObject()->GetComponent<UIClickButton>();
    // Copied once, so a later change of the button's dragHighlight does not reach this trigger.
    // Without a button the flag stays as it was, and OnDragOver then depends on it alone for
    // objects that are not themselves dragged.
    if (Alive(button.get()))
        dragHighlight = button->dragHighlight;
    DropReplacedReceiver(legacyReceiver, legacyFinishedMessage, onFinished.get());
}

void UIAnimationTrigger::Start()
{
    started = true;
    // Children are searched for an Animator only if neither target was assigned, so an assigned
    // animationTarget is not overridden by an Animator that happens to sit below.
    if (!Alive(animatorTarget.get()) && !Alive(animationTarget.get()))
        animatorTarget = get_gameObject()->GetComponentInChildren<OlvexEngine::Animator>();
    // The runner drives the animator alone.
    if (Alive(animatorTarget.get()))
    {
        if (animatorTarget->get_enabled())
            animatorTarget->set_enabled(false);
        // Returning here skips the search for a legacy Animation. Play prefers animationTarget
        // when both are alive, so filling it as well would take the play away from the animator
        // just found.
        return;
    }
    if (!Alive(animationTarget.get()))
        animationTarget = get_gameObject()->GetComponentInChildren<OlvexEngine::Animation>();
    if (Alive(animationTarget.get()) && animationTarget->get_enabled())
        animationTarget->set_enabled(false);
}

void UIAnimationTrigger::OnEnable()
{
    // The first enable comes before Start has picked a target, so the hover state is replayed only
    // on later enables. If the highlight was lost while disabled, this is what plays a two-way
    // hover backward.
    if (started)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
    // Must follow the hover replay: Play compares with the old flag there, and refreshing it first
    // would make the replay look like a repeat and drop it.
    ActivatedFromPointer(trigger, get_gameObject().get(), activated);
    FollowToggle(get_gameObject().get(),
                 rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UIAnimationTrigger::HandleToggleChange)), true);
}

void UIAnimationTrigger::OnDisable()
{
    // Pairs with the subscription in OnEnable, so enabling and disabling repeatedly does not leave
    // handlers on the toggle.
    FollowToggle(get_gameObject().get(),
                 rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UIAnimationTrigger::HandleToggleChange)), false);
}

void UIAnimationTrigger::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    // The second argument turns on the repeat check for Hover alone here. HoverOn and HoverOff see
    // one state each, and with the check on they would play once and then be dropped as repeats.
    if (Selects(trigger, PlayTrigger::Hover, PlayTrigger::HoverOn, PlayTrigger::HoverOff, isOver))
        Play(isOver, isTwoWay());
}

void UIAnimationTrigger::OnPress(bool isPressed)
{
    if (!get_enabled() || IgnoredButton())
        return;
    if (Selects(trigger, PlayTrigger::Press, PlayTrigger::PressOn, PlayTrigger::PressOff, isPressed))
        Play(isPressed, isTwoWay());
}

void UIAnimationTrigger::OnClick()
{
    // Clicks have no opposite event, so the repeat check is off and each accepted click plays
    // again.
    if (get_enabled() && !IgnoredButton() && trigger == PlayTrigger::Click)
        Play(true, false);
}

void UIAnimationTrigger::OnDoubleClick()
{
    if (get_enabled() && !IgnoredButton() && trigger == PlayTrigger::DoubleClick)
        Play(true, false);
}

void UIAnimationTrigger::OnSelect(bool isSelected)
{
    if (!get_enabled())
        return;
    // isTwoWay covers Hover and Press but not Select, so selection changes play without the repeat
    // check.
    if (Selects(trigger, PlayTrigger::Select, PlayTrigger::SelectOn, PlayTrigger::SelectOff, isSelected))
        Play(isSelected, isTwoWay());
}

void UIAnimationTrigger::HandleToggleChange()
{
    // The handler gets no argument, so it reads the toggle from the static that UIToggleSwitch
    // sets while its callbacks run. Called at another time it finds none and does nothing.
    rt::Ref<UIToggleSwitch> toggle = UIToggleSwitch::current;
    if (!get_enabled() || !Alive(toggle.get()))
        return;
    const bool value = toggle->get_value();
    if (Selects(trigger, PlayTrigger::ToggleChange, PlayTrigger::ToggleOn, PlayTrigger::ToggleOff, value))
        Play(value, isTwoWay());
}

void UIAnimationTrigger::OnDragOver()
{
    if (!get_enabled() || !isTwoWay())
        return;
    rt::Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    const bool draggingSelf = pointer && pointer->draggedObject.get() == get_gameObject().get();
    // A drag that began on this object plays forward again when it comes back over it. A drag from
    // elsewhere does so only for a Press trigger whose button highlights on drag.
    if (draggingSelf || (dragHighlight && trigger == PlayTrigger::Press))
        Play(true, true);
}

void UIAnimationTrigger::OnDragOut()
{
    // While the ray still hits this object the drag has not really left it, so the forward state
    // is kept.
    if (get_enabled() && isTwoWay() && UICamera::rayHitObject.get() != get_gameObject().get())
        Play(false, true);
}

void UIAnimationTrigger::OnDrop(rt::Ref<GameObject>)
{
    if (!get_enabled() || trigger != PlayTrigger::Press)
        return;
    rt::Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    // A foreign object dropped here plays a Press trigger back, undoing what OnDragOver started.
    // When the dragged object is this one, nothing is played here.
    if (!pointer || pointer->draggedObject.get() != get_gameObject().get())
        Play(false, true);
}

// Starts the clip through a runner. With onlyIfDifferent set, a call for the direction already
// recorded in activated ends early; without it activated is neither read nor changed.
void UIAnimationTrigger::Play(bool forward, bool onlyIfDifferent)
{
    if (!Alive(animationTarget.get()) && !Alive(animatorTarget.get()))
        return;
    if (onlyIfDifferent)
    {
        if (activated == forward)
            return;
        activated = forward;
    }
    if (clearSelection && UICamera::selection.get() == get_gameObject().get())
        UICamera::SetSelectedObject(nullptr);
    // With Reverse (-1), forward gives -1 and backward gives 1. Toggle is 0 and negating it
    // changes nothing, so both states then pass Toggle to the runner.
    const int32_t direction = forward ? playDirection : -playDirection;
    rt::Ref<UIAnimationRunner> runner =
        Alive(animationTarget.get())
            ? UIAnimationRunner::Launch(animationTarget, clipName, direction, inactiveRule, finishedRule)
            : UIAnimationRunner::Launch(animatorTarget, clipName, direction, inactiveRule, finishedRule);
    // Launch can return no runner, and then there is nothing to rewind or to hook.
    if (!Alive(runner.get()))
        return;
    if (resetOnPlay)
        runner->Rewind();
    for (int32_t i = 0; i < onFinished->count; ++i)
        EventDelegate::Add(runner->onFinished.get(),
                           rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UIAnimationTrigger::HandleFinished)), true);
}

void UIAnimationTrigger::HandleFinished()
{
    // A finish that arrives while another animation trigger is reporting is dropped, so current
    // names a single trigger for the whole run of the callbacks.
    if (Alive(current.get()))
        return;
    current = rt::Ref<UIAnimationTrigger>(this);
    ReportFinished(onFinished.get(), legacyReceiver, legacyFinishedMessage);
    current = nullptr;
}

// ---- [Sound] ----

OLX_REGISTER(UISoundTrigger, "", rt::kGameImageName)
{
    // lastState is run-time state and is not registered.
    c.field("clip", &UISoundTrigger::clip, rt::Public);
    c.field("trigger", &UISoundTrigger::trigger, rt::Public);
    c.field("volume", &UISoundTrigger::volume, rt::Public);
    c.field("pitch", &UISoundTrigger::pitch, rt::Public);
    c.ctor(&UISoundTrigger::ctor);
    c.method("OnEnable", &UISoundTrigger::OnEnable);
    c.method("OnDisable", &UISoundTrigger::OnDisable);
    c.method("OnHover", &UISoundTrigger::OnHover);
    c.method("OnPress", &UISoundTrigger::OnPress);
    c.method("OnClick", &UISoundTrigger::OnClick);
    c.method("OnSelect", &UISoundTrigger::OnSelect);
    c.method("Play", &UISoundTrigger::Play);
}

void UISoundTrigger::ctor()
{
    // Full volume and unchanged pitch. The trigger is left at its zero value, which is Click.
    volume = 1.0f;
    pitch = 1.0f;
}

bool UISoundTrigger::canPlay()
{
    if (!get_enabled())
        return false;
    rt::Ref<UIClickButton> button = get_gameObject()->GetComponent<UIClickButton>();
    // An object without a button counts as enabled. The handlers ask this before playing, but Play
    // does not, so a direct call sounds on a disabled button too; the Custom trigger has no
    // handler here and relies on such calls.
    return !Alive(button.get()) || button->get_isEnabled();
}

void UISoundTrigger::Play()
{
    UITools::PlayClip(clip, volume, pitch);
}

void UISoundTrigger::OnEnable()
{
    if (trigger == Enable)
        Play();
}

void UISoundTrigger::OnDisable()
{
    if (trigger == Disable)
        Play();
}

void UISoundTrigger::OnHover(bool isOver)
{
    // Both states must be recorded: the events true, true, false, true give two sounds, and
    // without storing the false the last one would be lost. HoverOut skips this filter. The state
    // is stored before canPlay is asked, so a hover that was silenced is not made up for when the
    // button becomes enabled.
    if (trigger == HoverIn)
    {
        if (lastState == isOver)
            return;
        lastState = isOver;
    }
    if (canPlay() && ((isOver && trigger == HoverIn) || (!isOver && trigger == HoverOut)))
        Play();
}

void UISoundTrigger::OnPress(bool pressed)
{
    // Shares lastState with OnHover without conflict, because each handler writes it under its own
    // trigger value and a component has one trigger.
    if (trigger == Press)
    {
        if (lastState == pressed)
            return;
        lastState = pressed;
    }
    if (canPlay() && ((pressed && trigger == Press) || (!pressed && trigger == Release)))
        Play();
}

void UISoundTrigger::OnClick()
{
    if (canPlay() && trigger == Click)
        Play();
}

void UISoundTrigger::OnSelect(bool selected)
{
    // Losing the selection counts as hover out in any input scheme, but gaining it counts as hover
    // in only with a controller.
    if (canPlay() && (!selected || UICamera::inputScheme == UICamera::Controller))
        OnHover(selected);
}

// ---- [Tween] ----

OLX_REGISTER(UITweenTrigger, "", rt::kGameImageName)
{
    // The tween array, activeCount and the started and activated flags are working state and are
    // not registered.
    c.field("target", &UITweenTrigger::target, rt::Public);
    c.field("group", &UITweenTrigger::group, rt::Public);
    c.field("trigger", &UITweenTrigger::trigger, rt::Public);
    c.field("playDirection", &UITweenTrigger::playDirection, rt::Public);
    c.field("resetOnPlay", &UITweenTrigger::resetOnPlay, rt::Public);
    c.field("resetIfDisabled", &UITweenTrigger::resetIfDisabled, rt::Public);
    c.field("inactiveRule", &UITweenTrigger::inactiveRule, rt::Public);
    c.field("finishedRule", &UITweenTrigger::finishedRule, rt::Public);
    c.field("includeChildren", &UITweenTrigger::includeChildren, rt::Public);
    c.field("onFinished", &UITweenTrigger::onFinished, rt::Public);
    c.field("legacyReceiver", &UITweenTrigger::legacyReceiver, rt::Public);
    c.field("legacyFinishedMessage", &UITweenTrigger::legacyFinishedMessage, rt::Public);
    c.ctor(&UITweenTrigger::ctor);
    c.method("Awake", &UITweenTrigger::Awake);
    c.method("Start", &UITweenTrigger::Start);
    c.method("OnEnable", &UITweenTrigger::OnEnable);
    c.method("OnDisable", &UITweenTrigger::OnDisable);
    c.method("OnDragOver", &UITweenTrigger::OnDragOver);
    c.method("OnHover", &UITweenTrigger::OnHover);
    c.method("OnDragOut", &UITweenTrigger::OnDragOut);
    c.method("OnPress", &UITweenTrigger::OnPress);
    c.method("OnClick", &UITweenTrigger::OnClick);
    c.method("OnDoubleClick", &UITweenTrigger::OnDoubleClick);
    c.method("OnSelect", &UITweenTrigger::OnSelect);
    c.method("HandleToggleChange", &UITweenTrigger::HandleToggleChange);
    c.method("Update", &UITweenTrigger::Update);
    c.method("Play", &UITweenTrigger::Play);
    c.method("HandleFinished", &UITweenTrigger::HandleFinished);
}

void UITweenTrigger::ctor()
{
    trigger = PlayTrigger::Click;
    playDirection = PlayDirection::Forward;
    // HandleFinished passes this list straight to the report, so it exists from construction on.
    onFinished = rt::New<EventDelegate::List>();
}

void UITweenTrigger::Awake()
{
    DropReplacedReceiver(legacyReceiver, legacyFinishedMessage, onFinished.get());
}

void UITweenTrigger::Start()
{
    started = true;
    if (!Alive(target.get()))
        target = get_gameObject();
}

void UITweenTrigger::OnEnable()
{
    // Needs the target chosen by Start, as in the animation trigger. Here the replay is not
    // filtered for repeats, so a later enable with Hover plays in the direction of the current
    // highlight even if that did not change.
    if (started)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
    ActivatedFromPointer(trigger, get_gameObject().get(), activated);
    FollowToggle(get_gameObject().get(),
                 rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UITweenTrigger::HandleToggleChange)), true);
}

void UITweenTrigger::OnDisable()
{
    FollowToggle(get_gameObject().get(),
                 rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UITweenTrigger::HandleToggleChange)), false);
}

void UITweenTrigger::OnDragOver()
{
    // A drag coming over the object counts as hovering for the two-way trigger; HoverOn is not
    // played from here.
    if (trigger == PlayTrigger::Hover)
        OnHover(true);
}

void UITweenTrigger::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (Selects(trigger, PlayTrigger::Hover, PlayTrigger::HoverOn, PlayTrigger::HoverOff, isOver))
    {
        // Set before Play and only for the two-way form, since HoverOn has no backward half for
        // OnDragOut to play.
        activated = isOver && trigger == PlayTrigger::Hover;
        Play(isOver);
    }
}

void UITweenTrigger::OnDragOut()
{
    // Covers Hover, Press and Select alike, as all three set activated on their forward half.
    // Clearing it first means a second drag out plays nothing.
    if (get_enabled() && activated)
    {
        activated = false;
        Play(false);
    }
}

void UITweenTrigger::OnPress(bool pressed)
{
    // There is no test of the mouse button here, unlike in the animation trigger, so any button
    // whose press reaches the object counts.
    if (!get_enabled())
        return;
    if (Selects(trigger, PlayTrigger::Press, PlayTrigger::PressOn, PlayTrigger::PressOff, pressed))
    {
        activated = pressed && trigger == PlayTrigger::Press;
        Play(pressed);
    }
}

void UITweenTrigger::OnClick()
{
    if (get_enabled() && trigger == PlayTrigger::Click)
        Play(true);
}

void UITweenTrigger::OnDoubleClick()
{
    if (get_enabled() && trigger == PlayTrigger::DoubleClick)
        Play(true);
}

void UITweenTrigger::OnSelect(bool selected)
{
    if (!get_enabled())
        return;
    if (Selects(trigger, PlayTrigger::Select, PlayTrigger::SelectOn, PlayTrigger::SelectOff, selected))
    {
        activated = selected && trigger == PlayTrigger::Select;
        Play(selected);
    }
}

void UITweenTrigger::HandleToggleChange()
{
    rt::Ref<UIToggleSwitch> toggle = UIToggleSwitch::current;
    if (!get_enabled() || !Alive(toggle.get()))
        return;
    const bool value = toggle->get_value();
    // activated is left alone, so dragging out of the object does not play a toggle's tweens back.
    if (Selects(trigger, PlayTrigger::ToggleChange, PlayTrigger::ToggleOn, PlayTrigger::ToggleOff, value))
        Play(value);
}

// Collects the tweens of the target, starts those in the group and counts them for HandleFinished.
// The array is kept so that Update can watch for the moment they have all stopped.
void UITweenTrigger::Play(bool forward)
{
    activeCount = 0;
    // Play is also registered as a method and may run before Start has filled the target, hence
    // the fallback to the own object.
    rt::Ref<GameObject> go = Alive(target.get()) ? target : get_gameObject();
    if (!UITools::GetActive(go.get()))
    {
        if (inactiveRule != InactiveTargetRule::EnableThenPlay)
            return;
        UITools::SetActiveSafe(go, true);
    }
    tweens = includeChildren ? go->GetComponentsInChildren<UITweenBase>() : go->GetComponents<UITweenBase>();
    if (!tweens || tweens->Length() == 0)
    {
        // With no tweens there is nothing to wait for, so either disabling rule deactivates the
        // object at once, whatever the direction.
        if (finishedRule != FinishedDisableRule::KeepEnabled)
            UITools::SetActiveSafe(go, false);
        return;
    }
    // Reverse swaps the halves: a hover then plays backward on entering and forward on leaving.
    // Toggle does not use forward at all.
    if (playDirection == PlayDirection::Reverse)
        forward = !forward;
    bool first = true;
    for (int32_t i = 0; i < tweens->Length(); ++i)
    {
        rt::Ref<UITweenBase> tween = (*tweens)[i];
        if (!Alive(tween.get()) || tween->groupId != group)
            continue;
        if (first && !UITools::GetActive(go.get()))
            UITools::SetActiveSafe(go, true);
        first = false;
        // Counted before the tween is started, so its finish finds itself in the count.
        ++activeCount;
        rt::Ref<EventDelegate::VoidHandler> finished(rt::Bind(this, &UITweenTrigger::HandleFinished));
        // Each tween turns from its own current direction, so tweens of one group that point
        // different ways stay opposed. The reset options do not apply here.
        if (playDirection == PlayDirection::Toggle)
        {
            EventDelegate::Add(tween->finishedCallbacks.get(), finished, true);
            tween->ReverseDirection();
            continue;
        }
        // resetIfDisabled restarts only tweens that are not running, while resetOnPlay restarts
        // running ones too.
        if (resetOnPlay || (resetIfDisabled && !tween->get_enabled()))
        {
            tween->Play(forward);
            tween->Rewind();
        }
        // Hooked after the rewind and before the final Play, so the hook is in place when the
        // tween starts.
        EventDelegate::Add(tween->finishedCallbacks.get(), finished, true);
        tween->Play(forward);
    }
}

void UITweenTrigger::Update()
{
    // An empty tweens reference means no play is being watched, which is the state before the
    // first Play and after a completed check.
    if (finishedRule == FinishedDisableRule::KeepEnabled || !tweens)
        return;
    bool allMatched = true;
    for (int32_t i = 0; i < tweens->Length(); ++i)
    {
        rt::Ref<UITweenBase> tween = (*tweens)[i];
        if (!Alive(tween.get()) || tween->groupId != group)
            continue;
        if (tween->get_enabled())
            return; // still running: look again next frame
        // Under DisableAfterForward (1), two tweens that stopped at 1 and 1 deactivate the target,
        // while 1 and -1 leave it active.
        if (int32_t(tween->GetDirection()) != finishedRule)
            allMatched = false;
    }
    if (allMatched)
        UITools::SetActiveSafe(Alive(target.get()) ? target : get_gameObject(), false);
    // Dropped whether or not the target was deactivated, so the result is judged once per play and
    // a target activated again later is not switched off by an old result.
    tweens = nullptr;
}

void UITweenTrigger::HandleFinished()
{
    // With three tweens the count goes 3, 2, 1, 0 and the last one reports. The decrement comes
    // first in the test, so a finish is counted even while another trigger is reporting.
    if (--activeCount != 0 || Alive(current.get()))
        return;
    current = rt::Ref<UITweenTrigger>(this);
    ReportFinished(onFinished.get(), legacyReceiver, legacyFinishedMessage);
    current = nullptr;
}
