/*
 * Runs the per-frame hooks of behaviours kept in intrusive lists, grouped by queue index. A newly
 * added node waits in its queue's pending list until CommonUpdate merges it into the active list
 * and calls the hook on each node. The four managers share this machinery and differ in the hook
 * they pass and in the nodes they hold. They exist only between CreateBehaviourManagers and
 * DestroyBehaviourManagers.
 */
#include "Runtime/Objects/UpdateManager.h"

#include "Runtime/Objects/Behaviour.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

// Moves every node of from, in order, to the tail of to.
void Splice(BehaviourListNode& from, BehaviourListNode& to)
{
    // With an empty source, first and last would be the head itself, and the head would end up
    // linked into the target list.
    if (from.IsEmptyHead())
        return;
    BehaviourListNode* first = from.next;
    BehaviourListNode* last = from.previous;
    first->previous = to.previous;
    to.previous->next = first;
    last->next = &to;
    to.previous = last;
    from.MakeHead();
}
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Queues)
    {
        // Nodes still linked are detached so that their owners see them unlinked.
        for (BehaviourListNode* head : {entry.second.active, entry.second.pending})
        {
            while (!head->IsEmptyHead())
                head->next->Unlink();
            delete head;
        }
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int queueIndex)
{
    auto found = m_Queues.find(queueIndex);
    if (found == m_Queues.end())
    {
        Queue queue{new BehaviourListNode, new BehaviourListNode};
        queue.active->MakeHead();
        queue.pending->MakeHead();
        found = m_Queues.emplace(queueIndex, queue).first;
    }
    // Unlinking first makes a repeated add a move, so a node is never in two lists. Going to
    // pending means a behaviour added from inside a hook waits for the manager's next update.
    node.Unlink();
    found->second.pending->PushBack(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Queues)
        Splice(*entry.second.pending, *entry.second.active);
}

void BaseBehaviourManager::CommonUpdate(void (*hook)(Behaviour*))
{
    IntegrateLists();
    for (auto& entry : m_Queues)
    {
        BehaviourListNode& active = *entry.second.active;
        // Hooks may add, unlink or destroy behaviours, so the loop holds no iterator and takes the
        // front of a private list each time. With A and B queued, if A's hook unlinks B, pass is
        // empty and the loop ends without calling B.
        BehaviourListNode pass;
        pass.MakeHead();
        Splice(active, pass);
        while (!pass.IsEmptyHead())
        {
            BehaviourListNode* node = pass.next;
            node->Unlink();
            // The node returns to active before its hook runs, because afterwards the behaviour
            // may have unlinked itself or be gone.
            active.PushBack(*node);
            hook(node->owner);
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour* b) { b->Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour* b) { b->FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour* b) { b->LateUpdate(); });
}

void UpdateManager::Update()
{
    CommonUpdate([](Behaviour* b) { b->Update(); });
}

BaseBehaviourManager& GetBehaviourManager() { return *s_BehaviourManager; }
BaseBehaviourManager& GetFixedBehaviourManager() { return *s_FixedBehaviourManager; }
BaseBehaviourManager& GetLateBehaviourManager() { return *s_LateBehaviourManager; }
BaseBehaviourManager& GetUpdateManager() { return *s_UpdateManager; }

void CreateBehaviourManagers()
{
    // A repeated call keeps the existing managers along with the nodes queued in them.
    if (s_BehaviourManager != nullptr)
        return;
    s_BehaviourManager = new BehaviourManager;
    s_FixedBehaviourManager = new FixedBehaviourManager;
    s_LateBehaviourManager = new LateBehaviourManager;
    s_UpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    delete s_BehaviourManager;
    delete s_FixedBehaviourManager;
    delete s_LateBehaviourManager;
    delete s_UpdateManager;
    // Clearing the pointers lets CreateBehaviourManagers build a new set, since it tests the first
    // one.
    s_BehaviourManager = nullptr;
    s_FixedBehaviourManager = nullptr;
    s_LateBehaviourManager = nullptr;
    s_UpdateManager = nullptr;
}
