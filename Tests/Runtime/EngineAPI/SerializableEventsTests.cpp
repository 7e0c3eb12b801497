// The serializable event classes and the API's attributes: construction, the type-name tidy around
// serialization, clearing after a read, the former names the stored fields carry, and the value
// equality of the default-value text.

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/ApiAttributes.h"
#include "Runtime/EngineAPI/Objects/SerializableEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks by direct field access how attributes compare and how event objects change around the two
// serialization callbacks. The tests build managed objects with rt::New once the fixture has
// started the runtime, call the callbacks by hand in place of a serializer, and read the public
// fields afterwards. The last test works on class records instead of objects and follows a field's
// record to the attribute that holds its former name. Strings are compared as UTF-8, and a null
// reference becomes visible text, so a failed check prints instead of dereferencing null.
std::string Utf8(rt::String* text) { return text != nullptr ? rt::StringToUtf8(text) : std::string("<null>"); }

// A null argument gives an attribute whose value is null, not an empty string, so the tests can
// tell "no value" from a text.
rt::Ref<OlvexEngine::DefaultValueTextAttribute> DefaultText(const char* text)
{
    rt::Ref<OlvexEngine::DefaultValueTextAttribute> a = rt::New<OlvexEngine::DefaultValueTextAttribute>(text != nullptr ? rt::NewStringUtf8(text) : nullptr);
    return a;
}

class ApiSmallClasses : public ::testing::Test
{
protected:
    // Runs before each test, so StartRuntime has to tolerate being called again in the same
    // process.
    void SetUp() override { rt::StartRuntime(); }
};

TEST_F(ApiSmallClasses, DefaultValueTextsAreEqualByValueAndOnlyToTheirOwnClass)
{
    struct Case
    {
        const char* left;
        const char* right;
        bool equal;
    };
    // The null rows try both sides: two null values are equal, but null against "0" is unequal
    // from either end, so Equals has to cope with a null in its own value and in the other's.
    const Case cases[] = {
        {nullptr, nullptr, true},  {nullptr, "0", false},         {"0", nullptr, false},
        {"1.0F", "1.0F", true},    {"1.0F", "0.0F", false},       {"null", "null", true},
    };
    for (const Case& c : cases)
    {
        // Two attributes are built even when the texts match, so a true result cannot come from
        // comparing one object with itself.
        rt::Ref<OlvexEngine::DefaultValueTextAttribute> left = DefaultText(c.left);
        rt::Ref<OlvexEngine::DefaultValueTextAttribute> right = DefaultText(c.right);
        EXPECT_EQ(left->Equals(right.get()), c.equal) << Utf8(rt::As<rt::String>(left->value.get())) << " / "
                                                      << Utf8(rt::As<rt::String>(right->value.get()));
        // Only equal texts must share a hash. Unequal ones may collide, so nothing is asked of
        // them, and the pair of nulls is left out.
        if (c.equal && c.left != nullptr)
        {
            EXPECT_EQ(left->GetHashCode(), right->GetHashCode());
        }
    }
    // Equality needs an attribute on the other side, yet the hash is the bare text's own: "0" and
    // an attribute holding "0" hash alike without being equal.
    rt::Ref<OlvexEngine::DefaultValueTextAttribute> zero = DefaultText("0");
    EXPECT_FALSE(zero->Equals(rt::NewStringUtf8("0"))) << "the bare text is not an attribute";
    EXPECT_FALSE(zero->Equals(nullptr));
    EXPECT_EQ(zero->GetHashCode(), rt::NewStringUtf8("0")->GetHashCode()) << "the value's hash";
}

TEST_F(ApiSmallClasses, ARuleKeepsItsText)
{
    rt::Ref<OlvexEngine::TypeRuleAttribute> rule = rt::New<OlvexEngine::TypeRuleAttribute>(rt::NewStringUtf8("Derived"));
    EXPECT_EQ(Utf8(rule->ToString()), "Derived");
}

TEST_F(ApiSmallClasses, AStoredTypeNameLosesItsVersionCultureAndKeyAroundSerialization)
{
    struct Case
    {
        const char* stored;
        const char* tidy;
    };
    // The third row shows that a cut must stop at a closing bracket as well as at a comma. Inside
    // the brackets the version and culture go but "]]" survives, then the key after "mscorlib"
    // goes separately, which leaves "List`1[[Game.Item, Game]], mscorlib".
    const Case cases[] = {
        {"Game.Avatar, Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null", "Game.Avatar, Game"},
        {"Game.Avatar, Game", "Game.Avatar, Game"},
        {"List`1[[Game.Item, Game, Version=0.0.0.0, Culture=neutral]], mscorlib, PublicKeyToken=b77a5c561934e089",
         "List`1[[Game.Item, Game]], mscorlib"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        // Both callbacks must tidy alike. A new cache is made for each pass, so the second
        // callback does not start from a name the first has already shortened.
        for (bool before : {true, false})
        {
            rt::Ref<OlvexEngine::EventArgumentCache> cache = rt::New<OlvexEngine::EventArgumentCache>();
            cache->objectArgumentTypeName = rt::NewStringUtf8(c.stored);
            if (before)
                cache->OnBeforeSerialize();
            else
                cache->OnAfterDeserialize();
            EXPECT_EQ(Utf8(cache->objectArgumentTypeName.get()), c.tidy) << c.stored;
        }
    }
    // Null and empty are kept apart: the "" row above stays empty, while a name that was never set
    // must not turn into an empty string.
    rt::Ref<OlvexEngine::EventArgumentCache> empty = rt::New<OlvexEngine::EventArgumentCache>();
    empty->OnAfterDeserialize();
    EXPECT_EQ(empty->objectArgumentTypeName.get(), nullptr) << "a missing name stays missing";
}

TEST_F(ApiSmallClasses, AnEventStartsDirtyAndForgetsItsPersistentCallsAfterARead)
{
    rt::Ref<OlvexEngine::ParameterlessEvent> event = rt::New<OlvexEngine::ParameterlessEvent>();
    EXPECT_TRUE(event->callsDirty);
    ASSERT_TRUE(event->callList);
    ASSERT_TRUE(event->persistentCalls);
    EXPECT_EQ(event->persistentCalls->calls->get_Count(), 0);
    EXPECT_TRUE(event->callList->needsUpdate);
    EXPECT_EQ(event->invokeArray->Length(), 0);
    // The constructor already fills in the name, as full class name and assembly name with no
    // version part.
    EXPECT_EQ(Utf8(event->typeName.get()), "OlvexEngine.ParameterlessEvent, OlvexEngine");

    // Puts the event in the opposite of its starting state: one call in the list, both flags down
    // and a wrong type name. The checks after the read can then pass only if the callback did the
    // work. A plain string serves as the call, since only the count is looked at.
    event->callList->persistentCalls->Add(rt::NewStringUtf8("a call"));
    event->callList->needsUpdate = false;
    event->callsDirty = false;
    event->typeName = rt::NewStringUtf8("Stale, Old");
    event->OnBeforeSerialize();
    EXPECT_EQ(event->callList->persistentCalls->get_Count(), 1) << "writing changes nothing";
    // A read empties the runtime list and raises both flags, callsDirty on the event and
    // needsUpdate on its list. The stale type name is replaced by the class's own name, not merely
    // tidied.
    event->OnAfterDeserialize();
    EXPECT_EQ(event->callList->persistentCalls->get_Count(), 0);
    EXPECT_TRUE(event->callList->needsUpdate);
    EXPECT_TRUE(event->callsDirty);
    EXPECT_EQ(Utf8(event->typeName.get()), "OlvexEngine.ParameterlessEvent, OlvexEngine");
    EXPECT_EQ(Utf8(event->ToString()), "OlvexEngine.ParameterlessEvent OlvexEngine.ParameterlessEvent");

    // A new call already owns an arguments object, so code that fills in arguments need not create
    // one first.
    rt::Ref<OlvexEngine::PersistentEventCall> call = rt::New<OlvexEngine::PersistentEventCall>();
    EXPECT_EQ(call->callState, 2);
    EXPECT_TRUE(call->arguments);
}

TEST_F(ApiSmallClasses, StoredFieldsNameTheirFormerNames)
{
    struct Case
    {
        const rt::ClassRecord* klass;
        const char* field;
        const char* former;
    };
    // These texts are a contract with data stored under the older names. Changing one breaks the
    // match for that data even though the field itself still works.
    const Case cases[] = {
        {rt::ClassOf<OlvexEngine::EventArgumentCache>(), "objectArgumentTypeName", "objectArgumentAssemblyTypeName"},
        {rt::ClassOf<OlvexEngine::PersistentEventCall>(), "callState", "m_Enabled"},
        {rt::ClassOf<OlvexEngine::PersistentCallGroup>(), "calls", "m_Listeners"},
        {rt::ClassOf<OlvexEngine::ParameterlessEvent>(), "persistentCalls", "m_PersistentListeners"},
    };
    // The record found by name must be the very one ClassOf returns, because it is the key for the
    // attribute search in the loop.
    const rt::ClassRecord* former = rt::ClassByName(rt::FindImage(rt::kEngineImageName), "OlvexEngine",
                                                    "FormerlySerializedAsAttribute");
    ASSERT_EQ(former, rt::ClassOf<OlvexEngine::FormerlySerializedAsAttribute>()) << "found by name";
    for (const Case& c : cases)
    {
        // The lookup uses the registered field name, so a renamed field gives null here. The
        // assertion stops the test before that null is used.
        const rt::FieldRecord* field = c.klass->FindField(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        const rt::AttributeRecord* attribute = field->FindAttribute(former);
        ASSERT_NE(attribute, nullptr) << c.field;
        EXPECT_EQ(attribute->text, c.former);
    }
}
} // namespace
