// The sky's geometry and projection: the sphere closes without holes or overlaps and is finer at
// the horizon, each cube face lies on its plane, and any distance lands just before the far plane.

#include "Runtime/Rendering/Environment/Skybox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

TEST(SkyboxSphere, TrianglesOnTheUnitSphereCoverItOnceAndAreFinerAtTheHorizon)
{
    std::vector<Vector3f> vertices;
    BuildSkyboxSphere(vertices);
    ASSERT_EQ(vertices.size() % 3, 0u);
    ASSERT_GT(vertices.size(), 512u * 3) << "more than the three even splits of the octahedron";
    ASSERT_LT(vertices.size(), 65535u) << "one mesh holds it";
    double area = 0.0, horizonArea = 0.0, poleArea = 0.0;
    int horizonCount = 0, poleCount = 0;
    for (size_t i = 0; i < vertices.size(); i += 3)
    {
        const Vector3f &a = vertices[i], &b = vertices[i + 1], &c = vertices[i + 2];
        for (const Vector3f* v : {&a, &b, &c})
            ASSERT_NEAR(Magnitude(*v), 1.0f, 1e-5f);
        const float t = TriangleArea(a, b, c);
        area += t;
        const float highest = std::fmax(std::fabs(a.y), std::fmax(std::fabs(b.y), std::fabs(c.y)));
        if (highest < 0.2f)
            horizonArea += t, ++horizonCount;
        else if (highest > 0.9f)
            poleArea += t, ++poleCount;
    }
    // Flat triangles inscribed in the sphere: a little under 4 pi; a hole or an overlap of one
    // split would move it by far more.
    EXPECT_GT(area, 4.0 * M_PI * 0.99);
    EXPECT_LT(area, 4.0 * M_PI);
    ASSERT_GT(horizonCount, 0);
    ASSERT_GT(poleCount, 0);
    EXPECT_LT(horizonArea / horizonCount, 0.5 * poleArea / poleCount);
}

TEST(SkyboxCube, EachFaceLiesOnItsPlaneAndCoversIt)
{
    // Face i: axis and sign of its plane.
    const int axis[6] = {2, 2, 0, 0, 1, 1};
    const float side[6] = {1, -1, 1, -1, 1, -1};
    for (int face = 0; face < 6; ++face)
    {
        float area = 0.0f;
        for (int t = 0; t < 2; ++t)
        {
            Vector3f v[3];
            for (int k = 0; k < 3; ++k)
            {
                const float* p = kSkyboxCubeCorners[face * 6 + t * 3 + k];
                v[k] = Vector3f(p[0], p[1], p[2]);
                EXPECT_EQ(p[axis[face]], side[face]) << "face " << face;
            }
            area += TriangleArea(v[0], v[1], v[2]);
        }
        EXPECT_FLOAT_EQ(area, 4.0f) << "face " << face;
    }
}

TEST(SkyboxProjection, EveryDistanceLandsJustBeforeTheFarPlane)
{
    for (const bool orthographic : {false, true})
        for (const float distance : {1.0f, 100.0f, 1e4f, 1e6f})
        {
            const Matrix4x4f m = SkyboxProjection(orthographic, 60.0f, 1.5f, 0.3f);
            // A point straight ahead (the camera looks down -z).
            const float z = m.Get(2, 2) * -distance + m.Get(2, 3);
            const float w = m.Get(3, 2) * -distance + m.Get(3, 3);
            const float depth = z / w;
            EXPECT_LE(depth, 1.0f) << distance;
            EXPECT_GT(depth, 0.99f) << distance;
        }
    EXPECT_EQ(SkyboxProjection(true, 60.0f, 1.5f, 0.3f).Get(0, 0), 1.0f) << "identity in x for orthographic cameras";
    EXPECT_NE(SkyboxProjection(false, 60.0f, 1.5f, 0.3f).Get(0, 0), 1.0f);
}
} // namespace
