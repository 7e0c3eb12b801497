#pragma once
// The small value types of the managed API: OlvexEngine.Vector2, Vector3, Vector4, Color, Color32
// and Quaternion.
//
// Plain structs with public fields in managed order and nothing else; boxed, their fields follow
// the object header. Arithmetic is single precision in the order written (the build forbids
// contraction), sums of squares accumulated from the first component on. Rules the types share:
// - `==` (op_Equality) is tolerant: squared distance below kEqualityThreshold. The vectors' `!=`
//   asks for a squared distance at least the threshold, so with a NaN both are false; Color's
//   `!=` is the negation of `==`.
// - Equals(Object) is exact (equal values or both NaN) against a box of exactly the same type.
// - GetHashCode combines the components' bit patterns h0 ^ (h1 << 2) ^ (h2 >> 2) ^ (h3 >> 1).
// - Lerp clamps t into [0, 1] first.
// Slerp, quaternion inverse and the Euler conversions are internal calls (missing natives raise
// MissingMethodException). Nothing else fails. Threads: the main thread (game code).

#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

#include <bit>
#include <cstdint>

namespace OlvexEngine
{
// 9.9999994e-11 (bits 0x2EDBE6FE): one step below the single-precision 1e-10.
inline constexpr float kEqualityThreshold = std::bit_cast<float>(0x2EDBE6FEu);

// The class library's float equality: equal values, or both NaN.
inline bool FloatEquals(float a, float b)
{
    return a == b || (a != a && b != b);
}

// A float's hash: its bit pattern as a signed integer.
inline int32_t FloatHash(float f)
{
    return std::bit_cast<int32_t>(f);
}

inline int32_t CombineHashes(int32_t h0, int32_t h1, int32_t h2 = 0, int32_t h3 = 0)
{
    return h0 ^ (h1 << 2) ^ (h2 >> 2) ^ (h3 >> 1);
}

// A field's get_<name> and set_<name> accessors, for the value records whose properties are plain
// field access.
#define OLVEX_FIELD_ACCESSORS(name, member)                                                                          \
    decltype(member) get_##name() const { return member; }                                                          \
    void set_##name(decltype(member) value) { member = value; }

// Equals(Object) accepts only a box of exactly the value type V; null otherwise.
template <class V>
const V* UnboxedExactly(rt::Object* other)
{
    if (other == nullptr || other->klass_ != rt::ClassOf<V>())
        return nullptr;
    return static_cast<const V*>(rt::UnboxAddress(other));
}

struct Vector3;

struct Vector2
{
    OLX_VALUE_TYPE(Vector2)
    float x, y;

    Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 Multiply(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    rt::Ref<rt::String> ToString() const;
    int32_t GetHashCode() const { return CombineHashes(FloatHash(x), FloatHash(y)); }
    bool Equals(rt::Object* other) const;
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float Length() const;
    float LengthSquared() const { return x * x + y * y; }
    static float LengthSquared(Vector2 v) { return v.LengthSquared(); }
    static Vector2 Zero() { return {0.0f, 0.0f}; }
    static Vector2 One() { return {1.0f, 1.0f}; }

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    static Vector2 op_UnaryNegation(Vector2 a) { return {-a.x, -a.y}; }
    static Vector2 op_Multiply(Vector2 a, float d) { return {a.x * d, a.y * d}; }
    static Vector2 op_Multiply(float d, Vector2 a) { return {a.x * d, a.y * d}; }
    static bool op_Equality(Vector2 a, Vector2 b) { return LengthSquared(op_Subtraction(a, b)) < kEqualityThreshold; }
    static bool op_Inequality(Vector2 a, Vector2 b) { return LengthSquared(op_Subtraction(a, b)) >= kEqualityThreshold; }
    static Vector2 op_ImplicitFromVector3(Vector3 v);
    static Vector3 op_ImplicitToVector3(Vector2 v);
};

struct Vector3
{
    OLX_VALUE_TYPE(Vector3)
    float x, y, z;

    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}

    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // target when within maxDelta (or already there), else maxDelta along the way.
    static Vector3 StepTowards(Vector3 current, Vector3 target, float maxDelta);
    static Vector3 Multiply(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    void MultiplyBy(Vector3 scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }
    static Vector3 Cross(Vector3 a, Vector3 b);
    int32_t GetHashCode() const { return CombineHashes(FloatHash(x), FloatHash(y), FloatHash(z)); }
    bool Equals(rt::Object* other) const;
    // (0, 0, 0) unless the length is above 1e-5.
    static Vector3 Normalize(Vector3 v);
    void NormalizeSelf() { *this = Normalize(*this); }
    Vector3 get_Normalized() const { return Normalize(*this); }
    rt::Ref<rt::String> ToString() const;
    rt::Ref<rt::String> ToString(rt::Ref<rt::String> format) const;
    static float Dot(Vector3 a, Vector3 b);
    static float Distance(Vector3 a, Vector3 b) { return Length(op_Subtraction(a, b)); }
    static float Length(Vector3 v);
    float Length() const { return Length(*this); }
    static float LengthSquared(Vector3 v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }
    float LengthSquared() const { return LengthSquared(*this); }
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);
    static Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static Vector3 UnitZ() { return {0.0f, 0.0f, 1.0f}; }
    static Vector3 NegativeUnitZ() { return {0.0f, 0.0f, -1.0f}; }
    static Vector3 PlusY() { return {0.0f, 1.0f, 0.0f}; }
    static Vector3 MinusY() { return {0.0f, -1.0f, 0.0f}; }
    static Vector3 NegativeUnitX() { return {-1.0f, 0.0f, 0.0f}; }
    static Vector3 UnitX() { return {1.0f, 0.0f, 0.0f}; }

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 op_UnaryNegation(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    static Vector3 op_Multiply(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Multiply(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Division(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
    static bool op_Equality(Vector3 a, Vector3 b) { return LengthSquared(op_Subtraction(a, b)) < kEqualityThreshold; }
    static bool op_Inequality(Vector3 a, Vector3 b) { return LengthSquared(op_Subtraction(a, b)) >= kEqualityThreshold; }

    // The engine's native form, for members whose rule the native maths already has.
    Vector3f ToNative() const { return {x, y, z}; }
    static Vector3 FromNative(const Vector3f& v) { return {v.x, v.y, v.z}; }
};

struct Vector4
{
    OLX_VALUE_TYPE(Vector4)
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    int32_t GetHashCode() const { return CombineHashes(FloatHash(x), FloatHash(y), FloatHash(z), FloatHash(w)); }
    bool Equals(rt::Object* other) const;
    rt::Ref<rt::String> ToString() const;
    static float Dot(Vector4 a, Vector4 b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
    static float LengthSquared(Vector4 v) { return Dot(v, v); }
    static Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    static Vector4 op_Multiply(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    static bool op_Equality(Vector4 a, Vector4 b) { return LengthSquared(op_Subtraction(a, b)) < kEqualityThreshold; }
    static bool op_Inequality(Vector4 a, Vector4 b) { return LengthSquared(op_Subtraction(a, b)) >= kEqualityThreshold; }
    static Vector4 op_ImplicitFromVector2(Vector2 v) { return {v.x, v.y, 0.0f, 0.0f}; }
};

struct Color
{
    OLX_VALUE_TYPE(Color)
    float r, g, b, a;

    Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    rt::Ref<rt::String> ToString() const;
    int32_t GetHashCode() const { return op_ImplicitToVector4(*this).GetHashCode(); }
    bool Equals(rt::Object* other) const;
    static Color Lerp(Color a, Color b, float t);
    static Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

    static Color op_Multiply(Color p, Color q) { return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a}; }
    static Color op_Multiply(Color p, float d) { return {p.r * d, p.g * d, p.b * d, p.a * d}; }
    static bool op_Equality(Color p, Color q)
    {
        return Vector4::LengthSquared(Vector4::op_Subtraction(op_ImplicitToVector4(p), op_ImplicitToVector4(q))) <
               kEqualityThreshold;
    }
    static bool op_Inequality(Color p, Color q) { return !op_Equality(p, q); }
    static Vector4 op_ImplicitToVector4(Color c) { return {c.r, c.g, c.b, c.a}; }
};

struct Color32
{
    OLX_VALUE_TYPE(Color32)
    uint8_t r, g, b, a;

    Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}

    rt::Ref<rt::String> ToString() const;
    // Per channel: below 0 (or NaN) gives 0, above 1 gives 255, else channel * 255 truncated.
    static Color32 op_Implicit(Color c);
    static Color op_ImplicitToColor(Color32 c);
};

struct Quaternion
{
    OLX_VALUE_TYPE(Quaternion)
    float x, y, z, w;

    Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Inverse(Quaternion rotation);
    rt::Ref<rt::String> ToString() const;
    int32_t GetHashCode() const { return CombineHashes(FloatHash(x), FloatHash(y), FloatHash(z), FloatHash(w)); }
    bool Equals(rt::Object* other) const;
    // Degrees: the radians of Internal_ToEulerRad times 57.29578.
    Vector3 get_ToEulerDegrees() const;
    static Quaternion FromEulerDegrees(Vector3 euler);
    static Quaternion FromEulerDegrees(float x, float y, float z);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);

    static Quaternion op_Multiply(Quaternion lhs, Quaternion rhs);
    // Rotates the point through the rotation-matrix form of the quaternion.
    static Vector3 op_Multiply(Quaternion rotation, Vector3 point);

    Quaternionf ToNative() const { return {x, y, z, w}; }
    static Quaternion FromNative(const Quaternionf& q) { return {q.x, q.y, q.z, q.w}; }
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4 && sizeof(Quaternion) == 16);

// C++ spellings of the managed operators, for game code.
inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2::op_Addition(a, b); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2::op_Subtraction(a, b); }
inline Vector2 operator-(Vector2 a) { return Vector2::op_UnaryNegation(a); }
inline Vector2 operator*(Vector2 a, float d) { return Vector2::op_Multiply(a, d); }
inline Vector2 operator*(float d, Vector2 a) { return Vector2::op_Multiply(d, a); }
inline bool operator==(Vector2 a, Vector2 b) { return Vector2::op_Equality(a, b); }
inline bool operator!=(Vector2 a, Vector2 b) { return Vector2::op_Inequality(a, b); }

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3::op_Addition(a, b); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3::op_Subtraction(a, b); }
inline Vector3 operator-(Vector3 a) { return Vector3::op_UnaryNegation(a); }
inline Vector3 operator*(Vector3 a, float d) { return Vector3::op_Multiply(a, d); }
inline Vector3 operator*(float d, Vector3 a) { return Vector3::op_Multiply(d, a); }
inline Vector3 operator/(Vector3 a, float d) { return Vector3::op_Division(a, d); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3::op_Equality(a, b); }
inline bool operator!=(Vector3 a, Vector3 b) { return Vector3::op_Inequality(a, b); }

inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4::op_Subtraction(a, b); }
inline Vector4 operator*(Vector4 a, float d) { return Vector4::op_Multiply(a, d); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4::op_Equality(a, b); }
inline bool operator!=(Vector4 a, Vector4 b) { return Vector4::op_Inequality(a, b); }

inline Color operator*(Color p, Color q) { return Color::op_Multiply(p, q); }
inline Color operator*(Color p, float d) { return Color::op_Multiply(p, d); }
inline bool operator==(Color p, Color q) { return Color::op_Equality(p, q); }
inline bool operator!=(Color p, Color q) { return Color::op_Inequality(p, q); }

inline Quaternion operator*(Quaternion l, Quaternion r) { return Quaternion::op_Multiply(l, r); }
inline Vector3 operator*(Quaternion q, Vector3 p) { return Quaternion::op_Multiply(q, p); }
} // namespace OlvexEngine
