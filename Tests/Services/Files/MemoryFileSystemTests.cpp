#include "Services/Files/FileAccessor.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Services/Memory/MemoryRouter.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// The registry's "mem:/" file system, held for one test.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        fs = FileSystemRegistryInstance().AcquireMemoryFileSystem();
    }
    void TearDown() override
    {
        for (const char* path : {"mem:/a.bin", "mem:/x", "mem:/d", "mem:/d.txt", "mem:/b", "mem:/dir"})
        {
            FilePathEntry entry(path);
            fs->Delete(entry, true);
        }
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
    }

    std::string ReadAll(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFileRead, 0))
            return "<refused>";
        std::string bytes(file.Size(), '\0');
        uint64_t got = 0;
        file.Read(bytes.size(), bytes.data(), &got);
        bytes.resize(got);
        return bytes;
    }

    MemoryFileSystem* fs = nullptr;
};

std::vector<std::string> Paths(const FileEnumerationList& items)
{
    std::vector<std::string> paths;
    for (const FileEnumerationItem& item : items)
        paths.push_back(item.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}
} // namespace

TEST_F(MemoryFileSystemTest, ThreeBlockFileReadsSeeksAndShrinks)
{
    const std::string bytes = PatternBytes(20000);
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/a.bin", kFileWrite, 0));
    uint64_t written = 0;
    ASSERT_TRUE(writer.Write(bytes.size(), bytes.data(), &written));
    EXPECT_EQ(20000u, written);
    EXPECT_EQ(20000u, writer.Size());
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(20000u, GetFileLength("mem:/a.bin"));

    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/a.bin", kFileRead, 0));
    char buffer[100];
    uint64_t got = 0;
    EXPECT_TRUE(reader.ReadAt(19950, 100, buffer, &got));
    EXPECT_EQ(50u, got);
    EXPECT_EQ(0, memcmp(buffer, bytes.data() + 19950, 50));
    EXPECT_TRUE(reader.ReadAt(20000, 10, buffer, &got));
    EXPECT_EQ(0u, got);

    struct Case
    {
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;
    } seeks[] = {
        {10, kFileSeekEnd, true, 19990},
        {-90, kFileSeekCurrent, true, 19900},
        {5, kFileSeekBegin, true, 5},
        {20001, kFileSeekBegin, false, 5},
        {20001, kFileSeekEnd, false, 5},
        {1, 9, false, 5},
    };
    for (const Case& c : seeks)
    {
        EXPECT_EQ(c.ok, reader.Seek(c.offset, c.origin)) << c.offset << "/" << c.origin;
        EXPECT_EQ(c.position, reader.Position()) << c.offset << "/" << c.origin;
    }
    reader.Close();

    // Label accounting exists in the router's direct mode (the sanitizer build).
    const MemoryRouter* router = GetMemoryRouter();
    const bool counted = router->Mode() == MemoryRouterMode::Direct;
    MultiBlocksMemoryFileData data(8192);
    const size_t fileBytesBefore = router->LabelUsedBytes(kMemFile);
    EXPECT_EQ(20000u, data.Write(0, bytes.size(), bytes.data()));
    EXPECT_EQ(3u, data.AllocatedBlockCount());
    if (counted)
    {
        EXPECT_GE(router->LabelUsedBytes(kMemFile), fileBytesBefore + 3 * 8192);
    }
    data.SetLength(100);
    EXPECT_EQ(1u, data.AllocatedBlockCount());
    if (counted)
    {
        EXPECT_LT(router->LabelUsedBytes(kMemFile), fileBytesBefore + 2 * 8192);
    }
    EXPECT_EQ(100u, data.Length());
    std::string kept(200, 'z');
    EXPECT_EQ(100u, data.Read(0, 200, kept.data()));
    EXPECT_EQ(bytes.substr(0, 100), kept.substr(0, 100));

    // Block 1 is never written: it reads as zeros.
    const char tail[4] = {1, 2, 3, 4};
    EXPECT_EQ(4u, data.Write(20000, 4, tail));
    std::string gap(8192, 'z');
    EXPECT_EQ(8192u, data.Read(8192, 8192, gap.data()));
    EXPECT_EQ(std::string(8192, '\0'), gap);
    EXPECT_EQ(2u, data.AllocatedBlockCount());
}

TEST_F(MemoryFileSystemTest, WritersExcludeEachOtherAndReaders)
{
    FilePathEntry missing("mem:/x");
    FileAccessor none;
    EXPECT_FALSE(none.Open(missing, kFileRead, 0));
    EXPECT_EQ(kFileErrorOther, none.Entry().GetLastError());

    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/a.bin", kFileWrite, 0));
    EXPECT_TRUE(IsFileLocked("mem:/a.bin"));
    FileAccessor second;
    EXPECT_FALSE(second.Open("mem:/a.bin", kFileReadWrite, 0));
    EXPECT_EQ(kFileErrorOther, second.Entry().GetLastError());
    FileAccessor reader;
    EXPECT_FALSE(reader.Open("mem:/a.bin", kFileRead, 0));
    uint64_t written = 0;
    writer.Write(3, "abc", &written);
    writer.Close();
    EXPECT_FALSE(IsFileLocked("mem:/a.bin"));

    ASSERT_TRUE(reader.Open("mem:/a.bin", kFileRead, 0));
    FileAccessor otherReader;
    EXPECT_TRUE(otherReader.Open("mem:/A.BIN", kFileRead, 0));
    // A writer may join readers; appending continues at the end.
    FileAccessor appender;
    ASSERT_TRUE(appender.Open("mem:a.bin", kFileAppend, 0));
    appender.Write(2, "de", &written);
    uint64_t got = 0;
    EXPECT_FALSE(appender.Read(1, &got, &got));
    appender.Close();
    reader.Close();
    otherReader.Close();
    EXPECT_EQ("abcde", ReadAll("mem:/a.bin"));

    // Truncating open.
    FileAccessor truncating;
    ASSERT_TRUE(truncating.Open("mem:/a.bin", kFileWrite, 0));
    EXPECT_EQ(0u, truncating.Size());
    truncating.Close();
    EXPECT_EQ("", ReadAll("mem:/a.bin"));
}

TEST_F(MemoryFileSystemTest, DeleteRemovesExactlyTheSubtree)
{
    FilePathEntry dir("mem:/d");
    FilePathEntry inner("mem:/d/x");
    FilePathEntry sibling("mem:/d.txt");
    ASSERT_TRUE(dir.CreateDirectory());
    EXPECT_FALSE(dir.CreateDirectory());
    ASSERT_TRUE(fs->CreateEmptyFile(inner));
    ASSERT_TRUE(fs->CreateEmptyFile(sibling));

    EXPECT_FALSE(dir.Delete(false));
    EXPECT_TRUE(inner.Exists());
    EXPECT_TRUE(dir.Delete(true));
    EXPECT_FALSE(dir.Exists());
    EXPECT_FALSE(inner.Exists());
    EXPECT_TRUE(sibling.Exists());

    FilePathEntry root("mem:/");
    EXPECT_FALSE(root.Delete(true));
    EXPECT_TRUE(root.IsDirectory());
    EXPECT_FALSE(dir.Delete(true));
}

TEST_F(MemoryFileSystemTest, EnumerateListsOneLevelOrTheWholeTree)
{
    FilePathEntry dir("mem:/dir");
    ASSERT_TRUE(dir.CreateDirectory());
    for (const char* path : {"mem:/dir/a", "mem:/dir/sub", "mem:/dir/.h"})
    {
        FilePathEntry entry(path);
        ASSERT_TRUE(std::string(path) == "mem:/dir/sub" ? entry.CreateDirectory() : fs->CreateEmptyFile(entry));
    }
    FilePathEntry deep("mem:/dir/sub/b");
    ASSERT_TRUE(fs->CreateEmptyFile(deep));

    struct Case
    {
        bool recursive;
        int flags;
        std::vector<std::string> paths;
    } cases[] = {
        {false, 0, {"mem:/dir/.h", "mem:/dir/a", "mem:/dir/sub"}},
        {true, 0, {"mem:/dir/.h", "mem:/dir/a", "mem:/dir/sub", "mem:/dir/sub/b"}},
        {true, kExcludeFiles, {"mem:/dir/sub"}},
        {true, kExcludeDirectories, {"mem:/dir/.h", "mem:/dir/a", "mem:/dir/sub/b"}},
        {false, kExcludeDotNames, {"mem:/dir/a", "mem:/dir/sub"}},
        // Hidden-item flags never apply to memory files.
        {false, kExcludeHiddenFiles, {"mem:/dir/.h", "mem:/dir/a", "mem:/dir/sub"}},
    };
    for (const Case& c : cases)
    {
        FileEnumerationList items;
        EXPECT_TRUE(fs->Enumerate(dir, &items, c.recursive, nullptr, c.flags));
        EXPECT_EQ(c.paths, Paths(items)) << c.recursive << "/" << c.flags;
    }

    FileEnumerationList top;
    FilePathEntry root("mem:/");
    EXPECT_TRUE(fs->Enumerate(root, &top, false, nullptr, 0));
    EXPECT_EQ(std::vector<std::string>{"mem:/dir"}, Paths(top));
    FilePathEntry missing("mem:/nowhere");
    EXPECT_FALSE(fs->Enumerate(missing, &top, false, nullptr, 0));
}

TEST_F(MemoryFileSystemTest, MoveTakesTheDataAndRefusesFolders)
{
    ASSERT_TRUE(WriteBytesToFile("one", 3, "mem:/x"));
    ASSERT_TRUE(WriteBytesToFile("two", 3, "mem:/b"));
    FilePathEntry x("mem:/x");
    FilePathEntry b("mem:/b");
    EXPECT_FALSE(fs->Move(x, x));
    EXPECT_TRUE(fs->Move(x, b));
    EXPECT_FALSE(x.Exists());
    EXPECT_EQ("one", ReadAll("mem:/b"));

    FilePathEntry dir("mem:/d");
    ASSERT_TRUE(dir.CreateDirectory());
    EXPECT_FALSE(fs->Move(dir, x));
    EXPECT_FALSE(fs->Move(b, dir));
    EXPECT_EQ("one", ReadAll("mem:/b"));
}

TEST_F(MemoryFileSystemTest, BorrowedBlockIsNeverFreedNorEnlarged)
{
    // The caller's block lives in a larger buffer so that a write past its size would show.
    char buffer[8] = {'w', 'x', 'y', 'z', '-', '-', '-', '-'};
    ASSERT_TRUE(fs->AddFileFromMemory("mem:/b", buffer, 4, false));
    EXPECT_EQ("wxyz", ReadAll("mem:/b"));

    DiskFile file;
    ASSERT_TRUE(file.Open("mem:/b", kFileReadWrite, 0));
    EXPECT_FALSE(file.Write("0123456789", 10));
    EXPECT_EQ(4u, file.GetPosition());
    EXPECT_FALSE(file.WriteAt(4, "!", 1));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(std::string("0123----", 8), std::string(buffer, 8));

    // Deleting the file lets go of the block without freeing it (the sanitizer would object).
    FilePathEntry entry("mem:/b");
    EXPECT_TRUE(entry.Delete(false));
    EXPECT_EQ('0', buffer[0]);

    // An owned block is freed with the file.
    char* owned = static_cast<char*>(malloc(3));
    memcpy(owned, "own", 3);
    ASSERT_TRUE(fs->AddFileFromMemory("mem:/x", owned, 3, true));
    EXPECT_EQ("own", ReadAll("mem:/x"));
    uint64_t written = 0;
    FileAccessor grow;
    ASSERT_TRUE(grow.Open("mem:/x", kFileAppend, 0));
    EXPECT_TRUE(grow.Write(5, "ed-it", &written));
    EXPECT_EQ(5u, written);
    grow.Close();
    EXPECT_EQ("owned-it", ReadAll("mem:/x"));
}

TEST_F(MemoryFileSystemTest, DataOutlivesItsNodeWhileOpen)
{
    ASSERT_TRUE(WriteBytesToFile("kept", 4, "mem:/x"));
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/x", kFileRead, 0));
    FilePathEntry entry("mem:/x");
    EXPECT_TRUE(entry.Delete(false));
    char bytes[4];
    uint64_t got = 0;
    EXPECT_TRUE(reader.Read(4, bytes, &got));
    EXPECT_EQ("kept", std::string(bytes, got));
    EXPECT_TRUE(reader.Close());
}

TEST(MemoryFileSystemKeyTest, PathsAreCaseInsensitiveBelowTheRoot)
{
    MemoryFileSystem fs("mem:/");
    EXPECT_EQ("mem:", fs.Root());
    struct Case
    {
        const char* path;
        const char* key;
    } cases[] = {
        {"mem:/A/b/", "a/b"}, {"mem:a/B", "a/b"}, {"a/b", "a/b"}, {"/x/mem://Y", "y"}, {"mem:/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, fs.KeyOf(c.path)) << c.path;
    EXPECT_TRUE(fs.IsHandlerForPath("/x/mem:/y"));
    EXPECT_FALSE(fs.IsHandlerForPath("/x/mem/y"));
    EXPECT_TRUE(fs.IsAbsolutePath("mem:/y"));
    EXPECT_FALSE(fs.IsAbsolutePath("/x/mem:/y"));
    EXPECT_EQ("mem:/y", fs.ToAbsolutePath("y"));

    std::string parent;
    EXPECT_TRUE(fs.GetParentDirectory("mem:/z", &parent));
    EXPECT_FALSE(fs.GetParentDirectory("mem:/nope/z", &parent));
}
