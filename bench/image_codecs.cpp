// PNG decoding through PngDecoder against libpng's own simplified reader on the same 1024 x 1024
// RGBA file (target: ours at most 1/0.9 of libpng's time), and BlitImage RGB24 -> RGBA32 against
// memcpy of the same destination bytes (both report MB/s).
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Image/ImageOperations.h"
#include "bench/Ratios.h"

#include <png.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kSide = 1024;

// Output callback for EncodePNG. userData must be the byte vector given to the encoder; each call
// appends, so the file may arrive in several pieces.
void Append(void* userData, const void* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(userData);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
}

// Gradients with seeded noise: compressible like a texture, never uniform.
const std::vector<uint8_t>& PngFile()
{
    // The lambda runs once, on the first call. Both decode benchmarks call PngFile before their
    // loop, so encoding is never timed.
    static const std::vector<uint8_t> file = [] {
        std::mt19937 random(1234);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
                // x / 4 reaches 255 at the right edge, so the noise can carry past a byte and
                // wrap: 255 + 7 = 262 is stored as 6. The green and blue gradients stop at 255
                // exactly, and alpha stays within 240 to 255.
                p[0] = uint8_t(x / 4 + (random() & 7));
                p[1] = uint8_t(y / 4);
                p[2] = uint8_t((x + y) / 8);
                p[3] = uint8_t(255 - (random() & 15));
            }
        std::vector<uint8_t> out;
        EncodePNG(pixels.data(), kSide, kSide, kSide * 4, kTexFormatRGBA32, &out, &Append);
        return out;
    }();
    return file;
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void DecodePngOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PngFile();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        // A new decoder for each pass, so its construction is timed, just as the libpng side sets
        // up a new png_image each time.
        PngDecoder decoder;
        MemoryReadStream(decoder, file.data(), file.size());
        // The true argument asks for bottom-up rows, which the libpng side matches with a negative
        // stride.
        decoder.Decode(pixels.data(), kSide * 4, true, kTexFormatRGBA32);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts decoded pixels, 4,194,304 bytes per pass, not the size of the compressed file.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void DecodePngLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PngFile();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        // libpng requires the structure to be zeroed and its version set before the read begins.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Set between the two calls on purpose: the first fills in the file's own format, and
        // overwriting it tells the second what to convert to.
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, pixels.data(), -kSide * 4, nullptr);  // bottom-up too
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// src and dst point into the two vectors, so the vectors must not be resized, and a copy of this
// struct would still refer to the original's pixels.
struct BlitImages
{
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kSide) * kSide * 3);
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kSide) * kSide * 4);
    ImageReference src, dst;

    BlitImages()
    {
        std::mt19937 random(99);
        for (uint8_t& b : rgb)
            b = uint8_t(random());
        // Rows are tightly packed: 1024 * 3 = 3,072 bytes in the source and 1024 * 4 = 4,096 in
        // the destination.
        src = {kSide, kSide, kSide * 3, LayoutRGB24, rgb.data()};
        dst = {kSide, kSide, kSide * 4, LayoutRGBA32, rgba.data()};
    }
};

void BlitRgb24ToRgba32(benchmark::State& state)
{
    BlitImages images;
    for (auto _ : state)
    {
        BlitImage(&images.dst, &images.src, kBlitCopy);
        benchmark::DoNotOptimize(images.rgba.data());
    }
    // Measured in destination bytes, as in MemcpyRgba32, so the two rates compare directly
    // although the blit reads only 3 bytes per pixel.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(images.rgba.size()));
}

void MemcpyRgba32(benchmark::State& state)
{
    BlitImages images;
    // A separate source is needed because the rgb buffer holds only three quarters of the bytes to
    // copy.
    std::vector<uint8_t> from(images.rgba.size(), 1);
    for (auto _ : state)
    {
        std::memcpy(images.rgba.data(), from.data(), from.size());
        benchmark::DoNotOptimize(images.rgba.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(images.rgba.size()));
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(DecodePngOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePngLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BlitRgb24ToRgba32)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyRgba32)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The last two strings of each row must match the names of registered benchmark functions,
    // with the baseline second.
    return bench::RunWithRatios(argc, argv, "Empty", "ours / baseline time",
                                {{"PNG 1024x1024 RGBA decode (PngDecoder / png_image)", "DecodePngOurs", "DecodePngLibpng"},
                                 {"RGB24 -> RGBA32 blit (BlitImage / memcpy)", "BlitRgb24ToRgba32", "MemcpyRgba32"}});
}
