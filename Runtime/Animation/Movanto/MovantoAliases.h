#pragma once
// Other names by which the Animator's code asks for the animation runtime's operations. They
// forward to the one implementation; nothing here has behaviour of its own. Names that would sit
// inside a record (records have no member functions) map as follows:
//
//   ValueArrayConstant::Create / Destroy    CloneValueArrayConstant / DestroyValueArrayConstant
//   ValueArray::Create / Destroy / CopyFrom  CreateValueArray / DestroyValueArray / CopyValueArray
//   ValueArrayMask::Create                   CreateValueArrayMask
//   SkeletonPose::Create / Destroy / Copy    CreateSkeletonPose / DestroySkeletonPose / CopySkeletonPose
//   SkeletonPose::LocalToGlobal              SkeletonPoseToGlobal (the poses may be one)
//   ClipConstant::HasMotionCurves            HasMotionCurves
//   Animator::FindAvatarRootTransform        FindAvatarRoot
//   IAnimation::RegisterAnimationBinding     IAnimation::RegisterBinding
//   IAnimation::GetAnimatorJobGroup          IAnimation::GetJobFence
//   AnimatorControllerPlayable::StepStateMachine / AfterRootMotion / LayerCount
//                                            EvaluateStateMachines / EndFirstUpdate / GetLayerCount,
//                                            through the free functions of those names below

#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/KnownValues.h"
#include "Runtime/Animation/Movanto/SkinningJob.h"
#include "Runtime/Animation/Movanto/ValueArray.h"

namespace movanto
{
namespace ValueLayout
{
inline ValueArrayConstant* Create(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    return CreateValueArrayConstant(type, count, allocator);
}
inline int32_t Find(const ValueArrayConstant* layout, uint32_t id)
{
    return FindValueIndex(layout, id);
}
} // namespace ValueLayout

inline uint32_t BuiltinValueId(int index)
{
    return KnownValueId(index);
}

inline uint32_t AppendPathHash(uint32_t runningCrc, const char* name)
{
    return AppendPathRegister(runningCrc, name);
}

// The index of the first id equal to id, -1 when none.
inline int32_t FindNodeIndex(const uint32_t* ids, uint32_t count, uint32_t id)
{
    for (uint32_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

// The 88 parts the Animator's name tables are built from: 5 fingers, 3 phalanges, 4 finger
// muscles, 24 bones, 52 muscles, in that order.
constexpr int kHumanNamePartCount = kFingerCount + kPhalanxCount + kFingerMuscleCount + kHumanBoneCount + kHumanMuscleCount;
inline const char* HumanNameParts(int index)
{
    if (index < kFingerCount)
        return FingerName(index);
    index -= kFingerCount;
    if (index < kPhalanxCount)
        return PhalanxName(index);
    index -= kPhalanxCount;
    if (index < kFingerMuscleCount)
        return FingerMuscleName(index);
    index -= kFingerMuscleCount;
    if (index < kHumanBoneCount)
        return HumanBoneName(index);
    return MuscleName(index - kHumanBoneCount);
}
} // namespace movanto

// The controller playable's operations under the names the Animator's code calls them by.
inline void StepStateMachine(AnimatorControllerPlayable& playable, float deltaTime)
{
    playable.EvaluateStateMachines(deltaTime);
}
inline void AfterRootMotion(AnimatorControllerPlayable& playable)
{
    playable.EndFirstUpdate();
}
inline int32_t LayerCount(const AnimatorControllerPlayable& playable)
{
    return playable.GetLayerCount();
}
