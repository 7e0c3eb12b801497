/*
 * Keeps the playable graph: each playable owns a pooled node whose input and output ports point at
 * other playables, and frames, times and play states travel along those ports. The node pool must
 * be created before the first playable, since a playable takes its node on construction. Nodes
 * come from lock-free lists, one per size class, and a playable that outgrows its node moves to
 * one of the next class. Relinking stamps everything downstream with a new number, while the
 * traversal goes the other way, from a root into its inputs, multiplying weights and gathering a
 * topology hash. Playables made from a script class also call that class's methods.
 */
#include "Runtime/Animation/Playable.h"

#include "Runtime/Animation/Director.h"
#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

// ------------------------------------------------------------------------------------- node pool

namespace
{
PlayableNodePool* s_NodePool = nullptr;

// The messages carry no file and line: they speak of the caller's tree, not of this code.
void ReportPlayableError(const char* message)
{
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0, 0);
}
} // namespace

PlayableNodePool* PlayableNodePool::Instance()
{
    return s_NodePool;
}

void PlayableNodePool::Create()
{
    if (s_NodePool == nullptr)
        s_NodePool = new (LabelAlloc(sizeof(PlayableNodePool), kMemDirector, 0, 16, __FILE__, __LINE__)) PlayableNodePool();
}

void PlayableNodePool::Destroy()
{
    if (s_NodePool == nullptr)
        return;
    s_NodePool->~PlayableNodePool();
    // Memory came from LabelAlloc with placement new, so the destructor runs by hand and the block
    // is freed under the same label.
    LabelFree(s_NodePool, kMemDirector);
    s_NodePool = nullptr;
}

PlayableNodePool::PlayableNodePool()
{
    for (LockFreeStack*& list : m_Free)
        list = LockFreeStack::Create();
}

PlayableNodePool::~PlayableNodePool()
{
    // Nodes still held by playables are theirs; only the free ones are freed here.
    for (LockFreeStack*& list : m_Free)
    {
        for (LockFreeNode* node = list->TakeAll(); node != nullptr;)
        {
            // Read before the node is freed, because the link lives inside the node itself.
            LockFreeNode* next = node->Next();
            auto* playableNode = static_cast<PlayableNode*>(node);
            playableNode->~PlayableNode();
            LabelFree(playableNode, kMemDirector);
            node = next;
        }
        LockFreeStack::Destroy(list);
        list = nullptr;
    }
}

PlayableNode* PlayableNodePool::Allocate(int sizeClass)
{
    void* memory = LabelAlloc(sizeof(PlayableNode), kMemDirector, 0, 16, __FILE__, __LINE__);
    auto* node = new (memory) PlayableNode();
    node->SetNext(nullptr);
    node->sizeClass = sizeClass;
    node->inputs.reserve(static_cast<size_t>(PlayableNode::CapacityOf(sizeClass)));
    node->outputs.reserve(static_cast<size_t>(PlayableNode::CapacityOf(sizeClass)));
    // Counts nodes ever made in this class, free or in use; Refill sizes its batch from it.
    m_Allocated[sizeClass].fetch_add(1, std::memory_order_relaxed);
    return node;
}

// An empty list never fails the caller: a node is allocated on the spot and m_Grew is raised, so
// that the next Refill stocks the classes that ran dry.
PlayableNode* PlayableNodePool::Take(int sizeClass)
{
    auto* node = static_cast<PlayableNode*>(m_Free[sizeClass]->Pop());
    if (node == nullptr)
    {
        node = Allocate(sizeClass);
        int32_t expected = m_Grew.load(std::memory_order_relaxed);
        // A failed exchange reloads expected, so the loop ends with the flag at 1 whatever it held
        // before.
        while (!m_Grew.compare_exchange_weak(expected, 1, std::memory_order_acq_rel))
        {
        }
    }
    m_InUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    // Return leaves the old ports in place, so a node is emptied here, when it is taken.
    node->inputs.clear();
    node->outputs.clear();
    return node;
}

void PlayableNodePool::Return(PlayableNode* node)
{
    m_InUse[node->sizeClass].fetch_sub(1, std::memory_order_relaxed);
    // Nothing touches the node after the push, since another thread may take it at once. It goes
    // back by its class, even if GrowNode has enlarged its arrays beyond that class.
    m_Free[node->sizeClass]->Push(node);
}

void PlayableNodePool::Refill()
{
    if (m_Grew.load(std::memory_order_acquire) == 0)
        return;
    for (int sizeClass = 0; sizeClass < PlayableNode::kSizeClassCount; ++sizeClass)
    {
        const int32_t allocated = AllocatedCount(sizeClass);
        if (allocated <= 0 || !m_Free[sizeClass]->IsEmpty())
            continue;
        // Truncated towards zero: with a growth factor of 0.5, 7 allocated nodes add 3 and a
        // single one adds none. The count is fixed before the loop because Allocate raises the
        // total.
        const int count = static_cast<int>(static_cast<float>(allocated) * m_GrowthFactor);
        for (int i = 0; i < count; ++i)
            m_Free[sizeClass]->Push(Allocate(sizeClass));
    }
    m_Grew.store(0, std::memory_order_release);
}

// -------------------------------------------------------------------------------------- playable

namespace
{
std::atomic<uint64_t> s_LastTreeStamp{0};

uint64_t NewTreeStamp()
{
    // The first stamp is 1. Relaxed order is enough, as stamps need only differ from each other;
    // tree and play stamps draw on the same counter.
    return s_LastTreeStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

Playable::Playable()
{
    m_Node = PlayableNodePool::Instance()->Take(0);
    // One unconnected output from the start, so output port 0 exists before any connection is
    // made.
    m_Node->outputs.push_back(PlayablePort{0.0f, nullptr});
    // Fresh, so that a playable made where a destroyed one lived never shows the old stamp.
    m_TreeStamp = NewTreeStamp();
    m_PlayStamp = NewTreeStamp();
}

Playable::~Playable()
{
    ReleaseNode(m_Node);
    m_Node = nullptr;
}

void Playable::ReleaseNode(PlayableNode* node)
{
    // A node with a source goes back to that source; the shared pool takes only the others.
    if (node->source != nullptr)
        node->source->ReturnNode(node);
    else
        PlayableNodePool::Instance()->Return(node);
}

void Playable::MoveNode(PlayableNode* node)
{
    // The ports are copied before the old node is released, as another thread could take and clear
    // it right after. Peers need no update because ports point at playables, not nodes, but
    // references into the old port arrays are dead from here on.
    node->inputs.assign(m_Node->inputs.begin(), m_Node->inputs.end());
    node->outputs.assign(m_Node->outputs.begin(), m_Node->outputs.end());
    ReleaseNode(m_Node);
    m_Node = node;
}

namespace
{
using ManagedPlayable = OlvexEngine::Experimental::Director::Playable;
using ManagedFrameData = OlvexEngine::Experimental::Director::FrameData;

// The script gets the frame as its managed record by reference (and the graph's user data).
void InvokeWithFrame(ScriptMethod method, rt::Object* target, const PlayableFrameData& frame, bool withUserData)
{
    // A copy on the stack, valid only during the call; the caller's frame stays as it was.
    ManagedFrameData record{};
    record.m_FrameID = frame.frameID;
    record.m_Time = frame.time;
    record.m_LastTime = frame.previousTime;
    record.m_TimeScale = frame.timeScale;
    ScriptingInvocation call(method);
    call.target = target;
    call.arguments.AddStructReference(&record);
    if (withUserData)
        call.arguments.AddObject(frame.userData);
    call.Invoke();
}
} // namespace

// Gives null when the class, the director or the new object is missing, before anything native is
// allocated.
Playable* Playable::CreateScriptPlayable(ScriptClass klass)
{
    DirectorManager* director = DirectorManager::Instance();
    rt::Object* object = klass != nullptr && director != nullptr ? ScriptApi::NewObject(klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    auto* playable = new (LabelAlloc(sizeof(Playable), kMemDirector, 0, 16, __FILE__, __LINE__)) Playable();
    playable->m_ScriptObject = object;
    playable->m_ScriptHandle = ScriptApi::NewHandle(object);
    if (ScriptApi::IsSubclassOf(klass, ManagedPlayable::StaticClass()))
        static_cast<ManagedPlayable*>(object)->m_Ptr = playable;
    director->QueueCreatedScriptPlayable(playable);
    playable->m_ScriptMethodIndex = director->ResolveScriptMethods(klass);
    return playable;
}

void Playable::ScheduleDestroy()
{
    // The exchange lets only the first call through, so a playable is queued for destruction once,
    // however many callers ask.
    if (m_DestroyScheduled.exchange(true))
        return;
    if (m_ScriptObject != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(m_ScriptObject), ManagedPlayable::StaticClass()))
    {
        auto* managed = static_cast<ManagedPlayable*>(m_ScriptObject);
        // The script object is detached only if it still points here; a pointer to another
        // playable is left alone.
        if (managed->m_Ptr == this)
            managed->m_Ptr = nullptr;
    }
    if (DirectorManager* director = DirectorManager::Instance())
        director->QueueDestroyedScriptPlayable(this);
}

const PlayableScriptMethods* Playable::ScriptMethods()
{
    // Index 0 means not resolved yet and is looked up here on demand; a negative index means no
    // methods, and 1 or more names a record held by the director.
    if (m_ScriptMethodIndex == 0 && m_ScriptObject != nullptr)
        if (DirectorManager* director = DirectorManager::Instance())
            m_ScriptMethodIndex = director->ResolveScriptMethods(ScriptApi::ObjectClass(m_ScriptObject));
    if (m_ScriptMethodIndex < 1 || m_ScriptObject == nullptr)
        return nullptr;
    const DirectorManager* director = DirectorManager::Instance();
    return director != nullptr ? director->ScriptMethodsAt(m_ScriptMethodIndex) : nullptr;
}

bool Playable::CanPrepareOnWorker() const
{
    // An unresolved index of 0 does not qualify: until the class has been looked up, the playable
    // stays off the workers.
    return m_ScriptMethodIndex == -1;
}

void Playable::PrepareFrame(const PlayableFrameData& frame)
{
    // Tested before ScriptMethods so that preparing never starts a lookup; ProcessFrame calls it
    // directly and may resolve the class.
    const PlayableScriptMethods* methods = m_ScriptMethodIndex >= 1 ? ScriptMethods() : nullptr;
    if (methods == nullptr || methods->prepareFrame.IsNull())
        return;
    InvokeWithFrame(methods->prepareFrame, m_ScriptObject, frame, false);
}

// With a script record, onSetTime is called first and the inputs follow; without a record the time
// goes straight to the inputs. An input reached by two paths is told twice.
void Playable::SetTime(double time)
{
    if (const PlayableScriptMethods* methods = m_ScriptMethodIndex >= 1 ? ScriptMethods() : nullptr)
    {
        // A class without this method keeps the time from its inputs as well.
        if (methods->onSetTime.IsNull())
            return;
        ScriptingInvocation call(methods->onSetTime);
        call.target = m_ScriptObject;
        // Only the script sees the time narrowed to float; inputs receive the full double.
        call.arguments.AddFloat(static_cast<float>(time));
        call.Invoke();
    }
    for (const PlayablePort& port : m_Node->inputs)
        if (IsRealPlayable(port.peer))
            port.peer->SetTime(time);
}

double Playable::GetTime() const
{
    return 0.0;
}

void Playable::SetPlayState(int32_t state)
{
    // Stored and stamped before the script is asked, so the new state holds even when a class
    // without onSetPlayState stops the walk here.
    m_PlayState = state;
    RenewStamp(&Playable::m_PlayStamp);
    if (const PlayableScriptMethods* methods = m_ScriptMethodIndex >= 1 ? ScriptMethods() : nullptr)
    {
        if (methods->onSetPlayState.IsNull())
            return;
        ScriptingInvocation call(methods->onSetPlayState);
        call.target = m_ScriptObject;
        // The script learns only zero or not: states 1 and 2 both arrive as true, while inputs get
        // the number itself.
        call.arguments.AddBoolean(state != 0);
        call.Invoke();
    }
    for (const PlayablePort& port : m_Node->inputs)
        if (IsRealPlayable(port.peer))
            port.peer->SetPlayState(state);
}

int32_t Playable::GetPlayState() const
{
    return m_PlayState;
}

void Playable::BroadcastToInputs(uintptr_t first, uintptr_t second)
{
    // Nothing is done with the two values here except to pass them on; a playable without inputs
    // lets them drop.
    for (const PlayablePort& port : m_Node->inputs)
        if (IsRealPlayable(port.peer))
            port.peer->BroadcastToInputs(first, second);
}

void Playable::ProcessFrame(int32_t outputIndex, const PlayableFrameData& frame, DirectorPlayer* player)
{
    (void)outputIndex;
    (void)player;
    const PlayableScriptMethods* methods = ScriptMethods();
    if (methods == nullptr || methods->processFrame.IsNull())
        return;
    InvokeWithFrame(methods->processFrame, m_ScriptObject, frame, true);
}

void Playable::ReleaseManagedHandle()
{
    if (m_ScriptHandle != 0)
        ScriptApi::FreeHandle(m_ScriptHandle);
    // Cleared so that a second call frees nothing.
    m_ScriptHandle = 0;
}

void Playable::GrowNode()
{
    PlayableNodePool& pool = *PlayableNodePool::Instance();
    if (m_Node->sizeClass < PlayableNode::kSizeClassCount - 1)
    {
        MoveNode(pool.Take(m_Node->sizeClass + 1));
        return;
    }
    // Already in the largest class: the arrays double in place and the node keeps its class.
    m_Node->inputs.reserve(2 * m_Node->inputs.capacity());
    m_Node->outputs.reserve(2 * m_Node->outputs.capacity());
}

void Playable::RenewTreeStamp()
{
    RenewStamp(&Playable::m_TreeStamp);
}

void Playable::RenewStamp(uint64_t Playable::*field)
{
    // Up through the outputs; a playable already holding the stamp (reached twice, or through a
    // cycle) is not walked again. Most playables feed one other: only forks are kept aside.
    const uint64_t stamp = NewTreeStamp();
    dynamic_array<Playable*> forks(kMemDirector);
    for (Playable* playable = this; playable != nullptr;)
    {
        // Stamped before its outputs are examined, so a link back to itself already counts as
        // visited.
        playable->*field = stamp;
        Playable* next = nullptr;
        for (const PlayablePort& output : playable->m_Node->outputs)
            if (IsRealPlayable(output.peer) && output.peer->*field != stamp)
            {
                if (next == nullptr)
                    next = output.peer;
                else
                    forks.push_back(output.peer);
            }
        if (next == nullptr && !forks.empty())
        {
            // Taken from the end: with outputs X, Y and Z, X is followed first, then Z, then Y.
            // One that was stamped by another path meanwhile is stamped again harmlessly, and its
            // stamped outputs are skipped.
            next = forks[forks.size() - 1];
            forks.pop_back();
        }
        playable = next;
    }
}

// Writes only this side of the link; Connect writes the other. Index -1 appends with weight 1, and
// growth comes early: with capacity 4, the fourth input already triggers it. Any other index must
// exist, and replacing its peer keeps the port's weight.
bool Playable::SetInputConnection(Playable* peer, int32_t index)
{
    if (index == -1)
    {
        // Grown a step early, so a node never fills its input array to the last slot.
        if (m_Node->inputs.size() + 1 >= m_Node->inputs.capacity())
            GrowNode();
        m_Node->inputs.push_back(PlayablePort{1.0f, peer});
        RenewTreeStamp();
        return true;
    }
    if (index < 0 || index >= InputCount())
        return false;
    PlayablePort& port = m_Node->inputs[static_cast<size_t>(index)];
    // A slot held by the director marker is reserved and cannot be rewired.
    if (port.peer == PlayableDirectorMarker())
        return false;
    port.peer = peer;
    RenewTreeStamp();
    return true;
}

bool Playable::SetOutputConnection(Playable* peer, int32_t index)
{
    const int32_t port = index == -1 ? 0 : index;
    if (port < 0 || port >= OutputCount())
    {
        ReportPlayableError("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PlayablePort& output = m_Node->outputs[static_cast<size_t>(port)];
    // An empty port or one holding the director marker may be overwritten; a port linked to a real
    // playable must be disconnected first.
    if (output.peer == nullptr || output.peer == PlayableDirectorMarker())
    {
        output.peer = peer;
        return true;
    }
    ReportPlayableError(
        FormatToString("Cannot connect output %d, it is already connected, the tree topology will be invalid. "
                       "Disconnect it first",
                       port)
            .c_str());
    return false;
}

// A destination that is not a real playable has no input side, so only the source's output is
// written. With a null source, only the input slot is set, to empty.
bool Playable::Connect(Playable* source, Playable* destination, int32_t sourceOutputIndex,
                       int32_t destinationInputIndex)
{
    if (IsRealPlayable(destination) && !destination->SetInputConnection(source, destinationInputIndex))
        return false;
    if (source != nullptr && !source->SetOutputConnection(destination, sourceOutputIndex))
        return false;
    return true;
}

void Playable::DisconnectInput(Playable* playable, int32_t index)
{
    if (playable == nullptr)
        return;
    playable->DisconnectOwnInput(index);
}

void Playable::DisconnectOwnInput(int32_t index)
{
    if (index < 0 || index >= InputCount())
    {
        ReportPlayableError(FormatToString("Attempt to disconnect invalid input (%d)", index).c_str());
        return;
    }
    // The slot is emptied, not removed, so later inputs keep their indices. If the peer feeds this
    // playable through outputs 0 and 1, only output 0 is freed, leaving the other for the second
    // link.
    PlayablePort& port = m_Node->inputs[static_cast<size_t>(index)];
    // Only the output that points back at this playable is freed: clearing another one would
    // leave the real link dangling once this playable goes away.
    if (IsRealPlayable(port.peer))
        for (PlayablePort& output : port.peer->m_Node->outputs)
            if (output.peer == this)
            {
                output.peer = nullptr;
                break;
            }
    port.peer = nullptr;
    RenewTreeStamp();
}

Playable* Playable::GetInput(int32_t index) const
{
    // Null means either an index out of range or an empty slot, and the result may be the director
    // marker, so test it with IsRealPlayable before use.
    return index >= 0 && index < InputCount() ? m_Node->inputs[static_cast<size_t>(index)].peer : nullptr;
}

Playable* Playable::GetOutput(int32_t index) const
{
    return index >= 0 && index < OutputCount() ? m_Node->outputs[static_cast<size_t>(index)].peer : nullptr;
}

// ------------------------------------------------------------------------------------- traversal

uint64_t PlayablePortHash(const Playable* peer, int32_t portIndex)
{
    const uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(peer)) * 0x106689d45497fdb5ull;
    // Rotating by the port index makes position count: the same peer on ports 0 and 1 is turned by
    // 1 and 2 bits, so the two do not simply cancel under XOR. Port 63 gives shift 0, handled
    // apart because shifting 64 bits by 64 is undefined. A null peer hashes to 0.
    const unsigned shift = static_cast<unsigned>(portIndex + 1) & 63u;
    return shift == 0 ? value : (value << shift) | (value >> (64u - shift));
}

void PlayableTraversal::Visit(const PlayableFrameData& frame, Playable* root, uintptr_t first, uintptr_t second,
                              uintptr_t third)
{
    VisitNode(frame, root, nullptr, first, second, third, 1.0f);
}

void PlayableTraversal::VisitNode(const PlayableFrameData& frame, Playable* playable, Playable* parent,
                                  uintptr_t first, uintptr_t second, uintptr_t third, float weight)
{
    if (playable == nullptr)
        return;
    // A null parent marks the root, where the results of the previous walk are reset; deeper calls
    // only add to them.
    if (parent == nullptr)
    {
        topologyHash = 0;
        allThreadSafe = true;
        onlyRootPrepares = checkRootOnly;
    }
    if (allThreadSafe && !playable->CanPrepareOnWorker())
        allThreadSafe = false;
    // Called before the inputs are walked, so a parent comes ahead of its inputs. Zero weight
    // skips the callback but not the walk below, and rootDone skips it for the root alone.
    if (weight > 0.0f && callback != nullptr && !(parent == nullptr && rootDone))
        callback(frame, *playable, parent, first, second, third);
    const int32_t count = playable->InputCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Fetched again through Node() on each turn, because GrowNode can swap the node and a
        // reference kept across the recursion would go stale.
        const PlayablePort& port = playable->Node().inputs[static_cast<size_t>(i)];
        // Empty slots, the marker and unweighted inputs are hashed too, but links beneath an input
        // that is not walked are not, so a weight rising from 0 can change the hash.
        topologyHash ^= PlayablePortHash(port.peer, i);
        if (!IsRealPlayable(port.peer))
            continue;
        // A playable that is not followed by its play state has inputs only while weighted.
        if (onlyRootPrepares &&
            (!port.peer->PreparesNothing() || (port.peer->InputCount() > 0 && port.peer->GetPlayState() != 1)))
            onlyRootPrepares = false;
        // Weights multiply down the path: 0.5 under 0.5 reaches the callback as 0.25.
        const float product = port.weight * weight;
        // When followPlaying is set, an input in state 1 is walked even at weight 0: its callback
        // is skipped, yet its links and thread safety count. Otherwise the port's own weight
        // decides, not the product.
        if (followPlaying && port.peer->GetPlayState() == 1)
            VisitNode(frame, port.peer, playable, first, second, third, product);
        else if (port.weight > 0.0f)
            VisitNode(frame, port.peer, playable, first, second, third, product);
    }
}
