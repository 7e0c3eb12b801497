/*
 * Starts the engine once for the test process and supplies a behaviour that records the messages
 * it receives. The global test environment calls EnsureEngineStarted before the tests run; class
 * publishing and audio hooks are set before InitializeEngine, and the quit request functions are
 * replaced after both start stages. The message handlers append text to the receiving behaviour,
 * which NewActiveCountingBehaviour makes and DestroyWithComponents removes. File-scope state lets
 * the class's post-initialize step note how far the start had come when it ran.
 */
#include "Tests/Runtime/Startup/Engine/EngineTestSupport.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Files/FileSystem.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

// Written through the setQuitRequested service and by OnQuit, which takes the request back when
// the behaviour has cancelQuit set.
bool g_TestQuitRequested = false;

namespace
{
bool s_Started = false;

void OnQuit(Object* receiver, int32_t, MessageData&)
{
    CountingBehaviour* self = static_cast<CountingBehaviour*>(receiver);
    self->messages.push_back("quit");
    if (self->cancelQuit)
        g_TestQuitRequested = false;
}

void OnFocus(Object* receiver, int32_t, MessageData& data)
{
    static_cast<CountingBehaviour*>(receiver)->messages.push_back(data.boolValue ? "focus:1" : "focus:0");
}

void InitializeCountingBehaviour()
{
    RegisterMessageHandler(CountingBehaviour::kClassID, kOnApplicationQuit, &OnQuit, 0);
    RegisterMessageHandler(CountingBehaviour::kClassID, kOnApplicationFocus, &OnFocus, kMessageDataBool);
}

// Points at a local of EnsureEngineStarted while the two start stages run and is null at other
// times.
LogCapture* s_StartupLines = nullptr;
bool s_InitializeEngineReturned = false;
PostInitializeSeen s_PostInitialize;

void OnPause(Object* receiver, int32_t, MessageData& data)
{
    static_cast<CountingBehaviour*>(receiver)->messages.push_back(data.boolValue ? "pause:1" : "pause:0");
}

void PostInitializeCountingBehaviour()
{
    // Registered here and not with the quit and focus handlers, so a test can tell that a handler
    // added this late still reaches the message table.
    RegisterMessageHandler(CountingBehaviour::kClassID, kOnApplicationPause, &OnPause, kMessageDataBool);
    s_PostInitialize.ran = true;
    s_PostInitialize.afterInitializeEngine = s_InitializeEngineReturned;
    s_PostInitialize.afterVersionLine =
        s_StartupLines != nullptr && s_StartupLines->All().find("Initialize engine version: ") != std::string::npos;
}

void PublishTestClasses()
{
    PublishClassCallbacks(CountingBehaviour::kClassID, &ProduceObject<CountingBehaviour>, sizeof(CountingBehaviour),
                          &InitializeCountingBehaviour, &PostInitializeCountingBehaviour, nullptr);
}

void CreateAudioModule() { SetAudioInterface(&TestAudioModule()); }
void DestroyAudioModule() { SetAudioInterface(nullptr); }

struct Environment : ::testing::Environment
{
    void SetUp() override { EnsureEngineStarted(); }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

const PostInitializeSeen& CountingBehaviourPostInitialize() { return s_PostInitialize; }

RecordingAudioModule& TestAudioModule()
{
    // One instance made on first use and kept for the process, so the pointer given to
    // SetAudioInterface stays valid between tests.
    static RecordingAudioModule module;
    return module;
}

void EnsureEngineStarted()
{
    if (s_Started)
        return;
    // Set before the work begins, so a start that failed is not tried again by a later call.
    s_Started = true;
    rt::StartRuntime();
    CreateFileSystemRegistry();
    RunStartupHooks();
    EngineServices& services = GetEngineServices();
    services.publishClasses = &PublishTestClasses;
    SetEngineModuleHooks(kModuleAudio, {&CreateAudioModule, &DestroyAudioModule});
    // The start-up's lines still reach the output; they are also kept for the post-initialize check.
    LogCapture lines;
    lines.result = 1;
    s_StartupLines = &lines;
    const bool engine = InitializeEngine();
    // The post-initialize step reads this flag, so it has to change between the two stages and not
    // after them.
    s_InitializeEngineReturned = true;
    const bool graphics = InitializeEngineGraphics();
    // Cleared before the checks because a failing ASSERT_TRUE returns at once, and the pointer
    // would outlive the local capture.
    s_StartupLines = nullptr;
    ASSERT_TRUE(engine);
    ASSERT_TRUE(graphics);
    // The quit request is the input manager's; these tests hold it themselves.
    services.quitRequested = [] { return g_TestQuitRequested; };
    services.setQuitRequested = [](bool requested) { g_TestQuitRequested = requested; };
}

// Attaches a Transform first and the behaviour second, and activates the GameObject once both are
// in place.
CountingBehaviour* NewActiveCountingBehaviour(const char* name)
{
    GameObject* go =
        static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->ResetToDefaults();
    go->SetObjectName(name);
    Object* transform = CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault);
    go->AddComponentInternal(static_cast<Component*>(transform));
    CountingBehaviour* behaviour = static_cast<CountingBehaviour*>(
        CreateObjectOfClass(CountingBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(behaviour);
    go->SetActive(true);
    return behaviour;
}

// Takes the GameObject down with its components, last one first: the behaviour at index 1 goes
// before the Transform at index 0. The pointer passed in is dead afterwards.
void DestroyWithComponents(CountingBehaviour* behaviour)
{
    GameObject* go = behaviour->GetGameObjectPtr();
    go->SetActive(false);
    while (go->GetComponentCount() > 0)
    {
        Component* component = go->GetComponentAtIndex(go->GetComponentCount() - 1);
        // Detached before it is destroyed, so the GameObject never lists a dead component; this
        // also lowers the count that ends the loop.
        go->RemoveComponentAtIndex(go->GetComponentCount() - 1);
        DestroyObjectNow(component);
    }
    DestroyObjectNow(go);
}
