// The felt graph's two 512 x 512 outputs (colour and normal) generated through the whole run: a
// new seed set on the material, the request to the worker, the render, the results integrated
// and uploaded to the OpenGL ES device on Mesa. Baseline: the kit's Compute alone on the same
// linked graph with the same inputs, in the same run. The ratio is printed at the end.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"
#include "Tests/Runtime/Procedural/FeltMaterial.h"
#include "bench/Ratios.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// Measures what the engine adds around a procedural render. Setup starts the class registry, GL
// device and substance system, links the felt material, then opens a second kit handle over the
// same linked data. WholeRun changes the seed and drives the system until nothing is pending,
// while KitComputeAlone pushes the inputs and outputs to its own handle and computes at once. Both
// advance one shared seed, so no iteration repeats an earlier request.
void* Allocate(size_t size, size_t) { return std::malloc(size); }
void Release(void* data) { std::free(data); }
// Takes ownership of each finished image and frees it at once, so memory does not build up over
// iterations. The free pairs with the malloc in Allocate.
void Drop(SubstanceKit::Handle*, unsigned, const SubstanceKit::OutputImage& image) { std::free(image.data); }

struct Setup
{
    // The baseline handle has to come last: it needs the linked data in the material's request,
    // which is checked only after Settle has let the link finish.
    Setup()
    {
        RunStartupHooks();
        PublishRenderingClasses();
        PublishProceduralClasses();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        RunClassInitializeCallbacks();
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        SetMainThreadId();
        CreateSubstanceSystem();
        system = SubstanceSystemInstance();

        const std::vector<unsigned char> bytes = FeltPackage::Bytes();
        SubstanceArchive* package = FeltMaterial::Produce<SubstanceArchive>();
        package->SetPackageBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        objects.push_back(package);
        FeltOptions options;
        // Sizes are powers of two given as exponents: 2^9 = 512. KitComputeAlone pushes the same 9
        // for width and height, and the two must change together.
        options.log2Size = 9;
        options.package = package;
        material = MakeFeltMaterial(options, objects);
        Settle();
        if (material->IsBroken() || material->GetRequest().handle == nullptr)
            std::fprintf(stderr, "the felt did not link: the run measures nothing\n");

        // The baseline's own render handle over the same linked data and outputs.
        SubstanceKit::CreateContext(&context, {&Allocate, &Release, &Drop});
        // The linked data is borrowed from the material's request, so the material must keep it
        // while kitHandle is in use. Outputs are collected only when the handle initialises, which
        // is signalled by 0.
        const SubstanceLinkedHandle* handle = material->GetRequest().handle;
        if (handle != nullptr && substanceHandleInit(&kitHandle, context, handle->linkedData, 0, nullptr) == 0)
            for (const SubstanceOutputDesc& output : material->GetRequest().outputs)
                outputs.push_back(output.LinkedIdentifier());
    }

    // Pumps the system from the calling thread until no work is pending, yielding between updates
    // so the worker can run. Callers may read results only after it returns.
    void Settle()
    {
        while (system->HasPendingWork())
        {
            system->Update(true);
            std::this_thread::yield();
        }
    }

    SubstanceSystem* system = nullptr;
    ProceduralMaterial* material = nullptr;
    std::vector<Object*> objects;
    SubstanceKit::Context* context = nullptr;
    SubstanceKit::Handle* kitHandle = nullptr;
    std::vector<unsigned> outputs;
    // Incremented before use, so the first seed rendered is 2. As a float it stays exact up to
    // 2^24, so neighbouring seeds remain distinct in WholeRun.
    int seed = 1;
};

Setup& World()
{
    static Setup setup;
    return setup;
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void WholeRun(benchmark::State& state)
{
    Setup& world = World();
    for (auto _ : state)
    {
        const float seed[4] = {static_cast<float>(++world.seed), 0, 0, 0};
        world.material->SetInputByName("$randomseed", seed);
        world.material->RebuildTextures();
        // Keeps the wait inside the timed iteration. Without it only the request would be
        // measured, and work would spill into the next pass.
        world.Settle();
    }
}

void KitComputeAlone(benchmark::State& state)
{
    Setup& world = World();
    SubstanceKit::InputDesc desc;
    for (auto _ : state)
    {
        const int32_t size[4] = {9, 9, 0, 0}, seed[4] = {++world.seed, 0, 0, 0};
        // Walks the inputs until GetInputDesc returns non-zero past the last index. Values are
        // pushed by index, not identifier, hence the search; its cost counts towards the baseline.
        for (unsigned i = 0; SubstanceKit::GetInputDesc(world.kitHandle, i, &desc) == 0; ++i)
        {
            if (desc.identifier == FeltPackage::kOutputSizeInput)
                SubstanceKit::PushInput(world.kitHandle, 0, i, desc.type, size, nullptr);
            else if (desc.identifier == FeltPackage::kRandomSeedInput)
                SubstanceKit::PushInput(world.kitHandle, 0, i, desc.type, seed, nullptr);
        }
        SubstanceKit::PushOutputs(world.kitHandle, 2, world.outputs.data(), static_cast<unsigned>(world.outputs.size()),
                                  nullptr);
        SubstanceKit::Compute(world.kitHandle, 0);
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond);
BENCHMARK(KitComputeAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The whole run is the numerator: 30 ms against 20 ms for Compute gives 1.5, which just meets
    // the target.
    return bench::RunWithRatios(argc, argv, "Empty", "time ratio (target: the whole run <= 1.5 x the kit's Compute)",
                                {{"the felt's two 512 x 512 outputs: whole run against Compute alone", "WholeRun",
                                  "KitComputeAlone"}});
}
