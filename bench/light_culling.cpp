// The lighting of one camera: 64 point lights and 2,000 visible renderers. The engine culls the
// lights (gathering, visibility jobs, records with their screen rectangles), builds every
// renderer's scored and sorted light list in its job and then each renderer's forward light set.
// Baseline: a plain loop testing every renderer's bounds against every light's sphere. Floor: one
// pass over the same pairs writing each renderer's list of touching lights with a score, the least
// any per-object list must do. Seeded scene; the ratios are printed at the end.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Loops/ForwardRenderLoop.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Services/Threads/JobScheduler.h"
#include "bench/Ratios.h"

#include <random>
#include <vector>

namespace
{
constexpr int kLights = 64;
constexpr int kRenderers = 2000;

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererKindMesh) {}
    void Render(int, const ChannelBindingMask&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int) const override { return 0; }
    void UpdateWorldBounds() override {}
};

// Builds the scene that all the benchmarks share. The order matters: classes, parameter names and
// the job scheduler come first, then the camera's culling input, then the lights and renderers.
struct Setup
{
    Setup()
    {
        StartScriptingWithoutPlayer([] {
            PublishRenderingClasses();
            PublishLightingClasses();
        });
        BuiltinParamNames::Init();
        // A scheduler that already exists is kept.
        if (!HasJobScheduler())
            CreateJobScheduler();

        // The camera: at the origin looking down -z, 60 degrees, square, near 0.3, far 100.
        CullingParameters camera;
        camera.position = Vector3f(0, 0, 0);
        camera.viewDirection = Vector3f(0, 0, -1);
        camera.nearClip = 0.3f;
        camera.farClip = 100.0f;
        // The camera sits at the origin looking down -z, so world space already is camera space,
        // and the bare projection on the next line is the whole world-to-clip matrix.
        camera.worldToCamera.MakeIdentity();
        camera.worldToClip.MakePerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // The planes are derived from the clip matrix, so it has to be filled in first.
        ClipMatrixPlanes(camera.worldToClip, camera.planes);
        SceneCullInput& input = cull.cullInput;
        SetCullingPlanes(input, camera.planes, 6);
        input.layerMask = 0xFFFFFFFFu;
        input.cullMatrix = camera.worldToClip;
        input.viewPosition = camera.position;
        input.renderingPath = 1;
        input.cullLights = 1;
        // Takes both the camera and the culling input, so it comes after their fields are set.
        cull.shadowInfo = CreateCameraShadowCullInfo(camera, input);

        std::mt19937 random(20261231u);
        // Depths from -70 to -5 lie between the near and far planes, but the sideways spread
        // exceeds the view close up. At depth 5 the view reaches 5 * tan(30 deg), about 2.9 units,
        // to each side, at depth 70 about 40, so some lights and boxes fall outside the frustum.
        std::uniform_real_distribution<float> across(-25.0f, 25.0f), depth(-70.0f, -5.0f), reach(3.0f, 9.0f);
        for (int i = 0; i < kLights; ++i)
        {
            GameObject& go = CreateGameObjectWithComponents("light", "Transform", "Light", nullptr);
            static_cast<Transform*>(go.FindTransform())
                ->SetWorldPosition(Vector3f(across(random), across(random), depth(random)));
            Light* light = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
            light->SetRange(reach(random));
            // Intensities climb from 0.5 to 1.13 in steps of 0.01, so no two lights share one.
            light->SetIntensity(0.5f + 0.01f * static_cast<float>(i));
        }
        for (int i = 0; i < kRenderers; ++i)
        {
            renderers.push_back(new BenchRenderer());
            VisibleRendererRecord record{};
            record.transform.worldMatrix.MakeIdentity();
            // With an identity world matrix the local and world bounds coincide, so one box fills
            // both.
            record.transform.worldAABB = record.transform.localAABB =
                AABB{Vector3f(across(random), across(random), depth(random)), Vector3f(0.5f, 0.5f, 0.5f)};
            record.renderer = renderers.back();
            cull.visibleRenderers.push_back(record);
        }
        settings.pixelLightLimit = 2;
    }

    // The visible renderers are filled in once and only read afterwards; CullLightsForCamera is
    // run on this same object in each timed iteration.
    CullOutput cull;
    std::vector<BenchRenderer*> renderers;
    ForwardLightSettings settings;
    LightBlockBuffer blocks{kMemTempAlloc};
};

// The scene is built on the first call, which the benchmarks make ahead of their timed loops, so
// set-up is not measured.
Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.cull.visibleRenderers.size());
}

// Culling, the per-object lists and every renderer's forward set, as one camera's lighting.
void LightingOfOneCamera(benchmark::State& state)
{
    Setup& s = Shared();
    size_t hits = 0;
    for (auto _ : state)
    {
        CullLightsForCamera(s.cull);
        // The per-object lists are built in a job. They must be complete before
        // ObjectLightCandidates reads them and before the hits are counted.
        s.cull.WaitForObjectLights();
        // Drops the sets of the previous iteration; without this the buffer would keep growing as
        // the benchmark repeats.
        s.blocks.Clear();
        for (const VisibleRendererRecord& record : s.cull.visibleRenderers)
        {
            ObjectLightSlice candidates;
            // Fetches this renderer's slice of the culling result, which the next call turns into
            // its forward set, along with the active lights and the pixel light limit.
            ObjectLightCandidates(s.cull, &record, candidates);
            BuildForwardLightSet(s.blocks, candidates.hits, candidates.count, s.cull.activeLights, record,
                                 candidates.offScreen, s.settings);
        }
        hits = s.cull.objectLightHits.size();
        benchmark::DoNotOptimize(s.blocks.Size());
    }
    state.counters["lights"] = static_cast<double>(s.cull.activeLights.Count());
    state.counters["hits"] = static_cast<double>(hits);
}

// A flat copy of what the loops need from a light, so the baselines pay for no component access.
struct PlainLight
{
    Sphere sphere;
    float importance;
};

// Called before timing starts, and the lights do not change afterwards. It takes the light
// manager's whole list without culling against the camera, so the hit counters here need not equal
// the engine's.
std::vector<PlainLight> PlainLights()
{
    std::vector<PlainLight> lights;
    for (Light* light : LightManager::Get().Lights())
        lights.push_back(PlainLight{Sphere{light->GetWorldPosition(), light->GetRange()}, light->GetImportance()});
    return lights;
}

// Every renderer's bounds against every light's sphere.
void PlainSphereTests(benchmark::State& state)
{
    Setup& s = Shared();
    const std::vector<PlainLight> lights = PlainLights();
    size_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        // 64 * 2,000 = 128,000 tests per pass, with no early exit.
        for (const VisibleRendererRecord& record : s.cull.visibleRenderers)
            for (const PlainLight& light : lights)
                hits += SphereOverlapsAABB(record.transform.worldAABB, light.sphere) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// The same pairs, writing each renderer's list: the touching lights with an attenuated score.
void OnePassWritingLists(benchmark::State& state)
{
    Setup& s = Shared();
    const std::vector<PlainLight> lights = PlainLights();
    std::vector<ObjectLightHit> hits;
    // One entry more than there are renderers: the list of renderer r runs from offsets[r] up to,
    // not including, offsets[r + 1].
    std::vector<int32_t> offsets(kRenderers + 1);
    // Room for an average of 8 hits per renderer, 16,000 in all. Clearing keeps the capacity, so
    // the vector stops allocating once it is large enough.
    hits.reserve(kRenderers * 8);
    for (auto _ : state)
    {
        hits.clear();
        for (size_t r = 0; r < s.cull.visibleRenderers.size(); ++r)
        {
            // Recorded before the renderer's hits are added, so a renderer that no light touches
            // gets an empty range.
            offsets[r] = static_cast<int32_t>(hits.size());
            const AABB& box = s.cull.visibleRenderers[r].transform.worldAABB;
            for (size_t i = 0; i < lights.size(); ++i)
            {
                const Sphere& sphere = lights[i].sphere;
                if (!SphereOverlapsAABB(box, sphere))
                    continue;
                const float d2 = SqrMagnitude(sphere.center - box.m_Center);
                // The score falls with squared distance relative to the light's range. With
                // importance 1 it is 1 at the centre, 1 / 7.25 = 0.138 at half the range and 1 /
                // 26 = 0.038 at the full range. Ranges are at least 3, so the division is defined.
                hits.push_back(ObjectLightHit{static_cast<int32_t>(i),
                                              lights[i].importance / (1.0f + 25.0f * d2 / (sphere.radius * sphere.radius))});
            }
        }
        // Closes the last renderer's range.
        offsets[kRenderers] = static_cast<int32_t>(hits.size());
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(LightingOfOneCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainSphereTests)->Unit(benchmark::kMicrosecond);
BENCHMARK(OnePassWritingLists)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The benchmark names in these strings have to match the functions registered above.
    return bench::RunWithRatios(
        argc, argv, "Empty", "time ratio (target: lighting <= 2 x the plain loop, or within 1.5 x the floor)",
        {{"64 point lights, 2,000 renderers: against the plain sphere tests", "LightingOfOneCamera", "PlainSphereTests"},
         {"64 point lights, 2,000 renderers: against the floor (one pass writing each list)", "LightingOfOneCamera",
          "OnePassWritingLists"},
         {"the floor against the plain sphere tests", "OnePassWritingLists", "PlainSphereTests"}});
}
