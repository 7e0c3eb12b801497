/*
 * Geometry tests and constructions for culling, shadow and light code: boxes, spheres, rays,
 * planes, polygons and frustums. Plane tests share one convention, in which a point is inside when
 * its dot product with the normal plus the distance is at least zero. Eight-corner frustum arrays
 * share another: entries 0 to 3 form one face, 4 to 7 the opposite one, and i and i + 4 lie on the
 * same side edge. Small helpers feed the larger routines, so polygon clipping rests on the segment
 * test and frustum clipping on polygon clipping. The functions keep no state between calls.
 */
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Cameras/IntersectionSimd.h"

#include "Runtime/Device/GfxDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

const AABB kZeroAABB = {};

namespace
{
Vector3f Abs(const Vector3f& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Ignores the bottom row of the matrix. Elements are stored by column, so 12 to 14 hold the
// translation.
Vector3f MultiplyPointAffine(const Matrix4x4f& m, const Vector3f& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// The box reaches into the plane's inside half (a touching box counts as inside).
bool AABBInsidePlane(const AABB& box, const Plane& plane)
{
    // The extent projected on the absolute normal is the box's reach towards the plane. With
    // normal (1, 0, 0), distance 0, centre x -1 and extent 1, the sum is -1 + 0 + 1 = 0, which
    // still counts as inside.
    return Dot(plane.normal, box.m_Center) + plane.distance + Dot(Abs(plane.normal), box.m_Extent) >= 0.0f;
}
} // namespace

bool PointInsideAABB(const AABB& box, const Vector3f& p)
{
    for (int i = 0; i < 3; ++i)
        if (p[i] < box.m_Center[i] - box.m_Extent[i] || p[i] > box.m_Center[i] + box.m_Extent[i])
            return false;
    return true;
}

// Adds the squared overshoot past the nearest face on each axis; an axis within the extent adds
// nothing. For a box at the origin with extent 1 and the point (3, 0, -2), the sum is 4 + 0 + 1 =
// 5. A point inside or on the surface gives 0.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float v = p[i] - box.m_Center[i];
        float e = box.m_Extent[i];
        if (v < -e)
            sum += (v + e) * (v + e);
        else if (v > e)
            sum += (v - e) * (v - e);
    }
    return sum;
}

// A point inside the box is its own closest point, not a projection onto the surface.
Vector3f ClosestPointOnAABB(const Vector3f& p, const AABB& box, float& sqrDistance)
{
    sqrDistance = SqrDistancePointAABB(p, box);
    if (sqrDistance == 0.0f)
        return p;
    Vector3f v = p - box.m_Center;
    for (int i = 0; i < 3; ++i)
        v[i] = std::clamp(v[i], -box.m_Extent[i], box.m_Extent[i]);
    return box.m_Center + v;
}

// Faces may coincide, so a box lies inside itself.
bool AABBInsideAABB(const AABB& inner, const AABB& outer)
{
    for (int i = 0; i < 3; ++i)
    {
        if (inner.m_Center[i] - inner.m_Extent[i] < outer.m_Center[i] - outer.m_Extent[i])
            return false;
        if (inner.m_Center[i] + inner.m_Extent[i] > outer.m_Center[i] + outer.m_Extent[i])
            return false;
    }
    return true;
}

// Boxes overlap when their centres are no further apart on each axis than the two extents
// together; touching counts.
bool AABBsOverlap(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.m_Center[i] - b.m_Center[i]) > a.m_Extent[i] + b.m_Extent[i])
            return false;
    return true;
}

bool AABBsOverlapStrict(const AABB& a, const AABB& b)
{
    // Written as a negated less-than, so touching boxes and NaN coordinates both answer false.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool MinMaxOverlap(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || a.max[i] < b.min[i])
            return false;
    return true;
}

// Leaves out untouched when the boxes are apart. Boxes that only touch give a result with zero
// thickness on that axis.
bool MinMaxIntersection(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!MinMaxOverlap(a, b))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        out.min[i] = std::max(a.min[i], b.min[i]);
        out.max[i] = std::min(a.max[i], b.max[i]);
    }
    return true;
}

// The comparison is strict: a sphere that just touches the box does not overlap, and one of radius
// 0 never does, even inside.
bool SphereOverlapsAABB(const AABB& box, const Sphere& sphere)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

// True when the box reaches the inner half of each plane, and false at the first plane it lies
// wholly behind. Zero planes give true. Near a frustum's edges a box can pass each plane
// separately and still miss the volume, so true means possibly visible.
bool AABBOutsidePlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (!AABBInsidePlane(box, planes[i]))
            return false;
    return true;
}

bool AABBOutsideSixPlanes(const AABB& box, const Plane* planes) { return AABBOutsidePlanes(box, planes, 6); }

// Bit i selects planes[i], so mask 5 tests planes 0 and 2. The loop ends when no set bit remains,
// so planes past the highest one are never read; mask 0 gives true.
bool AABBOutsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int i = 0; i < 32 && mask != 0; ++i, mask >>= 1)
        if ((mask & 1u) != 0 && !AABBInsidePlane(box, planes[i]))
            return false;
    return true;
}

// Stores the planes component by component in groups of four and fills the last group by repeating
// the final plane, which cannot change a test's answer. Six planes become 8 lanes, with lanes 6
// and 7 copies of plane 5. The packed tests need the returned count: they divide by 4, so passing
// 6 would test the first group only. The packed array needs room for the rounded count.
int PackPlanes(const Plane* planes, int count, PackedPlaneGroup* packed)
{
    if (count <= 0)
        return 0;
    int rounded = (count + 3) & ~3;
    for (int lane = 0; lane < rounded; ++lane)
    {
        const Plane& plane = planes[std::min(lane, count - 1)];
        PackedPlaneGroup& group = packed[lane / 4];
        group.x[lane % 4] = plane.normal.x;
        group.y[lane % 4] = plane.normal.y;
        group.z[lane % 4] = plane.normal.z;
        group.d[lane % 4] = plane.distance;
    }
    return rounded;
}

bool AABBOutsidePackedPlanes(const AABB& box, const PackedPlaneGroup* packed, int count)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
#if defined(__SSE2__)
    // Four planes per instruction, stopping at the first group with a plane the box is outside of.
    const __m128 cx = _mm_set1_ps(c.x), cy = _mm_set1_ps(c.y), cz = _mm_set1_ps(c.z);
    const __m128 ex = _mm_set1_ps(e.x), ey = _mm_set1_ps(e.y), ez = _mm_set1_ps(e.z);
    // Only the sign bit is set in each lane, so and-not with it yields absolute values without a
    // branch.
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int g = 0; g < count / 4; ++g)
    {
        const PackedPlaneGroup& group = packed[g];
        const __m128 nx = _mm_loadu_ps(group.x), ny = _mm_loadu_ps(group.y), nz = _mm_loadu_ps(group.z);
        const __m128 sum = PackedPlaneBoxSums(nx, ny, nz, _mm_andnot_ps(sign, nx), _mm_andnot_ps(sign, ny),
                                              _mm_andnot_ps(sign, nz), _mm_loadu_ps(group.d), cx, cy, cz, ex, ey, ez);
        // One negative lane is enough to reject: the box lies wholly behind that plane.
        if (_mm_movemask_ps(_mm_cmplt_ps(sum, _mm_setzero_ps())) != 0)
            return false;
    }
    return true;
#else
    for (int g = 0; g < count / 4; ++g)
    {
        const PackedPlaneGroup& group = packed[g];
        for (int lane = 0; lane < 4; ++lane)
        {
            float centerDistance = group.x[lane] * c.x + group.y[lane] * c.y + group.z[lane] * c.z;
            float reach = std::fabs(group.x[lane]) * e.x + std::fabs(group.y[lane]) * e.y + std::fabs(group.z[lane]) * e.z;
            if (centerDistance + group.d[lane] + reach < 0.0f)
                return false;
        }
    }
    return true;
#endif
}

// True unless the centre is more than one radius behind some plane. Comparing against the radius
// needs normals of unit length.
bool SphereOutsidePackedPlanes(const Sphere& sphere, const PackedPlaneGroup* packed, int count)
{
    const Vector3f& c = sphere.center;
    for (int g = 0; g < count / 4; ++g)
    {
        const PackedPlaneGroup& group = packed[g];
        for (int lane = 0; lane < 4; ++lane)
            if (group.x[lane] * c.x + group.y[lane] * c.y + group.z[lane] * c.z + group.d[lane] < -sphere.radius)
                return false;
    }
    return true;
}

// Gives the depth behind the worst plane, or 0 when the point is inside them all. For unit normals
// this never exceeds the true distance to the volume: 3 behind one plane and 4 behind a
// perpendicular one gives 4, while the corner is 5 away.
float PointOutsideDistance(const Vector3f& p, const Plane* planes, int count)
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float d = planes[i].SignedDistance(p);
        if (d < 0.0f)
            largest = std::max(largest, -d);
    }
    return largest;
}

// Narrows an interval of t by the entry and exit of each axis slab. On an axis where the box
// centre is 5 ahead with extent 1 and the direction is 1, t1 = 6 and t2 = 4, so the interval is 4
// to 6. An origin inside the box gives a negative tNear. Both outputs stay unwritten on a miss.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tNear, float& tFar)
{
    float nearT = -std::numeric_limits<float>::infinity();
    float farT = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        float v = box.m_Center[i] - ray.origin[i];
        // A zero direction gives an infinite reciprocal. If the origin lies strictly between the
        // faces, the two products are infinities of opposite sign and the axis sets no limit.
        float s = 1.0f / ray.direction[i];
        float t1 = s * (v + box.m_Extent[i]);
        float t2 = s * (v - box.m_Extent[i]);
        farT = std::min(farT, std::max(t1, t2));
        nearT = std::max(nearT, std::min(t1, t2));
        // The slabs no longer share an interval, or the box lies entirely behind the origin.
        if (farT < nearT || farT < 0.0f)
            return false;
    }
    tNear = nearT;
    tFar = farT;
    return true;
}

// A ray nearly parallel to the plane leaves t unwritten. When the plane is behind or at the
// origin, t is written but the answer is false.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    float den = Dot(plane.normal, ray.direction);
    if (std::fabs(den) <= 1e-6f)
        return false;
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / den;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    Vector3f ab = b - a;
    // Not normalised by the segment's length, so the threshold below rejects very short segments
    // as well as parallel ones.
    float den = Dot(plane.normal, ab);
    if (std::fabs(den) <= 1e-6f)
        return false;
    float t = (-Dot(plane.normal, a) - plane.distance) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = a + ab * t;
    return true;
}

// Each new half-size is the sum of the old ones weighted by the absolute matrix row, giving the
// tightest axis-aligned box around the transformed one. A quarter turn about z takes extents (1,
// 2, 3) to (2, 1, 3). The projective row is ignored.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    AABB out;
    out.m_Center = MultiplyPointAffine(m, box.m_Center);
    for (int i = 0; i < 3; ++i)
        out.m_Extent[i] = std::fabs(m.Get(i, 0)) * box.m_Extent.x + std::fabs(m.Get(i, 1)) * box.m_Extent.y +
                          std::fabs(m.Get(i, 2)) * box.m_Extent.z;
    return out;
}

AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    AABBCorners(box, corners);
    // Bounds start from a real corner, so no artificial extreme value can remain in the result.
    Vector3f lo = MultiplyPointAffine(m, corners[0]);
    Vector3f hi = lo;
    for (int k = 1; k < 8; ++k)
    {
        Vector3f p = MultiplyPointAffine(m, corners[k]);
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    return AABB{(hi + lo) * 0.5f, (hi - lo) * 0.5f};
}

// Bits 0, 1 and 2 of the index choose the positive side on x, y and z, so corner 5 is +x, -y, +z.
// This order differs from the ring order of MinMaxCorners, and the two are not interchangeable.
void AABBCorners(const AABB& box, Vector3f out[8])
{
    for (int k = 0; k < 8; ++k)
    {
        Vector3f sign((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
        out[k] = box.m_Center + Vector3f(sign.x * box.m_Extent.x, sign.y * box.m_Extent.y, sign.z * box.m_Extent.z);
    }
}

// Each z face is walked as a ring, which makes corners i and i + 4 differ in z alone, the same
// layout FrustumCorners produces.
void MinMaxCorners(const MinMaxAABB& box, Vector3f out[8])
{
    for (int face = 0; face < 2; ++face)
    {
        float z = face == 0 ? box.min.z : box.max.z;
        out[face * 4 + 0] = Vector3f(box.min.x, box.min.y, z);
        out[face * 4 + 1] = Vector3f(box.max.x, box.min.y, z);
        out[face * 4 + 2] = Vector3f(box.max.x, box.max.y, z);
        out[face * 4 + 3] = Vector3f(box.min.x, box.max.y, z);
    }
}

Vector3f TransformPointProjected(const Matrix4x4f& m, const Vector3f& p)
{
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // Points on or very near the plane where w vanishes have no finite image, so a default vector
    // is returned instead of dividing.
    if (std::fabs(w) <= 1e-7f)
        return Vector3f();
    return MultiplyPointAffine(m, p) / w;
}

// Takes the corners of the clip cube back through the matrix. Clip z -1 fills 0 to 3 and clip z 1
// fills 4 to 7, both as rings starting at x = y = -1.
void FrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8])
{
    static const float kX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    static const float kY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (int face = 0; face < 2; ++face)
        for (int i = 0; i < 4; ++i)
            out[face * 4 + i] = TransformPointProjected(clipToWorld, Vector3f(kX[i], kY[i], face == 0 ? -1.0f : 1.0f));
}

// Fractions run along the edge from i to i + 4. With ends at depth 0 and 100, fractions 0.25 and
// 0.5 give corners at 25 and 50. Both ends are read before either is written, so in and out may be
// the same array.
void SliceFrustumCorners(const Vector3f in[8], float nearFraction, float farFraction, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        Vector3f a = in[i];
        Vector3f edge = in[i + 4] - in[i];
        out[i] = a + edge * nearFraction;
        out[i + 4] = a + edge * farFraction;
    }
}

// Walks the edges and emits each edge's end when it is inside, plus a crossing when the edge
// changes sides. A convex polygon gains at most one point, so out needs count + 1 slots. The
// square (0,0), (2,0), (2,2), (0,2) cut by x >= 1 gives (1,0), (2,0), (2,2), (1,2). A polygon
// wholly behind the plane gives 0, as do fewer than three points.
int ClipPolygonByPlane(const Vector3f* polygon, int count, const Plane& plane, Vector3f* out, Vector3f* caps,
                       int* capCount)
{
    if (count < 3)
        return 0;
    int written = 0;
    auto crossing = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f point;
        // An edge nearly parallel to the plane can have ends on different sides and still yield no
        // crossing; nothing is written for it then.
        if (!IntersectSegmentPlane(a, b, plane, point))
            return;
        out[written++] = point;
        if (caps != nullptr && capCount != nullptr)
            caps[(*capCount)++] = point;
    };
    for (int k = 0; k < count; ++k)
    {
        const Vector3f& a = polygon[k];
        const Vector3f& b = polygon[(k + 1) % count];
        bool aInside = plane.SignedDistance(a) >= 0.0f;
        bool bInside = plane.SignedDistance(b) >= 0.0f;
        if (aInside && bInside)
            out[written++] = b;
        else if (aInside)
            crossing(a, b);
        else if (bInside)
        {
            // The crossing comes before the end point, which keeps the output in the polygon's
            // winding order.
            crossing(a, b);
            out[written++] = b;
        }
    }
    return written;
}

namespace
{
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 4x4 matrix whose rows are given.
double Det4(const double rows[4][4])
{
    // Expands along the first row; each minor leaves out row 0 and column c, and the signs
    // alternate starting with plus.
    double sum = 0.0;
    for (int c = 0; c < 4; ++c)
    {
        double minor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r)
            for (int cc = 0; cc < 4; ++cc)
                if (cc != c)
                    minor[k++] = rows[r][cc];
        double sign = (c % 2 == 0) ? 1.0 : -1.0;
        sum += sign * rows[0][c] * Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
    }
    return sum;
}
} // namespace

// Works from four corners: 0 and 3 on the first face, 5 and 7 diagonally across the second. A
// sphere centred between two of them is used if it also holds the other two, and the general
// sphere is computed only when neither does.
Sphere FrustumSliceBoundingSphere(const Vector3f corners[8])
{
    const Vector3f& a = corners[0];
    const Vector3f& b = corners[3];
    const Vector3f& c = corners[5];
    const Vector3f& d = corners[7];

    // When the far face is much the larger, the sphere on its diagonal already contains the near
    // corners.
    Vector3f m = (c + d) * 0.5f;
    float r2 = SqrMagnitude(c - m);
    if (SqrMagnitude(a - m) <= r2 && SqrMagnitude(b - m) <= r2)
        return Sphere{m, std::sqrt(r2)};
    m = (a + b) * 0.5f;
    r2 = SqrMagnitude(a - m);
    if (SqrMagnitude(c - m) <= r2 && SqrMagnitude(d - m) <= r2)
        return Sphere{m, std::sqrt(r2)};

    // The sphere through the four points, by Cramer's rule on the circumsphere determinants.
    const Vector3f* p[4] = {&a, &b, &c, &d};
    double rows[4][4];
    // Builds a matrix with one row per point from the chosen columns, where 0 to 2 are x, y, z, 3
    // is the constant 1 and 4 the squared length. It returns the determinant. Doubles keep digits
    // that products of squared coordinates would lose in floats.
    auto fill = [&](int column0, int column1, int column2, int column3) {
        for (int r = 0; r < 4; ++r)
        {
            double x = p[r]->x, y = p[r]->y, z = p[r]->z;
            double s = x * x + y * y + z * z;
            const double values[5] = {x, y, z, 1.0, s};
            rows[r][0] = values[column0];
            rows[r][1] = values[column1];
            rows[r][2] = values[column2];
            rows[r][3] = values[column3];
        }
        return Det4(rows);
    };
    // Non-zero as long as the four corners do not lie in one plane, which the divisions below rely
    // on.
    double det = fill(0, 1, 2, 3);
    double dx = fill(4, 1, 2, 3);
    double dy = fill(0, 4, 2, 3);
    double dz = fill(0, 1, 4, 3);
    double cc = fill(4, 0, 1, 2);
    Vector3f center(float(dx / (2.0 * det)), float(dy / (2.0 * det)), float(dz / (2.0 * det)));
    // On the sphere, the squared length of a point equals twice its dot product with the centre
    // plus a constant k = radius squared minus the centre's squared length. Column order 4, 0, 1,
    // 2 flips the sign of the determinant, so cc / det is -k, and subtracting it from the centre's
    // squared length leaves the radius squared.
    float radius = std::sqrt(SqrMagnitude(center) - float(cc / det));
    return Sphere{center, radius};
}

void SpotPyramidPoints(const Matrix4x4f& lightMatrix, float range, float cotangent, Vector3f out[5])
{
    Vector3f apex(lightMatrix[12], lightMatrix[13], lightMatrix[14]);
    Vector3f x(lightMatrix[0], lightMatrix[1], lightMatrix[2]);
    Vector3f y(lightMatrix[4], lightMatrix[5], lightMatrix[6]);
    Vector3f z(lightMatrix[8], lightMatrix[9], lightMatrix[10]);
    // Half the side of the square base. Range 10 with cotangent 2 gives 5; cotangent 1, a
    // half-angle of 45 degrees, gives 10.
    float h = range / cotangent;
    Vector3f base = apex + z * range;
    out[0] = apex;
    // The four base corners follow in ring order, starting at negative x and y, with the apex at
    // index 0.
    out[1] = base + (x * -h - y * h);
    out[2] = base + (x * h - y * h);
    out[3] = base + (x * h + y * h);
    out[4] = base + (x * -h + y * h);
}

// Picks a method by the kind of transform. Without bit 1 of transformType the sphere is moved into
// the box's space, where the distance is exact. With it, distances are measured in world space
// along the box's own axes, since a sphere would not stay round under non-uniform scale.
bool SphereOverlapsTransformedAABB(const AABB& localBox, const Matrix4x4f& m, uint32_t transformType,
                                   const Sphere& sphere)
{
    const Vector3f columns[3] = {Vector3f(m[0], m[1], m[2]), Vector3f(m[4], m[5], m[6]), Vector3f(m[8], m[9], m[10])};
    const Vector3f translation(m[12], m[13], m[14]);
    const float r = sphere.radius;
    if ((transformType & 2u) == 0)
    {
        // Rotation and uniform scale: bring the sphere into the box's space.
        float f = transformType != 0 ? 1.0f / Magnitude(columns[0]) : 1.0f;
        Vector3f relative = sphere.center - translation;
        // A dot product with a column of length s carries s twice, once from the column and once
        // from the scaled offset, hence the squared factor. At scale 2 an offset of 4 along the
        // first axis gives 4 * 2 = 8, times 0.25 = 2 in box units.
        Vector3f q = Vector3f(Dot(relative, columns[0]), Dot(relative, columns[1]), Dot(relative, columns[2])) * (f * f);
        float localRadius = f * r;
        return SqrDistancePointAABB(q, localBox) < localRadius * localRadius;
    }

    Vector3f w = sphere.center - MultiplyPointAffine(m, localBox.m_Center);
    // The box's centre is inside the sphere, so the axes need not be examined.
    if (SqrMagnitude(w) < r * r)
        return true;
    float lengths[3];
    Vector3f axes[3];
    for (int j = 0; j < 3; ++j)
    {
        lengths[j] = Magnitude(columns[j]);
        axes[j] = columns[j] / lengths[j];
    }
    float skew = 0.0f;
    for (int j = 0; j < 3; ++j)
        skew = std::max(skew, std::fabs(Dot(axes[j], axes[(j + 1) % 3])));
    const bool skewed = skew > 1e-4f;
    float half[3];
    if (skewed)
    {
        // Skewed axes: measure along the dual basis (the rows of the inverse of the axes).
        Matrix3x3f basis;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                basis.Get(i, j) = axes[j][i];
        // Each row of the inverse is perpendicular to the other two axes, so it is the normal of a
        // pair of opposite faces of the sheared box.
        basis.Invert();
        for (int j = 0; j < 3; ++j)
        {
            axes[j] = Normalize(Vector3f(basis.Get(j, 0), basis.Get(j, 1), basis.Get(j, 2)));
            // The half thickness between those two faces: the scaled edge projected on the normal.
            half[j] = localBox.m_Extent[j] * Dot(columns[j], axes[j]);
        }
    }
    else
        for (int j = 0; j < 3; ++j)
            half[j] = localBox.m_Extent[j] * lengths[j];
    float s[3];
    for (int j = 0; j < 3; ++j)
        s[j] = std::max(0.0f, std::fabs(Dot(w, axes[j])) - std::fabs(half[j]));
    // Skewed normals are not perpendicular, so their gaps cannot be combined by squares. The
    // largest single gap never exceeds the true distance, so an overlap is not missed, though a
    // sphere close to an edge or corner may be accepted without touching. Perpendicular axes allow
    // the exact sum.
    if (skewed)
        return std::max({s[0], s[1], s[2]}) < r;
    return s[0] * s[0] + s[1] * s[1] + s[2] * s[2] < r * r;
}

// Widens the caller's bounds by the projected points that survive the clip, so minimum and maximum
// must hold starting values. If nothing survives they change only through the final limits.
void ClippedPolygonsClipBounds(const ClipPolygon* polygons, int polygonCount, const Plane& plane,
                               const Matrix4x4f& m, Vector3f& minimum, Vector3f& maximum)
{
    constexpr int kMaxPoints = 32;
    for (int k = 0; k < polygonCount; ++k)
    {
        Vector3f clipped[kMaxPoints + 1];
        // Input is cut to 31 points because clipping a convex polygon can add one.
        int count = ClipPolygonByPlane(polygons[k].points, std::min(polygons[k].count, kMaxPoints - 1), plane,
                                       clipped, nullptr, nullptr);
        for (int i = 0; i < count; ++i)
        {
            Vector3f p = TransformPointProjected(m, clipped[i]);
            for (int a = 0; a < 3; ++a)
            {
                minimum[a] = std::min(minimum[a], p[a]);
                maximum[a] = std::max(maximum[a], p[a]);
            }
        }
    }
    // Limits x and y to the clip square; z keeps its full range.
    minimum.x = std::max(minimum.x, -1.0f);
    minimum.y = std::max(minimum.y, -1.0f);
    maximum.x = std::min(maximum.x, 1.0f);
    maximum.y = std::min(maximum.y, 1.0f);
}

namespace
{
// Room for a frustum face clipped by six planes, or for the crossings one plane collects.
constexpr int kMaxFacePoints = 32;
constexpr int kMaxFaces = 11; // six faces and five caps

struct FaceSet
{
    Vector3f points[kMaxFaces][kMaxFacePoints];
    int counts[kMaxFaces];
    int faceCount = 0;
};
} // namespace

// Clips the faces of a frustum to a box, then writes each resulting point and, where its ray meets
// the box, a second point moved against direction to the box's boundary. Points shared by several
// faces are written once per face. Output stops silently at capacity, so a result equal to
// capacity may be incomplete.
int ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                               Vector3f* out, int capacity)
{
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    FaceSet faces;
    for (int f = 0; f < 6; ++f)
    {
        for (int i = 0; i < 4; ++i)
            faces.points[f][i] = corners[kFaces[f][i]];
        faces.counts[f] = 4;
    }
    faces.faceCount = 6;

    // Normals point into the box. With min.y = 2 the first plane has distance -2, and a point at y
    // = 5 measures 3, inside.
    const Plane boxPlanes[6] = {{Vector3f(0, 1, 0), -box.min.y}, {Vector3f(0, -1, 0), box.max.y},
                                {Vector3f(1, 0, 0), -box.min.x}, {Vector3f(-1, 0, 0), box.max.x},
                                {Vector3f(0, 0, 1), -box.min.z}, {Vector3f(0, 0, -1), box.max.z}};
    for (int p = 0; p < 6; ++p)
    {
        FaceSet next;
        Vector3f caps[kMaxFacePoints * kMaxFaces];
        int capCount = 0;
        for (int f = 0; f < faces.faceCount; ++f)
        {
            Vector3f clipped[kMaxFacePoints + 1];
            int n = ClipPolygonByPlane(faces.points[f], std::min(faces.counts[f], kMaxFacePoints - 1), boxPlanes[p],
                                       clipped, caps + capCount, &capCount);
            if (n == 0)
                continue;
            n = std::min(n, kMaxFacePoints);
            std::copy(clipped, clipped + n, next.points[next.faceCount]);
            next.counts[next.faceCount++] = n;
        }
        if (p < 5 && capCount > 0 && next.faceCount < kMaxFaces)
        {
            int n = std::min(capCount, kMaxFacePoints);
            std::copy(caps, caps + n, next.points[next.faceCount]);
            next.counts[next.faceCount++] = n;
        }
        faces = next;
    }

    int written = 0;
    for (int f = 0; f < faces.faceCount; ++f)
        for (int i = 0; i < faces.counts[f]; ++i)
        {
            const Vector3f& p = faces.points[f][i];
            if (written >= capacity)
                return written;
            out[written++] = p;
            // The ray p - t direction inside the box.
            float t0 = -1e30f, t1 = 1e30f;
            bool inside = true;
            for (int a = 0; a < 3 && inside; ++a)
            {
                // The ray runs against direction, so the slab test uses the negated component.
                float d = -direction[a];
                if (std::fabs(d) <= 1e-10f)
                {
                    // A ray parallel to this slab never enters or leaves it, so the point itself
                    // must already lie between the two faces.
                    inside = p[a] >= box.min[a] && p[a] <= box.max[a];
                    continue;
                }
                float ta = (box.min[a] - p[a]) / d;
                float tb = (box.max[a] - p[a]) / d;
                t0 = std::max(t0, std::min(ta, tb));
                t1 = std::min(t1, std::max(ta, tb));
            }
            if (!inside || written >= capacity)
                continue;
            // The exit is the far end of the interval. With direction (0, -1, 0), a box from y 0
            // to 10 and a point at y = 3, ta = -3 and tb = 7, so the second point lies at 3 + 7 =
            // 10.
            if (t1 >= 0.0f)
                out[written++] = p - direction * t1;
            else if (t0 >= 0.0f)
                out[written++] = p - direction * t0;
        }
    return written;
}

// Repackages the extracted vectors, xyz as normal and w as distance, keeping the order in which
// ExtractFrustumPlanes delivers them.
void ClipMatrixPlanes(const Matrix4x4f& clip, Plane out[6])
{
    Vector4f planes[kClipPlaneCount];
    ExtractFrustumPlanes(clip, planes);
    for (int i = 0; i < kClipPlaneCount; ++i)
        out[i] = Plane{Vector3f(planes[i].x, planes[i].y, planes[i].z), planes[i].w};
}
