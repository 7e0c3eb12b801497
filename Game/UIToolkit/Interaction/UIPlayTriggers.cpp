/*
 * Turns UI events on an object into a sound or into a run of tweens. Both components compare the
 * incoming event with their one configured trigger and then call their Play. The tween side
 * collects the target's tweens, counts the ones it starts and reports once when that count returns
 * to zero. Its Update separately polls the same tweens to decide whether the target is to be
 * switched off afterwards, so the tween list and the group filter are shared by Play and Update.
 */
#include "Game/UIToolkit/Interaction/UIPlayTriggers.h"

// [Sound] the sound trigger; [Tween] the tween trigger: events, plays and the finish count.

#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIToggleSwitch.h"
#include "Game/UIToolkit/Interaction/UITweenBase.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

using OlvexEngine::GameObject;
using OlvexEngine::SendMessageOptions;

// ---- [Sound] ----

OLX_REGISTER(UISoundTrigger, "", kToolkitImage)
{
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
    volume = 1.0f;
    pitch = 1.0f;
}

// Sounds from pointer and selection events need this component enabled and, if the object has a
// button, that button enabled too. The enable and disable sounds do not ask.
bool UISoundTrigger::canPlay()
{
    if (!get_enabled())
        return false;
    rt::Ref<UIClickButton> button = get_gameObject()->GetComponent<UIClickButton>();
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

// For HoverIn, repeats of the same state are dropped: true, true, false, true plays twice. The
// state is recorded before canPlay is asked, so a hover that was refused still counts as seen.
// HoverOut has no such filter.
void UISoundTrigger::OnHover(bool isOver)
{
    if (trigger == HoverIn)
    {
        if (lastState == isOver)
            return;
        lastState = isOver;
    }
    if (canPlay() && ((isOver && trigger == HoverIn) || (!isOver && trigger == HoverOut)))
        Play();
}

// Filters repeats as OnHover does, through the same lastState; a component has one trigger value,
// so the hover and press filters do not run side by side.
void UISoundTrigger::OnPress(bool pressed)
{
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

// Selection stands in for hovering when a controller is in use. With other input schemes gaining
// the selection is ignored, while losing it is still passed on as the end of a hover.
void UISoundTrigger::OnSelect(bool selected)
{
    if (canPlay() && (!selected || UICamera::inputScheme == UICamera::Controller))
        OnHover(selected);
}

// ---- [Tween] ----

OLX_REGISTER(UITweenTrigger, "", kToolkitImage)
{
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
    onFinished = rt::New<EventDelegate::List>();
}

void UITweenTrigger::Awake()
{
    // Newer callbacks win over the older receiver.
    if (Alive(legacyReceiver.get()) && EventDelegate::AnyRunnable(onFinished.get()))
    {
        // HandleFinished serves both kinds of listener, so leaving the receiver set would report
        // one finish twice.
        legacyReceiver = nullptr;
        legacyFinishedMessage = nullptr;
    }
}

void UITweenTrigger::Start()
{
    // OnEnable replays the hover state only once this is set, so the first enable starts no tween
    // through OnHover.
    started = true;
    if (!Alive(target.get()))
        target = get_gameObject();
}

void UITweenTrigger::OnEnable()
{
    if (started)
        OnHover(UICamera::IsHighlightTarget(get_gameObject()));
    // Recomputed from where the pointer is now, after the OnHover call above, so a flag left from
    // before the disable cannot mislead OnDragOut.
    if (rt::Ref<UICamera::PointerState> pointer = UICamera::activePointer)
    {
        rt::Ref<GameObject> self = get_gameObject();
        if (trigger == PlayTrigger::Press || trigger == PlayTrigger::PressOn)
            activated = pointer->pressedObject.get() == self.get();
        if (trigger == PlayTrigger::Hover || trigger == PlayTrigger::HoverOn)
            activated = pointer->currentObject.get() == self.get();
    }
    rt::Ref<UIToggleSwitch> toggle = get_gameObject()->GetComponent<UIToggleSwitch>();
    if (Alive(toggle.get()))
        EventDelegate::Add(toggle->onChange.get(), rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UITweenTrigger::HandleToggleChange)));
}

void UITweenTrigger::OnDisable()
{
    // The handler is bound anew rather than kept from OnEnable, so object and method must stay the
    // same pair in both places.
    rt::Ref<UIToggleSwitch> toggle = get_gameObject()->GetComponent<UIToggleSwitch>();
    if (Alive(toggle.get()))
        EventDelegate::Detach(toggle->onChange.get(), rt::Ref<EventDelegate::VoidHandler>(rt::Bind(this, &UITweenTrigger::HandleToggleChange)));
}

void UITweenTrigger::OnDragOver()
{
    if (trigger == PlayTrigger::Hover)
        OnHover(true);
}

// Hover plays both ways. HoverOn reacts to entering alone and HoverOff to leaving alone; HoverOff
// passes false, so with a Forward direction its tweens run backward and with Reverse they run
// forward.
void UITweenTrigger::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (trigger == PlayTrigger::Hover || (trigger == PlayTrigger::HoverOn && isOver) ||
        (trigger == PlayTrigger::HoverOff && !isOver))
    {
        activated = isOver && trigger == PlayTrigger::Hover;
        Play(isOver);
    }
}

void UITweenTrigger::OnDragOut()
{
    // The flag marks a two-way trigger that is in its "on" half. Clearing it before playing back
    // keeps a second drag-out from playing back again.
    if (get_enabled() && activated)
    {
        activated = false;
        Play(false);
    }
}

void UITweenTrigger::OnPress(bool pressed)
{
    if (!get_enabled())
        return;
    if (trigger == PlayTrigger::Press || (trigger == PlayTrigger::PressOn && pressed) ||
        (trigger == PlayTrigger::PressOff && !pressed))
    {
        // One-way triggers leave the flag false, so dragging off the object does not undo them.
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
    if (trigger == PlayTrigger::Select || (trigger == PlayTrigger::SelectOn && selected) ||
        (trigger == PlayTrigger::SelectOff && !selected))
    {
        activated = selected && trigger == PlayTrigger::Select;
        Play(selected);
    }
}

void UITweenTrigger::HandleToggleChange()
{
    // The toggle's callback has no argument; the toggle that is reporting is read from its current
    // field, and nothing happens when that is empty.
    rt::Ref<UIToggleSwitch> toggle = UIToggleSwitch::current;
    if (!get_enabled() || !Alive(toggle.get()))
        return;
    const bool value = toggle->get_value();
    if (trigger == PlayTrigger::ToggleChange || (trigger == PlayTrigger::ToggleOn && value) ||
        (trigger == PlayTrigger::ToggleOff && !value))
        Play(value);
}

// Starts the tweens of one group on the target. With tweens of groups 0, 2 and 2 and group set to
// 2, activeCount becomes 2 and onFinished runs after the second of them ends.
void UITweenTrigger::Play(bool forward)
{
    activeCount = 0;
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
        // With no tween to wait for, the disabling that would follow a finished run is done at
        // once.
        if (finishedRule != FinishedDisableRule::KeepEnabled)
            UITools::SetActiveSafe(go, false);
        return;
    }
    // Toggle ignores this argument altogether, since each tween there turns round from its own
    // direction.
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
        ++activeCount;
        rt::Ref<EventDelegate::VoidHandler> finished(rt::Bind(this, &UITweenTrigger::HandleFinished));
        if (playDirection == PlayDirection::Toggle)
        {
            // The finish handler is attached before the tween is set going, so an immediate finish
            // would still reach the count.
            EventDelegate::Add(tween->finishedCallbacks.get(), finished, true);
            tween->ReverseDirection();
            continue;
        }
        // The direction is set before the rewind, and the play is requested again after it.
        if (resetOnPlay || (resetIfDisabled && !tween->get_enabled()))
        {
            tween->Play(forward);
            tween->Rewind();
        }
        EventDelegate::Add(tween->finishedCallbacks.get(), finished, true);
        tween->Play(forward);
    }
}

// Waits until no tween of the group is enabled, then disables the target if they all ended in the
// direction finishedRule names. One tween that ended the other way keeps the target active.
void UITweenTrigger::Update()
{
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
        // The rule's values other than KeepEnabled must keep the same numbers as the tween
        // directions.
        if (int32_t(tween->GetDirection()) != finishedRule)
            allMatched = false;
    }
    if (allMatched)
        UITools::SetActiveSafe(Alive(target.get()) ? target : get_gameObject(), false);
    // Dropping the list makes this a single check per Play.
    tweens = nullptr;
}

void UITweenTrigger::HandleFinished()
{
    // The count goes down even when current is set, but a finish arriving while callbacks are
    // running is not reported.
    if (--activeCount != 0 || Alive(current.get()))
        return;
    current = rt::Ref<UITweenTrigger>(this);
    EventDelegate::RunAll(onFinished.get());
    if (Alive(legacyReceiver.get()) && !sys::Str::IsNullOrEmpty(legacyFinishedMessage))
        legacyReceiver->SendMessage(legacyFinishedMessage, SendMessageOptions::DontRequireReceiver);
    legacyReceiver = nullptr;
    current = nullptr;
}
