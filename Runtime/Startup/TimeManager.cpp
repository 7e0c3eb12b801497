/*
 * Turns a sampled clock into game time. Update derives the new frame time from a movable origin,
 * clamps and scales it, and moves the origin so that lost time stays lost; StepFixedTime then lets
 * the fixed clock catch up with the frame clock one step at a time. Both copy the clock in force
 * into the active clock, which is what readers see. The class callbacks connect the manager in its
 * slot to the delayed calls and to scene loading.
 */
#include "Runtime/Startup/TimeManager.h"

#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace
{
TimeManagerClock s_Clock = nullptr;

// The delayed calls read the clocks of whichever time manager holds the slot.
class TimeManagerCallClocks : public DelayedCallTimeSource
{
public:
    double GetFixedStepTime() const override { return Read(&TimeManager::GetFixedTime, 0.0); }
    double GetFrameTime() const override { return Read(&TimeManager::GetFrameTime, 0.0); }
    double GetCurrentTime() const override { return Read(&TimeManager::GetTime, 0.0); }
    int32_t GetFrameCount() const override { return Read(&TimeManager::GetFrameCount, 0); }

private:
    template <class R>
    static R Read(R (TimeManager::*getter)() const, R fallback)
    {
        // Looked up on each read, so the source needs no update when the slot is filled, emptied
        // or given another manager; an empty slot reads as 0.
        const TimeManager* time = TimeManagerInstance();
        return time != nullptr ? (time->*getter)() : fallback;
    }
};
TimeManagerCallClocks s_CallClocks;

void NotifyTimeOfSceneLoad()
{
    if (TimeManager* time = TimeManagerInstance())
        time->NotifySceneLoaded();
}
} // namespace

void TimeManager::InitializeClass()
{
    SetDelayedCallTimeSource(&s_CallClocks);
    GetSceneActivationHooks().timeManagerDidLoadLevel = &NotifyTimeOfSceneLoad;
}

void TimeManager::CleanupClass()
{
    // Both hooks are cleared only if they are still the ones installed here, so a replacement set
    // by other code survives.
    if (GetDelayedCallTimeSource() == &s_CallClocks)
        SetDelayedCallTimeSource(nullptr);
    if (GetSceneActivationHooks().timeManagerDidLoadLevel == &NotifyTimeOfSceneLoad)
        GetSceneActivationHooks().timeManagerDidLoadLevel = nullptr;
}

void TimeManager::SetClock(TimeManagerClock clock) { s_Clock = clock; }

double TimeManager::ClockNow() { return s_Clock != nullptr ? s_Clock() : PlatformSecondsSinceStartup(); }

TimeManager* TimeManagerInstance() { return static_cast<TimeManager*>(GetGameManagerAt(kTimeManagerSlot)); }

TimeManager::TimeManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode)
{
    // Must come before ResetTime, which divides by this delta; the field itself starts at 0.
    m_FixedClock.delta = kDefaultFixedTimestep;
    ResetTime(true);
}

void TimeManager::ResetToDefaults()
{
    // Only the stored settings go back; the running clocks keep their times.
    m_FixedClock.delta = kDefaultFixedTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_TimeScale = 1.0f;
}

void TimeManager::CheckConsistency()
{
    m_FixedClock.delta = std::clamp(m_FixedClock.delta, 0.0001f, 10.0f);
    // Uses the fixed step already clamped above: stored values 0 and 0 become 0.0001 and 0.0001.
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedClock.delta);
}

void TimeManager::AwakeAfterLoad(int)
{
    // Nothing else bounds stored settings: a fixed timestep of 0 would be due forever.
    CheckConsistency();
    // The constructor derived these from the default step, so they are made again: a stored 0.01
    // gives an inverse of 100, not 50.
    m_FixedClock.smoothedDelta = m_FixedClock.delta;
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;
}

void TimeManager::ResetTime(bool playing)
{
    m_FixedClock.now = m_FixedClock.previous = 0.0;
    m_DynamicClock.now = m_DynamicClock.previous = 0.0;
    m_DynamicClock.smoothedDelta = 0.0f;
    m_DynamicClock.smoothingWeight = 0.0f;
    m_DynamicClock.delta = playing ? kFirstFrameAfterPauseStep : 0.0f;
    m_DynamicClock.inverseDelta = playing ? 1.0f / kFirstFrameAfterPauseStep : 0.0f;
    m_ActiveClock = m_DynamicClock;
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;

    m_FirstFrameAfterReset = m_FirstFrameAfterPause = m_FirstFixedStepAfterReset = true;
    m_FrameCount = m_RenderedFrameCount = 0;
    m_GameTimeOrigin = m_RealtimeOrigin = ClockNow();
    m_SceneLoadOffset = m_UnscaledTime = m_UnscaledDeltaTime = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;
    const double t = ClockNow();
    const double sinceReset = t - m_RealtimeOrigin;
    // Taken before the early return below, so unscaled time runs on through resets and pauses,
    // without clamp or scale.
    m_UnscaledDeltaTime = sinceReset - m_UnscaledTime;
    m_UnscaledTime = sinceReset;

    if (m_FirstFrameAfterReset)
    {
        // Game time stands still for this frame. The pause flag is still set after a reset or
        // scene load, so the next frame takes a fixed step and ignores the stale origin.
        m_FirstFrameAfterReset = false;
        return;
    }

    // Products are taken in float and widened before they are added, so that the same settings
    // give the same time on every machine.
    const double c = m_DynamicClock.now;
    const float s = m_TimeScale;
    double n;
    if (m_FirstFrameAfterPause)
        n = c + static_cast<double>(s * kFirstFrameAfterPauseStep);
    else
    {
        // Clock seconds since the last frame, because the origin was placed so that clock minus
        // origin equalled game time. With time 10 at clock 100 the origin is 90; at clock 100.05,
        // d is 0.05.
        const double d = (t - m_GameTimeOrigin) - c;
        if (d > static_cast<double>(m_MaximumTimestep))
            n = c + static_cast<double>(m_MaximumTimestep * s);
        else if (d < static_cast<double>(kMinimumFrameStep))
            n = c + static_cast<double>(s * kMinimumFrameStep);
        else if (std::fabs(s - 1.0f) <= 1e-6f)
            n = t - m_GameTimeOrigin; // unscaled time taken whole, so rounding never accumulates
        else
            n = c + static_cast<double>(s * static_cast<float>(d));
    }

    m_DynamicClock.previous = c;
    m_DynamicClock.now = n;
    m_DynamicClock.delta = static_cast<float>(n - c);
    // A time scale of 0 gives a delta of 0; the inverse is then 1 instead of a division by zero.
    m_DynamicClock.inverseDelta = m_DynamicClock.delta > kMinimumFrameStep ? 1.0f / m_DynamicClock.delta : 1.0f;

    // The weight runs 0.2, 0.36, 0.488 and on towards 1, so f falls from 1 through about 0.56 and
    // 0.41 towards 0.2: the first sample counts whole, later ones blend in.
    const float weight = m_DynamicClock.smoothingWeight * 0.8f + 0.2f;
    m_DynamicClock.smoothingWeight = weight;
    const float f = 0.2f / weight;
    m_DynamicClock.smoothedDelta = (1.0f - f) * m_DynamicClock.smoothedDelta + f * m_DynamicClock.delta;

    m_ActiveClock = m_DynamicClock;
    m_GameTimeOrigin = t - n;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // The next frame starts the average afresh, so the artificial pause step does not linger
        // in it.
        m_DynamicClock.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    // With a step of 0.02 and frame time 0.05 after a reset, the steps run at 0, 0.02 and 0.04;
    // then 0.06 is past the frame time and the answer is false.
    const double next = m_FixedClock.now + static_cast<double>(m_FixedClock.delta);
    if (next <= m_DynamicClock.now)
    {
        m_FixedClock.previous = m_FixedClock.now;
        if (!m_FirstFixedStepAfterReset)
            m_FixedClock.now = next;
        m_ActiveClock = m_FixedClock;
        m_InsideFixedStep = true;
        m_FirstFixedStepAfterReset = false;
        return true;
    }
    if (m_FirstFixedStepAfterReset)
    {
        // The first frame after a reset runs one step at fixed time 0.
        m_FixedClock.previous = m_FixedClock.now;
        m_ActiveClock = m_FixedClock;
        m_InsideFixedStep = true;
        m_FirstFixedStepAfterReset = false;
        return true;
    }
    // The false answer also puts the frame clock back for readers, so the loop must run until it
    // gets one.
    m_ActiveClock = m_DynamicClock;
    m_InsideFixedStep = false;
    return false;
}

void TimeManager::NotifySceneLoaded()
{
    // Makes the time since scene load start at 0 while game time itself keeps its value.
    m_SceneLoadOffset = -m_DynamicClock.now;
    m_FirstFrameAfterReset = m_FirstFrameAfterPause = true;
}

double TimeManager::ElapsedRealtime() const { return ClockNow() - m_RealtimeOrigin; }

OLVEX_IMPLEMENT_SERIALIZE(TimeManager)
