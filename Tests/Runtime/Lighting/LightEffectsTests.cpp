// What the lights give the environment's drawing: the sky's sun.

#include "Runtime/Lighting/LightEffects.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"

namespace
{
// Tests place lights through the base fixture, then call ExpectSky, which runs the sky's light
// setup on the test device and reads back the two builtin vectors it wrote.
class SkySunTest : public LightingTest
{
protected:
    void TearDown() override
    {
        // The render settings are reached through a global getter, so a sun set by one test would
        // still be there for the next. An ID of 0 stands for no sun of their own, the state the
        // first test starts from.
        GetRenderSettings().m_Sun.SetInstanceID(0);
        LightingTest::TearDown();
    }
    // The direction given is the one from the scene to the sun, opposite to the way the light
    // shines. The colour's alpha is not compared.
    void ExpectSky(const Vector3f& towards, const ColorRGBA& colour)
    {
        // Stale values from an earlier draw must not survive.
        SetupSkyboxLighting(device.device);
        const BuiltinVector position = Vector("_WorldSpaceLightPos0");
        EXPECT_NEAR(position.x, towards.x, 1e-5f);
        EXPECT_NEAR(position.y, towards.y, 1e-5f);
        EXPECT_NEAR(position.z, towards.z, 1e-5f);
        // A w of 0 makes the vector a direction rather than a point, so distance plays no part.
        EXPECT_EQ(position.w, 0.0f);
        const BuiltinVector light = Vector("_LightColor0");
        EXPECT_NEAR(light.x, colour.r, 1e-5f);
        EXPECT_NEAR(light.y, colour.g, 1e-5f);
        EXPECT_NEAR(light.z, colour.b, 1e-5f);
    }
};

TEST_F(SkySunTest, WithoutASunTheSkyIsLitBlackFromMinusZ)
{
    // A point light is no sun.
    NewLight(kLightPoint, Vector3f(0, 5, 0))->SetColor(ColorRGBA(1, 1, 1, 1));
    // With no sun both vectors are still written: a direction of unit length and a black colour,
    // not a zero direction.
    ExpectSky(Vector3f(0, 0, -1), ColorRGBA(0, 0, 0, 0));
}

TEST_F(SkySunTest, TheSunLightsTheSkyFromItsTransformAppliedToMinusZ)
{
    // The light looks along (1, -2, 0.5). Its rotation turns -z into the opposite of that, so the
    // sky expects (-1, 2, -0.5), normalised.
    Light* main = NewLight(kLightDirectional, Vector3f(0, 0, 0), LookingAlong(Normalize(Vector3f(1, -2, 0.5f))));
    main->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    main->SetIntensity(1.0f);
    ExpectSky(Normalize(Vector3f(-1, 2, -0.5f)), main->GetFinalColor());
    // A red above zero proves that the comparison before it was not black against black, which a
    // sky without a sun would pass too.
    EXPECT_GT(main->GetFinalColor().r, 0.0f);

    // The render settings' own sun wins over the main directional light.
    Light* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), LookingAlong(Vector3f(0, 0, 1)));
    // Both direction and colour differ from the main light's, so a result taken from the wrong
    // light fails on either vector.
    sun->SetColor(ColorRGBA(0.0f, 0.2f, 0.4f, 1.0f));
    sun->SetIntensity(0.5f);
    GetRenderSettings().m_Sun.SetInstanceID(sun->GetInstanceID());
    ExpectSky(Vector3f(0, 0, -1), sun->GetFinalColor());
    EXPECT_GT(sun->GetFinalColor().b, 0.0f);

    // A reflection probe's render sees the sun's direction but no sun light.
    {
        // The scope object marks the probe render for as long as it lives. The check after the
        // closing brace shows that the sun's colour comes back once it is destroyed.
        ReflectionProbeRenderScope probeRender;
        ExpectSky(Vector3f(0, 0, -1), ColorRGBA(0, 0, 0, 0));
    }
    ExpectSky(Vector3f(0, 0, -1), sun->GetFinalColor());
}
} // namespace

// ---- halos and flares ----

#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Environment/EffectDrawing.h"
#include "Runtime/Rendering/Environment/HaloManager.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Math/Ray.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"

#include <cmath>

namespace
{
// Given as the matrix for the halos, it leaves their positions unchanged, so a case's z is
// directly the depth before the camera, negative ahead of it.
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.MakeIdentity();
    return m;
}

// x and y are fixed at 1 and 2, unequal so that swapped axes show in the vertices. The layers are
// a bit mask, and the default 1 is the lowest bit.
HaloEntry Halo(float z, float size, PackedColor32 colour, uint32_t layers = 1)
{
    HaloEntry halo{};
    halo.position = Vector3f(1.0f, 2.0f, z);
    halo.colour = colour;
    halo.size = size;
    halo.id = 1;
    halo.layerMask = layers;
    return halo;
}

TEST(HaloVertices, AHaloFadesOverItsLastSizeBeforeTheCameraAndOnlyShownLayersInFrontDraw)
{
    // Four different channel values reveal a swapped channel. Alpha fades along with the colours.
    const PackedColor32 colour(200, 100, 50, 255);
    const struct
    {
        const char* name;
        // The halos below have size 2, so z = -3 is 1.5 sizes away.
        float z;
        uint32_t layers;
        bool drawn;
        // For z = -3 and size 2: -255 x (-1.5 + 1) + 0.5 = 128, so j = 128 and red becomes 200 x
        // 129 >> 8 = 100. At z = -2, j = 0 and each channel shifts down to 0, yet the halo still
        // counts as drawn. Beyond two sizes the factor stays at its full 256 / 256.
        PackedColor32 expected;
    } cases[] = {
        // j = floor(-255 (z / size + 1) + 0.5); each channel times (j + 1) / 256.
        {"at -1.5 x size: j = 128", -3.0f, 1, true, PackedColor32(200 * 129 >> 8, 100 * 129 >> 8, 50 * 129 >> 8, 255 * 129 >> 8)},
        {"at -2 x size: full", -4.0f, 1, true, colour},
        {"farther: full", -40.0f, 1, true, colour},
        {"at -size: j = 0", -2.0f, 1, true, PackedColor32(200 >> 8, 100 >> 8, 50 >> 8, 255 >> 8)},
        {"closer than its size", -1.9f, 1, false, colour},
        {"behind the camera", 5.0f, 1, false, colour},
        {"a layer the camera does not show", -10.0f, 2, false, colour},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<HaloEntry> entries(kMemTempAlloc);
        entries.push_back(Halo(c.z, 2.0f, colour, c.layers));
        EffectVertex out[HaloManager::kVerticesPerHalo] = {};
        // The camera's mask 1 | 4 shares a bit with layer mask 1 but none with 2, so the last case
        // is dropped although its depth would draw it in full.
        const int written = WriteHaloVertices(entries, Identity(), 1 | 4, false, out);
        // The return value counts vertices, not halos. A hidden halo adds none, which is why the
        // vertex checks are skipped for it.
        ASSERT_EQ(written, c.drawn ? HaloManager::kVerticesPerHalo : 0);
        if (!c.drawn)
            continue;
        for (const EffectVertex& v : out)
        {
            EXPECT_EQ(v.colour.r, c.expected.r);
            EXPECT_EQ(v.colour.g, c.expected.g);
            EXPECT_EQ(v.colour.b, c.expected.b);
            EXPECT_EQ(v.colour.a, c.expected.a);
        }
        // The centre stands a third of the size nearer; the ring's corners lie a size away.
        EXPECT_FLOAT_EQ(out[0].position.z, c.z + 0.333f * 2.0f);
        EXPECT_EQ(out[0].u, 0.5f);
        // With the halo at (1, 2) and size 2, vertex 2 has x = -1, vertex 4 has y = 0 and vertex
        // 12 is the corner (3, 4), where the texture coordinates reach (1, 1).
        EXPECT_FLOAT_EQ(out[2].position.x, 1.0f - 2.0f);
        EXPECT_FLOAT_EQ(out[4].position.y, 2.0f - 2.0f);
        // The ring keeps the halo's own depth; the centre alone moves forward, for z = -3 to about
        // -2.33.
        EXPECT_FLOAT_EQ(out[4].position.z, c.z);
        EXPECT_FLOAT_EQ(out[12].position.x, 1.0f + 2.0f);
        EXPECT_FLOAT_EQ(out[12].position.y, 2.0f + 2.0f);
        EXPECT_EQ(out[12].u, 1.0f);
        EXPECT_EQ(out[12].v, 1.0f);
        EXPECT_FLOAT_EQ(out[18].position.x, out[2].position.x) << "the ring closes";
        // Repeating a vertex in a triangle strip gives triangles without area, so a strip can run
        // on to the next halo without a visible join.
        EXPECT_EQ(out[19].position.z, out[20].position.z) << "two centres end the strip";
    }
}

TEST(HaloVertices, OfMoreHalosThanTheLimitOnlyTheFirst3120Draw)
{
    dynamic_array<HaloEntry> entries(kMemTempAlloc);
    // One halo more than the limit, each a unit deeper than the one before, so a vertex's z tells
    // which halo it came from.
    for (int i = 0; i < HaloManager::kMaxDrawn + 1; ++i)
        entries.push_back(Halo(-10.0f - i, 1.0f, PackedColor32(255, 255, 255, 255)));
    // The buffer has room for the extra halo and starts zeroed. A write beyond the limit would
    // therefore show as a changed value instead of running past the end.
    std::vector<EffectVertex> out((HaloManager::kMaxDrawn + 1) * HaloManager::kVerticesPerHalo);
    EXPECT_EQ(WriteHaloVertices(entries, Identity(), 1, false, out.data()), HaloManager::kMaxDrawn * HaloManager::kVerticesPerHalo);
    // Vertex 4 lies on the ring, so its z is that of the halo itself, without the centre's shift.
    EXPECT_EQ(out[(HaloManager::kMaxDrawn - 1) * HaloManager::kVerticesPerHalo + 4].position.z, -10.0f - (HaloManager::kMaxDrawn - 1));
    EXPECT_EQ(out[HaloManager::kMaxDrawn * HaloManager::kVerticesPerHalo].position.z, 0.0f) << "the last halo wrote nothing";
}

TEST(HaloVertices, ALinearProjectGetsLinearColours)
{
    dynamic_array<HaloEntry> entries(kMemTempAlloc);
    // At ten sizes away the fade factor is full, so the colour space alone can change the colour.
    entries.push_back(Halo(-10.0f, 1.0f, PackedColor32(128, 255, 0, 200)));
    EffectVertex out[HaloManager::kVerticesPerHalo] = {};
    ASSERT_EQ(WriteHaloVertices(entries, Identity(), 1, true, out), HaloManager::kVerticesPerHalo);
    EXPECT_EQ(out[0].colour.r, 55); // sRGB 128 is linear 0.2158
    // 255 and 0 are the fixed ends of the sRGB curve. Alpha is no colour and stays at 200.
    EXPECT_EQ(out[0].colour.g, 255);
    EXPECT_EQ(out[0].colour.b, 0);
    EXPECT_EQ(out[0].colour.a, 200);
}

TEST(FlareImages, EachLayoutPlacesItsImagesInsetByHalfATexel)
{
    // The half texels differ in s and t, so mixing up the two axes fails.
    const float h = 0.01f, k = 0.02f;
    const struct
    {
        int layout, image;
        // Layout 5, image 5 is column 1, row 1 of a 4 x 4 grid: 0.25 to 0.5 both ways before the
        // inset. Layouts 0 and 1 mix image sizes. The low edges of layout 1's images 0 and 2 are
        // expected without an inset, at exactly 0.0 or 0.75.
        FlareImageRect expected;
    } cases[] = {
        {3, 3, {0.5f + h, 0.5f + k, 1.0f - h, 1.0f - k}},
        {3, 0, {h, k, 0.5f - h, 0.5f - k}},
        {2, 0, {h, k, 1.0f - h, 1.0f - k}},
        {5, 5, {0.25f + h, 0.25f + k, 0.5f - h, 0.5f - k}},
        {0, 0, {h, k, 1.0f - h, 0.5f - k}},
        {0, 4, {0.5f + h, 0.75f + k, 1.0f - h, 1.0f - k}},
        {1, 0, {0.0f, 0.0f, 1.0f - h, 0.5f - k}},
        {1, 2, {0.0f, 0.75f, 0.5f - h, 1.0f - k}},
        {1, 6, {0.75f + h, 0.625f + k, 1.0f - h, 0.75f - k}},
    };
    for (const auto& c : cases)
    {
        // Half a texel of inset keeps bilinear filtering from mixing in the neighbouring image at
        // the edges.
        const FlareImageRect r = FlareImageRectOf(c.layout, c.image, h, k);
        EXPECT_FLOAT_EQ(r.s0, c.expected.s0) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(r.t0, c.expected.t0) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(r.s1, c.expected.s1) << c.layout << "/" << c.image;
        EXPECT_FLOAT_EQ(r.t1, c.expected.t1) << c.layout << "/" << c.image;
    }
}

// The physics stand-in's part the flares use: a box collider that stops every segment crossing it.
class BoxRaycast : public IRaycast
{
public:
    // By default the box lies across the line from the camera at the origin to a flare at (0, 0,
    // 10). The fields are public so that a test can move it between updates.
    Vector3f minimum{-1, -1, 4}, maximum{1, 1, 5};
    // The count tells a ray that missed from a ray that was not cast, which look the same in the
    // return value.
    int casts = 0;
    int lastMask = 0;
    int BatchIntersectSegments(const dynamic_array<SegmentRecord>&, SegmentHit*, int, bool, int) override { return 0; }
    // Each axis limits the ray to the stretch between two planes, and the box is hit if the three
    // stretches overlap. From the origin along +z, x and y set no limit and z gives 4 to 5, so the
    // hit is at 4.
    bool Raycast(const Ray& ray, int layerMask, int, RaycastHit& out, float maxDistance) override
    {
        ++casts;
        lastMask = layerMask;
        // Starting from 0 to maxDistance rules out boxes behind the origin or past the segment's
        // end.
        float near = 0.0f, far = maxDistance;
        const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z}, d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const float lo[3] = {minimum.x, minimum.y, minimum.z}, hi[3] = {maximum.x, maximum.y, maximum.z};
        for (int a = 0; a < 3; ++a)
        {
            // A ray parallel to the two planes would divide by about zero. It stays on one side of
            // each plane, so the origin alone decides: outside is a miss, inside sets no limit.
            if (std::fabs(d[a]) < 1e-8f)
            {
                if (o[a] < lo[a] || o[a] > hi[a])
                    return false;
                continue;
            }
            float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
            // A ray going down the axis meets the high plane first, so the two are put in order
            // before narrowing.
            if (t0 > t1)
                std::swap(t0, t1);
            near = std::fmax(near, t0);
            far = std::fmin(far, t1);
            if (near > far)
                return false;
        }
        // From inside the box this is 0. It is a length only if the ray's direction has unit
        // length.
        out.distance = near;
        return true;
    }
    void RaycastAll(const Ray&, int, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
};

// One camera with a flare layer and one registered flare. Tests move the flare with Place, step
// time with UpdateVisibility and read the outcome with Brightness.
class FlareTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        PublishScreenManager(&screen);
        GameObject& go = CreateGameObjectWithComponents("flare camera", "Transform", "Camera", "FlareLayer", nullptr);
        objects.push_back(&go);
        camera = static_cast<Camera*>(go.FindComponentExact(kClassID_Camera));
        layer = static_cast<Behaviour*>(go.FindComponentExact(kClassID_FlareLayer));
        index = GetFlareManager().AddFlare();
        Place(Vector3f(0.0f, 0.0f, 10.0f), false);
    }
    void TearDown() override
    {
        // The tests' boxes are locals that are gone by now, so the pointer is cleared before the
        // flare and the scene are taken down.
        SetRaycastInterface(nullptr);
        GetFlareManager().RemoveFlare(index);
        LightingTest::TearDown();
        PublishScreenManager(nullptr);
    }
    // For a directional flare the position holds the direction in which the light shines. The 6 is
    // the mask of layers its ray ignores and the closing 3 is its fade speed.
    void Place(const Vector3f& position, bool directional)
    {
        GetFlareManager().UpdateFlare(index, 0, position, directional, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    }
    // Needs the flare layer enabled: while it is disabled the list is null and must not be
    // dereferenced.
    float Brightness() const { return (*GetFlareManager().CameraBrightness(camera->GetInstanceID()))[index]; }

    FixedScreen screen;
    Camera* camera = nullptr;
    Behaviour* layer = nullptr;
    int32_t index = -1;
};

TEST_F(FlareTest, AFlareLayerGivesItsCameraABrightnessListWhileEnabled)
{
    ASSERT_NE(GetFlareManager().CameraBrightness(camera->GetInstanceID()), nullptr);
    layer->ApplyEnabled(false);
    EXPECT_EQ(GetFlareManager().CameraBrightness(camera->GetInstanceID()), nullptr);
    layer->ApplyEnabled(true);
    EXPECT_NE(GetFlareManager().CameraBrightness(camera->GetInstanceID()), nullptr);
}

TEST_F(FlareTest, WithoutARayCastAFlareOnScreenIsVisibleAndBehindAColliderFadesAtHalfRate)
{
    // Fade speed 3: up by 0.3 a tenth of a second, down by 0.15.
    for (float expected : {0.3f, 0.6f, 0.9f, 1.0f})
    {
        // The brightness starts at 0 and gains 3 x 0.1 a step. The fourth step would reach 1.2 and
        // is held at 1.
        GetFlareManager().UpdateVisibility(*camera, 0.1f);
        EXPECT_NEAR(Brightness(), expected, 1e-5f);
    }
    BoxRaycast box;
    SetRaycastInterface(&box);
    for (float expected : {0.85f, 0.7f, 0.55f})
    {
        GetFlareManager().UpdateVisibility(*camera, 0.1f);
        EXPECT_NEAR(Brightness(), expected, 1e-5f);
    }
    EXPECT_EQ(box.lastMask, ~6) << "the light's ignored layers";
    // Beside the collider it comes back at the full rate.
    box.minimum = Vector3f(5, 5, 4);
    // The interface holds the box's address, so moving it takes effect without setting it again.
    // One full step then gives 0.55 + 0.3 = 0.85.
    box.maximum = Vector3f(6, 6, 5);
    GetFlareManager().UpdateVisibility(*camera, 0.1f);
    EXPECT_NEAR(Brightness(), 0.85f, 1e-5f);
    // Off screen (far to the right) no ray is cast and it fades.
    Place(Vector3f(100.0f, 0.0f, 10.0f), false);
    const int casts = box.casts;
    GetFlareManager().UpdateVisibility(*camera, 0.1f);
    // Being off screen fades at the same half rate as being hidden: 0.85 - 0.15 = 0.7.
    EXPECT_NEAR(Brightness(), 0.7f, 1e-5f);
    EXPECT_EQ(box.casts, casts);
}

TEST_F(FlareTest, ADeltaOfOneSnapsToTheTargetAtFadeSpeed3)
{
    // A step of 1 at speed 3 is worth 3 upwards and 1.5 downwards, both more than the whole range.
    // The clamped results are exact, so they are compared without a tolerance.
    GetFlareManager().UpdateVisibility(*camera, 1.0f);
    EXPECT_EQ(Brightness(), 1.0f);
    // A directional light shining mostly along +x comes from the far left: off screen.
    Place(Normalize(Vector3f(1.0f, 0.0f, -0.2f)), true);
    GetFlareManager().UpdateVisibility(*camera, 1.0f);
    EXPECT_EQ(Brightness(), 0.0f);
    // Shining towards the camera (along -z) it stands ahead, and its ray goes 10000 along +z.
    Place(Vector3f(0.0f, 0.0f, -1.0f), true);
    GetFlareManager().UpdateVisibility(*camera, 1.0f);
    EXPECT_EQ(Brightness(), 1.0f);
    BoxRaycast box;
    SetRaycastInterface(&box);
    GetFlareManager().UpdateVisibility(*camera, 1.0f);
    EXPECT_EQ(Brightness(), 0.0f);
}

TEST_F(FlareTest, FogAtDensityPoint1AndDepth10LeavesAboutAThirdOfTheBrightness)
{
    RenderSettings& settings = GetRenderSettings();
    // The fog settings are global, so the old values are kept to be put back at the end.
    const bool fog = settings.m_Fog;
    const float density = settings.m_FogDensity;
    settings.m_Fog = true;
    settings.m_FogDensity = 0.1f;
    FlareAsset flare;
    flare.useFog = true;
    // A zooming element grows with the brightness: its half size shows it.
    flare.elements.push_back(FlareElement{0, 0.0f, 100.0f, ColorRGBA(1, 1, 1, 1), false, false, true, false});
    FlareEntry entry{};
    entry.color = ColorRGBA(1, 1, 1, 1);
    EffectVertex out[4];
    ASSERT_EQ(FlareManager::WriteFlareVertices(flare, Vector3f(0.0f, 0.0f, -10.0f), entry, 1.0f, false, out), 4);
    // q = size x z x 0.01 x b: -10 x b.
    EXPECT_NEAR(out[0].position.x / 10.0f, std::exp(-1.0f), 1e-5f);
    EXPECT_NEAR(out[0].position.x / 10.0f, 0.37f, 0.005f);
    // The size takes the fog factor as it is, while the colour takes it through the gamma curve
    // and is then rounded to a byte.
    EXPECT_EQ(out[0].colour.r, static_cast<int>(LinearToGammaSpace(std::exp(-1.0f)) * 255.0f + 0.5f));
    flare.useFog = false;
    ASSERT_EQ(FlareManager::WriteFlareVertices(flare, Vector3f(0.0f, 0.0f, -10.0f), entry, 1.0f, false, out), 4);
    EXPECT_NEAR(out[0].position.x, 10.0f, 1e-5f);
    settings.m_Fog = fog;
    settings.m_FogDensity = density;
}

TEST_F(FlareTest, ElementsStandAlongTheLineThroughTheScreenCentreInTheirImage)
{
    FlareAsset flare;
    flare.textureLayout = 3;
    // Without an inset the texture coordinates fall exactly on the grid's edges.
    flare.halfTexel = Vector2f(0.0f, 0.0f);
    // Halfway to the centre, image 3 of the 2 x 2 grid, coloured by the light without fading.
    flare.elements.push_back(FlareElement{3, 0.5f, 10.0f, ColorRGBA(1, 0.5f, 1, 1), true, false, false, false});
    FlareEntry entry{};
    entry.color = ColorRGBA(0.5f, 1, 1, 1);
    EffectVertex out[4];
    // The brightness of 0.25 must leave no trace, since this element neither zooms nor fades.
    ASSERT_EQ(FlareManager::WriteFlareVertices(flare, Vector3f(4.0f, 2.0f, -10.0f), entry, 0.25f, false, out), 4);
    // Centre (2, 1), half size q = 10 x -10 x 0.01 = -1.
    EXPECT_FLOAT_EQ(out[0].position.x, 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(out[0].position.y, 1.0f + 1.0f);
    EXPECT_FLOAT_EQ(out[2].position.x, 2.0f - 1.0f);
    EXPECT_EQ(out[0].u, 1.0f);
    // FlareImageRectOf puts image 3 at 0.5 to 1 in t, while v here runs from 0.5 down to 0, which
    // fits v = 1 - t.
    EXPECT_EQ(out[0].v, 0.5f);
    EXPECT_EQ(out[2].u, 0.5f);
    EXPECT_EQ(out[2].v, 0.0f);
    // Red is halved by the light and green by the element, so both factors show: 0.5 x 255 + 0.5 =
    // 128.
    EXPECT_EQ(out[0].colour.r, 128);
    EXPECT_EQ(out[0].colour.g, 128);
    EXPECT_EQ(out[0].colour.b, 255);
}
} // namespace
