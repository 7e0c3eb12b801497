/*
 * Moves pixels between render targets: a multisampled colour surface is resolved into another
 * surface, the bound framebuffer's depth is blitted into a depth surface, and a rectangle of the
 * bound colour target is grabbed into a texture. The grab ties the rest together: it resolves
 * straight into the texture when the whole target is wanted and the formats allow it, otherwise it
 * works from the target or a temporary resolved copy. The format helpers then decide between a
 * blit, a read-back, a GL copy and a draw. Framebuffer bindings are state shared with the device,
 * so they are saved and put back around the work.
 */
#include "Runtime/Device/GLES/GlesTargetCopies.h"

#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureFormat.h"
#include "Services/Logging/Logging.h"

#include <GLES3/gl32.h>

#include <vector>

namespace
{
constexpr uint32_t kGlR16 = 0x822A, kGlBgra8 = 0x93A1, kGlBgra = 0x80E1, kGlSrgb = 0x8C40, kGlSrgbAlpha = 0x8C42,
                   kGlAlpha8 = 0x803C;

RenderSurfaceGLES* AsGles(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceGLES*>(surface); }

// The display: no texture, no renderbuffer, no format of its own.
bool IsDisplay(const RenderSurfaceBase* surface)
{
    const RenderSurfaceGLES* gles = static_cast<const RenderSurfaceGLES*>(surface);
    return gles->textureId == 0 && gles->renderbuffer == 0 && gles->glFormat == 0;
}

// True when the source cannot be read directly and has to pass through a resolved surface first.
// Without multisampled framebuffers there is nothing to resolve, and with multisampled render to
// texture GL resolves by itself.
bool NeedsResolveCopy(GfxDeviceGLES& device, RenderSurfaceBase* source, uint32_t destinationFormat)
{
    const GlesCaps& gles = GetGraphicsCaps().gles;
    if (!gles.hasMultisampleFramebuffer || gles.hasMultisampledRenderToTexture)
        return false;
    // A float and a non-float format also force a copy, even from a single-sampled source: RGBA16F
    // into RGBA8 returns true. A destination format of 0 skips this test.
    if (gles.hasFramebufferBlit && destinationFormat != 0 &&
        IsGlesFloatFormat(TargetGlFormat(source)) != IsGlesFloatFormat(destinationFormat))
        return true;
    if (IsDisplay(source))
    {
        // The display's sample count is asked of GL, which answers for the bound framebuffer, so
        // framebuffer 0 is bound just for the query.
        GlesApi& api = device.Api();
        const uint32_t previous = api.GetFramebufferBinding(0);
        api.BindFramebuffer(0, 0);
        const int32_t samples = api.GetInteger(GL_SAMPLES);
        api.BindFramebuffer(0, previous);
        return samples > 0;
    }
    return source->samples > 1;
}
} // namespace

// `color` receives the number of colour channels, 0 to 3, and `alpha` 0 or 1: RGB565 gives 3 and
// 0. An unknown format returns false and leaves both untouched, so callers initialise them.
bool GlesFormatChannels(uint32_t format, int* color, int* alpha)
{
    switch (format)
    {
    case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT24: case GL_DEPTH_COMPONENT32F: case GL_DEPTH24_STENCIL8:
    case GL_DEPTH32F_STENCIL8: case GL_DEPTH_STENCIL: case GL_DEPTH_COMPONENT:
        *color = 0, *alpha = 0; return true;
    case GL_ALPHA: case kGlAlpha8:
        *color = 0, *alpha = 1; return true;
    case GL_R8: case kGlR16: case GL_R16F: case GL_R32F: case GL_R32I: case GL_RED:
        *color = 1, *alpha = 0; return true;
    case GL_RG8: case GL_RG16F: case GL_RG32F: case GL_RG32I: case GL_RG:
        *color = 2, *alpha = 0; return true;
    case GL_RGB: case GL_RGB8: case GL_RGB565: case GL_SRGB8: case kGlSrgb: case GL_R11F_G11F_B10F: case GL_RGB16F:
    case GL_RGB32F:
        *color = 3, *alpha = 0; return true;
    case GL_RGBA: case GL_RGBA4: case GL_RGB5_A1: case GL_RGBA8: case GL_RGB10_A2: case GL_RGBA16F: case GL_RGBA32F:
    case GL_SRGB8_ALPHA8: case kGlSrgbAlpha: case kGlBgra8: case kGlBgra: case GL_RGBA32I:
        *color = 3, *alpha = 1; return true;
    default: return false;
    }
}

bool IsGlesFloatFormat(uint32_t format)
{
    switch (format)
    {
    case GL_R16F: case GL_R32F: case GL_RG16F: case GL_RG32F: case GL_RGBA32F: case GL_RGB32F: case GL_RGBA16F:
    case GL_R11F_G11F_B10F: return true;
    default: return false;
    }
}

bool IsGlesIntegerFormat(uint32_t format) { return format == GL_R32I || format == GL_RG32I || format == GL_RGBA32I; }

uint32_t TargetGlFormat(const RenderSurfaceBase* surface)
{
    const uint32_t format = static_cast<const RenderSurfaceGLES*>(surface)->glFormat;
    // A surface without a format of its own, such as the display, counts as RGBA8.
    return format != 0 ? format : GL_RGBA8;
}

// Copies the smaller width and height of the two surfaces, from the origin: 1024x512 into 512x512
// moves 512x512. When the device caps rule out a resolve it returns and the destination keeps its
// contents.
void ResolveSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceBase* destination, RenderSurfaceBase* source)
{
    const GlesCaps& gles = GetGraphicsCaps().gles;
    if (!gles.hasMultisampleFramebuffer || gles.hasMultisampledRenderToTexture)
        return;
    FramebufferGLES& framebuffers = device.Framebuffers();
    GlesApi& api = device.Api();
    const uint32_t from = framebuffers.FramebufferForColor(source);
    const uint32_t to = framebuffers.FramebufferForColor(destination);
    // The old contents are declared disposable before being overwritten, which can spare a tiled
    // GPU from loading them. The call acts on the bound framebuffer, hence the bind and restore
    // around it.
    if (destination->pendingLoadAction == 2 && gles.hasInvalidateFramebuffer)
    {
        const uint32_t previous = api.GetFramebufferBinding(0);
        api.BindFramebuffer(0, to);
        const GLenum attachment = GL_COLOR_ATTACHMENT0;
        GL_CALL(api, glInvalidateFramebuffer)(GL_FRAMEBUFFER, 1, &attachment);
        api.BindFramebuffer(0, previous);
    }
    // Read buffer code 3: the source's colour attachment 0.
    api.BlitFramebufferSimple(from, 3, to, std::min(source->width, destination->width),
                              std::min(source->height, destination->height), 0);
    api.BindFramebuffer(0, framebuffers.BoundName());
}

void ResolveDepthGLES(GfxDeviceGLES& device, RenderSurfaceBase* depth)
{
    if (!GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    FramebufferGLES& framebuffers = device.Framebuffers();
    GlesApi& api = device.Api();
    const uint32_t to = framebuffers.FramebufferForDepth(depth);
    api.BlitFramebufferSimple(framebuffers.BoundName(), 1, to, depth->width, depth->height, 1);
    framebuffers.BindSetup(2);
}

// Returns null for a null source or when the source can be read as it is. Otherwise the caller
// owns the copy and hands it to ReleaseResolveCopy.
RenderSurfaceBase* MakeResolveCopyGLES(GfxDeviceGLES& device, RenderSurfaceBase* source, uint32_t destinationFormat)
{
    if (source == nullptr || !NeedsResolveCopy(device, source, destinationFormat))
        return nullptr;
    // The copy takes the source's format, not the destination's, so converting is left to the
    // later step.
    const int format = IsDisplay(source) ? GetGraphicsCaps().gles.defaultRenderTextureFormat : source->format;
    const TextureID id = device.NextTextureId();
    RenderSurfaceBase* copy = device.MakeColorSurface(id, source->width, source->height, 1, 1, 2, format, 0);
    ResolveSurfaceGLES(device, copy, source);
    return copy;
}

void ReleaseResolveCopy(GfxDeviceGLES& device, RenderSurfaceBase* copy)
{
    if (copy == nullptr)
        return;
    // The id is read before the surface is released, and returned only afterwards so that it
    // cannot be reused while the surface still holds it.
    const TextureID id = copy->textureId;
    device.Framebuffers().ReleaseSurface(copy, true);
    device.ReturnTextureId(id);
}

void GrabTargetIntoTextureGLES(GfxDeviceGLES& device, RenderSurfaceBase* texture, int x, int y, int width, int height)
{
    FramebufferGLES& framebuffers = device.Framebuffers();
    GlesApi& api = device.Api();
    const GlesCaps& gles = GetGraphicsCaps().gles;
    RenderSurfaceGLES* destination = AsGles(texture);
    GlesTextureRecord* record = device.TextureRecord(destination->textureId, destination->dimension, false);
    RenderSurfaceBase* source = framebuffers.Bound().color[0];
    if (record == nullptr || record->name == 0 || source == nullptr)
        return;
    const uint32_t destinationFormat = TargetGlFormat(destination);
    // GL reads and copies take their pixels from the read framebuffer, so it is pointed at the
    // current draw framebuffer; both exits below restore it.
    const uint32_t previousRead = api.GetFramebufferBinding(1);
    api.BindFramebuffer(1, api.GetFramebufferBinding(0));

    int sourceColor = 0, sourceAlpha = 0, destinationColor = 0, destinationAlpha = 0;
    const bool knownSource = GlesFormatChannels(TargetGlFormat(source), &sourceColor, &sourceAlpha);
    const bool knownDestination = GlesFormatChannels(destinationFormat, &destinationColor, &destinationAlpha);
    RenderSurfaceBase* copy = nullptr;
    if (NeedsResolveCopy(device, source, destinationFormat))
    {
        // A resolve takes no offset, so going straight into the destination needs the full source
        // rectangle.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        // The source must have every channel the destination has: RGBA8 into RGB565 passes, RGB8
        // into RGBA8 fails on alpha and takes the copy.
        const bool covers = TargetGlFormat(source) == destinationFormat ||
                            (knownSource && knownDestination && sourceColor >= destinationColor &&
                             sourceAlpha >= destinationAlpha);
        if (whole && covers)
        {
            ResolveSurfaceGLES(device, destination, source);
            api.BindFramebuffer(1, previousRead);
            return;
        }
        copy = MakeResolveCopyGLES(device, source, destinationFormat);
        source = copy;
        api.BindFramebuffer(1, framebuffers.FramebufferForColor(copy));
    }

    const uint32_t sourceFormat = TargetGlFormat(source);
    api.BindTextureOnUnit(0, record->name, 2);
    // A source without a texture cannot be sampled, and integer textures need an integer sampler
    // in the shader, so both are copied by GL calls instead of drawn. A resolved display has a
    // texture and takes the drawing path.
    if (source->textureId == 0 || IsGlesIntegerFormat(sourceFormat))
    {
        const bool floats = IsGlesFloatFormat(sourceFormat) || IsGlesFloatFormat(destinationFormat);
        const bool integerMismatch = IsGlesIntegerFormat(sourceFormat) != IsGlesIntegerFormat(destinationFormat);
        // glCopyTexSubImage2D may drop channels but not add them. Unknown formats and those
        // without colour or alpha, such as depth, count as narrower too.
        const bool narrower = !knownSource || !knownDestination || sourceColor + sourceAlpha == 0 ||
                              destinationColor + destinationAlpha == 0 || sourceColor < destinationColor ||
                              sourceAlpha < destinationAlpha;
        if (sourceFormat != destinationFormat && (floats || integerMismatch || narrower))
        {
            if (gles.hasFramebufferBlit && !integerMismatch)
                api.BlitFramebuffer(api.GetFramebufferBinding(1), 1, framebuffers.FramebufferForColor(destination), 0,
                                    GfxRect{x, y, width, height}, GfxRect{0, 0, width, height}, 0);
            else if (destinationFormat == GL_RGBA8)
            {
                // Four tightly packed bytes per pixel, so 256x128 takes 131072. Alignment 1 keeps
                // GL from padding rows: at alignment 8 a row of 3 pixels would take 16 bytes
                // instead of 12.
                std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
                GL_CALL(api, glPixelStorei)(GL_PACK_ALIGNMENT, 1);
                GL_CALL(api, glReadPixels)(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                GL_CALL(api, glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
                GL_CALL(api, glTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                                              pixels.data());
            }
            else
                OLVEX_ERROR("Unsupported render texture format :%d", static_cast<int>(destinationFormat));
        }
        else
            GL_CALL(api, glCopyTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    }
    else
    {
        // A texture source is drawn: a copy between formats GL cannot copy between still converts.
        GlesBlitProgram& blit = device.CopyBlitProgram();
        api.BindFramebuffer(0, framebuffers.FramebufferForColor(destination));
        GL_CALL(api, glViewport)(0, 0, width, height);
        // An active scissor rectangle would clip the draw, so it is off for the blit and comes
        // back only if it was on.
        const bool scissor = device.IsScissorRectOn();
        if (scissor)
            api.Disable(kGlesCapScissorTest);
        // Offset, then scale, as fractions of the source: x 64 and width 128 in a source 256 wide
        // give 0.25 and 0.5.
        const float uv[4] = {static_cast<float>(x) / static_cast<float>(source->width),
                             static_cast<float>(y) / static_cast<float>(source->height),
                             static_cast<float>(width) / static_cast<float>(source->width),
                             static_cast<float>(height) / static_cast<float>(source->height)};
        blit.Blit(device, source->textureId, uv);
        if (scissor)
            api.Enable(kGlesCapScissorTest);
        framebuffers.RestoreBinding();
    }
    api.BindFramebuffer(1, previousRead);
    // Released last, since the copy may be the source of the steps above; null when none was made.
    ReleaseResolveCopy(device, copy);
}
