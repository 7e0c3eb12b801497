// A play-through of the real client at table B (kind 10, four players) through a round the loopback
// server plays by the rules, as TableRulesRoad.h describes it: after the banker's dealt win, which
// the own seat pays for, the own claim on the next seat's play empties the own hand (400/110), the
// bots play on, and the settlement books the own claim a win with the sums.
#include "Tests/Tools/PlayThrough/TableRulesRoad.h"

namespace playthrough::table_rules
{
const RulesKind& PlayedKind()
{
    return RulesKindOf('B');
}
} // namespace playthrough::table_rules
