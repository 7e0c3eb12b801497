/*
 * Holds the process-wide callback lists and runs the module registrations that fill them. The
 * module block is made on first use by GetGlobalCallbacks and freed by a shutdown hook.
 * SetModuleRegistrationList has to be called before RunModuleRegistrations for its function to
 * take part, since that runs once per block.
 */
#include "Runtime/Objects/Managers/GlobalCallbacks.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstring>
#include <new>

namespace
{
// Constant-initialised: the lists are usable by static initialisers of other files.
EngineEventHooks g_EngineEventHooks;

ModuleCallbacks* g_ModuleCallbacks = nullptr;
ModuleRegistrationFunction g_RegisterAllModules = nullptr;

const MemoryLabel kModuleCallbacksLabel = kMemManager;

void FreeModuleCallbacks(void*)
{
    if (g_ModuleCallbacks == nullptr)
        return;
    // The block was built by placement new, so it needs an explicit destructor call and a free
    // with the same label.
    g_ModuleCallbacks->~ModuleCallbacks();
    LabelFree(g_ModuleCallbacks, kModuleCallbacksLabel);
    g_ModuleCallbacks = nullptr;
}

StartupShutdownHook g_FreeModuleCallbacksAtShutdown(nullptr, FreeModuleCallbacks, 0);
} // namespace

void ReportCallbackListFull()
{
    ReportLogEntry("Callback registration failed. Increase kMaxCallback.", 0, "", __LINE__, 0x11, 0, 0);
}

EngineEventHooks& EngineEventHooks::Instance()
{
    return g_EngineEventHooks;
}

ModuleCallbacks& GetGlobalCallbacks()
{
    if (g_ModuleCallbacks == nullptr)
    {
        void* block = LabelAlloc(sizeof(ModuleCallbacks), kModuleCallbacksLabel, 0, 16, __FILE__, __LINE__);
        std::memset(block, 0, sizeof(ModuleCallbacks));
        g_ModuleCallbacks = new (block) ModuleCallbacks();
    }
    return *g_ModuleCallbacks;
}

void SetModuleRegistrationList(ModuleRegistrationFunction registerAllModules)
{
    g_RegisterAllModules = registerAllModules;
}

void RunModuleRegistrations(ModuleCallbacks& block)
{
    if (block.registered)
        return;
    if (g_RegisterAllModules != nullptr)
        g_RegisterAllModules();
    RunStartupHooks();
    // Read after the module function and the startup hooks, so registrations they add are run.
    // Count is asked again each round, which also takes in entries appended by a registration.
    for (uint32_t i = 0; i < block.registration.Count(); ++i)
        block.registration.At(i)(block);
    block.registered = 1;
}
