#pragma once
// The scene-wide lighting environment as the render loops read it: ambient colours and intensity
// and the skybox material. Scenes of this player carry no stored render settings yet, so one
// process-wide record holds the defaults a fresh scene starts with (no skybox material): cameras
// that clear with the skybox clear to their background colour and draw the skybox material only
// when code sets one, and every object gets the default ambient. Fog, probes, halos and flares are not part of this record.
//
// Threads: main thread only. Failures: none.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Services/Math/Color.h"
#include "Runtime/Services/Math/SphericalHarmonics.h"

class RenderSettings
{
public:
    RenderSettings() { ResetToDefaults(); }
    void ResetToDefaults();
    // Recomputes the ambient probe every object without light probes is lit by: from the stored
    // probe (times the intensity) with a skybox material or in mode 4, else from the three
    // colours (sky alone in modes 0 and 3) as a constant term plus an up and a down lobe.
    void UpdateAmbientProbe();

    // The three ambient colours with the intensity applied (alpha too), converted to linear in a
    // linear colour space when asked.
    ColorRGBA AmbientSky(bool linear) const;
    ColorRGBA AmbientEquator(bool linear) const;
    ColorRGBA AmbientGround(bool linear) const;

    // Writes "glstate_lightmodel_ambient", "olvex_AmbientSky", "olvex_AmbientEquator" and
    // "olvex_AmbientGround" into the current device's built-in values.
    void SetupAmbient() const;

    ColorRGBA m_AmbientSkyColor;
    ColorRGBA m_AmbientEquatorColor;
    ColorRGBA m_AmbientGroundColor;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
    InstanceID m_SkyboxMaterial = 0;
    SphericalHarmonicsL2 m_AmbientProbe;        // stored, linear
    SphericalHarmonicsL2 m_AmbientProbeInGamma; // stored, gamma
    SphericalHarmonicsL2 m_ComputedAmbientProbe;
};

// The record the loops read.
RenderSettings& GetRenderSettings();
