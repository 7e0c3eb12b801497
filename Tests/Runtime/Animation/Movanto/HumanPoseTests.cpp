/*
 * Runs the whole-pose operations on poses filled with distinct numbers, so that a value landing in
 * the wrong slot shows up. The generator gives the same pose for the same seed, so tests rebuild
 * an untouched original instead of keeping a copy. One comparer covers muscles, fingers and
 * translations, and a second adds the root and the goals. Cases that need bones use a synthetic
 * human whose bone numbers serve directly as node numbers.
 */
#include "Runtime/Animation/Movanto/ClipCurves.h"
#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MovantoAliases.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace movanto;

namespace
{
// Every value of the pose distinct and away from its reset value.
HumanPose BusyPose(float seed)
{
    HumanPose pose;
    ResetHumanPose(pose);
    float v = seed;
    // Taking off the floor keeps v in 0 to 1, so results lie between -0.5 and 0.5. Seed 0.3 gives
    // 0.3 * 1.37 + 0.11 = 0.521, hence 0.021.
    auto next = [&v]() {
        v = v * 1.37f + 0.11f;
        v -= std::floor(v);
        return v - 0.5f;
    };
    auto transform = [&]() {
        // Braced lists evaluate left to right, so the draws land in the same members on every run.
        // With w at 1 before normalising, the quaternion can't have zero length and w stays
        // positive; the scales stay between 0.5 and 1.5.
        return XForm{{next(), next(), next(), 0.0f}, QuatNormalize(float4{next(), next(), next(), 1.0f}),
                     {1.0f + next(), 1.0f + next(), 1.0f + next(), 1.0f}};
    };
    pose.m_RootTransform = transform();
    for (HumanGoal& goal : pose.m_Goals)
    {
        goal.m_Transform = transform();
        goal.m_WeightT = next();
        goal.m_HintPosition = float4{next(), next(), next(), 0.0f};
    }
    for (float& m : pose.m_Muscles)
        m = next();
    for (HandPose* hand : {&pose.m_LeftHand, &pose.m_RightHand})
        for (float& m : hand->m_FingerMuscles)
            m = next();
    for (float4& t : pose.m_Translations)
        t = float4{next(), next(), next(), 0.0f};
    return pose;
}

// The muscle and finger arrays are compared byte for byte, so 0.0 and -0.0 count as different.
// Root and goals are left out, since callers check those separately, some with a tolerance.
void ExpectSameValues(const HumanPose& a, const HumanPose& b)
{
    EXPECT_EQ(0, std::memcmp(a.m_Muscles, b.m_Muscles, sizeof(a.m_Muscles)));
    EXPECT_EQ(0, std::memcmp(a.m_LeftHand.m_FingerMuscles, b.m_LeftHand.m_FingerMuscles, sizeof(a.m_LeftHand.m_FingerMuscles)));
    EXPECT_EQ(0, std::memcmp(a.m_RightHand.m_FingerMuscles, b.m_RightHand.m_FingerMuscles, sizeof(a.m_RightHand.m_FingerMuscles)));
    for (int k = 0; k < kTranslationDoFCount; ++k)
        EXPECT_TRUE(a.m_Translations[k] == b.m_Translations[k]) << "translation value " << k;
}

// Takes no tolerance, as it serves the cases where an operation must leave the pose untouched. It
// also covers goal weights and hint positions.
void ExpectSamePose(const HumanPose& a, const HumanPose& b)
{
    ExpectSameValues(a, b);
    EXPECT_TRUE(a.m_RootTransform == b.m_RootTransform);
    for (int g = 0; g < kGoalCount; ++g)
    {
        EXPECT_TRUE(a.m_Goals[g].m_Transform == b.m_Goals[g].m_Transform) << "goal " << g;
        EXPECT_EQ(a.m_Goals[g].m_WeightT, b.m_Goals[g].m_WeightT);
        EXPECT_TRUE(a.m_Goals[g].m_HintPosition == b.m_Goals[g].m_HintPosition);
    }
}

bool IsIdentity(const XForm& x)
{
    return x == XFormIdentity();
}

// A human of all 24 bones on a skeleton of as many nodes, bone b on node b.
struct FullHuman
{
    SkeletonNode nodes[kHumanBoneCount];
    uint32_t ids[kHumanBoneCount];
    BoneAxes axes[kHumanBoneCount];
    Skeleton skeleton{};
    HumanConstant human{};

    // The skeleton and the human are given this object's own members, so a test keeps one
    // FullHuman in place for as long as it uses either.
    FullHuman()
    {
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            // A flat tree: node 0 is the root and the other nodes hang directly from it.
            nodes[b] = SkeletonNode{b == 0 ? -1 : 0, b};
            ids[b] = static_cast<uint32_t>(b);
            axes[b] = BoneAxes{};
            axes[b].m_PreRotation = axes[b].m_PostRotation = QuatIdentity();
            axes[b].m_Sign = float4{1, 1, 1, 0};
            axes[b].m_LimitMin = float4{-1, -1, -1, 0};
            axes[b].m_LimitMax = float4{1, 1, 1, 0};
            human.m_BoneIndex[b] = b;
            // Equal masses make the centre of mass depend on the bones' places alone, which the
            // symmetric-body case relies on.
            human.m_BoneMass[b] = 1.0f;
        }
        skeleton.m_Count = kHumanBoneCount;
        skeleton.m_Nodes.Set(nodes);
        skeleton.m_Ids.Set(ids);
        skeleton.m_AxesCount = kHumanBoneCount;
        skeleton.m_Axes.Set(axes);
        human.m_Skeleton.Set(&skeleton);
        human.m_RootTransform = XFormIdentity();
        human.m_Scale = 1.0f;
    }
};
} // namespace

TEST(HumanPoseOps, MirrorTwiceRestoresThePose)
{
    const HumanPose original = BusyPose(0.3f);
    HumanPose pose = original;
    MirrorHumanPose(pose);
    // Once: left and right exchanged, the sides' signs turned.
    EXPECT_EQ(pose.m_Muscles[1], -original.m_Muscles[1]);
    EXPECT_EQ(pose.m_Muscles[3], original.m_Muscles[3]);
    // A limb's muscle trades places with its opposite, 9 further on for the shoulder (34 and 43)
    // and 8 for the upper leg (18 and 26), and keeps its sign.
    EXPECT_EQ(pose.m_Muscles[34], original.m_Muscles[43]);
    EXPECT_EQ(pose.m_Muscles[26], original.m_Muscles[18]);
    EXPECT_EQ(pose.m_LeftHand.m_FingerMuscles[5], original.m_RightHand.m_FingerMuscles[5]);
    // Reflecting across the plane x = 0 negates x, and goals 0 and 1, the two feet, swap
    // transforms at the same time.
    EXPECT_EQ(pose.m_Goals[0].m_Transform.t.x, -original.m_Goals[1].m_Transform.t.x);
    EXPECT_EQ(pose.m_Goals[0].m_WeightT, original.m_Goals[0].m_WeightT) << "weights stay with their goal";
    // The same reflection turns a rotation (x, y, z, w) into (x, -y, -z, w).
    EXPECT_EQ(pose.m_RootTransform.q.y, -original.m_RootTransform.q.y);
    // Values 3 and 4 belong to the left and right upper legs, so they swap. Value 0 belongs to the
    // spine, which has no opposite side.
    EXPECT_EQ(pose.m_Translations[3].x, -original.m_Translations[4].x);
    EXPECT_EQ(pose.m_Translations[0].y, original.m_Translations[0].y);

    MirrorHumanPose(pose);
    // Swaps and sign changes undo themselves without rounding, so these values must come back
    // exactly; only the goal rotations below get a tolerance.
    ExpectSameValues(pose, original);
    for (int g = 0; g < kGoalCount; ++g)
    {
        EXPECT_TRUE(pose.m_Goals[g].m_Transform.t == original.m_Goals[g].m_Transform.t) << "goal " << g;
        ExpectSameRotation(pose.m_Goals[g].m_Transform.q, original.m_Goals[g].m_Transform.q, 1e-6f, "goal rotation");
    }
    EXPECT_TRUE(pose.m_RootTransform.t == original.m_RootTransform.t);
    EXPECT_TRUE(pose.m_RootTransform.q == original.m_RootTransform.q);
}

TEST(HumanPoseOps, CopiesAndMasks)
{
    const HumanPose source = BusyPose(0.6f);
    HumanPose copied = BusyPose(0.1f), masked = BusyPose(0.1f);
    CopyHumanPose(copied, source, false);
    CopyHumanPoseMasked(masked, source, FullHumanPoseMask());
    ExpectSameValues(masked, copied);
    EXPECT_TRUE(masked.m_Goals[2].m_Transform == source.m_Goals[2].m_Transform);
    EXPECT_EQ(masked.m_Goals[2].m_WeightT, BusyPose(0.1f).m_Goals[2].m_WeightT) << "weights are no masked part";

    HumanPose keep = BusyPose(0.1f);
    CopyHumanPose(keep, source, true);
    EXPECT_TRUE(keep.m_RootTransform == BusyPose(0.1f).m_RootTransform);

    HumanPose empty = BusyPose(0.9f);
    // A masked copy resets what the mask excludes instead of keeping the destination's old value,
    // so with no bit set the busy destination ends up reset.
    CopyHumanPoseMasked(empty, source, HumanPoseMask{{0, 0, 0}});
    EXPECT_TRUE(IsIdentity(empty.m_RootTransform));
    for (const HumanGoal& goal : empty.m_Goals)
        EXPECT_TRUE(IsIdentity(goal.m_Transform));
    HumanPose zero;
    ResetHumanPose(zero);
    ExpectSameValues(empty, zero);

    // Muscle 4 (bit 5), the right foot (bit 54), the right-hand fingers (bit 58), translation 6 (bit 65).
    const HumanPoseMask some{{1u << 5, (1u << (54 - 32)) | (1u << (58 - 32)), 1u << 1}};
    // Bit n sits in word n / 32 at place n % 32: 54 is word 1 bit 22, 65 is word 2 bit 1. Bit 0 is
    // the root, which puts muscle m at bit m + 1.
    EXPECT_FALSE(MaskHasLeftFootGoal(some));
    EXPECT_TRUE(MaskHasRightFootGoal(some));
    HumanPose part = BusyPose(0.9f);
    MaskHumanPose(part, some);
    // Kept parts are paired with an excluded neighbour (muscle 4 with 3, goal 1 with 0,
    // translation 6 with 5), so a mask read one bit off fails.
    EXPECT_EQ(part.m_Muscles[3], 0.0f);
    EXPECT_EQ(part.m_Muscles[4], BusyPose(0.9f).m_Muscles[4]);
    EXPECT_TRUE(IsIdentity(part.m_Goals[0].m_Transform));
    EXPECT_FALSE(IsIdentity(part.m_Goals[1].m_Transform));
    EXPECT_EQ(part.m_LeftHand.m_FingerMuscles[0], 0.0f);
    EXPECT_NE(part.m_RightHand.m_FingerMuscles[0], 0.0f);
    EXPECT_TRUE(part.m_Translations[5] == (float4{0, 0, 0, 0}));
    EXPECT_FALSE(part.m_Translations[6] == (float4{0, 0, 0, 0}));
}

TEST(HumanPoseOps, BlendsAndLayers)
{
    const HumanPose pose = BusyPose(0.45f);
    const HumanPose before = BusyPose(0.2f);
    HumanPose output = before;
    // Weight 0, and below a negative layer weight, must change nothing even with the full mask;
    // the next step relies on output still equalling before.
    BlendHumanPose(output, pose, FullHumanPoseMask(), 0.0f);
    ExpectSamePose(output, before);
    AddHumanPoseLayer(output, pose, FullHumanPoseMask(), -1.0f);
    ExpectSamePose(output, before);

    const HumanPoseMask rootOnly{{1, 0, 0}};
    // Unlike the masked copy, a blend leaves unselected parts at the destination's value, so goal
    // 0 and muscle 0 still match before.
    BlendHumanPose(output, pose, rootOnly, 1.0f);
    EXPECT_TRUE(output.m_RootTransform == pose.m_RootTransform) << "scale included";
    EXPECT_TRUE(output.m_Goals[0].m_Transform == before.m_Goals[0].m_Transform);
    EXPECT_EQ(output.m_Muscles[0], before.m_Muscles[0]);

    HumanPose half = before;
    BlendHumanPose(half, pose, FullHumanPoseMask(), 0.5f);
    EXPECT_FLOAT_EQ(half.m_Muscles[7], 0.5f * before.m_Muscles[7] + 0.5f * pose.m_Muscles[7]);
    ExpectNear4(half.m_Goals[3].m_Transform.s, 0.5f * (before.m_Goals[3].m_Transform.s + pose.m_Goals[3].m_Transform.s), 1e-6f);

    // A weighted sum of one pose at 0.5, finished with a weight sum of 0.5.
    HumanPose sum;
    // Accumulation runs in a fixed order: clear, add poses with their weights, then finish with
    // the sum of those weights.
    ClearHumanPoseForAccumulation(sum);
    AccumulateHumanPose(sum, pose, 0.5f);
    FinishHumanPoseBlend(sum, 0.5f);
    const float4 q = pose.m_Goals[1].m_Transform.q;
    // The weight missing from 1 goes to the identity: 0.5 is added to w before normalising, so a w
    // of 0.8 becomes 0.4 + 0.5 = 0.9. No sign change is needed, because BusyPose gives its
    // rotations a positive w.
    ExpectNear4(sum.m_Goals[1].m_Transform.q, QuatNormalize(0.5f * q + float4{0, 0, 0, 0.5f}), 1e-6f, "rotation");
    // Muscles are not divided by the weight sum; the missing half counts as zero, so 0.4 ends at
    // 0.2.
    EXPECT_FLOAT_EQ(sum.m_Muscles[51], 0.5f * pose.m_Muscles[51]);
    ExpectNear4(sum.m_RootTransform.t, 0.5f * pose.m_RootTransform.t, 1e-7f);

    // A pose less itself is the identity; added back onto a pose it gives that pose.
    HumanPose difference;
    SubtractHumanPose(difference, pose, pose);
    EXPECT_TRUE(difference.m_Muscles[10] == 0.0f && difference.m_Translations[2] == (float4{0, 0, 0, 0}));
    ExpectNear4(difference.m_Goals[2].m_Transform.t, float4{0, 0, 0, 0}, 1e-6f, "translation");
    ExpectSameRotation(difference.m_Goals[2].m_Transform.q, QuatIdentity(), 1e-6f, "rotation");
    HumanPose sumBack;
    AddHumanPose(sumBack, before, difference);
    ExpectNear4(sumBack.m_RootTransform.t, before.m_RootTransform.t, 1e-6f);
    HumanPose scaled;
    // Scaling by 0 must end at the identity rotation, not at a zero quaternion.
    ScaleHumanPose(scaled, pose, 0.0f);
    ExpectSameRotation(scaled.m_Goals[0].m_Transform.q, QuatIdentity(), 1e-7f);
    EXPECT_EQ(scaled.m_Muscles[2], 0.0f);
}

TEST(HumanPoseOps, MissingBonesPassTheirMuscles)
{
    FullHuman h;
    const HumanPose original = BusyPose(0.7f);
    struct Case
    {
        const char* name;
        int missing;
        std::vector<std::tuple<int, int, float>> moved; // (from, to, share)
    };
    // Chest and neck pass their muscles on whole, the shoulders only a share. A muscle 34 of 0.4
    // adds 0.15 * 0.4 = 0.06 to muscle 36 and still ends at 0 itself.
    const Case cases[] = {
        {"chest", kChest, {{3, 0, 1.0f}, {4, 1, 1.0f}, {5, 2, 1.0f}}},
        {"neck", kNeck, {{6, 9, 1.0f}, {7, 10, 1.0f}, {8, 11, 1.0f}}},
        {"left shoulder", kLeftShoulder, {{34, 36, 0.15f}, {35, 37, 0.28125f}}},
        {"right shoulder", kRightShoulder, {{43, 45, 0.15f}, {44, 46, 0.28125f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An index of -1 marks the bone as absent from the skeleton.
        h.human.m_BoneIndex[c.missing] = -1;
        HumanPose pose = original;
        TransferMissingBoneMuscles(h.human, pose);
        for (auto [from, to, share] : c.moved)
        {
            EXPECT_FLOAT_EQ(pose.m_Muscles[to], original.m_Muscles[to] + share * original.m_Muscles[from]);
            EXPECT_EQ(pose.m_Muscles[from], 0.0f);
        }
        EXPECT_EQ(pose.m_Muscles[20], original.m_Muscles[20]);
        // Bone b sits on node b, so this restores the human and the next case again lacks only its
        // own bone.
        h.human.m_BoneIndex[c.missing] = c.missing;
    }
}

TEST(HumanPoseOps, NameTablesAndTranslationBones)
{
    const int expected[9] = {7, 8, 9, 1, 2, 11, 12, -1, -1};
    // Runs from one below the seven translation values to one past them; both -1 and 7 must give
    // -1.
    for (int i = -1; i < 8; ++i)
        EXPECT_EQ(TranslationBoneIndex(i), i < 0 ? -1 : expected[i]) << "translation value " << i;
    EXPECT_STREQ(HumanBoneName(23), "Jaw");
    EXPECT_STREQ(MuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(PhalanxName(1), "Intermediate");
    // A quarter turn about y. The tolerance is smaller than the gap of about 2.2e-7 between
    // 0.707107 and the square root of a half, so the rounded constant itself is expected.
    ExpectNear4(GoalOrientationOffset(3), float4{0.0f, 0.707107f, 0.0f, 0.707107f}, 1e-7f);
    // The Animator's 88 name parts: fingers, phalanges, finger muscles, bones, muscles.
    EXPECT_EQ(kHumanNamePartCount, 88);
    // The groups start at 0, 5, 8, 12 and 36 and hold 5, 3, 4, 24 and 52 names. Checks near the
    // borders catch a group that is one entry too long or short.
    EXPECT_STREQ(HumanNameParts(0), "Thumb");
    EXPECT_STREQ(HumanNameParts(5), "Proximal");
    EXPECT_STREQ(HumanNameParts(11), "3 Stretched");
    EXPECT_STREQ(HumanNameParts(12), "Hips");
    EXPECT_STREQ(HumanNameParts(36), "Spine Front-Back");
    EXPECT_STREQ(HumanNameParts(87), "Right Hand In-Out");
}

TEST(HumanPoseOps, FromCurves)
{
    ClipMotionConstant clip = BlankClipMotionConstant();
    HumanPose pose = BusyPose(0.5f);
    const XForm goalBefore = pose.m_Goals[1].m_Transform;
    const float values[4] = {9.0f, 0.0f, 0.0f, 0.0f};
    // No curve is mapped yet, so the 9 must not turn up anywhere; it would if an unmapped index
    // read curve 0.
    HumanPoseFromCurves(clip, values, pose);
    EXPECT_TRUE(pose.m_RootTransform.t == (float4{0, 0, 0, 0}));
    ExpectNear4(pose.m_RootTransform.q, QuatIdentity(), 1e-6f, "root rotation");
    EXPECT_TRUE(pose.m_RootTransform.s == (float4{1, 1, 1, 1}));
    EXPECT_TRUE(pose.m_Goals[1].m_Transform.t == (float4{0, 0, 0, 0}));
    ExpectNear4(pose.m_Goals[1].m_Transform.q, QuatIdentity(), 1e-6f, "goal rotation");
    EXPECT_TRUE(pose.m_Goals[1].m_Transform.s == goalBefore.s) << "goal scales are left as they are";
    HumanPose zero;
    ResetHumanPose(zero);
    ExpectSameValues(pose, zero);

    // Curves 0 to 3 drive muscle 5, the left hand's finger value 2, translation 4's y and the
    // root's rotation w; the pairs' first values are read.
    clip.muscleCurveIndex[5] = 0;
    clip.leftHandCurveIndex[2] = 1;
    clip.tdofCurveIndex[4][1] = 2;
    clip.rootCurveIndex[6] = 3;
    // Curve c is read at pairs[2 * c], so curve 2 gives 1.5. A wrong stride would pick up one of
    // the 99s.
    const float pairs[8] = {0.25f, 99.0f, -0.5f, 99.0f, 1.5f, 99.0f, 2.0f, 99.0f};
    HumanPoseFromCurvePairs(clip, pairs, pose);
    EXPECT_EQ(pose.m_Muscles[5], 0.25f);
    EXPECT_EQ(pose.m_LeftHand.m_FingerMuscles[2], -0.5f);
    EXPECT_TRUE(pose.m_Translations[4] == (float4{0.0f, 1.5f, 0.0f, 0.0f}));
    // The mapped w of 2, with x, y and z at 0, normalises to w = 1.
    ExpectNear4(pose.m_RootTransform.q, QuatIdentity(), 1e-6f, "normalised");
}

TEST(HumanPoseOps, SkeletonRotationsBodyAndHints)
{
    FullHuman h;
    CountingAllocator heap;
    SkeletonPose* local = CreateSkeletonPose(&h.skeleton, heap);
    HumanPose pose;
    ResetHumanPose(pose);
    pose.m_Muscles[20] = 0.5f; // left upper leg, x
    pose.m_Muscles[18] = -0.25f; // left upper leg, z
    pose.m_Muscles[16] = 0.75f;  // jaw, z
    ApplyHumanPoseToSkeleton(h.human, pose, *local);
    // Within the upper leg the higher muscle number drives x and the lower one z, hence 20 in x
    // and 18 in z.
    ExpectNear4(local->m_Transforms[kLeftUpperLeg].q, AxesToRotation(h.axes[kLeftUpperLeg], float4{0.5f, 0.0f, -0.25f, 0.0f}),
                1e-7f, "upper leg");
    ExpectNear4(local->m_Transforms[kJaw].q, AxesToRotation(h.axes[kJaw], float4{0.0f, 0.0f, 0.75f, 0.0f}), 1e-7f, "jaw");
    ExpectNear4(local->m_Transforms[kHips].q, QuatIdentity(), 0.0f, "the hips take no muscle");

    // A symmetric body, left at -x, shoulders above the hips: the body rotation is the identity.
    SkeletonPose* global = CreateSkeletonPose(&h.skeleton, heap);
    const struct
    {
        int left, right;
        float x, y; // the left bone's place; the right one's mirrors it
    } bones[] = {{kHips, kHips, 0, 1},          {kLeftUpperLeg, kRightUpperLeg, -0.2f, 1},  {kLeftLowerLeg, kRightLowerLeg, -0.2f, 0.5f},
                 {kLeftFoot, kRightFoot, -0.2f, 0}, {kSpine, kSpine, 0, 1.2f},              {kChest, kChest, 0, 1.4f},
                 {kNeck, kNeck, 0, 1.6f},        {kHead, kHead, 0, 1.7f},                   {kLeftShoulder, kRightShoulder, -0.1f, 1.55f},
                 {kLeftUpperArm, kRightUpperArm, -0.25f, 1.5f}, {kLeftLowerArm, kRightLowerArm, -0.5f, 1.5f},
                 {kLeftHand, kRightHand, -0.75f, 1.5f}};
    // Centre bones name themselves as both left and right; with x at 0 both writes give the same
    // place.
    for (const auto& b : bones)
    {
        global->m_Transforms[b.left].t = float4{b.x, b.y, 0.0f, 0.0f};
        global->m_Transforms[b.right].t = float4{-b.x, b.y, 0.0f, 0.0f};
    }
    const XForm body = HumanBodyTransform(h.human, *global);
    ExpectSameRotation(body.q, QuatIdentity(), 1e-6f, "body rotation");
    // Pairs at -x and x with equal mass cancel out. The height is only bracketed, between the
    // knees at 0.5 and the arms at 1.5.
    EXPECT_NEAR(body.t.x, 0.0f, 1e-6f) << "the centre of mass of a symmetric body";
    EXPECT_GT(body.t.y, 0.5f);
    EXPECT_LT(body.t.y, 1.5f);
    // A hand's hint is its elbow; a foot's lies a quarter of the human's size behind its knee.
    ExpectNear4(GoalHintPosition(h.human, *global, 2), global->m_Transforms[kLeftLowerArm].t, 0.0f);
    // The right knee is at (0.2, 0.5) and the human's scale is 1, so y becomes 0.5 - 0.25 = 0.25.
    ExpectNear4(GoalHintPosition(h.human, *global, 1), float4{0.2f, 0.25f, 0.0f, 0.0f}, 1e-6f, "knee less up");
    // The checks above are non-fatal, so a failed one still reaches this release, which must
    // precede the count of live allocations.
    DestroySkeletonPose(local, heap);
    DestroySkeletonPose(global, heap);
    EXPECT_EQ(heap.Live(), 0);
}
