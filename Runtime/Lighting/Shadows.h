#pragma once
// Shadow maps of the shadowed lights: how large a light's map is and which render-texture
// format it takes, how a directional light's shadow distance is split into cascades, the
// matrices of the light cameras (the spot camera, the six cube faces of a point light, one
// fitted orthographic camera per cascade, close fit or stable fit with texel snapping), the
// draw order of the casters, and the receiver parameters the lit passes sample with.
//
// Threads: main thread, except the caster job (one per shadowed light), which writes only its
// header on a worker; the planning and fitting functions are pure, so the job shares no state.
// Failures: a light that cannot get a map (no casters, no cube render textures, no usable format,
// a map of 4 pixels or less after the memory budget, a texture the pool cannot make) is answered
// with false or null and is drawn unshadowed. Nothing is logged.

#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"
#include "Services/Threads/JobScheduler.h"

#include <cstdint>
#include <vector>

struct QualitySetting;

// ---- map size and format ----

// What the map choices read of the device.
struct ShadowMapDevice
{
    float videoMemoryMB = 512.0f;
    int32_t maxRenderTextureSize = 4096;
    int32_t maxCubemapSize = 4096;
    bool cascades = true;            // the device can sample cascaded maps
    bool cubeRenderTextures = true;
    bool pointShadowsInARGB32 = false; // point maps render into format 0 instead of a float format
    bool nativeShadowMaps = true;      // format 3 (depth compared while sampling)
    int32_t shaderLevel = 30;
    bool softShadows = true;           // the device allows soft shadows
    uint32_t supportedFormats = ~0u;   // bit f: render-texture format f can be rendered
    int64_t textureBytesInUse = 0;     // textures and render textures the device holds
    int64_t renderTextureBytesInUse = 0;
};
// The device of this process (graphics capabilities and frame statistics).
ShadowMapDevice CurrentShadowMapDevice();

// The smallest power of two >= x (1 for x <= 1).
int NextPowerOfTwo(int x);

// The side of a light's map before the format and budget steps. shift = 3 - the light's shadow
// resolution; projectedExtent: a spot or point light's largest screen extent in pixels.
int ShadowMapSize(int lightType, int screenWidth, int screenHeight, float projectedExtent, int shift,
                  const ShadowMapDevice& device);

// The cascade split distances and fractions: count of cascades (1, 2 or 4) from the near plane to
// the shadow distance; entries past the count continue at 1.01 x the entry before.
struct ShadowSplits
{
    int32_t count = 1;
    float distances[5] = {};
    float fractions[5] = {};
};
ShadowSplits ComputeShadowSplits(int lightType, bool orthographicCamera, bool deviceCascades, float nearClip,
                                 float shadowDistance, const QualitySetting& quality);

// The map a light gets: size, format, cube flag, grid of cascade tiles.
struct ShadowMapPlan
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 3;
    bool cube = false;
    int32_t cascadeCount = 1;
};
// Format and shape: false when the device cannot hold the light's map.
bool ChooseShadowMapFormat(int lightType, int cascadeCount, const ShadowMapDevice& device, ShadowMapPlan& plan);
// Halves the map while it does not fit 30 % of the free video memory (stopping by the 10-pixel
// rule); false when it ends at 4 pixels or less on a side.
bool FitShadowMapToBudget(const ShadowMapDevice& device, ShadowMapPlan& plan);
// The whole choice for one light; false: no map (the light draws unshadowed).
bool PlanShadowMap(int lightType, int shadowResolution, int screenWidth, int screenHeight, float projectedExtent,
                   int cascadeCount, const ShadowMapDevice& device, ShadowMapPlan& plan);

// The pixel rectangle a cascade draws into: its grid tile, inset by one pixel on every side when
// the map holds one cascade.
struct ShadowTileRect
{
    int32_t x, y, width, height;
};
ShadowTileRect ShadowCascadeViewport(int cascade, int cascadeCount, int mapWidth, int mapHeight);

// The factor on a directional light's normal bias while its casters are drawn: 2.5 for soft
// shadows (type 2) that the device and the quality level allow (shader level 30 or more, cascades,
// the level's "shadows" above 1 and a shadow distance above 0), whose filter reaches further than
// one texel; else 1.
float ShadowNormalBiasScale(int shadowType, const ShadowMapDevice& device, const QualitySetting& quality);

// ---- light cameras ----

// Clip space to texture space: scale 0.5, offset 0.5 in x, y and z.
Matrix4x4f ClipToTextureMatrix();

struct SpotShadowMatrices
{
    Matrix4x4f view, projection, worldToShadow;
};
SpotShadowMatrices ComputeSpotShadowMatrices(const Matrix4x4f& worldToLocalNoScale, float spotAngle, float range);

struct PointShadowMatrices
{
    Matrix4x4f views[6];
    Matrix4x4f projection;
    Vector3f faceDirections[6]; // +X, -X, +Y, -Y, +Z, -Z
    float nearPlane;
};
PointShadowMatrices ComputePointShadowMatrices(const Vector3f& lightPosition, float range);

// One cascade's fitted light camera.
struct ShadowCascadeFit
{
    Matrix4x4f lightMatrix;   // world transform of the light camera
    Matrix4x4f projection;    // orthographic
    Matrix4x4f worldToShadow; // texture x projection x view, before the atlas step
    Vector3f lightPosition;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float depthNear = 0.0f; // the cascade's range along the camera
    float depthFar = 0.0f;
    Sphere sphere{Vector3f(), -1e9f};
    bool valid = false;
};

// What the shadow maps read of the camera.
struct ShadowMapCamera
{
    Matrix4x4f cameraToWorld;
    bool orthographic = false;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float orthographicSize = 5.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

// What the cascade fitting reads of the camera, the light, the bounds and the quality level.
struct CascadeFitInput
{
    Quaternionf lightRotation = Quaternionf::Identity();
    MinMaxAABB casterBounds;   // empty: min above max
    MinMaxAABB receiverBounds;
    ShadowMapCamera camera;
    float shadowDistance = 150.0f;
    int32_t shadowProjection = 1; // 0 close fit, 1 stable fit
    float shadowNearPlaneOffset = 2.0f;
    int32_t mapWidth = 1024;
    int32_t mapHeight = 1024;
    ShadowSplits splits;
};

struct CascadeFitOutput
{
    ShadowCascadeFit cascades[4];
    Matrix4x4f worldToShadow[4]; // after the atlas step; slots without a valid cascade take the first valid one
    Vector4f splitSpheres[4];    // centre and radius squared
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};
void FitShadowCascades(const CascadeFitInput& input, CascadeFitOutput& out);

// ---- caster order ----

// From the top bit: two-sided caster, 31 bits of the material's state hash, 16 bits of the
// renderer's class id, 2 zero bits, 14 bits of the depth (0 to 1) x 16383.
uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialHash, int classID, float depth);

// ---- receivers ----

struct ShaderKeywordSet;
namespace Tintlore
{
class RuntimeShader;
}

// A directional light's cascades as the receivers and the screen-space collection read them.
struct CascadeShadowParams
{
    Matrix4x4f worldToShadow[4];
    int32_t count = 1;
    float distances[5] = {};
    Vector4f splitSpheres[4]; // centre and radius squared
};
// "_World2Shadow1" to "_World2Shadow3", the split distances and spheres, the cascade scales and
// "SHADOWS_SINGLE_CASCADE" (on below two cascades). The first matrix is the light's own
// "_World2Shadow" and is left to SetupLightShadowParameters.
void SetupCascadeShadowParams(const CascadeShadowParams& params, ShaderKeywordSet& keywords);

// The collection shader's subshader: 0, except for soft shadows (type 2) when soft shadows are
// allowed and the device's shader level is 30 or more: then the first subshader tagged
// "ShadowmapFilter" = "PCF_5x5" when its index is 1 or more.
int ChooseCollectSubShader(const Tintlore::RuntimeShader& shader, int shadowType, bool softShadows, int shaderLevel);

// ---- one light's map ----

class CommandBufferLists;
class CullOutput;
class Material;
class RenderTexture;
class Shader;
struct ActiveLight;

// One caster with shadow-caster passes: bit i of the mask draws it into face or cascade i.
struct ShadowCasterDraw
{
    VisibleRendererRecord node;
    float lodFade;
    int32_t casterIndex;
    uint32_t visibilityMask;
    int32_t firstPass;
    int32_t endPass;
};
struct ShadowCasterPass
{
    int32_t subMesh;
    int32_t subShader;
    Shader* shader;
    Material* material;
};

// What PrepareShadowMap hands the caster job and RenderShadowMap: the light, the map's shape, the
// casters and, once the job is done, their draws and the light cameras. Shared between the main
// thread and the job's worker; the main thread reads the job's results only after waiting on it.
class ShadowMapJobHeader : public ThreadSharedObject
{
public:
    // A header dropped before its map was drawn still outlives its job.
    ~ShadowMapJobHeader() override { WaitForJobGroup(job); }

    // The light and the camera (copied on the main thread).
    int32_t lightType = 1;
    int32_t shadowType = 1;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float bias = 0.05f;
    float normalBias = 0.4f; // the light's, by ShadowNormalBiasScale
    Vector3f lightPosition;
    Vector3f lightForward{0, 0, 1};
    Quaternionf lightRotation = Quaternionf::Identity();
    Matrix4x4f worldToLightNoScale;
    const ShadowCasterSet* casterSet = nullptr;
    const CommandBufferLists* commandBuffers = nullptr; // the light's, run around the casters
    const CullOutput* cull = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    CascadeFitInput fit; // the camera, the receivers and the map for the cascade fitting
    ShadowSplits splits;
    ShadowMapPlan plan;

    // What the job fills.
    std::vector<ShadowCasterDraw> draws;
    std::vector<ShadowCasterPass> passes;
    CascadeFitOutput cascades;
    SpotShadowMatrices spot;
    PointShadowMatrices point;
    Matrix4x4f worldToShadow[4];

    JobGroupHandle job;
    RenderTexture* texture = nullptr;
};

// The map of one shadowed light of the output, its caster job started (run at once without a
// job scheduler); null, nothing allocated, when the receivers are empty, the light has no caster
// set or no casters, or the device cannot hold its map. The caller drops the header with
// Release(kMemTempJobAlloc).
ShadowMapJobHeader* PrepareShadowMap(const CullOutput& cull, const ActiveLight& light, const MinMaxAABB& receivers,
                                     const ShadowMapCamera& camera, const QualitySetting& quality,
                                     const ShadowMapDevice& device);
// The caster job: draw records, caster bounds and light cameras into the header.
void ShadowCasterJob(ShadowMapJobHeader* header);
// Waits for the job, draws the casters into a pooled "Shadowmap" texture and answers it (the
// caller gives it back to the pool); null when the pool cannot make it. The device's camera,
// projection, viewport and winding are restored.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header);
// How many maps RenderShadowMap has drawn since start-up (a statistic: a scene with no caster in
// a shadowed light's view draws none).
uint64_t ShadowMapsDrawn();

class Camera;

// The screen-space collection of a directional light's map: a pooled screen-size "Screenspace
// ShadowMap" drawn with "Hidden/Internal-PrePassCollectShadows" (cleared to (1, 0, 1, 0)) from the
// camera depth texture and the map, after SetupCascadeShadowParams and the light's
// SetupLightShadowParameters. The caller gives it back to the pool; the map stays with its owner.
// Null without the collection shader or a texture.
// lightBuffers: the light's command buffers (events 2 and 3 run around the quad), or null.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, RenderTexture* shadowMap, int shadowType, bool softShadows,
                                         ShaderKeywordSet& keywords, const ShadowDeviceSupport& device,
                                         const ShadowQuality& quality, const CommandBufferLists* lightBuffers = nullptr);
// Forgets the collection material (tests, shutdown).
void ReleaseShadowCollectMaterial();
// Fills the render loops' shadow hooks (LightManager.h).
void InstallShadowHooks();
