/*
 * Answers questions from the process-wide settings and flags. The endpoint getters read a setting
 * on first use, check it, log a bad one and store the outcome, so later calls skip both the read
 * and the warning. Two separate tests compare the review number with the client version, and they
 * differ in how they treat text that is no number. The rest flips option bits and tracks a
 * smallest score.
 */
#include "Game/Net/GameGlobals.h"

#include "Game/Net/HostBridges.h"
#include "Platform/Corlib/Format/NumberFormat.h"
#include "Platform/Corlib/System/Format.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"

#include <stdexcept>
#include <string>
#include <strings.h>

bool GameGlobals::InReview()
{
    const std::string text = ReviewNumberText ? rt::StringToUtf8(ReviewNumberText.get()) : std::string();
    // Missing and empty text both count as review number 0.
    if (text.empty())
        return 0 < ClientVersionNumber;
    size_t used = 0;
    long long number = 0;
    try
    {
        number = std::stoll(text, &used);
    }
    catch (const std::exception&)
    {
        // The text is not empty here, so a count of 0 can't equal its size. Failed parses thus
        // join the partial ones below, such as "12a" with 2 of 3 characters used.
        used = 0;
    }
    if (used != text.size())
    {
        LogLine("review number is not a number: " + text);
        return false;
    }
    return number < ClientVersionNumber;
}

void GameGlobals::ToggleOption(int32_t group, char16_t key)
{
    struct Toggle
    {
        int32_t group;
        char16_t key;
        int32_t bits;
    };
    // The masks are XORed in, so the same key twice restores the old state. Mask 6 covers masks 2
    // and 4 together: with only bit 2 set, 'r' in group 101 leaves only bit 4.
    static constexpr Toggle kToggles[] = {
        {102, u'x', 32}, {102, u'y', 64}, {102, u'|', 128}, {102, u'}', 16},
        {101, u'n', 2},  {101, u'p', 4},  {101, u'r', 6},   {101, u'}', 8},
    };
    for (const Toggle& t : kToggles)
        if (t.group == group && t.key == key)
        {
            OptionBits ^= t.bits;
            return;
        }
}

void GameGlobals::NoteServerMinimumScore(int64_t minimumScore)
{
    if (minimumScore <= 1)
        return;
    // 0 stands for no score noted yet. Scores 500, 200, 1 and 300 in turn leave 200.
    if (ReliefThreshold == 0 || minimumScore < ReliefThreshold)
        ReliefThreshold = minimumScore;
}

namespace
{
rt::Ref<rt::String> Setting(const char* name, const char* fallback)
{
    return OlvexEngine::ClientSettings::GetString(rt::NewStringUtf8(name), rt::NewStringUtf8(fallback));
}
} // namespace

rt::Ref<rt::String> ServerConfig::get_GameHost()
{
    if (GameHost)
        return GameHost;
    GameHost = Setting(kGameHostSetting, kDefaultGameHost);
    // Kept as it is: every connect then finds the server unreachable, which is what such a setting
    // means; said here, where the cause is plain.
    if (GameHost->Length() == 0)
        Engine().LogWarning(std::string("The ") + kGameHostSetting +
                            " setting is empty, so the game server cannot be reached");
    return GameHost;
}

int32_t ServerConfig::get_GamePort()
{
    if (GamePort != 0)
        return GamePort;
    // The null fallback lets an absent setting take the default port without a warning.
    rt::Ref<rt::String> text = OlvexEngine::ClientSettings::GetString(rt::NewStringUtf8(kGamePortSetting), nullptr);
    int64_t port = kDefaultGamePort;
    if (text && corlib::ParseInteger(text->View(), 1, 65535, &port) != corlib::ParseStatus::Ok)
    {
        Engine().LogWarning("The game port setting is not a port from 1 to 65535, so the default is used: " +
                            rt::StringToUtf8(text.get()));
        port = kDefaultGamePort;
    }
    GamePort = static_cast<int32_t>(port);
    return GamePort;
}

bool ServerConfig::IsRefusedWebBase(const std::string& base)
{
    static const char kPlain[] = "http://";
    constexpr size_t kPlainLength = sizeof(kPlain) - 1;
    if (base.size() < kPlainLength || strncasecmp(base.c_str(), kPlain, kPlainLength) != 0)
        return false;
    // Read strictly: anything but the loopback address and a port (credentials, another name
    // that begins like it) is refused rather than guessed at.
    const std::string authority = base.substr(kPlainLength, base.find_first_of("/?#", kPlainLength) - kPlainLength);
    const std::string loopback = kPlainLoopbackHost;
    if (authority.compare(0, loopback.size(), loopback) != 0)
        return true;
    const std::string port = authority.substr(loopback.size());
    if (port.empty())
        return false;
    return port[0] != ':' || port.find_first_not_of("0123456789", 1) != std::string::npos;
}

rt::Ref<rt::String> ServerConfig::get_WebBase()
{
    if (WebBase)
        return WebBase;
    WebBase = Setting(kWebBaseSetting, kDefaultWebBase);
    const std::string base = rt::StringToUtf8(WebBase.get());
    if (IsRefusedWebBase(base))
    {
        Engine().LogWarning(std::string("The web_base setting asks for plain http to a host other than ") +
                            kPlainLoopbackHost + ", so the default is used: " + base);
        WebBase = rt::NewStringUtf8(kDefaultWebBase);
    }
    return WebBase;
}

bool GameGlobals::InReviewMode()
{
    rt::Ref<rt::String> text = ReviewNumberText ? ReviewNumberText : rt::NewStringUtf8(kDefaultReviewNumber);
    int32_t review = 0;
    // Unlike in InReview, text that is no number counts as 0: with version 9, "abc" gives true
    // here and false there.
    if (!sys::Int32::TryParse(text, review))
        review = 0;
    return review < ClientVersionNumber;
}
