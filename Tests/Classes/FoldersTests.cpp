#include "Classes/Olvex/Folders.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Tests/Runtime/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

TEST(ShellFolders, FirstAnswersAreKeptAndTheFoldersExist)
{
    FileTestFolder first;
    FileTestFolder second;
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
    EXPECT_EQ(first.Path() + "/" + ApplicationFolderName(), caches);
    EXPECT_EQ(first.Path(), bundle);
    struct stat info;
    EXPECT_EQ(0, stat(documents, &info));
    EXPECT_EQ(0, stat(library, &info));

    // The environment changing later does not move the folders of a running process.
    setenv("XDG_DATA_HOME", second.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", second.Path().c_str(), 1);
    SetMainBundlePath(second.Path());
    EXPECT_EQ(documents, ShellDocumentsFolder());
    EXPECT_EQ(library, ShellLibraryFolder());
    EXPECT_EQ(caches, ShellCachesFolder());
    EXPECT_EQ(bundle, ShellBundlePath());

    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    SetMainBundlePath("");
    ResetShellFolders();
}
