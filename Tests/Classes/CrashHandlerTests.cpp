// The shell's last-resort services: the uncaught-exception log, the engine's crash request, and
// life-cycle listeners.

#include "Classes/Olvex/CrashHandler.h"
#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Runtime/EngineAPI/Calls/YieldInstructionsCalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace
{
void PreviousHandler()
{
    std::fputs("previous handler ran\n", stderr);
    std::fflush(stderr);
    _exit(3);
}

InternalCallSlotOf s_Unhandled{yield_instructions_calls::NativeUnhandled};

void PrepareUnhandledCall()
{
    EnsureScriptingEngine();
    AddEngineAreaInternalCalls();
    RegisterAllInternalCalls();
    SetUnhandledExceptionReaction(&ShellCrashNow);
}
} // namespace

TEST(CrashHandlerDeathTest, UncaughtExceptionIsLoggedAndPassedOn)
{
    EXPECT_EXIT(
        {
            std::set_terminate(&PreviousHandler);
            ShellInstallUncaughtExceptionHandler();
            try
            {
                throw std::runtime_error("table state lost");
            }
            catch (...)
            {
                std::terminate();
            }
        },
        ::testing::ExitedWithCode(3),
        "Uncaught exception: std::runtime_error: table state lost\n.*previous handler ran");
}

TEST(CrashHandlerDeathTest, EnginesCrashRequestStopsOnlyTheMainThread)
{
    PrepareUnhandledCall();
    std::thread worker([] { s_Unhandled(); });
    worker.join(); // a worker's request has no effect
    EXPECT_DEATH(s_Unhandled(), "");
}

TEST(CrashHandler, AListenerIsRegisteredForTheMethodsItHas)
{
    const char* const names[] = {
        "UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
        "UIApplicationWillResignActiveNotification",   "UIApplicationDidEnterBackgroundNotification",
        "UIApplicationWillEnterForegroundNotification", "UIApplicationWillTerminateNotification",
    };
    std::vector<std::string> heard;
    AppDelegateListener listener;
    listener.willTerminate = [&](const Notification& n) { heard.push_back(n.name); };
    const std::vector<ObserverToken> tokens = ShellRegisterAppDelegateListener(listener);
    ASSERT_EQ(tokens.size(), 1u);
    for (const char* name : names)
        NotificationCenter::Default().Post(name, nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"UIApplicationWillTerminateNotification"});
    for (ObserverToken token : tokens)
        EXPECT_TRUE(NotificationCenter::Default().RemoveObserver(token));
}

TEST(CrashHandler, FallbackFontNamesEndWithANullEntry)
{
    const char* const* names = ShellFallbackFontNames();
    std::vector<std::string> listed;
    for (; *names != nullptr; ++names)
        listed.push_back(*names);
    ASSERT_EQ(listed.size(), 9u);
    EXPECT_EQ(listed.front(), "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(listed.back(), ".LastResort");
}
