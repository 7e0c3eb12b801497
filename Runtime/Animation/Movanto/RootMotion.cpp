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
    float c[kXFormCurveCount] = {};
    for (int i = 0; i < kXFormCurveCount; ++i)
        if (index[i] != -1)
            c[i] = SampleClipCurve(set, &clipTime, cursor, static_cast<uint32_t>(index[i]));
    return XFormFromComponents(index, c, XFormIdentity());
}

// pair 0 the start values, 1 the stop values.
XForm StartStopSet(const ClipMotionConstant& clip, const int32_t* index, int pair)
{
    const float* values = clip.startStopValues.Get();
    float c[kXFormCurveCount] = {};
    for (int i = 0; i < kXFormCurveCount; ++i)
        if (index[i] != -1)
            c[i] = values[static_cast<size_t>(index[i]) * 2 + static_cast<size_t>(pair)];
    return XFormFromComponents(index, c, XFormIdentity());
}

float4 QuatDivideByW(float4 q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    return float4{q.x / w, q.y / w, q.z / w, 0.0f};
}
} // namespace

// --- Clip time ---

ClipTime ComputeClipTime(bool loop, float* outCycleFraction, float* outWhole, bool currentNegative, float t,
                         float startTime, float stopTime, float offset, float speed)
{
    float whole;
    const float fraction = std::modf(t + offset, &whole);
    *outWhole = whole;
    float c = t < 0.0f ? 0.0f : t;
    if (loop)
    {
        c = fraction;
        if (currentNegative)
            c += 1.0f;
    }
    else if (c > 1.0f)
    {
        c = 1.0f;
    }
    if (std::signbit(speed))
        c = 1.0f - c;
    *outCycleFraction = c;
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
    return SampleSet(clip, cursor, clip.goalCurveIndex[goal], clipTime);
}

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
    const float4 tilt{-up.z, 0.0f, up.x, up.y + Length3(up)};
    const float4 p = QuatMul(tilt, q);
    return QuatNormalize(float4{0.0f, p.y, 0.0f, p.w});
}

float4 OffsetRotation(const ClipMotionConstant& clip, const XForm& start)
{
    const float a = clip.orientationOffsetY * 0.017453292f;
    const float shifted = std::fabs(a) + kPi;
    float b = shifted - std::trunc(shifted / 6.2831855f) * 6.2831855f - kPi;
    if (std::signbit(a))
        b = -b;
    const float h = std::fmin(std::fmax(b * 0.5f, -1.5707954f), 1.5707954f);
    float s, c;
    SinCosApprox(h, s, c);
    float4 r = QuatNormalize(float4{0.0f, s / c, 0.0f, 1.0f});
    if (clip.rotationRelativeToStart != 0)
        r = QuatNormalize(QuatMul(r, QuatConj(start.q)));
    return r;
}

float4 OffsetTranslation(const ClipMotionConstant& clip, const XForm& start)
{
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

void ShapeRootMotion(const ClipMotionConstant& clip, XForm& start, XForm& stop, XForm& previous, XForm& current)
{
    const float4 r = OffsetRotation(clip, start);
    const float4 p = OffsetTranslation(clip, start);
    for (XForm* x : {&start, &stop, &previous, &current})
    {
        x->t = x->t + p;
        x->q = QuatNormalize(QuatMul(r, x->q));
    }
    for (XForm* x : {&stop, &previous, &current})
    {
        if (clip.freezeRotation != 0)
            x->q = start.q;
        if (clip.freezeHeight != 0)
            x->t.y = start.t.y;
        if (clip.freezePlanar != 0)
        {
            x->t.x = start.t.x;
            x->t.z = start.t.z;
        }
    }
}

namespace
{
// The motion step and its rotation step (a rotation whose w is 1 before normalising).
struct MotionStep
{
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
        d = CycleDeltaX(current, previous, start, stop, static_cast<uint32_t>(std::fabs(wholeDifference)));
    }
    else if (input.previousTime == input.time)
    {
        d = XFormIdentity();
    }
    else
    {
        d = XFormRelative(previous, current);
    }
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
    if (input.speed == 0.0f)
        return 0.0f;
    return (input.time - input.previousTime) * (clip.stopTime - clip.startTime) / std::fabs(input.speed);
}
} // namespace

void EvaluateGenericRootMotion(const ClipMotionConstant& clip, const ClipEvaluationInput& input, MotionOutput& out,
                               ClipCursor& cursor)
{
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.motionX = XFormIdentity();
    const bool hasMotion = HasMotionCurves(clip);
    const bool hasRoot = HasRootCurves(clip);
    if (!hasMotion && !hasRoot)
        return;

    const bool loop = clip.loopCycle != 0;
    const float offset = clip.cycleOffset + input.cycleOffsetExtra;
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

    const MotionStep step = MotionStepBetween(clip, input, start, stop, previous, current, wholeCur - wholePrev, hasRoot);
    out.deltaTime = MotionDeltaTime(clip, input);
    SetVelocityFromTranslation(out, step.delta.t);
    SetAngularVelocityFromRotation(out, step.rotation);
}
} // namespace movanto
