// Argument tables: building from pairs, cleaning, identities, and reading them into a launched
// component on an engine game object.
#include "Game/Tween/HashTween.h"
#include "Game/Tween/TweenKeys.h"
#include "Platform/Ravlet/Box.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

#include <regex>

namespace
{
using namespace OlvexEngine;
using ObjectArray = rt::Array<rt::Ref<rt::Object>>;

// Strings go in as plain object references, so they can stand in one argument list beside boxed
// values.
rt::Ref<rt::Object> S(const char* text)
{
    return rt::Ref<rt::Object>(rt::NewStringUtf8(text));
}
// The box takes the exact C++ type of the argument, and the tests rely on it: B(2) is an Int32
// box, B(0.25) a Double and B(0.5f) a Single, and cleaning treats them differently.
template <class V>
rt::Ref<rt::Object> B(V value)
{
    return rt::Ref<rt::Object>(rt::BoxValue(value));
}
rt::Ref<ObjectArray> Pairs(std::initializer_list<rt::Ref<rt::Object>> items)
{
    // An empty list gives an array of length zero, not a null reference.
    rt::Ref<ObjectArray> array = rt::NewArray<rt::Ref<rt::Object>>(int32_t(items.size()));
    int32_t i = 0;
    for (const rt::Ref<rt::Object>& item : items)
        (*array)[i++] = item;
    return array;
}

// The tween registry is static and outlives each test, so the fixture empties it on both sides. A
// record left behind would upset the tests that read item 0 or expect a count of one.
class TweenTables : public EngineObjectTest
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        RegisterApplicationInternalCalls();
        EngineObjectTest::SetUp();
        HashTween::Registry()->Clear();
    }
    void TearDown() override
    {
        // Records refer to their target objects, so they are dropped before the base fixture tears
        // the object world down.
        HashTween::Registry()->Clear();
        EngineObjectTest::TearDown();
    }
    // A launch of the cleaned table on a new object; the component it added.
    rt::Ref<HashTween> Launch(rt::Ref<Hashtable> args, const char* name = "card")
    {
        // A new object for each launch means GetComponent can only find the component this launch
        // added.
        rt::Ref<OlvexEngine::GameObject> go = MakeObject(name);
        HashTween::AttachTween(go, HashTween::NormalizeArgs(args));
        return go->GetComponent<HashTween>();
    }
};

TEST_F(TweenTables, BuildArgsPairsKeysAndRejectsAnOddList)
{
    // Three items leave "b" without a value. The builder answers with a null reference and one log
    // entry rather than an exception, so a caller has to check the result.
    EntryLog log;
    rt::Ref<Hashtable> odd = HashTween::BuildArgs(Pairs({S("a"), B(1), S("b")}));
    EXPECT_TRUE(odd.is_null_ref());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.Count("pairs"), 1);

    // Zero items is an even count, so the result is a real, empty table; null is kept for the odd
    // list.
    rt::Ref<Hashtable> empty = HashTween::BuildArgs(Pairs({}));
    ASSERT_FALSE(empty.is_null_ref());
    EXPECT_EQ(empty->get_Count(), 0);

    rt::Ref<Hashtable> two = HashTween::BuildArgs(Pairs({S("a"), B(1), S("b"), S("x")}));
    EXPECT_EQ(two->get_Count(), 2);
    EXPECT_EQ(RaisedBy([] { HashTween::BuildArgs(Pairs({S("a"), B(1), S("a"), B(2)})); }).type,
              "System.ArgumentException")
        << "a repeated key is the table's duplicate-key failure";
}

TEST_F(TweenTables, CleaningLowerCasesKeysAndTurnsInt32AndDoubleIntoSingle)
{
    // The values cover both converted types (Int32 2 and Double 0.25) and two that must pass
    // through untouched, an Int64 and an enum box. The keys mix upper and lower case.
    rt::Ref<Hashtable> caller = HashTween::BuildArgs(Pairs({S("Duration"), B(int32_t(2)), S("StartDelay"), B(0.25),
                                                            S("big"), B(int64_t(7)), S("Easing"), B(EaseCurve::Linear)}));
    rt::Ref<Hashtable> clean = HashTween::NormalizeArgs(caller);

    rt::Object* duration = clean->get_Item(S("duration")).get();
    ASSERT_NE(duration, nullptr);
    // Comparing the box's class as well as its value shows that the type really changed; an Int32
    // box of 2 would hold an equal number but could not be unboxed as a float.
    EXPECT_EQ(duration->klass_, rt::ClassOf<float>());
    EXPECT_EQ(rt::Unbox<float>(duration), 2.0f);
    EXPECT_EQ(rt::Unbox<float>(clean->get_Item(S("startdelay")).get()), 0.25f);
    EXPECT_EQ(clean->get_Item(S("big"))->klass_, rt::ClassOf<int64_t>()) << "other numbers stay as given";
    EXPECT_EQ(clean->get_Item(S("easing"))->klass_, rt::ClassOf<EaseCurve>()) << "an enum box is not an Int32";

    // The caller's table keeps its keys' case but now holds floats.
    EXPECT_FALSE(caller->ContainsKey(S("duration")));
    // Cleaning writes the converted value back into the table it was given, so a caller that
    // reuses its table finds a Single where it had put an Int32.
    EXPECT_EQ(caller->get_Item(S("Duration"))->klass_, rt::ClassOf<float>());
    EXPECT_NE(clean.get(), caller.get());
}

TEST_F(TweenTables, CleaningATableWithANullValueIsANullReference)
{
    // The type test needs the value, whichever key holds it and whatever follows it.
    for (rt::Ref<ObjectArray> pairs : {Pairs({S("duration"), rt::Ref<rt::Object>()}),
                                       Pairs({S("Duration"), B(int32_t(2)), S("name"), rt::Ref<rt::Object>()})})
    {
        // Building accepts a null value without complaint; the failure comes only when the table
        // is cleaned.
        rt::Ref<Hashtable> args = HashTween::BuildArgs(pairs);
        ASSERT_FALSE(args.is_null_ref());
        EXPECT_EQ(RaisedBy([&] { HashTween::NormalizeArgs(args); }).type, "System.NullReferenceException");
    }
}

TEST_F(TweenTables, NewIdentitiesAreLowerCaseGuids)
{
    // The groups of 8, 4, 4, 4 and 12 digits make 32, and the four hyphens bring the length to the
    // 36 checked below. Only a to f in lower case are allowed, so an upper-case identity would
    // fail.
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    const std::string a = rt::StringToUtf8(HashTween::NewTweenId().get());
    const std::string b = rt::StringToUtf8(HashTween::NewTweenId().get());
    EXPECT_EQ(a.size(), 36u);
    EXPECT_TRUE(std::regex_match(a, guid)) << a;
    EXPECT_NE(a, b);
}

TEST_F(TweenTables, LaunchRegistersTheTableAndTheComponentReadsIt)
{
    // Each reading rule gets an entry: an Int32 that has to become a float, keys in mixed case,
    // enumerations given as a box (repeatMode) and as text in another case than the member's name
    // ("LINEAR", "world"), and a plain bool.
    rt::Ref<Hashtable> args = HashTween::BuildArgs(
        Pairs({S("Duration"), B(int32_t(2)), S("startDelay"), B(0.5f), S("kind"), S(TweenKeys::kKindTravel),
               S("mode"), S(TweenKeys::kModeToTarget), S("tweenName"), S("slide"), S("easing"), S("LINEAR"),
               S("repeatMode"), B(RepeatMode::Restart), S("space"), S("world"), S("localSpace"), B(true)}));
    rt::Ref<HashTween> tween = Launch(args);
    ASSERT_FALSE(tween.is_null_ref());

    ASSERT_EQ(HashTween::Registry()->get_Count(), 1);
    rt::Ref<Hashtable> record = HashTween::Registry()->get_Item(0);
    // The component and the registry share one table, not two equal ones, so a change made through
    // either is seen by both.
    EXPECT_EQ(tween->arguments.get(), record.get());
    EXPECT_EQ(rt::StringToUtf8(tween->tweenId.get()).size(), 36u) << "a table without an id gets one";
    EXPECT_EQ(record->get_Item(S(TweenKeys::kTarget)).get(), tween->get_gameObject().get());
    EXPECT_EQ(tween->duration, 2.0f);
    EXPECT_EQ(tween->startDelay, 0.5f);
    EXPECT_EQ(rt::StringToUtf8(tween->kind.get()), TweenKeys::kKindTravel);
    EXPECT_EQ(rt::StringToUtf8(tween->tweenName.get()), "slide");
    EXPECT_EQ(tween->easeCode, int32_t(EaseCurve::Linear));
    ASSERT_FALSE(tween->ease.is_null_ref());
    // Linear from 0 to 10 at 0.3 gives 3, which shows that the stored delegate is the curve named
    // by the text and not the default one.
    EXPECT_EQ(tween->ease->Invoke(0.0f, 10.0f, 0.3f), 3.0f);
    EXPECT_EQ(tween->repeatMode, int32_t(RepeatMode::Restart));
    EXPECT_EQ(tween->space, int32_t(OlvexEngine::Space::World));
    EXPECT_TRUE(tween->localSpace);
    // Neither of these flags has an entry in the table, so both stay false.
    EXPECT_FALSE(tween->realClock);
    EXPECT_FALSE(tween->usesPhysics);
}

TEST_F(TweenTables, DefaultsFillWhatTheTableLeavesOut)
{
    // An empty table is a valid launch: each field read below comes from its default, and kind
    // stays null because nothing supplies one.
    rt::Ref<HashTween> tween = Launch(HashTween::BuildArgs(Pairs({})));
    EXPECT_EQ(tween->duration, HashTweenDefaults::duration);
    EXPECT_EQ(tween->startDelay, 0.0f);
    EXPECT_EQ(tween->easeCode, int32_t(EaseCurve::ExpoOut));
    EXPECT_EQ(tween->repeatMode, int32_t(RepeatMode::None));
    EXPECT_EQ(tween->space, int32_t(OlvexEngine::Space::Self));
    EXPECT_EQ(tween->colorProperty, 0);
    EXPECT_TRUE(tween->kind.is_null_ref());
}

TEST_F(TweenTables, UnreadableEnumerationsWarnAndFallBack)
{
    struct Case
    {
        const char* name;
        rt::Ref<rt::Object> value;
    };
    // Each value fails in its own way: the text names no member, the Int32 is already a Single
    // when the component reads it, and the last box is an enum of the wrong type. None of them may
    // be taken for an easing code.
    const Case cases[] = {
        {"unknown member name", S("Wobbly")},
        {"plain integer (cleaned to a float)", B(int32_t(21))},
        {"another enumeration's box", B(RepeatMode::Restart)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log is opened anew for each case, so the single entry expected below belongs to this
        // launch alone.
        EntryLog log;
        rt::Ref<HashTween> tween = Launch(HashTween::BuildArgs(Pairs({S("easing"), c.value})));
        EXPECT_EQ(tween->easeCode, int32_t(EaseCurve::ExpoOut));
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.Count("easing"), 1);
    }
}

// Jolt is a valid code, so it is kept and not replaced by the default, yet it has no curve
// delegate. Code that invokes ease must allow for null here.
TEST_F(TweenTables, JoltEasingLeavesNoCurve)
{
    rt::Ref<HashTween> tween = Launch(HashTween::BuildArgs(Pairs({S("easing"), B(EaseCurve::Jolt)})));
    EXPECT_EQ(tween->easeCode, int32_t(EaseCurve::Jolt));
    EXPECT_TRUE(tween->ease.is_null_ref());
}

TEST_F(TweenTables, AFloatKeyOfAnotherTypeIsAnInvalidCast)
{
    rt::Ref<OlvexEngine::GameObject> go = MakeObject("card");
    // Cleaning converts only Int32 and Double, so the Int64 reaches the component unchanged and
    // fails when it is unboxed as a float.
    rt::Ref<Hashtable> args = HashTween::NormalizeArgs(HashTween::BuildArgs(Pairs({S("duration"), B(int64_t(2))})));
    EntryLog log;
    // The engine wakes the component through the invoke boundary, which logs the script's exception.
    HashTween::AttachTween(go, args);
    // The exception does not reach the caller of AttachTween, which returns normally; the log
    // entry is the only sign of the failure.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "InvalidCastException: Specified cast is not valid: System.Int64 to System.Single");
}
} // namespace
