/*
 * Wraps the textures and renderbuffers of the platform shell in the engine's surface records,
 * makes them the engine's display targets and copies finished images onto them. The shell wraps
 * its buffers first, then sets them as display buffers or starts a frame on them, and detaches
 * cameras from them before destroying the records. Nearly every entry point asks for the current
 * Metal or OpenGL ES device and does nothing, or answers null or false, when there is none. The
 * blits share file-level resources that belong to one device and are released or forgotten when it
 * changes.
 */
#include "Classes/Olvex/Display/DisplayBuffers.h"

#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Screen/ScreenManager.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesBlitProgram.h"
#include "Runtime/Device/GLES/GlesFramebuffer.h"
#include "Runtime/Device/Metal/GfxDeviceMetal.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Startup/RenderingApiSelection.h"
#include "Runtime/Startup/Screenshot.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Reused by each blit: its id is requested once and then pointed at whichever native texture is
// drawn next.
DisplayBlitTexture s_BlitTexture = {};
GlesBlitProgram s_BlitProgram;
// The device that made the program and the pixel texture; null while there is nothing to release.
GfxDeviceGLES* s_BlitDevice = nullptr;
GLuint s_PixelTexture = 0;
bool s_BlitProgramTried = false; // for s_BlitDevice

// Null unless an OpenGL ES API is selected and a device exists. The existence test comes first
// because RealGfxDevice is only asked for a device that is there. Callers use the null to tell
// that this is not an OpenGL ES run.
GfxDeviceGLES* GlesDevice()
{
    const int api = AppShellRenderingApi();
    if ((api != kRenderingApiOpenGLES2 && api != kRenderingApiOpenGLES3) || !HasGfxDevice())
        return nullptr;
    return static_cast<GfxDeviceGLES*>(&RealGfxDevice());
}

// Also asks the device for its kind, so the cast is made only on a device that reports itself as
// Metal.
GfxDeviceMetal* MetalDevice()
{
    if (AppShellRenderingApi() != kRenderingApiMetal || !HasGfxDevice() ||
        RealGfxDevice().GetRendererKind() != kGfxRendererMetal)
        return nullptr;
    return static_cast<GfxDeviceMetal*>(&RealGfxDevice());
}

// Kept between Metal blits, so Prepare and Draw work on the same state each time.
MetalFinalBlit s_MetalBlit;

// A null color gives a color count of 0, which makes a depth-only setup; a null depth is passed on
// as it is.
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

// Copies the shell's description into the record. It also sets flags to 0, so a placeholder that
// now gets real storage loses its no-storage mark, and a caller wanting a flag must set it after
// this call.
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

// Frees the GL objects through the device that made them, so it has to run while that device is
// still usable and before s_BlitDevice is changed. Clearing s_BlitTexture makes the next blit ask
// for a fresh id instead of using one of the old device.
void ReleaseBlitProgram()
{
    if (s_BlitDevice != nullptr)
    {
        s_BlitProgram.Release(s_BlitDevice->Api());
        if (s_PixelTexture != 0)
            glDeleteTextures(1, &s_PixelTexture);
    }
    s_PixelTexture = 0;
    s_BlitDevice = nullptr;
    s_BlitProgramTried = false;
    s_BlitTexture = {};
}
} // namespace

// Describes a GL texture or a bare renderbuffer to the engine. Passing the earlier record as
// existing updates it in place, so pointers to it stay valid when the shell rebuilds its buffers.
// Without an OpenGL ES device it returns null and leaves existing as it was, so the caller should
// not overwrite its only pointer with the result unchecked.
RenderSurfaceBase* AppShellWrapGLESBuffer(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                          uint32_t renderbuffer, uint32_t glFormat, const DisplayBufferDesc& desc)
{
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceGLES* surface = existing != nullptr ? static_cast<RenderSurfaceGLES*>(existing) : new RenderSurfaceGLES();
    if (texture != 0)
    {
        // The record keeps its texture id when the GL name behind it changes, so whatever refers
        // to the id finds the new texture.
        if (surface->textureId == 0)
            surface->textureId = device->NextTextureId();
        device->AdoptOutsideTexture(surface->textureId, reinterpret_cast<void*>(uintptr_t{texture}), 2);
    }
    else if (surface->textureId != 0)
    {
        // The buffer changed from a texture to a renderbuffer: the id is dropped, or it would go
        // on naming the shell's old texture.
        device->DropTexture(surface->textureId);
        surface->textureId = 0;
    }
    FillDescription(*surface, color, desc);
    // With a maximum of 4, a request for 0 becomes 1 and one for 8 becomes 4. The inner max keeps
    // the upper bound at 1 or more when the caps report 0, since std::clamp requires low <= high.
    surface->samples = std::clamp(static_cast<int32_t>(desc.samples), 1,
                                  std::max(GetGraphicsCaps().gles.maxSamples, 1));
    surface->renderbuffer = renderbuffer;
    surface->glFormat = glFormat;
    // Only the packed depth-stencil format counts as having stencil; a depth-only format does not.
    surface->stencil = glFormat == GL_DEPTH24_STENCIL8;
    return surface;
}

// The Metal counterpart of AppShellWrapGLESBuffer. A new record comes from the device's
// MakeSurfaceHolder, not from new, and so goes back through FreeSurfaceHolder in
// AppShellDestroyBuffer. A null texture is accepted and leaves the format at 0.
RenderSurfaceBase* AppShellWrapMetalTexture(RenderSurfaceBase* existing, bool color, Mtl::TextureRef texture,
                                            const DisplayBufferDesc& desc)
{
    if (MetalDevice() == nullptr)
        return nullptr;
    RenderSurfaceMetal* surface = existing != nullptr ? static_cast<RenderSurfaceMetal*>(existing)
                                                      : static_cast<RenderSurfaceMetal*>(MetalDevice()->MakeSurfaceHolder(color));
    const TextureID id = MetalWrapShellTexture(surface, texture);
    const MetalSurfaceDescription description = {int32_t(desc.width), int32_t(desc.height), 1, int32_t(desc.samples),
                                                 desc.backBuffer ? 1 : 0};
    MetalInitSurfaceRecord(surface, color, id, description, 0);
    surface->dimension = 2;
    surface->format = texture != nullptr ? int32_t(texture->PixelFormat()) : 0;
    // Comes last because the move empties the local reference, which the format line above still
    // reads.
    surface->texture = std::move(texture);
    return surface;
}

// Adds the resolve texture to a wrapped color buffer. AppShellBlitToSystemBuffer reads from it in
// preference to the main texture, so a multisampled buffer is shown through its resolved image.
RenderSurfaceBase* AppShellWrapMetalColorBuffer(RenderSurfaceBase* existing, Mtl::TextureRef texture,
                                                Mtl::TextureRef resolve, const DisplayBufferDesc& desc)
{
    RenderSurfaceBase* surface = AppShellWrapMetalTexture(existing, true, std::move(texture), desc);
    if (surface != nullptr)
        static_cast<RenderSurfaceMetal*>(surface)->second = std::move(resolve);
    return surface;
}

// For a depth buffer the same second field holds the stencil texture, so its meaning depends on
// whether the record is color or depth.
RenderSurfaceBase* AppShellWrapMetalDepthBuffer(RenderSurfaceBase* existing, Mtl::TextureRef depth,
                                                Mtl::TextureRef stencil, const DisplayBufferDesc& desc)
{
    RenderSurfaceBase* surface = AppShellWrapMetalTexture(existing, false, std::move(depth), desc);
    if (surface != nullptr)
        static_cast<RenderSurfaceMetal*>(surface)->second = std::move(stencil);
    return surface;
}

void AppShellCommitMetalFrame()
{
    if (MetalDevice() == nullptr)
        return;
    // Taking the buffer hands it over, so a repeated call finds none and commits nothing unless
    // new work was recorded in between.
    if (Mtl::CommandBufferRef buffer = MetalTakeFrameCommandBuffer())
        buffer->Commit();
}

// Makes a surface that has a size but no storage behind it, or turns an existing one into such a
// surface. The sample count is 1 whatever the description says.
RenderSurfaceBase* AppShellMakePlaceholderBuffer(RenderSurfaceBase* existing, bool color,
                                                 const DisplayBufferDesc& desc)
{
    if (GfxDeviceMetal* metal = MetalDevice())
    {
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(existing);
        if (surface == nullptr)
            surface = static_cast<RenderSurfaceMetal*>(metal->MakeSurfaceHolder(color));
        else if (surface->textureId != 0)
            metal->DropTexture(surface->textureId);
        // Lets go of both texture references, so the shell's textures can be freed while the
        // record lives on.
        surface->texture.reset();
        surface->second.reset();
        const MetalSurfaceDescription description = {int32_t(desc.width), int32_t(desc.height), 1, 1,
                                                     desc.backBuffer ? 1 : 0};
        MetalInitSurfaceRecord(surface, color, 0, description, kSurfaceFlagNoStorage);
        return surface;
    }
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(existing);
    if (surface == nullptr)
        surface = new RenderSurfaceGLES();
    else
    {
        // The id is dropped before the record is overwritten with a fresh one, because the
        // overwrite would lose it.
        if (surface->textureId != 0)
            device->DropTexture(surface->textureId);
        *surface = RenderSurfaceGLES();
    }
    FillDescription(*surface, color, desc);
    surface->samples = 1;
    // Set after FillDescription, which clears the flags.
    surface->flags = kSurfaceFlagNoStorage;
    return surface;
}

// Frees the engine's record and leaves the native objects to the shell. Cameras may still point at
// the record, so AppShellReleaseCameraTargets belongs before this call.
void AppShellDestroyBuffer(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (GfxDeviceMetal* metal = MetalDevice())
    {
        // The shell keeps its textures; the device forgets the id naming them.
        if (surface->textureId != 0)
            metal->DropTexture(surface->textureId);
        metal->FreeSurfaceHolder(surface);
        return;
    }
    GfxDeviceGLES* device = GlesDevice();
    if (device != nullptr)
    {
        // The shell deletes its own GL objects; the device only forgets what points at them.
        if (surface->textureId != 0)
            device->DropTexture(surface->textureId);
        // The framebuffer cache is told while the record still exists; afterwards the pointer it
        // may hold would refer to freed memory.
        device->Framebuffers().ForgetOutsideSurface(surface);
    }
    delete static_cast<RenderSurfaceGLES*>(surface);
}

void AppShellBindBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceMetal* metal = MetalDevice())
        metal->SetRenderTargets(PairSetup(color, depth));
    else if (GfxDeviceGLES* device = GlesDevice())
        device->SetRenderTargets(PairSetup(color, depth));
}

// Tells the device which framebuffer name the shell already made for this pair. On Metal this does
// nothing.
void AppShellRegisterGLESFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = GlesDevice())
        device->Framebuffers().RegisterFramebuffer(PairSetup(color, depth), framebuffer);
}

// Makes the pair the engine's default targets, takes the screen size from the color surface and
// binds the pair. Both surfaces are required; with either one null nothing changes.
void AppShellSetDisplayBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceMetal* metal = MetalDevice())
    {
        if (color == nullptr || depth == nullptr)
            return;
        metal->ResetDefaultColorSurface(color);
        metal->ResetDefaultDepthSurface(depth);
        AppShellSetScreenSize(color->width, color->height);
        // Metal binds the device's own default holders, which the two resets above have just
        // updated, whereas OpenGL ES below binds the shell's records themselves.
        AppShellBindBuffers(metal->DefaultColorSurfaceHolder(), metal->DefaultDepthSurfaceHolder());
        return;
    }
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr || color == nullptr || depth == nullptr)
        return;
    FramebufferGLES& framebuffers = device->Framebuffers();
    const uint32_t framebuffer = framebuffers.FindOrCreateFramebuffer(PairSetup(color, depth));
    framebuffers.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(color),
                                    *static_cast<RenderSurfaceGLES*>(depth), framebuffer);
    AppShellSetScreenSize(color->width, color->height);
    AppShellBindBuffers(color, depth);
}

// Starts a display frame on the given pair. Metal does it in one call. On OpenGL ES the buffers
// are set before the frame starts, so the frame sees the new size and targets; a null surface
// skips the setting, but the frame is started all the same.
void AppShellSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (MetalDevice() != nullptr)
    {
        MetalStartDisplayFrame(color, depth);
        return;
    }
    if (GlesDevice() == nullptr)
        return;
    AppShellSetDisplayBuffers(color, depth);
    StartFrameOnDisplays();
}

// Returns to the default target each camera that renders into one of these surfaces, so no camera
// keeps a pointer to a record about to be destroyed.
void AppShellReleaseCameraTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Waits until the GPU has finished, since commands already issued may still use the buffers
    // the shell is going to delete. This happens even when both arguments are null.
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
        // Resolved by id at its turn: a camera that disappeared since the snapshot gives null and
        // is skipped.
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
            continue;
        // The null test keeps a missing argument from matching cameras whose own surface is null.
        // One match, color or depth, is enough to reset the camera.
        const bool colorMatch = color != nullptr && camera->GetColorSurface(0) == color;
        const bool depthMatch = depth != nullptr && camera->GetDepthSurface() == depth;
        if (colorMatch || depthMatch)
            camera->ResetTargetBuffers(0);
    }
}

const DisplayBlitTexture& AppShellBlitTexture() { return s_BlitTexture; }

// Points a blit texture at a native one and records its size. For 200 x 100 the texel size is
// 0.005 by 0.01, with the height negated to -0.01 on Metal; a size of 0 gives 0 instead of a
// division by zero. The id is requested on first use and kept, so later calls only change what it
// names. Without a matching device the size is set but the id is not touched.
void AppShellSetExternalTexture(DisplayBlitTexture& texture, int renderingApi, const ShellNativeTexture& native,
                                int width, int height)
{
    texture.width = width;
    texture.height = height;
    texture.texelWidth = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    const float texelHeight = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    texture.texelHeight = renderingApi == kRenderingApiMetal ? -texelHeight : texelHeight;
    if (renderingApi == kRenderingApiMetal)
    {
        if (GfxDeviceMetal* metal = MetalDevice())
        {
            if (texture.id == 0)
                texture.id = metal->NextTextureId();
            MetalRegisterTexture(texture.id, native.metal);
        }
    }
    else if (renderingApi == kRenderingApiOpenGLES2 || renderingApi == kRenderingApiOpenGLES3)
    {
        if (GfxDeviceGLES* device = GlesDevice())
        {
            if (texture.id == 0)
                texture.id = device->NextTextureId();
            device->AdoptOutsideTexture(texture.id, reinterpret_cast<void*>(uintptr_t{native.glName}), 2);
        }
    }
}

// Goes by the kind of the device, not by the API the shell selected, so a desktop OpenGL core
// device is accepted too. The bind goes through the device's Api rather than straight to GL.
bool AppShellBindGLFramebuffer(int target, uint32_t framebuffer)
{
    if (!HasGfxDevice())
        return false;
    GfxDevice& device = RealGfxDevice();
    const int kind = device.GetRendererKind();
    if (kind != kGfxRendererOpenGLES20 && kind != kGfxRendererOpenGLES3x && kind != kGfxRendererOpenGLCore)
        return false;
    return static_cast<GfxDeviceGLES&>(device).Api().BindFramebuffer(target, framebuffer);
}

namespace
{
// The blit resources (the program, the pixel texture) belong to one device: a new device releases
// the last one's and has its own released with it. The program itself is built by its first user.
void AdoptBlitDevice(GfxDeviceGLES* device)
{
    if (device == nullptr || s_BlitDevice == device)
        return;
    // Must run before the new device is stored, because the release uses s_BlitDevice to reach the
    // old one. The same function is then registered as a callback, so the resources also go when
    // this device does.
    ReleaseBlitProgram();
    s_BlitDevice = device;
    SetGlesBlitResourcesRelease(&ReleaseBlitProgram);
}
} // namespace

// Returns the shared program for the current device. The reference is valid even without a device
// or after a failed build, but the program is then not built.
GlesBlitProgram& GlesBlitResources()
{
    GfxDeviceGLES* device = GlesDevice();
    AdoptBlitDevice(device);
    // Built once per device: a build that failed is not tried again at every blit.
    if (device != nullptr && !s_BlitProgramTried)
    {
        s_BlitProgramTried = true;
        s_BlitProgram.Create(*device, 0);
    }
    return s_BlitProgram;
}

// Sets the shared blit state back to its starting values without calling Release or
// glDeleteTextures, unlike ReleaseBlitProgram. The next blit then adopts its device and builds
// everything anew.
void ShellClearBlitResources()
{
    s_MetalBlit = MetalFinalBlit();
    s_BlitProgram = GlesBlitProgram();
    s_BlitDevice = nullptr;
    s_BlitProgramTried = false;
    s_PixelTexture = 0;
    s_BlitTexture = {};
}

namespace
{
// Draws the GL texture over the whole destination (cleared to transparent black first).
void BlitGlTexture(GfxDeviceGLES& device, uint32_t glTexture, int32_t width, int32_t height,
                   RenderSurfaceBase* destinationColor, RenderSurfaceBase* destinationDepth)
{
    // Fetched before s_BlitTexture is filled in: adopting a new device resets s_BlitTexture, which
    // would wipe an id set earlier.
    GlesBlitProgram& program = GlesBlitResources();
    AppShellSetExternalTexture(s_BlitTexture, AppShellRenderingApi(), ShellNativeTexture{glTexture, nullptr}, width,
                               height);

    device.SetRenderTargets(PairSetup(destinationColor, destinationDepth));
    device.Framebuffers().ApplyPendingTargets();
    // The viewport covers the destination, not the source, so an image of another size is
    // stretched to fit.
    device.ApplyViewportRect(GfxRect{0, 0, destinationColor->width, destinationColor->height});
    const float clear[4] = {0, 0, 0, 0};
    device.ClearTarget(1, clear, 1.0f, 0);
    program.BlitFullscreen(device, s_BlitTexture.id);
}

// Whether the current context has framebuffer copies (OpenGL ES 3): asked of the context itself,
// since Mesa answers a device's ES 2 request with an ES 3.2 context.
bool ContextCopiesFramebuffers()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    constexpr const char kPrefix[] = "OpenGL ES ";
    // The prefix is 10 characters long, so index 10 is the first digit of the version: "OpenGL ES
    // 3.2" passes with '3' and "OpenGL ES 2.0" fails. Desktop GL strings fail on the prefix, and a
    // string that ends right after it has its terminator there.
    return version != nullptr && std::strncmp(version, kPrefix, sizeof(kPrefix) - 1) == 0 &&
           version[sizeof(kPrefix) - 1] >= '3' && version[sizeof(kPrefix) - 1] <= '9';
}

// The pixels of a texture of the destination's size over it, as BlitGlTexture draws them: the
// destination cleared, then a framebuffer copy, which the driver makes without a program (the
// blit program's first draw costs its build and the driver's shader compile, several ms of the
// start when the splash is its only user).
void CopyTextureOver(GfxDeviceGLES& device, uint32_t glTexture, int32_t width, int32_t height,
                     RenderSurfaceBase* destinationColor, RenderSurfaceBase* destinationDepth)
{
    device.SetRenderTargets(PairSetup(destinationColor, destinationDepth));
    // The copy below is a direct GL call that writes to whatever framebuffer is bound for drawing,
    // so the destination has to be really bound by then and not just requested.
    device.Framebuffers().ApplyPendingTargets();
    device.ApplyViewportRect(GfxRect{0, 0, destinationColor->width, destinationColor->height});
    const float clear[4] = {0, 0, 0, 0};
    device.ClearTarget(1, clear, 1.0f, 0);
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint reader = 0;
    glGenFramebuffers(1, &reader);
    // Only the read binding is changed; the destination stays bound for drawing.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture, 0);
    // Source and destination rectangles are the same, so pixels are copied one to one and nearest
    // filtering loses nothing.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &reader);
}
} // namespace

// Draws a rendered surface over the one to be presented. On Metal the depth argument is not used,
// since the target is set up with color only. A missing source or destination color makes the call
// do nothing on either API.
void AppShellBlitToSystemBuffer(RenderSurfaceBase* source, RenderSurfaceBase* destinationColor,
                                RenderSurfaceBase* destinationDepth)
{
    if (GfxDeviceMetal* metal = MetalDevice())
    {
        const RenderSurfaceMetal* from = static_cast<const RenderSurfaceMetal*>(source);
        if (from == nullptr || destinationColor == nullptr)
            return;
        Mtl::TextureRef texture = from->second != nullptr ? from->second : from->texture;
        if (texture == nullptr)
            return;
        AppShellSetExternalTexture(s_BlitTexture, kRenderingApiMetal, ShellNativeTexture{0, texture}, source->width,
                                   source->height);
        RenderTargetSetup setup = PairSetup(destinationColor, nullptr);
        MetalSetTargetsState(&setup);
        // Nothing is drawn when Prepare reports that the blit cannot be made for this destination.
        if (MetalFinalBlit::Prepare(s_MetalBlit, *metal, destinationColor))
            MetalFinalBlit::Draw(s_MetalBlit, *metal, s_BlitTexture.id);
        return;
    }
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr || source == nullptr || destinationColor == nullptr)
        return;
    // A source without a texture (a bare renderbuffer) has nothing to draw from: binding GL name 0
    // would draw black over the destination.
    const GlesTextureRecord* native = source->textureId != 0 ? device->TextureRecord(source->textureId, 2, false) : nullptr;
    if (native == nullptr || native->name == 0)
        return;
    BlitGlTexture(*device, native->name, source->width, source->height, destinationColor, destinationDepth);
}

// Shows an image from memory, such as a splash screen, on OpenGL ES only; on Metal it returns
// false. The pixels are uploaded to the shared texture, then copied or drawn onto the destination.
bool AppShellBlitPixels(const uint8_t* rgbaTopRowFirst, int width, int height, RenderSurfaceBase* destinationColor,
                        RenderSurfaceBase* destinationDepth)
{
    GfxDeviceGLES* device = GlesDevice();
    if (device == nullptr || rgbaTopRowFirst == nullptr || width <= 0 || height <= 0 || destinationColor == nullptr)
        return false;
    // The blit's v runs up from the bottom row: the texture takes the rows bottom first. The
    // device's idea of the bound texture is put back after the upload.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(row * height);
    // With 3 rows, row 0 of the copy takes source row 2, row 1 takes row 1 and row 2 takes row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(rgbaTopRowFirst + row * (height - 1 - y), row, flipped.data() + row * y);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    // One texture for every pixel blit of a device, made on first use and released with the blit
    // program (the device may still name it in its binding records after the draw). The program
    // is built only if the pixels are drawn through it: a framebuffer copy needs none.
    AdoptBlitDevice(device);
    if (s_PixelTexture == 0)
        glGenTextures(1, &s_PixelTexture);
    const GLuint texture = s_PixelTexture;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Allocates the storage anew on each call, so the one texture can serve images of different
    // sizes.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // The plain copy neither scales nor writes into a multisampled target, so it needs equal
    // sizes, a single-sampled destination and an ES 3 context. In other cases the shader blit does
    // the job, stretching where the sizes differ.
    if (width == destinationColor->width && height == destinationColor->height && destinationColor->samples <= 1 &&
        ContextCopiesFramebuffers())
        CopyTextureOver(*device, texture, width, height, destinationColor, destinationDepth);
    else
        BlitGlTexture(*device, texture, width, height, destinationColor, destinationDepth);
    return glGetError() == GL_NO_ERROR;
}

bool AppShellScreenshotPending() { return ScreenshotPending(); }
void AppShellCaptureScreenshot() { CapturePendingScreenshot(); }
