#pragma once
// Software decoding of PVRTC1 levels (formats 30-33) into 8-bit RGBA, for CPU scaling, pixel
// reads and devices without PVRTC. Pure function; any thread.

#include "Runtime/Image/TextureFormat.h"

#include <cstddef>
#include <cstdint>

// Decodes a width x height level into output rows of outputWidth RGBA pixels. False, with
// the output untouched, for formats other than 30-33, an empty or too narrow output, or a
// source shorter than the level's block grid (at least 2 x 2 blocks of 8 bytes).
bool DecodePvrtc(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceSize, int outputWidth,
                 uint8_t* output);

// Position of block (x, y) in the level's Morton order: y and x bits interleaved (y lowest)
// over the square part of the grid, the longer side's remaining bits above them.
uint32_t PvrtcBlockIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY);
// Bytes of the block grid of a width x height level of a PVRTC format (0 for other formats).
size_t PvrtcLevelBytes(TextureFormat format, int width, int height);
