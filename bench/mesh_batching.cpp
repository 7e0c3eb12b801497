// 500 small mesh renderers (24 vertices, 36 indices each) drawn per frame through RenderMeshBatch
// on the OpenGL ES device on Mesa: merged into dynamic geometry batches on the CPU, against the
// same run with dynamic merging off, which draws each renderer with its own matrix and draw call.
// Each frame ends with glFinish so the GPU's share is counted. Batching is expected below 1.

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Loops/MeshBatching.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "bench/MesaRenderers.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kRenderers = 500;

struct Setup
{
    Setup()
    {
        device = bench::StartRenderersOnMesa(registry, record, program);

        // A box of six quads per renderer, each renderer its own mesh, scattered over the view.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> spread(-80.0f, 80.0f);
        for (int r = 0; r < kRenderers; ++r)
        {
            Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
            std::vector<Vector3f> positions;
            std::vector<int32_t> indices;
            for (int face = 0; face < 6; ++face)
            {
                const float z = float(face) * 0.1f;
                const int32_t b = int32_t(positions.size());
                for (const Vector3f corner : {Vector3f(0, 0, z), Vector3f(0, 2, z), Vector3f(2, 2, z), Vector3f(2, 0, z)})
                    positions.push_back(corner);
                for (int32_t k : {0, 1, 2, 0, 2, 3})
                    indices.push_back(b + k);
            }
            mesh->SetVertices(positions.data(), uint32_t(positions.size()));
            mesh->SetSubMeshCount(1, false);
            mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0);
            GameObject& go = CreateGameObjectWithComponents("Box", "Transform", "MeshRenderer", nullptr);
            auto* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer));
            renderer->SetMeshReference(mesh->GetInstanceID());
            RenderBatchEntry entry{};
            entry.objectMatrix.MakeTranslation(Vector3f(spread(random), spread(random), 0));
            entry.renderer = renderer;
            entries.push_back(entry);
        }
    }

    void Frame(bool dynamic)
    {
        device->BeginFrame();
        program->ApplyGpuProgram(*record.parameters, nullptr);
        RenderMeshBatch(MeshRenderBatch{entries.data(), uint32_t(entries.size()), dynamic}, *record.channels);
        device->EndFrame();
        device->AdvanceDynamicVBOFrame();
        GL_CALL(device->Api(), glFinish)();
    }

    RendererRegistry registry;
    GfxDeviceGLES* device = nullptr;
    GpuProgramCreationRecord record;
    std::unique_ptr<GpuProgram> program;
    std::vector<RenderBatchEntry> entries;
};

Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.device);
}

void DrawCallsPerFrame(benchmark::State& state, bool dynamic)
{
    Setup& s = Shared();
    s.Frame(dynamic); // uploads every mesh once
    const int before = s.device->GetFrameStats().drawCalls;
    s.Frame(dynamic);
    state.counters["draw_calls_per_frame"] = double(s.device->GetFrameStats().drawCalls - before);
}

void DynamicBatches(benchmark::State& state)
{
    DrawCallsPerFrame(state, true);
    Setup& s = Shared();
    for (auto _ : state)
        s.Frame(true);
}

void OneDrawEach(benchmark::State& state)
{
    DrawCallsPerFrame(state, false);
    Setup& s = Shared();
    for (auto _ : state)
        s.Frame(false);
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(DynamicBatches);
BENCHMARK(OneDrawEach);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "batched / one draw each",
                                {{"500 small meshes per frame on Mesa", "DynamicBatches", "OneDrawEach"}});
}
