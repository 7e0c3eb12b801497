#pragma once
// Reference images of whole screens: PNG files, top row first, compared with captures whose rows
// run from the bottom (reading and writing flip the rows). Only libpng: programs that run the
// client as a separate process compare its frames with the same helpers.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace toolkit_test
{
// False when the file is missing or not of that size.
inline bool ReadScreenImage(const char* path, std::vector<uint8_t>& rgba, int width, int height)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path) == 0)
        return false;
    png.format = PNG_FORMAT_RGBA;
    if (int(png.width) != width || int(png.height) != height)
    {
        png_image_free(&png);
        return false;
    }
    rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, rgba.data(), -int(png.width * 4), nullptr) != 0;
}

inline void WriteScreenImage(const char* path, const std::vector<uint8_t>& rgba, int width, int height)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&png, path, 0, rgba.data(), -int(png.width * 4), nullptr);
}

// The RGBA pixels (top row first) as the bytes of a PNG file; empty when they cannot be encoded.
inline std::vector<uint8_t> EncodePngImage(const std::vector<uint8_t>& rgba, int width, int height)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    encoded.resize(size);
    return encoded;
}

// The largest difference of one colour channel (alpha aside) between two captures.
inline int WorstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// The largest difference of one colour channel (alpha aside) between a capture and the reference
// image at `path`; -1 when the reference cannot be read. When the environment names a file under
// `writeVariable`, the capture is written there first: that is how a reference is made.
// Only the rows from `firstRow` up to `endRow` (counted from the bottom edge, as captures are
// stored) are compared when they are given: the rest of the screen may change from run to run.
inline int DifferenceFromReference(const std::vector<uint8_t>& frame, const char* path, const char* writeVariable,
                                   int width, int height, int firstRow = 0, int endRow = -1)
{
    if (const char* out = std::getenv(writeVariable))
        WriteScreenImage(out, frame, width, height);
    std::vector<uint8_t> reference;
    if (!ReadScreenImage(path, reference, width, height) || reference.size() != frame.size())
        return -1;
    const size_t rowBytes = size_t(width) * 4;
    const size_t first = size_t(std::clamp(firstRow, 0, height)) * rowBytes;
    const size_t end = size_t(endRow < 0 ? height : std::clamp(endRow, 0, height)) * rowBytes;
    if (first >= end)
        return 0;
    return WorstDifference(std::vector<uint8_t>(frame.begin() + first, frame.begin() + end),
                           std::vector<uint8_t>(reference.begin() + first, reference.begin() + end));
}
} // namespace toolkit_test
