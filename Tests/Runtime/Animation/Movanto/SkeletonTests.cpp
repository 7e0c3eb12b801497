/*
 * Builds small skeletons and poses by hand and checks the conversions between them: rotations to
 * axis values and back, local to global transforms and back, copies, index maps and the twist
 * correction. The five-node tree carries its own node, id and axes arrays, so a test can change
 * the axes after the skeleton is set up. Poses come from the counting allocator held next to the
 * tree, and each test that creates them destroys them before it expects a live count of zero.
 * Expected values are composed from single transforms or worked out by hand, with tolerances that
 * leave room for float rounding.
 */
#include "Runtime/Animation/Movanto/Skeleton.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace movanto;

namespace
{
// Node 0 the root; 1 and 4 its children; 2 below 1; 3 below 2.
struct TreeSkeleton
{
    // Each pair is the parent index and the axes index, with -1 for none. Parents stand before
    // their children, and node 0 is the sole node with axes, so the axis tests work on node 0 and
    // use node 1 as the case without axes.
    SkeletonNode nodes[5] = {{-1, 0}, {0, -1}, {1, -1}, {2, -1}, {0, -1}};
    uint32_t ids[5] = {100, 101, 102, 103, 104};
    BoneAxes axes[1] = {};
    Skeleton skeleton{};
    CountingAllocator heap;

    // The skeleton points into the arrays of the same object and owns nothing, so it is valid just
    // as long as this struct, and writing axes[0] later is seen through it.
    TreeSkeleton()
    {
        skeleton.m_Count = 5;
        skeleton.m_Nodes.Set(nodes);
        skeleton.m_Ids.Set(ids);
        skeleton.m_AxesCount = 1;
        skeleton.m_Axes.Set(axes);
    }
};

// The limit in radians is applied symmetrically on x, y and z: 0.25 gives a range of -0.25 to
// 0.25. Tests that need a one-sided range overwrite single components afterwards.
BoneAxes Axes(int kind, float4 pre, float4 post, float4 sign, float limit)
{
    BoneAxes a{};
    a.m_PreRotation = pre;
    a.m_PostRotation = post;
    a.m_Sign = sign;
    a.m_LimitMin = float4{-limit, -limit, -limit, 0.0f};
    a.m_LimitMax = float4{limit, limit, limit, 0.0f};
    a.m_Kind = kind;
    return a;
}
} // namespace

// A rotation inside the limits survives ToAxes then FromAxes up to the tangent polynomial of
// FromAxes: that polynomial alone puts a one-axis rotation of 0.6 rad 1.07e-4 off in its x, and
// three axes near the limits add up to under 2e-4.
TEST(SkeletonAxes, ToAxesThenFromAxesRoundTrips)
{
    const float4 pre = AxisAngle(0.0f, 0.0f, 1.0f, 0.4f);
    const float4 post = AxisAngle(1.0f, 1.0f, 0.0f, -0.7f);
    // Axis values are fractions of the limit. The limit here is 1 rad, so a value equals its
    // angle, and both ends, zero and uneven steps are covered in 343 combinations for each kind
    // and sign.
    const float values[] = {-1.0f, -0.8f, -0.3f, 0.0f, 0.45f, 0.9f, 1.0f};
    for (int kind = 0; kind <= 2; ++kind)
        for (float4 sign : {float4{1, 1, 1, 0}, float4{-1, 1, -1, 0}})
        {
            // A new tree for each kind and sign gives each combination its own allocator, so a
            // leak is reported for the combination that caused it.
            TreeSkeleton t;
            t.axes[0] = Axes(kind, pre, post, sign, 1.0f);
            SkeletonPose* pose = CreateSkeletonPose(&t.skeleton, t.heap);
            float worst = 0.0f;
            for (float x : values)
                for (float y : values)
                    for (float z : values)
                    {
                        const float4 rotation = AxesToRotation(t.axes[0], float4{x, y, z, 0.0f});
                        pose->m_Transforms[0].q = rotation;
                        const float4 dof = ToAxes(t.skeleton, *pose, 0);
                        FromAxes(t.skeleton, *pose, dof, 0);
                        float4 back = pose->m_Transforms[0].q;
                        // q and -q are the same rotation. Without the flip, a result in the other
                        // hemisphere would count as an error of up to 2 in a component.
                        back = Dot4(back, rotation) < 0.0f ? -back : back;
                        // Only the largest component error is kept and tested after the loops,
                        // which yields one failure for a kind and sign instead of hundreds.
                        for (float d : {back.x - rotation.x, back.y - rotation.y, back.z - rotation.z, back.w - rotation.w})
                            worst = std::fmax(worst, std::fabs(d));
                        ExpectNear4(dof, float4{x, y, z, 0.0f}, 1e-3f, "values");
                    }
            EXPECT_LT(worst, 2e-4f) << "kind " << kind << ", sign x " << sign.x;
            DestroySkeletonPose(pose, t.heap);
            EXPECT_EQ(t.heap.Live(), 0);
        }
}

TEST(SkeletonAxes, LimitsAndEdges)
{
    // A half turn has p.w = 0: the tangent form divides by 1e-6 and reads almost π.
    BoneAxes plain = Axes(0, QuatIdentity(), QuatIdentity(), float4{1, 1, 1, 0}, 1.0f);
    ExpectNear4(RotationToAxes(plain, float4{1.0f, 0.0f, 0.0f, 0.0f}), float4{kPi, 0.0f, 0.0f, 0.0f}, 1e-5f, "half turn");

    // A zero limit maps every angle on its side to 0, both ways.
    BoneAxes oneSided = plain;
    // The y range is now -1 to 0: +0.5 rad falls on the zero side and reads 0, while -0.5 rad is
    // divided by the untouched lower limit and stays -0.5.
    oneSided.m_LimitMax.y = 0.0f;
    const float4 up = AxisAngle(0.0f, 1.0f, 0.0f, 0.5f);
    EXPECT_EQ(RotationToAxes(oneSided, up).y, 0.0f);
    EXPECT_NEAR(RotationToAxes(oneSided, AxisAngle(0.0f, 1.0f, 0.0f, -0.5f)).y, -0.5f, 1e-5f);
    ExpectNear4(AxesToRotation(oneSided, float4{0.0f, 0.7f, 0.0f, 0.0f}), QuatIdentity(), 1e-6f, "no angle above the zero limit");
    // A positive lower limit leaves negative angles as they are.
    BoneAxes odd = plain;
    odd.m_LimitMin.z = 0.25f;
    EXPECT_NEAR(RotationToAxes(odd, AxisAngle(0.0f, 0.0f, 1.0f, -0.5f)).z, -0.5f, 1e-5f);

    // Euler angles: ToAxes divides by the limits and ignores the sign, FromAxes reads radians.
    BoneAxes euler = Axes(3, QuatIdentity(), QuatIdentity(), float4{-1, -1, -1, 0}, 0.25f);
    const float4 q = QuatMul(QuatMul(AxisAngle(0, 0, 1, 0.3f), AxisAngle(0, 1, 0, 0.1f)), AxisAngle(1, 0, 0, 0.2f));
    const float4 dof = RotationToAxes(euler, q);
    // The angles 0.2, 0.1 and 0.3 divided by 0.25 give 0.8, 0.4 and 1.2. The last one lies above
    // 1, so values past a limit are not clamped.
    ExpectNear4(dof, float4{0.8f, 0.4f, 1.2f, 0.0f}, 4e-2f, "Euler over the limits");
    ExpectSameRotation(AxesToRotation(euler, float4{0.2f, 0.1f, 0.3f, 0.0f}), q, 1e-3f, "radians");
    // The divided values are read as radians here, which makes each angle four times too large. A
    // dot product below 0.95 means the two rotations are more than 36 degrees apart.
    const float4 notBack = AxesToRotation(euler, dof);
    EXPECT_LT(std::fabs(Dot4(notBack, q)), 0.95f) << "with limits other than 1 the two are no inverses";
}

TEST(SkeletonPoses, LocalAndGlobalConvertBothWays)
{
    TreeSkeleton t;
    SkeletonPose* local = CreateSkeletonPose(&t.skeleton, t.heap);
    SkeletonPose* global = CreateSkeletonPose(&t.skeleton, t.heap);
    SkeletonPose* back = CreateSkeletonPose(&t.skeleton, t.heap);
    for (uint32_t i = 0; i < 5; ++i)
    {
        // Factors 1 to 5 give each node its own translation and angle, so a mixed-up index changes
        // the result. The scale is equal on x, y and z, since an uneven one under rotation would
        // produce shear that a transform of this form cannot hold.
        const float f = static_cast<float>(i + 1);
        local->m_Transforms[i] = XForm{{f, -0.5f * f, 0.25f, 0.0f}, AxisAngle(0.3f, 1.0f, -0.2f, 0.3f * f),
                                       {1.5f, 1.5f, 1.5f, 1.0f}};
    }
    SkeletonPoseToGlobal(t.skeleton, *local, *global);
    // The root keeps its local transform; a child is its parent's global composed with it.
    EXPECT_TRUE(global->m_Transforms[0] == local->m_Transforms[0]);
    const XForm expected3 = XFormMul(XFormMul(XFormMul(local->m_Transforms[0], local->m_Transforms[1]), local->m_Transforms[2]),
                                     local->m_Transforms[3]);
    ExpectNear4(global->m_Transforms[3].t, expected3.t, 1e-4f, "node 3");

    // A chain from node 3 up to node 1, over global values of the rest.
    CopySkeletonPose(*global, *back);
    // Clearing nodes 1 to 3 exposes a node the chain skips. Node 0 keeps its global value, because
    // the chain starts at node 1 and needs its parent already converted.
    for (uint32_t i = 1; i <= 3; ++i)
        back->m_Transforms[i] = XFormIdentity();
    NodeToGlobal(t.skeleton, *local, *back, 3, 1);
    for (uint32_t i = 1; i <= 3; ++i)
        ExpectNear4(back->m_Transforms[i].t, global->m_Transforms[i].t, 1e-4f, "chain");
    // Only the rotation is cleared, and node 1 is still global from the call before, which is what
    // the chain from 2 to 1 builds on.
    back->m_Transforms[2].q = QuatIdentity();
    NodeRotationToGlobal(t.skeleton, *local, *back, 2, 1);
    ExpectSameRotation(back->m_Transforms[2].q, global->m_Transforms[2].q, 1e-5f, "rotation chain");

    // Back to local: the whole chain from node 3 to the root.
    for (uint32_t i = 0; i < 5; ++i)
        back->m_Transforms[i] = XFormIdentity();
    NodeToLocal(t.skeleton, *global, *back, 3, 0);
    for (uint32_t i = 0; i <= 3; ++i)
    {
        ExpectNear4(back->m_Transforms[i].t, local->m_Transforms[i].t, 1e-4f, "local translation");
        ExpectSameRotation(back->m_Transforms[i].q, local->m_Transforms[i].q, 1e-5f, "local rotation");
        ExpectNear4(back->m_Transforms[i].s, local->m_Transforms[i].s, 1e-5f, "local scale");
    }
    EXPECT_TRUE(back->m_Transforms[4] == XFormIdentity()) << "off the chain";
    back->m_Transforms[2].q = QuatIdentity();
    // First and last node are the same, so the range is inclusive and exactly one node is
    // converted.
    NodeRotationToLocal(t.skeleton, *global, *back, 2, 2);
    ExpectSameRotation(back->m_Transforms[2].q, local->m_Transforms[2].q, 1e-5f, "one node");

    for (SkeletonPose* p : {local, global, back})
        DestroySkeletonPose(p, t.heap);
    EXPECT_EQ(t.heap.Live(), 0);
}

TEST(SkeletonPoses, CopiesLookupsAndMaps)
{
    TreeSkeleton t;
    Skeleton three{};
    // This skeleton shares the arrays of the tree and sees their first three entries. That cut is
    // valid because the parents of nodes 0 to 2 are themselves below 3.
    three.m_Count = 3;
    three.m_Nodes.Set(t.nodes);
    three.m_Ids.Set(t.ids);
    SkeletonPose* small = CreateSkeletonPose(&three, t.heap);
    SkeletonPose* large = CreateSkeletonPose(&t.skeleton, t.heap);
    for (uint32_t i = 0; i < 5; ++i)
        large->m_Transforms[i].t = float4{static_cast<float>(i), 0, 0, 0};
    // The poses have five and three nodes; the smaller count bounds the copy in both directions.
    CopySkeletonPose(*large, *small);
    EXPECT_EQ(small->m_Transforms[2].t.x, 2.0f);
    CopySkeletonPose(*small, *large); // only three go back
    const int32_t scatter[3] = {4, 0, 1};
    // Source i goes to scatter[i]: 0 to 4, 1 to 0 and 2 to 1. Node 3 is no target and keeps its 3.
    ScatterSkeletonPose(*small, *large, 3, scatter);
    EXPECT_EQ(large->m_Transforms[4].t.x, 0.0f);
    EXPECT_EQ(large->m_Transforms[1].t.x, 2.0f);
    EXPECT_EQ(large->m_Transforms[3].t.x, 3.0f);

    EXPECT_EQ(FindSkeletonNode(t.skeleton, 103), 3);
    EXPECT_EQ(FindSkeletonNode(t.skeleton, 7), -1);
    int32_t map[5];
    // Nodes are matched by id: 102 exists in both skeletons at index 2, while 104 is absent from
    // the small one and maps to -1.
    BuildSkeletonIndexMap(map, t.skeleton, three);
    EXPECT_EQ(map[2], 2);
    EXPECT_EQ(map[4], -1);
    // Two entries for index 1: the later one stays.
    const int32_t forward[4] = {1, -1, 1, 0};
    int32_t inverse[3];
    // Entry 3 holds 0, so inverse[0] is 3. Nothing maps to 2, so that slot is filled with -1.
    InvertIndexMap(inverse, 3, forward, 4);
    EXPECT_EQ(inverse[0], 3);
    EXPECT_EQ(inverse[1], 2);
    EXPECT_EQ(inverse[2], -1);

    Skeleton empty{};
    // An empty skeleton still yields a pose record that has to be destroyed; only its transform
    // array is null.
    SkeletonPose* none = CreateSkeletonPose(&empty, t.heap);
    EXPECT_EQ(none->m_Count, 0u);
    EXPECT_TRUE(none->m_Transforms.IsNull());
    for (SkeletonPose* p : {small, large, none})
        DestroySkeletonPose(p, t.heap);
    DestroySkeletonPose(nullptr, t.heap);
    EXPECT_EQ(t.heap.Live(), 0);
}

TEST(SkeletonAxes, KeepTwistAxisKeepsTheLengthAxis)
{
    TreeSkeleton t;
    t.axes[0] = Axes(0, QuatIdentity(), AxisAngle(0, 0, 1, 0.3f), float4{1, 1, 1, 0}, 1.0f);
    const float4 previous = AxisAngle(0, 1, 0, 0.2f);
    float4 rotation = AxisAngle(1, 0, 1, 0.9f);
    KeepTwistAxis(t.skeleton, previous, rotation, 0);
    const float4 e{1, 0, 0, 0};
    // Only the direction of the x axis after the post rotation is compared. The turn about that
    // axis is left open, since it may differ from the previous rotation.
    ExpectNear4(QuatRotate(QuatMul(rotation, t.axes[0].m_PostRotation), e),
                QuatRotate(QuatMul(previous, t.axes[0].m_PostRotation), e), 1e-5f, "length axis");
    // Without axes the rotation stays.
    float4 untouched = AxisAngle(1, 0, 1, 0.9f);
    KeepTwistAxis(t.skeleton, previous, untouched, 1);
    EXPECT_TRUE(untouched == AxisAngle(1, 0, 1, 0.9f));
}
