#pragma once
// The natives of the managed physics API (Physics, Collider, BoxCollider, Rigidbody, Physics2D,
// Collider2D, BoxCollider2D), handed to
// the scripting area's registration list by PublishPhysicsClasses.
//
// Booleans arrive as 32-bit integers (non-zero is true).
// Threads: main thread. Failures: a null or destroyed `this` raises NullReferenceException; a
// ray direction of length 1e-5 or less casts nothing (false, or an empty array).

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Startup/ModuleInterfaces.h"

// The managed RaycastHit is the engine's record with the collider as its managed wrapper.
static_assert(sizeof(OlvexEngine::RaycastHit) == 48 && sizeof(RaycastHit) == 48, "one layout on both sides");
static_assert(offsetof(OlvexEngine::RaycastHit, collider) == offsetof(RaycastHit, collider));

void RegisterPhysicsInternalCalls();

// The natives, callable directly by tests.
namespace PhysicsNatives
{
rt::ArrayBase* RaycastAll(OlvexEngine::Vector3* origin, OlvexEngine::Vector3* direction, float maxDistance,
                          int32_t layerMask, int32_t triggerInteraction);
bool InternalRaycast(OlvexEngine::Vector3* origin, OlvexEngine::Vector3* direction, OlvexEngine::RaycastHit* hitInfo,
                     float maxDistance, int32_t layerMask, int32_t triggerInteraction);
void RigidbodySetUseGravity(rt::Object* self, int32_t value);
void RigidbodySetIsKinematic(rt::Object* self, int32_t value);
void RigidbodyMovePosition(rt::Object* self, OlvexEngine::Vector3* position);
void RigidbodyMoveRotation(rt::Object* self, OlvexEngine::Quaternion* rotation);
bool ColliderGetEnabled(rt::Object* self);
void ColliderSetEnabled(rt::Object* self, int32_t value);
void ColliderSetIsTrigger(rt::Object* self, int32_t value);
void BoxColliderGetCenter(rt::Object* self, OlvexEngine::Vector3* out);
void BoxColliderSetCenter(rt::Object* self, OlvexEngine::Vector3* center);
void BoxColliderSetSize(rt::Object* self, OlvexEngine::Vector3* size);
rt::Object* OverlapPoint2D(OlvexEngine::Vector2* point, int32_t layerMask, float minDepth, float maxDepth);
rt::ArrayBase* OverlapPointAll2D(OlvexEngine::Vector2* point, int32_t layerMask, float minDepth, float maxDepth);
void Collider2DSetIsTrigger(rt::Object* self, int32_t value);
void Collider2DSetOffset(rt::Object* self, OlvexEngine::Vector2* offset);
void BoxCollider2DSetSize(rt::Object* self, OlvexEngine::Vector2* size);
} // namespace PhysicsNatives

struct ContactRecord2D;
// The managed Collision2D of a 2D collision message's record (the receiver's view of the other side).
rt::Object* CreateCollision2DObject(const ContactRecord2D& record);

struct CollisionRecord;
// The managed Collision of a collision record as the side named by its flipped byte sees the
// other object: flipped 0 takes body 1 and collider 1, the relative velocity negated and the
// points as stored; flipped 1 takes body 0 and collider 0, the velocity as stored, each point's
// colliders swapped and its normal negated. The impulse is copied. The record goes through the
// engine's one contact-report conversion (Runtime/Objects' MakeScriptCollisionFields).
rt::Object* BuildManagedCollision(const CollisionRecord& record);
