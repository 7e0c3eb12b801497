#pragma once
// Animation (class 111): the legacy animation component. It keeps one AnimationState per clip of
// m_Animations, binds the clips' curves to the transforms and properties below its game object,
// advances the playing states with their wrap modes and events, and writes the blend of the
// playing states into the bound targets.
//
// Components that must be updated sit in one of two intrusive lists (normal and physics) of
// AnimationUpdateLists; the player loop updates the physics list inside every fixed step and the
// normal list once per frame after the scripts' Update.
// Messages go through the log with the component's instance id and an empty file; nothing here
// throws. Threads: main thread only (the lists are not locked).

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class ConvertingReadSerializer;
class Renderer;
class Transform;
namespace rt
{
class Object;
}

// Binding types of a bound target (the low four bits of the stored code).
enum AnimationBindingType : int32_t
{
    kBindNone = 0,
    kBindLocalPosition = 1,
    kBindLocalRotation = 2,
    kBindLocalScale = 3,
    kBindFloat = 5,
    kBindBool = 6,
    kBindGameObjectActive = 8,
    kBindMaterialReference = 9,
    kBindSpriteReference = 10,
    kBindMaterialFloat = 11,
    kBindMaterialVectorComponent = 12,
    kBindMaterialScaleOffset = 13,
};

// One distinct curve target of the component's clips.
struct BoundTarget
{
    int64_t targetInstanceID; // instance id of the target object when bound
    void* target;             // the address written, or the material slot (types 11-13)
    int32_t type;             // binding type, with property id and component for materials
    uint32_t stateMask;       // bit k: active state k has a curve for this target
    Object* targetObject;
};

// The play modes scripts pass: 0 stops the other states of the layer, 1 queues, bit 0x4 widens
// the scope to every layer.
enum AnimationPlayMode : int32_t
{
    kStopSameLayer = 0,
    kPlayQueued = 1,
    kStopAll = 4,
};

class Animation;

struct AnimationListNode
{
    AnimationListNode* previous = nullptr;
    AnimationListNode* next = nullptr;
    Animation* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

// The two update lists, created and destroyed with the class.
class AnimationUpdateLists
{
public:
    AnimationUpdateLists();
    // The physics list inside a fixed step, the normal one otherwise, at the time manager's time.
    void Update();
    void UpdateList(bool physics, double time);
    AnimationListNode& List(bool physics) { return physics ? m_Physics : m_Normal; }
    int Count(bool physics) const;

private:
    AnimationListNode m_Normal;
    AnimationListNode m_Physics;
};
AnimationUpdateLists* GetAnimationUpdateLists();

class Animation : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_Animation;
    static constexpr int kMaxBlendStates = 32;

    Animation(int memoryLabel, ObjectCreationMode mode);
    ~Animation() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Animation"; }
    void AwakeAfterLoad(int awakeMode) override;
    void OnDeactivated(int deactivationMode) override;
    void ReleaseOnMainThread() override;
    void AddToManager() override { Register(); }
    void RemoveFromManager() override { Unregister(); }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Script operations ----------------------------------------------------------------------
    // Always true; an unknown name logs an error.
    bool Play(const std::string& name, int playMode);
    bool PlayDefaultAnimation(int playMode);
    bool IsPlaying(const std::string& name);
    bool IsPlaying() const;
    void Sample();
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);

    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateForClip(const AnimationClip* clip);
    void BuildStates();
    void PlayState(AnimationState& state, int playMode, bool clearQueue);
    void QueueState(AnimationState& state, int queueMode, int playMode);
    AnimationState* CloneState(AnimationState& source);
    void AdvanceAndSample(double time);
    void ProcessQueue();
    void RefreshCulling();
    void SetVisible(bool visible);
    void Register();
    void Unregister();

    // --- Sampling and bindings --------------------------------------------------------------------
    void SamplePass();
    void RebuildBindings();
    void CheckBoundTargets();
    void DropBoundTargets();
    void NotifyTransformsChanged();

    // --- Settings and inspection ------------------------------------------------------------------
    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips) { m_Animations = clips; }
    void AddClip(AnimationClip* clip) { m_Animations.push_back(PPtr<AnimationClip>(clip)); }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool physics) { m_AnimatePhysics = physics; }
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type) { m_CullingType = type; }
    bool IsSeenByCamera() const { return m_SeenByCamera; }
    bool IsInUpdateList() const { return m_ManagerNode.IsLinked(); }
    const std::vector<AnimationState*>& States() const { return m_States; }
    const dynamic_array<BoundTarget>& BoundTargets() const { return m_BoundTargets; }
    const std::vector<Transform*>& TouchedTransforms() const { return m_TouchedTransforms; }
    int TouchedChannels() const { return m_TouchedChannels; }
    int QueueLength() const { return static_cast<int>(m_Queue.size()); }
    int PendingChanges() const { return m_PendingChanges; }
    // True when the last blend took the path over all states (more than 32 were active).
    bool UsedSlowPath() const { return m_UsedSlowPath; }
    const std::vector<Renderer*>& WatchedRenderers() const { return m_WatchedRenderers; }

    // Renderer listener events: 0 visible, 1 invisible, 2 being destroyed.
    void OnRendererEvent(Renderer* renderer, int kind);

private:
    friend class AnimationUpdateLists;
    struct QueuedPlay
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* state;
    };

    bool OwnsState(const AnimationState* state) const;
    void RemoveRendererListeners();
    void RecomputeVisibility();
    void SortStates();
    bool CollectBlendList();
    void BlendFromList();
    void BlendFromAllStates();
    // Blends one bound target from the contributing states and their weights.
    void BlendTarget(int index, const AnimationState* const* states, const float* weights, int count,
                     Object*& pendingAwake);
    void BindTargets(struct AnimationBindingKeyMap& keys);
    void UnlinkFromList();

    // Serialized.
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = 0;

    // Runtime.
    bool m_SeenByCamera = false;
    bool m_UsedSlowPath = false;
    std::vector<Transform*> m_TouchedTransforms;
    int32_t m_TouchedChannels = 0;
    std::vector<Renderer*> m_WatchedRenderers;
    dynamic_array<BoundTarget> m_BoundTargets;
    std::vector<AnimationState*> m_States;
    AnimationState* m_BlendList[kMaxBlendStates] = {};
    int m_BlendCount = 0;
    int32_t m_PendingChanges = 0;
    AnimationListNode m_ManagerNode;
    std::vector<QueuedPlay> m_Queue;
};

// Delivers one clip event to the script components of the owner's (an Animation's or an
// Animator's) game object; false when the game object is not active in the hierarchy.
bool DispatchAnimationEvent(AnimationEvent& event, Behaviour& owner, AnimationState* state, const void* stateInfo,
                            const void* clipInfo);

// The one managed wrapper of a state while it lives (kept through a weak handle); made on demand.
rt::Object* ManagedAnimationStateOf(AnimationState& state);
// Makes the wrapper behind a handle read as null, and frees the handle.
void ClearManagedAnimationState(ScriptObjectHandle handle);

// Adds the animation classes (clip and component) and the module's start-up hooks to the engine.
void PublishAnimationClasses();
// The natives of the managed Animation and AnimationState.
void RegisterAnimationInternalCalls();

// --- Stored form ------------------------------------------------------------------------------------
template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Animation, "m_Animation", 0x800);
    transfer.Transfer(m_Animations, "m_Animations", 0x800);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
    {
        // Version 2 stored a visibility flag where the culling type now is.
        if (transfer.IsStoredVersion(2))
        {
            // An absent field leaves the value as it was.
            bool onlyIfVisible = m_CullingType != 0;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? 1 : 0;
        }
    }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = 1;
}
