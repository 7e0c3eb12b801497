// One frame of 200 Animators, each on a root whose child "Arm" their stored two-state controller
// moves (a looping one-second clip per state of a position curve, 3 channels, 5 keys): the
// director's time advance and both passes of the Animator (prepare: the state machine, the graph
// evaluation; evaluate: the write-back into the transform and its change notification). The
// baseline samples the same clips' curve sets at the same times straight into the arms' local
// positions. Both less an empty frame (the time step alone). Target: at most 3 times the
// baseline, or within 1.5 of it as a floor.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Services/Memory/MemoryRouter.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr int kAnimators = 200;
constexpr int kKeys = 5;
constexpr float kStep = 1.0f / 60.0f;

AnimationClip* MovingClip(const char* name, std::mt19937& rng)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    auto* clip = static_cast<AnimationClip*>(CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetObjectName(name);
    clip->SetWrapMode(kWrapLoop);
    Vector3Curve curve;
    for (int k = 0; k < kKeys; ++k)
    {
        Vector3Curve::Keyframe key(float(k) / float(kKeys - 1), Vector3f(value(rng), value(rng), value(rng)));
        key.inSlope = key.outSlope = Vector3f(value(rng), value(rng), value(rng));
        curve.AddKey(key);
    }
    clip->AddPositionCurve("Arm", curve);
    BuildClipRuntimeData(*clip);
    return clip;
}

struct World
{
    std::vector<Animator*> animators;
    std::vector<Transform*> arms;
    const movanto::ClipCurveSet* curves = nullptr;
    movanto::memory::MovantoAllocator heap{kMemAnimation};
    std::vector<movanto::ClipCursor*> cursors;
    movanto::ClipSampleBuffer* buffer = nullptr;

    World()
    {
        SetMainThreadId();
        InitMainThreadTempAllocator();
        StartScriptingWithoutPlayer(&PublishAnimationClasses);
        std::mt19937 rng(2031);
        AnimationClip* first = MovingClip("A", rng);
        AnimationClip* second = MovingClip("B", rng);
        RuntimeAnimatorController* controller = MakeTriggeredController("bench", first, second, "Go", true);
        if (controller == nullptr)
        {
            std::fprintf(stderr, "the controller did not build\n");
            std::abort();
        }
        curves = ClipMovantoData(first)->curveData.Get();
        buffer = movanto::CreateClipSampleBufferFor(*curves, heap);
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject& root = CreateGameObjectWithComponents("rig", "Transform", "Animator", nullptr);
            GameObject& arm = CreateGameObjectWithComponents("Arm", "Transform", nullptr);
            auto* armTransform = static_cast<Transform*>(arm.FindTransform());
            armTransform->SetParent(static_cast<Transform*>(root.FindTransform()), 0);
            auto* animator = static_cast<Animator*>(root.FindComponentDerivedFrom(kClassID_Animator));
            animator->SetController(controller);
            animator->AwakeAfterLoad(0);
            if (!animator->IsBound())
            {
                std::fprintf(stderr, "an animator did not bind\n");
                std::abort();
            }
            animators.push_back(animator);
            arms.push_back(armTransform);
            cursors.push_back(movanto::CreateClipCursor(*curves, movanto::ClipCurveCount(*curves), heap));
        }
        // The state's clip playables exist after a first frame.
        Frame();
        Frame();
        if (arms[0]->GetLocalPosition().x == 0.0f && arms[0]->GetLocalPosition().y == 0.0f)
        {
            std::fprintf(stderr, "the animators write nothing\n");
            std::abort();
        }
    }
    static void Frame()
    {
        DirectorManager& director = *DirectorManager::Instance();
        director.AdvanceFrameGraphsBy(kStep, kStep, 1.0f);
        director.RunPhase(kDirectorPreAnimation);
        director.RunPhase(kDirectorPostAnimation);
    }
};

World& Shared()
{
    static World world;
    return world;
}

void BM_Empty(benchmark::State& state)
{
    float time = 0.0f;
    for (auto _ : state)
    {
        time += kStep;
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_Empty);

void BM_AnimatorFrame(benchmark::State& state)
{
    World& w = Shared();
    for (auto _ : state)
    {
        World::Frame();
        benchmark::DoNotOptimize(w.arms.back()->GetLocalPosition().x);
    }
}
BENCHMARK(BM_AnimatorFrame);

void BM_SampleIntoTransforms(benchmark::State& state)
{
    World& w = Shared();
    float time = 0.0f;
    for (auto _ : state)
    {
        time += kStep;
        const float clipTime = time - std::floor(time);
        for (size_t i = 0; i < w.arms.size(); ++i)
        {
            movanto::SampleClip(*w.curves, &clipTime, *w.cursors[i], *w.buffer);
            const float* v = w.buffer->m_Values;
            w.arms[i]->SetLocalPosition(Vector3f(v[0], v[1], v[2]));
        }
        benchmark::DoNotOptimize(w.arms.back()->GetLocalPosition().x);
    }
}
BENCHMARK(BM_SampleIntoTransforms);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_Empty", "Animator frame / sampling into the transforms",
                                {{"200 Animators, two-state controller, 3 channels", "BM_AnimatorFrame", "BM_SampleIntoTransforms"}});
}
