/*
 * Mounts an asset catalog handler in the shared file system registry and drives it through the
 * ordinary file calls, so that a path starting with "res:" has to reach the handler and then a
 * file on disk. The fixture builds the folder and mounts before each test body, then unmounts
 * while the handler still exists, because the registry is given only its address. The last test
 * points its own handler at a folder that was never created, so it mounts and unmounts by itself.
 */
#include "Classes/Olvex/System/AssetCatalogFileSystem.h"
#include "Services/Files/FileAccessor.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// A catalog folder mounted under "res:" for one test.
class AssetCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, mkdir((folder / "catalog").c_str(), 0755));
        ASSERT_EQ(0, mkdir((folder / "catalog/group").c_str(), 0755));
        folder.Write("catalog/x", "0123456789");
        folder.Write("catalog/group/y", "inner");
        // Lies beside the catalog, so "res:../outside" would reach a real file if the dots were
        // followed; a refusal cannot be mistaken for a missing file.
        folder.Write("outside", "secret");
        FileSystemRegistryInstance().Mount(&handler);
    }
    void TearDown() override { FileSystemRegistryInstance().Unmount(&handler); }

    // Must stay declared before the handler, whose initializer builds its path from it.
    FileTestFolder folder;
    AssetCatalogFileSystemHandler handler{"res:", folder / "catalog"};
};
} // namespace

TEST_F(AssetCatalogTest, RootFollowedByAnyNumberOfSlashesNamesTheSameAsset)
{
    for (const char* path : {"res:x", "res:/x", "res://x"})
    {
        FilePathEntry entry(path);
        EXPECT_STREQ("AssetCatalog", entry.GetFileSystemHandler()->Name()) << path;
        EXPECT_EQ("x", handler.AssetName(path)) << path;
        EXPECT_TRUE(entry.Exists()) << path;
        EXPECT_EQ(10u, entry.Size()) << path;
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
        EXPECT_EQ("0123456789", text) << path;
    }
    std::string inner;
    EXPECT_TRUE(ReadStringFromFile(&inner, "res:group/y"));
    EXPECT_EQ("inner", inner);
    EXPECT_TRUE(IsAbsolutePathName("res:x"));
    EXPECT_EQ("res:x", ResolveVirtualPath("res:x"));
    EXPECT_EQ("res:/x", handler.ToAbsolutePath("x"));
}

TEST_F(AssetCatalogTest, ReadsAndSeeksWithinTheAsset)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("res:/x", kFileRead, 0));
    char buffer[16];
    uint64_t got = 0;
    // Asks for 16 bytes from offset 7 of a 10-byte asset: the short read succeeds with 3 and moves
    // the position to 7 + 3 = 10. The next read starts at the end and also succeeds, with 0 bytes.
    EXPECT_TRUE(file.ReadAt(7, 16, buffer, &got));
    EXPECT_EQ("789", std::string(buffer, got));
    EXPECT_EQ(10u, file.Position());
    EXPECT_TRUE(file.Read(4, buffer, &got));
    EXPECT_EQ(0u, got);

    // The cases share one open file, so their order matters: 2, then 2 + 3 = 5, then 10 - 4 = 6,
    // since an offset from the end counts backwards. A refused seek leaves the position at 6,
    // where the final read finds "67".
    struct Case
    {
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;
    } cases[] = {
        {2, kFileSeekBegin, true, 2},
        {3, kFileSeekCurrent, true, 5},
        {4, kFileSeekEnd, true, 6},
        {11, kFileSeekBegin, false, 6},
        {11, kFileSeekEnd, false, 6},
        {1, 0, false, 6},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ok, file.Seek(c.offset, c.origin)) << c.offset << "/" << c.origin;
        EXPECT_EQ(c.position, file.Position()) << c.offset << "/" << c.origin;
    }
    EXPECT_TRUE(file.Read(2, buffer, &got));
    EXPECT_EQ("67", std::string(buffer, got));
    EXPECT_TRUE(file.Close());
}

TEST_F(AssetCatalogTest, EverythingButReadingIsRefused)
{
    FileAccessor writer;
    EXPECT_FALSE(writer.Open("res:x", kFileWrite, 0));
    EXPECT_FALSE(writer.Open("res:x", kFileReadWrite, 0));
    EXPECT_FALSE(writer.Open("res:missing", kFileRead, 0));
    EXPECT_FALSE(writer.Open("res:group", kFileRead, 0));

    FileAccessor reader;
    ASSERT_TRUE(reader.Open("res:x", kFileRead, 0));
    uint64_t written = 0;
    EXPECT_FALSE(reader.Write(1, "a", &written));
    EXPECT_FALSE(reader.WriteAt(0, 1, "a", &written));

    FilePathEntry entry("res:x");
    FileSystemHandler* fs = entry.GetFileSystemHandler();
    FilePathEntry other("res:z");
    EXPECT_FALSE(fs->IsDirectory(entry));
    EXPECT_FALSE(entry.CreateDirectory());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(fs->Move(entry, other));
    EXPECT_FALSE(fs->Truncate(entry, 0));
    FileEnumerationList items;
    EXPECT_FALSE(FileSystemRegistryInstance().Enumerate("res:", &items, true, 0));
    EXPECT_TRUE(items.empty());
    // Looked up by its disk path, not through "res:", to show that the refused calls left the
    // bytes alone.
    EXPECT_EQ("0123456789", FileTestFolder::Contents(folder / "catalog/x"));
    EXPECT_FALSE(fs->Close(other));
}

TEST_F(AssetCatalogTest, NamesCannotLeaveTheCatalog)
{
    for (const char* path : {"res:../outside", "res:group/../../outside", "res:..", "res:"})
    {
        FilePathEntry entry(path);
        EXPECT_FALSE(entry.Exists()) << path;
        EXPECT_EQ(0u, entry.Size()) << path;
        FileAccessor file;
        EXPECT_FALSE(file.Open(path, kFileRead, 0)) << path;
    }
    // Dots inside a name are only a name.
    folder.Write("catalog/a..b", "dots");
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, "res:a..b"));
    EXPECT_EQ("dots", text);
}

TEST(AssetCatalogWithoutFolderTest, OpenExplainsAndFails)
{
    FileTestFolder folder;
    AssetCatalogFileSystemHandler handler("res:", folder / "no-catalog");
    FileSystemRegistryInstance().Mount(&handler);
    LogCapture log;
    FileAccessor file;
    EXPECT_FALSE(file.Open("res://x", kFileRead, 0));
    FilePathEntry entry("res:x");
    EXPECT_FALSE(entry.Exists());
    FileSystemRegistryInstance().Unmount(&handler);
    EXPECT_NE(std::string::npos, log.All().find("Asset catalog file system is since iOS9 (path: \"x\")"));
}
