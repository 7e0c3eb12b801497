#include "Game/Net/GameGlobals.h"

void GameGlobals::ToggleOption(int32_t group, char16_t key)
{
    struct Toggle
    {
        int32_t group;
        char16_t key;
        int32_t bits;
    };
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
    if (ReliefThreshold == 0 || minimumScore < ReliefThreshold)
        ReliefThreshold = minimumScore;
}

rt::Ref<rt::String> ServerConfig::get_GameHost()
{
    if (!GameHost)
        GameHost = rt::NewStringUtf8("127.0.0.1");
    return GameHost;
}
