// Taps on the own hand at table B (kind 10), where four play and drawn cards go to the third
// numbered column, the three others seated from the room logon on, as TableTapsRoad.h describes
// them.
#include "Tests/Tools/PlayThrough/TableTapsRoad.h"

namespace playthrough::table_taps
{
const TapsKind& PlayedKind()
{
    static const TapsKind kind{'B', 10, C::kTableSceneB, false, 2, ThreeOthersSeatedAtB};
    return kind;
}
} // namespace playthrough::table_taps
