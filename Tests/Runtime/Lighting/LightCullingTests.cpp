// Light culling and the per-object light lists: the record groups and their order, the distance
// fade of lights just outside the view, lights beyond the far plane, the scores and their order,
// and results that do not depend on the number of job workers.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Services/Threads/JobScheduler.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"

#include <cmath>
#include <memory>
#include <random>

namespace
{
// Places lights and fake renderers before a fixed camera and checks which light records and
// per-object hits come out. Cull() runs the culling steps in order and returns the records; a test
// that needs per-object lists stores them in the output, adds visible renderers, starts the list
// build and waits for it before reading offsets and hits. The last test instead sends a whole
// scene through CullSceneForCamera to see which shadow casters a light gets.
constexpr float kCullingTestPi = 3.1415927f;

// Holds a job scheduler for one scope. A negative count creates none, which lets a test run
// without a scheduler at all; 0 still creates one, but with no workers.
struct SchedulerScope
{
    explicit SchedulerScope(int workers)
    {
        if (workers >= 0)
            CreateJobSchedulerWithWorkers(workers);
    }
    ~SchedulerScope()
    {
        if (HasJobScheduler())
            DestroyJobScheduler();
    }
};

class LightCullingTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        // At the origin, looking down -z: 60 degrees, square, near 0.3, far 100.
        Matrix4x4f projection;
        projection.MakePerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // The camera sits at the origin and looks down -z, so its view matrix is the identity and
        // the projection alone takes world to clip space.
        camera.worldToClip = projection;
        ClipMatrixPlanes(camera.worldToClip, planes);
        // The camera keeps a pointer to this array, not a copy, which is why the planes are a
        // member of the fixture.
        camera.planes = planes;
        camera.planeCount = 6;
        camera.position = Vector3f(0, 0, 0);
        camera.viewDirection = Vector3f(0, 0, -1);
        camera.nearClip = 0.3f;
        camera.farClip = 100.0f;
        camera.shadowDistance = 50.0f;
    }
    void TearDown() override
    {
        // The output's records point at lights and renderers, so it goes before the base fixture
        // tears down.
        output.reset();
        LightingTest::TearDown();
    }

    // Directional lights must be added before the positional ones, since the tests expect them at
    // the front of the records. Each call gathers the lights again, so changes made to them since
    // the last call are taken in.
    ActiveLights Cull()
    {
        LightCullingInput input;
        GatherLightsForCulling(input, camera);
        ActiveLights lights;
        AddDirectionalLights(input.directional, lights);
        LightCullingResult result;
        CullPositionalLights(input, camera, result);
        AddPositionalLights(input, camera, result, lights);
        return lights;
    }
    // A point on the left culling plane at depth 10, moved out of the view by `outside`.
    Vector3f OutsideLeftPlane(float outside) const
    {
        // The view is square, so the half angle is 30 degrees sideways too: at depth 10 the left
        // edge lies at x = -10 * tan(30) = -5.77. The plane normals point into the view, so
        // subtracting the normal moves the point out.
        const Vector3f onPlane(-10.0f * std::tan(30.0f * kCullingTestPi / 180.0f), 0.0f, -10.0f);
        return onPlane - planes[0].normal * outside;
    }
    // A visible renderer of the output with a box at the centre.
    void AddRenderer(const Vector3f& centre, int layer = 0)
    {
        // Each renderer is held by its own pointer, so the raw pointer put in the record stays
        // valid when this vector grows.
        renderers.push_back(std::make_unique<FakeRenderer>("r", layer, Box(centre.x, centre.y, centre.z, 0.5f)));
        VisibleRendererRecord record{};
        record.transform.worldMatrix.MakeIdentity();
        // With an identity matrix the local and world boxes are the same.
        record.transform.worldAABB = record.transform.localAABB = Box(centre.x, centre.y, centre.z, 0.5f);
        record.renderer = renderers.back().get();
        output->visibleRenderers.push_back(record);
    }
    // The offsets have one entry more than there are renderers; renderer i owns the hits from
    // offset i up to, but not including, offset i + 1. Lists of 3, 4 and 0 hits give the offsets
    // 0, 3, 7, 7, and two equal neighbours mean an empty list.
    std::vector<ObjectLightHit> HitsOf(int renderer) const
    {
        const int first = output->objectLightOffsets[renderer], end = output->objectLightOffsets[renderer + 1];
        return std::vector<ObjectLightHit>(output->objectLightHits.begin() + first, output->objectLightHits.begin() + end);
    }

    Plane planes[6];
    LightCullingCamera camera;
    std::unique_ptr<CullOutput> output = std::make_unique<CullOutput>();
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
};

TEST_F(LightCullingTest, NoLightsGiveNoRecords)
{
    const ActiveLights lights = Cull();
    EXPECT_EQ(lights.Count(), 0u);
    EXPECT_FALSE(lights.hasMainLight);
    EXPECT_EQ(lights.directionalCount + lights.onScreenSpotCount + lights.onScreenPointCount +
                  lights.offScreenSpotCount + lights.offScreenPointCount,
              0);
}

// Directional lights come first, the main one leading; a light of render mode 2 is never the main
// light but still a record. Then on-screen spots and points, then the off-screen ones.
TEST_F(LightCullingTest, RecordsComeInTheirGroupsWithTheMainLightFirst)
{
    Light* plain = NewLight(kLightDirectional);
    Light* bright = NewLight(kLightDirectional);
    bright->SetIntensity(3.0f);
    bright->SetRenderMode(2);
    Light* point = NewLight(kLightPoint, Vector3f(0, 0, -10));
    point->SetRange(1.0f);
    Light* spot = NewLight(kLightSpot, Vector3f(0, 0, -5), LookingAlong(Vector3f(0, 0, -1)));
    // At 1.5 outside, a sphere of radius 1 misses the view by 0.5 but is still within two radii,
    // so the light is kept as an off-screen record.
    Light* near = NewLight(kLightPoint, OutsideLeftPlane(1.5f));
    near->SetRange(1.0f);
    const ActiveLights lights = Cull();
    ASSERT_EQ(lights.Count(), 5u);
    EXPECT_TRUE(lights.hasMainLight);
    EXPECT_EQ(lights.lights[0].light, plain);
    EXPECT_EQ(lights.lights[1].light, bright);
    // The spot was created after the point light, so its place ahead of it comes from the grouping
    // and not from the order of creation.
    EXPECT_EQ(lights.lights[2].light, spot);
    EXPECT_EQ(lights.lights[3].light, point);
    EXPECT_EQ(lights.lights[4].light, near);
    EXPECT_EQ(lights.directionalCount, 2);
    EXPECT_EQ(lights.onScreenSpotCount, 1);
    EXPECT_EQ(lights.onScreenPointCount, 1);
    EXPECT_EQ(lights.offScreenPointCount, 1);
    const ActiveLight& sun = lights.lights[0];
    EXPECT_TRUE(sun.onScreen);
    EXPECT_EQ(sun.screenRect, (Rectf{0, 0, 1, 1}));
    // A directional light reaches everywhere: its bounds are infinite and its rectangle is the
    // whole view.
    EXPECT_TRUE(std::isinf(sun.bounds.m_Extent.x));
    // The point light's rectangle holds the view's centre.
    const Rectf& rect = lights.lights[3].screenRect;
    EXPECT_LT(rect.x, 0.5f);
    EXPECT_GT(rect.x + rect.width, 0.5f);
    // At depth 10 the view is about 11.5 wide, so a sphere 2 across covers roughly 0.17 of it.
    EXPECT_LT(rect.width, 0.5f);
    EXPECT_FLOAT_EQ(lights.lights[3].fade, 1.0f);
}

// Against one plane (x >= 0) the distance outside it is exact: lights of radius 2 at 1, 3 and 3.8
// outside are kept, the last two fading, and at 4 (two radii) the light is culled.
TEST_F(LightCullingTest, ALightJustOutsideTheViewFadesWithItsDistance)
{
    const Plane left{Vector3f(1, 0, 0), 0.0f};
    camera.planes = &left;
    camera.planeCount = 1;
    struct Case
    {
        float outside;
        bool kept;
        bool offScreen;
        float fade;
    };
    // The fade is 2 - outside / radius: 3 / 2 gives 0.5 and 3.8 / 2 gives 0.1, and at 4 / 2
    // nothing is left. At 1 the sphere still crosses the plane, so the light is not off-screen.
    const Case cases[] = {{1.0f, true, false, 1.0f}, {3.0f, true, true, 0.5f}, {3.8f, true, true, 0.1f},
                          {4.0f, false, false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outside);
        Light* light = NewLight(kLightPoint, Vector3f(-c.outside, 0, -10));
        light->SetRange(2.0f);
        const ActiveLights lights = Cull();
        ASSERT_EQ(lights.Count(), c.kept ? 1u : 0u);
        if (c.offScreen)
        {
            EXPECT_TRUE(lights.lights[0].offScreen);
            EXPECT_FALSE(lights.lights[0].onScreen);
            EXPECT_EQ(lights.lights[0].screenRect, Rectf{});
            EXPECT_NEAR(lights.lights[0].fade, c.fade, 1e-5f);
            EXPECT_EQ(lights.offScreenPointCount, 1);
        }
        // Removed in each round, so that the next cull sees one light again.
        DestroyLight(light);
    }
}

// Its sphere reaches into the view, but the cone lies wholly beyond the far plane.
TEST_F(LightCullingTest, ASpotBeyondTheFarPlaneIsOffScreenWithAZeroRectangle)
{
    // The tip lies 0.5 past the far plane at 100 and the cone points further away, so only the
    // bounding sphere can reach back into the view. The light is therefore kept as a record, but
    // has nothing to draw on screen.
    Light* spot = NewLight(kLightSpot, Vector3f(0, 0, -100.5f), LookingAlong(Vector3f(0, 0, -1)));
    const ActiveLights lights = Cull();
    ASSERT_EQ(lights.Count(), 1u);
    EXPECT_EQ(lights.lights[0].light, spot);
    EXPECT_FALSE(lights.lights[0].onScreen);
    EXPECT_EQ(lights.lights[0].screenRect, Rectf{});
    EXPECT_FALSE(lights.lights[0].intersectsNear);
    EXPECT_TRUE(lights.lights[0].intersectsFar);
}

TEST_F(LightCullingTest, ABakedLightWithoutRealTimeShadowsIsOffScreen)
{
    Light* baked = NewLight(kLightPoint, Vector3f(0, 0, -10));
    baked->SetActuallyLightmapped(true);
    baked->SetLightmapping(1);
    Light* shadowed = NewLight(kLightPoint, Vector3f(1, 0, -10));
    shadowed->SetActuallyLightmapped(true);
    shadowed->SetLightmapping(1);
    // Both lights are baked and stand inside the view; the shadow type is what keeps the second
    // one on screen.
    ShadowSettings shadows;
    shadows.m_Type = 1;
    shadowed->SetShadows(shadows);
    const ActiveLights lights = Cull();
    ASSERT_EQ(lights.Count(), 2u);
    for (const ActiveLight& record : lights.lights)
    {
        EXPECT_EQ(record.bakeType, 1);
        EXPECT_EQ(record.onScreen, record.light == shadowed);
        EXPECT_EQ(record.shadows, record.light == shadowed);
    }
}

// A renderer's list holds the lights whose mask holds its layer, best first: a shadowed
// directional light counts 16 times, an important light gains 1000.
TEST_F(LightCullingTest, PerObjectListsScoreAndSortTheTouchingLights)
{
    Light* plainSun = NewLight(kLightDirectional);
    Light* shadowSun = NewLight(kLightDirectional);
    ShadowSettings shadows;
    shadows.m_Type = 1;
    shadowSun->SetShadows(shadows);
    Light* important = NewLight(kLightPoint, Vector3f(0, 0, -10));
    important->SetRenderMode(1);
    // So dim that only the bonus for render mode 1 can bring it to the front.
    important->SetIntensity(0.01f);
    Light* layered = NewLight(kLightPoint, Vector3f(0, 1, -10));
    // Only bit 3 is set, so of the three renderers below only the one on layer 3 can list this
    // light.
    layered->SetCullingMask(1u << 3);
    layered->SetIntensity(50.0f);
    output->activeLights = Cull();
    AddRenderer(Vector3f(0, 0, -10), 0);
    AddRenderer(Vector3f(0, 0, -10), 3);
    AddRenderer(Vector3f(0, 0, -10), 7);
    // Clearing bit 7 here and on the next two lights leaves the renderer on layer 7 without a
    // match, as the fourth light has only bit 3. The lights are culled again afterwards so that
    // the list build works with the new masks.
    plainSun->SetCullingMask(~(1u << 7));
    shadowSun->SetCullingMask(~(1u << 7));
    important->SetCullingMask(~(1u << 7));
    output->activeLights = Cull();
    BuildPerObjectLightLists(*output, 1);
    // The lists may be built by jobs, so offsets and hits must not be read before this returns.
    output->WaitForObjectLights();
    ASSERT_EQ(output->objectLightOffsets.size(), 4u);

    const ActiveLights& lights = output->activeLights;
    // A hit stores an index into the active light records, not a pointer to the light.
    auto lightOf = [&](const ObjectLightHit& hit) { return lights.lights[hit.lightIndex].light; };
    const std::vector<ObjectLightHit> first = HitsOf(0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(lightOf(first[0]), important) << "+1000 beats every mode-0 light below 1000";
    EXPECT_EQ(lightOf(first[1]), shadowSun);
    EXPECT_EQ(lightOf(first[2]), plainSun);
    // The two directional lights differ only in their shadows, so the ratio of their scores is the
    // shadow factor itself.
    EXPECT_FLOAT_EQ(first[1].score, 16.0f * first[2].score);
    EXPECT_GT(first[0].score, 1000.0f);

    const std::vector<ObjectLightHit> onLayer3 = HitsOf(1);
    ASSERT_EQ(onLayer3.size(), 4u);
    EXPECT_EQ(lightOf(onLayer3[1]), layered) << "bright, attenuated at distance 1";
    EXPECT_TRUE(HitsOf(2).empty()) << "layer 7 is in no light's mask";
}

TEST_F(LightCullingTest, ASpotTouchesOnlyRenderersInsideItsCone)
{
    Light* spot = NewLight(kLightSpot, Vector3f(0, 0, -2), LookingAlong(Vector3f(0, 0, -1)));
    // The first two renderers are 6 units ahead of the spot. Even 20 degrees to each side would
    // make the cone only 6 * tan(20) = 2.2 wide there, well short of the second box, which starts
    // at x = 4.5.
    spot->SetSpotAngle(20.0f);
    output->activeLights = Cull();
    AddRenderer(Vector3f(0, 0, -8));  // on the axis
    AddRenderer(Vector3f(5, 0, -8));  // beside the cone
    AddRenderer(Vector3f(0, 0, -20)); // beyond the range
    BuildPerObjectLightLists(*output, 1);
    output->WaitForObjectLights();
    EXPECT_EQ(HitsOf(0).size(), 1u);
    EXPECT_TRUE(HitsOf(1).empty());
    EXPECT_TRUE(HitsOf(2).empty());
}

// A copy by value of what one run produced, needed because the next run overwrites the same
// output. The defaulted comparison is exact, floats included, so a different order of hits or a
// last-bit change in a score counts as a difference.
struct CulledState
{
    std::vector<std::tuple<const Light*, bool, bool, float, float, float, float, float>> records;
    std::vector<int32_t> offsets;
    std::vector<std::pair<int32_t, float>> hits;
    std::vector<uint8_t> offScreen;
    bool operator==(const CulledState&) const = default;
};

TEST_F(LightCullingTest, ResultsDoNotDependOnTheNumberOfWorkers)
{
    // The scene is built once from a fixed seed and shared by all the runs, so only the number of
    // workers changes between them.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-30.0f, 30.0f), depth(-80.0f, 5.0f);
    for (int i = 0; i < 64; ++i)
    {
        // Every third light is a spot: 22 spots and 42 point lights.
        Light* light = NewLight(i % 3 == 0 ? kLightSpot : kLightPoint, Vector3f(spread(random), spread(random), depth(random)),
                                LookingAlong(Normalize(Vector3f(spread(random), spread(random), -30.0f))));
        // Ranges run from 2.0 to 5.8 and repeat after 20 lights.
        light->SetRange(2.0f + 0.2f * static_cast<float>(i % 20));
        light->SetIntensity(0.5f + 0.01f * static_cast<float>(i));
    }
    NewLight(kLightDirectional);
    for (int i = 0; i < 300; ++i)
        AddRenderer(Vector3f(spread(random), spread(random), depth(random)), i % 4);
    std::vector<CulledState> states;
    // The run without a scheduler comes first and serves as the reference for the other three.
    for (const int workers : {-1, 0, 1, 8})
    {
        SCOPED_TRACE(workers);
        // Lives to the end of the round, past the wait below, so no job is still running when the
        // scheduler is destroyed.
        SchedulerScope scheduler(workers);
        output->activeLights = Cull();
        BuildPerObjectLightLists(*output, 1);
        output->WaitForObjectLights();
        CulledState state;
        for (const ActiveLight& r : output->activeLights.lights)
            state.records.emplace_back(r.light, r.onScreen, r.offScreen, r.fade, r.screenRect.x, r.screenRect.y,
                                       r.screenRect.width, r.screenRect.height);
        state.offsets.assign(output->objectLightOffsets.begin(), output->objectLightOffsets.end());
        for (const ObjectLightHit& hit : output->objectLightHits)
            state.hits.emplace_back(hit.lightIndex, hit.score);
        state.offScreen.assign(output->objectOffScreenLights.begin(), output->objectOffScreenLights.end());
        states.push_back(state);
    }
    // Without these two checks, runs that all found nothing would compare equal and pass.
    ASSERT_GT(states[0].records.size(), 20u) << "a good share of the lights is seen";
    ASSERT_GT(states[0].hits.size(), 300u);
    for (size_t i = 1; i < states.size(); ++i)
        EXPECT_TRUE(states[i] == states[0]) << i;
}

// The culling gives each light that casts shadows its caster set, when the device and the quality
// level allow shadows; a lightmapped renderer still casts unless the light is baked into it.
TEST_F(LightCullingTest, ShadowedLightsGetTheirCasterSets)
{
    GlesCaps& gles = GetGraphicsCaps().gles;
    // A copy, because the loop writes to the device's shared caps through the reference; the end
    // of the test puts it back.
    const GlesCaps saved = gles;
    struct Case
    {
        const char* name;
        int shadows;      // the quality level's
        bool shadowMaps;  // the device renders depth into textures
        int renderingPath;
        int lightmapping; // the light's role: 1 mixed (baked and real-time), 4 real-time only
        bool baked;       // its light is in the lightmaps
        bool set;
        std::vector<int32_t> casters;
    };
    // The casters are indices in the order of registration: 0 is the plain renderer, 1 the
    // lightmapped one. An empty list in a set that exists, as on the vertex-lit path, is a
    // different result from having no set at all.
    const Case cases[] = {
        {"a real-time light: both cast", 2, true, 1, 4, false, true, {0, 1}},
        {"a mixed light not yet baked: both cast", 2, true, 1, 1, false, true, {0, 1}},
        {"a baked mixed light skips the lightmapped renderer", 2, true, 1, 1, true, true, {0}},
        {"the vertex-lit path culls no casters", 2, true, 0, 4, false, true, {}},
        {"quality without shadows: no set", 0, true, 1, 4, false, false, {}},
        {"a device without shadow maps: no set", 2, false, 1, 4, false, false, {}},
    };
    Light* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), LookingAlong(Vector3f(0, -1, 0)));
    ShadowSettings shadows;
    shadows.m_Type = 1;
    sun->SetShadows(shadows);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gles.hasRenderTextures = gles.hasDepthTextures = c.shadowMaps;
        sun->SetLightmapping(c.lightmapping);
        sun->SetActuallyLightmapped(c.baked);
        // Declared before the registry, the renderers and the output, so it is destroyed after
        // them.
        SchedulerScope scheduler(1);
        RendererRegistry registry;
        FakeRenderer plain("plain", 0, Box(0, 0, -5, 0.5f));
        FakeRenderer lightmapped("lightmapped", 0, Box(1, 0, -5, 0.5f));
        // A lightmap index is what marks this renderer as lightmapped; the plain one is left
        // without.
        lightmapped.SetLightmapIndex(0);
        registry.AddRenderer(&plain);
        registry.AddRenderer(&lightmapped);

        CullingParameters p;
        p.camera = reinterpret_cast<const Camera*>(&p);
        p.flags = kCullLights;
        p.fieldOfView = 90.0f;
        p.nearClip = 1.0f;
        p.farClip = 50.0f;
        p.worldToCamera.MakeIdentity();
        // Must agree with the field of view and clip distances set above; as the camera matrix is
        // the identity, the projection is also the whole world-to-clip matrix.
        p.worldToClip.MakePerspective(90.0f, 1.0f, 1.0f, 50.0f);
        ClipMatrixPlanes(p.worldToClip, p.planes);
        p.renderingPath = c.renderingPath;
        p.shadowQuality.shadows = c.shadows;
        // Both renderers are 5 units away, inside this distance.
        p.shadowQuality.shadowDistance = 10.0f;
        p.registry = &registry;
        CullOutput culled;
        ASSERT_TRUE(CullSceneForCamera(p, culled));
        // The caster lists are read below, so the culling jobs must have finished first.
        culled.WaitForJobs();
        ASSERT_EQ(culled.activeLights.Count(), 1u);
        ShadowCasterSet* set = culled.activeLights.lights[0].shadowCasterSet;
        // The light is active in every case; only its caster set depends on the quality level and
        // the device.
        ASSERT_EQ(set != nullptr, c.set);
        EXPECT_EQ(culled.shadowCasterSets.size(), c.set ? 1u : 0u);
        if (set == nullptr)
            continue;
        const VisibleIndexList& list = set->casterLists[kDynamicRenderers];
        EXPECT_EQ(std::vector<int32_t>(list.indices, list.indices + list.count), c.casters);
    }
    gles = saved;
}
} // namespace
