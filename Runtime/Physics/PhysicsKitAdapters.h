#pragma once
// What the 3D physics kit asks of its host: memory under the "Physics" label, error reports
// turned into log entries, engine jobs for its tasks, and a completion task that tells the main
// thread a simulation step is done.
//
// Owns: the process-wide adapter objects (statics, alive for the whole process).
// Threads: allocate, deallocate and reportError run on any kit thread; submitTask on kit threads
// and the main thread; the completion's done flag is written by the job that runs it and polled
// by the main thread. Failures: out of memory is fatal as for every engine allocation; kit
// errors never stop the engine.

#include "Platform/PhysX/PxPhysicsAPI.h"

#include <atomic>

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* block) override;
};

// Codes 2 (debug warning) and 128 (performance warning) are dropped; 1 (debug info) is a plain
// log line; anything else an error carrying the kit's file and line.
class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Each task becomes one engine job that runs it and then releases it; nobody waits on the job.
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }

    // Arms the task for one step of the scene: one reference, the scene's task manager, no
    // continuation, done clear.
    void Arm(physx::PxScene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    std::atomic<bool> m_Done{false};
    physx::PxScene* m_Scene = nullptr;
};

NovodexAllocator& GetPhysicsAllocator();
ErrorStream& GetPhysicsErrorStream();
PhysxJobDispatcher& GetPhysicsJobDispatcher();
// index 0 serves the main scene.
CompletionTask& GetCompletionTask(int index);

// Runs one step of the scene and waits for it: arm the task, simulate, let the caller's reference
// go, then poll the done flag, running queued engine jobs on this thread meanwhile.
void SimulateAndWait(physx::PxScene& scene, float elapsedTime, CompletionTask& task);
