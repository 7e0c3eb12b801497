/*
 * Forwards the managed 2D physics calls to native functions and registers the types with the
 * runtime. Point queries pass the address of the point and cast the untyped object that comes back
 * to a collider or a collider array; setters pass the receiver and the new value. The short query
 * overloads fill in an unbounded depth range and go through the long ones. Contact and collision
 * records make no calls here: their registration ties field and property names to the C++ members.
 */
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/Physics2DCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

#include <limits>

namespace OlvexEngine
{
namespace
{
// Expands the list of 2D calls into the s_ callables used below; the unnamed namespace keeps them
// local to this source.
OLVEX_PHYSICS2D_CALLS(OLVEX_INTERNAL_CALL_SLOT)

constexpr float kEveryDepthLow = -std::numeric_limits<float>::infinity();
// With infinite bounds no finite depth is cut off: -5000 and 5000 both lie inside the range.
constexpr float kEveryDepthHigh = std::numeric_limits<float>::infinity();
} // namespace

rt::Ref<Collider2D> Physics2D::OverlapPoint(Vector2 point, int32_t layerMask, float minDepth, float maxDepth)
{
    return rt::Ref<Collider2D>(rt::CastObject<Collider2D>(s_OverlapPoint(&point, layerMask, minDepth, maxDepth)));
}

rt::Ref<Collider2D> Physics2D::OverlapPoint(Vector2 point, int32_t layerMask)
{
    return OverlapPoint(point, layerMask, kEveryDepthLow, kEveryDepthHigh);
}

rt::Ref<rt::Array<rt::Ref<Collider2D>>> Physics2D::OverlapPointAll(Vector2 point, int32_t layerMask, float minDepth,
                                                                  float maxDepth)
{
    // Arrays of the collider class are made as the C++ view Collider2D[] from now on.
    (void)rt::ClassOf<rt::Array<rt::Ref<Collider2D>>>();
    // Must follow the ClassOf line, since the native creates the array during this call.
    rt::Object* found = s_OverlapPointAll(&point, layerMask, minDepth, maxDepth);
    return rt::Ref<rt::Array<rt::Ref<Collider2D>>>(rt::CastObject<rt::Array<rt::Ref<Collider2D>>>(found));
}

rt::Ref<rt::Array<rt::Ref<Collider2D>>> Physics2D::OverlapPointAll(Vector2 point, int32_t layerMask)
{
    return OverlapPointAll(point, layerMask, kEveryDepthLow, kEveryDepthHigh);
}

void Collider2D::set_isTrigger(bool value)
{
    s_SetIsTrigger2D(this, value ? 1 : 0);
}

void Collider2D::set_offset(Vector2 value)
{
    CallByRefSetter(s_SetOffset2D, this, value);
}

void BoxCollider2D::set_size(Vector2 value)
{
    CallByRefSetter(s_SetSize2D, this, value);
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(ContactPoint2D, "ContactPoint2D", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Point", &ContactPoint2D::m_Point).field("m_Normal", &ContactPoint2D::m_Normal);
    c.field("m_Collider", &ContactPoint2D::m_Collider).field("m_OtherCollider", &ContactPoint2D::m_OtherCollider);
    c.property("point", &ContactPoint2D::get_point);
    c.property("normal", &ContactPoint2D::get_normal);
    c.property("collider", &ContactPoint2D::get_collider);
    c.property("otherCollider", &ContactPoint2D::get_otherCollider);
}

// Asks for the contact array class first, because m_Contacts holds such an array and the engine is
// what builds it.
OLX_REGISTER_NAMED(Collision2D, "Collision2D", "OlvexEngine", rt::kEngineImageName)
{
    (void)rt::ClassOf<rt::Array<ContactPoint2D>>();
    c.field("m_Rigidbody", &Collision2D::m_Rigidbody).field("m_Collider", &Collision2D::m_Collider);
    c.field("m_Contacts", &Collision2D::m_Contacts).field("m_RelativeVelocity", &Collision2D::m_RelativeVelocity);
    c.field("m_Enabled", &Collision2D::m_Enabled);
    c.property("rigidbody", &Collision2D::get_rigidbody);
    c.property("collider", &Collision2D::get_collider);
    c.property("contacts", &Collision2D::get_contacts);
    c.property("relativeVelocity", &Collision2D::get_relativeVelocity);
    c.property("enabled", &Collision2D::get_enabled);
}

OLX_REGISTER_NAMED(Physics2D, "Physics2D", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("OverlapPoint", rt::overload<rt::Ref<Collider2D>(Vector2, int32_t)>(&Physics2D::OverlapPoint));
    c.method("OverlapPointAll",
             rt::overload<rt::Ref<rt::Array<rt::Ref<Collider2D>>>(Vector2, int32_t)>(&Physics2D::OverlapPointAll));
}

OLX_REGISTER_NAMED(Collider2D, "Collider2D", "OlvexEngine", rt::kEngineImageName)
{
    // Registered as a plain method because the class has no getter to pair with it in a property.
    c.method("set_isTrigger", &Collider2D::set_isTrigger);
}

OLX_REGISTER_NAMED(BoxCollider2D, "BoxCollider2D", "OlvexEngine", rt::kEngineImageName)
{
    c.method("set_size", &BoxCollider2D::set_size);
}

// The type has no members of its own to list, yet Collision2D refers to it, so it is still
// registered as a class.
OLX_REGISTER_NAMED(Rigidbody2D, "Rigidbody2D", "OlvexEngine", rt::kEngineImageName) {}
