/*
 * Advances one clip's play time, folds it into the clip's range and fires the events passed on the
 * way. Two times are kept: m_Time runs on unwrapped, and m_SampleTime is the same moment folded by
 * the wrap mode. StepTime adds the scaled delta, WrapAndFire picks the stretches of the clip that
 * were crossed, and DeliverEventsUpTo walks the event cursor over them. Callbacks may re-enter
 * SetTime, SetSpeed or Stop, which put the cursor into its search state; the delivery looks for
 * that state after a callback. Once a callback has destroyed the owner, no member may be touched.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Animation.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
double CurrentGlobalTime()
{
    const TimeManager* time = TimeManagerInstance();
    return time != nullptr ? time->GetTime() : 0.0;
}

int SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Cycle number of ping-pong: truncation for x >= 0, and of x - 0.99999994 below.
double CycleFloor(double x)
{
    // For -0.5 this gives trunc(-1.49999994) = -1, and for exactly -1.0 it gives
    // trunc(-1.99999994) = -1 too, as a floor would.
    return x >= 0.0 ? std::trunc(x) : std::trunc(x - 0.99999994);
}

bool IsOdd(double cycle)
{
    return std::fmod(std::fabs(cycle), 2.0) == 1.0;
}
// True when the firing reached its target; notes an owner destroyed by a callback.
bool Fired(EventFiring firing, bool& ownerGone)
{
    // The flag is set here but not cleared, so two legs of one step can share it; the caller
    // starts it at false.
    if (firing == EventFiring::kOwnerGone)
        ownerGone = true;
    return firing == EventFiring::kReached;
}
} // namespace

float WrapClipTime(float start, float end, int wrapMode, float t)
{
    if (start <= t && t < end)
        return t;
    const float length = end - start;
    switch (wrapMode)
    {
    case kWrapOnce:
    case kWrapClampForever:
        return t < start ? start : end;
    case kWrapLoop:
        // A clip of no length has nowhere to loop to: its one instant.
        if (!(length > 0.0f))
            return start;
        // With start 1, end 3 and t 6: 5 seconds in, less two whole lengths of 2, leaves 1, so the
        // result is 2. The floor makes times before start come round from the end.
        return start + ((t - start) - length * std::floor((t - start) / length));
    case kWrapPingPong:
    {
        if (!(length > 0.0f))
            return start;
        // r is the distance from the turn at end, within one there-and-back of twice the length.
        // With start 0, end 2 and t 3, r is 3 - 0 - 2 = 1 and the result 2 - 1 = 1, one second
        // back from the end.
        const float r = (t - start) - 2.0f * length * std::floor((t - start) / (2.0f * length)) - length;
        return start + (length - std::fabs(r));
    }
    default:
        return t;
    }
}

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    SetCurveTable(nullptr, false);
    // The wrapper may outlive its state: it must read as null from now on.
    if (m_ScriptHandle != 0)
        ClearManagedAnimationState(m_ScriptHandle);
    m_ScriptHandle = 0;
}

// Frees the previous table if this state owned it, then takes the new pointer and its ownership
// together. An owned table must come from the kMemAnimation label and must not be the one already
// held, which is freed first.
void AnimationState::SetCurveTable(const void** table, bool owned)
{
    if ((m_Flags & kStateOwnsCurveTable) != 0 && m_CurveTable != nullptr)
        LabelFree(m_CurveTable, kMemAnimation);
    m_CurveTable = table;
    if (owned)
        m_Flags |= kStateOwnsCurveTable;
    else
        m_Flags &= ~kStateOwnsCurveTable;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, int wrapMode, bool queuedClone, double globalTime)
{
    m_Clip = clip;
    if (queuedClone)
        m_Flags |= kStateQueuedClone;
    else
        m_Flags &= ~kStateQueuedClone;
    m_Name = name;
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->ComputeTimeRange();
        m_ClipStart = range.first;
        m_ClipEnd = range.second;
        if (clip->HasEvents())
            m_Flags |= kStateClipHasEvents;
        else
            m_Flags &= ~kStateClipHasEvents;
    }
    m_BlendKind = 0;
    m_Weight = 0.0f;
    m_EndFade = 0.0f;
    m_Time = 0.0;
    m_Layer = 0;
    m_NextEvent = -1;
    m_PrevGlobalTime = globalTime;
    // SetWrapMode below works out the end time from the speed and the sample time from m_Time, so
    // both are set before it.
    m_Speed = m_EffectiveSpeed = 1.0f;
    m_Flags &= ~(kStateFading | kStateEnabled | kStateStopWhenFaded | kStateDestroyWhenStopped | kStateAutoFadeBegun |
                 kStatePendingDestruction | kCursorBits);
    m_Flags |= kCursorSearch;
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_SampleTime = Wrap(0.0f);
    m_PendingChanges = 3;
}

// The end lies where the direction of play leads: m_ClipEnd forward, m_ClipStart backward. Modes
// above kWrapOnce get an infinity that no time passes.
void AnimationState::RecomputeEndTime()
{
    if (m_WrapMode > kWrapOnce)
        m_EndTime = m_Speed >= 0.0f ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    else
        m_EndTime = m_Speed >= 0.0f ? m_ClipEnd : m_ClipStart;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_SampleTime = Wrap(time);
    // Both cursor bits are cleared before one is set: 0x200 over a leftover 0x400 would read as
    // 0x600, the parked state.
    m_Flags = (m_Flags & ~kCursorBits) | kCursorSearch;
}

void AnimationState::SetSpeed(float speed)
{
    // A parked cursor stands on an event that has already fired, with the speed at 0. Starting
    // again steps past it the way the clip will run, which in an odd ping-pong cycle is against
    // the speed: over a clip from 0 to 2, time 3 is cycle 1, so a positive speed moves the cursor
    // down.
    if (CursorState() == kCursorParked)
    {
        if (speed != 0.0f)
        {
            int direction = speed > 0.0f ? 1 : -1;
            const float length = m_ClipEnd - m_ClipStart;
            if (m_WrapMode == kWrapPingPong && length > 0.0f && IsOdd(CycleFloor((m_Time - m_ClipStart) / length)))
                direction = -direction;
            m_Flags &= ~kCursorBits;
            m_NextEvent += direction;
        }
    }
    else if (SignOf(speed) != SignOf(m_Speed))
        m_Flags = (m_Flags & ~kCursorBits) | kCursorSearch;
    m_Speed = m_EffectiveSpeed = speed;
    RecomputeEndTime();
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    m_SampleTime = Wrap(static_cast<float>(m_Time));
    RecomputeEndTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Time spent disabled must not count, so the first step after enabling measures from now. A
    // state already enabled keeps its reference, or it would lose the time since its last step.
    if (enabled && !IsEnabled())
        m_PrevGlobalTime = CurrentGlobalTime();
    if (enabled)
        m_Flags |= kStateEnabled;
    else
        m_Flags &= ~kStateEnabled;
}

void AnimationState::SetWeight(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= ~(kStateFading | kStateAutoFadeBegun);
    if (stopWhenFaded)
        m_Flags |= kStateStopWhenFaded;
    else
        m_Flags &= ~kStateStopWhenFaded;
}

void AnimationState::Stop()
{
    // Read before the enabled bit goes: stopping a state that is not enabled does not mark it for
    // destruction.
    if (IsEnabled() && HasFlag(kStateDestroyWhenStopped))
        m_Flags |= kStatePendingDestruction;
    m_Flags &= ~(kStateFading | kStateEnabled | kStateStopWhenFaded);
    m_Time = 0.0;
    m_SampleTime = Wrap(0.0f);
    m_Flags = (m_Flags & ~kCursorBits) | kCursorSearch;
}

StepOutcome AnimationState::StepTime(Animation& owner, double globalTime)
{
    const float delta = static_cast<float>(globalTime - m_PrevGlobalTime);
    // The reference moves on even at speed 0, so a pause does not pile up into one big step.
    m_PrevGlobalTime = globalTime;
    const float step = m_EffectiveSpeed * delta;
    if (step != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += step;
        const float sampleBefore = m_SampleTime;
        bool ownerGone = false;
        const float wrapped = WrapAndFire(owner, step, m_Time, oldTime, ownerGone);
        if (ownerGone)
            return StepOutcome::kOwnerGone;
        // A sample time changed by a callback wins over the wrapped time of this step.
        if (m_SampleTime == sampleBefore)
            m_SampleTime = wrapped;
    }

    if (!HasFlag(kStateAutoFadeBegun) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // How far the time is past the end in the direction of play. With the end at 2 and no end
        // fade, 2.1 gives 0.1 and stops, while exactly 2 goes on; backward with the end at 0, -0.1
        // also gives 0.1.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (m_EndTime - m_EndFade) : (m_EndTime + m_EndFade) - m_Time;
        if (overshoot > 0.0)
        {
            // The fade of length 0 ends at once.
            m_FadeTarget = 0.0f;
            m_Weight = 0.0f;
            m_Flags &= ~(kStateFading | kStateAutoFadeBegun);
            // Kept before Stop rewinds the sample time, for BeginFinalSample to bring back.
            m_SavedTime = m_SampleTime;
            Stop();
            return StepOutcome::kStopped;
        }
    }
    return StepOutcome::kGoesOn;
}

float AnimationState::WrapAndFire(Animation& owner, float step, double newTime, double oldTime, bool& ownerGone)
{
    const float s = m_ClipStart;
    const float e = m_ClipEnd;
    const float length = e - s;
    const float w = m_SampleTime + step;
    const bool forward = m_EffectiveSpeed >= 0.0f;
    // The clip itself is read only when it has events to fire.
    const bool fire = HasFlag(kStateClipHasEvents) && m_Clip != nullptr && !m_Clip->Events().empty();
    switch (m_WrapMode)
    {
    case kWrapDefault:
        if (fire)
            Fired(DeliverEventsUpTo(forward, owner, false, w, s, s), ownerGone);
        return w;
    case kWrapOnce:
    case kWrapClampForever:
    {
        const float wrapped = static_cast<float>(std::clamp(newTime, static_cast<double>(s), static_cast<double>(e)));
        if (fire)
            Fired(DeliverEventsUpTo(forward, owner, false, static_cast<float>(newTime), s, s), ownerGone);
        return wrapped;
    }
    case kWrapLoop:
    {
        if (!(length > 0.0f))
            return s;
        if (w >= e || w < s)
        {
            const double wrapped = s + ((newTime - s) - length * std::floor((newTime - s) / length));
            const float newWrapped = static_cast<float>(wrapped);
            if (fire)
            {
                if (w >= e)
                {
                    // base is the unwrapped time at which the cycle being finished began. Over a
                    // clip from 0 to 2, stepping from 3.8 to 4.3 wraps to 0.3 and gives 4.3 - 0.3
                    // - 2 = 2, so an event at 1.9 stands for time 3.9.
                    const double base = newTime - (newWrapped - s) - length;
                    if (Fired(DeliverEventsUpTo(forward, owner, false, e, s, base), ownerGone))
                    {
                        // The cursor is set by hand: a search would start from m_SampleTime, which
                        // still holds the time before the step.
                        m_NextEvent = 0;
                        m_Flags &= ~kCursorBits;
                        Fired(DeliverEventsUpTo(forward, owner, false, newWrapped, s, base + length), ownerGone);
                    }
                }
                else
                {
                    const double base = newTime + (e - newWrapped);
                    if (Fired(DeliverEventsUpTo(forward, owner, false, s, s, base), ownerGone))
                    {
                        m_NextEvent = static_cast<int>(m_Clip->Events().size()) - 1;
                        m_Flags &= ~kCursorBits;
                        Fired(DeliverEventsUpTo(forward, owner, false, newWrapped, s, base - length), ownerGone);
                    }
                }
            }
            return newWrapped;
        }
        if (fire)
            Fired(DeliverEventsUpTo(forward, owner, false, w, s, newTime - (w - s)), ownerGone);
        return w;
    }
    case kWrapPingPong:
    {
        const float newWrapped = WrapClipTime(s, e, m_WrapMode, static_cast<float>(newTime));
        if (!fire || !(length > 0.0f))
            return newWrapped;
        const double previousCycle = CycleFloor((oldTime - s) / length);
        const double cycle = CycleFloor((newTime - s) / length);
        // Even cycles run through the clip with the sign of the speed, odd ones against it.
        const bool direction = forward != IsOdd(cycle);
        if (previousCycle == cycle)
        {
            Fired(DeliverEventsUpTo(direction, owner, false, newWrapped, s, newTime - (newWrapped - s)), ownerGone);
        }
        else if (direction)
        {
            // Turned at the start.
            const double base = forward ? newTime - (newWrapped - s) : newTime + (newWrapped - s);
            if (Fired(DeliverEventsUpTo(false, owner, forward, s, s, base), ownerGone))
            {
                // The leg down to s included an event at s itself; starting from 0 would fire it
                // twice.
                m_NextEvent = m_Clip->Events().front().time == s ? 1 : 0;
                m_Flags &= ~kCursorBits;
                Fired(DeliverEventsUpTo(true, owner, !forward, newWrapped, e, base), ownerGone);
            }
        }
        else
        {
            // Turned at the end.
            const double base = forward ? newTime - (e - newWrapped) : newTime + (e - newWrapped);
            if (Fired(DeliverEventsUpTo(true, owner, !forward, e, e, base), ownerGone))
            {
                const int eventCount = static_cast<int>(m_Clip->Events().size());
                m_NextEvent = m_Clip->Events().back().time == e ? eventCount - 2 : eventCount - 1;
                m_Flags &= ~kCursorBits;
                Fired(DeliverEventsUpTo(false, owner, forward, newWrapped, s, base), ownerGone);
            }
        }
        return newWrapped;
    }
    default:
        ReportLogEntryFormat(kLogModeError, 0, "", 0, "Unknown wrapMode");
        return w;
    }
}

EventFiring AnimationState::DeliverEventsUpTo(bool forward, Animation& owner, bool negate, float target,
                                              float cycleBase, double timeBase)
{
    std::vector<AnimationEvent>& events = m_Clip->Events();
    const int count = static_cast<int>(events.size());
    // A search starts from the sample time before the step: the first event at or after it going
    // forward, the last at or before it going backward. Both this and the early return below count
    // on events sorted by time.
    if (CursorState() == kCursorSearch)
    {
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[i].time >= m_SampleTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_SampleTime)
                    found = i;
        }
        m_Flags &= ~kCursorBits;
        if (found >= 0)
            m_NextEvent = found;
        else
            m_Flags |= kCursorNoneAhead;
    }
    if (m_NextEvent < 0)
        return EventFiring::kReached;
    while (m_NextEvent < static_cast<int>(m_Clip->Events().size()))
    {
        const float t = m_Clip->Events()[m_NextEvent].time;
        // An event exactly at the target fires now; one beyond it stays under the cursor for the
        // next step.
        if ((forward && t > target) || (!forward && t < target))
            return EventFiring::kReached;
        const int signBefore = SignOf(m_EffectiveSpeed);
        const float sampleBefore = m_SampleTime;
        // The method may destroy the component and this state with it: only the id is trusted after.
        const InstanceID ownerID = owner.GetInstanceID();
        DispatchAnimationEvent(m_Clip->Events()[m_NextEvent], owner, this, nullptr, nullptr);
        if (FindLoadedObject(ownerID) == nullptr)
            return EventFiring::kOwnerGone;
        // The search state after a callback means that it set the time, stopped the state or
        // changed the sign of the speed.
        if (CursorState() == kCursorSearch)
        {
            if (SignOf(m_EffectiveSpeed) == signBefore || m_SampleTime != sampleBefore)
                return EventFiring::kInterrupted;
            // The callback reversed or stopped the direction without moving the time.
            m_Time = (negate ? -(t - cycleBase) : (t - cycleBase)) + timeBase;
            m_SampleTime = t;
            // At speed 0 the cursor stays on the fired event, parked for SetSpeed to step past; on
            // a reversal it moves on the new way at once. Either way the event does not fire a
            // second time.
            if (m_EffectiveSpeed == 0.0f)
                m_Flags = (m_Flags & ~kCursorBits) | kCursorParked;
            else
            {
                m_NextEvent += forward ? -1 : 1;
                m_Flags &= ~kCursorBits;
            }
            return EventFiring::kInterrupted;
        }
        m_NextEvent += forward ? 1 : -1;
        if (m_NextEvent < 0)
            return EventFiring::kReached;
    }
    return EventFiring::kReached;
}

// Brings a stopped state back for one sample: the sample time and the saved one change places, and
// a tiny weight above zero replaces the real one. EndFinalSample must follow before the next call,
// or the swap is undone and the saved weight overwritten.
void AnimationState::BeginFinalSample()
{
    m_SavedWeight = m_Weight;
    std::swap(m_SampleTime, m_SavedTime);
    m_Weight = 0.0001001f;
    m_Flags |= kStateEnabled;
}

void AnimationState::EndFinalSample()
{
    std::swap(m_SampleTime, m_SavedTime);
    m_Weight = m_SavedWeight;
    m_Flags &= ~kStateEnabled;
}
