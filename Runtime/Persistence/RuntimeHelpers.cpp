/*
 * Thin wrappers: module registrations run ahead of create or destroy callbacks, and one
 * function-local thread serves the screenshot writer.
 */
#include "Runtime/Persistence/RuntimeHelpers.h"

#include "Services/Threads/Threads.h"

namespace
{
const int kRuntimePlatform = 8;
}

int GetRuntimePlatform()
{
    return kRuntimePlatform;
}

void RunModuleCreateCallbacks(ModuleCallbacks& block)
{
    RunModuleRegistrations(block);
    block.create.Invoke();
}

void RunModuleDestroyCallbacks(ModuleCallbacks& block)
{
    RunModuleRegistrations(block);
    block.destroy.Invoke();
}

Thread& ScreenshotWriterThread()
{
    // Constructed on the first call and shared by later ones.
    static Thread thread;
    return thread;
}

void StopScreenshotWriter()
{
    ScreenshotWriterThread().StopAndJoin(true);
}
