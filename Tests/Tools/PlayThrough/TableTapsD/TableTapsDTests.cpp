// Taps on the own hand at table D (kind 333), as TableTapsRoad.h describes them.
#include "Tests/Tools/PlayThrough/TableTapsRoad.h"

namespace playthrough::table_taps
{
const TapsKind& PlayedKind()
{
    static const TapsKind kind{'D', 333, C::kTableSceneD, false, 3, {}};
    return kind;
}
} // namespace playthrough::table_taps
