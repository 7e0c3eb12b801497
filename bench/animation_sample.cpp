// The legacy animation pass over 1,000 game objects, each with an Animation playing its own
// looping clip of one position curve (x, y and z keys), one frame per iteration: the update list
// steps every state, samples its curve and writes and announces each transform. The baseline
// evaluates the same curves at the same wrapped times and sets each transform's position
// directly. Both less an empty frame (the time step alone). Target: at most 2 times the baseline.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/ScriptingHarness.h"

#include <random>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
constexpr int kKeys = 4;
constexpr double kFrame = 1.0 / 30.0;

struct World
{
    std::vector<Animation*> animations;
    std::vector<Transform*> transforms;
    std::vector<Vector3Curve*> curves; // the clips' own curves, for the baseline
    std::vector<float> lengths;

    World()
    {
        StartScriptingWithoutPlayer(&PublishAnimationClasses);
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> value(-5.0f, 5.0f);
        std::uniform_real_distribution<float> length(0.5f, 2.0f);
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject& go = CreateGameObjectWithComponents("animated", "Transform", "Animation", nullptr);
            auto* clip = static_cast<AnimationClip*>(
                CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetObjectName("move");
            clip->SetWrapMode(kWrapLoop);
            const float clipLength = length(rng);
            Vector3Curve curve;
            for (int k = 0; k < kKeys; ++k)
            {
                Vector3Curve::Keyframe key(clipLength * float(k) / float(kKeys - 1),
                                           Vector3f(value(rng), value(rng), value(rng)));
                key.inSlope = key.outSlope = Vector3f(value(rng), value(rng), value(rng));
                curve.AddKey(key);
            }
            clip->AddPositionCurve("", curve);
            auto* animation = static_cast<Animation*>(go.FindComponentDerivedFrom(kClassID_Animation));
            animation->AddClip(clip);
            animation->Play("move", kStopSameLayer);
            animations.push_back(animation);
            transforms.push_back(static_cast<Transform*>(go.FindTransform()));
            curves.push_back(&clip->PositionCurves()[0].curve);
            lengths.push_back(clipLength);
        }
        // The bindings are built once, outside the measured frames.
        GetAnimationUpdateLists()->UpdateList(false, 0.0);
    }
};

World& Shared()
{
    static World world;
    return world;
}

void BM_Empty(benchmark::State& state)
{
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_Empty);

void BM_AnimationPass(benchmark::State& state)
{
    World& world = Shared();
    static double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        GetAnimationUpdateLists()->UpdateList(false, time);
    }
    benchmark::DoNotOptimize(world.transforms[0]->GetLocalPosition());
}
BENCHMARK(BM_AnimationPass);

void BM_CurvesIntoTransforms(benchmark::State& state)
{
    World& world = Shared();
    static double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        for (int i = 0; i < kObjects; ++i)
        {
            const float wrapped = WrapClipTime(0.0f, world.lengths[i], kWrapLoop, static_cast<float>(time));
            world.transforms[i]->SetLocalPosition(world.curves[i]->EvaluateClamp(wrapped));
        }
    }
    benchmark::DoNotOptimize(world.transforms[0]->GetLocalPosition());
}
BENCHMARK(BM_CurvesIntoTransforms);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_Empty", "animation pass / curves set directly",
                                {{"1,000 animated objects", "BM_AnimationPass", "BM_CurvesIntoTransforms"}});
}
