// Small classes of the managed API as scripts reach them through their registered records: the
// engine exception's four constructors (and a natively raised one), the UI vertex defaults, the
// obsolete marks of the text records, the attribute data classes and the empty scriptable object.

#include "Platform/Corlib/System/Metadata.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/ApiAttributes.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/EngineAPI/Objects/RectTransformApi.h"
#include "Runtime/EngineAPI/Objects/SerializableEvents.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace OlvexEngine;
using sys::Runtime::Serialization::SerializationInfo;
using sys::Runtime::Serialization::StreamingContext;

// Null becomes a visible marker, so a comparison against expected text fails readably and no null
// reaches the conversion.
std::string Utf8(rt::String* text) { return text != nullptr ? rt::StringToUtf8(text) : std::string("<null>"); }

// Looks a class up by name in the engine image, the way a script's reference is resolved. A miss
// is only recorded as a failure, because gtest's ASSERT macros need a void function; the caller
// still gets null and has to stop by itself.
const rt::ClassRecord* EngineClass(const char* name)
{
    const rt::ClassRecord* klass = rt::ClassByName(rt::FindImage(rt::kEngineImageName), "OlvexEngine", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

// The class's own constructor whose parameters are exactly those classes.
const rt::MethodRecord* Constructor(const rt::ClassRecord* klass, const std::vector<const rt::ClassRecord*>& parameters)
{
    for (const rt::MethodRecord* m : klass->methods)
    {
        // The count is compared before any parameter is read, so the indexes used below stay
        // within this constructor's parameters.
        if (std::strcmp(m->name, ".ctor") != 0 || m->ParameterCount() != static_cast<int>(parameters.size()))
            continue;
        bool same = true;
        // Parameter classes are compared by record address, with no conversions considered: a
        // constructor taking a base class of the wanted parameter does not match.
        for (size_t i = 0; i < parameters.size(); ++i)
            same = same && m->ParameterClass(static_cast<int>(i)) == parameters[i];
        if (same)
            return m;
    }
    return nullptr;
}

// A new object made through that registered constructor, as a script's `new` makes it.
rt::Object* Construct(const rt::ClassRecord* klass, const std::vector<const rt::ClassRecord*>& parameters, void** args)
{
    // Allocation and construction are separate steps: the object is allocated first and the
    // constructor then runs on it as an ordinary invocation. An exception it raises lands in
    // `raised` and fails the test, yet the object is still returned. Null comes back only when no
    // constructor matches, which is what the callers' null checks catch.
    const rt::MethodRecord* ctor = Constructor(klass, parameters);
    EXPECT_NE(ctor, nullptr) << klass->name << " has no such constructor";
    if (ctor == nullptr)
        return nullptr;
    rt::Object* object = rt::AllocObject(klass);
    sys::Exception* raised = nullptr;
    rt::InvokeMethod(ctor, object, args, &raised);
    EXPECT_EQ(raised, nullptr) << (raised != nullptr ? Utf8(raised->get_Message().get()) : "");
    return object;
}

// The text of the first obsolete mark, or null when there is none, so a mark with an empty text
// still differs from no mark. The pointer refers to the string inside the attribute record and is
// valid only as long as that record.
const char* ObsoleteText(const std::vector<rt::AttributeRecord>& attributes)
{
    for (const rt::AttributeRecord& a : attributes)
        if (a.klass() == rt::ClassOf<sys::ObsoleteAttribute>())
            return a.text.c_str();
    return nullptr;
}

class ApiClasses : public ::testing::Test
{
protected:
    void SetUp() override { EnsureScriptingEngine(); }
};

TEST_F(ApiClasses, TheEngineExceptionsConstructorsSetItsResultCodeButTheDeserializingOneKeepsTheStoredOne)
{
    const rt::ClassRecord* klass = EngineClass("OlvexException");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->parent, rt::ClassOf<sys::Exception>()) << "derives from System.Exception itself";
    const rt::ClassRecord* text = rt::ClassOf<rt::String>();
    const rt::ClassRecord* exception = rt::ClassOf<sys::Exception>();
    // The table below stores raw pointers to these two objects, so they are held in references for
    // the whole test.
    rt::Ref<sys::Exception> inner(rt::NewException(rt::ClassOf<sys::InvalidOperationException>(), "inner"));
    rt::Ref<rt::String> message(rt::NewStringUtf8("the engine refused"));

    // One constructor call and the state it should leave. A null `message` means that the stored
    // message must itself be null, not that the check is skipped.
    struct Case
    {
        const char* what;
        std::vector<const rt::ClassRecord*> parameters;
        std::vector<void*> args;
        const char* message;
        sys::Exception* inner;
    };
    const Case cases[] = {
        {"no arguments", {}, {}, kOlvexExceptionDefaultMessage, nullptr},
        {"a message", {text}, {message.get()}, "the engine refused", nullptr},
        {"a null message", {text}, {nullptr}, nullptr, nullptr},
        {"a message and an inner exception", {text, exception}, {message.get(), inner.get()}, "the engine refused",
         inner.get()},
    };
    for (const Case& c : cases)
    {
        // The table is const while the invocation takes a mutable argument array, so each row's
        // arguments are copied first.
        std::vector<void*> args = c.args;
        auto* made = static_cast<sys::Exception*>(Construct(klass, c.parameters, args.data()));
        ASSERT_NE(made, nullptr) << c.what;
        // The code does not fit a positive int32_t, hence the unsigned literal and the cast:
        // 0x80004003 is stored as -2147467261.
        EXPECT_EQ(made->get_HResult(), static_cast<int32_t>(0x80004003u)) << c.what;
        // The field is read directly instead of through get_Message, so a null message is seen as
        // the null that was stored.
        if (c.message != nullptr)
            EXPECT_EQ(Utf8(made->message_.get()), c.message) << c.what;
        else
            EXPECT_EQ(made->message_.get(), nullptr) << c.what;
        EXPECT_EQ(made->get_InnerException().get(), c.inner) << c.what;
    }

    // The deserialization constructor takes what the stored exception held, its result code too.
    rt::Ref<SerializationInfo> info(rt::New<SerializationInfo>());
    // The names are the keys the deserializing constructor looks its values up by, so they have to
    // match its spelling exactly.
    info->AddValue(rt::NewStringUtf8("Message"), rt::NewStringUtf8("stored"));
    info->AddValue(rt::NewStringUtf8("InnerException"), inner.get());
    // The stored code differs from the one the other constructors set. Finding -7 afterwards
    // therefore shows that the stored value was kept and not overwritten with the class's own
    // code.
    info->AddValue(rt::NewStringUtf8("HResult"), rt::BoxValue(int32_t{-7}));
    StreamingContext context{};
    // Arguments follow the invocation convention used throughout: a reference type passes the
    // object pointer itself, a value type passes the address of its value. The info is a class and
    // the context a struct.
    void* args[] = {info.get(), &context};
    auto* restored = static_cast<sys::Exception*>(
        Construct(klass, {rt::ClassOf<SerializationInfo>(), rt::ClassOf<StreamingContext>()}, args));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(Utf8(restored->message_.get()), "stored");
    EXPECT_EQ(restored->get_InnerException().get(), inner.get());
    EXPECT_EQ(restored->get_HResult(), -7);

    // A stored exception without its result code is refused by name, not half read.
    rt::Ref<SerializationInfo> partial(rt::New<SerializationInfo>());
    partial->AddValue(rt::NewStringUtf8("Message"), rt::NewStringUtf8("stored"));
    // The entry exists with a null value, so the inner exception counts as stored and only the
    // result code is absent.
    partial->AddValue(rt::NewStringUtf8("InnerException"), nullptr);
    void* partialArgs[] = {partial.get(), &context};
    // Construct would fail the test on any exception, so this case allocates and invokes by hand
    // and inspects what was raised.
    rt::Object* object = rt::AllocObject(klass);
    sys::Exception* raised = nullptr;
    rt::InvokeMethod(Constructor(klass, {rt::ClassOf<SerializationInfo>(), rt::ClassOf<StreamingContext>()}), object,
                     partialArgs, &raised);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->klass_, rt::ClassOf<sys::Runtime::Serialization::SerializationException>());
    EXPECT_EQ(Utf8(raised->get_Message().get()), "Member 'HResult' was not found.");
}

TEST_F(ApiClasses, ANativelyRaisedEngineExceptionCarriesTheEnginesResultCode)
{
    try
    {
        // The arguments are formatted into the message printf-style: %d with 3 gives the "out of
        // bounds 3" checked below. The raise leaves as a C++ exception carrying the managed one,
        // which the catch unwraps with get().
        RaiseEngineException("Transform child out of bounds %d", 3);
        // Reached only if the call returns, so a raise that silently does nothing cannot pass the
        // test.
        FAIL() << "nothing raised";
    }
    catch (const rt::ManagedThrow& thrown)
    {
        ASSERT_EQ(thrown.get()->klass_, OlvexException::StaticClass());
        EXPECT_EQ(Utf8(thrown.get()->get_Message().get()), "Transform child out of bounds 3");
        EXPECT_EQ(thrown.get()->get_HResult(), kOlvexExceptionResult);
    }
}

TEST_F(ApiClasses, TheUIVertexDefaultsAreMadeByItsStaticConstructor)
{
    const rt::ClassRecord* klass = EngineClass("UIVertex");
    ASSERT_NE(klass, nullptr);
    // The values are read below through raw field addresses, and a plain memory read starts no
    // static constructor. Without this call the fields could still hold their initial zeros.
    rt::EnsureStaticConstructor(klass);
    // A missing field is reported and answered with null. The three addresses are then asserted
    // together before any of them is dereferenced.
    auto staticValue = [&](const char* name) -> const void* {
        const rt::FieldRecord* f = klass->FindField(name);
        EXPECT_TRUE(f != nullptr && f->IsStatic()) << name;
        return f != nullptr ? f->staticAddress : nullptr;
    };
    const auto* color = static_cast<const Color32*>(staticValue("defaultColor"));
    const auto* tangent = static_cast<const Vector4*>(staticValue("defaultTangent"));
    const auto* vertex = static_cast<const UIVertex*>(staticValue("simpleVert"));
    ASSERT_TRUE(color != nullptr && tangent != nullptr && vertex != nullptr);
    EXPECT_EQ((std::vector<int>{color->r, color->g, color->b, color->a}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ((std::vector<float>{tangent->x, tangent->y, tangent->z, tangent->w}),
              (std::vector<float>{1.0f, 0.0f, 0.0f, -1.0f}));
    // Both arrays list position, normal, uv0, uv1 and tangent in that order, 3 + 3 + 2 + 2 + 4 =
    // 14 components. A failure's index can be read from it: 5 is normal.z, 10 is tangent.x and 13
    // is tangent.w.
    const float expected[] = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, -1};
    const float actual[] = {vertex->position.x, vertex->position.y, vertex->position.z, vertex->normal.x,
                            vertex->normal.y,   vertex->normal.z,   vertex->uv0.x,      vertex->uv0.y,
                            vertex->uv1.x,      vertex->uv1.y,      vertex->tangent.x,  vertex->tangent.y,
                            vertex->tangent.z,  vertex->tangent.w};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "component " << i;
    // The vertex's colour is compared with the static default as a whole, so the two statics have
    // to agree whatever the default is.
    EXPECT_EQ(std::memcmp(&vertex->color, color, sizeof(Color32)), 0);
}

TEST_F(ApiClasses, TheReplacedTextMembersCarryTheirObsoleteTexts)
{
    const rt::ClassRecord* glyph = EngineClass("CharacterInfo");
    ASSERT_NE(glyph, nullptr);
    struct Case
    {
        const char* field;
        const char* text; // null: not obsolete
    };
    // The unmarked fields are listed too, so a mark that spread to the whole record would be
    // noticed.
    const Case fields[] = {
        {"uv", kCharacterInfoUvObsolete}, {"vert", kCharacterInfoVertObsolete}, {"width", kCharacterInfoWidthObsolete},
        {"flipped", kCharacterInfoFlippedObsolete}, {"index", nullptr}, {"size", nullptr}, {"style", nullptr},
    };
    for (const Case& c : fields)
    {
        const rt::FieldRecord* f = glyph->FindField(c.field);
        ASSERT_NE(f, nullptr) << c.field;
        const char* text = ObsoleteText(f->customAttributes);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr) << c.field;
        else
            EXPECT_STREQ(text, c.text) << c.field;
    }
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this sentence. What follows the last comma is left unchecked.
    EXPECT_EQ(std::string(kCharacterInfoFlippedObsolete).rfind("CharacterInfo.flipped is deprecated. Use uvBottomLeft, "
                                                               "uvBottomRight, uvTopRight or uvTopLeft instead,",
                                                               0),
              0u);

    const rt::ClassRecord* font = EngineClass("Font");
    ASSERT_NE(font, nullptr);
    // Scripts reach an event through its add and remove accessors, so each of the two has to carry
    // the mark itself.
    for (const char* accessor : {"add_textureRebuildCallback", "remove_textureRebuildCallback"})
    {
        const rt::MethodRecord* m = font->FindMethod(accessor, 1);
        ASSERT_NE(m, nullptr) << accessor;
        EXPECT_STREQ(ObsoleteText(m->customAttributes), kFontTextureRebuildCallbackObsolete) << accessor;
    }
    // The event that replaces it must stay free of a mark, or scripts would be warned away from
    // both.
    EXPECT_EQ(ObsoleteText(font->FindMethod("add_textureRebuilt", 1)->customAttributes), nullptr);
}

TEST_F(ApiClasses, TheAttributeDataClassesKeepWhatTheirConstructorsAreGiven)
{
    const rt::ClassRecord* text = rt::ClassOf<rt::String>();
    const rt::ClassRecord* integer = rt::ClassOf<int32_t>();
    const rt::ClassRecord* single = rt::ClassOf<float>();
    rt::Ref<rt::String> path(rt::NewStringUtf8("Toolkit/Interaction/Grid"));
    // Used both as the menu order and as the hint's value, always by address, so the 12 expected
    // in both places comes from this one variable.
    int32_t order = 12;

    void* pathOnly[] = {path.get()};
    auto* menu = static_cast<ComponentMenuAttribute*>(Construct(EngineClass("ComponentMenuAttribute"), {text}, pathOnly));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Utf8(menu->get_menuPath().get()), "Toolkit/Interaction/Grid");
    // The constructor without an order must still set one: zero is a defined result here, not
    // leftover memory.
    EXPECT_EQ(menu->get_order(), 0) << "the one-argument constructor's order";
    void* pathAndOrder[] = {path.get(), &order};
    menu = static_cast<ComponentMenuAttribute*>(
        Construct(EngineClass("ComponentMenuAttribute"), {text, integer}, pathAndOrder));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->get_order(), 12);

    rt::Ref<rt::String> execute(rt::NewStringUtf8("Execute"));
    void* item[] = {execute.get()};
    auto* action = static_cast<ContextActionAttribute*>(Construct(EngineClass("ContextActionAttribute"), {text}, item));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(Utf8(action->menuItem.get()), "Execute");

    float low = -2.5f, high = 8.0f;
    void* bounds[] = {&low, &high};
    auto* range = static_cast<ValueRangeAttribute*>(Construct(EngineClass("ValueRangeAttribute"), {single, single}, bounds));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->min, -2.5f);
    EXPECT_EQ(range->max, 8.0f);

    void* hintArgs[] = {&order};
    auto* hint = static_cast<IntegerHintAttribute*>(Construct(EngineClass("IntegerHintAttribute"), {integer}, hintArgs));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->value, 12);

    auto* line = static_cast<SingleLineAttribute*>(Construct(EngineClass("SingleLineAttribute"), {}, nullptr));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->lines, 1);

    // The parameter is itself a managed object, the type object of a class, so it is passed
    // directly and not by address. Only the construction is checked.
    void* typeArgs[] = {ScriptApi::ClassTypeObject(rt::ClassOf<rt::String>())};
    EXPECT_NE(Construct(EngineClass("TypeHintAttribute"), {rt::ClassOf<rt::Type>()}, typeArgs), nullptr);

    // Each class has to derive from System.Attribute, even though the checks above would pass for
    // any class with such constructors and fields.
    for (const char* name : {"ComponentMenuAttribute", "ContextActionAttribute", "ValueRangeAttribute",
                             "IntegerHintAttribute", "SingleLineAttribute", "TypeHintAttribute"})
        EXPECT_TRUE(EngineClass(name)->IsSubclassOf(rt::ClassOf<sys::Attribute>())) << name;
}

TEST_F(ApiClasses, ThePlainScriptableObjectIsMadeByTheBaseConstructor)
{
    RegisterScriptSupportInternalCalls();
    // The manager is declared before anything is constructed, so it is in place when the base
    // constructor makes the engine object and is torn down after it.
    ScopedScriptingManager manager;
    // Entries are collected from here on, so the log has to exist before the construction whose
    // warning is counted below.
    EntryLog log;
    const rt::ClassRecord* klass = EngineClass("PlainScriptableObject");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->parent, ScriptableObject::StaticClass());
    auto* made = static_cast<ScriptableObject*>(Construct(klass, {}, nullptr));
    ASSERT_NE(made, nullptr);
    // The wrapper's pointer and its instance id are set by the constructor itself: making the
    // object with a plain `new` is warned about in the log but still works.
    EXPECT_NE(made->m_CachedPtr, nullptr) << "the base constructor made and bound the engine object";
    EXPECT_NE(made->m_InstanceID, 0);
    EXPECT_EQ(log.Count("OlvexEngine.PlainScriptableObject must be instantiated using the ScriptableObject.CreateInstance "
                        "method instead of new PlainScriptableObject."),
              1);
    // The engine object does not go away with the wrapper, so the test destroys it. The leading ::
    // picks the engine's Object over the managed class of the same name.
    DestroyObjectNow(static_cast<::Object*>(made->m_CachedPtr));
}
} // namespace

namespace
{
using OlvexEngine::RectTransform;

// The list is a function static, so the pointer that the handlers capture stays valid however long
// a handler chain keeps them.
std::vector<int>& Reapplied()
{
    static std::vector<int> ids;
    return ids;
}

TEST_F(ApiClasses, TheEnginesDrivenPropertyReapplyReachesTheScriptsHandlers)
{
    ScopedScriptingManager manager;
    // The map from engine classes to managed ones is rebuilt before a wrapper is asked for,
    // because the wrapper's class is chosen through it.
    manager->RebuildClassIDToScriptingClass();
    EntryLog log;
    auto* rect = static_cast<::RectTransform*>(CreateObjectOfClass(kClassID_RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(rect, nullptr);
    rt::Object* wrapper = ManagedWrapperOf(rect);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->klass_, RectTransform::StaticClass()) << "the engine class maps to the managed one";

    // No handler: nothing happens, nothing is reported.
    Reapplied().clear();
    rect->SendReapplyDrivenProperties();
    EXPECT_TRUE(log.entries.empty());

    std::vector<int>* seen = &Reapplied();
    rt::Ref<RectTransform::ReapplyHandler> first =
        rt::MakeDelegate<void(rt::Ref<RectTransform>)>([seen](rt::Ref<RectTransform> driven) { seen->push_back(driven->m_InstanceID); });
    // The second handler records -1 instead of an id, so the list tells which handler ran and in
    // which order.
    rt::Ref<RectTransform::ReapplyHandler> second =
        rt::MakeDelegate<void(rt::Ref<RectTransform>)>([seen](rt::Ref<RectTransform>) { seen->push_back(-1); });
    RectTransform::add_reapplyDrivenProperties(first);
    RectTransform::add_reapplyDrivenProperties(second);
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(Reapplied(), (std::vector<int>{rect->GetInstanceID(), -1})) << "every handler, in order, with the transform";

    // A handler that raises: the engine's invocation reports it.
    RectTransform::remove_reapplyDrivenProperties(second);
    rt::Ref<RectTransform::ReapplyHandler> failing = rt::MakeDelegate<void(rt::Ref<RectTransform>)>(
        [](rt::Ref<RectTransform>) { rt::ThrowNew<sys::InvalidOperationException>("layout refused"); });
    // The chain is now `first`, then `failing`. The id is therefore recorded before the exception,
    // and the send still has to return normally to the engine code that made it.
    RectTransform::add_reapplyDrivenProperties(failing);
    Reapplied().clear();
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(Reapplied(), (std::vector<int>{rect->GetInstanceID()}));
    bool reported = false;
    // The entry is searched for the exception's text, since a report may hold more around it, such
    // as the class name or a trace.
    for (const LoggedEntry& entry : log.entries)
        reported = reported || entry.message.find("layout refused") != std::string::npos;
    EXPECT_TRUE(reported);

    // The chain is static and still holds `first` and `failing`; dropping it whole keeps them out
    // of later tests.
    RectTransform::reapplyHandlers = nullptr;
    DestroyObjectNow(rect);
}

// Each event class is built for concrete type arguments and made through its registered
// constructor. The number after the backtick in the name, the count of generic arguments and the
// length of the invocation array must all agree, for example 2 for a string and an int.
TEST_F(ApiClasses, TheGenericSerializableEventsHaveOneInvocationSlotPerTypeArgument)
{
    struct Case
    {
        const rt::ClassRecord* klass;
        const char* name;
        int32_t slots;
    };
    const Case cases[] = {
        {ArgumentEvent<rt::String>::StaticClass(), "ArgumentEvent`1", 1},
        {ArgumentEvent<rt::String, int32_t>::StaticClass(), "ArgumentEvent`2", 2},
        {ArgumentEvent<rt::String, int32_t, float>::StaticClass(), "ArgumentEvent`3", 3},
        {ArgumentEvent<rt::String, int32_t, float, OlvexEngine::Object>::StaticClass(), "ArgumentEvent`4", 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.klass->name, c.name);
        EXPECT_EQ(c.klass->parent, EventBase::StaticClass()) << c.name;
        EXPECT_EQ(static_cast<int32_t>(c.klass->genericArguments.size()), c.slots) << c.name;
        auto* event = static_cast<EventBase*>(Construct(c.klass, {}, nullptr));
        ASSERT_NE(event, nullptr) << c.name;
        const rt::FieldRecord* array = c.klass->FindField("invokeArray");
        ASSERT_NE(array, nullptr) << c.name;
        // The field is reached through its registered offset from the start of the object. That
        // address holds a reference to the array, hence the pointer to a pointer and the one
        // dereference.
        auto* slots = *reinterpret_cast<rt::Array<rt::Ref<rt::Object>>**>(reinterpret_cast<char*>(event) + array->offset);
        ASSERT_NE(slots, nullptr) << c.name;
        EXPECT_EQ(slots->Length(), c.slots) << c.name;
        EXPECT_TRUE(event->callList) << c.name << ": the base constructor ran";
        EXPECT_TRUE(event->callsDirty) << c.name;
    }
}
} // namespace
