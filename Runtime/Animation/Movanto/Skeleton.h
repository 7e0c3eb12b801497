#pragma once
// Skeletons (the constant node tree of an avatar or a humanoid), skeleton poses (one XForm per
// node, local or global), bone axes (the map between a bone's local rotation and its three
// degree-of-freedom values) and the humanoid constant, with the operations on poses: creation,
// copies, id lookups, local/global conversion of whole poses and of chains, the axes
// conversions and the twist-axis correction.
//
// Pure computation on blobs, on the thread that evaluates the animator. Nodes are stored
// parents first (node 0 is the only root); the whole-pose conversion relies on it. Passing a
// node without axes to ToAxes or FromAxes is outside the contract.

#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/MovantoMath.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"

#include <cstddef>
#include <cstdint>

namespace movanto
{
struct SkeletonNode
{
    int32_t m_ParentIndex; // -1 for the root
    int32_t m_AxesIndex;   // -1 without axes
};

struct alignas(16) BoneAxes
{
    float4 m_PreRotation;
    float4 m_PostRotation;
    float4 m_Sign;    // only the signs of x, y, z count
    float4 m_LimitMin; // radians, 0 or negative
    float4 m_LimitMax; // radians, 0 or positive
    float m_Length;
    int32_t m_Kind; // 0, 1, 2 tangent forms, 3 Euler angles
};
static_assert(sizeof(BoneAxes) == 96);

struct Skeleton
{
    uint32_t m_Count; // nodes
    OffsetPtr<SkeletonNode> m_Nodes;
    OffsetPtr<uint32_t> m_Ids; // binding id of each node
    uint32_t m_AxesCount;
    OffsetPtr<BoneAxes> m_Axes;
};
static_assert(sizeof(Skeleton) == 64);

struct SkeletonPose
{
    uint32_t m_Count;
    OffsetPtr<XForm> m_Transforms;
};
static_assert(sizeof(SkeletonPose) == 24);

constexpr int kHumanBoneCount = 24;
constexpr int kHumanMuscleCount = 52;

// Indices of the human bone table.
enum HumanBone : int
{
    kHips, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kSpine, kChest,
    kNeck, kHead, kLeftShoulder, kRightShoulder, kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm,
    kLeftHand, kRightHand, kLeftToes, kRightToes, kLeftEye, kRightEye, kJaw,
};

// A hand's skeleton nodes: five fingers of three phalanges, -1 for a missing one.
struct HandConstant
{
    int32_t m_PhalanxNodes[15];
};

// The humanoid description, as far as the runtime reads it.
struct alignas(16) HumanConstant
{
    XForm m_RootTransform;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose; // reference pose, local
    OffsetPtr<HandConstant> m_LeftHand;
    OffsetPtr<HandConstant> m_RightHand;
    uint8_t m_Reserved0[48];
    int32_t m_BoneIndex[kHumanBoneCount]; // node of each human bone, -1 when absent
    float m_BoneMass[kHumanBoneCount];
    uint8_t m_Reserved1[96];
    float m_Scale;
    float m_ArmTwist;
    float m_ForearmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FootHeight; // times m_Scale: how far the foot stabilization moves a foot goal
    uint8_t m_HasLeftHand;
    uint8_t m_HasRightHand;
    uint8_t m_HasTranslationDoF;
};
static_assert(offsetof(HumanConstant, m_BoneIndex) == 160 && offsetof(HumanConstant, m_Scale) == 448);
static_assert(sizeof(HumanConstant) == 496);

inline XForm* PoseTransforms(SkeletonPose& pose) { return pose.m_Transforms.Get(); }
inline const XForm* PoseTransforms(const SkeletonPose& pose) { return pose.m_Transforms.Get(); }
inline int32_t NodeParent(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Nodes[static_cast<uint32_t>(node)].m_ParentIndex;
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i < count.
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index);
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// For every node of from, the first node of to with the same id, or -1.
void BuildSkeletonIndexMap(int32_t* output, const Skeleton& from, const Skeleton& to);
// output (length m) = -1, then output[map[i]] = i for map[i] != -1 (later i win).
void InvertIndexMap(int32_t* output, uint32_t m, const int32_t* map, uint32_t n);

void SkeletonPoseToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void NodeToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
void NodeRotationToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
void NodeToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);
void NodeRotationToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);

// The three degree-of-freedom values of a node's local rotation (w carries no value).
float4 ToAxes(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
// Writes the node's local rotation from its three values.
void FromAxes(const Skeleton& skeleton, SkeletonPose& pose, float4 values, int32_t node);
// The rotation from the axes' values alone (what FromAxes stores).
float4 AxesToRotation(const BoneAxes& axes, float4 values);
float4 RotationToAxes(const BoneAxes& axes, float4 rotation);
// Keeps the bone's length axis where previous had it; only the twist about it changes.
void KeepTwistAxis(const Skeleton& skeleton, float4 previous, float4& rotation, int32_t node);
} // namespace movanto
