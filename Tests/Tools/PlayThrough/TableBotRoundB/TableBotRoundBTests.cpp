// A play-through of the real client at table B (kind 10, four players at eight chairs) through a
// round the own seat plays on the table's own auto-play, as TableBotRoad.h describes it; the
// result is the settlement list.
#include "Tests/Tools/PlayThrough/TableBotRoad.h"

namespace playthrough::bot_round
{
const BotKind& PlayedKind()
{
    static const BotKind kind{'B', 10, C::kTableSceneB, [] { return TableControllerB::get_Instance().get(); }};
    return kind;
}
} // namespace playthrough::bot_round
