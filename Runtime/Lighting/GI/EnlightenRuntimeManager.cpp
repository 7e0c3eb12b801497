// The GI runtime manager: module start and end, scene data loads, the set synchronisation with
// the kit, the per-frame update and the output atlases. The inputs (lights, environment, albedo)
// are in GIInputs.cpp, the debug views in GIDebugView.cpp.

#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Image/TextureFormat.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Platform/Platform.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <algorithm>
#include <cstring>

// Keeps the GI kit's systems and probe sets equal to the set the loaded scene asks for and carries
// the kit's results to textures and probe values. LoadGIData works out the required keys, fills
// the data store, synchronises the kit and then frees what is left over; Update, called through
// the player loop hook, feeds albedo, environment and lights in, runs the kit and uploads changed
// atlas textures. Two kinds of key run side by side: the store and the current maps use a data
// key, while the kit, m_Systems and the albedo queues use the kit GUID. m_DataKeys leads from GUID
// to data key, m_CurrentSystems and m_CurrentProbeSets the other way. Removal has a fixed order:
// out of the kit, flush, then free.
const Geo::GeoGuid EnlightenRuntimeManager::kEnvironmentGuid = {0, 8};

namespace
{
EnlightenRuntimeManager* s_Manager = nullptr;
Geo::AnsiAllocator* s_KitAllocator = nullptr;

Hash128 AllOnes()
{
    Hash128 hash;
    std::memset(hash.bytes, 0xFF, sizeof(hash.bytes));
    return hash;
}

// The result points into the current settings object, so callers fetch it again for each use
// instead of keeping it. Null when no settings object exists.
EnlightenSceneMapping* CurrentMapping()
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// The keys of `current` not required (removed) and the required keys not current (added), both in
// key order; false when there are none.
bool KeyDifference(const std::map<Hash128, Geo::GeoGuid, Hash128Order>& current, const SortedHashSet& requiredIn,
                   std::vector<Hash128>& removed, std::vector<Hash128>& added)
{
    SortedHashSet required = requiredIn;
    // With current {A, B} and required {B, C}, removed becomes {A} and added {C}. The keys are
    // collected first because the callers erase from and insert into `current` while they work
    // through the lists.
    for (const auto& [key, guid] : current)
        if (!required.Contains(key))
            removed.push_back(key);
    for (const Hash128& key : required)
        if (current.find(key) == current.end())
            added.push_back(key);
    return !removed.empty() || !added.empty();
}

void InitializeModuleHook(void*) { InitializeEnlightenModule(); }
// The cleanup argument is null because InitializeEnlightenModule registers CleanupEnlightenModule
// itself, on the beforeCleanupEngine event.
const StartupShutdownHook s_EnlightenModuleHook(&InitializeModuleHook, nullptr, 0);
} // namespace

// The product is truncated, then raised to at least 1. At 25 percent, 8 processors give 2 threads,
// 6 give 1 (from 1.5) and 2 give 1 (from 0.5); a setting of 150 counts as 100, so 8 processors
// give 8. Update compares this result with the running count each frame, so it must stay cheap and
// give the same answer for the same settings.
int ComputeWorkerThreadCount(int processorCount)
{
    const LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    const float usage = settings != nullptr ? static_cast<float>(settings->GetRuntimeCPUUsage()) : 25.0f;
    const float fraction = std::min(1.0f, std::max(0.0f, usage / 100.0f));
    const int n = std::min(static_cast<int>(static_cast<float>(processorCount) * fraction), processorCount);
    return n > 1 ? n : 1;
}

// ---- module ----

EnlightenRuntimeManager* GetEnlightenRuntimeManager() { return s_Manager; }
void SetEnlightenKitThreaded(bool threaded) { Enlighten::Switches().threaded = threaded; }
bool EnlightenKitThreaded() { return Enlighten::Switches().threaded; }
bool HasEnlightenRuntimeManager() { return s_Manager != nullptr; }

void EnlightenModuleFrameHook()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

// A second call returns at once. The allocator is installed before the manager is constructed, so
// it is in place before any kit object is made. The update manager itself is not made here but in
// RecreateUpdateManager.
void InitializeEnlightenModule()
{
    if (s_Manager != nullptr)
        return;
    s_KitAllocator = OLVEX_NEW(Geo::AnsiAllocator, kMemGI)(kMemGI);
    Geo::SetMemoryAllocator(s_KitAllocator);
    s_Manager = OLVEX_NEW(EnlightenRuntimeManager, kMemGI)();
    SetEnlightenInterface(s_Manager);
    EngineEventHooks::Instance().beforeCleanupEngine.Register(&CleanupEnlightenModule);
    GetPlayerLoopHookTable().hooks[kEnlightenHookSlot] = &EnlightenModuleFrameHook;
}

// Undoes the initialisation in reverse. The hook slot and the interface let go of the manager
// before it is deleted, and the kit's allocator outlives it because the manager's destructor still
// releases kit objects.
void CleanupEnlightenModule()
{
    if (s_Manager == nullptr)
        return;
    EngineEventHooks::Instance().beforeCleanupEngine.Unregister(&CleanupEnlightenModule);
    // The slot is cleared just when it still holds this module's function, so a hook installed
    // there later by other code is left alone.
    if (GetPlayerLoopHookTable().hooks[kEnlightenHookSlot] == &EnlightenModuleFrameHook)
        GetPlayerLoopHookTable().hooks[kEnlightenHookSlot] = nullptr;
    SetEnlightenInterface(nullptr);
    OLVEX_DELETE(s_Manager, kMemGI);
    s_Manager = nullptr;
    // The kit lets go of the allocator before the object is deleted, so it is not left with a
    // dangling pointer.
    Geo::SetMemoryAllocator(nullptr);
    OLVEX_DELETE(s_KitAllocator, kMemGI);
    s_KitAllocator = nullptr;
}

// ---- construction ----

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_RequiredSystems(), m_RequiredProbeSets(), m_ProcessorCount(PlatformProcessorCount())
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light-probe set must stop reading the buffer freed below.
    if (LightProbes* probes = GetCurrentLightProbes())
        if (probes->GetRealtimeProbeValues() == m_ProbeOutput.data() && !m_ProbeOutput.empty())
            probes->SetRealtimeProbeValues(nullptr, 0);
    // Empties the kit while the update manager still exists: the removals and flushes inside need
    // it, and the sync functions do nothing once the pointer is null.
    Shutdown();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->Stop();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // Systems that held atlas outputs are gone now: every record is free.
    ReleaseUnusedAtlases(true);
    Enlighten::ReleaseLightFalloffTable(m_FalloffTable);
    m_FalloffTable = nullptr;
}

// Leaves the update manager alive and empty, so a later LoadGIData can add systems to it without
// creating a new one. The destructor is what stops and releases it.
void EnlightenRuntimeManager::Shutdown()
{
    RemoveAll(true);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Update();
    m_AlbedoRequests.clear();
    m_AlbedoIssues.clear();
    // Runs after the systems have been removed, since their destruction lowers the use counts. A
    // record whose count is still above zero is kept and looked at again by Update or the
    // destructor.
    ReleaseUnusedAtlases(false);
    m_Lights.clear();
    m_LastEnvironmentKey = Hash128();
}

void EnlightenRuntimeManager::Flush()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

// The zero hash stands for an unknown GUID. AcquireSystemOutput depends on this lookup to find a
// system's data, so the entry has to exist before the system is handed to the kit.
Hash128 EnlightenRuntimeManager::DataKeyOf(const Geo::GeoGuid& guid) const
{
    auto found = m_DataKeys.find(guid);
    return found != m_DataKeys.end() ? found->second : Hash128();
}

// Keeps the list sorted and free of duplicates: adding 5 to {2, 5} changes nothing, adding 3 gives
// {2, 3, 5}. The binary search needs the list sorted on entry, so other code that fills such a
// list must keep the order, as the retry list in Update does.
void EnlightenRuntimeManager::AddRequest(std::vector<Hash128>& list, const Hash128& guid)
{
    auto at = std::lower_bound(list.begin(), list.end(), guid, Hash128Less);
    if (at == list.end() || !(*at == guid))
        list.insert(at, guid);
}

// ---- IEnlighten ----

void EnlightenRuntimeManager::SceneLoaded(int sceneHandle)
{
    SceneRecord* scene = GetSceneManager().FindScene(sceneHandle);
    if (scene == nullptr)
        return;
    const std::string& path = scene->path;
    // The data folder sits in a GI folder beside the scene and carries the scene's name without
    // extension: Levels/Town.scene leads to Levels/GI/Town.
    const std::string folder =
        JoinPath(JoinPath(DeleteLastPathComponent(path), "GI"), PathWithoutExtension(LastPathComponent(path)));
    LoadGIData(folder.c_str());
}

// Queues the renderer's system; the rendering happens in Update. Several renderers of one system
// make one request. The zero hash from the mapping means the renderer belongs to no system, and
// the result is then false.
bool EnlightenRuntimeManager::RequestAlbedoUpdate(InstanceID renderer)
{
    EnlightenSceneMapping* mapping = CurrentMapping();
    const Hash128 system = mapping != nullptr ? mapping->InputHashOfRenderer(renderer) : Hash128();
    if (system == Hash128())
        return false;
    AddRequest(m_AlbedoRequests, system);
    return true;
}

void EnlightenRuntimeManager::RequestAllAlbedoUpdates()
{
    for (const auto& [guid, system] : m_Systems)
        AddRequest(m_AlbedoRequests, ToHash(guid));
}

// A null or empty path reads nothing from disk, but the rest still runs: the kit is synchronised
// with the keys now required, using the data already in the store.
void EnlightenRuntimeManager::LoadGIData(const char* path)
{
    const std::string folder = path != nullptr ? path : "";
    LightProbes* probes = GetCurrentLightProbes();

    SortedHashSet requiredSystems;
    if (EnlightenSceneMapping* mapping = CurrentMapping())
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            requiredSystems.Add(system.radiositySystemHash);
    SortedHashSet requiredProbeSets;
    if (probes != nullptr)
    {
        for (const LightProbeSetRecord& record : probes->GetProbeSetRecords())
            requiredProbeSets.Add(record.hash);
        // Done before the synchronisation below, in which AddProbeSet asks the light probes for
        // the offset of each set.
        probes->RebuildProbeSetIndexMap();
    }

    if (!folder.empty())
    {
        // Data already in the store is not read again. A system that fails to load is reported and
        // skipped by SyncSystems, and since it does not enter m_CurrentSystems, the next load
        // tries it again.
        for (const Hash128& key : requiredSystems)
            if (m_DataStore.FindSystemData(key) == nullptr && !m_DataStore.LoadSystemParts(folder, key))
                OLVEX_ERROR("Failed loading system data for hash: 0x%s", Hash128ToString(key).c_str());
        for (const Hash128& key : requiredProbeSets)
            if (m_DataStore.FindProbeSetCore(key) == nullptr)
                m_DataStore.LoadProbeSet(folder, key);
    }
    m_DataStore.CommitLoaded();

    // What is no longer required leaves the kit (removed, then flushed) before the store frees
    // its data: the kit's worker may still read it until then.
    m_RequiredSystems = requiredSystems;
    m_RequiredProbeSets = requiredProbeSets;
    const size_t probeCount = probes != nullptr ? static_cast<size_t>(probes->GetProbeCount()) : 0;
    if (m_UpdateManager != nullptr)
    {
        SyncSystems(requiredSystems, true);
        SyncProbeSets(requiredProbeSets, true);
    }
    // The synchronisation freed the data of keys it took out of the kit. This pass covers data the
    // kit did not hold, such as that of a system whose add failed.
    m_DataStore.DropUnwantedSystems(requiredSystems);
    m_DataStore.DropUnwantedProbeSets(requiredProbeSets);

    // The probe sets that stay write at addresses inside the buffer: they leave the kit before it
    // moves and come back at their new places.
    if (probeCount != m_ProbeOutput.size())
        ResizeProbeOutput(probeCount);

    // The kit starts with the first scene that brings GI data; scenes without any leave it off.
    if (m_UpdateManager == nullptr && (requiredSystems.size() > 0 || requiredProbeSets.size() > 0))
        RecreateUpdateManager();
    else
        AddRequiredData();

    // The buffer may have a new address after the resize, so the light probes are given the
    // pointer again; an empty buffer is passed as null with count 0. The destructor compares
    // against this same pointer to decide whether to withdraw it.
    if (probes != nullptr)
        probes->SetRealtimeProbeValues(m_ProbeOutput.empty() ? nullptr : m_ProbeOutput.data(),
                                       static_cast<int>(m_ProbeOutput.size()));
    m_LastEnvironmentKey = AllOnes();
    PublishRealtimeLightmaps();
}

// All values go back to their defaults, and the probe sets are out of the kit afterwards. The
// caller must synchronise again, as LoadGIData does through RecreateUpdateManager or
// AddRequiredData.
void EnlightenRuntimeManager::ResizeProbeOutput(size_t count)
{
    RemoveProbeSetsFromKit();
    m_ProbeOutput.assign(count, RealtimeProbeValue{});
}

// Takes the probe sets out of the kit but keeps their data in the store. Clearing
// m_CurrentProbeSets makes the next synchronisation see them as new and add them again without
// reading files. The final flush has to finish before the caller touches m_ProbeOutput, which the
// kit writes to.
void EnlightenRuntimeManager::RemoveProbeSetsFromKit()
{
    if (m_UpdateManager == nullptr || m_ProbeSets.empty())
        return;
    for (const auto& [guid, probeSet] : m_ProbeSets)
    {
        m_UpdateManager->RemoveProbeSet(guid, 0);
        m_DataKeys.erase(guid);
    }
    m_ProbeSets.clear();
    m_CurrentProbeSets.clear();
    m_UpdateManager->Restart(-1);
    Flush();
}

// ---- synchronisation ----

void EnlightenRuntimeManager::AddRequiredData()
{
    // Works from the keys the store holds rather than from the required sets, so a new manager can
    // be filled without disk access and keys that failed to load are not tried. Nothing is freed
    // here.
    SyncSystems(m_DataStore.LoadedSystems(), false);
    SyncProbeSets(m_DataStore.LoadedProbeSets(), false);
}

// Brings the kit to exactly the required keys as far as their data allows; a system that cannot be
// added is left out and the others go on. Removals come before additions so that a GUID given up
// by an old key can be taken by a new one in the same call.
void EnlightenRuntimeManager::SyncSystems(const SortedHashSet& requiredIn, bool unload)
{
    if (m_UpdateManager == nullptr)
        return;
    std::vector<Hash128> removed, added;
    if (!KeyDifference(m_CurrentSystems, requiredIn, removed, added))
        return;

    for (const Hash128& key : removed)
    {
        // Copied by value, because the map entry it comes from is erased at the end of this pass.
        const Geo::GeoGuid guid = m_CurrentSystems[key];
        m_UpdateManager->RemoveSystem(guid, 0);
        m_DataKeys.erase(guid);
        m_Systems.erase(guid);
        m_CurrentSystems.erase(key);
    }
    for (const Hash128& key : added)
    {
        GISystemData* data = m_DataStore.FindSystemData(key);
        if (data == nullptr || data->systemCore == nullptr)
            continue;
        // The GUID comes from the data itself, not from the key, so two different keys can carry
        // the same one. The second is refused, since m_Systems and m_DataKeys hold one entry per
        // GUID.
        const Geo::GeoGuid guid = Enlighten::SystemGuid(*data->systemCore);
        if (m_Systems.count(guid) != 0)
        {
            OLVEX_ERROR("Error adding system: GUID %s is already in use.", Enlighten::GuidText(guid).c_str());
            continue;
        }
        Enlighten::BaseSystem* system =
            m_UpdateManager->CreateSystemObject(data->systemCore, data->inputWorkspace, data->visibilityData, 1);
        if (system == nullptr)
        {
            OLVEX_ERROR("Error adding system: Failed to allocate system.");
            continue;
        }
        // Known before the add: the kit prepares the system's outputs as it takes it.
        m_DataKeys[guid] = key;
        // When the add fails the system object still belongs to this code and must be released,
        // and the early key entry is taken back. After a successful add m_Systems keeps the
        // pointer for lookup.
        if (!m_UpdateManager->AddSystem(system))
        {
            m_DataKeys.erase(guid);
            m_UpdateManager->ReleaseSystemObject(system);
            OLVEX_ERROR("Error adding system: Failed to add system to manager.");
            continue;
        }
        PostSetSystemParameter(*m_UpdateManager, guid, kEnvironmentGuid);
        m_CurrentSystems[key] = guid;
        m_Systems.emplace(guid, system);
        m_DataKeys[guid] = key;
        // A new system starts with no albedo from this manager, so it is queued for the next
        // Update. The queue holds the GUID's bytes, not the data key.
        AddRequest(m_AlbedoRequests, ToHash(guid));
    }
    m_UpdateManager->Restart(-1);
    // Without unload the data stays in the store, which is what lets RecreateUpdateManager move
    // the same systems to a new manager.
    if (unload)
        for (const Hash128& key : removed)
        {
            Flush();
            m_DataStore.RemoveSystem(key);
        }
}

// Needs a live update manager, which SyncProbeSets has checked. False means the set stayed out and
// no map was changed, so the next synchronisation finds its key missing and tries again.
bool EnlightenRuntimeManager::AddProbeSet(const Hash128& key)
{
    Enlighten::RadProbeSetCore** core = m_DataStore.FindProbeSetCore(key);
    LightProbes* probes = GetCurrentLightProbes();
    if (core == nullptr || *core == nullptr || probes == nullptr)
        return false;
    const int32_t offset = probes->FindProbeSetOffset(key);
    const int count = Enlighten::GetNumberOfProbesInProbeSet(*core);
    // The whole range must lie inside the output buffer: offset 6 with 4 probes needs 10 entries
    // and is refused with 8. In LoadGIData the first synchronisation runs before the buffer is
    // resized, so a new set can be refused there and accepted by the later AddRequiredData.
    if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(std::max(count, 0)) > m_ProbeOutput.size())
        return false;
    const Geo::GeoGuid guid = Enlighten::ProbeSetGuid(**core);
    if (m_ProbeSets.count(guid) != 0)
    {
        OLVEX_ERROR("Error adding probe set: GUID %s is already in use.", Enlighten::GuidText(guid).c_str());
        return false;
    }
    Enlighten::BaseProbeSet* probeSet =
        m_UpdateManager->CreateProbeSet(*core, nullptr, nullptr, 4, m_ProbeOutput[static_cast<size_t>(offset)].l1);
    if (probeSet == nullptr)
    {
        OLVEX_ERROR("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    if (!m_UpdateManager->AddProbeSet(probeSet))
    {
        m_UpdateManager->ReleaseProbeSet(probeSet);
        OLVEX_ERROR("Error adding probe set: Failed to add probe set to manager.");
        return false;
    }
    PostSetProbeSetParameter(*m_UpdateManager, guid, kEnvironmentGuid);
    m_ProbeSets[guid] = probeSet;
    m_DataKeys[guid] = key;
    m_CurrentProbeSets[key] = guid;
    return true;
}

// Follows the same order as SyncSystems: remove, add, restart, and with unload flush before the
// store frees the data.
void EnlightenRuntimeManager::SyncProbeSets(const SortedHashSet& requiredIn, bool unload)
{
    if (m_UpdateManager == nullptr)
        return;
    std::vector<Hash128> removed, added;
    if (!KeyDifference(m_CurrentProbeSets, requiredIn, removed, added))
        return;
    for (const Hash128& key : removed)
    {
        const Geo::GeoGuid guid = m_CurrentProbeSets[key];
        m_UpdateManager->RemoveProbeSet(guid, 0);
        m_DataKeys.erase(guid);
        m_ProbeSets.erase(guid);
        m_CurrentProbeSets.erase(key);
    }
    for (const Hash128& key : added)
        AddProbeSet(key);
    m_UpdateManager->Restart(-1);
    if (unload)
        for (const Hash128& key : removed)
        {
            Flush();
            m_DataStore.RemoveProbeSet(key);
        }
}

// An empty required set turns every current key into a removed one. With unload false the data
// stays in the store for the next manager.
void EnlightenRuntimeManager::RemoveAll(bool unload)
{
    SortedHashSet none;
    SyncSystems(none, unload);
    SyncProbeSets(none, unload);
    if (unload)
    {
        // Data the kit never held (no manager yet, or a failed add) goes too.
        m_DataStore.DropUnwantedSystems(none);
        m_DataStore.DropUnwantedProbeSets(none);
    }
}

// Used for the first manager and again when the worker thread count changes. If creation fails,
// m_UpdateManager stays null, Update does nothing, and a later LoadGIData that requires data tries
// again.
void EnlightenRuntimeManager::RecreateUpdateManager()
{
    // Must come while the old manager exists. It also empties the current maps; were entries left
    // in them, AddRequiredData would find no difference and the new manager would stay empty.
    RemoveAll(false);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->Stop();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // These describe what the old manager was given. The new one has received no light or
    // environment yet.
    m_Lights.clear();
    m_LastEnvironmentKey = Hash128();

    m_WorkerThreadCount = ComputeWorkerThreadCount(m_ProcessorCount);
    Enlighten::UpdateManagerProperties properties;
    properties.m_TextureAllocator = &m_TextureAllocator;
    properties.m_ThreadGroup = CreateHLRTThreadGroup(m_WorkerThreadCount);
    m_UpdateManager = CreateHLRTManager(properties);
    if (m_UpdateManager == nullptr)
    {
        // With no manager made, the thread group is still held here and has to be released.
        properties.m_ThreadGroup->Release();
        return;
    }
    // Forced, because m_WorkerProperties still holds the values sent to the old manager; an
    // unforced call would find them equal and send nothing.
    ApplyGISettings(true);
    AddRequiredData();
}

// Sends the worker properties and restarts the solve when a value differs from the last one sent,
// or when forced. Without a settings object all three scales are 1.
void EnlightenRuntimeManager::ApplyGISettings(bool force)
{
    if (m_UpdateManager == nullptr)
        return;
    const LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    const GISettings& gi = GetGISettings();
    const float bounce = settings != nullptr ? gi.m_BounceScale : 1.0f;
    const float indirect = settings != nullptr ? gi.m_IndirectOutputScale : 1.0f;
    const float coherence = settings != nullptr ? gi.m_TemporalCoherenceThreshold : 1.0f;
    Enlighten::UpdateManagerWorkerProperties& p = m_WorkerProperties;
    // Exact float comparison works here because the stored values are plain copies of the
    // settings, with no arithmetic in between.
    if (!force && p.m_BounceScale == bounce && p.m_IndirectOutputScale == indirect &&
        p.m_TemporalCoherenceThreshold == coherence && p.m_Bytes[5] == 0 && p.m_Mode == 2)
        return;
    p.m_BounceScale = bounce;
    p.m_IndirectOutputScale = indirect;
    p.m_TemporalCoherenceThreshold = coherence;
    p.m_Mode = 2;
    p.m_Value6 = 0.2f;
    p.m_Bytes[0] = 0;
    p.m_Bytes[5] = 0;
    m_UpdateManager->SetWorkerProperties(p);
    m_UpdateManager->Restart(-1);
}

// ---- the frame ----

void EnlightenRuntimeManager::Update()
{
    if (!GetGISettings().m_EnableRealtimeLightmaps || m_UpdateManager == nullptr)
        return;
    // A change of the CPU usage setting takes effect here, by rebuilding the manager with the new
    // thread count.
    if (m_WorkerThreadCount != ComputeWorkerThreadCount(m_ProcessorCount))
        RecreateUpdateManager();
    // The pointer is tested again because the rebuild above can fail. While the kit is busy the
    // whole frame is skipped; queued requests and dirty flags wait for a later one.
    if (m_UpdateManager == nullptr || m_UpdateManager->IsBusy())
        return;

    // A request whose rendering failed stays for the next frame. Without a device that renders,
    // nothing is tried (each attempt would only report the missing device).
    if (!m_AlbedoRequests.empty() && HasGfxDevice() && CurrentGfxDevice().GetRendererKind() != 4)
    {
        std::vector<Hash128> pending;
        for (const Hash128& guid : m_AlbedoRequests)
        {
            // Three outcomes: a rendered system moves to the issue list, a failed one still in the
            // kit is kept for retry, and a failed one no longer in m_Systems is dropped, so
            // requests for removed systems do not pile up.
            if (RegenerateSystemAlbedo(ToGuid(guid), !GetGISettings().m_EnableBakedLightmaps))
                AddRequest(m_AlbedoIssues, guid);
            else if (m_Systems.count(ToGuid(guid)) != 0)
                pending.push_back(guid);
        }
        m_AlbedoRequests.swap(pending);
    }

    UpdateEnvironment();
    UpdateLights();
    ApplyGISettings(false);

    // A system whose update cannot be issued is reported and leaves the list with the others.
    for (const Hash128& guid : m_AlbedoIssues)
        if (!IssueAlbedoUpdate(ToGuid(guid)))
            OLVEX_ERROR("Failed to issue albedo update.");
    if (!m_AlbedoIssues.empty())
    {
        // Counts batches, not systems: three systems issued in one frame raise it by 1.
        ++m_AlbedoUpdateCount;
        m_AlbedoIssues.clear();
    }

    m_UpdateManager->Update();
    ++m_UpdateCounter;

    bool uploaded = false;
    for (auto& [hash, record] : m_AtlasTextures)
        for (int i = 0; i < 3; ++i)
        {
            if (!record->dirty[i])
                continue;
            // Cleared before the texture is looked up, so a flag whose texture no longer exists is
            // not checked again each frame.
            record->dirty[i] = 0;
            PPtr<Texture2D> texture;
            texture.SetInstanceID(record->textureIDs[i]);
            if (Texture2D* resolved = record->textureIDs[i] != 0 ? static_cast<Texture2D*>(texture) : nullptr)
            {
                resolved->UploadTexture(false);
                uploaded = true;
            }
        }
    if (uploaded)
        ++m_OutputTextureUpdateCount;
    ReleaseUnusedAtlases(false);
    // Outputs acquired during this update made atlas textures the loops have not been given yet.
    if (m_PublishPending)
    {
        m_PublishPending = false;
        PublishRealtimeLightmaps();
    }
}

// With all set, the use count is not tested here and ReleaseAtlasTextures alone decides. The
// iterator moves on either by increment or through erase, so a deleted record's entry is not
// touched again.
void EnlightenRuntimeManager::ReleaseUnusedAtlases(bool all)
{
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        GIAtlasTextures* record = it->second;
        if (record->useCount.load() > 0 && !all)
        {
            ++it;
            continue;
        }
        // A record still in use stays (its systems point at it) until its count reaches zero.
        if (!ReleaseAtlasTextures(*record))
        {
            ++it;
            continue;
        }
        OLVEX_DELETE(record, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
}

// ---- outputs ----

void* EnlightenRuntimeManager::AcquireSystemOutput(const Geo::GeoGuid& guid, int outputIndex, AtlasedSystem& owner,
                                                   int& pitch)
{
    // Set first so that each early null return leaves the pitch at 0.
    pitch = 0;
    // Output 1 uses slot 1; every other index falls to slot 0.
    const int slot = outputIndex == 1 ? 1 : 0;
    EnlightenSceneMapping* mapping = CurrentMapping();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->SystemByInputHash(ToHash(guid)) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = system != nullptr ? mapping->AtlasOfSystem(*system) : nullptr;
    if (atlas == nullptr)
        return nullptr;
    int32_t outW = 0, outH = 0;
    // The mapping above is searched by the GUID's bytes, the store by the data key, hence the
    // detour through m_DataKeys.
    GISystemData* data = m_DataStore.FindSystemData(DataKeyOf(guid));
    if (data == nullptr || !Enlighten::GetOutputSize(data->systemCore, outW, outH))
        return nullptr;
    // Checked before anything is made: the kit writes a whole output rectangle from the pointer.
    if (!AtlasRectangleFits(atlas->atlasSize, system->atlasOffsetX, system->atlasOffsetY, outW, outH))
    {
        OLVEX_ERROR("GI output of system %s does not fit its atlas of %d at (%d, %d).",
                    Hash128ToString(system->inputSystemHash).c_str(), atlas->atlasSize, system->atlasOffsetX,
                    system->atlasOffsetY);
        return nullptr;
    }

    // All systems of one atlas share this record. A first use inserts a null entry, which is
    // filled at once. The record lives on the heap, so the pointer kept by its owners stays valid
    // when the map changes.
    GIAtlasTextures*& record = m_AtlasTextures[atlas->atlasHash];
    if (record == nullptr)
    {
        record = OLVEX_NEW(GIAtlasTextures, kMemGI)();
        record->useCount.store(0);
    }
    // Set even if no pointer is handed out in the end, because textures may already have been
    // created by then.
    m_PublishPending = true;

    auto resolve = [](int32_t id) -> Texture2D* {
        if (id == 0)
            return nullptr;
        PPtr<Texture2D> texture;
        texture.SetInstanceID(id);
        return static_cast<Texture2D*>(texture);
    };
    Texture2D* texture = resolve(record->textureIDs[slot]);
    // Also reached when the stored ID no longer resolves to a texture; a new one then replaces it.
    // Marking it dirty gets it uploaded by Update.
    if (texture == nullptr)
    {
        texture = CreateGIOutputTexture(atlas->atlasSize, atlas->atlasSize, 3, "Olvex GI SystemTex RGBM");
        record->textureIDs[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        record->dirty[slot] = 1;
    }
    // Slot 1 brings the directionality texture in slot 2 with it. That texture is shared by the
    // atlas, and each system copies its own normals into its own rectangle.
    if (slot == 1)
    {
        Texture2D* directionality = resolve(record->textureIDs[2]);
        if (directionality == nullptr)
            directionality =
                CreateGIOutputTexture(atlas->atlasSize, atlas->atlasSize, 4, "Olvex GI SystemTex Directionality");
        if (directionality != nullptr && data->normalTexture != nullptr)
        {
            const RadiosityNormalTexture& normal = *data->normalTexture;
            directionality->UnshareTextureData();
            SharedTextureData* store = directionality->GetPixelStore();
            uint8_t* target = store != nullptr ? AtlasRectangle(store->Data(), atlas->atlasSize, system->atlasOffsetX,
                                                                system->atlasOffsetY, normal.width, normal.height, 4)
                                               : nullptr;
            // Rows are copied one by one because the target is a window in a wider texture. For an
            // atlas 512 wide at 4 bytes per texel, a normal texture 32 wide copies 128 bytes per
            // row and steps 2048 bytes to the next.
            if (target == nullptr)
                OLVEX_ERROR("GI normal texture of %d x %d does not fit its atlas of %d at (%d, %d).", normal.width,
                            normal.height, atlas->atlasSize, system->atlasOffsetX, system->atlasOffsetY);
            else
                for (int y = 0; y < normal.height; ++y)
                    std::memcpy(target + static_cast<size_t>(y) * TextureRowBytes(atlas->atlasSize, kTexFormatRGBA32),
                                reinterpret_cast<const uint8_t*>(normal.data) + static_cast<size_t>(y) * normal.width * 4,
                                static_cast<size_t>(normal.width) * 4);
        }
        record->textureIDs[2] = directionality != nullptr ? directionality->GetInstanceID() : 0;
        record->dirty[2] = 1;
    }
    if (texture == nullptr)
        return nullptr;
    // Comes before the pixel store is fetched, so that the pointer handed to the kit is taken from
    // the store the texture has after unsharing.
    texture->UnshareTextureData();
    SharedTextureData* store = texture->GetPixelStore();
    uint8_t* pointer = store != nullptr ? AtlasRectangle(store->Data(), atlas->atlasSize, system->atlasOffsetX,
                                                         system->atlasOffsetY, outW, outH, 4)
                                        : nullptr;
    if (pointer == nullptr)
        return nullptr;
    // Counted only for an output handed out: the system's destruction gives back what it holds.
    record->useCount.fetch_add(1);
    owner.SetAtlasTextures(record);
    // The pitch is that of the whole atlas, not of the system's rectangle, so that stepping by it
    // stays in the same column.
    pitch = TextureRowBytes(atlas->atlasSize, kTexFormatRGBA32);
    return pointer;
}

// Goes from the data key to the GUID, to the system, to its atlas record. Null is a normal result
// for a system that has not acquired an output yet.
Texture2D* EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& radiositySystemHash, int textureIndex)
{
    auto current = m_CurrentSystems.find(radiositySystemHash);
    if (current == m_CurrentSystems.end() || textureIndex < 0 || textureIndex > 2)
        return nullptr;
    auto system = m_Systems.find(current->second);
    if (system == m_Systems.end())
        return nullptr;
    // The cast relies on the entries of m_Systems coming from the update manager's
    // CreateSystemObject as AtlasedSystem objects; a system of another type must not be put in
    // that map.
    GIAtlasTextures* record = static_cast<AtlasedSystem*>(system->second)->AtlasTextures();
    if (record == nullptr || record->textureIDs[textureIndex] == 0)
        return nullptr;
    PPtr<Texture2D> texture;
    texture.SetInstanceID(record->textureIDs[textureIndex]);
    return static_cast<Texture2D*>(texture);
}

void EnlightenRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<RealtimeLightmapTextureIDs> records;
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        // An atlas without a valid first system still gets a record, so positions match the
        // mapping's atlas list: with three atlases and a bad second one, the third stays at index
        // 2.
        if (atlas.firstSystemId < 0 || static_cast<size_t>(atlas.firstSystemId) >= mapping.m_Systems.size())
        {
            records.push_back(RealtimeLightmapTextureIDs{TextureIDOrBlack(nullptr), TextureIDOrBlack(nullptr),
                                                         TextureIDOrBlack(nullptr)});
            continue;
        }
        const EnlightenSystemInformation& system = mapping.m_Systems[static_cast<size_t>(atlas.firstSystemId)];
        // The systems of an atlas share one record, so the first system is asked on behalf of all.
        // Slots 1 and 2 may be empty when output 1 was not acquired, so just a missing slot 0 is
        // reported.
        Texture2D* t0 = GetSystemOutputTexture(system.radiositySystemHash, 0);
        Texture2D* t1 = GetSystemOutputTexture(system.radiositySystemHash, 1);
        Texture2D* t2 = GetSystemOutputTexture(system.radiositySystemHash, 2);
        if (t0 == nullptr)
            OLVEX_WARNING("GI output for inputsystem: %s (%s) is missing.", Hash128ToString(system.inputSystemHash).c_str(),
                          Hash128ToString(system.radiositySystemHash).c_str());
        records.push_back(RealtimeLightmapTextureIDs{TextureIDOrBlack(t0), TextureIDOrBlack(t1), TextureIDOrBlack(t2)});
    }
    settings->SetRealtimeLightmapTextureIDs(records.data(), static_cast<int>(records.size()));
}
