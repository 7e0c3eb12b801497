/*
 * Bridges the managed scripting layer to the physics managers and components, in both directions.
 * Script calls arrive as native functions in PhysicsNatives, which unpack wrappers and vectors,
 * call the manager or component, and turn any result back into managed objects or arrays. The
 * other direction is the pair of collision builders, which turn a recorded 2D or 3D contact into
 * the managed object a collision message carries. Component calls raise on a dead wrapper, while
 * the builders put null where an object is gone. RegisterPhysicsInternalCalls binds the names to
 * the functions.
 */
#include "Runtime/Physics/PhysicsInternalCalls.h"

#include "Runtime/EngineAPI/Calls/Physics2DCalls.h"
#include "Runtime/EngineAPI/Calls/PhysicsCalls.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Managers/CollisionReport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DContacts.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DQueries.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Rigidbody2D.h"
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
    // The wrapper is resolved through its instance id on each call, not through a stored pointer,
    // so an object that has been destroyed is simply not found.
    Object* object = self != nullptr ? FindLoadedObject(ScriptApi::ManagedInstanceId(self)) : nullptr;
    // The class test is what makes the static_cast below valid: a Collider call accepts any class
    // derived from Collider, a BoxCollider call only a box or something derived from it. The
    // return line relies on the raise not coming back, as object may be null here.
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), T::kClassID))
        RaiseNullReferenceForObject(self);
    return *static_cast<T*>(object);
}

// False for a direction of length 1e-5 or less: nothing is cast.
bool MakeRay(const OlvexEngine::Vector3& origin, const OlvexEngine::Vector3& direction, Ray& ray)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated greater-than so that a NaN length is refused too; a plain less-or-equal
    // test would let it through to the division.
    if (!(length > 1e-5f))
        return false;
    ray.origin = Vector3f(origin.x, origin.y, origin.z);
    // The ray gets a unit direction, so the length of the script's vector does not scale the cast:
    // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    ray.direction = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

ScriptClass RaycastHitClass()
{
    // The table of built-in types may be absent, and then there is no class to build an array
    // from; HitsToManagedArray turns that null into a raise.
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
    // The reinterpret_cast adjusts no address, so hit.collider must already hold the address of
    // the collider's Object part.
    out.collider = rt::CastObject<OlvexEngine::Collider>(ManagedWrapperOf(reinterpret_cast<Object*>(hit.collider)));
}

rt::ArrayBase* HitsToManagedArray(const dynamic_array<RaycastHit>& hits)
{
    ScriptClass elementClass = RaycastHitClass();
    // Checked before the array is made, and also for an empty result, since even a zero-length
    // array needs its element class.
    if (elementClass == nullptr)
        ScriptApi::RaiseNullCheckFailure();
    const int count = static_cast<int>(hits.size());
    // RaycastHit is a value type, so the elements lie inside the array itself: the element size is
    // that of the whole struct, and each hit is written in place through its address. No hits give
    // an array of length 0, not null.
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
    // A direction too short to cast and an absent manager both give the script an empty array, so
    // it can loop over the result without a null test.
    if (!MakeRay(*origin, *direction, ray) || manager == nullptr)
        return HitsToManagedArray(dynamic_array<RaycastHit>(kMemTempAlloc));
    return HitsToManagedArray(manager->RaycastAll(ray, maxDistance, layerMask, triggerInteraction));
}

bool InternalRaycast(OlvexEngine::Vector3* origin, OlvexEngine::Vector3* direction, OlvexEngine::RaycastHit* hitInfo,
                     float maxDistance, int32_t layerMask, int32_t triggerInteraction)
{
    // Cleared before any early return, so after a miss the script sees no collider even if it
    // reuses the struct from an earlier hit. The other fields are left as the caller had them.
    hitInfo->collider = nullptr;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!MakeRay(*origin, *direction, ray) || manager == nullptr)
        return false;
    RaycastHit hit;
    // The local hit is converted only after a successful cast; on a miss its contents are not
    // read.
    if (!manager->Raycast(ray, maxDistance, layerMask, triggerInteraction, hit))
        return false;
    ToManagedHit(hit, *hitInfo);
    return true;
}

// Script booleans arrive as 32-bit integers in these setters, and any non-zero value counts as
// true.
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
    // The struct result goes back through the out pointer, which is written only once the wrapper
    // has resolved; a raise leaves it untouched.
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
rt::Object* OverlapPoint2D(OlvexEngine::Vector2* point, int32_t layerMask, float minDepth, float maxDepth)
{
    Collider2D* found = Physics2DOverlapPoint(Vector2f(point->x, point->y), layerMask, minDepth, maxDepth);
    // Finding nothing is an ordinary result and gives the script null, not an exception.
    return found != nullptr ? ManagedWrapperOf(found) : nullptr;
}

rt::ArrayBase* OverlapPointAll2D(OlvexEngine::Vector2* point, int32_t layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    Physics2DOverlapPointAll(Vector2f(point->x, point->y), layerMask, found, minDepth, maxDepth);
    const int count = static_cast<int>(found.size());
    // Colliders are references, so the element size is that of a pointer, and each element is
    // stored with ArraySetReference instead of being filled in place as the struct arrays are.
    rt::ArrayBase* array = ScriptApi::NewArray(rt::ClassOf<OlvexEngine::Collider2D>(), sizeof(void*), count);
    for (int i = 0; i < count; ++i)
        ScriptApi::ArraySetReference(array, i, ManagedWrapperOf(found[i]));
    return array;
}

void Collider2DSetIsTrigger(rt::Object* self, int32_t value)
{
    NativeOrThrow<Collider2D>(self).SetIsTrigger(value != 0);
}

void Collider2DSetOffset(rt::Object* self, OlvexEngine::Vector2* offset)
{
    NativeOrThrow<Collider2D>(self).SetOffset(Vector2f(offset->x, offset->y));
}

void BoxCollider2DSetSize(rt::Object* self, OlvexEngine::Vector2* size)
{
    // Resolving as BoxCollider2D means a wrapper of another 2D collider kind raises here, although
    // SetIsTrigger and SetOffset accept it.
    NativeOrThrow<BoxCollider2D>(self).SetSize(Vector2f(size->x, size->y));
}
} // namespace PhysicsNatives

namespace
{
OlvexEngine::Collider2D* ManagedCollider2D(Collider2D* collider)
{
    // A null collider in the record stays null in the message, so a missing side does not stop the
    // collision from being delivered.
    return collider != nullptr ? rt::CastObject<OlvexEngine::Collider2D>(ManagedWrapperOf(collider)) : nullptr;
}
} // namespace

// The argument of a 2D collision message: the other side of the contact as the receiver sees it.
rt::Object* CreateCollision2DObject(const ContactRecord2D& record)
{
    // Picks the point of view for everything below: when the receiver is side A, the body and
    // collider reported are those of B, and the receiver's own collider becomes the other one.
    const bool receiverIsA = record.receiverIsA;
    Rigidbody2D* body = receiverIsA ? record.rigidbodyB : record.rigidbodyA;
    OlvexEngine::Collider2D* collider = ManagedCollider2D(receiverIsA ? record.colliderB : record.colliderA);
    OlvexEngine::Collider2D* other = ManagedCollider2D(receiverIsA ? record.colliderA : record.colliderB);
    // Normal and relative velocity are stored once per contact and negated for side A. A stored
    // normal of (0, 1) reaches A as (0, -1) and B as (0, 1).
    const float sign = receiverIsA ? -1.0f : 1.0f;
    // Keeps the index into record.points at 0 or 1 whatever the record says: a count of -1 gives
    // an empty array, 3 gives two points.
    const int count = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    rt::ArrayBase* contacts =
        ScriptApi::NewArray(rt::ClassOf<OlvexEngine::ContactPoint2D>(), sizeof(OlvexEngine::ContactPoint2D), count);
    for (int i = 0; i < count; ++i)
    {
        auto* point = static_cast<OlvexEngine::ContactPoint2D*>(
            ScriptApi::ArrayElementAddress(contacts, i, sizeof(OlvexEngine::ContactPoint2D)));
        point->m_Point = OlvexEngine::Vector2(record.points[i].x, record.points[i].y);
        // The record has one normal for the whole contact, so both points get the same one, with
        // the same collider pair.
        point->m_Normal = OlvexEngine::Vector2(sign * record.normal.x, sign * record.normal.y);
        point->m_Collider = collider;
        point->m_OtherCollider = other;
    }
    auto* collision =
        rt::CastObject<OlvexEngine::Collision2D>(ScriptApi::NewObject(rt::ClassOf<OlvexEngine::Collision2D>()));
    // A collider without a body leaves the rigidbody null; the collider field still names what was
    // touched.
    collision->m_Rigidbody =
        body != nullptr ? rt::CastObject<OlvexEngine::Rigidbody2D>(ManagedWrapperOf(body)) : nullptr;
    collision->m_Collider = collider;
    collision->m_Contacts = rt::CastObject<rt::Array<OlvexEngine::ContactPoint2D>>(contacts);
    // Must use the same sign as the normals, or the two would describe the contact from opposite
    // sides.
    collision->m_RelativeVelocity =
        OlvexEngine::Vector2(sign * record.relativeVelocity.x, sign * record.relativeVelocity.y);
    collision->m_Enabled = record.enabled;
    return collision;
}

namespace
{
template <class Managed>
Managed* ManagedOfID(InstanceID id)
{
    // Id 0 stands for no object. That and an id whose object has since gone both give null, unlike
    // NativeOrThrow, because a collision message may rightly lack a body.
    Object* object = id != 0 ? FindLoadedObject(id) : nullptr;
    return object != nullptr ? rt::CastObject<Managed>(ManagedWrapperOf(object)) : nullptr;
}

InstanceID IDOf(const Object* object)
{
    // The counterpart of ManagedOfID: null becomes 0 here and turns back into null there.
    return object != nullptr ? object->GetInstanceID() : 0;
}

OlvexEngine::Vector3 ManagedVector(const Vector3f& v)
{
    return OlvexEngine::Vector3(v.x, v.y, v.z);
}

// The record as the contact report the collision fields are made from: flipped 1 sends the
// message to side 0, the report's first party; the pairs are the bodies and the colliders.
ContactReport ContactReportOf(const CollisionRecord& record)
{
    ContactReport report;
    report.reportFirstParty = record.flipped != 0;
    // Both pairs keep the record's order of sides, 0 then 1, whoever receives the message. Only
    // reportFirstParty carries the point of view, so swapping the sides here as well would apply
    // it twice.
    report.pair1 = ContactPair{IDOf(record.bodies[0]), IDOf(record.bodies[1])};
    report.pair2 = ContactPair{IDOf(record.colliders[0]), IDOf(record.colliders[1])};
    report.impulse = record.impulse;
    report.relativeVelocity = record.relativeVelocity;
    report.contacts.reserve(record.contacts.size());
    for (const ContactPointRecord& source : record.contacts)
        report.contacts.push_back(
            ContactNode{IDOf(source.thisCollider), IDOf(source.otherCollider), source.point, source.normal});
    return report;
}
} // namespace

rt::Object* BuildManagedCollision(const CollisionRecord& record)
{
    // The choice of sides is made in MakeScriptCollisionFields; the rest of this function only
    // converts its result to managed form, so it needs no sign or swap as the 2D builder does.
    const ScriptCollisionFields fields = MakeScriptCollisionFields(ContactReportOf(record));
    const int count = static_cast<int>(fields.contacts.size());
    rt::ArrayBase* contacts =
        ScriptApi::NewArray(rt::ClassOf<OlvexEngine::ContactPoint>(), sizeof(OlvexEngine::ContactPoint), count);
    for (int i = 0; i < count; ++i)
    {
        const ScriptContactPoint& source = fields.contacts[static_cast<size_t>(i)];
        auto* point = static_cast<OlvexEngine::ContactPoint*>(
            ScriptApi::ArrayElementAddress(contacts, i, sizeof(OlvexEngine::ContactPoint)));
        point->m_Point = ManagedVector(source.point);
        point->m_Normal = ManagedVector(source.normal);
        // Colliders travel as ids and are looked up per point, so one that is no longer loaded
        // leaves a null in that point while its position and normal remain.
        point->m_ThisCollider = ManagedOfID<OlvexEngine::Collider>(source.thisCollider);
        point->m_OtherCollider = ManagedOfID<OlvexEngine::Collider>(source.otherCollider);
    }
    auto* collision =
        rt::CastObject<OlvexEngine::Collision>(ScriptApi::NewObject(rt::ClassOf<OlvexEngine::Collision>()));
    collision->m_Impulse = ManagedVector(fields.impulse);
    collision->m_RelativeVelocity = ManagedVector(fields.relativeVelocity);
    // object1 is resolved as a body and object2 as a collider, matching the order in which
    // ContactReportOf fills pair1 and pair2.
    collision->m_Rigidbody = ManagedOfID<OlvexEngine::Rigidbody>(fields.object1);
    collision->m_Collider = ManagedOfID<OlvexEngine::Collider>(fields.object2);
    collision->m_Contacts = rt::CastObject<rt::Array<OlvexEngine::ContactPoint>>(contacts);
    return collision;
}

void* Physics2DManager::CreateCollision2D(const void* contactRecord)
{
    // The untyped pointer is cast without a check, so callers must pass a ContactRecord2D; null
    // gives a null argument.
    return contactRecord != nullptr ? CreateCollision2DObject(*static_cast<const ContactRecord2D*>(contactRecord))
                                    : nullptr;
}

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
    X(physics_calls::SetSize, BoxColliderSetSize)             \
    X(physics2d_calls::OverlapPoint, OverlapPoint2D)          \
    X(physics2d_calls::OverlapPointAll, OverlapPointAll2D)    \
    X(physics2d_calls::SetIsTrigger2D, Collider2DSetIsTrigger) \
    X(physics2d_calls::SetOffset2D, Collider2DSetOffset)      \
    X(physics2d_calls::SetSize2D, BoxCollider2DSetSize)

void RegisterPhysicsInternalCalls()
{
// Turns each table row into one registration: the row (physics_calls::Raycast, InternalRaycast)
// becomes RegisterInternalCall(physics_calls::Raycast, &PhysicsNatives::InternalRaycast). A new
// native must therefore be declared in PhysicsNatives, and adding its row is enough to register
// it.
#define OLVEX_REGISTER_PHYSICS_CALL_(name, native) \
    RegisterInternalCall(name, &PhysicsNatives::native);
    OLVEX_PHYSICS_INTERNAL_CALLS(OLVEX_REGISTER_PHYSICS_CALL_)
#undef OLVEX_REGISTER_PHYSICS_CALL_
}
