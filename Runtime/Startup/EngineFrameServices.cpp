/*
 * Connects the player loop and the engine services to the managers by filling their tables of
 * function pointers. The manager wrappers look their manager up when called instead of keeping a
 * pointer, so installing them does not need the managers to be loaded. Queries return a fixed
 * fallback while their manager is absent. Control then runs from a table entry through a wrapper
 * to the manager's own method.
 */
#include "Runtime/Objects/Managers/DelayedCallManager.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Persistence/WebStreams/WebStream.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/PlayerSettings.h"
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
    // Answers false without a manager, so a loop that repeats while this is true ends at once.
    TimeManager* time = TimeManagerInstance();
    return time != nullptr && time->StepFixedTime();
}

float TimeScale()
{
    const TimeManager* time = TimeManagerInstance();
    // A factor of 1 leaves time unscaled until the manager exists.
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
    // Without an input manager the request is dropped, not remembered, and QuitRequested goes on
    // answering false.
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

bool UsesOnMouseEvents()
{
    const BuildSettings* build = BuildSettingsInstance();
    // Missing settings mean false here, the opposite of the BuildHas queries, which answer true in
    // that case.
    return build != nullptr && build->usesOnMouseEvents;
}

int ContentVersion()
{
    const BuildSettings* build = BuildSettingsInstance();
    // 0 is the answer while no build settings are loaded.
    return build != nullptr ? static_cast<int>(build->versionNumber) : 0;
}

int PlayerColorSpace()
{
    const PlayerSettings* player = PlayerSettingsInstance();
    // The fallback is -1, not 0, so callers should be ready for a negative value.
    return player != nullptr ? player->GetSupportedColorSpace() : -1;
}

// Unlike the wrappers above, this one relies on the preload manager existing whenever it is
// called.
void UpdatePreloading() { GetPreloadManager()->UpdateOnMainThread(); }
void FixedBehaviourUpdate() { GetFixedBehaviourManager().Update(); }
void BehaviourUpdate() { GetBehaviourManager().Update(); }
void LateBehaviourUpdate() { GetLateBehaviourManager().Update(); }
void UpdateManagerUpdate() { GetUpdateManager().Update(); }
void RunPendingFinalizers() { rt::RunPendingFinalizers(); }
} // namespace

void InstallEngineFrameServices()
{
    // Held by reference, so the assignments land in the table the getter hands out and not in a
    // local copy.
    PlayerLoopServices& frame = GetPlayerLoopServices();
    frame.updateTime = &UpdateTime;
    frame.stepFixedTime = &StepFixedTime;
    frame.timeScale = &TimeScale;
    frame.notifyPauseChanged = &NotifyPauseChanged;
    frame.processInput = &ProcessInput;
    frame.endInputFrame = &EndInputFrame;
    frame.updateWebStreams = &UpdateWebStreams;
    frame.updatePreloading = &UpdatePreloading;
    frame.runDelayedCalls = &RunDelayedCalls;
    frame.usesOnMouseEvents = &UsesOnMouseEvents;
    // The content version and colour space are registered as callbacks, not values, so they can be
    // installed before the settings they read have loaded.
    SetContentVersionSource(&ContentVersion);
    SetColorSpaceSource(&PlayerColorSpace);
    // The behaviour managers exist once the class initialize callbacks ran.
    frame.fixedBehaviourUpdate = &FixedBehaviourUpdate;
    frame.behaviourUpdate = &BehaviourUpdate;
    frame.lateBehaviourUpdate = &LateBehaviourUpdate;
    frame.updateManagerUpdate = &UpdateManagerUpdate;
    frame.runPendingFinalizers = &RunPendingFinalizers;

    EngineServices& engine = GetEngineServices();
    engine.quitRequested = &QuitRequested;
    engine.setQuitRequested = &SetQuitRequested;
}
