/*
 * Runs the lighting update: the manager turns its caller's operations into commands, and these
 * change the worker's systems, probe sets, lights and environment in the order they were posted. A
 * command runs at once on the caller's thread, or goes through CommandRing to one worker thread.
 * Update posts a solve, waits for the queue to empty and then refreshes the environment cube map
 * from the worker's state. That wait is what lets the caller's thread read the state without a
 * lock. Objects live in kit memory, so they are destroyed by an explicit destructor call followed
 * by GeoFree. The log, switches and counters are shared by all managers.
 */
#include "Platform/Enlighten/EnlightenUpdateManager.h"

#include "Services/Threads/Threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Enlighten
{
// ---- test hooks ----

namespace
{
// Guards s_Log, which the caller's thread and the worker both append to.
std::mutex s_LogMutex;
std::vector<std::string> s_Log;
KitSwitches s_Switches;
KitCounters s_Counters;
} // namespace

KitSwitches& Switches() { return s_Switches; }
KitCounters& Counters() { return s_Counters; }

std::vector<std::string> CallLog()
{
    // The copy is made under the lock, so a caller can walk the result while the worker goes on
    // logging.
    std::lock_guard<std::mutex> lock(s_LogMutex);
    return s_Log;
}

void ClearCallLog()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Log.clear();
}

void LogCall(const std::string& line)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Log.push_back(line);
}

std::string GuidText(const Geo::GeoGuid& guid)
{
    uint8_t bytes[16];
    std::memcpy(bytes, &guid, 16);
    // 32 hex digits and the terminator. Each snprintf writes two digits and a zero that the next
    // one overwrites; the last zero lands in text[32].
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

std::string ParameterText(const Geo::GeoGuid& value) { return GuidText(value); }
std::string ParameterText(const SystemAlbedoData&) { return "albedo"; }

// Call it while no system, probe set or manager is alive: the live counts go to zero too, and an
// object destroyed later would take its count to -1.
void ResetKitTestState()
{
    s_Switches = KitSwitches();
    // Atomics cannot be copied, so the counters are stored one at a time where the switches are
    // assigned whole. A new counter has to be added to this list.
    for (std::atomic<int>* counter :
         {&s_Counters.liveSystems, &s_Counters.liveProbeSets, &s_Counters.liveManagers, &s_Counters.updates,
          &s_Counters.solves, &s_Counters.runTasksCalls, &s_Counters.taskSteps, &s_Counters.restarts})
        counter->store(0);
    ClearCallLog();
}

// ---- falloff table ----

LightFalloffTable* CreateLightFalloffTable()
{
    void* memory = Geo::GeoAlignedAlloc(sizeof(LightFalloffTable), 16, "LightFalloffTable");
    if (memory == nullptr)
        return nullptr;
    LightFalloffTable* table = new (memory) LightFalloffTable;
    // The kit's default: linear towards the range, full at the last entry.
    for (int i = 0; i < 16; ++i)
        table->m_Values[i] = static_cast<float>(i) / 15.0f;
    return table;
}

// The table holds only floats, so the memory is freed without a destructor call.
void ReleaseLightFalloffTable(LightFalloffTable* table) { Geo::GeoFree(table); }

// ---- systems and probe sets ----

BaseSystem::BaseSystem(const RadSystemCore* core, const InputWorkspace* workspace, const void* visibility, int)
    : m_Core(core), m_Workspace(workspace), m_Visibility(visibility)
{
    // The GUID comes from the core and is the key the worker files the system under. Without a
    // core it keeps its default value.
    if (core != nullptr)
        m_Guid = SystemGuid(*core);
    ++s_Counters.liveSystems;
}

BaseSystem::~BaseSystem() { --s_Counters.liveSystems; }

// The base class has no output memory. Solve skips an output whose pointer is null, so a derived
// class has to supply the pointer and pitch for results to be written.
void* BaseSystem::PrepareOutput(int) { return nullptr; }
void* BaseSystem::GetOutputPointer(int) const { return nullptr; }
int BaseSystem::GetOutputPitch(int) const { return 0; }

void BaseSystem::SetOutputUpdated(int index, bool updated)
{
    // An index outside 0 to 4 is ignored.
    if (index >= 0 && index < kSystemOutputCount)
        m_OutputUpdated[index] = updated ? 1 : 0;
}

void BaseSystem::CommitUpdatedOutputs() {}

void BaseSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    // The record is copied with its pointers, not the pixels behind them; the solve reads the
    // albedo and emission bytes through these pointers.
    m_AlbedoData = data;
    m_HasAlbedo = true;
    m_UpdateFlags |= kSystemInputsChanged;
}

void SetSystemEnvironmentGuid(BaseSystem& system, const Geo::GeoGuid& guid)
{
    // Sending the same GUID again does not mark the inputs as changed.
    if (system.m_EnvironmentGuid == guid)
        return;
    system.m_EnvironmentGuid = guid;
    system.m_UpdateFlags |= kSystemInputsChanged;
}

void SetSystemAlbedo(BaseSystem& system, const SystemAlbedoData& data) { system.SetAlbedoData(data); }

// A negative probe count is stored as 0, so the solve's loop over the probes does not run.
BaseProbeSet::BaseProbeSet(const RadProbeSetCore* core, float* output)
    : m_Output(output), m_ProbeCount(std::max(0, GetNumberOfProbesInProbeSet(core)))
{
    if (core != nullptr)
        m_Guid = ProbeSetGuid(*core);
    ++s_Counters.liveProbeSets;
}

BaseProbeSet::~BaseProbeSet() { --s_Counters.liveProbeSets; }

void SetProbeSetEnvironmentGuid(BaseProbeSet& probeSet, const Geo::GeoGuid& guid) { probeSet.m_EnvironmentGuid = guid; }

// ---- worker ----

BaseSystem* UpdateWorker::FindSystem(const Geo::GeoGuid& guid)
{
    auto found = m_Systems.find(guid);
    return found != m_Systems.end() ? found->second : nullptr;
}

BaseProbeSet* UpdateWorker::FindProbeSet(const Geo::GeoGuid& guid)
{
    auto found = m_ProbeSets.find(guid);
    return found != m_ProbeSets.end() ? found->second : nullptr;
}

// Averages the environment's texels and adds the colour of each light held, whatever its type,
// position or range. With two texels of red 1 and 3 and one light of red 0.5, red is 2 + 0.5 =
// 2.5. An empty environment contributes zero.
void SolveLight(const UpdateWorker& worker, float rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    const size_t texels = worker.m_Environment.size() / 4;
    if (texels > 0)
    {
        // Summed in double, so a large environment does not lose small values to float rounding.
        double sum[3] = {};
        for (size_t i = 0; i < texels; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += worker.m_Environment[4 * i + c];
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<float>(sum[c] / static_cast<double>(texels));
    }
    for (const auto& [guid, light] : worker.m_Lights)
        for (int c = 0; c < 3; ++c)
            rgb[c] += light.m_Colour[c];
}

namespace
{
// The mean of a buffer of the system's albedo size in [0, 1]; false without albedo data sent.
bool MeanOfAlbedoSized(const BaseSystem& system, const uint8_t* buffer, float rgb[3])
{
    int32_t w = 0, h = 0;
    // These checks run before rgb is written, so on false the caller sets its own default: white
    // for albedo, black for emission.
    if (!system.m_HasAlbedo || buffer == nullptr || !GetTextureAlbedoSize(system.Core(), w, h))
        return false;
    double sum[3] = {};
    const size_t texels = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < texels; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += buffer[4 * i + c];
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<float>(sum[c] / (255.0 * static_cast<double>(texels)));
    return true;
}
} // namespace

void SystemAlbedo(const BaseSystem& system, float rgb[3])
{
    if (!MeanOfAlbedoSized(system, system.m_AlbedoData.m_Albedo, rgb))
        rgb[0] = rgb[1] = rgb[2] = 1.0f;
}

void SystemEmission(const BaseSystem& system, float rgb[3])
{
    if (!MeanOfAlbedoSized(system, system.m_AlbedoData.m_Emission, rgb))
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
}

// Has the signature of a worker function, so it can be posted as a command and then sees the
// lights and environment as the commands before it left them. All points get the same light, since
// SolveLight gives one value for the whole scene.
void UpdateWorker::CopyInputLighting(UpdateWorker& worker, const CopyInputLightingBufferInfo& info)
{
    LogCall("CopyInputLighting " + GuidText(info.m_System));
    if (info.m_Output == nullptr)
        return;
    *info.m_Output = nullptr;
    BaseSystem* system = worker.FindSystem(info.m_System);
    // An unknown system counts as -1 points and leaves through the same test as an empty
    // workspace. The output was set to null before this, so each early return from here on leaves
    // null there.
    const int points = system != nullptr ? GetNumberOfPointsInInputWorkspace(system->Workspace()) : -1;
    if (points <= 0)
        return;
    float* copy = static_cast<float*>(Geo::GeoAlignedAlloc(sizeof(float) * 4 * points, 16, "InputLightingCopy"));
    if (copy == nullptr)
        return;
    float light[3];
    SolveLight(worker, light);
    for (int i = 0; i < points; ++i)
    {
        copy[4 * i + 0] = light[0];
        copy[4 * i + 1] = light[1];
        copy[4 * i + 2] = light[2];
        copy[4 * i + 3] = 1.0f;
    }
    *info.m_Output = copy;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int index, InputWorkspaceDebugPoint& out)
{
    if (index < 0 || index >= GetNumberOfPointsInInputWorkspace(workspace))
        return false;
    // The value keeps the low 24 bits of the index; the floats and integers are zero.
    out = InputWorkspaceDebugPoint{static_cast<uint32_t>(index) & 0xFFFFFFu, {0, 0, 0, 0}, {0, 0}};
    return true;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const float* lighting, int index, float rgb[3])
{
    // The lighting array must hold four floats for each point of this same workspace; only the
    // index is checked here.
    if (lighting == nullptr || index < 0 || index >= GetNumberOfPointsInInputWorkspace(workspace))
        return false;
    for (int c = 0; c < 3; ++c)
        rgb[c] = lighting[4 * index + c];
    return true;
}

namespace
{
uint8_t ToByte(float value)
{
    // The clamp comes before the cast because converting a float outside the byte's range is
    // undefined. With value as the second argument of max, a NaN becomes 0.
    const float clamped = std::min(1.0f, std::max(0.0f, value));
    // Adding 0.5 makes the cast round to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

void FillOutput(uint8_t* rows, int pitch, int width, int height, const uint8_t texel[4])
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(rows + static_cast<ptrdiff_t>(y) * pitch + 4 * x, texel, 4);
}

// Carries no lighting work; it counts steps so that the thread group has something to run. With
// two steps per task, the first Step returns true and the second false.
class SolveTask final : public ThreadTaskObject
{
public:
    bool Step(int) override
    {
        ++s_Counters.taskSteps;
        return --m_Remaining > 0;
    }

private:
    int m_Remaining = kSolveStepsPerTask;
};

// Computes the light once, then writes the system outputs, the probe coefficients and, last, runs
// one task per thread of the group. The update flags do not gate it: a system is filled again even
// when its inputs have not changed.
void Solve(UpdateWorker& worker)
{
    ++s_Counters.solves;
    float light[3];
    SolveLight(worker, light);
    for (auto& [guid, system] : worker.m_Systems)
    {
        int32_t w = 0, h = 0;
        // Without an output size there is nothing to fill, and the system keeps its update flags.
        if (!GetOutputSize(system->Core(), w, h))
            continue;
        float albedo[3], emission[3];
        SystemAlbedo(*system, albedo);
        SystemEmission(*system, emission);
        uint8_t irradiance[4] = {0, 0, 0, 255};
        // Albedo 0.5, light 2 and emission 0 give 1 / 5 = 0.2, stored as 51. Results above 5
        // saturate at 255.
        for (int c = 0; c < 3; ++c)
            irradiance[c] = ToByte((albedo[c] * light[c] + emission[c]) / 5.0f);
        const uint8_t directionality[4] = {128, 128, 255, 255};
        const uint8_t* texels[2] = {irradiance, directionality};
        // A system may have either output alone; the one with a null pointer is neither written
        // nor marked as updated.
        for (int i = 0; i < 2; ++i)
            if (uint8_t* out = static_cast<uint8_t*>(system->GetOutputPointer(i)))
            {
                FillOutput(out, system->GetOutputPitch(i), w, h, texels[i]);
                system->SetOutputUpdated(i, true);
            }
        // Committed after both outputs are written and marked, so one commit covers them together.
        system->CommitUpdatedOutputs();
        system->m_UpdateFlags = 0;
    }
    for (auto& [guid, probeSet] : worker.m_ProbeSets)
    {
        if (probeSet->m_Output == nullptr)
            continue;
        float environment[3] = {};
        // A temporary worker with the environment but no lights makes SolveLight return the
        // environment's mean alone, so the sent lights do not reach the probes.
        UpdateWorker lightless;
        lightless.m_Environment = worker.m_Environment;
        SolveLight(lightless, environment);
        for (int p = 0; p < probeSet->m_ProbeCount; ++p)
            for (int c = 0; c < 3; ++c)
            {
                // Four floats per channel, three channels per probe: green of probe 2 starts at 12
                // x 2 + 4 = 28.
                float* coefficients = probeSet->m_Output + 12 * p + 4 * c;
                coefficients[0] = environment[c];
                coefficients[1] = coefficients[2] = coefficients[3] = 0.0f;
            }
    }
    if (IThreadGroup* group = worker.m_ThreadGroup)
    {
        const int n = group->GetThreadCount();
        // Sized once, before the records take addresses into it; growing it later would leave
        // those pointers dangling. Tasks and records are locals, which relies on RunTasks
        // returning only when all tasks are done.
        std::vector<SolveTask> tasks(static_cast<size_t>(std::max(n, 0)));
        std::vector<ThreadTask> records;
        for (int i = 0; i < n; ++i)
            records.push_back(ThreadTask{&tasks[static_cast<size_t>(i)], nullptr, i});
        if (n > 0)
        {
            ++s_Counters.runTasksCalls;
            group->RunTasks(records.data());
        }
    }
}

// Undoes the placement new in CreateSystem. The destructor is virtual, so a derived system cleans
// up its own part before the memory goes back to the kit allocator.
void DestroySystem(BaseSystem* system)
{
    if (system == nullptr)
        return;
    system->~BaseSystem();
    Geo::GeoFree(system);
}

void DestroyProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return;
    probeSet->~BaseProbeSet();
    Geo::GeoFree(probeSet);
}

// The operations, as worker functions so both modes run them through the same path.
struct ObjectInfo
{
    // Must be stored from a BaseSystem or BaseProbeSet pointer, because the worker function casts
    // it straight back to that type.
    void* object;
};
// Also passed, with an unused GUID, by the solve and restart operations, which need no argument.
struct GuidInfo
{
    Geo::GeoGuid guid;
};
struct LightInfo
{
    Geo::GeoGuid guid;
    InputLight light;
};
struct PropertiesInfo
{
    UpdateManagerWorkerProperties properties;
};
struct EnvironmentInfo
{
    // Copying the command copies this pointer, not the floats. EnvironmentOnWorker deletes it, so
    // the command must run exactly once.
    std::vector<float>* buffer; // owned by the command until it ran
    int resolution;
};
struct FenceInfo
{
    Semaphore* done;
};

void AddSystemOnWorker(UpdateWorker& worker, const ObjectInfo& info)
{
    BaseSystem* system = static_cast<BaseSystem*>(info.object);
    BaseSystem*& slot = worker.m_Systems[system->m_Guid];
    // A second system with the same GUID replaces and destroys the first. Adding the same pointer
    // twice must not destroy it, hence the second test.
    if (slot != nullptr && slot != system)
        DestroySystem(slot);
    slot = system;
}

void AddProbeSetOnWorker(UpdateWorker& worker, const ObjectInfo& info)
{
    BaseProbeSet* probeSet = static_cast<BaseProbeSet*>(info.object);
    BaseProbeSet*& slot = worker.m_ProbeSets[probeSet->m_Guid];
    if (slot != nullptr && slot != probeSet)
        DestroyProbeSet(slot);
    slot = probeSet;
}

void RemoveSystemOnWorker(UpdateWorker& worker, const GuidInfo& info)
{
    auto found = worker.m_Systems.find(info.guid);
    // Removing an unknown GUID does nothing, so repeated removals are harmless.
    if (found == worker.m_Systems.end())
        return;
    // Destroyed before the erase, while the iterator still gives the pointer; the map itself does
    // not own what it points to.
    DestroySystem(found->second);
    worker.m_Systems.erase(found);
}

void RemoveProbeSetOnWorker(UpdateWorker& worker, const GuidInfo& info)
{
    auto found = worker.m_ProbeSets.find(info.guid);
    if (found == worker.m_ProbeSets.end())
        return;
    DestroyProbeSet(found->second);
    worker.m_ProbeSets.erase(found);
}

void RemoveLightOnWorker(UpdateWorker& worker, const GuidInfo& info) { worker.m_Lights.erase(info.guid); }
void UpdateLightOnWorker(UpdateWorker& worker, const LightInfo& info) { worker.m_Lights[info.guid] = info.light; }
void PropertiesOnWorker(UpdateWorker& worker, const PropertiesInfo& info) { worker.m_Properties = info.properties; }
// Counted when the command runs, so in threaded mode the counter can lag behind the call.
void RestartOnWorker(UpdateWorker&, const GuidInfo&) { ++s_Counters.restarts; }
void SolveOnWorker(UpdateWorker& worker, const GuidInfo&)
{
    // Read when the command runs, not when Update posts it.
    if (s_Switches.solve)
        Solve(worker);
}
void EnvironmentOnWorker(UpdateWorker& worker, const EnvironmentInfo& info)
{
    if (info.buffer == nullptr)
        worker.m_Environment.clear();
    else
        worker.m_Environment.swap(*info.buffer);
    // An empty buffer, as posted for a null source or a resolution of 0 or less, counts as a
    // clear, whatever resolution came with it.
    worker.m_EnvironmentResolution = worker.m_Environment.empty() ? 0 : info.resolution;
    // Raised for clears as well, so the cube map refresh notices each change by comparing
    // versions.
    ++worker.m_EnvironmentVersion;
    delete info.buffer;
}
void FenceOnWorker(UpdateWorker&, const FenceInfo& info) { info.done->Signal(); }

template <class Info>
void PostFunction(MultithreadCpuUpdateManager& manager, void (*function)(UpdateWorker&, const Info&), const Info& info)
{
    // The command is a temporary; Post copies it before returning, so nothing has to outlive this
    // call except what the info points to.
    manager.Post(WorkerFunctionParameterCommand<Info>(function, info));
}
} // namespace

// ---- the threaded queue ----

// A ring of fixed slots: the main thread writes at m_Head, the worker reads at m_Tail; each slot
// holds one command copied in place.
class CommandRing
{
public:
    static constexpr size_t kSlots = 1024;

    explicit CommandRing(UpdateWorker& worker) : m_Worker(worker)
    {
        m_Thread.SetName("EnlightenKit");
        // Started in the constructor body, when the storage, counters and semaphore already exist;
        // the thread uses them at once.
        m_Thread.Start(&Run, this);
    }
    ~CommandRing()
    {
        // Set before the signal, so the worker that wakes from it finds the flag after draining
        // and leaves its loop.
        m_Quit.store(true);
        m_Signal.Signal();
        m_Thread.StopAndJoin(true);
        // What never ran is destroyed unexecuted (only after a stop without a flush).
        while (m_Tail.load() != m_Head.load())
            Slot(m_Tail.fetch_add(1))->~Command();
    }

    void Push(const Command& command)
    {
        // The ring is only full when the worker is a whole ring behind: wait for one slot.
        while (m_Head.load() - m_Tail.load() >= kSlots)
            SleepSeconds(0.0005);
        const size_t head = m_Head.load();
        command.CopyTo(m_Storage + (head % kSlots) * kCommandSlotSize);
        // Published after the copy: the release store pairs with the worker's acquire load, so a
        // worker that sees the new head also sees the whole command.
        m_Head.store(head + 1, std::memory_order_release);
        m_Signal.Signal();
    }

private:
    Command* Slot(size_t index)
    {
        // Commands are constructed in raw bytes and slots are reused for other types, so launder
        // is needed to get a valid pointer to the object now there.
        return std::launder(reinterpret_cast<Command*>(m_Storage + (index % kSlots) * kCommandSlotSize));
    }

    static void* Run(void* self)
    {
        CommandRing& ring = *static_cast<CommandRing*>(self);
        for (;;)
        {
            ring.m_Signal.WaitForSignal();
            // One wake-up drains whatever is queued. The signals left over from those commands
            // then wake the thread to an empty ring, which falls through harmlessly.
            while (ring.m_Tail.load() != ring.m_Head.load(std::memory_order_acquire))
            {
                Command* command = ring.Slot(ring.m_Tail.load());
                command->Execute(ring.m_Worker);
                command->~Command();
                // Advanced only after the command has run and been destroyed; earlier, the
                // producer could overwrite the slot while it was in use.
                ring.m_Tail.fetch_add(1, std::memory_order_release);
            }
            // Tested after the drain, so commands visible to the worker run before it exits.
            if (ring.m_Quit.load())
                return nullptr;
        }
    }

    UpdateWorker& m_Worker;
    // 1024 slots of 256 bytes are 256 KiB held inside the object, so the ring is made with new and
    // not on a stack.
    alignas(16) uint8_t m_Storage[kSlots * kCommandSlotSize];
    std::atomic<size_t> m_Head{0};
    std::atomic<size_t> m_Tail{0};
    std::atomic<bool> m_Quit{false};
    Semaphore m_Signal;
    Thread m_Thread;
};

// ---- the update manager ----

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties), m_Threaded(s_Switches.threaded), m_Worker(new UpdateWorker)
{
    ++s_Counters.liveManagers;
    m_Worker->m_ThreadGroup = properties.m_ThreadGroup;
    if (m_Worker->m_ThreadGroup != nullptr)
    {
        m_Worker->m_ThreadGroup->Launch();
        m_Worker->m_Launched = true;
    }
    // Last, because the new thread works on m_Worker, which must have its thread group set and
    // launched by then.
    if (m_Threaded)
        m_Ring = new CommandRing(*m_Worker);
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // First, so that the worker thread has ended before its systems, probe sets and thread group
    // are taken apart here.
    Stop();
    if (m_EnvironmentCube != nullptr)
        m_EnvironmentCube->Release();
    for (auto& [guid, system] : m_Worker->m_Systems)
        DestroySystem(system);
    for (auto& [guid, probeSet] : m_Worker->m_ProbeSets)
        DestroyProbeSet(probeSet);
    if (IThreadGroup* group = m_Worker->m_ThreadGroup)
    {
        // Shutdown comes before Release, which gives up the manager's hold on the group.
        if (m_Worker->m_Launched)
            group->Shutdown();
        group->Release();
    }
    delete m_Worker;
    --s_Counters.liveManagers;
}

// The manager must have been built in kit memory by placement new, because it is freed with
// GeoFree. Nothing may touch it after this call.
void MultithreadCpuUpdateManager::Release()
{
    LogCall("Release");
    this->~MultithreadCpuUpdateManager();
    Geo::GeoFree(this);
}

void MultithreadCpuUpdateManager::Post(const Command& command)
{
    // After Stop the ring is null, so a manager made in threaded mode runs later commands directly
    // on the caller's thread.
    if (m_Ring != nullptr)
        m_Ring->Push(command);
    else
    {
        // A copy, so both modes run (and destroy) the same object.
        alignas(16) uint8_t slot[kCommandSlotSize];
        Command* copy = command.CopyTo(slot);
        copy->Execute(*m_Worker);
        copy->~Command();
    }
}

void MultithreadCpuUpdateManager::Update()
{
    ++s_Counters.updates;
    // Queued behind the operations posted so far, so the solve sees all of them.
    PostFunction(*this, &SolveOnWorker, GuidInfo{});
    // The engine uploads the outputs right after the update: they must be complete.
    FlushCommands();
    RefreshEnvironmentCubeMap();
}

// Reads the worker's state directly, so it must be called only when no command is waiting or
// running; Update flushes first.
void MultithreadCpuUpdateManager::RefreshEnvironmentCubeMap()
{
    const UpdateWorker& worker = *m_Worker;
    const int r = worker.m_EnvironmentResolution;
    if (worker.m_Environment.empty() || r <= 0)
    {
        if (m_EnvironmentCube != nullptr)
            m_EnvironmentCube->Release();
        m_EnvironmentCube = nullptr;
        m_EnvironmentCubeVersion = worker.m_EnvironmentVersion;
        return;
    }
    if (worker.m_EnvironmentVersion == m_EnvironmentCubeVersion || m_Properties.m_TextureAllocator == nullptr)
        return;
    // Recorded before the cube map is asked for, so a refusal is not retried on each update with
    // the same environment.
    m_EnvironmentCubeVersion = worker.m_EnvironmentVersion;
    IGpuTextureUpdater* updater = m_EnvironmentCube != nullptr ? m_EnvironmentCube->GetUpdater() : nullptr;
    // The row pitch stands for the resolution: four bytes per texel, so a cube map of resolution
    // 16 has a pitch of 64.
    if (updater != nullptr && updater->GetRowPitch() != 4 * r)
    {
        m_EnvironmentCube->Release(); // another resolution: another cube map
        m_EnvironmentCube = nullptr;
        updater = nullptr;
    }
    if (m_EnvironmentCube == nullptr)
    {
        m_EnvironmentCube = m_Properties.m_TextureAllocator->CreateCubeMap(r, kEnvironmentCubeMapId);
        updater = m_EnvironmentCube != nullptr ? m_EnvironmentCube->GetUpdater() : nullptr;
        if (updater == nullptr)
            return; // refused (the allocator said so): asked again when the environment changes
    }
    const int pitch = updater->GetRowPitch();
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* rows = static_cast<uint8_t*>(updater->GetFaceData(face));
        if (rows == nullptr)
            continue;
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < r; ++x)
            {
                // Faces follow one another, rows within a face, four floats per texel. With r = 4,
                // face 1, row 0, column 2 starts at 4 x ((4 + 0) x 4 + 2) = 72.
                const float* texel = &worker.m_Environment[4 * ((static_cast<size_t>(face) * r + y) * r + x)];
                uint8_t* out = rows + static_cast<ptrdiff_t>(y) * pitch + 4 * x;
                for (int c = 0; c < 3; ++c)
                    out[c] = ToByte(texel[c]);
                out[3] = 255;
            }
    }
    updater->Commit();
}

// Virtual, so a derived manager can make systems that have real outputs. Such systems must also
// come from the kit allocator, since DestroySystem frees them there.
BaseSystem* MultithreadCpuUpdateManager::CreateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                                      const void* visibility, int variant)
{
    void* memory = Geo::GeoAlignedAlloc(sizeof(CpuSystem), 16, "CpuSystem");
    return memory != nullptr ? new (memory) CpuSystem(core, workspace, visibility, variant) : nullptr;
}

void MultithreadCpuUpdateManager::FlushCommands()
{
    if (CommandRing* ring = m_Ring)
    {
        Semaphore done;
        // The ring runs commands in order, so once the fence has signalled, everything pushed
        // before it has run. Without a ring there is nothing to wait for.
        ring->Push(WorkerFunctionParameterCommand<FenceInfo>(&FenceOnWorker, FenceInfo{&done}));
        done.WaitForSignal();
    }
}

void MultithreadCpuUpdateManager::Stop()
{
    CommandRing* ring = m_Ring;
    if (ring == nullptr)
        return;
    // Cleared first, so a second call returns early; the destructor depends on this when Stop was
    // already called.
    m_Ring = nullptr;
    Semaphore done;
    ring->Push(WorkerFunctionParameterCommand<FenceInfo>(&FenceOnWorker, FenceInfo{&done}));
    // Waiting before the delete makes sure queued commands run; the ring's destructor would only
    // destroy those left over.
    done.WaitForSignal();
    delete ring;
}

bool MultithreadCpuUpdateManager::IsBusy() const { return s_Switches.busy; }

BaseSystem* MultithreadCpuUpdateManager::CreateSystemObject(const RadSystemCore* core, const InputWorkspace* workspace,
                                                            const void* visibility, int variant)
{
    if (s_Switches.failCreateSystem || core == nullptr)
        return nullptr;
    return CreateSystem(core, workspace, visibility, variant);
}

// Destroys at once on the caller's thread, without the queue. It is for a system that AddSystem
// has not taken; one the worker holds goes through RemoveSystem.
void MultithreadCpuUpdateManager::ReleaseSystemObject(BaseSystem* system) { DestroySystem(system); }

BaseProbeSet* MultithreadCpuUpdateManager::CreateProbeSet(const RadProbeSetCore* core, void*, void*, int, float* output)
{
    if (s_Switches.failCreateProbeSet || core == nullptr)
        return nullptr;
    void* memory = Geo::GeoAlignedAlloc(sizeof(BaseProbeSet), 16, "BaseProbeSet");
    return memory != nullptr ? new (memory) BaseProbeSet(core, output) : nullptr;
}

void MultithreadCpuUpdateManager::ReleaseProbeSet(BaseProbeSet* probeSet) { DestroyProbeSet(probeSet); }

bool MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (s_Switches.failSetWorkerProperties || !(properties.m_Value7 > 0.0f))
        return false;
    LogCall("SetWorkerProperties " + std::to_string(properties.m_Mode));
    PostFunction(*this, &PropertiesOnWorker, PropertiesInfo{properties});
    // True means the properties were posted; in threaded mode the worker may not have stored them
    // yet.
    return true;
}

bool MultithreadCpuUpdateManager::AddSystem(BaseSystem* system)
{
    // On false nothing was posted or prepared, and the caller still owns the system.
    if (s_Switches.failAddSystem || system == nullptr)
        return false;
    LogCall("AddSystem " + GuidText(system->m_Guid));
    // Outputs are prepared here, on the caller's thread (preparing may make engine textures, which
    // belong to the main thread); the worker reads them only in a solve, after this is queued.
    system->PrepareOutput(0);
    system->PrepareOutput(1);
    system->m_OutputsPrepared = true;
    PostFunction(*this, &AddSystemOnWorker, ObjectInfo{system});
    return true;
}

bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (s_Switches.failAddProbeSet || probeSet == nullptr)
        return false;
    LogCall("AddProbeSet " + GuidText(probeSet->m_Guid));
    PostFunction(*this, &AddProbeSetOnWorker, ObjectInfo{probeSet});
    return true;
}

void MultithreadCpuUpdateManager::RemoveSystem(const Geo::GeoGuid& guid, int)
{
    // The system is destroyed when the command runs, so the caller must treat its pointer as gone
    // from here on. The second argument is not used.
    LogCall("RemoveSystem " + GuidText(guid));
    PostFunction(*this, &RemoveSystemOnWorker, GuidInfo{guid});
}

void MultithreadCpuUpdateManager::RemoveProbeSet(const Geo::GeoGuid& guid, int)
{
    LogCall("RemoveProbeSet " + GuidText(guid));
    PostFunction(*this, &RemoveProbeSetOnWorker, GuidInfo{guid});
}

void MultithreadCpuUpdateManager::RemoveLight(const Geo::GeoGuid& guid)
{
    LogCall("RemoveLight " + GuidText(guid));
    PostFunction(*this, &RemoveLightOnWorker, GuidInfo{guid});
}

void MultithreadCpuUpdateManager::UpdateLight(const Geo::GeoGuid& guid, const InputLight& light, int, int, int, int)
{
    LogCall("UpdateLight " + GuidText(guid));
    // The light is copied into the command, but its falloff table only as a pointer. The four
    // integers are not used.
    PostFunction(*this, &UpdateLightOnWorker, LightInfo{guid, light});
}

void MultithreadCpuUpdateManager::UpdateEnvironment(const Geo::GeoGuid& guid, int resolution, const float* buffer)
{
    LogCall("UpdateEnvironment " + GuidText(guid) + " " + std::to_string(resolution));
    std::vector<float>* copy = new std::vector<float>();
    // Copied on the caller's thread, so the source can be reused on return. Resolution 2 copies 6
    // x 2 x 2 x 4 = 96 floats. The cast comes first so that the product is computed in size_t.
    if (buffer != nullptr && resolution > 0)
        copy->assign(buffer, buffer + static_cast<size_t>(6) * resolution * resolution * 4);
    PostFunction(*this, &EnvironmentOnWorker, EnvironmentInfo{copy, resolution});
}

void MultithreadCpuUpdateManager::ClearEnvironment(const Geo::GeoGuid& guid)
{
    LogCall("ClearEnvironment " + GuidText(guid));
    // A null buffer makes EnvironmentOnWorker empty the environment. The GUID is only logged, as
    // the worker holds a single environment.
    PostFunction(*this, &EnvironmentOnWorker, EnvironmentInfo{nullptr, 0});
}

void MultithreadCpuUpdateManager::EnvironmentRefresh() { LogCall("EnvironmentRefresh"); }

void MultithreadCpuUpdateManager::Restart(int32_t argument)
{
    // The argument appears only in the log; the posted command just counts the restart.
    LogCall("Restart " + std::to_string(argument));
    PostFunction(*this, &RestartOnWorker, GuidInfo{});
}

// CopyTo constructs a command in its slot without checking the size, so a type over 256 bytes
// would overwrite the next slot. Give a new large parameter type its own assert here.
static_assert(sizeof(SetParameterCommand<BaseSystem, SystemAlbedoData>) <= kCommandSlotSize);
static_assert(sizeof(WorkerFunctionParameterCommand<LightInfo>) <= kCommandSlotSize);
} // namespace Enlighten
