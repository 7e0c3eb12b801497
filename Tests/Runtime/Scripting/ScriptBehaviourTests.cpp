// Script behaviours: the life cycle, messages with their argument conversions, wrappers and
// component queries, and coroutines, driven through the engine's own passes.

#include <algorithm>

#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Enumerator.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Persistence/AsyncOperation.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptInvokes.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <thread>

namespace BehaviourFixtures
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
void Note(const std::string& text)
{
    Calls().push_back(text);
}

class Life : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Life, OlvexEngine::ScriptBehaviour)
public:
    void Awake() { Note("Awake"); }
    void OnEnable() { Note("OnEnable"); }
    void Start() { Note("Start"); }
    void Update() { Note("Update"); }
    void OnDisable() { Note("OnDisable"); }
    void OnDestroy()
    {
        Note("OnDestroy");
        if (destroyAgain)
            DestroyObjectImmediateChecked(static_cast<::Object*>(m_CachedPtr), 0);
    }
    void TakeInt(int32_t value) { Note("int " + std::to_string(value)); }
    void TakeDouble(double value) { Note("double " + std::to_string(value)); }
    void TakeTwo(int32_t, int32_t) { Note("two"); }
    void OnCollisionEnter(rt::Ref<rt::Object>) { Note("OnCollisionEnter"); }
    void OnWillRenderObject() { Note("OnWillRenderObject"); }
    void Ping() { Note("Ping"); }
    void Leave() { Note("Leave"); }
    void Pong() { Note("Pong"); }
    static inline bool destroyAgain = false;
};

class Settings : public OlvexEngine::ScriptableObject
{
    OLX_CLASS(Settings, OlvexEngine::ScriptableObject)
public:
    void Awake() { Note("Settings.Awake"); }
    void OnEnable() { Note("Settings.OnEnable"); }
};

// Destroys its game object when it gets the message.
class Leaver : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Leaver, OlvexEngine::ScriptBehaviour)
public:
    void Leave()
    {
        Note("Leave");
        auto* self = static_cast<::Component*>(m_CachedPtr);
        DestroyObjectImmediateChecked(self->GetGameObjectPtr(), 0);
    }
};

// The managed helper as the engine finds it by name; records what it was asked to call.
class SetupCoroutine : public rt::Object
{
    OLX_CLASS(SetupCoroutine, rt::Object)
public:
    static rt::Ref<rt::Object> InvokeMember(rt::Ref<rt::Object> target, rt::Ref<rt::String> name,
                                            rt::Ref<rt::Object> argument)
    {
        Note("InvokeMember " + std::string(ScriptApi::ClassName(ScriptApi::ObjectClass(target.get()))) + "." +
             ScriptApi::StringToUtf8(name.get()) + " " + ScriptApi::StringToUtf8(static_cast<rt::String*>(argument.get())));
        return rt::Ref<rt::Object>();
    }
};

class Throwing : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Throwing, OlvexEngine::ScriptBehaviour)
public:
    void Awake()
    {
        Note("Awake");
        corlib::ThrowArgumentNull("awake");
    }
    void OnEnable() { Note("OnEnable"); }
};

class FailingUpdate : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(FailingUpdate, OlvexEngine::ScriptBehaviour)
public:
    void Update()
    {
        Note("failing Update");
        corlib::ThrowArgumentNull("update");
    }
};

class Runner : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Runner, OlvexEngine::ScriptBehaviour)
public:
    rt::Enumerator Ticks()
    {
        Note("tick 0");
        co_yield nullptr;
        Note("tick 1");
    }
    rt::Enumerator Sleep()
    {
        co_yield rt::New<OlvexEngine::WaitForSeconds>(5.0f);
        Note("woke");
    }
    rt::Enumerator Inner()
    {
        co_yield nullptr;
        Note("inner done");
    }
    rt::Enumerator Outer()
    {
        rt::Ref<rt::Object> inner = waited;
        co_yield inner.get();
        Note("outer resumed");
    }
    rt::Enumerator Once()
    {
        Note("once");
        co_return;
    }
    rt::Enumerator Load()
    {
        rt::Ref<rt::Object> operation = awaited;
        Note("load asked");
        co_yield operation.get();
        Note("load done");
    }
    static inline rt::Object* waited = nullptr;
    static inline rt::Object* awaited = nullptr;
};

// An operation the test finishes by hand.
struct ManualOperation : AsyncOperation
{
    bool done = false;
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
};
} // namespace BehaviourFixtures

using namespace BehaviourFixtures;
OLX_REGISTER(Life, "", "Assembly - Game.dll")
{
    c.method("Awake", &Life::Awake);
    c.method("OnEnable", &Life::OnEnable);
    c.method("Start", &Life::Start);
    c.method("Update", &Life::Update);
    c.method("OnDisable", &Life::OnDisable);
    c.method("OnDestroy", &Life::OnDestroy);
    c.method("TakeInt", &Life::TakeInt);
    c.method("TakeDouble", &Life::TakeDouble);
    c.method("TakeTwo", &Life::TakeTwo);
    c.method("OnCollisionEnter", &Life::OnCollisionEnter);
    c.method("OnWillRenderObject", &Life::OnWillRenderObject);
    c.method("Ping", &Life::Ping);
    c.method("Leave", &Life::Leave);
    c.method("Pong", &Life::Pong);
}
OLX_REGISTER(Settings, "", "Assembly - Game.dll")
{
    c.method("Awake", &Settings::Awake);
    c.method("OnEnable", &Settings::OnEnable);
}
OLX_REGISTER(Leaver, "", "Assembly - Game.dll")
{
    c.method("Leave", &Leaver::Leave);
}
OLX_REGISTER_NAMED(SetupCoroutine, "SetupCoroutine", "OlvexEngine", rt::kEngineImageName)
{
    c.method("InvokeMember", &SetupCoroutine::InvokeMember);
}
OLX_REGISTER(FailingUpdate, "", "Assembly - Game.dll")
{
    c.method("Update", &FailingUpdate::Update);
}
OLX_REGISTER(Throwing, "", "Assembly - Game.dll")
{
    c.method("Awake", &Throwing::Awake);
    c.method("OnEnable", &Throwing::OnEnable);
}
OLX_REGISTER(Runner, "", "Assembly - Game.dll")
{
    c.method("Ticks", &Runner::Ticks);
    c.method("Sleep", &Runner::Sleep);
    c.method("Inner", &Runner::Inner);
    c.method("Outer", &Runner::Outer);
    c.method("Once", &Runner::Once);
    c.method("Load", &Runner::Load);
}

namespace
{
class ScriptBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        Life::destroyAgain = false;
        m_Calls = NewEngineObject<DelayedCallManager>(0, kMemBaseObject);
        SetGameManagerAt(kDelayedCallManagerSlot, m_Calls);
        SetDelayedCallTimeSource(&m_Clock);
    }
    void TearDown() override
    {
        DestroyLoadedObjects(m_Objects);
        SetDelayedCallTimeSource(nullptr);
        SetGameManagerAt(kDelayedCallManagerSlot, nullptr);
        DestroyObjectNow(m_Calls);
    }

    GameObject& NewObject(const char* name)
    {
        GameObject& go = CreateGameObjectFromScript(name);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    ScriptBehaviour* AddScript(GameObject& go, ScriptClass klass, bool enabled = true)
    {
        return AddScriptBehaviour(go, klass, enabled);
    }
    // One frame as the player loop runs it: start-of-frame, update passes, end of frame.
    void Frame()
    {
        // Whatever the engine keeps of managed objects between frames must survive a collection.
        ScriptApi::CollectGarbage();
        ++m_Clock.frame;
        m_Clock.time += 1.0 / 30.0;
        m_Calls->Update(kDelayedCallStartOfFrame);
        m_Calls->Update(kDelayedCallFixedStep);
        m_Calls->Update(kDelayedCallUpdate);
        GetBehaviourManager().Update();
        m_Calls->Update(kDelayedCallUpdate);
        m_Calls->Update(kDelayedCallEndOfFrame);
    }

    EntryLog m_Startup; // the stand-in engine image lacks most built-in types
    ScopedScriptingManager m_Manager;
    DelayedCallTestClock m_Clock;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_Objects;
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F(ScriptBehaviourTest, LifeCycleRunsAwakeEnableStartOnceThenUpdateEachFrame)
{
    GameObject& go = NewObject("go");
    AddScript(go, Life::StaticClass());
    EXPECT_EQ(Calls(), (Strings{"Awake", "OnEnable"}));
    Frame();
    Frame();
    // The delayed start call and the first Update come in one frame: Start runs once, first.
    EXPECT_EQ(Calls(), (Strings{"Awake", "OnEnable", "Start", "Update", "Update"}));
}

TEST_F(ScriptBehaviourTest, DisabledBehaviourIsAwakenedButNotEnabledUntilSwitchedOn)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Life::StaticClass(), false);
    Frame();
    EXPECT_EQ(Calls(), (Strings{"Awake"}));
    behaviour->ApplyEnabled(true);
    EXPECT_EQ(Calls(), (Strings{"Awake", "OnEnable"}));
}

TEST_F(ScriptBehaviourTest, ExceptionInAwakeDisablesTheBehaviour)
{
    EntryLog log;
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Throwing::StaticClass());
    EXPECT_EQ(Calls(), (Strings{"Awake"}));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(log.Count("ArgumentNullException"), 1);
}

TEST_F(ScriptBehaviourTest, ExceptionInUpdateIsLoggedForItsBehaviourAndTheFrameGoesOn)
{
    EntryLog log;
    GameObject& failing = NewObject("failing");
    ScriptBehaviour* behaviour = AddScript(failing, FailingUpdate::StaticClass());
    GameObject& other = NewObject("other");
    AddScript(other, Life::StaticClass());
    Frame();
    Frame();
    int logged = 0;
    for (const LoggedEntry& entry : log.entries)
        if (entry.message.find("ArgumentNullException") != std::string::npos)
        {
            ++logged;
            EXPECT_EQ(entry.instanceId, behaviour->GetInstanceID()) << "reported for the behaviour that raised";
        }
    EXPECT_EQ(logged, 2) << "once per frame";
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Update"), 2) << "the other behaviour still updates";
    EXPECT_TRUE(behaviour->GetEnabled()) << "an Update that raises does not disable its behaviour";
}

TEST_F(ScriptBehaviourTest, DestroyImmediateFromOnDestroyIsRefused)
{
    // With the component bridge the checked destroy refuses first; without it the behaviour's
    // own guard does. Either way OnDestroy runs once and exactly one error is reported.
    struct Case
    {
        bool bridge;
        const char* message;
    };
    ScriptComponentBridge* bridge = GetScriptComponentBridge();
    ASSERT_NE(bridge, nullptr);
    for (const Case& c :
         {Case{true, "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                     "OnDestroy."},
          Case{false, "DestroyImmediate should not be called on the same game object when destroying a "
                      "ScriptBehaviour"}})
    {
        EntryLog log;
        Calls().clear();
        GameObject& go = NewObject("go");
        ScriptBehaviour* behaviour = AddScript(go, Life::StaticClass());
        SetScriptComponentBridge(c.bridge ? bridge : nullptr);
        Life::destroyAgain = true;
        DestroyObjectImmediateChecked(behaviour, 0);
        Life::destroyAgain = false;
        SetScriptComponentBridge(bridge);
        EXPECT_EQ(log.Count(c.message), 1) << c.bridge;
        EXPECT_EQ(log.Count("Destroy"), 1) << c.bridge;
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "OnDestroy"), 1) << c.bridge;
    }
}

TEST_F(ScriptBehaviourTest, SendMessageConvertsOrReportsTheArgument)
{
    GameObject& go = NewObject("go");
    AddScript(go, Life::StaticClass());
    struct Case
    {
        const char* method;
        rt::Object* (*argument)();
        const char* call;
    };
    const Case cases[] = {
        {"TakeInt", [] { return rt::BoxValue(3.9f); }, "int 3"},
        {"TakeInt", [] { return rt::BoxValue(-3.9f); }, "int -3"},
        {"TakeInt", [] { return rt::BoxValue(-3.9); }, "int -3"},
        {"TakeDouble", [] { return rt::BoxValue(int32_t(7)); }, "double 7.000000"},
        {"TakeDouble", [] { return rt::BoxValue(0.5f); }, "double 0.500000"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        EXPECT_TRUE(SendMessageToBehaviours(go, c.method, c.argument())) << c.method;
        EXPECT_EQ(Calls(), (Strings{c.call})) << c.method;
    }

    // What does not convert goes to the managed helper.
    Calls().clear();
    EXPECT_TRUE(SendMessageToBehaviours(go, "TakeInt", ScriptApi::NewStringUtf8("seven")));
    EXPECT_EQ(Calls(), (Strings{"InvokeMember Life.TakeInt seven"}));

    EntryLog log;
    Calls().clear();
    EXPECT_TRUE(SendMessageToBehaviours(go, "TakeInt", nullptr));
    EXPECT_TRUE(SendMessageToBehaviours(go, "TakeTwo", rt::BoxValue(int32_t(1))));
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message, "Failed to call function TakeInt of class Life\n"
                                      "Calling function TakeInt with no parameters but the function requires 1.");
    EXPECT_EQ(log.entries[1].message, "Failed to call function TakeTwo of class Life\n"
                                      "Calling function TakeTwo with 1 parameter but the function requires 2.");
    EXPECT_EQ(log.entries[0].modeFlags, 1);
    EXPECT_FALSE(SendMessageToBehaviours(go, "Missing", nullptr));
}

TEST_F(ScriptBehaviourTest, EngineMessagesSkipDisabledBehavioursOnlyWhenTheirOptionsSaySo)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Life::StaticClass(), false);
    Calls().clear();
    EXPECT_TRUE(behaviour->CanHandleMessage(kOnCollisionEnter.messageID));
    MessageData collision;
    collision.type = kMessageDataCollision;
    go.DispatchMessage(kOnCollisionEnter, collision);
    MessageData none;
    go.DispatchMessage(kOnWillRenderObject, none);
    EXPECT_EQ(Calls(), (Strings{"OnCollisionEnter"}));
}

TEST_F(ScriptBehaviourTest, WrappersComeFromTheNearestManagedBaseAndAreReused)
{
    GameObject& go = NewObject("go");
    rt::Object* first = ManagedWrapperOf(&go);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScriptApi::ObjectClass(first), OlvexEngine::GameObject::StaticClass());
    EXPECT_EQ(ManagedWrapperOf(&go), first);
    EXPECT_EQ(ScriptApi::ManagedInstanceId(first), go.GetInstanceID());
    EXPECT_EQ(ScriptApi::GetCachedPtr(first), &go);
    EXPECT_EQ(ManagedWrapperOfInstanceID(0), nullptr);
    // No managed TextAsset class is registered: the nearest base is OlvexEngine.Object.
    TextAsset* text = NewEngineObject<TextAsset>(2, kMemBaseObject);
    rt::Object* textWrapper = ManagedWrapperOf(text);
    EXPECT_EQ(ScriptApi::ObjectClass(textWrapper), OlvexEngine::Object::StaticClass());
    EXPECT_EQ(ManagedWrapperOf(text), textWrapper);
    DestroyObjectNow(text);

    // A behaviour's managed object is its script instance; without one it has none.
    auto* empty = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(ManagedWrapperOf(empty), nullptr);
    DestroyObjectNow(empty);
}

TEST_F(ScriptBehaviourTest, QueryIntoAListClearsUnusedSlotsAndBumpsTheVersion)
{
    GameObject& go = NewObject("go");
    for (int i = 0; i < 3; ++i)
        AddScript(go, Life::StaticClass());
    AddScript(go, Runner::StaticClass());
    auto* list = rt::New<sys::List<rt::Object*>>();
    list->ctor(10);
    for (int i = 0; i < 10; ++i)
        list->Add(rt::BoxValue(i));
    const int version = list->_version;
    rt::Array<rt::Object*>* items = list->_items.get();

    ComponentQuery query{&go, ScriptApi::ClassTypeObject(Life::StaticClass()), list, 0, 0, 0, 0, 1};
    EXPECT_EQ(QueryComponents(query), nullptr);
    EXPECT_EQ(list->_items.get(), items);
    EXPECT_EQ(list->_size, 3);
    EXPECT_EQ(list->_version, version + 1);
    for (int i = 0; i < 10; ++i)
    {
        rt::Object* item = items->Items()[i];
        if (i < 3)
            EXPECT_EQ(ScriptApi::ObjectClass(item), Life::StaticClass()) << i;
        else
            EXPECT_EQ(item, nullptr) << i;
    }
}

TEST_F(ScriptBehaviourTest, FindAllObjectsOfTypeLiveModeSkipsInactiveObjects)
{
    GameObject& shown = NewObject("shown");
    GameObject& hidden = NewObject("hidden");
    AddScript(shown, Life::StaticClass());
    AddScript(hidden, Life::StaticClass());
    hidden.SetActive(false);
    rt::Type* type = ScriptApi::ClassTypeObject(Life::StaticClass());
    EXPECT_EQ(ScriptApi::ArrayLength(FindAllObjectsOfType(type, 1)), 1);
    EXPECT_EQ(ScriptApi::ArrayLength(FindAllObjectsOfType(type, 2)), 2);

    EntryLog log;
    EXPECT_EQ(FindAllObjectsOfType(nullptr, 1), nullptr);
    EXPECT_EQ(FindAllObjectsOfType(ScriptApi::ClassTypeObject(sys::List<rt::Object*>::StaticClass()), 1), nullptr);
    EXPECT_EQ(log.Count("FindAllObjectsOfType: Invalid Type"), 1);
    EXPECT_EQ(log.Count("The type has to be derived from OlvexEngine.Object. Type is List`1."), 1);
}

TEST_F(ScriptBehaviourTest, YieldNullResumesInTheNextFrameNeverTheSame)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Runner::StaticClass());
    EXPECT_NE(behaviour->StartCoroutineByName("Ticks", nullptr), nullptr);
    EXPECT_EQ(Calls(), (Strings{"tick 0"}));
    // Passes later in the frame it was scheduled in do not resume it.
    m_Calls->Update(kDelayedCallUpdate);
    m_Calls->Update(kDelayedCallEndOfFrame);
    EXPECT_EQ(Calls(), (Strings{"tick 0"}));
    Frame();
    EXPECT_EQ(Calls(), (Strings{"tick 0", "tick 1"}));
    EXPECT_EQ(behaviour->CoroutineCount(), 0);
}

TEST_F(ScriptBehaviourTest, WaiterResumesInsideTheStepInWhichTheAwaitedOneEnds)
{
    EntryLog log;
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Runner::StaticClass());
    rt::Object* inner = behaviour->StartCoroutineByName("Inner", nullptr);
    ASSERT_NE(inner, nullptr);
    Runner::waited = inner;
    behaviour->StartCoroutineByName("Outer", nullptr);
    behaviour->StartCoroutineByName("Outer", nullptr);
    Runner::waited = nullptr;
    EXPECT_EQ(log.Count("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                        "wait for another coroutine!"),
              1);
    Frame();
    // The second waiter was dropped; the first resumed right after the inner one ended.
    EXPECT_EQ(Calls(), (Strings{"inner done", "outer resumed"}));
}

TEST_F(ScriptBehaviourTest, DeactivationStopsCoroutinesAndPendingWaitsNeverResume)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Runner::StaticClass());
    behaviour->StartCoroutineByName("Sleep", nullptr);
    behaviour->StartCoroutineByName("Ticks", nullptr);
    EXPECT_EQ(behaviour->CoroutineCount(), 2);
    go.SetActive(false);
    EXPECT_EQ(behaviour->CoroutineCount(), 0);
    go.SetActive(true);
    for (int i = 0; i < 200; ++i)
        Frame();
    EXPECT_EQ(Calls(), (Strings{"tick 0"}));
}

TEST_F(ScriptBehaviourTest, ScriptHandlesGiveTheirRecordBackOnceWithoutEndingIt)
{
    RegisterScriptSupportInternalCalls();
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Runner::StaticClass());
    // Released while running: the coroutine runs on and its end frees the record.
    rt::Ref<OlvexEngine::Coroutine> running(
        static_cast<OlvexEngine::Coroutine*>(behaviour->StartCoroutineByName("Ticks", nullptr)));
    ASSERT_TRUE(running);
    running->ReleaseCoroutine();
    EXPECT_EQ(running->nativePtr, nullptr);
    running->ReleaseCoroutine();
    Frame();
    EXPECT_EQ(Calls(), (Strings{"tick 0", "tick 1"})) << "the handle's release is not the coroutine's";
    // Ended first: the handle's release frees the record it kept.
    rt::Ref<OlvexEngine::Coroutine> ended(
        static_cast<OlvexEngine::Coroutine*>(behaviour->StartCoroutineByName("Ticks", nullptr)));
    ASSERT_TRUE(ended);
    Frame();
    EXPECT_EQ(static_cast<::Coroutine*>(ended->nativePtr)->IsDone(), true);
    ended->ReleaseCoroutine();
    ended->ReleaseCoroutine();
    EXPECT_EQ(ended->nativePtr, nullptr);
}

TEST_F(ScriptBehaviourTest, AWaitOnAnAsynchronousOperationEndsWhenItCompletes)
{
    RegisterScriptSupportInternalCalls();
    EntryLog log;
    auto* operation = new ManualOperation();
    // The creator's reference passes to the script's handle, as the level load does.
    rt::Ref<OlvexEngine::AsyncOperation> handle(rt::New<OlvexEngine::AsyncOperation>());
    handle->nativePtr = static_cast<AsyncOperation*>(operation);
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Runner::StaticClass());
    Runner::awaited = handle.get();
    EXPECT_NE(behaviour->StartCoroutineByName("Load", nullptr), nullptr);
    behaviour->StartCoroutineByName("Load", nullptr);
    Runner::awaited = nullptr;
    EXPECT_EQ(log.Count("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                        "operation can only be yielded once."),
              1);
    EXPECT_EQ(operation->GetReferenceCount(), 2) << "the handle's and the first waiter's";
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Calls(), (Strings{"load asked", "load asked", "load done"})) << "the second waits one frame";

    operation->done = true;
    operation->InvokeCompletion();
    EXPECT_EQ(Calls(), (Strings{"load asked", "load asked", "load done", "load done"}));
    EXPECT_EQ(behaviour->CoroutineCount(), 0);
    EXPECT_EQ(operation->GetReferenceCount(), 1) << "the ended waiter gave its reference back";

    // Stopped while waiting: the operation forgets the coroutine and never resumes it.
    operation->done = false;
    Runner::awaited = handle.get();
    behaviour->StartCoroutineByName("Load", nullptr);
    Runner::awaited = nullptr;
    EXPECT_TRUE(operation->HasCompletion());
    behaviour->StopAllCoroutines();
    EXPECT_FALSE(operation->HasCompletion());
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    operation->done = true;
    operation->InvokeCompletion();
    EXPECT_EQ(Calls().size(), 5u) << "asked once more, never done";
    handle->InternalDestroy();
}

TEST_F(ScriptBehaviourTest, InvokeRepeatRatesBelowTheLimitAreRefused)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Life::StaticClass());
    rt::String* name = ScriptApi::NewStringUtf8("Ping");
    struct Case
    {
        float rate;
        bool refused;
    };
    for (const Case& c : {Case{0.00001f, true}, Case{-1.0f, true}, Case{0.00002f, false}, Case{0.0f, false}})
    {
        CancelAllInvokes(*behaviour);
        sys::Exception* raised = nullptr;
        try
        {
            InvokeMethodLater(*behaviour, &name, 1.0f, c.rate);
        }
        catch (rt::ManagedThrow& thrown)
        {
            raised = thrown.get();
        }
        EXPECT_EQ(raised != nullptr, c.refused) << c.rate;
        if (raised != nullptr)
            EXPECT_EQ(ScriptApi::StringToUtf8(raised->get_Message().get()),
                      "Invoke repeat rate has to be larger than 0.00001F)");
        EXPECT_EQ(IsInvokePending(*behaviour, &name), !c.refused) << c.rate;
    }
}

TEST_F(ScriptBehaviourTest, InvokesRunLaterAndCancelByNameLeavesOtherNames)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Life::StaticClass());
    Frame(); // Start and the first Update are out of the way
    rt::String* ping = ScriptApi::NewStringUtf8("Ping");
    rt::String* pong = ScriptApi::NewStringUtf8("Pong");
    InvokeMethodLater(*behaviour, &ping, 0.0f, 0.0f);
    InvokeMethodLater(*behaviour, &pong, 0.0f, 0.0f);
    InvokeMethodLater(*behaviour, &ping, 0.0f, 0.0f);
    CancelInvokeByName(*behaviour, &ping);
    EXPECT_FALSE(IsInvokePending(*behaviour, &ping));
    EXPECT_TRUE(IsInvokePending(*behaviour, &pong));
    Calls().clear();
    Frame();
    EXPECT_EQ(Calls(), (Strings{"Pong", "Update"}));
    EXPECT_FALSE(IsInvokePending(*behaviour, &pong));
}

TEST_F(ScriptBehaviourTest, AnimatedEnabledValueSwitchesTheBehaviour)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Life::StaticClass(), false);
    const ScriptBehaviourPropertyBinding* binding = ScriptBehaviourEnabledBinding();
    ASSERT_NE(binding, nullptr);
    struct Case
    {
        float value;
        bool enabled;
    };
    for (const Case& c : {Case{-1.0f, true}, Case{0.0005f, false}, Case{0.0011f, true}, Case{-0.0005f, false}})
    {
        binding->SetFloatValue(*behaviour, c.value);
        EXPECT_EQ(behaviour->GetEnabled(), c.enabled) << c.value;
        EXPECT_EQ(binding->GetFloatValue(*behaviour), c.enabled ? 1.0f : 0.0f);
    }
    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false));
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true));
    EXPECT_FALSE(binding->GenerateBinding("m_Name", false));
}

TEST_F(ScriptBehaviourTest, HandlerThatDestroysItsGameObjectStopsTheMessage)
{
    GameObject& go = NewObject("go");
    AddScript(go, Leaver::StaticClass());
    AddScript(go, Life::StaticClass());
    const InstanceID id = go.GetInstanceID();
    EXPECT_TRUE(SendMessageToBehaviours(go, "Leave", nullptr));
    // The second behaviour is torn down with its game object and never gets the message.
    EXPECT_EQ(Calls(), (Strings{"Awake", "OnEnable", "Leave", "OnDisable", "OnDestroy"}));
    EXPECT_EQ(FindLoadedObject(id), nullptr);
}

TEST_F(ScriptBehaviourTest, DestroyWithoutDelayDisablesChildrenButNotGrandchildren)
{
    GameObject& root = NewObject("root");
    GameObject& child = NewObject("child");
    GameObject& grandchild = NewObject("grandchild");
    static_cast<Transform*>(child.FindTransform())->SetParent(static_cast<Transform*>(root.FindTransform()), 0);
    static_cast<Transform*>(grandchild.FindTransform())->SetParent(static_cast<Transform*>(child.FindTransform()), 0);
    ScriptBehaviour* onRoot = AddScript(root, Life::StaticClass());
    ScriptBehaviour* onChild = AddScript(child, Life::StaticClass());
    ScriptBehaviour* onGrandchild = AddScript(grandchild, Life::StaticClass());
    DestroyObjectFromScript(root.GetInstanceID(), 0.0f);
    EXPECT_FALSE(onRoot->GetEnabled());
    EXPECT_FALSE(onChild->GetEnabled());
    EXPECT_TRUE(onGrandchild->GetEnabled());
    const InstanceID id = root.GetInstanceID();
    EXPECT_NE(FindLoadedObject(id), nullptr); // destroyed after the current call, by the delayed call
    Frame();
    EXPECT_EQ(FindLoadedObject(id), nullptr);
}

TEST_F(ScriptBehaviourTest, ScriptableObjectsAreCreatedByTypeOrNameAndAdoptManagedNews)
{
    rt::Object* created = CreateScriptableObjectFromType(ScriptApi::ClassTypeObject(Settings::StaticClass()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ScriptApi::ObjectClass(created), Settings::StaticClass());
    // A scriptable object has no game object, yet is awakened and enabled.
    EXPECT_EQ(Calls(), (Strings{"Settings.Awake", "Settings.OnEnable"}));
    auto* behaviour = static_cast<ScriptBehaviour*>(ScriptApi::GetCachedPtr(created));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->ScriptKind(), kScriptKindScriptableObject);
    m_Objects.push_back(behaviour->GetInstanceID());

    EntryLog log;
    EXPECT_EQ(CreateScriptableObjectFromName("Nowhere"), nullptr);
    EXPECT_EQ(log.Count("Instance of Nowhere couldn't be created because there is no script with that name."), 1);

    // Allocated without its constructor, which would bind it through the managed API.
    rt::Object* fresh = ScriptApi::NewObject(Settings::StaticClass());
    CreateScriptableObjectForManagedInstance(fresh);
    EXPECT_EQ(log.Count("Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new "
                        "Settings."),
              1);
    ASSERT_NE(ScriptApi::GetCachedPtr(fresh), nullptr);
    m_Objects.push_back(ScriptApi::ManagedInstanceId(fresh));
    // Already bound: nothing happens a second time.
    CreateScriptableObjectForManagedInstance(fresh);
    EXPECT_EQ(log.Count("must be instantiated"), 1);
}

TEST_F(ScriptBehaviourTest, CompanionIsKeptByTheRecordUntilItsHandleIsFreed)
{
    int record = 0;
    ScriptObjectHandle handle = 0;
    ScriptClass klass = OlvexEngine::Coroutine::StaticClass();
    rt::Object* first = ManagedCompanionOf(handle, &record, klass);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ManagedCompanionOf(handle, &record, klass), first);
    EXPECT_EQ(static_cast<OlvexEngine::Coroutine*>(first)->nativePtr, &record);
    EXPECT_EQ(ManagedCompanionOf(handle, nullptr, klass), nullptr);
    ScriptApi::FreeHandle(handle);
    // The stand-in record is no coroutine: the handle's finalizer must find nothing to release.
    static_cast<OlvexEngine::Coroutine*>(first)->nativePtr = nullptr;
}

TEST_F(ScriptBehaviourTest, CoroutinesEndStopByNameAndWaitForSeconds)
{
    GameObject& go = NewObject("go");
    ScriptBehaviour* behaviour = AddScript(go, Runner::StaticClass());
    // Ending in the first step gives the script nothing to hold.
    EXPECT_EQ(behaviour->StartCoroutineByName("Once", nullptr), nullptr);
    EXPECT_EQ(behaviour->CoroutineCount(), 0);

    behaviour->StartCoroutineByName("Ticks", nullptr);
    behaviour->StartCoroutineByName("Sleep", nullptr);
    behaviour->StopCoroutineByName("Ticks");
    EXPECT_EQ(behaviour->CoroutineCount(), 1);
    Frame();
    EXPECT_EQ(Calls(), (Strings{"once", "tick 0"}));
    // Five seconds at 30 frames a second: not before, then once.
    for (int i = 0; i < 148; ++i)
        Frame();
    EXPECT_EQ(Calls().back(), "tick 0");
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(Calls().back(), "woke");
    EXPECT_EQ(behaviour->CoroutineCount(), 0);

    EntryLog log;
    EXPECT_EQ(behaviour->StartCoroutineByName("Missing", nullptr), nullptr);
    EXPECT_EQ(log.Count("Coroutine 'Missing' couldn't be started!"), 1);
    go.SetActive(false);
    EXPECT_EQ(behaviour->StartCoroutineByName("Ticks", nullptr), nullptr);
    EXPECT_EQ(log.Count("Coroutine 'Ticks' couldn't be started because the the game object 'go' is inactive!"), 1);
}

TEST_F(ScriptBehaviourTest, TwoThreadsAskingForTheFirstWrapperGetTheSameOne)
{
    for (int round = 0; round < 20; ++round)
    {
        GameObject& go = NewObject("raced");
        std::atomic<int> ready{0};
        uintptr_t seen[2] = {0, 0}; // compared only: the handle in the object keeps the wrapper
        auto ask = [&](int slot)
        {
            rt::ScopedThreadAttach attach;
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            seen[slot] = reinterpret_cast<uintptr_t>(ManagedWrapperOf(&go));
        };
        std::thread other(ask, 1);
        ask(0);
        other.join();
        EXPECT_NE(seen[0], 0u);
        EXPECT_EQ(seen[0], seen[1]) << round;
        EXPECT_EQ(seen[0], reinterpret_cast<uintptr_t>(go.GetManagedWrapper()));
    }
}
