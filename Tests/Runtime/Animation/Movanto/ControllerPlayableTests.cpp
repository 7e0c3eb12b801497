// The controller playable: binding a controller into its mixer tree, parameter access results,
// layer validation, go-to-state requests, layer weights and triggers cleared after every machine.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Movanto/MovantoAliases.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/MovantoTestSupport.h"
#include "Tests/Runtime/Animation/Movanto/StateMachineTestSupport.h"

#include <limits>
#include <vector>

using namespace movanto;

namespace controller_playable_tests
{
// The ids by which the tests address parameters; 999 is deliberately not among them.
constexpr uint32_t kSpeed = 401, kFlag = 402, kTrigger = 403, kCount = 404, kDriven = 405;

// Layers: 0 and 2 share machine 0 (layer 2 synchronized, motion set 1), layer 1 runs machine 1 at
// weight 0.5. Machine 0: A (10) -> B (20) on the trigger; machine 1: C (30) -> D (40) on the trigger.
class ControllerPlayables : public AnimatorControllerFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        ConstantArena::TransitionSpec onTrigger;
        // The destination is an index into the machine's own state list, not a name id. That lets
        // both machines share this spec: index 1 is B (20) in the first and D (40) in the second.
        onTrigger.destination = 1;
        onTrigger.conditions = {arena.Condition(kConditionIf, kTrigger)};
        onTrigger.duration = 0.25f;
        // The clips listed for a state are its motion sets. Layer 0 plays set 0, so A uses clip 0
        // and B clip 1; layer 2 plays set 1, so A uses clip 1 and B clip 2.
        StateMachineConstant* first = arena.Machine({arena.State(10, {OneClip(0), OneClip(1)}, {arena.Transition(onTrigger)}),
                                                     arena.State(20, {OneClip(1), OneClip(2)})},
                                                    2);
        StateMachineConstant* second =
            arena.Machine({arena.State(30, {OneClip(2)}, {arena.Transition(onTrigger)}), arena.State(40, {OneClip(0)})}, 1);
        // The last number of a parameter is its slot in the value array of its type. Bools and
        // triggers share one array, so kFlag, kTrigger and kDriven take slots 0, 1 and 2. The
        // final 4711 is the instance id that the logged warnings must carry.
        Build({{kSpeed, 0, kFloatType, 0}, {kFlag, 0, kBoolType, 0}, {kTrigger, 0, kTriggerType, 1}, {kCount, 0, kIntType, 0},
               {kDriven, 0, kBoolType, 2}},
              {NewLayer(0, 0, 1.0f), NewLayer(1, 0, 0.5f), NewLayer(0, 1, 0.8f)}, {first, second}, 4711);
        // Has to be set before a test calls SetController, which starts the parameters from these
        // defaults.
        defaults->m_FloatValues[0] = 1.5f;
    }
    // Runs one frame. Callers pass the time of the frame before as previous, so that consecutive
    // calls join up without a gap.
    void Frame(float time, float previous)
    {
        PlayableFrameData frame;
        frame.time = time;
        frame.previousTime = previous;
        playable->PrepareFrame(frame);
    }
};

TEST_F(ControllerPlayables, ParameterAccessAnswersItsResultCode)
{
    // Before a controller is set nothing is ready.
    EXPECT_EQ(playable->SetTrigger(kTrigger), kParameterNotReady);
    // Starts at -1 so that the 0 below proves the getter writes its output even when it fails.
    float f = -1.0f;
    EXPECT_EQ(playable->GetFloat(kSpeed, &f), kParameterNotReady);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(playable->GetLayerCount(), 0);

    // The map is indexed by the parameter's place in the list given to Build, where kDriven is
    // entry 4. It is filled in before the controller is set.
    clips->m_CurveBindingMap[4] = 0; // the driven bool follows animated value 0
    playable->SetController(&controller);
    ASSERT_TRUE(playable->IsReady());
    struct Case
    {
        const char* what;
        int32_t result;
        int32_t expected;
    };
    // The braces run these calls from top to bottom before the loop compares anything. Their
    // effects stay for the reads below: the trigger is set, kCount is 7, and kSpeed is 2.5 because
    // the integer write to it was turned down.
    const Case cases[] = {
        {"a trigger on a float parameter", playable->SetTrigger(kSpeed), kParameterWrongType},
        {"an id no parameter has", playable->SetTrigger(999), kParameterNotFound},
        {"a curve-driven bool", playable->SetTrigger(kDriven), kParameterCurveDriven},
        {"a trigger", playable->SetTrigger(kTrigger), kParameterDone},
        {"a bool set through the trigger form", playable->SetBool(kFlag, true), kParameterDone},
        {"an integer", playable->SetInteger(kCount, 7), kParameterDone},
        {"a float as an integer", playable->SetInteger(kSpeed, 7), kParameterWrongType},
        {"a float", playable->SetFloat(kSpeed, 2.5f), kParameterDone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    bool b = false;
    // A trigger can be read as a bool, since both kinds are stored in the same array.
    EXPECT_EQ(playable->GetBool(kTrigger, &b), kParameterDone);
    EXPECT_TRUE(b);
    int32_t n = 0;
    EXPECT_EQ(playable->GetInteger(kCount, &n), kParameterDone);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(playable->GetFloat(kSpeed, &f), kParameterDone);
    EXPECT_EQ(f, 2.5f);
    // Set to true first, so that the false below must come from the getter and not from an earlier
    // read.
    b = true;
    EXPECT_EQ(playable->GetBool(kDriven, &b), kParameterDone) << "reads never test the curve binding";
    EXPECT_FALSE(b);
    EXPECT_EQ(playable->GetFloat(kFlag, &f), kParameterWrongType);
    // f held 2.5 from the read before, so a wrong type also clears the output to 0.
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(playable->ResetTrigger(kTrigger), kParameterDone);
    EXPECT_EQ(playable->GetBool(kTrigger, &b), kParameterDone);
    EXPECT_FALSE(b);

    // The graph ORs the results of every input.
    auto* root = AnimationPlayable::Create<AnimationMixerPlayable>(heap);
    ConnectPlayables(playable, root, 0, -1);
    EXPECT_EQ(root->SetTrigger(kSpeed), kParameterDone | kParameterWrongType);
    // playable comes from the fixture, so it is taken off root before root is destroyed.
    DisconnectInput(root, 0);
    root->DestroyWith(heap);
}

TEST_F(ControllerPlayables, BindingBuildsOneMixerPerLayerUnderALayerMixer)
{
    playable->SetController(&controller);
    AnimationLayerMixerPlayable* layers = playable->LayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->InputCount(), 3);
    // StateMixer takes a machine and a motion set, while the layer mixer's inputs go by layer.
    // Layer 2 is machine 0 with set 1, so its mixer is found at (0, 1).
    EXPECT_EQ(playable->StateMixer(0, 0), layers->GetAnimationInput(0));
    EXPECT_EQ(playable->StateMixer(1, 0), layers->GetAnimationInput(1));
    EXPECT_EQ(playable->StateMixer(0, 1), layers->GetAnimationInput(2));
    EXPECT_EQ(playable->StateMixer(0, 0)->InputCount(), 2);
    EXPECT_EQ(playable->Memory()->m_Values.Get()->m_FloatValues[0], 1.5f) << "parameters start at their defaults";
    // Setting the same controller again keeps the graph; clearing it empties it.
    playable->SetController(&controller);
    EXPECT_EQ(playable->LayerMixer(), layers);
    playable->SetController(nullptr);
    // Clearing keeps the one input port and leaves nothing connected to it.
    EXPECT_EQ(playable->InputCount(), 1);
    EXPECT_EQ(playable->GetAnimationInput(0), nullptr);
    EXPECT_FALSE(playable->IsReady());
}

TEST_F(ControllerPlayables, LayerIndicesAndGotoRequestsAreValidated)
{
    playable->SetController(&controller);
    struct Case
    {
        const char* what;
        int32_t layer;
        uint32_t state;
        const char* warning; // null: none
        int32_t targetLayer; // whose machine gets the request, -1: none
    };
    // Layer -1 asks GotoState to find the layer itself. The synchronized layer 2 has no machine of
    // its own to send to, so its request is refused and must not reach machine 0, which it shares
    // with layer 0.
    const Case cases[] = {
        {"layer -1 with state id 0 targets layer 0", -1, 0, nullptr, 0},
        {"layer -1 finds the layer by the state", -1, 2040, nullptr, 1},
        {"an unknown state", -1, 999, "Animator.GotoState: State could not be found", -1},
        {"a synchronized layer", 2, 10, "Calling Animator.GotoState on Synchronize layer", -1},
        {"layer index = layer count", 3, 10, "Invalid Layer Index '3'", -1},
        {"layer 1 by name id", 1, 40, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Requests stay recorded in the machine memories, so they are reset before each case.
        // Layers 0 and 1 cover both machines; layer 2 adds none.
        for (int32_t l = 0; l < 2; ++l)
            playable->GetLayerStateMachineMemory(l)->m_ActiveGotoState = 0;
        EntryLog log;
        playable->GotoState(c.layer, c.state, 0.25f, 0.1f, 0.0f);
        if (c.warning != nullptr)
        {
            ASSERT_EQ(log.Count(c.warning), 1);
            EXPECT_EQ(log.entries.back().instanceId, 4711);
            // Masked because the entry may carry other mode bits beside the warning.
            EXPECT_EQ(log.entries.back().modeFlags & kLogModeWarning, kLogModeWarning);
        }
        else
        {
            EXPECT_TRUE(log.entries.empty());
        }
        for (int32_t l = 0; l < 2; ++l)
            EXPECT_EQ(playable->GetLayerStateMachineMemory(l)->m_ActiveGotoState, l == c.targetLayer ? 1 : 0) << "layer " << l;
    }
    {
        EntryLog log;
        // ValidateLayerIndex has no "find it yourself" meaning for -1; that belongs to GotoState,
        // and here -1 is simply out of range.
        EXPECT_FALSE(playable->ValidateLayerIndex(-1));
        EXPECT_EQ(log.Count("Invalid Layer Index '-1'"), 1);
    }
    // Minus infinity on the current state changes nothing; on another state it starts at 0.
    playable->GetLayerStateMachineMemory(0)->m_ActiveGotoState = 0;
    playable->GotoState(0, 10, -std::numeric_limits<float>::infinity(), 0.1f, 0.0f);
    EXPECT_EQ(playable->GetLayerStateMachineMemory(0)->m_ActiveGotoState, 0);
    playable->GotoState(0, 20, -std::numeric_limits<float>::infinity(), 0.5f, 0.0f);
    EXPECT_EQ(playable->GetLayerStateMachineMemory(0)->m_ActiveGotoState, 1);
    // GotoState just records the request; a frame has to run the machine before the next state can
    // be read.
    Frame(0.1, 0.0);
    AnimationStateInfo next{};
    // The second argument picks the state: 0 is the current one, 1 the one being entered.
    ASSERT_TRUE(playable->GetStateInfo(0, 1, &next));
    EXPECT_EQ(next.nameID, 20u);
    EXPECT_FALSE(playable->GetStateInfo(1, 1, &next)) << "layer 1 is not in a transition";
}

TEST_F(ControllerPlayables, LayerWeightsAndTriggersAfterEveryMachineRan)
{
    playable->SetController(&controller);
    // Even a stored 0 must give weight 1 below, because the base layer plays at full weight.
    playable->Memory()->m_LayerWeights[0] = 0.0f; // layer 0 ignores its stored weight
    Frame(0.1, 0.0);
    EXPECT_EQ(playable->Memory()->m_FirstEval, 1u);
    AnimationLayerMixerPlayable* layers = playable->LayerMixer();
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_EQ(layers->GetInputWeight(1), 0.5f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(2), 0.8f) << "a synchronized layer by its machine's motion-set weight";

    // Both machines wait for this one trigger. If machine 0 cleared it on taking its transition,
    // machine 1 would no longer see it and layer 1 would stay in C, so clearing has to wait until
    // both have run.
    ASSERT_EQ(playable->SetTrigger(kTrigger), kParameterDone);
    Frame(0.2, 0.1);
    EXPECT_TRUE(playable->IsInTransition(0)) << "both machines saw the trigger";
    EXPECT_TRUE(playable->IsInTransition(1));
    // Preset to true, so the false expected below has to be written by the getter.
    bool trigger = true;
    playable->GetBool(kTrigger, &trigger);
    EXPECT_FALSE(trigger) << "consumed triggers are cleared after all machines ran";
    AnimationStateInfo current{};
    ASSERT_TRUE(playable->GetStateInfo(1, 0, &current));
    // During the transition the state being left, C, still counts as the current one.
    EXPECT_EQ(current.nameID, 30u);
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    AfterRootMotion(*playable);
    EXPECT_EQ(playable->Memory()->m_FirstEval, 2u);
    EXPECT_EQ(LayerCount(*playable), 3);
}
TEST_F(ControllerPlayables, CompactedAndRestoredMemoriesKeepTheirState)
{
    // Restoring is tried from both forms of the memory: one compacted block, whose size is above
    // 0, and the tree of separate records, whose block size is 0.
    for (bool compactFirst : {true, false})
    {
        SCOPED_TRACE(compactFirst ? "compacted, then restored" : "restored over the tree form");
        // Setting the controller that is already set would keep the old graph and memory, so it is
        // cleared first; the second round then starts from the defaults again.
        playable->SetController(nullptr);
        playable->SetController(&controller);
        ASSERT_EQ(playable->SetFloat(kSpeed, 2.5f), kParameterDone);
        Frame(0.1, 0.0);
        // Makes sure the first frame built a state mixer. Without that, the null expected after
        // restoring would prove nothing.
        ASSERT_NE(playable->StateMixer(0, 0)->GetAnimationInput(0), nullptr);
        const void* block = nullptr;
        if (compactFirst)
        {
            playable->CompactMemory();
            EXPECT_GT(playable->MemoryBlockSize(), 0u);
            // The address is kept to check that a restore of the same shape fills this block again
            // instead of replacing it.
            block = playable->Memory();
            float f = 0.0f;
            EXPECT_EQ(playable->GetFloat(kSpeed, &f), kParameterDone);
            EXPECT_EQ(f, 2.5f);
            EXPECT_FLOAT_EQ(playable->Memory()->m_LayerWeights[1], 0.5f);
            Frame(0.2, 0.1); // the machines run on the compacted block
            EXPECT_EQ(playable->GetLayerStateMachineMemory(0)->m_CurrentStateIndex, 0u);
        }
        else
        {
            EXPECT_EQ(playable->MemoryBlockSize(), 0u);
        }

        // The saved memory differs from the running one in two places: kSpeed is 7 instead of 2.5,
        // and machine 1 is at state index 1, which is D (40), instead of C.
        ControllerMemory* saved = CreateControllerMemory(*constant, heap);
        saved->m_Values.Get()->m_FloatValues[0] = 7.0f;
        saved->m_StateMachineMemory[1].Get()->m_CurrentStateIndex = 1;
        playable->RestoreMemory(*saved);
        // Destroyed right after the restore, so the checks below also show that RestoreMemory
        // copied the values and kept no pointer into saved.
        DestroyControllerMemory(saved, heap);
        if (compactFirst)
        {
            EXPECT_EQ(playable->Memory(), block) << "the same controller's memory fits the compacted block";
        }
        // Holds in both rounds: a restore over the tree form leaves the memory in one block as
        // well.
        EXPECT_GT(playable->MemoryBlockSize(), 0u);
        EXPECT_EQ(playable->Memory()->m_InPlayback, 1);
        float f = 0.0f;
        EXPECT_EQ(playable->GetFloat(kSpeed, &f), kParameterDone);
        EXPECT_EQ(f, 7.0f);
        AnimationStateInfo state{};
        ASSERT_TRUE(playable->GetStateInfo(1, 0, &state));
        EXPECT_EQ(state.nameID, 40u);
        EXPECT_EQ(playable->StateMixer(0, 0)->GetAnimationInput(0), nullptr) << "rebuilt for the restored states";
        // Outside playback this frame would run the machines and build a mixer for the current
        // state, as the first frame did.
        Frame(0.3, 0.2);
        EXPECT_EQ(playable->StateMixer(0, 0)->GetAnimationInput(0), nullptr) << "in playback the frames do not run the machines";
    }
}
TEST_F(ControllerPlayables, CompactingKeepsAPendingPromotion)
{
    playable->SetController(&controller);
    ASSERT_EQ(playable->SetTrigger(kTrigger), kParameterDone);
    double time = 0.0;
    // Stops at the first frame that completes the transition but has not yet moved B's mixer to
    // the current port. The limit of ten frames keeps a transition that does not finish from
    // looping forever.
    for (int i = 0; i < 10 && playable->GetLayerStateMachineMemory(0)->m_PendingPromotion == 0; ++i, time += 0.1)
        Frame(time + 0.1, time);
    ASSERT_EQ(playable->GetLayerStateMachineMemory(0)->m_PendingPromotion, 1) << "the transition to B completed";
    // Compacting falls exactly between completion and promotion. The pending flag has to survive
    // the move into the block, or the next frame would leave A's mixer at input 0.
    playable->CompactMemory();
    Frame(time + 0.1, time);
    AnimationPlayable* current = playable->StateMixer(0, 0)->GetAnimationInput(0);
    ASSERT_NE(current, nullptr);
    auto* clip = dynamic_cast<AnimationClipPlayable*>(current->GetAnimationInput(0));
    ASSERT_NE(clip, nullptr);
    // Layer 0 plays motion set 0, in which B's clip is number 1; A's would be number 0.
    EXPECT_EQ(clip->Clip(), clips->m_Clips[1].m_Clip) << "B's mixer was promoted to the current port";
    EXPECT_EQ(clip->m_StateInfo.nameID, 20u);
}

// Every playable of the tree, every node but the clips' (a frame never reads those) and the
// records come from the controller's arena, and all of it goes back: state mixers made and
// destroyed by many go-to-state requests reuse the blocks of the ones before (the arena does not
// grow), and clearing the controller empties it.
TEST_F(ControllerPlayables, TheTreeLivesInTheControllersArenaAndGoesBackToIt)
{
    playable->SetController(&controller);
    Frame(0.1, 0.0);
    const memory::PlayableArena& arena = playable->Arena();
    // The arena is both a node source and an allocator, and these two bases can have different
    // addresses. Each comparison below therefore goes through the pointer type it is about.
    const PlayableNodeSource* source = &arena;
    std::vector<AnimationPlayable*> walk{playable->LayerMixer()};
    int32_t clipCount = 0;
    // Walks the tree depth first with the vector as a stack. Input ports may be empty, so null
    // inputs are skipped.
    while (!walk.empty())
    {
        AnimationPlayable* node = walk.back();
        walk.pop_back();
        const bool clip = node->AsClipPlayable() != nullptr;
        EXPECT_EQ(node->Node().source, clip ? nullptr : source);
        EXPECT_EQ(&node->Allocator(), static_cast<const memory::Allocator*>(&arena));
        clipCount += clip ? 1 : 0;
        for (int32_t i = 0; i < node->InputCount(); ++i)
            if (AnimationPlayable* input = node->GetAnimationInput(i))
                walk.push_back(input);
    }
    EXPECT_EQ(clipCount, 3) << "A's two clips on layers 0 and 2, C's on layer 1";

    double time = 0.1;
    size_t bytes = 0;
    uint32_t live = 0;
    for (int round = 0; round < 40; ++round)
    {
        // Even rounds go to B and odd rounds back to A. The second frame gives a promotion left
        // pending by the first one the chance to happen.
        playable->GotoState(0, round % 2 == 0 ? 20 : 10, 0.0f, 0.0f, 0.0f);
        for (int frame = 0; frame < 2; ++frame, time += 0.1)
            Frame(time + 0.1, time);
        // By round 3 both states have been entered twice, so the arena has already served what a
        // switch needs. Rounds 3 and 39 are both odd and end on A, which makes the live block
        // counts comparable.
        if (round == 3)
        {
            bytes = arena.ChunkBytes();
            live = arena.LiveBlocks();
        }
    }
    EXPECT_EQ(arena.ChunkBytes(), bytes);
    EXPECT_EQ(arena.LiveBlocks(), live) << "the same states, the same blocks";
    playable->SetController(nullptr);
    EXPECT_EQ(arena.LiveBlocks(), 0u);
}

// A controller placed in another arena (a graph's) builds its tree in its own, and hands that out
// as its allocator: a playable made from it and connected below is destroyed with the tree into
// the arena it came from.
TEST_F(ControllerPlayables, AControllerPlacedInAnotherArenaKeepsItsOwn)
{
    memory::PlayableArena outer(kMemAnimation);
    auto* nested = AnimationPlayable::Create<AnimatorControllerPlayable>(outer);
    nested->SetController(&controller);
    EXPECT_EQ(&nested->Allocator(), static_cast<const memory::Allocator*>(&nested->Arena()));
    EXPECT_EQ(nested->Node().source, static_cast<const PlayableNodeSource*>(&outer));
    // Made from the controller's own arena, not from outer. The test does not destroy it itself;
    // connected below nested, it goes with the tree.
    auto* extra = AnimationPlayable::Create<AnimationMixerPlayable>(nested->Allocator());
    ASSERT_TRUE(ConnectPlayables(extra, nested, 0, -1));
    PlayableFrameData frame;
    frame.time = 0.1;
    nested->PrepareFrame(frame);
    AnimationPlayable* state = nested->StateMixer(0, 0)->GetAnimationInput(0);
    ASSERT_NE(state, nullptr) << "the first frame built A's mixer";
    EXPECT_EQ(&state->Allocator(), static_cast<const memory::Allocator*>(&nested->Arena()));
    // Counted while the tree is fully built: had a mixer or extra been taken from outer, there
    // would be more than 2 blocks.
    const uint32_t outerBlocks = outer.LiveBlocks();
    EXPECT_EQ(outerBlocks, 2u) << "the controller's object and its node";
    EXPECT_GT(nested->Arena().LiveBlocks(), 0u);
    // Gets the arena nested itself was created from. What lies below nested has to return to
    // nested's arena instead, although outer is the one passed in.
    nested->DestroyTree(outer);
    EXPECT_EQ(outer.LiveBlocks(), 0u);
}
} // namespace controller_playable_tests
