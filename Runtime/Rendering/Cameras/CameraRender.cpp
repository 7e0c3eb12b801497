/*
 * Culls and draws one camera at a time and plugs those steps into the hook tables of the registry,
 * the render loop and the player loop. A cull first fills a CullOutput; the render step then reads
 * it to draw depth textures, load camera state, run the render loop, apply image filters and give
 * the temporary targets back. InstallCameraRenderSteps has to run before the hooks lead here, and
 * RemoveCameraRenderSteps empties them again. Standalone and cube map renders reuse the same cull
 * and render calls, saving and restoring the state around them. Choices such as path, HDR, clear
 * mask and depth mode are made by small functions of plain values, so culling, setup and filters
 * can ask the same question and get the same answer.
 */
#include "Runtime/Rendering/Cameras/CameraRender.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Device/GfxPlayerLoopDevice.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraUtils.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Loops/DeferredLoops.h"
#include "Runtime/Rendering/Loops/DepthPasses.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Textures/RenderTargetUtilities.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGrabPass.h"
#include "Runtime/Rendering/Environment/Skybox.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Platform/Ravlet/Collector.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// The render-loop dispatch over the camera's own loop record (which clears the camera first). The
// lights' shadow maps are kept for the render and go back to the pool after it.
void DispatchRenderLoop(Camera& camera, CullOutput& output, int renderingPath)
{
    ShadowMapCache shadowMaps;
    DoRenderLoop(camera.GetRenderLoop(), renderingPath, output, &shadowMaps, false);
    shadowMaps.Clear();
}
// The loop entry is not null: SetCameraRenderLoopEntry turns null back into this default, so
// FrameRender calls it untested. The three steps below may be null and are tested before each
// call.
CameraRenderLoopEntry s_RenderLoop = &DispatchRenderLoop;
CameraGUILayerStep s_GUILayerStep = nullptr;
CameraFlareStep s_FlareStep = nullptr;
CameraDebugViewStep s_DebugViewStep = nullptr;

void ClearStep(Camera& camera) { ClearCamera(camera, false); }

void ClearCameraIntermediateRenderers(Camera& camera) { camera.GetRenderLoop().intermediateRenderers.Clear(0); }

// Cameras that clear with the skybox draw their skybox material, when one is set.
void SkyboxStep(Camera& camera)
{
    if (camera.GetClearFlags() != 1)
        return;
    if (Material* material = GetCameraSkyboxMaterial(camera))
    {
        // Events 14 and 15 bracket an actual skybox draw; a camera with no material raises neither
        // here.
        ExecuteCameraEvent(camera.GetRenderLoop(), 14);
        RenderSkybox(material, camera);
        ExecuteCameraEvent(camera.GetRenderLoop(), 15);
    }
}

// FrameRender calls this near its end, since the loop, the image filters and the object-render
// callbacks may all still sample these textures.
void ReleaseDepthTextures(RenderLoop& loop)
{
    ReleaseToPool(loop.depthTexture);
    ReleaseToPool(loop.depthNormalsTexture);
}

// Gives the texture in `slot` back and takes a new pooled one of the camera's pixel size (linear,
// one sample) as the current target, named and point-filtered; null without one. The pool's own
// "camera size" is the whole target's: a camera over part of the screen would then draw its view
// stretched over the whole texture, while shaders sample it by positions within the viewport.
RenderTexture* TakeCameraDepthTarget(Camera& camera, RenderTexture*& slot, int depthBits, int format,
                                     const char* name)
{
    // The old texture goes back before the new request, so a repeated depth pass does not hold two
    // pooled textures for one slot.
    ReleaseToPool(slot);
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    // A view without width or height gets no texture; the caller then returns false before it
    // draws anything.
    const GfxRect pixels = camera.PixelRectInt();
    RenderTexture* texture =
        pool != nullptr && pixels.width > 0 && pixels.height > 0
            ? pool->Get(pixels.width, pixels.height, depthBits, format, 0, kTempReadWriteLinear, 1)
            : nullptr;
    if (texture == nullptr)
        return nullptr;
    // The slot is what ReleaseDepthTextures later gives back, so a texture taken here has to be
    // stored in it.
    slot = texture;
    texture->SetObjectName(name);
    texture->ChangeFilterMode(0);
    RenderTexture::MakeCurrentTarget(texture, 0, -1, 0);
    return texture;
}

// After a depth or depth-normals pass: plain winding again and the texture published.
void PublishCameraDepthTarget(RenderTexture* texture, int32_t propertyName)
{
    CurrentGfxDevice().SetNegativeScaleWinding(false);
    RenderTexture::SetGlobalShaderTexture(texture, propertyName);
}

constexpr int kClearColor = 1;
constexpr int kClearAll = 7;
constexpr int kRenderTextureDimensionCube = 4;
constexpr int kTextureFormatRGB24 = 3;
constexpr int kTextureFormatARGB32 = 5;

// Looks at the x and y terms of the projection's depth row. A plain perspective or orthographic
// matrix has zeros there; a tilted near plane puts x or y into the depth and makes one of them
// non-zero.
bool IsOblique(Camera& camera)
{
    const Matrix4x4f& projection = camera.ProjectionMatrix();
    return projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    if (GameObject* go = camera.GetGameObjectPtr())
    {
        MessageData data;
        go->DispatchMessage(message, data);
    }
}

// The managed camera events ("FireOnPreCull", "FireOnPreRender", "FireOnPostRender") reach
// scripts that subscribed to the static delegates; nothing runs before the runtime is up.
// The method comes from the scripting manager's table of built-in methods, looked up once; by name
// only without a scripting manager.
void FireManagedCameraEvent(Camera& camera, ScriptMethod BuiltinManagedTypes::*builtin, const char* method)
{
    if (!rt::RuntimeStarted())
        return;
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    ScriptingInvocation invocation = builtins != nullptr
                                         ? ScriptingInvocation(builtins->*builtin)
                                         : ScriptingInvocation(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Camera", method);
    if (invocation.method.IsNull())
        return;
    // The wrapper is the event's one argument, so without it the event is dropped.
    rt::Object* wrapper = ManagedWrapperOf(&camera);
    if (wrapper == nullptr)
        return;
    invocation.arguments.AddObject(wrapper);
    invocation.contextInstanceId = camera.GetInstanceID();
    invocation.Invoke();
}

// Without player settings the answer is false, that is gamma: the clear color is then used
// unconverted and OLVEX_COLORSPACE_GAMMA is enabled.
bool LinearColorSpace()
{
    PlayerSettings* settings = PlayerSettingsInstancePtr();
    return settings != nullptr && settings->GetSupportedColorSpace() == 1;
}

bool CameraIsLive(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    return camera.GetEnabled() && go != nullptr && go->IsActiveInHierarchy();
}

// An empty tag becomes -1 and is not interned, which keeps "no tag" apart from real tag ids.
int32_t ShaderTagIdOf(const std::string& tag) { return tag.empty() ? -1 : ShaderTagMap::Intern(tag.c_str()); }

// The cull and render steps the registry calls through CameraHooks. The replacement is the
// cull's own when it names a shader, else the camera's stored one.
void CullStep(Camera& camera, void* cullOutput, int requestFlags, Shader* replacement, const std::string& tag)
{
    // Leaving before the message means that a camera without a cull output gets no OnPreCull
    // either.
    if (cullOutput == nullptr)
        return;
    SendCameraMessage(camera, kOnPreCull);
    FireManagedCameraEvent(camera, &BuiltinManagedTypes::fireOnPreCull, "FireOnPreCull");
    // A handler may have switched the camera off; explicit culls go on regardless.
    if (!CameraIsLive(camera) && (requestFlags & kCullEvenWhenDisabled) == 0)
        return;
    // Filled after the handlers ran, so a camera moved or re-aimed in OnPreCull is culled from its
    // new state.
    CullingParameters parameters;
    FillCullingParameters(camera, requestFlags, parameters);
    // The parameters hold just the address of this list, so it has to live until
    // CullSceneForCamera returns.
    const RendererList intermediate = camera.GetRenderLoop().intermediateRenderers.AsRendererList();
    parameters.cameraIntermediate = &intermediate;
    CullOutput& output = *static_cast<CullOutput*>(cullOutput);
    CullSceneForCamera(parameters, output);
    // The tag goes with the shader that won: an explicit replacement uses the tag argument, even
    // an empty one, and the camera's stored tag is read just for the stored shader.
    if (replacement != nullptr)
    {
        output.replacementShader = replacement;
        output.replacementTag = ShaderTagIdOf(tag);
    }
    else if (Shader* own = PPtr<Shader>(camera.GetReplacementShader()))
    {
        output.replacementShader = own;
        output.replacementTag = ShaderTagIdOf(camera.GetReplacementTag());
    }
}

// Lights are requested on each cull and occlusion when the camera wants it. An explicit cull of a
// camera with occlusion on asks for kCullLights | kCullOcclusion | kCullEvenWhenDisabled.
int CullFlags(Camera& camera, int extra)
{
    return (camera.GetOcclusionCulling() ? kCullLights | kCullOcclusion : kCullLights) | extra;
}

// No extra flag is passed, so a camera switched off in OnPreCull stays unculled, and FrameRender
// returns early on an output whose culled is zero. The null shader lets the camera's stored
// replacement apply.
void FrameCull(Camera& camera, void* cullOutput) { CullStep(camera, cullOutput, CullFlags(camera, 0), nullptr, std::string()); }

void ExplicitCull(Camera& camera, void* cullOutput, Shader* replacement, const std::string& tag)
{
    CullStep(camera, cullOutput, CullFlags(camera, kCullEvenWhenDisabled), replacement, tag);
}

// Collects everything ResolveRenderingPath looks at. Without a graphics device both deferred flags
// are false, so a deferred request resolves to forward.
RenderPathQuery CameraPathQuery(Camera& camera)
{
    RenderPathQuery query;
    query.cameraSetting = camera.GetRenderingPathSetting();
    if (PlayerSettings* settings = PlayerSettingsInstancePtr())
        query.playerSetting = settings->GetMobileRenderingPath(); // the client is a mobile player
    const GraphicsCaps& caps = GetGraphicsCaps();
    query.deviceHasLegacyDeferred = HasGfxDevice() && caps.hasLegacyDeferred;
    query.deviceHasDeferredShading = HasGfxDevice() && caps.hasDeferredShading;
    query.orthographic = camera.GetOrthographic();
    query.canCreateRenderTextures = RenderTexture::CanCreate();
    query.obliqueProjection = IsOblique(camera);
    return query;
}

// Set once the forward fallback of a deferred camera was logged; the install of the steps (the
// engine's start) clears it.
bool s_DeferredFallbackLogged = false;

// A camera whose deferred path would be kept on a device offering it is drawn forward: said once.
void NoteDeferredDrawnForward(Camera& camera, const RenderPathQuery& query, int path)
{
    if (s_DeferredFallbackLogged || path != 1)
        return;
    // Resolves again as if the device had both deferred paths, to tell whose limit it was. Setting
    // 2 on a perspective camera now gives 2, so the device was the reason and the warning is
    // logged. An orthographic camera gives 1 again: it would be forward on any device, and nothing
    // is said.
    RenderPathQuery withLoops = query;
    withLoops.deviceHasLegacyDeferred = withLoops.deviceHasDeferredShading = true;
    if (ResolveRenderingPath(withLoops) == 1)
        return;
    s_DeferredFallbackLogged = true;
    OLVEX_WARNING("Camera '%s' asks for a deferred rendering path this device does not offer; it, and every "
                  "camera asking for one, draws with the forward path",
                  camera.GetObjectName());
}

// Draws a culled camera. The order carries meaning: handlers first so that their changes count,
// depth textures before the loop that samples them, filters after everything they should process,
// and the release of jobs and temporaries last.
void FrameRender(Camera& camera, void* cullOutput, int renderFlags)
{
    CullOutput* output = static_cast<CullOutput*>(cullOutput);
    // An output that was not culled, for instance because a handler disabled the camera, ends here
    // before any render message is sent.
    if (output == nullptr || output->culled == 0 || !HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    // Standalone and cube map renders have opened a frame by now and close it themselves. A frame
    // opened here is still open on return.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->SetCurrentCamera(camera.GetInstanceID());
    // The flag decides, not output.replacementShader: a render flagged as a replacement sends no
    // OnPreRender or OnPostRender and draws no flares and no GUI layer.
    const bool notify = (renderFlags & kRenderWithReplacement) == 0;
    if (notify)
    {
        SendCameraMessage(camera, kOnPreRender);
        FireManagedCameraEvent(camera, &BuiltinManagedTypes::fireOnPreRender, "FireOnPreRender");
    }
    // The depth passes bind their own targets and load camera state, so the main setup follows
    // them. kRenderPrepareFilters is added at this one place; the setups inside the depth passes
    // pass 0 and leave the filter textures alone.
    UpdateCameraDepthTextures(camera, *output);
    SetupCameraRender(camera, renderFlags | kRenderPrepareFilters);
    const RenderPathQuery pathQuery = CameraPathQuery(camera);
    const int path = ResolveRenderingPath(pathQuery);
    NoteDeferredDrawnForward(camera, pathQuery, path);
    s_RenderLoop(camera, *output, path);
    if (notify)
    {
        SendCameraMessage(camera, kOnPostRender);
        FireManagedCameraEvent(camera, &BuiltinManagedTypes::fireOnPostRender, "FireOnPostRender");
    }
    device.SetNegativeScaleWinding(false);
    // A handler may have disabled the camera during the render. A frame render then skips the
    // remaining effects, while an explicit one goes on, as it does not depend on the enabled
    // state.
    if ((renderFlags & kRenderExplicit) != 0 || camera.GetEnabled())
    {
        if (s_FlareStep != nullptr && (renderFlags & kRenderWithReplacement) == 0)
            s_FlareStep(camera);
        if (s_DebugViewStep != nullptr && ((renderFlags & kRenderExplicit) != 0 || camera.GetDrawDebugViews()))
            s_DebugViewStep(camera);
        // Comes before the final image filters, so whatever the behaviours draw in OnRenderObject
        // is filtered with the scene.
        if (CameraRegistry* registry = CameraRegistry::Instance())
            registry->CallOnRenderObject();
        RenderCameraImageFilters(camera.GetRenderLoop(), camera.GetTargetTexture(), false);
    }
    // During the scene the current target could be a filter texture. The filters have written the
    // result to the camera's own target, so the GUI layer and event 20 have to see that one as
    // current.
    camera.SetCurrentTarget(camera.GetTargetTexture());
    // Asked a second time because OnRenderObject and script image filters ran in between and may
    // have disabled the camera.
    if ((renderFlags & kRenderExplicit) != 0 || camera.GetEnabled())
    {
        if (notify && s_GUILayerStep != nullptr)
            s_GUILayerStep(camera);
        ExecuteCameraEvent(camera.GetRenderLoop(), 20);
    }
    // Jobs of this cull have to end before the intermediate renderers are cleared and the textures
    // go back to the pool.
    output->WaitForJobs();
    if ((renderFlags & kRenderKeepIntermediates) == 0)
        if (void (*clear)(Camera&) = GetCameraRegistryHooks().clearIntermediateRenderers)
            clear(camera);
    RenderLoop& loop = camera.GetRenderLoop();
    ReleaseDepthTextures(loop);
    ReleaseCommandBufferTemporaries(loop.commandBuffers);
    // The shadowed lights' buffers ran during this render too: their temporaries go with it.
    if (CommandBufferLists* (*lightBuffers)(Light&) = GetLightingHooks().lightCommandBuffers)
        for (const ShadowCasterSet* set : output->shadowCasterSets)
            if (Light* light = output->activeLights.lights[size_t(set->lightIndex)].light)
                ReleaseCommandBufferTemporaries(*lightBuffers(*light));
    // Also lets the grab passes go: named grabs copy once per camera frame.
    loop.ReleaseBuiltinTargets();
}

// Script behaviours handling "OnRenderImage" as image filters of the camera on their game object.
void CallScriptImageFilter(Object* receiver, RenderTexture* source, RenderTexture* destination)
{
    // The cast holds because AddScriptImageFilter pairs this function with the instance id of a
    // ScriptBehaviour, and nothing else in this code registers it.
    static_cast<ScriptBehaviour*>(receiver)->CallRenderImage(source, destination);
}

Camera* CameraOfBehaviour(ScriptBehaviour& behaviour)
{
    GameObject* go = behaviour.GetGameObjectPtr();
    return go != nullptr ? static_cast<Camera*>(go->FindComponentExact(kClassID_Camera)) : nullptr;
}

void AddScriptImageFilter(ScriptBehaviour& behaviour, bool transformsToLdr, bool opaque)
{
    // A behaviour whose game object has no camera is passed over without a message.
    if (Camera* camera = CameraOfBehaviour(behaviour))
        camera->AddImageFilter(ImageFilter{behaviour.GetInstanceID(), &CallScriptImageFilter,
                                           static_cast<uint8_t>(transformsToLdr), static_cast<uint8_t>(opaque)});
}

void RemoveScriptImageFilter(ScriptBehaviour& behaviour)
{
    // The filter is found again by the pair of instance id and function, so both have to match
    // what AddScriptImageFilter registered.
    if (Camera* camera = CameraOfBehaviour(behaviour))
        camera->RemoveImageFilter(behaviour.GetInstanceID(), &CallScriptImageFilter);
}

void LinkScriptRenderObject(ScriptBehaviour& behaviour)
{
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->AddObjectRenderBehaviour(behaviour);
}

void UnlinkScriptRenderObject(ScriptBehaviour& behaviour)
{
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->RemoveObjectRenderBehaviour(behaviour);
}

// Lives as long as the program, because SetScriptImageFilterHooks is given its address.
const ScriptImageFilterHooks kScriptImageFilterHooks = {&AddScriptImageFilter, &RemoveScriptImageFilter,
                                                        &LinkScriptRenderObject, &UnlinkScriptRenderObject};

// Only script behaviours link themselves into the object-render list.
void InvokeOnRenderObject(Behaviour& behaviour)
{
    if (ScriptBehaviour* script = dynamic_cast<ScriptBehaviour*>(&behaviour))
        script->CallRenderObject();
}

void ProcessRendererRemovals() { Renderer::Registry().ProcessPendingRemovals(); }
void ApplyRendererBounds() { Renderer::Registry().ApplyPendingBounds(); }

// The registry carries the output as an untyped pointer. CullStep, FrameRender and
// FinishCullOutput each cast it back to CullOutput, so a different type here means changing all of
// them. The receiver owns the object until it passes it to FinishCullOutput.
void* NewCullOutput() { return new CullOutput(); }

void FinishCullOutput(void* cullOutput)
{
    CullOutput* output = static_cast<CullOutput*>(cullOutput);
    if (output == nullptr)
        return;
    // Deleting first would pull the memory away from jobs that are still running.
    output->WaitForJobs();
    delete output;
}

// The off-screen pass goes first so that on-screen cameras can sample render textures drawn in the
// same frame.
void RenderRegisteredCameras()
{
    if (CameraRegistry* registry = CameraRegistry::Instance())
    {
        registry->RenderOffscreenCameras();
        registry->RenderCameras();
    }
}

void DiscardIntermediates()
{
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->DiscardIntermediateRenderers();
}

// Renders one face into `temporary` and leaves the camera's view as the face's.
void RenderCubeFace(Camera& camera, int face, const Vector3f& position)
{
    Matrix4x4f view;
    view.MakeIdentity();
    // Builds world-to-camera as the face's rotation R with translation -R * position; the camera's
    // own rotation plays no part. For face 0 and position (1, 2, 3) the rows (0,0,-1), (0,-1,0),
    // (-1,0,0) give the translation (3, 2, 1).
    for (int row = 0; row < 3; ++row)
    {
        float translation = 0.0f;
        for (int column = 0; column < 3; ++column)
        {
            view.Get(row, column) = kCubeFaceRotations[face][row][column];
            translation -= kCubeFaceRotations[face][row][column] * position[column];
        }
        view.Get(row, 3) = translation;
    }
    camera.SetWorldToCameraMatrix(view);
    // Each face looks another way and sees other renderers, so it gets its own cull.
    // kRenderExplicit draws a disabled camera too, and kRenderSetupTarget makes the setup bind the
    // target and viewport.
    CullOutput output;
    camera.CullWithReplacement(&output, nullptr, std::string());
    camera.Render(&output, kRenderExplicit | kRenderSetupTarget);
    // FrameRender can return before its own wait, and the output is destroyed at the end of this
    // scope, so the jobs are waited for here as well.
    output.WaitForJobs();
}
} // namespace

// Indexed by face, row and column; the rows are the camera's x, y and z axes in world space. The
// camera looks along minus its z axis, so the third row is the reversed view direction: (-1,0,0)
// in face 0 means looking along +x. The faces follow in the order +x, -x, +y, -y, +z, -z.
const float kCubeFaceRotations[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},   {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Picks the camera's own setting, or the player's when the camera defers to it. 0 and 1 pass
// through, unknown values become 1, and the two deferred paths survive when the device has that
// path, render textures can be created and the projection is neither orthographic nor oblique. A
// player setting of 2 with an orthographic camera therefore gives 1.
int ResolveRenderingPath(const RenderPathQuery& query)
{
    const int path = query.cameraSetting == kRenderPathFromSettings ? query.playerSetting : query.cameraSetting;
    if (path == 0 || path == 1)
        return path;
    if (path != 2 && path != kRenderPathDeferredShading)
        return 1;
    const bool deviceHasPath = path == 2 ? query.deviceHasLegacyDeferred : query.deviceHasDeferredShading;
    if (deviceHasPath && !query.orthographic && query.canCreateRenderTextures && !query.obliqueProjection)
        return path;
    return 1;
}

// Nothing is cached: each call reads the current settings, so RenderCameraToCubemap can change the
// path setting and have its faces drawn accordingly.
int CameraRenderingPath(Camera& camera) { return ResolveRenderingPath(CameraPathQuery(camera)); }

// Multisampling from the quality settings rules HDR out for forward paths but not for deferred
// ones. With antiAliasing 4, path 1 gives false, while path 2 gives true if the camera asks for
// HDR and the device has the format. Deferred shading needs deviceHdrWithDeferredShading on top.
bool CameraUsesHdr(const HdrQuery& query)
{
    const bool deferred = query.renderingPath == 2 || query.renderingPath == kRenderPathDeferredShading;
    return query.cameraHdr && query.deviceHasHdrRenderTexture &&
           (query.renderingPath != kRenderPathDeferredShading || query.deviceHdrWithDeferredShading) &&
           (query.qualityAntiAliasing == 0 || deferred);
}

bool CameraUsesHdr(Camera& camera)
{
    HdrQuery query;
    query.cameraHdr = camera.GetHDR();
    if (HasGfxDevice())
    {
        // The format is used as an index into supportsRenderTextureFormat, so its range is tested
        // first; a value outside it counts as no HDR support.
        const int format = CurrentGfxDevice().DefaultHDRFormat();
        query.deviceHasHdrRenderTexture =
            format >= 0 && format < kRenderTextureFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
    }
    query.renderingPath = CameraRenderingPath(camera);
    // A device with the deferred shading path lights into its HDR format as well.
    query.deviceHdrWithDeferredShading = GetGraphicsCaps().hasDeferredShading;
    if (QualitySettings* quality = QualitySettingsInstance())
        query.qualityAntiAliasing = quality->GetCurrent().antiAliasing;
    return CameraUsesHdr(query);
}

// This device renders multisampled scenes into render textures whenever it has multisampled
// render textures at all, so multisampling never keeps the filters from a texture.
bool CameraImageFiltersNeedTexture(Camera& camera)
{
    const int path = CameraRenderingPath(camera);
    if (path == 2 || path == kRenderPathDeferredShading)
        return true;
    // Opaque-stage filters run in the middle of the scene and read what is drawn so far, so the
    // scene has to be in a texture by then.
    return !camera.GetRenderLoop().imageFilters.OpaqueStage().empty();
}

// Filter textures take over the sample count of the camera's target texture on non-deferred paths:
// a target with 4 samples gives 4. A camera that draws to the screen, a deferred path or a device
// without multisampled framebuffers gives 1.
int CameraImageFilterAntiAliasing(Camera& camera)
{
    const int path = CameraRenderingPath(camera);
    RenderTexture* target = DynamicObjectCast<RenderTexture>(FindLoadedObject(camera.GetTargetTexture()));
    const GlesCaps& gles = GetGraphicsCaps().gles;
    if (target != nullptr && gles.hasMultisampleFramebuffer && path != 2 && path != kRenderPathDeferredShading)
        return target->GetAntiAliasing();
    return 1;
}

bool CameraRendersDirectlyToBackBuffer(Camera& camera, bool filtersNeedTexture)
{
    if (filtersNeedTexture || camera.GetTargetTexture() != 0 || !HasGfxDevice())
        return false;
    // A target id of 0 is not enough: the camera's color surface also has to be the device's
    // default one, so a camera pointed at other surfaces gets false.
    RenderSurfaceBase* color = camera.GetColorSurface(0);
    if (color == nullptr || color != CurrentGfxDevice().DefaultColorSurfaceHolder())
        return false;
    // Cameras that keep the back buffer's contents draw there and hand a copy to the filters.
    return camera.GetClearFlags() == 3 || camera.GetClearFlags() == 4;
}

// Runs the filters of one of two points in the frame: the opaque point between events 12 and 13,
// or the end between events 18 and 19. The events are raised even when the camera has no filters,
// so command buffers attached there still run.
void RenderCameraImageFilters(RenderLoop& loop, int32_t targetTexture, bool opaquePoint)
{
    if (loop.camera == nullptr || !HasGfxDevice())
        return;
    Camera& camera = *loop.camera;
    ExecuteCameraEvent(loop, opaquePoint ? 12 : 18);
    ImageFilters& filters = loop.imageFilters;
    const bool needTexture = CameraImageFiltersNeedTexture(camera);
    const bool copied = !filters.Empty() && CameraRendersDirectlyToBackBuffer(camera, needTexture);
    // The camera drew straight to the back buffer, so the filters have no input texture until the
    // picture is grabbed from there.
    if (copied)
    {
        RenderTexture* source = opaquePoint ? (filters.OpaqueStage().empty() ? nullptr : filters.FirstTemporary())
                                            : filters.SourceTexture(needTexture, true);
        if (source != nullptr && source->Create())
        {
            CurrentGfxDevice().AcquireBackBufferOwnership();
            GfxRect rect = RectToPixelRect(camera.PixelRect());
            // The grab must fit the texture that receives it: a view 1280 pixels wide and a source
            // 1024 wide copy 1024 columns.
            rect.width = std::min(rect.width, source->GetWidth());
            rect.height = std::min(rect.height, source->GetHeight());
            source->GrabCurrentTarget(rect.x, rect.y, rect.width, rect.height);
            source->ApplyFlipSign(false);
        }
    }
    RenderTexture* target = DynamicObjectCast<RenderTexture>(FindLoadedObject(targetTexture));
    filters.Run(target, needTexture, opaquePoint, copied, CameraUsesHdr(camera));
    // The transparent part of the scene is still to come and has to land in the texture that the
    // final filters read. A camera that draws directly keeps the back buffer as its target.
    if (opaquePoint && !copied)
        if (RenderTexture* source = filters.SourceTexture(needTexture, false))
            camera.SetCurrentTarget(source->GetInstanceID());
    ExecuteCameraEvent(loop, opaquePoint ? 13 : 19);
}

// Flag value 3 keeps the color and clears the rest (6), 4 clears nothing, and others clear
// everything (7). colorOnly keeps just the color bit: 7 becomes 1, while 6 becomes 0, which makes
// ClearCamera return without touching the target.
int CameraClearMask(int clearFlags, bool colorOnly)
{
    int mask = kClearAll;
    if (clearFlags == 3)
        mask = 6;
    else if (clearFlags == 4)
        mask = 0;
    return colorOnly ? mask & kClearColor : mask;
}

// The background is stored as a gamma color and a linear target needs linear values. Alpha is not
// a color and passes through unchanged.
ColorRGBA CameraClearColor(const ColorRGBA& background, bool linearColorSpace)
{
    if (!linearColorSpace)
        return background;
    return ColorRGBA{GammaToLinearSpace(background.r), GammaToLinearSpace(background.g), GammaToLinearSpace(background.b), background.a};
}

// Gives shaders the factors that turn a depth buffer value d into linear depth as 1 / (x * d + y).
// Near 1 and far 100 give (-99, 100, -0.99, 1): d = 0 yields 0.01, the near plane as a fraction of
// far, and d = 1 yields 1. A plane at zero is treated as 1 in the divisions, which avoids dividing
// by zero.
Vector4f CameraZBufferParams(float nearPlane, float farPlane)
{
    const float inverseFar = farPlane == 0.0f ? 1.0f : 1.0f / farPlane;
    const float ratio = nearPlane == 0.0f ? farPlane : farPlane / nearPlane;
    return Vector4f(1.0f - ratio, ratio, (1.0f - ratio) * inverseFar, ratio * inverseFar);
}

// Takes a snapshot of everything the cull needs from the camera. Planes, matrices and rendering
// path are worked out here once, so the camera has to be in its final state for the cull before
// this call.
void FillCullingParameters(Camera& camera, int requestFlags, CullingParameters& parameters)
{
    parameters.camera = &camera;
    parameters.cameraInstanceID = camera.GetInstanceID();
    parameters.flags = requestFlags;
    parameters.orthographic = camera.GetOrthographic();
    parameters.position = camera.Position();
    parameters.fieldOfView = camera.GetFieldOfView();
    parameters.orthographicSize = camera.GetOrthographicSize();
    parameters.aspect = camera.GetAspect();
    parameters.nearClip = camera.GetNear();
    parameters.farClip = camera.GetFar();
    const Rectf pixels = camera.PixelRect();
    parameters.targetWidth = static_cast<int32_t>(pixels.width);
    parameters.targetHeight = static_cast<int32_t>(pixels.height);
    parameters.worldToClip = camera.WorldToClipMatrix();
    parameters.worldToCamera = camera.WorldToCameraMatrix();

    // Writes the planes taken from the clip matrix; the near and far planes, entries 4 and 5, are
    // replaced below.
    ClipMatrixPlanes(parameters.worldToClip, parameters.planes);

    // The view direction is minus the camera-to-world z axis; a degenerate one culls by planes only.
    const Matrix4x4f cameraToWorld = camera.CameraToWorldMatrix();
    Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const float length = Magnitude(forward);
    forward = length > 1e-5f ? forward * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    parameters.viewDirection = forward;
    const float base = Dot(forward, parameters.position);
    // Near and far come from the camera's clip distances and not from the projection matrix. A
    // point is inside when Dot(normal, point) plus the distance is not negative. For a camera at
    // the origin looking along +z with near 0.3 and far 100, the point z = 50 gives 49.7 and 50
    // and is kept; z = 120 gives -20 on plane 5 and is culled.
    parameters.planes[4] = Plane{forward, -base - camera.GetNear()};
    parameters.planes[5] = Plane{forward * -1.0f, base + camera.GetFar()};

    parameters.cullingMask = static_cast<uint32_t>(camera.GetCullingMask());
    for (int layer = 0; layer < kCullLayerCount; ++layer)
        parameters.layerCullDistances[layer] = camera.GetLayerCullDistances()[layer];
    parameters.layerCullSpherical = camera.GetLayerCullSpherical();
    // A deferred shading camera without its material is drawn forward: cull for the loop it gets.
    parameters.renderingPath = CameraRenderingPath(camera);
    if (parameters.renderingPath == kRenderPathDeferredShading && DeferredShadingMaterial() == nullptr)
        parameters.renderingPath = 1;
    parameters.shadowQuality = CurrentShadowQuality();
}

// Starts from what the camera asked for and adds or drops passes by path. A forward camera with
// mode 0 and screen-space shadows gets the depth pass. A deferred camera that asks for both
// textures gets none when the device can sample the deferred depth, and the depth pass alone when
// it cannot.
int CameraDepthTextureMode(const DepthTextureQuery& query)
{
    int mode = query.cameraMode;
    const bool deferred = query.renderingPath == 2 || query.renderingPath == kRenderPathDeferredShading;
    if (deferred && !query.deviceSamplesDeferredDepth)
        mode |= kDepthTextureDepth;
    if (deferred && query.deviceSamplesDeferredDepth)
        mode &= ~kDepthTextureDepth;
    if (deferred)
        mode &= ~kDepthTextureDepthNormals;
    // Forward receivers of a directional light's shadows read them collected on screen, from depth.
    if (query.screenSpaceShadows && !deferred)
        mode |= kDepthTextureDepth;
    return mode;
}

bool UpdateCameraDepthTextures(Camera& camera, CullOutput& output)
{
    GlobalShaderState* state = GetGlobalShaderState();
    static const ShaderKeyword softParticles = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    // Keywords are global and the previous camera may have left this one on. Switching it off
    // first means that the early return below leaves it off.
    if (state != nullptr)
        state->keywords.Disable(softParticles);
    const QualitySettings* quality = QualitySettingsInstance();
    const bool noSoft = camera.GetOrthographic() || quality == nullptr || !quality->GetCurrent().softParticles;
    DepthTextureQuery query;
    query.cameraMode = camera.GetDepthTextureMode();
    query.renderingPath = CameraRenderingPath(camera);
    // A deferred shading camera without its material is drawn forward, so it needs the depth pass.
    query.deviceSamplesDeferredDepth =
        GetGraphicsCaps().hasSampledDeferredDepth &&
        (query.renderingPath != kRenderPathDeferredShading || DeferredShadingMaterial() != nullptr);
    query.screenSpaceShadows = output.activeLights.anyDirectionalShadows && output.shadowInfo != nullptr &&
                               query.renderingPath != 0 &&
                               ShadowsAvailable(1, CurrentShadowDeviceSupport(), output.shadowQuality);
    const int mode = CameraDepthTextureMode(query);
    // Nothing is bound before this point, so a camera that needs no pass, or cannot have one,
    // keeps its target as it was.
    if (mode == 0 || !HasGfxDevice() || !GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] ||
        !camera.IsValidToRender() || !RenderTexture::CanCreate())
        return false;
    if ((mode & kDepthTextureDepth) != 0 && !noSoft && state != nullptr)
        state->keywords.Enable(softParticles);
    bool rendered = false;
    if ((mode & kDepthTextureDepth) != 0)
        rendered = RenderCameraDepthTexture(camera, output);
    // The call stands to the left of the || on purpose: the other way round, a depth texture
    // already rendered would short-circuit the depth-normals pass away.
    if ((mode & kDepthTextureDepthNormals) != 0)
        rendered = RenderCameraDepthNormalsTexture(camera, output) || rendered;
    if (rendered)
    {
        // GLES keeps the depth texture bound: return to the camera's own target.
        RenderTexture* current = DynamicObjectCast<RenderTexture>(FindLoadedObject(camera.GetCurrentTarget()));
        RenderTexture::MakeCurrentTarget(current, 0, -1, 0);
    }
    return rendered;
}

bool RenderCameraDepthTexture(Camera& camera, CullOutput& output)
{
    RenderLoop& loop = camera.GetRenderLoop();
    RenderTexture* texture = TakeCameraDepthTarget(camera, loop.depthTexture, 2, kRTFormatDepth, "Camera DepthTexture");
    if (texture == nullptr)
        return false;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Depth 1 is the far plane, so pixels that no renderer covers read as farthest.
    CurrentGfxDevice().ClearTarget(kClearAll, white, 1.0f, 0);
    // Flags 0 load the matrices and shader built-ins without the kRenderSetupTarget branch, which
    // would bind the camera's own target in place of the depth texture.
    SetupCameraRender(camera, 0);
    ExecuteCameraEvent(loop, 0);
    std::vector<ScenePassRecord> records;
    // The replacement shader goes along so that the depth records are built for the shader the
    // scene is drawn with.
    BuildVisibleDepthRecords(output.visibleRenderers.data(), output.visibleRenderers.size(),
                             camera.WorldToCameraMatrix(),
                             ReplacementShader{output.replacementShader, output.replacementTag}, records);
    RenderDepthRecords(records, false, camera.WorldToCameraMatrix());
    static const int32_t depthTextureName = FastPropertyName::IndexOf("_CameraDepthTexture");
    PublishCameraDepthTarget(texture, depthTextureName);
    ExecuteCameraEvent(loop, 1);
    return true;
}

// An unsupported shader counts as a missing one, so the caller skips the whole pass.
Shader* DepthNormalsShader()
{
    ScriptMapper* mapper = ScriptMapperInstance();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kDepthNormalsShaderName) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

bool RenderCameraDepthNormalsTexture(Camera& camera, CullOutput& output)
{
    // Looked up before a texture is taken, so a missing shader costs no pooled target.
    Shader* shader = DepthNormalsShader();
    if (shader == nullptr)
        return false;
    RenderLoop& loop = camera.GetRenderLoop();
    RenderTexture* texture =
        TakeCameraDepthTarget(camera, loop.depthNormalsTexture, 1, kRTFormatARGB32, "Camera DepthNormalsTexture");
    if (texture == nullptr)
        return false;
    // Facing the camera at the far plane.
    const float background[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    ClearCurrentTarget(kClearAll, background, 0, nullptr, 1.0f);
    SetupCameraRender(camera, 0);
    ExecuteCameraEvent(loop, 2);
    RenderVisibleWithReplacement(output.visibleRenderers.data(), output.visibleRenderers.size(), shader, "RenderType",
                                 camera.WorldToCameraMatrix());
    static const int32_t depthNormalsName = FastPropertyName::IndexOf("_CameraDepthNormalsTexture");
    PublishCameraDepthTarget(texture, depthNormalsName);
    ExecuteCameraEvent(loop, 3);
    return true;
}

void SetCameraGUILayerStep(CameraGUILayerStep step) { s_GUILayerStep = step; }
void SetCameraFlareStep(CameraFlareStep step) { s_FlareStep = step; }
void SetCameraDebugViewStep(CameraDebugViewStep step) { s_DebugViewStep = step; }

void SetCameraRenderLoopEntry(CameraRenderLoopEntry entry) { s_RenderLoop = entry != nullptr ? entry : &DispatchRenderLoop; }

void ClearCamera(Camera& camera, bool colorOnly)
{
    const int mask = CameraClearMask(camera.GetClearFlags(), colorOnly);
    if (mask == 0 || !HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    const ColorRGBA color = CameraClearColor(camera.GetBackgroundColor(), LinearColorSpace());
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    // A clear is not bounded by the viewport, so the scissor keeps it inside this camera's
    // rectangle and spares other cameras' parts of the target. It has to go off again, or later
    // draws would be clipped by it.
    device.ApplyScissorRect(RectToPixelRect(camera.TargetRect()));
    device.ClearTarget(mask, rgba, 1.0f, 0);
    device.DisableScissorRect();
}

namespace
{
// A forward camera's view with +z forward again and its inverse, the reflection of that view's
// rotation (a property of the global sheet), and the projection with its inverse.
void SetCameraShaderMatrices(Camera& camera, BuiltinParamValues& values)
{
    static const int32_t reflectionName = FastPropertyName::IndexOf("_Reflection");
    Matrix4x4f view;
    // Scaling z by -1 in front of the view matrix turns its minus-z-forward space around: a point
    // 5 units ahead has z = -5 in the camera's view and z = 5 here.
    view.MakeScale(Vector3f(1.0f, 1.0f, -1.0f));
    view.MultiplyAssign(camera.WorldToCameraMatrix());
    Matrix4x4f inverse;
    InvertMatrix4x4General(&view, &inverse);
    values.Matrix(BuiltinMatrixSlotOf("_WorldToCamera")) = view;
    values.Matrix(BuiltinMatrixSlotOf("_CameraToWorld")) = inverse;
    if (GlobalShaderState* state = GetGlobalShaderState())
    {
        // Works on a copy, so the stored view keeps its translation. With the last column cleared
        // the matrix turns directions and no longer moves points.
        Matrix4x4f reflection = view;
        reflection.Get(0, 3) = reflection.Get(1, 3) = reflection.Get(2, 3) = 0.0f;
        reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        state->sheet->SetMatrix(reflectionName, reflection.GetPtr());
    }
    const Matrix4x4f& projection = camera.ProjectionMatrix();
    // The variable is reused; _CameraToWorld has already taken its own copy of the earlier value.
    InvertMatrix4x4General(&projection, &inverse);
    values.Matrix(BuiltinMatrixSlotOf("olvex_CameraProjection")) = projection;
    values.Matrix(BuiltinMatrixSlotOf("olvex_CameraInvProjection")) = inverse;
}
} // namespace

// Loads a camera's state into the device and the global shader values. With flags 0 it sets
// keywords, current target id, matrices and built-ins; kRenderPrepareFilters also readies the
// filter textures, and kRenderSetupTarget also binds the target and sets the viewport. It can be
// called several times in one camera's render, as the depth passes do.
void SetupCameraRender(Camera& camera, int renderFlags)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    if (GlobalShaderState* state = GetGlobalShaderState())
    {
        static const ShaderKeyword hdrOn = ShaderKeywordMap::Create("OLVEX_HDR_ON");
        static const ShaderKeyword gamma = ShaderKeywordMap::Create("OLVEX_COLORSPACE_GAMMA");
        // Both keywords are written either way, on or off, because the previous camera's choice is
        // still set in the global state.
        if (CameraUsesHdr(camera))
            state->keywords.Enable(hdrOn);
        else
            state->keywords.Disable(hdrOn);
        if (LinearColorSpace())
            state->keywords.Disable(gamma);
        else
            state->keywords.Enable(gamma);
    }
    const bool needTexture = CameraImageFiltersNeedTexture(camera);
    ImageFilters& filters = camera.GetRenderLoop().imageFilters;
    if ((renderFlags & kRenderPrepareFilters) != 0)
        filters.Prepare(needTexture, CameraUsesHdr(camera), CameraImageFilterAntiAliasing(camera));
    RenderTexture* targetTexture = DynamicObjectCast<RenderTexture>(FindLoadedObject(camera.GetTargetTexture()));
    RenderTexture* current = nullptr;
    // A camera that draws directly leaves current null here and falls through to its own target
    // below; the others draw into a filter texture when one exists.
    if (!CameraRendersDirectlyToBackBuffer(camera, needTexture))
    {
        if ((renderFlags & kRenderIntoSecondFilterTexture) != 0)
            current = filters.GetThirdTexture();
        else
        {
            current = filters.FirstTemporary();
            // Cameras that keep what is there draw over a copy of their target.
            if (current != nullptr && targetTexture != nullptr &&
                (camera.GetClearFlags() == 3 || camera.GetClearFlags() == 4))
                BlitCopy(targetTexture, current);
        }
    }
    if (current == nullptr)
        current = targetTexture;
    // Stand-in targets without an object (the camera's hooks) stay the camera's own target.
    camera.SetCurrentTarget(current != nullptr ? current->GetInstanceID() : camera.GetTargetTexture());
    if ((renderFlags & kRenderSetupTarget) != 0)
    {
        // The viewport is set after the target is bound, and its rectangle depends on that target:
        // the camera's pixel rectangle for the screen, its rectangle within the target for a
        // texture.
        current = RenderTexture::GetActiveOrCreate(current);
        RenderTexture::MakeCurrentTarget(current, 0, -1, 0);
        if (camera.GetTargetDisplay() == 0)
            SetViewportFromRect(device, current == nullptr ? camera.PixelRect() : camera.TargetRect());
    }
    // Comes after any binding of the target and before the built-ins, since _ProjectionParams
    // below reads from the device whether the projection is flipped.
    device.LoadProjMatrix(camera.ProjectionMatrix());
    device.LoadCameraMatrix(camera.WorldToCameraMatrix());

    BuiltinParamValues& values = device.GetBuiltinParamValues();
    const Vector3f position = camera.Position();
    // The camera's built-ins by their slots, found while compiling: no look-up by name a frame.
    values.Vector(BuiltinVectorSlotOf("_WorldSpaceCameraPos")) = BuiltinVector{position.x, position.y, position.z, 0.0f};
    // The deferred loops give their light shaders their own view matrices.
    if (CameraRenderingPath(camera) < 2)
        SetCameraShaderMatrices(camera, values);
    // These are the planes of the projection in use, while the cull takes its distances from the
    // camera's near and far settings.
    const float nearPlane = camera.ProjectionNear();
    const float farPlane = camera.ProjectionFar();
    const float inverseFar = farPlane == 0.0f ? 1.0f : 1.0f / farPlane;
    values.Vector(BuiltinVectorSlotOf("_ProjectionParams")) =
        BuiltinVector{device.IsProjectionFlipped() ? -1.0f : 1.0f, nearPlane, farPlane, inverseFar};
    // The last two values are 1 plus the size of one pixel: a width of 1920 gives 1.00052, and a
    // shader subtracts 1 to get the step to the next pixel.
    const Rectf pixels = camera.PixelRect();
    values.Vector(BuiltinVectorSlotOf("_ScreenParams")) =
        BuiltinVector{pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height};
    const Vector4f z = CameraZBufferParams(nearPlane, farPlane);
    values.Vector(BuiltinVectorSlotOf("_ZBufferParams")) = BuiltinVector{z.x, z.y, z.z, z.w};
    const Matrix4x4f& projection = camera.ProjectionMatrix();
    // Read from the matrix and not from the camera's orthographic setting, so a projection matrix
    // set by hand is reported for what it is. A last row of (0, 0, 0, 1) leaves w at 1, that is,
    // no perspective division.
    const bool orthographic = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                              projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    values.Vector(BuiltinVectorSlotOf("olvex_OrthoParams")) = BuiltinVector{
        camera.GetOrthographicSize() * camera.GetAspect(), camera.GetOrthographicSize(), 0.0f, orthographic ? 1.0f : 0.0f};
    UpdateCameraClipPlanes(device);
}

// Renders this camera at once, outside the registry's pass, and then puts the surrounding state
// back unless kRenderNoStateSave is given. It may be called in the middle of another camera's
// render, which is why it notes the previous camera, target, viewport, sRGB writes and matrices
// before it changes anything.
void Camera::StandaloneRender(int renderFlags, Shader* replacement, const std::string& tag)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    CameraRegistry* registry = CameraRegistry::Instance();
    const bool saveState = (renderFlags & kRenderNoStateSave) == 0;
    // The render state a standalone render leaves as it found it.
    const GfxRect viewport = device.ReadViewportRect();
    RenderTexture* activeTexture = ActiveRenderSurfaceTexture();
    const InstanceID activeTextureID = activeTexture != nullptr ? activeTexture->GetInstanceID() : 0;
    const bool srgbWrites = device.SrgbWritesEnabled();
    const InstanceID previousCamera = registry != nullptr ? registry->GetCurrentCamera() : 0;
    // Held in an optional so that the restore can be triggered by reset at the right moment below,
    // and left out altogether when no state is saved.
    std::optional<MatrixStateSaver> matrices;
    if (saveState)
        matrices.emplace(device);

    if (registry != nullptr)
        registry->SetCurrentCamera(GetInstanceID());
    // An aspect that was not set by hand follows the target, which may have changed since the last
    // render.
    if (IsAspectImplicit())
        ResetAspect();
    CullOutput output;
    CullWithReplacement(&output, replacement, tag);
    // Remembers whether this call opened the frame: a render nested in a running frame must not
    // end it.
    const bool begun = !device.IsInsideFrame();
    if (begun)
        device.BeginFrame();
    // kRenderExplicit lets a disabled camera draw. A replacement shader adds the flag that
    // silences the render messages, the flares and the GUI layer.
    if (device.IsDeviceReady())
        Render(&output, renderFlags | kRenderExplicit | (replacement != nullptr ? kRenderWithReplacement : 0));
    if (saveState && device.IsDeviceReady())
    {
        if (registry != nullptr)
            registry->SetCurrentCamera(previousCamera);
        // Setting up the previous camera again brings back keywords and shader built-ins that are
        // not saved above. It also changes matrices and may change the current target, so the
        // exact target, viewport and matrices are restored after it.
        if (Camera* camera = DynamicObjectCast<Camera>(FindLoadedObject(previousCamera)))
            SetupCameraRender(*camera, 0);
        // Looked up again by id, because scripts that ran during the render may have destroyed the
        // texture.
        RenderTexture* texture = DynamicObjectCast<RenderTexture>(FindLoadedObject(activeTextureID));
        RenderTexture::MakeCurrentTarget(texture, 0, -1, 0);
        device.EnableSrgbWrites(srgbWrites);
        device.ApplyViewportRect(viewport);
        matrices.reset(); // projection, view, world, then the clip planes
    }
    // Render may have been skipped and its wait with it, and the output is destroyed on return.
    output.WaitForJobs();
    if (begun)
        device.EndFrame();
}

// Draws the faces chosen by faceMask into a cube map or a cube render texture and returns false
// when the target or the device does not allow it. The target is checked before the camera is
// touched, and camera settings changed for the faces are put back at the end.
bool RenderCameraToCubemap(Camera& camera, int cubemapInstanceID, int faceMask)
{
    Object* target = FindLoadedObject(cubemapInstanceID);
    Cubemap* cubemap = DynamicObjectCast<Cubemap>(target);
    RenderTexture* cubeTexture = DynamicObjectCast<RenderTexture>(target);
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            OLVEX_ERROR("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        // A cube map without images is judged by its stored format, where -1 is accepted; with
        // images the format has to be ARGB32 or RGB24.
        const bool hasImages = cubemap->GetImageCount() > 0;
        const int format = hasImages ? cubemap->GetFormat() : cubemap->GetStoredFormat();
        if ((hasImages || format != -1) && format != kTextureFormatARGB32 && format != kTextureFormatRGB24)
        {
            OLVEX_ERROR_OBJECT(camera.GetInstanceID(), "Unsupported cubemap format - needs to be ARGB32 or RGB24");
            return false;
        }
    }
    else if (cubeTexture != nullptr)
    {
        if (cubeTexture->GetDimension() != kRenderTextureDimensionCube)
        {
            OLVEX_ERROR_OBJECT(camera.GetInstanceID(), "Render texture must be a cubemap");
            return false;
        }
    }
    else
    {
        OLVEX_ERROR_OBJECT(camera.GetInstanceID(), "A valid Cubemap texture or render texture must be provided");
        return false;
    }
    // Comes after the checks, so an invalid target is reported even with an empty mask, while a
    // valid one counts as done.
    if (faceMask == 0)
        return true;
    if (!HasGfxDevice() || !RenderTexture::CanCreate() || !GetGraphicsCaps().gles.hasCubeRenderTextures)
        return false;
    GfxDevice& device = CurrentGfxDevice();
    const bool begun = !device.IsInsideFrame();
    if (begun)
        device.BeginFrame();
    if (!device.IsDeviceReady())
    {
        if (begun)
            device.EndFrame();
        return false;
    }
    // Cube faces are drawn into a 2D temporary of the face size and copied into the face.
    const int size = cubemap != nullptr ? cubemap->GetDataWidth() : cubeTexture->GetWidth();
    const int format = cubemap != nullptr ? device.DefaultColorFormat() : cubeTexture->GetColorFormat();
    const int antiAliasing = cubemap != nullptr ? 1 : cubeTexture->GetAntiAliasing();
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    RenderTexture* temporary =
        pool != nullptr ? pool->Get(size, size, 2, format, 0, kTempReadWriteDefault, antiAliasing) : nullptr;
    if (temporary == nullptr)
    {
        OLVEX_ERROR_OBJECT(camera.GetInstanceID(), "Error while rendering to cubemap - failed to get temporary render texture");
        if (begun)
            device.EndFrame();
        return false;
    }

    // The last early return lies above, so from here on each path reaches the restore at the end.
    CameraMatricesState matrices;
    camera.SaveMatrices(matrices);
    const InstanceID savedTarget = camera.GetTargetTexture();
    const int savedPath = camera.GetRenderingPathSetting();
    const float savedFieldOfView = camera.GetFieldOfView();
    const float savedAspect = camera.GetAspect();
    // Has to be noted separately: SetAspect below fixes the value, and writing the old number back
    // would leave a camera fixed that used to follow its target.
    const bool savedImplicitAspect = camera.IsAspectImplicit();
    CameraRegistry* registry = CameraRegistry::Instance();
    const InstanceID savedCurrent = registry != nullptr ? registry->GetCurrentCamera() : 0;
    if (registry != nullptr)
        registry->SetCurrentCamera(camera.GetInstanceID());
    // Six square views of 90 degrees each cover all directions and meet exactly at the cube's
    // edges.
    camera.SetFieldOfView(90.0f);
    camera.SetTargetTexture(temporary->GetInstanceID());
    camera.SetAspect(1.0f);
    // Faces are drawn forward: a camera that resolves to either deferred path gets setting 1 for
    // the loop, and the saved setting comes back afterwards.
    const int path = CameraRenderingPath(camera);
    if (path == 2 || path == kRenderPathDeferredShading)
        camera.SetRenderingPathSetting(1);
    // Read once, before the first face replaces the view matrix, so that all faces share one
    // center.
    const Vector3f position = camera.Position();
    for (int face = 0; face < 6; ++face)
    {
        // Bit n selects face n: a mask of 5 draws faces 0 and 2, which look along +x and +y.
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderTexture::MakeCurrentTarget(temporary, 0, -1, 0);
        RenderCubeFace(camera, face, position);
        if (cubemap != nullptr)
        {
            // The render may have left another target bound, and ReadPixels reads from the current
            // one, so the temporary is bound again.
            RenderTexture::MakeCurrentTarget(temporary, 0, -1, 0);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.IsProjectionFlipped(), false);
        }
        else
        {
            RenderTexture::MakeCurrentTarget(cubeTexture, 0, face, 0);
            device.AcquireBackBufferOwnership();
            Blit(temporary, cubeTexture, BlitCopyMaterial(), 0, false, face);
        }
    }
    camera.SetRenderingPathSetting(savedPath);
    camera.SetFieldOfView(savedFieldOfView);
    if (savedImplicitAspect)
        camera.ResetAspect();
    else
        camera.SetAspect(savedAspect);
    // The matrices follow field of view and aspect, so that neither setter has the last word on
    // the projection. This also removes the view that RenderCubeFace left on the camera.
    camera.RestoreMatrices(matrices);
    camera.SetTargetTexture(savedTarget);
    if (registry != nullptr)
        registry->SetCurrentCamera(savedCurrent);
    // Goes back once the camera no longer targets it, so the pool cannot hand it out while it is
    // still this camera's target.
    pool->Release(temporary);
    if (cubemap != nullptr)
    {
        // Done once after the loop, so all the faces just read share a single Apply.
        cubemap->ChangeColorSpace(1);
        cubemap->Apply(false, false);
    }
    if (begun)
        device.EndFrame();
    return true;
}

// Points the camera, loop, registry, player loop and script hooks at the functions above. The
// registry's reflectionProbesUpdate is left as it is, here and in RemoveCameraRenderSteps.
void InstallCameraRenderSteps()
{
    s_DeferredFallbackLogged = false;
    GetCameraHooks() = CameraHooks{&FrameCull, &FrameRender, &ExplicitCull};
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    steps.clear = &ClearStep;
    steps.renderSkybox = &SkyboxStep;
    steps.setupRenderFromOwnState = &SetupCameraRender;
    steps.renderImageFilters = &RenderCameraImageFilters;
    CameraRegistryHooks& hooks = GetCameraRegistryHooks();
    hooks.newCullOutput = &NewCullOutput;
    hooks.finishCullOutput = &FinishCullOutput;
    hooks.clearIntermediateRenderers = &ClearCameraIntermediateRenderers;
    hooks.processPendingRemovals = &ProcessRendererRemovals;
    hooks.applyPendingBounds = &ApplyRendererBounds;
    hooks.invokeOnRenderObject = &InvokeOnRenderObject;
    SetPlayerLoopCameraPass(&RenderRegisteredCameras, &DiscardIntermediates);
    SetScriptImageFilterHooks(&kScriptImageFilterHooks);
}

// Mirrors InstallCameraRenderSteps entry by entry, so a hook added there needs its line here too.
// The render loop entry and the GUI, flare and debug view steps have their own setters and keep
// their values.
void RemoveCameraRenderSteps()
{
    GetCameraHooks() = CameraHooks{};
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    steps.clear = nullptr;
    steps.renderSkybox = nullptr;
    steps.setupRenderFromOwnState = nullptr;
    steps.renderImageFilters = nullptr;
    CameraRegistryHooks& hooks = GetCameraRegistryHooks();
    hooks.newCullOutput = nullptr;
    hooks.finishCullOutput = nullptr;
    hooks.clearIntermediateRenderers = nullptr;
    hooks.processPendingRemovals = nullptr;
    hooks.applyPendingBounds = nullptr;
    hooks.invokeOnRenderObject = nullptr;
    SetPlayerLoopCameraPass(nullptr, nullptr);
    SetScriptImageFilterHooks(nullptr);
}
