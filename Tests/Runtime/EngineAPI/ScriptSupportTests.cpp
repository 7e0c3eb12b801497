// The yield instructions' fields, the handles of engine operations, scriptable objects made from
// script, and the chain an unhandled exception leaves in the log before the engine reacts.

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Objects/AssetBundleOperations.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Persistence/AsyncOperation.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace SupportFixtures
{
// Two empty classes with a common base are enough for the tests below: a search by type has to
// tell them apart, while a search by their base has to find both.
class Preferences : public OlvexEngine::ScriptableObject
{
    OLX_CLASS(Preferences, OlvexEngine::ScriptableObject)
};
class TableLayout : public OlvexEngine::ScriptableObject
{
    OLX_CLASS(TableLayout, OlvexEngine::ScriptableObject)
};
} // namespace SupportFixtures

// Registered without a namespace, so the class is known to scripts and in the log as plain
// Preferences, the name that the warnings checked below contain.
OLX_REGISTER_NAMED(SupportFixtures::Preferences, "Preferences", "", "Assembly - Game.dll") {}
OLX_REGISTER_NAMED(SupportFixtures::TableLayout, "TableLayout", "", "Assembly - Game.dll") {}

namespace
{
using namespace OlvexEngine;

class ScriptSupport : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so the engine start and both registrations are
    // repeated within one process and have to bear that.
    void SetUp() override
    {
        EnsureScriptingEngine();
        RegisterScriptSupportInternalCalls();
        RegisterApplicationInternalCalls();
    }
};

// Runs the call and returns the text of the managed exception it raises. The class must match
// exactly; a derived class fails the check. If nothing is raised, the failure is recorded and an
// empty string returned, so the caller's comparison fails too. Exceptions of other kinds are not
// caught here.
std::string RaisedMessage(const std::function<void()>& call, const rt::ClassRecord* expected)
{
    try
    {
        call();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        EXPECT_EQ(thrown.get()->klass_, expected);
        return rt::StringToUtf8(thrown.get()->get_Message().get());
    }
    ADD_FAILURE() << "nothing was raised";
    return std::string();
}

TEST_F(ScriptSupport, WaitForSecondsKeepsItsDelayInTheFirstField)
{
    ScriptClass klass = WaitForSeconds::StaticClass();
    ScriptField first = ScriptApi::FieldByName(klass, "delaySeconds");
    // Stops the test, since the offset of a field that was not found cannot be used below.
    ASSERT_NE(first, nullptr);
    for (float seconds : {0.0f, 2.5f})
    {
        rt::Ref<WaitForSeconds> wait(rt::New<WaitForSeconds>(seconds));
        // Reads the value by its offset from the start of the object instead of through the C++
        // member, so the registered field layout is tested along with the constructor.
        EXPECT_EQ(*reinterpret_cast<const float*>(reinterpret_cast<const char*>(wait.get()) + ScriptApi::FieldOffset(first)),
                  seconds);
    }
    EXPECT_TRUE(ScriptApi::IsSubclassOf(Coroutine::StaticClass(), YieldInstruction::StaticClass()));
    EXPECT_EQ(ScriptApi::FieldOffset(ScriptApi::FieldByName(Coroutine::StaticClass(), "nativePtr")), 16)
        << "the record right after the header, where the engine reads it";
}

TEST_F(ScriptSupport, AnOperationHandleWithoutItsOperationRaisesGetRef)
{
    // A new handle has no operation yet. Reading and destroying through it raise an exception with
    // the text GetRef, whereas Finalize accepts the empty handle.
    rt::Ref<OlvexEngine::AsyncOperation> empty(rt::New<OlvexEngine::AsyncOperation>());
    EXPECT_EQ(RaisedMessage([&] { empty->get_progress(); }, rt::ClassOf<sys::NullReferenceException>()), "GetRef");
    EXPECT_EQ(RaisedMessage([&] { empty->InternalDestroy(); }, rt::ClassOf<sys::NullReferenceException>()), "GetRef");
    empty->Finalize(); // nothing to give back, nothing raised

    // A finished level load is one the scene manager never started: the handle reads its
    // operation's progress, and its release empties it.
    struct Finished : ::AsyncOperation
    {
        bool IsDone() const override { return true; }
        float GetProgress() const override { return 1.0f; }
    };
    auto* finished = new Finished();
    // A second reference, for the test itself. The count goes from 1 to 2, Finalize brings it back
    // to 1, and the Release at the end drops the last one. Without it the count could not be read
    // after Finalize, because the operation would be gone.
    finished->Retain();
    rt::Ref<OlvexEngine::AsyncOperation> handle(rt::New<OlvexEngine::AsyncOperation>());
    handle->nativePtr = static_cast<::AsyncOperation*>(finished);
    EXPECT_EQ(handle->get_progress(), 1.0f);
    handle->Finalize();
    EXPECT_EQ(finished->GetReferenceCount(), 1);
    EXPECT_EQ(handle->nativePtr, nullptr) << "a later call raises instead of reaching a freed operation";
    finished->Release();
}

// A bundle's load request answers from the registered bundle: its main asset, or the objects of
// its container range of the requested type that still resolve, in container order.
TEST_F(ScriptSupport, BundleRequestsAnswerFromTheRegisteredBundle)
{
    // Without an operation the bundle is null, with no exception; the other members raise.
    rt::Ref<AssetBundleCreateRequest> noCreate(rt::New<AssetBundleCreateRequest>());
    // The one member in this group that answers null for a missing operation; the two calls below
    // raise instead.
    EXPECT_FALSE(noCreate->get_assetBundle());
    EXPECT_EQ(RaisedMessage([&] { noCreate->DisableCompatibilityChecks(); }, rt::ClassOf<sys::NullReferenceException>()), "GetRef");
    rt::Ref<AssetBundleRequest> noLoad(rt::New<AssetBundleRequest>());
    EXPECT_EQ(RaisedMessage([&] { noLoad->get_allAssets(); }, rt::ClassOf<sys::NullReferenceException>()), "GetRef");

    // The container: two preference assets, a layout and one destroyed preference asset.
    ScopedScriptingManager manager;
    EntryLog log;
    std::vector<rt::Handle<ScriptableObject>> assets; // handles: the collector does not scan the vector
    const rt::ClassRecord* classes[4] = {SupportFixtures::Preferences::StaticClass(), SupportFixtures::TableLayout::StaticClass(),
                                         SupportFixtures::Preferences::StaticClass(), SupportFixtures::Preferences::StaticClass()};
    AssetBundleRecord bundle;
    bundle.path = "CAB-settings";
    const char* names[4] = {"sound", "layout", "chat", "gone"};
    for (int i = 0; i < 4; ++i)
    {
        assets.push_back(ScriptableObject::CreateInstance(rt::Ref<rt::Type>(ScriptApi::ClassTypeObject(classes[i]))));
        ASSERT_TRUE(assets.back());
        // The container refers to its assets by instance id, not by pointer, so an entry can stay
        // behind when its object is destroyed.
        bundle.container.push_back({names[i], assets.back().get()->m_InstanceID, 0, 0});
    }
    // Copied out to write the expected answers in the table below. The last id appears in none of
    // them, because its object is destroyed next.
    const InstanceID id[4] = {bundle.container[0].asset, bundle.container[1].asset, bundle.container[2].asset,
                              bundle.container[3].asset};
    bundle.mainAsset = id[1];
    // Destroys the engine object at once but leaves the fourth container entry in place. From now
    // on its id finds nothing, and every answer has to skip it.
    DestroyObjectNow(static_cast<::Object*>(assets[3].get()->m_CachedPtr));
    // The requests find the bundle by the name given here, settings, and not by its path. It stays
    // registered until RemoveBundle after the loop.
    GetAssetBundleManager().AddBundle("settings", &bundle);

    struct Case
    {
        const char* what;
        const char* bundleName;
        bool mainAsset;
        // A range of container entries in which last is not included: 1 to 3 means the entries 1
        // and 2.
        size_t first, last;
        // Null means that no type is asked for, so every entry in the range that still resolves is
        // an answer.
        const rt::ClassRecord* type;
        std::vector<InstanceID> answered;
    };
    // The container is sound, layout, chat and gone, at 0 to 3. The range 2 to 9 is cut at the end
    // of the container and covers chat and gone, of which only chat still exists. The main asset
    // case has an empty range, so its answer can come from nowhere but the main asset.
    const Case cases[] = {
        {"the main asset, whatever the range", "settings", true, 0, 0, nullptr, {id[1]}},
        {"every type", "settings", false, 0, 4, nullptr, {id[0], id[1], id[2]}},
        {"of the requested type", "settings", false, 0, 4, SupportFixtures::Preferences::StaticClass(), {id[0], id[2]}},
        {"a base type", "settings", false, 1, 3, ScriptableObject::StaticClass(), {id[1], id[2]}},
        {"a range past the container", "settings", false, 2, 9, nullptr, {id[2]}},
        {"a bundle not registered", "other", false, 0, 4, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No Retain is made here: the request takes over the operation's first reference and gives
        // it back in InternalDestroy at the end of the pass.
        auto* load = new AssetBundleLoadOperation();
        load->bundleName = c.bundleName;
        load->mainAsset = c.mainAsset;
        load->first = c.first;
        load->last = c.last;
        load->type = c.type;
        rt::Ref<AssetBundleRequest> request(rt::New<AssetBundleRequest>());
        request->nativePtr = static_cast<::AsyncOperation*>(load);
        rt::Ref<rt::Array<rt::Ref<OlvexEngine::Object>>> all = request->get_allAssets();
        std::vector<InstanceID> answered;
        for (int i = 0; i < all->Length(); ++i)
            answered.push_back((*all)[i]->m_InstanceID);
        // Compares order as well as content, so the answers must come in container order.
        EXPECT_EQ(answered, c.answered);
        const rt::Ref<OlvexEngine::Object> first = request->get_asset();
        // The single asset is the first of all the assets. If there are none it is null, which is
        // written as id 0 on both sides of the comparison.
        EXPECT_EQ(first ? first->m_InstanceID : 0, c.answered.empty() ? 0 : c.answered.front());
        request->InternalDestroy();
    }
    // The bundle is taken out of the manager before the assets it lists are destroyed and before
    // the local record goes out of scope.
    GetAssetBundleManager().RemoveBundle("settings");

    auto* create = new AssetBundleCreateOperation();
    // The operation holds its result as an instance id. The id of the layout asset stands for the
    // bundle here, which is enough to show that the getter turns the id into the managed object
    // bound to it.
    create->bundle = id[1];
    rt::Ref<AssetBundleCreateRequest> created(rt::New<AssetBundleCreateRequest>());
    created->nativePtr = static_cast<::AsyncOperation*>(create);
    EXPECT_EQ(created->get_assetBundle().get(), static_cast<OlvexEngine::Object*>(assets[1].get()));
    created->DisableCompatibilityChecks();
    EXPECT_FALSE(create->compatibilityChecks);
    created->InternalDestroy();
    // Stops at 3 because the fourth object was destroyed before the bundle was registered and has
    // nothing left to destroy.
    for (size_t i = 0; i < 3; ++i)
        DestroyObjectNow(static_cast<::Object*>(assets[i].get()->m_CachedPtr));
}

TEST_F(ScriptSupport, ScriptableObjectsFromScript)
{
    ScopedScriptingManager manager;
    EntryLog log;
    // An unknown class name gives null and one log entry; no exception is raised, or the test
    // would end here.
    EXPECT_FALSE(ScriptableObject::CreateInstance(rt::NewStringUtf8("NoSuchSettings")));
    EXPECT_EQ(log.Count("Instance of NoSuchSettings couldn't be created because there is no script with that name."), 1);

    // A managed new creates and binds the engine object at once, with the warning that names it.
    rt::Ref<SupportFixtures::Preferences> made(rt::New<SupportFixtures::Preferences>());
    // Both the pointer and the id are set, so the object is bound before any other call is made on
    // it.
    EXPECT_NE(made->m_CachedPtr, nullptr);
    EXPECT_NE(made->m_InstanceID, 0);
    EXPECT_EQ(log.Count("Preferences must be instantiated using the ScriptableObject.CreateInstance method instead of "
                        "new Preferences."),
              1);
    // The tests destroy the engine objects they create themselves, even though the managed wrapper
    // is still referenced.
    DestroyObjectNow(static_cast<::Object*>(made->m_CachedPtr));

    // By type: a new instance of that class.
    rt::Ref<ScriptableObject> byType =
        ScriptableObject::CreateInstance(rt::Ref<rt::Type>(ScriptApi::ClassTypeObject(SupportFixtures::Preferences::StaticClass())));
    ASSERT_TRUE(byType);
    // The class must be the requested one exactly, not merely something derived from
    // ScriptableObject.
    EXPECT_EQ(byType->klass_, SupportFixtures::Preferences::StaticClass());
    DestroyObjectNow(static_cast<::Object*>(byType->m_CachedPtr));
}

TEST_F(ScriptSupport, TheGenericCreateInstanceGivesATypedObject)
{
    ScopedScriptingManager manager;
    EntryLog log;
    rt::Ref<SupportFixtures::Preferences> made = ScriptableObject::CreateInstance<SupportFixtures::Preferences>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->klass_, SupportFixtures::Preferences::StaticClass());
    EXPECT_NE(made->m_CachedPtr, nullptr);
    // The same text is counted once in the test above for a plain new, so a count of 0 here shows
    // that the generic form takes the other way.
    EXPECT_EQ(log.Count("Preferences must be instantiated using the ScriptableObject.CreateInstance method instead of "
                        "new Preferences."),
              0)
        << "made the way the warning asks for";
    DestroyObjectNow(static_cast<::Object*>(made->m_CachedPtr));

    // Typed by its own class: a base class asked for gives a new object of that class.
    rt::Ref<ScriptableObject> plain = ScriptableObject::CreateInstance<ScriptableObject>();
    ASSERT_TRUE(plain);
    // Must be ScriptableObject itself; an object of one of the derived fixture classes would also
    // fit the static type.
    EXPECT_EQ(plain->klass_, ScriptableObject::StaticClass());
    DestroyObjectNow(static_cast<::Object*>(plain->m_CachedPtr));
}

// Records how many log entries existed when the engine was asked to react.
int s_Reactions = 0;
// The reaction is a function without arguments, so what it sees has to be passed through these
// variables.
size_t s_EntriesAtReaction = 0;
// Points to a log on the test's stack and is valid only while that test runs; null means that
// there is no log to count.
EntryLog* s_Log = nullptr;
void CountReaction()
{
    ++s_Reactions;
    // The size is taken at the moment of the call, which is what lets the test tell whether the
    // chain was logged before or after the reaction.
    s_EntriesAtReaction = s_Log != nullptr ? s_Log->entries.size() : 0;
}

TEST_F(ScriptSupport, AnUnhandledExceptionLogsItsChainOutermostFirstThenTheEngineReacts)
{
    EntryLog log;
    s_Log = &log;
    s_Reactions = 0;
    SetUnhandledExceptionReaction(&CountReaction);

    // The chain is built from the inside out, because each exception receives its inner one in the
    // constructor: outer holds middle, and middle holds innermost.
    sys::Exception* innermost = rt::NewException(rt::ClassOf<sys::ArgumentException>(), "innermost");
    rt::Ref<sys::Exception> middle(rt::New<sys::Exception>(rt::NewStringUtf8("middle"), rt::Ref<sys::Exception>(innermost)));
    rt::Ref<sys::Exception> outer(rt::New<sys::Exception>(rt::NewStringUtf8("outer"), middle));
    rt::Ref<sys::UnhandledExceptionEventArgs> args(rt::New<sys::UnhandledExceptionEventArgs>());
    args->exceptionObject_ = outer.get();
    // The handler is called directly with an empty sender, so this part depends only on the
    // arguments.
    UnhandledExceptionHandler::HandleUnhandledException(rt::Ref<rt::Object>(), args);

    // Stops here on any other count, since the loop below indexes three entries.
    ASSERT_EQ(log.entries.size(), 3u);
    const char* expected[] = {"outer", "middle", "innermost"};
    for (size_t i = 0; i < 3; ++i)
    {
        const std::string& message = log.entries[i].message;
        // A result of 0 from rfind with position 0 means that the message starts with the title.
        // The first entry has the title for unhandled exceptions, the two after it the one for
        // inner exceptions.
        EXPECT_EQ(message.rfind(i == 0 ? kUnhandledExceptionTitle : kInnerExceptionTitle, 0), 0u) << message;
        EXPECT_NE(message.find(expected[i]), std::string::npos) << message;
        EXPECT_EQ(log.entries[i].modeFlags, 0x4100) << "an error";
    }
    EXPECT_EQ(s_Reactions, 1);
    EXPECT_EQ(s_EntriesAtReaction, 3u) << "the engine reacts after the chain is logged";

    // Something thrown that is not an exception: nothing to log, the engine still reacts.
    args->exceptionObject_ = rt::NewStringUtf8("not an exception");
    // The argument now holds a string, so the log stays at 3 entries while the count of reactions
    // goes from 1 to 2.
    UnhandledExceptionHandler::HandleUnhandledException(rt::Ref<rt::Object>(), args);
    EXPECT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(s_Reactions, 2);

    // Escaping a managed thread body reaches the handler the engine registered by name, once
    // however often the scripting manager woke.
    UnhandledExceptionHandler::RegisterUECatcher();
    // The second call must not add another handler. If it did, the exception below would be logged
    // twice and the reactions would go from 2 to 4 instead of 3.
    UnhandledExceptionHandler::RegisterUECatcher();
    // The exception leaves the body but not this call, which hands it to the registered handler;
    // otherwise the checks below would not be reached.
    rt::RunManagedThreadBody([] { rt::ThrowNew<sys::InvalidOperationException>("escaped"); });
    EXPECT_EQ(s_Reactions, 3);
    EXPECT_EQ(log.Count("escaped"), 1);

    // Both statics outlive the test while the log does not, so the reaction is removed and the
    // pointer cleared before the log is destroyed.
    SetUnhandledExceptionReaction(nullptr);
    s_Log = nullptr;
}
} // namespace
