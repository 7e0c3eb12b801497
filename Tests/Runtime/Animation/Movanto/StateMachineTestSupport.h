/*
 * Builds blend trees, state machines and controllers in memory for tests, without loading an
 * asset. The arena hands out zeroed blocks and its builder methods link them from the bottom up:
 * nodes go into trees, trees and transitions into states, and states and selectors into a machine.
 * Links between nodes, states and selectors are indices, so the order of the vectors passed in
 * decides what a number refers to. The controller fixture combines such machines with parameters,
 * default values and a clip table in one Build call. Its teardown frees what came from the
 * counting heap, while the arena releases its blocks later with the fixture's members.
 */
#pragma once
// For the blend-tree, state-machine and controller tests: constants built in place (records and
// arrays kept alive by an arena, linked through OffsetPtr), and clips of a given length.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/BlendTree.h"
#include "Runtime/Animation/Movanto/StateMachine.h"
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tools/DataWriter/AnimationBlobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// A clip table over the clips; the first withData of them get a constant of range [start, stop].
// parameterCount sizes its curve-binding map (all -1).
inline movanto::ClipBindingSet* ClipTableOf(const std::vector<AnimationClip*>& clips, size_t withData, float start, float stop,
                                           movanto::memory::Allocator& allocator, uint32_t parameterCount = 0)
{
    // The table comes from the allocator passed in, so the caller has to free it with
    // DestroyClipBindingSet and the same allocator.
    movanto::ClipBindingSet* table =
        movanto::CreateClipBindingSet(static_cast<uint32_t>(clips.size()), 0, parameterCount, allocator);
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // Clips from index withData on are still entered in the table, but without a motion
        // constant. With three clips and withData 1, only clip 0 gets the range from start to
        // stop.
        if (i < withData)
        {
            movanto::ClipMotionConstant motion = BlankClipMotionConstant();
            motion.startTime = start;
            motion.stopTime = stop;
            const dynamic_array<uint8_t> blob = WriteClipMotionConstant(motion, ClipCurvesSource{}, {});
            // A fatal ASSERT needs a function returning void; this one returns the table, so a
            // failure is recorded and the loop goes on.
            EXPECT_TRUE(clips[i]->SetMovantoData(blob.data(), blob.size()));
        }
        table->m_Clips[i].m_Clip = clips[i];
    }
    return table;
}

// Zeroed blocks that live as long as the arena; the constants point into them.
class ConstantArena
{
public:
    // No constructor or destructor runs, so T has to be a record that is valid as zero bytes and
    // owns nothing. Blocks keep their address until the arena goes, which keeps the relative
    // pointers between them valid.
    template <class T>
    T* Make(size_t count = 1)
    {
        // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 20
        // bytes become 32. A count of 0 is treated as 1, so the request is not empty.
        const size_t size = (sizeof(T) * (count == 0 ? 1 : count) + 15) / 16 * 16;
        void* block = std::aligned_alloc(16, size);
        std::memset(block, 0, size);
        m_Blocks.emplace_back(block, &std::free);
        return static_cast<T*>(block);
    }
    // count and pointer of an array record field.
    template <class T>
    void Array(uint32_t& count, movanto::OffsetPtr<T>& field, const std::vector<T>& values)
    {
        // The values are copied into an arena block, so the caller's vector may be temporary. The
        // count and the field have to belong to a record at its final address, because the stored
        // pointer is relative.
        count = static_cast<uint32_t>(values.size());
        if (values.empty())
        {
            field.Set(nullptr);
            return;
        }
        T* data = Make<T>(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            data[i] = values[i];
        field.Set(data);
    }
    // An array of relative pointers to the records.
    template <class T>
    void Pointers(uint32_t& count, movanto::OffsetPtr<movanto::OffsetPtr<T>>& field, const std::vector<T*>& records)
    {
        count = static_cast<uint32_t>(records.size());
        if (records.empty())
        {
            field.Set(nullptr);
            return;
        }
        auto* data = Make<movanto::OffsetPtr<T>>(records.size());
        // Each entry is set inside the final block, since a relative pointer is measured from the
        // place where it is stored.
        for (size_t i = 0; i < records.size(); ++i)
            data[i].Set(records[i]);
        field.Set(data);
    }

    // --- blend trees ---

    movanto::BlendNodeConstant* Leaf(uint32_t clipIndex, float durationFactor = 1.0f, float cycleOffset = 0.0f,
                                     bool mirror = false)
    {
        auto* node = Make<movanto::BlendNodeConstant>();
        // The blend type and the child fields keep the zeros of the block, so a leaf has no
        // children. The clip index refers to the clip table.
        node->m_ClipIndex = clipIndex;
        node->m_DurationFactor = durationFactor;
        node->m_CycleOffset = cycleOffset;
        node->m_Mirror = mirror ? 1 : 0;
        return node;
    }
    // Children are positions in the node list later given to Tree, not pointers. A node built with
    // children 1 and 2 therefore relies on its leaves being second and third in that list.
    movanto::BlendNodeConstant* Inner(uint32_t type, std::vector<uint32_t> children)
    {
        auto* node = Make<movanto::BlendNodeConstant>();
        node->m_BlendType = type;
        // The zeroed block would otherwise name clip 0, which is a valid clip.
        node->m_ClipIndex = movanto::kNoClip;
        Array(node->m_ChildCount, node->m_ChildIndices, children);
        return node;
    }
    movanto::BlendNodeConstant* Node1d(uint32_t parameter, std::vector<float> thresholds, std::vector<uint32_t> children)
    {
        movanto::BlendNodeConstant* node = Inner(movanto::kBlend1d, children);
        node->m_BlendParameterID = parameter;
        auto* data = Make<movanto::Blend1dData>();
        // The threshold count comes from the thresholds and the child count from the children, and
        // nothing compares them, so the caller has to pass one threshold for each child.
        Array(data->m_ChildCount, data->m_ChildThresholdArray, thresholds);
        node->m_Blend1dData.Set(data);
        return node;
    }
    // Pair vectors c[j] − c[i] and factors 1 / |c[j] − c[i]|², every other child a neighbour.
    movanto::BlendNodeConstant* Node2d(uint32_t type, uint32_t x, uint32_t y, std::vector<movanto::BlendVector2> positions,
                                       std::vector<uint32_t> children)
    {
        // Positions and children have to be parallel lists: all tables below are sized by the
        // number of positions.
        movanto::BlendNodeConstant* node = Inner(type, children);
        node->m_BlendParameterID = x;
        node->m_BlendParameterYID = y;
        auto* data = Make<movanto::Blend2dData>();
        const size_t n = positions.size();
        std::vector<float> magnitudes;
        std::vector<movanto::BlendVector2> vectors(n * n);
        std::vector<float> factors(n * n);
        std::vector<movanto::BlendNeighbourList> lists(n);
        for (size_t i = 0; i < n; ++i)
        {
            magnitudes.push_back(std::sqrt(positions[i].x * positions[i].x + positions[i].y * positions[i].y));
            for (size_t j = 0; j < n; ++j)
            {
                const movanto::BlendVector2 v{positions[j].x - positions[i].x, positions[j].y - positions[i].y};
                const float squared = v.x * v.x + v.y * v.y;
                // Row j, column i holds the vector from child i to child j. With three children, i
                // = 0 and j = 2 land in slot 6; positions (0, 0) and (3, 4) store (3, 4) there
                // with the factor 1 / 25 = 0.04.
                vectors[j * n + i] = v;
                // The diagonal and two children at the same position have distance 0. They get the
                // factor 0 instead of a division by zero.
                factors[j * n + i] = squared > 0.0f ? 1.0f / squared : 0.0f;
            }
        }
        Array(data->m_ChildPositionCount, data->m_ChildPositionArray, positions);
        Array(data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, magnitudes);
        Array(data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, vectors);
        Array(data->m_ChildPairFactorCount, data->m_ChildPairFactorArray, factors);
        auto* listRecords = Make<movanto::BlendNeighbourList>(n);
        for (size_t i = 0; i < n; ++i)
        {
            // Of three children, child 1 gets the list {0, 2}. A single child gets an empty list,
            // stored as count 0 and a null pointer.
            std::vector<uint32_t> others;
            for (size_t j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(static_cast<uint32_t>(j));
            Array(listRecords[i].m_Count, listRecords[i].m_NeighbourArray, others);
        }
        data->m_ChildNeighbourListCount = static_cast<uint32_t>(n);
        // The records were filled in place in the arena, so the field can point straight at them
        // and no further copy is made.
        data->m_ChildNeighbourListArray.Set(listRecords);
        node->m_Blend2dData.Set(data);
        return node;
    }
    movanto::BlendNodeConstant* Direct(std::vector<uint32_t> parameters, bool normalise, std::vector<uint32_t> children)
    {
        movanto::BlendNodeConstant* node = Inner(movanto::kBlendDirect, children);
        auto* data = Make<movanto::BlendDirectData>();
        // A direct blend has one parameter for each child instead of one for the node, so the
        // parameters have to follow the order of the children.
        Array(data->m_ChildCount, data->m_ChildBlendParameterArray, parameters);
        data->m_NormalizedBlendValues = normalise ? 1 : 0;
        node->m_BlendDirectData.Set(data);
        return node;
    }
    // The position in this list is the index that child lists use. The tests put the inner node
    // first and its leaves behind it.
    movanto::BlendTreeConstant* Tree(const std::vector<movanto::BlendNodeConstant*>& nodes)
    {
        auto* tree = Make<movanto::BlendTreeConstant>();
        Pointers(tree->m_NodeCount, tree->m_NodeArray, nodes);
        return tree;
    }

    // --- state machines ---

    movanto::ConditionConstant* Condition(uint32_t mode, uint32_t parameter, float threshold = 0.0f)
    {
        auto* condition = Make<movanto::ConditionConstant>();
        *condition = movanto::ConditionConstant{mode, parameter, threshold, 0};
        return condition;
    }
    // A default spec has neither a condition nor an exit time and never fires; a test has to set
    // at least one of them.
    struct TransitionSpec
    {
        uint32_t destination = 0;
        std::vector<movanto::ConditionConstant*> conditions;
        bool hasExitTime = false;
        float exitTime = 0.0f;
        float duration = 0.0f;
        float offset = 0.0f;
        uint32_t interruption = movanto::kInterruptionNone;
        bool ordered = false;
        bool toSelf = false;
        bool fixedDuration = false;
    };
    movanto::TransitionConstant* Transition(const TransitionSpec& spec)
    {
        auto* transition = Make<movanto::TransitionConstant>();
        // Only pointers to the conditions are stored, so one spec can be turned into several
        // transitions that share the same condition records.
        Pointers(transition->m_ConditionCount, transition->m_ConditionArray, spec.conditions);
        // The destination is a state index, or kSelectorStateBase plus the index of a selector in
        // the same machine.
        transition->m_DestinationState = spec.destination;
        transition->m_TransitionDuration = spec.duration;
        transition->m_TransitionOffset = spec.offset;
        transition->m_ExitTime = spec.exitTime;
        transition->m_HasExitTime = spec.hasExitTime ? 1 : 0;
        transition->m_HasFixedDuration = spec.fixedDuration ? 1 : 0;
        transition->m_InterruptionSource = spec.interruption;
        transition->m_OrderedInterruption = spec.ordered ? 1 : 0;
        transition->m_CanTransitionToSelf = spec.toSelf ? 1 : 0;
        return transition;
    }
    // trees: one per motion set (null: no motion in that set).
    movanto::StateConstant* State(uint32_t id, std::vector<movanto::BlendTreeConstant*> trees,
                                  std::vector<movanto::TransitionConstant*> transitions = {}, float speed = 1.0f)
    {
        auto* state = Make<movanto::StateConstant>();
        Pointers(state->m_TransitionCount, state->m_TransitionArray, transitions);
        std::vector<int32_t> indices;
        std::vector<movanto::BlendTreeConstant*> present;
        for (movanto::BlendTreeConstant* tree : trees)
        {
            // Missing trees are left out of the tree array and marked -1 in the index array. The
            // trees {null, t} give the indices {-1, 0} and one stored tree, so the index array
            // keeps one entry for each motion set.
            indices.push_back(tree != nullptr ? static_cast<int32_t>(present.size()) : -1);
            if (tree != nullptr)
                present.push_back(tree);
        }
        Array(state->m_BlendTreeIndexCount, state->m_BlendTreeIndexArray, indices);
        Pointers(state->m_BlendTreeCount, state->m_BlendTreeArray, present);
        state->m_NameID = id;
        // Three separate ids let a test tell which one a lookup matched: state 30 has name 30,
        // path 1030 and full path 2030. Ids below 1000 keep the three ranges apart.
        state->m_PathID = id + 1000;
        state->m_FullPathID = id + 2000;
        state->m_Speed = speed;
        state->m_CurvesOnly = 1;
        return state;
    }
    movanto::SelectorStateConstant* Selector(bool entry, uint32_t fullPathID,
                                             std::vector<std::pair<uint32_t, std::vector<movanto::ConditionConstant*>>> choices)
    {
        auto* selector = Make<movanto::SelectorStateConstant>();
        std::vector<movanto::SelectorTransitionConstant*> transitions;
        // The choices keep their order in the array. A choice may come with an empty condition
        // list, which is stored as count 0.
        for (auto& [destination, conditions] : choices)
        {
            auto* transition = Make<movanto::SelectorTransitionConstant>();
            transition->m_Destination = destination;
            Pointers(transition->m_ConditionCount, transition->m_ConditionArray, conditions);
            transitions.push_back(transition);
        }
        Pointers(selector->m_TransitionCount, selector->m_TransitionArray, transitions);
        selector->m_FullPathID = fullPathID;
        selector->m_IsEntry = entry ? 1 : 0;
        return selector;
    }
    movanto::StateMachineConstant* Machine(std::vector<movanto::StateConstant*> states, uint32_t motionSets,
                                           std::vector<movanto::TransitionConstant*> anyState = {},
                                           std::vector<movanto::SelectorStateConstant*> selectors = {})
    {
        auto* machine = Make<movanto::StateMachineConstant>();
        Pointers(machine->m_StateCount, machine->m_StateArray, states);
        Pointers(machine->m_AnyStateTransitionCount, machine->m_AnyStateTransitionArray, anyState);
        Pointers(machine->m_SelectorStateCount, machine->m_SelectorStateArray, selectors);
        // The first state passed in is the default one. The number of motion sets is not derived
        // from the states, so it has to match the number of trees each state was built with.
        machine->m_DefaultState = 0;
        machine->m_MotionSetCount = motionSets;
        return machine;
    }

private:
    // The vector owns the blocks through free. When it grows, only these owners move; the blocks
    // and the pointers into them stay.
    std::vector<std::unique_ptr<void, decltype(&std::free)>> m_Blocks;
};

// A controller asset over the layers and machines a test builds, with its parameters, their
// defaults and a clip table of three one-second clips; the playable comes from the counting heap
// and everything is freed (and counted) at the end.
class AnimatorControllerFixture : public AnimationFixture
{
protected:
    // The constant below points into this vector, so it must not be resized after Build.
    std::vector<movanto::ValueDescription> descriptions;
    movanto::ValueArrayConstant values{};
    movanto::ValueArray* defaults = nullptr;
    movanto::ClipBindingSet* clips = nullptr;
    CountingAllocator heap;
    ConstantArena arena;
    RuntimeAnimatorController controller{kMemAnimation, kCreateObjectDefault};
    movanto::ControllerConstant* constant = nullptr;
    AnimatorControllerPlayable* playable = nullptr;

    // The curve-binding map of the clip table has one entry (-1) per parameter.
    void Build(std::vector<movanto::ValueDescription> parameters, const std::vector<movanto::LayerConstant*>& layers,
               const std::vector<movanto::StateMachineConstant*>& machines, int32_t instanceID)
    {
        // The vector is moved into the member before its address is taken, and the descriptions
        // are set before the value array is created from them. Another order would leave a pointer
        // to the argument or an array of the wrong size.
        descriptions = std::move(parameters);
        values.m_Count = static_cast<uint32_t>(descriptions.size());
        values.m_Descriptions.Set(descriptions.data());
        defaults = movanto::CreateValueArray(values, heap);
        clips = ClipTableOf({NewClip("a"), NewClip("b"), NewClip("c")}, 3, 0.0f, 1.0f, heap, values.m_Count);
        constant = arena.Make<movanto::ControllerConstant>();
        arena.Pointers(constant->m_LayerCount, constant->m_LayerArray, layers);
        arena.Pointers(constant->m_StateMachineCount, constant->m_StateMachineArray, machines);
        // The constant points at members of the fixture here, not at arena blocks, so it must not
        // be used after the fixture is gone.
        constant->m_Values.Set(&values);
        constant->m_DefaultValues.Set(defaults);
        controller.SetInstanceID(instanceID);
        controller.SetConstant(constant);
        controller.SetBindings(clips);
        // Build only creates the playable; attaching the controller to it is left to the test.
        playable = AnimationPlayable::Create<AnimatorControllerPlayable>(heap);
    }
    void TearDown() override
    {
        // The playable goes first because it works on the table and the defaults. Behaviours are
        // destroyed before the tree, while the playable still exists. A test that never called
        // Build has no playable to destroy.
        if (playable != nullptr)
        {
            playable->DestroyStateMachineBehaviours();
            playable->DestroyTree(heap);
        }
        movanto::DestroyClipBindingSet(clips, heap);
        movanto::DestroyValueArray(defaults, heap);
        // The count is taken after everything from this heap is freed. Arena blocks come from
        // aligned_alloc and do not appear in it.
        EXPECT_EQ(heap.Live(), 0);
        AnimationFixture::TearDown();
    }
    movanto::BlendTreeConstant* OneClip(uint32_t clip) { return arena.Tree({arena.Leaf(clip)}); }
    movanto::LayerConstant* NewLayer(uint32_t machine, uint32_t motionSet, float weight)
    {
        auto* layer = arena.Make<movanto::LayerConstant>();
        // Machine and motion set are indices, the machine's into the list given to Build, so two
        // layers can run the same machine with different motion sets.
        layer->m_StateMachineIndex = machine;
        layer->m_MotionSetIndex = motionSet;
        layer->m_DefaultWeight = weight;
        layer->m_BodyMask = movanto::FullHumanPoseMask();
        return layer;
    }
};
