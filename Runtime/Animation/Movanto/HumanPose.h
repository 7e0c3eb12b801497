#pragma once
// Humanoid poses in muscle space: a HumanPose holds one value per muscle (a normalised angle
// along one axis of one bone), the body root and four goal transforms (feet, hands), the look-at
// target, the finger muscles of both hands and seven translation values. This header gives the
// record, its 66-bit mask, the operations the playables, clip evaluation, state machines and
// retargeting use on poses, the conversion of muscles into skeleton rotations, the body
// transform and goal hints of a global skeleton pose, and the fixed name tables.
//
// Pure computation on the animator's evaluation thread; nothing allocates, nothing reports. A
// bone, phalanx or curve index of -1 is skipped or gives the stated default.

#include "Runtime/Animation/Movanto/MovantoMath.h"
#include "Runtime/Animation/Movanto/Skeleton.h"

#include <cstdint>

namespace movanto
{
struct ClipMotionConstant;

constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kFingerMuscleCount = 4;
constexpr int kHandMuscleCount = kFingerCount * kFingerMuscleCount;
constexpr int kTranslationDoFCount = 7;
constexpr int kGoalCount = 4;

struct alignas(16) HumanGoal
{
    XForm m_Transform;
    float m_WeightT; // position weight
    float m_WeightR; // rotation weight
    float4 m_HintPosition;
    float m_HintWeight;
};
static_assert(sizeof(HumanGoal) == 96);

struct alignas(16) HandPose
{
    XForm m_HandTransform;
    // Finger by finger (Thumb, Index, Middle, Ring, Little), each "1 Stretched", "Spread",
    // "2 Stretched", "3 Stretched".
    float m_FingerMuscles[kHandMuscleCount];
    float m_Unused[4]; // cleared with the record, read by nothing here
};
static_assert(sizeof(HandPose) == 144);

struct alignas(16) HumanPose
{
    XForm m_RootTransform;
    float4 m_LookAtPosition;
    float4 m_LookAtWeights;
    HumanGoal m_Goals[kGoalCount]; // left foot, right foot, left hand, right hand
    HandPose m_LeftHand;
    HandPose m_RightHand;
    float m_Muscles[kHumanMuscleCount];
    float4 m_Translations[kTranslationDoFCount]; // (x, y, z, 0)
};
static_assert(sizeof(HumanPose) == 1072);

// Bit k is bit k mod 32 of word k / 32: 0 root, 1-52 muscles, 53-56 goals, 57 left-hand and
// 58 right-hand fingers, 59-65 translation values.
struct HumanPoseMask
{
    uint32_t m_Words[3];
};
constexpr int kMaskRootBit = 0;
constexpr int kMaskFirstMuscleBit = 1;
constexpr int kMaskFirstGoalBit = 53;
constexpr int kMaskLeftHandBit = 57;
constexpr int kMaskRightHandBit = 58;
constexpr int kMaskFirstTDoFBit = 59;
inline bool MaskBit(const HumanPoseMask& mask, int bit) { return ((mask.m_Words[bit / 32] >> (bit % 32)) & 1u) != 0; }
inline HumanPoseMask FullHumanPoseMask() { return HumanPoseMask{{0xFFFFFFFFu, 0xFFFFFFFFu, 3u}}; }
inline bool MaskHasLeftFootGoal(const HumanPoseMask& mask) { return MaskBit(mask, kMaskFirstGoalBit); }
inline bool MaskHasRightFootGoal(const HumanPoseMask& mask) { return MaskBit(mask, kMaskFirstGoalBit + 1); }

void ResetHumanPose(HumanPose& pose);
void ResetHandPose(HandPose& hand);
// Root and goal transforms identity; muscles, finger muscles and translation values 0.
void ClearHumanPoseValues(HumanPose& pose);
// The start of a weighted sum: translations 0, rotations (0, 0, 0, 0), scales 1, values 0.
void ClearHumanPoseForAccumulation(HumanPose& pose);
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool keepTransforms);
void CopyHandMuscles(const HandPose& source, HandPose& destination);
// The masked parts copied, the others reset.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void MaskHumanPose(HumanPose& pose, const HumanPoseMask& mask);
void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& pose, float weight);
void FinishHumanPoseBlend(HumanPose& pose, float weightSum);
void BlendHumanPose(HumanPose& output, const HumanPose& pose, const HumanPoseMask& mask, float weight);
void AddHumanPoseLayer(HumanPose& output, const HumanPose& pose, const HumanPoseMask& mask, float weight);
// output = a ∘ b.
void AddHumanPose(HumanPose& output, const HumanPose& a, const HumanPose& b);
// output = b⁻¹ ∘ a.
void SubtractHumanPose(HumanPose& output, const HumanPose& a, const HumanPose& b);
void ScaleHumanPose(HumanPose& output, const HumanPose& pose, float weight);
// Exchanges left and right in place.
void MirrorHumanPose(HumanPose& pose);

// values: one float per curve of the clip.
void HumanPoseFromCurves(const ClipMotionConstant& clip, const float* values, HumanPose& pose);
// pairs: two floats per curve, the first read.
void HumanPoseFromCurvePairs(const ClipMotionConstant& clip, const float* pairs, HumanPose& pose);

void ApplyHumanPoseToSkeleton(const HumanConstant& human, const HumanPose& pose, SkeletonPose& skeletonPose);
// Moves the muscles of absent optional bones (neck, chest, shoulders) to their neighbours.
void TransferMissingBoneMuscles(const HumanConstant& human, HumanPose& pose);
// Centre of mass and body rotation of a global skeleton pose.
XForm HumanBodyTransform(const HumanConstant& human, const SkeletonPose& globalPose);
float4 GoalHintPosition(const HumanConstant& human, const SkeletonPose& globalPose, int goal);
float4 GoalOrientationOffset(int goal);

const char* HumanBoneName(int index);       // 0-23
const char* MuscleName(int index);          // 0-51
const char* FingerName(int index);          // 0-4
const char* PhalanxName(int index);         // 0-2
const char* FingerMuscleName(int index);    // 0-3
// The human bone of translation value index, -1 outside 0-6.
int TranslationBoneIndex(int index);
} // namespace movanto
