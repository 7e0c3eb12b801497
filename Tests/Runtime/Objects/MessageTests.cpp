#include "Runtime/Objects/MessageHandler.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MessageRegistry, MessagesAreNumberedByName)
{
    struct Case
    {
        const MessageIdentifier& message;
        int id;
    } cases[] = {
        {kForceRecreateCollider, 0}, {kOnAnimatorIK, 1},     {kOnAnimatorMove, 2},
        {kOnTransformChanged, 58},   {kOnWillRenderObject, 67}, {kOnDestroyedComponent, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message.messageID, c.id) << c.message.name;
    const MessageHandlerTable& table = GetMessageHandlerTable();
    EXPECT_EQ(table.MessageCount(), 68);
    EXPECT_EQ(GetMessageIdentifierList().size(), 69u);
    EXPECT_STREQ(table.GetMessageName(58), "OnTransformChanged");
    EXPECT_EQ(table.GetMessageParameterType(58), kMessageDataInt);
    EXPECT_STREQ(table.GetMessageIdentifier(table.FindMessageID("OnFailedToConnect")).scriptParameterClass,
                 "NetworkConnectionError");
    EXPECT_EQ(table.FindMessageID("OnDestroyedComponent"), -1);
    for (int i = 1; i < table.MessageCount(); ++i)
        EXPECT_LT(std::string(table.GetMessageName(i - 1)), std::string(table.GetMessageName(i)));
}

TEST(MessageRegistry, ScriptFallbackReceivesOnlyMessagesForScripts)
{
    const MessageHandlerTable& table = GetMessageHandlerTable();
    EXPECT_TRUE(table.HasReceiver(kClassID_ScriptBehaviour, kOnCollisionEnter.messageID));
    EXPECT_TRUE(table.HasReceiver(kClassID_ScriptBehaviour, kOnApplicationQuit.messageID));
    EXPECT_FALSE(table.HasReceiver(kClassID_ScriptBehaviour, kOnTransformChanged.messageID));
    EXPECT_FALSE(table.HasReceiver(kClassID_ScriptBehaviour, kOnDestroyedComponent.messageID));
    EXPECT_FALSE(table.HasReceiver(kClassID_Camera, kOnCollisionEnter.messageID)); // no fallback
}

TEST(MessageRegistry, HandlersOnABaseReachDerivedClasses)
{
    const MessageHandlerTable& table = GetMessageHandlerTable();
    const int m = kOnWillRenderObject.messageID;
    EXPECT_TRUE(table.HasReceiver(kClassID_Renderer, m));
    EXPECT_TRUE(table.HasReceiver(kClassID_MeshRenderer, m));
    EXPECT_TRUE(table.HasReceiver(kClassID_SpriteRenderer, m));
    EXPECT_FALSE(table.HasReceiver(kClassID_MeshFilter, m));
    EXPECT_FALSE(table.HasReceiver(kClassID_Camera, m));

    GameObject* go = NewGameObject("renderers");
    RecordingComponent* mesh = NewRecordingComponent(kClassID_MeshRenderer, "mesh");
    RecordingComponent* filter = NewRecordingComponent(kClassID_MeshFilter, "filter");
    RecordingComponent* sprite = NewRecordingComponent(kClassID_SpriteRenderer, "sprite");
    for (Component* c : {static_cast<Component*>(mesh), static_cast<Component*>(filter), static_cast<Component*>(sprite)})
        go->AppendComponentNoNotify(c);
    Journal().clear();
    MessageData data;
    go->DispatchMessage(kOnWillRenderObject, data);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"mesh:OnWillRenderObject", "sprite:OnWillRenderObject"}));
    Journal().clear();
    DispatchMessageToComponent(filter, kOnWillRenderObject, data);
    DispatchMessageToComponent(sprite, kOnWillRenderObject, data);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sprite:OnWillRenderObject"}));
    DestroyGameObjectAndComponents(go);
}

namespace
{
void Nothing(Object*, int32_t, MessageData&) {}
} // namespace

// A registry of its own, over the engine's classes, so the reports of the build can be seen.
TEST(MessageRegistry, AHandlerWithAnotherParameterTypeIsReportedAndNeverCalled)
{
    MessageHandlerTable table;
    table.NumberMessages(GetMessageIdentifierList());
    table.RegisterHandler(kClassID_MeshFilter, kOnLayersChanged, &Nothing, kMessageDataBool);
    table.RegisterHandler(kClassID_MeshFilter, kForceRecreateCollider, &Nothing, kMessageDataNone);
    table.RegisterHandler(kClassID_MeshFilter, kOnDidAddComponent, &Nothing, kClassID_Component);
    LogCapture capture;
    table.Build();
    const std::string log = capture.All();
    EXPECT_NE(log.find("The message: OnLayersChanged in the class with classID: 33 uses a parameter type that is "
                       "different from the message's parameter type: 100001 != 0."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ForceRecreateCollider"), std::string::npos);
    EXPECT_EQ(log.find("OnDidAddComponent"), std::string::npos);
    EXPECT_FALSE(table.HasReceiver(kClassID_MeshFilter, kOnLayersChanged.messageID));
    EXPECT_TRUE(table.HasReceiver(kClassID_MeshFilter, kForceRecreateCollider.messageID));
    EXPECT_TRUE(table.HasReceiver(kClassID_MeshFilter, kOnDidAddComponent.messageID));
    EXPECT_FALSE(table.HasReceiver(kClassID_Component, kForceRecreateCollider.messageID));
}

TEST(MessageRegistry, NearestAncestorWinsAndOwnHandlerAlwaysWins)
{
    MessageHandlerTable table;
    table.NumberMessages(GetMessageIdentifierList());
    auto componentHandler = [](Object*, int32_t, MessageData& d) { d.intValue = 1; };
    auto rendererHandler = [](Object*, int32_t, MessageData& d) { d.intValue = 2; };
    auto spriteHandler = [](Object*, int32_t, MessageData& d) { d.intValue = 3; };
    table.RegisterHandler(kClassID_Component, kOnPreCull, componentHandler, 0);
    table.RegisterHandler(kClassID_Renderer, kOnPreCull, rendererHandler, 0);
    table.RegisterHandler(kClassID_SpriteRenderer, kOnPreCull, spriteHandler, 0);
    table.Build();
    struct Case
    {
        int classID;
        int value;
    } cases[] = {{kClassID_Transform, 1}, {kClassID_Camera, 1}, {kClassID_MeshRenderer, 2}, {kClassID_SpriteRenderer, 3}};
    for (const Case& c : cases)
    {
        MessageData data;
        ASSERT_TRUE(table.HasReceiver(c.classID, kOnPreCull.messageID)) << c.classID;
        table.HandlerFor(c.classID, kOnPreCull.messageID)(nullptr, kOnPreCull.messageID, data);
        EXPECT_EQ(data.intValue, c.value) << c.classID;
    }
    table.SetSupported(kClassID_MeshRenderer, kOnPreCull.messageID, false);
    EXPECT_FALSE(table.HasReceiver(kClassID_MeshRenderer, kOnPreCull.messageID));
}

TEST(MessageRegistry, ConflictingDefinitionsAreReportedAndTheFirstKept)
{
    MessageIdentifier first = {"OnProbe", nullptr, -1, 0, 0};
    MessageIdentifier otherType = {"OnProbe", nullptr, -1, kMessageDataInt, 0};
    MessageIdentifier otherClass = {"OnProbe", "NetworkPlayer", -1, 0, 0};
    MessageIdentifier otherOptions = {"OnProbe", nullptr, -1, 0, 1};
    MessageIdentifier unregistered = {"OnAlpha", nullptr, -1, 0, kNotRegistered};
    MessageIdentifier another = {"OnBeta", nullptr, -1, 0, 0};
    dynamic_array<MessageIdentifier*> list;
    for (MessageIdentifier* m : {&first, &otherType, &otherClass, &otherOptions, &unregistered, &another})
        list.push_back(m);
    MessageHandlerTable table;
    LogCapture capture;
    table.NumberMessages(list);
    const std::vector<CapturedLine> lines = capture.Lines();
    const std::string definitions = "There are conflicting definitions of the message: OnProbe. The parameter of one "
                                    "message has to be the same across all definitions of that message.";
    int definitionReports = 0, optionReports = 0;
    for (const CapturedLine& line : lines)
    {
        definitionReports += line.text.find(definitions) != std::string::npos;
        optionReports += line.text.find("There are conflicting options of the message: OnProbe") != std::string::npos;
    }
    EXPECT_EQ(definitionReports, 2);
    EXPECT_EQ(optionReports, 1);
    EXPECT_EQ(table.MessageCount(), 2);
    EXPECT_EQ(another.messageID, 0);
    EXPECT_EQ(first.messageID, 1);
    EXPECT_EQ(otherType.messageID, 1);
    EXPECT_EQ(unregistered.messageID, -1);
    EXPECT_EQ(table.GetMessageParameterType(1), 0);
}

namespace
{
// Dispatches "OnDidModifyMesh" to the game object; answers the journal lines of the handlers.
std::vector<std::string> HandledOnDidModifyMesh(GameObject* go)
{
    Journal().clear();
    MessageData data;
    go->DispatchMessage(kOnDidModifyMesh, data);
    std::vector<std::string> handled;
    for (const std::string& entry : Journal())
        if (entry.find(":handled") != std::string::npos)
            handled.push_back(entry);
    return handled;
}
} // namespace

TEST(MessageDispatch, RemovingAComponentInsideAHandlerSkipsNoOther)
{
    // MeshFilter's handler of OnDidModifyMesh journals, and removes a component whose interest is 1.
    struct Case
    {
        const char* name;
        std::vector<int> removers; // indexes of components that remove themselves
    } cases[] = {{"first", {0}}, {"middle", {1}}, {"last", {3}}, {"two in a row", {1, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = NewGameObject("dispatch");
        std::vector<RecordingComponent*> components;
        for (int i = 0; i < 4; ++i)
        {
            RecordingComponent* component = NewRecordingComponent(kClassID_MeshFilter, "");
            component->tag = std::string(1, static_cast<char>('a' + i));
            for (int r : c.removers)
                if (r == i)
                    component->interest = 1;
            go->AppendComponentNoNotify(component);
            components.push_back(component);
        }
        EXPECT_EQ(HandledOnDidModifyMesh(go),
                  (std::vector<std::string>{"a:handled", "b:handled", "c:handled", "d:handled"}));
        EXPECT_EQ(go->GetComponentCount(), 4 - static_cast<int>(c.removers.size()));
        for (RecordingComponent* component : components)
            if (component->GetGameObjectPtr() == nullptr)
                DestroyObjectNow(component);
        DestroyGameObjectAndComponents(go);
    }
}

// A handler that destroys its own game object ends the pass: nothing after it is called and
// the freed list is not read again.
TEST(MessageDispatch, AHandlerDestroyingItsGameObjectEndsThePass)
{
    GameObject* go = NewGameObject("doomed");
    for (int i = 0; i < 3; ++i)
    {
        RecordingComponent* component = NewRecordingComponent(kClassID_MeshFilter, "");
        component->tag = std::string(1, static_cast<char>('a' + i));
        component->interest = i == 1 ? 2 : 0;
        go->AppendComponentNoNotify(component);
    }
    const InstanceID id = go->GetInstanceID();
    EXPECT_EQ(HandledOnDidModifyMesh(go), (std::vector<std::string>{"a:handled", "b:handled"}));
    EXPECT_EQ(FindLoadedObject(id), nullptr);
}

TEST(MessageDispatch, HasMessageReceiverAsksTheScriptFallback)
{
    GameObject* go = NewGameObject("receivers");
    go->AppendComponentNoNotify(NewRecordingComponent(kClassID_MeshFilter, "filter"));
    EXPECT_FALSE(go->HasMessageReceiver(kOnWillRenderObject));
    EXPECT_FALSE(go->HasMessageReceiver(kOnCollisionEnter));
    go->AppendComponentNoNotify(NewRecordingComponent(kClassID_MeshRenderer, "mesh"));
    EXPECT_TRUE(go->HasMessageReceiver(kOnWillRenderObject));

    GameObject* scripted = NewGameObject("scripted");
    scripted->AppendComponentNoNotify(NewRecordingComponent(kClassID_ScriptBehaviour, "script"));
    EXPECT_TRUE(scripted->HasMessageReceiver(kOnCollisionEnter));
    EXPECT_FALSE(scripted->HasMessageReceiver(kOnTransformChanged));
    EXPECT_FALSE(scripted->HasMessageReceiver(kOnDestroyedComponent));
    DestroyGameObjectAndComponents(go);
    DestroyGameObjectAndComponents(scripted);
}
