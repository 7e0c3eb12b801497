/*
 * Tests culling a scene for a camera on a real job scheduler, then the range jobs beneath it on
 * hand-made lists. The scene tests fill a Scene with fake renderers, take the parameters from
 * BoxCamera, run CullSceneForCamera and compare the output with expected registry indices, which
 * follow the order of adding. A scheduler must exist before such a culling, so these tests hold a
 * SchedulerScope, directly or through the fixture. Callbacks report through globals, and the hooks
 * and the light manager are process-wide, so the tests take out again what they register.
 */
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Cameras/CullingJobs.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Services/Threads/Threads.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{
// The process-wide scheduler for one test.
struct SchedulerScope
{
    // The calling thread is made the main thread before the scheduler is created. A count of 0
    // workers is accepted too, and the parameterised tests use it.
    explicit SchedulerScope(int workers)
    {
        SetMainThreadId();
        CreateJobSchedulerWithWorkers(workers);
    }
    // Ends the scheduler with the test, so the next one can create its own with another worker
    // count. Declared ahead of the Scene, the scope is destroyed after it.
    ~SchedulerScope() { DestroyJobScheduler(); }
};

// A camera at the origin looking down -z whose view is the box x, y in [-10, 10], z in [-100, -1].
CullingParameters BoxCamera(RendererRegistry& registry)
{
    CullingParameters p;
    p.camera = reinterpret_cast<const Camera*>(&registry); // any stable identity
    p.cameraInstanceID = 42;
    p.flags = 0;
    p.position = Vector3f(0, 0, 0);
    p.viewDirection = Vector3f(0, 0, -1);
    p.farClip = 100.0f;
    // A plane keeps the points where dot(normal, point) + distance is at least 0. Here x + 10 >= 0
    // gives x >= -10, and planes 4 and 5 give z <= -1 and z >= -100. The reference loop and the
    // edge cases below rely on these exact numbers.
    p.planes[0] = Plane{Vector3f(1, 0, 0), 10};
    p.planes[1] = Plane{Vector3f(-1, 0, 0), 10};
    p.planes[2] = Plane{Vector3f(0, 1, 0), 10};
    p.planes[3] = Plane{Vector3f(0, -1, 0), 10};
    p.planes[4] = Plane{Vector3f(0, 0, -1), -1};
    p.planes[5] = Plane{Vector3f(0, 0, 1), 100};
    p.worldToClip.MakeIdentity();
    p.worldToCamera.MakeIdentity();
    p.registry = &registry;
    return p;
}

// Copies just the first count indices, the part of the buffer that holds survivors. The default is
// the dynamic list because that is where the renderers of Scene::Add turn up.
std::vector<int32_t> Visible(const CullOutput& output, int list = kDynamicRenderers)
{
    const VisibleIndexList& v = output.visibleLists[list];
    return std::vector<int32_t>(v.indices, v.indices + v.count);
}

struct Scene
{
    RendererRegistry registry;
    // Held by pointer because the registry keeps the raw addresses: the vector may grow without
    // moving the renderers.
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
    std::vector<std::string> log;

    // The handle the registry gives back is stored in the renderer. Tests name renderers by their
    // order of adding, so the first is index 0 in the visible lists.
    FakeRenderer& Add(const AABB& box, int layer = 0)
    {
        renderers.push_back(std::make_unique<FakeRenderer>("r" + std::to_string(renderers.size()), layer, box, &log));
        renderers.back()->handle = registry.AddRenderer(renderers.back().get());
        return *renderers.back();
    }
};

// The scheduler is a fixture member, so it is up before a test body runs and goes down after it,
// with the test parameter as its worker count.
class CullingOnWorkers : public ::testing::TestWithParam<int>
{
protected:
    SchedulerScope scheduler{GetParam()};
};

// Both the number of entries and the number of workers can limit the split. 257 entries make two
// ranges for one worker and still two for eight, while 1000 entries make four for two workers and
// a single one without workers. A remainder goes to the front: 257 becomes 129 and 128.
TEST_P(CullingOnWorkers, RangesSplitByWorkerCount)
{
    struct Case
    {
        int workers;
        int entries;
        // Expected sizes in range order; an empty list means no range at all, as for 0 entries.
        std::vector<uint64_t> counts;
    };
    const Case cases[] = {
        {2, 1000, {250, 250, 250, 250}},
        {1, 257, {129, 128}},
        {2, 257, {129, 128}},
        {8, 257, {129, 128}},
        {1, 255, {255}},
        {8, 255, {255}},
        {0, 1000, {1000}},
        {8, 100000, std::vector<uint64_t>(16, 6250)}, // capped at 16 jobs
        {1, 0, {}},
    };
    for (const Case& c : cases)
    {
        // The split depends on the running scheduler, whose worker count the fixture has fixed, so
        // a row is checked only in the run with its own count.
        if (c.workers != GetParam())
            continue;
        SCOPED_TRACE(c.entries);
        JobRange ranges[kMaxCullJobRanges];
        int n = SplitJobRanges(ranges, c.entries, kMinimumRenderersPerCullJob);
        std::vector<uint64_t> counts;
        uint64_t next = 0;
        for (int i = 0; i < n; ++i)
        {
            // Each range must start where the one before ended, the first at 0, so no entry is
            // skipped or culled twice.
            EXPECT_EQ(ranges[i].start, next);
            next += ranges[i].count;
            counts.push_back(ranges[i].count);
        }
        EXPECT_EQ(counts, c.counts);
    }
}

// Seeded scenes culled on the workers give what one plain loop over the plain plane test gives.
// Scenes above and below the size culled in place, on the calling thread.
TEST_P(CullingOnWorkers, VisibleListsMatchAPlainLoopInAscendingOrder)
{
    // Holds the two sizes on either side of the in-place limit: if the constant changes so far
    // that both take the same path, the build stops.
    static_assert(200 <= kMostRenderersCulledInPlace && 3001 > kMostRenderersCulledInPlace);
    for (const int count : {3001, 200})
    for (int mode : {kCullDistanceNone, kCullDistancePlanar, kCullDistanceSpherical})
    {
        SCOPED_TRACE(mode);
        SCOPED_TRACE(count);
        Scene scene;
        // A fixed seed per mode makes a failing scene repeatable, while the modes still get
        // different scenes.
        std::mt19937 random(1234 + mode);
        std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
        std::uniform_real_distribution<float> depth(-130.0f, 10.0f);
        std::uniform_real_distribution<float> size(0.0f, 3.0f);
        for (int i = 0; i < count; ++i)
            scene.Add(AABB{Vector3f(coordinate(random), coordinate(random), depth(random)),
                           Vector3f(size(random), size(random), size(random))},
                      int(random() % 32));
        // The removals are asked for while the registry is locked, which leaves the entries
        // waiting instead of gone. Every 97th index makes 31 of them in 3001 and 3 in 200.
        scene.registry.Lock();
        for (int i = 0; i < count; i += 97)
            scene.registry.RemoveRenderer(i); // waiting for removal: never visible
        scene.registry.Unlock();

        CullingParameters p = BoxCamera(scene.registry);
        p.cullingMask = 0xFFFF7FFEu; // layers 0 and 15 hidden
        p.layerCullSpherical = mode == kCullDistanceSpherical;
        // Layers without a distance of their own stay at 0, which means the far clip in planar
        // mode and no limit in spherical mode.
        p.layerCullDistances[3] = 40.0f;
        p.layerCullDistances[4] = 15.0f;
        CullOutput output;
        ASSERT_TRUE(CullSceneForCamera(p, output));
        // The culling above has already filled cullInput with the planes and the layer mask, so
        // replacing the distance mode is enough to reuse it for a second run.
        if (mode == kCullDistanceNone)
            output.cullInput.distanceMode = kCullDistanceNone; // not reachable from a camera; cull again below

        std::vector<int32_t> expected;
        for (size_t i = 0; i < scene.registry.GetCount(); ++i)
        {
            const RendererEntry& e = scene.registry.GetEntry(SceneHandle(i));
            const AABB& b = scene.registry.GetEntryBounds(SceneHandle(i));
            // A true result from AABBOutsidePlanes counts as passing: the box reaches the inner
            // side of all six planes. The mask is shifted down by the layer, so bit n decides for
            // layer n.
            bool pass = e.pendingRemoval == 0 && ((p.cullingMask >> e.layer) & 1u) != 0 && AABBOutsidePlanes(b, p.planes, 6);
            float d = p.layerCullDistances[e.layer];
            // Spherical distance looks at the centre alone and ignores the extent. On layer 4,
            // with distance 15, a centre exactly 15 away still passes, as 225 <= 225.
            if (pass && mode == kCullDistanceSpherical && d != 0.0f)
                pass = SqrMagnitude(b.m_Center) <= d * d;
            // The camera sits at the origin looking down -z, so -z is the depth. The extent is
            // added so that a box reaching back into the distance stays: on layer 3, with distance
            // 40, depth 42 and extent 2.5 pass because 42 <= 42.5.
            if (pass && mode == kCullDistancePlanar)
                pass = -b.m_Center.z <= (d != 0.0f ? d : p.farClip) + b.m_Extent.z;
            if (pass)
                expected.push_back(int32_t(i));
        }
        if (mode != kCullDistanceNone)
        {
            EXPECT_EQ(Visible(output), expected);
            ASSERT_EQ(output.visibleRenderers.size(), expected.size());
            // The records must run in the same order as the visible indices, so the two can be
            // read side by side.
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(output.visibleRenderers[i].renderer, scene.registry.GetEntry(expected[i]).renderer);
        }
        else
        {
            // The plain frustum and layer tests alone, through the range jobs directly.
            output.cullInput.rendererLists[kDynamicRenderers] = scene.registry.GetDynamicList();
            JobGroupHandle handle;
            SubmitRendererCulling(handle, JobGroupHandle(), output.cullInput, output.visibleLists);
            // The jobs write into visibleLists, so the lists may be read only after this wait.
            WaitForJobGroup(handle);
            EXPECT_EQ(Visible(output), expected);
        }
        // Keeps the comparison from passing on a scene where nearly nothing or nearly everything
        // is visible. For 3001 renderers the expected count must lie above 100 and below 2000, for
        // 200 above 6 and below 133.
        EXPECT_GT(expected.size(), size_t(count / 30));
        EXPECT_LT(expected.size(), size_t(count * 2 / 3));
        EXPECT_EQ(output.culled, 1);
    }
}

// These must include every worker count used in the split table, since rows for other counts are
// skipped without a failure.
INSTANTIATE_TEST_SUITE_P(Workers, CullingOnWorkers, ::testing::Values(0, 1, 2, 8));

// One box, the camera settings it meets and whether it should be seen. The distance is applied
// only when distanceLayer is not negative.
struct SingleCase
{
    const char* name;
    AABB box;
    int layer;
    uint32_t mask;
    int distanceLayer; // -1: no layer distance
    float distance;
    bool spherical;
    bool pendingRemoval;
    bool visible;
};

TEST(SceneCulling, SingleRendererCases)
{
    SchedulerScope scheduler(2);
    // The boxes sit close to either side of a limit. Centre z -101 with extent 1 just touches the
    // far plane at -100. With planar distance 5, depth 6 less extent 0.5 is 5.5 and too far, while
    // 5.4 less 0.5 is 4.9 and reaches in. With spherical distance 20, a centre at 21 is dropped
    // although its near face is at 19.
    const SingleCase cases[] = {
        {"inside", Box(0, 0, -50, 1), 0, ~0u, -1, 0, false, false, true},
        {"face on the left plane", Box(-11, 0, -50, 1), 0, ~0u, -1, 0, false, false, true},
        {"just past the left plane", Box(-11.01f, 0, -50, 1), 0, ~0u, -1, 0, false, false, false},
        {"face on the far plane", Box(0, 0, -101, 1), 0, ~0u, -1, 0, false, false, true},
        {"layer 31 with bit 31", Box(0, 0, -50, 1), 31, 0x80000000u, -1, 0, false, false, true},
        {"layer 31 without bit 31", Box(0, 0, -50, 1), 31, 0x7FFFFFFFu, -1, 0, false, false, false},
        {"mask 0", Box(0, 0, -50, 1), 0, 0u, -1, 0, false, false, false},
        {"waiting for removal", Box(0, 0, -50, 1), 0, ~0u, -1, 0, false, true, false},
        {"spherical: centre beyond, box reaching in", Box(0, 0, -21, 2), 2, ~0u, 2, 20, true, false, false},
        {"spherical: centre within", Box(0, 0, -19.5f, 0), 2, ~0u, 2, 20, true, false, true},
        {"spherical: other layer unlimited", Box(0, 0, -90, 0), 3, ~0u, 2, 20, true, false, true},
        {"planar: beyond the layer distance", Box(0, 0, -6, 0.5f), 2, ~0u, 2, 5, false, false, false},
        {"planar: reaching into the layer distance", Box(0, 0, -5.4f, 0.5f), 2, ~0u, 2, 5, false, false, true},
    };
    for (const SingleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene scene;
        // It also moves the tested box to index 1, so a position within the result cannot be
        // mistaken for a registry index.
        scene.Add(Box(0, 0, 10, 1)); // behind the camera: never visible
        scene.Add(c.box, c.layer);
        if (c.pendingRemoval)
        {
            scene.registry.Lock();
            scene.registry.RemoveRenderer(1);
            scene.registry.Unlock();
        }
        CullingParameters p = BoxCamera(scene.registry);
        p.cullingMask = c.mask;
        p.layerCullSpherical = c.spherical;
        if (c.distanceLayer >= 0)
            p.layerCullDistances[c.distanceLayer] = c.distance;
        CullOutput output;
        ASSERT_TRUE(CullSceneForCamera(p, output));
        EXPECT_EQ(Visible(output), c.visible ? std::vector<int32_t>{1} : std::vector<int32_t>{});
        // Culling marks the renderer itself as well as listing it, and the two must agree.
        EXPECT_EQ(scene.renderers[1]->IsVisibleInScene(), c.visible);
    }
}

int g_SceneCulledCalls = 0;
uint64_t g_SceneCulledCounts = 0;
// Adds up the counts of all lists. They are unsigned, so a total of 0 proves that each list was
// empty when the callback ran.
void CountSceneCulled(const VisibleIndexList* visible, const RendererList*)
{
    ++g_SceneCulledCalls;
    for (int k = 0; k < kRendererListCount; ++k)
        g_SceneCulledCounts += visible[k].count;
}

TEST(SceneCulling, EmptySceneStillRunsTheSceneCulledCallbacks)
{
    SchedulerScope scheduler(1);
    Scene scene;
    EngineEventHooks::Instance().sceneCulled.Register(&CountSceneCulled);
    g_SceneCulledCalls = 0;
    g_SceneCulledCounts = 0;
    CullOutput output;
    EXPECT_TRUE(CullSceneForCamera(BoxCamera(scene.registry), output));
    // Taken out before the checks, because the hooks are process-wide and would go on counting the
    // cullings of later tests.
    EngineEventHooks::Instance().sceneCulled.Unregister(&CountSceneCulled);
    EXPECT_EQ(g_SceneCulledCalls, 1);
    EXPECT_EQ(g_SceneCulledCounts, 0u);
    for (int k = 0; k < kRendererListCount; ++k)
        EXPECT_EQ(output.visibleLists[k].count, 0u) << k;
    EXPECT_TRUE(output.visibleRenderers.empty());
    EXPECT_EQ(output.activeLights.Count(), 0u);
    EXPECT_TRUE(output.shadowCasterSets.empty());
    EXPECT_EQ(output.culled, 1);
}

// The lighting code's culling step as a test double: one directional light per registered light.
int g_LightStepCalls = 0;
void CullOneDirectionalPerLight(CullOutput& output)
{
    ++g_LightStepCalls;
    for (Light* light : LightManager::Get().Lights())
    {
        ActiveLight& record = output.activeLights.lights.push_back();
        // Assigned whole first, so the fields not set below have their default values.
        record = ActiveLight{};
        record.light = light;
        record.type = kLightDirectional;
    }
    output.activeLights.directionalCount = static_cast<int32_t>(output.activeLights.Count());
    // Set even when no light is registered, so the flag shows that the step ran and not how many
    // lights it found.
    output.activeLights.hasMainLight = true;
}

// Light culling runs only for a lit culling with registered lights and a culling step; an
// output culled again starts its light groups empty.
TEST(SceneCulling, LightsReachTheOutputOnlyThroughTheLightingCodesStep)
{
    SchedulerScope scheduler(1);
    Scene scene;
    // Serves only as an identity to compare; the step copies the pointer into its record without
    // following it.
    Light* const light = reinterpret_cast<Light*>(uintptr_t(256)); // never read
    struct Case
    {
        bool registered;
        bool step;
        int flags;
        int expectedCalls;
        size_t expectedLights;
    };
    const Case cases[] = {
        {false, true, kCullLights, 0, 0}, // nothing registered: nothing lit
        {true, false, kCullLights, 0, 0}, // no lighting code
        {true, true, 0, 0, 0},            // an unlit culling
        {true, true, kCullLights, 1, 1},
    };
    CullOutput output; // reused: each culling starts from empty light groups
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.registered << c.step << c.flags);
        if (c.registered)
            LightManager::Get().AddLight(light);
        // A registered light is added a second time here, and otherwise a null is added. Neither
        // may count, which the single RemoveLight and the count of 0 after it confirm.
        LightManager::Get().AddLight(c.registered ? light : nullptr); // again or null: still one
        SetLightCullingStep(c.step ? &CullOneDirectionalPerLight : nullptr);
        g_LightStepCalls = 0;
        // A leftover from an earlier culling. When the step does not run, the culling itself must
        // clear the flag, which the last check of the loop looks for.
        output.activeLights.hasMainLight = true;
        CullingParameters p = BoxCamera(scene.registry);
        p.flags = c.flags;
        ASSERT_TRUE(CullSceneForCamera(p, output));
        // The step and the light are process-wide, so both are taken back before the checks on the
        // result, one of which can leave the test early.
        SetLightCullingStep(nullptr);
        LightManager::Get().RemoveLight(light);
        EXPECT_EQ(LightManager::Get().GetLightCount(), 0u);
        EXPECT_EQ(g_LightStepCalls, c.expectedCalls);
        ASSERT_EQ(output.activeLights.Count(), c.expectedLights);
        EXPECT_EQ(static_cast<size_t>(output.activeLights.directionalCount), c.expectedLights);
        if (c.expectedLights != 0)
            EXPECT_EQ(output.activeLights.lights[0].light, light);
        if (c.expectedCalls == 0)
            EXPECT_FALSE(output.activeLights.hasMainLight);
    }
}

std::vector<std::pair<size_t, const Camera*>> g_KindCalls;
// Stores one pair per call, so the size of g_KindCalls is the number of calls. The camera is kept
// as a bare pointer, since BoxCamera's is not a real Camera.
void RecordMeshKind(BaseRenderer* const*, size_t count, Camera* camera) { g_KindCalls.push_back({count, camera}); }

TEST(SceneCulling, KindCallbacksGetTheirVisibleRenderersAndTheCamera)
{
    SchedulerScope scheduler(2);
    Scene scene;
    scene.Add(Box(0, 0, -50, 1));
    // Behind the camera, so indices 0 and 2 survive. The mesh callback must report 2 renderers in
    // one call, and the second entry of the kind list must be renderers[2].
    scene.Add(Box(0, 0, 50, 1));
    scene.Add(Box(5, 0, -20, 1));
    EngineEventHooks::Instance().visibleRenderersOfKind[kRendererKindMesh].Register(&RecordMeshKind);
    g_KindCalls.clear();
    CullingParameters p = BoxCamera(scene.registry);
    CullOutput output;
    CullSceneForCamera(p, output);
    EngineEventHooks::Instance().visibleRenderersOfKind[kRendererKindMesh].Unregister(&RecordMeshKind);
    ASSERT_EQ(g_KindCalls.size(), 1u);
    EXPECT_EQ(g_KindCalls[0].first, 2u);
    EXPECT_EQ(g_KindCalls[0].second, p.camera);
    ASSERT_EQ(output.kindRenderers[kRendererKindMesh].size(), 2u);
    EXPECT_EQ(output.kindRenderers[kRendererKindMesh][1], scene.renderers[2].get());
    EXPECT_TRUE(output.kindRenderers[kRendererKindSprite].empty());
}

// Culls the same camera again from inside its culling.
CullingParameters* g_Reentrant = nullptr;
// This and the 7 below are the opposite of what the test expects, so a callback that never ran, or
// an inner output that was written to, shows up as a failure.
bool g_ReentrantResult = true;
uint8_t g_InnerCulled = 7;
void CullAgain(const VisibleIndexList*, const RendererList*)
{
    if (g_Reentrant == nullptr)
        return;
    // The parameters are copied and the pointer cleared before culling again. Should the inner
    // culling reach this callback as well, it returns at once instead of recursing without end.
    CullingParameters p = *g_Reentrant;
    g_Reentrant = nullptr;
    CullOutput inner;
    g_ReentrantResult = CullSceneForCamera(p, inner);
    g_InnerCulled = inner.culled;
}

TEST(SceneCulling, RecursiveCullingOfTheSameCameraIsRefused)
{
    SchedulerScope scheduler(1);
    Scene scene;
    scene.Add(Box(0, 0, -50, 1));
    CullingParameters p = BoxCamera(scene.registry);
    g_Reentrant = &p;
    EngineEventHooks::Instance().sceneCulled.Register(&CullAgain);
    // Must be in place before the culling, as the refusal is logged from inside it.
    LogCapture capture;
    CullOutput output;
    EXPECT_TRUE(CullSceneForCamera(p, output));
    EngineEventHooks::Instance().sceneCulled.Unregister(&CullAgain);
    EXPECT_FALSE(g_ReentrantResult);
    EXPECT_EQ(g_InnerCulled, 0) << "the refused output is left alone";
    EXPECT_NE(capture.All().find("Recursive culling with the same camera is not possible."), std::string::npos);
    EXPECT_EQ(Visible(output), std::vector<int32_t>{0});

    // Once the first culling is over the camera may cull again.
    CullOutput again;
    EXPECT_TRUE(CullSceneForCamera(p, again));
}

TEST(SceneCulling, RecordsCarryTheRefreshedTransformSnapshot)
{
    SchedulerScope scheduler(1);
    Scene scene;
    FakeRenderer& r = scene.Add(Box(0, 0, -50, 1));
    // Moved after registration without a queued refresh: culling sees the old box, the record
    // the renderer's refreshed one.
    r.m_TransformInfo.localAABB = Box(0, 0, -60, 2);
    // The flag makes the culling refresh the transform while it builds the record, and it must be
    // cleared afterwards. The old box at -50 and the new one at -60 are both in view, so only the
    // record can tell them apart.
    r.m_TransformDirty = true;
    CullOutput output;
    CullSceneForCamera(BoxCamera(scene.registry), output);
    ASSERT_EQ(output.visibleRenderers.size(), 1u);
    EXPECT_EQ(output.visibleRenderers[0].transform.worldAABB.m_Center.z, -60.0f);
    EXPECT_EQ(output.visibleRenderers[0].transform.worldAABB.m_Extent.x, 2.0f);
    EXPECT_EQ(output.visibleRenderers[0].lodFade, 0.0f);
    EXPECT_FALSE(r.IsTransformDirty());
}

TEST(SceneCulling, LodMaskSelectsByTheCamerasActiveLevel)
{
    SchedulerScope scheduler(1);
    Scene scene;
    for (int i = 0; i < 3; ++i)
        scene.Add(Box(0, 0, -50, 1));
    // Indexed by group, each value holding the bits of the levels now shown. An entry passes when
    // its own mask shares a bit: 2 & 2 is kept, 1 & 2 is 0 and hidden.
    const uint8_t masks[2] = {0, 2}; // group 1 shows level 1
    const float fades[2] = {0, 0};
    LODComputeResult record{masks, fades, 2};
    scene.registry.SetLodFields(0, 0, 1, 2); // level 1 of group 1: shown
    scene.registry.SetLodFields(1, 0, 1, 1); // level 0 of group 1: hidden
    scene.registry.SetLodFields(2, 3, 1, 2); // a record the camera does not have: hidden
    CullingParameters p = BoxCamera(scene.registry);
    // The parameters only point at the record and its arrays, so these locals must outlive the
    // culling. With a record count of 1, record index 3 is out of range and hides its entry.
    p.lodData = &record;
    p.lodRecordCount = 1;
    CullOutput output;
    CullSceneForCamera(p, output);
    EXPECT_EQ(Visible(output), std::vector<int32_t>{0});
}

// The range jobs' one-pass test keeps exactly what the entry, frustum and distance filters keep
// one after the other: for one, two and three plane groups, every distance mode (planar without
// a far plane included), LOD entries, placeholders, removals and boxes touching a plane.
TEST(CullingJobs, OnePassKeepsWhatTheThreeFiltersKeep)
{
    std::mt19937 random(777);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.0f, 4.0f);
    constexpr int kCount = 2000;
    std::vector<RendererEntry> entries(kCount);
    std::vector<AABB> bounds(kCount);
    BaseRenderer* const someRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(64)); // never read
    for (int i = 0; i < kCount; ++i)
    {
        RendererEntry& e = entries[size_t(i)];
        e.renderer = i % 101 == 0 ? nullptr : someRenderer;
        // Only the low five bits count, so layer 33 is treated as layer 1.
        e.layer = int32_t(random() % 40); // beyond 31 wraps
        e.pendingRemoval = i % 89 == 0 ? 1 : 0;
        e.lodMask = i % 7 == 0 ? uint32_t(1u << (random() % 3)) : 0u;
        e.lodManager = uint16_t(random() % 3); // record 2 does not exist
        e.lodGroup = uint16_t(random() % 3);   // group 2 does not exist
        bounds[size_t(i)] = AABB{Vector3f(coordinate(random), coordinate(random), coordinate(random)),
                                 Vector3f(size(random), size(random), size(random))};
        AABB& b = bounds[size_t(i)];
        const float band = float(uint32_t(e.layer) & 31u); // the layer's distance value below
        if (i % 13 == 0) // a face exactly on the plane x = -10
            b.m_Center.x = -10.0f - b.m_Extent.x;
        // For layer 7 the centre is at z -7.5 and the box runs from -8 to -7, with one face right
        // on the layer's value.
        if (i % 17 == 0) // the far face exactly on the planar distance band
        {
            b.m_Extent.z = 0.5f;
            b.m_Center.z = -(band + 0.5f);
        }
        // Measured from the distance origin (1, 2, 3) set below: layer 7 gives (8, 2, 3), exactly
        // 7 away. This replaces the whole centre, so it must come last and overrides the two
        // placements above where an index fits several.
        if (i % 19 == 0) // the centre exactly at the spherical distance
            b.m_Center = Vector3f(1 + band, 2, 3);
    }
    // Group 0 shows level 0, and group 1 shows levels 1 and 2. The second record has null arrays
    // and no groups, so a group index has to be checked against the count before the arrays are
    // read.
    const uint8_t masks[2] = {1, 6};
    const float fades[2] = {0, 0};
    const LODComputeResult records[2] = {{masks, fades, 2}, {nullptr, nullptr, 0}};
    // Borrows the storage of both vectors, which must not be resized from here on.
    const RendererList list{bounds.data(), entries.data(), uint64_t(kCount)};

    const Plane planes[kMaxCullingPlanes] = {
        {Vector3f(1, 0, 0), 10},  {Vector3f(-1, 0, 0), 10}, {Vector3f(0, 1, 0), 10},  {Vector3f(0, -1, 0), 10},
        {Vector3f(0, 0, -1), -1}, {Vector3f(0, 0, 1), 25},  {Vector3f(0.6f, 0.8f, 0), 12}, {Vector3f(0, 0.6f, 0.8f), 9},
        {Vector3f(-0.8f, 0, 0.6f), 14}, {Vector3f(0.48f, 0.6f, 0.64f), 20}};
    // 3, 6 and 10 planes give the one, two and three groups. 0 leaves no plane to reject a box,
    // and 0 and 3 both lack the far plane at index 5.
    for (int planeCount : {0, 3, 6, 10})
        for (int mode : {kCullDistanceNone, kCullDistancePlanar, kCullDistanceSpherical})
        {
            SCOPED_TRACE(testing::Message() << planeCount << " planes, distance mode " << mode);
            SceneCullInput input{};
            SetCullingPlanes(input, planes, planeCount);
            // Bits 0, 15 and 27 are clear. Layer 32 wraps to 0 and is hidden with it.
            input.layerMask = 0xF7FF7FFEu;
            input.distanceMode = mode;
            input.distanceOrigin = Vector3f(1, 2, 3);
            // Layers divisible by three get 0, no distance of their own; the others get their own
            // number, which the placed boxes above rely on.
            for (int layer = 0; layer < kCullLayerCount; ++layer)
                input.layerCullValues[layer] = layer % 3 == 0 ? 0.0f : float(layer); // see band above
            input.lodData = records;
            input.lodRecordCount = 2;

            std::vector<int32_t> filtered(kCount), onePass(kCount);
            VisibleIndexList view{filtered.data(), 0, uint64_t(kCount)};
            // Must come first: it fills the empty view with indices from 100 up, and the two
            // filters after it only narrow that view. Starting at 100 shows that the results are
            // indices into the list and not into the range.
            FilterRangeByLayerAndLod(view, list, 100, kCount, input);
            FilterByFrustum(view, list, input);
            FilterByLayerDistance(view, list, input);
            filtered.resize(view.count);
            onePass.resize(CullRange(onePass.data(), list, 100, kCount, input));
            EXPECT_EQ(onePass, filtered);
            // Two empty or two complete results would match without proving anything, so some of
            // the 1900 entries must be kept and some dropped.
            EXPECT_GT(filtered.size(), 20u);
            EXPECT_LT(filtered.size(), size_t(kCount - 100));
        }
}

TEST(CullingJobs, JoinKeepsAscendingOrderWhateverTheRangesLeft)
{
    // Three ranges of 4 slots each left 2, 0 and 3 survivors in their own slices.
    int32_t indices[12] = {0, 3, -1, -1, -1, -1, -1, -1, 8, 9, 11, -1};
    // The ranges start at slots 0, 4 and 8. The middle one is empty, so 8, 9 and 11 move down from
    // slots 8 to 10 into slots 2 to 4, and the total is 2 + 0 + 3 = 5. The order stays ascending
    // because the ranges are joined in turn.
    JobRange ranges[3] = {{0, 2, 3}, {4, 0, 3}, {8, 3, 3}};
    EXPECT_EQ(JoinRanges(indices, ranges, 3), 5u);
    EXPECT_EQ(std::vector<int32_t>(indices, indices + 5), (std::vector<int32_t>{0, 3, 8, 9, 11}));
}
} // namespace
