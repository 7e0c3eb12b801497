#pragma once
// The registry through which native rendering plugins find the engine's interfaces by 128-bit id,
// and the graphics interface registered in it at start-up (which renderer runs; device-event
// callbacks).
//
// Owns: the id-to-pointer map (made by a start-up hook, freed by its shutdown hook) and the
// graphics interface record with its device-event callback list (static).
// Threads: main thread. Failures: a 33rd device-event callback is reported and dropped; an id
// registered twice keeps its first pointer.

#include "Runtime/Objects/Managers/GlobalCallbacks.h"

#include <cstdint>

struct PluginInterfaceId
{
    uint64_t high;
    uint64_t low;
};

inline bool operator<(const PluginInterfaceId& a, const PluginInterfaceId& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// The record handed to plugins: two function pointers, in this order.
struct PluginInterfaceRegistry
{
    void* (*GetInterface)(PluginInterfaceId id);
    void (*RegisterInterface)(PluginInterfaceId id, void* object);

    // Filled by the start-up hook; both entries null before it ran.
    static PluginInterfaceRegistry& Instance();
};

typedef void (*PluginDeviceEventCallback)(int eventType);

// The graphics interface: three function pointers, in this order.
struct PluginGraphicsInterface
{
    int (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);

    static PluginGraphicsInterface& Instance();
};

constexpr PluginInterfaceId kPluginGraphicsInterfaceId = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// Nothing in the engine raises device events yet; the list is kept for the plugin that adds them.
GlobalCallbackList<void(int)>& PluginDeviceEventCallbacks();

// What the start-up hooks run (order -1: the empty map and the registry record; order 0: the
// graphics interface registered under its id) and the shutdown hook (every entry freed).
void InitializePluginInterfaceRegistry();
void RegisterPluginGraphicsInterface();
void CleanupPluginInterfaceRegistry();
