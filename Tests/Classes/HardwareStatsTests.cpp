#include "Classes/Olvex/System/HardwareStats.h"

#include "Classes/Olvex/System/SystemInfo.h"
#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Classes/Screen/SystemTexts.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tools/WebFixture/WebFixture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <unistd.h>

namespace
{
TEST(HardwareStats, FormValuesAreEscapedByteByByte)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"a b", "a+b"},
        {"x&y", "x%26y"},
        {"1/2", "1%2f2"},
        {"\xC3\xA9", "%c3%a9"},
        {"Az09-_.,", "Az09-_.,"},
        {"@;:<>=?\"'\\!#%+", "%40%3b%3a%3c%3e%3d%3f%22%27%5c%21%23%25%2b"},
        {std::string("\x01\x7f", 2), "%01%7f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeFormValue(c.in), c.out) << c.in;
}

TEST(HardwareStats, TheGraphicsVersionLosesTheDriverTextAndTheCharacterBeforeIt)
{
    const struct
    {
        const char *version, *driver, *out;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3", "Mesa 22.3", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "Mesa 22.3", "OpenGL ES 3.2"},
        {"Mesa 22.3 build", "Mesa 22.3", "Mesa 22.3 build"}, // found at 0
        {"x Mesa", "Mesa", "x"},
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
        {"ES", "longer than it", "ES"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReduceGraphicsVersion(c.version, c.driver), c.out) << c.version;
}

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        snprintf(two, sizeof(two), "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// A player settings slot, a preference store, known graphics texts and a loopback service that
// answers every request; all restored afterwards.
class HardwareStatsReport : public ::testing::Test
{
protected:
    static constexpr int kPlayerSettingsSlot = 0;

    void SetUp() override
    {
        EnsureScriptingEngine();
        InstallWebRequests();
        SetPreferenceStore(&m_Store);
        m_Previous = GetGameManagerAt(kPlayerSettingsSlot);
        // The slot only has to answer the settings the report reads.
        settings.reset(new PlayerSettings(kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kPlayerSettingsSlot, settings.get());
        settings->bundleIdentifier = "com.olvex/cards&co \xC3";
        settings->cloudProjectId = "proj-7";
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedCaps = caps;
        caps.rendererString = "Render er";
        caps.vendorString = "Vendor/X";
        caps.versionString = "OpenGL ES 3.2 Mesa 22.3";
        caps.driverVersionString = "Mesa 22.3";
        ASSERT_TRUE(server.Start());
        SetWebRequestTrustedCertificates(server.CertificateAuthorityPem());
        server.SetHandler([](const WebFixtureRequest&) { return WebFixtureResponse{200, "OK", {}, {"ok"}, true, 0}; });
    }
    void TearDown() override
    {
        ReleaseHardwareStatsRequest();
        SetWebRequestTrustedCertificates(std::string());
        SetHardwareStatsService("", "");
        GetGraphicsCaps() = m_SavedCaps;
        SetGameManagerAt(kPlayerSettingsSlot, m_Previous);
        SetPreferenceStore(nullptr);
    }
    std::string ServiceHost() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    FileTestFolder m_Folder;
    UserDefaults m_Store{m_Folder / "Defaults"};
    Object* m_Previous = nullptr;
    GraphicsCaps m_SavedCaps;
    std::unique_ptr<PlayerSettings> settings;
    WebFixture server;
};

TEST_F(HardwareStatsReport, NothingLeavesInUnattendedRunsOrWithAnalyticsOff)
{
    struct Case
    {
        const char* name;
        const char* argument;
        bool submitAnalytics;
    };
    const Case cases[] = {
        {"batch mode", "-batchmode", true},
        {"automated run", "-automated", true},
        {"analytics off", nullptr, false},
    };
    SetHardwareStatsService(ServiceHost(), "salt");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GlesTest::CommandLineScope arguments(c.argument != nullptr ? std::vector<std::string>{c.argument}
                                                                   : std::vector<std::string>{});
        settings->submitAnalytics = c.submitAnalytics;
        SubmitHardwareStats();
        EXPECT_EQ(GetPreferenceString("StatsDone"), "");
    }
    usleep(200000);
    EXPECT_TRUE(server.Requests().empty());

    // The same service with an interactive run and analytics on does report: the cases above
    // were held back by their condition alone.
    settings->submitAnalytics = true;
    SubmitHardwareStats();
    EXPECT_EQ(GetPreferenceString("StatsDone"), "yes");
    for (int i = 0; i < 400 && server.Requests().empty(); ++i)
        usleep(10000);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HardwareStatsReport, OneReportPerInstallationWithTheFieldsInOrder)
{
    // Without a configured service nothing is sent and the guard stays unset.
    SetHardwareStatsService("", "salt");
    SubmitHardwareStats();
    EXPECT_EQ(GetPreferenceString("StatsDone"), "");

    const std::string salt = "ThisIsTheTestSaltOfTwentyEi-";
    SetHardwareStatsService(ServiceHost(), salt);
    SubmitHardwareStats();
    EXPECT_EQ(GetPreferenceString("StatsDone"), "yes");
    SubmitHardwareStats(); // a second start posts nothing
    for (int i = 0; i < 400 && server.Requests().empty(); ++i)
        usleep(10000);
    usleep(200000);
    const std::vector<WebFixtureRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const WebFixtureRequest& post = seen[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/HWStats.cgi");
    EXPECT_EQ(post.headers.at("content-type"), "application/x-www-form-urlencoded");

    std::vector<std::pair<std::string, std::string>> fields;
    size_t at = 0;
    while (at <= post.body.size())
    {
        size_t end = post.body.find('&', at);
        if (end == std::string::npos)
            end = post.body.size();
        const std::string field = post.body.substr(at, end - at);
        const size_t equals = field.find('=');
        fields.push_back({field.substr(0, equals), field.substr(equals + 1)});
        at = end + 1;
    }
    const char* names[] = {"os",    "cpu",      "gfxname", "gfxvendor", "gfxversion", "gfxdriver", "cpucount",
                           "ram",   "vram",     "screen",  "platform",  "flags",      "hash",      "appId",
                           "uuid",  "model",    "olvex",   "build",     "projectId"};
    ASSERT_EQ(fields.size(), 19u) << post.body;
    for (size_t i = 0; i < 19; ++i)
        EXPECT_EQ(fields[i].first, names[i]);
    EXPECT_EQ(fields[2].second, "Render+er");
    EXPECT_EQ(fields[3].second, "Vendor%2fX");
    EXPECT_EQ(fields[4].second, "OpenGL+ES+3.2");
    EXPECT_EQ(fields[10].second, "8");
    EXPECT_EQ(fields[13].second, "com.olvex%2fcards%26co+%c3");
    EXPECT_EQ(fields[14].second, DeviceUniqueIdentifier());
    EXPECT_EQ(fields[16].second, kEngineVersionString);
    EXPECT_EQ(fields[18].second, "proj-7");
    std::string cpu = ProcessorTypeText();
    if (cpu.empty())
        cpu = "UNKNOWN";
    EXPECT_EQ(fields[12].second, Md5Hex(salt + DeviceUniqueIdentifier() + OperatingSystemText() + cpu + "Render er" +
                                        "Vendor/X" + "OpenGL ES 3.2"));
    const int flags = std::stoi(fields[11].second);
    EXPECT_EQ(flags & ((1 << 6) | (1 << 11) | (1 << 30)), (1 << 6) | (1 << 11) | (1 << 30));
    EXPECT_LT(flags, 0);
}
} // namespace
