/*
 * Narrows Texture2D to textures of six square faces. InitTexture turns away sizes a cube map
 * cannot have before the base allocates anything, UploadTexture hands all six faces to the device
 * as one block, and RebuildMipMaps lets the base do the work once the store is known to suit it.
 * The pixel store in m_PixelStore is shared by these steps and may be given up after an upload.
 */
#include "Runtime/Rendering/Textures/Cubemap.h"

#include "Runtime/Device/GfxDevice.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Image/TextureSizes.h"

Cubemap::Cubemap(int memoryLabel, ObjectCreationMode mode) : Texture2D(memoryLabel, mode), m_SourceTextures(6)
{
    m_TextureDimension = kTexDimCube;
}

OLVEX_IMPLEMENT_SERIALIZE(Cubemap)

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int, int mipCount, void* nativeHandle)
{
    if (!IsPow2(width) || !IsPow2(height))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture has non-power of two size");
        return false;
    }
    if (width != height)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Cubemap faces must be square");
        return false;
    }
    if (!Texture2D::InitTexture(width, height, format, flags, 6, mipCount, nativeHandle))
        return false;
    m_TextureDimension = kTexDimCube;
    return true;
}

void Cubemap::UploadTexture(bool forceFull)
{
    SharedTextureData* store = m_PixelStore;
    if (GetGpuWidth() != GetGpuHeight() || store == nullptr || store->GetImageCount() != 6)
    {
        // Stops here: the faces the device would read are not all in the store.
        OLVEX_ERROR("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
        return;
    }
    // Unsharing can put another store in m_PixelStore, so the pointer is read again before it is
    // used.
    UnshareTextureData();
    store = m_PixelStore;
    // This extra reference covers the upload. Exactly one branch below gives it back: the device
    // through ReleaseSharedObjectB, or Release when there is no device.
    store->AddRef();
    // The first upload passes 3 even when not forced, because m_MainCreated is set only further
    // down.
    const uint32_t flags = forceFull || !m_MainCreated ? 3u : 1u;
    if (HasGfxDevice())
    {
        GfxDevice& device = CurrentGfxDevice();
        const size_t faceBytes = static_cast<size_t>(store->GetImageSize());
        device.UploadCubemapFaces(m_TextureId, store->Data(), faceBytes * 6, faceBytes, GetGpuWidth(),
                                  store->GetFormat(), store->GetMipCount(), flags, ColorSpaceForDevice());
        device.ReleaseSharedObjectB(store);
    }
    else
        store->Release(kMemTexture);
    TextureIdRegistry::Register(m_TextureId, this);
    // Must come before ApplySettings, which would otherwise send the device whatever wrap mode was
    // loaded or set.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_MainCreated = true;
    if (HasGfxDevice())
        CurrentGfxDevice().LabelTexture(m_TextureId, GetObjectName());
    if (!m_IsReadable)
        ReleaseStore();
}

void Cubemap::RebuildMipMaps()
{
    if (!HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetFormat()))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_PixelStore == nullptr || m_PixelStore->GetImageCount() != 6)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Cubemap must have 6 faces");
        return;
    }
    Texture2D::RebuildMipMaps();
}
