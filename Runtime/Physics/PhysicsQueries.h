#pragma once
// Scene queries: which colliders a ray meets in the main kit scene. The filter applies the layer
// mask, the trigger rule, bodies whose collisions are off and ignored collider pairs; a hit at the
// ray's origin (a ray starting inside a box) is dropped. All-hits queries stream through the
// manager's buffer of 128 kit hits and come back in the kit's order (ascending distance), unsorted
// by the engine. PhysXRaycast publishes the same answers as IRaycast.
//
// Threads: main thread only (the queries share the manager's scratch buffers).
// Failures: without the kit nothing is hit.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Startup/ModuleInterfaces.h"

class Collider;

// Trigger modes: 0 the manager's setting, 1 never, 2 always; other values count as 0.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitType, physx::PxRigidActor* ignoredActor, int layerMask, int triggerMode);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& flags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

private:
    physx::PxQueryHitType::Enum m_HitType;
    physx::PxRigidActor* m_IgnoredActor;
    int m_LayerMask;
    bool m_HitTriggers;
};

// The kit's hit (point, normal, distance, collider; face index -1 for every geometry this system
// has). The callers copy u and v.
void ConvertRaycastHit(const physx::PxRaycastHit& hit, RaycastHit& out);

class PhysXRaycast : public IRaycast
{
public:
    int BatchIntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* out, int layerMask,
                               bool staticOnly, int triggerMode) override;
    bool Raycast(const Ray& ray, int layerMask, int triggerMode, RaycastHit& out, float maxDistance) override;
    void RaycastAll(const Ray& ray, int layerMask, int triggerMode, dynamic_array<RaycastHit>& out,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
};
