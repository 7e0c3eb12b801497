/*
 * Turns card codes into value indexes and works on counts per value: SplitRest searches them for a
 * complete win, BestShape for the best partial arrangement. MeldOffer and Gathers say what a seat
 * may do with its cards, and LayMeld and Declare then carry out such an option without checking it
 * again, so the offer has to come first. Declared groups stay in the hand and are only recorded
 * beside it, so code that counts hand cards must allow for them, while exposed melds have left it.
 * HandStateOf rewrites a found win as the hand state for the client, and the deck is built in a
 * fixed order and shuffled from a seed alone.
 */
#include "Tools/GameServer/TableRules.h"

#include <algorithm>
#include <map>
#include <utility>

namespace olvex::gameserver {

namespace table_rules_detail {

using Counts = std::array<uint8_t, kCardValues + 1>;  // by value index, the wild cards last

// These are value indexes, not card codes: 2, 4 and 6 belong to the plain cards 0x03, 0x05 and
// 0x07. Wild cards may stand in for no other value.
bool CanBeWild(int value) { return value == 2 || value == 4 || value == 6; }

// Every kind not named here counts as four, which would include kFixedTriple, so fixed triples are
// handled apart and never sized here.
size_t GroupSize(uint8_t kind) { return kind == kGatherFive || kind == kMeldFive ? 5 : kind == kMeldThree ? 3 : 4; }

// Looks at natural cards only; -1 means that nothing but wild cards can be left.
int FirstHeld(const Counts& c) {
  for (size_t v = 0; v < kCardValues; ++v) {
    if (c[v] > 0) return static_cast<int>(v);
  }
  return -1;
}

bool TripleFits(const FixedTriple& t, const Counts& c) {
  return c[t.values[0]] > 0 && c[t.values[1]] > 0 && c[t.values[2]] > 0;
}

// A delta of -1 takes one card of each of the three values and +1 puts them back. TripleFits must
// hold before taking, or a uint8_t count would wrap below zero.
void Take(Counts& c, const FixedTriple& t, int delta) {
  for (uint8_t v : t.values) c[v] = static_cast<uint8_t>(c[v] + delta);
}

bool Contains(const FixedTriple& t, int v) { return std::find(t.values.begin(), t.values.end(), v) != t.values.end(); }

// Splits every card of `c` into `need` groups and one pair; the smallest value held must go into
// some group or the pair, so each step settles it.
bool SplitRest(Counts& c, int need, bool wild, std::optional<uint8_t>& pair, std::vector<WinGroup>& groups) {
  // Starting from the smallest value avoids trying the same groups in another order. A failed
  // branch restores the counts, groups and pair before the next is tried; a successful one leaves
  // the counts used up and the split in `groups` and `pair`.
  const int v = FirstHeld(c);
  // A wild card left over fails the split, since it can neither form a group of its own nor serve
  // in the pair.
  if (v < 0) return c[kWildValue] == 0 && need == 0 && pair.has_value();
  const auto value = static_cast<uint8_t>(v);
  if (need > 0 && c[v] >= 3) {
    c[v] -= 3;
    groups.push_back({kMeldThree, value, 0, 0});
    if (SplitRest(c, need - 1, wild, pair, groups)) return true;
    groups.pop_back();
    c[v] += 3;
  }
  if (need > 0 && wild && CanBeWild(v)) {
    // k wild cards join 3 - k natural ones, so at least one natural card is needed: two cards of
    // index 4 and one wild card make a triple with k = 1.
    for (uint8_t k = 1; k <= 2; ++k) {
      if (c[v] < 3 - k || c[kWildValue] < k) continue;
      c[v] = static_cast<uint8_t>(c[v] - (3 - k));
      c[kWildValue] = static_cast<uint8_t>(c[kWildValue] - k);
      groups.push_back({kMeldThree, value, 0, k});
      if (SplitRest(c, need - 1, wild, pair, groups)) return true;
      groups.pop_back();
      c[v] = static_cast<uint8_t>(c[v] + (3 - k));
      c[kWildValue] = static_cast<uint8_t>(c[kWildValue] + k);
    }
  }
  if (need > 0) {
    for (const FixedTriple& t : kFixedTriples) {
      if (!Contains(t, v) || !TripleFits(t, c)) continue;
      Take(c, t, -1);
      groups.push_back({kFixedTriple, t.key, 0, 0});
      if (SplitRest(c, need - 1, wild, pair, groups)) return true;
      groups.pop_back();
      Take(c, t, +1);
    }
  }
  // Tried last and with natural cards only; `pair` being set keeps deeper steps from taking a
  // second one.
  if (!pair && c[v] >= 2) {
    c[v] -= 2;
    pair = value;
    if (SplitRest(c, need, wild, pair, groups)) return true;
    pair.reset();
    c[v] += 2;
  }
  return false;
}

// Unlike SplitRest this need not use every card: it compares all ways to use the smallest value,
// leaving a card single among them. The memo is keyed by counts alone, so one memo must not be
// shared between calls with different `wild`.
HandShape BestShape(Counts& c, bool wild, std::map<Counts, HandShape>& memo) {
  const int v = FirstHeld(c);
  // Wild cards without natural cards beside them add nothing to the shape.
  if (v < 0) return {};
  if (auto it = memo.find(c); it != memo.end()) return it->second;
  auto with = [](HandShape s, int groups, int pairs) { return HandShape{s.groups + groups, s.pairs + pairs}; };
  c[v] -= 1;  // a single card
  HandShape best = BestShape(c, wild, memo);
  c[v] += 1;
  if (c[v] >= 2) {
    c[v] -= 2;
    best = std::max(best, with(BestShape(c, wild, memo), 0, 1));
    c[v] += 2;
  }
  if (c[v] >= 3) {
    c[v] -= 3;
    best = std::max(best, with(BestShape(c, wild, memo), 1, 0));
    c[v] += 3;
  }
  if (wild && CanBeWild(v)) {
    for (uint8_t k = 1; k <= 2; ++k) {
      if (c[v] < 3 - k || c[kWildValue] < k) continue;
      c[v] = static_cast<uint8_t>(c[v] - (3 - k));
      c[kWildValue] = static_cast<uint8_t>(c[kWildValue] - k);
      best = std::max(best, with(BestShape(c, wild, memo), 1, 0));
      c[v] = static_cast<uint8_t>(c[v] + (3 - k));
      c[kWildValue] = static_cast<uint8_t>(c[kWildValue] + k);
    }
  }
  for (const FixedTriple& t : kFixedTriples) {
    if (!Contains(t, v) || !TripleFits(t, c)) continue;
    Take(c, t, -1);
    best = std::max(best, with(BestShape(c, wild, memo), 1, 0));
    Take(c, t, +1);
  }
  // Every branch above has put its cards back, so `c` is again the key this result belongs to.
  memo.emplace(c, best);
  return best;
}

// Removes up to `n` cards of value `v` from `hand`, plain cards first unless `flaggedFirst`;
// returns them.
Bytes RemoveValue(const TableRules& rules, Bytes& hand, int v, size_t n, bool flaggedFirst) {
  Bytes taken;
  for (int pass = 0; pass < 2 && taken.size() < n; ++pass) {
    // The first pass takes the preferred sort and the second fills up with the other. Four cards
    // asked from three plain and two flagged, plain first, give three plain and one flagged. Fewer
    // than `n` come back when the hand holds fewer.
    const bool wantFlagged = (pass == 0) == flaggedFirst;
    for (auto it = hand.begin(); it != hand.end() && taken.size() < n;) {
      if (rules.ValueIndex(*it) == v && TableRules::IsFlagged(*it) == wantFlagged) {
        taken.push_back(*it);
        it = hand.erase(it);
      } else {
        ++it;
      }
    }
  }
  return taken;
}

size_t CountOf(const TableRules& rules, const Bytes& cards, int v) {
  return static_cast<size_t>(
      std::count_if(cards.begin(), cards.end(), [&](uint8_t c) { return rules.ValueIndex(c) == v; }));
}

size_t FlaggedIn(const Bytes& cards) {
  return static_cast<size_t>(std::count_if(cards.begin(), cards.end(), &TableRules::IsFlagged));
}

}  // namespace table_rules_detail

using namespace table_rules_detail;

// This is the SplitMix64 step: the state advances by a constant and the mixed value is returned,
// so equal seeds give equal sequences on every platform. Unsigned overflow is intended.
uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

TableRules::TableRules(uint16_t gameKind) : kind_(gameKind) {}

size_t TableRules::Players() const { return Family() == TableFamily::B ? 4 : 3; }
size_t TableRules::Chairs() const { return Family() == TableFamily::B ? 8 : 3; }
// The banker's extra card makes a full winning hand: 26 cards are eight triples and a pair, 5
// cards are one triple and a pair.
size_t TableRules::DealtCards(bool banker) const {
  return (Family() == TableFamily::B ? 4 : 25) + (banker ? 1 : 0);
}
size_t TableRules::GroupsToWin() const { return Family() == TableFamily::B ? 1 : 8; }

// Indexes 0 to 9 become codes 0x01 to 0x0A and those from 10 on start at 0x21; ValueIndex reverses
// this.
uint8_t TableRules::PlainCard(int valueIndex) {
  return static_cast<uint8_t>(valueIndex <= 9 ? valueIndex + 1 : (valueIndex - 9) | 0x20);
}

// Only indexes 0, 2, 4, 6 and 8 have a flagged card, for example 0x15 for index 4; 0 means there
// is none.
uint8_t TableRules::FlaggedCard(int valueIndex) {
  return valueIndex >= 0 && valueIndex <= 8 && valueIndex % 2 == 0 ? static_cast<uint8_t>((valueIndex + 1) | 0x10) : 0;
}

Bytes TableRules::Deck() const {
  Bytes deck;
  for (int v = 0; v < static_cast<int>(kCardValues); ++v) {
    const uint8_t flagged = FlaggedCard(v);
    // Each value has five cards in either case: three plain and two flagged, or five plain.
    deck.insert(deck.end(), flagged != 0 ? 3 : 5, PlainCard(v));
    if (flagged != 0) deck.insert(deck.end(), 2, flagged);
  }
  if (HasWildCards()) deck.insert(deck.end(), 2, kWildCard);
  return deck;
}

int TableRules::ValueIndex(uint8_t code) const {
  if (code == 0) return -1;
  // The wild card must be recognised before the general rule, which would read 0x31 as index 10.
  if (HasWildCards() && code == kWildCard) return kWildValue;
  // The bit 0x10 is ignored below 0x20, so 0x05 and 0x15 both give index 4.
  return (code & 0xE0) == 0 ? (code & 0x0F) - 1 : (code & 0x0F) + 9;
}

// `card` is a card claimed from outside the hand; 0 means the hand already holds all its cards.
// The result is the first split found, or none.
std::optional<WinSplit> TableRules::Win(const SeatCards& seat, uint8_t card) const {
  Bytes concealed = seat.hand;
  if (card != 0) concealed.push_back(card);
  Counts counts{};
  for (uint8_t code : concealed) {
    const int v = ValueIndex(code);
    if (v < 0 || v > static_cast<int>(kWildValue)) return std::nullopt;
    ++counts[static_cast<size_t>(v)];
  }
  std::vector<WinGroup> groups;
  for (const ExposedMeld& m : seat.melds) {
    groups.push_back({m.kind, static_cast<uint8_t>(ValueIndex(m.card)), static_cast<uint8_t>(FlaggedIn(m.cards)), 0});
  }
  std::vector<DeclaredGroup> declared;
  for (const DeclaredGroup& d : seat.declared) {
    // A declared four with one wild card reserves three natural cards and the wild one. A
    // declaration skipped here leaves its cards to the free search below.
    const size_t natural = GroupSize(d.kind) - d.wilds;
    if (counts[d.value] < natural || counts[kWildValue] < d.wilds) continue;  // no longer held whole
    counts[d.value] = static_cast<uint8_t>(counts[d.value] - natural);
    counts[kWildValue] = static_cast<uint8_t>(counts[kWildValue] - d.wilds);
    declared.push_back(d);
  }
  const int need = static_cast<int>(GroupsToWin()) - static_cast<int>(groups.size() + declared.size());
  size_t rest = 0;
  for (uint8_t n : counts) rest += n;
  // Each missing group needs three cards and the pair two. With 8 groups to win, one exposed and
  // one declared, need is 6 and exactly 20 cards must remain. The test for a negative need comes
  // first, as the cast would turn it into a huge number.
  if (need < 0 || rest != 3 * static_cast<size_t>(need) + 2) return std::nullopt;
  std::vector<WinGroup> concealedGroups;
  std::optional<uint8_t> pair;
  if (!SplitRest(counts, need, HasWildCards(), pair, concealedGroups)) return std::nullopt;

  // The flagged cards of the concealed part, given to its groups in drawing order.
  std::array<uint8_t, kCardValues> pool{};
  for (uint8_t code : concealed) {
    if (IsFlagged(code)) ++pool[static_cast<size_t>(ValueIndex(code))];
  }
  // Hands out at most `room` flagged cards of a value and takes them from the pool, so no flagged
  // card is counted in two groups.
  auto give = [&pool](uint8_t value, size_t room) {
    const auto n = static_cast<uint8_t>(std::min<size_t>(pool[value], room));
    pool[value] = static_cast<uint8_t>(pool[value] - n);
    return n;
  };
  for (const DeclaredGroup& d : declared) {
    groups.push_back({d.kind, d.value, give(d.value, GroupSize(d.kind) - d.wilds), d.wilds});
  }
  // Decides who gets flagged cards first after the declared groups: triples with wild cards, then
  // natural triples, then fixed triples, and the pair last. With two flagged among five cards of a
  // value, the triple gets both and the pair none.
  std::stable_sort(concealedGroups.begin(), concealedGroups.end(), [](const WinGroup& a, const WinGroup& b) {
    auto rank = [](const WinGroup& g) { return g.kind == kFixedTriple ? 2 : g.wilds > 0 ? 0 : 1; };
    return rank(a) < rank(b);
  });
  for (WinGroup g : concealedGroups) {
    if (g.kind == kFixedTriple) {
      const auto row = std::find_if(kFixedTriples.begin(), kFixedTriples.end(),
                                    [&](const FixedTriple& t) { return t.key == g.value; });
      // A fixed triple's value is its key, not a value index, so its cards are looked up in the
      // table and each can bring one flagged card.
      for (uint8_t v : row->values) g.flagged = static_cast<uint8_t>(g.flagged + give(v, 1));
    } else {
      g.flagged = give(g.value, 3u - g.wilds);
    }
    groups.push_back(g);
  }
  give(*pair, 2);

  WinSplit split;
  split.groups = std::move(groups);
  split.pair = *pair;
  split.card = card;
  // Index 0 is also a real value, so only split.card tells whether a card was claimed.
  split.cardValue = card != 0 ? static_cast<uint8_t>(ValueIndex(card)) : 0;
  split.cards = concealed;
  for (const ExposedMeld& m : seat.melds) split.cards.insert(split.cards.end(), m.cards.begin(), m.cards.end());
  // Counted over all cards, exposed melds and the pair included, so it can exceed the sum over the
  // groups.
  split.flagged = static_cast<uint8_t>(FlaggedIn(split.cards));
  return split;
}

uint8_t TableRules::MeldOffer(const SeatCards& seat, uint8_t played) const {
  const int v = ValueIndex(played);
  if (v < 0 || v >= static_cast<int>(kCardValues)) return 0;
  // Cards declared in the hand are spoken for.
  if (std::any_of(seat.declared.begin(), seat.declared.end(), [&](const DeclaredGroup& d) { return d.value == v; })) {
    return 0;
  }
  const size_t n = CountOf(*this, seat.hand, v);
  const size_t hand = seat.hand.size();
  uint8_t flags = 0;
  // Taking 2, 3 or 4 cards sets bit 1, 2 or 4, so three equal cards in hand give 3. The hand must
  // keep at least one card, since the seat has to play after melding.
  for (size_t taken = 2; taken <= 4 && taken <= n && taken < hand; ++taken) {
    flags = static_cast<uint8_t>(flags | (1u << (taken - 2)));
  }
  return flags;
}

std::vector<GatherOption> TableRules::Gathers(const SeatCards& seat) const {
  std::vector<GatherOption> options;
  size_t wildsFree = CountOf(*this, seat.hand, kWildValue);
  // Wild cards inside declared groups are not free for another; the min keeps the unsigned count
  // from wrapping.
  for (const DeclaredGroup& d : seat.declared) wildsFree -= std::min<size_t>(wildsFree, d.wilds);
  auto declaredOf = [&](int v) -> const DeclaredGroup* {
    for (const DeclaredGroup& d : seat.declared) {
      if (d.value == v) return &d;
    }
    return nullptr;
  };
  auto exposedFour = [&](int v) {
    return std::any_of(seat.melds.begin(), seat.melds.end(),
                       [&](const ExposedMeld& m) { return m.kind == kMeldFour && ValueIndex(m.card) == v; });
  };
  std::vector<GatherOption> wildOptions;
  for (int v = 0; v < static_cast<int>(kCardValues); ++v) {
    const size_t n = CountOf(*this, seat.hand, v);
    const auto value = static_cast<uint8_t>(v);
    if (exposedFour(v)) {
      // The four lies exposed, so the fifth card must be a natural one from the hand.
      if (n >= 1) options.push_back({kGatherFive, value, 0, 1, true});
      continue;
    }
    if (const DeclaredGroup* d = declaredOf(v)) {
      if (d->kind != kGatherFour) continue;
      // The five of a declared four: its fifth card plain, or at 301 a wild card the hand holds
      // beside the group stands in for it (as the table offers it).
      const size_t extra = HasWildCards() && CanBeWild(v) ? std::min<size_t>(2, wildsFree) : 0;
      for (size_t k = 0; k <= extra; ++k) {
        const auto wilds = static_cast<uint8_t>(d->wilds + k);
        // `n` includes the declared cards still in hand, and `wilds` is the group's new total. A
        // four of three natural cards and one wild becomes a five with one more natural card (4 +
        // 1) or one more free wild card (3 + 2).
        if (n + wilds >= 5) options.push_back({kGatherFive, value, wilds, 1, false});
      }
      continue;
    }
    if (n >= 4) options.push_back({kGatherFour, value, 0, 1, false});
    if (n >= 5) options.push_back({kGatherFive, value, 0, 2, false});
    if (HasWildCards() && CanBeWild(v) && n >= 2) {
      for (uint8_t k = 1; k <= std::min<size_t>(2, wildsFree); ++k) {
        // Offered only where natural cards alone do not reach the size: three cards and one wild
        // make a four, four and one a five. Three cards with two free wild cards give both.
        if (n < 4 && n + k >= 4) wildOptions.push_back({kGatherFour, value, k, 1, false});
        if (n < 5 && n + k >= 5) wildOptions.push_back({kGatherFive, value, k, 2, false});
      }
    }
  }
  options.insert(options.end(), wildOptions.begin(), wildOptions.end());
  return options;
}

uint8_t TableRules::GatherFlags(const SeatCards& seat) const {
  uint8_t flags = 0;
  for (const GatherOption& o : Gathers(seat)) flags = static_cast<uint8_t>(flags | o.kind);
  return flags;
}

// Plain cards go first, so flagged ones stay in the hand where possible. The played card is put
// last in the meld.
void TableRules::LayMeld(SeatCards& seat, uint8_t kind, uint8_t played) const {
  ExposedMeld meld;
  meld.kind = kind;
  meld.card = played;
  meld.cards = RemoveValue(*this, seat.hand, ValueIndex(played), GroupSize(kind) - 1, false);
  meld.cards.push_back(played);
  seat.melds.push_back(std::move(meld));
}

void TableRules::Declare(SeatCards& seat, const GatherOption& option) const {
  if (option.upgradesMeld) {
    for (ExposedMeld& m : seat.melds) {
      if (m.kind != kMeldFour || ValueIndex(m.card) != option.value) continue;
      const Bytes last = RemoveValue(*this, seat.hand, option.value, 1, false);
      m.cards.insert(m.cards.end(), last.begin(), last.end());
      m.kind = kMeldFive;
      return;
    }
    return;
  }
  for (DeclaredGroup& d : seat.declared) {
    if (d.value == option.value) {
      // Overwrites rather than adds, because the option's wild count is already the total. This
      // keeps one entry per value, which the lookups by value rely on.
      d.kind = option.kind;
      d.wilds = option.wilds;
      return;
    }
  }
  seat.declared.push_back({option.kind, option.value, option.wilds});
}

void TableRules::DropBrokenDeclarations(SeatCards& seat) const {
  size_t wilds = CountOf(*this, seat.hand, kWildValue);
  std::vector<DeclaredGroup> kept;
  for (const DeclaredGroup& d : seat.declared) {
    // Earlier declarations have first call on the wild cards: with two groups of one wild card
    // each and a single one left, the first is kept and the second dropped.
    if (CountOf(*this, seat.hand, d.value) + d.wilds < GroupSize(d.kind) || wilds < d.wilds) continue;
    wilds -= d.wilds;
    kept.push_back(d);
  }
  seat.declared = std::move(kept);
}

Bytes TableRules::FreeCards(const SeatCards& seat) const {
  Bytes free = seat.hand;
  for (const DeclaredGroup& d : seat.declared) {
    // Flagged cards are counted into the group first, so what remains free is plain where
    // possible. With a declared four among three plain and two flagged cards, one plain card is
    // free. The seat's own hand is not touched.
    RemoveValue(*this, free, d.value, GroupSize(d.kind) - d.wilds, true);
    RemoveValue(*this, free, kWildValue, d.wilds, false);
  }
  return free;
}

HandShape TableRules::Shape(const Bytes& cards) const {
  Counts counts{};
  for (uint8_t code : cards) {
    const int v = ValueIndex(code);
    // Codes without a value are ignored here, whereas Win gives up on them.
    if (v >= 0 && v <= static_cast<int>(kWildValue)) ++counts[static_cast<size_t>(v)];
  }
  std::map<Counts, HandShape> memo;
  return BestShape(counts, HasWildCards(), memo);
}

std::vector<int64_t> TableRules::WinChanges(size_t winner, const std::vector<bool>& pays,
                                            const std::vector<int64_t>& holds, uint8_t units) {
  std::vector<int64_t> changes(pays.size(), 0);
  const int64_t stake = 100 * static_cast<int64_t>(units);
  for (size_t i = 0; i < pays.size(); ++i) {
    if (i == winner || !pays[i]) continue;
    // A payer missing from `holds` pays the full stake, and a negative holding counts as nothing.
    const int64_t held = i < holds.size() ? std::max<int64_t>(holds[i], 0) : stake;
    changes[i] = -std::min(stake, held);
    // The winner gains just what was paid, so the changes sum to zero. At 3 units the stake is
    // 300: payers holding 120 and 1000 lose 120 and 300, and the winner gains 420.
    changes[winner] -= changes[i];
  }
  return changes;
}

HandState HandStateOf(const WinSplit& split) {
  HandState state;
  state.wild = {kNoValue, kNoValue};
  size_t wild = 0;
  for (size_t i = 0; i < split.groups.size() && i < state.kinds.size(); ++i) {
    const WinGroup& g = split.groups[i];
    state.kinds[i] = g.kind;
    state.values[i] = g.value;
    state.variants[i] = g.flagged;
    // Each wild card gets its own slot naming the value it stands for, so a group with two fills
    // both; unused slots keep kNoValue.
    for (uint8_t k = 0; k < g.wilds && wild < state.wild.size(); ++k) state.wild[wild++] = g.value;
  }
  state.loose = {split.pair, split.pair};
  state.numberA = split.flagged;
  state.numberB = split.Units();
  state.claimedCard = split.cardValue;
  return state;
}

Bytes DeckOf(uint16_t gameKind) { return TableRules(gameKind).Deck(); }

Bytes ShuffledDeck(uint16_t gameKind, uint64_t seed) {
  Bytes deck = DeckOf(gameKind);
  uint64_t state = seed;
  // A Fisher-Yates shuffle from the back. The deal for a seed depends on the deck's starting order
  // and on one random number per step, so changing either changes every seeded round.
  for (size_t i = deck.size() - 1; i > 0; --i) std::swap(deck[i], deck[NextRandom(state) % (i + 1)]);
  return deck;
}

int CardValueIndex(uint16_t gameKind, uint8_t code) { return TableRules(gameKind).ValueIndex(code); }
size_t PlayersOf(uint16_t gameKind) { return TableRules(gameKind).Players(); }
size_t ChairsOf(uint16_t gameKind) { return TableRules(gameKind).Chairs(); }

}  // namespace olvex::gameserver
