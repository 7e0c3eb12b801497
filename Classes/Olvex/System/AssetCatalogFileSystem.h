#pragma once
// The read-only "res:" file system over the application's asset catalog. Here the catalog
// is a folder of the data bundle: the data asset "x" is the file "x" in that folder.
//
// Owns: the root prefix and the catalog folder text; each open file owns a state record
// with the asset's bytes and a read position. Threads: any thread; the handler holds no
// mutable state and an open file belongs to one thread. Failures: false or 0; without a
// catalog folder every open prints why to the console. Asset names with a ".." component
// are refused so that no path reaches outside the catalog.

#include "Services/Files/FileSystem.h"

#include <string>

// The catalog's folder in the data folder.
inline constexpr const char* kAssetCatalogFolderName = "AssetCatalog";

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    AssetCatalogFileSystemHandler(const char* root, const std::string& catalogFolder);
    ~AssetCatalogFileSystemHandler() override = default;

    // The asset a path names: the root and every '/' after it skipped.
    std::string AssetName(const char* path) const;

    bool Open(FilePathEntry& entry, int mode, int flags) override;
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(FilePathEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FilePathEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FilePathEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FilePathEntry& entry) override;
    bool Seek(FilePathEntry& entry, int64_t offset, int origin) override;
    uint64_t Position(FilePathEntry& entry) override;
    bool Truncate(FilePathEntry&, uint64_t) override { return false; }
    uint64_t Size(FilePathEntry& entry) override;

    bool IsHandlerForPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return IsHandlerForPath(path); }
    const char* Name() const override { return "AssetCatalog"; }
    bool GetParentDirectory(const char*, std::string*) override { return false; }
    std::string GetLastPathComponent(const char*) override { return std::string(); }
    bool SupportsLocking(FilePathEntry&) override { return true; }
    bool Exists(FilePathEntry& entry) override;

private:
    // The file holding the named asset; empty when the name is unusable or there is no catalog.
    std::string AssetFile(const char* path) const;

    std::string m_Root;
    std::string m_CatalogFolder;
};
