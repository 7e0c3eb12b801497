#pragma once
// Animator (class 95): animates a game object's hierarchy from a controller asset through the
// animation runtime. It is a director player: it owns the controller playable built for its
// controller, plays it as the root of a director graph and evaluates every animator of a phase
// together from two batch callbacks (a prepare pass: state, graph evaluation and root motion; an
// evaluate pass: the write-back into transforms, fields and flags).
//
// Owns: its evaluation block (avatar constant when it made a default one, root record, input,
// output value arrays), its generic binding set, its controller playable and the tree below it.
// Threads: the main thread, except the per-animator jobs of a pass (state, pose, IK and write
// jobs), which touch only that animator's records and its bound transforms; animators that bind
// a common transform run their write jobs one after the other in one job. Events, behaviour
// messages and the move and IK callbacks go out on the main thread between the batches.
// Failures: a missing controller, avatar or clip is not an error: the animator binds what it can
// and evaluates nothing without generic bindings.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director.h"
#include "Runtime/Animation/Movanto/AnimationPlayables.h"
#include "Runtime/Animation/Movanto/AnimatorServices.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/JobScheduler.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class AnimatorControllerPlayable;
class ConvertingReadSerializer;
class Renderer;
class Transform;

enum AnimatorUpdateMode : int32_t
{
    kAnimatorNormal = 0,
    kAnimatorAnimatePhysics = 1,
    kAnimatorUnscaledTime = 2,
};

enum AnimatorCullingMode : int32_t
{
    kAnimatorAlwaysAnimate = 0,
    kAnimatorCullUpdateTransforms = 1,
    kAnimatorCullCompletely = 2,
};

// The state record scripts read (nine 32-bit words).
struct AnimatorStateRecord
{
    int32_t nameHash;
    int32_t pathHash;
    int32_t fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    int32_t tagHash;
    int32_t loop;
};
static_assert(sizeof(AnimatorStateRecord) == 36);

struct AnimatorPassFlags
{
    bool evaluateFirstPass = false;
    bool runIKPass = false;
    bool writeTransforms = false;
};

class Animator : public DirectorPlayer, public AnimatorServices
{
public:
    static constexpr int kClassID = kClassID_Animator;

    Animator(int memoryLabel, ObjectCreationMode mode);
    ~Animator() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Animator"; }

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void OnDeactivated(int deactivationMode) override;
    void AddToManager() override { Register(); }
    void RemoveFromManager() override { Unregister(); }
    void ResetToDefaults() override;

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Director player -----------------------------------------------------------------------
    void RegisterPhaseCallbacks(dynamic_array<DirectorPhaseCallback>& callbacks) override;
    void OnGraphTopologyChanged(PlayableFrameData& frame, Playable* root, int32_t outputIndex) override;
    int32_t GetTimeUpdateMode() const override;
    void ApplyPreparePhase() override;
    int32_t PreparePassPhase() const;
    int32_t EvaluatePassPhase() const;

    void Register();
    void Unregister();

    // --- Script operations -----------------------------------------------------------------------
    // CRC-32 of the UTF-8 bytes as int32; null is 0.
    static int32_t StringToHash(const char* text);
    void Play(int32_t stateHash, int32_t layer, float normalizedTime);
    AnimatorStateRecord GetCurrentAnimatorStateInfo(int32_t layer);
    // Evaluates this animator once by the delta in a private graph (its own graph is untouched).
    void Update(float deltaTime);
    // Parameter access through the active playable's tree; the result code of the controller.
    int32_t SetTrigger(int32_t id);
    int32_t ResetTrigger(int32_t id);
    int32_t SetBool(int32_t id, bool value);
    int32_t SetFloat(int32_t id, float value);
    int32_t SetInteger(int32_t id, int32_t value);
    bool GetBool(int32_t id);
    float GetFloat(int32_t id);
    int32_t GetInteger(int32_t id);

    // Plays a tree other code (a script) made; the controller gives way (DirectorPlayer::Play).
    void PlayTree(Playable* root);

    // --- IK goals (scripts, inside their IK callbacks) -------------------------------------------------
    // A humanoid's goals (0 left foot, 1 right foot, 2 left hand, 3 right hand) and look-at, in
    // world space, for the IK pass that follows the callback. Outside "OnAnimatorIK" (or a state
    // behaviour's IK message), on a generic Animator or for an unknown goal, a call warns and sets
    // nothing; a get answers zero.
    void SetIKGoalPosition(int32_t goal, const Vector3f& position);
    Vector3f GetIKGoalPosition(int32_t goal);
    void SetIKGoalRotation(int32_t goal, const Quaternionf& rotation);
    Quaternionf GetIKGoalRotation(int32_t goal);
    void SetIKGoalWeight(int32_t goal, bool rotation, float weight);
    float GetIKGoalWeight(int32_t goal, bool rotation);
    void SetLookAtPosition(const Vector3f& position);
    // Body, head, eyes and the clamp, each weighed by weight.
    void SetLookAtWeight(float weight, float body, float head, float eyes, float clamp);

    // --- Binding -------------------------------------------------------------------------------------
    void Rebind();
    void ClearBindings();
    bool EnsureBound();
    bool IsBound() const { return m_Initialised && m_Bindings != nullptr; }
    bool IsHumanAvatar() const;
    Avatar* GetAvatar() const;
    Transform* GetAvatarRoot() const;
    void WriteDefaultValues();

    // --- Evaluation ------------------------------------------------------------------------------------
    // With prepareEach, the prepare pass runs the director's prepare of each binding first, and
    // each animator's state job right after its own prepare and set-up (no job scheduler).
    static void UpdateAnimators(dynamic_array<DirectorBinding>& bindings, bool runPrepare, bool runEvaluate, bool forced,
                                bool prepareEach = false);
    static void PrepareAnimatorsPass(dynamic_array<DirectorBinding>& bindings);
    // The prepare pass handed the director's prepares of its bindings (DirectorPhaseCallback).
    static void PrepareAndUpdateAnimators(dynamic_array<DirectorBinding>& bindings);
    static void EvaluateAnimatorsPass(dynamic_array<DirectorBinding>& bindings);
    void AttachActivePlayable(Playable* root);
    void SetFrameDeltaTime(float seconds);
    void StepControllerOnMainThread(float seconds);
    static void UpdateStateAndRootMotionJob(void* animator);
    // A humanoid's first pass: the blended human pose solved into its skeleton.
    static void EvaluatePoseJob(void* animator);
    // A humanoid's IK (when the pass flags ask for it) and the human result in the avatar skeleton.
    static void IKPassJob(void* animator);
    static void WriteTransformsJob(void* animator);
    // The world pose of the skeleton without a transform hierarchy: the evaluated one, or a
    // temporary (handed to the caller, ReleaseTemporaryPose) when none was evaluated this frame.
    const movanto::SkeletonPose* BuildOptimizedGlobalPose(movanto::SkeletonPose*& temporary);
    void FireAnimationEvents();
    // The behaviours of the gathered controllers for the state messages in the mask (1 enter,
    // 2 exit, 4 update, 8 move, 16 IK); true when a behaviour's callback ran to its end.
    bool SendStateMachineCallbacks(uint32_t mask);
    void ApplyRootMotion();
    void ApplyBuiltinRootMotion();
    void SendAnimatorIK(int32_t layer);

    // --- Culling ---------------------------------------------------------------------------------------
    void SetupCulling();
    void OnRendererEvent(Renderer* renderer, int kind);
    void OnVisibilityChanged(bool visible);
    void OnTransformChanged(int32_t flags);

    // --- AnimatorServices ----------------------------------------------------------------------------
    bool HasTransformHierarchy() const override { return m_HasTransformHierarchy; }
    const movanto::AvatarConstant* GetAvatarConstant() override;
    const Object* GetAvatarObject() const override;
    const movanto::AvatarMemory* GetAvatarMemory() const override { return m_RootRecord; }
    // A humanoid's skeleton pose is the human result; without a transform hierarchy, a generic
    // skeleton's is its evaluated curves (either global once the write job of an animator
    // without transform hierarchy has run; m_SkeletonPoseOutputReady says so).
    const movanto::AvatarOutput* GetAvatarOutput() const override { return m_AvatarOutput; }
    JobGroupHandle& JobFence() override { return m_PendingJobs; }

    // --- Settings and inspection ---------------------------------------------------------------------
    PPtr<RuntimeAnimatorController> GetController() const { return m_Controller; }
    void SetController(RuntimeAnimatorController* controller);
    // The controller this animator is bound to is going: its bindings and its playable's
    // controller are released (and the link with them); a later bind finds no controller.
    void OnControllerDestroyed();
    // An asset whose users list holds this animator is going or changing: the bindings are
    // dropped (and the links with them); the next bind finds what is left. A going clip is also
    // taken out of the tree the animator plays.
    void OnAssetReleased(MutualLinkList& users, const AnimationClip* goingClip = nullptr);
    PPtr<Avatar> GetAvatarPPtr() const { return m_Avatar; }
    void SetAvatar(Avatar* avatar);
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode) { m_CullingMode = mode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    void SetHasTransformHierarchy(bool keep) { m_HasTransformHierarchy = keep; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool allow) { m_AllowConstantClipSamplingOptimization = allow; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool IsVisible() const { return m_IsVisible; }
    bool IsInitialised() const { return m_Initialised; }
    const GenericBindingSet* Bindings() const { return m_Bindings; }
    AnimatorControllerPlayable* ControllerPlayable() const { return m_ControllerPlayable; }
    Playable* ActivePlayable() const { return m_ActivePlayable; }
    const dynamic_array<Renderer*>& CullingRenderers() const { return m_CullingRenderers; }
    // The renderers whose material properties the bindings animate (by instance id: a renderer
    // may go before the animator), in slot order without repeats; each bind adds its own, and
    // the list empties when their blocks are cleared.
    const dynamic_array<InstanceID>& MaterialBindingRenderers() const { return m_MaterialBindingRenderers; }
    // The root as the evaluation sees it (refreshed from the transform after every root-motion
    // step), the feet and the pivot of a humanoid.
    const movanto::AvatarMemory* RootRecord() const { return m_RootRecord; }
    const movanto::ValueArray* EvaluatedValues() const { return m_Output != nullptr ? m_Output->m_Values : nullptr; }
    // Delta position and rotation of the last state job (world space).
    const Vector3f& DeltaPosition() const { return m_DeltaPosition; }
    // The avatar skeleton's pose the last IK pass of a humanoid produced, or the last write job
    // of an animator without transform hierarchy; null otherwise.
    const movanto::SkeletonPose* HumanSkeletonPose() const
    {
        return m_AvatarOutput != nullptr ? m_AvatarOutput->m_SkeletonPose : nullptr;
    }
    // Transforms whose values this animator writes (for the write-job grouping).
    void CollectWrittenTransforms(dynamic_array<Transform*>& out) const;

private:
    struct EventEntry;

    void CreateAvatarEvaluation(const movanto::AvatarConstant* avatar);
    void DestroyAvatarEvaluation();
    void BuildGenericBindings();
    void CreateGenericBindings(const ControllerBindingConstant& constant, const movanto::ClipBindingSet* clipSet);
    void DestroyGenericBindings();
    void ClearGenericBindings();
    void ReleaseControllerBindings();
    void LinkToController(RuntimeAnimatorController& controller);
    void SetupControllerPlayable();
    void UpdateControllerContext();
    void BindTreeToContext();
    // BindTreeToContext when the tree changed (or was never bound) since it last ran.
    void BindTreeIfChanged();
    void ForgetTreeWalks();
    void CollectControllerPlayables();
    // The controller playables (with whether they have behaviours) and event sources of the tree
    // below root, walked again only when the tree changed.
    void GatherTree(AnimationPlayable& root);
    bool TreeMayReportEvents() const;
    void RemoveCullingListeners();
    void CollectMaterialBindingRenderers();
    // Frees the property block of each listed renderer (what the material curves wrote there).
    void ClearMaterialBindingRenderers();
    void LinkToClips();
    void ForgetClipInTree(const AnimationClip& clip);
    void RunStateJob();
    void RunPoseJob();
    void RunIKJob();
    void RunWriteJob();
    bool HumanEvaluation() const { return m_HumanEvaluation; }
    bool HasStateMachineBehaviours() const;
    void ForgetGlobalSkeletonPose();
    void SetRootFirstEval(bool firstEval);
    void WriteFloatsAndFlush();
    // The human pose the IK pass reads, or null (warned, naming the call) outside the IK callbacks.
    movanto::HumanPose* IKPose(const char* call);
    movanto::memory::MovantoAllocator& Heap() { return m_Allocator; }

    // Serialized.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kAnimatorAlwaysAnimate;
    int32_t m_UpdateMode = kAnimatorNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    // Runtime.
    bool m_IsVisible = false;
    bool m_Initialised = false;
    bool m_OwnsAvatarConstant = false;
    bool m_ApplyingRootMotion = false;
    bool m_InIKPass = false;
    bool m_FireEvents = true;
    // The root record's first-evaluation and global-pose flags as this animator last set them
    // (no one else writes them): the frame reads these instead of the record.
    bool m_RootFirstEval = false;
    bool m_RootPoseGlobal = false;
    float m_Speed = 1.0f;
    // What the passes after the state job read of every animator comes first, in as few cache
    // lines as it fits (each pass reaches hundreds of animators one after the other).
    movanto::PlayableEvaluationOutput* m_Output = nullptr;
    movanto::AvatarMemory* m_RootRecord = nullptr;
    GenericBindingSet* m_Bindings = nullptr;
    // The avatar steps' view of the evaluation output (its own skeleton pose; the rest shared
    // with m_Output): a humanoid's, or a skeleton's without a transform hierarchy; else null.
    movanto::AvatarOutput* m_AvatarOutput = nullptr;
    bool m_HumanEvaluation = false;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    // Linked into the controller's users while this animator holds what the controller built.
    AnimatorUserLink m_ControllerLink;
    // Linked into the avatar's users while this animator holds what it built from the avatar.
    AnimatorUserLink m_AvatarLink;
    // Linked with each clip's users while this animator holds what it merged from the clips
    // (no controller).
    AnimatorUserList m_ClipUsers;
    Playable* m_ActivePlayable = nullptr;
    // The trees (root and stamp) the last bind and the last gathering walked; a null root: none.
    const Playable* m_BoundRoot = nullptr;
    uint64_t m_BoundStamp = 0;
    const Playable* m_GatheredRoot = nullptr;
    uint64_t m_GatheredStamp = 0;
    AnimatorPassFlags m_PassFlags;
    // Whether the gathered tree holds playables of kinds that may report events of their own,
    // and whether a controller playable in it has state-machine behaviours.
    bool m_TreeHasOtherKinds = false;
    bool m_TreeHasBehaviours = false;
    dynamic_array<AnimatorControllerPlayable*> m_ControllerOutputs{kMemAnimation};
    dynamic_array<AnimationEventRecord> m_Events{kMemAnimation};
    // The gathered tree's clip playables.
    dynamic_array<AnimationClipPlayable*> m_EventSources{kMemAnimation};
    movanto::AvatarInput* m_Input = nullptr;
    movanto::memory::MovantoAllocator m_Allocator{kMemAnimation};
    movanto::memory::MovantoAllocator m_BindingAllocator{kMemAnimation};
    const movanto::AvatarConstant* m_AvatarConstant = nullptr;
    movanto::AvatarWorkspace* m_Scratch = nullptr;
    TransformBindingSet* m_TransformBindings = nullptr;
    const BindingConstant* m_BindingConstant = nullptr;
    // Merged from the clips of the played tree when there is no controller; else null.
    ClipsBindingConstant* m_ClipsConstant = nullptr;
    const movanto::ClipBindingSet* m_ClipBindings = nullptr;
    movanto::ValueArray* m_Defaults = nullptr;
    AnimationEvaluationConstant m_EvaluationConstant;
    AnimationEvaluationInput m_EvaluationInput;
    AnimationBindingContext m_ControllerContext;
    JobGroupHandle m_PendingJobs;
    float m_DeltaTime = 0.0f;
    Vector3f m_DeltaPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_DeltaRotation = Quaternionf::Identity();
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_AngularVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_PivotPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_BodyPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_BodyRotation = Quaternionf::Identity();
    dynamic_array<Renderer*> m_CullingRenderers{kMemAnimation};
    dynamic_array<InstanceID> m_MaterialBindingRenderers{kMemAnimation};
    dynamic_array<AnimationClip*> m_ControllerClips{kMemAnimation};
};

// The write jobs of a pass: animators that write a common transform share one group (run one
// after the other, in list order); each group in the order of its first animator. Group g is
// animators[starts[g] .. starts[g + 1]).
struct AnimatorWriteGroups
{
    dynamic_array<Animator*> animators{kMemTempAlloc};
    dynamic_array<uint32_t> starts{kMemTempAlloc};
    size_t GroupCount() const { return starts.empty() ? 0 : starts.size() - 1; }
};
void GroupAnimatorWriters(const dynamic_array<Animator*>& animators, AnimatorWriteGroups& out);

// Adds the Animator class, its messages and the controller and avatar assets (before start-up).
void PublishAnimatorClasses();
// The natives of the managed Animator.
void RegisterAnimatorInternalCalls();

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
    {
        // Up to version 2 the update mode was one flag.
        if (transfer.IsStoredVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kAnimatorAnimatePhysics : kAnimatorNormal;
        }
    }
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", 0x800000);
    transfer.Align();
}
