#include "Runtime/Scripting/ScriptingRuntime.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Services/Logging/Logging.h"

bool StartScriptingRuntime(const std::string&, const std::string&, int, const char**)
{
    // Every native is in the registry before the runtime exists.
    RegisterAllInternalCalls();
    CheckInternalCallBindings();
    rt::StartRuntime();
    return true;
}

void ShutdownScriptingRuntime()
{
    SetLogPreprocessHook(nullptr);
    rt::RunPendingFinalizers();
}
