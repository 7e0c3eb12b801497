/*
 * Builds the textures behind a Metal display and, each frame, points the engine's render surfaces
 * at the right ones, ending with the blit and the present. The create functions read the sizes,
 * sample count and flags in the surface struct, which carries all the state between calls.
 * Textures have to exist before CreateEngineBuffersMetal, because it picks its wrapping by which
 * of them are non-null. A frame then runs StartFrameMetal, rendering, PreparePresentMTL,
 * PresentFrameMetal and EndFrameMetal, in that order.
 */
#include "Classes/Olvex/MetalHelper/MetalSurfaces.h"

#include "Classes/Olvex/Display/RenderPluginDelegate.h"

#include "Classes/Olvex/Display/CVTextureCache.h"
#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Runtime/Device/Metal/GfxDeviceMetal.h"
#include "Services/Logging/Logging.h"

namespace
{
// Shared by the target and the multisampled texture, so both get the render size and the same
// pixel format as the layer. Metal requires that match when a multisampled texture resolves into
// another.
Mtl::TextureRef NewColorTexture(const OlvexDisplaySurfaceMTL& surface, uint32_t type, uint32_t samples)
{
    Mtl::TextureDescriptor d;
    d.SetTextureType(type);
    d.SetWidth(surface.renderWidth);
    d.SetHeight(surface.renderHeight);
    d.SetDepth(1);
    d.SetPixelFormat(surface.srgbOutput ? Mtl::kPixelFormatBGRA8Unorm_sRGB : Mtl::kPixelFormatBGRA8Unorm);
    d.SetArrayLength(1);
    d.SetMipmapLevelCount(1);
    d.SetSampleCount(samples);
    return surface.metalDevice->NewTextureWithDescriptor(d);
}

DisplayBufferDesc SystemDesc(const OlvexDisplaySurfaceMTL& s) { return {s.systemWidth, s.systemHeight, 1, 1, true}; }
// A sample count of 0 or less is described as 1, so a surface with multisampling off still gives a
// valid description.
DisplayBufferDesc TargetDesc(const OlvexDisplaySurfaceMTL& s)
{
    return {s.renderWidth, s.renderHeight, 1, uint32_t(std::max(s.sampleCount, 1)), true};
}
} // namespace

void InitRenderingMetal() { ShellGlesSurfaceCaps().multisampleSupported = true; }

void CreateSystemSurfaceMetal(OlvexDisplaySurfaceMTL* surface)
{
    surface->drawableTexture.reset();
    Mtl::DrawableLayer& layer = *surface->metalLayer;
    layer.SetPresentsWithTransaction(false);
    layer.SetDrawsAsynchronously(true);
    layer.SetBackgroundColor(Mtl::ClearColor{0, 0, 0, 1});
    layer.SetDevice(surface->metalDevice);
    // Chosen by the same sRGB test as NewColorTexture; change both together, or the multisampled
    // texture can no longer resolve into the drawable.
    surface->colorPixelFormat = surface->srgbOutput ? Mtl::kPixelFormatBGRA8Unorm_sRGB : Mtl::kPixelFormatBGRA8Unorm;
    layer.SetPixelFormat(surface->colorPixelFormat);
    // A framebuffer-only drawable could serve just as a render attachment; turning that off allows
    // its texture to be read or copied too.
    layer.SetFramebufferOnly(false);
    // The drawable has the screen's size, not the render size; a difference between the two is
    // what calls for a target texture.
    layer.SetDrawableSize(surface->systemWidth, surface->systemHeight);
}

void DestroySystemSurfaceMetal(OlvexDisplaySurfaceMTL* surface) { surface->drawableTexture.reset(); }

void CreateTargetSurfaceMetal(OlvexDisplaySurfaceMTL* surface)
{
    // Drops the earlier textures first, so a repeated call leaks nothing and a target that is no
    // longer needed ends up null, which later functions take as "render straight to the drawable".
    DestroyTargetSurfaceMetal(surface);
    // With a 1000x2000 screen, a 500x1000 render size and 4 samples, this makes a 500x1000
    // single-sample target and, below, a 500x1000 texture of 4 samples that resolves into it. At
    // equal sizes the target is made just for the CoreVideo cache.
    if (surface->renderWidth != surface->systemWidth || surface->renderHeight != surface->systemHeight ||
        surface->useCoreVideoCache)
    {
        if (surface->useCoreVideoCache)
            surface->coreVideoCache = CreateCoreVideoTextureCache();
        if (surface->coreVideoCache != nullptr)
        {
            CVPixelBuffer* pixels = nullptr;
            CVTexture* texture = CreateCoreVideoRenderTexture(static_cast<CVTextureCache*>(surface->coreVideoCache),
                                                              int(surface->renderWidth), int(surface->renderHeight), &pixels);
            surface->coreVideoPixelBuffer = pixels;
            surface->coreVideoTexture = texture;
            if (texture != nullptr)
                surface->targetTexture = GetMetalTextureFromCVTextureCache(texture);
        }
        // Without a cache (or when it failed) the target is a plain texture.
        if (surface->targetTexture == nullptr)
            surface->targetTexture = NewColorTexture(*surface, Mtl::kTextureType2D, 1);
        if (surface->targetTexture != nullptr)
            surface->targetTexture->SetLabel("targetColorRT");
    }
    if (surface->sampleCount > 1)
    {
        surface->msaaTexture = NewColorTexture(*surface, Mtl::kTextureType2DMultisample, uint32_t(surface->sampleCount));
        if (surface->msaaTexture != nullptr)
            surface->msaaTexture->SetLabel("targetAAColorRT");
    }
}

void DestroyTargetSurfaceMetal(OlvexDisplaySurfaceMTL* surface)
{
    // The reference to the Metal texture goes before the CoreVideo texture it may come from, and
    // the cache goes last, after what was created through it.
    surface->targetTexture.reset();
    surface->msaaTexture.reset();
    ReleaseCoreVideoTexture(static_cast<CVTexture*>(surface->coreVideoTexture));
    ReleaseCoreVideoPixelBuffer(static_cast<CVPixelBuffer*>(surface->coreVideoPixelBuffer));
    ReleaseCoreVideoTextureCache(static_cast<CVTextureCache*>(surface->coreVideoCache));
    surface->coreVideoTexture = surface->coreVideoPixelBuffer = surface->coreVideoCache = nullptr;
}

void CreateDepthSurfaceMetal(OlvexDisplaySurfaceMTL* surface)
{
    DestroyDepthSurfaceMetal(surface);
    // Depth and stencil exist whatever noDepthStencil says.
    Mtl::TextureDescriptor d;
    // Follows the same threshold as the colour texture, since attachments of one render pass must
    // agree in sample count.
    const bool multisampled = surface->sampleCount >= 2;
    d.SetTextureType(multisampled ? Mtl::kTextureType2DMultisample : Mtl::kTextureType2D);
    d.SetWidth(surface->renderWidth);
    d.SetHeight(surface->renderHeight);
    d.SetMipmapLevelCount(1);
    d.SetSampleCount(multisampled ? uint32_t(surface->sampleCount) : 1);
    d.SetPixelFormat(Mtl::kPixelFormatDepth32Float);
    surface->depthTexture = surface->metalDevice->NewTextureWithDescriptor(d);
    d.SetPixelFormat(Mtl::kPixelFormatStencil8);
    surface->stencilTexture = surface->metalDevice->NewTextureWithDescriptor(d);
}

void DestroyDepthSurfaceMetal(OlvexDisplaySurfaceMTL* surface)
{
    surface->depthTexture.reset();
    surface->stencilTexture.reset();
}

void CreateEngineBuffersMetal(OlvexDisplaySurfaceMTL* surface)
{
    // The system description has the screen's size and one sample; the target description has the
    // render size and the surface's sample count.
    const DisplayBufferDesc system = SystemDesc(*surface), target = TargetDesc(*surface);
    // With multisampling but no target, the resolve texture is null here and StartFrameMetal
    // supplies the drawable's. With neither texture, a placeholder stands in until the first
    // drawable is wrapped.
    if (surface->msaaTexture != nullptr)
        surface->engineColorBuffer =
            AppShellWrapMetalColorBuffer(surface->engineColorBuffer, surface->msaaTexture, surface->targetTexture, target);
    else if (surface->targetTexture != nullptr)
        surface->engineColorBuffer = AppShellWrapMetalColorBuffer(surface->engineColorBuffer, surface->targetTexture, nullptr, target);
    else
        surface->engineColorBuffer = AppShellMakePlaceholderBuffer(surface->engineColorBuffer, true, system);
    surface->engineDepthBuffer =
        AppShellWrapMetalDepthBuffer(surface->engineDepthBuffer, surface->depthTexture, surface->stencilTexture, target);
    // Separate system buffers exist exactly when there is a target to blit from; PreparePresentMTL
    // asserts this.
    if (surface->targetTexture != nullptr)
    {
        surface->systemColorBuffer = AppShellMakePlaceholderBuffer(surface->systemColorBuffer, true, system);
        surface->systemDepthBuffer = AppShellMakePlaceholderBuffer(surface->systemDepthBuffer, false, system);
    }
    else
    {
        AppShellDestroyBuffer(surface->systemColorBuffer);
        AppShellDestroyBuffer(surface->systemDepthBuffer);
        surface->systemColorBuffer = surface->systemDepthBuffer = nullptr;
    }
}

void DestroyEngineBuffersMetal(OlvexDisplaySurfaceMTL* surface)
{
    // Each pointer is cleared after destruction because the create and frame functions pass the
    // old pointer back in when wrapping again.
    for (RenderSurfaceBase** buffer : {&surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
                                       &surface->systemDepthBuffer})
    {
        AppShellDestroyBuffer(*buffer);
        *buffer = nullptr;
    }
}

void StartFrameMetal(OlvexDisplaySurfaceMTL* surface)
{
    // Lets go of any drawable still held before asking for another, as a layer has a limited
    // number of them.
    surface->currentDrawable.reset();
    surface->currentDrawable = surface->metalLayer->NextDrawable();
    if (surface->currentDrawable == nullptr)
        return;
    surface->drawableTexture = surface->currentDrawable->texture;
    if (surface->drawableTexture == nullptr)
    {
        AppShellReleaseCameraTargets(surface->engineColorBuffer, surface->engineDepthBuffer);
        return;
    }
    // Same order of cases as the texture choice above: with a target just the system buffer
    // follows the drawable, while without one the engine's own colour buffer has to be rewrapped
    // every frame.
    if (surface->targetTexture != nullptr)
        surface->systemColorBuffer =
            AppShellWrapMetalColorBuffer(surface->systemColorBuffer, surface->drawableTexture, nullptr, SystemDesc(*surface));
    else if (surface->msaaTexture != nullptr)
        surface->engineColorBuffer = AppShellWrapMetalColorBuffer(surface->engineColorBuffer, surface->msaaTexture,
                                                                  surface->drawableTexture, TargetDesc(*surface));
    else
        surface->engineColorBuffer =
            AppShellWrapMetalColorBuffer(surface->engineColorBuffer, surface->drawableTexture, nullptr, TargetDesc(*surface));
}

void EndFrameMetal(OlvexDisplaySurfaceMTL* surface)
{
    // A null texture is how PreparePresentMTL recognises a frame without a drawable, so this must
    // run after the present and before the next frame starts.
    surface->drawableTexture.reset();
    surface->currentDrawable.reset();
}

void PreparePresentMTL(OlvexDisplaySurfaceMTL* surface)
{
    if (surface->screenshotAllowed && AppShellScreenshotPending())
    {
        // Done before the blit with the engine's own buffers bound, so it does not depend on a
        // drawable.
        AppShellBindBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
        AppShellCaptureScreenshot();
    }
    if (surface->targetTexture != nullptr)
    {
        OLVEX_ASSERT_MSG(surface->systemColorBuffer != nullptr && surface->systemDepthBuffer != nullptr,
                         "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        // Without a drawable this frame there is nothing to blit onto.
        if (surface->drawableTexture != nullptr)
            AppShellBlitToSystemBuffer(surface->engineColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
    }
    // Called for every frame, including those without a target or a drawable.
    ShellRenderDelegateFrameResolved();
}

void PresentFrameMetal(OlvexDisplaySurfaceMTL* surface)
{
    if (surface->currentDrawable == nullptr)
        return;
    // The present is queued on the frame's command buffer, so it has to be added before that
    // buffer is committed; without a buffer nothing is presented.
    if (Mtl::CommandBufferRef buffer = MetalFrameCommandBuffer())
        buffer->PresentDrawable(surface->currentDrawable);
}
