/*
 * Covers how a path becomes an entry with a handler, and the operations built on that:
 * enumeration, folders, deletion, reading, writing, seeking, locks, links and attributes. A
 * FilePathEntry normalises its path and gets a handler from the mounted ones, with the local disk
 * as the fallback; a FileAccessor opens such an entry and keeps the position, while the entry
 * keeps the last error. The registry, the current directory and HOME are shared by the whole
 * process, so a test that changes them has to restore them.
 */
#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/LocalFileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace
{
// Cuts the base and its slash off each path, so /t/sub/inner with base /t becomes sub/inner, and
// sorts because directory order is not defined. The base must come without a trailing slash, and
// each item must lie below it.
std::vector<std::string> SortedNames(const FileEnumerationList& items, const std::string& base)
{
    std::vector<std::string> names;
    for (const FileEnumerationItem& item : items)
        names.push_back(std::string(item.path).substr(base.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

// The local handler for the paths below one folder, recording the directories it creates.
class RecordingLocalHandler : public LocalFileSystemPosix
{
public:
    explicit RecordingLocalHandler(const std::string& folder) : m_Folder(folder) {}
    bool IsHandlerForPath(const char* path) override { return std::string(path).rfind(m_Folder, 0) == 0; }
    bool IsAbsolutePath(const char*) override { return false; }
    bool CreateDirectory(FilePathEntry& entry) override
    {
        // Only successes are recorded, in call order, so an attempt that fails leaves no trace in
        // the list.
        const bool created = LocalFileSystemPosix::CreateDirectory(entry);
        if (created)
            created_.push_back(entry.Path());
        return created;
    }
    std::vector<std::string> created_;

private:
    std::string m_Folder;
};

class FileSystemTest : public ::testing::Test
{
protected:
    FileTestFolder folder;
};
} // namespace

TEST_F(FileSystemTest, EntryStoresBackslashesAsSlashesAndRefusesOverlongPaths)
{
    FilePathEntry windows("C:\\x\\y");
    EXPECT_STREQ("C:/x/y", windows.Path());
    EXPECT_NE(nullptr, windows.GetFileSystemHandler());

    LogCapture log;
    // The limit is inclusive: a path of exactly the maximum length is kept whole.
    const std::string longest(kFilePathMaxLength, 'a');
    FilePathEntry fits(longest);
    EXPECT_EQ(longest, fits.PathString());
    EXPECT_NE(nullptr, fits.GetFileSystemHandler());

    // One byte more must not be cut to a path that names another file.
    const std::string tooLong = folder / std::string(kFilePathMaxLength, 'b');
    FilePathEntry refused(tooLong);
    // A refused entry has an empty path, no handler and an error code, so operations through it
    // fail instead of reaching some other file.
    EXPECT_STREQ("", refused.Path());
    EXPECT_EQ(nullptr, refused.GetFileSystemHandler());
    EXPECT_EQ(kFileErrorOther, refused.GetLastError());
    EXPECT_FALSE(refused.CreateDirectory());
    EXPECT_NE(std::string::npos, log.All().find("is refused"));
    FileAccessor file;
    EXPECT_FALSE(file.Open(tooLong.c_str(), kFileWrite, 0));
}

TEST_F(FileSystemTest, CopiedEntryKeepsPathAndHandlersButNotTheOpenFile)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(folder.Write("a.txt", "abc").c_str(), kFileRead, 0));
    // If the handle were copied too, closing both entries would close one open file twice.
    FilePathEntry copy(file.Entry());
    EXPECT_EQ(file.Entry().PathString(), copy.PathString());
    EXPECT_EQ(file.Entry().GetFileSystemHandler(), copy.GetFileSystemHandler());
    EXPECT_NE(nullptr, file.Entry().GetHandle());
    EXPECT_EQ(nullptr, copy.GetHandle());
}

TEST_F(FileSystemTest, ResolvesPathsThroughMountedHandlersAndTheLocalFolders)
{
    FileSystemRegistry& registry = FileSystemRegistryInstance();
    // Until the memory file system is acquired, mem:/ has no meaning of its own and falls to the
    // local handler.
    FilePathEntry before("mem:/cache/a");
    EXPECT_STREQ("Local", before.GetFileSystemHandler()->Name());
    registry.AcquireMemoryFileSystem();
    FilePathEntry during("mem:/cache/a");
    EXPECT_STREQ("Memory", during.GetFileSystemHandler()->Name());
    // Mounted until its last user lets go.
    EXPECT_EQ(registry.AcquireMemoryFileSystem(), during.GetFileSystemHandler());
    registry.ReleaseMemoryFileSystem();
    EXPECT_STREQ("Memory", FilePathEntry("mem:/cache/a").GetFileSystemHandler()->Name());
    registry.ReleaseMemoryFileSystem();
    FilePathEntry after("mem:/cache/a");
    EXPECT_STREQ("Local", after.GetFileSystemHandler()->Name());
    // A release without a matching acquire must not push the count below zero, or the next acquire
    // would merely bring it back to zero and mount nothing.
    registry.ReleaseMemoryFileSystem();
    registry.AcquireMemoryFileSystem();
    EXPECT_STREQ("Memory", FilePathEntry("mem:/cache/a").GetFileSystemHandler()->Name());
    registry.ReleaseMemoryFileSystem();

    const char* home = getenv("HOME");
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(std::string(home) + "/Documents", ResolveVirtualPath("~/Documents"));
    EXPECT_EQ("/abs/x", ResolveVirtualPath("/abs/x"));

    LogCapture log;
    // The call returns the directory it replaces, which is kept so that the shared setting can be
    // put back at the end.
    const std::string previous = FileSystemRegistry::SetCurrentDirectory("/work/dir");
    EXPECT_EQ("/work/dir/Data/x", ResolveVirtualPath("Data/x"));
    // An overlong directory is refused with a log message: the call still returns the current one,
    // and the setting stays as it was.
    EXPECT_EQ("/work/dir", FileSystemRegistry::SetCurrentDirectory(std::string(kFilePathBufferSize, 'c')));
    EXPECT_EQ("/work/dir", FileSystemRegistry::GetCurrentDirectory());
    EXPECT_NE(std::string::npos, log.All().find("Current directory is longer than 1039 bytes"));
    // With no current directory set, a relative path comes back unchanged.
    ResetCurrentDirectory();
    EXPECT_EQ("Data/x", ResolveVirtualPath("Data/x"));
    FileSystemRegistry::SetCurrentDirectory(previous);
}

TEST_F(FileSystemTest, ArchiveRedirectsAnswerWithTheRealFile)
{
    const std::string real = folder.Write("real.bin", "payload");
    AssetBundleFileSystem* archive = AssetBundleFileSystemInstance();
    // There is no Mount call here: adding a redirect is enough to mount the archive, which is why
    // the test has to unmount it at the end.
    ASSERT_TRUE(archive->AddRedirect("archive:/bundle-1/a", real));
    EXPECT_TRUE(archive->IsMounted());

    // Resolving the path does not apply the redirect; that shows when the file is read.
    EXPECT_EQ("archive:/bundle-1/a", ResolveVirtualPath("archive:/bundle-1/a"));
    // One slash or two after the colon must lead to the same redirect.
    for (const char* path : {"archive:/bundle-1/a", "archive://bundle-1/a"})
    {
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
        EXPECT_EQ("payload", text) << path;
    }
    // A name without a redirect is not claimed by the archive, so it falls to the local handler
    // with its path unchanged.
    FilePathEntry unknown("archive:/bundle-1/none");
    EXPECT_STREQ("Local", unknown.GetFileSystemHandler()->Name());
    EXPECT_STREQ("archive:/bundle-1/none", unknown.Path());

    LogCapture log;
    EXPECT_FALSE(archive->AddRedirect("archive:/long", std::string(kFilePathBufferSize, 'x')));
    EXPECT_NE(std::string::npos, log.All().find("Redirect target is longer than 1039 bytes"));
    FileSystemRegistryInstance().Unmount(archive);
}

TEST(FileSystemHandlerTest, ParentDirectoryAndLastComponent)
{
    LocalFileSystemPosix local;
    // A trailing slash is skipped when looking for the parent but not for the last component, so
    // /a/b/ gives /a and an empty name. /top has a parent that is found and empty, whereas name
    // has none at all.
    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
        const char* last;
    } cases[] = {
        {"/a/b/", true, "/a", ""},
        {"/a/b", true, "/a", "b"},
        {"a\\b\\c", true, "a/b", "c"},
        {"name", false, "", "name"},
        {"/top", true, "", "top"},
    };
    for (const Case& c : cases)
    {
        std::string parent;
        EXPECT_EQ(c.found, local.GetParentDirectory(c.path, &parent)) << c.path;
        // When no parent is found the string is not compared; only the answer counts.
        if (c.found)
        {
            EXPECT_EQ(c.parent, parent) << c.path;
        }
        EXPECT_EQ(c.last, local.GetLastPathComponent(c.path)) << c.path;
    }
}

TEST_F(FileSystemTest, EnumerateHonoursExclusionFlags)
{
    folder.Write(".h", "h");
    folder.Write("a.txt", "a");
    ASSERT_EQ(0, mkdir((folder / "sub").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / ".hid").c_str(), 0755));
    folder.Write("sub/inner", "i");

    // kExcludeFiles and kExcludeDirectories act on names without a leading dot: with kExcludeFiles
    // the hidden file .h stays. Hidden names have flags by kind, so kExcludeHiddenFiles drops .h
    // but keeps the folder .hid, while kExcludeDotNames drops both. sub/inner is the one name
    // below the top level, so it tells a recursive listing from a flat one.
    struct Case
    {
        int flags;
        bool recursive;
        std::vector<std::string> names;
    } cases[] = {
        {0, false, {".h", ".hid", "a.txt", "sub"}},
        {kExcludeHiddenFiles, false, {".hid", "a.txt", "sub"}},
        {kExcludeHiddenDirectories, false, {".h", "a.txt", "sub"}},
        {kExcludeFiles, false, {".h", ".hid", "sub"}},
        {kExcludeDirectories, false, {".h", ".hid", "a.txt"}},
        {kExcludeDotNames, false, {"a.txt", "sub"}},
        {0, true, {".h", ".hid", "a.txt", "sub", "sub/inner"}},
        {kExcludeFiles, true, {".h", ".hid", "sub"}},
    };
    for (const Case& c : cases)
    {
        // A new list for each case, so that names from an earlier one cannot mix in.
        FileEnumerationList items;
        EXPECT_TRUE(FileSystemRegistryInstance().Enumerate(folder.Path().c_str(), &items, c.recursive, c.flags));
        EXPECT_EQ(c.names, SortedNames(items, folder.Path())) << "flags " << c.flags;
    }

    FileEnumerationList items;
    FileSystemRegistryInstance().Enumerate(folder.Path().c_str(), &items, false, 0);
    for (const FileEnumerationItem& item : items)
    {
        const std::string name = std::string(item.path).substr(folder.Path().size() + 1);
        EXPECT_EQ(name == "sub" || name == ".hid", item.isDirectory) << name;
        EXPECT_EQ(name[0] == '.', item.isHidden) << name;
        EXPECT_GT(item.modificationTime.ToSeconds(), 0) << name;
    }
    EXPECT_FALSE(FileSystemRegistryInstance().Enumerate((folder / "missing").c_str(), &items, false, 0));

    std::set<std::string> contents;
    EXPECT_TRUE(GetFolderContentsAtPath(folder.Path(), &contents));
    // The four top-level names; sub/inner is missing because this call does not descend. The set
    // holds full paths, not bare names.
    EXPECT_EQ(4u, contents.size());
    EXPECT_EQ(1u, contents.count(folder / "a.txt"));
}

TEST_F(FileSystemTest, CreateDirectoryRecursiveCreatesEachLevelInOrder)
{
    RecordingLocalHandler recorder(folder.Path());
    FileSystemRegistry& registry = FileSystemRegistryInstance();
    // Mounted over the test folder, so that the directories the registry creates there pass
    // through the recorder.
    registry.Mount(&recorder);
    EXPECT_TRUE(registry.CreateDirectoryRecursive((folder / "x/y/z").c_str()));
    registry.Unmount(&recorder);

    // Parents come before children, because a folder can be made only once its parent exists, and
    // each level appears once.
    const std::vector<std::string> expected = {folder / "x", folder / "x/y", folder / "x/y/z"};
    EXPECT_EQ(expected, recorder.created_);
    EXPECT_TRUE(IsDirectoryAtPath(folder / "x/y/z"));

    // With the parent in place the whole path is made in one step.
    EXPECT_TRUE(registry.CreateDirectoryRecursive((folder / "x/w").c_str()));
    EXPECT_TRUE(IsDirectoryAtPath(folder / "x/w"));
}

TEST_F(FileSystemTest, DeleteOfAFolderNeedsRecursionWhenItHasContents)
{
    ASSERT_TRUE(CreateDirectoryAtPath(folder / "d"));
    folder.Write("d/f", "x");
    ASSERT_TRUE(CreateDirectoryAtPath(folder / "d/e"));
    folder.Write("d/e/g", "y");

    // The refusal must come before anything is removed, so the files at both levels are read back
    // afterwards.
    EXPECT_FALSE(FileSystemRegistryInstance().DeletePath((folder / "d").c_str(), false));
    EXPECT_EQ("x", FileTestFolder::Contents(folder / "d/f"));
    EXPECT_EQ("y", FileTestFolder::Contents(folder / "d/e/g"));

    ASSERT_TRUE(CreateDirectoryAtPath(folder / "empty"));
    EXPECT_TRUE(FileSystemRegistryInstance().DeletePath((folder / "empty").c_str(), false));
    EXPECT_FALSE(FileTestFolder::Exists(folder / "empty"));

    // A link to a folder is removed, never what it points at.
    ASSERT_EQ(0, symlink((folder / "d").c_str(), (folder / "link").c_str()));
    // Recursion is asked for on purpose: a delete that followed the link would now empty d.
    EXPECT_TRUE(FileSystemRegistryInstance().DeletePath((folder / "link").c_str(), true));
    EXPECT_EQ("x", FileTestFolder::Contents(folder / "d/f"));

    DeletePathRecursive(folder / "d");
    EXPECT_FALSE(FileTestFolder::Exists(folder / "d"));
}

TEST_F(FileSystemTest, ReadStringFromFile)
{
    // Filled beforehand to show that a failed read leaves the caller's string alone, whereas
    // reading an empty file succeeds and clears it.
    std::string text = "unchanged";
    EXPECT_FALSE(ReadStringFromFile(&text, folder / "missing"));
    EXPECT_EQ("unchanged", text);

    EXPECT_TRUE(ReadStringFromFile(&text, folder.Write("empty", "")));
    EXPECT_EQ("", text);

    // More than 64 KiB, so a transfer done in pieces of that size would have to join them
    // correctly.
    const std::string bytes = PatternBytes(70000);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder / "big"));
    EXPECT_EQ(70000u, GetFileLength(folder / "big"));
    EXPECT_TRUE(ReadStringFromFile(&text, folder / "big"));
    EXPECT_EQ(bytes, text);

    char middle[5] = {};
    // The offset comes before the length: this reads bytes 1000 to 1003.
    EXPECT_TRUE(ReadFromFile(folder / "big", middle, 1000, 4));
    EXPECT_EQ(bytes.substr(1000, 4), std::string(middle, 4));
    EXPECT_FALSE(ReadFromFile(folder / "missing", middle, 0, 4));
}

TEST_F(FileSystemTest, OpenModesAndErrorCodes)
{
    const std::string path = folder.Write("f", "hello");
    // Writing two bytes to hello tells the modes apart: kFileWrite empties the file first,
    // kFileReadWrite overwrites from the start and keeps the rest, and kFileAppend adds at the
    // end.
    struct Case
    {
        int mode;
        const char* write;
        const char* expected;
    } cases[] = {
        {kFileWrite, "ab", "ab"},
        {kFileReadWrite, "HE", "HEllo"},
        {kFileAppend, "!!", "hello!!"},
    };
    for (const Case& c : cases)
    {
        // Written afresh because the case before has changed the contents.
        folder.Write("f", "hello");
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), c.mode, 0)) << c.mode;
        uint64_t written = 0;
        EXPECT_TRUE(file.Write(2, c.write, &written));
        EXPECT_EQ(2u, written);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(c.expected, FileTestFolder::Contents(path)) << c.mode;
    }

    FileAccessor created;
    // kFileReadWrite creates a file that is missing; kFileRead, tried next, fails with
    // kFileErrorNotFound instead.
    EXPECT_TRUE(created.Open((folder / "new").c_str(), kFileReadWrite, 0));
    EXPECT_TRUE(FileTestFolder::Exists(folder / "new"));

    FileAccessor missing;
    EXPECT_FALSE(missing.Open((folder / "none").c_str(), kFileRead, 0));
    EXPECT_EQ(kFileErrorNotFound, missing.Entry().GetLastError());
    FileAccessor badMode;
    // The file exists, so the unknown mode alone is what makes the open fail.
    EXPECT_FALSE(badMode.Open(path.c_str(), 7, 0));

    folder.Write("f", "hello");
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(path.c_str(), kFileRead, 0));
    char buffer[16];
    uint64_t got = 0;
    // A short read is a success: 16 bytes are asked for and 5 arrive, so a caller has to look at
    // the count.
    EXPECT_TRUE(reader.Read(16, buffer, &got));
    EXPECT_EQ(5u, got);
    // At the end: no error, but nothing read.
    EXPECT_FALSE(reader.Read(16, buffer, &got));
    EXPECT_EQ(kFileErrorNone, reader.Entry().GetLastError());
    // ReadAt differs from Read at the end: from offset 10 of a 5-byte file it answers true with 0
    // bytes, where Read answered false.
    EXPECT_TRUE(reader.ReadAt(10, 4, buffer, &got));
    EXPECT_EQ(0u, got);
    uint64_t wrote = 0;
    // The file is open for reading only, and unlike reaching the end this failure leaves an error
    // code.
    EXPECT_FALSE(reader.Write(1, "x", &wrote));
    EXPECT_NE(kFileErrorNone, reader.Entry().GetLastError());

    // EPERM and EACCES share one code, ENOSPC has none of its own and becomes kFileErrorOther, and
    // 0 stays no error.
    const FileErrorCode mapped[] = {FileErrorFromErrno(ENOENT), FileErrorFromErrno(EPERM), FileErrorFromErrno(EACCES),
                                    FileErrorFromErrno(EXDEV), FileErrorFromErrno(ENOSPC), FileErrorFromErrno(0)};
    const FileErrorCode expected[] = {kFileErrorNotFound, kFileErrorAccessDenied, kFileErrorAccessDenied,
                                      kFileErrorCrossDevice, kFileErrorOther, kFileErrorNone};
    // Compared pair by pair, so both arrays must keep the same order and length.
    EXPECT_TRUE(std::equal(std::begin(mapped), std::end(mapped), std::begin(expected)));
}

// A positioned read leaves the file where it ended for whichever call comes next: a read, a
// relative seek, the position and a write.
TEST_F(FileSystemTest, APositionedReadLeavesTheFileAtItsEndForTheNextCall)
{
    const std::string path = folder.Write("p", "0123456789");
    char buffer[8] = {};
    uint64_t got = 0;
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kFileRead, 0));
        // Reads bytes 2 to 4 and ends at 5, which is where the plain read then picks up 56.
        ASSERT_TRUE(file.ReadAt(2, 3, buffer, &got));
        EXPECT_EQ(5u, file.Position());
        EXPECT_TRUE(file.Read(2, buffer, &got));
        EXPECT_EQ("56", std::string(buffer, 2));
        // Ends at 4, so the relative seek by 1 must arrive at 5. Counting from where the plain
        // read stopped, at 7, would give 8.
        ASSERT_TRUE(file.ReadAt(0, 4, buffer, &got));
        EXPECT_TRUE(file.Seek(1, kFileSeekCurrent));
        EXPECT_EQ(5u, file.Position());
        // Two positioned reads in a row end at 1 + 1 = 2 and 8 + 2 = 10; the position follows the
        // second.
        ASSERT_TRUE(file.ReadAt(1, 1, buffer, &got));
        ASSERT_TRUE(file.ReadAt(8, 2, buffer, &got));
        EXPECT_EQ(10u, file.Position()) << "the later read's end";
    }
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileReadWrite, 0));
    // Ends at 5, so the write replaces the digits 5 and 6.
    ASSERT_TRUE(file.ReadAt(3, 2, buffer, &got));
    uint64_t written = 0;
    ASSERT_TRUE(file.Write(2, "ab", &written));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("01234ab789", FileTestFolder::Contents(path));
}

TEST_F(FileSystemTest, SeekCountsTheEndBackwardsAndRefusesUnknownOrigins)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open(folder.Write("s", "0123456789").c_str(), kFileRead, 0));
    // The cases run in order on one open file, since a relative seek starts where the last case
    // ended: 4, then 4 + 2 = 6, then 6 - 1 = 5. From the end, offsets count backwards, so 3 gives
    // 10 - 3 = 7. Origins 0 and 4 are unknown, and a position before the start is refused; both
    // leave the file at 10.
    struct Case
    {
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;
    } cases[] = {
        {4, kFileSeekBegin, true, 4},
        {2, kFileSeekCurrent, true, 6},
        {-1, kFileSeekCurrent, true, 5},
        {3, kFileSeekEnd, true, 7},
        {0, kFileSeekEnd, true, 10},
        {2, 0, false, 10},
        {2, 4, false, 10},
        {-1, kFileSeekBegin, false, 10},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ok, file.Seek(c.offset, c.origin)) << c.offset << "/" << c.origin;
        EXPECT_EQ(c.position, file.Position()) << c.offset << "/" << c.origin;
    }
    // Three back from the end leaves exactly the last three bytes to read.
    ASSERT_TRUE(file.Seek(3, kFileSeekEnd));
    char tail[3];
    uint64_t got = 0;
    EXPECT_TRUE(file.Read(3, tail, &got));
    EXPECT_EQ("789", std::string(tail, got));
}

TEST_F(FileSystemTest, LocksLinksAndFolders)
{
    const std::string path = folder.Write("locked", "x");
    EXPECT_FALSE(IsFileLocked(path));
    const int descriptor = open(path.c_str(), O_RDONLY);
    // An flock lock belongs to the open file, not to the process, so a separate open in this same
    // process can meet it as a conflict.
    ASSERT_EQ(0, flock(descriptor, LOCK_EX));
    EXPECT_TRUE(IsFileLocked(path));
    // A folder counts as locked while a file inside it is.
    EXPECT_TRUE(IsFileLocked(folder.Path()));
    // Closing the only descriptor of that open file drops the lock.
    close(descriptor);
    EXPECT_FALSE(IsFileLocked(folder.Path()));
    // A path that does not exist counts as unlocked.
    EXPECT_FALSE(IsFileLocked(folder / "missing"));

    // The link stores a relative target, and resolving it gives that text back as stored, not
    // joined to the link's folder.
    ASSERT_EQ(0, symlink("locked", (folder / "ln").c_str()));
    FilePathEntry link(folder / "ln");
    FilePathEntry target;
    EXPECT_TRUE(link.GetFileSystemHandler()->IsSymbolicLink(link));
    EXPECT_TRUE(link.GetFileSystemHandler()->ResolveSymbolicLink(link, &target));
    EXPECT_STREQ("locked", target.Path());
    FilePathEntry plain(path);
    // A path that is not a link resolves to itself.
    EXPECT_TRUE(plain.GetFileSystemHandler()->ResolveSymbolicLink(plain, &target));
    EXPECT_EQ(path, target.PathString());

    EXPECT_TRUE(PathIsExistingFile(path));
    EXPECT_FALSE(PathIsExistingFile(folder.Path()));
    EXPECT_TRUE(IsDirectoryAtPath(folder.Path()));
    EXPECT_FALSE(IsDirectoryAtPath(path));
    // A folder that is already there counts as created, but a file in its place is a failure.
    EXPECT_TRUE(CreateDirectoryAtPath(folder.Path()));
    EXPECT_FALSE(CreateDirectoryAtPath(path));

    LogCapture log;
    // Makes one level only: with the parent missing it fails and logs the path.
    EXPECT_FALSE(CreateDirectoryAtPath(folder / "no/such"));
    EXPECT_NE(std::string::npos, log.All().find("CreateDirectory '" + (folder / "no/such") + "' failed: "));
}

TEST_F(FileSystemTest, BackupExclusionFollowsTheFlags)
{
    const std::string path = folder.Write("keep", "x");
    EXPECT_TRUE(SetFileFlags(path, 2, 1));
    // This call is the one that writes the attribute, which needs user extended attributes; where
    // the file system has none, the rest cannot be checked.
    if (!SetFileFlags(path, 1, 1))
        GTEST_SKIP() << "no user extended attributes on this file system";
    char value = 0;
    EXPECT_EQ(1, getxattr(path.c_str(), kBackupExclusionAttribute, &value, 1));
    EXPECT_EQ(1, value);
    EXPECT_TRUE(SetFileFlags(path, 8, 0));
    // getxattr answers -1 once the attribute is gone.
    EXPECT_EQ(-1, getxattr(path.c_str(), kBackupExclusionAttribute, &value, 1));
}

TEST_F(FileSystemTest, UserConfigFolderIsCreatedUnderHome)
{
    const char* saved = getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::string previous = saved != nullptr ? saved : "";
    // .config is made in advance, so the olvex3d level is the one left for the handler to create.
    ASSERT_EQ(0, mkdir((folder / ".config").c_str(), 0755));
    setenv("HOME", folder.Path().c_str(), 1);
    LocalFileSystemPosix local;
    LogCapture log;
    EXPECT_EQ(folder / ".config/olvex3d", local.GetUserConfigFolder());
    EXPECT_TRUE(IsDirectoryAtPath(folder / ".config/olvex3d"));
    // Compared in full, so creating the folder must be reported once and nothing else logged.
    EXPECT_EQ("Creating user config folder: " + (folder / ".config/olvex3d") + "\n", log.All());
    EXPECT_EQ(folder / ".config/olvex3d/Caches", local.GetTemporaryCachePath());
    EXPECT_TRUE(IsDirectoryAtPath(folder / ".config/olvex3d/Caches"));
    // With an empty HOME the answer is an empty path, not a folder under the root.
    setenv("HOME", "", 1);
    EXPECT_EQ("", local.GetUserConfigFolder());
    setenv("HOME", previous.c_str(), 1);
}
