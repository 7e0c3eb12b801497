#pragma once
// The engine's touch input on this platform: touches from the views folded into a pool of
// 128 slots between frames, turned once per frame into the frame's touch list that scripts
// read; a filter for overlay views; the latest sensor values the shell hands over.
//
// Threads: everything runs on the main thread except AddAccelerationSample, which may come
// from the sensor thread; the acceleration values are guarded by their own lock.
// Failures: a 129th finger is reported ("Out of free touches!") and ignored; a held touch the
// event no longer lists is reported ("Stale touch detected!") and listed as cancelled.
//
// A slot keeps the touch object only as an identity: the touch source owns it, and the pool
// never reads through the pointer after the delivery that brought it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct Touch;
struct TouchEvent;
class View;

// The touch as scripts receive it, copied by value (68 bytes, fields in this order).
struct TouchRecord
{
    int32_t fingerId = 0;         // pool slot, 0 to 127
    float position[2] = {};       // screen pixels, origin at the bottom left
    float rawPosition[2] = {};    // view points, origin at the top left
    float positionDelta[2] = {};  // screen-pixel movement since the previous frame's list
    float timeDelta = 0.0f;       // seconds between reports since the previous list
    int32_t tapCount = 0;
    int32_t phase = 0;            // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    int32_t type = 0;             // 0 direct, 1 indirect, 2 stylus
    float force = 1.0f;
    float maximumPossibleForce = 1.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};
static_assert(sizeof(TouchRecord) == 68);
static_assert(offsetof(TouchRecord, timeDelta) == 28);
static_assert(offsetof(TouchRecord, phase) == 36);
static_assert(offsetof(TouchRecord, azimuthAngle) == 64);

constexpr int kTouchPhaseBegan = 0;
constexpr int kTouchPhaseMoved = 1;
constexpr int kTouchPhaseStationary = 2;
constexpr int kTouchPhaseEnded = 3;
constexpr int kTouchPhaseCancelled = 4;
constexpr uint32_t kMaxTouchCount = 128;

struct TouchSlot
{
    TouchRecord record;
    const Touch* touch = nullptr; // null: the slot is free
    uint32_t frameStamp = 0;      // input frame of the last update
    // Kept in double: a float loses milliseconds once the timestamp passes a few hours.
    double lastTimestamp = 0.0;
    int32_t pendingEndPhase = 0; // an end that came in the frame the touch began
};

namespace TouchPool
{
// Folds one delivery into the pool: the delivered touches and every touch of the event.
void UpdateFromUIKit(const std::vector<Touch*>& touches, const TouchEvent& event);
// Turns the pool into this frame's touch list, then emulates the mouse and polls controllers.
void BeginFrame();
void Reset();
} // namespace TouchPool

void InitTouchInput();
void ShutdownTouchInput();

uint32_t GetTouchCount();
bool GetTouchRecord(uint32_t index, TouchRecord& out);
// Entries of this frame's list that are neither ended nor cancelled.
uint32_t CountPressedTouches();

// Screen pixels, origin at the bottom left, from a point in the view (origin top left).
void ViewPointToScreen(const View& view, float x, float y, float& outX, float& outY);

// Overlay views: mode 0 drops their touches, mode 1 locates them in the engine view; any
// other mode only removes the view.
void TouchFilterSetView(const View* view, int mode);
void TouchFilterRemoveView(const View* view);
// The engine view that mode-1 touches are located in.
void SetTouchEngineView(const View* view);

// Sensor values, each the latest handed over.
struct AccelerationSample
{
    float x, y, z, deltaTime;
};
constexpr size_t kMaxAccelerationSamplesPerFrame = 120;
void AddAccelerationSample(float x, float y, float z, double timestamp);
void ClearAccelerationSamples();
// The latest acceleration and a copy of this input frame's samples.
void GetAcceleration(float out[3]);
std::vector<AccelerationSample> GetAccelerationSamples();

void SetGyroRotationRate(float x, float y, float z);
void SetMotionRotationRate(float x, float y, float z);
void SetMotionGravity(float x, float y, float z);
void SetMotionUserAcceleration(float x, float y, float z);
void SetMotionAttitude(float x, float y, float z, float w);
void SetLocationSample(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                       float verticalAccuracy);
void SetHeadingSample(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp);

struct MotionValues
{
    float gyroRotationRate[3] = {};
    float rotationRate[3] = {};
    float gravity[3] = {};
    float userAcceleration[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
struct LocationValues
{
    double timestamp = 0.0;
    float latitude = 0.0f, longitude = 0.0f, altitude = 0.0f, horizontalAccuracy = 0.0f, verticalAccuracy = 0.0f;
};
struct HeadingValues
{
    float magneticHeading = 0.0f, trueHeading = 0.0f, raw[3] = {};
    double timestamp = 0.0;
};
const MotionValues& GetMotionValues();
const LocationValues& GetLocationValues();
const HeadingValues& GetHeadingValues();
