#pragma once
// For the animation runtime's tests: the writer's small humanoid in a T-pose (TPoseHumanoid: all
// 24 bones on nodes 1-24 below a root node 0, identity bone axes with limits of ±1 radian, feet
// 0.1 long) with its local, global and scratch poses.

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/Skeleton.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <array>

struct HumanFixture : TPoseHumanoid
{
    std::array<movanto::XForm, kNodes> localX{}, globalX{}, scratchX{};
    movanto::SkeletonPose local{}, global{}, scratch{};

    HumanFixture()
    {
        localX = referenceX;
        Attach(local, localX);
        Attach(global, globalX);
        Attach(scratch, scratchX);
    }

private:
    static void Attach(movanto::SkeletonPose& pose, std::array<movanto::XForm, kNodes>& x)
    {
        pose.m_Count = kNodes;
        pose.m_Transforms.Set(x.data());
    }
};
