// A newcomer's seeded rounds at table B (kind 10), as TableNewcomerRoad.h describes them.
#include "Tests/Tools/PlayThrough/TableNewcomerRoad.h"

namespace playthrough::table_newcomer
{
const NewcomerKind& PlayedKind()
{
    static const NewcomerKind kind{'B', 10, C::kTableSceneB, false, kRounds};
    return kind;
}
} // namespace playthrough::table_newcomer
