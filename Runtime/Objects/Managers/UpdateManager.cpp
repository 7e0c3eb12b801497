#include "Runtime/Objects/Managers/UpdateManager.h"

#include "Runtime/Objects/GameObjects/Behaviour.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

// Moves every node of from, in order, to the tail of to, first closing to's holes.
void Integrate(BehaviourSlots& from, BehaviourSlots& to)
{
    if (to.holes != 0)
    {
        uint32_t kept = 0;
        for (const BehaviourSlots::Entry& entry : to.entries)
            if (entry.node != nullptr)
            {
                entry.node->index = kept;
                to.entries[kept++] = entry;
            }
        to.entries.resize_uninitialized(kept);
        to.holes = 0;
    }
    for (const BehaviourSlots::Entry& entry : from.entries)
        if (entry.node != nullptr)
        {
            entry.node->slots = &to;
            entry.node->index = static_cast<uint32_t>(to.entries.size());
            to.entries.push_back(entry);
        }
    from.entries.clear();
    from.holes = 0;
}
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& queue : m_Queues)
    {
        // Nodes still linked are detached so that their owners see them unlinked.
        for (BehaviourSlots* slots : {&queue.second.active, &queue.second.pending})
            for (const BehaviourSlots::Entry& entry : slots->entries)
                if (entry.node != nullptr)
                    entry.node->slots = nullptr;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int queueIndex)
{
    node.Unlink();
    BehaviourSlots& pending = m_Queues[queueIndex].pending;
    node.slots = &pending;
    node.index = static_cast<uint32_t>(pending.entries.size());
    pending.entries.push_back(BehaviourSlots::Entry{&node, node.owner});
}

void BaseBehaviourManager::IntegrateLists()
{
    if (m_PassDepth != 0)
        return; // a running pass walks the active arrays by index
    for (auto& queue : m_Queues)
        if (!queue.second.pending.entries.empty() || queue.second.active.holes != 0)
            Integrate(queue.second.pending, queue.second.active);
}

template <class Hook>
void BaseBehaviourManager::CommonUpdate(Hook hook)
{
    IntegrateLists();
    struct Depth
    {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } running(m_PassDepth);
    // How far ahead the next owners are fetched while one runs, and how far ahead their managed
    // instances (the owner's wrapper pointer is read then, so the owner's line is asked for first).
    constexpr size_t kAhead = 4;
    constexpr size_t kAheadInstance = 2;
    for (auto& queue : m_Queues)
    {
        // Nothing is appended to an active array during a pass, so its size is read once; a node
        // unlinked before its turn leaves a null.
        BehaviourSlots& active = queue.second.active;
        const size_t count = active.entries.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (i + kAhead < count)
                __builtin_prefetch(active.entries[i + kAhead].owner);
            // Only a linked node's owner is read: an earlier hook of this pass may have destroyed
            // the owner of a node it unlinked.
            if (i + kAheadInstance < count)
                if (const BehaviourSlots::Entry& next = active.entries[i + kAheadInstance]; next.node != nullptr)
                {
                    if (const void* instance = next.owner->GetManagedWrapper())
                    {
                        __builtin_prefetch(instance);
                        __builtin_prefetch(static_cast<const char*>(instance) + 64);
                    }
                    // A script's update first asks whether its game object is active.
                    if (const char* go = reinterpret_cast<const char*>(next.owner->GetGameObjectPtr()))
                        for (size_t at = 0; at < sizeof(GameObject); at += 64)
                            __builtin_prefetch(go + at);
                }
            const BehaviourSlots::Entry& entry = active.entries[i];
            if (entry.node != nullptr)
                hook(entry.owner);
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
    s_BehaviourManager = nullptr;
    s_FixedBehaviourManager = nullptr;
    s_LateBehaviourManager = nullptr;
    s_UpdateManager = nullptr;
}
