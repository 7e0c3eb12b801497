/*
 * Turns the cull output into sorted-by-queue work for one camera render and runs the chosen path
 * over it. DoRenderLoop resets the RenderLoop record, fills its opaque and transparent lists,
 * draws the opaque stage, calls the skybox and image filter steps, then draws the transparent
 * stage. The deferred paths hand back leftovers, which go through the forward loop and then into
 * the depth textures. The lightmap functions write keywords and textures into global shader and
 * device state, so their effect lasts until the next call. Textures are held by instance id and go
 * back to the temporary pool when released.
 */
#include "Runtime/Rendering/Loops/RenderLoop.h"

#include "Runtime/Rendering/Loops/DeferredLoops.h"
#include "Runtime/Rendering/Loops/DepthPasses.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Loops/DepthPasses.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Rendering/Loops/VertexLitLoop.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/ShaderGrabPass.h"

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

RenderLoopCameraSteps& GetRenderLoopCameraSteps()
{
    // Zero-initialised, so each step is a null pointer until something fills it in; the callers
    // here test a step before calling it.
    static RenderLoopCameraSteps steps = {};
    return steps;
}

// ---- shadow-map cache ----

const ShadowMapCacheRecord* ShadowMapCache::Find(int32_t lightInstanceID) const
{
    // The returned pointer refers to the map's own node: later inserts leave it valid, while Clear
    // ends its life.
    auto found = m_Records.find(lightInstanceID);
    return found != m_Records.end() ? &found->second : nullptr;
}

void ShadowMapCache::Insert(int32_t lightInstanceID, const ShadowMapCacheRecord& record)
{
    m_Records.emplace(lightInstanceID, record);
}

void ShadowMapCache::Clear()
{
    // Records hold instance ids, so each one is resolved back to a texture here. A texture that no
    // longer resolves, or a missing pool, skips the release, but the record is dropped all the
    // same.
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    for (auto& entry : m_Records)
    {
        RenderTexture* texture = PPtr<RenderTexture>(entry.second.shadowTexture);
        if (pool != nullptr && texture != nullptr)
            pool->Release(texture);
    }
    m_Records.clear();
}

// ---- render loop record ----

RenderLoop* RenderLoop::Create(Camera& camera)
{
    RenderLoop* loop = new RenderLoop();
    loop->camera = &camera;
    return loop;
}

void RenderLoop::Destroy(RenderLoop* loop)
{
    // The slots must be emptied while the record still exists, because their ids are the only link
    // from here to the pooled textures. A null loop is accepted and does nothing.
    if (loop != nullptr)
        loop->ReleaseBuiltinTargets();
    delete loop;
}

void RenderLoop::SetBuiltinTarget(int slot, RenderTexture* texture)
{
    // Overwriting an occupied slot forgets the earlier id without releasing its texture, so a
    // caller that replaces a pooled texture has to return the old one itself.
    if (slot >= 0 && slot < kBuiltinTargetCount)
        builtinTargets[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
}

RenderTexture* RenderLoop::BuiltinTarget(int id) const
{
    // Id 1 is answered from the live render surface before the slots are looked at, so whatever is
    // stored in slot 1 is not visible through this method.
    if (id == 1)
        return ActiveRenderSurfaceTexture();
    if (id < 0 || id >= kBuiltinTargetCount || builtinTargets[id] == 0)
        return nullptr;
    return PPtr<RenderTexture>(builtinTargets[id]);
}

void RenderLoop::ReleaseBuiltinTargets()
{
    // Slot ids are cleared even when the texture no longer resolves or there is no pool, which
    // makes a second call harmless for the slots: it finds only zeros.
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    for (int32_t& slot : builtinTargets)
    {
        if (slot == 0)
            continue;
        RenderTexture* texture = PPtr<RenderTexture>(slot);
        if (pool != nullptr && texture != nullptr)
            pool->Release(texture);
        slot = 0;
    }
    GrabPass::ReleaseFrameTextures();
}

void RenderLoop::Prepare(bool skipQueueCallbacks_, bool hasReplacement_)
{
    // The view state is copied so that list building and the loops work from one fixed matrix and
    // position throughout the render.
    worldToCamera = camera->WorldToCameraMatrix();
    cameraPosition = camera->Position();
    targetRect = camera->TargetRect();
    const int sortMode = camera->GetTransparencySortMode();
    // Sort mode 2 forces view-depth sorting and 1 forces distance sorting; other values follow the
    // camera's projection. A perspective camera in mode 2 therefore sorts like an orthographic
    // one.
    orthographicSorting = sortMode == 2 ? true : sortMode == 1 ? false : camera->GetOrthographic();
    skipQueueCallbacks = skipQueueCallbacks_;
    hasReplacement = hasReplacement_;
    opaqueObjects.clear();
    transparentObjects.clear();
    // The ids are zeroed without returning anything to the pool, so textures still held from an
    // earlier render need ReleaseBuiltinTargets before this runs.
    for (int32_t& target : builtinTargets)
        target = 0;
}

// ---- building the lists ----

void BuildRenderObjectLists(RenderLoop& loop, CullOutput& cullOutput)
{
    const Matrix4x4f& w2c = loop.worldToCamera;
    const Vector3f eye = loop.cameraPosition;
    const ReplacementShader replacement{cullOutput.replacementShader, cullOutput.replacementTag};
    for (size_t r = 0; r < cullOutput.visibleRenderers.size(); ++r)
    {
        const VisibleRendererRecord& record = cullOutput.visibleRenderers[r];
        BaseRenderer* renderer = record.renderer;
        if (renderer == nullptr || renderer->GetCastShadows() == 3)
            continue;
        // The bounds centre stands for the whole renderer, so all of its materials share one
        // distance. Only the third row of the view matrix is needed for the depth.
        const Vector3f c = record.transform.worldAABB.m_Center;
        const float viewZ = w2c.Get(2, 0) * c.x + w2c.Get(2, 1) * c.y + w2c.Get(2, 2) * c.z + w2c.Get(2, 3);
        const Vector3f d = c - eye;
        // Both measures become more negative with distance, so one comparison serves both modes.
        // With the eye at the origin, an unrotated view and a centre of (0, 3, -4), the
        // perspective value is -(9 + 16) = -25 and the orthographic value is -4. Leaving the
        // distance squared saves a root and keeps the order.
        const float dist = loop.orthographicSorting ? viewZ : -(d.x * d.x + d.y * d.y + d.z * d.z);
        // The sorting fudge is the bias's first component (0 for every renderer of this system).
        const float fudge = renderer->GetSortingDistanceBias().x;
        const int materialCount = renderer->GetMaterialCount();
        // Two 16-bit indices share one word so the loops can compare or split them cheaply: static
        // 3 with dynamic 0xFFFF gives 0xFFFF0003.
        const uint32_t lightmaps =
            static_cast<uint32_t>(renderer->m_LightmapIndex) | (static_cast<uint32_t>(renderer->m_LightmapIndexDynamic) << 16);
        const uint16_t oddNegative = (record.transform.transformType & 4u) != 0 ? kSubShaderOddNegativeScale : 0;
        for (int i = 0; i < materialCount; ++i)
        {
            Material* material = PPtr<Material>(renderer->GetMaterial(i));
            if (material == nullptr)
                material = Material::DefaultMaterialInstance();
            // The default material can be absent as well; the slot then yields no entry.
            if (material == nullptr)
                continue;
            Shader* own = material->ShaderOrDefault();
            Shader* shader = own;
            uint16_t subShader = kSubShaderNotChosen;
            // The queue is settled in steps: the material's custom value, then the replacement
            // subshader's, then the material's own shader's, and finally 2000. A negative value
            // means not decided yet, so each step runs only if the ones before it gave nothing.
            int queue = material->GetCustomRenderQueue();
            if (replacement.shader != nullptr)
            {
                // Materials the replacement has no subshader for are not drawn.
                const int chosen = SubShaderIndexForReplacement(*material, replacement);
                if (chosen < 0)
                    continue;
                // With a replacement the subshader is fixed here, and the loops keep it; without
                // one the word stays at 0x7fff and each loop picks a subshader for its own path.
                subShader = static_cast<uint16_t>(chosen);
                shader = replacement.shader;
                const Tintlore::RuntimeShader* runtime = shader->GetRuntimeShader();
                if (queue < 0 && runtime != nullptr)
                    queue = runtime->SubShaderQueue(chosen);
            }
            if (queue < 0)
                queue = own != nullptr ? own->GetRenderQueue() : 2000;
            RenderObjectEntry entry;
            entry.material = material;
            entry.queue = static_cast<int16_t>(queue);
            entry.subsetIndex = static_cast<uint16_t>(renderer->GetSubsetIndex(i));
            // The sign flag sits above the 15 subshader bits, so an undecided subshader with odd
            // negative scale reads 0xFFFF, and subshader 2 with it reads 0x8002.
            entry.subShaderWord = static_cast<uint16_t>(subShader | oddNegative);
            entry.materialIndex = static_cast<uint16_t>(i);
            entry.lightmapIndices = lightmaps;
            entry.staticBatchKey = renderer->GetStaticBatchKey();
            entry.sortDistance = dist - fudge;
            // The camera looks along negative z, so the sign is flipped to make depth positive in
            // front of it: a viewZ of -4 is stored as 4.
            entry.viewDepth = -viewZ;
            // This points into the cull output's array, so that array must neither grow nor go
            // away while the lists are in use.
            entry.visible = &record;
            entry.shader = shader;
            entry.rendererSortValue = static_cast<uint16_t>(renderer->GetDrawSortValue());
            entry.layeringKey = renderer->GetSortingKey();
            (queue <= kLastOpaqueQueue ? loop.opaqueObjects : loop.transparentObjects).push_back(entry);
        }
    }
}

// ---- lightmap keywords ----

namespace
{
StaticLightmapQuery g_StaticLightmapQuery = nullptr;
LightmapBindingsSource g_LightmapBindings = nullptr;

void SetBuiltinTexture(int index, int32_t textureID)
{
    // Without a device there are no built-in parameters to write to, so the call does nothing.
    if (!HasGfxDevice())
        return;
    const TextureID id = static_cast<TextureID>(textureID);
    CurrentGfxDevice().GetBuiltinParamValues().textures[index].SetTexture(id, kTexDim2D, TextureIdRegistry::Find(id), -1);
}
} // namespace

void SetStaticLightmapQuery(StaticLightmapQuery query) { g_StaticLightmapQuery = query; }

bool LightmapSettingsHoldLightmap(uint16_t staticIndex)
{
    return g_StaticLightmapQuery != nullptr && g_StaticLightmapQuery(staticIndex);
}

void SetLightmapBindingsSource(LightmapBindingsSource source) { g_LightmapBindings = source; }

const LightmapBindings* CurrentLightmapBindings() { return g_LightmapBindings != nullptr ? g_LightmapBindings() : nullptr; }

void SetupLightmaps(uint16_t staticIndex, uint16_t dynamicIndex)
{
    // The keywords are created on the first call and reused, as this runs for every state change
    // in a draw loop.
    static const ShaderKeyword dirOff = ShaderKeywordMap::Create("DIRLIGHTMAP_OFF");
    static const ShaderKeyword dirSeparate = ShaderKeywordMap::Create("DIRLIGHTMAP_SEPARATE");
    static const ShaderKeyword dirCombined = ShaderKeywordMap::Create("DIRLIGHTMAP_COMBINED");
    static const ShaderKeyword lightmapOff = ShaderKeywordMap::Create("LIGHTMAP_OFF");
    static const ShaderKeyword lightmapOn = ShaderKeywordMap::Create("LIGHTMAP_ON");
    static const ShaderKeyword dynamicOff = ShaderKeywordMap::Create("DYNAMICLIGHTMAP_OFF");
    static const ShaderKeyword dynamicOn = ShaderKeywordMap::Create("DYNAMICLIGHTMAP_ON");
    ShaderKeywordSet& keywords = GetGlobalShaderState()->keywords;
    const LightmapBindings* bindings = CurrentLightmapBindings();
    // Static indices 0xFFFE and 0xFFFF stand for no lightmap, so 0xFFFD is the highest one that
    // turns the keyword on.
    const bool staticOn = staticIndex <= 0xFFFD;
    const bool dynamicOnNow = dynamicIndex != 0xFFFF;

    // Directional lightmaps need bindings, at least one active lightmap and a second mode other
    // than 2. Then mode 2 picks the separate variant, mode 1 the combined one, and other modes
    // leave it off.
    ShaderKeyword directional = dirOff;
    if (bindings != nullptr && (staticOn || dynamicOnNow) && bindings->secondMode != 2)
        directional = bindings->lightmapsMode == 2 ? dirSeparate : bindings->lightmapsMode == 1 ? dirCombined : dirOff;
    // All three are disabled before one is enabled, so exactly one of the group is on whatever the
    // previous object left behind.
    for (ShaderKeyword keyword : {dirOff, dirSeparate, dirCombined})
        keywords.Disable(keyword);
    keywords.Enable(directional);

    // The on and off keywords are switched as a pair, since the state is global and the other half
    // may still be set from the last object.
    keywords.Enable(staticOn ? lightmapOn : lightmapOff);
    keywords.Disable(staticOn ? lightmapOff : lightmapOn);
    if (staticOn && bindings != nullptr)
    {
        // An index past the table binds the default pair rather than reading beyond it: with 4
        // lightmaps, index 3 uses the last entry and index 4 the default.
        const LightmapTextureIDs& ids =
            staticIndex < bindings->lightmapCount ? bindings->lightmaps[staticIndex] : bindings->defaultLightmap;
        SetBuiltinTexture(BuiltinTextureSlotOf("olvex_Lightmap"), ids.lightmap);
        SetBuiltinTexture(BuiltinTextureSlotOf("olvex_LightmapInd"), ids.indirectLightmap);
    }

    keywords.Enable(dynamicOnNow ? dynamicOn : dynamicOff);
    keywords.Disable(dynamicOnNow ? dynamicOff : dynamicOn);
    if (dynamicOnNow && bindings != nullptr)
    {
        const RealtimeLightmapTextureIDs& ids =
            dynamicIndex < bindings->realtimeCount ? bindings->realtime[dynamicIndex] : bindings->defaultRealtime;
        SetBuiltinTexture(BuiltinTextureSlotOf("olvex_DynamicLightmap"), ids.lightmap);
        // Directionality is bound in modes 1 and 2, normals in mode 2 alone. In mode 0 those two
        // slots keep their earlier textures.
        if (bindings->lightmapsMode == 1 || bindings->lightmapsMode == 2)
            SetBuiltinTexture(BuiltinTextureSlotOf("olvex_DynamicDirectionality"), ids.directionality);
        if (bindings->lightmapsMode == 2)
            SetBuiltinTexture(BuiltinTextureSlotOf("olvex_DynamicNormal"), ids.normal);
    }
}

void SetLightmapDecodeParameters(Tintlore::PropertySheet& sheet)
{
    static const int32_t decodeName = FastPropertyName::IndexOf("olvex_Lightmap_HDR");
    static const int32_t realtimeName = FastPropertyName::IndexOf("olvex_DynamicLightmap_HDR");
    const LightmapBindings* bindings = CurrentLightmapBindings();
    // When no settings are installed, the struct's own initial decode vectors are written, so the
    // sheet receives defined values either way.
    const LightmapBindings defaults;
    const LightmapBindings& values = bindings != nullptr ? *bindings : defaults;
    const float decode[4] = {values.decode.x, values.decode.y, values.decode.z, values.decode.w};
    const float realtime[4] = {values.realtimeDecode.x, values.realtimeDecode.y, values.realtimeDecode.z,
                               values.realtimeDecode.w};
    sheet.SetVector(decodeName, decode);
    sheet.SetVector(realtimeName, realtime);
}

// ---- shared helpers ----

bool SoftVegetationEnabled()
{
    const QualitySettings* quality = QualitySettingsInstance();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

void ApplyObjectTransform(const TransformInfo& transform, int transformFlags)
{
    CurrentGfxDevice().LoadObjectMatrixAndWinding(transform.worldMatrix, transformFlags);
}

void ExecuteCameraEvent(RenderLoop& loop, int event)
{
    // Command buffers run against the global shader state, so without one the event is skipped.
    if (GlobalShaderState* state = GetGlobalShaderState())
        ExecuteCommandBuffers(loop.commandBuffers, event, *state, loop.camera);
}

void CompleteDepthTextures(RenderLoop& loop, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                           RenderObjectList& entries, bool bindWhole, bool leftovers, bool secondSetup)
{
    if (depthTexture == nullptr || entries.empty() || loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    // A second set-up has to be re-applied with its own flags, or the camera state after this call
    // would differ from the one the caller was drawing with.
    const int setupFlags = secondSetup ? 18 : 2;
    RenderTexture* current = PPtr<RenderTexture>(camera.GetCurrentTarget());
    // The depth surface the camera is drawing with is picked up before any target changes. It
    // falls back to the device's default surface when there is no target or the target cannot be
    // created.
    RenderSurfaceBase* currentDepth =
        current != nullptr && current->Create() ? current->GetDepthSurface() : CurrentGfxDevice().DefaultDepthSurfaceHolder();
    const int mode = camera.GetDepthTextureMode();
    // The leftovers' depth is in already (the deferred loops draw it before the copy).
    if (GetGraphicsCaps().hasSampledDeferredDepth && !leftovers && (mode & kDepthTextureDepth) != 0 &&
        depthTexture->Create())
    {
        // Either the depth texture is bound with its own surfaces, or only its colour surface is,
        // paired with the camera's current depth so the list is tested against what is already
        // drawn.
        if (bindWhole)
            RenderTexture::MakeCurrentTarget(depthTexture, 0, -1, 0);
        else
        {
            RenderSurfaceBase* color = depthTexture->GetColorSurface();
            RenderTexture::SetRenderTargets(1, &color, currentDepth, &depthTexture, 0, -1, 0);
        }
        // The cull output is set only during a dispatch; without it the list is drawn with no
        // replacement shader and tag -1.
        const CullOutput* cull = loop.cullOutput;
        RenderEntriesDepth(entries.data(), entries.size(),
                           ReplacementShader{cull != nullptr ? cull->replacementShader : nullptr,
                                             cull != nullptr ? cull->replacementTag : -1},
                           false, loop.worldToCamera);
        // The targets were changed just above, so the camera's set-up has to be applied again
        // before anything else draws.
        if (steps.setupRenderFromOwnState != nullptr)
            steps.setupRenderFromOwnState(camera, setupFlags);
    }
    // A missing mapper or shader only skips the depth-normals part; the depth part above does not
    // depend on it.
    ScriptMapper* mapper = ScriptMapperInstance();
    Shader* depthNormals = mapper != nullptr ? mapper->FindShader(kDepthNormalsShaderName) : nullptr;
    if (depthNormalsTexture != nullptr && (mode & kDepthTextureDepthNormals) != 0 && depthNormals != nullptr &&
        depthNormalsTexture->Create())
    {
        // Colour goes to the depth-normals texture while depth stays with the camera's surface, so
        // objects hidden behind the drawn scene do not overwrite its normals.
        RenderSurfaceBase* color = depthNormalsTexture->GetColorSurface();
        RenderTexture::SetRenderTargets(1, &color, currentDepth, &depthNormalsTexture, 0, -1, 0);
        RenderEntriesWithReplacement(entries.data(), entries.size(), depthNormals, "RenderType", loop.worldToCamera);
        if (steps.setupRenderFromOwnState != nullptr)
            steps.setupRenderFromOwnState(camera, setupFlags);
    }
}

void RenderLeftovers(RenderLoop& loop, int renderPath, RenderObjectList& leftovers, RenderTexture* depthTexture,
                     RenderTexture* depthNormalsTexture, bool bindWhole)
{
    if (leftovers.empty())
        return;
    RenderSettings& settings = GetRenderSettings();
    // The render settings are shared, so the flag is saved here and put back straight after the
    // draw; otherwise the transparent stage and later renders would lose their fog too.
    const bool fog = settings.GetUseFog();
    if (renderPath == kRenderPathDeferredShading)
        settings.SetUseFog(false);
    // The last argument stays false because the target already holds the deferred result, which a
    // clear would wipe.
    RunForwardLoop(loop, leftovers, true, true, false);
    if (renderPath == kRenderPathDeferredShading)
        settings.SetUseFog(fog);
    CompleteDepthTextures(loop, depthTexture, depthNormalsTexture, leftovers, bindWhole, true, false);
}

// ---- dispatch ----

void DoRenderLoop(RenderLoop& loop, int renderPath, CullOutput& cullOutput, ShadowMapCache* cache,
                  bool skipQueueCallbacks)
{
    GfxDevice& device = CurrentGfxDevice();
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    // Both pointers are borrowed from the caller. The loops read them through the record, so they
    // are set before any stage runs and nulled at the end, leaving none dangling between renders.
    loop.cullOutput = &cullOutput;
    loop.shadowMapCache = cache;
    // The device option is saved because the loops may change it; the last line of the dispatch
    // restores it for whoever draws next.
    const bool conservative = device.GetConservativeOption();

    // This has to come before the lists are built: it empties them and copies the view matrix, eye
    // position and sort mode that the distances are computed from.
    loop.Prepare(skipQueueCallbacks, cullOutput.replacementShader != nullptr);
    BuildRenderObjectLists(loop, cullOutput);
    device.EnableSrgbWrites(CurrentColorSpace() == 1);

    const bool vertexLit = renderPath == 0;
    // The opaque stage covers queues 0 to 2500, with the end exclusive at 2501. The loops use the
    // range for their queue callbacks.
    loop.firstQueue = 0;
    loop.endQueue = kLastOpaqueQueue + 1;
    DeferredLoopResult deferred;
    const bool deferredPath = renderPath == 2 || renderPath == kRenderPathDeferredShading;
    if (deferredPath)
    {
        // The deferred loop fills this list with what it could not draw itself. It lives in
        // temporary memory and is used up before the block ends.
        RenderObjectList leftovers(kMemTempAlloc);
        deferred = renderPath == kRenderPathDeferredShading
                       ? RunDeferredShadingLoop(loop, loop.opaqueObjects, leftovers)
                       : RunLegacyDeferredLoop(loop, loop.opaqueObjects, leftovers);
        // A loop that could not start draws nothing: every opaque object goes forward instead.
        if (deferred.fellBack)
            RunForwardLoop(loop, loop.opaqueObjects, true, false, true);
        else
            RenderLeftovers(loop, renderPath, leftovers, deferred.depth, deferred.depthNormals, deferred.depthMade);
    }
    else if (vertexLit)
        RunVertexLitLoop(loop, loop.opaqueObjects, true, true);
    else
        RunForwardLoop(loop, loop.opaqueObjects, true, false, true);

    // The skybox follows the opaque objects, so their depth can hide it, and precedes the
    // transparent ones, which need it behind them to blend with.
    if (steps.renderSkybox != nullptr)
        steps.renderSkybox(*loop.camera);
    if (steps.renderImageFilters != nullptr)
        steps.renderImageFilters(loop, loop.camera->GetTargetTexture(), true);

    // The range moves on before the transparent stage, starting where the opaque one ended so that
    // no queue falls into both.
    loop.firstQueue = kLastOpaqueQueue + 1;
    loop.endQueue = 5000;
    if (vertexLit)
        RunVertexLitLoop(loop, loop.transparentObjects, false, false);
    else
        RunForwardLoop(loop, loop.transparentObjects, false, false, false);
    // Transparent objects are added to the depth textures only if the deferred loop really ran;
    // after a fallback the result describes no such textures. The leftovers flag is false here, as
    // nothing has put these objects into the depth yet.
    if (deferredPath && !deferred.fellBack)
        CompleteDepthTextures(loop, deferred.depth, deferred.depthNormals, loop.transparentObjects, deferred.depthMade,
                              false, false);

    loop.cullOutput = nullptr;
    loop.shadowMapCache = nullptr;
    device.SetConservativeOption(conservative);
}
