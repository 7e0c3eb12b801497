#pragma once
// EnlightenRuntimeManager: the real-time GI runtime, the module object behind IEnlighten. It keeps
// the GI kit (Platform/Enlighten, through HLRTManager) in step with the loaded scenes: the
// systems and probe sets the scene mapping and the light-probe set require, their precomputed
// data in the GI data store, the inputs that change at run time (lights, environment, albedo) and
// the outputs (atlas textures published to the lightmap settings, probe values handed to the
// light-probe set).
//
// Owns: the data store, the update manager (made at the first GI data load, recreated when the
// worker thread count changes), the atlas records, the probe output buffer, the environment
// buffer and the light falloff table.
// Threads: main thread only; the kit solves on its own threads and reads the store, the probe
// output buffer and atlas memory, so nothing of those is freed or moved without a kit flush first.
// Failures: reported with their messages ("Failed loading system data for hash: 0x%s", "Error
// adding system: ...", "Error adding probe set: ...", "Failed to issue albedo update.", "GI
// output for inputsystem: %s (%s) is missing."); the failed piece is left out, the rest goes on.

#include "Runtime/Lighting/GI/GIDataStore.h"
#include "Runtime/Lighting/GI/GIOutputAtlases.h"
#include "Runtime/Lighting/GI/GITextures.h"
#include "Runtime/Lighting/GI/GIUpdateManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class HLRTManager;
class Light;
class Texture2D;

// A kit GUID and the Hash128 of the same 16 bytes.
inline Geo::GeoGuid ToGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid, hash.bytes, sizeof(guid));
    return guid;
}
inline Hash128 ToHash(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &guid, sizeof(guid));
    return hash;
}

// Worker threads for P processors: the runtime CPU usage percent (25 without settings), clamped to
// [0, 100], of P, at least 1.
int ComputeWorkerThreadCount(int processorCount);

// Sorted by key, one value per key: a light's instance id, a system's kit GUID.
template <class Value>
struct KeyedEntry
{
    Hash128 key;
    Value value;
};

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // ---- IEnlighten ----
    void SceneLoaded(int sceneHandle) override;
    void LoadGIData(const char* path) override;
    // Patches the renderer's emission texels in its system's emission buffer and queues the
    // system's albedo and emission for the kit; false without a system, data or texels for it.
    bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& color) override;

    bool RequestAlbedoUpdate(InstanceID renderer);
    void RequestAllAlbedoUpdates();

    // Once a frame (the GI hook of the player loop).
    void Update();
    // Everything out of the kit and the store; the atlases released.
    void Shutdown();

    // ---- outputs ----
    // A pointer into the atlas texture at the system's offset (and the atlas's row size), with one
    // use of the atlas record counted and the record given to the owner; null for none.
    void* AcquireSystemOutput(const Geo::GeoGuid& system, int outputIndex, AtlasedSystem& owner, int& pitch);
    Texture2D* GetSystemOutputTexture(const Hash128& radiositySystemHash, int textureIndex);
    void PublishRealtimeLightmaps();

    // ---- inputs ----
    void UpdateLights();
    void UpdateEnvironment();
    const float* GetLightFalloffTable();
    bool RegenerateSystemAlbedo(const Geo::GeoGuid& system, bool withoutBaked);
    bool IssueAlbedoUpdate(const Geo::GeoGuid& system);

    // ---- debug views ----
    Hash128 DebugTextureKey(const Hash128& system, int kind) const;
    bool GetDebugTextureSize(const Hash128& system, int kind, int& width, int& height);
    int CountInputPoints(const Hash128& system);
    Texture2D* CreateDebugTexture(const Hash128& system, int kind);

    // ---- state the tests and the debug views read ----
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    GIDataStore& GetDataStore() { return m_DataStore; }
    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    const std::map<Geo::GeoGuid, Enlighten::BaseSystem*>& Systems() const { return m_Systems; }
    const std::map<Geo::GeoGuid, Enlighten::BaseProbeSet*>& ProbeSets() const { return m_ProbeSets; }
    const std::map<Hash128, GIAtlasTextures*, Hash128Order>& AtlasTextures() const { return m_AtlasTextures; }
    const std::vector<RealtimeProbeValue>& ProbeOutput() const { return m_ProbeOutput; }
    const std::vector<float>& EnvironmentBuffer() const { return m_Environment; }
    const Hash128& LastEnvironmentKey() const { return m_LastEnvironmentKey; }
    int AlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    int OutputTextureUpdateCount() const { return m_OutputTextureUpdateCount; }
    uint64_t UpdateCounter() const { return m_UpdateCounter; }
    size_t LightCount() const { return m_Lights.size(); }
    // The processor count the thread count is computed from (read from the system at construction).
    void SetProcessorCount(int count) { m_ProcessorCount = count; }
    static const Geo::GeoGuid kEnvironmentGuid;

private:
    typedef std::vector<KeyedEntry<Geo::GeoGuid>> CurrentSet;

    void RecreateUpdateManager();
    void ApplyGISettings(bool force);
    void AddRequiredData();
    void SyncSystems(const SortedHashSet& required, bool unload);
    void SyncProbeSets(const SortedHashSet& required, bool unload);
    void RemoveAll(bool unload);
    void ResizeProbeOutput(size_t count);
    void RemoveProbeSetsFromKit();
    bool AddProbeSet(const Hash128& key);
    void AddRequest(std::vector<Hash128>& list, const Hash128& guid);
    void ReleaseUnusedAtlases(bool all);
    void Flush();
    Hash128 DataKeyOf(const Geo::GeoGuid& guid) const;

    std::vector<Hash128> m_AlbedoRequests;
    std::vector<Hash128> m_AlbedoIssues;
    int m_AlbedoUpdateCount = 0;
    int m_OutputTextureUpdateCount = 0;
    GIDataStore m_DataStore;
    int m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    OlvexGPUTextureAllocator m_TextureAllocator;
    std::map<Geo::GeoGuid, Hash128> m_DataKeys;
    std::map<Geo::GeoGuid, Enlighten::BaseSystem*> m_Systems;
    std::map<Hash128, GIAtlasTextures*, Hash128Order> m_AtlasTextures;
    std::map<Hash128, InstanceID, Hash128Order> m_Lights; // light state hash -> light
    std::vector<std::pair<Hash128, InstanceID>> m_LightScratch;
    std::map<Geo::GeoGuid, Enlighten::BaseProbeSet*> m_ProbeSets;
    std::vector<RealtimeProbeValue> m_ProbeOutput;
    std::map<Hash128, Geo::GeoGuid, Hash128Order> m_CurrentSystems;
    std::map<Hash128, Geo::GeoGuid, Hash128Order> m_CurrentProbeSets;
    // The required sets of the last load, kept for a recreated manager.
    SortedHashSet m_RequiredSystems;
    SortedHashSet m_RequiredProbeSets;
    Hash128 m_LastEnvironmentKey;
    int m_EnvironmentResolution = 8;
    std::vector<float> m_Environment;
    uint64_t m_UpdateCounter = 0;
    int m_ProcessorCount;
    Enlighten::LightFalloffTable* m_FalloffTable = nullptr;
    bool m_PublishPending = false;
};

EnlightenRuntimeManager* GetEnlightenRuntimeManager();
bool HasEnlightenRuntimeManager();
void InitializeEnlightenModule();
void CleanupEnlightenModule();
void EnlightenModuleFrameHook();
constexpr int kEnlightenHookSlot = 33;
// The kit runs its commands and solve on a thread of its own (true) or on the main thread; read
// when the kit is next created.
void SetEnlightenKitThreaded(bool threaded);
bool EnlightenKitThreaded();

// The light record of a light; false for an area light or one that does not bounce.
bool ConvertLightForGI(const Light& light, Enlighten::InputLight& record);
// The environment as 6 x r x r linear RGBA texels from the render settings; false when it cannot be
// captured now.
bool CaptureEnvironment(int resolution, float* buffer);
// Rewrites the emission texels the albedo workspace gives the renderer of `instanceHash` with
// the colour (gamma space, made linear); false without the record's albedo size, emission buffer,
// albedo workspace or texels of that renderer.
bool PatchRendererEmission(const Hash128& instanceHash, GISystemData* record, const ColorRGBA& color);
// 1 / (1 + 25x), faded to 0 from x = 0.64 to 1.
float LightAttenuationNormalized(float x);

// One renderer's debug view (albedo, emission, outputs or input lighting of its GI system): the
// selection, the texture shown and its key, the filter mode it is drawn with, and the automatic
// cycling through the scene's GI renderers (every cycleInterval seconds unless paused).
struct GIDebugView
{
    InstanceID selected = 0;
    int32_t kind = 3;
    Hash128 system;
    Hash128 textureKey;
    PPtr<Texture2D> texture;
    int32_t filterMode = 0;
    bool cycleAutomatically = false;
    bool paused = false;
    int32_t selectedIndex = 0;
    float cycleInterval = 2.0f;
    double nextCycleTime = 0.0;

    // Moves the selection along the scene mapping's renderers by step, wrapping.
    void SelectNext(int step);
    void RefreshTexture();
};
// The one record, made on first use (HasGIDebugView tells whether it was).
GIDebugView& GetGIDebugView();
