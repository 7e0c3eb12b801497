// The table D deals the play-throughs play by finger (TableDDeals.h), played here without sockets
// as their roads play them: the round goes where the road expects it to.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Tests/Tools/GameServer/TableDDeals.h"
#include "Tools/GameServer/TableRound.h"

namespace olvex::gameserver::test {
namespace {

// The group let go on the own turn, the fourth 0x02 played: the claim comes, and it wins.
TEST(TableDDeals, TheGroupLetGoIsFollowedByAClaimThatWins) {
  RoundScript script = GroupLetGoRound(kGroupLetGoSeed);
  script.botPauseMs = 1;
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  round.Start();
  ASSERT_EQ(round.DeckProblem(), "");
  for (int step = 0; step < 4 && round.Waiting() == RoundWait::Bots; ++step) round.Continue();
  ASSERT_EQ(round.Waiting(), RoundWait::OwnOffer);
  ASSERT_EQ(round.OfferedCard(), kGroupLetGoMeld);
  Refusal refusal;
  round.Answer(kMeldFour, kGroupLetGoMeld, &refusal);
  ASSERT_EQ(refusal.reason, "");
  ASSERT_EQ(round.Waiting(), RoundWait::OwnPlay);
  ASSERT_EQ(round.Offered(), kGatherFour);
  round.Answer(0, 0, &refusal);
  ASSERT_EQ(round.Waiting(), RoundWait::OwnPlay);
  round.Play(kGroupLetGoValue, &refusal);
  ASSERT_EQ(refusal.reason, "");
  for (int step = 0; step < 40 && round.Waiting() == RoundWait::Bots; ++step) round.Continue();
  ASSERT_EQ(round.Waiting(), RoundWait::OwnClaim) << "offered " << int(round.Offered());
  ASSERT_EQ(round.Offered(), kClaim);
  EXPECT_EQ(round.OfferedCard(), kGroupLetGoWin);
  round.Answer(kClaim, 0, &refusal);
  ASSERT_EQ(refusal.reason, "");
  ASSERT_TRUE(round.Finished());
  EXPECT_EQ(round.Winner(), 0);
  EXPECT_GT(round.Changes()[0], 0);
}

// Seven melds of three, each on the next play, none of them wanted by a bot; the round goes on.
TEST(TableDDeals, TheOwnSeatLaysSevenMeldsOnePlayAfterAnother) {
  RoundScript script = MeldRunRound();
  script.botPauseMs = 1;
  TableRound round(333, {0, 1, 2}, 0, 1, script);
  round.Start();
  ASSERT_EQ(round.DeckProblem(), "");
  Bytes melded;
  for (int step = 0; step < 200 && melded.size() < 7 && !round.Finished(); ++step) {
    Refusal refusal;
    if (round.Waiting() == RoundWait::Bots) {
      round.Continue();
    } else if (round.Waiting() == RoundWait::OwnOffer) {
      ASSERT_EQ(round.Offered(), kMeldThree) << "a meld of three, nothing else";
      melded.push_back(round.OfferedCard());
      round.Answer(kMeldThree, round.OfferedCard(), &refusal);
    } else if (round.Waiting() == RoundWait::OwnPlay) {
      ASSERT_EQ(round.Offered(), 0);
      // The spare value the hand holds most of: no triple stays to make a group.
      std::map<uint8_t, int> held;
      for (uint8_t code : round.HandOf(0)) ++held[code];
      uint8_t card = 0;
      for (uint8_t spare : kMeldRunSpares)
        if (held[spare] > held[card]) card = spare;
      ASSERT_NE(card, 0);
      round.Play(card, &refusal);
    } else {
      FAIL() << "waiting " << int(round.Waiting()) << ", offered " << int(round.Offered());
    }
    ASSERT_EQ(refusal.reason, "");
  }
  EXPECT_EQ(melded, Bytes(std::begin(kMeldRunCards), std::end(kMeldRunCards)));
  EXPECT_FALSE(round.Finished());
  EXPECT_EQ(round.CardsOf(0).melds.size(), 7u);
  EXPECT_TRUE(round.CardsOf(1).melds.empty());
  EXPECT_TRUE(round.CardsOf(2).melds.empty());
}

}  // namespace
}  // namespace olvex::gameserver::test
