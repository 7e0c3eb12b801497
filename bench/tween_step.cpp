// One frame of 1,000 running position tweens (each component's Update: the eased step written to
// its transform, the step callback check, the progress advance) against 1,000 plain managed
// position writes, the work a hand-written mover would do.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Game/Tween/HashTween.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Scripting/ScriptingHarness.h"

namespace
{
// Compares stepping tweens with writing positions directly, on the same set of managed objects.
// World starts scripting, creates the game objects with a running tween on each, and keeps the
// tweens and transforms in two arrays with matching indices. TweenFrame calls Update on the first
// array and PlainWrites sets positions through the second, so both act on the same transforms.
// Empty never touches World.
constexpr int32_t kTweens = 1000;

struct World
{
    // Registered static roots hold the managed arrays.
    rt::Array<rt::Ref<HashTween>>** tweens = nullptr;
    rt::Array<rt::Ref<OlvexEngine::Transform>>** transforms = nullptr;

    World()
    {
        StartScriptingWithoutPlayer();
        RegisterObjectInternalCalls();
        RegisterTransformInternalCalls();
        RegisterApplicationInternalCalls();
        InstallScriptingManager({"OlvexEngine.dll", "Assembly - Game.dll"});
        static rt::Array<rt::Ref<HashTween>>* tweenRoot = nullptr;
        static rt::Array<rt::Ref<OlvexEngine::Transform>>* transformRoot = nullptr;
        // Registered while still null, ahead of the allocations, so the collector already knows
        // both statics if the second NewArray or a later object creation triggers a collection.
        rt::RegisterStaticRoot(&tweenRoot, sizeof(tweenRoot));
        rt::RegisterStaticRoot(&transformRoot, sizeof(transformRoot));
        tweenRoot = rt::NewArray<rt::Ref<HashTween>>(kTweens);
        transformRoot = rt::NewArray<rt::Ref<OlvexEngine::Transform>>(kTweens);
        for (int32_t i = 0; i < kTweens; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8("card"));
            // A run so long it never completes while measured.
            HashTween::TweenPositionTo(go, OlvexEngine::Vector3(float(i), 1.0f, 0.0f), 1e9f);
            rt::Ref<HashTween> tween = go->GetComponent<HashTween>();
            // Started by hand before any Update, because the benchmark steps the tweens itself by
            // calling Update directly.
            tween->BeginRun();
            (*tweenRoot)[i] = tween;
            (*transformRoot)[i] = go->get_transform();
        }
        // The statics outlive this constructor, so their addresses stay valid, and the benchmarks
        // read the arrays through them.
        tweens = &tweenRoot;
        transforms = &transformRoot;
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void TweenFrame(benchmark::State& state)
{
    // Fetched before the loop, so building the World is not timed.
    rt::Array<rt::Ref<HashTween>>* tweens = *TheWorld().tweens;
    for (auto _ : state)
        for (rt::Ref<HashTween>& tween : *tweens)
            tween->Update();
}

void PlainWrites(benchmark::State& state)
{
    rt::Array<rt::Ref<OlvexEngine::Transform>>* transforms = *TheWorld().transforms;
    float x = 0.0f;
    for (auto _ : state)
    {
        // Moves on each frame, so successive frames write different positions; within a frame all
        // 1,000 transforms get the same one.
        x += 0.001f;
        for (rt::Ref<OlvexEngine::Transform>& t : *transforms)
            t->set_position(OlvexEngine::Vector3(x, 1.0f, 0.0f));
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(TweenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainWrites)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "1,000 tween steps / 1,000 plain position writes",
                                {{"frame of position tweens", "TweenFrame", "PlainWrites"}});
}
