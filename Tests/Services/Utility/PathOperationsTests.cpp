/*
 * Runs folder creation and moves on the real file system inside a FileTestFolder, checking both
 * the returned bool and what is then on disk. Refused calls are followed by a check that the
 * existing file is still there.
 */
#include "Services/Utility/PathOperations.h"

#include "Tests/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// A path that is missing or cannot be read by stat gives false, as does a plain file. A link to a
// folder counts as a folder, because stat follows links.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

TEST(CreateDirectoryRecursive, CreatesMissingParents)
{
    FileTestFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    EXPECT_TRUE(CreateDirectoryRecursive(folder / "a/b/c"));
    EXPECT_TRUE(IsFolder(folder / "a"));
    EXPECT_TRUE(IsFolder(folder / "a/b/c"));
    EXPECT_TRUE(CreateDirectoryRecursive(folder / "a/b/c")); // already there
    // A trailing slash does not stop the last folder from being created.
    EXPECT_TRUE(CreateDirectoryRecursive(folder / "x/y/"));
    EXPECT_TRUE(IsFolder(folder / "x/y"));
    // An empty path leaves nothing to create and counts as success.
    EXPECT_TRUE(CreateDirectoryRecursive(""));
}

TEST(CreateDirectoryRecursive, RefusesWhereAFileStands)
{
    FileTestFolder folder;
    folder.Write("file", "bytes");
    EXPECT_FALSE(CreateDirectoryRecursive(folder / "file"));
    // A file in the middle of the path is refused too, not just one at its end.
    EXPECT_FALSE(CreateDirectoryRecursive(folder / "file/below"));
    EXPECT_EQ(FileTestFolder::Contents(folder / "file"), "bytes");
}

TEST(MovePath, MovesAndRefuses)
{
    FileTestFolder folder;
    folder.Write("one", "1");
    ASSERT_TRUE(CreateDirectoryRecursive(folder / "dir"));

    EXPECT_TRUE(MovePath(folder / "one", folder / "dir/moved"));
    EXPECT_EQ(FileTestFolder::Contents(folder / "dir/moved"), "1");
    EXPECT_FALSE(FileTestFolder::Exists(folder / "one"));

    // The destination's parent folder must exist.
    EXPECT_FALSE(MovePath(folder / "dir/moved", folder / "missing/moved"));
    EXPECT_TRUE(FileTestFolder::Exists(folder / "dir/moved"));

    // An existing folder is never replaced.
    ASSERT_TRUE(CreateDirectoryRecursive(folder / "target"));
    EXPECT_FALSE(MovePath(folder / "dir/moved", folder / "target"));
    EXPECT_TRUE(FileTestFolder::Exists(folder / "dir/moved"));
}

TEST(MovePath, CaseOnlyRenameOfAFolder)
{
    FileTestFolder folder;
    ASSERT_TRUE(CreateDirectoryRecursive(folder / "Name"));
    folder.Write("Name/inside", "kept");
    // On a file system that ignores case, the new name already resolves to the folder being moved.
    // The rename must still succeed there, although an existing folder is otherwise refused as a
    // destination.
    EXPECT_TRUE(MovePath(folder / "Name", folder / "NAME"));
    EXPECT_TRUE(IsFolder(folder / "NAME"));
    EXPECT_EQ(FileTestFolder::Contents(folder / "NAME/inside"), "kept");
}
