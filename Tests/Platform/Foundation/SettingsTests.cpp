// The run's settings: environment over the settings file over the caller's default, the file's
// lines read leniently but reported, and no value ever in the log.
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/SystemFolders.h"

#include "Tests/Platform/Foundation/SettingsFolder.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace settings_test
{
TEST(Settings, TheEnvironmentWinsOverTheFileWhichWinsOverTheDefault)
{
    // One line has spaces around '=' and the other has none; both must give the bare value.
    SettingsFolder prefs("game_host = file.example\nweb_base=https://file:1\n");
    EXPECT_EQ(SettingsFilePath(), prefs.folder / (ApplicationFolderName() + "/settings.conf"));
    struct Case
    {
        const char* name;
        const char* variable;
        const char* environment; // null: unset
        const char* expected;
    };
    const Case cases[] = {
        {"game_host", "OLVEX_GAME_HOST", "env.example", "env.example"},
        {"game_host", "OLVEX_GAME_HOST", nullptr, "file.example"},
        {"game_host", "OLVEX_GAME_HOST", "", "file.example"}, // an empty variable counts as unset
        {"web_base", "OLVEX_WEB_BASE", nullptr, "https://file:1"},
        {"game_port", "OLVEX_GAME_PORT", nullptr, "default"},
        {"game_port", "OLVEX_GAME_PORT", "4000", "4000"},
    };
    for (const Case& c : cases)
    {
        // A new scope for each row, so a variable set by one case is gone before the next.
        ScopedEnvironment environment;
        environment.Set(c.variable, c.environment);
        EXPECT_EQ(SettingOr(c.name, "default"), c.expected) << c.name << " with " << (c.environment ? c.environment : "unset");
    }
    ScopedEnvironment environment;
    // With the variable unset, only the file's game_host could answer, so a lookup that ignored
    // case would show up here as file.example.
    environment.Set("OLVEX_GAME_HOST", nullptr);
    EXPECT_FALSE(LookupSetting("Game_Host")) << "a name outside the alphabet is never found";
    EXPECT_FALSE(LookupSetting(""));
}

TEST(Settings, WithoutAFileEveryLookupGivesTheDefaultQuietly)
{
    FileTestFolder folder;
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", folder.Path().c_str());
    // A value from the shell that runs the tests would win over the default.
    environment.Set("OLVEX_WEB_BASE", nullptr);
    LogCapture log;
    EXPECT_EQ(SettingOr("web_base", "https://127.0.0.1:9"), "https://127.0.0.1:9");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Settings, FileLinesAreTrimmedCommentsSkippedAndMalformedLinesReportedByNumber)
{
    std::vector<std::string> problems;
    const std::map<std::string, std::string> settings = ParseSettings(
        "# loopback\n"
        "\n"
        "  game_host\t=  127.0.0.1  \r\n"
        "web_base = https://h/a?b=c\n"
        "no equals sign here\n"
        "Bad-Name = x\n"
        "game_host = 10.0.0.1\n"
        "empty =\n",
        &problems);
    const std::map<std::string, std::string> expected = {
        {"game_host", "10.0.0.1"}, // the last line of a name wins
        {"web_base", "https://h/a?b=c"}, // only the first '=' splits
        {"empty", ""},
    };
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(problems, (std::vector<std::string>{"line 5: no '=' after a name",
                                                  "line 6: a name is lower-case letters, digits and '_'"}));
}

TEST(Settings, AMalformedLineIsLoggedWithoutItsValue)
{
    SettingsFolder prefs("game_host = 127.0.0.1\nToken = hunter2\n");
    ScopedEnvironment environment;
    environment.Set("OLVEX_GAME_HOST", nullptr);
    LogCapture log;
    // The bad second line must not cost the good first one, and it gives a single log line that
    // names the file and the line number.
    EXPECT_EQ(SettingOr("game_host", "-"), "127.0.0.1");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.All().find("settings.conf: line 2"), std::string::npos) << log.All();
    EXPECT_EQ(log.All().find("hunter2"), std::string::npos);
}
} // namespace settings_test
