#pragma once
// `UIAnimationRunner` plays an engine legacy `Animation` forwards or backwards on the toolkit's
// unscaled clock, so interface animation runs while the game's time scale is 0. It is added on
// demand to the animated object by `Launch`, disables the Animation component and steps the
// playing states itself; when they reach the end of their direction it disables itself, runs its
// finished listeners once (with `current` set; a report while another runner's listeners run is
// dropped) and may deactivate the object.
// Animator targets are not driven: the engine has no Animator yet, and the triggers that would use
// one log a warning instead.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/AnimationApi.h"
#include "Runtime/EngineAPI/EngineObjects.h"

#include <cstdint>

class UIAnimationRunner : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIAnimationRunner, OlvexEngine::ScriptBehaviour)
public:
    using Animation = OlvexEngine::Animation;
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

    void Play(rt::Ref<rt::String> clipName, int32_t direction);
    // Every state jumps to the end of the last direction, sampled.
    void FinishNow();
    // Every state goes back to the start of the last direction, not sampled.
    void Rewind();
    bool IsPlaying();

    void Start();
    void Update();

private:
    // Every state at the end (true) or the start (false) of the last direction.
    void PlaceStates(bool atEnd);
};
