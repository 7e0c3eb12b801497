#pragma once
// Shadow-caster culling: for each visible light that casts shadows, which renderers can throw a
// shadow into the part of the view that receives shadows. Also the small shadow helpers the
// render loops use (fade parameters, fit-sphere shift).
//
// Threads: the records are built on the main thread; each light's caster jobs run on the job
// workers and write only their own ranges of that light's caster lists. Readers wait for the
// set (WaitForShadowCasterSet, or CullOutput::WaitForJobs) before reading its lists.
// Failures: none are reported; degenerate geometry gives fewer planes, never more than ten.

#include "Runtime/Rendering/Cameras/SceneCulling.h"

#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>

// The camera's shadow culling record, one per lit culling, owned by its CullOutput.
struct alignas(16) CameraShadowCullInfo
{
    const Camera* camera;
    Matrix4x4f clipToWorld;      // inverse of the shadow cull matrix
    Matrix4x4f shadowCullMatrix; // normally the camera's cull matrix
    Matrix4x4f cameraCullMatrix;
    Vector3f viewPosition;
    Vector3f viewDirection;
    int32_t targetWidth;
    int32_t targetHeight;
    float layerCullDistances[kCullLayerCount];
    uint8_t spherical;
    float farPlaneOffset; // dot(view position, view direction)
    Plane fullRangePlanes[6];
    Plane shadowPlanes[6]; // left, right, bottom, top, near, far (at the shadow distance)
    Vector3f fitSphereCenter;
    float fitSphereRadius;
    float fitSphereRadiusSqr;
    uint8_t sphereFit;
    float shadowDistance;
    float nearClip;
    float farClip;
    float distanceRatio;
    uint8_t orthographic;
    const SceneCullInput* cullInput;
};

// Light types as shadows see them.
enum ShadowLightType
{
    kShadowLightSpot = 0,
    kShadowLightDirectional = 1,
    kShadowLightPoint = 2,
    kShadowLightArea = 3,
};

// The light fields caster culling reads, as plain values.
struct ShadowLight
{
    int32_t type = kShadowLightDirectional;
    Vector3f position;
    Vector3f forward = Vector3f(0, 0, 1); // world direction of the light's local +z
    float range = 10.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t shadowType = 1; // 0 none, 1 hard, 2 soft
    int32_t lightmapping = 0;
    bool actuallyLightmapped = false;
    // Spot lights: cotangent of half the spot angle, and the light's world-to-local matrix
    // without scale.
    float spotCotangent = 1.0f;
    Matrix4x4f worldToLocalNoScale = IdentityMatrix();

    static Matrix4x4f IdentityMatrix()
    {
        Matrix4x4f m;
        m.MakeIdentity();
        return m;
    }
};

// One cascade of a directional light's shadow map.
struct ShadowCascade
{
    uint8_t enabled;
    Sphere sphere;
    float nearDistance;
    float farDistance;
};

struct alignas(16) ShadowCasterSet
{
    int32_t lightIndex;
    VisibleIndexList casterLists[kRendererListCount];
    JobGroupHandle casterJobs;
    SceneCullInput casterInput;
    ShadowLight light;
    uint32_t casterMask;
    uint8_t excludeLightmapped;
    const CameraShadowCullInfo* info;
    Matrix4x4f spotMatrix; // spot lights: projection x flip x world-to-light
    Plane spotPlanes[6];
};

constexpr int kMinimumCastersPerJob = 4096;

// The shift of the fit sphere toward the view, as a fraction of the shadow distance.
float FitSphereShiftFraction(bool orthographic, float fieldOfView);
// False (nothing changed) when the quality level does not fit a sphere.
bool ComputeShadowFitSphere(const CullingParameters& camera, Vector3f& center, float& distance);
// {1 - strength, far / s, 1 / (0.2 s), -(r - 0.2 s) / (0.2 s)}; r <= 0 gives {1 - strength, inf, 0, 1}.
Vector4f ComputeShadowFadeParams(float farClip, float strength, float shadowDistance, float fadeDistance);

// What the device offers shadows.
struct ShadowDeviceSupport
{
    bool renderTextures = true;     // render textures and depth textures to draw shadow maps into
    bool nativeShadowMaps = false;  // the device compares depth when sampling
    bool lowerApiLevel = false;     // the native comparison is not usable for screen-space shadows
    bool softShadowsOff = false;    // the device cannot afford soft shadows
};
// Whether the bounds lie where shadows are drawn: without a fit sphere not wholly behind the
// shadow far plane; with one, the bounds' centre inside it or the box overlapping it.
bool ReceivesShadowsInRange(const CameraShadowCullInfo& info, const AABB& bounds);

// The current quality level's shadow values (the defaults without quality settings).
ShadowQuality CurrentShadowQuality();

// What this process's device offers (graphics capabilities).
ShadowDeviceSupport CurrentShadowDeviceSupport();
// flags bit 0: also require a shadow distance above 0.
bool ShadowsAvailable(int flags, const ShadowDeviceSupport& device, const ShadowQuality& quality);
bool SoftShadowsAvailable(const ShadowDeviceSupport& device, const ShadowQuality& quality);
// Sets a light pass's shadow keywords for its light type, shadow type (0 none, 1 hard, 2 soft)
// and screen-space collection.
void SelectShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace,
                          bool softAllowed, const ShadowDeviceSupport& device, const ShadowQuality& quality);
// Between lights: "SHADOWS_OFF" on, the seven other shadow keywords ("SHADOWS_DEPTH",
// "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
// "SHADOWS_SINGLE_CASCADE") off.
void ResetShadowKeywords(ShaderKeywordSet& keywords);

CameraShadowCullInfo* CreateCameraShadowCullInfo(const CullingParameters& camera, const SceneCullInput& input);
void DestroyCameraShadowCullInfo(CameraShadowCullInfo* info);

// One plane through a frustum edge (planes i and j, third axis k) and the light.
bool ComputeSilhouettePlane(const CameraShadowCullInfo& info, const Plane* planes, int i, int j, int k,
                            bool directional, const Vector3f& lightVector, float nearFraction, float farFraction,
                            Plane& out);
// The caster volume of a light against six camera planes; at most ten planes. skip may be null.
int ComputeCasterPlanes(const CameraShadowCullInfo& info, const Plane* cameraPlanes, bool directional,
                        const Vector3f& lightVector, const bool* skip, float nearFraction, float farFraction,
                        Plane* out);

// Keeps the entries that cast shadows into the view for the set's light.
bool ShadowCasterPasses(const RendererEntry& entry, const AABB& bounds, const ShadowCasterSet& set);
void FilterShadowCasters(VisibleIndexList& view, const RendererList& list, const ShadowCasterSet& set);
void FilterPointLightCasters(VisibleIndexList& view, const RendererList& list, const ShadowCasterSet& set);
void FilterSpotLightCasters(VisibleIndexList& view, const RendererList& list, const ShadowCasterSet& set);

// Per-caster bit masks of the cascades a directional light's caster can reach (bit k: cascade
// k). Left untouched with one cascade and no sphere fit.
void ComputeCascadeMasks(const AABB* casterBounds, int casterCount, uint8_t* masks, const ShadowCascade* cascades,
                         int cascadeCount, const Quaternionf& lightRotation, const Vector3f& lightDirection,
                         const CameraShadowCullInfo& info, int shadowProjection);

// A set for the light (lightIndex in the visible-light list) with its caster input; null when
// the light casts no shadows.
ShadowCasterSet* CreateShadowCasterSet(int lightIndex, const ShadowLight& light, const CameraShadowCullInfo& info,
                                       const SceneCullInput& cameraInput);
// Starts the set's caster jobs; renderingPath 0 (vertex-lit) culls no casters.
void CullShadowCasters(ShadowCasterSet& set, int renderingPath);
void WaitForShadowCasterSet(ShadowCasterSet& set);
// The sets of one lit culling for its visible lights, in light order: every shadow-casting
// directional light gets one; spot and point lights only when the quality level has shadows and
// the path is not vertex-lit. Their jobs are started; the output owns the sets.
void CreateAndCullShadowCasterSets(CullOutput& output, const ShadowLight* lights, int lightCount,
                                   const ShadowQuality& quality);
void DestroyShadowCasterSet(ShadowCasterSet* set);
