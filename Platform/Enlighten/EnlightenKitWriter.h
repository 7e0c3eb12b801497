#pragma once
// Writes the kit's precomputed data files in the layout its readers check (EnlightenKit.h): kit
// object files (magic, version, fixed part, blocks), and the engine-read kinds (visibility data,
// sized texel images). The data writer makes a scene's GI data with it; tests make fixtures.
//
// Threads: any. Failures: none (the bytes are built in memory).

#include "Platform/Enlighten/EnlightenKit.h"

#include <cstdint>
#include <vector>

namespace Enlighten
{
typedef std::vector<uint8_t> KitBytes;

struct KitBlockContent
{
    uint16_t attributes[2];
    KitBytes data;
};

void PutKit32(KitBytes& out, uint32_t value);
void PutKit16(KitBytes& out, uint16_t value);
// u32 magic, u32 version, the fixed part, then each block {u16, u16, i32 length, data}.
KitBytes WriteKitObject(uint32_t magic, uint32_t version, const KitBytes& fixed,
                        const std::vector<KitBlockContent>& blocks);
// A fixed part of `size` bytes whose first 16 are the GUID bytes.
KitBytes KitFixedPart(size_t size, const uint8_t guid[16]);
// The system core's fixed part: GUID, albedo size, output size.
KitBytes SystemCoreFixed(const uint8_t guid[16], int32_t albedoWidth, int32_t albedoHeight, int32_t outputWidth,
                         int32_t outputHeight);
// i32 width, i32 height, then the 32-bit texels.
KitBytes SizedTexels(int32_t width, int32_t height, const std::vector<uint32_t>& texels);
// i32 length, then the bytes.
KitBytes VisibilityFile(const KitBytes& bytes);
// The albedo workspace's texel owner table (EnlightenKit.h): the owners' instance hashes and one
// owner number a texel (0 none, k the k-th hash), row after row.
KitBytes AlbedoOwnerTableBlock(int32_t width, int32_t height, const std::vector<Geo::GeoGuid>& owners,
                               const std::vector<uint16_t>& texelOwners);
} // namespace Enlighten
