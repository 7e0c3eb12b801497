#pragma once
// Fixed lists of plain function pointers through which engine modules and
// subsystems announce and hear engine-wide events, and the module-callback
// block through which each engine module hands in its create and destroy work.
//
// Owns: EngineEventHooks (static, lives for the whole process) and the module
// block (created on first GetGlobalCallbacks, freed by a shutdown hook).
// Threads: registration, unregistration and running happen on the main thread;
// the preload thread runs preloadThreadWake, whose registrants register before
// loading starts. No locks.
// Failures: a registration into a full list is reported as an error and dropped.
// Nothing here allocates, except the module block once.

#include <cstddef>
#include <cstdint>

// Reports the refused registration; shared by every list type.
void ReportCallbackListFull();

// Up to kMaxCallback callbacks of one signature, run in registration order.
// Zero-filled static storage is an empty list.
template <typename Signature>
class GlobalCallbackList;

template <typename Result, typename... Args>
class GlobalCallbackList<Result(Args...)>
{
public:
    typedef Result (*Callback)(Args...);
    static constexpr uint32_t kMaxCallback = 32;

    // False (and reported) when the list already holds kMaxCallback callbacks.
    bool Register(Callback callback)
    {
        if (m_Count >= kMaxCallback)
        {
            ReportCallbackListFull();
            return false;
        }
        m_Callbacks[m_Count++] = callback;
        return true;
    }

    // Removes the first occurrence; later callbacks move down and keep their order.
    void Unregister(Callback callback)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Callbacks[i] != callback)
                continue;
            for (uint32_t j = i + 1; j < m_Count; ++j)
                m_Callbacks[j - 1] = m_Callbacks[j];
            m_Callbacks[--m_Count] = nullptr;
            return;
        }
    }

    // The count is read afresh before each call: a callback may register or
    // unregister, affecting the slots not yet reached.
    void Invoke(Args... args) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            m_Callbacks[i](args...);
    }

    uint32_t Count() const { return m_Count; }
    Callback At(uint32_t index) const { return m_Callbacks[index]; }

private:
    Callback m_Callbacks[kMaxCallback] = {};
    uint32_t m_Count = 0;
};

// The argument types of some lists belong to subsystems built later; they pass
// these as pointers.
class AwakeAfterLoadQueue;
class Camera;
class BaseRenderer;
struct VisibleIndexList;
struct RendererList;
typedef int SceneHandle;

typedef GlobalCallbackList<void()> EngineEventList;

// 36 event lists at fixed positions; the subsystem that runs a list fixes its
// meaning. Lists that nothing in the engine runs keep the no-argument form.
struct EngineEventHooks
{
    EngineEventList afterSingleSceneLoad;                                           // 0
    EngineEventList list1;                                                          // 1
    GlobalCallbackList<void(SceneHandle)> didUnloadScene;                           // 2
    EngineEventList didUnloadSceneObjects;                                          // 3
    EngineEventList preloadThreadWake;                                              // 4
    GlobalCallbackList<void(SceneHandle, AwakeAfterLoadQueue&, int)> beforeSceneAwake; // 5
    GlobalCallbackList<void(SceneHandle, AwakeAfterLoadQueue&, int)> afterSceneAwake;  // 6
    EngineEventList afterSceneLoadCleanup;                                          // 7
    EngineEventList list8;                                                          // 8
    EngineEventList didInitializeEngineNoGraphics;                                  // 9
    EngineEventList beforeGfxDeviceCreate;                                          // 10
    EngineEventList didInitializeEngineGraphics;                                    // 11
    EngineEventList beforeCleanupEngine;                                            // 12
    EngineEventList list13, list14, list15, list16;                                 // 13-16
    EngineEventList beforePlayerStop;                                               // 17
    EngineEventList list18, list19, list20;                                         // 18-20
    // Every camera render, after its culling and before its render loop.
    GlobalCallbackList<void(Camera&)> cameraPreRender;                              // 21
    GlobalCallbackList<void(Camera&)> cameraList22;                                 // 22
    // After a camera's renderer culling: its five visible index lists and five renderer lists.
    GlobalCallbackList<void(const VisibleIndexList*, const RendererList*)> sceneCulled; // 23
    // One list per renderer kind 0-10: that kind's visible renderers of a camera, and the camera.
    GlobalCallbackList<void(BaseRenderer* const*, size_t, Camera*)> visibleRenderersOfKind[11]; // 24-34
    EngineEventList list35;                                                         // 35

    static EngineEventHooks& Instance();
};

// Every list has the same layout: 32 pointers and the count, padded.
static_assert(sizeof(EngineEventList) == 32 * sizeof(void*) + sizeof(void*));
static_assert(sizeof(EngineEventHooks) == 36 * sizeof(EngineEventList));

struct ModuleCallbacks;
typedef GlobalCallbackList<void(ModuleCallbacks&)> ModuleRegistrationList;

// One per process. Each module's registration function adds a callback to
// `unused`, one to `create` and one to `destroy`, in that order.
struct ModuleCallbacks
{
    EngineEventList create;
    EngineEventList unused; // filled by modules, run by nothing
    EngineEventList destroy;
    ModuleRegistrationList registration;
    uint8_t registered;
};

// Created (zero-filled) on first call.
ModuleCallbacks& GetGlobalCallbacks();

// The build's generated list that calls every engine module's registration
// function; the start-up installs it before the modules are created.
typedef void (*ModuleRegistrationFunction)();
void SetModuleRegistrationList(ModuleRegistrationFunction registerAllModules);

// Once per block: the module registration list, RunStartupHooks, then every
// registration callback with the block. Further calls do nothing.
void RunModuleRegistrations(ModuleCallbacks& block);
