// The panel pass, headless: 100, 1,000 and 5,000 texture widgets of one material under one panel,
// every even widget moved and every odd one recoloured each frame (and 5,000 with only one widget
// in a hundred changed), then the once-per-frame pass over the panels (re-transforming the moved,
// refilling the recoloured, writing them into the draw call, filling its mesh). Only the pass is
// timed. The baseline copies the same panel-space vertices (positions, texture coordinates,
// colours) once into one flat buffer. Reported: the ratio per frame (target 4 or less), per-frame
// time counters (wall minimum, median and 99th percentile, CPU minimum and median, milliseconds)
// and the draw calls of the panel (the same for every count).
// The floor of this layout (`LinesFloor`, `ChasedLinesFloor`): the same frames, but in the pass's
// place only one load from each cache line whose data the pass must have and no work (see
// RunFloor); its counters give the lines per widget that every widget and a changed one take. Its
// time over the copy's is the ratio no pass over these objects can go below.

#include "bench/Ratios.h"
#include "bench/UiWorld.h"

#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Scripting/ScriptWrappers.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_set>
#include <vector>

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

// Frames over the scene, one widget in `every` changed in each, timing `timed(frame)` alone.
template <class Timed>
void RunFrames(benchmark::State& state, int32_t every, Timed&& timed)
{
    bench::UiWorld& world = bench::UiWorld::Get();
    bench::FrameTimes times;
    int32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        world.NextFrame();
        Scene::Change(frame, every);
        times.Start();
        timed(frame);
        state.SetIterationTime(times.Stop());
    }
    times.Report(state);
}

// The pass over `state.range(0)` widgets, one in `every` of them changed each frame.
void RunPass(benchmark::State& state, int32_t every)
{
    Scene::Make(int32_t(state.range(0)));
    RunFrames(state, every, [](int32_t) { UIPanel::UpdateAllPanels(); });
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

// One load from each cache line the pass must read; when collecting, also the first byte read of
// each distinct line per widget, in the order read.
class LineReader
{
public:
    uint32_t sum = 0;
    bool collecting = false;
    std::vector<const uint8_t*> firstBytes;

    // Every line holding a byte of [begin, end).
    void Span(const void* begin, const void* end)
    {
        const uintptr_t last = reinterpret_cast<uintptr_t>(end);
        uintptr_t at = reinterpret_cast<uintptr_t>(begin);
        for (uintptr_t line = at & ~uintptr_t(63); line < last; line += 64, at = line)
            Read(reinterpret_cast<const uint8_t*>(at));
    }
    template <class T>
    void Items(const FastList<T>* list)
    {
        Span(list, list + 1);
        const rt::Array<T>* array = list->buffer.get();
        Span(array, array->Items() + list->count);
    }
    // A field of an engine object, read through its accessor (the line counted is the object's first).
    void Native(const void* object, uint32_t value)
    {
        sum += value;
        Collect(static_cast<const uint8_t*>(object));
    }
    void NextWidget() { seen.clear(); }

private:
    std::unordered_set<uintptr_t> seen;

    void Read(const uint8_t* at)
    {
        sum += *reinterpret_cast<const volatile uint8_t*>(at);
        Collect(at);
    }
    void Collect(const uint8_t* at)
    {
        if (collecting && seen.insert(reinterpret_cast<uintptr_t>(at) & ~uintptr_t(63)).second)
            firstBytes.push_back(at);
    }
};

template <class T>
T* NativeOf(OlvexEngine::Object* wrapper)
{
    return static_cast<T*>(static_cast<::Object*>(wrapper->m_CachedPtr));
}

// What the pass reads of every widget, changed or not: its list slot; the widget's header and the
// rect's first fields (engine wrappers, parent, alpha, flags); the widget's first (panel, geometry,
// draw call, colour, alpha stamp, visibility flags, list place); its enabled flag; its transform's
// wrapper and changed flag.
void ReadVisited(LineReader& r, const rt::Ref<UIWidgetBase>* slot)
{
    UIWidgetBase* w = slot->get();
    r.Span(slot, slot + 1);
    r.Span(w, &w->anchorsCached + 1);
    r.Span(&w->panel, &w->drawSeq + 1);
    ::Behaviour* behaviour = NativeOf<::Behaviour>(w);
    r.Native(behaviour, behaviour->GetEnabled());
    OlvexEngine::Transform* t = w->cachedTransform.get();
    r.Span(&t->m_CachedPtr, &t->m_CachedPtr + 1);
    ::Transform* transform = NativeOf<::Transform>(t);
    r.Native(transform, transform->GetHasChanged());
}

// What the pass reads besides of a widget it refills or re-transforms and patches: the widget's
// size, draw-call place, corners and matrices, the texture widget's own fields and fill memo, its
// game object's activity, its geometry buffer, four lists and their items, and its vertices in the
// draw call's lists. The transform's matrix lines are left out (read through a call that
// recomputes them).
void ReadChanged(LineReader& r, UITextureWidget* w)
{
    r.Span(&w->matrixFrame, &w->panelMatrixStamp + 1);
    r.Span(reinterpret_cast<const char*>(w) + sizeof(UIWidgetBase), w + 1);
    if (const rt::Array<uint8_t>* memo = w->geometry->fillMemo.get())
        r.Span(memo, memo->Items() + memo->Length());
    OlvexEngine::GameObject* go = w->cachedGameObject.get();
    r.Span(&go->m_CachedPtr, &go->m_CachedPtr + 1);
    ::GameObject* native = NativeOf<::GameObject>(go);
    r.Native(native, native->IsActiveInHierarchy());
    UIMeshBuffer* g = w->geometry.get();
    r.Span(g, g + 1);
    r.Items(g->vertices.get());
    r.Items(g->uvs.get());
    r.Items(g->colors.get());
    r.Items(g->panelVertices.get());
    UIDrawCall* dc = w->drawCall.get();
    const int32_t at = w->drawOffset, n = w->drawVertexCount;
    r.Span(dc->positions->buffer->Items() + at, dc->positions->buffer->Items() + at + n);
    r.Span(dc->texCoords->buffer->Items() + at, dc->texCoords->buffer->Items() + at + n);
    r.Span(dc->colors->buffer->Items() + at, dc->colors->buffer->Items() + at + n);
}

// The lines of the panel's widgets: for each widget in list order, those every visit reads, then
// those a change reads besides, as first bytes; `visited[i]` and `changed[i]` index where widget
// i's lines start in them.
struct WidgetLines
{
    std::vector<const uint8_t*> visitedBytes, changedBytes;
    std::vector<size_t> visited, changed;

    void Collect()
    {
        UIPanel::WidgetList* list = Scene::panel->widgetList.get();
        const rt::Ref<UIWidgetBase>* slots = list->buffer->Items();
        LineReader r;
        r.collecting = true;
        for (int32_t i = 0; i < list->count; ++i)
        {
            visited.push_back(visitedBytes.size());
            changed.push_back(changedBytes.size());
            r.firstBytes.clear();
            ReadVisited(r, slots + i);
            visitedBytes.insert(visitedBytes.end(), r.firstBytes.begin(), r.firstBytes.end());
            r.firstBytes.clear();
            ReadChanged(r, static_cast<UITextureWidget*>(slots[i].get()));
            changedBytes.insert(changedBytes.end(), r.firstBytes.begin(), r.firstBytes.end());
            r.NextWidget();
        }
        visited.push_back(visitedBytes.size());
        changed.push_back(changedBytes.size());
    }
};

// The floor: the same frames as the pass, and in its place one load from every line the pass must
// read this frame, at addresses known beforehand (no object is read to find the next), so the loads
// are independent and overlap as far as the memory system lets them. With `chased`, the reads go
// through the objects as the pass's own do (ReadVisited, ReadChanged).
void RunFloor(benchmark::State& state, int32_t every, bool chased)
{
    Scene::Make(int32_t(state.range(0)));
    WidgetLines lines;
    lines.Collect();
    const int32_t n = int32_t(lines.visited.size()) - 1;
    LineReader reader;
    uint32_t sum = 0;
    RunFrames(state, every, [&](int32_t frame) {
        const rt::Ref<UIWidgetBase>* slots = Scene::panel->widgetList->buffer->Items();
        for (int32_t i = 0; i < n; ++i)
        {
            const bool changing = i % every == frame % every; // the widget list is in depth order
            if (chased)
            {
                ReadVisited(reader, slots + i);
                if (changing)
                    ReadChanged(reader, static_cast<UITextureWidget*>(slots[i].get()));
                continue;
            }
            for (size_t k = lines.visited[i]; k < lines.visited[i + 1]; ++k)
                sum += *reinterpret_cast<const volatile uint8_t*>(lines.visitedBytes[k]);
            if (changing)
                for (size_t k = lines.changed[i]; k < lines.changed[i + 1]; ++k)
                    sum += *reinterpret_cast<const volatile uint8_t*>(lines.changedBytes[k]);
        }
    });
    benchmark::DoNotOptimize(sum + reader.sum);
    state.counters["lines_visited"] = double(lines.visitedBytes.size()) / double(n);
    state.counters["lines_changed"] = double(lines.visitedBytes.size() + lines.changedBytes.size()) / double(n);
}

void LinesFloor(benchmark::State& state)
{
    RunFloor(state, 1, false);
}

void LinesFloorFewChanged(benchmark::State& state)
{
    RunFloor(state, 100, false);
}

void ChasedLinesFloor(benchmark::State& state)
{
    RunFloor(state, 1, true);
}

void ChasedLinesFloorFewChanged(benchmark::State& state)
{
    RunFloor(state, 100, true);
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
BENCHMARK(LinesFloor)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LinesFloorFewChanged)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ChasedLinesFloor)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ChasedLinesFloorFewChanged)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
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
