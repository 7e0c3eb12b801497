// One shadowed light's map: the main-thread preparation (shape, format, splits), the caster job
// (draw records, caster bounds, light cameras) and the drawing of the casters into a pooled
// texture, one pass per spot light, per cascade tile or per cube face.

#include "Runtime/Lighting/Shadows.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Loops/DepthPasses.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <span>

namespace
{
// The empty box is the one that starts with its minimum at plus infinity and its maximum at minus
// infinity, so that the first receiver added replaces both ends. The last test also catches a
// finite inverted box: a minimum x of 3 with a maximum x of 2 counts as empty.
bool ReceiversEmpty(const MinMaxAABB& b)
{
    return (b.min.x == INFINITY && b.min.y == INFINITY && b.min.z == INFINITY) ||
           (b.max.x == -INFINITY && b.max.y == -INFINITY && b.max.z == -INFINITY) || b.min.x > b.max.x;
}

void RunCasterJob(void* data) { ShadowCasterJob(static_cast<ShadowMapJobHeader*>(data)); }

// The memory comes from a labelled, 16-byte aligned allocation and the header is built in it by
// placement new. A plain delete must therefore not be used on it: its owner has to run the
// destructor and give the memory back under the same label.
ShadowMapJobHeader* NewHeader()
{
    void* memory = LabelAllocEx(sizeof(ShadowMapJobHeader), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    return new (memory) ShadowMapJobHeader();
}
} // namespace

// Returns null when there is nothing to draw: no receivers, no light or caster set, no casters, or
// no plan for the map. The header is allocated after the last of these tests, so a null result
// leaves nothing to free. Otherwise the caller gets a header whose job may still be running;
// RenderShadowMap waits for it.
ShadowMapJobHeader* PrepareShadowMap(const CullOutput& cull, const ActiveLight& active, const MinMaxAABB& receivers,
                                     const ShadowMapCamera& camera, const QualitySetting& quality,
                                     const ShadowMapDevice& device)
{
    if (ReceiversEmpty(receivers) || active.light == nullptr || active.shadowCasterSet == nullptr ||
        cull.shadowInfo == nullptr)
        return nullptr;
    ShadowCasterSet& set = *active.shadowCasterSet;
    // The caster lists are results of the set's own culling, so they may be read only after this
    // wait; both the event below and the count depend on them.
    WaitForShadowCasterSet(set);
    // Casters count as seen, as the camera's own culling tells of what it found: a caster out of
    // view whose shadow falls into it becomes visible.
    EngineEventHooks::Instance().sceneCulled.Invoke(set.casterLists, cull.cullInput.rendererLists);
    uint64_t casters = 0;
    for (const VisibleIndexList& list : set.casterLists)
        casters += list.count;
    if (casters == 0)
        return nullptr;

    const Light& light = *active.light;
    const int type = light.GetType();
    // The splits come before the plan because the number of cascades is one of the inputs of the
    // map's size.
    const ShadowSplits splits = ComputeShadowSplits(type, camera.orthographic, device.cascades, camera.nearClip,
                                                    cull.shadowInfo->shadowDistance, quality);
    // A spot or point light's map follows how much of the screen it covers.
    const float extent = std::max(active.screenRect.width * float(camera.screenWidth),
                                  active.screenRect.height * float(camera.screenHeight));
    // The extent handed to the plan is the larger side of the light's screen rectangle in pixels.
    // A rectangle of 0.5 by 0.25 on a 1920 by 1080 screen covers 960 by 270 pixels and gives 960.
    ShadowMapPlan plan;
    if (!PlanShadowMap(type, light.GetShadowResolution(), camera.screenWidth, camera.screenHeight, extent,
                       splits.count, device, plan))
        return nullptr;

    ShadowMapJobHeader* header = NewHeader();
    header->lightType = type;
    header->shadowType = light.GetDrawnShadowType();
    header->range = light.GetRange();
    header->spotAngle = light.GetSpotAngle();
    header->bias = light.GetShadows().m_Bias;
    // The scale for the shadow type and device is applied once here; the directional branch of
    // RenderShadowMap later multiplies the result by the texel size of each cascade.
    header->normalBias = light.GetShadows().m_NormalBias * ShadowNormalBiasScale(header->shadowType, device, quality);
    header->lightPosition = light.GetWorldPosition();
    header->lightForward = light.GetWorldForward();
    header->worldToLightNoScale = light.GetWorldToLightMatrix();
    // The rotation is stored only when the light has a game object with a transform; otherwise the
    // header keeps the rotation it was constructed with. It must be set before it is copied into
    // the cascade fit below.
    if (const GameObject* go = light.GetGameObjectPtr())
        if (const Transform* transform = static_cast<const Transform*>(go->FindTransform()))
            header->lightRotation = transform->GetWorldRotation();
    // The header borrows the caster set, the light's command buffers and the culling output by
    // pointer. All three must stay alive and unmoved until the job is done, and the command
    // buffers until the map is drawn.
    header->casterSet = &set;
    header->commandBuffers = &light.GetCommandBuffers();
    header->cull = &cull;
    header->replacementShader = cull.replacementShader;
    header->replacementTag = cull.replacementTag;
    header->splits = splits;
    header->plan = plan;

    // The fit holds copies of the camera, receivers and splits, so the job never reads the live
    // camera. Its caster bounds are not filled here: the job measures them before it fits the
    // cascades.
    CascadeFitInput& fit = header->fit;
    fit.lightRotation = header->lightRotation;
    fit.receiverBounds = receivers;
    fit.camera = camera;
    fit.shadowDistance = cull.shadowInfo->shadowDistance;
    fit.shadowProjection = quality.shadowProjection;
    fit.shadowNearPlaneOffset = quality.shadowNearPlaneOffset;
    fit.mapWidth = plan.width;
    fit.mapHeight = plan.height;
    fit.splits = splits;
    // All four matrices are copied out with the finished map, but the job writes only the first
    // for a spot light and none for a point light or an empty draw list. Zeroing them gives the
    // unused ones a defined value.
    for (Matrix4x4f& m : header->worldToShadow)
        std::fill(m.GetPtr(), m.GetPtr() + 16, 0.0f);

    // This comes last because the job may start at once and reads the header fields set above.
    // From here until the wait in RenderShadowMap, the job's results must not be touched on this
    // thread. Without a scheduler the same work runs inline before the return.
    if (HasJobScheduler())
        SubmitJob(header->job, &RunCasterJob, header);
    else
        ShadowCasterJob(header);
    return header;
}

// Turns the culled casters into draws and a flat list of passes, then computes the light cameras
// for the light's type. It writes its results only into the header, which is what lets it run
// beside the main thread. The order matters: the cascade fit needs the caster bounds gathered in
// the loop, and the cascade masks need the fitted cascades.
void ShadowCasterJob(ShadowMapJobHeader* header)
{
    ShadowMapJobHeader& h = *header;
    const ShadowCasterSet& set = *h.casterSet;
    const bool directional = h.lightType == kLightDirectional;
    const ReplacementShader replacement{h.replacementShader, h.replacementTag};
    MinMaxAABB& bounds = h.fit.casterBounds;
    // Inverted infinities are the neutral start for the min and max below, so the first measured
    // box replaces them whole. If no box is measured, the cascade fit receives the bounds in this
    // inverted state.
    bounds.min = Vector3f(INFINITY, INFINITY, INFINITY);
    bounds.max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    // One draw and, mostly, one pass per caster: reserved once.
    size_t casterCount = 0;
    for (const VisibleIndexList& list : set.casterLists)
        casterCount += size_t(list.count);
    h.draws.reserve(casterCount);
    h.passes.reserve(casterCount);
    std::vector<AABB> casterBoxes;
    casterBoxes.reserve(casterCount);

    // Counts every listed caster over all renderer lists, including those skipped for a null
    // renderer or for having no usable pass. The indices stored in the draws can therefore have
    // gaps and are not positions in the draw array.
    int casterIndex = 0;
    for (int k = 0; k < kRendererListCount; ++k)
    {
        const VisibleIndexList& list = set.casterLists[k];
        const RendererList& renderers = set.casterInput.rendererLists[k];
        for (uint64_t i = 0; i < list.count; ++i, ++casterIndex)
        {
            // One index addresses two parallel arrays of the renderer list, the entries and their
            // bounds.
            const int32_t index = list.indices[i];
            BaseRenderer* renderer = renderers.entries[index].renderer;
            const AABB& box = renderers.bounds[index];
            if (renderer == nullptr)
                continue;
            // Only casters inside the light's caster volume measure the cascades' depth.
            const bool measured = directional && AABBOutsidePlanes(box, set.casterInput.cullingPlanes,
                                                                   set.casterInput.planeCount);
            // The passes of one renderer lie next to each other in the shared array, and the draw
            // keeps them as a half-open range. If 10 passes exist already and two of a renderer's
            // three materials can cast, its range is 10 to 12, with 12 not included.
            const int32_t first = static_cast<int32_t>(h.passes.size());
            for (int m = 0; m < renderer->GetMaterialCount(); ++m)
            {
                Material* material = PPtr<Material>(renderer->GetMaterial(m));
                if (material == nullptr)
                    continue;
                // A replacement shader, when set, takes the place of every material's own shader.
                // The material still matters, since the subshader is chosen from it; a negative
                // index means that this material does not cast.
                Shader* shader = replacement.shader != nullptr ? replacement.shader : material->ShaderOrDefault();
                const int subShader = SubShaderIndexForReplacement(*material, replacement);
                int passIndex = 0;
                // The pass is looked up here only to learn whether it exists. RenderShadowCasters
                // finds it again from the stored shader and subshader, so the index written here
                // is dropped.
                if (shader == nullptr || subShader < 0 || shader->ShadowCasterPassForSubShader(subShader, &passIndex) == nullptr)
                    continue;
                h.passes.push_back(ShadowCasterPass{renderer->GetSubsetIndex(m), subShader, shader, material});
            }
            const int32_t end = static_cast<int32_t>(h.passes.size());
            // A renderer without any caster pass gets no draw. The draw and its box are added
            // together, which keeps both arrays in step: the cascade masks are computed by box
            // index and handed out by draw index.
            if (end != first)
            {
                VisibleRendererRecord node{renderer->GetTransformInfo(), renderer, 0.0f};
                // The mask starts with bit 0 alone, which is what a spot light needs, as its
                // single view is drawn with index 0. Point and directional lights overwrite it
                // below.
                h.draws.push_back(ShadowCasterDraw{node, 0.0f, casterIndex, 1u, first, end});
                casterBoxes.push_back(box);
            }
            if (measured)
            {
                // The box is stored as centre and half size, so a centre of 5 with an extent of 2
                // on one axis spans 3 to 7.
                const Vector3f lo = box.m_Center - box.m_Extent, hi = box.m_Center + box.m_Extent;
                bounds.min = Vector3f(std::min(bounds.min.x, lo.x), std::min(bounds.min.y, lo.y), std::min(bounds.min.z, lo.z));
                bounds.max = Vector3f(std::max(bounds.max.x, hi.x), std::max(bounds.max.y, hi.y), std::max(bounds.max.z, hi.z));
            }
        }
    }
    // With no draws the light cameras are not computed and the shadow matrices stay zero.
    if (h.draws.empty())
        return;

    if (h.lightType == kLightSpot)
    {
        h.spot = ComputeSpotShadowMatrices(h.worldToLightNoScale, h.spotAngle, h.range);
        h.worldToShadow[0] = h.spot.worldToShadow;
        return;
    }
    if (h.lightType == kLightPoint)
    {
        h.point = ComputePointShadowMatrices(h.lightPosition, h.range);
        // 0x3F has six bits set, one per cube face, so each caster starts out visible in all of
        // them. RenderShadowMap narrows the mask face by face just before drawing.
        for (ShadowCasterDraw& draw : h.draws)
            draw.visibilityMask = 0x3F;
        return;
    }
    if (!directional)
        return;

    FitShadowCascades(h.fit, h.cascades);
    for (int k = 0; k < 4; ++k)
        h.worldToShadow[k] = h.cascades.worldToShadow[k];
    const int n = h.splits.count;
    ShadowCascade cascades[4] = {};
    for (int k = 0; k < n; ++k)
    {
        const ShadowCascadeFit& fit = h.cascades.cascades[k];
        cascades[k] = ShadowCascade{uint8_t(fit.valid ? 1 : 0), fit.sphere, fit.depthNear, fit.depthFar};
    }
    // Each caster starts with the bits of all cascades in use: four cascades give 15, a single one
    // gives 1. Without shadow culling data these masks stand as they are, and every caster is
    // drawn into every valid cascade.
    std::vector<uint8_t> masks(h.draws.size(), uint8_t((1u << n) - 1u));
    if (h.cull != nullptr && h.cull->shadowInfo != nullptr)
        ComputeCascadeMasks(casterBoxes.data(), int(casterBoxes.size()), masks.data(), cascades, n, h.lightRotation,
                            -h.lightForward, *h.cull->shadowInfo, h.fit.shadowProjection);
    for (size_t i = 0; i < h.draws.size(); ++i)
        h.draws[i].visibilityMask = masks[i];
}

// ---- drawing ----

namespace
{
// One pass of one draw, as it is sorted for a single face or cascade. The draw and pass pointers
// lead into the header's arrays, which must not grow or be reordered while items exist.
struct CasterItem
{
    uint64_t key;
    const ShadowCasterDraw* draw;
    const ShadowCasterPass* pass;
    Tintlore::Pass* caster;
    int32_t casterIndex;
};

// Multiplies the point by the third and fourth rows of the matrix, with an implied w of 1, and
// divides. A z of 3 with a w of 4 gives 0.75, while a z of -1 is clamped to 0. A w of zero gives 0
// instead of a division by zero. The result serves only for the sort key.
float ProjectedDepth(const Matrix4x4f& viewProjection, const Vector3f& p)
{
    const float z = viewProjection.Get(2, 0) * p.x + viewProjection.Get(2, 1) * p.y + viewProjection.Get(2, 2) * p.z +
                    viewProjection.Get(2, 3);
    const float w = viewProjection.Get(3, 0) * p.x + viewProjection.Get(3, 1) * p.y + viewProjection.Get(3, 2) * p.z +
                    viewProjection.Get(3, 3);
    return std::clamp(w != 0.0f ? z / w : 0.0f, 0.0f, 1.0f);
}

// Values of different sign never match. Values from zero up match when they fall in the same
// sixteenth: 0.50 and 0.55 both give 8, but 0.55 and 0.57 give 8 and 9. Negative values must agree
// to within a millionth.
bool SameLodFade(float a, float b)
{
    if ((a < 0.0f) != (b < 0.0f))
        return false;
    return a < 0.0f ? std::fabs(a - b) <= 0.000001f : int(a * 16.0f) == int(b * 16.0f);
}

// Draws the casters of face or cascade `index` in sort-key order, one pass set-up per change of
// material state, property block or LOD fade.
void RenderShadowCasters(const ShadowMapJobHeader& h, int index, const Matrix4x4f& view, const Matrix4x4f& projection)
{
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    // Only the view and object matrices are put back at the end of this function. The projection
    // loaded below stays on the device until RenderShadowMap restores the one it saved.
    const Matrix4x4f savedView = device.FetchCameraMatrix();
    const Matrix4x4f savedObject = device.FetchObjectMatrix();
    device.LoadCameraMatrix(view);
    device.LoadProjMatrix(projection);
    // The product is projection times view, so a world position goes through the view first. It is
    // used only for the sorting depth.
    Matrix4x4f viewProjection = projection;
    viewProjection.MultiplyAssign(view);

    // Every pass of every draw at most once: on the stack when small, else temporary memory.
    OLVEX_TEMP_ALLOC(CasterItem, items, h.passes.size());
    size_t itemCount = 0;
    // The state hash depends only on the caster pass, the material and the global state, which
    // stay put while the items are made: casters sharing a material share one hashing.
    const Shader* lastShader = nullptr;
    int32_t lastSubShader = -1;
    const Material* lastMaterial = nullptr;
    Tintlore::Pass* caster = nullptr;
    int casterIndex = 0;
    uint32_t hash = 0;
    for (const ShadowCasterDraw& draw : h.draws)
    {
        if ((draw.visibilityMask & (1u << index)) == 0)
            continue;
        const float depth = ProjectedDepth(viewProjection, draw.node.transform.worldAABB.m_Center);
        const bool twoSided = draw.node.renderer->GetCastShadows() == 2;
        for (int p = draw.firstPass; p < draw.endPass; ++p)
        {
            const ShadowCasterPass& pass = h.passes[size_t(p)];
            // The sheet is built on first use and has to exist before the state hash below reads
            // it.
            if (pass.material->GetPropertySheet() == nullptr)
                pass.material->BuildPropertySheet();
            if (pass.shader != lastShader || pass.subShader != lastSubShader)
            {
                caster = pass.shader->ShadowCasterPassForSubShader(pass.subShader, &casterIndex);
                lastShader = pass.shader;
                lastSubShader = pass.subShader;
                // Forgetting the material forces a new hash, because the same material under
                // another shader or subshader has a different caster pass and so a different
                // state.
                lastMaterial = nullptr;
            }
            if (pass.material != lastMaterial)
            {
                hash = caster != nullptr ? caster->ShadowStateHash(globals->keywords, pass.material->GetPropertySheet(), globals) : 0u;
                lastMaterial = pass.material;
            }
            items[itemCount++] = CasterItem{ShadowCasterSortKey(twoSided, hash, draw.node.renderer->GetRendererClassID(), depth),
                                            &draw, &pass, caster, casterIndex};
        }
    }
    // Sorting puts items with equal upper key bits side by side, which the batching below relies
    // on, since it compares an item only with the batch in progress. The sort is not stable, so
    // items with equal keys may come in any order.
    std::sort(items, items + itemCount, [](const CasterItem& a, const CasterItem& b) { return a.key < b.key; });

    DrawCallBatcher batcher;
    const ChannelBindingMask* binding = nullptr;
    const CasterItem* batch = nullptr;
    static const int biasSlot = BuiltinVectorSlot("olvex_LightShadowBias");
    for (const CasterItem& item : std::span<const CasterItem>(items, itemCount))
    {
        BaseRenderer* renderer = item.draw->node.renderer;
        const int32_t block = renderer->m_CustomProperties != nullptr ? renderer->m_CustomProperties->GetHash() : 0;
        // An item joins when the upper 32 key bits, the property block hash, the material and the
        // LOD fade all agree with the first item of the batch; the lower 32 bits may differ. A
        // renderer without a property block counts as hash 0. The material is compared as well,
        // because two materials can share a state hash.
        const bool joins = batch != nullptr && (batch->key >> 32) == (item.key >> 32) &&
                           (batch->draw->node.renderer->m_CustomProperties != nullptr
                                ? batch->draw->node.renderer->m_CustomProperties->GetHash()
                                : 0) == block &&
                           batch->pass->material == item.pass->material &&
                           SameLodFade(batch->draw->lodFade, item.draw->lodFade);
        if (!joins)
        {
            // The draws gathered so far belong to the previous pass set-up, so they must go out
            // before the fade value, the cull override or the pass changes.
            batcher.Flush();
            batch = &item;
            device.StoreLodFadeValue(item.draw->lodFade);
            // Bit 63 of the key selects the cull override 0 for the batch. The value -1 is the one
            // the function also leaves behind when it ends.
            device.SetCullOverride((item.key >> 63) != 0 ? 0 : -1);
            // Renderer types 5 to 8 cast without the normal bias: zero while their pass is set up.
            const uint8_t type = renderer->GetRendererType();
            const bool unbiased = type >= 5 && type <= 8;
            BuiltinVector& bias = device.GetBuiltinParamValues().Vector(biasSlot);
            const float normalBias = bias.z;
            if (unbiased)
                bias.z = 0.0f;
            // A null binding stays in force for the whole batch: the items that join it are
            // skipped below until another item starts a new set-up.
            binding = item.caster != nullptr
                          ? item.pass->material->SetPass(item.caster, globals, item.pass->shader, item.casterIndex)
                          : nullptr;
            if (unbiased)
                bias.z = normalBias;
        }
        if (binding != nullptr)
            batcher.Add(renderer, item.draw->node, item.pass->subMesh, binding);
    }
    // The last batch has no following state change to flush it, and it has to be drawn before the
    // matrices are restored.
    batcher.Flush();
    device.LoadCameraMatrix(savedView);
    device.LoadObjectMatrix(savedObject);
    device.SetCullOverride(-1);
}

void SetVector(const char* name, float x, float y, float z, float w)
{
    SetBuiltinVector(CurrentGfxDevice().GetBuiltinParamValues(), name, x, y, z, w);
}

// The light's command buffers of one event, when it has any.
void RunLightEvent(const CommandBufferLists* lists, int event)
{
    // Null lists stand for a light without buffers, as when CollectShadowsOfLight is given no
    // light.
    if (lists != nullptr)
        ExecuteCommandBuffers(*lists, event, *GetGlobalShaderState(), nullptr);
}

void ClearToFar()
{
    static const float kWhite[4] = {1, 1, 1, 1};
    CurrentGfxDevice().ClearTarget(7, kWhite, 1.0f, 0);
}
} // namespace

namespace
{
// Counts the maps whose texture was obtained and created. Relaxed order is enough, as the number
// guards no other data.
std::atomic<uint64_t> s_ShadowMapsDrawn{0};
} // namespace

uint64_t ShadowMapsDrawn()
{
    return s_ShadowMapsDrawn.load(std::memory_order_relaxed);
}

// Draws the prepared map into a texture from the temporary pool and returns it, or null when no
// texture can be had or created. The texture stays the current render target on return, so the
// caller has to bind its own before drawing on.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& h)
{
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    RenderTexture* texture =
        pool != nullptr ? pool->Get(h.plan.width, h.plan.height, 1, h.plan.format, h.plan.cube ? kTempBufferCube : 0,
                                    kTempReadWriteLinear, 1)
                        : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetObjectName("Shadowmap");
    // Native maps filter the comparison, which softens the edge by a texel.
    texture->ChangeFilterMode(h.plan.format == kRTFormatShadowMap && h.shadowType > 1 ? 1 : 0);
    if (!texture->IsCreated() && !texture->Create())
    {
        // A texture that cannot be created goes back to the pool before the failure is reported,
        // so it does not stay taken.
        pool->Release(texture);
        return nullptr;
    }
    h.texture = texture;
    s_ShadowMapsDrawn.fetch_add(1, std::memory_order_relaxed);
    // What the map's passes and the light's buffers set stays with the map: the global keywords,
    // the global sheet and the built-in vectors are put back once it is drawn.
    GlobalShaderState& globals = *GetGlobalShaderState();
    // These copies are made before any pass or light buffer of this map can run. The sheet is
    // copied by value and written back into the same object, so pointers to the global sheet stay
    // valid.
    const ShaderKeywordSet savedKeywords = globals.keywords;
    std::optional<Tintlore::PropertySheet> savedSheet;
    if (globals.sheet != nullptr)
        savedSheet.emplace(kMemShader, *globals.sheet);
    std::array<BuiltinVector, kBuiltinVectorCount> savedVectors;
    std::copy(std::begin(CurrentGfxDevice().GetBuiltinParamValues().vectors),
              std::end(CurrentGfxDevice().GetBuiltinParamValues().vectors), savedVectors.begin());
    // The draws, passes, light cameras and cascades read from here on are written by the caster
    // job. The code above uses only header fields that PrepareShadowMap had set before the job
    // started.
    WaitForJobGroup(h.job);

    GfxDevice& device = CurrentGfxDevice();
    const Matrix4x4f savedView = device.FetchCameraMatrix();
    const Matrix4x4f savedProjection = device.FetchProjMatrix();
    const GfxRect savedViewport = device.ReadViewportRect();
    const bool savedWinding = device.GetInvertedWinding();
    if (h.lightType == kLightPoint)
        device.SetInvertedWinding(true);

    if (h.lightType == kLightPoint)
    {
        const Vector3f& p = h.lightPosition;
        // The fourth component is the reciprocal of the range, 0.1 for a range of 10. In the light
        // position vector that follows, a fourth component of 1 marks a position; the directional
        // branch passes a direction with 0.
        SetVector("_LightPositionRange", p.x, p.y, p.z, 1.0f / h.range);
        SetVector("_WorldSpaceLightPos0", p.x, p.y, p.z, 1.0f);
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::MakeCurrentTarget(texture, 0, face, 0);
            ClearToFar();
            // The light's buffers run once per map and not once per face, after the first face has
            // been bound and cleared so that the clear does not wipe what they draw.
            if (face == 0)
                RunLightEvent(h.commandBuffers, kLightEventBeforeShadowMap);
            Matrix4x4f viewProjection = h.point.projection;
            viewProjection.MultiplyAssign(h.point.views[face]);
            Plane planes[6];
            ClipMatrixPlanes(viewProjection, planes);
            // The caster's box is tested against this face's six clip planes, and only this face's
            // bit is set or cleared. For face 2 the bit is 4, so a caster that misses it goes from
            // 0x3F to 0x3B. This must precede RenderShadowCasters, which skips draws by that bit.
            for (ShadowCasterDraw& draw : h.draws)
            {
                const uint32_t bit = 1u << face;
                draw.visibilityMask = AABBOutsidePlanes(draw.node.transform.worldAABB, planes, 6)
                                          ? (draw.visibilityMask | bit)
                                          : (draw.visibilityMask & ~bit);
            }
            // The near distance is a hundredth of the range but at most 0.01, and the far one lies
            // a hundredth past the range. A range of 10 gives 0.01 and 10.1; a range of 0.5 gives
            // 0.005 and 0.505.
            SetVector("_ShadowProjectionParams", 0.0f, std::min(0.01f, 0.01f * h.range), 1.01f * h.range, 0.0f);
            RenderShadowCasters(h, face, h.point.views[face], h.point.projection);
        }
    }
    else if (h.lightType == kLightDirectional)
    {
        const Vector3f& f = h.lightForward;
        SetVector("_WorldSpaceLightPos0", f.x, f.y, f.z, 0.0f);
        RenderTexture::MakeCurrentTarget(texture, 0, 0, 0);
        // All cascades share one texture, so it is cleared once before the loop. A clear inside
        // the loop could erase tiles already drawn. The tile of an invalid cascade keeps the
        // cleared value.
        ClearToFar();
        RunLightEvent(h.commandBuffers, kLightEventBeforeShadowMap);
        for (int k = 0; k < h.splits.count; ++k)
        {
            const ShadowCascadeFit& cascade = h.cascades.cascades[k];
            if (!cascade.valid)
                continue;
            Matrix4x4f view;
            // The fit stores the light camera's own placement, and the view matrix is its inverse.
            InvertMatrix4x4General(&cascade.lightMatrix, &view);
            // The projection is loaded before its device form is read back, because the z scale
            // has to be that of this cascade. The scale converts the light's bias into the depth
            // units of the projection.
            device.LoadProjMatrix(cascade.projection);
            const float zScale = device.FetchApiProjMatrix().Get(2, 2);
            // The normal bias grows with the larger texel side: a bias of 0.4 with texels of 0.02
            // by 0.03 gives 0.012. RenderShadowCasters may zero this third component for some
            // renderers and puts it back after each pass set-up.
            SetVector("olvex_LightShadowBias", -h.bias * zScale, 1.0f,
                      h.normalBias * std::max(cascade.texelWidth, cascade.texelHeight), 0.0f);
            SetVector("_ShadowProjectionParams", 0.0f, cascade.nearPlane, cascade.farPlane, 0.0f);
            const ShadowTileRect tile = ShadowCascadeViewport(k, h.splits.count, h.plan.width, h.plan.height);
            device.ApplyViewportRect(GfxRect{tile.x, tile.y, tile.width, tile.height});
            RenderShadowCasters(h, k, view, cascade.projection);
        }
    }
    else if (h.lightType == kLightSpot)
    {
        const Vector3f& p = h.lightPosition;
        SetVector("_WorldSpaceLightPos0", p.x, p.y, p.z, 1.0f);
        RenderTexture::MakeCurrentTarget(texture, 0, 0, 0);
        ClearToFar();
        RunLightEvent(h.commandBuffers, kLightEventBeforeShadowMap);
        SetVector("olvex_LightShadowBias", h.bias, 0.0f, 0.0f, 0.0f);
        // The near distance is 4 percent of the range, so a range of 25 gives 1 and 25.
        SetVector("_ShadowProjectionParams", 0.0f, 0.04f * h.range, h.range, 0.0f);
        RenderShadowCasters(h, 0, h.spot.view, h.spot.projection);
    }

    device.SetInvertedWinding(savedWinding);
    // The closing buffers run before the keywords, sheet, vectors and matrices are restored, so
    // whatever they change in these is undone too.
    RunLightEvent(h.commandBuffers, kLightEventAfterShadowMap);
    globals.keywords = savedKeywords;
    if (savedSheet)
        *globals.sheet = *savedSheet;
    std::copy(savedVectors.begin(), savedVectors.end(), std::begin(device.GetBuiltinParamValues().vectors));
    device.LoadCameraMatrix(savedView);
    device.LoadProjMatrix(savedProjection);
    device.ApplyViewportRect(savedViewport);
    return texture;
}

// ---- screen-space collection ----

namespace
{
// Holds an instance id and not a pointer, so a material destroyed elsewhere resolves to null and
// CollectMaterial makes a new one.
InstanceID s_CollectMaterial = 0;

Material* CollectMaterial()
{
    if (Material* material = PPtr<Material>(s_CollectMaterial))
        return material;
    ScriptMapper* mapper = ScriptMapperInstance();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-PrePassCollectShadows") : nullptr;
    // Nothing is remembered when the shader is missing or has no runtime form, so the next call
    // looks for it again.
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, 61);
    s_CollectMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The camera-space ray to the far plane at a viewport corner, with z towards the view.
Vector3f FarCornerRay(Camera& camera, float x, float y)
{
    Matrix4x4f clipToCamera;
    const Matrix4x4f projection = camera.ProjectionMatrix();
    InvertMatrix4x4General(&projection, &clipToCamera);
    // Viewport coordinates from 0 to 1 become clip coordinates from -1 to 1: the corner (1, 0)
    // turns into (1, -1) at clip depth 1. The camera looks along negative z, hence the sign change
    // in the result.
    const Vector3f p = TransformPointProjected(clipToCamera, Vector3f(x * 2.0f - 1.0f, y * 2.0f - 1.0f, 1.0f));
    return Vector3f(p.x, p.y, -p.z);
}
} // namespace

// Draws one full-screen quad that resolves the shadow map into a pooled texture of the camera's
// pixel size. The keywords are changed in place, and CollectShadowsOfLight passes the global set,
// so the selection made first takes effect in the quad's pass. The selection near the end replaces
// it for what is drawn afterwards.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, RenderTexture* shadowMap, int shadowType, bool softShadows,
                                         ShaderKeywordSet& keywords, const ShadowDeviceSupport& device,
                                         const ShadowQuality& quality, const CommandBufferLists* lightBuffers)
{
    Material* material = CollectMaterial();
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    // Both are checked before the keywords change, so this failure leaves them as they were.
    if (material == nullptr || pool == nullptr)
        return nullptr;
    SelectShadowKeywords(keywords, kLightDirectional, shadowType, false, false, device, quality);
    const GfxRect pixels = camera.PixelRectInt();
    RenderTexture* screen = pool->Get(pixels.width, pixels.height, 0, kRTFormatARGB32, 0, kTempReadWriteLinear, 1);
    if (screen == nullptr)
        return nullptr;
    screen->SetObjectName("Screenspace ShadowMap");
    GfxDevice& gfx = CurrentGfxDevice();
    RenderTexture::MakeCurrentTarget(screen, 0, -1, 0);
    // The texture has only the size of the camera's rectangle, so the viewport starts at 0, 0 even
    // when the camera's own rectangle is offset on the screen.
    gfx.ApplyViewportRect(GfxRect{0, 0, screen->GetWidth(), screen->GetHeight()});
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    gfx.ClearTarget(1, magenta, 1.0f, 0);

    BuiltinParamValues& values = gfx.GetBuiltinParamValues();
    static const int cameraToWorld = BuiltinMatrixSlot("_CameraToWorld");
    values.Matrix(cameraToWorld) = camera.CameraToWorldMatrix();
    Matrix4x4f ortho, identity;
    // This projection maps 0 to 1 onto the whole target, so the quad's corners can be given
    // directly as viewport coordinates. Their z of 0.1 lies inside the depth range of -1 to 100.
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    identity.MakeIdentity();
    gfx.LoadProjMatrix(ortho);
    gfx.LoadCameraMatrix(identity);
    gfx.LoadObjectMatrix(identity);
    static const int32_t mapName = FastPropertyName::IndexOf("_ShadowMapTexture");
    material->SetTexture(mapName, shadowMap);
    RunLightEvent(lightBuffers, kLightEventBeforeScreenspaceMask);

    const Shader* shader = material->ShaderOrDefault();
    const int subShader = ChooseCollectSubShader(*shader->GetRuntimeShader(), shadowType, softShadows,
                                                 GetGraphicsCaps().shaderLevel);
    GlobalShaderState* globals = GetGlobalShaderState();
    // Without a binding the quad is skipped and the texture is returned with its clear colour.
    if (const ChannelBindingMask* binding = material->SetPassByIndex(0, globals, subShader))
    {
        static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        gfx.ImmStartPrimitive(kTopologyQuads, binding);
        for (const auto& corner : kCorners)
        {
            const Vector3f ray = FarCornerRay(camera, corner[0], corner[1]);
            // The far-plane ray travels in the normal and is interpolated across the quad, which
            // gives each pixel its own ray without a matrix inversion per pixel.
            gfx.ImmPushNormal(ray.x, ray.y, ray.z);
            gfx.ImmPushTexCoordAll(corner[0], corner[1], 0.0f);
            gfx.ImmPushVertex(corner[0], corner[1], 0.1f);
        }
        gfx.ImmFinishPrimitive();
    }
    SelectShadowKeywords(keywords, kLightDirectional, shadowType, true, true, device, quality);
    RunLightEvent(lightBuffers, kLightEventAfterScreenspaceMask);
    return screen;
}

// Clearing the id makes a second call harmless and lets the next collection build a new material.
void ReleaseShadowCollectMaterial()
{
    if (Material* material = PPtr<Material>(s_CollectMaterial))
        DestroyObjectNow(material);
    s_CollectMaterial = 0;
}

// ---- the render loops' hooks ----

namespace
{
ThreadSharedObject* CullShadowCastersForLight(const CullOutput& cull, const ActiveLight& light,
                                              const MinMaxAABB& receivers, Camera& camera)
{
    const QualitySettings* settings = QualitySettingsInstance();
    // Without a quality manager a default-constructed level is used, so shadows can still be
    // planned. The level is a copy, as are the camera values gathered below.
    const QualitySetting level = settings != nullptr ? settings->GetCurrent() : QualitySetting{};
    ShadowMapCamera view;
    view.cameraToWorld = camera.CameraToWorldMatrix();
    view.orthographic = camera.GetOrthographic();
    view.fieldOfView = camera.GetFieldOfView();
    view.aspect = camera.GetAspect();
    view.orthographicSize = camera.GetOrthographicSize();
    view.nearClip = camera.GetNear();
    view.farClip = camera.GetFar();
    const GfxRect pixels = camera.PixelRectInt();
    view.screenWidth = pixels.width;
    view.screenHeight = pixels.height;
    return PrepareShadowMap(cull, light, receivers, view, level, CurrentShadowMapDevice());
}

bool RenderShadowMapOfCulling(ThreadSharedObject* culling, ShadowMapCacheRecord& out)
{
    // The cast is unchecked: the object must be a header made by CullShadowCastersForLight.
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(culling);
    RenderTexture* texture = RenderShadowMap(header);
    if (texture == nullptr)
        return false;
    out.shadowTexture = texture->GetInstanceID();
    // The job's results may be copied only now, because RenderShadowMap has waited for it. On
    // failure the record is left untouched. The five distances are the borders of up to four
    // cascades.
    std::copy(header.worldToShadow, header.worldToShadow + 4, out.worldToShadow);
    out.cascadeCount = header.splits.count;
    std::copy(header.splits.distances, header.splits.distances + 5, out.splitDistances);
    std::copy(header.cascades.splitSpheres, header.cascades.splitSpheres + 4, out.splitSpheres);
    return true;
}

RenderTexture* CollectShadowsOfLight(Camera& camera, const ActiveLight& light, const ShadowMapCacheRecord& data)
{
    ShaderKeywordSet& keywords = GetGlobalShaderState()->keywords;
    CascadeShadowParams params;
    std::copy(data.worldToShadow, data.worldToShadow + 4, params.worldToShadow);
    params.count = data.cascadeCount;
    std::copy(data.splitDistances, data.splitDistances + 5, params.distances);
    std::copy(data.splitSpheres, data.splitSpheres + 4, params.splitSpheres);
    // The cascade matrices, distances and spheres have to be in place before the collection pass
    // that follows samples the map with them.
    SetupCascadeShadowParams(params, keywords);
    if (light.light != nullptr)
        light.light->SetLightColorAndCookie(1.0f);
    const ShadowDeviceSupport device = CurrentShadowDeviceSupport();
    const ShadowQuality quality = CurrentShadowQuality();
    return CollectScreenSpaceShadows(camera, PPtr<RenderTexture>(data.shadowTexture), light.shadowType,
                                     SoftShadowsAvailable(device, quality), keywords, device, quality,
                                     light.light != nullptr ? &light.light->GetCommandBuffers() : nullptr);
}
} // namespace

// Connects the three steps to the render loops. The header from the first hook is the input of the
// second, and the record the second fills is what the third reads, so for each light they have to
// run in this order.
void InstallShadowHooks()
{
    LightingHooks& hooks = GetLightingHooks();
    hooks.cullShadowCastersForLight = &CullShadowCastersForLight;
    hooks.renderShadowMap = &RenderShadowMapOfCulling;
    hooks.collectScreenSpaceShadows = &CollectShadowsOfLight;
}
