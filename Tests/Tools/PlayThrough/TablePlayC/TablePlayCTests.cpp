// A play-through of the real client playing a card by finger at table C (kind 301), whose deck
// holds two wild cards the finger never plays: the road, the ready button, a tapped card and the
// play button, as TablePlayRoad.h describes them.
#include "Tests/Tools/PlayThrough/TablePlayRoad.h"

namespace playthrough::table_play
{
const TableKind& PlayedKind()
{
    static const TableKind kind{'C', 301, C::kTableSceneC, false, 26, {}, {}};
    return kind;
}
} // namespace playthrough::table_play
