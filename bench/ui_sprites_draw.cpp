// Sprites drawn to pixels, headless on Mesa: 1,000, 10,000 and 50,000 16 x 16 atlas sprites (one atlas
// of 256 cells on one 256 x 256 texture, one material) under one panel, seen by an orthographic
// camera over the 1024 x 768 screen. Every frame the script loop moves every sprite (a new local
// position through the managed API), then the engine's part: the panels' pass, the camera's render
// on the OpenGL ES device and glFinish, so Mesa's rasterizing is done when the frame ends.
// `bench/peers/sprites_godot.sh` runs Godot 3 doing the same on Xvfb.
//
// Per frame, on the main thread's CPU clock: the whole frame and its script loop; the engine's part
// is the frame less the loop. The floor is the same frame with the panel's vertices already built:
// the draw call hands its unchanged lists to the mesh again (the upload) and the camera draws; no
// move and no pass. Reported (medians over the frames): frames per second, main-thread CPU per
// sprite of the engine's part and of the floor, and engine part / floor, both less the empty
// frame (the clear, the camera's render of nothing and glFinish) measured in the same run
// (target at 10,000: 1.5 or less).
// Before the runs, the process's resident memory per sprite at 10,000 and 50,000: the growth of
// its resident set from after one sprite has been drawn and removed to after a few frames of the
// sprites, made in that order (the larger set reuses what the smaller left), over the sprite count;
// beside it the growth of the collector's heap (the widgets and their lists) and of the C heap's
// bytes in use (the engine's native objects and the driver's own allocations: its binned scenes,
// vertex stage and buffer storage); the rest is pages the heaps and the driver's threads hold. The
// first sprite drawn costs the process about 14 MB once, whatever the count (the driver compiles the
// material's shaders, paging its compiler's code in): printed on its own, and the growth from
// before it beside each count's figure.
// Then the teardown of 50,000 sprites against their making: the main thread's CPU for destroying
// the panel's object with its sprites (each widget leaves the panel's list and its rect's children)
// over that for making them and their first draw call (`MakeSprites`), median of 3 pairs (target:
// 1 or less; leaving one at a time used to close the list up after each widget).

#include "bench/UiWorld.h"

#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/Device/GLES/GlesApi.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Services/Threads/JobScheduler.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kSide = 16;       // a sprite's width and height in pixels
constexpr int32_t kAtlasSide = 256; // the atlas texture: 16 x 16 cells
constexpr int32_t kCells = (kAtlasSide / kSide) * (kAtlasSide / kSide);
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
constexpr int kWarmFrames = 10;

enum class Part
{
    Empty, // nothing under the camera
    Frame, // the moves, the pass, the render
    Floor, // the upload of the built vertices and the render
};

using TransformArray = rt::Array<rt::Ref<OlvexEngine::Transform>>;

// One frame's medians of a run, kept for the summary after the runs.
struct Medians
{
    double wallMs = 0, cpuMs = 0, scriptCpuMs = 0;
};
std::map<std::string, Medians> s_Results;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Where sprite i stands in a frame: a grid over the screen, each sprite sliding along its row.
OlvexEngine::Vector3 Place(int32_t i, int32_t frame)
{
    const int32_t columns = kScreenWidth / 8;
    const float x = float((i % columns) * 8 + (i + frame) % 32) - kScreenWidth / 2;
    const float y = float((i / columns) % (kScreenHeight / 8) * 8) - kScreenHeight / 2;
    return OlvexEngine::Vector3(x, y, 0.0f);
}

class World
{
public:
    static World& Get()
    {
        static World world;
        return world;
    }

    // The panel with `n` sprites (none for 0), built and drawn once.
    void MakeSprites(int32_t n)
    {
        bench::UiWorld& ui = bench::UiWorld::Get();
        s_Panel = ui.NewPanelRoot("sprites");
        s_Transforms = rt::NewArray<rt::Ref<OlvexEngine::Transform>>(n);
        m_Count = n;
        for (int32_t i = 0; i < n; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8("sprite"));
            go->get_transform()->set_parent(s_Panel->get_transform());
            rt::Ref<UIAtlasSprite> sprite = go->AddComponent<UIAtlasSprite>();
            sprite->SetAtlas(s_Atlas);
            sprite->SetSpriteName((*s_Names)[i % kCells]);
            sprite->SetSize(kSide, kSide);
            sprite->SetDepth(i);
            go->get_transform()->set_localPosition(Place(i, 0));
            sprite->Start();
            (*s_Transforms)[i] = go->get_transform();
        }
        m_Frame = 0;
        ui.NextFrame();
        UIPanel::UpdateAllPanels(); // builds the draw call
    }

    // One frame; `scriptCpu` gets the script loop's CPU seconds, `renderCpu` the render's
    // (the camera's render, the frame's end and glFinish).
    void Frame(Part part, double* scriptCpu, double* renderCpu)
    {
        bench::UiWorld::Get().NextFrame();
        ++m_Frame;
        *scriptCpu = 0.0;
        if (part == Part::Frame)
        {
            const double start = ThreadCpuSeconds();
            TransformArray& transforms = *s_Transforms;
            for (int32_t i = 0; i < m_Count; ++i)
                transforms[i]->set_localPosition(Place(i, m_Frame));
            *scriptCpu = ThreadCpuSeconds() - start;
            UIPanel::UpdateAllPanels();
        }
        else if (part == Part::Floor)
        {
            for (int32_t i = 0; i < s_Panel->drawCallList->count; ++i)
                (*s_Panel->drawCallList->buffer)[i]->UploadPatched();
        }
        const double renderStart = ThreadCpuSeconds();
        m_Device->BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        m_Device->EndFrame();
        m_Device->AdvanceDynamicVBOFrame();
        GL_CALL(m_Device->Api(), glFinish)();
        *renderCpu = ThreadCpuSeconds() - renderStart;
    }

    int32_t DrawCalls() const { return s_Panel->drawCallList->count; }

    // Main-thread CPU seconds of making `n` sprites and of destroying their panel's object after.
    void MakeAndTearDown(int32_t n, double* makeSeconds, double* teardownSeconds)
    {
        MakeSprites(0);
        const double start = ThreadCpuSeconds();
        MakeSprites(n);
        const double made = ThreadCpuSeconds();
        OlvexEngine::Object::DestroyImmediate(s_Panel->get_gameObject());
        *teardownSeconds = ThreadCpuSeconds() - made;
        *makeSeconds = made - start;
        MakeSprites(0);
    }

    // How many pixels of the last frame are not the background.
    int32_t LitPixels()
    {
        std::vector<uint8_t> pixels(size_t(kScreenWidth) * kScreenHeight * 4);
        m_Device->ReadPixelsToImage(0, 0, kScreenWidth, kScreenHeight, pixels.data());
        int32_t lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
        return lit;
    }

private:
    World()
    {
        SetGlesPlatformScreenSize(kScreenWidth, kScreenHeight);
        bench::UiWorld::Get();
        m_Device = static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        if (!HasJobScheduler())
            CreateJobSchedulerWithWorkers(2);
        InstallCameraRenderSteps();
        static const bool rooted =
            (rt::RegisterStaticRoot(&s_Panel, sizeof(s_Panel)), rt::RegisterStaticRoot(&s_Atlas, sizeof(s_Atlas)),
             rt::RegisterStaticRoot(&s_Names, sizeof(s_Names)), rt::RegisterStaticRoot(&s_Camera, sizeof(s_Camera)),
             rt::RegisterStaticRoot(&s_Transforms, sizeof(s_Transforms)), true);
        (void)rooted;

        // One unit per pixel, the world origin at the screen's middle, cleared to black.
        rt::Ref<OlvexEngine::GameObject> eye = OlvexEngine::GameObject::New(rt::NewStringUtf8("camera"));
        eye->get_transform()->set_position(OlvexEngine::Vector3(0, 0, -10));
        s_Camera = eye->AddComponent<OlvexEngine::Camera>();
        s_Camera->set_orthographic(true);
        s_Camera->set_orthographicSize(kScreenHeight / 2);
        s_Camera->set_nearClipPlane(0.3f);
        s_Camera->set_farClipPlane(100.0f);
        s_Camera->set_clearFlags(OlvexEngine::CameraClearFlags(2));
        s_Camera->set_backgroundColor(OlvexEngine::Color(0, 0, 0, 1));

        // The atlas texture: every cell its own colour, a darker frame around it.
        rt::Ref<OlvexEngine::Texture2D> texture = rt::New<OlvexEngine::Texture2D>(kAtlasSide, kAtlasSide);
        rt::Ref<rt::Array<OlvexEngine::Color>> pixels = rt::NewArray<OlvexEngine::Color>(kAtlasSide * kAtlasSide);
        for (int32_t y = 0; y < kAtlasSide; ++y)
            for (int32_t x = 0; x < kAtlasSide; ++x)
            {
                const int32_t cell = (y / kSide) * (kAtlasSide / kSide) + x / kSide;
                const bool edge = x % kSide == 0 || y % kSide == 0;
                const float shade = edge ? 0.4f : 1.0f;
                (*pixels)[y * kAtlasSide + x] = OlvexEngine::Color(
                    shade * float(cell % 7 + 1) / 7.0f, shade * float(cell % 5 + 1) / 5.0f, shade * float(cell % 3 + 1) / 3.0f, 1.0f);
            }
        texture->SetPixels(pixels);
        texture->Apply();
        rt::Ref<OlvexEngine::Material> material =
            OlvexEngine::Material::New(OlvexEngine::Shader::Find(rt::NewStringUtf8(kUIDefaultShaderName)));
        material->set_mainTexture(texture);

        rt::Ref<OlvexEngine::GameObject> atlasObject = OlvexEngine::GameObject::New(rt::NewStringUtf8("atlas"));
        s_Atlas = atlasObject->AddComponent<UISpriteAtlas>();
        s_Atlas->spriteMaterial = material;
        s_Names = rt::NewArray<rt::Ref<rt::String>>(kCells);
        for (int32_t c = 0; c < kCells; ++c)
        {
            (*s_Names)[c] = rt::NewStringUtf8("cell" + std::to_string(c));
            rt::Ref<UISpriteInfo> info = UISpriteInfo::Make((*s_Names)[c]);
            info->SetRect((c % (kAtlasSide / kSide)) * kSide, (c / (kAtlasSide / kSide)) * kSide, kSide, kSide);
            s_Atlas->spriteList->Add(info);
        }
    }

    static inline rt::Ref<UIPanel> s_Panel;
    static inline rt::Ref<UISpriteAtlas> s_Atlas;
    static inline rt::Ref<rt::Array<rt::Ref<rt::String>>> s_Names;
    static inline rt::Ref<OlvexEngine::Camera> s_Camera;
    static inline TransformArray* s_Transforms = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
    int32_t m_Count = 0;
    int32_t m_Frame = 0;
};

void Run(benchmark::State& state, Part part)
{
    World& world = World::Get();
    const int32_t n = part == Part::Empty ? 0 : int32_t(state.range(0));
    world.MakeSprites(n);
    double script = 0.0, render = 0.0;
    for (int i = 0; i < kWarmFrames; ++i)
        world.Frame(part, &script, &render);
    state.counters["lit_pixels"] = world.LitPixels();
    std::vector<double> wall, cpu, scriptCpu, renderCpu;
    for (auto _ : state)
    {
        const double cpuStart = ThreadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        world.Frame(part, &script, &render);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.SetIterationTime(seconds);
        wall.push_back(seconds * 1e3);
        cpu.push_back((ThreadCpuSeconds() - cpuStart) * 1e3);
        scriptCpu.push_back(script * 1e3);
        renderCpu.push_back(render * 1e3);
    }
    std::vector<double> engine(cpu.size());
    for (size_t i = 0; i < cpu.size(); ++i)
        engine[i] = cpu[i] - scriptCpu[i];
    Medians m{Median(wall), Median(engine), Median(scriptCpu)};
    s_Results[std::string(part == Part::Empty ? "empty" : part == Part::Frame ? "frame" : "floor") +
              (n != 0 ? "/" + std::to_string(n) : "")] = m;
    state.counters["median_ms"] = m.wallMs;
    state.counters["fps"] = m.wallMs > 0 ? 1e3 / m.wallMs : 0;
    state.counters["engine_cpu_ms"] = m.cpuMs;
    state.counters["script_cpu_ms"] = m.scriptCpuMs;
    state.counters["render_cpu_ms"] = Median(renderCpu);
    state.counters["draw_calls"] = world.DrawCalls();
    world.MakeSprites(0);
}

int64_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

// Bytes per sprite: the resident set's growth, the collector heap's, and the C heap's in use.
struct SpriteBytes
{
    double resident = 0, collectorHeap = 0, cHeap = 0;
};

int64_t CHeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

struct ResidentMemory
{
    int64_t firstDraw = 0; // the growth of a first sprite's frames, left after it is removed
    std::vector<std::pair<int32_t, SpriteBytes>> perSprite;
    std::vector<double> fromNothingDrawn; // resident bytes per sprite counted from before the first
};

ResidentMemory ResidentBytesPerSprite(std::initializer_list<int32_t> counts)
{
    World& world = World::Get();
    double script = 0.0, render = 0.0;
    const auto frames = [&](int32_t n) {
        world.MakeSprites(n);
        for (int i = 0; i < kWarmFrames; ++i)
            world.Frame(Part::Frame, &script, &render);
    };
    frames(0);
    const int64_t nothingDrawn = ResidentBytes();
    frames(1);
    frames(0);
    ResidentMemory memory;
    const int64_t before = ResidentBytes();
    memory.firstDraw = before - nothingDrawn;
    const int64_t heapBefore = int64_t(rt::HeapSize()), cHeapBefore = CHeapBytesInUse();
    for (int32_t n : counts)
    {
        frames(n);
        const int64_t resident = ResidentBytes();
        memory.perSprite.emplace_back(n, SpriteBytes{double(resident - before) / n,
                                                     double(int64_t(rt::HeapSize()) - heapBefore) / n,
                                                     double(CHeapBytesInUse() - cHeapBefore) / n});
        memory.fromNothingDrawn.push_back(double(resident - nothingDrawn) / n);
    }
    world.MakeSprites(0);
    return memory;
}

// Teardown / making of `n` sprites, median of 3 pairs, with the medians' milliseconds.
struct TeardownRatio
{
    double makeMs = 0, teardownMs = 0, ratio = 0;
};

TeardownRatio TeardownAgainstMaking(int32_t n)
{
    std::vector<double> make, teardown, ratio;
    for (int i = 0; i < 3; ++i)
    {
        double m = 0.0, t = 0.0;
        World::Get().MakeAndTearDown(n, &m, &t);
        make.push_back(m * 1e3);
        teardown.push_back(t * 1e3);
        ratio.push_back(t / m);
    }
    return {Median(make), Median(teardown), Median(ratio)};
}

void EmptyFrame(benchmark::State& state) { Run(state, Part::Empty); }
void SpritesFrame(benchmark::State& state) { Run(state, Part::Frame); }
void SpritesFloor(benchmark::State& state) { Run(state, Part::Floor); }
} // namespace

BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(SpritesFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(SpritesFloor)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const ResidentMemory memory = ResidentBytesPerSprite({10000, 50000});
    constexpr int32_t kTeardownCount = 50000;
    const TeardownRatio teardown = TeardownAgainstMaking(kTeardownCount);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Medians empty = s_Results["empty"];
    std::printf("sprites 1: resident bytes of the first drawn sprite, once = %lld\n", (long long)memory.firstDraw);
    for (size_t i = 0; i < memory.perSprite.size(); ++i)
    {
        const auto& [n, bytes] = memory.perSprite[i];
        std::printf("sprites %d: resident bytes per sprite = %.0f (collector heap %.0f, C heap %.0f; "
                    "%.0f with the first drawn sprite's)\n",
                    n, bytes.resident, bytes.collectorHeap, bytes.cHeap, memory.fromNothingDrawn[i]);
    }
    for (int32_t n : {1000, 10000, 50000})
    {
        const std::string frame = "frame/" + std::to_string(n), floor = "floor/" + std::to_string(n);
        if (s_Results.count(frame) == 0)
            continue;
        const Medians& f = s_Results[frame];
        std::printf("sprites %d: fps = %.1f\n", n, 1e3 / f.wallMs);
        std::printf("sprites %d: engine cpu us per sprite = %.4f\n", n, 1e3 * f.cpuMs / n);
        std::printf("sprites %d: script cpu us per sprite = %.4f\n", n, 1e3 * f.scriptCpuMs / n);
        if (s_Results.count(floor) == 0)
            continue;
        const Medians& g = s_Results[floor];
        std::printf("sprites %d: floor cpu us per sprite = %.4f\n", n, 1e3 * g.cpuMs / n);
        if (s_Results.count("empty") != 0)
            std::printf("sprites %d: engine part / floor = %.3f\n", n, (f.cpuMs - empty.cpuMs) / (g.cpuMs - empty.cpuMs));
    }
    std::printf("sprites %d: teardown / making = %.3f (%.1f ms against %.1f ms)\n", kTeardownCount, teardown.ratio,
                teardown.teardownMs, teardown.makeMs);
    return 0;
}
