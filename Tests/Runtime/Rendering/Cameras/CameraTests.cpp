// The camera: its invariants after load, the old field name, pixel rects on the screen and on
// render-texture targets, which cameras are valid to render, cached matrices, and the
// conversions between world, viewport and screen space.

#include "Runtime/Persistence/ObjectCopies.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
using CameraTest = CameraWorldTest;

Camera* NewUnregisteredCamera() { return NewEngineObject<Camera>(0, kMemBaseObject); }

TEST_F(CameraTest, LoadingKeepsNearFarAndRenderingPathInRange)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        float nearClip, farClip;
        int path;
        float expectNear, expectFar;
        int expectPath;
    };
    const Case cases[] = {
        {"perspective near 0", false, 0.0f, 1000.0f, 1, 0.01f, 1000.0f, 1},
        {"far within 0.01 of near", false, 0.01f, 0.005f, 1, 0.01f, 0.02f, 1},
        {"orthographic near 0 stays", true, 0.0f, 10.0f, 0, 0.0f, 10.0f, 0},
        {"path 7", false, 0.3f, 1000.0f, 7, 0.3f, 1000.0f, 3},
        {"path -5", false, 0.3f, 1000.0f, -5, 0.3f, 1000.0f, -1},
    };
    for (const Case& c : cases)
    {
        Camera* stored = NewUnregisteredCamera();
        stored->SetOrthographic(c.orthographic);
        stored->SetNear(c.nearClip);
        stored->SetFar(c.farClip);
        stored->SetRenderingPathSetting(c.path);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        WriteObjectToVector(*stored, bytes, 0);
        Camera* loaded = NewUnregisteredCamera();
        ReadObjectFromVector(*loaded, bytes, 0);
        loaded->CheckConsistency(); // the loader's step after reading
        EXPECT_FLOAT_EQ(loaded->GetNear(), c.expectNear) << c.name;
        EXPECT_FLOAT_EQ(loaded->GetFar(), c.expectFar) << c.name;
        EXPECT_EQ(loaded->GetRenderingPathSetting(), c.expectPath) << c.name;
        DestroyObjectNow(stored);
        DestroyObjectNow(loaded);
    }
}

// A camera stored before the orthographic flag got its current name.
struct OldCameraLayout
{
    float nearClip = 0.5f;
    bool orthographic = true;
    float orthographicSize = 7.0f;
    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nearClip, "near clip plane");
        transfer.Transfer(orthographic, "is ortho graphic");
        transfer.Align();
        transfer.Transfer(orthographicSize, "orthographic size");
    }
};

TEST_F(CameraTest, TheOldOrthographicNameReadsIntoOrthographic)
{
    OldCameraLayout old;
    Camera* camera = NewUnregisteredCamera();
    ASSERT_FALSE(camera->GetOrthographic());
    Convert(old, *camera);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 7.0f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.5f);
    DestroyObjectNow(camera);
}

TEST_F(CameraTest, ThePixelRectIsTheViewportOnTheTargetClippedToIt)
{
    struct Case
    {
        const char* name;
        Rectf viewport;
        int textureWidth, textureHeight; // 0: the screen (1024 x 768)
        Rectf expected;
    };
    const Case cases[] = {
        {"right half of the screen", {0.5f, 0.0f, 1.0f, 1.0f}, 0, 0, {512.0f, 0.0f, 512.0f, 768.0f}},
        {"left edge outside", {-0.25f, 0.0f, 0.5f, 1.0f}, 0, 0, {0.0f, 0.0f, 256.0f, 768.0f}},
        {"wholly outside", {1.5f, 0.0f, 0.5f, 1.0f}, 0, 0, {1536.0f, 0.0f, 0.0f, 768.0f}},
        {"a render texture's size", {0.0f, 0.5f, 1.0f, 0.5f}, 256, 128, {0.0f, 64.0f, 256.0f, 64.0f}},
    };
    for (const Case& c : cases)
    {
        Camera* camera = AddCamera();
        if (c.textureWidth != 0)
            camera->SetTargetTexture(AddTexture(c.textureWidth, c.textureHeight));
        camera->SetViewportRect(c.viewport);
        EXPECT_EQ(camera->PixelRect(), c.expected) << c.name;
    }
}

TEST_F(CameraTest, TheAspectFollowsThePixelRectUntilItIsSetExplicitly)
{
    Camera* fresh = static_cast<Camera*>(CreateObjectOfClass(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_FLOAT_EQ(fresh->GetAspect(), 1.0f) << "a new camera before it is loaded or added";
    fresh->AwakeAfterLoad(0);
    EXPECT_FLOAT_EQ(fresh->GetAspect(), 1024.0f / 768.0f) << "loading computes it";
    DestroyObjectNow(fresh);

    Camera* camera = AddCamera();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1024.0f / 768.0f);
    camera->SetViewportRect(Rectf{0.0f, 0.0f, 0.5f, 1.0f});
    EXPECT_FLOAT_EQ(camera->GetAspect(), 512.0f / 768.0f);
    camera->SetAspect(2.0f);
    camera->SetViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f) << "explicit aspects stay";
    screen.height = 0;
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f) << "a pixel rect of height 0";
}

TEST_F(CameraTest, OnlyUsableViewportsAndProjectionsAreValidToRender)
{
    struct Case
    {
        const char* name;
        Rectf viewport;
        bool orthographic;
        float nearClip, farClip, fieldOfView, size;
        bool valid;
    };
    const Case cases[] = {
        {"whole screen", {0, 0, 1, 1}, false, 0.3f, 1000.0f, 60.0f, 5.0f, true},
        {"x at 1", {1.0f, 0.0f, 0.5f, 1.0f}, false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"ends at 0", {-1.0f, 0.0f, 1.0f, 1.0f}, false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"zero width", {0, 0, 1e-6f, 1}, false, 0.3f, 1000.0f, 60.0f, 5.0f, false},
        {"reversed clip range", {0, 0, 1, 1}, false, 10.0f, 10.0f, 60.0f, 5.0f, false},
        {"perspective near 0", {0, 0, 1, 1}, false, 0.0f, 10.0f, 60.0f, 5.0f, false},
        {"orthographic near 0", {0, 0, 1, 1}, true, 0.0f, 10.0f, 60.0f, 5.0f, true},
        {"no field of view", {0, 0, 1, 1}, false, 0.3f, 10.0f, 0.0f, 5.0f, false},
        {"no orthographic size", {0, 0, 1, 1}, true, 0.3f, 10.0f, 60.0f, 0.0f, false},
    };
    Camera* camera = NewUnregisteredCamera();
    for (const Case& c : cases)
    {
        camera->SetViewportRect(c.viewport);
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearClip);
        camera->SetFar(c.farClip);
        camera->SetFieldOfView(c.fieldOfView);
        camera->SetOrthographicSize(c.size);
        EXPECT_EQ(camera->IsValidToRender(), c.valid) << c.name;
    }
    DestroyObjectNow(camera);
}

TEST_F(CameraTest, TheViewFollowsTheTransformAndExplicitMatricesStay)
{
    Camera* camera = AddCamera(0.0f, Vector3f(0.0f, 0.0f, -10.0f));
    // Camera space looks down -z while the camera looks down its +z: the origin is 10 in front.
    const Matrix4x4f& view = camera->WorldToCameraMatrix();
    EXPECT_FLOAT_EQ(view.Get(2, 3), -10.0f);
    static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform())->SetLocalPosition(Vector3f(0, 0, -20.0f));
    EXPECT_FLOAT_EQ(camera->WorldToCameraMatrix().Get(2, 3), -20.0f) << "the transform change marks the view dirty";

    const float before = camera->ProjectionMatrix().Get(1, 1);
    camera->SetFieldOfView(90.0f);
    EXPECT_NE(camera->ProjectionMatrix().Get(1, 1), before);
    Matrix4x4f explicitProjection;
    explicitProjection.MakePerspective(40.0f, 1.0f, 2.0f, 50.0f);
    camera->SetProjectionMatrix(explicitProjection);
    camera->SetFieldOfView(10.0f);
    EXPECT_EQ(camera->ProjectionMatrix().Get(1, 1), explicitProjection.Get(1, 1)) << "explicit is never rebuilt";
    EXPECT_NEAR(camera->ProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera->ProjectionFar(), 50.0f, 1e-2f);
    EXPECT_FALSE(camera->IsCullingProjectionImplicit()) << "a plain projection also stands for culling";
}

TEST_F(CameraTest, AnObliqueProjectionLeavesTheCullingProjectionImplicit)
{
    Camera* camera = AddCamera();
    Matrix4x4f oblique;
    oblique.MakePerspective(60.0f, 1.0f, 1.0f, 100.0f);
    oblique.Get(2, 0) = 0.25f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_FALSE(camera->IsProjectionImplicit());
    EXPECT_TRUE(camera->IsCullingProjectionImplicit());
    EXPECT_FLOAT_EQ(camera->ProjectionNear(), camera->GetNear()) << "not diagonal: the stored planes";
}

TEST_F(CameraTest, WorldAndScreenConversionsRoundTrip)
{
    Camera* camera = AddCamera(0.0f, Vector3f(1.0f, 2.0f, -10.0f));
    EXPECT_EQ(camera->WorldToScreenPoint(Vector3f(1.0f, 2.0f, -10.0f)), Vector3f(0.0f, 0.0f, 0.0f))
        << "the camera's own position lies in its plane";
    const Vector3f ahead = camera->WorldToScreenPoint(Vector3f(1.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(ahead.x, 512.0f);
    EXPECT_FLOAT_EQ(ahead.y, 384.0f);
    EXPECT_FLOAT_EQ(ahead.z, 10.0f);
    const Vector3f world = camera->ScreenToWorldPoint(Vector3f(700.0f, 100.0f, 25.0f));
    const Vector3f back = camera->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, 700.0f, 1e-2f);
    EXPECT_NEAR(back.y, 100.0f, 1e-2f);
    EXPECT_NEAR(back.z, 25.0f, 1e-3f);
    EXPECT_EQ(camera->ScreenToViewportPoint(Vector3f(0.0f, 0.0f, 3.0f)), Vector3f(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(camera->ScreenToViewportPoint(Vector3f(1024.0f, 768.0f, 3.0f)), Vector3f(1.0f, 1.0f, 3.0f));
    const Vector3f center = camera->ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 4.0f));
    EXPECT_NEAR(center.x, 1.0f, 1e-4f);
    EXPECT_NEAR(center.y, 2.0f, 1e-4f);
    EXPECT_NEAR(center.z, -6.0f, 1e-4f);
    const Vector3f viewport = camera->WorldToViewportPoint(Vector3f(1.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(viewport.x, 0.5f);
    EXPECT_FLOAT_EQ(viewport.y, 0.5f);
}

TEST_F(CameraTest, RaysOfAPerspectiveCameraFanOutAndOrthographicOnesAreParallel)
{
    Camera* camera = AddCamera(0.0f, Vector3f(0.0f, 0.0f, -10.0f));
    const Ray3f centre = camera->ScreenPointToRay(512.0f, 384.0f);
    EXPECT_NEAR(centre.direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(centre.origin.z, -10.0f + camera->GetNear(), 1e-4f);
    const Ray3f corner = camera->ScreenPointToRay(0.0f, 0.0f);
    EXPECT_LT(corner.direction.x, 0.0f);
    EXPECT_NEAR(Magnitude(corner.direction), 1.0f, 1e-5f);

    camera->SetOrthographic(true);
    const Ray3f a = camera->ScreenPointToRay(0.0f, 0.0f);
    const Ray3f b = camera->ScreenPointToRay(1000.0f, 700.0f);
    EXPECT_EQ(a.direction, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(b.direction, a.direction);
    EXPECT_NEAR(a.origin.z, -10.0f + camera->GetNear(), 1e-4f) << "origins lie on the near plane";
    EXPECT_NEAR(b.origin.z, a.origin.z, 1e-4f);
    EXPECT_LT(a.origin.x, b.origin.x);
}

TEST_F(CameraTest, ACameraOnADisplayThePlatformLacksIsDisabledWhenEnabled)
{
    GameObject& go = CreateGameObjectWithComponents("second display", "Transform", nullptr);
    objects.push_back(&go);
    Camera* camera = NewEngineObject<Camera>(0, kMemBaseObject);
    camera->SetTargetDisplay(1);
    go.AppendComponentNoNotify(camera);
    camera->AwakeAfterLoad(0);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_TRUE(OnScreen().empty());
}
} // namespace

namespace
{
using CameraMatricesTest = CameraWorldTest;

bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4f * (1.0f + std::fabs(b[i])))
            return false;
    return true;
}

TEST_F(CameraMatricesTest, AnotherNearPlaneKeepsTheFrustumShapeForImplicitAndExplicitProjections)
{
    Camera* camera = AddCamera();
    camera->SetAspect(1.5f);
    Matrix4x4f expected;
    expected.MakePerspective(60.0f, 1.5f, 2.0f, 1000.0f);
    EXPECT_TRUE(NearlyEqual(camera->ProjectionWithNear(2.0f), expected)) << "implicit";

    // An explicit projection of another near plane: the frustum is scaled to the new one.
    Matrix4x4f explicitProjection;
    explicitProjection.MakePerspective(60.0f, 1.5f, 1.0f, 1000.0f);
    camera->SetProjectionMatrix(explicitProjection);
    EXPECT_TRUE(NearlyEqual(camera->ProjectionWithNear(2.0f), expected)) << "explicit";
}

// The camera-to-world matrix is kept between frames: every change of the view is seen by the next
// read, whether it came from the transform, an explicit view or restored matrices.
TEST_F(CameraMatricesTest, TheKeptCameraToWorldFollowsEveryChangeOfTheView)
{
    Matrix4x4f explicitView;
    explicitView.MakeScale(Vector3f(2.0f, 2.0f, 2.0f));
    struct Case
    {
        const char* name;
        void (*change)(Camera& camera, const Matrix4x4f& explicitView, const CameraMatricesState& saved);
    };
    const Case cases[] = {
        {"the transform moved",
         [](Camera& camera, const Matrix4x4f&, const CameraMatricesState&) {
             static_cast<Transform*>(camera.GetGameObjectPtr()->FindTransform())
                 ->SetLocalPosition(Vector3f(3.0f, -4.0f, 5.0f));
         }},
        {"an explicit view",
         [](Camera& camera, const Matrix4x4f& view, const CameraMatricesState&) { camera.SetWorldToCameraMatrix(view); }},
        {"matrices restored to the implicit view",
         [](Camera& camera, const Matrix4x4f& view, const CameraMatricesState& saved) {
             camera.SetWorldToCameraMatrix(view);
             (void)camera.CameraToWorldMatrix();
             camera.RestoreMatrices(saved);
         }},
        {"matrices restored to another explicit view",
         [](Camera& camera, const Matrix4x4f& view, const CameraMatricesState&) {
             camera.SetWorldToCameraMatrix(view);
             CameraMatricesState explicitState;
             camera.SaveMatrices(explicitState);
             Matrix4x4f other = view;
             other.Get(0, 3) = 7.0f;
             camera.SetWorldToCameraMatrix(other);
             (void)camera.CameraToWorldMatrix();
             camera.RestoreMatrices(explicitState);
         }},
    };
    for (const Case& c : cases)
    {
        Camera* camera = AddCamera(0.0f, Vector3f(1.0f, 2.0f, 3.0f));
        CameraMatricesState saved;
        camera->SaveMatrices(saved);
        (void)camera->CameraToWorldMatrix(); // kept from here on
        c.change(*camera, explicitView, saved);
        Matrix4x4f expected;
        InvertMatrix4x4General(&camera->WorldToCameraMatrix(), &expected);
        EXPECT_TRUE(NearlyEqual(camera->CameraToWorldMatrix(), expected)) << c.name;
    }
}

TEST_F(CameraMatricesTest, RestoringSavedMatricesBringsBackImplicitOnesRebuiltFromTheSettings)
{
    Camera* camera = AddCamera();
    CameraMatricesState saved;
    camera->SaveMatrices(saved);
    Matrix4x4f lightView;
    lightView.MakeScale(Vector3f(2.0f, 2.0f, 2.0f));
    camera->SetWorldToCameraMatrix(lightView);
    camera->SetProjectionMatrix(lightView);
    EXPECT_EQ(camera->WorldToClipMatrix().Get(0, 0), 4.0f);
    camera->RestoreMatrices(saved);
    EXPECT_TRUE(camera->IsProjectionImplicit());
    camera->SetFieldOfView(90.0f);
    Matrix4x4f expected;
    expected.MakePerspective(90.0f, camera->GetAspect(), camera->GetNear(), camera->GetFar());
    EXPECT_TRUE(NearlyEqual(camera->ProjectionMatrix(), expected));
    EXPECT_FLOAT_EQ(camera->WorldToCameraMatrix().Get(2, 2), -1.0f) << "the view follows the transform again";
}
} // namespace

namespace
{
using CameraStoredForm = CameraWorldTest;

TEST_F(CameraStoredForm, FieldsFollowTheBehaviourInFileOrderWithTheirTypesAndFlags)
{
    Camera* camera = NewUnregisteredCamera();
    TypeTree tree;
    GenerateTypeTree(*camera, tree, 0);
    EXPECT_STREQ(tree.Root().GetName(), "Base");
    EXPECT_STREQ(tree.Root().GetTypeName(), "Camera");
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
    };
    const Field fields[] = {
        {"m_ClearFlags", "unsigned int", 2048},   {"m_BackGroundColor", "ColorRGBA", 2048 | 0x200000},
        {"m_NormalizedViewPortRect", "Rectf", 0}, {"near clip plane", "float", 0},
        {"far clip plane", "float", 0},           {"field of view", "float", 2048},
        {"orthographic", "bool", 0},              {"orthographic size", "float", 0},
        {"m_Depth", "float", 0},                  {"m_CullingMask", "BitField", 0},
        {"m_RenderingPath", "int", 0},            {"m_TargetTexture", "PPtr<RenderTexture>", 0},
        {"m_TargetDisplay", "unsigned int", 0},   {"m_TargetEye", "int", 0},
        {"m_HDR", "bool", 0},                     {"m_OcclusionCulling", "bool", 0},
        {"m_StereoConvergence", "float", 0},      {"m_StereoSeparation", "float", 0},
        {"m_StereoMirrorMode", "bool", 0},
    };
    TypeTreeIterator node = tree.Root().FirstChild();
    while (!node.IsNull() && std::strcmp(node.GetName(), "m_ClearFlags") != 0)
        node = node.NextSibling(); // the Behaviour's fields come first
    for (const Field& f : fields)
    {
        ASSERT_FALSE(node.IsNull()) << f.name;
        EXPECT_STREQ(node.GetName(), f.name);
        EXPECT_STREQ(node.GetTypeName(), f.type) << f.name;
        // The alignment bit (0x4000) after the bools is the stream's, not the field's.
        EXPECT_EQ(node.GetNode().m_MetaFlag & ~0x4000u, f.metaFlags) << f.name;
        node = node.NextSibling();
    }
    EXPECT_TRUE(node.IsNull()) << "nothing after the stereo fields";
    for (const char* aligned : {"orthographic", "m_OcclusionCulling"})
        EXPECT_NE(tree.Root().FindChildByPath(aligned).GetNode().m_MetaFlag & 0x4000u, 0u) << aligned;
    EXPECT_EQ(tree.Root().FindChildByPath("m_CullingMask").FirstChild().GetNode().m_MetaFlag, 0x400001u);
    DestroyObjectNow(camera);
}
} // namespace
