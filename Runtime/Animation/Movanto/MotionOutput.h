#pragma once
// The root-motion result of one evaluation: a time step with linear and angular velocities
// (so outputs of different clips blend by weight) and the motion, root, foot and target
// transforms the root-motion steps read. This header gives the record, the operations that make
// and copy it, the conversions between a transform difference and the velocities, the motion
// across loop boundaries, and the blending of several records by weight.
//
// Conversions use the fixed approximations of MovantoMath.h (arcsine for the angle of a rotation,
// the turn polynomial for its sine and cosine), so a rotation sent through the velocities comes
// back up to their error (about 1e-3 rad). A time step of 0 gives zero velocities.
// Pure computation on the animator's evaluation thread.

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MovantoMath.h"

#include <cstddef>
#include <cstdint>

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

// --- Deltas and velocities ---

// velocity · deltaTime.
float4 TranslationDelta(const MotionOutput& out);
// The rotation by the vector angularVelocity · deltaTime; the identity for a zero vector.
float4 RotationDelta(const MotionOutput& out);
// (TranslationDelta, RotationDelta, scale 1).
XForm DeltaXFromVelocities(const MotionOutput& out);
void SetVelocityFromTranslation(MotionOutput& out, float4 translation);
// q is a rotation change whose w is not negative (the angle lies in [0, pi]).
void SetAngularVelocityFromRotation(MotionOutput& out, float4 q);
void SetVelocitiesFromDelta(MotionOutput& out, const XForm& delta);
// x composed count times with itself (scale 1); the identity below 1, x itself for 1.
XForm RepeatXForm(const XForm& x, int32_t count);
// The motion from previous to current with crossings loop boundaries between them: previous to
// stop, crossings − 1 whole cycles (start to stop), then start to current.
XForm CycleDeltaX(const XForm& current, const XForm& previous, const XForm& start, const XForm& stop, uint32_t crossings);

// --- Blending ---
// The parts taking part: velocities and gravity weight when generic, or humanoid with the mask's
// root bit; the motion, start and stop transforms when generic; the previous root and target
// when humanoid with the root bit; each foot with its goal bit; the planar weight and the foot
// speeds when humanoid. The time step and the previous motion are never blended.

// acc += w · in; rotations sign-aligned to the sum, foot speeds the larger of the two.
void AddMotionOutputWeighted(MotionOutput& acc, const MotionOutput& in, bool generic, bool humanoid,
                             const HumanPoseMask& mask, float w);
// Fills the weight missing up to 1 of each rotation with the identity and normalises; divides
// the weights (not the motion) by the sum.
void FinishMotionOutputBlend(MotionOutput& acc, bool generic, bool humanoid, const HumanPoseMask& mask,
                             const float* weightSum);
// acc moves towards in by w (a copy at w >= 1); foot speeds the larger of the two.
void LerpMotionOutput(MotionOutput& acc, const MotionOutput& in, bool generic, bool humanoid, const HumanPoseMask& mask,
                      float w);
} // namespace movanto
