/*
 * Keeps downloaded items in folders on disk, with an in-memory index of their sizes and last
 * access times so that old ones can be dropped for room. The manager owns one current cache;
 * opening it starts a thread that scans the item folders, removes expired ones and indexes the
 * rest. The index is sorted from oldest to newest access and shared between threads under the
 * cache's mutex. Small text files named "__info" carry the times and file lists from one run to
 * the next. The library directory must be set first, since without it every cache path is empty.
 */
#include "Runtime/Persistence/Caching/Cache.h"

#include "Services/Files/FileSystem.h"
#include "Services/Utility/PathOperations.h"
#include "Services/Utility/PathUtility.h"
#include "Services/Utility/Sha1.h"
#include "Services/Utility/StringUtility.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

namespace
{
// Main-thread state: set by the shell before the caching manager is first used.
std::string gLibraryDirectory;
CachingManager* gCachingManager = nullptr;

// File flags of cache files: excluded from backups and purgeable by the system.
constexpr uint32_t kCacheFileFlags = 10;
// A file list is a few names per item; a larger count is damage, not data.
constexpr int64_t kMaximumItemFiles = 100000;

std::vector<std::string> NonEmptyLines(const std::string& text)
{
    return SplitByCharacter(text.data(), text.size(), '\n');
}

// A whole decimal number, optionally signed; false for anything else.
bool ParseInt64(const std::string& text, int64_t* value)
{
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The end pointer must reach the end of the text, which rejects input such as "12x".
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    *value = parsed;
    return true;
}

bool ParseUInt64(const std::string& text, int64_t* value)
{
    // strtoull accepts a minus sign and wraps the value, so a leading one is refused here. Values
    // above the signed maximum become negative in the cast, which undoes the unsigned cast in
    // WriteInfo.
    if (text.empty() || text[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    *value = static_cast<int64_t>(parsed);
    return true;
}

// Returns the number of bytes written, or 0 when the write failed.
int64_t WriteCacheFile(const std::string& path, const std::string& text)
{
    if (!WriteBytesToFile(text.data(), text.size(), path))
        return 0;
    SetFileFlags(path, kCacheFileFlags, kCacheFileFlags);
    return static_cast<int64_t>(text.size());
}

// The version is the number after the last '@' of the folder name: "item@5" gives 5, while "item"
// and "item@x" give 0.
int32_t FolderVersion(const std::string& path)
{
    const std::string name = LastPathComponent(path);
    const size_t at = name.rfind('@');
    if (at == std::string::npos)
        return 0;
    int64_t version = 0;
    // The range is checked before narrowing, so "item@3000000000" gives 0 and not a wrapped
    // number.
    if (!ParseInt64(name.substr(at + 1), &version) || version < INT32_MIN || version > INT32_MAX)
        return 0;
    return static_cast<int32_t>(version);
}
} // namespace

// --- Paths ---------------------------------------------------------------------------------

void SetCachingLibraryDirectory(const std::string& path)
{
    gLibraryDirectory = path;
}

std::string GetCachingRoot()
{
    if (gLibraryDirectory.empty())
        return std::string();
    return JoinPath(gLibraryDirectory, "OlvexCache");
}

// An empty result means there is no library directory or the folder could not be created; callers
// must test for it before using the path.
std::string GetCachingPath(const std::string& subPath, bool create)
{
    const std::string root = GetCachingRoot();
    if (root.empty())
        return std::string();
    if (subPath.empty() && !create)
        return root;
    const std::string path = JoinPath(root, subPath);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

// Each call makes a new folder with its own GUID, so two writers do not collide. What is left
// behind is collected by CleanTemporaryCacheFolders.
std::string GetTemporaryCacheFolder()
{
    EngineGUID guid;
    GenerateGUID(&guid);
    return GetCachingPath(JoinPath("Temp", GUIDToString(guid)), true);
}

bool MoveIntoCache(const std::string& from, const std::string& to)
{
    if (!MovePath(from, to))
        return false;
    SetFileFlags(to, 1, 0);
    return true;
}

int64_t CurrentUnixTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Adds up the files at every depth, including the "__info" files, so an item's size is slightly
// more than its data. Anything that is not a directory counts as 0.
int64_t DirectorySize(const std::string& path)
{
    if (!IsDirectoryAtPath(path))
        return 0;
    std::set<std::string> entries;
    GetFolderContentsAtPath(path, &entries);
    int64_t size = 0;
    for (const std::string& entry : entries)
        size += IsDirectoryAtPath(entry) ? DirectorySize(entry) : static_cast<int64_t>(GetFileLength(entry));
    return size;
}

void CleanTemporaryCacheFolders()
{
    const std::string temp = GetCachingPath("Temp", false);
    if (temp.empty() || !IsDirectoryAtPath(temp))
        return;
    std::set<std::string> entries;
    GetFolderContentsAtPath(temp, &entries);
    for (const std::string& entry : entries)
    {
        // A folder is kept only if it has a "__lock" file and is also reported as locked; a
        // "__lock" file left over from an earlier run does not keep it.
        if (!PathIsExistingFile(JoinPath(entry, "__lock")) || !IsFileLocked(entry))
            DeletePathRecursive(entry);
    }
}

// --- Information files ---------------------------------------------------------------------

bool ReadCacheItemInfo(const std::string& folder, int64_t* time, std::vector<std::string>* files)
{
    std::string text;
    if (!ReadStringFromFile(&text, JoinPath(folder, "__info")))
        return false;
    const std::vector<std::string> lines = NonEmptyLines(text);
    int64_t marker = 0;
    int64_t lastAccess = 0;
    if (lines.size() < 2 || !ParseInt64(lines[0], &marker) || marker >= 0 || !ParseInt64(lines[1], &lastAccess))
        return false;
    // The list is checked only when it is asked for, so a caller that wants just the time still
    // gets it from a file whose list is damaged.
    if (files != nullptr)
    {
        int64_t count = 0;
        // The size test comes first because lines.size() - 3 is unsigned and would wrap for a
        // shorter file.
        if (lines.size() < 3 || !ParseInt64(lines[2], &count) || count < 0 || count > kMaximumItemFiles ||
            static_cast<size_t>(count) > lines.size() - 3)
            return false;
        files->assign(lines.begin() + 3, lines.begin() + 3 + count);
    }
    if (time != nullptr)
        *time = lastAccess;
    return true;
}

// Writes the layout that ReadCacheItemInfo expects. File names must not contain a line break, or
// the reader would split them and the count would no longer fit.
int64_t WriteCacheItemInfo(const std::string& folder, const std::vector<std::string>& files, int64_t time)
{
    // Times are written in 64 bits so that they stay right after 2038.
    char head[64];
    std::snprintf(head, sizeof(head), "-1\n%" PRId64 "\n%d\n", time, static_cast<int>(files.size()));
    std::string text = head;
    for (const std::string& file : files)
        text += file + "\n";
    return WriteCacheFile(JoinPath(folder, "__info"), text);
}

int64_t WriteCacheItemInfoNow(const std::string& folder, const std::vector<std::string>& files)
{
    return WriteCacheItemInfo(folder, files, CurrentUnixTime());
}

// The first line is the expiration time, the second a format number of at least 1, the third the
// oldest access time. A file with only the first line is accepted and leaves leastRecent alone.
// The expiration may already be stored when a later line makes this return false.
bool ReadCacheInfo(const std::string& folder, int64_t* expiration, int64_t* leastRecent)
{
    std::string text;
    if (!ReadStringFromFile(&text, JoinPath(folder, "__info")))
        return false;
    const std::vector<std::string> lines = NonEmptyLines(text);
    if (lines.empty())
        return false;
    int64_t value = 0;
    if (expiration != nullptr && ParseUInt64(lines[0], &value))
        *expiration = value;
    if (lines.size() == 1)
        return true;
    int64_t format = 0;
    if (!ParseInt64(lines[1], &format) || format < 1 || lines.size() < 3 || !ParseUInt64(lines[2], &value))
        return false;
    if (leastRecent != nullptr)
        *leastRecent = value;
    return true;
}

// --- Cache ---------------------------------------------------------------------------------

Cache::Cache()
    : m_ExpirationTime(2147483647),
      m_UsedBytes(0),
      m_MaximumBytes(kUnlimitedBytes),
      m_ExpirationPeriod(kExpirationPeriod),
      m_Ready(true)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // The scan stops at its next entry.
    m_Ready.store(true);
    // Joined while the mutex and the item list still exist, because the thread uses both until it
    // returns.
    m_IndexThread.StopAndJoin(true);
}

bool Cache::Open(const std::string& name, bool scan)
{
    m_Name = name;
    const std::string folder = GetFolderPath("", false);
    // A default for a cache without a readable "__info"; ReadCacheInfo overwrites it only when it
    // finds a valid time.
    m_ExpirationTime = CurrentUnixTime() + m_ExpirationPeriod;
    ReadCacheInfo(folder, &m_ExpirationTime, nullptr);
    if (!scan)
    {
        m_Ready.store(true);
        return true;
    }
    // Must be false before the thread starts, as the scan takes true for a request to stop. Open
    // returns without waiting, so the index fills up in the background.
    m_Ready.store(false);
    {
        ScopedMutexLock lock(m_Mutex);
        m_UsedBytes = 0;
        m_Items.clear();
    }
    m_IndexThread.Start(&Cache::ReadIndexThread, this);
    return true;
}

void* Cache::ReadIndexThread(void* userData)
{
    Cache* cache = static_cast<Cache*>(userData);
    const std::string folder = cache->GetFolderPath("", false);
    std::set<std::string> entries;
    if (!folder.empty())
        GetFolderContentsAtPath(folder, &entries);
    for (const std::string& entry : entries)
    {
        if (cache->m_Ready.load())
            break;
        if (IsDirectoryAtPath(entry))
            cache->IndexItemFolder(entry, DirectorySize(entry));
        if (cache->m_IndexThread.IsQuitRequested())
            break;
    }
    ScopedMutexLock lock(cache->m_Mutex);
    // Keeps the expiration read by Open and records the oldest access time the scan found. The
    // ready flag follows last, so whoever waits for it sees the scan's results.
    cache->WriteInfo(false);
    cache->m_Ready.store(true);
    return nullptr;
}

std::string Cache::GetFolderPath(const std::string& subPath, bool create) const
{
    return GetCachingPath(JoinPath(m_Name, subPath), create);
}

// The query is cut off and a non-default hash appended before digesting, so "a/b.x?v=2" and
// "a/b.x" share a folder while two hashes of one address get separate ones.
std::string Cache::ItemFolderName(const std::string& url, const Hash128& hash)
{
    // The whole address names the item: two URLs that end alike must not share data.
    std::string key = url.substr(0, url.find('?'));
    if (hash != Hash128())
        key += Hash128ToString(hash);
    return Sha1HexDigest(key);
}

// Does nothing until the cache folder exists, so it never creates one.
void Cache::WriteInfo(bool refreshExpiration)
{
    const std::string folder = GetFolderPath("", false);
    if (folder.empty() || !IsDirectoryAtPath(folder))
        return;
    if (refreshExpiration)
        m_ExpirationTime = CurrentUnixTime() + m_ExpirationPeriod;
    int64_t leastRecent = 0;
    {
        ScopedMutexLock lock(m_Mutex);
        if (!m_Items.empty())
            leastRecent = m_Items.front().lastAccess;
    }
    char text[80];
    std::snprintf(text, sizeof(text), "%" PRIu64 "\n%d\n%" PRIu64 "\n", static_cast<uint64_t>(m_ExpirationTime), 1,
                  static_cast<uint64_t>(leastRecent));
    WriteCacheFile(JoinPath(folder, "__info"), text);
}

// The caller must hold the mutex. An item goes after those with the same time: adding 20 to 10,
// 20, 20, 30 puts it just before 30.
void Cache::InsertByTime(const CacheItem& item)
{
    const auto at = std::upper_bound(m_Items.begin(), m_Items.end(), item.lastAccess,
                                     [](int64_t time, const CacheItem& other) { return time < other.lastAccess; });
    m_Items.insert(at, item);
}

void Cache::IndexItemFolder(const std::string& path, int64_t size)
{
    int64_t time = 0;
    ReadCacheItemInfo(path, &time, nullptr);
    // An item without a readable "__info" keeps time 0 and is not treated as expired. It is
    // indexed at the front instead, where FreeSpace reaches it first.
    if (time > 0 && time < CurrentUnixTime() - m_ExpirationPeriod)
    {
        DeletePathRecursive(path);
        return;
    }
    ScopedMutexLock lock(m_Mutex);
    m_UsedBytes += size;
    InsertByTime(CacheItem{path, size, FolderVersion(path), time});
}

// Changes only the index, not the item's "__info" file. A path that is not indexed is ignored.
void Cache::Touch(const std::string& path, int64_t time)
{
    ScopedMutexLock lock(m_Mutex);
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
    {
        if (it->path == path)
        {
            // Copied before the erase invalidates the iterator, then inserted again, since
            // changing the time in place would break the sorted order.
            CacheItem item = *it;
            item.lastAccess = time;
            m_Items.erase(it);
            InsertByTime(item);
            return;
        }
    }
}

// Takes the item out of the index and the total but leaves its folder on disk.
void Cache::ForgetItemFolder(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
    {
        if (it->path == path)
        {
            m_UsedBytes -= it->size;
            m_Items.erase(it);
            return;
        }
    }
}

// Deletes items from the oldest on until the requested bytes fit. With a maximum of 100, 90 used
// and 30 wanted, removing items of 15 and 10 leaves 65 used and room for 35. Locked items are
// passed over. What was deleted stays deleted even if the result is false, so a request above the
// maximum costs every item that can be removed.
bool Cache::FreeSpace(int64_t bytes)
{
    ScopedMutexLock lock(m_Mutex);
    if (m_MaximumBytes - m_UsedBytes >= bytes)
        return true;
    for (size_t i = 0; i < m_Items.size();)
    {
        const CacheItem& item = m_Items[i];
        bool removed = false;
        if (IsDirectoryAtPath(item.path) && !IsFileLocked(item.path))
        {
            DeletePathRecursive(item.path);
            // The size is taken off only once the folder is really gone, so a failed deletion
            // stays in the total.
            if (!IsDirectoryAtPath(item.path))
            {
                m_UsedBytes -= item.size;
                m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
        // After an erase the next item has moved to index i, so i advances only when nothing was
        // removed.
        if (!removed)
            ++i;
        if (m_MaximumBytes - m_UsedBytes >= bytes)
            break;
    }
    return m_MaximumBytes - m_UsedBytes >= bytes;
}

// While the scan is running this is the total of the folders indexed so far.
int64_t Cache::GetUsedBytes()
{
    ScopedMutexLock lock(m_Mutex);
    return m_UsedBytes;
}

// Returns a copy, oldest first, so the caller can walk it without the lock while the index
// changes.
std::vector<CacheItem> Cache::GetItems()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Items;
}

// --- Caching manager -----------------------------------------------------------------------

CachingManager::~CachingManager()
{
    delete m_CurrentCache;
}

void CachingManager::Initialize()
{
    delete m_CurrentCache;
    // Nulled because SetCurrentCache deletes the current cache again.
    m_CurrentCache = nullptr;
    SetCurrentCache("Shared", Cache::kUnlimitedBytes);
    CleanTemporaryCacheFolders();
}

// Replaces the current cache, so pointers to the old one become invalid; deleting it also waits
// for its scan to end.
void CachingManager::SetCurrentCache(const std::string& name, int64_t maximumBytes)
{
    delete m_CurrentCache;
    m_CurrentCache = new Cache();
    m_CurrentCache->SetName(name);
    const std::string folder = GetCachingPath(name, false);
    if (!folder.empty() && IsDirectoryAtPath(folder))
        m_CurrentCache->WriteInfo(true);
    m_CurrentCache->SetMaximumBytes(maximumBytes);
    m_CurrentCache->Open(name, true);
}

// The first call opens the "Shared" cache and starts its scan. If the library directory is still
// unset then, the scan finds nothing, and setting it later does not start another.
CachingManager* GetCachingManager()
{
    if (gCachingManager == nullptr)
    {
        gCachingManager = new CachingManager();
        gCachingManager->Initialize();
    }
    return gCachingManager;
}

void DestroyCachingManager()
{
    delete gCachingManager;
    gCachingManager = nullptr;
}

// Lets callers ask without creating the manager, which GetCachingManager would do.
bool HasCachingManager() { return gCachingManager != nullptr; }
