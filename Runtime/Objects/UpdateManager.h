#pragma once
// The behaviour managers of the per-frame phases. Each keeps its registrants in queues ordered
// by a signed queue index; a pass calls one hook of every registrant in queue order. Nodes added
// during a pass wait in the queue's pending list until the next pass; a node unlinked during a
// pass before its turn is not called.
//
// Owns: each queue's two list heads (general heap), freed with the manager; not the nodes,
// which belong to their registrants.
// Threads: main thread only; no lock.

#include "Runtime/Services/Containers/IntrusiveList.h"

#include <cstdint>
#include <map>

class Behaviour;

using BehaviourListNode = IntrusiveListNode<Behaviour>;

class BaseBehaviourManager
{
public:
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    void AddBehaviour(BehaviourListNode& node, int queueIndex);
    void IntegrateLists();
    int QueueCount() const { return static_cast<int>(m_Queues.size()); }

protected:
    // One pass calling hook on every registrant.
    void CommonUpdate(void (*hook)(Behaviour*));

private:
    struct Queue
    {
        BehaviourListNode* active;
        BehaviourListNode* pending;
    };
    std::map<int32_t, Queue> m_Queues;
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
