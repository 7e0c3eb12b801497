/*
 * Checks the matrix builders, inverses, products and point transforms against answers found by
 * another route: double-precision cofactors, closed forms or the general product. The helpers in
 * the unnamed namespace supply random inputs and references, and read elements through Get(row,
 * column). The random engine is passed by reference, so each draw advances it and the order of
 * calls decides which matrices a test sees. No state is shared between tests. Where memcmp is
 * used, zeros of different sign also count as a mismatch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Services/Math/Matrix.h"
#include "Services/Math/Rotation.h"

namespace
{
using Double4x4 = double[4][4];  // [row][column]

// Reading through Get gives [row][column] order whatever the layout of m_Data, and widening float
// to double loses nothing.
void ToDouble(const Matrix4x4f& m, Double4x4 out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m.Get(r, c);
}

// Reference inverse by the adjugate in double precision, independent of the elimination.
double Minor3(const Double4x4 m, int skipRow, int skipColumn)
{
    double a[3][3];
    for (int r = 0, rr = 0; r < 4; ++r)
    {
        if (r == skipRow)
            continue;
        for (int c = 0, cc = 0; c < 4; ++c)
        {
            if (c == skipColumn)
                continue;
            a[rr][cc++] = m[r][c];
        }
        // rr moves only past a kept row, because the continue above skips this step: with skipRow
        // 1, source rows 0, 2 and 3 land in rows 0, 1 and 2.
        ++rr;
    }
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

double ReferenceDeterminant(const Double4x4 m)
{
    double det = 0.0;
    for (int c = 0; c < 4; ++c)
        det += ((c % 2) ? -1.0 : 1.0) * m[0][c] * Minor3(m, 0, c);
    return det;
}

// Divides by the determinant without a check, so the caller must rule out singular input; the
// random comparison skips determinants below 1 in magnitude.
void ReferenceInverse(const Matrix4x4f& src, Double4x4 out)
{
    Double4x4 m;
    ToDouble(src, m);
    const double det = ReferenceDeterminant(m);
    // Minor3 gets (c, r) rather than (r, c) because the adjugate is the transposed cofactor
    // matrix: out[0][1] is minus the minor without row 1 and column 0, over det.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = (((r + c) % 2) ? -1.0 : 1.0) * Minor3(m, c, r) / det;
}

Matrix4x4f RandomMatrixOf4(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = dist(rng);
    return m;
}

// A random matrix together with its double-precision copy.
Matrix4x4f RandomMatrixOf4(std::mt19937& rng, Double4x4 asDouble)
{
    const Matrix4x4f m = RandomMatrixOf4(rng);
    ToDouble(m, asDouble);
    return m;
}

// Scale factors of at least 0.25 keep the determinant near or above 0.25³ = 0.015625, since
// rotation and translation do not change it. The draws are function arguments, whose evaluation
// order is unspecified, so checks must hold for any such matrix and not rely on particular values.
Matrix4x4f RandomAffine(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.25f, 3.0f);
    const Quaternionf q = Normalize(Quaternionf(dist(rng), dist(rng), dist(rng), dist(rng)));
    Matrix4x4f m;
    m.MakeTranslationRotationScale(Vector3f(dist(rng) * 10, dist(rng) * 10, dist(rng) * 10), q,
                                   Vector3f(scale(rng), scale(rng), scale(rng)));
    return m;
}

// Treats v as a column vector and leaves the perspective division by w to the caller.
Vector4f Apply(const Matrix4x4f& m, const Vector4f& v)
{
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * v.x + m.Get(r, 1) * v.y + m.Get(r, 2) * v.z + m.Get(r, 3) * v.w;
    return {out[0], out[1], out[2], out[3]};
}

// Compares by value: -0.0 counts as zero, while a NaN gives false because NaN != 0 holds.
bool AllZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0f)
            return false;
    return true;
}
}  // namespace

TEST(MatrixProjection, PerspectiveNinetyDegrees)
{
    Matrix4x4f m;
    // Half of 90 degrees has cotangent 1, which gives both scale terms. With near 1 and far 10 the
    // depth terms are -(10 + 1) / (10 - 1) = -11/9 and -2 · 10 · 1 / 9 = -20/9.
    m.MakePerspective(90.0f, 1.0f, 1.0f, 10.0f);
    EXPECT_NEAR(m.Get(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(m.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), -11.0f / 9.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), -20.0f / 9.0f);
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);
    // Left out are the diagonal (0, 5, 10, 15) and positions 11 and 14, which hold the -1 and the
    // depth offset; the rest must be exactly zero.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(m[i], 0.0f) << "element " << i;
}

TEST(MatrixProjection, PerspectiveAspectAndDepthRange)
{
    struct Case
    {
        float fov, aspect, n, f;
    } cases[] = {{60.0f, 16.0f / 9.0f, 0.3f, 1000.0f}, {30.0f, 0.5f, 2.0f, 50.0f}, {120.0f, 1.0f, 0.01f, 1.0f}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.MakePerspective(c.fov, c.aspect, c.n, c.f);
        const double cot = 1.0 / std::tan(c.fov * 0.5 * 3.14159265358979 / 180.0);
        EXPECT_NEAR(m.Get(1, 1), cot, 1e-5 * cot);
        EXPECT_NEAR(m.Get(0, 0), cot / c.aspect, 1e-5 * cot);
        // OpenGL form: z = -near maps to depth -1, z = -far to +1.
        const Vector4f nearPoint = Apply(m, Vector4f(0.0f, 0.0f, -c.n, 1.0f));
        const Vector4f farPoint = Apply(m, Vector4f(0.0f, 0.0f, -c.f, 1.0f));
        EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-4f);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-3f);
    }
    Matrix4x4f fromCot;
    fromCot.MakePerspectiveFromCotangent(2.0f, 1.0f, 10.0f);
    EXPECT_EQ(fromCot.Get(0, 0), 2.0f);  // no aspect
    EXPECT_EQ(fromCot.Get(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(fromCot.Get(2, 2), -11.0f / 9.0f);
}

TEST(MatrixProjection, FrustumTopBeforeBottom)
{
    Matrix4x4f m;
    // The arguments run left, right, top, bottom, near, far. The y scale is 2 · near / (top -
    // bottom) = 2 / 2 = 1, and the symmetric extents leave no skew at (1, 2).
    m.MakeFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 10.0f);
    EXPECT_EQ(m.Get(1, 1), 1.0f);
    EXPECT_EQ(m.Get(1, 2), 0.0f);
    EXPECT_EQ(m.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), -11.0f / 9.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), -20.0f / 9.0f);
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);

    Matrix4x4f swapped;
    // Exchanging top and bottom makes the height -2, so the y scale becomes 2 / -2 = -1.
    swapped.MakeFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 10.0f);
    EXPECT_EQ(swapped.Get(1, 1), -1.0f);

    // An off-centre frustum maps its corners at the near plane to the clip-space corners.
    Matrix4x4f off;
    off.MakeFrustum(-0.5f, 1.5f, 2.0f, -1.0f, 0.5f, 20.0f);
    const Vector4f corner = Apply(off, Vector4f(1.5f, -1.0f, -0.5f, 1.0f));
    EXPECT_NEAR(corner.x / corner.w, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y / corner.w, -1.0f, 1e-5f);
    EXPECT_NEAR(corner.z / corner.w, -1.0f, 1e-5f);
}

TEST(MatrixProjection, OrthographicMapsBoxToCube)
{
    Matrix4x4f m;
    // Here bottom comes before top, the reverse of MakeFrustum. The box is 8 wide, so x maps to x
    // / 4 - 0.5, taking -2 to -1 and 6 to 1.
    m.MakeOrthographic(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 100.0f);
    const Vector4f low = Apply(m, Vector4f(-2.0f, -1.0f, -0.5f, 1.0f));
    const Vector4f high = Apply(m, Vector4f(6.0f, 3.0f, -100.0f, 1.0f));
    EXPECT_NEAR(low.x, -1.0f, 1e-6f);
    EXPECT_NEAR(low.y, -1.0f, 1e-6f);
    EXPECT_NEAR(low.z, -1.0f, 1e-6f);
    EXPECT_NEAR(high.x, 1.0f, 1e-6f);
    EXPECT_NEAR(high.y, 1.0f, 1e-6f);
    EXPECT_NEAR(high.z, 1.0f, 1e-5f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    EXPECT_EQ(m.Get(3, 2), 0.0f);
}

TEST(MatrixInverse, GeneralAgreesWithAdjugateOnRandomInput)
{
    std::mt19937 rng(1234);
    int compared = 0;
    for (int n = 0; n < 200; ++n)
    {
        Double4x4 md;
        const Matrix4x4f m = RandomMatrixOf4(rng, md);
        if (std::fabs(ReferenceDeterminant(md)) < 1.0)
            continue;  // keep the comparison well conditioned
        ++compared;
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4General(&m, &inv));
        Double4x4 expected;
        ReferenceInverse(m, expected);
        // The allowance grows with the element: an expected value of 9 permits an error of 0.01,
        // one near 0 only 0.001.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(inv.Get(r, c), expected[r][c], 1e-3 * (1.0 + std::fabs(expected[r][c])))
                    << "matrix " << n << " element (" << r << ", " << c << ")";
    }
    EXPECT_GT(compared, 150);  // the conditioning filter must not empty the sample
}

TEST(MatrixInverse, GeneralInPlaceMatchesSeparateOutput)
{
    std::mt19937 rng(99);
    const Matrix4x4f m = RandomMatrixOf4(rng);
    Matrix4x4f separate;
    // inPlace is source and destination at once, so no source element may be overwritten while it
    // is still needed, and the arithmetic must match bit for bit.
    Matrix4x4f inPlace = m;
    ASSERT_TRUE(InvertMatrix4x4General(&m, &separate));
    ASSERT_TRUE(InvertMatrix4x4General(&inPlace, &inPlace));
    EXPECT_EQ(0, std::memcmp(separate.m_Data, inPlace.m_Data, sizeof separate.m_Data));
}

TEST(MatrixInverse, GeneralPermutationNeedsPivotSwaps)
{
    // Rows of the identity in the order 1, 2, 3, 0: column 0 is non-zero only in row 3.
    Matrix4x4f p;
    // Row r has its single 1 in column (r + 1) % 4, so the elimination has to bring row 3 up
    // before it has a usable pivot for column 0.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            p.Get(r, c) = (c == (r + 1) % 4) ? 1.0f : 0.0f;
    Matrix4x4f inv;
    ASSERT_TRUE(InvertMatrix4x4General(&p, &inv));
    // A permutation matrix is inverted by its transpose. Comparing bytes also requires each zero
    // to be +0.0.
    Matrix4x4f transposed = p;
    transposed.Transpose();
    EXPECT_EQ(0, std::memcmp(inv.m_Data, transposed.m_Data, sizeof inv.m_Data));
    EXPECT_DOUBLE_EQ(p.GetDeterminant(), -1.0);  // a 4-cycle is an odd permutation
}

TEST(MatrixInverse, GeneralFailsOnExactlyZeroPivot)
{
    // A zero row or column leaves an exactly zero pivot at some step of the elimination.
    struct Case
    {
        const char* name;
        int zeroRow;     // -1: none
        int zeroColumn;  // -1: none
    } cases[] = {{"zero row 0", 0, -1}, {"zero row 2", 2, -1}, {"zero row 3", 3, -1},
                 {"zero column 0", -1, 0}, {"zero column 2", -1, 2}, {"zero column 3", -1, 3}};
    std::mt19937 rng(7);
    for (const Case& c : cases)
    {
        Matrix4x4f m = RandomMatrixOf4(rng);
        for (int k = 0; k < 4; ++k)
        {
            if (c.zeroRow >= 0)
                m.Get(c.zeroRow, k) = 0.0f;
            if (c.zeroColumn >= 0)
                m.Get(k, c.zeroColumn) = 0.0f;
        }
        // dst starts as a copy of m, which still has non-zero elements, so the all-zero check
        // shows that a failed inversion clears its output.
        Matrix4x4f dst = m;
        EXPECT_FALSE(InvertMatrix4x4General(&m, &dst)) << c.name;
        EXPECT_TRUE(AllZero(dst)) << c.name;
    }
}

TEST(MatrixInverse, AffineAgreesWithGeneralAndRoundTrips)
{
    std::mt19937 rng(42);
    for (int n = 0; n < 100; ++n)
    {
        const Matrix4x4f m = RandomAffine(rng);
        Matrix4x4f affine, general;
        ASSERT_TRUE(InvertAffineMatrix4x4(&m, &affine));
        ASSERT_TRUE(InvertMatrix4x4General(&m, &general));
        EXPECT_TRUE(CompareApproximately(affine, general, 1e-4f)) << "matrix " << n;
        EXPECT_EQ(affine.Get(3, 0), 0.0f);
        EXPECT_EQ(affine.Get(3, 3), 1.0f);
        // Multiplying back checks against the source itself, which would expose an error that both
        // inverses shared.
        Matrix4x4f product = m;
        product.MultiplyAssign(affine);
        EXPECT_TRUE(product.IsIdentity(1e-4f)) << "matrix " << n;
    }
}

TEST(MatrixInverse, AffineDeterminantBound)
{
    struct Case
    {
        float scale;
        bool ok;
    } cases[] = {{1e-5f, false}, {1e-4f, true}, {0.0f, false}, {1.0f, true}};
    for (const Case& c : cases)
    {
        Matrix4x4f m, inv;
        // The determinant is the cube of the scale: 1e-5 gives 1e-15 and is refused, 1e-4 gives
        // 1e-12 and is accepted, so the limit lies between.
        m.MakeScale(Vector3f(c.scale, c.scale, c.scale));
        m.Get(0, 3) = 5.0f;
        // Fills inv with a non-zero pattern, so AllZero can pass only if the failing call wrote
        // the zeros.
        std::memset(inv.m_Data, 0x7F, sizeof inv.m_Data);
        EXPECT_EQ(InvertAffineMatrix4x4(&m, &inv), c.ok) << c.scale;
        if (c.ok)
        {
            EXPECT_FLOAT_EQ(inv.Get(0, 0), 1.0f / c.scale);
            EXPECT_FLOAT_EQ(inv.Get(0, 3), -5.0f / c.scale);
        }
        else
        {
            EXPECT_TRUE(AllZero(inv)) << c.scale;
        }
    }
}

TEST(MatrixInverse, Matrix3x3InvertAndInvertTranspose)
{
    Matrix3x3f m;
    m.MakeScale(Vector3f(2.0f, 4.0f, 8.0f));
    m.Get(0, 1) = 1.0f;  // upper triangular: inverse is known in closed form
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    EXPECT_FLOAT_EQ(inv.Get(0, 0), 0.5f);
    // The off-diagonal term is -1 / (2 · 4) = -0.125.
    EXPECT_FLOAT_EQ(inv.Get(0, 1), -0.125f);
    EXPECT_FLOAT_EQ(inv.Get(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(inv.Get(2, 2), 0.125f);
    EXPECT_EQ(inv.Get(1, 0), 0.0f);

    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    EXPECT_FLOAT_EQ(it.Get(1, 0), -0.125f);
    EXPECT_EQ(it.Get(0, 1), 0.0f);

    Matrix3x3f singular;
    singular.MakeScale(Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(singular.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);
}

TEST(MatrixOps, TranslateScaleAndComposition)
{
    std::mt19937 rng(5);
    const Matrix4x4f base = RandomMatrixOf4(rng);
    const Vector3f t(1.5f, -2.25f, 3.0f);

    // this · T(t) computed by the general product gives the same bits as Translate.
    Matrix4x4f viaProduct = base, translation;
    translation.MakeTranslation(t);
    viaProduct.MultiplyAssign(translation);
    Matrix4x4f translated = base;
    translated.Translate(t);
    EXPECT_EQ(0, std::memcmp(viaProduct.m_Data, translated.m_Data, sizeof translated.m_Data));

    Matrix4x4f scaled = base, viaScale = base, scale;
    scaled.Scale(Vector3f(2.0f, 3.0f, 0.5f));
    scale.MakeScale(Vector3f(2.0f, 3.0f, 0.5f));
    // A scale on the right multiplies columns 0, 1 and 2 by 2, 3 and 0.5 and leaves column 3
    // alone.
    viaScale.MultiplyAssign(scale);
    EXPECT_TRUE(CompareApproximately(scaled, viaScale, 0.0f));
    EXPECT_EQ(scaled.Get(3, 0), base.Get(3, 0) * 2.0f);  // the last row is scaled too
}

TEST(MatrixOps, TranslationRotationScaleAndInverse)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, -1.1f, 2.0f));
    const Vector3f pos(3.0f, -4.0f, 5.0f);
    const Vector3f s(2.0f, 0.5f, 3.0f);

    Matrix4x4f trs, expected, r, sc;
    trs.MakeTranslationRotationScale(pos, q, s);
    expected.MakeTranslation(pos);
    r.MakeTranslationRotation(Vector3f(0, 0, 0), q);
    sc.MakeScale(s);
    // Builds T · R · S, so a point is scaled first, then rotated, then moved; with this
    // non-uniform scale another order gives a different matrix.
    expected.MultiplyAssign(r).MultiplyAssign(sc);
    EXPECT_TRUE(CompareApproximately(trs, expected, 1e-6f));

    Matrix4x4f tr, inverse, viaAffine;
    tr.MakeTranslationRotation(pos, q);
    inverse.MakeTranslationRotationInverse(pos, q);
    ASSERT_TRUE(InvertAffineMatrix4x4(&tr, &viaAffine));
    EXPECT_TRUE(CompareApproximately(inverse, viaAffine, 1e-5f));
}

TEST(MatrixOps, BuildersFromAxesAndRows)
{
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), p(10, 11, 12);
    Matrix4x4f axes, rows, pa;
    // Axes become columns and rows become rows, so one is the transpose of the other; (2, 1) is
    // the third component of y, 6.
    axes.MakeFromAxes(x, y, z);
    rows.MakeFromRows(x, y, z);
    pa.MakePositionAndAxes(p, x, y, z);
    Matrix4x4f transposed = rows;
    transposed.Transpose();
    EXPECT_TRUE(CompareApproximately(axes, transposed, 0.0f));
    EXPECT_EQ(axes.Get(2, 1), 6.0f);
    EXPECT_EQ(pa.Get(1, 3), 11.0f);
    EXPECT_EQ(pa.Get(3, 3), 1.0f);
    EXPECT_EQ(axes.Get(0, 3), 0.0f);
}

TEST(MatrixOps, IsIdentityAndCompareRejectNaN)
{
    Matrix4x4f m;
    m.MakeIdentity();
    EXPECT_TRUE(m.IsIdentity(0.0f));
    m.Get(2, 1) = 0.001f;
    // The tolerance is inclusive: a deviation of exactly 0.001 passes at 0.001 and fails at
    // 0.0009.
    EXPECT_TRUE(m.IsIdentity(0.001f));
    EXPECT_FALSE(m.IsIdentity(0.0009f));
    // An ordered comparison with NaN is false, so the check must accept only on a true "within
    // tolerance"; rejecting on a true "outside" would let NaN through.
    m.Get(2, 1) = std::nanf("");
    EXPECT_FALSE(m.IsIdentity(1e30f));

    Matrix4x4f a, b;
    a.MakeIdentity();
    b.MakeIdentity();
    b[15] = 1.5f;
    EXPECT_TRUE(CompareApproximately(a, b, 0.5f));
    EXPECT_FALSE(CompareApproximately(a, b, 0.49f));
    b[0] = std::nanf("");
    EXPECT_FALSE(CompareApproximately(a, b, 1e30f));
}

TEST(MatrixOps, DeterminantMatchesReference)
{
    std::mt19937 rng(8);
    for (int n = 0; n < 20; ++n)
    {
        Double4x4 md;
        const Matrix4x4f m = RandomMatrixOf4(rng, md);
        // The relative bound of 1e-9 is far tighter than float rounding, near 6e-8, so
        // GetDeterminant has to work in double.
        EXPECT_NEAR(m.GetDeterminant(), ReferenceDeterminant(md), 1e-9 * (1.0 + std::fabs(ReferenceDeterminant(md))));
    }
    Matrix4x4f s;
    s.MakeScale(Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_DOUBLE_EQ(s.GetDeterminant(), 24.0);
}

TEST(MatrixTransforms, PointsAndDirectionsStrided)
{
    Matrix4x4f m;
    m.MakeTranslationRotationScale(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, 1.5707964f, 0)), Vector3f(2, 2, 2));
    m.Get(3, 0) = 7.0f;  // the projective row is ignored

    // Interleaved input: position then a 4-byte tag that must not be touched in the output.
    struct Vertex
    {
        Vector3f p;
        std::uint32_t tag;
    };
    Vertex in[3] = {{{1, 0, 0}, 0xAAAAAAAA}, {{0, 1, 0}, 0xBBBBBBBB}, {{0, 0, 1}, 0xCCCCCCCC}};
    Vertex out[3] = {{{0, 0, 0}, 1}, {{0, 0, 0}, 2}, {{0, 0, 0}, 3}};
    // If the 7 in the last row were used, the first point would get w = 7 · 1 + 1 = 8.
    TransformPointsStrided(m, in, sizeof(Vertex), out, sizeof(Vertex), 3);
    // Rotation by π/2 about y maps x to -z and z to x; scale 2; then translate.
    const Vector3f expected[3] = {{1, 2, 1}, {1, 4, 3}, {3, 2, 3}};
    // The first point turns from (1, 0, 0) to (0, 0, -1), doubles to (0, 0, -2), then moves by (1,
    // 2, 3) to (1, 2, 1).
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(out[i].p.x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(out[i].p.y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(out[i].p.z, expected[i].z, 1e-5f) << i;
        EXPECT_EQ(out[i].tag, static_cast<std::uint32_t>(i + 1));
    }

    Vector3f dirs[2] = {{1, 0, 0}, {0, 0, 1}};
    // Directions take rotation and scale but no translation: x ends at z = -2, where a point would
    // end at z = 1. Each element must be read whole before it is overwritten.
    TransformDirections(m, dirs, dirs, 2);  // in place
    EXPECT_NEAR(dirs[0].z, -2.0f, 1e-5f);
    EXPECT_NEAR(dirs[1].x, 2.0f, 1e-5f);

    Vector3f untouched(9, 9, 9);
    // A count of zero or below must leave the output untouched.
    TransformDirections(m, &untouched, &untouched, 0);
    TransformDirectionsStrided(m, &untouched, 12, &untouched, 12, -1);
    EXPECT_EQ(untouched, Vector3f(9, 9, 9));
}
