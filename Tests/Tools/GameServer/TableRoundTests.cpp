// The rounds on their own, without sockets: the deal (seeded or scripted), the bots' play, the
// offers to the own seat and their answers, the claims and their scores, the opening, table B's
// wins that leave the others playing, the refusals, the snapshot and table C's auto-play.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <tuple>

#include "Tests/Tools/GameServer/CardLists.h"
#include "Tests/Tools/GameServer/MidRoundDeck.h"
#include "Tests/Tools/GameServer/QuietDeck.h"
#include "Tests/Tools/GameServer/TableRecordSizes.h"
#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::rounds_test {

using Frames = std::vector<OutFrame>;

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
int64_t I64At(const Bytes& b, size_t at) {
  int64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
  return v;
}
int32_t I32At(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24);
}

std::vector<uint16_t> Subs(const Frames& frames) {
  std::vector<uint16_t> subs;
  for (const OutFrame& f : frames) subs.push_back(f.sub);
  return subs;
}

Bytes Sorted(Bytes b) {
  std::sort(b.begin(), b.end());
  return b;
}

using test::Join;
using test::Times;

std::vector<uint16_t> ChairsFor(uint16_t kind) {
  return kind == 10 ? std::vector<uint16_t>{0, 1, 2, 3} : std::vector<uint16_t>{0, 1, 2};
}

void ExpectRecordSizes(uint16_t kind, const Frames& frames) {
  for (const OutFrame& f : frames) {
    EXPECT_EQ(f.main, 400);
    EXPECT_EQ(test::TableRecordProblem(kind, f.sub, f.payload.size()), "");
  }
}

const OutFrame* Last(const Frames& frames, uint16_t sub) {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    if (it->sub == sub) return &*it;
  }
  return nullptr;
}

// Where a result keeps its fields, by family.
struct ResultAt {
  size_t winner, hands, footer, points, handState;
};
ResultAt ResultOffsets(uint16_t kind) { return kind == 10 ? ResultAt{375, 75, 364, 377, 414} : ResultAt{150, 30, 139, 152, 161}; }

// `n` cards of the kind's deck, none in `taken` and no value more than twice, from the deck's
// end (the second set, which few fixed triples join): no group to declare and no win in the deal.
Bytes HandWithout(uint16_t kind, const Bytes& taken, size_t n) {
  const TableRules rules(kind);
  Bytes pool = rules.Deck();
  for (uint8_t c : taken) pool.erase(std::find(pool.begin(), pool.end(), c));
  std::reverse(pool.begin(), pool.end());
  Bytes hand;
  for (uint8_t c : pool) {
    if (hand.size() == n) break;
    const auto same = std::count_if(hand.begin(), hand.end(), [&](uint8_t h) { return rules.ValueIndex(h) == rules.ValueIndex(c); });
    if (same < 2 && c != kWildCard) hand.push_back(c);
  }
  return hand;
}

// Answers everything the own seat is asked in a round until it ends: its first playable card on
// each turn, every offer declined, each bot action continued (counted in `pauses`).
Frames PlayOut(TableRound& round, size_t* pauses = nullptr, uint16_t own = 0) {
  Frames all;
  for (int step = 0; step < 3000 && !round.Finished(); ++step) {
    Refusal refusal;
    Frames more;
    if (round.Waiting() == RoundWait::OwnPlay) {
      uint8_t card = round.HandOf(own).front();
      for (uint8_t c : round.HandOf(own)) {
        if (!round.Rules().Playable(card)) card = c;
      }
      more = round.Play(card, &refusal);
    } else if (round.Waiting() == RoundWait::Bots) {
      if (pauses != nullptr) ++*pauses;
      more = round.Continue();
      EXPECT_FALSE(more.empty());
    } else {
      more = round.Answer(0, 0, &refusal);
    }
    EXPECT_EQ(refusal.reason, "");
    all.insert(all.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(round.Finished());
  return all;
}

struct KindCase {
  uint16_t kind;
  size_t bankerCards, otherCards, wall;
};

class RoundOfKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(RoundOfKind, DealsEverySeatFromOneDeckWithNoCardTwice) {
  const KindCase& k = GetParam();
  RoundScript script;
  script.seed = 7;
  script.botPauseMs = 1;  // the bots wait, so the hands are still as dealt
  TableRound round(k.kind, ChairsFor(k.kind), 0, 4, script);
  const Frames start = round.Start();
  ASSERT_GE(start.size(), 2u);
  ExpectRecordSizes(k.kind, start);
  EXPECT_TRUE(start[0].sub == 99 || start[0].sub == 98);
  EXPECT_EQ(start[1].sub, 160);
  EXPECT_EQ(round.Banker(), 0);

  Bytes all = round.Wall();
  EXPECT_EQ(round.Wall().size(), k.wall);
  for (uint16_t chair : round.Chairs()) {
    const Bytes& hand = round.HandOf(chair);
    EXPECT_EQ(hand.size(), chair == 0 ? k.bankerCards : k.otherCards) << "chair " << chair;
    all.insert(all.end(), hand.begin(), hand.end());
  }
  EXPECT_EQ(Sorted(all), Sorted(DeckOf(k.kind)));
  EXPECT_EQ(round.Deck(), ShuffledDeck(k.kind, 7)) << "dealt from the seed's shuffle";

  const Bytes& own = round.HandOf(0);
  const Bytes& game = start[0].payload;
  EXPECT_EQ(Bytes(game.begin() + 13, game.begin() + 13 + static_cast<std::ptrdiff_t>(own.size())), own)
      << "the own hand goes out";
  EXPECT_EQ(U16At(game, 11), 0) << "the banker";
  EXPECT_EQ(game[0], 4) << "the round value";
  EXPECT_EQ(start[1].payload[0], k.bankerCards);
  EXPECT_EQ(start[1].payload[1], k.otherCards);
}

// Rounds of bots only, from several seeds: each ends, every record has its family's size, the bots
// never play the wild card, a win's scores sum to zero and the result names the claimed card; at B
// each win is 400/110 and 400/105 and the result carries their sums and each winner's points.
TEST_P(RoundOfKind, RoundsOfBotsOnlyPlayByTheRulesToTheirEnd) {
  const KindCase& k = GetParam();
  const ResultAt at = ResultOffsets(k.kind);
  size_t wins = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    RoundScript script;
    script.seed = seed;
    TableRound round(k.kind, ChairsFor(k.kind), kNoSeat, 1, script);
    const Frames frames = round.Start();
    ASSERT_TRUE(round.Finished());
    ExpectRecordSizes(k.kind, frames);
    const std::vector<uint16_t> subs = Subs(frames);
    EXPECT_TRUE(subs.front() == 98 || subs.front() == 99);
    EXPECT_EQ(subs.back(), 106);
    EXPECT_EQ(std::count(subs.begin(), subs.end(), 102), 0) << "no own seat draws";
    Bytes played;
    for (const OutFrame& f : frames) {
      if (f.sub == 101) played.push_back(f.payload[2]);
    }
    EXPECT_EQ(played.size(), round.Plays());
    EXPECT_EQ(std::count(played.begin(), played.end(), kWildCard), 0) << "bots never play the wild card";
    const Bytes& result = frames.back().payload;
    std::vector<int64_t> totals(ChairsFor(k.kind).size(), 0);
    int64_t sum = 0;
    for (size_t seat = 0; seat < totals.size(); ++seat) sum += I64At(result, 3 + 8 * seat);
    EXPECT_EQ(sum, 0);
    if (k.kind == 10) {
      // Each win: 110 with its changes, 105 with the same; the result sums them.
      for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].sub != 110) continue;
        ASSERT_LT(i + 1, frames.size());
        ASSERT_EQ(frames[i + 1].sub, 105);
        const uint16_t winner = U16At(frames[i].payload, at.winner);
        int64_t won = 0;
        for (size_t seat = 0; seat < totals.size(); ++seat) {
          EXPECT_EQ(I64At(frames[i].payload, 3 + 8 * seat), I64At(frames[i + 1].payload, 8 * seat));
          totals[seat] += I64At(frames[i + 1].payload, 8 * seat);
          won += I64At(frames[i + 1].payload, 8 * seat);
        }
        EXPECT_EQ(won, 0);
        EXPECT_GE(I32At(result, at.points + 4 * winner), 17) << "each winner's points";
        ++wins;
      }
      for (size_t seat = 0; seat < totals.size(); ++seat) EXPECT_EQ(I64At(result, 3 + 8 * seat), totals[seat]);
      EXPECT_EQ(std::count(subs.begin(), subs.end(), 110), static_cast<std::ptrdiff_t>(round.Winners().size()));
    } else if (round.Winner() != kNoSeat) {
      ++wins;
      EXPECT_EQ(U16At(result, at.winner), round.Winner());
      const uint16_t source = U16At(result, 1);
      if (source != round.Winner()) {
        EXPECT_EQ(result[0], played.back()) << "a claim names the card it took";
      }
      EXPECT_GT(I64At(result, 3 + 8 * round.Winner()), 0);
      EXPECT_GE(I32At(result, at.points), 17);
    } else {
      EXPECT_EQ(round.WallCount(), 0u) << "no winner: the wall ran out";
    }
  }
  EXPECT_GT(wins, 0u) << "bots play to win";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundOfKind,
                         ::testing::Values(KindCase{3001, 26, 25, 34}, KindCase{333, 26, 25, 34},
                                           KindCase{10, 5, 4, 93}, KindCase{301, 26, 25, 36}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST(ScriptedDeck, DealsTheListedCardsAndTheRestFromTheSeed) {
  RoundScript script;
  script.seed = 3;
  script.botPauseMs = 1;  // the bots wait: the hands stay as dealt
  script.deck.hands[1] = {0x11, 0x11, 0x2C};
  script.deck.wall = {0x19, 0x2B};
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  round.Start();
  EXPECT_EQ(round.DeckProblem(), "");
  EXPECT_EQ(Bytes(round.HandOf(1).begin(), round.HandOf(1).begin() + 3), (Bytes{0x11, 0x11, 0x2C}));
  EXPECT_EQ(round.HandOf(1).size(), 25u);
  EXPECT_EQ(Bytes(round.Wall().begin(), round.Wall().begin() + 2), (Bytes{0x19, 0x2B})) << "drawn first";
  // The rest round by round from the banker (chair 0) in the seed's order, the listed cards out.
  Bytes seeded = ShuffledDeck(333, 3);
  for (uint8_t listed : {0x11, 0x11, 0x2C, 0x19, 0x2B}) seeded.erase(std::find(seeded.begin(), seeded.end(), listed));
  EXPECT_EQ(round.HandOf(0)[0], seeded[0]);
  EXPECT_EQ(round.HandOf(2)[0], seeded[1]);
  EXPECT_EQ(round.HandOf(0)[1], seeded[2]);
  EXPECT_EQ(round.HandOf(1)[3], seeded[7]) << "chair 1 goes on after its three";
  Bytes all = round.Wall();
  for (uint16_t chair : round.Chairs()) all.insert(all.end(), round.HandOf(chair).begin(), round.HandOf(chair).end());
  EXPECT_EQ(Sorted(all), Sorted(DeckOf(333)));

  RoundScript wrong;
  wrong.deck.hands[0] = Times({0x11}, 3);
  wrong.deck.hands[5] = {0x01};
  wrong.deck.wall = {kWildCard};  // no card of kind 333
  TableRound bad(333, {0, 1, 2}, 0, 1, wrong);
  bad.Start();
  EXPECT_NE(bad.DeckProblem().find("card 17 listed for chair 0"), std::string::npos) << bad.DeckProblem();
  EXPECT_NE(bad.DeckProblem().find("chair 5 is not in the round"), std::string::npos);
  EXPECT_NE(bad.DeckProblem().find("card 49 listed for the wall"), std::string::npos);
  Bytes dealt = bad.Wall();
  for (uint16_t chair : bad.Chairs()) dealt.insert(dealt.end(), bad.HandOf(chair).begin(), bad.HandOf(chair).end());
  EXPECT_EQ(Sorted(dealt), Sorted(DeckOf(333))) << "a listed card the deck lacks is not dealt";
}

// The own hands one card short of a win, each with two flagged cards: at A, C and D eight groups
// and a single 0x29 (at C one group completed by the wild card), at B a triple and a single.
struct ClaimCase {
  uint16_t kind;
  Bytes hand;
};
const ClaimCase kClaims[] = {
    {3001, Join({{0x11, 0x11, 0x01}, Times({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, 3), {0x29}})},
    {333, Join({{0x11, 0x11, 0x01}, Times({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, 3), {0x29}})},
    {301, Join({{0x03, 0x13, kWildCard, 0x11, 0x01, 0x01}, Times({0x21, 0x22, 0x23, 0x24, 0x25, 0x26}, 3), {0x29}})},
    {10, {0x11, 0x11, 0x01, 0x29}},
};

TEST(RoundClaims, TheOwnSeatIsOfferedTheWinningCardAndItsClaimScores) {
  for (const ClaimCase& c : kClaims) {
    SCOPED_TRACE(c.kind);
    const ResultAt at = ResultOffsets(c.kind);
    const std::vector<uint16_t> chairs = ChairsFor(c.kind);
    RoundScript script;
    script.seed = 4;
    ASSERT_TRUE(ScriptFirstPlay(script, c.kind, 0, c.hand, 0x29));
    EXPECT_EQ(script.bankerChair, chairs.back()) << "the chair before the own seat";
    TableRound round(c.kind, chairs, 0, 1, script);
    const Frames start = round.Start();
    EXPECT_EQ(round.DeckProblem(), "");
    ExpectRecordSizes(c.kind, start);
    ASSERT_EQ(round.Waiting(), RoundWait::OwnClaim);
    ASSERT_GE(start.size(), 2u);
    const OutFrame& play = start[start.size() - 2];
    const OutFrame& offer = start.back();
    ASSERT_EQ(play.sub, 101);
    EXPECT_EQ(U16At(play.payload, 0), chairs.back());
    EXPECT_EQ(play.payload[2], 0x29) << "the banker's first play";
    ASSERT_EQ(offer.sub, 103);
    EXPECT_EQ(U16At(offer.payload, 0), 0);
    EXPECT_EQ(offer.payload[2], 0x80);
    EXPECT_EQ(offer.payload[3], 0x29);
    // The offer's hand state is the winner's split.
    SeatCards seat;
    seat.hand = c.hand;
    const std::optional<WinSplit> split = TableRules(c.kind).Win(seat, 0x29);
    ASSERT_TRUE(split);
    EXPECT_EQ(Bytes(offer.payload.begin() + 4, offer.payload.end()), BuildHandState(FamilyFor(c.kind), HandStateOf(*split)));
    EXPECT_EQ(offer.payload[4 + 26], 2) << "two flagged cards";
    EXPECT_EQ(offer.payload[4 + 27], 3) << "three units";
    EXPECT_EQ(offer.payload[4 + 28], 18) << "the claimed card's value index";
    if (c.kind == 301) {
      EXPECT_EQ(offer.payload[4 + 29], 2) << "the wild card stood in for index 2";
    }

    TableRound declined = round;
    Refusal refusal;
    const Frames won = round.Answer(0x80, 0, &refusal);
    EXPECT_EQ(refusal.reason, "");
    ExpectRecordSizes(c.kind, won);
    ASSERT_FALSE(won.empty());
    const OutFrame& result = won.front();
    ASSERT_EQ(result.sub, c.kind == 10 ? 110 : 106);
    EXPECT_EQ(U16At(result.payload, at.winner), 0);
    EXPECT_EQ(U16At(result.payload, 1), chairs.back()) << "the source: the seat that played the card";
    EXPECT_EQ(result.payload[0], 0x29);
    const int64_t others = static_cast<int64_t>(chairs.size() - 1);
    for (uint16_t chair : chairs) EXPECT_EQ(I64At(result.payload, 3 + 8 * chair), chair == 0 ? 300 * others : -300);
    EXPECT_EQ(I64At(result.payload, at.footer), 300 * others) << "the receiving seat's change";
    if (c.kind == 10) {
      EXPECT_EQ(I32At(result.payload, at.points), 27) << "the own seat's points";
      ASSERT_GE(won.size(), 3u);
      EXPECT_EQ(won[1].sub, 105);
      EXPECT_EQ(I64At(won[1].payload, 0), 300 * others);
      EXPECT_EQ(won[2].sub, 124) << "the others play on";
      EXPECT_EQ(won.back().sub, 106);
    } else {
      EXPECT_EQ(I32At(result.payload, at.points), 27);
      EXPECT_TRUE(round.Finished());
      EXPECT_EQ(won.size(), 1u);
    }
    EXPECT_EQ(Bytes(result.payload.begin() + static_cast<std::ptrdiff_t>(at.handState),
                    result.payload.begin() + static_cast<std::ptrdiff_t>(at.handState) + (c.kind == 301 ? 31 : 29)),
              BuildHandState(FamilyFor(c.kind), HandStateOf(*split)));
    // The winner's block of hands holds every card it won with, the claimed one too.
    Bytes hand(result.payload.begin() + static_cast<std::ptrdiff_t>(at.hands),
               result.payload.begin() + static_cast<std::ptrdiff_t>(at.hands) + 36);
    hand.erase(std::remove(hand.begin(), hand.end(), 0), hand.end());
    EXPECT_EQ(Sorted(hand), Sorted(Join({c.hand, {0x29}})));

    // Declined, the card goes on: no other seat wants it here, so the next seat draws.
    const Frames on = declined.Answer(0, 0, &refusal);
    EXPECT_EQ(refusal.reason, "");
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.front().sub, 124);
    EXPECT_EQ(U16At(on.front().payload, 4), 0) << "the own seat draws next";
    EXPECT_EQ(on[1].sub, 102);
  }
}

// Whatever the seed, the scripted first play comes right after the deal (no seat is dealt a group
// to declare, which would open the round with declarations first) and only the own seat wants it:
// declined, the own seat draws.
TEST(RoundClaims, TheScriptedFirstPlayNeedsNoOpeningWhateverTheSeed) {
  for (const ClaimCase& c : kClaims) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message() << c.kind << " seed " << seed);
      RoundScript script;
      script.seed = seed;
      ASSERT_TRUE(ScriptFirstPlay(script, c.kind, 0, c.hand, 0x29));
      TableRound round(c.kind, ChairsFor(c.kind), 0, 1, script);
      const Frames start = round.Start();
      ASSERT_FALSE(start.empty());
      EXPECT_EQ(start.front().sub, 99);
      ASSERT_EQ(round.Waiting(), RoundWait::OwnClaim);
      Refusal refusal;
      const Frames on = round.Answer(0, 0, &refusal);
      ASSERT_FALSE(on.empty());
      EXPECT_EQ(on.front().sub, 124);
      EXPECT_EQ(U16At(on.front().payload, 4), 0);
    }
  }
}

TEST(RoundClaims, ALoserPaysNoMoreThanItHolds) {
  RoundScript script;
  ASSERT_TRUE(ScriptFirstPlay(script, 333, 0, kClaims[1].hand, 0x29));
  TableRound round(333, {0, 1, 2}, 0, 1, script, {{0, 1000}, {1, 150}, {2, 5000}});
  round.Start();
  ASSERT_EQ(round.Waiting(), RoundWait::OwnClaim);
  Refusal refusal;
  const Frames won = round.Answer(0x80, 0, &refusal);
  ASSERT_EQ(Subs(won), std::vector<uint16_t>{106});
  EXPECT_EQ(I64At(won[0].payload, 3), 450);
  EXPECT_EQ(I64At(won[0].payload, 11), -150);
  EXPECT_EQ(I64At(won[0].payload, 19), -300);
  EXPECT_EQ(round.Changes(), (std::vector<int64_t>{450, -150, -300}));
}

TEST(RoundClaims, ABotClaimsTheOwnPlayThatCompletesItsHand) {
  RoundScript script;
  // Chair 1, next after the own banker, holds eight triples and a 0x2A.
  const Bytes bot = Join({Times({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}, 3), {0x2A}});
  script.deck.hands[1] = bot;
  script.deck.hands[0] = Join({{0x2A}, HandWithout(333, Join({bot, {0x2A}}), 25)});
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  round.Start();
  ASSERT_EQ(round.DeckProblem(), "");
  ASSERT_EQ(round.Waiting(), RoundWait::OwnPlay);
  Refusal refusal;
  const Frames frames = round.Play(0x2A, &refusal);
  EXPECT_EQ(refusal.reason, "");
  ASSERT_EQ(Subs(frames), (std::vector<uint16_t>{101, 106}));
  const Bytes& result = frames[1].payload;
  EXPECT_EQ(U16At(result, 150), 1);
  EXPECT_EQ(U16At(result, 1), 0) << "the own seat played it";
  EXPECT_EQ(result[0], 0x2A) << "the claimed card";
  EXPECT_EQ(I64At(result, 3), -100);
  EXPECT_EQ(I64At(result, 11), 200);
  EXPECT_EQ(I64At(result, 139), -100) << "the own seat's change";
  EXPECT_EQ(I32At(result, 152), 17) << "no flagged card";
}

TEST(RoundBots, ABotMeldsTwoOfAPlayedCardAndPlaysNext) {
  RoundScript script;
  script.deck.hands[1] = {0x2A, 0x2A};
  script.deck.hands[0] = Join({{0x2A}, HandWithout(333, {0x2A, 0x2A, 0x2A, 0x2A, 0x2A}, 25)});
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  round.Start();
  Refusal refusal;
  const Frames frames = round.Play(0x2A, &refusal);
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(Subs(Frames(frames.begin(), frames.begin() + 4)), (std::vector<uint16_t>{101, 104, 160, 101}));
  EXPECT_EQ(U16At(frames[1].payload, 0), 1);
  EXPECT_EQ(U16At(frames[1].payload, 2), 0) << "taken from the own play";
  EXPECT_EQ(frames[1].payload[4], 0x01);
  EXPECT_EQ(frames[1].payload[5], 0x2A);
  EXPECT_EQ(U16At(frames[3].payload, 0), 1) << "the bot that melded plays next, without a draw";
  ASSERT_GE(round.CardsOf(1).melds.size(), 1u);
  EXPECT_EQ(round.CardsOf(1).melds[0].cards, Times({0x2A}, 3));
}

// How well the bots play: a keen bot keeps its triples and plays its lone card every time; an
// easy one plays any card it may, its triples' too, and never the wild card.
TEST(RoundBots, AnEasyBotPlaysAnyCardItMayAKeenOneKeepsItsGroups) {
  const TableRules rules(301);
  SeatCards seat;
  seat.hand = {0x22, 0x22, 0x22, 0x24, 0x24, 0x24, 0x27, 0x31};
  TableBots keen(rules, 5), easy(rules, 5, BotPlay::Easy);
  std::set<uint8_t> keenPlays, easyPlays;
  for (int i = 0; i < 60; ++i) {
    keenPlays.insert(keen.Discard(seat));
    easyPlays.insert(easy.Discard(seat));
  }
  EXPECT_EQ(keenPlays, (std::set<uint8_t>{0x27}));
  EXPECT_EQ(easyPlays, (std::set<uint8_t>{0x22, 0x24, 0x27}));
}

TEST(RoundOpening, BotsGatherTheirGroupsAndTheOwnSeatIsOfferedItsGroup) {
  {
    SCOPED_TRACE("a bot's four");
    RoundScript script;
    script.deck.hands[0] = HandWithout(333, Times({0x24}, 5), 26);
    script.deck.hands[2] = HandWithout(333, Join({script.deck.hands[0], Times({0x24}, 5)}), 25);
    script.deck.hands[1] =
        Join({Times({0x24}, 4), HandWithout(333, Join({script.deck.hands[0], script.deck.hands[2], Times({0x24}, 5)}), 21)});
    script.botPauseMs = 1;
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    const Frames start = round.Start();
    ASSERT_EQ(Subs(start), (std::vector<uint16_t>{98, 160}));
    EXPECT_EQ(U16At(start[0].payload, 8), 1) << "the bot opens";
    EXPECT_EQ(start[0].payload[10], 0x10);
    const Frames gathered = round.Continue();
    ExpectRecordSizes(333, gathered);
    ASSERT_GE(gathered.size(), 2u);
    EXPECT_EQ(gathered[0].sub, 112) << "its replacement card";
    EXPECT_EQ(U16At(gathered[0].payload, 3), 1);
    EXPECT_EQ(gathered[0].payload[1], 0) << "a bot's card is not named";
    ASSERT_EQ(gathered[1].sub, 124);
    EXPECT_EQ(U16At(gathered[1].payload, 0), 1);
    EXPECT_EQ(gathered[1].payload[2], 0x10);
    EXPECT_EQ(gathered[1].payload[3], 0x24);
    EXPECT_EQ(U16At(gathered[1].payload, 4), 0) << "the banker plays";
    EXPECT_EQ(gathered[1].payload[6], 0);
    EXPECT_EQ(round.HandOf(1).size(), 26u) << "gathered cards stay, the replacement joins";
    EXPECT_EQ(round.Waiting(), RoundWait::OwnPlay);
  }
  {
    SCOPED_TRACE("the own four");
    RoundScript script;
    script.deck.hands[0] = Join({Times({0x24}, 4), HandWithout(333, Times({0x24}, 5), 22)});
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    const Frames start = round.Start();
    ASSERT_EQ(Subs(start), (std::vector<uint16_t>{98, 160}));
    EXPECT_EQ(U16At(start[0].payload, 8), 0);
    EXPECT_EQ(start[0].payload[10], 0x10);
    ASSERT_EQ(round.Waiting(), RoundWait::OwnOpening);
    TableRound wrong = round;
    Refusal refusal;
    EXPECT_TRUE(wrong.Answer(0x10, 0x21, &refusal).empty()) << "no four of 0x21";
    EXPECT_NE(refusal.reason, "");
    EXPECT_EQ(wrong.Waiting(), RoundWait::OwnOpening);
    refusal = {};
    const Frames answer = round.Answer(0x10, 0x24, &refusal);
    EXPECT_EQ(refusal.reason, "");
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[0].sub, 112);
    EXPECT_EQ(answer[0].payload[0], 1);
    EXPECT_EQ(answer[0].payload[1], round.HandOf(0).back()) << "the own replacement is named";
    EXPECT_EQ(answer[1].sub, 124);
    EXPECT_EQ(answer[1].payload[2], 0x10);
    EXPECT_EQ(answer[1].payload[3], 0x24);
    EXPECT_EQ(round.HandOf(0).size(), 27u);
    EXPECT_EQ(round.CardsOf(0).declared.size(), 1u);
    EXPECT_EQ(round.Waiting(), RoundWait::OwnPlay) << "the banker opens the play";
  }
}

// A group offered on the own turn and let go (the table's clock answers it empty) is answered with
// the own seat's empty operation result, which closes the table's group choices - left open, they
// stood over the claim offered on the next card - and then the turn passes back to the own seat for
// its play.
TEST(RoundOffers, AGroupLetGoOnTheOwnTurnIsClosedBeforeTheTurnGoesOn) {
  RoundScript script;
  const Bytes own = Join({Times({0x2A, 0x02}, 3), HandWithout(333, Times({0x2A, 0x02}, 5), 19)});
  ASSERT_TRUE(ScriptFirstPlay(script, 333, 0, own, 0x2A));
  // The meld of four's replacement, first in the wall, is the own hand's fourth 0x02.
  for (auto& [chair, hand] : script.deck.hands) {
    if (chair == 0 || chair == script.bankerChair) continue;
    auto it = std::find(hand.begin(), hand.end(), 0x02);
    if (it != hand.end()) hand.erase(it);
  }
  script.deck.wall = {0x02};
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  round.Start();
  ASSERT_EQ(round.DeckProblem(), "");
  ASSERT_EQ(round.Waiting(), RoundWait::OwnOffer);
  Refusal refusal;
  const Frames melded = round.Answer(kMeldFour, 0x2A, &refusal);
  ASSERT_EQ(refusal.reason, "");
  ASSERT_EQ(round.Waiting(), RoundWait::OwnPlay);
  ASSERT_EQ(round.Offered(), kGatherFour) << "the replacement makes a four";
  ASSERT_FALSE(melded.empty());
  EXPECT_EQ(melded.back().sub, 103);
  const Frames declined = round.Answer(0, 0, &refusal);
  EXPECT_EQ(refusal.reason, "");
  ASSERT_EQ(Subs(declined), (std::vector<uint16_t>{104, 124}));
  EXPECT_EQ(U16At(declined[0].payload, 0), 0) << "the own seat's";
  EXPECT_EQ(declined[0].payload[4], 0) << "no operation";
  EXPECT_EQ(U16At(declined[1].payload, 4), 0) << "the own seat plays next";
  EXPECT_EQ(round.Waiting(), RoundWait::OwnPlay);
}

// An own action that breaks the rules is refused with its reason and changes nothing; the round
// goes on with the next legal action. A refused claim counts as declined: the rest of its offer
// comes again.
TEST(RoundRefusals, EachOwnActionOutsideTheRulesIsRefused) {
  auto meldOffer = [] {
    RoundScript script;
    // Two of the banker's first card: a meld, no win.
    EXPECT_TRUE(ScriptFirstPlay(script, 333, 0, Join({{0x2A, 0x2A}, HandWithout(333, Times({0x2A}, 5), 23)}), 0x2A));
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    round.Start();
    return round;
  };
  auto ownTurn = [](uint16_t kind, Bytes listed) {
    RoundScript script;
    script.deck.hands[0] = Join({listed, HandWithout(kind, listed, 26 - listed.size())});
    TableRound round(kind, ChairsFor(kind), 0, 1, script);
    round.Start();
    return round;
  };
  auto claimOffer = [] {
    RoundScript script;
    EXPECT_TRUE(ScriptFirstPlay(script, 333, 0, kClaims[1].hand, 0x29));
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    round.Start();
    return round;
  };
  struct Case {
    const char* name;
    std::function<TableRound()> make;
    RoundWait waits;
    std::function<Frames(TableRound&, Refusal*)> act;
    const char* reason;
    std::vector<uint16_t> resent;  // what comes again
    std::function<Frames(TableRound&, Refusal*)> next;  // the legal action after it
  };
  const Case cases[] = {
      {"a play out of turn", claimOffer, RoundWait::OwnClaim,
       [](TableRound& r, Refusal* why) { return r.Play(r.HandOf(0).front(), why); }, "not the own seat's turn", {},
       [](TableRound& r, Refusal* why) { return r.Answer(0x80, 0, why); }},
      {"a card not held", [&] { return ownTurn(333, {}); }, RoundWait::OwnPlay,
       [](TableRound& r, Refusal* why) { return r.Play(0x31, why); }, "does not hold", {},
       [](TableRound& r, Refusal* why) { return r.Play(r.HandOf(0).front(), why); }},
      {"the wild card at C", [&] { return ownTurn(301, {kWildCard}); }, RoundWait::OwnPlay,
       [](TableRound& r, Refusal* why) { return r.Play(kWildCard, why); }, "wild card", {},
       [](TableRound& r, Refusal* why) { return r.Play(r.HandOf(0).back(), why); }},
      {"a meld not offered", meldOffer, RoundWait::OwnOffer,
       [](TableRound& r, Refusal* why) { return r.Answer(0x02, 0x2A, why); }, "answer 2 to an offer of 1", {},
       [](TableRound& r, Refusal* why) { return r.Answer(0x01, 0x2A, why); }},
      {"a meld on the own turn", [&] { return ownTurn(333, {}); }, RoundWait::OwnPlay,
       [](TableRound& r, Refusal* why) { return r.Answer(0x01, r.HandOf(0).front(), why); }, "an offer of 0", {},
       [](TableRound& r, Refusal* why) { return r.Play(r.HandOf(0).front(), why); }},
      {"a claim with no claim offered", meldOffer, RoundWait::OwnOffer,
       [](TableRound& r, Refusal* why) { return r.Answer(0x80, 0, why); }, "does not win", {103},
       [](TableRound& r, Refusal* why) { return r.Answer(0, 0, why); }},
      {"a claim on a losing hand", [&] { return ownTurn(333, {}); }, RoundWait::OwnPlay,
       [](TableRound& r, Refusal* why) { return r.Answer(0x80, 0, why); }, "does not win", {},
       [](TableRound& r, Refusal* why) { return r.Play(r.HandOf(0).front(), why); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableRound round = c.make();
    ASSERT_EQ(round.Waiting(), c.waits);
    const Bytes hand = round.HandOf(0);
    const uint32_t plays = round.Plays();
    Refusal refusal;
    const Frames frames = c.act(round, &refusal);
    EXPECT_NE(refusal.reason.find(c.reason), std::string::npos) << refusal.reason;
    EXPECT_FALSE(refusal.notice.empty()) << "the player is told why";
    EXPECT_EQ(Subs(frames), c.resent);
    if (!c.resent.empty()) {
      EXPECT_EQ(frames[0].payload[2], 0x01) << "the meld offer again";
    }
    EXPECT_EQ(round.HandOf(0), hand);
    EXPECT_EQ(round.Plays(), plays);
    EXPECT_EQ(round.Waiting(), c.waits);
    Refusal none;
    EXPECT_FALSE(c.next(round, &none).empty());
    EXPECT_EQ(none.reason, "");
  }
  // A time-out's empty answer while nothing is offered is no fault and changes nothing.
  TableRound idle = ownTurn(333, {});
  Refusal refusal;
  EXPECT_TRUE(idle.Answer(0, 0, &refusal).empty());
  EXPECT_EQ(refusal.reason, "");
  EXPECT_EQ(idle.Waiting(), RoundWait::OwnPlay);
}

TEST(RoundEnd, AnEmptyWallEndsTheRoundWithNoWinnerAndNoScores) {
  for (uint16_t kind : {uint16_t(333), uint16_t(10)}) {
    SCOPED_TRACE(kind);
    test::QuietTable table;
    table.kind = kind;
    table.chairs = ChairsFor(kind);
    const std::optional<ScriptedDeck> deck = test::QuietDeck(table);
    ASSERT_TRUE(deck);
    RoundScript script;
    script.deck = *deck;
    script.offers = false;
    TableRound round(kind, table.chairs, 0, 1, script);
    Frames frames = round.Start();
    for (int turn = 0; turn < 200 && !round.Finished(); ++turn) {
      Refusal refusal;
      const Bytes& hand = round.HandOf(0);
      const Frames more = round.Play(kind == 10 && hand.size() == 5 ? hand.back() : hand.front(), &refusal);
      frames.insert(frames.end(), more.begin(), more.end());
    }
    ASSERT_TRUE(round.Finished());
    ExpectRecordSizes(kind, frames);
    const ResultAt at = ResultOffsets(kind);
    ASSERT_EQ(frames.back().sub, 106);
    EXPECT_EQ(U16At(frames.back().payload, at.winner), kNoSeat);
    for (size_t seat = 0; seat < table.chairs.size(); ++seat) EXPECT_EQ(I64At(frames.back().payload, 3 + 8 * seat), 0);
    EXPECT_EQ(round.WallCount(), 0u);
    EXPECT_EQ(round.Plays(), round.Wall().size() + 1) << "every turn one draw and one play";
  }
}

TEST(RoundB, AWinLeavesTheOthersPlayingAndTheResultSumsEveryWin) {
  RoundScript script;
  script.seed = 9;
  script.botPauseMs = 1;
  ASSERT_TRUE(ScriptFirstPlay(script, 10, 0, kClaims[3].hand, 0x29));
  TableRound round(10, {0, 1, 2, 3}, 0, 1, script);
  round.Start();
  while (round.Waiting() == RoundWait::Bots) round.Continue();
  ASSERT_EQ(round.Waiting(), RoundWait::OwnClaim);
  Refusal refusal;
  const Frames won = round.Answer(0x80, 0, &refusal);
  ASSERT_GE(won.size(), 2u);
  ASSERT_EQ(Subs(Frames(won.begin(), won.begin() + 2)), (std::vector<uint16_t>{110, 105}));
  const auto snapshot = round.Snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->second[782], 1) << "the own seat's finished mark";
  Frames rest = won;
  const Frames more = PlayOut(round);
  rest.insert(rest.end(), more.begin(), more.end());
  ExpectRecordSizes(10, rest);
  for (const OutFrame& f : rest) {
    if (f.sub == 101) {
      EXPECT_NE(U16At(f.payload, 0), 0) << "the own seat is out";
    }
  }
  const Bytes& result = rest.back().payload;
  ASSERT_EQ(rest.back().sub, 106);
  std::vector<int64_t> sums(4, 0);
  for (const OutFrame& f : rest) {
    if (f.sub != 105) continue;
    for (size_t seat = 0; seat < 4; ++seat) sums[seat] += I64At(f.payload, 8 * seat);
  }
  for (size_t seat = 0; seat < 4; ++seat) EXPECT_EQ(I64At(result, 3 + 8 * seat), sums[seat]) << seat;
  EXPECT_EQ(I32At(result, 377), 27) << "the own seat's points";
  for (uint16_t winner : round.Winners()) EXPECT_GE(I32At(result, 377 + 4 * winner), 17);
  EXPECT_EQ(round.Winners().front(), 0);
  // Three seats paid the own win; each of them that won after it took its 300 back.
  const int64_t leftWithoutWin = 4 - static_cast<int64_t>(round.Winners().size());
  EXPECT_GE(leftWithoutWin, 1);
  EXPECT_EQ(round.Changes()[0], 300 * leftWithoutWin);
  for (size_t i = 1; i < round.Winners().size(); ++i) EXPECT_GT(round.Changes()[round.Winners()[i]], 0) << "a later win";
}

// A seed and the same own actions give the same frames; a paced round gives them one bot action
// at a time.
Frames PlayThrough(const RoundScript& script, size_t* pauses) {
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  Frames all = round.Start();
  const Frames rest = PlayOut(round, pauses);
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

TEST(RoundPace, APausedRoundSendsTheSameFramesOneBotActionAtATime) {
  RoundScript script;
  script.seed = 3;
  size_t atOnce = 0, paced = 0, again = 0;
  const Frames plain = PlayThrough(script, &atOnce);
  const Frames twice = PlayThrough(script, &again);
  script.botPauseMs = 700;
  const Frames stepped = PlayThrough(script, &paced);
  EXPECT_EQ(atOnce, 0u) << "without a pause the bots never wait";
  EXPECT_GT(paced, 5u);
  ASSERT_EQ(Subs(stepped), Subs(plain));
  ASSERT_EQ(Subs(twice), Subs(plain));
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(stepped[i].payload, plain[i].payload) << i;
    EXPECT_EQ(twice[i].payload, plain[i].payload) << i;
  }

  TableRound bots(333, {0, 1, 2}, kNoSeat, 1, script);
  bots.Start();
  EXPECT_TRUE(bots.Finished()) << "a round of bots only is not paced";
}

TEST(RoundAutoPlay, TableCPlaysForTheOwnSeatWhileItIsOn) {
  TableRound off(301, {0, 1, 2}, 0, 1, RoundScript{});
  off.Start();
  const Frames mark = off.AutoPlay(false);
  ASSERT_EQ(Subs(mark), std::vector<uint16_t>{130});
  EXPECT_EQ(mark[0].payload, (Bytes{0xFF, 0xFF, 0}));

  for (uint64_t seed = 5; seed < 9; ++seed) {
    SCOPED_TRACE(seed);
    RoundScript script;
    script.seed = seed;
    TableRound on(301, {0, 1, 2}, 0, 1, script);
    on.Start();
    const Frames frames = on.AutoPlay(true);
    ExpectRecordSizes(301, frames);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].payload, (Bytes{0, 0, 1}));
    EXPECT_TRUE(on.Finished()) << "every own turn and offer is taken by the server";
    for (const OutFrame& f : frames) {
      if (f.sub == 101 && U16At(f.payload, 0) == 0) {
        EXPECT_NE(f.payload[2], kWildCard) << "the wild card is not played";
      }
    }
  }
}

// Where the play snapshot keeps its parts, by kind: the discard rows, the own hand, the wall
// count and the meld entries.
struct PlayOffsets {
  size_t size, discards, hand, wall, melds, handState;
};
PlayOffsets PlayOffsetsOf(uint16_t kind) {
  if (kind == 10) return {854, 25, 298, 342, 351, 753};
  return {kind == 301 ? 364u : 357u, 20, 123, 162, 166, 328};
}

Bytes HandBytes(const Bytes& snapshot, size_t at) {
  Bytes hand(snapshot.begin() + static_cast<std::ptrdiff_t>(at), snapshot.begin() + static_cast<std::ptrdiff_t>(at + 36));
  hand.erase(std::remove(hand.begin(), hand.end(), 0), hand.end());
  return hand;
}

TEST_P(RoundOfKind, ThePlaySnapshotShowsTheRoundsTrueState) {
  const KindCase& k = GetParam();
  const PlayOffsets at = PlayOffsetsOf(k.kind);
  test::QuietTable table;
  table.kind = k.kind;
  table.chairs = ChairsFor(k.kind);
  const std::optional<ScriptedDeck> deck = test::QuietDeck(table);
  ASSERT_TRUE(deck);
  RoundScript script;
  script.deck = *deck;
  script.offers = false;
  TableRound round(k.kind, ChairsFor(k.kind), 0, 4, script);
  EXPECT_FALSE(round.Snapshot()) << "nothing before the deal";
  round.Start();
  std::vector<Bytes> plays(ChairsFor(k.kind).size());  // every chair's plays, in order
  uint8_t last = 0;
  uint16_t lastSeat = kNoSeat;
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    const auto snapshot = round.Snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->first, 102);
    const Bytes& s = snapshot->second;
    ASSERT_EQ(s.size(), at.size);
    EXPECT_EQ(s[0], 4) << "the round";
    EXPECT_EQ(U16At(s, 8), round.Banker());
    EXPECT_EQ(U16At(s, 10), 0) << "the own seat acts";
    EXPECT_EQ(s[13], 0) << "with nothing offered";
    EXPECT_EQ(Sorted(HandBytes(s, at.hand)), Sorted(round.HandOf(0)));
    EXPECT_EQ(s[at.wall], round.WallCount());
    EXPECT_EQ(s[16], last) << "the card in the centre";
    EXPECT_EQ(U16At(s, 14), lastSeat);
    for (size_t chair = 0; chair < plays.size(); ++chair) {
      // Every play but the one in the centre lies in its player's row.
      Bytes row(s.begin() + static_cast<std::ptrdiff_t>(at.discards + 34 * chair),
                s.begin() + static_cast<std::ptrdiff_t>(at.discards + 34 * chair + plays[chair].size()));
      Bytes expected = plays[chair];
      if (chair == lastSeat && !expected.empty()) expected.pop_back();
      row.resize(expected.size());
      EXPECT_EQ(row, expected) << "chair " << chair;
    }
    const Bytes& hand = round.HandOf(0);
    Refusal refusal;
    const Frames frames = round.Play(k.kind == 10 && hand.size() == 5 ? hand.back() : hand.front(), &refusal);
    ASSERT_EQ(refusal.reason, "");
    for (const OutFrame& f : frames) {
      if (f.sub != 101) continue;
      lastSeat = U16At(f.payload, 0);
      last = f.payload[2];
      plays[lastSeat].push_back(last);
    }
    if (round.Finished()) break;
  }
  EXPECT_EQ(round.Waiting(), RoundWait::OwnPlay);
}

TEST(RoundSnapshot, TheOffersClaimMeldAndOpeningComeBackAsTheOwnSeatLeftThem) {
  {
    SCOPED_TRACE("a claim, with its hand state");
    RoundScript script;
    ASSERT_TRUE(ScriptFirstPlay(script, 333, 0, kClaims[1].hand, 0x29));
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    const Frames start = round.Start();
    const auto snapshot = round.Snapshot();
    ASSERT_TRUE(snapshot);
    const Bytes& s = snapshot->second;
    EXPECT_EQ(U16At(s, 10), 0) << "the own seat decides";
    EXPECT_EQ(s[12], 0x29) << "on the offered card";
    EXPECT_EQ(s[13], 0x80);
    EXPECT_EQ(s[16], 0x29) << "which still lies in the centre";
    EXPECT_EQ(Bytes(s.begin() + 328, s.begin() + 357), Bytes(start.back().payload.begin() + 4, start.back().payload.end()))
        << "the claim's hand state";
  }
  {
    SCOPED_TRACE("a meld offer, then its meld");
    RoundScript script;
    ASSERT_TRUE(ScriptFirstPlay(script, 333, 0, Join({{0x2A, 0x2A}, HandWithout(333, Times({0x2A}, 5), 23)}), 0x2A));
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    round.Start();
    ASSERT_EQ(round.Waiting(), RoundWait::OwnOffer);
    const auto snapshot = round.Snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->second[13], 0x01);
    EXPECT_EQ(snapshot->second[12], 0x2A);
    Refusal refusal;
    round.Answer(0x01, 0x2A, &refusal);
    const auto melded = round.Snapshot();
    ASSERT_TRUE(melded);
    EXPECT_EQ(melded->second[13], 0) << "the own play is next";
    EXPECT_EQ(melded->second[16], 0) << "the meld took the centre card";
    EXPECT_EQ(Bytes(melded->second.begin() + 166, melded->second.begin() + 172), (Bytes{0x01, 0x2A, 0, 0, 0, 0}))
        << "the own row's first meld";
  }
  {
    SCOPED_TRACE("the opening");
    RoundScript script;
    script.deck.hands[0] = Join({Times({0x24}, 4), HandWithout(333, Times({0x24}, 5), 22)});
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    const Frames start = round.Start();
    ASSERT_EQ(round.Waiting(), RoundWait::OwnOpening);
    const auto snapshot = round.Snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->first, 101);
    ASSERT_EQ(snapshot->second.size(), 103u);
    EXPECT_EQ(Sorted(HandBytes(snapshot->second, 13)), Sorted(round.HandOf(0)));
    EXPECT_EQ(snapshot->second[52], round.WallCount());
    EXPECT_EQ(U16At(snapshot->second, 71), 0);
    EXPECT_EQ(snapshot->second[73], start[0].payload[10]) << "the group offer";
  }
}

// A round of table C dealt `hand` to the own seat, its banker, started: the own seat opens.
TableRound OwnOpeningAtC(const Bytes& hand) {
  RoundScript script;
  script.deck.hands[0] = hand;
  script.bankerChair = 0;
  TableRound round(301, {0, 1, 2}, 0, 1, script);
  round.Start();
  return round;
}

// Table C's opening snapshot carries the value each wild card of a declared group stands for
// (255 while free), after the hand state, so a table rebuilt from it knows the wild card is taken.
TEST(RoundSnapshot, TableCsOpeningCarriesTheWildCardsValues) {
  // Three of value 2 beside a wild card, three of value 4, four of value 10, the rest in pairs.
  TableRound round = OwnOpeningAtC({0x03, 0x03, 0x03, 0x31, 0x05, 0x05, 0x05, 0x21, 0x21, 0x21, 0x21, 0x02, 0x02,
                                    0x04, 0x04, 0x06, 0x06, 0x08, 0x08, 0x0A, 0x0A, 0x22, 0x22, 0x23, 0x23, 0x24});
  ASSERT_EQ(round.Waiting(), RoundWait::OwnOpening);
  constexpr size_t kChoices = 74 + 31;  // after the acting seat, its flags and C's hand state
  const struct {
    const char* what;
    Bytes choices;
  } steps[] = {{"nothing declared", {255, 255}}, {"the group of 2 declared with the wild card", {2, 255}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.choices[0] != 255) {
      Refusal refusal;
      round.Answer(kGatherFour, 0x03, &refusal, 2, 1);
      ASSERT_EQ(round.Waiting(), RoundWait::OwnOpening) << "the group of 10 is still offered";
    }
    const auto snapshot = round.Snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->first, 101);
    ASSERT_EQ(snapshot->second.size(), 110u);
    EXPECT_EQ(Bytes(snapshot->second.begin() + kChoices, snapshot->second.begin() + kChoices + 2), step.choices);
  }
}

// At C a four of value 2 declared with one wild card grows into a five with the second wild card
// while the opening still offers a group: the server offers that five and takes it, as the table's
// choices list it (both wild cards standing for 2), with the four of value 10 still to come.
TEST(RoundOpening, TableCsDeclaredFourTakesTheSecondWildCardAsAFive) {
  // Three of value 2 and both wild cards, four of value 10, the rest in pairs and a single.
  TableRound round = OwnOpeningAtC({0x03, 0x03, 0x03, 0x31, 0x31, 0x21, 0x21, 0x21, 0x21, 0x02, 0x02, 0x04, 0x04,
                                    0x06, 0x06, 0x08, 0x08, 0x0A, 0x0A, 0x22, 0x22, 0x23, 0x23, 0x24, 0x24, 0x25});
  ASSERT_EQ(round.Waiting(), RoundWait::OwnOpening);
  Refusal refusal;
  round.Answer(kGatherFour, 0x03, &refusal, 2, 1);
  ASSERT_EQ(refusal.reason, "");
  ASSERT_EQ(round.Waiting(), RoundWait::OwnOpening) << "the group of 10 is still offered";
  EXPECT_EQ(round.Offered() & kGatherFive, kGatherFive) << "the five of 2 with the second wild card";
  round.Answer(kGatherFive, 0x03, &refusal, 2, 0);
  EXPECT_EQ(refusal.reason, "");
  const std::vector<DeclaredGroup>& declared = round.CardsOf(0).declared;
  ASSERT_EQ(declared.size(), 1u);
  EXPECT_EQ(std::make_tuple(declared[0].kind, declared[0].value, declared[0].wilds),
            std::make_tuple(uint8_t(kGatherFive), uint8_t(2), uint8_t(2)));
}

}  // namespace olvex::gameserver::rounds_test

namespace olvex::gameserver::rounds_test {

// The table play-throughs' deals: each found within its seeds, the claim offered on a card of the
// waited value that the seat before the own one played, after the road's plays; the own hand then
// wins with it, and the deal lists every card of the kind's deck.
TEST(MidRound, TheClaimComesAfterTheRoadsPlaysOnACardTheOwnHandWaitsFor) {
  for (uint16_t kind : {uint16_t(3001), uint16_t(301), uint16_t(10), uint16_t(333)}) {
    SCOPED_TRACE(kind);
    const test::MidRoundTable table = test::MidRoundTableOf(kind);
    const std::optional<test::MidRoundDeal> deal = test::FindMidRoundDeal(table);
    ASSERT_TRUE(deal);
    // Every seat has played by then, the own one 1 + morePlays times (and D's table once more).
    EXPECT_GE(deal->plays, 2u * (1 + table.morePlays) + (table.offerMeld ? 1u : 0u));
    EXPECT_EQ(deal->playedBy, table.chairs.back());
    EXPECT_EQ(TableRules(kind).ValueIndex(deal->claimed), TableRules(kind).ValueIndex(table.waited));
    Bytes all = deal->script.deck.wall;
    for (const auto& [chair, hand] : deal->script.deck.hands) all.insert(all.end(), hand.begin(), hand.end());
    EXPECT_EQ(Sorted(all), Sorted(DeckOf(kind)));
    SeatCards own;
    own.hand = Bytes(table.ownHand.begin(), table.ownHand.end() - 1);
    if (table.offerMeld) {
      // The meld of the first bot's card and the table's own play are gone by then.
      own.hand.erase(std::find(own.hand.begin(), own.hand.end(), 0x08));
      own.hand.erase(std::find(own.hand.begin(), own.hand.end(), 0x08));
      own.hand.erase(std::find(own.hand.begin(), own.hand.end(), table.clockPlays));
      own.melds.push_back({kMeldThree, 0x08, {0x08, 0x08, 0x08}});
    }
    EXPECT_TRUE(TableRules(kind).Win(own, deal->claimed));
  }
}

}  // namespace olvex::gameserver::rounds_test
