#pragma once
// The per-frame avatar steps between the value array, the skeleton poses, the human poses, the
// motion output and the avatar memory: values into skeleton poses and back, a generic
// root-motion bone's motion taken out of its curves, root motion integrated into the body with
// the foot-pivot correction, the human pose solved into the humanoid skeleton with its goals and
// IK, the human result written into the avatar skeleton, and the damping of the feet goals.
//
// Pure computation on the animator's evaluation thread; the only memory is one HumanPose on the
// stack. The human-only steps do nothing for a generic avatar. "The second human pose" is the
// output's base pose (m_HumanPoseBase) when it has one, else its human pose.

#include "Runtime/Animation/Movanto/AvatarRecords.h"
#include "Runtime/Animation/Movanto/Skeleton.h"
#include "Runtime/Animation/Movanto/ValueArray.h"

#include <cstdint>

namespace movanto
{
constexpr uint32_t kNoValueIndex = 0xFFFFFFFFu;

// Per skeleton node, its position, quaternion and scale in the value array's groups, or
// kNoValueIndex.
struct SkeletonValueIndex
{
    uint32_t m_Position;
    uint32_t m_Quaternion;
    uint32_t m_Scale;
};

// Nodes from first on whose mask entry is -1 (every node without a mask); a component without a
// value takes the default pose's.
void ValuesToSkeletonPose(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                          const SkeletonValueIndex* map, SkeletonPose& pose, const int32_t* mask, uint32_t firstNode);
// The chain from leaf up to (not including) stop, parents first; stop -1 takes the root too.
void ValuesToSkeletonChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                           const SkeletonValueIndex* map, SkeletonPose& pose, int32_t leaf, int32_t stop);
void SkeletonPoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonValueIndex* map,
                          ValueArray& values);
void SkeletonChainToValues(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonValueIndex* map,
                           ValueArray& values, int32_t leaf, int32_t stop);

// The two scratch poses are shaped like the avatar's root-motion skeleton.
void ExtractRootMotionBone(const AvatarConstant& avatar, const SkeletonValueIndex* map, const MotionOutput& motion,
                           ValueArray& values, ValueArray* startValues, ValueArray* stopValues, SkeletonPose& scratch,
                           SkeletonPose& scratchGlobal, bool withStartStop);

HumanPose& SecondHumanPose(const AvatarOutput& output);

void IntegrateHumanRootMotion(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                              AvatarWorkspace& workspace, AvatarOutput& output);
void IntegrateRootMotion(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                         AvatarWorkspace& workspace);
void SolveHumanPose(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, bool inPlace);
// With goalsFromPose each goal takes its end bone's global place and frame and its hint.
void ApplyHumanGoals(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                     bool goalsFromPose);
void WriteHumanToSkeleton(const AvatarConstant& avatar, AvatarOutput& output, AvatarMemory& memory,
                          AvatarWorkspace& workspace);
// foot 0 damps the right foot goal toward m_RightFootX, foot 1 the left toward m_LeftFootX.
void StabilizeFoot(int foot, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                   AvatarWorkspace& workspace, AvatarOutput& output);
} // namespace movanto
