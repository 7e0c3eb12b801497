#pragma once
// What the 3D and the 2D fixed steps share: the refusal of immediate destruction while a step's
// messages are delivered, the switch of "OnTransformChanged" for the classes whose kit objects
// must not hear the poses the step writes, a walk over an intrusive list that survives the
// visited node leaving it, and the installation of player-loop hooks.
//
// Threads: main thread only.

#include "Services/Containers/IntrusiveList.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <vector>

// Immediate destruction is refused while the scope lives; the previous state comes back after.
class ForbidImmediateDestroyScope
{
public:
    ForbidImmediateDestroyScope();
    ~ForbidImmediateDestroyScope();
    ForbidImmediateDestroyScope(const ForbidImmediateDestroyScope&) = delete;
    ForbidImmediateDestroyScope& operator=(const ForbidImmediateDestroyScope&) = delete;

private:
    bool m_Previous;
};

// Whether each class handles "OnTransformChanged" (nothing before the message registry exists).
void SetTransformChangedMessages(int classID, bool on);
void SetTransformChangedMessages(const std::vector<int>& classIDs, bool on);
// The concrete classes derived from baseClassID.
std::vector<int> FindConcreteDerivedClasses(int baseClassID);

// Visits every owner of the list; the next node is read before the visit, so the visit may
// unlink the visited node.
template <class Owner, class Visit>
void ForEachListed(IntrusiveListNode<Owner>& head, Visit visit)
{
    for (IntrusiveListNode<Owner>* node = head.next; node != &head;)
    {
        IntrusiveListNode<Owner>* next = node->next;
        visit(*node->owner);
        node = next;
    }
}

// A module's hook in its slot; removal leaves a slot that another module filled since alone.
void InstallPlayerLoopHook(int slot, PlayerLoopHook hook);
void RemovePlayerLoopHook(int slot, PlayerLoopHook hook);
