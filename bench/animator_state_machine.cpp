// One frame of 200 animator controllers of 3 layers each, every layer's machine in the middle of
// a cross-fade between two states that each play a one-dimensional blend tree of the same 3
// clips (16 sampled curves, 30 frames a second, 1 s looping; the blend parameter puts two of the
// three clips at a positive weight in either state). A frame is what the Animator runs: the
// controller's frame preparation (the three machines: state times, blend-tree weights, clip
// fields, transition progress, layer weights) and the evaluation of its graph (layer mixer, state
// mixers, clip playables sampling into the 16 values) with the output finished. The baseline
// samples the same weighted clips at the same times and accumulates them with fixed weights
// into one blend per controller, finished with the same defaults. The floor does the least the
// frame must do over this data (BM_Floor). All less an empty frame (the time step alone).
// Target: at most 2 times the baseline, or within 1.5 of the floor.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Services/Memory/MemoryRouter.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace movanto;

namespace
{
constexpr int kControllers = 200;
constexpr uint32_t kLayers = 3;
constexpr uint32_t kClips = 3;
constexpr uint32_t kCurves = 16;
constexpr int32_t kFrames = 31;
constexpr float kRate = 30.0f;
constexpr double kStep = 1.0 / 60.0;
constexpr uint32_t kBlend = 601, kGo = 602;

// Records kept alive and linked through relative pointers.
class Arena
{
public:
    template <class T>
    T* Make(size_t count = 1)
    {
        auto block = std::make_unique<uint8_t[]>(sizeof(T) * count + 16);
        void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block.get()) + 15) & ~uintptr_t(15));
        std::memset(aligned, 0, sizeof(T) * count);
        m_Blocks.push_back(std::move(block));
        return static_cast<T*>(aligned);
    }
    template <class T>
    void Array(uint32_t& count, OffsetPtr<T>& field, const std::vector<T>& values)
    {
        count = static_cast<uint32_t>(values.size());
        T* data = Make<T>(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            data[i] = values[i];
        field.Set(data);
    }
    template <class T>
    void Pointers(uint32_t& count, OffsetPtr<OffsetPtr<T>>& field, const std::vector<T*>& records)
    {
        count = static_cast<uint32_t>(records.size());
        auto* data = Make<OffsetPtr<T>>(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            data[i].Set(records[i]);
        field.Set(data);
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Blocks;
};

struct World
{
    Arena arena;
    memory::MovantoAllocator heap{kMemAnimation};
    std::vector<AnimationClip*> clips;
    ClipBindingSet* bindings = nullptr;
    // The animated values and the parameters.
    ValueArrayConstant* animated = nullptr;
    ValueArray* animatedDefaults = nullptr;
    ValueDescription parameterDescriptions[2] = {{kBlend, 0, kFloatType, 0}, {kGo, 0, kBoolType, 0}};
    ValueArrayConstant parameters{};
    ValueArray* parameterDefaults = nullptr;
    RuntimeAnimatorController controller{kMemAnimation, kCreateObjectDefault};
    AnimationEvaluationConstant constant;
    AvatarInput avatarInput{};
    AnimationEvaluationInput input;
    std::vector<AnimatorControllerPlayable*> playables;
    std::vector<PlayableEvaluationOutput*> outputs;

    // The baseline's cursors and blend.
    std::vector<ClipCursor*> cursors;
    ClipSampleBuffer* buffer = nullptr;
    ValueArray* sampled = nullptr;
    ValueArrayMask* sampledMask = nullptr;
    ValueArray* sum = nullptr;
    ValueArrayWeights* weights = nullptr;
    ValueArrayMask* started = nullptr;

    BlendTreeConstant* Tree()
    {
        auto* root = arena.Make<BlendNodeConstant>();
        root->m_BlendType = kBlend1d;
        root->m_BlendParameterID = kBlend;
        root->m_ClipIndex = kNoClip;
        arena.Array(root->m_ChildCount, root->m_ChildIndices, std::vector<uint32_t>{1, 2, 3});
        auto* thresholds = arena.Make<Blend1dData>();
        arena.Array(thresholds->m_ChildCount, thresholds->m_ChildThresholdArray, std::vector<float>{0.0f, 0.5f, 1.0f});
        root->m_Blend1dData.Set(thresholds);
        std::vector<BlendNodeConstant*> nodes{root};
        for (uint32_t c = 0; c < kClips; ++c)
        {
            auto* leaf = arena.Make<BlendNodeConstant>();
            leaf->m_ClipIndex = c;
            leaf->m_DurationFactor = 1.0f;
            nodes.push_back(leaf);
        }
        auto* tree = arena.Make<BlendTreeConstant>();
        arena.Pointers(tree->m_NodeCount, tree->m_NodeArray, nodes);
        return tree;
    }
    // The two states play the same tree at different speeds.
    StateConstant* State(uint32_t id, std::vector<TransitionConstant*> transitions)
    {
        auto* state = arena.Make<StateConstant>();
        arena.Pointers(state->m_TransitionCount, state->m_TransitionArray, transitions);
        arena.Array(state->m_BlendTreeIndexCount, state->m_BlendTreeIndexArray, std::vector<int32_t>{0});
        arena.Pointers(state->m_BlendTreeCount, state->m_BlendTreeArray, std::vector<BlendTreeConstant*>{Tree()});
        state->m_NameID = id;
        state->m_FullPathID = id + 1000;
        state->m_Speed = id == 1 ? 1.0f : 0.8f;
        state->m_CurvesOnly = 1;
        return state;
    }

    World()
    {
        // The heaps the client starts with: the thread's temporary stack is where an evaluation
        // takes scratch the playables have not kept.
        SetMainThreadId();
        InitMainThreadTempAllocator();
        StartScriptingWithoutPlayer(&PublishAnimationClasses);
        std::mt19937 rng(2028);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);

        // Three looping one-second clips of 16 sampled curves.
        bindings = CreateClipBindingSet(kClips, 0, 2, heap);
        for (uint32_t c = 0; c < kClips; ++c)
        {
            ClipCurvesSource source;
            source.sampledCurveCount = kCurves;
            source.frameCount = kFrames;
            source.sampleRate = kRate;
            for (int32_t f = 0; f < kFrames * static_cast<int32_t>(kCurves); ++f)
                source.samples.push_back(value(rng));
            ClipMotionConstant motion = BlankClipMotionConstant();
            motion.startTime = 0.0f;
            motion.stopTime = 1.0f;
            motion.loopCycle = 1;
            const std::vector<float> startStop(2 * kCurves, 0.0f);
            const dynamic_array<uint8_t> blob = WriteClipMotionConstant(motion, source, startStop);
            auto* clip = static_cast<AnimationClip*>(CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetMovantoData(blob.data(), blob.size());
            clips.push_back(clip);
            ClipBindingEntry& entry = bindings->m_Clips[c];
            entry.m_Clip = clip;
            entry.m_CurveCount = kCurves;
            entry.m_FloatIndices = static_cast<int16_t*>(heap.Allocate(sizeof(int16_t) * kCurves, 2));
            for (uint32_t k = 0; k < kCurves; ++k)
                entry.m_FloatIndices[k] = static_cast<int16_t>(k);
        }
        animated = CreateValueArrayConstant(kFloatType, kCurves, heap);
        animatedDefaults = CreateValueArray(*animated, heap);
        constant.values = animated;
        constant.defaults = animatedDefaults;
        input.avatarInput = &avatarInput;

        // Three layers, one machine each: A (blend 0.3) -> B on the flag, a cross-fade that never ends.
        parameters.m_Count = 2;
        parameters.m_Descriptions.Set(parameterDescriptions);
        parameterDefaults = CreateValueArray(parameters, heap);
        parameterDefaults->m_FloatValues[0] = 0.3f;
        auto* condition = arena.Make<ConditionConstant>();
        *condition = ConditionConstant{kConditionIf, kGo, 0.0f, 0};
        auto* transition = arena.Make<TransitionConstant>();
        arena.Pointers(transition->m_ConditionCount, transition->m_ConditionArray, std::vector<ConditionConstant*>{condition});
        transition->m_DestinationState = 1;
        transition->m_TransitionDuration = 1.0e6f;
        std::vector<StateMachineConstant*> machines;
        std::vector<LayerConstant*> layers;
        for (uint32_t l = 0; l < kLayers; ++l)
        {
            auto* machine = arena.Make<StateMachineConstant>();
            arena.Pointers(machine->m_StateCount, machine->m_StateArray, std::vector<StateConstant*>{State(1, {transition}), State(2, {})});
            machine->m_MotionSetCount = 1;
            machines.push_back(machine);
            auto* layer = arena.Make<LayerConstant>();
            layer->m_StateMachineIndex = l;
            layer->m_DefaultWeight = 0.6f;
            layer->m_BlendingMode = l == 2 ? kLayerAdditive : kLayerOverride;
            layers.push_back(layer);
        }
        auto* controllerConstant = arena.Make<ControllerConstant>();
        arena.Pointers(controllerConstant->m_LayerCount, controllerConstant->m_LayerArray, layers);
        arena.Pointers(controllerConstant->m_StateMachineCount, controllerConstant->m_StateMachineArray, machines);
        controllerConstant->m_Values.Set(&parameters);
        controllerConstant->m_DefaultValues.Set(parameterDefaults);
        controller.SetConstant(controllerConstant);
        controller.SetBindings(bindings);

        AnimationBindingContext context;
        context.clipBindings = bindings;
        context.useStoredCounts = true;
        context.constant = &constant;
        for (int i = 0; i < kControllers; ++i)
        {
            auto* playable = AnimationPlayable::Create<AnimatorControllerPlayable>(heap);
            playable->SetController(&controller);
            playable->SetBool(kGo, true);
            outputs.push_back(CreatePlayableEvaluationOutput(*animated, false, false, false, heap));
            playables.push_back(playable);
        }
        // Two frames start the cross-fades and build the next states' playables; their memory is
        // allocated outside the measured frames, as the Animator does on a rebind.
        double time = 0.0;
        for (int warm = 0; warm < 3; ++warm, time += kStep)
            for (AnimatorControllerPlayable* playable : playables)
            {
                PlayableFrameData frame;
                frame.frameID = warm + 1;
                frame.previousTime = time;
                frame.time = time + kStep;
                playable->PrepareFrame(frame);
                // The playables the machines made get their evaluation memory (cursors, layer
                // outputs); those already allocated keep theirs.
                AllocateTree(playable, context);
                playable->BindOutput(context, *outputs[0]);
            }

        // The clips must really be sampled: a value no clip wrote would stay unmarked.
        playables[0]->Evaluate(constant, input, *outputs[0]);
        if (outputs[0]->m_ValuesMask->m_FloatValues.Get()[0] == 0)
        {
            std::fprintf(stderr, "the controllers' clips are not sampled\n");
            std::abort();
        }

        // Half way through every cross-fade.
        for (AnimatorControllerPlayable* playable : playables)
            for (int32_t l = 0; l < static_cast<int32_t>(kLayers); ++l)
                playable->GetLayerStateMachineMemory(l)->m_TransitionTime = 0.5f;

        for (uint32_t c = 0; c < kClips; ++c)
            cursors.push_back(CreateClipCursor(*ClipMovantoData(clips[c])->curveData.Get(), kCurves, heap));
        buffer = CreateClipSampleBuffer(kCurves, heap);
        sampled = CreateValueArray(*animated, heap);
        sampledMask = CreateValueArrayMask(*animated, heap);
        FillValueArrayMask(*sampledMask, 1);
        sum = CreateValueArray(*animated, heap);
        weights = CreateValueArrayWeights(*animated, heap);
        started = CreateValueArrayMask(*animated, heap);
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
        time += kStep;
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_Empty);

void BM_ControllerFrame(benchmark::State& state)
{
    World& w = Shared();
    double time = 1.0;
    int32_t frameID = 100;
    for (auto _ : state)
    {
        PlayableFrameData frame;
        frame.frameID = ++frameID;
        frame.previousTime = time;
        time += kStep;
        frame.time = time;
        for (size_t i = 0; i < w.playables.size(); ++i)
        {
            AnimatorControllerPlayable& playable = *w.playables[i];
            playable.PrepareFrame(frame);
            PlayableEvaluationOutput& output = *w.outputs[i];
            playable.Evaluate(w.constant, w.input, output);
            FinishOutput(w.constant, w.avatarInput, output);
        }
        benchmark::DoNotOptimize(w.outputs.back()->m_Values->m_FloatValues.Get()[kCurves - 1]);
    }
}
BENCHMARK(BM_ControllerFrame);

// Per layer the two weighted clips of each state, at fixed weights, at each state's clip time.
void BM_FixedWeights(benchmark::State& state)
{
    World& w = Shared();
    const ClipCurveSet* sets[kClips];
    for (uint32_t c = 0; c < kClips; ++c)
        sets[c] = ClipMovantoData(w.clips[c])->curveData.Get();
    struct Sample
    {
        uint32_t clip;
        float weight;
        float speed;
    };
    // Blend 0.3 gives clips 0 and 1 weights 0.4 and 0.6 in either state; the cross-fade halves them.
    const Sample samples[] = {{0, 0.2f, 1.0f}, {1, 0.3f, 1.0f}, {0, 0.2f, 0.8f}, {1, 0.3f, 0.8f}};
    double time = 1.0;
    for (auto _ : state)
    {
        time += kStep;
        for (int i = 0; i < kControllers; ++i)
        {
            ClearValueArrayMask(*w.started);
            for (uint32_t l = 0; l < kLayers; ++l)
                for (const Sample& s : samples)
                {
                    const float t = static_cast<float>(time) * s.speed;
                    const float clipTime = t - static_cast<float>(static_cast<int32_t>(t));
                    SampleClip(*sets[s.clip], &clipTime, *w.cursors[s.clip], *w.buffer);
                    float* floats = w.sampled->m_FloatValues.Get();
                    for (uint32_t k = 0; k < kCurves; ++k)
                        floats[k] = w.buffer->m_Values[k];
                    AccumulateValueArray(*w.sum, *w.weights, *w.started, *w.sampled, *w.sampledMask, s.weight);
                }
            FinishValueArrayBlend(*w.sum, *w.started, *w.weights, w.animatedDefaults);
        }
        benchmark::DoNotOptimize(w.sum->m_FloatValues.Get()[kCurves - 1]);
    }
}
BENCHMARK(BM_FixedWeights);

// The least the controllers' frame must do over this data. Per layer: each state's blend tree
// weighs its clips (the machine's times and cross-fade progress are a few multiplications); each
// weighted clip is sampled at its state's time into the values, the additive layer's less its
// start values, and accumulated into its state's blend; the two states' blends into the layer's at
// the cross-fade's half; the layer into the output by its weight as override or additive. The
// output is then finished with the defaults. One set of scratch records serves every controller.
void BM_Floor(benchmark::State& state)
{
    World& w = Shared();
    memory::MovantoAllocator& heap = w.heap;
    const ClipCurveSet* sets[kClips];
    ValueArray* starts[kClips];
    for (uint32_t c = 0; c < kClips; ++c)
    {
        const ClipMotionConstant& motion = *ClipMovantoData(w.clips[c]);
        sets[c] = motion.curveData.Get();
        starts[c] = CreateValueArray(*w.animated, heap);
        for (uint32_t k = 0; k < kCurves; ++k)
            starts[c]->m_FloatValues.Get()[k] = motion.startStopValues.Get()[2 * k];
    }
    const StateMachineConstant& machine = *w.playables[0]->GetLayerStateMachineConstant(0);
    const BlendTreeConstant* trees[2];
    float speeds[2];
    for (uint32_t s = 0; s < 2; ++s)
    {
        const StateConstant& constant = *GetState(machine, s);
        trees[s] = GetStateBlendTree(constant, 0);
        speeds[s] = constant.m_Speed;
    }
    BlendTreeInput* treeInput = CreateBlendTreeInput(heap);
    treeInput->m_Constant = &w.parameters;
    treeInput->m_Values = w.parameterDefaults;
    BlendTreeOutput* treeOutput = CreateBlendTreeOutput(LargestBlendTree(machine), heap);
    BlendTreeWorkspace* treeWorkspace = CreateBlendTreeWorkspace(LargestBlendTree(machine), heap);
    struct Blend
    {
        ValueArray* values;
        ValueArrayMask* mask;
        ValueArrayWeights* weights;
    };
    auto makeBlend = [&] {
        return Blend{CreateValueArray(*w.animated, heap), CreateValueArrayMask(*w.animated, heap),
                     CreateValueArrayWeights(*w.animated, heap)};
    };
    const Blend states[2] = {makeBlend(), makeBlend()};
    const Blend layer = makeBlend();
    const Blend output = makeBlend();
    const float transition = 0.5f;
    const float layerWeights[kLayers] = {1.0f, 0.6f, 0.6f};

    double time = 1.0;
    for (auto _ : state)
    {
        time += kStep;
        for (int i = 0; i < kControllers; ++i)
        {
            FillValueArrayMask(*output.mask, 1);
            for (uint32_t l = 0; l < kLayers; ++l)
            {
                const bool additive = l == 2;
                for (uint32_t s = 0; s < 2; ++s)
                {
                    EvaluateBlendTree(*trees[s], *treeInput, *treeOutput, *treeWorkspace, w.bindings);
                    const Blend& blend = states[s];
                    ClearValueArrayMask(*blend.mask);
                    FillValueArrayWeights(*blend.weights, 0.0f);
                    const float t = static_cast<float>(time) * speeds[s] / treeOutput->m_Duration;
                    const float clipTime = t - static_cast<float>(static_cast<int32_t>(t));
                    for (uint32_t k = 0; k < treeOutput->m_Capacity && treeOutput->m_Leaves[k].m_ClipIndex != -1; ++k)
                    {
                        const BlendLeafOutput& leaf = treeOutput->m_Leaves[k];
                        const auto clip = static_cast<uint32_t>(leaf.m_ClipIndex);
                        SampleClip(*sets[clip], &clipTime, *w.cursors[clip], *w.buffer);
                        float* floats = w.sampled->m_FloatValues.Get();
                        for (uint32_t c = 0; c < kCurves; ++c)
                            floats[c] = w.buffer->m_Values[c];
                        if (additive)
                            SubtractValueArrayReference(*starts[clip], *w.sampled, *w.sampledMask);
                        AccumulateValueArray(*blend.values, *blend.weights, *blend.mask, *w.sampled, *w.sampledMask,
                                             leaf.m_Weight);
                    }
                    FinishValueArrayBlend(*blend.values, *blend.mask, *blend.weights, w.animatedDefaults);
                }
                ClearValueArrayMask(*layer.mask);
                FillValueArrayWeights(*layer.weights, 0.0f);
                AccumulateValueArray(*layer.values, *layer.weights, *layer.mask, *states[0].values, *states[0].mask,
                                     1.0f - transition);
                AccumulateValueArray(*layer.values, *layer.weights, *layer.mask, *states[1].values, *states[1].mask,
                                     transition);
                FinishValueArrayBlend(*layer.values, *layer.mask, *layer.weights, w.animatedDefaults);
                BlendValueArrayLayer(*w.animatedDefaults, *layer.values, *layer.mask, additive, *output.values,
                                     *output.mask, layerWeights[l]);
            }
            InvertValueArrayMask(*output.mask);
            CopyValueArrayMasked(*w.animatedDefaults, *output.values, *output.mask);
        }
        benchmark::DoNotOptimize(output.values->m_FloatValues.Get()[kCurves - 1]);
    }
}
BENCHMARK(BM_Floor);
} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "BM_Empty", "time ratio",
                                {{"200 controllers, 3 layers mid-transition / fixed-weight sampling", "BM_ControllerFrame",
                                  "BM_FixedWeights"},
                                 {"200 controllers / the least their frame must do (floor)", "BM_ControllerFrame", "BM_Floor"},
                                 {"the floor / fixed-weight sampling", "BM_Floor", "BM_FixedWeights"}});
}
