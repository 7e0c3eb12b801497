#pragma once
// Media started by UI events. `UISoundTrigger` plays an interface sound (`UITools::PlayClip`) on
// a chosen event; on a disabled button it stays silent except for its enable and disable sounds,
// and a hover-in or press sound plays once per change of state however often the event repeats.
// `UITweenTrigger` plays every toolkit tween of one group on a target when a chosen event reaches
// its object, counts them down as they finish, then runs `onFinished` once (with `current` set) and
// may deactivate the target once every tween of the group has stopped in the chosen direction.
// `UIAnimationTrigger` plays a clip of a legacy `Animation`, or a state of an `Animator`, through
// `UIAnimationRunner` when a chosen event reaches its object (a two-way `Hover` or `Press` only
// when the direction changes; right and middle mouse buttons ignored) and runs `onFinished` once
// when the clip ends.
// The event selection (`PlayTrigger`), play direction and the rules for inactive targets and for
// finishing are shared by the animation and tween triggers.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UITweenBase;

// Which event plays: `Hover`, `Press` and `Select` play forward when it begins and backward when it ends.
namespace PlayTrigger
{
enum Value : int32_t
{
    Click = 0,
    Hover = 1,
    Press = 2,
    HoverOn = 3,
    HoverOff = 4,
    PressOn = 5,
    PressOff = 6,
    ToggleChange = 7,
    ToggleOn = 8,
    ToggleOff = 9,
    DoubleClick = 10,
    Select = 11,
    SelectOn = 12,
    SelectOff = 13,
};
}
namespace PlayDirection
{
enum Value : int32_t
{
    Reverse = -1,
    Toggle = 0,
    Forward = 1,
};
}
namespace InactiveTargetRule
{
enum Value : int32_t
{
    Skip = 0,
    EnableThenPlay = 1,
};
}
namespace FinishedDisableRule
{
enum Value : int32_t
{
    DisableAfterReverse = -1,
    KeepEnabled = 0,
    DisableAfterForward = 1,
};
}

class UIAnimationTrigger : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIAnimationTrigger, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<OlvexEngine::Animation> animationTarget;
    // Played (the state named clipName) when there is no animationTarget.
    rt::Ref<OlvexEngine::Animator> animatorTarget;
    rt::Ref<rt::String> clipName;
    int32_t trigger;
    int32_t playDirection;
    bool resetOnPlay;
    bool clearSelection;
    int32_t inactiveRule;
    int32_t finishedRule;
    rt::Ref<EventDelegate::List> onFinished;
    rt::Ref<GameObject> legacyReceiver;
    rt::Ref<rt::String> legacyFinishedMessage;
    bool started;
    bool activated;
    bool dragHighlight;

    static inline rt::Ref<UIAnimationTrigger> current;

    void ctor();
    bool isTwoWay() const { return trigger == PlayTrigger::Hover || trigger == PlayTrigger::Press; }
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void HandleToggleChange();
    void OnDragOver();
    void OnDragOut();
    void OnDrop(rt::Ref<GameObject> go);
    void Play(bool forward) { Play(forward, true); }
    void Play(bool forward, bool onlyIfDifferent);
    void PlayForward() { Play(true, true); }
    void PlayReverse() { Play(false, true); }
    void HandleFinished();

private:
    // True for a right or middle mouse button outside the controller scheme.
    static bool IgnoredButton();
};

class UISoundTrigger : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISoundTrigger, OlvexEngine::ScriptBehaviour)
public:
    enum Trigger : int32_t
    {
        Click = 0,
        HoverIn = 1,
        HoverOut = 2,
        Press = 3,
        Release = 4,
        Custom = 5,
        Enable = 6,
        Disable = 7,
    };

    rt::Ref<OlvexEngine::AudioClip> clip;
    int32_t trigger;
    float volume;
    float pitch;
    bool lastState;

    void ctor();
    bool canPlay();
    void OnEnable();
    void OnDisable();
    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnClick();
    void OnSelect(bool selected);
    void Play();
};

class UITweenTrigger : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UITweenTrigger, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Tweens = rt::Array<rt::Ref<UITweenBase>>;

    rt::Ref<GameObject> target;
    int32_t group;
    int32_t trigger;
    int32_t playDirection;
    bool resetOnPlay;
    bool resetIfDisabled;
    int32_t inactiveRule;
    int32_t finishedRule;
    bool includeChildren;
    rt::Ref<EventDelegate::List> onFinished;
    rt::Ref<GameObject> legacyReceiver;
    rt::Ref<rt::String> legacyFinishedMessage;
    rt::Ref<Tweens> tweens;
    bool started;
    int32_t activeCount;
    bool activated;

    static inline rt::Ref<UITweenTrigger> current;

    void ctor();
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDragOver();
    void OnHover(bool isOver);
    void OnDragOut();
    void OnPress(bool pressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void HandleToggleChange();
    void Update();
    void Play(bool forward);
    void HandleFinished();
};
