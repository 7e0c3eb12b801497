#pragma once
// The root-motion result of one evaluation: a time step with linear and angular velocities
// (so outputs of different clips blend by weight) and the motion, root, foot and target
// transforms the root-motion steps read. This header gives the record and the three operations
// that make and copy it; the velocity conversions come with root motion.
//
// Pure computation on the animator's evaluation thread.

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MovantoMath.h"

#include <cstddef>

namespace movanto
{
struct alignas(16) MotionOutput
{
    float deltaTime;
    float m_Unused; // the 32-bit field a reset clears with the time step
    float4 velocity;
    float4 angularVelocity; // axis times angle per second
    XForm previousMotionX;
    XForm motionX;
    XForm motionStartX;
    XForm motionStopX;
    XForm previousRootX;
    XForm leftFootX;
    XForm rightFootX;
    XForm targetX;
    float gravityWeight;
    float planarWeight;
    float leftFootSpeedT;
    float leftFootSpeedQ;
    float rightFootSpeedT;
    float rightFootSpeedQ;
};
static_assert(offsetof(MotionOutput, velocity) == 16 && offsetof(MotionOutput, gravityWeight) == 432);
static_assert(sizeof(MotionOutput) == 464);

// A freshly allocated record: every transform identity, velocities, weights and speeds 0.
void CreateMotionOutputRecord(MotionOutput& out);
// Time step, velocities and the seven transforms from motionX to targetX reset; the previous
// motion transform and the foot speeds are left alone.
void ResetMotionOutput(MotionOutput& out);
// The start of a weighted sum (rotations zero so weighted ones can be added); deltaTime kept.
void ResetMotionOutputForAccumulation(MotionOutput& out);
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool hasRootMotion, bool isHuman,
                      const HumanPoseMask& mask);
} // namespace movanto
