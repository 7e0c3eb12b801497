// Two table D (kind 333) deals with the own seat at chair 0 and the banker at chair 2, for the
// rounds' tests and the play-throughs that play them by finger. Header-only test support.
//
// GroupLetGoRound: the banker's first play is a 0x2A, of which the own hand holds three; the own
// seat melds four with it, and the replacement (first in the wall) is its fourth 0x02: a group to
// declare on its own turn. Let go (the table's clock answers it empty) and the fourth 0x02
// played, the hand is one 0x29 short of a win: the own seat's next draw (fourth in the wall) is that
// card, or a bot plays it before (with kGroupLetGoSeed one does).
//
// MeldRunRound: the own seat is offered a meld of three on every play of the round's first seven,
// lays it and plays a card no other seat wants. The own hand is seven pairs and eleven cards of four
// values the bots hold none of; the banker holds two triples, eight pairs and one single, a 0x2C of
// the own pairs, which it plays first; chair 1 holds seven triples and two pairs and draws the own
// pairs' other values one by one from the front of the wall, each the one card it can spare. No
// three of the seats' values make a fixed triple, so no draw changes what a bot keeps.
#pragma once

#include <algorithm>
#include <iterator>

#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::test {

inline constexpr uint8_t kGroupLetGoMeld = 0x2A;   // the banker's first play, melded as four
inline constexpr uint8_t kGroupLetGoValue = 0x02;  // the own group of four its replacement makes
inline constexpr uint8_t kGroupLetGoWin = 0x29;    // the card that completes the own hand then
// A seed whose bots play the 0x29 in the own seat's way before its draw, with no meld offered
// between: the claim on a played card.
inline constexpr uint64_t kGroupLetGoSeed = 86;

inline RoundScript GroupLetGoRound(uint64_t seed) {
  RoundScript script;
  script.seed = seed;
  Bytes own = {kGroupLetGoMeld, kGroupLetGoMeld, kGroupLetGoMeld, kGroupLetGoValue, kGroupLetGoValue,
               kGroupLetGoValue, kGroupLetGoWin};
  for (uint8_t code = 0x21; code <= 0x26; ++code) own.insert(own.end(), 3, code);
  if (!ScriptFirstPlay(script, 333, 0, own, kGroupLetGoMeld)) return script;
  // The fifth 0x02 and the second 0x29 go to no bot: the wall lists them.
  for (auto& [chair, hand] : script.deck.hands) {
    if (chair == 0) continue;
    for (uint8_t code : {kGroupLetGoValue, kGroupLetGoWin}) {
      auto it = std::find(hand.begin(), hand.end(), code);
      if (it != hand.end()) hand.erase(it);
    }
  }
  // The replacement, chair 1's draw and the banker's (the first two cards no hand lists), the own
  // seat's.
  Bytes left = DeckOf(333);
  for (const auto& [chair, hand] : script.deck.hands)
    for (uint8_t code : hand) left.erase(std::find(left.begin(), left.end(), code));
  for (uint8_t code : {kGroupLetGoValue, kGroupLetGoWin}) left.erase(std::find(left.begin(), left.end(), code));
  script.deck.wall = {kGroupLetGoValue, left[0], left[1], kGroupLetGoWin};
  return script;
}

// The own pairs in the order they are melded: the banker's first play, then chair 1's draws.
inline constexpr uint8_t kMeldRunCards[] = {0x2C, 0x21, 0x22, 0x23, 0x24, 0x29, 0x2A};
// The own cards no other seat holds: what the own seat plays after each meld.
inline constexpr uint8_t kMeldRunSpares[] = {0x03, 0x06, 0x09, 0x26};

inline RoundScript MeldRunRound() {
  RoundScript script;
  script.seed = 5;
  script.bankerChair = 2;
  ScriptedDeck& deck = script.deck;
  Bytes& own = deck.hands[0];
  for (uint8_t code : kMeldRunCards) own.insert(own.end(), 2, code);
  own.insert(own.end(), {0x03, 0x03, 0x03, 0x06, 0x06, 0x06, 0x09, 0x09, 0x09, 0x26, 0x26});
  // Chair 1: triples of 0x01 0x02 0x04 0x05 0x07 0x08 0x27, pairs of 0x25 and 0x2B.
  Bytes& one = deck.hands[1];
  for (uint8_t code : {0x01, 0x02, 0x04, 0x05, 0x07, 0x08, 0x27}) one.insert(one.end(), 3, code);
  one.insert(one.end(), {0x25, 0x25, 0x2B, 0x2B});
  // The banker: the rest of chair 1's values (pairs of its triples, triples of its pairs), a
  // triple of 0x0A, a pair of 0x28 and the single 0x2C.
  Bytes& banker = deck.hands[2];
  banker = {0x11, 0x11, 0x02, 0x02, 0x04, 0x04, 0x15, 0x15, 0x17, 0x17, 0x08, 0x08, 0x27, 0x27,
            0x25, 0x25, 0x25, 0x2B, 0x2B, 0x2B, 0x0A, 0x0A, 0x0A, 0x28, 0x28, kMeldRunCards[0]};
  deck.wall.assign(std::begin(kMeldRunCards) + 1, std::end(kMeldRunCards));
  return script;
}

}  // namespace olvex::gameserver::test
