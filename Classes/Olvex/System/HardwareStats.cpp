#include "Classes/Olvex/System/HardwareStats.h"

#include "Classes/Olvex/System/SystemInfo.h"
#include "Classes/Screen/ScreenManager.h"
#include "Classes/Screen/SystemTexts.h"
#include "Platform/Corlib/Security/Md5.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Runtime/Persistence/RuntimeHelpers.h"
#include "Runtime/Persistence/WebStreams/WWW.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/CommandLine.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <cstdlib>
#include <cstring>

namespace
{
WWW* gRequest = nullptr;
bool gServiceSet = false;
std::string gHost;
std::string gSalt;

// Reads the environment once, and only if SetHardwareStatsService has not run, so settings given
// by code are not overwritten. An unset variable becomes empty text because a std::string cannot
// be built from null.
void LoadServiceDefaults()
{
    if (gServiceSet)
        return;
    const char* host = std::getenv("OLVEX_HWSTATS_HOST");
    const char* salt = std::getenv("OLVEX_HWSTATS_SALT");
    gHost = host != nullptr ? host : "";
    gSalt = salt != nullptr ? salt : "";
    gServiceSet = true;
}

const char kStatsDone[] = "StatsDone";
} // namespace

void SetHardwareStatsService(const std::string& host, const std::string& salt)
{
    gHost = host;
    gSalt = salt;
    gServiceSet = true;
}

std::string EscapeFormValue(const std::string& value)
{
    static const char kDigits[] = "0123456789abcdef";
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(value.size());
    // The unsigned type makes bytes from 0x80 up compare above 0x7e and keeps c >> 4 within the 16
    // digits. A slash, 0x2f, gives "%2f"; the bytes c3 a9 give "%c3%a9".
    for (unsigned char c : value)
    {
        if (c == ' ')
            out += '+';
        else if (c < 0x20 || c > 0x7e || std::strchr(kReserved, c) != nullptr)
        {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string ReduceGraphicsVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty() || driver.size() > version.size())
        return version;
    const size_t at = version.find(driver);
    // The character before the driver text goes too, so at must be at least 1 for at - 1 not to
    // wrap, and 2 for some text to remain in front. With "ES 3.0 v42 beta" and driver "v42", at is
    // 7: the first 6 characters and " beta" join to "ES 3.0 beta".
    if (at == std::string::npos || at < 2)
        return version;
    return version.substr(0, at - 1) + version.substr(at + driver.size());
}

void SubmitHardwareStats()
{
    LoadServiceDefaults();
    // Off unless a service is configured: nothing leaves the machine by default.
    if (gHost.empty() || !IsInteractiveSession())
        return;
    PlayerSettings* player = PlayerSettingsInstance();
    if (player == nullptr || !player->GetSubmitAnalytics() || GetPreferenceBool(kStatsDone, false))
        return;
    // Set only after the gates, so a run without a host or with analytics off does not use up the
    // single attempt.
    SetPreferenceBool(kStatsDone, true);

    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string os = OperatingSystemText();
    std::string cpu = ProcessorTypeText();
    if (cpu.empty())
        cpu = "UNKNOWN";
    const std::string version = ReduceGraphicsVersion(caps.versionString, caps.driverVersionString);
    const std::string uuid = DeviceUniqueIdentifier();
    BuildSettings* build = BuildSettingsInstance();
    const std::string buildVersion = build != nullptr ? build->m_Version : "0.0.0";
    // Bits 6, 11, 30 and 31 are set on every report. Bit 31 is the sign bit, so the %i below
    // prints a negative number: -1073739712 when neither optional bit is added.
    int32_t flags = (1 << 6) | (1 << 11) | (1 << 30) | static_cast<int32_t>(1u << 31);
    if (caps.gles.hasDepthTextures)
        flags |= 1 << 24;
    if (caps.gles.hasShadowSamplers)
        flags |= 1 << 25;
    ScreenManager* screen = ScreenManagerInstance();

    // The digest takes the texts as they are before form escaping, with the "UNKNOWN" substitute
    // and the reduced version already in place. Their order is part of the result, so moving one
    // changes the hash.
    const std::string digestInput = gSalt + uuid + os + cpu + caps.rendererString + caps.vendorString + version;
    const std::string hash = corlib::Md5::Hex(corlib::Md5::Of(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(digestInput.data()), digestInput.size())));

    std::string body;
    body += "os=" + EscapeFormValue(os);
    body += "&cpu=" + EscapeFormValue(cpu);
    body += "&gfxname=" + EscapeFormValue(caps.rendererString);
    body += "&gfxvendor=" + EscapeFormValue(caps.vendorString);
    body += "&gfxversion=" + EscapeFormValue(version);
    body += "&gfxdriver=" + EscapeFormValue(caps.driverVersionString);
    body += FormatToString("&cpucount=%i", DeviceProcessorCount());
    body += FormatToString("&ram=%i", static_cast<int>(SystemMemoryMegabytes()));
    body += FormatToString("&vram=%i", static_cast<int>(caps.videoMemoryMB));
    body += "&screen=" + EscapeFormValue(FormatToString("%u x %u", static_cast<unsigned>(screen != nullptr ? screen->Width() : 0),
                                                        static_cast<unsigned>(screen != nullptr ? screen->Height() : 0)));
    body += FormatToString("&platform=%i", GetRuntimePlatform());
    body += FormatToString("&flags=%i", flags);
    body += "&hash=" + hash;
    body += "&appId=" + EscapeFormValue(player->bundleIdentifier);
    body += "&uuid=" + uuid;
    body += "&model=" + std::string(DeviceModelIdentifier());
    body += "&olvex=" + std::string(WWWEngineVersion());
    body += "&build=" + buildVersion;
    if (!player->cloudProjectId.empty())
        body += "&projectId=" + player->cloudProjectId;

    WWWHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    const std::string url = "https://" + gHost + "/HWStats.cgi";
    // Drops the request of an earlier report first; overwriting gRequest would lose the only
    // pointer kept to it.
    ReleaseHardwareStatsRequest();
    gRequest = WWW::Create(url.c_str(), reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()),
                           headers);
}

void ReleaseHardwareStatsRequest()
{
    if (gRequest != nullptr)
    {
        // Clearing the pointer after the release makes a repeated call do nothing instead of
        // releasing twice.
        gRequest->Release();
        gRequest = nullptr;
    }
}
