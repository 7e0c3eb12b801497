// The GI debug view's drawing on Mesa with the shipped debug shaders: a debug texture in the
// corner of the view at its own size (orange border) or scaled to the view (white border), the
// lightmap layout of a renderer over it in the layout colour; and a skybox captured as the GI
// environment's six faces.

#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/GI/GIDebugDraw.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace gi_debug_draw_tests
{
constexpr int kSize = 64;
// The texels of the 4 x 2 test texture, rows from the bottom.
const PackedColor32 kTexels[8] = {{200, 0, 0, 255},   {0, 200, 0, 255},   {0, 0, 200, 255},   {200, 200, 0, 255},
                                  {0, 200, 200, 255}, {200, 0, 200, 255}, {100, 100, 100, 255}, {250, 250, 250, 255}};

class GIDebugDrawMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kSize);
        if (HasFatalFailure())
            return;
        for (const char* name : {"Hidden/GIDebug/TextureUV", "Unlit/Color", "Hidden/GIDebug/UV1sAsPositions"})
            ASSERT_NE(ParseShipped(BuiltinShaders(), name, true), nullptr) << name;
        texture = static_cast<Texture2D*>(CreateObjectOfClass(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        made.push_back(texture);
        ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGBA32, 0, 1, 1, nullptr));
        texture->SetPixels32(0, kTexels, 8);
        texture->Apply(false, false);
        texture->ChangeFilterMode(0);
        Camera* camera = AddCamera(0.0f, Vector3f(0, 0, -5));
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    }
    void TearDown() override
    {
        ReleaseGIDebugMaterials();
        TearDownMesaScene();
    }
    // The frame's cameras, then `draw`, read back.
    template <class Draw>
    std::vector<uint8_t> Frame(Draw draw)
    {
        GfxDevice& device = scope->Device();
        device.BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        device.ApplyViewportRect(GfxRect{0, 0, kSize, kSize});
        draw();
        std::vector<uint8_t> frame(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kSize, kSize, frame.data()));
        device.EndFrame();
        return frame;
    }
    static PackedColor32 Pixel(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* p = &frame[(size_t(y) * kSize + size_t(x)) * 4];
        return PackedColor32{p[0], p[1], p[2], p[3]};
    }
    static void ExpectColour(const PackedColor32& at, int r, int g, int b, const char* what)
    {
        EXPECT_NEAR(at.r, r, 2) << what;
        EXPECT_NEAR(at.g, g, 2) << what;
        EXPECT_NEAR(at.b, b, 2) << what;
    }
    Texture2D* texture = nullptr;
};

TEST_F(GIDebugDrawMesaTest, TheTextureStandsInTheCornerAtItsSizeOrScaledToTheView)
{
    struct Probe
    {
        int x, y;
        PackedColor32 colour;
        const char* what;
    };
    struct Case
    {
        float scale;
        std::vector<Probe> probes;
    };
    const PackedColor32 orange{242, 184, 68, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
    const Case cases[] = {
        // At its own 4 x 2 from (5, 5), its border one pixel round it.
        {0.0f,
         {{4, 4, orange, "the border's corner"}, {9, 7, orange, "the border's far corner"}, {5, 5, kTexels[0], "texel 0"},
          {8, 5, kTexels[3], "texel 3"}, {5, 6, kTexels[4], "texel 4"}, {8, 6, kTexels[7], "texel 7"},
          {12, 12, black, "the view beyond"}}},
        // The view less 10 pixels, 54 wide, the aspect kept: 54 x 27, each texel 13.5 x 13.5.
        {1.0f,
         {{4, 4, white, "the border's corner"}, {59, 32, white, "the border's far corner"}, {10, 10, kTexels[0], "texel 0"},
          {55, 10, kTexels[3], "texel 3"}, {10, 28, kTexels[4], "texel 4"}, {55, 28, kTexels[7], "texel 7"},
          {30, 40, black, "the view above"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        const std::vector<uint8_t> frame = Frame([&] { DrawGIDebugTexture(texture, 1, nullptr, 1, c.scale); });
        for (const Probe& p : c.probes)
            ExpectColour(Pixel(frame, p.x, p.y), p.colour.r, p.colour.g, p.colour.b, p.what);
    }
}

TEST_F(GIDebugDrawMesaTest, ARenderersLayoutLiesOverTheTextureAtItsLightmapRectangle)
{
    // A quad whose static lightmap UVs span it, at the lower left quarter of the lightmap.
    Mesh* mesh = AddQuadMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1});
    Material* material = Material::CreateWithShader(errorShader, 0);
    made.push_back(material);
    MeshRenderer* renderer = AddRendererObject("Quad", mesh, material);
    renderer->m_LightmapTilingOffset = Vector4f(0.5f, 0.5f, 0.0f, 0.0f);
    const std::vector<uint8_t> frame = Frame([&] { DrawGIDebugTexture(texture, 0, renderer, 1, 1.0f); });
    // The layout colour at its alpha over the texels it covers: UV (0, 0) is the image's first
    // texel, so the quarter covers texels 0 and 1 (13.5 pixels each from x 5, 13.5 up from y 5).
    const ColorRGBA& layout = kGIDebugLayoutColor;
    auto over = [&](const PackedColor32& texel, float layoutChannel, uint8_t channel) {
        return static_cast<int>(std::lround(layoutChannel * layout.a * 255.0f + channel * (1.0f - layout.a)));
    };
    for (const auto& [x, y, texel] : {std::tuple{10, 10, kTexels[0]}, std::tuple{25, 10, kTexels[1]}})
        ExpectColour(Pixel(frame, x, y), over(texel, layout.r, texel.r), over(texel, layout.g, texel.g),
                     over(texel, layout.b, texel.b), "under the layout");
    ExpectColour(Pixel(frame, 40, 10), kTexels[2].r, kTexels[2].g, kTexels[2].b, "beside the layout");
    ExpectColour(Pixel(frame, 10, 25), kTexels[4].r, kTexels[4].g, kTexels[4].b, "above the layout");
}
} // namespace gi_debug_draw_tests

namespace gi_environment_tests
{
// A skybox environment on Mesa: the sky of six one-colour faces drawn into the six faces of the GI
// environment, each face the sky's face its camera looks at (pass 2, 3, 4, 5, 0, 1 for faces 0-5),
// in linear colour times the ambient intensity; without a sky material, the flat sky colour.
class GIEnvironmentMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(16);
        CreateTempRenderTexturePool();
    }
    void TearDown() override
    {
        GetRenderSettings().m_SkyboxMaterial.SetInstanceID(0);
        DestroyTempRenderTexturePool();
        TearDownMesaScene();
    }
};

TEST_F(GIEnvironmentMesaTest, ASkyboxIsCapturedAsSixFacesOfTheEnvironment)
{
    const float colours[6][3] = {{0.2f, 0.4f, 0.6f}, {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
                                 {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}};
    std::string faces;
    for (const auto& c : colours)
        faces += SkyFace(("vec4(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", 1.0)").c_str());
    Shader* sky = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(sky);
    ASSERT_TRUE(sky->SetSourceAndParse("Shader \"Test/SkyFaces\" {\n  SubShader {\n" + faces + "  }\n}\n"));
    Material* skyMaterial = Material::CreateWithShader(sky, 0);
    made.push_back(skyMaterial);
    RenderSettings& settings = GetRenderSettings();
    settings.m_AmbientMode = 0;
    settings.m_AmbientIntensity = 1.0f;
    settings.m_SkyboxMaterial.SetInstanceID(skyMaterial->GetInstanceID());

    constexpr int r = 8;
    std::vector<float> buffer(6 * r * r * 4, -1.0f);
    ASSERT_TRUE(CaptureEnvironment(r, buffer.data()));
    const int pass[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        // Every texel of the face: the camera's 90-degree view holds nothing but that face of the cube.
        for (int texel : {0, r * r / 2 + r / 2, r * r - 1})
        {
            const float* t = &buffer[(size_t(face) * r * r + size_t(texel)) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(t[c], GammaToLinearSpace(colours[pass[face]][c]), 0.01f) << "texel " << texel << " channel " << c;
            EXPECT_EQ(t[3], 1.0f);
        }
    }

    // No sky material: the flat sky colour everywhere.
    settings.m_SkyboxMaterial.SetInstanceID(0);
    settings.m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f);
    ASSERT_TRUE(CaptureEnvironment(r, buffer.data()));
    EXPECT_NEAR(buffer[0], GammaToLinearSpace(0.5f), 1e-5f);
    EXPECT_NEAR(buffer[(5 * r * r) * 4 + 1], GammaToLinearSpace(0.25f), 1e-5f);
}
} // namespace gi_environment_tests
