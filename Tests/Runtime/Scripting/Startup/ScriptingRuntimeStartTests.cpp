// The runtime's start: every internal call is registered before the runtime and its root domain
// exist. Runs in a process of its own, where nothing started the runtime before.

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

namespace
{
bool s_RuntimeUpWhileRegistering = true;
int s_Registrations = 0;

int32_t Probe()
{
    return 7;
}

constexpr InternalCall<int32_t()> kProbeCall{"Tests.Start::Probe()"};

void RegisterProbe()
{
    ++s_Registrations;
    s_RuntimeUpWhileRegistering = rt::RuntimeStarted();
    RegisterInternalCall(kProbeCall, &Probe);
}

int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

TEST(ScriptingRuntimeStart, InternalCallsAreRegisteredBeforeTheRootDomain)
{
    ASSERT_FALSE(rt::RuntimeStarted());
    AddInternalCallRegistration(&RegisterProbe);
    AddInternalCallRegistration(&RegisterProbe);
    const char* arguments[] = {""};
    SetConsolePrintHook(&SwallowConsole);
    EXPECT_TRUE(StartScriptingRuntime("Data", "Data", 1, arguments));
    SetConsolePrintHook(nullptr);
    EXPECT_EQ(s_Registrations, 1) << "a registration added twice runs once";
    EXPECT_FALSE(s_RuntimeUpWhileRegistering);
    ASSERT_TRUE(rt::RuntimeStarted());
    EXPECT_STREQ(rt::CurrentDomain()->name, kRootDomainName);
    EXPECT_EQ(rt::ResolveInternalCall(kProbeCall), &Probe);
    ShutdownScriptingRuntime();
}
} // namespace
