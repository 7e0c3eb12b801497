#pragma once
// State machines of a controller's layers: their constants (states, transitions with conditions,
// entry and exit selectors), the per-animator workspace and output, and one evaluation per frame
// that advances the current state, tests the transitions that may leave it (any-state list first,
// interruption sources, exit times across whole cycles), runs and completes cross-fades and
// go-to-state requests, consumes triggers and keeps the machine's playables in step: for each
// motion set a mixer whose input 0 holds the current state's mixer and input 1 the next's, one
// clip playable per clip of the state's blend tree.
//
// Owns: nothing of the constants; the memory (ControllerRecords.h), workspace and output belong to
// one animator and are made when its controller binds. Playables are created and destroyed only
// when a transition starts, is interrupted or completes, or a state mixer is missing. Threads: the
// thread preparing the animator; no locks. Failures: an unresolvable destination yields state 0;
// a go-to request for an unknown state stays pending (retried every evaluation); a behaviour
// message that removes the controller's memory stops the evaluation at once.

#include "Runtime/Animation/Movanto/BlendTree.h"
#include "Runtime/Animation/Movanto/ControllerRecords.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>

class AnimationMixerPlayable;
class AnimatorControllerPlayable;
struct AnimationStateInfo;
class Object;

namespace movanto
{
enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

enum InterruptionSource : uint32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4,
};

// State message masks of the output and of every clip playable; 0x80 = no message.
enum StateMessage : int32_t
{
    kStateEnter = 0x01,
    kStateExit = 0x02,
    kStateUpdate = 0x04,
    kStateMove = 0x08,
    kStateIK = 0x10,
    kStateMachineEnter = 0x20,
    kStateMachineExit = 0x40,
    kStateNoMessage = 0x80,
    kStateMaskEnter = 0x19,
    kStateMaskExit = 0x1A,
    kStateMaskUpdate = 0x1C,
};

// Destinations from this value on name selector (destination − kSelectorStateBase).
constexpr uint32_t kSelectorStateBase = 30000;
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

struct ConditionConstant
{
    uint32_t m_ConditionMode;
    uint32_t m_ParameterID;
    float m_Threshold;
    uint32_t m_Reserved; // carried, not read
};

struct TransitionConstant
{
    uint32_t m_ConditionCount;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionArray;
    uint32_t m_DestinationState;
    uint32_t m_FullPathID; // carried, not read by the evaluation
    uint32_t m_ID;
    uint32_t m_UserID;
    float m_TransitionDuration; // normalized, or seconds with m_HasFixedDuration
    float m_TransitionOffset;
    float m_ExitTime;
    uint8_t m_HasExitTime;
    uint8_t m_HasFixedDuration;
    uint32_t m_InterruptionSource;
    uint8_t m_OrderedInterruption;
    uint8_t m_CanTransitionToSelf;
};

struct StateConstant
{
    uint32_t m_TransitionCount;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionArray;
    uint32_t m_BlendTreeIndexCount; // one per motion set
    OffsetPtr<int32_t> m_BlendTreeIndexArray; // -1: no motion in that set
    uint32_t m_BlendTreeCount;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeArray;
    uint32_t m_NameID;
    uint32_t m_PathID;
    uint32_t m_FullPathID;
    uint32_t m_TagID;
    uint32_t m_SpeedParamID;       // 0: none
    uint32_t m_MirrorParamID;      // 0: none
    uint32_t m_CycleOffsetParamID; // 0: none
    float m_Speed;
    float m_CycleOffset;
    uint8_t m_OutputFlag;
    uint8_t m_CurvesOnly;
    uint8_t m_InfoFlag;
    uint8_t m_Mirror;
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination;
    uint32_t m_ConditionCount;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionArray;
};

struct SelectorStateConstant
{
    uint32_t m_TransitionCount;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionArray;
    uint32_t m_FullPathID;
    uint8_t m_IsEntry; // 1 entry, 0 exit
};

// One per layer: written by go-to-state requests and by fired transitions (state id 0).
struct GotoStateRequest
{
    uint32_t m_StateID;
    float m_NormalizedTime;
    float m_TransitionDuration;
    float m_TransitionTime; // initial transition progress
    float m_FixedTime;      // seconds added to the destination's start, then cleared
    uint8_t m_FixedDuration;
};

// The controller side the evaluation sends state-machine messages through.
class IStateMachineBehaviourSender
{
public:
    // False once a behaviour removed the controller's memory.
    virtual bool IsReady() const = 0;
    virtual bool HasStateMachineBehaviours() const = 0;
    virtual const dynamic_array<int32_t>& GetStateMachineBehaviours() const = 0;
    // The range of the behaviour index array for (id, layer); false when none.
    virtual bool GetBehaviourLookup(uint32_t id, int32_t layer, const int32_t** indices, uint32_t* count) const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct StateMachineBehaviourSender
{
    Object* owner;
    AnimatorControllerPlayable* playable;
    IStateMachineBehaviourSender* sender;
};

// Sends the message to the behaviours registered for (id, layer); true when one ran to its end.
bool SendStateMachineMessage(const StateMachineBehaviourSender& sender, uint32_t stateMachineID, int32_t layer,
                             int32_t message);
// The same for a state: the behaviours of (the state's full-path id, layer) get a copy of its info.
bool SendStateMessage(const StateMachineBehaviourSender& sender, const AnimationStateInfo& state, int32_t layer,
                      int32_t message);

struct ClipOverridePair
{
    int32_t m_ClipInstanceID;
    int32_t m_ReplacementInstanceID;
};

struct StateMachineInput
{
    float m_DeltaTime;
    const ClipOverridePair* m_ClipOverrides;
    uint32_t m_ClipOverrideCount;
    const ClipBindingSet* m_ClipTable;
    float m_SpeedFactor;
    ValueArray* m_Values;
    const float* m_MotionSetWeights;
    GotoStateRequest* m_GotoRequest;
    int32_t m_UpdateKind; // 0 before the first non-zero time step, 1 in the first update, 2 after
    const StateMachineBehaviourSender* m_Sender;
    int32_t m_LayerIndex;
    memory::Allocator* m_Allocator;
};

struct StateMachineOutput
{
    uint8_t m_OutputFlag;
    int32_t m_CurrentStateMask;
    int32_t m_NextStateMask;
    AnimationMixerPlayable** m_MotionSetMixers; // one per motion set
    uint8_t m_Interrupted;
};

struct MotionSetBlendRecords
{
    BlendTreeInput** m_Inputs;
    BlendTreeOutput** m_Outputs;
    BlendTreeWorkspace** m_Workspaces;
    uint32_t m_MotionSetCount;
};

// The leaves a blend tree gave at one port and motion set, kept while nothing they follow from
// changed: the tree, the parameter record and the value each of its inner nodes read.
struct BlendLeafCacheEntry
{
    const BlendTreeConstant* m_Tree; // null: nothing kept
    const ValueArray* m_Values;
    uint32_t m_KeyCount;
    uint32_t m_LeafCount;
    uint32_t* m_KeySlots; // the float each inner node read, in node order
    uint32_t* m_KeyBits;  // and its bits then
    BlendLeafOutput* m_Leaves;
    float* m_DurationFactors; // of each leaf's node
};

// Kept leaves serve only a machine whose every tree follows from its parameters alone (checked
// once per parameter record): such trees leave nothing in the tree workspace that a later
// evaluation reads, so skipping one changes nothing else.
struct BlendLeafCache
{
    const StateMachineConstant* m_Machine; // the machine the workspace was made for
    const ValueArrayConstant* m_CheckedConstant;
    const ValueArray* m_CheckedValues;
    uint8_t m_Checked;
    uint8_t m_Plain;    // every tree of the machine passed the check
    uint8_t m_Disabled; // the workspace met another machine
    uint32_t m_EntryCount; // two ports per motion set
    BlendLeafCacheEntry* m_Entries;
};

struct StateMachineWorkspace
{
    MotionSetBlendRecords* m_BlendRecords;
    const ValueArrayConstant* m_ValueConstant;
    uint8_t* m_TriggerConsumed; // one byte per bool value, owned by the controller's workspace
    BlendLeafCache* m_LeafCache; // null: every evaluation runs the trees
    uint8_t m_RecountWeightedInputs; // count the current port's weighted inputs again in a cross-fade
};

// --- records ---

// The largest node count of any blend tree of any state and motion set; 0 without one.
uint32_t LargestBlendTree(const StateMachineConstant& constant);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t outputSize,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
MotionSetBlendRecords* CreateMotionSetBlendRecords(uint32_t motionSetCount, uint32_t workspaceSize, uint32_t outputSize,
                                                   memory::Allocator& allocator);
void DestroyMotionSetBlendRecords(MotionSetBlendRecords* records, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// --- state playables ---

enum StatePort : int32_t
{
    kCurrentStatePort = 0,
    kNextStatePort = 1,
};

const StateConstant* GetState(const StateMachineConstant& constant, uint32_t index);
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);
// Advances the state's time (current or next fields of the memory) and writes its clip playables;
// with clearMasks their message masks are first cleared, as SetStateMessageMask(kStateNoMessage)
// on the port would, in the same walk.
void UpdateStateTime(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input,
                     StateMachineMemory& memory, StateMachineWorkspace& workspace, StateMachineOutput& output, StatePort port,
                     bool carry, bool clearMasks = false);
// Clip input weights and fields from the blend trees; the state's duration in seconds.
float EvaluateStateLeaves(const StateConstant& state, StateMachineWorkspace& workspace, const StateMachineInput& input,
                          StateMachineMemory& memory, StateMachineOutput& output, StatePort port);
AnimationMixerPlayable* BuildStateMixer(const StateConstant& state, uint32_t motionSet, const StateMachineInput& input);
void AttachStateMixers(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StatePort port);
void PromoteNextStateMixers(StateMachineOutput& output, StateMachineMemory& memory, memory::Allocator& allocator);
void SetStateMessageMask(int32_t mask, const StateMachineMemory& memory, StateMachineOutput& output, StatePort port);
// Whether the state mixer at a port weighs any input (an interrupted current port always does).
bool HasWeightedInput(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, StatePort port);

// --- evaluation ---

struct TransitionResult
{
    bool fired;
    float remainder;
};

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
bool IsEvaluationAborted(const StateMachineInput& input);
// The first state whose full-path, path or name id equals id; -1 when none.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id);
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
// Position (1 or 2) of a list kind (0 any state, 1 source, 2 destination) among the lists the
// source tests, 0 for the any-state list, -1 when not tested.
int32_t InterruptionListOrder(uint32_t source, int32_t kind);
TransitionResult EvaluateTransition(const TransitionConstant& transition, float previousTime, float currentTime,
                                    const ValueArrayConstant* values, const ValueArray* parameters);
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* values, const ValueArray* parameters);
} // namespace movanto
