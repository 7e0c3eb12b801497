// The runtime interface: string conversion, method search with flags, exception raising and the
// null answers of the lookups.

#include "Platform/Corlib/System/Exceptions.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

namespace ApiFixtures
{
// The two classes are shaped for the search tests: Shared exists in both, BaseOnly can be found
// only by climbing, and Stat is static in both, so climbing never turns up an instance version.
class Base : public rt::Object
{
    OLX_CLASS(Base, rt::Object)
    void Shared() {}
    void BaseOnly() {}
    static void Stat() {}
};
// Asks the log hook for the trace of a report made from script code.
struct HookCall
{
    int modeFlags;
    std::string fullTrace;
};
// Points at a local of the running test and is set only around the invocation. ReportFromScript
// dereferences it unchecked, so it must be set before that method is called.
HookCall* s_HookCall = nullptr;

class Derived : public Base
{
    OLX_CLASS(Derived, Base)
    void Shared() {}
    void Go(int32_t) {}
    // Registered under the name "Go" like the method above, which makes the two overloads to
    // script lookups although their C++ names differ.
    void GoNone() {}
    static void Stat() {}
    // Static and without parameters, so it can be invoked with neither a target nor arguments. The
    // file and line passed in are what the test later looks for in the trace.
    static void ReportFromScript()
    {
        std::string message = "from script", processed, file = "Game.cs";
        int line = 12;
        ExtractStackTraceForLog(&message, &processed, &s_HookCall->fullTrace, 0, &file, &line,
                                s_HookCall->modeFlags, 0);
    }
};
} // namespace ApiFixtures

OLX_REGISTER_NAMED(ApiFixtures::Base, "ApiBase", "ApiTests", "Assembly - Game.dll")
{
    c.method("Shared", &ApiFixtures::Base::Shared);
    c.method("BaseOnly", &ApiFixtures::Base::BaseOnly);
    c.method("Stat", &ApiFixtures::Base::Stat);
}
OLX_REGISTER_NAMED(ApiFixtures::Derived, "ApiDerived", "ApiTests", "Assembly - Game.dll")
{
    c.method("Shared", &ApiFixtures::Derived::Shared);
    // A one-parameter overload first, the parameterless one after it.
    c.method("Go", &ApiFixtures::Derived::Go);
    c.method("Go", &ApiFixtures::Derived::GoNone);
    c.method("Stat", &ApiFixtures::Derived::Stat);
    c.method("ReportFromScript", &ApiFixtures::Derived::ReportFromScript);
}

namespace
{
using ApiFixtures::Base;
using ApiFixtures::Derived;

TEST(ScriptApiStrings, Utf16ToUtf8FollowsTheSurrogateRules)
{
    EXPECT_EQ(ScriptApi::StringToUtf8(nullptr), "");
    struct Case
    {
        std::u16string units;
        std::string bytes;
    };
    // The pair D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which is F0 9F 98
    // 80. The lone D800 is encoded as a three-byte sequence, ED A0 80. The last case gives its
    // length explicitly, because a plain literal would end at the embedded zero.
    const Case cases[] = {
        {std::u16string{0x61, 0xD83D, 0xDE00}, "\x61\xF0\x9F\x98\x80"}, // a pair: one 4-byte sequence
        {std::u16string{0xD800}, "\xED\xA0\x80"},                     // a lone surrogate: its own value
        {std::u16string{0x41, 0x0000, 0x42}, std::string("A\0B", 3)},   // U+0000 stays inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptApi::StringToUtf8(rt::NewString(c.units)), c.bytes);
    // The length argument counts, not the terminator: only the first three characters are taken.
    rt::String* made = ScriptApi::NewStringUtf8Len("abcdef", 3);
    EXPECT_EQ(ScriptApi::StringToUtf8(made), "abc");
}

TEST(ScriptApiMethods, FindMethodPrefersTheClassItselfAndClimbsUnlessFlag8)
{
    ScriptClass base = rt::ClassOf<Base>();
    ScriptClass derived = rt::ClassOf<Derived>();
    // A count of -1 accepts any number of parameters. The declaring class of the result shows
    // where the search stopped.
    EXPECT_EQ(ScriptApi::MethodClass(ScriptApi::FindMethod(derived, "Shared", -1)), derived);
    EXPECT_EQ(ScriptApi::MethodClass(ScriptApi::FindMethod(derived, "BaseOnly", -1)), base);
    // The same name that was just found in the base is now missing, since the flag keeps the
    // search from climbing. FindMethodUpChain obeys the flag too, despite its name.
    EXPECT_TRUE(ScriptApi::FindMethodWithFlags(derived, "BaseOnly", -1, kMethodThisClassOnly).IsNull());
    EXPECT_TRUE(ScriptApi::FindMethodUpChain(derived, "BaseOnly", kMethodThisClassOnly).IsNull());
    EXPECT_FALSE(ScriptApi::FindMethodUpChain(derived, "BaseOnly", 0).IsNull());
    EXPECT_TRUE(ScriptApi::FindMethodUpChain(nullptr, "BaseOnly", 0).IsNull());
    EXPECT_TRUE(ScriptApi::FindMethod(derived, "Absent", -1).IsNull());
}

TEST(ScriptApiMethods, FlagsFilterByParametersAndStaticness)
{
    ScriptClass derived = rt::ClassOf<Derived>();
    struct Case
    {
        const char* name;
        // -1 accepts any count; otherwise the parameter count must match exactly.
        int count;
        int flags;
        int expectParameters; // -1: nothing found
        const char* what;
    };
    const Case cases[] = {
        {"Go", -1, 0, 1, "the first of the name"},
        {"Go", -1, kMethodParameterless, 0, "flag 4 skips the one-parameter overload"},
        {"Go", 1, 0, 1, "a count picks the overload"},
        {"Go", 2, 0, -1, "no overload of that count"},
        {"Stat", -1, kMethodInstanceOnly, -1, "flag 1 rejects static methods (the base's is static too)"},
        {"Shared", -1, kMethodStaticOnly, -1, "flag 2 rejects instance methods"},
        {"Stat", -1, kMethodStaticOnly, 0, "flag 2 keeps static methods"},
    };
    for (const Case& c : cases)
    {
        ScriptMethod found = ScriptApi::FindMethodWithFlags(derived, c.name, c.count, c.flags);
        if (c.expectParameters < 0)
            EXPECT_TRUE(found.IsNull()) << c.what;
        else
        {
            ASSERT_FALSE(found.IsNull()) << c.what;
            EXPECT_EQ(ScriptApi::MethodParameterCount(found), c.expectParameters) << c.what;
            // The method's own flags stay 0 even when search flags were passed, so the filter
            // doesn't leak into the result.
            EXPECT_EQ(found.flags, 0) << c.what;
        }
    }
}

TEST(ScriptApiMethods, FindMethodBelowStopsBeforeTheStopClass)
{
    ScriptClass base = rt::ClassOf<Base>();
    ScriptClass derived = rt::ClassOf<Derived>();
    // The stop class itself is not searched: BaseOnly lives in base and is missed when base is the
    // stop. With a null stop the search covers the whole chain and finds it.
    EXPECT_TRUE(ScriptApi::FindMethodBelow("BaseOnly", derived, base).IsNull());
    EXPECT_EQ(ScriptApi::MethodClass(ScriptApi::FindMethodBelow("BaseOnly", derived, nullptr)), base);
    EXPECT_EQ(ScriptApi::MethodClass(ScriptApi::FindMethodBelow("Shared", derived, base)), derived);
}

TEST(ScriptApiLookups, NullAnswersAndTheCoreLibraryFirst)
{
    EXPECT_EQ(ScriptApi::ArrayLength(nullptr), 0);
    EXPECT_EQ(ScriptApi::ManagedInstanceId(nullptr), 0);
    EXPECT_EQ(ScriptApi::GetCachedPtr(nullptr), nullptr);
    EXPECT_EQ(ScriptApi::ClassTypeObject(nullptr), nullptr);
    // These lookups run before the scripting manager exists. The core library's String is still
    // found, even under another assembly's name, while unknown classes give null or an empty
    // method.
    EXPECT_EQ(ScriptApi::ClassByAssemblyName("OlvexEngine.dll", "System", "String"), rt::String::StaticClass());
    EXPECT_EQ(ScriptApi::ClassByAssemblyName("Assembly - Game.dll", "ApiTests", "Nope"), nullptr);
    EXPECT_EQ(ScriptApi::FindMethodInNamedClass("Assembly - Game.dll", "ApiTests", "Nope", "Go"), ScriptMethod{});

    // Has to be created before the manager, because the reports counted below come from the
    // manager's start-up.
    EntryLog reports; // the stand-in engine image lacks most built-in types
    ScopedScriptingManager manager;
    EXPECT_GT(reports.Count("Unable to find type"), 0);
    EXPECT_EQ(ScriptApi::ClassByAssemblyName("OlvexEngine.dll", "ApiTests", "ApiDerived"), rt::ClassOf<Derived>())
        << "the assembly name does not narrow the search";
    // Repeated with the manager present: the core library's class still answers.
    EXPECT_EQ(ScriptApi::ClassByAssemblyName("OlvexEngine.dll", "System", "String"), rt::String::StaticClass());
}

// Primitive types give their own width and void gives 0. Classes give 8, the size of a reference
// to an object rather than of the object itself, so String and Base agree.
TEST(ScriptApiLookups, ValueSizesFollowTheElementTypes)
{
    struct Case
    {
        ScriptClass klass;
        int size;
    };
    const Case cases[] = {
        {rt::ClassOf<void>(), 0},    {rt::ClassOf<bool>(), 1},    {rt::ClassOf<uint8_t>(), 1},
        {rt::ClassOf<char16_t>(), 2}, {rt::ClassOf<int16_t>(), 2}, {rt::ClassOf<int32_t>(), 4},
        {rt::ClassOf<float>(), 4},   {rt::ClassOf<double>(), 8},  {rt::ClassOf<int64_t>(), 8},
        {rt::String::StaticClass(), 8}, {rt::ClassOf<Base>(), 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptApi::ClassValueSize(c.klass), c.size) << c.klass->name;
}

// Runs a raiser and answers what arrived at the catch.
template <class F>
sys::Exception* Caught(F raise)
{
    // Null means that nothing was raised, so callers check for it before reading the exception.
    // Anything other than a managed exception passes through.
    try
    {
        raise();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        return thrown.get();
    }
    return nullptr;
}

TEST(ScriptApiExceptions, RaisersGiveTheirClassesAndCutLongMessages)
{
    // Longer than the limit: of 6000 characters the first 5119 arrive.
    const std::string longText(6000, 'x');
    sys::Exception* cut = Caught([&] { RaiseArgumentException("%s", longText.c_str()); });
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->klass_, rt::ClassOf<sys::ArgumentException>());
    EXPECT_EQ(rt::StringToUtf8(cut->get_Message().get()), std::string(5119, 'x'));

    struct Case
    {
        sys::Exception* exception;
        const rt::ClassRecord* klass;
        const char* message;
    };
    // The raisers run while this table is being built, so the loop below only inspects the
    // results. The cases also separate an empty message, for a null object, from the text "(null)"
    // that CheckNotNull gives for both a null pointer and a zero integer.
    const Case cases[] = {
        {Caught([] { RaiseNullReferenceException("gone %d", 7); }), rt::ClassOf<sys::NullReferenceException>(), "gone 7"},
        {Caught([] { RaiseSecurityException("no"); }), rt::ClassOf<sys::SecurityException>(), "no"},
        {Caught([] { RaiseNullReferenceForObject(nullptr); }), rt::ClassOf<sys::NullReferenceException>(), ""},
        {Caught([] { ScriptApi::CheckNotNull(static_cast<void*>(nullptr)); }),
         rt::ClassOf<sys::NullReferenceException>(), "(null)"},
        {Caught([] { ScriptApi::CheckNotNull(0); }), rt::ClassOf<sys::NullReferenceException>(), "(null)"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.exception, nullptr) << c.message;
        EXPECT_EQ(c.exception->klass_, c.klass) << c.message;
        EXPECT_EQ(rt::StringToUtf8(c.exception->get_Message().get()), c.message);
    }
    // Values that pass the check are handed back unchanged, so the call can be used inside an
    // expression.
    int value = 5;
    EXPECT_EQ(ScriptApi::CheckNotNull(&value), &value);
    EXPECT_EQ(ScriptApi::CheckNotNull(3), 3);
}

TEST(ScriptApiExceptions, LogHookTracesScriptFramesWithoutTheManagedHelper)
{
    ScriptMethod report = ScriptApi::FindMethod(rt::ClassOf<Derived>(), "ReportFromScript", 0);
    ASSERT_FALSE(report.IsNull());
    // One run for each form of trace: with 1 alone the frame carries file and line, adding 0x4000
    // keeps the frame but drops them, and adding 0x40000 leaves the trace empty.
    for (int flags : {1, 1 | 0x4000, 1 | 0x40000})
    {
        ApiFixtures::HookCall call{flags, std::string()};
        ApiFixtures::s_HookCall = &call;
        ScriptException* exception = nullptr;
        ScriptApi::InvokeMethod(report, nullptr, nullptr, &exception, 0);
        // Cleared before the first assertion, so an early return can't leave it pointing at a dead
        // local.
        ApiFixtures::s_HookCall = nullptr;
        ASSERT_EQ(exception, nullptr);
        if (flags & 0x40000)
        {
            EXPECT_EQ(call.fullTrace, "") << "no stack trace asked for";
            continue;
        }
        EXPECT_NE(call.fullTrace.find("ReportFromScript"), std::string::npos) << call.fullTrace;
        // Compares two truth values, so it checks both directions: the location must be present
        // without 0x4000 and absent with it.
        EXPECT_EQ(call.fullTrace.find("[Game.cs line 12]") != std::string::npos, (flags & 0x4000) == 0) << call.fullTrace;
    }
}

TEST(ScriptApiExceptions, ExceptionTextWithoutTheManagedHelper)
{
    sys::Exception* exception = Caught([] { RaiseArgumentException("bad %s", "input"); });
    ASSERT_NE(exception, nullptr);
    ExceptionText text;
    ExceptionToString(exception, &text);
    // The text is the full class name, a colon and the message. With no source position available,
    // the file holds a fixed notice and the line is -1.
    EXPECT_EQ(text.message, "System.ArgumentException: bad input");
    EXPECT_EQ(text.file, "currently not available on ravlet");
    EXPECT_EQ(text.line, -1);
    EXPECT_EQ(text.errorNumber, 0);
    // Without the managed helper the stack trace isn't processed, so both forms are the same.
    EXPECT_EQ(text.processedStackTrace, text.rawStackTrace);
}
} // namespace
