// A play-through of the real client at table C (kind 301) through a round the server plays for
// the own seat once the auto-play button asked it to (400/4), as TableBotRoad.h describes it.
#include "Tests/Tools/PlayThrough/TableBotRoad.h"

namespace playthrough::bot_round
{
const BotKind& PlayedKind()
{
    static const BotKind kind{'C', 301, C::kTableSceneC, [] { return TableControllerC::get_Instance().get(); }, true};
    return kind;
}
} // namespace playthrough::bot_round
