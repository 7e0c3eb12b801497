/*
 * Plays playable trees frame by frame. A player's Play builds a graph, binds a tree to it and
 * starts it, which files copies of its bindings in the manager's prepare lists and callback
 * batches. Player loop hooks then advance the graphs' times and, for each phase, drain the queues,
 * prepare the trees and run the batches. Stopping only queues a graph; its memory goes at the next
 * phase run or with the manager. Update mode, prepare phase and bindings must be set before a
 * graph starts, because starting reads them all.
 */
#include "Runtime/Animation/Director.h"

#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/JobScheduler.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"

#include <new>

// Sections: [graph] [player] [manager: lists] [manager: frame work] [hooks and lifetime]

namespace
{
DirectorManager* s_DirectorManager = nullptr;

// A release-queue node: one graph, recycled through the manager's free list.
// One entry of the director's queues: a graph to release, or a script playable.
struct QueuedItem : LockFreeNode
{
    void* item;
};

template <class T>
void SwapRemoveAt(dynamic_array<T>& list, size_t index)
{
    // Constant time, but the last element changes its place, so list order is not kept. The index
    // must be below the size.
    list[index] = list[list.size() - 1];
    list.pop_back();
}

void RemoveBindingsOf(dynamic_array<DirectorBinding>& list, const DirectorGraph* graph)
{
    for (size_t i = 0; i < list.size();)
    {
        // After a removal the index stays, because the former last element now sits there
        // unchecked. Removing G from [A, G, B, G] first gives [A, G, B], and only the second look
        // at slot 1 leaves [A, B].
        if (list[i].graph == graph)
            SwapRemoveAt(list, i);
        else
            ++i;
    }
}

// The unused parameters are there to match the callback type of PlayableTraversal.
void PrepareNode(const PlayableFrameData& frame, Playable& playable, Playable*, uintptr_t, uintptr_t, uintptr_t)
{
    playable.PrepareFrame(frame);
}

void ProcessNode(const PlayableFrameData& frame, Playable& playable, Playable*, uintptr_t outputIndex, uintptr_t player,
                 uintptr_t)
{
    // Undoes the casts made in ProcessFramePass, which sends the output index and the player
    // through the traversal as plain integers.
    playable.ProcessFrame(static_cast<int32_t>(outputIndex), frame, reinterpret_cast<DirectorPlayer*>(player));
}

float TimeScaleNow()
{
    const TimeManager* time = TimeManagerInstance();
    return time != nullptr ? time->GetTimeScale() : 1.0f;
}

// One job per element where the scheduler runs, else in place.
void RunForEach(JobForEachFunc* function, void* userData, int count)
{
    if (count <= 0)
        return;
    if (!HasJobScheduler())
    {
        // Without a scheduler the calls run in ascending order on the calling thread.
        for (int i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        return;
    }
    JobGroupHandle group;
    SubmitParallelJob(group, function, userData, count, nullptr);
    // Waiting here lets callers pass a userData that lives on their own stack, as the two advance
    // methods do.
    WaitForJobGroup(group);
}

struct TimeAdvance
{
    DirectorGraph* const* graphs;
    float delta;
    float unscaledDelta;
    float timeScale;
    bool fixed;
};

// Runs once per listed graph, possibly on a worker, and touches that graph alone. A fixed step
// ignores the graph's update mode. In a frame step, a mode that is neither 0, scaled nor unscaled
// gets a delta of 0, yet its frame ID still moves on.
void AdvanceOne(void* userData, unsigned index)
{
    const auto& advance = *static_cast<const TimeAdvance*>(userData);
    DirectorGraph& graph = *advance.graphs[index];
    float delta = 0.0f;
    if (advance.fixed || graph.timeUpdateMode == 0 || graph.timeUpdateMode == kDirectorScaledTime)
        delta = advance.delta;
    else if (graph.timeUpdateMode == kDirectorUnscaledTime)
        delta = advance.unscaledDelta;
    graph.AdvanceTime(delta, advance.timeScale);
}

void PrepareOne(void* userData, unsigned index)
{
    DirectorManager::PrepareBinding(static_cast<DirectorBinding*>(userData)[index]);
}
} // namespace

// ----------------------------------------------------------------------------------------- [graph]

void DirectorGraph::Bind(Playable* root, DirectorPlayer* player, int32_t outputIndex, rt::Object* userData)
{
    // Both refusals come before the first push, so players, outputIndices, roots and
    // topologyHashes stay equally long. RegisterGraph relies on that when it reads all four with
    // one index.
    if (root == nullptr)
    {
        OLVEX_ERROR("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        OLVEX_ERROR("The player you are trying to bind is null.");
        return;
    }
    // Not checked: a root already feeding another playable is bound all the same.
    Playable::Connect(root, PlayableDirectorMarker(), -1, -1);
    players.push_back(player);
    // A negative index means the last output, counted after the connect above: with three outputs
    // it becomes 2.
    outputIndices.push_back(outputIndex < 0 ? root->OutputCount() - 1 : outputIndex);
    roots.push_back(root);
    frameData.frameID = 0;
    // The graph holds one user data handle, so a later Bind replaces the earlier one. Null user
    // data just frees it and leaves 0, which stands for no handle.
    if (userDataHandle != 0)
        ScriptApi::FreeHandle(userDataHandle);
    userDataHandle = userData != nullptr ? ScriptApi::NewHandle(userData) : 0;

    // Walks the tree once at bind time, which already calls PrepareFrame on the playables it
    // visits. It yields the first topology hash, against which PrepareBinding later detects
    // changes, and tells whether the tree may be prepared on workers.
    PlayableTraversal traversal;
    traversal.callback = &PrepareNode;
    traversal.followPlaying = true;
    traversal.Visit(frameData, root);
    frameData.threadSafe = traversal.allThreadSafe;
    topologyHashes.push_back(traversal.topologyHash);
}

void DirectorGraph::Start()
{
    if (playing)
        return;
    // The handle is turned into an object only when the graph starts; Release clears this pointer
    // together with the handle.
    frameData.userData = userDataHandle != 0 ? ScriptApi::HandleTarget(userDataHandle) : nullptr;
    // A manually timed graph is never put in the manager's lists here, so neither the time hooks
    // nor the phases reach it.
    if (timeUpdateMode != kDirectorManualTime)
        DirectorManager::Instance()->RegisterGraph(this);
    playing = true;
}

// Lets go of the user data at once but leaves the graph's memory to the release queue, since the
// call may come from a callback while the manager walks lists that name this graph. The caller
// must drop its pointer afterwards, as DirectorPlayer does.
void DirectorGraph::Release()
{
    releaseWhenStopped = true;
    if (userDataHandle != 0)
        ScriptApi::FreeHandle(userDataHandle);
    userDataHandle = 0;
    frameData.userData = nullptr;
    if (playing)
    {
        DirectorManager::Instance()->QueueRelease(this);
        playing = false;
    }
}

// Moves the clock one step: at time 1.0 a delta of 0.5 gives previousTime 1.0 and time 1.5. The
// scale is only stored for the playables to read, not multiplied in. Clearing the flags ends a
// topology change reported since the last step.
void DirectorGraph::AdvanceTime(float delta, float timeScale)
{
    frameData.flags = 0;
    frameData.timeScale = timeScale;
    ++frameData.frameID;
    frameData.previousTime = frameData.time;
    frameData.time += delta;
}

void DirectorGraph::SetTimeUpdateMode(int32_t mode)
{
    // Manual graphs leave the lists at once. For a graph not listed, such as the new one in
    // DirectorPlayer::Play, the call finds nothing and returns.
    if (mode == kDirectorManualTime)
        DirectorManager::Instance()->UnregisterGraph(this);
    timeUpdateMode = mode;
}

void DirectorGraph::SetPreparePhase(int32_t phase)
{
    // Fixed while playing, because UnregisterGraph uses the phase to find the prepare lists. After
    // a change it would search the wrong ones and leave bindings behind.
    if (!playing && phase != preparePhase)
        preparePhase = phase;
}

// ---------------------------------------------------------------------------------------- [player]

void DirectorPlayer::ReleaseOnMainThread()
{
    // Comes before the release, which is only queued: a graph that has this player alone leaves
    // the lists now, so no phase calls into the player after it is gone. The later drain finds the
    // graph unlisted and just frees it.
    if (DirectorManager* manager = DirectorManager::Instance())
        manager->RemovePlayer(this);
    if (m_Graph != nullptr)
    {
        m_Graph->Release();
        m_Graph = nullptr;
    }
}

void DirectorPlayer::RegisterPhaseCallbacks(dynamic_array<DirectorPhaseCallback>& callbacks)
{
    callbacks.push_back(DirectorPhaseCallback{&DirectorPlayer::ProcessFramePass, kDirectorUpdate});
}

void DirectorPlayer::OnGraphTopologyChanged(PlayableFrameData& frame, Playable* root, int32_t outputIndex)
{
    (void)frame;
    (void)root;
    (void)outputIndex;
}

void DirectorPlayer::SetTime(double time)
{
    if (m_Graph != nullptr)
        m_Graph->SetTime(time);
}

double DirectorPlayer::GetTime() const
{
    return m_Graph != nullptr ? m_Graph->frameData.time : 0.0;
}

// Each Play makes a new graph; the old one is queued for release by Stop.
void DirectorPlayer::Play(Playable* root, rt::Object* userData)
{
    Stop();
    m_Graph = new (LabelAlloc(sizeof(DirectorGraph), kMemDirector, 0, 16, __FILE__, __LINE__)) DirectorGraph();
    // Start reads the mode to decide on registration, SetPreparePhase does nothing once the graph
    // plays, and registration copies the bindings, so Start has to come last.
    m_Graph->SetTimeUpdateMode(GetTimeUpdateMode());
    ApplyPreparePhase();
    m_Graph->Bind(root, this, -1, userData);
    m_Graph->Start();
}

void DirectorPlayer::Stop()
{
    if (m_Graph == nullptr)
        return;
    m_Graph->Release();
    m_Graph = nullptr;
}

void DirectorPlayer::ApplyPreparePhase()
{
    // The same phase that RegisterPhaseCallbacks asks for, so within one RunPhase the trees are
    // prepared first and processed after.
    if (m_Graph != nullptr)
        m_Graph->SetPreparePhase(kDirectorUpdate);
}

void DirectorPlayer::ProcessFramePass(dynamic_array<DirectorBinding>& bindings)
{
    for (DirectorBinding& binding : bindings)
    {
        // A fresh traversal for each binding, so no state carries over between trees.
        // followPlaying is false here, while the prepare walks set it to true.
        PlayableTraversal traversal;
        traversal.callback = &ProcessNode;
        traversal.followPlaying = false;
        traversal.Visit(binding.graph->frameData, binding.root, static_cast<uintptr_t>(binding.outputIndex),
                        reinterpret_cast<uintptr_t>(binding.player));
    }
}

// -------------------------------------------------------------------------------- [manager: lists]

DirectorManager* DirectorManager::Instance()
{
    return s_DirectorManager;
}

// Builds all per-phase lists under the director's memory label and creates the four stacks, so
// that graphs and playables can be queued as soon as the constructor is done.
DirectorManager::DirectorManager()
{
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_WorkerPrepare[phase] = dynamic_array<DirectorBinding>(kMemDirector);
        m_MainPrepare[phase] = dynamic_array<DirectorBinding>(kMemDirector);
        m_Batches[phase] = dynamic_array<BatchEntry>(kMemDirector);
    }
    m_ReleaseQueue = LockFreeStack::Create();
    m_CreatedQueue = LockFreeStack::Create();
    m_DestroyQueue = LockFreeStack::Create();
    m_FreeQueueNodes = LockFreeStack::Create();
}

DirectorManager::~DirectorManager()
{
    // Both drains hand their queue nodes back to the free list, so the nodes are freed after them
    // and the stacks last of all.
    DrainReleaseQueue();
    DestroyScriptPlayables();
    for (LockFreeNode* node = m_FreeQueueNodes->TakeAll(); node != nullptr;)
    {
        LockFreeNode* next = node->Next();
        LabelFree(node, kMemDirector);
        node = next;
    }
    LockFreeStack::Destroy(m_ReleaseQueue);
    LockFreeStack::Destroy(m_CreatedQueue);
    LockFreeStack::Destroy(m_DestroyQueue);
    LockFreeStack::Destroy(m_FreeQueueNodes);
    for (dynamic_array<BatchEntry>& entries : m_Batches)
        for (BatchEntry& entry : entries)
            OLVEX_DELETE(entry.bindings, kMemDirector);
}

void DirectorManager::RegisterGraph(DirectorGraph* graph)
{
    (graph->preparePhase == kDirectorFixedUpdate ? m_FixedGraphs : m_FrameGraphs).push_back(graph);
    const int32_t phase = graph->preparePhase;
    dynamic_array<DirectorPhaseCallback> callbacks(kMemTempAlloc);
    for (size_t j = 0; j < graph->players.size(); ++j)
    {
        // Each list gets its own copy of the binding. The hash and stamps that PrepareBinding
        // updates change in the prepare list only; the copies in the batches keep their first
        // values.
        DirectorBinding binding{graph, graph->players[j], graph->outputIndices[j], graph->roots[j],
                                graph->topologyHashes[j]};
        (graph->frameData.threadSafe ? m_WorkerPrepare : m_MainPrepare)[phase].push_back(binding);

        callbacks.clear();
        graph->players[j]->RegisterPhaseCallbacks(callbacks);
        for (const DirectorPhaseCallback& request : callbacks)
        {
            // A request for a phase that does not exist is dropped without a message.
            if (request.phase < 0 || request.phase >= kDirectorPhaseCount)
                continue;
            dynamic_array<BatchEntry>& entries = m_Batches[request.phase];
            BatchEntry* entry = nullptr;
            // One batch per distinct callback and phase: players that ask for the same function
            // are handed to it together in one call.
            for (BatchEntry& candidate : entries)
                if (candidate.callback == request.callback)
                    entry = &candidate;
            if (entry == nullptr)
            {
                // The binding list is allocated on its own, so its address holds when the batch
                // array grows during a callback. The destructor deletes it.
                entries.push_back(BatchEntry{request.callback,
                                             OLVEX_NEW(dynamic_array<DirectorBinding>, kMemDirector)(kMemDirector),
                                             request.preparingCallback});
                entry = &entries[entries.size() - 1];
            }
            entry->bindings->push_back(binding);
        }
    }
}

// May be called for a graph that is not listed, or twice for the same one; the second call finds
// nothing and returns.
void DirectorManager::UnregisterGraph(DirectorGraph* graph)
{
    bool found = false;
    for (dynamic_array<DirectorGraph*>* list : {&m_FrameGraphs, &m_FixedGraphs})
    {
        for (size_t i = 0; i < list->size() && !found; ++i)
            if ((*list)[i] == graph)
            {
                SwapRemoveAt(*list, i);
                found = true;
            }
        if (found)
            break;
    }
    if (!found)
        return;
    RemoveBindingsOf(m_MainPrepare[graph->preparePhase], graph);
    RemoveBindingsOf(m_WorkerPrepare[graph->preparePhase], graph);
    // All phases are searched, since a player may ask for callbacks in phases other than the one
    // its graph prepares in. A batch left empty stays in place for later graphs with the same
    // callback.
    for (dynamic_array<BatchEntry>& entries : m_Batches)
        for (BatchEntry& entry : entries)
            RemoveBindingsOf(*entry.bindings, graph);
}

void DirectorManager::RemovePlayer(DirectorPlayer* player)
{
    // Works on a copy, because UnregisterGraph swaps and removes elements in the very lists that
    // would be walked.
    dynamic_array<DirectorGraph*> graphs(kMemTempAlloc);
    for (const dynamic_array<DirectorGraph*>* list : {&m_FrameGraphs, &m_FixedGraphs})
        for (DirectorGraph* graph : *list)
            graphs.push_back(graph);
    for (DirectorGraph* graph : graphs)
    {
        if (graph->players.size() >= 2)
            continue;
        for (DirectorPlayer* listed : graph->players)
            if (listed == player)
            {
                UnregisterGraph(graph);
                break;
            }
    }
}

// Takes a used node where one is free and allocates only when none is. The item must not be null:
// PopQueued returns null for an empty queue, so a null item would end a drain early.
void DirectorManager::PushQueued(LockFreeStack* queue, void* item)
{
    auto* node = static_cast<QueuedItem*>(m_FreeQueueNodes->Pop());
    if (node == nullptr)
        node = new (LabelAlloc(sizeof(QueuedItem), kMemDirector, 0, 16, __FILE__, __LINE__)) QueuedItem();
    // Written before the push, as the node can be popped by another thread from then on.
    node->item = item;
    queue->Push(node);
}

void* DirectorManager::PopQueued(LockFreeStack* queue)
{
    auto* node = static_cast<QueuedItem*>(queue->Pop());
    if (node == nullptr)
        return nullptr;
    // Read before the node is recycled; once on the free list it may be taken and overwritten.
    void* item = node->item;
    m_FreeQueueNodes->Push(node);
    return item;
}

void DirectorManager::QueueRelease(DirectorGraph* graph)
{
    PushQueued(m_ReleaseQueue, graph);
}

void DirectorManager::DrainReleaseQueue()
{
    while (auto* graph = static_cast<DirectorGraph*>(PopQueued(m_ReleaseQueue)))
    {
        // Has to precede the free, or the prepare lists and batches would keep bindings to freed
        // memory.
        UnregisterGraph(graph);
        if (graph->releaseWhenStopped)
        {
            // The graph was made by placement new on labelled memory, so it is destroyed and freed
            // in two steps with the same label.
            graph->~DirectorGraph();
            LabelFree(graph, kMemDirector);
        }
    }
}

// --------------------------------------------------------------------------- [manager: frame work]

void DirectorManager::AdvanceFrameGraphs()
{
    const TimeManager* time = TimeManagerInstance();
    // Without a time manager both deltas are 0 and the scale is 1: frame IDs still advance but
    // times stand still.
    AdvanceFrameGraphsBy(time != nullptr ? time->GetDeltaTime() : 0.0f,
                         time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f, TimeScaleNow());
}

void DirectorManager::AdvanceFrameGraphsBy(float delta, float unscaledDelta, float timeScale)
{
    PlayableNodePool::Instance()->Refill();
    TimeAdvance advance{m_FrameGraphs.data(), delta, unscaledDelta, timeScale, false};
    RunForEach(&AdvanceOne, &advance, static_cast<int>(m_FrameGraphs.size()));
}

void DirectorManager::AdvanceFixedGraphs()
{
    const TimeManager* time = TimeManagerInstance();
    AdvanceFixedGraphsBy(time != nullptr ? time->GetFixedDeltaTime() : 0.0f, TimeScaleNow());
}

void DirectorManager::AdvanceFixedGraphsBy(float fixedDelta, float timeScale)
{
    // With the fixed flag set, AdvanceOne takes the first delta for each graph and never reads the
    // unscaled one.
    TimeAdvance advance{m_FixedGraphs.data(), fixedDelta, fixedDelta, timeScale, true};
    RunForEach(&AdvanceOne, &advance, static_cast<int>(m_FixedGraphs.size()));
}

// Prepares one tree and tells its player when the topology differs from the last known hash. It
// may run on a worker through PrepareOne, and then OnGraphTopologyChanged runs there too.
void DirectorManager::PrepareBinding(DirectorBinding& binding)
{
    PlayableFrameData& frame = binding.graph->frameData;
    Playable* root = binding.root;
    PlayableTraversal traversal;
    traversal.callback = &PrepareNode;
    traversal.followPlaying = true;
    traversal.checkRootOnly = true;
    // A tree where only the root prepares anything, unchanged since the last walk: the walk
    // would call the root alone and hash the same, unless the root's own call changes the tree.
    if (binding.onlyRootPrepares && root != nullptr && root->TreeStamp() == binding.walkedStamp &&
        root->PlayStamp() == binding.walkedPlayStamp)
    {
        // Say the last walk stored stamps 7 and 3 and both still hold: this one call replaces the
        // walk. If it moves the tree stamp to 8, the full walk follows, with rootDone set so the
        // root is not prepared twice.
        root->PrepareFrame(frame);
        if (root->TreeStamp() == binding.walkedStamp && root->PlayStamp() == binding.walkedPlayStamp)
            return;
        traversal.rootDone = true;
    }
    // Read before the walk: a play state set during it is seen at the next one.
    const uint64_t playStamp = root != nullptr ? root->PlayStamp() : 0;
    traversal.Visit(frame, root);
    binding.onlyRootPrepares = traversal.onlyRootPrepares;
    // Unlike the play stamp, this is read after the walk, so changes to the tree made by the walk
    // itself do not force another one.
    binding.walkedStamp = root != nullptr ? root->TreeStamp() : 0;
    binding.walkedPlayStamp = playStamp;
    if (traversal.topologyHash == binding.topologyHash)
        return;
    // The flag sits in the graph's shared frame data and stays until the next AdvanceTime, so the
    // process pass can still see it.
    frame.flags |= PlayableFrameData::kTopologyChanged;
    binding.player->OnGraphTopologyChanged(frame, binding.root, binding.outputIndex);
    binding.topologyHash = traversal.topologyHash;
}

// Finds out whether the first batch with bindings can prepare its trees itself, in one pass with
// its own work. It then returns the prepare list and sets batch to that batch's index; null means
// PrepareAll must run. With batches [none], [a, b], workers [a, b] and an empty main list, batch
// is 1 and the worker list is returned. One more binding in the main list would give null.
dynamic_array<DirectorBinding>* DirectorManager::PreparedByFirstBatch(int32_t phase, size_t& batch)
{
    if (HasJobScheduler())
        return nullptr;
    // The first batch with bindings, after batches that have none (their callbacks, handed no
    // bindings, do nothing).
    const dynamic_array<BatchEntry>& entries = m_Batches[phase];
    batch = 0;
    while (batch < entries.size() && entries[batch].bindings->empty())
        ++batch;
    if (batch == entries.size() || entries[batch].preparingCallback == nullptr)
        return nullptr;
    // One list, holding exactly the batch's bindings in its order: the serial prepares would run
    // in that order with nothing after them but this batch's callback.
    dynamic_array<DirectorBinding>& worker = m_WorkerPrepare[phase];
    dynamic_array<DirectorBinding>& main = m_MainPrepare[phase];
    if (!worker.empty() && !main.empty())
        return nullptr;
    // If both are empty this is the empty main list, and the size test below rejects it, because
    // the batch has at least one binding.
    dynamic_array<DirectorBinding>& list = worker.empty() ? main : worker;
    const dynamic_array<DirectorBinding>& bindings = *entries[batch].bindings;
    if (list.size() != bindings.size())
        return nullptr;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].graph != bindings[i].graph || list[i].player != bindings[i].player || list[i].root != bindings[i].root ||
            list[i].outputIndex != bindings[i].outputIndex)
            return nullptr;
    // The prepare list is returned, not the batch's equal copy, since its bindings carry the hash
    // and stamps of the last walk.
    return &list;
}

void DirectorManager::RunPhase(int32_t phase)
{
    if (phase < 0 || phase >= kDirectorPhaseCount)
        return;
    // Drained first, so graphs stopped since the last phase are neither prepared nor called, and
    // are gone before queued script playables are freed.
    DrainReleaseQueue();
    DrainScriptPlayableQueues();
    size_t preparing = 0;
    dynamic_array<DirectorBinding>* prepared = PreparedByFirstBatch(phase, preparing);
    if (prepared == nullptr)
        PrepareAll(phase);
    // A callback may start or stop graphs: entries are read by index, each list as it stands.
    for (size_t i = 0; i < m_Batches[phase].size(); ++i)
    {
        // Copied, because a callback that starts a graph can grow the batch array and move its
        // entries; the list behind the bindings pointer stays where it is.
        BatchEntry entry = m_Batches[phase][i];
        if (prepared != nullptr && i == preparing)
            entry.preparingCallback(*prepared);
        else
            entry.callback(*entry.bindings);
    }
}

// Worker bindings go to jobs while the calling thread handles the main list, then it waits, so no
// callback sees a half-prepared tree. Without a scheduler the main list runs first and the
// workers' list after it. The worker list must not change size until the wait returns, as the jobs
// index into its storage.
void DirectorManager::PrepareAll(int32_t phase)
{
    dynamic_array<DirectorBinding>& workers = m_WorkerPrepare[phase];
    JobGroupHandle group;
    const bool parallel = HasJobScheduler() && !workers.empty();
    if (parallel)
        SubmitParallelJob(group, &PrepareOne, workers.data(), static_cast<int>(workers.size()), nullptr);
    for (DirectorBinding& binding : m_MainPrepare[phase])
        PrepareBinding(binding);
    if (parallel)
        WaitForJobGroup(group);
    else
        for (DirectorBinding& binding : workers)
            PrepareBinding(binding);
}

// ---------------------------------------------------------------------- [manager: script playables]

int16_t DirectorManager::ResolveScriptMethods(ScriptClass klass)
{
    // Returns a number counted from 1, or -1 for a class with none of the four methods. The first
    // class with one gets 1, which ScriptMethodsAt reads from slot 0.
    if (klass == nullptr)
        return -1;
    for (const ScriptClassIndex& known : m_ScriptClasses)
        if (known.klass == klass)
            return known.index;
    // Generic instances share the record of the first class above them that is not generic.
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    const ScriptClass base = builtins != nullptr ? builtins->playable : nullptr;
    const ScriptClass key = ScriptApi::FirstNonGenericAncestor(klass, base);
    for (const ScriptClassIndex& known : m_ScriptClasses)
        if (known.klass == key)
            return known.index;
    const PlayableScriptMethods methods{ScriptApi::FindMethodBelow("PrepareFrame", key, base),
                                        ScriptApi::FindMethodBelow("ProcessFrame", key, base),
                                        ScriptApi::FindMethodBelow("OnSetTime", key, base),
                                        ScriptApi::FindMethodBelow("OnSetPlayState", key, base)};
    int16_t index = -1;
    // One method is enough for a record; those not found stay null in it and have to be tested
    // before a call.
    if (!methods.prepareFrame.IsNull() || !methods.processFrame.IsNull() || !methods.onSetTime.IsNull() ||
        !methods.onSetPlayState.IsNull())
    {
        m_ScriptMethods.push_back(methods);
        index = static_cast<int16_t>(m_ScriptMethods.size());
    }
    // Classes without methods are remembered with -1 as well, so the search by name is not
    // repeated for them. A generic instance gets its own entry below, and the first loop finds it
    // next time.
    m_ScriptClasses.push_back(ScriptClassIndex{key, index});
    if (key != klass)
        m_ScriptClasses.push_back(ScriptClassIndex{klass, index});
    return index;
}

const PlayableScriptMethods* DirectorManager::ScriptMethodsAt(int16_t index) const
{
    // Accepts 1 up to the number of records; 0, -1 and anything larger give null. Do not keep the
    // pointer, since resolving another class may move the records.
    return index >= 1 && static_cast<size_t>(index) <= m_ScriptMethods.size() ? &m_ScriptMethods[static_cast<size_t>(index) - 1]
                                                                              : nullptr;
}

void DirectorManager::QueueCreatedScriptPlayable(Playable* playable)
{
    PushQueued(m_CreatedQueue, playable);
}

void DirectorManager::QueueDestroyedScriptPlayable(Playable* playable)
{
    PushQueued(m_DestroyQueue, playable);
}

// Creations are taken in before destructions, so a playable made and destroyed between two phases
// is listed first and then removed. In the other order it would be freed and then listed.
void DirectorManager::DrainScriptPlayableQueues()
{
    while (auto* playable = static_cast<Playable*>(PopQueued(m_CreatedQueue)))
        m_ScriptPlayables.push_back(playable);
    while (auto* playable = static_cast<Playable*>(PopQueued(m_DestroyQueue)))
    {
        for (size_t i = 0; i < m_ScriptPlayables.size(); ++i)
            if (m_ScriptPlayables[i] == playable)
            {
                SwapRemoveAt(m_ScriptPlayables, i);
                break;
            }
        // The managed handle is given up while the playable is still whole, before its destructor
        // and the free.
        playable->ReleaseManagedHandle();
        playable->~Playable();
        LabelFree(playable, kMemDirector);
    }
}

void DirectorManager::DestroyScriptPlayables()
{
    // With the records gone, ScriptMethodsAt returns null for every index during the teardown that
    // follows.
    m_ScriptClasses.clear();
    m_ScriptMethods.clear();
    // The playables made since the last phase run are live too.
    while (auto* playable = static_cast<Playable*>(PopQueued(m_CreatedQueue)))
        m_ScriptPlayables.push_back(playable);
    // Schedules from a copy, so the walk does not depend on the member list staying unchanged; the
    // drain then removes and frees the playables.
    dynamic_array<Playable*> live(kMemTempAlloc);
    live.assign(m_ScriptPlayables.begin(), m_ScriptPlayables.end());
    for (Playable* playable : live)
        playable->ScheduleDestroy();
    DrainScriptPlayableQueues();
}

// ------------------------------------------------------------------------ [hooks and lifetime]

namespace
{
void FrameStartHook()
{
    if (DirectorManager* manager = DirectorManager::Instance())
        manager->AdvanceFrameGraphs();
}

void FixedStepHook()
{
    if (DirectorManager* manager = DirectorManager::Instance())
        manager->AdvanceFixedGraphs();
}

// The loop's hooks take no arguments, so the phase is baked in by the template, with one function
// for each.
template <int Phase>
void PhaseHook()
{
    if (DirectorManager* manager = DirectorManager::Instance())
        manager->RunPhase(Phase);
}

// Entries are in phase order. If the phase count grows, the missing ones are null and Create would
// install empty hooks for them.
constexpr PlayerLoopHook kPhaseHooks[kDirectorPhaseCount] = {&PhaseHook<0>, &PhaseHook<1>, &PhaseHook<2>, &PhaseHook<3>,
                                                            &PhaseHook<4>, &PhaseHook<5>, &PhaseHook<6>};
} // namespace

void DirectorManager::Create()
{
    if (s_DirectorManager != nullptr)
        return;
    // The node pool exists before the manager and outlives it, as the manager refills it each
    // frame and destroys playables as it goes down.
    PlayableNodePool::Create();
    s_DirectorManager = new (LabelAlloc(sizeof(DirectorManager), kMemDirector, 0, 16, __FILE__, __LINE__)) DirectorManager();
    // Installed last, when the instance is ready to serve them.
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    hooks.hooks[kDirectorFrameStartHookSlot] = &FrameStartHook;
    hooks.hooks[kDirectorFixedStepHookSlot] = &FixedStepHook;
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
        hooks.hooks[kDirectorPhaseHookSlots[phase]] = kPhaseHooks[phase];
}

void DirectorManager::Destroy()
{
    if (s_DirectorManager == nullptr)
        return;
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    // Only the first slot is compared, since Create fills them all together. If something else has
    // been installed there, the table is left alone.
    if (hooks.hooks[kDirectorFrameStartHookSlot] == &FrameStartHook)
    {
        hooks.hooks[kDirectorFrameStartHookSlot] = nullptr;
        hooks.hooks[kDirectorFixedStepHookSlot] = nullptr;
        for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
            hooks.hooks[kDirectorPhaseHookSlots[phase]] = nullptr;
    }
    // The instance pointer is cleared only after the destructor, so Instance() still answers for
    // playables that are torn down inside it.
    s_DirectorManager->~DirectorManager();
    LabelFree(s_DirectorManager, kMemDirector);
    s_DirectorManager = nullptr;
    PlayableNodePool::Destroy();
}
