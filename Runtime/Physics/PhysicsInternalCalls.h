#pragma once
// The natives of the managed physics API (Physics, Collider, BoxCollider, Rigidbody), handed to
// the scripting area's registration list by PublishPhysicsClasses.
//
// Booleans arrive as 32-bit integers (non-zero is true).
// Threads: main thread. Failures: a null or destroyed `this` raises NullReferenceException; a
// ray direction of length 1e-5 or less casts nothing (false, or an empty array).

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/MathTypes.h"
#include "Runtime/EngineAPI/PhysicsApi.h"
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
} // namespace PhysicsNatives
