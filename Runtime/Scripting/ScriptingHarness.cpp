/*
 * Brings up the runtime, the class registry and the message handlers in one fixed sequence, then
 * wakes a scripting manager in its global slot. The start has to come before the install, because
 * waking the manager looks classes up by name in the running runtime.
 */
#include "Runtime/Scripting/ScriptingHarness.h"

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"

void StartScriptingWithoutPlayer(void (*publishMore)())
{
    SetMainThreadId();
    rt::StartRuntime();
    RunStartupHooks();
    PublishScriptingClasses();
    // Runs ahead of the registration and the derivation table, so both take in the extra classes.
    if (publishMore != nullptr)
        publishMore();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
    // Handlers register from the class initialize callbacks, so the registry comes first.
    CreateMessageRegistry();
    RunClassInitializeCallbacks();
    RunClassPostInitializeCallbacks();
    BuildMessageHandlerTable();
}

ScriptAssemblyManager* InstallScriptingManager(std::vector<std::string> assemblyNames)
{
    auto* manager = NewEngineObject<ScriptAssemblyManager>(2, kMemBaseObject);
    manager->m_AssemblyNames = std::move(assemblyNames);
    SetGameManagerAt(kScriptAssemblyManagerSlot, manager);
    manager->AwakeAfterLoad(0);
    return manager;
}
