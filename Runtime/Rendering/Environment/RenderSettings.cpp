/*
 * Turns the stored lighting fields of a scene into derived state: a computed ambient probe, device
 * built-in vectors, shader keywords, global textures and the probe manager's default reflection. A
 * load runs the fields through UpgradeFields for older data, and AwakeAfterLoad then pushes the
 * derived state out. Colours are kept in gamma space and converted on the way out when the colour
 * space is linear (CurrentColorSpace() == 1), so code that changes a field has to call the
 * matching Update or Apply method for it to show. The ambient built-ins are the exception: they
 * reach the device only through SetupAmbient, which AwakeAfterLoad does not call. The class
 * callbacks at the end tie the reflection probe manager's lifetime to this class.
 */
#include "Runtime/Rendering/Environment/RenderSettings.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <algorithm>
#include <cmath>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
constexpr const char* kSpotCookieName = "Soft.psd";

// The intensity multiplies the gamma value before the conversion, and the order matters: 0.5 at
// intensity 2 becomes 1.0 and stays 1.0 in linear, while converting first would give about 0.214 *
// 2 = 0.43. Alpha is scaled but never converted.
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

void WriteColor(BuiltinParamValues& values, int slot, const ColorRGBA& c)
{
    values.Vector(slot) = BuiltinVector{c.r, c.g, c.b, c.a};
}

// Answers 0 when the built-in resources are not up, which leaves the cookie reference empty;
// AwakeAfterLoad tries again for such a record.
InstanceID BuiltinSpotCookieID()
{
    BuiltinResources* resources = GetBuiltinResources();
    return resources != nullptr ? resources->FindInstanceID(kClassID_Texture2D, kSpotCookieName) : 0;
}
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(RenderSettings)

RenderSettings::RenderSettings(int memoryLabel, ObjectCreationMode mode) : LevelGameManager(memoryLabel, mode)
{
    // The computed probe is not cleared here because UpdateAmbientProbe clears it before each
    // fill.
    m_AmbientProbe.Clear();
    m_AmbientProbeInGamma.Clear();
}

void RenderSettings::ResetToDefaults()
{
    m_Fog = false;
    m_FogColor = ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f};
    m_FogMode = kFogExponentialSquared;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBA{0.212f, 0.227f, 0.259f, 1.0f};
    m_AmbientEquatorColor = ColorRGBA{0.114f, 0.125f, 0.133f, 1.0f};
    m_AmbientGroundColor = ColorRGBA{0.047f, 0.043f, 0.035f, 1.0f};
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_SpotCookie.SetInstanceID(BuiltinSpotCookieID());
    m_HaloTexture.SetInstanceID(0);
    m_CustomReflection.SetInstanceID(0);
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    // Needed for the process-wide defaults record, which is reset but never awakened: without this
    // call its computed probe would never be filled.
    UpdateAmbientProbe();
}

void RenderSettings::CheckConsistency()
{
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // An inverted range is moved to just past the start: start 50 with end 20 gives end 50.01.
    // Equal values pass unchanged, and ApplyFog guards against that zero range itself.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// The steps accumulate: data at most version 1 is also at most 2, 4 and 5, so it runs through
// every block in order. The later blocks test the ambient mode that the first one may just have
// set to flat.
void RenderSettings::UpgradeFields(const bool atMost[6])
{
    if (atMost[1])
    {
        m_AmbientEquatorColor = m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientFlat;
    }
    if (atMost[2])
        m_AmbientProbeInGamma = m_AmbientProbe;
    // Flat mode reads only the sky colour (see UpdateAmbientProbe), so the equator colour has to
    // move there. For version 1 data this changes nothing, as all three colours are already equal.
    if (atMost[4] && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (atMost[5])
    {
        // UpdateAmbientProbe applies GammaToLinearSpace to the intensity when it weights a stored
        // probe in linear space; storing the inverse here keeps the effective weight of older data
        // the same.
        if (m_AmbientMode != kAmbientTrilight && CurrentColorSpace() == 1)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
}

void RenderSettings::AwakeAfterLoad(int awakeMode)
{
    LevelGameManager::AwakeAfterLoad(awakeMode);
    static const int32_t attenuationName = FastPropertyName::IndexOf("_LightTextureB0");
    SetGlobalShaderTexture(BuiltinTexture::Attenuation(), attenuationName);
    // Catches both an empty reference and one that no longer resolves. The resource is looked up
    // by name first, so GetResource is asked only for a cookie that exists.
    if (static_cast<Texture2D*>(m_SpotCookie) == nullptr)
    {
        BuiltinResources* resources = GetBuiltinResources();
        Object* cookie = resources != nullptr && resources->FindInstanceID(kClassID_Texture2D, kSpotCookieName) != 0
                             ? resources->GetResource(kClassID_Texture2D, kSpotCookieName)
                             : nullptr;
        m_SpotCookie.SetInstanceID(cookie != nullptr ? cookie->GetInstanceID() : 0);
    }
    UpdateAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    // Comes after the cookie and halo steps, so a refresh that reads them from these settings
    // finds the settled values.
    if ((awakeMode & 1) == 0)
        RefreshLights();
    // Mode 0 takes the generated skybox cube map, any other value the custom one. An ID that
    // resolves to nothing is still passed on, since the manager substitutes its black cube.
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        probes->SetDefaultReflection(m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID()
                                                                  : m_CustomReflection.GetInstanceID(),
                                     m_ReflectionIntensity);
}

void RenderSettings::UpdateAmbientProbe()
{
    const bool linear = CurrentColorSpace() == 1;
    // Everything below adds to the probe, so without this clear repeated calls would pile up
    // light.
    m_ComputedAmbientProbe.Clear();
    if (m_AmbientMode == kAmbientCustom || (m_AmbientMode == kAmbientSkybox && m_SkyboxMaterial.GetInstanceID() != 0))
    {
        // The intensity is stored in gamma space like the colours, so it is converted to match the
        // linear probe it weights.
        const float intensity = linear ? GammaToLinearSpace(m_AmbientIntensity) : m_AmbientIntensity;
        const SphericalHarmonicsL2& stored = linear ? m_AmbientProbe : m_AmbientProbeInGamma;
        m_ComputedAmbientProbe.AddWeighted(stored, intensity);
        return;
    }
    const ColorRGBA sky = AmbientSky(linear);
    // Skybox mode gets here only without a material and is then treated as flat. With all three
    // colours equal, both lobes below are zero and only the constant term remains.
    const bool flat = m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat;
    const ColorRGBA equator = flat ? sky : AmbientEquator(linear);
    const ColorRGBA ground = flat ? sky : AmbientGround(linear);
    // The equator is the base and the lobes carry differences from it, which may be negative. With
    // the default colours in trilight mode and gamma space, red has a base of 0.114, an up lobe of
    // 0.098 and a down lobe of -0.067.
    m_ComputedAmbientProbe.AddAmbient(Vector3f(equator.r, equator.g, equator.b));
    m_ComputedAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                               Vector3f(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b));
    m_ComputedAmbientProbe.AddDirectionalLight(
        Vector3f(0.0f, -1.0f, 0.0f), Vector3f(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b));
}

void RenderSettings::ApplyFog()
{
    // Fog switched off counts as mode 0: the neutral values below are still written, so nothing
    // from an earlier fog state lingers in the device.
    const int mode = m_Fog ? m_FogMode : 0;
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    float params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (mode != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        params[0] = density * 1.2011224f; // density / sqrt(ln 2)
        params[1] = density * 1.442695f;  // density / ln 2
        const float range = end - start;
        // Makes distance * params[2] + params[3] equal (end - distance) / range, which is 1 at the
        // start and 0 at the end. For 0 to 300 the pair is -0.00333 and 1, giving 0.5 at distance
        // 150. A range near zero keeps both at 0 and avoids the division.
        if (mode == kFogLinear && std::fabs(range) > 0.0001f)
        {
            params[2] = -1.0f / range;
            params[3] = end / range;
        }
    }
    if (HasGfxDevice())
    {
        BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
        SetBuiltinVector(values, BuiltinVectorSlotOf("olvex_FogStart"), start, start, start, start);
        SetBuiltinVector(values, BuiltinVectorSlotOf("olvex_FogEnd"), end, end, end, end);
        SetBuiltinVector(values, BuiltinVectorSlotOf("olvex_FogDensity"), density, density, density, density);
        // Converts a copy, so the stored colour stays in gamma space and repeated calls do not
        // convert it twice.
        ColorRGBA color = m_FogColor;
        if (CurrentColorSpace() == 1)
        {
            color.r = GammaToLinearSpace(color.r);
            color.g = GammaToLinearSpace(color.g);
            color.b = GammaToLinearSpace(color.b);
        }
        WriteColor(values, BuiltinVectorSlotOf("olvex_FogColor"), color);
        SetBuiltinVector(values, BuiltinVectorSlotOf("olvex_FogParams"), params[0], params[1], params[2], params[3]);
    }
    if (GlobalShaderState* globals = GetGlobalShaderState())
    {
        // The order must follow the FogMode values, as entry i is switched on for mode i + 1; mode
        // 0 therefore disables all three.
        static const ShaderKeyword keywords[3] = {ShaderKeywordMap::Create("FOG_LINEAR"),
                                                  ShaderKeywordMap::Create("FOG_EXP"),
                                                  ShaderKeywordMap::Create("FOG_EXP2")};
        for (int i = 0; i < 3; ++i)
        {
            if (mode == i + 1)
                globals->keywords.Enable(keywords[i]);
            else
                globals->keywords.Disable(keywords[i]);
        }
    }
}

void RenderSettings::ApplyHaloTexture()
{
    static const int32_t haloName = FastPropertyName::IndexOf("_HaloFalloff");
    Texture2D* halo = m_HaloTexture;
    SetGlobalShaderTexture(halo != nullptr ? halo : BuiltinTexture::Halo(), haloName);
}

void RenderSettings::RefreshLights()
{
    // The hook is null until the lighting area installs it, and the refresh is then skipped.
    if (void (*refresh)() = GetLightingHooks().refreshLights)
        refresh();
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
    // The light model ambient below is half of this colour. Its alpha is built from the raw fields
    // but equals half of sky.a, because Scaled leaves alpha unconverted.
    const ColorRGBA sky = AmbientSky(linear);
    // Every forward loop writes these: by their slots, no look-up by name.
    values.Vector(BuiltinVectorSlotOf("glstate_lightmodel_ambient")) =
        BuiltinVector{0.5f * sky.r, 0.5f * sky.g, 0.5f * sky.b, 0.5f * m_AmbientIntensity * m_AmbientSkyColor.a};
    WriteColor(values, BuiltinVectorSlotOf("olvex_AmbientSky"), sky);
    WriteColor(values, BuiltinVectorSlotOf("olvex_AmbientEquator"), AmbientEquator(linear));
    WriteColor(values, BuiltinVectorSlotOf("olvex_AmbientGround"), AmbientGround(linear));
}

void RenderSettings::SetUseFog(bool fog)
{
    // Overwrites the stored switch itself, so a caller that turns fog off temporarily must read
    // GetUseFog first and put that value back.
    m_Fog = fog;
    ApplyFog();
}

float RenderSettings::GetFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // At the default density of 0.01, a distance of 100 gives f = 1 and a factor of about 0.63.
    const float f = m_FogDensity * distance;
    return 1.0f - std::exp(-(f * f));
}

Texture2D* RenderSettings::GetSpotCookie() const { return m_SpotCookie; }

Light* RenderSettings::GetSun() const
{
    // The lighting area resolves its own class; it is there whenever a light can be.
    LightingHooks& hooks = GetLightingHooks();
    // A stored sun that does not resolve is treated like none and falls through to the main
    // directional light.
    if (m_Sun.GetInstanceID() != 0 && hooks.resolveLight != nullptr)
        if (Light* sun = hooks.resolveLight(m_Sun.GetInstanceID()))
            return sun;
    return hooks.findMainDirectionalLight != nullptr ? hooks.findMainDirectionalLight(false) : nullptr;
}

RenderSettings* GetRenderSettingsPtr() { return DynamicObjectCast<RenderSettings>(GetGameManagerAt(RenderSettings::kSlot)); }

RenderSettings& GetRenderSettings()
{
    // The slot is asked on each call, so the answer changes from the defaults to the scene's own
    // record once one is registered; a kept reference would go on pointing at the old one.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        return *settings;
    // Never registered or stored: it only answers the defaults until a scene brings its own.
    static RenderSettings* defaults = [] {
        RenderSettings* made = new RenderSettings(kMemBaseObject, kCreateObjectDefault);
        made->ResetToDefaults();
        return made;
    }();
    return *defaults;
}

namespace
{
// Queued, every-frame and time-sliced probes render after the frame's off-screen cameras.
void UpdateReflectionProbes()
{
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        probes->Update();
}

void InitializeRenderSettingsClass()
{
    // The manager exists before the hook that reaches it is installed; the cleanup goes the other
    // way round.
    ReflectionProbeManager::Create();
    GetCameraRegistryHooks().reflectionProbesUpdate = &UpdateReflectionProbes;
}

void CleanupRenderSettingsClass()
{
    // Clears the hook only while it still holds this function, so a replacement installed by other
    // code survives.
    if (GetCameraRegistryHooks().reflectionProbesUpdate == &UpdateReflectionProbes)
        GetCameraRegistryHooks().reflectionProbesUpdate = nullptr;
    ReflectionProbeManager::Destroy();
}
} // namespace

void PublishRenderSettingsClass()
{
    // Only hands over the factory and callbacks; the probe manager is made later, when the
    // initialize callback runs.
    PublishClassCallbacks(kClassID_RenderSettings, &ProduceObject<RenderSettings>, sizeof(RenderSettings),
                          &InitializeRenderSettingsClass, nullptr, &CleanupRenderSettingsClass);
}
