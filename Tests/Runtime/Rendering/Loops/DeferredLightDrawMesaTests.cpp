// A deferred light's shapes drawn on Mesa into a 32 x 32 texture: the viewport quad carries the
// camera-space ray of every pixel as its normal, each shape covers the pixels its light reaches
// (the sphere meshes hold the light's range, the quad its screen rectangle), and a marked volume
// lights only the geometry inside it, clearing its marks as it goes; the scene depth is copied
// into a texture the lighting shaders can read, and the light buffers start without light. A
// reflection probe box inside the view draws with its pass's own cull and depth states.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Loops/DeferredDepth.h"
#include "Runtime/Rendering/Loops/DeferredLightDraw.h"
#include "Runtime/Rendering/Loops/DeferredReflections.h"
#include "Runtime/Rendering/Loops/LegacyDeferredTargets.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Loops/DrawUtilities.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tools/DataWriter/MeshAssets.h"

#include <cmath>
#include <string>

namespace
{
constexpr int kLdSize = 32;

class DeferredLightDrawMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kLdSize);
        camera = AddCamera(0.0f);
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(10.0f);
        camera->ResetAspect();
        target = NewRenderTexture(kLdSize, kLdSize, kTexDim2D, 0, 2);
        made.push_back(target);
        for (auto [name, mesh] : {std::pair{"icosahedron.fbx", &meshes.icosahedron},
                                  std::pair{"icosphere.fbx", &meshes.icosphere}, std::pair{"pyramid.fbx", &meshes.pyramid}})
        {
            MeshAssetDescription description;
            ASSERT_TRUE(BuiltinMeshDescription(name, description));
            std::string error;
            *mesh = MakeMeshAsset(name, description, false, &error);
            ASSERT_NE(*mesh, nullptr) << error;
            made.push_back(*mesh);
        }
    }
    void TearDown() override { TearDownMesaScene(); }

    // A material of one pass drawing both faces in the fragment expression.
    Material* OnePass(const std::string& varyings, const std::string& vertex, const std::string& colour,
                      const std::string& states = "Cull Off ZTest Always ZWrite Off")
    {
        Shader* shader = NewEngineObject<Shader>(4, kMemBaseObject);
        made.push_back(shader);
        const std::string text = "Shader \"Test/LightShape\" {\n  SubShader {\n    Pass {\n      " + states +
                                 "\n      Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLES\n" +
                                 varyings +
                                 "#ifdef VERTEX\n"
                                 "attribute vec4 _glesVertex;\n"
                                 "attribute vec3 _glesNormal;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\n"
                                 "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; " +
                                 vertex +
                                 " }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "void main() { gl_FragData[0] = " +
                                 colour +
                                 "; }\n"
                                 "#endif\n"
                                 "\" } }\n"
                                 "      Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } }\n"
                                 "    }\n  }\n}\n";
        EXPECT_TRUE(shader->SetSourceAndParse(text));
        Material* material = Material::CreateWithShader(shader, 0);
        made.push_back(material);
        return material;
    }
    // Makes the target current and cleared under the camera's matrices, runs the draw with the
    // material's pass, and reads every pixel back (RGBA bytes, bottom row first).
    template <class Draw>
    std::vector<uint8_t> Render(Material* material, const Draw& draw)
    {
        GfxDevice& device = scope->Device();
        device.BeginFrame();
        EXPECT_TRUE(RenderTexture::MakeCurrentTarget(target, 0, -1, 0));
        device.ApplyViewportRect(GfxRect{0, 0, kLdSize, kLdSize});
        const float clear[4] = {0, 0, 0, 0};
        device.ClearTarget(7, clear, 1.0f, 0);
        device.LoadProjMatrix(camera->ProjectionMatrix());
        device.LoadCameraMatrix(camera->WorldToCameraMatrix());
        Matrix4x4f identity;
        device.LoadObjectMatrix(identity.MakeIdentity());
        draw(material->SetPassByIndex(0, GetGlobalShaderState(), 0));
        std::vector<uint8_t> pixels(kLdSize * kLdSize * 4);
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kLdSize, kLdSize, pixels.data()));
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
        device.EndFrame();
        return pixels;
    }

    // A rectangle in the plane z = depth, facing the camera.
    Mesh* Plane(float x0, float x1, float y0, float y1, float depth)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        made.push_back(mesh);
        const Vector3f positions[4] = {{x0, y0, depth}, {x0, y1, depth}, {x1, y1, depth}, {x1, y0, depth}};
        const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
        return mesh;
    }

    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    LightVolumeMeshes meshes;
};
} // namespace

// Each pixel of the quad holds the ray of its own viewport position at the quad's depth; pixels
// outside the rectangle keep the clear colour.
TEST_F(DeferredLightDrawMesaTest, TheViewportQuadCarriesEachPixelsRay)
{
    Material* rays = OnePass("varying highp vec3 xlv_RAY;\n", "xlv_RAY = _glesNormal;",
                             "vec4(xlv_RAY.x / 8.0 + 0.5, xlv_RAY.y / 8.0 + 0.5, xlv_RAY.z / 16.0, 1.0)");
    const std::vector<uint8_t> pixels =
        Render(rays, [&](const ChannelBindingMask* pass) { DrawViewportQuadWithRays(*camera, pass, 0.25f, 0.75f, 0.25f, 1.0f, 5.0f); });
    int inside = 0;
    for (int y = 0; y < kLdSize; ++y)
        for (int x = 0; x < kLdSize; ++x)
        {
            const uint8_t* p = &pixels[(y * kLdSize + x) * 4];
            const float u = (x + 0.5f) / kLdSize, v = (y + 0.5f) / kLdSize;
            if (u < 0.25f || u > 0.75f || v < 0.25f)
            {
                EXPECT_EQ(p[3], 0) << x << ", " << y;
                continue;
            }
            ++inside;
            const Vector3f ray = camera->ViewportToCameraPoint(u, v, 5.0f);
            EXPECT_NEAR(p[0], (ray.x / 8.0f + 0.5f) * 255.0f, 2.0f) << x << ", " << y;
            EXPECT_NEAR(p[1], (ray.y / 8.0f + 0.5f) * 255.0f, 2.0f) << x << ", " << y;
            EXPECT_NEAR(p[2], ray.z / 16.0f * 255.0f, 2.0f) << x << ", " << y;
        }
    EXPECT_EQ(inside, 16 * 24);
}

// A shape covers at least its light's reach and not much more: a point light's sphere (radius
// 1, 5 ahead) at least the disc of the unit sphere and at most that of the mesh's farthest
// vertex; the quad exactly its screen rectangle; a spot light seen down its axis from behind
// its apex the whole view.
TEST_F(DeferredLightDrawMesaTest, EachShapeCoversItsLightsReach)
{
    Material* white = OnePass("", "", "vec4(1.0)");
    // The projected radius in pixels of a sphere of radius r at distance 5 under 60 degrees.
    auto discArea = [](float r) {
        const float pixels = std::tan(std::asin(r / 5.0f)) / std::tan(3.14159265f / 6.0f) * (kLdSize / 2.0f);
        return 3.14159265f * pixels * pixels;
    };
    struct Case
    {
        const char* name;
        int type;
        int shape;
        float farthest; // the mesh's farthest vertex over the range (0: an exact count)
        int exact;
    } const cases[] = {
        {"point, icosphere", kLightPoint, kDeferredShapeIcosphere, 1.071f, 0},
        {"point, icosahedron", kLightPoint, kDeferredShapeIcosahedron, 1.2585f, 0},
        {"directional quad", kLightDirectional, kDeferredShapeQuad, 0.0f, 16 * 16},
        {"spot pyramid", kLightSpot, kDeferredShapePyramid, 0.0f, kLdSize * kLdSize},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActiveLight light = {};
        light.type = c.type;
        light.range = c.type == kLightSpot ? 3.0f : 1.0f;
        light.position = Vector3f(0.0f, 0.0f, c.type == kLightSpot ? 2.0f : 5.0f);
        light.screenRect = Rectf{0.0f, 0.0f, 0.5f, 0.5f};
        Matrix4x4f localToWorld;
        localToWorld.MakeTranslation(light.position);
        const std::vector<uint8_t> pixels = Render(white, [&](const ChannelBindingMask* pass) {
            DrawLightShape(*camera, light, c.shape, localToWorld, 1.0f, meshes, pass);
        });
        int covered = 0, lowerLeft = 0;
        for (int y = 0; y < kLdSize; ++y)
            for (int x = 0; x < kLdSize; ++x)
                if (pixels[(y * kLdSize + x) * 4] > 128)
                {
                    ++covered;
                    lowerLeft += x < kLdSize / 2 && y < kLdSize / 2;
                }
        if (c.exact != 0)
        {
            EXPECT_EQ(covered, c.exact);
            if (c.shape == kDeferredShapeQuad)
            {
                EXPECT_EQ(lowerLeft, c.exact);
            }
            continue;
        }
        EXPECT_GE(covered, discArea(1.0f) - 8.0f);
        EXPECT_LE(covered, discArea(c.farthest) + 8.0f);
        EXPECT_GT(pixels[((kLdSize / 2) * kLdSize + kLdSize / 2) * 4], 128) << "the centre";
    }
}

// Geometry (stencil 128) lies inside a point light's sphere on the left half of the view and
// behind it on the right. A marked light lights the left half only and leaves no scratch bit; an
// unmarked one (its volume crossing the far plane) lights both halves; background stays dark.
TEST_F(DeferredLightDrawMesaTest, AMarkedVolumeLightsOnlyTheGeometryInsideIt)
{
    Material* gbuffer = OnePass("", "", "vec4(0.0)", "Cull Off");
    Material* white = OnePass("", "", "vec4(1.0)", "Cull Off");
    Mesh* inside = Plane(-3.0f, 0.0f, -3.0f, 3.0f, 5.0f);
    Mesh* behind = Plane(0.0f, 3.0f, -3.0f, 3.0f, 9.0f);
    for (bool crossesFar : {false, true})
    {
        SCOPED_TRACE(crossesFar ? "unmarked" : "marked");
        ActiveLight light = {};
        light.type = kLightPoint;
        light.range = 1.5f;
        light.position = Vector3f(0.0f, 0.0f, 5.0f);
        light.cullingMask = 0xFFFFFFFFu;
        light.intersectsFar = crossesFar;
        light.screenRect = Rectf{0.25f, 0.25f, 0.5f, 0.5f};
        const DeferredLightPlan plan = PlanDeferredLight(light, AssignLayerStencilBits(0));
        ASSERT_EQ(plan.marked, !crossesFar);
        ASSERT_EQ(plan.passCount, 1);
        Matrix4x4f identity, localToWorld;
        identity.MakeIdentity();
        localToWorld.MakeTranslation(light.position);
        bool drawn = false; // the draws ran to their end (no assertion left them)
        const std::vector<uint8_t> pixels = Render(gbuffer, [&](const ChannelBindingMask* pass) {
            GfxDevice& device = scope->Device();
            device.ApplyStencilStateObject(device.MakeStencilStateObject(GBufferStencilDescription()), 128);
            DrawMeshWithMatrix(*pass, *inside, identity, 0);
            DrawMeshWithMatrix(*pass, *behind, identity, 0);
            if (plan.marked)
            {
                const ChannelBindingMask* mark = MarkVolumeStencil(0, 192);
                ASSERT_NE(mark, nullptr);
                DrawLightShape(*camera, light, plan.shape, localToWorld, 1.0f, meshes, mark);
                EnableColorWritesAfterMark();
            }
            const ChannelBindingMask* lit = white->SetPassByIndex(0, GetGlobalShaderState(), 0);
            ApplyDeferredPassStates(plan.passes[0]);
            DrawLightShape(*camera, light, plan.shape, localToWorld, 1.0f, meshes, lit);
            // Any scratch bit left behind shows as grey over the whole view.
            Material* grey = OnePass("", "", "vec4(0.5)");
            const ChannelBindingMask* probe = grey->SetPassByIndex(0, GetGlobalShaderState(), 0);
            ApplyDeferredPassStates(DeferredLightPass{16, 16, 0, kStencilKeep, kCullOff, kFuncAlways, false});
            device.LoadObjectMatrix(identity);
            DrawViewportQuadWithRays(*camera, probe, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
            drawn = true;
        });
        ASSERT_TRUE(drawn);
        int left = 0, right = 0, grey = 0;
        for (int y = 0; y < kLdSize; ++y)
            for (int x = 0; x < kLdSize; ++x)
            {
                const uint8_t value = pixels[(y * kLdSize + x) * 4];
                grey += value > 64 && value < 192;
                if (value >= 192)
                    (x < kLdSize / 2 ? left : right) += 1;
            }
        EXPECT_EQ(grey, 0);
        EXPECT_GT(left, 40);
        if (crossesFar)
        {
            EXPECT_GT(right, 40);
        }
        else
        {
            EXPECT_EQ(right, 0);
        }
    }
}

// A probe box crossing neither clip plane is marked, then drawn with its pass's own cull and
// depth states: a pass testing Greater on the box's front faces draws nothing over a plane
// inside the box, one drawing the back faces with Greater covers the plane's pixels in the box.
TEST_F(DeferredLightDrawMesaTest, AProbeBoxCrossingNeitherPlaneDrawsWithItsPassesStates)
{
    MeshAssetDescription description;
    ASSERT_TRUE(BuiltinMeshDescription("Cube.fbx", description));
    std::string error;
    Mesh* cube = MakeMeshAsset("Cube.fbx", description, false, &error);
    ASSERT_NE(cube, nullptr) << error;
    made.push_back(cube);
    Material* gbuffer = OnePass("", "", "vec4(0.0)", "Cull Off");
    Mesh* inside = Plane(-3.0f, 3.0f, -3.0f, 3.0f, 5.0f);
    const DeferredProbeView view{Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0.3f, 10.0f};
    const DeferredProbePlan plan =
        PlanDeferredProbe(Vector3f(0, 0, 5), Vector3f(1.5f, 1.5f, 1.5f), 0.0f, Vector3f(0, 0, 5), false, view);
    ASSERT_TRUE(plan.marked);
    ASSERT_FALSE(plan.inside);
    Matrix4x4f box;
    box.MakeIdentity();
    box.Translate(plan.boxCentre).Scale(plan.boxScale);
    const struct
    {
        const char* states;
        bool covers;
    } cases[] = {
        {"ZWrite Off ZTest Greater", false},            // front faces are before the plane
        {"ZWrite Off Cull Front ZTest Greater", true}, // back faces are behind it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.states);
        Material* probe = OnePass("", "", "vec4(1.0)", c.states);
        const std::vector<uint8_t> pixels = Render(gbuffer, [&](const ChannelBindingMask* pass) {
            GfxDevice& device = scope->Device();
            device.ApplyStencilStateObject(device.MakeStencilStateObject(GBufferStencilDescription()), 128);
            Matrix4x4f identity;
            DrawMeshWithMatrix(*pass, *inside, identity.MakeIdentity(), 0);
            DrawDeferredProbeVolume(*camera, plan, *probe, 0, cube, box, view.nearPlane);
        });
        int white = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            white += pixels[i] >= 192 ? 1 : 0;
        if (c.covers)
        {
            EXPECT_GT(white, 40);
        }
        else
        {
            EXPECT_EQ(white, 0);
        }
    }
}

// The copy holds the depth of the geometry drawn (a plane 5 ahead on the left half) and the
// cleared far depth elsewhere, and sits in built-in target 5 of the camera's loop.
TEST_F(DeferredLightDrawMesaTest, TheDepthCopyHoldsTheScenesDepth)
{
    CreateTempRenderTexturePool();
    Material* depthWriter = OnePass("", "", "vec4(0.0)", "Cull Off");
    // The fragment stage declares the sampler its expression reads.
    Shader* samplerShader = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(samplerShader);
    ASSERT_TRUE(samplerShader->SetSourceAndParse(
        "Shader \"Test/DepthRead\" {\n  SubShader {\n" +
        OneColourPass("      Cull Off ZTest Always ZWrite Off\n", "vec4(texture2D(_Depth, gl_FragCoord.xy / 32.0).r)",
                      "uniform highp sampler2D _Depth;\n") +
        "  }\n}\n"));
    Material* sampler = Material::CreateWithShader(samplerShader, 0);
    made.push_back(sampler);
    Mesh* plane = Plane(-3.0f, 0.0f, -3.0f, 3.0f, 5.0f);
    RenderTexture* copy = nullptr;
    const std::vector<uint8_t> pixels = Render(depthWriter, [&](const ChannelBindingMask* pass) {
        Matrix4x4f identity;
        identity.MakeIdentity();
        DrawMeshWithMatrix(*pass, *plane, identity, 0);
        copy = CopyDeferredDepth(*camera, 2);
        ASSERT_NE(copy, nullptr);
        RenderTexture::MakeCurrentTarget(target, 0, -1, 0);
        sampler->SetTexture(FastPropertyName::IndexOf("_Depth"), copy);
        DrawViewportQuadWithRays(*camera, sampler->SetPassByIndex(0, GetGlobalShaderState(), 0), 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    });
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetObjectName(), "Deferred Depth");
    EXPECT_EQ(camera->GetRenderLoop().BuiltinTarget(5), copy);
    // Window depth of a point 5 ahead with near 0.3 and far 10.
    const float ndc = (10.3f / 9.7f) - 2.0f * 10.0f * 0.3f / (9.7f * 5.0f);
    const float expected = (ndc + 1.0f) * 0.5f * 255.0f;
    for (int y = 4; y < kLdSize - 4; y += 8)
    {
        EXPECT_NEAR(pixels[(y * kLdSize + 4) * 4], expected, 2.0f) << y;
        EXPECT_EQ(pixels[(y * kLdSize + kLdSize - 4) * 4], 255) << y;
    }
    camera->GetRenderLoop().ReleaseBuiltinTargets();
    DestroyTempRenderTexturePool();
}

// Both light buffers hold "no light" for the camera: white for low and black for high dynamic
// range; the real one is of the camera's size and, for high dynamic range, the device's HDR
// format, the stand-in 16 x 16.
TEST_F(DeferredLightDrawMesaTest, TheLightBuffersStartWithoutLight)
{
    CreateTempRenderTexturePool();
    TempRenderTexturePool& pool = *GetTemporaryTexturePool();
    // Read through a shader into the 8-bit target: half-float buffers cannot be read back directly.
    Shader* readShader = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(readShader);
    ASSERT_TRUE(readShader->SetSourceAndParse("Shader \"Test/BufferRead\" {\n  SubShader {\n" +
                                              OneColourPass("      Cull Off ZTest Always ZWrite Off\n",
                                                            "texture2D(_Buffer, vec2(0.5))",
                                                            "uniform highp sampler2D _Buffer;\n") +
                                              "  }\n}\n"));
    Material* read = Material::CreateWithShader(readShader, 0);
    made.push_back(read);
    for (bool hdr : {false, true})
        for (bool fake : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << (hdr ? "hdr " : "ldr ") << (fake ? "fake" : "light buffer"));
            GfxDevice& device = scope->Device();
            device.BeginFrame();
            ASSERT_TRUE(target->Create());
            RenderTexture* buffer =
                fake ? MakeFakeLightBuffer(hdr) : MakeLegacyLightBuffer(kLdSize, kLdSize, hdr, target->GetDepthSurface());
            ASSERT_NE(buffer, nullptr);
            const int side = fake ? 16 : kLdSize;
            EXPECT_EQ(buffer->GetWidth(), side);
            EXPECT_EQ(buffer->GetHeight(), side);
            EXPECT_STREQ(buffer->GetObjectName(), fake ? "Fake Light Buffer" : "Light Buffer");
            EXPECT_EQ(buffer->GetColorFormat(), hdr && !fake ? device.DefaultHDRFormat() : kRTFormatARGB32);
            ASSERT_TRUE(RenderTexture::MakeCurrentTarget(target, 0, -1, 0));
            device.ApplyViewportRect(GfxRect{0, 0, kLdSize, kLdSize});
            const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            device.ClearTarget(1, grey, 1.0f, 0);
            read->SetTexture(FastPropertyName::IndexOf("_Buffer"), buffer);
            Matrix4x4f identity;
            device.LoadObjectMatrix(identity.MakeIdentity());
            DrawViewportQuadWithRays(*camera, read->SetPassByIndex(0, GetGlobalShaderState(), 0), 0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
            uint8_t p[4] = {};
            ASSERT_TRUE(device.ReadPixelsToImage(kLdSize / 2, kLdSize / 2, 1, 1, p));
            const int expected = hdr ? 0 : 255;
            for (uint8_t channel : p)
                EXPECT_EQ(channel, expected);
            RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
            device.EndFrame();
            pool.Release(buffer);
        }
    DestroyTempRenderTexturePool();
}
