#include "Runtime/Scripting/ScriptingRuntime.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Startup/PlayerInternalCalls.h"

bool StartScriptingRuntime(const std::string&, const std::string&, int, const char**)
{
    // Every native is in the registry before the runtime exists.
    AddInternalCallRegistration(&RegisterPlayerInternalCalls);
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
