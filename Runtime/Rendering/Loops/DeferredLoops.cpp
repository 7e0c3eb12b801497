/*
 * Renders a camera's opaque objects with deferred lighting, in two variants.
 * RunDeferredShadingLoop fills a G-buffer, adds reflections and lights to a light buffer and
 * resolves that into the camera's target; RunLegacyDeferredLoop draws normals first, then lights,
 * then the objects again with the light buffer. In both, the object pass writes the stencil values
 * that the lights test later, collects the objects it has no pass for as leftovers, and grows the
 * box of shadow receivers that the casters are culled against. The steps therefore depend on their
 * order: objects, shadow culling, leftover depth, depth copy, lights. Material and mesh ids are
 * kept in statics between frames, and a loop that cannot start reports fellBack.
 */
#include "Runtime/Rendering/Loops/DeferredLoops.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Environment/LightManager.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Loops/DeferredDepth.h"
#include "Runtime/Rendering/Loops/DeferredLightDraw.h"
#include "Runtime/Rendering/Loops/DeferredLights.h"
#include "Runtime/Rendering/Loops/DeferredReflections.h"
#include "Runtime/Rendering/Loops/DepthPasses.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Loops/DrawUtilities.h"
#include "Runtime/Rendering/Loops/LegacyDeferredTargets.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PassState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

// Named: the loops' helpers share a compile batch with the other loops' files.
namespace DeferredLoopParts
{
// Instance ids, 0 until first use. They stay valid across frames and are turned back into objects
// when needed, so an object destroyed elsewhere is noticed. ReleaseDeferredMaterials sets them
// back to 0.
InstanceID s_DeferredMaterial = 0, s_ReflectionsMaterial = 0, s_LegacyMaterial = 0, s_CombineMaterial = 0;
InstanceID s_CubeMesh = 0;

int32_t Name(const char* name) { return FastPropertyName::IndexOf(name); }

Tintlore::PropertySheet& GlobalSheet() { return *GetGlobalShaderState()->sheet; }

void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    GlobalSheet().SetVector(Name(name), v);
}

// Goes into the device's built-in parameter values, whereas SetGlobalVector writes to the global
// property sheet. The two are separate stores, so a value moved from one helper to the other ends
// up in a different place.
void SetBuiltin(const char* name, float x, float y, float z, float w)
{
    SetBuiltinVector(CurrentGfxDevice().GetBuiltinParamValues(), name, x, y, z, w);
}

void SetBuiltinMatrix(const char* name, const Matrix4x4f& m)
{
    const int slot = BuiltinMatrixSlot(name);
    // A name without a built-in matrix slot is passed over without a message.
    if (slot >= 0)
        CurrentGfxDevice().GetBuiltinParamValues().Matrix(slot) = m;
}

// Each failure that sends a camera forward is said once per process.
void ReportOnce(bool& said, const char* message)
{
    if (!said)
        OLVEX_ERROR("%s", message);
    said = true;
}

Material* CachedSettingsMaterial(BuiltinShaderSettings GraphicsSettings::*setting, InstanceID& cached, int passes)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    // Null also comes back when the result is not a Material. The callers differ in what they do
    // then: the shading loop falls back to forward, the legacy loop skips its lights, and
    // reflections are left out.
    return dynamic_cast<Material*>(EnsureBuiltinShaderMaterial(settings->*setting, cached, passes));
}

RenderTexture* CurrentTarget(Camera& camera)
{
    RenderTexture* target = PPtr<RenderTexture>(camera.GetCurrentTarget());
    // The texture is created here because the callers go on to read its size and surfaces.
    if (target != nullptr && !target->Create())
        return nullptr;
    return target;
}

RenderSurfaceBase* TargetDepth(RenderTexture* target)
{
    return target != nullptr ? target->GetDepthSurface() : CurrentGfxDevice().DefaultDepthSurfaceHolder();
}

void MakeTargetCurrent(RenderTexture* target)
{
    if (target != nullptr)
        RenderTexture::MakeCurrentTarget(target, 0, -1, 0);
    else
        RenderTexture::SetRenderTargets(0, nullptr, nullptr, nullptr, 0, -1, 0);
}

void TargetSize(Camera& camera, RenderTexture* target, int& width, int& height)
{
    if (target != nullptr)
    {
        // With a target texture its full size counts rather than the camera's rectangle, because
        // the G-buffer textures are bound together with that target's depth surface.
        width = target->GetWidth();
        height = target->GetHeight();
        return;
    }
    const GfxRect pixels = camera.PixelRectInt();
    width = pixels.width;
    height = pixels.height;
}

// The camera's matrices the light shaders rebuild world positions with.
void SetCameraMatrices(Camera& camera)
{
    SetBuiltinMatrix("_WorldToCamera", camera.WorldToCameraMatrix());
    SetBuiltinMatrix("_CameraToWorld", camera.CameraToWorldMatrix());
}

void SetAmbient()
{
    RenderSettings& settings = GetRenderSettings();
    ColorRGBA c = settings.GetAmbientSkyColor();
    const float k = settings.m_AmbientIntensity;
    // The intensity is applied before the conversion to linear, and the order matters: 0.25 at
    // intensity 2 becomes 0.5 and then about 0.21, while converting first would give about 0.10.
    // Alpha is neither scaled nor converted.
    c = ColorRGBA(c.r * k, c.g * k, c.b * k, c.a);
    if (CurrentColorSpace() == 1)
        c = ColorRGBA(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
    SetBuiltin("olvex_Ambient", c.r, c.g, c.b, c.a);
}

// The camera's shadow-fade centre and the lightmap fade vector from its shadow record.
Vector4f ShadowFade(const CullOutput* cull)
{
    const CameraShadowCullInfo* info = cull != nullptr ? cull->shadowInfo : nullptr;
    // Without a shadow record the fade is all zeros, and the fade centre keeps the value it had.
    if (info == nullptr)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f& c = info->sphereFit != 0 ? info->fitSphereCenter : info->viewPosition;
    // The last component tells the shaders which fade is in use: 1 for distance from the fitted
    // sphere's centre, 0 for the view position.
    SetBuiltin("olvex_ShadowFadeCenterAndType", c.x, c.y, c.z, info->sphereFit != 0 ? 1.0f : 0.0f);
    const float fadeDistance = info->sphereFit != 0 ? info->fitSphereRadius : info->shadowDistance;
    return ComputeShadowFadeParams(info->farClip, 1.0f, info->shadowDistance, fadeDistance);
}

float ShadowDistance(Camera& camera)
{
    const QualitySettings* quality = QualitySettingsInstance();
    const float far = camera.GetFar();
    // A far plane of 1000 with a shadow distance of 150 gives 150. Without quality settings the
    // far plane itself is the limit.
    return quality != nullptr ? std::min(far, quality->GetCurrent().shadowDistance) : far;
}

LayerStencilMap BuildLayerMap(const CullOutput* cull)
{
    dynamic_array<uint32_t> masks(kMemTempAlloc);
    // The main light's mask is included. Without a cull output the list stays empty, no layer is
    // excluded and no object writes a layer bit.
    if (cull != nullptr)
        for (const ActiveLight& light : cull->activeLights.lights)
            masks.push_back(light.cullingMask);
    return AssignLayerStencilBits(ExcludedLightLayers(masks.data(), masks.size()));
}

bool Lightmapped(uint32_t indices)
{
    // The halves have different limits: 0xFFFE and 0xFFFF both mean none in the lower half, but
    // only 0xFFFF does in the upper. So 0xFFFFFFFE is not lightmapped, while 0xFFFF0000 is,
    // through its lower index 0.
    return (indices & 0xFFFFu) <= 0xFFFDu || (indices >> 16) != 0xFFFFu;
}

// Expects a box that starts inverted, with min at +infinity and max at -infinity, so that the
// first bounds replace it entirely. Adding the same bounds twice changes nothing.
void GrowBox(MinMaxAABB& box, const AABB& bounds)
{
    const Vector3f lo = bounds.m_Center - bounds.m_Extent, hi = bounds.m_Center + bounds.m_Extent;
    for (int a = 0; a < 3; ++a)
    {
        box.min[a] = std::min(box.min[a], lo[a]);
        box.max[a] = std::max(box.max[a], hi[a]);
    }
}

// The object's SH: the scene's ambient probe (no light-probe set reaches the deferred objects).
// The object's probe SH when it takes probe light, else the ambient.
void SetObjectSH(ShCoefficientState& state, RenderObjectEntry& entry)
{
    SphericalHarmonicsL2 sh;
    // Probe light is sampled at one point for the whole object, the centre of its world bounds.
    ObjectSHOrAmbient(*entry.visible->renderer, entry.visible->transform.worldAABB.m_Center,
                      GetRenderSettings().m_ComputedAmbientProbe, sh);
    state.Set(sh.sh);
}

// The entry's subshader for a light mode: its own choice, else the shader's first with a pass of
// that mode; null (index -1) without one.
const Tintlore::SubShader* EntrySubShader(const RenderObjectEntry& entry, int lightMode, int& index)
{
    const Tintlore::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    // kSubShaderNotChosen is both the mask of the index bits and the value they hold when the
    // entry made no choice.
    index = entry.subShaderWord & kSubShaderNotChosen;
    if (index == kSubShaderNotChosen)
        index = entry.shader != nullptr ? FirstSubShaderWithLightMode(*entry.shader, lightMode) : -1;
    if (runtime == nullptr || index < 0 || index >= static_cast<int>(runtime->subShaders.size()))
    {
        // An index that is out of range is reset, so a caller sees null and -1 together.
        index = -1;
        return nullptr;
    }
    return runtime->subShaders[index];
}

// Consecutive objects' draw states: a change flushes the batch and sets the LOD fade and the
// winding sign of the new object.
struct DrawStateTracker
{
    ObjectDrawState previous;
    bool havePrevious = false;

    // Returns true when the state differs from the previous object's, which tells the caller that
    // the material pass must be set again.
    bool Enter(const RenderObjectEntry& entry, int subShader, DrawCallBatcher& batcher)
    {
        ObjectDrawState state = EntryDrawState(entry);
        // The word is rebuilt from the resolved subshader, so an entry that chose subshader 2
        // itself and one that was given 2 by the light mode count as equal and can share a batch.
        state.subShaderWord = static_cast<uint32_t>((entry.subShaderWord & kSubShaderOddNegativeScale) | subShader);
        if (havePrevious && ObjectDrawStateEqual(state, previous))
        {
            // A shader that refuses batching needs its earlier draws sent out even though the
            // state is the same, so that two objects are not merged.
            if (entry.shader->IsBatchingDisabled(state.lodFade))
                batcher.Flush();
            return false;
        }
        // The queued draws belong to the old LOD fade and winding sign, so they have to leave
        // before either is changed below.
        batcher.Flush();
        previous = state;
        havePrevious = true;
        GfxDevice& device = batcher.Device();
        SetLodFadeState(device, GetGlobalShaderState()->keywords, state.lodFade);
        SetOddNegativeScaleSign(device, (entry.subShaderWord & kSubShaderOddNegativeScale) != 0);
        return true;
    }
};

// The G-buffer pass or the legacy base pass: every entry with a pass of `lightMode` drawn with
// its stencil reference; the others go to the leftovers in order.
struct ObjectPassOptions
{
    int lightMode;
    bool dynamicBatching;
    bool lightmapsAndProbes; // the G-buffer sets lightmaps, probes and SH per object
};

// Draws the entries in the order given and reports through its last arguments: the leftovers for
// the forward loop, the box of objects receiving shadows, and whether a leftover is among those
// receivers. The receivers box must arrive inverted and forwardReceivers false, as both are only
// added to.
void RenderObjectPass(RenderLoop& loop, RenderObjectList& entries, RenderObjectList& leftovers,
                      const LayerStencilMap& map, const ObjectPassOptions& options, MinMaxAABB& receivers,
                      bool& forwardReceivers)
{
    CurrentGfxDevice().LoadCameraMatrix(loop.worldToCamera);
    ExecuteCameraEvent(loop, 4);
    Camera& camera = *loop.camera;
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    const float shadowDistance = ShadowDistance(camera);
    // The third row of the view matrix is the camera's depth axis in world space. Its absolute
    // components turn a box's extents into a half-length along that axis.
    const Vector3f view(loop.worldToCamera.Get(2, 0), loop.worldToCamera.Get(2, 1), loop.worldToCamera.Get(2, 2));
    const StencilStateObject* gbufferStencil = device.MakeStencilStateObject(GBufferStencilDescription());
    const int stencilBase = device.GetStencilReferenceBits();

    SetLightmapDecodeParameters(*globals->sheet);
    DrawCallBatcher batcher;
    // Has to be settled before the first object is added.
    batcher.SetAllowDynamicBatching(options.dynamicBatching);
    ShCoefficientState sh(batcher);
    LightmapScaleOffsetState lightmapST(batcher);
    ReflectionProbeState probes(batcher);
    const ReflectionProbeManager* probeManager = GetReflectionProbeManager();
    const ProbeBlendData defaultProbes = probeManager != nullptr ? probeManager->GetDefaultBlendData() : ProbeBlendData{};
    ProbeBlendData candidate{};
    // Room for one leftover per sixteen entries, a guess that saves regrowing: 160 entries reserve
    // 10 more places.
    leftovers.reserve(leftovers.size() + entries.size() / 16);

    DrawStateTracker states;
    // Neither -1 can match a real pass index or a reference, which has at least the 128 bit, so
    // the first pass drawn sets its states.
    int previousPass = -1, previousReference = -1;
    const ChannelBindingMask* binding = nullptr;
    for (RenderObjectEntry& entry : entries)
    {
        BaseRenderer* renderer = entry.visible->renderer;
        const AABB& bounds = entry.visible->transform.worldAABB;
        // The depth of the box's nearest point. With the axis along z, a view depth of 100 and
        // extents (1, 2, 3), it is 100 - 3 = 97.
        const float nearest = entry.viewDepth - (std::fabs(view.x) * bounds.m_Extent.x +
                                                 std::fabs(view.y) * bounds.m_Extent.y +
                                                 std::fabs(view.z) * bounds.m_Extent.z);
        // The comparison is strict, so an object whose nearest point lies exactly at the shadow
        // distance still counts as within it.
        const bool beyond = shadowDistance < nearest;
        const bool receiver = !beyond && renderer->GetReceiveShadows();

        int subShader = -1;
        const Tintlore::SubShader* found = EntrySubShader(entry, options.lightMode, subShader);
        if (found == nullptr)
        {
            leftovers.push_back(entry);
            if (receiver)
            {
                // Leftovers are drawn by the forward loop but read the same shadow maps, so
                // casters that reach only them must survive the culling too. The flag later makes
                // the lights keep their maps instead of giving them back.
                GrowBox(receivers, bounds);
                forwardReceivers = true;
            }
            continue;
        }
        const Tintlore::SubShader& sub = *found;
        // Runs before the per-object values below, so that a changed state flushes the earlier
        // objects first. The answer is kept because a pass set under the old LOD fade keywords
        // must not be reused.
        const bool changed = states.Enter(entry, subShader, batcher);
        // The G-buffer pass needs lightmaps and ambient light per object. The legacy base pass
        // gets its reflection probes here instead; its lightmaps and SH follow when the final pass
        // draws the objects again.
        if (options.lightmapsAndProbes)
        {
            lightmapST.Update(*renderer, entry.staticBatchKey);
            SetObjectSH(sh, entry);
        }
        else
        {
            ComputeReflectionProbeBlend(*renderer, bounds, defaultProbes, candidate);
            probes.Update(candidate);
        }

        const int reference = GBufferStencilReference(renderer->GetLayer(), Lightmapped(entry.lightmapIndices), beyond,
                                                      map, stencilBase);
        for (int p = 0; p < sub.PassCount(); ++p)
        {
            Tintlore::Pass* pass = sub.passes[p];
            if (pass->lightMode != options.lightMode)
                continue;
            if (receiver)
                GrowBox(receivers, bounds);
            // The stencil reference is device state shared by a whole batch. Two objects with the
            // same material but on different sides of the shadow distance have references such as
            // 192 and 224 and cannot be drawn together.
            const bool breaks = p != previousPass || reference != previousReference;
            if (breaks)
            {
                batcher.Flush();
                previousPass = p;
                previousReference = reference;
            }
            if (breaks || changed)
            {
                // The packed word holds two 16-bit indices: 0xFFFF0002 is split into 2 and 0xFFFF.
                SetupLightmaps(static_cast<uint16_t>(entry.lightmapIndices & 0xFFFFu),
                               static_cast<uint16_t>(entry.lightmapIndices >> 16));
                // The binding is reused by the following objects until something breaks the run. A
                // null answer keeps them all from being added until the pass is set again.
                binding = entry.material->SetPass(pass, globals, entry.shader, p);
                // The base bits are already in the reference, so OR-ing them again does not alter
                // it.
                device.ApplyStencilStateObject(gbufferStencil, reference | stencilBase);
            }
            if (binding != nullptr)
                batcher.Add(renderer, *entry.visible, entry.subsetIndex, binding);
        }
    }
    // Sends out the last batch before the camera event, whose commands would otherwise run ahead
    // of those objects.
    batcher.Flush();
    ExecuteCameraEvent(loop, 5);
    // The receivers' box grown a little, as the casters' culling wants it.
    if (receivers.min.x <= receivers.max.x)
    {
        // Reached only if something was added. An inverted box is left alone, so it still reads as
        // empty.
        receivers.min = receivers.min - Vector3f(0.01f, 0.01f, 0.01f);
        receivers.max = receivers.max + Vector3f(0.01f, 0.01f, 0.01f);
    }
}

// ---- lights ----

struct LightShadowEntry
{
    // Points into the cull output's light list, which has to outlive the entry.
    const ActiveLight* light;
    // Belongs to the shadow map cache and is not released with the list.
    const ShadowMapCacheRecord* cached;
    // Set only when there is no cached map. ReleaseLightShadowList gives it back to the device.
    ThreadSharedObject* culling;
};

struct LightShadowList
{
    dynamic_array<LightShadowEntry> entries{kMemTempAlloc};
    // Kept outside the entries so that the main light can be drawn after all the others.
    LightShadowEntry main{nullptr, nullptr, nullptr};
};

// The quality level's shadows as the culling and the forward loop read them (their defaults
// without quality settings).
int QualityShadows() { return CurrentShadowQuality().shadows; }

void FillShadowEntry(LightShadowEntry& entry, const ActiveLight& light, RenderLoop& loop, const MinMaxAABB& receivers,
                     int qualityShadows)
{
    entry = LightShadowEntry{&light, nullptr, nullptr};
    if (loop.shadowMapCache != nullptr)
        entry.cached = loop.shadowMapCache->Find(light.instanceID);
    const LightingHooks& hooks = GetLightingHooks();
    // Casters are culled only for a light without a cached map that has a caster set, while
    // shadows are enabled and the hook is installed. If any of these is missing, both sources stay
    // null and the light is drawn unshadowed.
    if (entry.cached == nullptr && light.shadowCasterSet != nullptr && qualityShadows != 0 &&
        hooks.cullShadowCastersForLight != nullptr && loop.cullOutput != nullptr)
        entry.culling = hooks.cullShadowCastersForLight(*loop.cullOutput, light, receivers, *loop.camera);
}

// One entry per culled light, the main light apart; shadowed lights get their cached map or
// their casters culled for the receivers' box.
void BuildLightShadowList(LightShadowList& list, RenderLoop& loop, const MinMaxAABB& receivers)
{
    const CullOutput* cull = loop.cullOutput;
    if (cull == nullptr)
        return;
    const int qualityShadows = QualityShadows();
    const ActiveLights& lights = cull->activeLights;
    for (size_t i = 0; i < lights.lights.size(); ++i)
    {
        const ActiveLight& light = lights.lights[i];
        // The main light, if there is one, is the first in the list. Without one, light 0 is an
        // ordinary entry.
        if (i == 0 && lights.hasMainLight)
            FillShadowEntry(list.main, light, loop, receivers, qualityShadows);
        else
        {
            list.entries.push_back(LightShadowEntry{});
            FillShadowEntry(list.entries.back(), light, loop, receivers, qualityShadows);
        }
    }
}

// Must come after the last light has been drawn, because drawing a shadow map reads the culling
// result. Resetting the entries leaves no released pointer behind.
void ReleaseLightShadowList(LightShadowList& list)
{
    GfxDevice& device = CurrentGfxDevice();
    for (LightShadowEntry& entry : list.entries)
        device.ReleaseSharedObjectC(entry.culling);
    device.ReleaseSharedObjectC(list.main.culling);
    list.entries.clear();
    list.main = LightShadowEntry{nullptr, nullptr, nullptr};
}

// What the lights of one loop share. It holds pointers to the loop's own locals, such as the layer
// map, so it must not be kept past the call that built it.
struct LightPassContext
{
    RenderLoop* loop;
    Material* material;
    RenderTexture* lightBuffer; // null for the camera target itself
    RenderSurfaceBase* depth;
    Vector4f fade;
    const LayerStencilMap* map;
    bool hdr;
    bool legacy;            // the legacy material: pass 1 for high dynamic range, no blend factors
    bool forwardReceivers;  // keep shadow maps for the forward loop
    int qualityShadows;
};

// The light's shadow map (cached or drawn now) and its values on the material; false without one.
// A directional light whose map is drawn now is collected on screen and drawn with that texture
// (`collected`, back to the pool after the light); its map is kept or released as any other.
bool SetupDeferredLightShadows(const LightPassContext& context, const LightShadowEntry& entry, bool& releaseAfter,
                               RenderTexture*& shadowTexture, RenderTexture*& collected)
{
    // The outputs are cleared first, so the caller can test them for release even when the answer
    // is false.
    releaseAfter = false;
    shadowTexture = nullptr;
    collected = nullptr;
    const ActiveLight& light = *entry.light;
    const LightingHooks& hooks = GetLightingHooks();
    if (context.qualityShadows == 0 || (entry.cached == nullptr && entry.culling == nullptr))
        return false;
    GlobalShaderState* globals = GetGlobalShaderState();
    // At quality value 1 a light's non-zero shadow type is lowered to 1; at higher values its own
    // type is used.
    const int shadowType = context.qualityShadows == 1 ? (light.shadowType != 0 ? 1 : 0) : light.shadowType;
    SelectShadowKeywords(globals->keywords, light.type, shadowType, false, true, CurrentShadowDeviceSupport(),
                         CurrentShadowQuality());
    GfxDevice& device = CurrentGfxDevice();
    device.LoadCameraMatrix(context.loop->worldToCamera);
    // The previous light's stencil test may still be active and would cut holes into the shadow
    // map drawn next.
    device.ApplyStencilStateObject(device.MakeStencilStateObject(DefaultStencilDescription()), 0);
    ShadowMapCacheRecord data;
    // A cached map needs no drawing. Otherwise the map is drawn now, which changes the render
    // target and the matrices; RenderDeferredLight puts them back after a true answer.
    if (entry.cached != nullptr)
        data = *entry.cached;
    else if (hooks.renderShadowMap == nullptr || !hooks.renderShadowMap(entry.culling, data))
        return false;
    shadowTexture = PPtr<RenderTexture>(data.shadowTexture);
    if (shadowTexture == nullptr)
        return false;
    // RenderDeferredLight writes this value again for each of its passes, with the shadow fade
    // added.
    SetBuiltin("_LightShadowData", 1.0f - light.shadowStrength, 0.0f, 0.0f, 0.0f);
    // Point lights take no world-to-shadow matrix; they get their position and inverse range
    // instead, 0.1 for a range of 10.
    if (light.type != kLightPoint)
        SetBuiltinMatrix("_World2Shadow", data.worldToShadow[0]);
    else
        SetBuiltin("_LightPositionRange", light.position.x, light.position.y, light.position.z, 1.0f / light.range);
    if (entry.cached == nullptr)
    {
        // Without forward receivers no later loop needs the map, so the caller returns it to the
        // pool after the light. Otherwise it goes into the cache under the light's id, where a
        // later lookup finds it.
        if (!context.forwardReceivers)
            releaseAfter = true;
        else if (context.loop->shadowMapCache != nullptr)
            context.loop->shadowMapCache->Insert(light.instanceID, data);
    }
    RenderTexture* drawn = shadowTexture;
    // A cached map is not collected; it is used directly.
    if (light.type == kLightDirectional && entry.cached == nullptr && hooks.collectScreenSpaceShadows != nullptr)
    {
        collected = hooks.collectScreenSpaceShadows(*context.loop->camera, light, data);
        if (collected != nullptr)
            drawn = collected;
        else
            ResetShadowKeywords(globals->keywords); // no variant reads the map itself
    }
    Vector4f offsets[4];
    // The offsets are measured in texels of the texture that will be sampled, which is the
    // screen-sized collected one when there is one, not the shadow map.
    DeferredShadowOffsets(drawn->GetWidth(), drawn->GetHeight(), offsets);
    static const char* const kOffsetNames[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2",
                                                "_ShadowOffsets3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltin(kOffsetNames[i], offsets[i].x, offsets[i].y, offsets[i].z, offsets[i].w);
    context.material->SetTexture(Name("_ShadowMapTexture"), drawn);
    return true;
}

// Draws one light from start to end: its values and cookie, its shadow map, the stencil marking if
// the plan asks for it, then the plan's one or two passes. The shadow step has to come before the
// marking, as it may switch to another target and leaves the stencil test disabled. Textures
// borrowed for the light go back at the end.
void RenderDeferredLight(const LightPassContext& context, const LightShadowEntry& entry,
                         const LightVolumeMeshes& meshes)
{
    const ActiveLight& light = *entry.light;
    const LightingHooks& hooks = GetLightingHooks();
    DeferredLightValues values;
    // Leaves before anything has been changed, so a light without values costs nothing and needs
    // no clean-up.
    if (hooks.deferredLightValues == nullptr || !hooks.deferredLightValues(light, values))
        return;
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    Camera& camera = *context.loop->camera;
    Material& material = *context.material;

    Matrix4x4f lightMatrix;
    // An area light yields no matrix, and the built-in one then keeps the value of an earlier
    // light.
    if (DeferredLightMatrix(light.type, values.worldToLocal, values.cookieSize, values.spotCotangent, light.range,
                            lightMatrix))
        SetBuiltinMatrix("_LightMatrix0", lightMatrix);
    Texture* cookie = PPtr<Texture>(values.cookie);
    float savedBias = 0.0f;
    if (cookie != nullptr)
    {
        // The bias belongs to the shared cookie texture, not to this draw. It is saved here and
        // put back after the last pass, so other users of the texture do not see the -8.
        savedBias = cookie->GetSettings().m_MipBias;
        cookie->ChangeMipBias(-8.0f);
        material.SetTexture(Name("_LightTexture0"), cookie);
    }
    const DeferredLightPlan plan = PlanDeferredLight(light, *context.map);
    // The third column of the local-to-world matrix is the light's z axis in world space, the
    // direction it shines.
    const Vector3f z(values.localToWorld.Get(0, 2), values.localToWorld.Get(1, 2), values.localToWorld.Get(2, 2));
    GlobalSheet().SetFloat(Name("_LightAsQuad"), plan.asQuad ? 1.0f : 0.0f);
    // The last component is the inverse squared range, 0.01 for a range of 10. A shader can
    // multiply it by a squared distance without taking a root.
    SetGlobalVector("_LightPos", light.position.x, light.position.y, light.position.z,
                    1.0f / (light.range * light.range));
    SetGlobalVector("_LightDir", z.x, z.y, z.z, 0.0f);
    SetGlobalVector("_LightColor", values.color.x, values.color.y, values.color.z, values.color.w);

    bool releaseShadow = false;
    RenderTexture* shadowTexture = nullptr;
    RenderTexture* collectedShadow = nullptr;
    if (SetupDeferredLightShadows(context, entry, releaseShadow, shadowTexture, collectedShadow))
    {
        // The map took the target and the matrices.
        if (GetRenderLoopCameraSteps().setupRenderFromOwnState != nullptr)
            GetRenderLoopCameraSteps().setupRenderFromOwnState(camera, 2);
        Matrix4x4f identity;
        identity.MakeIdentity();
        // The quad's and volumes' matrices are built for an identity object matrix, and drawing
        // casters may have left another one and a mirrored winding.
        device.LoadObjectMatrix(identity);
        device.SetNegativeScaleWinding(false);
        RenderSurfaceBase* color = context.lightBuffer != nullptr ? context.lightBuffer->GetColorSurface() : nullptr;
        RenderTexture* textures[1] = {context.lightBuffer};
        // The light buffer is bound again together with the scene's depth surface, since the
        // light's depth and stencil tests read what the object pass left there.
        if (context.lightBuffer != nullptr)
            RenderTexture::SetRenderTargets(1, &color, context.depth, textures, 0, -1, 0);
    }
    else
        ResetShadowKeywords(globals->keywords);

    if (plan.marked)
    {
        // Uses the same excluded bits and the same 192 as the plan's marking reference, so the
        // marks agree with what the passes test.
        const ChannelBindingMask* mark = MarkVolumeStencil(LightExcludedStencilBits(light.cullingMask, *context.map), 192);
        // Marking and lighting must use the same shape and matrix. The pass accepts marked pixels
        // only, and it clears the marks under the faces it draws.
        DrawLightShape(camera, light, plan.shape, values.localToWorld, values.spotCotangent, meshes, mark);
        EnableColorWritesAfterMark();
    }
    const int pass = context.legacy && context.hdr ? 1 : 0;
    for (int i = 0; i < plan.passCount; ++i)
    {
        Vector4f lightmapFade, shadowData;
        // In a two-pass plan the two fade values differ between the passes, so they are computed
        // and set inside the loop.
        DeferredPassFade(plan.passes[i], context.fade, light.shadowStrength, lightmapFade, shadowData);
        SetBuiltin("olvex_LightmapFade", lightmapFade.x, lightmapFade.y, lightmapFade.z, lightmapFade.w);
        SetBuiltin("_LightShadowData", shadowData.x, shadowData.y, shadowData.z, shadowData.w);
        if (!context.legacy)
        {
            // The blend factors are properties of the material, so they have to be in place before
            // the pass is set below.
            material.SetFloat(Name("_SrcBlend"), context.hdr ? 1.0f : 2.0f);
            material.SetFloat(Name("_DstBlend"), context.hdr ? 1.0f : 0.0f);
        }
        const Tintlore::RuntimeShader* runtime = material.ShaderOrDefault()->GetRuntimeShader();
        const ChannelBindingMask* binding =
            material.SetPassByIndex(pass, globals, runtime != nullptr ? runtime->activeSubShader : 0);
        if (binding == nullptr)
            continue;
        // After SetPassByIndex, because the pass's own cull and depth states would otherwise
        // replace the plan's.
        ApplyDeferredPassStates(plan.passes[i]);
        DrawLightShape(camera, light, plan.shape, values.localToWorld, values.spotCotangent, meshes, binding);
    }
    if (TempRenderTexturePool* pool = GetTemporaryTexturePool())
    {
        // The passes above sample these textures. Returned to the pool any earlier, they could be
        // handed out again while still in use.
        if (releaseShadow && shadowTexture != nullptr)
            pool->Release(shadowTexture);
        if (collectedShadow != nullptr)
            pool->Release(collectedShadow);
    }
    if (cookie != nullptr)
        cookie->ChangeMipBias(savedBias);
}

// Every light of the list, the main light last, between camera events 6 and 7.
void RenderDeferredLights(const LightPassContext& context, LightShadowList& list, int firstEvent)
{
    GfxDevice& device = CurrentGfxDevice();
    // The option is switched off while volumes and quads are drawn, and the caller's setting is
    // put back at the end.
    const bool conservative = device.GetConservativeOption();
    device.SetConservativeOption(false);
    device.SetNegativeScaleWinding(false);
    const StencilStateObject* disabled = device.MakeStencilStateObject(DefaultStencilDescription());
    device.ApplyStencilStateObject(disabled, 0);
    {
        // The saver's scope ends after the last light, so the matrices changed by shadow maps and
        // quads do not reach the steps that follow.
        MatrixStateSaver saver(device);
        Matrix4x4f identity;
        identity.MakeIdentity();
        device.LoadObjectMatrix(identity);
        ExecuteCameraEvent(*context.loop, firstEvent);
        // Looked up once for the whole list. The pointers are used within this call and not
        // stored.
        const LightVolumeMeshes meshes = LoadLightVolumeMeshes();
        for (const LightShadowEntry& entry : list.entries)
            RenderDeferredLight(context, entry, meshes);
        if (list.main.light != nullptr)
            RenderDeferredLight(context, list.main, meshes);
    }
    // The last light's shadow keywords are global and would select shadowed variants in later
    // passes.
    ResetShadowKeywords(GetGlobalShaderState()->keywords);
    device.ApplyStencilStateObject(disabled, 0);
    device.SetConservativeOption(conservative);
}

// ---- reflections ----

Mesh* CubeMesh()
{
    // Works like the light volume meshes: an id of 0 means not found yet, and the lookup is tried
    // again on the next call.
    if (s_CubeMesh == 0)
        if (BuiltinResources* resources = GetBuiltinResources(); resources != nullptr && resources->IsReady())
            if (Object* mesh = resources->GetResource(kClassID_Mesh, "Cube.fbx"))
                s_CubeMesh = mesh->GetInstanceID();
    return s_CubeMesh != 0 ? DynamicObjectCast<Mesh>(FindLoadedObject(s_CubeMesh)) : nullptr;
}

void SetSpecCube(InstanceID texture, const Vector4f& hdr, const Vector4f& boxMin, const Vector4f& boxMax,
                 const Vector4f& position, const Vector4f& blend)
{
    GfxDevice& device = CurrentGfxDevice();
    int index = -1;
    if (IsBuiltinTexture("olvex_SpecCube0", &index))
    {
        Texture* cube = PPtr<Texture>(texture);
        // Without a loaded texture the slot gets id 0, so the cube of the previous probe is not
        // left bound.
        const TextureID id = cube != nullptr ? cube->GetTextureId() : TextureID(0);
        device.GetBuiltinParamValues().textures[index].SetTexture(id, kTexDimCube, TextureIdRegistry::Find(id), -1);
    }
    SetBuiltin("olvex_SpecCube0_HDR", hdr.x, hdr.y, hdr.z, hdr.w);
    SetBuiltin("olvex_SpecCube0_BoxMin", boxMin.x, boxMin.y, boxMin.z, boxMin.w);
    SetBuiltin("olvex_SpecCube0_BoxMax", boxMax.x, boxMax.y, boxMax.z, boxMax.w);
    SetBuiltin("olvex_SpecCube0_ProbePosition", position.x, position.y, position.z, position.w);
    // One probe is drawn at a time, so the second cube's position is free and carries the blend
    // values of the current one.
    SetBuiltin("olvex_SpecCube1_ProbePosition", blend.x, blend.y, blend.z, blend.w);
}

// Fills a pooled texture with the reflections seen at each pixel: first the default reflection
// over the whole view, then the probes blended over it. Returns null without a material or a
// texture. The texture is also recorded as built-in target 14 of the loop.
RenderTexture* RenderDeferredReflections(RenderLoop& loop, RenderTexture* target, bool hdr)
{
    Material* material = DeferredReflectionsMaterial();
    if (material == nullptr)
    {
        OLVEX_WARNING("Failed to create deferred reflections materials");
        return nullptr;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RenderTextureFormat format = DeferredReflectionsFormat(hdr, caps.supportsRenderTextureFormat[kRTFormatARGBHalf],
                                                                 caps.supportsRenderTextureFormat[kRTFormatARGB2101010]);
    Camera& camera = *loop.camera;
    int width = 0, height = 0;
    TargetSize(camera, target, width, height);
    RenderTexture* reflections = PooledDeferredTarget(width, height, format, kTempReadWriteDefault, "Deferred Reflections");
    if (reflections == nullptr)
    {
        OLVEX_WARNING("Failed to create RenderTexture with format %d", static_cast<int>(format));
        return nullptr;
    }
    loop.SetBuiltinTarget(14, reflections);
    RenderSurfaceBase* color = reflections->GetColorSurface();
    RenderTexture::SetRenderTargets(1, &color, TargetDepth(target), &reflections, 0, -1, 0);
    const float clear[4] = {0, 0, 0, 0};
    GfxDevice& device = CurrentGfxDevice();
    // Colour alone is cleared. The depth surface is the scene's own, and its depth and stencil are
    // tested by the probes and lights that follow.
    device.ClearTarget(1, clear, 1.0f, 0);
    ExecuteCameraEvent(loop, 21);

    const StencilStateObject* disabled = device.MakeStencilStateObject(DefaultStencilDescription());
    device.ApplyStencilStateObject(disabled, 0);
    GlobalShaderState* globals = GetGlobalShaderState();
    const Tintlore::RuntimeShader* runtime = material->ShaderOrDefault()->GetRuntimeShader();
    const int sub = runtime != nullptr ? runtime->activeSubShader : 0;
    const float nearPlane = camera.GetNear(), farPlane = camera.GetFar();
    const float inf = INFINITY;

    // The default reflection over the whole view.
    const ReflectionProbeManager* manager = GetReflectionProbeManager();
    const InstanceID sky = manager != nullptr ? manager->GetDefaultReflectionTexture() : 0;
    const Vector4f skyDecode = manager != nullptr ? manager->GetDefaultBlendData().slots[0].hdrDecode : Vector4f(1, 1, 0, 0);
    // The infinite box says that the default reflection has no bounds, so no pixel falls outside
    // it.
    SetSpecCube(sky, skyDecode, Vector4f(-inf, -inf, -inf, 1), Vector4f(inf, inf, inf, 1), Vector4f(0, 0, 0, 0),
                Vector4f(0, 0, 0, 1));
    GlobalSheet().SetFloat(Name("_LightAsQuad"), 1.0f);
    material->SetFloat(Name("_SrcBlend"), 1.0f);
    material->SetFloat(Name("_DstBlend"), 0.0f);
    if (const ChannelBindingMask* binding = material->SetPassByIndex(0, globals, sub))
    {
        // Depth is set after the pass, to override the pass's own state. With Always the quad
        // reaches every pixel, whatever the scene depth there.
        DepthDescription always = DefaultDepthDescription();
        always.write = 0;
        always.func = kFuncAlways;
        device.ApplyDepthStateObject(device.MakeDepthStateObject(always));
        DrawViewportQuadWithRays(camera, binding, 0.0f, 1.0f, 0.0f, 1.0f, nearPlane * 1.001f);
    }

    // The probes, least important and largest first.
    std::vector<const ReflectionProbe*> probes;
    // The pointers are copied so that sorting does not reorder the manager's own list.
    if (manager != nullptr)
        probes.assign(manager->Probes().begin(), manager->Probes().end());
    // Later probes are drawn over earlier ones, so the order is visible. The stable sort keeps the
    // manager's order for probes that compare equal.
    std::stable_sort(probes.begin(), probes.end(), CompareReflectionProbes);
    material->SetFloat(Name("_SrcBlend"), 5.0f);
    material->SetFloat(Name("_DstBlend"), 10.0f);
    DeferredProbeView view;
    view.position = camera.Position();
    const Matrix4x4f& c2w = camera.CameraToWorldMatrix();
    // The camera looks down its negative z axis, hence the negated third column. It is normalised
    // below because a custom matrix may carry scale, and a length near 0 gives a zero axis instead
    // of a division by it.
    view.axis = Vector3f(-c2w.Get(0, 2), -c2w.Get(1, 2), -c2w.Get(2, 2));
    const float length = Magnitude(view.axis);
    view.axis = length > 0.00001f ? view.axis / length : Vector3f(0, 0, 0);
    view.nearPlane = nearPlane;
    view.farPlane = farPlane;
    Mesh* cube = CubeMesh();
    for (const ReflectionProbe* probe : probes)
    {
        Vector3f centre, extents;
        probe->GetBox(centre, extents);
        // The plan decides how the probe meets the clip planes: as a full quad, as a box seen from
        // inside, or as a box marked in the stencil first.
        const DeferredProbePlan plan = PlanDeferredProbe(centre, extents, 0.0f, probe->position, probe->boxProjection, view);
        SetSpecCube(probe->GetTexture(), probe->GetHDRDecode(), plan.boxMin, plan.boxMax, plan.probePosition,
                    plan.blendPosition);
        GlobalSheet().SetFloat(Name("_LightAsQuad"), plan.asQuad ? 1.0f : 0.0f);
        Matrix4x4f box;
        box.MakeIdentity();
        box.Translate(plan.boxCentre).Scale(plan.boxScale);
        DrawDeferredProbeVolume(camera, plan, *material, sub, cube, box, nearPlane);
    }
    // Removes the last probe's stencil test before the commands of the next camera event run.
    device.ApplyStencilStateObject(disabled, 0);
    ExecuteCameraEvent(loop, 22);
    return reflections;
}

void ApplyReflectionsToLightBuffer(Camera& camera, RenderTexture* reflections, RenderTexture* lightBuffer,
                                   RenderSurfaceBase* depth, bool hdr)
{
    Material* material = DeferredReflectionsMaterial();
    const Tintlore::RuntimeShader* runtime = material != nullptr ? material->ShaderOrDefault()->GetRuntimeShader() : nullptr;
    // The material needs a second pass for this step. With a custom shader that has one pass, the
    // light buffer is left as it was.
    if (runtime == nullptr || runtime->subShaders.empty() ||
        runtime->subShaders[runtime->activeSubShader]->PassCount() <= 1)
        return;
    material->SetFloat(Name("_SrcBlend"), hdr ? 1.0f : 2.0f);
    material->SetFloat(Name("_DstBlend"), hdr ? 1.0f : 0.0f);
    GlobalSheet().SetTexture(Name("_CameraReflectionsTexture"), reflections);
    GlobalSheet().SetFloat(Name("_LightAsQuad"), 1.0f);
    RenderSurfaceBase* color = lightBuffer->GetColorSurface();
    // The reflections texture was the render target until now; it has to be replaced as target
    // before the draw samples it.
    RenderTexture::SetRenderTargets(1, &color, depth, &lightBuffer, 0, -1, 0);
    if (const ChannelBindingMask* binding = material->SetPassByIndex(1, GetGlobalShaderState(), runtime->activeSubShader))
        DrawViewportQuadWithRays(camera, binding, 0.0f, 1.0f, 0.0f, 1.0f, camera.GetNear() * 1.001f);
}

// ---- depth ----

// Whether the camera's depth is wanted beyond the deferred objects': its own depth texture, or a
// main directional light whose shadow is collected from it for forward receivers too.
bool ForwardDepthWanted(Camera& camera, const CullOutput* cull, bool& allObjects)
{
    // Filled in before the early return, so it is valid even when the answer is false.
    allObjects = (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0;
    if (!GetGraphicsCaps().hasSampledDeferredDepth)
        return false;
    const bool mainShadows = cull != nullptr && cull->activeLights.hasMainLight &&
                             !cull->activeLights.lights.empty() &&
                             cull->activeLights.lights[0].type == kLightDirectional &&
                             cull->activeLights.lights[0].shadowType != 0;
    return allObjects || mainShadows;
}

// The leftovers' depth drawn into the deferred depth before it is copied and sampled: every one
// with a shadow-caster pass when the camera asks for a depth texture, else only those that
// receive shadows.
void DrawForwardObjectsDepth(RenderLoop& loop, const RenderObjectList& leftovers, RenderTexture* colorTexture,
                             RenderSurfaceBase* color, RenderSurfaceBase* depth, bool allObjects)
{
    RenderObjectList kept(kMemTempAlloc);
    // The filtered list is built only when it is needed; with allObjects the leftovers are used
    // directly, without a copy.
    if (!allObjects)
        for (const RenderObjectEntry& entry : leftovers)
            if (entry.visible->renderer->GetReceiveShadows())
                kept.push_back(entry);
    const RenderObjectList& drawn = allObjects ? leftovers : kept;
    const CullOutput* cull = loop.cullOutput;
    std::vector<ScenePassRecord> records;
    BuildEntryDepthRecords(drawn.data(), drawn.size(),
                           ReplacementShader{cull != nullptr ? cull->replacementShader : nullptr,
                                             cull != nullptr ? cull->replacementTag : -1},
                           records);
    // Leaves before the target is switched, so with nothing to draw the bindings stay as they
    // were.
    if (records.empty())
        return;
    RenderTexture::SetRenderTargets(1, &color, depth, &colorTexture, 0, -1, 0);
    GfxDevice& device = CurrentGfxDevice();
    const bool offset = GetGraphicsCaps().forwardDepthOffset;
    // The offset is device state that lasts beyond these draws, so it is set back to zero right
    // after them.
    if (offset)
        device.ApplyExtraDepthOffset(1.0f, 0.0f);
    RenderDepthRecords(records, false, loop.worldToCamera);
    if (offset)
        device.ApplyExtraDepthOffset(0.0f, 0.0f);
}

// The camera's depth for the lighting shaders and the camera's depth texture: the copy on the
// devices that need one, published as "_CameraDepthTexture" where the device samples it.
void PublishDepth(Camera& camera, RenderTexture* target, DeferredLoopResult& result)
{
    // The copy is a snapshot, so this must run after the leftovers' depth has been drawn. Anything
    // drawn later is absent from it.
    RenderTexture* copy = CopyDeferredDepth(camera, target != nullptr ? target->GetDepthFormat() : 2);
    // Without a copy, result.depth keeps the texture the loop put there before the call, and
    // depthMade stays as it was.
    if (copy == nullptr)
        return;
    if (GetGraphicsCaps().hasSampledDeferredDepth)
        GlobalSheet().SetTexture(Name("_CameraDepthTexture"), copy);
    result.depth = copy;
    result.depthMade = true;
}

// Brings the device back to the camera's target, view matrix and normal winding, which lights,
// blits and quads have changed. The shadow culling results are released here, after the last light
// has used them.
void FinishLoop(RenderLoop& loop, RenderTexture* target, LightShadowList& shadows)
{
    MakeTargetCurrent(target);
    GfxDevice& device = CurrentGfxDevice();
    device.LoadCameraMatrix(loop.worldToCamera);
    device.SetNegativeScaleWinding(false);
    SetBuiltin("olvex_WorldTransformParams", 0.0f, 0.0f, 0.0f, 1.0f);
    ReleaseLightShadowList(shadows);
}

// What both loops read of the camera at their start, after setting the values every light and
// object pass shares (shadow fade, ambient, camera matrices).
struct LoopStart
{
    // The members are initialised in the order they are declared, and each relies on the ones
    // before: target reads camera, and hdr reads both. The loops also unpack them by position, so
    // reordering them would break both.
    Camera& camera;
    RenderTexture* target; // the camera's current target, created; null for the back buffer
    bool hdr;
    int width = 0, height = 0;
    Vector4f fade;

    // High dynamic range needs a target texture. When the camera draws to the back buffer, hdr is
    // false whatever the camera asks for.
    explicit LoopStart(RenderLoop& loop)
        : camera(*loop.camera), target(CurrentTarget(camera)), hdr(CameraUsesHdr(camera) && target != nullptr),
          fade(ShadowFade(loop.cullOutput))
    {
        SetAmbient();
        SetCameraMatrices(camera);
        TargetSize(camera, target, width, height);
    }
};


bool s_NoDeferredMaterialSaid = false, s_NoGBufferSaid = false, s_NoLegacyTargetSaid = false;
} // namespace DeferredLoopParts


// Returns the index of the first subshader with at least one pass of the mode. The answer is -1
// when none has one or the shader has no runtime form.
int FirstSubShaderWithLightMode(const Shader& shader, int lightMode)
{
    using namespace DeferredLoopParts;
    const Tintlore::RuntimeShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr)
        return -1;
    for (size_t i = 0; i < runtime->subShaders.size(); ++i)
        for (const Tintlore::Pass* pass : runtime->subShaders[i]->passes)
            if (pass->lightMode == lightMode)
                return static_cast<int>(i);
    return -1;
}

Material* DeferredShadingMaterial() { return DeferredLoopParts::CachedSettingsMaterial(&GraphicsSettings::m_Deferred,
                                                                                     DeferredLoopParts::s_DeferredMaterial, 2); }
Material* DeferredReflectionsMaterial()
{
    return DeferredLoopParts::CachedSettingsMaterial(&GraphicsSettings::m_DeferredReflections,
                                                     DeferredLoopParts::s_ReflectionsMaterial, 1);
}
Material* LegacyDeferredMaterial()
{
    return DeferredLoopParts::CachedSettingsMaterial(&GraphicsSettings::m_LegacyDeferred, DeferredLoopParts::s_LegacyMaterial,
                                                     2);
}

void ReleaseDeferredMaterials()
{
    using namespace DeferredLoopParts;
    for (InstanceID* id : {&s_DeferredMaterial, &s_ReflectionsMaterial, &s_LegacyMaterial, &s_CombineMaterial})
    {
        // Materials already destroyed elsewhere are not found by their id and are passed over.
        // Setting the id to 0 makes the next use create a new one.
        if (Object* material = FindLoadedObject(*id))
            DestroyObjectNow(material);
        *id = 0;
    }
    // The cube belongs to the built-in resources, so its id is forgotten but the mesh is not
    // destroyed.
    s_CubeMesh = 0;
}

RenderTexture* CombineDepthNormals(RenderLoop& loop)
{
    using namespace DeferredLoopParts;
    // The material is found by id. If it has been destroyed since, the lookup gives null and a new
    // one is created below.
    Material* material = PPtr<Material>(s_CombineMaterial);
    if (material == nullptr)
    {
        ScriptMapper* mapper = ScriptMapperInstance();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        // Nothing is cached on failure, so the shader is searched for again on the next call.
        if (shader == nullptr)
            return nullptr;
        material = Material::CreateWithShader(shader, 61);
        if (material == nullptr)
            return nullptr;
        s_CombineMaterial = material->GetInstanceID();
    }
    int width = 0, height = 0;
    TargetSize(*loop.camera, CurrentTarget(*loop.camera), width, height);
    RenderTexture* texture = PooledDeferredTarget(width, height, kRTFormatARGB32, kTempReadWriteLinear, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    loop.SetBuiltinTarget(4, texture);
    // This texture stays the render target on return. The caller has to make the camera's target
    // current again, which both loops do before they end.
    RenderTexture::MakeCurrentTarget(texture, 0, -1, 0);
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    CurrentGfxDevice().ClearTarget(1, clear, 1.0f, 0);
    Blit(nullptr, texture, material, 0, false, -1);
    GlobalSheet().SetTexture(Name("_CameraDepthNormalsTexture"), texture);
    return texture;
}

// Runs the G-buffer path for one camera. A result with fellBack set means that no object was drawn
// and the camera has to be rendered forward. Otherwise the leftovers hold the objects without a
// deferred pass, for the forward loop to draw on top.
DeferredLoopResult RunDeferredShadingLoop(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& leftovers)
{
    using namespace DeferredLoopParts;
    DeferredLoopResult result;
    Material* material = DeferredShadingMaterial();
    if (material == nullptr)
    {
        ReportOnce(s_NoDeferredMaterialSaid, "No deferred shading material: the camera is drawn forward");
        result.fellBack = true;
        return result;
    }
    GfxDevice& device = CurrentGfxDevice();
    // The sort runs on worker jobs while the targets are prepared below. The opaque list must not
    // be read or freed before sort.Wait(), which is why the fallback return waits too.
    RenderObjectSortHandle sort =
        SortRenderObjectsParallel(opaque.data(), static_cast<int>(opaque.size()), false, false);
    // The names are bound by position to LoopStart's members. The reference keeps the temporary
    // alive to the end of the function, and its constructor also sets the shared ambient, fade and
    // camera values.
    const auto& [camera, target, hdr, width, height, fade] = LoopStart(loop);

    // The G-buffer's temporaries, every one checked before anything is drawn.
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderTexture* gbuffer[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        // With high dynamic range, light is gathered directly in the camera's target, so three
        // pooled textures are enough. The break also keeps the camera's target out of the release
        // loop below.
        if (i == 3 && hdr)
        {
            gbuffer[3] = target;
            break;
        }
        const GBufferTargetDesc desc = GBufferTarget(i, caps.supportsRenderTextureFormat[kRTFormatARGB2101010], false);
        gbuffer[i] = PooledDeferredTarget(width, height, desc.format, desc.linear ? kTempReadWriteLinear : kTempReadWriteDefault,
                                  "Deferred GBuffer");
        if (gbuffer[i] == nullptr)
        {
            ReportOnce(s_NoGBufferSaid, "A deferred G-buffer target could not be made: the camera is drawn forward");
            // Only the targets made so far, 0 to i - 1, go back to the pool.
            for (int j = 0; j < i; ++j)
                if (TempRenderTexturePool* pool = GetTemporaryTexturePool())
                    pool->Release(gbuffer[j]);
            sort.Wait();
            result.fellBack = true;
            return result;
        }
        loop.SetBuiltinTarget(desc.builtinTarget, gbuffer[i]);
    }
    const LayerStencilMap map = BuildLayerMap(loop.cullOutput);
    // From here the loop controls the stencil, and the passes' own stencil states would overwrite
    // the bits the lights depend on. The fallback returns lie before this point, so they cannot
    // leave it disabled.
    Tintlore::SetPassStencilEnabled(false);
    // A provisional value for the object pass; the real z and w of the fade are set before the
    // lights.
    SetBuiltin("olvex_LightmapFade", fade.x, fade.y, 1.0f, 1.0f);
    // The object pass reads the entries, so the sort has to be complete by now.
    sort.Wait();

    // G-buffer pass.
    MinMaxAABB receivers{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    bool forwardReceivers = false;
    device.SetNegativeScaleWinding(false);
    // The camera's target becomes the light buffer, so its background has to be drawn before any
    // light is added.
    if (hdr)
    {
        MakeTargetCurrent(target);
        ClearCamera(camera, true);
    }
    const bool noClear = camera.GetClearFlags() == 4;
    RenderSurfaceBase* colors[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = gbuffer[i]->GetColorSurface();
    // With high dynamic range the fourth target already holds the background. It is left out of
    // the binding while the others are cleared to zero, and attached after the clear.
    const int bindCount = hdr ? 3 : 4;
    RenderTexture::SetRenderTargets(bindCount, colors, TargetDepth(target), gbuffer, 0, -1,
                                    (hdr ? 1 : 0) | 4 | (noClear ? 0 : 8));
    const float zero[4] = {0, 0, 0, 0};
    // Clearing the stencil to 0 leaves background pixels without the 128 bit, so lights and probes
    // that test for geometry skip them. A camera that clears nothing keeps its depth and stencil,
    // and colour alone is cleared.
    device.ClearTarget(noClear ? 1 : 7, zero, 1.0f, 0);
    if (hdr)
        RenderTexture::SetRenderTargets(4, colors, TargetDepth(target), gbuffer, 0, -1, 0);
    RenderObjectPass(loop, opaque, leftovers, map, ObjectPassOptions{Tintlore::kLightModeDeferred, true, true},
                     receivers, forwardReceivers);
    // A fallback for devices that need no depth copy; PublishDepth replaces it when a copy is
    // made.
    result.depth = gbuffer[0];
    LightShadowList shadows;
    // Needs the finished receivers box, so it cannot move ahead of the object pass.
    BuildLightShadowList(shadows, loop, receivers);
    bool allObjects = false;
    if (ForwardDepthWanted(camera, loop.cullOutput, allObjects))
    {
        // The leftovers were not drawn into the depth yet. Without this step the copied depth
        // would lack them, and shadows collected on screen would miss the forward objects.
        DrawForwardObjectsDepth(loop, leftovers, gbuffer[0], colors[0], TargetDepth(target), allObjects);
        if (hdr)
            MakeTargetCurrent(target);
    }
    PublishDepth(camera, target, result);

    static const char* const kGBufferNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                 "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    // Published after the object pass, since until then these textures are render targets.
    for (int i = 0; i < 4; ++i)
        GlobalSheet().SetTexture(Name(kGBufferNames[i]), gbuffer[i]);
    GlobalSheet().SetTexture(Name("_CameraNormalsTexture"), gbuffer[2]);

    RenderTexture* reflections = RenderDeferredReflections(loop, target, hdr);
    ApplyReflectionsToLightBuffer(camera, reflections, gbuffer[3], TargetDepth(target), hdr);

    SetBuiltin("olvex_LightmapFade", fade.x, fade.y, fade.z, fade.w);
    RenderSurfaceBase* lightColor = gbuffer[3]->GetColorSurface();
    // The reflection steps changed the target, so the light buffer is bound again for the first
    // light.
    RenderTexture::SetRenderTargets(1, &lightColor, TargetDepth(target), &gbuffer[3], 0, -1, 0);
    LightPassContext lights{&loop, material, gbuffer[3], TargetDepth(target), fade, &map, hdr, false,
                            forwardReceivers, QualityShadows()};
    RenderDeferredLights(lights, shadows, 6);
    ExecuteCameraEvent(loop, 7);
    // Must match the switch-off above, or passes drawn later would lose their own stencil states.
    Tintlore::SetPassStencilEnabled(true);

    if (hdr)
    {
        // The light is already in the camera's target, so there is nothing to resolve. The events
        // still run, so commands attached to them are executed on this path too.
        ExecuteCameraEvent(loop, 8);
        ExecuteCameraEvent(loop, 9);
    }
    else
    {
        // Final pass: the light buffer resolved into the camera target.
        device.SetNegativeScaleWinding(false);
        MakeTargetCurrent(target);
        const bool conservative = device.GetConservativeOption();
        device.SetConservativeOption(false);
        // 128 is the bit that objects set in the G-buffer pass, which lets the shader tell drawn
        // pixels from background.
        GlobalSheet().SetFloat(Name("_StencilNonBackground"), 128.0f);
        ClearCamera(camera, true);
        // The light buffer is no longer a render target at this point and can be read by the blit.
        GlobalSheet().SetTexture(Name("_LightBuffer"), gbuffer[3]);
        ExecuteCameraEvent(loop, 8);
        Blit(nullptr, target, material, 1, false, -1);
        ExecuteCameraEvent(loop, 9);
        device.SetConservativeOption(conservative);
    }
    // Comes after the image is complete because it switches to its own texture; FinishLoop then
    // makes the camera's target current again.
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
        result.depthNormals = CombineDepthNormals(loop);
    FinishLoop(loop, target, shadows);
    return result;
}

// Draws the objects twice: a base pass for normals, whose stencil the lights test, and a final
// pass that reads the gathered light. Only a missing normals target makes it fall back to forward.
// A missing material just leaves out the lights.
DeferredLoopResult RunLegacyDeferredLoop(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& leftovers)
{
    using namespace DeferredLoopParts;
    DeferredLoopResult result;
    GfxDevice& device = CurrentGfxDevice();
    // The longer order of the base pass is used here, and both object passes walk the list in it.
    RenderObjectSortHandle sort = SortRenderObjectsParallel(opaque.data(), static_cast<int>(opaque.size()), false, true);
    const auto& [camera, target, hdr, width, height, fade] = LoopStart(loop);
    SetBuiltin("olvex_LightmapFade", fade.x, fade.y, fade.z, fade.w);
    RenderTexture* normals = PooledDeferredTarget(width, height, kRTFormatARGB32, kTempReadWriteLinear, "Deferred NormalsSpec");
    if (normals == nullptr)
    {
        ReportOnce(s_NoLegacyTargetSaid, "The deferred normals target could not be made: the camera is drawn forward");
        // The jobs may still be writing to the opaque list, so even this early return has to wait
        // for them.
        sort.Wait();
        result.fellBack = true;
        return result;
    }
    loop.SetBuiltinTarget(7, normals);
    const LayerStencilMap map = BuildLayerMap(loop.cullOutput);
    Tintlore::SetPassStencilEnabled(false);
    sort.Wait();

    // Base pass: normals and specular power.
    MinMaxAABB receivers{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    bool forwardReceivers = false;
    device.SetNegativeScaleWinding(false);
    const bool noClear = camera.GetClearFlags() == 4;
    RenderSurfaceBase* normalsColor = normals->GetColorSurface();
    RenderTexture::SetRenderTargets(1, &normalsColor, TargetDepth(target), &normals, 0, -1, noClear ? 4 : 12);
    const float zero[4] = {0, 0, 0, 0};
    device.ClearTarget(noClear ? 1 : 7, zero, 1.0f, 0);
    RenderObjectPass(loop, opaque, leftovers, map, ObjectPassOptions{Tintlore::kLightModePrepassBase, false, false},
                     receivers, forwardReceivers);
    // Stands until PublishDepth puts a depth copy in its place.
    result.depth = normals;
    LightShadowList shadows;
    BuildLightShadowList(shadows, loop, receivers);
    bool allObjects = false;
    if (ForwardDepthWanted(camera, loop.cullOutput, allObjects))
        DrawForwardObjectsDepth(loop, leftovers, normals, normalsColor, TargetDepth(target), allObjects);
    PublishDepth(camera, target, result);

    // Lights into the light buffer, made with the first light.
    RenderTexture* lightBuffer = nullptr;
    Material* material = LegacyDeferredMaterial();
    if (material != nullptr)
    {
        GlobalSheet().SetTexture(Name("_CameraNormalsTexture"), normals);
        if (loop.cullOutput != nullptr && !loop.cullOutput->activeLights.lights.empty())
            lightBuffer = MakeLegacyLightBuffer(width, height, hdr, TargetDepth(target));
        if (lightBuffer != nullptr)
        {
            LightPassContext lights{&loop, material, lightBuffer, TargetDepth(target), fade, &map, hdr, true,
                                    forwardReceivers, QualityShadows()};
            RenderDeferredLights(lights, shadows, 6);
        }
        else
        {
            const bool conservative = device.GetConservativeOption();
            device.SetConservativeOption(false);
            // Event 6 normally runs inside RenderDeferredLights. It is raised here under the same
            // option, so attached commands also run when there is no light to draw.
            ExecuteCameraEvent(loop, 6);
            device.SetConservativeOption(conservative);
        }
        SetBuiltin("olvex_LightmapFade", fade.x, fade.y, 1.0f, 1.0f);
        device.ApplyStencilStateObject(device.MakeStencilStateObject(DefaultStencilDescription()), 0);
        // The final pass needs something to read as its light buffer even when no light was drawn.
        if (lightBuffer == nullptr)
        {
            lightBuffer = MakeFakeLightBuffer(hdr);
            device.ReleaseBackBufferOwnership(TargetDepth(target));
        }
        loop.SetBuiltinTarget(8, lightBuffer);
        ExecuteCameraEvent(loop, 7);
    }
    Tintlore::SetPassStencilEnabled(true);

    // Final pass: the objects again, reading the light buffer.
    device.SetNegativeScaleWinding(false);
    MakeTargetCurrent(target);
    ClearCamera(camera, true);
    // The buffer is still null when the legacy material is missing. A built-in texture then takes
    // its place: black with high dynamic range, white without.
    if (lightBuffer != nullptr)
        GlobalSheet().SetTexture(Name("_LightBuffer"), lightBuffer);
    else
        GlobalSheet().SetTexture(Name("_LightBuffer"), hdr ? BuiltinTexture::Black() : BuiltinTexture::White());
    ExecuteCameraEvent(loop, 8);
    {
        GlobalShaderState* globals = GetGlobalShaderState();
        SetLightmapDecodeParameters(*globals->sheet);
        DrawCallBatcher batcher;
        // Dynamic batching is off here as it was in the base pass, so the same geometry is
        // submitted the same way both times.
        batcher.SetAllowDynamicBatching(false);
        ShCoefficientState sh(batcher);
        LightmapScaleOffsetState lightmapST(batcher);
        DrawStateTracker states;
        int previousPass = -1;
        const ChannelBindingMask* binding = nullptr;
        device.LoadCameraMatrix(loop.worldToCamera);
        for (RenderObjectEntry& entry : opaque)
        {
            int subShader = -1;
            // Looks for the base pass mode on purpose, although final passes are drawn. This picks
            // the same subshader as the first pass and skips the same leftovers.
            const Tintlore::SubShader* found = EntrySubShader(entry, Tintlore::kLightModePrepassBase, subShader);
            if (found == nullptr)
                continue;
            const Tintlore::SubShader& sub = *found;
            BaseRenderer* renderer = entry.visible->renderer;
            const bool changed = states.Enter(entry, subShader, batcher);
            lightmapST.Update(*renderer, entry.staticBatchKey);
            SetObjectSH(sh, entry);
            for (int p = 0; p < sub.PassCount(); ++p)
            {
                Tintlore::Pass* pass = sub.passes[p];
                if (pass->lightMode != Tintlore::kLightModePrepassFinal)
                    continue;
                // No stencil reference is involved this time, so a batch breaks only on a new pass
                // index or a changed draw state.
                const bool flushed = p != previousPass;
                if (flushed)
                {
                    batcher.Flush();
                    previousPass = p;
                }
                if (flushed || changed)
                {
                    SetupLightmaps(static_cast<uint16_t>(entry.lightmapIndices & 0xFFFFu),
                                   static_cast<uint16_t>(entry.lightmapIndices >> 16));
                    binding = entry.material->SetPass(pass, globals, entry.shader, p);
                }
                if (binding != nullptr)
                    batcher.Add(renderer, *entry.visible, entry.subsetIndex, binding);
            }
        }
        // The last batch has to go out before event 9 and before the light buffer's surfaces are
        // marked.
        batcher.Flush();
    }
    ExecuteCameraEvent(loop, 9);
    if (lightBuffer != nullptr)
    {
        device.MarkSurface(lightBuffer->GetColorSurface(), 0, -4);
        device.MarkSurface(lightBuffer->GetDepthSurface(), 0, -4);
    }
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
    {
        result.depthNormals = CombineDepthNormals(loop);
        MakeTargetCurrent(target);
    }
    FinishLoop(loop, target, shadows);
    return result;
}
