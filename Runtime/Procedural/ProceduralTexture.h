#pragma once
// ProceduralTexture (class 186): the texture that shows one output of a procedural material. Its
// picture is baked data from the file, a 1 x 1 red placeholder, or an output the generation run
// or the output cache produced, uploaded by the substance system's main-thread update.
//
// Threads: main thread, except ComputeFormat (also the loading thread).
// Failures: a pixel read that cannot be served warns (RAW format, readable flag) or reports
// "Texture data not accessible." and leaves the caller's buffer as it was.

#include "Runtime/Procedural/SubstanceTypes.h"
#include "Runtime/Rendering/Textures/Texture.h"

#include <type_traits>

class ProceduralMaterial;

struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

constexpr int kNothingUploadedFormat = 62;

class ProceduralTexture : public Texture
{
public:
    static constexpr int kClassID = kClassID_ProceduralTexture;

    ProceduralTexture(int memoryLabel, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void PrepareOnLoadingThread() override { ComputeFormat(); }
    bool IsIgnoredByUnusedAssetCollector() const override { return false; }
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ProceduralTexture"; }
    OLVEX_DECLARE_SERIALIZE

    // Texture slots.
    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageBuffer& destination, int imageIndex) const override;
    int GetDataWidth() const override { return m_UploadedWidth; }
    int GetDataHeight() const override { return m_UploadedHeight; }
    bool HasMipMap() const override { return m_UploadedMipCount != 1; }
    int GetMipCount() const override { return m_UploadedMipCount; }
    void UnloadFromDevice(bool force) override;
    void UploadToDevice() override;

    // Main thread: one output image (its mip count byte is completed when 0).
    void UploadGenerated(SubstanceOutputImage& output);
    // Fills width x height x 4 bytes of RGBA; true on success.
    bool ReadPixels32(uint8_t* destination) const;
    static ProceduralTexture* CreateForMaterial(ProceduralMaterial& material, ProceduralTexture* templateTexture);
    void ApplyOutputDesc(const SubstanceOutputDesc& desc);
    void ComputeFormat();
    // Drops the device texture when there is one.
    void DropDeviceTexture();
    // Forgets what was uploaded (size 0, format 62) and drops the device texture: the next
    // output makes a new device texture (a global texture-quality change).
    void ReleaseUploaded();

    const SubstanceOutputDesc& GetOutputDesc() const { return m_Output; }
    SubstanceOutputDesc& GetOutputDescForWriting() { return m_Output; }
    void SetMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetMaterialLink() const { return m_MaterialLink; }
    const PPtr<ProceduralMaterial>& GetMaterialPPtr() const { return m_SubstanceMaterial; }
    int GetUploadedFormat() const { return m_UploadedFormat; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    std::vector<uint8_t>& GetBakedDataForWriting() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
        if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapSerializer>)
        {
            transfer.Transfer(m_Output.substanceTextureUID, "m_SubstanceTextureUID");
            transfer.Transfer(m_Output.type, "Type");
            transfer.Transfer(m_Output.alphaSource, "AlphaSource");
            transfer.Transfer(m_Output.alphaSourceUID, "m_AlphaSourceUID");
            transfer.Transfer(m_Output.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
            transfer.Transfer(m_Output.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
            transfer.Align();
            transfer.Transfer(m_Output.mipmaps, "m_Mipmaps");
            transfer.Transfer(m_Output.format, "Format");
            transfer.Transfer(m_TextureSettings, "m_TextureSettings");
            transfer.Transfer(m_BakedData, "m_BakedData");
            transfer.Align();
            transfer.Transfer(m_BakedParameters, "m_BakedParameters");
            transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
            transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        }
        // Only the formats 0 to 3 exist; anything else read or written stands for 0.
        if (static_cast<uint32_t>(m_Output.format) > 3)
            m_Output.format = 0;
    }

private:
    void UploadBakedData();
    void UploadPlaceholder();
    void RepointMaterialSheet();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_MaterialLink = nullptr;
    int32_t m_UploadedWidth = 0;
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedMipCount = 0;
    int32_t m_UploadedFormat = kNothingUploadedFormat;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_ReplacedTextureID = 0;
    SubstanceOutputDesc m_Output;
};
