#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/MathTypesCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/StringFormatter.h"

#include <cmath>

namespace OlvexEngine
{
namespace
{
OLVEX_MATH_TYPES_CALLS(OLVEX_INTERNAL_CALL_SLOT)

constexpr float kRadToDeg = std::bit_cast<float>(0x42652EE1u); // 57.29578
constexpr float kDegToRad = std::bit_cast<float>(0x3C8EFA35u); // 0.017453292

rt::Ref<rt::String> FormatComponent(float value, const rt::Ref<rt::String>& format)
{
    return sys::Single::ToString(value, format);
}
} // namespace

// --- Vector2 --------------------------------------------------------------------------------------

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    t = Mathf::ClampUnit(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

rt::Ref<rt::String> Vector2::ToString() const
{
    return FormatComponents("({0:F1}, {1:F1})", x, y);
}

bool Vector2::Equals(rt::Object* other) const
{
    const Vector2* v = UnboxedExactly<Vector2>(other);
    return v != nullptr && FloatEquals(x, v->x) && FloatEquals(y, v->y);
}

float Vector2::Length() const
{
    return std::sqrt(x * x + y * y);
}

Vector2 Vector2::op_ImplicitFromVector3(Vector3 v)
{
    return {v.x, v.y};
}

Vector3 Vector2::op_ImplicitToVector3(Vector2 v)
{
    return {v.x, v.y, 0.0f};
}

// --- Vector3 --------------------------------------------------------------------------------------

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::ClampUnit(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    return s_Vector3Slerp(&a, &b, t);
}

Vector3 Vector3::StepTowards(Vector3 current, Vector3 target, float maxDelta)
{
    const Vector3 d = op_Subtraction(target, current);
    const float m = Length(d);
    if (m <= maxDelta || m == 0.0f)
        return target;
    return {current.x + (d.x / m) * maxDelta, current.y + (d.y / m) * maxDelta, current.z + (d.z / m) * maxDelta};
}

Vector3 Vector3::Cross(Vector3 a, Vector3 b)
{
    return FromNative(::Cross(a.ToNative(), b.ToNative()));
}

bool Vector3::Equals(rt::Object* other) const
{
    const Vector3* v = UnboxedExactly<Vector3>(other);
    return v != nullptr && FloatEquals(x, v->x) && FloatEquals(y, v->y) && FloatEquals(z, v->z);
}

Vector3 Vector3::Normalize(Vector3 v)
{
    const float m = Length(v);
    if (m > 1e-5f)
        return op_Division(v, m);
    return Zero();
}

rt::Ref<rt::String> Vector3::ToString() const
{
    return FormatComponents("({0:F1}, {1:F1}, {2:F1})", x, y, z);
}

rt::Ref<rt::String> Vector3::ToString(rt::Ref<rt::String> format) const
{
    return FormatComponents("({0}, {1}, {2})", FormatComponent(x, format), FormatComponent(y, format), FormatComponent(z, format));
}

float Vector3::Dot(Vector3 a, Vector3 b)
{
    return ::Dot(a.ToNative(), b.ToNative());
}

float Vector3::Length(Vector3 v)
{
    return std::sqrt(LengthSquared(v));
}

Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}

Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}

// --- Vector4 --------------------------------------------------------------------------------------

bool Vector4::Equals(rt::Object* other) const
{
    const Vector4* v = UnboxedExactly<Vector4>(other);
    return v != nullptr && FloatEquals(x, v->x) && FloatEquals(y, v->y) && FloatEquals(z, v->z) &&
           FloatEquals(w, v->w);
}

rt::Ref<rt::String> Vector4::ToString() const
{
    return FormatComponents("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
}

// --- Color and Color32 ----------------------------------------------------------------------------

rt::Ref<rt::String> Color::ToString() const
{
    return FormatComponents("rgba({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a);
}

bool Color::Equals(rt::Object* other) const
{
    const Color* c = UnboxedExactly<Color>(other);
    return c != nullptr && FloatEquals(r, c->r) && FloatEquals(g, c->g) && FloatEquals(b, c->b) &&
           FloatEquals(a, c->a);
}

Color Color::Lerp(Color p, Color q, float t)
{
    t = Mathf::ClampUnit(t);
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

rt::Ref<rt::String> Color32::ToString() const
{
    return FormatComponents("rgba({0}, {1}, {2}, {3})", r, g, b, a);
}

namespace
{
uint8_t ChannelByte(float channel)
{
    if (channel != channel || channel < 0.0f)
        return 0;
    if (channel > 1.0f)
        return 255;
    return static_cast<uint8_t>(channel * 255.0f);
}
} // namespace

Color32 Color32::op_Implicit(Color c)
{
    return {ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)};
}

Color Color32::op_ImplicitToColor(Color32 c)
{
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// --- Quaternion -----------------------------------------------------------------------------------

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    return s_QuaternionSlerp(&a, &b, t);
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    return s_QuaternionInverse(&rotation);
}

rt::Ref<rt::String> Quaternion::ToString() const
{
    return FormatComponents("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
}

bool Quaternion::Equals(rt::Object* other) const
{
    const Quaternion* q = UnboxedExactly<Quaternion>(other);
    return q != nullptr && FloatEquals(x, q->x) && FloatEquals(y, q->y) && FloatEquals(z, q->z) &&
           FloatEquals(w, q->w);
}

Vector3 Quaternion::get_ToEulerDegrees() const
{
    return Vector3::op_Multiply(Internal_ToEulerRad(*this), kRadToDeg);
}

Quaternion Quaternion::FromEulerDegrees(Vector3 euler)
{
    return Internal_FromEulerRad(Vector3::op_Multiply(euler, kDegToRad));
}

Quaternion Quaternion::FromEulerDegrees(float x, float y, float z)
{
    return FromEulerDegrees(Vector3{x, y, z});
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    return s_ToEulerRad(&rotation);
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    return s_FromEulerRad(&euler);
}

Quaternion Quaternion::op_Multiply(Quaternion lhs, Quaternion rhs)
{
    return FromNative(lhs.ToNative() * rhs.ToNative());
}

Vector3 Quaternion::op_Multiply(Quaternion q, Vector3 p)
{
    const float X = q.x * 2.0f;
    const float Y = q.y * 2.0f;
    const float Z = q.z * 2.0f;
    const float xx = q.x * X;
    const float yy = q.y * Y;
    const float zz = q.z * Z;
    const float xy = q.x * Y;
    const float xz = q.x * Z;
    const float yz = q.y * Z;
    const float wx = q.w * X;
    const float wy = q.w * Y;
    const float wz = q.w * Z;
    return {((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y) + (xz + wy) * p.z,
            ((xy + wz) * p.x + (1.0f - (xx + zz)) * p.y) + (yz - wx) * p.z,
            ((xz - wy) * p.x + (yz + wx) * p.y) + (1.0f - (xx + yy)) * p.z};
}
} // namespace OlvexEngine

// --- Class records --------------------------------------------------------------------------------
// Fields for the engine and serializers; the static members for scripts that call by name.

using namespace OlvexEngine;

OLX_REGISTER_NAMED(Vector2, "Vector2", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("x", &Vector2::x).field("y", &Vector2::y);
    c.method("Lerp", &Vector2::Lerp).method("Multiply", &Vector2::Multiply).method("Dot", &Vector2::Dot);
    c.method("LengthSquared", rt::overload<float(Vector2)>(&Vector2::LengthSquared));
    c.method("Zero", &Vector2::Zero).method("One", &Vector2::One);
    c.method("op_Addition", &Vector2::op_Addition).method("op_Subtraction", &Vector2::op_Subtraction);
    c.method("op_UnaryNegation", &Vector2::op_UnaryNegation);
    c.method("op_Multiply", rt::overload<Vector2(Vector2, float)>(&Vector2::op_Multiply));
    c.method("op_Multiply", rt::overload<Vector2(float, Vector2)>(&Vector2::op_Multiply));
    c.method("op_Equality", &Vector2::op_Equality).method("op_Inequality", &Vector2::op_Inequality);
    c.method("op_ImplicitFromVector3", &Vector2::op_ImplicitFromVector3);
    c.method("op_ImplicitToVector3", &Vector2::op_ImplicitToVector3);
}

OLX_REGISTER_NAMED(Vector3, "Vector3", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("x", &Vector3::x).field("y", &Vector3::y).field("z", &Vector3::z);
    c.method("Lerp", &Vector3::Lerp).method("Slerp", &Vector3::Slerp).method("StepTowards", &Vector3::StepTowards);
    c.method("Multiply", &Vector3::Multiply).method("Cross", &Vector3::Cross).method("Normalize", &Vector3::Normalize);
    c.method("Dot", &Vector3::Dot).method("Distance", &Vector3::Distance);
    c.method("Length", rt::overload<float(Vector3)>(&Vector3::Length));
    c.method("LengthSquared", rt::overload<float(Vector3)>(&Vector3::LengthSquared));
    c.method("Min", &Vector3::Min).method("Max", &Vector3::Max);
    c.method("Zero", &Vector3::Zero).method("One", &Vector3::One).method("UnitZ", &Vector3::UnitZ);
    c.method("NegativeUnitZ", &Vector3::NegativeUnitZ).method("PlusY", &Vector3::PlusY);
    c.method("MinusY", &Vector3::MinusY).method("NegativeUnitX", &Vector3::NegativeUnitX);
    c.method("UnitX", &Vector3::UnitX);
    c.method("op_Addition", &Vector3::op_Addition).method("op_Subtraction", &Vector3::op_Subtraction);
    c.method("op_UnaryNegation", &Vector3::op_UnaryNegation);
    c.method("op_Multiply", rt::overload<Vector3(Vector3, float)>(&Vector3::op_Multiply));
    c.method("op_Multiply", rt::overload<Vector3(float, Vector3)>(&Vector3::op_Multiply));
    c.method("op_Division", &Vector3::op_Division);
    c.method("op_Equality", &Vector3::op_Equality).method("op_Inequality", &Vector3::op_Inequality);
}

OLX_REGISTER_NAMED(Vector4, "Vector4", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("x", &Vector4::x).field("y", &Vector4::y).field("z", &Vector4::z).field("w", &Vector4::w);
    c.method("Dot", &Vector4::Dot).method("LengthSquared", &Vector4::LengthSquared).method("Zero", &Vector4::Zero);
    c.method("op_Subtraction", &Vector4::op_Subtraction).method("op_Multiply", &Vector4::op_Multiply);
    c.method("op_Equality", &Vector4::op_Equality).method("op_Inequality", &Vector4::op_Inequality);
    c.method("op_ImplicitFromVector2", &Vector4::op_ImplicitFromVector2);
}

OLX_REGISTER_NAMED(Color, "Color", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("r", &Color::r).field("g", &Color::g).field("b", &Color::b).field("a", &Color::a);
    c.method("Lerp", &Color::Lerp);
    c.method("Red", &Color::Red).method("White", &Color::White).method("Black", &Color::Black);
    c.method("Gray", &Color::Gray);
    c.method("op_Multiply", rt::overload<Color(Color, Color)>(&Color::op_Multiply));
    c.method("op_Multiply", rt::overload<Color(Color, float)>(&Color::op_Multiply));
    c.method("op_Equality", &Color::op_Equality).method("op_Inequality", &Color::op_Inequality);
    c.method("op_ImplicitToVector4", &Color::op_ImplicitToVector4);
}

OLX_REGISTER_NAMED(Color32, "Color32", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("r", &Color32::r).field("g", &Color32::g).field("b", &Color32::b).field("a", &Color32::a);
    c.method("op_Implicit", &Color32::op_Implicit).method("op_ImplicitToColor", &Color32::op_ImplicitToColor);
}

OLX_REGISTER_NAMED(Quaternion, "Quaternion", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("x", &Quaternion::x).field("y", &Quaternion::y).field("z", &Quaternion::z).field("w", &Quaternion::w);
    c.method("Identity", &Quaternion::Identity).method("Slerp", &Quaternion::Slerp);
    c.method("Inverse", &Quaternion::Inverse);
    c.method("FromEulerDegrees", rt::overload<Quaternion(Vector3)>(&Quaternion::FromEulerDegrees));
    c.method("FromEulerDegrees", rt::overload<Quaternion(float, float, float)>(&Quaternion::FromEulerDegrees));
    c.method("Internal_ToEulerRad", &Quaternion::Internal_ToEulerRad);
    c.method("Internal_FromEulerRad", &Quaternion::Internal_FromEulerRad);
    c.method("op_Multiply", rt::overload<Quaternion(Quaternion, Quaternion)>(&Quaternion::op_Multiply));
    c.method("op_Multiply", rt::overload<Vector3(Quaternion, Vector3)>(&Quaternion::op_Multiply));
}
