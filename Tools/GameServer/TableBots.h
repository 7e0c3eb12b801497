// How the loopback server's bots play a round to win: they claim every winning card (the round
// asks them first), lay the largest meld a played card offers them, gather and upgrade whenever
// their hand lets them, and play the card whose loss keeps their hand's most groups and then most
// pairs (TableRules::Shape) - never the wild card, a plain card before its flagged twin, and among
// cards that keep as much the round's seeded draw decides. At the easy level (BotPlay::Easy), the one
// a newcomer can beat, a bot claims, melds and gathers alike but keeps no groups in mind when it
// plays: any card it may play, the seeded draw picking (never the wild card).
//
// Owns: its draw's state, which a copy of the round copies along. Not thread-safe.
#pragma once

#include <cstdint>
#include <optional>

#include "Tools/GameServer/TableRules.h"

namespace olvex::gameserver {

// How well the bots play.
enum class BotPlay : uint8_t {
  Keen,  // every play keeps the most groups: what the seeded tests' deals were made for
  Easy,  // plays without keeping groups: the loopback server program's default
};

class TableBots {
 public:
  TableBots(const TableRules& rules, uint64_t seed, BotPlay play = BotPlay::Keen);

  // The meld a bot lays of the offered bits (0x01, 0x02, 0x04): the largest; 0 for none.
  static uint8_t MeldKind(uint8_t offered);
  // The declaration a bot makes now, if any: the first the rules list.
  std::optional<GatherOption> Gather(const SeatCards& seat) const;
  // The card a bot plays from its hand; the seeded draw moves on when it breaks a tie.
  uint8_t Discard(const SeatCards& seat);

 private:
  TableRules rules_;
  uint64_t draw_;
  BotPlay play_;
};

}  // namespace olvex::gameserver
