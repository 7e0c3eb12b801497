// Colour endpoints widen from 5-6-5 by bit replication; the in-between colours are the
// truncated thirds (four-colour blocks) or the truncated mean plus transparent black
// (DXT1 blocks whose first endpoint is not above the second).
#include "Runtime/Image/Dxt.h"

namespace
{
inline uint32_t Word16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Copies the top bits of each field into the low bits, so the full range is reached: red 31 gives
// 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
void Expand565(uint32_t c, uint8_t out[4])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

void DecodeColorBlock(const uint8_t* block, bool allowThreeColor, uint8_t rgba[64])
{
    const uint32_t c0 = Word16(block), c1 = Word16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // Equal endpoints count as three-colour when that mode is allowed. DXT3 and DXT5 pass false,
    // so there the order of the endpoints has no effect.
    const bool fourColor = !allowThreeColor || c0 > c1;
    for (int ch = 0; ch < 3; ++ch)
    {
        const int a = palette[0][ch], b = palette[1][ch];
        // With endpoints 255 and 0 this gives 170 and 85 for four colours, or 127 and 0 for three.
        palette[2][ch] = uint8_t(fourColor ? (2 * a + b) / 3 : (a + b) / 2);
        palette[3][ch] = uint8_t(fourColor ? (a + 2 * b) / 3 : 0);
    }
    palette[2][3] = 255;
    palette[3][3] = fourColor ? 255 : 0;
    // Two bits per pixel, with pixel 0 in the lowest bits.
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i)
        for (int ch = 0; ch < 4; ++ch)
            rgba[i * 4 + ch] = palette[(indices >> (2 * i)) & 3][ch];
}
} // namespace

int DxtBlockBytes(TextureFormat format)
{
    if (format == kTexFormatDXT1)
        return 8;
    return format == kTexFormatDXT3 || format == kTexFormatDXT5 ? 16 : 0;
}

bool DecodeDxtBlock(TextureFormat format, const uint8_t* block, uint8_t rgba[64])
{
    if (format == kTexFormatDXT1)
    {
        DecodeColorBlock(block, true, rgba);
        return true;
    }
    if (format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return false;
    // Colour sits in the second 8 bytes. It must be decoded first, because it fills alpha with 255
    // and the loops below overwrite that.
    DecodeColorBlock(block + 8, false, rgba);
    if (format == kTexFormatDXT3)
    {
        // Multiplying by 17 maps 0..15 onto 0..255 exactly.
        for (int i = 0; i < 16; ++i)
            rgba[i * 4 + 3] = uint8_t(((block[i / 2] >> (4 * (i & 1))) & 15) * 17);
        return true;
    }
    const int a0 = block[0], a1 = block[1];
    int alphas[8] = {a0, a1};
    for (int code = 2; code < 8; ++code)
    {
        // With a0 = 255 and a1 = 0, code 2 gives 1530 / 7 = 218 and code 7 gives 36. When a0 isn't
        // above a1, four steps remain and codes 6 and 7 are fixed at 0 and 255.
        if (a0 > a1)
            alphas[code] = (a0 * (8 - code) + a1 * (code - 1)) / 7;
        else if (code < 6)
            alphas[code] = (a0 * (6 - code) + a1 * (code - 1)) / 5;
        else
            alphas[code] = code == 6 ? 0 : 255;
    }
    // The 3-bit codes cross byte borders (pixel 2 uses bits 6 to 8), so all 48 bits are gathered
    // first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + 3] = uint8_t(alphas[(bits >> (3 * i)) & 7]);
    return true;
}
