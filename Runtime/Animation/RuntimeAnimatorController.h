#pragma once
// The controller asset (a named asset of our own class id): its stored description (parameters,
// layers with their states, clips and transitions, and the clips it plays), the animation
// runtime's constants built from it once it is loaded (the controller constant, the clip binding
// set that says where each curve of each clip goes, the generic binding constant an Animator
// binds to its hierarchy, and the layout of the animated values), and what the controller
// playable reads: constant, clips, state-machine behaviours and their lookup, clip overrides.
//
// Owns: the built constants (its own allocator); constants handed in with the setters stay the
// caller's. Threads: main thread; the built constants are read-only and may be read by an
// animator's evaluation on a worker.
// Failures: a description that fails its checks (an index or name that leads nowhere) reports
// one error naming the asset and builds nothing: the controller then loads as missing.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Movanto/ControllerRecords.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/StateMachine.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Managers/PhysicsAnimationRoutines.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Containers/DynamicArray.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// --- Stored description ---------------------------------------------------------------------------
struct ControllerParameterRecord
{
    std::string name;
    int32_t type = movanto::kFloatType; // 1 float, 3 int, 4 bool, 9 trigger
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;

    static const char* GetTypeString() { return "AnimatorControllerParameter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(defaultFloat, "m_DefaultFloat");
        transfer.Transfer(defaultInt, "m_DefaultInt");
        transfer.Transfer(defaultBool, "m_DefaultBool");
        transfer.Align();
    }
};

struct ControllerConditionRecord
{
    int32_t mode = movanto::kConditionIf; // If, IfNot, Greater, Less, Equals, NotEqual
    std::string parameter;
    float threshold = 0.0f;

    static const char* GetTypeString() { return "AnimatorCondition"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mode, "m_ConditionMode");
        transfer.Transfer(parameter, "m_ConditionEvent");
        transfer.Transfer(threshold, "m_EventTreshold");
    }
};

struct ControllerTransitionRecord
{
    int32_t destination = 0; // state index in the layer
    float duration = 0.0f;   // normalized by the source state's length
    float offset = 0.0f;
    float exitTime = 0.0f;
    bool hasExitTime = false;
    std::vector<ControllerConditionRecord> conditions;

    static const char* GetTypeString() { return "AnimatorStateTransition"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(destination, "m_DstState");
        transfer.Transfer(duration, "m_TransitionDuration");
        transfer.Transfer(offset, "m_TransitionOffset");
        transfer.Transfer(exitTime, "m_ExitTime");
        transfer.Transfer(hasExitTime, "m_HasExitTime");
        transfer.Align();
        transfer.Transfer(conditions, "m_Conditions");
    }
};

struct ControllerStateRecord
{
    std::string name;
    std::string tag;
    int32_t clip = -1; // index in the controller's clips, -1 for none
    float speed = 1.0f;
    std::vector<ControllerTransitionRecord> transitions;

    static const char* GetTypeString() { return "AnimatorState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(clip, "m_Motion");
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(transitions, "m_Transitions");
    }
};

struct ControllerLayerRecord
{
    std::string name;
    int32_t defaultState = 0;
    float weight = 1.0f;
    bool ikPass = false;
    std::vector<ControllerStateRecord> states;

    static const char* GetTypeString() { return "AnimatorControllerLayer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(defaultState, "m_DefaultState");
        transfer.Transfer(weight, "m_DefaultWeight");
        transfer.Transfer(ikPass, "m_IKPass");
        transfer.Align();
        transfer.Transfer(states, "m_States");
    }
};

// The animated-value layout and the generic binding constant built from the controller's clips.
struct ControllerBindingConstant
{
    BindingConstant generic;
    const movanto::ValueArrayConstant* values;
};

// The binding constant merged from a list of clips: one animated value per distinct transform
// channel and float target, in the order the clips name them (null entries and clips without
// runtime data add nothing), and the clip binding set that says where each clip's curves go.
// What a controller builds from its clips, and what an Animator without a controller binds to
// the clips of the tree it plays. Owns its blocks (from the allocator it was built with).
struct ClipsBindingConstant
{
    ControllerBindingConstant binding{};
    movanto::ClipBindingSet* clipSet = nullptr;
    std::vector<void*> blocks;
};
// parameterCount sizes the clip set's parameter table (a controller's parameters; 0 without).
ClipsBindingConstant* BuildBindingConstantFromClips(const std::vector<AnimationClip*>& clips, uint32_t parameterCount,
                                                    movanto::memory::Allocator& allocator);
// Null is ignored.
void DestroyBindingConstant(ClipsBindingConstant* constant, movanto::memory::Allocator& allocator);

class RuntimeAnimatorController : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_RuntimeAnimatorController;

    RuntimeAnimatorController(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}
    ~RuntimeAnimatorController() override;
    void ReleaseOnMainThread() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "RuntimeAnimatorController"; }
    void AwakeAfterLoad(int awakeMode) override;

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_Parameters, "m_AnimatorParameters");
        transfer.Transfer(m_Layers, "m_AnimatorLayers");
    }

    // The stored description; changing it takes effect at the next Build.
    std::vector<PPtr<AnimationClip>>& AnimationClips() { return m_AnimationClips; }
    std::vector<ControllerParameterRecord>& Parameters() { return m_Parameters; }
    std::vector<ControllerLayerRecord>& Layers() { return m_Layers; }
    // Checks the description and builds the constants from it (the earlier ones freed first);
    // false, with nothing built, when a check fails (reported once).
    bool Build();
    bool IsBuilt() const { return m_Built; }
    // Frees what Build made, its animators letting go of it first; their next pass builds again.
    void FreeBuilt();

    // The binding constant an Animator binds (null without one).
    const ControllerBindingConstant* GetBindingConstant() const { return m_BindingConstant; }
    void SetBindingConstant(const ControllerBindingConstant* constant) { m_BindingConstant = constant; }

    // One sorted entry of the behaviour lookup: the behaviours of (id, layer) are
    // BehaviourIndices()[first .. first + count).
    struct BehaviourRange
    {
        uint32_t id;
        int32_t layer;
        uint32_t first;
        uint32_t count;
    };

    const movanto::ControllerConstant* GetConstant() const { return m_Constant; }
    void SetConstant(const movanto::ControllerConstant* constant) { m_Constant = constant; }

    const dynamic_array<int32_t>& GetClips() const { return m_Clips; }
    dynamic_array<int32_t>& Clips() { return m_Clips; }
    const dynamic_array<int32_t>& GetBehaviours() const { return m_Behaviours; }
    dynamic_array<int32_t>& Behaviours() { return m_Behaviours; }

    // Kept sorted by id, then layer.
    void AddBehaviourRange(uint32_t id, int32_t layer, const int32_t* indices, uint32_t count)
    {
        const BehaviourRange range{id, layer, static_cast<uint32_t>(m_BehaviourIndices.size()), count};
        for (uint32_t i = 0; i < count; ++i)
            m_BehaviourIndices.push_back(indices[i]);
        m_Ranges.push_back(range);
        std::sort(m_Ranges.begin(), m_Ranges.end(), Before);
    }
    bool GetBehaviourLookup(uint32_t id, int32_t layer, const int32_t** indices, uint32_t* count) const
    {
        const BehaviourRange key{id, layer, 0, 0};
        auto at = std::lower_bound(m_Ranges.begin(), m_Ranges.end(), key, Before);
        if (at == m_Ranges.end() || at->id != id || at->layer != layer)
            return false;
        *indices = m_BehaviourIndices.data() + at->first;
        *count = at->count;
        return true;
    }

    const dynamic_array<movanto::ClipOverridePair>& GetClipOverrides() const { return m_ClipOverrides; }
    dynamic_array<movanto::ClipOverridePair>& ClipOverrides() { return m_ClipOverrides; }

    // The animators bound to this controller (their AnimatorUserLink entries).
    MutualLinkList& Users() { return m_Users; }
    // Links an animator bound to this controller (moving it from any other it was linked to).
    void AddUser(AnimatorUserLink& link) { LinkOneWay(m_Users, link); }

    // The animator's clip binding set, with the curve-binding map of the controller's values.
    const movanto::ClipBindingSet* GetBindings() const { return m_Bindings; }
    void SetBindings(const movanto::ClipBindingSet* bindings) { m_Bindings = bindings; }

private:
    static bool Before(const BehaviourRange& a, const BehaviourRange& b)
    {
        return a.id != b.id ? a.id < b.id : a.layer < b.layer;
    }

    // Each animator still bound drops its bindings (and so its link) before the constants go.
    void ReleaseUsers();

    std::vector<PPtr<AnimationClip>> m_AnimationClips;
    std::vector<ControllerParameterRecord> m_Parameters;
    std::vector<ControllerLayerRecord> m_Layers;
    bool m_Built = false;
    const ControllerBindingConstant* m_BindingConstant = nullptr;
    movanto::memory::MovantoAllocator m_BuildAllocator{kMemAnimation};
    std::vector<void*> m_BuiltBlocks;
    ClipsBindingConstant* m_Merged = nullptr;
    movanto::ValueArray* m_BuiltDefaults = nullptr;
    const movanto::ControllerConstant* m_Constant = nullptr;
    const movanto::ClipBindingSet* m_Bindings = nullptr;
    dynamic_array<int32_t> m_Clips{kMemAnimation};
    dynamic_array<int32_t> m_Behaviours{kMemAnimation};
    dynamic_array<BehaviourRange> m_Ranges{kMemAnimation};
    dynamic_array<int32_t> m_BehaviourIndices{kMemAnimation};
    dynamic_array<movanto::ClipOverridePair> m_ClipOverrides{kMemAnimation};
    MutualLinkList m_Users;
};
