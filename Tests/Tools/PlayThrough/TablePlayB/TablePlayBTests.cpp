// A play-through of the real client playing a card by finger at table B (kind 10), the
// eight-chair table where four play: the road, the ready button, a tapped card and the play
// button, as TablePlayRoad.h describes them.
#include "Tests/Tools/PlayThrough/TablePlayRoad.h"

namespace playthrough::table_play
{
const TableKind& PlayedKind()
{
    static const TableKind kind{'B', 10, C::kTableSceneB, false, 5, {}, {}, 3, 16};
    return kind;
}
} // namespace playthrough::table_play
