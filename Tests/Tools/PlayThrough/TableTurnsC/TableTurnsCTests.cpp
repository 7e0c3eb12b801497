// A play-through of the real client following a whole round at table C (kind 301), whose deck holds
// two wild cards the own seat never plays, as TableTurnsRound.h describes it.
#include "Tests/Tools/PlayThrough/TableTurnsRound.h"

namespace playthrough::table_turns
{
const TurnsKind& PlayedKind()
{
    static const TurnsKind kind{'C', 301, C::kTableSceneC, false, 36, 1000, {}, {}};
    return kind;
}
} // namespace playthrough::table_turns
