/*
 * Builds, tears down and presents the GL ES buffers of one display surface. The engine draws into
 * the MSAA framebuffer if there is one, else into the off-screen target texture, else straight
 * into the system framebuffer; PreparePresentGLES brings the frame to the system buffer and
 * PresentFrameGLES hands that to the platform. Creation runs in the order system, target, depth,
 * engine buffers, as each step reads names, formats or sample counts left by earlier ones.
 * InitRenderingGLES has to fill the shared capabilities before that. Surface functions switch to
 * the surface's context and restore the caller's on return.
 */
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"

#include "Classes/Olvex/Display/RenderPluginDelegate.h"

#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Services/Logging/Logging.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <cassert>

namespace
{
// Decides multisampling, the depth format and discards, so a change after surfaces exist would
// disagree with how they were built.
GlesSurfaceCaps s_Caps;
// Null until set; PreparePresentGLES then falls back to the surface's own context.
void* s_MainScreenContext = nullptr;

typedef void (*StorageMultisampleFn)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
typedef void (*DiscardFn)(GLenum, GLsizei, const GLenum*);
typedef void (*ResolveFn)();

// A non-null address does not prove that the extension is supported, so callers rely on the s_Caps
// flags first and test the pointer as well.
template <typename Fn>
Fn Extension(const char* name)
{
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

// Asks the surface's context rather than the selected API, since entry points must match the
// context they are called in.
bool IsEs3(const OlvexDisplaySurfaceGLES* surface) { return GlesPlatformContextApi(surface->eaglContext) >= 3; }

GfxDeviceGLES* Device()
{
    // The cast is unchecked: call this only while the engine's device is the GL ES one. Null means
    // that no device exists yet.
    return HasGfxDevice() ? static_cast<GfxDeviceGLES*>(&RealGfxDevice()) : nullptr;
}

// The device caches framebuffer bindings of its own context; other contexts bind directly.
void BindFramebuffer(int kind, GLuint name)
{
    if (Device() != nullptr && ShellGetCurrentContext() == GlesPlatformMainContext())
        AppShellBindGLFramebuffer(kind, name);
    else
        glBindFramebuffer(kind == 0 ? GL_FRAMEBUFFER : GL_READ_FRAMEBUFFER, name);
    // Covers both branches above. The place reported is this helper, not its caller.
    ReportGLESError(__FILE__, __LINE__);
}

// Multisampled storage of the bound renderbuffer: core on ES 3, the extension on ES 2.
void StorageMultisample(const OlvexDisplaySurfaceGLES* surface, GLenum format)
{
    // Colour and depth storage both come through here with the same size and sample count, because
    // a framebuffer whose attachments differ in samples is incomplete.
    if (IsEs3(surface))
        GLES_CHK(glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->sampleCount, format, surface->renderWidth,
                                                  surface->renderHeight));
    else if (StorageMultisampleFn apple = Extension<StorageMultisampleFn>("glRenderbufferStorageMultisampleAPPLE"))
        GLES_CHK(apple(GL_RENDERBUFFER, surface->sampleCount, format, surface->renderWidth, surface->renderHeight));
}

// Tells the driver that the attachments' contents are no longer needed, which can spare it writing
// them back to memory. Their pixels are undefined afterwards, so call it only once they have been
// used. On ES 2 without the extension nothing happens and the contents simply stay.
void Discard(const OlvexDisplaySurfaceGLES* surface, GLenum target, GLsizei count, const GLenum* attachments)
{
    if (IsEs3(surface))
        GLES_CHK(glInvalidateFramebuffer(target, count, attachments));
    else if (s_Caps.discardFramebufferSupported)
        if (DiscardFn discard = Extension<DiscardFn>("glDiscardFramebufferEXT"))
            GLES_CHK(discard(target, count, attachments));
}

// Takes the surface's field by reference and zeroes it, so a second call does nothing and the
// tests against 0 elsewhere keep telling whether the object exists.
void DeleteFramebuffer(uint32_t& name)
{
    if (name == 0)
        return;
    GLES_CHK(glDeleteFramebuffers(1, &name));
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name == 0)
        return;
    GLES_CHK(glDeleteRenderbuffers(1, &name));
    name = 0;
}

// The frame's framebuffer: where the engine renders.
uint32_t FrameFramebuffer(const OlvexDisplaySurfaceGLES* surface)
{
    // MSAA comes first because a target framebuffer beside it is only where the samples are
    // resolved to. CreateEngineBuffersGLES picks its colour buffer in the same order; the two must
    // stay in step.
    return surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
           : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                             : surface->systemFramebuffer;
}

DisplayBufferDesc TargetDesc(const OlvexDisplaySurfaceGLES* surface)
{
    // A sampleCount of 0, as left by the MSAA fallback, is described to the engine as 1 sample; 4
    // stays 4.
    return DisplayBufferDesc{surface->renderWidth, surface->renderHeight, 1,
                             static_cast<uint32_t>(std::max(surface->sampleCount, 1)), true};
}

DisplayBufferDesc SystemDesc(const OlvexDisplaySurfaceGLES* surface)
{
    return DisplayBufferDesc{surface->systemWidth, surface->systemHeight, 1, 1, true};
}

void ClearField(RenderSurfaceBase*& field)
{
    // The field is nulled because CreateEngineBuffersGLES passes it back in as the previous
    // buffer, and a dangling pointer there would be taken for a live one.
    AppShellDestroyBuffer(field);
    field = nullptr;
}
} // namespace

GlesSurfaceCaps& ShellGlesSurfaceCaps() { return s_Caps; }

bool ShellHasGLESExtension(const char* name)
{
    GfxDeviceGLES* device = Device();
    // False as well when there is no device yet.
    return device != nullptr && device->Api().HasExtension(name);
}

void* MainScreenContextGLES() { return s_MainScreenContext; }
void SetMainScreenContextGLES(void* context) { s_MainScreenContext = context; }

void ReportGLESError(const char* file, int line)
{
    // glGetError also clears the flag it returns. The error may stem from an earlier call that was
    // not checked, so the reported line is the latest place it can have arisen.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        ConsolePrintf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

void InitRenderingGLES()
{
    const int api = AppShellRenderingApi();
    assert((api == kRenderingApiOpenGLES2 || api == kRenderingApiOpenGLES3) &&
           "api == apiOpenGLES2 || api == apiOpenGLES3");
    // All three features are core in ES 3, so no extension is looked up. The ES 2 path below asks
    // the device, which must already exist, or every capability comes out false.
    if (api == kRenderingApiOpenGLES3)
    {
        s_Caps = GlesSurfaceCaps{true, true, true};
        return;
    }
    s_Caps.discardFramebufferSupported = ShellHasGLESExtension("GL_EXT_discard_framebuffer");
    s_Caps.multisampleSupported = ShellHasGLESExtension("GL_APPLE_framebuffer_multisample");
    s_Caps.packedDepthStencilSupported = ShellHasGLESExtension("GL_OES_packed_depth_stencil");
}

void CreateSystemSurfaceGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    // Makes the function usable for re-creation without leaking the old names. It can also delete
    // the depth renderbuffer, so the depth surface has to be created again after this.
    DestroySystemSurfaceGLES(surface);
    if (surface->eaglLayer != nullptr)
        surface->eaglLayer->opaque = true;
    // Also read by the MSAA storage and by the engine's buffer wrappers, which is one reason the
    // system surface is created first.
    surface->colorFormat = GL_RGBA8_OES;
    GLES_CHK(glGenRenderbuffers(1, &surface->systemColorRenderbuffer));
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
    // The layer gives storage to whichever renderbuffer is bound, so the bind above must come
    // first.
    ShellAttachRenderbufferStorage(surface->eaglContext, surface->eaglLayer);
    GLES_CHK(glGenFramebuffers(1, &surface->systemFramebuffer));
    BindFramebuffer(0, surface->systemFramebuffer);
    GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       surface->systemColorRenderbuffer));
}

void DestroySystemSurfaceGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    BindFramebuffer(0, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        // Detaching acts on the bound renderbuffer, so it is bound once more, and its layer
        // storage is released while the name still exists.
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
        ShellDetachRenderbufferStorage(surface->eaglContext);
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
        DeleteRenderbuffer(surface->systemColorRenderbuffer);
    }
    // Without a target or MSAA framebuffer the depth buffer hangs on the system framebuffer.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        DeleteRenderbuffer(surface->depthRenderbuffer);
    DeleteFramebuffer(surface->systemFramebuffer);
}

void CreateTargetSurfaceGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    DestroyTargetSurfaceGLES(surface);
    // Rendering at 1280x720 for a 1920x1080 system buffer needs a target. With equal sizes and no
    // CoreVideo request, targetFramebuffer and targetTexture stay 0 and the frame needs no extra
    // blit.
    if (surface->renderWidth != surface->systemWidth || surface->renderHeight != surface->systemHeight ||
        surface->useCoreVideoCache)
    {
        // No CoreVideo texture cache exists here: the target is always a texture of our own.
        GLES_CHK(glGenTextures(1, &surface->targetTexture));
        // The texture binding is put back at the end of the block, so that code which set it
        // earlier in this context still finds its own texture bound.
        GLint previous = 0;
        GLES_CHK(glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, surface->targetTexture));
        // The texture has only level 0. The default minifying filter expects mipmaps and would
        // leave it incomplete for sampling, so a filter without them is set.
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLES_CHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->renderWidth, surface->renderHeight, 0, GL_RGBA,
                              GL_UNSIGNED_BYTE, nullptr));
        GLES_CHK(glGenFramebuffers(1, &surface->targetFramebuffer));
        BindFramebuffer(0, surface->targetFramebuffer);
        GLES_CHK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetTexture, 0));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)));
    }
    if (s_Caps.multisampleSupported && surface->sampleCount > 1)
    {
        GLES_CHK(glGenRenderbuffers(1, &surface->msaaColorRenderbuffer));
        GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer));
        GLES_CHK(glGenFramebuffers(1, &surface->msaaFramebuffer));
        BindFramebuffer(0, surface->msaaFramebuffer);
        StorageMultisample(surface, surface->colorFormat);
        GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                           surface->msaaColorRenderbuffer));
        // Drivers may refuse a sample count or format, which shows only in this check. The display
        // then goes on without MSAA instead of failing.
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            ConsolePrintf("Multisampled display buffer incomplete (0x%04X): rendering without MSAA\n", status);
            // Unbound through the helper before deletion, so the device's cached binding does not
            // keep a deleted name.
            BindFramebuffer(0, 0);
            DeleteFramebuffer(surface->msaaFramebuffer);
            DeleteRenderbuffer(surface->msaaColorRenderbuffer);
            // CreateDepthSurfaceGLES reads this next: 0 makes it choose single-sampled storage,
            // matching the target or system framebuffer that the frame now falls back to.
            surface->sampleCount = 0;
        }
    }
}

void DestroyTargetSurfaceGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    if (surface->targetTexture != 0)
    {
        GLES_CHK(glDeleteTextures(1, &surface->targetTexture));
        surface->targetTexture = 0;
    }
    // Both bindings are reset before the framebuffers go, again to keep the device's cache from
    // naming deleted objects.
    BindFramebuffer(0, 0);
    BindFramebuffer(1, 0);
    surface->coreVideoTexture = surface->coreVideoPixelBuffer = surface->coreVideoCache = nullptr;
    DeleteFramebuffer(surface->targetFramebuffer);
    DeleteRenderbuffer(surface->msaaColorRenderbuffer);
    DeleteFramebuffer(surface->msaaFramebuffer);
}

void CreateDepthSurfaceGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    DestroyDepthSurfaceGLES(surface);
    // The old depth buffer is already gone here, so depthRenderbuffer is 0 and
    // CreateEngineBuffersGLES uses a placeholder in its place.
    if (surface->noDepthStencil)
        return;
    // Without packed depth-stencil support the surface gets depth only, and no stencil is attached
    // below.
    surface->depthFormat = s_Caps.packedDepthStencilSupported ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT24_OES;
    GLES_CHK(glGenRenderbuffers(1, &surface->depthRenderbuffer));
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer));
    // Depth must have as many samples as the colour buffer it is paired with, so this follows the
    // same condition that decides on MSAA in CreateTargetSurfaceGLES.
    if (!s_Caps.multisampleSupported || surface->sampleCount <= 1)
        GLES_CHK(glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, surface->renderWidth,
                                       surface->renderHeight));
    else
        StorageMultisample(surface, surface->depthFormat);
    // The attachment goes to the framebuffer chosen now, so system and target surfaces must
    // already be in their final form.
    BindFramebuffer(0, FrameFramebuffer(surface));
    GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer));
    if (s_Caps.packedDepthStencilSupported)
        GLES_CHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                           surface->depthRenderbuffer));
}

void DestroyDepthSurfaceGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    DeleteRenderbuffer(surface->depthRenderbuffer);
}

void CreateEngineBuffersGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    const DisplayBufferDesc target = TargetDesc(surface);
    const DisplayBufferDesc system = SystemDesc(surface);
    // Just one of the two is set below: a texture when the engine draws straight into the target,
    // a renderbuffer otherwise. The other stays 0 for absent.
    uint32_t colorTexture = 0, colorRenderbuffer = 0;
    if (surface->msaaFramebuffer != 0)
        colorRenderbuffer = surface->msaaColorRenderbuffer;
    else if (surface->targetFramebuffer != 0)
        colorTexture = surface->targetTexture;
    else
        colorRenderbuffer = surface->systemColorRenderbuffer;
    surface->engineColorBuffer = AppShellWrapGLESBuffer(surface->engineColorBuffer, true, colorTexture,
                                                        colorRenderbuffer, surface->colorFormat, target);
    surface->engineDepthBuffer =
        surface->depthRenderbuffer != 0
            ? AppShellWrapGLESBuffer(surface->engineDepthBuffer, false, 0, surface->depthRenderbuffer,
                                     surface->depthFormat, target)
            : AppShellMakePlaceholderBuffer(surface->engineDepthBuffer, false, target);
    // Ties the wrapped pair to the existing framebuffer object, the one their GL objects were
    // attached to.
    AppShellRegisterGLESFramebuffer(surface->engineColorBuffer, surface->engineDepthBuffer, FrameFramebuffer(surface));

    // Off-screen, the presented buffer is distinct from the engine's and gets wrappers of its own.
    // Its depth is a placeholder, because the real depth buffer hangs on the frame's framebuffer.
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        surface->systemColorBuffer = AppShellWrapGLESBuffer(surface->systemColorBuffer, true, 0,
                                                            surface->systemColorRenderbuffer, surface->colorFormat,
                                                            system);
        surface->systemDepthBuffer = AppShellMakePlaceholderBuffer(surface->systemDepthBuffer, false, system);
        AppShellRegisterGLESFramebuffer(surface->systemColorBuffer, surface->systemDepthBuffer,
                                        surface->systemFramebuffer);
        // Needed only with both framebuffers. With a target alone the engine's colour buffer
        // already is the texture, and with MSAA alone there is no texture to blit from.
        if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
            surface->resolvedColorBuffer = AppShellWrapGLESBuffer(surface->resolvedColorBuffer, true,
                                                                  surface->targetTexture, 0, surface->colorFormat, target);
        else
            ClearField(surface->resolvedColorBuffer);
    }
    else
    {
        // Drops wrappers left from an earlier off-screen setup, since the engine now draws into
        // the presented buffer itself.
        ClearField(surface->systemColorBuffer);
        ClearField(surface->systemDepthBuffer);
        ClearField(surface->resolvedColorBuffer);
    }
}

void DestroyEngineBuffersGLES(OlvexDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface->eaglContext);
    ClearField(surface->engineColorBuffer);
    ClearField(surface->systemColorBuffer);
    ClearField(surface->engineDepthBuffer);
    ClearField(surface->systemDepthBuffer);
    ClearField(surface->resolvedColorBuffer);
}

// Runs the end of a frame in a fixed order: resolve, screenshot, plug-in, blit, discard. At
// 1280x720 with 4 samples on a 1920x1080 display, the multisampled image is meant for the target
// texture at its own size, and the later blit scales it up. With equal sizes there is no texture
// and that blit is skipped.
void PreparePresentGLES(OlvexDisplaySurfaceGLES* surface)
{
    static const GLenum kDepthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    static const GLenum kAll[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    {
        GLContextScope scope(surface->eaglContext);
        if (s_Caps.multisampleSupported && surface->sampleCount >= 2 && surface->msaaFramebuffer != 0)
        {
            const uint32_t destination =
                surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer;
            BindFramebuffer(1, surface->msaaFramebuffer);
            BindFramebuffer(0, destination);
            Discard(surface, GL_READ_FRAMEBUFFER, 2, kDepthStencil);
            // Both rectangles have the same size because ES 3 does not allow a multisample resolve
            // to scale; any scaling is left to the later blit.
            if (IsEs3(surface))
                GLES_CHK(glBlitFramebuffer(0, 0, surface->renderWidth, surface->renderHeight, 0, 0, surface->renderWidth,
                                           surface->renderHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST));
            else if (ResolveFn resolve = Extension<ResolveFn>("glResolveMultisampleFramebufferAPPLE"))
                GLES_CHK(resolve());
        }
        // Has to come before the discards at the end, after which the target's pixels are
        // undefined.
        if (surface->screenshotAllowed && AppShellScreenshotPending())
        {
            BindFramebuffer(1, surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
            AppShellCaptureScreenshot();
        }
    }
    // A plug-in sees the resolved frame before it is blitted to the presented buffer.
    ShellRenderDelegateFrameResolved();
    if (surface->targetTexture != 0)
    {
        GLContextScope scope(MainScreenContextGLES() != nullptr ? MainScreenContextGLES() : surface->eaglContext);
        // Holds when CreateEngineBuffersGLES ran after the target was created, since it makes both
        // system buffers whenever a target framebuffer exists.
        assert(surface->systemColorBuffer != nullptr && surface->systemDepthBuffer != nullptr &&
               "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        AppShellBlitToSystemBuffer(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer
                                                                           : surface->engineColorBuffer,
                                   surface->systemColorBuffer, surface->systemDepthBuffer);
    }
    if (s_Caps.discardFramebufferSupported)
    {
        GLContextScope scope(surface->eaglContext);
        if (surface->msaaFramebuffer != 0)
            Discard(surface, GL_READ_FRAMEBUFFER, 3, kAll);
        if (surface->targetFramebuffer != 0)
        {
            BindFramebuffer(0, surface->targetFramebuffer);
            Discard(surface, GL_FRAMEBUFFER, 3, kAll);
        }
        // Only depth and stencil are given up here: the system colour buffer holds the image about
        // to be presented.
        BindFramebuffer(0, surface->systemFramebuffer);
        Discard(surface, GL_FRAMEBUFFER, 2, kDepthStencil);
    }
}

void PresentFrameGLES(OlvexDisplaySurfaceGLES* surface)
{
    // A surface without a context, or whose system surface was destroyed, has nothing to show and
    // is passed over quietly.
    if (surface->eaglContext == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    GLContextScope scope(surface->eaglContext);
    GLES_CHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
    GlesPlatformPresentRenderbuffer(surface->eaglContext, surface->systemColorRenderbuffer);
}
