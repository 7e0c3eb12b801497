#pragma once
// The managed 3D physics API: OlvexEngine.Physics (ray casts), the RaycastHit record, the
// components Collider, BoxCollider and Rigidbody, and the argument of the collision messages
// (Collision with its ContactPoint records, made by the engine). Every member is an extern wrapper of its internal
// call (the natives live in Runtime/Physics) or an overload that forwards with fixed values.
//
// Threads: the main thread (game code). Failures: a destroyed receiver raises
// NullReferenceException from the native; a zero-length direction finds nothing (false, or an
// empty array). The wrappers check no argument.

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace OlvexEngine
{
class Collider;

enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
OLX_DECLARE_ENUM(QueryTriggerInteraction);

// Filled by the engine; the collider is the managed object of the hit collider, or null.
struct RaycastHit
{
    OLX_VALUE_TYPE(RaycastHit)
    Vector3 point;
    Vector3 normal;
    int32_t faceIndex;
    float distance;
    Vector2 textureCoord;
    Collider* collider;

    Vector3 get_point() const { return point; }
    rt::Ref<Collider> get_collider() const { return rt::Ref<Collider>(collider); }
};
static_assert(sizeof(RaycastHit) == 48, "the engine writes the same 48-byte record");

class Rigidbody;

// One contact point of a collision: the point and normal in the world, the receiver's collider
// and the other one.
struct ContactPoint
{
    OLX_VALUE_TYPE(ContactPoint)
    Vector3 m_Point;
    Vector3 m_Normal;
    Collider* m_ThisCollider;
    Collider* m_OtherCollider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    rt::Ref<Collider> get_thisCollider() const { return rt::Ref<Collider>(m_ThisCollider); }
    rt::Ref<Collider> get_otherCollider() const { return rt::Ref<Collider>(m_OtherCollider); }
};

// Describes the other side of a contact to the receiver of a collision message.
class Collision : public rt::Object
{
    OLX_CLASS(Collision, rt::Object)
public:
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    rt::Array<ContactPoint>* m_Contacts;

    Vector3 get_impulse() const { return m_Impulse; }
    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    rt::Ref<Rigidbody> get_rigidbody() const { return rt::Ref<Rigidbody>(m_Rigidbody); }
    rt::Ref<Collider> get_collider() const { return rt::Ref<Collider>(m_Collider); }
    rt::Ref<rt::Array<ContactPoint>> get_contacts() const { return rt::Ref<rt::Array<ContactPoint>>(m_Contacts); }
};

class Physics : public rt::Object
{
    OLX_CLASS(Physics, rt::Object)
public:
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                                 int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction)
    {
        return Internal_Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggerInteraction);
    }
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction)
    {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, queryTriggerInteraction);
    }
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray, hit, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    static rt::Ref<rt::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                     int32_t layerMask,
                                                     QueryTriggerInteraction queryTriggerInteraction);
    static rt::Ref<rt::Array<RaycastHit>> RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                     QueryTriggerInteraction queryTriggerInteraction)
    {
        return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
    }
    static rt::Ref<rt::Array<RaycastHit>> RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
};

class Collider : public Component
{
    OLX_CLASS(Collider, Component)
public:
    bool get_enabled();
    void set_enabled(bool value);
    void set_isTrigger(bool value);
};

class BoxCollider : public Collider
{
    OLX_CLASS(BoxCollider, Collider)
public:
    // Fields the engine does not write read as zero.
    Vector3 get_center();
    void set_center(Vector3 value);
    void set_size(Vector3 value);
};

class Rigidbody : public Component
{
    OLX_CLASS(Rigidbody, Component)
public:
    void set_useGravity(bool value);
    void set_isKinematic(bool value);
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};
} // namespace OlvexEngine
