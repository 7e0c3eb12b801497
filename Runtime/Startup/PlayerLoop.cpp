/*
 * Runs one engine frame as a fixed sequence of hook slots, service callbacks and device calls,
 * which start-up installs in file-level tables. PlayerLoop drives the full frame and
 * PlayerRenderSceneAsItStands only the drawing; both take the same recursion guard and share
 * RenderFrame and PlayerPresentFrame. Timed scopes add ticks to shared statistics until
 * PlayerPresentFrame hands them to the device and zeroes them. The pause, focus and frame rate
 * functions work beside the frame on their own statics.
 */
#include "Runtime/Startup/PlayerLoop.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Platform/Platform.h"
#include "Services/Threads/JobScheduler.h"
#include "Services/Utility/StartupShutdown.h"
#include "Services/Utility/VersionUtility.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Startup/GUIEventManager.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cmath>
#include <initializer_list>

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this file. Content whose version equals it gets no focus
// message, because the comparison is strict.
const char* const kOldestFocusMessageVersion = "1.0.0f1";

namespace
{
// These index the game manager table, a numbering separate from the hook slots: manager slot 13
// and CallHook(13) are unrelated.
constexpr int kBuildSettingsSlot = 10;
constexpr int kNetworkManagerSlot = 13;
constexpr int kMasterServerInterfaceSlot = 14;

PlayerLoopHookTable s_Hooks = {};
PlayerLoopServices s_Services = {};
OlvexFrameStats s_Stats = {};

int32_t s_PauseState = kPlayerRunning;
bool s_InsidePlayerLoop = false;
// True from a completed RenderFrame until that frame is presented or a resolution change drops it.
bool s_FrameBegun = false;
bool s_DeferredPresentDone = false;
int32_t s_TargetFrameRate = -1;
// 0 not decided yet, 1 focus messages are sent, 2 they are not.
int s_FocusMessagesDecision = 0;

FrameRateChangeCallback s_FrameRateChangeCallback = nullptr;
ContentVersionSource s_ContentVersionSource = nullptr;

inline void CallHook(int slot)
{
    if (PlayerLoopHook hook = s_Hooks.hooks[slot])
        hook();
}

inline void RunDelayedCalls(int kindMask)
{
    if (s_Services.runDelayedCalls != nullptr)
        s_Services.runDelayedCalls(kindMask);
}

inline void Call(void (*work)())
{
    if (work != nullptr)
        work();
}

// Adds the ticks spent in its scope to one statistics field.
class TimedScope
{
public:
    explicit TimedScope(uint64_t& field) : m_Field(field), m_Start(PlatformAbsoluteTicks()) {}
    ~TimedScope() { m_Field += PlatformAbsoluteTicks() - m_Start; }
    // A copy would add its own ticks to the same field on destruction and count the time twice.
    TimedScope(const TimedScope&) = delete;
    TimedScope& operator=(const TimedScope&) = delete;

private:
    uint64_t& m_Field;
    uint64_t m_Start;
};

// Clears the flag on every way out of the scope, including the early return for a lost device;
// otherwise all later frames would be refused.
class RecursionGuard
{
public:
    RecursionGuard() { s_InsidePlayerLoop = true; }
    ~RecursionGuard() { s_InsidePlayerLoop = false; }
};

// Serves slot 13 before slot 14 and skips a manager that does not exist. The cast is unchecked, so
// both slots must hold GameManager objects.
void NetworkManagersUpdate()
{
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
        if (Object* manager = GetGameManagerIfExists(slot))
            static_cast<GameManager*>(manager)->NetworkUpdate();
}

// Render step of the frame, without presenting.
void RenderFrame(PlayerLoopDevice* device)
{
    if (device == nullptr)
        return;
    // One recovery attempt per frame: a device that claims recovery is taken at its word, so a
    // faulty one cannot hold the frame in a loop.
    if (!device->IsUsable() && !device->TryRecover())
    {
        OLVEX_LOG("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        return;
    }
    device->RenderCameras();
    if (!device->IsInsideFrame())
        device->BeginFrame();
    CallHook(13);
    // Hook 40 runs with sRGB writing off; the saved value is put back before the batches are
    // flushed.
    const bool sRGBWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    CallHook(40);
    device->SetSRGBWrite(sRGBWrite);
    device->FlushBatches();
    s_FrameBegun = true;
}

// Decides once and caches the answer, so a version source installed after the first call changes
// nothing until ResetPlayerLoopState. With no source the content counts as version 0, which is
// never newer, and the decision becomes 2.
bool FocusMessagesSent()
{
    if (s_FocusMessagesDecision == 0)
    {
        const int content = s_ContentVersionSource != nullptr ? s_ContentVersionSource() : 0;
        const bool newer = static_cast<uint32_t>(content) > ParseVersionString(kOldestFocusMessageVersion);
        s_FocusMessagesDecision = newer ? 1 : 2;
    }
    return s_FocusMessagesDecision == 1;
}
} // namespace

PlayerLoopHookTable& GetPlayerLoopHookTable() { return s_Hooks; }
PlayerLoopServices& GetPlayerLoopServices() { return s_Services; }
const OlvexFrameStats& GetPlayerFrameStats() { return s_Stats; }
bool IsPlayerLoopRunning() { return s_InsidePlayerLoop; }

// Without a device nothing is presented, but the flag and the statistics are still reset, so ticks
// do not pile up from frame to frame.
void PlayerPresentFrame()
{
    if (PlayerLoopDevice* device = s_Services.device)
    {
        device->SetFlippedProjection(false);
        device->PresentFrame(s_Stats);
    }
    s_FrameBegun = false;
    // Must follow PresentFrame, which receives a reference to this same object.
    s_Stats = OlvexFrameStats{};
}

// A device that is already lost is left alone here, with no recovery attempt. While the guard is
// held, a hook that calls PlayerLoop is refused.
void PlayerRenderSceneAsItStands()
{
    PlayerLoopDevice* device = s_Services.device;
    if (s_InsidePlayerLoop || device == nullptr || !device->IsUsable())
        return;
    RecursionGuard guard;
    RenderFrame(device);
    CallHook(39);
    device->EndFrame();
    PlayerPresentFrame();
    if (MemoryRouter* router = GetMemoryRouter())
        router->EndOfFrame(false);
    device->NextFrameDynamicBuffers();
    device->ResetFrameStats();
}

void PlayerLoop()
{
    // The guard comes before the time step: a refused call must leave time where it was.
    if (s_InsidePlayerLoop)
    {
        OLVEX_ERROR("PlayerLoop called recursively!");
        return;
    }
    RecursionGuard guard;
    PlayerLoopServices& services = s_Services;
    // Read once for the whole frame, so the device must outlive it. PlayerPresentFrame reads the
    // table again, so swapping the device in mid-frame would split the frame between two devices.
    PlayerLoopDevice* device = services.device;

    // 1. Time.
    Call(services.updateTime);
    CallHook(18);
    CallHook(17);

    CallHook(37);

    // Device check.
    bool usable = false;
    // Starts true so that a frame without a device still reaches PlayerPresentFrame at its end.
    bool canShow = true;
    if (device != nullptr)
    {
        usable = device->IsUsable();
        if (!usable)
        {
            usable = device->TryRecover();
            if (!usable)
            {
                OLVEX_LOG("Skipped frame because GfxDevice is in invalid state (device lost)");
                // By now time has advanced and hooks 18, 17 and 37 have run; input, scripts and
                // everything else below are skipped for this frame.
                return;
            }
        }
        canShow = device->CanShowFrames();
    }
    CallHook(34);
    Call(services.updateCursorInsideWindow);
    // While frames cannot be shown, the present moves to the start of the next frame. From process
    // start: frame 1 is presented at its end because s_DeferredPresentDone is false, frame 2
    // renders but is not presented, and frame 3 presents it here.
    if (!canShow)
    {
        if (s_FrameBegun)
            PlayerPresentFrame();
        device->ResetFrameStats();
    }

    // Loading and pools.
    Call(services.updateWebStreams);
    Call(services.updatePreloading);
    Call(services.updateSceneRenderers);
    Call(services.advanceRenderTexturePool);
    CallHook(19);
    CallHook(14);

    Call(services.processInput);

    {
        TimedScope timed(s_Stats.delayedCallTime);
        RunDelayedCalls(4);
    }
    if (services.timeScale != nullptr && std::fabs(services.timeScale()) <= 1e-6f)
        CallHook(4);

    Call(services.deliverShellEvents);
    RunMainThreadWorkQueue();
    CallHook(30);

    // Fixed steps.
    uint32_t fixedSteps = 0;
    // Runs until stepFixedTime returns false, possibly zero times. If it returns true three times,
    // hook 31 runs three times, hook 6 once and the step count is 3.
    while (services.stepFixedTime != nullptr && services.stepFixedTime())
    {
        CallHook(31);
        if (fixedSteps == 0)
            CallHook(6);
        ++fixedSteps;
        if (IAudio* audio = AudioInterface())
            audio->FixedUpdate();
        {
            TimedScope timed(s_Stats.fixedScriptTime);
            Call(services.fixedBehaviourUpdate);
            CallHook(25);
        }
        {
            TimedScope timed(s_Stats.animationTime);
            CallHook(10);
            if (IAnimation* animation = AnimationInterface())
                animation->UpdateLegacyAnimations();
        }
        {
            TimedScope timed(s_Stats.physicsTime);
            CallHook(2);
            CallHook(8);
        }
        CallHook(28);
        {
            TimedScope timed(s_Stats.delayedCallTime);
            RunDelayedCalls(1);
        }
    }
    // Assigned, unlike the tick fields, which accumulate: after a put-off present the count is the
    // latest frame's while the ticks span several frames.
    s_Stats.fixedStepCount = fixedSteps;
    CallHook(3);
    CallHook(7);

    CallHook(41);
    if (services.usesOnMouseEvents != nullptr && services.usesOnMouseEvents())
        Call(services.sendMouseEvents);

    CallHook(0);
    CallHook(32);

    {
        TimedScope timed(s_Stats.scriptUpdateTime);
        Call(services.behaviourUpdate);
        CallHook(23);
    }
    {
        TimedScope timed(s_Stats.delayedCallTime);
        RunDelayedCalls(2);
    }
    CallHook(1);

    {
        TimedScope timed(s_Stats.animationTime);
        CallHook(26);
        CallHook(10);
        if (IAnimation* animation = AnimationInterface())
            animation->UpdateLegacyAnimations();
        CallHook(27);
    }
    NetworkManagersUpdate();
    Call(services.networkStaticUpdate);
    CallHook(20);

    {
        TimedScope timed(s_Stats.scriptUpdateTime);
        Call(services.lateBehaviourUpdate);
        // Called in the order listed. Hook 14 has already run once before input, so its function
        // must cope with two calls per frame.
        for (int slot : {14, 15, 16, 36, 38, 24})
            CallHook(slot);
    }
    {
        TimedScope timed(s_Stats.delayedCallTime);
        RunDelayedCalls(2);
    }

    if (IAudio* audio = AudioInterface())
        audio->Update();
    CallHook(22);
    // This is the device state from the start of the frame; only RenderFrame asks the device
    // again.
    if (usable)
        CallHook(5);
    CallHook(21);

    Call(services.updateProceduralMaterials);
    Call(services.updateChangedRenderers);
    CallHook(33);

    if (usable)
    {
        TimedScope timed(s_Stats.skinningTime);
        device->UpdateSkinnedMeshes();
    }

    Call(services.deliverScriptMessages);
    Call(services.updateManagerUpdate);
    if (usable)
    {
        if (IAudio* audio = AudioInterface())
            audio->UpdateRenderedFrame();
        CallHook(29);
    }

    CallHook(11);
    if (HasJobScheduler())
        RunOneMainThreadJob();
    CallHook(12);

    {
        TimedScope timed(s_Stats.renderTime);
        // If the device was lost since the check above, this returns early, yet the delayed calls,
        // hook 39 and EndFrame below still run.
        RenderFrame(device);
        RunDelayedCalls(32);
        CallHook(39);
        if (device != nullptr)
            device->EndFrame();
        if (canShow || !s_DeferredPresentDone)
            PlayerPresentFrame();
        s_DeferredPresentDone = true;
    }

    // End of frame.
    Call(services.trimSceneRenderers);
    // Forgets the rendered frame so the next one does not present it late, and lets that next
    // frame present at its end even if the device cannot show frames.
    if (services.resolutionChanged != nullptr && services.resolutionChanged())
    {
        s_FrameBegun = false;
        s_DeferredPresentDone = false;
    }
    Call(services.endInputFrame);
    if (GUIEventManager* events = GUIEventManagerInstance())
        events->Clear();
    Call(services.releasePendingShaders);
    if (MemoryRouter* router = GetMemoryRouter())
        router->EndOfFrame(false);
    Call(services.deliverGameCenterCallback);
    Call(services.runPendingFinalizers);
    if (device != nullptr)
    {
        device->NextFrameDynamicBuffers();
        // When frames cannot be shown, the reset was already done near the start, so it happens
        // once per completed frame either way.
        if (canShow)
            device->ResetFrameStats();
    }
}

// A partial pause never weakens a full one: going from 2 to 1 is ignored, while 1 to 2 is applied.
// Without the build settings manager the request is dropped and the state stays as it was.
void SetPlayerPause(int state)
{
    if (state == s_PauseState || (state == kPlayerPartlyPaused && s_PauseState == kPlayerPaused))
        return;
    if (GetGameManagerIfExists(kBuildSettingsSlot) == nullptr)
        return;
    if (IAudio* audio = AudioInterface())
        audio->SetPause(state != kPlayerRunning);
    // Runs before s_PauseState changes, so GetPlayerPause still returns the old state inside the
    // callback.
    Call(s_Services.notifyPauseChanged);
    if (state == kPlayerPaused)
        Call(s_Services.cursorLeftWindow);
    s_PauseState = state;
}

int GetPlayerPause() { return s_PauseState; }

void SetPlayerFocus(bool focused)
{
    if (GetGameManagerIfExists(kBuildSettingsSlot) == nullptr)
        return;
    if (!FocusMessagesSent())
        return;
    MessageData data;
    data.type = kMessageDataBool;
    data.boolValue = focused;
    BroadcastToActiveGameObjects(kOnApplicationFocus, data);
}

void SetFrameRateChangeCallback(FrameRateChangeCallback callback) { s_FrameRateChangeCallback = callback; }

void SetTargetFrameRate(int targetFrameRate)
{
    // Stored before the callback runs, so a callback that reads GetTargetFrameRate sees the new
    // value. Setting the same value again calls it too.
    s_TargetFrameRate = targetFrameRate;
    if (s_FrameRateChangeCallback != nullptr)
        s_FrameRateChangeCallback(targetFrameRate);
}

int GetTargetFrameRate() { return s_TargetFrameRate; }

void SetContentVersionSource(ContentVersionSource source) { s_ContentVersionSource = source; }

// Must not run inside a frame: PlayerLoop works through a reference to s_Services, so its
// remaining service calls would find null entries, and the cleared guard would let a nested frame
// start.
void ResetPlayerLoopState()
{
    s_Hooks = PlayerLoopHookTable{};
    s_Services = PlayerLoopServices{};
    s_Stats = OlvexFrameStats{};
    s_PauseState = kPlayerRunning;
    s_InsidePlayerLoop = false;
    s_FrameBegun = false;
    s_DeferredPresentDone = false;
    s_TargetFrameRate = -1;
    s_FocusMessagesDecision = 0;
}
