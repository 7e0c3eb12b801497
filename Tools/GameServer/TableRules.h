// The card rules of the four table kinds as the loopback server plays them: the deck, a card's
// value, what a seat may do with a played or drawn card, whether a seat's cards win and how the win
// splits, and what a win scores. Written from the protocol's card tables; nothing of the client.
//
// Cards: value index 0..9 for the first set (0x01..0x0A), 10..21 for the second (0x21..0x2C); the
// flagged cards 0x11, 0x13, 0x15, 0x17, 0x19 share the index of their plain card; at kind 301 the
// wild card 0x31 has index 22. The deck holds five cards of each index 0..21, two of the five
// flagged at indices 0, 2, 4, 6 and 8, and at kind 301 two wild cards: 110 cards, 112 at 301.
//
// A win: every card the winner holds (its hand, its exposed melds and the claimed or drawn card)
// splits into groups and one pair: eight groups at tables A, C and D, one at B (kind 10). A group
// is three equal cards, one of the fixed triples (the meld kind 0x40 of the claimed-hand record,
// kFixedTriples), an exposed meld, or four or five equal cards declared in the hand; four equal
// cards not declared are a triple and a single. At kind 301 the wild card stands in for a card of
// index 2, 4 or 6 in a group of equal cards, never in the pair or a fixed triple. Each four laid or
// declared brings one replacement card from the wall, a five two, the upgrade of a four one more,
// so a winner always fills the record's groups exactly.
//
// Scoring: a win counts 1 + its flagged cards in units; its point total is 17 + 5 x flagged (the
// result panel shows the units); every seat that pays gives 100 x units, never more than it holds.
// At B the seats still in the round pay each win, and a seat that wins later takes back what it
// paid (TableRound.h): the winners pay none of each other.
//
// Owns: nothing shared. Any thread may use its own instances.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Tools/GameServer/ServerRecords.h"

namespace olvex::gameserver {

inline constexpr uint8_t kWildCard = 0x31;
inline constexpr uint8_t kWildValue = 22;
inline constexpr uint8_t kNoValue = 255;  // a wild-card byte of the claimed-hand record left unused
inline constexpr size_t kCardValues = 22;  // value indices 0..21 (the wild card's 22 aside)

// The action bits of the offer and result frames, which are also the meld kinds of the
// claimed-hand record (0x40: a fixed triple, a kind of the record only).
enum ActionBit : uint8_t {
  kMeldThree = 0x01,
  kMeldFour = 0x02,
  kMeldFive = 0x04,
  kGatherFour = 0x10,
  kGatherFive = 0x20,
  kFixedTriple = 0x40,
  kClaim = 0x80,
};
inline constexpr uint8_t kMeldBits = kMeldThree | kMeldFour | kMeldFive;
inline constexpr uint8_t kGatherBits = kGatherFour | kGatherFive;

// The fixed triples: the record names each by its key, the value index of its first card; the
// cards are those of the key's row, in the record's drawing order.
struct FixedTriple {
  uint8_t key;
  std::array<uint8_t, 3> values;
};
inline constexpr std::array<FixedTriple, 14> kFixedTriples = {{
    {0, {0, 1, 2}},   {1, {1, 2, 3}},    {2, {2, 3, 4}},     {3, {3, 4, 5}},   {4, {4, 5, 6}},
    {5, {5, 6, 7}},   {6, {6, 7, 8}},    {7, {7, 8, 9}},     {10, {10, 0, 11}}, {12, {12, 13, 14}},
    {15, {6, 9, 15}}, {16, {16, 2, 17}}, {18, {18, 19, 20}}, {21, {7, 8, 21}},
}};

// A meld laid from a played card: its kind bit (0x01, 0x02, 0x04; an upgraded four becomes 0x04),
// the played card and every card in it.
struct ExposedMeld {
  uint8_t kind = 0;
  uint8_t card = 0;
  Bytes cards;
};
// Four (0x10) or five (0x20) equal cards declared in the hand, where they stay; at 301 `wilds` of
// them may be wild cards standing in for `value`.
struct DeclaredGroup {
  uint8_t kind = 0;
  uint8_t value = 0;
  uint8_t wilds = 0;
};
// What a seat holds.
struct SeatCards {
  Bytes hand;  // the concealed cards, the declared groups' among them
  std::vector<ExposedMeld> melds;
  std::vector<DeclaredGroup> declared;
};

// One group of a winning hand as the claimed-hand record draws it.
struct WinGroup {
  uint8_t kind = 0;     // 0x01, 0x02, 0x04 (exposed or a concealed triple 0x01), 0x10, 0x20, 0x40
  uint8_t value = 0;    // value index; a fixed triple's key
  uint8_t flagged = 0;  // flagged cards in the group
  uint8_t wilds = 0;    // wild cards standing in for `value`
};
// A winning hand split: the exposed melds first, then the concealed groups (declared, then those
// with wild cards, then equal triples, then fixed triples), and the pair.
struct WinSplit {
  std::vector<WinGroup> groups;
  uint8_t pair = 0;   // the pair's value index
  uint8_t card = 0;   // the card that completed the hand (claimed or drawn; 0: none named)
  uint8_t cardValue = 0;
  Bytes cards;        // every card of the winning hand, the melds' too
  uint8_t flagged = 0;

  uint8_t Units() const { return static_cast<uint8_t>(flagged + 1); }
  int32_t PointTotal() const { return 17 + 5 * flagged; }
};

// A declaration a seat may make with its hand: a four or five (0x10, 0x20), or 0x20 that turns a
// declared or exposed four of `value` into a five (at 301 a declared four may take a free wild card
// for it; `wilds` then counts the group's all); the replacement cards it brings.
struct GatherOption {
  uint8_t kind = 0;
  uint8_t value = 0;
  uint8_t wilds = 0;
  uint8_t replacements = 0;
  bool upgradesMeld = false;  // the exposed four of `value` takes the hand's last card of it
};

// How much of a hand is already made: its groups, then its pairs, at the best split into groups,
// pairs and single cards (more groups is better; with as many groups, more pairs).
struct HandShape {
  int groups = 0;
  int pairs = 0;
  bool operator<(const HandShape& o) const { return groups != o.groups ? groups < o.groups : pairs < o.pairs; }
  bool operator==(const HandShape& o) const { return groups == o.groups && pairs == o.pairs; }
};

class TableRules {
 public:
  explicit TableRules(uint16_t gameKind);

  uint16_t Kind() const { return kind_; }
  TableFamily Family() const { return FamilyFor(kind_); }
  bool HasWildCards() const { return kind_ == 301; }
  // Seats in a round (three; B four) and chairs at a table (three; B eight).
  size_t Players() const;
  size_t Chairs() const;
  // The cards a hand is dealt (the banker one more): 25 and 26, B 4 and 5.
  size_t DealtCards(bool banker) const;
  size_t GroupsToWin() const;

  // The deck in the order of the kind's card table.
  Bytes Deck() const;
  // -1 for no card; 22 for the wild card at 301.
  int ValueIndex(uint8_t code) const;
  // The plain card of a value index, and its flagged card (0 when the index has none).
  static uint8_t PlainCard(int valueIndex);
  static uint8_t FlaggedCard(int valueIndex);
  static bool IsFlagged(uint8_t code) { return (code & 0xF0) == 0x10; }
  // Every card but the wild card may be played.
  bool Playable(uint8_t code) const { return !(HasWildCards() && code == kWildCard); }

  // The split of the seat's cards with `card` added (0: the cards as they stand), none when they
  // do not win.
  std::optional<WinSplit> Win(const SeatCards& seat, uint8_t card) const;
  // The melds the seat may lay with a played card (bits 0x01, 0x02, 0x04): two, three or four of
  // its free cards of that value, a card left to play afterwards.
  uint8_t MeldOffer(const SeatCards& seat, uint8_t played) const;
  // The declarations the seat may make now, natural groups first, in value order.
  std::vector<GatherOption> Gathers(const SeatCards& seat) const;
  // Their bits (0x10, 0x20) together.
  uint8_t GatherFlags(const SeatCards& seat) const;
  // Lays the meld of `kind` with the played card: its cards leave the hand (plain before flagged).
  void LayMeld(SeatCards& seat, uint8_t kind, uint8_t played) const;
  // Makes the declaration.
  void Declare(SeatCards& seat, const GatherOption& option) const;
  // Drops the declarations whose cards the hand no longer holds (one was played or melded).
  void DropBrokenDeclarations(SeatCards& seat) const;
  // The hand's cards outside its declared groups.
  Bytes FreeCards(const SeatCards& seat) const;
  // The best split of `cards` into groups, pairs and single cards.
  HandShape Shape(const Bytes& cards) const;

  // What each seat pays for a win of `units`: 100 x units, never more than it holds (never below
  // zero). Seats that do not pay (the winner; at B the seats already out) have false in `pays`.
  static std::vector<int64_t> WinChanges(size_t winner, const std::vector<bool>& pays,
                                         const std::vector<int64_t>& holds, uint8_t units);

 private:
  uint16_t kind_;
};

// The claimed-hand record (29 bytes, C 31) of a winning split.
HandState HandStateOf(const WinSplit& split);

// The kind's deck, and the same shuffled from a seed (the same seed, the same order).
Bytes DeckOf(uint16_t gameKind);
Bytes ShuffledDeck(uint16_t gameKind, uint64_t seed);
int CardValueIndex(uint16_t gameKind, uint8_t code);
size_t PlayersOf(uint16_t gameKind);
size_t ChairsOf(uint16_t gameKind);
// splitmix64: small, and the same sequence on every platform (the standard distributions are not).
uint64_t NextRandom(uint64_t& state);

}  // namespace olvex::gameserver
