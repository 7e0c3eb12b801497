// Retargeting and IK: limbs bent, stretched and turned toward goals and hints on a three-joint
// chain, twist redistribution, the end-bone rotation with its twist handed up, and the whole
// pass (pose to skeleton, look-at, goals) on a small humanoid.

#include "Runtime/Animation/Movanto/HumanIK.h"
#include "Tests/Runtime/Animation/Movanto/MovantoHumanFixture.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace movanto;

namespace
{
// root 0 → upper 1 → middle 2 → end 3, bones of length 1 and 0.8 along x, the middle joint bent
// about z by bend radians; every node has identity axes.
struct Limb
{
    SkeletonNode nodes[4] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}};
    uint32_t ids[4] = {0, 1, 2, 3};
    BoneAxes axes[4];
    Skeleton skeleton{};
    XForm localX[4], globalX[4];
    SkeletonPose local{}, global{};

    explicit Limb(float bend)
    {
        for (BoneAxes& a : axes)
            a = IdentityAxes(0.0f);
        skeleton.m_Count = 4;
        skeleton.m_Nodes.Set(nodes);
        skeleton.m_Ids.Set(ids);
        skeleton.m_AxesCount = 4;
        skeleton.m_Axes.Set(axes);
        for (XForm& x : localX)
            x = XFormIdentity();
        localX[2].t = float4{1.0f, 0.0f, 0.0f, 0.0f};
        localX[3].t = float4{0.8f, 0.0f, 0.0f, 0.0f};
        localX[2].q = AxisAngle(0, 0, 1, bend);
        local.m_Count = global.m_Count = 4;
        local.m_Transforms.Set(localX);
        global.m_Transforms.Set(globalX);
        SkeletonPoseToGlobal(skeleton, local, global);
    }
    float4 End() const { return globalX[3].t; }
};

bool Finite(const XForm& x)
{
    for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace

TEST(HumanIK, TwoBoneReachesFoldsAndStretches)
{
    const struct
    {
        float4 goal;
        float4 expectedEnd; // where the end joint lands
        const char* what;
    } cases[] = {
        {{1.2f, 0.6f, 0.0f, 0.0f}, {1.2f, 0.6f, 0.0f, 0.0f}, "reachable in the bend plane"},
        {{0.5f, 0.4f, 0.9f, 0.0f}, {0.5f, 0.4f, 0.9f, 0.0f}, "reachable out of the plane"},
        {{0.0f, -1.5f, 0.0f, 0.0f}, {0.0f, -1.5f, 0.0f, 0.0f}, "reachable behind"},
        // Beyond 1 + 0.8: straight toward the goal.
        {{3.0f, 4.0f, 0.0f, 0.0f}, {1.8f * 0.6f, 1.8f * 0.8f, 0.0f, 0.0f}, "out of reach"},
        // Nearer than 1 - 0.8: folded completely toward it.
        {{0.1f, 0.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f, 0.0f}, "too near"},
    };
    for (const auto& c : cases)
    {
        Limb limb(0.6f);
        TwoBoneIK(limb.skeleton, 1, 2, 3, Translation(c.goal.x, c.goal.y, c.goal.z), 1.0f, limb.local, limb.global);
        ExpectNear4(limb.End(), c.expectedEnd, 1.8e-3f, c.what);
        // The bones keep their lengths.
        EXPECT_NEAR(Length3(limb.globalX[2].t - limb.globalX[1].t), 1.0f, 1e-5f) << c.what;
        EXPECT_NEAR(Length3(limb.globalX[3].t - limb.globalX[2].t), 0.8f, 1e-5f) << c.what;
    }
}

TEST(HumanIK, TwoBoneWeights)
{
    const XForm goal = Translation(0.2f, 1.1f, 0.3f);
    {
        Limb limb(0.6f);
        const float4 qu = limb.localX[1].q, qm = limb.localX[2].q;
        TwoBoneIK(limb.skeleton, 1, 2, 3, goal, 0.0f, limb.local, limb.global);
        ExpectNear4(limb.localX[1].q, qu, 1e-6f, "weight 0: the upper rotation is back");
        ExpectNear4(limb.localX[2].q, qm, 1e-6f, "weight 0: the pre-shaped middle rotation is back");
    }
    // In between the upper bone eases out: it keeps (1 - w)^4 of its old rotation, so at 0.5 it
    // is close to where full weight takes it, the bend exactly halfway.
    Limb half(0.6f), full(0.6f);
    TwoBoneIK(half.skeleton, 1, 2, 3, goal, 0.5f, half.local, half.global);
    TwoBoneIK(full.skeleton, 1, 2, 3, goal, 1.0f, full.local, full.global);
    const float4 start = Limb(0.6f).localX[1].q;
    const float upperMoved = 1.0f - std::fabs(Dot4(half.localX[1].q, start));
    const float upperFull = 1.0f - std::fabs(Dot4(full.localX[1].q, start));
    EXPECT_GT(upperMoved, 0.8f * upperFull);
    EXPECT_LT(Length3(half.End() - goal.t), 0.5f) << "near the goal";
    EXPECT_GT(Length3(half.End() - goal.t), 1e-2f) << "but not on it";
}

TEST(HumanIK, DegenerateLimbsStayAsTheyWere)
{
    const struct
    {
        float bend;
        XForm goal;
        const char* what;
    } cases[] = {
        {0.6f, Translation(0.0f, 0.0f, 0.0f), "goal exactly at the upper joint"},
        {0.0f, Translation(0.5f, 0.5f, 0.0f), "exactly straight limb"},
    };
    for (const auto& c : cases)
    {
        Limb limb(c.bend);
        const Limb before(c.bend);
        TwoBoneIK(limb.skeleton, 1, 2, 3, c.goal, 1.0f, limb.local, limb.global);
        for (int n = 0; n < 4; ++n)
        {
            EXPECT_TRUE(Finite(limb.localX[n])) << c.what;
            ExpectNear4(limb.localX[n].q, before.localX[n].q, 1e-6f, c.what);
            ExpectNear4(limb.globalX[n].t, before.globalX[n].t, 1e-6f, c.what);
        }
    }
}

TEST(HumanIK, StretchGrowsOnlyNearFullLength)
{
    const struct
    {
        float reach; // of the limb's length 1.8
        float factor;
    } cases[] = {{0.75f, 1.0f}, {0.8f, 1.0f}, {1.1f, 1.1125f}, {1.0f, 1.0f + 0.2f * 0.25f}, {2.0f, 1.2f}};
    for (const auto& c : cases)
    {
        Limb limb(0.0f);
        LimbStretch(limb.skeleton, 1, 2, 3, float4{1.8f * c.reach, 0.0f, 0.0f, 0.0f}, 0.2f, limb.local, limb.global);
        EXPECT_NEAR(limb.localX[2].t.x, 1.0f * c.factor, 1e-6f) << c.reach;
        EXPECT_NEAR(limb.localX[3].t.x, 0.8f * c.factor, 1e-6f) << c.reach;
    }
}

TEST(HumanIK, HintTurnsTheBendPlane)
{
    // The middle joint bent toward +y; the hint lies toward +z.
    Limb limb(0.9f);
    const float4 endBefore = limb.End();
    LimbHint(limb.skeleton, 1, 2, 3, float4{0.5f, 0.0f, 2.0f, 0.0f}, 1.0f, 0.05f, limb.local, limb.global);
    ExpectNear4(limb.End(), endBefore, 1e-5f, "the end joint does not move");
    // The middle joint's offset from the upper-end line points where the hint's does: in the
    // half-plane through the line and the hint.
    const float4 hint{0.5f, 0.0f, 2.0f, 0.0f};
    const float4 n = Normalize3(limb.End());
    const float4 middle = limb.globalX[2].t;
    const float4 off = middle - n * Dot3(middle, n);
    ExpectNear4(Normalize3(off), Normalize3(hint - n * Dot3(hint, n)), 1e-5f, "the middle joint toward the hint");
    EXPECT_NEAR(Length3(off), std::sin(0.9f) * 0.8f / Length3(limb.End()), 1e-5f) << "as far from the line as before";

    // Nearly straight (the middle joint within 5 % of the limb's length from the line): nothing.
    for (float bend : {0.0f, 0.05f})
    {
        Limb straight(bend);
        const Limb before(bend);
        LimbHint(straight.skeleton, 1, 2, 3, float4{0.5f, 0.0f, 2.0f, 0.0f}, 1.0f, 0.05f, straight.local, straight.global);
        ExpectNear4(straight.localX[1].q, before.localX[1].q, 0.0f, "straight");
    }
}

TEST(HumanIK, TwistMovesIntoTheBoneAbove)
{
    const struct
    {
        float factor;
    } cases[] = {{1.0f}, {0.5f}, {0.0f}};
    for (const auto& c : cases)
    {
        HumanFixture h;
        XForm* l = h.localX.data();
        const int32_t arm = h.human.m_BoneIndex[kLeftLowerArm], hand = h.human.m_BoneIndex[kLeftHand];
        // A lower arm twisted about its length axis (x) and bent, the hand turned.
        l[arm].q = AxesToRotation(h.axes[arm], float4{0.6f, 0.0f, 0.4f, 0.0f});
        l[hand].q = AxisAngle(0.3f, 0.2f, 0.9f, 0.7f);
        SkeletonPoseToGlobal(h.skeleton, h.local, h.global);
        const XForm armBefore = h.globalX[arm], handBefore = h.globalX[hand];
        const float twistBefore = ToAxes(h.skeleton, h.local, arm).x;

        TwistSolve(h.human, h.local, h.scratch, kLeftLowerArm, kLeftHand, c.factor);
        SkeletonPoseToGlobal(h.skeleton, h.local, h.global);
        ExpectSameRotation(h.globalX[hand].q, handBefore.q, 1e-4f, "the hand keeps its orientation");
        ExpectNear4(QuatRotate(h.globalX[arm].q, float4{1, 0, 0, 0}), QuatRotate(armBefore.q, float4{1, 0, 0, 0}), 1e-4f,
                    "the length axis stays");
        EXPECT_NEAR(ToAxes(h.skeleton, h.local, arm).x, c.factor * twistBefore, 0.03f) << c.factor;
        if (c.factor == 1.0f)
            ExpectSameRotation(h.globalX[arm].q, armBefore.q, 2e-4f, "factor 1 changes nothing");
    }
}

TEST(HumanIK, EndBoneRotationHandsItsTwistUp)
{
    HumanFixture h;
    SkeletonPoseToGlobal(h.skeleton, h.local, h.global);
    const int32_t forearm = h.human.m_BoneIndex[kRightLowerArm], hand = h.human.m_BoneIndex[kRightHand];
    const float4 wanted = QuatNormalize(QuatMul(AxisAngle(1, 0, 0, 0.8f), AxisAngle(0, 0, 1, 0.3f)));
    const float4 forearmAxis = QuatRotate(h.globalX[forearm].q, float4{1, 0, 0, 0});
    SetEndBoneRotation(h.human, wanted, 3, h.local, h.global, h.scratch);
    SkeletonPoseToGlobal(h.skeleton, h.local, h.global);
    ExpectSameRotation(h.globalX[hand].q, wanted, 1e-4f, "the hand takes the rotation");
    ExpectNear4(QuatRotate(h.globalX[forearm].q, float4{1, 0, 0, 0}), forearmAxis, 1e-4f, "the forearm only twists");
    EXPECT_NEAR(ToAxes(h.skeleton, h.local, hand).x, 0.0f, 1e-3f) << "the hand's twist went to the forearm";
    EXPECT_GT(std::fabs(ToAxes(h.skeleton, h.local, forearm).x), 0.3f);

    // Below the threshold nothing moves.
    HumanFixture still;
    SkeletonPoseToGlobal(still.skeleton, still.local, still.global);
    const XForm before = still.localX[forearm];
    TransferEndTwist(still.human, still.local, still.scratch, kRightLowerArm, kRightHand, 1, 0.05f);
    EXPECT_TRUE(still.localX[forearm] == before);
}

TEST(HumanIK, PoseToSkeletonCarriesRootGoalsAndMuscles)
{
    HumanFixture h;
    h.human.m_Scale = 2.0f;
    HumanPose pose, source, output;
    ResetHumanPose(pose);
    ResetHumanPose(source);
    pose.m_RootTransform.t = float4{0.5f, 0.25f, 0.0f, 0.0f};
    pose.m_Goals[0].m_Transform.t = float4{0.1f, 0.0f, 0.2f, 0.0f};
    pose.m_Goals[0].m_WeightT = 0.75f;
    pose.m_Goals[2].m_Transform.t = float4{-0.3f, 0.6f, 0.0f, 0.0f};
    pose.m_Muscles[36] = 0.5f; // left arm down-up
    XForm body = XFormIdentity();
    body.t = float4{1.0f, 0.0f, 0.0f, 0.0f};
    body.q = AxisAngle(0, 1, 0, kQuarterTurn);

    HumanPoseToSkeletonPose(h.human, pose, nullptr, body, output, h.local, h.global);
    // (1, 0, 0) + turn a quarter about y of 2 · (0.5, 0.25, 0) = (1, 0.5, -1).
    ExpectNear4(output.m_RootTransform.t, float4{1.0f, 0.5f, -1.0f, 0.0f}, 1e-6f, "root through the body");
    ExpectSameRotation(output.m_RootTransform.q, body.q, 1e-6f);
    ExpectNear4(h.localX[0].t, output.m_RootTransform.t, 0.0f, "node 0 carries the root");
    // The foot goal moves back along its own x axis (turned to -z) by the foot's length 0.1.
    ExpectNear4(output.m_Goals[0].m_Transform.t, float4{1.4f, 0.0f, -0.2f + 0.1f, 0.0f}, 1e-6f, "foot goal");
    EXPECT_EQ(output.m_Goals[0].m_WeightT, 0.75f);
    ExpectNear4(output.m_Goals[2].m_Transform.t, float4{1.0f, 1.2f, 0.6f, 0.0f}, 1e-6f, "a hand goal keeps its place");
    const int32_t arm = h.human.m_BoneIndex[kLeftUpperArm];
    ExpectNear4(h.localX[arm].q, AxesToRotation(h.axes[arm], float4{0.0f, 0.0f, 0.5f, 0.0f}), 1e-7f, "muscle to rotation");
    // The hips relative to the body frame: the reference body is symmetric about x = 0 and
    // upright, so the hips sit on the frame's vertical line, unturned, below its centre.
    HumanPose rest;
    ResetHumanPose(rest);
    HumanPoseToSkeletonPose(h.human, rest, nullptr, body, output, h.local, h.global);
    const int32_t hips = h.human.m_BoneIndex[kHips];
    EXPECT_NEAR(h.localX[hips].t.x, 0.0f, 1e-6f);
    EXPECT_LT(h.localX[hips].t.y, 0.0f);
    EXPECT_GT(h.localX[hips].t.y, -0.5f);
    ExpectSameRotation(h.localX[hips].q, QuatIdentity(), 1e-6f);

    // A source pose brings its own goals and muscles; weights stay the pose's.
    source.m_Goals[2].m_Transform.t = float4{0.0f, 0.5f, 0.0f, 0.0f};
    source.m_Muscles[36] = -0.25f;
    HumanPoseToSkeletonPose(h.human, pose, &source, XFormIdentity(), output, h.local, h.global);
    ExpectNear4(output.m_Goals[2].m_Transform.t, float4{0.0f, 1.0f, 0.0f, 0.0f}, 1e-6f, "goal from the source");
    EXPECT_EQ(output.m_Muscles[36], -0.25f);
    EXPECT_EQ(output.m_Goals[0].m_WeightT, 0.75f);
    ExpectNear4(h.localX[arm].q, AxesToRotation(h.axes[arm], float4{0.0f, 0.0f, -0.25f, 0.0f}), 1e-7f, "source muscles");
}

TEST(HumanIK, TranslationValuesMoveTheirBones)
{
    HumanFixture h;
    h.human.m_HasTranslationDoF = 1;
    h.human.m_Scale = 2.0f;
    HumanPose pose, output;
    ResetHumanPose(pose);
    pose.m_Translations[1] = float4{0.0f, 0.05f, 0.0f, 0.0f}; // the chest, relative to the spine
    pose.m_Translations[5] = float4{0.1f, 0.0f, 0.0f, 0.0f};  // the left shoulder, relative to the chest
    HumanPoseToSkeletonPose(h.human, pose, nullptr, XFormIdentity(), output, h.local, h.global);
    const int32_t chest = h.human.m_BoneIndex[kChest], shoulder = h.human.m_BoneIndex[kLeftShoulder];
    ExpectNear4(h.localX[chest].t, h.referenceX[chest].t + float4{0.0f, 0.1f, 0.0f, 0.0f}, 1e-6f, "chest");
    ExpectNear4(h.localX[shoulder].t, h.referenceX[shoulder].t + float4{0.2f, 0.0f, 0.0f, 0.0f}, 1e-6f, "shoulder");
    const int32_t spine = h.human.m_BoneIndex[kSpine];
    ExpectNear4(h.localX[spine].t, h.referenceX[spine].t, 0.0f, "a value of 0 moves nothing");
}

TEST(HumanIK, GoalsAndLookAtOnTheHumanoid)
{
    HumanFixture h;
    // Elbow and knee a little bent: a straight limb has no bend plane.
    h.localX[h.human.m_BoneIndex[kLeftLowerArm]].q = AxisAngle(0, 0, 1, -0.4f);
    h.localX[h.human.m_BoneIndex[kRightLowerLeg]].q = AxisAngle(0, 0, 1, 0.4f);
    SkeletonPoseToGlobal(h.skeleton, h.local, h.global);
    HumanPose pose;
    ResetHumanPose(pose);
    const int32_t hand = h.human.m_BoneIndex[kLeftHand], foot = h.human.m_BoneIndex[kRightFoot];
    const int32_t head = h.human.m_BoneIndex[kHead];
    pose.m_Goals[2].m_Transform.t = float4{-0.45f, 1.25f, 0.3f, 0.0f};
    pose.m_Goals[2].m_Transform.q = AxisAngle(0, 0, 1, 0.5f);
    pose.m_Goals[2].m_WeightT = pose.m_Goals[2].m_WeightR = 1.0f;
    pose.m_Goals[1].m_Transform.t = float4{0.2f, 0.2f, 0.25f, 0.0f};
    pose.m_Goals[1].m_WeightT = 1.0f;
    pose.m_LookAtPosition = float4{0.0f, -2.0f, 3.0f, 0.0f};
    pose.m_LookAtWeights = float4{0.0f, 0.0f, 1.0f, 0.0f};
    HumanIK(h.human, pose, h.local, h.global, h.scratch);
    SkeletonPoseToGlobal(h.skeleton, h.local, h.global);
    ExpectNear4(h.globalX[hand].t, pose.m_Goals[2].m_Transform.t, 2e-3f, "the hand on its goal");
    ExpectSameRotation(h.globalX[hand].q, pose.m_Goals[2].m_Transform.q, 1e-3f, "and turned as it");
    ExpectNear4(h.globalX[foot].t, pose.m_Goals[1].m_Transform.t, 2e-3f, "the foot on its goal");
    // The head (looking along -y of its frame) now looks at the target from between the eyes.
    const float4 eye = h.globalX[head].t +
                       QuatRotate(h.globalX[head].q, (h.referenceX[h.human.m_BoneIndex[kLeftEye]].t +
                                                      h.referenceX[h.human.m_BoneIndex[kRightEye]].t) *
                                                         0.5f);
    const float4 look = QuatRotate(h.globalX[head].q, float4{0.0f, -1.0f, 0.0f, 0.0f});
    ExpectNear4(look, Normalize3(pose.m_LookAtPosition - eye), 1e-2f, "the head looks at the target");
}

TEST(HumanIK, LookAtRotationIsWeighted)
{
    XForm bone = XFormIdentity();
    // Looking along -y from the origin at a target on +x: a quarter turn about z.
    const float4 full = LookAtRotation(bone, float4{0, 0, 0, 0}, QuatIdentity(), float4{0, 1, 0, 0}, float4{2, 0, 0, 0}, 1.0f);
    ExpectSameRotation(full, AxisAngle(0, 0, 1, kQuarterTurn), 1e-6f, "full weight");
    const float4 none = LookAtRotation(bone, float4{0, 0, 0, 0}, QuatIdentity(), float4{0, 1, 0, 0}, float4{2, 0, 0, 0}, 0.0f);
    ExpectNear4(none, QuatIdentity(), 1e-7f, "weight 0");
    const float4 half = LookAtRotation(bone, float4{0, 0, 0, 0}, QuatIdentity(), float4{0, 1, 0, 0}, float4{2, 0, 0, 0}, 0.5f);
    // (0, 0, 0.5 sin 45°, cos 45°) normalised.
    ExpectSameRotation(half, QuatNormalize(float4{0, 0, 0.5f * 0.70710678f, 0.70710678f}), 1e-6f, "half");
}
