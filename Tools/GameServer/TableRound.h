// One scripted round at one table: the game kind's deck shuffled from a seed, the hands dealt in
// chair order, the bots' turns, the offers to the own seat and the end. It is a test peer, not a
// rules engine; from the deal a test knows every frame:
//   - the banker (the lowest seated chair unless the script names one) gets one card more than
//     the others (A, C, D: 26 and 25; B: 5 and 4), dealt round by round from the deck's front;
//     the rest is the wall, drawn from its front;
//   - the round opens with 400/99 (play) or, when the script asks, 400/98 (opening), then the
//     seat counters 400/160 (each seat's number of hand cards);
//   - opening: every seat holding four (0x10) or five (0x20) equal cards, in chair order from
//     the banker, is offered to gather them; bots always do, the own seat answers 400/2; each
//     answer is a turn pass 400/124 naming the next such seat, and the last names the banker with
//     empty flags (B: starts-play set), which starts the play phase;
//   - play: the acting seat plays (400/101): a bot its newest card, the own seat what it sends
//     on 400/1. When the own seat holds two or more cards of the played card's value it is
//     offered a meld (400/103: 0x01, with 0x02 and 0x04 for three and four, each only while
//     a card stays in the hand for the play after it); an accepted meld
//     (answer on 400/3) is laid (400/104, then 400/160) and the own seat plays next. Otherwise
//     the turn passes (400/124) to the next chair, which draws one card (400/102 to the own seat,
//     400/112 with the card unnamed for a bot's draw) and plays;
//   - the end: after `claimAfterPlays` plays the next seat claims the played card: a bot wins at
//     once, the own seat is offered the claim (400/103 with 0x80) and wins by answering 128;
//     without a claim the round ends when a seat should draw from an empty wall. The end is
//     400/106 (B: 400/110 for a winner, then 400/105, then 400/106); a winner gets 100 from each
//     other seat.
// At table C the own seat may switch auto-play (400/4): the server marks it (400/130, the own
// seat when on, 0xFFFF when off) and, while on, plays the own seat's newest playable card (not
// the wild 0x31) and declines its offers.
//
// With a bot pause the round stops before each bot action (Waiting() stays Bots) until Continue,
// so a person watching a table sees the bots play one after another; a round of bots only still
// plays itself to its end.
//
// Owns: the round's cards. Not thread-safe: the script calls it under its own lock.
// Failure: an own action that does not fit (a play out of turn or of a card the hand lacks, an
// answer naming nothing offered) is refused with a reason and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"

namespace olvex::gameserver {

struct RoundScript {
  uint64_t seed = 1;
  bool opening = false;              // open with 400/98 and the opening phase
  bool offers = true;                // offer the own seat melds of played cards it matches
  int32_t claimAfterPlays = -1;      // < 0: no claim, the wall is played out
  int32_t bankerChair = -1;          // < 0: the lowest seated chair
  int32_t botPauseMs = 0;            // > 0: each bot action waits for Continue, which the script
                                     // calls this long after the frames before it
};

// The game kind's deck in order: five of each of the 22 values (0x01..0x0A, 0x21..0x2C) and, at
// kind 301, two wild cards 0x31: 110 cards, 112 at 301.
Bytes DeckOf(uint16_t gameKind);
// The deck shuffled from the seed; the same seed always gives the same order.
Bytes ShuffledDeck(uint16_t gameKind, uint64_t seed);
// The value index of a card code (-1 for no card); the wild card is 22 at kind 301.
int CardValueIndex(uint16_t gameKind, uint8_t code);
// Seats that take part in a round of the kind: three, or four at B.
size_t PlayersOf(uint16_t gameKind);
// Chairs at a table of the kind: three, or eight at B.
size_t ChairsOf(uint16_t gameKind);

enum class RoundWait : uint8_t { Bots, OwnPlay, OwnOpening, OwnOffer, OwnClaim, Finished };

class TableRound {
 public:
  // `chairs`: every seated chair (the own one included when there is one); `ownChair` kNoSeat
  // runs a round of bots only, which Start plays to its end.
  TableRound(uint16_t gameKind, std::vector<uint16_t> chairs, uint16_t ownChair, int64_t roundValue,
             const RoundScript& script);

  // Deals and runs the bots up to the own seat's first decision (or the end).
  std::vector<OutFrame> Start();
  // The own seat's play (400/1).
  std::vector<OutFrame> Play(uint8_t card, std::string* refusal);
  // The own seat's answer (400/2, 400/3): kind 0 declines. An answer while nothing is offered
  // (the table's empty answers on a time-out) changes nothing and is not refused.
  std::vector<OutFrame> Answer(uint8_t kind, uint8_t card, std::string* refusal);
  // Table C's auto-play switch (400/4).
  std::vector<OutFrame> AutoPlay(bool on);
  // With a bot pause: the bot action the round waits on, and on to the next pause or decision.
  std::vector<OutFrame> Continue();

  RoundWait Waiting() const { return wait_; }
  bool Finished() const { return wait_ == RoundWait::Finished; }
  uint16_t Banker() const { return banker_; }
  const std::vector<uint16_t>& Chairs() const { return chairs_; }
  const Bytes& Deck() const { return deck_; }
  const Bytes& HandOf(uint16_t chair) const;
  const Bytes& Wall() const { return wall_; }
  uint16_t Winner() const { return winner_; }  // kNoSeat while running or without a winner
  uint8_t Offered() const { return offerFlags_; }
  uint32_t Plays() const { return plays_; }
  // Cards left in the wall.
  size_t WallCount() const { return wall_.size() - wallAt_; }
  // The table as a returning own player sees it: the game option's status (101 opening, 102
  // play) and the snapshot of the kind's family built from the round's state - the own hand,
  // every chair's discards and melds, the card in the centre, the wall, who acts and what the own
  // seat is offered, the own declared groups, C's auto-play mark. A finished round is none.
  std::optional<std::pair<int32_t, Bytes>> Snapshot() const;
  // The seat counters (400/160) as they stand: each chair's number of hand cards.
  Bytes Counters() const;

 private:
  size_t IndexOf(uint16_t chair) const;
  uint16_t After(uint16_t chair) const;
  bool IsOwn(uint16_t chair) const { return own_ != kNoSeat && chair == own_; }
  size_t CountValue(uint16_t chair, int value) const;
  uint8_t GroupFlags(uint16_t chair, uint8_t* card) const;
  uint8_t MeldOffer(uint8_t played) const;

  void Send(uint16_t sub, Bytes payload);
  void SendCounters();
  // Runs the bots (and the own seat under auto-play) until the own seat decides or the round ends.
  void Run();
  void AwaitOpening();
  void OpeningPass(uint16_t actingSeat, uint8_t flags, uint8_t card);
  void BeginTurn(uint16_t chair);
  void DoPlay(uint16_t chair, uint8_t card);
  void Offer(uint8_t flags, uint8_t card, uint16_t from, RoundWait wait);
  void PassFrom(uint16_t chair, uint8_t card, bool claimChecked);
  bool Decide(uint8_t kind, uint8_t card, std::string* refusal);
  void End(uint16_t winner, uint16_t source, uint8_t card);
  std::vector<OutFrame> TakeOut();

  uint16_t kind_;
  TableFamily family_;
  std::vector<uint16_t> chairs_;  // ascending
  uint16_t own_;
  int64_t roundValue_;
  RoundScript script_;
  uint16_t banker_ = kNoSeat;
  Bytes deck_;
  std::vector<Bytes> hands_;  // by position in chairs_
  Bytes wall_;
  size_t wallAt_ = 0;
  std::vector<uint16_t> openingQueue_;  // chairs still to gather, in order
  bool opening_ = false;
  RoundWait wait_ = RoundWait::Bots;
  uint16_t turn_ = kNoSeat;  // the chair that plays next
  bool stepAllowed_ = false; // a paced round's next bot action may run
  uint8_t offerFlags_ = 0;
  uint8_t offerCard_ = 0;
  uint16_t offerFrom_ = kNoSeat;
  uint32_t plays_ = 0;
  bool claimed_ = false;
  bool autoPlay_ = false;
  uint16_t winner_ = kNoSeat;
  // What a snapshot shows: the card in the centre (taken by a meld, or moved to its player's
  // discards by the next play), every chair's discards and melds, the own declared groups.
  uint16_t currentSeat_ = kNoSeat;
  uint8_t currentCard_ = 0;
  std::vector<Bytes> discards_;               // by position in chairs_
  std::vector<std::vector<MeldEntry>> melds_; // by position in chairs_
  Bytes ownFours_, ownFives_;                 // value indices gathered in the opening
  std::vector<OutFrame> out_;
};

}  // namespace olvex::gameserver
