// A play-through of the real client at table B (kind 10, four players) through a round the loopback
// server plays by the rules, as TableRulesRoad.h describes it: the own claim on the banker's first
// play empties the own hand (400/110), the bots play on, and the settlement lists the sums.
#include "Tests/Tools/PlayThrough/TableRulesRoad.h"

namespace playthrough::table_rules
{
const RulesKind& PlayedKind()
{
    return RulesKindOf('B');
}
} // namespace playthrough::table_rules
