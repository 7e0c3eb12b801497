#pragma once
// `UIAnimationRunner` plays an engine legacy `Animation` or a state of an `Animator` forwards or
// backwards on the toolkit's unscaled clock, so interface animation runs while the game's time
// scale is 0. It is added on demand to the animated object by `Launch`; it disables the Animation
// component and steps the playing states itself, or plays the Animator's state from its start
// (or end) and updates the Animator by the signed frame time. When the animation reaches the end
// of its direction it disables itself (and the Animator), runs its finished listeners once (with
// `current` set; a report while another runner's listeners run is dropped) and may deactivate
// the object.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIAnimationRunner : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIAnimationRunner, OlvexEngine::ScriptBehaviour)
public:
    using Animation = OlvexEngine::Animation;
    using Animator = OlvexEngine::Animator;
    using GameObject = OlvexEngine::GameObject;

    // Enable condition of a launch on an inactive object: 0 leaves it and plays nothing, 1
    // activates it first.
    enum EnableCondition : int32_t
    {
        DoNothing = 0,
        EnableThenPlay = 1,
        IgnoreDisabledState = 2,
    };

    rt::Ref<EventDelegate::List> onFinished;
    rt::Ref<GameObject> legacyReceiver;
    rt::Ref<rt::String> legacyFinishedMessage;
    rt::Ref<Animation> animation;
    int32_t lastDirection;
    int32_t disableCondition;
    bool notifyPending;
    rt::Ref<Animator> animator;
    rt::Ref<rt::String> clipName;

    static inline rt::Ref<UIAnimationRunner> current;

    void ctor();

    // Direction -1 reverse, 0 the opposite of the last play, 1 forward. None when the object is
    // inactive and the enable condition is not EnableThenPlay.
    static rt::Ref<UIAnimationRunner> Launch(rt::Ref<Animation> anim, rt::Ref<rt::String> clipName, int32_t direction,
                                             int32_t enableCondition, int32_t disableCondition);
    static rt::Ref<UIAnimationRunner> Launch(rt::Ref<Animation> anim, rt::Ref<rt::String> clipName, int32_t direction)
    {
        return Launch(anim, clipName, direction, DoNothing, 0);
    }
    static rt::Ref<UIAnimationRunner> Launch(rt::Ref<Animation> anim, int32_t direction)
    {
        return Launch(anim, nullptr, direction, DoNothing, 0);
    }

    // The animator form: an inactive object is played anyway under IgnoreDisabledState.
    static rt::Ref<UIAnimationRunner> Launch(rt::Ref<Animator> target, rt::Ref<rt::String> stateName, int32_t direction,
                                             int32_t enableCondition, int32_t disableCondition);

    void Play(rt::Ref<rt::String> name, int32_t direction);
    // Every state jumps to the end of the last direction, sampled.
    void FinishNow();
    // Every state goes back to the start of the last direction, not sampled.
    void Rewind();
    bool IsPlaying();
    // The normalized time of the animator's current state on layer 0, within 0 to 1.
    float AnimatorProgress();

    void Start();
    void Update();

private:
    // Every state at the end (true) or the start (false) of the last direction.
    void PlaceStates(bool atEnd);
    // Makes the object active for a launch; false when it stays inactive.
    static bool ActivateForLaunch(const rt::Ref<GameObject>& go, int32_t enableCondition);
    static rt::Ref<UIAnimationRunner> RunnerOn(const rt::Ref<GameObject>& go, int32_t disableCondition);
    // One unscaled step of the legacy states; true while one still plays.
    bool StepStates(float dt);
    // Disables the runner, reports once, applies the disable rule.
    void Finish();
};
