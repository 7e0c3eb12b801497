// A play-through of the real client following a whole round at table A, reached through the match
// room of kind 3001, as TableTurnsRound.h describes it.
#include "Tests/Tools/PlayThrough/TableTurnsRound.h"

namespace playthrough::table_turns
{
const TurnsKind& PlayedKind()
{
    static const TurnsKind kind{'A', 3001, C::kTableSceneA, true, 34, 1000, {}, {}};
    return kind;
}
} // namespace playthrough::table_turns
