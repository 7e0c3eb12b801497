#pragma once
// The internal calls behind Physics, Rigidbody, Collider and BoxCollider (PhysicsApi.cpp): one row
// each, with the wrapper's signature text and the native's type. PhysicsApi.cpp makes its slots
// from the rows and every native registers against its row's key (namespace physics_calls), so a
// native of another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_PHYSICS_CALLS(X)                                                                              \
    X(Raycast, "OlvexEngine.Physics::INTERNAL_CALL_Internal_Raycast(OlvexEngine.Vector3&,OlvexEngine.Vector3&,OlvexEngine.RaycastHit&,System.Single,System.Int32,OlvexEngine.QueryTriggerInteraction)", bool(OlvexEngine::Vector3*, OlvexEngine::Vector3*, OlvexEngine::RaycastHit*, float, int32_t, int32_t)) \
    X(RaycastAll, "OlvexEngine.Physics::INTERNAL_CALL_RaycastAll(OlvexEngine.Vector3&,OlvexEngine.Vector3&,System.Single,System.Int32,OlvexEngine.QueryTriggerInteraction)", rt::ArrayBase*(OlvexEngine::Vector3*, OlvexEngine::Vector3*, float, int32_t, int32_t)) \
    X(SetUseGravity, "OlvexEngine.Rigidbody::set_useGravity(System.Boolean)", void(rt::Object*, int32_t))   \
    X(SetIsKinematic, "OlvexEngine.Rigidbody::set_isKinematic(System.Boolean)", void(rt::Object*, int32_t)) \
    X(MovePosition, "OlvexEngine.Rigidbody::INTERNAL_CALL_MovePosition(OlvexEngine.Rigidbody,OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(MoveRotation, "OlvexEngine.Rigidbody::INTERNAL_CALL_MoveRotation(OlvexEngine.Rigidbody,OlvexEngine.Quaternion&)", void(rt::Object*, OlvexEngine::Quaternion*)) \
    X(PhysicsGetEnabled, "OlvexEngine.Collider::get_enabled()", bool(rt::Object*))                          \
    X(PhysicsSetEnabled, "OlvexEngine.Collider::set_enabled(System.Boolean)", void(rt::Object*, int32_t))   \
    X(SetIsTrigger, "OlvexEngine.Collider::set_isTrigger(System.Boolean)", void(rt::Object*, int32_t))      \
    X(GetCenter, "OlvexEngine.BoxCollider::INTERNAL_get_center(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(SetCenter, "OlvexEngine.BoxCollider::INTERNAL_set_center(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*)) \
    X(SetSize, "OlvexEngine.BoxCollider::INTERNAL_set_size(OlvexEngine.Vector3&)", void(rt::Object*, OlvexEngine::Vector3*))

namespace physics_calls
{
OLVEX_PHYSICS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
