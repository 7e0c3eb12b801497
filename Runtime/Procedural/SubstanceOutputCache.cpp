/*
 * Keeps rendered outputs on disk and loads them back for materials that qualify. Read hands the
 * images it finds to currentOutputs and notes their identifiers in cached; Write then stores the
 * outputs that are not in that set. Both keep the folder's list of paths in step with the files: a
 * file that cannot be read or written is removed along with its line, and a folder with no lines
 * left is deleted. A material changed after load is left out on both sides, and a flag on the
 * request stops a second write.
 */
#include "Runtime/Procedural/SubstanceOutputCache.h"

#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Services/Files/LocalFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace SubstanceOutputCache
{

namespace
{
constexpr size_t kHeaderBytes = 12;

bool UsesCache(const SubstanceRequest& request)
{
    return request.m_LoadingBehavior == 4 || request.m_LoadingBehavior == 5;
}

void RemoveLine(std::vector<std::string>& lines, const std::string& path)
{
    lines.erase(std::remove(lines.begin(), lines.end(), path), lines.end());
}

void DeleteFolder(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (Cache* cache = GetCachingManager()->GetCurrentCache())
        cache->ForgetItemFolder(folder);
}

// One file into the image; false (the file left for the caller to delete) when it is damaged.
bool ReadFile(const std::string& path, SubstanceOutputImage& image)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    uint8_t header[kHeaderBytes];
    bool ok = std::fread(header, 1, kHeaderBytes, file) == kHeaderBytes;
    int32_t count = 0;
    if (ok)
    {
        std::memcpy(&image.width, header, 2);
        std::memcpy(&image.height, header + 2, 2);
        image.pixelFormat = header[4];
        image.channelOrder = header[5];
        image.mipCount = header[6];
        std::memcpy(&count, header + 8, 4);
        // The size check catches a truncated file before memory is taken: a count of 16384 needs a
        // file of 16396 bytes. The last seek returns to the first pixel byte.
        ok = count >= 0 && std::fseek(file, 0, SEEK_END) == 0 &&
             std::ftell(file) == static_cast<long>(count) + static_cast<long>(kHeaderBytes) &&
             std::fseek(file, static_cast<long>(kHeaderBytes), SEEK_SET) == 0;
    }
    if (ok)
    {
        // The kit is given this same allocator for its outputs, so cached and rendered images can
        // be freed the same way.
        image.data = SubstanceOnMalloc(static_cast<size_t>(count), 16);
        ok = image.data != nullptr && std::fread(image.data, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
        if (!ok)
            FreeSubstanceOutputImage(image);
    }
    std::fclose(file);
    return ok;
}

bool WriteFile(const std::string& path, const SubstanceOutputImage& image, int kitFormat)
{
    // A mip count of 0 is resolved to the full chain for the byte count, while the header keeps
    // the 0 as it was.
    const int levels = image.mipCount == 0 ? CalcMipCount(image.width, image.height, 1) : image.mipCount;
    const int64_t count = MipChainSize(image.width, image.height, kitFormat, levels);
    Cache* cache = GetCachingManager()->GetCurrentCache();
    // Room is asked for header and pixels together before the file is opened, and the count must
    // fit the header's 32-bit field.
    if (count <= 0 || count > INT32_MAX || cache == nullptr || !cache->FreeSpace(count + static_cast<int64_t>(kHeaderBytes)))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    uint8_t header[kHeaderBytes] = {};
    std::memcpy(header, &image.width, 2);
    std::memcpy(header + 2, &image.height, 2);
    header[4] = image.pixelFormat;
    header[5] = image.channelOrder;
    header[6] = image.mipCount;
    const int32_t count32 = static_cast<int32_t>(count);
    std::memcpy(header + 8, &count32, 4);
    bool ok = std::fwrite(header, 1, kHeaderBytes, file) == kHeaderBytes &&
              std::fwrite(image.data, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
    // fclose stands first so that the file is closed even after a failed write, and an error in
    // the final flush counts as a failure.
    ok = std::fclose(file) == 0 && ok;
    // Left out of backups where the file system takes the attribute; skipped where it does not.
    if (ok)
        SetBackupExclusionAttribute(path.c_str(), true);
    return ok;
}
} // namespace

std::string FolderName(const Hash128& hash)
{
    std::string name;
    // The bytes are joined as plain decimals: 10, 0 and 255 in a row add "100255" to the name.
    for (uint8_t byte : hash.bytes)
        name += std::to_string(static_cast<int>(byte));
    return name;
}

std::string FolderFor(const SubstanceRequest& request)
{
    Cache* cache = GetCachingManager()->GetCurrentCache();
    return cache != nullptr ? cache->GetFolderPath(FolderName(request.m_Hash), true) : std::string();
}

std::string FileName(const SubstanceOutputDesc& output) { return std::to_string(output.PackageIdentifier()) + ".cache"; }

bool Read(const SubstanceRequest& request, std::map<InstanceID, SubstanceOutputImage>& currentOutputs,
          std::set<uint32_t>& cached)
{
    if (!UsesCache(request) || (request.m_Flags & kSubstanceChangedAfterLoad) != 0)
        return false;
    const std::string folder = FolderFor(request);
    std::vector<std::string> lines;
    if (folder.empty() || !ReadCacheItemInfo(folder, nullptr, &lines) || lines.empty())
        return false;
    bool complete = true;
    // Images are gathered apart and handed over after the loop. If two outputs share a texture,
    // the later one replaces the earlier, whose pixels are freed.
    std::map<InstanceID, SubstanceOutputImage> read;
    for (const SubstanceOutputDesc& output : request.outputs)
    {
        // An output without a texture is not looked for and does not make the result incomplete.
        if (output.textureID == 0)
            continue;
        const std::string path = folder + "/" + FileName(output);
        SubstanceOutputImage image;
        if (ReadFile(path, image))
        {
            FreeSubstanceOutputImage(read[output.textureID]);
            read[output.textureID] = image;
            cached.insert(output.PackageIdentifier());
            continue;
        }
        std::remove(path.c_str());
        RemoveLine(lines, path);
        complete = false;
    }
    // The pixels now belong to currentOutputs, even when some files were missing: a false result
    // can come with part of the images filled in.
    for (auto& entry : read)
    {
        FreeSubstanceOutputImage(currentOutputs[entry.first]);
        currentOutputs[entry.first] = entry.second;
    }
    if (lines.empty())
    {
        DeleteFolder(folder);
        return false;
    }
    const int64_t now = CurrentUnixTime();
    WriteCacheItemInfo(folder, lines, now);
    if (Cache* cache = GetCachingManager()->GetCurrentCache())
        cache->Touch(folder, now);
    return complete;
}

void Write(SubstanceRequest& request, const std::map<InstanceID, SubstanceOutputImage>& currentOutputs,
           const std::set<uint32_t>& cached)
{
    if (!UsesCache(request) || (request.m_Flags & (kSubstanceCacheWritten | kSubstanceChangedAfterLoad)) != 0)
        return;
    const std::string folder = FolderFor(request);
    if (folder.empty())
        return;
    std::vector<std::string> lines;
    ReadCacheItemInfo(folder, nullptr, &lines);
    for (const auto& entry : currentOutputs)
    {
        const SubstanceOutputDesc* output = nullptr;
        for (const SubstanceOutputDesc& candidate : request.outputs)
            if (candidate.textureID == entry.first)
            {
                output = &candidate;
                break;
            }
        if (output == nullptr || cached.count(output->PackageIdentifier()) != 0)
            continue;
        const std::string path = folder + "/" + FileName(*output);
        bool done;
        std::error_code ignored;
        // A file already there is kept when the output counts as baked or generated; in other
        // states it is written anew.
        if (std::filesystem::exists(path, ignored) &&
            (output->uploadState == kUploadBaked || output->uploadState == kUploadGenerated))
            done = true;
        else
            done = WriteFile(path, entry.second, output->kitFormat);
        if (!done)
        {
            std::remove(path.c_str());
            RemoveLine(lines, path);
        }
        else if (std::find(lines.begin(), lines.end(), path) == lines.end())
            lines.push_back(path);
    }
    // With nothing stored the flag below stays unset, so a later call tries again.
    if (lines.empty())
    {
        DeleteFolder(folder);
        return;
    }
    WriteCacheItemInfo(folder, lines, CurrentUnixTime());
    request.m_Flags |= kSubstanceCacheWritten;
}

} // namespace SubstanceOutputCache
