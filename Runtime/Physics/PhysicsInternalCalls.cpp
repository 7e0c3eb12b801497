#include "Runtime/Physics/PhysicsInternalCalls.h"

#include "Runtime/EngineAPI/Calls/PhysicsCalls.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"

#include <cmath>
#include <cstddef>

namespace
{
// The live engine object behind a wrapper; null or destroyed raises NullReferenceException.
template <class T>
T& NativeOrThrow(rt::Object* self)
{
    Object* object = self != nullptr ? FindLoadedObject(ScriptApi::ManagedInstanceId(self)) : nullptr;
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), T::kClassID))
        RaiseNullReferenceForObject(self);
    return *static_cast<T*>(object);
}

// False for a direction of length 1e-5 or less: nothing is cast.
bool MakeRay(const OlvexEngine::Vector3& origin, const OlvexEngine::Vector3& direction, Ray& ray)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 1e-5f))
        return false;
    ray.origin = Vector3f(origin.x, origin.y, origin.z);
    ray.direction = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

ScriptClass RaycastHitClass()
{
    const BuiltinManagedTypes* types = BuiltinTypesOrNull();
    return types != nullptr ? types->raycastHit : nullptr;
}

// The collider becomes its managed wrapper.
void ToManagedHit(const RaycastHit& hit, OlvexEngine::RaycastHit& out)
{
    out.point = OlvexEngine::Vector3(hit.point.x, hit.point.y, hit.point.z);
    out.normal = OlvexEngine::Vector3(hit.normal.x, hit.normal.y, hit.normal.z);
    out.faceIndex = hit.faceIndex;
    out.distance = hit.distance;
    out.textureCoord = OlvexEngine::Vector2(hit.uv[0], hit.uv[1]);
    out.collider = rt::CastObject<OlvexEngine::Collider>(ManagedWrapperOf(reinterpret_cast<Object*>(hit.collider)));
}

rt::ArrayBase* HitsToManagedArray(const dynamic_array<RaycastHit>& hits)
{
    ScriptClass elementClass = RaycastHitClass();
    if (elementClass == nullptr)
        ScriptApi::RaiseNullCheckFailure();
    const int count = static_cast<int>(hits.size());
    rt::ArrayBase* array = ScriptApi::NewArray(elementClass, sizeof(OlvexEngine::RaycastHit), count);
    for (int i = 0; i < count; ++i)
    {
        ToManagedHit(hits[i], *static_cast<OlvexEngine::RaycastHit*>(
                                  ScriptApi::ArrayElementAddress(array, i, sizeof(OlvexEngine::RaycastHit))));
    }
    return array;
}
} // namespace

namespace PhysicsNatives
{
rt::ArrayBase* RaycastAll(OlvexEngine::Vector3* origin, OlvexEngine::Vector3* direction, float maxDistance,
                          int32_t layerMask, int32_t triggerInteraction)
{
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!MakeRay(*origin, *direction, ray) || manager == nullptr)
        return HitsToManagedArray(dynamic_array<RaycastHit>(kMemTempAlloc));
    return HitsToManagedArray(manager->RaycastAll(ray, maxDistance, layerMask, triggerInteraction));
}

bool InternalRaycast(OlvexEngine::Vector3* origin, OlvexEngine::Vector3* direction, OlvexEngine::RaycastHit* hitInfo,
                     float maxDistance, int32_t layerMask, int32_t triggerInteraction)
{
    hitInfo->collider = nullptr;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!MakeRay(*origin, *direction, ray) || manager == nullptr)
        return false;
    RaycastHit hit;
    if (!manager->Raycast(ray, maxDistance, layerMask, triggerInteraction, hit))
        return false;
    ToManagedHit(hit, *hitInfo);
    return true;
}

void RigidbodySetUseGravity(rt::Object* self, int32_t value)
{
    NativeOrThrow<Rigidbody>(self).SetUseGravity(value != 0);
}

void RigidbodySetIsKinematic(rt::Object* self, int32_t value)
{
    NativeOrThrow<Rigidbody>(self).SetIsKinematic(value != 0);
}

void RigidbodyMovePosition(rt::Object* self, OlvexEngine::Vector3* position)
{
    NativeOrThrow<Rigidbody>(self).MovePosition(Vector3f(position->x, position->y, position->z));
}

void RigidbodyMoveRotation(rt::Object* self, OlvexEngine::Quaternion* rotation)
{
    NativeOrThrow<Rigidbody>(self).MoveRotation(Quaternionf(rotation->x, rotation->y, rotation->z, rotation->w));
}

bool ColliderGetEnabled(rt::Object* self)
{
    return NativeOrThrow<Collider>(self).GetEnabled();
}

void ColliderSetEnabled(rt::Object* self, int32_t value)
{
    NativeOrThrow<Collider>(self).SetEnabled(value != 0);
}

void ColliderSetIsTrigger(rt::Object* self, int32_t value)
{
    NativeOrThrow<Collider>(self).SetIsTrigger(value != 0);
}

void BoxColliderGetCenter(rt::Object* self, OlvexEngine::Vector3* out)
{
    const Vector3f& center = NativeOrThrow<BoxCollider>(self).GetCenter();
    *out = OlvexEngine::Vector3(center.x, center.y, center.z);
}

void BoxColliderSetCenter(rt::Object* self, OlvexEngine::Vector3* center)
{
    NativeOrThrow<BoxCollider>(self).SetCenter(Vector3f(center->x, center->y, center->z));
}

void BoxColliderSetSize(rt::Object* self, OlvexEngine::Vector3* size)
{
    NativeOrThrow<BoxCollider>(self).SetSize(Vector3f(size->x, size->y, size->z));
}
} // namespace PhysicsNatives

// One table of names and natives.
#define OLVEX_PHYSICS_INTERNAL_CALLS(X)                       \
    X(physics_calls::RaycastAll, RaycastAll)                  \
    X(physics_calls::Raycast, InternalRaycast)                \
    X(physics_calls::SetUseGravity, RigidbodySetUseGravity)   \
    X(physics_calls::SetIsKinematic, RigidbodySetIsKinematic) \
    X(physics_calls::MovePosition, RigidbodyMovePosition)     \
    X(physics_calls::MoveRotation, RigidbodyMoveRotation)     \
    X(physics_calls::PhysicsGetEnabled, ColliderGetEnabled)   \
    X(physics_calls::PhysicsSetEnabled, ColliderSetEnabled)   \
    X(physics_calls::SetIsTrigger, ColliderSetIsTrigger)      \
    X(physics_calls::GetCenter, BoxColliderGetCenter)         \
    X(physics_calls::SetCenter, BoxColliderSetCenter)         \
    X(physics_calls::SetSize, BoxColliderSetSize)

void RegisterPhysicsInternalCalls()
{
#define OLVEX_REGISTER_PHYSICS_CALL_(name, native) \
    RegisterInternalCall(name, &PhysicsNatives::native);
    OLVEX_PHYSICS_INTERNAL_CALLS(OLVEX_REGISTER_PHYSICS_CALL_)
#undef OLVEX_REGISTER_PHYSICS_CALL_
}
