// A play-through of the real client playing a card by finger at table A, reached through the
// match room of kind 3001 (server type 4): the road, the ready button, a tapped card and the play
// button, as TablePlayRoad.h describes them.
#include "Tests/Tools/PlayThrough/TablePlayRoad.h"

namespace playthrough::table_play
{
const TableKind& PlayedKind()
{
    static const TableKind kind{'A', 3001, C::kTableSceneA, true, 26, {}, {}};
    return kind;
}
} // namespace playthrough::table_play
