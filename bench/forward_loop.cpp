// One camera render of 2,000 visible renderers with 8 materials on the recording device: the
// engine builds the opaque and transparent lists, picks passes, sorts them (with jobs) and draws
// them through the batcher with a pass set-up per state change; the baseline sorts the same
// entries with std::sort by material and distance and draws each object once, loading its
// matrix and winding on the same device.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Services/Threads/JobScheduler.h"
#include "Services/Utility/StartupShutdown.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "bench/Ratios.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
// A single Setup starts the engine, makes the shaders, materials, renderers and camera, and fills
// the visible list by hand. Both render benchmarks read that same list and use the same device, so
// they differ only in how they order and submit the objects. The renderers put nothing on the
// device; they add to a shared counter, which ReportDraws turns into a figure per render and sets
// back to zero.
constexpr int kRenderers = 2000;
constexpr int kMaterials = 8;

// Takes the place of the real program builder: it ignores the source and returns a program whose
// apply step does nothing, so no shader compiling or parameter upload enters the times.
GpuProgram* BuildProgram(const char*, GpuProgramCreationRecord&)
{
    struct Program : GpuProgram
    {
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };
    return new Program();
}

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer(InstanceID material_) : BaseRenderer(kRendererKindMesh), material(material_) {}
    // Both draw paths count objects rather than calls: subset 0 adds 1 here, and a batch of 5 adds
    // 5 in RenderBatched, so batching does not lower the reported draws.
    void Render(int subset, const ChannelBindingMask&) override { benchmark::DoNotOptimize(draws += subset + 1); }
    void RenderBatched(const RenderBatchEntry*, int count, const ChannelBindingMask&) override { benchmark::DoNotOptimize(draws += count); }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int) const override { return material; }
    void UpdateWorldBounds() override {}
    InstanceID material;
    static inline int draws = 0;
};

// Only the queue tag and the name vary with the index. With 8 materials, indices 0 to 5 are opaque
// and 6 and 7 transparent, so about a quarter of the renderers land in the transparent list.
std::string ShaderText(int index)
{
    const bool transparent = index >= kMaterials - 2;
    return "Shader \"Bench/" + std::to_string(index) + "\" { SubShader { Tags { \"Queue\" = \"" +
           (transparent ? "Transparent" : "Geometry") +
           "\" } Pass { Tags { \"LightMode\" = \"ForwardBase\" } Program \"vp\" { SubProgram \"gles gles3 \" {"
           " \"!!GLESv\" } } Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } }";
}

struct Setup
{
    Setup()
    {
        // The class set-up comes before any object is made, since the shaders, materials and
        // camera below are all created through the engine's classes.
        RunStartupHooks();
        PublishRenderingClasses();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        CreateMessageRegistry();
        RunClassInitializeCallbacks();
        RunClassPostInitializeCallbacks();
        BuildMessageHandlerTable();
        BuiltinParamNames::Init();
        SetCurrentGfxDevice(&device);
        // Installed before the first shader is parsed, so that the shaders' programs come from the
        // stub.
        SetGlslProgramBuilder(&BuildProgram);
        GetGraphicsCaps().gles.apiLevel = 1;
        // Creates a scheduler only if the start-up above has not left one in place.
        if (!HasJobScheduler())
            CreateJobScheduler();
        for (int i = 0; i < kMaterials; ++i)
        {
            Shader* shader = static_cast<Shader*>(ProduceObject<Shader>(kMemBaseObject, kCreateObjectDefault));
            Object::AssignNewInstanceID(shader);
            if (!shader->SetSourceAndParse(ShaderText(i)))
                std::fprintf(stderr, "bench shader %d did not convert\n", i);
            // The first shader becomes the default before the first material is created.
            if (i == 0)
                Shader::SetDefault(shader);
            materials.push_back(Material::CreateWithShader(shader, 0));
        }
        // The fixed seed repeats the same scene in every run. Materials and positions come from
        // one generator, materials first, so changing kRenderers also shifts every position.
        std::mt19937 random(20261216u);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        for (int i = 0; i < kRenderers; ++i)
            renderers.push_back(new BenchRenderer(materials[random() % kMaterials]->GetInstanceID()));
        for (int i = 0; i < kRenderers; ++i)
        {
            VisibleRendererRecord record{};
            // All objects share the identity matrix; only their bounds differ, and those supply
            // the sorting distance.
            record.transform.worldMatrix.MakeIdentity();
            // The centre's z is -10 - p with p from -50 to 50: p = 20 gives -30 and p = -50 gives
            // 40. No culling runs here, so records with a positive z stay in the list too.
            record.transform.worldAABB = AABB{Vector3f(position(random), position(random), -10.0f - position(random)),
                                              Vector3f(1, 1, 1)};
            record.renderer = renderers[i];
            cull.visibleRenderers.push_back(record);
        }
        // A camera's loop always has its camera: the forward loop reads its opaque sort mode.
        GameObject& go = CreateGameObjectWithComponents("camera", "Transform", nullptr);
        std::string error;
        camera = static_cast<Camera*>(AddComponent(go, kClassID_Camera, nullptr, &error));
        if (camera == nullptr)
            std::fprintf(stderr, "bench camera: %s\n", error.c_str());
        loop.camera = camera;
        loop.worldToCamera.MakeIdentity();
        loop.cameraPosition = Vector3f(0, 0, 0);
    }

    // The engine is handed this member's address as its current device, so it must live as long as
    // the benchmarks run.
    RecordingGfxDevice device{kGfxRendererOpenGLES20, true};
    std::vector<Material*> materials;
    // The visible records point at these renderers, so they must outlive the cull output's use.
    std::vector<BenchRenderer*> renderers;
    CullOutput cull;
    Camera* camera = nullptr;
    RenderLoop loop;
};

// Built by whichever benchmark runs first, before its timed loop, so the set-up is never measured
// and a filtered run still gets its scene.
Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

// Objects drawn per render (a render that draws nothing would look fast).
void ReportDraws(benchmark::State& state)
{
    // For example, 10 renders of 2,000 objects leave the counter at 20,000 and report 2,000. The
    // counter is static, so it is cleared afterwards or the next run would include these draws.
    state.counters["draws"] = static_cast<double>(BenchRenderer::draws) / static_cast<double>(state.iterations());
    BenchRenderer::draws = 0;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        // The device records its calls, so the list is emptied in each iteration to keep it from
        // growing over the run.
        s.device.calls.clear();
        benchmark::DoNotOptimize(s.cull.visibleRenderers.size());
    }
}

void ForwardRender(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        s.device.calls.clear();
        // The loop object is kept between iterations, so the lists of the previous render are
        // emptied before new ones are built.
        s.loop.opaqueObjects.clear();
        s.loop.transparentObjects.clear();
        BuildRenderObjectLists(s.loop, s.cull);
        // Set again in each iteration because the transparent half below leaves its own range
        // behind. The ranges meet at 2501: the Geometry queue (2000) falls in the first and
        // Transparent (3000) in the second.
        s.loop.firstQueue = 0;
        s.loop.endQueue = 2501;
        RunForwardLoop(s.loop, s.loop.opaqueObjects, true, false, false);
        s.loop.firstQueue = 2501;
        s.loop.endQueue = 5000;
        RunForwardLoop(s.loop, s.loop.transparentObjects, false, false, false);
    }
    ReportDraws(state);
}

// A sort key with a pointer back into the visible list; the pointer holds because that list does
// not change after Setup.
struct PlainEntry
{
    Material* material;
    float distance;
    const VisibleRendererRecord* record;
};

void PlainSortAndLoop(benchmark::State& state)
{
    Setup& s = Shared();
    // Kept outside the loop so that its storage is reused and later iterations do not allocate.
    std::vector<PlainEntry> entries;
    for (auto _ : state)
    {
        s.device.calls.clear();
        entries.clear();
        // Finding the material from its instance ID is done for each object inside the timed loop,
        // so it counts towards the baseline.
        for (const VisibleRendererRecord& record : s.cull.visibleRenderers)
            entries.push_back(PlainEntry{PPtr<Material>(record.renderer->GetMaterial(0)), record.transform.worldAABB.m_Center.z,
                                         &record});
        std::sort(entries.begin(), entries.end(), [](const PlainEntry& a, const PlainEntry& b) {
            // Groups objects by material address, then puts the larger z first, so -12 comes
            // before -40. Opaque and transparent objects are sorted together here.
            return a.material != b.material ? a.material < b.material : a.distance > b.distance;
        });
        ChannelBindingMask channels{};
        channels.channelMask = 1;
        for (const PlainEntry& entry : entries)
        {
            // The matrix is loaded for every object, with no check for a repeated state and no
            // pass set-up, which keeps the baseline to the bare work per object.
            s.device.LoadObjectMatrixAndWinding(entry.record->transform.worldMatrix,
                                                static_cast<int>(entry.record->transform.transformType));
            entry.record->renderer->Render(0, channels);
        }
    }
    ReportDraws(state);
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ForwardRender);
BENCHMARK(PlainSortAndLoop);

int main(int argc, char** argv)
{
    // The engine's loop is named first and the baseline second, matching the order in the title;
    // the names are those of the functions registered above.
    return bench::RunWithRatios(argc, argv, "Empty", "forward loop / plain sort and loop (target <= 3)",
                                {{"2,000 renderers, 8 materials, one camera render", "ForwardRender", "PlainSortAndLoop"}});
}
