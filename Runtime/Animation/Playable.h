#pragma once
// Playables: nodes of time-driven trees. Each node keeps its input ports (weight and the playable
// feeding it) and output ports (the playable or director player consuming it) in a pooled node;
// connections, weights, time and play state are set here, and the traversal the director's
// passes run walks a tree by weight and play state while it hashes the tree's topology.
//
// Owns: the process's node pool (`PlayableNodePool`); every playable owns its node.
// Threads: connections, weights, time and play state change on the main thread. The pool may be
// used from any thread (lock-free free lists, atomic counts); its refill runs on the main thread
// at frame start. A traversal touches only the tree it is given.
// Failures: connecting to a port that does not exist or is taken, and disconnecting an input that
// does not exist, report an error and leave the ports as they were (connect answers false).

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/JobLockFree.h"

#include <atomic>
#include <cstdint>

namespace rt
{
class Object;
}
class DirectorPlayer;
class Playable;

// An output port holding this value is bound to a director player, not to a playable; an input
// port holding it is never overwritten.
inline Playable* PlayableDirectorMarker()
{
    return reinterpret_cast<Playable*>(static_cast<uintptr_t>(2));
}

inline bool IsRealPlayable(const Playable* playable)
{
    return playable != nullptr && playable != PlayableDirectorMarker();
}

// A null peer is a free port.
struct PlayablePort
{
    float weight;
    Playable* peer;
};
static_assert(sizeof(PlayablePort) == 16 && offsetof(PlayablePort, peer) == 8);

struct PlayableNode;

// Where a node that did not come from the pool goes back to (an owner that keeps a tree's
// playables together in its own memory).
class PlayableNodeSource
{
public:
    virtual void ReturnNode(PlayableNode* node) = 0;

protected:
    ~PlayableNodeSource() = default;
};

// The ports of one playable. A node of size class c is made with room for 4 << c inputs and as
// many outputs.
struct PlayableNode : LockFreeNode
{
    static constexpr int kSizeClassCount = 5;
    static constexpr int CapacityOf(int sizeClass) { return 4 << sizeClass; }

    dynamic_array<PlayablePort> inputs{kMemDirector};
    dynamic_array<PlayablePort> outputs{kMemDirector};
    int32_t sizeClass = 0;
    PlayableNodeSource* source = nullptr; // null: the pool's
};

// One per process. Nodes are taken from per-class free lists and, when a list ran dry, allocated
// and counted so that the next frame-start refill restocks that class in bulk.
class PlayableNodePool
{
public:
    static PlayableNodePool* Instance();
    static void Create();
    static void Destroy();

    // A node of the class with its input and output counts reset to 0.
    PlayableNode* Take(int sizeClass);
    void Return(PlayableNode* node);
    // For each class that ran dry since the last refill, allocates as many nodes again as it has
    // allocated in all (times the growth factor) onto its free list; then clears the grew flag.
    void Refill();

    int32_t AllocatedCount(int sizeClass) const { return m_Allocated[sizeClass].load(std::memory_order_relaxed); }
    int32_t InUseCount(int sizeClass) const { return m_InUse[sizeClass].load(std::memory_order_relaxed); }
    bool Grew() const { return m_Grew.load(std::memory_order_relaxed) != 0; }
    bool FreeListEmpty(int sizeClass) const { return m_Free[sizeClass]->IsEmpty(); }

private:
    PlayableNodePool();
    ~PlayableNodePool();
    PlayableNode* Allocate(int sizeClass);

    float m_GrowthFactor = 1.0f;
    std::atomic<int32_t> m_Grew{0};
    std::atomic<int32_t> m_Allocated[PlayableNode::kSizeClassCount] = {};
    std::atomic<int32_t> m_InUse[PlayableNode::kSizeClassCount] = {};
    LockFreeStack* m_Free[PlayableNode::kSizeClassCount] = {};
};

// What the director hands every prepare and process call of one graph.
struct PlayableFrameData
{
    enum Flags : uint32_t
    {
        kTopologyChanged = 1u << 0,
    };

    int32_t frameID = 0;
    double time = 0.0;
    double previousTime = 0.0;
    float timeScale = 1.0f;
    // Every node of the bound tree can be prepared on a job worker.
    bool threadSafe = true;
    uint32_t flags = 0;
    // Kept alive by the graph's handle on it.
    rt::Object* userData = nullptr;
};

// The base of every playable kind. A native playable is made and destroyed by its owner; a
// script-backed one (CreateScriptPlayable) owns an object of a managed class derived from the
// managed playable class, forwards its frame, time and play-state operations to that class's
// methods "PrepareFrame", "ProcessFrame", "OnSetTime" and "OnSetPlayState", and is destroyed by
// the director after ScheduleDestroy.
class Playable
{
public:
    Playable();
    // A script-backed playable of the managed class (null when the object cannot be made): put
    // on the director's created queue, its script methods resolved.
    static Playable* CreateScriptPlayable(ScriptClass klass);
    // The managed object no longer reaches this playable; the director destroys it at its next
    // phase run. Later calls do nothing.
    void ScheduleDestroy();
    rt::Object* ScriptObject() const { return m_ScriptObject; }
    // -1: no script methods; 0: not resolved yet; from 1: the class's record in the director's
    // table of playable script methods.
    int16_t ScriptMethodIndex() const { return m_ScriptMethodIndex; }
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    // Gives the node back to the pool.
    virtual ~Playable();

    // True exactly when no script methods are attached.
    virtual bool CanPrepareOnWorker() const;
    virtual void PrepareFrame(const PlayableFrameData& frame);
    // True only for a kind whose PrepareFrame does nothing in its present play state (a kind
    // that overrides PrepareFrame answers for itself); the base answers false.
    virtual bool PreparesNothing() const { return false; }
    // Pushed down to every input in port order.
    virtual void SetTime(double time);
    virtual double GetTime() const;
    // Stored, then pushed down to every input in port order.
    virtual void SetPlayState(int32_t state);
    virtual int32_t GetPlayState() const;
    // Forwards both words to every input; no kind gives them a meaning of its own.
    virtual void BroadcastToInputs(uintptr_t first, uintptr_t second);
    virtual void ProcessFrame(int32_t outputIndex, const PlayableFrameData& frame, DirectorPlayer* player);
    virtual void ReleaseManagedHandle();
    // Index -1 appends an input of weight 1; an existing index takes the peer and keeps its weight,
    // unless the port is bound to a director player; any other index is refused silently.
    virtual bool SetInputConnection(Playable* peer, int32_t index);
    // Index -1 means port 0. A free port, or one bound to a director player, takes the peer.
    virtual bool SetOutputConnection(Playable* peer, int32_t index);

    // Destination input first, then source output; an input already set is not undone when the
    // output side refuses. The destination may be null or the director marker (output side only).
    static bool Connect(Playable* source, Playable* destination, int32_t sourceOutputIndex,
                        int32_t destinationInputIndex);
    // Clears the input's peer (its weight stays) and the peer's output port that points back here;
    // nothing on a null playable.
    static void DisconnectInput(Playable* playable, int32_t index);
    // Ignored for a negative weight or an index outside the inputs. Inline, as the next: the
    // state machines and mixers set and read port weights several times a frame.
    void SetInputWeight(int32_t index, float weight)
    {
        if (weight < 0.0f || index < 0 || index >= InputCount())
            return;
        m_Node->inputs[static_cast<size_t>(index)].weight = weight;
    }
    // -1 for an index outside the inputs.
    float GetInputWeight(int32_t index) const
    {
        if (index < 0 || index >= InputCount())
            return -1.0f;
        return m_Node->inputs[static_cast<size_t>(index)].weight;
    }

    int32_t InputCount() const { return static_cast<int32_t>(m_Node->inputs.size()); }
    int32_t OutputCount() const { return static_cast<int32_t>(m_Node->outputs.size()); }
    // Null outside the ports.
    Playable* GetInput(int32_t index) const;
    Playable* GetOutput(int32_t index) const;
    const PlayableNode& Node() const { return *m_Node; }
    // Moves the ports into a node of at least the present capacity (from another source) and
    // gives the present node back to where it came from.
    void MoveNode(PlayableNode* node);
    // A value no other playable ever had, renewed whenever an input connection of this playable
    // or of any playable feeding it changes: owners that bound a tree compare it to know whether
    // the tree gained or lost playables since.
    uint64_t TreeStamp() const { return m_TreeStamp; }
    // As the tree stamp, renewed whenever the play state of this playable or of any playable
    // feeding it is set.
    uint64_t PlayStamp() const { return m_PlayStamp; }

private:
    // The class's record of script methods, resolving the index first when it is 0; null without one.
    const struct PlayableScriptMethods* ScriptMethods();
    void GrowNode();
    static void ReleaseNode(PlayableNode* node);
    void DisconnectOwnInput(int32_t index);
    // A new stamp on this playable and on every playable it feeds, up to the roots.
    void RenewTreeStamp();
    void RenewStamp(uint64_t Playable::*field);

    rt::Object* m_ScriptObject = nullptr;
    PlayableNode* m_Node = nullptr;
    int32_t m_PlayState = 1;
    int16_t m_ScriptMethodIndex = -1;
    ScriptObjectHandle m_ScriptHandle = 0;
    // Set by the first ScheduleDestroy: the playable is queued and freed once however often it
    // is destroyed (a script's destroy then the director's clean-up before a phase run).
    std::atomic<bool> m_DestroyScheduled{false};
    uint64_t m_TreeStamp = 0;
    uint64_t m_PlayStamp = 0;
};

// The walk of the director's passes. The callback runs for every node reached with a weight above
// 0; inputs are followed by weight, and with `followPlaying` also when the input is playing.
struct PlayableTraversal
{
    typedef void (*Callback)(const PlayableFrameData& frame, Playable& playable, Playable* parent, uintptr_t first,
                             uintptr_t second, uintptr_t third);

    Callback callback = nullptr;
    bool followPlaying = true;
    // The root's callback already ran: the walk starts at its inputs.
    bool rootDone = false;
    // Also find out whether only the root's callback can do anything (see below).
    bool checkRootOnly = false;
    // Results: whether every node visited can be prepared on a worker, and the topology hash;
    // with checkRootOnly, whether every other playable of the tree prepares nothing and every
    // one with inputs plays: then, while the root's TreeStamp and PlayStamp stay as they are, the
    // walk reaches the same playables, hashes the same and calls nothing but the root's callback.
    bool allThreadSafe = true;
    uint64_t topologyHash = 0;
    bool onlyRootPrepares = false;

    void Visit(const PlayableFrameData& frame, Playable* root, uintptr_t first = 0, uintptr_t second = 0,
               uintptr_t third = 0);

private:
    void VisitNode(const PlayableFrameData& frame, Playable* playable, Playable* parent, uintptr_t first,
                   uintptr_t second, uintptr_t third, float weight);
};

// What one input port adds to the topology hash (XOR-ed in): the peer's address times a fixed odd
// constant, rotated left by the port number + 1; 0 for a free port.
uint64_t PlayablePortHash(const Playable* peer, int32_t portIndex);
