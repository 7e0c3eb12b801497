#include "Classes/Olvex/ScriptReceivers.h"

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Services/Logging/Logging.h"

#include <vector>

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
        // A receiver may add or remove components: collect the managed objects first.
        // The managed objects stay alive through the handles their components hold.
        std::vector<rt::Object*> targets;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kClassID_ScriptBehaviour))
                continue;
            if (rt::Object* instance = gameObject.GetComponentAtIndex(i)->GetManagedWrapper())
                targets.push_back(instance);
        }
        bool received = false;
        for (rt::Object* target : targets)
        {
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
        // Receivers may activate or deactivate objects: the list is taken before any call.
        std::vector<GameObject*> objects;
        for (ActiveListNode* head : {&lists->tagged, &lists->untagged})
            for (ActiveListNode* node = head->next; node != nullptr && node != head; node = node->next)
                objects.push_back(node->owner);
        for (GameObject* gameObject : objects)
            SendMessageToBehaviours(*gameObject, methodName, argument);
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
