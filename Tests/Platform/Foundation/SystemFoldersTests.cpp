/*
 * Checks the text of folder paths, of the bundle path and of URL parts against fixed tables and a
 * few live paths. Variables are changed through ScopedEnvironment, which undoes them at the end of
 * each scope. The application folder name and the main bundle path are not variables, so the tests
 * that change them put them back by hand.
 */
#include "Platform/Foundation/SystemFolders.h"
#include "Platform/Foundation/URL.h"

#include "Tests/Platform/Foundation/ScopedEnvironment.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

TEST(SystemFolders, FollowTheXdgVariablesOrFallBackToHome)
{
    FileTestFolder folder; // also makes the file-system registry
    struct Case
    {
        const char* name;
        const char* config;
        const char* data;
        const char* cache;
        const char* tmp;
        // Only the kinds listed here are checked; the third case leaves out Library.
        std::map<SystemFolderKind, std::string> expected;
    };
    const std::vector<Case> cases = {
        {"unset", nullptr, nullptr, nullptr, nullptr,
         {{SystemFolderKind::Preferences, "/home/u/.config/game"},
          {SystemFolderKind::Documents, "/home/u/.local/share/game/Documents"},
          {SystemFolderKind::Library, "/home/u/.local/share/game/Library"},
          {SystemFolderKind::Caches, "/home/u/.cache/game"},
          {SystemFolderKind::Temporary, "/tmp"}}},
        {"set", "/c", "/d", "/k", "/t",
         {{SystemFolderKind::Preferences, "/c/game"},
          {SystemFolderKind::Documents, "/d/game/Documents"},
          {SystemFolderKind::Library, "/d/game/Library"},
          {SystemFolderKind::Caches, "/k/game"},
          {SystemFolderKind::Temporary, "/t"}}},
        {"relative or empty values are ignored", "rel/c", "", "./k", "tmp",
         {{SystemFolderKind::Preferences, "/home/u/.config/game"},
          {SystemFolderKind::Documents, "/home/u/.local/share/game/Documents"},
          {SystemFolderKind::Caches, "/home/u/.cache/game"},
          {SystemFolderKind::Temporary, "/tmp"}}},
    };
    SetApplicationFolderName("game");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedEnvironment env;
        // A known home makes the fallback paths predictable on every machine.
        env.Set("HOME", "/home/u");
        env.Set("XDG_CONFIG_HOME", c.config);
        env.Set("XDG_DATA_HOME", c.data);
        env.Set("XDG_CACHE_HOME", c.cache);
        env.Set("TMPDIR", c.tmp);
        for (const auto& [kind, path] : c.expected)
            EXPECT_EQ(SystemFolder(kind), path) << (int)kind;
    }
    // The name outlives this test, and the creation test below expects "olvex" in its paths.
    SetApplicationFolderName("olvex");
}

TEST(SystemFolders, CreateMakesTheMissingFolders)
{
    FileTestFolder folder;
    ScopedEnvironment env;
    env.Set("XDG_DATA_HOME", (folder / "data").c_str());
    const std::string documents = SystemFolder(SystemFolderKind::Documents, true);
    EXPECT_EQ(documents, folder / "data/olvex/Documents");
    EXPECT_TRUE(IsDirectoryAtPath(documents));

    // A file in the way: no folder, so no path.
    folder.Write("file", "x");
    // The cache root is now a plain file, so the olvex folder below it cannot be made and the
    // creating call gives "". Without creation the path is only put together, so it still comes
    // back.
    env.Set("XDG_CACHE_HOME", (folder / "file").c_str());
    EXPECT_EQ(SystemFolder(SystemFolderKind::Caches, true), "");
    EXPECT_EQ(SystemFolder(SystemFolderKind::Caches, false), folder / "file/olvex");
}

TEST(SystemFolders, BundleIsTheSetPathThenTheVariableThenTheProgramFolder)
{
    ScopedEnvironment env;
    env.Set("OLVEX_BUNDLE_PATH", nullptr);
    // An empty path clears a set one, which lets the lookup go on to the variable and then to the
    // program folder.
    SetMainBundlePath("");
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    ASSERT_GT(length, 0);
    // readlink writes no terminating null, so the length it returned bounds the string.
    std::string programFolder(program, (size_t)length);
    // Cuts from the last slash on: "/a/b/tests" becomes "/a/b".
    programFolder.erase(programFolder.rfind('/'));
    EXPECT_EQ(MainBundlePath(), programFolder);

    env.Set("OLVEX_BUNDLE_PATH", "/opt/game");
    EXPECT_EQ(MainBundlePath(), "/opt/game");
    SetMainBundlePath("/srv/bundle");
    EXPECT_EQ(MainBundlePath(), "/srv/bundle");
    // The variable still holds /opt/game, so clearing the set path brings that value back.
    SetMainBundlePath("");
    EXPECT_EQ(MainBundlePath(), "/opt/game");

    // A relative folder names one below the working folder the client was started in.
    char working[4096];
    ASSERT_NE(getcwd(working, sizeof(working)), nullptr);
    env.Set("OLVEX_BUNDLE_PATH", "build/data");
    EXPECT_EQ(MainBundlePath(), std::string(working) + "/build/data");
}

TEST(URL, PartsOfTheText)
{
    struct Case
    {
        const char* text;
        bool parses;
        const char* scheme;
        std::optional<std::string> query;
        const char* withoutQuery;
    };
    const std::vector<Case> cases = {
        {"game://cb?a=1&b=2", true, "game", "a=1&b=2", "game://cb"},
        {"game://cb?code=secret#frag", true, "game", "code=secret", "game://cb"},
        {"game://cb?", true, "game", "", "game://cb"},
        {"game://cb#x?y", true, "game", std::nullopt, "game://cb"},
        {"https://h/p", true, "https", std::nullopt, "https://h/p"},
        {"x-app.v2+s:rest", true, "x-app.v2+s", std::nullopt, "x-app.v2+s:rest"},
        {"no scheme here", false, "", std::nullopt, ""},
        {":empty", false, "", std::nullopt, ""},
        {"1abc:x", false, "", std::nullopt, ""},
        {"a b:x", false, "", std::nullopt, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::optional<URL> url = URL::Parse(c.text);
        ASSERT_EQ(url.has_value(), c.parses);
        if (!url)
            continue;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->query, c.query);
        EXPECT_EQ(url->WithoutQuery(), c.withoutQuery);
        // The full text is kept as given, query and fragment included.
        EXPECT_EQ(url->absoluteString, c.text);
    }
}
