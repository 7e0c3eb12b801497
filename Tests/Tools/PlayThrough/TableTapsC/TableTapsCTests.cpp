// Taps on the own hand at table C (kind 301), whose wild card no tap plays, as TableTapsRoad.h
// describes them.
#include "Tests/Tools/PlayThrough/TableTapsRoad.h"

namespace playthrough::table_taps
{
const TapsKind& PlayedKind()
{
    static const TapsKind kind{'C', 301, C::kTableSceneC, false, 3, {}};
    return kind;
}
} // namespace playthrough::table_taps
