/*
 * Gathers instance ids from both active-object lists, then looks each id up again just before
 * delivering the message to it.
 */
#include "Runtime/Startup/Broadcast.h"

#include "Runtime/Objects/GameObject.h"

void BroadcastToActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    dynamic_array<InstanceID> receivers(kMemBaseObject);
    // Each walk ends on a null link or on coming back to the head, which is a sentinel without an
    // owner to read.
    for (const ActiveListNode* head : {&lists->tagged, &lists->untagged})
        for (const ActiveListNode* node = head->next; node != nullptr && node != head; node = node->next)
            receivers.push_back(node->owner->GetInstanceID());
    for (InstanceID id : receivers)
    {
        Object* object = FindLoadedObject(id);
        if (object == nullptr || object->GetClassID() != kClassID_GameObject)
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActiveInHierarchy())
            gameObject->DispatchMessage(message, data);
    }
}
