#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Services/Utility/StartupShutdown.h"

#include <gtest/gtest.h>

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

void RecordingComponent::AwakeAfterLoad(int mode)
{
    Journal().push_back(tag + ":awake" + std::to_string(mode));
}

void RecordingComponent::OnDeactivated(int mode)
{
    Journal().push_back(tag + ":deactivated" + std::to_string(mode));
    if (onDeactivated != nullptr)
        onDeactivated(this);
}

namespace
{
template <int ID>
Object* ProduceRecording(int label, ObjectCreationMode mode)
{
    void* memory = LabelAlloc(sizeof(RecordingComponent), label, 0, 16, __FILE__, __LINE__);
    return new (memory) RecordingComponent(label, mode, ID);
}

template <int ID>
void Publish()
{
    PublishClassCallbacks(ID, &ProduceRecording<ID>, sizeof(RecordingComponent), nullptr, nullptr, nullptr);
}

void JournalMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    RecordingComponent* self = dynamic_cast<RecordingComponent*>(receiver);
    if (self == nullptr)
        return; // a transform
    std::string what = GetMessageHandlerTable().GetMessageName(messageID);
    if (data.type == kClassID_Component)
        if (RecordingComponent* other = dynamic_cast<RecordingComponent*>(data.objectValue))
            what += "(" + other->tag + ")";
    Journal().push_back(self->tag + ":" + what);
}

// Journals, and removes the receiver from its game object when its interest is 1, or destroys
// the game object with every component when it is 2.
void JournalAndMaybeRemove(Object* receiver, int32_t, MessageData&)
{
    RecordingComponent* self = static_cast<RecordingComponent*>(receiver);
    Journal().push_back(self->tag + ":handled");
    GameObject* go = self->GetGameObjectPtr();
    if (self->interest == 1 && go != nullptr)
        go->RemoveComponentAtIndex(go->GetComponentIndex(self));
    else if (self->interest == 2 && go != nullptr)
        DestroyGameObjectAndComponents(go);
}

bool s_Ready = false;
} // namespace

void EnsureObjectModel()
{
    if (s_Ready)
        return;
    s_Ready = true;
    rt::StartRuntime();
    RunStartupHooks();
    Publish<kClassID_MeshRenderer>();
    Publish<kClassID_SpriteRenderer>();
    Publish<kClassID_Camera>();
    Publish<kClassID_ScriptBehaviour>();
    Publish<kClassID_MeshFilter>();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
    CreateMessageRegistry();
    RunClassInitializeCallbacks();
    // Handlers as the renderers, the camera and the script behaviours would register them.
    RegisterMessageHandler(kClassID_Renderer, kOnWillRenderObject, &JournalMessage, 0);
    RegisterMessageHandler(kClassID_Component, kOnDidAddComponent, &JournalMessage, kClassID_Component);
    RegisterMessageHandler(kClassID_Component, kOnDidRemoveComponent, &JournalMessage, kClassID_Component);
    RegisterMessageHandler(kClassID_Component, kOnLayersChanged, &JournalMessage, 0);
    RegisterMessageHandler(kClassID_MeshFilter, kOnDidModifyMesh, &JournalAndMaybeRemove, 0);
    RegisterMessageFallback(kClassID_ScriptBehaviour, &JournalMessage,
                            [](Object*, int32_t, MessageData&) { return true; });
    RunClassPostInitializeCallbacks();
    BuildMessageHandlerTable();
}

namespace
{
struct Environment : ::testing::Environment
{
    void SetUp() override { EnsureObjectModel(); }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

GameObject* NewGameObject(const char* name)
{
    GameObject* go = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject,
                                                                  kCreateObjectDefault));
    go->ResetToDefaults();
    go->SetObjectName(name);
    return go;
}

RecordingComponent* NewRecordingComponent(int classID, const char* tag)
{
    RecordingComponent* component =
        static_cast<RecordingComponent*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
    component->tag = tag;
    return component;
}

Transform* AddTransform(GameObject* go)
{
    Transform* transform =
        static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    go->AppendComponentNoNotify(transform);
    return transform;
}

void DestroyGameObjectAndComponents(GameObject* go)
{
    go->NotifyWillBeDestroyed();
    while (go->GetComponentCount() > 0)
    {
        Component* component = go->GetComponentAtIndex(go->GetComponentCount() - 1);
        go->RemoveComponentAtIndex(go->GetComponentCount() - 1);
        DestroyObjectNow(component);
    }
    DestroyObjectNow(go);
}
