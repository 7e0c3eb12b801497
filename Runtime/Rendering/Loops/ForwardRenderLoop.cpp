// The forward render loop: for each render object it picks the subshader and the passes to draw,
// builds the object's light block, sorts every pass in the opaque or transparent order (in
// parallel for long lists) and draws them through the batcher, setting a pass up again only when
// the draw state changes. Extra renderables registered at fixed queues are drawn in queue order
// between the objects.
//
// Each object's light block comes from the lighting area (LightManager.h): its main light drawn by
// the base pass with the ambient SH and up to four vertex lights, and one additive draw per pixel
// light (scissored to the light's screen rectangle). Without lighting every block is ambient only.
// In the opaque pass the lights that shadow receiving objects get their shadow maps first (a
// directional light's collected on screen), and the base and additive passes of receivers sample
// them; the maps stay in the camera render's cache.

#include "Runtime/Rendering/Loops/ForwardRenderLoop.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

// ---- pass orders ----

namespace
{
// A missing object gets id 0.
int InstanceIDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }

// The keys both orders share, which keep equal draw states together: lightmaps, static batch key
// (descending), shader, material, pass index. Negative, zero or positive like a comparison.
int CompareStateKeys(const RenderObjectEntry& ea, const RenderObjectEntry& eb, const PassEntry& a, const PassEntry& b)
{
    // Lightmaps come first among the state keys, and the pass index last. Shaders and materials
    // are ordered by instance id, not by address, so the order does not depend on where objects
    // lie in memory.
    if (ea.lightmapIndices != eb.lightmapIndices)
        return ea.lightmapIndices < eb.lightmapIndices ? -1 : 1;
    if (ea.staticBatchKey != eb.staticBatchKey)
        return ea.staticBatchKey > eb.staticBatchKey ? -1 : 1;
    if (ea.shader != eb.shader)
        return InstanceIDOf(ea.shader) < InstanceIDOf(eb.shader) ? -1 : 1;
    if (ea.material != eb.material)
        return InstanceIDOf(ea.material) < InstanceIDOf(eb.material) ? -1 : 1;
    // Only the low byte is the pass index; the bits above hold the light mode and the flags.
    const uint32_t pa = a.passWord & 0xFFu, pb = b.passWord & 0xFFu;
    if (pa != pb)
        return pa < pb ? -1 : 1;
    return 0;
}
} // namespace

// The top byte of a float holds its sign and the upper seven exponent bits, so one bucket spans a
// factor of four: 2.0 up to just below 8.0 gives 0x40, and 8.0 gives 0x41. For negative distances
// the bucket grows with the magnitude: -1 gives 0xBF and -10 gives 0xC1.
uint32_t SortDistanceBucket(float distance) { return std::bit_cast<uint32_t>(distance) >> 24; }

// Mode 1 always sorts by distance and mode 0 does so unless the device removes hidden surfaces
// itself; other modes sort by state alone.
bool OpaqueDistanceSorting(int opaqueSortMode, bool deviceRemovesHiddenSurfaces)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !deviceRemovesHiddenSurfaces);
}

// Orders by layer, queue, first pass, coarse distance, state and then exact distance. The coarse
// bucket sits before the state keys so that large depth steps win over batching, while objects at
// similar depth are still grouped by state.
bool OpaquePassLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b)
{
    const RenderObjectEntry& ea = context.entries[a.entryIndex];
    const RenderObjectEntry& eb = context.entries[b.entryIndex];
    if (ea.layeringKey != eb.layeringKey || ea.queue != eb.queue)
        return ea.layeringKey != eb.layeringKey ? ea.layeringKey < eb.layeringKey : ea.queue < eb.queue;
    // Every object's first pass in a queue comes before the later passes of any object there, so
    // the first passes can batch with each other.
    const bool firstA = (a.passWord & kPassWordFirstPass) != 0, firstB = (b.passWord & kPassWordFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    if (context.distanceFlag)
    {
        const uint32_t ba = SortDistanceBucket(ea.sortDistance), bb = SortDistanceBucket(eb.sortDistance);
        if (ba != bb)
            return ba < bb;
    }
    if (int order = CompareStateKeys(ea, eb, a, b))
        return order < 0;
    // The greater sort distance goes first, the reverse of the transparent order. For negative
    // distances this agrees with the buckets: -1 precedes -10 in both tests.
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance > eb.sortDistance;
    if (ea.rendererSortValue != eb.rendererSortValue)
        return ea.rendererSortValue > eb.rendererSortValue;
    // The entry index breaks the remaining ties, which makes the result repeatable whichever way
    // the parallel sort splits the list.
    return a.entryIndex < b.entryIndex;
}

// Exact distance comes right after layer and queue here, because blending depends on draw order.
// State keys only decide between passes that tie on distance, renderer sort value, material index
// and first-pass flag.
bool TransparentPassLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b)
{
    const RenderObjectEntry& ea = context.entries[a.entryIndex];
    const RenderObjectEntry& eb = context.entries[b.entryIndex];
    if (ea.layeringKey != eb.layeringKey || ea.queue != eb.queue)
        return ea.layeringKey != eb.layeringKey ? ea.layeringKey < eb.layeringKey : ea.queue < eb.queue;
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance < eb.sortDistance;
    if (ea.rendererSortValue != eb.rendererSortValue)
        return ea.rendererSortValue < eb.rendererSortValue;
    if (ea.materialIndex != eb.materialIndex)
        return ea.materialIndex < eb.materialIndex;
    const bool firstA = (a.passWord & kPassWordFirstPass) != 0, firstB = (b.passWord & kPassWordFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    if (int order = CompareStateKeys(ea, eb, a, b))
        return order < 0;
    return a.entryIndex < b.entryIndex;
}

// ---- parallel pass sort ----

PassSortHandle ParallelPassSort(PassEntry* passes, int count, const PassSortContext& context, bool opaque)
{
    // Returns while the sort may still be running: the pass array and the entries the context
    // points to must stay in place and unchanged until the handle's Wait returns.
    return ParallelSort(passes, count, PassLess{context, opaque}, true);
}

// ---- pass filter ----

bool ForwardPassAccepted(int options, int required, int kind, bool lightmapped, bool rgbm, bool vertexLitFallback,
                         bool hasPixelLights)
{
    // Each bit in required must be present in options. The loop sets bit 0 when the quality level
    // has soft vegetation, so a pass that requires it is dropped at lower levels.
    if ((required & ~options) != 0)
        return false;
    // With a vertex-lit subshader exactly one of the three vertex kinds fits an object, chosen by
    // its lightmap state. Forward kinds are refused here, as vertex kinds are below.
    if (vertexLitFallback)
    {
        switch (kind)
        {
        case Tintlore::kLightModeAlways: return true;
        case Tintlore::kLightModeVertex: return !lightmapped;
        case Tintlore::kLightModeVertexLM: return lightmapped && !rgbm;
        case Tintlore::kLightModeVertexLMRGBM: return lightmapped && rgbm;
        default: return false;
        }
    }
    // An additive pass without pixel lights would draw nothing, so it is left out before sorting.
    return kind == Tintlore::kLightModeAlways || kind == Tintlore::kLightModeForwardBase ||
           (kind == Tintlore::kLightModeForwardAdd && hasPixelLights);
}

// ---- render-queue callbacks ----

RenderQueueCallbacks::RenderQueueCallbacks(RenderLoop& context) : m_Context(context), m_CurrentQueue(context.firstQueue)
{
    CameraRegistry* registry = CameraRegistry::Instance();
    if (registry == nullptr || context.skipQueueCallbacks)
        return;
    // Takes a copy of the registrations whose queue lies in this loop's range, end excluded, since
    // a callback may change the registry while the loop runs. CallUpTo relies on the copy being in
    // ascending queue order.
    for (const auto& [queue, renderable] : registry->Renderables())
        if (queue >= context.firstQueue && queue < context.endQueue)
            m_Pending.push_back({queue, renderable});
}

void RenderQueueCallbacks::CallUpTo(int lastQueue)
{
    while (m_Next < m_Pending.size() && m_Pending[m_Next].queue <= lastQueue)
    {
        // The position moves on before the call, so each item is handled at most once.
        const Item item = m_Pending[m_Next++];
        if (StillRegistered(item))
            item.renderable->RenderRenderable(*m_Context.camera);
    }
}

void RenderQueueCallbacks::EnterQueue(int queue, DrawCallBatcher& batcher)
{
    // Queues only rise within the sorted list, so a repeated queue returns early and costs no
    // flush. With objects at 2000 and 2500 and a renderable at 2450, the renderable is drawn on
    // entering 2500.
    if (queue <= m_CurrentQueue)
        return;
    // Objects of the lower queues must reach the device before the renderables that follow them.
    batcher.Flush();
    m_CurrentQueue = queue;
    CallUpTo(queue);
}

// Gathers the parts of the state that come from the object. Pass, light block and shadow reception
// are added by the loop in ForwardDrawState.
ObjectDrawState EntryDrawState(const RenderObjectEntry& entry)
{
    const BaseRenderer* renderer = entry.visible->renderer;
    ObjectDrawState state;
    state.material = entry.material;
    state.shader = entry.shader;
    state.propertyBlockHash = renderer->m_CustomProperties != nullptr ? renderer->m_CustomProperties->GetHash() : 0;
    state.subShaderWord = entry.subShaderWord;
    state.lightmapIndices = entry.lightmapIndices;
    state.lodFade = entry.visible->lodFade;
    return state;
}

// Compares pointers without following them, so a renderable that an earlier callback removed is
// skipped without being touched. One that moved to another queue also counts as gone.
bool RenderQueueCallbacks::StillRegistered(const Item& item)
{
    CameraRegistry* registry = CameraRegistry::Instance();
    if (registry == nullptr)
        return false;
    auto range = registry->Renderables().equal_range(item.queue);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == item.renderable)
            return true;
    return false;
}

// ---- the loop ----

namespace
{
// Compares contents, so two objects lit by the same lights can share a set-up although each has
// its own block. The SH values are left out on purpose: ShCoefficientState tracks them and flushes
// by itself when they change.
bool LightBlocksEqual(const ForwardLightBlock* a, const ForwardLightBlock* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount || std::fabs(a->lastPixelLightFade - b->lastPixelLightFade) > 1e-6f ||
        std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) > 1e-6f)
        return false;
    // Pixel and vertex lights lie one after the other in a single array, so one range covers both.
    // The order counts too, because the last light of each group carries the fade.
    const int lights = a->pixelLightCount + a->vertexLightCount;
    return std::equal(a->Lights(), a->Lights() + lights, b->Lights());
}

// Everything that one SetPass call depends on in this loop. The block pointer refers into the
// light buffer, which no longer grows once drawing starts.
struct ForwardDrawState
{
    ObjectDrawState object;
    const Tintlore::Pass* pass = nullptr;
    const ForwardLightBlock* block = nullptr;
    bool receivesShadows = false; // a receiver's pass samples other keywords and maps
};

bool ForwardStateEqual(const ForwardDrawState& a, const ForwardDrawState& b)
{
    return ObjectDrawStateEqual(a.object, b.object) && a.pass == b.pass && LightBlocksEqual(a.block, b.block) &&
           a.receivesShadows == b.receivesShadows;
}

bool IsVertexLitKind(int kind)
{
    return kind == Tintlore::kLightModeVertex || kind == Tintlore::kLightModeVertexLM ||
           kind == Tintlore::kLightModeVertexLMRGBM;
}
} // namespace

// ---- shadows ----

namespace
{
void GrowBounds(MinMaxAABB& bounds, const Vector3f& lo, const Vector3f& hi)
{
    bounds.min = Vector3f(std::min(bounds.min.x, lo.x), std::min(bounds.min.y, lo.y), std::min(bounds.min.z, lo.z));
    bounds.max = Vector3f(std::max(bounds.max.x, hi.x), std::max(bounds.max.y, hi.y), std::max(bounds.max.z, hi.z));
}

// Turns centre and half size into corners before merging.
void GrowBounds(MinMaxAABB& bounds, const AABB& box) { GrowBounds(bounds, box.m_Center - box.m_Extent, box.m_Center + box.m_Extent); }

// The result points into the vector and is lost at the next push_back. With withTexture set, a
// light whose map could not be drawn is treated as having no record.
LightShadowRecord* RecordOfLight(std::vector<LightShadowRecord>& records, const ActiveLight* light, bool withTexture)
{
    for (LightShadowRecord& record : records)
        if (record.light == light && (!withTexture || record.shadowTexture != nullptr))
            return &record;
    return nullptr;
}
} // namespace

// Gathers the bounds of all objects that receive a light's shadow, which later limit the search
// for casters. The first receiver creates the record and later ones enlarge it. The light is kept
// by address and must outlive the records.
void GrowShadowReceiverBounds(const AABB& objectBounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                              std::vector<LightShadowRecord>& records, float shadowDistance)
{
    if (LightShadowRecord* record = RecordOfLight(records, &light, false))
    {
        GrowBounds(record->receiverBounds, objectBounds);
        return;
    }
    if (light.type != kLightDirectional)
    {
        const Vector3f& p = light.position;
        const float viewZ = worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y +
                            worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3);
        // The camera looks down negative z, so -viewZ is the light's depth and subtracting the
        // range gives the nearest point it reaches. At depth 60 with range 10 that is 50, beyond a
        // shadow distance of 40, so no record is made; with range 25 it is 35 and the light stays.
        if (shadowDistance < -viewZ - light.range)
            return;
    }
    LightShadowRecord record;
    record.light = &light;
    GrowBounds(record.receiverBounds, objectBounds);
    records.push_back(record);
}

// Leaves the record with a cached map, with a culling result, or with neither; in the last case
// the light casts no shadow in this pass. The caller must release a culling result, which
// RunForwardLoop does at its end.
void LookupOrCullLightShadows(LightShadowRecord& record, const ActiveLight& light, const CullOutput& cull,
                              const ShadowMapCache* cache, Camera& camera)
{
    // The main record has no light until this point, and RenderLightShadowMap follows this
    // pointer.
    record.light = &light;
    record.cached = cache != nullptr ? cache->Find(light.instanceID) : nullptr;
    if (record.cached != nullptr)
        return;
    // A small margin keeps flat receivers from giving a box without thickness.
    const Vector3f margin(0.01f, 0.01f, 0.01f);
    record.receiverBounds.min = record.receiverBounds.min - margin;
    record.receiverBounds.max = record.receiverBounds.max + margin;
    const LightingHooks& hooks = GetLightingHooks();
    if (hooks.cullShadowCastersForLight != nullptr)
        record.culling = hooks.cullShadowCastersForLight(cull, light, record.receiverBounds, camera);
}

// Publishes what a shader needs to sample one light's map. The values are global, so they have to
// be set again for each light, before the SetPass that uses them.
void SetupLightShadowParameters(const ActiveLight& light, RenderTexture* shadowTexture, const Matrix4x4f& worldToShadow,
                                const CameraShadowCullInfo& info)
{
    BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
    static const int matrix = BuiltinMatrixSlot("_World2Shadow");
    values.Matrix(matrix) = worldToShadow;
    static const int32_t texture = FastPropertyName::IndexOf("_ShadowMapTexture");
    RenderTexture::SetGlobalShaderTexture(shadowTexture, texture);
    if (light.type == kLightPoint)
        SetBuiltinVector(values, BuiltinVectorSlotOf("_LightPositionRange"), light.position.x, light.position.y,
                         light.position.z, 1.0f / light.range);
    // With a fit sphere the shadows fade out at its radius, else at the shadow distance.
    const float fadeDistance = info.sphereFit != 0 ? info.fitSphereRadius : info.shadowDistance;
    const Vector4f fade = ComputeShadowFadeParams(info.farClip, light.shadowStrength, info.shadowDistance, fadeDistance);
    SetBuiltinVector(values, BuiltinVectorSlotOf("_LightShadowData"), fade.x, fade.y, fade.z, fade.w);
    SetBuiltinVector(values, BuiltinVectorSlotOf("olvex_LightmapFade"), fade.x, fade.y, fade.z, fade.w);
    // The four offsets are half a texel towards each corner: for a width of 1024, 0.5 / 1024 is
    // about 0.00049. Without a texture the size counts as 1, which avoids a division by zero.
    const float w = shadowTexture != nullptr ? float(shadowTexture->GetWidth()) : 1.0f;
    const float h = shadowTexture != nullptr ? float(shadowTexture->GetHeight()) : 1.0f;
    SetBuiltinVector(values, BuiltinVectorSlotOf("_ShadowOffsets0"), -0.5f / w, -0.5f / h, 0.0f, 0.0f);
    SetBuiltinVector(values, BuiltinVectorSlotOf("_ShadowOffsets1"), 0.5f / w, -0.5f / h, 0.0f, 0.0f);
    SetBuiltinVector(values, BuiltinVectorSlotOf("_ShadowOffsets2"), -0.5f / w, 0.5f / h, 0.0f, 0.0f);
    SetBuiltinVector(values, BuiltinVectorSlotOf("_ShadowOffsets3"), 0.5f / w, 0.5f / h, 0.0f, 0.0f);
}

namespace
{
// The shadow records of one forward call: the main shadow light's and the others'.
struct ForwardShadows
{
    // While this is false no receiver bounds are gathered, so mainLight stays null and others
    // stays empty.
    bool on = false;
    // The first shadow-casting main light met among the entries. It is reset to null if it has
    // neither a cached map nor a culling result.
    const ActiveLight* mainLight = nullptr;
    LightShadowRecord main;
    std::vector<LightShadowRecord> others;
    ShadowDeviceSupport device;
    ShadowQuality quality;
    bool soft = false;

    // Null means the light is drawn unshadowed, either because it has no record or because its map
    // was not drawn.
    LightShadowRecord* RecordWithTexture(const ActiveLight* light)
    {
        if (light == mainLight && main.shadowTexture != nullptr)
            return &main;
        return RecordOfLight(others, light, true);
    }
};

// Draws (or takes from the cache) a record's map; a directional light's is collected on screen.
void RenderLightShadowMap(ForwardShadows& shadows, LightShadowRecord& record, RenderLoop& context, ShaderKeywordSet& keywords)
{
    const ActiveLight& light = *record.light;
    GfxDevice& device = CurrentGfxDevice();
    // The caster draws pick their shader variants by these keywords, so they are set before the
    // map is rendered.
    SelectShadowKeywords(keywords, light.type, light.shadowType, false, shadows.soft, shadows.device, shadows.quality);
    device.LoadCameraMatrix(context.worldToCamera);
    const LightingHooks& hooks = GetLightingHooks();
    ShadowMapCacheRecord data;
    bool drawn = false;
    if (record.cached != nullptr)
        data = *record.cached;
    else if (record.culling != nullptr && hooks.renderShadowMap != nullptr)
        drawn = hooks.renderShadowMap(record.culling, data);
    // Without a map the record keeps its null texture, which RecordWithTexture takes as no shadow.
    // The keywords are reset here because this path returns early.
    if (record.cached == nullptr && !drawn)
    {
        ResetShadowKeywords(keywords);
        return;
    }
    RenderTexture* map = PPtr<RenderTexture>(data.shadowTexture);
    record.shadowTexture = map;
    record.worldToShadow = data.worldToShadow[0];
    record.release = false;
    if (map != nullptr && light.type == kLightDirectional && record.cached == nullptr &&
        hooks.collectScreenSpaceShadows != nullptr)
    {
        SelectShadowKeywords(keywords, light.type, light.shadowType, false, shadows.soft, shadows.device, shadows.quality);
        RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
        // Drawing the map moved the device away from the camera, and the collection draws on the
        // camera's screen.
        if (steps.setupRenderFromOwnState != nullptr)
            steps.setupRenderFromOwnState(*context.camera, 0);
        // The collection samples the raw map, so that map's parameters go in first. The main loop
        // later sets them again with the collected texture.
        if (context.cullOutput->shadowInfo != nullptr)
            SetupLightShadowParameters(light, map, record.worldToShadow, *context.cullOutput->shadowInfo);
        // The collected texture serves this pass only: it goes back to the pool at its end.
        if (RenderTexture* collected = hooks.collectScreenSpaceShadows(*context.camera, light, data))
        {
            record.shadowTexture = collected;
            record.release = true;
        }
    }
    else
        ResetShadowKeywords(keywords);
    // The cache gets the raw map in data, never the collected texture, which is returned to the
    // pool when the pass ends.
    if (record.cached == nullptr && map != nullptr && context.shadowMapCache != nullptr)
        context.shadowMapCache->Insert(light.instanceID, data);
}
} // namespace

// Looks up the lights that touch one visible object. The record must be an element of
// cull.visibleRenderers, since its position there is the index. On failure the slice stays empty,
// so the object simply gets no candidates.
bool ObjectLightCandidates(const CullOutput& cull, const VisibleRendererRecord* record, ObjectLightSlice& out)
{
    out = ObjectLightSlice{};
    const ptrdiff_t index = record - cull.visibleRenderers.data();
    if (index < 0 || static_cast<size_t>(index) >= cull.visibleRenderers.size() ||
        cull.objectLightOffsets.size() != cull.visibleRenderers.size() + 1)
        return false;
    // The offsets are running totals with one extra at the end: with {0, 3, 5} object 1 starts at
    // hit 3 and has 5 - 3 = 2 hits. The size check above guarantees that index + 1 exists.
    const int32_t first = cull.objectLightOffsets[index];
    out.hits = cull.objectLightHits.data() + first;
    out.count = cull.objectLightOffsets[index + 1] - first;
    out.offScreen = cull.objectOffScreenLights.size() > static_cast<size_t>(index) && cull.objectOffScreenLights[index] != 0;
    return true;
}

// Runs in fixed stages: build a light block and a pass list per entry, find the shadow casters,
// start the sort, draw the shadow maps while it runs, bring the camera's state back, wait for the
// sort, and draw. The entries are changed only in the first stage. Opaque and transparent objects
// take separate calls, which differ in sort order, shadows and camera events.
void RunForwardLoop(RenderLoop& context, RenderObjectList& entries, bool opaque, bool separateObjects,
                    bool clearFirst)
{
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    ShaderKeywordSet& keywords = globals->keywords;
    const QualitySettings* quality = QualitySettingsInstance();
    const int options = quality != nullptr && quality->GetCurrent().softVegetation ? 1 : 0;
    const bool rgbm = false; // no device of this player reports RGBM lightmaps

    // The object-independent part of every object's light set-up: the lightmap settings' probe
    // availability stays in the flags beside each object's own bits.
    ForwardLightSettings lightSettings;
    const uint8_t probeAvailability = LightProbeAvailability();
    lightSettings.pixelLightLimit = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    lightSettings.ambientSH = GetRenderSettings().m_ComputedAmbientProbe;
    CullOutput* cull = context.cullOutput;
    static const ActiveLights kNoLights;
    const ActiveLights& activeLights = cull != nullptr ? cull->activeLights : kNoLights;
    // ObjectLightCandidates reads the per-object light lists below, so they must be complete by
    // then.
    if (cull != nullptr)
        cull->WaitForObjectLights();

    // Shadows are drawn only by the opaque pass, and only where the device, the quality level
    // and the camera's projection allow them.
    ForwardShadows shadows;
    shadows.device = CurrentShadowDeviceSupport();
    if (cull != nullptr)
        shadows.quality = cull->shadowQuality;
    const CameraShadowCullInfo* shadowInfo = cull != nullptr ? cull->shadowInfo : nullptr;
    // This also guarantees a non-null shadowInfo wherever a shadow light exists, which the later
    // dereferences rely on.
    shadows.on = opaque && shadowInfo != nullptr && ShadowsAvailable(1, shadows.device, shadows.quality) &&
                 GetLightingHooks().cullShadowCastersForLight != nullptr;
    shadows.soft = SoftShadowsAvailable(shadows.device, shadows.quality);

    // Per entry: its light block and its accepted passes.
    const int entryCount = static_cast<int>(entries.size());
    LightBlockBuffer lightBuffer(kMemTempAlloc);
    lightBuffer.Reserve(160 * static_cast<size_t>(entryCount));
    dynamic_array<size_t> blockOffsets(kMemTempAlloc);
    // Offsets are stored instead of pointers, because the buffer may move its storage as blocks
    // are added.
    blockOffsets.resize_uninitialized(entryCount);
    dynamic_array<PassEntry> passes(kMemTempAlloc);
    passes.reserve(entryCount);
    for (int i = 0; i < entryCount; ++i)
    {
        RenderObjectEntry& entry = entries[i];
        // Marks an entry without a block. The skips below also add no pass for the entry, so the
        // draw loop never looks this value up.
        blockOffsets[i] = SIZE_MAX;
        // An index counts only where the lightmap settings hold a lightmap for it: a stored index
        // without one is drawn unlit rather than left out for want of a lightmapped pass.
        const uint16_t staticIndex = static_cast<uint16_t>(entry.lightmapIndices & 0xFFFFu);
        const bool lightmapped = staticIndex < 0xFFFEu && LightmapSettingsHoldLightmap(staticIndex);

        const Tintlore::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        // The constant serves as both mask and marker: all its bits set means that no subshader
        // was chosen yet.
        int subShader = entry.subShaderWord & kSubShaderNotChosen;
        bool fallback = false;
        if (subShader == kSubShaderNotChosen)
        {
            // Prefers the shader's forward subshader and falls back to its vertex-lit one,
            // lightmapped or not. An object whose shader has neither is not drawn.
            subShader = runtime->pathSubShader[Tintlore::kRenderPathForward];
            if (subShader < 0)
            {
                subShader = runtime->pathSubShader[lightmapped ? Tintlore::kRenderPathVertexLightmapped
                                                               : Tintlore::kRenderPathVertex];
                fallback = true;
            }
            if (subShader < 0)
                continue;
            // The choice is written back because the draw state compares this word; the odd-scale
            // bit is kept for the winding sign set while drawing.
            entry.subShaderWord = static_cast<uint16_t>((entry.subShaderWord & kSubShaderOddNegativeScale) | subShader);
        }
        if (subShader >= static_cast<int>(runtime->subShaders.size()))
            continue;
        const Tintlore::SubShader& sub = *runtime->subShaders[subShader];

        // Tells the light set-up what the subshader can show: without an additive pass no light
        // may be given out as a pixel light, as nothing would draw it.
        lightSettings.flags = static_cast<uint8_t>(probeAvailability | (lightmapped ? kForwardLightmapped : 0) |
                                                   (fallback ? kForwardVertexLitPass : 0) |
                                                   (!fallback && !sub.hasForwardAdd ? kForwardNoPixelLights : 0));
        ObjectLightSlice candidates;
        if (cull != nullptr)
            ObjectLightCandidates(*cull, entry.visible, candidates);
        blockOffsets[i] = lightBuffer.Size();
        SetupForwardObjectLights(lightBuffer, candidates.hits, candidates.count, activeLights, *entry.visible,
                                 candidates.offScreen, lightSettings);
        // This reference is used only within this iteration, before the next block is added to the
        // buffer.
        const ForwardLightBlock& block = lightBuffer.BlockAt(blockOffsets[i]);
        const bool hasPixelLights = block.pixelLightCount != 0;

        const AABB& bounds = entry.visible->transform.worldAABB;
        if (shadows.on && entry.visible->renderer->GetReceiveShadows() && ReceivesShadowsInRange(*shadowInfo, bounds))
        {
            const ActiveLight* main = block.mainLight;
            if (main != nullptr && main->shadowType != 0)
            {
                // The first shadowing main light met becomes the main shadow light for the whole
                // pass. If objects A and B have different main lights, A's gets shadows.main and
                // B's gets a record in others.
                if (shadows.mainLight == nullptr)
                    shadows.mainLight = main;
                if (main == shadows.mainLight)
                    GrowBounds(shadows.main.receiverBounds, bounds);
                else
                    GrowShadowReceiverBounds(bounds, *main, context.worldToCamera, shadows.others,
                                             shadowInfo->shadowDistance);
            }
            // Additive lights need receiver bounds only when the additive pass samples shadows.
            // The main shadow light is left out because it has its own record.
            if (sub.forwardAddNeedsShadows)
                for (int p = 0; p < block.pixelLightCount; ++p)
                {
                    const ActiveLight* light = block.Lights()[p];
                    if (light->shadowType != 0 && light != shadows.mainLight && light->shadowCasterSet != nullptr)
                        GrowShadowReceiverBounds(bounds, *light, context.worldToCamera, shadows.others,
                                                 shadowInfo->shadowDistance);
                }
        }

        // Counting stops at two, as only the difference between one pass and several matters. The
        // count is needed before the first word is built, hence the separate loop.
        int accepted = 0;
        for (int j = 0; j < sub.PassCount() && accepted < 2; ++j)
            accepted += ForwardPassAccepted(options, sub.passes[j]->requiresSoftVegetation, sub.passes[j]->lightMode,
                                            lightmapped, rgbm, fallback, hasPixelLights);
        bool first = true;
        for (int j = 0; j < sub.PassCount(); ++j)
        {
            Tintlore::Pass* pass = sub.passes[j];
            if (!ForwardPassAccepted(options, pass->requiresSoftVegetation, pass->lightMode, lightmapped, rgbm, fallback,
                                     hasPixelLights))
                continue;
            // Packs the pass index into bits 0-7 and the light mode from bit 8 up, beside the two
            // flags: index 2 with mode value 4 gives 0x402. The first flag goes to the first
            // accepted pass, which need not be pass 0.
            uint32_t word = (first ? kPassWordFirstPass : 0u) | (accepted > 1 ? kPassWordMultiPass : 0u) |
                            (static_cast<uint32_t>(j) & 0xFFu) | (static_cast<uint32_t>(pass->lightMode) << 8);
            passes.push_back(PassEntry{pass, i, word});
            first = false;
        }
    }

    // The main shadow light counts only when its map is cached or its casters are being culled.
    if (shadows.mainLight != nullptr)
    {
        // Done only after the entry loop, because the receiver bounds are complete just then.
        LookupOrCullLightShadows(shadows.main, *shadows.mainLight, *cull, context.shadowMapCache, *context.camera);
        if (shadows.main.cached == nullptr && shadows.main.culling == nullptr)
            shadows.mainLight = nullptr;
    }
    for (LightShadowRecord& record : shadows.others)
        LookupOrCullLightShadows(record, *record.light, *cull, context.shadowMapCache, *context.camera);

    // The device reports no hidden-surface removal, so opaque sort mode 0 sorts by distance too.
    const PassSortContext sortContext{entries.data(), OpaqueDistanceSorting(context.camera->GetOpaqueSortMode(), false)};
    // From here to sort.Wait() the pass list and the entries must not be changed; the work in
    // between touches neither.
    PassSortHandle sort = ParallelPassSort(passes.data(), static_cast<int>(passes.size()), sortContext, opaque);

    ResetShadowKeywords(keywords);
    // Kept so that the additive passes can put the caller's scissor back after each light.
    const bool scissorOn = device.IsScissorRectOn();
    const GfxRect scissor = device.ReadScissorRect();
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    bool anyShadows = shadows.mainLight != nullptr;
    if (shadowInfo != nullptr)
    {
        // Shadows fade from the fit sphere's centre (w = 1) or, without one, from the viewer (w =
        // 0).
        const Vector3f& c = shadowInfo->sphereFit != 0 ? shadowInfo->fitSphereCenter : shadowInfo->viewPosition;
        SetBuiltinVector(device.GetBuiltinParamValues(), BuiltinVectorSlotOf("olvex_ShadowFadeCenterAndType"), c.x, c.y,
                         c.z, shadowInfo->sphereFit != 0 ? 1.0f : 0.0f);
    }
    if (shadows.mainLight != nullptr)
        RenderLightShadowMap(shadows, shadows.main, context, keywords);
    // Records with neither a cached map nor a culling result are passed over and keep a null
    // texture.
    for (LightShadowRecord& record : shadows.others)
        if (record.cached != nullptr || record.culling != nullptr)
        {
            RenderLightShadowMap(shadows, record, context, keywords);
            anyShadows = true;
        }
    if (anyShadows)
    {
        // The maps took the target, the matrices and the viewport: the camera's come back.
        if (steps.setupRenderFromOwnState != nullptr)
            steps.setupRenderFromOwnState(*context.camera, 2);
        ResetShadowKeywords(keywords);
    }
    SetLightmapDecodeParameters(*globals->sheet);
    device.LoadCameraMatrix(context.worldToCamera);
    // Clearing waits until the shadow maps are done and the camera's own target is bound again;
    // earlier it would have been undone by the target changes.
    if (clearFirst)
    {
        if (steps.clear != nullptr)
            steps.clear(*context.camera);
    }
    else
        device.AcquireBackBufferOwnership();
    GetRenderSettings().SetupAmbient();
    ExecuteCameraEvent(context, opaque ? 10 : 16);

    DrawCallBatcher batcher;
    // Each tracker writes its defaults on construction, so their remembered values match the
    // device before the first object. The batcher has to exist first, as they all keep a reference
    // to it.
    ShCoefficientState sh(batcher);
    LightmapScaleOffsetState lightmapST(batcher);
    ReflectionProbeState reflections(batcher);
    const ReflectionProbeManager* probeManager = GetReflectionProbeManager();
    const ProbeBlendData defaultProbes = probeManager != nullptr ? probeManager->GetDefaultBlendData() : ProbeBlendData{};
    ProbeBlendData probeCandidate{};
    RenderQueueCallbacks callbacks(context);
    // The sorted order is valid only from here on.
    sort.Wait();

    const Rectf pixelRect = context.camera->PixelRect();
    const LightingHooks& lighting = GetLightingHooks();
    ForwardDrawState previous;
    previous.object.lodFade = -1.0f;
    // Forces a full set-up for the first pass, since there is no earlier state to compare with.
    bool havePrevious = false;
    const ChannelBindingMask* binding = nullptr;
    for (const PassEntry& passEntry : passes)
    {
        const RenderObjectEntry& entry = entries[passEntry.entryIndex];
        const ForwardLightBlock& block = lightBuffer.BlockAt(blockOffsets[passEntry.entryIndex]);
        BaseRenderer* renderer = entry.visible->renderer;
        // Comes before any state is set for this object, because it may flush and draw other
        // renderables.
        callbacks.EnterQueue(entry.queue, batcher);

        ForwardDrawState state;
        state.object = EntryDrawState(entry);
        state.pass = passEntry.pass;
        state.block = &block;
        // shadowInfo is read only when anyShadows holds, which implies that it is not null.
        state.receivesShadows = anyShadows && renderer->GetReceiveShadows() &&
                                ReceivesShadowsInRange(*shadowInfo, entry.visible->transform.worldAABB);

        const int kind = static_cast<int>((passEntry.passWord >> 8) & 0xFFu);
        // Such an object does not join the batch queued before it. Statically batched objects,
        // with a non-zero key, are exempt.
        const bool breakBatch = entry.staticBatchKey == 0 && (separateObjects || (passEntry.passWord & kPassWordMultiPass) != 0);
        bool changed = false;
        // An additive pass always counts as changed, because it sets its pass once per light.
        // Storing it as the previous state also makes the next pass of another kind differ, so
        // that one is set up afresh.
        if (kind == Tintlore::kLightModeForwardAdd || !havePrevious || !ForwardStateEqual(state, previous))
        {
            // The queued draws belong to the old state and must go out before the fade and winding
            // values change.
            batcher.Flush();
            previous = state;
            havePrevious = true;
            SetLodFadeState(device, keywords, state.object.lodFade);
            SetOddNegativeScaleSign(device, (entry.subShaderWord & kSubShaderOddNegativeScale) != 0);
            changed = true;
        }
        else if (breakBatch || (entry.shader != nullptr && entry.shader->IsBatchingDisabled(state.object.lodFade)))
            batcher.Flush();

        // These run for every object, even when the pass stays the same. Each flushes by itself if
        // its values differ, so objects that differ only here still avoid a new SetPass.
        lightmapST.Update(*renderer, entry.staticBatchKey);
        // Only the base pass adds ambient light; zeros elsewhere keep it from being added again.
        sh.Set(kind == Tintlore::kLightModeForwardBase ? block.sh : ShCoefficientState::Zeros());
        ComputeReflectionProbeBlend(*renderer, entry.visible->transform.worldAABB, defaultProbes, probeCandidate);
        reflections.Update(probeCandidate);

        const int passIndex = static_cast<int>(passEntry.passWord & 0xFFu);
        const uint16_t staticIndex = static_cast<uint16_t>(entry.lightmapIndices & 0xFFFFu);
        const uint16_t dynamicIndex = static_cast<uint16_t>(entry.lightmapIndices >> 16);
        if (kind == Tintlore::kLightModeForwardAdd)
        {
            // One draw per pixel light; only the last one fades.
            const ActiveLight* const* pixelLights = block.Lights();
            for (int p = 0; p < block.pixelLightCount; ++p)
            {
                const ActiveLight& light = *pixelLights[p];
                // With three pixel lights and a last fade of 0.25 the draws use 1, 1 and 0.25.
                const float fade = p == block.pixelLightCount - 1 ? block.lastPixelLightFade : 1.0f;
                if (lighting.setupForwardAddLight != nullptr)
                    lighting.setupForwardAddLight(light, fade);
                const bool directional = light.type == kLightDirectional;
                // A directional light reaches the whole screen, so there is no rectangle to limit
                // it to.
                if (!directional)
                    SetLightScissorRect(light, pixelRect, false, device);
                bool shadowed = false;
                if (state.receivesShadows && light.shadowType != 0)
                    if (LightShadowRecord* record = shadows.RecordWithTexture(&light))
                    {
                        SetupLightShadowParameters(light, record->shadowTexture, record->worldToShadow, *shadowInfo);
                        SelectShadowKeywords(keywords, light.type, light.shadowType, directional, shadows.soft,
                                             shadows.device, shadows.quality);
                        shadowed = true;
                    }
                // Set after the light's values and keywords, because the pass set-up reads both.
                // It is repeated per light, as each may need another shader variant.
                const ChannelBindingMask* added =
                    entry.material->SetPass(passEntry.pass, globals, entry.shader, passIndex);
                // The queue was flushed above, so drawing directly keeps the order and this
                // light's values.
                if (added != nullptr)
                    batcher.DrawUnbatched(renderer, *entry.visible, entry.subsetIndex, added);
                // Otherwise the next light would be drawn with this one's shadow variant, even if
                // it has no map.
                if (shadowed)
                    ResetShadowKeywords(keywords);
                if (!directional)
                    ClearLightScissorRect(scissorOn, scissor, device);
            }
            continue;
        }
        if (changed)
        {
            if (IsVertexLitKind(kind))
            {
                // The vertex lights are set under an identity object matrix, so the matrix left by
                // the last drawn object cannot affect them.
                device.LoadObjectMatrix(Matrix4x4f().MakeIdentity());
                SetupLightmaps(staticIndex, dynamicIndex);
                SetupVertexLights(block.vertexLightCount, block.VertexLights());
            }
            else if (kind == Tintlore::kLightModeForwardBase)
            {
                if (lighting.setupForwardBaseLights != nullptr)
                    lighting.setupForwardBaseLights(block);
                SetupLightmaps(staticIndex, dynamicIndex);
                const ActiveLight* main = block.mainLight;
                if (state.receivesShadows && main != nullptr && main->shadowType != 0)
                    if (LightShadowRecord* record = shadows.RecordWithTexture(main))
                    {
                        SetupLightShadowParameters(*main, record->shadowTexture, record->worldToShadow, *shadowInfo);
                        SelectShadowKeywords(keywords, main->type, main->shadowType,
                                             main == shadows.mainLight || main->type == kLightDirectional,
                                             shadows.soft, shadows.device, shadows.quality);
                    }
            }
            else
            {
                // The remaining kinds take no lights; the empty list removes those of an earlier
                // vertex-lit pass.
                SetupVertexLights(0, nullptr);
                SetupLightmaps(staticIndex, dynamicIndex);
            }
            // Has to follow the lights, lightmaps and shadow keywords above. The binding outlives
            // this iteration, so following objects with an equal state reuse it.
            binding = entry.material->SetPass(passEntry.pass, globals, entry.shader, passIndex);
        }
        // A null binding also skips the following objects with the same state, since they keep
        // using it.
        if (binding != nullptr)
            batcher.Add(renderer, *entry.visible, entry.subsetIndex, binding);
        // Objects that reuse the binding do not need the keywords again, and the next pass must
        // not inherit them.
        if (kind == Tintlore::kLightModeForwardBase)
            ResetShadowKeywords(keywords);
    }
    // Sends out the last batch while its built-ins are still in place.
    batcher.Flush();
    ResetShadowKeywords(keywords);
    ClearLightScissorRect(scissorOn, scissor, device);
    // Calls the renderables above the last object's queue, and all of them when there were no
    // objects. The end queue itself is excluded, hence the minus one.
    callbacks.CallUpTo(context.endQueue - 1);
    // A renderable may have loaded another view, so the camera's is set again for the closing
    // event.
    device.LoadCameraMatrix(context.worldToCamera);
    ExecuteCameraEvent(context, opaque ? 11 : 17);

    // Runs after the last draw, since draws sample these textures. Only a collected texture goes
    // back to the pool here; a raw map has release set to false and is left alone.
    auto finish = [&device](LightShadowRecord& record) {
        if (record.release && record.shadowTexture != nullptr)
            ReleaseToPool(record.shadowTexture);
        device.ReleaseSharedObjectC(record.culling);
        record.culling = nullptr;
    };
    finish(shadows.main);
    for (LightShadowRecord& record : shadows.others)
        finish(record);
}
