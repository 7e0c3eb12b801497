/*
 * Checks the shadow culling functions against numbers worked out by hand for one simple view, a
 * camera at the origin looking down -z. The smaller tests call a single function on a parameter
 * record, or on a CameraShadowCullInfo they create and destroy themselves. The scene tests go the
 * whole way: boxes enter a registry, CullSceneForCamera fills an output, shadow caster sets are
 * made from that output, and their lists are read after WaitForJobs. Those tests keep a job
 * scheduler alive around the output, and the keyword test keeps the shader language started.
 */
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Services/Threads/Threads.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Holds a job scheduler for one block. The tests declare it before the scene and the output;
// locals are destroyed in reverse order, so the scheduler is still there while those two are torn
// down.
struct ShadowSchedulerScope
{
    explicit ShadowSchedulerScope(int workers)
    {
        SetMainThreadId();
        CreateJobSchedulerWithWorkers(workers);
    }
    ~ShadowSchedulerScope() { DestroyJobScheduler(); }
};

// A camera at the origin looking down -z, 90 degrees, near 1, far 10; its planes come from its
// clip matrix as the camera would extract them.
CullingParameters PerspectiveCamera(RendererRegistry* registry)
{
    CullingParameters p;
    p.camera = reinterpret_cast<const Camera*>(&p);
    p.flags = kCullLights;
    p.fieldOfView = 90.0f;
    p.aspect = 1.0f;
    p.nearClip = 1.0f;
    p.farClip = 10.0f;
    p.worldToCamera.MakeIdentity();
    p.worldToClip.MakePerspective(90.0f, 1.0f, 1.0f, 10.0f);
    const float h = std::sqrt(0.5f);
    // The normals point into the view, so a positive signed distance means inside. sqrt(0.5) gives
    // the 45 degree side planes unit normals: (0, 0, -5) lies 5 x 0.707 = 3.54 inside each. Plane
    // 4 is the near plane (-z - 1 >= 0) and plane 5 the far plane (z + 10 >= 0); tests below
    // address both by index.
    p.planes[0] = Plane{Vector3f(h, 0, -h), 0};
    p.planes[1] = Plane{Vector3f(-h, 0, -h), 0};
    p.planes[2] = Plane{Vector3f(0, h, -h), 0};
    p.planes[3] = Plane{Vector3f(0, -h, -h), 0};
    p.planes[4] = Plane{Vector3f(0, 0, -1), -1};
    p.planes[5] = Plane{Vector3f(0, 0, 1), 10};
    p.registry = registry;
    return p;
}

// Compares with a tolerance, because a rebuilt matrix need not equal the expected one bit for bit.
bool Near(const Matrix4x4f& a, const Matrix4x4f& b) { return CompareApproximately(a, b, 1e-5f); }

TEST(ShadowCulling, FadeParameters)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float farClip, strength, shadowDistance, fadeDistance;
        Vector4f expected;
    };
    // The expected values fit x = 1 - strength, y = far clip / shadow distance, z = 5 / shadow
    // distance and w = 1 - z x fade distance. Second case: 1 - 0.25 = 0.75, 100 / 50 = 2, 5 / 50 =
    // 0.1, 1 - 0.1 x 30 = -2. A fade distance of zero or less switches the fade off: y becomes
    // infinite, z 0 and w 1, while x still follows the strength.
    const Case cases[] = {
        {10, 1, 10, 10, Vector4f(0, 1, 0.5f, -4)},
        {100, 0.25f, 50, 30, Vector4f(0.75f, 2, 0.1f, -2)},
        {100, 1, 50, 0, Vector4f(0, inf, 0, 1)},
        {100, 0.5f, 50, -3, Vector4f(0.5f, inf, 0, 1)},
    };
    for (const Case& c : cases)
    {
        Vector4f got = ComputeShadowFadeParams(c.farClip, c.strength, c.shadowDistance, c.fadeDistance);
        EXPECT_FLOAT_EQ(got.x, c.expected.x);
        EXPECT_FLOAT_EQ(got.y, c.expected.y);
        EXPECT_FLOAT_EQ(got.z, c.expected.z);
        EXPECT_FLOAT_EQ(got.w, c.expected.w);
    }
}

TEST(ShadowCulling, FitSphereShift)
{
    // For a perspective view the numbers fit 0.4 x (1 - angle / 180), with the angle held to 0 to
    // 180: 90 gives 0.2, 200 gives 0 and -10 gives 0.4. An orthographic view gets the full 0.4
    // whatever its angle; 60 degrees in perspective would give about 0.27.
    EXPECT_FLOAT_EQ(FitSphereShiftFraction(true, 60), 0.4f);
    EXPECT_FLOAT_EQ(FitSphereShiftFraction(false, 90), 0.2f);
    EXPECT_FLOAT_EQ(FitSphereShiftFraction(false, 200), 0.0f);
    EXPECT_FLOAT_EQ(FitSphereShiftFraction(false, -10), 0.4f);

    CullingParameters p = PerspectiveCamera(nullptr);
    p.shadowQuality.shadowDistance = 5.0f;
    // The outputs start with values no correct result has, so a function that returns true without
    // writing them is caught.
    Vector3f center(9, 9, 9);
    float distance = 123;
    ASSERT_TRUE(ComputeShadowFitSphere(p, center, distance));
    EXPECT_EQ(center, Vector3f(0, 0, -1)) << "shifted 0.2 x 5 along the view";
    // What is left of the shadow distance after the shift: 5 - 0.2 x 5 = 4.
    EXPECT_FLOAT_EQ(distance, 4.0f);
    // Projection 0 asks for no sphere fit. The function must then return false and leave the
    // centre as the caller set it.
    p.shadowQuality.shadowProjection = 0;
    center = Vector3f(9, 9, 9);
    EXPECT_FALSE(ComputeShadowFitSphere(p, center, distance));
    EXPECT_EQ(center, Vector3f(9, 9, 9));
}

TEST(ShadowCulling, CameraRecordKeepsAProjectionWhoseEdgesMeetAtTheCamera)
{
    SceneCullInput input{};
    struct Case
    {
        const char* name;
        bool orthographic;
        Matrix4x4f given;
        Matrix4x4f expected;
    };
    // The off-centre frustum is lopsided, but its edges still meet at the camera, so it has to
    // survive unchanged. The hand-made orthographic box is 4 to each side while the camera's size
    // says 2, which tells a rebuilt matrix from a kept one.
    Matrix4x4f standardPerspective, offCentre, handOrtho, standardOrtho;
    standardPerspective.MakePerspective(90.0f, 1.0f, 1.0f, 10.0f);
    offCentre.MakeFrustum(-1.0f, 3.0f, 1.0f, -1.0f, 1.0f, 10.0f);
    handOrtho.MakeOrthographic(-4, 4, -4, 4, 1, 10);
    standardOrtho.MakeOrthographic(-2, 2, -2, 2, 1, 10);
    const Case cases[] = {
        {"standard perspective kept", false, standardPerspective, standardPerspective},
        {"off-centre perspective kept", false, offCentre, offCentre},
        {"orthographic rebuilt from its size", true, handOrtho, standardOrtho},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CullingParameters p = PerspectiveCamera(nullptr);
        p.orthographic = c.orthographic;
        p.orthographicSize = 2.0f;
        p.worldToClip = c.given;
        CameraShadowCullInfo* info = CreateCameraShadowCullInfo(p, input);
        EXPECT_TRUE(Near(info->shadowCullMatrix, c.expected));
        // The camera's own cull matrix stays as given in every case, including the orthographic
        // one whose shadow matrix is rebuilt.
        EXPECT_TRUE(Near(info->cameraCullMatrix, c.given));
        EXPECT_FLOAT_EQ(info->shadowDistance, 10.0f) << "the far clip is nearer than the quality distance";
        EXPECT_FLOAT_EQ(info->shadowPlanes[5].distance, 10.0f);
        EXPECT_EQ(info->shadowPlanes[4].normal, Vector3f(0, 0, -1));
        EXPECT_FLOAT_EQ(info->shadowPlanes[4].distance, -1.0f);
        // The record was made by CreateCameraShadowCullInfo outside any output, so the test itself
        // has to destroy it.
        DestroyCameraShadowCullInfo(info);
    }
}

TEST(ShadowCulling, PointLightCasterVolume)
{
    SceneCullInput input{};
    CullingParameters p = PerspectiveCamera(nullptr);
    CameraShadowCullInfo* info = CreateCameraShadowCullInfo(p, input);
    struct Case
    {
        const char* name;
        Vector3f light;
        int planes;
        bool nearPlaneKept;
    };
    // A camera plane is kept when the light is on its inner side, and each edge between a kept and
    // a dropped plane adds a plane through the light. From z = 5 only the far plane sees the light
    // (5 + 10 = 15), so 1 + 4 edges = 5. From z = -0.5 only the near plane is lost (0.5 - 1 =
    // -0.5), so 5 + 4 = 9. At z = -0.995 the near distance is -0.005, within the 0.01 allowance,
    // so all six stay.
    const Case cases[] = {
        {"inside the view: the six planes", Vector3f(0, 0, -5), 6, true},
        {"behind the camera: near and sides dropped, far cap edges", Vector3f(0, 0, 5), 5, false},
        {"0.5 behind the near plane: near dropped, near cap edges", Vector3f(0, 0, -0.5f), 9, false},
        {"on the near plane (within 0.01): kept, moved, no edges", Vector3f(0, 0, -0.995f), 6, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plane planes[kMaxCullingPlanes];
        int count = ComputeCasterPlanes(*info, info->shadowPlanes, false, c.light, nullptr, 1.0f, 1.0f, planes);
        ASSERT_EQ(count, c.planes);
        bool nearKept = false;
        for (int i = 0; i < count; ++i)
        {
            // Everything inside the view stays inside the caster volume.
            EXPECT_GE(planes[i].SignedDistance(Vector3f(0, 0, -5)), 0.0f) << i;
            EXPECT_GE(planes[i].SignedDistance(Vector3f(2, -2, -9)), 0.0f) << i;
            // An exact comparison of normals is enough, since a kept near plane only has its
            // distance changed.
            if (planes[i].normal == Vector3f(0, 0, -1))
            {
                nearKept = true;
                if (c.light.z > -1.0f)
                {
                    EXPECT_NEAR(planes[i].SignedDistance(c.light), 0.0f, 1e-6f) << "moved onto the light";
                }
            }
            // Sorts camera planes from added ones by normal alone, because a kept plane may have
            // been moved. The squared limit of 1e-10 lets normals differ by up to 1e-5.
            bool cameraPlane = false;
            for (const Plane& own : info->shadowPlanes)
                cameraPlane = cameraPlane || SqrMagnitude(own.normal - planes[i].normal) < 1e-10f;
            if (!cameraPlane)
            {
                EXPECT_NEAR(planes[i].SignedDistance(c.light), 0.0f, 1e-4f) << "a silhouette plane holds the light";
            }
        }
        EXPECT_EQ(nearKept, c.nearPlaneKept);
    }

    // With all six planes marked to be skipped nothing is kept, so no edge lies between a kept and
    // a dropped plane and the count is 0 rather than 5.
    bool skipAll[6] = {true, true, true, true, true, true};
    Plane planes[kMaxCullingPlanes];
    EXPECT_EQ(ComputeCasterPlanes(*info, info->shadowPlanes, false, Vector3f(0, 0, 5), skipAll, 1, 1, planes), 0);
    DestroyCameraShadowCullInfo(info);
}

TEST(ShadowCulling, DirectionalLightAlongTheViewAddsOnlyItsFacingPlanes)
{
    SceneCullInput input{};
    CullingParameters p = PerspectiveCamera(nullptr);
    CameraShadowCullInfo* info = CreateCameraShadowCullInfo(p, input);
    Plane planes[kMaxCullingPlanes];
    // Light travelling along -z: only the far plane faces it (dot < 0); its cap edges make four more.
    int count = ComputeCasterPlanes(*info, info->shadowPlanes, true, Vector3f(0, 0, -1), nullptr, 1, 1, planes);
    EXPECT_EQ(count, 5);
    // The kept camera plane comes before the edge planes. The side planes have a dot product of
    // about +0.71 with the light's direction and the near plane has 1, so none of those face it.
    EXPECT_EQ(planes[0].normal, Vector3f(0, 0, 1));
    for (int i = 0; i < count; ++i)
        EXPECT_GE(planes[i].SignedDistance(Vector3f(0, 0, -5)), 0.0f) << i;
    DestroyCameraShadowCullInfo(info);
}

// Registers boxes in the order they are added, and the expected caster lists name them by that
// order. Each renderer sits in its own allocation, so the reference Add returns stays valid when
// the vector grows.
struct CasterScene
{
    RendererRegistry registry;
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
    FakeRenderer& Add(const AABB& box, int layer = 0)
    {
        renderers.push_back(std::make_unique<FakeRenderer>("c", layer, box));
        registry.AddRenderer(renderers.back().get());
        return *renderers.back();
    }
};

TEST(ShadowCulling, CasterSetsKeepShadowCastersOnTheLightsLayers)
{
    struct Case
    {
        const char* name;
        ShadowLight light;
        int renderingPath;
        std::vector<int32_t> casters;
    };
    ShadowLight directional;
    directional.forward = Vector3f(0, -1, 0);
    // Clears the bit of layer 5, so box 2 drops out for this light. The point and spot lights
    // leave their masks alone and do list it.
    directional.cullingMask = ~(1u << 5);
    ShadowLight point;
    point.type = kShadowLightPoint;
    point.position = Vector3f(0, 0, -5);
    point.range = 2.8f; // reaches 0 and 2, not 5 (2.92 away) or 3
    // A narrow spot at (0, 0, 2) looking down -z (a half turn about y).
    ShadowLight spot;
    spot.type = kShadowLightSpot;
    spot.position = Vector3f(0, 0, 2);
    spot.range = 20.0f;
    // The cone's half width is a third of the depth. Box 5 ends at depth 5.5, where the cone is
    // 1.83 wide to a side, but the box starts at x = 2.5 and is outside. Box 3 starts at y = 1
    // around depth 11, where the half width is 3.67, and is inside.
    spot.spotCotangent = 3.0f;
    spot.worldToLocalNoScale.MakeIdentity();
    spot.worldToLocalNoScale.Get(0, 0) = -1;
    spot.worldToLocalNoScale.Get(2, 2) = -1;
    // Completes z' = 2 - z: the light's own position maps to 0 and a box at z = -5 to depth 7, in
    // front of the light.
    spot.worldToLocalNoScale.Get(2, 3) = 2;
    const Case cases[] = {
        {"directional", directional, 1, {0, 3, 5}},
        {"vertex-lit culls no casters", directional, 0, {}},
        {"point light within its range", point, 1, {0, 2}},
        {"spot light inside its cone", spot, 1, {0, 2, 3}},
    };
    // Runs each case with no workers and with two, so the result must not depend on which threads
    // do the culling.
    for (int workers : {0, 2})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(workers));
            ShadowSchedulerScope scheduler(workers);
            CasterScene scene;
            scene.Add(Box(0, 0, -5, 0.5f));                          // 0: casts
            scene.Add(Box(0, 0, -5, 0.5f)).SetCastShadows(0);        // 1: casts no shadow
            scene.Add(Box(0, 0, -5, 0.5f), 5);                       // 2: layer the light ignores
            scene.Add(Box(0, 1.5f, -9, 0.5f));                       // 3: far from the point light
            scene.Add(Box(0, 0, -40, 0.5f));                         // 4: beyond the shadow distance
            scene.Add(Box(3, 0, -3, 0.5f));                          // 5: outside the spot's cone
            CullingParameters p = PerspectiveCamera(&scene.registry);
            // The far clip is held in three places, the field, the clip matrix and plane 5, and
            // they have to agree. At 50 the box at z = -40 is in the camera's view, so for the
            // directional light only the shadow distance of 10 can rule it out.
            p.farClip = 50.0f;
            p.shadowQuality.shadowDistance = 10.0f;
            p.worldToClip.MakePerspective(90.0f, 1.0f, 1.0f, 50.0f);
            p.planes[5].distance = 50.0f;
            CullOutput output;
            ASSERT_TRUE(CullSceneForCamera(p, output));
            ASSERT_NE(output.shadowInfo, nullptr);
            ShadowCasterSet* set = CreateShadowCasterSet(0, c.light, *output.shadowInfo, output.cullInput);
            ASSERT_NE(set, nullptr);
            output.shadowCasterSets.push_back(set);
            CullShadowCasters(*set, c.renderingPath);
            // The casters are culled by jobs, so the list may be read only after this wait.
            output.WaitForJobs();
            const VisibleIndexList& list = set->casterLists[kDynamicRenderers];
            EXPECT_EQ(std::vector<int32_t>(list.indices, list.indices + list.count), c.casters);
        }

    ShadowLight none;
    // A light with shadow type 0 gets no set at all, so callers have to expect a null result.
    none.shadowType = 0;
    ShadowSchedulerScope scheduler(1);
    CasterScene scene;
    CullOutput output;
    CullSceneForCamera(PerspectiveCamera(&scene.registry), output);
    EXPECT_EQ(CreateShadowCasterSet(0, none, *output.shadowInfo, output.cullInput), nullptr);
}
TEST(ShadowCulling, CascadeMasksByFitCircleAndCascadePlanes)
{
    SceneCullInput input{};
    CullingParameters p = PerspectiveCamera(nullptr);
    CameraShadowCullInfo* info = CreateCameraShadowCullInfo(p, input);
    // Light travelling down: a quarter turn about x puts its z axis on -y; in its frame
    // x' = world x and y' = world z.
    const float s = std::sqrt(0.5f);
    const Quaternionf rotation{s, 0, 0, s};
    // Seen from above, the first circle covers z from -5 to -1 and the second from -11 to -5.
    // Caster 0 (-3.5 to -2.5) touches only the first, caster 1 only the second, and caster 3 (-5.7
    // to -4.7) both. Caster 2, at x = 50, touches neither. Their height of 5 is along the light
    // and does not count.
    const ShadowCascade cascades[2] = {{1, Sphere{Vector3f(0, 0, -3), 2}, 1, 5}, {1, Sphere{Vector3f(0, 0, -8), 3}, 5, 10}};
    const AABB casters[4] = {Box(0, 5, -3, 0.5f), Box(0, 5, -8, 0.5f), Box(50, 0, -50, 0.5f), Box(0, 5, -5.2f, 0.5f)};
    // The pattern 0xAA shows whether the masks were written. It has bit 0 clear, so the later
    // result 0b01 also proves that the masks are set afresh and not merely narrowed.
    uint8_t masks[4] = {0xAA, 0xAA, 0xAA, 0xAA};

    ComputeCascadeMasks(casters, 4, masks, cascades, 1, rotation, Vector3f(0, -1, 0), *info, 0);
    EXPECT_EQ(masks[0], 0xAA) << "one cascade without sphere fit leaves the masks alone";

    ComputeCascadeMasks(casters, 4, masks, cascades, 2, rotation, Vector3f(0, -1, 0), *info, 1);
    EXPECT_EQ(masks[0], 0b01);
    EXPECT_EQ(masks[1], 0b10);
    EXPECT_EQ(masks[2], 0b00);
    EXPECT_EQ(masks[3], 0b11) << "straddling the split";

    // Caster 1 lies outside the first circle, yet with that cascade switched off its bit 0 is set:
    // a disabled cascade rejects nothing.
    const ShadowCascade oneOff[2] = {{0, Sphere{Vector3f(0, 0, -3), 2}, 1, 5}, cascades[1]};
    ComputeCascadeMasks(casters, 4, masks, oneOff, 2, rotation, Vector3f(0, -1, 0), *info, 1);
    EXPECT_EQ(masks[1], 0b11) << "a disabled cascade keeps its bit";
    DestroyCameraShadowCullInfo(info);
}
TEST(ShadowCulling, QualityWithoutShadowsStillGivesDirectionalLightsTheirSets)
{
    ShadowSchedulerScope scheduler(2);
    CasterScene scene;
    scene.Add(Box(0, 0, -5, 0.5f));
    ShadowLight lights[4];
    lights[0].type = kShadowLightDirectional;
    lights[0].forward = Vector3f(0, -1, 0);
    lights[1].type = kShadowLightSpot;
    lights[2].type = kShadowLightPoint;
    lights[2].position = Vector3f(0, 0, -5);
    lights[3].type = kShadowLightDirectional;
    lights[3].shadowType = 0; // casts no shadows
    struct Case
    {
        int shadows;
        int path;
        std::vector<int32_t> setLights;
    };
    // With shadows off in the quality, or on path 0, only directional light 0 gets a set;
    // otherwise the spot and point lights get theirs too. Light 3 has shadow type 0 and never
    // appears.
    const Case cases[] = {{2, 1, {0, 1, 2}}, {0, 1, {0}}, {2, 0, {0}}};
    for (const Case& c : cases)
    {
        // Packs both settings into one number for the trace: shadows 2 on path 1 reads 21.
        SCOPED_TRACE(c.shadows * 10 + c.path);
        CullingParameters p = PerspectiveCamera(&scene.registry);
        p.renderingPath = c.path;
        p.shadowQuality.shadows = c.shadows;
        CullOutput output;
        ASSERT_TRUE(CullSceneForCamera(p, output));
        CreateAndCullShadowCasterSets(output, lights, 4, p.shadowQuality);
        output.WaitForJobs();
        std::vector<int32_t> setLights;
        for (const ShadowCasterSet* set : output.shadowCasterSets)
            setLights.push_back(set->lightIndex);
        EXPECT_EQ(setLights, c.setLights);
        ASSERT_FALSE(output.shadowCasterSets.empty());
        const VisibleIndexList& casters = output.shadowCasterSets[0]->casterLists[kDynamicRenderers];
        EXPECT_EQ(casters.count, c.path == 0 ? 0u : 1u) << "vertex-lit culls no casters";

        // Culling again into the same output starts from no sets.
        ASSERT_TRUE(CullSceneForCamera(p, output));
        EXPECT_TRUE(output.shadowCasterSets.empty());
        EXPECT_NE(output.shadowInfo, nullptr);
    }
}
TEST(ShadowCulling, AvailabilityFollowsDeviceAndQuality)
{
    struct Case
    {
        const char* name;
        bool renderTextures;
        bool softOff;
        int shadows;
        float distance;
        bool any, anyWithDistance, soft;
    };
    // The first argument of ShadowsAvailable decides whether the distance counts: at distance 0 it
    // answers true for 0 and false for 1. SoftShadowsAvailable needs shadows at 2 and a distance,
    // but does not look at render textures, so it stays true in the fifth case where shadows as a
    // whole are unavailable.
    const Case cases[] = {
        {"hard and soft", true, false, 2, 50, true, true, true},
        {"hard only", true, false, 1, 50, true, true, false},
        {"no shadows", true, false, 0, 50, false, false, false},
        {"zero distance", true, false, 2, 0, true, false, false},
        {"no render textures", false, false, 2, 50, false, false, true},
        {"device turns soft off", true, true, 2, 50, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowDeviceSupport device;
        device.renderTextures = c.renderTextures;
        device.softShadowsOff = c.softOff;
        ShadowQuality quality;
        quality.shadows = c.shadows;
        quality.shadowDistance = c.distance;
        EXPECT_EQ(ShadowsAvailable(0, device, quality), c.any);
        EXPECT_EQ(ShadowsAvailable(1, device, quality), c.anyWithDistance);
        EXPECT_EQ(SoftShadowsAvailable(device, quality), c.soft);
    }
}

// Keywords exist while the shader language is started.
struct ShaderLanguageScope
{
    ShaderLanguageScope() { InitializeShaderLanguage(nullptr); }
    ~ShaderLanguageScope() { CleanupShaderLanguage(nullptr); }
};

TEST(ShadowCulling, ShadowKeywordsPerLightAndDevice)
{
    // Declared ahead of the keyword sets, so the shader language is still running when they are
    // destroyed.
    ShaderLanguageScope language;
    struct Case
    {
        const char* name;
        int lightType, shadowType;
        bool screenSpace, softAllowed, native, lowerApi;
        int projection;
        std::vector<std::string> enabled;
    };
    // Light type 0 is a spot, 1 directional and 2 a point light. Soft needs both shadow type 2 and
    // permission, as the point light with type 2 but no permission shows. The lower level case
    // loses SHADOWS_NATIVE although the device reports native maps, and projection 0 loses
    // SHADOWS_SPLIT_SPHERES.
    const Case cases[] = {
        {"directional, screen space, soft", 1, 2, true, true, true, false, 1,
         {"SHADOWS_NATIVE", "SHADOWS_SCREEN", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES"}},
        {"directional, screen space, lower level", 1, 1, true, true, true, true, 0, {"SHADOWS_SCREEN"}},
        {"point light", 2, 2, false, false, true, false, 1, {"SHADOWS_CUBE"}},
        {"spot light, native", 0, 1, false, true, true, false, 1, {"SHADOWS_DEPTH", "SHADOWS_NATIVE"}},
        {"spot light, soft", 0, 2, false, true, false, false, 1, {"SHADOWS_DEPTH", "SHADOWS_SOFT"}},
    };
    // Keywords left on as if by an earlier light. Selecting has to turn off those that no longer
    // apply, such as SHADOWS_OFF, as well as turn on the new ones.
    const char* const stale[] = {"SHADOWS_OFF", "SHADOWS_CUBE", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SOFT", "SPOT"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShaderKeywordSet keywords;
        for (const char* name : stale)
            keywords.Enable(ShaderKeywordMap::Create(name));
        ShadowDeviceSupport device;
        device.nativeShadowMaps = c.native;
        device.lowerApiLevel = c.lowerApi;
        ShadowQuality quality;
        quality.shadowProjection = c.projection;
        SelectShadowKeywords(keywords, c.lightType, c.shadowType, c.screenSpace, c.softAllowed, device, quality);
        std::vector<std::string> names;
        ShaderKeywordSet::SortedNames(keywords, names);
        std::vector<std::string> expected = c.enabled;
        expected.push_back("SPOT"); // not a shadow keyword: left alone
        // The names come back sorted, so the expected list is sorted before the two are compared.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}
} // namespace
