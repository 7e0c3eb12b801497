#pragma once
// The CPU image layer: converts, scales, clears, flips and pastes uncompressed pixel rectangles
// described by `ImageReference` records, a row at a time through tables of row functions.
//
// Owns: the constant layout table and half-float tables (built during static initialisation)
// and the luminance table (built on the first blit; two threads building it write the same
// bytes). Threads: any; images are not locked, callers own them. Failures: empty images make
// every operation a no-op; unsupported float scaling and float clears log an error and leave
// the destination unchanged; a conversion from or to a layout without converters does nothing.

#include "Runtime/Image/TextureFormat.h"

#include <cstdint>

// Kind bits of PixelLayoutInfo::kindAndBits; the low 16 bits hold the bits of one pixel.
enum PixelLayoutKind : uint32_t
{
    kLayoutKindInteger = 0x80000000u,
    kLayoutKindHalf = 0x40000000u,
    kLayoutKindFloat = 0x20000000u,
    kLayoutKindMasks = 0x10000000u,
    kLayoutKindSingle = 0x08000000u,
};

struct PixelLayoutInfo
{
    uint32_t kindAndBits;
    // R, G, B, A. Integer layouts: the channel's bits in the pixel read as one little-endian
    // word; float and half layouts: 1 << element index. 0 = absent.
    uint32_t masks[4];
    uint8_t bitCounts[4];
    uint8_t highBits[4];

    int BytesPerPixel() const { return (kindAndBits >> 3) & 0x1FFF; }
};

const PixelLayoutInfo& GetPixelLayoutInfo(PixelLayout layout);
inline bool IsFloatOrHalfLayout(PixelLayout layout) { return layout >= LayoutRFloat && layout <= LayoutRGBAHalf; }

// A pixel rectangle the layer works on; it does not own its pixels.
struct ImageReference
{
    int64_t width = 0;
    int64_t height = 0;
    int64_t rowBytes = 0;  // distance between the starts of two rows
    PixelLayout layout = kLayoutNone;
    void* data = nullptr;
};

enum BlitMode : int
{
    kBlitCopy = 0,
    kBlitPoint = 1,
    kBlitBilinear = 2,
};

// Writes src into dst. Mode 0 converts the overlapping top-left min(widths) x min(heights);
// modes 1 (point) and 2 (bilinear) scale when the sizes differ; other modes act as 0.
void BlitImage(const ImageReference* dst, const ImageReference* src, int mode);
// color is bytes R, G, B, A; channels bit 0 writes the colour channels, bit 1 alpha.
void ClearImage(const ImageReference* image, const uint8_t color[4], int channels);
void FlipImageY(const ImageReference* image);
// Places src's top-left corner at (x, y) of dst (either may be negative) and converts the
// overlap.
void PasteImage(const ImageReference* dst, int x, int y, const ImageReference* src);

// Half floats of the image layer: the float-to-half direction rounds half up through a
// 512-entry table, with `FloatToHalfSlow` for denormals, overflow, infinities and NaNs.
// (Services/Math/Color.h has the truncating conversion of the colour code.)
float HalfToFloat(uint16_t half);
uint16_t FloatToHalfRounded(float value);
uint16_t FloatToHalfSlow(uint32_t floatBits);
