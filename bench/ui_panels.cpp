// The panel pass, headless: 100, 1,000 and 5,000 texture widgets of one material under one panel,
// every even widget moved and every odd one recoloured each frame (and 5,000 with only one widget
// in a hundred changed), then the once-per-frame pass over the panels (re-transforming the moved,
// refilling the recoloured, writing them into the draw call, filling its mesh). Only the pass is
// timed. The baseline copies the same panel-space vertices (positions, texture coordinates,
// colours) once into one flat buffer. Reported: the ratio per frame (target 4 or less), per-frame
// time counters (wall minimum, median and 99th percentile, CPU minimum and median, milliseconds)
// and the draw calls of the panel (the same for every count).

#include "bench/Ratios.h"
#include "bench/UiWorld.h"

#include "Game/UIToolkit/UITextureWidget.h"
#include "Runtime/EngineAPI/MaterialApi.h"
#include "Runtime/Rendering/BuiltinTextures.h"
#include "Runtime/Rendering/Texture2D.h"
#include "Runtime/Rendering/UIShaderNames.h"
#include "Runtime/Scripting/ScriptWrappers.h"

#include <cstring>
#include <random>

namespace
{
constexpr int32_t kSide = 32; // widget width and height in pixels

using WidgetArray = rt::Array<rt::Ref<UITextureWidget>>;

// One panel with `count` widgets; the managed objects sit in registered statics.
struct Scene
{
    static inline rt::Ref<UIPanel> panel;
    static inline WidgetArray* widgets = nullptr;
    static inline int32_t count = 0;

    static void Make(int32_t n)
    {
        static const bool rooted = (rt::RegisterStaticRoot(&panel, sizeof(panel)),
                                    rt::RegisterStaticRoot(&widgets, sizeof(widgets)), true);
        (void)rooted;
        bench::UiWorld& world = bench::UiWorld::Get();
        panel = world.NewPanelRoot("panel");
        rt::Ref<OlvexEngine::Material> material =
            OlvexEngine::Material::New(OlvexEngine::Shader::Find(rt::NewStringUtf8(kUIDefaultShaderName)));
        rt::Ref<OlvexEngine::Texture> white(
            rt::CastObject<OlvexEngine::Texture>(ManagedWrapperOf(BuiltinTexture::White())));
        widgets = rt::NewArray<rt::Ref<UITextureWidget>>(n);
        count = n;
        for (int32_t i = 0; i < n; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8("widget"));
            go->get_transform()->set_parent(panel->get_transform());
            rt::Ref<UITextureWidget> w = go->AddComponent<UITextureWidget>();
            w->SetMaterial(material);
            w->SetMainTexture(white);
            w->SetWidth(kSide);
            w->SetHeight(kSide);
            w->SetDepth(i);
            w->get_transform()->set_localPosition(Place(i, 0));
            w->Start();
            (*widgets)[i] = w;
        }
        world.NextFrame();
        UIPanel::UpdateAllPanels(); // the first pass builds the draw call
    }

    static OlvexEngine::Vector3 Place(int32_t i, int32_t frame)
    {
        return OlvexEngine::Vector3(float((i % 64) * 8 + (frame & 7)), float((i / 64) * 8), 0.0f);
    }

    // This frame's changes: even widgets move, odd widgets take a new colour; with `every` above 1
    // only one widget in that many changes, a different set each frame.
    static void Change(int32_t frame, int32_t every = 1)
    {
        for (int32_t i = frame % every; i < count; i += every)
        {
            UITextureWidget* w = (*widgets)[i].get();
            if ((i & 1) == 0)
                w->get_transform()->set_localPosition(Place(i, frame));
            else
                w->SetColor(OlvexEngine::Color(float((frame + i) & 255) / 255.0f, 0.5f, 1.0f, 1.0f));
        }
    }
};

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

// The pass over `state.range(0)` widgets, one in `every` of them changed each frame.
void RunPass(benchmark::State& state, int32_t every)
{
    Scene::Make(int32_t(state.range(0)));
    bench::UiWorld& world = bench::UiWorld::Get();
    bench::FrameTimes times;
    int32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        world.NextFrame();
        Scene::Change(frame, every);
        times.Start();
        UIPanel::UpdateAllPanels();
        state.SetIterationTime(times.Stop());
    }
    times.Report(state);
    state.counters["draw_calls"] = double(Scene::panel->drawCallList->count);
    int32_t triangles = 0; // every widget drawn: two per widget
    for (int32_t i = 0; i < Scene::panel->drawCallList->count; ++i)
        triangles += (*Scene::panel->drawCallList->buffer)[i]->GetTriangleCount();
    state.counters["triangles"] = double(triangles);
}

void PanelPass(benchmark::State& state)
{
    RunPass(state, 1);
}

// A screen where most widgets stand still: one in a hundred changes each frame.
void PanelPassFewChanged(benchmark::State& state)
{
    RunPass(state, 100);
}

// The same panel-space vertices as the pass leaves them, copied once per frame.
void CopyVertices(benchmark::State& state)
{
    Scene::Make(int32_t(state.range(0)));
    struct Vertex
    {
        OlvexEngine::Vector3 position;
        OlvexEngine::Vector2 uv;
        OlvexEngine::Color32 color;
    };
    std::vector<OlvexEngine::Vector3> positions;
    std::vector<OlvexEngine::Vector2> uvs;
    std::vector<OlvexEngine::Color32> colors;
    for (int32_t i = 0; i < Scene::count; ++i)
    {
        UIMeshBuffer* g = (*Scene::widgets)[i]->geometry.get();
        for (int32_t v = 0; v < g->panelVertices->count; ++v)
        {
            positions.push_back((*g->panelVertices->buffer)[v]);
            uvs.push_back((*g->uvs->buffer)[v]);
            colors.push_back((*g->colors->buffer)[v]);
        }
    }
    std::vector<Vertex> out(positions.size());
    bench::FrameTimes times;
    for (auto _ : state)
    {
        times.Start();
        for (size_t v = 0; v < out.size(); ++v)
            out[v] = Vertex{positions[v], uvs[v], colors[v]};
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(times.Stop());
    }
    times.Report(state);
    state.counters["vertices"] = double(out.size());
}
} // namespace

BENCHMARK(Empty)->Unit(benchmark::kMillisecond); // the same unit as the frames, for the ratios
BENCHMARK(PanelPass)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PanelPassFewChanged)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CopyVertices)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "panel pass / vertex copy",
                                {{"100 widgets", "PanelPass/100/manual_time", "CopyVertices/100/manual_time"},
                                 {"1,000 widgets", "PanelPass/1000/manual_time", "CopyVertices/1000/manual_time"},
                                 {"5,000 widgets", "PanelPass/5000/manual_time", "CopyVertices/5000/manual_time"},
                                 {"5,000 widgets, 1 in 100 changed", "PanelPassFewChanged/5000/manual_time",
                                  "CopyVertices/5000/manual_time"}});
}
