// A play-through of the real client at table A (kind 3001, through the match room) through a round
// the own seat plays on the table's own auto-play, as TableBotRoad.h describes it; the match server
// deals the second round itself.
#include "Tests/Tools/PlayThrough/TableBotRoad.h"

namespace playthrough::bot_round
{
const BotKind& PlayedKind()
{
    static const BotKind kind{'A', 3001, C::kTableSceneA, [] { return TableControllerA::get_Instance().get(); }};
    return kind;
}
} // namespace playthrough::bot_round
