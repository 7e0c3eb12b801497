/*
 * Answers size, class and layout questions about texture format codes from constant tables and
 * numeric range tests. Image sizes are computed by block formula for compressed formats, and
 * otherwise from the bytes-per-pixel table, so a code without an entry there ends up as 0 bytes.
 * The tables are indexed directly by the code and must stay in enum order; ABGR32, at 1000, lies
 * outside them and is handled before the lookup.
 */
#include "Runtime/Image/TextureFormat.h"

#include <algorithm>

namespace
{
// Bytes per pixel of formats 0-23; block-compressed and reserved formats hold 0.
const uint8_t kBytesPerPixel[24] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 0, 12};

// R16 has a byte size in the table above but no layout here, so it can be measured while the image
// layer rejects it.
const PixelLayout kLayouts[24] = {
    kLayoutNone,    LayoutA8,      LayoutARGB4444, LayoutRGB24,    LayoutRGBA32,  LayoutARGB32,
    LayoutARGBFloat, LayoutRGB565, LayoutBGR24,    kLayoutNone,    kLayoutNone,   kLayoutNone,
    kLayoutNone,    LayoutRGBA4444, LayoutBGRA32,  LayoutRHalf,    LayoutRGHalf,  LayoutRGBAHalf,
    LayoutRFloat,   LayoutRGFloat, LayoutRGBAFloat, LayoutGR16,    kLayoutNone,   LayoutRGBFloat,
};

// Partial blocks count as whole ones: 5 x 5 pixels with side 4 need 2 * 2 = 4 blocks. The cast
// makes the product 64-bit.
int64_t Blocks(int width, int height, int side) { return int64_t((width + side - 1) / side) * ((height + side - 1) / side); }
} // namespace

bool IsValidTextureFormat(TextureFormat f) { return (f >= 1 && f <= 22) || (f >= 30 && f <= 36) || (f >= 41 && f <= 61); }

bool IsCompressedTextureFormat(TextureFormat f) { return (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 41 && f <= 59); }

int TextureFormatBytesPerPixel(TextureFormat f)
{
    if (f == kTexFormatABGR32)
        return 4;
    return f >= 0 && f < 24 ? kBytesPerPixel[f] : 0;
}

int TextureRowBytes(int width, TextureFormat format) { return width * TextureFormatBytesPerPixel(format); }

int TextureFormatBlockSize(TextureFormat f) { return ((f >= 10 && f <= 12) || (f >= 34 && f <= 36) || (f >= 41 && f <= 47)) ? 4 : 1; }

int AstcBlockSide(TextureFormat f)
{
    // The RGB and RGBA runs list the same sides in the same order, so one table serves both: 51
    // and 57 both give 8.
    static const int kSides[6] = {4, 5, 6, 8, 10, 12};
    if (f >= 48 && f <= 53)
        return kSides[f - 48];
    if (f >= 54 && f <= 59)
        return kSides[f - 54];
    return 0;
}

int64_t TextureFormatImageSize(int width, int height, TextureFormat f)
{
    if (width <= 0 || height <= 0)
        return 0;
    switch (f)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        return Blocks(width, height, 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return Blocks(width, height, 4) * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // The minimum of 16 x 8 pixels is two blocks each way: a 4 x 4 level still takes 16 * 2 *
        // 8 / 8 = 32 bytes.
        return (int64_t(std::max(width, 16)) * 2 * std::max(height, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (int64_t(std::max(width, 8)) * 4 * std::max(height, 8) + 7) / 8;
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        // Four bits per pixel, with sides raised to 4, so a 1 x 1 level takes one 8-byte block.
        return (int64_t(std::max(width, 4)) * std::max(height, 4) * 4 + 7) / 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        return int64_t(std::max(width, 4)) * std::max(height, 4);
    case kTexFormatGR16:
        return int64_t(width) * height * 2;
    default:
        break;
    }
    if (int side = AstcBlockSide(f))
        return Blocks(width, height, side) * 16;
    return int64_t(height) * TextureRowBytes(width, f);
}

bool TextureFormatHasAlpha(TextureFormat f)
{
    switch (f)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
    case 31: case 33: case 36: case 46: case 47: case 1000:
        return true;
    default:
        return f >= 54 && f <= 59;
    }
}

bool IsFloatTextureFormat(TextureFormat f) { return f == 6 || f == 18 || f == 19 || f == 20 || f == 23; }

bool IsHalfTextureFormat(TextureFormat f) { return f >= 15 && f <= 17; }

int TextureFormatMinimumMipWidth(TextureFormat f)
{
    // PVRTC widths are two blocks, 2 * 8 or 2 * 4. They need their own cases because
    // TextureFormatBlockSize answers 1 for PVRTC.
    if (f == kTexFormatPVRTC_RGB2 || f == kTexFormatPVRTC_RGBA2)
        return 16;
    if (f == kTexFormatPVRTC_RGB4 || f == kTexFormatPVRTC_RGBA4)
        return 8;
    return TextureFormatBlockSize(f);
}

PixelLayout TextureFormatToPixelLayout(TextureFormat f)
{
    if (f == kTexFormatABGR32)
        return LayoutABGR32;
    return f >= 0 && f < 24 ? kLayouts[f] : kLayoutNone;
}
