// The camera's cull and render steps: path fall-backs, clear masks and colours, the depth-buffer
// built-ins, the camera matrices given to shaders, the culling description, re-entry of culling and rendering, the cube render's
// argument checks, the player loop's camera pass and the clear seen in Mesa's pixels.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Device/GfxPlayerLoopDevice.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Services/Math/Matrix.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
// The rows name the path numbers: 0 vertex-lit, 1 forward, 2 legacy deferred, 3 deferred shading;
// -1 takes the player setting. A deferred path that lacks one need becomes 1 at once: with setting
// 3 on a device that has only the legacy path, the result is 1 and not 2. Paths 0 and 1 have no
// needs, so the first two rows keep theirs with everything switched off.
TEST(CameraRenderDecisions, DeferredPathsFallBackToForwardWhenANeedIsMissing)
{
    struct Case
    {
        const char* name;
        RenderPathQuery query;
        int expected;
    };
    auto query = [](int setting, bool legacy, bool shading, bool ortho, bool rt, bool oblique) {
        RenderPathQuery q;
        q.cameraSetting = setting;
        // Fixed at 0, so the row with setting -1 gives 0 only if the player setting was read; both
        // deferred capabilities are on in that row and must not draw it away.
        q.playerSetting = 0;
        q.deviceHasLegacyDeferred = legacy;
        q.deviceHasDeferredShading = shading;
        q.orthographic = ortho;
        q.canCreateRenderTextures = rt;
        q.obliqueProjection = oblique;
        return q;
    };
    const Case cases[] = {
        {"vertex-lit kept", query(0, false, false, true, false, true), 0},
        {"forward kept", query(1, false, false, false, false, false), 1},
        {"from the player settings", query(-1, true, true, false, true, false), 0},
        {"deferred shading without device support", query(3, true, false, false, true, false), 1},
        {"deferred shading with everything", query(3, false, true, false, true, false), 3},
        {"legacy deferred with everything", query(2, true, false, false, true, false), 2},
        {"legacy deferred, orthographic", query(2, true, true, true, true, false), 1},
        {"legacy deferred, no render textures", query(2, true, true, false, false, false), 1},
        {"deferred shading, oblique projection", query(3, true, true, false, true, true), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRenderingPath(c.query), c.expected) << c.name;
}

// The camera switch and the device format are needed on every path. Beyond that, anti-aliasing
// counts only for forward, and the device's permission only for deferred shading: 4 samples turn
// HDR off on path 1 but not on path 2, nor on path 3 when permission is there.
TEST(CameraRenderDecisions, HdrNeedsTheFormatAndNoForwardAntiAliasing)
{
    struct Case
    {
        const char* name;
        bool camera, format, deferredHdr;
        int path, antiAliasing;
        bool expected;
    };
    const Case cases[] = {
        {"forward without anti-aliasing", true, true, false, 1, 0, true},
        {"forward with anti-aliasing 4", true, true, false, 1, 4, false},
        {"legacy deferred with anti-aliasing 4", true, true, false, 2, 4, true},
        {"deferred shading without device permission", true, true, false, 3, 0, false},
        {"deferred shading with it", true, true, true, 3, 4, true},
        {"no HDR format", true, false, true, 1, 0, false},
        {"camera switch off", false, true, true, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        HdrQuery query;
        query.cameraHdr = c.camera;
        query.deviceHasHdrRenderTexture = c.format;
        query.deviceHdrWithDeferredShading = c.deferredHdr;
        query.renderingPath = c.path;
        query.qualityAntiAliasing = c.antiAliasing;
        EXPECT_EQ(CameraUsesHdr(query), c.expected) << c.name;
    }
}

TEST(CameraRenderDecisions, ClearMaskFollowsClearFlagsAndTheColourOnlySwitch)
{
    struct Case
    {
        int flags;
        int all, colorOnly;
    };
    // Bit 1 of the mask is the colour, and the colour-only switch keeps just that bit: 7 becomes
    // 1, while 6 (flags 3) becomes 0, so nothing is cleared. Flags outside 1 to 4, here 0 and 9,
    // are treated like 1 and 2 and clear everything.
    const Case cases[] = {{1, 7, 1}, {2, 7, 1}, {3, 6, 0}, {4, 0, 0}, {0, 7, 1}, {9, 7, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(CameraClearMask(c.flags, false), c.all) << c.flags;
        EXPECT_EQ(CameraClearMask(c.flags, true), c.colorOnly) << c.flags;
    }
}

TEST(CameraRenderDecisions, BackgroundIsLinearizedOnlyInLinearSpace)
{
    struct Case
    {
        float in, linear;
    };
    // One value for each part of the curve: 0.04 and the boundary 0.04045 are divided by 12.92,
    // 0.5 takes the sRGB power segment, and 1.5 lies above the sRGB range and uses a plain power
    // of 2.2. The value 1 maps to itself.
    const Case cases[] = {
        {0.5f, 0.21404114f}, {0.04f, 0.04f / 12.92f}, {0.04045f, 0.04045f / 12.92f}, {1.5f, std::pow(1.5f, 2.2f)},
        {1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA linear = CameraClearColor(ColorRGBA{c.in, c.in, c.in, 0.25f}, true);
        EXPECT_NEAR(linear.r, c.linear, 1e-5f) << c.in;
        EXPECT_NEAR(linear.b, c.linear, 1e-5f) << c.in;
        EXPECT_EQ(linear.a, 0.25f) << "alpha is never converted";
        // Compared exactly: outside linear space the colour is passed through and not calculated.
        EXPECT_EQ(CameraClearColor(ColorRGBA{c.in, c.in, c.in, 0.25f}, false).g, c.in);
    }
}

TEST(CameraRenderDecisions, ZBufferParamsFromNearAndFar)
{
    const Vector4f z = CameraZBufferParams(0.3f, 1000.0f);
    // With far / near = 3333.33 the values are x = 1 - far / near, y = far / near, and the same
    // two divided by far: -3332.33 / 1000 = -3.33233 and 3333.33 / 1000 = 3.33333.
    EXPECT_NEAR(z.x, -3332.33f, 0.01f);
    EXPECT_NEAR(z.y, 3333.33f, 0.01f);
    EXPECT_NEAR(z.z, -3.33233f, 1e-4f);
    EXPECT_NEAR(z.w, 3.33333f, 1e-4f);
    // Degenerate planes do not divide by zero.
    const Vector4f zero = CameraZBufferParams(0.0f, 0.0f);
    // These are the values for a ratio taken as 0: x = 1 - 0 and y = 0. For z and w it is enough
    // that they are finite numbers.
    EXPECT_EQ(zero.x, 1.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_TRUE(std::isfinite(zero.z) && std::isfinite(zero.w));
}

TEST(CameraRenderDecisions, CubeFacesAreRotations)
{
    for (int face = 0; face < 6; ++face)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
            {
                // The product of two rows has to be 1 for a row with itself and 0 for two
                // different rows. The comparison is exact, so no entry may bring in a rounding
                // error.
                float dot = 0.0f;
                for (int k = 0; k < 3; ++k)
                    dot += kCubeFaceRotations[face][a][k] * kCubeFaceRotations[face][b][k];
                EXPECT_EQ(dot, a == b ? 1.0f : 0.0f) << face;
            }
    // Face 0 looks along world +x: the view's third row (towards the viewer) is -x.
    EXPECT_EQ(kCubeFaceRotations[0][2][0], -1.0f);
}

// What the player loop's camera pass needs for a frame: the build settings in their slot, the
// property names, a device on Mesa and the loop's face of it.
struct CameraFrameScope
{
    // Declared as the first member on purpose: members are built in order and destroyed in
    // reverse, so the manager slot and the property names are ready before the device is made, and
    // the slot is emptied only after the device is gone.
    struct Settings
    {
        Settings()
        {
            // `manager` is a member, so it is already built when this body runs, and it is still
            // alive when the destructor empties the slot.
            SetGameManagerAt(10, &manager);
            FastPropertyName::StaticInitialize();
        }
        ~Settings() { SetGameManagerAt(10, nullptr); }
        GlobalGameManager manager{0, kCreateObjectDefault};
    } settings;
    GlesTest::DeviceScope scope{3};
    GfxPlayerLoopDevice device{nullptr};
};

class CameraRenderTest : public CameraRenderWorldTest
{
protected:
    void TearDown() override
    {
        // The base class destroys only the game objects made by `AddCamera`; textures, shaders and
        // the like that a test makes have to be put in `extra` to be destroyed.
        for (Object* object : extra)
            DestroyObjectImmediateChecked(object, 0);
        CameraRenderWorldTest::TearDown();
    }
    std::vector<Object*> extra;
};

TEST_F(CameraRenderTest, CullingDescribesTheCameraWithPlanesThroughItsPosition)
{
    Camera* camera = AddCamera(0.0f, Vector3f(0.0f, 0.0f, 5.0f));
    camera->SetNear(0.5f);
    camera->SetFar(20.0f);
    camera->SetCullingMask(0x0F);
    CullingParameters parameters;
    // The parameters object is filled straight from the camera, without a cull, so the numbers
    // below depend on the camera's settings alone.
    FillCullingParameters(*camera, kCullLights | kCullOcclusion, parameters);
    EXPECT_EQ(parameters.camera, camera);
    EXPECT_EQ(parameters.cameraInstanceID, camera->GetInstanceID());
    EXPECT_EQ(parameters.flags, kCullLights | kCullOcclusion);
    EXPECT_EQ(parameters.cullingMask, 0x0Fu);
    EXPECT_EQ(parameters.renderingPath, 1);
    // Looking along the transform's +z from z = 5: near at z = 5.5, far at z = 25.
    struct Point
    {
        float z;
        bool insideNear, insideFar;
    };
    // Points just on either side of the two planes. Each plane is judged by itself, so 5.4 is
    // outside the near plane and still inside the far one.
    const Point points[] = {{5.4f, false, true}, {5.6f, true, true}, {24.9f, true, true}, {25.1f, true, false}};
    for (const Point& p : points)
    {
        const Vector3f at(0.0f, 0.0f, p.z);
        // The normals point into the view volume: a distance of zero or more is inside. Index 4 is
        // the near plane and index 5 the far plane.
        EXPECT_EQ(parameters.planes[4].SignedDistance(at) >= 0.0f, p.insideNear) << p.z;
        EXPECT_EQ(parameters.planes[5].SignedDistance(at) >= 0.0f, p.insideFar) << p.z;
    }
    // The side planes come from the clip matrix: a point far off to the side is outside one.
    const Vector3f aside(100.0f, 0.0f, 0.0f);
    bool outside = false;
    // One of the four side planes is enough to rule the point out; which one depends on the order
    // they are taken from the matrix, so the test does not name it.
    for (int i = 0; i < 4; ++i)
        outside = outside || parameters.planes[i].SignedDistance(aside) < 0.0f;
    EXPECT_TRUE(outside);
}

TEST_F(CameraRenderTest, ACameraThatFollowsTheSettingsTakesTheMobileRenderingPath)
{
    Camera* camera = AddCamera();
    PlayerSettings settings(0, kCreateObjectDefault);
    // The two settings differ, so the result shows which of them was read.
    settings.m_RenderingPath = 1;       // forward on other players
    settings.m_MobileRenderingPath = 0; // vertex-lit on this one
    Object* saved = GetGameManagerAt(0);
    // The settings object is on the stack, so the former occupant of the slot is saved beforehand
    // and put back before the test returns.
    SetGameManagerAt(0, &settings);
    camera->SetRenderingPathSetting(kRenderPathFromSettings);
    EXPECT_EQ(CameraRenderingPath(*camera), 0);
    camera->SetRenderingPathSetting(1);
    EXPECT_EQ(CameraRenderingPath(*camera), 1) << "a camera's own path stays its own";
    SetGameManagerAt(0, saved);
}

TEST_F(CameraRenderTest, ReenteringCullOrRenderIsReportedAndDoesNothing)
{
    Camera* camera = AddCamera();
    // The hooks below are lambdas without captures, so what they need has to be static, and is set
    // again each time the test runs.
    static Camera* s_Camera;
    static int s_Cull, s_Render;
    s_Camera = camera;
    s_Cull = s_Render = 0;
    // Each hook calls its own step again, but only on its first run. If the guard failed, the
    // inner call would reach the hook and the counter would read 2 instead of 1.
    GetCameraHooks() = CameraHooks{[](Camera& c, void* out) {
                                       if (++s_Cull == 1)
                                           s_Camera->Cull(out);
                                       (void)c;
                                   },
                                   [](Camera& c, void* out, int flags) {
                                       if (++s_Render == 1)
                                           s_Camera->Render(out, flags);
                                       (void)c;
                                   }};
    LogCapture capture;
    camera->Cull(nullptr);
    camera->Render(nullptr, 2);
    EXPECT_EQ(s_Cull, 1);
    EXPECT_EQ(s_Render, 1);
    const std::vector<CapturedLine> lines = capture.Lines();
    // One line from each step, in the order of the calls: the inner cull and the inner render are
    // each reported exactly once.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("Recursive culling with the same camera is not possible."), std::string::npos);
    EXPECT_NE(lines[1].text.find("Attempting to render from a camera that is currently rendering. Create a copy of "
                                 "the camera (Camera.CopyFrom) if you wish to do this."),
              std::string::npos);
    // Both flags are down again: a later frame culls and renders normally.
    capture.Clear();
    // The counters are already at 1, so the hooks do not nest this time and each goes up by one.
    camera->Cull(nullptr);
    camera->Render(nullptr, 2);
    EXPECT_EQ(s_Cull, 2);
    EXPECT_EQ(s_Render, 2);
    EXPECT_FALSE(camera->IsCulling());
    EXPECT_FALSE(camera->IsRendering());
}

TEST_F(CameraRenderTest, CubeRenderChecksItsTargetFirst)
{
    Camera* camera = AddCamera();
    static int s_Rendered;
    s_Rendered = 0;
    // Counts the draws. None of the cases below may get that far, including the one that succeeds.
    SetCameraRenderLoopEntry([](Camera&, CullOutput&, int) { ++s_Rendered; });
    Cubemap* readable = NewEngineObject<Cubemap>(4, kMemBaseObject);
    Cubemap* locked = NewEngineObject<Cubemap>(4, kMemBaseObject);
    locked->SetIsReadable(false);
    Cubemap* wrongFormat = NewEngineObject<Cubemap>(4, kMemBaseObject);
    ASSERT_TRUE(wrongFormat->InitTexture(16, 16, kTexFormatAlpha8, 0, 6, 1, nullptr));
    extra = {readable, locked, wrongFormat};
    struct Case
    {
        const char* name;
        InstanceID target;
        int mask;
        bool result;
        const char* message; // exact text, empty for none
    };
    // An empty mask is a success with nothing to do, while the other rows fail with one message
    // each. The last row passes the id of an existing object that is not a texture, so it is not
    // enough that the id can be found.
    const Case cases[] = {
        {"mask 0 draws nothing", readable->GetInstanceID(), 0, true, ""},
        {"not readable", locked->GetInstanceID(), 0x3F, false,
         "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {"wrong format", wrongFormat->GetInstanceID(), 1, false, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {"not a texture", camera->GetInstanceID(), 1, false, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_EQ(RenderCameraToCubemap(*camera, c.target, c.mask), c.result);
        const std::vector<CapturedLine> lines = capture.Lines();
        if (c.message[0] == '\0')
            EXPECT_TRUE(lines.empty()) << capture.All();
        else
        {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].text.find(c.message), std::string::npos) << lines[0].text;
        }
        EXPECT_EQ(s_Rendered, 0);
    }
    // Neither the refused calls nor the empty one may leave the camera's field of view changed.
    EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
}

TEST_F(CameraRenderTest, TheFrameRendersCamerasAndAPausedFrameOnlyDropsIntermediateRenderers)
{
    Camera* onScreen = AddCamera();
    Camera* offScreen = AddCamera(-1.0f);
    // With a target the camera belongs to the off-screen pass, so it is expected ahead of the
    // screen camera in the lists below.
    offScreen->SetTargetTexture(AddTexture(32, 32));
    static std::vector<InstanceID> s_Rendered;
    static int s_Cleared;
    s_Rendered.clear();
    s_Cleared = 0;
    // Stands in for the render loop, so only the steps around it run. The checks inside confirm
    // that the cull was done before and that the forward path was chosen.
    SetCameraRenderLoopEntry([](Camera& camera, CullOutput& output, int path) {
        EXPECT_EQ(output.culled, 1);
        EXPECT_EQ(path, 1);
        s_Rendered.push_back(camera.GetInstanceID());
    });
    GetCameraRegistryHooks().clearIntermediateRenderers = [](Camera&) { ++s_Cleared; };
    CameraFrameScope frame;
    ASSERT_TRUE(frame.scope.created);
    GfxPlayerLoopDevice& device = frame.device;
    struct Case
    {
        int pause;
        std::vector<InstanceID> rendered;
        int cleared;
    };
    // The count of 2 has two different sources: in the first two rows each of the two cameras
    // clears its own while rendering, and in the paused row the registry goes over both cameras
    // although neither is rendered. A partly paused player still renders.
    const Case cases[] = {
        {kPlayerRunning, {offScreen->GetInstanceID(), onScreen->GetInstanceID()}, 2},
        {kPlayerPartlyPaused, {offScreen->GetInstanceID(), onScreen->GetInstanceID()}, 2},
        {kPlayerPaused, {}, 2},
    };
    for (const Case& c : cases)
    {
        SetPlayerPause(c.pause);
        ASSERT_EQ(GetPlayerPause(), c.pause);
        s_Rendered.clear();
        s_Cleared = 0;
        device.RenderCameras();
        EXPECT_EQ(s_Rendered, c.rendered) << c.pause;
        // Each rendered camera drops its own; a paused frame drops every camera's.
        EXPECT_EQ(s_Cleared, c.cleared) << c.pause;
    }
    // The pause state belongs to the process and not to the fixture, so it is put back by hand for
    // the tests that follow.
    SetPlayerPause(kPlayerRunning);
    GetCameraRegistryHooks().clearIntermediateRenderers = nullptr;
}

// Cameras asking for a deferred path are drawn forward on a device without it (this recording
// device reports neither deferred capability); the first frame that does so says
// it once, for every camera and frame after it. A camera that falls back for a reason of its own
// (orthographic) or asks for forward says nothing.
TEST_F(CameraRenderTest, ADeferredCameraDrawnForwardIsReportedOnce)
{
    Camera* first = AddCamera();
    Camera* second = AddCamera(1.0f);
    static std::vector<int> s_Paths;
    SetCameraRenderLoopEntry([](Camera&, CullOutput&, int path) { s_Paths.push_back(path); });
    CameraFrameScope frame;
    ASSERT_TRUE(frame.scope.created);
    GfxPlayerLoopDevice& device = frame.device;
    // Set once the device exists, so the cases do not depend on what it reported about itself.
    GetGraphicsCaps().hasLegacyDeferred = GetGraphicsCaps().hasDeferredShading = false;
    struct Case
    {
        const char* name;
        int path;
        bool orthographic;
        size_t warnings;
    };
    // The first two rows lack only the device's support and are reported. The third is drawn
    // forward as well, but would be on any device because it is orthographic, so it stays silent.
    const Case cases[] = {
        {"deferred shading", 3, false, 1},
        {"legacy deferred", 2, false, 1},
        {"deferred shading, orthographic", 3, true, 0},
        {"forward", 1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstallCameraRenderSteps(); // a new engine run says it again
        for (Camera* camera : {first, second})
        {
            camera->SetRenderingPathSetting(c.path);
            camera->SetOrthographic(c.orthographic);
        }
        s_Paths.clear();
        LogCapture capture;
        device.RenderCameras();
        device.RenderCameras();
        // Two cameras over two frames make four draws, all on path 1. The warning count next to it
        // must still be 1 at most.
        EXPECT_EQ(s_Paths, (std::vector<int>{1, 1, 1, 1}));
        size_t warnings = 0;
        for (const CapturedLine& line : capture.Lines())
            warnings += line.text.find("asks for a deferred rendering path") != std::string::npos ? 1 : 0;
        EXPECT_EQ(warnings, c.warnings) << capture.All();
    }
}

// The camera world on Mesa's device with a 64 x 64 screen.
class CameraMesaTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        FastPropertyName::StaticInitialize();
        // Held by pointer because its lifetime is not that of the fixture: it is made after the
        // base set-up and let go after the base teardown.
        scope = std::make_unique<GlesTest::DeviceScope>(3);
        ASSERT_TRUE(scope->created);
        // The same size as the drawing area used by the tests below, so that a camera's viewport
        // in pixels can be compared with pixels read back.
        screen.width = 64;
        screen.height = 64;
    }
    void TearDown() override
    {
        // Cameras, textures and shaders are destroyed while the device still exists; the device
        // goes last.
        CameraRenderTest::TearDown();
        scope.reset();
    }
    std::unique_ptr<GlesTest::DeviceScope> scope;
};

// A standalone render draws a disabled camera with the replacement it is given (else the
// camera's own), and unless asked not to, leaves the viewport and the current camera as found.
TEST_F(CameraMesaTest, AStandaloneRenderDrawsADisabledCameraAndRestoresTheState)
{
    GfxDeviceGLES& device = scope->Device();
    Camera* previous = AddCamera();
    Camera* camera = AddCamera(1.0f);
    // A disabled camera is left out of the registry's passes, so any draw seen below comes from
    // the standalone call.
    camera->ApplyEnabled(false);
    ASSERT_FALSE(camera->GetEnabled());
    Shader* given = NewEngineObject<Shader>(4, kMemBaseObject);
    Shader* stored = NewEngineObject<Shader>(4, kMemBaseObject);
    extra.push_back(given);
    extra.push_back(stored);
    struct Seen
    {
        InstanceID camera;
        Shader* replacement;
        int32_t tag;
    };
    static std::vector<Seen> s_Seen;
    // Keeps what the render loop was given, as the replacement shader and its tag reach it through
    // the cull output.
    SetCameraRenderLoopEntry([](Camera& c, CullOutput& output, int) {
        s_Seen.push_back(Seen{c.GetInstanceID(), output.replacementShader, output.replacementTag});
    });
    const int32_t renderType = ShaderTagMap::Intern("RenderType");
    // A rectangle that differs from what the camera sets for itself, so it can only be found
    // afterwards if it was put back.
    const GfxRect before{3, 4, 20, 10};
    struct Case
    {
        const char* name;
        int flags;
        Shader* replacement;
        const char* tag;
        bool cameraHasOwn;
        Shader* drawnWith;
        int32_t tagId;
        bool restored;
    };
    // In the second row the camera has a replacement of its own as well, and the one passed in
    // wins; in the third nothing is passed and the stored one is used with its own tag. Without a
    // replacement the tag id is -1. The last row asks for no state save, so the viewport and the
    // current camera are expected to stay as the render left them.
    const Case cases[] = {
        {"plain", kRenderSetupTarget, nullptr, "", false, nullptr, -1, true},
        {"given replacement and tag", kRenderSetupTarget, given, "RenderType", true, given, renderType, true},
        {"the camera's own replacement", kRenderSetupTarget, nullptr, "", true, stored, renderType, true},
        {"no state save", kRenderSetupTarget | kRenderNoStateSave, nullptr, "", false, nullptr, -1, false},
    };
    for (const Case& c : cases)
    {
        if (c.cameraHasOwn)
            camera->SetReplacementShader(stored->GetInstanceID(), "RenderType");
        else
            camera->ResetReplacementShader();
        // Another camera is made current before each case, which makes it possible to tell a
        // restored value from one the render left behind.
        CameraRegistry::Instance()->SetCurrentCamera(previous->GetInstanceID());
        device.BeginFrame();
        device.ApplyViewportRect(before);
        s_Seen.clear();
        camera->StandaloneRender(c.flags, c.replacement, c.tag);
        ASSERT_EQ(s_Seen.size(), 1u) << c.name;
        EXPECT_EQ(s_Seen[0].camera, camera->GetInstanceID()) << c.name;
        EXPECT_EQ(s_Seen[0].replacement, c.drawnWith) << c.name;
        EXPECT_EQ(s_Seen[0].tag, c.tagId) << c.name;
        const GfxRect after = device.ReadViewportRect();
        // Also fails when the state was restored although the case asked for no save.
        EXPECT_EQ(after == before, c.restored) << c.name;
        EXPECT_EQ(CameraRegistry::Instance()->GetCurrentCamera(),
                  c.restored ? previous->GetInstanceID() : camera->GetInstanceID())
            << c.name;
        device.EndFrame();
    }
    EXPECT_FALSE(camera->IsCulling());
    EXPECT_FALSE(camera->IsRendering());
}

// A camera's frame render on Mesa: the clear leaves the background in its viewport only.
TEST_F(CameraMesaTest, ClearFlagsTwoFillOnlyTheViewportOnMesa)
{
    GfxDeviceGLES& device = scope->Device();
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 64, 64});
    const float black[4] = {0, 0, 0, 1};
    // Gives the whole 64 x 64 target a known black, so the pixels outside the camera's viewport
    // have a value to be compared with.
    device.ClearTarget(7, black, 1.0f, 0);

    Camera* camera = AddCamera();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBA{1.0f, 0.5f, 0.0f, 1.0f});
    // The right half: 0.5 * 64 = 32, so columns 32 to 63 belong to the camera.
    camera->SetViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    camera->ResetAspect();
    // The render goes through the registry's screen pass with the installed steps, so viewport and
    // clear are set the way a frame sets them.
    CameraRegistry::Instance()->RenderCameras();
    device.EndFrame();
    struct Probe
    {
        int x;
        uint32_t pixel; // R G B A bytes as one little-endian word
    };
    // The probes at 30 and 34 lie close to either side of the edge at 32, and 8 and 60 well inside
    // each half. Read as bytes from the lowest, 0xFF0080FF is red FF, green 80, blue 00, alpha FF.
    const Probe probes[] = {{8, 0xFF000000u}, {30, 0xFF000000u}, {34, 0xFF0080FFu}, {60, 0xFF0080FFu}};
    for (const Probe& p : probes)
    {
        uint32_t pixel = 0;
        ASSERT_TRUE(device.ReadPixelsToImage(p.x, 32, 1, 1, &pixel));
        // Mesa rounds 0.5 to 127 or 128.
        EXPECT_EQ(pixel & 0xFFFF00FFu, p.pixel & 0xFFFF00FFu) << p.x;
        EXPECT_NEAR(double((pixel >> 8) & 0xFF), double((p.pixel >> 8) & 0xFF), 1.0) << p.x;
    }
}
} // namespace

namespace
{
// Compares element by element with a small tolerance, since the expected inverses are calculated
// separately; the name and index tell which value is off.
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* name)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << name << " element " << i;
}
} // namespace

// The camera's set-up hands shaders its view with +z forward, that view's inverse, the reflection
// of its rotation, and its projection with the inverse.
TEST_F(CameraMesaTest, SetUpGivesShadersTheCameraMatrices)
{
    // Three different coordinates and, below, a turn about one axis: a transposed matrix, a
    // swapped axis or a missing translation would each change the result.
    Camera* camera = AddCamera(0.0f, Vector3f(1.0f, 2.0f, 5.0f));
    Transform& transform = *static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform());
    // For a turn of 45 degrees the quaternion holds the sine and cosine of half of it: sin 22.5 =
    // 0.38268 and cos 22.5 = 0.92388.
    transform.SetLocalRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));  // 45 degrees about y
    camera->SetNear(0.5f);
    camera->SetFar(50.0f);
    // The set-up is called directly, without a cull or a render loop, so whatever the device holds
    // afterwards was put there by this step.
    SetupCameraRender(*camera, 0);

    BuiltinParamValues& values = scope->Device().GetBuiltinParamValues();
    // The expected view is the plain inverse of the transform, without a turned z axis: points in
    // front of the camera have a positive z.
    const Matrix4x4f view = transform.GetWorldToLocalMatrix();
    Matrix4x4f cameraToWorld, inverseProjection;
    ASSERT_TRUE(InvertMatrix4x4General(&view, &cameraToWorld));
    ASSERT_TRUE(InvertMatrix4x4General(&camera->ProjectionMatrix(), &inverseProjection));
    Matrix4x4f reflection = view;
    // Takes out the translation, so only the rotation is left; the camera stands at (1, 2, 5), and
    // its position would show in these three elements otherwise. After that y is scaled by -1.
    reflection.Get(0, 3) = reflection.Get(1, 3) = reflection.Get(2, 3) = 0.0f;
    reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
    const struct
    {
        const char* name;
        Matrix4x4f expected;
    } builtins[] = {
        {"_WorldToCamera", view},
        {"_CameraToWorld", cameraToWorld},
        {"olvex_CameraProjection", camera->ProjectionMatrix()},
        {"olvex_CameraInvProjection", inverseProjection},
    };
    for (const auto& b : builtins)
    {
        // A name that is not a built-in gives a negative slot, so this is checked before the slot
        // is used to read a matrix.
        ASSERT_GE(BuiltinMatrixSlot(b.name), 0) << b.name;
        ExpectMatrixNear(values.Matrix(BuiltinMatrixSlot(b.name)), b.expected, b.name);
    }
    const Tintlore::PropertySheet& sheet = *GetGlobalShaderState()->sheet;
    const int offset = sheet.FindMatrix(FastPropertyName::IndexOf("_Reflection"));
    ASSERT_GE(offset, 0) << "the reflection is a property of the global sheet";
    Matrix4x4f stored;
    // The sheet keeps its values as raw storage found by offset, so the sixteen floats are copied
    // out into a matrix before they are compared.
    std::memcpy(stored.GetPtr(), sheet.ValueAt(offset), sizeof(stored));
    ExpectMatrixNear(stored, reflection, "_Reflection");
}
