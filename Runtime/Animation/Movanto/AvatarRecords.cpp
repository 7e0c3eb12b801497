/*
 * Builds, resets, copies and frees the avatar records of one animator, and builds an avatar
 * constant that refers to skeletons and poses it is given. Records come zeroed from the caller's
 * allocator, so a part that is not needed stays null and the creation code sets only what must not
 * be zero. IsHuman helps decide which buffers exist, and the avatar steps make the same test
 * before they use them. A record that cannot be allocated gives null, while a failed index array,
 * motion or human pose stays null inside its record. Destroying takes the same allocator and frees
 * the parts before the record that points to them.
 */
#include "Runtime/Animation/Movanto/AvatarRecords.h"

#include <cstring>

namespace movanto
{
namespace
{
// The clearing is what makes unset pointers, counts and flags in the records start as null and 0;
// the destroy functions depend on it for parts that were never created.
void* AllocateCleared(memory::Allocator& allocator, size_t size, size_t alignment)
{
    void* block = allocator.Allocate(size, alignment);
    if (block != nullptr)
        std::memset(block, 0, size);
    return block;
}

// A count of 0 gives null without touching the allocator. The entries start as 0, which is a valid
// node index and not "none", so the caller has to fill the whole array.
int32_t* AllocateIndexArray(memory::Allocator& allocator, uint32_t count)
{
    return count == 0 ? nullptr : static_cast<int32_t*>(AllocateCleared(allocator, sizeof(int32_t) * count, 4));
}

// The block is not cleared here: CreateMotionOutputRecord gives it its starting contents, the same
// call that ResetPlayableEvaluationOutput uses later.
MotionOutput* NewMotionOutput(memory::Allocator& allocator)
{
    auto* motion = static_cast<MotionOutput*>(allocator.Allocate(sizeof(MotionOutput), 16));
    if (motion != nullptr)
        CreateMotionOutputRecord(*motion);
    return motion;
}

HumanPose* NewHumanPose(memory::Allocator& allocator)
{
    auto* pose = static_cast<HumanPose*>(allocator.Allocate(sizeof(HumanPose), 16));
    if (pose != nullptr)
        ResetHumanPose(*pose);
    return pose;
}

void FreeIfSet(memory::Allocator& allocator, void* block)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}
} // namespace

// After a true answer the human and its skeleton can be dereferenced without further tests, as
// CreateAvatarWorkspace does. A human whose skeleton has no nodes counts as generic.
bool IsHuman(const AvatarConstant& avatar)
{
    const HumanConstant* human = avatar.m_Human.Get();
    if (human == nullptr)
        return false;
    const Skeleton* skeleton = human->m_Skeleton.Get();
    return skeleton != nullptr && skeleton->m_Count > 0;
}

AvatarConstant* CreateAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                     const SkeletonPose* defaultPose, const HumanConstant* human,
                                     const Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const XForm& rootMotionBoneTransform, memory::Allocator& allocator)
{
    auto* avatar = static_cast<AvatarConstant*>(AllocateCleared(allocator, sizeof(AvatarConstant), 16));
    if (avatar == nullptr)
        return nullptr;
    // A record never owns its constant: the pointers only refer to the given records.
    avatar->m_AvatarSkeleton.Set(const_cast<Skeleton*>(skeleton));
    // The casts only satisfy the pointer type. The skeletons, poses and human must outlive the
    // record, and DestroyAvatarConstant leaves them alone.
    avatar->m_AvatarSkeletonPose.Set(const_cast<SkeletonPose*>(skeletonPose));
    avatar->m_DefaultPose.Set(const_cast<SkeletonPose*>(defaultPose));
    avatar->m_Human.Set(const_cast<HumanConstant*>(human));
    avatar->m_RootMotionSkeleton.Set(const_cast<Skeleton*>(rootMotionSkeleton));
    avatar->m_RootMotionBoneIndex = rootMotionBoneIndex;
    avatar->m_RootMotionBoneTransform = rootMotionBoneTransform;

    const uint32_t avatarNodes = skeleton != nullptr ? skeleton->m_Count : 0;
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    // The test is for a human skeleton and not IsHuman, so a skeleton with 0 nodes also takes this
    // branch: toAvatar is then null with count 0. The root-motion map below is built only without
    // a human skeleton.
    if (humanSkeleton != nullptr)
    {
        const uint32_t humanNodes = humanSkeleton->m_Count;
        int32_t* toAvatar = AllocateIndexArray(allocator, humanNodes);
        int32_t* toHuman = AllocateIndexArray(allocator, avatarNodes);
        if (toAvatar != nullptr)
        {
            // Without an avatar skeleton no human node has a counterpart. Filling every byte with
            // 0xFF makes each 32-bit entry -1, the mark for no node.
            if (skeleton != nullptr)
                BuildSkeletonIndexMap(toAvatar, *humanSkeleton, *skeleton);
            else
                std::memset(toAvatar, 0xFF, sizeof(int32_t) * humanNodes);
        }
        // The inverse is built from the finished forward map, so it must come second. When there
        // is no forward map the count passed is 0. For example, human node 2 on avatar node 7 is
        // toAvatar[2] = 7 and toHuman[7] = 2.
        if (toHuman != nullptr)
            InvertIndexMap(toHuman, avatarNodes, toAvatar, toAvatar != nullptr ? humanNodes : 0);
        // Each count drops to 0 when its array is null, so a loop bounded by the count never reads
        // a missing array.
        avatar->m_HumanToAvatarCount = toAvatar != nullptr ? humanNodes : 0;
        avatar->m_HumanToAvatar.Set(toAvatar);
        avatar->m_AvatarToHumanCount = toHuman != nullptr ? avatarNodes : 0;
        avatar->m_AvatarToHuman.Set(toHuman);
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        // The chain runs from the root to the root-motion node, and ExtractRootMotionBone uses
        // this map to find the avatar node of each chain node, skipping the write for -1.
        const uint32_t chainNodes = rootMotionSkeleton->m_Count;
        int32_t* indices = AllocateIndexArray(allocator, chainNodes);
        if (indices != nullptr)
        {
            if (skeleton != nullptr)
                BuildSkeletonIndexMap(indices, *rootMotionSkeleton, *skeleton);
            else
                std::memset(indices, 0xFF, sizeof(int32_t) * chainNodes);
        }
        avatar->m_RootMotionIndexCount = indices != nullptr ? chainNodes : 0;
        avatar->m_RootMotionIndices.Set(indices);
    }
    return avatar;
}

// Meant for a record from CreateAvatarConstant, where each index array is a block of its own. The
// arrays go first because their addresses are read out of the record. Null is accepted.
void DestroyAvatarConstant(AvatarConstant* avatar, memory::Allocator& allocator)
{
    if (avatar == nullptr)
        return;
    FreeIfSet(allocator, avatar->m_HumanToAvatar.Get());
    FreeIfSet(allocator, avatar->m_AvatarToHuman.Get());
    FreeIfSet(allocator, avatar->m_RootMotionIndices.Get());
    allocator.Deallocate(avatar);
}

AvatarInput* CreateAvatarInput(memory::Allocator& allocator)
{
    auto* input = static_cast<AvatarInput*>(AllocateCleared(allocator, sizeof(AvatarInput), 4));
    if (input == nullptr)
        return nullptr;
    // Cleared memory would mean target 0, so "no target" has to be written out. A pivot correction
    // of 1 leaves the correction in IntegrateHumanRootMotion at full size.
    input->m_TargetIndex = -1;
    input->m_TargetTime = 1.0f;
    input->m_PivotCorrection = 1.0f;
    return input;
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    FreeIfSet(allocator, input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant&, memory::Allocator& allocator)
{
    auto* memory = static_cast<AvatarMemory*>(AllocateCleared(allocator, sizeof(AvatarMemory), 16));
    if (memory == nullptr)
        return nullptr;
    // A zeroed transform has scale 0 and no valid rotation, and the integration multiplies onto
    // m_AvatarX, so the transforms have to start as identity.
    memory->m_AvatarX = memory->m_LeftFootX = memory->m_RightFootX = XFormIdentity();
    memory->m_PivotWeight = 0.5f;
    // While this is not 0, the pivot correction and the foot stabilizing are skipped, because the
    // pivot and the feet hold nothing from an earlier evaluation yet.
    memory->m_FirstEval = 1;
    return memory;
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    FreeIfSet(allocator, memory);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    auto* workspace = static_cast<AvatarWorkspace*>(AllocateCleared(allocator, sizeof(AvatarWorkspace), 16));
    if (workspace == nullptr)
        return nullptr;
    workspace->m_BodyX = XFormIdentity();
    if (IsHuman(avatar))
    {
        const Skeleton* humanSkeleton = avatar.m_Human.Get()->m_Skeleton.Get();
        // The avatar steps use pose 0 for local transforms, pose 1 for global ones and pose 2 as
        // working space for the IK and the twist.
        for (SkeletonPose*& pose : workspace->m_BodySkeletonPoses)
            pose = CreateSkeletonPose(humanSkeleton, allocator);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (SkeletonPose* pose : workspace->m_BodySkeletonPoses)
        DestroySkeletonPose(pose, allocator);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, bool applyRootMotion,
                                 memory::Allocator& allocator)
{
    auto* output = static_cast<AvatarOutput*>(AllocateCleared(allocator, sizeof(AvatarOutput), 8));
    if (output == nullptr)
        return nullptr;
    const bool human = IsHuman(avatar);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // A pose is left out only for a generic avatar that drives transforms. A human always needs
    // one, since WriteHumanToSkeleton writes into it, and so does an animator without a transform
    // hierarchy.
    if (!(hasTransformHierarchy && !human) && skeleton != nullptr && skeleton->m_Count > 0)
        output->m_SkeletonPose = CreateSkeletonPose(skeleton, allocator);
    // The root-motion steps dereference m_Motion without a test, so each case that runs them must
    // be covered here.
    if (human || avatar.m_RootMotionBoneIndex != -1 || applyRootMotion)
        output->m_Motion = NewMotionOutput(allocator);
    if (human)
    {
        output->m_HumanPose = NewHumanPose(allocator);
        output->m_HumanPoseBase = NewHumanPose(allocator);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The value array and mask are not freed here, because the binding step that attached them
    // owns them.
    DestroySkeletonPose(output->m_SkeletonPose, allocator);
    FreeIfSet(allocator, output->m_Motion);
    FreeIfSet(allocator, output->m_HumanPose);
    FreeIfSet(allocator, output->m_HumanPoseBase);
    allocator.Deallocate(output);
}

PlayableEvaluationOutput* CreatePlayableEvaluationOutput(const ValueArrayConstant& constant, bool hasRootMotion, bool isHuman,
                                                         bool noSecondPose, memory::Allocator& allocator)
{
    auto* output =
        static_cast<PlayableEvaluationOutput*>(AllocateCleared(allocator, sizeof(PlayableEvaluationOutput), 8));
    if (output == nullptr)
        return nullptr;
    output->m_Values = CreateValueArray(constant, allocator);
    output->m_ValuesMask = CreateValueArrayMask(constant, allocator);
    if (hasRootMotion || isHuman)
        output->m_Motion = NewMotionOutput(allocator);
    if (isHuman)
    {
        output->m_HumanPose = NewHumanPose(allocator);
        if (!noSecondPose)
            output->m_HumanPoseBase = NewHumanPose(allocator);
    }
    return output;
}

void ResetPlayableEvaluationOutput(PlayableEvaluationOutput& output)
{
    // The value array and the mask are required, while the motion and the human poses are reset
    // only where they were created.
    ResetValueArray(*output.m_Values);
    FillValueArrayMask(*output.m_ValuesMask, 0);
    if (output.m_Motion != nullptr)
        CreateMotionOutputRecord(*output.m_Motion);
    if (output.m_HumanPose != nullptr)
        ResetHumanPose(*output.m_HumanPose);
    if (output.m_HumanPoseBase != nullptr)
        ResetHumanPose(*output.m_HumanPoseBase);
}

void DestroyPlayableEvaluationOutput(PlayableEvaluationOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValuesMask, allocator);
    FreeIfSet(allocator, output->m_Motion);
    FreeIfSet(allocator, output->m_HumanPose);
    FreeIfSet(allocator, output->m_HumanPoseBase);
    allocator.Deallocate(output);
}

void CopyPlayableEvaluationOutput(PlayableEvaluationOutput& destination, const PlayableEvaluationOutput& source,
                                  bool hasRootMotion, bool isHuman, const HumanPoseMask& mask)
{
    // A part that is missing on either side is skipped and the destination keeps what it had. Mind
    // the argument order: CopyValueArray takes the source first, while CopyValueArrayMask and
    // CopyMotionOutput take the destination first.
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        CopyValueArray(*source.m_Values, *destination.m_Values);
    if (source.m_ValuesMask != nullptr && destination.m_ValuesMask != nullptr)
        CopyValueArrayMask(*destination.m_ValuesMask, *source.m_ValuesMask);
    if ((hasRootMotion || isHuman) && source.m_Motion != nullptr && destination.m_Motion != nullptr)
        CopyMotionOutput(*destination.m_Motion, *source.m_Motion, hasRootMotion, isHuman, mask);
    if (isHuman)
    {
        // The mask is passed only to the motion copy above; the human poses are assigned whole.
        if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
            *destination.m_HumanPose = *source.m_HumanPose;
        if (source.m_HumanPoseBase != nullptr && destination.m_HumanPoseBase != nullptr)
            *destination.m_HumanPoseBase = *source.m_HumanPoseBase;
    }
}
} // namespace movanto
