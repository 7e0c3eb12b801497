#pragma once
// Small geometry tests on boxes, planes, spheres, rays and frustum corners, used by culling,
// shadows and the box queries of the scripting API.
//
// Every function is pure, allocates nothing (the polygon clipper works on caller buffers) and
// may run on any thread. Which comparisons are strict and which inclusive is part of each
// contract: culling relies on a box touching a plane being inside it.
// Conventions: a point p is inside a plane when dot(normal, p) + distance >= 0; matrices are
// column-major and act on column vectors; an affine use reads only the upper 3x4 part.

#include "Services/Math/Matrix.h"
#include "Services/Math/Ray.h"
#include "Services/Math/Vector.h"

#include <cstdint>

struct Plane
{
    Vector3f normal;
    float distance;

    float SignedDistance(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
static_assert(sizeof(Plane) == 16);

struct MinMaxAABB
{
    Vector3f min;
    Vector3f max;
};

struct Sphere
{
    Vector3f center;
    float radius;
};
static_assert(sizeof(Sphere) == 16);

// Planes rearranged four at a time: per group the x, y and z of the four normals, then the
// four distances. A group running past the last plane repeats the last plane.
struct PackedPlaneGroup
{
    float x[4];
    float y[4];
    float z[4];
    float d[4];
};
static_assert(sizeof(PackedPlaneGroup) == 64);

// The most planes a culling carries; fits three packed groups.
constexpr int kMaxCullingPlanes = 10;
constexpr int kMaxPackedPlaneGroups = 3;

// The shared empty box.
extern const AABB kZeroAABB;

// --- boxes and points ---
bool PointInsideAABB(const AABB& box, const Vector3f& p);
float SqrDistancePointAABB(const Vector3f& p, const AABB& box);
// The closest point of the box (p itself when p is inside); the squared distance goes to sqrDistance.
Vector3f ClosestPointOnAABB(const Vector3f& p, const AABB& box, float& sqrDistance);
bool AABBInsideAABB(const AABB& inner, const AABB& outer);
bool AABBsOverlap(const AABB& a, const AABB& b);
bool AABBsOverlapStrict(const AABB& a, const AABB& b);
bool MinMaxOverlap(const MinMaxAABB& a, const MinMaxAABB& b);
// Leaves out untouched when the boxes do not overlap.
bool MinMaxIntersection(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool SphereOverlapsAABB(const AABB& box, const Sphere& sphere);
// The box is in the local space of m; transformType bit 0 = uniform scale, bit 1 = non-uniform.
bool SphereOverlapsTransformedAABB(const AABB& localBox, const Matrix4x4f& m, uint32_t transformType,
                                   const Sphere& sphere);

// --- boxes against planes: true when the box is outside none of the planes ---
bool AABBOutsidePlanes(const AABB& box, const Plane* planes, int count);
bool AABBOutsideSixPlanes(const AABB& box, const Plane* planes);
bool AABBOutsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t mask);
// Fills (count + 3) / 4 groups and returns the rounded plane count, (count + 3) & ~3.
int PackPlanes(const Plane* planes, int count, PackedPlaneGroup* packed);
bool AABBOutsidePackedPlanes(const AABB& box, const PackedPlaneGroup* packed, int count);
bool SphereOutsidePackedPlanes(const Sphere& sphere, const PackedPlaneGroup* packed, int count);
// How far the point lies outside the plane it is farthest outside of; 0 when inside all.
float PointOutsideDistance(const Vector3f& p, const Plane* planes, int count);

// --- rays and segments ---
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tNear, float& tFar);
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);

// --- transforms and corners ---
AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& m);
void AABBCorners(const AABB& box, Vector3f out[8]);
void MinMaxCorners(const MinMaxAABB& box, Vector3f out[8]);
// The clip-space cube's corners in world space: near face 0-3 at (-1,-1), (1,-1), (1,1), (-1,1),
// far face 4-7 in the same order. A corner with |w| <= 1e-7 becomes the origin.
void FrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8]);
// The six normalized planes of a clip matrix (left, right, bottom, top, near, far).
void ClipMatrixPlanes(const Matrix4x4f& clip, Plane out[6]);
void SliceFrustumCorners(const Vector3f in[8], float nearFraction, float farFraction, Vector3f out[8]);
// A point transformed with the perspective divide; |w| <= 1e-7 gives the origin.
Vector3f TransformPointProjected(const Matrix4x4f& m, const Vector3f& p);

// --- polygons ---
// Clips a convex polygon; out needs room for count + 1 points. Each edge crossing is also
// appended to caps[capCount++] when caps is given (room for count points). Returns the
// output count (0 for fewer than three input points).
int ClipPolygonByPlane(const Vector3f* polygon, int count, const Plane& plane, Vector3f* out, Vector3f* caps,
                       int* capCount);

struct ClipPolygon
{
    const Vector3f* points;
    int count;
};
// Clips each polygon by the plane, projects the survivors through m and widens [minimum,
// maximum]; x and y end clamped to [-1, 1] (z is not). Polygons hold at most 31 points.
void ClippedPolygonsClipBounds(const ClipPolygon* polygons, int polygonCount, const Plane& plane,
                               const Matrix4x4f& m, Vector3f& minimum, Vector3f& maximum);
// The frustum's part inside the box, each point followed by its extrusion along -direction to
// the box's far side. Returns the number of points written (at most capacity).
int ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                               Vector3f* out, int capacity);

Sphere FrustumSliceBoundingSphere(const Vector3f corners[8]);
void SpotPyramidPoints(const Matrix4x4f& lightMatrix, float range, float cotangent, Vector3f out[5]);
