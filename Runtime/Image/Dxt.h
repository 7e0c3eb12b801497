#pragma once
// Software decoding of DXT1, DXT3 and DXT5 blocks into RGBA bytes, for CPU pixel reads and the
// device's fallback where DXT is not supported. Pure function; any thread.

#include "Runtime/Image/TextureFormat.h"

#include <cstdint>

// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT3 and DXT5, 0 for other formats.
int DxtBlockBytes(TextureFormat format);
// Decodes one block into 16 RGBA pixels, rows of 4; false for formats other than 10-12.
bool DecodeDxtBlock(TextureFormat format, const uint8_t* block, uint8_t rgba[64]);
