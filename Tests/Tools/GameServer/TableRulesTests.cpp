// The card rules the loopback server plays by, without a round: the deck, the win test with its
// split, the meld and declaration offers, the scoring and the bots' choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "Tests/Tools/GameServer/CardLists.h"
#include "Tools/GameServer/TableBots.h"
#include "Tools/GameServer/TableRules.h"

namespace olvex::gameserver::rules_test {

using test::Join;
using test::Times;

// The hand holds the concealed cards, declared groups included, while an exposed meld brings its
// own cards and none of them are in the hand. The defaults let a case without melds or
// declarations pass the hand alone.
SeatCards Seat(Bytes hand, std::vector<ExposedMeld> melds = {}, std::vector<DeclaredGroup> declared = {}) {
  return SeatCards{std::move(hand), std::move(melds), std::move(declared)};
}

TEST(Deck, HoldsFiveOfEachValueTwoFlaggedAtTheEvenFirstValuesAndTheWildCardsOnlyAt301) {
  for (uint16_t kind : {uint16_t(3001), uint16_t(333), uint16_t(10), uint16_t(301)}) {
    SCOPED_TRACE(kind);
    const TableRules rules(kind);
    const Bytes deck = rules.Deck();
    ASSERT_EQ(deck.size(), kind == 301 ? 112u : 110u);
    EXPECT_EQ(std::count(deck.begin(), deck.end(), kWildCard), kind == 301 ? 2 : 0);
    // Twenty-two values of five cards each give 110 cards; the two wild cards make it 112 at 301.
    for (int v = 0; v < 22; ++v) {
      SCOPED_TRACE(v);
      // Counting by value index rather than by code puts a flagged card with its plain twin, so a
      // flaggable value shows up as three plain and two flagged cards, still five.
      EXPECT_EQ(std::count_if(deck.begin(), deck.end(), [&](uint8_t c) { return rules.ValueIndex(c) == v; }), 5);
      if (v <= 9) {
        // Indexes 0, 2, 4, 6 and 8 have flagged cards. The code is the index plus one with 0x10
        // set, so index 4 gives 0x05 plain and 0x15 flagged.
        const bool flaggable = v <= 8 && v % 2 == 0;
        EXPECT_EQ(std::count(deck.begin(), deck.end(), static_cast<uint8_t>((v + 1) | 0x10)), flaggable ? 2 : 0);
      }
    }
    // 0x12 and 0x1A would be flagged cards of indexes 1 and 9, which have none; 0x00, 0x0B and
    // 0x2D lie just outside the two code ranges 0x01 to 0x0A and 0x21 to 0x2C.
    for (uint8_t code : {0x12, 0x1A, 0x00, 0x0B, 0x2D}) EXPECT_EQ(std::count(deck.begin(), deck.end(), code), 0);
    // Index 22 keeps the wild card apart from the ordinary indexes 0 to 21. In the other kinds the
    // same code reads as index 10, the value of 0x21.
    EXPECT_EQ(rules.ValueIndex(kWildCard), kind == 301 ? 22 : 10);
  }
  EXPECT_EQ(CardValueIndex(333, 0x0A), 9);
  EXPECT_EQ(CardValueIndex(333, 0x21), 10);
  EXPECT_EQ(CardValueIndex(333, 0x2C), 21);
  EXPECT_EQ(CardValueIndex(333, 0x15), 4) << "a flagged card has its plain card's value";
  // A code that is no card gives -1, so a caller has to check the result before using it as an
  // array index.
  EXPECT_EQ(CardValueIndex(333, 0), -1);
}

TEST(Deck, TheSeedAloneDecidesTheOrder) {
  const Bytes a = ShuffledDeck(301, 42);
  EXPECT_EQ(a, ShuffledDeck(301, 42));
  EXPECT_NE(a, ShuffledDeck(301, 43));
  // Without this a shuffle that returned the deck untouched would still pass the equal-seed check.
  EXPECT_NE(a, DeckOf(301));
  // Both sides are sorted copies, so equality means the shuffle only permutes: no card is lost,
  // added or changed.
  Bytes sorted = a, deck = DeckOf(301);
  std::sort(sorted.begin(), sorted.end());
  std::sort(deck.begin(), deck.end());
  EXPECT_EQ(sorted, deck);
}

// Seven triples of the second set, the ones the win cases build on.
const Bytes kSeven = Times({0x21, 0x22, 0x23, 0x24, 0x25, 0x27, 0x28}, 3);

struct WinCase {
  const char* name;
  uint16_t kind;
  // The seat as it stands before the winning card arrives; that card is kept apart in the next
  // field and must not be in the hand as well.
  SeatCards seat;
  uint8_t card;
  bool wins;
  // Kind 1 is an equal triple, 0x10 a four, 0x20 a five and 0x40 a fixed triple. Values are
  // indexes, not card codes. A fixed run is listed under its first card, so 0x23 0x24 0x25 gives
  // 12, but 0x07 0x0A 0x26 is listed under 15, the index of 0x26.
  std::vector<std::pair<uint8_t, uint8_t>> groups;  // kind, value of each group, in order
  uint8_t pair;
  // An empty list skips the comparison, so it makes no claim about wild cards. Otherwise there is
  // one entry for each of the two wild cards, with kNoValue for one that was not used.
  std::vector<uint8_t> wild;                        // C: the values wild cards stood in for
};

TEST(Win, ACaseTablePerKind) {
  // Outside kind 10 a win is eight groups and a pair: with triples only, 25 cards in the seat plus
  // the winning one. A declared four or five still counts as one group, so its seat holds 26 or
  // 27. Kind 10 needs one group and a pair, four cards plus one. Losing rows leave groups and pair
  // empty because nothing compares them.
  const WinCase cases[] = {
      {"eight triples and a pair",
       333, Seat(Join({kSeven, Times({0x26}, 3), {0x29}})), 0x29, true,
       {{1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}, {1, 16}, {1, 17}}, 18, {}},
      {"the fixed triple 0x01 0x02 0x03",
       3001, Seat(Join({kSeven, {0x01, 0x02, 0x03, 0x29}})), 0x29, true,
       {{1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}, {0x40, 0}}, 18, {}},
      {"the fixed triple 0x07 0x0A 0x26",
       333, Seat(Join({kSeven, {0x07, 0x0A, 0x26, 0x29}})), 0x29, true,
       {{1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}, {0x40, 15}}, 18, {}},
      {"an exposed meld comes first",
       333, Seat(Join({kSeven, {0x29}}), {{kMeldThree, 0x2B, Times({0x2B}, 3)}}), 0x29, true,
       {{1, 20}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}}, 18, {}},
      {"a declared four",
       333, Seat(Join({kSeven, Times({0x2C}, 4), {0x29}}), {}, {{kGatherFour, 21, 0}}), 0x29, true,
       {{0x10, 21}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}}, 18, {}},
      {"a declared five",
       3001, Seat(Join({kSeven, Times({0x2C}, 5), {0x29}}), {}, {{kGatherFive, 21, 0}}), 0x29, true,
       {{0x20, 21}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}}, 18, {}},
      {"four undeclared equal cards are a triple and a single",
       333, Seat(Join({kSeven, Times({0x2C}, 4), {0x29}})), 0x29, false, {}, 0, {}},
      {"five undeclared equal cards are a triple and a pair",
       333, Seat(Join({kSeven, Times({0x2C}, 4)})), 0x2C, true,
       {{1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}, {1, 21}}, 21, {}},
      {"one card short loses",
       333, Seat(Join({kSeven, Times({0x26}, 3), {0x29}})), 0x2A, false, {}, 0, {}},
      {"C: the wild card completes a group of index 2",
       301, Seat(Join({kSeven, {0x03, 0x03, kWildCard, 0x29}})), 0x29, true,
       {{1, 2}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}}, 18, {2, kNoValue}},
      {"C: two wild cards complete a group of index 6",
       301, Seat(Join({kSeven, {0x07, kWildCard, kWildCard, 0x29}})), 0x29, true,
       {{1, 6}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}}, 18, {6, 6}},
      {"C: index 4 with a wild card",
       301, Seat(Join({kSeven, {0x15, 0x05, kWildCard, 0x29}})), 0x29, true,
       {{1, 4}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 16}, {1, 17}}, 18, {4, kNoValue}},
      {"C: never index 5",
       301, Seat(Join({kSeven, {0x06, 0x06, kWildCard, 0x29}})), 0x29, false, {}, 0, {}},
      {"C: never the pair",
       301, Seat(Join({kSeven, Times({0x26}, 3), {kWildCard}})), 0x29, false, {}, 0, {}},
      {"elsewhere 0x31 is a card of index 10",
       333, Seat(Join({Times({0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}, 3), {0x21, 0x21, 0x31, 0x29}})), 0x29, true,
       {{1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}, {1, 16}, {1, 17}}, 18, {}},
      {"B: a triple and a pair",
       10, Seat({0x21, 0x21, 0x21, 0x29}), 0x29, true, {{1, 10}}, 18, {}},
      {"B: a fixed triple and a pair",
       10, Seat({0x23, 0x24, 0x25, 0x29}), 0x29, true, {{0x40, 12}}, 18, {}},
      {"B: an exposed meld and a pair",
       10, Seat({0x29}, {{kMeldThree, 0x2B, Times({0x2B}, 3)}}), 0x29, true, {{1, 20}}, 18, {}},
      {"B: two pairs and a single lose",
       10, Seat({0x21, 0x21, 0x29, 0x2A}), 0x29, false, {}, 0, {}},
      {"B: eight groups are not B's",
       10, Seat(Join({kSeven, Times({0x26}, 3), {0x29}})), 0x29, false, {}, 0, {}},
  };
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRules rules(c.kind);
    const std::optional<WinSplit> split = rules.Win(c.seat, c.card);
    // A wrong verdict ends the test here, since the checks below read the split and are meaningful
    // only when a win was expected.
    ASSERT_EQ(split.has_value(), c.wins);
    if (!split) continue;
    std::vector<std::pair<uint8_t, uint8_t>> groups;
    for (const WinGroup& g : split->groups) groups.emplace_back(g.kind, g.value);
    // The order is compared too: exposed and declared groups come ahead of those found in the
    // hand, and equal triples ahead of fixed ones.
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(split->pair, c.pair);
    EXPECT_EQ(split->card, c.card);
    const HandState state = HandStateOf(*split);
    // Both cards of the pair are reported as value indexes, so the two entries are the same
    // number.
    EXPECT_EQ(state.loose, (std::array<uint8_t, 2>{c.pair, c.pair}));
    // The claimed card is turned into its index as well: 0x29 becomes 18.
    EXPECT_EQ(state.claimedCard, rules.ValueIndex(c.card));
    if (!c.wild.empty()) {
      EXPECT_EQ(std::vector<uint8_t>(state.wild.begin(), state.wild.end()), c.wild);
    }
    // Every card the winner holds is in the split, the melds' too.
    Bytes all = Join({c.seat.hand, {c.card}});
    // Exposed cards lie outside the hand, so they have to be added before the two sides can match.
    for (const ExposedMeld& m : c.seat.melds) all.insert(all.end(), m.cards.begin(), m.cards.end());
    // The split is const and lists its cards group by group, so a copy is sorted to compare
    // contents without regard to order.
    Bytes got = split->cards;
    std::sort(all.begin(), all.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, all);
  }
}

// The flagged cards of a winning hand: counted in each group where the record draws them, and in
// the units and points.
TEST(Win, FlaggedCardsAreCountedWhereTheRecordDrawsThemAndScoreUnits) {
  const TableRules rules(333);
  // A triple of index 0 with one flagged card, the fixed triple (2, 3, 4) with its flagged 0x13,
  // 0x15, a pair of index 8 with one flagged card, and an exposed meld of index 6 with a flagged
  // card: five flagged cards.
  const SeatCards seat =
      Seat(Join({{0x01, 0x01, 0x11, 0x13, 0x04, 0x15}, Times({0x21, 0x22, 0x23, 0x24}, 3), {0x09}}),
           {{kMeldThree, 0x07, {0x07, 0x07, 0x17}}, {kMeldFour, 0x26, Times({0x26}, 4)}});
  // 0x19 is the flagged twin of the 0x09 in the hand, so it completes the pair of index 8 and is
  // the fifth flagged card after 0x11, 0x13, 0x15 and 0x17.
  const std::optional<WinSplit> split = rules.Win(seat, 0x19);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->flagged, 5);
  // The two hands of this test agree on the arithmetic: units are one more than the flagged cards
  // (5 gives 6, 2 gives 3), and three flagged cards more raise the points from 27 to 42, five
  // apiece.
  EXPECT_EQ(split->Units(), 6);
  EXPECT_EQ(split->PointTotal(), 42);
  // Two exposed melds, the triple of index 0, the fixed triple and four plain triples. The size is
  // asserted because the next lines index into the list.
  ASSERT_EQ(split->groups.size(), 8u);
  EXPECT_EQ(split->groups[0].kind, kMeldThree);
  EXPECT_EQ(split->groups[0].flagged, 1) << "the exposed meld's own flagged card";
  EXPECT_EQ(split->groups[1].kind, kMeldFour);
  // Gives the position of a group, or the end of the list when it is absent, so each use asserts
  // that it was found before reading through it.
  auto group = [&](uint8_t kind, uint8_t value) {
    return std::find_if(split->groups.begin(), split->groups.end(),
                        [&](const WinGroup& g) { return g.kind == kind && g.value == value; });
  };
  ASSERT_NE(group(1, 0), split->groups.end());
  EXPECT_EQ(group(1, 0)->flagged, 1);
  ASSERT_NE(group(0x40, 2), split->groups.end());
  // Only 0x13 and 0x15 belong to this group; the flagged 0x11 is counted with the triple of index
  // 0.
  EXPECT_EQ(group(0x40, 2)->flagged, 2);
  // Comparing the two positions checks the order within the list, not the groups' contents.
  EXPECT_LT(group(1, 0), group(0x40, 2)) << "equal triples before fixed ones";
  EXPECT_EQ(split->pair, 8);
  const HandState state = HandStateOf(*split);
  // The record's two numbers match the split's flagged count and its units.
  EXPECT_EQ(state.numberA, 5);
  EXPECT_EQ(state.numberB, 6);
  EXPECT_EQ(state.claimedCard, 8);

  // Here nothing is exposed and the winning card is plain, so both flagged cards sit in one triple
  // of index 0.
  const SeatCards two = Seat(Join({{0x11, 0x11, 0x01}, Times({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, 3), {0x29}}));
  const std::optional<WinSplit> pair = rules.Win(two, 0x29);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->PointTotal(), 27) << "two flagged cards";
  EXPECT_EQ(pair->Units(), 3) << "the result panel's second footer";
}

TEST(Scores, EachLoserPaysItsUnitsUpToWhatItHolds) {
  struct Case {
    const char* name;
    // One entry for each seat, the winner's own included; a seat set to false is left out of the
    // payment.
    std::vector<bool> pays;
    // What each seat owns before paying; it may be zero or negative, and neither turns into a
    // payment to the loser.
    std::vector<int64_t> holds;
    uint8_t units;
    std::vector<int64_t> changes;
  };
  const int64_t plenty = 1000000;
  // A unit costs each paying loser 100, capped at what that loser holds. The winner gets what was
  // really paid: at three units a loser holding 150 gives 150 and the other 300, so the winner
  // gains 450 instead of 600.
  const Case cases[] = {
      {"three seats, three units", {true, true, true}, {plenty, plenty, plenty}, 3, {600, -300, -300}},
      {"a loser holding 150 pays 150", {true, true, true}, {plenty, 150, plenty}, 3, {450, -150, -300}},
      {"a loser holding nothing pays nothing", {true, true, true}, {plenty, 0, -20}, 1, {0, 0, 0}},
      {"B: seats already out pay nothing", {true, false, true, true}, {plenty, plenty, plenty, plenty}, 2,
       {400, 0, -200, -200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int64_t> changes = TableRules::WinChanges(0, c.pays, c.holds, c.units);
    EXPECT_EQ(changes, c.changes);
    // Whatever the caps cut off is taken from the winner's gain too, so a round never creates or
    // destroys score.
    int64_t sum = 0;
    for (int64_t v : changes) sum += v;
    EXPECT_EQ(sum, 0);
  }
}

TEST(Offers, MeldsOfAPlayedCardAndDeclarationsInTheHand) {
  const TableRules rules(333);
  struct MeldCase {
    const char* name;
    SeatCards seat;
    uint8_t played;
    // Bit 0x01 offers a three, 0x02 a four and 0x04 a five. The played card counts as one of the
    // group, so three matching cards in the hand give 0x03, a three or a four.
    uint8_t flags;
  };
  const MeldCase melds[] = {
      {"two of the value", Seat({0x05, 0x15, 0x21, 0x22}), 0x05, 0x01},
      {"three of the value", Seat({0x05, 0x05, 0x15, 0x21, 0x22}), 0x15, 0x03},
      {"four of the value", Seat({0x05, 0x05, 0x05, 0x15, 0x21}), 0x05, 0x07},
      {"one of the value", Seat({0x05, 0x21, 0x22}), 0x05, 0},
      {"a card must stay to play", Seat({0x05, 0x05}), 0x05, 0},
      {"declared cards are spoken for", Seat(Times({0x05}, 4), {}, {{kGatherFour, 4, 0}}), 0x05, 0},
  };
  for (const MeldCase& c : melds) {
    SCOPED_TRACE(c.name);
    // Matching goes by value, so a played 0x15 finds both the plain and the flagged cards of index
    // 4. An offer that would leave the hand empty is withheld.
    EXPECT_EQ(rules.MeldOffer(c.seat, c.played), c.flags);
  }

  struct GatherCase {
    const char* name;
    uint16_t kind;
    SeatCards seat;
    // 0x10 and 0x20 are the bits for a four and a five; both are set when the hand allows either.
    uint8_t flags;
    // The wild count is the total in the finished group, not the number being added: a four with
    // one wild card that takes a second lists 2. Replacements are one for a four or for growing a
    // four, and two for going straight to a five.
    std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> options;  // kind, wild cards, replacements
  };
  const uint8_t W = kWildCard;
  const GatherCase gathers[] = {
      {"four equal", 333, Seat(Join({Times({0x24}, 4), {0x01}})), 0x10, {{0x10, 0, 1}}},
      {"five equal: a four or a five", 333, Seat(Times({0x24}, 5)), 0x30, {{0x10, 0, 1}, {0x20, 0, 2}}},
      {"a declared four and its fifth", 333, Seat(Times({0x24}, 5), {}, {{kGatherFour, 13, 0}}), 0x20, {{0x20, 0, 1}}},
      {"an exposed four and its fifth", 333, Seat({0x24, 0x01}, {{kMeldFour, 0x24, Times({0x24}, 4)}}), 0x20,
       {{0x20, 0, 1}}},
      {"three equal", 333, Seat(Times({0x24}, 3)), 0, {}},
      {"C: three of index 2 and a wild card", 301, Seat({0x03, 0x03, 0x13, W}), 0x10, {{0x10, 1, 1}}},
      {"C: never index 3", 301, Seat({0x04, 0x04, 0x04, W}), 0, {}},
      // A declared four grows into a five with a wild card the hand holds beside it.
      {"C: a four declared with a wild card, the second wild card makes it five", 301,
       Seat({0x03, 0x03, 0x13, W, W, 0x21}, {}, {{kGatherFour, 2, 1}}), 0x20, {{0x20, 2, 1}}},
      {"C: a four declared plain, a wild card makes it five", 301,
       Seat({0x03, 0x03, 0x13, 0x13, W, 0x21}, {}, {{kGatherFour, 2, 0}}), 0x20, {{0x20, 1, 1}}},
      {"C: a four declared with a wild card and its fifth plain card", 301,
       Seat({0x03, 0x03, 0x13, 0x13, W, 0x21}, {}, {{kGatherFour, 2, 1}}), 0x20, {{0x20, 1, 1}}},
      {"C: a declared four of index 3 takes no wild card", 301,
       Seat({0x04, 0x04, 0x04, 0x04, W, 0x21}, {}, {{kGatherFour, 3, 0}}), 0, {}},
      {"C: both wild cards in the declared four, three plain cards", 301,
       Seat({0x03, 0x03, 0x13, W, W, 0x21}, {}, {{kGatherFour, 2, 2}}), 0x20, {{0x20, 2, 1}}},
  };
  for (const GatherCase& c : gathers) {
    SCOPED_TRACE(c.name);
    const TableRules r(c.kind);
    EXPECT_EQ(r.GatherFlags(c.seat), c.flags);
    std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> options;
    for (const GatherOption& o : r.Gathers(c.seat)) options.emplace_back(o.kind, o.wilds, o.replacements);
    // Order counts as well: where both are possible the four is listed before the five.
    EXPECT_EQ(options, c.options);
  }
}

// The declared four of index 2 with one wild card takes the second: the group is five, both wild
// cards in it, and nothing of the hand is left outside it but the other card.
TEST(Offers, ADeclaredFourThatTakesAWildCardHoldsItAsAFive) {
  const TableRules rules(301);
  SeatCards seat = Seat({0x03, 0x03, 0x13, kWildCard, kWildCard, 0x21}, {}, {{kGatherFour, 2, 1}});
  const std::vector<GatherOption> options = rules.Gathers(seat);
  // The next line takes the first option, so the list must not be empty.
  ASSERT_EQ(options.size(), 1u);
  rules.Declare(seat, options.front());
  ASSERT_EQ(seat.declared.size(), 1u);
  EXPECT_EQ(seat.declared[0].kind, kGatherFive);
  // The old declaration is replaced rather than joined by a second one, and its count now covers
  // both wild cards.
  EXPECT_EQ(seat.declared[0].wilds, 2);
  EXPECT_EQ(rules.FreeCards(seat), (Bytes{0x21}));
  // Three cards of index 2 and two wild cards are still in the hand, which is just what the five
  // needs, so nothing may be dropped.
  rules.DropBrokenDeclarations(seat);
  EXPECT_EQ(seat.declared.size(), 1u) << "the five is held whole";
}

TEST(Offers, LayingAndDeclaringMoveTheCards) {
  const TableRules rules(333);
  SeatCards seat = Seat({0x11, 0x01, 0x01, 0x21});
  // The played 0x01 comes from outside the hand, which gives up only two cards. The flagged 0x11
  // stays although it stands first.
  rules.LayMeld(seat, kMeldThree, 0x01);
  ASSERT_EQ(seat.melds.size(), 1u);
  EXPECT_EQ(seat.melds[0].cards, (Bytes{0x01, 0x01, 0x01})) << "plain cards leave before the flagged";
  EXPECT_EQ(seat.hand, (Bytes{0x11, 0x21}));

  SeatCards exposed = Seat({0x24, 0x01}, {{kMeldFour, 0x24, Times({0x24}, 4)}});
  // The exposed four takes the hand's 0x24 and grows in place. The temporary option list lives
  // until the whole call ends, so handing on its first element is valid.
  rules.Declare(exposed, rules.Gathers(exposed).front());
  EXPECT_EQ(exposed.melds[0].kind, kMeldFive) << "the upgraded four";
  EXPECT_EQ(exposed.melds[0].cards.size(), 5u);
  EXPECT_EQ(exposed.hand, (Bytes{0x01}));

  SeatCards declared = Seat(Join({Times({0x24}, 4), {0x01}}));
  rules.Declare(declared, rules.Gathers(declared).front());
  EXPECT_EQ(declared.declared.size(), 1u);
  EXPECT_EQ(rules.FreeCards(declared), (Bytes{0x01})) << "declared cards stay in the hand";
  // Removing one 0x24 leaves three where the declared four needs four. The hand is changed
  // directly here, so the declaration goes stale until the next call clears it.
  declared.hand.erase(declared.hand.begin());
  rules.DropBrokenDeclarations(declared);
  EXPECT_TRUE(declared.declared.empty()) << "a declared card played breaks the group";
}

TEST(Bots, KeepTheirGroupsAndPairsAndNeverPlayTheWildCard) {
  struct Case {
    const char* name;
    uint16_t kind;
    Bytes hand;
    uint8_t plays;
  };
  // Singles go first, then pairs, then groups. In the last row the wild card is the only single,
  // yet the bot breaks the pair of 0x29 rather than play it.
  const Case cases[] = {
      {"the single goes", 333, Join({Times({0x21, 0x22}, 3), Times({0x24}, 2), {0x09}}), 0x09},
      {"a pair breaks before a triple", 333, Join({Times({0x21, 0x22}, 3), Times({0x24}, 2)}), 0x24},
      {"a fixed triple is a group", 333, {0x01, 0x02, 0x03, 0x21, 0x21, 0x29}, 0x29},
      {"the plain card before its flagged twin", 333, Join({Times({0x21}, 3), {0x01, 0x11}}), 0x01},
      {"never the wild card", 301, {0x21, 0x21, 0x21, kWildCard, 0x29, 0x29}, 0x29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New bots for each row, so the draws of one case cannot shift the choice in the next.
    TableBots bots(TableRules(c.kind), 5);
    EXPECT_EQ(bots.Discard(Seat(c.hand)), c.plays);
  }
  // All three offer bits are set, so the five wins; a value with none of the known bits gives 0,
  // no meld.
  EXPECT_EQ(TableBots::MeldKind(0x07), kMeldFive) << "the largest meld";
  EXPECT_EQ(TableBots::MeldKind(0x01), kMeldThree);
  EXPECT_EQ(TableBots::MeldKind(0x80), 0);

  // Among equal cards the seeded draw decides, the same each time for a seed.
  const SeatCards singles = Seat({0x21, 0x23, 0x25, 0x27, 0x29, 0x2B});
  Bytes first, again;
  // Both bots are rebuilt in each round, so this compares the opening draw of one seed; the single
  // long-lived bot below is what moves on through the sequence.
  for (int i = 0; i < 6; ++i) {
    TableBots a(TableRules(333), 11);
    TableBots b(TableRules(333), 11);
    first.push_back(a.Discard(singles));
    again.push_back(b.Discard(singles));
  }
  EXPECT_EQ(first, again);
  Bytes spread;
  TableBots c(TableRules(333), 11);
  for (int i = 0; i < 12; ++i) spread.push_back(c.Discard(singles));
  // std::unique only drops neighbouring duplicates, so the values are sorted before the distinct
  // ones are counted.
  std::sort(spread.begin(), spread.end());
  EXPECT_GT(std::unique(spread.begin(), spread.end()) - spread.begin(), 1) << "ties go different ways";
}

TEST(Shape, GroupsFirstThenPairs) {
  const TableRules rules(301);
  // The shape is groups, then pairs: three of 0x21 and two of 0x22 give one of each, and the lone
  // 0x23 counts for nothing.
  EXPECT_EQ(rules.Shape(Join({Times({0x21}, 3), Times({0x22}, 2), {0x23}})), (HandShape{1, 1}));
  // The two 0x03 could be a pair, but the fixed triple takes one of them, because a group outranks
  // a pair.
  EXPECT_EQ(rules.Shape({0x01, 0x02, 0x03, 0x03}), (HandShape{1, 0}));
  EXPECT_EQ(rules.Shape({0x05, kWildCard, kWildCard}), (HandShape{1, 0}));
  // The two wild cards do not count as a pair of their own either.
  EXPECT_EQ(rules.Shape({0x06, kWildCard, kWildCard}), (HandShape{0, 0})) << "index 5 takes no wild card";
  EXPECT_EQ(rules.Shape({}), (HandShape{0, 0}));
}

}  // namespace olvex::gameserver::rules_test
