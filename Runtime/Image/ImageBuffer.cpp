// [SECTION] Views and buffers
// [SECTION] Blits through the image layer and the resizer
// [SECTION] Single pixels
// [SECTION] Compressed regions
#include "Runtime/Image/ImageBuffer.h"

#include "Runtime/Image/Dxt.h"
#include "Runtime/Image/ImageResize.h"
#include "Runtime/Image/Pvrtc.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>

// --- [SECTION] Views and buffers ----------------------------------------------------------------

ImageView::ImageView(int width, int height, int rowBytes, TextureFormat format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // A shape that HasShape refuses leaves the pixels null while the sizes are kept. Null pixels
    // are thus the sign of an unusable view, and it is what SubView, BlitImageView and SetPixelAt
    // test.
    m_Pixels = HasShape(width, height, format) ? static_cast<uint8_t*>(pixels) : nullptr;
}

// Gives a window onto the same memory: nothing is copied, and the parent's row stride is kept so
// rows still line up. The view is valid only as long as the parent's pixels are.
ImageView ImageView::SubView(int x, int y, int width, int height) const
{
    if (m_Pixels == nullptr)
        return ImageView(0, 0, 0, m_Format, nullptr);
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The sum is done in 64 bits so a huge width can't overflow, then cut at the right edge: in a
    // 100-wide view, x = 90 with width 20 leaves 10. A start at or past the edge leaves 0.
    int w = int(std::min<int64_t>(int64_t(x) + width, m_Width) - x);
    int h = int(std::min<int64_t>(int64_t(y) + height, m_Height) - y);
    if (w < 1)
        w = 0;
    if (h < 1)
        h = 0;
    return ImageView(w, h, m_RowBytes, m_Format, GetRow(y) + ptrdiff_t(x) * TextureFormatBytesPerPixel(m_Format));
}

// Describes the view for the image layer without handing over ownership; the reference points at
// the same pixels.
ImageReference ImageView::ToReference() const
{
    ImageReference ref;
    ref.width = m_Width;
    ref.height = m_Height;
    ref.rowBytes = m_RowBytes;
    ref.layout = TextureFormatToPixelLayout(m_Format);
    ref.data = m_Pixels;
    return ref;
}

// Widening to size_t before multiplying keeps large images from overflowing int. The 16 extra
// bytes are room past the last row. Blocks from here must be freed under the same kMemNewDelete
// label.
uint8_t* ImageBuffer::AllocateBlock(int height, int rowBytes)
{
    return static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemNewDelete, size_t(height) * size_t(rowBytes) + 16, 16));
}

ImageBuffer::ImageBuffer(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = TextureRowBytes(width, format);
    // The fields are set even when no block is allocated, so the requested size and format can
    // still be read from a buffer without pixels.
    if (HasShape(width, height, format))
        m_Pixels = AllocateBlock(height, m_RowBytes);
}

ImageBuffer::~ImageBuffer() { LabelFree(m_Pixels, kMemNewDelete); }

// Changes shape and format, keeping the block when its size allows. Pixels are neither converted
// nor cleared, so the caller must fill them. With exact set, only an equal size is reused;
// otherwise a larger block will do.
void ImageBuffer::Reformat(int width, int height, TextureFormat format, bool exact)
{
    // Has to be computed before the fields are overwritten, as the current size isn't stored
    // anywhere else. With 4-byte pixels and unpadded rows, going from 64 x 64 to 32 x 32 compares
    // 16388 with 4100, so the block stays unless exact is set.
    const int64_t oldSize = int64_t(m_Height) * m_RowBytes + TextureFormatBytesPerPixel(m_Format);
    const int rowBytes = TextureRowBytes(width, format);
    const int64_t newSize = int64_t(height) * rowBytes + TextureFormatBytesPerPixel(format);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    if (!HasShape(width, height, format))
    {
        // A shape that can't hold pixels gives up the old block, so the buffer never pairs the new
        // sizes with old memory.
        LabelFree(m_Pixels, kMemNewDelete);
        m_Pixels = nullptr;
        return;
    }
    if (m_Pixels != nullptr && (exact ? oldSize == newSize : oldSize >= newSize))
        return;
    LabelFree(m_Pixels, kMemNewDelete);
    m_Pixels = AllocateBlock(height, rowBytes);
}

// Takes on the source's size and format, then copies its pixels. The source must not be a partial
// view into this same buffer, because Reformat may free the block before the blit reads it.
void ImageBuffer::CopyFrom(const ImageView& source, bool exact)
{
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    BlitImageView(*this, source, false, kImageBlitCopy);
}

// Replaces the buffer by a scaled and converted copy of the source.
void ImageBuffer::Rescale(const ImageView& source, int width, int height, TextureFormat format, int mode)
{
    // The result goes into a separate block and the old one is freed only after the blit, which is
    // what lets RescaleIfNeeded pass this very buffer as the source. An unusable target shape
    // gives a null block; the blit then does nothing and the buffer ends up without pixels.
    uint8_t* block = HasShape(width, height, format) ? AllocateBlock(height, TextureRowBytes(width, format)) : nullptr;
    const ImageView target(width, height, TextureRowBytes(width, format), format, block);
    BlitImageView(target, source, false, mode);
    LabelFree(m_Pixels, kMemNewDelete);
    m_Pixels = block;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = TextureRowBytes(width, format);
}

void ImageBuffer::RescaleIfNeeded(int width, int height, TextureFormat format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    Rescale(*this, width, height, format, mode);
}

void ImageBuffer::BlitFrom(const ImageView& destination, const ImageView& source, int mode)
{
    BlitImageView(destination, source, false, mode);
}

// --- [SECTION] Blits ----------------------------------------------------------------------------

namespace
{
void ConvertImageView(const ImageView& destination, const ImageView& source, int mode)
{
    const ImageReference dst = destination.ToReference();
    const ImageReference src = source.ToReference();
    BlitImage(&dst, &src, mode);
}

// Picks the one format in which the resizer will work, as it is given the same format on both
// sides. The list is in order of preference, and the first entry equal to either argument wins, so
// swapping the arguments changes nothing: RGB24 with RGBA32 gives RGB24. The packed 4444 formats
// are widened to their 32-bit counterparts, and 0 means that no case matched.
TextureFormat ResizeWorkingFormat(TextureFormat a, TextureFormat b)
{
    static const TextureFormat kPreference[] = {kTexFormatAlpha8,  kTexFormatRGB24,     kTexFormatBGR24,
                                                kTexFormatRGBA32,  kTexFormatBGRA32,    kTexFormatARGB32,
                                                kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
    for (TextureFormat f : kPreference)
        if (f == a || f == b)
            return f;
    if (a == kTexFormatARGB4444 || b == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (a == kTexFormatRGBA4444 || b == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (a == kTexFormatRGB565 || b == kTexFormatRGB565)
        return kTexFormatRGB565;
    return 0;
}
} // namespace

// Copies, converts or scales between two views. Modes up to bilinear go straight to the image
// layer, which converts formats itself. Higher modes use the resizer, with temporary buffers where
// a side is not in the working format. If either side has no pixels, the destination stays
// unchanged.
void BlitImageView(const ImageView& destination, const ImageView& source, bool option, int mode)
{
    if (destination.GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    if (mode <= kImageBlitBilinear)
    {
        // Negative modes are treated as a plain copy.
        ConvertImageView(destination, source, mode < 0 ? kImageBlitCopy : mode);
        return;
    }
    const TextureFormat work = ResizeWorkingFormat(source.GetFormat(), destination.GetFormat());
    const bool sourceIn = source.GetFormat() == work, destinationIn = destination.GetFormat() == work;
    if (sourceIn && destinationIn)
        ResizeImage(source, destination, option);
    else if (sourceIn)
    {
        // The source can be read directly, so scaling comes first and the result is converted at
        // the destination's size.
        ImageBuffer resized(destination.GetWidth(), destination.GetHeight(), work);
        ResizeImage(source, resized, option);
        ConvertImageView(destination, resized, kImageBlitCopy);
    }
    else if (destinationIn)
    {
        // The destination can be written directly, so the source is converted at its own size and
        // then scaled straight into place.
        ImageBuffer converted(source.GetWidth(), source.GetHeight(), work);
        ConvertImageView(converted, source, kImageBlitCopy);
        ResizeImage(converted, destination, option);
    }
    else
    {
        // Neither side has the working format, as with ARGB4444 to RGB565, which meet in ARGB32.
        // Both temporaries are needed: one at the source's size, one at the destination's.
        ImageBuffer converted(source.GetWidth(), source.GetHeight(), work);
        ConvertImageView(converted, source, kImageBlitCopy);
        ImageBuffer resized(destination.GetWidth(), destination.GetHeight(), work);
        ResizeImage(converted, resized, option);
        ConvertImageView(destination, resized, kImageBlitCopy);
    }
}

void FlipImageView(const ImageView& view)
{
    const ImageReference ref = view.ToReference();
    FlipImageY(&ref);
}

void PasteImageView(const ImageView& destination, int x, int y, const ImageView& source)
{
    const ImageReference dst = destination.ToReference();
    const ImageReference src = source.ToReference();
    PasteImage(&dst, x, y, &src);
}

void ClearImageView(const ImageView& view, const PackedColor32& color, int channelMask)
{
    const ImageReference ref = view.ToReference();
    // The colour is laid out as r, g, b, a explicitly, so ClearImage doesn't depend on the member
    // order of PackedColor32.
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    ClearImage(&ref, bytes, channelMask);
}

// --- [SECTION] Single pixels --------------------------------------------------------------------

namespace
{
const char kSetUnsupported[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kGetUnsupported[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, "
                               "RGBAHalf or one of supported compressed formats.";

// Writes the low byte first, independent of the machine's byte order and of alignment. Bits above
// 16 are dropped.
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The four 4-bit channels r, g, b, a of ARGB4444 (a in the top nibble) or RGBA4444.
void Nibbles4444(const uint8_t* p, TextureFormat format, uint32_t out[4])
{
    const uint32_t v = Load16(p);
    // For the value 0xF123, ARGB4444 gives a = 15, r = 1, g = 2, b = 3, while RGBA4444 gives r =
    // 15, g = 1, b = 2, a = 3.
    const uint32_t top = v >> 12, second = (v >> 8) & 15, third = (v >> 4) & 15, low = v & 15;
    if (format == kTexFormatARGB4444)
        out[0] = second, out[1] = third, out[2] = low, out[3] = top;
    else
        out[0] = top, out[1] = second, out[2] = third, out[3] = low;
}

// memcpy is used because a pixel address need not be aligned for float.
void StoreFloats(uint8_t* p, const float* values, int count) { std::memcpy(p, values, size_t(count) * 4); }

void StoreHalves(uint8_t* p, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        Store16(p + i * 2, FloatToHalfRounded(values[i]));
}

// Everything but the one- and two-channel formats counts as four, so this is meaningful only for
// half formats, which is all the callers pass.
int HalfCount(TextureFormat f) { return f == kTexFormatRHalf ? 1 : f == kTexFormatRGHalf ? 2 : 4; }

// The default stands for RGBAFloat; ARGBFloat doesn't come through here, as its users reorder four
// floats themselves.
int FloatCount(TextureFormat f)
{
    switch (f)
    {
    case kTexFormatRFloat: return 1;
    case kTexFormatRGFloat: return 2;
    case kTexFormatRGBFloat: return 3;
    default: return 4;
    }
}

// Stores 8-bit channels in the byte formats; false for any other format.
bool StoreBytes(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a, TextureFormat format)
{
    // The format names give the order of bytes in memory. Channels a format lacks are dropped:
    // RGB24 loses alpha, and Alpha8 keeps nothing else.
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = a; return true;
    case kTexFormatRGB24: p[0] = r; p[1] = g; p[2] = b; return true;
    case kTexFormatBGR24: p[0] = b; p[1] = g; p[2] = r; return true;
    case kTexFormatRGBA32: p[0] = r; p[1] = g; p[2] = b; p[3] = a; return true;
    case kTexFormatARGB32: p[0] = a; p[1] = r; p[2] = g; p[3] = b; return true;
    case kTexFormatBGRA32: p[0] = b; p[1] = g; p[2] = r; p[3] = a; return true;
    case kTexFormatABGR32: p[0] = a; p[1] = b; p[2] = g; p[3] = r; return true;
    default: return false;
    }
}

// Stores channels already cut to the field widths of ARGB4444, RGBA4444 or RGB565.
bool StorePacked16(uint8_t* p, TextureFormat format, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // The fields are joined without masking, so a value wider than its field would spill into the
    // neighbouring channel. In ARGB4444, a = 15, r = 1, g = 2, b = 3 becomes 0xF123.
    switch (format)
    {
    case kTexFormatARGB4444: Store16(p, a << 12 | r << 8 | g << 4 | b); return true;
    case kTexFormatRGBA4444: Store16(p, r << 12 | g << 8 | b << 4 | a); return true;
    case kTexFormatRGB565: Store16(p, r << 11 | g << 5 | b); return true;
    default: return false;
    }
}

// Stores float channels r, g, b, a in the half and float formats (ARGBFloat alpha first).
bool StoreFloatChannels(uint8_t* p, TextureFormat format, const float values[4])
{
    // Always receives four channels in r, g, b, a order; formats with fewer take the leading ones.
    switch (format)
    {
    case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
        StoreHalves(p, values, HalfCount(format));
        return true;
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBFloat: case kTexFormatRGBAFloat:
        StoreFloats(p, values, FloatCount(format));
        return true;
    case kTexFormatARGBFloat:
    {
        const float argb[4] = {values[3], values[0], values[1], values[2]};
        StoreFloats(p, argb, 4);
        return true;
    }
    default:
        return false;
    }
}

// Maps 0..1 to 0..top, rounding to nearest: 0.5 with top 255 gives 128.
inline uint32_t Quantize(float v, int top)
{
    // Written as a negated comparison so that NaN also lands on 0; converting NaN to an integer is
    // undefined.
    if (!(v >= 0.0f))
        return 0;
    if (v > 1.0f)
        return uint32_t(top);
    return uint32_t(v * float(top) + 0.5f);
}
} // namespace

// Writes an 8-bit colour in the pixel's format, logging an error and returning false if none of
// the helpers takes it.
bool SetPixelBytes(uint8_t* p, const PackedColor32& c, TextureFormat format)
{
    const float k = 1.0f / 255.0f;
    const float values[4] = {c.r * k, c.g * k, c.b * k, c.a * k};
    const bool is565 = format == kTexFormatRGB565;
    // The helpers return false without writing when the format isn't theirs, so the chain stops at
    // the one that fits. Packed formats are cut by shifting, not rounded: byte 15 becomes 0 in
    // four bits, where SetPixelColor would turn 15/255 into 1. ARGBFloat isn't handed on as itself
    // here, though SetPixelColor does so.
    if (StoreBytes(p, c.r, c.g, c.b, c.a, format) ||
        StorePacked16(p, format, c.r >> (is565 ? 3 : 4), c.g >> (is565 ? 2 : 4), c.b >> (is565 ? 3 : 4), c.a >> 4) ||
        StoreFloatChannels(p, format == kTexFormatARGBFloat ? 0 : format, values))
        return true;
    OLVEX_ERROR("%s", kSetUnsupported);
    return false;
}

// Integer formats are clamped and rounded by Quantize to the width of their own field, while the
// float and half formats get the values unclamped, so colours outside 0..1 aren't cut off here.
bool SetPixelColor(uint8_t* p, const ColorRGBA& c, TextureFormat format)
{
    const float values[4] = {c.r, c.g, c.b, c.a};
    const bool is565 = format == kTexFormatRGB565;
    if (StoreBytes(p, uint8_t(Quantize(c.r, 255)), uint8_t(Quantize(c.g, 255)), uint8_t(Quantize(c.b, 255)),
                   uint8_t(Quantize(c.a, 255)), format) ||
        StorePacked16(p, format, Quantize(c.r, is565 ? 31 : 15), Quantize(c.g, is565 ? 63 : 15), Quantize(c.b, is565 ? 31 : 15),
                      Quantize(c.a, 15)) ||
        StoreFloatChannels(p, format, values))
        return true;
    OLVEX_ERROR("%s", kSetUnsupported);
    return false;
}

bool SetPixelAt(const ImageView& view, int x, int y, bool clamp, const ColorRGBA& color)
{
    // A view without pixels returns false silently; the error is logged only for an unsupported
    // format.
    if (view.GetPixels() == nullptr)
        return false;
    // Brings a coordinate into range by clamping or wrapping. For size 8, -1 becomes 0 when
    // clamped and 7 when wrapped, and 9 becomes 7 or 1. The second modulo is needed because %
    // keeps the sign of a negative number in C++.
    auto place = [clamp](int v, int size) {
        if (v >= 0 && v < size)
            return v;
        return clamp ? std::clamp(v, 0, size - 1) : ((v % size) + size) % size;
    };
    x = place(x, view.GetWidth());
    y = place(y, view.GetHeight());
    return SetPixelColor(view.GetRow(y) + ptrdiff_t(x) * TextureFormatBytesPerPixel(view.GetFormat()), color, view.GetFormat());
}

PackedColor32 GetPixel32(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
    // Alpha8 holds no colour, so it reads as white with the stored alpha.
    case kTexFormatAlpha8: return {255, 255, 255, p[0]};
    case kTexFormatARGB4444: case kTexFormatRGBA4444:
    {
        uint32_t n[4];
        Nibbles4444(p, format, n);
        // Times 17 spreads a nibble over the whole byte range: 8 gives 136 and 15 gives 255.
        return {uint8_t(n[0] * 17), uint8_t(n[1] * 17), uint8_t(n[2] * 17), uint8_t(n[3] * 17)};
    }
    case kTexFormatRGB24: return {p[0], p[1], p[2], 255};
    case kTexFormatBGR24: return {p[2], p[1], p[0], 255};
    case kTexFormatRGBA32: return {p[0], p[1], p[2], p[3]};
    case kTexFormatARGB32: return {p[1], p[2], p[3], p[0]};
    case kTexFormatBGRA32: return {p[2], p[1], p[0], p[3]};
    case kTexFormatRGB565:
    {
        const uint32_t v = Load16(p);
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        return {uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255};
    }
    case kTexFormatARGBFloat: case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf: case kTexFormatRFloat:
    case kTexFormatRGFloat: case kTexFormatRGBFloat: case kTexFormatRGBAFloat:
    {
        // Float formats are read through GetPixelColor, which in turn reads the byte formats
        // through this function. The two sets of forwarded formats must stay disjoint, or the
        // functions would call each other without end.
        const ColorRGBA color = GetPixelColor(p, format);
        PackedColor32 packed;
        ColorRGBA::ToPacked32(&packed, &color);
        return packed;
    }
    default:
        OLVEX_ERROR("%s", kGetUnsupported);
        return {};
    }
}

ColorRGBA GetPixelColor(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatBGR24: case kTexFormatRGBA32: case kTexFormatARGB32:
    case kTexFormatBGRA32:
    {
        const PackedColor32 c = GetPixel32(p, format);
        return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    }
    case kTexFormatARGB4444: case kTexFormatRGBA4444:
    {
        uint32_t n[4];
        Nibbles4444(p, format, n);
        // Divides by the field's own maximum, so no detour through 8 bits is needed; the same
        // holds for RGB565 below, where red 16 gives 16/31.
        return {n[0] / 15.0f, n[1] / 15.0f, n[2] / 15.0f, n[3] / 15.0f};
    }
    case kTexFormatRGB565:
    {
        const uint32_t v = Load16(p);
        return {(v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f};
    }
    case kTexFormatARGBFloat:
    {
        float argb[4];
        std::memcpy(argb, p, 16);
        // Alpha is stored first in ARGBFloat, so the channels are rotated back into r, g, b, a.
        return {argb[1], argb[2], argb[3], argb[0]};
    }
    case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
    {
        // Channels the format lacks keep the value 1, so an RHalf pixel of 0.25 reads as (0.25, 1,
        // 1, 1). The float formats below do the same.
        float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (int i = 0; i < HalfCount(format); ++i)
            v[i] = HalfToFloat(uint16_t(Load16(p + i * 2)));
        return {v[0], v[1], v[2], v[3]};
    }
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBFloat: case kTexFormatRGBAFloat:
    {
        float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::memcpy(v, p, size_t(FloatCount(format)) * 4);
        return {v[0], v[1], v[2], v[3]};
    }
    default:
        OLVEX_ERROR("%s", kGetUnsupported);
        return {};
    }
}

// --- [SECTION] Compressed regions ---------------------------------------------------------------

DecodedRegion DecodeCompressedRegion(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight,
                                     TextureFormat format, int x, int y, int width, int height)
{
    // Failures return this default-made region, so a caller tells them apart by its fields;
    // nothing is logged here.
    DecodedRegion region;
    if (data == nullptr || imageWidth <= 0 || imageHeight <= 0)
        return region;
    // The range test relies on the PVRTC constants lying next to each other in the enumeration.
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
    {
        // The whole image is decoded whatever rectangle was asked for, since a PVRTC pixel also
        // depends on neighbouring blocks.
        uint8_t* pixels = static_cast<uint8_t*>(
            OLVEX_MALLOC_ALIGNED(kMemTempAlloc, size_t(imageWidth) * size_t(imageHeight) * 4, 16));
        if (!DecodePvrtc(format, imageWidth, imageHeight, data, dataSize, imageWidth, pixels))
        {
            LabelFree(pixels, kMemTempAlloc);
            return region;
        }
        region.pixels = pixels;
        // Rounding a column inside the image down to a multiple of unit gives the first decoded
        // column. Here that is 0, as decoding starts at the left edge; for DXT, unit is 4 and the
        // region starts at a block border.
        region.rowLength = region.unit = imageWidth;
        return region;
    }
    const int blockBytes = DxtBlockBytes(format);
    if (blockBytes == 0 || width <= 0 || height <= 0)
        return region;
    // Partly covered blocks are stored whole, so the division rounds up: a width of 10 takes 3
    // blocks.
    const int blocksAcross = (imageWidth + 3) / 4, blocksDown = (imageHeight + 3) / 4;
    // Demands data for the whole level, not just the rectangle, which keeps the block offsets
    // computed below inside the data.
    if (dataSize < size_t(blocksAcross) * size_t(blocksDown) * size_t(blockBytes))
        return region;
    // Widen the rectangle to whole blocks inside the level.
    const int bx0 = std::clamp(x, 0, imageWidth - 1) / 4, by0 = std::clamp(y, 0, imageHeight - 1) / 4;
    // In a 16-wide image, x = 5 with width 6 gives bx0 = 1 and bx1 = 14 / 4 = 3, so columns 4 to
    // 11 are decoded. The lower bound keeps at least one block even if the rectangle lies outside,
    // and the 64-bit sum avoids overflow.
    const int bx1 = std::clamp(int((int64_t(x) + width + 3) / 4), bx0 + 1, blocksAcross);
    const int by1 = std::clamp(int((int64_t(y) + height + 3) / 4), by0 + 1, blocksDown);
    // Counted in whole blocks, so the region can reach past the image edge: a 10-wide image may
    // give 12 columns.
    const int regionWidth = (bx1 - bx0) * 4, regionHeight = (by1 - by0) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(OLVEX_MALLOC_ALIGNED(kMemTempAlloc, size_t(regionWidth) * regionHeight * 4, 16));
    uint8_t block[64];
    for (int by = by0; by < by1; ++by)
        for (int bx = bx0; bx < bx1; ++bx)
        {
            // The result needs no check, because a block size other than 0 already proved the
            // format to be DXT. Blocks are stored row by row, so the index is by * blocksAcross +
            // bx.
            DecodeDxtBlock(format, data + (size_t(by) * blocksAcross + bx) * blockBytes, block);
            for (int row = 0; row < 4; ++row)
                std::memcpy(pixels + ((size_t(by - by0) * 4 + row) * regionWidth + size_t(bx - bx0) * 4) * 4, block + row * 16, 16);
        }
    // The caller now owns the pixels and must hand them to FreeDecodedRegion.
    region.pixels = pixels;
    region.rowLength = regionWidth;
    region.unit = 4;
    return region;
}

void FreeDecodedRegion(DecodedRegion& region)
{
    // The label has to match the allocations in DecodeCompressedRegion. Resetting the region
    // afterwards leaves no pointer to the freed memory in it.
    LabelFree(region.pixels, kMemTempAlloc);
    region = DecodedRegion();
}
