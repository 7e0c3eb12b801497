/*
 * Checks blits, clears, flips, pastes and half-float conversion on small images whose expected
 * bytes are worked out by hand. Tests build source and destination as TestImage objects, pass
 * their ImageReference to the operation, then compare the whole destination vector, so a stray
 * write shows up as well as a wrong pixel. Destinations are often prefilled with a marker byte to
 * show what an operation must leave alone. Bilinear scaling is also compared with
 * ReferenceBilinear32, a separate copy of the fixed-point arithmetic, so a change to the rounding
 * or stepping of one must be matched in the other. Refused operations are observed through a
 * LogCapture that has to exist before the call.
 */
#include "Runtime/Image/ImageOperations.h"
#include "Services/Math/Color.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// An image over a byte vector, rows packed.
struct TestImage
{
    // Owns the pixels; ref only points into this vector, so anything that replaces or reallocates
    // it must set ref.data again.
    std::vector<uint8_t> bytes;
    ImageReference ref;

    TestImage(int width, int height, PixelLayout layout, uint8_t fill = 0)
    {
        const int bpp = GetPixelLayoutInfo(layout).BytesPerPixel();
        bytes.assign(size_t(width) * height * bpp, fill);
        ref.width = width;
        ref.height = height;
        ref.rowBytes = int64_t(width) * bpp;
        ref.layout = layout;
        ref.data = bytes.data();
    }
    // Delegates for the geometry, then swaps in the given pixels. The vector must hold width *
    // height * bytes per pixel, since nothing here compares the two.
    TestImage(int width, int height, PixelLayout layout, std::vector<uint8_t> pixels) : TestImage(width, height, layout)
    {
        bytes = std::move(pixels);
        // The move replaces the buffer the delegated constructor pointed at, so without this line
        // ref.data would refer to released memory.
        ref.data = bytes.data();
    }
    // The index counts floats, not pixels: in a four-channel image, 7 is the last channel of the
    // second pixel. The memcpy avoids reading a byte buffer through a float pointer.
    float Float(size_t index) const
    {
        float v;
        std::memcpy(&v, bytes.data() + index * 4, 4);
        return v;
    }
    void SetFloats(const std::vector<float>& values) { std::memcpy(bytes.data(), values.data(), values.size() * 4); }
};

TEST(ImageBlit, BilinearUpscaleLinesUpEndsAndSamplesThirds)
{
    // 2 -> 4 steps by 65536 / 3: x = 0, 21845, 43690, 65535, so fx = 0, 85, 170, 255.
    TestImage src(2, 1, LayoutA8, std::vector<uint8_t>{0, 255});
    TestImage dst(4, 1, LayoutA8);
    BlitImage(&dst.ref, &src.ref, kBlitBilinear);
    // The weights are out of 256 but stop at 255, so the last pixel is 255 * 255 >> 8 = 254 and
    // not the source's 255. Likewise 255 * 85 >> 8 = 84.
    EXPECT_EQ(dst.bytes, (std::vector<uint8_t>{0, 84, 169, 254}));
}

TEST(ImageBlit, PointDownscaleSamplesPixelCentres)
{
    TestImage src(4, 1, LayoutRGB24, std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    TestImage dst(2, 1, LayoutRGB24);
    BlitImage(&dst.ref, &src.ref, kBlitPoint);
    // Each destination pixel covers two source pixels, so the centres fall at 0.5 * 2 = 1 and 1.5
    // * 2 = 3, which picks the second and fourth pixels.
    EXPECT_EQ(dst.bytes, (std::vector<uint8_t>{2, 2, 2, 4, 4, 4}));
}

TEST(ImageBlit, CopyBetweenSizesTouchesOnlyTheOverlap)
{
    TestImage src(3, 2, LayoutA8, std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
    TestImage dst(2, 3, LayoutA8, uint8_t(0xEE));
    BlitImage(&dst.ref, &src.ref, kBlitCopy);
    // The overlap is 2 x 2. Source column 2 (values 3 and 6) is skipped, which needs each image to
    // advance by its own row size, and destination row 2 keeps its fill.
    EXPECT_EQ(dst.bytes, (std::vector<uint8_t>{1, 2, 4, 5, 0xEE, 0xEE}));
    // Any mode other than point or bilinear copies too.
    TestImage other(2, 3, LayoutA8, uint8_t(0xEE));
    BlitImage(&other.ref, &src.ref, 7);
    EXPECT_EQ(other.bytes, dst.bytes);
}

// One single-pixel conversion. Both vectors list bytes in memory order, so 16-bit layouts appear
// low byte first: {0x00, 0xF8} is the word 0xF800.
struct ConversionCase
{
    const char* name;
    PixelLayout from;
    std::vector<uint8_t> source;
    PixelLayout to;
    std::vector<uint8_t> expected;
};

TEST(ImageBlit, IntegerConvertersFollowTheChannelRules)
{
    // Narrow fields widen by repeating their top bits and narrow by dropping low ones. Green 0x21
    // becomes 132 | 2 = 134, and the 4-bit red 8 (1000) becomes 17 (10001) in five bits, giving
    // 0x8800. The gray case adds three whole-number contributions, 139. The last two rows have no
    // converter and expect the fill value 9 to survive.
    const ConversionCase cases[] = {
        {"565 white widens to 255", LayoutRGB565, {0xFF, 0xFF}, LayoutRGB24, {255, 255, 255}},
        {"565 red, opaque alpha", LayoutRGB565, {0x00, 0xF8}, LayoutBGRA32, {0, 0, 255, 255}},
        {"565 mid green 6 bits", LayoutRGB565, {0x20, 0x04}, LayoutRGB24, {0, (0x21 << 2) | (0x21 >> 4), 0}},
        {"4444 nibble x 17", LayoutARGB4444, {0x0F, 0xF0}, LayoutRGBA32, {0, 0, 255, 255}},
        {"RGBA4444 to ARGB4444 moves nibbles", LayoutRGBA4444, {0x34, 0x12}, LayoutARGB4444, {0x23, 0x41}},
        {"565 to 4444 keeps top bits", LayoutRGB565, {0xFF, 0x7F}, LayoutARGB4444, {0xFF, 0xF7}},
        {"4444 to 565 widens by replication", LayoutARGB4444, {0x00, 0xF8}, LayoutRGB565, {0x00, 0x88}},
        {"alpha only: colour 0", LayoutA8, {0x80}, LayoutRGBA32, {0, 0, 0, 0x80}},
        {"no alpha becomes opaque", LayoutRGB24, {10, 200, 30}, LayoutA8, {0xFF}},
        {"gray by luminance table", LayoutRGB24, {100, 150, 200}, LayoutL8, {29 + 88 + 22}},
        {"gray to colour", LayoutL8, {77}, LayoutBGR24, {77, 77, 77}},
        {"byte swap RGBA to ARGB", LayoutRGBA32, {0x12, 0x34, 0x56, 0x78}, LayoutARGB32, {0x78, 0x12, 0x34, 0x56}},
        {"byte swap BGRA to ABGR", LayoutBGRA32, {1, 2, 3, 4}, LayoutABGR32, {4, 1, 2, 3}},
        {"RGB24 to RGBA32", LayoutRGB24, {1, 2, 3}, LayoutRGBA32, {1, 2, 3, 255}},
        {"RGB24 to BGRA32", LayoutRGB24, {1, 2, 3}, LayoutBGRA32, {3, 2, 1, 255}},
        {"BGRA32 to RGBA32", LayoutBGRA32, {1, 2, 3, 4}, LayoutRGBA32, {3, 2, 1, 4}},
        {"RGBA32 to BGRA32", LayoutRGBA32, {1, 2, 3, 4}, LayoutBGRA32, {3, 2, 1, 4}},
        {"RGB24 to ARGB32", LayoutRGB24, {1, 2, 3}, LayoutARGB32, {255, 1, 2, 3}},
        {"no converter leaves the destination", LayoutRGB332, {0xFF}, LayoutRGBA32, {9, 9, 9, 9}},
        {"GR16 has no converter either", LayoutRGBA32, {1, 2, 3, 4}, LayoutGR16, {9, 9}},
    };
    for (const ConversionCase& c : cases)
    {
        TestImage src(1, 1, c.from, c.source);
        // The fill of 9 makes an untouched destination recognisable in the rows that expect no
        // conversion.
        TestImage dst(1, 1, c.to, uint8_t(9));
        BlitImage(&dst.ref, &src.ref, kBlitCopy);
        EXPECT_EQ(dst.bytes, c.expected) << c.name;
    }
}

TEST(ImageBlit, IntegerToFloatAndBack)
{
    TestImage alpha(2, 1, LayoutA8, std::vector<uint8_t>{51, 255});
    TestImage rgbaFloat(2, 1, LayoutRGBAFloat);
    BlitImage(&rgbaFloat.ref, &alpha.ref, kBlitCopy);
    // The results are compared exactly, so the converter has to scale by this same constant;
    // dividing by 255 can differ in the last bit.
    const float k = 0.003921569f;
    // An alpha-only source gives colour 0, whereas a source without alpha gives alpha 1.0, as the
    // RGB24 case below shows.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rgbaFloat.Float(c), 0.0f);
    EXPECT_EQ(rgbaFloat.Float(3), 51 * k);
    EXPECT_EQ(rgbaFloat.Float(7), 255 * k);

    TestImage rgb(1, 1, LayoutRGB24, std::vector<uint8_t>{255, 0, 128});
    TestImage argbFloat(1, 1, LayoutARGBFloat);
    BlitImage(&argbFloat.ref, &rgb.ref, kBlitCopy);
    EXPECT_EQ(argbFloat.Float(0), 1.0f) << "missing alpha reads as 1.0 (element 0 of ARGB)";
    EXPECT_EQ(argbFloat.Float(1), 255 * k);
    EXPECT_EQ(argbFloat.Float(3), 128 * k);

    // Back to bytes: clamped, x 255 + 0.5, truncated; channels the source lacks give 255.
    TestImage floats(1, 1, LayoutRGBAFloat);
    floats.SetFloats({-3.0f, 0.5f, 2.0f, NAN});
    TestImage bytes(1, 1, LayoutRGBA32, uint8_t(9));
    BlitImage(&bytes.ref, &floats.ref, kBlitCopy);
    // In order: -3 clamps to 0, 0.5 * 255 + 0.5 = 128, 2 clamps to 255, and NaN has to come out as
    // 0.
    EXPECT_EQ(bytes.bytes, (std::vector<uint8_t>{0, 128, 255, 0}));
    TestImage red(1, 1, LayoutRFloat);
    red.SetFloats({0.2f});
    TestImage packed(1, 1, LayoutRGB565);
    BlitImage(&packed.ref, &red.ref, kBlitCopy);
    // Red 0.2 * 255 + 0.5 truncates to 51. The word is 6 << 11 | 63 << 5 | 31 = 0x37FF, stored low
    // byte first.
    EXPECT_EQ(packed.bytes, (std::vector<uint8_t>{0xFF, 0x37})) << "r 51 >> 3 = 6, g and b missing = 255";
}

TEST(ImageBlit, FloatAndHalfLayoutsMatchChannelsByName)
{
    TestImage r(1, 1, LayoutRHalf);
    const uint16_t quarter = 0x3400;  // 0.25
    std::memcpy(r.bytes.data(), &quarter, 2);
    TestImage rgba(1, 1, LayoutRGBAFloat);
    BlitImage(&rgba.ref, &r.ref, kBlitCopy);
    EXPECT_EQ(rgba.Float(0), 0.25f);
    // A channel missing from a float or half source reads as 1.0 even when it is a colour, unlike
    // the zero colour that an A8 source gives.
    EXPECT_EQ(rgba.Float(1), 1.0f);
    EXPECT_EQ(rgba.Float(3), 1.0f);

    TestImage argb(1, 1, LayoutARGBFloat);
    argb.SetFloats({0.5f, 1.0f, 2.0f, 3.0f});  // a, r, g, b
    TestImage half(1, 1, LayoutRGBAHalf);
    BlitImage(&half.ref, &argb.ref, kBlitCopy);
    uint16_t h[4];
    std::memcpy(h, half.bytes.data(), 8);
    // The halves come out in r, g, b, a order as 1, 2, 3 and 0.5, so alpha has moved from first to
    // last. Copying by position would put 0x3800 first.
    EXPECT_EQ(h[0], 0x3C00);
    EXPECT_EQ(h[1], 0x4000);
    EXPECT_EQ(h[2], 0x4200);
    EXPECT_EQ(h[3], 0x3800);
}

TEST(ImageBlit, FloatScalingIsBilinearOnRgbaFloatOnly)
{
    TestImage src(2, 1, LayoutRGBAFloat);
    src.SetFloats({0, 0, 0, 0, 1, 2, 3, 4});
    TestImage dst(3, 1, LayoutRGBAFloat);
    BlitImage(&dst.ref, &src.ref, kBlitPoint);  // point scaling of floats filters too
    // Three pixels over two sample at 0, 0.5 and 1. Element 4 is the middle pixel's red, halfway
    // from 0 to 1; element 7 is its alpha, halfway from 0 to 4; element 11 is the last pixel's
    // alpha, which reaches the source value in full.
    EXPECT_EQ(dst.Float(4), 0.5f);
    EXPECT_EQ(dst.Float(7), 2.0f);
    EXPECT_EQ(dst.Float(11), 4.0f);

    // Layout pairs that cannot be scaled once a float or half format is involved. The "different
    // pixel formats" text is expected for two four-channel float layouts, the other text when
    // either side is something else.
    struct Refusal
    {
        PixelLayout from, to;
        const char* message;
    } refusals[] = {
        {LayoutRGBAHalf, LayoutRGBAHalf, "Bilinear floating-point blitter is only supported for RGBA float formats"},
        {LayoutRGBAFloat, LayoutARGBFloat, "Bilinear floating-point blitter is not supported for different pixel formats"},
        {LayoutRGBA32, LayoutRGFloat, "Bilinear floating-point blitter is only supported for RGBA float formats"},
        {LayoutRHalf, LayoutRGBA32, "Bilinear floating-point blitter is only supported for RGBA float formats"},
    };
    for (const Refusal& r : refusals)
    {
        TestImage from(2, 2, r.from, uint8_t(0x11));
        TestImage to(4, 4, r.to, uint8_t(0x77));
        // Created inside the loop and before the blit, so the count of one line covers this
        // refusal alone.
        LogCapture log;
        BlitImage(&to.ref, &from.ref, kBlitBilinear);
        EXPECT_NE(log.All().find(r.message), std::string::npos) << log.All();
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(to.bytes, std::vector<uint8_t>(to.bytes.size(), 0x77));
    }
}

// The 16.16 formulas, written out independently for 32-bit pixels.
std::vector<uint8_t> ReferenceBilinear32(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh)
{
    auto stepping = [](int s, int d, uint32_t& start, uint32_t& step) {
        if (d < s)
        {
            // Shrinking lines up pixel centres. For 13 -> 4 the step is 212992 (3.25) and the
            // start is 106496 - 32768 = 73728, or 1.125. As the step exceeds 65536 here, the
            // unsigned subtraction cannot go below zero.
            step = uint32_t(s) * 65536u / uint32_t(d);
            start = step / 2 - 32768;
        }
        else
        {
            // Growing, or keeping the size, lines up the first and last pixels instead. The max
            // avoids dividing by zero for a single destination pixel; a 1 -> 1 axis then gets step
            // 0.
            step = (uint32_t(s) * 65536u - 65536u) / uint32_t(std::max(d - 1, 1));
            start = 0;
        }
    };
    uint32_t xs, xt, ys, yt;
    stepping(sw, dw, xs, xt);
    stepping(sh, dh, ys, yt);
    std::vector<uint8_t> out(size_t(dw) * dh * 4);
    for (int j = 0; j < dh; ++j)
    {
        const uint32_t y = ys + uint32_t(j) * yt;
        // The position itself stays inside the source, but its right or lower neighbour can lie
        // one past the end, so only the neighbour is clamped. A one-row image blends row 0 with
        // itself.
        const int r0 = int(y >> 16), r1 = std::min(r0 + 1, sh - 1);
        const uint32_t fy = (y & 0xFFFF) >> 8;
        for (int i = 0; i < dw; ++i)
        {
            const uint32_t x = xs + uint32_t(i) * xt;
            const int c0 = int(x >> 16), c1 = std::min(c0 + 1, sw - 1);
            const uint32_t fx = (x >> 8) & 0xFF;
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&](int row, int col) { return uint32_t(src[(size_t(row) * sw + col) * 4 + c]); };
                // Each row is cut to 8 bits before the rows are blended. Merging the two shifts
                // into one, or blending vertically first, can change the low bit and break the
                // exact comparison.
                const uint32_t top = (at(r0, c0) * (256 - fx) + at(r0, c1) * fx) >> 8;
                const uint32_t bottom = (at(r1, c0) * (256 - fx) + at(r1, c1) * fx) >> 8;
                out[(size_t(j) * dw + i) * 4 + c] = uint8_t((top * (256 - fy) + bottom * fy) >> 8);
            }
        }
    }
    return out;
}

TEST(ImageBlit, BilinearMatchesTheFixedPointFormulasBothWays)
{
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Covers growing on both axes, shrinking on both, one of each, and a single row, where the
    // vertical step is 0.
    const struct { int sw, sh, dw, dh; } sizes[] = {{5, 3, 13, 7}, {13, 9, 4, 3}, {3, 5, 5, 3}, {7, 1, 2, 1}};
    for (auto size : sizes)
    {
        std::vector<uint8_t> pixels(size_t(size.sw) * size.sh * 4);
        for (uint8_t& b : pixels)
            b = uint8_t(random());
        TestImage src(size.sw, size.sh, LayoutRGBA32, pixels);
        TestImage dst(size.dw, size.dh, LayoutRGBA32);
        BlitImage(&dst.ref, &src.ref, kBlitBilinear);
        EXPECT_EQ(dst.bytes, ReferenceBilinear32(pixels, size.sw, size.sh, size.dw, size.dh))
            << size.sw << "x" << size.sh << " -> " << size.dw << "x" << size.dh;

        // Converting on the way in (RGB24 works in RGBA32, the destination) filters the same.
        std::vector<uint8_t> rgb;
        // Drops alpha from the source and sets it to 255 in the reference pixels, because RGB24
        // widens to opaque. This must follow the first comparison, which still needs the random
        // alpha.
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            rgb.insert(rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
            pixels[i + 3] = 255;
        }
        TestImage rgbSrc(size.sw, size.sh, LayoutRGB24, rgb);
        TestImage converted(size.dw, size.dh, LayoutRGBA32);
        BlitImage(&converted.ref, &rgbSrc.ref, kBlitBilinear);
        EXPECT_EQ(converted.bytes, ReferenceBilinear32(pixels, size.sw, size.sh, size.dw, size.dh));
    }
}

TEST(ImageBlit, PackedBilinearUsesFieldPrecisionWeights)
{
    // 565: fx = 21845 >> 11 = 10 of 32 across one row of red 0 -> 31.
    TestImage src(2, 1, LayoutRGB565, std::vector<uint8_t>{0x00, 0x00, 0x00, 0xF8});
    TestImage dst(4, 1, LayoutRGB565);
    BlitImage(&dst.ref, &src.ref, kBlitBilinear);
    // Joins the two bytes low first and keeps the top five bits, which hold red.
    auto red = [&](int i) { return (dst.bytes[i * 2] | dst.bytes[i * 2 + 1] << 8) >> 11; };
    EXPECT_EQ(red(0), 0);
    EXPECT_EQ(red(1), (31 * 10) >> 5);
    EXPECT_EQ(red(2), (31 * 21) >> 5);
    // The weight is out of 32 and ends at 65535 >> 11 = 31, so the last red is 961 >> 5 = 30
    // rather than 31.
    EXPECT_EQ(red(3), (31 * 31) >> 5);
}

// The colour is given as r, g, b, a whatever the layout. In channels, 1 selects colour, 2 alpha
// and 3 both.
struct ClearCase
{
    const char* name;
    PixelLayout layout;
    std::vector<uint8_t> before;
    uint8_t color[4];
    int channels;
    std::vector<uint8_t> after;
};

TEST(ImageClear, WritesTheChosenChannelsAlignedToTheirMasks)
{
    // Each component keeps its top bits and moves to its mask: 0x10, 0x20, 0x30, 0x40 give nibbles
    // 1, 2, 3, 4, and with alpha on top the word is 0x4123. A selected channel that the layout
    // lacks changes nothing.
    const ClearCase cases[] = {
        {"565 colour", LayoutRGB565, {0x34, 0x12, 0x34, 0x12}, {255, 0, 0, 7}, 1, {0x00, 0xF8, 0x00, 0xF8}},
        {"565 alpha only: no mask", LayoutRGB565, {0x34, 0x12, 0x34, 0x12}, {255, 0, 0, 7}, 2, {0x34, 0x12, 0x34, 0x12}},
        {"A8 alpha", LayoutA8, {1, 2}, {9, 9, 9, 200}, 2, {200, 200}},
        {"A8 colour only: nothing", LayoutA8, {1, 2}, {9, 9, 9, 200}, 1, {1, 2}},
        {"RGBA32 colour keeps alpha", LayoutRGBA32, {1, 2, 3, 4}, {10, 20, 30, 40}, 1, {10, 20, 30, 4}},
        {"ARGB4444 both", LayoutARGB4444, {0, 0}, {0x10, 0x20, 0x30, 0x40}, 3, {0x23, 0x41}},
        {"BGR24 both", LayoutBGR24, {0, 0, 0}, {1, 2, 3, 4}, 3, {3, 2, 1}},
    };
    for (const ClearCase& c : cases)
    {
        // The width follows from the byte count, so the four-byte 565 rows are two pixels and also
        // show that the clear goes past the first.
        TestImage image(int(c.before.size() / GetPixelLayoutInfo(c.layout).BytesPerPixel()), 1, c.layout, c.before);
        ClearImage(&image.ref, c.color, c.channels);
        EXPECT_EQ(image.bytes, c.after) << c.name;
    }
}

TEST(ImageClear, FloatImagesAreRefusedWithAMessage)
{
    TestImage image(2, 2, LayoutRGBAFloat, uint8_t(0x55));
    const uint8_t color[4] = {1, 2, 3, 4};
    LogCapture log;
    ClearImage(&image.ref, color, 3);
    EXPECT_NE(log.All().find("Clearing float images not supported in player"), std::string::npos);
    EXPECT_EQ(image.bytes, std::vector<uint8_t>(image.bytes.size(), 0x55));
}

TEST(ImageFlip, ReversesRowsAndKeepsTheMiddleRow)
{
    TestImage image(2, 3, LayoutRGB24, std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3});
    FlipImageY(&image.ref);
    // With an odd height the middle row has no partner and must come through unchanged.
    EXPECT_EQ(image.bytes, (std::vector<uint8_t>{3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1}));
}

TEST(ImagePaste, NegativeCornerClipsToTheDestination)
{
    std::vector<uint8_t> pixels(16);
    for (int i = 0; i < 16; ++i)
        pixels[i] = uint8_t(i);
    TestImage src(4, 4, LayoutA8, pixels);
    TestImage dst(4, 4, LayoutA8, uint8_t(0xEE));
    PasteImage(&dst.ref, -1, -1, &src.ref);
    // Source pixel (1, 1), value 1 * 4 + 1 = 5, lands on (0, 0). Only 3 x 3 pixels overlap, so the
    // last column and row keep their fill.
    const std::vector<uint8_t> expected = {5, 6, 7, 0xEE, 9, 10, 11, 0xEE, 13, 14, 15, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(dst.bytes, expected);
    TestImage outside(4, 4, LayoutA8, uint8_t(0xEE));
    // x = 4 is the first column past the right edge, so the overlap is empty and nothing is
    // written.
    PasteImage(&outside.ref, 4, 0, &src.ref);
    EXPECT_EQ(outside.bytes, std::vector<uint8_t>(16, 0xEE));
}

TEST(ImageEmpty, EveryOperationIgnoresImagesWithoutPixels)
{
    TestImage src(2, 2, LayoutRGBA32, uint8_t(1));
    TestImage dst(2, 2, LayoutRGBA32, uint8_t(9));
    // Copies only the description; it still refers to src's pixels. Each variant spoils one field,
    // so the blit has to check both the pointer and the width.
    ImageReference noData = src.ref;
    noData.data = nullptr;
    BlitImage(&dst.ref, &noData, kBlitCopy);
    ImageReference zeroWidth = src.ref;
    zeroWidth.width = 0;
    BlitImage(&dst.ref, &zeroWidth, kBlitBilinear);
    EXPECT_EQ(dst.bytes, std::vector<uint8_t>(16, 9));
}

TEST(HalfFloat, RoundsHalfUpAndOverflowsToInfinity)
{
    // 65520 is midway between 65504, the largest finite half, and 65536, so it rounds up to
    // infinity. Near 1 halves are 1/1024 apart, so 1 + 1/2048 is a tie; rounding ties to even
    // would give 0x3C00 instead of 0x3C01.
    const struct { float value; uint16_t half; } cases[] = {
        {1.0f, 0x3C00},     {65504.0f, 0x7BFF}, {65520.0f, 0x7C00}, {1e10f, 0x7C00},  {-65520.0f, 0xFC00},
        {0.0f, 0x0000},     {-0.0f, 0x0000} /* both zeros give 0 */, {1.0f + 1.0f / 2048, 0x3C01} /* exactly half: up */,
        {5.9604645e-8f, 0x0001} /* smallest denormal */, {2.9802322e-8f, 0x0000} /* below the denormal range */,
        {1e-9f, 0x0000},    {6.1035156e-5f, 0x0400} /* smallest normal */,
        {INFINITY, 0x7C00}, {-INFINITY, 0xFC00},
    };
    for (auto c : cases)
        EXPECT_EQ(FloatToHalfRounded(c.value), c.half) << c.value;
    // The colour code's conversion truncates instead: a different rule under a different name.
    EXPECT_EQ(FloatToHalf(65520.0f), 0x7BFF);
}

TEST(HalfFloat, EveryHalfPatternSurvivesTheRoundTrip)
{
    int failures = 0;
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t expected = h == 0x8000 ? 0 : h; // negative zero comes back as zero
        // The counter goes up only on a mismatch, and just the first four are printed, so a broken
        // conversion does not flood the output. NaN patterns are included and must keep their
        // payload.
        if (FloatToHalfRounded(HalfToFloat(uint16_t(h))) != expected && ++failures < 5)
            ADD_FAILURE() << std::hex << h << " -> " << FloatToHalfRounded(HalfToFloat(uint16_t(h)));
    }
    EXPECT_EQ(failures, 0);
    // A float NaN whose payload lies below the half's bits stays a NaN.
    uint32_t bits = 0x7F800001;
    float nan;
    std::memcpy(&nan, &bits, 4);
    EXPECT_EQ(FloatToHalfRounded(nan) & 0x7C00, 0x7C00);
    EXPECT_NE(FloatToHalfRounded(nan) & 0x3FF, 0);
}

TEST(PixelLayoutTable, DerivesBitCountsAndHighBitsFromMasks)
{
    const PixelLayoutInfo& a8 = GetPixelLayoutInfo(LayoutA8);
    // The low byte is the pixel size in bits: 8 here, then 0x10 = 16 for 565 and 0x80 = 128 for
    // four floats.
    EXPECT_EQ(a8.kindAndBits, 0x88000008u);
    EXPECT_EQ(a8.highBits[3], 7);
    const PixelLayoutInfo& rgb565 = GetPixelLayoutInfo(LayoutRGB565);
    EXPECT_EQ(rgb565.kindAndBits, 0x90000010u);
    EXPECT_EQ(rgb565.bitCounts[1], 6);
    // Channels are indexed r, g, b, a. Green fills bits 5 to 10 of the word, so its highest bit is
    // 10.
    EXPECT_EQ(rgb565.highBits[1], 10);
    const PixelLayoutInfo& argbFloat = GetPixelLayoutInfo(LayoutARGBFloat);
    EXPECT_EQ(argbFloat.kindAndBits, 0x30000080u);
    // For float layouts highBits holds the channel's element position instead of a bit number:
    // alpha is element 0 and red is element 1.
    EXPECT_EQ(argbFloat.highBits[3], 0);
    EXPECT_EQ(argbFloat.highBits[0], 1);
    EXPECT_EQ(GetPixelLayoutInfo(LayoutRGBAHalf).BytesPerPixel(), 8);
}
} // namespace
