/*
 * Supplies the built-in quality levels, clamps loaded ones into range, chooses the current level
 * and pushes it to the texture and LOD code. On load, AwakeAfterLoad lets a stored preference
 * replace the serialized level index and then calls ApplySettings. Publishing the class also
 * installs a scene-activation hook that applies the current level again. Throughout,
 * m_CurrentQuality has to be a valid index into m_QualitySettings, so both the consistency check
 * and the load step clamp it.
 */
#include "Runtime/Rendering/Environment/QualitySettings.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Scripting/LODGroupManager.h"

namespace
{
// Null until SetIntPreferenceSource is called; the serialized level index is then used as it is.
int (*s_IntPreference)(const char* key, int defaultValue) = nullptr;

constexpr const char* kQualityPreferenceKey = "OlvexGraphicsQuality";

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// 1, 2 or 4: into 1..4 first, then 3 becomes 2.
int32_t PowerOfTwoUpToFour(int32_t v)
{
    v = Clamp(v, 1, 4);
    return v == 3 ? 2 : v;
}

int32_t AntiAliasingSamples(int32_t v)
{
    // Rounds down to a supported sample count: 1 becomes 0 (off), 3 becomes 2, 6 becomes 4 and 16
    // becomes 8.
    if (v <= 1)
        return 0;
    if (v <= 3)
        return 2;
    if (v <= 7)
        return 4;
    return 8;
}
} // namespace

const char* const kDefaultQualityLevelNames[kDefaultQualityLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                          "Good",    "Beautiful", "Fantastic"};

// The index is not checked and must be 0 to 5. Fields without a column in the table keep the
// defaults of QualitySetting.
QualitySetting DefaultQualityLevel(int index)
{
    // Per level, the values that differ from "Fastest".
    struct Row
    {
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int32_t blendWeights, textureQuality, anisotropic, antiAliasing;
        bool softParticles, softVegetation, reflectionProbes, billboards;
        int32_t vSync;
        float lodBias;
        int32_t raycastBudget;
    };
    // Values are matched to Row by position, and rows to kDefaultQualityLevelNames by index, so a
    // new column needs a value at the same place in every row. Row 3, "Good", reads as 2 pixel
    // lights, shadows 2, shadow resolution 1, 2 cascades and a distance of 40.
    static const Row kRows[kDefaultQualityLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, false, false, 0, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096},
    };
    QualitySetting level;
    const Row& r = kRows[index];
    level.name = kDefaultQualityLevelNames[index];
    level.pixelLightCount = r.pixelLights;
    level.shadows = r.shadows;
    level.shadowResolution = r.shadowResolution;
    level.shadowCascades = r.cascades;
    level.shadowDistance = r.shadowDistance;
    level.blendWeights = r.blendWeights;
    level.textureQuality = r.textureQuality;
    level.anisotropicTextures = r.anisotropic;
    level.antiAliasing = r.antiAliasing;
    level.softParticles = r.softParticles;
    level.softVegetation = r.softVegetation;
    level.realtimeReflectionProbes = r.reflectionProbes;
    level.billboardsFaceCameraPosition = r.billboards;
    level.vSyncCount = r.vSync;
    level.lodBias = r.lodBias;
    level.particleRaycastBudget = r.raycastBudget;
    return level;
}

OLVEX_IMPLEMENT_SERIALIZE(QualitySettings)

void QualitySettings::ResetToDefaults()
{
    m_QualitySettings.clear();
    for (int i = 0; i < kDefaultQualityLevelCount; ++i)
        m_QualitySettings.push_back(DefaultQualityLevel(i));
    // The last of the six levels, "Fantastic".
    m_CurrentQuality = 5;
}

void QualitySettings::CheckConsistency()
{
    // An empty list gets the single level "Good". This has to come first: with no levels the clamp
    // of m_CurrentQuality at the end would have an upper bound of -1 and answer -1.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(DefaultQualityLevel(3));
    for (QualitySetting& level : m_QualitySettings)
    {
        // Only negative counts are corrected; there is no upper limit.
        if (level.pixelLightCount < 0)
            level.pixelLightCount = 0;
        level.shadows = Clamp(level.shadows, 0, 2);
        level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = PowerOfTwoUpToFour(level.shadowCascades);
        level.antiAliasing = AntiAliasingSamples(level.antiAliasing);
        if (level.shadowDistance < 0.0f)
            level.shadowDistance = 0.0f;
        if (level.shadowNearPlaneOffset < 0.0f)
            level.shadowNearPlaneOffset = 0.0f;
        level.blendWeights = PowerOfTwoUpToFour(level.blendWeights);
        level.textureQuality = Clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 3);
        level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
        // Written as "not greater than 0" so that a NaN bias becomes 0 too.
        if (!(level.lodBias > 0.0f))
            level.lodBias = 0.0f;
        level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
    }
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::AwakeAfterLoad(int awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    // The serialized index is passed as the default value, and whatever the source answers
    // replaces it.
    const int saved =
        s_IntPreference != nullptr ? s_IntPreference(kQualityPreferenceKey, m_CurrentQuality) : m_CurrentQuality;
    // Limits the answer to the existing levels: 9 with six levels becomes 5. With an empty list
    // the upper bound is -1, so the result is -1 and the check below brings it back to 0.
    m_CurrentQuality = saved < 0 ? 0 : (saved < GetLevelCount() - 1 ? saved : GetLevelCount() - 1);
    if (m_CurrentQuality < 0)
        m_CurrentQuality = 0;
    ApplySettings();
}

void QualitySettings::ApplySettings()
{
    // An empty list has no current level to read; AwakeAfterLoad can get here in that state.
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    SetAnisotropicFilteringMode(level.anisotropicTextures, false);
    SetGlobalTextureMipLimit(level.textureQuality, true);
    // Without a LOD manager only the LOD values are skipped; the texture settings above have
    // already been applied.
    if (LODGroupManager* lod = LODGroupManagerInstance())
    {
        lod->SetLODBias(level.lodBias);
        // The player always counts as playing, so the stripped floor always applies.
        lod->SetMaximumLODLevel(level.maximumLODLevel, m_StrippedMaximumLODLevel);
    }
}

void QualitySettings::SetShadowDistance(float distance)
{
    // Changes the current level in memory only, with negative distances becoming 0. ApplySettings
    // is not needed because it does not push the shadow distance. The list must not be empty and
    // m_CurrentQuality must be in range, as neither is checked here.
    m_QualitySettings[m_CurrentQuality].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

QualitySettings* QualitySettingsInstance()
{
    return DynamicObjectCast<QualitySettings>(GetGameManagerAt(QualitySettings::kSlot));
}

// Install the source before the settings are loaded: it is read only in AwakeAfterLoad, so a later
// change has no effect until the next load.
void SetIntPreferenceSource(int (*source)(const char* key, int defaultValue)) { s_IntPreference = source; }

namespace
{
void ApplyCurrentQualitySettings()
{
    // The manager is looked up on every call instead of being remembered, so the hook does nothing
    // while there is none and never uses a stale pointer.
    if (QualitySettings* settings = QualitySettingsInstance())
        settings->ApplySettings();
}

void InitializeQualitySettingsClass() { GetSceneActivationHooks().applyQualitySettings = &ApplyCurrentQualitySettings; }
void CleanupQualitySettingsClass() { GetSceneActivationHooks().applyQualitySettings = nullptr; }
} // namespace

void PublishQualitySettingsClass()
{
    // The hook lives as long as the class registration, not the object: initialisation sets it and
    // clean-up sets it back to null.
    PublishClassCallbacks(kClassID_QualitySettings, &ProduceObject<QualitySettings>, sizeof(QualitySettings),
                          &InitializeQualitySettingsClass, nullptr, &CleanupQualitySettingsClass);
}
