// The recycling list, headless: a vertical scroll view 600 units tall over a list of 10,000 (or
// 100) entries shown by 22 item objects 100 apart (texture widgets, all at one depth as a list's
// rows are, so an item switched on joins the draw call it left), scrolled 2,000 units per
// frame (back and forth across the data). Timed per frame: the move (whose clip shift recycles
// the items and switches the ones outside the view off) and the panels' pass. The baseline is the
// same view holding only the 8 rows the window shows, no recycling: the same move, the rows put
// back under the window by hand, and the same pass. Reported: recycling / visible rows (target
// 1.5 or less) and 10,000 / 100 entries (target 1.2 or less: the cost does not grow with the data).

#include "bench/Ratios.h"
#include "bench/UiWorld.h"

#include "Game/UIToolkit/Interaction/Scrolling/UIRecyclingList.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptWrappers.h"

#include <cstdint>

namespace
{
using OlvexEngine::Vector3;

constexpr int32_t kItemObjects = 22; // half the line (1,100) beyond a 2,000 jump's reach of the view
constexpr int32_t kVisibleRows = 8;  // the 600-unit window and a row on each side
constexpr float kSpacing = 100.0f;
constexpr float kStep = 2000.0f;

// A view at a new root: a clipped panel with a vertical scroll area, and `rows` texture-widget rows
// 100 apart under a child object (the list).
struct View
{
    rt::Ref<UIScrollArea> area;
    rt::Ref<OlvexEngine::GameObject> list;

    explicit View(int32_t rows)
    {
        bench::UiWorld& world = bench::UiWorld::Get();
        rt::Ref<UIPanel> root = world.NewPanelRoot("root");
        rt::Ref<OlvexEngine::GameObject> view = OlvexEngine::GameObject::New(rt::NewStringUtf8("view"));
        view->get_transform()->set_parent(root->get_transform());
        rt::Ref<UIPanel> panel = view->AddComponent<UIPanel>();
        panel->SetClippingMode(UIPanel::SoftEdge);
        panel->set_baseClipRegion(OlvexEngine::Vector4(0, -250, 200, 600));
        panel->Start();
        area = view->AddComponent<UIScrollArea>();
        area->axes = UIScrollArea::Vertical;
        area->Awake();
        list = OlvexEngine::GameObject::New(rt::NewStringUtf8("list"));
        list->get_transform()->set_parent(view->get_transform());
        rt::Ref<OlvexEngine::Material> material =
            OlvexEngine::Material::New(OlvexEngine::Shader::Find(rt::NewStringUtf8(kUIDefaultShaderName)));
        rt::Ref<OlvexEngine::Texture> white(
            rt::CastObject<OlvexEngine::Texture>(ManagedWrapperOf(BuiltinTexture::White())));
        for (int32_t i = 0; i < rows; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8("row"));
            go->get_transform()->set_parent(list->get_transform());
            go->get_transform()->set_localPosition(Vector3(0, -kSpacing * float(i), 0));
            rt::Ref<UITextureWidget> w = go->AddComponent<UITextureWidget>();
            w->SetMaterial(material);
            w->SetMainTexture(white);
            w->SetSize(180, 80);
            w->SetDepth(1);
            w->Start();
        }
    }
    // One frame's scroll: down the data, turning back before either end.
    float NextStep(float& travelled, float limit, float& direction)
    {
        if ((direction > 0.0f && travelled + kStep > limit) || (direction < 0.0f && travelled - kStep < 0.0f))
            direction = -direction;
        travelled += direction * kStep;
        return direction * kStep;
    }
};

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void RecyclingList(benchmark::State& state)
{
    const int32_t entries = int32_t(state.range(0));
    View view(kItemObjects);
    rt::Ref<UIRecyclingList> recycler = view.list->AddComponent<UIRecyclingList>();
    recycler->itemSpacing = int32_t(kSpacing);
    recycler->minRealIndex = -(entries - 1); // a vertical list's real indices run 0, -1, -2 ...
    recycler->maxRealIndex = 0;
    recycler->Start();
    bench::UiWorld& world = bench::UiWorld::Get();
    world.NextFrame();
    UIPanel::UpdateAllPanels();
    const float limit = kSpacing * float(entries) - 600.0f;
    float travelled = 0.0f, direction = 1.0f;
    bench::FrameTimes times;
    for (auto _ : state)
    {
        const float step = view.NextStep(travelled, limit, direction);
        world.NextFrame();
        times.Start();
        view.area->MoveBy(Vector3(0, step, 0));
        UIPanel::UpdateAllPanels();
        state.SetIterationTime(times.Stop());
    }
    times.Report(state);
}

// The rows the window shows, kept under it by hand: the least any scrolled list must do.
void VisibleRows(benchmark::State& state)
{
    View view(kVisibleRows);
    rt::Ref<OlvexEngine::Transform> rows = view.list->get_transform();
    bench::UiWorld& world = bench::UiWorld::Get();
    world.NextFrame();
    UIPanel::UpdateAllPanels();
    float travelled = 0.0f, direction = 1.0f;
    bench::FrameTimes times;
    for (auto _ : state)
    {
        const float step = view.NextStep(travelled, kSpacing * 10000.0f, direction);
        world.NextFrame();
        times.Start();
        view.area->MoveBy(Vector3(0, step, 0));
        for (int32_t i = 0; i < kVisibleRows; ++i)
        {
            rt::Ref<OlvexEngine::Transform> row = rows->GetChild(i);
            const Vector3 p = row->get_localPosition();
            row->set_localPosition(Vector3(p.x, p.y - step, p.z));
        }
        UIPanel::UpdateAllPanels();
        state.SetIterationTime(times.Stop());
    }
    times.Report(state);
}
} // namespace

BENCHMARK(Empty)->Unit(benchmark::kMillisecond);
BENCHMARK(RecyclingList)->Arg(10000)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VisibleRows)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "per-frame cost",
                                {{"recycling 10,000 entries / visible rows", "RecyclingList/10000/manual_time",
                                  "VisibleRows/manual_time"},
                                 {"recycling 10,000 / 100 entries", "RecyclingList/10000/manual_time",
                                  "RecyclingList/100/manual_time"}});
}
