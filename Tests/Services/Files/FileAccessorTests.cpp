/*
 * Exercises moving, copying and positioned file access across several handlers: the local disk, a
 * second device at /dev/shm, memory files, and small handlers that record or fail on purpose. A
 * path's prefix decides which handler serves it, so a test mounts its handler before building the
 * entries meant for it and unmounts it before it goes out of scope. The move tests cover both
 * routes, a plain rename and a copy followed by deleting the source, and what remains after a
 * failure.
 */
#include "Services/Files/FileAccessor.h"
#include "Services/Files/LocalFileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Services/Threads/Threads.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Memory files under "rec:/" that remember the size of every write.
class RecordingMemoryFileSystem : public MemoryFileSystem
{
public:
    RecordingMemoryFileSystem() : MemoryFileSystem("rec:/") {}
    bool Write(FilePathEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten) override
    {
        // Logged before the base class writes, so a write that fails is recorded too.
        writes.push_back(length);
        return MemoryFileSystem::Write(entry, length, data, bytesWritten);
    }
    std::vector<uint64_t> writes;
};

// Memory files under "bad:/" whose close always fails.
class FailingCloseFileSystem : public MemoryFileSystem
{
public:
    FailingCloseFileSystem() : MemoryFileSystem("bad:/") {}
    bool Close(FilePathEntry& entry) override
    {
        // The base close still runs, so the memory file is closed underneath and just the answer
        // is a failure.
        MemoryFileSystem::Close(entry);
        return false;
    }
};

// The local handler for one folder, whose renames always cross devices.
class CrossDeviceLocalHandler : public LocalFileSystemiPhone
{
public:
    explicit CrossDeviceLocalHandler(const std::string& folder) : m_Folder(folder) {}
    // The match is on leading text: for a folder /t/src it takes /t/src and /t/src/f, and leaves
    // /t/dst to the ordinary local handler.
    bool IsHandlerForPath(const char* path) override { return std::string(path).rfind(m_Folder, 0) == 0; }
    bool IsAbsolutePath(const char*) override { return false; }
    bool Move(FilePathEntry& source, FilePathEntry&) override
    {
        ++moves;
        // The same code that a real rename between devices leaves on the source entry.
        source.SetLastError(kFileErrorCrossDevice);
        return false;
    }
    int moves = 0;

private:
    std::string m_Folder;
};

class FileAccessorTest : public ::testing::Test
{
protected:
    void SetUp() override { memory = FileSystemRegistryInstance().AcquireMemoryFileSystem(); }
    void TearDown() override
    {
        // Runs before the release, because memory must not be used after it. A test makes at most
        // one of these paths, so the results are ignored.
        for (const char* path : {"mem:/src", "mem:/tree", "mem:/busy"})
        {
            FilePathEntry entry(path);
            memory->Delete(entry, true);
        }
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
    }

    FileTestFolder folder;
    MemoryFileSystem* memory = nullptr;
};
} // namespace

TEST_F(FileAccessorTest, MoveWithinAFolderIsARename)
{
    const std::string from = folder.Write("a", "content");
    struct stat before;
    ASSERT_EQ(0, stat(from.c_str(), &before));
    FilePathEntry source(from);
    FilePathEntry destination(folder / "b");
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, kMoveBackupDestination));
    struct stat after;
    ASSERT_EQ(0, stat((folder / "b").c_str(), &after));
    // A rename keeps the inode, while a copy made beside the source would get a new one, so equal
    // numbers show that no bytes were copied.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_FALSE(FileTestFolder::Exists(from));
}

TEST_F(FileAccessorTest, MoveBetweenFileSystemsFallsBackToCopyThenDelete)
{
    FileTestFolder shm("/dev/shm");
    ASSERT_FALSE(shm.Path().empty());
    // Longer than one 65536-byte copy chunk, so the fallback has to join more than one piece.
    const std::string bytes = PatternBytes(100000);
    const std::string from = shm.Write("big", bytes);

    // The kernel itself refuses the rename across devices.
    FilePathEntry source(from);
    FilePathEntry destination(folder / "big");
    EXPECT_FALSE(source.GetFileSystemHandler()->Move(source, destination));
    EXPECT_EQ(kFileErrorCrossDevice, source.GetLastError());

    EXPECT_TRUE(MoveFileOrDirectory(source, destination, kMoveBackupDestination));
    EXPECT_FALSE(FileTestFolder::Exists(from));
    EXPECT_EQ(bytes, FileTestFolder::Contents(folder / "big"));

    // A folder moves by copying its tree, renaming the source aside and deleting that.
    ASSERT_EQ(0, mkdir((shm / "tree").c_str(), 0755));
    ASSERT_EQ(0, mkdir((shm / "tree/sub").c_str(), 0755));
    shm.Write("tree/sub/f", "leaf");
    shm.Write("tree/g", "");
    FilePathEntry tree(shm / "tree");
    FilePathEntry treeDestination(folder / "tree");
    EXPECT_TRUE(MoveFileOrDirectory(tree, treeDestination, kMoveBackupDestination));
    EXPECT_FALSE(FileTestFolder::Exists(shm / "tree"));
    // The name the source was set aside under has to be gone as well, or the move would leave a
    // second full tree behind.
    EXPECT_FALSE(FileTestFolder::Exists(shm / "tree.tmp"));
    EXPECT_EQ("leaf", FileTestFolder::Contents(folder / "tree/sub/f"));
    EXPECT_EQ("", FileTestFolder::Contents(folder / "tree/g"));
}

TEST_F(FileAccessorTest, MoveOntoAnExistingFileKeepsNoBackup)
{
    FileTestFolder shm("/dev/shm");
    const std::string from = shm.Write("new", "new contents");
    const std::string to = folder.Write("old", "old contents");
    FilePathEntry source(from);
    FilePathEntry destination(to);
    // The backup flag guards the old file while the move runs; after success neither the .bak file
    // nor the source may remain.
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, kMoveBackupDestination));
    EXPECT_EQ("new contents", FileTestFolder::Contents(to));
    EXPECT_FALSE(FileTestFolder::Exists(to + ".bak"));
    EXPECT_FALSE(FileTestFolder::Exists(from));
}

TEST_F(FileAccessorTest, FailedCopyPutsTheOldDestinationBack)
{
    // A memory file open for writing refuses readers, so copying it fails.
    FileAccessor busy;
    // busy stays open to the end of the test, since it is the open writer that makes the copy
    // fail.
    ASSERT_TRUE(busy.Open("mem:/busy", kFileWrite, 0));
    uint64_t written = 0;
    busy.Write(4, "busy", &written);

    const std::string to = folder.Write("old", "old contents");
    FilePathEntry source("mem:/busy");
    FilePathEntry destination(to);
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, kMoveBackupDestination));
    // The code from the refused move is still on the source, even though it was the copy after it
    // that failed.
    EXPECT_EQ(kFileErrorCrossDevice, source.GetLastError());
    EXPECT_EQ("old contents", FileTestFolder::Contents(to));
    EXPECT_FALSE(FileTestFolder::Exists(to + ".bak"));
    EXPECT_EQ("", log.All());
    EXPECT_TRUE(FilePathEntry("mem:/busy").Exists());
}

TEST_F(FileAccessorTest, FailedRenameOfAMovedFolderDeletesTheCopy)
{
    // Claims src alone, so the copy into dst goes through the ordinary local handler and can
    // succeed.
    CrossDeviceLocalHandler crossing(folder / "src");
    FileSystemRegistryInstance().Mount(&crossing);
    ASSERT_EQ(0, mkdir((folder / "src").c_str(), 0755));
    folder.Write("src/f", "x");
    FilePathEntry source(folder / "src");
    FilePathEntry destination(folder / "dst");
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, 0));
    FileSystemRegistryInstance().Unmount(&crossing);

    // The single rename counted is the one that would set the source aside. When it is refused the
    // copy has to go, or the tree would exist twice.
    EXPECT_EQ(1, crossing.moves);
    EXPECT_FALSE(FileTestFolder::Exists(folder / "dst"));
    EXPECT_EQ("x", FileTestFolder::Contents(folder / "src/f"));
}

TEST_F(FileAccessorTest, CopyMovesLargeFilesInChunks)
{
    RecordingMemoryFileSystem recorder;
    FileSystemRegistryInstance().Mount(&recorder);
    const std::string bytes = PatternBytes(100000);
    FilePathEntry source(folder.Write("big", bytes));
    FilePathEntry destination("rec:/big");
    EXPECT_TRUE(CopyFileOrDirectory(source, destination, 0));

    FilePathEntry empty(folder.Write("empty", ""));
    FilePathEntry emptyCopy("rec:/empty");
    EXPECT_TRUE(CopyFileOrDirectory(empty, emptyCopy, 0));
    EXPECT_TRUE(emptyCopy.Exists());
    EXPECT_EQ(0u, emptyCopy.Size());

    std::string copied(100000, '\0');
    FileAccessor reader;
    // Read back while the recorder is still mounted, since rec:/ would not lead to it after
    // Unmount.
    ASSERT_TRUE(reader.Open("rec:/big", kFileRead, 0));
    uint64_t got = 0;
    reader.Read(copied.size(), copied.data(), &got);
    reader.Close();
    FileSystemRegistryInstance().Unmount(&recorder);

    // 100000 bytes go out as one full chunk of 65536 and the remaining 34464. The empty file adds
    // no entry: its copy is created without a call to Write.
    EXPECT_EQ((std::vector<uint64_t>{65536, 34464}), recorder.writes);
    EXPECT_EQ(bytes, copied);
}

TEST_F(FileAccessorTest, CopyOfATreeIntoMemoryAndBack)
{
    ASSERT_EQ(0, mkdir((folder / "tree").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / "tree/empty").c_str(), 0755));
    folder.Write("tree/a", "alpha");
    FilePathEntry tree(folder / "tree");
    FilePathEntry inMemory("mem:/tree");
    ASSERT_TRUE(CopyFileOrDirectory(tree, inMemory, 0));
    // No file would bring this folder along, so it shows that folders are copied in their own
    // right.
    EXPECT_TRUE(IsDirectoryAtPath("mem:/tree/empty"));
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, "mem:/tree/a"));
    EXPECT_EQ("alpha", text);

    // Option 1 replaces what was there.
    folder.Write("stale", "stale");
    FilePathEntry stale(folder / "stale");
    FilePathEntry again(folder / "again");
    ASSERT_EQ(0, mkdir((folder / "again").c_str(), 0755));
    folder.Write("again/old", "o");
    EXPECT_TRUE(CopyFileOrDirectory(inMemory, again, kCopyDeleteDestinationFirst));
    // The tree has no file named old; merging into the folder would have left it there.
    EXPECT_FALSE(FileTestFolder::Exists(folder / "again/old"));
    EXPECT_EQ("alpha", FileTestFolder::Contents(folder / "again/a"));

    // An entry built without a path has no source to copy.
    FilePathEntry nowhere;
    EXPECT_FALSE(CopyFileOrDirectory(nowhere, stale, 0));
}

TEST_F(FileAccessorTest, DiskFileOpensTracksPositionAndRetries)
{
    const std::string path = folder.Write("d", "0123456789");
    DiskFile file;
    // Closing a DiskFile that was never opened counts as success.
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(path.c_str(), kFileRead, 0));
    EXPECT_TRUE(file.IsOpen());
    char buffer[4];
    // ReadAt moves the position to 3 + 4 = 7, so the plain read after it finds just 3 of the 4
    // bytes it asks for before the end at 10.
    EXPECT_EQ(4u, file.ReadAt(3, buffer, 4));
    EXPECT_EQ("3456", std::string(buffer, 4));
    EXPECT_EQ(7u, file.GetPosition());
    EXPECT_EQ(3u, file.Read(buffer, 4));
    EXPECT_EQ(10u, file.GetPosition());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());

    // Without the retry flag a missing file fails on the first try.
    const std::string late = folder / "late";
    EXPECT_FALSE(file.Open(late.c_str(), kFileRead, 0));
    EXPECT_FALSE(file.IsOpen());

    // With it, a file that appears while the open is retried is opened.
    Thread creator;
    struct Job
    {
        std::string path;
        static void* Run(void* self)
        {
            // Gives the open below time to find the file missing first; its retries have to last
            // longer than this wait.
            SleepSeconds(0.3);
            FILE* created = fopen(static_cast<Job*>(self)->path.c_str(), "wb");
            fputs("late", created);
            fclose(created);
            return nullptr;
        }
    } job{late};
    creator.Start(&Job::Run, &job);
    EXPECT_TRUE(file.Open(late.c_str(), kFileRead, kDiskFileRetryOpen));
    // Joined before reading, so that the creator has closed the file and all four bytes are in it.
    creator.StopAndJoin();
    EXPECT_EQ(4u, file.Read(buffer, 4));
    EXPECT_EQ("late", std::string(buffer, 4));

    // Reopening starts again from position 0.
    ASSERT_TRUE(file.Open(path.c_str(), kFileReadWrite, 0));
    // The previous file was not closed and stood at 4, so this also shows that Open replaces a
    // file still held.
    EXPECT_EQ(0u, file.GetPosition());
    EXPECT_TRUE(file.WriteAt(8, "AB", 2));
    EXPECT_EQ(10u, file.GetPosition());
    // A read at an offset sees what was just written, and writing goes on where that read ended.
    EXPECT_EQ(4u, file.ReadAt(6, buffer, 4));
    EXPECT_EQ("67AB", std::string(buffer, 4));
    EXPECT_EQ(10u, file.GetPosition());
    // Offset 20 lies past the 10 bytes and yields none. The next read covers offsets 1 and 2 and
    // ends at 3, so the C replaces the digit 3.
    EXPECT_EQ(0u, file.ReadAt(20, buffer, 4));
    EXPECT_EQ(2u, file.ReadAt(1, buffer, 2));
    EXPECT_TRUE(file.Write("C", 1));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("012C4567AB", FileTestFolder::Contents(path));
}

TEST_F(FileAccessorTest, FailedCloseIsReportedAndTheFileLetGo)
{
    FailingCloseFileSystem failing;
    FileSystemRegistryInstance().Mount(&failing);
    DiskFile file;
    ASSERT_TRUE(file.Open("bad:/f", kFileWrite, 0));
    EXPECT_TRUE(file.Write("abc", 3));
    LogCapture log;
    // Even after a failed close the object no longer holds the file, and the log names it.
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(std::string::npos, log.All().find("Closing file bad:/f"));

    // A copy whose destination cannot be closed is no copy.
    const std::string source = folder.Write("s", "payload");
    FilePathEntry from(source);
    FilePathEntry to("bad:/g");
    EXPECT_FALSE(CopyFileOrDirectory(from, to, 0));
    // Here the parent folders are missing, so the copy fails at its destination before there is
    // anything to close.
    FilePathEntry unwritable(folder / "no/such/folder");
    EXPECT_FALSE(CopyFileOrDirectory(from, unwritable, 0));
    FileSystemRegistryInstance().Unmount(&failing);
}
