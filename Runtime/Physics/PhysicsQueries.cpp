/*
 * Answers raycasts and batched segment tests against the physics scene. PhysXRaycast is a thin
 * layer that finds the PhysicsManager and forwards to it, giving an empty answer when there is
 * none. The manager builds a CastFilter for each query, PhysX calls it back to accept or reject
 * shapes, and accepted hits are converted to engine records. Single rays use blocking hits to get
 * the nearest one, while RaycastAll and the segment batch use touching hits to gather many.
 * RaycastAll returns a list owned by the manager that its next call overwrites.
 */
#include "Runtime/Physics/PhysicsQueries.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Services/Memory/MemoryRouter.h"

#include <cmath>

namespace
{
// The UV flag is needed because the callers below copy u and v out of the kit's hit.
constexpr physx::PxHitFlags kRaycastHitFlags = physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL |
                                               physx::PxHitFlag::eDISTANCE | physx::PxHitFlag::eUV;
// PhysX calls preFilter and postFilter only when their flags are set; without them the CastFilter
// passed along would have no effect.
constexpr physx::PxQueryFlags kRaycastQueryFlags = physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC |
                                                   physx::PxQueryFlag::ePREFILTER | physx::PxQueryFlag::ePOSTFILTER;
constexpr int kOverlapBufferSize = 256;

float KitDistance(float maxDistance)
{
    // Swaps infinity for the largest finite float, so an unlimited ray still reaches the kit with
    // a finite length. Other distances pass unchanged.
    return maxDistance == INFINITY ? physx::PX_MAX_F32 : maxDistance;
}

// Appends every touch of the kit's buffer to the manager's results and asks for more.
class RaycastCallback : public physx::PxRaycastCallback
{
public:
    RaycastCallback(physx::PxRaycastHit* buffer, physx::PxU32 size, dynamic_array<RaycastHit>& results)
        : physx::PxRaycastCallback(buffer, size), m_Results(results)
    {
    }
    // PhysX calls this whenever its touch buffer fills and once more for the remainder, so the
    // number of results is not bound by the buffer size.
    physx::PxAgain processTouches(const physx::PxRaycastHit* hits, physx::PxU32 count) override
    {
        m_Results.reserve(m_Results.size() + count);
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertRaycastHit(hits[i], hit);
            // ConvertRaycastHit does not fill uv, so it is copied separately here, as Raycast also
            // does.
            hit.uv[0] = hits[i].u;
            hit.uv[1] = hits[i].v;
            m_Results.push_back(hit);
        }
        // Returning false would end the query early and lose the touches not yet delivered.
        return true;
    }

private:
    // Held by reference, so the array must outlive the callback.
    dynamic_array<RaycastHit>& m_Results;
};
} // namespace

CastFilter::CastFilter(physx::PxQueryHitType::Enum hitType, physx::PxRigidActor* ignoredActor, int layerMask,
                       int triggerMode)
    : m_HitType(hitType), m_IgnoredActor(ignoredActor), m_LayerMask(layerMask)
{
    // Mode 1 leaves triggers out and mode 2 lets them in, whatever the global setting. Any other
    // value follows the manager's setting, or lets triggers in when there is no manager.
    if (triggerMode == 1)
        m_HitTriggers = false;
    else if (triggerMode == 2)
        m_HitTriggers = true;
    else
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        m_HitTriggers = manager == nullptr || manager->GetQueriesHitTriggers();
    }
}

// Runs before the exact intersection test and returns eNONE to drop a shape. A shape that passes
// each test gets m_HitType, which is how one filter serves both blocking and touching queries.
physx::PxQueryHitType::Enum CastFilter::preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                                  const physx::PxRigidActor* actor, physx::PxHitFlags& flags)
{
    (void)flags;
    // A null m_IgnoredActor matches nothing, which is how the queries in this file switch this
    // test off.
    if (actor == m_IgnoredActor)
        return physx::PxQueryHitType::eNONE;
    if ((shape->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) && !m_HitTriggers)
        return physx::PxQueryHitType::eNONE;
    // Actors with null userData skip this test; otherwise the body can withdraw all its shapes
    // from queries by turning collision detection off.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData))
        if (!body->GetDetectCollisions())
            return physx::PxQueryHitType::eNONE;
    const physx::PxFilterData shapeWords = shape->getQueryFilterData();
    if (Collider* querier = ColliderOfFilterWords(filterData))
        if (querier->IsIgnoring(ColliderOfFilterWords(shapeWords)))
            return physx::PxQueryHitType::eNONE;
    // The low byte of word0 holds the layer, and the modulo keeps the shift below 32, since a
    // wider shift is undefined. For example, 0x0105 gives layer 5, which passes only if the mask
    // has bit 0x20 set.
    const uint32_t layer = (shapeWords.word0 & 0xFFu) % 32u;
    return (static_cast<uint32_t>(m_LayerMask) & (1u << layer)) != 0 ? m_HitType : physx::PxQueryHitType::eNONE;
}

physx::PxQueryHitType::Enum CastFilter::postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit)
{
    (void)filterData;
    // Drops hits at distance zero, which PhysX reports when a ray starts inside a solid shape. The
    // cast needs a hit type that carries a distance, so this stage must stay off for overlap
    // queries.
    return static_cast<const physx::PxLocationHit&>(hit).distance > 0.0f ? m_HitType : physx::PxQueryHitType::eNONE;
}

// Fills all but uv, which the caller must set from the kit's hit. A hit without a shape gives a
// null collider.
void ConvertRaycastHit(const physx::PxRaycastHit& hit, RaycastHit& out)
{
    out.point = FromPx(hit.position);
    out.normal = FromPx(hit.normal);
    out.distance = hit.distance;
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    // Only triangle meshes map face indices, and no collider makes one yet.
    out.faceIndex = -1;
}

bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, int layerMask, int triggerMode, RaycastHit& out)
{
    physx::PxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return false;
    // With eBLOCK the kit keeps just the closest accepted hit, so the buffer needs no room for
    // touches.
    CastFilter filter(physx::PxQueryHitType::eBLOCK, nullptr, layerMask, triggerMode);
    physx::PxRaycastBuffer buffer;
    scene->raycast(ToPx(ray.origin), ToPx(ray.direction), KitDistance(maxDistance), buffer, kRaycastHitFlags,
                   physx::PxQueryFilterData(physx::PxFilterData(), kRaycastQueryFlags), &filter);
    // On a miss out is left as it was, so it may be read only after true.
    if (!buffer.hasBlock)
        return false;
    ConvertRaycastHit(buffer.block, out);
    out.uv[0] = buffer.block.u;
    out.uv[1] = buffer.block.v;
    return true;
}

const dynamic_array<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                            int triggerMode)
{
    // Cleared before the early return, so a call without a scene gives an empty list and not the
    // previous hits.
    m_RaycastResults.resize_uninitialized(0);
    physx::PxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return m_RaycastResults;
    // Touching hits do not shorten the ray, so shapes behind the first one are reported too.
    // Nothing here sorts them by distance.
    CastFilter filter(physx::PxQueryHitType::eTOUCH, nullptr, layerMask, triggerMode);
    RaycastCallback callback(m_RaycastBuffer, kRaycastBufferSize, m_RaycastResults);
    scene->raycast(ToPx(ray.origin), ToPx(ray.direction), KitDistance(maxDistance), callback, kRaycastHitFlags,
                   physx::PxQueryFilterData(physx::PxFilterData(), kRaycastQueryFlags), &filter);
    return m_RaycastResults;
}

// Gathers candidate shapes with one overlap query around all the segments, then tests each segment
// against that list instead of querying the scene per segment. Writes at most one hit per segment,
// in segment order, and returns how many. The caller must give out room for segments.size()
// records.
int PhysicsManager::BatchIntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* out,
                                           int layerMask, bool staticOnly, int triggerMode)
{
    physx::PxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr || segments.empty())
        return 0;
    const SegmentBounds all = SegmentListBounds(segments.data(), static_cast<int>(segments.size()));
    physx::PxBounds3 box(physx::PxVec3(all.min[0], all.min[1], all.min[2]),
                         physx::PxVec3(all.max[0], all.max[1], all.max[2]));
    // The padding gives thickness to a box that would otherwise be flat, as when all segments lie
    // at height 0; PhysX box geometry needs extents above zero.
    box.fattenFast(1e-5f);

    CastFilter filter(physx::PxQueryHitType::eTOUCH, nullptr, layerMask, triggerMode);
    dynamic_array<physx::PxOverlapHit> touches(kMemTempAlloc);
    touches.resize_uninitialized(kOverlapBufferSize);
    // One batch works with at most kOverlapBufferSize touched shapes.
    physx::PxOverlapBuffer overlaps(touches.data(), kOverlapBufferSize);
    // ePOSTFILTER is left out because overlap hits have no distance for postFilter to read. With
    // staticOnly, dynamic actors never become candidates.
    const physx::PxQueryFlags flags = staticOnly ? (physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::ePREFILTER)
                                                 : (physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC |
                                                    physx::PxQueryFlag::ePREFILTER);
    scene->overlap(physx::PxBoxGeometry(box.getExtents()), physx::PxTransform(box.getCenter()), overlaps,
                   physx::PxQueryFilterData(physx::PxFilterData(), flags), &filter);
    const physx::PxU32 count = overlaps.getNbTouches();

    // These three arrays run parallel to touches: index i means the same shape in each, so every
    // pass of the loop must push to all of them.
    dynamic_array<CentredBox> shapeBoxes(kMemTempAlloc);
    dynamic_array<physx::PxTransform> poses(kMemTempAlloc);
    dynamic_array<physx::PxBoxGeometry> geometries(kMemTempAlloc);
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        physx::PxShape* shape = touches[i].shape;
        physx::PxBoxGeometry geometry;
        shape->getBoxGeometry(geometry);
        // The shape's pose is relative to its actor, so the actor's pose goes on the left to give
        // a world pose.
        const physx::PxTransform pose = touches[i].actor->getGlobalPose() * shape->getLocalPose();
        physx::PxBounds3 bounds = physx::PxGeometryQuery::getWorldBounds(geometry, pose, 1.0f);
        bounds.fattenFast(1e-5f);
        const physx::PxVec3 centre = bounds.getCenter(), half = bounds.getExtents();
        shapeBoxes.push_back(CentredBox{{centre.x, centre.y, centre.z}, {half.x, half.y, half.z}});
        poses.push_back(pose);
        geometries.push_back(geometry);
    }

    int written = 0;
    for (size_t j = 0; j < segments.size(); ++j)
    {
        const SegmentRecord& segment = segments[j];
        // Cheap rejection first: a segment that meets none of the candidate boxes skips the exact
        // tests.
        if (!SegmentOverlapsAnyBox(segment, shapeBoxes.data(), static_cast<int>(shapeBoxes.size())))
            continue;
        const physx::PxVec3 start(segment.start[0], segment.start[1], segment.start[2]);
        const physx::PxVec3 delta = physx::PxVec3(segment.end[0], segment.end[1], segment.end[2]) - start;
        const float length = delta.magnitude();
        // Guards the division below, which makes the unit direction the raycast requires. A
        // segment this short reports no hit.
        if (length <= 1e-6f)
            continue;
        const physx::PxVec3 direction = delta * (1.0f / length);
        const physx::PxVec3 halfRay = direction * (length * 0.5f);
        // For a segment from (0,0,0) to (4,0,0), halfRay is (2,0,0), so the box is centred at
        // (2,0,0) with half sizes of about (2, 0.00001, 0.00001). abs() is needed because a
        // segment running the other way would give negative half sizes.
        const physx::PxBounds3 rayBounds = physx::PxBounds3::centerExtents(start + halfRay, halfRay.abs() + physx::PxVec3(1e-5f));
        bool found = false;
        float best = 0.0f;
        physx::PxRaycastHit bestHit;
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            const CentredBox& b = shapeBoxes[i];
            const physx::PxBounds3 shapeBounds = physx::PxBounds3::centerExtents(
                physx::PxVec3(b.centre[0], b.centre[1], b.centre[2]), physx::PxVec3(b.halfSize[0], b.halfSize[1], b.halfSize[2]));
            if (!shapeBounds.intersects(rayBounds))
                continue;
            physx::PxRaycastHit hit;
            // Applies the same distance rule as postFilter, which the overlap query did not run.
            if (physx::PxGeometryQuery::raycast(start, direction, geometries[i], poses[i], length, 7, 1, &hit) == 0 ||
                !(hit.distance > 0.0f))
                continue;
            const Collider* collider = static_cast<const Collider*>(touches[i].shape->userData);
            // Colliders acting as triggers are left out of the results here, even when triggerMode
            // let them through the overlap.
            if (collider == nullptr || (collider->SupportsIsTrigger() && collider->GetIsTrigger()))
                continue;
            const float squared = (hit.position - start).magnitudeSquared();
            // Squared distances order the same way as real ones and save a root. The strict
            // comparison keeps the earlier candidate on a tie.
            if (!found || squared < best)
            {
                found = true;
                best = squared;
                bestHit = hit;
                // A raycast against bare geometry does not know the shape, so it is stored here
                // for the collider lookup after the loop.
                bestHit.shape = touches[i].shape;
            }
        }
        if (!found)
            continue;
        const Collider* collider = static_cast<const Collider*>(bestHit.shape->userData);
        const Rigidbody* body = collider->GetRigidbody();
        // The first field is the segment's index, since segments without a hit leave no record:
        // hits on segments 0 and 2 fill out[0] and out[1]. Without a rigidbody the collider's ID
        // is written in both ID fields.
        out[written++] = SegmentHit{static_cast<int32_t>(j), FromPx(bestHit.position), FromPx(bestHit.normal),
                                    collider->GetInstanceID(),
                                    body != nullptr ? body->GetInstanceID() : collider->GetInstanceID()};
    }
    return written;
}

// --- the raycast service --------------------------------------------------------------------------

int PhysXRaycast::BatchIntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* out, int layerMask,
                                         bool staticOnly, int triggerMode)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->BatchIntersectSegments(segments, out, layerMask, staticOnly, triggerMode) : 0;
}

bool PhysXRaycast::Raycast(const Ray& ray, int layerMask, int triggerMode, RaycastHit& out, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, maxDistance, layerMask, triggerMode, out);
}

void PhysXRaycast::RaycastAll(const Ray& ray, int layerMask, int triggerMode, dynamic_array<RaycastHit>& out,
                              float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    const dynamic_array<RaycastHit>& hits = manager->RaycastAll(ray, maxDistance, layerMask, triggerMode);
    // Hits are appended, so whatever the caller already had in out stays in front. Copying also
    // frees the caller from the manager's shared list.
    out.reserve(out.size() + hits.size());
    for (const RaycastHit& hit : hits)
        out.push_back(hit);
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The rigidbody's object takes precedence, so a hit on a collider belonging to a body on
    // another object reports the body's object.
    if (Rigidbody* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
