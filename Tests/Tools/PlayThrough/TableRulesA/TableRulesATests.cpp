// A play-through of the real client at table A (the match room of kind 3001) through a round the
// loopback server plays by the rules, as TableRulesRoad.h describes it: a claim offered on the
// banker's first play, confirmed by finger, the result with the rules' scores and the coins moved.
#include "Tests/Tools/PlayThrough/TableRulesRoad.h"

namespace playthrough::table_rules
{
const RulesKind& PlayedKind()
{
    return RulesKindOf('A');
}
} // namespace playthrough::table_rules
