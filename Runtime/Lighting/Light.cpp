/*
 * Turns a light's stored settings into the values the renderer reads, and keeps the light
 * registered while it is in use. AddToManager refreshes the cached transform, lists the light and
 * sets up its halo and flare; RemoveFromManager undoes this. Most setters end in Precalc, which
 * derives the final colour and spot terms, then redoes the cookie, halo and flare from them and
 * from the cached world position, so the transform has to be current first. The vertex-light block
 * is only marked dirty and is rebuilt on the next read. The rest picks the main directional light,
 * installs the lighting hooks and binds the managed calls.
 */
#include "Runtime/Lighting/Light.h"

#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/GI/GIDebugDraw.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/EngineAPI/Calls/LightCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightEffects.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Environment/HaloManager.h"
#include "Runtime/Rendering/Environment/LightFalloff.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/BuildSettings.h"

#include <algorithm>
#include <cmath>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = kPi / 180.0f;

// Asked afresh on each call, so a changed colour space takes effect at the next Precalc.
bool IsLinearColorSpace() { return CurrentColorSpace() == 1; }

Texture* ResolveTexture(InstanceID id) { return PPtr<Texture>(id); }

// The five light-kind keywords, in keyword order: SPOT, DIRECTIONAL, DIRECTIONAL_COOKIE, POINT,
// POINT_COOKIE.
const ShaderKeyword* LightKeywords()
{
    // Created once, on the first call. SetupCookie stores positions in this array in
    // m_LightKeyword, so the order here and the numbers there must change together.
    static const ShaderKeyword keywords[5] = {
        ShaderKeywordMap::Create("SPOT"), ShaderKeywordMap::Create("DIRECTIONAL"),
        ShaderKeywordMap::Create("DIRECTIONAL_COOKIE"), ShaderKeywordMap::Create("POINT"),
        ShaderKeywordMap::Create("POINT_COOKIE")};
    return keywords;
}
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(Light)

float UpgradedIntensity(float intensity) { return IsLinearColorSpace() ? LinearToGammaSpace(intensity) : intensity; }

// The identity matrix makes GetWorldForward return (0, 0, 1) until RefreshTransform has found a
// transform.
Light::Light(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) { m_WorldToLight.MakeIdentity(); }

void Light::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    m_Shadows = ShadowSettings();
    m_RenderMode = 0;
    m_SpotAngle = 30.0f;
    m_Range = 10.0f;
    m_CookieSize = 10.0f;
    m_Lightmapping = 4;
    m_Intensity = 1.0f;
    // The spot terms for the default 30 degree cone: half is 15 degrees, whose cotangent is
    // 3.7320508 and secant 1.0352762. A new default angle needs new values here, or they disagree
    // until the next Precalc.
    m_SpotCotangent = 3.7320508f;
    m_SpotSecant = 1.0352762f;
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_BounceIntensity = 1.0f;
}

// Brings stored settings into the ranges the derived values need. Only a cookie that
// FindLoadedObject returns is judged; one it does not find keeps its reference.
void Light::CheckConsistency()
{
    if (Object* cookie = FindLoadedObject(m_Cookie.GetInstanceID()))
    {
        const bool cube = IsDerivedFromClassID(cookie->GetClassID(), kClassID_Cubemap);
        // A point light samples its cookie by direction and so needs a cubemap; the other kinds
        // need a texture that is not one.
        bool drop = m_Type == kLightPoint ? !cube : cube;
        if (!drop && m_Type == kLightSpot)
        {
            const Texture* texture = ResolveTexture(m_Cookie.GetInstanceID());
            if (texture != nullptr && texture->GetDataWidth() != texture->GetDataHeight())
            {
                OLVEX_ERROR_OBJECT(GetInstanceID(), "Spotlight cookies must be square (width and height must be equal)");
                drop = true;
            }
        }
        if (drop)
            m_Cookie.SetInstanceID(0);
    }
    m_Type = std::clamp(m_Type, 0, 3);
    // Only 1, 2 and 4 are accepted roles; a stored 3, for example, becomes 4.
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    m_Range = std::max(m_Range, 0.0f);
    // Keeps half the angle between 0.5 and 89.5 degrees, so neither the sine nor the cosine that
    // Precalc divides by is zero. A stored 0 becomes 1, and 200 becomes 179.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
}

// The transform is read before Precalc because Precalc hands the world position and direction to
// the halo and flare. With bit 0 of awakeMode set, or on a light that is not live, the cached
// transform stays as it was.
void Light::AwakeAfterLoad(int awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 1) == 0 && IsLiveOnActiveObject())
        RefreshTransform();
    m_VertexBlockDirty = 1;
    Precalc();
}

// The condition for owning a halo or flare and for taking the default spot cookie: a game object
// that is active in the hierarchy, and this component enabled.
bool Light::IsLiveOnActiveObject() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy() && GetEnabled();
}

// RefreshTransform comes first because SetupHalo and SetupFlare pass on the cached position and
// direction.
void Light::AddToManager()
{
    RefreshTransform();
    LightManager::Get().AddLight(this);
    SetupHalo();
    SetupFlare();
}

// Drops the list entry and both registry entries. The handles go back to their "none" values, 0
// for a halo and -1 for a flare, so that a second call does nothing and a later set-up adds new
// entries.
void Light::RemoveFromManager()
{
    LightManager::Get().RemoveLight(this);
    if (m_HaloHandle != 0)
    {
        // The halo manager may be absent; the handle is cleared all the same.
        if (HaloManager* halos = HaloManagerInstance())
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::RefreshTransform()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
    if (transform == nullptr)
        return;
    // The matrix leaves out the object's scale, so light-space distances stay in world units and
    // can be divided by m_Range, and the row read by GetWorldForward keeps unit length. Without a
    // transform the previous values remain.
    m_WorldToLight = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetWorldPosition();
}

void Light::OnTransformChanged()
{
    // A light outside the manager skips the work, since AddToManager reads the transform again.
    // The vertex block is marked dirty in both cases.
    if (IsAddedToManager())
    {
        RefreshTransform();
        Precalc();
    }
    m_VertexBlockDirty = 1;
}

Vector3f Light::GetWorldForward() const
{
    // The rotation part of world-to-light is the transpose of the light's rotation.
    return Vector3f(m_WorldToLight.Get(2, 0), m_WorldToLight.Get(2, 1), m_WorldToLight.Get(2, 2));
}

// Uses the stored colour, not m_FinalColor, so the ranking of lights does not depend on the colour
// space. White at intensity 2 gives 2; pure green at intensity 1 gives 0.59.
float Light::GetImportance() const { return m_Intensity * (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b); }

bool Light::IsValidToRender() const
{
    switch (m_Type)
    {
    case kLightPoint: return m_Range >= 1e-8f;
    case kLightSpot: return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    default: return true;
    }
}

// A bake-only light counts as role 2 whatever m_Lightmapping holds.
int Light::GetLightmappingForBake() const { return m_Type == kLightBakeOnly ? 2 : m_Lightmapping; }

int Light::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    // Without quality settings the result is 0.
    const QualitySettings* quality = QualitySettingsInstance();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

bool Light::PassesCullingTest(uint32_t layerMask) const
{
    // A light whose contribution is already in the lightmaps is skipped unless its role is 1. The
    // layer test passes when the two masks share at least one bit, and an intensity below 0.001
    // counts as off.
    if (m_Type == kLightBakeOnly || (m_ActuallyLightmapped && m_Lightmapping != 1) ||
        (m_CullingMask.m_Bits & layerMask) == 0 || m_Intensity < 0.001f)
        return false;
    return IsValidToRender();
}

float Light::AttenuateApprox(float squaredDistance) const
{
    // With range 10 the factor is 25 / 100 = 0.25, so the result is 1 at the light and 1 / 26,
    // about 0.04, at the full range. It never reaches zero, so it is an estimate and not a
    // cut-off.
    return 1.0f / (1.0f + LightRangeAttenuation(m_Range) * squaredDistance);
}

// ---- settings ----

void Light::SettingChanged()
{
    // The block holds the type, final colour, range and spot angle, so a change to one of these
    // must mark it as well as run Precalc.
    m_VertexBlockDirty = 1;
    Precalc();
}

void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    SettingChanged();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    SettingChanged();
}

void Light::SetType(int type)
{
    m_Type = type;
    SettingChanged();
}

void Light::SetRange(float range)
{
    m_Range = range;
    SettingChanged();
}

void Light::SetSpotAngle(float angle)
{
    // Stored as given; the 1 to 179 degree clamp is in CheckConsistency, not here.
    m_SpotAngle = angle;
    SettingChanged();
}

void Light::SetCookie(InstanceID cookie)
{
    m_Cookie.SetInstanceID(cookie);
    // The colour, spot terms and vertex block do not depend on the cookie, so the texture choice
    // alone is redone.
    SetupCookie();
}

void Light::SetFlare(InstanceID flare)
{
    m_Flare.SetInstanceID(flare);
    SetupFlare();
}

// Nothing is derived from the mask or the render mode; the culling test and the main light search
// read them directly.
void Light::SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
void Light::SetRenderMode(int mode) { m_RenderMode = mode; }

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    SetupHalo();
}

// ---- derived values ----

void Light::Precalc()
{
    // Intensity is applied before the colour space conversion, so it scales the gamma value: red
    // 0.5 at intensity 2 sends 1.0 through the curve, which differs from converting 0.5 and
    // doubling it. Alpha is scaled but not converted.
    m_FinalColor = ColorRGBA(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                             m_Color.a * m_Intensity);
    if (IsLinearColorSpace())
    {
        m_FinalColor.r = GammaToLinearSpace(m_FinalColor.r);
        m_FinalColor.g = GammaToLinearSpace(m_FinalColor.g);
        m_FinalColor.b = GammaToLinearSpace(m_FinalColor.b);
    }
    // The cone angle is the full opening, so the terms use half of it: 60 degrees gives 30, a
    // cotangent of about 1.732 and a secant of about 1.155.
    const float half = m_SpotAngle * 0.5f * kDegreesToRadians;
    m_SpotCotangent = std::cos(half) / std::sin(half);
    m_SpotSecant = 1.0f / std::cos(half);
    SetupCookie();
    SetupHalo();
    SetupFlare();
}

// Chooses the light texture, the matrix kind and the keyword position together, so that the three
// match. A cookie that does not resolve counts as none.
void Light::SetupCookie()
{
    const bool hasCookie = ResolveTexture(m_Cookie.GetInstanceID()) != nullptr;
    switch (m_Type)
    {
    case kLightPoint:
        if (hasCookie)
        {
            m_LightTexture = m_Cookie.GetInstanceID();
            m_LightKeyword = 4;
        }
        else
        {
            Texture2D* attenuation = BuiltinTexture::Attenuation();
            m_LightTexture = attenuation != nullptr ? attenuation->GetInstanceID() : 0;
            m_LightKeyword = 3;
        }
        // Both the cookie and the built-in attenuation texture use this kind, because
        // GetLightTextureMatrix gives them the same coordinates: light-space position divided by
        // range.
        m_LightTextureKind = kLightTextureCube;
        break;
    case kLightDirectional:
        // Without a cookie there is no texture, and the "none" kind makes GetLightTextureMatrix
        // leave its output alone.
        m_LightTexture = hasCookie ? m_Cookie.GetInstanceID() : 0;
        m_LightTextureKind = hasCookie ? kLightTextureDirectional : kLightTextureNone;
        m_LightKeyword = hasCookie ? 2 : 1;
        break;
    case kLightSpot:
    {
        InstanceID texture = hasCookie ? m_Cookie.GetInstanceID() : 0;
        // A spot light has no keyword for the cookie-less case, so it borrows the render settings'
        // spot cookie. That is looked up only for a live light; otherwise the texture stays 0.
        if (!hasCookie && IsLiveOnActiveObject())
        {
            const Texture2D* cookie = GetRenderSettings().GetSpotCookie();
            texture = cookie != nullptr ? cookie->GetInstanceID() : 0;
        }
        m_LightTexture = texture;
        m_LightTextureKind = kLightTextureSpot;
        m_LightKeyword = 0;
        break;
    }
    // Bake-only lights keep their previous texture, kind and keyword.
    default:
        break;
    }
}

// Brings the halo entry in line with the current state: adds it when first needed, updates it
// after that, and removes it once the halo is off, the light is not live or the manager is gone.
// Repeated calls are harmless.
void Light::SetupHalo()
{
    HaloManager* halos = HaloManagerInstance();
    if (m_DrawHalo && IsLiveOnActiveObject() && halos != nullptr)
    {
        const float s = GetRenderSettings().m_HaloStrength;
        if (m_HaloHandle == 0)
            m_HaloHandle = halos->AddHalo();
        // A handle of 0 from AddHalo means no entry was made; the next call tries again.
        if (m_HaloHandle == 0)
            return;
        // The strength goes through the gamma curve for the colour only. The size uses the plain
        // value: strength 0.5 and range 10 give 5.
        const float f = LinearToGammaSpace(s);
        const ColorRGBA color(m_Color.r * m_Intensity * f, m_Color.g * m_Intensity * f, m_Color.b * m_Intensity * f,
                              m_Color.a * m_Intensity * f);
        PackedColor32 packed;
        ColorRGBA::ToPacked32(&packed, &color);
        // The registry takes a layer mask, not a layer number: layer 5 becomes 32. It is the
        // object's own layer, not the light's culling mask.
        halos->UpdateHalo(m_HaloHandle, packed, 1u << GetGameObjectPtr()->GetLayer(), m_WorldPosition, s * m_Range);
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Follows the same add, update or remove pattern as SetupHalo, with -1 as the "no entry" handle.
void Light::SetupFlare()
{
    // A set flare reference is not enough: it also has to resolve to an object, or the existing
    // entry is removed.
    if (m_Flare.GetInstanceID() != 0 && static_cast<Object*>(PPtr<Object>(m_Flare.GetInstanceID())) != nullptr && IsLiveOnActiveObject())
    {
        FlareManager& flares = GetFlareManager();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const bool directional = m_Type == kLightDirectional;
        const RenderSettings& settings = GetRenderSettings();
        // A directional light has no meaningful position, so it passes its forward direction in
        // that argument, and the flag after it says which of the two was sent.
        flares.UpdateFlare(m_FlareHandle, m_Flare.GetInstanceID(), directional ? GetWorldForward() : m_WorldPosition,
                           directional,
                           ColorRGBA(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                                     m_Color.a * m_Intensity),
                           static_cast<int32_t>(1u << GetGameObjectPtr()->GetLayer()), 6, settings.m_FlareStrength,
                           settings.m_FlareFadeSpeed);
        return;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---- per-light shader set-up ----

void Light::SetLightKeyword() const
{
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals == nullptr)
        return;
    const ShaderKeyword* keywords = LightKeywords();
    // The keywords are global, so the previous light's is still on. Clearing the five first leaves
    // exactly one of them enabled.
    for (int i = 0; i < 5; ++i)
        globals->keywords.Disable(keywords[i]);
    globals->keywords.Enable(keywords[m_LightKeyword]);
}

void Light::SetLightColorAndCookie(float scale) const
{
    if (HasGfxDevice())
    {
        // The slot is looked up once, on the first call with a device. A negative slot skips the
        // write.
        static const int colorSlot = BuiltinVectorSlot("_LightColor0");
        if (colorSlot >= 0)
            CurrentGfxDevice().GetBuiltinParamValues().Vector(colorSlot) =
                BuiltinVector{m_FinalColor.r * scale, m_FinalColor.g * scale, m_FinalColor.b * scale,
                              m_FinalColor.a * scale};
    }
    static const int32_t textureName = FastPropertyName::IndexOf("_LightTexture0");
    // When the texture does not resolve, the global texture set earlier stays in place.
    if (const Texture* texture = ResolveTexture(m_LightTexture))
        SetGlobalShaderTexture(texture, textureName);
}

// Builds the matrix right to left: world to light space first, then the scale, then the projection
// or offset into the texture.
void Light::GetLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f m;
    switch (m_LightTextureKind)
    {
    case kLightTextureSpot:
    {
        const float inverseRange = 1.0f / m_Range;
        Matrix4x4f perspective;
        perspective.MakeIdentity();
        // Sets w to 2 * tan(half angle) * z, so dividing by w maps the cone's edge to 0.5 either
        // side of the axis. For a 30 degree cone of range 10, the edge point x 2.68, z 10 scales
        // to 0.268 and 1; w is 0.536 and x / w is 0.5.
        perspective.Get(3, 2) = 2.0f / m_SpotCotangent;
        perspective.Get(3, 3) = 0.0f;
        Matrix4x4f scale;
        scale.MakeScale(Vector3f(inverseRange, inverseRange, inverseRange));
        m = perspective;
        m.MultiplyAssign(scale);
        break;
    }
    case kLightTextureCube:
    {
        const float inverseRange = 1.0f / m_Range;
        m.MakeScale(Vector3f(inverseRange, inverseRange, inverseRange));
        break;
    }
    case kLightTextureDirectional:
    {
        const float inverseSize = 1.0f / m_CookieSize;
        // Centres the cookie on the light's axis after scaling. With size 10, light-space x from
        // -5 to 5 maps to 0 to 1, and z is flattened to 0.
        m.MakeTranslation(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f scale;
        scale.MakeScale(Vector3f(inverseSize, inverseSize, 0.0f));
        m.MultiplyAssign(scale);
        break;
    }
    default:
        return;
    }
    m.MultiplyAssign(worldToLight);
    out = m;
}

// Rebuilds at most once per change, so several settings can change before a read at the cost of
// one rebuild. The reference points into the light, and later rebuilds overwrite what it shows.
const VertexLightBlock& Light::GetVertexLightBlock()
{
    if (m_VertexBlockDirty != 0)
    {
        PrecalcVertexLightData();
        m_VertexBlockDirty = 0;
    }
    return m_VertexBlock;
}

void Light::ReportUnsupportedType() const { OLVEX_ERROR_OBJECT(GetInstanceID(), "Unsupported light type"); }

void Light::PrecalcVertexLightData()
{
    VertexLightBlock& block = m_VertexBlock;
    block.type = m_Type;
    const Vector3f forward = GetWorldForward();
    switch (m_Type)
    {
    case kLightSpot:
        block.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
        block.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        block.attenuation = LightRangeAttenuation(m_Range);
        block.spotAngle = m_SpotAngle;
        break;
    case kLightDirectional:
        // The position slot carries the forward direction here, and w 0 marks it as one. Zero
        // attenuation removes the fall-off with distance.
        block.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        block.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        block.attenuation = 0.0f;
        block.spotAngle = -1.0f;
        break;
    case kLightPoint:
        block.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
        block.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        block.attenuation = LightRangeAttenuation(m_Range);
        block.spotAngle = -1.0f;
        break;
    case kLightBakeOnly:
        // Only the type has been updated at this point; the other fields keep their earlier
        // values.
        return;
    default:
        ReportUnsupportedType();
        break;
    }
    // Shared by the kinds above. An unsupported type gets here too, after its error, with
    // position, direction and attenuation unchanged.
    block.color = Vector4f(m_FinalColor.r, m_FinalColor.g, m_FinalColor.b, m_FinalColor.a);
    block.range = m_Range;
}

// ---- the main light ----

Light* FindMainDirectionalLight(bool onlyVisible)
{
    Light* best = nullptr;
    // Starts below zero so that a black light, with importance 0, can still be chosen when it is
    // the only candidate.
    float bestImportance = -1.0f;
    for (Light* light : LightManager::Get().Lights())
    {
        if (light->GetType() != kLightDirectional || light->GetRenderMode() == 2)
            continue;
        if (onlyVisible && !light->PassesCullingTest(0xFFFFFFFFu))
            continue;
        float importance = light->GetImportance();
        // Asks for the shadow type the build can draw, so a stored type that the build lacks earns
        // no bonus. A shadowed light of importance 0.5 scores 8 and beats an unshadowed one of 4.
        if (light->GetDrawnShadowType() != 0)
            importance *= 16.0f;
        // The strict comparison keeps the first listed light when two score the same.
        if (importance > bestImportance)
        {
            bestImportance = importance;
            best = light;
        }
    }
    return best;
}

// ---- registration ----

namespace
{
void HandleTransformChanged(Object* receiver, int32_t, MessageData&) { static_cast<Light*>(receiver)->OnTransformChanged(); }

// Redoes the parts that read the render settings: the default spot cookie, the halo strength, and
// the flare strength and fade speed. It goes through the Light objects themselves, not the
// manager's list, and leaves the final colour and spot terms alone.
void RefreshEveryLight()
{
    dynamic_array<Object*> lights(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Light, lights, false);
    for (Object* object : lights)
    {
        Light* light = static_cast<Light*>(object);
        light->SetupCookie();
        light->SetupHalo();
        light->SetupFlare();
    }
}

Light* ResolveLight(int32_t instanceID) { return PPtr<Light>(instanceID); }

void InitializeLightClass() { RegisterMessageHandler(kClassID_Light, kOnTransformChanged, &HandleTransformChanged, kMessageDataInt); }
} // namespace

// The GI runtime starts through its own start-up hook; this reference keeps its file (and so the
// hook) in every program that has the lighting classes.
void (*volatile const s_EnlightenModuleEntry)() = &InitializeEnlightenModule;

// Publishes the class first, then fills the hooks through which other modules reach lights, such
// as the refresh and the main light search.
void PublishLightingClasses()
{
    PublishClassCallbacks(kClassID_Light, &ProduceObject<Light>, sizeof(Light), &InitializeLightClass, nullptr, nullptr);
    PublishLightmapSettingsClass();
    LightingHooks& hooks = GetLightingHooks();
    hooks.refreshLights = &RefreshEveryLight;
    hooks.findMainDirectionalLight = &FindMainDirectionalLight;
    hooks.resolveLight = &ResolveLight;
    hooks.lightCommandBuffers = [](Light& light) { return &light.GetCommandBuffers(); };
    InstallLightCulling();
    InstallForwardLights();
    InstallShadowHooks();
    InstallLightEffects();
    PublishFlareClasses();
    SetCameraDebugViewStep(&DrawGIDebugViewAfterCamera);
}

namespace
{
// Gives the calls below a reference to the native light; a managed object without one throws here,
// so they need no null check.
Light& Self(rt::Object* self) { return NativeObjectOrThrow<Light>(self); }

void GetColor(rt::Object* self, OlvexEngine::Color* out)
{
    const ColorRGBA& c = Self(self).GetColor();
    *out = OlvexEngine::Color(c.r, c.g, c.b, c.a);
}

void SetColor(rt::Object* self, const OlvexEngine::Color* value)
{
    // Goes through the light's own setter, so the derived colour, halo and flare follow a change
    // made from script.
    Self(self).SetColor(ColorRGBA(value->r, value->g, value->b, value->a));
}

float GetIntensity(rt::Object* self) { return Self(self).GetIntensity(); }
void SetIntensity(rt::Object* self, float value) { Self(self).SetIntensity(value); }
} // namespace

void RegisterLightInternalCalls()
{
    RegisterInternalCall(light_calls::LightGetColor, &GetColor);
    RegisterInternalCall(light_calls::LightSetColor, &SetColor);
    RegisterInternalCall(light_calls::GetIntensity, &GetIntensity);
    RegisterInternalCall(light_calls::SetIntensity, &SetIntensity);
}

// Reduces the stored type to what the build supports. In a build with shadows but no soft ones, a
// directional light of type 2 yields 1; a spot light yields 0 if local-light shadows are also
// lacking.
int Light::GetDrawnShadowType() const
{
    const int type = m_Shadows.m_Type;
    if (type == 0 || !BuildHasShadows())
        return 0;
    if (m_Type != kLightDirectional && !BuildHasLocalLightShadows())
        return 0;
    return type == 2 && !BuildHasSoftShadows() ? 1 : type;
}
