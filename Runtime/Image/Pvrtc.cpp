// PVRTC1: every block carries colours A and B and per-pixel modulation; A and B are upscaled
// bilinearly from the block grid (block colours sit at the block centres, the grid wraps),
// and each pixel blends them by its modulation weight in eighths.
#include "Runtime/Image/Pvrtc.h"

#include <algorithm>
#include <vector>

namespace
{
struct PvrtcColor
{
    int r, g, b, a;  // 5-bit colour, 4-bit alpha
};

// The widening helpers repeat the top bits in the new low bits, so zero stays zero and full scale
// stays full scale: 15 becomes 30 | 1 = 31, and a 3-bit 7 becomes 28 | 3 = 31.
inline int Widen4To5(int v) { return (v << 1) | (v >> 3); }
inline int Widen3To5(int v) { return (v << 2) | (v >> 1); }
inline int Widen3To4(int v) { return (v << 1) | (v >> 2); }

// Colour A lies in bits 1-15 of the colour word (bit 0 is the block's mode), colour B in
// bits 16-31; the top bit of each half chooses opaque (5-5-5 / 5-5-4) or translucent.
void PvrtcUnpackColors(uint32_t word, PvrtcColor& a, PvrtcColor& b)
{
    const uint32_t lo = word & 0xFFFF;
    // Blue of colour A has one bit less than blue of colour B in both layouts, because bit 0 of
    // the word is taken by the mode. Opaque colours get alpha 15, the 4-bit maximum.
    if (lo & 0x8000)
        a = {int((lo >> 10) & 31), int((lo >> 5) & 31), Widen4To5(int((lo >> 1) & 15)), 15};
    else
        a = {Widen4To5(int((lo >> 8) & 15)), Widen4To5(int((lo >> 4) & 15)), Widen3To5(int((lo >> 1) & 7)),
             Widen3To4(int((lo >> 12) & 7))};
    const uint32_t hi = word >> 16;
    if (hi & 0x8000)
        b = {int((hi >> 10) & 31), int((hi >> 5) & 31), int(hi & 31), 15};
    else
        b = {Widen4To5(int((hi >> 8) & 15)), Widen4To5(int((hi >> 4) & 15)), Widen4To5(int(hi & 15)),
             Widen3To4(int((hi >> 12) & 7))};
}

// Rounds towards minus infinity, where plain division rounds towards zero: -2 / 4 must give block
// -1, not 0, for pixels left of or above the first block centre. Wrap then turns -1 into n - 1.
inline int FloorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
inline int Wrap(int v, int n) { return ((v % n) + n) % n; }

// Bilinear upscale of one colour from the four blocks around a pixel, widened to 8 bits.
PvrtcColor PvrtcInterpolateColors(const PvrtcColor& p, const PvrtcColor& q, const PvrtcColor& r, const PvrtcColor& s, int xr,
                                  int yr, int blockWidth)
{
    // The four corner weights always add up to blockWidth * 4, so dividing by it normalises the
    // sum. Multiplying by scale first keeps fraction bits that the division would drop. For a flat
    // 5-bit 31 the value is 248, and adding 248 >> 5 = 7 gives 255; for alpha 15 it is 240 + 15 =
    // 255.
    const int total = blockWidth * 4;
    auto channel = [&](int PvrtcColor::*c, int scale, int widenShift) {
        const int sum = p.*c * (blockWidth - xr) * (4 - yr) + q.*c * xr * (4 - yr) + r.*c * (blockWidth - xr) * yr + s.*c * xr * yr;
        const int value = sum * scale / total;
        return value + (value >> widenShift);
    };
    return {channel(&PvrtcColor::r, 8, 5), channel(&PvrtcColor::g, 8, 5), channel(&PvrtcColor::b, 8, 5),
            channel(&PvrtcColor::a, 16, 4)};
}

const int kWeights[4] = {0, 3, 5, 8};
const int kPunchWeights[4] = {0, 4, 4, 8};
// Negative so that it cannot collide with a real weight of 0 to 8, while still fitting the int8_t
// weight array. It must be turned back into 4 before blending.
const int kPunchThrough = -1;  // weight 4 with alpha 0

// Block grid of one level. It can be larger than the image, since small levels are stored with at
// least two blocks per side.
struct Grid
{
    int blocksX, blocksY, blockWidth;
    int Width() const { return blocksX * blockWidth; }
    int Height() const { return blocksY * 4; }
};
} // namespace

uint32_t PvrtcBlockIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    // Bits are interleaved while they fit the shorter side. In an 8 x 4 grid, block (5, 2) takes
    // bit 1 from x and bit 2 from y, giving 2 + 4 = 6; the leftover x bit, 5 >> 2 = 1, is placed
    // above them as 16, so the index is 22.
    const uint32_t minSide = std::min(blocksX, blocksY);
    uint32_t index = 0, bit = 1, shift = 0;
    while (bit < minSide)
    {
        if (y & bit)
            index |= 1u << (2 * shift);
        if (x & bit)
            index |= 1u << (2 * shift + 1);
        bit <<= 1;
        ++shift;
    }
    const uint32_t rest = (blocksY < blocksX ? x : y) >> shift;
    return index | (rest << (2 * shift));
}

namespace
{
bool GridOf(TextureFormat format, int width, int height, Grid& grid)
{
    // The range tests here and below rely on the PVRTC codes being consecutive, with both 2 bpp
    // formats ahead of the 4 bpp ones.
    if (format < kTexFormatPVRTC_RGB2 || format > kTexFormatPVRTC_RGBA4 || width <= 0 || height <= 0)
        return false;
    grid.blockWidth = format <= kTexFormatPVRTC_RGBA2 ? 8 : 4;
    grid.blocksX = std::max(width / grid.blockWidth, 2);
    grid.blocksY = std::max(height / 4, 2);
    return true;
}
} // namespace

size_t PvrtcLevelBytes(TextureFormat format, int width, int height)
{
    Grid grid;
    return GridOf(format, width, height, grid) ? size_t(grid.blocksX) * grid.blocksY * 8 : 0;
}

bool DecodePvrtc(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceSize, int outputWidth,
                 uint8_t* output)
{
    Grid grid;
    // All checks come before the first write, which is what leaves the output untouched on
    // failure.
    if (!GridOf(format, width, height, grid) || output == nullptr || source == nullptr || outputWidth < width)
        return false;
    const size_t blockCount = size_t(grid.blocksX) * grid.blocksY;
    if (sourceSize < blockCount * 8)
        return false;
    const bool twoBpp = grid.blockWidth == 8;

    // Pass 1: colours and modulation of every block in grid order. Modulation is a weight per
    // grid pixel; 2 bpp interpolated blocks leave their unstored pixels to pass 2.
    std::vector<PvrtcColor> colorsA(blockCount), colorsB(blockCount);
    const int gw = grid.Width(), gh = grid.Height();
    std::vector<int8_t> weights(size_t(gw) * gh, 0);
    std::vector<int8_t> fill(size_t(gw) * gh, 0);  // 0 stored, 1 from all four neighbours, 2 horizontal, 3 vertical
    for (int by = 0; by < grid.blocksY; ++by)
        for (int bx = 0; bx < grid.blocksX; ++bx)
        {
            const uint32_t index = PvrtcBlockIndex(uint32_t(bx), uint32_t(by), uint32_t(grid.blocksX), uint32_t(grid.blocksY));
            uint32_t modulation = 0, colorWord = 0;
            // If the sides are not powers of two, a Morton index can pass the end of the grid: in
            // a 3 x 3 grid block (2, 2) gets 12, though there are 9 blocks. Such a block is
            // decoded from zero words instead of reading beyond the source.
            if (index < blockCount)
            {
                const uint8_t* block = source + size_t(index) * 8;
                modulation = uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 | uint32_t(block[3]) << 24;
                colorWord = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
            }
            const size_t gridIndex = size_t(by) * grid.blocksX + bx;
            PvrtcUnpackColors(colorWord, colorsA[gridIndex], colorsB[gridIndex]);
            const bool modeBit = (colorWord & 1) != 0;
            // Maps a pixel inside the current block to its place in the grid-wide weight and fill
            // arrays.
            auto at = [&](int x, int y) { return size_t(by * 4 + y) * gw + size_t(bx * grid.blockWidth + x); };
            if (!twoBpp)
            {
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x, modulation >>= 2)
                    {
                        const int value = int(modulation & 3);
                        // In punch-through mode, value 2 blends like weight 4 but must end with
                        // alpha 0, so the marker is stored in place of the weight.
                        weights[at(x, y)] = int8_t(modeBit ? (value == 2 ? kPunchThrough : kPunchWeights[value]) : kWeights[value]);
                    }
            }
            else if (!modeBit)
            {
                // One bit per pixel: the pixel is pure colour A or pure colour B.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 8; ++x, modulation >>= 1)
                        weights[at(x, y)] = int8_t((modulation & 1) ? 8 : 0);
            }
            else
            {
                // Sixteen 2-bit values cover half of the 32 pixels in a checkerboard. Bit 0
                // doubles as a flag: clear means averaging all four neighbours, set means one
                // direction, chosen by bit 20.
                int8_t kind = 1;
                if (modulation & 1)
                {
                    kind = (modulation & (1u << 20)) ? 3 : 2;
                    // Bit 20 is the low bit of the eleventh value, pixel (4, 2). Once used as the
                    // direction flag it no longer carries weight data, so it is copied from the
                    // high bit, leaving value 0 or 3.
                    modulation = (modulation & (1u << 21)) ? (modulation | (1u << 20)) : (modulation & ~(1u << 20));
                }
                // The first value lost its low bit to the flag in the same way. This must follow
                // the test of bit 0 above, which it overwrites.
                modulation = (modulation & 2) ? (modulation | 1u) : (modulation & ~1u);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 8; ++x)
                    {
                        // The modulation word advances only on stored pixels, so the scan order
                        // here has to match the packing order.
                        if (((x ^ y) & 1) == 0)
                        {
                            weights[at(x, y)] = int8_t(kWeights[modulation & 3]);
                            modulation >>= 2;
                        }
                        else
                            fill[at(x, y)] = kind;
                    }
            }
        }

    // Pass 2: unstored 2 bpp pixels average their stored neighbours (the grid wraps).
    if (twoBpp)
    {
        // Runs after all blocks are unpacked, because a neighbour may lie in a block to the right
        // or below. Block sides are even, so the checkerboard continues across block borders and
        // every neighbour read is a stored weight. Punch-through markers occur only at 4 bpp and
        // cannot enter these averages.
        std::vector<int8_t> stored = weights;
        auto w = [&](int x, int y) { return int(stored[size_t(Wrap(y, gh)) * gw + size_t(Wrap(x, gw))]); };
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x)
            {
                const int kind = fill[size_t(y) * gw + x];
                // Adding half the divisor rounds to nearest: 3, 5, 8 and 8 give 26 / 4 = 6.
                if (kind == 1)
                    weights[size_t(y) * gw + x] = int8_t((w(x, y - 1) + w(x, y + 1) + w(x - 1, y) + w(x + 1, y) + 2) / 4);
                else if (kind == 2)
                    weights[size_t(y) * gw + x] = int8_t((w(x - 1, y) + w(x + 1, y) + 1) / 2);
                else if (kind == 3)
                    weights[size_t(y) * gw + x] = int8_t((w(x, y - 1) + w(x, y + 1) + 1) / 2);
            }
    }

    for (int py = 0; py < height; ++py)
    {
        // Moving by half a block puts the block centre at offset 0. Row 0 becomes -2, so by0 is -1
        // and yr is 2: it blends the wrapped last block row and the first one equally. Row 2 uses
        // block row 0 alone.
        const int gy = py - 2;
        const int by0 = FloorDiv(gy, 4), yr = gy - by0 * 4;
        const int row0 = Wrap(by0, grid.blocksY), row1 = Wrap(by0 + 1, grid.blocksY);
        for (int px = 0; px < width; ++px)
        {
            const int gx = px - grid.blockWidth / 2;
            const int bx0 = FloorDiv(gx, grid.blockWidth), xr = gx - bx0 * grid.blockWidth;
            const int col0 = Wrap(bx0, grid.blocksX), col1 = Wrap(bx0 + 1, grid.blocksX);
            const size_t p = size_t(row0) * grid.blocksX + col0, q = size_t(row0) * grid.blocksX + col1;
            const size_t r = size_t(row1) * grid.blocksX + col0, s = size_t(row1) * grid.blocksX + col1;
            const PvrtcColor a = PvrtcInterpolateColors(colorsA[p], colorsA[q], colorsA[r], colorsA[s], xr, yr, grid.blockWidth);
            const PvrtcColor b = PvrtcInterpolateColors(colorsB[p], colorsB[q], colorsB[r], colorsB[s], xr, yr, grid.blockWidth);
            // Wrapping matters when a side is not a multiple of the block: a 10-pixel-wide 4 bpp
            // level has an 8-pixel grid, so column 8 reads weight column 0.
            const int stored = weights[size_t(Wrap(py, gh)) * gw + size_t(Wrap(px, gw))];
            const int weight = stored == kPunchThrough ? 4 : stored;
            // Rows are outputWidth pixels apart, so pixels to the right of width keep their old
            // contents.
            uint8_t* out = output + (size_t(py) * outputWidth + px) * 4;
            out[0] = uint8_t((a.r * (8 - weight) + b.r * weight) / 8);
            out[1] = uint8_t((a.g * (8 - weight) + b.g * weight) / 8);
            out[2] = uint8_t((a.b * (8 - weight) + b.b * weight) / 8);
            out[3] = stored == kPunchThrough ? 0 : uint8_t((a.a * (8 - weight) + b.a * weight) / 8);
        }
    }
    return true;
}
