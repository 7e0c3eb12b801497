#pragma once
// The arithmetic of the animation runtime: four-lane float vectors (float4), quaternions in
// (x, y, z, w) order with the Hamilton product, transforms (XForm) and the fixed polynomial
// approximations the runtime uses instead of the mathematics library. Their coefficients are
// part of the behaviour: results are compared with constants, so each function keeps its order
// of operations.
//
// Pure inline functions on values; callable from any thread.

#include <cmath>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace movanto
{
struct alignas(16) float4
{
    float x, y, z, w;
};
static_assert(sizeof(float4) == 16);

inline float4 F4(float x, float y, float z, float w) { return float4{x, y, z, w}; }
inline float4 operator+(float4 a, float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator-(float4 a, float4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 operator-(float4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline float4 operator*(float4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float4 operator*(float s, float4 a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
// Lane by lane.
inline float4 operator*(float4 a, float4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline float4 operator/(float4 a, float4 b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }
inline bool operator==(float4 a, float4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline float Dot4(float4 a, float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Dot3(float4 a, float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// xyz cross product, w 0.
inline float4 Cross3(float4 a, float4 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f}; }

// 1/sqrt(x) from the hardware estimate refined by two Newton steps.
inline float ReciprocalSqrt(float x)
{
#if defined(__SSE__)
    float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    float y = 1.0f / std::sqrt(x);
#endif
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

// --- Quaternions ---

inline float4 QuatIdentity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
inline float4 QuatMul(float4 a, float4 b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline float4 QuatConj(float4 q) { return {-q.x, -q.y, -q.z, q.w}; }
// q times the reciprocal square root of its four-lane dot product; a zero quaternion has no
// direction and becomes the identity.
inline float4 QuatNormalize(float4 q)
{
    const float d = Dot4(q, q);
    if (d == 0.0f)
        return QuatIdentity();
    return q * ReciprocalSqrt(d);
}
// q, or -q when it points away from the reference r.
inline float4 QuatAlign(float4 q, float4 r) { return Dot4(q, r) < 0.0f ? -q : q; }
// The rotation part of q scaled by w towards the identity, normalised.
inline float4 QuatWeight(float4 q, float w) { return QuatNormalize(float4{w * q.x, w * q.y, w * q.z, q.w}); }
// v rotated by q: v + w·u + q.xyz × u with u = 2·(q.xyz × v); w lane 0.
inline float4 QuatRotate(float4 q, float4 v)
{
    const float4 u = 2.0f * Cross3(q, v);
    const float4 r = v + q.w * u + Cross3(q, u);
    return {r.x, r.y, r.z, 0.0f};
}

// --- Transforms ---

struct alignas(16) XForm
{
    float4 t; // translation, w 0
    float4 q; // rotation
    float4 s; // scale, w 1
};
static_assert(sizeof(XForm) == 48);

inline XForm XFormIdentity() { return {{0.0f, 0.0f, 0.0f, 0.0f}, QuatIdentity(), {1.0f, 1.0f, 1.0f, 1.0f}}; }
// a ∘ b: b expressed in a's space.
inline XForm XFormMul(const XForm& a, const XForm& b)
{
    return {a.t + QuatRotate(a.q, a.s * b.t), QuatNormalize(QuatMul(a.q, b.q)), a.s * b.s};
}
// b seen from a, scale 1.
inline XForm XFormRelative(const XForm& a, const XForm& b)
{
    const float4 cq = QuatConj(a.q);
    return {QuatRotate(cq, b.t - a.t), QuatNormalize(QuatMul(cq, b.q)), {1.0f, 1.0f, 1.0f, 1.0f}};
}
// a⁻¹, so that a ∘ a⁻¹ is the identity; a zero scale lane inverts to infinity.
inline XForm XFormInverse(const XForm& a)
{
    const float4 is{1.0f / a.s.x, 1.0f / a.s.y, 1.0f / a.s.z, 1.0f / a.s.w};
    const float4 cq = QuatConj(a.q);
    return {is * QuatRotate(cq, -a.t), cq, is};
}
inline bool operator==(const XForm& a, const XForm& b) { return a.t == b.t && a.q == b.q && a.s == b.s; }

// --- Vectors and rotations between them ---

inline float Length3(float4 v) { return std::sqrt(Dot3(v, v)); }
// v scaled to unit length by the reciprocal square root; a zero vector has no direction, so
// callers test for it first.
inline float4 Normalize3(float4 v) { return v * ReciprocalSqrt(Dot3(v, v)); }
// The rotation seen in the mirror x = 0: the y and z parts change sign.
inline float4 QuatMirror(float4 q) { return {q.x, -q.y, -q.z, q.w}; }
// The shortest-arc rotation taking the direction of a onto that of b: normalize(a × b,
// a·b + |a||b|); opposite or zero vectors give the identity.
inline float4 QuatFromTo(float4 a, float4 b)
{
    const float4 c = Cross3(a, b);
    return QuatNormalize(float4{c.x, c.y, c.z, Dot3(a, b) + Length3(a) * Length3(b)});
}

// --- Fixed approximations ---

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

inline float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// atan2 from a degree-3 polynomial on the smaller over the larger magnitude.
inline float Atan2Approx(float a, float b)
{
    const float aa = std::fabs(a), ab = std::fabs(b);
    const float r = std::fmin(aa, ab) / std::fmax(std::fmax(aa, ab), 1.17549435e-38f);
    float p = r * (0.97056276f - 0.18951416f * r * r);
    if (aa > ab)
        p = kHalfPi - p;
    if (b < 0.0f)
        p = kPi - p;
    return std::copysign(p, a);
}

// arcsine: sign(v)·(1.57046 − sqrt(1 − |v|)·(1.57046 − 0.202755·|v| + 0.0472596·v²)).
inline float AsinApprox(float v)
{
    const float a = std::fabs(v);
    return SignOf(v) * (1.57046f - std::sqrt(1.0f - a) * (1.57046f - 0.202755f * a + 0.0472596f * v * v));
}

// Sine and cosine from the angle in turns: with c = 0.25 − |u − round(u)|, P(c) = cos.
inline float TurnPolynomial(float k) { return k * (6.2831855f - 41.283184f * k * k + 76.03546f * k * k * k * k); }
inline void SinCosApprox(float h, float& s, float& c)
{
    const float u = h * 0.15915494f;
    const float cu = 0.25f - std::fabs(u - std::nearbyint(u));
    const float su = u - 0.25f;
    const float ss = 0.25f - std::fabs(su - std::nearbyint(su));
    c = TurnPolynomial(cu);
    s = TurnPolynomial(ss);
}

// The rotation by angle about a unit axis, its half-angle sine and cosine from the polynomial.
inline float4 QuatFromAxisAngle(float4 unitAxis, float angle)
{
    float s, c;
    SinCosApprox(angle * 0.5f, s, c);
    return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, c};
}
} // namespace movanto
