// ProceduralTexture: loading and its stored form, the three uploads (baked, placeholder,
// generated), the device copy, pixel reads and the textures a material makes for itself.

#include "Runtime/Procedural/ProceduralTexture.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cstring>

// Carries one output's picture from the file or the generation run to the device, and back to a
// caller that reads pixels. Loading picks baked data or the placeholder, and UploadGenerated later
// replaces either. Each upload sets kOutputOnDevice and m_Output.uploadState, and
// DropDeviceTexture resets both. The m_Uploaded fields remember the last real picture's shape and
// decide whether the next one can reuse the device texture. m_BakedData holds file bytes waiting
// for their upload, or the level 0 copy that ReadPixels32 serves for a readable material.
OLVEX_IMPLEMENT_SERIALIZE(ProceduralTexture)

namespace
{
// ARGB32 takes its bytes as A, R, G, B: the "red" placeholder FF 00 00 FF shows opaque blue.
constexpr int kPlaceholderFormat = 5;
// The stored value counts only while the current color space is 1: stored 1 under current 0 gives
// 0.
int ColorSpaceValue(int stored) { return CurrentColorSpace() == 1 ? stored : 0; }
} // namespace

ProceduralTexture::ProceduralTexture(int memoryLabel, ObjectCreationMode mode) : Texture(memoryLabel, mode) {}

ProceduralTexture::~ProceduralTexture() = default;

void ProceduralTexture::ReleaseOnMainThread()
{
    DropDeviceTexture();
    Texture::ReleaseOnMainThread();
}

// Sets the plain pointer and the PPtr together. Only the PPtr is serialized, so after a load
// m_MaterialLink stays null until this is called, and the methods here test it before use.
void ProceduralTexture::SetMaterial(ProceduralMaterial* material)
{
    m_MaterialLink = material;
    m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
}

void ProceduralTexture::AwakeAfterLoad(int awakeMode)
{
    Texture::AwakeAfterLoad(awakeMode);
    // The id is not in the stored form, and SubstanceRequest::ApplyOutputs skips a description
    // whose textureID is 0.
    m_Output.textureID = GetInstanceID();
    if ((awakeMode & 2) == 0)
        (void)static_cast<ProceduralMaterial*>(m_SubstanceMaterial); // loads the material too
    // Baked bytes also replace a placeholder that is already up, but never a generated picture.
    // With neither baked bytes nor an earlier upload, the placeholder goes up.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty() &&
        (m_Output.uploadState == kUploadNothing || m_Output.uploadState == kUploadPlaceholder))
        UploadBakedData();
    else if (m_Output.uploadState == kUploadNothing)
        UploadPlaceholder();
    ComputeFormat();
}

// Maps the stored output format to the kit's texture format: 0 gives 33, 1 and 3 give 4, 2 gives
// 32. The mask keeps the index inside the table even for a value out of range, so 5 is treated as
// 1. A repeated call changes nothing, since lightmap format 3 has become 4 by then.
void ProceduralTexture::ComputeFormat()
{
    static const int kKitFormats[4] = {33, 4, 32, 4};
    m_Output.kitFormat = kKitFormats[static_cast<uint32_t>(m_Output.format) & 3];
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
    m_Output.usageMemo = m_LightmapFormat;
}

void ProceduralTexture::DropDeviceTexture()
{
    // The flag makes a second drop harmless. The state below is reset even when the device itself
    // is gone, so a later load or upload starts from nothing.
    if ((m_Output.flags & kOutputOnDevice) == 0)
        return;
    if (HasGfxDevice())
        CurrentGfxDevice().DropTexture(m_TextureId);
    m_Output.flags &= ~kOutputOnDevice;
    m_Output.uploadState = kUploadNothing;
}

void ProceduralTexture::ReleaseUploaded()
{
    // Size 0 and format 62 match no real picture, so the next UploadGenerated takes its
    // new-texture branch. Width 0 also makes ApplyOutputDesc report hasOutput as false, which gets
    // the output rendered again.
    m_UploadedWidth = m_UploadedHeight = m_UploadedMipCount = 0;
    m_UploadedFormat = kNothingUploadedFormat;
    DropDeviceTexture();
}

void ProceduralTexture::UploadBakedData()
{
    DropDeviceTexture();
    const TextureParameters& p = m_BakedParameters;
    // Both callers have ruled out width 0 before this division.
    SetTexelSize(1.0f / static_cast<float>(p.width), 1.0f / static_cast<float>(p.height));
    UploadTexture2DWithMipLimit(m_TextureId, m_BakedData.data(), m_BakedData.size(), p.width, p.height, p.mipLevels,
                                p.textureFormat, 2, m_LightmapFormat, ColorSpaceValue(m_ColorSpace),
                                GlobalTextureMipLimit());
    TextureIdRegistry::Register(m_TextureId, this);
    m_Output.flags |= kOutputOnDevice;
    m_Output.uploadState = kUploadBaked;
    m_TextureSettings.Apply(m_TextureId, kTexDim2D, p.mipLevels != 1, m_ColorSpace);
    m_UploadedWidth = p.width;
    m_UploadedHeight = p.height;
    m_UploadedMipCount = p.mipLevels;
    m_UploadedFormat = p.textureFormat;
    // The parameters stay, so that a later restore knows to read the file again.
    m_BakedData.clear();
}

// Leaves the m_Uploaded fields alone. On a new texture they stay 0, so the placeholder does not
// count as an output and the first generated picture drops the 1 x 1 texture instead of writing
// into it.
void ProceduralTexture::UploadPlaceholder()
{
    DropDeviceTexture();
    static const uint8_t kRed[4] = {0xFF, 0x00, 0x00, 0xFF};
    if (HasGfxDevice())
        CurrentGfxDevice().UploadTexture2DLevels(m_TextureId, kTexDim2D, kRed, sizeof(kRed), 1, 1, kPlaceholderFormat,
                                                 1, 1, m_LightmapFormat, 0);
    TextureIdRegistry::Register(m_TextureId, this);
    m_Output.flags |= kOutputOnDevice;
    m_Output.uploadState = kUploadPlaceholder;
    m_TextureSettings.Apply(m_TextureId, kTexDim2D, false, m_ColorSpace);
}

void ProceduralTexture::UploadGenerated(SubstanceOutputImage& output)
{
    const int width = output.width, height = output.height;
    // The computed count is written back into the image, because the settings call at the end
    // reads output.mipCount again.
    if (output.mipCount == 0)
        output.mipCount = static_cast<uint8_t>(CalcMipCount(width, height, 1));
    const int mipCount = output.mipCount;
    uint32_t flags = 0;
    // A changed size, mip count or format needs a new device texture. A 512 x 512 picture followed
    // by one of the same shape keeps the texture and passes 0; a 256 x 256 one drops it and passes
    // 2, as the baked upload does.
    if (m_UploadedWidth != width || m_UploadedHeight != height || m_UploadedMipCount != mipCount ||
        m_UploadedFormat != m_Output.kitFormat)
    {
        DropDeviceTexture();
        flags = 2;
    }
    // The byte count follows from shape and format, so output.data must hold the whole mip chain
    // in kitFormat.
    const int64_t bytes = MipChainSize(width, height, m_Output.kitFormat, mipCount);
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    UploadTexture2DWithMipLimit(m_TextureId, static_cast<const uint8_t*>(output.data), static_cast<size_t>(bytes), width,
                                height, mipCount, m_Output.kitFormat, flags, m_LightmapFormat,
                                ColorSpaceValue(m_ColorSpace), GlobalTextureMipLimit());
    TextureIdRegistry::Register(m_TextureId, this);
    m_Output.flags |= kOutputOnDevice;
    m_UploadedWidth = width;
    m_UploadedHeight = height;
    m_UploadedMipCount = mipCount;
    m_UploadedFormat = m_Output.kitFormat;
    // Keeps a main-memory copy for ReadPixels32, only for readable materials and the formats of
    // four bytes per texel. Just level 0 is copied: 256 x 256 takes 262144 bytes. The cast to
    // size_t comes first so that the product is not computed in int.
    if (m_MaterialLink != nullptr && (m_Output.kitFormat == 4 || m_Output.kitFormat == 5) &&
        (m_MaterialLink->GetRequest().m_Flags & kSubstanceReadable) != 0)
    {
        const uint8_t* level0 = static_cast<const uint8_t*>(output.data);
        m_BakedData.assign(level0, level0 + static_cast<size_t>(width) * height * 4);
        m_BakedParameters = {width, height, mipCount, m_Output.kitFormat};
    }
    // Waits until the new picture is uploaded, so the material goes on showing the replaced
    // texture until there is something to show instead.
    if ((m_Output.flags & kOutputRepointSheet) != 0)
        RepointMaterialSheet();
    m_TextureSettings.Apply(m_TextureId, kTexDim2D, output.mipCount != 1, m_ColorSpace);
    m_Output.uploadState = kUploadGenerated;
}

void ProceduralTexture::RepointMaterialSheet()
{
    if (m_MaterialLink != nullptr)
        m_MaterialLink->SetTextureOverride(m_ReplacedTextureID, this);
    // Cleared even without a material, so the override is attempted once and not at each later
    // upload.
    m_Output.flags &= ~kOutputRepointSheet;
}

void ProceduralTexture::UnloadFromDevice(bool) { DropDeviceTexture(); }

void ProceduralTexture::UploadToDevice()
{
    // Width 0 means that no baked picture was ever recorded, so there is nothing to restore from.
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        // The first upload consumed the baked bytes: read them from the file again.
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(this);
        // The reload may bring no bytes, or there may be no manager; the texture then stays off
        // the device.
        if (m_BakedData.empty())
            return;
    }
    UploadBakedData();
}

// Checks the format, then the readable flag, then the data, and touches destination only after all
// three pass. Without a linked material the readable check is skipped and the warning carries an
// empty name.
bool ProceduralTexture::ReadPixels32(uint8_t* destination) const
{
    const char* materialName = m_MaterialLink != nullptr ? m_MaterialLink->GetObjectName() : "";
    if (m_Output.format != 1)
    {
        OLVEX_WARNING("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.",
                      materialName);
        return false;
    }
    if (m_MaterialLink != nullptr && (m_MaterialLink->GetRequest().m_Flags & kSubstanceReadable) == 0)
    {
        OLVEX_WARNING("The isReadable property of Substance %s should be set to true in order to use GetPixels32 on "
                      "its texture outputs.",
                      materialName);
        return false;
    }
    if (m_BakedData.empty() || (m_BakedParameters.textureFormat != 4 && m_BakedParameters.textureFormat != 5))
        return false;
    const int w = m_BakedParameters.width, h = m_BakedParameters.height;
    // The view covers level 0 only, and the blit reorders format 5 into format 4. The const_cast
    // is needed for ImageView's pointer; the source is only read.
    ImageView source(w, h, TextureRowBytes(w, m_BakedParameters.textureFormat), m_BakedParameters.textureFormat,
                     const_cast<uint8_t*>(m_BakedData.data()));
    ImageView target(w, h, TextureRowBytes(w, 4), 4, destination);
    BlitImageView(target, source, false, kImageBlitCopy);
    return true;
}

// A destination of format 4 and the baked size is filled directly. Any other goes through a
// temporary of the baked size and is scaled bilinearly, so a failed read leaves the destination
// untouched.
bool ProceduralTexture::ExtractImage(ImageBuffer& destination, int) const
{
    bool ok = false;
    if (destination.GetFormat() == 4 && destination.GetWidth() == m_BakedParameters.width &&
        destination.GetHeight() == m_BakedParameters.height)
        ok = ReadPixels32(destination.GetPixels());
    else if (m_BakedParameters.width > 0 && m_BakedParameters.height > 0)
    {
        ImageBuffer temporary(m_BakedParameters.width, m_BakedParameters.height, 4);
        if (temporary.GetPixels() == nullptr)
            return false;
        ok = ReadPixels32(temporary.GetPixels());
        if (ok)
            BlitImageView(destination, temporary, false, kImageBlitBilinear);
    }
    else
        ok = ReadPixels32(nullptr);
    if (!ok)
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture data not accessible.");
    return ok;
}

ProceduralTexture* ProceduralTexture::CreateForMaterial(ProceduralMaterial& material, ProceduralTexture* templateTexture)
{
    ProceduralTexture* texture = NewEngineObject<ProceduralTexture>(4, kMemTexture);
    texture->SetMaterial(&material);
    // Upload state and flags describe this object's own device texture, so they are saved before
    // the template's description overwrites them. hasOutput is cleared for the same reason: the
    // template's picture is not this texture's, and false makes ApplyOutputs request a render.
    const int32_t uploadState = texture->m_Output.uploadState;
    const int32_t ownFlags = texture->m_Output.flags;
    texture->m_Output = templateTexture != nullptr ? templateTexture->m_Output : SubstanceOutputDesc();
    texture->m_Output.textureID = texture->GetInstanceID();
    texture->m_Output.uploadState = uploadState;
    texture->m_Output.flags = ownFlags | kOutputRepointSheet;
    texture->m_Output.hasOutput = false;
    if (templateTexture != nullptr)
    {
        texture->m_ReplacedTextureID = templateTexture->GetTextureId();
        texture->SetObjectName(templateTexture->GetObjectName());
        texture->m_TextureSettings = templateTexture->m_TextureSettings;
        texture->ChangeLightmapFormat(templateTexture->GetLightmapFormat());
    }
    // Runs after the copies because it derives kitFormat from the copied format and adjusts the
    // copied lightmap format.
    texture->ComputeFormat();
    return texture;
}

// Takes over desc but keeps what is true of this texture alone. hasOutput comes from the uploaded
// width: 512 gives true, while a texture with only a placeholder gives false and is rendered in
// the next run.
void ProceduralTexture::ApplyOutputDesc(const SubstanceOutputDesc& desc)
{
    const int32_t flags = m_Output.flags, uploadState = m_Output.uploadState;
    m_Output = desc;
    m_Output.flags = flags;
    m_Output.uploadState = uploadState;
    m_Output.hasOutput = m_UploadedWidth != 0;
}
