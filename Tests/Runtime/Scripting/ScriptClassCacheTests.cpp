// Script class caches: kinds, message slots and their signature reports, sharing through the
// registry, and a loading thread building while the main thread releases.

#include "Platform/Ravlet/Enumerator.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace CacheFixtures
{
using OlvexEngine::ScriptBehaviour;

// "Update" taking an int, "Start" a coroutine, "LateUpdate" a coroutine, "Awake" fine.
class C : public ScriptBehaviour
{
    OLX_CLASS(C, ScriptBehaviour)
    void Update(int32_t) {}
    rt::IEnumerator* Start() { return nullptr; }
    rt::IEnumerator* LateUpdate() { return nullptr; }
    void Awake() {}
    void OnRenderImage(rt::Ref<OlvexEngine::RenderTexture>) {}
    void OnTriggerEnter(rt::Ref<OlvexEngine::Component>) {}
    void OnJointBreak(int32_t) {}
    void OnTriggerExit(int32_t) {}
};

class Parent : public ScriptBehaviour
{
    OLX_CLASS(Parent, ScriptBehaviour)
    void Update() {}
    void FixedUpdate() {}
    void OnRenderImage(rt::Ref<rt::Object>, rt::Ref<rt::Object>) {}
};
class Child : public Parent
{
    OLX_CLASS(Child, Parent)
    void FixedUpdate() {}
    void OnJointBreak(float) {}
};

class Data : public OlvexEngine::ScriptableObject
{
    OLX_CLASS(Data, OlvexEngine::ScriptableObject)
};
class Abstract : public ScriptBehaviour
{
    OLX_CLASS(Abstract, ScriptBehaviour)
};
class Plain : public rt::Object
{
    OLX_CLASS(Plain, rt::Object)
};
class Machine : public TestEngine::StateMachineBehaviour
{
    OLX_CLASS(Machine, TestEngine::StateMachineBehaviour)
    void OnStateEnter(int32_t, int32_t, int32_t, int32_t, int32_t) {}
};
} // namespace CacheFixtures

using namespace CacheFixtures;
OLX_REGISTER(C, "", "Assembly - Game.dll")
{
    c.method("Update", &C::Update);
    c.method("Start", &C::Start);
    c.method("LateUpdate", &C::LateUpdate);
    c.method("Awake", &C::Awake);
    c.method("OnRenderImage", &C::OnRenderImage);
    c.method("OnTriggerEnter", &C::OnTriggerEnter);
    c.method("OnJointBreak", &C::OnJointBreak);
    c.method("OnTriggerExit", &C::OnTriggerExit);
}
OLX_REGISTER(Parent, "Cache", "Assembly - Game.dll")
{
    c.method("Update", &Parent::Update);
    c.method("FixedUpdate", &Parent::FixedUpdate);
    c.method("OnRenderImage", &Parent::OnRenderImage);
}
OLX_REGISTER(Child, "Cache", "Assembly - Game.dll")
{
    c.method("FixedUpdate", &Child::FixedUpdate);
    c.method("OnJointBreak", &Child::OnJointBreak);
}
OLX_REGISTER(Data, "Cache", "Assembly - Game.dll") {}
OLX_REGISTER(Abstract, "Cache", "Assembly - Game.dll")
{
    c.abstract_();
}
OLX_REGISTER(Plain, "Cache", "Assembly - Game.dll") {}
OLX_REGISTER(Machine, "Cache", "Assembly - Game.dll")
{
    c.method("OnStateEnter", &Machine::OnStateEnter);
}

namespace
{
// Builds with a manager and a log in place; releases at the end.
class CacheTest : public ::testing::Test
{
protected:
    EntryLog startup; // the stand-in engine image lacks most built-in types
    ScopedScriptingManager manager;
    EntryLog log;
};

// Deliveries carry the registry's number of a message, so its slot follows that number.
int MessageSlot(const MessageIdentifier& message)
{
    return message.messageID >= 0 ? kScriptMessageSlotCount + message.messageID : -1;
}

TEST_F(CacheTest, SignatureRulesFillOrEmptySlotsWithTheirReports)
{
    ScriptClassCache* cache = ScriptClassCache::Build(rt::ClassOf<C>(), 0, nullptr);
    ASSERT_EQ(cache->Kind(), kScriptKindBehaviour);
    EXPECT_EQ(cache->Methods().size(), kScriptMessageSlotCount + GetMessageIdentifierList().size());
    struct Case
    {
        int slot;
        bool filled;
        const char* what;
    };
    const Case cases[] = {
        {kSlotUpdate, false, "Update(int) can not take parameters"},
        {kSlotStart, false, "a coroutine Start leaves slot 4 empty"},
        {kSlotCoroutineStart, true, "and fills slot 10"},
        {kSlotLateUpdate, false, "LateUpdate can not be a coroutine"},
        {kSlotAwake, true, "a plain Awake"},
        {kSlotRenderImage, false, "OnRenderImage with one parameter"},
        {MessageSlot(kOnTriggerEnter), true, "a Component parameter takes the collider message"},
        {MessageSlot(kOnJointBreak), false, "an int parameter for a float message"},
        {MessageSlot(kOnTriggerExit), false, "an int parameter for the collider message"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!cache->Method(c.slot).IsNull(), c.filled) << c.what;

    EXPECT_EQ(log.Count("Script error (C): Update() can not take parameters."), 1);
    EXPECT_EQ(log.Count("Script error (C): LateUpdate() can not be a coroutine."), 1);
    EXPECT_EQ(log.Count("Start()"), 0) << "a coroutine Start is dropped from slot 4 silently";
    EXPECT_EQ(log.Count("Script error (C): OnRenderImage.\nThe function must have exactly 2 parameters."), 1);
    EXPECT_EQ(log.Count("Script error: OnJointBreak\nThis message parameter has to be of type: \n"), 1);
    EXPECT_EQ(log.Count("Script error: OnTriggerExit\nThis message parameter has to be of type: Collider\n"), 1);
    for (const LoggedEntry& entry : log.entries)
        EXPECT_EQ(entry.modeFlags, 0x804) << entry.message;
    ScriptClassCache::Release(cache);
}

TEST_F(CacheTest, InheritedMethodsAndObjectParameters)
{
    ScriptClassCache* cache = ScriptClassCache::Build(rt::ClassOf<Child>(), 0, nullptr);
    EXPECT_EQ(ScriptApi::MethodClass(cache->Method(kSlotUpdate)), rt::ClassOf<Parent>()) << "the parent's Update";
    EXPECT_EQ(ScriptApi::MethodClass(cache->Method(kSlotFixedUpdate)), rt::ClassOf<Child>()) << "the child's own wins";
    EXPECT_FALSE(cache->Method(kSlotRenderImage).IsNull()) << "two System.Object parameters pass";
    EXPECT_FALSE(cache->Method(MessageSlot(kOnJointBreak)).IsNull()) << "a float for a float message";
    EXPECT_TRUE(log.entries.empty());
    ScriptClassCache::Release(cache);

    ScriptClassCache* machine = ScriptClassCache::Build(rt::ClassOf<Machine>(), 0, nullptr);
    EXPECT_EQ(machine->Kind(), kScriptKindScriptableObject);
    EXPECT_TRUE(machine->IsStateMachineBehaviour());
    EXPECT_FALSE(machine->Method(kSlotStateEnter).IsNull()) << "five parameters are kept unchecked";
    ScriptClassCache::Release(machine);
}

TEST_F(CacheTest, KindsAndKeys)
{
    struct Case
    {
        ScriptClass klass;
        int kind;
        const char* key;
    };
    const Case cases[] = {
        {nullptr, kScriptKindMissing, "ClassNotFound"},
        {rt::ClassOf<Abstract>(), kScriptKindAbstract, "Assembly - Game.dll:Cache:Abstract"},
        {rt::ClassOf<Data>(), kScriptKindScriptableObject, "Assembly - Game.dll:Cache:Data"},
        {rt::ClassOf<Plain>(), kScriptKindNotDerived, "Assembly - Game.dll:Cache:Plain"},
        {rt::ClassOf<C>(), kScriptKindBehaviour, "Assembly - Game.dll::C"},
    };
    for (const Case& c : cases)
    {
        ScriptClassCache* cache = ScriptClassCache::Build(c.klass, 0, nullptr);
        EXPECT_EQ(cache->Kind(), c.kind) << c.key;
        EXPECT_EQ(cache->Key(), c.key);
        EXPECT_EQ(cache->Methods().empty(), !ScriptClassCache::IsUsableKind(c.kind)) << c.key;
        ScriptClassCache::Release(cache);
    }
    EXPECT_EQ(ScriptClassCache::ReportBadScriptClass(kScriptKindAbstract, ""),
              "The class named 'Unknown' is abstract. The script class can't be abstract!");
    EXPECT_EQ(ScriptClassCache::ReportBadScriptClass(kScriptKindMissing, "X"),
              "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(ScriptClassCache::ReportBadScriptClass(kScriptKindBehaviour, "X"), "");
}

TEST_F(CacheTest, HoldersShareOneRecordReportedOnce)
{
    const int before = ScriptClassCache::RegistrySize();
    ScriptClassCache* first = ScriptClassCache::Build(rt::ClassOf<C>(), 0, nullptr);
    const size_t reports = log.entries.size();
    ScriptClassCache* second = ScriptClassCache::Build(rt::ClassOf<C>(), 0, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(log.entries.size(), reports) << "a shared record reports nothing again";
    EXPECT_EQ(first->RefCount(), 3) << "two holders and the registry";
    EXPECT_EQ(ScriptClassCache::RegistrySize(), before + 1);
    ScriptClassCache::Release(first);
    EXPECT_EQ(ScriptClassCache::FindAndRetain(second->Key()), second) << "kept for the other holder";
    ScriptClassCache::Release(second);
    ScriptClassCache::Release(second);
    EXPECT_EQ(ScriptClassCache::RegistrySize(), before) << "the last holder's release frees it";

    // Two script assets of one class share one record through their resolution.
    ScriptAsset* a = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
    ScriptAsset* b = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
    for (ScriptAsset* script : {a, b})
    {
        script->Init("", "Child", "Cache", "Assembly - Game.dll", false);
        script->AwakeAfterLoad(0);
    }
    ASSERT_NE(a->Cache(), nullptr);
    EXPECT_EQ(a->Cache(), b->Cache());
    EXPECT_EQ(a->ScriptClass(), rt::ClassOf<Child>());
    EXPECT_EQ(manager->FindScriptByClass(rt::ClassOf<Child>()), a->GetInstanceID() < b->GetInstanceID() ? a : b)
        << "the first in instance-id order";
    EXPECT_EQ(a->FullClassName(), "Cache.Child");
    DestroyObjectNow(a);
    EXPECT_EQ(b->ScriptKind(), kScriptKindBehaviour);
    DestroyObjectNow(b);
    EXPECT_EQ(ScriptClassCache::RegistrySize(), before);
}

TEST_F(CacheTest, MissingClassScriptsGetKindMinus7)
{
    ScriptAsset* script = NewEngineObject<ScriptAsset>(2, kMemBaseObject);
    script->Init("", "Nowhere", "", "Assembly - Game.dll", false);
    script->AwakeAfterLoad(0);
    EXPECT_EQ(script->ScriptKind(), kScriptKindMissing);
    EXPECT_EQ(script->Cache()->Key(), "ClassNotFound");
    DestroyObjectNow(script);

    ScriptAsset* made = ScriptAsset::CreateForClass(rt::ClassOf<Data>());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_AssemblyName, "Assembly - Game.dll") << "found again by the name it was given";
    EXPECT_EQ(made->ScriptKind(), kScriptKindScriptableObject);
    DestroyObjectNow(made);
}

TEST_F(CacheTest, LoadingThreadBuildsWhileTheMainThreadReleases)
{
    const int before = ScriptClassCache::RegistrySize();
    std::atomic<bool> go{false};
    constexpr int kRounds = 300;
    std::thread loader([&] {
        rt::ScopedThreadAttach attach;
        while (!go.load())
        {
        }
        for (int i = 0; i < kRounds; ++i)
            ScriptClassCache::Release(ScriptClassCache::Build(rt::ClassOf<Child>(), 0, nullptr));
    });
    go.store(true);
    for (int i = 0; i < kRounds; ++i)
    {
        ScriptClassCache* cache = ScriptClassCache::Build(rt::ClassOf<Child>(), 0, nullptr);
        EXPECT_EQ(cache->Class(), rt::ClassOf<Child>());
        ScriptClassCache::Release(cache);
    }
    loader.join();
    EXPECT_EQ(ScriptClassCache::RegistrySize(), before);
}
} // namespace
