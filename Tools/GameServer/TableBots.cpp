/*
 * Picks a bot's moves by asking the table rules what a hand allows and choosing among the answers.
 * Melds and gathers follow a fixed preference and use no randomness; only the discard advances the
 * seeded state, so the same sequence of calls replays identically.
 */
#include "Tools/GameServer/TableBots.h"

#include <algorithm>
#include <vector>

namespace olvex::gameserver {

TableBots::TableBots(const TableRules& rules, uint64_t seed, BotPlay play)
    : rules_(rules), draw_(seed ^ 0xB075B075B075B075ull), play_(play) {}

uint8_t TableBots::MeldKind(uint8_t offered) {
  for (uint8_t bit : {kMeldFive, kMeldFour, kMeldThree}) {
    if ((offered & bit) != 0) return bit;
  }
  return 0;
}

std::optional<GatherOption> TableBots::Gather(const SeatCards& seat) const {
  const std::vector<GatherOption> options = rules_.Gathers(seat);
  if (options.empty()) return std::nullopt;
  return options.front();
}

// The hand must hold at least one card, since the draw is taken modulo the number of candidates.
uint8_t TableBots::Discard(const SeatCards& seat) {
  Bytes free = rules_.FreeCards(seat);
  if (free.empty()) free = seat.hand;  // every card declared: one group gives way
  Bytes candidates;
  for (uint8_t code : free) {
    if (rules_.Playable(code)) candidates.push_back(code);
  }
  if (candidates.empty()) candidates = free;
  std::sort(candidates.begin(), candidates.end());
  // Duplicates go so that each code is equally likely: 5, 5, 9 leaves two choices.
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  // This draws even for a single candidate, unlike the final pick below.
  if (play_ == BotPlay::Easy) return candidates[NextRandom(draw_) % candidates.size()];

  HandShape best{-1, -1};
  Bytes tied;
  for (uint8_t code : candidates) {
    Bytes rest = free;
    rest.erase(std::find(rest.begin(), rest.end(), code));
    const HandShape shape = rules_.Shape(rest);
    // Shapes (2,1), (3,0), (3,0) leave the last two codes tied: the second clears the list, the
    // third joins it.
    if (best < shape) {
      best = shape;
      tied.clear();
    }
    if (shape == best) tied.push_back(code);
  }
  // A flagged card scores: its plain twin goes first.
  Bytes kept;
  for (uint8_t code : tied) {
    const bool plainTwin = TableRules::IsFlagged(code) &&
                           std::find(tied.begin(), tied.end(), TableRules::PlainCard(rules_.ValueIndex(code))) != tied.end();
    if (!plainTwin) kept.push_back(code);
  }
  if (kept.size() == 1) return kept.front();
  return kept[NextRandom(draw_) % kept.size()];
}

}  // namespace olvex::gameserver
