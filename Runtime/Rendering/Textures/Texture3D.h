#pragma once
// Texture3D: a volume texture with its own pixel block (every mip level, largest first, each a
// whole width x height x depth volume) instead of a SharedTextureData. Formats 1-9 only, sides
// powers of two up to 2048, under 2 GiB of pixels.
// Threads: main thread. Failures: logged with the instance id; the texture stays as it was. A
// stored volume whose format, sizes or byte count disagree is read with no pixels and an error.

#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Rendering/Textures/Texture.h"

// Bytes of a volume mip chain (64-bit; every side halves down to 1).
int64_t Texture3DDataSize(int width, int height, int depth, TextureFormat format, int mipCount);

class Texture3D : public Texture
{
public:
    static constexpr int kClassID = kClassID_Texture3D;

    Texture3D(int memoryLabel, ObjectCreationMode mode);
    ~Texture3D() override;

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    int GetReportedMemorySize() const override { return static_cast<int>(m_DataSize); }
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Texture3D"; }
    OLVEX_DECLARE_SERIALIZE

    int GetDimension() const override { return kTexDim3D; }
    bool ExtractImage(ImageBuffer& destination, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void UnloadFromDevice(bool) override { DropDeviceTexture(); }
    void UploadToDevice() override { UploadTexture(true); }

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMapped);
    void Apply(bool updateMipmaps);
    void RebuildMipMaps();
    void UploadTexture(bool force);
    void DropDeviceTexture();

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FreeBlock();
    // After a read: a block for the stored bytes, null (no pixels, an error) when they disagree.
    uint8_t* PrepareStoredVolume(size_t byteCount, int mipCount);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_Uploaded = false;
};

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_Depth, "m_Depth", 16);
    transfer.Transfer(m_Format, "m_Format", 0);
    int32_t mipCount = m_MipCount;
    bool mipMapFlag = false;
    const bool flagForm = TransferMipCount(transfer, mipCount, mipMapFlag);
    transfer.Align();
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(dataSize, "m_DataSize", 16);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", 0);
    if (flagForm)
        mipCount = mipMapFlag ? CalcMipCount(m_Width, m_Height, m_Depth) : 1;
    // Volume pixels are never byte-swapped.
    TransferImageData(transfer, m_Data, m_DataSize, [&](size_t count) { return PrepareStoredVolume(count, mipCount); });
}
