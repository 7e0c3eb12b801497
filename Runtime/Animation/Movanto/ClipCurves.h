#pragma once
// The curves of a clip and their sampling. A ClipCurveSet keeps its curves in three groups of
// different cost, numbered across the groups in this order: a key stream (cubic segments that
// start at key frames, read forward as time advances), sampled frames (all curves at a fixed
// rate, interpolated linearly) and constant values. A ClipCursor remembers the position in the
// stream between samplings and turns it into a per-curve segment cache; a ClipSampleBuffer
// receives one float per curve. The clip's constant record (ClipMotionConstant) says which
// curves hold its root motion, goals, muscles and fingers.
//
// A cursor and a buffer belong to one evaluation context of one animator (one worker at a
// time); a curve set is shared read-only. Sampling allocates nothing and has no error path.
//
// Key stream: 32-bit little-endian words. A frame is {time float, key count k, k keys}; a key is
// {curve index, c0, c1, c2, c3}; from its frame on a curve is ((c0·d + c1)·d + c2)·d + c3 with
// d = t − frame time, until a later frame carries a new key for it. Frames are in ascending
// time. Reading stops at the first frame later than the sampled time, or at the stream's end.

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"

#include <cstdint>

namespace movanto
{
// The three groups each start at an 8-byte boundary.
struct ClipStreamGroup
{
    uint32_t m_StreamSize; // words in m_Stream
    OffsetPtr<uint32_t> m_Stream;
    uint32_t m_CurveCount;
};
static_assert(sizeof(ClipStreamGroup) == 32);

struct ClipSampledGroup
{
    int32_t m_FrameCount;
    uint32_t m_CurveCount;
    float m_SampleRate; // frames per second
    float m_BeginTime;  // time of frame 0
    uint32_t m_SampleCount;
    OffsetPtr<float> m_Samples; // frame-major: frame f holds values f·n to f·n + n − 1
};
static_assert(sizeof(ClipSampledGroup) == 40);

struct ClipConstantGroup
{
    uint32_t m_CurveCount;
    OffsetPtr<float> m_Values;
};
static_assert(sizeof(ClipConstantGroup) == 24);

struct ClipCurveSet
{
    ClipStreamGroup m_Stream;
    ClipSampledGroup m_Sampled;
    ClipConstantGroup m_Constant;
};
static_assert(sizeof(ClipCurveSet) == 96);

constexpr int kXFormCurveCount = 7; // translation x, y, z, rotation x, y, z, w

// The clip's constant blob, read-only during evaluation; -1 for a curve index means none.
struct alignas(16) ClipMotionConstant
{
    HumanPose deltaPose;
    XForm startX;
    XForm leftFootStartX;
    XForm rightFootStartX;
    float4 m_Unused0;
    OffsetPtr<ClipCurveSet> curveData;
    float startTime;
    float stopTime;
    float orientationOffsetY;
    float level;
    float cycleOffset;
    float m_Unused1;
    int32_t motionCurveIndex[kXFormCurveCount];
    int32_t rootCurveIndex[kXFormCurveCount];
    int32_t goalCurveIndex[kGoalCount][kXFormCurveCount];
    int32_t muscleCurveIndex[kHumanMuscleCount];
    int32_t leftHandCurveIndex[kHandMuscleCount];
    int32_t rightHandCurveIndex[kHandMuscleCount];
    int32_t tdofCurveIndex[kTranslationDoFCount][3];
    OffsetPtr<float> startStopValues; // (value at startTime, value at stopTime) per curve
    uint8_t mirror;
    uint8_t loopCycle;
    uint8_t spreadLoopDelta;
    uint8_t freezeRotation;
    uint8_t freezeHeight;
    uint8_t freezePlanar;
    uint8_t rotationRelativeToStart;
    uint8_t heightRelativeToStart;
    uint8_t planarRelativeToStart;
    uint8_t clampHeightToFeet;
};
static_assert(sizeof(ClipMotionConstant) == 1936);

// A transform read from seven curves (translation x, y, z, rotation x, y, z, w): component i is
// components[i] where index[i] is not -1, else 0 (1 for the rotation's w); the rotation is
// normalised and x's scale kept.
XForm XFormFromComponents(const int32_t* index, const float* components, XForm x);

bool HasMotionCurves(const ClipMotionConstant& clip);
bool HasRootCurves(const ClipMotionConstant& clip);

struct ClipCursor
{
    float* m_SegmentCache; // five floats per stream curve: frame time, c0, c1, c2, c3
    uint32_t m_StreamCurveCount;
    float m_LastTime; // negative infinity when new
    uint32_t m_ReadPosition; // bytes from the stream's start
    uint32_t m_ConstantCount; // constant curves to output
};

struct ClipSampleBuffer
{
    float* m_Values;
};

uint32_t ClipCurveCount(const ClipCurveSet& set);
uint32_t ClipCurveCount(const ClipMotionConstant& clip);
// outputCount: the curves to output (at least the stream and sampled ones).
ClipCursor* CreateClipCursor(const ClipCurveSet& set, uint32_t outputCount, memory::Allocator& allocator);
void DestroyClipCursor(ClipCursor* cursor, memory::Allocator& allocator);
ClipSampleBuffer* CreateClipSampleBuffer(uint32_t count, memory::Allocator& allocator);
ClipSampleBuffer* CreateClipSampleBufferFor(const ClipCurveSet& set, memory::Allocator& allocator);
void DestroyClipSampleBuffer(ClipSampleBuffer* buffer, memory::Allocator& allocator);

void SampleClip(const ClipCurveSet& set, const float* time, ClipCursor& cursor, ClipSampleBuffer& buffer);
float SampleClipCurve(const ClipCurveSet& set, const float* time, ClipCursor& cursor, uint32_t curve);
} // namespace movanto
