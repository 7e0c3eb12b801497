/*
 * Builds, combines, compares and inverts the column-major matrices, and runs the strided array
 * transforms. The builders overwrite the whole matrix and return it so that calls chain, while
 * Scale, Translate and MultiplyAssign multiply onto what is already there from the right.
 * Products, copies and transposes are handed to the kernels, and rotations come from
 * QuaternionToMatrix. There are two 4x4 inverses, a general elimination and a cheaper one for
 * affine matrices, and the 3x3 inverse goes through the general one. Both clear their output when
 * they fail, so callers must check the returned bool.
 */
#include "Services/Math/Matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Services/Math/MatrixKernels.h"
#include "Services/Math/Rotation.h"

namespace
{
void SetAll(Matrix4x4f& m, float value)
{
    for (float& e : m.m_Data)
        e = value;
}
}  // namespace

Matrix4x4f& Matrix4x4f::MakeIdentity()
{
    SetAll(*this, 0.0f);
    // With index r + 4c the diagonal is every fifth element, hence 0, 5, 10 and 15.
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeScale(const Vector3f& s)
{
    SetAll(*this, 0.0f);
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslation(const Vector3f& t)
{
    MakeIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

// Writes all 16 elements, so it works on an uninitialised matrix. The axes are taken as given:
// they are neither normalised nor made orthogonal.
Matrix4x4f& Matrix4x4f::MakePositionAndAxes(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* columns[4] = {&x, &y, &z, &pos};
    for (int c = 0; c < 4; ++c)
    {
        Get(0, c) = columns[c]->x;
        Get(1, c) = columns[c]->y;
        Get(2, c) = columns[c]->z;
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeFromAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return MakePositionAndAxes(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

// The vectors become rows, so the result is the transpose of MakeFromAxes with the same arguments.
// For orthonormal vectors that is also its inverse.
Matrix4x4f& Matrix4x4f::MakeFromRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    MakeIdentity();
    const Vector3f* rows[3] = {&a, &b, &c};
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = rows[r]->x;
        Get(r, 1) = rows[r]->y;
        Get(r, 2) = rows[r]->z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    MakeIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslationRotation(const Vector3f& pos, const Quaternionf& q)
{
    // Must come first: only elements 12 to 14 are set afterwards, and the 3x3 part stays as the
    // quaternion conversion left it.
    QuaternionToMatrix(q, this);
    m_Data[12] = pos.x;
    m_Data[13] = pos.y;
    m_Data[14] = pos.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslationRotationScale(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    MakeTranslationRotation(pos, q);
    // Scaling the columns puts the scale on the right of the rotation, so a point is scaled, then
    // rotated, then moved. The translation column is left alone.
    for (int r = 0; r < 3; ++r)
    {
        m_Data[r] *= s.x;
        m_Data[4 + r] *= s.y;
        m_Data[8 + r] *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslationRotationInverse(const Vector3f& pos, const Quaternionf& q)
{
    // The inverse of T(pos)·R is R⁻¹·T(-pos). The conjugate equals the inverse rotation only for a
    // unit quaternion, and Translate multiplies on the right, which gives the order needed here.
    QuaternionToMatrix(Conjugate(q), this);
    return Translate(-pos);
}

// The planes must differ pairwise, as each difference is a divisor. With n = 1 and f = 3 the depth
// row is (-2, -3): z = -1 gives -1 with w = 1, and z = -3 gives 3 with w = 3, so depths -1 and 1
// after the divide.
Matrix4x4f& Matrix4x4f::MakeFrustum(float l, float r, float t, float b, float n, float f)
{
    SetAll(*this, 0.0f);
    Get(0, 0) = (2.0f * n) / (r - l);
    Get(0, 2) = (l + r) / (r - l);
    Get(1, 1) = (2.0f * n) / (t - b);
    Get(1, 2) = (t + b) / (t - b);
    Get(2, 2) = -(n + f) / (f - n);
    Get(2, 3) = -((2.0f * f) * n) / (f - n);
    // Makes the output w equal to -z, the distance in front of the camera, which the perspective
    // divide uses.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspective(float fovYDegrees, float aspect, float n, float f)
{
    // The half angle in this exact sequence of roundings.
    float a = fovYDegrees * 0.5f;
    // Dividing by 360 and doubling, then multiplying by pi, turns the half angle into radians. For
    // 90 degrees: 45, 0.125, 0.25, then about 0.785, whose cotangent is about 1.
    a = a / 360.0f;
    a = a + a;
    a = a * 3.1415927f;
    float s, c;
    sincosf(a, &s, &c);
    const float cotangent = c / s;
    MakePerspectiveFromCotangent(cotangent, n, f);
    // The call above put the plain cotangent here; only the horizontal scale depends on the
    // aspect, so it is replaced last. A cotangent of 1 and an aspect of 2 give 0.5.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspectiveFromCotangent(float cotangent, float n, float f)
{
    SetAll(*this, 0.0f);
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    // Same depth mapping as MakeFrustum, with the minus sign absorbed by writing the divisor as n
    // - f.
    Get(2, 2) = (n + f) / (n - f);
    Get(2, 3) = ((2.0f * n) * f) / (n - f);
    Get(3, 2) = -1.0f;
    return *this;
}

// Bottom comes before top here, the reverse of MakeFrustum. Depth is linear and w stays 1: with n
// = 1 and f = 3 the depth row is (-1, -2), so z = -1 gives -1 and z = -3 gives 1.
Matrix4x4f& Matrix4x4f::MakeOrthographic(float l, float r, float b, float t, float n, float f)
{
    SetAll(*this, 0.0f);
    Get(0, 0) = 2.0f / (r - l);
    Get(0, 3) = -(l + r) / (r - l);
    Get(1, 1) = 2.0f / (t - b);
    Get(1, 3) = -(b + t) / (t - b);
    Get(2, 2) = -2.0f / (f - n);
    Get(2, 3) = -(n + f) / (f - n);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyAssign(const Matrix4x4f& other)
{
    // The product is finished in a temporary before this matrix changes, so other may be this very
    // matrix.
    Matrix4x4f product;
    MultiplyMatrices4x4(this, &other, &product);
    CopyMatrix4x4(&product, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    // Runs over all four rows, so the result is the true product even when the bottom row is not
    // (0, 0, 0, 1).
    for (int r = 0; r < 4; ++r)
    {
        m_Data[r] *= s.x;
        m_Data[4 + r] *= s.y;
        m_Data[8 + r] *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Adds M·(t, 0) to column 3. Only columns 0 to 2 feed the sum, so updating column 3 in place
    // does not disturb later rows.
    for (int r = 0; r < 4; ++r)
        m_Data[12 + r] = m_Data[12 + r] + ((m_Data[r] * t.x + m_Data[4 + r] * t.y) + m_Data[8 + r] * t.z);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(this, this);
    return *this;
}

bool Matrix4x4f::IsIdentity(float threshold) const
{
    for (int i = 0; i < 16; ++i)
    {
        const float identity = (i % 5 == 0) ? 1.0f : 0.0f;
        // Written as a negated "<=" so that a NaN element, for which every comparison is false,
        // counts as a mismatch.
        if (!(std::fabs(m_Data[i] - identity) <= threshold))
            return false;
    }
    return true;
}

double Matrix4x4f::GetDeterminant() const
{
    // Elements are widened before multiplying, so products and sums are formed in double
    // precision.
    auto e = [this](int r, int c) { return static_cast<double>(Get(r, c)); };
    // Expansion along row 0 with 2x2 minors of rows 2 and 3: every one of the 24 products appears once.
    const double m23_01 = e(2, 0) * e(3, 1) - e(2, 1) * e(3, 0);
    // m23_ab is the minor of rows 2 and 3 in columns a and b. The cofactors c0 to c3 below reuse
    // these six.
    const double m23_02 = e(2, 0) * e(3, 2) - e(2, 2) * e(3, 0);
    const double m23_03 = e(2, 0) * e(3, 3) - e(2, 3) * e(3, 0);
    const double m23_12 = e(2, 1) * e(3, 2) - e(2, 2) * e(3, 1);
    const double m23_13 = e(2, 1) * e(3, 3) - e(2, 3) * e(3, 1);
    const double m23_23 = e(2, 2) * e(3, 3) - e(2, 3) * e(3, 2);
    // ck is the 3x3 minor left after removing row 0 and column k; the signs alternate in the final
    // sum. For diag(2, 3, 4, 1), m23_23 is 4, c0 is 12 and the determinant 24.
    const double c0 = e(1, 1) * m23_23 - e(1, 2) * m23_13 + e(1, 3) * m23_12;
    const double c1 = e(1, 0) * m23_23 - e(1, 2) * m23_03 + e(1, 3) * m23_02;
    const double c2 = e(1, 0) * m23_13 - e(1, 1) * m23_03 + e(1, 3) * m23_01;
    const double c3 = e(1, 0) * m23_12 - e(1, 1) * m23_02 + e(1, 2) * m23_01;
    return e(0, 0) * c0 - e(0, 1) * c1 + e(0, 2) * c2 - e(0, 3) * c3;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // As in IsIdentity, NaN never matches. Two infinities of the same sign do not match either,
    // because their difference is NaN.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= epsilon))
            return false;
    return true;
}

bool InvertMatrix4x4General(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // Holds the source on the left and the identity on the right. Everything is read from src
    // before dst is written, which is what lets them be the same matrix.
    float work[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            work[i][j] = src->Get(i, j);
            work[i][4 + j] = (i == j) ? 1.0f : 0.0f;
        }
    // Pivoting swaps these pointers, not the rows themselves, so later steps must go through r0 to
    // r3 and not index work directly.
    float* r0 = work[0];
    float* r1 = work[1];
    float* r2 = work[2];
    float* r3 = work[3];

    auto fail = [dst]() {
        SetAll(*dst, 0.0f);
        return false;
    };
    // Eliminates column `col` from `row` using `pivot`; right-half columns whose pivot entry is zero are skipped.
    auto eliminate = [](float* row, const float* pivot, int col, bool skipZeroRight) {
        // The entry in column col is not cleared, since no later step reads it. Skipped right-half
        // entries keep their value even if m is infinite, where m times zero would give NaN.
        const float m = row[col] / pivot[col];
        for (int j = col + 1; j < 8; ++j)
        {
            if (skipZeroRight && j >= 4 && pivot[j] == 0.0f)
                continue;
            row[j] -= m * pivot[j];
        }
    };

    // Column 0: pivot compared from the bottom up; ties never swap.
    if (std::fabs(r3[0]) > std::fabs(r2[0])) std::swap(r3, r2);
    // The three tests carry the largest magnitude up to r0. Column values 1, 2, 3, 4 end as 4, 1,
    // 2, 3.
    if (std::fabs(r2[0]) > std::fabs(r1[0])) std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0])) std::swap(r1, r0);
    if (r0[0] == 0.0f)
        return fail();
    eliminate(r1, r0, 0, true);
    eliminate(r2, r0, 0, true);
    eliminate(r3, r0, 0, true);

    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1])) std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r2, r1);
    // r1 now holds the largest remaining entry of the column, so zero means that no row can serve
    // as pivot and the matrix is singular.
    if (r1[1] == 0.0f)
        return fail();
    eliminate(r2, r1, 1, true);
    eliminate(r3, r1, 1, true);

    // Column 2.
    if (std::fabs(r3[2]) > std::fabs(r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    eliminate(r3, r2, 2, false);

    if (r3[3] == 0.0f)
        return fail();

    // Back substitution on the right half: row -= other·m, then an optional scale.
    auto subtract = [](float* row, const float* other, float m) {
        for (int j = 4; j < 8; ++j)
            row[j] -= other[j] * m;
    };
    auto subtractAndScale = [](float* row, const float* other, float m, float s) {
        for (int j = 4; j < 8; ++j)
            row[j] = (row[j] - other[j] * m) * s;
    };
    // The left half is now upper triangular, so rows are solved from the bottom up. Each step
    // needs the row below in its final form, and only the right half changes, which keeps the
    // left-half factors valid throughout.
    const float s3 = 1.0f / r3[3];
    for (int j = 4; j < 8; ++j)
        r3[j] *= s3;
    subtractAndScale(r2, r3, r2[3], 1.0f / r2[2]);
    subtract(r1, r3, r1[3]);
    subtract(r0, r3, r0[3]);
    subtractAndScale(r1, r2, r1[2], 1.0f / r1[1]);
    subtract(r0, r2, r0[2]);
    subtractAndScale(r0, r1, r0[1], 1.0f / r0[0]);

    // Following the pointers gives the rows in pivot order; the right half already carries the
    // same swaps, so nothing has to be reordered.
    const float* rows[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            dst->Get(i, j) = rows[i][4 + j];
    return true;
}

bool InvertAffineMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    const Matrix4x4f& m = *src;
    const float m00 = m.Get(0, 0), m01 = m.Get(0, 1), m02 = m.Get(0, 2);
    const float m10 = m.Get(1, 0), m11 = m.Get(1, 1), m12 = m.Get(1, 2);
    const float m20 = m.Get(2, 0), m21 = m.Get(2, 1), m22 = m.Get(2, 2);

    // Positive and negative terms are summed apart to limit cancellation.
    float positive = 0.0f, negative = 0.0f;
    auto accumulate = [&](float term) {
        if (term >= 0.0f)
            positive += term;
        else
            negative += term;
    };
    accumulate(m00 * m11 * m22);
    accumulate(m10 * m21 * m02);
    accumulate(m20 * m01 * m12);
    accumulate(-(m20 * m11 * m02));
    accumulate(-(m10 * m01 * m22));
    accumulate(-(m00 * m21 * m12));
    const float det = positive + negative;

    // The limit is on the squared determinant, so |det| must reach about 3.2e-13. A uniform scale
    // of 1e-4 (det 1e-12) passes, while 1e-5 (det 1e-15) fails.
    if (static_cast<double>(det * det) < 1e-25)
    {
        SetAll(*dst, 0.0f);
        return false;
    }

    const float invDet = 1.0f / det;
    // These nine lines are the transposed cofactors divided by the determinant.
    dst->Get(0, 0) = (m11 * m22 - m12 * m21) * invDet;
    dst->Get(0, 1) = (m02 * m21 - m01 * m22) * invDet;
    dst->Get(0, 2) = (m01 * m12 - m02 * m11) * invDet;
    dst->Get(1, 0) = (m12 * m20 - m10 * m22) * invDet;
    dst->Get(1, 1) = (m00 * m22 - m02 * m20) * invDet;
    dst->Get(1, 2) = (m02 * m10 - m00 * m12) * invDet;
    dst->Get(2, 0) = (m10 * m21 - m11 * m20) * invDet;
    dst->Get(2, 1) = (m01 * m20 - m00 * m21) * invDet;
    dst->Get(2, 2) = (m00 * m11 - m01 * m10) * invDet;

    Matrix4x4f& d = *dst;
    // The new translation is -(A⁻¹·t), so the 3x3 part of dst must be complete first. A scale of 2
    // with translation 6 gives -3. The loop still reads m[12] to m[14] while writing the same
    // slots of d, hence the need for two separate matrices.
    for (int r = 0; r < 3; ++r)
        d[12 + r] = -(m[12] * d[r] + m[13] * d[4 + r] + m[14] * d[8 + r]);
    d[3] = d[7] = d[11] = 0.0f;
    d[15] = 1.0f;
    return true;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::MakeScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Extended with a last row and column of the identity, the matrix has an inverse whose
    // upper-left 3x3 is the wanted one. After a failure m is all zeros, and that is what gets
    // copied back.
    Matrix4x4f m;
    m.FromMatrix3x3(*this);
    const bool ok = InvertMatrix4x4General(&m, &m);
    FromMatrix4x4(m);
    return ok;
}

// The inverse transpose is the matrix that keeps normals perpendicular to their surface under
// non-uniform scale.
bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

namespace
{
struct Linear3
{
    float m[9];  // column-major, copied so that in and out may alias
    explicit Linear3(const Matrix4x4f& src)
    {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m[r + 3 * c] = src.Get(r, c);
    }
    Vector3f Apply(const Vector3f& v) const
    {
        return {(m[0] * v.x + m[3] * v.y) + m[6] * v.z,
                (m[1] * v.x + m[4] * v.y) + m[7] * v.z,
                (m[2] * v.x + m[5] * v.y) + m[8] * v.z};
    }
};

// The matrix is copied before the loop, so output may even overwrite it. Each vector is read whole
// before it is written, so in-place use with equal strides works. Strides are in bytes, and bytes
// between output vectors stay untouched; a count of zero or less does nothing.
template <bool kPoints>
void TransformStrided(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    const Linear3 linear(matrix);
    const Vector3f translation(matrix[12], matrix[13], matrix[14]);
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        // Copying bytes avoids any alignment demand on the strided data.
        std::memcpy(&v, src, sizeof v);
        v = linear.Apply(v);
        if constexpr (kPoints)
            v = v + translation;
        std::memcpy(dst, &v, sizeof v);
    }
}
}  // namespace

void TransformDirections(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformStrided<false>(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    TransformStrided<false>(m, in, inStride, out, outStride, count);
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, int count)
{
    TransformStrided<true>(m, in, inStride, out, outStride, count);
}
