#pragma once
// Quaternionf: rotation as (x, y, z, w), vector part first, scalar w last.
// The conversions to and from matrices and Euler angles are in Rotation.h.

#include "Services/Math/Vector.h"

struct Quaternionf
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternionf Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFloatFields(transfer, {{x, "x"}, {y, "y"}, {z, "z"}, {w, "w"}});
    }

    friend bool operator==(const Quaternionf&, const Quaternionf&) = default;
};

static_assert(sizeof(Quaternionf) == 16);

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Quaternionf operator-(const Quaternionf& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Quaternionf operator*(const Quaternionf& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Quaternionf operator*(float s, const Quaternionf& a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
inline Quaternionf operator/(const Quaternionf& a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }

// Full Hamilton product: terms with zero factors are still computed.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Quaternionf Conjugate(const Quaternionf& q) { return {-q.x, -q.y, -q.z, q.w}; }
inline Quaternionf Normalize(const Quaternionf& q) { return q / std::sqrt(Dot(q, q)); }

// v turned by a unit quaternion (two cross products, without building the matrix).
inline Vector3f RotateVector(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u{q.x, q.y, q.z};
    const Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}
