#pragma once
// Texture sizes and mip chains shared by the texture classes and the graphics backends: mip
// counts, level and chain sizes, in-place mip rebuilding, padded copies, and the decode values
// that tell shaders how a texture's colours are encoded. Pure functions; any thread.

#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Services/Math/Vector.h"

#include <cstdint>

// Whether a side is a power of two (zero and negatives are not).
inline bool IsPow2(int value) { return value > 0 && (value & (value - 1)) == 0; }

// 1 + floor(log2(max side)); 0 when no side is positive.
int CalcMipCount(int width, int height, int depth);
// Bytes of one level following the format's storage rule.
int64_t TextureLevelSize(int width, int height, TextureFormat format);
// Sum of `levels` levels, each side halving down to 1; 0 for an empty size or no levels.
int64_t MipChainSize(int width, int height, TextureFormat format, int levels);
int64_t FullMipChainSize(int width, int height, TextureFormat format);

// Rebuilds every level below the top one in place: levels lie one after another, each a whole
// volume of depth slices. Slices of a volume average two bilinear-blitted source slices.
void RebuildMipChain(uint8_t* pixels, int width, int height, int depth, TextureFormat format);
// Copies the block rows of a 4 x 4 block-compressed image into a wider and taller store;
// zeroFill clears the rest of the store.
void CopyBlockRowsPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                         int destinationWidth, int destinationHeight, bool zeroFill);
// Repeats the last valid column and row of the valid area over the rest of the view.
void PadImageEdges(const ImageView& view, int validWidth, int validHeight);

// The four decode values of a decode kind; linear is true in the linear colour space.
Vector4f TextureDecodeValues(int decodeKind, bool linear);
Vector4f ScaledTextureDecodeValues(int decodeKind, bool linear, float intensity);
// sRGB to linear: v / 12.92 up to 0.04045, the 2.4 power curve below 1, v^2.2 from 1 on.
float GammaToLinearSpace(float value);
