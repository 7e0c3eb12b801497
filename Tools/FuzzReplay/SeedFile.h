#pragma once
// Writes one seed of a fuzz target's corpus (the targets' OlvexFuzzWriteSeeds use it); false,
// with the path printed, when the file cannot be written whole.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline bool WriteSeedFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file == nullptr || std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "cannot write the seed %s\n", path.c_str());
        return false;
    }
    return true;
}
