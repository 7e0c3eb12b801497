#include "Runtime/Animation/Movanto/MotionOutput.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace movanto;

namespace
{
XForm Make(float4 t, float4 q, float4 s = {1.0f, 1.0f, 1.0f, 1.0f})
{
    return XForm{t, q, s};
}

void ExpectXFormNear(const XForm& actual, const XForm& expected, float tolerance, const char* what)
{
    ExpectNear4(actual.t, expected.t, tolerance, what);
    ExpectSameRotation(actual.q, expected.q, tolerance, what);
    ExpectNear4(actual.s, expected.s, tolerance, what);
}

HumanPoseMask MaskWith(std::initializer_list<int> bits)
{
    HumanPoseMask mask{{0u, 0u, 0u}};
    for (int bit : bits)
        mask.m_Words[bit / 32] |= 1u << (bit % 32);
    return mask;
}
} // namespace

TEST(MotionDeltas, AZeroTimeStepGivesZeroVelocities)
{
    MotionOutput out = FreshMotionOutput();
    out.velocity = float4{7.0f, 7.0f, 7.0f, 0.0f};
    out.angularVelocity = float4{7.0f, 7.0f, 7.0f, 0.0f};
    out.deltaTime = 0.0f;
    SetVelocitiesFromDelta(out, Make({1.0f, 2.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.velocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.angularVelocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    out.velocity = float4{5.0f, 1.0f, 2.0f, 0.0f};
    EXPECT_EQ(TranslationDelta(out), (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(RotationDelta(out), QuatIdentity());
}

TEST(MotionDeltas, RotationChangesBecomeAngularVelocities)
{
    // The arcsine polynomial gives 2 · 1.57046 for a half turn, not pi, and is steep next to 1,
    // where the normalisation's last bit moves it by about 1e-3; elsewhere it is within about
    // 2e-3 rad of the angle.
    struct Case
    {
        float4 change;
        float deltaTime;
        float4 expected;
        float tolerance;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
        {{0.0f, 1.0f, 0.0f, 0.0f}, 1.0f, {0.0f, 3.14092f, 0.0f, 0.0f}, 1e-3f},
        {{0.0f, 1.0f, 0.0f, 0.0f}, 2.0f, {0.0f, 1.57046f, 0.0f, 0.0f}, 5e-4f},
        // Not normalised on the way in: (0, 0, 2, 2) is a quarter turn about z.
        {{0.0f, 0.0f, 2.0f, 2.0f}, 0.5f, {0.0f, 0.0f, kQuarterTurn / 0.5f, 0.0f}, 2e-3f},
        {AxisAngle(1.0f, 0.0f, 0.0f, 0.4f), 0.25f, {1.6f, 0.0f, 0.0f, 0.0f}, 2e-3f / 0.25f},
    };
    for (const Case& c : cases)
    {
        MotionOutput out = FreshMotionOutput();
        out.deltaTime = c.deltaTime;
        SetAngularVelocityFromRotation(out, c.change);
        ExpectNear4(out.angularVelocity, c.expected, c.tolerance);
    }
}

TEST(MotionDeltas, VelocitiesTurnBackIntoTheDelta)
{
    struct Case
    {
        float4 axis;
        float angle;
        float deltaTime;
    } cases[] = {
        {{0.0f, 1.0f, 0.0f, 0.0f}, 0.3f, 1.0f / 30.0f},
        {{0.6f, 0.0f, 0.8f, 0.0f}, 1.2f, 0.5f},
        {{0.0f, 0.0f, 1.0f, 0.0f}, 2.9f, 2.0f},
        {{0.48f, 0.6f, 0.64f, 0.0f}, 0.01f, 0.1f},
    };
    for (const Case& c : cases)
    {
        MotionOutput out = FreshMotionOutput();
        out.deltaTime = c.deltaTime;
        const float4 q = AxisAngle(c.axis.x, c.axis.y, c.axis.z, c.angle);
        const float4 t{0.5f, -1.0f, 2.0f, 0.0f};
        SetVelocitiesFromDelta(out, Make(t, q));
        ExpectNear4(out.velocity, t * (1.0f / c.deltaTime), 1e-3f, "velocity");
        ExpectNear4(out.angularVelocity, c.axis * (c.angle / c.deltaTime), 2e-3f / c.deltaTime, "angular velocity");
        const XForm delta = DeltaXFromVelocities(out);
        ExpectNear4(delta.t, t, 1e-5f, "translation back");
        ExpectSameRotation(delta.q, q, 2e-3f, "rotation back");
        EXPECT_EQ(delta.s, (float4{1.0f, 1.0f, 1.0f, 1.0f}));
    }
}

TEST(MotionDeltas, RepeatComposesCopiesWithUnitScale)
{
    // A step of one unit along x, then a quarter turn about y; its scale of 2 takes no part.
    const XForm step = Make({1.0f, 0.0f, 0.0f, 0.0f}, AxisAngle(0.0f, 1.0f, 0.0f, kQuarterTurn), {2.0f, 2.0f, 2.0f, 1.0f});
    EXPECT_EQ(RepeatXForm(step, 0), XFormIdentity());
    EXPECT_EQ(RepeatXForm(step, -3), XFormIdentity());
    EXPECT_EQ(RepeatXForm(step, 1), step);
    // The quarter turn about y takes x to -z: two steps end at (1, 0, -1), three at (0, 0, -1).
    ExpectXFormNear(RepeatXForm(step, 2), Make({1.0f, 0.0f, -1.0f, 0.0f}, AxisAngle(0.0f, 1.0f, 0.0f, 2.0f * kQuarterTurn)),
                    1e-5f, "two");
    ExpectXFormNear(RepeatXForm(step, 3), Make({0.0f, 0.0f, -1.0f, 0.0f}, AxisAngle(0.0f, 1.0f, 0.0f, 3.0f * kQuarterTurn)),
                    1e-5f, "three");
    ExpectXFormNear(RepeatXForm(step, 4), Make({0.0f, 0.0f, 0.0f, 0.0f}, QuatIdentity()), 1e-5f, "four");
}

TEST(MotionDeltas, LoopCrossingsAddWholeCycles)
{
    // A cycle that walks 10 along x; the step goes from 9 (one before the stop) to 1 (one after
    // the start), with the given number of boundaries between them.
    const XForm start = Translation(0.0f, 0.0f, 0.0f);
    const XForm stop = Translation(10.0f, 0.0f, 0.0f);
    const XForm previous = Translation(9.0f, 0.0f, 0.0f);
    const XForm current = Translation(1.0f, 0.0f, 0.0f);
    struct Case
    {
        uint32_t crossings;
        float expectedX;
    } cases[] = {{0, -8.0f}, {1, 2.0f}, {2, 12.0f}, {3, 22.0f}, {5, 42.0f}};
    for (const Case& c : cases)
    {
        const XForm d = CycleDeltaX(current, previous, start, stop, c.crossings);
        ExpectXFormNear(d, Translation(c.expectedX, 0.0f, 0.0f), 1e-4f, "crossings");
    }
    EXPECT_EQ(CycleDeltaX(previous, previous, start, stop, 0).t, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    ExpectSameRotation(CycleDeltaX(previous, previous, start, stop, 0).q, QuatIdentity(), 1e-6f);
}

TEST(MotionDeltas, LoopCrossingsCarryTheCycleRotation)
{
    // A cycle that steps one along x and turns a quarter about y. From the stop to the start
    // with two boundaries between them the motion is exactly one whole cycle.
    const XForm start = Make({0.0f, 0.0f, 0.0f, 0.0f}, QuatIdentity());
    const XForm stop = Make({1.0f, 0.0f, 0.0f, 0.0f}, AxisAngle(0.0f, 1.0f, 0.0f, kQuarterTurn));
    ExpectXFormNear(CycleDeltaX(start, stop, start, stop, 2), stop, 1e-5f, "one cycle");
    // One boundary from the start: the whole cycle to the stop, then half a step and half the
    // turn carried onto the stop (the half step along x turned to -z by the stop's quarter turn).
    const XForm current = Make({0.5f, 0.0f, 0.0f, 0.0f}, AxisAngle(0.0f, 1.0f, 0.0f, kQuarterTurn * 0.5f));
    ExpectXFormNear(CycleDeltaX(current, start, start, stop, 1),
                    Make({1.0f, 0.0f, -0.5f, 0.0f}, AxisAngle(0.0f, 1.0f, 0.0f, kQuarterTurn * 1.5f)), 1e-5f, "half");
    // Seen from the stop itself the same step is just the part after the start.
    ExpectXFormNear(CycleDeltaX(current, stop, start, stop, 1), current, 1e-5f, "from the stop");
}

// --- Blending ---

TEST(MotionBlending, FootSpeedsTakeTheLargerWhateverTheWeights)
{
    const HumanPoseMask full = FullHumanPoseMask();
    MotionOutput a = FreshMotionOutput(), b = FreshMotionOutput();
    a.leftFootSpeedT = 2.0f, a.leftFootSpeedQ = 5.0f, a.rightFootSpeedT = 2.0f, a.rightFootSpeedQ = 0.5f;
    b.leftFootSpeedT = 5.0f, b.leftFootSpeedQ = 2.0f, b.rightFootSpeedT = NAN, b.rightFootSpeedQ = 0.25f;
    MotionOutput acc;
    ResetMotionOutputForAccumulation(acc);
    AddMotionOutputWeighted(acc, a, false, true, full, 0.9f);
    AddMotionOutputWeighted(acc, b, false, true, full, 0.1f);
    EXPECT_EQ(acc.leftFootSpeedT, 5.0f);
    EXPECT_EQ(acc.leftFootSpeedQ, 5.0f);
    EXPECT_EQ(acc.rightFootSpeedT, 2.0f); // a NaN leaves the sum
    EXPECT_EQ(acc.rightFootSpeedQ, 0.5f);
    for (float w : {0.0f, 0.3f, 0.99f})
    {
        MotionOutput lerp = a;
        LerpMotionOutput(lerp, b, false, true, full, w);
        EXPECT_EQ(lerp.leftFootSpeedT, 5.0f) << w;
        EXPECT_EQ(lerp.leftFootSpeedQ, 5.0f) << w;
    }
}

TEST(MotionBlending, AMissingWeightFillsWithTheIdentity)
{
    const HumanPoseMask full = FullHumanPoseMask();
    MotionOutput in = FreshMotionOutput();
    in.velocity = float4{4.0f, 0.0f, -8.0f, 0.0f};
    in.angularVelocity = float4{0.0f, 2.0f, 0.0f, 0.0f};
    in.gravityWeight = 0.5f;
    in.motionX = Make({8.0f, 0.0f, 0.0f, 0.0f}, AxisAngle(0.0f, 1.0f, 0.0f, kQuarterTurn));
    MotionOutput acc;
    ResetMotionOutputForAccumulation(acc);
    AddMotionOutputWeighted(acc, in, true, false, full, 0.25f);
    const float sum = 0.25f;
    FinishMotionOutputBlend(acc, true, false, full, &sum);
    ExpectNear4(acc.velocity, float4{1.0f, 0.0f, -2.0f, 0.0f}, 1e-6f, "velocity");
    ExpectNear4(acc.angularVelocity, float4{0.0f, 0.5f, 0.0f, 0.0f}, 1e-6f, "angular velocity");
    ExpectNear4(acc.motionX.t, float4{2.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, "translation");
    // 0.25 · (0, 0.7071, 0, 0.7071) + (0, 0, 0, 0.75), normalised.
    ExpectNear4(acc.motionX.q, float4{0.0f, 0.187364f, 0.0f, 0.982290f}, 2e-5f, "rotation");
    EXPECT_FLOAT_EQ(acc.gravityWeight, 0.5f);
    // Rotations that took no input finish as the identity.
    ExpectNear4(acc.motionStartX.q, QuatIdentity(), 1e-6f, "start");

    // A sum of 0 leaves the weights undivided.
    MotionOutput empty;
    ResetMotionOutputForAccumulation(empty);
    empty.gravityWeight = 0.0f;
    const float zero = 0.0f;
    FinishMotionOutputBlend(empty, true, true, full, &zero);
    EXPECT_EQ(empty.gravityWeight, 0.0f);
    EXPECT_EQ(empty.planarWeight, 0.0f);
    ExpectNear4(empty.targetX.q, QuatIdentity(), 1e-6f, "empty");
}

TEST(MotionBlending, OppositeSignsOfOneRotationAddUp)
{
    const float4 q = QuatNormalize(float4{0.2f, -0.5f, 0.1f, 0.8f});
    MotionOutput a = FreshMotionOutput(), b = FreshMotionOutput();
    a.motionX.q = q;
    b.motionX.q = -q;
    a.previousRootX.q = q;
    b.previousRootX.q = -q;
    MotionOutput acc;
    ResetMotionOutputForAccumulation(acc);
    const HumanPoseMask full = FullHumanPoseMask();
    AddMotionOutputWeighted(acc, a, true, true, full, 0.5f);
    AddMotionOutputWeighted(acc, b, true, true, full, 0.5f);
    const float sum = 1.0f;
    FinishMotionOutputBlend(acc, true, true, full, &sum);
    ExpectNear4(acc.motionX.q, q, 1e-6f, "motion");
    ExpectNear4(acc.previousRootX.q, q, 1e-6f, "previous root");

    // The interpolation aligns the same way: halfway from q to -q stays q.
    MotionOutput lerp = a;
    LerpMotionOutput(lerp, b, true, false, full, 0.5f);
    ExpectNear4(lerp.motionX.q, q, 1e-6f, "lerp");
}

TEST(MotionBlending, TheMaskAndFlagsChooseTheFields)
{
    MotionOutput in = FreshMotionOutput();
    in.velocity = float4{1.0f, 2.0f, 3.0f, 0.0f};
    in.angularVelocity = float4{0.0f, 1.0f, 0.0f, 0.0f};
    in.gravityWeight = 1.0f;
    in.planarWeight = 1.0f;
    in.leftFootSpeedT = 3.0f;
    const XForm moved = Make({1.0f, 1.0f, 1.0f, 0.0f}, AxisAngle(1.0f, 0.0f, 0.0f, 0.5f), {2.0f, 2.0f, 2.0f, 1.0f});
    in.motionX = in.previousRootX = in.targetX = in.leftFootX = in.rightFootX = moved;

    MotionOutput before = FreshMotionOutput();
    before.velocity = float4{-5.0f, -5.0f, -5.0f, 0.0f};
    before.gravityWeight = 0.25f;
    before.previousRootX = before.targetX = before.rightFootX = before.motionX =
        Make({-3.0f, 0.0f, 0.0f, 0.0f}, QuatIdentity());

    // Humanoid with the root bit clear and only the left-foot goal bit set.
    const HumanPoseMask leftFootOnly = MaskWith({kMaskFirstGoalBit});
    for (int op = 0; op < 2; ++op)
    {
        MotionOutput acc = before;
        if (op == 0)
            AddMotionOutputWeighted(acc, in, false, true, leftFootOnly, 0.5f);
        else
            LerpMotionOutput(acc, in, false, true, leftFootOnly, 0.5f);
        const float sum = 0.5f;
        FinishMotionOutputBlend(acc, false, true, leftFootOnly, &sum);
        EXPECT_EQ(acc.velocity, before.velocity) << op;
        EXPECT_EQ(acc.angularVelocity, before.angularVelocity) << op;
        EXPECT_EQ(acc.gravityWeight, before.gravityWeight) << op;
        EXPECT_EQ(acc.previousRootX, before.previousRootX) << op;
        EXPECT_EQ(acc.targetX, before.targetX) << op;
        EXPECT_EQ(acc.rightFootX, before.rightFootX) << op;
        EXPECT_EQ(acc.motionX, before.motionX) << op; // not generic
        EXPECT_NE(acc.leftFootX.t, before.leftFootX.t) << op;
        EXPECT_EQ(acc.leftFootSpeedT, 3.0f) << op;
        EXPECT_NE(acc.planarWeight, before.planarWeight) << op;
    }

    // Neither flag: nothing at all changes.
    MotionOutput acc = before;
    const float sum = 0.5f;
    AddMotionOutputWeighted(acc, in, false, false, FullHumanPoseMask(), 1.0f);
    LerpMotionOutput(acc, in, false, false, FullHumanPoseMask(), 0.5f);
    LerpMotionOutput(acc, in, false, false, FullHumanPoseMask(), 1.0f);
    FinishMotionOutputBlend(acc, false, false, FullHumanPoseMask(), &sum);
    EXPECT_EQ(std::memcmp(&acc, &before, sizeof acc), 0);
}

TEST(MotionBlending, InterpolationMovesByTheWeightAndCopiesAtOne)
{
    const HumanPoseMask full = FullHumanPoseMask();
    MotionOutput in = FreshMotionOutput();
    in.velocity = float4{4.0f, 0.0f, 0.0f, 0.0f};
    in.motionX = Make({4.0f, 0.0f, 0.0f, 0.0f}, AxisAngle(0.0f, 0.0f, 1.0f, 1.0f), {3.0f, 3.0f, 3.0f, 1.0f});
    MotionOutput acc = FreshMotionOutput();
    LerpMotionOutput(acc, in, true, false, full, 0.25f);
    ExpectNear4(acc.velocity, float4{1.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, "velocity");
    ExpectNear4(acc.motionX.t, float4{1.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, "translation");
    ExpectNear4(acc.motionX.s, float4{1.5f, 1.5f, 1.5f, 1.0f}, 1e-6f, "scale");
    // nlerp of the identity towards a 1 rad turn by 0.25.
    const float4 expected = QuatNormalize(QuatIdentity() + 0.25f * (AxisAngle(0.0f, 0.0f, 1.0f, 1.0f) - QuatIdentity()));
    ExpectNear4(acc.motionX.q, expected, 1e-6f, "rotation");

    MotionOutput copy = FreshMotionOutput();
    LerpMotionOutput(copy, in, true, false, full, 1.0f);
    EXPECT_EQ(copy.motionX, in.motionX);
    MotionOutput nan = FreshMotionOutput();
    LerpMotionOutput(nan, in, true, false, full, NAN);
    EXPECT_EQ(nan.motionX, in.motionX);
}
