/*
 * Provides the arithmetic that the rest of the kit uses to place and bound things. Vectors carry
 * the component work, quaternions rotate vectors through cross products, and a transform applies
 * its rotation first and its translation second. Bounds are a pair of corners, with an inverted
 * pair standing for emptiness. Validity is not enforced on construction, so callers ask isFinite,
 * isUnit or isValid before relying on a value.
 */
#pragma once
// The kit's value types: vectors, quaternions, rigid transforms and axis-aligned bounds.
// Plain values, any thread. Quaternions are (x, y, z, w) with w the scalar part.

#include <cmath>
#include <cstdint>

namespace physx
{
typedef float PxReal;
typedef int32_t PxI32;
typedef uint32_t PxU32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;
typedef int16_t PxI16;
typedef bool PxAgain;

// The largest finite float: the kit's stand-in for "no limit".
constexpr PxReal PX_MAX_F32 = 3.4028235e38f;

struct PxVec3
{
    PxReal x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr PxVec3() = default;
    constexpr PxVec3(PxReal x_, PxReal y_, PxReal z_) : x(x_), y(y_), z(z_) {}
    explicit constexpr PxVec3(PxReal v) : x(v), y(v), z(v) {}

    // Treats x, y and z as three consecutive floats, so i must be 0, 1 or 2.
    PxReal& operator[](int i) { return (&x)[i]; }
    const PxReal& operator[](int i) const { return (&x)[i]; }

    PxVec3 operator+(const PxVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    PxVec3 operator-(const PxVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    PxVec3 operator-() const { return {-x, -y, -z}; }
    PxVec3 operator*(PxReal s) const { return {x * s, y * s, z * s}; }
    PxVec3& operator+=(const PxVec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    bool operator==(const PxVec3& v) const { return x == v.x && y == v.y && z == v.z; }

    PxReal dot(const PxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    PxVec3 cross(const PxVec3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    PxVec3 multiply(const PxVec3& v) const { return {x * v.x, y * v.y, z * v.z}; }
    PxVec3 abs() const { return {std::fabs(x), std::fabs(y), std::fabs(z)}; }
    PxReal magnitudeSquared() const { return dot(*this); }
    PxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    // The tolerance applies to the length, not its square: a length of 1.00005 passes and 1.001
    // fails.
    bool isNormalized() const { return isFinite() && std::fabs(magnitude() - 1.0f) < 1e-4f; }
    PxReal minElement() const { return std::fmin(x, std::fmin(y, z)); }
};

struct PxQuat
{
    // The default is the identity rotation; with w at 0 it would not be a rotation at all.
    PxReal x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr PxQuat() = default;
    constexpr PxQuat(PxReal x_, PxReal y_, PxReal z_, PxReal w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Hamilton product. The right operand acts first: (a * b).rotate(v) equals
    // a.rotate(b.rotate(v)) for unit quaternions, so the order of operands matters.
    PxQuat operator*(const PxQuat& q) const
    {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Compares components exactly, so q and -q differ here although they describe the same
    // rotation.
    bool operator==(const PxQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    // Equals the inverse rotation for a unit quaternion; other lengths would also need a division
    // by the squared magnitude.
    PxQuat getConjugate() const { return {-x, -y, -z, w}; }
    PxReal magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    bool isUnit() const { return isFinite() && std::fabs(std::sqrt(magnitudeSquared()) - 1.0f) < 1e-4f; }
    PxQuat getNormalized() const
    {
        // The quaternion must have a non-zero length: dividing zeros by zero gives NaN components.
        const PxReal m = std::sqrt(magnitudeSquared());
        return {x / m, y / m, z / m, w / m};
    }
    // v' = q v q*, for a unit quaternion.
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        // Two cross products replace two full quaternion products. For a quarter turn about z, q =
        // (0, 0, 0.7071, 0.7071) and v = (1, 0, 0): t = (0, 1.4142, 0), t * w = (0, 1, 0), u x t =
        // (-1, 0, 0), and the sum is (0, 1, 0).
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;

    constexpr PxTransform() = default;
    explicit constexpr PxTransform(const PxVec3& position) : p(position) {}
    constexpr PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}

    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    // Undoes transform in reverse order: the translation comes off before the rotation is turned
    // back.
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    // Composes so that t applies first and this transform second, as when a local pose is placed
    // under a parent's pose.
    PxTransform operator*(const PxTransform& t) const { return PxTransform(transform(t.p), q * t.q); }
    // Solving v = q r + p for r gives r = q* v + q*(-p), hence the rotated, negated position.
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
    bool isFinite() const { return q.isFinite() && p.isFinite(); }
    // Stricter than isFinite: the rotation must also have unit length, which rotate and
    // getConjugate rely on.
    bool isValid() const { return p.isFinite() && q.isUnit(); }
};

struct PxBounds3
{
    PxVec3 minimum;
    PxVec3 maximum;

    // Default bounds are the single point at the origin, not an empty box; start from empty() when
    // growing bounds around points.
    constexpr PxBounds3() = default;
    constexpr PxBounds3(const PxVec3& lo, const PxVec3& hi) : minimum(lo), maximum(hi) {}
    // The corners are inverted to the extremes, so the first point merged by minimum and maximum
    // replaces both.
    static PxBounds3 empty() { return {PxVec3(PX_MAX_F32), PxVec3(-PX_MAX_F32)}; }
    static PxBounds3 centerExtents(const PxVec3& c, const PxVec3& e) { return {c - e, c + e}; }

    // One inverted axis is enough. A box whose corners coincide is a point and does not count as
    // empty.
    bool isEmpty() const { return minimum.x > maximum.x || minimum.y > maximum.y || minimum.z > maximum.z; }
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
    bool intersects(const PxBounds3& b) const
    {
        // Looks for a separating axis. The comparisons are strict, so touching boxes intersect:
        // [0, 1] and [1, 2] overlap at 1.
        return !(b.minimum.x > maximum.x || minimum.x > b.maximum.x || b.minimum.y > maximum.y ||
                 minimum.y > b.maximum.y || b.minimum.z > maximum.z || minimum.z > b.maximum.z);
    }
    // Moves each face outwards, so a side of length 2 fattened by 0.1 becomes 2.2.
    void fattenFast(PxReal distance)
    {
        minimum = minimum - PxVec3(distance);
        maximum = maximum + PxVec3(distance);
    }
};

} // namespace physx
