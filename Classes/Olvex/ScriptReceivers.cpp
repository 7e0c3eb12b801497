#include "Classes/Olvex/ScriptReceivers.h"

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Services/Containers/DynamicArray.h"
#include "Runtime/Services/Logging/Logging.h"

namespace
{
// The instance method a message reaches: the most derived one of that name taking the
// argument, or (with no argument given, or none taking it) one taking nothing.
const rt::MethodRecord* FindReceiverMethod(const rt::ClassRecord* klass, const char* methodName, bool withArgument)
{
    const rt::MethodRecord* withoutParameters = nullptr;
    for (const rt::ClassRecord* c = klass; c != nullptr; c = c->parent)
    {
        for (const rt::MethodRecord* method : c->methods)
        {
            if (method->isStatic || method->isGenericDefinition || std::strcmp(method->name, methodName) != 0)
                continue;
            if (method->ParameterCount() == 1 && withArgument)
                return method;
            if (method->ParameterCount() == 0 && withoutParameters == nullptr)
                withoutParameters = method;
        }
    }
    return withoutParameters;
}

void ReportException(sys::Exception* exception, const char* className, const char* methodName)
{
    if (exception == nullptr)
        return;
    const rt::ClassRecord* klass = exception->klass_;
    OLVEX_ERROR("%s thrown by %s.%s", klass->FullName().c_str(), className, methodName);
}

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
        // A receiver may add, remove or destroy components and game objects, this one included:
        // the pass takes the behaviours' instance ids first and finds each again before its call,
        // skipping what died or left. The managed object lives on this frame's stack while called.
        const InstanceID owner = gameObject.GetInstanceID();
        dynamic_array<InstanceID> behaviours(kMemTempAlloc);
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kClassID_ScriptBehaviour))
                if (Component* component = gameObject.GetComponentAtIndex(i))
                    behaviours.push_back(component->GetInstanceID());
        bool received = false;
        for (InstanceID id : behaviours)
        {
            Component* behaviour = static_cast<Component*>(FindLoadedObject(id));
            if (behaviour == nullptr || behaviour->GetGameObjectPtr() == nullptr ||
                behaviour->GetGameObjectPtr()->GetInstanceID() != owner)
                continue;
            rt::Object* target = behaviour->GetManagedWrapper();
            if (target == nullptr)
                continue;
            const rt::MethodRecord* method = FindReceiverMethod(target->klass_, methodName, true);
            if (method == nullptr)
                continue;
            received = true;
            void* args[1] = {argument};
            sys::Exception* exception = nullptr;
            rt::InvokeMethod(method, target, method->ParameterCount() == 1 ? args : nullptr, &exception,
                             rt::kInvokeConverting);
            ReportException(exception, target->klass_->name, methodName);
        }
        return received;
    }

    void BroadcastToActiveGameObjects(const char* methodName, rt::Object* argument) override
    {
        ActiveGameObjectLists* lists = GetActiveGameObjectLists();
        if (lists == nullptr)
            return;
        // Receivers may activate, deactivate or destroy objects: the instance ids are taken before
        // any call, and an object that died or went inactive meanwhile is skipped.
        dynamic_array<InstanceID> objects(kMemTempAlloc);
        for (ActiveListNode* head : {&lists->tagged, &lists->untagged})
            for (ActiveListNode* node = head->next; node != nullptr && node != head; node = node->next)
                objects.push_back(node->owner->GetInstanceID());
        for (InstanceID id : objects)
        {
            GameObject* gameObject = static_cast<GameObject*>(FindLoadedObject(id));
            if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
                SendMessageToBehaviours(*gameObject, methodName, argument);
        }
    }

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
            sys::Exception* exception = nullptr;
            rt::InvokeMethod(method, nullptr, nullptr, &exception);
            ReportException(exception, className, methodName);
            return true;
        }
        return false;
    }
};

ObjectModelReceivers g_Default;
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
