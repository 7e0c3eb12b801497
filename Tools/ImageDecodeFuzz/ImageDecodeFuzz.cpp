// Feeds arbitrary bytes to the PNG and JPEG decoders (every target format) and to the PVRTC
// decoder (every PVRTC format, the size taken from the first bytes).
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Image/Pvrtc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Decoded images above this many pixels are skipped: the fuzzer's memory limit is not a finding.
const int64_t kMaxPixels = 1 << 22;

template <class Decoder>
void DecodeAll(const uint8_t* data, size_t size, std::initializer_list<TextureFormat> formats)
{
    for (TextureFormat format : formats)
    {
        Decoder decoder;
        MemoryReadStream(decoder, data, size);
        if (decoder.HasError() || int64_t(decoder.GetWidth()) * decoder.GetHeight() > kMaxPixels)
            continue;
        const int rowBytes = decoder.GetWidth() * 4;  // room for every target
        std::vector<uint8_t> pixels(size_t(rowBytes) * size_t(decoder.GetHeight()));
        decoder.Decode(pixels.data(), rowBytes, (format & 1) != 0, format);
        
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeAll<PngDecoder>(data, size, {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32});
    DecodeAll<JpegDecoder>(data, size, {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGR24, kTexFormatBGRA32});
    if (size >= 2)
    {
        // Sides 1-128 from the first two bytes; the rest is the level.
        const int width = 1 + (data[0] & 0x7F), height = 1 + (data[1] & 0x7F);
        for (TextureFormat format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        {
            std::vector<uint8_t> out(size_t(width) * height * 4);
            DecodePvrtc(format, width, height, data + 2, size - 2, width, out.data());
        }
    }
    return 0;
}
