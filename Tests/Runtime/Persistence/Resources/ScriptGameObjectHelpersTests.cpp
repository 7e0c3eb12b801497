/*
 * Tests how script calls create game objects and add components, how the remaining download time
 * is estimated, and how the authorization dialog's holder comes and goes. The scripting side is
 * replaced by a few callbacks that record each request in s_Calls and give fixed answers, so a
 * test can check both the result and what was asked on the way. SetUp clears that record and
 * installs the callbacks before it makes the host object; TearDown removes them again.
 */
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Persistence/UserAuthorizationDialog.h"
#include "Tests/Runtime/Persistence/Resources/ResourceTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Managed types named like engine classes: one with a factory here, one registered without a
// factory, one the engine does not know; and a script behaviour class.
namespace ScriptTypes
{
// Declares a managed class and defines its record in one step. The namespace argument is the
// managed one, which the C++ namespace around it does not affect, so these classes can bear engine
// names without clashing with the C++ types.
#define SCRIPT_TYPE_(Name, Base, Namespace) \
    class Name : public Base                \
    {                                       \
        OLX_CLASS(Name, Base)               \
    };                                      \
    OLX_DEFINE_CLASS(Name, Namespace, "Tests.dll");
SCRIPT_TYPE_(MeshFilter, rt::Object, "OlvexEngine")
SCRIPT_TYPE_(Camera, rt::Object, "OlvexEngine")
SCRIPT_TYPE_(WindZone, rt::Object, "OlvexEngine")
SCRIPT_TYPE_(BehaviourBase, rt::Object, "OlvexEngine")
SCRIPT_TYPE_(PlayerScript, BehaviourBase, "")
#undef SCRIPT_TYPE_
} // namespace ScriptTypes

namespace
{
// What the scripting services were asked.
struct ServiceCalls
{
    std::vector<const rt::ClassRecord*> lookedUp;
    std::vector<const rt::ClassRecord*> created;
    std::vector<Object*> wrapped;
    // The answer findScriptByClass gives; null means that no script asset exists for the class
    // yet.
    Object* knownScript = nullptr;
};
ServiceCalls s_Calls;
// Only its address is used, as a recognisable wrapper pointer; it must not be dereferenced as a
// managed object.
int s_WrapperToken;

class ScriptHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureResourceTestRuntime();
        rt::StartRuntime();
        // The record is static, so calls from an earlier test, and a script that test has since
        // destroyed, would otherwise carry over.
        s_Calls = ServiceCalls();
        ScriptingClassServices services;
        services.scriptBehaviourBaseClass = ScriptTypes::BehaviourBase::StaticClass();
        // The callbacks capture nothing and therefore reach the record through the static s_Calls.
        services.findScriptByClass = [](const rt::ClassRecord* klass)
        {
            s_Calls.lookedUp.push_back(klass);
            return s_Calls.knownScript;
        };
        services.createForClass = [](const rt::ClassRecord* klass) -> Object*
        {
            s_Calls.created.push_back(klass);
            // Creation yields no asset, so a test sees that it was requested without having
            // anything to destroy.
            return nullptr;
        };
        services.managedWrapperOf = [](Object* object)
        {
            s_Calls.wrapped.push_back(object);
            return reinterpret_cast<OlvexEngine::Object*>(&s_WrapperToken);
        };
        SetScriptingClassServices(&services);
        m_Go = &CreateGameObjectFromScript("Host");
    }
    void TearDown() override
    {
        SetScriptingClassServices(nullptr);
        DestroyObjectImmediateChecked(m_Go, 0);
    }
    template <class T>
    static rt::Type* TypeOf()
    {
        return rt::TypeObjectOf(T::StaticClass());
    }

    GameObject* m_Go = nullptr;
};

TEST_F(ScriptHelpersTest, CreatedGameObjectsCarryATransformAndADefaultName)
{
    // Only a null name gets the default; an empty one is kept as it is.
    const char* const names[] = {nullptr, "Hero", ""};
    const char* const expected[] = {"New Game Object", "Hero", ""};
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = CreateGameObjectFromScript(names[i]);
        EXPECT_STREQ(go.GetObjectName(), expected[i]);
        ASSERT_EQ(go.GetComponentCount(), 1);
        EXPECT_STREQ(Object::GetClassName(go.GetComponentAtIndex(0)), "Transform");
        EXPECT_TRUE(go.IsActive());
        DestroyObjectImmediateChecked(&go, 0);
    }
}

TEST_F(ScriptHelpersTest, AnEngineTypeAddsItsClassAndAnswersTheWrapper)
{
    // The managed name "MeshFilter" leads to the engine class of that name, whose factory here
    // makes a LinkComponent.
    OlvexEngine::Object* wrapper = AddComponentFromScript(*m_Go, TypeOf<ScriptTypes::MeshFilter>());
    EXPECT_EQ(wrapper, reinterpret_cast<OlvexEngine::Object*>(&s_WrapperToken));
    Component* added = m_Go->FindComponentExact(kClassID_MeshFilter);
    ASSERT_NE(added, nullptr);
    // The wrapper is requested exactly once, for the component just added.
    EXPECT_EQ(s_Calls.wrapped, (std::vector<Object*>{added}));
    EXPECT_TRUE(s_Calls.lookedUp.empty()) << "not a script";
}

TEST_F(ScriptHelpersTest, TypesThatNameNoUsableClassAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* what;
        rt::Type* type;
        std::string message;
    };
    // The three cases fail at different points: no type at all, a name the engine does not know,
    // and a known class that has no factory.
    const Case cases[] = {
        {"no type", nullptr, "AddComponent asking for invalid type"},
        {"unknown engine type", TypeOf<ScriptTypes::WindZone>(),
         "AddComponent asking for \"WindZone\" which is not a Olvex engine type."},
        {"registered but not producible", TypeOf<ScriptTypes::Camera>(), "Camera"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(AddComponentFromScript(*m_Go, c.type), nullptr) << c.what;
        EXPECT_NE(log.All().find(c.message), std::string::npos) << c.what << ": " << log.All();
        // The one component is the Transform the host was created with, so a refused add leaves
        // nothing behind.
        EXPECT_EQ(m_Go->GetComponentCount(), 1) << c.what;
    }
    EXPECT_TRUE(s_Calls.wrapped.empty());
}

TEST_F(ScriptHelpersTest, AScriptTypeGetsItsScriptAssetFirst)
{
    LogCapture log; // without a scripting bridge the add itself may be refused: only the asset matters here
    // The lookup answers null in this first round, so the class is looked up once and then a
    // script asset is requested for the same class.
    AddComponentFromScript(*m_Go, TypeOf<ScriptTypes::PlayerScript>());
    const rt::ClassRecord* player = ScriptTypes::PlayerScript::StaticClass();
    EXPECT_EQ(s_Calls.lookedUp, (std::vector<const rt::ClassRecord*>{player}));
    EXPECT_EQ(s_Calls.created, (std::vector<const rt::ClassRecord*>{player}));

    StandInAsset* script = NewStandInAsset(kClassID_ScriptAsset, "PlayerScript", 0);
    // The reset also clears knownScript, so the script has to be set after it.
    s_Calls = ServiceCalls();
    s_Calls.knownScript = script;
    AddComponentFromScript(*m_Go, TypeOf<ScriptTypes::PlayerScript>());
    EXPECT_EQ(s_Calls.lookedUp.size(), 1u);
    EXPECT_TRUE(s_Calls.created.empty()) << "a script the manager knows is not made again";
    DestroyObjectNow(script);
}

TEST(EstimateRemainingSeconds, FollowsTheRateSoFar)
{
    struct Case
    {
        int32_t received, expected;
        double start, now, seconds;
    };
    const double kInfinite = HUGE_VAL;
    // Remaining time is the missing amount divided by the rate so far: 50 of 100 in 5 s is 10 a
    // second, so 5 s remain. With elapsed raised to 0.1 s the rate is 500 a second and 50 / 500
    // gives 0.1. For 0 of 0 the answer is 0 and not infinity, so being complete counts before
    // having received nothing.
    const Case cases[] = {
        {0, 100, 0.0, 1.0, kInfinite}, // nothing received yet
        {100, 100, 0.0, 1.0, 0.0},
        {120, 100, 0.0, 1.0, 0.0},     // more than expected
        {50, 100, 0.0, 5.0, 5.0},      // 10 bytes a second
        {50, 100, 10.0, 10.02, 0.1},   // elapsed counts as 0.1 s
        {50, 100, 10.0, 9.0, 0.1},     // a clock that went back too
        {0, 0, 0.0, 1.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EstimateRemainingSeconds(c.received, c.expected, c.start, c.now), c.seconds)
            << c.received << "/" << c.expected << " after " << c.now - c.start;
    // Without a current time the function reads the clock itself. Elapsed counts as 0.1 s, so 10
    // received is 100 a second and the missing 10 take 0.1 s.
    const double start = PlatformClockSeconds();
    EXPECT_DOUBLE_EQ(EstimateRemainingSeconds(10, 20, start), 0.1) << "well inside the first 0.1 s";
}
} // namespace

namespace
{
TEST(UserAuthorizationDialog, AHiddenHolderLivesOnlyWhileARequestIsPending)
{
    EnsureResourceTestRuntime();
    // The shared record is only read in its idle state; the request below uses a local record, so
    // the shared one stays untouched for other tests.
    UserAuthorizationDialogRecord& shared = GetUserAuthorizationDialogRecord();
    EXPECT_EQ(shared.mode, 3);
    EXPECT_EQ(shared.requested, 0);
    EXPECT_EQ(UserAuthorizationDialogComponent(shared), nullptr);
    EXPECT_EQ(shared.dialog, 0) << "nothing is made without a request";

    UserAuthorizationDialogRecord record;
    record.requested = 1;
    {
        LogCapture log; // no dialog script in this tree: the holder has none
        // Null here does not mean that nothing was made: the holder object exists and its id is in
        // the record, only the dialog component is absent.
        EXPECT_EQ(UserAuthorizationDialogComponent(record), nullptr);
        EXPECT_NE(log.All().find("UserAuthorizationDialog"), std::string::npos);
    }
    GameObject* holder = static_cast<GameObject*>(FindLoadedObject(record.dialog));
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->GetObjectName(), "");
    EXPECT_EQ(holder->GetHideFlags(), 1);
    EXPECT_NE(holder->FindTransform(), nullptr);
    // Kept aside because the record's id is set to 0 when the request ends, and the last check
    // still needs it.
    const InstanceID first = record.dialog;
    {
        LogCapture log;
        // A second call while the request is pending must find the existing holder and not create
        // another.
        UserAuthorizationDialogComponent(record);
    }
    EXPECT_EQ(record.dialog, first) << "one holder per request";

    // Withdrawing the request does nothing by itself; the next call sees it, destroys the holder
    // and clears the id.
    record.requested = 0;
    EXPECT_EQ(UserAuthorizationDialogComponent(record), nullptr);
    EXPECT_EQ(record.dialog, 0);
    EXPECT_EQ(FindLoadedObject(first), nullptr) << "destroyed at once";
}
} // namespace
