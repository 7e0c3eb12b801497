// The Animation component. Sections:
//   [Life cycle]      construction, awake, deactivation, destruction
//   [Script calls]    Play, PlayDefaultAnimation, IsPlaying, Sample, state lookups
//   [States]          building, playing, queuing, cloning, the queue
//   [Update]          AdvanceAndSample, list membership, culling
//   [Sampling]        the sampling pass and the blends

#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Plays animation clips on a game object: each step advances the enabled states, starts queued
// plays whose turn has come, then blends the states' curves into the bound targets. States are
// built from the clip list on the first lookup, and slot i of a state's curve table belongs to
// entry i of m_BoundTargets. Work is put off through m_PendingChanges until the next SamplePass:
// value 1 asks for new bindings, value 2 for a new sort. Register links the component into an
// update list while it is enabled, active, has states and is not culled.
OLVEX_IMPLEMENT_SERIALIZE(Animation)

namespace
{
// Serves both as the least weight that counts and as the least sum NormalizeWeights will divide
// by.
constexpr float kWeightThreshold = 0.0001f;

double CurrentTime()
{
    const TimeManager* time = TimeManagerInstance();
    return time != nullptr ? time->GetTime() : 0.0;
}

// Sample, AdvanceAndSample and both blend paths share this test, so they agree on which states
// have a say. A weight of exactly the threshold does not count.
bool Contributes(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightThreshold;
}

void RendererListener(void* userData, Object* object, int kind)
{
    static_cast<Animation*>(userData)->OnRendererEvent(static_cast<Renderer*>(object), kind);
}
} // namespace

// ---------------------------------------------------------------------------------- [Life cycle]

Animation::Animation(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode), m_BoundTargets(kMemAnimation)
{
    m_ManagerNode.owner = this;
}

Animation::~Animation()
{
    // The listeners carry this object as user data, so they go before anything else is torn down.
    // The states belong to the component, while queue entries only point at them.
    RemoveRendererListeners();
    for (AnimationState* state : m_States)
        OLVEX_DELETE(state, kMemAnimation);
    m_States.clear();
    m_Queue.clear();
    DropBoundTargets();
    m_PendingChanges |= 1;
    UnlinkFromList();
}

void Animation::ReleaseOnMainThread()
{
    UnlinkFromList();
}

void Animation::AwakeAfterLoad(int awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Dropped first so that RefreshCulling cannot register twice. If no states exist yet, the
    // listeners are set up later by BuildStates.
    RemoveRendererListeners();
    if (m_CullingType == 1 && !m_States.empty())
        RefreshCulling();
    GameObject* go = GetGameObjectPtr();
    // Mode 0, which the blend passes send to the objects they have written to, matches none of
    // these bits and so does not restart the default animation.
    if ((awakeMode & (0x1 | 0x4 | 0x8)) != 0 && m_PlayAutomatically && go != nullptr && go->IsActiveInHierarchy())
        PlayDefaultAnimation(kStopAll);
}

void Animation::OnDeactivated(int deactivationMode)
{
    Behaviour::OnDeactivated(deactivationMode);
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
    if (!m_BoundTargets.empty())
    {
        // The states stay in the list, only stopped. Value 1 makes the next SamplePass build the
        // bindings again before it blends.
        DropBoundTargets();
        m_PendingChanges |= 1;
    }
}

// -------------------------------------------------------------------------------- [Script calls]

namespace
{
void ReportA(const Animation& animation, const std::string& name)
{
    ReportLogEntryFormat(kLogModeError, animation.GetInstanceID(), "", 0,
                         "The animation state %s could not be played because it couldn't be found!\nPlease attach an "
                         "animation clip with the name '%s' or call this function only for existing animations.",
                         name.c_str(), name.c_str());
}

void ReportB(const Animation& animation, const AnimationState& state)
{
    ReportLogEntryFormat(kLogModeError, animation.GetInstanceID(), "", 0,
                         "The animation state %s could not be played because it is not attached to the animation "
                         "component!\nYou have to provide an animation state that is attached to the same animation "
                         "component.",
                         state.GetName().c_str());
}
} // namespace

bool Animation::Play(const std::string& name, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportA(*this, name);
        return true;
    }
    if (playMode == kPlayQueued)
        QueueState(*state, 0, 0);
    else
        PlayState(*state, playMode, true);
    return true;
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    // Looks the state up by clip, not by name, so a default clip that is missing from the clip
    // list has no state and ends in the log entry below. Having no default clip at all is no error
    // and is answered silently.
    AnimationState* state = GetStateForClip(clip);
    if (state == nullptr)
    {
        ReportLogEntryFormat(kLogModeLog, GetInstanceID(), "", 0,
                             "Default clip could not be found in attached animations list.");
        return false;
    }
    if (playMode == kPlayQueued)
        QueueState(*state, 0, 0);
    else
        PlayState(*state, playMode, true);
    return true;
}

bool Animation::IsPlaying(const std::string& name)
{
    AnimationState* state = GetState(name);
    if (state != nullptr && state->IsEnabled())
        return true;
    // A queued clone has a name of its own, such as "Run - Queued Clone", so asking for "Run" has
    // to compare the source name.
    for (const AnimationState* candidate : m_States)
        if (candidate->HasFlag(kStateQueuedClone) && candidate->IsEnabled() && candidate->GetSourceName() == name)
            return true;
    return false;
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_States)
        if (state->IsEnabled())
            return true;
    return false;
}

// Poses the object at the states' present times without advancing them. It does not build states,
// so before the first lookup it does nothing.
void Animation::Sample()
{
    bool needed = false;
    for (AnimationState* state : m_States)
    {
        m_PendingChanges |= state->TakePendingChanges();
        if (Contributes(*state))
            needed = true;
    }
    if (needed)
        SamplePass();
}

int Animation::GetStateCount()
{
    BuildStates();
    return static_cast<int>(m_States.size());
}

// The index must lie in 0..GetStateCount()-1. It names a place, not a state: a sort or a deletion
// in between can put another state there.
AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildStates();
    return m_States[static_cast<size_t>(index)];
}

// If names repeat, the first state in list order wins, and that order changes once SortStates has
// run.
AnimationState* Animation::GetState(const std::string& name)
{
    BuildStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateForClip(const AnimationClip* clip)
{
    BuildStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// -------------------------------------------------------------------------------------- [States]

bool Animation::OwnsState(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

void Animation::BuildStates()
{
    // Builds only while the list is empty. If every clip is null or not legacy, the list stays
    // empty and the next lookup tries again, warnings included.
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    const double now = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            GameObject* go = GetGameObjectPtr();
            const char* ownerName = go != nullptr && go->GetObjectName()[0] != '\0' ? go->GetObjectName() : "Animation";
            ReportLogEntryFormat(kLogModeWarning, clip->GetInstanceID(), "", 0,
                                 "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                 clip->GetObjectName(), ownerName);
            continue;
        }
        AnimationState* state = OLVEX_NEW(AnimationState, kMemAnimation)();
        m_States.push_back(state);
        // The clip's own wrap mode wins; 0 means it has none, and the component's is used.
        state->Init(clip->GetObjectName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, now);
    }
    if (m_CullingType == 1)
        RefreshCulling();
    m_PendingChanges |= 1;
    // Register turns away a component without states, so linking has to wait until the list is
    // filled.
    Register();
}

// Makes one state the sole player of its layer, or of all layers with kStopAll. Without that bit,
// playing a state on layer 0 leaves one on layer 1 running with its weight untouched.
void Animation::PlayState(AnimationState& played, int playMode, bool clearQueue)
{
    const bool allLayers = (playMode & kStopAll) != 0;
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != played.GetLayer())
            continue;
        if (state == &played)
        {
            state->SetEnabled(true);
            state->SetWeight(1.0f, false);
            found = true;
        }
        else
        {
            state->Stop();
            state->SetWeight(0.0f, false);
        }
    }
    if (clearQueue)
    {
        // Cancelled clones are stopped and marked but stay in m_States: this can run from an event
        // inside AdvanceAndSample's loop, which does the deleting itself. After an erase the next
        // entry slides into slot i, so i stays put.
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (allLayers || queued->GetLayer() == played.GetLayer())
            {
                queued->Stop();
                queued->SetFlags(kStateDestroyWhenStopped | kStatePendingDestruction);
                m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
    // Reached when the played state is not in this component's list. The other states of its
    // layer, or of all layers, have been stopped by then.
    if (!found)
        ReportB(*this, played);
}

// Plays a copy instead of the state itself, so the source can finish with its own time and weight
// while the copy waits. Queue mode 0 waits for the playing states; other modes start the copy at
// once, which also clears the queue for the layers concerned.
void Animation::QueueState(AnimationState& state, int queueMode, int playMode)
{
    AnimationState* clone = CloneState(state);
    if (clone == nullptr)
    {
        ReportB(*this, state);
        return;
    }
    clone->SetFlags(kStateDestroyWhenStopped);
    // A fade length of 0 means the entry starts only when no time remains on the states it waits
    // for.
    if (queueMode == 0)
        m_Queue.push_back(QueuedPlay{playMode, 0.0f, clone});
    else
        PlayState(*clone, playMode, true);
}

AnimationState* Animation::CloneState(AnimationState& source)
{
    if (!OwnsState(&source))
        return nullptr;
    BuildStates();
    AnimationState* clone = OLVEX_NEW(AnimationState, kMemAnimation)();
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), source.GetWrapMode(), true, CurrentTime());
    clone->SetSourceName(source.GetName());
    clone->SetLayer(source.GetLayer());
    // Same clip, same slots: the clone takes over its source's curve table, and its own pending
    // changes are cleared so that adding it does not cause a rebuild of the bindings. Only a new
    // sort is requested.
    clone->SetCurveTable(source.GetCurveTable(), false);
    clone->ClearPendingChanges();
    m_States.push_back(clone);
    m_PendingChanges |= 2;
    return clone;
}

void Animation::ProcessQueue()
{
    // Remaining time per layer, valid until an entry starts; -1 marks "not computed".
    bool computed = false;
    bool computedAll = false;
    int computedLayer = 0;
    double remaining = 0.0;
    for (size_t i = 0; i < m_Queue.size();)
    {
        const QueuedPlay entry = m_Queue[i];
        const bool all = entry.playMode == kStopAll;
        const int layer = entry.state->GetLayer();
        if (!computed || computedAll != all || (!all && computedLayer != layer))
        {
            // Stays 0 if no enabled state matches, so an entry with nothing to wait for starts at
            // once. A state of length 2.0 at time 1.5 leaves 0.5: fade length 0 still waits, 0.5
            // starts now.
            remaining = 0.0;
            for (const AnimationState* state : m_States)
            {
                if (!state->IsEnabled() || (!all && state->GetLayer() != layer))
                    continue;
                // Loop and the modes numbered above it have no end to wait for. An infinite
                // remainder holds the entry back until the looping state is stopped.
                if (state->GetWrapMode() >= kWrapLoop)
                    remaining = std::numeric_limits<double>::infinity();
                else
                    remaining = std::max(remaining, static_cast<double>(state->GetLength()) - state->GetTime());
            }
            computed = true;
            computedAll = all;
            computedLayer = layer;
        }
        if (entry.fadeLength >= remaining)
        {
            // The queue is left alone here, or starting one entry would cancel those behind it.
            // The remaining time is then worked out afresh, because the state just started is now
            // what later entries on its layer wait for.
            PlayState(*entry.state, entry.playMode, false);
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            computed = false;
            continue;
        }
        ++i;
    }
}

// -------------------------------------------------------------------------------------- [Update]

void Animation::AdvanceAndSample(double time)
{
    bool sample = false;
    // States that came to their end in this step. They are bracketed by BeginFinalSample and
    // EndFinalSample around the pass below, so their last pose still gets written. Those due for
    // destruction are left out, since the loop deletes them.
    std::vector<AnimationState*> stoppedNow;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled())
        {
            const StepOutcome outcome = state->StepTime(*this, time);
            // An event method destroyed this component: the step ends without touching it.
            if (outcome == StepOutcome::kOwnerGone)
                return;
            if (outcome == StepOutcome::kStopped && !state->HasFlag(kStatePendingDestruction))
                stoppedNow.push_back(state);
        }
        // A callback may have changed the list: the state is looked up again.
        if (i >= m_States.size() || m_States[i] != state)
            continue;
        if (Contributes(*state))
            sample = true;
        m_PendingChanges |= state->TakePendingChanges();
        if (state->HasFlag(kStatePendingDestruction))
        {
            // Every holder of the pointer has to let go before the state is deleted: this list,
            // the queue, and further down m_States and the blend list.
            stoppedNow.erase(std::remove(stoppedNow.begin(), stoppedNow.end(), state), stoppedNow.end());
            for (size_t q = 0; q < m_Queue.size(); ++q)
                if (m_Queue[q].state == state)
                {
                    m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(q));
                    break;
                }
            OLVEX_DELETE(state, kMemAnimation);
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            m_PendingChanges |= 2;
            // The blend list is compared by address. A new state allocated where the deleted one
            // lay could pass for it, so the cached list is voided.
            m_BlendCount = 0;
            continue;
        }
        ++i;
    }
    // ProcessQueue can only shorten the queue, so a different size means a play has started and
    // its first pose has to be written in this step.
    const size_t queuedBefore = m_Queue.size();
    ProcessQueue();
    if (m_Queue.size() != queuedBefore)
        sample = true;
    for (AnimationState* state : stoppedNow)
        state->BeginFinalSample();
    if (!stoppedNow.empty())
        sample = true;
    if (sample)
        SamplePass();
    for (AnimationState* state : stoppedNow)
        state->EndFinalSample();
}

// The list is a ring through a head node, so both neighbours exist and neither end needs a special
// case. Null links mark a node as out of the list, which makes a second call harmless.
void Animation::UnlinkFromList()
{
    AnimationListNode& node = m_ManagerNode;
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

// Doubles as a re-check: the node is taken out first, so any condition that no longer holds leaves
// it out. Culling type 0 ignores visibility.
void Animation::Register()
{
    UnlinkFromList();
    GameObject* go = GetGameObjectPtr();
    if (!GetEnabled() || (!m_SeenByCamera && m_CullingType != 0) || go == nullptr || !go->IsActiveInHierarchy() ||
        m_States.empty())
        return;
    AnimationUpdateLists* lists = GetAnimationUpdateLists();
    if (lists == nullptr)
        return;
    // In the ring, the node before the head is the last one, so this appends. A component
    // registered again moves to the end of its list.
    AnimationListNode& head = lists->List(m_AnimatePhysics);
    m_ManagerNode.previous = head.previous;
    m_ManagerNode.next = &head;
    head.previous->next = &m_ManagerNode;
    head.previous = &m_ManagerNode;
}

void Animation::Unregister()
{
    UnlinkFromList();
}

void Animation::RemoveRendererListeners()
{
    for (Renderer* renderer : m_WatchedRenderers)
        Object::RemoveEventListener(renderer, &RendererListener, this);
    m_WatchedRenderers.clear();
}

// Watches one renderer per object on this game object and all those below it, then derives the
// visibility from them. With no renderer found the component counts as unseen and, unless its
// culling type is 0, stays out of the update lists.
void Animation::RefreshCulling()
{
    RemoveRendererListeners();
    GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
    if (root != nullptr)
    {
        // Depth first, parent before children, with an explicit stack.
        std::vector<Transform*> pending{root};
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            GameObject* owner = transform->GetGameObjectPtr();
            if (owner != nullptr)
                if (auto* renderer = static_cast<Renderer*>(owner->FindComponentDerivedFrom(kClassID_Renderer)))
                {
                    m_WatchedRenderers.push_back(renderer);
                    Object::AddEventListener(renderer, &RendererListener, this);
                }
            // Pushed last to first, so the first child is popped first.
            for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
                pending.push_back(transform->GetChild(i));
        }
    }
    RecomputeVisibility();
}

void Animation::RecomputeVisibility()
{
    bool visible = false;
    for (const Renderer* renderer : m_WatchedRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::OnRendererEvent(Renderer* renderer, int kind)
{
    // One visible renderer is enough, so this case needs no scan. When one turns invisible,
    // another may still be seen and all of them are asked.
    if (kind == kObjectBecameVisible)
        SetVisible(true);
    else if (kind == kObjectBecameInvisible)
        RecomputeVisibility();
    else if (kind == kObjectWillBeDestroyed)
    {
        // The dying renderer must be off the list before RecomputeVisibility reads it. Order does
        // not matter here, so the last entry fills the gap.
        auto at = std::find(m_WatchedRenderers.begin(), m_WatchedRenderers.end(), renderer);
        if (at != m_WatchedRenderers.end())
        {
            *at = m_WatchedRenderers.back();
            m_WatchedRenderers.pop_back();
        }
        RecomputeVisibility();
    }
}

void Animation::SetVisible(bool visible)
{
    m_SeenByCamera = visible;
    const bool wasInList = IsInUpdateList();
    Register();
    // On coming back into the list the states catch up with the present time at once, so the
    // object does not first show the pose from before it was culled.
    if (!wasInList && IsInUpdateList())
        AdvanceAndSample(CurrentTime());
}

// ------------------------------------------------------------------------------------ [Sampling]

void Animation::SortStates()
{
    // Highest layer first, then names in descending order, so "Walk" comes before "Idle" on one
    // layer. States with equal layer and name may land in either order.
    std::sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return a->GetName() > b->GetName();
    });
}

void Animation::SamplePass()
{
    CheckBoundTargets();
    // Has to come before the test for empty targets: after a deactivation there are none until the
    // bindings are rebuilt.
    if ((m_PendingChanges & 1) != 0)
        RebuildBindings();
    if ((m_PendingChanges & 2) != 0)
    {
        SortStates();
        m_PendingChanges &= ~2;
        // The masks number states by their place in the old order, so a sort voids them. If no
        // state contributes, the zero count matches and nothing is blended.
        m_BlendCount = 0;
    }
    if (m_BoundTargets.empty())
        return;
    if (CollectBlendList())
    {
        m_UsedSlowPath = false;
        if (m_BlendCount > 0)
            BlendFromList();
    }
    else
    {
        m_UsedSlowPath = true;
        BlendFromAllStates();
    }
    NotifyTransformsChanged();
}

// Gathers the contributing states and, only if they differ from the last pass, works out anew
// which of them drive each target. False means too many states for the list, and SamplePass takes
// the slow path.
bool Animation::CollectBlendList()
{
    AnimationState* list[kMaxBlendStates];
    int count = 0;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        if (!Contributes(*state))
            continue;
        list[count++] = state;
        // Gives up once the list is full and any state is left, even one that would not
        // contribute. The cached list and its masks are not touched in that case.
        if (count == kMaxBlendStates && i + 1 < m_States.size())
            return false;
    }
    // Same states in the same order: the masks from the earlier pass still hold. This relies on
    // code that deletes or reorders states setting m_BlendCount to 0.
    bool same = count == m_BlendCount;
    for (int k = 0; same && k < count; ++k)
        same = list[k] == m_BlendList[k];
    if (same)
        return true;
    std::copy(list, list + count, m_BlendList);
    m_BlendCount = count;
    for (size_t target = 0; target < m_BoundTargets.size(); ++target)
    {
        // Bit k stands for list[k], so kMaxBlendStates must not exceed 32. With two states, a
        // target curved by both gets 3, by the second alone 2, and by neither 0.
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
        {
            const void** table = list[k]->GetCurveTable();
            if (table != nullptr && table[target] != nullptr)
                mask |= 1u << k;
        }
        m_BoundTargets[target].stateMask = mask;
    }
    return true;
}

namespace
{
// Each weight over the larger of the sum and 1, then over the sum of those; all 0 when that sum
// is at most the threshold.
void NormalizeWeights(float* weights, int count)
{
    // One contributor (above the threshold by being one) gets x / x, exactly 1.
    if (count == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += weights[i];
    // Weights 0.5 and 0.25 sum to 0.75, are left alone by the scale of 1, and end as 0.667 and
    // 0.333. Weights 1 and 3 are scaled by 4 to 0.25 and 0.75. A low total is thus filled up to 1,
    // not blended with the target's old value.
    const float scale = std::max(sum, 1.0f);
    float scaledSum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        weights[i] /= scale;
        scaledSum += weights[i];
    }
    for (int i = 0; i < count; ++i)
        weights[i] = scaledSum <= kWeightThreshold ? 0.0f : weights[i] / scaledSum;
}
} // namespace

void Animation::BlendFromList()
{
    const AnimationState* states[kMaxBlendStates];
    float weights[kMaxBlendStates];
    int count = 0;
    uint32_t previousMask = 0;
    bool haveWeights = false;
    Object* pendingAwake = nullptr;
    for (size_t target = 0; target < m_BoundTargets.size(); ++target)
    {
        const uint32_t mask = m_BoundTargets[target].stateMask;
        // A target that no listed state has a curve for keeps its present value.
        if (mask == 0 || m_BoundTargets[target].type == kBindNone)
            continue;
        // Neighbouring targets often share a mask, as with the curves of one clip, so the
        // normalized weights are kept until the mask changes.
        if (!haveWeights || mask != previousMask)
        {
            count = 0;
            for (int k = 0; k < m_BlendCount; ++k)
                if ((mask & (1u << k)) != 0)
                {
                    states[count] = m_BlendList[k];
                    weights[count] = m_BlendList[k]->GetWeight();
                    ++count;
                }
            NormalizeWeights(weights, count);
            previousMask = mask;
            haveWeights = true;
        }
        BlendTarget(static_cast<int>(target), states, weights, count, pendingAwake);
    }
    // BlendTarget wakes an object only when the next one turns up, so the last object written is
    // still waiting here.
    if (pendingAwake != nullptr)
        pendingAwake->AwakeAfterLoad(0);
}

void Animation::BlendFromAllStates()
{
    // Room for every state, since this path runs when the fixed list is too short. It ignores the
    // masks and reads the curve tables for each target.
    OLVEX_TEMP_ALLOC(const AnimationState*, states, m_States.size());
    OLVEX_TEMP_ALLOC(float, weights, m_States.size());
    Object* pendingAwake = nullptr;
    for (size_t target = 0; target < m_BoundTargets.size(); ++target)
    {
        if (m_BoundTargets[target].type == kBindNone)
            continue;
        int count = 0;
        for (const AnimationState* state : m_States)
        {
            const void** table = state->GetCurveTable();
            if (Contributes(*state) && table != nullptr && table[target] != nullptr)
            {
                states[count] = state;
                weights[count] = state->GetWeight();
                ++count;
            }
        }
        NormalizeWeights(weights, count);
        // States whose share is too small are left out without renormalizing the others.
        int kept = 0;
        // Three states at weight 1 and one at 0.0002 all contribute, but the last one's share is
        // about 0.00007. It is dropped and the others keep a sum of about 0.99993.
        for (int i = 0; i < count; ++i)
            if (weights[i] > kWeightThreshold)
            {
                states[kept] = states[i];
                weights[kept] = weights[i];
                ++kept;
            }
        BlendTarget(static_cast<int>(target), states, weights, kept, pendingAwake);
    }
    if (pendingAwake != nullptr)
        pendingAwake->AwakeAfterLoad(0);
}

void Animation::BlendTarget(int index, const AnimationState* const* states, const float* weights, int count,
                            Object*& pendingAwake)
{
    // The slow path comes here with 0 for targets no state drives. Going on would write a zero
    // value or an identity rotation over them.
    if (count == 0)
        return;
    BoundTarget& bound = m_BoundTargets[static_cast<size_t>(index)];
    const int type = bound.type & 0xF;
    switch (type)
    {
    case kBindLocalPosition:
    case kBindLocalScale:
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            // The table holds untyped pointers, and the binding's kind alone decides the cast.
            // Tables and m_BoundTargets must therefore come from the same binding pass.
            auto* curve = static_cast<Vector3Curve*>(const_cast<void*>(states[i]->GetCurveTable()[index]));
            sum = sum + curve->EvaluateClamp(states[i]->GetSampleTime()) * weights[i];
        }
        *static_cast<Vector3f*>(bound.target) = sum;
        // The blend writes straight into the transform's field, so the scale type that depends on
        // it has to be brought up to date here.
        if (type == kBindLocalScale)
            static_cast<Transform*>(bound.targetObject)->RecomputeScaleType();
        return;
    }
    case kBindLocalRotation:
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            auto* curve = static_cast<QuaternionCurve*>(const_cast<void*>(states[i]->GetCurveTable()[index]));
            Quaternionf q = curve->EvaluateClamp(states[i]->GetSampleTime());
            // q and -q are the same rotation, but (0,0,0,1) and (0,0,0,-1) at equal weights would
            // cancel out. Flipping towards the sum so far avoids that; the first one meets a zero
            // sum and is taken as it is.
            if (Dot(q, sum) < 0.0f)
                q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
            sum = Quaternionf(sum.x + q.x * weights[i], sum.y + q.y * weights[i], sum.z + q.z * weights[i],
                              sum.w + q.w * weights[i]);
        }
        // A weighted sum of unit quaternions falls short of length 1. No turn and 90 degrees about
        // z, half each, give (0,0,0.354,0.854) of length 0.924, which scales to (0,0,0.383,0.924),
        // or 45 degrees. A sum near zero has no direction and becomes the identity.
        const float length = std::sqrt(Dot(sum, sum));
        *static_cast<Quaternionf*>(bound.target) =
            length < 0.00001f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)
                              : Quaternionf(sum.x / length, sum.y / length, sum.z / length, sum.w / length);
        return;
    }
    default:
    {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            auto* curve = static_cast<AnimationCurve*>(const_cast<void*>(states[i]->GetCurveTable()[index]));
            sum += curve->SampleAt(states[i]->GetSampleTime()) * weights[i];
        }
        if (type == kBindFloat || type == kBindBool)
        {
            // Fields written by animation get their awake once per run of curves on one object.
            if (pendingAwake != nullptr && pendingAwake != bound.targetObject)
                pendingAwake->AwakeAfterLoad(0);
            // For targets on objects A, A, B, A is woken when B's first curve arrives, after both
            // of its values are written, and B by the caller. An object whose targets are not
            // adjacent is woken once per run.
            pendingAwake = bound.targetObject;
        }
        WriteAnimatedValue(bound, sum);
        return;
    }
    }
}

// Runs after all targets are written, because BlendTarget stores into the fields without telling
// the transforms. Listeners thus see the finished pose, not a half-blended one.
void Animation::NotifyTransformsChanged()
{
    const uint32_t mask = static_cast<uint32_t>(m_TouchedChannels) | (m_AnimatePhysics ? 0x10u : 0u);
    for (Transform* transform : m_TouchedTransforms)
        transform->SendTransformChanged(mask);
}
