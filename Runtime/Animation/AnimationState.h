#pragma once
// AnimationState: the playing record of one clip inside one Animation component: its time,
// speed, weight, wrap mode, enabled flag and event cursor. The component owns its states.
//
// Time steps wrap the time by the wrap mode and fire the clip's events between the old and the
// new wrapped time; event callbacks may re-time, re-speed, play or stop states of the same
// component, and the step keeps what a callback set.
// Threads: main thread only.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/BaseObject.h"

#include <cstdint>
#include <string>

class Animation;

enum AnimationStateFlags : uint16_t
{
    kStateFading = 0x1,
    kStateEnabled = 0x2,
    kStateStopWhenFaded = 0x4,
    kStateDestroyWhenStopped = 0x8,
    kStateOwnsCurveTable = 0x10,
    kStateAutoFadeBegun = 0x20,
    kStatePendingDestruction = 0x40,
    kStateClipHasEvents = 0x80,
    kStateQueuedClone = 0x100,
    kCursorSearch = 0x200,
    kCursorNoneAhead = 0x400,
    kCursorParked = 0x600,
    kCursorBits = 0x600,
};

enum class StepOutcome
{
    kGoesOn,
    kStopped,
    kOwnerGone,
};

enum class EventFiring
{
    kReached,
    kInterrupted,
    kOwnerGone,
};

// The wrapped time of t over [start, end) by a wrap mode.
float WrapClipTime(float start, float end, int wrapMode, float t);

class AnimationState
{
public:
    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, int wrapMode, bool queuedClone, double globalTime);
    void SetTime(float time);
    void SetSpeed(float speed);
    void SetWrapMode(int wrapMode);
    void SetEnabled(bool enabled);
    void SetWeight(float weight, bool stopWhenFaded = false);
    void Stop();
    // The time step: whether the state stopped by itself in it, or whether an event method
    // destroyed the owner (and with it this state), after which nothing of either may be touched.
    StepOutcome StepTime(Animation& owner, double globalTime);
    void BeginFinalSample();
    void EndFinalSample();

    // Fires events toward target: reached, or cut short when a callback changed the time or the
    // direction, or when it destroyed the owner (this state is then freed).
    EventFiring DeliverEventsUpTo(bool forward, Animation& owner, bool negate, float target, float cycleBase,
                                  double timeBase);

    bool IsEnabled() const { return (m_Flags & kStateEnabled) != 0; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlags(uint16_t flags) { m_Flags |= flags; }
    void ClearFlags(uint16_t flags) { m_Flags &= ~flags; }
    uint16_t GetFlags() const { return m_Flags; }
    int CursorState() const { return m_Flags & kCursorBits; }
    int32_t GetNextEvent() const { return m_NextEvent; }

    float GetWeight() const { return m_Weight; }
    float GetSampleTime() const { return m_SampleTime; }
    double GetTime() const { return m_Time; }
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    float GetClipStart() const { return m_ClipStart; }
    float GetLength() const { return m_ClipEnd; }
    float GetSavedTime() const { return m_SavedTime; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetSourceName() const { return m_SourceName; }
    void SetSourceName(const std::string& name) { m_SourceName = name; }
    int32_t TakePendingChanges()
    {
        const int32_t changes = m_PendingChanges;
        m_PendingChanges = 0;
        return changes;
    }
    void ClearPendingChanges() { m_PendingChanges = 0; }

    // One curve pointer per bound target of the owner, or null.
    const void** GetCurveTable() const { return m_CurveTable; }
    void SetCurveTable(const void** table, bool owned);
    // The managed wrapper's weak handle (0 when none was made).
    ScriptObjectHandle GetScriptHandle() const { return m_ScriptHandle; }
    void SetScriptHandle(ScriptObjectHandle handle) { m_ScriptHandle = handle; }

private:
    void RecomputeEndTime();
    float Wrap(float t) const { return WrapClipTime(m_ClipStart, m_ClipEnd, m_WrapMode, t); }
    // The new wrapped time of a step, firing the events on the way.
    // ownerGone is set when a callback destroyed the owner; the value returned is then only a local.
    float WrapAndFire(Animation& owner, float step, double newTime, double oldTime, bool& ownerGone);

    ScriptObjectHandle m_ScriptHandle = 0;
    const void** m_CurveTable = nullptr;
    float m_Weight = 0.0f;
    float m_SampleTime = 0.0f;
    double m_Time = 0.0;
    double m_PrevGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_EndTime = 0.0f;
    float m_EndFade = 0.0f;
    float m_FadeTarget = 0.0f;
    uint16_t m_Flags = kCursorSearch;
    int32_t m_NextEvent = -1;
    int32_t m_PendingChanges = 3;
    int32_t m_WrapMode = 0;
    int32_t m_BlendKind = 0;
    float m_FadeRate = 0.0f;
    float m_SavedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipEnd = 0.0f;
    AnimationClip* m_Clip = nullptr;
    std::string m_Name;
    std::string m_SourceName;
};
