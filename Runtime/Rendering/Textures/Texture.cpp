/*
 * Keeps the state that textures share and carries it to the graphics device. A changed sampling
 * value goes through ApplySettings, which hands the record to the device with the anisotropy held
 * inside process-wide limits. CPU pixels sit in a reference-counted store that is copied before
 * writing when someone else also holds it. A registry maps device ids to objects, and an id leaves
 * it before the device gets the id back. A new mip limit reaches textures already on the device
 * only by unloading and uploading them again, after which hooks let procedural materials and
 * sprites follow.
 */
#include "Runtime/Rendering/Textures/Texture.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PersistentBridge.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <algorithm>
#include <cstring>
#include <map>

const char* TextureDimensionName(int dimension)
{
    // Indexed by the enum value, so a new dimension needs its name here at the same position, and
    // the range check below has to follow if kTexDimAny stops being the last one.
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "unknown";
}

namespace
{
// The reload loops skip this class because ReloadOthers reaches it through its own hook; without
// the skip it would be reloaded twice.
constexpr int kProceduralTextureClassID = 186;

int g_MipLimit = 0;
int g_AnisoMode = 1;
// The two limits start at the values SetAnisotropicFilteringMode sets for mode 1, so the start
// state is consistent without a call.
int g_UserMinAniso = 1;
int g_UserMaxAniso = 16;
TextureReloadHooks g_ReloadHooks = {};

typedef std::map<TextureID, Texture*> TextureIdMap;
// Holds plain pointers and owns no texture; a texture takes its entry out in ReleaseOnMainThread.
TextureIdMap* g_Registry = nullptr;
} // namespace

// ------------------------------------------------------------------ sampling record

void GLTextureSettings::Validate()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::EffectiveAniso() const
{
    // Tested before the limits, so a forced minimum never reaches these textures: with limits 9
    // and 16, m_Aniso 0 still gives 1, while m_Aniso 1 gives 9.
    if (m_FilterMode == 0 || m_Aniso == 0)
        return 1;
    if (m_Aniso < g_UserMinAniso)
        return g_UserMinAniso;
    if (m_Aniso > g_UserMaxAniso)
        return g_UserMaxAniso;
    return m_Aniso;
}

void GLTextureSettings::Apply(TextureID id, int dimension, bool hasMipMap, int colorSpace) const
{
    // Without a device the call is dropped, but the record stays in the texture and goes out with
    // the next Apply.
    if (!HasGfxDevice())
        return;
    CurrentGfxDevice().ApplySamplerSettings(id, dimension, m_FilterMode, m_WrapMode, EffectiveAniso(), m_MipBias,
                                            hasMipMap, colorSpace);
}

// ------------------------------------------------------------------ pixel store

int TextureFormatExtraBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : TextureFormatBytesPerPixel(format);
}

SharedTextureData::SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, int imageSize,
                                     int imageCount, int mipCount, bool initialise)
    : m_Label(label), m_Bytes(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    // The spare pixel is counted here only; ImagesSize leaves it out, so uploads that pass
    // ImagesSize do not include it.
    const size_t size = ImagesSize() + static_cast<size_t>(TextureFormatExtraBytes(format));
    m_Bytes.resize_uninitialized(size, false);
    if (initialise && size != 0)
        std::memset(m_Bytes.data(), 0xCD, size);
}

SharedTextureData::SharedTextureData(MemoryLabel label, const SharedTextureData& other)
    : m_Label(label), m_Bytes(other.m_Label), m_Width(other.m_Width), m_Height(other.m_Height),
      m_Format(other.m_Format), m_ImageSize(other.m_ImageSize), m_ImageCount(other.m_ImageCount),
      m_MipCount(other.m_MipCount)
{
    m_Bytes.assign(other.m_Bytes.begin(), other.m_Bytes.end());
}

size_t SharedTextureData::LevelOffset(int mip) const
{
    // A level starts where the chain of all larger levels ends. For 8 x 8 at 4 bytes per pixel,
    // level 2 starts at 256 + 64 = 320.
    return static_cast<size_t>(MipChainSize(m_Width, m_Height, m_Format, mip));
}

// ------------------------------------------------------------------ texture base

Texture::Texture(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode)
{
    // Straight from the real device's atomic counter, so loading threads get ids at once.
    m_TextureId = HasGfxDevice() ? RealGfxDevice().NextTextureId() : 0;
}

Texture::~Texture() = default;

void Texture::ReleaseOnMainThread()
{
    // Id 0 means the texture has none, either because no device existed at construction or because
    // this method already ran.
    if (m_TextureId == 0)
        return;
    // The entry goes first: once returned, the id may be given to another texture, and Register
    // would keep this old entry instead of the new owner.
    TextureIdRegistry::Unregister(m_TextureId);
    if (HasGfxDevice())
        RealGfxDevice().ReturnTextureId(m_TextureId);
    m_TextureId = 0;
}

void Texture::ResetToDefaults()
{
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::ColorSpaceForDevice() const { return CurrentColorSpace() == 1 ? m_ColorSpace : 0; }

// The getters are virtual, so a derived texture sends its own id, dimension and mip state.
void Texture::ApplySettings() { m_TextureSettings.Apply(GetTextureId(), GetDimension(), HasMipMap(), ColorSpaceForDevice()); }

void Texture::ChangeFilterMode(int mode)
{
    // An equal value returns before the device is touched, so setting the same value repeatedly
    // costs nothing; the other Change methods work the same way.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::ChangeWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::ChangeMipBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::ChangeLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::ChangeColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::UnshareTextureData()
{
    // A count of 1 means only this texture holds the store, so it can be written in place.
    if (m_PixelStore == nullptr || m_PixelStore->RefCount() == 1)
        return;
    // The copy is made before the old reference is given up, because that reference keeps the
    // bytes alive while they are read.
    SharedTextureData* copy = OLVEX_NEW(SharedTextureData, kMemTexture)(kMemTexture, *m_PixelStore);
    m_PixelStore->Release(kMemTexture);
    m_PixelStore = copy;
}

void Texture::ReleaseStore()
{
    if (m_PixelStore != nullptr)
        m_PixelStore->Release(kMemTexture);
    // Cleared so that a second call, or a later null check, does not meet a store this texture no
    // longer holds.
    m_PixelStore = nullptr;
}

// ------------------------------------------------------------------ registry

namespace TextureIdRegistry
{
void Create()
{
    if (g_Registry == nullptr)
        g_Registry = OLVEX_NEW(TextureIdMap, kMemTexture)();
}

void Destroy()
{
    if (g_Registry != nullptr)
        OLVEX_DELETE(g_Registry, kMemTexture);
    g_Registry = nullptr;
}

void Register(TextureID id, Texture* texture)
{
    // Makes the map on first use, so registering works even before the explicit Create call.
    Create();
    // emplace changes nothing when the id is present, so registering the same texture after each
    // upload is harmless.
    g_Registry->emplace(id, texture);
}

bool Unregister(TextureID id) { return g_Registry != nullptr && g_Registry->erase(id) != 0; }

Texture* Find(TextureID id)
{
    if (g_Registry == nullptr)
        return nullptr;
    TextureIdMap::const_iterator found = g_Registry->find(id);
    return found != g_Registry->end() ? found->second : nullptr;
}

size_t Count() { return g_Registry != nullptr ? g_Registry->size() : 0; }
} // namespace TextureIdRegistry

// ------------------------------------------------------------------ global state

TextureReloadHooks& GetTextureReloadHooks() { return g_ReloadHooks; }

namespace
{
void ReloadOthers(bool unload, bool upload)
{
    if (g_ReloadHooks.reloadProceduralMaterials != nullptr)
        g_ReloadHooks.reloadProceduralMaterials(unload, upload);
    if (g_ReloadHooks.markAllUvsStale != nullptr)
        g_ReloadHooks.markAllUvsStale();
}
} // namespace

int GlobalTextureMipLimit() { return g_MipLimit; }

void SetGlobalTextureMipLimit(int limit, bool reload)
{
    if (limit == g_MipLimit)
        return;
    g_MipLimit = limit;
    // Without a reload the limit is only stored; textures on the device keep their levels until
    // their next upload.
    if (!reload)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Texture, textures, false);
    for (Object* object : textures)
    {
        if (object->GetClassID() == kProceduralTextureClassID)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        // Not forced, so a Texture2D whose pixels were discarded keeps its device copy and its old
        // mip levels, as it has nothing to upload again.
        texture->UnloadFromDevice(false);
        texture->UploadToDevice();
    }
    ReloadOthers(true, true);
}

void ReloadAllTextures(bool unload, bool upload, bool force)
{
    // Ids are collected instead of pointers, since a pointer could dangle once an upload in the
    // loop destroys its object.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindObjectIDsOfClass(kClassID_Texture, ids, true);
    for (InstanceID id : ids)
    {
        // Looked up again each time: an upload may load or destroy other objects.
        Object* object = FindLoadedObject(id);
        if (object == nullptr)
            object = DereferenceInstanceID(id);
        if (object == nullptr || object->GetClassID() == kProceduralTextureClassID ||
            !IsDerivedFromClassID(object->GetClassID(), kClassID_Texture))
            continue;
        Texture* texture = static_cast<Texture*>(object);
        if (unload)
            texture->UnloadFromDevice(force);
        if (upload)
            texture->UploadToDevice();
    }
    ReloadOthers(unload, upload);
}

int AnisotropicFilteringMode() { return g_AnisoMode; }

void SetAnisotropicFilteringMode(int mode, bool force)
{
    // force lets the mode be set again when SetAnisoLimits has changed the limits behind it.
    if (mode == g_AnisoMode && !force)
        return;
    g_AnisoMode = mode;
    if (mode == 2)
        SetAnisoLimits(9, 16);
    else if (mode == 1)
        SetAnisoLimits(1, 16);
    else
        SetAnisoLimits(1, 1);
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Texture, textures, false);
    // The limits are read only when settings are applied, so each texture has to send its record
    // again to pick them up.
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

void SetAnisoLimits(int minimum, int maximum)
{
    // Stored without touching any texture; a direct caller sees the effect at each texture's next
    // ApplySettings.
    g_UserMinAniso = minimum;
    g_UserMaxAniso = maximum;
    if (minimum <= 0)
        OLVEX_ERROR("gUserMinAniso < 1");
    if (maximum > 16)
        OLVEX_ERROR("gUserMaxAniso > 16");
}

void GetAnisoLimits(int* minimum, int* maximum)
{
    *minimum = g_UserMinAniso;
    *maximum = g_UserMaxAniso;
}

void ResetTextureGlobals()
{
    // Resets the numbers only: the reload hooks, the id registry and settings already on the
    // device stay as they are.
    g_MipLimit = 0;
    g_AnisoMode = 1;
    g_UserMinAniso = 1;
    g_UserMaxAniso = 16;
}

// ------------------------------------------------------------------ 2D upload

void UploadTexture2DWithMipLimit(TextureID id, const uint8_t* data, size_t size, int width, int height, int mipCount,
                                 TextureFormat format, uint32_t uploadFlags, int usage, int colorSpace, int mipLimit)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    const int last = mipCount - 1;
    // At least one level always remains, and a negative limit counts as 0.
    int skip = std::max(0, std::min(mipLimit, last));
    // Backs off until both sides have 8 pixels or nothing is skipped. For 64 x 16 and a limit of
    // 3, the tops would be 8 x 2, then 16 x 4, then 32 x 8, so one level is skipped; a 4 x 4
    // texture skips none.
    while (skip > 0 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;

    const uint8_t* at = data;
    size_t left = size;
    int skipped = 0;
    const auto dropLevel = [&]() {
        const size_t levelBytes = static_cast<size_t>(TextureLevelSize(width, height, format));
        // Bounded by the bytes left, so the pointer cannot run past the end when the data is
        // shorter than its chain.
        const size_t step = std::min(levelBytes, left);
        at += step;
        left -= step;
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
        ++skipped;
    };
    while (skipped < skip)
        dropLevel();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // The device maximum outranks the 8-pixel rule. An 8192 x 8192 chain of 14 levels with a
    // maximum of 2048 drops two levels and uploads 12.
    while (skipped < last && (width > maxSize || height > maxSize))
        dropLevel();

    // Reached when the chain runs out of levels first, for example a texture without mipmaps that
    // is larger than the device allows.
    if (width > maxSize || height > maxSize)
    {
        static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
        device.UploadTexture2DLevels(id, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32, 1,
                                     uploadFlags, usage, colorSpace);
        return;
    }
    device.UploadTexture2DLevels(id, kTexDim2D, at, left, width, height, format, mipCount - skipped, uploadFlags, usage,
                                 colorSpace);
}
