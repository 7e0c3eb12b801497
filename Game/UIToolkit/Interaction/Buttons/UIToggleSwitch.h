#pragma once
// The kit's check box and radio button. `UIToggleSwitch` holds an on/off state, switches it on
// click, shows it through a widget's alpha (tweened, or at once with `instantTween` or while it is
// not active) and announces every change through `onChange` with `current` set to itself; a
// change made from inside another toggle's callbacks runs no callbacks of its own. Toggles of one
// non-zero `group` are radio buttons: switching one on switches the others off first, so the old
// one reports before the new one. A `validator` may refuse a state (nothing happens then).
// Before `Start` the state is only the initial one (`startsActive`); `Start` applies it once
// through the full path (sprite at once, group, callbacks, animation at its end).
// `activeAnimation`, a legacy Animation, plays forward when the toggle switches on and in reverse
// when it switches off, through `UIAnimationRunner` (not on an inactive object; at once with
// `instantTween` or while the toggle is not active and enabled); an `animator` is played the same
// way instead (its current state, on an inactive object too).
// `UIToggleComponentLink` and `UIToggleObjectLink` follow the toggle on their object: behaviours
// enabled, or objects activated, while it is on (`activate`) or off (`deactivate`).
// Threads: main thread only; `liveToggles` and `current` are unprotected statics.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIToggleSwitch : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIToggleSwitch, OlvexEngine::ScriptBehaviour)
public:
    using Validator = rt::Delegate<bool(bool)>;
    using ToggleList = FastList<rt::Ref<UIToggleSwitch>>;

    int32_t group;
    rt::Ref<UIWidgetBase> activeSprite;
    rt::Ref<OlvexEngine::Animation> activeAnimation;
    // Played instead of activeAnimation when set.
    rt::Ref<OlvexEngine::Animator> animator;
    bool startsActive;
    bool instantTween;
    bool optionCanBeNone;
    rt::Ref<EventDelegate::List> onChange;
    rt::Ref<Validator> validator;
    rt::Ref<UIWidgetBase> legacyCheckSprite;
    rt::Ref<OlvexEngine::Animation> legacyCheckAnimation;
    rt::Ref<OlvexEngine::GameObject> legacyReceiver;
    rt::Ref<rt::String> legacyFunctionName;
    bool legacyStartsChecked;
    bool isActiveState;
    bool started;

    static inline rt::Ref<ToggleList> liveToggles;
    static inline rt::Ref<UIToggleSwitch> current;

    void ctor();

    bool get_value();
    void set_value(bool value);
    bool get_legacyChecked() { return get_value(); }
    void set_legacyChecked(bool value) { set_value(value); }
    static rt::Ref<UIToggleSwitch> GetActiveToggle(int32_t group);
    static rt::Ref<ToggleList> LiveToggles();
    void Set(bool state);

    void OnEnable();
    void OnDisable();
    void Start();
    void OnClick();

private:
    void PlayAnimation(bool state);
};

class UIToggleComponentLink : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIToggleComponentLink, OlvexEngine::ScriptBehaviour)
public:
    using BehaviourList = FastList<rt::Ref<OlvexEngine::Behaviour>>;

    rt::Ref<BehaviourList> activate;
    rt::Ref<BehaviourList> deactivate;
    rt::Ref<OlvexEngine::Behaviour> legacyTarget;
    bool invert;

    void ctor();
    void Awake();
    void OnToggleChanged();
};

class UIToggleObjectLink : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIToggleObjectLink, OlvexEngine::ScriptBehaviour)
public:
    using ObjectList = FastList<rt::Ref<OlvexEngine::GameObject>>;

    rt::Ref<ObjectList> activate;
    rt::Ref<ObjectList> deactivate;
    rt::Ref<OlvexEngine::GameObject> legacyTarget;
    bool invert;

    void ctor();
    void Awake();
    void OnToggleChanged();
    static void SetObjectActive(rt::Ref<OlvexEngine::GameObject> go, bool state);
};
