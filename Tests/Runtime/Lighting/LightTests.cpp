// The light component: its defaults, the ranges CheckConsistency repairs (cookies included), the
// older stored forms, the derived values the render loops read, its registrations while enabled,
// and the choice of the main directional light.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Environment/HaloManager.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <cmath>

namespace
{
class LightTest : public LightingTest
{
};

// The light is built by NewLight and then reset, so the values below come from ResetToDefaults and
// not from the fixture's setters.
TEST_F(LightTest, ANewLightHasTheDefaults)
{
    Light* light = NewLight(kLightPoint);
    light->ResetToDefaults();
    EXPECT_EQ(light->GetType(), kLightPoint);
    EXPECT_EQ(light->GetRange(), 10.0f);
    EXPECT_EQ(light->GetSpotAngle(), 30.0f);
    // Cotangent and secant are taken of half the spot angle: for 30 degrees, cot(15) = 3.7320508
    // and 1 / cos(15) = 1.0352762.
    EXPECT_FLOAT_EQ(light->GetSpotCotangent(), 3.7320508f);
    EXPECT_FLOAT_EQ(light->GetSpotSecant(), 1.0352762f);
    EXPECT_EQ(light->GetIntensity(), 1.0f);
    EXPECT_EQ(light->GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(light->GetLightmapping(), 4);
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(light->GetCookieSize(), 10.0f);
    const ShadowSettings& shadows = light->GetShadows();
    EXPECT_EQ(shadows.m_Type, 0);
    EXPECT_EQ(shadows.m_Resolution, -1);
    EXPECT_EQ(shadows.m_Strength, 1.0f);
    EXPECT_EQ(shadows.m_Bias, 0.05f);
    EXPECT_EQ(shadows.m_NormalBias, 0.4f);
}

// A single light runs through all the cases, so each case must set each field it checks; a field
// left out would keep the value repaired in the case before.
TEST_F(LightTest, CheckConsistencyRepairsEachRange)
{
    struct Case
    {
        const char* note;
        int type;
        float spotAngle, range, cookieSize, bias, normalBias;
        int lightmapping;
        int expectType;
        float expectAngle, expectRange, expectCookieSize, expectBias, expectNormalBias;
        int expectLightmapping;
    };
    // Each row holds the inputs first, then the values expected back in the same order. A row
    // spoils one or two fields and leaves the others in range, which also shows that a repair does
    // not touch its neighbours. For example, a bias of 11 comes back as 10 and a normal bias of -1
    // as 0, while lightmapping 3 and 8 both fall back to 4 instead of to the nearest accepted
    // value.
    const Case cases[] = {
        {"spot angle above 179", 0, 200.0f, 10.0f, 1.0f, 0.05f, 0.4f, 4, 0, 179.0f, 10.0f, 1.0f, 0.05f, 0.4f, 4},
        {"spot angle below 1", 0, 0.5f, 10.0f, 1.0f, 0.05f, 0.4f, 4, 0, 1.0f, 10.0f, 1.0f, 0.05f, 0.4f, 4},
        {"a negative range", 2, 30.0f, -3.0f, 1.0f, 0.05f, 0.4f, 4, 2, 30.0f, 0.0f, 1.0f, 0.05f, 0.4f, 4},
        {"lightmapping 3", 2, 30.0f, 10.0f, 1.0f, 0.05f, 0.4f, 3, 2, 30.0f, 10.0f, 1.0f, 0.05f, 0.4f, 4},
        {"lightmapping 8", 2, 30.0f, 10.0f, 1.0f, 0.05f, 0.4f, 8, 2, 30.0f, 10.0f, 1.0f, 0.05f, 0.4f, 4},
        {"lightmapping 1 and 2 stay", 2, 30.0f, 10.0f, 1.0f, 0.05f, 0.4f, 2, 2, 30.0f, 10.0f, 1.0f, 0.05f, 0.4f, 2},
        {"kind below 0, cookie size below 0", -1, 30.0f, 10.0f, -2.0f, 0.05f, 0.4f, 4, 0, 30.0f, 10.0f, 0.0f, 0.05f,
         0.4f, 4},
        {"kind above 3, biases past their ranges", 9, 30.0f, 10.0f, 1.0f, 11.0f, -1.0f, 4, 3, 30.0f, 10.0f, 1.0f,
         10.0f, 0.0f, 4},
    };
    Light* light = NewLight(kLightPoint);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        light->SetType(c.type);
        light->SetSpotAngle(c.spotAngle);
        light->SetRange(c.range);
        light->SetCookieSize(c.cookieSize);
        light->SetLightmapping(c.lightmapping);
        // Starts from a fresh record, so that nothing but the two biases differs from the shadow
        // defaults.
        ShadowSettings shadows;
        shadows.m_Bias = c.bias;
        shadows.m_NormalBias = c.normalBias;
        light->SetShadows(shadows);
        light->CheckConsistency();
        EXPECT_EQ(light->GetType(), c.expectType);
        // Exact comparison works here because a repaired value is the bound itself and an accepted
        // one is passed through without arithmetic.
        EXPECT_EQ(light->GetSpotAngle(), c.expectAngle);
        EXPECT_EQ(light->GetRange(), c.expectRange);
        EXPECT_EQ(light->GetCookieSize(), c.expectCookieSize);
        EXPECT_EQ(light->GetShadows().m_Bias, c.expectBias);
        EXPECT_EQ(light->GetShadows().m_NormalBias, c.expectNormalBias);
        EXPECT_EQ(light->GetLightmapping(), c.expectLightmapping);
    }
}

// A point light keeps only a cube cookie, every other kind only a 2D one, and a spot light's
// cookie must be square.
TEST_F(LightTest, CookiesTheKindCannotUseAreDropped)
{
    Texture2D* square = NewTexture2D(64, 64, kTexFormatAlpha8, false);
    Texture2D* wide = NewTexture2D(256, 128, kTexFormatAlpha8, false);
    Cubemap* cube = NewEngineObject<Cubemap>(4, kMemTexture);
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, -1, nullptr));
    struct Case
    {
        const char* note;
        int type;
        // Held through the base class so that one table can mix 2D and cube textures.
        Texture* cookie;
        bool kept;
        // Whether the drop is also logged. A cookie of the wrong dimension goes silently; the one
        // message expected is for a spot cookie whose sides differ.
        bool reported;
    };
    const Case cases[] = {
        {"point with a 2D cookie", kLightPoint, square, false, false},
        {"point with a cube cookie", kLightPoint, cube, true, false},
        {"spot with a cube cookie", kLightSpot, cube, false, false},
        {"spot with a square cookie", kLightSpot, square, true, false},
        {"spot with a 256 x 128 cookie", kLightSpot, wide, false, true},
        {"directional with a wide cookie", kLightDirectional, wide, true, false},
    };
    Light* light = NewLight(kLightPoint);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        light->SetType(c.type);
        light->SetCookie(c.cookie->GetInstanceID());
        // Capturing starts after the setters and anew for each case, so the count covers this
        // CheckConsistency call alone.
        LogCapture log;
        light->CheckConsistency();
        // A dropped cookie reads back as instance ID 0, the same value that stands for no cookie.
        EXPECT_EQ(light->GetCookie(), c.kept ? c.cookie->GetInstanceID() : 0);
        EXPECT_EQ(CountMessages(log, "Spotlight cookies must be square (width and height must be equal)"), c.reported ? 1 : 0);
    }
    // The light lives until TearDown, so it lets go of its cookie before the textures are
    // destroyed here.
    light->SetCookie(0);
    DestroyTexture(square);
    DestroyTexture(wide);
    DestroyTexture(cube);
}

// The stored form of versions before 6.
struct OldLight
{
    // The version is a field and not a constant, so one struct can write the record as version 2,
    // 5 or 6. The field list stays the same for each of them; what changes is how the reading
    // light treats the values.
    int version = 2;
    float spotAngle = 45.0f;
    float cookieSize = 3.0f;
    float intensity = 0.5f;
    uint32_t mask = 0x20;
    int maskVersion = 1;
    static const char* GetTypeString() { return "Light"; }
    // The mask is a nested record with a version of its own, so its upgrade is chosen apart from
    // the light's: a version 5 light can hold a version 2 mask.
    struct OldBitField
    {
        uint32_t bits;
        int version;
        static const char* GetTypeString() { return "BitField"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(version);
            transfer.Transfer(bits, "m_Bits");
        }
    };
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        transfer.Transfer(cookieSize, "m_CookieSize");
        OldBitField field{mask, maskVersion};
        transfer.Transfer(field, "m_CullingMask");
    }
};

// All rows start from the same stored values: angle 45, cookie size 3, intensity 0.5 and mask
// 0x20. In version 2 the cookie size is derived as 2 * 45 = 90 in place of the stored 3, and the
// intensity doubles to 1. The version 1 mask has bit 5 set (0x20), so the upper 16 bits are added,
// giving 0xFFFF0020.
TEST_F(LightTest, OlderStoredFormsAreUpgraded)
{
    struct Case
    {
        const char* note;
        int version, maskVersion, colorSpace;
        float expectIntensity, expectCookieSize;
        uint32_t expectMask;
    };
    const Case cases[] = {
        {"version 2: no cookie size, twice the angle", 2, 1, 0, 1.0f, 90.0f, 0xFFFF0020u},
        {"version 5 in gamma space: twice the intensity", 5, 2, 0, 1.0f, 3.0f, 0x20u},
        {"version 5 in linear space: then to gamma", 5, 2, 1, LinearToGammaSpace(1.0f), 3.0f, 0x20u},
        {"version 6 keeps it", 6, 2, 0, 0.5f, 3.0f, 0x20u},
    };
    Light* light = NewLight(kLightSpot);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        // Must be set before Convert, because the intensity upgrade of older versions depends on
        // the colour space at the time of reading.
        s_ColorSpace = c.colorSpace;
        OldLight old;
        old.version = c.version;
        old.maskVersion = c.maskVersion;
        // The same light receives each record, so every pass has to overwrite what the previous
        // one left behind.
        Convert(old, *light);
        EXPECT_FLOAT_EQ(light->GetIntensity(), c.expectIntensity);
        EXPECT_EQ(light->GetCookieSize(), c.expectCookieSize);
        EXPECT_EQ(light->GetCullingMask(), c.expectMask);
    }
    // A version-1 mask without bit 5 gains nothing.
    OldLight old;
    // 0x11 is bits 0 and 4. The other fields keep their initial values, light version 2 and mask
    // version 1, so this takes the same upgrade path as the first row.
    old.mask = 0x11;
    Convert(old, *light);
    EXPECT_EQ(light->GetCullingMask(), 0x11u);
}

TEST_F(LightTest, TheFinalColourIsLinearInALinearProjectAndScalesWithTheIntensity)
{
    Light* light = NewLight(kLightPoint);
    light->SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(light->GetFinalColor().r, 0.5f);
    // Changing the static does not tell the light anything, so Precalc is called by hand to derive
    // the final colour again. A gamma value of 0.5 becomes about 0.214 in linear space, while
    // alpha stays at 1 because it is not converted.
    s_ColorSpace = 1;
    light->Precalc();
    EXPECT_NEAR(light->GetFinalColor().g, 0.214f, 0.001f);
    EXPECT_FLOAT_EQ(light->GetFinalColor().a, 1.0f);
    s_ColorSpace = 0;
    // No Precalc is needed after this setter. Back in gamma space the channels become 0.5 * 2 = 1,
    // and alpha is scaled as well: 1 * 2 = 2.
    light->SetIntensity(2.0f);
    EXPECT_FLOAT_EQ(light->GetFinalColor().b, 1.0f);
    EXPECT_FLOAT_EQ(light->GetFinalColor().a, 2.0f);
    // The argument scales the final colour on its way to the device, alpha included: 1 * 0.5 = 0.5
    // in x and 2 * 0.5 = 1 in w.
    light->SetLightColorAndCookie(0.5f);
    EXPECT_FLOAT_EQ(Vector("_LightColor0").x, 0.5f);
    EXPECT_FLOAT_EQ(Vector("_LightColor0").w, 1.0f);
}

TEST_F(LightTest, DisablingRemovesTheLightAndItsHaloAndFlareAndEnablingAppendsItAtTheTail)
{
    HaloManager* halos = HaloManagerInstance();
    ASSERT_NE(halos, nullptr);
    Light* first = NewLight(kLightPoint);
    Light* second = NewLight(kLightSpot);
    // An object without components is enough here, as the light is given nothing but its instance
    // ID.
    GameObject& flareAsset = CreateGameObjectWithComponents("flare stand-in", nullptr);
    objects.push_back(&flareAsset);
    first->SetDrawHalo(true);
    first->SetFlare(flareAsset.GetInstanceID());
    // The two handles mark absence differently: 0 means no halo, -1 means no flare.
    ASSERT_NE(first->GetHaloHandle(), 0);
    ASSERT_NE(first->GetFlareHandle(), -1);
    const size_t halosBefore = halos->Entries().size();
    // Remembered now because disabling resets the light's handle to -1, and the slot is looked at
    // again afterwards.
    const int32_t flareIndex = first->GetFlareHandle();
    EXPECT_TRUE(GetFlareManager().Entries()[flareIndex].used);

    first->ApplyEnabled(false);
    // Compares the whole list, order included, so a leftover light from elsewhere would fail the
    // test too.
    EXPECT_EQ(LightManager::Get().Lights(), (std::vector<Light*>{second}));
    EXPECT_EQ(first->GetHaloHandle(), 0);
    EXPECT_EQ(first->GetFlareHandle(), -1);
    EXPECT_EQ(halos->Entries().size(), halosBefore - 1);
    EXPECT_FALSE(GetFlareManager().Entries()[flareIndex].used) << "the slot stays for reuse";

    first->ApplyEnabled(true);
    // Enabling does not restore the old position: the order was first, second and is now second,
    // first.
    EXPECT_EQ(LightManager::Get().Lights(), (std::vector<Light*>{second, first}));
    EXPECT_NE(first->GetHaloHandle(), 0);
    EXPECT_EQ(first->GetFlareHandle(), flareIndex) << "the unused slot is taken again";
    // Gives the halo and the flare back while the light still exists, since both managers are
    // reached globally and do not belong to the fixture.
    first->SetDrawHalo(false);
    first->SetFlare(0);
}

TEST_F(LightTest, MovingTheObjectMovesTheLight)
{
    Light* light = NewLight(kLightSpot, Vector3f(1, 2, 3), LookingAlong(Vector3f(1, 0, 0)));
    EXPECT_EQ(light->GetWorldPosition(), Vector3f(1, 2, 3));
    EXPECT_NEAR(light->GetWorldForward().x, 1.0f, 1e-5f);
    static_cast<Transform*>(light->GetGameObjectPtr()->FindTransform())
        ->SetWorldPositionAndRotation(Vector3f(-4, 0, 0), LookingAlong(Vector3f(0, -1, 0)));
    EXPECT_EQ(light->GetWorldPosition(), Vector3f(-4, 0, 0));
    EXPECT_NEAR(light->GetWorldForward().y, -1.0f, 1e-5f);
    // The order of these three lines matters: moving the object marks the block dirty, and
    // GetVertexLightBlock rebuilds it and clears the mark. Asking for the block first would hide
    // the dirty state.
    EXPECT_TRUE(light->IsVertexLightBlockDirty());
    const VertexLightBlock& block = light->GetVertexLightBlock();
    EXPECT_FALSE(light->IsVertexLightBlockDirty());
    EXPECT_EQ(block.position.x, -4.0f);
    EXPECT_NEAR(block.spotDirection.y, -1.0f, 1e-5f);
    // With the default range of 10 this is 25 / 100 = 0.25.
    EXPECT_FLOAT_EQ(block.attenuation, 0.25f) << "25 / range^2";
    EXPECT_EQ(block.spotAngle, 30.0f);
}

// The light texture matrix maps a point into the texture by kind: a spot's cone edge onto the
// half unit, a point light's range onto 1, a directional cookie's tile onto 0..1.
TEST_F(LightTest, TheLightTextureMatrixMapsIntoTheLightTexture)
{
    // The light sits at the origin without rotation and the matrix passed in is the identity, so
    // the points below can be given directly in the light's own space.
    Light* spot = NewLight(kLightSpot);
    Matrix4x4f identity;
    identity.MakeIdentity();
    Matrix4x4f m;
    spot->GetLightTextureMatrix(identity, m);
    // A point on the cone's edge at depth 4: x = 4 tan(15 degrees).
    const float x = 4.0f / spot->GetSpotCotangent();
    // Works out x and w of the transformed point by hand. The point has y = 0, so the y column is
    // left out, and x / w is the projective divide. Here x is 4 / 3.7320508, about 1.072, and the
    // quotient must be 0.5.
    const float clip[4] = {m.Get(0, 0) * x + m.Get(0, 2) * 4.0f, 0, 0, m.Get(3, 2) * 4.0f + m.Get(3, 3)};
    EXPECT_NEAR(clip[0] / clip[3], 0.5f, 1e-5f);

    Light* point = NewLight(kLightPoint);
    point->GetLightTextureMatrix(identity, m);
    // The scale is 1 / range, so at the default range of 10 a point 10 units away lands on 1.
    EXPECT_FLOAT_EQ(m.Get(1, 1), 0.1f);

    Light* sun = NewLight(kLightDirectional);
    Texture2D* cookie = NewTexture2D(8, 8, kTexFormatAlpha8, false);
    sun->SetCookie(cookie->GetInstanceID());
    sun->SetCookieSize(4.0f);
    sun->GetLightTextureMatrix(identity, m);
    // The tile is 4 wide and centred on the light, so x = 2 is its edge: a scale of 1/4 and an
    // offset of 1/2 give 2 / 4 + 0.5 = 1.
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 2.0f + m.Get(0, 3), 1.0f) << "half a tile past the centre";
    EXPECT_EQ(sun->GetLightKeyword(), 2) << "DIRECTIONAL_COOKIE";
    sun->SetCookie(0);
    EXPECT_EQ(sun->GetLightKeyword(), 1) << "DIRECTIONAL";
    DestroyTexture(cookie);
}

TEST_F(LightTest, TheMainDirectionalLightIsTheMostImportantFirstListedOneNeverOfRenderMode2)
{
    Light* first = NewLight(kLightDirectional);
    Light* second = NewLight(kLightDirectional);
    // Far brighter than the others, yet it must not be chosen, because it is not directional.
    NewLight(kLightPoint)->SetIntensity(100.0f);
    EXPECT_EQ(FindMainDirectionalLight(false), first) << "equals: the first added";
    second->SetIntensity(1.5f);
    EXPECT_EQ(FindMainDirectionalLight(false), second);
    ShadowSettings shadows;
    // Any difference in intensity is outweighed here: the first light counts 1 * 16 = 16 against
    // 1.5 for the second.
    shadows.m_Type = 1;
    first->SetShadows(shadows);
    EXPECT_EQ(FindMainDirectionalLight(false), first) << "shadows count 16 times";
    // With both directional lights excluded the answer is null; there is no falling back to an
    // excluded light or to the point light.
    first->SetRenderMode(2);
    second->SetRenderMode(2);
    EXPECT_EQ(FindMainDirectionalLight(false), nullptr) << "render mode 2 is never the main light";
    second->SetRenderMode(0);
    // The first light is still in render mode 2, so the second is the sole candidate. An empty
    // culling mask matters just when the argument asks for visible lights.
    second->SetCullingMask(0);
    EXPECT_EQ(FindMainDirectionalLight(false), second);
    EXPECT_EQ(FindMainDirectionalLight(true), nullptr) << "a light no layer sees is not visible";
}

TEST_F(LightTest, CullingTakesOnlyRealTimeLightsThatReachTheLayersAndCanRender)
{
    Light* light = NewLight(kLightSpot);
    EXPECT_TRUE(light->PassesCullingTest(1u << 3));
    light->SetCullingMask(1u << 4);
    EXPECT_FALSE(light->PassesCullingTest(1u << 3));
    light->SetCullingMask(0xFFFFFFFFu);
    // Lightmapping is still at its default of 4 here, and with that value a light marked as baked
    // is left out of real-time rendering. Value 1 below lets the same baked light through.
    light->SetActuallyLightmapped(true);
    EXPECT_FALSE(light->PassesCullingTest(1)) << "baked";
    light->SetLightmapping(1);
    EXPECT_TRUE(light->PassesCullingTest(1)) << "baked, but lit in real time too";
    // CheckConsistency would raise this to 1 but is not called here, so the culling test has to
    // deal with an angle of 0 itself.
    light->SetSpotAngle(0.0f);
    EXPECT_FALSE(light->PassesCullingTest(1)) << "a spot of no angle";
    light->SetSpotAngle(30.0f);
    // Above zero but still too faint to pass, so the test works with a threshold and not with a
    // comparison against 0.
    light->SetIntensity(0.0005f);
    EXPECT_FALSE(light->PassesCullingTest(1));
    // Restored so that the bake-only kind is the one remaining reason for the light to fail.
    light->SetIntensity(1.0f);
    light->SetType(kLightBakeOnly);
    EXPECT_FALSE(light->PassesCullingTest(1));
    // The light's own lightmapping was set to 1 above; for this kind the bake is told 2
    // regardless.
    EXPECT_EQ(light->GetLightmappingForBake(), 2);
}
} // namespace
