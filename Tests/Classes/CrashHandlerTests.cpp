// The shell's last-resort services: the uncaught-exception log, the engine's crash request, and
// life-cycle listeners.

#include "Classes/Olvex/System/CrashHandler.h"
#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Platform/UIKit/View.h"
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
// A terminate handler must not return, so this one ends the process itself. Exit code 3 and the
// printed line let the death test tell this ending from an abort; _exit does not flush the
// standard streams, hence the explicit flush.
void PreviousHandler()
{
    std::fputs("previous handler ran\n", stderr);
    std::fflush(stderr);
    _exit(3);
}

// The tests call through this slot instead of calling ShellCrashNow directly, so the path from the
// engine's internal call to the shell's reaction is covered as well.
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
    // Runs in a child process, so the replaced terminate handler never reaches the other tests.
    // PreviousHandler has to be set first: the shell's handler passes on to whichever handler was
    // current when it was installed.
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
                // Called inside the catch block, while the exception is still the current one and
                // the handler can report its type and text. An exception left to escape would be
                // caught by the death test itself and never reach terminate.
                std::terminate();
            }
        },
        ::testing::ExitedWithCode(3),
        "Uncaught exception: std::runtime_error: table state lost\n.*previous handler ran");
}

TEST(CrashHandlerDeathTest, EnginesCrashRequestStopsOnlyTheMainThread)
{
    PrepareUnhandledCall();
    // Not wrapped in a death test: if a worker's request did stop the process, the whole test run
    // would end here.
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
    // Of the six life-cycle methods only this one is set, so registration must yield one token,
    // and posting all six notifications must be heard once.
    listener.willTerminate = [&](const Notification& n) { heard.push_back(n.name); };
    const std::vector<ObserverToken> tokens = ShellRegisterAppDelegateListener(listener);
    ASSERT_EQ(tokens.size(), 1u);
    for (const char* name : names)
        NotificationCenter::Default().Post(name, nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"UIApplicationWillTerminateNotification"});
    // The listener's callback refers to the local `heard`, so an observer left behind would write
    // to a dead vector at a later post.
    for (ObserverToken token : tokens)
        EXPECT_TRUE(NotificationCenter::Default().RemoveObserver(token));
}

TEST(CrashHandler, FallbackFontNamesEndWithANullEntry)
{
    const char* const* names = ShellFallbackFontNames();
    std::vector<std::string> listed;
    // The list carries no count, so the null entry is the only thing that ends this walk; it is
    // not among the nine names counted below.
    for (; *names != nullptr; ++names)
        listed.push_back(*names);
    ASSERT_EQ(listed.size(), 9u);
    EXPECT_EQ(listed.front(), "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(listed.back(), ".LastResort");
}

namespace
{
// A two-class fixture under the base view controller: the middle class defines the did-rotate
// method itself, the leaf class defines nothing.
struct FixtureClasses
{
    // Declared before `leaf`, so it is constructed by the time `leaf` takes it as its superclass.
    ControllerClass middle{"MiddleController", &ViewControllerClass()};
    ControllerClass leaf{"LeafController", &middle};
};
// Built on first use and kept for the whole process, so methods that one test installs are still
// there for tests that run later in it.
FixtureClasses& Fixture()
{
    static FixtureClasses classes;
    return classes;
}
ControllerClass& MiddleClass() { return Fixture().middle; }
ControllerClass& LeafClass() { return Fixture().leaf; }
struct LeafController : ViewController
{
    // Makes the lookup of a message start at the leaf class and climb from there. The functions
    // below cast to LeafController, so they may only run on an instance of it.
    ControllerClass& Class() const override { return LeafClass(); }
    std::string calls;
};
void MiddleDidRotate(ViewController& self, const InstanceMethodArguments&) { static_cast<LeafController&>(self).calls += "middle "; }
void Installed(ViewController& self, const InstanceMethodArguments& arguments)
{
    static_cast<LeafController&>(self).calls += "installed:" + std::to_string(arguments.orientation) + " ";
}
} // namespace

// Installing a method the class inherits adds it to the class; installing one the class defines
// replaces it; either way with the encoding of the method answered before, and a call then
// reaches what was installed.
TEST(CrashHandler, InstallingAKnownMethodAddsOrReplacesItWithItsEncoding)
{
    MiddleClass().AddMethod(kDidRotateSelector, &MiddleDidRotate, "v@:q");
    struct Case
    {
        ControllerClass* into;
        const char* selector;
        bool leafDefinedBefore;
        std::string encoding;
    };
    // The rows share the classes and depend on their order: the first adds the will-rotate method
    // to the leaf class, and the last expects to find it there.
    const Case cases[] = {
        {&LeafClass(), kWillRotateSelector, false, "v@:qd"},             // inherited from the base: added
        {&MiddleClass(), kDidRotateSelector, false, "v@:q"},             // the class's own: replaced
        {&LeafClass(), kWillTransitionToSizeSelector, false, "v@:{CGSize=dd}@"},
        {&LeafClass(), kWillRotateSelector, true, "v@:qd"},              // again: replaced in place
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.into->Name() + " " + c.selector);
        // Looks at the leaf class in every row. For the middle class's row that gives false,
        // although the middle class does define the method.
        EXPECT_EQ(c.leafDefinedBefore, LeafClass().OwnInstanceMethod(c.selector) != nullptr);
        ObjCSetKnownInstanceMethod(*c.into, c.selector, &Installed);
        const InstanceMethod* own = c.into->OwnInstanceMethod(c.selector);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->typeEncoding, c.encoding);
        EXPECT_EQ(own->implementation, &Installed);
        // Even when the method went into the middle class the message is sent to a leaf, so the
        // lookup has to climb. The old method would have recorded "middle "; the installed one
        // records the orientation passed, giving "installed:3 ".
        LeafController leaf;
        InstanceMethodArguments arguments;
        arguments.orientation = 3;
        ASSERT_TRUE(SendInstanceMethod(leaf, c.selector, arguments));
        EXPECT_EQ(leaf.calls, "installed:3 ");
    }
    // The base class's own methods are untouched.
    EXPECT_NE(ViewControllerClass().OwnInstanceMethod(kWillRotateSelector)->implementation, &Installed);
}

TEST(CrashHandlerDeathTest, InstallingAMethodTheClassDoesNotAnswerStops)
{
    // Neither the leaf class nor its ancestors have this selector, so there is no encoding to take
    // over, and the call stops the process instead of adding a method without one.
    EXPECT_DEATH(ObjCSetKnownInstanceMethod(LeafClass(), "viewDidLoadTwice", &Installed),
                 "LeafController does not answer viewDidLoadTwice");
}
