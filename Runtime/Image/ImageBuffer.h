#pragma once
// CPU pixel records named by `TextureFormat`: `ImageView` points at pixels it does not own,
// `ImageBuffer` owns them. Also the bridge to the image layer (blits, flips, pastes, clears),
// per-format reading and writing of single pixels, and decoding of a region of a
// block-compressed level.
//
// A record has pixels only when width, height and format are above 0 and the format is an
// image format (1-8, 13-21, 23, 1000); every operation on a record without pixels does
// nothing. Threads: any; callers own their records. Failures: the single-pixel functions log
// "Unsupported texture format ..." for formats they cannot handle and write or return nothing.

#include "Runtime/Image/ImageOperations.h"
#include "Runtime/Image/TextureFormat.h"
#include "Services/Math/Color.h"

#include <cstddef>
#include <cstdint>

class ImageView
{
public:
    ImageView() = default;
    ImageView(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetPixels() const { return m_Pixels; }
    uint8_t* GetRow(int y) const { return m_Pixels + ptrdiff_t(y) * m_RowBytes; }

    // x and y clamp into the image; the size is cut at its edges (0 when below 1). Row bytes
    // and format are those of this view.
    ImageView SubView(int x, int y, int width, int height) const;
    // The image layer's reference of the same pixels.
    ImageReference ToReference() const;

protected:
    static bool HasShape(int width, int height, TextureFormat format)
    {
        return width > 0 && height > 0 && format > 0 && IsImageTextureFormat(format);
    }

    TextureFormat m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Pixels = nullptr;
};

// Blit modes: 0 copy with conversion, 1 point, 2 bilinear (image layer), above 2 the resizer.
enum ImageBlitMode : int
{
    kImageBlitCopy = 0,
    kImageBlitPoint = 1,
    kImageBlitBilinear = 2,
    kImageBlitResize = 3,
};

// Owns a block of height x row bytes + 16 bytes, 16-byte aligned, under "NewDelete".
class ImageBuffer : public ImageView
{
public:
    ImageBuffer() = default;
    ImageBuffer(int width, int height, TextureFormat format);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // Sets the shape; the old block stays when it is large enough (exactly as large with
    // exact). Pixels are not converted.
    void Reformat(int width, int height, TextureFormat format, bool exact);
    void CopyFrom(const ImageView& source, bool exact);
    // Blits source (which may be this image) into a new block of the given shape.
    void Rescale(const ImageView& source, int width, int height, TextureFormat format, int mode);
    void RescaleIfNeeded(int width, int height, TextureFormat format, int mode);
    static void BlitFrom(const ImageView& destination, const ImageView& source, int mode);

private:
    static uint8_t* AllocateBlock(int height, int rowBytes);
};

// option is the resizer's sRGB flag (modes above 2).
void BlitImageView(const ImageView& destination, const ImageView& source, bool option, int mode);
void FlipImageView(const ImageView& view);
void PasteImageView(const ImageView& destination, int x, int y, const ImageView& source);
void ClearImageView(const ImageView& view, const PackedColor32& color, int channelMask);

bool SetPixelBytes(uint8_t* pixel, const PackedColor32& rgba, TextureFormat format);
bool SetPixelColor(uint8_t* pixel, const ColorRGBA& color, TextureFormat format);
// Outside the image, clamp moves x and y to the nearest edge, otherwise they wrap (negative
// values too).
bool SetPixelAt(const ImageView& view, int x, int y, bool clamp, const ColorRGBA& color);
PackedColor32 GetPixel32(const uint8_t* pixel, TextureFormat format);
ColorRGBA GetPixelColor(const uint8_t* pixel, TextureFormat format);

// A decoded region of a block-compressed level, 4 RGBA bytes per pixel, rows of rowLength
// pixels; the requested rectangle's first pixel lies at (x mod unit, y mod unit). pixels is a
// "TempAlloc" block for FreeDecodedRegion, null when the format has no decoder here (only
// PVRTC and DXT1/3/5 have one) or the data is shorter than the level.
struct DecodedRegion
{
    uint8_t* pixels = nullptr;
    int rowLength = 0;
    int unit = 0;
};
DecodedRegion DecodeCompressedRegion(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight,
                                     TextureFormat format, int x, int y, int width, int height);
void FreeDecodedRegion(DecodedRegion& region);
