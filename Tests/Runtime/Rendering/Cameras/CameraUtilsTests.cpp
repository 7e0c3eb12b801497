// Pixel rounding, pixel-space matrices, frustum planes of a clip matrix and the device matrix
// savers that keep the clip-plane parameters in step with what they restore.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Rendering/Cameras/CameraUtils.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <gtest/gtest.h>

namespace
{
TEST(CameraUtils, RectToPixelRectRoundsEdgesAndTruncatesNegativesDown)
{
    struct Case
    {
        const char* name;
        Rectf rect;
        GfxRect expected;
    };
    const Case cases[] = {
        {"right 111.1 and top 71.6 truncate", {10.4f, 20.6f, 100.2f, 50.5f}, {10, 21, 101, 50}},
        {"x + 0.5 below zero steps down", {-0.7f, 0.0f, 10.0f, 10.0f}, {-1, 0, 10, 10}},
        {"halves round up", {0.5f, 0.5f, 0.0f, 0.0f}, {1, 1, 0, 0}},
        {"a negative right edge truncates to 0", {-5.0f, 0.0f, 2.0f, 1.0f}, {-5, 0, 5, 1}},
        {"whole pixels stay", {0.0f, 0.0f, 1024.0f, 768.0f}, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectToPixelRect(c.rect), c.expected) << c.name;
}

TEST(CameraUtils, FrustumPlanesOfTheIdentityAreTheUnitCubeFaces)
{
    Matrix4x4f identity;
    identity.MakeIdentity();
    Vector4f planes[kClipPlaneCount];
    ExtractFrustumPlanes(identity, planes);
    const Vector4f expected[kClipPlaneCount] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1},
                                                {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    for (int i = 0; i < kClipPlaneCount; ++i)
        EXPECT_EQ(planes[i], expected[i]) << "plane " << i;
}

TEST(CameraUtils, FrustumPlanesAreNormalisedAndContainTheViewVolume)
{
    Matrix4x4f projection;
    projection.MakePerspective(90.0f, 1.0f, 1.0f, 100.0f);
    Vector4f planes[kClipPlaneCount];
    ExtractFrustumPlanes(projection, planes);
    const Vector3f inside(0.0f, 0.0f, -10.0f), beyondFar(0.0f, 0.0f, -101.0f), left(-20.0f, 0.0f, -10.0f);
    for (int i = 0; i < kClipPlaneCount; ++i)
    {
        const Vector3f n(planes[i].x, planes[i].y, planes[i].z);
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-6f) << i;
        EXPECT_GE(Dot(n, inside) + planes[i].w, 0.0f) << i;
    }
    EXPECT_LT(Dot(Vector3f(planes[5].x, planes[5].y, planes[5].z), beyondFar) + planes[5].w, 0.0f);
    EXPECT_LT(Dot(Vector3f(planes[0].x, planes[0].y, planes[0].z), left) + planes[0].w, 0.0f);
    // A 90 degree field of view: the near plane sits at distance 1 in front of the eye.
    EXPECT_NEAR(planes[4].w, -1.0f, 1e-6f);
}

TEST(CameraUtils, RectOrthoMatrixMapsTheRectOntoClipSpace)
{
    const Matrix4x4f m = MakeRectOrthoMatrix(Rectf{10.0f, 20.0f, 100.0f, 50.0f});
    // (x, y) -> clip: the rect's corners land on -1 and 1; near -1 and far 100 on the depth range.
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 10.0f + m.Get(0, 3), -1.0f);
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 110.0f + m.Get(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(m.Get(1, 1) * 20.0f + m.Get(1, 3), -1.0f);
    EXPECT_FLOAT_EQ(m.Get(1, 1) * 70.0f + m.Get(1, 3), 1.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 2) * 1.0f + m.Get(2, 3), -1.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 2) * -100.0f + m.Get(2, 3), 1.0f);
}

class MatrixSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentGfxDevice(&device);
        Matrix4x4f view;
        view.MakeTranslation(Vector3f(2.0f, 0.0f, 0.0f));
        device.LoadCameraMatrix(view);
    }
    void TearDown() override { SetCurrentGfxDevice(nullptr); }
    Vector4f ClipPlane(int i)
    {
        const BuiltinVector& v = device.GetBuiltinParamValues().Vector(kBuiltinVectorCameraWorldClipPlanes0 + i);
        return Vector4f(v.x, v.y, v.z, v.w);
    }
    // What drawing with other matrices leaves behind.
    void DrawElsewhere()
    {
        Matrix4x4f other;
        other.MakeScale(Vector3f(3.0f, 3.0f, 3.0f));
        device.LoadCameraMatrix(other);
        device.LoadProjMatrix(other);
        device.LoadObjectMatrix(other);
        UpdateCameraClipPlanes(device);
        device.calls.clear();
    }
    RecordingGfxDevice device;
};

TEST_F(MatrixSaverTest, RestoresProjectionThenViewThenWorldAndTheClipPlanesLast)
{
    {
        MatrixStateSaver saver(device);
        DrawElsewhere();
    }
    const std::vector<std::string> loads = {"LoadProjMatrix", "LoadCameraMatrix", "LoadObjectMatrix",
                                            "FetchApiProjMatrix", "FetchCameraMatrix"};
    EXPECT_EQ(device.calls, loads);
    EXPECT_FLOAT_EQ(device.FetchCameraMatrix().Get(0, 3), 2.0f);
    // Planes of identity projection times the restored view (x shifted by 2).
    EXPECT_EQ(ClipPlane(0), Vector4f(1.0f, 0.0f, 0.0f, 3.0f));
    EXPECT_EQ(ClipPlane(1), Vector4f(-1.0f, 0.0f, 0.0f, -1.0f));
}

TEST_F(MatrixSaverTest, TheViewProjectionSaverLeavesTheWorldAlone)
{
    {
        ViewProjectionSaver saver(device);
        DrawElsewhere();
    }
    EXPECT_EQ(device.CountOf("LoadObjectMatrix"), 0u);
    EXPECT_EQ(device.CountOf("LoadProjMatrix"), 1u);
    EXPECT_FLOAT_EQ(device.FetchObjectMatrix().Get(0, 0), 3.0f);
    EXPECT_EQ(ClipPlane(0), Vector4f(1.0f, 0.0f, 0.0f, 3.0f));
}

TEST(CameraUtils, TheClipPlaneSlotsAreTheNamedBuiltins)
{
    const bool built = BuiltinParamNames::IsBuilt();
    if (!built)
        BuiltinParamNames::Init();
    for (int i = 0; i < kClipPlaneCount; ++i)
        EXPECT_EQ(std::string(BuiltinVectorName(kBuiltinVectorCameraWorldClipPlanes0 + i)),
                  "olvex_CameraWorldClipPlanes" + std::to_string(i));
    if (!built)
        BuiltinParamNames::Cleanup();
}
} // namespace
