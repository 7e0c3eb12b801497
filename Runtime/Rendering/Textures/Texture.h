#pragma once
// Texture: the abstract engine object behind every texture (2D, cube map, volume, render target).
// It owns what all of them share: the sampling record, the device's texture id, the texel size,
// the mip count, the usage word (m_LightmapFormat) and the colour-space flag, plus the CPU pixel
// store of the kinds that keep one (SharedTextureData).
//
// Also the process-wide texture state: TextureIdRegistry (texture id -> texture object), the
// global mip limit, the anisotropic-filtering mode and limits, the 2D upload honouring the mip
// limit, and the reload of every texture (quality changes, device recovery).
//
// Threads: main thread, except texture ids (atomic on the device) and SharedTextureData
// reference counts (shared with a pending upload). Failures: misuse is logged with the texture's
// instance id and leaves it unchanged.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Objects/NamedObject.h"
#include "Services/Containers/DynamicArray.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Containers/ThreadSharedObject.h"

#include <cstdint>
#include <type_traits>

class ImageBuffer;

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5,
};

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" outside 0-5.
const char* TextureDimensionName(int dimension);

// The 16-byte sampling record of every texture, stored as "GLTextureSettings".
struct GLTextureSettings
{
    int32_t m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;      // 0 off
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp

    void Reset() { *this = GLTextureSettings(); }
    // Filter into 0..2, wrap into 0..1; the other two stay.
    void Validate();
    // Hands the record to the current device with the anisotropy clamped to the user limits.
    void Apply(TextureID id, int dimension, bool hasMipMap, int colorSpace) const;
    // The anisotropy Apply passes: 1 for point filtering or m_Aniso 0, else m_Aniso clamped.
    int EffectiveAniso() const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};
static_assert(sizeof(GLTextureSettings) == 16);

// The reference-counted CPU pixels of Texture2D and Cubemap: image count images one after
// another, each its mip levels largest first, plus one spare pixel for uncompressed formats.
// Writers make their texture's store private first (Texture::UnshareTextureData), so a store an
// upload still holds is never changed.
class SharedTextureData : public ThreadSharedObject
{
public:
    // initialise fills the bytes with 0xCD; otherwise they are left as allocated.
    SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, int imageSize, int imageCount,
                      int mipCount, bool initialise);
    // A copy of the bytes (same label) and the shape.
    SharedTextureData(MemoryLabel label, const SharedTextureData& other);

    uint8_t* Data() { return m_Bytes.data(); }
    const uint8_t* Data() const { return m_Bytes.data(); }
    size_t DataSize() const { return m_Bytes.size(); }
    // Bytes of the images without the spare pixel.
    size_t ImagesSize() const { return static_cast<size_t>(m_ImageSize) * static_cast<size_t>(m_ImageCount); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    MemoryLabel GetLabel() const { return m_Label; }
    // Byte offset of a mip level inside an image.
    size_t LevelOffset(int mip) const;

private:
    MemoryLabel m_Label;
    dynamic_array<uint8_t> m_Bytes;
    int32_t m_Width, m_Height;
    TextureFormat m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
};

// TextureFormatExtraBytes: the spare bytes after a store's images (one pixel of an uncompressed
// format, none for compressed ones).
int TextureFormatExtraBytes(TextureFormat format);

class Texture : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_Texture;

    Texture(int memoryLabel, ObjectCreationMode mode);
    ~Texture() override;

    // Object slots.
    void ReleaseOnMainThread() override;
    void CheckConsistency() override { m_TextureSettings.Validate(); }
    void ResetToDefaults() override;
    bool IsIgnoredByUnusedAssetCollector() const override { return true; }
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Texture"; }

    // Texture slots, in order.
    virtual int GetDimension() const = 0;
    // Copies one image into the destination, scaled and converted; false when there is none.
    virtual bool ExtractImage(ImageBuffer& destination, int imageIndex) const = 0;
    virtual TextureID GetTextureId() const { return m_TextureId; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool AllowsNonPowerOfTwo() const { return false; }
    virtual int GetGpuWidth() const { return GetDataWidth(); }
    virtual int GetGpuHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipCount() const { return m_MipCount; }
    virtual void ApplySettings();
    virtual void UnloadFromDevice(bool force) = 0;
    virtual void UploadToDevice() = 0;

    // Store the value and apply, unless it equals the stored one.
    void ChangeFilterMode(int mode);
    void ChangeWrapMode(int mode);
    void ChangeMipBias(float bias);
    void ChangeLightmapFormat(int format);
    void ChangeColorSpace(int colorSpace);
    void SetStoredColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }

    TextureID GetOwnTextureId() const { return m_TextureId; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettingsForWriting() { return m_TextureSettings; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    // The shader decode kind of the texture (its usage word).
    int GetUsageMode() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // m_ColorSpace while the active colour space is linear, else 0: what the device is given.
    int ColorSpaceForDevice() const;
    float GetTexelSizeX() const { return m_TexelWidth; }
    float GetTexelSizeY() const { return m_TexelHeight; }
    SharedTextureData* GetPixelStore() const { return m_PixelStore; }

    // Copy on write: a store shared with anyone else is replaced by a private copy.
    void UnshareTextureData();

protected:
    void SetTexelSize(float width, float height)
    {
        m_TexelWidth = width;
        m_TexelHeight = height;
    }
    void ReleaseStore();

    GLTextureSettings m_TextureSettings;
    TextureID m_TextureId = 0;
    SharedTextureData* m_PixelStore = nullptr;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelWidth = 1.0f;
    float m_TexelHeight = 1.0f;
    int32_t m_MipCount = 1;
};

// ------------------------------------------------------------------ process-wide texture state

// Texture id -> texture object; lives from the class's initialise callback to its cleanup.
namespace TextureIdRegistry
{
// The first owner of an id stays.
void Register(TextureID id, Texture* texture);
bool Unregister(TextureID id);
Texture* Find(TextureID id);
size_t Count();
void Create();
void Destroy();
} // namespace TextureIdRegistry

void SetGlobalTextureMipLimit(int limit, bool reload);
int GlobalTextureMipLimit();
// Unloads and/or uploads every texture (by instance id, loading missing ones), then procedural
// textures and sprites through their hooks.
void ReloadAllTextures(bool unload, bool upload, bool force);
// 2 forced (9, 16), 1 (1, 16), 0 (1, 1); applies every loaded texture's settings.
void SetAnisotropicFilteringMode(int mode, bool force);
int AnisotropicFilteringMode();
// Out-of-range values are reported and stored all the same.
void SetAnisoLimits(int minimum, int maximum);
void GetAnisoLimits(int* minimum, int* maximum);
// Back to the start values (tests and shutdown).
void ResetTextureGlobals();

// Uploads a 2D mip chain under the global mip limit: never leaves the top level under 8 pixels,
// then drops levels above the device's maximum size, and uploads a 1 x 1 placeholder when even
// the smallest level is too large.
void UploadTexture2DWithMipLimit(TextureID id, const uint8_t* data, size_t size, int width, int height, int mipCount,
                                 TextureFormat format, uint32_t uploadFlags, int usage, int colorSpace, int mipLimit);

// The "image data" block of a texture's stored form: described, written from (bytes, count), or
// read into what prepare(stored count) answers (skipped when it answers null). Answers where the
// bytes were read to (null otherwise).
template <class TransferFunction, class Prepare>
uint8_t* TransferImageData(TransferFunction& transfer, const uint8_t* bytes, size_t count, Prepare prepare)
{
    return TransferTypelessBytes(transfer, "image data", 1, bytes, count, prepare);
}

// A mip count stored as "m_MipCount", or (stored version 1 and older) as the "m_MipMap" flag;
// answers whether the flag form was read (the caller then derives the count).
template <class TransferFunction>
bool TransferMipCount(TransferFunction& transfer, int32_t& mipCount, bool& mipMapFlag)
{
    bool oldForm = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
        oldForm = transfer.IsStoredVersionAtMost(1);
    if (oldForm)
        transfer.Transfer(mipMapFlag, "m_MipMap", 0);
    else
        transfer.Transfer(mipCount, "m_MipCount", 16);
    return oldForm;
}

// Work of areas above this one, installed by them at start-up (null: nothing happens).
struct TextureReloadHooks
{
    void (*reloadProceduralMaterials)(bool unload, bool upload);
    void (*markAllUvsStale)(); // sprites regenerate their texture coordinates
};
TextureReloadHooks& GetTextureReloadHooks();
