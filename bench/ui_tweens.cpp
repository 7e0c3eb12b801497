// The toolkit's tweeners, headless: 1,000 active looping tweens, a third each of position (plain
// objects), alpha and colour (texture widgets under one panel), stepped once per frame. Only the
// steps are timed. The baseline writes the same values (the same linear factor) to the same
// transforms and widgets in a plain loop. Reported: the ratio per frame (target 3 or less).

#include "bench/Ratios.h"
#include "bench/UiWorld.h"

#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptWrappers.h"

#include <cstdint>

namespace
{
// Taken by i % 3, this gives 334 position tweens (i = 999 is one of them), 333 alpha and 333
// colour.
constexpr int32_t kTweens = 1000;
// Seconds per loop. The tweens take it as their duration and PlainWrites divides the frame's delta
// by it, so both sides advance at the same rate.
constexpr float kDuration = 1.0f;

using TweenArray = rt::Array<rt::Ref<UITweenBase>>;
using TransformArray = rt::Array<rt::Ref<OlvexEngine::Transform>>;
using WidgetArray = rt::Array<rt::Ref<UITextureWidget>>;

// The tweens and their targets, in registered statics: tween i drives position when i % 3 is 0,
// alpha when 1 and colour when 2.
struct Scene
{
    static inline TweenArray* tweens = nullptr;
    static inline TransformArray* transforms = nullptr;
    // Indexed like the other two arrays, so the slots where i % 3 is 0 stay null: those objects
    // carry no widget.
    static inline WidgetArray* widgets = nullptr;

    static void Make()
    {
        // Both benchmarks call this, and the library may enter each of them several times. The
        // scene is built and its roots registered once, and the tweens keep their progress from
        // one run to the next.
        if (tweens != nullptr)
            return;
        // Registered while still null, before the first allocation below, so a collection during
        // the building already sees whatever these pointers hold.
        rt::RegisterStaticRoot(&tweens, sizeof(tweens));
        rt::RegisterStaticRoot(&transforms, sizeof(transforms));
        rt::RegisterStaticRoot(&widgets, sizeof(widgets));
        bench::UiWorld& world = bench::UiWorld::Get();
        rt::Ref<UIPanel> panel = world.NewPanelRoot("panel");
        rt::Ref<OlvexEngine::Material> material =
            OlvexEngine::Material::New(OlvexEngine::Shader::Find(rt::NewStringUtf8(kUIDefaultShaderName)));
        rt::Ref<OlvexEngine::Texture> white(
            rt::CastObject<OlvexEngine::Texture>(ManagedWrapperOf(BuiltinTexture::White())));
        tweens = rt::NewArray<rt::Ref<UITweenBase>>(kTweens);
        transforms = rt::NewArray<rt::Ref<OlvexEngine::Transform>>(kTweens);
        widgets = rt::NewArray<rt::Ref<UITextureWidget>>(kTweens);
        for (int32_t i = 0; i < kTweens; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8("tweened"));
            go->get_transform()->set_parent(panel->get_transform());
            (*transforms)[i] = go->get_transform();
            // Held as the base type so that the fields common to all three kinds are set once,
            // after the branches.
            rt::Ref<UITweenBase> tween;
            if (i % 3 == 0)
            {
                rt::Ref<UIPositionTween> t = go->AddComponent<UIPositionTween>();
                t->endValue = OlvexEngine::Vector3(100.0f, 50.0f, 0.0f);
                tween = t;
            }
            else
            {
                rt::Ref<UITextureWidget> w = go->AddComponent<UITextureWidget>();
                w->SetMaterial(material);
                w->SetMainTexture(white);
                w->SetDepth(i);
                w->Start();
                (*widgets)[i] = w;
                if (i % 3 == 1)
                {
                    rt::Ref<UIAlphaTween> t = go->AddComponent<UIAlphaTween>();
                    t->endValue = 0.0f;
                    tween = t;
                }
                else
                {
                    rt::Ref<UIColorTween> t = go->AddComponent<UIColorTween>();
                    t->endValue = OlvexEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
                    tween = t;
                }
            }
            tween->duration = kDuration;
            tween->playStyle = UITweenBase::Loop;
            (*tweens)[i] = tween;
        }
        // One panel pass here, outside the timing. The benchmark loops never run the pass, so its
        // cost enters neither side of the ratio.
        world.NextFrame();
        UIPanel::UpdateAllPanels();
    }
};

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void TweenSteps(benchmark::State& state)
{
    Scene::Make();
    bench::UiWorld& world = bench::UiWorld::Get();
    bench::FrameTimes times;
    for (auto _ : state)
    {
        // The clock moves on before the timer starts, so advancing the frame is not counted.
        world.NextFrame();
        times.Start();
        for (int32_t i = 0; i < kTweens; ++i)
            (*Scene::tweens)[i]->Update();
        state.SetIterationTime(times.Stop());
    }
    times.Report(state);
}

// The same writes without the tweeners: one factor from the clock, interpolated and set directly.
void PlainWrites(benchmark::State& state)
{
    Scene::Make();
    bench::UiWorld& world = bench::UiWorld::Get();
    bench::FrameTimes times;
    float factor = 0.0f;
    for (auto _ : state)
    {
        world.NextFrame();
        times.Start();
        factor += OlvexEngine::Time::get_unscaledDeltaTime() / kDuration;
        // Drops the whole part, so a factor of zero or more wraps into 0 to 1 as a loop does: 0.9
        // plus a step of 0.25 gives 1.15, then 0.15. A step longer than several durations wraps
        // just as well.
        factor -= float(int32_t(factor));
        for (int32_t i = 0; i < kTweens; ++i)
        {
            // The split must match the one in Make, since widgets[i] is null for the position
            // slots. At factor 0.25 the writes are position (25, 12.5, 0), alpha 0.75 and colour
            // (1, 0.75, 0.75, 1); at 1 they would reach the tweens' end values.
            if (i % 3 == 0)
                (*Scene::transforms)[i]->set_localPosition(OlvexEngine::Vector3(100.0f * factor, 50.0f * factor, 0.0f));
            else if (i % 3 == 1)
                (*Scene::widgets)[i]->SetAlpha(1.0f - factor);
            else
                (*Scene::widgets)[i]->SetColor(OlvexEngine::Color(1.0f, 1.0f - factor, 1.0f - factor, 1.0f));
        }
        state.SetIterationTime(times.Stop());
    }
    times.Report(state);
}
} // namespace

BENCHMARK(Empty)->Unit(benchmark::kMillisecond);
// Manual time makes the library use the seconds given to SetIterationTime, and it adds
// "/manual_time" to the benchmark's name.
BENCHMARK(TweenSteps)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrites)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // These strings must equal the registered names, suffix included, so renaming a function or
    // dropping UseManualTime means changing them here too. Empty is registered without manual time
    // and keeps its bare name.
    return bench::RunWithRatios(argc, argv, "Empty", "tween steps / plain writes",
                                {{"1,000 tweens", "TweenSteps/manual_time", "PlainWrites/manual_time"}});
}
