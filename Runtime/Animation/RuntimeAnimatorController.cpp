/*
 * Turns a controller's parameter, layer, state and clip records into the constants that animators
 * bind to, and tears them down again. Loading a controller with layers starts the build, which
 * drops the previous result, checks indices and names, lays out parameters and state machines,
 * then merges the clips' curve bindings into one shared set of values. A clip index means the same
 * position in the clip list throughout, from state record to merged binding set. Teardown releases
 * bound animators first, because they refer to the built memory.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/Movanto/BlendTree.h"
#include "Runtime/Animation/Movanto/OffsetPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"

#include <cstring>

using namespace movanto;

OLVEX_IMPLEMENT_SERIALIZE(RuntimeAnimatorController)

namespace
{
uint32_t HashOf(const std::string& text)
{
    return Crc32End(Crc32Update(Crc32Begin(), text.data(), text.size()));
}

uint32_t PathHashOf(const std::string& path)
{
    // The empty path is given the fixed value 0 without hashing. Both sides of a path comparison
    // must follow this rule to match.
    return path.empty() ? 0u : HashOf(path);
}

// A float binding's key as it binds: a value a registered handler serves (a renderer's material
// property) is named by its curve's attribute text, which only the handler can turn into the key
// it binds; every other binding keeps the clip's hashes.
CurveBindingKey FloatKeyOf(AnimationClip& clip, const ClipCurveBinding& binding)
{
    // The clip's own hashes are the fallback: this key is returned unchanged when there is no
    // registry, when no handler serves the class, or when no curve matches below.
    CurveBindingKey key{binding.path, binding.attribute, 0, static_cast<uint16_t>(binding.classID), 0, 0};
    const AnimationBindingRegistry* registry = AnimationBindingRegistryInstance();
    if (registry == nullptr || !HandlesAttributesOf(*registry, binding.classID))
        return key;
    // The binding carries only hashes, so the attribute text is recovered by hashing each curve's
    // path and attribute until class, path and attribute all agree. The first match settles it.
    for (const FloatCurveRecord& curve : clip.FloatCurves())
        if (curve.classID == binding.classID && PathHashOf(curve.path) == binding.path &&
            HashOf(curve.attribute) == binding.attribute)
        {
            ParseHandledAttribute(*registry, binding.classID, curve.attribute.c_str(), false, key);
            break;
        }
    return key;
}

bool KnownCondition(int32_t mode)
{
    return mode == kConditionIf || mode == kConditionIfNot || mode == kConditionGreater || mode == kConditionLess ||
           mode == kConditionEquals || mode == kConditionNotEqual;
}

bool KnownParameterType(int32_t type)
{
    return type == kFloatType || type == kIntType || type == kBoolType || type == kTriggerType;
}

// The group a value type is counted in (triggers are bools).
int GroupOf(uint32_t type)
{
    // The group numbers index the per-type counters in Build, which has six of them, so a new
    // group needs a larger array there. Bools and triggers share a counter because their defaults
    // are stored in the same bool array.
    switch (type)
    {
    case kBoolType:
    case kTriggerType: return 0;
    case kIntType: return 1;
    case kFloatType: return 2;
    case kPositionType: return 3;
    case kQuaternionType: return 4;
    default: return 5;
    }
}
} // namespace

// Zeroed blocks of the built constants, freed together.
class ControllerBuildArena
{
public:
    // The arena keeps only a reference to the block list and frees nothing itself. The list's
    // owner releases the blocks later, with the same allocator.
    ControllerBuildArena(memory::Allocator& allocator, std::vector<void*>& blocks) : m_Allocator(allocator), m_Blocks(blocks) {}
    template <class T>
    T* Make(size_t count = 1)
    {
        // A count of 0 still allocates one element, so the result can be used as an array address.
        // Memory is only zeroed and no constructor runs, so T must be valid as all zero bytes;
        // fields that a builder does not set stay 0.
        void* block = memory::AllocateZeroed(m_Allocator, sizeof(T) * (count == 0 ? 1 : count), 16);
        m_Blocks.push_back(block);
        return static_cast<T*>(block);
    }
    template <class T>
    void Pointers(uint32_t& count, OffsetPtr<OffsetPtr<T>>& field, const std::vector<T*>& records)
    {
        // Stores the count and an array of offset pointers to the records. The records must
        // already exist, which is why Build creates children before their parents. An empty list
        // gives count 0 and a null field.
        count = static_cast<uint32_t>(records.size());
        if (records.empty())
            return field.Set(nullptr);
        auto* slots = Make<OffsetPtr<T>>(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            slots[i].Set(records[i]);
        field.Set(slots);
    }

private:
    memory::Allocator& m_Allocator;
    std::vector<void*>& m_Blocks;
};

ClipsBindingConstant* BuildBindingConstantFromClips(const std::vector<AnimationClip*>& clips, uint32_t parameterCount,
                                                    memory::Allocator& allocator)
{
    // The arena writes into the result's own block list, so the arrays made here live exactly as
    // long as the returned constant and are freed by DestroyBindingConstant.
    auto* merged = OLVEX_NEW(ClipsBindingConstant, kMemAnimation)();
    ControllerBuildArena arena(allocator, merged->blocks);
    // The animated values: one per distinct transform channel and float target of the clips, in
    // the order the clips name them; each clip's curves point at them.
    std::vector<TransformCurveBinding> transformBindings;
    std::vector<CurveBindingKey> floatKeys;
    // Finds or adds a transform channel and returns its position among channels of the same kind,
    // not in the whole list. If position of A, rotation of A and position of B arrive in that
    // order, they get 0, 0 and 1. A repeated channel returns its earlier number, so clips
    // animating the same channel share one value.
    auto transformIndex = [&transformBindings](uint32_t path, int32_t kind) {
        int32_t ordinal = 0;
        for (const TransformCurveBinding& binding : transformBindings)
        {
            if (binding.path == path && binding.kind == kind)
                return ordinal;
            ordinal += binding.kind == kind ? 1 : 0;
        }
        transformBindings.push_back(TransformCurveBinding{path, kind});
        return ordinal;
    };
    // Two float keys are the same target when path, attribute, class and custom type agree; the
    // remaining key fields are not compared, and the first key seen is the one kept.
    auto floatIndex = [&floatKeys](const CurveBindingKey& key) {
        for (size_t i = 0; i < floatKeys.size(); ++i)
            if (floatKeys[i].path == key.path && floatKeys[i].attribute == key.attribute &&
                floatKeys[i].classID == key.classID && floatKeys[i].customType == key.customType)
                return static_cast<int32_t>(i);
        floatKeys.push_back(key);
        return static_cast<int32_t>(floatKeys.size() - 1);
    };
    // Slot of every curve per kind, per clip; filled before the counts are known.
    std::vector<std::vector<int32_t>> slots[4];
    for (auto& perKind : slots)
        perKind.resize(clips.size());
    for (size_t c = 0; c < clips.size(); ++c)
    {
        AnimationClip* clip = clips[c];
        // A skipped clip keeps its place with empty slot lists, so it gets a curve count of 0
        // below and later clips do not shift.
        if (ClipMovantoData(clip) == nullptr)
            continue;
        for (const ClipCurveBinding& binding : clip->GetClipBindings())
        {
            // Kinds 1 to 3 become groups 0 to 2, and everything else is a float in group 3. The
            // kind counters below use the same kind minus 1, so both depend on this numbering.
            const int kindGroup = binding.kind >= kTransformPosition && binding.kind <= kTransformScale ? binding.kind - 1 : 3;
            const int32_t slot =
                kindGroup < 3 ? transformIndex(binding.path, binding.kind) : floatIndex(FloatKeyOf(*clip, binding));
            // A binding can cover several curves, and each of them gets an entry in all four
            // lists, keeping the lists equally long and indexed by curve. For example, a position
            // binding with slot 2 that covers three curves appends 2, 2, 2 to the position list
            // and -1, -1, -1 to the other three.
            for (int k = 0; k < ClipCurveBinding::CurveCount(binding.kind); ++k)
                for (int g = 0; g < 4; ++g)
                    slots[g][c].push_back(g == kindGroup ? slot : -1);
        }
    }
    uint32_t kindCounts[3] = {};
    for (const TransformCurveBinding& binding : transformBindings)
        ++kindCounts[binding.kind - 1];
    const auto valueCount = static_cast<uint32_t>(kindCounts[0] + kindCounts[1] + kindCounts[2] + floatKeys.size());
    auto* valueDescriptions = arena.Make<ValueDescription>(valueCount);
    {
        uint32_t next = 0;
        const uint32_t types[3] = {kPositionType, kQuaternionType, kScaleType};
        // Values are laid out by group: positions, rotations, scales, then floats. Within a group
        // the index restarts at 0, matching the ordinals handed out by transformIndex. The id has
        // the group number plus 1 in its top four bits, so the rotation with index 2 gets
        // 0x20000002.
        for (int g = 0; g < 3; ++g)
            for (uint32_t i = 0; i < kindCounts[g]; ++i)
                valueDescriptions[next++] = ValueDescription{(static_cast<uint32_t>(g + 1) << 28) ^ i, 0, types[g], i};
        // A float's id mixes its attribute and path hashes, and its index is its position in
        // floatKeys, the same number the clips' float slots hold.
        for (uint32_t i = 0; i < floatKeys.size(); ++i)
            valueDescriptions[next++] = ValueDescription{floatKeys[i].attribute ^ floatKeys[i].path, 0, kFloatType, i};
    }
    auto* values = arena.Make<ValueArrayConstant>();
    values->m_Count = valueCount;
    // The arena returns a block even for zero values, so the empty case is set to null explicitly.
    values->m_Descriptions.Set(valueCount == 0 ? nullptr : valueDescriptions);

    merged->clipSet = CreateClipBindingSet(static_cast<uint32_t>(clips.size()), valueCount, parameterCount, allocator);
    for (size_t c = 0; c < clips.size(); ++c)
    {
        ClipBindingEntry& entry = merged->clipSet->m_Clips[c];
        entry.m_Clip = clips[c];
        // The four lists of a clip have equal length, so the first one gives the curve count for
        // all.
        const size_t curves = slots[0][c].size();
        entry.m_CurveCount = static_cast<int32_t>(curves);
        if (curves == 0)
            continue;
        int16_t** targets[4] = {&entry.m_PositionIndices, &entry.m_QuaternionIndices, &entry.m_ScaleIndices,
                                &entry.m_FloatIndices};
        for (int g = 0; g < 4; ++g)
        {
            // These index arrays come straight from the allocator and are not in the block list,
            // so the block loop in DestroyBindingConstant does not release them. They are handed
            // to the clip's entry in the set.
            auto* indices = static_cast<int16_t*>(allocator.Allocate(sizeof(int16_t) * curves, 2));
            for (size_t k = 0; k < curves; ++k)
                indices[k] = static_cast<int16_t>(slots[g][c][k]);
            *targets[g] = indices;
        }
    }

    // The binding record is a member of the result, and the arrays it points to are arena blocks.
    // A pointer to it is therefore valid only until the result is destroyed.
    ControllerBindingConstant* bindingConstant = &merged->binding;
    auto* keyArray = arena.Make<CurveBindingKey>(floatKeys.size());
    std::copy(floatKeys.begin(), floatKeys.end(), keyArray);
    // Transform bindings keep the order in which the clips named them, with kinds mixed, unlike
    // the value descriptions, which are grouped by kind. A channel's index within its kind is
    // found by counting earlier entries of that kind.
    auto* transformArray = arena.Make<TransformCurveBinding>(transformBindings.size());
    std::copy(transformBindings.begin(), transformBindings.end(), transformArray);
    bindingConstant->generic.floatKeyCount = static_cast<uint32_t>(floatKeys.size());
    bindingConstant->generic.floatKeys = keyArray;
    bindingConstant->generic.animatedTransformCount = static_cast<uint32_t>(transformBindings.size());
    bindingConstant->generic.transformBindingCount = static_cast<uint32_t>(transformBindings.size());
    bindingConstant->generic.transformBindings = transformArray;
    bindingConstant->values = values;

    return merged;
}

void DestroyBindingConstant(ClipsBindingConstant* constant, memory::Allocator& allocator)
{
    // Null is accepted, so a caller need not know whether a merged constant was made. The
    // allocator must be the one given to BuildBindingConstantFromClips.
    if (constant == nullptr)
        return;
    DestroyClipBindingSet(constant->clipSet, allocator);
    for (void* block : constant->blocks)
        memory::Release(allocator, block);
    OLVEX_DELETE(constant, kMemAnimation);
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Called here as well because FreeBuilt returns early when nothing is built, and users have to
    // be let go in that case too.
    ReleaseUsers();
    FreeBuilt();
}

void RuntimeAnimatorController::ReleaseOnMainThread()
{
    // Users are released before the base class carries on with its own release, while this object
    // is still whole.
    ReleaseUsers();
    NamedObject::ReleaseOnMainThread();
}

void RuntimeAnimatorController::ReleaseUsers()
{
    ReleaseAnimatorUsers(m_Users);
}

void RuntimeAnimatorController::AwakeAfterLoad(int awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // A controller without layers is left unbuilt on load, which also avoids the error Build
    // reports for that case.
    if (!m_Layers.empty())
        Build();
}

void RuntimeAnimatorController::FreeBuilt()
{
    if (!m_Built)
        return;
    // The animators bound to the build let go of it before it is freed.
    ReleaseUsers();
    // These point into the merged constant and the built blocks, so they are cleared before that
    // memory is released.
    m_Constant = nullptr;
    m_Bindings = nullptr;
    m_BindingConstant = nullptr;
    // The default values were made by CreateValueArray rather than the arena, so they need their
    // own destroy call and are not among the built blocks.
    DestroyValueArray(m_BuiltDefaults, m_BuildAllocator);
    m_BuiltDefaults = nullptr;
    DestroyBindingConstant(m_Merged, m_BuildAllocator);
    m_Merged = nullptr;
    for (void* block : m_BuiltBlocks)
        memory::Release(m_BuildAllocator, block);
    m_BuiltBlocks.clear();
    // Clips are remembered by instance id and looked up again, so one that is no longer loaded is
    // passed over instead of being reached through a stale pointer.
    for (const int32_t id : m_Clips)
        if (auto* clip = dynamic_cast<AnimationClip*>(FindLoadedObject(id)))
            clip->RemoveBuiltController(GetInstanceID());
    m_Clips.clear();
    m_Built = false;
}

bool RuntimeAnimatorController::Build()
{
    // The old build goes before the new description is checked, so a refused description leaves
    // the controller with no build at all.
    FreeBuilt();
    // FreeBuilt leaves these untouched when it returns early, so they are cleared here for the
    // failure path as well.
    m_Constant = nullptr;
    m_Bindings = nullptr;
    m_BindingConstant = nullptr;

    // The checks first: nothing is built from a description with one dangling index or name.
    std::string fault;
    const size_t clipCount = m_AnimationClips.size();
    // Testing for an empty fault first means an earlier finding is not overwritten by later ones
    // in these loops, and only one reason is reported.
    for (const ControllerParameterRecord& parameter : m_Parameters)
        if (fault.empty() && !KnownParameterType(parameter.type))
            fault = "parameter '" + parameter.name + "' has an unknown type";
    auto findParameter = [this](const std::string& name) -> const ControllerParameterRecord* {
        for (const ControllerParameterRecord& parameter : m_Parameters)
            if (parameter.name == name)
                return &parameter;
        return nullptr;
    };
    if (m_Layers.empty())
        fault = "it has no layer";
    for (const ControllerLayerRecord& layer : m_Layers)
    {
        if (fault.empty() && (layer.states.empty() || layer.defaultState < 0 ||
                              static_cast<size_t>(layer.defaultState) >= layer.states.size()))
            fault = "layer '" + layer.name + "' has no default state";
        for (const ControllerStateRecord& state : layer.states)
        {
            // A clip of -1 means the state plays nothing and is accepted; lower values, and values
            // at or past the clip count, are refused. With two clips, -1, 0 and 1 pass.
            if (fault.empty() && (state.clip < -1 || (state.clip >= 0 && static_cast<size_t>(state.clip) >= clipCount)))
                fault = "state '" + state.name + "' plays a clip it does not list";
            for (const ControllerTransitionRecord& transition : state.transitions)
            {
                // A destination is an index into the states of the same layer, so a transition
                // cannot lead to another layer.
                if (fault.empty() && (transition.destination < 0 ||
                                      static_cast<size_t>(transition.destination) >= layer.states.size()))
                    fault = "a transition of state '" + state.name + "' leads to no state";
                for (const ControllerConditionRecord& condition : transition.conditions)
                    if (fault.empty() && (!KnownCondition(condition.mode) || findParameter(condition.parameter) == nullptr))
                        fault = "a condition of state '" + state.name + "' names no parameter '" + condition.parameter + "'";
            }
        }
    }
    if (!fault.empty())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "The animator controller '%s' cannot be used: %s", GetObjectName(), fault.c_str());
        return false;
    }

    // Nothing has been allocated up to this point, so the early return above has nothing to free.
    // From here on the arena's blocks are recorded in m_BuiltBlocks for FreeBuilt.
    ControllerBuildArena arena(m_BuildAllocator, m_BuiltBlocks);

    // Parameters: one value each, ids by the name's hash.
    auto* parameters = arena.Make<ValueArrayConstant>();
    auto* parameterDescriptions = arena.Make<ValueDescription>(m_Parameters.size());
    uint32_t groupCounts[6] = {};
    for (size_t i = 0; i < m_Parameters.size(); ++i)
    {
        const auto type = static_cast<uint32_t>(m_Parameters[i].type);
        // The index counts within the value's group, not over all parameters. A bool, a float and
        // a trigger in that order get 0, 0 and 1, since the trigger follows the bool in the shared
        // bool group.
        parameterDescriptions[i] = ValueDescription{HashOf(m_Parameters[i].name), 0, type, groupCounts[GroupOf(type)]++};
    }
    parameters->m_Count = static_cast<uint32_t>(m_Parameters.size());
    parameters->m_Descriptions.Set(m_Parameters.empty() ? nullptr : parameterDescriptions);
    ValueArray* defaults = CreateValueArray(*parameters, m_BuildAllocator);
    for (size_t i = 0; i < m_Parameters.size(); ++i)
    {
        const ValueDescription& d = parameterDescriptions[i];
        // Each default goes to the array of its type at the index just assigned. The last branch
        // serves bools and triggers, the only types left after the check above.
        if (d.m_Type == kFloatType)
            defaults->m_FloatValues[d.m_Index] = m_Parameters[i].defaultFloat;
        else if (d.m_Type == kIntType)
            defaults->m_IntValues[d.m_Index] = m_Parameters[i].defaultInt;
        else
            defaults->m_BoolValues[d.m_Index] = m_Parameters[i].defaultBool ? 1 : 0;
    }

    // One machine per layer; every state plays its clip through a one-leaf tree.
    std::vector<LayerConstant*> layers;
    std::vector<StateMachineConstant*> machines;
    // Each layer is built from the inside out: conditions, transitions, states, then the machine,
    // because a parent's pointer array is filled from finished children.
    for (size_t l = 0; l < m_Layers.size(); ++l)
    {
        const ControllerLayerRecord& layerRecord = m_Layers[l];
        std::vector<StateConstant*> states;
        for (const ControllerStateRecord& stateRecord : layerRecord.states)
        {
            std::vector<TransitionConstant*> transitions;
            for (const ControllerTransitionRecord& transitionRecord : stateRecord.transitions)
            {
                std::vector<ConditionConstant*> conditions;
                for (const ControllerConditionRecord& conditionRecord : transitionRecord.conditions)
                {
                    // The condition refers to its parameter by the hash of its name, the same hash
                    // used as the id in the parameter descriptions, so both must be computed
                    // alike.
                    auto* condition = arena.Make<ConditionConstant>();
                    *condition = ConditionConstant{static_cast<uint32_t>(conditionRecord.mode), HashOf(conditionRecord.parameter),
                                                   conditionRecord.threshold, 0};
                    conditions.push_back(condition);
                }
                auto* transition = arena.Make<TransitionConstant>();
                arena.Pointers(transition->m_ConditionCount, transition->m_ConditionArray, conditions);
                transition->m_DestinationState = static_cast<uint32_t>(transitionRecord.destination);
                transition->m_TransitionDuration = transitionRecord.duration;
                transition->m_TransitionOffset = transitionRecord.offset;
                transition->m_ExitTime = transitionRecord.exitTime;
                transition->m_HasExitTime = transitionRecord.hasExitTime ? 1 : 0;
                transition->m_InterruptionSource = kInterruptionNone;
                transitions.push_back(transition);
            }
            auto* state = arena.Make<StateConstant>();
            arena.Pointers(state->m_TransitionCount, state->m_TransitionArray, transitions);
            // The state has one motion set, so its index array has a single entry: 0 for the tree
            // made below, or -1 when the state plays no clip and has no trees.
            auto* treeIndex = arena.Make<int32_t>();
            std::vector<BlendTreeConstant*> trees;
            if (stateRecord.clip >= 0)
            {
                auto* leaf = arena.Make<BlendNodeConstant>();
                // This is the position in m_AnimationClips, and it is also the clip's position in
                // the merged set, because the clip list is passed on below without dropping
                // entries.
                leaf->m_ClipIndex = static_cast<uint32_t>(stateRecord.clip);
                leaf->m_DurationFactor = 1.0f;
                auto* tree = arena.Make<BlendTreeConstant>();
                arena.Pointers(tree->m_NodeCount, tree->m_NodeArray, std::vector<BlendNodeConstant*>{leaf});
                trees.push_back(tree);
            }
            *treeIndex = trees.empty() ? -1 : 0;
            state->m_BlendTreeIndexCount = 1;
            state->m_BlendTreeIndexArray.Set(treeIndex);
            arena.Pointers(state->m_BlendTreeCount, state->m_BlendTreeArray, trees);
            state->m_NameID = HashOf(stateRecord.name);
            // Without sub-machines the path below the controller is the layer's name and the state's.
            state->m_PathID = HashOf(layerRecord.name + "." + stateRecord.name);
            state->m_FullPathID = state->m_PathID;
            state->m_TagID = HashOf(stateRecord.tag);
            state->m_Speed = stateRecord.speed;
            state->m_CurvesOnly = 1;
            states.push_back(state);
        }
        auto* machine = arena.Make<StateMachineConstant>();
        arena.Pointers(machine->m_StateCount, machine->m_StateArray, states);
        machine->m_DefaultState = static_cast<uint32_t>(layerRecord.defaultState);
        machine->m_MotionSetCount = 1;
        machines.push_back(machine);

        auto* layer = arena.Make<LayerConstant>();
        // Machines are added once per layer in the same order, so layer and machine share an
        // index. Each machine has one motion set, hence set 0.
        layer->m_StateMachineIndex = static_cast<uint32_t>(l);
        layer->m_MotionSetIndex = 0;
        layer->m_BodyMask = FullHumanPoseMask();
        layer->m_BlendingMode = kLayerOverride;
        // The first layer gets full weight whatever its record says; later layers use their
        // recorded weight.
        layer->m_DefaultWeight = l == 0 ? 1.0f : layerRecord.weight;
        layer->m_IKPass = layerRecord.ikPass ? 1 : 0;
        layers.push_back(layer);
    }
    auto* constant = arena.Make<ControllerConstant>();
    arena.Pointers(constant->m_LayerCount, constant->m_LayerArray, layers);
    arena.Pointers(constant->m_StateMachineCount, constant->m_StateMachineArray, machines);
    constant->m_Values.Set(parameters);
    constant->m_DefaultValues.Set(defaults);
    // Kept as a plain pointer so that FreeBuilt can destroy the array after the constant pointer
    // is cleared.
    m_BuiltDefaults = defaults;

    std::vector<AnimationClip*> clips;
    // Every reference is pushed, including one that resolves to null, because leaving it out would
    // shift the clip indices stored in the tree leaves.
    for (const PPtr<AnimationClip>& reference : m_AnimationClips)
        clips.push_back(reference);
    m_Merged = BuildBindingConstantFromClips(clips, static_cast<uint32_t>(m_Parameters.size()), m_BuildAllocator);

    for (AnimationClip* clip : clips)
    {
        // A null clip is recorded as id 0. Registering this controller with each clip is the
        // counterpart of RemoveBuiltController in FreeBuilt, so the two must stay paired.
        m_Clips.push_back(clip != nullptr ? clip->GetInstanceID() : 0);
        if (clip != nullptr)
            clip->AddBuiltController(GetInstanceID());
    }
    // The results are published together once everything is in place. The built flag is what lets
    // FreeBuilt release them, so it has to be set on every successful build.
    m_Constant = constant;
    m_Bindings = m_Merged->clipSet;
    m_BindingConstant = &m_Merged->binding;
    m_Built = true;
    return true;
}
