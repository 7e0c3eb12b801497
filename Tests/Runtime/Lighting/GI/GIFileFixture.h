#pragma once
// Writes GI data files for tests: kit object files with right or wrong envelopes, the engine-read
// kinds, whole systems, and their damaged variants, under a temporary folder that is removed again.

#include "Platform/Enlighten/EnlightenKit.h"
#include "Runtime/Lighting/GI/GIFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gifixture
{
typedef std::vector<uint8_t> Bytes;

inline void Put32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void Put16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

struct Block
{
    uint16_t attributes[2];
    Bytes data;
};

// magic, version, fixed part, blocks {u16, u16, i32 length, data}.
inline Bytes KitObject(uint32_t magic, uint32_t version, const Bytes& fixed, const std::vector<Block>& blocks)
{
    Bytes out;
    Put32(out, magic);
    Put32(out, version);
    out.insert(out.end(), fixed.begin(), fixed.end());
    for (const Block& block : blocks)
    {
        Put16(out, block.attributes[0]);
        Put16(out, block.attributes[1]);
        Put32(out, static_cast<uint32_t>(block.data.size()));
        out.insert(out.end(), block.data.begin(), block.data.end());
    }
    return out;
}

// Block i holds `size` bytes of the value 0x10 + i, attributes (i, 0x100 + i).
inline std::vector<Block> NumberedBlocks(int count, size_t size)
{
    std::vector<Block> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(Block{{static_cast<uint16_t>(i), static_cast<uint16_t>(0x100 + i)},
                               Bytes(size, static_cast<uint8_t>(0x10 + i))});
    return blocks;
}

inline Bytes FixedPart(size_t size, const Hash128& guid)
{
    Bytes fixed(size, 0);
    std::memcpy(fixed.data(), guid.bytes, 16);
    return fixed;
}

inline Bytes SizedTexels(int32_t width, int32_t height, size_t texels, uint32_t first)
{
    Bytes out;
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    for (size_t i = 0; i < texels; ++i)
        Put32(out, first + static_cast<uint32_t>(i));
    return out;
}

inline Bytes Visibility(size_t length)
{
    Bytes out;
    Put32(out, static_cast<uint32_t>(length));
    for (size_t i = 0; i < length; ++i)
        out.push_back(static_cast<uint8_t>(i * 7));
    return out;
}

inline Hash128 Key(uint8_t first, uint8_t salt = 0)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(salt + i * 17);
    hash.bytes[0] = first;
    return hash;
}

// The system-core fixed part: GUID, albedo size, output size.
inline Bytes CoreFixed(const Hash128& guid, int32_t albedoW, int32_t albedoH, int32_t outW, int32_t outH)
{
    Bytes fixed = FixedPart(48, guid);
    const int32_t sizes[4] = {albedoW, albedoH, outW, outH};
    std::memcpy(fixed.data() + 16, sizes, sizeof(sizes));
    return fixed;
}

class Folder
{
public:
    Folder()
    {
        char pattern[] = "/tmp/gi-data-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made != nullptr ? made : "";
    }
    ~Folder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }
    // The scene's GI folder, "<root>/GI/<scene>".
    std::string Scene(const char* scene) const { return m_Path + "/GI/" + scene; }

    std::string Write(const std::string& folder, const Hash128& hash, const std::string& kind, const Bytes& bytes) const
    {
        const std::string path = folder + "/" + GIFileRelativeName(hash, kind.c_str());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void Remove(const std::string& folder, const Hash128& hash, const std::string& kind) const
    {
        std::filesystem::remove(folder + "/" + GIFileRelativeName(hash, kind.c_str()));
    }

    // Every file of one system: albedo 4 x 2, output 2 x 1, a 3 x 2 normal texture and a 4 x 2
    // chart map.
    void WriteSystem(const std::string& folder, const Hash128& key) const
    {
        Write(folder, key, "iws.neo",
              KitObject(Enlighten::kObjectMagic, 15, FixedPart(16, key), NumberedBlocks(6, 12)));
        Write(folder, key, "vis", Visibility(40));
        Write(folder, key, "rsc.neo",
              KitObject(Enlighten::kObjectMagic, 32, CoreFixed(key, 4, 2, 2, 1), NumberedBlocks(3, 20)));
        Write(folder, key, "taw", KitObject(Enlighten::kObjectMagic, 3, FixedPart(16, key), NumberedBlocks(2, 8)));
        Write(folder, key, "rnt", SizedTexels(3, 2, 6, 100));
        Write(folder, key, "ecm", SizedTexels(4, 2, 8, 1));
    }
    void WriteProbeSet(const std::string& folder, const Hash128& key) const
    {
        Bytes fixed = FixedPart(128, key);
        fixed[16] = 9; // nine probes
        Write(folder, key, "rpc.neo", KitObject(Enlighten::kObjectMagic, 27, fixed, NumberedBlocks(5, 36)));
    }

private:
    std::string m_Path;
};
} // namespace gifixture
