// A newcomer's seeded rounds at table C (kind 301), as TableNewcomerRoad.h describes them.
#include "Tests/Tools/PlayThrough/TableNewcomerRoad.h"

namespace playthrough::table_newcomer
{
const NewcomerKind& PlayedKind()
{
    static const NewcomerKind kind{'C', 301, C::kTableSceneC, false, kRounds};
    return kind;
}
} // namespace playthrough::table_newcomer
