/*
 * Runs the GI kit's solve tasks on a fixed group of worker threads, and builds the kit's systems,
 * manager and queued commands. Launch starts one thread per record; RunTasks hands each worker one
 * task through its start semaphore and blocks until every done semaphore is signalled. Shutdown
 * stops and joins the workers before it frees what they use. The Post functions at the end wrap a
 * setter and its value in a command and pass that to the update manager.
 */
#include "Runtime/Lighting/GI/GIUpdateManager.h"

#include "Runtime/Lighting/GI/GIOutputAtlases.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"

HLRTThreadGroup::HLRTThreadGroup(int threadCount)
    : m_ThreadCount(threadCount), m_Threads(kMemGI), m_Records(kMemGI)
{
}

HLRTThreadGroup::~HLRTThreadGroup() { Shutdown(); }

void HLRTThreadGroup::Release()
{
    // The label has to match the one CreateHLRTThreadGroup allocates with. The destructor joins
    // the workers, so this can block until running tasks end.
    HLRTThreadGroup* self = this;
    OLVEX_DELETE(self, kMemGI);
}

void HLRTThreadGroup::Launch()
{
    // Ends the workers of an earlier Launch first, so a second call replaces them instead of
    // losing their threads and records.
    Shutdown();
    m_Threads.resize_initialized(static_cast<size_t>(m_ThreadCount), nullptr);
    m_Records.resize_initialized(static_cast<size_t>(m_ThreadCount), nullptr);
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[i] = OLVEX_NEW(Thread, kMemGI)();
        m_Records[i] = OLVEX_NEW(GIWorkerRecord, kMemGI)();
        m_Records[i]->start = OLVEX_NEW(Semaphore, kMemGI)();
        m_Records[i]->done = OLVEX_NEW(Semaphore, kMemGI)();
    }
    ConsolePrintf("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        GIWorkerRecord& record = *m_Records[i];
        record.task = nullptr;
        // Set before Start, because WorkerMain reads record.thread as soon as it runs.
        record.thread = m_Threads[i];
        // Recreated, not reset: a fresh semaphore holds no signal of an earlier round.
        record.start->Destroy();
        record.start->Create();
        m_Threads[i]->SetName("EnlightenWorker");
        // Set before the start, which applies it: the worker changing its own priority raced
        // with the start still filling in the thread's handle.
        m_Threads[i]->ChangePriority(kBelowNormalPriority);
        m_Threads[i]->Start(&WorkerMain, &record, 0, -1);
    }
}

void HLRTThreadGroup::Shutdown()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (thread == nullptr)
            continue;
        // The stop request comes before the signal: a worker woken first could find no request, go
        // back to waiting and leave the join below hanging.
        thread->RequestStop();
        m_Records[i]->start->Signal();
        thread->StopAndJoin(true);
    }
    // Freed only after the loop above has joined every thread, since a running worker still uses
    // its record and both semaphores.
    for (Thread*& thread : m_Threads)
    {
        if (thread != nullptr)
            OLVEX_DELETE(thread, kMemGI);
        thread = nullptr;
    }
    for (GIWorkerRecord*& record : m_Records)
    {
        if (record == nullptr)
            continue;
        OLVEX_DELETE(record->start, kMemGI);
        OLVEX_DELETE(record->done, kMemGI);
        OLVEX_DELETE(record, kMemGI);
        record = nullptr;
    }
    // Empty arrays make a repeated Shutdown do nothing and make RunTasks return early until the
    // next Launch.
    m_Threads.clear();
    m_Records.clear();
}

void HLRTThreadGroup::RunTask(Enlighten::ThreadTask& task)
{
    // Steps until the task reports no more work. The stop flag is polled only after a step that
    // returned true, so even a stopped task runs one step.
    while (task.m_Task->Step(task.m_WorkerIndex))
        if (task.m_Stop != nullptr && task.m_Stop->ShouldStop())
            break;
}

void HLRTThreadGroup::RunTasks(Enlighten::ThreadTask* tasks)
{
    // Without launched workers the tasks are not run at all, and the caller is not told.
    if (m_ThreadCount <= 0 || m_Records.size() != static_cast<size_t>(m_ThreadCount))
        return;
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        GIWorkerRecord& record = *m_Records[i];
        // The array needs at least m_ThreadCount entries, one per worker. It must stay valid until
        // this method returns, which is after the last worker has finished.
        record.task = tasks + i;
        // Renewed before the start signal; doing it afterwards could wipe out the signal of a
        // worker that finishes quickly, and the wait below would never end.
        record.done->Destroy();
        record.done->Create();
        record.start->Signal();
    }
    for (int i = 0; i < m_ThreadCount; ++i)
        m_Records[i]->done->WaitForSignal();
}

void* HLRTThreadGroup::WorkerMain(void* argument)
{
    GIWorkerRecord& record = *static_cast<GIWorkerRecord*>(argument);
    ConsolePrintf("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(pthread_self()),
                  record.thread->GetPriority());
    // A shutdown signal sent during a task is lost when start is recreated below, but the stop
    // request made before it ends the loop here.
    while (!record.thread->IsQuitRequested())
    {
        record.start->WaitForSignal();
        if (record.thread->IsQuitRequested())
            break;
        if (record.task != nullptr)
            RunTask(*record.task);
        record.task = nullptr;
        // Renewed before done is signalled, because RunTasks may then return and the next round
        // may signal start at once; renewing it later would discard that signal.
        record.start->Destroy();
        record.start->Create();
        record.done->Signal();
    }
    return nullptr;
}

Enlighten::BaseSystem* HLRTManager::CreateSystem(const Enlighten::RadSystemCore* core,
                                                 const Enlighten::InputWorkspace* workspace, const void* visibility,
                                                 int variant)
{
    // Raw aligned memory with the object constructed in place; a failed allocation gives null and
    // no constructor runs.
    void* memory = Geo::GeoAlignedAlloc(sizeof(AtlasedSystem), 16, "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem(core, workspace, visibility, variant) : nullptr;
}

HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::GeoAlignedAlloc(sizeof(HLRTManager), 16, "HLRTManager (properties)");
    return memory != nullptr ? new (memory) HLRTManager(properties) : nullptr;
}

HLRTThreadGroup* CreateHLRTThreadGroup(int threadCount) { return OLVEX_NEW(HLRTThreadGroup, kMemGI)(threadCount); }

void PostSetSystemParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                            const Geo::GeoGuid& value)
{
    // The template's target type must suit the setter: BaseSystem here, BaseProbeSet for the probe
    // set variant below.
    manager.Post(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(
        system, value, &Enlighten::SetSystemEnvironmentGuid, "SetSystemEnvironmentGuid"));
}

void PostSetProbeSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& probeSet,
                              const Geo::GeoGuid& value)
{
    manager.Post(Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(
        probeSet, value, &Enlighten::SetProbeSetEnvironmentGuid, "SetProbeSetEnvironmentGuid"));
}

void PostSetSystemAlbedo(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                         const Enlighten::SystemAlbedoData& data)
{
    manager.Post(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
        system, data, &Enlighten::SetSystemAlbedo, "SetAlbedoData"));
}

void PostCopyInputLighting(Enlighten::MultithreadCpuUpdateManager& manager,
                           const Enlighten::CopyInputLightingBufferInfo& info)
{
    // Unlike the commands above, this one names no target id: it pairs an UpdateWorker method with
    // its argument.
    manager.Post(Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(
        &Enlighten::UpdateWorker::CopyInputLighting, info));
}
