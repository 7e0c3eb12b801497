// The lights of one object: the main, pixel and vertex lights chosen from its candidates, the
// fades where a limit cuts between close lights, what goes into the SH, and the light built-ins
// the base, additive and vertex-lit passes are given.

#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <cmath>
#include <cstring>

namespace
{
// Fills a list of light records by hand, scores them as the candidates of one fake object, and
// checks how BuildForwardLightSet splits them into main, pixel and vertex lights, fades and SH.
// The later tests skip that choice: they hand a block, a record or a pointer list straight to the
// setup functions and read the shader built-ins and keywords back. Records, settings and the block
// buffer live in the fixture, so a test changes the settings and adds its records before it
// builds. A block is a view into the shared buffer and must be read before the next build refills
// it.
constexpr float kForwardTestPi = 3.1415927f;

class ForwardLightsTest : public LightingTest
{
protected:
    // The ambient SH gets two non-zero coefficients so that a block that copied it can be told
    // from one whose SH was cleared.
    void SetUp() override
    {
        LightingTest::SetUp();
        node.transform.worldMatrix.MakeIdentity();
        node.transform.worldAABB = node.transform.localAABB = Box(0, 0, 0, 0.5f);
        node.renderer = &renderer;
        settings.pixelLightLimit = 2;
        settings.ambientSH.Get(0, 0) = 0.25f;
        settings.ambientSH.Get(2, 0) = 0.5f;
    }
    // A record for a light of the kind, as culling makes it.
    void AddRecord(int type, const Vector3f& position, int renderMode = 0)
    {
        // Lights of all kinds look straight down, which is why the direction checks further on
        // expect +Y for "towards the light".
        Light* light = NewLight(type, position, LookingAlong(Vector3f(0, -1, 0)));
        ActiveLight record{};
        record.light = light;
        record.type = type;
        record.renderMode = renderMode;
        record.cullingMask = light->GetCullingMask();
        record.onScreen = true;
        record.position = position;
        record.range = light->GetRange();
        record.fade = 1.0f;
        // The index equals the place in the list, so record i, score i in Build and At(i) all name
        // the same light.
        record.lightIndex = static_cast<int32_t>(lights.Count());
        lights.lights.push_back(record);
        // The count has to follow the list. The main light flag is not set here: a test that wants
        // record 0 as the main light sets hasMainLight itself.
        if (type == kLightDirectional)
            ++lights.directionalCount;
    }
    // Score i belongs to record i, so there may not be more scores than records. The candidates
    // are passed on in the order given, without sorting.
    const ForwardLightBlock& Build(const std::vector<float>& scores, bool offScreen = false)
    {
        std::vector<ObjectLightHit> candidates;
        for (size_t i = 0; i < scores.size(); ++i)
            candidates.push_back(ObjectLightHit{static_cast<int32_t>(i), scores[i]});
        // Without this a second Build in the same test would append its block after the first, and
        // BlockAt(0) would return the old one.
        buffer.Clear();
        BuildForwardLightSet(buffer, candidates.data(), static_cast<int>(candidates.size()), lights, node, offScreen,
                             settings);
        return buffer.BlockAt(0);
    }
    // Copies the pointers out so that a whole list, order included, can be compared with At()
    // values in one check.
    std::vector<const ActiveLight*> Pixel(const ForwardLightBlock& block) const
    {
        return std::vector<const ActiveLight*>(block.Lights(), block.Lights() + block.pixelLightCount);
    }
    // In the block's memory these pointers follow those of the pixel lights, so a light that is in
    // both lists is stored twice.
    std::vector<const ActiveLight*> VertexOf(const ForwardLightBlock& block) const
    {
        return std::vector<const ActiveLight*>(block.VertexLights(), block.VertexLights() + block.vertexLightCount);
    }
    // Points into the list itself. Adding another record may move the list, so take these pointers
    // after the last AddRecord.
    const ActiveLight* At(int i) const { return &lights.lights[i]; }
    // Compares bytes, without a tolerance: when no light is added, the ambient values must come
    // through unchanged.
    bool ShIsAmbient(const ForwardLightBlock& block) const
    {
        return std::memcmp(block.sh, settings.ambientSH.sh, sizeof(block.sh)) == 0;
    }

    FakeRenderer renderer{"object", 0, Box(0, 0, 0, 0.5f)};
    VisibleRendererRecord node{};
    ActiveLights lights;
    ForwardLightSettings settings;
    LightBlockBuffer buffer;
};

// The second pixel light reaches the limit between scores 10 and 7.9: it fades with
// u = (8 - 7.9) / (10 - 7.9 + 0.001) and comes back as the first vertex light.
TEST_F(ForwardLightsTest, TheLastAutomaticPixelLightFadesIntoTheVertexLights)
{
    // With the limit of 2 from SetUp, scores 10 and 8 become pixel lights and 7.9 is the first one
    // cut off. The fade is 0.1 / 2.101, about 0.048.
    for (int i = 0; i < 4; ++i)
        AddRecord(kLightPoint, Vector3f(float(i), 1, 0));
    const ForwardLightBlock& block = Build({10.0f, 8.0f, 7.9f, 2.0f});
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(Pixel(block), (std::vector<const ActiveLight*>{At(0), At(1)}));
    EXPECT_EQ(VertexOf(block), (std::vector<const ActiveLight*>{At(1), At(2), At(3)}));
    EXPECT_NEAR(block.lastPixelLightFade, (8.0f - 7.9f) / (10.0f - 7.9f + 0.001f), 1e-6f);
    EXPECT_NEAR(block.lastPixelLightFade, 0.048f, 0.001f);
    // Three vertex lights fit in the four places, so nothing is cut there and nothing fades.
    EXPECT_EQ(block.lastVertexLightFade, 1.0f);
    EXPECT_TRUE(ShIsAmbient(block)) << "no light went to the SH";
    // Five pointers for four lights: two pixel and three vertex entries, because light 1 is in
    // both lists.
    EXPECT_EQ(buffer.Size(), sizeof(ForwardLightBlock) + 5 * sizeof(void*));
}

// 1008 lies exactly 1000 above 8. By the formula of the test before, the fade would be 0.1 /
// 1000.101, about 0.0001, and the second pixel light would all but vanish; instead it keeps its
// full strength and is not repeated as a vertex light.
TEST_F(ForwardLightsTest, AGapOf1000OrMoreKeepsTheLightsUnfaded)
{
    for (int i = 0; i < 3; ++i)
        AddRecord(kLightPoint, Vector3f(float(i), 1, 0));
    const ForwardLightBlock& block = Build({1008.0f, 8.0f, 7.9f});
    EXPECT_EQ(block.lastPixelLightFade, 1.0f);
    EXPECT_EQ(VertexOf(block), (std::vector<const ActiveLight*>{At(2)})) << "nothing repeated";
}

// A fifth vertex light goes to the SH, and a directional light that is not the main one too.
TEST_F(ForwardLightsTest, LightsPastTheFourVertexLightsAndExtraDirectionalLightsGoToTheSH)
{
    // With no pixel lights allowed, the five point lights compete for the four vertex places and
    // the one with score 1 loses.
    settings.pixelLightLimit = 0;
    AddRecord(kLightDirectional, Vector3f(0, 0, 0));
    for (int i = 0; i < 5; ++i)
        AddRecord(kLightPoint, Vector3f(float(i), 2, 0));
    AddRecord(kLightDirectional, Vector3f(0, 0, 0));
    lights.hasMainLight = true;
    const ForwardLightBlock& block = Build({6, 5, 4, 3, 2, 1, 0.5f});
    EXPECT_EQ(block.mainLight, At(0));
    EXPECT_EQ(block.pixelLightCount, 0);
    EXPECT_EQ(VertexOf(block), (std::vector<const ActiveLight*>{At(1), At(2), At(3), At(4)}));
    // The expected sum uses AddLightToSH itself at full weight, so this checks which lights are
    // added and not how one is projected. The main light, record 0, must not be in it.
    SphericalHarmonicsL2 expected = settings.ambientSH;
    AddLightToSH(node, lights.lights[5], expected, 1.0f);
    AddLightToSH(node, lights.lights[6], expected, 1.0f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(block.sh[i], expected.sh[i]) << i;
    EXPECT_FALSE(ShIsAmbient(block));
}

// Same scores as in the first fade test, but the three lights past the limit of 1 are dropped:
// they become neither vertex lights nor part of the SH.
TEST_F(ForwardLightsTest, ALightmappedObjectGetsNoVertexOrSHLights)
{
    settings.pixelLightLimit = 1;
    settings.flags = kForwardLightmapped;
    for (int i = 0; i < 4; ++i)
        AddRecord(kLightPoint, Vector3f(float(i), 1, 0));
    const ForwardLightBlock& block = Build({10.0f, 8.0f, 7.9f, 2.0f});
    EXPECT_EQ(Pixel(block), (std::vector<const ActiveLight*>{At(0)}));
    EXPECT_EQ(block.vertexLightCount, 0);
    EXPECT_TRUE(ShIsAmbient(block));
}

// Scores run from 10 down to 1. The pixel limit of 2 from SetUp has no effect here, the first
// eight become vertex lights, and the last two are dropped without reaching the SH.
TEST_F(ForwardLightsTest, AVertexLitPassKeepsEightCandidatesAndClearsTheSH)
{
    settings.flags = kForwardVertexLitPass;
    for (int i = 0; i < 10; ++i)
        AddRecord(kLightPoint, Vector3f(float(i), 1, 0));
    std::vector<float> scores;
    for (int i = 0; i < 10; ++i)
        scores.push_back(10.0f - float(i));
    const ForwardLightBlock& block = Build(scores);
    EXPECT_EQ(block.pixelLightCount, 0);
    ASSERT_EQ(block.vertexLightCount, 8);
    EXPECT_EQ(VertexOf(block)[7], At(7));
    for (float coefficient : block.sh)
        EXPECT_EQ(coefficient, 0.0f);
}

// The limit would allow two pixel lights, yet the main light must not be listed a second time as
// one of them.
TEST_F(ForwardLightsTest, TheOnlyCandidateBeingTheMainLightGivesAmbientAndNothingElse)
{
    AddRecord(kLightDirectional, Vector3f(0, 0, 0));
    lights.hasMainLight = true;
    const ForwardLightBlock& block = Build({3.0f});
    EXPECT_EQ(block.mainLight, At(0));
    EXPECT_EQ(block.pixelLightCount + block.vertexLightCount, 0);
    EXPECT_TRUE(ShIsAmbient(block));
}

// Off-screen records reach only vertex-lit passes; important lights are pixel lights past the
// limit, lights of render mode 2 never.
TEST_F(ForwardLightsTest, RenderModesAndOffScreenLightsDecideWhatBecomesAPixelLight)
{
    // Two lights have render mode 1 and the limit is 1, so the second shows that the mode
    // overrides the limit.
    settings.pixelLightLimit = 1;
    AddRecord(kLightPoint, Vector3f(0, 1, 0), 1);
    AddRecord(kLightPoint, Vector3f(1, 1, 0), 1);
    AddRecord(kLightPoint, Vector3f(2, 1, 0), 2);
    AddRecord(kLightPoint, Vector3f(3, 1, 0), 0);
    lights.lights[3].offScreen = true;
    // Record 3 scores 5, well above the -990 of record 2, but it is off screen and this is no
    // vertex-lit pass, so record 2 is the one vertex light.
    const ForwardLightBlock& block = Build({1002.0f, 1001.0f, -990.0f, 5.0f}, true);
    EXPECT_EQ(Pixel(block), (std::vector<const ActiveLight*>{At(0), At(1)}));
    EXPECT_EQ(VertexOf(block), (std::vector<const ActiveLight*>{At(2)}));
    settings.flags = kForwardNoPixelLights;
    // This refills the buffer that "block" points into, so "block" is not read again. The former
    // pixel lights join record 2 as vertex lights, which makes three; the off-screen light still
    // stays out.
    const ForwardLightBlock& unlit = Build({1002.0f, 1001.0f, -990.0f, 5.0f}, true);
    EXPECT_EQ(unlit.pixelLightCount, 0);
    EXPECT_EQ(unlit.vertexLightCount, 3);
}

// Both sums start from a default value rather than the ambient one, so the light's own share is
// compared. A point light is added as a directional one shining from its side of the object, here
// from above with 0.2 * 0.5 = 0.1.
TEST_F(ForwardLightsTest, APositionalLightAddsToTheSHAttenuatedTowardsTheObject)
{
    AddRecord(kLightPoint, Vector3f(0, 4, 0));
    SphericalHarmonicsL2 sh;
    AddLightToSH(node, lights.lights[0], sh, 0.5f);
    // From above, at distance 4 of range 10: 1 / (1 + 25 * 16 / 100) = 0.2, times the weight.
    SphericalHarmonicsL2 expected;
    expected.AddDirectionalLight(Vector3f(0, 1, 0), Vector3f(0.1f, 0.1f, 0.1f));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(sh.sh[i], expected.sh[i], 1e-6f) << i;
}

TEST_F(ForwardLightsTest, TheBasePassGetsItsVertexLightsWeightedByTheFadesAndItsMainLight)
{
    AddRecord(kLightDirectional, Vector3f(0, 0, 0));
    AddRecord(kLightPoint, Vector3f(1, 2, 3));
    AddRecord(kLightPoint, Vector3f(4, 5, 6));
    // The record keeps the range of 10 it copied earlier, so the attenuation of 1.0 expected below
    // can come only from the light itself.
    lights.lights[2].light->SetRange(5.0f);
    ForwardLightBlock header{};
    header.mainLight = At(0);
    header.vertexLightCount = 2;
    header.lastPixelLightFade = 0.25f;
    header.lastVertexLightFade = 0.5f;
    // The header goes in first and the pointers directly after it. With a pixel light count of
    // zero, VertexLights() starts right behind the header.
    buffer.Append(&header, sizeof(header));
    for (int i : {1, 2})
    {
        const ActiveLight* light = At(i);
        buffer.Append(&light, sizeof(light));
    }
    SetupForwardBaseLights(buffer.BlockAt(0));
    // These vectors hold one coordinate for four lights: x belongs to the first vertex light, y to
    // the second.
    EXPECT_FLOAT_EQ(Vector("olvex_4LightPosX0").x, 1.0f);
    EXPECT_FLOAT_EQ(Vector("olvex_4LightPosY0").y, 5.0f);
    EXPECT_FLOAT_EQ(Vector("olvex_4LightPosZ0").z, 0.0f) << "no third light";
    // The attenuation is 25 / range²: 25 / 100 = 0.25 for range 10, and 25 / 25 = 1 for range 5.
    EXPECT_FLOAT_EQ(Vector("olvex_4LightAtten0").x, 0.25f);
    EXPECT_FLOAT_EQ(Vector("olvex_4LightAtten0").y, 1.0f);
    EXPECT_FLOAT_EQ(Vector("olvex_4LightAtten0").w, 1.0f) << "beyond the lights";
    EXPECT_FLOAT_EQ(Vector("olvex_LightColor0").x, 0.75f) << "1 - the pixel fade";
    EXPECT_FLOAT_EQ(Vector("olvex_LightColor1").x, 0.5f) << "the vertex fade";
    EXPECT_FLOAT_EQ(Vector("olvex_LightColor2").x, 0.0f);
    EXPECT_TRUE(Keyword("VERTEXLIGHT_ON"));
    // The main light shines down: the built-in position points up to it.
    const BuiltinVector towards = Vector("_WorldSpaceLightPos0");
    EXPECT_NEAR(towards.y, 1.0f, 1e-5f);
    EXPECT_EQ(towards.w, 0.0f);
    EXPECT_TRUE(Keyword("DIRECTIONAL"));
    EXPECT_FALSE(Keyword("POINT"));
    EXPECT_FLOAT_EQ(Vector("_LightColor0").x, 1.0f);

    // An empty block after a filled one: the setup has to switch the keyword off and blacken the
    // colour, or the next object would keep the lights of the last.
    ForwardLightBlock none{};
    buffer.Clear();
    buffer.Append(&none, sizeof(none));
    SetupForwardBaseLights(buffer.BlockAt(0));
    EXPECT_FALSE(Keyword("VERTEXLIGHT_ON"));
    EXPECT_EQ(Vector("_LightColor0").x, 0.0f) << "no main light: black";
}

// A w of 1 marks a position, where the directional light above had 0. The second argument scales
// the colour.
TEST_F(ForwardLightsTest, AnAdditiveLightIsSetUpWithItsPositionKeywordAndScaledColour)
{
    AddRecord(kLightPoint, Vector3f(1, 2, 3));
    SetupForwardAddLight(lights.lights[0], 0.5f);
    const BuiltinVector position = Vector("_WorldSpaceLightPos0");
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.w, 1.0f);
    EXPECT_TRUE(Keyword("POINT"));
    EXPECT_FALSE(Keyword("DIRECTIONAL"));
    EXPECT_FLOAT_EQ(Vector("_LightColor0").y, 0.5f);
}

TEST_F(ForwardLightsTest, VertexLitPassesGetTheEightLightArrays)
{
    AddRecord(kLightSpot, Vector3f(1, 2, 3));
    AddRecord(kLightDirectional, Vector3f(0, 0, 0));
    lights.lights[0].fade = 0.5f;
    const ActiveLight* list[2] = {At(0), At(1)};
    SetupVertexLightArrays(2, list);
    // The view is the identity here.
    EXPECT_FLOAT_EQ(Vector("olvex_LightColor0").x, 0.5f) << "the fade scales the colour";
    EXPECT_EQ(Vector("olvex_LightPosition0").x, 1.0f);
    EXPECT_EQ(Vector("olvex_LightPosition0").w, 1.0f);
    EXPECT_NEAR(Vector("olvex_SpotDirection0").y, 1.0f, 1e-5f) << "minus the spot's downward direction";
    const BuiltinVector atten = Vector("olvex_LightAtten0");
    // The cosines of 15 and 7.5 degrees are about 0.9659 and 0.9914, so atten.y is near 39.2.
    // Dividing by so small a difference magnifies rounding, hence its wider tolerance.
    const float half = std::cos(15.0f * kForwardTestPi / 180.0f), quarter = std::cos(7.5f * kForwardTestPi / 180.0f);
    EXPECT_NEAR(atten.x, half, 1e-6f);
    EXPECT_NEAR(atten.y, 1.0f / (quarter - half), 1e-2f);
    // z is 25 / range² and w is range², both for range 10.
    EXPECT_FLOAT_EQ(atten.z, 0.25f);
    EXPECT_FLOAT_EQ(atten.w, 100.0f);
    EXPECT_NEAR(Vector("olvex_LightPosition1").y, 1.0f, 1e-5f) << "towards the directional light";
    EXPECT_EQ(Vector("olvex_LightPosition1").w, 0.0f);
    EXPECT_EQ(Vector("olvex_LightAtten1").x, -1.0f);
    // Places past the given lights are overwritten with black and a position whose z is 1.
    EXPECT_EQ(Vector("olvex_LightColor2").x, 0.0f);
    EXPECT_EQ(Vector("olvex_LightPosition2").z, 1.0f);
    EXPECT_EQ(Vector("olvex_VertexLightParams").x, 2.0f);
    EXPECT_TRUE(Keyword("SPOT"));
    // Passes the directional light alone, so the spot keyword set by the call before must be
    // cleared.
    SetupVertexLightArrays(1, list + 1);
    EXPECT_FALSE(Keyword("SPOT"));
    EXPECT_FALSE(Keyword("POINT")) << "all directional";
}
} // namespace
