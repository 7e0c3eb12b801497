#include "Runtime/Rendering/Textures/Texture3D.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Image/TextureSizes.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int64_t kMaxVolumeBytes = int64_t(1) << 31;
} // namespace

int64_t Texture3DDataSize(int width, int height, int depth, TextureFormat format, int mipCount)
{
    const int64_t bpp = TextureFormatBytesPerPixel(format);
    int64_t total = 0;
    for (int level = 0; level < mipCount && level < 32; ++level)
        total += bpp * std::max(width >> level, 1) * std::max(height >> level, 1) * std::max(depth >> level, 1);
    return total;
}

Texture3D::Texture3D(int memoryLabel, ObjectCreationMode mode) : Texture(memoryLabel, mode) {}

Texture3D::~Texture3D()
{
    FreeBlock();
    DropDeviceTexture();
}

OLVEX_IMPLEMENT_SERIALIZE(Texture3D)

void Texture3D::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings.Reset();
}

void Texture3D::FreeBlock()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemTexture);
    m_Data = nullptr;
    m_DataSize = 0;
}

void Texture3D::ReleaseOnMainThread()
{
    DropDeviceTexture();
    Texture::ReleaseOnMainThread();
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMapped)
{
    if (!IsPow2(width) || !IsPow2(height) || !IsPow2(depth))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture3D has non-power of two size");
        return false;
    }
    if (format > 9 || !IsValidTextureFormat(format))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Invalid texture format for Texture3D");
        return false;
    }
    if (width > 2048 || height > 2048 || depth > 2048)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture3D has out of range width / height / depth");
        return false;
    }
    const int mipCount = mipMapped ? CalcMipCount(width, height, depth) : 1;
    const int64_t size = Texture3DDataSize(width, height, depth, format, mipCount);
    if (size >= kMaxVolumeBytes)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture3D is too large");
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    const size_t bytes = static_cast<size_t>(size) + TextureFormatBytesPerPixel(format);
    uint8_t* block = static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemTexture, bytes, 32));
    std::memset(block, 0xCD, bytes);
    FreeBlock();
    DropDeviceTexture();
    m_Data = block;
    m_DataSize = static_cast<uint32_t>(size);
    SetTexelSize(1.0f / width, 1.0f / height);
    return true;
}

uint8_t* Texture3D::PrepareStoredVolume(size_t byteCount, int mipCount)
{
    FreeBlock();
    DropDeviceTexture();
    // The upload walks width x height x depth x levels: the stored count must be exactly that.
    const bool valid = m_Format >= 1 && m_Format <= 9 && IsValidTextureFormat(m_Format) && IsPow2(m_Width) &&
                       IsPow2(m_Height) && IsPow2(m_Depth) && m_Width <= 2048 && m_Height <= 2048 &&
                       m_Depth <= 2048 && mipCount >= 1 && mipCount <= CalcMipCount(m_Width, m_Height, m_Depth) &&
                       static_cast<int64_t>(byteCount) == Texture3DDataSize(m_Width, m_Height, m_Depth, m_Format, mipCount) &&
                       static_cast<int64_t>(byteCount) < kMaxVolumeBytes;
    if (!valid)
    {
        if (m_Width != 0 || m_Height != 0 || m_Depth != 0 || byteCount != 0)
            OLVEX_ERROR_OBJECT(GetInstanceID(),
                               "Texture3D '%s' has damaged image data (format %d, %dx%dx%d, %d mips, %zu bytes "
                               "stored); it keeps no pixels",
                               GetObjectName(), m_Format, m_Width, m_Height, m_Depth, mipCount, byteCount);
        m_Width = m_Height = m_Depth = 0;
        m_MipCount = 1;
        return nullptr;
    }
    m_MipCount = mipCount;
    m_Data = static_cast<uint8_t*>(
        OLVEX_MALLOC_ALIGNED(kMemTexture, byteCount + TextureFormatBytesPerPixel(m_Format), 32));
    m_DataSize = static_cast<uint32_t>(byteCount);
    SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
    return m_Data;
}

void Texture3D::UploadTexture(bool force)
{
    if (!GetGraphicsCaps().gles.has3DTextures || !HasGfxDevice() || m_Data == nullptr)
        return;
    const uint32_t flags = force || !m_Uploaded ? 2u : 0u;
    GfxDevice& device = CurrentGfxDevice();
    device.UploadTexture3DLevels(m_TextureId, m_Data, m_DataSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount,
                                 flags);
    TextureIdRegistry::Register(m_TextureId, this);
    ApplySettings();
    device.LabelTexture(m_TextureId, GetObjectName());
    m_Uploaded = true;
}

void Texture3D::DropDeviceTexture()
{
    if (m_Uploaded && HasGfxDevice())
        CurrentGfxDevice().DropTexture(m_TextureId);
    m_Uploaded = false;
}

void Texture3D::AwakeAfterLoad(int awakeMode)
{
    Texture::AwakeAfterLoad(awakeMode);
    if ((awakeMode & ~0x04) != 0 || m_Data != nullptr)
        UploadTexture(false);
}

void Texture3D::RebuildMipMaps()
{
    // RebuildMipChain writes the whole chain: a volume stored with fewer levels keeps its own.
    if (m_MipCount <= 1 || m_Data == nullptr || m_MipCount != CalcMipCount(m_Width, m_Height, m_Depth))
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    RebuildMipChain(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    UploadTexture(false);
}

bool Texture3D::ExtractImage(ImageBuffer& destination, int) const
{
    if (m_Data == nullptr)
        return false;
    const ImageView slice(m_Width, m_Height, TextureRowBytes(m_Width, m_Format), m_Format, m_Data);
    BlitImageView(destination, slice, false, kImageBlitBilinear);
    return true;
}
