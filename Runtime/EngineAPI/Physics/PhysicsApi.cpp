/*
 * Carries the 3D physics API across to the native engine: ray casts, collider switches, box
 * dimensions and body movement. Structs go over by address, booleans as integers through BoolArg
 * and the trigger enum as its integer value, so the native side sees plain pointers and numbers.
 * The Raycast overloads end in Internal_Raycast, and the RaycastAll overloads in the five-argument
 * form here. The registrations tie managed names to C++ members, including those of the hit and
 * contact records.
 */
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/PhysicsCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
// Supplies the s_ callables below. They take the trigger choice as an integer, and a scoped enum
// does not convert by itself, hence the casts at the calls.
OLVEX_PHYSICS_CALLS(OLVEX_INTERNAL_CALL_SLOT)

// Natives take booleans as 32-bit integers.
int32_t BoolArg(bool value)
{
    return value ? 1 : 0;
}
} // namespace

bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction queryTriggerInteraction)
{
    // The native writes straight into the caller's record, so the layouts must agree: two Vector3
    // of 12 bytes, an int and a float of 4 each, a Vector2 of 8 and an 8-byte pointer make the 48
    // bytes that the header asserts.
    return s_Raycast(&origin, &direction, &hit, maxDistance, layerMask, static_cast<int32_t>(queryTriggerInteraction));
}

rt::Ref<rt::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                   int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    rt::Object* hits =
        s_RaycastAll(&origin, &direction, maxDistance, layerMask, static_cast<int32_t>(queryTriggerInteraction));
    // The call returns a plain object; the cast relies on the RaycastHit array class that the
    // Physics registration asks for.
    return rt::Ref<rt::Array<RaycastHit>>(rt::CastObject<rt::Array<RaycastHit>>(hits));
}

bool Collider::get_enabled()
{
    return s_PhysicsGetEnabled(this);
}

void Collider::set_enabled(bool value)
{
    s_PhysicsSetEnabled(this, BoolArg(value));
}

void Collider::set_isTrigger(bool value)
{
    s_SetIsTrigger(this, BoolArg(value));
}

Vector3 BoxCollider::get_center()
{
    // The vector comes back through an address the helper supplies, not as a return value.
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
    s_SetUseGravity(this, BoolArg(value));
}

void Rigidbody::set_isKinematic(bool value)
{
    s_SetIsKinematic(this, BoolArg(value));
}

void Rigidbody::MovePosition(Vector3 position)
{
    // The address is that of this function's own parameter, so it is valid just until the function
    // returns.
    s_MovePosition(this, &position);
}

void Rigidbody::MoveRotation(Quaternion rotation)
{
    s_MoveRotation(this, &rotation);
}

OLX_REGISTER_ENUM(QueryTriggerInteraction, "QueryTriggerInteraction", "OlvexEngine", rt::kEngineImageName);
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(RaycastHit, "RaycastHit", "OlvexEngine", rt::kEngineImageName)
{
    // Names on the left are the managed ones and need not match the C++ members: faceIndex is
    // m_FaceID and textureCoord is m_UV.
    c.field("m_Point", &RaycastHit::point).field("m_Normal", &RaycastHit::normal);
    c.field("m_FaceID", &RaycastHit::faceIndex).field("m_Distance", &RaycastHit::distance);
    c.field("m_UV", &RaycastHit::textureCoord).field("m_Collider", &RaycastHit::collider);
    c.property("point", &RaycastHit::get_point);
    c.property("collider", &RaycastHit::get_collider);
}

OLX_REGISTER_NAMED(ContactPoint, "ContactPoint", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Point", &ContactPoint::m_Point).field("m_Normal", &ContactPoint::m_Normal);
    c.field("m_ThisCollider", &ContactPoint::m_ThisCollider).field("m_OtherCollider", &ContactPoint::m_OtherCollider);
    c.property("point", &ContactPoint::get_point);
    c.property("normal", &ContactPoint::get_normal);
    c.property("thisCollider", &ContactPoint::get_thisCollider);
    c.property("otherCollider", &ContactPoint::get_otherCollider);
}

// The contact array class is requested before the fields are described, as m_Contacts points to
// such an array.
OLX_REGISTER_NAMED(Collision, "Collision", "OlvexEngine", rt::kEngineImageName)
{
    (void)rt::ClassOf<rt::Array<ContactPoint>>();
    c.field("m_Impulse", &Collision::m_Impulse).field("m_RelativeVelocity", &Collision::m_RelativeVelocity);
    c.field("m_Rigidbody", &Collision::m_Rigidbody).field("m_Collider", &Collision::m_Collider);
    c.field("m_Contacts", &Collision::m_Contacts);
    c.property("impulse", &Collision::get_impulse);
    c.property("relativeVelocity", &Collision::get_relativeVelocity);
    c.property("rigidbody", &Collision::get_rigidbody);
    c.property("collider", &Collision::get_collider);
    c.property("contacts", &Collision::get_contacts);
}

OLX_REGISTER_NAMED(Physics, "Physics", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Hit arrays the engine makes by class are RaycastHit arrays on the C++ side too.
    (void)rt::ClassOf<rt::Array<RaycastHit>>();
    // Picks the Ray form without a trigger argument, which adds UseGlobal, splits the ray into
    // origin and direction and ends in Internal_Raycast.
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
