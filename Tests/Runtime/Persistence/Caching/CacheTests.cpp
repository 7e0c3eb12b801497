/*
 * Runs the disk cache against real files in a test folder: naming item folders, expiring and
 * evicting items, cleaning up temporary folders, and reading and writing the small text files that
 * hold times. The fixture sets the library directory first, because the caching paths derive from
 * it and come back empty without it. Tests of start-up put folders on disk and then ask for the
 * caching manager; tests of eviction and order open a Cache directly and index folders with
 * made-up sizes. File locks taken in the same process play the part of another user of an item.
 */
#include "Runtime/Persistence/Caching/Cache.h"

#include "Services/Files/FileSystem.h"
#include "Services/Utility/PathOperations.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/Utility/SystemSha1.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int64_t kDay = 86400;
constexpr int64_t kMB = 1024 * 1024;

// Opening with "wb" truncates, so the table tests can rewrite the same __info for each case. A
// failed ASSERT leaves this helper but not the calling test.
void WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// A library directory of its own for each test, and no caching manager left behind.
class CacheTest : public ::testing::Test
{
protected:
    // m_Shared is only composed here, not created; a test that needs the folder on disk makes it
    // through MakeItem or by itself.
    void SetUp() override
    {
        SetCachingLibraryDirectory(m_Folder.Path());
        m_Shared = m_Folder.Path() + "/OlvexCache/Shared";
    }
    void TearDown() override
    {
        DestroyCachingManager();
        SetCachingLibraryDirectory(std::string());
    }

    // Makes an item folder with its __info and ten bytes of data, so its age is whatever the test
    // passes. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::string MakeItem(const std::string& name, int64_t lastAccess)
    {
        const std::string path = m_Shared + "/" + name;
        EXPECT_TRUE(CreateDirectoryRecursive(path));
        EXPECT_GT(WriteCacheItemInfo(path, {"data"}, lastAccess), 0);
        WriteTextFile(path + "/data", "0123456789");
        return path;
    }

    // The cache becomes ready in its own time, so this polls every millisecond, for 5000 rounds or
    // about five seconds, before failing.
    static void WaitUntilReady(Cache& cache)
    {
        for (int i = 0; i < 5000 && !cache.IsReady(); ++i)
            usleep(1000);
        ASSERT_TRUE(cache.IsReady());
    }

    FileTestFolder m_Folder;
    std::string m_Shared;
};

// Holds an exclusive flock on a file for the scope, as a writer would.
class HeldLock
{
public:
    // O_CREAT makes the lock file when it is absent, but its folder must exist. An flock belongs
    // to the open file description, so a second open of the file conflicts even within this
    // process.
    explicit HeldLock(const std::string& path) : m_Descriptor(open(path.c_str(), O_RDWR | O_CREAT, 0644))
    {
        EXPECT_GE(m_Descriptor, 0);
        EXPECT_EQ(flock(m_Descriptor, LOCK_EX), 0);
    }
    // Closing the one descriptor of this open file also releases its flock.
    ~HeldLock() { close(m_Descriptor); }

private:
    int m_Descriptor;
};
} // namespace

TEST_F(CacheTest, ItemFolderNameIsSha1OfTheAddressAndHash)
{
    Hash128 hash;
    // Multiples of 17 repeat one hex digit: 1 * 17 is 0x11 and 15 * 17 is 0xff, which gives
    // hashText below.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(i * 17);
    const std::string hashText = "00112233445566778899aabbccddeeff";
    struct Case
    {
        const char* url;
        bool withHash;
        std::string hashedText;
    };
    // The query is cut off before hashing, and the hash text, when there is one, is appended to
    // what remains. A default Hash128 counts as no hash and adds nothing.
    const Case cases[] = {
        {"http://cdn.example/bundles/cards.bundle", false, "http://cdn.example/bundles/cards.bundle"},
        {"http://cdn.example/bundles/cards.bundle?v=7&x=1", false, "http://cdn.example/bundles/cards.bundle"},
        {"http://cdn.example/bundles/cards.bundle?v=7", true, "http://cdn.example/bundles/cards.bundle" + hashText},
        {"cards", true, "cards" + hashText},
    };
    for (const Case& c : cases)
    {
        const std::string name = Cache::ItemFolderName(c.url, c.withHash ? hash : Hash128());
        EXPECT_EQ(name, SystemSha1(c.hashedText)) << c.url;
        EXPECT_EQ(name.size(), 40u);
    }
    // Same last component on two hosts: two items.
    EXPECT_NE(Cache::ItemFolderName("http://a.example/x/cards.bin", Hash128()),
              Cache::ItemFolderName("http://b.example/y/cards.bin", Hash128()));
}

TEST_F(CacheTest, ItemsPastTheExpirationPeriodAreDeletedAtStart)
{
    // The ages lie one day on either side of 150 days. The folders must exist before the manager
    // is first asked for, since the expired one is removed at start.
    const int64_t now = CurrentUnixTime();
    const std::string expired = MakeItem("old", now - 151 * kDay);
    const std::string kept = MakeItem("recent", now - 149 * kDay);
    // The "@3" suffix of the folder name is read back as version 3; a name without a suffix has
    // version 0.
    const std::string newest = MakeItem("new@3", now - kDay);

    Cache* cache = GetCachingManager()->GetCurrentCache();
    ASSERT_NE(cache, nullptr);
    WaitUntilReady(*cache);

    EXPECT_FALSE(IsDirectoryAtPath(expired));
    EXPECT_TRUE(IsDirectoryAtPath(kept));
    const std::vector<CacheItem> items = cache->GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, kept);
    EXPECT_EQ(items[0].version, 0);
    EXPECT_EQ(items[1].path, newest);
    EXPECT_EQ(items[1].version, 3);
    // The used bytes cover the whole folder, __info included, not just the ten bytes of data.
    EXPECT_EQ(cache->GetUsedBytes(), DirectorySize(kept) + DirectorySize(newest));

    // The cache's own file names the oldest item's time.
    int64_t expiration = 0;
    int64_t leastRecent = 0;
    ASSERT_TRUE(ReadCacheInfo(m_Shared, &expiration, &leastRecent));
    EXPECT_EQ(leastRecent, now - 149 * kDay);
    EXPECT_GE(expiration, now + Cache::kExpirationPeriod);
}

TEST_F(CacheTest, FreeSpaceDeletesTheOldestUnlockedItems)
{
    struct Case
    {
        int64_t wanted;
        bool answer;
        bool secondKept;
        bool thirdKept;
    };
    // Three items of 4 MB fill the 12 MB limit, and the first is locked. Wanting 4 deletes the
    // second: 8 + 4 fits. Wanting 8 deletes the third too: 4 + 8 fits. Wanting 10 still fails at 4
    // + 10 = 14, yet both unlocked items are gone by then.
    const Case cases[] = {
        {4 * kMB, true, false, true},
        {8 * kMB, true, false, false},
        {10 * kMB, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wanted);
        const int64_t now = CurrentUnixTime();
        const std::string first = MakeItem("first", now - 3 * kDay);
        const std::string second = MakeItem("second", now - 2 * kDay);
        const std::string third = MakeItem("third", now - kDay);
        Cache cache;
        cache.Open("Shared", false);
        cache.SetMaximumBytes(12 * kMB);
        // Inserted out of order: the index keeps them by last use.
        cache.IndexItemFolder(third, 4 * kMB);
        // The sizes are taken as given, so a folder of a few bytes can count as 4 MB.
        cache.IndexItemFolder(first, 4 * kMB);
        cache.IndexItemFolder(second, 4 * kMB);
        {
            // A lock on the data file inside the folder is enough to keep the oldest item from
            // being deleted.
            HeldLock lock(first + "/data");
            EXPECT_EQ(cache.FreeSpace(c.wanted), c.answer);
        }
        EXPECT_TRUE(IsDirectoryAtPath(first));
        EXPECT_EQ(IsDirectoryAtPath(second), c.secondKept);
        EXPECT_EQ(IsDirectoryAtPath(third), c.thirdKept);
        // The flags add as 0 or 1: in the first case 4 MB * (1 + 0 + 1) is 8 MB.
        EXPECT_EQ(cache.GetUsedBytes(), 4 * kMB * (1 + c.secondKept + c.thirdKept));
        EXPECT_EQ(cache.GetItems().size(), static_cast<size_t>(1 + c.secondKept + c.thirdKept));
        // Survivors of this case must not carry over into the next.
        DeletePathRecursive(m_Shared);
    }
}

TEST_F(CacheTest, FreeSpaceWithRoomDeletesNothing)
{
    const std::string item = MakeItem("item", CurrentUnixTime());
    Cache cache;
    cache.Open("Shared", false);
    cache.SetMaximumBytes(10 * kMB);
    cache.IndexItemFolder(item, 4 * kMB);
    // 4 MB used plus 6 MB wanted is exactly the 10 MB limit, which still counts as room.
    EXPECT_TRUE(cache.FreeSpace(6 * kMB));
    EXPECT_TRUE(IsDirectoryAtPath(item));
}

TEST_F(CacheTest, TouchMovesAnItemToItsNewTime)
{
    const int64_t now = CurrentUnixTime();
    const std::string a = MakeItem("a", now - 2 * kDay);
    const std::string b = MakeItem("b", now - kDay);
    Cache cache;
    cache.Open("Shared", false);
    cache.IndexItemFolder(a, 1);
    cache.IndexItemFolder(b, 1);
    cache.Touch(a, now);
    // Touching a path that was never indexed must not add an item, hence the count of two below.
    cache.Touch(m_Shared + "/missing", 50);
    const std::vector<CacheItem> items = cache.GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, b);
    EXPECT_EQ(items[1].path, a);
    EXPECT_EQ(items[1].lastAccess, now);
}

TEST_F(CacheTest, LeftoverTemporaryFoldersGoUnlessHeld)
{
    const std::string temp = m_Folder.Path() + "/OlvexCache/Temp";
    ASSERT_TRUE(CreateDirectoryRecursive(temp + "/held"));
    ASSERT_TRUE(CreateDirectoryRecursive(temp + "/unlocked"));
    ASSERT_TRUE(CreateDirectoryRecursive(temp + "/nolock"));
    WriteTextFile(temp + "/unlocked/__lock", "");
    WriteTextFile(temp + "/nolock/part", "x");
    HeldLock lock(temp + "/held/__lock");

    // Asking for the manager triggers the cleanup, so the lock has to be held before this call. A
    // lock file that nobody holds protects its folder no more than a missing one.
    GetCachingManager();

    EXPECT_TRUE(IsDirectoryAtPath(temp + "/held"));
    EXPECT_FALSE(IsDirectoryAtPath(temp + "/unlocked"));
    EXPECT_FALSE(IsDirectoryAtPath(temp + "/nolock"));
}

TEST_F(CacheTest, TemporaryFolderAndMoveIntoCache)
{
    const std::string temp = GetTemporaryCacheFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(IsDirectoryAtPath(temp));
    // The last 32 characters are the folder's own name; what precedes them is the shared parent.
    EXPECT_EQ(temp.substr(0, temp.size() - 32), m_Folder.Path() + "/OlvexCache/Temp/");
    EXPECT_NE(GetTemporaryCacheFolder(), temp);
    EXPECT_GT(WriteCacheItemInfoNow(temp, {}), 0);
    ASSERT_TRUE(CreateDirectoryRecursive(m_Shared));
    EXPECT_TRUE(MoveIntoCache(temp, m_Shared + "/item"));
    int64_t time = 0;
    EXPECT_TRUE(ReadCacheItemInfo(m_Shared + "/item", &time, nullptr));
    EXPECT_LE(CurrentUnixTime() - time, 5);
    // The first move took the folder away, so there is no source left for a second.
    EXPECT_FALSE(MoveIntoCache(temp, m_Shared + "/other"));
}

TEST_F(CacheTest, PathsNeedTheLibraryDirectory)
{
    EXPECT_EQ(GetCachingRoot(), m_Folder.Path() + "/OlvexCache");
    EXPECT_EQ(GetCachingPath("", false), GetCachingRoot());
    // With true as the second argument the folder is created as well, which the next line checks.
    EXPECT_EQ(GetCachingPath("Shared", true), m_Shared);
    EXPECT_TRUE(IsDirectoryAtPath(m_Shared));
    SetCachingLibraryDirectory(std::string());
    EXPECT_EQ(GetCachingRoot(), "");
    EXPECT_EQ(GetTemporaryCacheFolder(), "");
}

TEST_F(CacheTest, ItemInformationRoundTripsPast2038)
{
    const std::string folder = m_Folder.Path();
    // The value is above 2147483647, the largest signed 32-bit number, so a time narrowed to 32
    // bits would not survive the trip.
    const int64_t time = 4102444800; // 2100-01-01
    const std::vector<std::string> files = {"a.bin", "b.bin"};
    const int64_t written = WriteCacheItemInfo(folder, files, time);
    // The return value is the number of bytes written: 3 + 11 + 2 + 6 + 6 = 28 here.
    EXPECT_EQ(written, static_cast<int64_t>(std::string("-1\n4102444800\n2\na.bin\nb.bin\n").size()));
    EXPECT_EQ(FileTestFolder::Contents(folder + "/__info"), "-1\n4102444800\n2\na.bin\nb.bin\n");
    int64_t readTime = 0;
    std::vector<std::string> readFiles;
    ASSERT_TRUE(ReadCacheItemInfo(folder, &readTime, &readFiles));
    EXPECT_EQ(readTime, time);
    EXPECT_EQ(readFiles, files);
}

TEST_F(CacheTest, DamagedItemInformationReadsAsMissing)
{
    struct Case
    {
        const char* text;
        bool withFiles;
        bool read;
    };
    // The lines are a leading -1, the time, the number of files and then their names. The count
    // and names matter only when the caller asks for the list.
    const Case cases[] = {
        {"-1\n100\n1\na\n", true, true},
        {"-1\n\n100\n\n2\na\n\nb\n", true, true}, // empty lines are skipped
        {"-1\n100\n3\na\nb\n", true, false},      // fewer names than counted
        {"-1\n100\n99999999999\na\n", true, false},
        {"-1\n100\n-2\n", true, false},
        {"-1\n100\n", true, false},
        {"-1\n100\n", false, true}, // the time alone is enough without a file list
        {"1\n100\n0\n", false, false}, // not an item file
        {"-1\n", false, false},
        {"", false, false},
        {"-1\nsoon\n0\n", false, false},
    };
    for (const Case& c : cases)
    {
        WriteTextFile(m_Folder / "__info", c.text);
        // A value that no case contains, to show that a refused file leaves the caller's time
        // untouched.
        int64_t time = -5;
        std::vector<std::string> files;
        EXPECT_EQ(ReadCacheItemInfo(m_Folder.Path(), &time, c.withFiles ? &files : nullptr), c.read) << c.text;
        if (!c.read)
        {
            EXPECT_EQ(time, -5) << c.text;
        }
    }
    EXPECT_FALSE(ReadCacheItemInfo(m_Folder / "absent", nullptr, nullptr));
}

TEST_F(CacheTest, CacheInformationFile)
{
    struct Case
    {
        const char* text;
        bool read;
        int64_t expiration;
        int64_t leastRecent;
    };
    // Unlike an item's file, a refused text here has already stored its expiration. The first line
    // alone is accepted and leaves leastRecent at its initial -1, while a count of 0, or a count
    // with no time after it, is refused. 18446744073709551615 is 2^64 - 1 and arrives as -1 in the
    // signed result.
    const Case cases[] = {
        {"500\n1\n42\n", true, 500, 42},
        {"500\n", true, 500, -1},
        {"500\n0\n42\n", false, 500, -1},
        {"500\n1\n", false, 500, -1},
        {"18446744073709551615\n2\n7\n", true, -1, 7},
    };
    for (const Case& c : cases)
    {
        WriteTextFile(m_Folder / "__info", c.text);
        int64_t expiration = 0;
        int64_t leastRecent = -1;
        EXPECT_EQ(ReadCacheInfo(m_Folder.Path(), &expiration, &leastRecent), c.read) << c.text;
        EXPECT_EQ(expiration, c.expiration) << c.text;
        EXPECT_EQ(leastRecent, c.leastRecent) << c.text;
    }
}

TEST_F(CacheTest, DirectorySizeSumsNestedFiles)
{
    WriteTextFile(m_Folder / "a", "12345");
    ASSERT_TRUE(CreateDirectoryRecursive(m_Folder / "sub/deeper"));
    WriteTextFile(m_Folder / "sub/b", "123");
    WriteTextFile(m_Folder / "sub/deeper/c", "1234567");
    // 5 + 3 + 7 bytes; the folders themselves add nothing.
    EXPECT_EQ(DirectorySize(m_Folder.Path()), 15);
    // A path that names a file rather than a folder counts as 0.
    EXPECT_EQ(DirectorySize(m_Folder / "a"), 0);
}
