#include "Runtime/Animation/Movanto/RootMotion.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace movanto;

namespace
{
// A clip over [0, 1] whose curves each run linearly from a first value at time 0 to a second at
// time 1 (two sampled frames at one frame per second); its start and stop values are the same
// pairs. Loaded as a file's blob would be, with a cursor over all its curves.
struct LinearClip
{
    LoadedBlob<ClipMotionConstant> clip;
    CountingAllocator heap;
    ClipCursor* cursor = nullptr;

    LinearClip(ClipMotionConstant constant, const std::vector<std::pair<float, float>>& curves)
    {
        ClipCurvesSource source;
        source.sampledCurveCount = static_cast<uint32_t>(curves.size());
        source.frameCount = 2;
        source.sampleRate = 1.0f;
        std::vector<float> startStop;
        for (const auto& c : curves)
            source.samples.push_back(c.first), startStop.push_back(c.first), startStop.push_back(c.second);
        for (const auto& c : curves)
            source.samples.push_back(c.second);
        constant.startTime = 0.0f;
        constant.stopTime = 1.0f;
        const dynamic_array<uint8_t> blob = WriteClipMotionConstant(constant, source, startStop);
        clip.record = LoadClipMotionConstantBlob(blob.data(), blob.size(), clip.heap);
        EXPECT_NE(clip.record, nullptr);
        if (clip.record != nullptr)
            cursor = CreateClipCursor(*clip->curveData.Get(), ClipCurveCount(*clip), heap);
    }
    ~LinearClip()
    {
        DestroyClipCursor(cursor, heap);
        EXPECT_EQ(heap.Live(), 0);
    }
    const ClipMotionConstant& operator*() const { return *clip; }
    const ClipMotionConstant* operator->() const { return clip.record; }
};

// Curves 0-6 for one transform set: translation from a to b, rotation the turn about y from
// yawA to yawB (components interpolated, then normalised by the sampler).
std::vector<std::pair<float, float>> TransformCurves(float4 a, float4 b, float yawA = 0.0f, float yawB = 0.0f)
{
    return {{a.x, b.x},
            {a.y, b.y},
            {a.z, b.z},
            {0.0f, 0.0f},
            {std::sin(yawA * 0.5f), std::sin(yawB * 0.5f)},
            {0.0f, 0.0f},
            {std::cos(yawA * 0.5f), std::cos(yawB * 0.5f)}};
}

void UseCurves(int32_t* index, int32_t first)
{
    for (int i = 0; i < kXFormCurveCount; ++i)
        index[i] = first + i;
}

ClipEvaluationInput Input(float previousTime, float time, float speed = 1.0f)
{
    ClipEvaluationInput input{};
    input.previousTime = previousTime;
    input.time = time;
    input.speed = speed;
    input.targetTime = 1.0f;
    return input;
}

} // namespace

TEST(ClipTime, MapsNormalizedTimesIntoTheRange)
{
    // The range [2, 4].
    struct Case
    {
        bool loop;
        float t;
        bool currentNegative;
        float speed;
        float offset;
        float fraction;
        float whole;
    } cases[] = {
        {false, 1.2f, false, 1.0f, 0.0f, 1.0f, 1.0f},    // past the end: the stop
        {false, -0.3f, true, 1.0f, 0.0f, 0.0f, -0.0f},   // before the start: the start
        {false, 1.0f, false, 1.0f, 0.0f, 1.0f, 1.0f},    // exactly the end stays the stop
        {true, 1.25f, false, 1.0f, 0.0f, 0.25f, 1.0f},
        {true, 1.0f, false, 1.0f, 0.0f, 0.0f, 1.0f},     // a looping clip wraps to the start
        {true, -0.25f, true, 1.0f, 0.0f, 0.75f, -0.0f},
        {true, -0.25f, true, -1.0f, 0.0f, 0.25f, -0.0f},
        {false, 0.3f, false, -0.0f, 0.0f, 0.7f, 0.0f},   // -0.0 plays backwards
        {false, 0.3f, false, 0.0f, 0.0f, 0.3f, 0.0f},    // +0.0 does not
        {true, 0.2f, true, 1.0f, 0.0f, 1.2f, 0.0f},      // previous 0.2, current -0.3
        {true, -0.35f, true, 1.0f, 0.0f, 0.65f, -0.0f},  // previous -0.35, current -0.3
        {true, 0.9f, false, 1.0f, 0.3f, 0.2f, 1.0f},     // the cycle offset moves the wrap
        {false, 0.5f, false, 1.0f, 0.3f, 0.5f, 0.0f},    // and only the whole part otherwise
    };
    for (const Case& c : cases)
    {
        float fraction = -9.0f, whole = -9.0f;
        const ClipTime time = ComputeClipTime(c.loop, &fraction, &whole, c.currentNegative, c.t, 2.0f, 4.0f, c.offset, c.speed);
        EXPECT_NEAR(fraction, c.fraction, 1e-6f) << c.loop << " " << c.t << " " << c.speed;
        EXPECT_EQ(whole, c.whole) << c.t;
        EXPECT_NEAR(time.clipTime, 2.0f + 2.0f * c.fraction, 2e-6f) << c.t;
        EXPECT_EQ(time.duration, 2.0f);
    }
    float fraction, whole;
    EXPECT_EQ(ComputeClipTime(false, &fraction, &whole, false, 1.2f, 2.0f, 4.0f, 0.0f, 1.0f).clipTime, 4.0f);
    EXPECT_TRUE(std::isnan(ComputeClipTime(false, &fraction, &whole, false, NAN, 2.0f, 4.0f, 0.0f, 1.0f).clipTime));
}

TEST(ClipTime, TransformSetsSampleWithDefaults)
{
    // Curve 0 runs 0 -> 4, curve 1 is -2 throughout, curve 2 runs 1 -> 3.
    ClipMotionConstant constant = BlankClipMotionConstant();
    constant.rootCurveIndex[0] = 0; // root translation x
    constant.rootCurveIndex[6] = 1; // root rotation w only
    constant.goalCurveIndex[2][2] = 2;
    LinearClip clip(constant, {{0.0f, 4.0f}, {-2.0f, -2.0f}, {1.0f, 3.0f}});

    const XForm none = SampleMotionX(*clip, *clip.cursor, 0.5f);
    EXPECT_FALSE(HasMotionCurves(*clip));
    EXPECT_EQ(none.t, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    ExpectNear4(none.q, QuatIdentity(), 1e-7f, "the reciprocal square root of 1 may leave the last bit");
    EXPECT_EQ(none.s, (float4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(MotionStopX(*clip), none);

    EXPECT_TRUE(HasRootCurves(*clip));
    const XForm root = SampleRootX(*clip, *clip.cursor, 0.25f);
    EXPECT_EQ(root.t, (float4{1.0f, 0.0f, 0.0f, 0.0f}));
    ExpectNear4(root.q, float4{0.0f, 0.0f, 0.0f, -1.0f}, 1e-6f, "w alone normalises to -1");
    EXPECT_EQ(RootStartX(*clip).t.x, 0.0f);
    EXPECT_EQ(RootStopX(*clip).t.x, 4.0f);
    EXPECT_NEAR(SampleGoalX(*clip, *clip.cursor, 2, 0.5f).t.z, 2.0f, 1e-6f);
    EXPECT_EQ(SampleGoalX(*clip, *clip.cursor, 1, 0.5f).t.z, 0.0f);
}

// --- Generic root motion ---

TEST(GenericRootMotion, SpeedZeroGivesNoMotion)
{
    ClipMotionConstant constant = BlankClipMotionConstant();
    UseCurves(constant.motionCurveIndex, 0);
    LinearClip clip(constant, TransformCurves({0, 0, 0, 0}, {10, 0, 0, 0}, 0.0f, 1.0f));
    MotionOutput out = FreshMotionOutput();
    out.deltaTime = 5.0f;
    EvaluateGenericRootMotion(*clip, Input(0.2f, 0.6f, 0.0f), out, *clip.cursor);
    EXPECT_EQ(out.deltaTime, 0.0f);
    EXPECT_EQ(out.velocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.angularVelocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(out.motionX.t.x, 6.0f, 1e-5f) << "the motion transform is still written";

    // Equal times on a clip that does not loop: a zero step.
    EvaluateGenericRootMotion(*clip, Input(0.4f, 0.4f, 1.0f), out, *clip.cursor);
    EXPECT_EQ(out.velocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.angularVelocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(GenericRootMotion, LoopBoundariesJoinTheCycle)
{
    // Ten units along x per cycle; from 0.9 to 1.1 the step is 1 to the stop, then 1 from the
    // start: 2 in 0.2 s. Backwards the cycle's ends change places.
    struct Case
    {
        float previous, time, speed;
        float velocityX;
    } cases[] = {
        {0.9f, 1.1f, 1.0f, 10.0f},
        {0.9f, 1.1f, -1.0f, -10.0f}, // at 0.1 and 0.9 of the reversed cycle: 1 -> 0, then 10 -> 9
        {0.9f, 1.1f, 2.0f, 20.0f},   // the same step in half the time
        {0.9f, 3.1f, 1.0f, 22.0f / 2.2f}, // three boundaries: two whole cycles between them
        {0.2f, 0.6f, 1.0f, 10.0f},   // inside one cycle
    };
    for (const Case& c : cases)
    {
        ClipMotionConstant constant = BlankClipMotionConstant();
        UseCurves(constant.motionCurveIndex, 0);
        constant.loopCycle = 1;
        LinearClip clip(constant, TransformCurves({0, 0, 0, 0}, {10, 0, 0, 0}));
        MotionOutput out = FreshMotionOutput();
        EvaluateGenericRootMotion(*clip, Input(c.previous, c.time, c.speed), out, *clip.cursor);
        EXPECT_NEAR(out.deltaTime, (c.time - c.previous) / std::fabs(c.speed), 1e-6f) << c.previous << " " << c.speed;
        EXPECT_NEAR(out.velocity.x, c.velocityX, 2e-3f) << c.previous << " " << c.time << " " << c.speed;
        EXPECT_NEAR(TranslationDelta(out).x, c.velocityX * out.deltaTime, 1e-3f);
        EXPECT_EQ(out.motionStopX.t.x, 10.0f) << "the stored stop is not swapped";
    }
}

TEST(GenericRootMotion, OrientationOffsetTurnsAboutY)
{
    auto shaped = [](float degrees) {
        ClipMotionConstant constant = BlankClipMotionConstant();
        UseCurves(constant.rootCurveIndex, 0);
        constant.orientationOffsetY = degrees;
        LinearClip clip(constant, TransformCurves({1, 0, 0, 0}, {1, 0, 2, 0}, 0.0f, 0.5f));
        MotionOutput out = FreshMotionOutput();
        EvaluateGenericRootMotion(*clip, Input(0.0f, 0.0f), out, *clip.cursor);
        return out.motionX;
    };
    const float h = std::sqrt(0.5f);
    ExpectNear4(shaped(90.0f).q, float4{0.0f, h, 0.0f, h}, 2e-3f, "90");
    ExpectNear4(shaped(-90.0f).q, float4{0.0f, -h, 0.0f, h}, 2e-3f, "-90");
    ExpectNear4(shaped(450.0f).q, shaped(90.0f).q, 1e-6f, "450 wraps to 90");
    ExpectNear4(shaped(0.0f).q, QuatIdentity(), 1e-6f, "0");
    // The offset turns rotations only: the translation is not carried round.
    EXPECT_EQ(shaped(90.0f).t, (float4{1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(GenericRootMotion, RelativeToStartAndLevel)
{
    ClipMotionConstant constant = BlankClipMotionConstant();
    UseCurves(constant.rootCurveIndex, 0);
    constant.planarRelativeToStart = 1;
    constant.heightRelativeToStart = 1;
    constant.level = 0.5f;
    constant.rotationRelativeToStart = 1;
    LinearClip clip(constant, TransformCurves({3.3f, 1.25f, -2.7f, 0}, {5, 2, 1, 0}, 0.8f, 1.2f));
    MotionOutput out = FreshMotionOutput();
    EvaluateGenericRootMotion(*clip, Input(0.5f, 1.0f), out, *clip.cursor);
    EXPECT_EQ(out.motionStartX.t.x, 0.0f);
    EXPECT_EQ(out.motionStartX.t.z, 0.0f);
    EXPECT_EQ(out.motionStartX.t.y, 0.5f) << "the level replaces the start height";
    ExpectNear4(out.motionStartX.q, QuatIdentity(), 2e-3f, "the start rotation is removed");
    ExpectNear4(out.motionStopX.t, float4{5.0f - 3.3f, 2.0f - 1.25f + 0.5f, 1.0f + 2.7f, 0.0f}, 1e-5f, "stop");
    // The stop's turn of 1.2 rad less the start's 0.8, within the offset polynomial's error.
    ExpectSameRotation(out.motionStopX.q, AxisAngle(0.0f, 1.0f, 0.0f, 0.4f), 3e-3f, "stop rotation");
}

TEST(GenericRootMotion, FreezeOptionsZeroTheirParts)
{
    // The root walks (3, 4, 6) and turns 0.6 rad about y over the clip, and is tilted about x
    // (which the motion never takes).
    struct Case
    {
        uint8_t rotation, height, planar;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (const Case& c : cases)
    {
        ClipMotionConstant constant = BlankClipMotionConstant();
        UseCurves(constant.rootCurveIndex, 0);
        constant.freezeRotation = c.rotation;
        constant.freezeHeight = c.height;
        constant.freezePlanar = c.planar;
        std::vector<std::pair<float, float>> curves = TransformCurves({0, 0, 0, 0}, {3, 4, 6, 0}, 0.0f, 0.6f);
        curves[3] = {0.1f, 0.1f};
        LinearClip clip(constant, curves);
        MotionOutput out = FreshMotionOutput();
        EvaluateGenericRootMotion(*clip, Input(0.0f, 0.5f), out, *clip.cursor);
        ASSERT_NEAR(out.deltaTime, 0.5f, 1e-6f);
        const char* what = c.rotation ? "rotation frozen" : "rotation free";
        EXPECT_EQ(out.angularVelocity.x, 0.0f) << what;
        EXPECT_EQ(out.angularVelocity.z, 0.0f) << what;
        if (c.rotation)
            EXPECT_EQ(out.angularVelocity.y, 0.0f) << what;
        else
            EXPECT_NEAR(out.angularVelocity.y, 0.6f, 0.02f) << what; // 0.3 rad in 0.5 s
        if (c.height)
            EXPECT_EQ(out.velocity.y, 0.0f);
        else
            EXPECT_NEAR(out.velocity.y, 4.0f, 1e-4f);
        if (c.planar)
        {
            EXPECT_EQ(out.velocity.x, 0.0f);
            EXPECT_EQ(out.velocity.z, 0.0f);
        }
        else
        {
            // The step is seen from the previous motion, which has not turned yet.
            EXPECT_NEAR(out.velocity.x, 3.0f, 1e-4f);
            EXPECT_NEAR(out.velocity.z, 6.0f, 1e-4f);
        }
    }
}

TEST(GenericRootMotion, YawPartKeepsOnlyTheTurnAboutY)
{
    const float4 yaw = AxisAngle(0.0f, 1.0f, 0.0f, 0.9f);
    const float4 tilt = AxisAngle(1.0f, 0.0f, 0.0f, 0.5f);
    const float4 roll = AxisAngle(0.0f, 0.0f, 1.0f, -0.3f);
    ExpectNear4(YawPart(yaw), yaw, 1e-6f, "a turn about y");
    ExpectNear4(YawPart(tilt), QuatIdentity(), 1e-6f, "a tilt alone");
    ExpectNear4(YawPart(QuatMul(tilt, yaw)), yaw, 1e-5f, "tilted after turning");
    ExpectNear4(YawPart(QuatMul(roll, yaw)), yaw, 1e-5f, "rolled after turning");
}

TEST(GenericRootMotion, WithoutCurvesOnlyTheVelocitiesClear)
{
    LinearClip clip(BlankClipMotionConstant(), {{1.0f, 2.0f}});
    MotionOutput out = FreshMotionOutput();
    out.deltaTime = 7.0f;
    out.velocity = float4{1.0f, 1.0f, 1.0f, 0.0f};
    out.angularVelocity = float4{1.0f, 1.0f, 1.0f, 0.0f};
    out.motionX.t = float4{4.0f, 0.0f, 0.0f, 0.0f};
    out.motionStartX.t = float4{5.0f, 0.0f, 0.0f, 0.0f};
    EvaluateGenericRootMotion(*clip, Input(0.0f, 0.5f), out, *clip.cursor);
    EXPECT_EQ(out.deltaTime, 7.0f);
    EXPECT_EQ(out.velocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.angularVelocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.motionX, XFormIdentity());
    EXPECT_EQ(out.motionStartX.t.x, 5.0f);
}

// --- Humanoid root motion ---

namespace
{
// A humanoid clip over [0, 1]: root curves 0-6, goal g curves 7 + 7g to 13 + 7g, motion curves
// (when wanted) after them. Evaluates as the clip playable does: the previous motion first,
// then the curves sampled at the current clip time, then the root motion.
struct HumanClip
{
    LinearClip clip;
    HumanPose pose;
    std::vector<float> values;

    static ClipMotionConstant Constant(ClipMotionConstant c, bool withMotion)
    {
        UseCurves(c.rootCurveIndex, 0);
        for (int g = 0; g < kGoalCount; ++g)
            UseCurves(c.goalCurveIndex[g], 7 + 7 * g);
        if (withMotion)
            UseCurves(c.motionCurveIndex, 35);
        return c;
    }
    HumanClip(ClipMotionConstant c, const std::vector<std::pair<float, float>>& curves, bool withMotion)
        : clip(Constant(c, withMotion), curves)
    {
        ResetHumanPose(pose);
    }
    MotionOutput Evaluate(const ClipEvaluationInput& input)
    {
        MotionOutput out = FreshMotionOutput();
        SamplePreviousHumanMotion(*clip, input, out, *clip.cursor);
        float fraction, whole;
        const float t = ComputeClipTime(clip->loopCycle != 0, &fraction, &whole, input.time < 0.0f, input.time,
                                        clip->startTime, clip->stopTime, clip->cycleOffset, input.speed).clipTime;
        values.assign(ClipCurveCount(*clip), 0.0f);
        for (uint32_t i = 0; i < values.size(); ++i)
            values[i] = SampleClipCurve(*clip->curveData.Get(), &t, *clip.cursor, i);
        EvaluateHumanRootMotion(*clip, input, values.data(), out, pose, *clip.cursor);
        return out;
    }
};

// Root, four goals and (optionally) the motion, each transform given as its curves.
std::vector<std::pair<float, float>> HumanCurves(std::vector<std::vector<std::pair<float, float>>> sets)
{
    std::vector<std::pair<float, float>> all;
    for (const auto& set : sets)
        all.insert(all.end(), set.begin(), set.end());
    return all;
}

std::vector<std::pair<float, float>> Still(float4 t, float4 q = {0.0f, 0.0f, 0.0f, 1.0f})
{
    return {{t.x, t.x}, {t.y, t.y}, {t.z, t.z}, {q.x, q.x}, {q.y, q.y}, {q.z, q.z}, {q.w, q.w}};
}
} // namespace

TEST(HumanRootMotion, SpeedZeroStopsEverything)
{
    // The root walks 2 along z and the left foot swings 1 along x over the clip.
    HumanClip h(BlankClipMotionConstant(),
                HumanCurves({TransformCurves({0, 1, 0, 0}, {0, 1, 2, 0}), TransformCurves({0, -1, 0, 0}, {1, -1, 0, 0}),
                             Still({0.2f, -1, 0, 0}), Still({0, 0, 0, 0}), Still({0, 0, 0, 0})}),
                false);
    const MotionOutput out = h.Evaluate(Input(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(out.deltaTime, 0.0f);
    EXPECT_EQ(out.velocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.angularVelocity, (float4{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(out.leftFootSpeedT, 0.0f);
    EXPECT_EQ(out.leftFootSpeedQ, 0.0f);
    EXPECT_EQ(out.rightFootSpeedT, 0.0f);
    EXPECT_EQ(out.rightFootSpeedQ, 0.0f);

    // At speed 1 the same half second walks 1 along z (velocity 2). The left foot is planted: it
    // moves back under the root as fast as the root walks, so its speed is 0; the right one is
    // carried along at the body's speed.
    HumanClip moving(BlankClipMotionConstant(),
                     HumanCurves({TransformCurves({0, 1, 0, 0}, {0, 1, 2, 0}), TransformCurves({0, -1, 0, 0}, {0, -1, -2, 0}),
                                  Still({0.2f, -1, 0, 0}), Still({0, 0, 0, 0}), Still({0, 0, 0, 0})}),
                     false);
    const MotionOutput walk = moving.Evaluate(Input(0.0f, 0.5f, 1.0f));
    EXPECT_NEAR(walk.deltaTime, 0.5f, 1e-6f);
    ExpectNear4(walk.velocity, float4{0.0f, 0.0f, 2.0f, 0.0f}, 1e-5f, "velocity");
    EXPECT_NEAR(walk.leftFootSpeedT, 0.0f, 1e-5f);
    EXPECT_NEAR(walk.rightFootSpeedT, 2.0f, 1e-5f);
    EXPECT_NEAR(walk.leftFootSpeedQ, 0.0f, 1e-5f);
    EXPECT_EQ(walk.planarWeight, 1.0f);
    // The pose is relative to the motion, which carries the whole root here; the feet keep their
    // place below it.
    ExpectNear4(moving.pose.m_RootTransform.t, float4{0.0f, 0.0f, 0.0f, 0.0f}, 1e-5f, "root in motion");
    ExpectNear4(moving.pose.m_Goals[0].m_Transform.t, float4{0.0f, -1.0f, -1.0f, 0.0f}, 1e-5f, "left foot in motion");
}

TEST(HumanRootMotion, TargetsFollowTheStopOrTheirGoal)
{
    // Motion curves walk 4 along x; the root stands at height 1; goal 0 at (1, 2, 3) turned about
    // x, goal 1 at (5, 5, 5).
    const float4 q0 = AxisAngle(1.0f, 0.0f, 0.0f, 0.6f);
    const auto curves = HumanCurves({Still({0, 1, 0, 0}), Still({1, 2, 3, 0}, q0), Still({5, 5, 5, 0}), Still({0, 0, 0, 0}),
                                     Still({0, 0, 0, 0}), TransformCurves({0, 0, 0, 0}, {4, 0, 0, 0})});
    {
        HumanClip h(BlankClipMotionConstant(), curves, true);
        ClipEvaluationInput input = Input(0.25f, 0.5f);
        input.targetIndex = 0;
        const MotionOutput out = h.Evaluate(input);
        // relative(current (2, 0, 0), stop motion (4, 0, 0)).
        ExpectNear4(out.targetX.t, float4{2.0f, 0.0f, 0.0f, 0.0f}, 1e-5f, "target at the stop");
        ExpectNear4(out.targetX.q, QuatIdentity(), 1e-6f, "target rotation");
        ExpectNear4(out.velocity, float4{4.0f, 0.0f, 0.0f, 0.0f}, 1e-4f, "motion velocity");
    }
    for (bool mirrored : {false, true})
    {
        HumanClip h(BlankClipMotionConstant(), curves, true);
        ClipEvaluationInput input = Input(0.5f, 0.5f);
        input.targetIndex = 3; // goal 1, the right foot
        input.targetTime = 0.5f;
        input.mirror = mirrored ? 1 : 0;
        const MotionOutput out = h.Evaluate(input);
        // The target motion is the current one, (2, 0, 0); the root, at (0, 1, 0), is at
        // (-2, 1, 0) from it, and the goal is placed from the root.
        if (!mirrored)
        {
            ExpectNear4(out.targetX.t, float4{3.0f, 6.0f, 5.0f, 0.0f}, 1e-5f, "right foot");
            ExpectNear4(out.targetX.q, QuatIdentity(), 1e-6f, "right foot rotation");
        }
        else
        {
            // The left foot's goal, mirrored: x negated, rotation (x, -y, -z, w) ⊗ a half turn about y.
            // The mirrored root is at (2, 1, 0).
            ExpectNear4(out.targetX.t, float4{1.0f, 3.0f, 3.0f, 0.0f}, 1e-5f, "mirrored left foot");
            ExpectSameRotation(out.targetX.q, QuatMul(QuatMirror(q0), float4{0.0f, 1.0f, 0.0f, 0.0f}), 1e-5f,
                               "mirrored rotation");
        }
    }
}

TEST(HumanRootMotion, HeightClampsToTheLowerFoot)
{
    // No motion curves: the root stands at height 1, its feet at the given heights below it.
    struct Case
    {
        float leftY, rightY;
        float expectedHeight;
    } cases[] = {{0.5f, 0.2f, 1.0f}, {-0.4f, 0.2f, 0.6f}, {0.3f, -0.75f, 0.25f}};
    for (const Case& c : cases)
    {
        ClipMotionConstant constant = BlankClipMotionConstant();
        constant.clampHeightToFeet = 1;
        constant.startX.t = float4{0.0f, 1.0f, 0.0f, 0.0f};
        HumanClip h(constant,
                    HumanCurves({Still({0, 1, 0, 0}), Still({0, c.leftY, 0, 0}), Still({0, c.rightY, 0, 0}),
                                 Still({0, 0, 0, 0}), Still({0, 0, 0, 0})}),
                    false);
        const MotionOutput out = h.Evaluate(Input(0.25f, 0.5f));
        EXPECT_NEAR(out.motionX.t.y, c.expectedHeight, 1e-6f) << c.leftY << " " << c.rightY;
        // What the motion takes off the root is left in the pose's root.
        EXPECT_NEAR(h.pose.m_RootTransform.t.y, 1.0f - c.expectedHeight, 1e-6f);
    }
}

TEST(HumanRootMotion, FreezePlanarAndMirroredSteps)
{
    // The root walks (2, 0, 4) and turns 0.4 rad about y.
    const auto curves = HumanCurves({TransformCurves({0, 1, 0, 0}, {2, 1, 4, 0}, 0.0f, 0.4f), Still({0.1f, -1, 0, 0}),
                                     Still({-0.1f, -1, 0, 0}), Still({0, 0, 0, 0}), Still({0, 0, 0, 0})});
    {
        ClipMotionConstant constant = BlankClipMotionConstant();
        constant.freezePlanar = 1;
        HumanClip h(constant, curves, false);
        const MotionOutput out = h.Evaluate(Input(0.0f, 0.5f));
        EXPECT_EQ(out.planarWeight, 0.0f);
        EXPECT_EQ(out.velocity.x, 0.0f);
        EXPECT_EQ(out.velocity.z, 0.0f);
    }
    HumanClip plain(BlankClipMotionConstant(), curves, false);
    HumanClip mirrored(BlankClipMotionConstant(), curves, false);
    const MotionOutput a = plain.Evaluate(Input(0.0f, 0.5f));
    ClipEvaluationInput input = Input(0.0f, 0.5f);
    input.mirror = 1;
    const MotionOutput b = mirrored.Evaluate(input);
    EXPECT_NEAR(a.velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(b.velocity.x, -a.velocity.x, 1e-5f) << "the mirror walks the other way in x";
    EXPECT_NEAR(b.velocity.z, a.velocity.z, 1e-5f);
    EXPECT_NEAR(a.angularVelocity.y, 0.4f, 0.02f);
    EXPECT_NEAR(b.angularVelocity.y, -a.angularVelocity.y, 1e-5f) << "and turns the other way";
    // The feet change sides: the mirrored left foot is the right one seen in the mirror.
    EXPECT_NEAR(b.leftFootX.t.x, -a.rightFootX.t.x, 1e-5f);
    EXPECT_NEAR(b.leftFootSpeedT, a.rightFootSpeedT, 1e-5f);
}

TEST(HumanRootMotion, LoopSpreadingCarriesTheRootMismatchOverTheCycle)
{
    // The motion walks 2 along z over the cycle with the root 1 above it. The clip's delta pose
    // puts the root at the stop 0.1 higher than at the start, a mismatch of -0.1 in height that
    // spreading hands out over the cycle.
    const auto curves = HumanCurves({TransformCurves({0, 1, 0, 0}, {0, 1, 2, 0}), Still({0, -1, 0, 0}), Still({0, -1, 0, 0}),
                                     Still({0, 0, 0, 0}), Still({0, 0, 0, 0}), TransformCurves({0, 0, 0, 0}, {0, 0, 2, 0})});
    struct Case
    {
        uint8_t spread;
        float time;
        float rootHeight;
    } cases[] = {{1, 0.0f, 1.0f}, {1, 0.5f, 0.95f}, {1, 0.9f, 0.91f}, {0, 0.9f, 1.0f}};
    for (const Case& c : cases)
    {
        ClipMotionConstant constant = BlankClipMotionConstant();
        constant.loopCycle = 1;
        constant.spreadLoopDelta = c.spread;
        constant.startX.t = float4{0.0f, 1.0f, 0.0f, 0.0f};
        constant.deltaPose.m_RootTransform.t = float4{0.0f, -0.1f, -2.0f, 0.0f};
        HumanClip h(constant, curves, true);
        h.Evaluate(Input(c.time, c.time));
        ExpectNear4(h.pose.m_RootTransform.t, float4{0.0f, c.rootHeight, 0.0f, 0.0f}, 1e-5f, "root in motion");
    }
}
