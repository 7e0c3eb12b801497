/*
 * Advances one animation state machine by one frame and leaves its result in playable weights,
 * clip times and message masks. EvaluateStateMachine builds a MachineEvaluation and runs Advance:
 * finish a promotion left by the last completed transition, move the current state's time, take a
 * go-to request or test transitions, attach and advance the next state, then cross-fade the two
 * ports. State indices, times and transition progress persist in StateMachineMemory, while the
 * workspace holds scratch blend records and a cache of blend-tree leaves. Behaviours called on the
 * way may remove the memory, so the sender is tested after such calls before anything more is
 * stored.
 */
#include "Runtime/Animation/Movanto/StateMachine.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Runtime/Objects/PPtr.h"

#include <bit>
#include <cmath>
#include <limits>

namespace movanto
{
namespace
{
// The description of the parameter with that id, null when none.
const ValueDescription* FindMachineParameter(const ValueArrayConstant* values, uint32_t id)
{
    const int32_t index = FindValueIndex(values, id);
    return index < 0 ? nullptr : &values->m_Descriptions[static_cast<uint32_t>(index)];
}

// On false *value is left untouched, so callers load a default first: UpdateStateTime starts from
// speed 1 and EvaluateStateLeaves from the state's own cycle offset. The slot is checked against
// the value record because descriptions and values are separate records.
bool MachineFloatParameter(const ValueArrayConstant* values, const ValueArray* parameters, uint32_t id, float* value)
{
    const ValueDescription* description = FindMachineParameter(values, id);
    if (description == nullptr || parameters == nullptr || description->m_Index >= parameters->m_FloatCount)
        return false;
    *value = parameters->m_FloatValues[description->m_Index];
    return true;
}

// Same contract as the float lookup, against the bool array. A state whose mirror parameter is
// missing therefore keeps its own m_Mirror.
bool MachineBoolParameter(const ValueArrayConstant* values, const ValueArray* parameters, uint32_t id, bool* value)
{
    const ValueDescription* description = FindMachineParameter(values, id);
    if (description == nullptr || parameters == nullptr || description->m_Index >= parameters->m_BoolCount)
        return false;
    *value = parameters->m_BoolValues[description->m_Index] != 0;
    return true;
}

// Without a sender there is nothing that could have gone, so the answer is false. The answer can
// change during a run, since a message may call a behaviour; it has to be asked again after such a
// call.
bool SenderGone(const StateMachineInput& input)
{
    return input.m_Sender != nullptr && input.m_Sender->sender != nullptr && !input.m_Sender->sender->IsReady();
}

// The motion set index is not checked; callers loop below the motion set count of the constant,
// the memory or the blend records. Null stands for a missing array as well as a missing mixer.
AnimationMixerPlayable* MotionSetMixer(const StateMachineOutput& output, uint32_t motionSet)
{
    return output.m_MotionSetMixers != nullptr ? output.m_MotionSetMixers[motionSet] : nullptr;
}

// The state mixer at a port of a motion-set mixer.
AnimationPlayable* StateMixerAt(const StateMachineOutput& output, uint32_t motionSet, StatePort port)
{
    AnimationMixerPlayable* mixer = MotionSetMixer(output, motionSet);
    return mixer != nullptr ? mixer->GetAnimationInput(port) : nullptr;
}

// The mask for each weighted input of a state mixer, no message for the others.
void MaskMixerInputs(int32_t mask, AnimationPlayable* mixer)
{
    // An input of weight 0 is written too, which removes a mask left on it from an earlier run.
    for (int32_t k = 0; k < mixer->InputCount(); ++k)
        if (AnimationPlayable* input = mixer->GetAnimationInput(k))
            input->SetEventFlags(mixer->PortWeight(k) > 0.0f ? mask : kStateNoMessage);
}

// Null for an empty port and also for an input of another kind, such as the pose playable
// UpdateStateTime connects to an empty mixer.
AnimationClipPlayable* ClipPlayableInput(AnimationPlayable* mixer, int32_t index)
{
    AnimationPlayable* input = mixer->GetAnimationInput(index);
    return input != nullptr ? input->AsClipPlayable() : nullptr;
}

// At the port when the mixer has that slot, else appended.
void ConnectAtPort(AnimationPlayable* source, AnimationPlayable* mixer, int32_t port)
{
    // Port -1 asks for an append. For port 1 on a mixer with one input, 1 < 1 fails and the source
    // is appended as input 1; with two inputs it goes into slot 1.
    ConnectPlayables(source, mixer, 0, port < mixer->InputCount() ? port : -1);
}

// Two offsets are followed, the array's and the element's. There is no null test, so index must be
// below the count stored beside the array.
const ConditionConstant* ConditionAt(const OffsetPtr<OffsetPtr<ConditionConstant>>& array, uint32_t index)
{
    return array[index].Get();
}

// A count of 0 holds, which makes a selector transition without conditions the unconditional
// choice. EvaluateTransition treats an empty list differently, so the two are not interchangeable.
bool AllConditionsHold(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& array,
                       const ValueArrayConstant* values, const ValueArray* parameters)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!EvaluateCondition(*ConditionAt(array, i), values, parameters))
            return false;
    return true;
}

// Marks the triggers an If condition tested, for clearing after every machine ran.
void ConsumeTriggers(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& array, const StateMachineWorkspace& workspace)
{
    // A workspace without the array evaluates triggers as usual but records no use of them.
    if (workspace.m_TriggerConsumed == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *ConditionAt(array, i);
        // IfNot passes while the trigger is unset, so there is nothing to use up.
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const ValueDescription* description = FindMachineParameter(workspace.m_ValueConstant, condition.m_ParameterID);
        // Triggers live among the bools, so m_Index is a bool slot. Callers get here after the
        // conditions held, and EvaluateCondition has by then checked that slot against
        // m_BoolCount.
        if (description != nullptr && description->m_Type == kTriggerType)
            workspace.m_TriggerConsumed[description->m_Index] = 1;
    }
}

// Kind 0 is the any-state list, 1 the current state's and 2 the next state's. The state is
// dereferenced unchecked, so index must be below what InterruptionListLength gives for the same
// kind and memory.
const TransitionConstant* InterruptionListTransition(const StateMachineConstant& constant, int32_t kind, const StateMachineMemory& memory,
                                         uint32_t index)
{
    if (kind == 0)
        return constant.m_AnyStateTransitionArray[index].Get();
    const StateConstant* state = GetState(constant, kind == 1 ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    return state->m_TransitionArray[index].Get();
}

// A state index out of range gives length 0, which keeps the caller's loop from reaching
// InterruptionListTransition with a null state.
uint32_t InterruptionListLength(const StateMachineConstant& constant, int32_t kind, const StateMachineMemory& memory)
{
    if (kind == 0)
        return constant.m_AnyStateTransitionCount;
    const StateConstant* state = GetState(constant, kind == 1 ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    return state != nullptr ? state->m_TransitionCount : 0;
}
} // namespace

// -------------------------------------------------------------------------------------- records

uint32_t LargestBlendTree(const StateMachineConstant& constant)
{
    // The result sizes both the tree workspaces and the key arrays of the leaf cache; a cache
    // entry keeps at most one key per node, so it must not be smaller than a tree that is
    // evaluated.
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateCount; ++s)
    {
        const StateConstant& state = *GetState(constant, s);
        // Trees are reached through the motion set indices, as the evaluation reaches them, so a
        // tree no index selects does not count.
        for (uint32_t j = 0; j < state.m_BlendTreeIndexCount; ++j)
            if (const BlendTreeConstant* tree = GetStateBlendTree(state, j))
                if (tree->m_NodeCount > largest)
                    largest = tree->m_NodeCount;
    }
    return largest;
}

// Gives each motion set its own input, output and workspace. Both state ports of a set share them,
// so an output lasts just until the other port's tree is evaluated. With no motion sets the arrays
// stay null and the count 0.
MotionSetBlendRecords* CreateMotionSetBlendRecords(uint32_t motionSetCount, uint32_t workspaceSize, uint32_t outputSize,
                                                   memory::Allocator& allocator)
{
    auto* records = static_cast<MotionSetBlendRecords*>(memory::AllocateZeroed(allocator, sizeof(MotionSetBlendRecords), 8));
    records->m_MotionSetCount = motionSetCount;
    if (motionSetCount == 0)
        return records;
    records->m_Inputs = static_cast<BlendTreeInput**>(memory::AllocateZeroed(allocator, sizeof(void*) * motionSetCount, 8));
    records->m_Outputs = static_cast<BlendTreeOutput**>(memory::AllocateZeroed(allocator, sizeof(void*) * motionSetCount, 8));
    records->m_Workspaces = static_cast<BlendTreeWorkspace**>(memory::AllocateZeroed(allocator, sizeof(void*) * motionSetCount, 8));
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        records->m_Inputs[i] = CreateBlendTreeInput(allocator);
        records->m_Outputs[i] = CreateBlendTreeOutput(outputSize, allocator);
        records->m_Workspaces[i] = CreateBlendTreeWorkspace(workspaceSize, allocator);
    }
    return records;
}

// The records go before the arrays that hold their pointers. The allocator must be the one that
// created them.
void DestroyMotionSetBlendRecords(MotionSetBlendRecords* records, memory::Allocator& allocator)
{
    if (records == nullptr)
        return;
    for (uint32_t i = 0; i < records->m_MotionSetCount && records->m_Inputs != nullptr; ++i)
    {
        DestroyBlendTreeInput(records->m_Inputs[i], allocator);
        DestroyBlendTreeOutput(records->m_Outputs[i], allocator);
        DestroyBlendTreeWorkspace(records->m_Workspaces[i], allocator);
    }
    memory::Release(allocator, records->m_Inputs);
    memory::Release(allocator, records->m_Outputs);
    memory::Release(allocator, records->m_Workspaces);
    allocator.Deallocate(records);
}

namespace
{
// One block: the cache, its entries, then each entry's keys, leaves and duration factors.
BlendLeafCache* CreateBlendLeafCache(const StateMachineConstant& constant, uint32_t nodeCapacity, uint32_t leafCapacity,
                                     memory::Allocator& allocator)
{
    // One entry per motion set and port, at index 2 * set + port. Three motion sets give 6
    // entries, and the next port of set 2 is entry 5.
    const uint32_t entries = 2 * constant.m_MotionSetCount;
    // These terms must add up to what the loop below steps over for one entry; with less, the last
    // entries would run past the block. For 5 nodes and 4 leaves that is 10 key words, 4 leaves
    // and 4 floats.
    const size_t perEntry = sizeof(uint32_t) * 2 * nodeCapacity + sizeof(BlendLeafOutput) * leafCapacity +
                            sizeof(float) * leafCapacity;
    const size_t head = sizeof(BlendLeafCache) + sizeof(BlendLeafCacheEntry) * entries;
    auto* bytes = static_cast<uint8_t*>(memory::AllocateZeroed(allocator, head + perEntry * entries, 8));
    // The zeroed block is a valid empty cache: m_Checked of 0 forces the tree check at the first
    // use, and a null m_Tree makes LeavesStillHold fail.
    auto* cache = reinterpret_cast<BlendLeafCache*>(bytes);
    cache->m_Machine = &constant;
    cache->m_EntryCount = entries;
    cache->m_Entries = reinterpret_cast<BlendLeafCacheEntry*>(bytes + sizeof(BlendLeafCache));
    uint8_t* next = bytes + head;
    for (uint32_t e = 0; e < entries; ++e)
    {
        BlendLeafCacheEntry& entry = cache->m_Entries[e];
        // The pointers go into the same block, so an entry is not to be freed on its own and the
        // block must not be moved by a plain copy.
        entry.m_Leaves = reinterpret_cast<BlendLeafOutput*>(next);
        next += sizeof(BlendLeafOutput) * leafCapacity;
        entry.m_KeySlots = reinterpret_cast<uint32_t*>(next);
        next += sizeof(uint32_t) * nodeCapacity;
        entry.m_KeyBits = reinterpret_cast<uint32_t*>(next);
        next += sizeof(uint32_t) * nodeCapacity;
        entry.m_DurationFactors = reinterpret_cast<float*>(next);
        next += sizeof(float) * leafCapacity;
    }
    return cache;
}

// A node with a clip is a leaf whatever its child count says. A node with neither clip nor
// children is neither leaf nor parent, and KeepLeaves skips it in the same way.
bool HasChildren(const BlendNodeConstant& node)
{
    return node.m_ClipIndex == kNoClip && node.m_ChildCount != 0;
}

// The float slot the parameter id reads, -1 when the tree evaluation would not find it.
int32_t BlendParameterSlot(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id)
{
    const int32_t index = FindValueIndex(constant, id);
    if (index < 0 || values == nullptr)
        return -1;
    const uint32_t slot = constant->m_Descriptions[static_cast<uint32_t>(index)].m_Index;
    return slot < values->m_FloatCount ? static_cast<int32_t>(slot) : -1;
}

// The tree's leaves follow from its parameter values alone: every node with children is a
// one-dimensional node with one threshold per child and a parameter the values hold, and every
// node but the root is the child of an earlier one. Any other tree may keep weights of an earlier
// evaluation (a node without its parameter, a weight no parent wrote).
bool IsPlainBlendTree(const BlendTreeConstant& tree, const ValueArrayConstant* constant, const ValueArray* values)
{
    const uint32_t count = tree.m_NodeCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendNodeConstant& node = *tree.m_NodeArray[i].Get();
        if (i > 0)
        {
            // Only lower indices are searched for a parent, because a parent after the node would
            // write the weight too late in a walk in node order.
            bool reached = false;
            for (uint32_t p = 0; p < i && !reached; ++p)
            {
                const BlendNodeConstant& parent = *tree.m_NodeArray[p].Get();
                if (!HasChildren(parent))
                    continue;
                for (uint32_t k = 0; k < parent.m_ChildCount && !reached; ++k)
                    reached = parent.m_ChildIndices[k] == i;
            }
            if (!reached)
                return false;
        }
        if (!HasChildren(node))
            continue;
        const Blend1dData* data = node.m_Blend1dData.Get();
        // The three tests go together: KeepLeaves later converts the slot to unsigned without a
        // test and relies on the -1 having been refused here.
        if (node.m_BlendType != kBlend1d || data == nullptr || data->m_ChildCount != node.m_ChildCount ||
            BlendParameterSlot(constant, values, node.m_BlendParameterID) < 0)
            return false;
        // Children must lie after their parent and inside the tree: in a tree of 5 nodes, node 2
        // may have children 3 and 4 but not 2 or 5. This also rules out cycles.
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
            if (node.m_ChildIndices[k] <= i || node.m_ChildIndices[k] >= count)
                return false;
    }
    return true;
}

// One tree that is not plain turns the cache off for the whole machine. The trees are walked by
// the state's tree array, so those no motion set selects count too, and a machine without trees is
// plain.
bool IsPlainMachine(const StateMachineConstant& machine, const ValueArrayConstant* constant, const ValueArray* values)
{
    for (uint32_t s = 0; s < machine.m_StateCount; ++s)
    {
        const StateConstant& state = *GetState(machine, s);
        for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
            if (const BlendTreeConstant* tree = state.m_BlendTreeArray[t].Get())
                if (!IsPlainBlendTree(*tree, constant, values))
                    return false;
    }
    return true;
}

// The cache entry for the port and motion set when kept leaves may serve this evaluation.
BlendLeafCacheEntry* LeafCacheEntry(StateMachineWorkspace& workspace, const ValueArray* values, uint32_t motionSet,
                                    StatePort port)
{
    BlendLeafCache* cache = workspace.m_LeafCache;
    if (cache == nullptr || cache->m_Disabled != 0 || values == nullptr)
        return nullptr;
    // Plainness depends on which parameters exist and on the float count, so it is checked again
    // when either record's address changes. Otherwise the walk over the trees is done once, not
    // per frame.
    if (cache->m_Checked == 0 || cache->m_CheckedConstant != workspace.m_ValueConstant || cache->m_CheckedValues != values)
    {
        cache->m_Checked = 1;
        cache->m_CheckedConstant = workspace.m_ValueConstant;
        cache->m_CheckedValues = values;
        cache->m_Plain = IsPlainMachine(*cache->m_Machine, workspace.m_ValueConstant, values) ? 1 : 0;
        // Dropping m_Tree is enough to empty an entry, as LeavesStillHold compares it first.
        for (uint32_t e = 0; e < cache->m_EntryCount; ++e)
            cache->m_Entries[e].m_Tree = nullptr;
    }
    // For motion set 1 the current port is entry 2 and the next port entry 3. The bound covers
    // blend records with more sets than the cache was made for.
    const uint32_t index = 2 * motionSet + static_cast<uint32_t>(port);
    return cache->m_Plain != 0 && index < cache->m_EntryCount ? &cache->m_Entries[index] : nullptr;
}

// Keys are compared as bit patterns, not as floats. An unchanged NaN then counts as unchanged,
// where == would miss on each frame, and a change from 0.0 to -0.0 counts as a change. A tree that
// is a single clip has no keys and holds as long as tree and values are the same.
bool LeavesStillHold(const BlendLeafCacheEntry& entry, const BlendTreeConstant& tree, const ValueArray* values)
{
    if (entry.m_Tree != &tree || entry.m_Values != values)
        return false;
    const float* floats = values->m_FloatValues.Get();
    for (uint32_t k = 0; k < entry.m_KeyCount; ++k)
        if (std::bit_cast<uint32_t>(floats[entry.m_KeySlots[k]]) != entry.m_KeyBits[k])
            return false;
    return true;
}

// Stores what a later frame needs to skip the tree: the parameter bits its nodes read, the leaves,
// and each leaf's duration factor, which the leaf output does not carry. Call it right after the
// evaluation, while output still holds this tree's leaves.
void KeepLeaves(BlendLeafCacheEntry& entry, const BlendTreeConstant& tree, const ValueArrayConstant* constant,
                const ValueArray* values, const BlendTreeOutput& output, uint32_t leafCount)
{
    entry.m_Tree = &tree;
    entry.m_Values = values;
    entry.m_KeyCount = 0;
    const float* floats = values->m_FloatValues.Get();
    // ordinal counts the clip nodes passed, leaf the output leaves matched so far.
    uint32_t ordinal = 0;
    uint32_t leaf = 0;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendNodeConstant& node = *tree.m_NodeArray[i].Get();
        if (node.m_ClipIndex != kNoClip)
        {
            // The output may omit a clip node. With three clip nodes and leaves of ordinal 0 and
            // 2, ordinal 1 matches nothing and moves no leaf, so m_DurationFactors[1] gets the
            // factor of the third clip node and stays parallel to the leaves.
            if (leaf < leafCount && output.m_Leaves[leaf].m_LeafOrdinal == ordinal)
                entry.m_DurationFactors[leaf++] = node.m_DurationFactor;
            ++ordinal;
            continue;
        }
        if (node.m_ChildCount == 0)
            continue;
        // Not -1 here: a kept entry exists just for a plain machine, where each node with children
        // has a parameter the values hold.
        const auto slot = static_cast<uint32_t>(BlendParameterSlot(constant, values, node.m_BlendParameterID));
        // Two nodes that read the same parameter store it twice. That costs a comparison but keeps
        // the count within one key per node.
        entry.m_KeySlots[entry.m_KeyCount] = slot;
        entry.m_KeyBits[entry.m_KeyCount++] = std::bit_cast<uint32_t>(floats[slot]);
    }
    // Copied, not referenced, because the other port of the same motion set writes its leaves into
    // the same output.
    for (uint32_t l = 0; l < leafCount; ++l)
        entry.m_Leaves[l] = output.m_Leaves[l];
    entry.m_LeafCount = leafCount;
}

// The tree's duration from kept leaves, by the tree evaluation's own sums: the clips' lengths
// are read again, as the evaluation reads them.
float KeptLeavesDuration(const BlendLeafCacheEntry& entry, const ClipBindingSet* clipTable)
{
    float weightSum = 0.0f;
    float duration = 0.0f;
    for (uint32_t l = 0; l < entry.m_LeafCount; ++l)
    {
        const BlendLeafOutput& leaf = entry.m_Leaves[l];
        // Two clips of 2 s and 4 s with factor 1 and weights 0.25 and 0.75 give 0.5 + 3.0 = 3.5 s.
        // The absolute value keeps a negative factor from shortening the sum.
        duration += std::fabs(ClipTableLength(clipTable, static_cast<uint32_t>(leaf.m_ClipIndex)) * entry.m_DurationFactors[l]) *
                    leaf.m_Weight;
        weightSum += leaf.m_Weight;
    }
    // A weight sum below 1 is scaled up: one 2 s clip of weight 0.5 sums to 1.0, and 1.0 / 0.5
    // gives 2 s again. No weight at all gives 1, so that callers have something to divide by; a
    // sum above 1 is left as it is.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum > 0.0f && weightSum < 1.0f)
        duration /= weightSum;
    return duration;
}
} // namespace

// outputSize sizes the tree outputs and the cache entries alike, since KeepLeaves copies from one
// to the other; the two must change together. It has to cover the leaves of the largest tree.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t outputSize,
                                                   memory::Allocator& allocator)
{
    auto* workspace = static_cast<StateMachineWorkspace*>(memory::AllocateZeroed(allocator, sizeof(StateMachineWorkspace), 8));
    const uint32_t nodes = LargestBlendTree(constant);
    workspace->m_BlendRecords = CreateMotionSetBlendRecords(constant.m_MotionSetCount, nodes, outputSize, allocator);
    if (constant.m_MotionSetCount != 0)
        workspace->m_LeafCache = CreateBlendLeafCache(constant, nodes, outputSize, allocator);
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyMotionSetBlendRecords(workspace->m_BlendRecords, allocator);
    // The cache is one block, so this releases its entries and their arrays as well.
    memory::Release(allocator, workspace->m_LeafCache);
    allocator.Deallocate(workspace);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    auto* output = static_cast<StateMachineOutput*>(memory::AllocateZeroed(allocator, sizeof(StateMachineOutput), 8));
    // Zeroed memory is not the idle state of the masks: UpdateStateTime changes a mask just when
    // its no-message bit is set.
    output->m_CurrentStateMask = kStateNoMessage;
    output->m_NextStateMask = kStateNoMessage;
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    memory::Release(allocator, output);
}

// ------------------------------------------------------------------------------- state playables

const StateConstant* GetState(const StateMachineConstant& constant, uint32_t index)
{
    // An index past the end gives null, which Advance and AttachStateMixers test for before they
    // use a stored state index.
    return index < constant.m_StateCount ? constant.m_StateArray[index].Get() : nullptr;
}

// Two lookups: the motion set selects an index, the index selects a tree. With indices {0, -1} set
// 0 uses tree 0 and set 1 has none. Null thus means the state has nothing for that set, which
// callers treat as a normal case.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeIndexArray[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeArray[static_cast<uint32_t>(index)].Get();
}

// Writes the leaf weights and the clip settings that come from the state, and returns the state's
// unscaled duration in seconds, blended over its motion sets. Clip times are not touched:
// UpdateStateTime needs this duration before it can work them out. Returns 0 when no motion set
// has a tree.
float EvaluateStateLeaves(const StateConstant& state, StateMachineWorkspace& workspace, const StateMachineInput& input,
                          StateMachineMemory& memory, StateMachineOutput& output, StatePort port)
{
    (void)memory;
    const ValueArrayConstant* values = workspace.m_ValueConstant;
    bool mirror = state.m_Mirror != 0;
    // ID 0 stands for no parameter. A parameter that exists replaces the state's own setting and
    // is not combined with it.
    if (state.m_MirrorParamID != 0)
        MachineBoolParameter(values, input.m_Values, state.m_MirrorParamID, &mirror);
    float cycle = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0)
        MachineFloatParameter(values, input.m_Values, state.m_CycleOffsetParamID, &cycle);
    // The clamp covers the state's offset alone. The mirror shift and the leaf's offset are added
    // later, so the sum given to a clip may pass 1.
    cycle = cycle < 0.0f ? 0.0f : (cycle > 1.0f ? 1.0f : cycle);
    // A mirrored state is shifted by half a cycle. Mirroring of a single leaf does not add this
    // shift.
    const float base = mirror ? 0.5f : 0.0f;

    MotionSetBlendRecords* records = workspace.m_BlendRecords;
    const uint32_t motionSets = records != nullptr ? records->m_MotionSetCount : 0;
    float duration = 0.0f;
    for (uint32_t j = 0; j < motionSets; ++j)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, j);
        if (tree == nullptr)
            continue;
        // May be null. The tree is evaluated all the same, because its duration still counts.
        AnimationPlayable* mixer = StateMixerAt(output, j, port);
        // The leaves kept for this port when the tree and the values its nodes read are those of
        // the evaluation that made them; else the tree runs and its leaves are kept.
        BlendLeafCacheEntry* kept = LeafCacheEntry(workspace, input.m_Values, j, port);
        const BlendLeafOutput* leaves;
        uint32_t leafCount = 0;
        float treeDuration;
        if (kept != nullptr && LeavesStillHold(*kept, *tree, input.m_Values))
        {
            leaves = kept->m_Leaves;
            leafCount = kept->m_LeafCount;
            treeDuration = KeptLeavesDuration(*kept, input.m_ClipTable);
        }
        else
        {
            BlendTreeInput& treeInput = *records->m_Inputs[j];
            treeInput.m_Constant = values;
            treeInput.m_Values = input.m_Values;
            BlendTreeOutput& treeOutput = *records->m_Outputs[j];
            EvaluateBlendTree(*tree, treeInput, treeOutput, *records->m_Workspaces[j], input.m_ClipTable);
            // A tree whose leaves fill the output has no -1 after its last leaf: the capacity bounds them.
            while (leafCount < treeOutput.m_Capacity && treeOutput.m_Leaves[leafCount].m_ClipIndex != -1)
                ++leafCount;
            // Points into the shared tree output, so it is good until the next evaluation for this
            // motion set; the walk below is done by then.
            leaves = treeOutput.m_Leaves;
            treeDuration = treeOutput.m_Duration;
            if (kept != nullptr)
                KeepLeaves(*kept, *tree, values, input.m_Values, treeOutput, leafCount);
        }
        // One walk over the ports: a leaf's weight at its ordinal, 0 at every other port. The
        // leaves come in ascending ordinals (node order), so the walk keeps one leaf cursor.
        const int32_t ports = mixer != nullptr ? mixer->InputCount() : 0;
        if (mixer != nullptr)
            mixer->PrefetchMixerRecords();
        for (int32_t i = 0; i < ports; ++i)
            if (AnimationPlayable* clip = mixer->GetAnimationInput(i))
                PrefetchClipObject(clip);
        // Leaves with ordinals 0 and 2 on four ports give the weights w0, 0, w2, 0: the cursor
        // waits on the second leaf while port 1 is written.
        uint32_t l = 0;
        for (int32_t i = 0; i < ports; ++i)
        {
            if (l >= leafCount || leaves[l].m_LeafOrdinal != static_cast<uint32_t>(i))
            {
                // A port keeps its weight from the last frame, so a leaf that dropped out has to
                // be set to 0 explicitly.
                mixer->UpdateInputWeight(i, 0.0f);
                continue;
            }
            const BlendLeafOutput& leaf = leaves[l++];
            mixer->UpdateInputWeight(i, leaf.m_Weight);
            if (AnimationClipPlayable* clip = ClipPlayableInput(mixer, i))
            {
                // The state's signed speed goes in here, while the time step in UpdateStateTime
                // uses its absolute value, so the direction is carried by this field.
                clip->m_PlaybackSpeed = state.m_Speed * leaf.m_ReciprocalDurationFactor;
                // The two mirrors cancel: a mirrored leaf in a mirrored state plays unmirrored.
                clip->m_Mirror = mirror != (leaf.m_Mirror != 0);
                clip->m_CycleOffsetExtra = base + cycle + leaf.m_CycleOffset;
                clip->m_StateInfo.nameID = state.m_NameID;
                clip->m_StateInfo.pathID = state.m_PathID;
                clip->m_StateInfo.fullPathID = state.m_FullPathID;
                clip->m_StateInfo.tagID = state.m_TagID;
                clip->m_StateInfo.infoFlag = state.m_InfoFlag;
            }
        }
        // Later motion sets cover earlier ones by their weights.
        float f = 1.0f;
        // f is the share later sets leave over. With weights 1, 0.5 and 0.25, set 0 gets 1 * 0.75
        // * 0.5 = 0.375, set 1 gets 0.75 * 0.5 = 0.375 and set 2 gets 0.25, together 1. A later
        // set without a tree for this state covers nothing. The unsigned counter ends at j + 1.
        for (uint32_t o = motionSets; o-- > j + 1;)
            if (GetStateBlendTree(state, o) != nullptr)
                f -= f * input.m_MotionSetWeights[o];
        duration += f * input.m_MotionSetWeights[j] * treeDuration;
    }
    return duration;
}

// Moves one port's state by one step and hands the times to its clips. Times are normalized: 1 is
// one pass through the state, and whole passes are kept, so 2.25 is a quarter into the third.
// carry starts a go-to target from the time stored by Advance; clearMasks does the deferred mask
// clearing on the way.
void UpdateStateTime(const ValueArrayConstant* values, const StateConstant& state, const StateMachineInput& input,
                     StateMachineMemory& memory, StateMachineWorkspace& workspace, StateMachineOutput& output, StatePort port,
                     bool carry, bool clearMasks)
{
    const bool current = port == kCurrentStatePort;
    // References, so the assignments below write straight into the memory of the chosen port.
    float& T = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    float& L = current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
    float& K = current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;

    // Has to come first: it gives the duration the step is divided by and sets the weights that
    // decide below which clips get a message mask.
    const float d = EvaluateStateLeaves(state, workspace, input, memory, output, port);
    const float D = d == 0.0f ? 1.0f : d;
    float k = 1.0f;
    if (state.m_SpeedParamID != 0)
        MachineFloatParameter(values, input.m_Values, state.m_SpeedParamID, &k);
    K = k;
    // Example: D of 2 s, parameter 1.5, state speed -1 and factor 1 give s = 1.5, so L is 1.33 s
    // and a delta of 0.1 s steps 0.075. A negative parameter or factor makes the step negative and
    // runs the state backwards.
    const float s = k * std::fabs(state.m_Speed) * input.m_SpeedFactor;
    // A stopped state lasts forever. Infinity also makes the divisions of fixed time by L below
    // come out as 0.
    L = s == 0.0f ? std::numeric_limits<float>::infinity() : D / std::fabs(s);
    const float step = s * input.m_DeltaTime / D;

    GotoStateRequest* request = input.m_GotoRequest;
    float t;
    // A request of state ID 0 names no new state but sets the time of the port being updated; a
    // fired transition leaves one for the next state. A normalized time of 0.25 and a fixed time
    // of 0.5 s with L of 2 s start at 0.5.
    if (memory.m_ActiveGotoState != 0 && request != nullptr && request->m_StateID == 0)
    {
        t = request->m_NormalizedTime + request->m_FixedTime / L;
        // The previous time is put one step back, so the clips see an interval of normal length
        // and not a jump from the old time.
        T = t - step;
        memory.m_ActiveGotoState = 0;
        // The seconds are used up here; left in place they would be added again by a later request
        // check.
        request->m_FixedTime = 0.0f;
    }
    else if (carry && request != nullptr)
    {
        // Advance has put the request's normalized and transition time into
        // m_NextStatePreviousTime; what remains is its part in seconds.
        t = memory.m_NextStatePreviousTime + request->m_FixedTime / L;
        T = t - step;
        request->m_FixedTime = 0.0f;
    }
    else
        t = T + step;

    const int32_t promoted = input.m_UpdateKind == 1 ? kStateMaskEnter : kStateMaskUpdate;
    // The clearing walks the motion sets of the memory up to the first without a state mixer.
    const uint32_t clearSets = clearMasks ? memory.m_MotionSetCount : 0;
    // With one tree index in the state and three sets in the memory, sets 1 and 2 are walked just
    // to clear their masks.
    const uint32_t sets = state.m_BlendTreeIndexCount > clearSets ? state.m_BlendTreeIndexCount : clearSets;
    bool clearing = clearMasks;
    for (uint32_t j = 0; j < sets; ++j)
    {
        AnimationPlayable* mixer = StateMixerAt(output, j, port);
        // Stops clearing for good at the first gap, as SetStateMessageMask does, so deferred and
        // direct clearing leave the same masks.
        if (clearing && j < clearSets && mixer == nullptr)
            clearing = false;
        const bool clear = clearing && j < clearSets;
        if (mixer == nullptr)
            continue;
        const bool visited = j < state.m_BlendTreeIndexCount;
        if (!visited || GetStateBlendTree(state, j) == nullptr || mixer->InputCount() == 0)
        {
            if (clear)
                MaskMixerInputs(kStateNoMessage, mixer);
            // The pose playable becomes an input itself, so InputCount is no longer 0 on the next
            // frame and no second one is made. States that drive curves alone are left without it.
            if (visited && mixer->InputCount() == 0 && state.m_CurvesOnly == 0 && input.m_Allocator != nullptr)
            {
                // Nothing animates this set: hold the pose of the next binding.
                auto* pose = AnimationPlayable::Create<AnimationPosePlayable>(*input.m_Allocator);
                ConnectPlayables(pose, mixer, 0, -1);
                pose->RequestCapture();
            }
            continue;
        }
        for (int32_t i = 0; i < mixer->InputCount(); ++i)
        {
            AnimationClipPlayable* clip = ClipPlayableInput(mixer, i);
            // Clearing comes before the promotion test below, which looks for the no-message bit.
            // It also comes before the clip test, so a playable without a clip is cleared as well.
            if (clip != nullptr && clear)
                clip->m_EventFlags = kStateNoMessage;
            if (clip == nullptr || !clip->HasAnimationClip())
                continue;
            clip->PrefetchEvaluationRecords();
            // An enter or exit mask set earlier has no such bit and survives. Clips of weight 0
            // stay silent.
            if ((clip->m_EventFlags & kStateNoMessage) != 0 && mixer->PortWeight(i) > 0.0f)
                clip->m_EventFlags = promoted;
            const float length = clip->ClipLength();
            // Seconds with whole passes included: t of 2.25 on a 4 s clip gives 9 s.
            clip->m_Time = t * length;
            // T must still hold the time before this step, which is why it takes the new value at
            // the very end.
            clip->m_PreviousTime = T * length;
            // The clip keeps this address, so the memory has to stay in place for as long as the
            // clip may use it.
            clip->m_StateMemory = &memory;
            clip->m_CurvesOnly = state.m_CurvesOnly != 0;
            clip->m_StateInfo.normalizedTime = t;
            clip->m_StateInfo.duration = L;
            clip->m_StateInfo.speed = state.m_Speed;
            clip->m_StateInfo.speedModifier = K;
        }
    }
    int32_t& mask = current ? output.m_CurrentStateMask : output.m_NextStateMask;
    if ((mask & kStateNoMessage) != 0)
        mask = promoted;
    T = t;
}

// Makes one clip playable per usable leaf, appended in node order. A set without a tree gets an
// empty mixer, not null; UpdateStateTime recognizes it by its input count of 0. Needs
// input.m_Allocator.
AnimationMixerPlayable* BuildStateMixer(const StateConstant& state, uint32_t motionSet, const StateMachineInput& input)
{
    auto* mixer = AnimationPlayable::Create<AnimationMixerPlayable>(*input.m_Allocator);
    const BlendTreeConstant* tree = GetStateBlendTree(state, motionSet);
    if (tree == nullptr)
        return mixer;
    const ClipBindingSet* table = input.m_ClipTable;
    for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
    {
        const BlendNodeConstant& node = *tree->m_NodeArray[n].Get();
        if (node.m_ClipIndex == kNoClip || table == nullptr || node.m_ClipIndex >= table->m_ClipCount)
            continue;
        auto* clip = const_cast<AnimationClip*>(table->m_Clips[node.m_ClipIndex].m_Clip);
        if (clip == nullptr)
            continue;
        // The first override with the clip's instance ID decides. If its replacement cannot be
        // found the original clip stays, and later overrides for the same clip are not tried.
        for (uint32_t p = 0; p < input.m_ClipOverrideCount; ++p)
            if (input.m_ClipOverrides[p].m_ClipInstanceID == clip->GetInstanceID())
            {
                if (AnimationClip* replacement = PPtr<AnimationClip>(input.m_ClipOverrides[p].m_ReplacementInstanceID))
                    clip = replacement;
                break;
            }
        auto* playable = AnimationPlayable::Create<AnimationClipPlayable>(*input.m_Allocator);
        playable->SetClip(clip);
        playable->SetPlayState(0);
        ConnectPlayables(playable, mixer, 0, -1);
    }
    return mixer;
}

// Builds the state's mixer for each motion set that has a mixer. The state is taken from the
// memory, so its index must be stored before the call. Weights and times are not set here;
// UpdateStateTime does that afterwards.
void AttachStateMixers(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StatePort port)
{
    const StateConstant* state =
        GetState(constant, port == kCurrentStatePort ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    if (state == nullptr)
        return;
    for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
    {
        AnimationMixerPlayable* motionSetMixer = MotionSetMixer(output, i);
        if (motionSetMixer == nullptr)
            continue;
        AnimationMixerPlayable* mixer = BuildStateMixer(*state, i, input);
        // An interrupted transition leaves the mixer of its abandoned target at port 1, which has
        // to go before the new one takes the slot.
        if (port == kNextStatePort && motionSetMixer->GetAnimationInput(1) != nullptr)
            DestroyInputTree(motionSetMixer, 1, *input.m_Allocator);
        ConnectAtPort(mixer, motionSetMixer, port);
    }
}

// Runs at the start of the frame after Complete. Until then port 0 keeps the state that was left,
// so that it can still be evaluated with the exit masks Complete gave it.
void PromoteNextStateMixers(StateMachineOutput& output, StateMachineMemory& memory, memory::Allocator& allocator)
{
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        AnimationMixerPlayable* mixer = MotionSetMixer(output, i);
        if (mixer == nullptr || mixer->InputCount() <= 1)
            continue;
        if (mixer->GetAnimationInput(0) != nullptr)
            DestroyInputTree(mixer, 0, allocator);
        if (AnimationPlayable* next = mixer->GetAnimationInput(1))
        {
            // Taken off port 1 before it is connected to port 0, so it is not an input at two
            // ports. The playable itself lives on and keeps its clips and their times.
            DisconnectInput(mixer, 1);
            ConnectPlayables(next, mixer, 0, 0);
        }
    }
    // Cleared even when no mixer had a next input, so the move is tried once.
    memory.m_PendingPromotion = 0;
}

void SetStateMessageMask(int32_t mask, const StateMachineMemory& memory, StateMachineOutput& output, StatePort port)
{
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        AnimationPlayable* mixer = StateMixerAt(output, i, port);
        // Ends the walk and does not skip the gap: later motion sets keep their masks.
        // UpdateStateTime copies this rule.
        if (mixer == nullptr)
            return;
        MaskMixerInputs(mask, mixer);
    }
}

bool HasWeightedInput(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet, StatePort port)
{
    // During an interrupted transition port 0 holds a captured pose and not a state mixer, so its
    // inputs cannot be asked; the pose counts as weighted for each motion set.
    if (port == kCurrentStatePort && memory.m_InInterruptedTransition != 0)
        return true;
    AnimationPlayable* mixer = StateMixerAt(output, motionSet, port);
    if (mixer == nullptr)
        return false;
    for (int32_t k = 0; k < mixer->InputCount(); ++k)
        if (mixer->PortWeight(k) != 0.0f)
            return true;
    return false;
}

// ------------------------------------------------------------------------------------ evaluation

bool IsEvaluationAborted(const StateMachineInput& input)
{
    // Lets the caller ask the same question after a run, before it reads memory that a behaviour
    // may have freed.
    return SenderGone(input);
}

// The id may be the hash of the full path, the path or the name. States are tried in array order,
// so when several share a name the first one wins.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateCount; ++i)
    {
        const StateConstant& state = *GetState(constant, i);
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The stored index has meaning just together with its source: no source state means the any-state
// list. A go-to stores no transition index, so null covers both that and no transition at all.
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex == kNoIndex)
        return nullptr;
    if (memory.m_TransitionSourceStateIndex == kNoIndex)
        return memory.m_TransitionIndex < constant.m_AnyStateTransitionCount
                   ? constant.m_AnyStateTransitionArray[memory.m_TransitionIndex].Get()
                   : nullptr;
    const StateConstant* state = GetState(constant, memory.m_TransitionSourceStateIndex);
    return state != nullptr && memory.m_TransitionIndex < state->m_TransitionCount
               ? state->m_TransitionArray[memory.m_TransitionIndex].Get()
               : nullptr;
}

// Gives the place at which TestTransitions tries a list: the any-state list is 0, and
// destination-then-source puts kind 2 at 1 and kind 1 at 2. -1 means the list is not tried. It
// must agree with the way TestTransitions picks its kinds.
int32_t InterruptionListOrder(uint32_t source, int32_t kind)
{
    if (kind == 0)
        return 0;
    switch (source)
    {
    case kInterruptionSource:
        return kind == 1 ? 1 : -1;
    case kInterruptionDestination:
        return kind == 2 ? 1 : -1;
    case kInterruptionSourceThenDestination:
        return kind == 1 ? 1 : (kind == 2 ? 2 : -1);
    case kInterruptionDestinationThenSource:
        return kind == 2 ? 1 : (kind == 1 ? 2 : -1);
    default:
        return -1;
    }
}

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* values, const ValueArray* parameters)
{
    const uint32_t mode = condition.m_ConditionMode;
    // Mode 5 lies inside the range and is refused like the modes outside it.
    if (mode < kConditionIf || mode > kConditionNotEqual || mode == 5)
        return false;
    const ValueDescription* description = FindMachineParameter(values, condition.m_ParameterID);
    if (description == nullptr || parameters == nullptr)
        return false;
    const uint32_t index = description->m_Index;
    switch (description->m_Type)
    {
    case kBoolType:
    case kTriggerType:
    {
        if (index >= parameters->m_BoolCount)
            return false;
        const bool set = parameters->m_BoolValues[index] != 0;
        // Comparison modes on a bool or trigger are false, not an error.
        return mode == kConditionIf ? set : (mode == kConditionIfNot ? !set : false);
    }
    case kIntType:
    case kFloatType:
    {
        const bool isInt = description->m_Type == kIntType;
        if (index >= (isInt ? parameters->m_IntCount : parameters->m_FloatCount))
            return false;
        // Integers are compared as floats, which hold them exactly up to 16777216.
        const float value = isInt ? static_cast<float>(parameters->m_IntValues[index]) : parameters->m_FloatValues[index];
        switch (mode)
        {
        case kConditionGreater:
            return value > condition.m_Threshold;
        case kConditionLess:
            return value < condition.m_Threshold;
        case kConditionEquals:
            // Equals and NotEqual are for integers. On a float parameter both are false, so
            // NotEqual is not simply the opposite of Equals.
            return isInt && value == condition.m_Threshold;
        case kConditionNotEqual:
            return isInt && value != condition.m_Threshold;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

// The exit time has to be crossed between previousTime and currentTime, and the conditions must
// hold in that same step. The remainder is how far the current time lies past the exit time, in
// normalized time; Advance uses it so that a blend does not start late by part of a frame.
TransitionResult EvaluateTransition(const TransitionConstant& transition, float previousTime, float currentTime,
                                    const ValueArrayConstant* values, const ValueArray* parameters)
{
    // With neither conditions nor an exit time the result stays false: such a transition does not
    // fire by itself.
    TransitionResult result{transition.m_ConditionCount > 0, 0.0f};
    if (transition.m_HasExitTime != 0)
    {
        result.fired = false;
        const float e = transition.m_ExitTime;
        const float p = previousTime;
        const float c = currentTime;
        // An exit time above 1 is compared with the unwrapped time, so it is met in one particular
        // pass: 2.9 to 3.1 crosses 3.0 with a remainder of 0.1.
        if (e > 1.0f)
        {
            if (p < e && e <= c)
                result = TransitionResult{true, c - e};
        }
        else
        {
            // Up to 1 the exit time comes round in each pass, so the fractions are compared. From
            // 1.9 to 2.1 they are 0.9 and 0.1, giving lo = -0.1 and hi = 1.1. An exit time of 0.05
            // passes the first test with remainder 0.05, and 0.95 passes the second with 0.15. The
            // lower end is open, so the same crossing does not fire again next frame.
            const float fp = p - std::trunc(p);
            const float fc = c - std::trunc(c);
            // A whole cycle crossed: the window wraps around.
            const float lo = fp > fc ? fp - 1.0f : fp;
            const float hi = fp > fc ? fc + 1.0f : fc;
            if (lo < e && e <= fc)
                result = TransitionResult{true, fc - e};
            else if (fp < e && e <= hi)
                result = TransitionResult{true, hi - e};
        }
        if (!result.fired)
            return result;
    }
    else if (transition.m_ConditionCount == 0)
        return result;
    for (uint32_t i = 0; i < transition.m_ConditionCount; ++i)
    {
        // Replaces fired but keeps the remainder found above. With no conditions the loop is empty
        // and the exit time alone decides.
        result.fired = EvaluateCondition(*ConditionAt(transition.m_ConditionArray, i), values, parameters);
        if (!result.fired)
            break;
    }
    return result;
}

namespace
{
// The working state of one EvaluateStateMachine call. It holds references to the caller's records,
// so it must not outlive the call. last passes the overshoot of a fired transition from the tests
// to the progress step in Advance.
struct MachineEvaluation
{
    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;
    TransitionResult last{false, 0.0f}; // of the last transition evaluated
    bool aborted = false;
    // Each port's inputs lose their message masks at the start of a run. Left pending, the state's
    // own walk over its clips (UpdateStateTime) clears them on the way; anything that reads,
    // moves or replaces those inputs first, or may call a behaviour, clears them before.
    bool clearPending[2] = {false, false};

    void ClearPendingMasks(StatePort port)
    {
        if (!clearPending[port])
            return;
        // Reset before the walk, so a second call for the port does nothing and cannot wipe masks
        // set in between.
        clearPending[port] = false;
        SetStateMessageMask(kStateNoMessage, memory, output, port);
    }
    void ClearPendingMasks()
    {
        ClearPendingMasks(kCurrentStatePort);
        ClearPendingMasks(kNextStatePort);
    }

    // Follows selectors until a plain state is reached. Numbers below kSelectorStateBase are
    // states; the rest, less the base, index the selectors. State 0 is the fallback when nothing
    // is chosen, and it is also returned when the sender is gone, so the caller must test the
    // sender before it uses the result.
    uint32_t ResolveDestinationState(uint32_t d)
    {
        for (;;)
        {
            if (SenderGone(input) || d == kNoIndex)
                return 0;
            if (d < kSelectorStateBase)
                return d;
            const uint32_t k = d - kSelectorStateBase;
            if (k >= constant.m_SelectorStateCount)
                return 0;
            const SelectorStateConstant& selector = *constant.m_SelectorStateArray[k].Get();
            // Bits are collected along the way on top of the 1 the caller sets: through an exit
            // selector and then an entry selector the type ends as 1 + 4 + 2 = 7. It is stored
            // before the message, while the memory is known to be there.
            memory.m_TransitionType |= selector.m_IsEntry != 0 ? 2 : 4;
            if (input.m_Sender != nullptr)
            {
                SendStateMachineMessage(*input.m_Sender, selector.m_FullPathID, input.m_LayerIndex,
                                        selector.m_IsEntry != 0 ? kStateMachineEnter : kStateMachineExit);
                if (SenderGone(input))
                    return 0;
            }
            const SelectorTransitionConstant* chosen = nullptr;
            // The first candidate whose conditions hold is taken, so their order is their
            // priority.
            for (uint32_t t = 0; t < selector.m_TransitionCount && chosen == nullptr; ++t)
            {
                const SelectorTransitionConstant& candidate = *selector.m_TransitionArray[t].Get();
                if (AllConditionsHold(candidate.m_ConditionCount, candidate.m_ConditionArray, workspace.m_ValueConstant,
                                      input.m_Values))
                    chosen = &candidate;
            }
            if (chosen == nullptr)
                return 0;
            // Triggers of the selectors passed are used up as well as those of the transition that
            // led here.
            ConsumeTriggers(chosen->m_ConditionCount, chosen->m_ConditionArray, workspace);
            d = chosen->m_Destination;
        }
    }

    // True when a transition of the list fired.
    bool EvaluateTransitionList(int32_t kind, uint32_t count, float previous, float current, uint32_t sourceIndex)
    {
        // The first transition that fires wins and starts here: its triggers are marked, its
        // target resolved and the memory set up. The mixers are not touched, which is left to
        // TestTransitions and Advance.
        for (uint32_t k = 0; k < count; ++k)
        {
            const TransitionConstant& transition = *InterruptionListTransition(constant, kind, memory, k);
            last = EvaluateTransition(transition, previous, current, workspace.m_ValueConstant, input.m_Values);
            if (!last.fired)
                continue;
            // Blocks a return to the same state just while no transition runs. The stored
            // destination is compared, so a selector leading back to the current state is not
            // caught. last.fired is reset because Advance reads it for the step.
            if (transition.m_CanTransitionToSelf == 0 && memory.m_InTransition == 0 &&
                transition.m_DestinationState == memory.m_CurrentStateIndex)
            {
                last.fired = false;
                continue;
            }
            // Resolving the target may call a behaviour, so the old masks have to be gone first.
            ClearPendingMasks();
            ConsumeTriggers(transition.m_ConditionCount, transition.m_ConditionArray, workspace);
            // Order matters: the flag takes the old m_InTransition before that is set to 1.
            memory.m_InInterruptedTransition = memory.m_InTransition;
            memory.m_InTransition = 1;
            memory.m_TransitionType = 1;
            const uint32_t next = ResolveDestinationState(transition.m_DestinationState);
            // A behaviour called on the way may have freed the memory: store nothing more then.
            if (SenderGone(input))
            {
                last.fired = false;
                return false;
            }
            memory.m_NextStateIndex = next;
            memory.m_TransitionIndex = k;
            memory.m_TransitionSourceStateIndex = sourceIndex;
            memory.m_TransitionDuration = transition.m_TransitionDuration;
            memory.m_TransitionOffset = transition.m_TransitionOffset;
            memory.m_TransitionTime = 0.0f;
            memory.m_TransitionStartTime = transition.m_HasExitTime != 0 ? transition.m_ExitTime : current;
            // The start time reaches the next state as a request of state ID 0, which
            // UpdateStateTime takes when it first updates that port in Advance.
            memory.m_ActiveGotoState = 1;
            memory.m_FixedTransition = transition.m_HasFixedDuration;
            if (GotoStateRequest* request = input.m_GotoRequest)
            {
                request->m_StateID = 0;
                request->m_NormalizedTime = memory.m_TransitionOffset;
                const float duration = memory.m_CurrentStateDuration;
                // Turns the overshoot into seconds: a remainder of 0.1 of a 2 s state is 0.2 s.
                // The infinite duration of a stopped state is taken as 0, since 0 times infinity
                // would give NaN.
                request->m_FixedTime = last.remainder * (std::isinf(duration) ? 0.0f : duration);
            }
            output.m_NextStateMask = kStateMaskEnter;
            return true;
        }
        return false;
    }

    // The pose of the interrupted blend replaces the current port of every motion set.
    void FreezeCurrentPort()
    {
        // From here on port 0 is a still picture of the blend. Advance no longer moves the current
        // state's time and HasWeightedInput answers by flag, both for as long as
        // m_InInterruptedTransition is set.
        for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
        {
            AnimationMixerPlayable* mixer = MotionSetMixer(output, i);
            if (mixer == nullptr)
                continue;
            DestroyInputTree(mixer, 0, *input.m_Allocator);
            auto* pose = AnimationPlayable::Create<AnimationPosePlayable>(*input.m_Allocator);
            ConnectAtPort(pose, mixer, 0);
            pose->RequestCapture();
        }
    }

    // True when a transition fired; sets aborted when the sender went away.
    bool TestTransitions(const TransitionConstant* running, bool wasInTransition, float t0, float scaledStep)
    {
        // Without a running transition two lists are tried, any-state and current state. A running
        // one allows two or three by its interruption source, and none by default, which shuts out
        // the any-state list too.
        int32_t lists = 2;
        if (running != nullptr)
            switch (running->m_InterruptionSource)
            {
            case kInterruptionSource:
            case kInterruptionDestination:
                lists = 2;
                break;
            case kInterruptionSourceThenDestination:
            case kInterruptionDestinationThenSource:
                lists = 3;
                break;
            default:
                lists = 0;
                break;
            }
        // Tells which list the running transition came from. A source that is neither empty nor
        // the current state is one that was a next state when the transition fired.
        const int32_t ownKind = memory.m_TransitionSourceStateIndex == kNoIndex
                                    ? 0
                                    : (memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex ? 1 : 2);
        const int32_t ownPosition = running != nullptr ? InterruptionListOrder(running->m_InterruptionSource, ownKind) : 0;
        bool fired = false;
        for (int32_t i = 0; i < lists && !fired && memory.m_InDynamicTransition == 0; ++i)
        {
            int32_t kind = 0;
            if (i > 0)
            {
                const uint32_t source = running != nullptr ? running->m_InterruptionSource : kInterruptionSource;
                const bool sourceFirst = source == kInterruptionSource || source == kInterruptionSourceThenDestination;
                // With the source first, i = 1 gives the current state's list and i = 2 the next
                // state's; with the destination first it is the other way round.
                kind = (i == 1) == sourceFirst ? 1 : 2;
                if (source == kInterruptionDestination)
                    kind = 2;
            }
            uint32_t count = InterruptionListLength(constant, kind, memory);
            // Ordered interruption lets just the transitions ahead of the running one cut in. If
            // that is number 3 of its list, entries 0 to 2 of the list are tried and later lists
            // get a count of 0. Kind 2 is exempt, as the index then belongs to the list of a
            // source state that is not the current one.
            if (running != nullptr && running->m_OrderedInterruption != 0 && wasInTransition)
            {
                // Compared unsigned, so a position of -1 never limits.
                if (static_cast<uint32_t>(i) > static_cast<uint32_t>(ownPosition))
                    count = 0;
                else if (i == ownPosition && ownKind != 2 && memory.m_TransitionIndex < count)
                    count = memory.m_TransitionIndex;
            }
            float current;
            float previous;
            uint32_t sourceIndex;
            if (kind == 2)
            {
                current = memory.m_NextStatePreviousTime;
                // The next state has not been moved yet in this frame, so its stored time is the
                // upper end and the lower end is worked out backwards: 0.6 with a step of 0.1 s
                // and a duration of 2 s gives 0.55 to 0.6.
                previous = current - scaledStep / memory.m_NextStateDuration;
                sourceIndex = memory.m_NextStateIndex;
            }
            else
            {
                // The current state has been moved already, so t0 to now is this frame's step. In
                // an interrupted transition its time stands still; the interval is then empty and
                // no exit time of these lists is crossed.
                current = memory.m_CurrentStatePreviousTime;
                previous = t0;
                sourceIndex = kind == 0 ? kNoIndex : memory.m_CurrentStateIndex;
            }
            fired = EvaluateTransitionList(kind, count, previous, current, sourceIndex);
            // Tested before output and mixers are touched. aborted makes Advance and Run leave the
            // memory alone.
            if (SenderGone(input))
            {
                aborted = true;
                return fired;
            }
            output.m_Interrupted = wasInTransition && fired ? 1 : 0;
            if (fired && wasInTransition)
                FreezeCurrentPort();
        }
        return fired;
    }

    void Complete()
    {
        // Port 0 still holds the state being left, so its inputs get the exit mask before the
        // current index is overwritten. The next state's time, duration and speed are taken over
        // as they are, so it goes on without a jump.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        output.m_CurrentStateMask = kStateMaskExit;
        SetStateMessageMask(kStateMaskExit, memory, output, kCurrentStatePort);
        memory.m_InTransition = 0;
        memory.m_InInterruptedTransition = 0;
        memory.m_InDynamicTransition = 0;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_TransitionIndex = kNoIndex;
        memory.m_TransitionSourceStateIndex = kNoIndex;
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        // The mixers stay at their ports for now; PromoteNextStateMixers moves them at the start
        // of the next run, by which time the indices already name the new state.
        memory.m_PendingPromotion = 1;
    }

    void Run()
    {
        Advance();
        // A behaviour that removed the memory ran after the masks were cleared.
        if (!aborted && !SenderGone(input))
            ClearPendingMasks();
    }

    // The order of the steps carries the result: promotion before any use of port 0, the current
    // state before the transition tests that need its new time, the tests before the next state is
    // attached, and the weights before Complete.
    void Advance()
    {
        output.m_Interrupted = 0;
        float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
        if (constant.m_StateCount == 0)
        {
            for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
                autoWeights[i] = 0.0f;
            return;
        }
        output.m_CurrentStateMask = kStateNoMessage;
        output.m_NextStateMask = kStateNoMessage;
        clearPending[kCurrentStatePort] = true;
        clearPending[kNextStatePort] = true;
        // Seconds scaled by the layer input's factor, without the state's own speed, so a faster
        // state does not shorten a blend given in seconds.
        const float scaledStep = input.m_DeltaTime * input.m_SpeedFactor;
        if (memory.m_PendingPromotion != 0)
        {
            // Promotion moves port 1 to port 0, and its masks would move along and then be taken
            // for those of the other port.
            ClearPendingMasks();
            PromoteNextStateMixers(output, memory, *input.m_Allocator);
        }
        AnimationMixerPlayable* first = MotionSetMixer(output, 0);
        // The first motion set stands for the rest: the mixers are attached for all sets together.
        // This is the case on the first run.
        if (first != nullptr && (first->InputCount() == 0 || first->GetAnimationInput(0) == nullptr))
        {
            ClearPendingMasks();
            AttachStateMixers(constant, input, output, memory, kCurrentStatePort);
        }
        for (uint32_t i = 0; i < constant.m_MotionSetCount; ++i)
            if (AnimationMixerPlayable* mixer = MotionSetMixer(output, i))
            {
                mixer->PrefetchRecords();
                // The weight for a machine at rest; during a transition the cross-fade below
                // writes it again.
                mixer->UpdateInputWeight(0, 1.0f);
            }

        // Read before UpdateStateTime overwrites it, since the transition tests need both ends of
        // the step.
        const float t0 = memory.m_CurrentStatePreviousTime;
        const StateConstant* current = GetState(constant, memory.m_CurrentStateIndex);
        if (current == nullptr)
            return;
        if (memory.m_InInterruptedTransition == 0)
        {
            UpdateStateTime(workspace.m_ValueConstant, *current, input, memory, workspace, output, kCurrentStatePort, false,
                            clearPending[kCurrentStatePort]);
            clearPending[kCurrentStatePort] = false;
        }
        // Has an effect when an interrupted transition skipped the walk above; the captured pose
        // still needs its mask cleared.
        ClearPendingMasks(kCurrentStatePort);
        output.m_OutputFlag = current->m_OutputFlag;
        const bool wasInTransition = memory.m_InTransition != 0;
        // Which current state mixers weigh an input, kept for the cross-fade below (the first 64 sets).
        uint64_t currentWeighted = 0;
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
        {
            const bool weighted = HasWeightedInput(output, memory, i, kCurrentStatePort);
            autoWeights[i] = weighted ? 1.0f : 0.0f;
            // The mask has 64 bits, and a shift by 64 or more would be undefined. Sets from 64 on
            // are asked again in the cross-fade.
            if (weighted && i < 64)
                currentWeighted |= uint64_t{1} << i;
        }

        bool dynamicStarted = false;
        GotoStateRequest* request = input.m_GotoRequest;
        // An ID that names no state changes nothing here and leaves the request active.
        if (memory.m_ActiveGotoState != 0 && request != nullptr)
        {
            const int32_t target = FindStateByID(constant, request->m_StateID);
            if (target >= 0)
            {
                // Cleared so that UpdateStateTime takes its carry branch for the next port and not
                // the one for a request of state ID 0.
                memory.m_ActiveGotoState = 0;
                memory.m_TransitionSourceStateIndex = kNoIndex;
                memory.m_NextStateIndex = static_cast<uint32_t>(target);
                memory.m_InTransition = 1;
                memory.m_InDynamicTransition = 1;
                memory.m_TransitionIndex = kNoIndex;
                memory.m_TransitionDuration = request->m_TransitionDuration;
                memory.m_TransitionOffset = request->m_NormalizedTime;
                memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
                memory.m_TransitionTime = request->m_TransitionTime;
                memory.m_FixedTransition = request->m_FixedDuration;
                memory.m_NextStatePreviousTime = request->m_NormalizedTime + request->m_TransitionTime;
                // wasInTransition was read before m_InTransition was set above; read now, it would
                // be true for any go-to.
                memory.m_InInterruptedTransition = wasInTransition ? 1 : 0;
                output.m_Interrupted = wasInTransition ? 1 : 0;
                output.m_NextStateMask = kStateMaskEnter;
                dynamicStarted = true;
            }
        }
        // Update kind 0 moves the current state but starts and advances no ordinary transition; a
        // go-to still runs on.
        if (input.m_UpdateKind == 0 && memory.m_InDynamicTransition == 0)
            return;

        const TransitionConstant* running = GetCurrentTransition(constant, memory);
        bool fired = false;
        if (memory.m_InDynamicTransition == 0)
        {
            fired = TestTransitions(running, wasInTransition, t0, scaledStep);
            if (aborted)
                return;
        }
        if (memory.m_InTransition == 0)
            return;

        // A go-to request, a transition firing or mixers attached may change the current port's inputs.
        bool currentHolds = !dynamicStarted && !fired && workspace.m_RecountWeightedInputs == 0;
        if (fired || first == nullptr || first->InputCount() < 2 || first->GetAnimationInput(1) == nullptr)
        {
            currentHolds = false;
            // Cleared before the enter mask is set. Still pending, the clearing would be done by
            // UpdateStateTime below and wipe that mask again.
            ClearPendingMasks(kNextStatePort);
            AttachStateMixers(constant, input, output, memory, kNextStatePort);
            SetStateMessageMask(kStateMaskEnter, memory, output, kNextStatePort);
        }

        // Progress; an exit time crossed this frame carries its overshoot instead of the step.
        bool fixed = memory.m_FixedTransition != 0;
        if (!fixed && running != nullptr)
            fixed = running->m_HasFixedDuration != 0;
        const float currentDuration = memory.m_CurrentStateDuration;
        // Progress runs from 0 to 1. A fixed duration is in seconds: a step of 0.1 s in a 0.5 s
        // blend adds 0.2. Otherwise it is a fraction of the current state: 0.1 s of a 2 s state is
        // 0.05, and with a duration of 0.25 that adds 0.2 as well. A fired transition starts from
        // its overshoot alone.
        const float baseStep =
            last.fired ? 0.0f : scaledStep / (fixed ? 1.0f : (currentDuration == 0.0f ? 1.0f : currentDuration));
        // The remainder is normalized, so a fixed blend needs it in seconds: 0.1 of a 2 s state is
        // 0.2 s, which puts a 0.5 s blend at 0.4.
        const float scale = fixed ? (std::isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f;
        // A blend of no length is finished in this run, without the division by zero.
        if (memory.m_TransitionDuration == 0.0f)
            memory.m_TransitionTime += 1.0f;
        else
            memory.m_TransitionTime += (baseStep + last.remainder * scale) / memory.m_TransitionDuration;
        const float w = memory.m_TransitionTime < 0.0f ? 0.0f : (memory.m_TransitionTime > 1.0f ? 1.0f : memory.m_TransitionTime);

        const StateConstant* next = GetState(constant, memory.m_NextStateIndex);
        if (next != nullptr)
        {
            // dynamicStarted is true just in the frame the go-to was taken; later frames add their
            // step to the stored time.
            UpdateStateTime(workspace.m_ValueConstant, *next, input, memory, workspace, output, kNextStatePort, dynamicStarted,
                            clearPending[kNextStatePort]);
            clearPending[kNextStatePort] = false;
            output.m_OutputFlag |= next->m_OutputFlag;
        }
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
        {
            // Four cases per motion set, with w = 0.3. Both states weighted: the mixer blends 0.7
            // to 0.3 and the set keeps weight 1. Next alone: the mixer shows it fully and the set
            // fades in with 0.3. Current alone: the mixer stays on it and the set fades out with
            // 0.7. Neither: the mixer blends and the set keeps the weight from above.
            const bool hc = currentHolds && i < 64 ? ((currentWeighted >> i) & 1) != 0
                                                   : HasWeightedInput(output, memory, i, kCurrentStatePort);
            const bool hn = HasWeightedInput(output, memory, i, kNextStatePort);
            float b;
            if (!hc && hn)
            {
                autoWeights[i] = w;
                b = 1.0f;
            }
            else
            {
                b = w;
                if (!hn && hc)
                {
                    autoWeights[i] = 1.0f - w;
                    b = 0.0f;
                }
            }
            if (AnimationMixerPlayable* mixer = MotionSetMixer(output, i))
            {
                mixer->UpdateInputWeight(0, 1.0f - b);
                mixer->UpdateInputWeight(1, b);
            }
        }
        // The unclamped time is tested, after the weights are written, so the last frame of a
        // blend already shows the next state at w = 1.
        if (memory.m_TransitionTime >= 1.0f)
            Complete();
    }
};
} // namespace

// One call is one frame of one machine. memory and output must belong to the same constant on each
// call, since they hold indices into it and mixers built from it.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Kept leaves were checked against the machine the workspace was made for.
    if (workspace.m_LeafCache != nullptr && workspace.m_LeafCache->m_Machine != &constant)
        workspace.m_LeafCache->m_Disabled = 1;
    MachineEvaluation evaluation{constant, input, output, memory, workspace};
    evaluation.Run();
}
} // namespace movanto
