/*
 * Moves pixels between images in memory and OpenGL ES textures or targets. Both uploads first ask
 * GlesUploadFormat for a format the device takes, pass the data through PrepareLevel, which
 * converts or decodes into a scratch buffer when that format differs, and take the GL enums from
 * the device's translation tables. Whole-chain uploads create the texture record and its storage,
 * while region uploads need a texture that already has a name. Readback runs the other way,
 * reading the bound colour target straight into the image when the layouts agree and through a
 * scratch image otherwise. Uploads leave the texture bound on unit 0, and readback puts the read
 * framebuffer back.
 */
#include "Runtime/Device/GLES/GlesTextures.h"

#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesTargetCopies.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/Dxt.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageOperations.h"
#include "Runtime/Image/Pvrtc.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Image/TextureSizes.h"
#include "Services/Logging/Logging.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Both range tests rely on the format constants of a family being consecutive, so a format
// inserted between the first and the last would be sent to the wrong decoder.
bool IsPvrtc(int format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }
bool IsDxt(int format) { return format >= kTexFormatDXT1 && format <= kTexFormatDXT5; }

// Runs once per whole-chain upload rather than once per level; region uploads decode without a
// warning.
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
    // Rounding up keeps partial blocks at the right and bottom edges: a 6x5 level is 2x2 blocks,
    // since (6 + 3) / 4 = 2 and (5 + 3) / 4 = 2.
    const int blockBytes = DxtBlockBytes(format);
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            // A block always decodes to 16 RGBA pixels, so the loops below drop those past the
            // level's edge. At width 6 the second block (bx = 1) contributes only its columns 0
            // and 1, which land in pixels 4 and 5. Copying whole rows would spill into the next
            // row or past the output.
            uint8_t rgba[64];
            DecodeDxtBlock(format, source + static_cast<size_t>(by * blocksX + bx) * blockBytes, rgba);
            for (int row = 0; row < 4 && by * 4 + row < height; ++row)
                for (int column = 0; column < 4 && bx * 4 + column < width; ++column)
                    std::memcpy(output + (static_cast<size_t>(by * 4 + row) * width + bx * 4 + column) * 4,
                                rgba + (row * 4 + column) * 4, 4);
        }
}
} // namespace

// Compressed formats are checked against the device first, then uncompressed byte orders are
// mapped. A result that differs from `format` tells the callers to allocate scratch and convert;
// `decoded` additionally picks a block decoder over the image blit.
int GlesUploadFormat(int format, bool* decoded)
{
    *decoded = false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsCompressedTextureFormat(format) && !caps.supportsTextureFormat[format])
    {
        // Software decoders exist here for PVRTC and DXT only, so any other compressed format the
        // device lacks is refused.
        if (!IsPvrtc(format) && !IsDxt(format))
            return -1;
        *decoded = true;
        // Both decoders write 8-bit RGBA, whatever the source block format.
        return kTexFormatRGBA32;
    }
    // Alpha-first and blue-first layouts become their RGBA or RGB counterparts, which PrepareLevel
    // produces with a blit. A compressed format the device supports falls to the default and is
    // passed through untouched.
    switch (format)
    {
    case kTexFormatARGB4444: return kTexFormatRGBA4444;
    case kTexFormatARGB32: return kTexFormatRGBA32;
    case kTexFormatBGR24: return kTexFormatRGB24;
    // These two go up as themselves only where the device lists them; otherwise they are converted
    // to 8 bits per channel.
    case kTexFormatBGRA32:
    case kTexFormatARGBFloat: return caps.supportsTextureFormat[format] ? format : kTexFormatRGBA32;
    default: return format;
    }
}

// An answer of 1 means that no levels are cut from the chain. Formats not listed, DXT and ASTC
// among them, get that answer.
int GlesSmallestMipEdge(uint32_t internalFormat, int dimension)
{
    switch (internalFormat)
    {
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT: case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT:
        return dimension == 2 ? 8 : 16;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG: case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT: case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT:
        return 16;
    case GL_ETC1_RGB8_OES: case GL_COMPRESSED_R11_EAC: case GL_COMPRESSED_SIGNED_R11_EAC: case GL_COMPRESSED_RG11_EAC:
    case GL_COMPRESSED_SIGNED_RG11_EAC: case GL_COMPRESSED_RGB8_ETC2: case GL_COMPRESSED_SRGB8_ETC2:
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2:
    case GL_COMPRESSED_RGBA8_ETC2_EAC: case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
        return 4;
    default: return 1;
    }
}

// Counts back from the end of the chain, taking it to run down to 1x1. For an ETC2 texture of
// 256x256 with 9 levels the edge is 4, a 4x4 chain has 3 levels, and 9 - 3 + 1 = 7 remain: 256
// down to 4. With 2 levels the sum is 0, and the clamp keeps one level, as storage cannot have
// none.
int GlesStorageLevels(uint32_t internalFormat, int dimension, int mipCount, int depth)
{
    const int edge = GlesSmallestMipEdge(internalFormat, dimension);
    // Includes the smallest kept level itself, which is why 1 is added back below.
    const int below = CalcMipCount(edge, edge, std::max(depth, 1));
    return edge > 1 && mipCount - below + 1 < mipCount ? std::max(mipCount - below + 1, 1) : mipCount;
}

namespace
{
// One level of `format` as the upload format wants it: converted or decoded into `scratch`, or
// the source itself.
const uint8_t* PrepareLevel(int format, int upload, bool decoded, int width, int height, int slices,
                            const uint8_t* source, size_t levelSize, uint8_t* scratch)
{
    // The result is either `source` or `scratch`, so it holds only until the next call reuses the
    // scratch buffer. The decoders ignore `slices`: volumes that need decoding are refused before
    // this point, and region uploads pass 1.
    if (decoded && IsPvrtc(format))
    {
        DecodePvrtc(format, width, height, source, levelSize, width, scratch);
        return scratch;
    }
    if (decoded)
    {
        DecodeDxtLevel(format, width, height, source, scratch);
        return scratch;
    }
    if (upload == format)
        return source;
    // Slices lie back to back on both sides but with different strides, so each is converted as a
    // separate 2D image. For 4x4 slices going from 3 to 4 bytes per pixel, slice 1 starts at 48 in
    // the source and 64 in the scratch, if rows are unpadded.
    const size_t from = static_cast<size_t>(TextureLevelSize(width, height, format));
    const size_t to = static_cast<size_t>(TextureLevelSize(width, height, upload));
    for (int slice = 0; slice < slices; ++slice)
    {
        const ImageReference in = ImageView(width, height, TextureRowBytes(width, format), format,
                                            const_cast<uint8_t*>(source + from * static_cast<size_t>(slice)))
                                      .ToReference();
        const ImageReference out =
            ImageView(width, height, TextureRowBytes(width, upload), upload, scratch + to * static_cast<size_t>(slice))
                .ToReference();
        BlitImage(&out, &in, kBlitCopy);
    }
    return scratch;
}

// Bytes of the largest level of `upload` for `slices` slices, padded to the format's smallest width.
size_t ScratchSize(int upload, int width, int height, int slices)
{
    // Sized once from level 0 and reused for the smaller levels. The height is taken as at least
    // 4, so a level 2 pixels high still gets room for 4 rows.
    const int padded = std::max(width, TextureFormatMinimumMipWidth(upload));
    return static_cast<size_t>(TextureLevelSize(padded, std::max(height, 4), upload)) * static_cast<size_t>(slices);
}

// The swizzle a texture samples through, for formats uploaded as themselves into a GL format
// that stores their channels elsewhere (alpha in red, BGRA as RGBA).
void ApplyFormatSwizzle(GlesApi& api, uint32_t name, int dimension, int format, int upload)
{
    // When the upload format differs, PrepareLevel has already put the channels in RGBA order, and
    // a swizzle on top would reorder them a second time.
    if (GetGraphicsCaps().gles.textureSwizzle != 2 || upload != format)
        return;
    if (format == kTexFormatAlpha8 || format == kTexFormatR16 || format == kTexFormatBGRA32)
        api.SetTextureSwizzle(name, dimension, static_cast<int>(api.Translation().TextureFormat(format).swizzleSet));
}
} // namespace

// Refusals answer 0 before any GL object is touched. After that the order matters: the record and
// its binding come first, then storage, then the pixels, because the raw GL calls act on whatever
// is bound.
size_t UploadTextureLevelsGLES(GfxDeviceGLES& device, TextureID id, int dimension, int format, const uint8_t* data,
                               size_t size, size_t bytesPerFace, int width, int height, int depth, int mipCount,
                               int colorSpace)
{
    bool decoded = false;
    const int upload = GlesUploadFormat(format, &decoded);
    if (upload < 0)
    {
        OLVEX_ERROR("Texture format %d is not supported by this device; the texture is not uploaded", format);
        return 0;
    }
    const bool volume = dimension == 3;
    const bool compressed = IsCompressedTextureFormat(upload);
    // The decoded test is needed as well: a PVRTC volume has RGBA32 as its upload format, which is
    // not compressed, yet the decoders handle a single slice.
    if (volume && (compressed || decoded))
    {
        // Volume textures of compressed formats have no upload call on this device.
        OLVEX_ERROR("Texture format %d is not supported by this device; the texture is not uploaded", format);
        return 0;
    }
    if (decoded)
        PrintDecompressionWarning(format);
    GlesApi& api = device.Api();
    GlesTextureRecord* record = device.TextureRecord(id, dimension, true);
    api.BindTextureOnUnit(0, record->name, dimension);
    ApplyFormatSwizzle(api, record->name, dimension, format, upload);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    const GlesTextureFormatEntry& entry = api.Translation().TextureFormat(upload);
    const uint32_t internal = srgb ? entry.srgbFormat : entry.linearFormat;
    // Only volumes use the caller's depth. For 2D and cube textures it is forced to 1, so the
    // per-level size below is not multiplied.
    depth = volume ? std::max(depth, 1) : 1;
    mipCount = std::max(mipCount, 1);
    // For a cube map this is the target for queries and parameters; pixels go to the six face
    // targets chosen in the loop.
    const GLenum target2D = api.Translation().TextureTarget(dimension);

    bool immutable = false;
    int levels = mipCount;
    if (caps.gles.hasTextureStorage)
    {
        // Compressed chains stop at the format's smallest level; the data's smaller levels stay out.
        levels = compressed ? GlesStorageLevels(internal, dimension, mipCount, depth) : mipCount;
        // Immutable storage can be allocated only once per texture name. A repeated upload
        // therefore keeps the existing storage and writes into it, limited to the levels it was
        // created with; a level beyond them would be a GL error.
        GLint already = 0;
        GL_CALL(api, glGetTexParameteriv)(target2D, GL_TEXTURE_IMMUTABLE_FORMAT, &already);
        if (already == 0)
            api.AllocateTextureStorage(record->name, dimension, levels, upload, srgb, width, height, depth, false);
        else
        {
            GLint existing = levels;
            GL_CALL(api, glGetTexParameteriv)(target2D, GL_TEXTURE_IMMUTABLE_LEVELS, &existing);
            levels = std::min(levels, static_cast<int>(existing));
        }
        immutable = true;
    }

    std::vector<uint8_t> scratch;
    if (upload != format)
        scratch.resize(ScratchSize(upload, width, height, depth));
    // Rows are passed tightly packed. With GL's default alignment of 4, an RGB24 row of 3 pixels
    // (9 bytes) would be read as 12, skewing the image and running past the data.
    GL_CALL(api, glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    const int faces = dimension == 4 ? 6 : 1;
    size_t consumed = 0;
    for (int face = 0; face < faces; ++face)
    {
        // Each cube face starts at its own multiple of `bytesPerFace`, so a face whose chain ends
        // early does not shift the next one. The end is clamped to `size` for data that stops
        // inside a face.
        const size_t faceStart = dimension == 4 ? bytesPerFace * static_cast<size_t>(face) : 0;
        const size_t faceEnd = dimension == 4 ? std::min(size, faceStart + bytesPerFace) : size;
        size_t at = faceStart;
        const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target2D;
        for (int level = 0; level < levels; ++level)
        {
            // Each axis halves separately and stays at 1: level 2 of an 8x2 texture is 2x1.
            const int w = std::max(width >> level, 1);
            const int h = std::max(height >> level, 1);
            const int d = std::max(depth >> level, 1);
            const size_t levelSize = static_cast<size_t>(TextureLevelSize(w, h, format)) * static_cast<size_t>(d);
            // The first comparison must come first: a face starting beyond the data would make the
            // unsigned subtraction wrap to a huge number. A level that does not fit ends this
            // face's chain, leaving its remaining levels without new data.
            if (at > faceEnd || faceEnd - at < levelSize)
                break;
            const uint8_t* pixels = PrepareLevel(format, upload, decoded, w, h, d, data + at, levelSize,
                                                 scratch.data());
            // Measured in the upload format, unlike `levelSize`, which is in the source format and
            // advances through the data.
            const GLsizei uploadSize = static_cast<GLsizei>(TextureLevelSize(w, h, upload));
            // Immutable storage accepts only the sub-image calls; without it the full calls define
            // each level as they fill it. Volumes need no compressed branch because those were
            // refused above.
            if (volume && immutable)
                GL_CALL(api, glTexSubImage3D)(target, level, 0, 0, 0, w, h, d, entry.externalFormat,
                                              entry.externalType, pixels);
            else if (volume)
                GL_CALL(api, glTexImage3D)(target, level, static_cast<GLint>(internal), w, h, d, 0,
                                           entry.externalFormat, entry.externalType, pixels);
            else if (compressed && immutable)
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
        // Counts only the levels uploaded, so levels cut from a compressed chain and gaps between
        // faces are left out.
        consumed += at - faceStart;
    }
    return consumed;
}

bool UploadTextureRegionGLES(GfxDeviceGLES& device, TextureID id, int format, const uint8_t* data, size_t size,
                             int mip, int x, int y, int width, int height, int colorSpace)
{
    bool decoded = false;
    const int upload = GlesUploadFormat(format, &decoded);
    // Zero marks an empty or negative rectangle, which the check below rejects together with short
    // data.
    const size_t needed = width > 0 && height > 0 ? static_cast<size_t>(TextureLevelSize(width, height, format)) : 0;
    GlesTextureRecord* record = device.TextureRecord(id, 2, false);
    // A record can exist with name 0: recovery from a lost context clears the names until the
    // textures are uploaded again.
    if (upload < 0 || data == nullptr || needed == 0 || size < needed || mip < 0 || record == nullptr ||
        record->name == 0)
        return false;
    GlesApi& api = device.Api();
    api.BindTextureOnUnit(0, record->name, 2);
    std::vector<uint8_t> scratch;
    if (upload != format)
        scratch.resize(ScratchSize(upload, width, height, 1));
    const uint8_t* pixels = PrepareLevel(format, upload, decoded, width, height, 1, data, needed, scratch.data());
    const GlesTextureFormatEntry& entry = api.Translation().TextureFormat(upload);
    GL_CALL(api, glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    // GL requires the compressed format given here to match the one the texture was created with,
    // so `colorSpace` must agree with the original upload. Uncompressed data carries no such mark,
    // and there `colorSpace` has no effect.
    if (IsCompressedTextureFormat(upload))
    {
        const uint32_t internal = colorSpace == 1 || colorSpace == 2 ? entry.srgbFormat : entry.linearFormat;
        GL_CALL(api, glCompressedTexSubImage2D)(GL_TEXTURE_2D, mip, x, y, width, height, internal,
                                                static_cast<GLsizei>(TextureLevelSize(width, height, upload)), pixels);
    }
    else
        GL_CALL(api, glTexSubImage2D)(GL_TEXTURE_2D, mip, x, y, width, height, entry.externalFormat,
                                      entry.externalType, pixels);
    return true;
}

bool ReadPixelsCheckedGLES(GlesApi& api, int x, int y, int width, int height, uint32_t format, uint32_t type,
                           void* destination)
{
    // Errors left by earlier calls are taken first (a lost context answers one for ever: bounded).
    for (int i = 0; i < 16 && GL_CALL(api, glGetError)() != GL_NO_ERROR; ++i)
    {
    }
    // With the error queue drained, the error checked next belongs to this read.
    GL_CALL(api, glReadPixels)(x, y, width, height, format, type, destination);
    return GL_CALL(api, glGetError)() == GL_NO_ERROR;
}

bool ReadTargetIntoImageGLES(GfxDeviceGLES& device, ImageView& image, int x, int y, int width, int height,
                             int destinationX, int destinationY)
{
    const int format = image.GetFormat();
    int bytesPerPixel = 0;
    // The pixel sizes locate the first destination pixel and decide whether a direct read is
    // possible. Other formats leave here before any GL state changes.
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
    // Saved before the resolve copy is made and restored at the single exit below; the early
    // returns all lie above this line.
    const uint32_t previousRead = api.GetFramebufferBinding(1);
    // A multisampled target is read from a resolved single-sample copy.
    RenderSurfaceBase* copy = MakeResolveCopyGLES(device, device.Framebuffers().Bound().color[0], 0);
    // Reads come from the read framebuffer, so without a copy it is pointed at the framebuffer
    // bound for drawing.
    api.BindFramebuffer(1, copy != nullptr ? device.Framebuffers().FramebufferForColor(copy)
                                           : api.GetFramebufferBinding(0));
    uint8_t* destination = image.GetPixels() + static_cast<ptrdiff_t>(image.GetRowBytes()) * destinationY +
                           static_cast<ptrdiff_t>(destinationX) * bytesPerPixel;
    const GlesCaps& gles = GetGraphicsCaps().gles;
    const bool wide = format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
    uint32_t readFormat = GL_RGBA;
    uint32_t readType = wide ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
    if (gles.hasImplementationReadFormat)
    {
        // The driver names the one format besides the always-readable one that the bound target
        // reads in: a half-float target refuses bytes, an 8-bit one refuses floats.
        GLint implementationFormat = 0, implementationType = 0;
        GL_CALL(api, glGetIntegerv)(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &implementationFormat);
        GL_CALL(api, glGetIntegerv)(GL_IMPLEMENTATION_COLOR_READ_TYPE, &implementationType);
        // A driver that answers zero for either value keeps the defaults above.
        if (implementationFormat != 0 && implementationType != 0)
        {
            readFormat = static_cast<uint32_t>(implementationFormat);
            readType = static_cast<uint32_t>(implementationType);
        }
    }
    // Half float has two enum values, the core one and the one of the ES 2 extension, so both are
    // tested.
    const bool halfRead = readType == GL_HALF_FLOAT || readType == gles.halfFloatType;
    const bool floatRead = halfRead || readType == GL_FLOAT;
    // Alpha-first images have no GL layout of their own: they are always read through the scratch.
    const bool direct = format != kTexFormatARGB32 && format != kTexFormatARGBFloat;
    const GlesTextureFormatEntry& entry = api.Translation().TextureFormat(format);
    // glReadPixels writes rows back to back here, so a direct read needs a rectangle as wide as
    // the image and rows without padding. A 64-pixel RGBA32 read into a 64-wide image with
    // 256-byte rows qualifies; a 32-pixel one would overwrite its neighbours.
    const bool tight = direct && width == image.GetWidth() && image.GetRowBytes() == width * bytesPerPixel;
    GL_CALL(api, glPixelStorei)(GL_PACK_ALIGNMENT, 1);
    bool read = false;
    // Direct reads are tried in two cases: the image's layout is exactly what the driver prefers,
    // or only the float width differs and GL is left to convert between half and full floats.
    if (tight && entry.externalFormat != 0 && entry.externalFormat == readFormat && entry.externalType == readType)
        read = ReadPixelsCheckedGLES(api, x, y, width, height, readFormat, readType, destination);
    else if (tight && entry.externalFormat != 0 &&
             ((format == kTexFormatRGBAFloat && halfRead) ||
              (format == kTexFormatRGBAHalf && gles.isDesktopGL && readType == GL_FLOAT)))
        read = ReadPixelsCheckedGLES(api, x, y, width, height, entry.externalFormat, entry.externalType, destination);
    else
    {
        // Read in the driver's own terms, then convert: the scratch layout follows the read type.
        if (readFormat != GL_RGBA)
        {
            // The scratch formats all have four channels in RGBA order, so any other read format
            // is replaced. A driver preferring GL_RED with half floats ends up with GL_RGBA and
            // GL_FLOAT; `halfRead` stays true, which is why GL_FLOAT is tested first below.
            readFormat = GL_RGBA;
            readType = floatRead ? GL_FLOAT : GL_UNSIGNED_BYTE;
        }
        const int scratchFormat = readType == GL_FLOAT ? kTexFormatRGBAFloat
                                  : halfRead           ? kTexFormatRGBAHalf
                                                       : kTexFormatRGBA32;
        // Packed types such as GL_UNSIGNED_SHORT_4_4_4_4 also land here and would fill only 2 of
        // the 4 bytes per pixel.
        if (scratchFormat == kTexFormatRGBA32)
            readType = GL_UNSIGNED_BYTE;
        std::vector<uint8_t> temporary(static_cast<size_t>(TextureLevelSize(width, height, scratchFormat)));
        read = ReadPixelsCheckedGLES(api, x, y, width, height, readFormat, readType, temporary.data());
        if (read)
        {
            const ImageReference from =
                ImageView(width, height, TextureRowBytes(width, scratchFormat), scratchFormat, temporary.data())
                    .ToReference();
            // Starts at the destination pixel but keeps the image's own row stride, so pixels
            // outside the rectangle are preserved. After a refused read this is skipped and the
            // image stays as it was.
            const ImageReference to = ImageView(width, height, image.GetRowBytes(), format, destination).ToReference();
            BlitImage(&to, &from, kBlitCopy);
        }
    }
    // Rebinding precedes the release, so the copy's framebuffer is no longer the one being read
    // from when the copy goes.
    api.BindFramebuffer(1, previousRead);
    ReleaseResolveCopy(device, copy);
    return read;
}
