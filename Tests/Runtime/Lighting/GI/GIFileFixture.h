#pragma once
// Writes GI data files for tests: kit object files with right or wrong envelopes, the engine-read
// kinds, whole systems, and their damaged variants, under a temporary folder that is removed again.

#include "Platform/Enlighten/EnlightenKit.h"
#include "Platform/Enlighten/EnlightenKitWriter.h"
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

inline void Put32(Bytes& out, uint32_t value) { Enlighten::PutKit32(out, value); }
inline void Put16(Bytes& out, uint16_t value) { Enlighten::PutKit16(out, value); }

typedef Enlighten::KitBlockContent Block;

// magic, version, fixed part, blocks {u16, u16, i32 length, data}.
inline Bytes KitObject(uint32_t magic, uint32_t version, const Bytes& fixed, const std::vector<Block>& blocks)
{
    return Enlighten::WriteKitObject(magic, version, fixed, blocks);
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

inline Bytes FixedPart(size_t size, const Hash128& guid) { return Enlighten::KitFixedPart(size, guid.bytes); }

inline Bytes SizedTexels(int32_t width, int32_t height, size_t texels, uint32_t first)
{
    std::vector<uint32_t> values;
    for (size_t i = 0; i < texels; ++i)
        values.push_back(first + static_cast<uint32_t>(i));
    return Enlighten::SizedTexels(width, height, values);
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
    return Enlighten::SystemCoreFixed(guid.bytes, albedoW, albedoH, outW, outH);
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
