/*
 * Serves catalog assets from memory. Open maps the path to a file in the catalog folder, reads it
 * whole into a state record and stores that record as the entry's handle. Reads, seeks and size
 * queries then work on the record without touching the disk, until Close frees it and nulls the
 * handle. Size and Exists also work on an entry that is not open, by asking the disk.
 */
#include "Classes/Olvex/System/AssetCatalogFileSystem.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/PathUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <new>

namespace
{
// One open asset: its bytes and the read position, all under the "File" label.
struct AssetCatalogFile
{
    uint8_t* bytes = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
};

// Gives null when the record itself cannot be allocated, but a record with null bytes when just
// the buffer fails, so the caller has to check both. An empty asset has null bytes as well, and
// that is no failure.
AssetCatalogFile* NewAssetCatalogFile(uint64_t length)
{
    void* block = LabelAlloc(sizeof(AssetCatalogFile), kMemFile, 0, alignof(AssetCatalogFile), __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    AssetCatalogFile* state = new (block) AssetCatalogFile();
    state->length = length;
    if (length > 0)
        state->bytes = static_cast<uint8_t*>(LabelAlloc(length, kMemFile, 0, 16, __FILE__, __LINE__));
    return state;
}

// Both blocks go back under the label they were allocated with. The record has no destructor work,
// so freeing its memory is enough.
void DeleteAssetCatalogFile(AssetCatalogFile* state)
{
    if (state->bytes != nullptr)
        LabelFree(state->bytes, kMemFile);
    LabelFree(state, kMemFile);
}

AssetCatalogFile* StateOf(FilePathEntry& entry)
{
    return static_cast<AssetCatalogFile*>(entry.GetHandle());
}

// Compares whole components, so "a/../b" is caught while "a/..b" and "..." pass. The last
// component ends at the end of the text, which also catches "a/..".
bool HasParentComponent(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size())
    {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return true;
        start = slash + 1;
    }
    return false;
}

bool IsRegularFile(const std::string& path, uint64_t* size)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (size != nullptr)
        *size = (uint64_t)info.st_size;
    return true;
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root, const std::string& catalogFolder)
    : m_Root(root), m_CatalogFolder(catalogFolder)
{
}

std::string AssetCatalogFileSystemHandler::AssetName(const char* path) const
{
    const char* rest = path;
    for (const char* prefix = m_Root.c_str(); *prefix != '\0' && *rest == *prefix; ++prefix)
        ++rest;
    while (*rest == '/')
        ++rest;
    return rest;
}

// Open, Exists and Size on an unopened entry all resolve through here, so the name check and the
// folder check hold for each of them. The folder is looked up on each call, not remembered.
std::string AssetCatalogFileSystemHandler::AssetFile(const char* path) const
{
    const std::string name = AssetName(path);
    if (name.empty() || HasParentComponent(name))
        return std::string();
    struct stat info;
    if (m_CatalogFolder.empty() || stat(m_CatalogFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        ConsolePrintf("Asset catalog file system is since iOS9 (path: \"%s\")", name.c_str());
        return std::string();
    }
    return JoinPath(m_CatalogFolder, name);
}

bool AssetCatalogFileSystemHandler::Open(FilePathEntry& entry, int mode, int)
{
    if (mode != kFileRead)
        return false;
    const std::string file = AssetFile(entry.Path());
    uint64_t size = 0;
    if (file.empty() || !IsRegularFile(file, &size))
        return false;
    FILE* stream = fopen(file.c_str(), "rb");
    if (stream == nullptr)
        return false;
    AssetCatalogFile* state = NewAssetCatalogFile(size);
    // Succeeds only when the byte count found by stat arrives in full; a shorter read fails the
    // open. An empty file needs neither a buffer nor a read.
    const bool read = state != nullptr && (size == 0 || (state->bytes != nullptr &&
                                                         fread(state->bytes, 1, size, stream) == size));
    fclose(stream);
    if (!read)
    {
        if (state != nullptr)
            DeleteAssetCatalogFile(state);
        return false;
    }
    // The entry is touched only after everything has succeeded, so a failed open leaves its
    // handlers and handle as they were.
    entry.SetHandlers(this, this);
    entry.SetHandle(state);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t length, void* buffer,
                                           uint64_t* bytesRead)
{
    AssetCatalogFile* state = StateOf(entry);
    if (state == nullptr)
        return false;
    const uint64_t size = state->length;
    // Testing offset against size first keeps the unsigned subtraction from wrapping. For a
    // 100-byte asset, 20 bytes at offset 90 are cut to 10; an offset past the end yields 0 bytes
    // and still returns true.
    const uint64_t count = offset > size ? 0 : std::min(length, size - offset);
    if (count > 0)
        memcpy(buffer, state->bytes + offset, count);
    *bytesRead = count;
    // A positioned read moves the shared position too. Read depends on this: it calls ReadAt at
    // the current position and does no advancing of its own.
    state->position = offset + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FilePathEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogFile* state = StateOf(entry);
    return state != nullptr && ReadAt(entry, state->position, length, buffer, bytesRead);
}

// A second close finds a null handle and returns false instead of freeing the record twice.
bool AssetCatalogFileSystemHandler::Close(FilePathEntry& entry)
{
    AssetCatalogFile* state = StateOf(entry);
    if (state == nullptr)
        return false;
    DeleteAssetCatalogFile(state);
    entry.SetHandle(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FilePathEntry& entry, int64_t offset, int origin)
{
    AssetCatalogFile* state = StateOf(entry);
    if (state == nullptr)
        return false;
    const int64_t length = (int64_t)state->length;
    int64_t target;
    switch (origin)
    {
    case kFileSeekBegin: target = offset; break;
    case kFileSeekCurrent: target = (int64_t)state->position + offset; break;
    // The offset counts backwards from the end: with length 100, an offset of 10 lands on 90.
    case kFileSeekEnd: target = length - offset; break;
    default: return false;
    }
    // The end itself is a valid position, where reads deliver 0 bytes. A refused seek leaves the
    // position unchanged.
    if (target < 0 || target > length)
        return false;
    state->position = (uint64_t)target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FilePathEntry& entry)
{
    AssetCatalogFile* state = StateOf(entry);
    return state != nullptr ? state->position : 0;
}

// An open entry answers with the length taken at open, which matches the bytes held in memory even
// if the file has changed since.
uint64_t AssetCatalogFileSystemHandler::Size(FilePathEntry& entry)
{
    if (AssetCatalogFile* state = StateOf(entry))
        return state->length;
    const std::string file = AssetFile(entry.Path());
    uint64_t size = 0;
    return !file.empty() && IsRegularFile(file, &size) ? size : 0;
}

bool AssetCatalogFileSystemHandler::IsHandlerForPath(const char* path)
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

std::string AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return JoinPath(m_Root, path);
}

bool AssetCatalogFileSystemHandler::Exists(FilePathEntry& entry)
{
    const std::string file = AssetFile(entry.Path());
    return !file.empty() && IsRegularFile(file, nullptr);
}
