#pragma once
// The animation playables: the nodes of a playable graph that produce animated values. A clip
// playable samples one clip (and its root motion), a mixer blends its inputs by weight, a layer
// mixer blends them as override or additive layers under value and body masks, and a pose
// playable replays a result it captured. The owner allocates a tree's evaluation memory
// (AllocateTree), evaluates it once per frame into one output and releases it (ReleaseTree).
//
// Owns: each playable its evaluation records, made from its own allocator under "Animation" when
// memory is allocated: a mixer's blend scratch and a clip's start and stop values among them,
// reset by each evaluation that uses them. An evaluation whose output they do not fit takes
// scratch from a "TempAlloc" allocator and frees it before Evaluate returns. Threads: connections
// and allocation on the main thread; a tree is evaluated by one thread at a time. Failures: a clip
// without data, an unconnected input or one of weight 0 contributes nothing; nothing is reported.

#include "Runtime/Animation/Movanto/AvatarRecords.h"
#include "Runtime/Animation/Movanto/AvatarSteps.h"
#include "Runtime/Animation/Movanto/ControllerRecords.h"
#include "Runtime/Animation/Movanto/PlayableArena.h"
#include "Runtime/Animation/Playable.h"

#include <bit>
#include <cstdint>

class AnimationClip;
class AnimationClipPlayable;
class AnimationMixerPlayable;
class AnimatorControllerPlayable;

namespace movanto
{
struct StateMachineMemory;
}

// What every evaluation of one animator's graph shares.
struct AnimationEvaluationConstant
{
    const movanto::ValueArrayConstant* values = nullptr;
    const movanto::ValueArray* defaults = nullptr;
    const movanto::AvatarConstant* avatar = nullptr;
    const movanto::SkeletonValueIndex* skeletonIndex = nullptr;
    int32_t gravityWeightIndex = -1; // the gravity-weight float in the values, -1 for none
    int32_t integerCurveStride = 0;
    bool hasRootMotion = false;
    bool isHuman = false;
    bool noSecondPose = false;
};

struct AnimationEvaluationInput
{
    const movanto::AvatarInput* avatarInput = nullptr;
    bool additive = false; // the clip is evaluated as a difference from its start pose
    const movanto::HumanPoseMask* defaultMask = nullptr;
    const movanto::ValueArray* alternativeDefaults = nullptr;
};

// What AllocateMemory and BindOutput are handed.
struct AnimationBindingContext
{
    const movanto::ClipBindingSet* clipBindings = nullptr;
    bool useStoredCounts = false;
    const AnimationEvaluationConstant* constant = nullptr;
};

struct AnimationEventRecord;

// The base of the animation playables, with the graph operations the owner and the controller
// use. Parameter access answers a result code (1 done; the controller adds its failure codes).
class AnimationPlayable : public Playable
{
public:
    AnimationPlayable() = default;
    ~AnimationPlayable() override = default;

    bool CanPrepareOnWorker() const override { return false; }
    // Drops the evaluation memory flag (kinds free their records first), then the managed handle.
    void ReleaseManagedHandle() override;
    // Marks the tree for a rebind.
    bool SetInputConnection(Playable* peer, int32_t index) override;

    virtual void AllocateMemory(const AnimationBindingContext& context);
    // Every input into the same output, in input order.
    virtual void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          movanto::PlayableEvaluationOutput& output);
    virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
    virtual void BindOutput(const AnimationBindingContext& context, const movanto::PlayableEvaluationOutput& output);
    // Each input with weight times the input's weight.
    virtual void CollectAnimationEvents(dynamic_array<AnimationEventRecord>& list, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list);
    virtual void CreateStateMachineBehaviours(Object* owner);
    virtual void DestroyStateMachineBehaviours();
    // Own flag or any input's answer.
    virtual bool NeedsRebind() const;
    virtual void DeallocateMemory();
    virtual int32_t SetFloat(uint32_t id, float value);
    virtual int32_t GetFloat(uint32_t id, float* value);
    virtual int32_t SetInteger(uint32_t id, int32_t value);
    virtual int32_t GetInteger(uint32_t id, int32_t* value);
    virtual int32_t SetBool(uint32_t id, bool value);
    virtual int32_t GetBool(uint32_t id, bool* value);
    virtual int32_t ResetTrigger(uint32_t id);
    virtual int32_t SetTrigger(uint32_t id);
    virtual const Object* GetAsset() const { return nullptr; }
    // A clip's state message mask; the other kinds have none. Not virtual, as the next: the state
    // machines ask it of every input of their state mixers each frame.
    inline void SetEventFlags(int32_t flags);
    // The clip playable this is, null for the other kinds.
    inline AnimationClipPlayable* AsClipPlayable();
    // The mixer this is, null for the other kinds.
    inline AnimationMixerPlayable* AsMixerPlayable();
    // A mixer's kept blend records asked of the cache (nothing for the other kinds): the state
    // machines touch their mixers a little before the controller evaluates them.
    inline void PrefetchMixerRecords() const;
    // Every input's tree, then this playable, each with DestroyWith.
    virtual void DestroyTree(movanto::memory::Allocator& allocator);
    virtual void DestroyWith(movanto::memory::Allocator& allocator);

    bool IsAllocated() const { return m_Allocated; }
    void ClearNeedsRebind() { m_NeedsRebind = false; }
    bool OwnNeedsRebind() const { return m_NeedsRebind; }
    void RequestCapture() { m_CaptureRequested = true; }
    bool CaptureRequested() const { return m_CaptureRequested; }
    // Where its evaluation records come from: its own heap allocator, or the arena it was placed
    // in (a controller's own arena, which also takes the playables its tree is built of).
    movanto::memory::Allocator& Allocator() { return *m_Records; }
    // Inline: the state machines and mixers walk their ports several times a frame.
    AnimationPlayable* GetAnimationInput(int32_t index) const
    {
        const dynamic_array<PlayablePort>& inputs = Node().inputs;
        if (index < 0 || static_cast<size_t>(index) >= inputs.size())
            return nullptr;
        Playable* input = inputs[static_cast<size_t>(index)].peer;
        // Every input of an animation tree is an animation playable.
        return IsRealPlayable(input) ? static_cast<AnimationPlayable*>(input) : nullptr;
    }
    // The weight of a port known to exist.
    float PortWeight(int32_t index) const { return Node().inputs[static_cast<size_t>(index)].weight; }
    // SetInputWeight, called only when the port would change: the state machines give most of
    // their ports each frame the weight they already hold.
    void UpdateInputWeight(int32_t index, float weight)
    {
        if (index < 0 || index >= InputCount() || weight < 0.0f)
            return;
        if (std::bit_cast<uint32_t>(PortWeight(index)) != std::bit_cast<uint32_t>(weight))
            SetInputWeight(index, weight);
    }

    // Placed in the given allocator's memory; destroyed with DestroyWith on the same one. An
    // arena also takes its node and its evaluation records.
    template <class T, class... Args>
    static T* Create(movanto::memory::Allocator& allocator, Args&&... args)
    {
        void* storage = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
        T* playable = new (storage) T(static_cast<Args&&>(args)...);
        if (movanto::memory::PlayableArena* arena = allocator.AsPlayableArena())
            static_cast<AnimationPlayable*>(playable)->PlaceIn(*arena);
        return playable;
    }

protected:
    void PlaceIn(movanto::memory::PlayableArena& arena)
    {
        // A kind with an arena of its own (a controller placed in another's) keeps it.
        if (m_Records == &m_Allocator)
            m_Records = &arena;
        // A clip has no inputs and the controller's frame never reads its node: kept in the pool,
        // it leaves the arena's lines to what the frame reads.
        if (m_Kind != kClipKind)
            MoveNode(arena.TakeNode());
    }

    movanto::memory::MovantoAllocator m_Allocator{kMemAnimation};
    movanto::memory::Allocator* m_Records = &m_Allocator;
    bool m_Allocated = false;
    bool m_CaptureRequested = false;
    bool m_NeedsRebind = false;
    // Asked each frame without a virtual call: a clip, a mixer, or another kind.
    enum Kind : uint8_t
    {
        kOtherKind,
        kClipKind,
        kMixerKind,
    };
    Kind m_Kind = kOtherKind;
};

// The nine words a clip playable reports with its events, written by the state machines.
struct AnimationStateInfo
{
    uint32_t nameID;
    uint32_t pathID;
    uint32_t fullPathID;
    float normalizedTime;
    float duration;
    float speed;
    float speedModifier;
    uint32_t tagID;
    uint32_t infoFlag;
};

struct AnimationEventRecord
{
    const AnimationClip* clip;
    float time;
    float previousTime;
    AnimationStateInfo state;
    int32_t clipInstanceID;
    float weight;
    float speed;
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable() { m_Kind = kClipKind; }
    ~AnimationClipPlayable() override;

    // Advances time by speed times the frame's step once per frame id, unless the play state is 0.
    void PrepareFrame(const PlayableFrameData& frame) override;
    bool PreparesNothing() const override { return GetPlayState() == 0; }
    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }
    void ReleaseManagedHandle() override;
    void AllocateMemory(const AnimationBindingContext& context) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  movanto::PlayableEvaluationOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    // A record for a clip with events when weighted, or entered or left by its state.
    void CollectAnimationEvents(dynamic_array<AnimationEventRecord>& list, float weight) override;
    void DeallocateMemory() override;
    const Object* GetAsset() const override;
    // Samples the clip and adds it with weight w straight into a blend (its values, weights and
    // started flags), as evaluating it into an output of the blend's shape and accumulating that
    // would. False, with nothing done, when its evaluation is more than its curves: root motion
    // or poses in the constant, values written besides the curves, a loop adjustment, integer
    // curves, or a blend of another shape than the one it was allocated for.
    bool AccumulateInto(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                        movanto::ValueArray& blend, movanto::ValueArrayWeights& weights, movanto::ValueArrayMask& started,
                        float w);

    // Asks the cache for the records its next evaluation reads (cursor, samples, value targets):
    // the state machines call it where they set the clip's time, so that the misses of a
    // controller's many small records overlap before the controller evaluates.
    void PrefetchEvaluationRecords() const
    {
        __builtin_prefetch(m_Cursor);
        __builtin_prefetch(m_Samples);
        __builtin_prefetch(m_SampleValues);
        __builtin_prefetch(m_Direct.floats);
        __builtin_prefetch(m_Direct.floatStarts);
    }

    void SetClip(AnimationClip* clip);
    AnimationClip* Clip() const { return m_Clip; }
    // A clip is set and its object is an animation clip (told once, when it is set).
    bool HasAnimationClip() const { return m_HasAnimationClip; }
    // The clip's length, 0 without a clip.
    float ClipLength() const;

    // Fields the state machines and the owner write directly.
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_PlaybackSpeed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffsetExtra = 0.0f;
    bool m_CurvesOnly = true;
    int32_t m_EventFlags = 0x80;
    const movanto::StateMachineMemory* m_StateMemory = nullptr;
    AnimationStateInfo m_StateInfo{};
    float m_Speed = 1.0f;
    int32_t m_LastFrameID = 0;

private:
    void FreeCursor();

    // A clip's values at its start and stop, for an additive or loop-adjusted evaluation.
    struct EndValues
    {
        movanto::ValueArray* start;
        movanto::ValueArray* stop;
        movanto::ValueArrayMask* written;
        float* ends; // the (start, stop) table as two runs of samples
    };

    // Where the curves land, resolved at allocation for AccumulateInto: one target per value the
    // mapping writes, with the curve (per component for vectors, -1 for the component's constant)
    // that mapping leaves in it and the value the start samples leave.
    struct FloatTarget
    {
        uint16_t slot;
        uint16_t curve;
    };
    struct VectorTarget
    {
        uint32_t slot;
        int32_t curves[4];
        movanto::float4 start;
    };
    struct DirectTargets
    {
        FloatTarget* floats;
        float* floatStarts; // one per float target after them in the same block, null without start samples
        VectorTarget* vectors; // the positions', then the quaternions', then the scales'
        uint32_t floatCount;
        uint32_t vectorCounts[3];
        uint32_t shape[5]; // the integer, float, position, quaternion and scale counts they were made for
        bool hasStart;
        bool usable;
        bool floatRun; // float target i takes the first's slot + i from the first's curve + i
    };
    void MakeDirectTargets(const movanto::ValueArrayConstant& values, uint32_t curveCount);

    const movanto::ClipMotionConstant* m_ClipConstant = nullptr;
    const movanto::ClipBindingEntry* m_ClipBindings = nullptr;
    movanto::ClipCursor* m_Cursor = nullptr;
    movanto::ClipSampleBuffer* m_Samples = nullptr;
    const float* m_SampleValues = nullptr; // m_Samples' values, for the prefetch alone
    EndValues m_EndValues{};
    DirectTargets m_Direct{};
    AnimationClip* m_Clip = nullptr;
    bool m_HasAnimationClip = false;
};

// Asks the cache for every line of a playable's object as large as a clip playable (a smaller
// kind's neighbours come along): a state machine walks its clips' objects right after, and the
// misses then overlap instead of following one another.
inline void PrefetchClipObject(const AnimationPlayable* playable)
{
    const char* begin = reinterpret_cast<const char*>(playable);
    for (size_t offset = 0; offset < sizeof(AnimationClipPlayable); offset += 64)
        __builtin_prefetch(begin + offset);
    __builtin_prefetch(begin + sizeof(AnimationClipPlayable) - 1);
}

AnimationClipPlayable* AnimationPlayable::AsClipPlayable()
{
    return m_Kind == kClipKind ? static_cast<AnimationClipPlayable*>(this) : nullptr;
}

void AnimationPlayable::SetEventFlags(int32_t flags)
{
    if (AnimationClipPlayable* clip = AsClipPlayable())
        clip->m_EventFlags = flags;
}

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() { m_Kind = kMixerKind; }
    ~AnimationMixerPlayable() override;
    // The base's PrepareFrame: nothing without script methods.
    bool PreparesNothing() const override { return ScriptMethodIndex() == -1; }

    void ReleaseManagedHandle() override;
    // Makes the blend's weights and its inputs' output for the context's constant.
    void AllocateMemory(const AnimationBindingContext& context) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  movanto::PlayableEvaluationOutput& output) override;

    void PrefetchRecords() const
    {
        __builtin_prefetch(m_Weights);
        __builtin_prefetch(m_Scratch);
    }

    // Where a layer mixer combines this mixer's result, as BlendValueArrayLayer does.
    struct LayerBlend
    {
        const movanto::ValueArray* defaults;
        bool additive;
        movanto::ValueArray* values;
        movanto::ValueArrayMask* stillDefault;
        float w;
    };
    // Evaluate into the layer's output, then the output combined into the layer mixer's: a blend
    // of several inputs is finished and combined in one pass. Only for a constant without root
    // motion or poses.
    void EvaluateAsLayer(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                         movanto::PlayableEvaluationOutput& output, const LayerBlend& layer)
    {
        EvaluateInto(constant, input, output, nullptr, &layer);
    }

private:
    // Where the parent mixer adds this mixer's result, with the weight of its port.
    struct Accumulation
    {
        movanto::ValueArray* values;
        movanto::ValueArrayWeights* weights;
        movanto::ValueArrayMask* started;
        float w;
        bool resetOutput; // the output is the parent's kept scratch, not reset yet
    };
    // Evaluate, then (with then) the output added to the parent's blend: a blend of several
    // inputs finishes straight into it, in one pass with the accumulation, and leaves the output
    // unreset (only its flagged values are read).
    void EvaluateInto(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                      movanto::PlayableEvaluationOutput& output, const Accumulation* then, const LayerBlend* layer = nullptr);
    void FreeScratch();

    // Kept from one evaluation to the next; an evaluation whose output they do not fit makes its own.
    movanto::ValueArrayWeights* m_Weights = nullptr;
    movanto::PlayableEvaluationOutput* m_Scratch = nullptr;
    const movanto::ValueArrayConstant* m_ScratchValues = nullptr;
};

AnimationMixerPlayable* AnimationPlayable::AsMixerPlayable()
{
    return m_Kind == kMixerKind ? static_cast<AnimationMixerPlayable*>(this) : nullptr;
}

void AnimationPlayable::PrefetchMixerRecords() const
{
    if (m_Kind == kMixerKind)
        static_cast<const AnimationMixerPlayable*>(this)->PrefetchRecords();
}

struct AnimationLayerSettings
{
    uint8_t rootMotion;
    uint8_t additive;
    const movanto::ValueArrayMask* valueMask;
    const movanto::HumanPoseMask* bodyMask; // null: the evaluation's default mask
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationLayerMixerPlayable() override;
    // The base's PrepareFrame: nothing without script methods.
    bool PreparesNothing() const override { return ScriptMethodIndex() == -1; }

    void ReleaseManagedHandle() override;
    // Keeps one layer setting per input (new ones zero).
    bool SetInputConnection(Playable* peer, int32_t index) override;
    void AllocateMemory(const AnimationBindingContext& context) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  movanto::PlayableEvaluationOutput& output) override;

    AnimationLayerSettings* GetLayerSettings(int32_t index);
    const AnimationLayerSettings* GetLayerSettings(int32_t index) const;
    movanto::PlayableEvaluationOutput* LayerOutput(int32_t index) const;
    bool m_KeepLayerOutputs = true;

private:
    void FreeLayerOutputs();

    dynamic_array<movanto::PlayableEvaluationOutput*> m_LayerOutputs{kMemAnimation};
    dynamic_array<AnimationLayerSettings> m_LayerSettings{kMemAnimation};
    // The constant the layer outputs were made for.
    const AnimationEvaluationConstant* m_OutputConstant = nullptr;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;
    // The base's PrepareFrame: nothing without script methods.
    bool PreparesNothing() const override { return ScriptMethodIndex() == -1; }

    void ReleaseManagedHandle() override;
    void AllocateMemory(const AnimationBindingContext& context) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  movanto::PlayableEvaluationOutput& output) override;
    // Captures the bound output when asked to, then forwards.
    void BindOutput(const AnimationBindingContext& context, const movanto::PlayableEvaluationOutput& output) override;

    const movanto::PlayableEvaluationOutput* StoredOutput() const { return m_Stored; }

private:
    void FreeStored();

    movanto::PlayableEvaluationOutput* m_Stored = nullptr;
    bool m_StoredRootMotion = false;
    bool m_StoredHuman = false;
};

// A clip's length in seconds: its constant's range, the legacy key range without one; 0 for null.
float AnimationClipLength(AnimationClip* clip);

// Pre-order AllocateMemory over the tree.
void AllocateTree(AnimationPlayable* playable, const AnimationBindingContext& context);
// Post-order release of the tree's evaluation memory.
void ReleaseTree(AnimationPlayable* playable);
// The graph's connect, then both sides' rebind marks cleared (the caller rebinds itself).
bool ConnectPlayables(AnimationPlayable* source, AnimationPlayable* destination, int32_t sourcePort,
                      int32_t destinationPort);
void DisconnectInput(AnimationPlayable* playable, int32_t index);
// Disconnects the input, then releases and destroys its tree with the allocator it came from.
void DestroyInputTree(AnimationPlayable* playable, int32_t index, movanto::memory::Allocator& allocator);
// Nothing written, motion and poses reset as the constant asks.
void ClearOutput(const AnimationEvaluationConstant& constant, movanto::PlayableEvaluationOutput& output);
// Every value no evaluation wrote takes its default (the mask then marks those); the time step
// and the velocities per second.
void FinishOutput(const AnimationEvaluationConstant& constant, const movanto::AvatarInput& input,
                  movanto::PlayableEvaluationOutput& output);
