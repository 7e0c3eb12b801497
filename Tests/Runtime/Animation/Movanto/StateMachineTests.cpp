// State machines: the records and their sizes, state time and leaves on the clip playables,
// exit times and conditions, and whole evaluations: transitions with duration 0, interruption
// source 0, selector chains, triggers seen by two layers, go-to requests and single-leaf machines.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Runtime/Animation/Movanto/StateMachine.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/StateMachineTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace movanto;

namespace state_machine_tests
{
// Parameters are found by id through the descriptions, so the numbers only have to differ. The
// tests use 999 as an id that no description has.
constexpr uint32_t kSpeed = 301, kFlag = 302, kTrigger = 303, kCount = 304, kCycle = 305, kMirror = 306, kWeight = 307;

// A sender without behaviours whose readiness a test can switch; it starts as not ready.
class NotReadySender final : public IStateMachineBehaviourSender
{
public:
    bool IsReady() const override { return ready; }
    bool HasStateMachineBehaviours() const override { return false; }
    const dynamic_array<int32_t>& GetStateMachineBehaviours() const override { return none; }
    bool GetBehaviourLookup(uint32_t, int32_t, const int32_t**, uint32_t*) const override { return false; }
    bool ready = false;
    // The list is returned by reference, so it has to be a member that lives as long as the
    // sender.
    dynamic_array<int32_t> none{kMemAnimation};
};

// Parameters, a clip table of three one-second clips, and the per-animator records of machines.
class StateMachines : public AnimationFixture
{
protected:
    // The last number is the slot in the array of the parameter's type. Speed, cycle and weight
    // are floats 0, 1 and 2. A trigger is stored with the bools, so flag, trigger and mirror are
    // bools 0, 1 and 2; the tests write to these slots directly.
    ValueDescription descriptions[7] = {{kSpeed, 0, kFloatType, 0}, {kFlag, 0, kBoolType, 0}, {kTrigger, 0, kTriggerType, 1},
                                        {kCount, 0, kIntType, 0},   {kCycle, 0, kFloatType, 1}, {kMirror, 0, kBoolType, 2},
                                        {kWeight, 0, kFloatType, 2}};
    ValueArrayConstant values{};
    ValueArray* parameters = nullptr;
    ClipBindingSet* clips = nullptr;
    // One mark for each bool slot, shared by all machines of a test. Nothing in the fixture clears
    // it, but each test gets a new fixture and starts from zeros.
    uint8_t triggerConsumed[3] = {};
    CountingAllocator heap;
    ConstantArena arena;

    // The records of one machine as the controller playable makes them.
    struct Run
    {
        const StateMachineConstant* constant = nullptr;
        StateMachineMemory* memory = nullptr;
        StateMachineWorkspace* workspace = nullptr;
        StateMachineOutput* output = nullptr;
        std::vector<AnimationMixerPlayable*> mixers;
        std::vector<float> weights;
        // The evaluation input points at this request and at the weights above, so a Run must stay
        // at its address once it is started.
        GotoStateRequest request{};
        StateMachineInput input{};
    };
    // Held by pointer because Start returns a reference: a later Start may grow the vector, and
    // the earlier Run must not move.
    std::vector<std::unique_ptr<Run>> runs;

    void SetUp() override
    {
        AnimationFixture::SetUp();
        values.m_Count = 7;
        values.m_Descriptions.Set(descriptions);
        parameters = CreateValueArray(values, heap);
        clips = ClipTableOf({NewClip("a"), NewClip("b"), NewClip("c")}, 3, 0.0f, 1.0f, heap);
    }
    void TearDown() override
    {
        // Mixers are released and destroyed first, since the clip playables below them refer to
        // the state memory. Output, workspace and memory follow, and the shared clip table and
        // parameters go last, after every run that reads them.
        for (auto& run : runs)
        {
            for (AnimationMixerPlayable* mixer : run->mixers)
            {
                ReleaseTree(mixer);
                mixer->DestroyTree(heap);
            }
            DestroyStateMachineOutput(run->output, heap);
            DestroyStateMachineWorkspace(run->workspace, heap);
            DestroyStateMachineMemory(run->memory, heap);
        }
        runs.clear();
        DestroyClipBindingSet(clips, heap);
        DestroyValueArray(parameters, heap);
        EXPECT_EQ(heap.Live(), 0);
        AnimationFixture::TearDown();
    }

    // Keeps the address of the constant, so it has to outlive the run; the tests build it in the
    // arena. Each call adds a run with its own memory, workspace, output and mixers, while
    // parameters, clips and trigger marks are shared.
    Run& Start(const StateMachineConstant& constant, float deltaTime = 0.1f)
    {
        runs.push_back(std::make_unique<Run>());
        Run& run = *runs.back();
        run.constant = &constant;
        run.memory = CreateStateMachineMemory(constant, heap);
        // The workspace is sized for the largest tree of this machine, so it must not be used with
        // a constant that has larger trees.
        run.workspace = CreateStateMachineWorkspace(constant, LargestBlendTree(constant), heap);
        run.workspace->m_ValueConstant = &values;
        run.workspace->m_TriggerConsumed = triggerConsumed;
        run.output = CreateStateMachineOutput(heap);
        for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
        {
            // Two empty slots: the current and the next state.
            auto* mixer = AnimationPlayable::Create<AnimationMixerPlayable>(heap);
            Playable::Connect(nullptr, mixer, 0, -1);
            Playable::Connect(nullptr, mixer, 0, -1);
            run.mixers.push_back(mixer);
            run.weights.push_back(1.0f);
        }
        // The address is taken after the loop because push_back may move the array. Adding a mixer
        // later would leave the output with a stale pointer.
        run.output->m_MotionSetMixers = run.mixers.data();
        StateMachineInput& input = run.input;
        input.m_DeltaTime = deltaTime;
        input.m_ClipTable = clips;
        input.m_SpeedFactor = 1.0f;
        input.m_Values = parameters;
        input.m_MotionSetWeights = run.weights.data();
        input.m_GotoRequest = &run.request;
        input.m_UpdateKind = 2;
        input.m_Allocator = &heap;
        return run;
    }
    // Runs one evaluation. Parameters, the request and the trigger marks are not reset here, so a
    // test has to change them between steps itself.
    void Step(Run& run) { EvaluateStateMachine(*run.constant, run.input, *run.output, *run.memory, *run.workspace); }

    BlendTreeConstant* OneClip(uint32_t clip) { return arena.Tree({arena.Leaf(clip)}); }
    // A transition to a state on a bool parameter.
    ConstantArena::TransitionSpec OnBool(uint32_t destination, uint32_t parameter, float duration,
                                         uint32_t interruption = kInterruptionNone)
    {
        // Fields not set here keep the defaults of the spec: no exit time, no offset and a
        // duration that is not fixed.
        ConstantArena::TransitionSpec spec;
        spec.destination = destination;
        spec.conditions = {arena.Condition(kConditionIf, parameter)};
        spec.duration = duration;
        spec.interruption = interruption;
        return spec;
    }
    // The clip playable at input k of the state mixer at a port of motion set j.
    AnimationClipPlayable* ClipAt(Run& run, uint32_t j, int32_t port, int32_t k)
    {
        AnimationPlayable* state = run.mixers[j]->GetAnimationInput(port);
        // Gives null both for an empty port and for an input that is not a clip playable, so
        // callers check the result before they read from it.
        return state != nullptr ? dynamic_cast<AnimationClipPlayable*>(state->GetAnimationInput(k)) : nullptr;
    }
};

TEST_F(StateMachines, ExitTimesFireAcrossTheirWindowWithTheOvershoot)
{
    struct Case
    {
        const char* what;
        float exitTime, previous, current;
        bool fired;
        float remainder;
    };
    // Times are in cycles, and the window excludes the previous time and includes the current one,
    // so two neighbouring steps cannot both fire at the same moment. From 1.9 to 2.1, exit time
    // 0.95 was passed at 1.95, which leaves 0.15; exit time 0.05 was passed at 2.05, which leaves
    // 0.05. Exit times below 1 repeat in each cycle, while 1.5 is passed a single time.
    const Case cases[] = {
        {"inside one cycle", 0.75f, 0.7f, 0.8f, true, 0.05f},
        {"after the wrap, late exit", 0.95f, 1.9f, 2.1f, true, 0.15f},
        {"after the wrap, early exit", 0.05f, 1.9f, 2.1f, true, 0.05f},
        {"equal to the current time fires", 0.8f, 0.7f, 0.8f, true, 0.0f},
        {"equal to the previous time does not", 0.7f, 0.7f, 0.8f, false, 0.0f},
        {"exit time 0 fires at a whole number", 0.0f, 0.9f, 1.1f, true, 0.1f},
        {"exit time 0 inside a cycle does not", 0.0f, 0.2f, 0.4f, false, 0.0f},
        {"exit time 1.5 fires once when passed", 1.5f, 1.4f, 1.6f, true, 0.1f},
        {"exit time 1.5 never again", 1.5f, 2.4f, 2.6f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ConstantArena::TransitionSpec spec;
        spec.hasExitTime = true;
        spec.exitTime = c.exitTime;
        // The spec has no conditions, so the exit time alone decides.
        const TransitionResult result = EvaluateTransition(*arena.Transition(spec), c.previous, c.current, &values, parameters);
        EXPECT_EQ(result.fired, c.fired);
        EXPECT_NEAR(result.remainder, c.remainder, 1e-5f);
    }
    // Without exit time and conditions a transition never fires; with exit time only, at it.
    EXPECT_FALSE(EvaluateTransition(*arena.Transition({}), 0.0f, 5.0f, &values, parameters).fired);
}

TEST_F(StateMachines, ConditionsHoldByModeAndParameterType)
{
    // These are the slots of speed, flag, trigger and count. The trigger is written as 0 to show
    // that it is tested like a bool.
    parameters->m_FloatValues[0] = 2.0f;
    parameters->m_BoolValues[0] = 1;
    parameters->m_BoolValues[1] = 0;
    parameters->m_IntValues[0] = 3;
    struct Case
    {
        uint32_t mode, parameter;
        float threshold;
        bool holds;
    };
    // A mode that does not suit the parameter's type makes the condition false rather than
    // converting the value: Equals on a float fails even for 2.0 against 2.0, and so do Greater on
    // a bool and If on an int. Ints are compared with the float threshold, so 3 is greater than
    // 2.5. Modes 0 and 5 and the unknown id 999 are false too.
    const Case cases[] = {
        {kConditionIf, kFlag, 0, true},          {kConditionIfNot, kFlag, 0, false},      {kConditionIf, kTrigger, 0, false},
        {kConditionIfNot, kTrigger, 0, true},    {kConditionGreater, kSpeed, 1.5f, true}, {kConditionLess, kSpeed, 1.5f, false},
        {kConditionGreater, kCount, 2.5f, true}, {kConditionEquals, kCount, 3.0f, true},  {kConditionNotEqual, kCount, 3.0f, false},
        {kConditionEquals, kSpeed, 2.0f, false}, {kConditionGreater, kFlag, 0.5f, false}, {kConditionIf, kCount, 0, false},
        {5, kSpeed, 0, false},                   {0, kFlag, 0, false},                    {kConditionIf, 999, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateCondition(*arena.Condition(c.mode, c.parameter, c.threshold), &values, parameters), c.holds)
            << "mode " << c.mode << " on parameter " << c.parameter;
}

TEST_F(StateMachines, RecordsAreSizedByTheLargestBlendTree)
{
    // Two motion sets without any tree still get a record for each set, with room for no leaf at
    // all.
    const StateMachineConstant* noTrees = arena.Machine({arena.State(1, {nullptr, nullptr}), arena.State(2, {nullptr, nullptr})}, 2);
    EXPECT_EQ(LargestBlendTree(*noTrees), 0u);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*noTrees, LargestBlendTree(*noTrees), heap);
    ASSERT_EQ(workspace->m_BlendRecords->m_MotionSetCount, 2u);
    EXPECT_EQ(workspace->m_BlendRecords->m_Outputs[1]->m_Capacity, 0u);
    EXPECT_EQ(workspace->m_BlendRecords->m_Workspaces[1]->m_Capacity, 0u);
    DestroyStateMachineWorkspace(workspace, heap);

    // The size counts all nodes of a tree, not only its leaves: the second state has one blend
    // node and two leaves, which gives 3 against 1 for the first state.
    const StateMachineConstant* mixed = arena.Machine(
        {arena.State(1, {OneClip(0)}), arena.State(2, {arena.Tree({arena.Node1d(kSpeed, {0, 1}, {1, 2}), arena.Leaf(0), arena.Leaf(1)})})},
        1);
    EXPECT_EQ(LargestBlendTree(*mixed), 3u);

    // With no motion sets there is nothing to allocate for each set, so those arrays are null
    // while the records around them still exist.
    const StateMachineConstant* noSets = arena.Machine({arena.State(1, {})}, 0);
    workspace = CreateStateMachineWorkspace(*noSets, 0, heap);
    EXPECT_EQ(workspace->m_BlendRecords->m_Inputs, nullptr);
    StateMachineMemory* memory = CreateStateMachineMemory(*noSets, heap);
    EXPECT_TRUE(memory->m_MotionSetAutoWeightArray.IsNull());
    // New memory starts with transition type 1; the selector test further down sees bits added to
    // that value.
    EXPECT_EQ(memory->m_TransitionType, 1);
    DestroyStateMachineMemory(memory, heap);
    DestroyStateMachineWorkspace(workspace, heap);
    StateMachineOutput* output = CreateStateMachineOutput(heap);
    EXPECT_EQ(output->m_CurrentStateMask, kStateNoMessage);
    DestroyStateMachineOutput(output, heap);
    // The three destroy functions accept null, and the live count checked in teardown shows that
    // these calls leave the heap balanced.
    DestroyStateMachineWorkspace(nullptr, heap);
    DestroyStateMachineOutput(nullptr, heap);
    DestroyMotionSetBlendRecords(nullptr, heap);
}

TEST_F(StateMachines, StateTimeFollowsSpeedAndParameters)
{
    struct Case
    {
        const char* what;
        float speed;
        uint32_t speedParameter;
        float parameterValue;
        bool mirrored;
        float duration;      // seconds per normalized unit
        float time;          // after one 0.1 s step
        float modifier;
        float cycleOffset;   // of the clip playable
        bool clipMirror;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The state duration is the clip length divided by the size of speed times parameter, and a
    // step adds 0.1 / duration. Speed 0 gives 1 / 0 = infinity and a step of 0. Parameter value 2
    // gives a duration of 0.5 and a step of 0.1 / 0.5 = 0.2.
    const Case cases[] = {
        {"speed 0: infinite duration, time stays", 0.0f, 0, 0, false, inf, 0.0f, 1.0f, 0.0f, false},
        {"speed parameter 2 runs twice as fast", 1.0f, kSpeed, 2.0f, false, 0.5f, 0.2f, 2.0f, 0.0f, false},
        {"a negative speed counts by its size", -1.0f, 0, 0, false, 1.0f, 0.1f, 1.0f, 0.0f, false},
        {"mirrored: half a cycle on, mirror flipped", 1.0f, 0, 0, true, 1.0f, 0.1f, 1.0f, 0.5f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        parameters->m_FloatValues[0] = c.parameterValue;
        StateConstant* state = arena.State(1, {OneClip(0)}, {}, c.speed);
        // Id 0 stands for no speed parameter: those cases store the value 0 in the speed slot and
        // still expect a modifier of 1.
        state->m_SpeedParamID = c.speedParameter;
        state->m_Mirror = c.mirrored ? 1 : 0;
        // Each case starts its own run, so the time begins at 0 again; the earlier runs stay until
        // teardown.
        Run& run = Start(*arena.Machine({state}, 1));
        Step(run);
        EXPECT_FLOAT_EQ(run.memory->m_CurrentStateDuration, c.duration);
        EXPECT_NEAR(run.memory->m_CurrentStatePreviousTime, c.time, 1e-6f);
        EXPECT_FLOAT_EQ(run.memory->m_CurrentStateSpeedModifier, c.modifier);
        AnimationClipPlayable* clip = ClipAt(run, 0, kCurrentStatePort, 0);
        ASSERT_NE(clip, nullptr);
        EXPECT_FLOAT_EQ(clip->m_CycleOffsetExtra, c.cycleOffset);
        EXPECT_EQ(clip->m_Mirror, c.clipMirror);
        // The state time is in cycles and the clip time in seconds. The two can be compared
        // directly because the clip lasts one second.
        EXPECT_NEAR(clip->m_Time, c.time, 1e-6f) << "a one-second clip";
        EXPECT_EQ(clip->m_StateInfo.nameID, 1u);
        EXPECT_EQ(clip->m_StateMemory, run.memory);
        EXPECT_FLOAT_EQ(run.mixers[0]->GetAnimationInput(0)->GetInputWeight(0), 1.0f);
    }
}

// Leaves kept from one evaluation to the next must give what running the trees gives: the same
// machine is stepped with kept leaves and without (its cache off) through parameter and clip
// table changes, in the middle of a cross-fade so that both ports keep leaves of their own. In
// the second machine the next state's tree reads a parameter that does not exist: its node keeps
// what the shared tree workspace holds from the state evaluated before it.
TEST_F(StateMachines, KeptBlendTreeLeavesGiveWhatTheTreesGive)
{
    // The same number of clips with a range of 0 to 2 seconds: swapping the table changes
    // durations while the parameters stay equal, so leaves kept by parameter values alone would be
    // out of date.
    ClipBindingSet* longer = ClipTableOf({NewClip("d"), NewClip("e"), NewClip("f")}, 3, 0.0f, 2.0f, heap);
    struct Frame
    {
        const char* what;
        float speed, weight, cycle;
        bool longerClips;
    };
    // Mostly one input changes from a frame to the next, so a failure names the change that was
    // missed. Frames that change nothing are there to let the kept leaves be used.
    const Frame frames[] = {
        {"first", 0.25f, 0.3f, 0.0f, false},
        {"nothing changed", 0.25f, 0.3f, 0.0f, false},
        {"the current state's parameter", 0.75f, 0.3f, 0.0f, false},
        {"the next state's parameter", 0.75f, 0.9f, 0.0f, false},
        {"a parameter no tree reads", 0.75f, 0.9f, 0.4f, false},
        {"longer clips, same parameters", 0.75f, 0.9f, 0.4f, true},
        {"back", 0.25f, 0.3f, 0.4f, false},
        {"nothing changed again", 0.25f, 0.3f, 0.4f, false},
    };
    ConstantArena::TransitionSpec fade;
    fade.destination = 1;
    fade.conditions = {arena.Condition(kConditionIf, kFlag)};
    // The eight steps of 0.1 s stay far inside this fade, so both ports are filled in all frames.
    fade.duration = 100.0f;
    // The factor 2 on the second leaf gives the two leaves different lengths, so a wrong blend
    // weight shows up in the state duration as well as in the input weights.
    BlendTreeConstant* current = arena.Tree({arena.Node1d(kSpeed, {0, 1}, {1, 2}), arena.Leaf(0), arena.Leaf(1, 2.0f)});
    BlendTreeConstant* nextPlain =
        arena.Tree({arena.Node1d(kWeight, {0, 0.5f, 1}, {1, 2, 3}), arena.Leaf(0), arena.Leaf(1), arena.Leaf(2, 0.5f)});
    BlendTreeConstant* nextMissing = arena.Tree({arena.Node1d(999, {0, 1}, {1, 2}), arena.Leaf(2), arena.Leaf(0)});
    for (BlendTreeConstant* next : {nextPlain, nextMissing})
    {
        SCOPED_TRACE(next == nextPlain ? "every tree reads its parameters" : "a tree reads a missing parameter");
        const StateMachineConstant* machine =
            arena.Machine({arena.State(1, {current}, {arena.Transition(fade)}), arena.State(2, {next}, {}, 0.5f)}, 1);
        // Both runs use the same constant, parameters and clips but have their own memory,
        // workspace and mixers, so the cache is the only difference between them.
        Run& kept = Start(*machine);
        Run& run = Start(*machine);
        ASSERT_NE(run.workspace->m_LeafCache, nullptr);
        // Has to be set before the first step; otherwise this run would start out with kept leaves
        // as well.
        run.workspace->m_LeafCache->m_Disabled = 1;
        // The flag starts the cross-fade in the first frame.
        parameters->m_BoolValues[0] = 1;
        std::vector<float> currentWeights, nextWeights;
        for (const Frame& frame : frames)
        {
            SCOPED_TRACE(frame.what);
            parameters->m_FloatValues[0] = frame.speed;
            parameters->m_FloatValues[1] = frame.cycle;
            parameters->m_FloatValues[2] = frame.weight;
            // Both runs are stepped before the parameters change again, so they see the same
            // input.
            for (Run* r : {&kept, &run})
            {
                r->input.m_ClipTable = frame.longerClips ? longer : clips;
                Step(*r);
            }
            // Outside a transition the next port would be of no use for the comparisons below, so
            // the test stops here.
            ASSERT_EQ(kept.memory->m_InTransition, 1);
            currentWeights.push_back(run.mixers[0]->GetAnimationInput(kCurrentStatePort)->GetInputWeight(0));
            nextWeights.push_back(run.mixers[0]->GetAnimationInput(kNextStatePort)->GetInputWeight(0));
            // Compared for equality and not with a tolerance: kept leaves have to give the very
            // same floats as running the trees.
            EXPECT_EQ(kept.memory->m_CurrentStateDuration, run.memory->m_CurrentStateDuration);
            EXPECT_EQ(kept.memory->m_NextStateDuration, run.memory->m_NextStateDuration);
            EXPECT_EQ(kept.memory->m_CurrentStatePreviousTime, run.memory->m_CurrentStatePreviousTime);
            EXPECT_EQ(kept.memory->m_NextStatePreviousTime, run.memory->m_NextStatePreviousTime);
            for (int32_t port : {kCurrentStatePort, kNextStatePort})
            {
                AnimationPlayable* keptMixer = kept.mixers[0]->GetAnimationInput(port);
                AnimationPlayable* runMixer = run.mixers[0]->GetAnimationInput(port);
                ASSERT_NE(keptMixer, nullptr);
                // The loop reads input k of both mixers, so a different count has to end the test
                // before that.
                ASSERT_EQ(keptMixer->InputCount(), runMixer->InputCount());
                for (int32_t k = 0; k < runMixer->InputCount(); ++k)
                {
                    SCOPED_TRACE(testing::Message() << "port " << port << ", input " << k);
                    EXPECT_EQ(keptMixer->GetInputWeight(k), runMixer->GetInputWeight(k));
                    EXPECT_EQ(ClipAt(kept, 0, port, k)->m_PlaybackSpeed, ClipAt(run, 0, port, k)->m_PlaybackSpeed);
                    EXPECT_EQ(ClipAt(kept, 0, port, k)->m_Time, ClipAt(run, 0, port, k)->m_Time);
                }
            }
        }
        // The frames compare something only if their parameters moved the weights.
        EXPECT_NE(currentWeights[1], currentWeights[2]);
        // Entries are frame indices. A tree with its own parameter reacts between frames 2 and 3,
        // when the weight goes from 0.3 to 0.9. The tree with the unknown id reacts between frames
        // 1 and 2, when the current state's speed goes from 0.25 to 0.75.
        if (next == nextPlain)
            EXPECT_NE(nextWeights[2], nextWeights[3]);
        else
            EXPECT_NE(nextWeights[1], nextWeights[2]) << "the missing parameter's node keeps the current state's weights";
    }
    // This table comes from the counted heap and is not known to the fixture, so it has to be
    // freed before teardown checks the count.
    DestroyClipBindingSet(longer, heap);
}

// The current port's weighted inputs are counted once per evaluation unless something between
// that count and the cross-fade's can change them; the same machine stepped with the count kept
// and counted again must agree bit for bit through a transition starting, a go-to request, an
// interruption and completions. Motion set 1 has no tree in A and C, so only a recount after an
// interruption (which always counts as weighted) gives its auto weight right.
TEST_F(StateMachines, KeptWeightedInputCountsGiveWhatCountingAgainGives)
{
    // While A fades to B, transitions of the destination may interrupt, which lets B's own
    // transition to C cut in. The one to C allows no interruption itself.
    const ConstantArena::TransitionSpec toB = OnBool(1, kFlag, 2.0f, kInterruptionDestination);
    const ConstantArena::TransitionSpec toC = OnBool(2, kMirror, 2.0f);
    const ConstantArena::TransitionSpec toA = OnBool(0, kFlag, 2.0f, kInterruptionDestination);
    BlendTreeConstant* blend = arena.Tree({arena.Node1d(kSpeed, {0, 1}, {1, 2}), arena.Leaf(0), arena.Leaf(1)});
    // The ids 10 and 20 give the paths 1010 and 1020 that the go-to frames ask for.
    const StateMachineConstant* machine =
        arena.Machine({arena.State(10, {blend, nullptr}, {arena.Transition(toB)}),
                       arena.State(20, {OneClip(1), OneClip(2)}, {arena.Transition(toC)}),
                       arena.State(30, {OneClip(2), nullptr}, {arena.Transition(toA)})},
                      2);
    struct Frame
    {
        const char* what;
        bool flag, mirror;
        float speed;
        uint32_t gotoState; // 0: no request
    };
    const Frame frames[] = {
        {"A alone", false, false, 0.25f, 0},
        {"A to B starts", true, false, 0.25f, 0},
        {"A to B runs", false, false, 0.5f, 0},
        {"A to B runs, nothing changed", false, false, 0.5f, 0},
        {"B to C interrupts", false, true, 0.5f, 0},
        {"the interrupted fade runs", false, false, 0.75f, 0},
        {"a go-to request to A", false, false, 0.75f, 1010},
        {"the go-to fade runs", false, false, 0.25f, 0},
        {"a go-to request during it", false, false, 0.25f, 1020},
        {"that fade runs", false, false, 0.25f, 0},
    };
    Run& kept = Start(*machine, 0.25f);
    Run& counted = Start(*machine, 0.25f);
    // This run counts the weighted inputs again at each place that needs them and so serves as the
    // reference for the run that keeps its count.
    counted.workspace->m_RecountWeightedInputs = 1;
    std::vector<float> autoWeights;
    bool interrupted = false;
    // The memory carries over from one round to the next, so later rounds enter the same frames
    // from other states and fade positions than the first one.
    for (int repeat = 0; repeat < 3; ++repeat)
        for (const Frame& frame : frames)
        {
            SCOPED_TRACE(testing::Message() << "round " << repeat << ": " << frame.what);
            parameters->m_BoolValues[0] = frame.flag ? 1 : 0;
            parameters->m_BoolValues[2] = frame.mirror ? 1 : 0;
            parameters->m_FloatValues[0] = frame.speed;
            for (Run* r : {&kept, &counted})
            {
                if (frame.gotoState != 0)
                {
                    // The active flag and the request belong to each run, so both have to be armed
                    // separately. They are set only in the frames that name a state.
                    r->memory->m_ActiveGotoState = 1;
                    r->request = GotoStateRequest{frame.gotoState, 0.0f, 1.0f, 0.0f, 0.0f, 0};
                }
                Step(*r);
            }
            // Remembers whether any frame reached an interruption. Without one the runs could
            // agree although the case that needs a recount was never met.
            interrupted = interrupted || kept.memory->m_InInterruptedTransition != 0;
            EXPECT_EQ(kept.memory->m_InTransition, counted.memory->m_InTransition);
            EXPECT_EQ(kept.memory->m_CurrentStateIndex, counted.memory->m_CurrentStateIndex);
            EXPECT_EQ(kept.memory->m_NextStateIndex, counted.memory->m_NextStateIndex);
            EXPECT_EQ(kept.memory->m_TransitionTime, counted.memory->m_TransitionTime);
            for (uint32_t j = 0; j < 2; ++j)
            {
                SCOPED_TRACE(testing::Message() << "motion set " << j);
                EXPECT_EQ(kept.memory->m_MotionSetAutoWeightArray[j], counted.memory->m_MotionSetAutoWeightArray[j]);
                // Set 0 and set 1 are pushed in turn, which puts set 1 at the odd positions that
                // the last loop reads.
                autoWeights.push_back(counted.memory->m_MotionSetAutoWeightArray[j]);
                ASSERT_EQ(kept.mixers[j]->InputCount(), counted.mixers[j]->InputCount());
                for (int32_t port = 0; port < counted.mixers[j]->InputCount(); ++port)
                    EXPECT_EQ(kept.mixers[j]->GetInputWeight(port), counted.mixers[j]->GetInputWeight(port)) << "port " << port;
            }
        }
    EXPECT_TRUE(interrupted) << "the frames must reach an interrupted transition";
    // Set 1's auto weight takes part only if it takes values between 0 and 1 (a fade into B).
    bool fading = false;
    // Starts at 1 and skips by 2 to look at motion set 1 only. A value strictly between 0 and 1
    // shows that the set was really faded and did not just switch between empty and full.
    for (size_t i = 1; i < autoWeights.size(); i += 2)
        fading = fading || (autoWeights[i] > 0.0f && autoWeights[i] < 1.0f);
    EXPECT_TRUE(fading);
}

TEST_F(StateMachines, MotionSetsWeighTheStateDuration)
{
    struct Case
    {
        float w0, w1;
    };
    // Motion set 0 plays a 1 s clip at duration factor 1, motion set 1 one at factor 3 (3 s).
    for (const Case& c : {Case{1.0f, 0.25f}, Case{0.5f, 1.0f}, Case{1.0f, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << "weights " << c.w0 << ", " << c.w1);
        StateConstant* state = arena.State(1, {OneClip(0), arena.Tree({arena.Leaf(1, 3.0f)})});
        Run& run = Start(*arena.Machine({state}, 2));
        run.weights = {c.w0, c.w1};
        // The pointer is set again after the assignment, since assigning to a vector may move its
        // storage.
        run.input.m_MotionSetWeights = run.weights.data();
        Step(run);
        const float d0 = 1.0f, d1 = 3.0f;
        // Motion set 1 lies over set 0, so its weight takes the duration over from the lower one.
        // Weights 1 and 0.25 give 0.75 * 1 + 0.25 * 3 = 1.5 s; with w1 = 1 the lower set drops out
        // and the result is 3 s; with w1 = 0 it is 1 s.
        EXPECT_FLOAT_EQ(run.memory->m_CurrentStateDuration, (1 - c.w1) * c.w0 * d0 + c.w1 * d1);
    }
}

TEST_F(StateMachines, TransitionsStartAdvanceAndComplete)
{
    // A -> B on the flag with duration 0; B -> A after its exit time 0.5 with duration 0.5.
    ConstantArena::TransitionSpec toB;
    // The duration keeps its default 0 and there is no exit time, so the flag alone moves the
    // machine at once.
    toB.destination = 1;
    toB.conditions = {arena.Condition(kConditionIf, kFlag)};
    ConstantArena::TransitionSpec back;
    back.destination = 0;
    back.hasExitTime = true;
    back.exitTime = 0.5f;
    back.duration = 0.5f;
    const StateMachineConstant* machine = arena.Machine(
        {arena.State(10, {OneClip(0)}, {arena.Transition(toB)}), arena.State(20, {OneClip(1)}, {arena.Transition(back)})}, 1);
    Run& run = Start(*machine, 0.2f);
    Step(run);
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 0u);
    EXPECT_EQ(run.memory->m_InTransition, 0);

    parameters->m_BoolValues[0] = 1;
    Step(run);
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 1u) << "duration 0 completes in the evaluation that starts it";
    EXPECT_EQ(run.memory->m_InTransition, 0);
    // The state index is B already, but its mixer is still at the next port; the flag asks the
    // following evaluation to move it.
    EXPECT_EQ(run.memory->m_PendingPromotion, 1);
    EXPECT_EQ(run.output->m_CurrentStateMask, kStateMaskExit);
    EXPECT_EQ(run.memory->m_ExitStateIndex, 0u);
    // Cleared so that A does not leave again at once when the machine returns to it.
    parameters->m_BoolValues[0] = 0;

    // The next evaluation promotes B's mixer to port 0, then B's exit time starts the way back.
    Step(run);
    EXPECT_EQ(run.memory->m_PendingPromotion, 0);
    ASSERT_NE(ClipAt(run, 0, kCurrentStatePort, 0), nullptr);
    EXPECT_EQ(ClipAt(run, 0, kCurrentStatePort, 0)->Clip(), clips->m_Clips[1].m_Clip);
    // Each step adds 0.2 to the normalized time of the one-second state, so B has passed its exit
    // time 0.5 by the end of these two steps.
    Step(run);
    Step(run);
    EXPECT_EQ(run.memory->m_InTransition, 1) << "B passed 0.5";
    EXPECT_EQ(run.memory->m_NextStateIndex, 0u);
    EXPECT_GT(run.memory->m_TransitionTime, 0.0f);
    // The transition time runs from 0 to 1 and is used directly as the weight of the next port;
    // the current port gets the rest, so the two add up to 1.
    const float w = run.memory->m_TransitionTime;
    EXPECT_FLOAT_EQ(run.mixers[0]->GetInputWeight(1), w);
    EXPECT_FLOAT_EQ(run.mixers[0]->GetInputWeight(0), 1.0f - w);
    // The limit of five steps ends the loop even if the fade never completes, and the check below
    // then fails instead of the test hanging.
    for (int i = 0; i < 5 && run.memory->m_InTransition != 0; ++i)
        Step(run);
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 0u);
}

TEST_F(StateMachines, InterruptionSourceZeroBlocksEveryList)
{
    for (uint32_t source : {kInterruptionNone, kInterruptionSource})
    {
        SCOPED_TRACE(source == kInterruptionNone ? "source 0" : "source 1");
        // Parameters are shared by both rounds. The flag left at 1 by the first round would let
        // the any-state transition fire before the slow one has started.
        parameters->m_BoolValues[0] = 0;
        // The slow transition leads from state 0 to 1 on the mirror bool, the any-state one to
        // state 2 on the flag. A duration of 10 keeps the first one running while the second is
        // tried.
        const ConstantArena::TransitionSpec slow = OnBool(1, kMirror, 10.0f, source);
        const ConstantArena::TransitionSpec any = OnBool(2, kFlag, 10.0f);
        const StateMachineConstant* machine =
            arena.Machine({arena.State(10, {OneClip(0)}, {arena.Transition(slow)}), arena.State(20, {OneClip(1)}),
                           arena.State(30, {OneClip(2)})},
                          1, {arena.Transition(any)});
        Run& run = Start(*machine);
        parameters->m_BoolValues[2] = 1;
        Step(run);
        // Cleared after the start, so in the second step only the any-state transition has a
        // condition that holds.
        parameters->m_BoolValues[2] = 0;
        ASSERT_EQ(run.memory->m_InTransition, 1);
        ASSERT_EQ(run.memory->m_NextStateIndex, 1u);
        parameters->m_BoolValues[0] = 1;
        Step(run);
        // With source 0 even the any-state list is shut out and the machine keeps heading for
        // state 1. With source 1 the any-state transition replaces the running one and the target
        // becomes 2.
        EXPECT_EQ(run.memory->m_NextStateIndex, source == kInterruptionNone ? 1u : 2u);
        EXPECT_EQ(run.output->m_Interrupted, source == kInterruptionNone ? 0 : 1);
        EXPECT_EQ(run.memory->m_InInterruptedTransition, source == kInterruptionNone ? 0 : 1);
        if (source != kInterruptionNone)
        {
            EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(run.mixers[0]->GetAnimationInput(0)), nullptr)
                << "the interrupted blend is frozen in a pose";
        }
    }
    EXPECT_EQ(InterruptionListOrder(kInterruptionDestinationThenSource, 1), 2);
    EXPECT_EQ(InterruptionListOrder(kInterruptionSource, 2), -1);
    EXPECT_EQ(InterruptionListOrder(kInterruptionNone, 0), 0);
}

TEST_F(StateMachines, SelectorChainsAccumulateTheTransitionType)
{
    struct Case
    {
        const char* what;
        bool flag;
        uint32_t state;
        int32_t type;
    };
    // The types are sums of bits: passing the entry selector adds 2 and the exit selector adds 4
    // to the starting 1. The full chain gives 1 + 2 + 4 = 7, and stopping at the entry selector
    // gives 1 + 2 = 3.
    const Case cases[] = {
        {"entry then exit selector reach state 2", true, 2, 7},
        {"an entry selector whose transitions all fail sends the machine to state 0", false, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        parameters->m_BoolValues[0] = c.flag ? 1 : 0;
        ConstantArena::TransitionSpec go;
        go.destination = kSelectorStateBase;
        // The mirror bool is not set in this test, so the condition holds in the first step and
        // the machine goes straight to the first selector.
        go.conditions = {arena.Condition(kConditionIfNot, kMirror)};
        // The second selector's only choice has no conditions and is taken as it is. That differs
        // from a state transition, which never fires with neither conditions nor an exit time.
        const StateMachineConstant* machine = arena.Machine(
            {arena.State(10, {OneClip(0)}, {arena.Transition(go)}), arena.State(20, {OneClip(1)}), arena.State(30, {OneClip(2)})},
            1, {},
            {arena.Selector(true, 77, {{kSelectorStateBase + 1, {arena.Condition(kConditionIf, kFlag)}}}),
             arena.Selector(false, 78, {{2, {}}})});
        Run& run = Start(*machine);
        // One step covers the whole chain, since selectors are passed within the evaluation and
        // the transition has duration 0.
        Step(run);
        EXPECT_EQ(run.memory->m_TransitionType, c.type);
        EXPECT_EQ(run.memory->m_CurrentStateIndex, c.state) << "duration 0 completes at once";
    }
}

TEST_F(StateMachines, ATriggerTestedByTwoLayersIsSeenByBoth)
{
    ConstantArena::TransitionSpec onTrigger;
    onTrigger.destination = 1;
    onTrigger.conditions = {arena.Condition(kConditionIf, kTrigger)};
    onTrigger.duration = 0.5f;
    // Two separate machines stand for two layers. They have their own memory but read the same
    // parameters and write the same trigger marks.
    Run& first = Start(*arena.Machine({arena.State(10, {OneClip(0)}, {arena.Transition(onTrigger)}), arena.State(20, {OneClip(1)})}, 1));
    Run& second = Start(*arena.Machine({arena.State(10, {OneClip(0)}, {arena.Transition(onTrigger)}), arena.State(20, {OneClip(1)})}, 1));
    parameters->m_BoolValues[1] = 1;
    // The first machine only marks the trigger as consumed and leaves its value at 1; clearing it
    // here would hide it from the second machine in the same frame.
    Step(first);
    Step(second);
    EXPECT_EQ(first.memory->m_InTransition, 1);
    EXPECT_EQ(second.memory->m_InTransition, 1);
    EXPECT_EQ(parameters->m_BoolValues[1], 1) << "the controller clears consumed triggers after every machine ran";
    EXPECT_EQ(triggerConsumed[1], 1);
    EXPECT_EQ(triggerConsumed[0], 0) << "a bool is never consumed";
}

TEST_F(StateMachines, GotoRequestsStartDynamicTransitionsOrStayPending)
{
    const StateMachineConstant* machine =
        arena.Machine({arena.State(10, {OneClip(0)}), arena.State(20, {OneClip(1)}), arena.State(30, {OneClip(2)})}, 1);
    Run& run = Start(*machine);
    // The active flag in the memory tells the evaluation that there is a request to look at. It is
    // cleared once the request is taken, not when a lookup fails.
    run.memory->m_ActiveGotoState = 1;
    run.request = GotoStateRequest{999, 0.0f, 0.25f, 0.0f, 0.0f, 0};
    Step(run);
    // A second step shows that the unknown request is still held after more than one evaluation,
    // not just after the first.
    Step(run);
    EXPECT_EQ(run.memory->m_ActiveGotoState, 1) << "an unknown state stays pending";
    EXPECT_EQ(run.memory->m_InTransition, 0);

    run.request.m_StateID = 2030; // state 30 by its full path
    // The request is changed while it is pending, and the next step reads the new values. The
    // target state starts in the middle of its cycle.
    run.request.m_NormalizedTime = 0.5f;
    Step(run);
    EXPECT_EQ(run.memory->m_ActiveGotoState, 0);
    EXPECT_EQ(run.memory->m_InDynamicTransition, 1);
    EXPECT_EQ(run.memory->m_NextStateIndex, 2u);
    EXPECT_NEAR(run.memory->m_NextStatePreviousTime, 0.5f, 1e-6f) << "carried from the request, not advanced";
    // States are found by their path as well: 1020 belongs to the second state, index 1. An id
    // that matches none gives -1.
    EXPECT_EQ(FindStateByID(*machine, 1020), 1);
    EXPECT_EQ(FindStateByID(*machine, 5), -1);
}

TEST_F(StateMachines, SingleLeafMachinesStopAtTheLeafOutputsCapacity)
{
    // Every state plays one clip: the leaf outputs have room for exactly one leaf and no end mark.
    ConstantArena::TransitionSpec toB;
    toB.destination = 1;
    // At 0.1 s a step the exit time 0.3 is reached after about three steps and the fade of half a
    // second takes about five more, well within the 20 allowed below.
    toB.hasExitTime = true;
    toB.exitTime = 0.3f;
    toB.duration = 0.5f;
    const StateMachineConstant* machine =
        arena.Machine({arena.State(10, {OneClip(0)}, {arena.Transition(toB)}), arena.State(20, {OneClip(1)})}, 1);
    Run& run = Start(*machine);
    // The rest of the test depends on this capacity: with a larger output a reader could find the
    // end by a mark instead of by the size.
    ASSERT_EQ(run.workspace->m_BlendRecords->m_Outputs[0]->m_Capacity, 1u);
    for (int frame = 0; frame < 20 && run.memory->m_CurrentStateIndex != 1; ++frame)
        Step(run);
    ASSERT_EQ(run.memory->m_CurrentStateIndex, 1u);
    Step(run); // promotes B's mixer to the current port
    AnimationClipPlayable* clip = ClipAt(run, 0, kCurrentStatePort, 0);
    ASSERT_NE(clip, nullptr);
    // A single leaf has to carry the full weight. A read past the one stored leaf could add inputs
    // or change this value.
    EXPECT_FLOAT_EQ(run.mixers[0]->GetAnimationInput(0)->GetInputWeight(0), 1.0f);
    EXPECT_EQ(clip->m_StateInfo.nameID, 20u);
}

TEST_F(StateMachines, MachinesWithoutStatesOnlyZeroTheirWeightsAndSendersAbort)
{
    // There are two motion sets but no state, so the run has mixers with empty ports and nothing
    // to play on them.
    Run& run = Start(*arena.Machine({}, 2));
    // Set to 1 first, so the zero read after the step comes from the evaluation and not from new
    // memory.
    run.memory->m_MotionSetAutoWeightArray[0] = 1.0f;
    Step(run);
    EXPECT_EQ(run.memory->m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(run.mixers[0]->GetAnimationInput(0), nullptr);

    NotReadySender gone;
    StateMachineBehaviourSender sender{nullptr, nullptr, &gone};
    StateMachineInput input{};
    // Without a sender the evaluation goes on. With one, its readiness decides and is asked anew
    // at each call, so the same input turns from aborted to not aborted when the flag changes.
    EXPECT_FALSE(IsEvaluationAborted(input));
    input.m_Sender = &sender;
    EXPECT_TRUE(IsEvaluationAborted(input));
    gone.ready = true;
    EXPECT_FALSE(IsEvaluationAborted(input));
}
} // namespace state_machine_tests
