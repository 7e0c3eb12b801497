/*
 * Connects the physics kit to the engine's memory, log and job scheduler, and runs one simulation
 * step to its end. Kit tasks enter through submitTask and end in RunKitTask, either as an engine
 * job or at once on the submitting thread. SimulateAndWait hands a CompletionTask to the scene and
 * polls the flag that its run sets.
 */
#include "Runtime/Physics/PhysicsKitAdapters.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/JobScheduler.h"

void* NovodexAllocator::allocate(size_t size, const char* typeName, const char* filename, int line)
{
    (void)typeName;
    (void)filename;
    (void)line;
    // The kit requires 16-byte alignment from its allocator callback. The label has to match the
    // one deallocate frees under.
    return LabelAllocEx(size, 16, kMemPhysics, 0, __FILE__, __LINE__);
}

void NovodexAllocator::deallocate(void* block)
{
    if (block != nullptr)
        LabelFree(block, kMemPhysics);
}

void ErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    switch (code)
    {
    case physx::PxErrorCode::eDEBUG_WARNING:
    case physx::PxErrorCode::ePERF_WARNING:
        return;
    case physx::PxErrorCode::eDEBUG_INFO:
        ReportLogEntry(message, 0, "", 0, kLogModeLog, 0, 0);
        return;
    default:
        ReportLogEntry(message, 0, file, line, kLogModeError, 0, 0);
        return;
    }
}

namespace
{
void RunKitTask(void* userData)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(userData);
    task->run();
    // Release comes after run because it drops the reference on the task's continuation, which may
    // then start. The task isn't touched afterwards.
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    // Without a scheduler nobody would ever run the job: the task runs here instead. A step's
    // completion only flags the caller that is already waiting for it, so it runs here too: a
    // worker woken for that flag cost more than the whole step of a small scene.
    if (!HasJobScheduler() || dynamic_cast<CompletionTask*>(&task) != nullptr)
    {
        RunKitTask(&task);
        return;
    }
    JobGroupHandle dropped;
    SubmitJob(dropped, &RunKitTask, &task, kJobKindImmediate);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    JobScheduler* scheduler = JobSchedulerInstance();
    return scheduler != nullptr ? static_cast<physx::PxU32>(scheduler->WorkerCount()) : 0;
}

void CompletionTask::Arm(physx::PxScene& scene)
{
    m_Done.store(false, std::memory_order_relaxed);
    m_Scene = &scene;
    setContinuation(*scene.getTaskManager(), nullptr);
}

NovodexAllocator& GetPhysicsAllocator()
{
    static NovodexAllocator s_Allocator;
    return s_Allocator;
}

ErrorStream& GetPhysicsErrorStream()
{
    static ErrorStream s_Errors;
    return s_Errors;
}

PhysxJobDispatcher& GetPhysicsJobDispatcher()
{
    static PhysxJobDispatcher s_Dispatcher;
    return s_Dispatcher;
}

CompletionTask& GetCompletionTask(int index)
{
    // The index isn't checked: 0 and 1 are the valid ones.
    static CompletionTask s_Tasks[2];
    return s_Tasks[index];
}

void SimulateAndWait(physx::PxScene& scene, float elapsedTime, CompletionTask& task)
{
    task.Arm(scene);
    scene.simulate(elapsedTime, &task, nullptr, 0, true);
    // The scene holds its own reference during the step, so the task is submitted once both are
    // gone. Without this call the flag would never be set and the loop below would not end.
    // Fetching the step's results is left to the caller.
    task.removeReference();
    while (!task.IsDone())
        if (HasJobScheduler())
            HelpRunOneJob();
}
