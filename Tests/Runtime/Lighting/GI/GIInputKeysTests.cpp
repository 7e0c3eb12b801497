// GI input keys and the meta image's post-processing: material keys that ignore the order of the
// values but notice a replaced texture, environment keys, light-state keys that ignore where a
// directional light stands, the lights that take part, dilation inside charts and 2 x 2 halving.

#include "Runtime/Lighting/GI/GIInputKeys.h"
#include "Runtime/Lighting/GI/GIMetaPass.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Lighting/GI/GIDataStore.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Lighting/GI/GIMaterialFlags.h"

#include <vector>

namespace
{

class GIInputKeysTest : public LightingTest
{
protected:
    void TearDown() override
    {
        for (Object* object : made)
            DestroyObjectNow(object);
        GetRenderSettings().m_SkyboxMaterial.SetInstanceID(0);
        LightingTest::TearDown();
    }
    // A material whose saved maps hold the values, added in the order given.
    Material* NewMaterial(const std::vector<std::pair<const char*, float>>& floats, const ColorRGBA& tint,
                          Texture* texture, uint32_t lightmapFlags = 0)
    {
        OlvexPropertySheet saved;
        for (const auto& [name, value] : floats)
            saved.m_Floats[FastPropertyName::IndexOf(name)] = value;
        saved.m_Colors[FastPropertyName::IndexOf("_GIKeyTint")] = tint;
        OlvexTexEnv env;
        env.m_Scale = Vector2f(2.0f, 1.0f);
        env.m_Texture = texture;
        saved.m_TexEnvs[FastPropertyName::IndexOf("_GIKeyTex")] = env;
        Material* material = Material::CreateStored("m", PPtr<Shader>(), saved);
        made.push_back(material);
        gifixture::SetStoredLightmapFlags(*material, lightmapFlags);
        return material;
    }
    Texture2D* NewTexture()
    {
        Texture2D* texture = NewTexture2D(4, 4, kTexFormatRGBA32, false);
        made.push_back(texture);
        return texture;
    }
    std::vector<Object*> made;
};

TEST_F(GIInputKeysTest, MaterialKeysFollowTheValuesNotTheirOrder)
{
    Texture2D* sky = NewTexture();
    const ColorRGBA tint(0.5f, 0.25f, 1.0f, 1.0f);
    Material* a = NewMaterial({{"_GIKeyA", 1.0f}, {"_GIKeyB", 2.0f}}, tint, sky);
    Material* b = NewMaterial({{"_GIKeyB", 2.0f}, {"_GIKeyA", 1.0f}}, tint, sky);
    const Hash128 key = MaterialKey(a);
    EXPECT_EQ(key, MaterialKey(b));
    EXPECT_FALSE(key == Hash128());
    EXPECT_EQ(Hash128(), MaterialKey(nullptr));

    struct Case
    {
        const char* change;
        Material* material;
    };
    Material* keywords = NewMaterial({{"_GIKeyA", 1.0f}, {"_GIKeyB", 2.0f}}, tint, sky);
    keywords->EnableKeyword("GI_KEY_ON");
    const Case changes[] = {
        {"values swapped between properties", NewMaterial({{"_GIKeyA", 2.0f}, {"_GIKeyB", 1.0f}}, tint, sky)},
        {"another colour", NewMaterial({{"_GIKeyA", 1.0f}, {"_GIKeyB", 2.0f}}, ColorRGBA(0.5f, 0.25f, 1.0f, 0.5f), sky)},
        {"another texture", NewMaterial({{"_GIKeyA", 1.0f}, {"_GIKeyB", 2.0f}}, tint, NewTexture())},
        {"no texture", NewMaterial({{"_GIKeyA", 1.0f}, {"_GIKeyB", 2.0f}}, tint, nullptr)},
        {"GI flags", NewMaterial({{"_GIKeyA", 1.0f}, {"_GIKeyB", 2.0f}}, tint, sky, 1)},
        {"a keyword", keywords},
        {"one property fewer", NewMaterial({{"_GIKeyA", 1.0f}}, tint, sky)},
    };
    for (const Case& c : changes)
        EXPECT_FALSE(key == MaterialKey(c.material)) << c.change;
}

TEST_F(GIInputKeysTest, TheEnvironmentKeyFollowsTheAmbientMode)
{
    RenderSettings& settings = GetRenderSettings();
    const RenderSettings saved = settings;
    settings.m_SkyboxMaterial.SetInstanceID(0);
    settings.m_AmbientSkyColor = ColorRGBA(0.2f, 0.3f, 0.4f, 1.0f);
    settings.m_AmbientIntensity = 0.0f;
    settings.m_AmbientMode = 1;
    EXPECT_EQ(Hash128(), EnvironmentKey());

    settings.m_AmbientIntensity = 1.0f;
    const Hash128 trilight = EnvironmentKey();
    EXPECT_FALSE(trilight == Hash128());
    settings.m_AmbientGroundColor = ColorRGBA(0.9f, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(trilight == EnvironmentKey());

    // Flat: the sky colour alone, nothing for a black sky.
    settings.m_AmbientMode = 3;
    const Hash128 flat = EnvironmentKey();
    EXPECT_FALSE(flat == Hash128());
    settings.m_AmbientSkyColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Hash128(), EnvironmentKey());
    settings.m_AmbientSkyColor = ColorRGBA(0.2f, 0.3f, 0.4f, 1.0f);
    settings.m_AmbientIntensity = 2.0f;
    EXPECT_FALSE(flat == EnvironmentKey()); // the scaled colour counts
    EXPECT_EQ(0.4f, GetScaledAmbientSkyColor().r);

    // Skybox mode with a sky material: its key, with the intensity; a new sky texture changes it.
    settings.m_AmbientMode = 0;
    Material* skyMaterial = NewMaterial({{"_GIKeyA", 1.0f}}, ColorRGBA(1, 1, 1, 1), NewTexture());
    settings.m_SkyboxMaterial = skyMaterial;
    const Hash128 skybox = EnvironmentKey();
    EXPECT_FALSE(skybox == flat);
    settings.m_SkyboxMaterial = NewMaterial({{"_GIKeyA", 1.0f}}, ColorRGBA(1, 1, 1, 1), NewTexture());
    EXPECT_FALSE(skybox == EnvironmentKey());
    settings.m_SkyboxMaterial = skyMaterial;
    EXPECT_EQ(skybox, EnvironmentKey());
    settings.m_AmbientIntensity = 1.0f;
    EXPECT_FALSE(skybox == EnvironmentKey());

    settings.m_SkyboxMaterial.SetInstanceID(0);
    settings.m_AmbientSkyColor = saved.m_AmbientSkyColor;
    settings.m_AmbientGroundColor = saved.m_AmbientGroundColor;
    settings.m_AmbientIntensity = saved.m_AmbientIntensity;
    settings.m_AmbientMode = saved.m_AmbientMode;
}

TEST_F(GIInputKeysTest, KeysQuantizeToThousandths)
{
    EXPECT_EQ(DirectionKey(Vector3f(0.5f, 0.25f, -1.0f)), DirectionKey(Vector3f(0.5001f, 0.2502f, -1.0f)));
    EXPECT_FALSE(DirectionKey(Vector3f(0.5f, 0.25f, -1.0f)) == DirectionKey(Vector3f(0.502f, 0.25f, -1.0f)));
    const int32_t expected[3] = {500, 250, -999};
    EXPECT_EQ(HashBytes(expected, sizeof(expected)), DirectionKey(Vector3f(0.5f, 0.25f, -1.0f)));
    Matrix4x4f a;
    a.MakeIdentity();
    Matrix4x4f b = a;
    b[12] = 0.0004f;
    EXPECT_EQ(MatrixKey(a), MatrixKey(b));
    b[12] = 0.002f;
    EXPECT_FALSE(MatrixKey(a) == MatrixKey(b));
}

TEST_F(GIInputKeysTest, ADirectionalLightKeepsItsStateWhereverItStands)
{
    const Quaternionf rotation = LookingAlong(Normalize(Vector3f(0.3f, -1.0f, 0.2f)));
    Light* here = NewLight(kLightDirectional, Vector3f(0, 0, 0), rotation);
    Light* there = NewLight(kLightDirectional, Vector3f(40, 3, -7), rotation);
    Light* turned = NewLight(kLightDirectional, Vector3f(0, 0, 0), LookingAlong(Vector3f(0, -1, 0)));
    for (Light* light : {here, there, turned})
        light->RefreshTransform();
    const Hash128 state = LightStateHash(*here);
    EXPECT_EQ(state, LightStateHash(*there));
    EXPECT_FALSE(state == LightStateHash(*turned));

    // A point light's position counts, and so do its settings.
    Light* point = NewLight(kLightPoint, Vector3f(0, 0, 0));
    Light* moved = NewLight(kLightPoint, Vector3f(1, 0, 0));
    point->RefreshTransform();
    moved->RefreshTransform();
    EXPECT_FALSE(LightStateHash(*point) == LightStateHash(*moved));
    const Hash128 before = LightStateHash(*here);
    here->SetIntensity(2.0f);
    EXPECT_FALSE(before == LightStateHash(*here));
    const Hash128 brighter = LightStateHash(*here);
    ShadowSettings shadows = here->GetShadows();
    shadows.m_Type = 2;
    here->SetShadows(shadows);
    EXPECT_FALSE(brighter == LightStateHash(*here));
}

TEST_F(GIInputKeysTest, CollectedLightsHaveNoBakeBitOutsideTheMask)
{
    struct Case
    {
        int lightmapping;
        bool taken;
    };
    const Case cases[] = {{4, true}, {0, true}, {6, false}, {2, false}, {1, false}};
    std::vector<Light*> lights;
    for (const Case& c : cases)
    {
        lights.push_back(NewLight(kLightPoint));
        lights.back()->SetLightmapping(c.lightmapping);
    }
    Light* disabled = NewLight(kLightPoint);
    disabled->ApplyEnabled(false);
    Light* inactive = NewLight(kLightPoint);
    inactive->GetGameObjectPtr()->SetActive(false);

    dynamic_array<Light*> out(kMemTempAlloc);
    out.push_back(nullptr); // appended after what is there
    EXPECT_EQ(2, CollectGILights(out, 4));
    std::vector<Light*> expected{nullptr};
    for (size_t i = 0; i < lights.size(); ++i)
        if (cases[i].taken)
            expected.push_back(lights[i]);
    EXPECT_EQ(expected, std::vector<Light*>(out.begin(), out.end()));

    dynamic_array<Light*> all(kMemTempAlloc);
    EXPECT_EQ(static_cast<int>(lights.size()), CollectGILights(all, 4, true));
}

TEST(GIMetaImageTest, DownsamplingAveragesEachTwoByTwoBlock)
{
    // A 4 x 2 image: two blocks; channel 0 of the first holds 10, 20, 30, 40.
    std::vector<uint8_t> image(4 * 2 * 4, 0);
    const uint8_t first[4] = {10, 20, 30, 40};
    const int blockTexels[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i)
    {
        image[blockTexels[i] * 4] = first[i];
        image[blockTexels[i] * 4 + 1] = 3; // 3 + 3 + 3 + 3 = 12 -> 3
        image[blockTexels[i] * 4 + 3] = static_cast<uint8_t>(i == 0 ? 255 : 0);
        image[(blockTexels[i] + 2) * 4 + 2] = static_cast<uint8_t>(i); // 0 + 1 + 2 + 3 = 6 -> 1
    }
    Downsample2x2(image.data(), 4, 2);
    EXPECT_EQ(25, image[0]);
    EXPECT_EQ(3, image[1]);
    EXPECT_EQ(0, image[2]);
    EXPECT_EQ(63, image[3]);
    EXPECT_EQ(1, image[4 + 2]);
}

TEST(GIMetaImageTest, DilationFillsEmptyTexelsFromTheirOwnChartOnly)
{
    // 3 x 1: a filled texel in the middle, of chart 1; the left texel is chart 1, the right chart 2.
    std::vector<uint8_t> source = {0, 0, 0, 0, 200, 100, 50, 255, 0, 0, 0, 0};
    const int32_t charts[3] = {1, 1, 2};
    std::vector<uint8_t> out(12, 7);
    DilationPass(source.data(), out.data(), 3, 1, charts);
    // Left: its neighbourhood is itself and the middle, both of chart 1.
    EXPECT_EQ((std::vector<uint8_t>{200, 100, 50, 127}), std::vector<uint8_t>(out.begin(), out.begin() + 4));
    EXPECT_EQ((std::vector<uint8_t>{200, 100, 50, 255}), std::vector<uint8_t>(out.begin() + 4, out.begin() + 8));
    // Right: beside a filled texel of another chart it is left as it was.
    EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 7}), std::vector<uint8_t>(out.begin() + 8, out.end()));

    // Without charts both sides take the middle.
    std::vector<uint8_t> free(12, 7);
    DilationPass(source.data(), free.data(), 3, 1, nullptr);
    EXPECT_EQ(200, free[8]);
    EXPECT_EQ(127, free[11]);

    // In the middle of a 3 x 3 image with one filled corner: the average over nine.
    std::vector<uint8_t> square(9 * 4, 0);
    square[0] = 90;
    square[3] = 255;
    std::vector<uint8_t> dilated(9 * 4, 0);
    DilationPass(square.data(), dilated.data(), 3, 3, nullptr);
    EXPECT_EQ(90, dilated[4 * 4]);
    EXPECT_EQ(28, dilated[4 * 4 + 3]);
    // The far corner sees no filled texel: untouched.
    EXPECT_EQ(0, dilated[8 * 4 + 3]);
}

TEST(GIMetaImageTest, DilateAndDownsampleRunsThePassesThenHalves)
{
    // 4 x 4, only texel (0, 0) filled; one dilation pass, one halving.
    std::vector<uint8_t> image(16 * 4, 0);
    image[0] = 100;
    image[3] = 255;
    std::vector<uint8_t> out(4 * 4, 0);
    DilateAndDownsample(image.data(), 4, 4, 1, 1, out.data(), nullptr);
    // The first block after the halving is the average of the dilated texels it covers.
    std::vector<uint8_t> dilated(16 * 4, 0);
    DilationPass(image.data(), dilated.data(), 4, 4, nullptr);
    const int block[4] = {0, 1, 4, 5};
    int alpha = 0;
    for (int t : block)
        alpha += dilated[t * 4 + 3];
    EXPECT_EQ(alpha / 4, out[3]);
    EXPECT_EQ(100, out[0]);
    EXPECT_EQ(0, out[3 * 4 + 3]); // the far block stays empty

    // Without steps and passes the image comes back as it was.
    std::vector<uint8_t> same(16 * 4, 0);
    DilateAndDownsample(image.data(), 4, 4, 0, 0, same.data(), nullptr);
    EXPECT_EQ(image, same);
    // A large image uses heap buffers and gives the same halving.
    std::vector<uint8_t> big(64 * 64 * 4, 40);
    std::vector<uint8_t> half(32 * 32 * 4, 0);
    DilateAndDownsample(big.data(), 64, 64, 1, 2, half.data(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(32 * 32 * 4, 40), half);
}

TEST(GIMetaImageTest, SwizzleMovesAlphaLast)
{
    uint8_t texels[8] = {255, 1, 2, 3, 9, 4, 5, 6};
    SwizzleARGBToRGBA(texels, 2);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 9}), std::vector<uint8_t>(texels, texels + 8));
}
} // namespace
