/*
 * Checks the path functions that work on text alone, mostly through tables of inputs and expected
 * results. They cover joining, splitting off components and extensions, prefix removal, and
 * turning Windows forms into portable paths. The paths are literals and no file is created for
 * them.
 */
#include "Services/Utility/PathUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct PathCase
{
    const char* input;
    const char* expected;
};
} // namespace

TEST(PathJoin, JoinPath)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    // When both sides bring a slash, one is dropped at the seam: "a//" and "/b" give "a//b", not
    // "a/b". An empty side adds no separator.
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},     {"", "b", "b"},   {"a", "", "a"},
        {"a//", "/b", "a//b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected) << "'" << c.a << "' + '" << c.b << "'";
}

TEST(PathComponents, DeleteLastPathComponent)
{
    // A trailing slash is passed over first, so "a/b/" loses "b" and gives "a". The slashes before
    // the removed part go as well, but a leading root stays: "//a" gives "/".
    const PathCase cases[] = {
        {"a/b/c", "a/b"}, {"a/b/", "a"}, {"/a", "/"}, {"a", ""}, {"/", "/"}, {"a//b", "a"}, {"", ""}, {"//a", "/"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(DeleteLastPathComponent(c.input), c.expected) << c.input;
}

TEST(PathComponents, ExtensionsAndLastComponent)
{
    // A dot counts only after the last slash, so the one in "dir.x" starts no extension.
    EXPECT_EQ(GetPathExtension("dir.x/file"), "");
    EXPECT_EQ(PathWithoutExtension("dir.x/file"), "dir.x/file");
    EXPECT_EQ(GetPathExtension("dir/file.tar.gz"), "gz");
    EXPECT_EQ(PathWithoutExtension("dir/file.tar.gz"), "dir/file.tar");
    EXPECT_EQ(GetPathExtension("noext"), "");
    EXPECT_EQ(AppendPathExtension("level1", "resS"), "level1.resS");
    EXPECT_EQ(AppendPathExtension("level1", ""), "level1");
    EXPECT_EQ(LastPathComponent("a/b/c.txt"), "c.txt");
    EXPECT_EQ(LastPathComponent("plain"), "plain");
    // Unlike in DeleteLastPathComponent, a trailing slash is not passed over here, so the last
    // component is empty.
    EXPECT_EQ(LastPathComponent("a/"), "");
}

TEST(PathComponents, LeadingSlashAndPrefixes)
{
    EXPECT_EQ(StripLeadingSlash("/a"), "a");
    EXPECT_EQ(StripLeadingSlash("/"), "/");
    EXPECT_EQ(StripLeadingSlash("//server"), "//server");
    EXPECT_EQ(StripLeadingSlash("a"), "a");

    // A writable array is needed because the slashes are replaced in place.
    char path[] = "C:\\x\\y";
    BackslashesToSlashes(path);
    EXPECT_STREQ(path, "C:/x/y");

    // 8 is the length of "archive:". With true the prefix must stand at the start; with false it
    // may come later, and the text before it is dropped too. Slashes after the prefix are skipped,
    // and without a match the input comes back whole.
    EXPECT_STREQ(SkipPathPrefix("archive://x/y", "archive:", 8, true), "x/y");
    EXPECT_STREQ(SkipPathPrefix("zarchive:/x", "archive:", 8, true), "zarchive:/x");
    EXPECT_STREQ(SkipPathPrefix("zarchive:/x", "archive:", 8, false), "x");
    EXPECT_STREQ(SkipPathPrefix("plain", "archive:", 8, false), "plain");
}

TEST(PathNormalize, ToPortablePath)
{
    // Drive letters, device prefixes and server with share names are all cut, leaving a path from
    // the root. Relative paths stay as they are.
    const PathCase cases[] = {
        {"C:\\x\\y", "/x/y"},
        {"\\\\?\\C:\\dir\\f", "/dir/f"},
        {"\\\\?\\UNC\\server\\share\\dir", "/dir"},
        {"\\\\.\\PhysicalDrive0\\p", "/p"},
        {"//server/share/a/b", "/a/b"},
        {"/already/portable", "/already/portable"},
        {"relative/path", "relative/path"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(ToPortablePath(c.input), c.expected) << c.input;
}

TEST(PathNormalize, NormalizePath)
{
    struct Case
    {
        const char* input;
        bool makeRelative;
        const char* expected;
    };
    // In "a/b/../../.." the first two ".." cancel "b" and "a"; the third has nothing left to
    // remove and stays. Asking for a relative path drops such a leading ".." as well as a leading
    // slash.
    const Case cases[] = {
        {"/a/./b/../c/", false, "/a/c/"},
        {"../a", false, "../a"},
        {"../a", true, "a"},
        {"C:\\x\\y", false, "/x/y"},
        {"a//b///c", false, "a/b/c"},
        {"/a/b", true, "a/b"},
        {"a/b/../../..", false, ".."},
        {"./a/.", false, "a"},
        {"/", false, "/"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePath(c.input, c.makeRelative), c.expected)
            << c.input << (c.makeRelative ? " (relative)" : "");
}
