/*
 * Answers ray, overlap and bounds questions against shapes by brute force, and derives mass
 * properties for bodies built from boxes. The kit helpers test one ray against one box, sphere,
 * capsule or triangle set at a pose, and RayShape picks the helper from the shape's geometry.
 * PxScene::raycast walks the shapes that ForEachQueryShape yields, rejects them by world bounds,
 * then by filter and exact test, and keeps the nearest block plus the touches in front of it.
 * PxScene::overlap follows the same path but compares world bounds only. Both sort their touches
 * and stream them through the caller's buffer with DeliverTouches, and finish with finalizeQuery
 * on success and failure alike.
 */
#include "Platform/PhysX/PxKit_local.h"

#include <algorithm>
#include <cstdio>

namespace physx
{
namespace kit
{
namespace
{
// Columns of the rotation matrix of q.
void RotationColumns(const PxQuat& q, PxVec3 columns[3])
{
    columns[0] = q.rotate(PxVec3(1.0f, 0.0f, 0.0f));
    columns[1] = q.rotate(PxVec3(0.0f, 1.0f, 0.0f));
    columns[2] = q.rotate(PxVec3(0.0f, 0.0f, 1.0f));
}
} // namespace

// Expects dir to have unit length, so that the ray parameter is a distance. hit is written only
// when the result is true; a miss leaves the caller's record as it was.
bool RayBox(const PxVec3& origin, const PxVec3& dir, const PxVec3& h, const PxTransform& pose, PxReal maxDist,
            PxRaycastHit& hit)
{
    if (!PxBoxGeometry(h).isValid() || !pose.isFinite())
        return false;
    // The ray moves into the box's frame instead of the box into the world, which makes the faces
    // axis-aligned planes at -h and +h. Rotation and translation keep lengths, so distances found
    // here are world distances.
    const PxVec3 o = pose.transformInv(origin);
    const PxVec3 d = pose.q.rotateInv(dir);
    // An origin inside the box or on its surface is a hit at distance 0. There is no entry face in
    // that case, so the normal just points back along the ray. Later code can therefore take the
    // origin to be outside.
    if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z)
    {
        hit.distance = 0.0f;
        hit.position = origin;
        hit.normal = -dir;
        return true;
    }
    // Slab test in box space. A ray parallel to a slab (direction component exactly 0) passes
    // only from inside it; a tiny component gives huge parameters of the right signs, which keeps
    // thin boxes seen edge-on or face-on exact.
    PxReal enter = -PX_MAX_F32;
    PxReal leave = PX_MAX_F32;
    int axis = -1;
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] == 0.0f)
        {
            if (std::fabs(o[i]) > h[i])
                return false;
            continue;
        }
        // Parameters where the ray crosses the two planes of this axis. With h = 1, o = -5 and d =
        // 1 they are 4 and 6; with o = 5 and d = -1 they come out as 6 and 4 and are swapped, so
        // near is the entry for either direction.
        const PxReal inverse = 1.0f / d[i];
        PxReal near = (-h[i] - o[i]) * inverse;
        PxReal far = (h[i] - o[i]) * inverse;
        if (near > far)
            std::swap(near, far);
        // The ray is inside the box only once it has entered all the slabs, so the latest entry
        // counts, and its axis names the face that was hit.
        if (near > enter)
        {
            enter = near;
            axis = i;
        }
        if (far < leave)
            leave = far;
    }
    // axis stays -1 when no component of the direction is nonzero. enter > leave means one slab is
    // left before another is entered. A negative enter means the box lies behind, since an origin
    // inside has already returned. A hit at exactly maxDist still counts.
    if (axis < 0 || enter > leave || enter < 0.0f || enter > maxDist)
        return false;
    PxVec3 normal;
    // The face hit looks against the ray: moving towards +x enters through the -x face, so the
    // normal is (-1, 0, 0) before it is rotated back to the world.
    normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    hit.distance = enter;
    hit.position = origin + dir * enter;
    hit.normal = pose.q.rotate(normal);
    return true;
}

// The same slab test as RayBox, but on world-space bounds and with a yes or no answer. It needs no
// inside case: the interval starts as [0, maxDist], so bounds around the origin pass and bounds
// wholly behind it fail.
bool RayMeetsBounds(const PxVec3& origin, const PxVec3& dir, PxReal maxDist, const PxBounds3& bounds)
{
    if (bounds.isEmpty())
        return false;
    PxReal enter = 0.0f;
    PxReal leave = maxDist;
    for (int i = 0; i < 3; ++i)
    {
        if (dir[i] == 0.0f)
        {
            if (origin[i] < bounds.minimum[i] || origin[i] > bounds.maximum[i])
                return false;
            continue;
        }
        const PxReal inverse = 1.0f / dir[i];
        PxReal near = (bounds.minimum[i] - origin[i]) * inverse;
        PxReal far = (bounds.maximum[i] - origin[i]) * inverse;
        if (near > far)
            std::swap(near, far);
        // Clips the interval to this slab. For maxDist = 10 and a slab crossed from 4 to 6 it
        // shrinks to [4, 6]; a second slab crossed from 7 to 9 makes it [7, 6], which is empty, so
        // the ray misses.
        enter = std::fmax(enter, near);
        leave = std::fmin(leave, far);
        if (enter > leave)
            return false;
    }
    return true;
}

PxBounds3 BoxWorldBounds(const PxVec3& h, const PxTransform& pose)
{
    if (!PxBoxGeometry(h).isValid() || !pose.isFinite())
        return PxBounds3::empty();
    PxVec3 columns[3];
    RotationColumns(pose.q, columns);
    // Each world extent is the sum of what the three box axes reach along it; the absolute values
    // pick the farthest corner without visiting all eight. A box with h = (1, 1, 1) turned 45
    // degrees about z gets about 1.414 in x and y and 1 in z.
    const PxVec3 extents = columns[0].abs() * h.x + columns[1].abs() * h.y + columns[2].abs() * h.z;
    return PxBounds3::centerExtents(pose.p, extents);
}
// Solves the quadratic for a unit dir. The caller may pass any frame as long as pose is given in
// the same one; RayCapsule uses this to test its end caps in capsule space.
bool RaySphere(const PxVec3& origin, const PxVec3& dir, PxReal r, const PxTransform& pose, PxReal maxDist,
               PxRaycastHit& hit)
{
    if (!PxSphereGeometry(r).isValid() || !pose.isFinite())
        return false;
    const PxVec3 o = origin - pose.p;
    // Squared distance to the centre minus the squared radius: zero or less means the origin is in
    // or on the sphere, which is reported as a hit at distance 0.
    const PxReal c = o.dot(o) - r * r;
    if (c <= 0.0f)
    {
        hit.distance = 0.0f;
        hit.position = origin;
        hit.normal = -dir;
        return true;
    }
    // |o + t dir|^2 = r^2 with a unit dir: t = -b - sqrt(b^2 - c), the nearer root.
    const PxReal b = o.dot(dir);
    const PxReal discriminant = b * b - c;
    // The origin is outside here, so b > 0 means the ray is heading away from the centre and
    // cannot hit. A negative discriminant means the line passes the sphere by.
    if (b > 0.0f || discriminant < 0.0f)
        return false;
    // For a centre 5 ahead and r = 1, b = -5 and c = 24, so the discriminant is 1 and t = 4. With
    // c > 0 and b <= 0 the root is no larger than -b, so t is not negative and needs no check.
    const PxReal t = -b - std::sqrt(discriminant);
    if (t > maxDist)
        return false;
    hit.distance = t;
    hit.position = origin + dir * t;
    // The vector from the centre to the surface has length r, so dividing by r gives a unit normal
    // without a square root.
    hit.normal = (hit.position - pose.p) * (1.0f / r);
    return true;
}

PxBounds3 SphereWorldBounds(PxReal r, const PxTransform& pose)
{
    if (!PxSphereGeometry(r).isValid() || !pose.isFinite())
        return PxBounds3::empty();
    return PxBounds3::centerExtents(pose.p, PxVec3(r, r, r));
}

// Collects the nearest hit in a local record and writes hit only at the end, so a miss leaves the
// caller's record untouched. dir must have unit length, as RaySphere requires.
bool RayCapsule(const PxVec3& origin, const PxVec3& dir, const PxCapsuleGeometry& capsule, const PxTransform& pose,
                PxReal maxDist, PxRaycastHit& hit)
{
    if (!capsule.isValid() || !pose.isFinite())
        return false;
    // In the capsule's space its axis is x; the nearest of the cylinder's side and the two cap
    // spheres is the hit.
    const PxVec3 o = pose.transformInv(origin);
    const PxVec3 d = pose.q.rotateInv(dir);
    const PxReal r = capsule.radius, h = capsule.halfHeight;
    // The point of the axis segment closest to the origin: o.x = 5 with h = 2 clamps to 2. The
    // origin is inside the capsule when it lies within r of that point.
    const PxReal axial = std::fmax(-h, std::fmin(h, o.x));
    if ((o - PxVec3(axial, 0, 0)).magnitudeSquared() <= r * r)
    {
        hit.distance = 0.0f;
        hit.position = origin;
        hit.normal = -dir;
        return true;
    }
    bool found = false;
    PxRaycastHit best;
    // best.distance is the limit that the side and cap tests must meet. It starts at maxDist and
    // shrinks with every hit found, so the last hit accepted is the nearest.
    best.distance = maxDist;
    // Side: (o.y + t d.y)^2 + (o.z + t d.z)^2 = r^2, with the point's x within the cylinder.
    const PxReal a = d.y * d.y + d.z * d.z;
    // a is zero when the ray runs parallel to the capsule's axis. The side has no single crossing
    // then, the division below would fail, and only the caps can be hit.
    if (a > 0.0f)
    {
        const PxReal b = o.y * d.y + o.z * d.z;
        const PxReal c = o.y * o.y + o.z * o.z - r * r;
        const PxReal discriminant = b * b - a * c;
        if (discriminant >= 0.0f)
        {
            const PxReal t = (-b - std::sqrt(discriminant)) / a;
            const PxReal x = o.x + t * d.x;
            // The quadratic describes an endless cylinder, so a crossing beyond either end is
            // dropped here and left to the cap spheres.
            if (t >= 0.0f && t <= best.distance && std::fabs(x) <= h)
            {
                best.distance = t;
                const PxVec3 at = o + d * t;
                best.normal = PxVec3(0, at.y, at.z) * (1.0f / r);
                found = true;
            }
        }
    }
    // Whole spheres are tested although only their outer halves belong to the surface. That does
    // no harm: a ray that meets an inner half has already crossed the side or the other cap at a
    // smaller distance.
    for (PxReal end : {-h, h})
    {
        PxRaycastHit cap;
        // Origin, direction and sphere centre are all in capsule space, hence the pose without a
        // rotation. The normal in cap is in that space too, like the one of the side.
        if (RaySphere(o, d, r, PxTransform(PxVec3(end, 0, 0)), best.distance, cap) && cap.distance <= best.distance)
        {
            best = cap;
            found = true;
        }
    }
    if (!found)
        return false;
    // Distances are the same in both spaces, so the position is rebuilt from the world ray; just
    // the normal has to be rotated back.
    hit.distance = best.distance;
    hit.position = origin + dir * best.distance;
    hit.normal = pose.q.rotate(best.normal);
    return true;
}

PxBounds3 CapsuleWorldBounds(const PxCapsuleGeometry& capsule, const PxTransform& pose)
{
    if (!capsule.isValid() || !pose.isFinite())
        return PxBounds3::empty();
    // A capsule is a segment swept by a sphere, so its bounds are those of the rotated segment
    // widened by the radius on each axis. With halfHeight 2 and radius 0.5, an unrotated capsule
    // has extents (2.5, 0.5, 0.5).
    const PxVec3 axis = pose.q.rotate(PxVec3(capsule.halfHeight, 0, 0)).abs();
    return PxBounds3::centerExtents(pose.p, axis + PxVec3(capsule.radius, capsule.radius, capsule.radius));
}

// Bounds the scaled points in local space first and then transforms the eight corners of that box.
// The result contains all the points but can be larger than their tightest world bounds when the
// pose is rotated.
PxBounds3 PointsWorldBounds(const PxVec3* points, PxU32 count, const PxVec3& scale, const PxTransform& pose)
{
    PxVec3 low(PX_MAX_F32, PX_MAX_F32, PX_MAX_F32), high(-PX_MAX_F32, -PX_MAX_F32, -PX_MAX_F32);
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxVec3 p(points[i].x * scale.x, points[i].y * scale.y, points[i].z * scale.z);
        low = PxVec3(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
        high = PxVec3(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
    }
    // Without points, low and high still hold their inverted start values, which must not reach
    // the corner loop.
    if (count == 0 || !pose.isFinite())
        return PxBounds3::empty();
    // The corners of the local bounds at the pose (a flat mesh has no thickness, unlike a box).
    PxVec3 least(PX_MAX_F32), most(-PX_MAX_F32);
    for (int corner = 0; corner < 8; ++corner)
    {
        // The low three bits of corner choose high or low for x, y and z: corner 5 is binary 101
        // and gives (high.x, low.y, high.z).
        const PxVec3 p =
            pose.transform(PxVec3(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z));
        least = PxVec3(std::fmin(least.x, p.x), std::fmin(least.y, p.y), std::fmin(least.z, p.z));
        most = PxVec3(std::fmax(most.x, p.x), std::fmax(most.y, p.y), std::fmax(most.z, p.z));
    }
    return PxBounds3(least, most);
}

// Gives triangle meshes and height fields one common form, so that RayTriangles need not tell them
// apart. The view borrows the mesh's own arrays and copies nothing, so it must not outlive the
// mesh. For other geometry the result is false and view is left alone.
bool TrianglesOf(const PxShape& shape, TriangleView& view)
{
    PxTriangleMeshGeometry mesh;
    PxHeightFieldGeometry field;
    if (shape.getTriangleMeshGeometry(mesh))
    {
        view = {mesh.triangleMesh,
                mesh.triangleMesh->getVertices(),
                mesh.triangleMesh->getNbVertices(),
                mesh.triangleMesh->getTriangles(),
                mesh.triangleMesh->getNbTriangles(),
                mesh.scale.scale};
        return true;
    }
    if (shape.getHeightFieldGeometry(field))
    {
        const PxHeightField& grid = *field.heightField;
        // Rows run along x, heights along y and columns along z, so the three scale factors go
        // into the vector in that order. Vertices stay unscaled, as they do for a mesh.
        view = {&grid,
                grid.getVerticesInternal(),
                grid.getNbRows() * grid.getNbColumns(),
                grid.getTrianglesInternal(),
                grid.getNbTrianglesInternal(),
                PxVec3(field.rowScale, field.heightScale, field.columnScale)};
        return true;
    }
    return false;
}

// The nearest front face the ray meets, in the mesh's scaled space (the ray mapped into it keeps
// its parameter, so the distance is the world one).
bool RayTriangles(const PxVec3& origin, const PxVec3& dir, const TriangleView& mesh, const PxTransform& pose,
                  PxReal maxDist, PxRaycastHit& hit)
{
    const PxVec3 s = mesh.scale;
    const PxVec3 lo = pose.transformInv(origin), ld = pose.q.rotateInv(dir);
    // Dividing origin and direction alike leaves d without unit length but keeps the parameter.
    // With a scale of 2, an origin 10 before a plane becomes 5 and a direction of 1 becomes 0.5,
    // so the plane is still met at 10.
    const PxVec3 o(lo.x / s.x, lo.y / s.y, lo.z / s.z), d(ld.x / s.x, ld.y / s.y, ld.z / s.z);
    const PxVec3* v = mesh.vertices;
    const PxU32* t = mesh.triangles;
    bool found = false;
    for (PxU32 i = 0; i < mesh.nbTriangles; ++i)
    {
        const PxVec3 a = v[t[3 * i]], e1 = v[t[3 * i + 1]] - a, e2 = v[t[3 * i + 2]] - a;
        const PxVec3 n = e1.cross(e2);
        // Skips triangles that face away from the ray or lie along it. det below equals -(n . d),
        // so this test also keeps it from being zero when it is inverted.
        if (n.dot(d) >= 0.0f)
            continue;
        const PxVec3 p = d.cross(e2);
        const PxReal det = e1.dot(p);
        const PxReal inverse = 1.0f / det;
        const PxVec3 toOrigin = o - a;
        // u and w are the weights of the second and third vertex. The point lies in the triangle
        // when neither is negative and their sum is at most 1; u is tested first to save the
        // second cross product.
        const PxReal u = toOrigin.dot(p) * inverse;
        if (u < 0.0f || u > 1.0f)
            continue;
        const PxVec3 q = toOrigin.cross(e1);
        const PxReal w = d.dot(q) * inverse;
        if (w < 0.0f || u + w > 1.0f)
            continue;
        const PxReal distance = e2.dot(q) * inverse;
        // hit doubles as the record of the nearest triangle so far. It is read only once found is
        // set, because the caller's distance means nothing before that. At equal distance the
        // lower triangle index stays.
        if (distance < 0.0f || distance > maxDist || (found && distance >= hit.distance))
            continue;
        found = true;
        hit.distance = distance;
        hit.position = origin + dir * distance;
        // Normals map by the inverse scale.
        const PxVec3 normal(n.x / s.x, n.y / s.y, n.z / s.z);
        hit.normal = pose.q.rotate(normal * (1.0f / normal.magnitude()));
        hit.faceIndex = i;
        hit.u = u;
        hit.v = w;
    }
    return found;
}

// Picks the test by asking the shape for each kind of geometry in turn. Triangle data comes first
// and needs the pose check here, since RayTriangles makes none itself, unlike the other helpers.
bool RayShape(const PxVec3& origin, const PxVec3& dir, const PxShape& shape, const PxTransform& pose, PxReal maxDist,
              PxRaycastHit& hit)
{
    TriangleView triangles;
    if (TrianglesOf(shape, triangles))
        return pose.isFinite() && RayTriangles(origin, dir, triangles, pose, maxDist, hit);
    // Convex meshes keep no hull here, so rays do not meet them.
    if (shape.getGeometryType() == PxGeometryType::eCONVEXMESH)
        return false;
    PxSphereGeometry sphere;
    if (shape.getSphereGeometry(sphere))
        return RaySphere(origin, dir, sphere.radius, pose, maxDist, hit);
    PxCapsuleGeometry capsule;
    if (shape.getCapsuleGeometry(capsule))
        return RayCapsule(origin, dir, capsule, pose, maxDist, hit);
    PxBoxGeometry box;
    return shape.getBoxGeometry(box) && RayBox(origin, dir, box.halfExtents, pose, maxDist, hit);
}
} // namespace kit

namespace
{
// A ray hit with the serial of its shape, which decides between hits at the same distance.
struct Candidate
{
    PxRaycastHit hit;
    PxU32 serial;
};

// Nearest first, and the lower serial first at equal distance. The tie-break makes the result
// independent of the order in which the shapes were visited.
bool Before(const Candidate& a, const Candidate& b)
{
    return a.hit.distance < b.hit.distance || (a.hit.distance == b.hit.distance && a.serial < b.serial);
}

// Calls visit(actor, shape) for every scene-query shape of the actors the query flags select.
template <class Visit>
void ForEachQueryShape(const PxScene& scene, PxQueryFlags flags, Visit visit)
{
    // The lists are walked in place, statics before dynamics, so visit must not add or remove
    // actors or shapes. As visit also runs the user's filter, the same rule binds the filter.
    const PxScene::Lists& lists = scene.getListsInternal();
    for (int kind = 0; kind < 2; ++kind)
    {
        if (!(flags & (kind == 0 ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC)))
            continue;
        for (PxActor* actor : kind == 0 ? lists.statics : lists.dynamics)
        {
            PxRigidActor* rigid = static_cast<PxRigidActor*>(actor);
            for (PxShape* shape : rigid->getShapeListInternal().shapes)
                if (shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE)
                    visit(*rigid, *shape);
        }
    }
}

// Streams touches through the caller's buffer: processTouches each time it fills and once for
// the rest. A buffer the callback declines stays filled and ends the delivery.
template <class HitType, class Source>
bool DeliverTouches(PxHitCallback<HitType>& hitCall, const Source& touches)
{
    // Without a buffer no touch can be handed over, and none then counts towards the result of the
    // query.
    if (hitCall.maxNbTouches == 0 || hitCall.touches == nullptr)
        return false;
    PxU32 n = 0;
    bool delivered = false;
    for (const auto& touch : touches)
    {
        hitCall.touches[n++] = touch.hit;
        delivered = true;
        // With room for 2 and three touches, processTouches is called with 2 and then, after the
        // loop, with 1. nbTouches is set before each call, and returns to 0 only if the callback
        // accepts the batch.
        if (n == hitCall.maxNbTouches)
        {
            hitCall.nbTouches = n;
            if (!hitCall.processTouches(hitCall.touches, n))
                return true;
            hitCall.nbTouches = 0;
            n = 0;
        }
    }
    if (n > 0)
    {
        hitCall.nbTouches = n;
        if (hitCall.processTouches(hitCall.touches, n))
            hitCall.nbTouches = 0;
    }
    return delivered;
}
} // namespace

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                      PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                      PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    // Written as !(distance >= 0) rather than distance < 0 so that a NaN distance is refused as
    // well.
    if (!origin.isFinite() || !unitDir.isNormalized() || !(distance >= 0.0f))
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER,
                      "PxScene::raycast: the origin must be finite, the direction unit length, the distance >= 0");
        hitCall.finalizeQuery();
        return false;
    }
    // Without a filter, the caller's buffer decides the kind of hit: with room for touches each
    // shape is a touch, otherwise each is a block and just the nearest survives. A filter result
    // replaces this default.
    const PxQueryHitType::Enum defaultType = hitCall.maxNbTouches > 0 ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
    const bool pre = (filterData.flags & PxQueryFlag::ePREFILTER) && filterCall != nullptr;
    const bool post = (filterData.flags & PxQueryFlag::ePOSTFILTER) && filterCall != nullptr;
    kit::Array<Candidate> touches;
    Candidate block{};
    bool hasBlock = false;
    ForEachQueryShape(*this, filterData.flags, [&](PxRigidActor& actor, PxShape& shape) {
        // Broad phase: shapes whose bounds the ray misses are never offered to the filter.
        if (!kit::RayMeetsBounds(origin, unitDir, distance, shape.getWorldBoundsInternal()))
            return;
        // Both are fresh for each shape, so what the filter decides for one does not carry over to
        // the next.
        PxQueryHitType::Enum type = defaultType;
        PxHitFlags flags = hitFlags;
        if (pre)
            type = filterCall->preFilter(filterData.data, &shape, &actor, flags);
        if (type == PxQueryHitType::eNONE)
            return;
        Candidate candidate{};
        // The shape's pose is local to its actor, so the two are combined in this order to get the
        // world pose.
        if (!kit::RayShape(origin, unitDir, shape, actor.getGlobalPose() * shape.getLocalPose(), distance, candidate.hit))
            return;
        candidate.hit.actor = &actor;
        candidate.hit.shape = &shape;
        candidate.hit.flags = flags;
        candidate.serial = shape.getSerial();
        // Runs after the exact test because this filter needs the finished hit. It replaces the
        // type chosen before, and a hit it rejects is neither block nor touch.
        if (post)
            type = filterCall->postFilter(filterData.data, candidate.hit);
        if (type == PxQueryHitType::eBLOCK)
        {
            if (!hasBlock || Before(candidate, block))
                block = candidate;
            hasBlock = true;
        }
        else if (type == PxQueryHitType::eTOUCH)
            touches.push_back(candidate);
    });
    // Touches behind the nearest block are hidden by it.
    if (hasBlock)
        touches.erase(std::remove_if(touches.begin(), touches.end(),
                                     [&](const Candidate& c) { return c.hit.distance > block.hit.distance; }),
                      touches.end());
    // Sorting comes after the trim and before delivery, so the callback gets touches nearest
    // first, across batches too. With a block at 5 and touches at 3, 5 and 7, it receives 3 and 5.
    std::sort(touches.begin(), touches.end(), Before);
    // The block is filled in before the touches are delivered, so processTouches can already read
    // it.
    hitCall.hasBlock = hasBlock;
    if (hasBlock)
        hitCall.block = block.hit;
    const bool touched = DeliverTouches(hitCall, touches);
    hitCall.finalizeQuery();
    return hasBlock || touched;
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (geometry.getType() != PxGeometryType::eBOX || !static_cast<const PxBoxGeometry&>(geometry).isValid() ||
        !pose.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxScene::overlap: only a valid box at a valid pose");
        hitCall.finalizeQuery();
        return false;
    }
    const PxBounds3 bounds = kit::BoxWorldBounds(static_cast<const PxBoxGeometry&>(geometry).halfExtents, pose);
    const PxQueryHitType::Enum defaultType = hitCall.maxNbTouches > 0 ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
    const bool pre = (filterData.flags & PxQueryFlag::ePREFILTER) && filterCall != nullptr;
    struct Found
    {
        PxOverlapHit hit;
        PxU32 serial;
    };
    kit::Array<Found> touches;
    Found block{};
    bool hasBlock = false;
    ForEachQueryShape(*this, filterData.flags, [&](PxRigidActor& actor, PxShape& shape) {
        PxQueryHitType::Enum type = defaultType;
        PxHitFlags flags = 0;
        if (pre)
            type = filterCall->preFilter(filterData.data, &shape, &actor, flags);
        // Unlike in raycast, the filter has been asked before the bounds are compared, so it also
        // sees shapes that are nowhere near the box.
        if (type == PxQueryHitType::eNONE)
            return;
        if (!shape.getWorldBoundsInternal().intersects(bounds))
            return;
        Found found{};
        found.hit.actor = &actor;
        found.hit.shape = &shape;
        found.serial = shape.getSerial();
        if (type == PxQueryHitType::eBLOCK)
        {
            // An overlap has no distance to rank by, so the block with the lowest serial is kept,
            // whatever the visiting order. For the same reason the touches are not trimmed against
            // the block.
            if (!hasBlock || found.serial < block.serial)
                block = found;
            hasBlock = true;
        }
        else
            touches.push_back(found);
    });
    std::sort(touches.begin(), touches.end(), [](const Found& a, const Found& b) { return a.serial < b.serial; });
    hitCall.hasBlock = hasBlock;
    if (hasBlock)
        hitCall.block = block.hit;
    const bool touched = DeliverTouches(hitCall, touches);
    hitCall.finalizeQuery();
    return hasBlock || touched;
}

// Handles boxes only and writes at most one hit, to rayHits[0], however large maxHits is. The
// return value is the number of hits written.
PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                               const PxTransform& pose, PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits,
                               PxRaycastHit* rayHits)
{
    if (maxHits == 0 || rayHits == nullptr || geometry.getType() != PxGeometryType::eBOX)
        return 0;
    PxRaycastHit hit;
    if (!kit::RayBox(origin, unitDir, static_cast<const PxBoxGeometry&>(geometry).halfExtents, pose, maxDist, hit))
        return 0;
    hit.flags = hitFlags;
    rayHits[0] = hit;
    return 1;
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation)
{
    if (geometry.getType() != PxGeometryType::eBOX)
        return PxBounds3::empty();
    PxBounds3 bounds = kit::BoxWorldBounds(static_cast<const PxBoxGeometry&>(geometry).halfExtents, pose);
    if (bounds.isEmpty())
        return bounds;
    // inflation is a factor on the half-size, not a margin: extents of 2 with 1.5 become 3, and 1
    // changes nothing. Empty bounds return earlier because they have no meaningful centre to scale
    // about.
    return PxBounds3::centerExtents(bounds.getCenter(), bounds.getExtents() * inflation);
}

// --- mass properties ---------------------------------------------------------------------------

namespace
{
struct Matrix3
{
    PxReal m[3][3] = {};
};

// Eigen-decomposition of a symmetric matrix by cyclic Jacobi rotations: a becomes diagonal and
// the columns of v its eigenvectors.
void Diagonalize(Matrix3& a, Matrix3& v)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v.m[i][j] = i == j ? 1.0f : 0.0f;
    // Clearing one off-diagonal pair disturbs the others, so the sweeps repeat until their sum is
    // negligible. The limit of 24 ends the loop even if rounding keeps the sum above the
    // threshold.
    for (int sweep = 0; sweep < 24; ++sweep)
    {
        const PxReal off = std::fabs(a.m[0][1]) + std::fabs(a.m[0][2]) + std::fabs(a.m[1][2]);
        if (off < 1e-12f)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                if (std::fabs(a.m[p][q]) < 1e-20f)
                    continue;
                // t is the tangent of the smaller angle that zeroes a[p][q], so it stays within -1
                // and 1. For diagonal values 2 and 2 with 1 off the diagonal, theta = 0, t = 1 and
                // c = s = 0.707, which leaves 1 and 3 on the diagonal. Doubles keep theta squared
                // from overflowing when a[p][q] is tiny.
                const double theta = (static_cast<double>(a.m[q][q]) - a.m[p][p]) / (2.0 * a.m[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const PxReal c = static_cast<PxReal>(1.0 / std::sqrt(t * t + 1.0));
                const PxReal s = static_cast<PxReal>(t) * c;
                // Columns first, then rows, which together form J^T A J and keep the matrix
                // symmetric. Copies of both old values are needed because each new one uses both.
                for (int k = 0; k < 3; ++k)
                {
                    const PxReal akp = a.m[k][p], akq = a.m[k][q];
                    a.m[k][p] = c * akp - s * akq;
                    a.m[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const PxReal apk = a.m[p][k], aqk = a.m[q][k];
                    a.m[p][k] = c * apk - s * aqk;
                    a.m[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const PxReal vkp = v.m[k][p], vkq = v.m[k][q];
                    v.m[k][p] = c * vkp - s * vkq;
                    v.m[k][q] = s * vkp + c * vkq;
                }
            }
    }
}

// Expects a proper rotation with its axes in the columns. Each branch divides by four times the
// component it takes from the diagonal, and the tests pick one that is not near zero. A half turn
// about x has the diagonal (1, -1, -1) and trace -1, so the second branch gives s = 4 and q = (1,
// 0, 0, 0).
PxQuat QuatFromColumns(const Matrix3& r)
{
    const PxReal trace = r.m[0][0] + r.m[1][1] + r.m[2][2];
    PxQuat q;
    if (trace > 0.0f)
    {
        const PxReal s = std::sqrt(trace + 1.0f) * 2.0f;
        q = PxQuat((r.m[2][1] - r.m[1][2]) / s, (r.m[0][2] - r.m[2][0]) / s, (r.m[1][0] - r.m[0][1]) / s, 0.25f * s);
    }
    else if (r.m[0][0] > r.m[1][1] && r.m[0][0] > r.m[2][2])
    {
        const PxReal s = std::sqrt(1.0f + r.m[0][0] - r.m[1][1] - r.m[2][2]) * 2.0f;
        q = PxQuat(0.25f * s, (r.m[0][1] + r.m[1][0]) / s, (r.m[0][2] + r.m[2][0]) / s, (r.m[2][1] - r.m[1][2]) / s);
    }
    else if (r.m[1][1] > r.m[2][2])
    {
        const PxReal s = std::sqrt(1.0f + r.m[1][1] - r.m[0][0] - r.m[2][2]) * 2.0f;
        q = PxQuat((r.m[0][1] + r.m[1][0]) / s, 0.25f * s, (r.m[1][2] + r.m[2][1]) / s, (r.m[0][2] - r.m[2][0]) / s);
    }
    else
    {
        const PxReal s = std::sqrt(1.0f + r.m[2][2] - r.m[0][0] - r.m[1][1]) * 2.0f;
        q = PxQuat((r.m[0][2] + r.m[2][0]) / s, (r.m[1][2] + r.m[2][1]) / s, 0.25f * s, (r.m[1][0] - r.m[0][1]) / s);
    }
    return q.getNormalized();
}
} // namespace

// Treats the body as boxes of one common density, finds their centre of mass and combined inertia,
// and stores the inertia as principal moments plus the rotation of their axes. The mass is set
// before the shapes are examined, so it has changed even when the result is false.
bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose,
                                             bool includeNonSimShapes)
{
    body.setMass(mass);
    const PxU32 count = body.getNbShapes();
    struct Box
    {
        PxTransform pose;
        PxVec3 h;
        PxReal volume;
    };
    kit::Array<Box> boxes;
    PxReal totalVolume = 0.0f;
    PxVec3 centre;
    for (PxU32 i = 0; i < count; ++i)
    {
        PxShape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        if (!includeNonSimShapes && !(shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE))
            continue;
        PxBoxGeometry geometry;
        shape->getBoxGeometry(geometry);
        // A shape that yields no valid box adds neither volume nor inertia.
        if (!geometry.isValid())
            continue;
        const PxVec3& h = geometry.halfExtents;
        const PxReal volume = 8.0f * h.x * h.y * h.z;
        boxes.push_back(Box{shape->getLocalPose(), h, volume});
        totalVolume += volume;
        // Weights each box's centre by its volume. Volumes 1 at x = 0 and 3 at x = 4 sum to 12,
        // and dividing by the total of 4 below puts the centre at x = 3.
        centre += shape->getLocalPose().p * volume;
    }
    if (boxes.empty() || !(totalVolume > 0.0f))
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER,
                      "PxRigidBodyExt::setMassAndUpdateInertia: no simulation shape with a volume");
        return false;
    }
    // A point given by the caller replaces the computed centre, and the inertia below is then
    // taken about that point.
    centre = massLocalPose != nullptr ? *massLocalPose : centre * (1.0f / totalVolume);
    Matrix3 inertia;
    for (const Box& box : boxes)
    {
        // The mass is shared out by volume: a box with a quarter of the volume gets a quarter of
        // the mass.
        const PxReal m = mass * box.volume / totalVolume;
        const PxVec3 h2(box.h.x * box.h.x, box.h.y * box.h.y, box.h.z * box.h.z);
        // Moments of a solid box about its own centre, in terms of half extents. For m = 3 and h =
        // (1, 1, 1) each is 3 / 3 * (1 + 1) = 2.
        const PxVec3 local(m / 3.0f * (h2.y + h2.z), m / 3.0f * (h2.x + h2.z), m / 3.0f * (h2.x + h2.y));
        PxVec3 columns[3];
        columns[0] = box.pose.q.rotate(PxVec3(1.0f, 0.0f, 0.0f));
        columns[1] = box.pose.q.rotate(PxVec3(0.0f, 1.0f, 0.0f));
        columns[2] = box.pose.q.rotate(PxVec3(0.0f, 0.0f, 1.0f));
        const PxVec3 d = box.pose.p - centre;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                // R diag(local) R^T, then the parallel-axis shift m (|d|^2 E - d d^T).
                PxReal value = columns[0][i] * local.x * columns[0][j] + columns[1][i] * local.y * columns[1][j] +
                               columns[2][i] * local.z * columns[2][j];
                // Moves the box's inertia from its own centre to the body's. For m = 2 and d = (3,
                // 0, 0) it adds nothing to xx and 18 to yy and zz.
                value += m * ((i == j ? d.magnitudeSquared() : 0.0f) - d[i] * d[j]);
                inertia.m[i][j] += value;
            }
    }
    Matrix3 axes;
    Diagonalize(inertia, axes);
    // A proper rotation: flip one axis of a reflection.
    const PxVec3 a0(axes.m[0][0], axes.m[1][0], axes.m[2][0]);
    const PxVec3 a1(axes.m[0][1], axes.m[1][1], axes.m[2][1]);
    const PxVec3 a2(axes.m[0][2], axes.m[1][2], axes.m[2][2]);
    // Eigenvectors are fixed only up to sign, so the three can form a left-handed set, which no
    // quaternion can express. Negating one of them leaves the moments as they are.
    if (a0.cross(a1).dot(a2) < 0.0f)
        for (int k = 0; k < 3; ++k)
            axes.m[k][2] = -axes.m[k][2];
    body.setCMassLocalPose(PxTransform(centre, QuatFromColumns(axes)));
    // Diagonalize has left the moments on the diagonal in the order of the columns of axes, so
    // each moment belongs to the axis of the same index in the pose set above.
    body.setMassSpaceInertiaTensor(PxVec3(inertia.m[0][0], inertia.m[1][1], inertia.m[2][2]));
    return true;
}

} // namespace physx
