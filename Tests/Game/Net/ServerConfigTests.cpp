// Where the game connects: the game server's host and port and the web service's base address
// come from the run's settings (environment over the settings file), else the loopback defaults,
// and a field set by code still wins.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Classes/Olvex/ClientStores.h"
#include "Game/Net/GameGlobals.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tests/Platform/Foundation/ScopedEnvironment.h"
#include "Tests/Runtime/Services/Files/FileTestFolder.h"

using namespace net_test;

namespace server_config_test {

std::string U8(rt::Ref<rt::String> s) { return rt::StringToUtf8(s.get()); }

// Forgets what ServerConfig read, before and after each case.
struct FreshServerConfig
{
    FreshServerConfig() { Reset(); }
    ~FreshServerConfig() { Reset(); }
    static void Reset()
    {
        ServerConfig::GameHost = nullptr;
        ServerConfig::GamePort = 0;
        ServerConfig::WebBase = nullptr;
    }
};

TEST(ServerConfig, AddressesComeFromTheSettingsElseTheLoopbackDefaults)
{
    RegisterClientStoreInternalCalls();
    const char* kFile = "game_host = 127.0.0.9\ngame_port = 4100\nweb_base = https://127.0.0.1:4443\n";
    struct Case
    {
        const char* what;
        const char* file;  // the settings file's text; null: no file
        const char* host;  // environment; null: unset
        const char* port;
        const char* web;
        const char* expectedHost;
        int32_t expectedPort;
        const char* expectedWeb;
        const char* warning;  // a text the one warning holds; null: no warning
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, "127.0.0.1", 32200, "https://127.0.0.1:32280", nullptr},
        {"the file", kFile, nullptr, nullptr, nullptr, "127.0.0.9", 4100, "https://127.0.0.1:4443", nullptr},
        {"the environment over the file", kFile, "127.0.0.5", "4200", "https://127.0.0.1:4444", "127.0.0.5", 4200,
         "https://127.0.0.1:4444", nullptr},
        {"a port out of range", nullptr, nullptr, "70000", nullptr, "127.0.0.1", 32200, "https://127.0.0.1:32280",
         "70000"},
        {"a port that is no number", nullptr, nullptr, "80a", nullptr, "127.0.0.1", 32200, "https://127.0.0.1:32280",
         "80a"},
        // Nothing to connect to: kept empty (the connect then reports the server unreachable), and
        // said when it is read rather than left for a failed lookup to show.
        {"an empty host", "game_host =\n", nullptr, nullptr, nullptr, "", 32200, "https://127.0.0.1:32280",
         ServerConfig::kGameHostSetting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileTestFolder folder;
        if (c.file)
        {
            mkdir((folder / ApplicationFolderName()).c_str(), 0700);
            folder.Write(ApplicationFolderName() + "/settings.conf", c.file);
        }
        ScopedEnvironment environment;
        environment.Set("XDG_CONFIG_HOME", folder.Path().c_str());
        environment.Set("OLVEX_GAME_HOST", c.host);
        environment.Set("OLVEX_GAME_PORT", c.port);
        environment.Set("OLVEX_WEB_BASE", c.web);
        FakeEngine engine;
        InstallBridges(&engine, nullptr);
        FreshServerConfig fresh;
        EXPECT_EQ(U8(ServerConfig::get_GameHost()), c.expectedHost);
        EXPECT_EQ(ServerConfig::get_GamePort(), c.expectedPort);
        EXPECT_EQ(U8(ServerConfig::get_WebBase()), c.expectedWeb);
        EXPECT_EQ(engine.warnings.size(), c.warning ? 1u : 0u);
        if (c.warning && !engine.warnings.empty())
        {
            EXPECT_NE(engine.warnings[0].find(c.warning), std::string::npos) << "the warning names the setting";
        }

        // Read once: a later change of the settings does not move a running client.
        environment.Set("OLVEX_GAME_HOST", "127.0.0.77");
        environment.Set("OLVEX_GAME_PORT", "4999");
        EXPECT_EQ(U8(ServerConfig::get_GameHost()), c.expectedHost);
        EXPECT_EQ(ServerConfig::get_GamePort(), c.expectedPort);
        InstallBridges(nullptr, nullptr);
    }
}

TEST(ServerConfig, AFieldSetByCodeWinsOverTheSettings)
{
    RegisterClientStoreInternalCalls();
    ScopedEnvironment environment;
    environment.Set("OLVEX_GAME_HOST", "127.0.0.5");
    environment.Set("OLVEX_GAME_PORT", "4200");
    FreshServerConfig fresh;
    ServerConfig::GameHost = S("127.0.0.3");
    ServerConfig::GamePort = 5000;
    EXPECT_EQ(U8(ServerConfig::get_GameHost()), "127.0.0.3");
    EXPECT_EQ(ServerConfig::get_GamePort(), 5000);
}

}  // namespace server_config_test
