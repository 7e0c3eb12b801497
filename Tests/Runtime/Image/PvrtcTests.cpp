/*
 * Decodes small hand-built PVRTC levels and compares the RGBA bytes with colours worked out from
 * the block fields. PutBlock writes 8-byte blocks into a level, DecodePvrtc expands them, and the
 * tests then read single pixels or the whole output. Giving the blocks identical colours cancels
 * the blending between them, which isolates the modulation modes; other tests vary the colours to
 * check blending, wrapping and block order. Refused input must return false and leave the output
 * as it was.
 */
#include "Runtime/Image/Pvrtc.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One block: modulation word, then colour word (A in bits 1-15 with the mode in bit 0, B above).
void PutBlock(std::vector<uint8_t>& level, uint32_t index, uint32_t modulation, uint32_t colorWord)
{
    for (int i = 0; i < 4; ++i)
    {
        // Both words are stored low byte first, whatever the byte order of the machine running the
        // test.
        level[index * 8 + i] = uint8_t(modulation >> (8 * i));
        level[index * 8 + 4 + i] = uint8_t(colorWord >> (8 * i));
    }
}

// Opaque A: r5 = 31, g5 = 0, b4 = 15 -> (255, 0, 255, 255).
const uint32_t kOpaqueA = 0x8000 | (31u << 10) | (15u << 1);
// Translucent B: a3 = 3, r4 = 8, g4 = 15, b4 = 0 -> a4 6, r5 17, g5 31, b5 0 -> (140, 255, 0, 102).
const uint32_t kTranslucentB = (3u << 12) | (8u << 8) | (15u << 4);
const uint8_t kA[4] = {255, 0, 255, 255};
// Alpha 6 widens to 6 * 17 = 102, and red 17 to 17 << 3 | 17 >> 2 = 140.
const uint8_t kB[4] = {140, 255, 0, 102};

// One modulation word shared by the four blocks of a level. The mode bit goes into bit 0 of the
// colour word and selects punch-through at 4 bpp or interpolated modulation at 2 bpp.
struct UniformCase
{
    const char* name;
    TextureFormat format;
    int width, height;
    uint32_t modulation;
    bool modeBit;
    const uint8_t* expected;
};

TEST(Pvrtc, UniformBlocksDecodeExactlyToTheirColours)
{
    // Modulation 0 yields pure A and 3 pure B in the modes that store two bits; direct 2 bpp
    // stores one bit per pixel, 0 or 1. The punch-through row with modulation 3 expects alpha 102
    // although its format is RGB4, so that format does not force opaque output.
    const UniformCase cases[] = {
        {"4 bpp, modulation 0", kTexFormatPVRTC_RGBA4, 8, 8, 0x00000000, false, kA},
        {"4 bpp, modulation 3", kTexFormatPVRTC_RGBA4, 8, 8, 0xFFFFFFFF, false, kB},
        {"4 bpp punch-through, modulation 0", kTexFormatPVRTC_RGB4, 8, 8, 0x00000000, true, kA},
        {"4 bpp punch-through, modulation 3", kTexFormatPVRTC_RGB4, 8, 8, 0xFFFFFFFF, true, kB},
        {"2 bpp direct, bits 0", kTexFormatPVRTC_RGBA2, 16, 8, 0x00000000, false, kA},
        {"2 bpp direct, bits 1", kTexFormatPVRTC_RGBA2, 16, 8, 0xFFFFFFFF, false, kB},
        {"2 bpp interpolated, stored 0", kTexFormatPVRTC_RGB2, 16, 8, 0x00000000, true, kA},
        {"2 bpp interpolated, stored 3", kTexFormatPVRTC_RGB2, 16, 8, 0xFFFFFFFF, true, kB},
    };
    for (const UniformCase& c : cases)
    {
        std::vector<uint8_t> level(PvrtcLevelBytes(c.format, c.width, c.height));
        // Both sizes make a 2 x 2 grid: blocks are 4 x 4 pixels at 4 bpp and 8 x 4 at 2 bpp,
        // giving 4 * 8 = 32 bytes.
        ASSERT_EQ(level.size(), 32u) << c.name;
        for (uint32_t i = 0; i < 4; ++i)
            PutBlock(level, i, c.modulation, (kTranslucentB << 16) | kOpaqueA | (c.modeBit ? 1 : 0));
        std::vector<uint8_t> out(size_t(c.width) * c.height * 4, 0xAB);
        ASSERT_TRUE(DecodePvrtc(c.format, c.width, c.height, level.data(), level.size(), c.width, out.data())) << c.name;
        for (size_t p = 0; p < out.size(); p += 4)
            ASSERT_EQ(std::vector<uint8_t>(out.begin() + p, out.begin() + p + 4), std::vector<uint8_t>(c.expected, c.expected + 4))
                << c.name << " pixel " << p / 4;
    }
}

TEST(Pvrtc, TwoBppInterpolatedModesAverageTheirNeighbours)
{
    // Stored values (checkerboard positions, row by row) are 3 in row 0 and 0 elsewhere. Bit 0
    // picks horizontal or vertical only (bit 20 says which), else all four neighbours.
    const struct { const char* mode; uint32_t modulation; int x, y, weight; } cases[] = {
        {"horizontal", 0x000000FF, 1, 0, 8}, {"horizontal", 0x000000FF, 0, 1, 0},
        {"vertical", 0x001000FF, 0, 1, 4},   {"vertical", 0x001000FF, 1, 0, 0},
        {"both", 0x000000FE, 0, 1, 2},       {"both", 0x000000FE, 1, 0, 4},
    };
    for (auto c : cases)
    {
        std::vector<uint8_t> level(32);
        for (uint32_t i = 0; i < 4; ++i)
            PutBlock(level, i, c.modulation, (kTranslucentB << 16) | kOpaqueA | 1);
        std::vector<uint8_t> out(16 * 8 * 4);
        ASSERT_TRUE(DecodePvrtc(kTexFormatPVRTC_RGBA2, 16, 8, level.data(), level.size(), 16, out.data()));
        // Both block colours are uniform, so alpha depends on the weight alone: 4 gives (1020 +
        // 408) / 8 = 178.
        EXPECT_EQ(out[(c.y * 16 + c.x) * 4 + 3], (255 * (8 - c.weight) + 102 * c.weight) / 8) << c.mode << " " << c.x << "," << c.y;
    }
}

TEST(Pvrtc, PunchThroughValueTwoIsTransparentHalfway)
{
    // Even a 4 x 4 image needs a full 2 x 2 grid of blocks, hence 32 bytes.
    std::vector<uint8_t> level(32);
    // 0xAAAAAAAA sets each two-bit value to 2. Under punch-through the colour is still the even
    // mix, 1580 / 8 = 197, but alpha is forced to 0.
    for (uint32_t i = 0; i < 4; ++i)
        PutBlock(level, i, 0xAAAAAAAA, (kTranslucentB << 16) | kOpaqueA | 1);
    std::vector<uint8_t> out(4 * 4 * 4);
    ASSERT_TRUE(DecodePvrtc(kTexFormatPVRTC_RGBA4, 4, 4, level.data(), level.size(), 4, out.data()));
    EXPECT_EQ(out[0], (255 * 4 + 140 * 4) / 8);
    EXPECT_EQ(out[3], 0);
}

TEST(Pvrtc, ColoursInterpolateBetweenBlockCentresAndWrap)
{
    // 8 x 8, 4 bpp: left column of blocks red 31, right column red 0 (both opaque, modulation 0).
    std::vector<uint8_t> level(32);
    const uint32_t red = 0x8000 | (31u << 10), black = 0x8000;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            PutBlock(level, PvrtcBlockIndex(x, y, 2, 2), 0, x == 0 ? red : black);
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecodePvrtc(kTexFormatPVRTC_RGB4, 8, 8, level.data(), level.size(), 8, out.data()));
    auto redAt = [&](int x, int y) { return out[(size_t(y) * 8 + x) * 4]; };
    EXPECT_EQ(redAt(2, 2), 255) << "the block centre has the block's own colour";
    EXPECT_EQ(redAt(4, 2), 127) << "halfway: 31 * 8 / 16 * 8 = 124, widened + 3";
    EXPECT_EQ(redAt(1, 2), 191) << "wraps to the right column: 31 * 12 -> 186, widened + 5";
    EXPECT_EQ(redAt(6, 2), 0);
}

TEST(Pvrtc, BlocksAreFoundInMortonOrderOnNonSquareGrids)
{
    // Within the square part, y supplies the even bits and x the odd ones; the leftover bits of
    // the longer side go above. For (3, 1) in 4 x 2 the low bits give 2 + 1 = 3 and the remaining
    // x bit adds 4, making 7. For (1, 2) in 4 x 4 the index is 2 + 4 = 6.
    EXPECT_EQ(PvrtcBlockIndex(3, 1, 4, 2), 7u);
    EXPECT_EQ(PvrtcBlockIndex(2, 0, 4, 2), 4u);
    EXPECT_EQ(PvrtcBlockIndex(1, 3, 2, 4), 7u);
    EXPECT_EQ(PvrtcBlockIndex(1, 2, 4, 4), 6u);

    // 16 x 8 at 4 bpp is a 4 x 2 grid: only block (3, 1), index 7, is white.
    std::vector<uint8_t> level(PvrtcLevelBytes(kTexFormatPVRTC_RGB4, 16, 8));
    ASSERT_EQ(level.size(), 64u);
    for (uint32_t i = 0; i < 8; ++i)
        PutBlock(level, i, 0, i == 7 ? 0xFFFF : 0x8000);
    std::vector<uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(DecodePvrtc(kTexFormatPVRTC_RGB4, 16, 8, level.data(), level.size(), 16, out.data()));
    // Samples block centres, where neighbours have no influence: (14, 6) is the centre of block
    // (3, 1), (14, 2) of the block above it and (10, 6) of the block to its left.
    EXPECT_EQ(out[(6 * 16 + 14) * 4], 255);
    EXPECT_EQ(out[(2 * 16 + 14) * 4], 0);
    EXPECT_EQ(out[(6 * 16 + 10) * 4], 0);
}

TEST(Pvrtc, RefusesOtherFormatsAndShortInputWithoutTouchingTheOutput)
{
    std::vector<uint8_t> level(32, 0x55);
    std::vector<uint8_t> out(4 * 4 * 4, 0xCD);
    // In turn: a format that is not PVRTC, one byte less than the 32 needed, output rows narrower
    // than the image, and zero width. They share one output buffer, so a write by any of them
    // fails the comparison below.
    EXPECT_FALSE(DecodePvrtc(kTexFormatETC_RGB4, 4, 4, level.data(), level.size(), 4, out.data()));
    EXPECT_FALSE(DecodePvrtc(kTexFormatPVRTC_RGB4, 4, 4, level.data(), 31, 4, out.data()));
    EXPECT_FALSE(DecodePvrtc(kTexFormatPVRTC_RGB4, 4, 4, level.data(), level.size(), 3, out.data()));
    EXPECT_FALSE(DecodePvrtc(kTexFormatPVRTC_RGB4, 0, 4, level.data(), level.size(), 4, out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD));
    // The output rows may be wider than the level.
    std::vector<uint8_t> wide(6 * 4 * 4, 0xCD);
    ASSERT_TRUE(DecodePvrtc(kTexFormatPVRTC_RGB4, 4, 4, level.data(), level.size(), 6, wide.data()));
    // The row length is in pixels, so row 1 starts at byte 6 * 4 = 24. The blocks are identical,
    // which is why its first pixel must equal that of row 0.
    EXPECT_EQ(std::vector<uint8_t>(wide.begin() + 24, wide.begin() + 28), std::vector<uint8_t>(wide.begin(), wide.begin() + 4))
        << "row 1 starts 6 pixels on";
    EXPECT_EQ(std::vector<uint8_t>(wide.begin() + 16, wide.begin() + 24), std::vector<uint8_t>(8, 0xCD))
        << "columns past the level stay untouched";
}
} // namespace
