// Scene culling: 10,000 and 100,000 renderers culled by the range jobs on four job workers,
// against the same tests (layer and LOD, packed-plane frustum, layer distance) in one plain loop
// on the calling thread. Seeded scenes; the ratio (jobs / plain loop) is printed at the end.
#include "Runtime/Rendering/Cameras/CullingJobs.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Services/Threads/Threads.h"
#include "bench/Ratios.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// The table title in main spells out this count, so change the two together.
constexpr int kWorkers = 4;

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer(int layer, const AABB& box) : BaseRenderer(kRendererKindMesh), m_Layer(layer)
    {
        m_TransformInfo.localAABB = box;
    }
    void Render(int, const ChannelBindingMask&) override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int) const override { return 0; }
    // Copies the local box unchanged, so the positions drawn in BenchScene already serve as world
    // positions.
    void UpdateWorldBounds() override { m_TransformInfo.worldAABB = m_TransformInfo.localAABB; }

private:
    int m_Layer;
};

// A registry of n renderers scattered around a camera at the origin looking down -z, about a
// third of them inside its view, and the culling input over it.
struct BenchScene
{
    explicit BenchScene(int n)
    {
        // The fixed seed gives CullOnWorkers and CullInOneLoop the same scene for the same n, so
        // their times and visible counts can be compared.
        std::mt19937 random(20261216);
        std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
        // The range spans 800 units of z: about an eighth of the boxes start behind the camera (z
        // above 0) and an eighth beyond the far plane at z = -600.
        std::uniform_real_distribution<float> depth(-700.0f, 100.0f);
        std::uniform_real_distribution<float> size(0.1f, 4.0f);
        renderers.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
        {
            AABB box{Vector3f(coordinate(random), coordinate(random), depth(random)),
                     Vector3f(size(random), size(random), size(random))};
            renderers.push_back(std::make_unique<BenchRenderer>(int(random() % 32), box));
            registry.AddRenderer(renderers.back().get());
        }
        CullingParameters p;
        p.flags = 0;
        p.farClip = 600.0f;
        p.layerCullDistances[3] = 100.0f;
        const float h = 0.70710677f;
        // Four side planes through the origin at 45 degrees, normals pointing inward. For x = 50,
        // z = -100 the first two give h * 150 and h * 50, both positive, so the point is inside; x
        // = 150 gives h * -50 on the second and is outside.
        p.planes[0] = Plane{Vector3f(h, 0, -h), 0};
        p.planes[1] = Plane{Vector3f(-h, 0, -h), 0};
        p.planes[2] = Plane{Vector3f(0, h, -h), 0};
        p.planes[3] = Plane{Vector3f(0, -h, -h), 0};
        // Near and far planes: -z - 0.3 >= 0 keeps z <= -0.3, and z + 600 >= 0 keeps z >= -600,
        // matching farClip.
        p.planes[4] = Plane{Vector3f(0, 0, -1), -0.3f};
        p.planes[5] = Plane{Vector3f(0, 0, 1), 600.0f};
        p.cullingMask = 0xFFFFFFF7u;
        SceneCullInput& input = output.cullInput;
        SetCullingPlanes(input, p.planes, 6);
        input.layerMask = p.cullingMask;
        CalculateLayerCullValues(input, p);
        input.distanceOrigin = p.position;
        input.rendererLists[kDynamicRenderers] = registry.GetDynamicList();
        input.visibleLists = output.visibleLists;
        // Runs last because it takes the renderer lists assigned just above.
        PrepareVisibleLists(output, input.rendererLists);
    }

    // Receives plain pointers, while the vector below owns the renderers. Being declared first,
    // the registry is destroyed after them.
    RendererRegistry registry;
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    CullOutput output;
};

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}
BENCHMARK(Empty)->UseRealTime();

void CullOnWorkers(benchmark::State& state)
{
    SetMainThreadId();
    CreateJobSchedulerWithWorkers(kWorkers);
    {
        // The enclosing block destroys the scene before the job scheduler is shut down.
        BenchScene scene(int(state.range(0)));
        for (auto _ : state)
        {
            JobGroupHandle handle;
            SubmitRendererCulling(handle, JobGroupHandle(), scene.output.cullInput, scene.output.visibleLists);
            // The wait is inside the timed loop, so an iteration covers submitting, culling and
            // finishing; the count is read only after it.
            WaitForJobGroup(handle);
            benchmark::DoNotOptimize(scene.output.visibleLists[kDynamicRenderers].count);
        }
        state.counters["visible"] = double(scene.output.visibleLists[kDynamicRenderers].count);
    }
    DestroyJobScheduler();
}
// Wall time is needed because the workers' CPU time is not charged to the calling thread.
BENCHMARK(CullOnWorkers)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void CullInOneLoop(benchmark::State& state)
{
    BenchScene scene(int(state.range(0)));
    const SceneCullInput& input = scene.output.cullInput;
    const RendererList& list = input.rendererLists[kDynamicRenderers];
    VisibleIndexList& out = scene.output.visibleLists[kDynamicRenderers];
    for (auto _ : state)
    {
        // Starts each pass with a count of zero over the same index storage. The layer and LOD
        // filter fills the view from the whole list, then the other two work on what it left.
        VisibleIndexList view{out.indices, 0, out.capacity};
        FilterRangeByLayerAndLod(view, list, 0, list.count, input);
        FilterByFrustum(view, list, input);
        FilterByLayerDistance(view, list, input);
        out.count = view.count;
        benchmark::DoNotOptimize(out.count);
    }
    state.counters["visible"] = double(out.count);
}
BENCHMARK(CullInOneLoop)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // These strings must equal the registered names: function, argument, then the real_time suffix
    // that UseRealTime adds.
    return bench::RunWithRatios(argc, argv, "Empty/real_time", "4 job workers / one plain loop (target <= 0.5 at 100,000)",
                                {{"10,000 renderers", "CullOnWorkers/10000/real_time", "CullInOneLoop/10000/real_time"},
                                 {"100,000 renderers", "CullOnWorkers/100000/real_time", "CullInOneLoop/100000/real_time"}});
}
