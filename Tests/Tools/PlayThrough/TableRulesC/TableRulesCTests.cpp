// A play-through of the real client at table C (kind 301) through a round the loopback server plays
// by the rules, as TableRulesRoad.h describes it: the winning hand holds a group of index 2 that the
// wild card completes, and the claim popup and the result draw the wild card in it.
#include "Tests/Tools/PlayThrough/TableRulesRoad.h"

namespace playthrough::table_rules
{
const RulesKind& PlayedKind()
{
    return RulesKindOf('C');
}
} // namespace playthrough::table_rules
