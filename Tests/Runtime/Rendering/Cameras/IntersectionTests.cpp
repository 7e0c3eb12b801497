/*
 * Checks the overlap, distance, clipping and bounding functions for boxes, spheres, planes, rays
 * and frustums, and the light falloff curve, against values worked out by hand. Most tests walk a
 * table of named cases, and where a function has several forms, such as plain, packed and masked
 * planes, the same input goes through each and the answers must agree. Much of the attention goes
 * to exact contact: boxes that touch each other or a plane count as overlapping, while the strict
 * box test and the sphere tests against boxes do not count contact. Every test builds its own
 * input, so they can run in any order.
 */
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Environment/LightFalloff.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Takes a centre and half sizes, not two corners: {2, 0, 0} with {1, 1, 1} covers x from 1 to 3.
AABB MakeBox(Vector3f c, Vector3f e) { return AABB{c, e}; }

TEST(Intersection, BoxOverlapEdges)
{
    struct Case
    {
        const char* name;
        AABB a, b;
        bool overlap, strict;
    };
    const AABB unit = MakeBox({0, 0, 0}, {1, 1, 1});
    // The unit box covers -1 to 1 on each axis. "Shared face" starts at x = 1 and only touches it,
    // which separates the two functions; "gap" starts at 1.001. "Shared edge on y only" overlaps
    // in x from 0 to 1 but merely touches at y = 1, and one touching axis is enough to fail the
    // strict test.
    const Case cases[] = {
        {"shared face", unit, MakeBox({2, 0, 0}, {1, 1, 1}), true, false},
        {"gap", unit, MakeBox({2.001f, 0, 0}, {1, 1, 1}), false, false},
        {"inside", unit, MakeBox({0.5f, 0, 0}, {0.1f, 0.1f, 0.1f}), true, true},
        {"shared edge on y only", unit, MakeBox({1, 2, 0}, {1, 1, 1}), true, false},
        {"apart on z", unit, MakeBox({0, 0, -5}, {1, 1, 1}), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AABBsOverlap(c.a, c.b), c.overlap);
        EXPECT_EQ(AABBsOverlapStrict(c.a, c.b), c.strict);
        // The same boxes as corner pairs; this form has to follow the inclusive test, not the
        // strict one.
        MinMaxAABB ma{c.a.m_Center - c.a.m_Extent, c.a.m_Center + c.a.m_Extent};
        MinMaxAABB mb{c.b.m_Center - c.b.m_Extent, c.b.m_Center + c.b.m_Extent};
        EXPECT_EQ(MinMaxOverlap(ma, mb), c.overlap);
    }
}

TEST(Intersection, PointOnAFaceIsInsideAtDistanceZeroAndItsOwnClosestPoint)
{
    // Covers x 0 to 2, y 1 to 3 and z 2 to 4, so the point below with x = 2 lies exactly on a
    // face.
    const AABB box = MakeBox({1, 2, 3}, {1, 1, 1});
    const Vector3f onFace(2, 2.5f, 3);
    EXPECT_TRUE(PointInsideAABB(box, onFace));
    EXPECT_EQ(SqrDistancePointAABB(onFace, box), 0.0f);
    // Starts at an impossible squared distance, so the 0 expected below must have been written by
    // the call.
    float sqr = -1;
    EXPECT_EQ(ClosestPointOnAABB(onFace, box, sqr), onFace);
    EXPECT_EQ(sqr, 0.0f);

    const Vector3f outside(4, 0, 3); // 2 beyond x, 1 below y
    EXPECT_FALSE(PointInsideAABB(box, outside));
    // The distance is squared: 2 * 2 + 1 * 1 = 5, with nothing added for z. The closest point
    // clamps each coordinate to the box, turning (4, 0, 3) into (2, 1, 3).
    EXPECT_EQ(SqrDistancePointAABB(outside, box), 5.0f);
    EXPECT_EQ(ClosestPointOnAABB(outside, box, sqr), Vector3f(2, 1, 3));
    EXPECT_FALSE(SphereOverlapsAABB(box, Sphere{outside, std::sqrt(5.0f)})) << "touching is not overlapping";
    // 2.3 squared is 5.29, just above the 5 needed.
    EXPECT_TRUE(SphereOverlapsAABB(box, Sphere{outside, 2.3f}));
}

TEST(Intersection, BoxAgainstPlanesCountsTouchingAsInside)
{
    const Plane xAtLeast0{Vector3f(1, 0, 0), 0};
    struct Case
    {
        const char* name;
        AABB box;
        bool passes;
    };
    const Case cases[] = {
        {"face on the plane", MakeBox({-1, 0, 0}, {1, 1, 1}), true},
        {"just outside", MakeBox({-1.001f, 0, 0}, {1, 1, 1}), false},
        {"inside", MakeBox({3, 0, 0}, {1, 1, 1}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read the result with care: true means the box is not completely behind any of the
        // planes, despite the name. With centre -1 and half size 1 the box reaches x = 0 and
        // passes; with centre -1.001 it ends at -0.001 and fails.
        EXPECT_EQ(AABBOutsidePlanes(c.box, &xAtLeast0, 1), c.passes);
        PackedPlaneGroup packed[1];
        // PackPlanes returns the number of lanes filled, not of planes: one plane fills a group of
        // four. The packed tests take this rounded count.
        ASSERT_EQ(PackPlanes(&xAtLeast0, 1, packed), 4);
        EXPECT_EQ(AABBOutsidePackedPlanes(c.box, packed, 4), c.passes);
        EXPECT_EQ(AABBOutsideMaskedPlanes(c.box, &xAtLeast0, 1u), c.passes);
        EXPECT_TRUE(AABBOutsideMaskedPlanes(c.box, &xAtLeast0, 0u)) << "no plane selected";
    }
    // With a count of 0 nothing can reject the box, so even the one just outside passes.
    EXPECT_TRUE(AABBOutsidePlanes(cases[1].box, &xAtLeast0, 0));
}

// Six planes need two groups of four, so lanes 6 and 7 hold plane 5 again. Testing a plane twice
// cannot change an answer, whereas unset lanes could reject at random.
TEST(Intersection, PackPlanesRepeatsTheLastPlaneInSpareLanes)
{
    Plane planes[6];
    // Each component of each plane gets a different number, so a swapped lane or component cannot
    // go unnoticed.
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane{Vector3f(float(i), float(10 + i), float(20 + i)), float(30 + i)};
    PackedPlaneGroup packed[2];
    ASSERT_EQ(PackPlanes(planes, 6, packed), 8);
    for (int lane = 0; lane < 8; ++lane)
    {
        const Plane& expected = planes[lane < 6 ? lane : 5];
        // Lane 6, for example, is element 2 of group 1.
        const PackedPlaneGroup& g = packed[lane / 4];
        EXPECT_EQ(g.x[lane % 4], expected.normal.x) << lane;
        EXPECT_EQ(g.y[lane % 4], expected.normal.y) << lane;
        EXPECT_EQ(g.z[lane % 4], expected.normal.z) << lane;
        EXPECT_EQ(g.d[lane % 4], expected.distance) << lane;
    }
}

// The plain box test serves as the reference for the packed one, over 17 * 17 * 17 = 4913 boxes
// with centres from -4 to 4 in steps of 0.5.
TEST(Intersection, PackedTestsAgreeWithThePlainOnesOnManyBoxes)
{
    // Five unnormalized planes of a skewed volume; boxes on a grid across its faces.
    const Plane planes[5] = {{Vector3f(1, 0.5f, 0), 2}, {Vector3f(-1, 0, 0.25f), 3}, {Vector3f(0, 1, 0), 1.5f},
                             {Vector3f(0, -1, -1), 4}, {Vector3f(0.3f, 0.3f, 1), 2.5f}};
    PackedPlaneGroup packed[2];
    int count = PackPlanes(planes, 5, packed);
    int inside = 0, outside = 0;
    for (int x = -8; x <= 8; ++x)
        for (int y = -8; y <= 8; ++y)
            for (int z = -8; z <= 8; ++z)
            {
                AABB box = MakeBox({x * 0.5f, y * 0.5f, z * 0.5f}, {0.25f, 0.5f, 0.125f});
                bool plain = AABBOutsidePlanes(box, planes, 5);
                ASSERT_EQ(AABBOutsidePackedPlanes(box, packed, count), plain) << x << " " << y << " " << z;
                (plain ? inside : outside)++;
                Sphere s{box.m_Center, 0.5f};
                // The sphere has no plain function to compare with, so the rule is written out
                // here: it is out once its centre lies more than a radius behind some plane. The
                // normals are not unit length, so these are scaled distances, and the packed test
                // must use them in the same way.
                bool sphereIn = true;
                for (const Plane& p : planes)
                    sphereIn = sphereIn && !(p.SignedDistance(s.center) < -s.radius);
                ASSERT_EQ(SphereOutsidePackedPlanes(s, packed, count), sphereIn);
            }
    // Agreement would mean little if nearly every box gave the same answer, so both results have
    // to occur often.
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

TEST(Intersection, RaysAndSegments)
{
    const Plane z0{Vector3f(0, 0, 1), 0};
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float t;
    };
    // Only t above 0 counts as a hit: a start on the plane and a plane behind the start are both
    // refused. A direction with a z of 1e-7 is treated as parallel, which avoids dividing by
    // almost nothing.
    const Case cases[] = {
        {"hit ahead", {{0, 0, 2}, {0, 0, -1}}, true, 2},
        {"hit at t = 0 is none", {{0, 0, 0}, {0, 0, -1}}, false, 0},
        {"behind", {{0, 0, 2}, {0, 0, 1}}, false, -2},
        {"parallel", {{0, 0, 2}, {1, 0, 1e-7f}}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float t = 12345;
        EXPECT_EQ(IntersectRayPlane(c.ray, z0, t), c.hit);
        if (c.hit)
        {
            EXPECT_EQ(t, c.t);
        }
    }

    const AABB box = MakeBox({0, 0, 0}, {1, 1, 1});
    float tNear = 0, tFar = 0;
    // From z = 0.5 along +z the box faces lie at (-1 - 0.5) / 1 = -1.5 and (1 - 0.5) / 1 = 0.5.
    // Starting inside still counts as a hit.
    EXPECT_TRUE(IntersectRayAABB(Ray{{0, 0, 0.5f}, {0, 0, 1}}, box, tNear, tFar));
    EXPECT_EQ(tNear, -1.5f) << "a ray starting inside has a negative near distance";
    EXPECT_EQ(tFar, 0.5f);
    // Distances are in units of the direction's length, which is 2 here: the near face is 4 away
    // and gives 2, the far face is 6 away and gives 3.
    EXPECT_TRUE(IntersectRayAABB(Ray{{-5, 0.5f, 0}, {2, 0, 0}}, box, tNear, tFar));
    EXPECT_EQ(tNear, 2.0f);
    EXPECT_EQ(tFar, 3.0f);
    EXPECT_FALSE(IntersectRayAABB(Ray{{-5, 3, 0}, {1, 0, 0}}, box, tNear, tFar)) << "misses above";
    EXPECT_FALSE(IntersectRayAABB(Ray{{5, 0, 0}, {1, 0, 0}}, box, tNear, tFar)) << "box behind";

    Vector3f point;
    // The ends lie at z = -1 and 3, on opposite sides of the plane; in the refused call below both
    // are on the same side.
    EXPECT_TRUE(IntersectSegmentPlane({0, 0, -1}, {0, 0, 3}, z0, point));
    EXPECT_EQ(point, Vector3f(0, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane({0, 0, 1}, {0, 0, 3}, z0, point));
}

TEST(Intersection, TransformAndCorners)
{
    Matrix4x4f m;
    m.MakeIdentity();
    // Columns (0, 1, 0), (-2, 0, 0), (0, 0, 1): a quarter turn with y doubled; translation (1, 2, 3).
    m.Get(0, 0) = 0;
    m.Get(0, 1) = -2;
    m.Get(1, 0) = 1;
    m.Get(1, 1) = 0;
    m.Get(0, 3) = 1;
    m.Get(1, 3) = 2;
    m.Get(2, 3) = 3;
    const AABB box = MakeBox({1, 0, 0}, {1, 2, 3});
    AABB t = TransformAABB(box, m);
    // The centre goes through the whole matrix: (0, 1, 0) + (1, 2, 3) = (1, 3, 3). The half sizes
    // use the absolute matrix entries without the translation: x = 2 * 2 = 4, y = 1 * 1 = 1, z =
    // 3. Keeping the sign of -2 would give a negative size.
    EXPECT_EQ(t.m_Center, Vector3f(1, 3, 3));
    EXPECT_EQ(t.m_Extent, Vector3f(4, 1, 3));
    AABB c = TransformAABBByCorners(box, m);
    EXPECT_EQ(c.m_Center, t.m_Center);
    EXPECT_EQ(c.m_Extent, t.m_Extent);

    Vector3f corners[8];
    // Here the index counts in bits: bit 0 picks the larger x, bit 1 the larger y, bit 2 the
    // larger z. MinMaxCorners below walks around each face instead, so corners 2 and 3 are swapped
    // between the two and the arrays cannot be exchanged.
    AABBCorners(MakeBox({0, 0, 0}, {1, 2, 3}), corners);
    EXPECT_EQ(corners[0], Vector3f(-1, -2, -3));
    EXPECT_EQ(corners[1], Vector3f(1, -2, -3));
    EXPECT_EQ(corners[2], Vector3f(-1, 2, -3));
    EXPECT_EQ(corners[7], Vector3f(1, 2, 3));
    MinMaxCorners(MinMaxAABB{{-1, -2, -3}, {1, 2, 3}}, corners);
    EXPECT_EQ(corners[2], Vector3f(1, 2, -3));
    EXPECT_EQ(corners[3], Vector3f(-1, 2, -3));
    EXPECT_EQ(corners[4], Vector3f(-1, -2, 3));
}

TEST(Intersection, ClipPolygonByPlane)
{
    const Plane xAtLeast0{Vector3f(1, 0, 0), 0};
    const Vector3f inside[3] = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
    // One element more than the input has, since cutting a convex polygon with one plane can add
    // at most one point.
    Vector3f out[4];
    Vector3f caps[3];
    int capCount = 0;
    ASSERT_EQ(ClipPolygonByPlane(inside, 3, xAtLeast0, out, caps, &capCount), 3);
    // An untouched polygon comes back rotated by one: each edge emits its end point, and the first
    // edge ends at vertex 1. The winding stays the same.
    EXPECT_EQ(out[0], inside[1]);
    EXPECT_EQ(out[1], inside[2]);
    EXPECT_EQ(out[2], inside[0]);
    EXPECT_EQ(capCount, 0);

    // A square straddling x = 0 keeps its right half; both crossings are caps.
    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    Vector3f clipped[5];
    int n = ClipPolygonByPlane(square, 4, xAtLeast0, clipped, caps, &capCount);
    ASSERT_EQ(n, 4);
    // The first edge runs from x = -1 to 1, so it emits the crossing (0, -1, 0) and then its end
    // (1, -1, 0). The third edge leaves the half space and emits only its crossing (0, 1, 0).
    EXPECT_EQ(clipped[0], Vector3f(0, -1, 0));
    EXPECT_EQ(clipped[1], Vector3f(1, -1, 0));
    EXPECT_EQ(clipped[2], Vector3f(1, 1, 0));
    EXPECT_EQ(clipped[3], Vector3f(0, 1, 0));
    EXPECT_EQ(capCount, 2);

    // Passing null for the caps and their count is allowed when they are not wanted.
    EXPECT_EQ(ClipPolygonByPlane(square, 2, xAtLeast0, clipped, nullptr, nullptr), 0) << "fewer than three points";
    const Vector3f allOut[3] = {{-1, 0, 0}, {-2, 0, 0}, {-1, 1, 0}};
    EXPECT_EQ(ClipPolygonByPlane(allOut, 3, xAtLeast0, clipped, nullptr, nullptr), 0);
}

TEST(Intersection, FrustumSliceBoundingSphere)
{
    // The corners of a cube of half size 1 fail both quick fits and take the four-point sphere.
    Vector3f corners[8];
    MinMaxCorners(MinMaxAABB{{-1, -1, -1}, {1, 1, 1}}, corners);
    Sphere s = FrustumSliceBoundingSphere(corners);
    EXPECT_NEAR(s.center.x, 0.0f, 1e-6f);
    EXPECT_NEAR(s.center.y, 0.0f, 1e-6f);
    EXPECT_NEAR(s.center.z, 0.0f, 1e-6f);
    // The distance from the middle of the cube to a corner, the square root of 1 + 1 + 1.
    EXPECT_NEAR(s.radius, std::sqrt(3.0f), 1e-6f);

    // A slice whose far face is wide: the sphere on the far diagonal holds the near corners.
    MinMaxCorners(MinMaxAABB{{-1, -1, 0}, {1, 1, 0.1f}}, corners);
    // Shrinks the near face to 0.1 around the axis. It lies at z = 0, so scaling does not move it;
    // the far face is replaced completely below.
    for (int i = 0; i < 4; ++i)
        corners[i] = corners[i] * 0.1f;
    // Written in order around the face, so 5 and 7 are opposite corners and span the diagonal that
    // the sphere is built on.
    corners[4] = Vector3f(-10, -10, 1);
    corners[5] = Vector3f(10, -10, 1);
    corners[6] = Vector3f(10, 10, 1);
    corners[7] = Vector3f(-10, 10, 1);
    s = FrustumSliceBoundingSphere(corners);
    EXPECT_EQ(s.center, (corners[5] + corners[7]) * 0.5f);
    // Half the far diagonal: the square root of 10 * 10 + 10 * 10, about 14.1. The near corners
    // are only about 1 away from the centre (0, 0, 1), so they fit easily.
    EXPECT_EQ(s.radius, std::sqrt(200.0f));
}

TEST(Intersection, FrustumCornersOfAnOrthographicBox)
{
    Matrix4x4f projection;
    // The view looks down -z, so near 1 and far 5 show up as corners at z = -1 and z = -5.
    projection.MakeOrthographic(-2, 2, -1, 1, 1, 5);
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(InvertMatrix4x4General(&projection, &clipToWorld));
    Vector3f corners[8];
    FrustumCorners(clipToWorld, corners);
    // The corners have gone through a matrix inverse, so they are compared with a tolerance
    // instead of exactly.
    auto near = [](Vector3f a, Vector3f b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };
    EXPECT_TRUE(near(corners[0], Vector3f(-2, -1, -1)));
    EXPECT_TRUE(near(corners[2], Vector3f(2, 1, -1)));
    EXPECT_TRUE(near(corners[4], Vector3f(-2, -1, -5)));
    EXPECT_TRUE(near(corners[7], Vector3f(-2, 1, -5)));
    Vector3f sliced[8];
    // The two fractions run from the near corners to the far ones: 0.5 between z = -1 and -5 is
    // -3, and 1.0 gives the far corner itself.
    SliceFrustumCorners(corners, 0.5f, 1.0f, sliced);
    EXPECT_TRUE(near(sliced[0], Vector3f(-2, -1, -3)));
    EXPECT_TRUE(near(sliced[4], corners[4]));

    Matrix4x4f zero = {};
    FrustumCorners(zero, corners);
    EXPECT_EQ(corners[3], Vector3f(0, 0, 0)) << "w of 0 gives the origin";
}
} // namespace

namespace
{
TEST(Intersection, SphereAgainstATransformedBox)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        uint32_t type;
        float shear; // added to column 1's x (skews the axes)
        Vector3f center;
        float radius;
        bool overlaps;
    };
    // In these rows type 0 goes with the identity, 1 with a uniform scale and 2 with everything
    // else. For the stretched corner the box ends at x = 2 and y = 1, so the centre is 0.4 away on
    // both axes: less than the radius 0.5 on each, but about 0.57 in all, hence no overlap.
    const Case cases[] = {
        {"identity, touching is not overlapping", {1, 1, 1}, 0, 0, {1.5f, 0, 0}, 0.5f, false},
        {"identity, reaching in", {1, 1, 1}, 0, 0, {1.5f, 0, 0}, 0.51f, true},
        {"uniform scale 2", {2, 2, 2}, 1, 0, {2.5f, 0, 0}, 0.6f, true},
        {"uniform scale 2, off the corner", {2, 2, 2}, 1, 0, {2.5f, 3, 0}, 0.6f, false},
        {"uniform scale 2, beyond", {2, 2, 2}, 1, 0, {2.7f, 0, 0}, 0.6f, false},
        {"stretched x", {2, 1, 1}, 2, 0, {2.5f, 0, 0}, 0.6f, true},
        {"stretched x, beyond", {2, 1, 1}, 2, 0, {2.7f, 0, 0}, 0.6f, false},
        {"stretched x, corner", {2, 1, 1}, 2, 0, {2.4f, 1.4f, 0}, 0.5f, false},
        {"skewed, centre inside", {1, 1, 1}, 2, 0.5f, {0.2f, 0.1f, 0}, 0.5f, true},
        {"skewed, far away", {1, 1, 1}, 2, 0.5f, {9, 9, 9}, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f m;
        m.MakeScale(c.scale);
        // Has to follow MakeScale, which writes the whole matrix and would wipe out the shear.
        m.Get(0, 1) = c.shear;
        EXPECT_EQ(SphereOverlapsTransformedAABB(MakeBox({0, 0, 0}, {1, 1, 1}), m, c.type, Sphere{c.center, c.radius}),
                  c.overlaps);
    }
}

TEST(Intersection, ClippedPolygonsWidenTheBoundsAndClampXY)
{
    const Vector3f small[4] = {{-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5}};
    const Vector3f large[4] = {{-3, -3, -7}, {3, -3, -7}, {3, 3, -7}, {-3, 3, -7}};
    const ClipPolygon polygons[2] = {{small, 4}, {large, 4}};
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The plane's distance is added to the dot product, so -0.5 keeps x >= 0.5.
    const Plane xAtLeastHalf{Vector3f(1, 0, 0), -0.5f};

    // The bounds start inverted, so the first point always widens them.
    Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    ClippedPolygonsClipBounds(polygons, 1, xAtLeastHalf, identity, lo, hi);
    EXPECT_EQ(lo, Vector3f(0.5f, -1, -5));
    EXPECT_EQ(hi, Vector3f(1, 1, -5));

    // The larger polygon alone would reach x = 3 and y from -3 to 3. Those are cut back to the
    // range -1 to 1, while z takes in -7.
    ClippedPolygonsClipBounds(polygons, 2, xAtLeastHalf, identity, lo, hi);
    EXPECT_EQ(lo, Vector3f(0.5f, -1, -7)) << "x and y clamped, z not";
    EXPECT_EQ(hi, Vector3f(1, 1, -5));
}

// The frustum is the cube from -1 to 1 and the box runs from 0 to 2, so the clipped part is the
// cube from 0 to 1. The output comes in pairs: a clipped point at an even index, then the same
// point moved against the light to the box's top at y = 2.
TEST(Intersection, FrustumClippedToABoxIsExtrudedAgainstTheLight)
{
    Vector3f corners[8];
    MinMaxCorners(MinMaxAABB{{-1, -1, -1}, {1, 1, 1}}, corners);
    const MinMaxAABB box{{0, 0, 0}, {2, 2, 2}};
    Vector3f points[256];
    // Light travelling down: every point inside is extruded up to the box's top.
    int n = ClipFrustumToBoxAndExtrude(corners, Vector3f(0, -1, 0), box, points, 256);
    ASSERT_GT(n, 0);
    ASSERT_EQ(n % 2, 0);
    bool sawOrigin = false, sawFarCorner = false;
    for (int i = 0; i < n; i += 2)
    {
        const Vector3f& p = points[i];
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_GE(p[a], 0.0f) << i;
            EXPECT_LE(p[a], 1.0f) << i;
        }
        EXPECT_EQ(points[i + 1], Vector3f(p.x, 2, p.z)) << i;
        sawOrigin = sawOrigin || p == Vector3f(0, 0, 0);
        sawFarCorner = sawFarCorner || p == Vector3f(1, 1, 1);
    }
    // Finding two opposite corners of the clipped cube shows that the points span it and are not
    // gathered in one part.
    EXPECT_TRUE(sawOrigin);
    EXPECT_TRUE(sawFarCorner);

    // A frustum away from the box leaves nothing.
    MinMaxCorners(MinMaxAABB{{5, 5, 5}, {6, 6, 6}}, corners);
    EXPECT_EQ(ClipFrustumToBoxAndExtrude(corners, Vector3f(0, -1, 0), box, points, 256), 0);
    // The capacity bounds the output.
    MinMaxCorners(MinMaxAABB{{-1, -1, -1}, {1, 1, 1}}, corners);
    // The limit counts single points, not pairs: with an odd capacity the last point has no
    // partner.
    EXPECT_EQ(ClipFrustumToBoxAndExtrude(corners, Vector3f(0, -1, 0), box, points, 5), 5);
}
} // namespace

TEST(LightAttenuation, FalloffFadesToZeroBetweenItsFadeStartAndTheRange)
{
    struct Case
    {
        float t;
        float expected;
    };
    // The plain curve is 1 / (1 + 25 t): t = 0.04 gives 1 / 2, and 0.64 gives 1 / 17. From about
    // 0.64 to 1 it is also multiplied by a factor falling in a line from 1 to 0, so 0.82 gets half
    // of 1 / 21.5. The comparison is exact, so the constants in that row must keep all their
    // digits.
    const Case cases[] = {
        {0.0f, 1.0f},
        {0.04f, 0.5f},
        {0.64f, 1.0f / 17.0f}, // just below the fade start: the plain curve
        {0.82f, (1.0f / (1.0f + 25.0f * 0.82f)) * (1.0f + (0.82f - 0.64000005f) / -0.35999995f)}, // halfway down
        {1.0f, 0.0f}, // 1/26 faded to nothing
        {1.0000001f, 0.0f},
        {2.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightFalloff(c.t), c.expected) << c.t;
    // Both values fit 25 divided by the squared range: 25 / 25 = 1 and 25 / 0.25 = 100.
    EXPECT_EQ(LightRangeAttenuation(5.0f), 1.0f);
    EXPECT_EQ(LightRangeAttenuation(0.5f), 100.0f);
    EXPECT_EQ(LightConstant(0), 0.0f);
    EXPECT_EQ(LightConstant(1), 1000.0f);
    EXPECT_EQ(LightConstant(2), -1000.0f);
}
