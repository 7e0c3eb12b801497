#pragma once
// Vector value types of the engine: Vector2f, Vector3f, Vector4f.
//
// Plain values: every operation is a pure function, re-entrant, and never fails.
// Float operations run in the order written (the build forbids contraction), so
// results are reproducible bit for bit across callers and platforms.
//
// Serialized forms: each type has a `Transfer(TransferFunction&)` body that a
// serializer drives. What a transfer function must offer these bodies:
//   transfer.Transfer(value, "name", metaFlags)  one field; for a class type the
//                                                 serializer opens a node of type
//                                                 T::GetTypeString() and runs its body
//   transfer.SetVersion(v)                        version of the node being transferred
//   transfer.Align()                              pad the stream to a multiple of 4
//   transfer.IsReading()                          the body runs to fill the value
//   transfer.NeedsByteSwap()                      primitives are byte-reversed on the way
// Arrays (the curve's keys) are passed to Transfer as the container itself.

#include <cmath>
#include <cstdint>

#include <initializer_list>

// Meta flags stored with every field of the math value types.
constexpr std::uint32_t kMathFieldMetaFlags = 0x1;

struct NamedFloatField
{
    float& value;
    const char* name;
};

// The float fields of a value type, in stream order.
template <class TransferFunction>
void TransferFloatFields(TransferFunction& transfer, std::initializer_list<NamedFloatField> fields,
                         std::uint32_t metaFlags = kMathFieldMetaFlags)
{
    for (const NamedFloatField& field : fields)
        transfer.Transfer(field.value, field.name, metaFlags);
}

struct Vector2f
{
    float x = 0.0f, y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFloatFields(transfer, {{x, "x"}, {y, "y"}});
    }

    friend bool operator==(const Vector2f&, const Vector2f&) = default;
};

struct Vector3f
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFloatFields(transfer, {{x, "x"}, {y, "y"}, {z, "z"}});
    }

    friend bool operator==(const Vector3f&, const Vector3f&) = default;
};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3f operator-(const Vector3f& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3f operator*(const Vector3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3f operator*(float s, const Vector3f& a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vector3f operator/(const Vector3f& a, float s) { return {a.x / s, a.y / s, a.z / s}; }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

struct Vector4f
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    constexpr Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFloatFields(transfer, {{x, "x"}, {y, "y"}, {z, "z"}, {w, "w"}});
    }

    friend bool operator==(const Vector4f&, const Vector4f&) = default;
};

static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);

// Axis-aligned box by centre and half size; its operations live with the renderers.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center", 0);
        transfer.Transfer(m_Extent, "m_Extent", 0);
    }
};
