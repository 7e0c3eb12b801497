/*
 * Answers point, segment and 3D ray queries by collecting candidates through Box2D callbacks and
 * then sorting them. The public functions put the two depth ends in order and call
 * OverlapPointInto or RaycastInto, whose callback objects pass each reported fixture through
 * AdmittedCollider and write straight into the result array. A collider may own several fixtures,
 * so both callbacks search that array before adding to it. The 3D ray query builds on the segment
 * query: it projects the ray onto the xy plane, then tests each candidate where the ray passes its
 * depth.
 */
#include "Runtime/Physics/Physics2DQueries.h"

#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/PhysicsManagers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kLargestFloat = 3.4028235e38f;
// Compared with squared lengths: a segment of about 1.2e-7 units or less counts as a point.
constexpr float kShortestSegmentSquared = 1.4210855e-14f;

struct DepthRange2D
{
    float minimum;
    float maximum;
};

// Ends given the wrong way round are accepted: (3, -2) becomes -2 to 3. 3D rays that run towards
// smaller z rely on this, as they pass their larger depth first.
DepthRange2D NormalizedDepthRange(float minDepth, float maxDepth)
{
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -kLargestFloat;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = kLargestFloat;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
    return DepthRange2D{minDepth, maxDepth};
}

bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings, triggers count as hits.
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

// The collider of a fixture when it passes the trigger, layer and depth rules; else null.
Collider2D* AdmittedCollider(b2Fixture* fixture, int layerMask, const DepthRange2D& range)
{
    if (fixture->IsSensor() && !QueriesHitTriggers())
        return nullptr;
    Collider2D* collider = UserDataOf<Collider2D>(fixture);
    // A fixture without a collider, or a collider without a game object, has no layer to test and
    // drops out here.
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return nullptr;
    if ((layerMask & (1 << (collider->GetGameObjectPtr()->GetLayer() % 32))) == 0)
        return nullptr;
    const float depth = collider->GetDepth();
    // Both ends are inclusive, and the negated form also rejects a depth that is not a number.
    if (!(range.minimum <= depth && depth <= range.maximum))
        return nullptr;
    return collider;
}

class OverlapPointQuery2D final : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, int layerMask, const DepthRange2D& range,
                        dynamic_array<Collider2D*>& colliders)
        : m_Point(point), m_LayerMask(layerMask), m_Range(range), m_Colliders(colliders)
    {
    }

    // Box2D reports fixtures whose enlarged bounding boxes touch the query box, so a report is a
    // mere candidate and TestPoint decides. Returning true keeps the search going; a collider
    // missed by one fixture may still be found through another.
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = AdmittedCollider(fixture, m_LayerMask, m_Range);
        if (collider == nullptr || std::find(m_Colliders.begin(), m_Colliders.end(), collider) != m_Colliders.end())
            return true;
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(m_Point.x, m_Point.y)))
            m_Colliders.push_back(collider);
        return true;
    }

private:
    Vector2f m_Point;
    int m_LayerMask;
    DepthRange2D m_Range;
    dynamic_array<Collider2D*>& m_Colliders;
};

class Raycast2DQuery final : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& from, int layerMask, const DepthRange2D& range, dynamic_array<RaycastHit2D>& hits)
        : m_From(from), m_LayerMask(layerMask), m_Range(range), m_Hits(hits)
    {
    }

    // The return value steers Box2D: -1 skips the fixture, and 1 continues with the full segment
    // instead of clipping it at this hit, so colliders further along are reported too. Reports
    // come in no particular order, which is why RaycastInto sorts afterwards.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = AdmittedCollider(fixture, m_LayerMask, m_Range);
        if (collider == nullptr)
            return -1.0f;
        const float dx = point.x - m_From.x, dy = point.y - m_From.y;
        const float distance = fraction > 0.0f ? std::sqrt(dx * dx + dy * dy) : 0.0f;
        for (RaycastHit2D& hit : m_Hits)
            if (hit.collider == collider)
            {
                // Another fixture of the same collider: the nearer crossing wins. A start-point
                // hit has fraction 0, so it is not replaced.
                if (fraction < hit.fraction)
                {
                    hit.point = Vector2f(point.x, point.y);
                    hit.centroid = hit.point;
                    hit.normal = Vector2f(normal.x, normal.y);
                    hit.distance = distance;
                    hit.fraction = fraction;
                }
                return 1.0f;
            }
        m_Hits.push_back(RaycastHit2D{Vector2f(point.x, point.y), Vector2f(point.x, point.y),
                                      Vector2f(normal.x, normal.y), distance, fraction, collider});
        return 1.0f;
    }

private:
    Vector2f m_From;
    int m_LayerMask;
    DepthRange2D m_Range;
    dynamic_array<RaycastHit2D>& m_Hits;
};

// Clears the output before looking for the world, so a missing world leaves an empty array.
// Colliders of equal depth come in no fixed order, as std::sort is not stable.
int OverlapPointInto(const Vector2f& point, int layerMask, const DepthRange2D& range, dynamic_array<Collider2D*>& out)
{
    out.clear();
    b2World* world = GetBox2DWorld();
    if (world == nullptr)
        return 0;
    OverlapPointQuery2D query(point, layerMask, range, out);
    b2AABB box;
    box.lowerBound.Set(point.x, point.y);
    box.upperBound.Set(point.x, point.y);
    world->QueryAABB(&query, box);
    std::sort(out.begin(), out.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->GetDepth() < b->GetDepth(); });
    return static_cast<int>(out.size());
}

// Appends to hits without clearing them: entries already there take part in the duplicate check,
// the sort and the returned count.
int RaycastInto(const Vector2f& from, const Vector2f& to, int layerMask, int flags, const DepthRange2D& range,
                dynamic_array<RaycastHit2D>& hits)
{
    b2World* world = GetBox2DWorld();
    if (world == nullptr)
        return static_cast<int>(hits.size());
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float lengthSq = dx * dx + dy * dy;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if ((flags & 1) != 0 || settings == nullptr || settings->GetQueriesStartInColliders())
    {
        // A separate array is needed because OverlapPointInto clears its output.
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPointInto(from, layerMask, range, inside);
        Vector2f normal(0.0f, 0.0f);
        if (lengthSq > kShortestSegmentSquared)
        {
            // Start-point hits have no surface normal, so they get the direction back along the
            // segment: (0, 0) to (3, 4) has length 5 and gives (-0.6, -0.8). A segment too short
            // to have a direction keeps (0, 0).
            const float length = std::sqrt(lengthSq);
            normal = Vector2f(-dx / length, -dy / length);
        }
        for (Collider2D* collider : inside)
            hits.push_back(RaycastHit2D{from, from, normal, 0.0f, 0.0f, collider});
    }
    // Box2D expects a ray of non-zero length, so a point-like segment yields start-point hits at
    // most.
    if (lengthSq > kShortestSegmentSquared)
    {
        Raycast2DQuery query(from, layerMask, range, hits);
        world->RayCast(&query, b2Vec2(from.x, from.y), b2Vec2(to.x, to.y));
        std::sort(hits.begin(), hits.end(),
                  [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return static_cast<int>(hits.size());
}
} // namespace

Collider2D* Physics2DOverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    return OverlapPointInto(point, layerMask, NormalizedDepthRange(minDepth, maxDepth), colliders) > 0 ? colliders[0]
                                                                                                       : nullptr;
}

int Physics2DOverlapPointAll(const Vector2f& point, int layerMask, dynamic_array<Collider2D*>& out, float minDepth,
                             float maxDepth)
{
    return OverlapPointInto(point, layerMask, NormalizedDepthRange(minDepth, maxDepth), out);
}

int Physics2DRaycast(const Vector2f& from, const Vector2f& to, int layerMask, int flags,
                     dynamic_array<RaycastHit2D>& hits, float minDepth, float maxDepth)
{
    return RaycastInto(from, to, layerMask, flags, NormalizedDepthRange(minDepth, maxDepth), hits);
}

// Example: from z = -10 along (0, 0, 1) with distance 20, the ray ends at z = 10; a collider at
// depth 0 is met at t = 10, giving distance 10 and fraction 0.5. With an infinite distance the ray
// is cut at 100000 and the fraction equals t.
int Physics2DGetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int layerMask,
                                   dynamic_array<RaycastHit2D>& hits, float distance)
{
    hits.clear();
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // With a unit direction, t is a distance in world units. A zero direction stays zero, so the
    // depth test below ends the query.
    const Vector3f d = length > 0.0f ? direction * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? 100000.0f : distance;
    const float endZ = origin.z + d.z * reach;
    if (std::fabs(origin.z - endZ) <= 1e-6f)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    // Flag 1 is essential: a ray straight along z projects to a single point, and then start-point
    // hits are the sole candidates.
    RaycastInto(Vector2f(origin.x, origin.y), Vector2f(origin.x + d.x * reach, origin.y + d.y * reach), layerMask, 1,
                NormalizedDepthRange(origin.z, endZ), found);
    if (found.empty())
        return 0;
    const bool ascending = origin.z < endZ;
    // Replaces the fraction order of RaycastInto with the order in which the ray reaches the
    // depths.
    std::sort(found.begin(), found.end(), [ascending](const RaycastHit2D& a, const RaycastHit2D& b) {
        return ascending ? a.collider->GetDepth() < b.collider->GetDepth() : a.collider->GetDepth() > b.collider->GetDepth();
    });
    const float s = ascending ? 1.0f : -1.0f;
    for (RaycastHit2D hit : found)
    {
        // The plane of normal (0, 0, s) through the collider's depth.
        const float depth = hit.collider->GetDepth();
        // With a positive distance s has the sign of d.z, so this is its absolute value; a nearly
        // flat ray is skipped before the division.
        const float denominator = s * d.z;
        if (std::fabs(denominator) <= 1e-6f)
            continue;
        const float t = (s * depth - s * origin.z) / denominator;
        // A collider exactly at the start depth gives t = 0 and is left out.
        if (!(t > 0.0f))
            continue;
        const Vector2f p(origin.x + t * d.x, origin.y + t * d.y);
        // The projected segment met the collider somewhere, but the ray may be over another spot
        // when it reaches this depth.
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        hit.centroid = p;
        // The hit keeps the ray parameter as its distance and the share of the ray's reach as its
        // fraction (a distance that held the fraction would tell callers nothing about where it is).
        hit.distance = t;
        hit.fraction = infinite ? t : t / distance;
        hits.push_back(hit);
    }
    return static_cast<int>(hits.size());
}

int Physics2DGetRayIntersection(const Vector3f& origin, const Vector3f& direction, int layerMask, RaycastHit2D* hits,
                                int capacity, float distance)
{
    dynamic_array<RaycastHit2D> all(kMemTempAlloc);
    // The full query runs first, so a small capacity keeps the colliders the ray reaches first.
    const int count = std::min(Physics2DGetRayIntersectionAll(origin, direction, layerMask, all, distance), capacity);
    for (int i = 0; i < count; ++i)
        hits[i] = all[i];
    return count;
}
