/*
 * Serializes precomputed kit data into byte vectors by appending fields in file order. PutKit32
 * and PutKit16 write integers low byte first, and the composite writers build on them, so field
 * order in the code is the file layout. Callers make a fixed part, collect block contents and pass
 * both to WriteKitObject.
 */
#include "Platform/Enlighten/EnlightenKitWriter.h"

#include <cstring>

namespace Enlighten
{
void PutKit32(KitBytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutKit16(KitBytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

KitBytes WriteKitObject(uint32_t magic, uint32_t version, const KitBytes& fixed,
                        const std::vector<KitBlockContent>& blocks)
{
    KitBytes out;
    PutKit32(out, magic);
    PutKit32(out, version);
    out.insert(out.end(), fixed.begin(), fixed.end());
    for (const KitBlockContent& block : blocks)
    {
        PutKit16(out, block.attributes[0]);
        PutKit16(out, block.attributes[1]);
        // The length counts the data alone, not the 8 header bytes before it: a 20-byte block
        // takes 28 bytes in the file.
        PutKit32(out, static_cast<uint32_t>(block.data.size()));
        out.insert(out.end(), block.data.begin(), block.data.end());
    }
    return out;
}

KitBytes KitFixedPart(size_t size, const uint8_t guid[16])
{
    // A size below 16 is raised to 16 so the GUID copy fits; bytes past the GUID stay zero.
    KitBytes fixed(size < 16 ? 16 : size, 0);
    std::memcpy(fixed.data(), guid, 16);
    return fixed;
}

KitBytes SystemCoreFixed(const uint8_t guid[16], int32_t albedoWidth, int32_t albedoHeight, int32_t outputWidth,
                         int32_t outputHeight)
{
    KitBytes fixed = KitFixedPart(48, guid);
    const int32_t sizes[4] = {albedoWidth, albedoHeight, outputWidth, outputHeight};
    // The sizes fill bytes 16 to 31 in the host's byte order; bytes 32 to 47 stay zero.
    std::memcpy(fixed.data() + 16, sizes, sizeof(sizes));
    return fixed;
}

KitBytes SizedTexels(int32_t width, int32_t height, const std::vector<uint32_t>& texels)
{
    KitBytes out;
    PutKit32(out, static_cast<uint32_t>(width));
    PutKit32(out, static_cast<uint32_t>(height));
    for (uint32_t texel : texels)
        PutKit32(out, texel);
    return out;
}

KitBytes VisibilityFile(const KitBytes& bytes)
{
    KitBytes out;
    PutKit32(out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

KitBytes AlbedoOwnerTableBlock(int32_t width, int32_t height, const std::vector<Geo::GeoGuid>& owners,
                               const std::vector<uint16_t>& texelOwners)
{
    KitBytes out;
    PutKit32(out, static_cast<uint32_t>(width));
    PutKit32(out, static_cast<uint32_t>(height));
    // The owner count tells where the texel numbers start: a 2 x 1 table with one 16-byte owner is
    // 12 + 16 + 4 = 32 bytes.
    PutKit32(out, static_cast<uint32_t>(owners.size()));
    for (const Geo::GeoGuid& owner : owners)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&owner);
        out.insert(out.end(), bytes, bytes + sizeof(owner));
    }
    for (uint16_t number : texelOwners)
        PutKit16(out, number);
    return out;
}
} // namespace Enlighten
