/*
 * Stands in for the graphics device in render-target tests: calls that create, bind, resolve or
 * drop surfaces are noted by name in one ordered list, and their arguments go into separate lists.
 * Queries for the active targets answer from the latest recorded setup. RenderTargetScope makes
 * this device current with generous capabilities, its own back surfaces and empty hooks, and takes
 * all of it down again when it ends, so a test needs a live scope before it creates render
 * textures.
 */
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/PPtr.h"

// Each surface has its own heap allocation, so the pointer handed out stays valid while the list
// grows and until the device dies.
RenderSurfaceBase* TargetRecordingDevice::Keep(RenderSurfaceBase surface)
{
    surfaces.push_back(std::make_unique<RenderSurfaceBase>(surface));
    return surfaces.back().get();
}

RenderSurfaceBase* TargetRecordingDevice::MakeColorSurface(TextureID id, int width, int height, int samples,
                                                           int volumeDepth, int dimension, int format, uint32_t flags)
{
    calls.push_back("MakeColorSurface");
    return Keep(RenderSurfaceBase{id, width, height, samples, volumeDepth, dimension, format, flags, 1, 0, 0});
}

RenderSurfaceBase* TargetRecordingDevice::MakeDepthSurface(TextureID id, int width, int height, int samples,
                                                           int dimension, int depthFormat, uint32_t flags)
{
    // Recorded before the refusal, so a test can see that a depth surface was asked for even when
    // it got null.
    calls.push_back("MakeDepthSurface");
    if (refuseDepthSurfaces)
        return nullptr;
    return Keep(RenderSurfaceBase{id, width, height, samples, 1, dimension, depthFormat, flags, 0, 0, 0});
}

// Dropping only takes a note. The surface stays allocated in the list, so tests can still compare
// and read the pointer afterwards.
void TargetRecordingDevice::DropRenderSurface(RenderSurfaceBase* surface)
{
    calls.push_back("DropRenderSurface");
    dropped.push_back(surface);
}

void TargetRecordingDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    calls.push_back("SetRenderTargets");
    setups.push_back(setup);
}

RenderSurfaceBase* TargetRecordingDevice::ActiveColorSurface(int index)
{
    // Until the first setup is recorded the back buffer counts as the single bound target, in line
    // with GetActiveTargetCount answering 1.
    if (setups.empty())
        return index == 0 ? &backColor : nullptr;
    return index < setups.back().colorCount ? setups.back().color[index] : nullptr;
}

int TargetRecordingDevice::GetActiveTargetCount() { return setups.empty() ? 1 : setups.back().colorCount; }

void TargetRecordingDevice::ApplyViewportRect(const GfxRect& rect)
{
    calls.push_back("ApplyViewportRect");
    viewports.push_back(rect);
    m_Viewport = rect;
}

GfxRect TargetRecordingDevice::ReadViewportRect() { return m_Viewport; }

void TargetRecordingDevice::MergeMsaaColor(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    calls.push_back("MergeMsaaColor");
    merges.emplace_back(source, destination);
}

void TargetRecordingDevice::GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y,
                                                  int width, int height)
{
    calls.push_back("GrabTargetIntoTexture");
    // A width of -1 marks a grab without a colour surface.
    grabs.push_back({x, y, width, height, color != nullptr ? color->width : -1});
}

void TargetRecordingDevice::DropSurfaceContents(RenderSurfaceBase* surface)
{
    calls.push_back("DropSurfaceContents");
    discarded.push_back(surface);
}

void TargetRecordingDevice::MarkSurface(RenderSurfaceBase* surface, int, int)
{
    calls.push_back("MarkSurface");
    marked.push_back(surface);
}

void TargetRecordingDevice::SetFlipProjectionY(bool flip)
{
    calls.push_back("SetFlipProjectionY");
    flipped = flip;
}

// Capabilities are reset first, so nothing left by an earlier test shows through the values set
// here.
RenderTargetScope::RenderTargetScope()
{
    ResetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderbufferSize = 4096;
    caps.maxTextureSize = 4096;
    caps.gles.npotSupport = 2;
    caps.gles.renderTextureNpotSupport = 2;
    caps.gles.hasRenderTextures = true;
    caps.gles.hasCubeRenderTextures = true;
    caps.gles.has3DTextures = true;
    caps.hasVolumeRenderTextures = true;
    caps.hasRenderTextureMips = true;
    caps.gles.hasMultisampleFramebuffer = true;
    caps.gles.hasDepthTextures = true;
    caps.gles.hasShadowSamplers = true;
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
    {
        caps.supportsRenderTextureFormat[f] = true;
        // Bit n stands for n samples, so 1, 2 and 4 samples give the mask 0x16.
        caps.renderTextureSampleMask[f] = caps.renderTextureSrgbSampleMask[f] = (1u << 1) | (1u << 2) | (1u << 4);
    }
    for (uint32_t& mask : caps.depthSampleMask)
        mask = (1u << 1) | (1u << 2) | (1u << 4);
    device.backColor = RenderSurfaceBase{0, 320, 240, 1, 1, 2, 0, 0, 1, 0, 0};
    device.backDepth = RenderSurfaceBase{0, 320, 240, 1, 1, 2, 2, 0, 0, 0, 0};
    device.DefaultColorSurfaceHolder() = &device.backColor;
    device.DefaultDepthSurfaceHolder() = &device.backDepth;
    SetCurrentGfxDevice(&device);
    // The hooks are copied before they are cleared; the destructor puts this copy back.
    savedHooks = GetRenderTargetHooks();
    GetRenderTargetHooks() = RenderTargetHooks{};
}

RenderTargetScope::~RenderTargetScope()
{
    // The active render textures are unbound while the device is still current, and the default
    // surfaces are cleared because they point into the device itself.
    for (int i = 0; i < 8; ++i)
        device.SetActiveRenderTexture(i, nullptr);
    device.DefaultColorSurfaceHolder() = nullptr;
    device.DefaultDepthSurfaceHolder() = nullptr;
    GetRenderTargetHooks() = savedHooks;
    SetCurrentGfxDevice(nullptr);
    ResetGraphicsCaps();
    ResetTextureGlobals();
}

RenderTexture* NewRenderTexture(int width, int height, int dimension, int colorFormat, int depthFormat,
                                int antiAliasing, bool mipMap)
{
    RenderTexture* texture = static_cast<RenderTexture*>(ProduceObject<RenderTexture>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(texture);
    // Defaults come before the setters, which they would otherwise overwrite, and waking comes
    // last so that it sees the finished description.
    texture->ResetToDefaults();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetDimension(dimension);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetMipMap(mipMap);
    texture->AwakeAfterLoad(4);
    return texture;
}
