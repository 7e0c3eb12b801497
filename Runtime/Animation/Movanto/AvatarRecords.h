#pragma once
// The avatar's constant blob and the per-animator avatar records: the input of one evaluation,
// the memory carried from frame to frame (a blob with a serialized form), the workspace and the
// output, and the buffers one playable evaluation writes.
//
// Created and destroyed through the caller's allocator, together when the animator binds and in
// reverse order when it unbinds; a record never owns its constant. The workspace and outputs are
// per-animator and never written into blobs, so they hold plain pointers. Threads: the
// animator's evaluation thread; one animator's records are touched by one thread at a time.

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MotionOutput.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"
#include "Runtime/Animation/Movanto/Skeleton.h"
#include "Runtime/Animation/Movanto/ValueArray.h"

#include <cstddef>
#include <cstdint>

namespace movanto
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose; // reference pose
    OffsetPtr<SkeletonPose> m_DefaultPose;        // for nodes nothing animates
    uint32_t m_NodeIdCount;
    OffsetPtr<uint32_t> m_NodeIds; // name hashes of the nodes, for the avatar root search
    OffsetPtr<HumanConstant> m_Human; // null for a generic avatar
    uint32_t m_HumanToAvatarCount;
    OffsetPtr<int32_t> m_HumanToAvatar; // per human skeleton node, the avatar node with its id
    uint32_t m_AvatarToHumanCount;
    OffsetPtr<int32_t> m_AvatarToHuman; // per avatar node, the human skeleton node or -1
    int32_t m_RootMotionBoneIndex;      // -1 for none
    XForm m_RootMotionBoneTransform;
    OffsetPtr<Skeleton> m_RootMotionSkeleton; // the chain from the root to the root-motion node
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionIndexCount;
    OffsetPtr<int32_t> m_RootMotionIndices; // per root-motion node, the avatar node
};
static_assert(offsetof(AvatarConstant, m_RootMotionBoneTransform) == 144);
static_assert(sizeof(AvatarConstant) == 256);

// Human when it has a human whose skeleton has a node; every human-only step tests exactly this.
bool IsHuman(const AvatarConstant& avatar);

struct AvatarInput
{
    float m_DeltaTime;
    int32_t m_TargetIndex;   // -1; clamped to 0..5 for the clip evaluation
    float m_TargetTime;      // the target's normalized time
    float m_PivotCorrection; // scales the foot-pivot correction
    uint8_t m_StabilizeFeet;
    uint8_t m_RetargetFlag;
    uint8_t m_LinearVelocityBlending;
    uint8_t m_FeetGoals;
};

struct alignas(16) AvatarMemory
{
    XForm m_AvatarX;
    XForm m_LeftFootX;
    XForm m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight;
    uint8_t m_FirstEval;
    uint8_t m_SkeletonPoseOutputReady; // the output's skeleton pose is already global
};
static_assert(sizeof(AvatarMemory) == 176);

struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_BodySkeletonPoses[3]; // shaped like the human's skeleton; null when generic
    XForm m_BodyX;
    uint8_t m_GoalsFromPose;
    uint8_t m_IK;
};

// The value array and mask are attached by the animator's binding step, which owns them.
struct AvatarOutput
{
    ValueArray* m_Values;
    ValueArrayMask* m_ValuesMask;
    SkeletonPose* m_SkeletonPose; // shaped like the avatar skeleton
    MotionOutput* m_Motion;
    HumanPose* m_HumanPose;
    HumanPose* m_HumanPoseBase;
};

struct PlayableEvaluationOutput
{
    ValueArray* m_Values;
    ValueArrayMask* m_ValuesMask;
    MotionOutput* m_Motion;
    HumanPose* m_HumanPose;
    HumanPose* m_HumanPoseBase;
};

AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* defaultPose, const HumanConstant* human,
                                     const Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const XForm& rootMotionBoneTransform, memory::Allocator& allocator);
// Frees the three index arrays, then the record (the skeletons and poses are not its own).
void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, bool applyRootMotion,
                                 memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

PlayableEvaluationOutput* CreatePlayableEvaluationOutput(const ValueArrayConstant& constant, bool hasRootMotion, bool isHuman,
                                                         bool noSecondPose, memory::Allocator& allocator);
// Back to the contents CreatePlayableEvaluationOutput gives, for an output kept between evaluations.
void ResetPlayableEvaluationOutput(PlayableEvaluationOutput& output);
void DestroyPlayableEvaluationOutput(PlayableEvaluationOutput* output, memory::Allocator& allocator);
void CopyPlayableEvaluationOutput(PlayableEvaluationOutput& destination, const PlayableEvaluationOutput& source,
                                  bool hasRootMotion, bool isHuman, const HumanPoseMask& mask);
} // namespace movanto
