#pragma once
// Human retargeting and IK: a muscle-space HumanPose becomes local and global poses of the
// humanoid skeleton (the hips expressed relative to the body frame so node 0 carries the body,
// then the translation degrees of freedom), twist moves from the limb ends into the bones before
// them, and the IK pass aims spine, chest, neck, head and eyes at the look-at target, stretches,
// bends and turns the limbs toward their position goals and hints, and sets the end bones to
// their rotation goals with the twist handed to the bone above.
//
// Pure computation on the animator's evaluation thread; nothing allocates, nothing reports.
// Poses are shaped like the human's skeleton: local, global and a scratch pose the twist steps
// use for rotations relative to a chosen parent. Absent optional bones (chest, neck, eyes,
// translation bones) are skipped; the limb bones are assumed present. A goal at the upper joint
// or an exactly straight limb leaves the limb as it was (no direction, no bend plane).

#include "Runtime/Animation/Movanto/HumanPose.h"
#include "Runtime/Animation/Movanto/MovantoMath.h"
#include "Runtime/Animation/Movanto/Skeleton.h"

#include <cstdint>

namespace movanto
{
// Goal k's end, upper and middle bones: left foot, right foot, left hand, right hand.
struct HumanLimb
{
    int end, upper, middle;
};
HumanLimb HumanGoalLimb(int goal);

// output = pose with root and goals carried through body (foot goals moved back by the foot's
// length); source, when given, supplies the goal transforms, muscles, hands and translation
// values. output may be pose itself.
void HumanPoseToSkeletonPose(const HumanConstant& human, const HumanPose& pose, const HumanPose* source, const XForm& body,
                             HumanPose& output, SkeletonPose& local, SkeletonPose& global);
void ApplyTranslationDoF(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global);

void DistributeTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch);
// Keeps factor of the bone's twist; the child keeps its orientation and takes the rest.
void TwistSolve(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int bone, int child, float factor);

// Look-at first, then the position goals with stretch and hints, then the rotation goals.
void HumanIK(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch);
// The weighted rotation turning the bone so that eye looks along -axis of frame toward target.
float4 LookAtRotation(const XForm& bone, float4 eye, float4 frame, float4 axis, float4 target, float weight);

// The nodes' arguments are skeleton nodes: upper, middle and end joint of one limb.
// True when it lengthened the limb (its global chain below upper is then out of date).
bool LimbStretch(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end, float4 target, float stretch,
                 SkeletonPose& local, SkeletonPose& global);
// Leaves the global chain from upper to end up to date.
void TwoBoneIK(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end, const XForm& goal, float weight,
               SkeletonPose& local, SkeletonPose& global);
// Leaves the global chain from upper to end up to date.
void LimbHint(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end, float4 hint, float weight, float fade,
              SkeletonPose& local, SkeletonPose& global);

// Sets goal's end bone to the global rotation, then hands its twist to the middle bone.
void SetEndBoneRotation(const HumanConstant& human, float4 rotation, int goal, SkeletonPose& local, SkeletonPose& global,
                        SkeletonPose& scratch);
// Passes after the first repeat the first's arithmetic; threshold in degrees.
void TransferEndTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch, int middleBone, int endBone,
                      int passes, float threshold);
} // namespace movanto
