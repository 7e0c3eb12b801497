#include "Classes/Input/TouchInput.h"

#include "Classes/Input/MouseEmulation.h"
#include "Classes/Input/Sensors.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/View.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <atomic>

namespace
{
struct TouchPoolState
{
    TouchPoolState()
    {
        for (uint32_t i = 0; i < kMaxTouchCount; ++i)
            slots[i].record.fingerId = static_cast<int32_t>(i);
    }
    TouchSlot slots[kMaxTouchCount];
    uint32_t usedCount = 0;
};
// Read by the sensor thread when it files an acceleration sample.
std::atomic<uint32_t> s_InputFrame{1};
struct FrameTouchList
{
    TouchSlot entries[kMaxTouchCount];
    uint32_t count = 0;
};
TouchPoolState s_Pool;
FrameTouchList s_FrameTouches;

std::vector<const View*> s_IgnoredViews;
std::vector<const View*> s_MainViewRelativeViews;
const View* s_EngineView = nullptr;

Mutex s_AccelerationMutex;
float s_Acceleration[3] = {};
std::vector<AccelerationSample> s_AccelerationSamples;
double s_PreviousSampleTime = 0.0;
uint32_t s_SampleFrame = 0;

MotionValues s_MotionValues;
LocationValues s_Location;
HeadingValues s_Heading;

bool IsEnded(int phase) { return phase == kTouchPhaseEnded || phase == kTouchPhaseCancelled; }

bool Contains(const std::vector<const View*>& views, const View* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

void Remove(std::vector<const View*>& views, const View* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

// Capabilities of the touch source, decided by the interface level the stand-ins offer. The
// stand-in reports no force touch, so force stays 1.0.
bool HasRadiusData() { return OSVersionAtLeast8_0; }
bool HasTouchTypes() { return OSVersionAtLeast9_0; }

void ResetFrameFields(TouchRecord& record, int phase, TouchSlot& slot)
{
    record.positionDelta[0] = record.positionDelta[1] = 0.0f;
    record.timeDelta = 0.0f;
    record.tapCount = 0;
    record.phase = phase;
    slot.pendingEndPhase = 0;
    record.force = record.maximumPossibleForce = 1.0f;
    record.altitudeAngle = record.azimuthAngle = 0.0f;
}

TouchSlot* FindSlot(const Touch* touch, uint32_t frame)
{
    for (uint32_t i = 0; i < s_Pool.usedCount; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.touch == touch && !IsEnded(slot.pendingEndPhase) &&
            (slot.frameStamp < frame || !IsEnded(slot.record.phase)))
            return &slot;
    }
    for (uint32_t i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.touch == nullptr)
        {
            slot.touch = touch;
            s_Pool.usedCount = std::max(s_Pool.usedCount, i + 1);
            return &slot;
        }
    }
    return nullptr;
}

void UpdateSlot(TouchSlot& slot, const Touch& touch, uint32_t frame)
{
    TouchRecord& record = slot.record;
    const int phase = static_cast<int>(touch.phase);
    if (phase == kTouchPhaseBegan)
    {
        slot.lastTimestamp = touch.timestamp;
        ResetFrameFields(record, kTouchPhaseBegan, slot);
    }
    else if (slot.frameStamp < frame)
        ResetFrameFields(record, phase, slot);
    else if (phase == kTouchPhaseMoved)
    {
        if (record.phase == kTouchPhaseStationary)
            record.phase = kTouchPhaseMoved;
    }
    else if (IsEnded(phase))
    {
        // A touch that begins and ends between two frames is listed as began, then as ended.
        if (record.phase == kTouchPhaseBegan)
            slot.pendingEndPhase = phase;
        else
            record.phase = phase;
    }

    const View* reference = Contains(s_MainViewRelativeViews, touch.view) && s_EngineView != nullptr
                                ? s_EngineView
                                : touch.view;
    const Point location = touch.LocationInView(reference);
    const Point previous = touch.PreviousLocationInView(reference);
    float previousX = 0.0f, previousY = 0.0f;
    if (reference != nullptr)
    {
        ViewPointToScreen(*reference, location.x, location.y, record.position[0], record.position[1]);
        ViewPointToScreen(*reference, previous.x, previous.y, previousX, previousY);
    }
    record.rawPosition[0] = location.x;
    record.rawPosition[1] = location.y;
    record.positionDelta[0] += record.position[0] - previousX;
    record.positionDelta[1] += record.position[1] - previousY;
    if (HasRadiusData())
    {
        record.majorRadius = touch.majorRadius;
        record.majorRadiusTolerance = touch.majorRadiusTolerance;
    }
    if (HasTouchTypes())
        record.type = static_cast<int>(touch.type);
    record.tapCount = touch.tapCount;
    const float elapsed = static_cast<float>(touch.timestamp - slot.lastTimestamp);
    record.timeDelta += elapsed > 0.0f ? elapsed : 0.0f;
    slot.lastTimestamp = touch.timestamp;
    slot.frameStamp = frame;
    if (record.timeDelta < 0.0f)
        record.timeDelta = 0.0f;
    if (slot.lastTimestamp < 0.0)
        slot.lastTimestamp = 0.0;
}
} // namespace

// ================================================================ pool

void TouchPool::UpdateFromUIKit(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    const uint32_t frame = s_InputFrame.load();
    for (const Touch* touch : touches)
    {
        if (touch == nullptr || Contains(s_IgnoredViews, touch->view))
            continue;
        TouchSlot* slot = FindSlot(touch, frame);
        if (slot == nullptr)
        {
            OLVEX_ERROR("Out of free touches!");
            continue;
        }
        UpdateSlot(*slot, *touch, frame);
    }
    for (uint32_t i = 0; i < s_Pool.usedCount; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.touch == nullptr || IsEnded(slot.record.phase) || IsEnded(slot.pendingEndPhase))
            continue;
        if (std::find(event.allTouches.begin(), event.allTouches.end(), slot.touch) == event.allTouches.end())
        {
            slot.record.phase = kTouchPhaseCancelled;
            OLVEX_ERROR("Stale touch detected!");
        }
    }
}

void TouchPool::BeginFrame()
{
    const uint32_t frame = s_InputFrame.load();
    const uint32_t used = s_Pool.usedCount;
    for (uint32_t i = 0; i < used; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.touch == nullptr || slot.frameStamp >= frame || IsEnded(slot.record.phase))
            continue;
        if (IsEnded(slot.pendingEndPhase))
        {
            slot.record.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
        }
        else
            slot.record.phase = kTouchPhaseStationary;
        slot.record.positionDelta[0] = slot.record.positionDelta[1] = 0.0f;
        slot.frameStamp = frame;
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < used; ++i)
        if (s_Pool.slots[i].touch != nullptr)
            s_FrameTouches.entries[count++] = s_Pool.slots[i];
    s_FrameTouches.count = count;
    ++s_InputFrame;

    uint32_t highest = 0;
    for (uint32_t i = 0; i < used; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.touch == nullptr || IsEnded(slot.record.phase))
            slot.touch = nullptr;
        else
            highest = i + 1;
    }
    s_Pool.usedCount = highest;

    SimulateMouseFromTouches();
    ShellUpdateJoysticks();
}

void TouchPool::Reset()
{
    s_Pool.usedCount = 0;
    s_FrameTouches.count = 0;
    for (uint32_t i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        slot.record.fingerId = static_cast<int32_t>(i);
        slot.touch = nullptr;
        slot.frameStamp = 0;
        slot.record.phase = kTouchPhaseCancelled;
        slot.pendingEndPhase = 0;
    }
}

void InitTouchInput()
{
    s_InputFrame = 1;
    TouchPool::Reset();
    ClearAccelerationSamples();
}

void ShutdownTouchInput()
{
    TouchPool::Reset();
    ClearAccelerationSamples();
    if (GeneratingDeviceOrientationNotifications())
        EndGeneratingDeviceOrientationNotifications();
}

uint32_t GetTouchCount() { return s_FrameTouches.count; }

bool GetTouchRecord(uint32_t index, TouchRecord& out)
{
    if (index >= s_FrameTouches.count)
        return false;
    out = s_FrameTouches.entries[index].record;
    return true;
}

uint32_t CountPressedTouches()
{
    uint32_t pressed = 0;
    for (uint32_t i = 0; i < s_FrameTouches.count; ++i)
        if (s_FrameTouches.entries[i].touch != nullptr && !IsEnded(s_FrameTouches.entries[i].record.phase))
            ++pressed;
    return pressed;
}

void ViewPointToScreen(const View& view, float x, float y, float& outX, float& outY)
{
    const Size size = view.Bounds().size;
    const ScreenManager* screen = ScreenManagerInstance();
    const float width = screen != nullptr ? static_cast<float>(screen->Width()) : 0.0f;
    const float height = screen != nullptr ? static_cast<float>(screen->Height()) : 0.0f;
    // A view without size has no place on the screen; its points land on the origin.
    outX = size.width > 0.0f ? width * (x / size.width) : 0.0f;
    outY = size.height > 0.0f ? height * (1.0f - y / size.height) : 0.0f;
}

// ================================================================ filter

void TouchFilterSetView(const View* view, int mode)
{
    TouchFilterRemoveView(view);
    if (view == nullptr)
        return;
    if (mode == 0)
        s_IgnoredViews.push_back(view);
    else if (mode == 1)
        s_MainViewRelativeViews.push_back(view);
}

void TouchFilterRemoveView(const View* view)
{
    Remove(s_IgnoredViews, view);
    Remove(s_MainViewRelativeViews, view);
}

void SetTouchEngineView(const View* view) { s_EngineView = view; }

// ================================================================ sensors

void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    ScopedMutexLock lock(s_AccelerationMutex);
    if (s_SampleFrame != s_InputFrame.load())
    {
        s_AccelerationSamples.clear();
        s_Acceleration[0] = s_Acceleration[1] = s_Acceleration[2] = 0.0f;
    }
    if (s_AccelerationSamples.size() < kMaxAccelerationSamplesPerFrame)
    {
        const float delta = s_PreviousSampleTime > 0.0 ? static_cast<float>(timestamp - s_PreviousSampleTime) : 0.0f;
        s_AccelerationSamples.push_back(AccelerationSample{x, y, z, delta});
    }
    s_Acceleration[0] = x;
    s_Acceleration[1] = y;
    s_Acceleration[2] = z;
    s_PreviousSampleTime = timestamp;
    s_SampleFrame = s_InputFrame.load();
}

void ClearAccelerationSamples()
{
    ScopedMutexLock lock(s_AccelerationMutex);
    s_AccelerationSamples.clear();
    s_Acceleration[0] = s_Acceleration[1] = s_Acceleration[2] = 0.0f;
}

void GetAcceleration(float out[3])
{
    ScopedMutexLock lock(s_AccelerationMutex);
    std::copy(s_Acceleration, s_Acceleration + 3, out);
}

std::vector<AccelerationSample> GetAccelerationSamples()
{
    ScopedMutexLock lock(s_AccelerationMutex);
    return s_AccelerationSamples;
}

void SetGyroRotationRate(float x, float y, float z) { s_MotionValues.gyroRotationRate[0] = x, s_MotionValues.gyroRotationRate[1] = y, s_MotionValues.gyroRotationRate[2] = z; }
void SetMotionRotationRate(float x, float y, float z) { s_MotionValues.rotationRate[0] = x, s_MotionValues.rotationRate[1] = y, s_MotionValues.rotationRate[2] = z; }
void SetMotionGravity(float x, float y, float z) { s_MotionValues.gravity[0] = x, s_MotionValues.gravity[1] = y, s_MotionValues.gravity[2] = z; }
void SetMotionUserAcceleration(float x, float y, float z) { s_MotionValues.userAcceleration[0] = x, s_MotionValues.userAcceleration[1] = y, s_MotionValues.userAcceleration[2] = z; }

void SetMotionAttitude(float x, float y, float z, float w)
{
    s_MotionValues.attitude[0] = x;
    s_MotionValues.attitude[1] = y;
    s_MotionValues.attitude[2] = z;
    s_MotionValues.attitude[3] = w;
}

void SetLocationSample(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                       float verticalAccuracy)
{
    s_Location = LocationValues{timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
}

void SetHeadingSample(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp)
{
    s_Heading = HeadingValues{magneticHeading, trueHeading, {x, y, z}, timestamp};
}

const MotionValues& GetMotionValues() { return s_MotionValues; }
const LocationValues& GetLocationValues() { return s_Location; }
const HeadingValues& GetHeadingValues() { return s_Heading; }
