/*
 * Checks the shell's folder paths and its flag that keeps a path out of backups, using temporary
 * folders on the real file system. The folder functions remember their first answers, so the test
 * resets them, sets the environment, asks, changes the environment and asks again. The flag is
 * verified by reading the extended attribute directly. Environment variables and the bundle path
 * belong to the whole process and are put back at the end.
 */
#include "Classes/Olvex/System/Folders.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Services/Files/LocalFileSystem.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>

TEST(ShellFolders, FirstAnswersAreKeptAndTheFoldersExist)
{
    FileTestFolder first;
    FileTestFolder second;
    // Answers kept from an earlier test would hide the environment set below, so they are dropped
    // first.
    ResetShellFolders();
    setenv("XDG_DATA_HOME", first.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", first.Path().c_str(), 1);
    SetMainBundlePath(first.Path());

    const char* documents = ShellDocumentsFolder();
    const char* library = ShellLibraryFolder();
    const char* caches = ShellCachesFolder();
    const char* bundle = ShellBundlePath();
    ASSERT_NE(nullptr, documents);
    ASSERT_NE(nullptr, library);
    ASSERT_NE(nullptr, caches);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(first.Path() + "/" + ApplicationFolderName() + "/Documents", documents);
    EXPECT_EQ(first.Path() + "/" + ApplicationFolderName() + "/Library", library);
    // The caches folder is the application folder itself, with no subfolder. As both variables
    // name the same place here, Documents and Library lie inside it.
    EXPECT_EQ(first.Path() + "/" + ApplicationFolderName(), caches);
    EXPECT_EQ(first.Path(), bundle);
    struct stat info;
    EXPECT_EQ(0, stat(documents, &info));
    EXPECT_EQ(0, stat(library, &info));

    // The environment changing later does not move the folders of a running process.
    setenv("XDG_DATA_HOME", second.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", second.Path().c_str(), 1);
    SetMainBundlePath(second.Path());
    // These compare pointers and not text: the later call must return the very same string, so a
    // pointer a caller has kept stays valid.
    EXPECT_EQ(documents, ShellDocumentsFolder());
    EXPECT_EQ(library, ShellLibraryFolder());
    EXPECT_EQ(caches, ShellCachesFolder());
    EXPECT_EQ(bundle, ShellBundlePath());

    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    SetMainBundlePath("");
    ResetShellFolders();
}

// The no-backup flag is a real user attribute: each case marks or clears a path of the test's
// folder and reads the attribute back from the file system.
TEST(ShellFolders, NoBackupFlagIsAUserAttributeReadBack)
{
    FileTestFolder folder;
    const std::string marked = folder.Write("marked", "x");
    const std::string plain = folder.Write("plain", "x");
    const std::string missing = folder.Path() + "/missing";
    // A trial write finds out whether the file system supports user attributes at all; if not, the
    // test is skipped. The trial mark is then removed so that the first case starts from an
    // unmarked file.
    if (setxattr(marked.c_str(), kBackupExclusionAttribute, "", 0, 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no user attributes";
    removexattr(marked.c_str(), kBackupExclusionAttribute);

    // Only a value of exactly one byte is returned. A missing path, a missing attribute or any
    // other length gives -1.
    auto attribute = [](const std::string& path) {
        char value[4] = {};
        const ssize_t size = getxattr(path.c_str(), kBackupExclusionAttribute, value, sizeof value);
        return size == 1 ? int(value[0]) : -1;
    };
    struct Case
    {
        const char* what;
        std::string path;
        bool flag;
        bool result;
        int attributeAfter; // -1: none
    };
    // The cases run in order on the same files: clearing the mark succeeds only because the cases
    // before it set one.
    const Case cases[] = {
        {"setting marks the file with one byte 1", marked, true, true, 1},
        {"setting again keeps the mark", marked, true, true, 1},
        {"the folder itself can be marked", folder.Path(), true, true, 1},
        {"clearing removes the mark", marked, false, true, -1},
        {"clearing a path without the mark fails", plain, false, false, -1},
        {"setting a missing path fails", missing, true, false, -1},
    };
    // Capturing starts before the cases, so the failing ones must also leave the log empty.
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, ShellSetNoBackupFlag(c.path.c_str(), c.flag));
        EXPECT_EQ(c.attributeAfter, attribute(c.path));
    }
    EXPECT_FALSE(ShellSetNoBackupFlag(nullptr, true));
    // A file system without user attributes (the process file system) answers false, silently.
    EXPECT_FALSE(ShellSetNoBackupFlag("/proc/self/comm", true));
    EXPECT_FALSE(ShellSetNoBackupFlag("/proc/self/comm", false));
    EXPECT_EQ("", log.All());
}
