#pragma once
// Root motion of clips: the mapping of a playable's normalized time into a clip's range
// (ComputeClipTime, with looping, cycle offsets and backward play), the samplers that read one
// transform out of seven curves, the generic root motion of a non-humanoid clip (its motion
// curves, or its root curves reduced to a turn about y and shaped by the clip's offsets and
// freeze options) and the humanoid root motion (pose, feet and match target re-expressed
// relative to the motion, loop spreading, clamping to the feet, mirroring, foot speeds).
// Both write a MotionOutput: a time step and velocities, so outputs blend by weight.
//
// Pure computation on the animator's evaluation thread; the constant is read-only, the cursor
// belongs to the calling playable. Nothing allocates or reports.

#include "Runtime/Animation/Movanto/ClipCurves.h"
#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MotionOutput.h"

#include <cstdint>

namespace movanto
{
// What a clip playable asks of one evaluation.
struct ClipEvaluationInput
{
    float time;         // playable time / clip length (0 for a clip of length 0)
    float previousTime; // the same at the previous evaluation
    int32_t targetIndex; // 0 motion, 1 body, 2-5 goals 0-3
    float targetTime;    // normalized time of the match target; 1 for none
    float speed;         // only its sign bit and magnitude count
    uint8_t mirror;
    float cycleOffsetExtra; // added to the clip's cycle offset
};

struct ClipTime
{
    float clipTime;
    float duration; // stopTime - startTime
};

// t mapped into [startTime, stopTime]: the fraction of the cycle goes to outCycleFraction, the
// whole part of t + offset (towards zero) to outWhole. Looping takes the fraction of t + offset,
// plus 1 when currentNegative (the sign of the current time decides it, also for the previous
// time); otherwise t is clamped to [0, 1] (a NaN stays). A set sign bit of speed (-0.0 too)
// plays the cycle backwards.
ClipTime ComputeClipTime(bool loop, float* outCycleFraction, float* outWhole, bool currentNegative, float t,
                         float startTime, float stopTime, float offset, float speed);

// The transforms of the motion set, the root set and goal set `goal` at a clip time; absent
// curves give translation 0, rotation (0, 0, 0, 1), scale 1.
XForm SampleMotionX(const ClipMotionConstant& clip, ClipCursor& cursor, float clipTime);
XForm SampleRootX(const ClipMotionConstant& clip, ClipCursor& cursor, float clipTime);
XForm SampleGoalX(const ClipMotionConstant& clip, ClipCursor& cursor, int goal, float clipTime);
// The same from the clip's (start, stop) value pairs.
XForm MotionStartX(const ClipMotionConstant& clip);
XForm MotionStopX(const ClipMotionConstant& clip);
XForm RootStartX(const ClipMotionConstant& clip);
XForm RootStopX(const ClipMotionConstant& clip);
void SampleStartPose(const ClipMotionConstant& clip, const float* startStopValues, HumanPose& pose);

// --- Generic root motion ---

// The turn of q about the vertical axis.
float4 YawPart(float4 q);
// The rotation and translation every shaped root-motion transform takes (orientationOffsetY in
// degrees, wrapped; level; the parts relative to the start).
float4 OffsetRotation(const ClipMotionConstant& clip, const XForm& start);
float4 OffsetTranslation(const ClipMotionConstant& clip, const XForm& start);
// Offsets and freeze options applied to the four transforms in place.
void ShapeRootMotion(const ClipMotionConstant& clip, XForm& start, XForm& stop, XForm& previous, XForm& current);

// Writes deltaTime, velocity, angularVelocity, motionX, motionStartX and motionStopX; a clip with
// neither motion nor root curves only clears the velocities and motionX.
void EvaluateGenericRootMotion(const ClipMotionConstant& clip, const ClipEvaluationInput& input, MotionOutput& out,
                               ClipCursor& cursor);

// --- Humanoid root motion ---

// Before the clip's curves are sampled: the motion, root and feet of the previous time.
void SamplePreviousHumanMotion(const ClipMotionConstant& clip, const ClipEvaluationInput& input, MotionOutput& out,
                               ClipCursor& cursor);
// After they were sampled into values (one float per curve): the pose relative to the motion and
// the motion step, target and foot speeds.
void EvaluateHumanRootMotion(const ClipMotionConstant& clip, const ClipEvaluationInput& input, const float* values,
                             MotionOutput& out, HumanPose& pose, ClipCursor& cursor);
} // namespace movanto
