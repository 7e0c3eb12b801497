#pragma once
// For the animation runtime's tests: a small humanoid in a T-pose (left at -x, up +y, looking
// toward +z) with all 24 bones on nodes 1-24 below a root node 0, identity bone axes with
// limits of ±1 radian, feet 0.1 long, and its local, global and scratch poses.

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/Skeleton.h"

#include <array>

inline movanto::BoneAxes IdentityAxes(float length)
{
    movanto::BoneAxes axes{};
    axes.m_PreRotation = axes.m_PostRotation = movanto::QuatIdentity();
    axes.m_Sign = movanto::float4{1, 1, 1, 0};
    axes.m_LimitMin = movanto::float4{-1, -1, -1, 0};
    axes.m_LimitMax = movanto::float4{1, 1, 1, 0};
    axes.m_Length = length;
    return axes;
}

struct HumanFixture
{
    static constexpr int kNodes = movanto::kHumanBoneCount + 1;
    std::array<movanto::SkeletonNode, kNodes> nodes{};
    std::array<uint32_t, kNodes> ids{};
    std::array<movanto::BoneAxes, kNodes> axes{};
    movanto::Skeleton skeleton{};
    std::array<movanto::XForm, kNodes> referenceX{}, localX{}, globalX{}, scratchX{};
    movanto::SkeletonPose reference{}, local{}, global{}, scratch{};
    movanto::HandConstant noHand{};
    movanto::HumanConstant human{};

    HumanFixture()
    {
        using namespace movanto;
        struct Bone
        {
            int bone, parentBone; // -1: the root node
            float x, y, z;        // place relative to the parent
        };
        const Bone bones[] = {
            {kHips, -1, 0.0f, 1.0f, 0.0f},           {kLeftUpperLeg, kHips, -0.1f, 0.0f, 0.0f},
            {kRightUpperLeg, kHips, 0.1f, 0.0f, 0.0f}, {kLeftLowerLeg, kLeftUpperLeg, 0.0f, -0.45f, 0.0f},
            {kRightLowerLeg, kRightUpperLeg, 0.0f, -0.45f, 0.0f}, {kLeftFoot, kLeftLowerLeg, 0.0f, -0.45f, 0.0f},
            {kRightFoot, kRightLowerLeg, 0.0f, -0.45f, 0.0f}, {kSpine, kHips, 0.0f, 0.1f, 0.0f},
            {kChest, kSpine, 0.0f, 0.2f, 0.0f},       {kNeck, kChest, 0.0f, 0.2f, 0.0f},
            {kHead, kNeck, 0.0f, 0.1f, 0.0f},         {kLeftShoulder, kChest, -0.05f, 0.15f, 0.0f},
            {kRightShoulder, kChest, 0.05f, 0.15f, 0.0f}, {kLeftUpperArm, kLeftShoulder, -0.1f, 0.0f, 0.0f},
            {kRightUpperArm, kRightShoulder, 0.1f, 0.0f, 0.0f}, {kLeftLowerArm, kLeftUpperArm, -0.3f, 0.0f, 0.0f},
            {kRightLowerArm, kRightUpperArm, 0.3f, 0.0f, 0.0f}, {kLeftHand, kLeftLowerArm, -0.25f, 0.0f, 0.0f},
            {kRightHand, kRightLowerArm, 0.25f, 0.0f, 0.0f}, {kLeftToes, kLeftFoot, 0.0f, 0.0f, 0.1f},
            {kRightToes, kRightFoot, 0.0f, 0.0f, 0.1f}, {kLeftEye, kHead, -0.03f, 0.05f, 0.08f},
            {kRightEye, kHead, 0.03f, 0.05f, 0.08f},  {kJaw, kHead, 0.0f, 0.0f, 0.05f},
        };
        nodes[0] = SkeletonNode{-1, 0};
        axes[0] = IdentityAxes(0.0f);
        referenceX[0] = XFormIdentity();
        for (const Bone& b : bones)
        {
            const int node = b.bone + 1;
            nodes[node] = SkeletonNode{b.parentBone + 1, node};
            axes[node] = IdentityAxes(b.bone == kLeftFoot || b.bone == kRightFoot ? 0.1f : 0.0f);
            referenceX[node] = XFormIdentity();
            referenceX[node].t = float4{b.x, b.y, b.z, 0.0f};
            human.m_BoneIndex[b.bone] = node;
            human.m_BoneMass[b.bone] = 1.0f;
        }
        for (int n = 0; n < kNodes; ++n)
            ids[n] = 100u + static_cast<uint32_t>(n);
        skeleton.m_Count = kNodes;
        skeleton.m_Nodes.Set(nodes.data());
        skeleton.m_Ids.Set(ids.data());
        skeleton.m_AxesCount = kNodes;
        skeleton.m_Axes.Set(axes.data());
        localX = referenceX;
        Attach(reference, referenceX);
        Attach(local, localX);
        Attach(global, globalX);
        Attach(scratch, scratchX);
        human.m_Skeleton.Set(&skeleton);
        human.m_SkeletonPose.Set(&reference);
        human.m_LeftHand.Set(&noHand);
        human.m_RightHand.Set(&noHand);
        human.m_RootTransform = XFormIdentity();
        human.m_Scale = 1.0f;
        human.m_ArmStretch = human.m_LegStretch = 0.05f;
        human.m_ArmTwist = human.m_UpperLegTwist = 0.5f;
        human.m_ForearmTwist = human.m_LegTwist = 0.5f;
        human.m_FootHeight = 0.08f;
    }
    HumanFixture(const HumanFixture&) = delete;
    HumanFixture& operator=(const HumanFixture&) = delete;

private:
    static void Attach(movanto::SkeletonPose& pose, std::array<movanto::XForm, kNodes>& x)
    {
        pose.m_Count = kNodes;
        pose.m_Transforms.Set(x.data());
    }
};
