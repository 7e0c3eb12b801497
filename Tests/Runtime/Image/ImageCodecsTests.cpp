/*
 * Checks PNG and JPEG decoding, encoding and image resizing against independent results: libpng's
 * simplified reader, stored djpeg output and the stb libraries. A decoder works in two stages:
 * reading the stream yields the size, and Decode then fills rows in the requested format,
 * bottom-up when flip is set. References are top-down, so they are flipped before such a
 * comparison. A failed decode is reported through an error flag together with a size of 0 x 0.
 * Encoders treat the last row in memory as the top of the picture and hand their output to a
 * callback.
 */
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Image/ImageResize.h"

#include <gtest/gtest.h>

#include <png.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> ReadFixture(const std::string& name)
{
    // Binary mode keeps the bytes unchanged on platforms that translate line ends.
    std::ifstream file(std::string(OLVEX_TEST_FIXTURES) + "/Image/" + name, std::ios::binary);
    // A missing file is recorded as a failure but the test goes on with an empty vector, since
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(file.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Rows are packed without padding, so a row is width * channels bytes, and pixel (x, y) starts at
// (y * width + x) * channels.
struct Pixels
{
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> bytes;

    // Reverses the row order (our decoders write bottom-up).
    Pixels Flipped() const
    {
        // Starting from a copy carries the size over and gives the output its full length before
        // the rows are overwritten. With five rows, row 0 goes to row 4 and row 2 stays put.
        Pixels out = *this;
        const size_t row = size_t(width) * channels;
        for (int y = 0; y < height; ++y)
            std::copy(bytes.begin() + y * row, bytes.begin() + (y + 1) * row, out.bytes.begin() + (height - 1 - y) * row);
        return out;
    }
};

// libpng's own simplified reader, RGBA.
Pixels ReferencePng(const std::vector<uint8_t>& file)
{
    png_image image{};
    // libpng checks this field, so it has to be set before the first call.
    image.version = PNG_IMAGE_VERSION;
    Pixels out;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return out;
    // Chosen after the header is read and before the size is computed, because PNG_IMAGE_SIZE
    // depends on it. libpng converts every colour type to four 8-bit channels.
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.channels = 4;
    out.bytes.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) << image.message;
    return out;
}

// djpeg's PPM (P6) or PGM (P5) output, as RGB.
Pixels ReadPnm(const std::vector<uint8_t>& file)
{
    std::string text(file.begin(), file.end());
    std::istringstream in(text);
    std::string magic;
    int maxValue = 0;
    Pixels out;
    in >> magic >> out.width >> out.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would be
    // wrong, since a pixel value can look like a space or a line end.
    in.get();
    const size_t offset = size_t(in.tellg());
    // P5 has one byte per pixel, which is written three times below, so a greyscale reference
    // compares directly with an RGB24 decode.
    const int source = magic == "P5" ? 1 : 3;
    out.channels = 3;
    for (size_t i = 0; i < size_t(out.width) * out.height; ++i)
        for (int c = 0; c < 3; ++c)
            out.bytes.push_back(file[offset + i * source + (source == 1 ? 0 : c)]);
    return out;
}

// The caller must pass the channel count that belongs to the format, because both the output size
// and the row length are computed from it.
template <class Decoder>
Pixels Decode(const std::vector<uint8_t>& file, TextureFormat format, int channels, bool flip, bool* error = nullptr)
{
    Decoder decoder;
    MemoryReadStream(decoder, file.data(), file.size());
    Pixels out;
    // The size is taken between the two stages, because a failing Decode resets it to 0 x 0.
    out.width = decoder.GetWidth();
    out.height = decoder.GetHeight();
    out.channels = channels;
    // The filler makes pixels the decoder skipped differ from the reference, where zeros might
    // match by accident.
    out.bytes.assign(size_t(out.width) * out.height * channels, 0xCD);
    decoder.Decode(out.bytes.data(), out.width * channels, flip, format);
    if (error != nullptr)
        *error = decoder.HasError();
    EXPECT_FALSE(decoder.HasError() && (decoder.GetWidth() != 0 || decoder.GetHeight() != 0)) << "a failure reads 0 x 0";
    return out;
}

TEST(PngDecoder, EveryColourTypeDepthAndInterlaceMatchesLibpngBottomUp)
{
    // Several files share a reference because they hold the same picture in another form. For
    // 16-bit files the upper byte is the 8-bit value: 200 * 257 = 51400 = 0xC8C8, which reduces to
    // 0xC8 again.
    const struct { const char* file; const char* reference; } cases[] = {
        {"grey1.png", "grey1.png"},
        {"grey2.png", "grey2.png"},
        {"grey4.png", "grey4.png"},
        {"grey8.png", "grey8.png"},
        {"grey16.png", "grey8.png"},  // the 16-bit files hold the 8-bit values times 257
        {"greyalpha8.png", "greyalpha8.png"},
        {"greyalpha16.png", "greyalpha8.png"},
        {"palette.png", "palette.png"},
        {"palette_trns.png", "palette_trns.png"},
        {"rgb8.png", "rgb8.png"},
        {"rgb16.png", "rgb8.png"},
        {"rgba8.png", "rgba8.png"},
        {"rgba16.png", "rgba8.png"},
        {"rgba8_interlaced.png", "rgba8.png"},
        {"grey4_interlaced.png", "grey4.png"},
        {"rgb8_badcrc.png", "rgb8.png"},  // CRC errors are ignored
    };
    for (auto c : cases)
    {
        const Pixels expected = ReferencePng(ReadFixture(c.reference));
        // Stops the test if the reference could not be read; otherwise an empty reference would
        // match an empty decode.
        ASSERT_EQ(expected.width, 7) << c.reference;
        // Starts as true, so the check passes only if Decode really reported success.
        bool error = true;
        const Pixels decoded = Decode<PngDecoder>(ReadFixture(c.file), kTexFormatRGBA32, 4, true, &error);
        EXPECT_FALSE(error) << c.file;
        EXPECT_EQ(decoded.bytes, expected.Flipped().bytes) << c.file;
    }
}

TEST(PngDecoder, TargetFormatsPlaceFillerAndAlpha)
{
    const std::vector<uint8_t> grey = ReadFixture("grey4.png");
    const Pixels reference = ReferencePng(grey);
    const Pixels argb = Decode<PngDecoder>(grey, kTexFormatARGB32, 4, false);
    ASSERT_EQ(argb.bytes.size(), reference.bytes.size());
    for (size_t p = 0; p < argb.bytes.size(); p += 4)
    {
        // A grey file without alpha gets its grey value in all three colours and 255 as filler,
        // and ARGB32 wants that filler in front.
        ASSERT_EQ(argb.bytes[p], 0xFF) << "pixel " << p / 4;
        EXPECT_EQ(argb.bytes[p + 1], reference.bytes[p]);
        EXPECT_EQ(argb.bytes[p + 2], reference.bytes[p]);
        EXPECT_EQ(argb.bytes[p + 3], reference.bytes[p]);
    }

    // tRNS entries 0, 64, 128, 200, then opaque; pixel (x, y) uses entry (x + y) % 6.
    const Pixels palette = Decode<PngDecoder>(ReadFixture("palette_trns.png"), kTexFormatRGBA32, 4, false);
    const uint8_t alphas[6] = {0, 64, 128, 200, 255, 255};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(palette.bytes[(y * 7 + x) * 4 + 3], alphas[(x + y) % 6]) << x << "," << y;
    // Pixel (1, 0) uses entry 1, which is pure green. Its colour survives although its alpha is
    // 64, so colours are not multiplied by alpha.
    EXPECT_EQ(std::vector<uint8_t>(palette.bytes.begin() + 4, palette.bytes.begin() + 7), (std::vector<uint8_t>{0, 255, 0}));

    const std::vector<uint8_t> rgba = ReadFixture("rgba8.png");
    const Pixels straight = Decode<PngDecoder>(rgba, kTexFormatRGBA32, 4, false);
    const Pixels bgra = Decode<PngDecoder>(rgba, kTexFormatBGRA32, 4, false);
    const Pixels swapped = Decode<PngDecoder>(rgba, kTexFormatARGB32, 4, false);
    for (size_t p = 0; p < straight.bytes.size(); p += 4)
    {
        // The RGBA32 decode serves as the reference for channel order: BGRA32 swaps s[0] and s[2],
        // ARGB32 moves s[3] to the front.
        const uint8_t* s = &straight.bytes[p];
        EXPECT_EQ(std::vector<uint8_t>(&bgra.bytes[p], &bgra.bytes[p] + 4), (std::vector<uint8_t>{s[2], s[1], s[0], s[3]}));
        EXPECT_EQ(std::vector<uint8_t>(&swapped.bytes[p], &swapped.bytes[p] + 4), (std::vector<uint8_t>{s[3], s[0], s[1], s[2]}));
    }
    const Pixels bgrx = Decode<PngDecoder>(ReadFixture("rgb8.png"), kTexFormatBGRA32, 4, false);
    EXPECT_EQ(bgrx.bytes[3], 0xFF) << "filler after the colour";
}

TEST(PngDecoder, GammaChunkCorrectsForScreenGammaTwo)
{
    const Pixels plain = Decode<PngDecoder>(ReadFixture("rgb8.png"), kTexFormatRGBA32, 4, false);
    const Pixels corrected = Decode<PngDecoder>(ReadFixture("rgb8_gamma.png"), kTexFormatRGBA32, 4, false);
    ASSERT_EQ(plain.bytes.size(), corrected.bytes.size());
    int changed = 0;
    for (size_t i = 0; i < plain.bytes.size(); ++i)
    {
        // Alpha is not a colour, so gamma leaves it alone.
        if (i % 4 == 3)
            continue;
        // With a file gamma of 0.45455 and a screen gamma of 2 the exponent is about 1.1, so 128
        // darkens to about 119. The tolerance of 1 allows for rounding in the decoder.
        const double expected = 255.0 * std::pow(plain.bytes[i] / 255.0, 1.0 / (0.45455 * 2.0));
        EXPECT_NEAR(corrected.bytes[i], expected, 1.0) << i;
        changed += corrected.bytes[i] != plain.bytes[i];
    }
    // 0 and 255 map to themselves under any gamma. Requiring at least one changed value proves
    // that the correction took place.
    EXPECT_GT(changed, 0);
}

struct FailureCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    TextureFormat format;
};

// Each case must end with the error flag and a 0 x 0 size; output rows up to 32 x 16 RGBA.
template <class Decoder>
void ExpectFailures(const std::vector<FailureCase>& cases, bool outputUntouched)
{
    for (const FailureCase& c : cases)
    {
        Decoder decoder;
        // An empty vector may have a null data pointer, and null input is a separate case tested
        // on its own. The empty literal gives a valid address with length 0.
        MemoryReadStream(decoder, c.bytes.data() != nullptr ? c.bytes.data() : reinterpret_cast<const uint8_t*>(""), c.bytes.size());
        std::vector<uint8_t> out(32 * 16 * 4, 0xCD);
        decoder.Decode(out.data(), 32 * 4, true, c.format);
        EXPECT_TRUE(decoder.HasError()) << c.name;
        EXPECT_EQ(decoder.GetWidth(), 0) << c.name;
        EXPECT_EQ(decoder.GetHeight(), 0) << c.name;
        // A stream can break after some rows have been written, so callers ask for this check only
        // where every case fails before the first row.
        if (outputUntouched)
        {
            EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD)) << c.name;
        }
    }
}

TEST(PngDecoder, FailuresSetTheErrorFlagWithSizeZero)
{
    ExpectFailures<PngDecoder>({
        {"truncated inside the image data", ReadFixture("rgb8_truncated.png"), kTexFormatRGBA32},
        {"data that fails to inflate", ReadFixture("rgb8_badzlib.png"), kTexFormatRGBA32},
        {"not a PNG", ReadFixture("baseline.jpg"), kTexFormatRGBA32},
        {"empty", {}, kTexFormatRGBA32},
        {"RGB24 is not a PNG target", ReadFixture("rgb8.png"), kTexFormatRGB24},
    }, false);
    // A null pointer with a non-zero length has to fail while reading, so the flag is set without
    // any Decode call.
    PngDecoder noBytes;
    MemoryReadStream(noBytes, nullptr, 10);
    EXPECT_TRUE(noBytes.HasError());

    // Refused before any row is written when the destination rows are too short.
    PngDecoder narrow;
    const std::vector<uint8_t> rgba = ReadFixture("rgba8.png");
    MemoryReadStream(narrow, rgba.data(), rgba.size());
    // Rows of 7 * 3 = 21 bytes are too short for 7 RGBA32 pixels, which need 28. Writing anyway
    // would run past the end of the buffer on the last row.
    std::vector<uint8_t> out(7 * 5 * 3, 0xCD);
    narrow.Decode(out.data(), 7 * 3, false, kTexFormatRGBA32);
    EXPECT_TRUE(narrow.HasError());
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD));
}

TEST(JpegDecoder, FilesDecodeToDjpegsPixelsBottomUp)
{
    // The match with djpeg has to be exact, without a tolerance. A truncated file counts as a
    // success: the end marker is supplied and the result equals djpeg's for the same file.
    const struct { const char* file; const char* reference; } cases[] = {
        {"baseline.jpg", "baseline.djpeg.pnm"},
        {"progressive.jpg", "progressive.djpeg.pnm"},
        {"greyscale.jpg", "greyscale.djpeg.pnm"},
        {"restart.jpg", "restart.djpeg.pnm"},
        {"baseline_truncated.jpg", "baseline_truncated.djpeg.pnm"},  // completed with an end marker
    };
    for (auto c : cases)
    {
        const Pixels expected = ReadPnm(ReadFixture(c.reference));
        ASSERT_EQ(expected.width, 17) << c.reference;
        bool error = true;
        const Pixels decoded = Decode<JpegDecoder>(ReadFixture(c.file), kTexFormatRGB24, 3, true, &error);
        EXPECT_FALSE(error) << c.file;
        EXPECT_EQ(decoded.bytes, expected.Flipped().bytes) << c.file;
    }
    // The extended colour spaces order the same pixels.
    const std::vector<uint8_t> file = ReadFixture("baseline.jpg");
    const Pixels rgb = Decode<JpegDecoder>(file, kTexFormatRGB24, 3, false);
    const Pixels argb = Decode<JpegDecoder>(file, kTexFormatARGB32, 4, false);
    const Pixels bgr = Decode<JpegDecoder>(file, kTexFormatBGR24, 3, false);
    EXPECT_EQ(rgb.bytes, ReadPnm(ReadFixture("baseline.djpeg.pnm")).bytes) << "top-down without flip";
    // ARGB32 has 255 in front and BGR24 starts with blue, so both are checked against the RGB24
    // decode of the same file.
    for (size_t i = 0; i < size_t(rgb.width) * rgb.height; ++i)
    {
        EXPECT_EQ(argb.bytes[i * 4], 255);
        EXPECT_EQ(argb.bytes[i * 4 + 1], rgb.bytes[i * 3]);
        EXPECT_EQ(bgr.bytes[i * 3], rgb.bytes[i * 3 + 2]);
    }
}

TEST(JpegDecoder, FailuresSetTheErrorFlagWithSizeZero)
{
    ExpectFailures<JpegDecoder>({
        {"RGB565 is not a JPEG target", ReadFixture("baseline.jpg"), kTexFormatRGB565},
        {"a header without an image", ReadFixture("tables_only.jpg"), kTexFormatRGB24},
        {"not a JPEG", ReadFixture("rgb8.png"), kTexFormatRGB24},
        {"empty", {}, kTexFormatRGB24},
    }, true);
}

// The output callback. An encoder may deliver a file in several pieces, so each one is added at
// the end. userData must be the vector given to the encoder.
void AppendBytes(void* userData, const void* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(userData);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
}

TEST(ImageEncoders, PngWritesColourTypeByFormatAndTheLastRowFirst)
{
    // 3 x 2: memory row 0 red, row 1 green.
    const uint8_t rgb[] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodePNG(rgb, 3, 2, 9, kTexFormatRGB24, &file, &AppendBytes));
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so every index read below
    // exists. The IHDR fields start at byte 16: width, height, then depth at 24, colour type at 25
    // and interlace at 28.
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(file[24], 8) << "bit depth";
    EXPECT_EQ(file[25], 2) << "colour type RGB";
    EXPECT_EQ(file[28], 0) << "no interlace";
    int w = 0, h = 0, n = 0;
    // stb returns the top row first. Green, the second row in memory, must therefore come out as
    // the first.
    uint8_t* decoded = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 3);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + 18),
              (std::vector<uint8_t>{0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}))
        << "an independent decoder sees the last memory row first";
    stbi_image_free(decoded);

    // With a single row the vertical order plays no part, so the bytes must return unchanged
    // without a flip. PNG is lossless, so equality is exact.
    const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> alphaFile;
    ASSERT_TRUE(EncodePNG(rgba, 2, 1, 8, kTexFormatRGBA32, &alphaFile, &AppendBytes));
    EXPECT_EQ(alphaFile[25], 6) << "colour type RGBA";
    const Pixels back = Decode<PngDecoder>(alphaFile, kTexFormatRGBA32, 4, false);
    EXPECT_EQ(back.bytes, std::vector<uint8_t>(rgba, rgba + 8));

    std::vector<uint8_t> refused;
    EXPECT_FALSE(EncodePNG(rgba, 2, 1, 8, kTexFormatARGB32, &refused, &AppendBytes)) << "only formats 3 and 4 are encoded";
    // A width of 0 is rejected inside libpng. That error has to come back as false and must not
    // end the process.
    EXPECT_FALSE(EncodePNG(rgba, 0, 1, 8, kTexFormatRGBA32, &refused, &AppendBytes)) << "library error: false";
}

TEST(ImageEncoders, JpegRoundTripsAndReportsErrorsInsteadOfExiting)
{
    // A smooth gradient, with red rising by 8 per column and green by 16 per row, loses little in
    // JPEG. A swapped row order would still push green far beyond the limit used below.
    std::vector<uint8_t> rgb(32 * 16 * 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* p = &rgb[(y * 32 + x) * 3];
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(y * 16);
            p[2] = 128;
        }
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeJPEG(rgb.data(), 32, 16, 32 * 3, 90, &file, &AppendBytes));
    ASSERT_GT(file.size(), 4u);
    // A JPEG file starts with the marker FF D8 and ends with FF D9, which shows that the last
    // piece of output was delivered too.
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);
    // The encoder writes the last memory row as the top, and decoding with flip turns it back, so
    // the two arrays compare index by index.
    const Pixels back = Decode<JpegDecoder>(file, kTexFormatRGB24, 3, true);
    ASSERT_EQ(back.bytes.size(), rgb.size());
    int worst = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(back.bytes[i]) - int(rgb[i])));
    EXPECT_LE(worst, 12) << "decoded bottom-up again, the rows line up";
    // The default libjpeg error handler ends the process, so getting false here shows that the
    // encoder replaces it.
    EXPECT_FALSE(EncodeJPEG(rgb.data(), 0, 16, 32 * 3, 90, &file, &AppendBytes));
}

TEST(ResizeImage, FormatsUseTheirChannelsAlphaAndFilters)
{
    // Transparent red beside opaque blue: with the alpha channel known, red does not bleed.
    uint8_t rgba[8] = {255, 0, 0, 0, 0, 0, 255, 255};
    uint8_t wideRgba[16] = {};
    ASSERT_TRUE(ResizeImage(ImageView(2, 1, 8, kTexFormatRGBA32, rgba), ImageView(4, 1, 16, kTexFormatRGBA32, wideRgba), false));
    // Colours are weighted by alpha while filtering. The red pixel has alpha 0, so it adds nothing
    // to output pixel 1, whose red is byte 4.
    EXPECT_EQ(wideRgba[4], 0) << "red of a pixel between them";
    // Shows that pixel 1 really is a blend and not just a copy of the transparent pixel.
    EXPECT_GT(wideRgba[7], 0);
    // The same two pixels in ARGB order. Output pixel 1 then has its alpha at byte 4 and red at
    // byte 5, and the alpha must equal the one from the RGBA32 run.
    uint8_t argb[8] = {0, 255, 0, 0, 255, 0, 0, 255};
    uint8_t wideArgb[16] = {};
    ASSERT_TRUE(ResizeImage(ImageView(2, 1, 8, kTexFormatARGB32, argb), ImageView(4, 1, 16, kTexFormatARGB32, wideArgb), false));
    EXPECT_EQ(wideArgb[5], 0) << "ARGB32's alpha is channel 0";
    EXPECT_EQ(wideArgb[4], wideRgba[7]);
    uint8_t rgb[6] = {255, 0, 0, 0, 0, 255};
    uint8_t wideRgb[12] = {};
    ASSERT_TRUE(ResizeImage(ImageView(2, 1, 6, kTexFormatRGB24, rgb), ImageView(4, 1, 12, kTexFormatRGB24, wideRgb), false));
    EXPECT_GT(wideRgb[3], 0) << "without alpha, red blends in";

    // Shrinking filters with Catmull-Rom, growing with the triangle filter.
    uint8_t ramp[8 * 3];
    // The pixel values rise as squares, 0, 4, 16, 36 up to 196. The curve gives the two filters
    // something to differ on, which a flat image would not.
    for (int i = 0; i < 24; ++i)
        ramp[i] = uint8_t((i / 3) * (i / 3) * 4);
    const struct { int from, to; stbir_filter filter; } filters[] = {{8, 3, STBIR_FILTER_CATMULLROM}, {3, 7, STBIR_FILTER_TRIANGLE}};
    for (auto f : filters)
    {
        uint8_t ours[8 * 3] = {}, library[8 * 3] = {};
        ASSERT_TRUE(ResizeImage(ImageView(f.from, 1, f.from * 3, kTexFormatRGB24, ramp), ImageView(f.to, 1, f.to * 3, kTexFormatRGB24, ours),
                                false));
        // The same resize made directly in stb, with clamped edges, linear colours and no alpha
        // channel. Height is 1 on both sides, so the horizontal filter decides the result.
        stbir_resize(ramp, f.from, 1, f.from * 3, library, f.to, 1, f.to * 3, STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
                     STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, f.filter, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(ours, ours + f.to * 3), std::vector<uint8_t>(library, library + f.to * 3)) << f.from;
    }

    // One channel resizes as its own alpha; formats outside the table are refused.
    uint8_t alpha[4] = {200, 200, 200, 200}, wideAlpha[9] = {};
    EXPECT_TRUE(ResizeImage(ImageView(2, 2, 2, kTexFormatAlpha8, alpha), ImageView(3, 3, 3, kTexFormatAlpha8, wideAlpha), false));
    EXPECT_EQ(std::vector<uint8_t>(wideAlpha, wideAlpha + 9), std::vector<uint8_t>(9, 200));
    uint8_t packed[8] = {}, widePacked[18] = {};
    // RGB565 packs its channels into shared bytes, so filtering byte by byte would mix them. The
    // call returns false.
    EXPECT_FALSE(ResizeImage(ImageView(2, 2, 4, kTexFormatRGB565, packed), ImageView(3, 3, 6, kTexFormatRGB565, widePacked), false));
}
} // namespace
