// Invocation records: argument kinds, the invoke boundary, and how a caught exception is logged.

#include "Platform/Corlib/System/Exceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

namespace InvocationFixtures
{
int32_t s_Calls = 0;

class Probe : public rt::Object
{
    OLX_CLASS(Probe, rt::Object)
    static bool True()
    {
        ++s_Calls;
        return true;
    }
    static void Throw()
    {
        ++s_Calls;
        rt::ThrowNew<sys::InvalidOperationException>("broken probe");
    }
    static int32_t Echo(int32_t value)
    {
        ++s_Calls;
        return value;
    }
    int32_t Mixed(bool flag, int32_t number, rt::Ref<rt::String> text)
    {
        ++s_Calls;
        return (flag ? 1000 : 0) + number + rt::StringToUtf8(text.get()).size();
    }
};
} // namespace InvocationFixtures

OLX_REGISTER_NAMED(InvocationFixtures::Probe, "Probe", "", "Assembly - Game.dll")
{
    c.method("True", &InvocationFixtures::Probe::True);
    c.method("Throw", &InvocationFixtures::Probe::Throw);
    c.method("Echo", &InvocationFixtures::Probe::Echo);
    c.method("Mixed", &InvocationFixtures::Probe::Mixed);
}

namespace
{
using InvocationFixtures::Probe;
using InvocationFixtures::s_Calls;

ScriptClass ProbeClass()
{
    return rt::ClassOf<Probe>();
}

TEST(ScriptArguments, KindsCountAndPointers)
{
    ScriptArgumentList list;
    list.AddBoolean(true);
    list.AddInt32(-7);
    rt::String* text = list.AddString("hi");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.KindAt(0), kArgBoolean);
    EXPECT_EQ(list.KindAt(1), kArgInt32);
    EXPECT_EQ(list.KindAt(2), kArgString);
    EXPECT_EQ(*static_cast<uint8_t*>(list.PointerAt(0)), 1);
    EXPECT_EQ(*static_cast<int32_t*>(list.PointerAt(1)), -7);
    EXPECT_EQ(list.PointerAt(2), text) << "a string argument is the object itself, not a slot";
    EXPECT_EQ(rt::StringToUtf8(text), "hi");

    ScriptingInvocation call(ProbeClass(), "Mixed");
    ASSERT_FALSE(call.method.IsNull());
    call.target = rt::New<Probe>();
    call.arguments = list;
    ScriptException* exception = nullptr;
    rt::Object* result = call.Execute(&exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(rt::Unbox<int32_t>(result), 1000 - 7 + 2) << "each argument reached its parameter";
}

TEST(ScriptInvocation, AThrowingMethodIsCaughtKeptAndLoggedOnce)
{
    for (bool log : {true, false})
    {
        EntryLog entries;
        ScriptingInvocation call(ProbeClass(), "Throw");
        ASSERT_FALSE(call.method.IsNull());
        call.contextInstanceId = 4242;
        call.logException = log ? 1 : 0;
        ScriptException* exception = nullptr;
        EXPECT_EQ(call.Execute(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(call.exception, exception);
        EXPECT_EQ(exception->klass_, rt::ClassOf<sys::InvalidOperationException>());
        if (!log)
        {
            EXPECT_TRUE(entries.entries.empty());
            continue;
        }
        ASSERT_EQ(entries.entries.size(), 1u);
        const LoggedEntry& entry = entries.entries[0];
        EXPECT_EQ(entry.modeFlags, 0x20104);
        EXPECT_EQ(entry.instanceId, 4242);
        EXPECT_EQ(entry.file, "currently not available on ravlet");
        EXPECT_EQ(entry.line, -1);
        EXPECT_NE(entry.message.find("broken probe"), std::string::npos) << entry.message;
    }
}

TEST(ScriptInvocation, LogManagedExceptionPutsTheExtraTextFirst)
{
    ScriptingInvocation call(ProbeClass(), "Throw");
    call.logException = 0;
    ScriptException* exception = nullptr;
    call.Execute(&exception);
    ASSERT_NE(exception, nullptr);
    EntryLog entries;
    LogManagedException(exception, 9, "While waking: ");
    ASSERT_EQ(entries.entries.size(), 1u);
    EXPECT_EQ(entries.entries[0].message, "While waking: System.InvalidOperationException: broken probe");
    EXPECT_EQ(entries.entries[0].instanceId, 9);
}

TEST(ScriptInvocation, ArgumentsMatchTrimAndBool)
{
    ScriptingInvocation echo(ProbeClass(), "Echo");
    echo.arguments.AddInt32(1);
    echo.arguments.AddInt32(2);
    EXPECT_FALSE(echo.ArgumentsMatch());
    const int before = s_Calls;
    EXPECT_EQ(echo.InvokeIfArgumentsMatch(), nullptr);
    EXPECT_EQ(s_Calls, before) << "a mismatch does not call";
    echo.arguments.TrimToMethod(echo.method);
    EXPECT_EQ(echo.arguments.Count(), 1);
    EXPECT_TRUE(echo.ArgumentsMatch());
    echo.InvokeIfArgumentsMatch();
    EXPECT_EQ(s_Calls, before + 1);

    ScriptException* exception = nullptr;
    ScriptingInvocation yes(ProbeClass(), "True");
    EXPECT_TRUE(yes.ExecuteBool(&exception, 0));
    EntryLog quiet;
    ScriptingInvocation no(ProbeClass(), "Throw");
    EXPECT_FALSE(no.ExecuteBool(&exception, 0));
    EXPECT_NE(exception, nullptr);

    ScriptingInvocation missing("Assembly - Game.dll", "", "Probe", "Nope");
    EXPECT_TRUE(missing.method.IsNull());
    ScriptingInvocation named("Assembly - Game.dll", "", "Probe", "True");
    EXPECT_FALSE(named.method.IsNull());
}

TEST(ScriptInvocation, NoArgsRecordInvokesWithoutConversion)
{
    ScriptingInvocationNoArgs call(ScriptApi::FindMethod(ProbeClass(), "True", 0));
    const int before = s_Calls;
    ScriptException* exception = nullptr;
    rt::Object* result = call.Execute(&exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(rt::Unbox<bool>(result));
    EXPECT_EQ(s_Calls, before + 1);
    EXPECT_TRUE(call.ArgumentsMatch());
}
} // namespace
