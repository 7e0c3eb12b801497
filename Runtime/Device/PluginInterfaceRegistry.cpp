/*
 * Keeps pointers in a map under 128-bit ids and gives plugins records of plain function pointers
 * to reach it. At start-up one hook builds the map and fills the registry record, then a second
 * fills the graphics record and enters it in the map. Device-event callbacks bypass the map and go
 * to a static list. Shutdown destroys the map, while the static records stay.
 */
#include "Runtime/Device/PluginInterfaceRegistry.h"

#include "Services/Containers/LabelledAllocator.h"
#include "Services/Utility/StartupShutdown.h"

#include <map>
#include <utility>

namespace
{
typedef std::map<PluginInterfaceId, void*, std::less<PluginInterfaceId>,
                 LabelledAllocator<std::pair<const PluginInterfaceId, void*>, kMemPermanent>>
    PluginInterfaceMap;

PluginInterfaceMap* g_PluginInterfaces = nullptr;
PluginInterfaceRegistry g_PluginRegistry = {};
PluginGraphicsInterface g_PluginGraphicsInterface = {};
GlobalCallbackList<void(int)> g_PluginDeviceEventCallbacks;
// Nothing in this system changes it: plugins see the renderer value the engine starts with.
int g_PluginRenderer = 4;

// Null means either an unknown id or no map yet, or no longer, so callers must test the result.
void* RegistryGetInterface(PluginInterfaceId id)
{
    if (g_PluginInterfaces == nullptr)
        return nullptr;
    PluginInterfaceMap::const_iterator found = g_PluginInterfaces->find(id);
    return found != g_PluginInterfaces->end() ? found->second : nullptr;
}

// A registration made while there is no map is dropped silently. The map holds the bare pointer
// and does not own it, so the object must outlive its entry.
void RegistryRegisterInterface(PluginInterfaceId id, void* object)
{
    if (g_PluginInterfaces != nullptr)
        g_PluginInterfaces->emplace(id, object); // an id already present keeps its first pointer
}

int GraphicsGetRenderer()
{
    return g_PluginRenderer;
}

void GraphicsRegisterCallback(PluginDeviceEventCallback callback)
{
    g_PluginDeviceEventCallbacks.Register(callback);
}

void GraphicsUnregisterCallback(PluginDeviceEventCallback callback)
{
    g_PluginDeviceEventCallbacks.Unregister(callback);
}
} // namespace

void InitializePluginInterfaceRegistry()
{
    if (g_PluginInterfaces == nullptr)
        g_PluginInterfaces = new (LabelAlloc(sizeof(PluginInterfaceMap), kMemPermanent, 0, alignof(PluginInterfaceMap),
                                             __FILE__, __LINE__)) PluginInterfaceMap();
    g_PluginRegistry.GetInterface = &RegistryGetInterface;
    g_PluginRegistry.RegisterInterface = &RegistryRegisterInterface;
}

void CleanupPluginInterfaceRegistry()
{
    if (g_PluginInterfaces == nullptr)
        return;
    // Placement new built the map in labelled memory, so the destructor has to run by hand before
    // that memory is freed under the same label. The registered objects themselves are not
    // touched.
    g_PluginInterfaces->~PluginInterfaceMap();
    LabelFree(g_PluginInterfaces, kMemPermanent);
    g_PluginInterfaces = nullptr;
}

void RegisterPluginGraphicsInterface()
{
    g_PluginGraphicsInterface.GetRenderer = &GraphicsGetRenderer;
    g_PluginGraphicsInterface.RegisterDeviceEventCallback = &GraphicsRegisterCallback;
    g_PluginGraphicsInterface.UnregisterDeviceEventCallback = &GraphicsUnregisterCallback;
    RegistryRegisterInterface(kPluginGraphicsInterfaceId, &g_PluginGraphicsInterface);
}

namespace
{
// The map first (order -1), then the graphics interface into it.
StartupShutdownHook g_PluginRegistryHooks([](void*) { InitializePluginInterfaceRegistry(); },
                                    [](void*) { CleanupPluginInterfaceRegistry(); }, -1);
// No shutdown function is needed: the graphics record is static, and its entry goes with the map.
StartupShutdownHook g_PluginGraphicsHooks([](void*) { RegisterPluginGraphicsInterface(); }, nullptr, 0);
} // namespace

PluginInterfaceRegistry& PluginInterfaceRegistry::Instance()
{
    return g_PluginRegistry;
}

PluginGraphicsInterface& PluginGraphicsInterface::Instance()
{
    return g_PluginGraphicsInterface;
}

GlobalCallbackList<void(int)>& PluginDeviceEventCallbacks()
{
    return g_PluginDeviceEventCallbacks;
}
