/*
 * Drives animators through two director passes that share UpdateAnimators. The prepare pass steps
 * state machines, evaluates curves into m_Output, fires events and callbacks and applies root
 * motion; the evaluate pass solves humanoid poses, runs IK and writes the results to transforms
 * and bound properties. Heavy steps run as batches of jobs, and scripts are called between
 * batches. Rebind builds what both passes need in a fixed order: avatar evaluation, generic
 * bindings, controller playable. ClearBindings takes it down after waiting for pending jobs. Since
 * scripts may unbind an animator, IsBound is asked again after they run.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Movanto/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Movanto/MovantoAliases.h"
#include "Runtime/Animation/Movanto/SkinningJob.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererAnimationBinding.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/Hashes.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

// Sections: [life cycle] [director] [script operations] [binding] [passes] [jobs] [root motion]
// [culling] [class]

using namespace movanto;

OLVEX_IMPLEMENT_SERIALIZE(Animator)

namespace
{
Transform* OwnTransform(const Animator& animator)
{
    GameObject* go = animator.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

// userData is the animator that SetupCulling registered, and the listener is put on renderers
// alone, so both casts hold.
void AnimatorRendererListener(void* userData, Object* object, int kind)
{
    static_cast<Animator*>(userData)->OnRendererEvent(static_cast<Renderer*>(object), kind);
}

Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

float4 ToFloat4(const Quaternionf& q)
{
    return float4{q.x, q.y, q.z, q.w};
}

float4 ToFloat4(const Vector3f& v, float w)
{
    return float4{v.x, v.y, v.z, w};
}

AnimatorStateRecord ToStateRecord(const AnimationStateInfo& info)
{
    return AnimatorStateRecord{static_cast<int32_t>(info.nameID),  static_cast<int32_t>(info.pathID),
                               static_cast<int32_t>(info.fullPathID), info.normalizedTime,
                               info.duration,                      info.speed,
                               info.speedModifier,                 static_cast<int32_t>(info.tagID),
                               static_cast<int32_t>(info.infoFlag)};
}

// The events a step from `from` to `to` (clip seconds) crosses, in playing order. Forward they
// lie in (from, to]; backward in [to, from). A looping clip whose time came round (forward with
// `to` below `from`, backward with `to` above it) crosses the rest of the cycle and then the
// start of the next: forward (from, end of clip] then [start, to], so an event at the clip's start
// fires once per turn at the wrap; whole cycles skipped within one step are not repeated.
void CrossedEvents(const std::vector<AnimationEvent>& events, float from, float to, bool backward, dynamic_array<size_t>& out)
{
    const size_t n = events.size();
    if (!backward)
    {
        // Going forward, a time that came out smaller is taken as a wrap. With events at 0, 0.5
        // and 0.9, a step from 0.8 to 0.1 gives 0.9 and then 0, while 0.4 to 0.5 gives 0.5 alone.
        // Equal times cross nothing.
        const bool wrapped = to < from;
        for (size_t i = 0; i < n; ++i)
            if (events[i].time > from && (wrapped || events[i].time <= to))
                out.push_back(i);
        if (wrapped)
            for (size_t i = 0; i < n; ++i)
                if (events[i].time <= to)
                    out.push_back(i);
        return;
    }
    // The mirror case: stepping back from 0.1 to 0.8 gives the event at 0 and then the one at 0.9.
    // The loops count down from n, so an empty list runs no turn.
    const bool wrapped = to > from;
    for (size_t i = n; i-- > 0;)
        if (events[i].time < from && (wrapped || events[i].time >= to))
            out.push_back(i);
    if (wrapped)
        for (size_t i = n; i-- > 0;)
            if (events[i].time >= to)
                out.push_back(i);
}

Vector3f ScaleBy(const Vector3f& v, const Vector3f& s)
{
    return Vector3f(v.x * s.x, v.y * s.y, v.z * s.z);
}

// Normalising divides by the length, so a zero quaternion, as in a zeroed record, becomes the
// identity instead of NaN.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    return Dot(q, q) > 0.0f ? Normalize(q) : Quaternionf::Identity();
}

// Starts loading an animator's record for the pass that reaches it next (each record lies far
// from the last).
void PrefetchAnimator(const Animator* animator)
{
    for (size_t line = 0; line < sizeof(Animator); line += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(animator) + line);
}

// One job per animator of a batch, run where the scheduler runs, else in place.
void RunBatch(dynamic_array<Animator*>& animators, JobFunc* function)
{
    // Returns once the whole batch is done, so callers may read results or call scripts at once.
    // Jobs of a batch can run side by side, so the function given must write nothing that two
    // animators share.
    if (animators.empty())
        return;
    if (!HasJobScheduler())
    {
        for (Animator* animator : animators)
            function(animator);
        return;
    }
    dynamic_array<JobFuncWithData> jobs(kMemTempAlloc);
    jobs.reserve(animators.size());
    for (Animator* animator : animators)
        jobs.push_back(JobFuncWithData{function, animator});
    JobGroupHandle group;
    SubmitJobBatch(group, jobs.data(), static_cast<int>(jobs.size()));
    WaitForJobGroup(group);
}

// The animators of the list still initialised and bound (scripts may have unbound some).
dynamic_array<Animator*>& BoundAnimators(const dynamic_array<Animator*>& animators, dynamic_array<Animator*>& out)
{
    // animators and out must be different arrays, as out is emptied first. It is also the return
    // value, so a call can be passed straight to a batch.
    out.clear();
    for (Animator* animator : animators)
        if (animator->IsBound())
            out.push_back(animator);
    return out;
}

// The grouping of one call site's last batch: the same animators writing the same transforms
// (no binding set made, destroyed or bereft of a transform since) group the same way.
struct WriteGroupCache
{
    bool valid = false;
    uint64_t version = 0;
    std::vector<Animator*> batch;
    // The batch laid out group by group, with starts marking where each group begins and one
    // closing entry: groups {A, C} and {B} give A, C, B and 0, 2, 3.
    std::vector<Animator*> animators;
    std::vector<uint32_t> starts;

    // The order counts too: the same animators listed differently are grouped anew. Animators are
    // compared by pointer, and the version stands for what they write.
    bool Holds(const dynamic_array<Animator*>& list) const
    {
        return valid && version == BoundTransformsVersion() && batch.size() == list.size() &&
               std::equal(batch.begin(), batch.end(), list.begin());
    }
};

void WriteGroupJob(void* userData, unsigned index)
{
    // One index is one whole group. Its animators run in sequence because they may write the same
    // transform.
    const WriteGroupCache& groups = *static_cast<const WriteGroupCache*>(userData);
    for (uint32_t i = groups.starts[index]; i < groups.starts[index + 1]; ++i)
        Animator::WriteTransformsJob(groups.animators[i]);
}

void RunWriteBatch(dynamic_array<Animator*>& animators, WriteGroupCache& groups)
{
    if (animators.empty())
        return;
    // Grouping sorts every written transform, so it is redone only when the list or the bound
    // transforms changed.
    if (!groups.Holds(animators))
    {
        AnimatorWriteGroups made;
        GroupAnimatorWriters(animators, made);
        groups.batch.assign(animators.begin(), animators.end());
        groups.animators.assign(made.animators.begin(), made.animators.end());
        groups.starts.assign(made.starts.begin(), made.starts.end());
        groups.version = BoundTransformsVersion();
        groups.valid = true;
    }
    // starts has one entry more than there are groups. The jobs read groups until the wait below,
    // so it must not change before then.
    const size_t count = groups.starts.size() - 1;
    if (!HasJobScheduler())
    {
        for (size_t g = 0; g < count; ++g)
            WriteGroupJob(&groups, static_cast<unsigned>(g));
        return;
    }
    JobGroupHandle handle;
    SubmitParallelJob(handle, &WriteGroupJob, &groups, static_cast<int>(count), nullptr);
    WaitForJobGroup(handle);
}

// The humanoids' batches (the first one and one per IK layer), and the last batch of every pass.
enum WriteSite
{
    kHumanWrites,
    kVisibleWrites,
};

WriteGroupCache& CachedWriteGroups(WriteSite site)
{
    // One cache per call site, as their lists may differ and would push each other out. They are
    // shared by all callers without a lock, so write batches must be run from one thread.
    static WriteGroupCache caches[2];
    return caches[site];
}

bool LayerWantsIK(const AnimatorControllerPlayable& playable, int32_t layer)
{
    const RuntimeAnimatorController* controller = playable.GetController();
    const ControllerConstant* constant = controller != nullptr ? controller->GetConstant() : nullptr;
    // A missing controller or a layer out of range counts as a layer without IK.
    if (constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= constant->m_LayerCount)
        return false;
    return constant->m_LayerArray[static_cast<uint32_t>(layer)].Get()->m_IKPass != 0;
}

class ImmediateDestroyGuard
{
public:
    // The earlier setting is put back rather than false, so that guards can nest, as when a
    // callback runs Update on another animator.
    ImmediateDestroyGuard() : m_Previous(IsImmediateDestroyForbidden()) { SetImmediateDestroyForbidden(true); }
    ~ImmediateDestroyGuard() { SetImmediateDestroyForbidden(m_Previous); }

private:
    bool m_Previous;
};

float TimeManagerDelta(bool unscaled)
{
    const TimeManager* time = TimeManagerInstance();
    if (time == nullptr)
        return 0.0f;
    return unscaled ? static_cast<float>(time->GetUnscaledDeltaTime()) : time->GetDeltaTime();
}
} // namespace

// Splits the list into groups that can be written in parallel: animators that share a transform,
// directly or through a third, land in one group. If A writes t1 and t2, B writes t3 and C writes
// t2, the result is A, C, B with starts 0, 2, 3. Each entry of the list appears once; an animator
// that writes nothing forms a group alone.
void GroupAnimatorWriters(const dynamic_array<Animator*>& animators, AnimatorWriteGroups& out)
{
    // Union-find over the animators, joined through every transform two of them write: the
    // (transform, animator) pairs sorted by transform put each transform's writers side by side.
    const size_t n = animators.size();
    out.animators.clear();
    out.starts.clear();
    dynamic_array<uint32_t> parent(kMemTempAlloc);
    parent.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        parent[i] = static_cast<uint32_t>(i);
    auto find = [&parent](uint32_t i) {
        // Each step hooks a node to its grandparent, which keeps later walks short. A root is its
        // own parent.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    dynamic_array<Transform*> written(kMemTempAlloc);
    struct Writer
    {
        Transform* transform;
        uint32_t animator;
        bool operator<(const Writer& other) const
        {
            // std::less gives unrelated pointers a total order, which a bare < does not promise
            // and the sort needs.
            return transform != other.transform ? std::less<Transform*>()(transform, other.transform) : animator < other.animator;
        }
    };
    dynamic_array<Writer> writers(kMemTempAlloc);
    for (size_t i = 0; i < n; ++i)
    {
        written.clear();
        animators[i]->CollectWrittenTransforms(written);
        for (Transform* transform : written)
            writers.push_back(Writer{transform, static_cast<uint32_t>(i)});
    }
    std::sort(writers.begin(), writers.end());
    // Comparing neighbours is enough, since all writers of one transform stand in a row and get
    // chained together. An animator listing a transform twice finds its own root and changes
    // nothing.
    for (size_t k = 1; k < writers.size(); ++k)
        if (writers[k].transform == writers[k - 1].transform)
        {
            const uint32_t a = find(writers[k - 1].animator), b = find(writers[k].animator);
            // The lower index becomes the root, so a parent is never above its child and no cycle
            // can form.
            if (a != b)
                parent[std::max(a, b)] = std::min(a, b);
        }
    // Groups in the order of their first animator, each in list order: count, then place.
    dynamic_array<uint32_t> groupOf(kMemTempAlloc);
    // UINT32_MAX marks a root whose group has no number yet.
    groupOf.resize_initialized(n, UINT32_MAX);
    dynamic_array<uint32_t> sizes(kMemTempAlloc);
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t root = find(static_cast<uint32_t>(i));
        if (groupOf[root] == UINT32_MAX)
        {
            groupOf[root] = static_cast<uint32_t>(sizes.size());
            sizes.push_back(0);
        }
        ++sizes[groupOf[root]];
    }
    out.starts.resize_uninitialized(sizes.size() + 1);
    out.starts[0] = 0;
    for (size_t g = 0; g < sizes.size(); ++g)
        out.starts[g + 1] = out.starts[g] + sizes[g];
    out.animators.resize_uninitialized(n);
    // sizes turns into the next free place of each group: sizes 2 and 1 become 0 and 2. Filling in
    // list order keeps that order inside each group.
    for (size_t g = 0; g < sizes.size(); ++g)
        sizes[g] = out.starts[g];
    for (size_t i = 0; i < n; ++i)
        out.animators[sizes[groupOf[find(static_cast<uint32_t>(i))]]++] = animators[i];
}

// ---------------------------------------------------------------------------------- [life cycle]

Animator::Animator(int memoryLabel, ObjectCreationMode mode) : DirectorPlayer(memoryLabel, mode)
{
    // The way back from an asset to its users: ReleaseAnimatorUsers reads user from the link, so
    // the animator must stay at this address while linked.
    m_ControllerLink.user = this;
    m_AvatarLink.user = this;
    m_ClipUsers.user = this;
}

Animator::~Animator()
{
    // The assets' lists lead back here through these links, so they are cut before the object
    // goes.
    UnlinkOneWay(m_ControllerLink);
    UnlinkOneWay(m_AvatarLink);
    ClearLinks(m_ClipUsers);
    RemoveCullingListeners();
    if (m_ControllerPlayable != nullptr)
    {
        // The behaviours are reached through the playable, so they go before its memory does.
        m_ControllerPlayable->DestroyStateMachineBehaviours();
        m_ControllerPlayable->DestroyTree(m_Allocator);
        m_ControllerPlayable = nullptr;
    }
}

void Animator::ResetToDefaults()
{
    m_CullingMode = kAnimatorAlwaysAnimate;
    m_ApplyRootMotion = false;
    m_UpdateMode = kAnimatorNormal;
    m_HasTransformHierarchy = true;
}

void Animator::ReleaseOnMainThread()
{
    RemoveCullingListeners();
    ClearMaterialBindingRenderers();
    // Waits for pending jobs and frees what they use, so no job still reads the tree when it is
    // destroyed below.
    ClearBindings();
    // The graph goes first: nothing may reach the tree once it is destroyed.
    DirectorPlayer::ReleaseOnMainThread();
    if (m_ControllerPlayable != nullptr)
    {
        ReleaseTree(m_ControllerPlayable);
        m_ControllerPlayable->DestroyStateMachineBehaviours();
        m_ControllerPlayable->DestroyTree(m_Allocator);
        m_ControllerPlayable = nullptr;
    }
    m_ActivePlayable = nullptr;
    ForgetTreeWalks();
}

void Animator::AwakeAfterLoad(int awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // BuildGenericBindings prefers the clips of the active tree to the controller's; clearing it
    // makes Rebind start from the controller.
    m_ActivePlayable = nullptr;
    Rebind();
    SetupCulling();
}

void Animator::OnDeactivated(int deactivationMode)
{
    Behaviour::OnDeactivated(deactivationMode);
    ClearMaterialBindingRenderers();
    ClearBindings();
    RemoveCullingListeners();
}

void Animator::SetController(RuntimeAnimatorController* controller)
{
    // Stores the reference only. The playable gets its controller in SetupControllerPlayable, when
    // Rebind next runs.
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
}

void Animator::OnControllerDestroyed()
{
    ClearBindings();
    UnlinkOneWay(m_ControllerLink);
}

void Animator::OnAssetReleased(MutualLinkList& users, const AnimationClip* goingClip)
{
    // The list tells which asset is going: the controller, or else a clip or the avatar.
    if (m_ControllerLink.target == &users)
        return OnControllerDestroyed();
    // Bindings first: that waits for the jobs that may be sampling the clip.
    ClearBindings();
    // Clearing the bindings leaves the tree standing, and its clip playables may still point at
    // the clip.
    if (goingClip != nullptr)
        ForgetClipInTree(*goingClip);
    UnlinkOneWay(m_AvatarLink);
}

void ReleaseAnimatorUsers(MutualLinkList& users, const AnimationClip* goingClip)
{
    // An animator's release unlinks it, so the list shrinks on each turn.
    while (!users.entries.empty())
    {
        // Copied, because the release below changes the list it came from.
        const MutualLinkEntry entry = users.entries.back();
        // A single link is an animator's avatar or controller link; a list, its clip list.
        Animator* user = entry.partnerIndex == -1 ? static_cast<AnimatorUserLink*>(entry.partner.single)->user
                                                  : static_cast<AnimatorUserList*>(entry.partner.list)->user;
        const size_t before = users.entries.size();
        if (user != nullptr)
            user->OnAssetReleased(users, goingClip);
        // A changed size means the animator unlinked itself. Otherwise the entry is taken out by
        // hand, or this loop would meet it again without end.
        if (users.entries.size() != before)
            continue;
        if (entry.partnerIndex == -1)
        {
            UnlinkOneWay(*entry.partner.single);
        }
        else
        {
            RemoveLinkEntry(*entry.partner.list, entry.partnerIndex);
            users.entries.pop_back();
        }
    }
    ClearLinks(users);
}

void Animator::LinkToClips()
{
    for (size_t i = 0; i < m_ControllerClips.size(); ++i)
    {
        AnimationClip* clip = m_ControllerClips[i];
        // A clip used by several states may be listed several times but is linked once: the search
        // covers the entries before i and takes a find as already linked.
        if (clip == nullptr || std::find(m_ControllerClips.begin(), m_ControllerClips.begin() + i, clip) !=
                                   m_ControllerClips.begin() + i)
            continue;
        LinkBothWays(m_ClipUsers, clip->Users());
    }
}

void Animator::ForgetClipInTree(const AnimationClip& clip)
{
    if (m_ActivePlayable == nullptr)
        return;
    dynamic_array<AnimationPlayable*> pending(kMemTempAlloc);
    pending.push_back(static_cast<AnimationPlayable*>(m_ActivePlayable));
    // Walks the tree with a list of its own instead of recursion. Clip playables lose the clip but
    // stay in the tree.
    while (!pending.empty())
    {
        AnimationPlayable* playable = pending[pending.size() - 1];
        pending.pop_back();
        if (AnimationClipPlayable* played = playable->AsClipPlayable(); played != nullptr && played->Clip() == &clip)
            played->SetClip(nullptr);
        for (int32_t i = 0; i < playable->InputCount(); ++i)
            if (AnimationPlayable* input = playable->GetAnimationInput(i))
                pending.push_back(input);
    }
    ForgetTreeWalks();
}

void Animator::LinkToController(RuntimeAnimatorController& controller)
{
    // Both BuildGenericBindings and SetupControllerPlayable come here within one Rebind; the test
    // keeps the second from adding another entry.
    if (m_ControllerLink.target != &controller.Users())
        controller.AddUser(m_ControllerLink);
}

void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = PPtr<Avatar>(avatar);
}

// ------------------------------------------------------------------------------------ [director]

int32_t Animator::GetTimeUpdateMode() const
{
    // Physics animators use scaled time as well; only the unscaled mode leaves it.
    return m_UpdateMode == kAnimatorUnscaledTime ? kDirectorUnscaledTime : kDirectorScaledTime;
}

int32_t Animator::PreparePassPhase() const
{
    // The two phases go in pairs: fixed update with fixed physics, pre-animation with
    // post-animation. ApplyPreparePhase makes the same choice for the graph and must agree with
    // this one.
    return m_UpdateMode == kAnimatorAnimatePhysics ? kDirectorFixedUpdate : kDirectorPreAnimation;
}

int32_t Animator::EvaluatePassPhase() const
{
    return m_UpdateMode == kAnimatorAnimatePhysics ? kDirectorFixedPhysics : kDirectorPostAnimation;
}

void Animator::ApplyPreparePhase()
{
    if (Graph() != nullptr)
        Graph()->SetPreparePhase(m_UpdateMode == kAnimatorAnimatePhysics ? kDirectorFixedUpdate : kDirectorPreAnimation);
}

void Animator::RegisterPhaseCallbacks(dynamic_array<DirectorPhaseCallback>& callbacks)
{
    // PrepareAndUpdateAnimators prepares the bindings itself, whereas PrepareAnimatorsPass goes
    // straight to the update.
    callbacks.push_back(DirectorPhaseCallback{&Animator::PrepareAnimatorsPass, PreparePassPhase(), &Animator::PrepareAndUpdateAnimators});
    callbacks.push_back(DirectorPhaseCallback{&Animator::EvaluateAnimatorsPass, EvaluatePassPhase()});
}

void Animator::Register()
{
    // Plays a controller that was bound before the animator joined the manager; one bound later is
    // played by SetupControllerPlayable.
    if (m_ControllerPlayable == nullptr)
        return;
    DirectorPlayer::Play(m_ControllerPlayable, nullptr);
    if (m_ActivePlayable != nullptr)
        BindTreeToContext();
}

void Animator::Unregister()
{
    Stop();
}

void Animator::OnGraphTopologyChanged(PlayableFrameData& frame, Playable* root, int32_t outputIndex)
{
    (void)frame;
    (void)root;
    (void)outputIndex;
    // ReleaseControllerBindings leaves the playable in place without a controller; there is
    // nothing to bind then.
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetController() == nullptr)
        return;
    if (m_ActivePlayable == nullptr)
        return;
    auto* active = static_cast<AnimationPlayable*>(m_ActivePlayable);
    if (active->NeedsRebind())
    {
        // The tree stays as it is (this runs inside the director's phase): only the bindings
        // are built anew for it.
        WriteDefaultValues();
        // The defaults are written back before this line destroys them with the bindings.
        // BuildGenericBindings then reads the hierarchy for its new defaults, so without that step
        // the last animated pose would become the resting one.
        ClearGenericBindings();
        BuildGenericBindings();
        CollectMaterialBindingRenderers();
    }
    else if (!IsBound())
    {
        WriteDefaultValues();
        Rebind();
    }
    BindTreeToContext();
}

// ---------------------------------------------------------------------------- [script operations]

int32_t Animator::StringToHash(const char* text)
{
    if (text == nullptr)
        return 0;
    // The CRC-32 of the bytes without the closing zero, as a signed number, so a hash may be
    // negative.
    return static_cast<int32_t>(Crc32End(Crc32Update(Crc32Begin(), text, std::strlen(text))));
}

void Animator::CollectControllerPlayables()
{
    // Fills the list when it is empty, as after ForgetTreeWalks; otherwise the last walk stands.
    if (m_ControllerOutputs.empty() && m_ActivePlayable != nullptr)
        GatherTree(*static_cast<AnimationPlayable*>(m_ActivePlayable));
}

void Animator::Play(int32_t stateHash, int32_t layer, float normalizedTime)
{
    if (static_cast<RuntimeAnimatorController*>(m_Controller) == nullptr || m_ControllerPlayable == nullptr)
        return;
    CollectControllerPlayables();
    // The request goes to every controller in the tree, while GetCurrentAnimatorStateInfo below
    // asks the first one.
    for (AnimatorControllerPlayable* playable : m_ControllerOutputs)
        playable->GotoState(layer, static_cast<uint32_t>(stateHash), normalizedTime, 0.0f, 0.0f);
}

AnimatorStateRecord Animator::GetCurrentAnimatorStateInfo(int32_t layer)
{
    // Stays all zero when there is no tree, no controller in it or no state info for the layer.
    AnimatorStateRecord record{};
    if (m_ActivePlayable == nullptr)
        return record;
    CollectControllerPlayables();
    if (m_ControllerOutputs.empty())
        return record;
    AnimationStateInfo info{};
    if (!m_ControllerOutputs[0]->GetStateInfo(layer, 0, &info))
        return record;
    return ToStateRecord(info);
}

void Animator::Update(float deltaTime)
{
    if (!EnsureBound())
        return;
    // A private graph whose clock goes from 0 to deltaTime gives the pass exactly this delta:
    // Update(0.5) yields 0.5 - 0. Forced and running both passes, it also works on a disabled
    // animator and takes deltaTime even in unscaled mode. The director's own graph does not
    // advance.
    DirectorGraph graph;
    graph.frameData.frameID = 1;
    graph.frameData.previousTime = 0.0;
    graph.frameData.time = deltaTime;
    dynamic_array<DirectorBinding> bindings(kMemTempAlloc);
    bindings.push_back(DirectorBinding{&graph, this, 0, m_ActivePlayable, 0});
    UpdateAnimators(bindings, true, true, true);
}

// The whole body of a setter: the given code without a tree, else the root's answer. The cast
// holds because m_ActivePlayable is set to the controller playable or to a root
// AttachActivePlayable has checked.
#define OLVEX_ANIMATOR_PARAMETER(call, none)                                   \
    if (m_ActivePlayable == nullptr)                                           \
        return none;                                                           \
    return static_cast<AnimationPlayable*>(m_ActivePlayable)->call;

int32_t Animator::SetTrigger(int32_t id) { OLVEX_ANIMATOR_PARAMETER(SetTrigger(static_cast<uint32_t>(id)), kParameterNotReady) }
int32_t Animator::ResetTrigger(int32_t id) { OLVEX_ANIMATOR_PARAMETER(ResetTrigger(static_cast<uint32_t>(id)), kParameterNotReady) }
int32_t Animator::SetBool(int32_t id, bool value) { OLVEX_ANIMATOR_PARAMETER(SetBool(static_cast<uint32_t>(id), value), kParameterNotReady) }
int32_t Animator::SetFloat(int32_t id, float value) { OLVEX_ANIMATOR_PARAMETER(SetFloat(static_cast<uint32_t>(id), value), kParameterNotReady) }
int32_t Animator::SetInteger(int32_t id, int32_t value) { OLVEX_ANIMATOR_PARAMETER(SetInteger(static_cast<uint32_t>(id), value), kParameterNotReady) }
#undef OLVEX_ANIMATOR_PARAMETER

bool Animator::GetBool(int32_t id)
{
    bool value = false;
    // Without a tree the answer is false; the two getters below give 0 likewise.
    if (m_ActivePlayable != nullptr)
        static_cast<AnimationPlayable*>(m_ActivePlayable)->GetBool(static_cast<uint32_t>(id), &value);
    return value;
}

float Animator::GetFloat(int32_t id)
{
    float value = 0.0f;
    if (m_ActivePlayable != nullptr)
        static_cast<AnimationPlayable*>(m_ActivePlayable)->GetFloat(static_cast<uint32_t>(id), &value);
    return value;
}

int32_t Animator::GetInteger(int32_t id)
{
    int32_t value = 0;
    if (m_ActivePlayable != nullptr)
        static_cast<AnimationPlayable*>(m_ActivePlayable)->GetInteger(static_cast<uint32_t>(id), &value);
    return value;
}

// ------------------------------------------------------------------------------------- [binding]

Avatar* Animator::GetAvatar() const
{
    return m_Avatar;
}

const Object* Animator::GetAvatarObject() const
{
    return GetAvatar();
}

const AvatarConstant* Animator::GetAvatarConstant()
{
    // Binds on demand. Callers get null when that fails, and also when the constant is the
    // root-only one made for an animator without an avatar.
    if (!m_Initialised)
        Rebind();
    return m_Initialised && !m_OwnsAvatarConstant ? m_AvatarConstant : nullptr;
}

bool Animator::IsHumanAvatar() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->GetConstant() != nullptr && movanto::IsHuman(*avatar->GetConstant());
}

Transform* Animator::GetAvatarRoot() const
{
    Transform* own = OwnTransform(*this);
    const Avatar* avatar = GetAvatar();
    // Each missing piece, and a search that finds nothing, falls back to the own transform, so
    // null means there is no own transform.
    if (own == nullptr || avatar == nullptr || avatar->GetConstant() == nullptr)
        return own;
    const AvatarConstant& constant = *avatar->GetConstant();
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    if (skeleton == nullptr)
        return own;
    Transform* found = movanto::FindAvatarRoot(*skeleton, constant.m_NodeIds.Get(), constant.m_NodeIdCount, *own,
                                               !m_HasTransformHierarchy);
    return found != nullptr ? found : own;
}

void Animator::Rebind()
{
    GameObject* go = GetGameObjectPtr();
    // An inactive object keeps whatever it has; nothing is cleared or built.
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    ClearBindings();
    Avatar* avatar = GetAvatar();
    if (avatar != nullptr && avatar->GetConstant() != nullptr)
        LinkOneWay(avatar->Users(), m_AvatarLink);
    // Each step needs the one before: CreateGenericBindings asks for m_Initialised, the avatar
    // constant and the transform bindings made here, and SetupControllerPlayable hands the tree
    // the output made there.
    CreateAvatarEvaluation(avatar != nullptr ? avatar->GetConstant() : nullptr);
    BuildGenericBindings();
    SetupControllerPlayable();
    CollectMaterialBindingRenderers();
}

bool Animator::EnsureBound()
{
    // Rebind can end without bindings, on an inactive object or with neither controller nor tree,
    // so callers must look at the result.
    if (!m_Initialised || m_Bindings == nullptr)
        Rebind();
    return IsBound();
}

void Animator::ClearBindings()
{
    Object::InvokeEventListeners(this, 3);
    // Pending jobs may still use the buffers freed below, so this wait must stay in front.
    if (HasJobScheduler())
        WaitForJobGroup(m_PendingJobs);
    DestroyAvatarEvaluation();
    ClearGenericBindings();
    ReleaseControllerBindings();
    ClearLinks(m_ClipUsers);
    UnlinkOneWay(m_AvatarLink);
    if (!IsAddedToManager())
        Stop();
}

void Animator::ReleaseControllerBindings()
{
    if (m_ControllerPlayable != nullptr)
    {
        ReleaseTree(m_ControllerPlayable);
        m_ControllerPlayable->DestroyStateMachineBehaviours();
        // The playable is kept empty for the next SetupControllerPlayable rather than destroyed.
        m_ControllerPlayable->SetController(nullptr);
    }
    else if (m_ActivePlayable != nullptr)
    {
        ReleaseTree(static_cast<AnimationPlayable*>(m_ActivePlayable));
    }
    m_ControllerOutputs.clear();
    m_Events.clear();
    ForgetTreeWalks();
    UnlinkOneWay(m_ControllerLink);
}

void Animator::CreateAvatarEvaluation(const AvatarConstant* avatar)
{
    if (avatar == nullptr)
    {
        // No skeleton, no human: the root alone.
        auto* made = static_cast<AvatarConstant*>(memory::AllocateZeroed(m_Allocator, sizeof(AvatarConstant), 16));
        // The memory is zeroed and 0 would name the first bone, so the absence of a root motion
        // bone has to be written.
        made->m_RootMotionBoneIndex = -1;
        made->m_RootMotionBoneTransform = XFormIdentity();
        avatar = made;
        m_OwnsAvatarConstant = true;
    }
    m_AvatarConstant = avatar;
    m_Input = CreateAvatarInput(m_Allocator);
    m_RootRecord = CreateAvatarMemory(*avatar, m_Allocator);
    // Copies of two flags of the record. SetRootFirstEval and ForgetGlobalSkeletonPose test the
    // copies and change both sides, so neither side may be written alone.
    m_RootFirstEval = m_RootRecord->m_FirstEval != 0;
    m_RootPoseGlobal = m_RootRecord->m_SkeletonPoseOutputReady != 0;
    m_Scratch = CreateAvatarWorkspace(*avatar, m_Allocator);
    if (Transform* root = GetAvatarRoot())
    {
        // A humanoid's bones are found by their paths below the avatar root.
        // Without a hierarchy, the root's children named in the avatar's node list show their
        // nodes' places.
        const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
        // A generic avatar with a hierarchy gets no transform bindings here; its curves reach the
        // transforms through m_Bindings.
        if (m_HasTransformHierarchy && IsHuman(*avatar) && skeleton != nullptr)
            m_TransformBindings = TransformBindingSet::CreateWithHierarchy(*avatar, *root, m_Allocator);
        else if (!m_HasTransformHierarchy && skeleton != nullptr)
            m_TransformBindings = TransformBindingSet::CreateExposed(*avatar, *root, m_Allocator);
        Vector3f position;
        Quaternionf rotation;
        root->GetWorldPositionAndRotation(position, rotation);
        const Matrix3x3f scale = root->GetWorldScaleMatrix();
        // The record starts where the avatar root stands, since root motion adds its steps to this
        // place. Of the world scale the diagonal alone is kept, so skew is dropped.
        m_RootRecord->m_AvatarX.t = ToFloat4(position, 0.0f);
        m_RootRecord->m_AvatarX.q = ToFloat4(rotation);
        m_RootRecord->m_AvatarX.s = float4{scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2), 1.0f};
    }
    m_PassFlags = AnimatorPassFlags{};
    m_Initialised = true;
}

void Animator::DestroyAvatarEvaluation()
{
    // An avatar's constant belongs to the asset; only the one allocated in CreateAvatarEvaluation
    // is freed.
    if (m_OwnsAvatarConstant)
        memory::Release(m_Allocator, const_cast<AvatarConstant*>(m_AvatarConstant));
    m_OwnsAvatarConstant = false;
    m_AvatarConstant = nullptr;
    DestroyAvatarInput(m_Input, m_Allocator);
    m_Input = nullptr;
    DestroyAvatarMemory(m_RootRecord, m_Allocator);
    m_RootRecord = nullptr;
    DestroyAvatarWorkspace(m_Scratch, m_Allocator);
    m_Scratch = nullptr;
    TransformBindingSet::Destroy(m_TransformBindings, m_Allocator);
    m_TransformBindings = nullptr;
    m_Initialised = false;
}

void Animator::BuildGenericBindings()
{
    m_ControllerClips.clear();
    RuntimeAnimatorController* controller = m_Controller;
    // The clips come from the active tree when there is one, else from the controller's own list.
    // CreateGenericBindings looks through them for root motion.
    if (m_ActivePlayable != nullptr)
        static_cast<AnimationPlayable*>(m_ActivePlayable)->CollectClips(m_ControllerClips);
    else if (controller != nullptr)
        for (const PPtr<AnimationClip>& clip : controller->AnimationClips())
            m_ControllerClips.push_back(clip);
    if (controller == nullptr)
    {
        // Without a controller, the clips of the tree it plays make the constant.
        if (m_ActivePlayable == nullptr)
            return;
        DestroyGenericBindings();
        std::vector<AnimationClip*> clips(m_ControllerClips.begin(), m_ControllerClips.end());
        m_ClipsConstant = BuildBindingConstantFromClips(clips, 0, m_BindingAllocator);
        // Linked after DestroyGenericBindings, which clears m_ClipUsers, so that the release of a
        // clip finds this animator.
        LinkToClips();
        CreateGenericBindings(m_ClipsConstant->binding, m_ClipsConstant->clipSet);
        UpdateControllerContext();
        return;
    }
    // A controller with layers but no constants yet is built on first use.
    if (!controller->IsBuilt() && controller->GetBindingConstant() == nullptr && !controller->Layers().empty())
        controller->Build();
    // Leaving here keeps m_Bindings null after a Rebind, and EnsureBound tries again on its next
    // call.
    if (controller->GetBindingConstant() == nullptr || controller->GetConstant() == nullptr)
        return;
    DestroyGenericBindings();
    LinkToController(*controller);
    CreateGenericBindings(*controller->GetBindingConstant(), controller->GetBindings());
    UpdateControllerContext();
}

void Animator::CreateGenericBindings(const ControllerBindingConstant& constant, const ClipBindingSet* clipSet)
{
    Transform* root = OwnTransform(*this);
    if (root == nullptr || !m_Initialised)
        return;
    m_BindingConstant = &constant.generic;
    m_ClipBindings = clipSet;
    const Skeleton* skeleton = m_AvatarConstant->m_AvatarSkeleton.Get();
    // Here the bones are not transforms: the curves go into skeleton nodes, which needs both a
    // skeleton and the exposed bindings.
    const bool optimized = !m_HasTransformHierarchy && skeleton != nullptr && m_TransformBindings != nullptr;
    m_Bindings = optimized ? GenericBindingSet::CreateOptimized(constant.generic, *root, *m_AvatarConstant, *m_TransformBindings,
                                                                m_AllowConstantClipSamplingOptimization, m_BindingAllocator)
                           : GenericBindingSet::CreateWithHierarchy(constant.generic, *root, m_AvatarConstant,
                                                                    m_AllowConstantClipSamplingOptimization, m_BindingAllocator);
    bool motion = false;
    for (AnimationClip* clip : m_ControllerClips)
        if (const ClipMotionConstant* data = ClipMovantoData(clip))
            motion = motion || HasMotionCurves(*data);
    const bool human = IsHuman(*m_AvatarConstant);
    // Humans and avatars with a root motion bone count as moving even when no clip has motion
    // curves.
    motion = motion || human || m_AvatarConstant->m_RootMotionBoneIndex >= 0;
    const ValueArrayConstant& values = *constant.values;
    m_Output = CreatePlayableEvaluationOutput(values, motion, human, false, m_BindingAllocator);
    m_HumanEvaluation = human;
    if (human || optimized)
    {
        // The avatar steps read the playables' output through their own record, with the
        // avatar skeleton's pose the human result or the curves are written into.
        m_AvatarOutput = static_cast<AvatarOutput*>(memory::AllocateZeroed(m_BindingAllocator, sizeof(AvatarOutput), 16));
        // Borrowed pointers: these buffers belong to m_Output. The skeleton pose is this record's
        // own, and DestroyGenericBindings frees it apart.
        m_AvatarOutput->m_Values = m_Output->m_Values;
        m_AvatarOutput->m_ValuesMask = m_Output->m_ValuesMask;
        m_AvatarOutput->m_Motion = m_Output->m_Motion;
        m_AvatarOutput->m_HumanPose = m_Output->m_HumanPose;
        m_AvatarOutput->m_HumanPoseBase = m_Output->m_HumanPoseBase;
        if (const Skeleton* skeleton = m_AvatarConstant->m_AvatarSkeleton.Get())
        {
            m_AvatarOutput->m_SkeletonPose = CreateSkeletonPose(skeleton, m_BindingAllocator);
            if (const SkeletonPose* reference = m_AvatarConstant->m_AvatarSkeletonPose.Get())
                CopySkeletonPose(*reference, *m_AvatarOutput->m_SkeletonPose);
        }
    }
    m_Defaults = CreateValueArray(values, m_BindingAllocator);
    // Without a hierarchy the skeleton's default pose is what nothing animated keeps.
    const SkeletonPose* defaultPose = m_AvatarConstant->m_DefaultPose.Get() != nullptr ? m_AvatarConstant->m_DefaultPose.Get()
                                                                                        : m_AvatarConstant->m_AvatarSkeletonPose.Get();
    if (optimized && defaultPose != nullptr && skeleton != nullptr && defaultPose->m_Count == skeleton->m_Count)
        SkeletonPoseToValues(*skeleton, *defaultPose, m_Bindings->nodeValues, *m_Defaults);

    // The values the hierarchy holds now are what nothing animated keeps.
    uint32_t running[3] = {};
    for (size_t i = 0; i < m_Bindings->transformBindingCount; ++i)
    {
        const BoundValueSlot& binding = m_Bindings->transformBindings[i];
        if (binding.kind < kTransformPosition || binding.kind > kTransformScale)
            continue;
        // Counted before the null test: a binding without a transform still has its place, and
        // skipping it would shift all later values. Positions, rotations and scales count apart,
        // so the bindings position, rotation, position get the indices 0, 0 and 1.
        const uint32_t index = running[binding.kind - 1]++;
        const auto* transform = static_cast<const Transform*>(binding.target);
        if (transform == nullptr)
            continue;
        if (binding.kind == kTransformPosition && index < m_Defaults->m_PositionCount)
            m_Defaults->m_PositionValues[index] = ToFloat4(transform->GetLocalPosition(), 0.0f);
        else if (binding.kind == kTransformRotation && index < m_Defaults->m_QuaternionCount)
            m_Defaults->m_QuaternionValues[index] = ToFloat4(transform->GetLocalRotation());
        else if (binding.kind == kTransformScale && index < m_Defaults->m_ScaleCount)
            m_Defaults->m_ScaleValues[index] = ToFloat4(transform->GetLocalScale(), 1.0f);
    }
    // A rotation left at zero, for want of a transform or node, is no rotation at all; w = 1 makes
    // it the identity.
    for (uint32_t i = 0; i < m_Defaults->m_QuaternionCount; ++i)
        if (m_Defaults->m_QuaternionValues[i].x == 0.0f && m_Defaults->m_QuaternionValues[i].y == 0.0f &&
            m_Defaults->m_QuaternionValues[i].z == 0.0f && m_Defaults->m_QuaternionValues[i].w == 0.0f)
            m_Defaults->m_QuaternionValues[i].w = 1.0f;
    for (size_t i = 0; i < m_Bindings->floatCount && i < m_Defaults->m_FloatCount; ++i)
        if (m_Bindings->floatSlots[i].kind != kBoundNone)
            m_Defaults->m_FloatValues[static_cast<uint32_t>(i)] = m_Bindings->floatSlots[i].GetFloat();
    // The output starts as the defaults, so a write before the first evaluation puts back what was
    // found.
    CopyValueArray(*m_Defaults, *m_Output->m_Values);

    m_EvaluationConstant = AnimationEvaluationConstant{};
    // These point into buffers of this binding; DestroyGenericBindings empties the constant when
    // it frees them.
    m_EvaluationConstant.values = &values;
    m_EvaluationConstant.defaults = m_Defaults;
    m_EvaluationConstant.avatar = m_AvatarConstant;
    m_EvaluationConstant.hasRootMotion = motion;
    m_EvaluationConstant.isHuman = human;
    m_EvaluationInput = AnimationEvaluationInput{};
    m_EvaluationInput.avatarInput = m_Input;
}

void Animator::DestroyGenericBindings()
{
    GenericBindingSet::Destroy(m_Bindings, m_BindingAllocator);
    m_Bindings = nullptr;
    if (m_AvatarOutput != nullptr)
    {
        // The pose goes before the record that holds its pointer; the record's other pointers
        // belong to m_Output and go with it.
        DestroySkeletonPose(m_AvatarOutput->m_SkeletonPose, m_BindingAllocator);
        memory::Release(m_BindingAllocator, m_AvatarOutput);
        m_AvatarOutput = nullptr;
    }
    m_HumanEvaluation = false;
    DestroyPlayableEvaluationOutput(m_Output, m_BindingAllocator);
    m_Output = nullptr;
    DestroyValueArray(m_Defaults, m_BindingAllocator);
    m_Defaults = nullptr;
    // Both may point into m_ClipsConstant, which is freed next.
    m_BindingConstant = nullptr;
    m_ClipBindings = nullptr;
    DestroyBindingConstant(m_ClipsConstant, m_BindingAllocator);
    m_ClipsConstant = nullptr;
    ClearLinks(m_ClipUsers);
    m_EvaluationConstant = AnimationEvaluationConstant{};
    // The next BindTreeIfChanged then binds even an unchanged tree, since its output will be a new
    // one.
    m_BoundRoot = nullptr;
}

void Animator::ClearGenericBindings()
{
    m_ControllerClips.clear();
    DestroyGenericBindings();
    // With no bindings left this empties the context, which pointed at the clip bindings just
    // given up.
    UpdateControllerContext();
}

void Animator::SetupControllerPlayable()
{
    if (RuntimeAnimatorController* controller = m_Controller)
    {
        // Made once and reused, since ReleaseControllerBindings empties it without destroying it.
        if (m_ControllerPlayable == nullptr)
            m_ControllerPlayable = AnimationPlayable::Create<AnimatorControllerPlayable>(m_Allocator);
        LinkToController(*controller);
        m_ControllerPlayable->SetController(controller);
        m_ControllerPlayable->CreateStateMachineBehaviours(this);
        // What was gathered from the tree said nothing of these behaviours.
        ForgetTreeWalks();
        if (IsAddedToManager())
            DirectorPlayer::Play(m_ControllerPlayable, nullptr);
        // Without a controller m_ActivePlayable stays as it is, so a tree attached by other code
        // is kept and bound below.
        m_ActivePlayable = m_ControllerPlayable;
    }
    UpdateControllerContext();
    if (m_ActivePlayable != nullptr)
        BindTreeToContext();
}

void Animator::UpdateControllerContext()
{
    m_ControllerContext = AnimationBindingContext{};
    m_BoundRoot = nullptr;
    if (m_Bindings == nullptr)
        return;
    m_ControllerContext.clipBindings = m_ClipBindings;
    m_ControllerContext.useStoredCounts = true;
    m_ControllerContext.constant = &m_EvaluationConstant;
}

void Animator::BindTreeToContext()
{
    if (m_ActivePlayable == nullptr || m_Bindings == nullptr || m_Output == nullptr)
        return;
    auto* root = static_cast<AnimationPlayable*>(m_ActivePlayable);
    // Playables the state machines made since the last frame get their evaluation memory here;
    // those already allocated keep theirs.
    AllocateTree(root, m_ControllerContext);
    root->BindOutput(m_ControllerContext, *m_Output);
    // BindTreeIfChanged compares the tree with this pair, so both are noted right after a full
    // bind.
    m_BoundRoot = root;
    m_BoundStamp = root->TreeStamp();
}

void Animator::BindTreeIfChanged()
{
    // Allocation and binding touch only playables that are new since the last bind, and every
    // new playable renews the stamp of the tree it joins.
    if (m_ActivePlayable != nullptr && m_ActivePlayable == m_BoundRoot && m_ActivePlayable->TreeStamp() == m_BoundStamp)
        return;
    BindTreeToContext();
}

void Animator::ForgetTreeWalks()
{
    // Call this whenever playables are freed or their behaviours change: the lists hold bare
    // pointers into the tree, and the stamp is not relied on for behaviours.
    m_BoundRoot = nullptr;
    m_GatheredRoot = nullptr;
    m_ControllerOutputs.clear();
    m_EventSources.clear();
}

void Animator::GatherTree(AnimationPlayable& root)
{
    // The same root with the same stamp has the same playables, so the last walk still holds.
    if (m_GatheredRoot == &root && m_GatheredStamp == root.TreeStamp())
        return;
    m_ControllerOutputs.clear();
    root.CollectControllerPlayables(m_ControllerOutputs);
    // Behaviours come and go only with the Animator's own calls, which forget what was gathered.
    m_TreeHasBehaviours = false;
    for (const AnimatorControllerPlayable* playable : m_ControllerOutputs)
        m_TreeHasBehaviours = m_TreeHasBehaviours || playable->HasStateMachineBehaviours();
    // Of the library's kinds only clip playables report events; a tree with another kind is
    // asked every frame.
    m_EventSources.clear();
    m_TreeHasOtherKinds = false;
    dynamic_array<AnimationPlayable*> pending(kMemAnimation);
    pending.push_back(&root);
    while (!pending.empty())
    {
        AnimationPlayable* playable = pending[pending.size() - 1];
        pending.pop_back();
        // Exact types are compared, so a class derived from a clip playable counts as another kind
        // and keeps the tree being asked.
        const std::type_info& kind = typeid(*playable);
        if (kind == typeid(AnimationClipPlayable))
            m_EventSources.push_back(static_cast<AnimationClipPlayable*>(playable));
        else if (kind != typeid(AnimationPlayable) && kind != typeid(AnimationMixerPlayable) &&
                 kind != typeid(AnimationLayerMixerPlayable) && kind != typeid(AnimationPosePlayable) &&
                 kind != typeid(AnimatorControllerPlayable))
            m_TreeHasOtherKinds = true;
        for (int32_t i = 0; i < playable->InputCount(); ++i)
            if (AnimationPlayable* input = playable->GetAnimationInput(i))
                pending.push_back(input);
    }
    m_GatheredRoot = &root;
    m_GatheredStamp = root.TreeStamp();
}

bool Animator::TreeMayReportEvents() const
{
    // False spares RunStateJob a walk over the whole tree for events. When in doubt the answer
    // must be true, or events are lost.
    if (m_TreeHasOtherKinds)
        return true;
    for (const AnimationClipPlayable* source : m_EventSources)
        if (source->Clip() != nullptr && source->Clip()->HasEvents())
            return true;
    return false;
}

void Animator::WriteDefaultValues()
{
    if (m_Bindings == nullptr || m_Defaults == nullptr)
        return;
    // Puts back what the hierarchy held when it was bound, so that the next binding does not take
    // an animated pose for the defaults.
    m_Bindings->WriteFloatValues(*m_Defaults);
    m_Bindings->WriteObjectValues(*m_Defaults);
    m_Bindings->WriteTransformValues(*m_Defaults, nullptr);
}

void Animator::CollectWrittenTransforms(dynamic_array<Transform*>& out) const
{
    if (m_Bindings == nullptr)
        return;
    // Must list every transform RunWriteJob can write: one left out could be written by two
    // parallel groups at once. Node 0 of the skeleton is skipped below because it is the root,
    // which the bone write leaves to root motion.
    for (size_t i = 0; i < m_Bindings->transformBindingCount; ++i)
        if (m_Bindings->transformBindings[i].target != nullptr)
            out.push_back(static_cast<Transform*>(m_Bindings->transformBindings[i].target));
    if (m_TransformBindings != nullptr)
        for (uint32_t i = 1; i < m_TransformBindings->nodeCount; ++i)
            if (m_TransformBindings->transforms[i] != nullptr)
                out.push_back(m_TransformBindings->transforms[i]);
}

// -------------------------------------------------------------------------------------- [passes]

void Animator::PrepareAnimatorsPass(dynamic_array<DirectorBinding>& bindings)
{
    UpdateAnimators(bindings, true, false, false);
}

void Animator::PrepareAndUpdateAnimators(dynamic_array<DirectorBinding>& bindings)
{
    // When every prepare is the bound animator's own controller playable alone (a tree only its
    // root prepares, unchanged since its last walk), a prepare touches nothing but its own tree:
    // each animator's frame may then follow its own prepare, no other animator can tell.
    bool each = true;
    for (const DirectorBinding& binding : bindings)
    {
        const auto* animator = static_cast<const Animator*>(binding.player);
        const Playable* root = binding.root;
        // One binding that fails a test sends the whole batch the plain way. The two stamps must
        // equal those noted at the walk, which shows that nothing has changed since.
        if (!binding.onlyRootPrepares || root == nullptr || root != animator->m_ControllerPlayable ||
            root != animator->m_ActivePlayable || root->TreeStamp() != binding.walkedStamp ||
            root->PlayStamp() != binding.walkedPlayStamp || !animator->IsBound())
        {
            each = false;
            break;
        }
    }
    if (!each)
        for (DirectorBinding& binding : bindings)
            DirectorManager::PrepareBinding(binding);
    // With each set, UpdateAnimators prepares the bindings one by one, so preparing them here too
    // would do it twice.
    UpdateAnimators(bindings, true, false, false, each);
}

void Animator::EvaluateAnimatorsPass(dynamic_array<DirectorBinding>& bindings)
{
    UpdateAnimators(bindings, false, true, false);
}

void Animator::PlayTree(Playable* root)
{
    DirectorPlayer::Play(root, nullptr);
}

void Animator::AttachActivePlayable(Playable* root)
{
    if (root == m_ActivePlayable)
        return;
    // Only an animation tree is evaluated here: a tree of script playables is the director's to
    // prepare, and leaves the animator nothing to bind.
    if (root != nullptr && dynamic_cast<AnimationPlayable*>(root) == nullptr)
        root = nullptr;
    // Asked again, since a script tree has just been turned into null.
    if (root == m_ActivePlayable)
        return;
    if (m_ActivePlayable != nullptr && m_ActivePlayable == m_ControllerPlayable)
    {
        // Other code bound its own tree to this player: the controller gives way.
        m_Controller = PPtr<RuntimeAnimatorController>();
        ClearBindings();
    }
    // After a ClearBindings above, the next EnsureBound builds the bindings for this tree.
    m_ActivePlayable = root;
}

void Animator::SetFrameDeltaTime(float seconds)
{
    m_DeltaTime = seconds;
    if (m_Input != nullptr)
    {
        m_Input->m_DeltaTime = seconds;
        m_Input->m_LinearVelocityBlending = m_LinearVelocityBlending ? 1 : 0;
    }
}

void Animator::StepControllerOnMainThread(float seconds)
{
    if (m_ControllerPlayable == nullptr)
        return;
    if (ControllerMemory* memory = m_ControllerPlayable->Memory())
        if (memory->m_FirstEval == 0 && (seconds != 0.0f || !GetEnabled()))
            memory->m_FirstEval = 1;
    // The step may add playables to the tree, which need evaluation memory and outputs before the
    // state job evaluates them.
    StepStateMachine(*m_ControllerPlayable, seconds);
    BindTreeIfChanged();
}

void Animator::UpdateAnimators(dynamic_array<DirectorBinding>& bindings, bool runPrepare, bool runEvaluate, bool forced,
                               bool prepareEach)
{
    float passDelta = 0.0f;
    if (!bindings.empty())
    {
        // The first binding's graph gives the delta for the whole pass: a frame at 2.5 after 2.0
        // gives 0.5. An empty pass gets 0.
        const PlayableFrameData& frame = bindings[0].graph->frameData;
        passDelta = static_cast<float>(frame.time - frame.previousTime);
    }
    const float unscaledDelta = TimeManagerDelta(true);

    if (runPrepare)
    {
        dynamic_array<Animator*> active(kMemTempAlloc);
        // The animator of the binding when it takes part in the pass.
        auto accept = [forced](DirectorBinding& binding) -> Animator* {
            // The tree is attached first, so that EnsureBound builds for the right one. An
            // invisible animator that culls completely is left out, unless its first evaluation is
            // still due.
            auto* animator = static_cast<Animator*>(binding.player);
            animator->AttachActivePlayable(binding.root);
            if ((animator->GetEnabled() || forced) && animator->EnsureBound() &&
                (animator->m_CullingMode != kAnimatorCullCompletely || animator->m_RootFirstEval || animator->m_IsVisible))
                return animator;
            return nullptr;
        };
        auto setUp = [forced, unscaledDelta, passDelta](Animator* animator) {
            animator->SetFrameDeltaTime(animator->m_UpdateMode == kAnimatorUnscaledTime && !forced ? unscaledDelta : passDelta);
            // Jobs still pending may read the pose reset below, so they are waited for first.
            if (HasJobScheduler())
                WaitForJobGroup(animator->m_PendingJobs);
            animator->ForgetGlobalSkeletonPose();
            // No director prepare comes before a forced update, so the state machine is stepped
            // here; otherwise a changed tree is bound and nothing more.
            if (forced)
                animator->StepControllerOnMainThread(animator->m_DeltaTime);
            else
                animator->BindTreeIfChanged();
        };
        if (prepareEach)
        {
            // One visit per animator: its tree is still in the cache from its prepare.
            for (size_t i = 0; i < bindings.size(); ++i)
            {
                DirectorBinding& binding = bindings[i];
                if (i + 1 < bindings.size())
                    PrefetchAnimator(static_cast<const Animator*>(bindings[i + 1].player));
                // Prepare, accept, set up and evaluate follow one another for a single animator,
                // on this thread; PrepareAndUpdateAnimators has checked that the others cannot
                // tell.
                DirectorManager::PrepareBinding(binding);
                if (Animator* animator = accept(binding))
                {
                    active.push_back(animator);
                    setUp(animator);
                    animator->RunStateJob();
                }
            }
        }
        else
        {
            for (DirectorBinding& binding : bindings)
                if (Animator* animator = accept(binding))
                    active.push_back(animator);
            for (Animator* animator : active)
                setUp(animator);
            RunBatch(active, &Animator::UpdateStateAndRootMotionJob);
        }
        {
            // The list holds bare pointers, so scripts must not destroy an object outright while
            // it is walked.
            ImmediateDestroyGuard guard;
            for (Animator* animator : active)
            {
                // Asked before each call, since the events of one animator may unbind it or
                // another.
                if (animator->IsBound())
                    animator->FireAnimationEvents();
                if (animator->IsBound())
                    animator->SendStateMachineCallbacks(kStateEnter | kStateExit | kStateUpdate);
            }
        }
        for (Animator* animator : active)
        {
            if (!animator->IsBound())
                continue;
            // Comes after the events and state callbacks of all animators, so scripts see the
            // objects where they stood before this pass moved any of them.
            animator->ApplyRootMotion();
            for (AnimatorControllerPlayable* playable : animator->m_ControllerOutputs)
                AfterRootMotion(*playable);
        }
    }

    if (runEvaluate)
    {
        dynamic_array<Animator*> visible(kMemTempAlloc);
        dynamic_array<Animator*> human(kMemTempAlloc);
        int32_t layerPasses = 0;
        for (DirectorBinding& binding : bindings)
        {
            auto* animator = static_cast<Animator*>(binding.player);
            // Invisible animators write nothing; their state machines may still have run in the
            // prepare pass.
            if (!(animator->GetEnabled() || forced) || !animator->EnsureBound() || !animator->m_IsVisible)
                continue;
            animator->CollectControllerPlayables();
            if (animator->IsHumanAvatar())
            {
                human.push_back(animator);
                animator->m_PassFlags.evaluateFirstPass = true;
                animator->m_PassFlags.runIKPass = true;
            }
            // RunWriteJob clears this flag, so each raise buys one write.
            animator->m_PassFlags.writeTransforms = true;
            visible.push_back(animator);
        }
        // Humanoids first solve their pose, run the IK and write their bones; then, layer by
        // layer, the layers marked for IK get their callbacks and the IK and write jobs again.
        // Layer passes run for humanoids only: as many as the most layers a visible animator has.
        for (size_t i = 0; i < visible.size() && !human.empty(); ++i)
            for (AnimatorControllerPlayable* playable : visible[i]->m_ControllerOutputs)
                layerPasses = std::max(layerPasses, playable->Memory() != nullptr ? LayerCount(*playable) : 0);
        dynamic_array<Animator*> batch(kMemTempAlloc);
        if (!human.empty())
        {
            // Each batch is finished before the next begins: goals are applied to solved poses,
            // and the writes read the bones IK produced. Unbound animators are filtered out again
            // each time.
            RunBatch(BoundAnimators(human, batch), &Animator::EvaluatePoseJob);
            RunBatch(BoundAnimators(human, batch), &Animator::IKPassJob);
            RunWriteBatch(BoundAnimators(human, batch), CachedWriteGroups(kHumanWrites));
        }
        for (int32_t layer = 0; layer < layerPasses && !human.empty(); ++layer)
        {
            for (Animator* animator : human)
            {
                // An IK callback of the layer before may have emptied the list.
                animator->CollectControllerPlayables();
                bool needed = false;
                for (AnimatorControllerPlayable* playable : animator->m_ControllerOutputs)
                    needed = needed || (animator->IsBound() && playable->Memory() != nullptr &&
                                        LayerCount(*playable) > layer && LayerWantsIK(*playable, layer));
                if (needed)
                    animator->SendAnimatorIK(layer);
                // A layer without IK turns the jobs off for this animator, so the bones written
                // before stay.
                animator->m_PassFlags = AnimatorPassFlags{false, needed, needed};
            }
            RunBatch(BoundAnimators(human, batch), &Animator::IKPassJob);
            RunWriteBatch(BoundAnimators(human, batch), CachedWriteGroups(kHumanWrites));
        }
        // Humanoids written above have used up their flag and pass through, so this is where the
        // generic animators are written.
        RunWriteBatch(BoundAnimators(visible, batch), CachedWriteGroups(kVisibleWrites));
        ImmediateDestroyGuard guard;
        for (Animator* animator : visible)
        {
            GameObject* go = animator->GetGameObjectPtr();
            // Writing another animator's values may have switched this object off or unbound it.
            if (go == nullptr || !go->IsActiveInHierarchy() || !animator->IsBound())
                continue;
            animator->WriteFloatsAndFlush();
            // A pass over no time does not use up the first evaluation: a raised flag stays up
            // until time has passed.
            if (animator->m_RootRecord != nullptr)
                animator->SetRootFirstEval(animator->m_RootFirstEval && passDelta == 0.0f);
        }
    }
}

void Animator::WriteFloatsAndFlush()
{
    const ValueArray& values = *m_Output->m_Values;
    m_Bindings->WriteFloatValues(values);
    // A written value may switch the object off and so unbind the animator; m_Output and values
    // are gone then, hence the test before each further step.
    if (IsBound())
        m_Bindings->WriteObjectValues(values);
    if (!IsBound())
        return;
    if (m_HasTransformHierarchy)
    {
        if (Transform* root = OwnTransform(*this))
            root->FlushPendingChanges();
        return;
    }
    if (m_TransformBindings == nullptr || m_TransformBindings->exposedCount == 0 || m_AvatarConstant == nullptr)
        return;
    // BuildOptimizedGlobalPose may put a pose made for this call here, so the release must follow
    // in any case.
    SkeletonPose* temporary = nullptr;
    if (const SkeletonPose* world = BuildOptimizedGlobalPose(temporary))
        m_TransformBindings->WriteExposedTransforms(m_Bindings->exposedScale, *world);
    ReleaseTemporaryPose(temporary);
}

const SkeletonPose* Animator::BuildOptimizedGlobalPose(SkeletonPose*& temporary)
{
    // Without a pose evaluated this frame, the reference pose placed at the root record.
    return GetGlobalSkeletonPose(*this, temporary);
}

// ---------------------------------------------------------------------------------------- [jobs]

void Animator::UpdateStateAndRootMotionJob(void* animator)
{
    static_cast<Animator*>(animator)->RunStateJob();
}

void Animator::WriteTransformsJob(void* animator)
{
    static_cast<Animator*>(animator)->RunWriteJob();
}

void Animator::EvaluatePoseJob(void* animator)
{
    static_cast<Animator*>(animator)->RunPoseJob();
}

void Animator::IKPassJob(void* animator)
{
    static_cast<Animator*>(animator)->RunIKJob();
}

void Animator::ForgetGlobalSkeletonPose()
{
    // A pose made global last frame must not be read as local if no write job runs this frame:
    // readers then get the reference pose.
    if (!m_RootPoseGlobal)
        return;
    if (m_AvatarOutput != nullptr && m_AvatarOutput->m_SkeletonPose != nullptr)
        if (const SkeletonPose* reference = m_AvatarConstant->m_AvatarSkeletonPose.Get())
            CopySkeletonPose(*reference, *m_AvatarOutput->m_SkeletonPose);
    m_RootRecord->m_SkeletonPoseOutputReady = 0;
    m_RootPoseGlobal = false;
}

void Animator::SetRootFirstEval(bool firstEval)
{
    // Written only when it changes: the record's line stays out of the frame otherwise.
    if (firstEval == m_RootFirstEval)
        return;
    m_RootRecord->m_FirstEval = firstEval ? 1 : 0;
    m_RootFirstEval = firstEval;
}

void Animator::RunPoseJob()
{
    if (!HumanEvaluation() || !IsBound())
        return;
    // One layer: the blended pose is solved in place; several: the base pose keeps the layers'
    // goals apart from the pose solved.
    const bool singleLayer = m_ControllerPlayable == nullptr || m_ControllerPlayable->GetController() == nullptr ||
                             m_ControllerPlayable->GetLayerCount() == 1;
    SolveHumanPose(*m_AvatarConstant, *m_Input, *m_AvatarOutput, *m_RootRecord, *m_Scratch, singleLayer);
}

void Animator::RunIKJob()
{
    if (!m_PassFlags.runIKPass || !HumanEvaluation() || !IsBound())
        return;
    // The goals go onto the human pose first, and the result is then turned into the skeleton pose
    // that RunWriteJob reads.
    ApplyHumanGoals(*m_AvatarConstant, *m_AvatarOutput, *m_RootRecord, *m_Scratch, m_PassFlags.evaluateFirstPass);
    if (m_AvatarOutput->m_SkeletonPose != nullptr)
        WriteHumanToSkeleton(*m_AvatarConstant, *m_AvatarOutput, *m_RootRecord, *m_Scratch);
}

void Animator::RunStateJob()
{
    // Zeroed before the early return, so that an animator that cannot evaluate does not repeat the
    // last frame's motion.
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_DeltaRotation = Quaternionf::Identity();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    AnimationPlayable* playable = m_ControllerPlayable != nullptr ? m_ControllerPlayable : static_cast<AnimationPlayable*>(m_ActivePlayable);
    if (playable == nullptr || m_Output == nullptr || !IsBound())
        return;
    ClearOutput(m_EvaluationConstant, *m_Output);
    playable->Evaluate(m_EvaluationConstant, m_EvaluationInput, *m_Output);
    FinishOutput(m_EvaluationConstant, *m_Input, *m_Output);

    // A humanoid's root step: the body and the foot pivot from the pose and the motion.
    const bool human = HumanEvaluation() && m_Output->m_Motion != nullptr;
    if (human)
        IntegrateHumanRootMotion(*m_AvatarConstant, *m_Input, *m_RootRecord, *m_Scratch, *m_AvatarOutput);
    if (m_EvaluationConstant.hasRootMotion && m_Output->m_Motion != nullptr)
    {
        const MotionOutput& motion = *m_Output->m_Motion;
        XForm& avatarX = m_RootRecord->m_AvatarX;
        const Quaternionf rotation = NormalizedOrIdentity(ToQuaternion(avatarX.q));
        // Human motion is scaled by the human's size on top of the avatar's scale. With velocity
        // 2, human scale 0.5, avatar scale 1 and a step of 0.1 seconds, the velocity is 1 and the
        // move 0.1.
        const float h = human ? m_AvatarConstant->m_Human.Get()->m_Scale : 1.0f;
        const Vector3f scale(avatarX.s.x * h, avatarX.s.y * h, avatarX.s.z * h);
        const Vector3f velocity(motion.velocity.x * scale.x, motion.velocity.y * scale.y, motion.velocity.z * scale.z);
        m_Velocity = RotateVector(rotation, velocity);
        m_AngularVelocity = RotateVector(rotation, Vector3f(motion.angularVelocity.x, motion.angularVelocity.y, motion.angularVelocity.z));
        m_DeltaPosition = m_Velocity * motion.deltaTime;
        // The step's turn: the angular velocity (axis times angle per second) over the time step.
        const Vector3f turn(motion.angularVelocity.x * motion.deltaTime, motion.angularVelocity.y * motion.deltaTime,
                            motion.angularVelocity.z * motion.deltaTime);
        // Half the angle goes into the quaternion: a turn of 1.5708 about y gives s = 0.7071 /
        // 1.5708 = 0.4502, so y = 0.7071 and w = 0.7071. With no turn the division is skipped and
        // the identity stands.
        const float angle = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z);
        if (angle > 0.0f)
        {
            const float s = std::sin(angle * 0.5f) / angle;
            m_DeltaRotation = Quaternionf(turn.x * s, turn.y * s, turn.z * s, std::cos(angle * 0.5f));
        }
        // The record moves ahead of the transform. ApplyBuiltinRootMotion sets the transform to
        // this place, and ApplyRootMotion then reads the transform back, so a step nobody applied
        // is dropped.
        avatarX.t = float4{avatarX.t.x + m_DeltaPosition.x, avatarX.t.y + m_DeltaPosition.y, avatarX.t.z + m_DeltaPosition.z, 0.0f};
        // Multiplied from the right, as the turn is given in the avatar's own space.
        avatarX.q = ToFloat4(NormalizedOrIdentity(rotation * m_DeltaRotation));
        if (human)
        {
            // The body and the pivot in world space, from where the avatar now stands.
            const XForm& body = SecondHumanPose(*m_AvatarOutput).m_RootTransform;
            const Vector3f s(avatarX.s.x, avatarX.s.y, avatarX.s.z);
            const Quaternionf moved = NormalizedOrIdentity(ToQuaternion(avatarX.q));
            const Vector3f origin(avatarX.t.x, avatarX.t.y, avatarX.t.z);
            // The pose's lengths are in human units, so they take both the human scale and the
            // avatar's before they are turned into the world.
            m_BodyPosition = origin + RotateVector(moved, ScaleBy(Vector3f(body.t.x * h, body.t.y * h, body.t.z * h), s));
            m_BodyRotation = NormalizedOrIdentity(moved * ToQuaternion(body.q));
            const float4& pivot = m_RootRecord->m_Pivot;
            m_PivotPosition = origin + RotateVector(moved, ScaleBy(Vector3f(pivot.x * h, pivot.y * h, pivot.z * h), s));
        }
    }

    // Gathered after the evaluation, so UpdateAnimators finds the current controllers for its
    // callbacks. Events are collected in this job and fired later by FireAnimationEvents, outside
    // of it.
    GatherTree(*playable);
    if (TreeMayReportEvents())
        playable->CollectAnimationEvents(m_Events, 1.0f);
}

void Animator::RunWriteJob()
{
    if (!m_PassFlags.writeTransforms || m_Output == nullptr || m_Bindings == nullptr)
        return;
    m_PassFlags.writeTransforms = false;
    if (!m_HasTransformHierarchy)
    {
        // The curves go into the skeleton pose (a humanoid's bones keep the human result; a
        // generic skeleton stands at its root record), which becomes global in place for its
        // readers (the skinning jobs, the exposed transforms); the next IK pass or write job
        // rebuilds it.
        const Skeleton* skeleton = m_AvatarConstant != nullptr ? m_AvatarConstant->m_AvatarSkeleton.Get() : nullptr;
        SkeletonPose* pose = m_AvatarOutput != nullptr ? m_AvatarOutput->m_SkeletonPose : nullptr;
        if (pose == nullptr || skeleton == nullptr)
            return;
        const SkeletonPose* defaultPose = m_AvatarConstant->m_DefaultPose.Get() != nullptr ? m_AvatarConstant->m_DefaultPose.Get()
                                                                                            : m_AvatarConstant->m_AvatarSkeletonPose.Get();
        if (m_Bindings->nodeValues != nullptr && defaultPose != nullptr && defaultPose->m_Count == pose->m_Count)
            ValuesToSkeletonPose(pose->m_Count, *defaultPose, *m_Output->m_Values, m_Bindings->nodeValues, *pose,
                                 m_Bindings->nodeMask, HumanEvaluation() ? 1 : 0);
        if (!HumanEvaluation() && pose->m_Count != 0)
            pose->m_Transforms[0] = m_RootRecord->m_AvatarX;
        SkeletonPoseToGlobal(*skeleton, *pose, *pose);
        // The record's flag tells readers that the pose is global now; the copy lets
        // ForgetGlobalSkeletonPose undo it before the next evaluation.
        m_RootRecord->m_SkeletonPoseOutputReady = 1;
        m_RootPoseGlobal = true;
        return;
    }
    // The bones from the human result (node 0 is the root, which root motion places), then the
    // curves of the value array.
    if (m_TransformBindings != nullptr && HumanEvaluation() && m_AvatarOutput->m_SkeletonPose != nullptr)
        m_TransformBindings->WriteSkeletonPose(*m_AvatarOutput->m_SkeletonPose, 1);
    // Written after the bones, so a curve that drives a bone directly wins over the human result.
    m_Bindings->WriteTransformValues(*m_Output->m_Values, OwnTransform(*this));
}

void Animator::FireAnimationEvents()
{
    if (m_Events.empty())
        return;
    if (!m_FireEvents || m_ActivePlayable == nullptr)
    {
        // With firing off or no tree, the events are dropped, not kept for later.
        m_Events.clear();
        return;
    }
    // A callback may re-enter the animator: the entries are walked from a copy.
    dynamic_array<AnimationEventRecord> entries(kMemTempAlloc);
    entries.assign(m_Events.begin(), m_Events.end());
    m_Events.clear();
    dynamic_array<size_t> crossed(kMemTempAlloc);
    for (const AnimationEventRecord& entry : entries)
    {
        if (!IsBound())
            break;
        // Looked up by id, since the clip may have gone after the job noted the event.
        auto* clip = dynamic_cast<AnimationClip*>(FindLoadedObject(entry.clipInstanceID));
        if (clip == nullptr)
            continue;
        const bool backward = entry.speed < 0.0f;
        const AnimatorStateRecord stateInfo = ToStateRecord(entry.state);
        const struct
        {
            int32_t clipInstanceID;
            float weight;
        } clipInfo{entry.clipInstanceID, entry.weight};
        crossed.clear();
        CrossedEvents(clip->Events(), entry.previousTime, entry.time, backward, crossed);
        for (size_t index : crossed)
        {
            // An event method may destroy the clip or unbind this animator.
            auto* alive = dynamic_cast<AnimationClip*>(FindLoadedObject(entry.clipInstanceID));
            // The index is checked against the list as it stands now, which an earlier method may
            // have shortened. The rest of this entry is skipped; later entries still get their
            // turn if the animator is bound.
            if (!IsBound() || alive == nullptr || index >= alive->Events().size())
                break;
            // A copy, so the method may change the clip's events while its own is being handled.
            AnimationEvent event = alive->Events()[index];
            DispatchAnimationEvent(event, *this, nullptr, &stateInfo, &clipInfo);
        }
    }
    m_Events.clear();
}

bool Animator::HasStateMachineBehaviours() const
{
    // The stored answer counts while a walk is remembered; ForgetTreeWalks drops it when
    // behaviours are made or released.
    if (m_GatheredRoot != nullptr)
        return m_TreeHasBehaviours;
    for (const AnimatorControllerPlayable* playable : m_ControllerOutputs)
        if (playable->HasStateMachineBehaviours())
            return true;
    return false;
}

bool Animator::SendStateMachineCallbacks(uint32_t mask)
{
    if (m_ActivePlayable == nullptr)
        return false;
    if (!HasStateMachineBehaviours())
        return false;
    // Walked from a copy: a behaviour may unbind the animator and empty the member list.
    dynamic_array<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    controllers.assign(m_ControllerOutputs.begin(), m_ControllerOutputs.end());
    // Becomes true when a behaviour's message took the step over; ApplyRootMotion then leaves out
    // the built-in motion.
    bool tookOver = false;
    for (AnimatorControllerPlayable* playable : controllers)
    {
        if (playable->Memory() == nullptr || !playable->HasStateMachineBehaviours())
            continue;
        for (int32_t layer = 0; layer < playable->GetLayerCount(); ++layer)
        {
            const StateMachineOutput* output = playable->GetLayerStateMachineOutput(layer);
            if (output == nullptr)
                continue;
            // The state being left (its exit) before the one entered; each message of the mask
            // the state's behaviours want, in the order of the message bits.
            const int32_t slots[2] = {output->m_CurrentStateMask, output->m_NextStateMask};
            for (int slot = 0; slot < 2; ++slot)
            {
                const int32_t wanted = slots[slot];
                if ((wanted & kStateNoMessage) != 0 || (static_cast<uint32_t>(wanted) & mask) == 0)
                    continue;
                AnimationStateInfo info{};
                // Which state's info to ask for. The first slot asks for 2 when its state is being
                // left and for 0, the current state, otherwise; the second asks for 1 during a
                // transition and for 0 otherwise.
                const int32_t which = slot == 0 ? ((wanted & kStateExit) != 0 ? 2 : 0) : (playable->IsInTransition(layer) ? 1 : 0);
                if (!playable->GetStateInfo(layer, which, &info))
                    continue;
                for (uint32_t bit = kStateEnter; bit <= kStateIK; bit <<= 1)
                {
                    if ((mask & bit & static_cast<uint32_t>(wanted)) == 0)
                        continue;
                    // The call stands before ||, so the message is sent even when an earlier one
                    // already took over.
                    tookOver = SendStateMessage(playable->Sender(), info, layer, static_cast<int32_t>(bit)) || tookOver;
                    // Once unbound, the copied controllers may no longer be used, so the walk ends
                    // with what was learned so far.
                    if (!IsBound() || playable->Memory() == nullptr)
                        return tookOver;
                }
            }
        }
    }
    return tookOver;
}

// --------------------------------------------------------------------------------- [root motion]

void Animator::ApplyRootMotion()
{
    GameObject* go = GetGameObjectPtr();
    Transform* root = OwnTransform(*this);
    if (go == nullptr || root == nullptr)
        return;
    // ApplyBuiltinRootMotion does its work only while this is set, which lets a handler call it
    // from inside its own move message.
    m_ApplyingRootMotion = true;
    bool handled = false;
    // A receiver of the message counts as having handled the move, whatever it does with it.
    if (go->HasMessageReceiver(kOnAnimatorMove))
    {
        MessageData data;
        go->DispatchMessage(kOnAnimatorMove, data);
        handled = true;
    }
    bool handledByBehaviours = false;
    // The behaviours get their message even when the object's scripts had theirs; the results are
    // joined afterwards.
    if (IsBound() && HasStateMachineBehaviours())
    {
        ImmediateDestroyGuard guard;
        handledByBehaviours = SendStateMachineCallbacks(kStateMove);
    }
    handled = handled || handledByBehaviours;
    if (!handled && IsBound())
    {
        if (m_ApplyRootMotion)
            ApplyBuiltinRootMotion();
        // Asked again, since the motion's message may have unbound the animator.
        if (IsBound() && m_Bindings->HasRootCurvesToWrite(m_ApplyRootMotion))
            m_Bindings->WriteRootCurves(*m_Output->m_Values, *root, m_ApplyRootMotion);
    }
    // Whoever moved the object, the record takes over the transform's real place, and the next
    // step starts from there.
    if (m_RootRecord != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        root->GetWorldPositionAndRotation(position, rotation);
        m_RootRecord->m_AvatarX.t = ToFloat4(position, 0.0f);
        m_RootRecord->m_AvatarX.q = ToFloat4(rotation);
    }
    m_ApplyingRootMotion = false;
}

void Animator::ApplyBuiltinRootMotion()
{
    GameObject* go = GetGameObjectPtr();
    Transform* root = OwnTransform(*this);
    if (!m_ApplyingRootMotion || go == nullptr || root == nullptr || m_RootRecord == nullptr)
        return;
    const Quaternionf rotation = NormalizedOrIdentity(ToQuaternion(m_RootRecord->m_AvatarX.q));
    // Other components are offered the move first; one that sets handled takes it over and the
    // transform is left to it. Without a motion output the gravity weight is 0.
    AnimatorMoveRecord payload{{m_DeltaPosition.x, m_DeltaPosition.y, m_DeltaPosition.z},
                                {rotation.x, rotation.y, rotation.z, rotation.w},
                                m_Output != nullptr && m_Output->m_Motion != nullptr ? m_Output->m_Motion->gravityWeight : 0.0f,
                                0};
    MessageData data;
    data.type = kMessageDataAnimatorMoveBuiltin;
    data.recordValue = &payload;
    go->DispatchMessage(kOnAnimatorMoveBuiltin, data);
    if (payload.handled != 0)
        return;
    const bool still = m_Velocity.x == 0.0f && m_Velocity.y == 0.0f && m_Velocity.z == 0.0f && m_AngularVelocity.x == 0.0f &&
                       m_AngularVelocity.y == 0.0f && m_AngularVelocity.z == 0.0f;
    // With rectFlag set and no velocity at all, the transform is not written, so a place set by
    // others stays.
    if (m_Bindings != nullptr && m_Bindings->rectFlag && still)
        return;
    const XForm& avatarX = m_RootRecord->m_AvatarX;
    // The record already includes this frame's step from RunStateJob; adding m_DeltaPosition here
    // would move twice.
    root->SetWorldPositionAndRotation(Vector3f(avatarX.t.x, avatarX.t.y, avatarX.t.z), rotation);
}

void Animator::SendAnimatorIK(int32_t layer)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    // Opens IKPose for the handlers; it must be closed again below, or goals could be set outside
    // of the IK pass.
    m_InIKPass = true;
    if (go->HasMessageReceiver(kOnAnimatorIK))
    {
        ImmediateDestroyGuard guard;
        MessageData data;
        data.type = kMessageDataInt;
        data.intValue = layer;
        go->DispatchMessage(kOnAnimatorIK, data);
    }
    if (IsBound() && HasStateMachineBehaviours())
    {
        ImmediateDestroyGuard guard;
        SendStateMachineCallbacks(kStateIK);
    }
    m_InIKPass = false;
}

// ------------------------------------------------------------------------------------------ [IK]

HumanPose* Animator::IKPose(const char* call)
{
    // Every IK getter and setter comes through here. GoalOf passes a null result on, so a call at
    // the wrong time warns, sets nothing and reads zeros or the identity.
    if (!m_InIKPass || !HumanEvaluation() || m_AvatarOutput == nullptr || m_RootRecord == nullptr)
    {
        OLVEX_WARNING_OBJECT(GetInstanceID(), "Animator.%s: IK goals and the look-at are set and read only in OnAnimatorIK "
                                              "(or a state behaviour's OnStateIK) of a humanoid Animator.",
                             call);
        return nullptr;
    }
    return &SecondHumanPose(*m_AvatarOutput);
}

namespace
{
HumanGoal* GoalOf(HumanPose* pose, int32_t goal)
{
    return pose != nullptr && goal >= 0 && goal < kGoalCount ? &pose->m_Goals[goal] : nullptr;
}

// Where the pose's goal space stands in the world: the root record's place, less the pose's own
// root (the body), as the written skeleton places its bones.
XForm GoalFrame(const XForm& avatar, const HumanPose& pose)
{
    // With the avatar at x = 10 and the body root 1 above it, unturned and unscaled, the frame
    // stands at (10, -1, 0), and the world point (10, 0, 0) becomes (0, 1, 0) in goal space.
    return XFormMul(avatar, XFormInverse(pose.m_RootTransform));
}

float4 GoalSpacePoint(const XForm& frame, const Vector3f& world)
{
    return XFormMul(XFormInverse(frame), XForm{float4{world.x, world.y, world.z, 0.0f}, QuatIdentity(), {1, 1, 1, 1}}).t;
}

Vector3f WorldPoint(const XForm& frame, const float4& local)
{
    const float4 world = XFormMul(frame, XForm{local, QuatIdentity(), {1, 1, 1, 1}}).t;
    return Vector3f(world.x, world.y, world.z);
}
} // namespace

void Animator::SetIKGoalPosition(int32_t goal, const Vector3f& position)
{
    HumanPose* pose = IKPose("SetIKPosition");
    if (HumanGoal* g = GoalOf(pose, goal))
        g->m_Transform.t = GoalSpacePoint(GoalFrame(m_RootRecord->m_AvatarX, *pose), position);
}

Vector3f Animator::GetIKGoalPosition(int32_t goal)
{
    HumanPose* pose = IKPose("GetIKPosition");
    const HumanGoal* g = GoalOf(pose, goal);
    return g != nullptr ? WorldPoint(GoalFrame(m_RootRecord->m_AvatarX, *pose), g->m_Transform.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::SetIKGoalRotation(int32_t goal, const Quaternionf& rotation)
{
    HumanPose* pose = IKPose("SetIKRotation");
    // The conjugate is the inverse of a unit rotation: the world rotation is taken into the goal
    // frame, and GetIKGoalRotation multiplies by the same frame to get it back.
    if (HumanGoal* g = GoalOf(pose, goal))
        g->m_Transform.q = QuatNormalize(QuatMul(QuatConj(GoalFrame(m_RootRecord->m_AvatarX, *pose).q), ToFloat4(rotation)));
}

Quaternionf Animator::GetIKGoalRotation(int32_t goal)
{
    HumanPose* pose = IKPose("GetIKRotation");
    const HumanGoal* g = GoalOf(pose, goal);
    return g != nullptr ? ToQuaternion(QuatNormalize(QuatMul(GoalFrame(m_RootRecord->m_AvatarX, *pose).q, g->m_Transform.q)))
                        : Quaternionf::Identity();
}

void Animator::SetIKGoalWeight(int32_t goal, bool rotation, float weight)
{
    // Stored as given, without a clamp to the range 0 to 1.
    if (HumanGoal* g = GoalOf(IKPose(rotation ? "SetIKRotationWeight" : "SetIKPositionWeight"), goal))
        (rotation ? g->m_WeightR : g->m_WeightT) = weight;
}

float Animator::GetIKGoalWeight(int32_t goal, bool rotation)
{
    const HumanGoal* g = GoalOf(IKPose(rotation ? "GetIKRotationWeight" : "GetIKPositionWeight"), goal);
    return g == nullptr ? 0.0f : rotation ? g->m_WeightR : g->m_WeightT;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (HumanPose* pose = IKPose("SetLookAtPosition"))
        pose->m_LookAtPosition = GoalSpacePoint(GoalFrame(m_RootRecord->m_AvatarX, *pose), position);
}

void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp)
{
    // The clamp comes first and unscaled; the three part weights are multiplied by the overall
    // one: weight 0.5 and body 0.4 store 0.2.
    if (HumanPose* pose = IKPose("SetLookAtWeight"))
        pose->m_LookAtWeights = float4{clamp, body * weight, head * weight, eyes * weight};
}

void Animator::OnTransformChanged(int32_t flags)
{
    if (!m_Initialised || m_RootRecord == nullptr)
        return;
    Transform* own = OwnTransform(*this);
    if (own == nullptr)
        return;
    // Flag 1 is a changed position, 2 a rotation and 8 a scale: flags of 9 update position and
    // scale. Following the transform here makes the next root motion step start from where scripts
    // put the object.
    if ((flags & 3) == 3)
    {
        Vector3f position;
        Quaternionf rotation;
        own->GetWorldPositionAndRotation(position, rotation);
        m_RootRecord->m_AvatarX.t = ToFloat4(position, 0.0f);
        m_RootRecord->m_AvatarX.q = ToFloat4(rotation);
    }
    else if ((flags & 1) != 0)
        m_RootRecord->m_AvatarX.t = ToFloat4(own->GetWorldPosition(), 0.0f);
    else if ((flags & 2) != 0)
        m_RootRecord->m_AvatarX.q = ToFloat4(own->GetWorldRotation());
    if ((flags & 8) != 0)
    {
        const Matrix3x3f scale = own->GetWorldScaleMatrix();
        m_RootRecord->m_AvatarX.s = float4{scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2), 1.0f};
    }
}

// ------------------------------------------------------------------------------------- [culling]

void Animator::CollectMaterialBindingRenderers()
{
    // Renderers an earlier binding animated stay listed: their blocks are cleared with the rest.
    if (m_Bindings == nullptr)
        return;
    for (size_t i = 0; i < m_Bindings->floatCount; ++i)
    {
        const BoundValueSlot& slot = m_Bindings->floatSlots[i];
        if (slot.kind != kRendererMaterialBindingType || slot.target == nullptr)
            continue;
        // Ids are kept instead of pointers, as a renderer may be destroyed while it is listed.
        const InstanceID id = slot.target->GetInstanceID();
        if (std::find(m_MaterialBindingRenderers.begin(), m_MaterialBindingRenderers.end(), id) ==
            m_MaterialBindingRenderers.end())
            m_MaterialBindingRenderers.push_back(id);
    }
}

void Animator::ClearMaterialBindingRenderers()
{
    for (InstanceID id : m_MaterialBindingRenderers)
    {
        // A renderer destroyed in the meantime is not found and is passed over; the class test
        // covers the cast.
        Object* object = FindLoadedObject(id);
        if (object != nullptr && IsDerivedFromClassID(object->ClassIDOfInstance(), kClassID_Renderer))
            static_cast<Renderer*>(object)->ClearPropertyBlock();
    }
    m_MaterialBindingRenderers.clear();
}

void Animator::RemoveCullingListeners()
{
    // OnRendererEvent drops a renderer as it is destroyed, so the pointers left in the list are
    // live.
    for (Renderer* renderer : m_CullingRenderers)
        Object::RemoveEventListener(renderer, &AnimatorRendererListener, this);
    m_CullingRenderers.clear();
}

void Animator::SetupCulling()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    // A second call, as after a renderer was added, would otherwise listen twice to the same
    // renderers.
    RemoveCullingListeners();
    if (m_CullingMode == kAnimatorAlwaysAnimate)
    {
        // This mode does not depend on visibility, so no renderer is watched.
        m_IsVisible = true;
        return;
    }
    std::vector<Transform*> pending;
    if (Transform* root = OwnTransform(*this))
        pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        // One renderer per game object is watched. Children are pushed last to first, so they are
        // visited in their order.
        if (GameObject* owner = transform->GetGameObjectPtr())
            if (auto* renderer = static_cast<Renderer*>(owner->FindComponentDerivedFrom(kClassID_Renderer)))
            {
                m_CullingRenderers.push_back(renderer);
                Object::AddEventListener(renderer, &AnimatorRendererListener, this);
            }
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(transform->GetChild(i));
    }
    // Nothing to see means invisible; with renderers, the flag keeps its value until one of them
    // reports.
    if (m_CullingRenderers.empty())
        m_IsVisible = false;
}

void Animator::OnRendererEvent(Renderer* renderer, int kind)
{
    if (kind == kObjectWillBeDestroyed)
    {
        for (size_t i = 0; i < m_CullingRenderers.size(); ++i)
            if (m_CullingRenderers[i] == renderer)
            {
                // The last entry fills the gap, as the order of the list has no meaning.
                m_CullingRenderers[i] = m_CullingRenderers[m_CullingRenderers.size() - 1];
                m_CullingRenderers.pop_back();
                break;
            }
        kind = kObjectBecameInvisible;
    }
    if (kind == kObjectBecameVisible)
        OnVisibilityChanged(true);
    else if (kind == kObjectBecameInvisible)
    {
        bool any = false;
        // The sender is left out whatever it reports itself, so the animator is hidden when no
        // other renderer is visible.
        for (const Renderer* watched : m_CullingRenderers)
            any = any || (watched != renderer && watched->IsVisibleInScene());
        OnVisibilityChanged(any);
    }
}

void Animator::OnVisibilityChanged(bool visible)
{
    const bool wasVisible = m_IsVisible;
    m_IsVisible = visible;
    const float delta = TimeManagerDelta(false);
    // Goes on only when a hidden animator comes into view with time running: it is evaluated at
    // once, instead of showing its old pose until the next pass.
    if (wasVisible || !visible || delta == 0.0f || Graph() == nullptr || !EnsureBound())
        return;
    // Read before the next line raises m_RootFirstEval, or it would be true every time. An
    // animator that went on stepping while hidden needs the evaluate pass alone; one that was
    // culled completely or not yet evaluated needs the prepare pass too.
    const bool force = m_CullingMode == kAnimatorCullCompletely || m_RootFirstEval;
    SetRootFirstEval(true);
    if (m_ControllerPlayable == nullptr)
        return;
    // The graph is moved on first, because UpdateAnimators takes its delta from the graph's frame
    // times.
    Graph()->AdvanceTime(delta, 1.0f);
    dynamic_array<DirectorBinding> bindings(kMemTempAlloc);
    bindings.push_back(DirectorBinding{Graph(), this, 0, m_ControllerPlayable, 0});
    UpdateAnimators(bindings, force, true, true);
}

// --------------------------------------------------------------------------------------- [class]

namespace
{
void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.intValue);
}

void HandleAssetChanged(Object* receiver, int32_t, MessageData&)
{
    // The bindings are only cleared; the next EnsureBound builds them from the changed asset.
    static_cast<Animator*>(receiver)->ClearBindings();
}

void HandleComponentAdded(Object* receiver, int32_t, MessageData& data)
{
    // A new renderer has to be watched too, so the list is built again.
    if (data.objectValue != nullptr && IsDerivedFromClassID(data.objectValue->ClassIDOfInstance(), kClassID_Renderer))
        static_cast<Animator*>(receiver)->SetupCulling();
}

void InitializeAnimatorClass()
{
    // The last argument names the payload the handler reads, so the two must fit: intValue goes
    // with kMessageDataInt, objectValue with a component.
    RegisterMessageHandler(kClassID_Animator, kOnTransformChanged, &HandleTransformChanged, kMessageDataInt);
    RegisterMessageHandler(kClassID_Animator, kOnDidModifyAnimatorController, &HandleAssetChanged, kMessageDataNone);
    RegisterMessageHandler(kClassID_Animator, kOnDidModifyMotion, &HandleAssetChanged, kMessageDataNone);
    RegisterMessageHandler(kClassID_Animator, kOnDidDeleteMotion, &HandleAssetChanged, kMessageDataNone);
    RegisterMessageHandler(kClassID_Animator, kOnDidModifyAvatar, &HandleAssetChanged, kMessageDataNone);
    RegisterMessageHandler(kClassID_Animator, kOnDidAddComponent, &HandleComponentAdded, kClassID_Component);
}
} // namespace

void PublishAnimatorClasses()
{
    // Of the three classes only the Animator registers message handlers, so it alone brings an
    // initialiser.
    PublishClassCallbacks(kClassID_Animator, &ProduceObject<Animator>, sizeof(Animator), &InitializeAnimatorClass, nullptr,
                          nullptr);
    PublishClassCallbacks(kClassID_RuntimeAnimatorController, &ProduceObject<RuntimeAnimatorController>,
                          sizeof(RuntimeAnimatorController), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_Avatar, &ProduceObject<Avatar>, sizeof(Avatar), nullptr, nullptr, nullptr);
}
