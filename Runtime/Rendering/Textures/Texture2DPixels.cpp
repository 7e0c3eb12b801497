// Texture2D pixel access: single pixels and rectangles as float or packed colours, reading the
// current render target, PNG/JPEG encoding and loading.

#include "Runtime/Rendering/Textures/Texture2DPixels.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Shared by WriteImageFloatColors and SetPixel. The former passes it to OLVEX_ERROR directly as
// the first argument, where other calls pass a format string, so the text must stay free of
// percent signs.
const char* const kUnsupportedWriteFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// The placeholder of an undecodable image: 8 x 8 RGB24, W white, R red, first memory row first.
const char* const kPlaceholderRows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                                         "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};

// Declared apart from its definition because GCC does not accept the attribute after the
// declarator of a definition. The attribute makes the compiler check the arguments from position 3
// against the format string at position 2.
void ReportOnce(int instanceId, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportOnce(int instanceId, const char* format, ...)
{
    // Longer messages, for instance with a very long object name, are cut to 1023 characters plus
    // the terminator.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ReportLogEntryOnce(text, kLogModeError, instanceId);
}

// Byte offset of a level inside one image, taken as the size of the levels before it. In an 8 x 8
// texture of 4 bytes per pixel, mip 2 starts after 256 + 64 = 320 bytes. The offset of the image
// itself has to be added by the caller.
size_t LevelOffset(int width, int height, TextureFormat format, int mip)
{
    return static_cast<size_t>(MipChainSize(width, height, format, mip));
}

// Output callback of the PNG and JPEG encoders; userData is the dynamic_array they were given.
// Bytes are added after what is already there.
void AppendBytes(void* userData, const void* bytes, size_t count)
{
    dynamic_array<uint8_t>& out = *static_cast<dynamic_array<uint8_t>*>(userData);
    const size_t start = out.size();
    // Grows by at least half the old capacity, so that many small writes don't each reallocate.
    // With capacity 4096, 4000 bytes used and 200 arriving, 4200 are needed and 6144 are reserved.
    if (out.capacity() < start + count)
        out.reserve(std::max(start + count, out.capacity() + out.capacity() / 2));
    out.resize_uninitialized(start + count);
    std::memcpy(out.data() + start, bytes, count);
}

// Decodes into the texture, reshaping it to the decoded size and format when they differ.
bool DecodeInto(Texture2D& texture, ImageDecoder& decoder, const uint8_t* bytes, size_t count, TextureFormat format)
{
    MemoryReadStream(decoder, bytes, count);
    // A bad header is caught here, before the texture has been touched.
    if (decoder.HasError() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
        return false;
    const int width = decoder.GetWidth(), height = decoder.GetHeight();
    // A texture that already has the right shape and a store keeps both, and the decoder
    // overwrites its pixels in place.
    if (width != texture.GetDataWidth() || height != texture.GetDataHeight() || texture.GetFormat() != format ||
        texture.GetPixelStore() == nullptr)
    {
        // Only the mipmap flag survives the reshape; with it, the mip count of -1 below asks for
        // the full chain. The store may stay uninitialised because the decoder fills level 0, but
        // the lower levels hold no meaningful pixels until the mipmaps are rebuilt.
        const int flags = (texture.GetCreationFlags() & kTextureCreateMipMaps) | kTextureCreateUninitialised;
        if (!texture.InitTexture(width, height, format, flags, 1, -1, nullptr))
            return false;
    }
    ImageView view;
    if (!texture.GetImageView(0, 0, &view))
        return false;
    decoder.Decode(view.GetPixels(), view.GetRowBytes(), true, format);
    // An error at this point can leave the texture reshaped and partly written. LoadImage relies
    // on the false answer to replace it with the placeholder.
    return !decoder.HasError();
}
} // namespace

// Writes a rectangle of colours into one uncompressed level whose rows follow each other without
// padding. The colours are row by row, width per row, and the first row goes to image row y. All
// checks come before the first write, so a refused call leaves the image as it was.
bool WriteImageFloatColors(uint8_t* image, int imageWidth, int imageHeight, TextureFormat format, int x, int y,
                           int width, int height, int colorCount, const ColorRGBA* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        OLVEX_ERROR(kUnsupportedWriteFormat);
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        OLVEX_ERROR("Width and height must be positive");
        return false;
    }
    // Computed in 64 bits because the product can exceed an int: 50000 x 50000 is 2,500,000,000.
    // Surplus colours are accepted and ignored.
    if (static_cast<int64_t>(colorCount) < static_cast<int64_t>(width) * height)
    {
        OLVEX_ERROR("Array size must be at least width*height");
        return false;
    }
    // The sums are widened as well, so a huge x or width cannot wrap round and pass the test.
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + width > imageWidth || static_cast<int64_t>(y) + height > imageHeight)
    {
        OLVEX_ERROR("Texture rectangle is out of bounds");
        return false;
    }
    const int bpp = TextureFormatBytesPerPixel(format);
    // These formats are converted by SetPixelColor. Formats 18, 19 and 20 store plain floats and
    // are copied straight from the colour; whatever is in neither group is refused below.
    const bool viaColor = format == 1 || format == 3 || format == 4 || format == 5 || format == 7 || format == 15 ||
                          format == 16 || format == 17;
    if (!viaColor && format != 18 && format != 19 && format != 20)
    {
        OLVEX_ERROR(kUnsupportedWriteFormat);
        return false;
    }
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const ColorRGBA& color = colors[static_cast<size_t>(row) * width + column];
            // With imageWidth 8, 4 bytes per pixel, x = 2 and y = 1, the first colour lands at
            // byte (1 * 8 + 2) * 4 = 40.
            uint8_t* pixel = image + (static_cast<size_t>(y + row) * imageWidth + (x + column)) * bpp;
            if (viaColor)
                SetPixelColor(pixel, color, format);
            else
                std::memcpy(pixel, &color.r, static_cast<size_t>(format == 18 ? 4 : format == 19 ? 8 : 16));
        }
    return true;
}

// Reads a rectangle of one level into out, which must have room for width * height colours and is
// filled without gaps between rows. The imageBytes limit is used only by the block decoder;
// uncompressed reads rely on the rectangle checks and on the level really having the given size.
bool ReadImagePackedColors(const uint8_t* image, size_t imageBytes, int imageWidth, int imageHeight,
                           TextureFormat format, int x, int y, int width, int height, PackedColor32* out)
{
    if (width <= 0 || height <= 0)
    {
        OLVEX_ERROR("Width and height must be positive");
        return false;
    }
    // Each failing check overwrites the message: the last one is reported.
    char message[256] = {};
    if (x < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    if (static_cast<int64_t>(x) + width > imageWidth)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, width, imageWidth);
    if (static_cast<int64_t>(y) + height > imageHeight)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, height,
                      imageHeight);
    // An empty message means that no bounds check failed.
    if (message[0] != '\0')
    {
        OLVEX_ERROR("%s", message);
        return false;
    }
    const char* const unsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                    "RGBAFloat, RGBAHalf or one of supported compressed formats.";
    if (IsCompressedTextureFormat(format))
    {
        // Only formats with a decoder here give pixels; the others are refused, never read as garbage.
        DecodedRegion region = DecodeCompressedRegion(image, imageBytes, imageWidth, imageHeight, format, x, y, width, height);
        if (region.pixels == nullptr)
        {
            OLVEX_ERROR("%s", unsupported);
            return false;
        }
        // The decoded region starts at a block boundary, so the wanted rectangle begins somewhere
        // inside its first block. With a unit of 4 and x = 5, the region starts at pixel 4 and
        // originX is 1.
        const int originX = x % region.unit, originY = y % region.unit;
        for (int row = 0; row < height; ++row)
            std::memcpy(out + static_cast<size_t>(row) * width,
                        region.pixels + (static_cast<size_t>(originY + row) * region.rowLength + originX) * 4,
                        static_cast<size_t>(width) * 4);
        // The region belongs to this function once decoding succeeds; it may be freed only after
        // the rows have been copied out.
        FreeDecodedRegion(region);
        return true;
    }
    const int bpp = TextureFormatBytesPerPixel(format);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const uint8_t* pixel = image + (static_cast<size_t>(y + row) * imageWidth + (x + column)) * bpp;
            PackedColor32& target = out[static_cast<size_t>(row) * width + column];
            switch (format)
            {
            // Alpha8 has no colour of its own, so it reads as white with the stored alpha.
            case kTexFormatAlpha8:
                target = PackedColor32(0xFF, 0xFF, 0xFF, pixel[0]);
                break;
            case kTexFormatRGB24:
            case kTexFormatRGBA32:
            case kTexFormatARGB32:
            case kTexFormatRGB565:
            case kTexFormatBGRA32:
                target = GetPixel32(pixel, format);
                break;
            case kTexFormatRGBAHalf:
            case kTexFormatRGBAFloat:
            {
                // Float channels can lie outside 0 to 1, so they are clamped first; adding 0.5
                // then rounds to nearest instead of cutting off. 0.5 becomes 127.5 + 0.5 = 128,
                // and 2.0 becomes 255.
                const ColorRGBA color = GetPixelColor(pixel, format);
                const float channels[4] = {color.r, color.g, color.b, color.a};
                uint8_t packed[4];
                for (int i = 0; i < 4; ++i)
                    packed[i] = static_cast<uint8_t>(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f + 0.5f);
                target = PackedColor32(packed[0], packed[1], packed[2], packed[3]);
                break;
            }
            // The format is the same for every pixel, so an unsupported one ends the call at the
            // first pixel, with nothing written to out.
            default:
                OLVEX_ERROR("%s", unsupported);
                return false;
            }
        }
    return true;
}

// Encodes as RGBA32 when the source format has alpha and as RGB24 otherwise, converting into a
// temporary image only when the format differs.
bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& out)
{
    const TextureFormat target = TextureFormatHasAlpha(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    // Declared outside the branch because source may point to it until the encoder has finished.
    ImageBuffer converted;
    const ImageView* source = &image;
    if (image.GetFormat() != target)
    {
        converted.Reformat(image.GetWidth(), image.GetHeight(), target, true);
        ImageBuffer::BlitFrom(converted, image, kImageBlitCopy);
        source = &converted;
    }
    // Room for the first encoder writes; AppendBytes enlarges the array when the output needs
    // more.
    out.reserve(out.size() + 4096);
    EncodePNG(source->GetPixels(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), target, &out,
              &AppendBytes);
    return !out.empty();
}

// JPEG carries no alpha, so every source is brought to RGB24 and its alpha is dropped.
bool EncodeImageToJPG(const ImageView& image, dynamic_array<uint8_t>& out, int quality)
{
    ImageBuffer converted;
    const ImageView* source = &image;
    if (image.GetFormat() != kTexFormatRGB24)
    {
        converted.Reformat(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, true);
        ImageBuffer::BlitFrom(converted, image, kImageBlitCopy);
        source = &converted;
    }
    EncodeJPEG(source->GetPixels(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), quality, &out,
               &AppendBytes);
    return !out.empty();
}

// ---------------------------------------------------------------- Texture2D

bool Texture2D::CheckReadable() const
{
    // The answer depends on the store alone; m_IsReadable only chooses the message when there is
    // none. Callers use m_PixelStore without a null check after a true answer.
    const SharedTextureData* store = m_PixelStore;
    if (store != nullptr && store->GetWidth() != 0 && store->GetHeight() != 0)
        return true;
    if (store != nullptr)
        ReportOnce(GetInstanceID(), "Texture '%s' is degenerate (dimensions %dx%d)", GetObjectName(), store->GetWidth(),
                   store->GetHeight());
    else if (m_IsReadable)
        ReportOnce(GetInstanceID(), "Texture '%s' has no data", GetObjectName());
    else
        ReportOnce(GetInstanceID(),
                   "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make "
                   "the texture readable in the Texture Import Settings.",
                   GetObjectName());
    return false;
}

// Changes level 0 of the CPU pixels only. Lower mips and the GPU texture keep their old content
// until they are updated separately.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBA& color)
{
    if (!CheckReadable())
        return;
    if (image < 0 || image >= GetImageCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "SetPixel called on an undefined image (valid values are 0 - %d",
                           GetImageCount() - 1);
        return;
    }
    ImageView view;
    // Fails for compressed formats among others, hence the choice of message.
    if (!GetImageView(image, 0, &view))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "%s",
                           IsCompressedTextureFormat(GetFormat()) ? kUnsupportedWriteFormat
                                                                  : "Unable to retrieve image reference");
        return;
    }
    // Coordinates are not checked here; x, y and whether the wrap mode is 1 are handed on to
    // SetPixelAt.
    SetPixelAt(view, x, y, m_TextureSettings.m_WrapMode == 1, color);
}

// Float colours for a rectangle of one level. A zero width or height is a silent no-op, while
// negative sizes, too few colours and rectangles outside the level are refused by
// WriteImageFloatColors.
void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBA* colors, int mip,
                          int image)
{
    if (width == 0 || height == 0 || !CheckReadable())
        return;
    if (mip < 0 || mip >= m_PixelStore->GetMipCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Invalid mip level");
        return;
    }
    if (image < 0 || image >= GetImageCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "SetPixels called on an undefined image (valid values are 0 - %d",
                           GetImageCount() - 1);
        return;
    }
    // Must come before the store reference is taken, since making the data private can replace
    // m_PixelStore; writing first would also change other users of a shared store.
    UnshareTextureData();
    SharedTextureData& store = *m_PixelStore;
    // Images lie one after another, GetImageSize bytes apart, each with its own mip chain.
    uint8_t* level = store.Data() + static_cast<size_t>(store.GetImageSize()) * image +
                     LevelOffset(store.GetWidth(), store.GetHeight(), store.GetFormat(), mip);
    // Level sizes halve, rounding down, and never drop below 1: an 8 x 2 texture has a 2 x 1 level
    // at mip 2.
    WriteImageFloatColors(level, std::max(store.GetWidth() >> mip, 1), std::max(store.GetHeight() >> mip, 1),
                          store.GetFormat(), x, y, width, height, colorCount, colors);
}

// Packed colours of a rectangle of one level, compressed formats included where a decoder exists.
// An empty rectangle succeeds even without pixels. The store is only read, so it stays shared.
bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, PackedColor32* out, int image)
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    const SharedTextureData& store = *m_PixelStore;
    if (mip < 0 || mip >= store.GetMipCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Invalid mip level");
        return false;
    }
    if (image < 0 || image >= store.GetImageCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "GetPixels called on an undefined image (valid values are 0 - %d",
                           store.GetImageCount() - 1);
        return false;
    }
    const size_t offset = static_cast<size_t>(store.GetImageSize()) * image +
                          LevelOffset(store.GetWidth(), store.GetHeight(), store.GetFormat(), mip);
    // The byte count runs from this level to the end of the whole store, which tells the block
    // decoder how far it may read.
    return ReadImagePackedColors(store.Data() + offset, store.DataSize() - offset, std::max(store.GetWidth() >> mip, 1),
                                 std::max(store.GetHeight() >> mip, 1), store.GetFormat(), x, y, width, height, out);
}

// Replaces a whole level of image 0. The count must match exactly, unlike SetPixels, which accepts
// more: mip 1 of a 16 x 8 texture takes 32 colours. A wrong count, or a level without a view, is
// ignored without a message.
void Texture2D::SetPixels32(int mip, const PackedColor32* colors, int colorCount)
{
    ImageView view;
    if (!GetImageView(0, mip, &view))
        return;
    if (static_cast<int64_t>(colorCount) != static_cast<int64_t>(view.GetWidth()) * view.GetHeight())
        return;
    // Wraps the caller's colours as an RGBA32 image so that the blit converts them to the
    // texture's format. The const_cast only satisfies the view's constructor; the colours serve as
    // the blit's source.
    const ImageView source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32,
                           const_cast<PackedColor32*>(colors));
    ImageBuffer::BlitFrom(view, source, kImageBlitCopy);
}

// Copies part of the current render target into level 0 of one image. Only CPU pixels change;
// nothing is uploaded here.
void Texture2D::ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX,
                           int destinationY, bool flip, bool recalculateMipMaps)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Negative read pixels rectangle %s", width < 0 ? "width" : "height");
        return;
    }
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    // Only reported: the call goes on and reads whatever target the device has.
    if (!device.IsInsideFrame() && device.ActiveRenderTexture(0) == nullptr)
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    if (image < 0 || image >= GetImageCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                           GetImageCount() - 1);
        return;
    }
    const TextureFormat format = GetFormat();
    const int kind = device.GetRendererKind();
    // Format 1 is accepted for three renderer kinds only; the other listed formats are accepted
    // for all.
    const bool accepted = format == 3 || format == 5 || format == 6 || format == 17 || format == 20 ||
                          (format == 1 && (kind == 8 || kind == 11 || kind == 16));
    if (!accepted)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf");
        return;
    }
    // Taken after the checks on position, device and format, because getting a view makes the
    // store private, a copy that a refused call should not cost.
    ImageView view;
    if (!GetImageView(image, 0, &view))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Unable to retrieve image reference");
        return;
    }
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    // Cuts the rectangle at the texture's edge: at destinationX 60 in a texture 64 wide, a width
    // of 10 becomes 4. If nothing is left, the call ends without an error.
    width = std::min(width, m_Width - destinationX);
    height = std::min(height, m_Height - destinationY);
    if (width <= 0 || height <= 0)
        return;
    device.ReadTargetIntoImage(view, sourceX, sourceY, width, height, destinationX, destinationY);
    // Turns over only the rectangle just read; the pixels around it keep their place.
    if (flip)
        FlipImageView(view.SubView(destinationX, destinationY, width, height));
    if (recalculateMipMaps && HasMipMap())
        RebuildMipMaps();
}

// Encodes level 0 of image 0. Any kind other than 0 means JPG, and quality has no effect on PNG.
bool Texture2D::EncodeTo(dynamic_array<uint8_t>& out, int kind, int quality)
{
    // Tested separately because GetImageView refuses compressed formats too, and would lead to the
    // less helpful message below.
    if (IsCompressedTextureFormat(GetFormat()))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats");
        return false;
    }
    ImageView view;
    if (!GetImageView(0, 0, &view))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Unable to retrieve image reference");
        return false;
    }
    const bool encoded = kind == 0 ? EncodeImageToPNG(view, out) : EncodeImageToJPG(view, out, quality);
    if (!encoded)
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Failed to encode to %s", kind == 0 ? "PNG" : "JPG");
    return encoded;
}

bool Texture2D::LoadImage(const uint8_t* bytes, size_t count, bool makeNoLongerReadable)
{
    UnshareTextureData();
    bool decoded = false;
    if (bytes != nullptr && count != 0)
    {
        // The first byte alone picks the decoder: JPEG data starts with 0xFF and the PNG signature
        // with 0x89. Null, empty or other data leaves decoded false and falls through to the
        // placeholder.
        if (bytes[0] == 0xFF)
        {
            JpegDecoder decoder;
            decoded = DecodeInto(*this, decoder, bytes, count, kTexFormatRGB24);
        }
        else if (bytes[0] == 0x89)
        {
            PngDecoder decoder;
            decoded = DecodeInto(*this, decoder, bytes, count, kTexFormatARGB32);
        }
    }
    if (!decoded)
    {
        // The placeholder shows the failure on screen; the caller learns it from the answer.
        if (!InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, nullptr))
            return false;
        // Row 0 in memory is the bottom of the picture, so the table is upside down: read from its
        // last row to its first, it shows a red question mark on white.
        ImageView view;
        if (GetImageView(0, 0, &view))
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    uint8_t* pixel = view.GetRow(y) + x * 3;
                    const bool red = kPlaceholderRows[y][x] == 'R';
                    pixel[0] = 0xFF;
                    pixel[1] = pixel[2] = red ? 0x00 : 0xFF;
                }
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Texture '%s' could not decode the image data (not a PNG or JPEG image)",
                           GetObjectName());
    }
    // Applies to the placeholder as well. Only the flags change and the store stays, so
    // LoadImageAndUpload still has pixels to build mipmaps from and upload.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_PixelsDiscarded = true;
    }
    return decoded;
}

bool Texture2D::LoadImageAndUpload(const uint8_t* bytes, size_t count, bool makeNoLongerReadable)
{
    const bool decoded = LoadImage(bytes, count, makeNoLongerReadable);
    // Runs after a failed decode too, so that the placeholder reaches the screen. Rebuilding the
    // mipmaps matters because LoadImage fills level 0 only. The answer speaks of the decoding, not
    // of the upload.
    if (m_PixelStore != nullptr)
        UpdateMipsAndUpload();
    return decoded;
}
