#pragma once
// The player loop: one engine frame in a fixed order, the hook table optional modules fill, the
// frame statistics handed to the shell's present, the player's pause state and the application
// focus message.
//
// Owns: the hook table, the frame services, the frame statistics and the player state (all
// process-wide statics, constant-initialised).
// Threads: main thread only. The hook table and the services are filled during start-up and
// read without locks afterwards.
// Failures: a frame entered while one runs is refused with "PlayerLoop called recursively!"
// before anything of it runs (time does not advance); a device that cannot render skips the
// frame or its rendering with a log line. Nothing here throws.

#include <cstdint>

constexpr int kPlayerLoopHookCount = 42;
typedef void (*PlayerLoopHook)();

// Nullable slots called at fixed points of the frame; the slot numbers are the frame's contract
// with the modules that fill them.
struct PlayerLoopHookTable
{
    PlayerLoopHook hooks[kPlayerLoopHookCount];
};
static_assert(sizeof(PlayerLoopHookTable) == kPlayerLoopHookCount * sizeof(void*));

PlayerLoopHookTable& GetPlayerLoopHookTable();

// Per-frame statistics in platform clock ticks; the last field holds the fixed-step count.
struct OlvexFrameStats
{
    uint64_t fixedScriptTime;
    uint64_t physicsTime;
    uint64_t scriptUpdateTime;
    uint64_t delayedCallTime;
    uint64_t skinningTime;
    uint64_t animationTime;
    uint64_t renderTime;
    uint64_t fixedStepCount;
};
static_assert(sizeof(OlvexFrameStats) == 8 * sizeof(uint64_t));

const OlvexFrameStats& GetPlayerFrameStats();

// The graphics device as the frame drives it. The device area (or the shell) supplies one;
// without one the frame runs with the device counted as unusable and nothing is rendered.
class PlayerLoopDevice
{
public:
    virtual ~PlayerLoopDevice() = default;
    virtual bool IsUsable() = 0;
    // One recovery attempt of a lost device; true when it is usable again.
    virtual bool TryRecover() = 0;
    virtual bool CanShowFrames() { return true; }
    virtual bool IsInsideFrame() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // Presents the finished frame; the device calls the shell's present callback with the stats.
    virtual void PresentFrame(const OlvexFrameStats& stats) = 0;
    virtual void SetFlippedProjection(bool flipped) { (void)flipped; }
    virtual bool GetSRGBWrite() { return false; }
    virtual void SetSRGBWrite(bool enabled) { (void)enabled; }
    virtual void FlushBatches() {}
    virtual void ResetFrameStats() {}
    virtual void NextFrameDynamicBuffers() {}
    virtual void RenderCameras() {}
    virtual void UpdateSkinnedMeshes() {}
};

// The work of other subsystems that one frame runs, each at its step. Start-up installs what
// the engine has; a null entry is work of a subsystem this build lacks and is skipped.
struct PlayerLoopServices
{
    PlayerLoopDevice* device;
    // Time manager.
    void (*updateTime)();
    bool (*stepFixedTime)();
    float (*timeScale)();
    void (*notifyPauseChanged)();
    // Input manager.
    void (*processInput)();
    void (*endInputFrame)();
    // Screen manager: whether the cursor is inside the window; the pause path resets the cursor.
    void (*updateCursorInsideWindow)();
    void (*cursorLeftWindow)();
    // True when the screen manager applied a pending resolution request this frame.
    bool (*resolutionChanged)();
    // Loading.
    void (*updateWebStreams)();
    void (*updatePreloading)();
    // Delayed-call manager, by kind mask (4 frame start, 1 after a fixed step, 2 after the updates,
    // 32 end of frame).
    void (*runDelayedCalls)(int kindMask);
    // Behaviour managers.
    void (*fixedBehaviourUpdate)();
    void (*behaviourUpdate)();
    void (*lateBehaviourUpdate)();
    void (*updateManagerUpdate)();
    // Shell and scripts.
    void (*deliverShellEvents)();
    void (*deliverScriptMessages)();
    bool (*usesOnMouseEvents)();
    void (*sendMouseEvents)();
    void (*networkStaticUpdate)();
    // Rendering and the rest of the frame end.
    void (*updateSceneRenderers)();
    void (*advanceRenderTexturePool)();
    void (*updateProceduralMaterials)();
    void (*updateChangedRenderers)();
    void (*trimSceneRenderers)();
    void (*releasePendingShaders)();
    void (*deliverGameCenterCallback)();
    // Managed finalizers a collection queued: they run on the main thread, once per frame.
    void (*runPendingFinalizers)();
};

PlayerLoopServices& GetPlayerLoopServices();

// One frame. Main thread, after the engine has started.
void PlayerLoop();
bool IsPlayerLoopRunning();

// Presents the rendered frame and resets the frame statistics.
void PlayerPresentFrame();

// A frame of the render alone: the cameras draw the scene as it stands and the frame is presented,
// with no time step, input, scripts or other passes. What a frame costs when nothing changed (a
// benchmark's floor); refused inside PlayerLoop.
void PlayerRenderSceneAsItStands();

enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPartlyPaused = 1,
    kPlayerPaused = 2,
};
void SetPlayerPause(int state);
int GetPlayerPause();
void SetPlayerFocus(bool focused);

// The script-visible target frame rate (-1 at start); a change reaches the shell's callback.
typedef void (*FrameRateChangeCallback)(int targetFrameRate);
void SetFrameRateChangeCallback(FrameRateChangeCallback callback);
void SetTargetFrameRate(int targetFrameRate);
int GetTargetFrameRate();

// The content version of the build settings (from slot 10); the focus message is sent only to
// content newer than kOldestFocusMessageVersion. Installed by the build settings.
typedef int (*ContentVersionSource)();
void SetContentVersionSource(ContentVersionSource source);
extern const char* const kOldestFocusMessageVersion;

// Back to the state of process start: hooks, services, statistics, pause state, guard. Used by
// engine shutdown and tests.
void ResetPlayerLoopState();
