/*
 * Checks that module callbacks run in the order they were registered, that registration happens
 * once, and that stopping the screenshot writer waits for its job. The module callbacks append to
 * g_Trace, so comparing it with an expected list checks order and count together. The trace is
 * cleared before a phase whose output is compared on its own.
 */
#include "Runtime/Persistence/RuntimeHelpers.h"

#include "Services/Threads/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Trace;

void ModuleUnused() { g_Trace.push_back("unused"); }
void ModuleACreate() { g_Trace.push_back("create A"); }
void ModuleADestroy() { g_Trace.push_back("destroy A"); }
void ModuleBCreate() { g_Trace.push_back("create B"); }
void ModuleBDestroy() { g_Trace.push_back("destroy B"); }

// Two modules, each adding its callbacks in the fixed order.
void RegisterTestModules()
{
    g_Trace.push_back("register modules");
    ModuleCallbacks& block = GetGlobalCallbacks();
    block.unused.Register(ModuleUnused);
    block.create.Register(ModuleACreate);
    block.destroy.Register(ModuleADestroy);
    block.unused.Register(ModuleUnused);
    block.create.Register(ModuleBCreate);
    block.destroy.Register(ModuleBDestroy);
}

void OnRegistration(ModuleCallbacks& block)
{
    // Compares addresses, so being handed any block but the global one shows up in the trace.
    g_Trace.push_back(&block == &GetGlobalCallbacks() ? "registration callback" : "wrong block");
}
} // namespace

TEST(ModuleCallbacks, CreateRunsRegistrationsFirstAndOnlyOnce)
{
    g_Trace.clear();
    SetModuleRegistrationList(RegisterTestModules);
    ModuleCallbacks& block = GetGlobalCallbacks();
    block.registration.Register(OnRegistration);

    RunModuleCreateCallbacks(block);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"register modules", "registration callback", "create A", "create B"}));
    // ModuleUnused was registered twice and both entries count, yet "unused" is absent from the
    // trace because creation does not run this list.
    EXPECT_EQ(block.unused.Count(), 2u);

    g_Trace.clear();
    // Creation already ran the registrations, so running them again must add nothing.
    RunModuleRegistrations(block);
    EXPECT_TRUE(g_Trace.empty());

    RunModuleDestroyCallbacks(block);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"destroy A", "destroy B"}));
    SetModuleRegistrationList(nullptr);
}

TEST(RuntimeHelpers, PlatformCode)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
}

namespace
{
std::atomic<bool> g_WriterFinished{false};

void* WriterJob(void* userData)
{
    Thread* thread = static_cast<Thread*>(userData);
    while (!thread->IsQuitRequested())
        SleepSeconds(0.001);
    // Set only after the quit request is seen, so finding it true after StopScreenshotWriter shows
    // that the stop waited.
    g_WriterFinished = true;
    return nullptr;
}
} // namespace

TEST(RuntimeHelpers, StopScreenshotWriterAsksToQuitAndWaits)
{
    StopScreenshotWriter(); // never started: nothing to wait for
    Thread& writer = ScreenshotWriterThread();
    writer.Start(WriterJob, &writer);
    StopScreenshotWriter();
    EXPECT_TRUE(g_WriterFinished);
    EXPECT_FALSE(writer.IsRunning());
}
