// The scripted rounds on their own, without sockets: the deck and the deal, the bots' turns, the
// offers to the own seat and their answers, the claims, the opening and table C's auto-play.
#include <gtest/gtest.h>

#include <algorithm>

#include "Tests/Tools/GameServer/TableRecordSizes.h"
#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::rounds_test {

using Frames = std::vector<OutFrame>;

uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

std::vector<uint16_t> Subs(const Frames& frames) {
  std::vector<uint16_t> subs;
  for (const OutFrame& f : frames) subs.push_back(f.sub);
  return subs;
}

Bytes Sorted(Bytes b) {
  std::sort(b.begin(), b.end());
  return b;
}

std::vector<uint16_t> ChairsFor(uint16_t kind) {
  return kind == 10 ? std::vector<uint16_t>{0, 1, 2, 3} : std::vector<uint16_t>{0, 1, 2};
}

void ExpectRecordSizes(uint16_t kind, const Frames& frames) {
  for (const OutFrame& f : frames) {
    EXPECT_EQ(f.main, 400);
    EXPECT_EQ(test::TableRecordProblem(kind, f.sub, f.payload.size()), "");
  }
}

// The own seat's value counts: the number of cards of the played card's value it holds.
size_t CountOfValue(uint16_t kind, const Bytes& hand, uint8_t card) {
  return static_cast<size_t>(std::count_if(hand.begin(), hand.end(), [&](uint8_t c) {
    return CardValueIndex(kind, c) == CardValueIndex(kind, card);
  }));
}

TEST(Deck, HoldsFiveOfEachValueAndTheWildCardsOnlyAt301) {
  struct Case {
    uint16_t kind;
    size_t size, wild;
  };
  for (const Case& c : {Case{3001, 110, 0}, Case{333, 110, 0}, Case{10, 110, 0}, Case{301, 112, 2}}) {
    SCOPED_TRACE(c.kind);
    const Bytes deck = DeckOf(c.kind);
    ASSERT_EQ(deck.size(), c.size);
    EXPECT_EQ(std::count(deck.begin(), deck.end(), 0x31), static_cast<std::ptrdiff_t>(c.wild));
    for (uint8_t code : {0x01, 0x0A, 0x21, 0x2C}) EXPECT_EQ(std::count(deck.begin(), deck.end(), code), 5);
    for (uint8_t code : {0x00, 0x0B, 0x11, 0x2D}) EXPECT_EQ(std::count(deck.begin(), deck.end(), code), 0);
    EXPECT_EQ(CardValueIndex(c.kind, 0x31), c.kind == 301 ? 22 : 10);
  }
  EXPECT_EQ(CardValueIndex(333, 0x0A), 9);
  EXPECT_EQ(CardValueIndex(333, 0x21), 10);
  EXPECT_EQ(CardValueIndex(333, 0x2C), 21);
  EXPECT_EQ(CardValueIndex(333, 0x15), 4) << "a flagged card has its plain card's value";
  EXPECT_EQ(CardValueIndex(333, 0), -1);
}

TEST(Deck, TheSeedAloneDecidesTheOrder) {
  const Bytes a = ShuffledDeck(301, 42);
  EXPECT_EQ(a, ShuffledDeck(301, 42));
  EXPECT_NE(a, ShuffledDeck(301, 43));
  EXPECT_NE(a, DeckOf(301));
  EXPECT_EQ(Sorted(a), Sorted(DeckOf(301)));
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
  TableRound round(k.kind, ChairsFor(k.kind), 0, 4, script);
  const Frames start = round.Start();
  ASSERT_EQ(Subs(start), (std::vector<uint16_t>{99, 160}));
  ExpectRecordSizes(k.kind, start);
  EXPECT_EQ(round.Banker(), 0);
  EXPECT_EQ(round.Waiting(), RoundWait::OwnPlay);

  Bytes all = round.Wall();
  EXPECT_EQ(round.Wall().size(), k.wall);
  for (uint16_t chair : round.Chairs()) {
    const Bytes& hand = round.HandOf(chair);
    EXPECT_EQ(hand.size(), chair == 0 ? k.bankerCards : k.otherCards) << "chair " << chair;
    all.insert(all.end(), hand.begin(), hand.end());
  }
  EXPECT_EQ(Sorted(all), Sorted(DeckOf(k.kind)));
  EXPECT_EQ(Sorted(all), Sorted(round.Deck()));

  const Bytes& own = round.HandOf(0);
  const Bytes& game = start[0].payload;
  EXPECT_EQ(Bytes(game.begin() + 13, game.begin() + 13 + own.size()), own) << "the own hand goes out";
  EXPECT_EQ(U16At(game, 8), 0) << "the own seat, the banker, acts first";
  EXPECT_EQ(game[0], 4) << "the round value";
  EXPECT_EQ(start[1].payload[0], k.bankerCards);
  EXPECT_EQ(start[1].payload[1], k.otherCards);
}

TEST_P(RoundOfKind, ARoundOfBotsOnlyRunsToItsEnd) {
  const KindCase& k = GetParam();
  struct Case {
    const char* name;
    bool opening;
    int32_t claimAfterPlays;
  };
  for (const Case& c : {Case{"play, wall played out", false, -1}, Case{"opening, wall played out", true, -1},
                        Case{"play, claim after five plays", false, 5}}) {
    SCOPED_TRACE(c.name);
    RoundScript script;
    script.seed = 11;
    script.opening = c.opening;
    script.claimAfterPlays = c.claimAfterPlays;
    TableRound round(k.kind, ChairsFor(k.kind), kNoSeat, 1, script);
    const Frames frames = round.Start();
    ASSERT_TRUE(round.Finished());
    ExpectRecordSizes(k.kind, frames);
    const std::vector<uint16_t> subs = Subs(frames);
    ASSERT_GE(subs.size(), 3u);
    EXPECT_EQ(subs.front(), c.opening ? 98 : 99);
    EXPECT_EQ(std::count(subs.begin(), subs.end(), 102), 0) << "no own seat draws";

    const bool claim = c.claimAfterPlays >= 0;
    std::vector<uint16_t> tail(subs.end() - (k.kind == 10 ? (claim ? 3 : 2) : 1), subs.end());
    if (k.kind == 10) {
      EXPECT_EQ(tail, claim ? (std::vector<uint16_t>{110, 105, 106}) : (std::vector<uint16_t>{105, 106}));
    } else {
      EXPECT_EQ(tail, std::vector<uint16_t>{106});
    }
    const Bytes& result = frames.back().payload;
    const size_t winnerAt = k.kind == 10 ? 375 : 150;
    Bytes played;
    for (const OutFrame& f : frames) {
      if (f.sub == 101) played.push_back(f.payload[2]);
    }
    EXPECT_EQ(played.size(), round.Plays());
    if (claim) {
      EXPECT_EQ(round.Plays(), 5u);
      EXPECT_EQ(U16At(result, winnerAt), round.Winner());
      // Five plays from banker 0 in chair order: the fifth by chair 4 mod n, claimed by the next.
      const size_t n = round.Chairs().size();
      EXPECT_EQ(round.Winner(), round.Chairs()[5 % n]);
      EXPECT_EQ(U16At(result, 1), round.Chairs()[4 % n]) << "the seat that played the claimed card";
      EXPECT_EQ(result[0], played.back());
      int64_t sum = 0;
      for (size_t seat = 0; seat < n; ++seat) {
        int64_t score = 0;
        for (int i = 7; i >= 0; --i) score = (score << 8) | result[3 + 8 * seat + i];
        EXPECT_EQ(score, seat == round.Winner() ? 100 * static_cast<int64_t>(n - 1) : -100);
        sum += score;
      }
      EXPECT_EQ(sum, 0);
    } else {
      EXPECT_EQ(U16At(result, winnerAt), kNoSeat);
      EXPECT_EQ(static_cast<size_t>(std::count(subs.begin(), subs.end(), 112)), round.Wall().size())
          << "every wall card is drawn";
      // What was played and what the seats still hold is the whole deck again.
      const size_t handsAt = k.kind == 10 ? 75 : 30;
      for (size_t seat = 0; seat < round.Chairs().size(); ++seat) {
        for (size_t i = 0; i < 36 && result[handsAt + 36 * seat + i] != 0; ++i) {
          played.push_back(result[handsAt + 36 * seat + i]);
        }
      }
      EXPECT_EQ(Sorted(played), Sorted(DeckOf(k.kind)));
    }
    if (c.opening) {
      // The opening ends with a pass to the banker with nothing offered (B: the play starts).
      const auto firstPlay = std::find(subs.begin(), subs.end(), 101);
      ASSERT_NE(firstPlay, subs.begin());
      const Bytes& pass = frames[static_cast<size_t>(firstPlay - subs.begin()) - 1].payload;
      ASSERT_EQ(*(firstPlay - 1), 124);
      EXPECT_EQ(U16At(pass, 4), round.Banker());
      EXPECT_EQ(pass[6], 0);
      if (k.kind == 10) EXPECT_EQ(pass[7], 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundOfKind,
                         ::testing::Values(KindCase{3001, 26, 25, 34}, KindCase{333, 26, 25, 34},
                                           KindCase{10, 5, 4, 93}, KindCase{301, 26, 25, 36}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// Plays the own seat's first card whenever it is its turn until a bot's play is offered to it.
bool PlayUntilOffered(TableRound& round, Frames& last) {
  for (int turn = 0; turn < 40 && round.Waiting() == RoundWait::OwnPlay; ++turn) {
    std::string refusal;
    last = round.Play(round.HandOf(0).front(), &refusal);
    EXPECT_EQ(refusal, "");
  }
  return round.Waiting() == RoundWait::OwnOffer;
}

// The first round of kind 333 (own seat 0, banker) from seeds 1, 2, ... below `limit` for which
// `wanted` holds after its start; `frames` keeps what `wanted` left there.
template <class Wanted>
std::optional<TableRound> FirstSeed(RoundScript script, uint64_t limit, Frames& frames, Wanted wanted) {
  for (script.seed = 1; script.seed < limit; ++script.seed) {
    TableRound round(333, {0, 1, 2}, 0, 1, script);
    frames = round.Start();
    if (wanted(round, frames)) return round;
  }
  return std::nullopt;
}

TEST(RoundOffers, AMatchingPlayIsOfferedAndItsAnswerDecidesTheTurn) {
  Frames frames;
  std::optional<TableRound> offered = FirstSeed(RoundScript{}, 50, frames, PlayUntilOffered);
  ASSERT_TRUE(offered) << "no seed below 50 offers a played card";
  ExpectRecordSizes(333, frames);
  ASSERT_GE(frames.size(), 2u);
  const OutFrame& play = frames[frames.size() - 2];
  const OutFrame& offer = frames.back();
  ASSERT_EQ(play.sub, 101);
  ASSERT_EQ(offer.sub, 103);
  const uint16_t from = U16At(play.payload, 0);
  const uint8_t card = play.payload[2];
  EXPECT_NE(from, 0) << "a bot played it";
  const Bytes hand = offered->HandOf(0);
  const size_t held = CountOfValue(333, hand, card);
  ASSERT_GE(held, 2u);
  const uint8_t flags = static_cast<uint8_t>(0x01 | (held >= 3 ? 0x02 : 0) | (held >= 4 ? 0x04 : 0));
  EXPECT_EQ(U16At(offer.payload, 0), 0);
  EXPECT_EQ(offer.payload[2], flags);
  EXPECT_EQ(offer.payload[3], card);

  {
    SCOPED_TRACE("a wrong answer");
    TableRound round = *offered;
    std::string refusal;
    EXPECT_TRUE(round.Answer(0x80, 0, &refusal).empty());
    EXPECT_NE(refusal, "");
    EXPECT_TRUE(round.Play(hand.front(), &refusal).empty()) << "no play while an offer is open";
    EXPECT_NE(refusal.find("turn"), std::string::npos);
    EXPECT_EQ(round.Waiting(), RoundWait::OwnOffer);
  }
  {
    SCOPED_TRACE("accepted: the meld is laid and the own seat plays next");
    TableRound round = *offered;
    std::string refusal;
    const Frames answer = round.Answer(0x01, card, &refusal);
    EXPECT_EQ(refusal, "");
    ExpectRecordSizes(333, answer);
    ASSERT_EQ(Subs(answer), (std::vector<uint16_t>{104, 160}));
    EXPECT_EQ(U16At(answer[0].payload, 0), 0);
    EXPECT_EQ(U16At(answer[0].payload, 2), from);
    EXPECT_EQ(answer[0].payload[4], 0x01);
    EXPECT_EQ(answer[0].payload[5], card);
    EXPECT_EQ(round.HandOf(0).size(), hand.size() - 2);
    EXPECT_EQ(CountOfValue(333, round.HandOf(0), card), held - 2);
    EXPECT_EQ(answer[1].payload[0], hand.size() - 2);
    EXPECT_EQ(round.Waiting(), RoundWait::OwnPlay);
  }
  {
    SCOPED_TRACE("declined: the turn passes on from the seat that played");
    TableRound round = *offered;
    std::string refusal;
    const Frames answer = round.Answer(0, 0, &refusal);
    EXPECT_EQ(refusal, "");
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[0].sub, 124);
    EXPECT_EQ(U16At(answer[0].payload, 0), from);
    EXPECT_EQ(U16At(answer[0].payload, 4), from == 2 ? 0 : from + 1);
    EXPECT_GE(CountOfValue(333, round.HandOf(0), card), held) << "nothing left the hand";
  }
}

TEST(RoundOffers, PlaysThatDoNotFitAreRefusedAndEmptyAnswersIgnored) {
  TableRound round(3001, {0, 1, 2}, 0, 1, RoundScript{});
  round.Start();
  const Bytes hand = round.HandOf(0);
  uint8_t missing = 0x01;
  while (std::find(hand.begin(), hand.end(), missing) != hand.end()) ++missing;
  std::string refusal;
  EXPECT_TRUE(round.Play(missing, &refusal).empty());
  EXPECT_NE(refusal.find("does not hold"), std::string::npos);
  refusal.clear();
  EXPECT_TRUE(round.Answer(0, 0, &refusal).empty()) << "a time-out's empty answer while nothing is offered";
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(round.HandOf(0), hand);
  EXPECT_EQ(round.Waiting(), RoundWait::OwnPlay);
}

TEST(RoundClaims, TheScriptedClaimEndsTheRound) {
  for (uint16_t kind : {uint16_t(3001), uint16_t(10)}) {
    SCOPED_TRACE(kind);
    const std::vector<uint16_t> chairs = ChairsFor(kind);
    const std::vector<uint16_t> end = kind == 10 ? std::vector<uint16_t>{110, 105, 106} : std::vector<uint16_t>{106};
    const size_t winnerAt = kind == 10 ? 375 : 150;
    {
      SCOPED_TRACE("a bot claims the own seat's card");
      RoundScript script;
      script.offers = false;
      script.claimAfterPlays = 1;
      TableRound round(kind, chairs, 0, 1, script);
      round.Start();
      const uint8_t card = round.HandOf(0).front();
      std::string refusal;
      const Frames frames = round.Play(card, &refusal);
      ExpectRecordSizes(kind, frames);
      std::vector<uint16_t> want = {101};
      want.insert(want.end(), end.begin(), end.end());
      ASSERT_EQ(Subs(frames), want);
      EXPECT_EQ(U16At(frames.back().payload, winnerAt), 1);
      EXPECT_EQ(U16At(frames.back().payload, 1), 0);
      EXPECT_EQ(frames.back().payload[0], card);
      EXPECT_TRUE(round.Finished());
      EXPECT_TRUE(round.Play(round.HandOf(0).front(), &refusal).empty()) << "nothing after the end";
    }
    {
      SCOPED_TRACE("the own seat is offered the claim");
      RoundScript script;
      script.offers = false;
      script.claimAfterPlays = static_cast<int32_t>(chairs.size()) - 1;
      script.bankerChair = 1;
      TableRound round(kind, chairs, 0, 1, script);
      const Frames start = round.Start();
      ExpectRecordSizes(kind, start);
      ASSERT_EQ(round.Waiting(), RoundWait::OwnClaim);
      ASSERT_EQ(start.back().sub, 103);
      EXPECT_EQ(start.back().payload[2], 0x80);
      const uint16_t last = chairs.back();
      EXPECT_EQ(start.back().payload[3], start[start.size() - 2].payload[2]) << "the card the last bot played";

      TableRound declined = round;
      std::string refusal;
      const Frames won = round.Answer(0x80, 0, &refusal);
      EXPECT_EQ(refusal, "");
      ASSERT_EQ(Subs(won), end);
      EXPECT_EQ(U16At(won.back().payload, winnerAt), 0);
      EXPECT_EQ(U16At(won.back().payload, 1), last);

      const uint8_t next = declined.Wall()[chairs.size() - 2];
      const Frames on = declined.Answer(0, 0, &refusal);
      ASSERT_EQ(Subs(on), (std::vector<uint16_t>{124, 102}));
      EXPECT_EQ(U16At(on[0].payload, 4), 0);
      EXPECT_EQ(on[1].payload[0], 1);
      EXPECT_EQ(on[1].payload[1], next) << "the own seat draws the next wall card";
      EXPECT_EQ(declined.Waiting(), RoundWait::OwnPlay);
    }
  }
}

TEST(RoundOpening, TheOwnGroupIsOfferedAndItsAnswerPassesTheOpening) {
  RoundScript opening;
  opening.opening = true;
  Frames start;
  std::optional<TableRound> offered = FirstSeed(
      opening, 200, start, [](TableRound& round, Frames&) { return round.Waiting() == RoundWait::OwnOpening; });
  ASSERT_TRUE(offered) << "no seed below 200 deals the own seat four equal cards";
  ASSERT_EQ(Subs(start), (std::vector<uint16_t>{98, 160}));
  const uint8_t flags = start[0].payload[10];
  EXPECT_EQ(U16At(start[0].payload, 8), 0);
  EXPECT_NE(flags & 0x30, 0);
  uint8_t group = 0;
  for (uint8_t c : offered->HandOf(0)) {
    if (CountOfValue(333, offered->HandOf(0), c) >= 4) group = c;
  }
  ASSERT_NE(group, 0);
  std::string refusal;
  const Frames answer = offered->Answer(flags & 0x30, group, &refusal);
  EXPECT_EQ(refusal, "");
  ExpectRecordSizes(333, answer);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0].sub, 124);
  EXPECT_EQ(U16At(answer[0].payload, 0), 0);
  EXPECT_EQ(answer[0].payload[2], flags & 0x30);
  EXPECT_EQ(answer[0].payload[3], group);
  EXPECT_EQ(offered->HandOf(0).size(), 26u) << "gathered cards stay in the hand";
  EXPECT_EQ(offered->Waiting(), RoundWait::OwnPlay) << "the banker opens the play";
}

TEST(RoundAutoPlay, TableCPlaysForTheOwnSeatWhileItIsOn) {
  TableRound off(301, {0, 1, 2}, 0, 1, RoundScript{});
  off.Start();
  const Frames mark = off.AutoPlay(false);
  ASSERT_EQ(Subs(mark), std::vector<uint16_t>{130});
  EXPECT_EQ(mark[0].payload, (Bytes{0xFF, 0xFF, 0}));
  EXPECT_EQ(off.Waiting(), RoundWait::OwnPlay);

  RoundScript script;
  script.seed = 5;
  TableRound on(301, {0, 1, 2}, 0, 1, script);
  on.Start();
  const Frames frames = on.AutoPlay(true);
  ExpectRecordSizes(301, frames);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].payload, (Bytes{0, 0, 1}));
  EXPECT_TRUE(on.Finished()) << "every own turn and offer is taken by the server";
  size_t ownPlays = 0;
  for (const OutFrame& f : frames) {
    if (f.sub == 101 && U16At(f.payload, 0) == 0) {
      ++ownPlays;
      EXPECT_NE(f.payload[2], 0x31) << "the wild card is not played";
    }
  }
  EXPECT_GT(ownPlays, 5u);
}

// Plays a round of kind 333 with the own seat as banker: its first card on each turn, every offer
// declined, and with a bot pause each bot action continued; returns every frame in order.
Frames PlayThrough(const RoundScript& script, size_t* pauses) {
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  Frames all = round.Start();
  for (int step = 0; step < 2000 && !round.Finished(); ++step) {
    std::string refusal;
    Frames more;
    if (round.Waiting() == RoundWait::OwnPlay) {
      more = round.Play(round.HandOf(0).front(), &refusal);
    } else if (round.Waiting() == RoundWait::Bots) {
      ++*pauses;
      more = round.Continue();
      EXPECT_FALSE(more.empty());
      if (!more.empty()) EXPECT_EQ(more[0].sub, 101) << "a continued bot plays first";
    } else {
      more = round.Answer(0, 0, &refusal);
    }
    EXPECT_EQ(refusal, "");
    all.insert(all.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(round.Finished());
  return all;
}

TEST(RoundPace, APausedRoundSendsTheSameFramesOneBotActionAtATime) {
  RoundScript script;
  script.seed = 3;
  size_t atOnce = 0, paced = 0;
  const Frames plain = PlayThrough(script, &atOnce);
  script.botPauseMs = 700;
  const Frames stepped = PlayThrough(script, &paced);
  EXPECT_EQ(atOnce, 0u) << "without a pause the bots never wait";
  EXPECT_GT(paced, 10u);
  ASSERT_EQ(Subs(stepped), Subs(plain));
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(stepped[i].payload, plain[i].payload) << i;

  TableRound bots(333, {0, 1, 2}, kNoSeat, 1, script);
  bots.Start();
  EXPECT_TRUE(bots.Finished()) << "a round of bots only is not paced";
}

}  // namespace olvex::gameserver::rounds_test

namespace olvex::gameserver::rounds_test {

// Where the play snapshot keeps its parts, by kind: the discard rows, the own hand, the wall
// count and the meld entries.
struct PlayOffsets {
  size_t size, discards, hand, wall, melds;
};
PlayOffsets PlayOffsetsOf(uint16_t kind) {
  if (kind == 10) return {854, 25, 298, 342, 351};
  return {kind == 301 ? 364u : 357u, 20, 123, 162, 166};
}

Bytes HandBytes(const Bytes& snapshot, size_t at) {
  Bytes hand(snapshot.begin() + static_cast<std::ptrdiff_t>(at), snapshot.begin() + static_cast<std::ptrdiff_t>(at + 36));
  hand.erase(std::remove(hand.begin(), hand.end(), 0), hand.end());
  return hand;
}

TEST_P(RoundOfKind, ThePlaySnapshotShowsTheRoundsTrueState) {
  const KindCase& k = GetParam();
  const PlayOffsets at = PlayOffsetsOf(k.kind);
  RoundScript script;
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
    // The own play and the bots' until the own turn comes back.
    const uint8_t card = round.HandOf(0).front();
    std::string refusal;
    const Frames frames = round.Play(card, &refusal);
    ASSERT_EQ(refusal, "");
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
    SCOPED_TRACE("an offer, then its meld");
    Frames frames;
    std::optional<TableRound> offered = FirstSeed(RoundScript{}, 50, frames, PlayUntilOffered);
    ASSERT_TRUE(offered);
    const OutFrame& offer = frames.back();
    const auto snapshot = offered->Snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->first, 102);
    EXPECT_EQ(U16At(snapshot->second, 10), 0) << "the own seat decides";
    EXPECT_EQ(snapshot->second[12], offer.payload[3]) << "on the offered card";
    EXPECT_EQ(snapshot->second[13], offer.payload[2]);
    EXPECT_EQ(snapshot->second[16], offer.payload[3]) << "which still lies in the centre";
    std::string refusal;
    offered->Answer(0x01, offer.payload[3], &refusal);
    const auto melded = offered->Snapshot();
    ASSERT_TRUE(melded);
    EXPECT_EQ(melded->second[13], 0) << "the own play is next";
    EXPECT_EQ(melded->second[16], 0) << "the meld took the centre card";
    EXPECT_EQ(Bytes(melded->second.begin() + 166, melded->second.begin() + 172), (Bytes{0x01, offer.payload[3], 0, 0, 0, 0}))
        << "the own row's first meld";
  }
  {
    SCOPED_TRACE("a claim");
    RoundScript script;
    script.offers = false;
    script.claimAfterPlays = 3;  // the own play and both bots': the own seat is next
    Frames frames;
    std::optional<TableRound> claimed = FirstSeed(script, 50, frames, [](TableRound& round, Frames&) {
      for (int turn = 0; turn < 5 && round.Waiting() == RoundWait::OwnPlay; ++turn) {
        std::string refusal;
        round.Play(round.HandOf(0).front(), &refusal);
      }
      return round.Waiting() == RoundWait::OwnClaim;
    });
    ASSERT_TRUE(claimed) << "no seed below 50 offers the own seat the claim";
    const auto snapshot = claimed->Snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->second[13], 0x80);
    EXPECT_EQ(U16At(snapshot->second, 10), 0);
  }
  {
    SCOPED_TRACE("the opening");
    RoundScript opening;
    opening.opening = true;
    Frames start;
    std::optional<TableRound> offered = FirstSeed(
        opening, 200, start, [](TableRound& round, Frames&) { return round.Waiting() == RoundWait::OwnOpening; });
    ASSERT_TRUE(offered);
    const auto snapshot = offered->Snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->first, 101);
    ASSERT_EQ(snapshot->second.size(), 103u);
    EXPECT_EQ(Sorted(HandBytes(snapshot->second, 13)), Sorted(offered->HandOf(0)));
    EXPECT_EQ(snapshot->second[52], offered->WallCount());
    EXPECT_EQ(U16At(snapshot->second, 71), 0);
    EXPECT_EQ(snapshot->second[73], start[0].payload[10]) << "the group offer";
  }
}

}  // namespace olvex::gameserver::rounds_test
