#pragma once
// The controller playable: runs a controller asset as a playable graph. It holds the controller's
// constant, the per-controller memory (parameters, layer weights, one state-machine memory per
// machine) and workspace, builds one mixer per layer under a layer mixer, advances the state
// machines every frame and sets the layer weights, answers parameter, layer and state queries,
// carries out go-to-state requests and sends the state-machine behaviour messages.
//
// Owns: its records and the mixer tree below it, all from its own arena (their objects, nodes and
// evaluation records); the behaviour copies it instantiated. Threads: main thread, except
// Evaluate, which runs where the animator is evaluated. Failures: warnings for an invalid layer
// index and refused go-to-state requests; parameter access answers a result code and never
// reports.

#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Runtime/Animation/Movanto/StateMachine.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include <cstdint>
#include <vector>

// Parameter access results, OR-ed together over a graph.
enum ParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterWrongType = 2,
    kParameterNotFound = 4,
    kParameterNotReady = 8,
    kParameterCurveDriven = 16,
};

namespace movanto
{
struct ControllerInput
{
    float m_Factor; // speed factor of every machine
    uint64_t m_Reserved[2];
    GotoStateRequest* m_GotoRequests; // one per layer
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces;
    StateMachineOutput** m_StateMachineOutputs;
    uint8_t* m_TriggerConsumed; // one byte per bool or trigger value; null without one
    uint32_t m_StateMachineCount;
    float* m_MotionSetWeights; // of the machine being evaluated
    uint64_t m_Changed;
};
} // namespace movanto

class AnimatorControllerPlayable : public AnimationPlayable, public movanto::IStateMachineBehaviourSender
{
public:
    AnimatorControllerPlayable() { m_Records = &m_Arena; }
    ~AnimatorControllerPlayable() override;

    // Store and rebind when it differs from the current one.
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }

    void PrepareFrame(const PlayableFrameData& frame) override;
    void ReleaseManagedHandle() override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  movanto::PlayableEvaluationOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void BindOutput(const AnimationBindingContext& context, const movanto::PlayableEvaluationOutput& output) override;
    void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list) override;
    void DeallocateMemory() override;
    int32_t SetFloat(uint32_t id, float value) override;
    int32_t GetFloat(uint32_t id, float* value) override;
    int32_t SetInteger(uint32_t id, int32_t value) override;
    int32_t GetInteger(uint32_t id, int32_t* value) override;
    int32_t SetBool(uint32_t id, bool value) override;
    int32_t GetBool(uint32_t id, bool* value) override;
    int32_t ResetTrigger(uint32_t id) override { return SetBool(id, false); }
    int32_t SetTrigger(uint32_t id) override { return SetBool(id, true); }
    // Its mixer tree was made from its own allocator and goes back to it; then itself.
    void DestroyTree(movanto::memory::Allocator& allocator) override;
    void DestroyWith(movanto::memory::Allocator& allocator) override;

    // IStateMachineBehaviourSender
    bool IsReady() const override { return m_Memory != nullptr; }
    bool HasStateMachineBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<int32_t>& GetStateMachineBehaviours() const override { return m_Behaviours; }
    bool GetBehaviourLookup(uint32_t id, int32_t layer, const int32_t** indices, uint32_t* count) const override;

    // The controller's behaviours: shared ones by the asset's id, the others as copies.
    void CreateStateMachineBehaviours(Object* owner) override;
    void DestroyStateMachineBehaviours() override;

    // Advances every state machine by the time step and sets the layer weights.
    void EvaluateStateMachines(float deltaTime);
    // The animator's step after root motion: the first update (update kind 1) is over.
    void EndFirstUpdate()
    {
        if (m_Memory != nullptr && m_Memory->m_FirstEval == 1)
            m_Memory->m_FirstEval = 2;
    }

    bool ValidateLayerIndex(int32_t layer) const;
    int32_t GetLayerCount() const;
    bool IsInTransition(int32_t layer) const;
    const movanto::StateMachineConstant* GetLayerStateMachineConstant(int32_t layer) const;
    movanto::StateMachineMemory* GetLayerStateMachineMemory(int32_t layer) const;
    // The layer's machine output of the last evaluation (its state message masks); null when none.
    const movanto::StateMachineOutput* GetLayerStateMachineOutput(int32_t layer) const;
    // which: 0 current, 1 next, 2 exit.
    bool GetStateInfo(int32_t layer, int32_t which, AnimationStateInfo* info) const;
    // The first layer (synchronized ones skipped) whose machine has a state of that id.
    bool FindState(uint32_t stateID, int32_t* layer, int32_t* stateIndex) const;
    // Layer -1 finds the layer by the state (state id 0: layer 0); a normalized time of minus
    // infinity keeps the current state's time when it is the requested one.
    void GotoState(int32_t layer, uint32_t stateID, float normalizedTime, float transitionDuration, float transitionTime);

    // The memory as one blob block (for playback); once, while it is still a tree of blocks.
    void CompactMemory();
    // The saved memory copied in as the playback state: into the current block when it fits,
    // else into a new one; the state mixers are emptied so the next evaluation builds them anew.
    void RestoreMemory(const movanto::ControllerMemory& saved);
    uint64_t MemoryBlockSize() const { return m_MemoryBlockSize; }

    const movanto::ControllerMemory* Memory() const { return m_Memory; }
    movanto::ControllerMemory* Memory() { return m_Memory; }
    AnimationLayerMixerPlayable* LayerMixer() const;
    AnimationMixerPlayable* StateMixer(uint32_t stateMachine, uint32_t motionSet) const;
    const movanto::StateMachineBehaviourSender& Sender() const { return m_Sender; }
    const movanto::memory::PlayableArena& Arena() const { return m_Arena; }

private:
    void Rebind();
    // Disconnects, releases and destroys every input tree with the playable's allocator.
    void DestroyInputs();
    void ReleaseBinding();
    int32_t ValueIndex(uint32_t id) const;
    int32_t WriteParameter(uint32_t id, uint32_t type, const void* value);
    int32_t ReadParameter(uint32_t id, uint32_t type, void* value);
    float* LayerWeights() const;
    movanto::GotoStateRequest* GotoRequests() const;

    // Its records and the whole tree below it: declared first, so that it goes last.
    movanto::memory::PlayableArena m_Arena{kMemAnimation};
    RuntimeAnimatorController* m_Controller = nullptr;
    const movanto::ControllerConstant* m_Constant = nullptr;
    movanto::ControllerInput* m_Input = nullptr;
    movanto::ControllerMemory* m_Memory = nullptr;
    movanto::ControllerWorkspace* m_Workspace = nullptr;
    uint64_t m_MemoryBlockSize = 0;
    dynamic_array<int32_t> m_Behaviours{kMemAnimation};
    movanto::StateMachineBehaviourSender m_Sender{nullptr, this, this};
    // Per state machine, its mixers by motion set.
    std::vector<std::vector<AnimationMixerPlayable*>> m_StateMixers;
};
