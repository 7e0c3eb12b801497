/*
 * Culls a scene for one camera and leaves the visible renderers in a CullOutput.
 * CullSceneForCamera refuses a camera already being culled, brings the registry up to date, drops
 * what the output kept from an earlier culling and fills its cullInput. CullScene then tests the
 * renderers in place or in jobs, gathers the visible ones, runs the callbacks and ends with the
 * lights. The renderer lists in cullInput size the index buffers, so they are filled before
 * PrepareVisibleLists runs. CullOutput owns those buffers, the caster sets and the shadow record,
 * and joins its jobs before releasing them.
 */
#include "Runtime/Rendering/Cameras/SceneCulling.h"

#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/Cameras/CullingGroup.h"
#include "Runtime/Rendering/Cameras/CullingJobs.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>

namespace
{
// Cameras between the start and the end of their culling (main thread only). Nesting is bounded
// by the refusal itself: one camera appears at most once.
constexpr int kMaxNestedCullings = 32;
// Used as a stack: the first g_CullingCameraCount entries are live, and the slots above keep stale
// pointers that IsCulling does not reach.
const Camera* g_CullingCameras[kMaxNestedCullings];
int g_CullingCameraCount = 0;

bool IsCulling(const Camera* camera)
{
    for (int i = 0; i < g_CullingCameraCount; ++i)
        if (g_CullingCameras[i] == camera)
            return true;
    return false;
}

// Records the camera for the lifetime of a scope. Marks must end in the reverse order of their
// start, as local variables do, because the destructor only lowers the count and so drops
// whichever entry is on top.
struct CullingMark
{
    bool taken = false;
    explicit CullingMark(const Camera* camera)
    {
        // With all 32 slots in use the camera is not recorded, and taken stays false so that the
        // destructor does not pop an outer culling's entry.
        if (g_CullingCameraCount < kMaxNestedCullings)
        {
            g_CullingCameras[g_CullingCameraCount++] = camera;
            taken = true;
        }
    }
    ~CullingMark()
    {
        if (taken)
            --g_CullingCameraCount;
    }
};
} // namespace

CullOutput::CullOutput()
    : visibleLists{}, visibleRenderers(kMemTempJobAlloc), willRenderRenderers(kMemTempJobAlloc),
      kindRenderers{dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
                    dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
                    dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
                    dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
                    dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
                    dynamic_array<BaseRenderer*>(kMemTempJobAlloc)},
      objectLightHits(kMemTempJobAlloc), objectLightOffsets(kMemTempJobAlloc), objectOffScreenLights(kMemTempJobAlloc),
      shadowCasterSets(kMemTempAlloc), cullInput{}, shadowInfo(nullptr), camera(nullptr), culled(0)
{
    // The initializer list spells out eleven arrays because each needs the memory label passed to
    // it; an added kind without an entry there would miss the label.
    static_assert(kRendererKindCount == 11, "one array per renderer kind");
}

// Joins come before any release: the culling jobs were handed visibleLists and the gather job a
// pointer to this object.
CullOutput::~CullOutput()
{
    WaitForJobs();
    WaitForJobGroup(rendererCullingJobs);
    WaitForJobGroup(gatherJob);
    FreeVisibleLists();
    for (ShadowCasterSet* set : shadowCasterSets)
        DestroyShadowCasterSet(set);
    DestroyCameraShadowCullInfo(shadowInfo);
}

// Leaves out the renderer culling and gather groups, which CullScene joins before it returns and
// the destructor waits for itself.
void CullOutput::WaitForJobs()
{
    WaitForJobGroup(occlusionJob);
    WaitForJobGroup(objectLightsJob);
    for (ShadowCasterSet* set : shadowCasterSets)
        WaitForShadowCasterSet(*set);
}

void CullOutput::FreeVisibleLists()
{
    for (VisibleIndexList& list : visibleLists)
    {
        if (list.indices != nullptr)
            LabelFree(list.indices, kMemTempAlloc);
        // Clearing the entry lets this run repeatedly, from PrepareVisibleLists and again from the
        // destructor, without freeing a buffer twice.
        list = VisibleIndexList{};
    }
}

void SetCullingPlanes(SceneCullInput& input, const Plane* planes, int count)
{
    count = std::clamp(count, 0, kMaxCullingPlanes);
    std::copy(planes, planes + count, input.cullingPlanes);
    input.planeCount = count;
    // Six planes give (6 + 3) & ~3 = 8, two groups whose last two lanes repeat the sixth plane;
    // the maximum of ten gives 12. planeCount keeps the unrounded number.
    input.packedPlaneCount = PackPlanes(planes, count, input.packedPlanes);
}

// Spherical mode stores each layer's distance as it is, zero included. Planar mode stores a limit
// along the view direction measured from the world origin, not from the camera, and there a zero
// distance means the far clip.
void CalculateLayerCullValues(SceneCullInput& input, const CullingParameters& parameters)
{
    input.distanceMode = parameters.layerCullSpherical ? kCullDistanceSpherical : kCullDistancePlanar;
    // With position (0, 0, 5) and view direction (0, 0, 1) the base is 5, so a layer distance of
    // 20 is stored as 25, and a zero distance with farClip 100 as 105.
    float base = Dot(parameters.position, parameters.viewDirection);
    for (int layer = 0; layer < kCullLayerCount; ++layer)
    {
        float distance = parameters.layerCullDistances[layer];
        if (parameters.layerCullSpherical)
            input.layerCullValues[layer] = distance;
        else
            input.layerCullValues[layer] = base + (distance != 0.0f ? distance : parameters.farClip);
    }
}

void PrepareVisibleLists(CullOutput& output, const RendererList* lists)
{
    output.FreeVisibleLists();
    for (int k = 0; k < kRendererListCount; ++k)
    {
        VisibleIndexList& visible = output.visibleLists[k];
        // One slot for each renderer in the list, enough even if all are visible. An empty list
        // keeps a null pointer and capacity 0.
        visible.capacity = lists[k].count;
        if (lists[k].count != 0)
            visible.indices = static_cast<int32_t*>(
                LabelAllocEx(size_t(lists[k].count) * sizeof(int32_t), alignof(int32_t), kMemTempAlloc, 0, __FILE__, __LINE__));
    }
}

namespace
{
void FillCullInput(const CullingParameters& p, RendererRegistry& registry, CullOutput& output)
{
    SceneCullInput& input = output.cullInput;
    // The output may be reused, so values of an earlier culling are wiped first; without camera
    // intermediates that list then stays at its default.
    input = SceneCullInput{};
    input.orthographic = p.orthographic ? 1 : 0;
    input.viewPosition = p.position;
    input.fieldOfView = p.fieldOfView;
    input.orthographicSize = p.orthographicSize;
    input.targetHeight = p.targetHeight;
    SetCullingPlanes(input, p.planes, 6);
    input.layerMask = p.cullingMask;
    CalculateLayerCullValues(input, p);
    input.cullMatrix = p.worldToClip;
    input.distanceOrigin = p.position;
    input.rendererLists[kStaticRenderers] = registry.GetStaticList();
    input.rendererLists[kDynamicRenderers] = registry.GetDynamicList();
    input.rendererLists[kSceneIntermediateRenderers] = registry.GetIntermediateList();
    if (p.cameraIntermediate != nullptr)
        input.rendererLists[kCameraIntermediateRenderers] = *p.cameraIntermediate;
    input.lodData = p.lodData;
    input.lodRecordCount = p.lodRecordCount;
    input.renderingPath = p.renderingPath;
    input.forwardPath = p.renderingPath == 1 ? 1 : 0;
    input.cullLights = (p.flags & kCullLights) != 0 ? 1 : 0;
    input.visibleLists = output.visibleLists;
}

// With no light registered (or no lighting code to cull them) the groups stay empty and no
// renderer gets candidate lights; otherwise the lighting code's step fills them.
void CullLights(CullOutput& output)
{
    const LightCullingStep step = GetLightCullingStep();
    if (LightManager::Get().GetLightCount() == 0 || step == nullptr)
        return;
    step(output);
}

// The registry stays locked during the loop because a message handler may try to add or remove
// renderers while the array of raw pointers is being walked.
void SendWillRenderObject(RendererRegistry& registry, const dynamic_array<BaseRenderer*>& renderers)
{
    registry.Lock();
    for (BaseRenderer* base : renderers)
    {
        // Only a component can receive messages; other drawables never ask for the pass.
        if (Renderer* renderer = dynamic_cast<Renderer*>(base))
        {
            MessageData data;
            renderer->DispatchMessage(kOnWillRenderObject, data);
        }
    }
    registry.Unlock();
}
} // namespace

// Returns false only for a recursive culling of the same camera, and then leaves output untouched.
bool CullSceneForCamera(const CullingParameters& parameters, CullOutput& output)
{
    if (IsCulling(parameters.camera))
    {
        OLVEX_ERROR_OBJECT(parameters.cameraInstanceID, "Recursive culling with the same camera is not possible.");
        return false;
    }
    // Lives until the function returns, so it covers every callback below; a handler may still
    // cull a different camera.
    CullingMark mark(parameters.camera);
    RendererRegistry& registry = parameters.registry != nullptr ? *parameters.registry : Renderer::Registry();

    // The groups' script handlers run first, before anything reads the registry.
    CullingGroupManager* groups = CullingGroupManager::Instance();
    if (groups != nullptr && groups->Count() != 0)
    {
        // A temporary input that carries only the planes, since output.cullInput is not filled
        // until the registry is up to date.
        SceneCullInput planes{};
        SetCullingPlanes(planes, parameters.planes, 6);
        UpdateCullingGroups(*groups, planes, parameters.cameraInstanceID, output.occlusionJob);
    }

    // Before anything reads the registry: queued renderers join, queued bounds are refreshed.
    Renderer::ProcessPendingRenderers(false);
    registry.ApplyPendingBounds();

    // An output culled before drops what that culling left: its caster sets and shadow record.
    output.WaitForJobs();
    for (ShadowCasterSet* set : output.shadowCasterSets)
        DestroyShadowCasterSet(set);
    output.shadowCasterSets.clear();
    DestroyCameraShadowCullInfo(output.shadowInfo);
    output.shadowInfo = nullptr;

    output.camera = parameters.camera;
    output.shadowQuality = parameters.shadowQuality;
    output.activeLights.Clear();
    output.objectLightHits.clear();
    output.objectLightOffsets.clear();
    output.objectOffScreenLights.clear();
    FillCullInput(parameters, registry, output);
    PrepareVisibleLists(output, output.cullInput.rendererLists);
    if ((parameters.flags & kCullLights) != 0)
        output.shadowInfo = CreateCameraShadowCullInfo(parameters, output.cullInput);

    CullScene(output.cullInput, parameters.camera, registry, output);
    output.culled = 1;
    return true;
}

void CullScene(SceneCullInput& input, const Camera* camera, RendererRegistry& registry, CullOutput& output)
{
    output.visibleRenderers.clear();
    output.willRenderRenderers.clear();
    for (dynamic_array<BaseRenderer*>& kind : output.kindRenderers)
        kind.clear();

    // Locked until the gather is joined: the jobs read the entry array, so a callback below may
    // neither add (refused) nor remove (deferred) a renderer meanwhile.
    registry.Lock();
    // A small scene is culled and gathered here, without waking a worker.
    const bool inPlace = output.occlusionJob.IsEmpty() && CullRenderersInPlace(input, output.visibleLists);
    // When culled in place, visibleLists is already filled and the gather waits until after the
    // sceneCulled hook. Otherwise the gather is chained behind the culling jobs.
    if (!inPlace)
    {
        SubmitRendererCulling(output.rendererCullingJobs, output.occlusionJob, input, output.visibleLists);
        SubmitJobAfter(output.gatherJob, &GatherVisibleRenderers, &output, output.rendererCullingJobs);
    }

    // The hook needs finished index lists, so only the culling is joined here. The gather job may
    // still be running, which is why the per-kind hooks come after its own join.
    WaitForJobGroup(output.rendererCullingJobs);
    EngineEventHooks& hooks = EngineEventHooks::Instance();
    hooks.sceneCulled.Invoke(output.visibleLists, input.rendererLists);

    if (inPlace)
        GatherVisibleRenderers(&output);
    WaitForJobGroup(output.gatherJob);
    registry.Unlock();
    for (int k = 0; k < kRendererKindCount; ++k)
    {
        if (hooks.visibleRenderersOfKind[k].Count() == 0)
            continue;
        hooks.visibleRenderersOfKind[k].Invoke(output.kindRenderers[k].data(), output.kindRenderers[k].size(),
                                               const_cast<Camera*>(camera));
    }

    SendWillRenderObject(registry, output.willRenderRenderers);

    // Scripts that moved an object in "OnWillRenderObject" are seen by the render loops.
    for (VisibleRendererRecord& record : output.visibleRenderers)
    {
        // The refresh must precede the copy, because each record holds its own snapshot of the
        // transform taken before the callbacks ran.
        record.renderer->RefreshTransformInfoIfDirty();
        std::memcpy(&record.transform, &record.renderer->GetTransformInfo(), sizeof(TransformInfo));
    }

    // Last: the per-object light lists read the final transforms.
    if (input.cullLights)
        CullLights(output);
}
