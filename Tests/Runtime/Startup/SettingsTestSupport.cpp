/*
 * Prepares the runtime and the class registry once per process, and loads stored bytes of any
 * layout into an object through the converting read.
 */
#include "Tests/Runtime/Startup/SettingsTestSupport.h"

#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/SettingsClasses.h"

void EnsureSettingsClasses()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    // Set before the work starts, so a nested call returns at once.
    s_Ready = true;
    rt::StartRuntime();
    RunStartupHooks();
    PublishSettingsClasses();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
    // Handlers register from the class initialize callbacks, as at start-up.
    CreateMessageRegistry();
    RunClassInitializeCallbacks();
    RunClassPostInitializeCallbacks();
    InitializeGameManagerClassIDs();
}

void ReadStoredLayout(Object& object, const TypeTree& stored, const dynamic_array<uint8_t>& bytes)
{
    // Fields that the stored layout lacks are not filled by the read, so they need their defaults
    // first.
    object.ResetToDefaults();
    // Declared before the reader, which points to it.
    MemoryCacheReader source(bytes);
    ConvertingReadSerializer reader;
    reader.Bind(stored.Root(), 0, bytes.size(), 0, object.MemoryLabelOf());
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    object.SerializeConvertingRead(reader);
    reader.GetCachedReader().End();
}
