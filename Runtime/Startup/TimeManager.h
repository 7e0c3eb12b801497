#pragma once
// TimeManager: the engine's frame time. Once per frame the player loop calls Update, which
// advances game time from the clock; then it calls StepFixedTime until it answers false and runs
// one fixed step (script fixed updates, physics, animation) per true answer. Every reader takes
// "the time" and "the delta time" from the active clock: the fixed clock inside a fixed step,
// the frame clock otherwise.
//
// Game time never advances by more than the maximum timestep (times the scale) in one frame,
// and time lost to clamping, pauses, scene loads and the first frame after a reset is never
// caught up later: the origin of game time moves with it.
//
// Owns: nothing outside itself. Threads: main thread only.
// Failures: none; stored settings outside their ranges are corrected by CheckConsistency.
//
// Serialized form (class version 1, root "Base" typed "TimeManager"), three floats with meta
// flags 0x800: "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale".

#include "Runtime/Objects/Managers/GameManager.h"

#include <cstdint>

struct TimeClock
{
    double now = 0.0;          // seconds, this frame or step
    double previous = 0.0;     // the value at the previous frame or step
    float delta = 0.0f;        // now - previous
    float smoothedDelta = 0.0f;
    float smoothingWeight = 0.0f; // 0 to 1
    float inverseDelta = 0.0f;    // 1 / delta, or 1 when delta is 1e-5 or less
};

// The clock the manager samples: seconds since start-up. Tests and headless runs drive their own.
typedef double (*TimeManagerClock)();

class TimeManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_TimeManager;
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 0.33333334f;
    static constexpr float kFirstFrameAfterPauseStep = 0.02f;
    static constexpr float kMinimumFrameStep = 1e-5f;

    TimeManager(int memoryLabel, ObjectCreationMode mode);

    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "TimeManager"; }
    OLVEX_DECLARE_SERIALIZE

    // Advances the frame clocks; called once at the start of every player-loop frame.
    virtual void Update();
    // Moves to the next fixed step when one is due; the player loop runs a fixed step per true.
    bool StepFixedTime();
    // Restarts every clock; the next Update advances nothing and the one after it exactly one
    // pause step (0.02 s, scaled).
    void ResetTime(bool playing);
    void NotifySceneLoaded();
    void NotifyPauseChanged() { m_FirstFrameAfterPause = true; }
    // Clock seconds since the last reset.
    double ElapsedRealtime() const;

    // The active clock: what "time" and "delta time" mean to every reader.
    const TimeClock& GetActiveClock() const { return m_ActiveClock; }
    const TimeClock& GetFixedClock() const { return m_FixedClock; }
    const TimeClock& GetDynamicClock() const { return m_DynamicClock; }
    double GetTime() const { return m_ActiveClock.now; }
    float GetDeltaTime() const { return m_ActiveClock.delta; }
    float GetSmoothDeltaTime() const { return m_ActiveClock.smoothedDelta; }
    float GetInverseDeltaTime() const { return m_ActiveClock.inverseDelta; }
    double GetFixedTime() const { return m_FixedClock.now; }
    double GetFrameTime() const { return m_DynamicClock.now; }
    float GetFixedDeltaTime() const { return m_FixedClock.delta; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }
    double GetTimeSinceSceneLoad() const { return m_ActiveClock.now + m_SceneLoadOffset; }

    // The settings as stored data sets them (tests and the data writer).
    void SetFixedDeltaTime(float seconds) { m_FixedClock.delta = seconds; }
    void SetMaximumDeltaTime(float seconds) { m_MaximumTimestep = seconds; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }

    // Class callbacks: the delayed calls read their clocks from the time manager in its slot, and
    // every single-mode scene load ends with NotifySceneLoaded.
    static void InitializeClass();
    static void CleanupClass();

    // The process-wide clock source; null restores the platform's.
    static void SetClock(TimeManagerClock clock);
    static double ClockNow();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_FixedClock.delta, "Fixed Timestep", 0x800);
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", 0x800);
        transfer.Transfer(m_TimeScale, "m_TimeScale", 0x800);
    }

private:
    TimeClock m_FixedClock;   // its delta is the stored "Fixed Timestep"
    TimeClock m_DynamicClock; // scaled frame time
    TimeClock m_ActiveClock;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedStepAfterReset = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderedFrameCount = 0;
    double m_GameTimeOrigin = 0.0;
    double m_RealtimeOrigin = 0.0;
    double m_SceneLoadOffset = 0.0;
    double m_UnscaledTime = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_InsideFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
};

// The manager in its slot of the manager table; null before the global managers load.
TimeManager* TimeManagerInstance();
