/*
 * Turns GL textures, renderbuffers and framebuffers owned by the shell into render surfaces that
 * the GLES device can target, and copies one such surface to a system buffer with a full-screen
 * draw. Access to the device goes through one lookup that yields null unless a GLES rendering API
 * is selected and a device exists; without it nothing is wrapped, bound or blitted. One colour and
 * depth description serves registering, finding and binding, so these steps agree on which
 * framebuffer a pair means. Blits share one program and one texture id, and the program is built
 * again when the device changes.
 */
#include "Classes/Olvex/DisplayBuffers.h"

#include "Classes/Olvex/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesBlitProgram.h"
#include "Runtime/Device/GLES/GlesFramebuffer.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Startup/RenderingApiSelection.h"
#include "Runtime/Startup/Screenshot.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <vector>

namespace
{
DisplayBlitTexture s_BlitTexture = {};
GlesBlitProgram s_BlitProgram;
GfxDeviceGLES* s_BlitDevice = nullptr;

// The cast has no runtime check, so the API test must come first: under another API the current
// device may be a different class. The existence test likewise precedes the call that returns the
// device by reference.
GfxDeviceGLES* GlesDevice()
{
    const int api = AppShellRenderingApi();
    if ((api != kRenderingApiOpenGLES2 && api != kRenderingApiOpenGLES3) || !HasGfxDevice())
        return nullptr;
    return static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
}

// A null colour gives a count of 0, so a depth-only pair describes no colour attachment instead of
// one null attachment.
RenderTargetSetup PairSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubeFace = -1;
    return setup;
}

// Leaves the texture id, renderbuffer, format and sample count to the caller. Flags go back to 0,
// so a placeholder has to set its no-storage flag after this call, and a placeholder that is later
// wrapped around real storage loses the flag here.
void FillDescription(RenderSurfaceGLES& surface, bool color, const DisplayBufferDesc& desc)
{
    surface.width = static_cast<int32_t>(desc.width);
    surface.height = static_cast<int32_t>(desc.height);
    surface.volumeDepth = 1;
    surface.dimension = 2;
    surface.colorSurface = color ? 1 : 0;
    surface.backBuffer = desc.backBuffer ? 1 : 0;
    surface.flags = 0;
}

// Releasing needs the API of the device that built the program; with no device recorded there is
// nothing to release. Clearing the device pointer makes the next GlesBlitResources call build the
// program again.
void ReleaseBlitProgram()
{
    if (s_BlitDevice != nullptr)
        s_BlitProgram.Release(s_BlitDevice->Api());
    s_BlitDevice = nullptr;
    s_BlitTexture = {};
}
} // namespace

// An existing surface is updated in place, so pointers to it stay valid. A new one belongs to the
// caller until AppShellDestroyBuffer. The null returned without a GLES device does not mean that
// the existing surface was freed.
RenderSurfaceBase* AppShellWrapGLESBuffer(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                          uint32_t renderbuffer, uint32_t glFormat, const DisplayBufferDesc& desc)
{
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceGLES* surface = existing != nullptr ? static_cast<RenderSurfaceGLES*>(existing) : new RenderSurfaceGLES();
    if (texture != 0)
    {
        // The engine id outlives the GL name: a surface with id 7 that wraps GL texture 12 and
        // later GL texture 15 keeps id 7, and only the name adopted under it changes.
        if (surface->textureId == 0)
            surface->textureId = device->NextTextureId();
        device->AdoptOutsideTexture(surface->textureId, reinterpret_cast<void*>(uintptr_t{texture}), 2);
    }
    else if (surface->textureId != 0)
    {
        // The surface now has only a renderbuffer. Zeroing the id matters because the blit tests
        // it to tell whether there is a texture to draw from.
        device->DropTexture(surface->textureId);
        surface->textureId = 0;
    }
    FillDescription(*surface, color, desc);
    // With a device maximum of 4, a request for 8 samples gives 4 and a request for 0 gives 1. The
    // inner max keeps the upper bound at 1 or more, since std::clamp is undefined when the bounds
    // cross.
    surface->samples = std::clamp(static_cast<int32_t>(desc.samples), 1,
                                  std::max(GetGraphicsCaps().gles.maxSamples, 1));
    surface->renderbuffer = renderbuffer;
    surface->glFormat = glFormat;
    surface->stencil = glFormat == GL_DEPTH24_STENCIL8;
    return surface;
}

RenderSurfaceBase* AppShellMakePlaceholderBuffer(RenderSurfaceBase* existing, bool color,
                                                 const DisplayBufferDesc& desc)
{
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(existing);
    if (surface == nullptr)
        surface = new RenderSurfaceGLES();
    else
    {
        // The texture has to be dropped before the assignment below, which wipes the id. Resetting
        // the whole object also clears the renderbuffer, format and stencil mark of an earlier
        // wrap, while its address stays the same.
        if (surface->textureId != 0)
            device->DropTexture(surface->textureId);
        *surface = RenderSurfaceGLES();
    }
    FillDescription(*surface, color, desc);
    surface->samples = 1;
    // Set after FillDescription, which would otherwise clear it.
    surface->flags = kSurfaceFlagNoStorage;
    return surface;
}

// Null is accepted. The surface object is deleted even when no GLES device is left; only the
// device's bookkeeping is skipped then.
void AppShellDestroyBuffer(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    GfxDeviceGLES* device = GlesDevice();
    if (device != nullptr)
    {
        // The shell deletes its own GL objects; the device only forgets what points at them.
        if (surface->textureId != 0)
            device->DropTexture(surface->textureId);
        // Must come before the delete, or the framebuffer records could keep a pointer to a freed
        // surface.
        device->Framebuffers().ForgetOutsideSurface(surface);
    }
    delete static_cast<RenderSurfaceGLES*>(surface);
}

void AppShellBindBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceGLES* device = GlesDevice())
        device->SetRenderTargets(PairSetup(color, depth));
}

// Files the shell's framebuffer under the same description that AppShellSetDisplayBuffers looks
// up, so that call can find it instead of creating another.
void AppShellRegisterGLESFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = GlesDevice())
        device->Framebuffers().RegisterFramebuffer(PairSetup(color, depth), framebuffer);
}

void AppShellSetDisplayBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = GlesDevice();
    // Both surfaces are dereferenced below, so a pair with either one missing leaves the current
    // display buffers and screen size as they are.
    if (device == nullptr || color == nullptr || depth == nullptr)
        return;
    FramebufferGLES& framebuffers = device->Framebuffers();
    const uint32_t framebuffer = framebuffers.FindOrCreateFramebuffer(PairSetup(color, depth));
    framebuffers.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(color),
                                    *static_cast<RenderSurfaceGLES*>(depth), framebuffer);
    AppShellSetScreenSize(color->width, color->height);
    AppShellBindBuffers(color, depth);
}

void AppShellSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // AppShellSetDisplayBuffers makes this test too, but without it here the displays would still
    // start a frame when there is no GLES device.
    if (GlesDevice() == nullptr)
        return;
    AppShellSetDisplayBuffers(color, depth);
    StartFrameOnDisplays();
}

void AppShellReleaseCameraTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Waits until GL has completed the commands issued so far. This happens before the null
    // checks, so a call with two null surfaces still waits.
    if (GlesDevice() != nullptr)
        glFinish();
    CameraRegistry* registry = CameraRegistry::Instance();
    if (registry == nullptr || (color == nullptr && depth == nullptr))
        return;
    // Retargeting re-sorts the lists: walk a snapshot of ids.
    std::vector<InstanceID> cameras(registry->OnScreenCameras().begin(), registry->OnScreenCameras().end());
    cameras.insert(cameras.end(), registry->OffScreenCameras().begin(), registry->OffScreenCameras().end());
    for (const InstanceID id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
            continue;
        // The null tests keep an omitted argument from matching a camera whose own surface is
        // null.
        const bool colorMatch = color != nullptr && camera->GetColorSurface(0) == color;
        const bool depthMatch = depth != nullptr && camera->GetDepthSurface() == depth;
        if (colorMatch || depthMatch)
            camera->ResetTargetBuffers(0);
    }
}

const DisplayBlitTexture& AppShellBlitTexture() { return s_BlitTexture; }

// The program is built on first use and again when the device pointer differs. Without a GLES
// device the program is returned as it stands, so a caller has to check the device before drawing
// with it.
GlesBlitProgram& GlesBlitResources()
{
    GfxDeviceGLES* device = GlesDevice();
    if (device != nullptr && s_BlitDevice != device)
    {
        ReleaseBlitProgram();
        s_BlitProgram.Create(*device, 0);
        s_BlitDevice = device;
        SetGlesBlitResourcesRelease(&ReleaseBlitProgram);
    }
    return s_BlitProgram;
}

// Resets the shared state without calling Release on the program, unlike ReleaseBlitProgram, which
// goes through the device's API.
void ShellClearBlitResources()
{
    s_BlitProgram = GlesBlitProgram();
    s_BlitDevice = nullptr;
    s_BlitTexture = {};
}

void AppShellBlitToSystemBuffer(RenderSurfaceBase* source, RenderSurfaceBase* destinationColor,
                                RenderSurfaceBase* destinationDepth)
{
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr || source == nullptr || destinationColor == nullptr)
        return;
    // A source without a texture (a bare renderbuffer) has nothing to draw from: binding GL name 0
    // would draw black over the destination.
    const GlesTextureRecord* native = source->textureId != 0 ? device->TextureRecord(source->textureId, 2, false) : nullptr;
    if (native == nullptr || native->name == 0)
        return;
    GlesBlitProgram& program = GlesBlitResources();
    // The id is reserved once and reused by later blits until the blit state is cleared.
    if (s_BlitTexture.id == 0)
        s_BlitTexture.id = device->NextTextureId();
    // Adopted again on each blit, because the source or its GL name may differ from the last one.
    device->AdoptOutsideTexture(s_BlitTexture.id, reinterpret_cast<void*>(uintptr_t{native->name}), 2);
    s_BlitTexture.width = source->width;
    s_BlitTexture.height = source->height;
    // A width of 1024 gives a texel width of 1/1024, about 0.00098; a width of 0 gives 0 instead
    // of a division by zero.
    s_BlitTexture.texelWidth = source->width > 0 ? 1.0f / static_cast<float>(source->width) : 0.0f;
    s_BlitTexture.texelHeight = source->height > 0 ? 1.0f / static_cast<float>(source->height) : 0.0f;

    device->SetRenderTargets(PairSetup(destinationColor, destinationDepth));
    // The destination has to be in effect before the viewport and the clear, or they could act on
    // the targets bound earlier.
    device->Framebuffers().ApplyPendingTargets();
    device->ApplyViewportRect(GfxRect{0, 0, destinationColor->width, destinationColor->height});
    const float clear[4] = {0, 0, 0, 0};
    device->ClearTarget(1, clear, 1.0f, 0);
    program.BlitFullscreen(*device, s_BlitTexture.id);
}

bool AppShellScreenshotPending() { return ScreenshotPending(); }
void AppShellCaptureScreenshot() { CapturePendingScreenshot(); }
