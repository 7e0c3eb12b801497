// A play-through of the real client following a whole round at table B (kind 10), the eight-chair
// table where four play from hands of five and four cards, so the wall lasts long: the bots' pause
// is shorter than at the other tables. As TableTurnsRound.h describes it.
#include "Tests/Tools/PlayThrough/TableTurnsRound.h"

namespace playthrough::table_turns
{
const TurnsKind& PlayedKind()
{
    static const TurnsKind kind{'B', 10, C::kTableSceneB, false, 93, 700, ThreeOthersSeatedAtB, {}};
    return kind;
}
} // namespace playthrough::table_turns
