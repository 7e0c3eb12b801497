// Texture2D: creation and sizes, the stored form, the upload with its non-power-of-two copies,
// the loading thread's hand-over, device unload and reload.

#include "Runtime/Rendering/Textures/Texture2D.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"
#include "Runtime/Image/TextureSizes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace
{

// Rounds up: 5 gives 8, 8 stays 8, and zero or a negative value gives 1. The cap at 1 << 30 keeps
// the shift from overflowing an int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// The exponent of NextPowerOfTwo: 5 gives 3 and 1 gives 0.
int Log2OfNextPowerOfTwo(int value)
{
    int log = 0;
    while ((1 << log) < value && log < 30)
        ++log;
    return log;
}

// As used below, 0 means sizes must be powers of two, above 0 allows other sizes without mipmaps,
// and 2 allows them with mipmaps too.
int NpotLevel() { return GetGraphicsCaps().gles.npotSupport; }

// Compressed formats the CPU can decode (and so scale): PVRTC and DXT.
bool HasDecoder(TextureFormat format) { return (format >= 10 && format <= 12) || (format >= 30 && format <= 33); }

// A view of one level of an image of the store (uncompressed formats only).
bool StoreLevelView(SharedTextureData& store, int image, int mip, ImageView* view)
{
    // The image index is checked here, but mip has to be a level the store holds. The view is
    // written only on success.
    if (store.DataSize() == 0 || IsCompressedTextureFormat(store.GetFormat()) || image < 0 ||
        image >= store.GetImageCount())
        return false;
    // The shorter side of a long texture reaches 1 before the chain ends, so it is held at 1:
    // level 3 of 16 x 4 is 2 x 1.
    const int width = std::max(store.GetWidth() >> mip, 1);
    const int height = std::max(store.GetHeight() >> mip, 1);
    // Images lie at a fixed stride of one image size, and the level offset is the same inside each
    // of them.
    uint8_t* pixels = store.Data() + static_cast<size_t>(store.GetImageSize()) * image + store.LevelOffset(mip);
    *view = ImageView(width, height, TextureRowBytes(width, store.GetFormat()), store.GetFormat(), pixels);
    return true;
}

// Fills the destination from one image: scaled (bilinear), or copied to the top-left corner with
// the last column and row repeated. False when the source cannot be decoded.
bool ExtractStoreImage(const SharedTextureData& store, const ImageView& destination, bool scale, int image)
{
    // Starts from the level nearest the wanted size, so less has to be scaled. The bound matters
    // for stores without mipmaps, where level 0 is the only source.
    const int mip = std::min(store.GetMipCount() - 1, SourceMipForSize(store.GetWidth(), store.GetHeight(),
                                                                       destination.GetWidth(), destination.GetHeight()));
    const int width = std::max(store.GetWidth() >> mip, 1);
    const int height = std::max(store.GetHeight() >> mip, 1);
    const uint8_t* level = store.Data() + static_cast<size_t>(store.GetImageSize()) * image + store.LevelOffset(mip);
    const auto place = [&](const ImageView& source) {
        if (scale)
        {
            BlitImageView(destination, source, false, kImageBlitBilinear);
            return;
        }
        BlitImageView(destination, source, false, kImageBlitCopy);
        // Without the repeated edge, filtering near the border of the copied picture would mix in
        // pixels that were never written.
        PadImageEdges(destination, std::min(width, destination.GetWidth()), std::min(height, destination.GetHeight()));
    };
    if (!IsCompressedTextureFormat(store.GetFormat()))
    {
        place(ImageView(width, height, TextureRowBytes(width, store.GetFormat()), store.GetFormat(),
                        const_cast<uint8_t*>(level)));
        return true;
    }
    // Only the bytes from this level to the end of the store are offered to the decoder.
    const size_t left = store.DataSize() - static_cast<size_t>(level - store.Data());
    DecodedRegion region = DecodeCompressedRegion(level, left, width, height, store.GetFormat(), 0, 0, width, height);
    // Returns before anything is written, so the destination keeps its old contents when decoding
    // fails.
    if (region.pixels == nullptr)
        return false;
    place(ImageView(width, height, region.rowLength * 4, kTexFormatRGBA32, region.pixels));
    // Freed only after place has run, because the source view points into the decoded pixels.
    FreeDecodedRegion(region);
    return true;
}

// Copies one level into the same level of a store at another size.
void CopyLevelInto(const SharedTextureData& source, SharedTextureData& destination, int image, int mip, bool scale)
{
    // An empty source has no pixels to read, so the destination level is left as it was.
    if (source.GetWidth() == 0 || source.GetHeight() == 0)
        return;
    const int width = std::max(destination.GetWidth() >> mip, 1);
    const int height = std::max(destination.GetHeight() >> mip, 1);
    uint8_t* target = destination.Data() + static_cast<size_t>(destination.GetImageSize()) * image +
                      destination.LevelOffset(mip);
    const TextureFormat format = destination.GetFormat();
    // Padding a compressed level copies whole blocks, so it needs no decoding and keeps the
    // format. The remaining cases go through pixel views, which is why a scaled destination must
    // be uncompressed.
    if (!scale && IsCompressedTextureFormat(format))
    {
        const int sourceMip = std::min(source.GetMipCount() - 1,
                                       SourceMipForSize(source.GetWidth(), source.GetHeight(), width, height));
        const uint8_t* level = source.Data() + static_cast<size_t>(source.GetImageSize()) * image + source.LevelOffset(sourceMip);
        CopyBlockRowsPadded(format, level, std::max(source.GetWidth() >> sourceMip, 1),
                            std::max(source.GetHeight() >> sourceMip, 1), target, width, height, true);
        return;
    }
    ExtractStoreImage(source, ImageView(width, height, TextureRowBytes(width, format), format, target), scale, image);
}

// ---------------------------------------------------------------- pending uploads

struct PendingUploads
{
    // Guards the list, which the loading thread appends to while the main thread empties it or
    // blanks entries.
    Mutex mutex;
    // Not owned. An entry turns null when its texture is released while waiting, so readers have
    // to skip nulls.
    dynamic_array<Texture2D*> textures{kMemTexture};
};
// Null until CreatePendingTextureUploads runs; until then PrepareOnLoadingThread queues nothing.
PendingUploads* g_Pending = nullptr;
} // namespace

int SourceMipForSize(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    // The side that shrinks most decides: from 256 x 64 to 64 x 64 gives max(0, 8 - 6, 6 - 6) = 2,
    // a level of 64 x 16. Enlarging gives negative differences and so level 0.
    return std::max({0, Log2OfNextPowerOfTwo(sourceWidth) - Log2OfNextPowerOfTwo(destinationWidth),
                     Log2OfNextPowerOfTwo(sourceHeight) - Log2OfNextPowerOfTwo(destinationHeight)});
}

int GpuTextureSize(int size, bool mipMapped, TextureFormat format)
{
    const int block = TextureFormatBlockSize(format);
    // Rounded up to whole blocks first, since a compressed image cannot end inside a block. With
    // blocks of 4, a size of 10 becomes 12, and then 16 where powers of two are required.
    size = (size + block - 1) / block * block;
    const int level = NpotLevel();
    // No device sets the flag that makes compressed textures powers of two on restricted devices.
    if ((mipMapped && level == 2) || (!mipMapped && level > 0))
        return size;
    return NextPowerOfTwo(size);
}

int FullMipCountForGpu(int width, int height, TextureFormat format)
{
    // Counted from the device size, which can be one level longer than the texture's own. Where
    // powers of two are required, 100 x 100 becomes 128 x 128 and has 8 levels instead of 7.
    return CalcMipCount(GpuTextureSize(width, true, format), GpuTextureSize(height, true, format), 1);
}

// Reverses the byte order in place, in pairs for 16-bit pixels and in fours for float channels, so
// a second call restores the original. Other formats stay untouched, as does an incomplete group
// at the end.
void SwapPixelBytes(uint8_t* bytes, size_t count, TextureFormat format)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
        for (size_t i = 0; i + 1 < count; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    else if (format == kTexFormatARGBFloat)
        for (size_t i = 0; i + 3 < count; i += 4)
        {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
}

// ---------------------------------------------------------------- object

Texture2D::Texture2D(int memoryLabel, ObjectCreationMode mode) : Texture(memoryLabel, mode)
{
    // A second id for the copy that is padded instead of scaled; its device texture is made only
    // when an upload needs it.
    m_PaddedTextureId = HasGfxDevice() ? RealGfxDevice().NextTextureId() : 0;
}

Texture2D::~Texture2D() { ReleasePixelStore(); }

void Texture2D::ResetToDefaults()
{
    Texture::ResetToDefaults();
    // The base reset leaves the sampling record alone, so it is put back to its defaults here.
    m_TextureSettings.Reset();
}

bool Texture2D::AllowsNonPowerOfTwo() const
{
    const int level = NpotLevel();
    if (level == 0)
        return false;
    return HasMipMap() ? level == 2 : level > 0;
}

void Texture2D::UpdatePowerOfTwoFlag()
{
    m_PowerOfTwo = IsPow2(m_Width) && IsPow2(m_Height);
    // At level 1 such a size can only be sampled with clamped coordinates, so the repeat setting
    // is overwritten in the record itself.
    if (!m_PowerOfTwo && NpotLevel() == 1 && !HasMipMap())
        m_TextureSettings.m_WrapMode = 1;
}

// Counted from the texture's own size, so it can be smaller than m_MipCount when the device size
// is larger.
int Texture2D::DataMipCount() const { return HasMipMap() ? CalcMipCount(m_Width, m_Height, 1) : 1; }

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                            void* nativeHandle)
{
    // Zero is accepted and gives an empty texture, which UploadTexture later passes over.
    if (width < 0 || height < 0 || width > 16384 || height > 16384)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "TextureFormat is invalid!");
        return false;
    }
    const bool mips = (flags & kTextureCreateMipMaps) != 0;
    int64_t imageSize;
    // -1 asks for the count to be worked out: a full chain for the device size, or one level
    // without the mipmap flag.
    if (mipCount == -1)
        mipCount = mips ? FullMipCountForGpu(width, height, format) : 1;
    // The chain of exactly the levels the store says it holds: a non-power-of-two size can have
    // one level more at its GPU size than at its own, and that level must exist in the store too.
    imageSize = mips ? MipChainSize(width, height, format, mipCount) : TextureLevelSize(width, height, format);
    const int64_t total = imageSize * std::max(imageCount, 0);
    // The store keeps its sizes as 32-bit ints, so the sums are made in 64 bits and checked first.
    // Two 16384 x 16384 images at 4 bytes per pixel need 2147483648 bytes, one more than fits, and
    // the call fails before the texture is changed.
    if (imageSize > INT32_MAX || total > INT32_MAX || total + TextureFormatExtraBytes(format) > INT32_MAX)
        return false;
    if (nativeHandle != nullptr)
    {
        if (HasGfxDevice())
            CurrentGfxDevice().AdoptOutsideTexture(m_TextureId, nativeHandle, kTexDim2D);
        // The pixels live in the outside texture, so no CPU store is allocated for them.
        flags |= kTextureCreateNoStore;
    }
    return InitTextureStorage(width, height, format, static_cast<int>(imageSize), flags, imageCount, mipCount);
}

bool Texture2D::InitTextureStorage(int width, int height, TextureFormat format, int imageSize, int flags,
                                   int imageCount, int mipCount)
{
    // With the keep flag only the CPU pixels go. The created flags stay set, so the next unforced
    // upload updates the existing device textures instead of making new ones.
    if (flags & kTextureCreateKeepGpuTextures)
        ReleaseStore();
    else
        ReleasePixelStore();
    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    const bool mips = (flags & kTextureCreateMipMaps) != 0;
    m_GpuWidth = GpuTextureSize(width, mips, format);
    m_GpuHeight = GpuTextureSize(height, mips, format);
    const int full = CalcMipCount(m_GpuWidth, m_GpuHeight, 1);
    // A count outside 1 to the full chain falls back to a single level.
    m_MipCount = mipCount > 0 && mipCount <= full ? mipCount : 1;
    if (!(flags & kTextureCreateNoStore))
    {
        // A texture made under the cache label keeps its pixels under that label too; others use
        // the general texture label.
        const MemoryLabel label = MemoryLabelOf() == kMemTextureCache ? kMemTextureCache : kMemTexture;
        m_PixelStore = OLVEX_NEW(SharedTextureData, kMemTexture)(label, width, height, format, imageSize, imageCount,
                                                                 m_MipCount, !(flags & kTextureCreateUninitialised));
    }
    // Taken from the device size, because that is the texture being sampled. An empty texture gets
    // 1 instead of a division by zero.
    SetTexelSize(m_GpuWidth > 0 ? 1.0f / m_GpuWidth : 1.0f, m_GpuHeight > 0 ? 1.0f / m_GpuHeight : 1.0f);
    UpdatePowerOfTwoFlag();
    return true;
}

void Texture2D::ReleasePixelStore()
{
    ReleaseStore();
    DropDeviceTextures();
}

// Checks the stored shape, makes a matching store and returns the address the stored bytes are to
// be read into. Null tells the reader to skip them. The store keeps ownership of the returned
// memory.
uint8_t* Texture2D::PrepareStoredImage(int width, int height, TextureFormat format, int imageSize, int imageCount,
                                       int mipCount, size_t byteCount)
{
    ReleasePixelStore();
    // Emptied before any check, so each early return leaves a texture of size 0 without pixels
    // instead of a mix of old and new values.
    m_Width = m_Height = m_GpuWidth = m_GpuHeight = 0;
    m_MipCount = 1;
    if (width == 0 && height == 0 && byteCount == 0)
    {
        m_TextureFormat = format;
        return nullptr; // a texture stored without pixels
    }
    // Outside bytes decide every size below: each must agree with the others before a store exists.
    const bool sizesValid = width > 0 && height > 0 && width <= 16384 && height <= 16384 && mipCount > 0 &&
                            mipCount <= CalcMipCount(width, height, 1) + 1 && imageCount > 0 && imageCount <= 6;
    // The image size must follow from the shape, and the byte count from the image size, so a read
    // of byteCount bytes exactly fills the images. The products are made in 64 bits, where they
    // cannot wrap round.
    if (!IsValidTextureFormat(format) || !sizesValid ||
        imageSize != MipChainSize(width, height, format, mipCount) ||
        static_cast<int64_t>(byteCount) != static_cast<int64_t>(imageCount) * imageSize ||
        static_cast<int64_t>(byteCount) + TextureFormatExtraBytes(format) > INT32_MAX)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "Texture '%s' has damaged image data (format %d, %dx%d, %d mips, %d images of %d bytes, "
                           "%zu bytes stored); it keeps no pixels",
                           GetObjectName(), format, width, height, mipCount, imageCount, imageSize, byteCount);
        return nullptr;
    }
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_GpuWidth = GpuTextureSize(width, mipCount > 1, format);
    m_GpuHeight = GpuTextureSize(height, mipCount > 1, format);
    m_MipCount = mipCount;
    const MemoryLabel label = MemoryLabelOf() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    m_PixelStore = OLVEX_NEW(SharedTextureData, kMemTexture)(label, width, height, format, imageSize, imageCount,
                                                             mipCount, true);
    // Needs no zero test, as the checks above have ruled out empty sizes.
    SetTexelSize(1.0f / m_GpuWidth, 1.0f / m_GpuHeight);
    UpdatePowerOfTwoFlag();
    return m_PixelStore->Data();
}

OLVEX_IMPLEMENT_SERIALIZE(Texture2D)

// ---------------------------------------------------------------- upload

void Texture2D::PrepareUploadData(SharedTextureData** main, SharedTextureData** padded)
{
    // The upload handles 2D textures only, so a 1D texture is treated as 2D from here on.
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    SharedTextureData& own = *m_PixelStore;
    const TextureFormat format = own.GetFormat();
    const int block = TextureFormatBlockSize(format);
    // Three conditions let the store go up unchanged: both sides fill whole blocks, and the size
    // is a power of two or the device accepts others.
    const bool asItIs = m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || AllowsNonPowerOfTwo());
    // A compressed format without a CPU decoder cannot be scaled or padded: it keeps its size.
    const bool cannotConvert = !asItIs && IsCompressedTextureFormat(format) && !HasDecoder(format);
    if (cannotConvert)
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "Texture '%s' of format %d cannot be brought to the device's power-of-two size; it is "
                           "uploaded at its own size",
                           GetObjectName(), format);
    if (asItIs || cannotConvert)
    {
        // One reference for each of the two results, because the caller gives them up separately
        // even though they are the same store.
        own.AddRef();
        own.AddRef();
        *main = *padded = &own;
        if (cannotConvert)
        {
            // The device texture really gets the texture's own size here, and UploadTexture
            // compares against these values to see that no padded copy is needed.
            m_GpuWidth = m_Width;
            m_GpuHeight = m_Height;
        }
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
        return;
    }
    // Only the levels the texture holds are copied, so the copies hold no more (never 0xCD levels).
    const bool mips = HasMipMap();
    const int gpuWidth = GpuTextureSize(m_Width, mips, format);
    const int gpuHeight = GpuTextureSize(m_Height, mips, format);
    const int levels = std::min(own.GetMipCount(), mips ? CalcMipCount(gpuWidth, gpuHeight, 1) : 1);
    const auto rescaled = [&](TextureFormat storeFormat) {
        // Sized for exactly the levels copied below, so the loops overwrite each level of the new
        // store.
        const int64_t imageSize = MipChainSize(gpuWidth, gpuHeight, storeFormat, levels);
        return OLVEX_NEW(SharedTextureData, kMemTexture)(kMemTexture, gpuWidth, gpuHeight, storeFormat,
                                                         static_cast<int>(imageSize), own.GetImageCount(), levels, true);
    };
    SharedTextureData* paddedStore = rescaled(format);
    for (int image = 0; image < own.GetImageCount(); ++image)
        for (int mip = 0; mip < levels; ++mip)
            CopyLevelInto(own, *paddedStore, image, mip, false);
    // This usage takes the padded picture as its main texture, so no scaled copy is made; the
    // texture's own store fills the second result and gets a reference to match.
    if (m_LightmapFormat == 6)
    {
        own.AddRef();
        *main = paddedStore;
        *padded = &own;
        return;
    }
    // Scaling works on decoded pixels, which cannot go back into a block format here, so a
    // compressed texture's main copy becomes RGBA32. The padded copy keeps its format.
    SharedTextureData* mainStore = rescaled(IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    for (int image = 0; image < own.GetImageCount(); ++image)
        for (int mip = 0; mip < levels; ++mip)
            CopyLevelInto(own, *mainStore, image, mip, true);
    *main = mainStore;
    *padded = paddedStore;
}

// Sends one store to the device under the given id and uses up one reference to it, so the caller
// must not touch the store afterwards unless it holds another.
bool Texture2D::UploadStore(SharedTextureData* store, TextureID id, bool created, bool main)
{
    // created tells whether this id already has a device texture to update.
    uint32_t flags = created ? 1u : 3u;
    if (m_CreationFlags & kTextureCreateUploadFlag4)
        flags |= 4;
    if (main && m_IsReadable)
        flags |= 16;
    // The store's own level count: the device never reads past the levels it holds.
    const int levels = std::min(store->GetMipCount(),
                                HasMipMap() ? CalcMipCount(store->GetWidth(), store->GetHeight(), 1) : 1);
    UploadTexture2DWithMipLimit(id, store->Data(), store->ImagesSize(), store->GetWidth(), store->GetHeight(), levels,
                                store->GetFormat(), flags, m_LightmapFormat, ColorSpaceForDevice(),
                                GlobalTextureMipLimit());
    // Repeated uploads leave the entry unchanged; it is removed when the texture is released on
    // the main thread.
    TextureIdRegistry::Register(id, this);
    // With a device the reference is given up through it, as a pending upload may still be reading
    // the bytes. Without one nothing else reads them, so it is dropped directly.
    if (HasGfxDevice())
        CurrentGfxDevice().ReleaseSharedObjectB(store);
    else
        store->Release(kMemTexture);
    return true;
}

void Texture2D::UploadTexture(bool forceFull)
{
    if (m_PixelStore == nullptr)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "No texture data available to upload");
        return;
    }
    // Has to come before PrepareUploadData, which divides by the width and height.
    if (m_PixelStore->GetWidth() == 0 || m_PixelStore->GetHeight() == 0)
        return;
    SharedTextureData* main = nullptr;
    SharedTextureData* padded = nullptr;
    PrepareUploadData(&main, &padded);
    if (m_LightmapFormat == 6)
    {
        // The device size is read back from the store chosen as main, since that decides what the
        // texel size must match.
        m_GpuWidth = main->GetWidth();
        m_GpuHeight = main->GetHeight();
        SetTexelSize(1.0f / m_GpuWidth, 1.0f / m_GpuHeight);
    }
    // True when the device texture is new. UploadStore takes the opposite sense, whether one
    // already exists, so the two expressions must stay each other's inverse.
    const bool created = !m_MainCreated || forceFull;
    UploadStore(main, m_TextureId, m_MainCreated && !forceFull, true);
    m_MainCreated = true;
    // When the own store already has the device size, the padded copy would show the same picture,
    // so its reference is dropped and the second id stays unused.
    const bool ownAtGpuSize = m_PixelStore->GetWidth() == m_GpuWidth && m_PixelStore->GetHeight() == m_GpuHeight;
    if (ownAtGpuSize || m_LightmapFormat == 6)
        padded->Release(kMemTexture);
    else
    {
        UploadStore(padded, m_PaddedTextureId, m_PaddedCreated && !forceFull, false);
        m_PaddedCreated = true;
    }
    if (HasGfxDevice())
        CurrentGfxDevice().LabelTexture(m_TextureId, GetObjectName());
    // A new device texture starts with the device's own sampling (a mipmapped filter), which
    // samples a texture without mipmaps as opaque black: it takes the texture's settings at once.
    if (created)
        ApplySettings();
    // Runs last, as the size comparison above still reads the store. It gives up only the
    // texture's own reference; a pending upload keeps the bytes alive through its own.
    if (!m_IsReadable)
        ReleaseStore();
}

void Texture2D::ApplySettings()
{
    const bool mips = HasMipMap();
    const int colorSpace = ColorSpaceForDevice();
    m_TextureSettings.Apply(m_TextureId, GetDimension(), mips, colorSpace);
    // The padded copy is a separate device texture and would otherwise keep its old sampling.
    // Before it is created there is nothing to set.
    if (m_PaddedCreated)
        m_TextureSettings.Apply(m_PaddedTextureId, GetDimension(), mips, colorSpace);
}

bool Texture2D::GetImageView(int image, int mip, ImageView* view)
{
    if (m_PixelStore == nullptr)
        return false;
    // The view can be written through, so the store is made private first. The view stays valid
    // only until the store is released or replaced, which an upload of a non-readable texture
    // does.
    UnshareTextureData();
    return StoreLevelView(*m_PixelStore, image, mip, view);
}

bool Texture2D::ExtractImage(ImageBuffer& destination, int imageIndex) const
{
    // ExtractStoreImage does not check the index itself, so a bad one has to be stopped here.
    if (m_PixelStore == nullptr || imageIndex < 0 || imageIndex >= m_PixelStore->GetImageCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture is not accessible.");
        return false;
    }
    return ExtractStoreImage(*m_PixelStore, destination, true, imageIndex);
}

void Texture2D::RebuildMipMaps()
{
    if (!HasMipMap() || m_PixelStore == nullptr)
        return;
    // Each smaller level is drawn from pixel views, which compressed stores cannot give.
    if (IsCompressedTextureFormat(GetFormat()))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    UnshareTextureData();
    SharedTextureData& store = *m_PixelStore;
    // Level by level, so a store holding fewer levels than the full chain is never written past.
    for (int image = 0; image < store.GetImageCount(); ++image)
        for (int mip = 1; mip < store.GetMipCount(); ++mip)
        {
            ImageView larger, smaller;
            // Each level is made from the one just above it, 64 from 128 and then 32 from 64, so
            // the levels must be built from large to small.
            if (StoreLevelView(store, image, mip - 1, &larger) && StoreLevelView(store, image, mip, &smaller))
                BlitImageView(smaller, larger, false, kImageBlitBilinear);
        }
}

void Texture2D::UpdateMipsAndUpload()
{
    RebuildMipMaps();
    UploadTexture(false);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Set before the upload, because UploadTexture reads the flag to decide whether to free
        // the store afterwards.
        m_IsReadable = false;
        // Marks the device copy as the only one, which makes an unforced UnloadFromDevice keep it
        // and UploadToDevice leave it alone.
        m_PixelsDiscarded = true;
    }
    // A compressed chain cannot be rebuilt, so it goes up with the levels it has even when an
    // update is asked for.
    if (IsCompressedTextureFormat(GetFormat()) || !updateMipmaps)
        UploadCurrent();
    else
        UpdateMipsAndUpload();
}

void Texture2D::DropDeviceTextures()
{
    if (HasGfxDevice())
    {
        if (m_MainCreated)
            CurrentGfxDevice().DropTexture(m_TextureId);
        if (m_PaddedCreated)
            CurrentGfxDevice().DropTexture(m_PaddedTextureId);
    }
    // Cleared even without a device, so the next upload creates both textures afresh.
    m_MainCreated = m_PaddedCreated = false;
}

void Texture2D::UnloadFromDevice(bool force)
{
    // A texture with discarded pixels could not be uploaded again, so only force drops its device
    // copy.
    if (!m_PixelsDiscarded || force)
        DropDeviceTextures();
}

void Texture2D::UploadToDevice()
{
    if (m_PixelsDiscarded)
        return;
    // A readable texture should still have its pixels; if the store is gone, UploadTexture reports
    // it instead of reading the file.
    if (m_PixelStore != nullptr || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    // The pixels went with the first upload: read them again from the file, keeping the settings.
    const GLTextureSettings settings = m_TextureSettings;
    // Loading replaces the sampling record with the stored one, which would lose changes made
    // while running, so the saved copy is put back and applied.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(this);
    m_TextureSettings = settings;
    ApplySettings();
}

void Texture2D::AwakeAfterLoad(int awakeMode)
{
    Texture::AwakeAfterLoad(awakeMode);
    // Keeps a texture from going up twice: a non-readable one already uploaded from the queue has
    // no store left and stops here too. Bit 0x02 matters only once the main texture exists.
    if ((awakeMode & 0x20) || m_PixelStore == nullptr || ((awakeMode & 0x02) && m_MainCreated))
        return;
    UploadTexture(false);
}

void Texture2D::ReleaseOnMainThread()
{
    // Comes before the ids are returned and zeroed, since dropping the device textures still needs
    // both.
    DropDeviceTextures();
    if (m_PaddedTextureId != 0)
    {
        TextureIdRegistry::Unregister(m_PaddedTextureId);
        if (HasGfxDevice())
            RealGfxDevice().ReturnTextureId(m_PaddedTextureId);
        m_PaddedTextureId = 0;
    }
    if (g_Pending != nullptr)
    {
        ScopedMutexLock lock(g_Pending->mutex);
        // Entries are blanked instead of removed, and all are checked because a texture may be
        // queued more than once. ProcessPendingTextureUploads skips the nulls.
        for (Texture2D*& queued : g_Pending->textures)
            if (queued == this)
                queued = nullptr;
    }
    // Last, because the base method zeroes the main id that the steps above use.
    Texture::ReleaseOnMainThread();
}

// ---------------------------------------------------------------- loading thread hand-over

void Texture2D::PrepareOnLoadingThread()
{
    // Without a queue the texture is not lost: AwakeAfterLoad can still upload it.
    if (g_Pending == nullptr)
        return;
    {
        // The inner block ends the lock before the sleep below, so the main thread can take the
        // list meanwhile.
        ScopedMutexLock lock(g_Pending->mutex);
        g_Pending->textures.push_back(this);
    }
    // Paces the loading thread against the main thread's uploads.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CreatePendingTextureUploads()
{
    if (g_Pending == nullptr)
        g_Pending = OLVEX_NEW(PendingUploads, kMemTexture)();
}

// The queue only points at its textures, so they outlive it. No loading thread may still be
// adding, because the mutex goes with the list.
void DestroyPendingTextureUploads()
{
    if (g_Pending != nullptr)
        OLVEX_DELETE(g_Pending, kMemTexture);
    g_Pending = nullptr;
}

size_t PendingTextureUploadCount()
{
    if (g_Pending == nullptr)
        return 0;
    ScopedMutexLock lock(g_Pending->mutex);
    // Counts queue entries, including those blanked by a release, so it can exceed the number of
    // uploads to come.
    return g_Pending->textures.size();
}

bool PendingTextureUploadsFree()
{
    // Only a momentary answer: the lock is given back at once and may be taken again before the
    // caller acts. A missing queue also answers false.
    if (g_Pending == nullptr || !g_Pending->mutex.TryLock())
        return false;
    g_Pending->mutex.Unlock();
    return true;
}

void Texture2D::ProcessPendingTextureUploads()
{
    if (g_Pending == nullptr)
        return;
    dynamic_array<Texture2D*> batch(kMemTempAlloc);
    g_Pending->mutex.Lock();
    // The list is copied and emptied under the lock, so textures queued during the uploads wait
    // for the next call instead of changing the batch.
    batch.assign(g_Pending->textures.begin(), g_Pending->textures.end());
    g_Pending->textures.resize_uninitialized(0);
    size_t bytes = 0;
    for (Texture2D* texture : batch)
        if (texture != nullptr && texture->GetPixelStore() != nullptr)
            bytes += static_cast<size_t>(texture->GetPixelStore()->GetImageSize());
    // A large batch keeps the lock, which makes the loading thread wait in PrepareOnLoadingThread
    // until the uploads are done. Two 256 x 256 images at 4 bytes per pixel come to exactly 524288
    // and let it go on; a third one holds it.
    const bool holdLock = bytes > 524288;
    if (!holdLock)
        g_Pending->mutex.Unlock();
    for (Texture2D* texture : batch)
        if (texture != nullptr && texture->GetPixelStore() != nullptr)
            texture->UploadTexture(false);
    // Must test the same flag as the unlock above, so that the mutex is unlocked exactly once.
    if (holdLock)
        g_Pending->mutex.Unlock();
}
