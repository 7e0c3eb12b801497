// One frame of 200 Animators, each on a root whose child "Arm" their stored two-state controller
// moves (a looping one-second clip per state of a position curve, 3 channels, 5 keys): the
// director's time advance and both passes of the Animator (prepare: the state machine, the graph
// evaluation; evaluate: the write-back into the transform and its change notification). The
// baseline samples the same clips' curve sets at the same times straight into the arms' local
// positions. Both less an empty frame (the time step alone). Target: at most 3 times the
// baseline, or within 1.5 of a floor: the same controllers' own frame through the runtime (state
// machine, graph evaluation into an output, the output's position into a transform), without
// the component around it (director phases, binding upkeep, root motion, messages, events, the
// write-back's grouping and notifications).

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director.h"
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Services/Memory/MemoryRouter.h"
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
    // The floor: controller playables of the same controller, each with its own output and arm.
    std::vector<AnimatorControllerPlayable*> playables;
    std::vector<movanto::PlayableEvaluationOutput*> outputs;
    std::vector<Transform*> floorArms;
    AnimationEvaluationConstant constant;
    AnimationEvaluationInput input;
    movanto::AvatarInput* avatarInput = nullptr;
    double floorTime = 0.0;
    int32_t floorFrame = 0;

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

        const ControllerBindingConstant& binding = *controller->GetBindingConstant();
        constant.values = binding.values;
        avatarInput = movanto::CreateAvatarInput(heap);
        input.avatarInput = avatarInput;
        AnimationBindingContext context;
        context.clipBindings = controller->GetBindings();
        context.useStoredCounts = true;
        context.constant = &constant;
        for (int i = 0; i < kAnimators; ++i)
        {
            auto* playable = AnimationPlayable::Create<AnimatorControllerPlayable>(heap);
            playable->SetController(controller);
            playables.push_back(playable);
            outputs.push_back(movanto::CreatePlayableEvaluationOutput(*binding.values, false, false, false, heap));
            GameObject& arm = CreateGameObjectWithComponents("Arm", "Transform", nullptr);
            floorArms.push_back(static_cast<Transform*>(arm.FindTransform()));
        }
        // As the Animator does at a rebind: the playables the machines made get their memory.
        for (int warm = 0; warm < 2; ++warm)
            FloorFrame(&context);
    }
    // One frame of the floor; with a context, the trees are allocated and bound as well.
    void FloorFrame(const AnimationBindingContext* context = nullptr)
    {
        PlayableFrameData frame;
        frame.frameID = ++floorFrame;
        frame.previousTime = floorTime;
        floorTime += kStep;
        frame.time = floorTime;
        for (size_t i = 0; i < playables.size(); ++i)
        {
            AnimatorControllerPlayable& playable = *playables[i];
            movanto::PlayableEvaluationOutput& output = *outputs[i];
            playable.PrepareFrame(frame);
            if (context != nullptr)
            {
                AllocateTree(&playable, *context);
                playable.BindOutput(*context, output);
            }
            avatarInput->m_DeltaTime = kStep;
            ClearOutput(constant, output);
            playable.Evaluate(constant, input, output);
            FinishOutput(constant, *avatarInput, output);
            const movanto::float4& p = output.m_Values->m_PositionValues[0];
            floorArms[i]->SetLocalPosition(Vector3f(p.x, p.y, p.z));
        }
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

void BM_ControllerFloor(benchmark::State& state)
{
    World& w = Shared();
    if (w.floorArms[0]->GetLocalPosition().x == 0.0f && w.floorArms[0]->GetLocalPosition().y == 0.0f)
    {
        std::fprintf(stderr, "the floor writes nothing\n");
        std::abort();
    }
    for (auto _ : state)
    {
        w.FloorFrame();
        benchmark::DoNotOptimize(w.floorArms.back()->GetLocalPosition().x);
    }
}
BENCHMARK(BM_ControllerFloor);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_Empty", "time ratio",
                                {{"200 Animators (two-state controller, 3 channels) / sampling into the transforms",
                                  "BM_AnimatorFrame", "BM_SampleIntoTransforms"},
                                 {"200 Animators / the controllers' own frame (floor)", "BM_AnimatorFrame", "BM_ControllerFloor"},
                                 {"the floor / sampling into the transforms", "BM_ControllerFloor", "BM_SampleIntoTransforms"}});
}
