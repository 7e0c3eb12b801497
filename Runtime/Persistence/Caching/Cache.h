#pragma once
// Cache folders: downloaded bundles and generated textures kept between runs under
// {library}/OlvexCache.
//
//   {root}/Shared                 the one cache, with its "__info" (expiration, 1, oldest use)
//   {root}/Shared/{item}/__info   "-1", last use (seconds since 1970), n, then n file names
//   {root}/Temp/{guid}            a new item being written; a writer holds "__lock" in it
//
// Owns: the current Cache (through the CachingManager) and, per cache, the
// "ReadCacheIndex" thread that indexes the item folders at start. Threads: the index
// and the used-byte count are guarded by the cache's mutex, so every Cache member may be
// called from any thread; the manager itself is created and replaced on the main thread.
// Failures: paths come back empty when a folder cannot be made, writers return 0 bytes,
// readers return false; a damaged information file reads as missing.

#include "Services/Threads/Threads.h"
#include "Services/Utility/ValueTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The application's library directory, given by the shell at start-up; the caching root
// is empty (and nothing is cached) until it is known.
void SetCachingLibraryDirectory(const std::string& path);

std::string GetCachingRoot();
std::string GetCachingPath(const std::string& subPath, bool create);
// "{root}/Temp/{guid}", created; empty when it cannot be created.
std::string GetTemporaryCacheFolder();
bool MoveIntoCache(const std::string& from, const std::string& to);
int64_t CurrentUnixTime();
int64_t DirectorySize(const std::string& path);
// Deletes every leftover temporary folder that no writer holds.
void CleanTemporaryCacheFolders();

bool ReadCacheItemInfo(const std::string& folder, int64_t* time, std::vector<std::string>* files);
int64_t WriteCacheItemInfo(const std::string& folder, const std::vector<std::string>& files, int64_t time);
int64_t WriteCacheItemInfoNow(const std::string& folder, const std::vector<std::string>& files);
bool ReadCacheInfo(const std::string& folder, int64_t* expiration, int64_t* leastRecent);

struct CacheItem
{
    std::string path;
    int64_t size;
    int32_t version; // the number after a trailing "@" of the folder name, else 0
    int64_t lastAccess;
};

class Cache
{
public:
    static constexpr int32_t kExpirationPeriod = 12960000; // 150 days
    static constexpr int64_t kUnlimitedBytes = INT64_MAX;

    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // With scan the item folders are indexed on the "ReadCacheIndex" thread; IsReady
    // tells when that is finished. Always true.
    bool Open(const std::string& name, bool scan);
    std::string GetFolderPath(const std::string& subPath, bool create) const;
    // SHA-1 of the URL without its query, followed by the hash when it is not zero.
    static std::string ItemFolderName(const std::string& url, const Hash128& hash);

    void WriteInfo(bool refreshExpiration);
    void IndexItemFolder(const std::string& path, int64_t size);
    void Touch(const std::string& path, int64_t time);
    // Drops an item from the index and its bytes from the count (before it is replaced).
    void ForgetItemFolder(const std::string& path);
    // Deletes the least recently used unlocked items until bytes fit; whether they do.
    bool FreeSpace(int64_t bytes);

    bool IsReady() const { return m_Ready.load(); }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    int64_t GetExpirationTime() const { return m_ExpirationTime; }
    int64_t GetUsedBytes();
    int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = bytes; }
    std::vector<CacheItem> GetItems();

private:
    static void* ReadIndexThread(void* cache);
    void InsertByTime(const CacheItem& item);

    std::string m_Name;
    int64_t m_ExpirationTime;
    int64_t m_UsedBytes;
    int64_t m_MaximumBytes;
    int32_t m_ExpirationPeriod;
    Thread m_IndexThread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    std::vector<CacheItem> m_Items;
};

class CachingManager
{
public:
    CachingManager() = default;
    ~CachingManager();

    void Initialize();
    void SetCurrentCache(const std::string& name, int64_t maximumBytes);
    Cache* GetCurrentCache() const { return m_CurrentCache; }

private:
    Cache* m_CurrentCache = nullptr;
};

// Created and initialised on the first call.
CachingManager* GetCachingManager();
// Stops the index thread and forgets the manager (engine shutdown; tests).
void DestroyCachingManager();
// Whether the manager exists (made by a first GetCachingManager, gone after the engine shutdown).
bool HasCachingManager();
