/*
 * Converts root motion between transform differences and per-second velocities, and blends records
 * of it by weight. Each copy or blend first turns its flags and body mask into a MotionParts that
 * picks the fields to touch, so the calls of one blend must be given the same flags and mask. A
 * weighted sum runs in a fixed order: ResetMotionOutputForAccumulation once,
 * AddMotionOutputWeighted per input, then FinishMotionOutputBlend with the sum of the weights.
 * LerpMotionOutput needs no finishing call, since it normalises its rotations itself.
 */
#include "Runtime/Animation/Movanto/MotionOutput.h"

#include <cmath>

namespace movanto
{
namespace
{
// The seven transforms from motionX to targetX.
void SetMotionTransforms(MotionOutput& out, const XForm& x)
{
    out.motionX = out.motionStartX = out.motionStopX = out.previousRootX = x;
    out.leftFootX = out.rightFootX = out.targetX = x;
}

// Which parts of a record a blend touches, from the evaluation's flags and the body mask.
struct MotionParts
{
    bool velocities;    // velocity, angular velocity, gravity weight
    bool motion;        // motion, start and stop transforms
    bool rootAndTarget; // previous root and target transforms
    bool leftFoot;
    bool rightFoot;
    bool human; // planar weight and foot speeds
};

// Without humanoid the mask is not read, and the feet, previous root and target stay untouched.
// With it, each foot follows its own goal bit, whatever the root bit says.
MotionParts TouchedMotionParts(bool generic, bool humanoid, const HumanPoseMask& mask)
{
    const bool root = humanoid && MaskBit(mask, kMaskRootBit);
    return MotionParts{generic || root, generic, root, humanoid && MaskHasLeftFootGoal(mask),
                       humanoid && MaskHasRightFootGoal(mask), humanoid};
}

using MotionTransform = XForm MotionOutput::*;

// The touched transforms (at most seven), as fields of the record.
int TouchedTransforms(const MotionParts& parts, MotionTransform* list)
{
    // The callers' arrays hold 7 entries, the sum of the groups below (3 + 2 + 1 + 1); another
    // transform here means enlarging those arrays too.
    int n = 0;
    if (parts.motion)
    {
        list[n++] = &MotionOutput::motionX;
        list[n++] = &MotionOutput::motionStartX;
        list[n++] = &MotionOutput::motionStopX;
    }
    if (parts.rootAndTarget)
    {
        list[n++] = &MotionOutput::previousRootX;
        list[n++] = &MotionOutput::targetX;
    }
    if (parts.leftFoot)
        list[n++] = &MotionOutput::leftFootX;
    if (parts.rightFoot)
        list[n++] = &MotionOutput::rightFootX;
    return n;
}

// in, or -in when the sign bit of its dot product with the reference is set (-0 counts).
float4 AlignToSum(float4 in, float4 reference)
{
    // q and -q are the same rotation, but added with weight 0.5 each they would cancel to zero;
    // flipping one keeps the sum meaningful.
    return std::signbit(Dot4(reference, in)) ? -in : in;
}

// A NaN in the input leaves the accumulated speed.
float LargerSpeed(float acc, float in)
{
    return in > acc ? in : acc;
}

// Weights play no part here: an input blended in at 0.01 still sets the speed if its own is the
// larger.
void TakeLargerFootSpeeds(MotionOutput& acc, const MotionOutput& in)
{
    acc.leftFootSpeedT = LargerSpeed(acc.leftFootSpeedT, in.leftFootSpeedT);
    acc.leftFootSpeedQ = LargerSpeed(acc.leftFootSpeedQ, in.leftFootSpeedQ);
    acc.rightFootSpeedT = LargerSpeed(acc.rightFootSpeedT, in.rightFootSpeedT);
    acc.rightFootSpeedQ = LargerSpeed(acc.rightFootSpeedQ, in.rightFootSpeedQ);
}
} // namespace

void CreateMotionOutputRecord(MotionOutput& out)
{
    out.deltaTime = 0.0f;
    out.m_Unused = 0.0f;
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    // Of the three functions that prepare a record, this one alone writes previousMotionX, as a
    // new record has no earlier value to keep.
    out.previousMotionX = XFormIdentity();
    SetMotionTransforms(out, XFormIdentity());
    out.gravityWeight = out.planarWeight = 0.0f;
    out.leftFootSpeedT = out.leftFootSpeedQ = out.rightFootSpeedT = out.rightFootSpeedQ = 0.0f;
}

void ResetMotionOutput(MotionOutput& out)
{
    out.deltaTime = 0.0f;
    out.m_Unused = 0.0f;
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    SetMotionTransforms(out, XFormIdentity());
    out.gravityWeight = out.planarWeight = 0.0f;
}

void ResetMotionOutputForAccumulation(MotionOutput& out)
{
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    // Scale starts at 1, not 0, because AddMotionOutputWeighted adds translations and rotations
    // but never scales.
    SetMotionTransforms(out, XForm{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
    out.gravityWeight = out.planarWeight = 0.0f;
    out.leftFootSpeedT = out.leftFootSpeedQ = out.rightFootSpeedT = out.rightFootSpeedQ = 0.0f;
}

void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool hasRootMotion, bool isHuman,
                      const HumanPoseMask& mask)
{
    const MotionParts parts = TouchedMotionParts(hasRootMotion, isHuman, mask);
    if (parts.velocities)
    {
        destination.velocity = source.velocity;
        destination.angularVelocity = source.angularVelocity;
        destination.gravityWeight = source.gravityWeight;
    }
    MotionTransform list[7];
    const int n = TouchedTransforms(parts, list);
    for (int i = 0; i < n; ++i)
        destination.*list[i] = source.*list[i];
    if (parts.human)
    {
        destination.planarWeight = source.planarWeight;
        destination.leftFootSpeedT = source.leftFootSpeedT;
        destination.leftFootSpeedQ = source.leftFootSpeedQ;
        destination.rightFootSpeedT = source.rightFootSpeedT;
        destination.rightFootSpeedQ = source.rightFootSpeedQ;
    }
}

float4 TranslationDelta(const MotionOutput& out)
{
    return out.velocity * out.deltaTime;
}

float4 RotationDelta(const MotionOutput& out)
{
    // The vector's direction is the axis and its length the angle. With angular velocity (0,
    // 3.1416, 0) and a step of 0.5, theta is 1.5708, the half-angle sine and cosine are both about
    // 0.707, and the result is about (0, 0.707, 0, 0.707), a quarter turn about y. The length
    // covers all four lanes, so w has to be 0.
    const float4 r = out.angularVelocity * out.deltaTime;
    const float theta = std::sqrt(Dot4(r, r));
    if (theta == 0.0f)
        return QuatIdentity();
    float s, c;
    SinCosApprox(theta * 0.5f, s, c);
    return float4{r.x * s / theta, r.y * s / theta, r.z * s / theta, c};
}

XForm DeltaXFromVelocities(const MotionOutput& out)
{
    return XForm{TranslationDelta(out), RotationDelta(out), {1.0f, 1.0f, 1.0f, 1.0f}};
}

void SetVelocityFromTranslation(MotionOutput& out, float4 translation)
{
    if (out.deltaTime == 0.0f)
    {
        out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const float dt = out.deltaTime;
    out.velocity = float4{translation.x / dt, translation.y / dt, translation.z / dt, 0.0f};
}

void SetAngularVelocityFromRotation(MotionOutput& out, float4 q)
{
    // The angle comes from the length of xyz alone and the sign of w is never looked at, hence the
    // condition on w. For (0, 0.707, 0, 0.707) and a step of 0.5, s is 0.707, the angle about
    // 1.571 and the angular velocity about (0, 3.14, 0).
    q = QuatNormalize(q);
    const float4 v{q.x, q.y, q.z, 0.0f};
    const float s = std::sqrt(Dot3(v, v));
    const float dt = out.deltaTime;
    // Both are divisors below: s turns v into a unit axis, dt turns the angle into a rate.
    if (s == 0.0f || dt == 0.0f)
    {
        out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    // Twice the arcsine of the sine of the half angle; the normalisation can leave the sine a
    // rounding step above 1, where the arcsine has no value.
    const float angle = 2.0f * AsinApprox(std::fmin(s, 1.0f));
    const float4 r = v * (angle / s);
    out.angularVelocity = float4{r.x / dt, r.y / dt, r.z / dt, 0.0f};
}

void SetVelocitiesFromDelta(MotionOutput& out, const XForm& delta)
{
    // Both calls divide by out.deltaTime, so it must be set before this function runs.
    SetVelocityFromTranslation(out, delta.t);
    SetAngularVelocityFromRotation(out, delta.q);
}

XForm RepeatXForm(const XForm& x, int32_t count)
{
    if (count < 1)
        return XFormIdentity();
    if (count == 1)
        return x;
    // Scale is dropped so that it cannot stretch the translation of later steps. A count of 1
    // returned above keeps the scale of x.
    const XForm step{x.t, x.q, {1.0f, 1.0f, 1.0f, 1.0f}};
    XForm result = step;
    for (int32_t i = 1; i < count; ++i)
        result = XFormMul(result, step);
    return result;
}

XForm CycleDeltaX(const XForm& current, const XForm& previous, const XForm& start, const XForm& stop, uint32_t crossings)
{
    // The result is previous⁻¹ ∘ stop ∘ cycle^(crossings − 1) ∘ start⁻¹ ∘ current. Along one axis
    // without rotation, with start 0, stop 10, previous 9 and current 2, one crossing gives 10 + 2
    // − 9 = 3, and three crossings add two whole cycles for 23.
    if (crossings == 0)
        return XFormRelative(previous, current);
    const float4 cp = QuatConj(previous.q);
    const float4 cs = QuatConj(start.q);
    // The part of the cycle after its start, carried onto the stop (through whole cycles).
    float4 t = QuatRotate(cs, current.t - start.t);
    // The rotation is multiplied up from the previous end, left to right, while t grows from the
    // current end outwards; the factors do not commute, so neither order may change.
    float4 q = QuatNormalize(QuatMul(cp, stop.q));
    if (crossings >= 2)
    {
        // RepeatXForm takes a signed count; without the cap a huge value could turn negative and
        // come back as the identity.
        const int32_t whole = crossings - 1 > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(crossings - 1);
        const XForm cycle = RepeatXForm(XFormRelative(start, stop), whole);
        t = cycle.t + QuatRotate(cycle.q, t);
        q = QuatNormalize(QuatMul(q, cycle.q));
    }
    t = QuatRotate(cp, stop.t + QuatRotate(stop.q, t) - previous.t);
    q = QuatNormalize(QuatMul(q, cs));
    q = QuatNormalize(QuatMul(q, current.q));
    return XForm{t, q, {1.0f, 1.0f, 1.0f, 1.0f}};
}

void AddMotionOutputWeighted(MotionOutput& acc, const MotionOutput& in, bool generic, bool humanoid,
                             const HumanPoseMask& mask, float w)
{
    const MotionParts parts = TouchedMotionParts(generic, humanoid, mask);
    if (parts.velocities)
    {
        // Velocities stay a plain weighted sum, so inputs whose weights total 0.5 give half the
        // motion, even after FinishMotionOutputBlend.
        acc.velocity = acc.velocity + w * in.velocity;
        acc.angularVelocity = acc.angularVelocity + w * in.angularVelocity;
        acc.gravityWeight += w * in.gravityWeight;
    }
    MotionTransform list[7];
    const int n = TouchedTransforms(parts, list);
    for (int i = 0; i < n; ++i)
    {
        XForm& a = acc.*list[i];
        const XForm& x = in.*list[i];
        a.t = a.t + w * x.t;
        a.q = a.q + w * AlignToSum(x.q, a.q);
    }
    if (parts.human)
    {
        acc.planarWeight += w * in.planarWeight;
        TakeLargerFootSpeeds(acc, in);
    }
}

void FinishMotionOutputBlend(MotionOutput& acc, bool generic, bool humanoid, const HumanPoseMask& mask,
                             const float* weightSum)
{
    const MotionParts parts = TouchedMotionParts(generic, humanoid, mask);
    const float sum = *weightSum;
    // Two inputs of weight 0.25 with gravity weight 1 have summed to 0.5; dividing by 0.5 restores
    // 1. A sum of 0 skips the division and leaves the weight as it is.
    if (parts.velocities && sum > 0.0f)
        acc.gravityWeight /= sum;
    // A sum of 0.5 adds half an identity, pulling the rotation towards no turn; a sum of 1 or more
    // adds nothing and only normalises. With no input at all, the zero rotation from the reset
    // becomes the identity.
    const float missing = std::fmin(std::fmax(1.0f - sum, 0.0f), 1.0f);
    MotionTransform list[7];
    const int n = TouchedTransforms(parts, list);
    for (int i = 0; i < n; ++i)
        (acc.*list[i]).q = QuatNormalize((acc.*list[i]).q + float4{0.0f, 0.0f, 0.0f, missing});
    if (parts.human && sum > 0.0f)
        acc.planarWeight /= sum;
}

void LerpMotionOutput(MotionOutput& acc, const MotionOutput& in, bool generic, bool humanoid, const HumanPoseMask& mask,
                      float w)
{
    // Written as a negation so that a NaN weight also takes the copy. The copy replaces the foot
    // speeds outright, even with lower ones, unlike the blend below. Weights under 0 are not
    // clamped and extrapolate.
    if (!(w < 1.0f))
    {
        CopyMotionOutput(acc, in, generic, humanoid, mask);
        return;
    }
    const MotionParts parts = TouchedMotionParts(generic, humanoid, mask);
    if (parts.velocities)
    {
        acc.velocity = acc.velocity + (in.velocity - acc.velocity) * w;
        acc.angularVelocity = acc.angularVelocity + (in.angularVelocity - acc.angularVelocity) * w;
        acc.gravityWeight = acc.gravityWeight + (in.gravityWeight - acc.gravityWeight) * w;
    }
    MotionTransform list[7];
    const int n = TouchedTransforms(parts, list);
    for (int i = 0; i < n; ++i)
    {
        XForm& a = acc.*list[i];
        const XForm& x = in.*list[i];
        a.t = a.t + (x.t - a.t) * w;
        // Scale is blended here, unlike in the weighted sum, since acc already holds a complete
        // transform.
        a.s = a.s + (x.s - a.s) * w;
        // A straight blend towards the nearer of x.q and -x.q shortens the quaternion, so it is
        // normalised at once and the next call can start from a unit rotation.
        a.q = QuatNormalize(a.q + w * (AlignToSum(x.q, a.q) - a.q));
    }
    if (parts.human)
    {
        acc.planarWeight = acc.planarWeight + (in.planarWeight - acc.planarWeight) * w;
        TakeLargerFootSpeeds(acc, in);
    }
}
} // namespace movanto
