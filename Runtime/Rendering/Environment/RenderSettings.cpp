#include "Runtime/Rendering/Environment/RenderSettings.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/TextureSizes.h"

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
ColorRGBA Scaled(const ColorRGBA& color, float intensity, bool linear)
{
    ColorRGBA c{color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity};
    if (linear)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    return c;
}

void WriteVector(BuiltinParamValues& values, const char* name, const ColorRGBA& c)
{
    int index = -1;
    if (IsBuiltinVector(name, &index))
        values.Vector(index) = BuiltinVector{c.r, c.g, c.b, c.a};
}
} // namespace

void RenderSettings::ResetToDefaults()
{
    m_AmbientSkyColor = ColorRGBA{0.212f, 0.227f, 0.259f, 1.0f};
    m_AmbientEquatorColor = ColorRGBA{0.114f, 0.125f, 0.133f, 1.0f};
    m_AmbientGroundColor = ColorRGBA{0.047f, 0.043f, 0.035f, 1.0f};
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = 0;
    UpdateAmbientProbe();
}

void RenderSettings::UpdateAmbientProbe()
{
    const bool linear = CurrentColorSpace() == 1;
    m_ComputedAmbientProbe.Clear();
    if (m_AmbientMode == 4 || (m_AmbientMode == 0 && m_SkyboxMaterial != 0))
    {
        const float intensity = linear ? GammaToLinearSpace(m_AmbientIntensity) : m_AmbientIntensity;
        const SphericalHarmonicsL2& stored = linear ? m_AmbientProbe : m_AmbientProbeInGamma;
        m_ComputedAmbientProbe.AddWeighted(stored, intensity);
        return;
    }
    const ColorRGBA sky = AmbientSky(linear);
    const bool flat = m_AmbientMode == 0 || m_AmbientMode == 3;
    const ColorRGBA equator = flat ? sky : AmbientEquator(linear);
    const ColorRGBA ground = flat ? sky : AmbientGround(linear);
    m_ComputedAmbientProbe.AddAmbient(Vector3f(equator.r, equator.g, equator.b));
    m_ComputedAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                               Vector3f(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b));
    m_ComputedAmbientProbe.AddDirectionalLight(
        Vector3f(0.0f, -1.0f, 0.0f), Vector3f(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b));
}

ColorRGBA RenderSettings::AmbientSky(bool linear) const { return Scaled(m_AmbientSkyColor, m_AmbientIntensity, linear); }
ColorRGBA RenderSettings::AmbientEquator(bool linear) const
{
    return Scaled(m_AmbientEquatorColor, m_AmbientIntensity, linear);
}
ColorRGBA RenderSettings::AmbientGround(bool linear) const
{
    return Scaled(m_AmbientGroundColor, m_AmbientIntensity, linear);
}

void RenderSettings::SetupAmbient() const
{
    if (!HasGfxDevice())
        return;
    const bool linear = CurrentColorSpace() == 1;
    BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
    const ColorRGBA sky = AmbientSky(linear);
    WriteVector(values, "glstate_lightmodel_ambient",
                ColorRGBA{0.5f * sky.r, 0.5f * sky.g, 0.5f * sky.b, 0.5f * m_AmbientIntensity * m_AmbientSkyColor.a});
    WriteVector(values, "olvex_AmbientSky", sky);
    WriteVector(values, "olvex_AmbientEquator", AmbientEquator(linear));
    WriteVector(values, "olvex_AmbientGround", AmbientGround(linear));
}

RenderSettings& GetRenderSettings()
{
    static RenderSettings settings;
    return settings;
}
