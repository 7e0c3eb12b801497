#pragma once
// Kit internals: allocation through the foundation's allocator, error reports through its error
// callback, and the containers the kit objects keep.

#include "Platform/PhysX/PxPhysicsAPI.h"

#include <new>
#include <utility>
#include <vector>

namespace physx
{
namespace kit
{
void* Allocate(size_t size, const char* typeName, const char* file, int line);
void Deallocate(void* block);

// Constructs kit objects whose constructors only the kit may call.
struct Access
{
    template <class T, class... Args>
    static T* Construct(void* block, Args&&... args)
    {
        return new (block) T(std::forward<Args>(args)...);
    }
};

template <class T, class... Args>
T* New(const char* file, int line, Args&&... args)
{
    return Access::Construct<T>(Allocate(sizeof(T), "kit object", file, line), std::forward<Args>(args)...);
}

template <class T>
void Delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    Deallocate(object);
}

// std containers whose storage comes from the foundation's allocator.
template <class T>
struct Allocator
{
    typedef T value_type;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(Allocate(n * sizeof(T), "kit array", __FILE__, __LINE__)); }
    void deallocate(T* p, size_t) { Deallocate(p); }
    template <class U>
    bool operator==(const Allocator<U>&) const { return true; }
};
template <class T>
using Array = std::vector<T, Allocator<T>>;

} // namespace kit

struct PxRigidActor::ShapeList
{
    kit::Array<PxShape*> shapes;
};

struct PxScene::Lists
{
    kit::Array<PxActor*> statics;
    kit::Array<PxActor*> dynamics;
};

namespace kit
{
// Reports through the foundation's error callback when the code passes its error level.
void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Ray against a box of half extents h at pose: false when missed or the box is not finite.
bool RayBox(const PxVec3& origin, const PxVec3& dir, const PxVec3& h, const PxTransform& pose, PxReal maxDist,
            PxRaycastHit& hit);
PxBounds3 BoxWorldBounds(const PxVec3& h, const PxTransform& pose);
// Ray against a sphere of radius r centred at the pose; from inside, a hit at distance 0 facing back.
bool RaySphere(const PxVec3& origin, const PxVec3& dir, PxReal r, const PxTransform& pose, PxReal maxDist,
               PxRaycastHit& hit);
PxBounds3 SphereWorldBounds(PxReal r, const PxTransform& pose);
// The triangles of a triangle-mesh or height-field shape, in the shape's space before `scale`.
struct TriangleView
{
    const void* source = nullptr; // the mesh or field they come from
    const PxVec3* vertices = nullptr;
    PxU32 nbVertices = 0;
    const PxU32* triangles = nullptr;
    PxU32 nbTriangles = 0;
    PxVec3 scale = PxVec3(1.0f);
};
bool TrianglesOf(const PxShape& shape, TriangleView& view);
// The world bounds of scaled points (a mesh's vertices) at a pose.
PxBounds3 PointsWorldBounds(const PxVec3* points, PxU32 count, const PxVec3& scale, const PxTransform& pose);
bool RayCapsule(const PxVec3& origin, const PxVec3& dir, const PxCapsuleGeometry& capsule, const PxTransform& pose,
                PxReal maxDist, PxRaycastHit& hit);
PxBounds3 CapsuleWorldBounds(const PxCapsuleGeometry& capsule, const PxTransform& pose);
// Ray against the shape's own geometry at pose.
bool RayShape(const PxVec3& origin, const PxVec3& dir, const PxShape& shape, const PxTransform& pose, PxReal maxDist,
              PxRaycastHit& hit);
// Whether the ray meets the bounds within maxDist (touching counts).
bool RayMeetsBounds(const PxVec3& origin, const PxVec3& dir, PxReal maxDist, const PxBounds3& bounds);
} // namespace kit

PxScene::Reports* NewSceneReports();
void DeleteSceneReports(PxScene::Reports* reports);
// Queue reports for the next fetchResults (the kit's own; the scene's report hook also claims the pair).
void QueueTriggerReport(PxScene::Reports& reports, const PxTriggerPair& pair);
void QueueContactReport(PxScene::Reports& reports, const PxContactPairHeader& header, const PxContactPair* pairs,
                        PxU32 count);
PxScene::Pairs* NewScenePairs(PxScene& scene, const PxSceneDesc& desc);
void DeleteScenePairs(PxScene::Pairs* pairs);
// Brings the collision world in step with the scene's actors, finds the pairs and queues reports.
// The index the next queued contact pair takes; the impulse a queued pair's solve applied to its
// first shape, shared by its points (and flagged so).
PxU32 QueuedContactPairs(const PxScene::Reports& reports);
void SetQueuedContactImpulse(PxScene::Reports& reports, PxU32 pairIndex, const PxVec3& impulse);
void StepScenePairs(PxScene::Pairs& pairs, const PxScene::Lists& lists, PxReal dt);
// A pair the report hook names is the hook's from then on: the kit reports and solves nothing of
// its own for it until the two shapes' bounds part.
// Queued reports naming what leaves the scene get its removed flags.
void MarkShapeRemovedInReports(PxScene::Reports& reports, const PxShape* shape);
void MarkActorRemovedInReports(PxScene::Reports& reports, const PxRigidActor& actor);
} // namespace physx

#define PX_KIT_REPORT(code, ...) ::physx::kit::Report(code, __FILE__, __LINE__, __VA_ARGS__)
#define PX_KIT_NEW(Type, ...) ::physx::kit::New<Type>(__FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
