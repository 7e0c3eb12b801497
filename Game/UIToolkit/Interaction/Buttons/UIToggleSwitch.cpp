/*
 * Keeps an on/off state, alone or as one of a group in which switching one on switches the others
 * off, and shows it with a sprite's alpha and an animation. A change goes through Set, which
 * updates the group and the sprite, then runs the callbacks with current set to the toggle, then
 * plays the animation. The two link components subscribe to the toggle on their own object and
 * read current to enable or disable components or objects. Before Start has run in play mode, the
 * value is merely stored in startsActive.
 */
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"

#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Tweens/UIAnimationRunner.h"
#include "Game/UIToolkit/Interaction/Buttons/UIPlayTriggers.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

namespace
{
namespace IT = UIInteractionTexts;

// Runs `body` with `slot` set to `self`, restoring what it held before even when `body` raises.
template <class C, class F>
void WithCurrent(rt::Ref<C>& slot, C* self, F body)
{
    rt::Ref<C> previous = slot;
    slot = rt::Ref<C>(self);
    try
    {
        body();
    }
    catch (...)
    {
        slot = previous;
        throw;
    }
    slot = previous;
}
} // namespace

// ---- [Toggle] ----

OLX_REGISTER(UIToggleSwitch, "", rt::kGameImageName)
{
    c.field("group", &UIToggleSwitch::group, rt::Public);
    c.field("activeSprite", &UIToggleSwitch::activeSprite, rt::Public);
    c.field("activeAnimation", &UIToggleSwitch::activeAnimation, rt::Public);
    c.field("animator", &UIToggleSwitch::animator, rt::Public);
    c.field("startsActive", &UIToggleSwitch::startsActive, rt::Public);
    c.field("instantTween", &UIToggleSwitch::instantTween, rt::Public);
    c.field("optionCanBeNone", &UIToggleSwitch::optionCanBeNone, rt::Public);
    c.field("onChange", &UIToggleSwitch::onChange, rt::Public);
    // The older settings are registered without the public flag, unlike the fields above. The
    // run-time state, started and isActiveState, is not registered.
    c.field("legacyCheckSprite", &UIToggleSwitch::legacyCheckSprite);
    c.field("legacyCheckAnimation", &UIToggleSwitch::legacyCheckAnimation);
    c.field("legacyReceiver", &UIToggleSwitch::legacyReceiver);
    c.field("legacyFunctionName", &UIToggleSwitch::legacyFunctionName);
    c.field("legacyStartsChecked", &UIToggleSwitch::legacyStartsChecked);
    c.ctor(&UIToggleSwitch::ctor);
    c.method("OnEnable", &UIToggleSwitch::OnEnable);
    c.method("OnDisable", &UIToggleSwitch::OnDisable);
    c.method("Start", &UIToggleSwitch::Start);
    c.method("OnClick", &UIToggleSwitch::OnClick);
    c.property("value", &UIToggleSwitch::get_value, &UIToggleSwitch::set_value);
}

void UIToggleSwitch::ctor()
{
    onChange = rt::New<EventDelegate::List>();
    legacyFunctionName = rt::NewStringUtf8(IT::kToggleLegacyMethod);
    isActiveState = true;
}

rt::Ref<UIToggleSwitch::ToggleList> UIToggleSwitch::LiveToggles()
{
    // Created on first use, so callers can walk, add or remove without a null test.
    if (!liveToggles)
        liveToggles = ToggleList::Make();
    return liveToggles;
}

bool UIToggleSwitch::get_value() { return started ? isActiveState : startsActive; }

void UIToggleSwitch::set_value(bool value)
{
    // A non-zero group refuses a plain false unless optionCanBeNone is set, so clicking the option
    // that is already on leaves it on. Set itself has no such rule, which is how the group walk
    // can switch the others off.
    if (!started)
        startsActive = value;
    else if (group == 0 || value || optionCanBeNone)
        Set(value);
}

rt::Ref<UIToggleSwitch> UIToggleSwitch::GetActiveToggle(int32_t wanted)
{
    rt::Ref<ToggleList> list = LiveToggles();
    for (int32_t i = 0; i < list->count; ++i)
    {
        rt::Ref<UIToggleSwitch> toggle = list->GetAt(i);
        // Returns the first match in list order, or null when no toggle of the group is on. The
        // list holds enabled toggles, so a disabled one is not found even if its state is on.
        if (Alive(toggle.get()) && toggle->group == wanted && toggle->isActiveState)
            return toggle;
    }
    return nullptr;
}

void UIToggleSwitch::Set(bool state)
{
    // Asked before anything changes; a refusal leaves the state, the sprite and the rest of the
    // group untouched.
    if (validator && !validator->Invoke(state))
        return;
    // Before Start only the value and the sprite change, without group walk, callbacks or
    // animation. Start later applies startsActive in full.
    if (!started)
    {
        isActiveState = state;
        startsActive = state;
        if (Alive(activeSprite.get()))
            activeSprite->SetAlpha(state ? 1.0f : 0.0f);
        return;
    }
    // Ends repeats, and also lets the walk below start over cheaply, since toggles already
    // switched off return here.
    if (state == isActiveState)
        return;
    if (group != 0 && state)
    {
        // The list may change under the walk (a switched-off toggle's callbacks may disable
        // toggles): each change of its count starts the walk again.
        rt::Ref<ToggleList> list = LiveToggles();
        int32_t seen = list->count;
        for (int32_t i = 0; i < seen;)
        {
            rt::Ref<UIToggleSwitch> other = list->GetAt(i);
            // These calls pass false and so start no walk of their own. Outside other callbacks
            // they run the other toggle's callbacks now, while this toggle still reads as off.
            if (other.get() != this && Alive(other.get()) && other->group == group)
                other->Set(false);
            // If a callback disables one of three toggles, the count drops from 3 to 2 and the
            // entries shift; going on from the old index could skip one.
            if (list->count != seen)
            {
                seen = list->count;
                i = 0;
            }
            else
                ++i;
        }
    }
    isActiveState = state;
    if (Alive(activeSprite.get()))
    {
        // The fade needs an active object and is skipped when instantTween is set, as during
        // Start; the alpha is then set directly.
        if (!instantTween && UITools::GetActive(this))
            UIAlphaTween::TweenTo(activeSprite->get_gameObject(), 0.15f, state ? 1.0f : 0.0f);
        else
            activeSprite->SetAlpha(state ? 1.0f : 0.0f);
    }
    // The animation below is skipped as well. State and sprite are already updated at this point.
    if (Alive(current.get()))
        return; // switched from inside another toggle's callbacks: no callbacks of its own
    WithCurrent(current, this, [&] {
        // The older message is a fallback, sent only when no callback can run, and it carries the
        // new state as a boxed value.
        if (EventDelegate::AnyRunnable(onChange.get()))
            EventDelegate::RunAll(onChange.get());
        else if (Alive(legacyReceiver.get()) && !sys::Str::IsNullOrEmpty(legacyFunctionName))
            legacyReceiver->SendMessage(legacyFunctionName, rt::Ref<rt::Object>(rt::BoxValue(state)),
                                        OlvexEngine::SendMessageOptions::DontRequireReceiver);
    });
    PlayAnimation(state);
}

void UIToggleSwitch::PlayAnimation(bool state)
{
    const int32_t direction = state ? PlayDirection::Forward : PlayDirection::Reverse;
    rt::Ref<UIAnimationRunner> runner;
    // Rule 2 leaves an inactive object of an Animation unplayed (it is not "activate, then
    // play"); an Animator's is played all the same.
    if (Alive(animator.get()))
        runner = UIAnimationRunner::Launch(animator, nullptr, direction, UIAnimationRunner::IgnoreDisabledState,
                                           FinishedDisableRule::KeepEnabled);
    else if (Alive(activeAnimation.get()))
        runner = UIAnimationRunner::Launch(activeAnimation, nullptr, direction, UIAnimationRunner::IgnoreDisabledState,
                                           FinishedDisableRule::KeepEnabled);
    // A runner that should not be seen moving is brought to its end at once, so the toggle shows
    // its final pose.
    if (Alive(runner.get()) && (instantTween || !UITools::GetActive(this)))
        runner->FinishNow();
}

void UIToggleSwitch::OnEnable() { LiveToggles()->Add(rt::Ref<UIToggleSwitch>(this)); }

// Leaving the list takes the toggle out of group walks and of GetActiveToggle while it is
// disabled.
void UIToggleSwitch::OnDisable() { LiveToggles()->Remove(rt::Ref<UIToggleSwitch>(this)); }

void UIToggleSwitch::Start()
{
    // The older flag can only turn the starting state on, and is cleared so that it is applied
    // once.
    if (legacyStartsChecked)
    {
        legacyStartsChecked = false;
        startsActive = true;
    }
    if (OlvexEngine::Application::get_isPlaying())
    {
        // The state is set to the opposite on purpose: Set returns early on an equal state, and
        // the callbacks and visuals must run once for the starting value. For startsActive true it
        // goes from false to true.
        isActiveState = !startsActive;
        started = true;
        const bool instant = instantTween;
        // Forces the sprite and animation straight to the starting state. The configured value is
        // put back on both ways out, or later switches would lose their fade.
        instantTween = true;
        try
        {
            Set(startsActive);
        }
        catch (...)
        {
            instantTween = instant;
            throw;
        }
        instantTween = instant;
        return;
    }
    // Reached only outside play mode: the older references move into the newer fields, unless
    // those are already filled.
    if (!Alive(activeSprite.get()) && Alive(legacyCheckSprite.get()))
    {
        activeSprite = legacyCheckSprite;
        legacyCheckSprite = nullptr;
    }
    if (!Alive(activeAnimation.get()) && Alive(legacyCheckAnimation.get()))
    {
        activeAnimation = legacyCheckAnimation;
        legacyCheckAnimation = nullptr;
    }
    // Runnable callbacks replace the older message, so its settings are dropped.
    if (EventDelegate::AnyRunnable(onChange.get()))
    {
        legacyReceiver = nullptr;
        legacyFunctionName = nullptr;
    }
}

void UIToggleSwitch::OnClick()
{
    // Goes through set_value, so the rule that keeps a group's active option on holds for clicks
    // too.
    if (get_enabled())
        set_value(!get_value());
}

// ---- [Links] ----

namespace
{
template <class List, class Target>
void UpgradeLegacyTarget(rt::Ref<Target>& legacy, List* activate, List* deactivate, bool invert)
{
    if (!Alive(legacy.get()))
        return;
    // The older target is adopted only while both lists are empty, and invert picks the list. Once
    // either has entries, those win and the older reference is cleared, so it cannot be added
    // twice.
    if (activate->count == 0 && deactivate->count == 0)
        (invert ? deactivate : activate)->Add(legacy);
    else
        legacy = nullptr;
}

template <class Link>
void FollowToggle(Link* link)
{
    // Without a toggle on the same object the link stays idle. The subscription is not tied to
    // enabling, which is why the handlers test get_enabled themselves.
    rt::Ref<UIToggleSwitch> toggle = link->get_gameObject()->template GetComponent<UIToggleSwitch>();
    if (Alive(toggle.get()))
        EventDelegate::Add(toggle->onChange.get(), rt::Ref<EventDelegate::VoidHandler>(rt::Bind(link, &Link::OnToggleChanged)));
}
} // namespace

OLX_REGISTER(UIToggleComponentLink, "", rt::kGameImageName)
{
    c.field("activate", &UIToggleComponentLink::activate, rt::Public);
    c.field("deactivate", &UIToggleComponentLink::deactivate, rt::Public);
    c.field("legacyTarget", &UIToggleComponentLink::legacyTarget);
    c.field("invert", &UIToggleComponentLink::invert);
    c.ctor(&UIToggleComponentLink::ctor);
    c.method("Awake", &UIToggleComponentLink::Awake);
    c.method("OnToggleChanged", &UIToggleComponentLink::OnToggleChanged);
}

void UIToggleComponentLink::ctor()
{
    // Both lists exist from construction, as Awake and the handler read their counts without a
    // null test.
    activate = BehaviourList::Make();
    deactivate = BehaviourList::Make();
}

void UIToggleComponentLink::Awake()
{
    // Done before subscribing, so the first change already finds the adopted target in its list.
    UpgradeLegacyTarget(legacyTarget, activate.get(), deactivate.get(), invert);
    FollowToggle(this);
}

void UIToggleComponentLink::OnToggleChanged()
{
    // The value comes from current, which is set only while a toggle runs its callbacks; a call at
    // another time has no toggle to follow.
    if (!get_enabled() || !Alive(UIToggleSwitch::current.get()))
        return;
    const bool on = UIToggleSwitch::current->get_value();
    // Empty entries are skipped, as the object link skips them.
    for (int32_t i = 0; i < activate->count; ++i)
        if (Alive(activate->GetAt(i).get()))
            activate->GetAt(i)->set_enabled(on);
    // Runs after the activate list, so a component in both lists ends up with the opposite of the
    // toggle's value.
    for (int32_t i = 0; i < deactivate->count; ++i)
        if (Alive(deactivate->GetAt(i).get()))
            deactivate->GetAt(i)->set_enabled(!on);
}

OLX_REGISTER(UIToggleObjectLink, "", rt::kGameImageName)
{
    c.field("activate", &UIToggleObjectLink::activate, rt::Public);
    c.field("deactivate", &UIToggleObjectLink::deactivate, rt::Public);
    c.field("legacyTarget", &UIToggleObjectLink::legacyTarget);
    c.field("invert", &UIToggleObjectLink::invert);
    c.ctor(&UIToggleObjectLink::ctor);
    c.method("Awake", &UIToggleObjectLink::Awake);
    c.method("OnToggleChanged", &UIToggleObjectLink::OnToggleChanged);
}

void UIToggleObjectLink::ctor()
{
    activate = ObjectList::Make();
    deactivate = ObjectList::Make();
}

void UIToggleObjectLink::Awake()
{
    UpgradeLegacyTarget(legacyTarget, activate.get(), deactivate.get(), invert);
    FollowToggle(this);
}

void UIToggleObjectLink::OnToggleChanged()
{
    if (!Alive(UIToggleSwitch::current.get()))
        return;
    const bool on = UIToggleSwitch::current->get_value();
    if (!get_enabled())
        return;
    // With the toggle on, the first list is activated and then the second deactivated; with it
    // off, the reverse. An object in both follows the second list.
    for (int32_t i = 0; i < activate->count; ++i)
        SetObjectActive(activate->GetAt(i), on);
    for (int32_t i = 0; i < deactivate->count; ++i)
        SetObjectActive(deactivate->GetAt(i), !on);
}

void UIToggleObjectLink::SetObjectActive(rt::Ref<OlvexEngine::GameObject> go, bool state)
{
    // Entries that are empty or already destroyed are passed over, so one lost object does not
    // stop the rest of the list.
    if (Alive(go.get()))
        UITools::SetActiveSafe(go, state);
}
