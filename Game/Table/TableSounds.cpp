// The table's voices and effects: a played card's spoken name and an operation's word, in the
// voice of the acting player's gender with a chance of an alternative recording, and plain table
// effects. Everything ends in the game's sound player through the widget link.
#include "Game/Table/TableController.h"

#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/UIToolkit/Core/UITools.h"

namespace
{
namespace C = ContentNames;

void PlaySound(const std::string& name)
{
    rt::Ref<rt::String> text = rt::NewStringUtf8(name);
    SeatWidgets().PlayEffect(text.get());
}

// The gender code of the seat's player (0 when the entry holds none); false when the seat has no
// entry, and then nothing is spoken.
bool SeatGender(const rt::Ref<RoomUserList>& users, int32_t seat, int32_t* gender)
{
    rt::Ref<GamePlayer> player;
    if (!users->BySeat->TryGetValue(uint16_t(seat), player))
        return false;
    *gender = player ? player->FlagA : 0;
    return true;
}

bool InSet(int32_t value, std::initializer_list<int32_t> set)
{
    for (int32_t v : set)
        if (v == value)
            return true;
    return false;
}
}  // namespace

int32_t TableController::RollPercent()
{
    return RollSource ? RollSource->Invoke(1, 100) : UITools::RandomInclusive(1, 100);
}

void TableController::PlayCardVoice(int32_t valueIndex, int32_t seat)
{
    int32_t gender = 0;
    if (!SeatGender(roomUsers, seat, &gender))
        return;
    const std::string prefix = C::kCardVoicePrefixes[gender == 1 ? 1 : 0];
    const int32_t r = RollPercent();
    const char* const* alt = C::kCardAlternatives; // A, B, C, D, E
    if (valueIndex >= 0 && valueIndex <= 21 && r <= 30)
    {
        if (valueIndex == 9 || valueIndex == 21)
            return PlaySound(prefix + alt[2]);
        if (valueIndex == 10 || valueIndex == 11)
            return PlaySound(prefix + alt[1]);
        if (valueIndex == 16 || valueIndex == 17)
            return PlaySound(prefix + alt[0]);
    }
    if (r >= 90 && r <= 100)
        return PlaySound(prefix + alt[3]);
    if (r >= 80 && r <= 89 && InSet(valueIndex, {2, 4, 6, 12, 13, 14, 18, 19, 20}))
        return PlaySound(prefix + alt[4]);
    PlaySound(prefix + std::to_string(valueIndex));
}

void TableController::PlayOperationVoice(rt::Ref<rt::String> soundName, int32_t seat)
{
    int32_t gender = 0;
    if (!SeatGender(roomUsers, seat, &gender))
        return;
    const std::string prefix = C::kOperationVoicePrefixes[gender == 1 ? 1 : 0];
    const std::string word = rt::StringToUtf8(soundName.get());
    const int32_t r = RollPercent();
    if (r > 30)
        return PlaySound(prefix + word);
    const char* const* words = C::kOperationWords; // 0x01 0x02 0x04 0x10 0x20, upgraded 0x20
    const char* const* alt = C::kOperationAlternatives; // F, G, H
    if (word == words[0])
        return PlaySound(prefix + (RollPercent() <= 50 ? alt[0] : alt[1]));
    if (word == words[1] || word == words[3] || word == words[4])
        return PlaySound(prefix + alt[2]);
    PlaySound(prefix + word);
}

void TableController::PlayTableEffect(rt::Ref<rt::String> soundName)
{
    PlaySound(C::kTableEffectPrefix + rt::StringToUtf8(soundName.get()));
}
