/*
 * Gives a texture the device surfaces that let it be drawn into and then sampled, and makes such
 * textures the current target. The setters edit a description that is frozen while surfaces exist;
 * Create checks it against the device's abilities, adjusts it where it can and builds the
 * surfaces, and Release gives them back. MakeCurrentTarget creates on demand and goes through
 * SetRenderTargets, which resolves outgoing multisampled textures, switches the device and sets
 * the viewport. A list threaded through the loaded textures lets ReleaseAll reach them.
 */
#include "Runtime/Rendering/Textures/RenderTexture.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <algorithm>
#include <cmath>

// Sections: [hooks and list] [setters] [creation and release] [binding]

namespace
{
// All null until filled in from outside, so each call made through it here tests its pointer
// first.
RenderTargetHooks s_Hooks = {};
// Head of a doubly linked list whose links live in the textures themselves, so linking and
// unlinking allocate nothing.
RenderTexture* s_ListHead = nullptr;
size_t s_ListCount = 0;

bool IsDepthOnlyFormat(int format) { return format == kRTFormatDepth || format == kRTFormatShadowMap; }

// Bytes per pixel by render-texture format.
constexpr int kBytesPerPixel[kRenderTextureFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8,
                                                           16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};

int FullMipCount(int width, int height) { return CalcMipCount(std::max(width, 1), std::max(height, 1), 1); }

// The hook runs while the surface still exists, so that whoever holds the pointer can let go of
// it. Taking the pointer by reference lets the owner's member be nulled, which makes a second call
// do nothing.
void ForgetAndDrop(GfxDevice& device, RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    if (s_Hooks.releasingRenderSurface != nullptr)
        s_Hooks.releasingRenderSurface(surface);
    device.DropRenderSurface(surface);
    surface = nullptr;
}
} // namespace

RenderTargetHooks& GetRenderTargetHooks() { return s_Hooks; }

size_t RenderTextureListCount() { return s_ListCount; }

// Looks at slot 0 alone; a texture bound only as a later colour target is not reported.
RenderTexture* ActiveRenderSurfaceTexture()
{
    if (!HasGfxDevice())
        return nullptr;
    return static_cast<RenderTexture*>(CurrentGfxDevice().ActiveRenderTexture(0));
}

// ------------------------------------------------------------------ [hooks and list]

RenderTexture::RenderTexture(int memoryLabel, ObjectCreationMode mode) : Texture(memoryLabel, mode)
{
    m_TextureSettings.m_WrapMode = 1;
    // A second id, beside the texture's own, under which the depth buffer can be sampled. It is
    // reserved now and used only if Create finds depth sampling possible; without a device it is
    // 0.
    m_DepthTextureId = HasGfxDevice() ? RealGfxDevice().NextTextureId() : 0;
}

RenderTexture::~RenderTexture()
{
    // Surfaces normally went with ReleaseOnMainThread; a texture deleted without it still
    // gives them back.
    if (HasGfxDevice())
    {
        // Surfaces go before the depth id is returned, since the depth surface may be using that
        // id.
        ReleaseSurfaces();
        CurrentGfxDevice().ReturnTextureId(m_DepthTextureId);
    }
    UnlinkFromList();
}

OLVEX_IMPLEMENT_SERIALIZE(RenderTexture)

void RenderTexture::LinkIntoList()
{
    // A texture that awakes twice is moved to the head and not inserted again, so the links stay
    // sound and the count does not grow.
    UnlinkFromList();
    m_ListNext = s_ListHead;
    m_ListPrevious = nullptr;
    if (s_ListHead != nullptr)
        s_ListHead->m_ListPrevious = this;
    s_ListHead = this;
    m_Listed = true;
    ++s_ListCount;
}

void RenderTexture::UnlinkFromList()
{
    // The flag is needed because a list's only entry has two null links, just like a texture that
    // is in no list.
    if (!m_Listed)
        return;
    // No previous entry means this one is the head, so the head moves on to the next.
    if (m_ListPrevious != nullptr)
        m_ListPrevious->m_ListNext = m_ListNext;
    else
        s_ListHead = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrevious = m_ListPrevious;
    m_ListPrevious = m_ListNext = nullptr;
    m_Listed = false;
    --s_ListCount;
}

void RenderTexture::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings.Reset();
    // Reset has just replaced the wrap mode, so the constructor's value is set again.
    m_TextureSettings.m_WrapMode = 1;
}

// Loaded values bypass the setters, so their ranges are enforced here. The order matters: the
// cube's height is settled before the power-of-two test, so a 256 x 100 cube becomes 256 x 256 and
// does not count as an odd size.
void RenderTexture::AwakeAfterLoad(int awakeMode)
{
    Texture::AwakeAfterLoad(awakeMode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthOnlyFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    const bool npot = !IsPow2(m_Width) || !IsPow2(m_Height);
    // Wrap mode 0 is replaced only for sizes that are not powers of two, while depth formats lose
    // any other mode as well.
    if ((npot && m_TextureSettings.m_WrapMode == 0) || IsDepthOnlyFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    LinkIntoList();
    UpdateMipInfo(m_MipMap);
}

namespace
{
// Worked example: 256 x 256 at 4 bytes is 262144; six cube faces make 1572864; mips add a third,
// 524288, for 2097152. The third is the sum of 1/4 + 1/16 + ... over the smaller levels.
int64_t ColorBytesOf(int width, int height, int volumeDepth, int colorFormat, int dimension, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Here the contents live in the depth surface and the colour surface gets no storage, so
    // colour counts as nothing.
    if ((colorFormat == kRTFormatDepth && caps.gles.hasDepthTextures) ||
        (colorFormat == kRTFormatShadowMap && caps.gles.hasShadowSamplers))
        return 0;
    // Keeps the table index in range for a format value that was loaded and never checked.
    const int format = std::clamp(colorFormat, 0, kRenderTextureFormatCount - 1);
    int64_t bytes = int64_t(kBytesPerPixel[format]) * width * height;
    if (dimension == kTexDimCube)
        bytes *= 6;
    else if (dimension == kTexDim3D)
        bytes *= volumeDepth;
    if (mipMap && caps.hasRenderTextureMips)
        bytes += bytes / 3;
    return bytes;
}

int64_t DepthBytesOf(int width, int height, int depthFormat)
{
    static constexpr int kDepthBytes[3] = {0, 2, 4};
    return int64_t(width) * height * kDepthBytes[std::clamp(depthFormat, 0, 2)];
}
} // namespace

int RenderTexture::ColorBytes() const
{
    // The sum is made in 64 bits and capped, so a huge texture reports INT32_MAX instead of
    // wrapping negative.
    return static_cast<int>(
        std::min<int64_t>(ColorBytesOf(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_Dimension, m_MipMap), INT32_MAX));
}

// Works from plain values, without a texture. It leaves out mips and counts a volume as a single
// slice, so it can come out lower than GetReportedMemorySize.
int64_t RenderTexture::EstimateMemorySize(int width, int height, int depthFormat, int colorFormat, int samples,
                                          int dimension)
{
    return int64_t(std::max(samples, 1)) *
           (ColorBytesOf(width, height, 1, colorFormat, dimension, false) + DepthBytesOf(width, height, depthFormat));
}

int RenderTexture::GetReportedMemorySize() const
{
    const int64_t depth = DepthBytesOf(m_Width, m_Height, m_DepthFormat);
    // For 1024 x 1024 with 4-byte colour, 4-byte depth and 4 samples: (4194304 + 4194304) * 4 =
    // 33554432.
    return static_cast<int>(std::min<int64_t>(int64_t(m_AntiAliasing) * (ColorBytes() + depth), INT32_MAX));
}

// Run after each change of size or mip mode to keep the texel size and mip count in step with
// them. A zero side keeps the old texel size, avoiding a division by zero, and leaves one mip.
void RenderTexture::UpdateMipInfo(bool mipMapped)
{
    m_MipCount = 1;
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
        if (mipMapped)
            m_MipCount = FullMipCount(m_Width, m_Height);
    }
}

// ------------------------------------------------------------------ [setters]

bool RenderTexture::RefuseWhenCreated(const char* property) const
{
    // True means the caller must return without storing anything; the error is already logged.
    if (!IsCreated())
        return false;
    OLVEX_ERROR_OBJECT(GetInstanceID(), "Setting %s of already created render texture is not supported!", property);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("width"))
        return;
    m_Width = width;
    UpdateMipInfo(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("height"))
        return;
    m_Height = height;
    UpdateMipInfo(m_MipMap);
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // The value is checked before the created state, so a bad count is reported as such even on a
    // created texture.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    if (RefuseWhenCreated("anti-aliasing"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > 2)
    {
        OLVEX_ERROR("Invalid DepthBufferFormat!");
        return;
    }
    if (RefuseWhenCreated("depth format"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    // The default is turned into the device's concrete format before the range test; with no
    // device it goes on unresolved.
    if (format == kRTFormatDefault && HasGfxDevice())
        format = CurrentGfxDevice().DefaultColorFormat();
    if (format < 0 || format >= kRenderTextureFormatCount)
    {
        OLVEX_ERROR("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("color format"))
        return;
    m_ColorFormat = format;
    if (IsDepthOnlyFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetMipMap(bool on)
{
    if (RefuseWhenCreated("mipmap mode"))
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // What is stored is what the hardware can do, not what was asked. The cube and volume limits
    // look at the current dimension, so set the dimension first: SetDimension does not revisit
    // this flag.
    bool stored = on && caps.hasRenderTextureMips;
    if (m_Dimension == kTexDimCube && caps.refusesCubeRenderTextureMips)
        stored = false;
    if (m_Dimension == kTexDim3D && caps.refusesVolumeRenderTextureMips)
        stored = false;
    m_MipMap = stored;
    UpdateMipInfo(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool on)
{
    // Mips together with a depth buffer need automatic generation, so a request to turn it off is
    // overruled with a warning. The test reads the current mip and depth settings, so changing
    // those later does not repeat it.
    if (m_MipMap && m_DepthFormat != 0 && !on)
    {
        OLVEX_WARNING_OBJECT(GetInstanceID(), "Mipmapped RenderTextures with manual mip generation can't have depth buffer");
        on = true;
    }
    if (RefuseWhenCreated("mipmap generation"))
        return;
    m_GenerateMips = on;
}

void RenderTexture::SetSRGB(bool on)
{
    if (RefuseWhenCreated("sRGB mode"))
        return;
    const int hdr = HasGfxDevice() ? CurrentGfxDevice().DefaultHDRFormat() : kRTFormatARGBHalf;
    // Kept only in colour space 1 and for formats other than the HDR one. The colour format should
    // be set before this, as SetColorFormat leaves the flag alone.
    m_SRGB = on && CurrentColorSpace() == 1 && m_ColorFormat != hdr;
}

void RenderTexture::SetDimension(int dimension)
{
    if (RefuseWhenCreated("dimension"))
        return;
    m_Dimension = dimension;
}

// ------------------------------------------------------------------ [creation and release]

bool RenderTexture::CanCreate() { return GetGraphicsCaps().gles.hasRenderTextures && BuildHasRenderTextures(); }

// True if the surfaces exist on return, including when they already did. The checks run from the
// cheapest to the most specific, and may change the texture itself: a size too large can be halved
// and a missing depth format filled in, so callers should read those back afterwards.
bool RenderTexture::Create()
{
    if (!CanCreate())
        return false;
    if (IsCreated())
        return true;
    // Anything still held is dropped first, because the assignments below would overwrite the
    // pointers and lose the surfaces.
    ReleaseSurfaces();

    const int id = GetInstanceID();
    // The caps outlive the device they describe (its shutdown leaves them).
    if (!HasGfxDevice())
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: no graphics device");
        return false;
    }
    GfxDevice& device = CurrentGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Width < 1 || m_Height < 1)
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPow2(m_Width) || m_Width != m_Height))
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    // Only power-of-two sizes are shrunk to fit; others fail, since halving them need not give a
    // usable size. If the device takes nothing above 2048, then 8192 x 4096 becomes 4096 x 2048
    // and then 2048 x 1024.
    if (!device.SupportsRenderTextureSize(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPow2(m_Width) || !IsPow2(m_Height))
        {
            OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        if (caps.maxRenderbufferSize <= 3)
        {
            OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: maxRenderTextureSize is too small");
            return false;
        }
        // Halving stops at 4 x 4: a device refusing even that fails instead of looping.
        while (!device.SupportsRenderTextureSize(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
        {
            if (m_Width <= 4 && m_Height <= 4)
            {
                OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: requested size is too large.");
                return false;
            }
            // Each side stops at 4 by itself, so a long texture changes shape near the end: 64 x 4
            // goes to 32 x 4.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range test comes first and guards the array read that follows it.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: format unsupported.");
        return false;
    }
    // Taken after any shrinking, so it describes the size that will really be made.
    const bool pow2 = IsPow2(m_Width) && IsPow2(m_Height);
    if (!pow2 && caps.gles.renderTextureNpotSupport == 0)
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.gles.hasCubeRenderTextures || IsDepthOnlyFormat(m_ColorFormat)))
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: cubemap not supported.");
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.gles.has3DTextures || !caps.hasVolumeRenderTextures))
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed: volume texture not supported.");
        return false;
    }

    // Narrower than IsDepthOnlyFormat: the device must also be able to sample such a depth
    // texture. If it cannot, the texture goes on with a colour surface that has storage.
    const bool depthOnly = (m_ColorFormat == kRTFormatShadowMap && caps.gles.hasShadowSamplers) ||
                           (m_ColorFormat == kRTFormatDepth && caps.gles.hasDepthTextures);
    // The depth surface is the only storage in this case, so it cannot be left without a format.
    if (depthOnly && m_DepthFormat == 0)
    {
        OLVEX_WARNING_OBJECT(id, "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth "
                                 "buffer. Changing to a 16 bit depth buffer.");
        m_DepthFormat = 1;
    }
    const bool mipsWanted = caps.hasRenderTextureMips && m_MipMap &&
                            !(m_Dimension == kTexDimCube && caps.refusesCubeRenderTextureMips);
    int format = m_ColorFormat;
    if (format == kRTFormatDefaultHDR)
        format = device.DefaultHDRFormat();
    else if (format == kRTFormatDefault)
        format = device.DefaultColorFormat();
    format = std::clamp(format, 0, kRenderTextureFormatCount - 1);

    // Looks for the highest count that both the colour and the depth format accept. The masks are
    // indexed by the count itself, so 4 samples is bit 1 << 4. Asking for 8 where only 4 is shared
    // tries 8, then 4, and stops; with nothing shared it ends at 1.
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    if (!caps.gles.hasMultisampleFramebuffer)
        samples = 1;
    else
    {
        const uint32_t colorMask = m_SRGB ? caps.renderTextureSrgbSampleMask[format] : caps.renderTextureSampleMask[format];
        const uint32_t depthMask = caps.depthSampleMask[std::clamp(m_DepthFormat, 0, 2)];
        while (samples > 1 && ((colorMask & depthMask & (1u << samples)) == 0))
            samples = samples <= 3 ? 1 : samples / 2;
    }
    // Cube and volume textures are made with a single sample whatever was asked.
    if (m_Dimension != kTexDim2D)
        samples = 1;

    // Mips are dropped without an error for odd sizes and for multisampled textures; UpdateMipInfo
    // below then records the outcome.
    const bool surfaceMips = mipsWanted && pow2 && samples == 1 &&
                             !(m_Dimension == kTexDim3D && caps.refusesVolumeRenderTextureMips);
    const bool directMsaa = caps.gles.hasMultisampledRenderToTexture;
    TextureID colorId = 0, resolveId = 0, depthId = 0;
    m_DepthSampleable = false;
    // The texture's own id goes to the surface that will be sampled: the depth surface for
    // single-sampled depth formats, the colour surface when it can be sampled directly, and
    // otherwise the resolve surface that receives the merged samples. A surface given id 0 has no
    // texture name here.
    if (depthOnly)
        depthId = samples == 1 ? m_TextureId : 0;
    else
    {
        if (samples == 1 || directMsaa)
            colorId = m_TextureId;
        else
            resolveId = m_TextureId;
        // Depth can be sampled beside colour only for a flat, single-sampled texture with a depth
        // buffer.
        if (m_Dimension == kTexDim2D && samples == 1 && m_DepthFormat != 0 && caps.gles.hasDepthTextures)
        {
            depthId = m_DepthTextureId;
            m_DepthSampleable = true;
        }
    }

    uint32_t colorFlags = 0;
    if (surfaceMips)
        colorFlags |= kSurfaceFlagMips;
    if (m_GenerateMips)
        colorFlags |= kSurfaceFlagAutoMips;
    if (m_SRGB)
        colorFlags |= kSurfaceFlagSRGB;
    // A colour surface is made even for depth formats, because success below requires both
    // surfaces; this flag spares it the memory.
    if (depthOnly)
        colorFlags |= kSurfaceFlagNoStorage;
    m_ColorSurface = device.MakeColorSurface(colorId, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension, format,
                                             colorFlags);
    if (m_ColorSurface != nullptr && samples > 1 && !directMsaa && !depthOnly)
        m_ResolveSurface = device.MakeColorSurface(resolveId, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension, format,
                                                   colorFlags | 0x200);

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= kSurfaceFlagShadowMap;
    if (m_DepthOption)
        depthFlags |= 0x20;
    // With neither a depth format nor a texture id to back, the depth surface is only a
    // placeholder.
    if (m_DepthFormat == 0 && depthId == 0)
        depthFlags |= kSurfaceFlagNoStorage;
    m_DepthSurface = device.MakeDepthSurface(depthId, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);

    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        OLVEX_ERROR_OBJECT(id, "RenderTexture.Create failed");
        // Gives back whichever surfaces were made, so a failed Create leaves none behind and can
        // be tried again.
        ReleaseSurfaces();
        return false;
    }
    // The amount is remembered so that ReleaseSurfaces subtracts exactly what was added, whatever
    // the fields say by then.
    m_ReportedSize = GetReportedMemorySize();
    device.GetFrameStats().renderTextureMemory += m_ReportedSize;
    TextureIdRegistry::Register(m_TextureId, this);
    if (m_DepthSampleable)
        TextureIdRegistry::Register(m_DepthTextureId, this);
    if (m_ContentsDisposable)
    {
        device.MarkSurface(m_ColorSurface, 2, -4);
        device.MarkSurface(m_DepthSurface, 2, -4);
    }
    device.LabelRenderSurface(m_ColorSurface, GetObjectName());
    device.LabelRenderSurface(m_DepthSurface, GetObjectName());
    SetStoredColorSpace(m_SRGB ? 1 : 0);
    // Must come before ApplySettings, which reads m_MipCount to decide whether the texture is
    // sampled with mips.
    UpdateMipInfo(surfaceMips);
    ApplySettings();
    return true;
}

void RenderTexture::ReleaseSurfaces()
{
    // Returning early also avoids asking for the current device when there is nothing to release.
    if (m_ColorSurface == nullptr && m_DepthSurface == nullptr && m_ResolveSurface == nullptr)
        return;
    GfxDevice& device = CurrentGfxDevice();
    device.GetFrameStats().renderTextureMemory -= m_ReportedSize;
    m_ReportedSize = 0;
    ForgetAndDrop(device, m_ColorSurface);
    ForgetAndDrop(device, m_ResolveSurface);
    ForgetAndDrop(device, m_DepthSurface);
}

void RenderTexture::Release()
{
    // The device would go on naming this texture as active after its surfaces are gone, so all
    // eight slots are cleared before they are released.
    if (HasGfxDevice() && ActiveRenderSurfaceTexture() == this)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Releasing render texture that is set to be RenderTexture.active!");
        for (int i = 0; i < 8; ++i)
            CurrentGfxDevice().SetActiveRenderTexture(i, nullptr);
    }
    if (HasGfxDevice())
        ReleaseSurfaces();
}

// The surfaces go first, while both ids are still valid; the base part comes last because it gives
// up the texture's own id.
void RenderTexture::ReleaseOnMainThread()
{
    Release();
    UnlinkFromList();
    TextureIdRegistry::Unregister(m_DepthTextureId);
    Texture::ReleaseOnMainThread();
}

void RenderTexture::ReleaseAll()
{
    // Moving to the default target first means no texture is active in the loop, so Release does
    // not log its error. Release leaves the list alone, which is why m_ListNext can be followed
    // after it.
    MakeCurrentTarget(nullptr, 0, -1, 0);
    for (RenderTexture* texture = s_ListHead; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

void RenderTexture::ApplySettings()
{
    const int kind = HasGfxDevice() ? CurrentGfxDevice().GetRendererKind() : kGfxRendererNull;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (kind == kGfxRendererOpenGLES20 || kind == kGfxRendererOpenGLES3x || kind == kGfxRendererOpenGLCore)
    {
        const int f = m_ColorFormat;
        const bool half = f == 1 || f == 2 || f == 3 || f == 13 || f == 15;
        const bool full = f == 11 || f == 12 || f == 14;
        // Float formats the GL device cannot filter linearly fall back to filter mode 0. The
        // change is written into the settings, so it stays after this call.
        if ((half && !caps.gles.hasHalfFloatLinearFilter) || (full && !caps.gles.hasFloatLinearFilter))
            m_TextureSettings.m_FilterMode = 0;
    }
    // Where depth is sampled the anisotropy is forced to 0, even if a setter or a loaded value had
    // raised it.
    if (IsDepthOnlyFormat(m_ColorFormat) || m_DepthSampleable)
        m_TextureSettings.m_Aniso = 0;
    if (!HasGfxDevice())
        return;
    const bool mips = m_MipCount > 1;
    m_TextureSettings.Apply(m_TextureId, m_Dimension, mips, ColorSpaceForDevice());
    // The depth texture shares the filter and wrap settings but is applied without mips and with
    // colour space 0.
    if (m_DepthSampleable)
        m_TextureSettings.Apply(m_DepthTextureId, m_Dimension, false, 0);
}

// ------------------------------------------------------------------ [binding]

RenderTexture* RenderTexture::GetActiveOrCreate(RenderTexture* texture)
{
    // Null covers three cases alike: no texture given, no render texture support, and a creation
    // that failed.
    if (texture == nullptr || !CanCreate())
        return nullptr;
    texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

// A texture that cannot be created is treated like null, so drawing then lands on the default
// surfaces; the return value does not reveal it.
bool RenderTexture::MakeCurrentTarget(RenderTexture* texture, int mip, int face, int flags)
{
    GfxDevice& device = CurrentGfxDevice();
    texture = GetActiveOrCreate(texture);
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    if (texture != nullptr)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        if (texture->m_MipCount <= 1)
            mip = 0;
    }
    else
    {
        color = device.DefaultColorSurfaceHolder();
        depth = device.DefaultDepthSurfaceHolder();
        mip = 0;
    }
    // The single colour and texture are passed as arrays of one element through their addresses.
    return SetRenderTargets(1, &color, depth, &texture, mip, face, flags);
}

namespace
{
RenderSurfaceBase* s_ActiveDepthSurface = nullptr;
}

RenderSurfaceBase* RenderTexture::ActiveDepthSurface() { return s_ActiveDepthSurface; }

// Works in a fixed order: choose the surfaces, take their pending actions, settle mip and flags,
// resolve what is leaving, switch the device, then set viewport and projection. The textures array
// runs parallel to colors and may be null, in which case the surfaces are treated as belonging to
// no texture.
bool RenderTexture::SetRenderTargets(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                                     RenderTexture** textures, int mip, int face, int flags)
{
    GfxDevice& device = CurrentGfxDevice();
    // At least one colour slot is always filled, unlike SetRenderTargetsFromSurfaces, which
    // accepts zero.
    count = std::clamp(count, 1, 8);
    RenderTargetSetup setup = {};
    RenderTexture* bound[8] = {};
    if (!CanCreate())
    {
        count = 1;
        setup.color[0] = device.DefaultColorSurfaceHolder();
        setup.depth = device.DefaultDepthSurfaceHolder();
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            // A null colour stands for the default surface, not for an empty slot; the depth below
            // follows the same rule.
            setup.color[i] = colors[i] != nullptr ? colors[i] : device.DefaultColorSurfaceHolder();
            bound[i] = textures != nullptr ? textures[i] : nullptr;
        }
        setup.depth = depth != nullptr ? depth : device.DefaultDepthSurfaceHolder();
    }
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = setup.color[i];
        if (surface == nullptr)
            continue;
        // Caller flag 4 overrides the pending colour load action with 2, and flag 8 does so for
        // depth. The pending values are cleared either way, so they cannot leak into a later
        // binding.
        setup.colorLoadAction[i] = (flags & 4) != 0 ? 2 : surface->pendingLoadAction;
        setup.colorStoreAction[i] = surface->pendingStoreAction;
        surface->pendingLoadAction = surface->pendingStoreAction = 0;
    }
    if (setup.depth != nullptr)
    {
        setup.depthLoadAction = (flags & 8) != 0 ? 2 : setup.depth->pendingLoadAction;
        setup.depthStoreAction = setup.depth->pendingStoreAction;
        setup.depth->pendingLoadAction = setup.depth->pendingStoreAction = 0;
    }
    RenderTexture* first = bound[0];
    const RenderSurfaceBase* color0 = setup.color[0];
    // Default surfaces have no mips to choose from; for a texture the level is held within the
    // chain that the surface's size allows.
    if (first == nullptr || color0 == nullptr)
        mip = 0;
    else
        mip = std::clamp(mip, 0, FullMipCount(color0->width, color0->height) - 1);
    setup.mipLevel = mip;
    setup.cubeFace = face;
    // Translates the caller's bits into the device's: 16 stays, 4 and 8 become 1 and 2, and 2
    // becomes 8. For example 6 (4 | 2) turns into 1 | 8 = 9.
    setup.flags = (flags & 16) | ((flags >> 2) & 3) | ((flags & 2) << 2);

    // Refused before the device switches, so the earlier targets stay bound.
    for (int i = 0; i < count; ++i)
        if (bound[i] != nullptr && bound[i]->m_Dimension == kTexDim3D)
        {
            ReportLogEntryOnce("3D RenderTexture cannot be set as active render target", kLogModeError,
                               bound[i]->GetInstanceID());
            return false;
        }

    // Multisampled textures leaving the targets are resolved so that sampling them sees the
    // rendering; those that stay are resolved only on request.
    const int activeCount = std::min(device.GetActiveTargetCount(), 8);
    // Has to run before the switch below, because it asks the device for the surfaces that are
    // still active.
    for (int i = 0; i < activeCount; ++i)
    {
        RenderSurfaceBase* active = device.ActiveColorSurface(i);
        RenderTexture* previous = static_cast<RenderTexture*>(device.ActiveRenderTexture(i));
        if (active == nullptr || previous == nullptr || previous->m_ResolveSurface == nullptr)
            continue;
        const bool staysBound = std::find(setup.color, setup.color + count, active) != setup.color + count;
        if (!staysBound || (setup.flags & 2) != 0)
            previous->ResolveMsaa();
    }
    device.SetRenderTargets(setup);
    s_ActiveDepthSurface = setup.depth;
    // Slots past the count are set to null, so a texture from an earlier, wider binding is not
    // still reported as active.
    for (int i = 0; i < 8; ++i)
        device.SetActiveRenderTexture(i, i < count ? bound[i] : nullptr);

    // Flag 1 leaves the viewport to the caller. Otherwise the default target takes the current
    // camera's rectangle, then the screen size, then the surface's own size, whichever is the
    // first available.
    if ((flags & 1) == 0)
    {
        GfxRect viewport = {0, 0, 0, 0};
        if (first == nullptr)
        {
            float x, y, w, h;
            int width = 0, height = 0;
            if (s_Hooks.currentCameraPixelRect != nullptr && s_Hooks.currentCameraPixelRect(&x, &y, &w, &h))
                viewport = GfxRect{int(std::round(x)), int(std::round(y)), int(std::round(w)), int(std::round(h))};
            else if (s_Hooks.screenSize != nullptr && s_Hooks.screenSize(&width, &height))
                viewport = GfxRect{0, 0, width, height};
            else if (color0 != nullptr)
                viewport = GfxRect{0, 0, color0->width, color0->height};
        }
        else if (color0 != nullptr)
            viewport = GfxRect{0, 0, std::max(color0->width >> mip, 1), std::max(color0->height >> mip, 1)};
        device.ApplyViewportRect(viewport);
    }
    device.SetFlipProjectionY(first != nullptr && !GetGraphicsCaps().usesOpenGLConventions);
    return true;
}

// Does nothing for textures without a resolve surface, whose own surface is the one sampled.
void RenderTexture::ResolveMsaa()
{
    if (m_ResolveSurface != nullptr)
        CurrentGfxDevice().MergeMsaaColor(m_ColorSurface, m_ResolveSurface);
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice& device = CurrentGfxDevice();
    // Null means the default surfaces, each of which may be missing.
    if (texture == nullptr)
    {
        if (color && device.DefaultColorSurfaceHolder() != nullptr)
            device.DropSurfaceContents(device.DefaultColorSurfaceHolder());
        if (depth && device.DefaultDepthSurfaceHolder() != nullptr)
            device.DropSurfaceContents(device.DefaultDepthSurfaceHolder());
        return;
    }
    if (!texture->IsCreated())
        return;
    // A multisampled texture keeps its colour in two places, so both are dropped.
    if (color)
    {
        if (texture->m_ColorSurface != nullptr)
            device.DropSurfaceContents(texture->m_ColorSurface);
        if (texture->m_ResolveSurface != nullptr)
            device.DropSurfaceContents(texture->m_ResolveSurface);
    }
    if (depth && texture->m_DepthSurface != nullptr)
        device.DropSurfaceContents(texture->m_DepthSurface);
}

void RenderTexture::GrabCurrentTarget(int x, int y, int width, int height)
{
    if (!IsCreated())
        Create();
    // The resolve surface is preferred because it carries the id that is sampled; a copy into the
    // multisampled one would not be seen there.
    RenderSurfaceBase* target = m_ResolveSurface != nullptr ? m_ResolveSurface : m_ColorSurface;
    if (target == nullptr)
        return;
    // A negative origin is cut off together with the part outside: x = -10 with width 100 becomes
    // x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    // Reached when the rectangle lies wholly outside or was empty; the texture then keeps its
    // contents.
    if (width <= 0 || height <= 0)
        return;
    CurrentGfxDevice().GrabTargetIntoTexture(target, m_DepthSurface, x, y, width, height);
}

void RenderTexture::ApplyFlipSign(bool positive)
{
    if (GetGraphicsCaps().usesOpenGLConventions)
        return;
    // Starting from the absolute value makes repeated calls harmless: for height 256 the result is
    // 1/256 or -1/256, however often the sign was set before. UpdateMipInfo makes it positive
    // again.
    const float height = std::fabs(GetTexelSizeY());
    SetTexelSize(GetTexelSizeX(), positive ? height : -height);
}

void RenderTexture::SetGlobalShaderTexture(const RenderTexture* texture, int32_t property)
{
    // A target is sampled whole: whatever scale and offset the name had before are reset.
    static constexpr float kScale[2] = {1.0f, 1.0f}, kOffset[2] = {0.0f, 0.0f};
    // Without the global state or its sheet the request is dropped silently.
    if (GlobalShaderState* state = GetGlobalShaderState(); state != nullptr && state->sheet != nullptr)
        state->sheet->SetTextureWithScaleOffset(property, texture, kScale, kOffset);
}
