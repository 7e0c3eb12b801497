// A newcomer's seeded rounds at table D (kind 333), as TableNewcomerRoad.h describes them.
#include "Tests/Tools/PlayThrough/TableNewcomerRoad.h"

namespace playthrough::table_newcomer
{
const NewcomerKind& PlayedKind()
{
    static const NewcomerKind kind{'D', 333, C::kTableSceneD, false, kRounds};
    return kind;
}
} // namespace playthrough::table_newcomer
