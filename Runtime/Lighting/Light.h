#pragma once
// The light component (class 108): one real-time light source, its stored settings (kind,
// colour, intensity, range, spot cone, cookie, shadows, halo, flare, culling mask, baking role)
// and the values the render loops read every frame (final colour, spot-cone terms, the light
// texture and keyword, the vertex-light block). While it is enabled on an active object it is
// in the light manager's list (Runtime/Rendering/Environment/LightManager.h) and, when it draws
// them, in the halo and flare registries; FindMainDirectionalLight picks the scene's main light
// from that list.
//
// Threads: main thread only (the list and the registries have no lock).
// Failures: "Unsupported light type" for a kind outside 0-3 reaching a dispatch (the derived
// values stay); "Spotlight cookies must be square (width and height must be equal)" when a spot
// light's cookie is dropped. A cookie, flare or default cookie that does not resolve is absent.

#include "Runtime/Lighting/Flare.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Loops/CommandBuffers.h"
#include "Runtime/Serialize/BitField.h"
#include "Services/Math/Color.h"
#include "Services/Math/Matrix.h"

#include <cstdint>

class Texture;

struct ShadowSettings
{
    int32_t m_Type = 0;        // 0 none, else the light casts shadows
    int32_t m_Resolution = -1; // -1: the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 2048);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
    }
};

// What the vertex-lit set-up reads of a light, rebuilt on demand (PrecalcVertexLightData).
struct VertexLightBlock
{
    Vector4f position{0, 0, 0, 1};      // world position (w 1) or direction (w 0)
    Vector4f spotDirection{0, 0, 1, 1}; // spot lights: the world +z axis
    Vector4f color{0, 0, 0, 1};
    float range = 0.0f;
    float attenuation = 0.0f; // 25 / range^2, 0 for directional lights
    float spotAngle = 0.0f;   // degrees, -1 for other kinds
    int32_t type = kLightDirectional;
};

// The points of a light's shadow work where its command buffers run (GetCommandBuffers).
enum LightEvent
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventCount = 4,
};

// Which texture "_LightTexture0" holds and how the light texture matrix maps into it.
enum LightTextureKind
{
    kLightTextureSpot = 0,
    kLightTextureCube = 1,
    kLightTextureDirectional = 2,
    kLightTextureNone = 3,
};

class Light : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_Light;
    Light(int memoryLabel, ObjectCreationMode mode);
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Light"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- queries ----
    int GetType() const { return m_Type; }
    const ColorRGBA& GetColor() const { return m_Color; }
    float GetIntensity() const { return m_Intensity; }
    float GetRange() const { return m_Range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetSpotSecant() const { return m_SpotSecant; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    // The shadow type the build draws for this light (0 none, 1 hard, 2 soft): none in a build
    // without shadows or, for a spot or point light, without local-light shadows; hard in a build
    // without soft shadows. Culling and the shadow maps read this, not the stored type.
    int GetDrawnShadowType() const;
    int GetRenderMode() const { return m_RenderMode; }
    int GetLightmapping() const { return m_Lightmapping; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    bool IsActuallyLightmapped() const { return m_ActuallyLightmapped; }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }
    InstanceID GetCookie() const { return m_Cookie.GetInstanceID(); }
    InstanceID GetFlare() const { return m_Flare.GetInstanceID(); }
    // The colour times the intensity (alpha too), converted to linear in a linear colour space.
    const ColorRGBA& GetFinalColor() const { return m_FinalColor; }
    // intensity x luminance (0.3 r + 0.59 g + 0.11 b) of the colour.
    float GetImportance() const;
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The world direction of the object's +z axis (the way the light shines).
    Vector3f GetWorldForward() const;
    InstanceID GetLightTexture() const { return m_LightTexture; }
    int GetLightTextureKind() const { return m_LightTextureKind; }
    int GetLightKeyword() const { return m_LightKeyword; }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // Point lights need a range of at least 1e-8, spot lights a range and angle of 0.001.
    bool IsValidToRender() const;
    // 2 for bake-only lights, else the stored role.
    int GetLightmappingForBake() const;
    // The stored resolution, or the quality level's for -1.
    int GetShadowResolution() const;
    // Whether culling takes the light for a camera of that layer mask.
    bool PassesCullingTest(uint32_t layerMask) const;
    // 1 / (1 + 25 d^2 / range^2).
    float AttenuateApprox(float squaredDistance) const;

    // ---- settings (the scripting layer and tools) ----
    void SetColor(const ColorRGBA& color);
    void SetIntensity(float intensity);
    void SetType(int type);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetCookie(InstanceID cookie);
    void SetFlare(InstanceID flare);
    void SetCullingMask(uint32_t mask);
    void SetRenderMode(int mode);
    void SetDrawHalo(bool draw);
    void SetShadows(const ShadowSettings& shadows) { m_Shadows = shadows; }
    void SetLightmapping(int lightmapping) { m_Lightmapping = lightmapping; }
    void SetActuallyLightmapped(bool lightmapped) { m_ActuallyLightmapped = lightmapped; }
    void SetCookieSize(float size) { m_CookieSize = size; }

    // Final colour and spot terms, then the cookie, halo and flare.
    void Precalc();
    void SetupCookie();
    void SetupHalo();
    void SetupFlare();
    // The world-to-light matrix and world position from the transform.
    void RefreshTransform();
    void OnTransformChanged();

    // ---- per-light shader set-up ----
    // Clears the five light-kind keywords and sets the light's own.
    void SetLightKeyword() const;
    // "_LightColor0" = final colour x scale; "_LightTexture0" = the light texture when it resolves.
    void SetLightColorAndCookie(float scale) const;
    // The matrix into the light texture for its kind, times worldToLight; kind 3 leaves out as it is.
    void GetLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    // The vertex-light block, rebuilt first when dirty.
    const VertexLightBlock& GetVertexLightBlock();
    void PrecalcVertexLightData();
    bool IsVertexLightBlockDirty() const { return m_VertexBlockDirty != 0; }

    // The light's command buffers, one list per LightEvent: before its shadow casters are drawn
    // (the map bound and cleared), after them, before the screen-space collection's quad and
    // after the collection. Each list holds a reference to each of its buffers; the
    // light drops them when it is destroyed.
    CommandBufferLists& GetCommandBuffers() { return m_CommandBuffers; }
    const CommandBufferLists& GetCommandBuffers() const { return m_CommandBuffers; }

private:
    // A setting the derived values depend on changed.
    void SettingChanged();
    bool IsLiveOnActiveObject() const;
    void ReportUnsupportedType() const;

    Matrix4x4f m_WorldToLight;
    Vector3f m_WorldPosition{0, 0, 0};
    ShadowSettings m_Shadows;
    ColorRGBA m_Color{1, 1, 1, 1};
    ColorRGBA m_FinalColor{1, 1, 1, 1};
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 3.7320508f;
    float m_SpotSecant = 1.0352762f;
    int32_t m_RenderMode = 0;
    int32_t m_Lightmapping = 4;
    int32_t m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    float m_BounceIntensity = 1.0f;
    InstanceID m_LightTexture = 0;
    int32_t m_LightTextureKind = kLightTextureNone;
    uint8_t m_LightKeyword = 1;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    VertexLightBlock m_VertexBlock;
    int32_t m_VertexBlockDirty = 1;
    CommandBufferLists m_CommandBuffers{kLightEventCount};
};

// The main directional light of the light list: the most important directional light (x16 with
// shadows), never one of render mode 2; of equals the first listed. With onlyVisible only lights
// that pass the culling test for every layer count. Null when there is none.
Light* FindMainDirectionalLight(bool onlyVisible);

// Adds the lighting classes to the registry and installs the lighting hooks (before the engine
// starts).
void PublishLightingClasses();
// The natives of the managed Light (colour; its enabled flag is Behaviour's).
void RegisterLightInternalCalls();

// ---------------------------------------------------------------- stored form

// An intensity of data stored before version 6 (already doubled): through the linear-to-gamma
// curve in a linear colour space, as it is in a gamma one.
float UpgradedIntensity(float intensity);

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Type, "m_Type", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 2048);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 2048);
    bool oldCookieSize = false;
    if constexpr (requires { transfer.IsStoredVersionAtMost(2); })
        oldCookieSize = transfer.IsStoredVersionAtMost(2);
    // Data of version 2 and older had no cookie size; a directional cookie covered twice the angle.
    if (oldCookieSize)
        m_CookieSize = m_SpotAngle * 2.0f;
    else
        transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 2048);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800001);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    if constexpr (requires { transfer.IsStoredVersionAtMost(5); })
    {
        // Version 5 and older stored half the intensity, in linear terms for linear projects.
        if (transfer.IsStoredVersionAtMost(5))
            m_Intensity = UpgradedIntensity(2.0f * m_Intensity);
    }
}
