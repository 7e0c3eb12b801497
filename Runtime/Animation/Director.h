#pragma once
// The director: players that play trees of playables, the graph that binds a tree to its player
// and keeps its time, and the one manager of the process that advances every playing graph once
// per frame (or per fixed step) and, at seven points of the frame (`DirectorPhase`), runs the
// prepare pass over the graphs of that phase and then the batch callbacks players registered
// for it.
//
// Owns: the manager owns the node pool of the playables, the graphs queued for release and its
// per-phase lists; a player owns its current graph until it is released.
// Threads: everything runs on the main thread except the jobs: time advances run one job per
// graph, the prepare pass of graphs whose every node can be prepared on a worker one job per
// binding; the manager waits for all of them before it calls the batch callbacks.
// Failures: binding a null root or a null player reports an error; the graph still starts and
// then only advances its time.

#include "Runtime/Animation/Playable.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>

class DirectorPlayer;
struct DirectorGraph;

enum DirectorPhase : int32_t
{
    kDirectorFixedUpdate = 0,   // every fixed step, after the scripts' FixedUpdate
    kDirectorFixedPhysics = 1,  // every fixed step, after the physics simulations
    kDirectorUpdate = 2,        // after the scripts' Update
    kDirectorPreAnimation = 3,  // just before the frame's legacy animation update
    kDirectorPostAnimation = 4, // just after it
    kDirectorLateUpdate = 5,    // after LateUpdate
    kDirectorPreRender = 6,     // just before rendering
    kDirectorPhaseCount = 7,
};

enum DirectorTimeUpdateMode : int32_t
{
    kDirectorScaledTime = 1, // 0 and 1: the frame's delta time
    kDirectorUnscaledTime = 2,
    kDirectorManualTime = 3, // never advanced nor scheduled
};

struct DirectorBinding
{
    DirectorGraph* graph;
    DirectorPlayer* player;
    int32_t outputIndex;
    Playable* root;
    // Kept only in the prepare lists.
    uint64_t topologyHash;
    // What the last prepare walk found (Director.cpp, PrepareBinding).
    bool onlyRootPrepares = false;
    uint64_t walkedStamp = 0;
    uint64_t walkedPlayStamp = 0;
};

// Called once per phase run with the bindings of every graph whose player registered it there.
typedef void (*DirectorBatchCallback)(dynamic_array<DirectorBinding>& bindings);

struct DirectorPhaseCallback
{
    DirectorBatchCallback callback;
    int32_t phase;
    // Optional: the callback for a phase run without a job scheduler in which this batch's
    // bindings are all the director would prepare and no batch before it has bindings. It is
    // handed the prepare list itself (the batch's bindings in its order, with the records of the
    // prepare walks) instead of `callback`, and must run DirectorManager::PrepareBinding on each
    // binding, in list order, before it uses it: the batch may then work on each tree while the
    // prepare's loads are still in the cache, as no one else runs between the prepares and it.
    DirectorBatchCallback preparingCallback = nullptr;
};

struct DirectorGraph
{
    int32_t timeUpdateMode = 0;
    dynamic_array<DirectorPlayer*> players{kMemDirector};
    dynamic_array<Playable*> roots{kMemDirector};
    dynamic_array<uint64_t> topologyHashes{kMemDirector};
    dynamic_array<int32_t> outputIndices{kMemDirector};
    PlayableFrameData frameData;
    int32_t preparePhase = kDirectorUpdate;
    bool playing = false;
    bool releaseWhenStopped = false;
    ScriptObjectHandle userDataHandle = 0;

    void Bind(Playable* root, DirectorPlayer* player, int32_t outputIndex, rt::Object* userData);
    void Start();
    void Release();
    void AdvanceTime(float delta, float timeScale);
    void SetTime(double time) { frameData.time = time; }
    // Mode 3 takes the graph off the manager's lists.
    void SetTimeUpdateMode(int32_t mode);
    // Only while not playing.
    void SetPreparePhase(int32_t phase);
};

// A behaviour that plays a tree of playables; the Animator is its concrete kind. It is never
// added to a behaviour update list: it works from the phase callbacks it registers.
class DirectorPlayer : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_DirectorPlayer;

    DirectorPlayer(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) {}

    void ReleaseOnMainThread() override;
    int ClassIDOfInstance() const override { return kClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    static const char* GetTypeString() { return "DirectorPlayer"; }

    // The base registers ProcessFramePass at phase 2.
    virtual void RegisterPhaseCallbacks(dynamic_array<DirectorPhaseCallback>& callbacks);
    virtual void OnGraphTopologyChanged(PlayableFrameData& frame, Playable* root, int32_t outputIndex);
    virtual int32_t GetTimeUpdateMode() const { return kDirectorScaledTime; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    // Stops, then binds the root in a new graph and starts it.
    virtual void Play(Playable* root, rt::Object* userData);
    virtual void Stop();
    virtual void ApplyPreparePhase();

    DirectorGraph* Graph() const { return m_Graph; }

    // The base batch callback: the process pass over each binding's tree.
    static void ProcessFramePass(dynamic_array<DirectorBinding>& bindings);

private:
    DirectorGraph* m_Graph = nullptr;
};

// The four methods of one script class of playables; a missing method is null.
struct PlayableScriptMethods
{
    ScriptMethod prepareFrame;
    ScriptMethod processFrame;
    ScriptMethod onSetTime;
    ScriptMethod onSetPlayState;
};

class DirectorManager
{
public:
    static DirectorManager* Instance();
    // Also makes the playables' node pool and fills the director's player-loop hooks.
    static void Create();
    static void Destroy();

    void RegisterGraph(DirectorGraph* graph);
    void UnregisterGraph(DirectorGraph* graph);
    // Unregisters every graph of fewer than two players that lists the player.
    void RemovePlayer(DirectorPlayer* player);
    void QueueRelease(DirectorGraph* graph);
    // The frame-start hook: refills the node pool, then advances the frame-time graphs by the
    // time manager's deltas.
    void AdvanceFrameGraphs();
    void AdvanceFrameGraphsBy(float delta, float unscaledDelta, float timeScale);
    // The hook at the start of every fixed step.
    void AdvanceFixedGraphs();
    void AdvanceFixedGraphsBy(float fixedDelta, float timeScale);
    void RunPhase(int32_t phase);

    const dynamic_array<DirectorGraph*>& FrameGraphs() const { return m_FrameGraphs; }
    const dynamic_array<DirectorGraph*>& FixedGraphs() const { return m_FixedGraphs; }
    const dynamic_array<DirectorBinding>& PrepareList(int32_t phase, bool worker) const
    {
        return worker ? m_WorkerPrepare[phase] : m_MainPrepare[phase];
    }

    static void PrepareBinding(DirectorBinding& binding);

    // --- Script playables ----------------------------------------------------------------------
    // The class's index in the table of script methods: the class, or the class below the
    // managed playable class it derives through, already known; else a new record when it has
    // one of the four methods (its 1-based index), or -1.
    int16_t ResolveScriptMethods(ScriptClass klass);
    // Null outside the table.
    const PlayableScriptMethods* ScriptMethodsAt(int16_t index) const;
    void QueueCreatedScriptPlayable(Playable* playable);
    void QueueDestroyedScriptPlayable(Playable* playable);
    // Forgets the script-method table, schedules every live script playable for destruction and
    // destroys them at once (scene unload, end of play).
    void DestroyScriptPlayables();
    const dynamic_array<Playable*>& LiveScriptPlayables() const { return m_ScriptPlayables; }

private:
    struct BatchEntry
    {
        DirectorBatchCallback callback;
        dynamic_array<DirectorBinding>* bindings;
        DirectorBatchCallback preparingCallback;
    };

    // The prepare list the phase's first batch with bindings (its index in `batch`) prepares
    // itself (see DirectorPhaseCallback), or null.
    dynamic_array<DirectorBinding>* PreparedByFirstBatch(int32_t phase, size_t& batch);
    // Every binding of the phase's prepare lists (the worker list in parallel where a scheduler runs).
    void PrepareAll(int32_t phase);

    DirectorManager();
    ~DirectorManager();
    void DrainReleaseQueue();
    void DrainScriptPlayableQueues();
    void PushQueued(LockFreeStack* queue, void* item);
    void* PopQueued(LockFreeStack* queue);

    struct ScriptClassIndex
    {
        ScriptClass klass;
        int16_t index;
    };

    dynamic_array<DirectorBinding> m_WorkerPrepare[kDirectorPhaseCount];
    dynamic_array<DirectorBinding> m_MainPrepare[kDirectorPhaseCount];
    dynamic_array<BatchEntry> m_Batches[kDirectorPhaseCount];
    dynamic_array<DirectorGraph*> m_FrameGraphs{kMemDirector};
    dynamic_array<DirectorGraph*> m_FixedGraphs{kMemDirector};
    LockFreeStack* m_ReleaseQueue = nullptr;
    LockFreeStack* m_CreatedQueue = nullptr;
    LockFreeStack* m_DestroyQueue = nullptr;
    LockFreeStack* m_FreeQueueNodes = nullptr;
    dynamic_array<ScriptClassIndex> m_ScriptClasses{kMemDirector};
    dynamic_array<PlayableScriptMethods> m_ScriptMethods{kMemDirector};
    dynamic_array<Playable*> m_ScriptPlayables{kMemDirector};
};

// The player-loop slots the director fills.
constexpr int kDirectorFrameStartHookSlot = 30;
constexpr int kDirectorFixedStepHookSlot = 31;
constexpr int kDirectorPhaseHookSlots[kDirectorPhaseCount] = {25, 28, 23, 26, 27, 24, 29};
