// Shadow maps: the map size from the screen, the resolution and the video memory, the format and
// shape per light kind and cascade count, the cascade splits and tiles, the fitted light cameras
// (invalid cascades, texel snapping in stable fit, the near plane), and the casters' sort key.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace
{
// The device of the map-size cases: 512 MB, every format, depth compared while sampling (the
// map then needs no colour bytes).
ShadowMapDevice TestDevice()
{
    // Fields not set here keep the struct's own defaults. The device is returned by value, so a
    // case can overwrite single fields without touching the next case.
    ShadowMapDevice device;
    device.videoMemoryMB = 512.0f;
    device.maxRenderTextureSize = 8192;
    device.maxCubemapSize = 8192;
    return device;
}

// Forces the global shadow-sampler capability on for the life of a test and puts the old value
// back on destruction. A destructor does this because a failing ASSERT returns from the test
// early, and the changed global would otherwise leak into later tests.
struct ShadowSamplerScope
{
    // The member initializer reads the old value before the body overwrites it; assigning both in
    // the body in the wrong order would save true and lose the real setting.
    ShadowSamplerScope() : saved(GetGraphicsCaps().gles.hasShadowSamplers) { GetGraphicsCaps().gles.hasShadowSamplers = true; }
    ~ShadowSamplerScope() { GetGraphicsCaps().gles.hasShadowSamplers = saved; }
    bool saved;
};

// Transforms a point as a column vector with w = 1 and divides by the resulting w, so it serves
// perspective and affine matrices alike. Get takes the row first, then the column. A point whose w
// comes out as 0 is not handled, so callers pass points in front of the camera or light.
Vector3f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    // The bottom row gives w. For an orthographic or rigid matrix it is 0, 0, 0, 1 and the
    // divisions below change nothing.
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    return Vector3f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w,
                    (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w,
                    (m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3)) / w);
}
} // namespace

// The size is rounded up to a power of two, shifted down for lower resolutions and then capped.
// For the 300-pixel spot light, 2 x 300 = 600 rounds up to 1024; the point light takes 300 itself,
// which rounds up to 512. At 1000 pixels a point light would get 1024, but with 256 MB the cap
// leaves 512.
TEST(ShadowMaps, SizeFromScreenResolutionAndMemory)
{
    // Without this the plan would depend on the capability left in the global state by the machine
    // or by an earlier test.
    ShadowSamplerScope samplers;
    struct Case
    {
        const char* name;
        int type;
        int resolution;
        int cascades;
        // The light's extent on screen in pixels. The directional rows and the row for another
        // kind pass 0, as their expected sizes do not come from it.
        float extent;
        float vram;
        // Goes into maxRenderTextureSize alone; the cubemap limit stays at 8192 in each row, so
        // the point lights here are limited by memory and not by that field.
        int maxSize;
        int width, height;
    };
    const Case cases[] = {
        // next2(int(1136 x 3.8) = 4316) = 8192, capped at 4096 with 480 MB or more.
        {"directional, highest resolution", kLightDirectional, 3, 1, 0, 512, 8192, 4096, 4096},
        {"directional, lowest resolution: 8192 >> 3", kLightDirectional, 0, 1, 0, 512, 8192, 1024, 1024},
        {"two cascades: twice as wide as high", kLightDirectional, 3, 2, 0, 512, 8192, 4096, 2048},
        {"four cascades: a square of 2 x 2 tiles", kLightDirectional, 3, 4, 0, 512, 8192, 4096, 4096},
        {"below 480 MB the cap is 2048", kLightDirectional, 3, 1, 0, 479, 8192, 2048, 2048},
        {"the device's render-texture limit", kLightDirectional, 3, 1, 0, 512, 1024, 1024, 1024},
        {"spot: twice its 300-pixel extent", kLightSpot, 3, 1, 300, 512, 8192, 1024, 1024},
        {"spot: at least 16", kLightSpot, 0, 1, 3, 512, 8192, 16, 16},
        {"spot: capped at 1024 below 480 MB", kLightSpot, 3, 1, 1500, 256, 8192, 1024, 1024},
        {"point: its extent", kLightPoint, 3, 1, 300, 512, 8192, 512, 512},
        {"point: capped at 512 below 480 MB", kLightPoint, 3, 1, 1000, 256, 8192, 512, 512},
        {"another kind: 128", kLightBakeOnly, 3, 1, 0, 512, 8192, 128, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh device for each row keeps one row's memory and size limits out of the next.
        ShadowMapDevice device = TestDevice();
        device.videoMemoryMB = c.vram;
        device.maxRenderTextureSize = c.maxSize;
        ShadowMapPlan plan;
        // The screen is fixed at 1136 x 640, so differences between rows come from the light and
        // the device. ASSERT stops the test when no map is planned, since the size checks below
        // would then say nothing useful.
        ASSERT_TRUE(PlanShadowMap(c.type, c.resolution, 1136, 640, c.extent, c.cascades, device, plan));
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(plan.cube, c.type == kLightPoint);
    }
}

// The map must stay below 0.3 of the memory that is left, at 2 bytes a pixel. With 512 MB and
// nothing in use the limit is about 157286 KB, well above the 32768 KB of a 4096 square map, so
// that row keeps its size.
TEST(ShadowMaps, LittleFreeMemoryHalvesTheMapUntilTheTenPixelStop)
{
    ShadowSamplerScope samplers;
    struct Case
    {
        const char* name;
        float vram;
        // Bytes already taken by render textures, while vram is in megabytes. Shifting 480 left by
        // 20 turns megabytes into bytes.
        int64_t inUse;
        bool planned;
        int width;
    };
    const Case cases[] = {
        // 4096^2 x 2 bytes = 32768 KB is not below 0.3 x 50 MB = 15360 KB; 2048^2 x 2 = 8192 KB is.
        {"50 MB: halved once", 50, 0, true, 2048},
        // 512 MB with 480 MB in use leaves 0.3 x 32 MB = 9830 KB.
        {"memory in use counts", 512, int64_t(480) << 20, true, 2048},
        {"plenty: untouched", 512, 0, true, 4096},
        // Halving never fits: it stops after halving 8 (below 10), and 4 pixels draw nothing.
        {"nothing free: no map", 0, 0, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowMapDevice device = TestDevice();
        device.videoMemoryMB = c.vram;
        device.renderTextureBytesInUse = c.inUse;
        ShadowMapPlan plan;
        // EXPECT and not ASSERT, because the refused plan is inspected too: its width and height
        // still hold the size at which the halving stopped, 4 in the last row.
        EXPECT_EQ(PlanShadowMap(kLightDirectional, 3, 1136, 640, 0, 1, device, plan), c.planned);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.width);
    }
}

// Calls the format choice on its own, without planning a size. Point lights need a colour format
// that can hold distance and go through a list of candidates; directional and spot lights take a
// depth format, chosen by whether the device compares depth natively.
TEST(ShadowMaps, FormatPerLightKindAndDevice)
{
    struct Case
    {
        const char* name;
        int type;
        bool cubeTextures;
        bool inARGB32;
        bool native;
        uint32_t formats;
        bool planned;
        int format;
    };
    // supportedFormats has one bit per render-texture format, at the position given by the
    // format's enum value. Clearing a bit takes that format away from the device.
    const uint32_t all = ~0u;
    // RHalf is still set in this mask, yet the row that uses it expects RGFloat, which fixes
    // RGFloat as the choice before RHalf.
    const uint32_t noRFloat = all & ~(1u << kRTFormatRFloat);
    // RHalf has to go as well: the row that uses this mask expects no map, and must not leave a
    // half-float format open as a last choice.
    const uint32_t noFloats = noRFloat & ~(1u << kRTFormatRGFloat) & ~(1u << kRTFormatRHalf);
    const Case cases[] = {
        {"point without cube render textures casts no shadow", kLightPoint, false, false, true, all, false, 0},
        {"point: a single float channel first", kLightPoint, true, false, true, all, true, kRTFormatRFloat},
        {"point: then two float channels", kLightPoint, true, false, true, noRFloat, true, kRTFormatRGFloat},
        {"point: no float format, no map", kLightPoint, true, false, true, noFloats, false, 0},
        {"point: the device's ARGB32 path", kLightPoint, true, true, true, all, true, kRTFormatARGB32},
        {"point: ARGB32 path without that format", kLightPoint, true, true, true, all & ~1u, false, 0},
        {"directional: native shadow map", kLightDirectional, true, false, true, all, true, kRTFormatShadowMap},
        {"spot: depth without native comparison", kLightSpot, true, false, false, all, true, kRTFormatDepth},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowMapDevice device = TestDevice();
        device.cubeRenderTextures = c.cubeTextures;
        device.pointShadowsInARGB32 = c.inARGB32;
        device.nativeShadowMaps = c.native;
        device.supportedFormats = c.formats;
        ShadowMapPlan plan;
        // The size normally comes from the planning step. The format is chosen for a plan that
        // already has one, so it is filled in by hand.
        plan.width = plan.height = 512;
        ASSERT_EQ(ChooseShadowMapFormat(c.type, 1, device, plan), c.planned);
        // The format in a refused row is a filler 0 and is not compared. It is also a valid enum
        // value, so comparing it would look meaningful when it is not.
        if (c.planned)
        {
            EXPECT_EQ(plan.format, c.format);
            EXPECT_EQ(plan.cube, c.type == kLightPoint);
        }
    }
}

// The distances run from 0.5 to 40.5, a range of 40. With two cascades split at 0.25 the first
// ends at 0.5 + 40 x 0.25 = 10.5 and the second at 40.5. With four they end at 4.5, 12.5, 24.5 and
// 40.5.
TEST(ShadowMaps, CascadeSplitsAndTiles)
{
    QualitySetting quality;
    quality.shadowCascade2Split = 0.25f;
    quality.shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.6f);
    struct Case
    {
        const char* name;
        int type;
        bool orthographic;
        bool deviceCascades;
        int cascades;
        int count;
        // Five borders bound four cascades. Borders past the used count are not left at 0 or
        // repeated: each is 1.01 times the one before, as in 1, 1.01, 1.0201, so the list keeps
        // rising.
        float fractions[5];
    };
    const Case cases[] = {
        {"two cascades", kLightDirectional, false, true, 2, 2, {0, 0.25f, 1, 1.01f, 1.0201f}},
        {"four cascades", kLightDirectional, false, true, 4, 4, {0, 0.1f, 0.3f, 0.6f, 1}},
        {"an orthographic camera: one", kLightDirectional, true, true, 4, 1, {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"a device without cascades: one", kLightDirectional, false, false, 4, 1, {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"a spot light: one", kLightSpot, false, true, 4, 1, {0, 1, 1.01f, 1.0201f, 1.030301f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This is what the quality level asks for. An orthographic camera, a device without
        // cascades or a light that is not directional brings the count down to 1 regardless.
        quality.shadowCascades = c.cascades;
        const ShadowSplits splits = ComputeShadowSplits(c.type, c.orthographic, c.deviceCascades, 0.5f, 40.5f, quality);
        ASSERT_EQ(splits.count, c.count);
        // Carries the previous border through the loop, because unused borders are derived from
        // it: with two cascades, 40.5 x 1.01 = 40.905 and then about 41.314. Used borders are
        // computed from the fraction instead.
        float expected = 0.5f;
        for (int k = 0; k <= 4; ++k)
        {
            EXPECT_NEAR(splits.fractions[k], c.fractions[k], 1e-5f) << k;
            if (k > 0)
                expected = k <= c.count ? 0.5f + 40.0f * c.fractions[k] : 1.01f * expected;
            EXPECT_NEAR(splits.distances[k], expected, 1e-3f) << k;
        }
    }

    struct Tile
    {
        int cascade, count;
        ShadowTileRect rect;
    };
    // The low bit of the cascade index picks the column and the next bit the row. Cascade 2 of
    // four is therefore at (0, 512) and cascade 3 at (512, 512). A single cascade loses one texel
    // on each side, so 1024 becomes 1022.
    const Tile tiles[] = {
        {0, 1, {1, 1, 1022, 1022}}, // one cascade keeps a border texel
        {1, 2, {512, 0, 512, 512}},
        {3, 4, {512, 512, 512, 512}},
        {2, 4, {0, 512, 512, 512}},
    };
    for (const Tile& t : tiles)
    {
        // Two cascades sit side by side in a map twice as wide as high, which keeps their tiles
        // square at 512 x 512.
        const int height = t.count == 2 ? 512 : 1024;
        const ShadowTileRect r = ShadowCascadeViewport(t.cascade, t.count, 1024, height);
        EXPECT_EQ(r.x, t.rect.x);
        EXPECT_EQ(r.y, t.rect.y);
        EXPECT_EQ(r.width, t.rect.width);
        EXPECT_EQ(r.height, t.rect.height);
    }
}

// ---- fitted light cameras ----

namespace
{
// A camera at (0, 5, 10) looking down -z over a floor, a directional light shining nearly
// straight down on a box standing on the floor; the receivers reach up to the camera's height,
// so every slice of the view holds some.
CascadeFitInput FloorScene(int projection, int cascades)
{
    CascadeFitInput in;
    in.lightRotation = LookingAlong(Vector3f(0.2f, -1.0f, -0.1f));
    // A 2 x 2 x 2 box centred on (0, 1, -5). The camera stands at z = 10, so the box is about 15
    // units in front of it, inside the shadow distance.
    in.casterBounds = MinMaxAABB{Vector3f(-1, 0, -6), Vector3f(1, 2, -4)};
    in.receiverBounds = MinMaxAABB{Vector3f(-50, -0.1f, -100), Vector3f(50, 6, 10)};
    in.camera.cameraToWorld.MakeTranslation(Vector3f(0, 5, 10));
    in.camera.fieldOfView = 60.0f;
    in.camera.aspect = 1.5f;
    in.camera.nearClip = 0.3f;
    in.camera.farClip = 100.0f;
    // Much nearer than the far clip of 100. The cascades divide the view from 0.3 to 40, and what
    // lies beyond is not part of the fit.
    in.shadowDistance = 40.0f;
    // Selects how the cascades are fitted. The tests run 0 and 1; 1 is the one whose light
    // position moves by whole texels.
    in.shadowProjection = projection;
    in.shadowNearPlaneOffset = 2.0f;
    in.mapWidth = 1024;
    // The map shape has to agree with the cascade layout: one row of two tiles needs half the
    // height, one tile or 2 x 2 tiles need a square.
    in.mapHeight = cascades == 2 ? 512 : 1024;
    QualitySetting quality;
    quality.shadowCascades = cascades;
    // Must follow the near clip and shadow distance above, which it reads. The splits are stored
    // values: a test that changes shadowDistance on the returned input does not get new splits.
    in.splits = ComputeShadowSplits(kLightDirectional, false, true, in.camera.nearClip, in.shadowDistance, quality);
    return in;
}

// An invalid cascade still carries defined matrices: an identity light matrix and an orthographic
// box from -1 to 1 with planes at 0.1 and 10. Code that reads them without looking at valid gets
// finite numbers.
void ExpectInvalid(const ShadowCascadeFit& cascade)
{
    EXPECT_FALSE(cascade.valid);
    Matrix4x4f identity, ortho;
    identity.MakeIdentity();
    ortho.MakeOrthographic(-1, 1, -1, 1, 0.1f, 10.0f);
    EXPECT_TRUE(CompareApproximately(cascade.lightMatrix, identity, 1e-6f));
    EXPECT_TRUE(CompareApproximately(cascade.projection, ortho, 1e-6f));
}
} // namespace

TEST(ShadowCascades, NoCasterOrNoShadowDistanceLeavesEveryCascadeInvalid)
{
    for (int projection : {0, 1})
        for (int cascades : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << "projection " << projection << ", cascades " << cascades);
            CascadeFitInput noCasters = FloorScene(projection, cascades);
            // Minimum above maximum is the empty box. It is what a bounds accumulator holds before
            // anything has been added, so this is the case of no caster at all.
            noCasters.casterBounds = MinMaxAABB{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
            CascadeFitInput atNear = FloorScene(projection, cascades);
            // Shadow distance equal to the near clip leaves a range of zero length. The splits
            // still describe the old 40 units, so the fit has to notice this from the distance
            // itself.
            atNear.shadowDistance = atNear.camera.nearClip;
            for (const CascadeFitInput* in : {&noCasters, &atNear})
            {
                CascadeFitOutput out;
                FitShadowCascades(*in, out);
                // The output has room for more cascades than are in use, and entries past the
                // requested count are not checked.
                for (int k = 0; k < cascades; ++k)
                    ExpectInvalid(out.cascades[k]);
            }
            // The same scene with its casters and distance fits every cascade.
            CascadeFitOutput fitted;
            FitShadowCascades(FloorScene(projection, cascades), fitted);
            for (int k = 0; k < cascades; ++k)
                EXPECT_TRUE(fitted.cascades[k].valid) << k;
        }
}

// If the light followed the camera exactly, shadow edges would crawl as the camera moves, since
// each texel would cover a slightly different patch of world. The test moves the camera by odd
// amounts and measures the light's shift in texels, which has to be a whole number.
TEST(ShadowCascades, StableFitMovesTheLightOnlyInWholeTexels)
{
    const CascadeFitInput base = FloorScene(1, 2);
    CascadeFitOutput first;
    FitShadowCascades(base, first);
    Matrix4x4f rotation;
    // With a zero translation this is the plain rotation. Its first two columns are the light's
    // right and up axes in world space, the directions in which the map's texels are laid out.
    rotation.MakeTranslationRotation(Vector3f(), base.lightRotation);
    const Vector3f axisX(rotation.Get(0, 0), rotation.Get(1, 0), rotation.Get(2, 0));
    const Vector3f axisY(rotation.Get(0, 1), rotation.Get(1, 1), rotation.Get(2, 1));
    // One move of about a centimetre, one with a part on each axis, and one of more than two
    // units, so both tiny and large steps are covered.
    for (const Vector3f& move : {Vector3f(0.013f, 0, 0), Vector3f(0.37f, 0.021f, -0.4f), Vector3f(-1.234f, 0, 2.5f)})
    {
        CascadeFitInput moved = base;
        moved.camera.cameraToWorld.MakeTranslation(Vector3f(0, 5, 10) + move);
        CascadeFitOutput out;
        FitShadowCascades(moved, out);
        for (int k = 0; k < 2; ++k)
        {
            const ShadowCascadeFit& a = first.cascades[k];
            const ShadowCascadeFit& b = out.cascades[k];
            ASSERT_TRUE(b.valid);
            // The texel size does not depend on where the camera is; the position steps by texels.
            EXPECT_NEAR(b.texelWidth, a.texelWidth, 1e-5f);
            // The dot product takes the part of the shift along the map's x axis, and the division
            // turns world units into texels. Movement along the light's own direction is left out,
            // as it does not shift the texel grid.
            const float stepsX = Dot(b.lightPosition - a.lightPosition, axisX) / a.texelWidth;
            const float stepsY = Dot(b.lightPosition - a.lightPosition, axisY) / a.texelHeight;
            // The distance to the nearest whole number may be 0.02 texel, which leaves room for
            // float error in the positions. No movement at all counts as 0 steps and passes.
            EXPECT_NEAR(stepsX, std::round(stepsX), 0.02f) << k;
            EXPECT_NEAR(stepsY, std::round(stepsY), 0.02f) << k;
        }
    }
}

TEST(ShadowCascades, ReceiversAndCastersLandInsideTheirTile)
{
    for (int projection : {0, 1})
    {
        SCOPED_TRACE(projection);
        const CascadeFitInput in = FloorScene(projection, 2);
        CascadeFitOutput out;
        FitShadowCascades(in, out);
        ASSERT_EQ(out.columns, 2);
        ASSERT_EQ(out.rows, 1);
        // A floor point near the camera (11 deep) falls into the left tile, a far one (35 deep)
        // into the right tile.
        const Vector3f nearPoint(0, 0, -1), farPoint(0, 0, -25);
        // Each point must go through the matrix of the cascade that covers its depth.
        // worldToShadow already includes the tile's place in the shared map: x from 0 to 0.5 is
        // the left tile, and y spans the full height because there is one row.
        const Vector3f a = Apply(out.worldToShadow[0], nearPoint);
        const Vector3f b = Apply(out.worldToShadow[1], farPoint);
        EXPECT_GT(a.x, 0.0f);
        EXPECT_LT(a.x, 0.5f);
        EXPECT_GT(b.x, 0.5f);
        EXPECT_LT(b.x, 1.0f);
        for (const Vector3f& t : {a, b})
        {
            EXPECT_GT(t.y, 0.0f);
            EXPECT_LT(t.y, 1.0f);
            EXPECT_GT(t.z, 0.0f);
            EXPECT_LT(t.z, 1.0f);
        }
        // The box top is nearer the light than the floor under it.
        const Vector3f top = Apply(out.worldToShadow[0], Vector3f(0, 2, -5));
        // Same x and z as the box top but 2 units lower. Smaller z means nearer the light; with
        // the order reversed, the depth test would shadow the box top by the floor beneath it.
        const Vector3f under = Apply(out.worldToShadow[0], Vector3f(0, 0, -5));
        EXPECT_LT(top.z, under.z);
    }
}

// Three fits of one scene that differ in the offset alone. An offset of -3 must give the plane of
// offset 0, while +2 pulls the near plane 2 units back towards the light.
TEST(ShadowCascades, NearPlaneOffsetBelowZeroCountsAsZero)
{
    CascadeFitInput in = FloorScene(1, 1);
    in.shadowNearPlaneOffset = 0.0f;
    CascadeFitOutput zero;
    FitShadowCascades(in, zero);
    in.shadowNearPlaneOffset = -3.0f;
    CascadeFitOutput negative;
    FitShadowCascades(in, negative);
    in.shadowNearPlaneOffset = 2.0f;
    CascadeFitOutput two;
    FitShadowCascades(in, two);
    EXPECT_FLOAT_EQ(negative.cascades[0].nearPlane, zero.cascades[0].nearPlane);
    EXPECT_NEAR(two.cascades[0].nearPlane, zero.cascades[0].nearPlane - 2.0f, 1e-4f);
    // This ratio is checked for offset 0, since a positive offset moves the near plane and would
    // change it.
    EXPECT_NEAR(zero.cascades[0].farPlane, 22.0f * zero.cascades[0].nearPlane, 1e-3f);
}

// The near plane is a hundredth of the range but at most 0.01: range 0.5 gives 0.005, while ranges
// 1 and 5 both give 0.01. A fixed 0.01 would take up a tenth of a light whose range is 0.1.
TEST(ShadowCascades, PointAndSpotLightCameras)
{
    struct Case
    {
        float range, nearPlane;
    };
    for (const Case& c : {Case{5.0f, 0.01f}, Case{1.0f, 0.01f}, Case{0.5f, 0.005f}, Case{0.1f, 0.001f}})
    {
        const PointShadowMatrices m = ComputePointShadowMatrices(Vector3f(1, 2, 3), c.range);
        EXPECT_FLOAT_EQ(m.nearPlane, c.nearPlane) << c.range;
    }
    // Each face looks along its direction: a point one unit that way lands in the face's centre.
    const Vector3f light(1, 2, 3);
    // The light is away from the origin on purpose, so a view matrix that left out the translation
    // would miss the centre.
    const PointShadowMatrices m = ComputePointShadowMatrices(light, 5.0f);
    const Vector3f directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(m.faceDirections[i].x, directions[i].x);
        EXPECT_EQ(m.faceDirections[i].y, directions[i].y);
        EXPECT_EQ(m.faceDirections[i].z, directions[i].z);
        // The projection is on the left because points are column vectors: the view applies first,
        // then the projection.
        Matrix4x4f viewProjection = m.projection;
        viewProjection.MultiplyAssign(m.views[i]);
        const Vector3f clip = Apply(viewProjection, light + directions[i]);
        EXPECT_NEAR(clip.x, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(clip.y, 0.0f, 1e-5f) << i;
        EXPECT_GT(clip.z, -1.0f);
        EXPECT_LT(clip.z, 1.0f);
    }
    // A spot light at the origin shining along +z maps a point on its axis to the texture centre.
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The matrix ends in texture coordinates and not in clip space, so the centre is 0.5 and not
    // 0. Both test points, at 5 and 9, lie within the range of 10, and the farther one must get
    // the greater depth.
    const SpotShadowMatrices spot = ComputeSpotShadowMatrices(identity, 60.0f, 10.0f);
    const Vector3f centre = Apply(spot.worldToShadow, Vector3f(0, 0, 5));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    EXPECT_GT(Apply(spot.worldToShadow, Vector3f(0, 0, 9)).z, centre.z);
}

// From the top, the key holds one bit for two-sided casters, 31 bits of material hash, 16 bits of
// renderer class at bit 16, and 14 bits of depth at the bottom. A plain integer comparison then
// sorts by these in turn.
TEST(ShadowCasters, SortKeyOrder)
{
    struct Case
    {
        const char* name;
        uint64_t before, after;
    };
    // In the first three rows the smaller key has large lower fields and the larger key has zeros
    // there. The order is right only if the deciding field outweighs everything below it.
    const Case cases[] = {
        {"one-sided casters first", ShadowCasterSortKey(false, 0x7FFFFFFF, 0xFFFF, 1.0f), ShadowCasterSortKey(true, 0, 0, 0)},
        {"then by material", ShadowCasterSortKey(false, 1, 0xFFFF, 1.0f), ShadowCasterSortKey(false, 2, 0, 0)},
        {"then by renderer class", ShadowCasterSortKey(false, 5, 23, 1.0f), ShadowCasterSortKey(false, 5, 24, 0)},
        {"then nearest the light", ShadowCasterSortKey(false, 5, 23, 0.25f), ShadowCasterSortKey(false, 5, 23, 0.5f)},
    };
    for (const Case& c : cases)
        EXPECT_LT(c.before, c.after) << c.name;
    // The material hash keeps 31 bits; depth is clamped to [0, 1] in 14 bits.
    EXPECT_EQ(ShadowCasterSortKey(false, 0xFFFFFFFFu, 0, 0), uint64_t(0x7FFFFFFF) << 32);
    // 16383 is 2^14 - 1, the largest depth. Without the clamp, a depth of 2 would spill past its
    // 14 bits towards the renderer class.
    EXPECT_EQ(ShadowCasterSortKey(false, 0, 0, 2.0f), 16383u);
    EXPECT_EQ(ShadowCasterSortKey(false, 0, 0, -1.0f), 0u);
    // Puts the fields together in one key. Depth is cut and not rounded: 0.5 x 16383 = 8191.5 is
    // stored as 8191.
    EXPECT_EQ(ShadowCasterSortKey(true, 0, 0x1234, 0.5f), (uint64_t(1) << 63) | (uint64_t(0x1234) << 16) | 8191u);
}

// Soft shadows widen the casters' normal offset only where the soft filter is really used.
TEST(ShadowCasters, SoftShadowsScaleTheNormalBiasWhereTheyAreAllowed)
{
    struct Case
    {
        const char* name;
        int shadowType;
        int shaderLevel;
        bool cascades;
        bool deviceSoft;
        int qualityShadows;
        float distance;
        float expected;
    };
    // The first row meets each condition, and each later row changes a single input of it. One
    // failed condition is thus shown to be enough to bring the scale back to 1.
    const Case cases[] = {
        {"soft shadows allowed", 2, 30, true, true, 2, 40.0f, 2.5f},
        {"hard shadows", 1, 30, true, true, 2, 40.0f, 1.0f},
        {"below shader level 30", 2, 20, true, true, 2, 40.0f, 1.0f},
        {"no cascades", 2, 30, false, true, 2, 40.0f, 1.0f},
        {"the device refuses soft shadows", 2, 30, true, false, 2, 40.0f, 1.0f},
        {"the level allows hard shadows only", 2, 30, true, true, 1, 40.0f, 1.0f},
        {"no shadow distance", 2, 30, true, true, 2, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ShadowMapDevice device = TestDevice();
        device.shaderLevel = c.shaderLevel;
        device.cascades = c.cascades;
        device.softShadows = c.deviceSoft;
        QualitySetting quality;
        quality.shadows = c.qualityShadows;
        quality.shadowDistance = c.distance;
        // Exact comparison is fine here, since 2.5 and 1 are represented exactly in a float.
        EXPECT_EQ(ShadowNormalBiasScale(c.shadowType, device, quality), c.expected) << c.name;
    }
}

// ---- receivers ----

namespace
{
const char* const kShadowKeywords[8] = {"SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
                                        "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "SHADOWS_SINGLE_CASCADE"};

// Stands in for a cascade's world-to-shadow matrix. A smaller factor squeezes more world into the
// map, so it means a larger cascade.
Matrix4x4f Scaled(float s)
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(s, s, s));
    return m;
}

using ShadowReceiversTest = LightingTest;
} // namespace

TEST_F(ShadowReceiversTest, ResetTurnsOnlyShadowsOffOn)
{
    ShaderKeywordSet& keywords = GetGlobalShaderState()->keywords;
    // The setup is the exact opposite of the expected result: seven keywords on and SHADOWS_OFF
    // off. Each one must be changed by the reset, and one that it skips shows up.
    for (const char* name : kShadowKeywords)
        keywords.Enable(ShaderKeywordMap::Create(name));
    keywords.Disable(ShaderKeywordMap::Create("SHADOWS_OFF"));
    ResetShadowKeywords(keywords);
    for (const char* name : kShadowKeywords)
        EXPECT_EQ(Keyword(name), std::string(name) == "SHADOWS_OFF") << name;
}

TEST_F(ShadowReceiversTest, CascadeParametersKeywordAndScales)
{
    ShaderKeywordSet& keywords = GetGlobalShaderState()->keywords;
    struct Case
    {
        const char* name;
        int count;
        float scales[4];
        bool singleCascade;
        float expected[4];
    };
    // A scale is the first cascade's factor divided by the cascade's own: 0.8 / 0.1 = 8 for the
    // fourth. Four zero matrices would give 0 / 0, and 1 is expected there instead of NaN.
    const Case cases[] = {
        {"one cascade", 1, {1, 1, 1, 1}, true, {1, 1, 1, 1}},
        {"two equal cascades", 2, {0.5f, 0.5f, 0.5f, 0.5f}, false, {1, 1, 1, 1}},
        {"four cascades, each twice the world of the one before", 4, {0.8f, 0.4f, 0.2f, 0.1f}, false, {1, 2, 4, 8}},
        // Empty matrices (no valid cascade) give finite scales.
        {"empty matrices", 4, {0, 0, 0, 0}, false, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CascadeShadowParams params;
        params.count = c.count;
        for (int k = 0; k < 4; ++k)
        {
            params.worldToShadow[k] = Scaled(c.scales[k]);
            // Values that differ by index reveal a swapped slot or component. For sphere 3 the
            // last component is 9, which is what the squared-radii vector must show in w.
            params.splitSpheres[k] = Vector4f(float(k), 0, 0, float(k * k));
        }
        for (int k = 0; k < 5; ++k)
            params.distances[k] = 10.0f * float(k);
        // The keyword starts the other way, so the call must turn it.
        const ShaderKeyword single = ShaderKeywordMap::Create("SHADOWS_SINGLE_CASCADE");
        if (c.singleCascade)
            keywords.Disable(single);
        else
            keywords.Enable(single);
        SetupCascadeShadowParams(params, keywords);
        EXPECT_EQ(Keyword("SHADOWS_SINGLE_CASCADE"), c.singleCascade);
        const BuiltinVector scales = Vector("olvex_ShadowCascadeScales");
        EXPECT_NEAR(scales.x, c.expected[0], 1e-4f);
        EXPECT_NEAR(scales.y, c.expected[1], 1e-4f);
        EXPECT_NEAR(scales.z, c.expected[2], 1e-4f);
        EXPECT_NEAR(scales.w, c.expected[3], 1e-4f);
        // Five borders become two vectors: the first four are the near ends and the last four the
        // far ends. With borders 0, 10, 20, 30, 40, cascade 3 runs from 30 to 40.
        const BuiltinVector nearSplits = Vector("_LightSplitsNear"), farSplits = Vector("_LightSplitsFar");
        EXPECT_EQ(nearSplits.x, 0.0f);
        EXPECT_EQ(nearSplits.w, 30.0f);
        EXPECT_EQ(farSplits.x, 10.0f);
        EXPECT_EQ(farSplits.w, 40.0f);
        EXPECT_EQ(Vector("olvex_ShadowSplitSpheres2").x, 2.0f);
        EXPECT_EQ(Vector("olvex_ShadowSplitSqRadii").w, 9.0f);
        // Slots count from 0, so _World2Shadow3 belongs to the fourth cascade. Element 0 of a pure
        // scale matrix is the scale factor itself.
        const Matrix4x4f& third = device.device.GetBuiltinParamValues().Matrix(BuiltinMatrixSlot("_World2Shadow3"));
        EXPECT_EQ(third[0], c.scales[3]);
    }
}

TEST(ShadowCollect, SubShaderByShadowTypeAndDevice)
{
    InitializeShaderLanguage(nullptr);
    const ShaderTagID filter = ShaderTagMap::Intern("ShadowmapFilter");
    // Builds a shader with three subshaders, of which the one at pcfIndex is tagged PCF_5x5. An
    // index of -1 matches none, so all three are tagged HardShadow.
    auto shaderWith = [&](int pcfIndex) {
        auto shader = std::make_unique<Tintlore::RuntimeShader>();
        for (int i = 0; i < 3; ++i)
        {
            Tintlore::SubShader* sub = new Tintlore::SubShader();
            sub->tags[filter] = ShaderTagMap::Intern(i == pcfIndex ? "PCF_5x5" : "HardShadow");
            shader->subShaders.push_back(sub);
        }
        return shader;
    };
    struct Case
    {
        const char* name;
        int pcfIndex, shadowType;
        bool soft;
        int level, expected;
    };
    // Index 0 is also the fallback, so a filtered subshader in first place cannot be told from
    // none. The soft row that must succeed puts it at index 2, where neither the fallback nor the
    // next subshader would pass.
    const Case cases[] = {
        {"hard shadows", 1, 1, true, 30, 0},
        {"soft shadows find the filtered subshader", 2, 2, true, 30, 2},
        {"soft shadows below shader level 30", 1, 2, true, 20, 0},
        {"soft shadows not allowed", 1, 2, false, 35, 0},
        {"the filtered subshader first counts as none", 0, 2, true, 30, 0},
        {"no filtered subshader", -1, 2, true, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCollectSubShader(*shaderWith(c.pcfIndex), c.shadowType, c.soft, c.level), c.expected) << c.name;
}

// ---- preparing a light's map ----

// A light gets no map, and the pool lends nothing, when nothing receives its shadows or every
// caster was culled.
TEST_F(ShadowReceiversTest, NoReceiversOrNoCastersGiveNoMap)
{
    CullOutput cull;
    CullingParameters camera;
    camera.worldToCamera.MakeIdentity();
    camera.worldToClip.MakePerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // Has to exist before the caster set is made, because the set's creation dereferences it.
    cull.shadowInfo = CreateCameraShadowCullInfo(camera, cull.cullInput);
    Light* sun = NewLight(kLightDirectional);
    ShadowSettings shadows;
    shadows.m_Type = 1;
    sun->SetShadows(shadows);
    ShadowLight light;
    light.forward = Vector3f(0, -1, 0);
    ShadowCasterSet* set = CreateShadowCasterSet(0, light, *cull.shadowInfo, cull.cullInput);
    // Checked before the pool is created, so an early return here leaves no pool behind for the
    // next test.
    ASSERT_NE(set, nullptr);
    cull.shadowCasterSets.push_back(set);
    ActiveLight active{};
    active.light = sun;
    active.type = kLightDirectional;
    active.shadowCasterSet = set;
    const MinMaxAABB receivers{Vector3f(-1, -1, -1), Vector3f(1, 1, 1)};
    const MinMaxAABB none{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    ShadowMapCamera view;
    view.screenWidth = 1136;
    view.screenHeight = 640;
    CreateTempRenderTexturePool();
    // The baseline for the check at the end. It is compared once after all three calls, so a
    // texture lent and not returned by one of them would show.
    const int lent = GetTemporaryTexturePool()->LentCount();
    EXPECT_EQ(PrepareShadowMap(cull, active, none, view, QualitySetting{}, TestDevice()), nullptr) << "no receivers";
    // Receivers are present this time, but nothing has put a caster into the set, so the answer
    // comes from the casters alone.
    EXPECT_EQ(PrepareShadowMap(cull, active, receivers, view, QualitySetting{}, TestDevice()), nullptr)
        << "every caster culled";
    active.shadowCasterSet = nullptr;
    EXPECT_EQ(PrepareShadowMap(cull, active, receivers, view, QualitySetting{}, TestDevice()), nullptr) << "no set";
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), lent);
    DestroyTempRenderTexturePool();
}

// A map the pool cannot make goes back to the pool: the light is drawn unshadowed.
TEST_F(ShadowReceiversTest, AMapThePoolCannotMakeIsGivenBack)
{
    CreateTempRenderTexturePool();
    TempRenderTexturePool& pool = *GetTemporaryTexturePool();
    // The header is constructed in place in a block from the job allocator, so plain delete must
    // not be used on it. It is let go through Release with the same memory label.
    ShadowMapJobHeader* header = new (LabelAllocEx(sizeof(ShadowMapJobHeader), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__))
        ShadowMapJobHeader();
    header->plan.width = header->plan.height = 64;
    header->plan.format = 3;
    // The recording device makes no surfaces, so the texture cannot be created.
    EXPECT_EQ(RenderShadowMap(*header), nullptr);
    // The header must not keep a pointer to a texture the pool owns again and may lend to someone
    // else.
    EXPECT_EQ(header->texture, nullptr);
    // No texture lent and one free together show that a texture was taken and handed back. If none
    // had been requested, the free count would be 0.
    EXPECT_EQ(pool.LentCount(), 0);
    EXPECT_EQ(pool.FreeCount(), 1) << "the texture is back in the pool";
    // The header is not touched after this. The pool goes last, after its counts have been read
    // through the reference.
    header->Release(kMemTempJobAlloc);
    DestroyTempRenderTexturePool();
}
