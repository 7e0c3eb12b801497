#pragma once
// The stand-in kit's run-time side: systems and probe sets made from the precomputed data, the
// update manager that owns them on its worker, the commands the engine posts to that worker, the
// thread-group interface the engine implements for the solve, and the hooks tests read (an ordered
// call log, failure switches, live-object counters).
//
// The solve is a small computation of ours, so results have exact expected values: the
// environment's mean radiance E (the mean of its texels' red, green and blue; zero while cleared)
// plus the sum L of the sent lights' colours gives the light; a system's albedo A is the mean of
// its albedo buffer's red, green and blue (/255), white until albedo data arrives. Every texel of
// output 0 of a system is then A x (E + L), written as RGBM with M = 1: (v / 5 each, clamped, x 255
// rounded; alpha 255), the encoding the real-time lightmap decode (5, 1) reads back. Output 1
// (directionality) gets (128, 128, 255, 255). Each probe gets 12 floats: per channel the constant
// term E, three zero linear terms.
//
// Outputs 0 and 1 of a system are prepared (PrepareOutput) when it is added, on the caller's
// thread.
//
// Modes: synchronous (every operation and command runs at once on the caller's thread) or threaded
// (they are copied into a single-producer single-consumer ring that the manager's own worker thread
// drains; Update queues one solve; FlushCommands waits until everything queued has run). The mode
// is read from KitSwitches when a manager is constructed.
//
// Threads: the manager's operations belong to one thread (the engine's main thread); in threaded
// mode the worker runs commands and the solve on its own thread. The call log and counters take a
// lock. Failures: creates answer null and adds false when their switch says so, or for null
// arguments; nothing is ever reported as done that was not done.

#include "Platform/Enlighten/EnlightenKit.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace Enlighten
{
// Call-log helpers (test hooks, below).
void LogCall(const std::string& line);
std::string GuidText(const Geo::GeoGuid& guid);

// ---- records the engine fills ----

// Type: spot 0, point 1, directional 2, -1 not converted.
struct InputLight
{
    int32_t m_Type = -1;
    uint8_t m_Enabled = 1;
    float m_Position[4] = {};
    float m_Direction[4] = {};
    float m_Colour[4] = {};
    int32_t m_Reserved = 0;
    float m_Range = 0.0f;
    float m_SpotAngle = 0.0f;
    float m_InnerSpotAngle = 0.0f;
    const float* m_FalloffTable = nullptr;
};

// Sixteen distances' attenuation; the kit's defaults, entry 15 = 1.0.
struct LightFalloffTable
{
    float m_Values[16];
};
LightFalloffTable* CreateLightFalloffTable();
void ReleaseLightFalloffTable(LightFalloffTable* table);

// The pointers must stay valid until the command carrying the record has run.
struct SystemAlbedoData
{
    uint64_t m_Reserved = 0;
    uint8_t* m_Albedo = nullptr;
    uint8_t* m_Emission = nullptr;
    float m_Scale = 97.0f;
};

struct UpdateManagerWorkerProperties
{
    int32_t m_Mode = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_Value4 = 0.75f;
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_Value6 = 0.0625f;
    float m_Value7 = 1.0f;
    uint8_t m_Bytes[6] = {0, 0, 1, 1, 1, 0};
};

// The worker stores a copy of the system's input lighting (one RGBA float per input point, from
// the kit allocator, the caller frees it) at the address; null when it holds no such system.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_System;
    float** m_Output = nullptr;
};

constexpr int kSystemOutputCount = 5;
// The id the environment cube map is asked for under.
constexpr int kEnvironmentCubeMapId = 1;
// Update-flag bit: the system's inputs changed.
constexpr uint32_t kSystemInputsChanged = 2;

// ---- systems and probe sets ----

class BaseSystem
{
public:
    BaseSystem(const RadSystemCore* core, const InputWorkspace* workspace, const void* visibility, int variant);
    virtual ~BaseSystem();
    BaseSystem(const BaseSystem&) = delete;
    BaseSystem& operator=(const BaseSystem&) = delete;

    virtual void* PrepareOutput(int index);
    virtual void* GetOutputPointer(int index) const;
    virtual int GetOutputPitch(int index) const;
    virtual void SetOutputUpdated(int index, bool updated);
    virtual void CommitUpdatedOutputs();
    // Copies the record and marks the inputs changed.
    virtual void SetAlbedoData(const SystemAlbedoData& data);

    const RadSystemCore* Core() const { return m_Core; }
    const InputWorkspace* Workspace() const { return m_Workspace; }

    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_EnvironmentGuid;
    uint32_t m_UpdateFlags = 0;
    uint8_t m_OutputUpdated[kSystemOutputCount] = {};
    SystemAlbedoData m_AlbedoData;
    bool m_HasAlbedo = false;
    bool m_OutputsPrepared = false;

private:
    const RadSystemCore* m_Core;
    const InputWorkspace* m_Workspace;
    const void* m_Visibility;
};

class CpuSystem : public BaseSystem
{
public:
    using BaseSystem::BaseSystem;
};

void SetSystemEnvironmentGuid(BaseSystem& system, const Geo::GeoGuid& guid);

class BaseProbeSet
{
public:
    BaseProbeSet(const RadProbeSetCore* core, float* output);
    ~BaseProbeSet();
    BaseProbeSet(const BaseProbeSet&) = delete;
    BaseProbeSet& operator=(const BaseProbeSet&) = delete;

    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_EnvironmentGuid;
    float* m_Output; // 12 floats per probe, probes one after another
    int m_ProbeCount;
};

void SetProbeSetEnvironmentGuid(BaseProbeSet& probeSet, const Geo::GeoGuid& guid);

// ---- thread group ----

// One step of the solve for a worker; true while there is more to do.
class ThreadTaskObject
{
public:
    virtual ~ThreadTaskObject() = default;
    virtual bool Step(int workerIndex) = 0;
};

class ThreadTaskStop
{
public:
    virtual ~ThreadTaskStop() = default;
    virtual bool ShouldStop() const = 0;
};

struct ThreadTask
{
    ThreadTaskObject* m_Task;
    const ThreadTaskStop* m_Stop; // null: run until the task says it is done
    int32_t m_WorkerIndex;
};

// Slots in order: Release, two destructors, Launch, Shutdown, GetThreadCount, RunTasks (one task
// per worker; returns when all are done).
class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() = default;
    virtual void Launch() = 0;
    virtual void Shutdown() = 0;
    virtual int GetThreadCount() const = 0;
    virtual void RunTasks(ThreadTask* tasks) = 0;
};

// Steps of each solve task: the manager hands one task per thread to RunTasks every solve.
constexpr int kSolveStepsPerTask = 2;

// ---- the update manager ----

struct UpdateManagerProperties
{
    IGpuTextureAllocator* m_TextureAllocator = nullptr;
    void* m_Value2 = nullptr;
    int32_t m_Values3To9[7] = {6, 6, 1, 1, 4, 0, 0};
    void* m_Value10 = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr;
    void* m_Value12 = nullptr;
    void* m_Value13 = nullptr;
    int64_t m_Value14 = -1;
    int32_t m_Value15 = 0;
    uint8_t m_Value16 = 0;
};

class UpdateWorker;
class Command;
class CommandRing;

class MultithreadCpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    // Stops the worker, destroys every system and probe set and releases the thread group.
    virtual ~MultithreadCpuUpdateManager();
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    // Runs what is queued, then one solve (queued in threaded mode).
    virtual void Update();
    // The system factory; the object is allocated through the kit allocator.
    virtual BaseSystem* CreateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                     const void* visibility, int variant);

    // Destroys this manager (and frees it through the kit allocator).
    void Release();
    void FlushCommands();
    // Stops the worker thread (threaded mode) after what is queued has run.
    void Stop();
    bool IsBusy() const;
    bool IsThreaded() const { return m_Threaded; }

    BaseSystem* CreateSystemObject(const RadSystemCore* core, const InputWorkspace* workspace, const void* visibility,
                                   int variant);
    void ReleaseSystemObject(BaseSystem* system);
    BaseProbeSet* CreateProbeSet(const RadProbeSetCore* core, void* reserved1, void* reserved2, int outputKind,
                                 float* output);
    void ReleaseProbeSet(BaseProbeSet* probeSet);
    bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    // True when taken; the worker then owns the object.
    bool AddSystem(BaseSystem* system);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void RemoveSystem(const Geo::GeoGuid& guid, int flags);
    void RemoveProbeSet(const Geo::GeoGuid& guid, int flags);
    void RemoveLight(const Geo::GeoGuid& guid);
    void UpdateLight(const Geo::GeoGuid& guid, const InputLight& light, int a, int b, int c, int d);
    // The buffer holds 6 x r x r RGBA floats; it is copied.
    void UpdateEnvironment(const Geo::GeoGuid& guid, int resolution, const float* buffer);
    void ClearEnvironment(const Geo::GeoGuid& guid);
    void EnvironmentRefresh();
    void Restart(int32_t argument);

    // Runs the command at once (synchronous mode) or copies it into the ring.
    void Post(const Command& command);
    UpdateWorker& Worker() { return *m_Worker; }

    // The environment output: a cube map of the environment's resolution, asked of the texture
    // allocator while the kit has an environment and given back when it has none (or with the
    // manager); null when there is none or the allocator refused it.
    IGpuTexture* EnvironmentCubeMap() const { return m_EnvironmentCube; }

private:
    // On the caller's thread after the commands ran (texture objects belong to it): asks for,
    // fills and commits the environment cube map, or releases it.
    void RefreshEnvironmentCubeMap();

    UpdateManagerProperties m_Properties;
    bool m_Threaded;
    UpdateWorker* m_Worker;
    CommandRing* m_Ring = nullptr; // threaded mode only
    IGpuTexture* m_EnvironmentCube = nullptr;
    uint64_t m_EnvironmentCubeVersion = 0; // the environment version last filled (or refused)
};

// ---- commands ----

// A command is copied into the ring by CopyTo (placement copy) and destroyed after it ran.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(UpdateWorker& worker) = 0;
    virtual Command* CopyTo(void* memory) const = 0;
};
constexpr size_t kCommandSlotSize = 256;

template <class Target, class Value>
class SetParameterCommand final : public Command
{
public:
    typedef void (*Setter)(Target&, const Value&);
    SetParameterCommand(const Geo::GeoGuid& target, const Value& value, Setter setter, const char* setterName)
        : m_Target(target), m_Value(value), m_Setter(setter), m_SetterName(setterName)
    {
    }
    void Execute(UpdateWorker& worker) override;
    Command* CopyTo(void* memory) const override { return new (memory) SetParameterCommand(*this); }

private:
    Geo::GeoGuid m_Target;
    Value m_Value;
    Setter m_Setter;
    const char* m_SetterName;
};

template <class Info>
class WorkerFunctionParameterCommand final : public Command
{
public:
    typedef void (*Function)(UpdateWorker&, const Info&);
    WorkerFunctionParameterCommand(Function function, const Info& info) : m_Function(function), m_Info(info) {}
    void Execute(UpdateWorker& worker) override { m_Function(worker, m_Info); }
    Command* CopyTo(void* memory) const override { return new (memory) WorkerFunctionParameterCommand(*this); }

private:
    Function m_Function;
    Info m_Info;
};

// What the worker holds, in GUID order. Worker thread (or the caller's in synchronous mode).
class UpdateWorker
{
public:
    BaseSystem* FindSystem(const Geo::GeoGuid& guid);
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& guid);
    // The worker operation of the input-lighting copy.
    static void CopyInputLighting(UpdateWorker& worker, const CopyInputLightingBufferInfo& info);

    std::map<Geo::GeoGuid, BaseSystem*> m_Systems;
    std::map<Geo::GeoGuid, BaseProbeSet*> m_ProbeSets;
    std::map<Geo::GeoGuid, InputLight> m_Lights;
    std::vector<float> m_Environment; // empty while cleared
    int m_EnvironmentResolution = 0;
    uint64_t m_EnvironmentVersion = 0; // counts the environment updates and clears
    UpdateManagerWorkerProperties m_Properties;
    IThreadGroup* m_ThreadGroup = nullptr;
    bool m_Launched = false;
};

// The setter of albedo data: the system's own SetAlbedoData.
void SetSystemAlbedo(BaseSystem& system, const SystemAlbedoData& data);

inline BaseSystem* FindTarget(UpdateWorker& worker, const Geo::GeoGuid& guid, BaseSystem*)
{
    return worker.FindSystem(guid);
}
inline BaseProbeSet* FindTarget(UpdateWorker& worker, const Geo::GeoGuid& guid, BaseProbeSet*)
{
    return worker.FindProbeSet(guid);
}
std::string ParameterText(const Geo::GeoGuid& value);
std::string ParameterText(const SystemAlbedoData& value);

template <class Target, class Value>
void SetParameterCommand<Target, Value>::Execute(UpdateWorker& worker)
{
    Target* target = FindTarget(worker, m_Target, static_cast<Target*>(nullptr));
    LogCall(std::string("SetParameter ") + m_SetterName + " " + GuidText(m_Target) + " " + ParameterText(m_Value) +
            (target != nullptr ? "" : " (no target)"));
    if (target != nullptr)
        m_Setter(*target, m_Value);
}

// One input point of a workspace as the debug views read it: its low 24-bit value, four floats
// and two integers (ours: the point index, zeros).
struct InputWorkspaceDebugPoint
{
    uint32_t m_Value;
    float m_Floats[4];
    int32_t m_Ints[2];
};
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int index, InputWorkspaceDebugPoint& out);
// The point's RGB from an input-lighting copy.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const float* lighting, int index, float rgb[3]);

// The mean radiance the solve lights with, and the means of one system's albedo (white before
// any is sent) and emission (black before any is sent): output 0 is (albedo x light + emission) / 5.
void SolveLight(const UpdateWorker& worker, float rgb[3]);
void SystemAlbedo(const BaseSystem& system, float rgb[3]);
void SystemEmission(const BaseSystem& system, float rgb[3]);

// ---- test hooks ----

struct KitSwitches
{
    bool failCreateSystem = false;
    bool failAddSystem = false;
    bool failCreateProbeSet = false;
    bool failAddProbeSet = false;
    bool failSetWorkerProperties = false;
    bool busy = false;     // the throttle test's answer
    bool solve = true;     // off: updates run their commands but compute nothing
    bool threaded = false; // read when a manager is constructed
};
KitSwitches& Switches();

struct KitCounters
{
    std::atomic<int> liveSystems{0};
    std::atomic<int> liveProbeSets{0};
    std::atomic<int> liveManagers{0};
    std::atomic<int> updates{0};
    std::atomic<int> solves{0};
    std::atomic<int> runTasksCalls{0};
    std::atomic<int> taskSteps{0};
    std::atomic<int> restarts{0};
};
KitCounters& Counters();

// One line per operation or executed command, e.g. "AddSystem <32 hex>", "Restart -1",
// "SetParameter SetSystemEnvironmentGuid <target> <value>".
std::vector<std::string> CallLog();
void ClearCallLog();
void LogCall(const std::string& line);
std::string GuidText(const Geo::GeoGuid& guid);
// Switches, counters and the log back to their start.
void ResetKitTestState();
} // namespace Enlighten
