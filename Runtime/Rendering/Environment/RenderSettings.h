#pragma once
// RenderSettings (class 104, a level manager in slot 22): the scene-wide lighting environment
// every camera uses: fog, ambient light (three colours, an intensity, a mode and two stored
// probes), the skybox material, halo and flare strengths, the default spot cookie, the default
// reflection and the scene's sun. Each scene file brings one; AwakeAfterLoad turns it into the
// fog keywords and built-in vectors, the computed ambient probe, the global light textures and
// the reflection probes' default reflection.
//
// Until a scene brings its settings (and in tools and tests that load none), GetRenderSettings
// answers a process-wide record with the defaults: no fog, the default ambient, no skybox.
// Lights belong to the lighting area: the settings refresh them and find the sun through its
// hooks (LightManager.h).
//
// Threads: main thread only. Failures: none; unresolvable references read as absent.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Services/Math/Color.h"
#include "Services/Math/SphericalHarmonics.h"

class Material;
class Texture2D;
class Cubemap;
class Light;

// The sun as stored: a reference to a light, a class of the lighting area, which resolves it.
struct StoredLightReference
{
    static constexpr const char* kStoredClassName = "Light";
};

enum FogMode
{
    kFogLinear = 1,
    kFogExponential = 2,
    kFogExponentialSquared = 3,
};

enum AmbientMode
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

class RenderSettings : public LevelGameManager
{
public:
    static constexpr int kClassID = kClassID_RenderSettings;
    static constexpr int kSlot = 22;
    RenderSettings(int memoryLabel, ObjectCreationMode mode);
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "RenderSettings"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    // Global light textures, the spot cookie, the ambient probe, fog, the halo texture, the
    // lights (unless bit 0 of the mode is set) and the default reflection.
    void AwakeAfterLoad(int awakeMode) override;

    // Recomputes the ambient probe every object without light probes is lit by: from the stored
    // probe (times the intensity) with a skybox material or in mode 4, else from the three
    // colours (sky alone in modes 0 and 3) as a constant term plus an up and a down lobe.
    void UpdateAmbientProbe();
    // The fog built-ins ("olvex_FogStart", "olvex_FogEnd", "olvex_FogDensity", "olvex_FogColor",
    // "olvex_FogParams") and exactly the keyword of the effective mode.
    void ApplyFog();
    // "_HaloFalloff": the halo texture, else the built-in one.
    void ApplyHaloTexture();
    // Cookie, halo and flare of every loaded light.
    void RefreshLights();

    // The three ambient colours with the intensity applied (alpha too), converted to linear in a
    // linear colour space when asked.
    ColorRGBA AmbientSky(bool linear) const;
    ColorRGBA AmbientEquator(bool linear) const;
    ColorRGBA AmbientGround(bool linear) const;
    // The sky colour times the intensity, never converted (the loops convert it themselves).
    ColorRGBA GetAmbientSkyColor() const { return AmbientSky(false); }

    // Writes "glstate_lightmodel_ambient", "olvex_AmbientSky", "olvex_AmbientEquator" and
    // "olvex_AmbientGround" into the current device's built-in values.
    void SetupAmbient() const;
    // Stores the switch and applies the fog again (a render pass turns fog off around itself).
    void SetUseFog(bool fog);
    bool GetUseFog() const { return m_Fog; }
    // 0 without fog, else 1 - exp(-(density * distance)^2) whatever the mode.
    float GetFogFactor(float distance) const;
    Texture2D* GetSpotCookie() const;
    // The stored sun, else the scene's main directional light (null when none).
    Light* GetSun() const;

    // Stored, in memory order.
    ColorRGBA m_AmbientSkyColor;
    ColorRGBA m_AmbientEquatorColor;
    ColorRGBA m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;        // linear
    SphericalHarmonicsL2 m_AmbientProbeInGamma; // gamma
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
    SphericalHarmonicsL2 m_ComputedAmbientProbe; // never stored
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = kFogExponentialSquared;
    ColorRGBA m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<StoredLightReference> m_Sun;

private:
    template <class TransferFunction>
    void UpgradeOlderData(TransferFunction& transfer);
    // What data older than version 6 changes after its fields are read; atMost[v] says whether
    // the stored version is at most v.
    void UpgradeFields(const bool atMost[6]);
};

// The manager of slot 22, else the process-wide defaults (see above).
RenderSettings& GetRenderSettings();
// The manager of slot 22 or null.
RenderSettings* GetRenderSettingsPtr();

// The class's factory and callbacks (the reflection probe manager comes and goes with the class).
void PublishRenderSettingsClass();

// ---------------------------------------------------------------- stored form

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Fog, "m_Fog", 2048);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 2048);
    transfer.Transfer(m_FogMode, "m_FogMode", 2048);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 2048);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 2048);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 2048);
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 2048);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", 2048);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_AmbientProbeInGamma, "m_AmbientProbeInGamma");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", 2048);
    transfer.Transfer(m_Sun, "m_Sun");
    if constexpr (requires { transfer.IsStoredVersionAtMost(5); })
        UpgradeOlderData(transfer);
}

// Version 1 had one ambient colour; the converting read gives it to all three.
template <class TransferFunction>
void RenderSettings::UpgradeOlderData(TransferFunction& transfer)
{
    bool atMost[6];
    for (int v = 0; v < 6; ++v)
        atMost[v] = transfer.IsStoredVersionAtMost(v);
    if (atMost[1])
        transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
    UpgradeFields(atMost);
}
