#include "Runtime/Startup/ScriptingRuntime.h"

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <cstdint>

namespace
{
void ApplicationSetTargetFrameRate(int32_t value) { SetTargetFrameRate(value); }
int32_t ApplicationGetTargetFrameRate() { return GetTargetFrameRate(); }
} // namespace

void RegisterPlayerInternalCalls()
{
    rt::RegisterInternalCall("OlvexEngine.Application::set_targetFrameRate",
                             reinterpret_cast<void*>(&ApplicationSetTargetFrameRate));
    rt::RegisterInternalCall("OlvexEngine.Application::get_targetFrameRate",
                             reinterpret_cast<void*>(&ApplicationGetTargetFrameRate));
}

bool StartScriptingRuntime(const std::string& assemblyFolder, const std::string& configFolder, int argc,
                           const char** argv)
{
    // The script code is linked into the program: there are no assemblies to open from the
    // folders, and the runtime takes no arguments.
    (void)assemblyFolder;
    (void)configFolder;
    (void)argc;
    (void)argv;
    RegisterPlayerInternalCalls();
    rt::StartRuntime();
    return rt::RuntimeStarted();
}

void StopScriptingRuntime()
{
    // The collector lives until the process ends; what stopping leaves is the finalizers that
    // are due, run once more on the main thread.
    rt::RunPendingFinalizers();
}
