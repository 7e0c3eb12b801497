/*
 * Binds the 3D physics methods to native functions through slots named by full managed signature.
 * A wrapper asks its slot for a function of a given C++ type with Get, then calls it with structs
 * by address and, for instance methods, the receiver first. The BoxCollider accessors leave that
 * step to the by-reference helpers. Registration then exposes the hit record, the queries and the
 * components under their managed names.
 */
#include "Runtime/EngineAPI/PhysicsApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// The text names the managed method and its parameter types, with & for by-reference. It is
// separate from the C++ type given to Get, and the compiler cannot compare the two, so a signature
// change has to be made in both places.
InternalCallSlot s_Raycast("OlvexEngine.Physics::INTERNAL_CALL_Internal_Raycast(OlvexEngine.Vector3&,OlvexEngine.Vector3&,"
                           "OlvexEngine.RaycastHit&,System.Single,System.Int32,OlvexEngine.QueryTriggerInteraction)");
InternalCallSlot s_RaycastAll("OlvexEngine.Physics::INTERNAL_CALL_RaycastAll(OlvexEngine.Vector3&,OlvexEngine.Vector3&,"
                              "System.Single,System.Int32,OlvexEngine.QueryTriggerInteraction)");
// The receiver is implicit in this text but still comes first in the C++ call.
InternalCallSlot s_SetUseGravity("OlvexEngine.Rigidbody::set_useGravity(System.Boolean)");
InternalCallSlot s_SetIsKinematic("OlvexEngine.Rigidbody::set_isKinematic(System.Boolean)");
// Here the receiver is spelled out as the first parameter, unlike in the two property setters
// above.
InternalCallSlot s_MovePosition("OlvexEngine.Rigidbody::INTERNAL_CALL_MovePosition(OlvexEngine.Rigidbody,OlvexEngine.Vector3&)");
InternalCallSlot s_MoveRotation(
    "OlvexEngine.Rigidbody::INTERNAL_CALL_MoveRotation(OlvexEngine.Rigidbody,OlvexEngine.Quaternion&)");
InternalCallSlot s_PhysicsGetEnabled("OlvexEngine.Collider::get_enabled()");
InternalCallSlot s_PhysicsSetEnabled("OlvexEngine.Collider::set_enabled(System.Boolean)");
InternalCallSlot s_SetIsTrigger("OlvexEngine.Collider::set_isTrigger(System.Boolean)");
// A getter with a Vector3& parameter: the result is written through the reference instead of being
// returned.
InternalCallSlot s_GetCenter("OlvexEngine.BoxCollider::INTERNAL_get_center(OlvexEngine.Vector3&)");
InternalCallSlot s_SetCenter("OlvexEngine.BoxCollider::INTERNAL_set_center(OlvexEngine.Vector3&)");
InternalCallSlot s_SetSize("OlvexEngine.BoxCollider::INTERNAL_set_size(OlvexEngine.Vector3&)");

// Natives take booleans as 32-bit integers.
int32_t BoolArg(bool value)
{
    return value ? 1 : 0;
}
} // namespace

bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction queryTriggerInteraction)
{
    // The enum has int32_t underneath, so it is passed without a cast and has the same 32 bits as
    // an integer.
    return s_Raycast.Get<bool(Vector3*, Vector3*, RaycastHit*, float, int32_t, QueryTriggerInteraction)>()(
        &origin, &direction, &hit, maxDistance, layerMask, queryTriggerInteraction);
}

rt::Ref<rt::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                   int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    rt::Object* hits = s_RaycastAll.Get<rt::Object*(Vector3*, Vector3*, float, int32_t, QueryTriggerInteraction)>()(
        &origin, &direction, maxDistance, layerMask, queryTriggerInteraction);
    return rt::Ref<rt::Array<RaycastHit>>(rt::CastObject<rt::Array<RaycastHit>>(hits));
}

bool Collider::get_enabled()
{
    // The result is read as a C++ bool, whereas the setter below sends an int32_t.
    return s_PhysicsGetEnabled.Get<bool(Collider*)>()(this);
}

void Collider::set_enabled(bool value)
{
    s_PhysicsSetEnabled.Get<void(Collider*, int32_t)>()(this, BoolArg(value));
}

void Collider::set_isTrigger(bool value)
{
    s_SetIsTrigger.Get<void(Collider*, int32_t)>()(this, BoolArg(value));
}

Vector3 BoxCollider::get_center()
{
    // The slot itself goes to the helper, so no function type is written here; only the result
    // type has to be named.
    return CallByRefGetter<Vector3>(s_GetCenter, this);
}

void BoxCollider::set_center(Vector3 value)
{
    CallByRefSetter(s_SetCenter, this, value);
}

void BoxCollider::set_size(Vector3 value)
{
    CallByRefSetter(s_SetSize, this, value);
}

void Rigidbody::set_useGravity(bool value)
{
    s_SetUseGravity.Get<void(Rigidbody*, int32_t)>()(this, BoolArg(value));
}

void Rigidbody::set_isKinematic(bool value)
{
    s_SetIsKinematic.Get<void(Rigidbody*, int32_t)>()(this, BoolArg(value));
}

void Rigidbody::MovePosition(Vector3 position)
{
    // The parameter is a by-value copy, so the pointer must not be used after this function
    // returns, and the caller's own vector stays untouched.
    s_MovePosition.Get<void(Rigidbody*, Vector3*)>()(this, &position);
}

void Rigidbody::MoveRotation(Quaternion rotation)
{
    s_MoveRotation.Get<void(Rigidbody*, Quaternion*)>()(this, &rotation);
}

OLX_REGISTER_ENUM(QueryTriggerInteraction, "QueryTriggerInteraction", "OlvexEngine", rt::kEngineImageName);
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(RaycastHit, "RaycastHit", "OlvexEngine", rt::kEngineImageName)
{
    // The first argument of each pair is the managed field name, which may differ from the member:
    // faceIndex appears as m_FaceID.
    c.field("m_Point", &RaycastHit::point).field("m_Normal", &RaycastHit::normal);
    c.field("m_FaceID", &RaycastHit::faceIndex).field("m_Distance", &RaycastHit::distance);
    c.field("m_UV", &RaycastHit::textureCoord).field("m_Collider", &RaycastHit::collider);
    c.property("point", &RaycastHit::get_point);
    c.property("collider", &RaycastHit::get_collider);
}

OLX_REGISTER_NAMED(Physics, "Physics", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Hit arrays the engine makes by class are RaycastHit arrays on the C++ side too.
    (void)rt::ClassOf<rt::Array<RaycastHit>>();
    // The overload set has three forms, so the signature selects the Ray form that supplies
    // UseGlobal. RaycastAll below is chosen the same way.
    c.method("Raycast", rt::overload<bool(Ray, RaycastHit&, float, int32_t)>(&Physics::Raycast));
    c.method("RaycastAll", rt::overload<rt::Ref<rt::Array<RaycastHit>>(Ray, float, int32_t)>(&Physics::RaycastAll));
}

OLX_REGISTER_NAMED(Collider, "Collider", "OlvexEngine", rt::kEngineImageName)
{
    c.property("enabled", &Collider::get_enabled, &Collider::set_enabled);
}

OLX_REGISTER_NAMED(BoxCollider, "BoxCollider", "OlvexEngine", rt::kEngineImageName)
{
    c.property("center", &BoxCollider::get_center, &BoxCollider::set_center);
}

OLX_REGISTER_NAMED(Rigidbody, "Rigidbody", "OlvexEngine", rt::kEngineImageName)
{
    c.method("MovePosition", &Rigidbody::MovePosition);
    c.method("MoveRotation", &Rigidbody::MoveRotation);
}
