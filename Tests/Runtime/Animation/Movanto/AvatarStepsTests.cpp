// The avatar steps: values into poses and back, the root-motion bone, root motion into the body
// with the foot pivot, the feet damping, and a humanoid solved and written into an avatar
// skeleton that has one node above the human's.

#include "Runtime/Animation/Movanto/AvatarSteps.h"
#include "Runtime/Animation/Movanto/HumanIK.h"
#include "Tests/Runtime/Animation/Movanto/MovantoHumanFixture.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace movanto;

namespace
{
// The fixture's humanoid under an avatar root: avatar node 0 above human node 0 (avatar node 1).
struct HumanAvatar
{
    // The tests change h.human after the constructor has run and expect the steps to use the new
    // values, so the avatar has to refer to this human and not to a copy.
    HumanFixture h;
    // One node more than the human, so human node n is avatar node n + 1 in each array here.
    static constexpr int kNodes = HumanFixture::kNodes + 1;
    SkeletonNode nodes[kNodes];
    uint32_t ids[kNodes];
    Skeleton skeleton{};
    XForm referenceX[kNodes];
    SkeletonPose reference{};
    CountingAllocator heap;
    // Owned by this struct: the constructor creates these five from the heap above and the
    // destructor gives them back. Keep a HumanAvatar a plain local, because a copy would destroy
    // the same objects again.
    AvatarConstant* avatar = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;

    HumanAvatar()
    {
        nodes[0] = SkeletonNode{-1, -1};
        ids[0] = 1;
        referenceX[0] = XFormIdentity();
        for (int n = 0; n < HumanFixture::kNodes; ++n)
        {
            // Shifting the parents by one hangs the human's root, whose parent is -1, under avatar
            // node 0; a human node with parent 2 gets parent 3.
            nodes[n + 1] = SkeletonNode{h.nodes[n].m_ParentIndex + 1, -1};
            ids[n + 1] = h.ids[n];
            referenceX[n + 1] = h.referenceX[n];
        }
        skeleton.m_Count = kNodes;
        skeleton.m_Nodes.Set(nodes);
        skeleton.m_Ids.Set(ids);
        reference.m_Count = kNodes;
        reference.m_Transforms.Set(referenceX);
        // The skeleton and the reference pose must be filled in before this call. The null
        // skeleton and the -1 stand for an avatar without a root-motion bone; the last test passes
        // both.
        avatar = CreateAvatarConstant(&skeleton, &reference, &reference, &h.human, nullptr, -1, XFormIdentity(), heap);
        input = CreateAvatarInput(heap);
        memory = CreateAvatarMemory(*avatar, heap);
        workspace = CreateAvatarWorkspace(*avatar, heap);
        output = CreateAvatarOutput(*avatar, false, true, heap);
        // With a step of one second, a speed and the distance it covers have the same number.
        input->m_DeltaTime = 1.0f;
        input->m_PivotCorrection = 1.0f;
    }
    ~HumanAvatar()
    {
        // In reverse order of creation. The avatar constant goes last because the memory,
        // workspace and output were made from it.
        DestroyAvatarOutput(output, heap);
        DestroyAvatarWorkspace(workspace, heap);
        DestroyAvatarMemory(memory, heap);
        DestroyAvatarInput(input, heap);
        DestroyAvatarConstant(avatar, heap);
        // This runs at the end of each HumanAvatar, so a test using one also checks that its
        // blocks were given back. It must come after the last Destroy call, and it has to be an
        // EXPECT because a fatal assertion cannot be used in a destructor.
        EXPECT_EQ(heap.Live(), 0);
    }
    // The human pose that the steps read and change in place. The tests put goals, muscles and
    // weights in here before a step and read the results from the same object.
    HumanPose& Second() { return *output->m_HumanPoseBase; }
    MotionOutput& Motion() { return *output->m_Motion; }
};
} // namespace

TEST(AvatarSteps, ValuesIntoPosesAndBack)
{
    // Three nodes 0 → 1 → 2; node 1 has a position and a rotation value, node 2 only a scale.
    TreeSkeletonRecords tree({-1, 0, 1}, {10, 11, 12});
    // The defaults differ from each other and from the 9s in posed, so a component shows whether
    // it was taken from the defaults, from the values, or left untouched.
    XForm defaults[3] = {Translation(1, 0, 0), Translation(2, 0, 0), Translation(3, 0, 0)};
    XForm posed[3] = {Translation(9, 9, 9), Translation(9, 9, 9), Translation(9, 9, 9)};
    SkeletonPose defaultPose{3, {}}, pose{3, {}};
    defaultPose.m_Transforms.Set(defaults);
    pose.m_Transforms.Set(posed);
    float4 positions[1] = {{0.5f, 0.0f, 0.0f, 0.0f}};
    float4 rotations[1] = {AxisAngle(0, 1, 0, 0.5f)};
    float4 scales[1] = {{2.0f, 2.0f, 2.0f, 1.0f}};
    ValueArray values{};
    values.m_PositionCount = values.m_QuaternionCount = values.m_ScaleCount = 1;
    values.m_PositionValues.Set(positions);
    values.m_QuaternionValues.Set(rotations);
    values.m_ScaleValues.Set(scales);
    // Each entry gives the position, rotation and scale index in that order. An index counts
    // within the array of its own component, so the 0 of node 1 and the 0 of node 2 do not
    // collide.
    const SkeletonValueIndex map[3] = {{kNoValueIndex, kNoValueIndex, kNoValueIndex}, {0, 0, kNoValueIndex},
                                       {kNoValueIndex, kNoValueIndex, 0}};

    // The mask takes only nodes whose entry is -1.
    const int32_t mask[3] = {-1, 0, -1};
    ValuesToSkeletonPose(3, defaultPose, values, map, pose, mask, 0);
    EXPECT_TRUE(posed[0] == defaults[0]) << "taken, no values: the default";
    EXPECT_TRUE(posed[1] == Translation(9, 9, 9)) << "excluded by the mask";
    EXPECT_TRUE(posed[2].s == scales[0] && posed[2].t == defaults[2].t) << "the scale value, the rest default";
    // Without a mask node 1 is written too. It has no scale index, so its scale comes from the
    // default pose while position and rotation come from the values.
    ValuesToSkeletonPose(3, defaultPose, values, map, pose, nullptr, 1);
    EXPECT_TRUE(posed[1].t == positions[0] && posed[1].q == rotations[0] && posed[1].s == defaults[1].s);

    // Back: only components with an index are written.
    posed[1] = Translation(4, 5, 6);
    // Unlike the 2 still held in scales, so the next two calls show which of them writes node 2.
    posed[2].s = float4{3, 3, 3, 1};
    SkeletonChainToValues(tree.skeleton, pose, map, values, 1, 0);
    EXPECT_TRUE(positions[0] == (float4{4, 5, 6, 0}));
    EXPECT_TRUE(rotations[0] == QuatIdentity());
    EXPECT_TRUE(scales[0] == scales[0] && scales[0].x == 2.0f) << "node 2 is not in the chain 1..0";
    // The whole pose this time, so node 2 is reached and its scale of 3 replaces the 2.
    SkeletonPoseToValues(tree.skeleton, pose, map, values);
    EXPECT_EQ(scales[0].x, 3.0f);
    // The chain from the leaf up to the stop node, parents first, stop excluded.
    posed[0] = posed[1] = posed[2] = Translation(0, 0, 0);
    ValuesToSkeletonChain(tree.skeleton, defaultPose, values, map, pose, 2, 0);
    EXPECT_TRUE(posed[0] == Translation(0, 0, 0)) << "the stop node stays";
    // The position value is (4, 5, 6) by now, written by SkeletonChainToValues above, and no
    // longer the initial 0.5.
    EXPECT_TRUE(posed[1].t == positions[0]);
}

// The weight runs from 0 at the left foot to 1 at the right. The expected values follow the left
// foot's share of both speeds, left / (left + right), blended in from 0.5 by the planar weight.
// For moves of 1 and 3 in two seconds the speeds are 0.5 and 1.5, and the share is 0.5 / 2 = 0.25.
// When the speeds sum to zero there is no share to take, and the weight is 0.5.
TEST(AvatarSteps, PivotMovesTowardTheSlowerFoot)
{
    const struct
    {
        float leftMoved, rightMoved, planar, deltaTime, weight;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 0.5f},   // both feet still
        {1.0f, 0.0f, 1.0f, 1.0f, 1.0f},   // the left moves: the pivot on the right foot
        {1.0f, 1.0f, 1.0f, 1.0f, 0.5f},
        {0.0f, 2.0f, 0.5f, 1.0f, 0.25f},  // 0.5 + (0 - 0.5)·0.5
        {1.0f, 3.0f, 1.0f, 2.0f, 0.25f},
        {1.0f, 0.0f, 1.0f, 0.0f, 0.5f},   // no time step: no speeds
    };
    for (const auto& c : cases)
    {
        // A new avatar for each case, because the pivot and its weight are kept in the memory and
        // would carry over into the next one.
        HumanAvatar a;
        // A foot's movement is the distance between its goal here and its place in the motion
        // output below. Only z differs, so the table's numbers are the distances.
        a.Second().m_Goals[0].m_Transform = Translation(-0.2f, 0.0f, c.leftMoved);
        a.Second().m_Goals[1].m_Transform = Translation(0.2f, 0.0f, c.rightMoved);
        a.Motion().leftFootX = Translation(-0.2f, 0.0f, 0.0f);
        a.Motion().rightFootX = Translation(0.2f, 0.0f, 0.0f);
        a.Motion().planarWeight = c.planar;
        a.Motion().deltaTime = c.deltaTime;
        IntegrateHumanRootMotion(*a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
        EXPECT_NEAR(a.memory->m_PivotWeight, c.weight, 1e-6f) << c.leftMoved << " " << c.rightMoved;
        const float4 left = a.Second().m_Goals[0].m_Transform.t, right = a.Second().m_Goals[1].m_Transform.t;
        // For the fourth case the goals are (-0.2, 0, 0) and (0.2, 0, 2), and the weight 0.25 puts
        // the pivot at (-0.1, 0, 0.5).
        ExpectNear4(a.memory->m_Pivot, left + (right - left) * c.weight, 1e-6f, "the pivot between the goals");
    }
}

TEST(AvatarSteps, PivotCorrectionAndBody)
{
    for (const bool first : {true, false})
    {
        HumanAvatar a;
        // Twice the size, so that a step at human scale can be told from the same step in the
        // avatar's space.
        a.h.human.m_Scale = 2.0f;
        a.memory->m_FirstEval = first ? 1 : 0;
        // The y of 5 is far from the feet, so a correction that kept the height would show up
        // clearly in the result.
        a.memory->m_Pivot = float4{1.0f, 5.0f, 0.5f, 0.0f};
        // The middle between the feet. They are set to x -0.2 and 0.2 below, so the midpoint is
        // the origin and the correction is half the pivot itself: (0.5, -, 0.25).
        a.memory->m_PivotWeight = 0.5f;
        a.memory->m_AvatarX = Translation(10.0f, 0.0f, 0.0f);
        a.Motion().deltaTime = 0.5f;
        a.Motion().velocity = float4{0.0f, 0.0f, 2.0f, 0.0f}; // one unit of z this step
        a.Motion().planarWeight = 1.0f;
        a.input->m_PivotCorrection = 0.5f;
        a.Motion().leftFootX = Translation(-0.2f, 0.0f, 0.0f);
        a.Motion().rightFootX = Translation(0.2f, 0.0f, 0.0f);
        IntegrateHumanRootMotion(*a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
        // Not first: the step grows by the horizontal part of (pivot − feet midpoint) · 0.5,
        // (0.5, -, 0.25); y is dropped.
        const float4 step = first ? float4{0.0f, 0.0f, 1.0f, 0.0f} : float4{0.5f, 0.0f, 1.25f, 0.0f};
        // The factor 2 is one over the time step of 0.5: the corrected step goes back into the
        // motion as a velocity, here (1, 0, 2.5).
        ExpectNear4(a.Motion().velocity, step * 2.0f, 1e-5f, first ? "first: no correction" : "corrected");
        // The body: the avatar transform followed by the step at the human's scale.
        ExpectNear4(a.workspace->m_BodyX.t, float4{10.0f, 0.0f, 0.0f, 0.0f} + step * 2.0f, 1e-5f, "body");
    }
    // The any-avatar integration moves the avatar itself.
    HumanAvatar a;
    a.h.human.m_Scale = 2.0f;
    a.memory->m_AvatarX.q = AxisAngle(0, 1, 0, kQuarterTurn);
    a.Motion().deltaTime = 1.0f;
    a.Motion().velocity = float4{0.0f, 0.0f, 1.0f, 0.0f};
    // The velocity of 1 over one second is a step of 1 along z, which the scale makes 2 and the
    // avatar's quarter turn about y lays along x. The result is read from the memory, where the
    // human version above is checked in the workspace body.
    IntegrateRootMotion(*a.avatar, *a.input, *a.output, *a.memory, *a.workspace);
    ExpectNear4(a.memory->m_AvatarX.t, float4{2.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, "z turned onto x, doubled");
}

// The goal approaches the remembered foot at a limited speed. Body and foot speed are added, and
// the sum sets the limit: 0.4 + 0.4 allows 0.8 in the second, while 0.4 + 0.7 = 1.1 is doubled to
// 2.2. The goal does not overshoot, so with only 1 to go it stops at 1. The rotation is held or
// released on its own, by the turning speed.
TEST(AvatarSteps, FeetDamping)
{
    const float4 turned = AxisAngle(0, 1, 0, 0.2f);
    const struct
    {
        bool firstEval;
        float bodyMoved;   // of the workspace body from the avatar, in one second
        // The turning speed is in radians per second: 10 degrees are about 0.175, so 0.1 lies
        // below the limit and 0.5 above it.
        float footSpeedT, footSpeedQ;
        float goalZ;
        float expectedZ;   // of the right foot goal (before the height offset)
        bool keepsRotation;
        const char* what;
    } cases[] = {
        {true, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, "first evaluation: no damping"},
        {false, 0.0f, 0.05f, 0.1f, 1.0f, 0.0f, true, "below 0.1 and 10 degrees per second: remembered"},
        {false, 0.0f, 0.5f, 0.0f, 1.0f, 0.5f, true, "at most 0.5 per second"},
        {false, 0.4f, 0.4f, 0.0f, 1.0f, 0.8f, true, "0.8 per second"},
        {false, 0.4f, 0.7f, 0.0f, 3.0f, 2.2f, true, "1.1 doubled"},
        {false, 0.4f, 0.7f, 0.0f, 1.0f, 1.0f, true, "1.1 doubled: the whole way"},
        {false, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, false, "turning fast enough: the rotation follows"},
    };
    for (const auto& c : cases)
    {
        HumanAvatar a;
        a.h.human.m_FootHeight = 0.0f; // the height offset apart
        a.input->m_StabilizeFeet = 1;
        a.memory->m_FirstEval = c.firstEval ? 1 : 0;
        // The remembered foot has no rotation and the goal is turned by 0.2, so a kept rotation is
        // the identity and a followed one is the turned goal.
        a.memory->m_RightFootX = Translation(0.2f, 0.0f, 0.0f);
        a.workspace->m_BodyX = Translation(0.0f, 0.0f, c.bodyMoved);
        a.Motion().rightFootSpeedT = c.footSpeedT;
        a.Motion().rightFootSpeedQ = c.footSpeedQ;
        a.Second().m_Goals[1].m_Transform = Translation(0.2f, 0.0f, c.goalZ);
        a.Second().m_Goals[1].m_Transform.q = turned;
        // The foot number is not the goal index: foot 0 is the right foot, whose goal is number 1,
        // and foot 1 is the left, with goal 0.
        StabilizeFoot(0, *a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
        const HumanGoal& goal = a.Second().m_Goals[1];
        // The weights are raised to full in each case, the first evaluation included, so that the
        // goal takes effect when the pose is solved.
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
        EXPECT_NEAR(goal.m_Transform.t.z, c.expectedZ, 1e-5f) << c.what;
        ExpectSameRotation(goal.m_Transform.q, c.keepsRotation ? QuatIdentity() : turned, 1e-5f, c.what);
        if (!c.firstEval)
        {
            // The next frame is damped from where the goal ended and not from where it was asked
            // to go, so both must be the same transform.
            EXPECT_TRUE(a.memory->m_RightFootX == goal.m_Transform) << "the memory moves with the goal";
        }
    }
    // The foot height moves the goal along its own z, horizontally only, by the avatar's scale.
    HumanAvatar a;
    a.h.human.m_Scale = 2.0f;
    a.h.human.m_FootHeight = 0.1f;
    // Together with the values above the offset is 0.1 · 2 · 3 = 0.6: foot height, human scale and
    // avatar scale.
    a.memory->m_AvatarX.s = float4{3.0f, 3.0f, 3.0f, 1.0f};
    a.Second().m_Goals[0].m_Transform.q = AxisAngle(1, 0, 0, -kQuarterTurn); // z turned up
    a.Second().m_Goals[1].m_Transform.q = AxisAngle(0, 1, 0, kQuarterTurn);  // z turned onto x
    StabilizeFoot(0, *a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
    StabilizeFoot(1, *a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
    ExpectNear4(a.Second().m_Goals[1].m_Transform.t, float4{0.6f, 0.0f, 0.0f, 0.0f}, 1e-6f, "right: ahead");
    ExpectNear4(a.Second().m_Goals[0].m_Transform.t, float4{0.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, "left: only up, dropped");
}

// Runs the three steps in the order they depend on each other: SolveHumanPose turns muscles and
// root into a local human pose, ApplyHumanGoals bends that pose toward the feet goals, and
// WriteHumanToSkeleton copies the result into the avatar's skeleton.
TEST(AvatarSteps, HumanSolvedIntoTheAvatar)
{
    HumanAvatar a;
    a.memory->m_AvatarX = Translation(3.0f, 0.0f, 0.0f);
    HumanPose& second = a.Second();
    ResetHumanPose(second);
    second.m_Muscles[36] = 0.5f; // the left arm
    // Set only to be cleared: this weight and the look-at weight below must be zero after the
    // solve, or the goals would be applied again later.
    second.m_Goals[2].m_WeightT = 1.0f;
    second.m_LookAtWeights = float4{0.0f, 0.0f, 1.0f, 0.0f};
    a.input->m_FeetGoals = 1;
    SolveHumanPose(*a.avatar, *a.input, *a.output, *a.memory, *a.workspace, true);
    EXPECT_EQ(second.m_Goals[2].m_WeightT, 0.0f) << "the goal weights are spent";
    EXPECT_EQ(second.m_LookAtWeights.z, 0.0f);
    EXPECT_EQ(second.m_Goals[0].m_WeightT, 1.0f) << "the feet goals are set";
    ExpectNear4(second.m_RootTransform.t, float4{3.0f, 0.0f, 0.0f, 0.0f}, 1e-6f, "the root through the avatar");

    // Goals from the pose: the left foot goal is the foot's global place before the IK.
    std::vector<XForm> before(HumanFixture::kNodes);
    SkeletonPose beforePose{HumanFixture::kNodes, {}};
    beforePose.m_Transforms.Set(before.data());
    SkeletonPose& local = *a.workspace->m_BodySkeletonPoses[0];
    // The root goes into node 0 before the global pose is computed, so that the avatar's offset of
    // 3 along x is part of the foot's place.
    local.m_Transforms[0] = second.m_RootTransform;
    // Taken before ApplyHumanGoals, which changes the local pose. Afterwards the foot's place
    // before the IK could no longer be read from it.
    SkeletonPoseToGlobal(a.h.skeleton, local, beforePose);
    ApplyHumanGoals(*a.avatar, *a.output, *a.memory, *a.workspace, true);
    const int32_t foot = a.h.human.m_BoneIndex[kLeftFoot];
    EXPECT_TRUE(a.memory->m_LeftFootX.t == before[foot].t) << "remembered for the next frame";
    EXPECT_EQ(second.m_Goals[0].m_WeightT, 0.0f);

    WriteHumanToSkeleton(*a.avatar, *a.output, *a.memory, *a.workspace);
    SkeletonPose& out = *a.output->m_SkeletonPose;
    std::vector<XForm> outGlobal(HumanAvatar::kNodes);
    SkeletonPose outGlobalPose{HumanAvatar::kNodes, {}};
    outGlobalPose.m_Transforms.Set(outGlobal.data());
    SkeletonPoseToGlobal(a.skeleton, out, outGlobalPose);
    // Used here as scratch for the global pose. This overwrites what the steps left in it, which
    // is fine once the last of them has run.
    SkeletonPose& global = *a.workspace->m_BodySkeletonPoses[1];
    // Computed from the local pose again, because the copy in before dates from ahead of the IK.
    SkeletonPoseToGlobal(a.h.skeleton, local, global);
    // Every human node lands on its avatar node where the human's global pose has it.
    for (int bone : {kHips, kLeftFoot, kLeftLowerArm, kLeftHand, kHead})
    {
        const int32_t n = a.h.human.m_BoneIndex[bone];
        ExpectNear4(outGlobal[static_cast<size_t>(n) + 1].t, global.m_Transforms[n].t, 1e-5f, HumanBoneName(bone));
    }
    const int32_t arm = a.h.human.m_BoneIndex[kLeftUpperArm];
    // Muscle 36 is the z axis of the left upper arm, so its 0.5 must come out as a turn of 0.5 on
    // that axis in the bone's own frame. The index is shifted by one for the avatar's extra node.
    ExpectNear4(out.m_Transforms[arm + 1].q, AxesToRotation(a.h.axes[arm], float4{0.0f, 0.0f, 0.5f, 0.0f}), 1e-3f,
                "the muscle's rotation on the avatar bone");
    // Node 0 carries the avatar's offset, so the human's root has to be written relative to it.
    // Otherwise the offset of 3 would count twice and the global places compared above would not
    // match.
    EXPECT_TRUE(out.m_Transforms[0] == a.memory->m_AvatarX);
}

TEST(AvatarSteps, RootMotionBoneLosesTheRootsMotion)
{
    // Avatar 0 → 1 (the root-motion bone); the root-motion chain is the same two nodes.
    TreeSkeletonRecords tree({-1, 0}, {1, 2});
    XForm referenceX[2] = {XFormIdentity(), Translation(0.0f, 1.0f, 0.0f)};
    SkeletonPose reference{2, {}};
    reference.m_Transforms.Set(referenceX);
    CountingAllocator heap;
    // The opposite of HumanAvatar: no human, but a root-motion skeleton and bone 1 as the
    // root-motion bone.
    AvatarConstant* avatar = CreateAvatarConstant(&tree.skeleton, &reference, &reference, nullptr, &tree.skeleton, 1,
                                                  XFormIdentity(), heap);
    XForm scratchX[2], scratchGlobalX[2];
    SkeletonPose scratch{2, {}}, scratchGlobal{2, {}};
    scratch.m_Transforms.Set(scratchX);
    scratchGlobal.m_Transforms.Set(scratchGlobalX);
    // The bone's position is relative to the root, so in the avatar it is at 0.5 + 2 = 2.5 along
    // x.
    float4 positions[2] = {{0.5f, 0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f, 0.0f}};
    float4 rotations[2] = {QuatIdentity(), QuatIdentity()};
    ValueArray values{};
    values.m_PositionCount = values.m_QuaternionCount = 2;
    values.m_PositionValues.Set(positions);
    values.m_QuaternionValues.Set(rotations);
    const SkeletonValueIndex map[2] = {{0, 0, kNoValueIndex}, {1, 1, kNoValueIndex}};
    MotionOutput motion = FreshMotionOutput();
    motion.motionX = Translation(1.5f, 0.0f, 0.0f);
    // Works on the values in place: the arrays above are input and output. The root's own 0.5 must
    // go into the bone before the root is reset, or the bone would lose it and end at 0.5 instead
    // of 1.
    ExtractRootMotionBone(*avatar, map, motion, values, nullptr, nullptr, scratch, scratchGlobal, false);
    ExpectNear4(positions[0], float4{0, 0, 0, 0}, 0.0f, "the root is the identity");
    // The bone stays at (2.5, 1, 0) in the avatar: seen from the motion at x 1.5, it is at x 1.
    ExpectNear4(positions[1], float4{1.0f, 1.0f, 0.0f, 0.0f}, 1e-6f, "the bone without the motion");
    DestroyAvatarConstant(avatar, heap);
    EXPECT_EQ(heap.Live(), 0);
}
