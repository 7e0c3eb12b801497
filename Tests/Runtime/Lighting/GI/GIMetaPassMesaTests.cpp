// The meta render on Mesa: a quad laid out in lightmap space by its scale-offset and drawn with the
// lit shader's META pass reads back as its colour; a material without a META pass is drawn with the
// fallback material's; emission renders skip materials that are not emissive in that mode; without
// a fallback pass the draw is reported and skipped.

#include "Runtime/Lighting/GI/GIMetaPass.h"

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Lighting/GI/GIMaterialFlags.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int kImage = 16;


class GIMetaPassMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kImage);
        BuiltinParamNames::Init();
        CreateTempRenderTexturePool();
        litShader = ParseShipped({LitDiffuseShader()}, kLitDiffuseShaderName, false);
        ASSERT_NE(litShader, nullptr);
        ASSERT_TRUE(litShader->IsSupported());
    }
    void TearDown() override
    {
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        objects.clear();
        DestroyTempRenderTexturePool();
        TearDownMesaScene();
    }
    Material* NewMaterial(Shader* shader, const ColorRGBA& colour, uint32_t lightmapFlags = 0)
    {
        Material* material = Material::CreateWithShader(shader, 0);
        made.push_back(material);
        material->SetColor(FastPropertyName::IndexOf("_Color"), colour);
        gifixture::SetStoredLightmapFlags(*material, lightmapFlags);
        return material;
    }
    // A unit quad whose second and third UV sets cover the whole lightmap.
    MetaRenderObject AddQuad(Material* material, const Vector4f& scaleOffset)
    {
        Mesh* mesh = AddQuadMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, 2});
        MeshRenderer* renderer = AddRendererObject("quad", mesh, material);
        return MetaRenderObject{renderer->GetInstanceID(), scaleOffset};
    }
    std::vector<uint8_t> Texel(const std::vector<uint8_t>& image, int x, int y)
    {
        const size_t at = (size_t(y) * kImage + size_t(x)) * 4;
        return std::vector<uint8_t>(image.begin() + long(at), image.begin() + long(at) + 4);
    }
    std::vector<uint8_t> Albedo(const std::vector<MetaRenderObject>& records)
    {
        std::vector<uint8_t> out(kImage * kImage * 4, 0xEE);
        EXPECT_TRUE(RenderMetaPassAlbedo(kImage, kImage, records.data(), records.size(), out.data(), 0, 0, 1, false,
                                         nullptr));
        return out;
    }
    void MapShader(Shader* shader, const char* name)
    {
        mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        mapper->GetShaders().RebuildNameIndex();
    }

    Shader* litShader = nullptr;
};

TEST_F(GIMetaPassMesaTest, AQuadsMetaPassReadsBackAsItsColourWhereItsScaleOffsetPutsIt)
{
    // The centre half of the lightmap.
    const MetaRenderObject quad = AddQuad(NewMaterial(litShader, ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f)),
                                          Vector4f(0.5f, 0.5f, 0.25f, 0.25f));
    const std::vector<uint8_t> image = Albedo({quad});
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 4}, {8, 8}, {11, 11}, {4, 11}})
        EXPECT_EQ((std::vector<uint8_t>{51, 102, 153, 255}), Texel(image, x, y)) << x << "," << y;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {3, 8}, {12, 8}, {15, 15}})
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Texel(image, x, y)) << x << "," << y;

    // Post-processed: one halving gives an 8 x 8 image of the same colour in its centre.
    std::vector<uint8_t> half(8 * 8 * 4, 0);
    ASSERT_TRUE(RenderMetaPassAlbedo(kImage, kImage, &quad, 1, half.data(), 1, 0, 1, true, nullptr));
    EXPECT_EQ((std::vector<uint8_t>{51, 102, 153, 255}), std::vector<uint8_t>(half.begin() + (3 * 8 + 3) * 4,
                                                                              half.begin() + (3 * 8 + 4) * 4));
}

TEST_F(GIMetaPassMesaTest, AMaterialWithoutAMetaPassUsesTheFallbacksOrIsReported)
{
    // The error shader has no META pass.
    const MetaRenderObject quad =
        AddQuad(NewMaterial(errorShader, ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f)), Vector4f(1, 1, 0, 0));
    {
        LogCapture log;
        const std::vector<uint8_t> image = Albedo({quad});
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Texel(image, 8, 8));
        EXPECT_NE(std::string::npos, log.All().find("GI: material does not have Meta pass, and could not find "
                                                    "default material. Object will not be affecting GI.\n"));
    }
    // With a "Standard" shader the fallback material's pass draws (its colour: white, capped).
    MapShader(litShader, "Standard");
    const std::vector<uint8_t> image = Albedo({quad});
    EXPECT_EQ((std::vector<uint8_t>{247, 247, 247, 255}), Texel(image, 8, 8));
}

TEST_F(GIMetaPassMesaTest, EmissionSkipsMaterialsThatDoNotEmitInThatMode)
{
    struct Case
    {
        uint32_t lightmapFlags;
        int flags;
        bool drawn;
    };
    const Case cases[] = {{1, 2, true}, {5, 2, false}, {2, 2, false}, {2, 4, true}, {6, 4, false}, {3, 6, true}};
    for (const Case& c : cases)
    {
        const MetaRenderObject quad =
            AddQuad(NewMaterial(litShader, ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f), c.lightmapFlags), Vector4f(1, 1, 0, 0));
        std::vector<uint8_t> out(kImage * kImage * 4, 0xEE);
        ASSERT_TRUE(RenderMetaPassEmission(kImage, kImage, &quad, 1, out.data(), 0, 0, c.flags, false, nullptr));
        // This surface's emission is black: a drawn texel is opaque black, a skipped one stays clear.
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, uint8_t(c.drawn ? 255 : 0)}), Texel(out, 8, 8))
            << "flags " << c.lightmapFlags << " render " << c.flags;
        DestroyObjectImmediateChecked(objects.back(), 0);
        objects.pop_back();
    }
}

TEST_F(GIMetaPassMesaTest, RecordsThatAreNotMeshRenderersAreSkipped)
{
    const MetaRenderObject quad =
        AddQuad(NewMaterial(litShader, ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f)), Vector4f(0.5f, 0.5f, 0, 0));
    const MetaRenderObject notARenderer{objects.back()->GetInstanceID(), Vector4f(1, 1, 0, 0)};
    const MetaRenderObject missing{123456789, Vector4f(1, 1, 0, 0)};
    const std::vector<uint8_t> image = Albedo({notARenderer, missing, quad});
    EXPECT_EQ((std::vector<uint8_t>{51, 102, 153, 255}), Texel(image, 2, 2));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Texel(image, 12, 12));
}
} // namespace

TEST(GIMetaPassDeviceTest, AlbedoNeedsAGraphicsDevice)
{
    ASSERT_FALSE(HasGfxDevice());
    LogCapture log;
    uint8_t out[16] = {};
    EXPECT_FALSE(RenderMetaPassAlbedo(2, 2, nullptr, 0, out, 0, 0, 1, false, nullptr));
    EXPECT_NE(std::string::npos,
              log.All().find("Error: Global Illumination requires a graphics device to render albedo."));
}
