/*
 * Converts rotations between quaternions, matrices and Euler angles, and builds them from an axis,
 * two directions or a view direction. Matrices act on column vectors and are addressed by row,
 * then column, which fixes the signs of the off-diagonal terms. QuaternionToEuler and
 * LookRotationToQuaternion work through an intermediate matrix, so they share the special cases of
 * the matrix functions. Thresholds on dot products and lengths divert near-degenerate input before
 * a division by a tiny sine or length.
 */
#include "Services/Math/Rotation.h"

#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;

// Adds or removes at most one turn, which is enough for asin and atan2 results: -1.5707964 becomes
// 4.712389. Values down to -1e-4 stay, so rounding noise around zero does not jump to nearly 2π.
float WrapAngle(float v)
{
    if (v < -1e-4f)
        v += kTwoPi;
    else if (v > 6.2830853f)
        v -= kTwoPi;
    return v;
}

// Writes the rotation of q into a matrix addressed by (row, column).
template <class Setter>
void WriteRotation(const Quaternionf& q, Setter set)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float x2 = x + x, y2 = y + y, z2 = z + z;
    set(0, 0, 1.0f - (y * y2 + z * z2));
    set(1, 0, x * y2 + w * z2);
    set(2, 0, x * z2 - y2 * w);
    set(0, 1, x * y2 - w * z2);
    set(1, 1, 1.0f - (x * x2 + z * z2));
    set(2, 1, y * z2 + x2 * w);
    set(0, 2, x * z2 + y2 * w);
    set(1, 2, y * z2 - x2 * w);
    set(2, 2, 1.0f - (x * x2 + y * y2));
}
}  // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f* out)
{
    WriteRotation(q, [out](int r, int c, float v) { out->Get(r, c) = v; });
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f* out)
{
    // WriteRotation fills only the upper 3x3 block, so the fourth row and column are set here.
    out->MakeIdentity();
    WriteRotation(q, [out](int r, int c, float v) { out->Get(r, c) = v; });
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf* out)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation, r is first 2·w, and a positive trace puts w above one half, clear of a small
    // divisor.
    if (trace > 0.0f)
    {
        float r = std::sqrt(trace + 1.0f);
        q.w = 0.5f * r;
        r = 0.5f / r;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * r;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * r;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * r;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        // Here w may be near zero, so the largest diagonal element picks the component to solve
        // first; for a rotation its size is at least one half. A half turn about y has diagonal
        // (-1, 1, -1): i = 1, r = 2, y = 1, w = 0.
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * r;
        r = 0.5f / r;
        q.w = (m.Get(k, j) - m.Get(j, k)) * r;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * r;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * r;
    }
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    *out = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf* out)
{
    Matrix3x3f m3;
    m3.FromMatrix4x4(m);
    MatrixToQuaternion(m3, out);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float sx, cx, sy, cy, sz, cz;
    sincosf(euler.x / 2.0f, &sx, &cx);
    sincosf(euler.y / 2.0f, &sy, &cy);
    sincosf(euler.z / 2.0f, &sz, &cz);
    const Quaternionf qx(sx, 0.0f, 0.0f, cx);
    const Quaternionf qy(0.0f, sy, 0.0f, cy);
    const Quaternionf qz(0.0f, 0.0f, sz, cz);
    return (qy * qx) * qz;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f* out)
{
    // This element is -sin(x). Near ±1, cos(x) almost vanishes and with it the terms that separate
    // y from z, so the combined turn goes into y: y + z for s near 1, y - z for s near -1.
    const float s = m.Get(1, 2);
    if (!(s < 0.999f))  // NaN lands here as well
    {
        out->x = 4.712389f;
        out->y = WrapAngle(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
        out->z = 0.0f;
        return false;
    }
    if (s <= -0.999f)
    {
        out->x = 1.5707964f;
        out->y = WrapAngle(std::atan2(m.Get(0, 1), m.Get(0, 0)));
        out->z = 0.0f;
        return false;
    }
    out->x = WrapAngle(std::asin(-s));
    out->y = WrapAngle(std::atan2(m.Get(0, 2), m.Get(2, 2)));
    out->z = WrapAngle(std::atan2(m.Get(1, 0), m.Get(1, 1)));
    return true;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, &m);
    Vector3f euler;
    MatrixToEuler(m, &euler);
    return euler;
}

// Rodrigues' formula; axis must be unit length. A turn of π/2 about z gives (1, 0) = 1 and (0, 1)
// = -1, taking x to y.
Matrix3x3f& Matrix3x3f::MakeAxisAngle(const Vector3f& axis, float angle)
{
    float s, c;
    sincosf(angle, &s, &c);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 1) = c + t * y * y;
    Get(2, 2) = c + t * z * z;
    Get(1, 0) = t * x * y + s * z;
    Get(0, 1) = t * x * y - s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 2) = t * x * z + s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(1, 2) = t * y * z - s * x;
    return *this;
}

void FromToRotation(Matrix3x3f* out, const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f& m = *out;
    const float e = Dot(from, to);
    if (e > 0.999999f)
    {
        m.SetIdentity();
        return;
    }
    if (e < -0.999999f)
    {
        // Half turn about an axis perpendicular to `from`.
        Vector3f u = Cross(from, Vector3f(1.0f, 0.0f, 0.0f));
        if (SqrMagnitude(u) < 1e-6f)
            u = Cross(from, Vector3f(0.0f, 1.0f, 0.0f));
        u = Normalize(u);
        const Vector3f a = Cross(from, u);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.Get(r, c) = 2.0f * a[r] * a[c] - (r == c ? 1.0f : 0.0f);
        return;
    }
    const Vector3f v = Cross(from, to);
    // For unit inputs |v|² is 1 - e², kept off zero by the returns above, and h is 1 / (1 + e).
    // The cross-product matrix of v is added last.
    const float h = (1.0f - e) / Dot(v, v);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = h * v[r] * v[c] + (r == c ? e : 0.0f);
    m.Get(1, 0) += v.z;
    m.Get(0, 1) -= v.z;
    m.Get(2, 0) -= v.y;
    m.Get(0, 2) += v.y;
    m.Get(2, 1) += v.x;
    m.Get(1, 2) -= v.x;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;
    // up is only a hint: x is perpendicular to it and to z, and y is rebuilt from those two. An up
    // parallel to forward leaves x without a direction.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    x = x / xLength;
    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 1e-6f)
        return false;
    const Vector3f* columns[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out->Get(r, c) = (*columns[c])[r];
    return true;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& bIn, float t)
{
    Quaternionf b = bIn;
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping b takes the shorter arc.
    if (d < 0.0f)
    {
        d = -d;
        b = -b;
    }
    if (d < 0.95f)
    {
        // d is in [0, 0.95) here, so sin(theta) stays above 0.31 and the division is well
        // conditioned.
        const float theta = std::acos(d);
        const float k = 1.0f / std::sin(theta);
        const float sb = std::sin(theta * t);
        const float sa = std::sin((1.0f - t) * theta);
        return {k * (b.x * sb + a.x * sa), k * (b.y * sb + a.y * sa), k * (b.z * sb + a.z * sa),
                k * (b.w * sb + a.w * sa)};
    }
    // Nearly equal: normalised linear interpolation.
    if (Dot(b, a) < 0.0f)
        b = -b;
    const Quaternionf r = a + (b - a) * t;
    return r / std::sqrt(Dot(r, r));
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return (1.0f - t) * a + t * b;
    const float d = Dot(a, b) / (la * lb);
    if (d > 0.99999f)
        return (1.0f - t) * a + t * b;
    // Length blends linearly while the direction turns: (2, 0, 0) and (0, 4, 0) at t = 0.5 give
    // length 3 and 45° about z, about (2.12, 2.12, 0).
    const float length = (1.0f - t) * la + t * lb;
    const Vector3f aUnit = a / la;
    Vector3f axis;
    float angle;
    if (d < -0.99999f)
    {
        axis = OrthoNormalVectorFast(aUnit);
        angle = t * 3.1415927f;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = std::acos(d) * t;
    }
    Matrix3x3f r;
    r.MakeAxisAngle(axis, angle);
    return r.MultiplyVector3(aUnit) * length;
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // For unit n, the chosen pair of components has a squared sum of about one half or more, so
    // the root never nears zero. (0, 0, 1) gives (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return {0.0f, -n.z * k, n.y * k};
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return {-n.y * k, n.x * k, 0.0f};
}
