// Taps on the own hand at table A, reached through the match room of kind 3001, as TableTapsRoad.h
// describes them.
#include "Tests/Tools/PlayThrough/TableTapsRoad.h"

namespace playthrough::table_taps
{
const TapsKind& PlayedKind()
{
    static const TapsKind kind{'A', 3001, C::kTableSceneA, true, 3, {}};
    return kind;
}
} // namespace playthrough::table_taps
