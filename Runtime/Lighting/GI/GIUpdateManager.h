#pragma once
// The engine's side of the GI kit's update manager: HLRTManager (the kit's manager whose system
// factory makes AtlasedSystem objects, so the kit writes its outputs straight into the atlas
// textures), HLRTThreadGroup (the "EnlightenWorker" threads the kit solves on) and the commands
// the engine posts into the kit's queue.
//
// Owns: an HLRTThreadGroup owns its threads and worker records; the kit releases the group with
// the manager (HLRTThreadGroup::Release). The runtime manager owns the HLRTManager.
// Threads: the engine creates both and posts on the main thread; the kit calls the group's
// operations from its own worker. A worker thread runs one task per RunTasks call.
// Failures: none reported; a command for a GUID the kit no longer holds does nothing.

#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Services/Containers/DynamicArray.h"

class Semaphore;
class Thread;

struct GIWorkerRecord
{
    Thread* thread = nullptr; // not owned
    Enlighten::ThreadTask* task = nullptr;
    Semaphore* start = nullptr;
    Semaphore* done = nullptr;
};

class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
public:
    explicit HLRTThreadGroup(int threadCount);
    // Destroys and frees the group (label "GI").
    void Release() override;
    ~HLRTThreadGroup() override;
    // Stops any running threads, then starts threadCount "EnlightenWorker" threads.
    void Launch() override;
    void Shutdown() override;
    int GetThreadCount() const override { return m_ThreadCount; }
    // Hands worker i tasks[i] and returns when every worker is done.
    void RunTasks(Enlighten::ThreadTask* tasks) override;

    // The task loop: steps while the task has more and its stop object (if any) does not say stop.
    static void RunTask(Enlighten::ThreadTask& task);

private:
    static void* WorkerMain(void* record);

    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<GIWorkerRecord*> m_Records;
};

class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : Enlighten::MultithreadCpuUpdateManager(properties)
    {
    }
    // Makes an AtlasedSystem (tag "AtlasedSystem").
    Enlighten::BaseSystem* CreateSystem(const Enlighten::RadSystemCore* core, const Enlighten::InputWorkspace* workspace,
                                        const void* visibility, int variant) override;
};

// Allocated through the kit allocator ("HLRTManager (properties)"); null when that fails.
HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties);
// The group of n threads (label "GI", 16-byte aligned), none started.
HLRTThreadGroup* CreateHLRTThreadGroup(int threadCount);

void PostSetSystemParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                            const Geo::GeoGuid& value);
void PostSetProbeSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& probeSet,
                              const Geo::GeoGuid& value);
void PostSetSystemAlbedo(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                         const Enlighten::SystemAlbedoData& data);
void PostCopyInputLighting(Enlighten::MultithreadCpuUpdateManager& manager,
                           const Enlighten::CopyInputLightingBufferInfo& info);
