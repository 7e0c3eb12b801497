// A scripted deal for a test that wants the own seat offered a claim in the middle of a round,
// after a set number of its own plays, with bots' melds on the way. The loopback server's bots play
// to win, so the deal is found by playing the round ahead with the server's own round (it is
// deterministic for a deal and a seed):
//   - the own seat is the banker and is dealt `ownHand`: one card short of a win once its first
//     play (the hand's last card) is gone; it waits for a card of the value of `waited`. It plays
//     the card it drew each turn (the newest of its hand), so its hand keeps waiting;
//   - the chairs in `melders` lay a meld each, in turn, before the own seat's second turn (the
//     first on the own first play: list it two or three cards of that value);
//   - `offerMeld` (table D): the first bot's play after its meld is offered to the own seat as a
//     meld of three, which it lays; it then plays `clockPlays` (the card its table plays when its
//     clock runs out); later offers it declines;
//   - every other card of the waited value lies in the wall: the seat before the own one draws one
//     right after the own seat's last play and plays it, and the own seat is offered the claim; the
//     own seat draws no wild card before.
// Seeds are tried in turn; the first whose round does all that is dealt in full (every hand and the
// whole wall listed). Header-only test support: the server's tests and the play-throughs include it.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::test {

struct MidRoundTable {
  uint16_t kind = 333;
  std::vector<uint16_t> chairs{0, 1, 2};  // the own seat, the banker, first
  Bytes ownHand;                          // dealt; its last card is played first
  std::map<uint16_t, Bytes> listed;       // cards other chairs are dealt first
  uint8_t waited = 0;                     // the own hand's waiting card (one of its value)
  int morePlays = 4;                      // own plays by finger after the first, before the claim
  std::vector<uint16_t> melders;          // chairs that meld before the own seat's second turn
  bool offerMeld = false;
  uint8_t offerCard = 0;                  // the first bot's card the own seat melds
  uint8_t clockPlays = 0;
  int laterMelds = 2;                     // bots' melds after the own seat's second turn, at most
  uint32_t minDiscards = 10;              // cards in the discard rows under the claim offer
  uint64_t firstSeed = 1, lastSeed = 8000;
};

struct MidRoundDeal {
  RoundScript script;   // seed, offers and the full deal; pause the bots as the test needs
  uint8_t claimed = 0;  // the card the own seat is offered the claim of
  uint16_t playedBy = kNoSeat;
  uint32_t plays = 0;   // plays of the round when the claim is offered
};

namespace mid_round_detail {

struct Outcome {
  bool ok = false;
  std::vector<uint16_t> drawers;  // by wall position
  size_t ownPlays = 0;
  uint16_t lastSeat = kNoSeat;    // the seat before the own one
  size_t lastDrawAfterOwn = 0;    // its first draw after the own seat's last play (0: none)
  uint8_t claimed = 0;
  uint16_t playedBy = kNoSeat;
  uint32_t plays = 0;
};

inline uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Plays the round of `script` ahead as the own seat of the road plays it. With `untilLastDraw` it
// stops once the seat before the own one has drawn after the own seat's last play; otherwise at the
// claim offer, which must come right after that draw's play.
inline Outcome PlayAhead(const MidRoundTable& t, RoundScript script, bool untilLastDraw) {
  Outcome o;
  const uint16_t own = t.chairs.front();
  o.lastSeat = t.chairs.back();
  script.botPauseMs = 1;
  TableRound r(t.kind, t.chairs, own, 1, script);
  const size_t ownTotal = 1 + (t.offerMeld ? 1 : 0) + static_cast<size_t>(t.morePlays);
  bool secondTurn = false;  // the own seat's second turn has come
  size_t melds = 0;         // of `melders`, in turn
  int laterMelds = 0;
  uint32_t taken = 0;       // 400/104s: each leaves a card fewer in the discard rows
  bool offered = false;     // table D's meld offer came and was taken
  bool pendingClock = false;
  bool fault = false;
  auto take = [&](const std::vector<OutFrame>& frames) {
    for (const OutFrame& f : frames) {
      if (f.sub == 112) o.drawers.insert(o.drawers.end(), f.payload[0], U16(f.payload, 3));
      if (f.sub == 102) o.drawers.insert(o.drawers.end(), f.payload[0], U16(f.payload, 4));
      if ((f.sub == 112 || f.sub == 102) && o.ownPlays == ownTotal && o.lastDrawAfterOwn == 0 &&
          U16(f.payload, f.sub == 112 ? 3 : 4) == o.lastSeat) {
        o.lastDrawAfterOwn = o.drawers.size();
      }
      if (f.sub == 104) {
        const uint16_t seat = U16(f.payload, 0);
        // Counted for each: the table's row held a card fewer than the plays and melds alone left
        // after a declaration. A declaration in the hand is no meld.
        ++taken;
        if ((f.payload[4] & kMeldBits) == 0) continue;
        if (seat == own) continue;
        // Before the own seat's second turn only the listed melds, in turn; later a few more.
        if (secondTurn) {
          if (++laterMelds > t.laterMelds) fault = true;
          continue;
        }
        if (melds >= t.melders.size() || t.melders[melds] != seat) fault = true;
        ++melds;
      }
      // A win; an opening (the road's table plays from the deal on).
      if (f.sub == 106 || f.sub == 110 || f.sub == 98) fault = true;
    }
  };
  take(r.Start());
  for (int step = 0; step < 2000 && !fault && !r.Finished(); ++step) {
    Refusal refusal;
    if (untilLastDraw && o.lastDrawAfterOwn != 0) {
      o.ok = melds == t.melders.size() && (!t.offerMeld || offered);
      return o;
    }
    switch (r.Waiting()) {
      case RoundWait::Bots:
        take(r.Continue());
        break;
      case RoundWait::OwnPlay: {
        if (o.ownPlays >= ownTotal || (r.Offered() & kClaim) != 0) return o;
        if (o.ownPlays == 1 && !secondTurn) secondTurn = true;
        const Bytes& hand = r.HandOf(own);
        const uint8_t card = pendingClock ? t.clockPlays : hand.back();
        if (o.ownPlays > 0 && !pendingClock && melds != t.melders.size()) return o;
        // The card it drew stands alone in the hand (the table shows it apart, raised) and brings
        // no offer.
        if (o.ownPlays > 0 && !pendingClock &&
            (r.Offered() != 0 || std::count_if(hand.begin(), hand.end(), [&](uint8_t c) {
                                   return r.Rules().ValueIndex(c) == r.Rules().ValueIndex(card);
                                 }) != 1)) {
          return o;
        }
        pendingClock = false;
        take(r.Play(card, &refusal));
        ++o.ownPlays;
        if (!refusal.Empty()) return o;
        break;
      }
      case RoundWait::OwnOffer:
        if (t.offerMeld && !offered && o.ownPlays == 1 && (r.Offered() & kMeldThree) != 0 &&
            r.OfferedCard() == t.offerCard && U16(r.Snapshot()->second, 14) == t.chairs[1]) {
          offered = true;
          pendingClock = true;
          secondTurn = true;
          take(r.Answer(kMeldThree, r.OfferedCard(), &refusal));
        } else {
          take(r.Answer(0, 0, &refusal));
        }
        if (!refusal.Empty()) return o;
        break;
      case RoundWait::OwnClaim:
        if (untilLastDraw || o.ownPlays != ownTotal || o.lastDrawAfterOwn == 0) return o;
        o.claimed = r.OfferedCard();
        o.playedBy = U16(r.Snapshot()->second, 14);
        o.plays = r.Plays();
        o.ok = o.playedBy == o.lastSeat && r.Rules().ValueIndex(o.claimed) == r.Rules().ValueIndex(t.waited) &&
               melds == t.melders.size() && (!t.offerMeld || offered) && o.plays >= taken + 1 + t.minDiscards;
        return o;
      default:
        return o;
    }
  }
  return o;
}

}  // namespace mid_round_detail

inline std::optional<MidRoundDeal> FindMidRoundDeal(const MidRoundTable& t) {
  using namespace mid_round_detail;
  const TableRules rules(t.kind);
  const uint16_t own = t.chairs.front();
  const int waitedValue = rules.ValueIndex(t.waited);
  auto waited = [&](uint8_t c) { return rules.ValueIndex(c) == waitedValue; };
  for (uint64_t seed = t.firstSeed; seed <= t.lastSeed; ++seed) {
    RoundScript script;
    script.seed = seed;
    script.offers = t.offerMeld;
    script.bankerChair = own;
    script.deck.hands = t.listed;
    script.deck.hands[own] = t.ownHand;
    script.botPauseMs = 1;
    TableRound dealt(t.kind, t.chairs, own, 1, script);
    dealt.Start();
    if (!dealt.DeckProblem().empty()) return std::nullopt;
    // Every card of the waited value but the own one to the wall's end, and table C's wild cards
    // (no bot declares a group with one; the own seat plays what it draws).
    auto out = [&](uint8_t c) { return waited(c) || !rules.Playable(c); };
    std::map<uint16_t, Bytes> hands;
    Bytes wall = dealt.Wall();
    for (uint16_t chair : t.chairs) hands[chair] = dealt.HandOf(chair);
    size_t from = wall.size();
    for (uint16_t chair : t.chairs) {
      if (chair == own) continue;
      for (uint8_t& c : hands[chair]) {
        if (!out(c)) continue;
        while (from > 0 && out(wall[from - 1])) --from;
        if (from == 0) break;
        std::swap(c, wall[--from]);
      }
    }
    Bytes later, wild, front;
    for (uint8_t c : wall) (waited(c) ? later : !rules.Playable(c) ? wild : front).push_back(c);
    script.deck.hands = hands;
    script.deck.wall = front;
    script.deck.wall.insert(script.deck.wall.end(), later.begin(), later.end());
    script.deck.wall.insert(script.deck.wall.end(), wild.begin(), wild.end());
    const Outcome ahead = PlayAhead(t, script, true);
    if (!ahead.ok || later.empty() || ahead.lastDrawAfterOwn - 1 >= front.size()) continue;
    // The seat before the own one draws a card of the waited value there instead.
    Bytes& w = script.deck.wall;
    const size_t at = ahead.lastDrawAfterOwn - 1;
    const uint8_t card = later.front();
    w.erase(w.begin() + static_cast<std::ptrdiff_t>(front.size()));
    w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), card);
    const Outcome claim = PlayAhead(t, script, false);
    if (!claim.ok) continue;
    script.botPauseMs = 0;
    return MidRoundDeal{script, claim.claimed, claim.playedBy, claim.plays};
  }
  return std::nullopt;
}

// The deals of the table play-throughs, by kind. A, C, D: triples of values 1 to 6 and 9 (three
// with a flagged card) and 0x2C, waiting for a 0x2C; the first play is 0x01, of which the first bot
// holds three (its meld of four). A and C: the fixed triple 0x29 0x2A 0x2B beside them. D: two 0x08
// and a 0x22 beside them; the first bot's play after its meld, a 0x08, makes the own meld of three,
// and the table then plays its 0x22. B: a triple of 0x03 with a flagged card and 0x2C; the first
// bot holds two 0x11 for the 0x01 played first, then 0x23 and 0x26, the second bot two 0x23, so
// both lay a meld of three when the first plays its 0x23. The table's hand columns: each triple
// one, the rest one more, where the first play comes first (and D's last card after the meld).
inline MidRoundTable MidRoundTableOf(uint16_t kind) {
  MidRoundTable t;
  t.kind = kind;
  t.waited = 0x2C;
  const Bytes triples = {0x02, 0x02, 0x02, 0x13, 0x03, 0x03, 0x04, 0x04, 0x04, 0x15, 0x05,
                         0x05, 0x06, 0x06, 0x06, 0x17, 0x07, 0x07, 0x0A, 0x0A, 0x0A};
  if (kind == 10) {
    t.chairs = {0, 1, 2, 3};
    t.ownHand = {0x13, 0x03, 0x03, 0x2C, 0x01};
    t.listed[1] = {0x11, 0x11, 0x23, 0x26};
    t.listed[2] = {0x23, 0x23};
    t.morePlays = 3;
    t.melders = {1, 2};
    t.laterMelds = 0;  // seat 4's meld row, where the table has one, overlaps its panel under the result
  } else if (kind == 333) {
    t.ownHand = triples;
    t.ownHand.insert(t.ownHand.end(), {0x08, 0x08, 0x22, 0x2C, 0x01});
    t.listed[1] = {0x01, 0x01, 0x11, 0x08};
    t.morePlays = 3;
    t.melders = {1};
    t.offerMeld = true;
    t.offerCard = 0x08;
    t.clockPlays = 0x22;
  } else {
    t.ownHand = triples;
    t.ownHand.insert(t.ownHand.end(), {0x29, 0x2A, 0x2B, 0x2C, 0x01});
    t.listed[1] = {0x01, 0x01, 0x11};
    t.melders = {1, 2};
    // At C the bots declare often, each taking a card off the row: its first deal lies far on.
    if (kind == 301) {
      t.firstSeed = 15001;
      t.lastSeed = 17000;
    }
  }
  return t;
}

}  // namespace olvex::gameserver::test
