/*
 * Creates the zero-filled textures that GI results go into and gives the kit write access to the
 * faces of its cube maps. CreateCubeMap wraps a new cube map in an updater and the updater in a
 * texture handle; the kit writes through GetFaceData, and Commit then uploads the pixels.
 * Releasing the handle releases the updater, which destroys the cube map.
 */
#include "Runtime/Lighting/GI/GITextures.h"

#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"

#include <cstring>

namespace
{
constexpr int kGIHideFlags = 61;

void ZeroPixels(Texture2D& texture)
{
    texture.UnshareTextureData();
    if (SharedTextureData* store = texture.GetPixelStore())
        std::memset(store->Data(), 0, store->DataSize());
}
} // namespace

Texture2D* CreateGIOutputTexture(int width, int height, int kind, const char* name)
{
    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->ApplyHideFlags(kGIHideFlags);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        DestroyObjectNow(texture);
        return nullptr;
    }
    texture->SetObjectName(name);
    const bool lightmapKind = kind == 2 || kind == 3;
    texture->ChangeLightmapFormat(lightmapKind ? 2 : 0);
    texture->ChangeColorSpace(lightmapKind ? 0 : 1);
    // Zeroed before the upload, so the uploaded copy starts at zero too and shows no leftover
    // memory before the first result arrives.
    ZeroPixels(*texture);
    texture->UploadTexture(false);
    if (kind == 0 || kind == 1 || kind == 2 || kind == 7)
        texture->ChangeFilterMode(0);
    return texture;
}

Cubemap* CreateGICubemap(int size, bool mipMaps)
{
    Cubemap* cube = NewEngineObject<Cubemap>(4, kMemBaseObject);
    if (cube == nullptr)
        return nullptr;
    cube->ApplyHideFlags(kGIHideFlags);
    if (!cube->InitTexture(size, size, kTexFormatRGBA32, mipMaps ? kTextureCreateMipMaps : 0, 6, -1, nullptr))
    {
        DestroyObjectNow(cube);
        return nullptr;
    }
    cube->ChangeFilterMode(2);
    cube->SetObjectName("Olvex GI cubemap");
    cube->ChangeLightmapFormat(2);
    cube->ChangeColorSpace(0);
    ZeroPixels(*cube);
    cube->UploadTexture(false);
    return cube;
}

OlvexGPUCubeMapTextureUpdater::OlvexGPUCubeMapTextureUpdater(Cubemap& cubemap, int id) : m_Id(id)
{
    m_Cubemap = &cubemap;
    cubemap.UnshareTextureData();
    SharedTextureData* store = cubemap.GetPixelStore();
    // Faces lie one image size apart, so face 2 starts at twice GetImageSize(). The pointers are
    // taken once, after the unsharing, and go stale if the pixel store is replaced later.
    if (store != nullptr)
        for (int face = 0; face < 6; ++face)
            m_Faces[face] = store->Data() + static_cast<size_t>(face) * static_cast<size_t>(store->GetImageSize());
    TextureFormat format = store != nullptr ? store->GetFormat() : cubemap.GetFormat();
    // A format of -1 falls back to ARGB32, so the row pitch is still computed from a real format.
    if (format == -1)
        format = kTexFormatARGB32;
    m_RowPitch = TextureRowBytes(cubemap.GetDataWidth(), format);
    m_MipCount = cubemap.HasMipMap() ? cubemap.GetMipCount() : 1;
}

OlvexGPUCubeMapTextureUpdater::~OlvexGPUCubeMapTextureUpdater()
{
    // Resolved through the PPtr again, so a cube map that is already gone gives null and is not
    // destroyed twice.
    if (Cubemap* cube = m_Cubemap)
        DestroyObjectNow(cube);
}

// Needs an object made with new, as CreateCubeMap does; the caller's pointer is dead afterwards.
void OlvexGPUCubeMapTextureUpdater::Release() { delete this; }

void* OlvexGPUCubeMapTextureUpdater::GetFaceData(int face)
{
    return face >= 0 && face < 6 ? m_Faces[face] : nullptr;
}

void OlvexGPUCubeMapTextureUpdater::Commit()
{
    if (Cubemap* cube = m_Cubemap)
        cube->UploadTexture(false);
}

OlvexGPUTexture::~OlvexGPUTexture()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
}

void OlvexGPUTexture::Release() { delete this; }

Enlighten::IGpuTexture* OlvexGPUTextureAllocator::CreateCubeMap(int size, int id)
{
    Cubemap* cube = CreateGICubemap(size, true);
    if (cube == nullptr)
    {
        OLVEX_ERROR("Error allocating texture for dynamic cubemap.");
        return nullptr;
    }
    return new OlvexGPUTexture(new OlvexGPUCubeMapTextureUpdater(*cube, id));
}
