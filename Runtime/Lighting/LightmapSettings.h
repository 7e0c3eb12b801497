#pragma once
// LightmapSettings (class 157, a level manager in slot 23): what a scene brings for baked and
// real-time global illumination: its baked lightmaps, the lightmaps mode, the GI settings, its
// light-probe set and the GI scene mapping (EnlightenSceneMapping). It keeps the flat table of
// lightmap texture ids the render loops bind per object (LightmapBindings, RenderLoop.h), merges
// an additively loaded scene's settings into the current ones (renumbering the loaded renderers'
// lightmap indices) and removes a scene's lightmaps and GI systems when it is unloaded
// (renumbering the renderers that remain).
//
// Renderer lightmap indices (m_LightmapIndex into the lightmaps, m_LightmapIndexDynamic into the
// atlases): 0xFFFE and 0xFFFF are reserved and never renumbered; 0xFFFF is none. At most 65,533
// lightmaps exist at once.
// Threads: main thread only.
// Failures: "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. " (error;
// nothing appended, the loaded renderers lose their lightmaps); "The loaded level has a
// different lightmaps mode than the current one. Current: %d. Loaded: %d. Will use: %d."
// (warning; the merge goes on). Unresolvable lightmaps bind the built-in black texture.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Environment/EnlightenSceneMapping.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstdint>
#include <vector>

class AwakeAfterLoadQueue;
class Texture2D;
class LightProbes;
class SphericalHarmonicsL2;

// Light-probe sets are not among this build's classes: the reference is kept and stored only.
struct StoredLightProbesReference
{
    static constexpr const char* kStoredClassName = "LightProbes";
};

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// 0xFFFD: 0xFFFE and 0xFFFF are reserved.
constexpr int kMaxLightmaps = 65533;

class LightmapSettings : public LevelGameManager
{
public:
    static constexpr int kClassID = kClassID_LightmapSettings;
    static constexpr int kSlot = 23;
    LightmapSettings(int memoryLabel, ObjectCreationMode mode);
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "LightmapSettings"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;
    // Rebuilds the lightmap texture-id table.
    void AwakeAfterLoad(int awakeMode) override;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettingsForWriting() { return m_GISettings; }
    // The first lightmap's decode values (its usage, with its colour space in a linear project),
    // else those of kind 0.
    Vector4f GetLightmapDecodeValues() const;
    // (5, 1, 0, 0) in a linear colour space, (5, 0.45454547, 0, 0) in a gamma one.
    Vector4f GetRealtimeLightmapDecodeValues() const;
    // Replaces the real-time table with a copy of the records.
    void SetRealtimeLightmapTextureIDs(const RealtimeLightmapTextureIDs* records, int count);
    // What the render loops bind (the tables of this settings object).
    const LightmapBindings& GetBindings();
    // The record the loops take for a static index: the table's, or the default past it.
    const LightmapTextureIDs& LightmapRecord(uint16_t staticIndex) const;

    // Scene callbacks (registered by a start-up hook).
    static void OnSceneLoaded(int32_t sceneHandle, AwakeAfterLoadQueue& loaded, int loadMode);
    static void OnSceneUnloaded(int32_t sceneHandle);
    // The additive merge of a loaded scene's settings into these.
    void MergeLoadedScene(int32_t sceneHandle, const AwakeAfterLoadQueue& loaded);
    // Appends a loaded scene's lightmaps (nothing for none); false, reported and nothing changed
    // past the limit.
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Removes a scene's lightmaps; the shift of the later lightmap indices.
    IndexShift RemoveSceneLightmaps(int32_t sceneHandle);
    // The first-scene ranges: one per list over all of its entries.
    void ResetSceneRanges(int32_t sceneHandle);

    dynamic_array<LightmapData>& GetLightmaps() { return m_Lightmaps; }
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    const dynamic_array<SceneIndexRange>& GetLightmapRanges() const { return m_LightmapRanges; }
    const std::vector<LightmapTextureIDs>& GetLightmapTextureIDs() const { return m_LightmapTextureIDs; }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    InstanceID GetLightProbes() const { return m_LightProbes.GetInstanceID(); }
    void SetLightProbes(InstanceID probes) { m_LightProbes.SetInstanceID(probes); }
    // The probe set in memory (not owned), or null; its maker keeps it alive while it is set.
    LightProbes* GetLightProbeSet() const { return m_LightProbeSet; }
    void SetLightProbeSet(LightProbes* probes) { m_LightProbeSet = probes; }
    bool HasLightProbePositions() const;
    bool HasLightProbeTetrahedra() const;
    // The set's blend and single probe, its real-time part scaled by the indirect output scale;
    // a zero SH (and hint -1) without a set.
    void InterpolateLightProbe(const Vector3f& position, int& hint, SphericalHarmonicsL2& sh) const;
    void GetLightProbeCoefficients(int probeIndex, SphericalHarmonicsL2& sh) const;
    int GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int percent) { m_RuntimeCPUUsage = percent; }

private:
    void RebuildLightmapTextureIDs();
    // What data older than version 5 changes after its fields are read.
    void UpgradeFields(bool atMost3, bool atMost1);

    std::vector<LightmapTextureIDs> m_LightmapTextureIDs;
    std::vector<RealtimeLightmapTextureIDs> m_RealtimeLightmapTextureIDs;
    LightmapBindings m_Bindings;
    PPtr<StoredLightProbesReference> m_LightProbes;
    LightProbes* m_LightProbeSet = nullptr;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneIndexRange> m_LightmapRanges;
    int32_t m_LightmapsMode = 1;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage = 25;
};

// The manager of slot 23, or null.
LightmapSettings* LightmapSettingsInstanceOrNull();
class Texture;
// The texture's device id, or the built-in black texture's for none.
int32_t TextureIDOrBlack(const Texture* texture);
// The GI settings of the manager of slot 23; without a manager, a record of the defaults (the GI
// glue reads it at any time, and a scene may be missing its manager).
const GISettings& GetGISettings();

// The class's factory, its scene callbacks and the render loops' lightmap queries.
void PublishLightmapSettingsClass();

// ---------------------------------------------------------------- stored form

template <class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        // Version 1 had a switch for dynamic environment lighting (on unless stored off).
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0u : 1u;
        }
    }
}

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if constexpr (requires { transfer.IsStoredVersionAtMost(3); })
        UpgradeFields(transfer.IsStoredVersionAtMost(3), transfer.IsStoredVersionAtMost(1));
}
