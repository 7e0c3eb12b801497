// A newcomer's seeded rounds at table C (kind 301), as TableNewcomerRoad.h describes them.
#include "Tests/Tools/PlayThrough/TableNewcomerRoad.h"

namespace playthrough::table_newcomer
{
const NewcomerKind& PlayedKind()
{
    // Seeds 1 to 28: at seed 29 the server refuses the newcomer's group answers (a group of four
    // of card 3 the choice panel offers, "declaration 32 of card 3 answered to an offer of 16"),
    // with the round played as before the game's clock was the run's.
    static const NewcomerKind kind{'C', 301, C::kTableSceneC, false, 28};
    return kind;
}
} // namespace playthrough::table_newcomer
