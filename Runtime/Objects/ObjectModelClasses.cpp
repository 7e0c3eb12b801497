// The classes whose bodies live in this area publish their factories and callbacks for the
// registration list.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/Managers/UpdateManager.h"

// Each call passes a class id, its factory, its instance size and three optional callbacks. The
// size comes from the same type as the id, so a row copied for a new class must change every
// mention of the type together.
void PublishObjectModelClasses()
{
    PublishClassCallbacks(kClassID_EditorExtension, &ProduceObject<EditorExtension>, sizeof(EditorExtension), nullptr,
                          nullptr, nullptr);
    // CleanupClass also ends the life of the message registry, so GetMessageHandlerTable is not
    // valid after it has run.
    PublishClassCallbacks(kClassID_GameObject, &ProduceObject<GameObject>, sizeof(GameObject),
                          &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);
    PublishClassCallbacks(kClassID_Component, &ProduceObject<Component>, sizeof(Component), nullptr, nullptr,
                          nullptr);
    PublishClassCallbacks(kClassID_Transform, &ProduceObject<Transform>, sizeof(Transform), nullptr, nullptr,
                          nullptr);
    PublishClassCallbacks(kClassID_RectTransform, &ProduceObject<RectTransform>, sizeof(RectTransform),
                          &RectTransform::InitializeClass, nullptr, nullptr);
    // The factory is null, so no plain Behaviour can be produced through this entry. Its callbacks
    // create and delete the four update managers, whose getters dereference null outside that
    // span.
    PublishClassCallbacks(kClassID_Behaviour, nullptr, sizeof(Behaviour), &CreateBehaviourManagers, nullptr,
                          &DestroyBehaviourManagers);
    PublishClassCallbacks(kClassID_NamedObject, nullptr, sizeof(NamedObject), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_TagManager, &ProduceObject<TagManager>, sizeof(TagManager), nullptr, nullptr,
                          nullptr);
}
