// A table B deal in which the own seat wins after a bot has: chair 1, the banker, is dealt a win
// worth three units (a triple of index 0 with two flagged cards and a pair) and takes it at the
// opening, each other seat paying 300; chair 2 then plays first, a 0x29 beside its triple, which
// completes the own hand (chair 0: a triple and a 0x29) and no other; the own claim is worth one
// unit from each of the two seats still in. The seats still in play on after it. Header-only test
// support: the server's tests and the play-throughs include it.
#pragma once

#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::test {

inline constexpr uint8_t kLateWinCard = 0x29;

inline RoundScript LateWinRound(uint64_t seed) {
  RoundScript script;
  script.seed = seed;
  script.offers = false;
  script.bankerChair = 1;
  script.deck.hands[0] = {0x23, 0x23, 0x23, kLateWinCard};
  script.deck.hands[1] = {0x11, 0x11, 0x01, 0x22, 0x22};
  script.deck.hands[2] = {0x28, 0x28, 0x28, kLateWinCard};
  script.deck.hands[3] = {0x2A, 0x2C, 0x02, 0x04};
  return script;
}

}  // namespace olvex::gameserver::test
