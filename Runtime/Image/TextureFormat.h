#pragma once
// Pixel-format codes of textures and CPU images (`TextureFormat`) and of render-texture colour
// buffers (`RenderTextureFormat`), with every per-format fact other code looks up.
//
// The values are stored in data files and seen by scripts, so they never change. Pure
// functions over constant tables; any thread may call them. Unknown values answer "none":
// 0 bytes, not valid, no layout.

#include <cstdint>

typedef int32_t TextureFormat;

enum TextureFormatCode : TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatGR16 = 21,
    kTexFormatReserved22 = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatReserved60 = 60,
    kTexFormatReserved61 = 61,
    kTexFormatABGR32 = 1000,  // CPU image layer only
};

// Image-layer pixel codes (see ImageOperations.h).
enum PixelLayout : int32_t
{
    kLayoutNone = 0,
    LayoutA8,
    LayoutL8,
    LayoutRGB332,
    LayoutRGB565,
    LayoutBGR24,
    LayoutRGB24,
    LayoutARGB1555,
    LayoutARGB4444,
    LayoutRGBA4444,
    LayoutBGRA32,
    LayoutRGBA32,
    LayoutARGB32,
    LayoutABGR32,
    LayoutRG16,
    LayoutGR16,
    LayoutRFloat,
    LayoutRGFloat,
    LayoutRGBFloat,
    LayoutRGBAFloat,
    LayoutARGBFloat,
    LayoutRHalf,
    LayoutRGHalf,
    LayoutRGBAHalf,
    kPixelLayoutCount
};
static_assert(kPixelLayoutCount == 24 && LayoutRGBAHalf == 23, "layout codes are fixed");

// Valid serialized values: 1-22, 30-36, 41-61.
bool IsValidTextureFormat(TextureFormat format);
// 10-12, 30-36, 41-59.
bool IsCompressedTextureFormat(TextureFormat format);
// 0 for block-compressed and unknown formats; 4 for ABGR32.
int TextureFormatBytesPerPixel(TextureFormat format);
int TextureRowBytes(int width, TextureFormat format);
// 4 for DXT, ETC, ATC and EAC/ETC2 formats, else 1.
int TextureFormatBlockSize(TextureFormat format);
// Bytes of one width x height image following the format's storage rule.
int64_t TextureFormatImageSize(int width, int height, TextureFormat format);
bool TextureFormatHasAlpha(TextureFormat format);
// 32-bit float channels: 6, 18, 19, 20, 23.
bool IsFloatTextureFormat(TextureFormat format);
// 15, 16, 17.
bool IsHalfTextureFormat(TextureFormat format);
// The smallest width a mip level is padded to.
int TextureFormatMinimumMipWidth(TextureFormat format);
// The image layer's layout, kLayoutNone for formats it cannot handle.
PixelLayout TextureFormatToPixelLayout(TextureFormat format);
// Formats with a layout: 1-8, 13-21, 23 and 1000.
inline bool IsImageTextureFormat(TextureFormat format) { return TextureFormatToPixelLayout(format) != kLayoutNone; }
// Side length of the format's ASTC block (4, 5, 6, 8, 10, 12), 0 for other formats.
int AstcBlockSide(TextureFormat format);

typedef int32_t RenderTextureFormat;
enum RenderTextureFormatCode : RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatARGB2101010 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatReserved10 = 10,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatARGBInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatBGRA32 = 20,
    kRTFormatReserved21 = 21,
    kRTFormatCount = 22
};

inline bool IsDepthRenderTextureFormat(RenderTextureFormat f) { return f == kRTFormatDepth || f == kRTFormatShadowMap; }
inline bool IsValidRenderTextureFormat(RenderTextureFormat f) { return f >= 0 && f < kRTFormatCount; }
