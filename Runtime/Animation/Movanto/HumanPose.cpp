/*
 * Does the arithmetic on muscle-space human poses: clearing, copying, masking, blending, layering,
 * mirroring, reading them from clip curves and writing them onto a skeleton. Plain values
 * (muscles, fingers, translations) are combined linearly, while the root and the four goal
 * transforms are walked as one indexed list with quaternion steps. A weighted sum has a fixed
 * order: ClearHumanPoseForAccumulation, AccumulateHumanPose per pose, FinishHumanPoseBlend.
 * TransferMissingBoneMuscles belongs before ApplyHumanPoseToSkeleton, which skips absent bones and
 * would drop their muscles. Look-at data, goal weights and hints are written only by
 * ResetHumanPose.
 */
#include "Runtime/Animation/Movanto/HumanPose.h"

#include "Runtime/Animation/Movanto/ClipCurves.h"

#include <cstring>

namespace movanto
{
namespace
{
const char* const kHumanBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};

// The position is the muscle index, which code below writes as plain numbers: 0-17 spine to jaw,
// 18-25 left leg, 26-33 right leg, 34-42 left arm, 43-51 right arm. kBoneMuscles, MirrorHumanPose
// and TransferMissingBoneMuscles depend on these ranges.
const char* const kMuscleNames[kHumanMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};

const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[kPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
// Same order as kStretched1, kSpread, kStretched2 and kStretched3 below, with the spread in second
// place.
const char* const kFingerMuscleNames[kFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// Entries 3 and 4 and entries 5 and 6 are left-right pairs that MirrorHumanPose swaps by position.
// HumanIK.cpp keeps a parallel table of the bones they move against, so both must change together.
const int kTranslationBones[kTranslationDoFCount] = {kSpine, kChest, kNeck, kLeftUpperLeg, kRightUpperLeg, kLeftShoulder,
                                                     kRightShoulder};

// The muscle driving each rotation axis (x, y, z) of each human bone, -1 for none.
const int8_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0},
    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39},
    {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16}};

// Finger muscle indices within a finger.
constexpr int kStretched1 = 0, kSpread = 1, kStretched2 = 2, kStretched3 = 3;

const XForm kIdentityX = XFormIdentity();

// The parts every pose operation handles alike: the root and the four goal transforms.
XForm& PoseTransform(HumanPose& pose, int k) { return k == 0 ? pose.m_RootTransform : pose.m_Goals[k - 1].m_Transform; }
const XForm& PoseTransform(const HumanPose& pose, int k)
{
    return k == 0 ? pose.m_RootTransform : pose.m_Goals[k - 1].m_Transform;
}
constexpr int kPoseTransformCount = 1 + kGoalCount;
// Mask bit of pose transform k.
int TransformBit(int k) { return k == 0 ? kMaskRootBit : kMaskFirstGoalBit + k - 1; }

// Leaves transforms, look-at data and goal weights alone; callers choose identity or zero
// rotations for the transforms themselves.
void ZeroValues(HumanPose& pose)
{
    std::memset(pose.m_Muscles, 0, sizeof(pose.m_Muscles));
    std::memset(pose.m_LeftHand.m_FingerMuscles, 0, sizeof(pose.m_LeftHand.m_FingerMuscles));
    std::memset(pose.m_RightHand.m_FingerMuscles, 0, sizeof(pose.m_RightHand.m_FingerMuscles));
    for (float4& t : pose.m_Translations)
        t = float4{0.0f, 0.0f, 0.0f, 0.0f};
}

// out = a·(1 − w) + b·w for the plain values selected by the mask (all when mask is null);
// also serves the weighted sums through its coefficients.
struct ValueBlend
{
    float keep; // factor on the output's value
    float add;  // factor on the pose's value
};

// The two factors choose the operation: {1, w} adds a weighted pose, {0, 1} copies and {1 - w, w}
// blends, so w = 0.25 takes 0.8 toward 0.4 and gives 0.7. Values masked out stay as output had
// them. The root and goal transforms are left to the caller, as their rotations need aligning and
// normalizing.
void BlendValues(HumanPose& output, const HumanPose& pose, const HumanPoseMask* mask, ValueBlend f)
{
    for (int j = 0; j < kHumanMuscleCount; ++j)
        if (mask == nullptr || MaskBit(*mask, kMaskFirstMuscleBit + j))
            output.m_Muscles[j] = f.keep * output.m_Muscles[j] + f.add * pose.m_Muscles[j];
    if (mask == nullptr || MaskBit(*mask, kMaskLeftHandBit))
        for (int j = 0; j < kHandMuscleCount; ++j)
            output.m_LeftHand.m_FingerMuscles[j] =
                f.keep * output.m_LeftHand.m_FingerMuscles[j] + f.add * pose.m_LeftHand.m_FingerMuscles[j];
    if (mask == nullptr || MaskBit(*mask, kMaskRightHandBit))
        for (int j = 0; j < kHandMuscleCount; ++j)
            output.m_RightHand.m_FingerMuscles[j] =
                f.keep * output.m_RightHand.m_FingerMuscles[j] + f.add * pose.m_RightHand.m_FingerMuscles[j];
    for (int j = 0; j < kTranslationDoFCount; ++j)
        if (mask == nullptr || MaskBit(*mask, kMaskFirstTDoFBit + j))
            output.m_Translations[j] = f.keep * output.m_Translations[j] + f.add * pose.m_Translations[j];
}

// Each plain value of output = op(a, b).
void CombineValues(HumanPose& output, const HumanPose& a, const HumanPose& b, float sign)
{
    for (int j = 0; j < kHumanMuscleCount; ++j)
        output.m_Muscles[j] = a.m_Muscles[j] + sign * b.m_Muscles[j];
    for (int j = 0; j < kHandMuscleCount; ++j)
    {
        output.m_LeftHand.m_FingerMuscles[j] = a.m_LeftHand.m_FingerMuscles[j] + sign * b.m_LeftHand.m_FingerMuscles[j];
        output.m_RightHand.m_FingerMuscles[j] = a.m_RightHand.m_FingerMuscles[j] + sign * b.m_RightHand.m_FingerMuscles[j];
    }
    for (int j = 0; j < kTranslationDoFCount; ++j)
        output.m_Translations[j] = a.m_Translations[j] + sign * b.m_Translations[j];
}

void Swap(float& a, float& b)
{
    const float t = a;
    a = b;
    b = t;
}

float4 NodePosition(const HumanConstant& human, const SkeletonPose& pose, int bone)
{
    // An absent bone gives the origin, not an error, so callers have to test m_BoneIndex or rely
    // on the bone being there.
    const int32_t node = human.m_BoneIndex[bone];
    return node == -1 ? float4{0.0f, 0.0f, 0.0f, 0.0f} : pose.m_Transforms[static_cast<uint32_t>(node)].t;
}

// The part of the body a bone stands for, for the centre of mass.
float4 BoneCentre(const HumanConstant& human, const SkeletonPose& pose, int bone)
{
    auto p = [&](int b) { return NodePosition(human, pose, b); };
    auto has = [&](int b) { return human.m_BoneIndex[b] != -1; };
    // The weights in each case add up to 1. Without a chest the spine stands for the whole trunk
    // and leans toward the arms: 0.1 + 2 · 0.45 = 1. The chest uses neck and shoulders only when
    // all three exist, because an absent one would count as the origin and drag the centre there.
    switch (bone)
    {
    case kHips: return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * (1.0f / 3.0f);
    case kLeftUpperLeg: return (p(kLeftUpperLeg) + p(kLeftLowerLeg)) * 0.5f;
    case kRightUpperLeg: return (p(kRightUpperLeg) + p(kRightLowerLeg)) * 0.5f;
    case kLeftLowerLeg: return (p(kLeftLowerLeg) + p(kLeftFoot)) * 0.5f;
    case kRightLowerLeg: return (p(kRightLowerLeg) + p(kRightFoot)) * 0.5f;
    case kNeck: return (p(kNeck) + p(kHead)) * 0.5f;
    case kLeftShoulder: return (p(kLeftShoulder) + p(kLeftUpperArm)) * 0.5f;
    case kRightShoulder: return (p(kRightShoulder) + p(kRightUpperArm)) * 0.5f;
    case kLeftUpperArm: return (p(kLeftUpperArm) + p(kLeftLowerArm)) * 0.5f;
    case kRightUpperArm: return (p(kRightUpperArm) + p(kRightLowerArm)) * 0.5f;
    case kLeftLowerArm: return (p(kLeftLowerArm) + p(kLeftHand)) * 0.5f;
    case kRightLowerArm: return (p(kRightLowerArm) + p(kRightHand)) * 0.5f;
    case kSpine:
        return has(kChest) ? (p(kSpine) + p(kChest)) * 0.5f : p(kSpine) * 0.1f + (p(kLeftUpperArm) + p(kRightUpperArm)) * 0.45f;
    case kChest:
        if (has(kNeck) && has(kLeftShoulder) && has(kRightShoulder))
            return (p(kChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * 0.25f;
        return (p(kChest) + p(kLeftUpperArm) + p(kRightUpperArm)) * (1.0f / 3.0f);
    default: return p(bone);
    }
}

// A transform read from the curve values (stride floats per curve).
XForm TransformFromCurves(const int32_t* index, const float* values, int stride, XForm x)
{
    float c[kXFormCurveCount];
    // An absent curve also leaves 0 here, so index is handed on with the numbers to tell it from a
    // curve whose value is 0.
    for (int i = 0; i < kXFormCurveCount; ++i)
        c[i] = index[i] == -1 ? 0.0f : values[static_cast<size_t>(index[i]) * stride];
    return XFormFromComponents(index, c, x);
}

void PoseFromCurves(const ClipMotionConstant& clip, const float* values, int stride, HumanPose& pose)
{
    // Curve 3 is float 3 with stride 1 and float 6 with stride 2. A missing curve gives 0, so no
    // old muscle value survives a read.
    auto value = [&](int32_t index) { return index == -1 ? 0.0f : values[static_cast<size_t>(index) * stride]; };
    pose.m_RootTransform = TransformFromCurves(clip.rootCurveIndex, values, stride, pose.m_RootTransform);
    // The root's scale is set to 1 whatever the curves gave; the goals keep the scale
    // TransformFromCurves returns.
    pose.m_RootTransform.s = float4{1.0f, 1.0f, 1.0f, 1.0f};
    for (int g = 0; g < kGoalCount; ++g)
        pose.m_Goals[g].m_Transform = TransformFromCurves(clip.goalCurveIndex[g], values, stride, pose.m_Goals[g].m_Transform);
    for (int j = 0; j < kHumanMuscleCount; ++j)
        pose.m_Muscles[j] = value(clip.muscleCurveIndex[j]);
    for (int j = 0; j < kHandMuscleCount; ++j)
    {
        pose.m_LeftHand.m_FingerMuscles[j] = value(clip.leftHandCurveIndex[j]);
        pose.m_RightHand.m_FingerMuscles[j] = value(clip.rightHandCurveIndex[j]);
    }
    for (int j = 0; j < kTranslationDoFCount; ++j)
        pose.m_Translations[j] =
            float4{value(clip.tdofCurveIndex[j][0]), value(clip.tdofCurveIndex[j][1]), value(clip.tdofCurveIndex[j][2]), 0.0f};
}

void ApplyHand(const HumanConstant& human, const HandConstant& hand, const HandPose& pose, SkeletonPose& skeletonPose)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    for (int f = 0; f < kFingerCount; ++f)
    {
        // Each finger has four muscles and three nodes: finger 1 reads muscles 4 to 7 and moves
        // nodes 3 to 5. The spread acts on the first phalanx only.
        const float* m = pose.m_FingerMuscles + f * kFingerMuscleCount;
        const float4 dof[kPhalanxCount] = {{0.0f, m[kSpread], m[kStretched1], 0.0f},
                                           {0.0f, 0.0f, m[kStretched2], 0.0f},
                                           {0.0f, 0.0f, m[kStretched3], 0.0f}};
        for (int p = 0; p < kPhalanxCount; ++p)
        {
            const int32_t node = hand.m_PhalanxNodes[f * kPhalanxCount + p];
            if (node != -1)
                FromAxes(skeleton, skeletonPose, dof[p], node);
        }
    }
}
} // namespace

void ResetHandPose(HandPose& hand)
{
    hand.m_HandTransform = kIdentityX;
    std::memset(hand.m_FingerMuscles, 0, sizeof(hand.m_FingerMuscles));
    std::memset(hand.m_Unused, 0, sizeof(hand.m_Unused));
}

// Goes further than ClearHumanPoseValues, which leaves look-at data, goal weights, hints and the
// hands' own transforms as they are.
void ResetHumanPose(HumanPose& pose)
{
    pose.m_RootTransform = kIdentityX;
    pose.m_LookAtPosition = float4{0.0f, 0.0f, 0.0f, 0.0f};
    pose.m_LookAtWeights = float4{0.0f, 0.0f, 0.0f, 0.0f};
    for (HumanGoal& goal : pose.m_Goals)
    {
        goal.m_Transform = kIdentityX;
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintPosition = float4{0.0f, 0.0f, 0.0f, 0.0f};
        goal.m_HintWeight = 0.0f;
    }
    ResetHandPose(pose.m_LeftHand);
    ResetHandPose(pose.m_RightHand);
    ZeroValues(pose);
}

void ClearHumanPoseValues(HumanPose& pose)
{
    for (int k = 0; k < kPoseTransformCount; ++k)
        PoseTransform(pose, k) = kIdentityX;
    ZeroValues(pose);
}

void ClearHumanPoseForAccumulation(HumanPose& pose)
{
    // Rotations start at zero rather than identity, so that an identity is not mixed into the
    // weighted sum. The pose holds no valid rotations until FinishHumanPoseBlend has normalized
    // them.
    for (int k = 0; k < kPoseTransformCount; ++k)
        PoseTransform(pose, k) = XForm{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    ZeroValues(pose);
}

void CopyHandMuscles(const HandPose& source, HandPose& destination)
{
    std::memcpy(destination.m_FingerMuscles, source.m_FingerMuscles, sizeof(source.m_FingerMuscles));
}

// Look-at data, goal weights, hints and hand transforms are not copied in either mode.
// HumanPoseToSkeletonPose passes true to take one pose's muscles while keeping the root and goals
// it has already placed.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool keepTransforms)
{
    std::memcpy(destination.m_Muscles, source.m_Muscles, sizeof(source.m_Muscles));
    CopyHandMuscles(source.m_LeftHand, destination.m_LeftHand);
    CopyHandMuscles(source.m_RightHand, destination.m_RightHand);
    for (int j = 0; j < kTranslationDoFCount; ++j)
        destination.m_Translations[j] = source.m_Translations[j];
    if (!keepTransforms)
        for (int k = 0; k < kPoseTransformCount; ++k)
            PoseTransform(destination, k) = PoseTransform(source, k);
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // A full mask takes the plain copy, which gives the same result without testing bits. The
    // comparison covers raw bytes, so a mask counts as full only when it equals FullHumanPoseMask
    // throughout.
    const HumanPoseMask full = FullHumanPoseMask();
    if (std::memcmp(&mask, &full, sizeof(mask)) == 0)
    {
        CopyHumanPose(destination, source, false);
        return;
    }
    // Parts outside the mask become 0 or identity, so nothing of destination's old values remains
    // there. BlendHumanPose differs: it leaves such parts untouched.
    for (int j = 0; j < kHumanMuscleCount; ++j)
        destination.m_Muscles[j] = MaskBit(mask, kMaskFirstMuscleBit + j) ? source.m_Muscles[j] : 0.0f;
    if (MaskBit(mask, kMaskLeftHandBit))
        CopyHandMuscles(source.m_LeftHand, destination.m_LeftHand);
    else
        std::memset(destination.m_LeftHand.m_FingerMuscles, 0, sizeof(destination.m_LeftHand.m_FingerMuscles));
    if (MaskBit(mask, kMaskRightHandBit))
        CopyHandMuscles(source.m_RightHand, destination.m_RightHand);
    else
        std::memset(destination.m_RightHand.m_FingerMuscles, 0, sizeof(destination.m_RightHand.m_FingerMuscles));
    for (int k = 0; k < kPoseTransformCount; ++k)
        PoseTransform(destination, k) = MaskBit(mask, TransformBit(k)) ? PoseTransform(source, k) : kIdentityX;
    for (int j = 0; j < kTranslationDoFCount; ++j)
        destination.m_Translations[j] =
            MaskBit(mask, kMaskFirstTDoFBit + j) ? source.m_Translations[j] : float4{0.0f, 0.0f, 0.0f, 0.0f};
}

void MaskHumanPose(HumanPose& pose, const HumanPoseMask& mask)
{
    for (int j = 0; j < kHumanMuscleCount; ++j)
        if (!MaskBit(mask, kMaskFirstMuscleBit + j))
            pose.m_Muscles[j] = 0.0f;
    if (!MaskBit(mask, kMaskLeftHandBit))
        std::memset(pose.m_LeftHand.m_FingerMuscles, 0, sizeof(pose.m_LeftHand.m_FingerMuscles));
    if (!MaskBit(mask, kMaskRightHandBit))
        std::memset(pose.m_RightHand.m_FingerMuscles, 0, sizeof(pose.m_RightHand.m_FingerMuscles));
    for (int k = 0; k < kPoseTransformCount; ++k)
        if (!MaskBit(mask, TransformBit(k)))
            PoseTransform(pose, k) = kIdentityX;
    for (int j = 0; j < kTranslationDoFCount; ++j)
        if (!MaskBit(mask, kMaskFirstTDoFBit + j))
            pose.m_Translations[j] = float4{0.0f, 0.0f, 0.0f, 0.0f};
}

void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& pose, float w)
{
    BlendValues(accumulator, pose, nullptr, ValueBlend{1.0f, w});
    for (int k = 0; k < kPoseTransformCount; ++k)
    {
        XForm& a = PoseTransform(accumulator, k);
        const XForm& x = PoseTransform(pose, k);
        a.t = a.t + w * x.t;
        // q and -q are the same rotation, so each one is first flipped to the accumulator's side;
        // otherwise two equal poses could cancel out. Scale is not summed and stays at the 1 the
        // clearing step wrote.
        a.q = a.q + w * QuatAlign(x.q, a.q);
    }
}

void FinishHumanPoseBlend(HumanPose& pose, float weightSum)
{
    // The share the poses did not cover goes to identity: a sum of 0.75 adds 0.25 to each
    // quaternion's w before normalizing. Positions and muscles need no such step, since for them
    // the missing share is zero. A sum above 1 adds nothing.
    float x = 1.0f - weightSum;
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    for (int k = 0; k < kPoseTransformCount; ++k)
    {
        XForm& t = PoseTransform(pose, k);
        t.q = QuatNormalize(t.q + float4{0.0f, 0.0f, 0.0f, x});
    }
}

void BlendHumanPose(HumanPose& output, const HumanPose& pose, const HumanPoseMask& mask, float w)
{
    if (w <= 0.0f)
        return;
    if (w >= 1.0f)
    {
        // At full weight the transforms below are copied as they are, with no blend or normalizing
        // to round them.
        BlendValues(output, pose, &mask, ValueBlend{0.0f, 1.0f});
        for (int k = 0; k < kPoseTransformCount; ++k)
            if (MaskBit(mask, TransformBit(k)))
                PoseTransform(output, k) = PoseTransform(pose, k);
        return;
    }
    BlendValues(output, pose, &mask, ValueBlend{1.0f - w, w});
    for (int k = 0; k < kPoseTransformCount; ++k)
    {
        if (!MaskBit(mask, TransformBit(k)))
            continue;
        XForm& o = PoseTransform(output, k);
        const XForm& p = PoseTransform(pose, k);
        o.t = o.t + w * (p.t - o.t);
        o.s = o.s + w * (p.s - o.s);
        // Aligning first makes the blend take the shorter way round; normalizing then brings the
        // straight-line result back to unit length.
        o.q = QuatNormalize(o.q + w * (QuatAlign(p.q, o.q) - o.q));
    }
}

// Here pose is a difference to put on top of output, such as SubtractHumanPose makes. Unlike in
// BlendHumanPose, w is not capped at 1.
void AddHumanPoseLayer(HumanPose& output, const HumanPose& pose, const HumanPoseMask& mask, float w)
{
    if (w <= 0.0f)
        return;
    BlendValues(output, pose, &mask, ValueBlend{1.0f, w});
    for (int k = 0; k < kPoseTransformCount; ++k)
    {
        if (!MaskBit(mask, TransformBit(k)))
            continue;
        XForm& o = PoseTransform(output, k);
        const XForm& p = PoseTransform(pose, k);
        // The translation comes first because it must be turned by output's rotation as it was
        // before the next line changes it.
        o.t = o.t + QuatRotate(o.q, o.s * (w * p.t));
        o.q = QuatNormalize(QuatMul(o.q, QuatWeight(p.q, w)));
    }
}

void AddHumanPose(HumanPose& output, const HumanPose& a, const HumanPose& b)
{
    for (int k = 0; k < kPoseTransformCount; ++k)
        PoseTransform(output, k) = XFormMul(PoseTransform(a, k), PoseTransform(b, k));
    CombineValues(output, a, b, 1.0f);
}

void SubtractHumanPose(HumanPose& output, const HumanPose& a, const HumanPose& b)
{
    for (int k = 0; k < kPoseTransformCount; ++k)
    {
        const XForm& xa = PoseTransform(a, k);
        const XForm& xb = PoseTransform(b, k);
        const float4 cq = QuatConj(xb.q);
        // This is a as seen from b: AddHumanPoseLayer with weight 1 on top of b gives a's position
        // back when b's scale is 1. The whole transform is built before it is stored, so output
        // may be a or b.
        PoseTransform(output, k) = XForm{QuatRotate(cq, xa.t - xb.t), QuatNormalize(QuatMul(cq, xa.q)), {1.0f, 1.0f, 1.0f, 1.0f}};
    }
    CombineValues(output, a, b, -1.0f);
}

void ScaleHumanPose(HumanPose& output, const HumanPose& pose, float w)
{
    for (int k = 0; k < kPoseTransformCount; ++k)
    {
        const XForm& x = PoseTransform(pose, k);
        PoseTransform(output, k) = XForm{w * x.t, QuatWeight(x.q, w), {1.0f, 1.0f, 1.0f, 1.0f}};
    }
    for (int j = 0; j < kHumanMuscleCount; ++j)
        output.m_Muscles[j] = w * pose.m_Muscles[j];
    for (int j = 0; j < kHandMuscleCount; ++j)
    {
        output.m_LeftHand.m_FingerMuscles[j] = w * pose.m_LeftHand.m_FingerMuscles[j];
        output.m_RightHand.m_FingerMuscles[j] = w * pose.m_RightHand.m_FingerMuscles[j];
    }
    for (int j = 0; j < kTranslationDoFCount; ++j)
        output.m_Translations[j] = w * pose.m_Translations[j];
}

// Reflects the pose in the plane x = 0. Mirroring twice gives the first pose back, apart from
// rounding, when its rotations have unit length. Look-at data, goal weights and hints are not
// mirrored.
void MirrorHumanPose(HumanPose& pose)
{
    // One sign for each of muscles 0 to 17, which change no places: front-back, up-down and
    // closing keep their sign, while left-right, twist and in-out reverse.
    static const float kBodySigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int j = 0; j < 18; ++j)
        pose.m_Muscles[j] *= kBodySigns[j];
    // Arms trade 34-42 with 43-51, then legs trade 18-25 with 26-33. No sign changes, because limb
    // muscles are named relative to their own side (in-out, not left-right).
    for (int j = 0; j < 9; ++j)
        Swap(pose.m_Muscles[34 + j], pose.m_Muscles[43 + j]);
    for (int j = 0; j < 8; ++j)
        Swap(pose.m_Muscles[18 + j], pose.m_Muscles[26 + j]);

    XForm feet = pose.m_Goals[0].m_Transform;
    pose.m_Goals[0].m_Transform = pose.m_Goals[1].m_Transform;
    pose.m_Goals[1].m_Transform = feet;
    XForm hands = pose.m_Goals[2].m_Transform;
    pose.m_Goals[2].m_Transform = pose.m_Goals[3].m_Transform;
    pose.m_Goals[3].m_Transform = hands;
    for (int g = 0; g < kGoalCount; ++g)
    {
        XForm& x = pose.m_Goals[g].m_Transform;
        // A mirror in x reverses a position's x and a rotation's y and z: a turn about x looks the
        // same in it, while turns about y or z run backwards.
        x.t.x = -x.t.x;
        x.q.y = -x.q.y;
        x.q.z = -x.q.z;
        // A goal's axes are turned half round so the mirrored goal keeps its handedness.
        x.q = QuatNormalize(QuatMul(x.q, g < 2 ? float4{0.0f, 1.0f, 0.0f, 0.0f} : float4{0.0f, 0.0f, 1.0f, 0.0f}));
    }
    pose.m_RootTransform.t.x = -pose.m_RootTransform.t.x;
    pose.m_RootTransform.q.y = -pose.m_RootTransform.q.y;
    pose.m_RootTransform.q.z = -pose.m_RootTransform.q.z;

    for (int j = 0; j < kHandMuscleCount; ++j)
        Swap(pose.m_LeftHand.m_FingerMuscles[j], pose.m_RightHand.m_FingerMuscles[j]);

    for (float4& t : pose.m_Translations)
        t.x = -t.x;
    // Upper legs (3 and 4) and shoulders (5 and 6) trade places; spine, chest and neck stay and
    // have only their x reversed.
    for (int pair : {3, 5})
    {
        const float4 t = pose.m_Translations[pair];
        pose.m_Translations[pair] = pose.m_Translations[pair + 1];
        pose.m_Translations[pair + 1] = t;
    }
}

void HumanPoseFromCurves(const ClipMotionConstant& clip, const float* values, HumanPose& pose)
{
    PoseFromCurves(clip, values, 1, pose);
}

void HumanPoseFromCurvePairs(const ClipMotionConstant& clip, const float* pairs, HumanPose& pose)
{
    // Stride 2 reads the first float of each pair and passes over the second.
    PoseFromCurves(clip, pairs, 2, pose);
}

void ApplyHumanPoseToSkeleton(const HumanConstant& human, const HumanPose& pose, SkeletonPose& skeletonPose)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    // Starts after the hips, which have no muscles. HumanPoseToSkeletonPose sets the hips between
    // two calls of this and counts on them being left alone.
    for (int bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_BoneIndex[bone];
        if (node == -1)
            continue;
        float dof[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            const int muscle = kBoneMuscles[bone][axis];
            // An axis without a muscle gets the value 0, so a bone is set from the pose alone and
            // not from what skeletonPose held on that axis.
            dof[axis] = muscle == -1 ? 0.0f : pose.m_Muscles[muscle];
        }
        FromAxes(skeleton, skeletonPose, float4{dof[0], dof[1], dof[2], 0.0f}, node);
    }
    if (human.m_HasLeftHand != 0)
        if (const HandConstant* hand = human.m_LeftHand.Get())
            ApplyHand(human, *hand, pose.m_LeftHand, skeletonPose);
    if (human.m_HasRightHand != 0)
        if (const HandConstant* hand = human.m_RightHand.Get())
            ApplyHand(human, *hand, pose.m_RightHand, skeletonPose);
}

void TransferMissingBoneMuscles(const HumanConstant& human, HumanPose& pose)
{
    float* m = pose.m_Muscles;
    auto missing = [&](int bone) { return human.m_BoneIndex[bone] == -1; };
    auto move = [&](int from, int to, float share) {
        // The source is zeroed once its share has been added, so a second run on the same pose
        // adds nothing. HumanPoseToSkeletonPose still repeats the call after refilling the
        // muscles.
        m[to] += share * m[from];
        m[from] = 0.0f;
    };
    // The neck's three muscles line up with the head's and the chest's with the spine's, so each
    // moves over whole.
    if (missing(kNeck))
        for (int j = 0; j < 3; ++j)
            move(6 + j, 9 + j, 1.0f);
    if (missing(kChest))
        for (int j = 0; j < 3; ++j)
            move(3 + j, 0 + j, 1.0f);
    if (missing(kLeftShoulder))
    {
        // Only part of a shoulder muscle reaches the arm: Left Shoulder Down-Up at 0.4 adds 0.06
        // to Left Arm Down-Up.
        move(34, 36, 0.15f);
        move(35, 37, 0.28125f);
    }
    if (missing(kRightShoulder))
    {
        move(43, 45, 0.15f);
        move(44, 46, 0.28125f);
    }
}

XForm HumanBodyTransform(const HumanConstant& human, const SkeletonPose& globalPose)
{
    float4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    float mass = 0.0f;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (human.m_BoneIndex[bone] == -1)
            continue;
        sum = sum + human.m_BoneMass[bone] * BoneCentre(human, globalPose, bone);
        mass += human.m_BoneMass[bone];
    }
    // Dividing by the mass found, not by a fixed total, keeps the centre from sliding toward the
    // origin when optional bones are absent.
    float4 centre = mass > 0.0f ? sum * (1.0f / mass) : sum;
    centre.w = 0.0f;

    auto p = [&](int b) { return NodePosition(human, globalPose, b); };
    // u runs from the middle of the upper leg joints to the middle of the upper arm joints, c from
    // left to right. c need not be at right angles to u, so it only serves to find z, and x is
    // made anew from u and z. With c = (1, 0, 0) and u = (0, 1, 0), z is (0, 0, 1) and x is (1, 0,
    // 0).
    const float4 u = Normalize3((p(kLeftUpperArm) + p(kRightUpperArm)) * 0.5f - (p(kLeftUpperLeg) + p(kRightUpperLeg)) * 0.5f);
    const float4 c = Normalize3((p(kRightUpperLeg) - p(kLeftUpperLeg)) + (p(kRightUpperArm) - p(kLeftUpperArm)));
    const float4 z = Cross3(c, u);
    const float4 x = Cross3(u, z);
    // Columns x, u, z; m_rc is row r of column c.
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = u.x, m11 = u.y, m21 = u.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    float4 q;
    // Each branch builds the quaternion times four times one of its components, chosen so that the
    // sum with the leading 1 stays at least 1; normalizing then never divides by a value near 0.
    // When x, u and z are the main axes, the last branch gives (0, 0, 0, 4), which normalizes to
    // identity.
    if (m22 < 0.0f)
        q = m00 > m11 ? float4{1.0f + m00 - m11 - m22, m01 + m10, m20 + m02, m21 - m12}
                      : float4{m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20};
    else
        q = m00 < -m11 ? float4{m20 + m02, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01}
                       : float4{m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22};
    // Taking off the human's root rotation makes the result identity when the body's axes match
    // m_RootTransform.q.
    q = QuatNormalize(QuatMul(QuatNormalize(q), QuatConj(human.m_RootTransform.q)));
    return XForm{centre, q, {1.0f, 1.0f, 1.0f, 1.0f}};
}

float4 GoalHintPosition(const HumanConstant& human, const SkeletonPose& globalPose, int goal)
{
    // Ordered upper, middle, end, unlike the table of the same name in HumanIK.cpp, which puts the
    // end first.
    static const int kLimbs[kGoalCount][3] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                              {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                              {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                              {kRightUpperArm, kRightLowerArm, kRightHand}};
    const float4 middle = NodePosition(human, globalPose, kLimbs[goal][1]);
    if (goal >= 2)
        return middle;
    const int32_t end = human.m_BoneIndex[kLimbs[goal][2]];
    if (end == -1)
        return middle;
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const int32_t axesIndex = skeleton.m_Nodes[static_cast<uint32_t>(end)].m_AxesIndex;
    const float4 post = axesIndex == -1 ? QuatIdentity() : skeleton.m_Axes[static_cast<uint32_t>(axesIndex)].m_PostRotation;
    const float4 q = QuatNormalize(QuatMul(globalPose.m_Transforms[static_cast<uint32_t>(end)].q, post));
    const float4 up = QuatRotate(q, float4{0.0f, 1.0f, 0.0f, 0.0f});
    // For a foot goal the hint leaves the knee along -y of the foot's axes frame, by 0.25 at
    // m_Scale 1, so it turns with the foot. An offset like this can still give LimbHint a side
    // when the knee lies on the line from hip to foot.
    return middle - (0.25f * human.m_Scale) * up;
}

float4 GoalOrientationOffset(int goal)
{
    uint32_t bits = 0x3F3504F7u;
    float h;
    // memcpy reads the bits as a float without breaking the aliasing rules, and the fixed pattern
    // avoids any decimal rounding.
    std::memcpy(&h, &bits, 4);
    // Both feet share one offset and each hand has its own; a goal outside 0 to 3 gets identity.
    switch (goal)
    {
    case 0:
    case 1: return float4{0.5f, -0.5f, 0.5f, 0.5f};
    case 2: return float4{h, 0.0f, h, 0.0f};
    case 3: return float4{0.0f, h, 0.0f, h};
    default: return QuatIdentity();
    }
}

bool HasMotionCurves(const ClipMotionConstant& clip)
{
    // One component with a curve is enough, as -1 marks a component without one.
    for (int32_t index : clip.motionCurveIndex)
        if (index != -1)
            return true;
    return false;
}

bool HasRootCurves(const ClipMotionConstant& clip)
{
    for (int32_t index : clip.rootCurveIndex)
        if (index != -1)
            return true;
    return false;
}

// An index out of range gives an empty string, never null, here and in the name functions below.
const char* HumanBoneName(int index) { return index >= 0 && index < kHumanBoneCount ? kHumanBoneNames[index] : ""; }
const char* MuscleName(int index) { return index >= 0 && index < kHumanMuscleCount ? kMuscleNames[index] : ""; }
const char* FingerName(int index) { return index >= 0 && index < kFingerCount ? kFingerNames[index] : ""; }
const char* PhalanxName(int index) { return index >= 0 && index < kPhalanxCount ? kPhalanxNames[index] : ""; }
const char* FingerMuscleName(int index) { return index >= 0 && index < kFingerMuscleCount ? kFingerMuscleNames[index] : ""; }
// Out of range gives -1, which must not be used to index m_BoneIndex. ApplyTranslationDoF skips
// the test because its loop stays within the table.
int TranslationBoneIndex(int index) { return index >= 0 && index < kTranslationDoFCount ? kTranslationBones[index] : -1; }
} // namespace movanto
