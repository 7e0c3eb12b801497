// The library's scratch memory comes from its own compiled-in allocator: Debian ships the
// implementation built, so its allocation hooks cannot be replaced here.
#include "Runtime/Image/ImageResize.h"

#include <stb/stb_image_resize.h>

namespace
{
// Describes one pixel to stbir_resize: the number of channels, which of them is alpha (or
// STBIR_ALPHA_CHANNEL_NONE) and how a channel is stored.
struct ResizeLayout
{
    int channels;
    int alphaChannel;
    stbir_datatype type;
};

// RGB and BGR orders share a case because the colour channels are filtered alike; only the
// position of alpha matters, since it weights the colours. On false, out is left unwritten.
bool LayoutFor(TextureFormat format, ResizeLayout& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = {1, 0, STBIR_TYPE_UINT8}; return true;  // the one channel is alpha
    case kTexFormatRGB24: case kTexFormatBGR24: out = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8}; return true;
    case kTexFormatRGBA32: case kTexFormatBGRA32: out = {4, 3, STBIR_TYPE_UINT8}; return true;
    case kTexFormatARGB32: out = {4, 0, STBIR_TYPE_UINT8}; return true;
    case kTexFormatARGBFloat: out = {4, 0, STBIR_TYPE_FLOAT}; return true;
    case kTexFormatRGBAFloat: out = {4, 3, STBIR_TYPE_FLOAT}; return true;
    case kTexFormatRGBFloat: out = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_FLOAT}; return true;
    default: return false;
    }
}
} // namespace

bool ResizeImage(const ImageView& source, const ImageView& destination, bool sRGB)
{
    ResizeLayout layout;
    if (source.GetPixels() == nullptr || destination.GetPixels() == nullptr || source.GetFormat() != destination.GetFormat() ||
        !LayoutFor(source.GetFormat(), layout))
        return false;
    // The axes choose separately: 100 x 50 to 50 x 80 uses Catmull-Rom across and triangle down. A
    // side of unchanged length takes triangle.
    const stbir_filter horizontal = destination.GetWidth() < source.GetWidth() ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_TRIANGLE;
    const stbir_filter vertical = destination.GetHeight() < source.GetHeight() ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_TRIANGLE;
    // The 0 before the edge modes is the flags argument; with no premultiplied flag, stb weights
    // colours by alpha while filtering. stb returns 0 on failure, which becomes false here.
    return stbir_resize(source.GetPixels(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), destination.GetPixels(),
                        destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(), layout.type, layout.channels,
                        layout.alphaChannel, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
                        sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
