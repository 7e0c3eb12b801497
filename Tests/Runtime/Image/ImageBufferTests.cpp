/*
 * Checks how pixels are stored, converted and decoded, mostly by comparing raw bytes. An
 * ImageBuffer owns its pixel block, while an ImageView points at memory someone else holds, so
 * writes through a view or sub-view appear in the test's own array. Blits, clears, flips and
 * pastes go through views, and a buffer can be passed as one. The later tests cover single-pixel
 * access, decoding of PVRTC and DXT blocks into regions the caller frees, and the sizes and
 * contents of mip chains. Some arrays start filled with a marker byte, which tells written bytes
 * from untouched ones.
 */
#include "Runtime/Image/Dxt.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureSizes.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(ImageBuffer, HasPixelsOnlyForImageFormatsWithASize)
{
    // A block is allocated when the format is one the image layer handles and the size is not
    // zero. DXT1 is block-compressed, R16 is refused as well, and a width of 0 leaves nothing to
    // store.
    const struct { int width, height; TextureFormat format; bool pixels; } cases[] = {
        {4, 4, kTexFormatRGBA32, true}, {4, 4, kTexFormatDXT1, false}, {0, 4, kTexFormatRGBA32, false},
        {4, 4, kTexFormatR16, false},   {2, 2, kTexFormatABGR32, true}, {2, 2, kTexFormatRGBFloat, true},
    };
    for (auto c : cases)
    {
        ImageBuffer buffer(c.width, c.height, c.format);
        EXPECT_EQ(buffer.GetPixels() != nullptr, c.pixels) << c.format;
        // Blocks are 16-byte aligned. A null pointer passes this check too, so it holds for every
        // case.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetPixels()) % 16, 0u);
    }
    // Blitting into a record without pixels does nothing (and does not crash).
    ImageBuffer compressed(4, 4, kTexFormatDXT1);
    ImageBuffer source(4, 4, kTexFormatRGBA32);
    BlitImageView(compressed, source, false, kImageBlitCopy);
    EXPECT_EQ(compressed.GetPixels(), nullptr);
}

TEST(ImageBuffer, ReformatKeepsABlockThatIsLargeEnough)
{
    ImageBuffer buffer(4, 4, kTexFormatRGBA32);
    uint8_t* block = buffer.GetPixels();
    // 4 x 4 pixels take 64 bytes as RGBA32 and 48 as RGB24, so the new shape fits and the pointer
    // stays the same. Rows are packed tightly: 4 * 3 = 12 bytes.
    buffer.Reformat(4, 4, kTexFormatRGB24, false);
    EXPECT_EQ(buffer.GetPixels(), block) << "smaller shape reuses the block";
    EXPECT_EQ(buffer.GetRowBytes(), 12);
    buffer.Reformat(4, 4, kTexFormatRGBA32, true);
    EXPECT_NE(buffer.GetPixels(), nullptr);
    // Changing to a compressed format leaves the buffer without pixels, even though it had a block
    // before.
    buffer.Reformat(2, 2, kTexFormatDXT5, false);
    EXPECT_EQ(buffer.GetPixels(), nullptr);
}

TEST(ImageBuffer, CopyFromAndRescaleConvertThroughTheImageLayer)
{
    uint8_t rgb[2 * 3] = {10, 20, 30, 40, 50, 60};
    const ImageView source(2, 1, 6, kTexFormatRGB24, rgb);
    ImageBuffer copy;
    copy.CopyFrom(source, false);
    ASSERT_NE(copy.GetPixels(), nullptr);
    EXPECT_EQ(std::memcmp(copy.GetPixels(), rgb, 6), 0);

    // Size and format change in one call. Point filtering repeats each source pixel twice without
    // blending, and ARGB32 puts the missing alpha in front as 255.
    copy.RescaleIfNeeded(4, 1, kTexFormatARGB32, kImageBlitPoint);
    ASSERT_EQ(copy.GetWidth(), 4);
    const uint8_t expected[16] = {255, 10, 20, 30, 255, 10, 20, 30, 255, 40, 50, 60, 255, 40, 50, 60};
    EXPECT_EQ(std::memcmp(copy.GetPixels(), expected, 16), 0);
}

TEST(ImageBuffer, ResizeModeWorksInTheFirstMatchingFormat)
{
    // RGBA4444 -> RGB24 resizes in RGB24 (the first entry matching either side): alpha goes.
    ImageBuffer source(2, 2, kTexFormatRGBA4444);
    // Read as a little-endian 16-bit value, the two bytes are 0xF00F: red in the top four bits,
    // alpha in the lowest.
    for (int i = 0; i < 4; ++i)
        source.GetPixels()[i * 2] = 0x0F, source.GetPixels()[i * 2 + 1] = 0xF0;  // r 15, a 15
    ImageBuffer destination(4, 4, kTexFormatRGB24);
    BlitImageView(destination, source, false, kImageBlitResize);
    for (int i = 0; i < 16; ++i)
    {
        // Red 15 of 15 widens to 255. The value is the same in all 16 pixels because the source is
        // uniform, so the resize filter has no effect on it.
        EXPECT_EQ(destination.GetPixels()[i * 3], 255) << i;
        EXPECT_EQ(destination.GetPixels()[i * 3 + 1], 0) << i;
    }
}

TEST(ImageView, ViewOperationsReachTheLayerInTheFormatsLayout)
{
    std::vector<uint8_t> argb(2 * 2 * 4, 0);
    const ImageView view(2, 2, 8, kTexFormatARGB32, argb.data());
    // The sub-view is the second pixel of row 0, at byte 4. The colour is given as r, g, b, a but
    // lands as 4, 1, 2, 3, because ARGB32 stores alpha first.
    ClearImageView(view.SubView(1, 0, 1, 1), PackedColor32(1, 2, 3, 4), 3);
    EXPECT_EQ(argb, (std::vector<uint8_t>{0, 0, 0, 0, 4, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Swaps the two rows, so the cleared pixel moves from byte 4 to byte 12.
    FlipImageView(view);
    std::vector<uint8_t> rgb = {9, 8, 7};
    // Pastes at column 0 of row 1, byte 8, converting on the way: RGB24 has no alpha, so 255 is
    // written in front of 9, 8, 7.
    PasteImageView(view, 0, 1, ImageView(1, 1, 3, kTexFormatRGB24, rgb.data()));
    EXPECT_EQ(argb, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 255, 9, 8, 7, 4, 1, 2, 3}));
}

TEST(ImageView, SubViewClampsItsCornerAndCutsItsSize)
{
    std::vector<uint8_t> pixels(8 * 4 * 4);
    const ImageView view(8, 4, 32, kTexFormatRGBA32, pixels.data());
    // In the second case the corner (6, 1) leaves 8 - 6 = 2 columns and 4 - 1 = 3 rows. Its first
    // pixel is one row of 32 bytes plus 6 * 4 = 24 bytes in. A negative width counts as 0.
    const struct { int x, y, w, h, ew, eh; size_t offset; } cases[] = {
        {-5, 0, 3, 2, 3, 2, 0},   // the width is kept from column 0
        {6, 1, 5, 9, 2, 3, 32 + 24},
        {9, 0, 3, 3, 0, 3, 0},    // past the right edge: no pixels
        {2, 2, -1, 1, 0, 1, 0},
    };
    for (auto c : cases)
    {
        const ImageView sub = view.SubView(c.x, c.y, c.w, c.h);
        EXPECT_EQ(sub.GetWidth(), c.ew) << c.x;
        EXPECT_EQ(sub.GetHeight(), c.eh) << c.x;
        // A sub-view keeps its parent's row length, since its rows are still that far apart in
        // memory.
        EXPECT_EQ(sub.GetRowBytes(), 32);
        // With either side at 0 the pixel pointer must be null, so nobody can read through an
        // empty view.
        if (c.ew > 0 && c.eh > 0)
            EXPECT_EQ(sub.GetPixels(), pixels.data() + c.offset) << c.x;
        else
            EXPECT_EQ(sub.GetPixels(), nullptr);
    }
    EXPECT_EQ(ImageView().SubView(0, 0, 4, 4).GetPixels(), nullptr);
}

TEST(PixelAccess, SetPixelAtWrapsOrClamps)
{
    std::vector<uint8_t> pixels(4 * 2, 0);
    const ImageView view(4, 2, 4, kTexFormatAlpha8, pixels.data());
    // The flag picks the rule: false wraps, true clamps. Column -1 wraps to 3, and (5, 3) wraps to
    // (1, 1), byte 5. (9, 3) clamps to the corner (3, 1), byte 7, and (-4, 1) to column 0, byte 4.
    // Alpha is rounded: 0.5 * 255 gives 128 and 0.1 * 255 gives 26.
    SetPixelAt(view, -1, 0, false, ColorRGBA(0, 0, 0, 1.0f));
    SetPixelAt(view, 9, 3, true, ColorRGBA(0, 0, 0, 0.5f));
    SetPixelAt(view, -4, 1, true, ColorRGBA(0, 0, 0, 0.1f));
    SetPixelAt(view, 5, 3, false, ColorRGBA(0, 0, 0, 0.2f));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 255, 26, 51, 0, 128}));
}

struct PixelCase
{
    TextureFormat format;
    std::vector<uint8_t> stored;  // what SetPixelBytes writes for (0x12, 0x56, 0x9A, 0xDE)
};

TEST(PixelAccess, BytesAreStoredInEachFormatsOrder)
{
    // The four channels differ in every nibble, so a swapped channel shows. For RGB565, 0x12, 0x56
    // and 0x9A shrink to 2, 21 and 19, which pack to 0x12B3 and are stored low byte first as B3
    // 12.
    const PackedColor32 color(0x12, 0x56, 0x9A, 0xDE);
    const PixelCase cases[] = {
        {kTexFormatAlpha8, {0xDE}},
        {kTexFormatARGB4444, {0x59, 0xD1}},
        {kTexFormatRGBA4444, {0x9D, 0x15}},
        {kTexFormatRGB565, {0xB3, 0x12}},
        {kTexFormatBGR24, {0x9A, 0x56, 0x12}},
        {kTexFormatARGB32, {0xDE, 0x12, 0x56, 0x9A}},
        {kTexFormatABGR32, {0xDE, 0x9A, 0x56, 0x12}},
    };
    for (const PixelCase& c : cases)
    {
        std::vector<uint8_t> pixel(c.stored.size(), 0);
        EXPECT_TRUE(SetPixelBytes(pixel.data(), color, c.format));
        EXPECT_EQ(pixel, c.stored) << c.format;
    }
    uint8_t unused[4] = {7, 7, 7, 7};
    // Has to exist before the call, so that it catches the message the refusal logs.
    LogCapture log;
    EXPECT_FALSE(SetPixelBytes(unused, color, kTexFormatDXT1));
    EXPECT_NE(log.All().find("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"),
              std::string::npos);
    EXPECT_EQ(unused[0], 7);
}

TEST(PixelAccess, ColoursRoundTripThroughEveryWritableFormat)
{
    // These values are exact in binary, even as half floats, so the round trip can be compared
    // with == and no tolerance.
    const ColorRGBA color(0.25f, 0.5f, 0.75f, 1.0f);
    const TextureFormat exact[] = {kTexFormatARGBFloat, kTexFormatRGBAFloat, kTexFormatRGBAHalf};
    for (TextureFormat f : exact)
    {
        uint8_t pixel[16] = {};
        ASSERT_TRUE(SetPixelColor(pixel, color, f));
        EXPECT_EQ(GetPixelColor(pixel, f), color) << f;
    }
    uint8_t half[2] = {};
    SetPixelColor(half, color, kTexFormatRHalf);
    EXPECT_EQ(GetPixelColor(half, kTexFormatRHalf), ColorRGBA(0.25f, 1, 1, 1)) << "missing channels read as 1";
    uint8_t argb[16];
    SetPixelColor(argb, color, kTexFormatARGBFloat);
    float first;
    // Copied out because a byte array need not be aligned for a float.
    std::memcpy(&first, argb, 4);
    EXPECT_EQ(first, 1.0f) << "ARGBFloat stores alpha first";

    // Five and six bits widen by repeating their top bits: in 0x8410 red is 16, giving 128 + 4 =
    // 132, and green is 32, giving 128 + 2 = 130. RGB565 has no alpha, so it reads as 255.
    const struct { uint16_t value; PackedColor32 expected; } rgb565[] = {
        {0xFFFF, {255, 255, 255, 255}}, {0x0000, {0, 0, 0, 255}}, {0x8410, {132, 130, 132, 255}}};
    for (auto c : rgb565)
    {
        uint8_t p[2] = {uint8_t(c.value), uint8_t(c.value >> 8)};
        EXPECT_EQ(GetPixel32(p, kTexFormatRGB565), c.expected) << c.value;
    }
    uint8_t quantized[2];
    SetPixelColor(quantized, ColorRGBA(2.0f, -1.0f, 0.5f, 0.0f), kTexFormatRGB565);
    EXPECT_EQ(quantized[0] | quantized[1] << 8, (31 << 11) | 16) << "clamped ends, 0.5 * 31 + 0.5 = 16";
    uint8_t alpha = 0x40;
    EXPECT_EQ(GetPixel32(&alpha, kTexFormatAlpha8), PackedColor32(255, 255, 255, 0x40));
}

TEST(CompressedRegion, PvrtcDecodesTheWholeLevel)
{
    // Even a 4 x 4 level takes 32 bytes, because PVRTC at 4 bits is padded to 8 x 8, which is four
    // 8-byte blocks.
    std::vector<uint8_t> level(32, 0);
    for (int i = 0; i < 4; ++i)
        level[i * 8 + 5] = 0xFC, level[i * 8 + 4] = 0x00;  // colour A opaque red 31
    // A PVRTC block needs its neighbours to decode, so asking for 2 x 2 pixels at (1, 1) returns
    // the whole level. The wanted pixel must then be addressed from the level's corner, as below.
    DecodedRegion region = DecodeCompressedRegion(level.data(), level.size(), 4, 4, kTexFormatPVRTC_RGB4, 1, 1, 2, 2);
    ASSERT_NE(region.pixels, nullptr);
    EXPECT_EQ(region.rowLength, 4);
    EXPECT_EQ(region.unit, 4);
    EXPECT_EQ(region.pixels[(1 * 4 + 1) * 4], 255);
    FreeDecodedRegion(region);
    // One byte less than the level needs is refused before decoding.
    EXPECT_EQ(DecodeCompressedRegion(level.data(), 31, 4, 4, kTexFormatPVRTC_RGB4, 0, 0, 4, 4).pixels, nullptr);
}

TEST(CompressedRegion, DxtRegionsWidenToWholeBlocks)
{
    // 8 x 4 DXT1: block 0 solid white, block 1 endpoints white/black with index 1 (black).
    std::vector<uint8_t> level(16, 0);
    level[0] = level[1] = 0xFF;
    level[8] = level[9] = 0xFF;
    // 0x55 is the bit pair 01 four times, so all 16 pixels of block 1 pick the second endpoint.
    std::memset(&level[12], 0x55, 4);
    // Columns 5 and 6 lie in block 1, so the region widens to columns 4 to 7 and starts there. Its
    // first pixel is therefore black, not the white of block 0.
    DecodedRegion region = DecodeCompressedRegion(level.data(), level.size(), 8, 4, kTexFormatDXT1, 5, 1, 2, 2);
    ASSERT_NE(region.pixels, nullptr);
    EXPECT_EQ(region.rowLength, 4) << "only the second block column";
    EXPECT_EQ(region.unit, 4);
    EXPECT_EQ(std::vector<uint8_t>(region.pixels, region.pixels + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    FreeDecodedRegion(region);
    EXPECT_EQ(DecodeCompressedRegion(level.data(), level.size(), 8, 4, kTexFormatETC_RGB4, 0, 0, 4, 4).pixels, nullptr)
        << "no decoder: no pixels, the caller refuses the format";
    EXPECT_EQ(DecodeCompressedRegion(level.data(), 15, 8, 4, kTexFormatDXT1, 0, 0, 4, 4).pixels, nullptr);
}

TEST(Dxt, BlocksFollowTheEndpointRules)
{
    // DXT1 with c0 <= c1: index 2 is the mean, index 3 transparent black.
    const uint8_t threeColor[8] = {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0, 0, 0};  // indices 0, 1, 2, 3
    uint8_t rgba[64];
    ASSERT_TRUE(DecodeDxtBlock(kTexFormatDXT1, threeColor, rgba));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 16), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255, 127, 127, 127, 255, 0, 0, 0, 0}));
    // DXT5: alpha endpoints 200 and 100 (eight-value ramp), codes 0, 1, 2, 7.
    uint8_t dxt5[16] = {200, 100, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_TRUE(DecodeDxtBlock(kTexFormatDXT5, dxt5, rgba));
    EXPECT_EQ(rgba[3], 200);
    EXPECT_EQ(rgba[7], 100);
    EXPECT_EQ(rgba[11], (200 * 6 + 100 * 1) / 7);
    EXPECT_EQ(rgba[15], (200 * 1 + 100 * 6) / 7);
    // DXT3: explicit 4-bit alpha times 17.
    uint8_t dxt3[16] = {0x5A};
    ASSERT_TRUE(DecodeDxtBlock(kTexFormatDXT3, dxt3, rgba));
    // The low four bits belong to the first pixel, so 0x5A gives 10 * 17 = 170 and then 5 * 17 =
    // 85.
    EXPECT_EQ(rgba[3], 0xA * 17);
    EXPECT_EQ(rgba[7], 0x5 * 17);
    EXPECT_FALSE(DecodeDxtBlock(kTexFormatETC_RGB4, dxt3, rgba));
}

TEST(TextureSizes, MipCountsAndChainSizes)
{
    EXPECT_EQ(CalcMipCount(1024, 1, 1), 11);
    // Sizes halve rounding down, so 3 goes straight to 1. The largest side decides, depth
    // included: 17, 8, 4, 2, 1 makes five levels.
    EXPECT_EQ(CalcMipCount(3, 3, 1), 2);
    EXPECT_EQ(CalcMipCount(0, 0, 0), 0);
    EXPECT_EQ(CalcMipCount(1, 1, 17), 5);
    EXPECT_EQ(MipChainSize(4, 4, kTexFormatDXT1, 3), 24) << "every level is at least one block";
    EXPECT_EQ(MipChainSize(4, 4, kTexFormatRGBA32, 3), 64 + 16 + 4);
    EXPECT_EQ(MipChainSize(0, 4, kTexFormatRGBA32, 3), 0);
    // The short side stops at 1 while the long one keeps halving: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    EXPECT_EQ(FullMipChainSize(8, 2, kTexFormatAlpha8), 16 + 4 + 2 + 1);
    EXPECT_EQ(TextureLevelSize(4, 4, kTexFormatPVRTC_RGB2), 32) << "padded to 16 x 8 at 2 bits";
    EXPECT_EQ(TextureLevelSize(4, 4, kTexFormatPVRTC_RGB4), 32);
    // Sizes round up to whole blocks: 5 x 5 needs 2 x 2 blocks of 16 bytes.
    EXPECT_EQ(TextureLevelSize(5, 5, kTexFormatASTC_RGBA_4x4), 4 * 16);
    EXPECT_EQ(TextureLevelSize(2, 2, kTexFormatEAC_RG), 16);
}

TEST(TextureSizes, RebuildMipChainFiltersEachLevelAndAveragesSlices)
{
    // 2 x 2 x 3 Alpha8 volume: slices 0, 1 and 2 uniform 10, 30 and 250; next level 1 x 1 x 1.
    std::vector<uint8_t> volume(2 * 2 * 3 + 1, 0xEE);
    std::memset(volume.data(), 10, 4);
    std::memset(volume.data() + 4, 30, 4);
    std::memset(volume.data() + 8, 250, 4);
    RebuildMipChain(volume.data(), 2, 2, 3, kTexFormatAlpha8);
    EXPECT_EQ(volume[12], 20) << "slices 0 and 1; the odd slice 2 takes no part";

    std::vector<uint8_t> flat = {0, 100, 200, 60, 0xEE};
    RebuildMipChain(flat.data(), 2, 2, 1, kTexFormatAlpha8);
    EXPECT_EQ(flat[4], 90) << "bilinear 2 -> 1 samples the middle";

    uint8_t single[2] = {5, 0xEE};
    RebuildMipChain(single, 1, 1, 1, kTexFormatAlpha8);
    // A 1 x 1 image has no next level, so nothing may be written after it.
    EXPECT_EQ(single[1], 0xEE);
}

TEST(TextureSizes, PaddingCopiesEdgesAndBlockRows)
{
    std::vector<uint8_t> pixels = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    const ImageView view(3, 3, 3, kTexFormatAlpha8, pixels.data());
    PadImageEdges(view, 3, 3);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 0, 3, 4, 0, 0, 0, 0})) << "whole view valid: unchanged";
    // Columns first: each valid row repeats its last pixel, giving 1 2 2 and 3 4 4. The last valid
    // row is then copied down, so the corner becomes 4.
    PadImageEdges(view, 2, 2);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 2, 3, 4, 4, 3, 4, 4}));

    // One DXT1 block into a 12 x 8 store: 3 blocks across, 2 block rows.
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> store(48, 0xEE);
    CopyBlockRowsPadded(kTexFormatDXT1, block, 4, 4, store.data(), 12, 8, true);
    EXPECT_EQ(std::vector<uint8_t>(store.begin(), store.begin() + 8), std::vector<uint8_t>(block, block + 8));
    // The store holds 3 * 2 blocks of 8 bytes. The five blocks without a source are zeroed, not
    // left with the marker.
    EXPECT_EQ(std::vector<uint8_t>(store.begin() + 8, store.end()), std::vector<uint8_t>(40, 0));
}

TEST(TextureSizes, DecodeValuesByKind)
{
    // With the flag set the range 5 becomes 5 to the power 2.2, as the last check confirms.
    // Without it, kind 5 keeps a plain 5 and an exponent of 1.
    EXPECT_EQ(TextureDecodeValues(2, true), Vector4f(34.493244f, 2.2f, 0, 0));
    EXPECT_EQ(TextureDecodeValues(5, false), Vector4f(5.0f, 1.0f, 0, 0));
    EXPECT_EQ(TextureDecodeValues(4, true), Vector4f(2.0f, 0.01f, -1.0f, 0));
    EXPECT_EQ(TextureDecodeValues(9, true), Vector4f(1.0f, 0.01f, 0, 0));
    EXPECT_EQ(ScaledTextureDecodeValues(1, false, 0.5f), Vector4f(1.0f, 0.01f, 0, 0));
    // The scale 0.5 goes through the sRGB curve, ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404, and not
    // through the 2.2 power, which would give about 0.2176.
    EXPECT_FLOAT_EQ(ScaledTextureDecodeValues(0, true, 0.5f).x, 0.21404114f);
    EXPECT_FLOAT_EQ(ScaledTextureDecodeValues(2, true, 1.0f).x, 34.493244f);
    EXPECT_FLOAT_EQ(std::pow(5.0f, 2.2f), 34.493244f);
}
} // namespace
