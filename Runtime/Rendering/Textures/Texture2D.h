#pragma once
// Texture2D: the ordinary 2D texture asset. Its pixels live on the CPU in a SharedTextureData
// while the texture is readable and go to the device as one GPU texture, or as two when the
// device cannot take the image at its own size: under the texture id a copy scaled to the
// power-of-two GPU size, under the padded id the image in the top-left corner with its last
// column and row repeated (GetTextureId answers the padded id while it exists).
//
// Loading threads queue loaded textures on PendingTextureUploads (PrepareOnLoadingThread); the
// main thread uploads them when it integrates the load (ProcessPendingTextureUploads).
// Also here: pixel access, PNG/JPEG loading and encoding (Texture2DPixels.cpp).
//
// Threads: main thread, except PrepareOnLoadingThread. Failures: logged with the instance id;
// the texture stays as it was. A stored texture whose format, sizes or byte count disagree is
// read with no pixels and an error.

#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Math/Color.h"

#include <type_traits>

class ImageView;

// Texture2D creation flags.
enum TextureCreationFlags : int
{
    kTextureCreateMipMaps = 0x01,
    kTextureCreateUploadFlag4 = 0x08,
    kTextureCreateUninitialised = 0x10,
    kTextureCreateKeepGpuTextures = 0x20,
    kTextureCreateNoStore = 0x40,
};

// The GPU size of a data size: block-rounded, then a power of two unless the device's
// non-power-of-two level allows it (level 2 with mips, level above 0 without).
int GpuTextureSize(int size, bool mipMapped, TextureFormat format);
// max(0, L(sw) - L(dw), L(sh) - L(dh)) with L the log2 of the next power of two.
int SourceMipForSize(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);
// The full mip count of the GPU size of a data size, as if mip-mapped.
int FullMipCountForGpu(int width, int height, TextureFormat format);

class Texture2D : public Texture
{
public:
    static constexpr int kClassID = kClassID_Texture2D;

    Texture2D(int memoryLabel, ObjectCreationMode mode);
    ~Texture2D() override;

    // Object slots.
    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void PrepareOnLoadingThread() override;
    void ResetToDefaults() override;
    int GetReportedMemorySize() const override { return 144; }
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Texture2D"; }
    OLVEX_DECLARE_SERIALIZE

    // Texture slots.
    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageBuffer& destination, int imageIndex) const override;
    TextureID GetTextureId() const override { return m_PaddedCreated ? m_PaddedTextureId : m_TextureId; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool AllowsNonPowerOfTwo() const override;
    int GetGpuWidth() const override { return m_GpuWidth; }
    int GetGpuHeight() const override { return m_GpuHeight; }
    void ApplySettings() override;
    void UnloadFromDevice(bool force) override;
    void UploadToDevice() override;

    // Texture2D slots.
    virtual void UploadTexture(bool forceFull);
    virtual int GetStoredFormat() const { return m_TextureFormat; }
    // mipCount -1: the full count with kTextureCreateMipMaps, else 1. nativeHandle adopts a GL
    // texture for the id and creates no store.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                             void* nativeHandle);
    virtual void UpdateMipsAndUpload();
    virtual void UploadCurrent() { UploadTexture(false); }
    virtual void RebuildMipMaps();

    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Uploads the textures loading threads queued (the loading code's hook, after a load is
    // integrated); a batch above 524,288 bytes keeps the list locked throughout, so loading
    // threads that queue more wait for the main thread.
    static void ProcessPendingTextureUploads();
    int DataMipCount() const;
    TextureFormat GetFormat() const { return m_TextureFormat == -1 ? kTexFormatARGB32 : m_TextureFormat; }
    TextureID GetPaddedTextureId() const { return m_PaddedTextureId; }
    bool MainCreated() const { return m_MainCreated; }
    bool PaddedCreated() const { return m_PaddedCreated; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool PixelsDiscarded() const { return m_PixelsDiscarded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    int GetCreationFlags() const { return m_CreationFlags; }
    int GetImageCount() const { return m_PixelStore != nullptr ? m_PixelStore->GetImageCount() : 0; }

    // Builds the stores handed to the device: the own store twice when it can go as it is,
    // else a scaled and a padded copy at the GPU size (only the padded one for usage 6).
    void PrepareUploadData(SharedTextureData** main, SharedTextureData** padded);
    // A view of one level of one image (the store made private first); false without pixels
    // or for compressed formats.
    bool GetImageView(int image, int mip, ImageView* view);
    void DropDeviceTextures();

    // ---- pixel access, loading and encoding (Texture2DPixels.cpp)
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBA& color);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBA* colors, int mip, int image);
    bool GetPixels(int x, int y, int width, int height, int mip, PackedColor32* out, int image);
    void SetPixels32(int mip, const PackedColor32* colors, int colorCount);
    void ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                    bool flip, bool recalculateMipMaps);
    // kind 0 PNG, 1 JPG.
    bool EncodeTo(dynamic_array<uint8_t>& out, int kind, int quality);
    // PNG (first byte 0x89) as ARGB32, JPEG (0xFF) as RGB24, bottom-up. Anything else shows the
    // 8 x 8 placeholder, logs an error and answers false.
    bool LoadImage(const uint8_t* bytes, size_t count, bool makeNoLongerReadable);
    // LoadImage, then the pixels it left (the picture or the placeholder) go to the device with
    // their mipmaps rebuilt: what scripts get from a download is ready to draw. The same answer.
    bool LoadImageAndUpload(const uint8_t* bytes, size_t count, bool makeNoLongerReadable);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    bool InitTextureStorage(int width, int height, TextureFormat format, int imageSize, int flags, int imageCount,
                            int mipCount);
    void ReleasePixelStore();
    void UpdatePowerOfTwoFlag();
    // After a read: a new store from the stored fields, whose bytes the caller reads into; null
    // (no pixels, an error logged) when the format, sizes and byte count disagree.
    uint8_t* PrepareStoredImage(int width, int height, TextureFormat format, int imageSize, int imageCount,
                                int mipCount, size_t byteCount);
    bool UploadStore(SharedTextureData* store, TextureID id, bool created, bool main);

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TextureFormat m_TextureFormat = -1;
    int32_t m_GpuWidth = 0;
    int32_t m_GpuHeight = 0;
    int32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_MainCreated = false;
    bool m_PaddedCreated = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_PixelsDiscarded = false;
    TextureID m_PaddedTextureId = 0;
};

// Reverses 16-bit values of formats 2, 7, 13 and 32-bit values of format 6 (other byte order).
void SwapPixelBytes(uint8_t* bytes, size_t count, TextureFormat format);

// The loading thread's hand-over list.
void CreatePendingTextureUploads();
void DestroyPendingTextureUploads();
size_t PendingTextureUploadCount();
// Whether the list's lock could be taken right now (from a thread other than its holder).
bool PendingTextureUploadsFree();

// ------------------------------------------------------------------ stored form

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.SetVersion(2);
    SharedTextureData* store = m_PixelStore;
    int32_t width = store != nullptr ? store->GetWidth() : 0;
    int32_t height = store != nullptr ? store->GetHeight() : 0;
    int32_t imageSize = store != nullptr ? store->GetImageSize() : 0;
    int32_t format = store != nullptr ? store->GetFormat() : 0;
    int32_t mipCount = store != nullptr ? store->GetMipCount() : 1;
    int32_t imageCount = store != nullptr ? store->GetImageCount() : 0;
    bool mipMapFlag = false;

    transfer.Transfer(width, "m_Width", 16);
    transfer.Transfer(height, "m_Height", 16);
    transfer.Transfer(imageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(format, "m_TextureFormat", 1);
    const bool flagForm = TransferMipCount(transfer, mipCount, mipMapFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 0);
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", 0);
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat", 0);
    transfer.Transfer(m_ColorSpace, "m_ColorSpace", 0);

    if (flagForm)
        mipCount = mipMapFlag ? FullMipCountForGpu(width, height, format) : 1;
    // The fields decide whether the bytes are kept: without a store they are skipped.
    uint8_t* read = TransferImageData(transfer, store != nullptr ? store->Data() : nullptr,
                                      store != nullptr ? store->ImagesSize() : 0, [&](size_t count) {
                                          return PrepareStoredImage(width, height, format, imageSize, imageCount,
                                                                    mipCount, count);
                                      });
    if (read != nullptr && transfer.NeedsByteSwap())
        SwapPixelBytes(read, static_cast<size_t>(imageSize) * imageCount, format);
}
