#pragma once
// A fresh folder for one test, removed with everything in it afterwards, and the
// file-system registry the engine would have created at start-up.

#include "Services/Files/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

class FileTestFolder
{
public:
    explicit FileTestFolder(const char* parent = "/tmp")
    {
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        std::string pattern = std::string(parent) + "/olvex-files-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~FileTestFolder()
    {
        if (!m_Path.empty())
            nftw(m_Path.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    FileTestFolder(const FileTestFolder&) = delete;
    FileTestFolder& operator=(const FileTestFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

    // Writes the bytes to a file below the folder and answers its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = *this / name;
        FILE* file = fopen(path.c_str(), "wb");
        if (file != nullptr)
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        return path;
    }

    static std::string Contents(const std::string& path)
    {
        std::string bytes;
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr)
            return "<missing>";
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, n);
        fclose(file);
        return bytes;
    }

    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

private:
    static int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        return 0;
    }
    std::string m_Path;
};

// Bytes 0, 1, 2, ... 255, 0, 1, ... of the given length: any misplaced chunk shows.
inline std::string PatternBytes(size_t length, int seed = 0)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (char)((i * 7 + seed + i / 251) & 0xff);
    return bytes;
}
