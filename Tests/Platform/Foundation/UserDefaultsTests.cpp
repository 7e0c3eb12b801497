/*
 * Exercises a key-value store that holds its values in memory and moves them to and from one file
 * with Synchronize and Load. Most tests save with one store and read with a second one on the same
 * path, so the compared values really came from disk. The damage tests alter a sample file or
 * build one byte by byte, then check both the refusal and the logged reason. Each test makes its
 * FileTestFolder first, since that also makes the file-system registry a save needs.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Services/Utility/Hashes.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <thread>

namespace
{
// Lists a folder without "." and "..". The names are sorted because readdir promises no order and
// the callers compare whole lists to prove that no stray file is left. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Writes a store with a few values of every kind and answers its bytes.
std::string WriteSampleStore(const std::string& path)
{
    UserDefaults store(path);
    store.SetInteger("level", 7, 'i');
    store.SetFloat("volume", 0.25f);
    store.SetString("name", "Ann");
    EXPECT_TRUE(store.Synchronize());
    return FileTestFolder::Contents(path);
}
} // namespace

TEST(UserDefaults, EveryKindSurvivesAReloadFromDisk)
{
    FileTestFolder folder;
    const std::string path = folder / "Defaults";
    struct Case
    {
        const char* key;
        // Each case brings its own setter, since the value types differ; its key must match the
        // one above, which is used for the lookup.
        std::function<void(UserDefaults&)> set;
        DefaultsValue expected;
    };
    // Whole values are compared, so the type letter must survive as well as the number: a bool and
    // a 32-bit integer are both of kind Integer and differ by 'c' and 'i'. Parts a kind does not
    // use stay zero or empty.
    DefaultsValue boolean{DefaultsKind::Integer, 'c', 1, 0.0, ""};
    DefaultsValue int32{DefaultsKind::Integer, 'i', -5, 0.0, ""};
    // Needs more than 32 bits; cut to 32 it would read back as 0. Its setter below passes no type
    // letter, so 'q' is the default.
    DefaultsValue int64{DefaultsKind::Integer, 'q', (int64_t)1 << 40, 0.0, ""};
    DefaultsValue single{DefaultsKind::Float, 'f', 0, 1.5, ""};
    // Far outside the range of a float, so a detour through single precision would lose it.
    DefaultsValue dbl{DefaultsKind::Float, 'd', 0, -2.125e300, ""};
    DefaultsValue text{DefaultsKind::String, '@', 0, 0.0, "h\xc3\xa9llo"};
    DefaultsValue empty{DefaultsKind::String, '@', 0, 0.0, ""};
    // The explicit length keeps the null byte inside; without it the string would end after "a".
    DefaultsValue data{DefaultsKind::Data, '@', 0, 0.0, std::string("a\0b\xff", 4)};
    // The last two keys are awkward on purpose: an empty one, and one with a line break that a
    // line-based format would split.
    const std::vector<Case> cases = {
        {"bool", [](UserDefaults& d) { d.SetBool("bool", true); }, boolean},
        {"int32", [](UserDefaults& d) { d.SetInteger("int32", -5, 'i'); }, int32},
        {"int64", [](UserDefaults& d) { d.SetInteger("int64", (int64_t)1 << 40); }, int64},
        {"float", [](UserDefaults& d) { d.SetFloat("float", 1.5f); }, single},
        {"double", [](UserDefaults& d) { d.SetDouble("double", -2.125e300); }, dbl},
        {"text", [](UserDefaults& d) { d.SetString("text", "h\xc3\xa9llo"); }, text},
        {"", [](UserDefaults& d) { d.SetString("", ""); }, empty},
        {"da\nta", [](UserDefaults& d) { d.SetData("da\nta", std::string("a\0b\xff", 4)); }, data},
    };
    {
        UserDefaults store(path);
        ASSERT_TRUE(store.Load());
        for (const Case& c : cases)
            c.set(store);
        ASSERT_TRUE(store.Synchronize());
    }
    UserDefaults reloaded(path);
    ASSERT_TRUE(reloaded.Load());
    // The same count shows that no key was lost, merged with another or added.
    EXPECT_EQ(reloaded.Count(), cases.size());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const std::optional<DefaultsValue> value = reloaded.Lookup(c.key);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.expected);
    }
}

TEST(UserDefaults, RemovalAndOverwriteReachTheFile)
{
    FileTestFolder folder;
    const std::string path = folder / "Defaults";
    UserDefaults store(path);
    store.SetInteger("a", 1);
    store.SetInteger("b", 2);
    // Saved once first, so the second save has to drop a key that is already in the file.
    ASSERT_TRUE(store.Synchronize());
    EXPECT_TRUE(store.Remove("a"));
    // The key is gone by now, and Remove answers whether there was something to remove.
    EXPECT_FALSE(store.Remove("a"));
    store.SetString("b", "two"); // a new kind under the same key replaces the old value
    ASSERT_TRUE(store.Synchronize());

    UserDefaults reloaded(path);
    ASSERT_TRUE(reloaded.Load());
    EXPECT_FALSE(reloaded.Lookup("a").has_value());
    ASSERT_TRUE(reloaded.Lookup("b").has_value());
    EXPECT_EQ(reloaded.Lookup("b")->kind, DefaultsKind::String);
    EXPECT_EQ(reloaded.Lookup("b")->bytes, "two");
}

TEST(UserDefaults, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilAChange)
{
    FileTestFolder folder;
    const std::string path = folder / "nested/deeper/Defaults";
    UserDefaults store(path);
    EXPECT_TRUE(store.Load());
    EXPECT_EQ(store.Count(), 0u);
    // Nothing has changed since the load, so this succeeds without making a file or its folders.
    EXPECT_TRUE(store.Synchronize());
    EXPECT_FALSE(FileTestFolder::Exists(path));
    // False is a stored value, not the absence of one, so it counts as a change.
    store.SetBool("x", false);
    EXPECT_TRUE(store.Synchronize()); // makes the missing folders
    EXPECT_TRUE(FileTestFolder::Exists(path));
}

TEST(UserDefaults, AFailedWriteLeavesTheOldFileIntactAndTheChangesPending)
{
    FileTestFolder folder;
    const std::string path = folder / "Defaults";
    const std::string before = WriteSampleStore(path);
    // Guards the comparison further down, which would prove little with an empty or tiny file.
    ASSERT_GT(before.size(), 16u);

    UserDefaults store(path);
    ASSERT_TRUE(store.Load());
    // 256 KiB, far above the 4096 bytes allowed below, so the save cannot fit.
    store.SetData("big", PatternBytes(256 * 1024));
    {
        // The file-size limit makes the write stop part-way, as a full disk would.
        LogCapture log;
        rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // leaves the write to fail with an error the store can handle.
        void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without extra rights.
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The result is kept and checked only after the limit and the signal handler are back, so
        // the test's own output is not written under the limit.
        const bool saved_ok = store.Synchronize();
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        EXPECT_FALSE(saved_ok);
        EXPECT_NE(log.All().find("Could not save the user defaults"), std::string::npos) << log.All();
    }
    EXPECT_EQ(FileTestFolder::Contents(path), before);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"Defaults"}); // no temporary left

    // The change is still pending: the next save, with room again, writes it.
    ASSERT_TRUE(store.Synchronize());
    UserDefaults reloaded(path);
    ASSERT_TRUE(reloaded.Load());
    ASSERT_TRUE(reloaded.Lookup("big").has_value());
    EXPECT_EQ(reloaded.Lookup("big")->bytes, PatternBytes(256 * 1024));
    // A value from the first file is still there, so the late save wrote the whole store and not
    // just the pending change.
    EXPECT_EQ(reloaded.Lookup("level")->integer, 7);
}

TEST(UserDefaults, ASaveThatCannotReplaceTheTargetFails)
{
    FileTestFolder folder;
    const std::string path = folder / "Defaults";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0); // a folder where the file should go
    UserDefaults store(path);
    store.SetInteger("a", 1);
    LogCapture log;
    EXPECT_FALSE(store.Synchronize());
    // The folder is still the only entry, so the failed save left no temporary file beside it.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"Defaults"});
}

TEST(UserDefaults, DamagedFilesAreRefusedAndTheValuesInMemoryKept)
{
    FileTestFolder folder;
    const std::string path = folder / "Defaults";
    const std::string good = WriteSampleStore(path);
    std::string flipped = good;
    // Byte 20 lies past the 8 magic bytes and the 4 count bytes, inside the first record. The
    // header stays valid and only the checksum can tell.
    flipped[20] ^= 0x40;
    std::string badMagic = good;
    badMagic[0] = 'X';
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // The checksum is the last 4 bytes. Cutting 9 takes it and 5 bytes of the records; cutting 4
    // takes just the checksum. Either way the bytes now at the end do not match what stands before
    // them. With the magic alone there is not even a count to read.
    const std::vector<Case> cases = {
        {"empty", "", "not a defaults file"},
        {"magic only", good.substr(0, 8), "ends early"},
        {"cut in a record", good.substr(0, good.size() - 9), "checksum"},
        {"missing checksum", good.substr(0, good.size() - 4), "checksum"},
        {"byte flipped", flipped, "checksum"},
        {"wrong magic", badMagic, "not a defaults file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.Write("Defaults", c.bytes);
        UserDefaults store(path);
        // Set before the load, so that a refused file can be seen to leave memory alone. The count
        // of 1 below shows that none of the file's values slipped in.
        store.SetInteger("kept", 3);
        LogCapture log;
        EXPECT_FALSE(store.Load());
        EXPECT_NE(log.All().find(c.why), std::string::npos) << log.All();
        ASSERT_TRUE(store.Lookup("kept").has_value());
        EXPECT_EQ(store.Count(), 1u);
    }
}

TEST(UserDefaults, RecordsThatLieAboutTheirSizeAreRefused)
{
    // Hand-built files with a correct checksum, so only the record checks can catch them.
    auto build = [](const std::string& body, uint32_t count) {
        // The layout is 8 magic bytes, the record count, the records and a CRC-32 of everything
        // before it. Both numbers are 4 bytes with the lowest first, so a count of 1 is 01 00 00
        // 00.
        std::string out("OlvexDf1", 8);
        for (int i = 0; i < 4; ++i)
            out.push_back((char)((count >> (8 * i)) & 0xff));
        out += body;
        // Computed before its own bytes are appended, since it does not cover itself.
        const uint32_t crc = Crc32End(Crc32Update(Crc32Begin(), out.data(), out.size()));
        for (int i = 0; i < 4; ++i)
            out.push_back((char)((crc >> (8 * i)) & 0xff));
        return out;
    };
    // A key is its length in 4 bytes and then its text. The explicit 4 is needed because the
    // length contains null bytes.
    const std::string key = std::string("\x01\0\0\0", 4) + "k";
    struct Case
    {
        const char* name;
        std::string file;
        const char* why;
    };
    // A record is a kind letter, a type letter, the key, the value's length in 4 bytes and the
    // value. The offsets in the messages follow from that: with no record the data ends at 8 + 4 =
    // 12, and the 6 bytes of "s@" and a huge key length end at 18. An 'i' record that announces 4
    // bytes is refused, and with a count of 0 the 4 bytes of "junk" are left over.
    const std::vector<Case> cases = {
        {"count larger than records", build("", 1), "ends early at byte 12"},
        {"key longer than the file", build(std::string("s@\xff\xff\xff\x7f", 6), 1), "ends early at byte 18"},
        {"number of 4 bytes", build("i" + std::string("i") + key + std::string("\x04\0\0\0", 4) + "abcd", 1),
         "number of the wrong size"},
        {"unknown kind", build("z@" + key + std::string("\0\0\0\0", 4), 1), "unknown value kind"},
        {"trailing bytes", build("junk", 0), "bytes after the last record"},
    };
    FileTestFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("Defaults", c.file);
        UserDefaults store(path);
        LogCapture log;
        EXPECT_FALSE(store.Load());
        EXPECT_NE(log.All().find(c.why), std::string::npos) << log.All();
    }
    // The builder itself makes loadable files: a well-formed record goes through.
    const std::string path =
        folder.Write("Defaults", build("s@" + key + std::string("\x02\0\0\0", 4) + "hi", 1));
    UserDefaults store(path);
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.Lookup("k")->bytes, "hi");
}

TEST(UserDefaults, SavingBeforeTheFileSystemStartsFailsInsteadOfCrashing)
{
    FileTestFolder folder;
    UserDefaults store(folder / "Defaults");
    store.SetInteger("a", 1);
    // Takes away the registry that the folder above has made.
    DestroyFileSystemRegistry();
    bool saved = true;
    {
        LogCapture log;
        saved = store.Synchronize();
        EXPECT_NE(log.All().find("file system is not started"), std::string::npos) << log.All();
    }
    // Back before the remaining checks, the last of which saves the same store again: the failed
    // attempt must have left the change pending.
    CreateFileSystemRegistry();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(FileTestFolder::Exists(folder / "Defaults"));
    EXPECT_TRUE(store.Synchronize());
}

TEST(UserDefaults, WritersOnSeveralThreadsWhileSaving)
{
    FileTestFolder folder;
    const std::string path = folder / "Defaults";
    UserDefaults store(path);
    constexpr int kThreads = 4;
    constexpr int kKeys = 100;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&store, t] {
            // Each thread has its own key prefix, so no write replaces another and the final count
            // must be 4 * 100 = 400.
            for (int i = 0; i < kKeys; ++i)
                store.SetInteger("k" + std::to_string(t) + "_" + std::to_string(i), t * 1000 + i);
        });
    // These saves run while the writers may still be adding keys, so the file may hold any part of
    // them at this point.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(store.Synchronize());
    for (std::thread& w : writers)
        w.join();
    // After the joins no writer is left, and this save picks up whatever the ten before it missed.
    ASSERT_TRUE(store.Synchronize());

    UserDefaults reloaded(path);
    ASSERT_TRUE(reloaded.Load());
    ASSERT_EQ(reloaded.Count(), (size_t)(kThreads * kKeys));
    // The last key of the last thread: 3 * 1000 + 99.
    EXPECT_EQ(reloaded.Lookup("k3_99")->integer, 3099);
}

// A damaged store is never saved over: it goes aside as one copy, "<file>.damaged", the newest
// damaged file replacing an older copy; while it cannot go aside nothing is written over it.
TEST(UserDefaults, ADamagedFileIsKeptAsideBeforeAnythingIsSavedOverIt)
{
    FileTestFolder folder;
    const std::string path = folder / "Defaults";
    const std::string good = WriteSampleStore(path);
    const struct
    {
        const char* name;
        std::string bytes;
    } damaged[] = {{"cut short", good.substr(0, good.size() - 9)}, {"garbage", "not a store at all"}};
    // The second round starts with the first round's copy still in the folder, so it also shows
    // that a newer damaged file replaces an older copy.
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.name);
        folder.Write("Defaults", d.bytes);
        UserDefaults store(path);
        LogCapture log;
        EXPECT_FALSE(store.Load());
        // One line has to carry both the refusal and the place of the copy.
        ASSERT_EQ(log.Lines().size(), 1u) << log.All();
        EXPECT_NE(log.All().find("kept as " + path + ".damaged"), std::string::npos) << log.All();
        store.SetInteger("fresh", 1);
        ASSERT_TRUE(store.Synchronize());
        EXPECT_EQ(FileTestFolder::Contents(path + ".damaged"), d.bytes) << "the one copy is the newest damaged file";
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"Defaults", "Defaults.damaged"}));
        UserDefaults reloaded(path);
        ASSERT_TRUE(reloaded.Load());
        EXPECT_EQ(reloaded.Lookup("fresh")->integer, 1);
    }

    // Where the copy cannot go (a folder of that name stands there), the damaged file stays as it is.
    ASSERT_EQ(unlink((path + ".damaged").c_str()), 0);
    ASSERT_EQ(mkdir((path + ".damaged").c_str(), 0700), 0);
    // With something inside, the folder cannot simply be removed to make room either.
    folder.Write("Defaults.damaged/inside", "x");
    folder.Write("Defaults", "damaged again");
    UserDefaults store(path);
    LogCapture log;
    EXPECT_FALSE(store.Load());
    store.SetInteger("fresh", 2);
    // Saving now would destroy the only copy of the damaged data, so the store refuses and the
    // file keeps its bytes.
    EXPECT_FALSE(store.Synchronize());
    EXPECT_EQ(FileTestFolder::Contents(path), "damaged again");
    EXPECT_NE(log.All().find("could not be kept as"), std::string::npos) << log.All();
}
