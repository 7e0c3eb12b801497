// Animation playables: the mixer's direct path and weighted average, its kept records, clips added
// straight into its blend, the layer mixer's additive layer, the clip playable without data, with
// curve data, additive and loop adjusted, and its time advance.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"

#include <bit>
#include <vector>

using namespace movanto;

namespace animation_playable_tests
{
// Writes fixed floats (NaN: leaves the value unwritten) and notes the output it was handed.
class FixedValues : public AnimationPlayable
{
public:
    explicit FixedValues(std::vector<float> floats) : m_Floats(std::move(floats)) {}
    // Clears the whole mask, then writes and marks the floats that are numbers, so {2, NaN} gives
    // value 2 and mask 1, 0. The output must have at least as many floats as the list. The result
    // depends on nothing but the list, so tests may evaluate the same playable alone and again
    // inside a mixer and compare the two.
    void Evaluate(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, PlayableEvaluationOutput& output) override
    {
        ++evaluations;
        lastOutput = &output;
        // Outputs are reused between evaluations, so the mask starts from 0. A mark left by an
        // earlier source would otherwise pass for a value written here.
        FillValueArrayMask(*output.m_ValuesMask, 0);
        // The test inside compares a float with itself, which is false for NaN alone. Such a slot
        // keeps its old value and its mask of 0.
        for (size_t i = 0; i < m_Floats.size(); ++i)
            if (m_Floats[i] == m_Floats[i])
            {
                output.m_Values->m_FloatValues[static_cast<uint32_t>(i)] = m_Floats[i];
                output.m_ValuesMask->m_FloatValues[static_cast<uint32_t>(i)] = 1;
            }
    }
    int evaluations = 0;
    // Compared by address to tell whether a mixer handed its own output through or a record of its
    // own. Stays null until the first evaluation.
    const PlayableEvaluationOutput* lastOutput = nullptr;

private:
    std::vector<float> m_Floats;
};

// Marks a slot that FixedValues skips. As a NaN it equals nothing, itself included, so code must
// not look for it with ==.
constexpr float kUnwritten = __builtin_nanf("");

// Two float values (ids 1 and 2) with defaults 10 and 20, and the records of one evaluation.
class AnimationPlayables : public AnimationFixture
{
protected:
    // The last number is the slot within the type's own group, not the place in this list: in
    // tests that mix types, the first float and the first position both carry 0.
    ValueDescription descriptions[2] = {{1, 0, kFloatType, 0}, {2, 0, kFloatType, 1}};
    ValueArrayConstant values{};
    ValueArray* defaults = nullptr;
    PlayableEvaluationOutput* output = nullptr;
    AnimationEvaluationConstant constant;
    AnimationEvaluationInput input;
    AvatarInput avatarInput{};
    // Counts what is allocated and not yet given back. Playables, outputs, arrays and binding
    // slots come from here, and TearDown expects the count to be back at 0.
    CountingAllocator heap;
    // Holds the root of each tree, not its inputs: DestroyTree takes the inputs with it, so a
    // playable connected to another must not be listed as well.
    std::vector<AnimationPlayable*> roots;

    void SetUp() override
    {
        AnimationFixture::SetUp();
        values.m_Count = 2;
        values.m_Descriptions.Set(descriptions);
        defaults = CreateValueArray(values, heap);
        defaults->m_FloatValues[0] = 10.0f;
        defaults->m_FloatValues[1] = 20.0f;
        output = CreatePlayableEvaluationOutput(values, false, false, false, heap);
        constant.values = &values;
        constant.defaults = defaults;
        input.avatarInput = &avatarInput;
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, which is why tests list a root here as soon as they have
        // it. Some tests have released their tree by then and others have not; the count below
        // must reach 0 either way.
        for (AnimationPlayable* root : roots)
            root->DestroyTree(heap);
        DestroyPlayableEvaluationOutput(output, heap);
        DestroyValueArray(defaults, heap);
        // Has to follow the last release above, or the fixture's own output and defaults would be
        // counted as leaks.
        EXPECT_EQ(heap.Live(), 0);
        AnimationFixture::TearDown();
    }

    // The playable is allocated from the counting heap, so it must end up in roots or be connected
    // under a playable that does.
    template <class T, class... Args>
    T* Make(Args&&... args)
    {
        return AnimationPlayable::Create<T>(heap, static_cast<Args&&>(args)...);
    }
    // Connects each source as the next input with its weight.
    template <class Root>
    Root* Tree(Root* root, std::initializer_list<std::pair<AnimationPlayable*, float>> inputs)
    {
        for (const auto& [source, weight] : inputs)
        {
            EXPECT_TRUE(ConnectPlayables(source, root, 0, -1));
            // Connecting with -1 appends the source, so its index is the last one. Setting the
            // weight right away keeps each weight with its source.
            root->SetInputWeight(root->InputCount() - 1, weight);
        }
        return root;
    }
    using WeightedInputs = std::pair<AnimationPlayable*, float>[3];
    // A mixer of the three inputs, its tree allocated for the groups.
    AnimationMixerPlayable* AllocatedMixer(const WeightedInputs& inputs, const ClipBindingSet* bindings,
                                           const AnimationEvaluationConstant& groups)
    {
        AnimationMixerPlayable* mixer = Tree(Make<AnimationMixerPlayable>(), {inputs[0], inputs[1], inputs[2]});
        // Listed before the tree is allocated and before the caller checks anything, so TearDown
        // frees it however the test ends.
        roots.push_back(mixer);
        AnimationBindingContext context;
        // May be null for a tree without clips, as in the mixer of mixers test.
        context.clipBindings = bindings;
        context.useStoredCounts = true;
        // The mixer's kept records get the shape of this constant, so callers evaluate with the
        // same one.
        context.constant = &groups;
        AllocateTree(mixer, context);
        return mixer;
    }
    // The blend the inputs' own evaluations give, each evaluated alone and accumulated.
    static void ExpectedBlend(const WeightedInputs& inputs, const AnimationEvaluationConstant& groups,
                              const AnimationEvaluationInput& request, PlayableEvaluationOutput& single,
                              PlayableEvaluationOutput& expected, ValueArrayWeights& weights)
    {
        // Callers reuse the expected output and the weights from case to case and only the mask is
        // cleared here. The first input to write a value must therefore start it afresh, whatever
        // weight is left from the last case.
        ClearValueArrayMask(*expected.m_ValuesMask);
        // Each input is accumulated, whatever its weight. The callers pass weights above 0; a test
        // with inputs of weight 0 has its own loop that skips them.
        for (const auto& [source, w] : inputs)
        {
            source->Evaluate(groups, request, single);
            AccumulateValueArray(*expected.m_Values, weights, *expected.m_ValuesMask, *single.m_Values, *single.m_ValuesMask, w);
        }
        // Where the weights that reached a written value add up to less than 1, the rest comes
        // from the defaults. A value no input wrote stays unmarked.
        FinishValueArrayBlend(*expected.m_Values, *expected.m_ValuesMask, weights, groups.defaults);
    }
    // Reads the fixture's own output. Before FinishOutput the number means something only where
    // Written gives 1, unless the test put it there itself.
    float Value(int i) const { return output->m_Values->m_FloatValues[static_cast<uint32_t>(i)]; }
    uint8_t Written(int i) const { return output->m_ValuesMask->m_FloatValues[static_cast<uint32_t>(i)]; }
};

// Tells the paths apart by the output the second input was handed. With weights 0 and 1 value 0 is
// the second's 4; with 0.5 each it is 0.5·2 + 0.5·4 = 3; with no weight neither input runs and the
// default 10 remains. Neither input writes value 1, so it ends at its default 20 throughout.
TEST_F(AnimationPlayables, MixerWeightsDecideBetweenTheDirectPathAndTheAverage)
{
    struct Case
    {
        const char* what;
        float w0, w1;
        // Whether the second input must be handed the mixer's own output and not a record in
        // between.
        bool secondDirect;
        float value0, value1; // after FinishOutput
    };
    const Case cases[] = {
        {"weights 0 and 1: only the second, straight into the output", 0.0f, 1.0f, true, 4.0f, 20.0f},
        {"weights 0.5 each: averaged, the unwritten value keeps its default", 0.5f, 0.5f, false, 3.0f, 20.0f},
        {"weights 0 and 0: nothing written, defaults everywhere", 0.0f, 0.0f, false, 10.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* first = Make<FixedValues>(std::vector<float>{2.0f, kUnwritten});
        auto* second = Make<FixedValues>(std::vector<float>{4.0f, kUnwritten});
        AnimationMixerPlayable* mixer = Tree(Make<AnimationMixerPlayable>(), {{first, c.w0}, {second, c.w1}});
        roots.push_back(mixer);
        // The mixer is evaluated without AllocateTree, so it has no records made in advance. The
        // next test covers the allocated mixer.
        mixer->Evaluate(constant, input, *output);
        // An input of weight 0 must not be evaluated at all, not merely be left out of the sum.
        EXPECT_EQ(first->evaluations, c.w0 > 0.0f ? 1 : 0);
        EXPECT_EQ(second->evaluations, c.w1 > 0.0f ? 1 : 0);
        // An input that was never evaluated has no output to compare, so the case with both
        // weights 0 checks neither branch.
        if (c.secondDirect)
        {
            EXPECT_EQ(second->lastOutput, output);
        }
        else if (second->evaluations > 0)
        {
            EXPECT_NE(second->lastOutput, output);
        }
        // Gives values that are still unmarked their defaults. Without it value 1 would be
        // whatever the output held before, since no input writes it.
        FinishOutput(constant, avatarInput, *output);
        EXPECT_FLOAT_EQ(Value(0), c.value0);
        EXPECT_FLOAT_EQ(Value(1), c.value1);
    }
}

// An allocated mixer blends through records it keeps; each evaluation must still start from
// fresh ones, and an output of another shape must not be blended through them.
TEST_F(AnimationPlayables, AllocatedMixerStartsEveryEvaluationFromFreshScratch)
{
    // The first input writes nothing at all: only the second's 4 counts, the rest of the weight
    // takes the default 10, whatever the kept records held from the evaluation before.
    auto* silent = Make<AnimationPlayable>();
    auto* fixed = Make<FixedValues>(std::vector<float>{4.0f, kUnwritten});
    AnimationMixerPlayable* mixer = Tree(Make<AnimationMixerPlayable>(), {{silent, 0.5f}, {fixed, 0.5f}});
    roots.push_back(mixer);
    AnimationBindingContext context;
    // With a constant in the context the mixer makes its records at allocation, in the shape of
    // the two values.
    context.constant = &constant;
    AllocateTree(mixer, context);
    // The second round is the one that matters: it meets the records as the first round left them.
    for (int evaluation = 0; evaluation < 2; ++evaluation)
    {
        SCOPED_TRACE(evaluation);
        mixer->Evaluate(constant, input, *output);
        EXPECT_EQ(Written(0), 1);
        // Neither input writes value 1, and filling up missing weight must not mark it as written.
        // Its 20 below comes from FinishOutput.
        EXPECT_EQ(Written(1), 0);
        FinishOutput(constant, avatarInput, *output);
        // 0.5·4 from the fixed input and 0.5·10 from the default. A weight left over from the
        // first round would pull the second result away from 7.
        EXPECT_FLOAT_EQ(Value(0), 7.0f);
        EXPECT_FLOAT_EQ(Value(1), 20.0f);
    }

    // Three values where the kept records have two.
    ValueDescription wider[3] = {{1, 0, kFloatType, 0}, {2, 0, kFloatType, 1}, {3, 0, kFloatType, 2}};
    ValueArrayConstant widerValues{};
    widerValues.m_Count = 3;
    widerValues.m_Descriptions.Set(wider);
    // No defaults are given: both inputs write all three values and their weights add up to 1, so
    // there is nothing left to fill.
    AnimationEvaluationConstant widerConstant;
    widerConstant.values = &widerValues;
    PlayableEvaluationOutput* widerOutput = CreatePlayableEvaluationOutput(widerValues, false, false, false, heap);
    auto* a = Make<FixedValues>(std::vector<float>{1.0f, 2.0f, 3.0f});
    auto* b = Make<FixedValues>(std::vector<float>{3.0f, 4.0f, 5.0f});
    AnimationMixerPlayable* narrow = Tree(Make<AnimationMixerPlayable>(), {{a, 0.5f}, {b, 0.5f}});
    roots.push_back(narrow);
    // The context still names the two-value constant, so the records kept here have two floats,
    // while the evaluation below asks for three. Allocating with the wider constant would take
    // away what this part tests.
    AllocateTree(narrow, context);
    narrow->Evaluate(widerConstant, input, *widerOutput);
    // Halves of 1 and 3, 2 and 4, 3 and 5 give 2, 3 and 4. The third value is the one the kept
    // records have no room for.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(widerOutput->m_ValuesMask->m_FloatValues[i], 1) << i;
        EXPECT_FLOAT_EQ(widerOutput->m_Values->m_FloatValues[i], 2.0f + static_cast<float>(i)) << i;
    }
    DestroyPlayableEvaluationOutput(widerOutput, heap);
}

// The base is 2 and the layer 5. Additive at 0.5 gives 2 + 0.5·5 = 4.5, override at 0.5 gives 2 +
// 0.5·(5 - 2) = 3.5, and a layer of weight 0 is not evaluated, so 2 stays.
TEST_F(AnimationPlayables, LayerMixerBlendsOverrideAndAdditiveLayersByWeight)
{
    struct Case
    {
        const char* what;
        uint8_t additive;
        // Weight of the second layer; the base has weight 1 in each case.
        float weight;
        float value0;
    };
    const Case cases[] = {
        {"an additive layer of weight 0 leaves the base", 1, 0.0f, 2.0f},
        {"an additive layer of weight 0.5 adds half", 1, 0.5f, 4.5f},
        {"an override layer of weight 0.5 goes half way", 0, 0.5f, 3.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* base = Make<FixedValues>(std::vector<float>{2.0f, kUnwritten});
        auto* layer = Make<FixedValues>(std::vector<float>{5.0f, kUnwritten});
        AnimationLayerMixerPlayable* mixer = Tree(Make<AnimationLayerMixerPlayable>(), {{base, 1.0f}, {layer, c.weight}});
        roots.push_back(mixer);
        // The settings are there once the input is connected, before any allocation. The index is
        // the input's.
        ASSERT_NE(mixer->GetLayerSettings(1), nullptr);
        mixer->GetLayerSettings(1)->additive = c.additive;
        AnimationBindingContext context;
        context.constant = &constant;
        AllocateTree(mixer, context);
        // A layer's kept output, unlike its settings, is asked for after AllocateTree, which was
        // given the constant that sets its shape.
        ASSERT_NE(mixer->LayerOutput(1), nullptr);
        mixer->Evaluate(constant, input, *output);
        EXPECT_EQ(layer->evaluations, c.weight > 0.0f ? 1 : 0);
        EXPECT_FLOAT_EQ(Value(0), c.value0);
        // The base writes value 0, so it counts as written even where the layer has no weight.
        EXPECT_EQ(Written(0), 1);
        EXPECT_EQ(Written(1), 0) << "no layer wrote the second value";
        ReleaseTree(mixer);
    }
}

// A layer mixer whose layers are mixers (a controller's machines) finishes each layer's blend
// straight into its output: the output and the kept layer outputs must be, bit for bit, what the
// layers' own outputs combined give, for a blend short of full weight, an additive blend and a
// mixer passing one input through.
TEST_F(AnimationPlayables, LayerMixerOfMixersBlendsAsTheLayerOutputsWould)
{
    // Runs on from input to input, so each has numbers of its own (2.75, 4.5, 6.25, 8, 9.75) and
    // mixing up two inputs or layers changes the result.
    float next = 1.0f;
    // Passing false leaves the second value unwritten, so that two inputs of one blend can reach
    // its values with different total weights.
    auto fixed = [&](bool both) {
        next += 1.75f;
        return Make<FixedValues>(std::vector<float>{next, both ? -next : kUnwritten});
    };
    // In the first layer value 0 is 0.5·2.75 + 0.25·4.5 and a quarter of the default 10, so 5.
    // Value 1 comes from the second input alone: 0.25·-4.5 + 0.75·20 = 13.875. The second layer
    // has 0.6 of the weight filled, and the third has a single input at 1.
    AnimationPlayable* layers[3] = {
        Tree(Make<AnimationMixerPlayable>(), {{fixed(false), 0.5f}, {fixed(true), 0.25f}}),
        Tree(Make<AnimationMixerPlayable>(), {{fixed(true), 0.3f}, {fixed(true), 0.3f}}),
        Tree(Make<AnimationMixerPlayable>(), {{fixed(true), 1.0f}}),
    };
    const float weights[3] = {1.0f, 0.6f, 0.45f};
    const uint8_t additive[3] = {0, 1, 0};
    AnimationLayerMixerPlayable* mixer =
        Tree(Make<AnimationLayerMixerPlayable>(), {{layers[0], weights[0]}, {layers[1], weights[1]}, {layers[2], weights[2]}});
    roots.push_back(mixer);
    // Set before the tree is allocated and evaluated; the same flags go to the combination by hand
    // below.
    for (int32_t l = 0; l < 3; ++l)
        mixer->GetLayerSettings(l)->additive = additive[l];
    AnimationBindingContext context;
    context.constant = &constant;
    AllocateTree(mixer, context);

    // Each layer evaluated alone and combined.
    PlayableEvaluationOutput* single[3];
    ValueArray* expected = CreateValueArray(values, heap);
    ValueArrayMask* stillDefault = CreateValueArrayMask(values, heap);
    // The sense is the reverse of an output's mask: 1 says that no layer has written the value
    // yet, and BlendValueArrayLayer sets it to 0 once one has. It has to start at 1 everywhere.
    FillValueArrayMask(*stillDefault, 1);
    // The layers go in from the base up, because an override or additive layer is applied to what
    // the layers below have left in expected.
    for (int l = 0; l < 3; ++l)
    {
        single[l] = CreatePlayableEvaluationOutput(values, false, false, false, heap);
        // Comes after AllocateTree, so the inner mixers already use their kept records here and
        // again inside the layer mixer. What this evaluation leaves in them must not show in the
        // comparison.
        layers[l]->Evaluate(constant, input, *single[l]);
        BlendValueArrayLayer(*defaults, *single[l]->m_Values, *single[l]->m_ValuesMask, additive[l] != 0, *expected,
                             *stillDefault, weights[l]);
    }
    // The second round starts from the layer outputs and the records the first one filled.
    for (int evaluation = 0; evaluation < 2; ++evaluation)
    {
        SCOPED_TRACE(evaluation);
        mixer->Evaluate(constant, input, *output);
        for (uint32_t f = 0; f < 2; ++f)
        {
            // The two masks have opposite senses, hence the turned comparison. An ASSERT, because
            // the values are worth comparing only if both sides agree on what was written.
            ASSERT_EQ(Written(static_cast<int>(f)), stillDefault->m_FloatValues[f] == 0 ? 1 : 0) << f;
            if (Written(static_cast<int>(f)) != 0)
            {
                // Compares the bits, so a different order of additions that rounds the last digit
                // otherwise fails, and so does -0 against 0.
                EXPECT_EQ(std::bit_cast<uint32_t>(Value(static_cast<int>(f))), std::bit_cast<uint32_t>(expected->m_FloatValues[f]))
                    << f;
            }
            // The layer mixer's kept outputs are checked as well as the final result, since each
            // layer's blend is finished straight into them. Values a layer did not write are left
            // out, as their contents mean nothing.
            for (int l = 0; l < 3; ++l)
                if (single[l]->m_ValuesMask->m_FloatValues[f] != 0)
                {
                    EXPECT_EQ(std::bit_cast<uint32_t>(mixer->LayerOutput(l)->m_Values->m_FloatValues[f]),
                              std::bit_cast<uint32_t>(single[l]->m_Values->m_FloatValues[f]))
                        << "layer " << l << ", value " << f;
                }
        }
    }
    for (PlayableEvaluationOutput* s : single)
        DestroyPlayableEvaluationOutput(s, heap);
    DestroyValueArrayMask(stillDefault, heap);
    DestroyValueArray(expected, heap);
}

// The clip is given no data. With curves only it clears the mask and leaves the values alone;
// otherwise it writes both defaults and marks them.
TEST_F(AnimationPlayables, ClipWithoutDataWritesNothingOrEveryDefault)
{
    for (bool curvesOnly : {true, false})
    {
        SCOPED_TRACE(curvesOnly ? "curves only" : "every value");
        auto* clip = Make<AnimationClipPlayable>();
        roots.push_back(clip);
        clip->SetClip(NewClip("legacy"));
        clip->m_CurvesOnly = curvesOnly;
        // The value and the mask are preset to the opposite of what is expected: marks of 1 where
        // the clip must clear them, 0 where it must set them. An evaluation that did nothing would
        // fail both ways.
        output->m_Values->m_FloatValues[0] = -1.0f;
        FillValueArrayMask(*output->m_ValuesMask, curvesOnly ? 1 : 0);
        // A context with neither bindings nor constant must still leave the clip allocated.
        AllocateTree(clip, AnimationBindingContext{});
        EXPECT_TRUE(clip->IsAllocated());
        clip->Evaluate(constant, input, *output);
        EXPECT_EQ(Written(0), curvesOnly ? 0 : 1);
        EXPECT_EQ(Written(1), curvesOnly ? 0 : 1);
        // The -1 put there before shows that a curves-only clip without data does not touch the
        // values, even though it clears their marks.
        EXPECT_FLOAT_EQ(Value(0), curvesOnly ? -1.0f : 10.0f);
        if (!curvesOnly)
        {
            EXPECT_FLOAT_EQ(Value(1), 20.0f);
        }
    }
}

// The curve is bound to float 1, not 0, so a clip that ignored its binding and wrote curve 0 to
// value 0 would fail.
TEST_F(AnimationPlayables, ClipSamplesItsCurvesIntoTheBoundValues)
{
    // One constant curve of value 7 feeding float value 1; the clip runs from 0 to 2 seconds.
    const ClipCurvesSource curves = MakeClipCurves(0, {}, 0, 0, 30.0f, {}, {7.0f});
    ClipMotionConstant motion = BlankClipMotionConstant();
    motion.startTime = 0.0f;
    motion.stopTime = 2.0f;
    // The list holds a start and a stop value for each curve, here 7 and 7 for the one curve.
    const dynamic_array<uint8_t> blob = WriteClipMotionConstant(motion, curves, {7.0f, 7.0f});
    AnimationClip* asset = NewClip("walk");
    ASSERT_TRUE(asset->SetMovantoData(blob.data(), blob.size()));

    ClipBindingSet* bindings = CreateClipBindingSet(1, 2, 2, heap);
    bindings->m_Clips[0].m_Clip = asset;
    bindings->m_Clips[0].m_CurveCount = 1;
    // Taken from the counting heap because DestroyClipBindingSet frees it together with the set.
    // An array on the stack would not do.
    auto* floatSlots = static_cast<int16_t*>(heap.Allocate(sizeof(int16_t), 2));
    // The index is the curve and the content the float slot it feeds: curve 0 goes to float 1.
    floatSlots[0] = 1;
    bindings->m_Clips[0].m_FloatIndices = floatSlots;

    // Curves only comes first, so the default 10 found in value 0 cannot have been left there by
    // the run that writes every value.
    for (bool curvesOnly : {true, false})
    {
        SCOPED_TRACE(curvesOnly ? "curves only" : "every value");
        auto* clip = Make<AnimationClipPlayable>();
        roots.push_back(clip);
        clip->SetClip(asset);
        clip->m_CurvesOnly = curvesOnly;
        // Stop less start, 2 - 0, and known from the clip's data before the tree is allocated.
        EXPECT_FLOAT_EQ(clip->ClipLength(), 2.0f);
        AnimationBindingContext context;
        context.clipBindings = bindings;
        context.useStoredCounts = true;
        AllocateTree(clip, context);
        clip->SetTime(0.5);
        clip->Evaluate(constant, input, *output);
        EXPECT_FLOAT_EQ(Value(1), 7.0f);
        EXPECT_EQ(Written(1), 1);
        // The setting changes the mark, not the number: value 0 holds 10 in both runs, but counts
        // as written only when the clip writes every value. In a mixer the mark decides whether it
        // takes part.
        EXPECT_EQ(Written(0), curvesOnly ? 0 : 1);
        EXPECT_FLOAT_EQ(Value(0), 10.0f) << "an unanimated value takes its default either way";
        // The clip itself lives until TearDown, but the bindings it was allocated with are
        // destroyed at the end of the test, so its tree is released first.
        ReleaseTree(clip);
    }
    DestroyClipBindingSet(bindings, heap);
}

// Additive takes the start away: (4, 5, 6) - (1, 2, 3) = (3, 3, 3) and 7 - 2 = 5. Loop adjusted at
// time 0.25 of 1 second adds a quarter of start less stop: x is 4 + 0.25·(1 - 2) = 3.75, z is 6 +
// 0.25·(3 - 6) = 5.25 and the float 7 + 0.25·(2 - 3) = 6.75.
TEST_F(AnimationPlayables, AdditiveAndLoopAdjustedClipsUseTheirStartAndStopValues)
{
    // Three constant curves (4, 5, 6) feed position 0 and a fourth (7) float 0; at the clip's
    // start they stood at (1, 2, 3) and 2, at its stop at (2, 4, 6) and 3.
    ValueDescription mixed[2] = {{1, 0, kFloatType, 0}, {3, 0, kPositionType, 0}};
    ValueArrayConstant shape{};
    shape.m_Count = 2;
    shape.m_Descriptions.Set(mixed);
    ValueArray* zero = CreateValueArray(shape, heap);
    PlayableEvaluationOutput* result = CreatePlayableEvaluationOutput(shape, false, false, false, heap);
    AnimationEvaluationConstant positions;
    positions.values = &shape;
    positions.defaults = zero;

    const ClipCurvesSource curves = MakeClipCurves(0, {}, 0, 0, 30.0f, {}, {4.0f, 5.0f, 6.0f, 7.0f});
    // Indexed by the loop flag: 0 is the plain clip, 1 the looping one. Both have the same curves
    // and the same start and stop values.
    AnimationClip* assets[2];
    for (bool loop : {false, true})
    {
        ClipMotionConstant motion = BlankClipMotionConstant();
        motion.stopTime = 1.0f;
        motion.loopCycle = loop ? 1 : 0;
        motion.spreadLoopDelta = loop ? 1 : 0;
        // Start and stop alternate, curve by curve: 1 to 2, 2 to 4 and 3 to 6 for the position, 2
        // to 3 for the float.
        const dynamic_array<uint8_t> blob = WriteClipMotionConstant(motion, curves, {1, 2, 2, 4, 3, 6, 2, 3});
        assets[loop] = NewClip(loop ? "sway" : "lean");
        ASSERT_TRUE(assets[loop]->SetMovantoData(blob.data(), blob.size()));
    }
    ClipBindingSet* bindings = CreateClipBindingSet(2, 2, 0, heap);
    for (uint32_t c = 0; c < 2; ++c)
    {
        ClipBindingEntry& entry = bindings->m_Clips[c];
        entry.m_Clip = assets[c];
        entry.m_CurveCount = 4;
        entry.m_PositionIndices = static_cast<int16_t*>(heap.Allocate(4 * sizeof(int16_t), 2));
        entry.m_FloatIndices = static_cast<int16_t*>(heap.Allocate(4 * sizeof(int16_t), 2));
        // Three curves in a row that name position 0 fill its x, y and z in that order. -1 says
        // the curve feeds nothing in this group, so each curve here has a slot in one of the two
        // arrays.
        const int16_t positionSlots[4] = {0, 0, 0, -1};
        const int16_t floatSlots[4] = {-1, -1, -1, 0};
        std::copy(positionSlots, positionSlots + 4, entry.m_PositionIndices);
        std::copy(floatSlots, floatSlots + 4, entry.m_FloatIndices);
    }

    struct Case
    {
        const char* what;
        bool additive;
        bool loop;
        float4 position;
        float value;
    };
    const Case cases[] = {
        {"as sampled", false, false, {4.0f, 5.0f, 6.0f, 0.0f}, 7.0f},
        {"additive: less the start", true, false, {3.0f, 3.0f, 3.0f, 0.0f}, 5.0f},
        // A quarter through the cycle: plus a quarter of start less stop.
        {"loop-adjusted", false, true, {3.75f, 4.5f, 5.25f, 0.0f}, 6.75f},
    };
    for (const Case& c : cases)
        // Records made when the clip is allocated for the constant, or for the evaluation alone.
        for (bool allocatedForConstant : {true, false})
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(allocatedForConstant ? "allocated for the constant" : "allocated without one");
            auto* clip = Make<AnimationClipPlayable>();
            roots.push_back(clip);
            clip->SetClip(assets[c.loop]);
            AnimationBindingContext context;
            context.clipBindings = bindings;
            context.useStoredCounts = true;
            // Without a constant at allocation the clip does not know the shape yet and has to
            // manage with records for the evaluation alone; the results must be the same.
            context.constant = allocatedForConstant ? &positions : nullptr;
            AllocateTree(clip, context);
            clip->SetTime(0.25);
            AnimationEvaluationInput request = input;
            // Additive is asked for by the evaluation, not set on the clip. It goes into a copy,
            // so the fixture's input stays as it was for the other cases.
            request.additive = c.additive;
            // Twice: what one evaluation leaves in the records must not reach the next.
            for (int evaluation = 0; evaluation < 2; ++evaluation)
            {
                // A start value subtracted or a loop share added to a record that was not
                // refreshed would be applied a second time in the next round.
                clip->Evaluate(positions, request, *result);
                ExpectNear4(result->m_Values->m_PositionValues[0], c.position, 1e-6f);
                EXPECT_FLOAT_EQ(result->m_Values->m_FloatValues[0], c.value);
                EXPECT_EQ(result->m_ValuesMask->m_PositionValues[0], 1);
            }
            ReleaseTree(clip);
        }
    DestroyClipBindingSet(bindings, heap);
    DestroyPlayableEvaluationOutput(result, heap);
    DestroyValueArray(zero, heap);
}

// A mixer adds the clips of nothing but curves straight into its blend: the blend must be the one
// their evaluated outputs give, for every group, a slot two curves name (the later one counts), a
// slot out of range, a vector with components no curve writes, and additive clips less their start.
TEST_F(AnimationPlayables, MixerBlendsClipsAsTheirEvaluatedOutputsWould)
{
    ValueDescription mixed[5] = {{1, 0, kFloatType, 0},
                                 {2, 0, kFloatType, 1},
                                 {3, 0, kPositionType, 0},
                                 {4, 0, kQuaternionType, 0},
                                 {5, 0, kScaleType, 0}};
    ValueArrayConstant shape{};
    shape.m_Count = 5;
    shape.m_Descriptions.Set(mixed);
    ValueArray* fallback = CreateValueArray(shape, heap);
    // The defaults differ from each other and from the curves' values, so weight filled from the
    // wrong slot shows in the result.
    fallback->m_FloatValues[0] = 10.0f;
    fallback->m_FloatValues[1] = 20.0f;
    fallback->m_PositionValues[0] = float4{1.0f, 1.0f, 1.0f, 0.0f};
    AnimationEvaluationConstant groups;
    groups.values = &shape;
    groups.defaults = fallback;

    // Ten constant curves: two for float 0 (the first overwritten), one for a float slot the
    // values do not have, x and y of the position, the quaternion, x of the scale. The second
    // clip sends its first curve to float 1 instead.
    const int16_t floatSlots[2][10] = {{0, 0, 5, -1, -1, -1, -1, -1, -1, -1}, {1, 0, 5, -1, -1, -1, -1, -1, -1, -1}};
    // Curves 3 and 4 give x and y; no curve gives z, yet the position as a whole must count as
    // written.
    const int16_t positionSlots[10] = {-1, -1, -1, 0, 0, -1, -1, -1, -1, -1};
    const int16_t quaternionSlots[10] = {-1, -1, -1, -1, -1, 0, 0, 0, 0, -1};
    // Curve 9 gives x of the scale, and y and z have no curve.
    const int16_t scaleSlots[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
    // The 9 of curve 2 is bound to float 5 while the shape has floats 0 and 1, so it must land
    // nowhere. Float 1 hears from the second clip's first curve alone: as sampled with curves
    // only, that is 0.4·-0.5 + 0.6·20 = 11.8.
    const std::vector<float> constants[2] = {{1.5f, 2.5f, 9.0f, 3.0f, -4.0f, 0.1f, 0.2f, 0.3f, 0.9f, 2.0f},
                                             {-0.5f, 6.0f, 9.0f, -1.0f, 2.0f, -0.3f, 0.1f, 0.6f, 0.7f, 0.5f}};
    // One list of start and stop pairs for both clips. Curve 0 starts at 0.5, curve 1 at 1, the
    // position at x 1 and y -1; an additive clip is reduced by these.
    const std::vector<float> startStop = {0.5f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 2.0f, -1.0f, 0.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.8f, 0.0f, 3.0f, 4.0f};
    ClipBindingSet* bindings = CreateClipBindingSet(2, 5, 0, heap);
    AnimationClip* assets[2];
    for (uint32_t c = 0; c < 2; ++c)
    {
        ClipMotionConstant motion = BlankClipMotionConstant();
        motion.stopTime = 1.0f;
        const dynamic_array<uint8_t> blob = WriteClipMotionConstant(motion, MakeClipCurves(0, {}, 0, 0, 30.0f, {}, constants[c]), startStop);
        assets[c] = NewClip(c == 0 ? "reach" : "duck");
        ASSERT_TRUE(assets[c]->SetMovantoData(blob.data(), blob.size()));
        ClipBindingEntry& entry = bindings->m_Clips[c];
        entry.m_Clip = assets[c];
        entry.m_CurveCount = 10;
        // Each entry gets its own copy of the slots. DestroyClipBindingSet frees the arrays of
        // each entry, so two entries sharing one would free it twice.
        auto slots = [&](const int16_t* from) {
            auto* to = static_cast<int16_t*>(heap.Allocate(10 * sizeof(int16_t), 2));
            std::copy(from, from + 10, to);
            return to;
        };
        entry.m_FloatIndices = slots(floatSlots[c]);
        entry.m_PositionIndices = slots(positionSlots);
        entry.m_QuaternionIndices = slots(quaternionSlots);
        entry.m_ScaleIndices = slots(scaleSlots);
    }

    PlayableEvaluationOutput* single = CreatePlayableEvaluationOutput(shape, false, false, false, heap);
    PlayableEvaluationOutput* expected = CreatePlayableEvaluationOutput(shape, false, false, false, heap);
    PlayableEvaluationOutput* blended = CreatePlayableEvaluationOutput(shape, false, false, false, heap);
    ValueArrayWeights* weights = CreateValueArrayWeights(shape, heap);
    for (bool additive : {false, true})
        for (bool curvesOnly : {true, false})
        {
            SCOPED_TRACE(additive ? "additive" : "as sampled");
            SCOPED_TRACE(curvesOnly ? "curves only" : "every value");
            AnimationClipPlayable* clips[2];
            for (uint32_t c = 0; c < 2; ++c)
            {
                clips[c] = Make<AnimationClipPlayable>();
                clips[c]->SetClip(assets[c]);
                clips[c]->m_CurvesOnly = curvesOnly;
                clips[c]->SetTime(0.25);
            }
            // An input of another kind between them blends through the mixer's scratch.
            auto* fixed = Make<FixedValues>(std::vector<float>{4.0f, kUnwritten});
            // The weights add up to 0.9, so even a value all three write takes a tenth from its
            // default.
            const WeightedInputs inputs = {{clips[0], 0.3f}, {fixed, 0.2f}, {clips[1], 0.4f}};
            AnimationMixerPlayable* mixer = AllocatedMixer(inputs, bindings, groups);
            AnimationEvaluationInput request = input;
            request.additive = additive;
            // Has to come after AllocatedMixer: the clips evaluated alone here need the bindings
            // that the allocation gave them. Their time is not moved in between, so the mixer
            // below samples the same curves.
            ExpectedBlend(inputs, groups, request, *single, *expected, *weights);
            // Float 0 holds the later curve of each clip (2.5 and 6, their start 1): 0.3·2.5 + 0.2·4 + 0.4·6,
            // and a tenth of the default 10.
            EXPECT_FLOAT_EQ(expected->m_Values->m_FloatValues[0], additive ? 4.25f : 4.95f);
            const ValueArray& want = *expected->m_Values;
            const ValueArrayMask& wantMask = *expected->m_ValuesMask;
            // Twice: the kept records of one evaluation must not reach the next.
            for (int evaluation = 0; evaluation < 2; ++evaluation)
            {
                mixer->Evaluate(groups, request, *blended);
                const ValueArray& got = *blended->m_Values;
                const ValueArrayMask& mask = *blended->m_ValuesMask;
                for (uint32_t f = 0; f < 2; ++f)
                {
                    ASSERT_EQ(mask.m_FloatValues[f], wantMask.m_FloatValues[f]) << f;
                    // Where neither side wrote a value its contents are left over from something
                    // else and are not compared.
                    if (wantMask.m_FloatValues[f] != 0)
                    {
                        // Exact equality, without a tolerance: the straight path has to do the
                        // same arithmetic in the same order as evaluating and accumulating.
                        EXPECT_EQ(got.m_FloatValues[f], want.m_FloatValues[f]) << f;
                    }
                }
                // This table and the next list the groups in the same order, so one index picks
                // the same group in both. The trace number 0 is the position, 1 the quaternion, 2
                // the scale.
                const std::pair<const OffsetPtr<float4>*, const OffsetPtr<uint8_t>*> vectors[3] = {
                    {&got.m_PositionValues, &mask.m_PositionValues},
                    {&got.m_QuaternionValues, &mask.m_QuaternionValues},
                    {&got.m_ScaleValues, &mask.m_ScaleValues}};
                const std::pair<const OffsetPtr<float4>*, const OffsetPtr<uint8_t>*> wanted[3] = {
                    {&want.m_PositionValues, &wantMask.m_PositionValues},
                    {&want.m_QuaternionValues, &wantMask.m_QuaternionValues},
                    {&want.m_ScaleValues, &wantMask.m_ScaleValues}};
                for (int g = 0; g < 3; ++g)
                {
                    SCOPED_TRACE(g);
                    ASSERT_EQ((*vectors[g].second)[0], (*wanted[g].second)[0]);
                    EXPECT_EQ((*wanted[g].second)[0], 1) << "every vector is animated";
                    // Each of the three groups has one slot. All four components are compared,
                    // including those no curve writes, which must be filled alike on both paths.
                    const float4 a = (*vectors[g].first)[0];
                    const float4 b = (*wanted[g].first)[0];
                    EXPECT_EQ(a.x, b.x);
                    EXPECT_EQ(a.y, b.y);
                    EXPECT_EQ(a.z, b.z);
                    EXPECT_EQ(a.w, b.w);
                }
            }
            // The bindings serve all four combinations and go at the end, so each mixer's tree is
            // released before them.
            ReleaseTree(mixer);
        }
    DestroyValueArrayWeights(weights, heap);
    DestroyPlayableEvaluationOutput(blended, heap);
    DestroyPlayableEvaluationOutput(expected, heap);
    DestroyPlayableEvaluationOutput(single, heap);
    DestroyClipBindingSet(bindings, heap);
    DestroyValueArray(fallback, heap);
}

// Curves that land on consecutive floats in their own order are added four at a time: the blend
// must still be the one the evaluated outputs give, bit for bit, wherever the run starts and
// whatever it ends with, over values an earlier input has started and values it has not.
TEST_F(AnimationPlayables, MixerAddsRunsOfFloatsAsTheirEvaluatedOutputsWould)
{
    // Six curves make one group of four and two left over, and the seventh float leaves room to
    // start the run at 1.
    constexpr uint32_t kFloats = 7, kCurves = 6;
    ValueDescription floats[kFloats];
    for (uint32_t f = 0; f < kFloats; ++f)
        floats[f] = ValueDescription{f + 1, 0, kFloatType, f};
    ValueArrayConstant shape{};
    shape.m_Count = kFloats;
    shape.m_Descriptions.Set(floats);
    ValueArray* fallback = CreateValueArray(shape, heap);
    // The defaults are 10 to 16, one number for each float, so a run shifted by one float would
    // take a default that shows.
    for (uint32_t f = 0; f < kFloats; ++f)
        fallback->m_FloatValues[f] = 10.0f + static_cast<float>(f);
    AnimationEvaluationConstant groups;
    groups.values = &shape;
    groups.defaults = fallback;

    struct Case
    {
        const char* what;
        // The entry at a curve's index is the float it feeds, or -1 for none.
        int16_t slots[kCurves];
    };
    const Case cases[] = {
        {"six curves onto floats 0 to 5", {0, 1, 2, 3, 4, 5}},
        {"onto floats 1 to 6: the run starts off a group of four", {1, 2, 3, 4, 5, 6}},
        {"the last three curves onto floats 4 to 6: shorter than a group", {-1, -1, -1, 4, 5, 6}},
    };
    const std::vector<float> constants[2] = {{1.5f, -2.25f, 0.1f, 3.0f, -0.7f, 8.5f}, {-0.5f, 6.0f, 0.3f, -1.0f, 2.0f, 0.9f}};
    // Six start and stop pairs, one for each curve. The starts taken off by an additive clip are
    // 0.5, 1, -0.2, 1, 0.25 and 3.
    const std::vector<float> startStop = {0.5f, 1.0f, 1.0f, 2.0f, -0.2f, 0.0f, 1.0f, 2.0f, 0.25f, 0.0f, 3.0f, 4.0f};
    PlayableEvaluationOutput* single = CreatePlayableEvaluationOutput(shape, false, false, false, heap);
    PlayableEvaluationOutput* expected = CreatePlayableEvaluationOutput(shape, false, false, false, heap);
    PlayableEvaluationOutput* blended = CreatePlayableEvaluationOutput(shape, false, false, false, heap);
    ValueArrayWeights* weights = CreateValueArrayWeights(shape, heap);
    for (const Case& c : cases)
        for (bool additive : {false, true})
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(additive ? "additive" : "as sampled");
            // Made anew in each round because the slots belong to the case.
            ClipBindingSet* bindings = CreateClipBindingSet(2, 5, 0, heap);
            AnimationClipPlayable* clips[2];
            for (uint32_t k = 0; k < 2; ++k)
            {
                ClipMotionConstant motion = BlankClipMotionConstant();
                motion.stopTime = 1.0f;
                const dynamic_array<uint8_t> blob =
                    WriteClipMotionConstant(motion, MakeClipCurves(0, {}, 0, 0, 30.0f, {}, constants[k]), startStop);
                AnimationClip* asset = NewClip(k == 0 ? "lean" : "sway");
                ASSERT_TRUE(asset->SetMovantoData(blob.data(), blob.size()));
                ClipBindingEntry& entry = bindings->m_Clips[k];
                entry.m_Clip = asset;
                entry.m_CurveCount = kCurves;
                entry.m_FloatIndices = static_cast<int16_t*>(heap.Allocate(kCurves * sizeof(int16_t), 2));
                std::copy(c.slots, c.slots + kCurves, entry.m_FloatIndices);
                clips[k] = Make<AnimationClipPlayable>();
                clips[k]->SetClip(asset);
                clips[k]->SetTime(0.25);
            }
            // Every other float started by an input before the clips.
            auto* fixed = Make<FixedValues>(std::vector<float>{4.0f, kUnwritten, 4.0f, kUnwritten, 4.0f, kUnwritten, 4.0f});
            // The order is part of the test. With the fixed input first, floats 0, 2, 4 and 6
            // already have weight when the clips add theirs and the odd ones do not, so one group
            // of four holds both kinds.
            const WeightedInputs inputs = {{fixed, 0.2f}, {clips[0], 0.3f}, {clips[1], 0.4f}};
            AnimationMixerPlayable* mixer = AllocatedMixer(inputs, bindings, groups);
            AnimationEvaluationInput request = input;
            request.additive = additive;
            ExpectedBlend(inputs, groups, request, *single, *expected, *weights);
            mixer->Evaluate(groups, request, *blended);
            for (uint32_t f = 0; f < kFloats; ++f)
            {
                ASSERT_EQ(blended->m_ValuesMask->m_FloatValues[f], expected->m_ValuesMask->m_FloatValues[f]) << f;
                // Exact again, so adding four at a time must not round differently from adding one
                // by one.
                EXPECT_EQ(blended->m_Values->m_FloatValues[f], expected->m_Values->m_FloatValues[f]) << f;
            }
            // The first case as sampled: float 4 started by the fixed input (0.2·4 + 0.3·-0.7 + 0.4·2), float 5
            // by the clips alone (0.3·8.5 + 0.4·0.9), each with the rest of the weight from its default.
            if (c.slots[0] == 0 && !additive)
            {
                // Worked out by hand, so within float tolerance. Float 4 has 0.9 of its weight and
                // takes 0.1 of default 14; float 5 misses the fixed input's 0.2 as well and takes
                // 0.3 of default 15.
                EXPECT_FLOAT_EQ(blended->m_Values->m_FloatValues[4], 1.39f + 0.1f * 14.0f);
                EXPECT_FLOAT_EQ(blended->m_Values->m_FloatValues[5], 2.91f + 0.3f * 15.0f);
            }
            // The tree goes before the bindings it was allocated with, which the next line frees.
            ReleaseTree(mixer);
            DestroyClipBindingSet(bindings, heap);
        }
    DestroyValueArrayWeights(weights, heap);
    DestroyPlayableEvaluationOutput(blended, heap);
    DestroyPlayableEvaluationOutput(expected, heap);
    DestroyPlayableEvaluationOutput(single, heap);
    DestroyValueArray(fallback, heap);
}

// A mixer of mixers (a state machine's cross-fade of two state blends) has each inner blend of
// several inputs finished straight into its own: the result must be, bit for bit, what each inner
// mixer's own output gives, for inner mixers that blend, pass one input straight through or weigh
// nothing, next to an input of another kind that blends through the same scratch.
TEST_F(AnimationPlayables, MixerOfMixersBlendsAsTheInnerOutputsWould)
{
    // What stands at an input of the outer mixer. The first three are mixers that reach their
    // result in different ways: by averaging, by handing one input through and by writing nothing.
    enum Inner
    {
        kBlends,   // two inputs at 0.3 and 0.45: the defaults fill the rest
        kPasses,   // one input at weight 1
        kSilent,   // no weighted input
        kFixed,    // not a mixer
    };
    struct Case
    {
        const char* what;
        Inner inputs[3];
        // Weights in the outer mixer. An input at 0 is there to be ignored; the last case adds up
        // to 0.8 and leaves the rest to the defaults.
        float weights[3];
    };
    const Case cases[] = {
        {"two blends", {kBlends, kBlends, kFixed}, {0.5f, 0.5f, 0.0f}},
        {"a blend after a pass-through", {kPasses, kBlends, kFixed}, {0.4f, 0.6f, 0.0f}},
        {"a silent mixer first", {kSilent, kBlends, kBlends}, {0.5f, 0.25f, 0.25f}},
        {"an input of another kind after a blend", {kBlends, kFixed, kBlends}, {0.3f, 0.3f, 0.2f}},
    };
    PlayableEvaluationOutput* single = CreatePlayableEvaluationOutput(values, false, false, false, heap);
    PlayableEvaluationOutput* expected = CreatePlayableEvaluationOutput(values, false, false, false, heap);
    ValueArrayWeights* weights = CreateValueArrayWeights(values, heap);
    float next = 1.0f;
    // Steps through 2.25, 3.5, 4.75 and so on across all the cases, so no two inputs share a
    // number. Passing false leaves the second value unwritten.
    auto fixed = [&](bool both) {
        next += 1.25f;
        return Make<FixedValues>(std::vector<float>{next, both ? -next : kUnwritten});
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WeightedInputs inputs;
        for (int k = 0; k < 3; ++k)
        {
            AnimationPlayable* source = nullptr;
            switch (c.inputs[k])
            {
            // In the first case the first such mixer has 2.25 and 3.5: value 0 is 0.3·2.25 +
            // 0.45·3.5 + 0.25·10 = 4.75, value 1 is 0.45·-3.5 + 0.55·20 = 9.425. The outer weight
            // applies to these finished numbers, with the inner defaults already in.
            case kBlends: source = Tree(Make<AnimationMixerPlayable>(), {{fixed(false), 0.3f}, {fixed(true), 0.45f}}); break;
            // The input of weight 0 would write both values and the one passed through writes only
            // the first, so a second value marked by this mixer would come from the wrong input.
            case kPasses: source = Tree(Make<AnimationMixerPlayable>(), {{fixed(true), 0.0f}, {fixed(false), 1.0f}}); break;
            // Writes nothing although it has weight in the outer mixer, so its share of a value
            // that others write must go to the default.
            case kSilent: source = Tree(Make<AnimationMixerPlayable>(), {{fixed(true), 0.0f}}); break;
            case kFixed: source = fixed(true); break;
            }
            inputs[k] = {source, c.weights[k]};
        }
        // No bindings, as there are no clips in these trees. The inner mixers are allocated with
        // the outer one.
        AnimationMixerPlayable* mixer = AllocatedMixer(inputs, nullptr, constant);
        ClearValueArrayMask(*expected->m_ValuesMask);
        // The steps of ExpectedBlend with inputs of weight 0 left out, so that they cannot mark a
        // value as written either.
        for (const auto& [source, w] : inputs)
            if (w > 0.0f)
            {
                source->Evaluate(constant, input, *single);
                AccumulateValueArray(*expected->m_Values, *weights, *expected->m_ValuesMask, *single->m_Values,
                                     *single->m_ValuesMask, w);
            }
        FinishValueArrayBlend(*expected->m_Values, *expected->m_ValuesMask, *weights, constant.defaults);
        // Twice: the kept records of one evaluation must not reach the next.
        for (int evaluation = 0; evaluation < 2; ++evaluation)
        {
            mixer->Evaluate(constant, input, *output);
            for (uint32_t f = 0; f < 2; ++f)
            {
                // The silent mixer and the unwritten second values make the marks worth checking
                // before the numbers: a mark too many would stop the test here.
                ASSERT_EQ(Written(static_cast<int>(f)), expected->m_ValuesMask->m_FloatValues[f]) << f;
                if (Written(static_cast<int>(f)) != 0)
                {
                    EXPECT_EQ(std::bit_cast<uint32_t>(Value(static_cast<int>(f))),
                              std::bit_cast<uint32_t>(expected->m_Values->m_FloatValues[f]))
                        << f;
                }
            }
        }
    }
    DestroyValueArrayWeights(weights, heap);
    DestroyPlayableEvaluationOutput(expected, heap);
    DestroyPlayableEvaluationOutput(single, heap);
}

// Each advance is the frame's step of 0.25 times the speed. Two prepares of frame 5 give 0.25,
// frames 5 and 6 at speed 2 give 2·0.25 + 2·0.25 = 1, and play state 0 gives 0. The clip has no
// asset and is not allocated; its time does not depend on either.
TEST_F(AnimationPlayables, ClipTimeAdvancesOncePerFrameWhilePlaying)
{
    struct Case
    {
        const char* what;
        int32_t playState;
        float speed;
        // Frame id of the second prepare; the first is 5, so 5 repeats the frame and 6 is a new
        // one.
        int32_t secondFrameID;
        float time;
    };
    const Case cases[] = {
        {"two prepares of one frame id advance once", 1, 1.0f, 5, 0.25f},
        {"a new frame id advances again, by the speed", 1, 2.0f, 6, 1.0f},
        {"play state 0 keeps the time", 0, 1.0f, 6, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* clip = Make<AnimationClipPlayable>();
        roots.push_back(clip);
        clip->SetPlayState(c.playState);
        clip->m_Speed = c.speed;
        PlayableFrameData frame;
        frame.frameID = 5;
        frame.previousTime = 1.0;
        frame.time = 1.25;
        clip->PrepareFrame(frame);
        // Only the id changes and both times stay, so it is the id alone that decides whether the
        // clip moves again.
        frame.frameID = c.secondFrameID;
        clip->PrepareFrame(frame);
        EXPECT_FLOAT_EQ(static_cast<float>(clip->GetTime()), c.time);
    }
}
// The events are collected through a mixer holding the clip, without evaluating or allocating the
// tree. Weight or the flags can bring about a record: the first and second case share their flags
// and differ in weight, while the third reports at weight 0.
TEST_F(AnimationPlayables, ClipsWithEventsReportThemByWeightAndStateMessage)
{
    struct Case
    {
        const char* what;
        int32_t flags;
        float weight;
        float time; // seconds into the 2-second clip
        bool reported;
        // Start of the reported window. In the third case it lies just below 0, so that an event
        // at exactly 0 comes after it and still falls inside a window that ends at 0.
        float previous; // clip time, as reported
    };
    const Case cases[] = {
        {"weight 0 and no message: nothing", 0x80, 0.0f, 0.5f, false, 0.0f},
        {"a weighted clip reports its window", 0x80, 0.5f, 0.5f, true, 0.0f},
        {"entering at time 0 reports the events at 0", 0x19, 0.0f, 0.0f, true, -1.0e-6f},
    };
    AnimationClip* asset = NewClip("events");
    AnimationEvent event;
    event.time = 0.0f;
    event.functionName = "Step";
    asset->AddEvent(event);
    ClipMotionConstant motion = BlankClipMotionConstant();
    motion.stopTime = 2.0f;
    // The clip has no curves at all; its events and its length of 2 seconds are enough for the
    // report.
    const dynamic_array<uint8_t> blob = WriteClipMotionConstant(motion, ClipCurvesSource{}, {});
    ASSERT_TRUE(asset->SetMovantoData(blob.data(), blob.size()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* clip = Make<AnimationClipPlayable>();
        // An input weight of 1 passes the weight given to the mixer on to the clip unchanged, so
        // the record must carry the case's own weight.
        auto* mixer = Tree(Make<AnimationMixerPlayable>(), {{clip, 1.0f}});
        roots.push_back(mixer);
        clip->SetClip(asset);
        clip->m_EventFlags = c.flags;
        clip->m_StateInfo.nameID = 42;
        clip->m_StateInfo.speedModifier = 2.0f;
        clip->SetTime(c.time);
        dynamic_array<AnimationEventRecord> records(kMemAnimation);
        mixer->CollectAnimationEvents(records, c.weight);
        // Stops here on a wrong count, since the checks below read the first record.
        ASSERT_EQ(records.size(), c.reported ? 1u : 0u);
        if (!c.reported)
            continue;
        EXPECT_EQ(records[0].clip, asset);
        EXPECT_FLOAT_EQ(records[0].weight, c.weight);
        EXPECT_FLOAT_EQ(records[0].previousTime, c.previous);
        EXPECT_FLOAT_EQ(records[0].time, c.time) << "a clip time, in the clip's range";
        EXPECT_EQ(records[0].state.nameID, 42u);
        // The clip's own speed is left as created, so the 2 comes from the speed modifier of the
        // state alone.
        EXPECT_FLOAT_EQ(records[0].speed, 2.0f) << "playback speed times the speed modifier";
    }
}
} // namespace animation_playable_tests
