#pragma once
// The managed 2D physics API: OlvexEngine.Physics2D (point queries), the components Collider2D,
// BoxCollider2D and Rigidbody2D, and the collision argument of the 2D collision messages
// (Collision2D with its ContactPoint2D records, made by the engine). Every member is an extern
// wrapper of its internal call (the natives live in Runtime/Physics) or an overload that forwards
// with fixed values.
//
// Threads: the main thread (game code). Failures: a destroyed receiver raises
// NullReferenceException from the native; a point inside no collider gives null or an empty array.

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace OlvexEngine
{
class Collider2D;
class Rigidbody2D;

// One contact point of a 2D collision: the point and normal in the world, the receiver's collider
// and the other one.
struct ContactPoint2D
{
    OLX_VALUE_TYPE(ContactPoint2D)
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    rt::Ref<Collider2D> get_collider() const { return rt::Ref<Collider2D>(m_Collider); }
    rt::Ref<Collider2D> get_otherCollider() const { return rt::Ref<Collider2D>(m_OtherCollider); }
};

// Describes the other side of the contact to the receiver.
class Collision2D : public rt::Object
{
    OLX_CLASS(Collision2D, rt::Object)
public:
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    rt::Array<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

    rt::Ref<Rigidbody2D> get_rigidbody() const { return rt::Ref<Rigidbody2D>(m_Rigidbody); }
    rt::Ref<Collider2D> get_collider() const { return rt::Ref<Collider2D>(m_Collider); }
    rt::Ref<rt::Array<ContactPoint2D>> get_contacts() const { return rt::Ref<rt::Array<ContactPoint2D>>(m_Contacts); }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
    bool get_enabled() const { return m_Enabled; }
};

class Physics2D : public rt::Object
{
    OLX_CLASS(Physics2D, rt::Object)
public:
    static rt::Ref<Collider2D> OverlapPoint(Vector2 point, int32_t layerMask, float minDepth, float maxDepth);
    // Every depth qualifies.
    static rt::Ref<Collider2D> OverlapPoint(Vector2 point, int32_t layerMask);
    static rt::Ref<rt::Array<rt::Ref<Collider2D>>> OverlapPointAll(Vector2 point, int32_t layerMask, float minDepth,
                                                                  float maxDepth);
    static rt::Ref<rt::Array<rt::Ref<Collider2D>>> OverlapPointAll(Vector2 point, int32_t layerMask);
};

class Collider2D : public Behaviour
{
    OLX_CLASS(Collider2D, Behaviour)
public:
    void set_isTrigger(bool value);
    void set_offset(Vector2 value);
};

class BoxCollider2D : public Collider2D
{
    OLX_CLASS(BoxCollider2D, Collider2D)
public:
    void set_size(Vector2 value);
};

class Rigidbody2D : public Component
{
    OLX_CLASS(Rigidbody2D, Component)
};
} // namespace OlvexEngine
