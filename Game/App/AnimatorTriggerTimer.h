#pragma once
// Sets a trigger of the Animator on its object on the game clock: first after `firstDelay`
// seconds, then every `period` seconds (a period of 0 or less: once). The start scene's pulsing
// square runs on it, so its states cycle without a player's touch.
// Failures: without an Animator on the object nothing is set. Threads: main thread.
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class AnimatorTriggerTimer : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AnimatorTriggerTimer, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<rt::String> triggerName;
    float firstDelay;
    float period;
    float elapsed;
    float nextAt;
    bool done;

    void ctor();
    void Update();
};
