// A newcomer's seeded rounds at table A, a match of the kind 3001 reached through its match room, as
// TableNewcomerRoad.h describes them.
#include "Tests/Tools/PlayThrough/TableNewcomerRoad.h"

namespace playthrough::table_newcomer
{
const NewcomerKind& PlayedKind()
{
    static const NewcomerKind kind{'A', 3001, C::kTableSceneA, true, kRounds};
    return kind;
}
} // namespace playthrough::table_newcomer
