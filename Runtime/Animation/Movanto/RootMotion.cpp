/*
 * Turns a clip's normalised times into root motion: times are mapped onto the clip, transforms are
 * read at the start, stop, previous and current times, and the step between the last two is stored
 * as velocities in the MotionOutput. Generic clips do this in one call, EvaluateGenericRootMotion.
 * Humanoid clips take two: SamplePreviousHumanMotion leaves the previous transforms in the output,
 * and EvaluateHumanRootMotion reads them there and then replaces the feet, so the first must run
 * before each run of the second, with the same clip and input. Both paths share the shaping of the
 * motion (offsets and freeze options) and the computation of the step. The clip is only read; what
 * changes is the output, the pose and the cursor handed in.
 */
#include "Runtime/Animation/Movanto/RootMotion.h"

#include <cmath>
#include <utility>

namespace movanto
{
namespace
{
constexpr float4 kUnitScale{1.0f, 1.0f, 1.0f, 1.0f};

XForm SampleSet(const ClipMotionConstant& clip, ClipCursor& cursor, const int32_t* index, float clipTime)
{
    const ClipCurveSet& set = *clip.curveData.Get();
    // An index of -1 marks a component without a curve: its slot stays 0, and the index array goes
    // on to XFormFromComponents with the identity so that such a 0 can be told from a sampled one.
    float c[kXFormCurveCount] = {};
    for (int i = 0; i < kXFormCurveCount; ++i)
        if (index[i] != -1)
            c[i] = SampleClipCurve(set, &clipTime, cursor, static_cast<uint32_t>(index[i]));
    return XFormFromComponents(index, c, XFormIdentity());
}

// pair 0 the start values, 1 the stop values.
XForm StartStopSet(const ClipMotionConstant& clip, const int32_t* index, int pair)
{
    // The values lie in pairs, start then stop, by curve index: curve 3 has its start at values[6]
    // and its stop at values[7].
    const float* values = clip.startStopValues.Get();
    float c[kXFormCurveCount] = {};
    for (int i = 0; i < kXFormCurveCount; ++i)
        if (index[i] != -1)
            c[i] = values[static_cast<size_t>(index[i]) * 2 + static_cast<size_t>(pair)];
    return XFormFromComponents(index, c, XFormIdentity());
}

float4 QuatDivideByW(float4 q)
{
    // Only an exact 0 is replaced, which turns a half turn into a very large but finite ratio. The
    // result carries w = 0, so the caller has to put the 1 back: (0, 0.6, 0, 0.8) gives y = 0.75,
    // and normalising (0, 0.75, 0, 1) returns the same rotation.
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    return float4{q.x / w, q.y / w, q.z / w, 0.0f};
}
} // namespace

// --- Clip time ---

ClipTime ComputeClipTime(bool loop, float* outCycleFraction, float* outWhole, bool currentNegative, float t,
                         float startTime, float stopTime, float offset, float speed)
{
    float whole;
    // modf cuts towards zero and both parts take the sign of the sum: 2.25 gives 2 and 0.25, -1.25
    // gives -1 and -0.25. The whole part is reported for clips that do not loop as well.
    const float fraction = std::modf(t + offset, &whole);
    *outWhole = whole;
    // Without looping the offset has no say in the position; t alone is held to 0..1.
    float c = t < 0.0f ? 0.0f : t;
    if (loop)
    {
        // With currentNegative set, a fraction below zero is lifted into the cycle: t = -0.25 with
        // no offset gives 0.75.
        c = fraction;
        if (currentNegative)
            c += 1.0f;
    }
    else if (c > 1.0f)
    {
        c = 1.0f;
    }
    // Playing backwards reads the cycle from its end, so 0.25 becomes 0.75. The test looks at the
    // sign bit, so a speed of -0.0 counts as backwards too.
    if (std::signbit(speed))
        c = 1.0f - c;
    *outCycleFraction = c;
    // For a clip from 2 to 6, a fraction of 0.25 gives the clip time 3 and the length 4.
    return ClipTime{startTime + (stopTime - startTime) * c, stopTime - startTime};
}

XForm SampleMotionX(const ClipMotionConstant& clip, ClipCursor& cursor, float clipTime)
{
    return SampleSet(clip, cursor, clip.motionCurveIndex, clipTime);
}

XForm SampleRootX(const ClipMotionConstant& clip, ClipCursor& cursor, float clipTime)
{
    return SampleSet(clip, cursor, clip.rootCurveIndex, clipTime);
}

XForm SampleGoalX(const ClipMotionConstant& clip, ClipCursor& cursor, int goal, float clipTime)
{
    // goal is not checked here. The callers below pass 0 for the left foot, 1 for the right, and 0
    // to 3 for a match target.
    return SampleSet(clip, cursor, clip.goalCurveIndex[goal], clipTime);
}

// These four read the stored start and stop values instead of sampling curves, and so need no
// cursor.
XForm MotionStartX(const ClipMotionConstant& clip) { return StartStopSet(clip, clip.motionCurveIndex, 0); }
XForm MotionStopX(const ClipMotionConstant& clip) { return StartStopSet(clip, clip.motionCurveIndex, 1); }
XForm RootStartX(const ClipMotionConstant& clip) { return StartStopSet(clip, clip.rootCurveIndex, 0); }
XForm RootStopX(const ClipMotionConstant& clip) { return StartStopSet(clip, clip.rootCurveIndex, 1); }

void SampleStartPose(const ClipMotionConstant& clip, const float* startStopValues, HumanPose& pose)
{
    HumanPoseFromCurvePairs(clip, startStopValues, pose);
}

// --- Generic root motion ---

float4 YawPart(float4 q)
{
    // The body's up axis, then the inverse of the shortest arc from y to it (not normalised):
    // what is left of q after that is its turn about y.
    const float4 up{2.0f * (q.x * q.y - q.z * q.w), 2.0f * (q.y * q.y + q.w * q.w) - 1.0f,
                    2.0f * (q.y * q.z + q.x * q.w), 0.0f};
    // The arc from y to up has the axis (up.z, 0, -up.x) and the w up.y + |up|; negating the axis
    // inverts it. Its length does not matter, as the result is normalised below. For a pure turn
    // about y, up is (0, 1, 0), tilt is (0, 0, 0, 2) and q comes back unchanged.
    const float4 tilt{-up.z, 0.0f, up.x, up.y + Length3(up)};
    const float4 p = QuatMul(tilt, q);
    return QuatNormalize(float4{0.0f, p.y, 0.0f, p.w});
}

float4 OffsetRotation(const ClipMotionConstant& clip, const XForm& start)
{
    const float a = clip.orientationOffsetY * 0.017453292f;
    // Wraps the angle to one turn around zero, working on its magnitude and restoring the sign
    // afterwards. For 270 degrees, 4.712 + 3.142 = 7.854, less one turn is 1.571, less pi is
    // -1.571, or -90 degrees.
    const float shifted = std::fabs(a) + kPi;
    float b = shifted - std::trunc(shifted / 6.2831855f) * 6.2831855f - kPi;
    if (std::signbit(a))
        b = -b;
    // The half angle stops just short of a quarter turn, where the cosine reaches 0 and the
    // tangent below would be infinite.
    const float h = std::fmin(std::fmax(b * 0.5f, -1.5707954f), 1.5707954f);
    float s, c;
    SinCosApprox(h, s, c);
    // (0, tan h, 0, 1) normalised is (0, sin h, 0, cos h), the turn by 2h about y.
    float4 r = QuatNormalize(float4{0.0f, s / c, 0.0f, 1.0f});
    // ShapeTransforms multiplies start.q by r from the left, so the conjugate cancels the start's
    // own rotation and leaves only the offset's turn.
    if (clip.rotationRelativeToStart != 0)
        r = QuatNormalize(QuatMul(r, QuatConj(start.q)));
    return r;
}

float4 OffsetTranslation(const ClipMotionConstant& clip, const XForm& start)
{
    // By default the level is added to the height. Relative to the start it becomes the height the
    // start lands on: with level 0.1 and a start at 0.9, p.y is -0.8 and the shaped start lies at
    // 0.1.
    float4 p{0.0f, clip.level, 0.0f, 0.0f};
    if (clip.heightRelativeToStart != 0)
        p.y = clip.level - start.t.y;
    if (clip.planarRelativeToStart != 0)
    {
        p.x = -start.t.x;
        p.z = -start.t.z;
    }
    return p;
}

namespace
{
// The offsets taken from the unshaped start, then the freeze options holding every other
// transform at the shaped start.
void ShapeTransforms(const ClipMotionConstant& clip, XForm& start, XForm* const* others, int count)
{
    // Both offsets must be computed before start is changed, as they are built from its rotation
    // and position. The rotation offset is applied to the rotations only; translations are moved
    // by p and not turned.
    const float4 r = OffsetRotation(clip, start);
    const float4 p = OffsetTranslation(clip, start);
    start.t = start.t + p;
    start.q = QuatNormalize(QuatMul(r, start.q));
    for (int i = 0; i < count; ++i)
    {
        XForm& x = *others[i];
        x.t = x.t + p;
        x.q = QuatNormalize(QuatMul(r, x.q));
        // A frozen component is the same in all transforms, so previous and current no longer
        // differ in it. What is taken out of the motion here shows up in the root relative to the
        // motion, where the humanoid path computes that.
        if (clip.freezeRotation != 0)
            x.q = start.q;
        if (clip.freezeHeight != 0)
            x.t.y = start.t.y;
        if (clip.freezePlanar != 0)
        {
            x.t.x = start.t.x;
            x.t.z = start.t.z;
        }
    }
}
} // namespace

void ShapeRootMotion(const ClipMotionConstant& clip, XForm& start, XForm& stop, XForm& previous, XForm& current)
{
    XForm* const others[] = {&stop, &previous, &current};
    ShapeTransforms(clip, start, others, 3);
}

namespace
{
// The motion step and its rotation step (a rotation whose w is 1 before normalising).
struct MotionStep
{
    // Its rotation stays as computed, without the reduction and the freezes; the callers take the
    // translation from here and the turn from the field below.
    XForm delta;
    float4 rotation;
};

// shapeStep: the rotation reduced to its turn about y and the freeze options applied.
MotionStep MotionStepBetween(const ClipMotionConstant& clip, const ClipEvaluationInput& input, XForm start, XForm stop,
                             const XForm& previous, const XForm& current, float wholeDifference, bool shapeStep)
{
    XForm d;
    if (clip.loopCycle != 0)
    {
        // Backwards over the boundary (exactly one of the two negative) the cycle runs stop to start.
        if ((wholeDifference < 0.0f) != (input.speed < 0.0f))
            std::swap(start, stop);
        // The cycle count carries no sign; the direction lies in the swap above. start and stop
        // are copies, so the swap does not reach the caller.
        d = CycleDeltaX(current, previous, start, stop, static_cast<uint32_t>(std::fabs(wholeDifference)));
    }
    else if (input.previousTime == input.time)
    {
        // Equal times give an exact identity, without the rounding of a transform multiplied by
        // its own inverse.
        d = XFormIdentity();
    }
    else
    {
        d = XFormRelative(previous, current);
    }
    // Divided by w, the vector part is the axis times the tangent of the half angle, the same for
    // q and -q. Components can then be zeroed one by one, and with w = 1 the normalised result is
    // still a rotation.
    float4 r = QuatDivideByW(d.q);
    if (shapeStep)
    {
        r.x = r.z = 0.0f;
        if (clip.freezeHeight != 0)
            d.t.y = 0.0f;
        if (clip.freezePlanar != 0)
            d.t.x = d.t.z = 0.0f;
        if (clip.freezeRotation != 0)
            r.y = 0.0f;
    }
    d.s = kUnitScale;
    return MotionStep{d, QuatNormalize(float4{r.x, r.y, r.z, 1.0f})};
}

float MotionDeltaTime(const ClipMotionConstant& clip, const ClipEvaluationInput& input)
{
    // A clip at speed 0 has no meaningful elapsed time; 0 avoids the division, and the humanoid
    // path tests for it before dividing. Otherwise times 0.25 to 0.5 in a clip of length 2 at
    // speed 2 give 0.25 * 2 / 2 = 0.25.
    if (input.speed == 0.0f)
        return 0.0f;
    return (input.time - input.previousTime) * (clip.stopTime - clip.startTime) / std::fabs(input.speed);
}
} // namespace

void EvaluateGenericRootMotion(const ClipMotionConstant& clip, const ClipEvaluationInput& input, MotionOutput& out,
                               ClipCursor& cursor)
{
    // Set before the early return, so that a clip with neither kind of curve reports no motion.
    // The start and stop transforms and deltaTime are left untouched in that case.
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.motionX = XFormIdentity();
    const bool hasMotion = HasMotionCurves(clip);
    const bool hasRoot = HasRootCurves(clip);
    if (!hasMotion && !hasRoot)
        return;

    const bool loop = clip.loopCycle != 0;
    const float offset = clip.cycleOffset + input.cycleOffsetExtra;
    // The sign of the current time decides for both calls below, the one for the previous time
    // included.
    const bool negative = input.time < 0.0f;
    float prevFraction, wholePrev, curFraction, wholeCur;
    const float prevClip = ComputeClipTime(loop, &prevFraction, &wholePrev, negative, input.previousTime, clip.startTime,
                                           clip.stopTime, offset, input.speed).clipTime;
    const float curClip = ComputeClipTime(loop, &curFraction, &wholeCur, negative, input.time, clip.startTime,
                                          clip.stopTime, offset, input.speed).clipTime;

    XForm start, stop, previous, current;
    if (hasMotion)
    {
        start = MotionStartX(clip);
        stop = MotionStopX(clip);
        previous = SampleMotionX(clip, cursor, prevClip);
        current = SampleMotionX(clip, cursor, curClip);
    }
    else
    {
        // Motion curves win when a clip has both kinds. The root curves stand in with their turn
        // about y only, and that reduction comes before the shaping because the rotation offset
        // may be taken from start.q.
        start = RootStartX(clip);
        stop = RootStopX(clip);
        previous = SampleRootX(clip, cursor, prevClip);
        current = SampleRootX(clip, cursor, curClip);
        for (XForm* x : {&start, &stop, &previous, &current})
            x->q = YawPart(x->q);
        ShapeRootMotion(clip, start, stop, previous, current);
    }
    out.motionX = current;
    out.motionStartX = start;
    out.motionStopX = stop;

    // The last argument is hasRoot, so a clip with both kinds of curves uses its motion curves
    // unshaped, yet its step is still reduced to the turn about y and subject to the freeze
    // options.
    const MotionStep step = MotionStepBetween(clip, input, start, stop, previous, current, wholeCur - wholePrev, hasRoot);
    out.deltaTime = MotionDeltaTime(clip, input);
    SetVelocityFromTranslation(out, step.delta.t);
    SetAngularVelocityFromRotation(out, step.rotation);
}

// --- Humanoid root motion ---

namespace
{
// (f · t, the rotation weighted by f, scale 1): a fraction of a transform.
XForm ScaledXForm(const XForm& x, float f)
{
    return XForm{f * x.t, QuatWeight(x.q, f), kUnitScale};
}

XForm WithYaw(const XForm& x)
{
    return XForm{x.t, YawPart(x.q), x.s};
}

float LowerFoot(const XForm& root, const XForm& left, const XForm& right)
{
    // The feet are given relative to the root, so they are carried through it before their heights
    // are compared.
    return std::fmin(XFormMul(root, left).t.y, XFormMul(root, right).t.y);
}

// The mirror x = 0 of a transform: x negated, the rotation's y and z negated.
void MirrorXForm(XForm& x)
{
    x.t.x = -x.t.x;
    x.q = QuatMirror(x.q);
}

// A goal seen in the mirror keeps its handedness by half a turn about its own axis.
void MirrorGoal(XForm& x, float4 halfTurn)
{
    x.t.x = -x.t.x;
    x.q = QuatNormalize(QuatMul(QuatMirror(x.q), halfTurn));
}

constexpr float4 kHalfTurnY{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float4 kHalfTurnZ{0.0f, 0.0f, 1.0f, 0.0f};

// Gives an angle, not yet a speed: twice the arc tangent for each axis, then the length of the
// three. A quarter turn about y has y / w = 1 and gives 2 * 0.785 = 1.571. FootSpeeds divides by
// the time.
float FootAngularSpeed(float4 e)
{
    const float w = e.w == 0.0f ? 0.000001f : e.w;
    const float4 v{2.0f * Atan2Approx(e.x / w, 1.0f), 2.0f * Atan2Approx(e.y / w, 1.0f), 2.0f * Atan2Approx(e.z / w, 1.0f),
                   0.0f};
    return Length3(v);
}

// The foot's motion from its previous transform p to its goal g carried by the step D.
void FootSpeeds(const XForm& d, const XForm& g, const XForm& p, float deltaTime, float& speedT, float& speedQ)
{
    // g is relative to the current motion and p to the previous one; the step d brings g into the
    // frame of p. A planted foot then comes out still: if the motion advances 0.5 while the foot
    // goes from 0.3 to -0.2, then 0.5 - 0.2 - 0.3 = 0. The result is expressed in the foot's own
    // previous frame and scale. deltaTime must not be 0.
    const float4 cq = QuatConj(p.q);
    const float4 displacement = QuatRotate(cq, d.t + QuatRotate(d.q, g.t) - p.t) / p.s;
    const float4 e = QuatNormalize(QuatMul(QuatNormalize(QuatMul(cq, d.q)), g.q));
    speedT = Length3(displacement) / deltaTime;
    speedQ = FootAngularSpeed(e) / deltaTime;
}
} // namespace

// Leaves four transforms in out for EvaluateHumanRootMotion. The feet are relative to the root at
// this point; the evaluation overwrites them with feet relative to the motion, so they cannot
// serve a second evaluation.
void SamplePreviousHumanMotion(const ClipMotionConstant& clip, const ClipEvaluationInput& input, MotionOutput& out,
                               ClipCursor& cursor)
{
    float fraction, whole;
    const float prevClip = ComputeClipTime(clip.loopCycle != 0, &fraction, &whole, input.time < 0.0f, input.previousTime,
                                           clip.startTime, clip.stopTime, clip.cycleOffset + input.cycleOffsetExtra,
                                           input.speed).clipTime;
    out.previousMotionX = SampleMotionX(clip, cursor, prevClip);
    out.previousRootX = SampleRootX(clip, cursor, prevClip);
    out.leftFootX = SampleGoalX(clip, cursor, 0, prevClip);
    out.rightFootX = SampleGoalX(clip, cursor, 1, prevClip);
}

// values holds the curve values of the current time, from which the pose is built;
// previousMotionX, previousRootX and both feet in out must already come from
// SamplePreviousHumanMotion.
void EvaluateHumanRootMotion(const ClipMotionConstant& clip, const ClipEvaluationInput& input, const float* values,
                             MotionOutput& out, HumanPose& pose, ClipCursor& cursor)
{
    // 1. Times.
    const bool loop = clip.loopCycle != 0;
    const float offset = clip.cycleOffset + input.cycleOffsetExtra;
    float prevFrac, wholePrev, curFrac, wholeCur;
    ComputeClipTime(loop, &prevFrac, &wholePrev, input.time < 0.0f, input.previousTime, clip.startTime, clip.stopTime,
                    offset, input.speed);
    ComputeClipTime(loop, &curFrac, &wholeCur, input.time < 0.0f, input.time, clip.startTime, clip.stopTime, offset,
                    input.speed);
    // Two mirrors cancel: the clip's own and the input's together play it unmirrored.
    const bool mirror = (clip.mirror != 0) != (input.mirror != 0);
    const bool hasMotion = HasMotionCurves(clip);
    // After clamping, 0 targets the motion, 1 the root, and 2 to 5 the goals 0 to 3.
    const int32_t targetIndex = input.targetIndex < 0 ? 0 : (input.targetIndex > 5 ? 5 : input.targetIndex);
    const float duration = clip.stopTime - clip.startTime;

    // 2-4. The root at the stop, the previous values, the current pose.
    const HumanPose& delta = clip.deltaPose;
    // deltaPose is the transform that leads from the stop to the start, so the stop is the start
    // times its inverse. The same holds for the feet below.
    const XForm stopRoot = XFormMul(clip.startX, XFormInverse(delta.m_RootTransform));
    const XForm prevRoot = out.previousRootX;
    XForm prevLeft = out.leftFootX;
    XForm prevRight = out.rightFootX;
    HumanPoseFromCurves(clip, values, pose);
    const XForm curRoot = pose.m_RootTransform;

    // 5. The motion at the start, stop, previous and current times.
    XForm start, stop, previous, current;
    if (hasMotion)
    {
        start = MotionStartX(clip);
        stop = MotionStopX(clip);
        previous = out.previousMotionX;
        current = SampleMotionX(clip, cursor, clip.startTime + duration * curFrac);
    }
    else
    {
        start = WithYaw(clip.startX);
        stop = WithYaw(stopRoot);
        previous = WithYaw(prevRoot);
        current = WithYaw(curRoot);
    }

    // 6. The match target.
    XForm targetRoot, targetMotion;
    float targetFrac = 1.0f, wholeTarget = 0.0f, targetClip = clip.stopTime;
    float targetLeftY, targetRightY;
    const XForm stopLeft = XFormMul(clip.leftFootStartX, XFormInverse(delta.m_Goals[0].m_Transform));
    const XForm stopRight = XFormMul(clip.rightFootStartX, XFormInverse(delta.m_Goals[1].m_Transform));
    if (input.targetTime == 1.0f)
    {
        // Exactly 1 means the end of the clip. A looping clip would wrap it to fraction 0, the
        // start, so the stop values are used directly and targetClip keeps the stop time for the
        // goal sampled below.
        targetRoot = stopRoot;
        targetMotion = stop;
        targetLeftY = XFormMul(stopRoot, stopLeft).t.y;
        targetRightY = XFormMul(stopRoot, stopRight).t.y;
    }
    else
    {
        targetClip = ComputeClipTime(loop, &targetFrac, &wholeTarget, input.targetTime < 0.0f, input.targetTime,
                                     clip.startTime, clip.stopTime, offset, input.speed).clipTime;
        targetRoot = SampleRootX(clip, cursor, targetClip);
        targetLeftY = XFormMul(targetRoot, SampleGoalX(clip, cursor, 0, targetClip)).t.y;
        targetRightY = XFormMul(targetRoot, SampleGoalX(clip, cursor, 1, targetClip)).t.y;
        targetMotion = hasMotion ? SampleMotionX(clip, cursor, targetClip)
                                 : XForm{targetRoot.t, YawPart(targetRoot.q), kUnitScale};
    }
    int targetGoal = -1;
    XForm targetGoalX = XFormIdentity();
    if (targetIndex >= 2)
    {
        // Under a mirror the opposite side is sampled, since it becomes the wanted side once
        // mirrored: index 2 reads goal 1, index 5 reads goal 2.
        targetGoal = mirror ? (targetIndex - 2) ^ 1 : targetIndex - 2;
        targetGoalX = SampleGoalX(clip, cursor, targetGoal, targetClip);
    }

    // 7. Without motion curves the root's motion is shaped, optionally held down to the feet.
    if (!hasMotion)
    {
        if (clip.clampHeightToFeet != 0)
        {
            // The lowering comes before the shaping, whose height offset reads start.t.y. A root
            // at 1.0 with feet at 0.1 and 0.3 gives a motion height of 0.1.
            start.t.y = std::fmin(start.t.y, LowerFoot(clip.startX, clip.leftFootStartX, clip.rightFootStartX));
            stop.t.y = std::fmin(stop.t.y, LowerFoot(stopRoot, stopLeft, stopRight));
            previous.t.y = std::fmin(previous.t.y, LowerFoot(prevRoot, prevLeft, prevRight));
            current.t.y = std::fmin(current.t.y, LowerFoot(curRoot, pose.m_Goals[0].m_Transform, pose.m_Goals[1].m_Transform));
            targetMotion.t.y = std::fmin(targetMotion.t.y, std::fmax(targetLeftY, targetRightY));
        }
        XForm* const others[] = {&stop, &previous, &current, &targetMotion};
        // The target's motion is shaped along with the others, as it is later expressed relative
        // to current. planarWeight is written only here, so with motion curves it keeps its
        // earlier value.
        ShapeTransforms(clip, start, others, 4);
        out.planarWeight = clip.freezePlanar != 0 ? 0.0f : 1.0f;
    }

    // 8. The roots relative to their motion.
    XForm targetRootInMotion = XFormRelative(targetMotion, targetRoot);
    // Taken after the shaping, so that current times this gives curRoot again: with the motion's
    // height at 0 and the root at 0.95, the 0.95 stays in the pose.
    XForm rootInMotion = XFormRelative(current, curRoot);
    XForm prevRootInMotion = XFormRelative(previous, prevRoot);

    // 9. A looping clip spreads its stop-to-start mismatch over the cycle.
    if (loop && clip.spreadLoopDelta != 0)
    {
        HumanPose scaled;
        ResetHumanPose(scaled);
        // The correction grows with the fraction, from nothing at 0 to the whole difference at 1,
        // where the stop pose meets the start pose and the loop closes without a jump.
        ScaleHumanPose(scaled, delta, curFrac);
        AddHumanPose(pose, pose, scaled);
        // The same mismatch for the root, measured relative to the motion, so that the distance
        // travelled over the cycle is not mistaken for an error.
        const XForm mismatch = XFormRelative(XFormRelative(stop, stopRoot), XFormRelative(start, clip.startX));
        rootInMotion = XFormMul(rootInMotion, ScaledXForm(mismatch, curFrac));
        prevRootInMotion = XFormMul(prevRootInMotion, ScaledXForm(mismatch, prevFrac));
        prevLeft = XFormMul(prevLeft, ScaledXForm(delta.m_Goals[0].m_Transform, prevFrac));
        prevRight = XFormMul(prevRight, ScaledXForm(delta.m_Goals[1].m_Transform, prevFrac));
        targetRootInMotion = XFormMul(targetRootInMotion, ScaledXForm(mismatch, prevFrac));
        if (targetGoal != -1)
            targetGoalX = XFormMul(targetGoalX, ScaledXForm(delta.m_Goals[targetGoal].m_Transform, targetFrac));
        // The target may lie in another cycle: with the current time at 2.3 and the target at 3.6,
        // its motion is carried one start-to-stop step further.
        targetMotion = XFormMul(targetMotion, RepeatXForm(XFormRelative(start, stop),
                                                          static_cast<int32_t>(wholeTarget - wholeCur)));
    }

    // 10. The pose and the previous feet relative to the motion.
    pose.m_RootTransform = XForm{rootInMotion.t, rootInMotion.q, kUnitScale};
    // Goals change from relative to the root to relative to the motion, the frame the foot speeds
    // and the previous feet below use.
    for (HumanGoal& goal : pose.m_Goals)
        goal.m_Transform = XFormMul(rootInMotion, goal.m_Transform);
    out.leftFootX = XFormMul(prevRootInMotion, prevLeft);
    out.rightFootX = XFormMul(prevRootInMotion, prevRight);

    // 11. The motion step.
    MotionStep step = MotionStepBetween(clip, input, start, stop, previous, current, wholeCur - wholePrev, !hasMotion);

    // 12-13. The target, and the mirror.
    XForm target = XFormRelative(current, targetMotion);
    if (mirror)
    {
        // Everything up to here is in the clip's own, unmirrored space, so sampling and loop
        // correction need no mirrored variant.
        MirrorHumanPose(pose);
        MirrorXForm(step.delta);
        step.rotation = QuatMirror(step.rotation);
        MirrorXForm(target);
        MirrorXForm(targetRootInMotion);
        if (targetGoal != -1)
            MirrorGoal(targetGoalX, targetIndex >= 4 ? kHalfTurnZ : kHalfTurnY);
        // In the mirror the left foot is the right one, so the two change places before each is
        // mirrored.
        XForm left = out.leftFootX;
        out.leftFootX = out.rightFootX;
        out.rightFootX = left;
        MirrorGoal(out.leftFootX, kHalfTurnY);
        MirrorGoal(out.rightFootX, kHalfTurnY);
    }
    // The target is a chain: motion relative to current, then root in motion, then goal in root. A
    // higher index extends it by one link, and a goal's scale replaces the product's.
    if (targetIndex >= 1)
        target = XFormMul(target, targetRootInMotion);
    if (targetIndex >= 2)
    {
        target = XFormMul(target, targetGoalX);
        target.s = targetGoalX.s;
    }
    out.targetX = target;

    // 14. The step as velocities.
    out.motionX = current;
    out.deltaTime = MotionDeltaTime(clip, input);
    SetVelocityFromTranslation(out, step.delta.t);
    SetAngularVelocityFromRotation(out, step.rotation);

    // 15. Foot speeds under the stored step.
    if (out.deltaTime == 0.0f)
    {
        // Without elapsed time the speeds would divide by 0. The target and the velocities are
        // already stored by now.
        out.leftFootSpeedT = out.leftFootSpeedQ = out.rightFootSpeedT = out.rightFootSpeedQ = 0.0f;
        return;
    }
    const XForm d{step.delta.t, step.rotation, kUnitScale};
    FootSpeeds(d, pose.m_Goals[0].m_Transform, out.leftFootX, out.deltaTime, out.leftFootSpeedT, out.leftFootSpeedQ);
    FootSpeeds(d, pose.m_Goals[1].m_Transform, out.rightFootX, out.deltaTime, out.rightFootSpeedT, out.rightFootSpeedQ);
}
} // namespace movanto
