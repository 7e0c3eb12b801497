#pragma once
// The behaviour managers of the per-frame phases. Each keeps its registrants in queues ordered
// by a signed queue index; a pass calls one hook of every registrant in queue order. Nodes added
// during a pass wait in the queue's pending array until the next pass; a node unlinked during a
// pass before its turn is not called.
//
// A queue is a dense array of node pointers so that a pass walks memory in order; unlinking a
// node leaves a null hole, and holes are closed (order kept) before the next pass.
//
// Owns: each queue's two arrays (dynamic-array label), freed with the manager; not the nodes,
// which belong to their registrants.
// Threads: main thread only; no lock.

#include "Services/Containers/DynamicArray.h"

#include <cstdint>
#include <map>

class Behaviour;
struct BehaviourListNode;

// One array of a queue: its registrants in call order, a null node where one left. The owner
// is kept beside its node so that a pass reaches the next owners without reading their nodes.
struct BehaviourSlots
{
    struct Entry
    {
        BehaviourListNode* node;
        Behaviour* owner;
    };
    dynamic_array<Entry> entries;
    uint32_t holes = 0;
};

// A registrant's place in one manager; the owner embeds one per phase it takes part in.
struct BehaviourListNode
{
    BehaviourListNode() = default;
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;
    ~BehaviourListNode() { Unlink(); }

    bool IsLinked() const { return slots != nullptr; }
    void Unlink()
    {
        if (slots == nullptr)
            return;
        slots->entries[index].node = nullptr;
        ++slots->holes;
        slots = nullptr;
    }

    Behaviour* owner = nullptr;
    // Where the node sits; set by the manager.
    BehaviourSlots* slots = nullptr;
    uint32_t index = 0;
};

class BaseBehaviourManager
{
public:
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    void AddBehaviour(BehaviourListNode& node, int queueIndex);
    void IntegrateLists();
    int QueueCount() const { return static_cast<int>(m_Queues.size()); }

protected:
    // One pass calling hook(Behaviour*) on every registrant.
    template <class Hook>
    void CommonUpdate(Hook hook);

private:
    struct Queue
    {
        BehaviourSlots active;
        BehaviourSlots pending;
    };
    std::map<int32_t, Queue> m_Queues;
    // Passes running (a hook may start another); holes are closed only when none is.
    int m_PassDepth = 0;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
BaseBehaviourManager& GetUpdateManager();
// Behaviour's initialize and cleanup class callbacks.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
