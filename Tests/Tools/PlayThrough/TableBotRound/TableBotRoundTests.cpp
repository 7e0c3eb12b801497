// A play-through of the real client at table D (kind 333) through a round the own seat plays on
// the table's own auto-play, as TableBotRoad.h describes it.
#include "Tests/Tools/PlayThrough/TableBotRoad.h"

namespace playthrough::bot_round
{
const BotKind& PlayedKind()
{
    static const BotKind kind{'D', 333, C::kTableSceneD, [] { return TableControllerD::get_Instance().get(); }};
    return kind;
}
} // namespace playthrough::bot_round
