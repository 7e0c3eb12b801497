#include "Runtime/Device/GLES/GlesTextures.h"

#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/Dxt.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageOperations.h"
#include "Runtime/Image/Pvrtc.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Services/Logging/Logging.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
bool IsPvrtc(int format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }
bool IsDxt(int format) { return format >= kTexFormatDXT1 && format <= kTexFormatDXT5; }

void PrintDecompressionWarning(int format)
{
    if (IsPvrtc(format))
        ConsolePrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (IsDxt(format))
        ConsolePrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
}

// DXT blocks into RGBA32 rows of `width` pixels; the level is whole blocks in the source.
void DecodeDxtLevel(int format, int width, int height, const uint8_t* source, uint8_t* output)
{
    const int blockBytes = DxtBlockBytes(format);
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            uint8_t rgba[64];
            DecodeDxtBlock(format, source + static_cast<size_t>(by * blocksX + bx) * blockBytes, rgba);
            for (int row = 0; row < 4 && by * 4 + row < height; ++row)
                for (int column = 0; column < 4 && bx * 4 + column < width; ++column)
                    std::memcpy(output + (static_cast<size_t>(by * 4 + row) * width + bx * 4 + column) * 4,
                                rgba + (row * 4 + column) * 4, 4);
        }
}
} // namespace

int GlesUploadFormat(int format, bool* decoded)
{
    *decoded = false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsCompressedTextureFormat(format) && !caps.supportsTextureFormat[format])
    {
        if (!IsPvrtc(format) && !IsDxt(format))
            return -1;
        *decoded = true;
        return kTexFormatRGBA32;
    }
    switch (format)
    {
    case kTexFormatARGB4444: return kTexFormatRGBA4444;
    case kTexFormatARGB32: return kTexFormatRGBA32;
    case kTexFormatBGR24: return kTexFormatRGB24;
    case kTexFormatBGRA32:
    case kTexFormatARGBFloat: return caps.supportsTextureFormat[format] ? format : kTexFormatRGBA32;
    default: return format;
    }
}

size_t UploadTextureLevelsGLES(GfxDeviceGLES& device, TextureID id, int dimension, int format, const uint8_t* data,
                               size_t size, size_t bytesPerFace, int width, int height, int mipCount, int colorSpace)
{
    bool decoded = false;
    const int upload = GlesUploadFormat(format, &decoded);
    if (upload < 0)
    {
        OLVEX_ERROR("Texture format %d is not supported by this device; the texture is not uploaded", format);
        return 0;
    }
    if (decoded)
        PrintDecompressionWarning(format);
    GlesApi& api = device.Api();
    GlesTextureRecord* record = device.TextureRecord(id, dimension, true);
    api.BindTextureOnUnit(0, record->name, dimension);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    const GlesTextureFormatEntry& entry = api.Translation().TextureFormat(upload);
    const uint32_t internal = srgb ? entry.srgbFormat : entry.linearFormat;
    const bool compressed = IsCompressedTextureFormat(upload);
    mipCount = std::max(mipCount, 1);

    bool immutable = false;
    if (caps.gles.hasTextureStorage)
    {
        GLint already = 0;
        GL_CALL(api, glGetTexParameteriv)(api.Translation().TextureTarget(dimension), GL_TEXTURE_IMMUTABLE_FORMAT,
                                          &already);
        if (already == 0)
            api.AllocateTextureStorage(record->name, dimension, mipCount, upload, srgb, width, height, 1, false);
        immutable = true;
    }

    std::vector<uint8_t> scratch;
    if (upload != format)
    {
        const int padded = std::max(width, TextureFormatMinimumMipWidth(upload));
        scratch.resize(static_cast<size_t>(TextureLevelSize(padded, std::max(height, 4), upload)));
    }
    GL_CALL(api, glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    const int faces = dimension == 4 ? 6 : 1;
    size_t consumed = 0;
    for (int face = 0; face < faces; ++face)
    {
        const size_t faceStart = dimension == 4 ? bytesPerFace * static_cast<size_t>(face) : 0;
        const size_t faceEnd = dimension == 4 ? std::min(size, faceStart + bytesPerFace) : size;
        size_t at = faceStart;
        const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (int level = 0; level < mipCount; ++level)
        {
            const int w = std::max(width >> level, 1);
            const int h = std::max(height >> level, 1);
            const size_t levelSize = static_cast<size_t>(TextureLevelSize(w, h, format));
            if (at > faceEnd || faceEnd - at < levelSize)
                break;
            const uint8_t* source = data + at;
            const uint8_t* pixels = source;
            if (decoded && IsPvrtc(format))
            {
                DecodePvrtc(format, w, h, source, levelSize, w, scratch.data());
                pixels = scratch.data();
            }
            else if (decoded)
            {
                DecodeDxtLevel(format, w, h, source, scratch.data());
                pixels = scratch.data();
            }
            else if (upload != format)
            {
                const ImageReference from =
                    ImageView(w, h, TextureRowBytes(w, format), format, const_cast<uint8_t*>(source)).ToReference();
                const ImageReference to = ImageView(w, h, TextureRowBytes(w, upload), upload, scratch.data()).ToReference();
                BlitImage(&to, &from, kBlitCopy);
                pixels = scratch.data();
            }
            const GLsizei uploadSize = static_cast<GLsizei>(TextureLevelSize(w, h, upload));
            if (compressed && immutable)
                GL_CALL(api, glCompressedTexSubImage2D)(target, level, 0, 0, w, h, internal, uploadSize, pixels);
            else if (compressed)
                GL_CALL(api, glCompressedTexImage2D)(target, level, internal, w, h, 0, uploadSize, pixels);
            else if (immutable)
                GL_CALL(api, glTexSubImage2D)(target, level, 0, 0, w, h, entry.externalFormat, entry.externalType,
                                              pixels);
            else
                GL_CALL(api, glTexImage2D)(target, level, static_cast<GLint>(internal), w, h, 0, entry.externalFormat,
                                           entry.externalType, pixels);
            at += levelSize;
        }
        consumed += at - faceStart;
    }
    return consumed;
}

bool ReadTargetIntoImageGLES(GfxDeviceGLES& device, ImageView& image, int x, int y, int width, int height,
                             int destinationX, int destinationY)
{
    const int format = image.GetFormat();
    int bytesPerPixel = 0;
    switch (format)
    {
    case kTexFormatAlpha8: bytesPerPixel = 1; break;
    case kTexFormatRGB24: bytesPerPixel = 3; break;
    case kTexFormatRGBA32: case kTexFormatARGB32: bytesPerPixel = 4; break;
    case kTexFormatARGBFloat: case kTexFormatRGBAFloat: bytesPerPixel = 16; break;
    case kTexFormatRGB565: bytesPerPixel = 2; break;
    case kTexFormatRGBAHalf: bytesPerPixel = 8; break;
    default: return false;
    }
    if (width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        destinationX + width > image.GetWidth() || destinationY + height > image.GetHeight())
        return false;
    GlesApi& api = device.Api();
    const uint32_t previousRead = api.GetFramebufferBinding(1);
    api.BindFramebuffer(1, api.GetFramebufferBinding(0));
    uint8_t* destination = image.GetPixels() + static_cast<ptrdiff_t>(image.GetRowBytes()) * destinationY +
                           static_cast<ptrdiff_t>(destinationX) * bytesPerPixel;
    const bool wide = format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
    const int readFormat = wide ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    const GlesTextureFormatEntry& entry = api.Translation().TextureFormat(format);
    GL_CALL(api, glPixelStorei)(GL_PACK_ALIGNMENT, 1);
    if (format == readFormat && width == image.GetWidth())
        GL_CALL(api, glReadPixels)(x, y, width, height, entry.externalFormat, entry.externalType, destination);
    else
    {
        std::vector<uint8_t> temporary(static_cast<size_t>(TextureLevelSize(width, height, readFormat)));
        GL_CALL(api, glReadPixels)(x, y, width, height, GL_RGBA, wide ? GL_FLOAT : GL_UNSIGNED_BYTE, temporary.data());
        const ImageReference from =
            ImageView(width, height, TextureRowBytes(width, readFormat), readFormat, temporary.data()).ToReference();
        const ImageReference to = ImageView(width, height, image.GetRowBytes(), format, destination).ToReference();
        BlitImage(&to, &from, kBlitCopy);
    }
    api.BindFramebuffer(1, previousRead);
    return true;
}
