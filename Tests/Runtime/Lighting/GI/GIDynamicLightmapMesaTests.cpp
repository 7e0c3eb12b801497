// The lit shaders on Mesa with a real-time lightmap (the felt's and the diffuse one): a white quad
// whose renderer has dynamic lightmap index 0, bound to an RGBM atlas made as the GI runtime makes
// its output textures, draws each part lighter than a quad without a lightmap by that part's decoded
// texel (colour x 5 x M to the power of the gamma-space decode, 1 / 2.2); brighter texels give
// brighter pixels.

#include "Runtime/Lighting/GI/GITextures.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int kViewSize = 64;

class GIDynamicLightmapMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kViewSize);
        BuiltinParamNames::Init();
        SetColorSpaceSource(nullptr); // no player settings: gamma space
        feltShader = ParseShipped({LitFeltShader()}, kLitFeltShaderName, false);
        ASSERT_NE(feltShader, nullptr);
        ASSERT_TRUE(feltShader->IsSupported());
        diffuseShader = ParseShipped({LitDiffuseShader()}, kLitDiffuseShaderName, false);
        ASSERT_NE(diffuseShader, nullptr);
        ASSERT_TRUE(diffuseShader->IsSupported());
        settings = static_cast<LightmapSettings*>(
            CreateObjectOfClass(kClassID_LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
        settings->ResetToDefaults();
        SetGameManagerAt(LightmapSettings::kSlot, settings);
    }
    void TearDown() override
    {
        SetGameManagerAt(LightmapSettings::kSlot, nullptr);
        if (settings != nullptr)
            DestroyObjectNow(settings);
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        objects.clear();
        if (atlas != nullptr)
            DestroyObjectNow(atlas);
        TearDownMesaScene();
    }

    // A quad over [x0, x0 + 1] x [-1, 1] facing the camera, its first and third UV sets over the
    // whole of it, drawn white with the shader (the felt's texture white, no normal map).
    MeshRenderer* AddQuad(const char* name, float x0, Shader* shader)
    {
        const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        Mesh* mesh = AddQuadMesh({{x0, -1, 0}, {x0 + 1, -1, 0}, {x0 + 1, 1, 0}, {x0, 1, 0}}, {0, 2}, normals);
        Material* material = Material::CreateWithShader(shader, 0);
        made.push_back(material);
        material->SetTexture(FastPropertyName::IndexOf("_MainTex"), WhiteTexture());
        return AddRendererObject(name, mesh, material);
    }
    void AddViewer()
    {
        // Looking along +z from where a 60-degree view shows the quads' 2 units of height in 64
        // pixels less one at each edge: a quad's UV quarters fall on pixels 8 and 24 (16 and 48 up).
        Camera* camera = AddCamera(0.0f, Vector3f(0, 0, -1.8f));
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.5f);
        camera->SetFar(10.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBA{0, 0, 0, 1});
        camera->ResetAspect();
    }
    // A 4 x 4 RGBM atlas of the GI runtime's kind: each 2 x 2 block one texel value, the left
    // column of blocks brighter than the right, the lower row at full M and the upper at half.
    void MakeAtlas(const PackedColor32 blocks[2][2])
    {
        atlas = CreateGIOutputTexture(4, 4, 3, "Olvex GI SystemTex RGBM");
        ASSERT_NE(atlas, nullptr);
        std::vector<PackedColor32> texels(16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels[size_t(y) * 4 + x] = blocks[y / 2][x / 2];
        atlas->SetPixels32(0, texels.data(), 16);
        atlas->UploadTexture(false);
        const RealtimeLightmapTextureIDs ids{static_cast<int32_t>(atlas->GetTextureId()), 0, 0};
        settings->SetRealtimeLightmapTextureIDs(&ids, 1);
    }
    Texture2D* WhiteTexture()
    {
        if (white == nullptr)
        {
            white = NewEngineObject<Texture2D>(4, kMemBaseObject);
            made.push_back(white);
            EXPECT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1, nullptr));
            const PackedColor32 texel(255, 255, 255, 255);
            white->SetPixels32(0, &texel, 1);
            white->UploadTexture(false);
        }
        return white;
    }
    const uint8_t* Pixel(const std::vector<uint8_t>& frame, int x, int y) { return &frame[(size_t(y) * kViewSize + x) * 4]; }

    // The frame of a lightmapped quad on the left and one without a lightmap on the right.
    void ExpectDecodedTexelsAdded(Shader* shader);

    Shader* feltShader = nullptr;
    Shader* diffuseShader = nullptr;
    LightmapSettings* settings = nullptr;
    Texture2D* atlas = nullptr;
    Texture2D* white = nullptr;
};

void GIDynamicLightmapMesaTest::ExpectDecodedTexelsAdded(Shader* shader)
{
    // Blocks [row][column]: row 0 at M = 255, row 1 at M = 128.
    const PackedColor32 blocks[2][2] = {{{16, 24, 8, 255}, {4, 8, 2, 255}}, {{16, 24, 8, 128}, {4, 8, 2, 128}}};
    MakeAtlas(blocks);
    ASSERT_EQ(settings->GetRealtimeLightmapDecodeValues(), Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f));
    MeshRenderer* lightmapped = AddQuad("lightmapped", -1.0f, shader);
    lightmapped->m_LightmapIndexDynamic = 0;
    lightmapped->m_LightmapTilingOffsetDynamic = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    AddQuad("without a lightmap", 0.0f, shader);
    AddViewer();
    LogCapture log;
    const std::vector<uint8_t> frame = RenderCamerasAndReadBack(kViewSize);
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

    // The ambient light alone, where no lightmap is drawn.
    const uint8_t* plain = Pixel(frame, 48, 32);
    struct Case
    {
        const char* what;
        int x, y;
        float added[3]; // pixel values the texel adds: 255 x rgb x 5 x M^(1/2.2)
    };
    // (128/255)^(1/2.2) = 0.73100, so a half-M texel gives 3.655 times its colour.
    const Case cases[] = {
        {"bright, full M", 8, 16, {80.0f, 120.0f, 40.0f}},
        {"dim, full M", 24, 16, {20.0f, 40.0f, 10.0f}},
        {"bright, half M", 8, 48, {58.48f, 87.72f, 29.24f}},
        {"dim, half M", 24, 48, {14.62f, 29.24f, 7.31f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint8_t* p = Pixel(frame, c.x, c.y);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(float(p[channel]), float(plain[channel]) + c.added[channel], 2.5f)
                << "channel " << channel << ", ambient alone " << int(plain[channel]);
    }
    // Brighter where the atlas is brighter, at either M.
    for (int y : {16, 48})
        EXPECT_GT(Pixel(frame, 8, y)[1], Pixel(frame, 24, y)[1] + 15);
}

TEST_F(GIDynamicLightmapMesaTest, TheFeltAddsItsDecodedRealtimeLightmapTexel) { ExpectDecodedTexelsAdded(feltShader); }

TEST_F(GIDynamicLightmapMesaTest, TheDiffuseSurfaceAddsItsDecodedRealtimeLightmapTexel)
{
    ExpectDecodedTexelsAdded(diffuseShader);
}
} // namespace
