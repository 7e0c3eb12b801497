#pragma once
// QualitySettings: the global manager (slot 11) holding the named quality levels and the index of
// the current one. At start-up the current level comes from the player's saved preference
// "OlvexGraphicsQuality" when there is one, else from the data; it is then pushed into the
// texture and level-of-detail systems, and again after every scene load. Readers take the values
// of the current level when they need them; nothing is cached elsewhere.
//
// Threads: main thread. Failures: none; out-of-range stored values are clamped after load.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Math/Vector.h"

#include <string>
#include <vector>

// One quality level. A new one holds the values of "Fastest".
struct QualitySetting
{
    std::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 2.0f;
    float shadowCascade2Split = 0.33333334f;
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The six default levels, "Fastest" to "Fantastic".
constexpr int kDefaultQualityLevelCount = 6;
extern const char* const kDefaultQualityLevelNames[kDefaultQualityLevelCount];
QualitySetting DefaultQualityLevel(int index);

class QualitySettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_QualitySettings;
    static constexpr int kSlot = 11;
    QualitySettings(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "QualitySettings"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    // The saved preference picks the level, then ApplySettings.
    void AwakeAfterLoad(int awakeMode) override;
    // Anisotropy, the master texture limit and the LOD manager's bias and maximum level.
    void ApplySettings();

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return static_cast<int>(m_QualitySettings.size()); }
    const QualitySetting& GetLevel(int index) const { return m_QualitySettings[index]; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // A negative distance is stored as 0.
    void SetShadowDistance(float distance);
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }

    // Tests and tools build levels directly.
    std::vector<QualitySetting>& Levels() { return m_QualitySettings; }
    void SetCurrentIndex(int index) { m_CurrentQuality = index; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

private:
    template <class TransferFunction>
    void TransferOlderLayout(TransferFunction& transfer);

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

// The manager in slot 11, or null.
QualitySettings* QualitySettingsInstance();

// Its class callbacks; the initialise callback makes every scene load apply the current level.
void PublishQualitySettingsClass();

// Reads an integer preference (the default when the key is missing or holds another kind). The
// shell installs its preference store; without it every preference is missing.
void SetIntPreferenceSource(int (*source)(const char* key, int defaultValue));

// ---------------------------------------------------------------- stored form

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", 2048);
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount", 2048);
    transfer.Transfer(shadows, "shadows", 2048);
    transfer.Transfer(shadowResolution, "shadowResolution", 2048);
    transfer.Transfer(shadowProjection, "shadowProjection", 2048);
    transfer.Transfer(shadowCascades, "shadowCascades", 2048);
    transfer.Transfer(shadowDistance, "shadowDistance", 2048);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", 2048);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", 2048);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", 2048 | 0x200000);
    transfer.Transfer(blendWeights, "blendWeights", 2048);
    transfer.Transfer(textureQuality, "textureQuality", 2048);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 2048);
    transfer.Transfer(antiAliasing, "antiAliasing", 2048);
    transfer.Transfer(softParticles, "softParticles", 2048);
    transfer.Transfer(softVegetation, "softVegetation", 2049);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", 2048);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", 2048);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", 2048);
    // Levels of version 1 stored a vertical-sync switch instead of a count.
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            ConversionFunction* converter = nullptr;
            const int answer = transfer.BeginField("syncToVBL", "bool", &converter, false);
            if (answer != kFieldAbsent)
            {
                bool syncToVBL = false;
                if (answer > 0)
                    transfer.ReadStoredValue(syncToVBL);
                vSyncCount = syncToVBL ? 1 : 0;
                transfer.EndField();
            }
        }
    }
    transfer.Transfer(lodBias, "lodBias", 2048);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", 2048);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 2048);
    transfer.Align();
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(5);
    if constexpr (requires { transfer.IsStoredVersionAtMost(4); })
    {
        if (transfer.IsStoredVersionAtMost(4))
        {
            TransferOlderLayout(transfer);
            return;
        }
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 2048);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", 2048);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

// Data of version 4 and older: per-platform default levels, the current one the mobile default;
// up to version 3 the levels are six fields named after the default levels.
template <class TransferFunction>
void QualitySettings::TransferOlderLayout(TransferFunction& transfer)
{
    int32_t standalone = 3, webPlayer = 3, mobile = 2, editor = 0;
    transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
    transfer.Transfer(mobile, "m_DefaultMobileQuality");
    transfer.Transfer(editor, "m_EditorQuality");
    if (transfer.IsStoredVersionAtMost(3))
    {
        m_QualitySettings.clear();
        for (int i = 0; i < kDefaultQualityLevelCount; ++i)
        {
            QualitySetting level = DefaultQualityLevel(i);
            transfer.Transfer(level, kDefaultQualityLevelNames[i]);
            if (transfer.IsStoredVersionAtMost(2))
                level.shadowProjection = 0;
            m_QualitySettings.push_back(level);
        }
    }
    else
        transfer.Transfer(m_QualitySettings, "m_QualitySettings", 2048);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    m_CurrentQuality = mobile;
    if (m_QualitySettings.size() == kDefaultQualityLevelCount)
        for (int i = 0; i < kDefaultQualityLevelCount; ++i)
            m_QualitySettings[i].name = kDefaultQualityLevelNames[i];
}
