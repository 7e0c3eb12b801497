#include "Runtime/Startup/EngineStartup.h"

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/UpdateManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"

// The engine's own subsystems as the frame and the player's quit reach them. A manager that is
// not loaded (yet) makes its step do nothing.
namespace
{
void UpdateTime()
{
    if (TimeManager* time = TimeManagerInstance())
        time->Update();
}

bool StepFixedTime()
{
    TimeManager* time = TimeManagerInstance();
    return time != nullptr && time->StepFixedTime();
}

float TimeScale()
{
    const TimeManager* time = TimeManagerInstance();
    return time != nullptr ? time->GetTimeScale() : 1.0f;
}

void NotifyPauseChanged()
{
    if (TimeManager* time = TimeManagerInstance())
        time->NotifyPauseChanged();
}

void ProcessInput()
{
    if (InputManager* input = InputManagerInstance())
        input->ProcessInput();
}

void EndInputFrame()
{
    if (InputManager* input = InputManagerInstance())
        input->EndFrame();
}

bool QuitRequested()
{
    const InputManager* input = InputManagerInstance();
    return input != nullptr && input->IsQuitRequested();
}

void SetQuitRequested(bool requested)
{
    InputManager* input = InputManagerInstance();
    if (input == nullptr)
        return;
    if (requested)
        input->RequestQuit();
    else
        input->CancelQuit();
}

void RunDelayedCalls(int kindMask)
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(kindMask);
}

// The delayed calls read their clocks from the time manager.
class TimeManagerClocks : public DelayedCallTimeSource
{
public:
    double GetFixedStepTime() const override
    {
        const TimeManager* time = TimeManagerInstance();
        return time != nullptr ? time->GetFixedTime() : 0.0;
    }
    double GetFrameTime() const override
    {
        const TimeManager* time = TimeManagerInstance();
        return time != nullptr ? time->GetDynamicClock().now : 0.0;
    }
    double GetCurrentTime() const override
    {
        const TimeManager* time = TimeManagerInstance();
        return time != nullptr ? time->GetTime() : 0.0;
    }
    int32_t GetFrameCount() const override
    {
        const TimeManager* time = TimeManagerInstance();
        return time != nullptr ? time->GetFrameCount() : 0;
    }
};
TimeManagerClocks s_TimeManagerClocks;

void UpdatePreloading() { GetPreloadManager()->UpdateOnMainThread(); }
void FixedBehaviourUpdate() { GetFixedBehaviourManager().Update(); }
void BehaviourUpdate() { GetBehaviourManager().Update(); }
void LateBehaviourUpdate() { GetLateBehaviourManager().Update(); }
void UpdateManagerUpdate() { GetUpdateManager().Update(); }
} // namespace

void InstallEngineFrameServices()
{
    PlayerLoopServices& frame = GetPlayerLoopServices();
    frame.updateTime = &UpdateTime;
    frame.stepFixedTime = &StepFixedTime;
    frame.timeScale = &TimeScale;
    frame.notifyPauseChanged = &NotifyPauseChanged;
    frame.processInput = &ProcessInput;
    frame.endInputFrame = &EndInputFrame;
    frame.updatePreloading = &UpdatePreloading;
    frame.runDelayedCalls = &RunDelayedCalls;
    SetDelayedCallTimeSource(&s_TimeManagerClocks);
    // The behaviour managers exist once the class initialize callbacks ran.
    frame.fixedBehaviourUpdate = &FixedBehaviourUpdate;
    frame.behaviourUpdate = &BehaviourUpdate;
    frame.lateBehaviourUpdate = &LateBehaviourUpdate;
    frame.updateManagerUpdate = &UpdateManagerUpdate;

    EngineServices& engine = GetEngineServices();
    engine.quitRequested = &QuitRequested;
    engine.setQuitRequested = &SetQuitRequested;
}
