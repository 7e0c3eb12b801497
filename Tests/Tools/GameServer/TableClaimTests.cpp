// Seeded rounds at each table with the own seat played as a newcomer would (it claims every win it
// is offered, lays every meld, declares every group, else plays as the bots do), the bots paced one
// action at a time so that each play is looked at: every card that completes the own hand - played
// by another seat with no nearer seat winning on it, or drawn - is offered to it as a claim, and
// every own win ends the round with the own seat's row a gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Tests/Tools/GameServer/LateWinDeal.h"
#include "Tools/GameServer/ByteImage.h"
#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::claims_test {

using Frames = std::vector<OutFrame>;


std::vector<uint16_t> ChairsFor(uint16_t kind) {
  return kind == 10 ? std::vector<uint16_t>{0, 1, 2, 3} : std::vector<uint16_t>{0, 1, 2};
}

constexpr uint16_t kOwn = 0;

// The seat after `chair` still in the round, as the round's own order goes.
uint16_t NextIn(const TableRound& round, const std::vector<uint16_t>& out, uint16_t chair) {
  const std::vector<uint16_t>& chairs = round.Chairs();
  size_t at = static_cast<size_t>(std::find(chairs.begin(), chairs.end(), chair) - chairs.begin());
  for (size_t step = 1; step <= chairs.size(); ++step) {
    const uint16_t next = chairs[(at + step) % chairs.size()];
    if (std::find(out.begin(), out.end(), next) == out.end()) return next;
  }
  return chair;
}

struct Tally {
  int ownClaimsDue = 0;     // plays of others that completed the own hand first
  int ownDrawWinsDue = 0;   // own draws that completed it
  int ownWins = 0;
  int declined = 0;
  std::vector<std::string> faults;
};

// One round to its end; the own seat answers as a newcomer. With `declineFirst` it lets its first
// claim offer go by, as a table does whose clock runs out on it: the next card that completes the
// hand is offered all the same.
void PlayRound(uint16_t kind, uint64_t seed, bool declineFirst, Tally& tally) {
  RoundScript script;
  script.seed = seed;
  script.botPauseMs = 1;  // one bot action a call: each play is looked at before the next
  TableRound round(kind, ChairsFor(kind), kOwn, 1, script);
  TableBots own(round.Rules(), seed * 7 + 1);
  Frames frames = round.Start();
  std::vector<uint16_t> out;  // B: the seats that won
  const std::string where = "kind " + std::to_string(kind) + " seed " + std::to_string(seed) +
                            (declineFirst ? " (the first claim declined): " : ": ");
  bool declined = false;
  for (int step = 0; step < 4000 && !round.Finished(); ++step) {
    // What the frames just sent ask of the own seat.
    for (const OutFrame& f : frames) {
      if (f.sub == 110) out.push_back(ByteReader(f.payload).U16(375));
      if (f.sub != 101 || std::find(out.begin(), out.end(), kOwn) != out.end()) continue;
      const uint16_t by = ByteReader(f.payload).U16(0);
      const uint8_t card = f.payload[2];
      if (by == kOwn) continue;
      // The nearest seat after the player that wins on the card takes it.
      for (uint16_t c = NextIn(round, out, by); c != by; c = NextIn(round, out, c)) {
        if (c != kOwn && round.Rules().Win(round.CardsOf(c), card)) break;
        if (c == kOwn && round.Rules().Win(round.CardsOf(kOwn), card)) {
          ++tally.ownClaimsDue;
          if (round.Waiting() != RoundWait::OwnClaim || round.OfferedCard() != card) {
            tally.faults.push_back(where + "card " + std::to_string(card) + " completes the own hand but is not offered");
          }
          break;
        }
      }
    }
    Refusal refusal;
    const RoundWait wait = round.Waiting();
    const uint8_t offered = round.Offered();
    if (wait == RoundWait::Bots) {
      frames = round.Continue();
    } else if ((offered & kClaim) != 0 && declineFirst && !declined) {
      declined = true;
      ++tally.declined;
      frames = round.Answer(0, 0, &refusal);
    } else if ((offered & kClaim) != 0) {
      frames = round.Answer(kClaim, 0, &refusal);
    } else if (wait == RoundWait::OwnOffer || wait == RoundWait::OwnClaim) {
      frames = round.Answer(TableBots::MeldKind(offered), round.OfferedCard(), &refusal);
    } else if ((offered & kGatherBits) != 0) {
      const GatherOption option = *own.Gather(round.CardsOf(kOwn));
      const uint8_t wildValue = option.wilds > 0 ? option.value : kNoValue;
      frames = round.Answer(option.kind, TableRules::PlainCard(option.value), &refusal, wildValue, option.wilds);
    } else if (wait == RoundWait::OwnOpening) {
      frames = round.Answer(0, 0, &refusal);
    } else {
      frames = round.Play(own.Discard(round.CardsOf(kOwn)), &refusal);
    }
    if (!refusal.Empty()) tally.faults.push_back(where + "refused: " + refusal.reason);
    // A drawn card that completes the own hand comes with the claim.
    for (const OutFrame& f : frames) {
      if (f.sub != 102 || round.Waiting() != RoundWait::OwnPlay) continue;
      SeatCards before = round.CardsOf(kOwn);
      const uint8_t drawn = f.payload[1];
      auto it = std::find(before.hand.begin(), before.hand.end(), drawn);
      if (it == before.hand.end()) continue;
      before.hand.erase(it);
      if (!round.Rules().Win(before, drawn)) continue;
      ++tally.ownDrawWinsDue;
      if ((round.Offered() & kClaim) == 0) tally.faults.push_back(where + "the drawn card wins but is not offered");
    }
  }
  if (!round.Finished()) tally.faults.push_back(where + "the round did not end");
  const std::vector<uint16_t>& winners = round.Winners();
  if (std::find(winners.begin(), winners.end(), kOwn) == winners.end()) return;
  ++tally.ownWins;
  const int64_t change = round.Changes()[0];
  if (change <= 0) {
    tally.faults.push_back(where + "the own win, " + std::to_string(winners.size()) + " wins in the round, books " +
                           std::to_string(change));
  }
}

struct KindSeeds {
  uint16_t kind;
  uint64_t seeds;
};

class NewcomerRounds : public ::testing::TestWithParam<KindSeeds> {};

TEST_P(NewcomerRounds, EveryCompletingCardIsOfferedAndEveryOwnWinIsAGain) {
  Tally tally;
  for (uint64_t seed = 1; seed <= GetParam().seeds; ++seed) {
    PlayRound(GetParam().kind, seed, false, tally);
    PlayRound(GetParam().kind, seed, true, tally);
  }
  for (const std::string& fault : tally.faults) ADD_FAILURE() << fault;
  EXPECT_GT(tally.ownClaimsDue + tally.ownDrawWinsDue, 0) << "the seeds give the own seat wins to be offered";
  EXPECT_GT(tally.ownWins, 0);
  EXPECT_GT(tally.declined, 0);
  std::printf("kind %u: %d claims and %d drawn wins due to the own seat, %d declined, %d own wins\n",
              GetParam().kind, tally.ownClaimsDue, tally.ownDrawWinsDue, tally.declined, tally.ownWins);
}

INSTANTIATE_TEST_SUITE_P(Tables, NewcomerRounds,
                         ::testing::Values(KindSeeds{3001, 40}, KindSeeds{10, 40}, KindSeeds{301, 40}, KindSeeds{333, 40}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// Table B: the banker's dealt win took 300 from the own seat; the own claim after it is paid 100
// by each of the two seats still in and takes the 300 back, in the same 400/105; whatever the
// seats still in do after it, the own row ends a gain.
TEST(LateWin, AWinAfterABotsTakesBackWhatItPaidAndEndsAGain) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    RoundScript script = test::LateWinRound(seed);
    script.botPauseMs = 1;
    TableRound round(10, {0, 1, 2, 3}, kOwn, 1, script);
    round.Start();
    ASSERT_EQ(round.DeckProblem(), "");
    for (int step = 0; step < 10 && round.Waiting() == RoundWait::Bots; ++step) round.Continue();
    ASSERT_EQ(round.Waiting(), RoundWait::OwnClaim);
    EXPECT_EQ(round.OfferedCard(), test::kLateWinCard);
    ASSERT_EQ(round.Winners(), std::vector<uint16_t>{1});
    EXPECT_EQ(round.Changes(), (std::vector<int64_t>{-300, 900, -300, -300})) << "three units from each";
    Refusal refusal;
    Frames frames = round.Answer(kClaim, 0, &refusal);
    EXPECT_EQ(refusal.reason, "");
    ASSERT_GE(frames.size(), 2u);
    ASSERT_EQ(frames[1].sub, 105);
    EXPECT_EQ(ByteReader(frames[1].payload).I64(0), 500) << "100 from each seat still in, the 300 back";
    EXPECT_EQ(ByteReader(frames[1].payload).I64(8), -300);
    EXPECT_EQ(ByteReader(frames[1].payload).I64(16), -100);
    EXPECT_EQ(ByteReader(frames[1].payload).I64(24), -100);
    for (int step = 0; step < 2000 && !round.Finished(); ++step) {
      const Frames more = round.Continue();
      frames.insert(frames.end(), more.begin(), more.end());
    }
    ASSERT_TRUE(round.Finished());
    ASSERT_EQ(frames.back().sub, 106);
    EXPECT_GT(round.Changes()[0], 0);
    EXPECT_EQ(ByteReader(frames.back().payload).I64(3), round.Changes()[0]) << "the result's own row";
    for (uint16_t winner : round.Winners()) EXPECT_GT(round.Changes()[winner], 0) << "winner " << winner;
  }
}

}  // namespace olvex::gameserver::claims_test
