/*
 * Tests the conversions between quaternions, matrices, Euler angles, axis-angle pairs and
 * direction pairs, with angles in radians. Many expected values come from small helpers built on
 * sine, cosine and a plain matrix product, so an error in one conversion cannot hide behind its
 * inverse. Quaternions are mostly compared up to sign, and random Euler round trips by the matrix
 * they produce, because several representations describe one rotation. Failure cases start from
 * marked outputs, which shows whether a call wrote a fallback or left the value alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Services/Math/Rotation.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// Single-axis rotations written out independently of the quaternion path (right-hand rule).
Matrix3x3f AxisRotation(int axis, float angle)
{
    Matrix3x3f m;
    m.SetIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    // i and j are the two axes after axis, taken cyclically, so one formula serves all three: axis
    // 1 gives i = 2 and j = 0, which puts s at (0, 2) and -s at (2, 0).
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m.Get(i, i) = c;
    m.Get(j, j) = c;
    m.Get(j, i) = s;
    m.Get(i, j) = -s;
    return m;
}

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

Matrix3x3f EulerMatrix(const Vector3f& e)
{
    return Multiply(Multiply(AxisRotation(1, e.y), AxisRotation(0, e.x)), AxisRotation(2, e.z));
}

void ExpectMatrixNear(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance, const char* what)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " element " << i;
}

void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // Flipping b on a negative dot product brings both to the same side: (0, 0, 0, 1) against (0,
    // 0, 0, -1) then compares equal.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], sign * b[i], tolerance) << "component " << i;
}

// axis must have unit length, or the result is not a unit quaternion. Half the angle is used, so a
// half turn about x gives about (1, 0, 0, 0).
Quaternionf AxisAngleQuaternion(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}
}  // namespace

TEST(Rotation, RightHandRuleAboutZ)
{
    Matrix3x3f m;
    QuaternionToMatrix(AxisAngleQuaternion(Vector3f(0, 0, 1), 0.3f), &m);
    ExpectVectorNear(m.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(std::cos(0.3f), std::sin(0.3f), 0), 1e-6f);

    Matrix4x4f m4;
    QuaternionToMatrix(AxisAngleQuaternion(Vector3f(0, 0, 1), 0.3f), &m4);
    // Compared exactly: both forms must yield the same element, and the 4x4 adds an identity
    // border.
    EXPECT_EQ(m4.Get(1, 0), m.Get(1, 0));
    EXPECT_EQ(m4.Get(3, 3), 1.0f);
    EXPECT_EQ(m4.Get(0, 3), 0.0f);
    EXPECT_EQ(m4.Get(3, 0), 0.0f);
}

TEST(Rotation, EulerComposesYThenXThenZ)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(0.0f, kPi / 2, 0.0f));
    EXPECT_NEAR(q.x, 0.0f, 1e-7f);
    EXPECT_NEAR(q.y, std::sin(kPi / 4), 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-7f);
    EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-6f);
    ExpectVectorNear(QuaternionToEuler(q), Vector3f(0.0f, kPi / 2, 0.0f), 1e-5f);

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-6.0f, 6.0f);
    for (int n = 0; n < 50; ++n)
    {
        const Vector3f e(angle(rng), angle(rng), angle(rng));
        Matrix3x3f fromQuaternion;
        QuaternionToMatrix(EulerToQuaternion(e), &fromQuaternion);
        ExpectMatrixNear(fromQuaternion, EulerMatrix(e), 1e-5f, "Ry·Rx·Rz");

        // Back to angles: in [0, 2π) and the same rotation (the triple itself may differ).
        // Near the gimbal lock the angles are approximate by design, so those are skipped.
        if (std::fabs(fromQuaternion.Get(1, 2)) >= 0.999f)
            continue;
        const Vector3f back = QuaternionToEuler(EulerToQuaternion(e));
        for (int k = 0; k < 3; ++k)
        {
            // The slack below zero is needed because tiny negative angles are left unwrapped, as
            // the -0.00005 case in the next test shows.
            EXPECT_GE(back[k], -1e-4f);
            EXPECT_LE(back[k], 2 * kPi + 1e-4f);
        }
        ExpectMatrixNear(EulerMatrix(back), EulerMatrix(e), 1e-4f, "round trip");
    }
}

TEST(Rotation, EulerWrapToleranceAndGimbalLock)
{
    struct Case
    {
        float angleAboutX;
        float expectedX;
        bool ok;
    } cases[] = {
        {-0.1f, 6.1831853f, true},     // wrapped into [0, 2π)
        {-0.00005f, -0.00005f, true},  // inside the tolerance: left alone
        {0.5f, 0.5f, true},
        {kPi / 2, 1.5707964f, false},
        {-kPi / 2, 4.712389f, false},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        // Turning by a about x puts -sin(a) at (1, 2), so π/2 drives that element to -1 and -π/2
        // to 1, where the lock is reported.
        QuaternionToMatrix(AxisAngleQuaternion(Vector3f(1, 0, 0), c.angleAboutX), &m);
        Vector3f e(9, 9, 9);
        EXPECT_EQ(MatrixToEuler(m, &e), c.ok) << c.angleAboutX;
        EXPECT_NEAR(e.x, c.expectedX, 2e-6f) << c.angleAboutX;
        if (!c.ok)
        {
            // At the lock y and z turn about the same line, so only their combination is
            // determined and z is fixed at 0.
            EXPECT_EQ(e.z, 0.0f);
        }
        EXPECT_NEAR(QuaternionToEuler(AxisAngleQuaternion(Vector3f(1, 0, 0), c.angleAboutX)).x, c.expectedX, 2e-6f);
    }
    Matrix3x3f nan;
    nan.SetIdentity();
    nan.Get(1, 2) = std::nanf("");
    Vector3f e;
    // A NaN in (1, 2) is reported as failure, yet e is still written, with the same x, 3π/2, as
    // the negative lock.
    EXPECT_FALSE(MatrixToEuler(nan, &e));
    EXPECT_EQ(e.x, 4.712389f);
}

TEST(Rotation, MatrixToQuaternionBranches)
{
    struct Case
    {
        const char* name;
        Vector3f axis;
        float angle;
    } cases[] = {
        {"trace positive", Normalize(Vector3f(1, 2, 3)), 0.7f},
        {"half turn about x (i = 0)", Vector3f(1, 0, 0), kPi},
        {"half turn about y (i = 1)", Vector3f(0, 1, 0), kPi},
        {"half turn about z (i = 2)", Vector3f(0, 0, 1), kPi},
        {"large angle", Normalize(Vector3f(-1, 0.5f, 2)), 2.9f},
    };
    // The trace is 1 + 2 cos(angle): about 2.53 at 0.7, but -1 at a half turn and about -0.94 at
    // 2.9, so the later cases cannot take the positive-trace path.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Quaternionf q = AxisAngleQuaternion(c.axis, c.angle);
        Matrix3x3f m;
        QuaternionToMatrix(q, &m);
        Quaternionf back;
        MatrixToQuaternion(m, &back);
        ExpectSameRotation(back, q, 1e-5f);
        EXPECT_NEAR(Dot(back, back), 1.0f, 1e-6f);
    }
    // This matrix comes from AxisRotation, so a mistake that cancels between the two conversions
    // above would show here.
    Matrix3x3f halfTurnY = AxisRotation(1, kPi);
    Quaternionf q;
    MatrixToQuaternion(halfTurnY, &q);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);

    // The 4x4 form reads the upper 3x3 only.
    Matrix4x4f withTranslation;
    withTranslation.MakeTranslationRotation(Vector3f(5, 5, 5), AxisAngleQuaternion(Vector3f(0, 0, 1), 0.4f));
    MatrixToQuaternion(withTranslation, &q);
    ExpectSameRotation(q, AxisAngleQuaternion(Vector3f(0, 0, 1), 0.4f), 1e-6f);
}

TEST(Rotation, AxisAngleMatchesQuaternion)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n = 0; n < 30; ++n)
    {
        const Vector3f axis = Normalize(Vector3f(dist(rng), dist(rng), dist(rng)));
        const float angle = dist(rng) * 3.0f;
        Matrix3x3f viaAxis, viaQuaternion;
        viaAxis.MakeAxisAngle(axis, angle);
        QuaternionToMatrix(AxisAngleQuaternion(axis, angle), &viaQuaternion);
        ExpectMatrixNear(viaAxis, viaQuaternion, 1e-5f, "axis angle");
    }
}

TEST(Rotation, FromToRotation)
{
    struct Case
    {
        Vector3f from, to;
        float diagonal[3];  // for the exactly known results
        bool known;
    } cases[] = {
        {{0, 0, 1}, {0, 0, -1}, {1, -1, -1}, true},
        {{1, 0, 0}, {-1, 0, 0}, {-1, 1, -1}, true},  // needs the second helper axis
        {{0, 1, 0}, {0, 1, 0}, {1, 1, 1}, true},
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 1, 0.5f)), {}, false},
        {Normalize(Vector3f(0, -1, 1)), Normalize(Vector3f(0.2f, 1, -0.9f)), {}, false},
        {Normalize(Vector3f(1, 1, 1)), Normalize(Vector3f(-1, -1, -1)), {}, false},
    };
    // Opposite vectors leave the axis open, since a half turn about any perpendicular joins them;
    // the known diagonals pin the choice, x for the z pair and y for the x pair.
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        FromToRotation(&m, c.from, c.to);
        ExpectVectorNear(m.MultiplyVector3(c.from), c.to, 1e-5f);
        // A rotation: orthonormal with determinant 1.
        Matrix3x3f t = m;
        t.Transpose();
        Matrix3x3f identity;
        identity.SetIdentity();
        ExpectMatrixNear(Multiply(m, t), identity, 1e-5f, "orthonormal");
        Matrix4x4f m4;
        m4.FromMatrix3x3(m);
        // A reflection is orthonormal too but has determinant -1, so the sign is what proves a
        // rotation.
        EXPECT_NEAR(m4.GetDeterminant(), 1.0, 1e-5);
        if (c.known)
        {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(m.Get(k, k), c.diagonal[k]) << k;
        }
    }
}

TEST(Rotation, LookRotation)
{
    Matrix3x3f m;
    // forward has length 5, so an identity result, compared without tolerance, shows that its
    // length is divided out.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &m));
    Matrix3x3f identity;
    identity.SetIdentity();
    ExpectMatrixNear(m, identity, 0.0f, "forward +z");

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &m));
    // The matrix carries +z onto forward; up is already perpendicular here, so +y stays put.
    ExpectVectorNear(m.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f);
    ExpectVectorNear(m.MultiplyVector3(Vector3f(0, 1, 0)), Vector3f(0, 1, 0), 1e-6f);

    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 1), Vector3f(0, 1, 0), &q));
    ExpectSameRotation(q, AxisAngleQuaternion(Vector3f(0, 1, 0), kPi / 4), 1e-6f);

    struct Case
    {
        const char* name;
        Vector3f forward, up;
    } failing[] = {{"parallel", {0, 2, 0}, {0, 1, 0}}, {"zero forward", {0, 0, 0}, {0, 1, 0}}, {"zero up", {1, 0, 0}, {0, 0, 0}}};
    // In each case the cross product of up and forward is zero, so no sideways axis exists. The
    // quaternion form must then leave its output untouched, while the matrix form writes the
    // identity; the starting scale of 7 makes that visible.
    for (const Case& c : failing)
    {
        const Quaternionf sentinel(0.1f, 0.2f, 0.3f, 0.4f);
        Quaternionf out = sentinel;
        EXPECT_FALSE(LookRotationToQuaternion(c.forward, c.up, &out)) << c.name;
        EXPECT_EQ(out, sentinel) << c.name;
        Matrix3x3f mm;
        mm.MakeScale(Vector3f(7, 7, 7));
        EXPECT_FALSE(LookRotationToMatrix(c.forward, c.up, &mm)) << c.name;
        ExpectMatrixNear(mm, identity, 0.0f, c.name);
    }
}

TEST(Rotation, QuaternionSlerp)
{
    const Quaternionf a = AxisAngleQuaternion(Vector3f(0, 0, 1), 0.0f);
    const Quaternionf b = AxisAngleQuaternion(Vector3f(0, 0, 1), kPi / 2);
    ExpectSameRotation(Slerp(a, b, 0.0f), a, 1e-6f);
    ExpectSameRotation(Slerp(a, b, 1.0f), b, 1e-6f);
    ExpectSameRotation(Slerp(a, b, 0.5f), AxisAngleQuaternion(Vector3f(0, 0, 1), kPi / 4), 1e-6f);
    ExpectSameRotation(Slerp(a, b, 0.25f), AxisAngleQuaternion(Vector3f(0, 0, 1), kPi / 8), 1e-6f);

    // The opposite sign of the same rotation takes the short way.
    const Quaternionf c = AxisAngleQuaternion(Normalize(Vector3f(1, 1, 0)), 1.0f);
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        // The check below allows no sign change, so the result must keep the sign of the first
        // argument even at t = 1.
        const Quaternionf r = Slerp(c, -c, t);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], c[i], 1e-6f) << "t " << t;
    }
    // Close rotations take the normalised linear branch and still give unit length.
    const Quaternionf d = AxisAngleQuaternion(Vector3f(0, 1, 0), 0.1f);
    const Quaternionf r = Slerp(a, d, 0.5f);
    // An unnormalised midpoint would have squared length cos²(0.025), about 0.9994, which this
    // tolerance rejects.
    EXPECT_NEAR(Dot(r, r), 1.0f, 1e-6f);
    ExpectSameRotation(r, AxisAngleQuaternion(Vector3f(0, 1, 0), 0.05f), 1e-4f);
}

TEST(Rotation, VectorSlerp)
{
    struct Case
    {
        const char* name;
        Vector3f a, b;
        float t;
        Vector3f expected;
    } cases[] = {
        {"opposite", {1, 0, 0}, {-1, 0, 0}, 0.5f, {0, 0, -1}},
        {"lengths blend", {2, 0, 0}, {0, 4, 0}, 0.5f, {3 * 0.70710677f, 3 * 0.70710677f, 0}},
        {"quarter", {0, 0, 1}, {1, 0, 0}, 0.5f, {0.70710677f, 0, 0.70710677f}},
        {"tiny a is linear", {0, 0, 0.000001f}, {0, 2, 0}, 0.5f, {0, 1, 0.0000005f}},
        {"parallel is linear", {1, 0, 0}, {3, 0, 0}, 0.25f, {1.5f, 0, 0}},
        {"t = 0", {0, 3, 0}, {0, 0, 1}, 0.0f, {0, 3, 0}},
    };
    // Direction and length blend separately: lengths 2 and 4 give 3 halfway, along the diagonal.
    // The opposite pair has no unique arc, and the expected -z fixes the one taken. The linear
    // cases mix components, as in 1 + 0.25 · 2 = 1.5.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectVectorNear(Slerp(c.a, c.b, c.t), c.expected, 1e-5f);
    }
}

TEST(Rotation, OrthoNormalVectorFast)
{
    const Vector3f inputs[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0.1f, 0.2f, 0.97f}, {0.6f, -0.8f, 0.0f}, {0.5f, 0.5f, -0.7071f}};
    // The input (0.1, 0.2, 0.97) is only about 0.995 long, so the result must reach unit length
    // without assuming a unit n.
    for (const Vector3f& n : inputs)
    {
        const Vector3f o = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(o, n), 0.0f, 1e-6f);
    }
    // Other perpendiculars would also satisfy the loop, so the checks from here on fix which one
    // is returned.
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    const Vector3f x = OrthoNormalVectorFast(Vector3f(1, 0, 0));
    EXPECT_EQ(x.y, 1.0f);
    EXPECT_EQ(x.z, 0.0f);
}
