/*
 * Supplies the default receivers, which find game objects through the scene's transforms and pass
 * calls on to the scripting bridge, and holds the pointer that can replace them. Callers get
 * whichever is current through CurrentScriptReceivers. Neither the pointer nor the default object
 * is guarded by a lock.
 */
#include "Classes/Olvex/ScriptReceivers.h"

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Containers/DynamicArray.h"

namespace
{
class ObjectModelReceivers final : public ScriptReceivers
{
public:
    GameObject* FindGameObject(const char* nameOrPath) override
    {
        Transform* transform = FindTransformByPathInScene(nameOrPath);
        return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    }

    bool SendMessageToBehaviours(GameObject& gameObject, const char* methodName, rt::Object* argument) override
    {
        // The leading :: picks the free function. Without it the name would resolve to this
        // member, which has the same parameters, and the call would recurse without end.
        return ::SendMessageToBehaviours(gameObject, methodName, argument);
    }

    void BroadcastToActiveGameObjects(const char* methodName, rt::Object* argument) override
    {
        ActiveGameObjectLists* lists = GetActiveGameObjectLists();
        if (lists == nullptr)
            return;
        // Receivers may activate, deactivate or destroy objects: the instance ids are taken before
        // any call, and an object that died meanwhile is skipped (the message core itself passes
        // over one that went inactive).
        dynamic_array<InstanceID> objects(kMemTempAlloc);
        // Each list is a ring whose head is a sentinel without an owner to read, so the walk
        // starts at head->next and stops on coming back to head. Tagged objects are called before
        // untagged ones.
        for (ActiveListNode* head : {&lists->tagged, &lists->untagged})
            for (ActiveListNode* node = head->next; node != nullptr && node != head; node = node->next)
                objects.push_back(node->owner->GetInstanceID());
        for (InstanceID id : objects)
        {
            GameObject* gameObject = static_cast<GameObject*>(FindLoadedObject(id));
            if (gameObject != nullptr)
                ::SendMessageToBehaviours(*gameObject, methodName, argument);
        }
    }

    // The first image that contains the class decides the outcome: if the method is missing there
    // or is not static, the answer is false and later images are not tried. The 0 asks for an
    // overload without parameters.
    bool InvokeStaticMethod(const char* namespaze, const char* className, const char* methodName) override
    {
        for (rt::Image* image : rt::Images())
        {
            const rt::ClassRecord* klass = rt::ClassByName(image, namespaze, className);
            if (klass == nullptr)
                continue;
            const rt::MethodRecord* method = klass->FindMethod(methodName, 0);
            if (method == nullptr || !method->isStatic)
                return false;
            ScriptingInvocationNoArgs(ScriptMethod{method}).Invoke();
            return true;
        }
        return false;
    }
};

ObjectModelReceivers g_Default;
// Borrowed, not owned: whoever sets it must keep the object alive until it is replaced or reset to
// null.
ScriptReceivers* g_Current = nullptr;
} // namespace

ScriptReceivers& CurrentScriptReceivers()
{
    return g_Current != nullptr ? *g_Current : g_Default;
}

void SetScriptReceivers(ScriptReceivers* receivers)
{
    g_Current = receivers;
}
