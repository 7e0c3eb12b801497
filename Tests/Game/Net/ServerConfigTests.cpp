// Where the game connects: the game server's host and port and the web service's base address
// come from the run's settings (environment over the settings file), else the loopback defaults,
// and a field set by code still wins.
#include <gtest/gtest.h>

#include "Classes/Olvex/System/ClientStores.h"
#include "Game/Net/GameGlobals.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tests/Platform/Foundation/SettingsFolder.h"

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
        SettingsFolder prefs(c.file);
        ScopedEnvironment& environment = prefs.environment;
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

// Plain http carries the accounts and their passwords in clear: a web base that asks for it is
// refused (the default is used, and the warning says why) unless it is the loopback address,
// where the tests' web side may stay plain.
TEST(ServerConfig, APlainHttpWebBaseIsRefusedUnlessItIsTheLoopbackAddress)
{
    RegisterClientStoreInternalCalls();
    const struct
    {
        const char* web;
        bool kept;
    } cases[] = {
        {"https://web.example:4443/api", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.1", true},
        {"HTTP://127.0.0.1:8080/api?x=1", true},
        {"http://web.example", false},
        {"Http://web.example:80/api", false},
        {"http://localhost:8080", false},
        {"http://127.0.0.2:8080", false},
        {"http://127.0.0.1.web.example/", false},
        {"http://127.0.0.1@web.example/", false},
        {"http://127.0.0.1:80@web.example/", false},
        {"http://[::1]:8080", false},
        {"http://127.0.0.1:80a", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.web);
        SettingsFolder prefs(nullptr);
        prefs.environment.Set("OLVEX_WEB_BASE", c.web);
        FakeEngine engine;
        InstallBridges(&engine, nullptr);
        FreshServerConfig fresh;
        EXPECT_EQ(U8(ServerConfig::get_WebBase()), c.kept ? c.web : ServerConfig::kDefaultWebBase);
        ASSERT_EQ(engine.warnings.size(), c.kept ? 0u : 1u);
        if (!c.kept)
        {
            EXPECT_EQ(engine.warnings[0], std::string("The web_base setting asks for plain http to a host other than "
                                                      "127.0.0.1, so the default is used: ") + c.web);
        }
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
