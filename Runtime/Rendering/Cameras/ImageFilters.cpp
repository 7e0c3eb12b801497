/*
 * Drives a camera's post-processing chain and the full-target quad blit that the filters draw
 * with. Prepare obtains up to two pooled temporaries for the camera to render into. Run then
 * passes the image through one stage's callbacks, alternating between two textures until the last
 * filter writes the destination. The opaque stage has to run before the final stage, because the
 * final stage reads what the opaque stage left and then returns both temporaries. While a callback
 * is running, s_FilterRun lets ResolveBlitTargetSurfaces pair the destination's colour with the
 * scene depth. Blit and BlitCopy share that lookup and one cached copy material.
 */
#include "Runtime/Rendering/Cameras/ImageFilters.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraUtils.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/RenderTargetUtilities.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>

namespace
{
bool s_WarnedNoRenderTextures = false;

// Which textures the running filter was handed; saved and restored around each run, so a filter
// that renders another camera sees that camera's run.
struct FilterRunState
{
    // True just around a callback and the surface lookup before it, not for the whole run.
    bool running = false;
    // The stage's first source. It does not follow the texture swaps inside Run, so it keeps
    // naming the texture the stage started from, which is where the depth is taken from.
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
FilterRunState s_FilterRun;

// The run's textures are pooled temporaries: nothing may point at them once the pool is gone.
void ForgetFilterRun(void*) { s_FilterRun = FilterRunState(); }
const StartupShutdownHook s_FilterRunHook(nullptr, &ForgetFilterRun, 0);

// By instance id, so a destroyed material is made again rather than used.
InstanceID s_CopyMaterial = 0;
constexpr int kCopyMaterialHideFlags = 61;
// Textures that keep their data in a larger power-of-two allocation.
constexpr int kUsagePadded = 6;

// Gives -1 when the material has no shader or the shader has no runtime form; Blit passes that
// value on to SetPassByIndex.
int ActiveSubShader(const Material& material)
{
    const Shader* shader = material.ShaderOrDefault();
    const Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->activeSubShader : -1;
}

bool IsBackBufferSurface(GfxDevice& device, const RenderSurfaceBase* surface)
{
    return surface == device.DefaultColorSurfaceHolder() || surface == device.DefaultDepthSurfaceHolder();
}

// Keeps the list ordered by component position, with equals in order of arrival. With positions 0,
// 2, 2, 5 and a new filter at 2, the scan ends with at = 3 and the list becomes 0, 2, 2, 2, 5.
// Positions are looked up at insertion only, so moving a component later does not reorder its
// filter. A receiver without a game object has position -1 and goes ahead of those that have one.
void Insert(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    const int position = ImageFilterReceiverPosition(filter.receiver);
    size_t at = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (ImageFilterReceiverPosition(list[i].receiver) <= position)
            at = i + 1;
    list.push_back(filter);
    // Moves the entry just appended at the end into slot at and shifts the entries behind it up by
    // one, keeping their relative order.
    std::rotate(list.begin() + at, list.end() - 1, list.end());
}

void RemoveFrom(dynamic_array<ImageFilter>& list, InstanceID receiver, ImageFilterCallback callback)
{
    // Walks backwards so that erasing an entry shifts only those already checked.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].receiver == receiver && list[i].callback == callback)
            list.erase(list.begin() + i);
}
} // namespace

int ImageFilterReceiverPosition(InstanceID receiver)
{
    Component* component = DynamicObjectCast<Component>(FindLoadedObject(receiver));
    GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->GetComponentIndex(component) : -1;
}

ImageFilters::~ImageFilters() { ReleaseTemporaries(); }

void ImageFilters::Add(const ImageFilter& filter) { Insert(filter.opaqueStage != 0 ? m_Opaque : m_Final, filter); }

// With one opaque filter and no final filter, targetFlags 0 gives the first temporary and
// targetFlags 1 the second, whatever finalPass holds.
RenderTexture* ImageFilters::SelectTexture(int targetFlags, int finalPass) const
{
    const bool targetBit = (targetFlags & 1) != 0;
    if (m_Opaque.empty() || (m_Final.empty() && !targetBit) || (!targetBit && (finalPass & 1) != 0))
        return m_First;
    return m_Second;
}

void ImageFilters::Remove(InstanceID receiver, ImageFilterCallback callback)
{
    RemoveFrom(m_Opaque, receiver, callback);
    RemoveFrom(m_Final, receiver, callback);
}

// Gives null when there is no pool or no device, or when the pool has nothing to hand out. Callers
// store the result unchecked, so a null temporary has to be expected wherever these pointers are
// read.
RenderTexture* ImageFilters::MakeTemporary(bool withDepth, bool hdr, int antiAliasing)
{
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    if (pool == nullptr || !HasGfxDevice())
        return nullptr;
    GfxDevice& device = CurrentGfxDevice();
    const int format = hdr ? device.DefaultHDRFormat() : device.DefaultColorFormat();
    RenderTexture* texture = pool->Get(-1, -1, withDepth ? 2 : 0, format, 0, kTempReadWriteDefault, antiAliasing);
    if (texture != nullptr)
    {
        texture->ApplyFlipSign(true);
        texture->SetObjectName("ImageEffects Temp");
    }
    return texture;
}

// Overwrites both temporary pointers without returning what they held. Textures from an earlier
// call must therefore have gone back first, through the final stage of Run or ReleaseTemporaries.
void ImageFilters::Prepare(bool needTexture, bool hdr, int antiAliasing)
{
    if (m_Opaque.empty() && m_Final.empty() && !needTexture)
        return;
    if (!RenderTexture::CanCreate())
    {
        if (!s_WarnedNoRenderTextures)
            OLVEX_ERROR("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        s_WarnedNoRenderTextures = true;
        return;
    }
    // The second temporary receives the output of the opaque stage, so one opaque filter that
    // converts to low dynamic range is enough to make it low range. The first one holds the
    // camera's own image and keeps the requested range.
    bool secondHdr = hdr;
    for (const ImageFilter& filter : m_Opaque)
        if (filter.transformsToLdr != 0)
            secondHdr = false;
    // Only the first temporary gets depth, since the scene is drawn there. A filter writing the
    // run's destination borrows that depth through ResolveBlitTargetSurfaces.
    m_First = MakeTemporary(true, hdr, antiAliasing);
    m_Second = MakeTemporary(false, secondHdr, antiAliasing);
}

void ImageFilters::ReleaseTemporaries()
{
    ReleaseToPool(m_First);
    ReleaseToPool(m_Second);
}

// Mirrors the choice of target in the opaque branch of Run: the second temporary is the source
// exactly when that stage was sent there. Change both conditions together, or the final stage
// reads a texture nobody wrote.
RenderTexture* ImageFilters::SourceTexture(bool needTexture, bool copiedFromBackBuffer) const
{
    if (m_Opaque.empty() || (!needTexture && (m_Final.empty() || copiedFromBackBuffer)))
        return m_First;
    return m_Second;
}

void ImageFilters::SwitchToLdr(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    // The replacement is taken while the old texture is still out of the pool, so the pool cannot
    // hand the same one back.
    RenderTexture* replacement = MakeTemporary(false, false, 1);
    RenderTexture* old = texture;
    if (TempRenderTexturePool* pool = GetTemporaryTexturePool())
        pool->Release(old);
    if (m_First == old)
        m_First = replacement;
    else if (m_Second == old)
        m_Second = replacement;
    texture = replacement;
}

void ImageFilters::ReleaseTemporary(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTemporaryTexturePool())
        pool->Release(texture);
    if (m_First == texture)
        m_First = nullptr;
    if (m_Second == texture)
        m_Second = nullptr;
    texture = nullptr;
}

// The two temporaries are skipped because ReleaseTemporaries returns them later; releasing them
// here as well would give them back twice.
void ImageFilters::ReleaseLeftover(RenderTexture* texture, RenderTexture* destination)
{
    // The run's destination is the caller's, never the pool's.
    if (texture == nullptr || texture == m_First || texture == m_Second || texture == destination)
        return;
    if (TempRenderTexturePool* pool = GetTemporaryTexturePool())
        pool->Release(texture);
}

namespace
{
// Filters may leave any target bound; later drawing (the transparent stage after opaque-stage
// filters) must keep testing against the scene's depth, which the stage's source holds.
void RebindSceneDepth(GfxDevice& device, RenderTexture* source, RenderTexture* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    RenderSurfaceBase* depth = source->GetDepthSurface();
    RenderSurfaceBase* color = device.ActiveColorSurface(0);
    if (depth == nullptr || color == nullptr || depth == RenderTexture::ActiveDepthSurface())
        return;
    // Colour and depth bound together must agree in size and sample count. When they differ, the
    // target the filters left is kept as it is.
    if (depth->width != color->width || depth->height != color->height || depth->samples != color->samples)
        return;
    RenderTexture* bound = static_cast<RenderTexture*>(device.ActiveRenderTexture(0));
    RenderTexture::SetRenderTargets(1, &color, depth, &bound, 0, -1, 1); // the viewport stays
}
} // namespace

// Swaps two textures along the chain. With filters A, B, C, source S and target T, A reads S and
// writes a new texture X, B reads X and writes back into S, and C reads S and writes T. Before the
// swap after C, X is no longer needed and goes back to the pool. A single filter reads S and
// writes T directly, without an extra texture.
void ImageFilters::Run(RenderTexture* destination, bool needTexture, bool opaqueStage, bool copiedFromBackBuffer,
                       bool hdr)
{
    if (!RenderTexture::CanCreate() || !HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    // The result if nothing gets drawn below: the target that was active on entry.
    m_Result = ActiveRenderSurfaceTexture();
    RenderTexture* source;
    RenderTexture* target = destination;
    if (opaqueStage)
    {
        source = m_First;
        // Something still has to read the opaque stage's output, so it goes into the second
        // temporary instead of the destination.
        if (needTexture || (!copiedFromBackBuffer && !m_Final.empty()))
            target = m_Second;
    }
    else
        source = SourceTexture(needTexture, copiedFromBackBuffer);

    // A callback may render another camera and so enter Run again. Each level puts the outer state
    // back before it returns.
    const FilterRunState saved = s_FilterRun;
    s_FilterRun = FilterRunState{false, source, target};
    // A filter may add or remove filters while it runs: walk a copy.
    const dynamic_array<ImageFilter> filters(opaqueStage ? m_Opaque : m_Final);
    RenderTexture* spare = nullptr;
    bool hdrFlag = hdr;
    bool wrote = false;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* out = target;
        if (i + 1 < filters.size())
        {
            // Applies to intermediate outputs only; the last filter writes the given target, whose
            // format is not chosen here. For the first filter spare is still null, so SwitchToLdr
            // does nothing and the clear flag makes the new texture low range.
            if (filter.transformsToLdr != 0 && hdrFlag)
            {
                SwitchToLdr(spare);
                hdrFlag = false;
            }
            if (spare == nullptr)
                spare = MakeTemporary(false, hdrFlag, 1);
            out = spare;
        }
        // Set before the surfaces are resolved, because ResolveBlitTargetSurfaces pairs the
        // destination with the source's depth only while this is true. Blits made inside the
        // callback then get the same pair as the lookup here.
        s_FilterRun.running = true;
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        // The receiver is looked up again: an earlier filter may have destroyed it.
        Object* receiver = FindLoadedObject(filter.receiver);
        if (receiver != nullptr && ResolveBlitTargetSurfaces(out, color, depth))
        {
            // The filter is expected to cover its whole target, so the old colour need not be
            // preserved. The back buffer's colour is left out of this.
            if (color != nullptr && !IsBackBufferSurface(device, color))
                device.DropSurfaceContents(color);
            if (depth != nullptr)
            {
                if ((source != nullptr && depth == source->GetDepthSurface()) || IsBackBufferSurface(device, depth))
                    device.ReleaseBackBufferOwnership(depth);
                else
                    device.DropSurfaceContents(depth);
            }
            filter.callback(receiver, source, out);
            wrote = true;
        }
        s_FilterRun.running = false;
        // After a conversion the high-range source must not come round again as the next spare.
        // Releasing it nulls the pointer, so spare becomes null below and the next intermediate
        // filter gets a fresh low-range texture.
        if (hdr && filter.transformsToLdr != 0 && source != nullptr && !hdrFlag)
            ReleaseTemporary(source);
        if (source != nullptr)
            source->ApplyFlipSign(true);
        RenderTexture* previous = source;
        source = out;
        // The last filter writes the destination, so the spare it skipped would be dropped
        // without going back to the pool when the old source takes its place.
        if (spare != nullptr && spare != out && spare != previous)
            ReleaseLeftover(spare, target);
        spare = previous;
    }
    // Without final filters the camera's image still sits in an intermediate texture, and a plain
    // copy brings it to the destination.
    if (!opaqueStage && m_Final.empty() && needTexture)
    {
        BlitCopy(source, target);
        wrote = true;
    }
    // Takes the run's first source, since the local variable has moved on to the last output by
    // now.
    RebindSceneDepth(device, s_FilterRun.source, s_FilterRun.destination);
    if (wrote)
        m_Result = target;

    ReleaseLeftover(source, target);
    ReleaseLeftover(spare, target);
    if (!opaqueStage)
    {
        // The second temporary is about to return to the pool, so the result must not go on naming
        // it.
        if (m_Result == m_Second)
            m_Result = nullptr;
        ReleaseTemporaries();
    }
    s_FilterRun = saved;
}

// For a material with 3 passes, -1 gives first 0 and count 3, 2 gives first 2 and count 1, and 3
// is refused. The outputs are not written on refusal.
bool BlitPassRange(const Material& material, int pass, int& firstPass, int& passCount)
{
    const int count = material.PassCount();
    if (pass == -1)
    {
        firstPass = 0;
        passCount = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        OLVEX_ERROR("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                    material.GetObjectName(), count);
        return false;
    }
    firstPass = pass;
    passCount = 1;
    return true;
}

bool ResolveBlitTargetSurfaces(RenderTexture* texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    if (texture != nullptr && !texture->Create())
        return false;
    RenderTexture* filterSource = s_FilterRun.source;
    // The sizes must match because this colour and depth are bound together; with different sizes
    // the texture falls back to its own depth.
    if (texture != nullptr && s_FilterRun.running && texture == s_FilterRun.destination && filterSource != nullptr &&
        filterSource->GetWidth() == texture->GetWidth() && filterSource->GetHeight() == texture->GetHeight())
    {
        // Makes the source's surfaces exist before its depth is fetched.
        filterSource->Create();
        color = texture->GetColorSurface();
        depth = filterSource->GetDepthSurface();
        return true;
    }
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
        return true;
    }
    if (!HasGfxDevice())
        return false;
    GfxDevice& device = CurrentGfxDevice();
    color = device.DefaultColorSurfaceHolder();
    depth = device.DefaultDepthSurfaceHolder();
    return true;
}

void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool bindDestination, int face)
{
    if (material == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    RenderTexture* active = ActiveRenderSurfaceTexture();
    const bool multisampled = active != nullptr && active->GetAntiAliasing() > 1;
    // Writable targets also force a bind, even when the caller did not ask for one.
    if (multisampled || bindDestination || device.HasWritableTargets())
    {
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        if (ResolveBlitTargetSurfaces(destination, color, depth))
        {
            RenderTexture* textures[1] = {destination};
            RenderTexture::SetRenderTargets(1, &color, depth, textures, 0, face, multisampled ? 2 : 0);
        }
    }

    static const int32_t mainTex = FastPropertyName::IndexOf("_MainTex");
    // A material without the property is drawn as it is, and the cleanup at the end is skipped
    // with the same flag.
    const bool bindSource = source != nullptr && material->HasProperty(mainTex);
    if (bindSource)
        material->SetTexture(mainTex, source);
    bool flip = false;
    float u = 1.0f, v = 1.0f;
    if (source != nullptr)
    {
        flip = source->GetTexelSizeY() < 0.0f;
        // A padded texture fills only part of its allocation, so the quad's coordinates stop at
        // the data's edge. Data of 640x480 in 1024x512 gives u = 0.625 and v = 0.9375. Other
        // textures use the full 0 to 1 range.
        if (source->GetUsageMode() == kUsagePadded && source->GetGpuWidth() > 0 && source->GetGpuHeight() > 0)
        {
            u = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGpuWidth());
            v = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGpuHeight());
        }
    }
    {
        MatrixStateSaver savedMatrices(device);
        PixelOffsetMatrix(0, device, -1.0f, 100.0f);
        int firstPass = 0, passCount = 0;
        if (BlitPassRange(*material, pass, firstPass, passCount))
        {
            const int subShader = ActiveSubShader(*material);
            // A pass for which SetPassByIndex returns null is skipped, and the remaining passes
            // are still drawn.
            for (int p = firstPass; p < firstPass + passCount; ++p)
                if (const ChannelBindingMask* channels = material->SetPassByIndex(p, GetGlobalShaderState(), subShader))
                    DrawTexturedQuad(device, channels, flip, u, v);
        }
    }
    // The material may outlive the source, as the shared copy material does, so it must not keep
    // pointing at a pooled texture after the call.
    if (bindSource)
        material->SetTexture(mainTex, nullptr);
}

Material* BlitCopyMaterial()
{
    if (Material* material = PPtr<Material>(s_CopyMaterial))
        return material;
    ScriptMapper* mapper = ScriptMapperInstance();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
    {
        OLVEX_ERROR("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateWithShader(shader, kCopyMaterialHideFlags);
    // A failed creation stores 0, so the next call tries again.
    s_CopyMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ReleaseBlitCopyMaterial()
{
    if (Material* material = PPtr<Material>(s_CopyMaterial))
        DestroyObjectNow(material);
    s_CopyMaterial = 0;
}

void BlitCopy(Texture* source, RenderTexture* destination)
{
    // The grab below needs a destination to copy into. With both arguments null the call therefore
    // still goes through the quad, aimed at the back buffer.
    if (source != nullptr || destination == nullptr)
    {
        if (Material* material = BlitCopyMaterial())
            Blit(source, destination, material, -1, true, -1);
        return;
    }
    // Starts as the destination's full size and is replaced by the current camera's pixel
    // rectangle when there is one.
    Rectf rect{0.0f, 0.0f, static_cast<float>(destination->GetWidth()), static_cast<float>(destination->GetHeight())};
    if (CameraRegistry* registry = CameraRegistry::Instance())
        if (Camera* camera = DynamicObjectCast<Camera>(FindLoadedObject(registry->GetCurrentCamera())))
            rect = camera->PixelRect();
    const GfxRect pixels = RectToPixelRect(rect);
    destination->GrabCurrentTarget(pixels.x, pixels.y, pixels.width, pixels.height);
}
