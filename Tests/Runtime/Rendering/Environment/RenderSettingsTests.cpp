// Render settings: the ranges CheckConsistency repairs, the older stored forms, the fog built-ins
// and keywords, the computed ambient probe, and the default reflection handed to the probes.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The colour space the tests pretend the project has: 1 makes ApplyFog and SetupAmbient convert
// colours to linear, 0 is what SetUp restores before a test. It sits at namespace scope because
// the source handed to SetColorSpaceSource is a plain function that cannot reach the fixture.
int s_ColorSpace = 0;
int TestColorSpace() { return s_ColorSpace; }

// Gives a test a new RenderSettings object together with a device whose built-in values can be
// read back. The keywords and the colour space source are global and outlive a test, so what a
// test needs of them has to be set before it calls into the settings.
class RenderSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        // Other tests of the program release the keyword map the world started with.
        InitializeShaderLanguage(nullptr);
        BuiltinParamNames::Init();
        s_ColorSpace = 0;
        SetColorSpaceSource(&TestColorSpace);
        settings = NewEngineObject<RenderSettings>(0, kMemBaseObject);
    }
    // Runs before the fixture's members are destroyed, so the settings go while the device scope
    // still exists. The colour space source is taken out again so that later tests do not read
    // this file's variable.
    void TearDown() override
    {
        DestroyObjectNow(settings);
        SetColorSpaceSource(nullptr);
    }
    // Reads back what the settings wrote to the device, by resolving the shader name to its slot.
    // Call it after ApplyFog or SetupAmbient, since it returns the value held at that moment.
    BuiltinVector Vector(const char* name)
    {
        return device.device.GetBuiltinParamValues().Vector(BuiltinVectorSlot(name));
    }
    // Asks the global shader state, not the settings, so the answer includes keywords left on by
    // an earlier ApplyFog.
    static bool Keyword(const char* name)
    {
        return GetGlobalShaderState()->keywords.IsEnabled(ShaderKeywordMap::Create(name));
    }

    TextureDeviceScope device;
    RenderSettings* settings = nullptr;
};

// The settings object is shared by the cases, so each case assigns all six inputs before the
// repair and nothing carries over from the previous one.
TEST_F(RenderSettingsTest, CheckConsistencyRepairsEachRange)
{
    struct Case
    {
        const char* note;
        float density, halo;
        int resolution, bounces;
        float fogStart, fogEnd;
        float expectDensity, expectHalo;
        int expectResolution, expectBounces;
        float expectEnd;
    };
    // The rows pin the limits: density and halo strength 0 to 1, bounces 1 to 5, resolution at
    // least 2. A fog end below its start is moved to just past it: start 50 with end 20 gives
    // 50.01, which keeps the linear fog range above zero.
    const Case cases[] = {
        {"density below 0, bounces 0", -1.0f, 0.5f, 128, 0, 0.0f, 300.0f, 0.0f, 0.5f, 128, 1, 300.0f},
        {"density above 1, bounces 9", 5.0f, 0.5f, 128, 9, 0.0f, 300.0f, 1.0f, 0.5f, 128, 5, 300.0f},
        {"resolution 1 rises to 2", 0.01f, 0.5f, 1, 1, 0.0f, 300.0f, 0.01f, 0.5f, 2, 1, 300.0f},
        {"resolution 4096 stays", 0.01f, 0.5f, 4096, 1, 0.0f, 300.0f, 0.01f, 0.5f, 4096, 1, 300.0f},
        {"halo strength into 0..1", 0.01f, 3.0f, 128, 1, 0.0f, 300.0f, 0.01f, 1.0f, 128, 1, 300.0f},
        {"fog end below its start", 0.01f, 0.5f, 128, 1, 50.0f, 20.0f, 0.01f, 0.5f, 128, 1, 50.01f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        settings->m_FogDensity = c.density;
        settings->m_HaloStrength = c.halo;
        settings->m_DefaultReflectionResolution = c.resolution;
        settings->m_ReflectionBounces = c.bounces;
        settings->m_LinearFogStart = c.fogStart;
        settings->m_LinearFogEnd = c.fogEnd;
        settings->CheckConsistency();
        EXPECT_FLOAT_EQ(settings->m_FogDensity, c.expectDensity);
        EXPECT_FLOAT_EQ(settings->m_HaloStrength, c.expectHalo);
        EXPECT_EQ(settings->m_DefaultReflectionResolution, c.expectResolution);
        EXPECT_EQ(settings->m_ReflectionBounces, c.expectBounces);
        EXPECT_FLOAT_EQ(settings->m_LinearFogEnd, c.expectEnd);
    }
}

TEST_F(RenderSettingsTest, ApplyFogWritesTheBuiltinsAndExactlyTheModesKeyword)
{
    struct Case
    {
        const char* note;
        bool fog;
        int mode;
        float start, end, density;
        float expectStart, expectEnd, expectDensity;
        // Expected fog parameters. Linear fog uses z = -1 / (end - start) and w = end / (end -
        // start): 10 to 30 gives -1/20 = -0.05 and 30/20 = 1.5. The exponential modes use x =
        // density / sqrt(ln 2) and y = density / ln 2: 0.01 gives about 0.01201 and 0.01443.
        float params[4];
        const char* keyword; // null: none of the three
    };
    // With fog off the stored mode and distances are ignored, and a far range of 10000 to 20000
    // with density 0 is written instead. An end equal to the start would divide by zero, so the
    // parameters are 0 while the keyword stays on. Mode 7 still gets the exponential parameters
    // but no keyword.
    const Case cases[] = {
        {"fog off", false, 2, 5.0f, 50.0f, 0.3f, 10000.0f, 20000.0f, 0.0f, {0, 0, 0, 0}, nullptr},
        {"linear", true, 1, 10.0f, 30.0f, 0.0f, 10.0f, 30.0f, 0.0f, {0, 0, -0.05f, 1.5f}, "FOG_LINEAR"},
        {"linear, end at start", true, 1, 10.0f, 10.0f, 0.0f, 10.0f, 10.0f, 0.0f, {0, 0, 0, 0}, "FOG_LINEAR"},
        {"exponential", true, 2, 0.0f, 300.0f, 0.01f, 0.0f, 300.0f, 0.01f, {0.012011224f, 0.01442695f, 0, 0},
         "FOG_EXP"},
        {"exponential squared", true, 3, 0.0f, 300.0f, 0.5f, 0.0f, 300.0f, 0.5f, {0.6005612f, 0.7213475f, 0, 0},
         "FOG_EXP2"},
        {"another mode", true, 7, 0.0f, 300.0f, 0.5f, 0.0f, 300.0f, 0.5f, {0.6005612f, 0.7213475f, 0, 0}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        settings->m_Fog = c.fog;
        settings->m_FogMode = c.mode;
        settings->m_LinearFogStart = c.start;
        settings->m_LinearFogEnd = c.end;
        settings->m_FogDensity = c.density;
        settings->ApplyFog();
        // The start, end and density are each checked through a single, different component: w, x
        // and y.
        EXPECT_FLOAT_EQ(Vector("olvex_FogStart").w, c.expectStart);
        EXPECT_FLOAT_EQ(Vector("olvex_FogEnd").x, c.expectEnd);
        EXPECT_FLOAT_EQ(Vector("olvex_FogDensity").y, c.expectDensity);
        const BuiltinVector params = Vector("olvex_FogParams");
        EXPECT_FLOAT_EQ(params.x, c.params[0]);
        EXPECT_FLOAT_EQ(params.y, c.params[1]);
        EXPECT_FLOAT_EQ(params.z, c.params[2]);
        EXPECT_FLOAT_EQ(params.w, c.params[3]);
        // All three keywords are checked in each case because they are global: going from linear
        // to exponential must also switch FOG_LINEAR off, and the last case must clear the
        // FOG_EXP2 left by the one before it.
        for (const char* keyword : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
            EXPECT_EQ(Keyword(keyword), c.keyword != nullptr && std::string(c.keyword) == keyword) << keyword;
    }
}

TEST_F(RenderSettingsTest, FogColourIsLinearInALinearProjectAndTheFogFactorFollowsTheDensity)
{
    settings->m_Fog = true;
    settings->m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    // Has to be set before ApplyFog, which converts the colour as it writes it: 0.5 becomes ((0.5
    // + 0.055) / 1.055)^2.4, about 0.214.
    s_ColorSpace = 1;
    settings->ApplyFog();
    EXPECT_NEAR(Vector("olvex_FogColor").x, 0.2140411f, 1e-6f);
    EXPECT_FLOAT_EQ(Vector("olvex_FogColor").w, 0.5f) << "alpha is never converted";
    settings->m_FogDensity = 0.1f;
    // Density 0.1 over distance 10 gives an exponent of 1, so the factor is 1 - 1/e, about 0.632.
    // The fog mode is the one a new settings object has.
    EXPECT_NEAR(settings->GetFogFactor(10.0f), 1.0f - std::exp(-1.0f), 1e-6f);
    settings->m_Fog = false;
    EXPECT_EQ(settings->GetFogFactor(10.0f), 0.0f);
}

// The probe has only its constant terms when the three colours agree; a skybox mode without a
// skybox material is the flat ambient of the sky colour.
TEST_F(RenderSettingsTest, TheAmbientProbeFollowsTheModeAndColours)
{
    settings->m_AmbientMode = kAmbientTrilight;
    // Three equal colours leave no change with direction, so coefficients 1 to 8 of a channel must
    // be exactly 0 and coefficient 0 alone carries the colour.
    settings->m_AmbientSkyColor = settings->m_AmbientEquatorColor = settings->m_AmbientGroundColor =
        ColorRGBA(0.3f, 0.2f, 0.1f, 1.0f);
    settings->UpdateAmbientProbe();
    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_NE(settings->m_ComputedAmbientProbe.Get(channel, 0), 0.0f) << channel;
        for (int k = 1; k < 9; ++k)
            EXPECT_EQ(settings->m_ComputedAmbientProbe.Get(channel, k), 0.0f) << channel << " " << k;
    }

    // Only the sky colour changes; the equator and ground keep the earlier one. A skybox mode that
    // fell back to the three-colour ambient would therefore differ from the flat probe saved
    // below.
    settings->m_AmbientSkyColor = ColorRGBA(0.6f, 0.5f, 0.4f, 1.0f);
    settings->m_AmbientMode = kAmbientFlat;
    settings->UpdateAmbientProbe();
    const SphericalHarmonicsL2 flat = settings->m_ComputedAmbientProbe;
    settings->m_AmbientMode = kAmbientSkybox;
    settings->UpdateAmbientProbe();
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(settings->m_ComputedAmbientProbe.sh[i], flat.sh[i]) << i;
    EXPECT_FLOAT_EQ(flat.Get(0, 0), 0.6f);

    // With a skybox material the stored probe is taken, times the intensity.
    settings->m_AmbientProbeInGamma.Clear();
    // One marked coefficient in an otherwise cleared probe: 2.0 times the intensity 0.5 must come
    // out as 1.0, and the constant term must be 0, which shows that nothing of the flat 0.6
    // remains.
    settings->m_AmbientProbeInGamma.Get(1, 4) = 2.0f;
    settings->m_AmbientIntensity = 0.5f;
    // A non-zero id is enough to select the stored probe; the test creates no material for it, and
    // takes the id back at the end.
    settings->m_SkyboxMaterial.SetInstanceID(1234);
    settings->UpdateAmbientProbe();
    EXPECT_FLOAT_EQ(settings->m_ComputedAmbientProbe.Get(1, 4), 1.0f);
    EXPECT_EQ(settings->m_ComputedAmbientProbe.Get(0, 0), 0.0f);
    settings->m_SkyboxMaterial.SetInstanceID(0);
}

TEST_F(RenderSettingsTest, InALinearProjectTheIntensityIsAppliedBeforeTheConversion)
{
    s_ColorSpace = 1;
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    settings->m_AmbientIntensity = 2.0f;
    // The order shows in the number: 0.5 x 2 = 1.0, which converts to 1.0. Converting first would
    // give 0.214 x 2, about 0.43.
    EXPECT_FLOAT_EQ(settings->AmbientSky(true).r, 1.0f);
    settings->SetupAmbient();
    EXPECT_FLOAT_EQ(Vector("olvex_AmbientSky").y, 1.0f);
    EXPECT_FLOAT_EQ(Vector("glstate_lightmodel_ambient").z, 0.5f);
    EXPECT_FLOAT_EQ(Vector("glstate_lightmodel_ambient").w, 1.0f) << "0.5 x intensity x alpha";
}

// Version 1 stored one ambient colour as "m_AmbientLight" (or "m_Ambient" before that).
struct Version1RenderSettings
{
    ColorRGBA ambient{0.2f, 0.3f, 0.4f, 1.0f};
    float reflectionIntensity = 0.5f;
    SphericalHarmonicsL2 probe;
    // A variable, so that one struct can write the colour under either of the two old names.
    const char* ambientName = "m_AmbientLight";
    // Also a variable: the same fields marked as version 6 show that the upgrade depends on the
    // stored version and not on which fields are present.
    int version = 1;
    // Has to match the type name of the real class, whose older data this struct imitates.
    static const char* GetTypeString() { return "RenderSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(ambient, ambientName);
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        transfer.Transfer(probe, "m_AmbientProbe");
    }
};

TEST_F(RenderSettingsTest, OlderStoredFormsAreUpgradedAfterTheirFields)
{
    for (const char* name : {"m_AmbientLight", "m_Ambient"})
    {
        SCOPED_TRACE(name);
        Version1RenderSettings old;
        old.ambientName = name;
        old.probe.Get(2, 3) = 7.0f;
        // The settings are reused for the second name, so they go back to defaults first. Clearing
        // the probe as well means the 7.0 found below can only have come from the conversion.
        settings->ResetToDefaults();
        settings->m_AmbientProbeInGamma.Clear();
        Convert(old, *settings);
        for (const ColorRGBA& c : {settings->m_AmbientSkyColor, settings->m_AmbientEquatorColor,
                                   settings->m_AmbientGroundColor})
            EXPECT_EQ(c, ColorRGBA(0.2f, 0.3f, 0.4f, 1.0f));
        EXPECT_EQ(settings->m_AmbientMode, kAmbientFlat);
        EXPECT_EQ(settings->m_AmbientProbeInGamma.Get(2, 3), 7.0f) << "version 2 and older copy the probe";
        // The old intensity was linear, so the upgrade turns 0.5 into about 0.735.
        EXPECT_FLOAT_EQ(settings->m_ReflectionIntensity, LinearToGammaSpace(0.5f));
    }
    // Version 6 data keeps what it stored.
    Version1RenderSettings current;
    current.version = 6;
    settings->ResetToDefaults();
    Convert(current, *settings);
    EXPECT_FLOAT_EQ(settings->m_ReflectionIntensity, 0.5f);
    // The mode is still the default, so the old ambient colour did not switch it to flat as it
    // does for version 1.
    EXPECT_EQ(settings->m_AmbientMode, kAmbientSkybox);
}

// Compares the direct children of the type tree's root with a fixed list, so adding, renaming or
// moving a stored field fails here. Such a change also affects data already stored, and the
// version checked below decides which upgrades that data gets.
TEST_F(RenderSettingsTest, TheStoredFormHasItsFieldsInOrder)
{
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    const std::vector<std::string> expected = {
        "m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity", "m_LinearFogStart", "m_LinearFogEnd",
        "m_AmbientSkyColor", "m_AmbientEquatorColor", "m_AmbientGroundColor", "m_AmbientIntensity", "m_AmbientMode",
        "m_SkyboxMaterial", "m_HaloStrength", "m_FlareStrength", "m_FlareFadeSpeed", "m_HaloTexture", "m_SpotCookie",
        "m_DefaultReflectionMode", "m_DefaultReflectionResolution", "m_ReflectionBounces", "m_ReflectionIntensity",
        "m_CustomReflection", "m_AmbientProbe", "m_AmbientProbeInGamma", "m_GeneratedSkyboxReflection", "m_Sun"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Sun").GetTypeName(), "PPtr<Light>");
}

TEST_F(RenderSettingsTest, AwakeHandsTheChosenDefaultReflectionToTheProbes)
{
    ReflectionProbeManager* probes = GetReflectionProbeManager();
    ASSERT_NE(probes, nullptr);
    // Plain 2D textures will do, as the test compares ids and never samples them. Both are
    // assigned before the loop, so the mode alone decides the choice: 0 takes the generated sky
    // reflection, 1 the custom one.
    Texture2D* sky = NewTexture2D(4, 4, kTexFormatRGBA32, false);
    Texture2D* custom = NewTexture2D(4, 4, kTexFormatRGBA32, false);
    settings->m_GeneratedSkyboxReflection.SetInstanceID(sky->GetInstanceID());
    settings->m_CustomReflection.SetInstanceID(custom->GetInstanceID());
    settings->m_ReflectionIntensity = 0.25f;
    for (const int mode : {0, 1})
    {
        settings->m_DefaultReflectionMode = mode;
        settings->AwakeAfterLoad(0);
        EXPECT_EQ(probes->GetDefaultReflectionTexture(), (mode == 0 ? sky : custom)->GetInstanceID()) << mode;
        EXPECT_FLOAT_EQ(probes->GetDefaultIntensity(), 0.25f);
        // The manager keeps the object's instance id, while the blend data carries the texture id
        // used for drawing, so both are checked.
        EXPECT_EQ(probes->GetDefaultBlendData().slots[1].textureID,
                  static_cast<int32_t>((mode == 0 ? sky : custom)->GetTextureId()));
    }
    // The references are cleared before the textures are destroyed, so the settings do not name
    // dead objects until TearDown.
    settings->m_CustomReflection.SetInstanceID(0);
    settings->m_GeneratedSkyboxReflection.SetInstanceID(0);
    DestroyTexture(sky);
    DestroyTexture(custom);
}
} // namespace
