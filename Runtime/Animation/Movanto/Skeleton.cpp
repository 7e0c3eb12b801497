/*
 * Allocates and copies skeleton poses, matches nodes of two skeletons by id, and converts
 * transforms between local and global space and rotations between quaternions and limit-scaled
 * axis values. Whole poses are converted in one pass over the node array, while the chain
 * conversions follow parent links between a lower node and a stop node. Going to global runs from
 * the top down, since a node needs its parent's finished result; going to local runs from the
 * bottom up. Nothing is remembered between calls.
 */
#include "Runtime/Animation/Movanto/Skeleton.h"

#include <cmath>
#include <cstring>

namespace movanto
{
namespace
{
// The top of a chain walk from node towards stop: stop itself, or the root when stop is no
// ancestor. Also counts the chain's nodes.
int32_t ChainLength(const Skeleton& skeleton, int32_t node, int32_t stop)
{
    // For the chain 5, 3, 1, 0 and stop 1, a walk from node 5 gives 3; AncestorAt with 2, 1 and 0
    // steps then yields 1, 3 and 5, from the top down.
    int32_t length = 1;
    while (node != stop && NodeParent(skeleton, node) != -1)
    {
        node = NodeParent(skeleton, node);
        ++length;
    }
    return length;
}

int32_t AncestorAt(const Skeleton& skeleton, int32_t node, int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
        node = NodeParent(skeleton, node);
    return node;
}

float4 Reciprocal(float4 v)
{
    return {1.0f / v.x, 1.0f / v.y, 1.0f / v.z, 1.0f / v.w};
}

// Angle to value: divided by the limit on its side; a zero limit maps everything to 0.
float AngleToDoF(float a, float lo, float hi)
{
    // Nothing is clamped: with lo = -0.5 an angle of -0.25 becomes -0.5, and -1 becomes -2.
    if (a < 0.0f)
        return lo < 0.0f ? a / std::fabs(lo) : (lo > 0.0f ? a : 0.0f);
    return hi > 0.0f ? a / hi : (hi < 0.0f ? a : 0.0f);
}

float DoFToAngle(float v, float lo, float hi)
{
    if (v < 0.0f)
        return lo < 0.0f ? v * std::fabs(lo) : (lo > 0.0f ? v : 0.0f);
    return hi > 0.0f ? v * hi : (hi < 0.0f ? v : 0.0f);
}

// tan(a / 2) for an angle wrapped into [-pi, pi], from the turn polynomial.
float HalfTangent(float a)
{
    // Adding pi before the remainder and subtracting it afterwards does the wrapping: 3pi/2 gives
    // pi/2 - pi = -pi/2, and the result is -1.
    const float wrapped = SignOf(a) * (std::fmod(std::fabs(a) + kPi, 2.0f * kPi) - kPi);
    float half = wrapped * 0.5f;
    // The tangent has its pole at pi/2, about 1.5707963, so the half angle is held just inside it.
    half = std::fmin(std::fmax(half, -1.5707954f), 1.5707954f);
    float s, c;
    SinCosApprox(half, s, c);
    return s / c;
}

float4 AxisRotation(int axis, float angle)
{
    float s, c;
    SinCosApprox(angle * 0.5f, s, c);
    float4 q{0.0f, 0.0f, 0.0f, c};
    (&q.x)[axis] = s;
    return q;
}
} // namespace

// Returns null only when the header cannot be allocated. Without nodes, or without room for the
// transforms, the pose comes back with m_Count 0, so callers have to test the count before
// indexing.
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    auto* pose = static_cast<SkeletonPose*>(allocator.Allocate(sizeof(SkeletonPose), 8));
    if (pose == nullptr)
        return nullptr;
    std::memset(pose, 0, sizeof(SkeletonPose));
    const uint32_t count = skeleton != nullptr ? skeleton->m_Count : 0;
    if (count == 0)
        return pose;
    auto* x = static_cast<XForm*>(allocator.Allocate(sizeof(XForm) * count, 16));
    if (x == nullptr)
        return pose;
    for (uint32_t i = 0; i < count; ++i)
        x[i] = XFormIdentity();
    pose->m_Count = count;
    pose->m_Transforms.Set(x);
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (XForm* x = pose->m_Transforms.Get())
        allocator.Deallocate(x);
    allocator.Deallocate(pose);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    // A longer destination keeps its own transforms past the source's count, so a short pose can
    // be laid over a full one.
    const uint32_t n = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    if (n != 0)
        std::memcpy(static_cast<void*>(destination.m_Transforms.Get()), source.m_Transforms.Get(), sizeof(XForm) * n);
}

void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    const XForm* s = source.m_Transforms.Get();
    XForm* d = destination.m_Transforms.Get();
    for (uint32_t i = 0; i < count; ++i)
        d[index[i]] = s[i];
}

int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_Ids.Get();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

void BuildSkeletonIndexMap(int32_t* output, const Skeleton& from, const Skeleton& to)
{
    const uint32_t* ids = from.m_Ids.Get();
    for (uint32_t i = 0; i < from.m_Count; ++i)
        output[i] = FindSkeletonNode(to, ids[i]);
}

void InvertIndexMap(int32_t* output, uint32_t m, const int32_t* map, uint32_t n)
{
    // Entries that no map value points at must read -1, so all are cleared first: m = 4 and map
    // {2, -1, 0} give {2, -1, 0, -1}.
    for (uint32_t i = 0; i < m; ++i)
        output[i] = -1;
    for (uint32_t i = 0; i < n; ++i)
        if (map[i] != -1)
            output[map[i]] = static_cast<int32_t>(i);
}

void SkeletonPoseToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    const SkeletonNode* nodes = skeleton.m_Nodes.Get();
    const XForm* l = local.m_Transforms.Get();
    XForm* g = global.m_Transforms.Get();
    if (skeleton.m_Count == 0)
        return;
    // Each local transform is read before its slot is written, and parents have smaller indices,
    // so local and global may be the same pose.
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        g[i] = XFormMul(g[nodes[i].m_ParentIndex], l[i]);
}

// The chain conversions walk from the top of the chain down; a chain is found again from its
// lower end for each step (chains are a few bones long), so no recursion follows a depth the
// data decides.
void NodeToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop)
{
    // The parent of the chain's top is not computed here: unless the chain reaches the root,
    // global must already hold it.
    const XForm* l = local.m_Transforms.Get();
    XForm* g = global.m_Transforms.Get();
    for (int32_t steps = ChainLength(skeleton, node, stop) - 1; steps >= 0; --steps)
    {
        const int32_t n = AncestorAt(skeleton, node, steps);
        const int32_t parent = NodeParent(skeleton, n);
        g[n] = parent == -1 ? l[n] : XFormMul(g[parent], l[n]);
    }
}

void NodeRotationToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                          int32_t stop)
{
    const XForm* l = local.m_Transforms.Get();
    XForm* g = global.m_Transforms.Get();
    for (int32_t steps = ChainLength(skeleton, node, stop) - 1; steps >= 0; --steps)
    {
        const int32_t n = AncestorAt(skeleton, node, steps);
        const int32_t parent = NodeParent(skeleton, n);
        // Only q is written; translation and scale in global stay as they were. Normalizing at
        // each step keeps rounding errors from growing down the chain.
        g[n].q = parent == -1 ? l[n].q : QuatNormalize(QuatMul(g[parent].q, l[n].q));
    }
}

void NodeToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop)
{
    const XForm* g = global.m_Transforms.Get();
    XForm* l = local.m_Transforms.Get();
    // Walking upwards converts a node while its parent still holds its global transform, so this
    // also works in place. The stop node is converted too.
    for (int32_t n = node;;)
    {
        const int32_t parent = NodeParent(skeleton, n);
        if (parent == -1)
        {
            l[n] = g[n];
            return;
        }
        const XForm& p = g[parent];
        const float4 cq = QuatConj(p.q);
        // No component of the parent's scale may be 0. Without rotation, a parent at x = 1 with
        // scale 2 and a node at x = 5 give a local x of (5 - 1) / 2 = 2.
        const float4 inverseScale = Reciprocal(p.s);
        l[n] = XForm{QuatRotate(cq, g[n].t - p.t) * inverseScale, QuatNormalize(QuatMul(cq, g[n].q)), g[n].s * inverseScale};
        if (n == stop)
            return;
        n = parent;
    }
}

void NodeRotationToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                         int32_t stop)
{
    const XForm* g = global.m_Transforms.Get();
    XForm* l = local.m_Transforms.Get();
    for (int32_t n = node;;)
    {
        const int32_t parent = NodeParent(skeleton, n);
        if (parent == -1)
        {
            l[n].q = g[n].q;
            return;
        }
        l[n].q = QuatNormalize(QuatMul(QuatConj(g[parent].q), g[n].q));
        if (n == stop)
            return;
        n = parent;
    }
}

float4 RotationToAxes(const BoneAxes& axes, float4 rotation)
{
    const float4 p = QuatNormalize(QuatMul(QuatMul(QuatConj(axes.m_PreRotation), rotation), axes.m_PostRotation));
    float4 angles;
    if (axes.m_Kind == 3)
    {
        const float x = p.x, y = p.y, z = p.z, w = p.w;
        // h is minus half the sine of the turn about y: 30 degrees alone gives -0.25. Near 0.5 or
        // -0.5 the turns about x and z share one axis and cannot be told apart, so x takes the
        // whole turn and z is 0.
        const float h = x * z - w * y;
        if (h >= 0.499999f)
            angles = {Atan2Approx(w * x - y * z, -x * z - w * y), -kHalfPi, 0.0f, 0.0f};
        else if (h <= -0.499999f)
            angles = {Atan2Approx(x * y - w * z, w * w + y * y - 0.5f), kHalfPi, 0.0f, 0.0f};
        else
            angles = {Atan2Approx(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)), AsinApprox(2.0f * (w * y - x * z)),
                      Atan2Approx(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)), 0.0f};
    }
    else
    {
        // Dividing by w yields half-angle tangents. At a half turn w is 0; the tiny divisor then
        // gives a huge tangent, hence an angle near pi, and leaves zero components at 0.
        const float pw = p.w == 0.0f ? 1e-6f : p.w;
        const float tx = p.x / pw, ty = p.y / pw, tz = p.z / pw;
        float4 f{tx, ty, tz, 0.0f};
        if (axes.m_Kind == 1)
        {
            // Solves the kind 1 form of AxesToRotation for y and z; d is at least 1. Tangents (1,
            // 0, 0.5) become (1, 0.5, 0.5) there, and here y = (0.5 - 0.5) / 2 = 0 and z = (0.5 +
            // 0.5) / 2 = 0.5.
            const float d = 1.0f + tx * tx;
            f = {tx, (ty - tz * tx) / d, (tz + ty * tx) / d, 0.0f};
        }
        else if (axes.m_Kind == 2)
        {
            const float d = 1.0f + tx * tx;
            f = {tx, (ty + tz * tx) / d, (tz - ty * tx) / d, 0.0f};
        }
        angles = {2.0f * std::atan(SignOf(axes.m_Sign.x) * f.x), 2.0f * std::atan(SignOf(axes.m_Sign.y) * f.y),
                  2.0f * std::atan(SignOf(axes.m_Sign.z) * f.z), 0.0f};
    }
    return {AngleToDoF(angles.x, axes.m_LimitMin.x, axes.m_LimitMax.x), AngleToDoF(angles.y, axes.m_LimitMin.y, axes.m_LimitMax.y),
            AngleToDoF(angles.z, axes.m_LimitMin.z, axes.m_LimitMax.z), 0.0f};
}

float4 AxesToRotation(const BoneAxes& axes, float4 v)
{
    float4 q;
    if (axes.m_Kind == 3)
    {
        q = QuatMul(QuatMul(AxisRotation(2, v.z), AxisRotation(1, v.y)), AxisRotation(0, v.x));
    }
    else
    {
        // The sign factors undo those in RotationToAxes. A value of 0.5 with an upper limit of
        // pi/2 is an angle of pi/4 and a tangent of about 0.414.
        const float tx = SignOf(axes.m_Sign.x) * HalfTangent(DoFToAngle(v.x, axes.m_LimitMin.x, axes.m_LimitMax.x));
        const float ty = SignOf(axes.m_Sign.y) * HalfTangent(DoFToAngle(v.y, axes.m_LimitMin.y, axes.m_LimitMax.y));
        const float tz = SignOf(axes.m_Sign.z) * HalfTangent(DoFToAngle(v.z, axes.m_LimitMin.z, axes.m_LimitMax.z));
        // Kind 1 is the swing (0, ty, tz, 1) times the twist (tx, 0, 0, 1), kind 2 the same two in
        // the other order.
        if (axes.m_Kind == 1)
            q = QuatNormalize(float4{tx, ty + tx * tz, tz - tx * ty, 1.0f});
        else if (axes.m_Kind == 2)
            q = QuatNormalize(float4{tx, ty - tx * tz, tz + tx * ty, 1.0f});
        else
            q = QuatNormalize(float4{tx, ty, tz, 1.0f});
    }
    return QuatNormalize(QuatMul(QuatMul(axes.m_PreRotation, q), QuatConj(axes.m_PostRotation)));
}

float4 ToAxes(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const BoneAxes& axes = skeleton.m_Axes[static_cast<uint32_t>(skeleton.m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex)];
    return RotationToAxes(axes, pose.m_Transforms[static_cast<uint32_t>(node)].q);
}

void FromAxes(const Skeleton& skeleton, SkeletonPose& pose, float4 values, int32_t node)
{
    const BoneAxes& axes = skeleton.m_Axes[static_cast<uint32_t>(skeleton.m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex)];
    pose.m_Transforms[static_cast<uint32_t>(node)].q = AxesToRotation(axes, values);
}

void KeepTwistAxis(const Skeleton& skeleton, float4 previous, float4& rotation, int32_t node)
{
    const int32_t axesId = skeleton.m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex;
    if (axesId == -1)
        return;
    const BoneAxes& axes = skeleton.m_Axes[static_cast<uint32_t>(axesId)];
    const float4 e{1.0f, 0.0f, 0.0f, 0.0f};
    const float4 a = QuatRotate(QuatMul(previous, axes.m_PostRotation), e);
    const float4 b = QuatRotate(QuatMul(rotation, axes.m_PostRotation), e);
    const float4 c = Cross3(b, a);
    // The shortest turn carrying b onto a, without trigonometry: for b along x and a along y, (0,
    // 0, 1, 1) normalizes to 90 degrees about z. Applied on top of rotation, it keeps the twist
    // rotation brought.
    const float4 r = QuatNormalize(float4{c.x, c.y, c.z, 1.0f + Dot3(b, a)});
    rotation = QuatNormalize(QuatMul(r, rotation));
}
} // namespace movanto
