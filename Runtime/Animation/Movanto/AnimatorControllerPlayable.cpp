/*
 * Runs a controller asset inside the playable graph. Rebind turns the controller's constant into
 * live input, memory and workspace, and builds a layer mixer with one state mixer per layer.
 * PrepareFrame steps the state machines, which read parameters from the memory and receive the
 * state mixers through their output; the resulting layer weights then go to the layer mixer.
 * Evaluate runs afterwards and copies curve-driven results back into the parameters, where the
 * next step sees them. The parameter, layer and state calls work on that same memory, which exists
 * as separate allocations or, after CompactMemory or RestoreMemory, as one block whose size is in
 * m_MemoryBlockSize.
 */
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Movanto/BlobForms.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/ObjectCloning.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Services/Logging/Logging.h"

#include <cmath>
#include <cstring>

using namespace movanto;

namespace
{
constexpr int kBehaviourCopyHideFlags = 61;

// Does no range check, so the caller must have compared index with m_LayerCount.
const LayerConstant& LayerOf(const ControllerConstant& constant, uint32_t index)
{
    return *constant.m_LayerArray[index].Get();
}

// Also unchecked: a layer's m_StateMachineIndex can be kNoIndex, so compare it with
// m_StateMachineCount before passing it in.
const StateMachineConstant& MachineOf(const ControllerConstant& constant, uint32_t index)
{
    return *constant.m_StateMachineArray[index].Get();
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    memory::Release(allocator, input->m_GotoRequests);
    allocator.Deallocate(input);
}

// Builds the scratch data for one constant. Its arrays are sized from that constant, so a
// workspace must not be used with another one; Rebind replaces both together.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    auto* workspace = static_cast<ControllerWorkspace*>(memory::AllocateZeroed(allocator, sizeof(ControllerWorkspace), 8));
    const uint32_t machines = constant.m_StateMachineCount;
    // The count is kept in the workspace so that DestroyControllerWorkspace can free the
    // per-machine entries without the constant.
    workspace->m_StateMachineCount = machines;
    workspace->m_StateMachineWorkspaces =
        static_cast<StateMachineWorkspace**>(memory::AllocateZeroed(allocator, sizeof(void*) * machines, 8));
    workspace->m_StateMachineOutputs =
        static_cast<StateMachineOutput**>(memory::AllocateZeroed(allocator, sizeof(void*) * machines, 8));
    // One weight array serves all machines in turn, so it is sized for the machine with the most
    // motion sets. With machines of 1 and 3 motion sets it holds 3 floats.
    uint32_t largestMotionSets = 0;
    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineConstant& machine = MachineOf(constant, i);
        workspace->m_StateMachineWorkspaces[i] = CreateStateMachineWorkspace(machine, LargestBlendTree(machine), allocator);
        workspace->m_StateMachineOutputs[i] = CreateStateMachineOutput(allocator);
        if (machine.m_MotionSetCount > largestMotionSets)
            largestMotionSets = machine.m_MotionSetCount;
    }
    // Bools and triggers share m_BoolValues, so the consumed flags need one byte for both kinds.
    // Two bools, one trigger and four floats give 3 bytes.
    uint32_t bools = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_Descriptions[i].m_Type == kBoolType || values->m_Descriptions[i].m_Type == kTriggerType)
                ++bools;
    workspace->m_TriggerConsumed = static_cast<uint8_t*>(memory::AllocateZeroed(allocator, bools, 1));
    workspace->m_MotionSetWeights = static_cast<float*>(memory::AllocateZeroed(allocator, sizeof(float) * largestMotionSets, 4));
    return workspace;
}

// The per-machine entries go first, because the arrays that point to them are released right
// after.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
        DestroyStateMachineOutput(workspace->m_StateMachineOutputs[i], allocator);
    }
    memory::Release(allocator, workspace->m_StateMachineWorkspaces);
    memory::Release(allocator, workspace->m_StateMachineOutputs);
    memory::Release(allocator, workspace->m_TriggerConsumed);
    memory::Release(allocator, workspace->m_MotionSetWeights);
    allocator.Deallocate(workspace);
}

// The match is one-sided: asking for a bool accepts a bool or a trigger, while asking for any
// other type, triggers included, needs the exact type. This is what lets SetBool and GetBool work
// on triggers.
bool ParameterTypeMatches(uint32_t wanted, uint32_t actual)
{
    if (wanted == kBoolType)
        return actual == kBoolType || actual == kTriggerType;
    return wanted == actual;
}
} // namespace

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    ReleaseBinding();
}

// Counts down from the last input, so the indices still to be visited stay valid even if
// destroying a port shortens the list. m_Arena is used because Rebind creates the mixers from it.
void AnimatorControllerPlayable::DestroyInputs()
{
    for (int32_t i = InputCount() - 1; i >= 0; --i)
        DestroyInputTree(this, i, m_Arena);
}

// The inputs must go first, since walking them needs this playable to be alive; DestroyWith ends
// its use.
void AnimatorControllerPlayable::DestroyTree(memory::Allocator& allocator)
{
    DestroyInputs();
    DestroyWith(allocator);
}

// m_StateMixers holds plain pointers to playables owned by the graph, so they are dropped here
// before the base class tears this one down.
void AnimatorControllerPlayable::DestroyWith(memory::Allocator& allocator)
{
    m_StateMixers.clear();
    AnimationPlayable::DestroyWith(allocator);
}

// Setting the same pointer again does nothing, so current states and parameter values survive. A
// controller whose constant was replaced behind the same pointer is caught by PrepareFrame and
// DeallocateMemory instead.
void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebind();
}

// Frees the input, memory and workspace, but leaves the mixer playables connected; Rebind removes
// those with DestroyInputs. The constant is only forgotten, because it comes from the controller.
void AnimatorControllerPlayable::ReleaseBinding()
{
    DestroyControllerInput(m_Input, m_Arena);
    // A non-zero size means the memory is a single block made by CompactMemory or RestoreMemory
    // and is freed in one call. Zero means it came from CreateControllerMemory in separate pieces,
    // which must be freed one by one.
    if (m_MemoryBlockSize != 0)
        memory::Release(m_Arena, m_Memory);
    else
        DestroyControllerMemory(m_Memory, m_Arena);
    DestroyControllerWorkspace(m_Workspace, m_Arena);
    // Everything is reset so that the destructor, or a Rebind that ends up without a constant,
    // doesn't free the same pointers again.
    m_Constant = nullptr;
    m_Input = nullptr;
    m_Memory = nullptr;
    m_Workspace = nullptr;
    m_MemoryBlockSize = 0;
    m_StateMixers.clear();
}

// Rebuilds all state from the current controller. Nothing is carried over: parameter values,
// current states and pending goto requests go with the old memory and input. Without a controller
// or constant it leaves the playable unbound and with its inputs destroyed.
void AnimatorControllerPlayable::Rebind()
{
    ReleaseBinding();
    if (m_Controller != nullptr)
        m_Constant = m_Controller->GetConstant();
    if (m_Constant != nullptr)
    {
        m_Input = static_cast<ControllerInput*>(memory::AllocateZeroed(m_Arena, sizeof(ControllerInput), 8));
        m_Input->m_Factor = 1.0f;
        // There is one request slot per layer, indexed by layer and not by state machine.
        m_Input->m_GotoRequests = static_cast<GotoStateRequest*>(
            memory::AllocateZeroed(m_Arena, sizeof(GotoStateRequest) * m_Constant->m_LayerCount, 4));
        m_Memory = CreateControllerMemory(*m_Constant, m_Arena);
        m_Workspace = CreateControllerWorkspace(*m_Constant, m_Arena);
    }

    // The old mixers go even when there is no new constant, otherwise they would keep playing the
    // previous controller's clips.
    DestroyInputs();
    if (m_Constant == nullptr)
        return;

    auto* layerMixer = AnimationPlayable::Create<AnimationLayerMixerPlayable>(m_Arena);
    // An input port 0 that is already there is used again; -1 is passed when there is none.
    ConnectPlayables(layerMixer, this, 0, InputCount() > 0 ? 0 : -1);
    // The table is indexed by state machine, then by motion set. If layer 0 uses machine 0 with
    // set 0 and layer 1 uses machine 0 with set 1, the result is one row holding both layers'
    // mixers. Sets that no layer uses stay null, so readers must check for null.
    m_StateMixers.resize(m_Constant->m_StateMachineCount);
    for (uint32_t i = 0; i < m_Constant->m_StateMachineCount; ++i)
        m_StateMixers[i].assign(MachineOf(*m_Constant, i).m_MotionSetCount, nullptr);
    // Layers are connected in ascending order, so input l of the layer mixer is layer l.
    // EvaluateStateMachines and BindOutput rely on this when they use one index for both.
    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
    {
        const LayerConstant& layer = LayerOf(*m_Constant, l);
        auto* mixer = AnimationPlayable::Create<AnimationMixerPlayable>(m_Arena);
        ConnectPlayables(mixer, layerMixer, 0, -1);
        // The current state's and the next state's slots.
        Playable::Connect(nullptr, mixer, 0, -1);
        Playable::Connect(nullptr, mixer, 0, -1);
        mixer->ClearNeedsRebind();
        if (layer.m_StateMachineIndex < m_StateMixers.size() &&
            layer.m_MotionSetIndex < m_StateMixers[layer.m_StateMachineIndex].size())
            m_StateMixers[layer.m_StateMachineIndex][layer.m_MotionSetIndex] = mixer;
    }
}

// The cast is unchecked; it holds because Rebind puts a layer mixer on input 0. The result can be
// null, so callers test it.
AnimationLayerMixerPlayable* AnimatorControllerPlayable::LayerMixer() const
{
    return static_cast<AnimationLayerMixerPlayable*>(GetAnimationInput(0));
}

// Returns null both for indices outside the table and for a motion set that no layer uses.
AnimationMixerPlayable* AnimatorControllerPlayable::StateMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    if (stateMachine >= m_StateMixers.size() || motionSet >= m_StateMixers[stateMachine].size())
        return nullptr;
    return m_StateMixers[stateMachine][motionSet];
}

// Needs m_Memory to be set. The pointer leads into that memory, so don't keep it across Rebind,
// CompactMemory or RestoreMemory.
float* AnimatorControllerPlayable::LayerWeights() const
{
    return m_Memory->m_LayerWeights.Get();
}

GotoStateRequest* AnimatorControllerPlayable::GotoRequests() const
{
    return m_Input->m_GotoRequests;
}

// Clearing the controller before Rebind makes it stop after the teardown, so the memory and the
// mixers are gone before the base class releases the handle.
void AnimatorControllerPlayable::ReleaseManagedHandle()
{
    if (m_Allocated && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        Rebind();
    }
    AnimationPlayable::ReleaseManagedHandle();
}

// Brings the binding up to date, then advances the state machines by the frame's time step.
void AnimatorControllerPlayable::PrepareFrame(const PlayableFrameData& frame)
{
    if (m_Controller == nullptr || InputCount() == 0 || LayerMixer() == nullptr || m_Memory == nullptr)
        return;
    // A changed constant pointer means the memory and workspace were laid out for other data, so
    // they have to be rebuilt before anything indexes them.
    if (m_Controller->GetConstant() != m_Constant)
        Rebind();
    // Checked again because Rebind may have left no memory. Memory from RestoreMemory has
    // m_InPlayback set, and stepping it would overwrite the restored state.
    if (m_Memory == nullptr || m_Memory->m_InPlayback != 0)
        return;
    const float deltaTime = static_cast<float>(frame.time - frame.previousTime);
    // The flag turns to 1 at the first step with a non-zero time and is handed to the machines as
    // m_UpdateKind. Steps from 2.0 to 2.0 leave it at 0; a step from 2.0 to 2.02 sets it before
    // that same evaluation.
    if (m_Memory->m_FirstEval == 0 && deltaTime != 0.0f)
        m_Memory->m_FirstEval = 1;
    EvaluateStateMachines(deltaTime);
}

// Evaluates the machines in index order, then clears consumed triggers, then hands the layer
// weights to the layer mixer. The last two wait for the machines because they use what the
// machines wrote.
void AnimatorControllerPlayable::EvaluateStateMachines(float deltaTime)
{
    if (m_Memory == nullptr || m_Constant == nullptr)
        return;
    ControllerWorkspace& workspace = *m_Workspace;
    ValueArray* values = m_Memory->m_Values.Get();
    // Without a value array the count is 0, which also keeps the trigger loop further down from
    // touching the null pointer.
    const uint32_t boolCount = values != nullptr ? values->m_BoolCount : 0;
    if (workspace.m_TriggerConsumed != nullptr)
        std::memset(workspace.m_TriggerConsumed, 0, boolCount);
    workspace.m_Changed = 0;
    const float* layerWeights = LayerWeights();
    const ClipBindingSet* clipTable = m_Controller != nullptr ? m_Controller->GetBindings() : nullptr;

    for (uint32_t i = 0; i < m_Constant->m_StateMachineCount; ++i)
    {
        // The layer with motion set 0 drives the machine: its index selects the goto request and
        // is reported as the layer index. It stays -1 if no layer has that role, and then no
        // request is passed.
        int32_t baseLayer = -1;
        for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
        {
            const LayerConstant& layer = LayerOf(*m_Constant, l);
            if (layer.m_StateMachineIndex != i)
                continue;
            const uint32_t m = layer.m_MotionSetIndex;
            float weight;
            if (m == 0)
            {
                baseLayer = static_cast<int32_t>(l);
                // The driving layer counts fully in timing, whatever its layer weight. Another
                // layer on the same machine counts by its weight only if m_TimingFlag is set. With
                // layer weights 0.3 and 0.5 and the flag set on the second, the machine gets 1.0
                // and 0.5; without the flag it gets 1.0 and 0.
                weight = 1.0f;
            }
            else
                weight = layer.m_TimingFlag != 0 ? layerWeights[l] : 0.0f;
            // The weight array is shared between machines, so the motion set must lie within this
            // machine's own count before it is written.
            if (m < MachineOf(*m_Constant, i).m_MotionSetCount)
                workspace.m_MotionSetWeights[m] = weight;
        }
        StateMachineInput input{};
        input.m_DeltaTime = deltaTime;
        if (m_Controller != nullptr)
        {
            input.m_ClipOverrides = m_Controller->GetClipOverrides().data();
            input.m_ClipOverrideCount = static_cast<uint32_t>(m_Controller->GetClipOverrides().size());
        }
        input.m_ClipTable = clipTable;
        // m_Factor is 1 after Rebind, so a fresh binding runs at normal speed.
        input.m_SpeedFactor = m_Input->m_Factor;
        input.m_Values = values;
        input.m_MotionSetWeights = workspace.m_MotionSetWeights;
        input.m_GotoRequest = baseLayer >= 0 ? &GotoRequests()[baseLayer] : nullptr;
        input.m_UpdateKind = static_cast<int32_t>(m_Memory->m_FirstEval);
        input.m_Sender = &m_Sender;
        input.m_LayerIndex = baseLayer;
        input.m_Allocator = &m_Arena;
        StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspaces[i];
        machineWorkspace.m_ValueConstant = m_Constant->m_Values.Get();
        // All machines mark triggers in the same buffer. The trigger values themselves are not
        // reset here until the last machine has run, so use by one machine doesn't clear the value
        // before the others are evaluated.
        machineWorkspace.m_TriggerConsumed = workspace.m_TriggerConsumed;
        StateMachineOutput& output = *workspace.m_StateMachineOutputs[i];
        // The machine reaches its mixers through this pointer, so m_StateMixers must not be
        // resized during the evaluation.
        output.m_MotionSetMixers = m_StateMixers[i].data();
        StateMachineMemory& memory = *m_Memory->m_StateMachineMemory[i].Get();
        // Behaviour code can run inside this call. If it aborts the evaluation, the return below
        // also skips the trigger reset and the layer weights, since both would read the removed
        // memory.
        EvaluateStateMachine(MachineOf(*m_Constant, i), input, output, memory, machineWorkspace);
        // A behaviour may have removed the memory: nothing of it may be touched any more.
        if (IsEvaluationAborted(input))
            return;
        // The flags of all machines are merged, so one machine's output is enough to set m_Changed
        // for the step.
        workspace.m_Changed |= output.m_OutputFlag;
    }

    // The index is the position in the bool array, not the parameter's position in the description
    // list.
    for (uint32_t b = 0; b < boolCount && workspace.m_TriggerConsumed != nullptr; ++b)
        if (workspace.m_TriggerConsumed[b] != 0)
            values->m_BoolValues[b] = 0;

    AnimationLayerMixerPlayable* layerMixer = LayerMixer();
    for (uint32_t l = 0; l < m_Constant->m_LayerCount && layerMixer != nullptr; ++l)
    {
        const LayerConstant& layer = LayerOf(*m_Constant, l);
        // Layer 0 keeps weight 1 whatever its entry in the weight array says.
        float weight = 1.0f;
        if (l != 0)
        {
            const StateMachineMemory* memory =
                layer.m_StateMachineIndex < m_Memory->m_StateMachineCount ? m_Memory->m_StateMachineMemory[layer.m_StateMachineIndex].Get() : nullptr;
            const float automatic = memory != nullptr && layer.m_MotionSetIndex < memory->m_MotionSetCount
                                        ? memory->m_MotionSetAutoWeightArray[layer.m_MotionSetIndex]
                                        : 0.0f;
            // The machine's own weight for the motion set scales the weight of the layer: 0.8 from
            // the machine and a layer weight of 0.5 give 0.4. A layer without a valid machine or
            // motion set gets 0 and contributes nothing.
            weight = automatic * layerWeights[l];
        }
        layerMixer->UpdateInputWeight(static_cast<int32_t>(l), weight);
        if (AnimationLayerSettings* settings = layerMixer->GetLayerSettings(static_cast<int32_t>(l)))
            settings->additive = layer.m_BlendingMode == kLayerAdditive ? 1 : 0;
    }
}

// The base class must run first, because the copy below reads the values it evaluates into output.
void AnimatorControllerPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                          PlayableEvaluationOutput& output)
{
    AnimationPlayable::Evaluate(constant, input, output);
    if (m_Controller == nullptr || m_Constant == nullptr || m_Memory == nullptr)
        return;
    // Parameters driven by animation curves take the evaluated values.
    const ClipBindingSet* bindings = m_Controller->GetBindings();
    const ValueArrayConstant* parameters = m_Constant->m_Values.Get();
    ValueArray* values = m_Memory->m_Values.Get();
    if (bindings == nullptr || parameters == nullptr || values == nullptr || constant.values == nullptr ||
        bindings->m_CurveBindingMap == nullptr)
        return;
    // The map has one entry per parameter, but may cover fewer than the controller has, so both
    // counts limit the loop.
    for (uint32_t i = 0; i < parameters->m_Count && i < bindings->m_ConstantValueCount; ++i)
    {
        // The entry is an index into the evaluated values, and a negative one means no curve
        // drives this parameter. If entry 2 is 5, parameter 2 takes its value from description 5.
        const int32_t driver = bindings->m_CurveBindingMap[i];
        if (driver < 0 || static_cast<uint32_t>(driver) >= constant.values->m_Count)
            continue;
        const ValueDescription& to = parameters->m_Descriptions[i];
        const ValueDescription& from = constant.values->m_Descriptions[static_cast<uint32_t>(driver)];
        // m_Index counts within one typed array, so copying between different types would read an
        // unrelated slot.
        if (to.m_Type != from.m_Type)
            continue;
        switch (to.m_Type)
        {
        case kFloatType:
            values->m_FloatValues[to.m_Index] = output.m_Values->m_FloatValues[from.m_Index];
            break;
        case kIntType:
            values->m_IntValues[to.m_Index] = output.m_Values->m_IntValues[from.m_Index];
            break;
        case kBoolType:
        case kTriggerType:
            values->m_BoolValues[to.m_Index] = output.m_Values->m_BoolValues[from.m_Index];
            break;
        default:
            break;
        }
    }
}

// Needs the memory as well as the controller, so an unbound playable adds nothing. IDs that don't
// resolve to a clip are skipped, and clips are appended without removing duplicates.
void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Controller != nullptr && m_Memory != nullptr)
        for (int32_t id : m_Controller->GetClips())
            if (AnimationClip* clip = PPtr<AnimationClip>(id))
                clips.push_back(clip);
}

// Connects each layer to the place it writes to. Without a controller or layer mixer it returns
// before clearing the rebind flag, so the request stays pending.
void AnimatorControllerPlayable::BindOutput(const AnimationBindingContext& context, const PlayableEvaluationOutput& output)
{
    AnimationLayerMixerPlayable* layerMixer = InputCount() > 0 ? LayerMixer() : nullptr;
    if (m_Controller == nullptr || layerMixer == nullptr)
        return;
    ClearNeedsRebind();
    layerMixer->ClearNeedsRebind();
    for (int32_t i = 0; i < layerMixer->InputCount(); ++i)
    {
        AnimationPlayable* layer = layerMixer->GetAnimationInput(i);
        // A layer with a buffer of its own in the mixer writes there; otherwise it writes straight
        // to the output passed in.
        const PlayableEvaluationOutput* layerOutput = layerMixer->LayerOutput(i);
        if (layer != nullptr)
            layer->BindOutput(context, layerOutput != nullptr ? *layerOutput : output);
        // The mask pointer leads into the constant and is valid only while that constant lives, so
        // binding has to be repeated after Rebind. The range check covers mixer inputs that have
        // no matching layer.
        if (m_Constant != nullptr && static_cast<uint32_t>(i) < m_Constant->m_LayerCount)
            if (AnimationLayerSettings* settings = layerMixer->GetLayerSettings(i))
                settings->bodyMask = &LayerOf(*m_Constant, static_cast<uint32_t>(i)).m_BodyMask;
    }
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list)
{
    list.push_back(this);
    AnimationPlayable::CollectControllerPlayables(list);
}

// Rebinds to a replaced constant first, so the base class doesn't work on a binding to the old
// one.
void AnimatorControllerPlayable::DeallocateMemory()
{
    if (m_Controller != nullptr && m_Controller->GetConstant() != m_Constant)
        Rebind();
    AnimationPlayable::DeallocateMemory();
}

// ------------------------------------------------------------------------------------ parameters

int32_t AnimatorControllerPlayable::ValueIndex(uint32_t id) const
{
    return FindValueIndex(m_Constant != nullptr ? m_Constant->m_Values.Get() : nullptr, id);
}

// Stores one value straight into the memory, for the next evaluation to read. The value pointer
// must match type: float, int32_t or, for everything else, bool. Nothing is written unless
// kParameterDone is returned.
int32_t AnimatorControllerPlayable::WriteParameter(uint32_t id, uint32_t type, const void* value)
{
    if (!IsReady())
        return kParameterNotReady;
    const int32_t index = ValueIndex(id);
    if (index < 0)
        return kParameterNotFound;
    const ClipBindingSet* bindings = m_Controller != nullptr ? m_Controller->GetBindings() : nullptr;
    // Curve-driven parameters are refused because Evaluate would overwrite the value. This comes
    // before the type check, so such a parameter reports kParameterCurveDriven even when the type
    // is wrong too.
    if (bindings != nullptr && bindings->m_CurveBindingMap != nullptr && static_cast<uint32_t>(index) < bindings->m_ConstantValueCount &&
        bindings->m_CurveBindingMap[index] != -1)
        return kParameterCurveDriven;
    const ValueDescription& description = m_Constant->m_Values.Get()->m_Descriptions[static_cast<uint32_t>(index)];
    if (!ParameterTypeMatches(type, description.m_Type))
        return kParameterWrongType;
    // The switch uses the requested type, while m_Index comes from the description. That works
    // because the type check has shown that both refer to the same typed array.
    ValueArray& values = *m_Memory->m_Values.Get();
    switch (type)
    {
    case kFloatType:
        values.m_FloatValues[description.m_Index] = *static_cast<const float*>(value);
        break;
    case kIntType:
        values.m_IntValues[description.m_Index] = *static_cast<const int32_t*>(value);
        break;
    default:
        values.m_BoolValues[description.m_Index] = *static_cast<const bool*>(value) ? 1 : 0;
        break;
    }
    return kParameterDone;
}

// Writes to value in every case, with 0 or false on failure, so the pointer must be valid even if
// the caller ignores the result. Unlike WriteParameter it accepts curve-driven parameters.
int32_t AnimatorControllerPlayable::ReadParameter(uint32_t id, uint32_t type, void* value)
{
    const int32_t index = IsReady() ? ValueIndex(id) : -1;
    const ValueDescription* description =
        index >= 0 ? &m_Constant->m_Values.Get()->m_Descriptions[static_cast<uint32_t>(index)] : nullptr;
    const int32_t result = !IsReady() ? kParameterNotReady
                           : description == nullptr ? kParameterNotFound
                           : !ParameterTypeMatches(type, description->m_Type) ? kParameterWrongType
                                                                     : kParameterDone;
    // The values pointer is set only on success, and success implies a description. The one null
    // test in each case below therefore covers both pointers.
    const ValueArray* values = result == kParameterDone ? m_Memory->m_Values.Get() : nullptr;
    switch (type)
    {
    case kFloatType:
        *static_cast<float*>(value) = values != nullptr ? values->m_FloatValues[description->m_Index] : 0.0f;
        break;
    case kIntType:
        *static_cast<int32_t*>(value) = values != nullptr ? values->m_IntValues[description->m_Index] : 0;
        break;
    default:
        *static_cast<bool*>(value) = values != nullptr && values->m_BoolValues[description->m_Index] != 0;
        break;
    }
    return result;
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value) { return WriteParameter(id, kFloatType, &value); }
int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float* value) { return ReadParameter(id, kFloatType, value); }
int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value) { return WriteParameter(id, kIntType, &value); }
int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t* value) { return ReadParameter(id, kIntType, value); }
// Also sets triggers. A trigger set to true goes back to false in EvaluateStateMachines once a
// machine has marked it as consumed.
int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value) { return WriteParameter(id, kBoolType, &value); }
int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool* value) { return ReadParameter(id, kBoolType, value); }

// ---------------------------------------------------------------------------------- layers, states

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    if (!IsReady())
        return false;
    if (layer >= 0 && static_cast<uint32_t>(layer) < m_Constant->m_LayerCount)
        return true;
    ReportLogEntryFormat(kLogModeWarning, m_Controller != nullptr ? m_Controller->GetInstanceID() : 0, "", 0,
                         "Invalid Layer Index '%d'", layer);
    return false;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsReady() ? static_cast<int32_t>(m_Constant->m_LayerCount) : 0;
}

// This and the next two lookups return null without logging. Layers that share a state machine get
// the same pointer, so the result can't tell them apart.
const StateMachineConstant* AnimatorControllerPlayable::GetLayerStateMachineConstant(int32_t layer) const
{
    if (m_Constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= m_Constant->m_LayerCount)
        return nullptr;
    const uint32_t machine = LayerOf(*m_Constant, static_cast<uint32_t>(layer)).m_StateMachineIndex;
    return machine < m_Constant->m_StateMachineCount ? &MachineOf(*m_Constant, machine) : nullptr;
}

StateMachineMemory* AnimatorControllerPlayable::GetLayerStateMachineMemory(int32_t layer) const
{
    if (m_Memory == nullptr || m_Constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= m_Constant->m_LayerCount)
        return nullptr;
    const uint32_t machine = LayerOf(*m_Constant, static_cast<uint32_t>(layer)).m_StateMachineIndex;
    return machine < m_Memory->m_StateMachineCount ? m_Memory->m_StateMachineMemory[machine].Get() : nullptr;
}

// The output belongs to the workspace and holds the results of the latest evaluation; Rebind frees
// it.
const StateMachineOutput* AnimatorControllerPlayable::GetLayerStateMachineOutput(int32_t layer) const
{
    if (m_Workspace == nullptr || m_Constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= m_Constant->m_LayerCount)
        return nullptr;
    const uint32_t machine = LayerOf(*m_Constant, static_cast<uint32_t>(layer)).m_StateMachineIndex;
    return machine < m_Workspace->m_StateMachineCount ? m_Workspace->m_StateMachineOutputs[machine] : nullptr;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const StateMachineMemory* memory = ValidateLayerIndex(layer) ? GetLayerStateMachineMemory(layer) : nullptr;
    return memory != nullptr && memory->m_InTransition != 0;
}

// Selects the current state for 0, the next state for 1 and the exit state for any other value. On
// failure info is left unwritten, so callers must check the result.
bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimationStateInfo* info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineConstant* machine = GetLayerStateMachineConstant(layer);
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr)
        return false;
    uint32_t index;
    float time, duration, modifier;
    switch (which)
    {
    case 0:
        index = memory->m_CurrentStateIndex;
        time = memory->m_CurrentStatePreviousTime;
        duration = memory->m_CurrentStateDuration;
        modifier = memory->m_CurrentStateSpeedModifier;
        break;
    case 1:
        // Outside a transition there is no next state to report, so the stored fields are not
        // read.
        if (memory->m_InTransition == 0)
            return false;
        index = memory->m_NextStateIndex;
        time = memory->m_NextStatePreviousTime;
        duration = memory->m_NextStateDuration;
        modifier = memory->m_NextStateSpeedModifier;
        break;
    default:
        index = memory->m_ExitStateIndex;
        // No time is read from memory for the exit state; it is reported as finished, at 1.
        time = 1.0f;
        duration = memory->m_ExitStateDuration;
        modifier = memory->m_ExitStateSpeedModifier;
        break;
    }
    const StateConstant* state = GetState(*machine, index);
    if (state == nullptr)
        return false;
    *info = AnimationStateInfo{state->m_NameID, state->m_PathID, state->m_FullPathID, time,           duration,
                               state->m_Speed,  modifier,        state->m_TagID,      state->m_InfoFlag};
    return true;
}

// Returns the first matching layer in layer order, so a state ID found in two layers resolves to
// the lower one. The output parameters are written only on success, which GotoState relies on.
bool AnimatorControllerPlayable::FindState(uint32_t stateID, int32_t* layer, int32_t* stateIndex) const
{
    if (m_Constant == nullptr)
        return false;
    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
    {
        const LayerConstant& constant = LayerOf(*m_Constant, l);
        // Layers with another motion set follow the machine of a driving layer and can't be sent
        // to a state, so they are left out.
        if (constant.m_MotionSetIndex != 0 || constant.m_StateMachineIndex >= m_Constant->m_StateMachineCount)
            continue;
        const int32_t found = FindStateByID(MachineOf(*m_Constant, constant.m_StateMachineIndex), stateID);
        if (found >= 0)
        {
            *layer = static_cast<int32_t>(l);
            *stateIndex = found;
            return true;
        }
    }
    return false;
}

// Only records a request; the change happens at the next evaluation. Each layer has one slot, so a
// second call before then replaces the first.
void AnimatorControllerPlayable::GotoState(int32_t layer, uint32_t stateID, float normalizedTime, float transitionDuration,
                                           float transitionTime)
{
    if (!IsReady())
        return;
    const int32_t warnID = m_Controller != nullptr ? m_Controller->GetInstanceID() : 0;
    // Layer -1 asks for a search by state ID, while an ID of 0 picks layer 0. When nothing is
    // found the layer remains -1 and the index check below ends the call.
    if (layer == -1)
    {
        int32_t stateIndex = -1;
        if (stateID == 0)
            layer = 0;
        else if (!FindState(stateID, &layer, &stateIndex))
            ReportLogEntryFormat(kLogModeWarning, warnID, "", 0, "Animator.GotoState: State could not be found");
    }
    if (!ValidateLayerIndex(layer))
        return;
    const LayerConstant& constant = LayerOf(*m_Constant, static_cast<uint32_t>(layer));
    if (constant.m_StateMachineIndex == kNoIndex)
        return;
    if (constant.m_StateMachineIndex >= m_Constant->m_StateMachineCount)
    {
        ReportLogEntryFormat(kLogModeWarning, warnID, "", 0, "Animator.GotoState: Cannot find statemachine");
        return;
    }
    // A layer with a non-zero motion set has no request of its own: EvaluateStateMachines passes
    // the request of the layer with set 0.
    if (constant.m_MotionSetIndex != 0)
    {
        ReportLogEntryFormat(kLogModeWarning, warnID, "", 0, "Calling Animator.GotoState on Synchronize layer");
        return;
    }
    StateMachineMemory& memory = *GetLayerStateMachineMemory(layer);
    // Negative infinity means to leave the state alone if it is already current. If the current
    // state matches by name, path or full path ID the call ends; otherwise the state starts from
    // 0, so the infinity never reaches the request.
    if (std::isinf(normalizedTime) && normalizedTime < 0.0f)
    {
        const StateConstant* current = GetState(MachineOf(*m_Constant, constant.m_StateMachineIndex), memory.m_CurrentStateIndex);
        if (current != nullptr && (current->m_NameID == stateID || current->m_PathID == stateID || current->m_FullPathID == stateID))
            return;
        normalizedTime = 0.0f;
    }
    // The flag lives in the machine's memory and the details in the input's slot for this layer.
    // Both are needed for the request to be complete.
    memory.m_ActiveGotoState = 1;
    GotoStateRequest& request = GotoRequests()[layer];
    request.m_StateID = stateID;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}

// ---------------------------------------------------------------------------- compaction, playback

namespace
{
// Flattens a memory into one run of bytes. The result is an independent copy, so the source may be
// freed or overwritten afterwards.
dynamic_array<uint8_t> ControllerMemoryBlob(const ControllerMemory& memory)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriter writer(blob, 0, kBlobNativeTarget);
    WriteControllerMemoryBase(writer, memory);
    return blob;
}
} // namespace

// Replaces the separately allocated memory with one block of the same content. It does nothing if
// the memory is already a block.
void AnimatorControllerPlayable::CompactMemory()
{
    if (m_Memory == nullptr || m_MemoryBlockSize != 0)
        return;
    const dynamic_array<uint8_t> blob = ControllerMemoryBlob(*m_Memory);
    auto* block = static_cast<ControllerMemory*>(m_Arena.Allocate(blob.size(), 16));
    // The bytes are used directly at a new address, so the references inside the block have to
    // work independently of where it lies.
    std::memcpy(block, blob.data(), blob.size());
    // The serialized form has no pending promotion; a transition that completed this frame must
    // still hand its mixers over at the next evaluation.
    for (uint32_t i = 0; i < m_Memory->m_StateMachineCount && i < block->m_StateMachineCount; ++i)
        block->m_StateMachineMemory[i].Get()->m_PendingPromotion = m_Memory->m_StateMachineMemory[i].Get()->m_PendingPromotion;
    // The old memory can go only now, because the pending promotions were read from it just above.
    DestroyControllerMemory(m_Memory, m_Arena);
    m_Memory = block;
    // A non-zero size is what tells ReleaseBinding and RestoreMemory to free the memory as a
    // single block.
    m_MemoryBlockSize = blob.size();
}

// Replaces the state with a copy of saved and enters playback. The saved memory must fit the
// current constant, since the constant and workspace are kept.
void AnimatorControllerPlayable::RestoreMemory(const ControllerMemory& saved)
{
    if (m_Memory == nullptr)
        return;
    const dynamic_array<uint8_t> blob = ControllerMemoryBlob(saved);
    void* place = nullptr;
    // An existing block is reused when the new data fits. A block of 512 bytes takes a blob of 480
    // and is then recorded as 480, so a later blob of 500 gets a new allocation.
    if (m_MemoryBlockSize != 0)
    {
        memory::InPlaceAllocator inPlace(m_Memory, static_cast<size_t>(m_MemoryBlockSize));
        place = inPlace.Allocate(blob.size(), 16);
    }
    if (place == nullptr)
    {
        // The old memory is freed in the way it was allocated, before m_MemoryBlockSize changes;
        // with the new size the choice would be wrong.
        if (m_MemoryBlockSize != 0)
            m_Arena.Deallocate(m_Memory);
        else
            DestroyControllerMemory(m_Memory, m_Arena);
        place = m_Arena.Allocate(blob.size(), 16);
    }
    std::memcpy(place, blob.data(), blob.size());
    m_MemoryBlockSize = blob.size();
    m_Memory = static_cast<ControllerMemory*>(place);
    // From here PrepareFrame no longer steps the state machines, so the restored state stays as it
    // is.
    m_Memory->m_InPlayback = 1;
    // The playables under both slots belong to the states before the restore, so they are
    // destroyed. The mixers themselves stay, and null entries are skipped.
    for (std::vector<AnimationMixerPlayable*>& mixers : m_StateMixers)
        for (AnimationMixerPlayable* mixer : mixers)
            for (int32_t port = 1; mixer != nullptr && port >= 0; --port)
                DestroyInputTree(mixer, port, m_Arena);
}

// ------------------------------------------------------------------------------------ behaviours

bool AnimatorControllerPlayable::GetBehaviourLookup(uint32_t id, int32_t layer, const int32_t** indices,
                                                    uint32_t* count) const
{
    return m_Controller != nullptr && m_Controller->GetBehaviourLookup(id, layer, indices, count);
}

// Fills m_Behaviours once. While the list has entries the call leaves it alone, so
// DestroyStateMachineBehaviours must run before a new set can be built.
void AnimatorControllerPlayable::CreateStateMachineBehaviours(Object* owner)
{
    if (m_Controller != nullptr && m_Constant != nullptr && m_Behaviours.empty())
    {
        const dynamic_array<int32_t>& listed = m_Controller->GetBehaviours();
        // The list keeps the length and order of the controller's list, with 0 for skipped
        // entries. If 101 is copied, 102 is shared and 103 has no script class, the result is the
        // copy's ID, 102 and 0.
        m_Behaviours.resize_initialized(listed.size(), 0);
        m_Sender.owner = owner;
        for (size_t i = 0; i < listed.size(); ++i)
        {
            Object* object = PPtr<Object>(listed[i]);
            auto* behaviour = object != nullptr && object->IsScriptInstance() ? static_cast<ScriptBehaviour*>(object) : nullptr;
            if (behaviour == nullptr || behaviour->GetScriptClass() == nullptr)
                continue;
            if (behaviour->Cache() != nullptr && behaviour->Cache()->IsSharedBetweenAnimators())
            {
                // A shared behaviour is used directly, so its original ID is stored and
                // DestroyStateMachineBehaviours must leave the object alone.
                m_Behaviours[i] = listed[i];
                continue;
            }
            // Each animator runs its own copy of a behaviour that is not shared.
            Object* copy = CloneObject(*behaviour);
            if (copy == nullptr)
                continue;
            copy->ApplyHideFlags(kBehaviourCopyHideFlags);
            m_Behaviours[i] = copy->GetInstanceID();
        }
    }
    AnimationPlayable::CreateStateMachineBehaviours(owner);
}

// Destroys only the copies made for this animator. Shared behaviours are the controller's own
// objects, so they are recognised by the same test as at creation and kept.
void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    for (int32_t id : m_Behaviours)
    {
        // The list holds IDs and not pointers, so a copy that was destroyed elsewhere is simply
        // not found and is skipped.
        Object* object = FindLoadedObject(id);
        auto* behaviour = object != nullptr && object->IsScriptInstance() ? static_cast<ScriptBehaviour*>(object) : nullptr;
        if (behaviour != nullptr && !(behaviour->Cache() != nullptr && behaviour->Cache()->IsSharedBetweenAnimators()))
            DestroyObjectImmediateChecked(behaviour, 0);
    }
    m_Behaviours.clear();
    AnimationPlayable::DestroyStateMachineBehaviours();
}
