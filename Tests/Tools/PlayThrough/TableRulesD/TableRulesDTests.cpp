// A play-through of the real client at table D (kind 333) through two rounds the loopback server
// plays by the rules, as TableRulesRoad.h describes them: first a finger plays the card a bot's hand
// waits for and the bot wins on it; then the claim offered on the banker's first play is confirmed
// by finger, and the result and the coins show both rounds.
#include "Tests/Tools/PlayThrough/TableRulesRoad.h"

namespace playthrough::table_rules
{
const RulesKind& PlayedKind()
{
    return RulesKindOf('D');
}
} // namespace playthrough::table_rules
