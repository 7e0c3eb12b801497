/*
 * Computes mip counts and byte sizes, fills or copies pixel storage owned by the caller, and
 * supplies shader decode values. Chain sizes add up level by level through the format's storage
 * rule, so small levels of block formats count with their padding. Rebuilding relies on the same
 * packed order: each level is made from the one just before it, so the walk must go from large to
 * small.
 */
#include "Runtime/Image/TextureSizes.h"

#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int CalcMipCount(int width, int height, int depth)
{
    const int side = std::max({width, height, depth});
    // __builtin_clz is undefined for 0, hence the early return. A side of 256 has 23 leading zeros
    // and gives 9 levels; 300 gives 9 as well, and 1 gives 1.
    if (side <= 0)
        return 0;
    return 32 - __builtin_clz(uint32_t(side));
}

int64_t TextureLevelSize(int width, int height, TextureFormat format) { return TextureFormatImageSize(width, height, format); }

int64_t MipChainSize(int width, int height, TextureFormat format, int levels)
{
    if (width <= 0 || height <= 0 || levels <= 0)
        return 0;
    int64_t total = 0;
    // The limit of 32 keeps the shift below the width of int. An 8 x 2 RGBA32 image with 4 levels
    // adds 64 + 16 + 8 + 4 = 92 bytes.
    for (int i = 0; i < levels && i < 32; ++i)
        total += TextureLevelSize(std::max(width >> i, 1), std::max(height >> i, 1), format);
    return total;
}

int64_t FullMipChainSize(int width, int height, TextureFormat format)
{
    return MipChainSize(width, height, format, CalcMipCount(width, height, 1));
}

void RebuildMipChain(uint8_t* pixels, int width, int height, int depth, TextureFormat format)
{
    // Block-compressed formats have no image layout and are left as they are. Passing this test
    // also means bpp below is not zero.
    if (CalcMipCount(width, height, depth) <= 1 || pixels == nullptr || !IsImageTextureFormat(format))
        return;
    const int bpp = TextureFormatBytesPerPixel(format);
    uint8_t* scratch = nullptr;
    uint8_t* level = pixels;
    int w = width, h = height, d = std::max(depth, 1);
    while (w > 1 || h > 1 || d > 1)
    {
        const int w2 = std::max(w / 2, 1), h2 = std::max(h / 2, 1), d2 = std::max(d / 2, 1);
        const size_t slice = size_t(w) * h * bpp, slice2 = size_t(w2) * h2 * bpp;
        // The next level starts right after all d slices of this one, so the buffer must hold the
        // whole chain.
        uint8_t* next = level + slice * d;
        if (d < 2)
            BlitImageView(ImageView(w2, h2, w2 * bpp, format, next), ImageView(w, h, w * bpp, format, level), false,
                          kImageBlitBilinear);
        else
        {
            // Scratch sized for the first (largest) next-level slice, plus one pixel.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(OLVEX_MALLOC(kMemTempAlloc, slice2 + bpp));
            // Output slice s is built from source slices 2s and 2s + 1. With an odd depth the last
            // slice is not used: depth 5 gives two slices, made from 0 to 3.
            for (int s = 0; s < d2; ++s)
            {
                uint8_t* target = next + slice2 * s;
                BlitImageView(ImageView(w2, h2, w2 * bpp, format, target), ImageView(w, h, w * bpp, format, level + slice * 2 * s),
                              false, kImageBlitBilinear);
                BlitImageView(ImageView(w2, h2, w2 * bpp, format, scratch),
                              ImageView(w, h, w * bpp, format, level + slice * (2 * s + 1)), false, kImageBlitBilinear);
                for (size_t i = 0; i < slice2; ++i)
                    target[i] = uint8_t((target[i] + scratch[i]) >> 1);
            }
        }
        level = next;
        w = w2;
        h = h2;
        d = d2;
    }
    LabelFree(scratch, kMemTempAlloc);
}

void CopyBlockRowsPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                         int destinationWidth, int destinationHeight, bool zeroFill)
{
    // Formats not listed here are taken as 16 bytes per block, so callers must pass 4 x 4 block
    // formats only.
    const bool eightByte = format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4 ||
                           format == kTexFormatEAC_R || format == kTexFormatEAC_R_SIGNED || format == kTexFormatETC2_RGB ||
                           format == kTexFormatETC2_RGBA1;
    const size_t blockBytes = eightByte ? 8 : 16;
    const size_t sourceRow = size_t((sourceWidth + 3) / 4) * blockBytes;
    const size_t destinationRow = size_t((destinationWidth + 3) / 4) * blockBytes;
    const int sourceRows = (sourceHeight + 3) / 4, destinationRows = (destinationHeight + 3) / 4;
    // Taking the smaller row also lets a narrower destination crop the source. For DXT1, 6 pixels
    // are 2 blocks or 16 bytes; in a 16-pixel-wide store of 32 bytes per row, the other 16 are
    // cleared if zeroFill is set and otherwise keep their contents.
    const size_t copy = std::min(sourceRow, destinationRow);
    for (int row = 0; row < sourceRows && row < destinationRows; ++row)
    {
        std::memcpy(destination + destinationRow * row, source + sourceRow * row, copy);
        if (zeroFill)
            std::memset(destination + destinationRow * row + copy, 0, destinationRow - copy);
    }
    if (zeroFill && destinationRows > sourceRows)
        std::memset(destination + destinationRow * sourceRows, 0, destinationRow * size_t(destinationRows - sourceRows));
}

void PadImageEdges(const ImageView& view, int validWidth, int validHeight)
{
    if (view.GetPixels() == nullptr || validWidth <= 0 || validHeight <= 0)
        return;
    const int width = view.GetWidth(), height = view.GetHeight();
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    const int bpp = TextureFormatBytesPerPixel(view.GetFormat());
    // Columns are extended before rows, so the row copied downwards below is already full width
    // and the corner gets the last valid pixel.
    for (int y = 0; y < validHeight; ++y)
    {
        uint8_t* row = view.GetRow(y);
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * bpp, row + size_t(validWidth - 1) * bpp, bpp);
    }
    for (int y = validHeight; y < height; ++y)
        std::memcpy(view.GetRow(y), view.GetRow(validHeight - 1), size_t(width) * bpp);
}

float GammaToLinearSpace(float v)
{
    // Zero and negative input takes this straight segment, so pow never receives a negative base.
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    // Values above 1 occur for intensities: 2 becomes about 4.59. Both curves give 1 at exactly 1.
    return std::pow(v, 2.2f);
}

namespace
{
const float kLinearRGBMScale = 34.493244f;  // 5^2.2 in single precision
}

Vector4f TextureDecodeValues(int kind, bool linear)
{
    switch (kind)
    {
    case 1: case 7: return {2.0f, 0.01f, 0.0f, 0.0f};
    // The linear scale is the gamma-space scale of 5 raised to 2.2, paired with the exponent 2.2.
    case 2: case 5: return linear ? Vector4f(kLinearRGBMScale, 2.2f, 0.0f, 0.0f) : Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
    case 4: return {2.0f, 0.01f, -1.0f, 0.0f};
    default: return {1.0f, 0.01f, 0.0f, 0.0f};
    }
}

Vector4f ScaledTextureDecodeValues(int kind, bool linear, float intensity)
{
    switch (kind)
    {
    case 0: return {linear ? GammaToLinearSpace(intensity) : intensity, 0.01f, 0.0f, 0.0f};
    case 1: case 7: return {2.0f * intensity, 0.01f, 0.0f, 0.0f};
    case 2: case 5:
        // Intensity is converted to linear before it multiplies the already linear scale:
        // intensity 2 gives about 4.59 * 34.49 = 158.5, which is (5 * 2)^2.2.
        return linear ? Vector4f(GammaToLinearSpace(intensity) * kLinearRGBMScale, 2.2f, 0.0f, 0.0f)
                      : Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
    // Kind 4 and unknown kinds ignore intensity.
    default: return TextureDecodeValues(kind, linear);
    }
}
