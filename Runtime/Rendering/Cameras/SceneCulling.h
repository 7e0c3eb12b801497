#pragma once
// Scene culling: which renderers a camera sees, what the render loops need of each, and (for
// lit renders) which lights touch the view and which renderers cast their shadows.
//
// The camera describes itself in a CullingParameters record (planes, position, layer mask and
// distances, LOD data, path), so culling needs nothing of the Camera class. CullSceneForCamera
// runs on the main thread and spreads the per-renderer tests over the job workers; every
// renderer job is joined before it returns. The per-object light-list job and shadow-caster jobs
// may still run afterwards: CullOutput::WaitForJobs joins them.
// Failures: a camera culled again from inside its own culling logs "Recursive culling with the
// same camera is not possible." and leaves the output as it was.

#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Scripting/LODGroupManager.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Threads/JobScheduler.h"

#include <cstdint>

class Camera;
class Shader;
struct CameraShadowCullInfo;
struct ShadowCasterSet;

// Per-layer distance tests.
enum CullDistanceMode
{
    kCullDistanceNone = 0,
    kCullDistancePlanar = 1,
    kCullDistanceSpherical = 2,
};

// Request flags of one culling.
enum CullRequestFlags
{
    kCullEvenWhenDisabled = 1,
    kCullOcclusion = 2,
    kCullLights = 4,
};

constexpr int kCullLayerCount = 32;

// What the jobs read; one lives in each CullOutput.
struct SceneCullInput
{
    uint8_t orthographic;
    Vector3f viewPosition;
    float fieldOfView;
    float orthographicSize;
    int32_t targetHeight;
    Plane cullingPlanes[kMaxCullingPlanes]; // left, right, bottom, top, near, far for a camera
    int32_t planeCount;
    uint32_t layerMask;
    float layerCullValues[kCullLayerCount];
    int32_t distanceMode;
    Vector3f lightDirection;
    PackedPlaneGroup packedPlanes[kMaxPackedPlaneGroups];
    int32_t packedPlaneCount; // planeCount rounded up to four
    Matrix4x4f cullMatrix;
    Vector3f distanceOrigin;
    RendererList rendererLists[kRendererListCount];
    const LODComputeResult* lodData; // indexed by an entry's LOD manager
    int32_t lodRecordCount;
    uint8_t forwardPath;
    uint8_t cullLights;
    int32_t renderingPath;
    VisibleIndexList* visibleLists;
};

// One visible renderer as the render loops read it.
struct VisibleRendererRecord
{
    TransformInfo transform;
    BaseRenderer* renderer;
    float lodFade;
};

// What shadow culling reads of the current quality level.
struct ShadowQuality
{
    int32_t shadows = 2;          // 0 none, 1 hard only, 2 hard and soft
    int32_t shadowProjection = 1; // 1 sphere fit, 0 plain fit
    float shadowDistance = 150.0f;
};

// The camera's side of a culling: everything culling needs, filled by the camera.
struct CullingParameters
{
    const Camera* camera = nullptr; // identity for the recursion check; handed to kind callbacks
    int32_t cameraInstanceID = 0;
    int32_t flags = kCullLights;
    bool orthographic = false;
    Vector3f position;
    Vector3f viewDirection = Vector3f(0, 0, -1);
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
    float aspect = 1.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    Plane planes[6]; // left, right, bottom, top, near, far
    Matrix4x4f worldToClip;
    Matrix4x4f worldToCamera;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerCullDistances[kCullLayerCount] = {};
    bool layerCullSpherical = false;
    int32_t renderingPath = 1;
    const LODComputeResult* lodData = nullptr;
    int32_t lodRecordCount = 0;
    // The camera's own intermediate renderers (none when null).
    const RendererList* cameraIntermediate = nullptr;
    ShadowQuality shadowQuality;
    // The registry to cull (the engine's when null).
    RendererRegistry* registry = nullptr;
};

class CullOutput
{
public:
    CullOutput();
    ~CullOutput();
    CullOutput(const CullOutput&) = delete;
    CullOutput& operator=(const CullOutput&) = delete;

    // Joins the jobs that may outlive CullSceneForCamera (per-object lights, shadow casters).
    void WaitForJobs();
    void WaitForObjectLights() { WaitForJobGroup(objectLightsJob); }

    JobGroupHandle occlusionJob;
    JobGroupHandle rendererCullingJobs;
    VisibleIndexList visibleLists[kRendererListCount];
    JobGroupHandle gatherJob;
    dynamic_array<VisibleRendererRecord> visibleRenderers;
    dynamic_array<BaseRenderer*> willRenderRenderers;
    dynamic_array<BaseRenderer*> kindRenderers[kRendererKindCount];
    // The culled lights (empty while no light is registered or no lighting culls them,
    // LightManager.h), and per visible renderer its candidate lights: the hits of renderer i are
    // objectLightHits[objectLightOffsets[i] .. objectLightOffsets[i + 1]), best first, and
    // objectOffScreenLights[i] says whether some came from off-screen lights. The job that fills
    // them may still run after the culling; WaitForObjectLights joins it.
    ActiveLights activeLights;
    JobGroupHandle objectLightsJob;
    dynamic_array<ObjectLightHit> objectLightHits;
    dynamic_array<int32_t> objectLightOffsets;
    dynamic_array<uint8_t> objectOffScreenLights;
    dynamic_array<ShadowCasterSet*> shadowCasterSets;
    SceneCullInput cullInput;
    CameraShadowCullInfo* shadowInfo;
    ShadowQuality shadowQuality; // the culling's, for the shadow caster sets
    const Camera* camera;
    uint8_t culled;
    // The replacement the render draws with: the cull's own, else the camera's; null for none.
    // The tag id picks the replacement's subshaders (-1: its first for every material).
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;

private:
    void FreeVisibleLists();
    friend void PrepareVisibleLists(CullOutput& output, const RendererList* lists);
};

void SetCullingPlanes(SceneCullInput& input, const Plane* planes, int count);
// Fills the input's per-layer values for the parameters' distance mode.
void CalculateLayerCullValues(SceneCullInput& input, const CullingParameters& parameters);
// Sizes the five index arrays to their lists' counts.
void PrepareVisibleLists(CullOutput& output, const RendererList* lists);
// The whole culling of one camera: pending renderers and bounds, the input, the renderer jobs,
// the scene-culled and per-kind callbacks, the will-render pass and the transform snapshots.
// False when refused (recursive culling).
bool CullSceneForCamera(const CullingParameters& parameters, CullOutput& output);
// The culling proper over a prepared input.
void CullScene(SceneCullInput& input, const Camera* camera, RendererRegistry& registry, CullOutput& output);
