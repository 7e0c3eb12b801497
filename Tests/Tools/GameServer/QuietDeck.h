// A scripted deal for a test that wants a round to run to its empty wall: nobody wins, no seat
// lays a meld or declares a group, so every turn is one draw and one play. The loopback server's
// bots play to win, so the deal is found by playing the round ahead with the server's own round
// (it is deterministic) and choosing each wall card for the seat that will draw it:
//   - A, C, D: the own seat holds only cards of seven values of its own (at C also both wild
//     cards, which it never plays and which its values cannot use), so it never has eight groups
//     and nothing it plays is of use to a bot; the bots share the other values, and each card a
//     bot draws is one that keeps it below seven groups and lets nobody take what it plays next.
//   - B: no seat ever holds two cards of one value or a fixed triple, so no card completes a hand
//     of a group and a pair; the own seat plays each card it draws (as table B's clock and its
//     highest column do).
// The own seat must not be offered melds or declarations (RoundScript::offers false) and answers
// nothing; at A, C and D it plays any card of its hand (the dealt cards a table plays first are all
// of its own values), at B the card it drew, or at C the server plays for it (`serverAutoPlay`).
// Header-only test support: the server's tests and the play-throughs include it.
#pragma once

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::test {

struct QuietTable {
  uint16_t kind = 333;
  std::vector<uint16_t> chairs{0, 1, 2};
  uint16_t own = 0;
  uint16_t banker = 0;
  bool serverAutoPlay = false;  // C: the server plays for the own seat
  uint64_t seed = 1;
};

namespace quiet_detail {

// The round of `deck` played ahead, one bot action at a time, the own seat as the table plays it;
// stops once `stopAfter` wall cards have been drawn and the next draw comes (or at the end).
struct Played {
  std::optional<TableRound> round;
  std::vector<uint16_t> drawers;  // by wall position
  bool quiet = true;              // no meld, declaration or win so far
};

inline Played PlayAhead(const QuietTable& t, const ScriptedDeck& deck, size_t stopAfter) {
  RoundScript script;
  script.seed = t.seed;
  script.deck = deck;
  script.offers = false;
  script.bankerChair = t.banker;
  script.botPauseMs = 1;
  Played p;
  p.round.emplace(t.kind, t.chairs, t.own, 1, script);
  TableRound& r = *p.round;
  uint8_t drawn = 0;
  auto take = [&](const std::vector<OutFrame>& frames) {
    for (const OutFrame& f : frames) {
      if (f.sub == 104 || f.sub == 106 || f.sub == 110) {
        const bool win = f.sub != 104 && (f.payload[t.kind == 10 ? 375 : 150] | f.payload[t.kind == 10 ? 376 : 151] << 8) != kNoSeat;
        if (f.sub == 104 || win) p.quiet = false;
      }
      if (f.sub == 112) p.drawers.insert(p.drawers.end(), f.payload[0], static_cast<uint16_t>(f.payload[3] | f.payload[4] << 8));
      if (f.sub == 102) {
        p.drawers.insert(p.drawers.end(), f.payload[0], static_cast<uint16_t>(f.payload[4] | f.payload[5] << 8));
        drawn = f.payload[1];
      }
      if (f.sub == 98) p.quiet = false;
    }
  };
  take(r.Start());
  if (t.serverAutoPlay) take(r.AutoPlay(true));
  for (int step = 0; step < 4000 && !r.Finished() && p.drawers.size() <= stopAfter; ++step) {
    Refusal refusal;
    if (r.Waiting() == RoundWait::Bots) {
      take(r.Continue());
    } else if (r.Waiting() == RoundWait::OwnPlay) {
      const Bytes& hand = r.HandOf(t.own);
      uint8_t card = hand.front();
      if (t.kind == 10 && drawn != 0 && std::find(hand.begin(), hand.end(), drawn) != hand.end()) card = drawn;
      for (uint8_t c : hand) {
        if (!r.Rules().Playable(card)) card = c;
      }
      drawn = 0;
      take(r.Play(card, &refusal));
    } else {
      take(r.Answer(0, 0, &refusal));
    }
  }
  return p;
}

inline Bytes Without(Bytes from, const Bytes& cards) {
  for (uint8_t c : cards) {
    auto it = std::find(from.begin(), from.end(), c);
    if (it != from.end()) from.erase(it);
  }
  return from;
}

inline size_t CountValue(const TableRules& rules, const Bytes& cards, int v) {
  return static_cast<size_t>(std::count_if(cards.begin(), cards.end(), [&](uint8_t c) { return rules.ValueIndex(c) == v; }));
}

// No fixed triple among any three of the values.
inline bool NoFixedTriple(const std::set<int>& values) {
  for (const FixedTriple& t : kFixedTriples) {
    if (values.count(t.values[0]) && values.count(t.values[1]) && values.count(t.values[2])) return false;
  }
  return true;
}

inline std::set<int> ValuesOf(const TableRules& rules, const Bytes& cards) {
  std::set<int> values;
  for (uint8_t c : cards) values.insert(rules.ValueIndex(c));
  return values;
}

// B: distinct values and no fixed triple, with the card added.
inline bool LonelyWith(const TableRules& rules, const Bytes& hand, uint8_t card) {
  std::set<int> values = ValuesOf(rules, hand);
  const int v = rules.ValueIndex(card);
  if (values.count(v) != 0) return false;
  values.insert(v);
  return NoFixedTriple(values);
}

inline void Shuffle(Bytes& cards, uint64_t& random) {
  for (size_t i = cards.size(); i > 1; --i) std::swap(cards[i - 1], cards[NextRandom(random) % i]);
}

// Takes `n` cards of value `v` out of `pool` into `hand`.
inline bool Move(const TableRules& rules, Bytes& pool, Bytes& hand, int v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    auto it = std::find_if(pool.begin(), pool.end(), [&](uint8_t c) { return rules.ValueIndex(c) == v; });
    if (it == pool.end()) return false;
    hand.push_back(*it);
    pool.erase(it);
  }
  return true;
}

// A, C, D. The own seat: seven values of its own. The bots: ten values shared out whole, each a
// triple in one bot's hand and a pair in the other's (five triples and five pairs each), which they
// never play while they hold a single card; every single card (the banker's extra card, each card
// a bot draws) is of a value no bot holds two of, so whatever single a bot plays, nobody takes it.
inline bool DealThree(const TableRules& rules, const QuietTable& t, uint64_t& random, ScriptedDeck& deck,
                      Bytes& ownPool, Bytes& botPool) {
  // Each set free of fixed triples: the own seat's seven, and the ten shared with any one of the
  // five others (a bot's best split then never breaks a pair for a fixed triple).
  std::set<int> own, shared;
  std::vector<int> rest, fresh;
  for (int tries = 0; tries < 500 && fresh.size() != 5; ++tries) {
    std::vector<int> values;
    for (int v = 0; v < static_cast<int>(kCardValues); ++v) values.push_back(v);
    for (size_t i = values.size(); i > 1; --i) std::swap(values[i - 1], values[NextRandom(random) % i]);
    own.clear();
    shared.clear();
    rest.clear();
    fresh.clear();
    for (int v : values) {
      std::set<int> with = own;
      with.insert(v);
      if (own.size() < 7 && NoFixedTriple(with) && !(rules.HasWildCards() && (v == 2 || v == 4 || v == 6))) {
        own = with;
      } else if (shared.size() < 10) {
        shared.insert(v);
        rest.push_back(v);
      } else {
        fresh.push_back(v);
      }
    }
    bool free = own.size() == 7 && NoFixedTriple(shared);
    for (int f : fresh) {
      std::set<int> with = shared;
      with.insert(f);
      free = free && NoFixedTriple(with);
    }
    if (!free) fresh.clear();
  }
  if (fresh.size() != 5) return false;
  for (uint8_t c : rules.Deck()) {
    const int v = rules.ValueIndex(c);
    (v == kWildValue || own.count(v) != 0 ? ownPool : botPool).push_back(c);
  }
  std::vector<uint16_t> bots;
  for (uint16_t chair : t.chairs) {
    if (chair != t.own) bots.push_back(chair);
  }
  if (bots.size() != 2) return false;
  Bytes& first = deck.hands[bots[0]];
  Bytes& second = deck.hands[bots[1]];
  for (size_t i = 0; i < 10; ++i) {
    const bool firstTriple = i < 5;
    if (!Move(rules, botPool, first, rest[i], firstTriple ? 3 : 2) ||
        !Move(rules, botPool, second, rest[i], firstTriple ? 2 : 3)) {
      return false;
    }
  }
  // The single cards, of the other values, none twice in one hand.
  for (uint16_t bot : bots) {
    Bytes& hand = deck.hands[bot];
    for (size_t at = 0; hand.size() < rules.DealtCards(bot == t.banker) && at < fresh.size(); ++at) {
      std::set<int> with = ValuesOf(rules, hand);
      with.insert(fresh[at]);
      if (NoFixedTriple(with)) Move(rules, botPool, hand, fresh[at], 1);
    }
    if (hand.size() < rules.DealtCards(bot == t.banker)) return false;
  }
  Shuffle(ownPool, random);
  Bytes& ownHand = deck.hands[t.own];
  while (ownHand.size() < rules.DealtCards(t.own == t.banker)) {
    ownHand.push_back(ownPool.back());
    ownPool.pop_back();
  }
  return true;
}

// B: every hand of distinct values with no fixed triple among them.
inline bool DealB(const TableRules& rules, const QuietTable& t, uint64_t& random, ScriptedDeck& deck, Bytes& botPool) {
  botPool = rules.Deck();
  Shuffle(botPool, random);
  for (uint16_t chair : t.chairs) {
    Bytes& hand = deck.hands[chair];
    for (size_t at = 0; hand.size() < rules.DealtCards(chair == t.banker) && at < botPool.size();) {
      if (LonelyWith(rules, hand, botPool[at])) {
        hand.push_back(botPool[at]);
        botPool.erase(botPool.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        ++at;
      }
    }
    if (hand.size() < rules.DealtCards(chair == t.banker)) return false;
  }
  return true;
}

inline std::optional<ScriptedDeck> TryQuietDeck(const QuietTable& t, uint64_t attempt) {
  const TableRules rules(t.kind);
  uint64_t random = t.seed * 7919 + attempt;
  const bool b = rules.Family() == TableFamily::B;
  Bytes ownPool, botPool;
  ScriptedDeck deck;
  if (!(b ? DealB(rules, t, random, deck, botPool) : DealThree(rules, t, random, deck, ownPool, botPool))) {
    return std::nullopt;
  }
  size_t wall = botPool.size() + ownPool.size();
  for (size_t k = 0; k < wall; ++k) {
    Bytes rest = ownPool;
    rest.insert(rest.end(), botPool.begin(), botPool.end());
    ScriptedDeck probe = deck;
    probe.wall.insert(probe.wall.end(), rest.begin(), rest.end());
    const Played ahead = PlayAhead(t, probe, k);
    if (!ahead.quiet || ahead.drawers.size() <= k) return std::nullopt;
    const uint16_t drawer = ahead.drawers[k];
    const Bytes before = Without(ahead.round->HandOf(drawer), {probe.wall[k]});
    // What the drawer may take: the own seat its own cards while there are any, else a card that
    // gives it no eighth group; a bot a single card, of a value it does not hold and no bot holds
    // two of (B: of no value it holds, making no fixed triple).
    std::set<int> paired;
    for (uint16_t chair : t.chairs) {
      if (chair == t.own) continue;
      const Bytes& hand = chair == drawer ? before : ahead.round->HandOf(chair);
      for (int v : ValuesOf(rules, hand)) {
        if (CountValue(rules, hand, v) >= 2 || chair == drawer) paired.insert(v);
      }
    }
    Bytes choices;
    if (drawer == t.own && !ownPool.empty()) {
      choices = ownPool;
    } else {
      for (uint8_t c : botPool) {
        Bytes with = before;
        with.push_back(c);
        const bool fits = b            ? drawer == t.own || LonelyWith(rules, before, c)
                          : drawer == t.own ? rules.Shape(with).groups <= 7
                                            : paired.count(rules.ValueIndex(c)) == 0 && NoFixedTriple(ValuesOf(rules, with));
        if (fits) choices.push_back(c);
      }
    }
    Shuffle(choices, random);
    std::optional<uint8_t> chosen;
    for (uint8_t c : choices) {
      ScriptedDeck trial = deck;
      trial.wall.push_back(c);
      const Bytes left = Without(rest, {c});
      trial.wall.insert(trial.wall.end(), left.begin(), left.end());
      if (b || PlayAhead(t, trial, k + 1).quiet) {
        chosen = c;
        break;
      }
    }
    if (!chosen) return std::nullopt;
    deck.wall.push_back(*chosen);
    for (Bytes* pool : {&ownPool, &botPool}) {
      auto it = std::find(pool->begin(), pool->end(), *chosen);
      if (it != pool->end()) {
        pool->erase(it);
        break;
      }
    }
  }
  const Played whole = PlayAhead(t, deck, wall + 1);
  if (!whole.quiet || !whole.round->Finished() || whole.round->WallCount() != 0) return std::nullopt;
  return deck;
}

}  // namespace quiet_detail

// The deal, or none when none was found in a few tries (which the caller's test then reports).
inline std::optional<ScriptedDeck> QuietDeck(const QuietTable& table) {
  for (uint64_t attempt = 0; attempt < 12; ++attempt) {
    if (std::optional<ScriptedDeck> deck = quiet_detail::TryQuietDeck(table, attempt)) return deck;
  }
  return std::nullopt;
}

}  // namespace olvex::gameserver::test
