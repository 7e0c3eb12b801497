// One round at one table, played by the kind's rules (TableRules.h) with the server's bots
// (TableBots.h) on the chairs that are not the own seat. From the deal a test knows every frame:
//   - the deck is the kind's, shuffled from the round's seed, or a scripted deal (RoundScript::deck);
//     the banker (the lowest seated chair unless the script names one) gets one card more than the
//     others (A, C, D: 26 and 25; B: 5 and 4), dealt round by round from the deck's front; the rest
//     is the wall, drawn from its front;
//   - the round opens with 400/99, or with 400/98 when a seat can declare four or five equal cards
//     or the banker's deal wins, then the seat counters 400/160 (each seat's number of hand cards);
//   - opening: the seats that can declare, in chair order from the banker, declare (a bot every
//     group it can, the own seat by its answer 400/2); each declaration draws its replacement
//     cards (400/112) and is told with a turn pass 400/124 naming the next such seat and its offer;
//     the last names the banker with empty flags (B: starts-play set), which starts the play;
//   - a turn: the seat that draws (400/124, then 400/102 to the own seat with its offer - the claim
//     0x80 on a winning hand, 0x10/0x20 on a group it can declare - or 400/112 with the card unnamed
//     for a bot's draw) wins, declares (400/104, then its replacements), and plays (400/101); an
//     offer the own seat declines on its turn is answered with its empty operation result (400/104
//     with no operation, which closes the table's group choices) and passes the turn back to it
//     (400/124);
//   - a played card is offered, claims before melds, to the nearest seat after the player first: a
//     bot claims every win and lays every meld, the own seat is offered (400/103 with its hand
//     state when it is a claim) and answers on 400/3; a meld (400/104, 400/160, then replacements
//     for a four or five) gives its seat the turn; when nobody takes the card the next seat draws;
//   - the end: a win ends the round with 400/106 (winner, the seat that played the claimed card,
//     the scores, the winner's split); at B a win sends 400/110 and 400/105 (that win's changes),
//     the winner is out and the others play on until one is left or the wall runs out, then 400/106
//     carries the sums and each winner's points; winners pay none of each other (what a winner paid
//     the seats that won before it comes back from them with its win, in the same 400/105), so each
//     win ends the round a gain and the seats left without one pay; a round whose next draw finds
//     the wall empty ends with no winner and no scores. Scores take what each seat holds into
//     account (TableRules.h).
// At table C the own seat may switch auto-play (400/4): the server marks it (400/130, the own
// seat when on, 0xFFFF when off) and, while on, plays the own seat's newest playable card (not
// the wild 0x31) and declines its offers.
//
// With a bot pause the round stops before each bot action (Waiting() stays Bots) until Continue,
// so a person watching a table sees the bots play one after another; a round of bots only still
// plays itself to its end.
//
// Owns: the round's cards. Not thread-safe: the script calls it under its own lock.
// Failure: an own action that does not fit the rules (a play out of turn, of a card the hand
// lacks or of the wild card, an answer naming nothing offered, a claim without one) is refused
// with its reason and changes nothing, except that a refused claim counts as declined: the rest of
// its offer comes again with 400/103, or the turn goes on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"
#include "Tools/GameServer/TableBots.h"
#include "Tools/GameServer/TableRules.h"

namespace olvex::gameserver {

// A scripted deal: the cards each listed chair is dealt, and the wall's first cards in the order
// they are drawn. Listed cards come out of the kind's deck; the rest of each hand and of the wall
// follow from what is left of it in the seed's order.
struct ScriptedDeck {
  std::map<uint16_t, Bytes> hands;
  Bytes wall;
  bool Empty() const { return hands.empty() && wall.empty(); }
};

struct RoundScript {
  uint64_t seed = 1;
  ScriptedDeck deck;                 // empty: the seed's shuffle
  bool offers = true;                // offer the own seat melds of played cards and declarations
                                     // of its groups (claims are offered either way)
  int32_t bankerChair = -1;          // < 0: the lowest seated chair
  int32_t botPauseMs = 0;            // > 0: each bot action waits for Continue, which the script
                                     // calls this long after the frames before it
  BotPlay botPlay = BotPlay::Keen;   // how well the bots play (TableBots.h)
};

// A round in which the banker, the chair before `ownChair`, plays `card` first, right after the
// deal: the own chair is dealt `ownHand`; the banker is dealt `card` and, from the rest of the
// deck, triples and two pairs (B: two pairs) beside it, so that `card` is the one card it can
// spare. With `ownHand` one card short of a win that `card` completes, the own seat is offered the
// claim on that play (400/103 with 0x80); with two cards of its value, a meld. The other chairs and
// the wall are dealt from the seed's order, the other chairs neither a group to declare (no opening
// comes first unless the own hand has one) nor two of `card`'s value. Sets the script's deck and banker; false (the script
// unchanged) when the deck cannot hold such a deal.
bool ScriptFirstPlay(RoundScript& script, uint16_t gameKind, uint16_t ownChair, const Bytes& ownHand,
                            uint8_t card);

// Why an own action was refused: `reason` for the server's log, `notice` (code page 936 on the
// wire) for the player, whose table shows it on its notice ticker.
struct Refusal {
  std::string reason;
  std::string notice;
  bool Empty() const { return reason.empty(); }
};

enum class RoundWait : uint8_t {
  Bots,        // a bot acts next
  OwnPlay,     // the own seat plays (Offered(): what its turn offers besides, the claim or a group)
  OwnOpening,  // the own seat answers its opening offer
  OwnOffer,    // the own seat answers a meld offer on a played card
  OwnClaim,    // the own seat answers a claim offer on a played card (melds may come with it)
  Finished,
};

class TableRound {
 public:
  // `chairs`: every seated chair (the own one included when there is one); `ownChair` kNoSeat
  // runs a round of bots only, which Start plays to its end. `holds`: what each chair's player
  // holds, which no loss goes beyond (a chair not listed pays in full).
  TableRound(uint16_t gameKind, std::vector<uint16_t> chairs, uint16_t ownChair, int64_t roundValue,
             const RoundScript& script, std::map<uint16_t, int64_t> holds = {});

  // Deals and runs the bots up to the own seat's first decision (or the end).
  std::vector<OutFrame> Start();
  // The own seat's play (400/1).
  std::vector<OutFrame> Play(uint8_t card, Refusal* refusal);
  // The own seat's answer (400/2, 400/3): kind 0 declines. At C a declaration names the value its
  // wild cards stand for (255: none) and how many. An empty answer while nothing is offered (the
  // table's answers on a time-out) changes nothing and is not refused.
  std::vector<OutFrame> Answer(uint8_t kind, uint8_t card, Refusal* refusal, uint8_t wildValue = kNoValue,
                               uint8_t wildCount = 0);
  // Table C's auto-play switch (400/4).
  std::vector<OutFrame> AutoPlay(bool on);
  // With a bot pause: the bot action the round waits on, and on to the next pause or decision.
  std::vector<OutFrame> Continue();

  RoundWait Waiting() const { return wait_; }
  bool Finished() const { return wait_ == RoundWait::Finished; }
  const TableRules& Rules() const { return rules_; }
  uint16_t Banker() const { return banker_; }
  const std::vector<uint16_t>& Chairs() const { return chairs_; }
  const Bytes& Deck() const { return deck_; }
  // What went wrong with a scripted deck (a card listed more often than the deck holds it, a hand
  // listed too long); empty when it was dealt as scripted.
  const std::string& DeckProblem() const { return deckProblem_; }
  const Bytes& HandOf(uint16_t chair) const;
  const SeatCards& CardsOf(uint16_t chair) const;
  const Bytes& Wall() const { return wall_; }
  // The first winner; kNoSeat while running or without a winner.
  uint16_t Winner() const { return winners_.empty() ? kNoSeat : winners_.front(); }
  const std::vector<uint16_t>& Winners() const { return winners_; }
  // Each chair's score change so far (by position in Chairs()).
  std::vector<int64_t> Changes() const;
  // What the own seat is offered now (0: nothing) and the card it is about.
  uint8_t Offered() const { return offerFlags_; }
  uint8_t OfferedCard() const { return offerCard_; }
  uint32_t Plays() const { return plays_; }
  // Cards left in the wall.
  size_t WallCount() const { return wall_.size() - wallAt_; }
  // The table as a returning own player sees it: the game option's status (101 opening, 102
  // play) and the snapshot of the kind's family built from the round's state - the own hand,
  // every chair's discards and melds, the card in the centre, the wall, who acts and what the own
  // seat is offered (with its claim's hand state), the own declared groups, C's auto-play mark,
  // B's finished seats. A finished round is none.
  std::optional<std::pair<int32_t, Bytes>> Snapshot() const;
  // The seat counters (400/160) as they stand: each chair's number of hand cards.
  Bytes Counters() const;

 private:
  struct Seat {
    uint16_t chair = kNoSeat;
    SeatCards cards;
    Bytes discards;
    bool out = false;      // B: won, out of the round
    int64_t holds = 0;     // what its player holds, less what this round took
    bool paysInFull = true;
    int64_t change = 0;
    int32_t points = 0;    // B: its win's points
    Bytes wonWith;         // B: the cards it won with
    uint8_t lastCard = 0;  // the card it was dealt or drew last: the one its own win names
    std::map<uint16_t, int64_t> paidTo;  // B: what it paid each winning chair, given back if it wins
  };
  // How a turn came to its seat: what it may do before it plays.
  enum class TurnStart : uint8_t { Deal, Opening, Drawn, Replaced, Melded };
  // The bot action a paced round waits on.
  enum class BotStep : uint8_t { None, Opening, Turn, Offer };
  struct PendingOffer {
    uint16_t chair;
    uint8_t flags;
  };

  Seat& SeatAt(uint16_t chair);
  const Seat& SeatAt(uint16_t chair) const;
  uint16_t After(uint16_t chair) const;  // the next chair still in the round
  bool IsOwn(uint16_t chair) const { return own_ != kNoSeat && chair == own_; }
  size_t InRound() const;

  void Deal();
  void Send(uint16_t sub, Bytes payload);
  void SendCounters();
  // Runs the bots (and the own seat under auto-play) until the own seat decides or the round ends.
  void Run();
  void RunBotStep();

  // The declarations the seat may make (none for the own seat without offers).
  uint8_t GatherFlags(uint16_t chair) const;
  // The opening.
  uint8_t OpeningFlags(uint16_t chair) const;
  void AwaitOpening(uint8_t flags);
  void OpeningPass(uint16_t actingSeat, uint8_t flags, uint8_t card);
  void BotOpening(uint16_t bot);

  // A turn: its offers, the bot's moves, the own seat's offer.
  void BeginTurn(uint16_t chair, TurnStart how, uint8_t card);
  uint8_t SelfOffer(uint16_t chair, TurnStart how, uint8_t card) const;
  std::optional<WinSplit> SelfWin(uint16_t chair, uint8_t card) const;
  void BotTurn(uint16_t bot);
  void Declare(uint16_t chair, const GatherOption& option, uint8_t card, bool opening);
  void DrawReplacements(uint16_t chair, size_t count);
  void DoPlay(uint16_t chair, uint8_t card);
  void ProcessOffers();
  void Meld(uint16_t chair, uint8_t kind);
  void PassFrom(uint16_t chair);
  void SendOffer(uint8_t flags, uint8_t card, const std::optional<WinSplit>& split);

  // The end, or at B one seat's win.
  void Win(uint16_t winner, uint16_t source, const WinSplit& split);
  void End();
  GameResult Result(uint16_t winner, uint16_t source, const std::optional<WinSplit>& split,
                    const std::vector<int64_t>& changes) const;

  bool Decide(uint8_t kind, uint8_t card, uint8_t wildValue, uint8_t wildCount, Refusal* refusal);
  void Refuse(Refusal* refusal, const std::string& reason, const char* notice);
  std::vector<OutFrame> TakeOut();

  TableRules rules_;
  TableBots bots_;
  TableFamily family_;
  std::vector<uint16_t> chairs_;  // ascending
  uint16_t own_;
  int64_t roundValue_;
  RoundScript script_;
  uint16_t banker_ = kNoSeat;
  Bytes deck_;
  std::string deckProblem_;
  std::vector<Seat> seats_;  // by position in chairs_
  Bytes wall_;
  size_t wallAt_ = 0;

  bool opening_ = false;
  std::vector<uint16_t> openingQueue_;  // chairs still to declare, in order
  bool dealOffered_ = false;             // the banker's dealt win was put to it
  bool bankerPassed_ = false;            // a bot banker has looked at its dealt win

  RoundWait wait_ = RoundWait::Bots;
  BotStep botStep_ = BotStep::None;
  uint16_t turn_ = kNoSeat;               // the seat whose turn it is
  TurnStart turnStart_ = TurnStart::Deal;
  uint8_t turnCard_ = 0;                  // the card its turn began with (drawn; 0 none)
  bool stepAllowed_ = false;              // a paced round's next bot action may run

  // The own seat's offer.
  uint8_t offerFlags_ = 0;
  uint8_t offerCard_ = 0;
  Bytes declinedHand_;  // the own hand whose win it declined on its turn (not offered again)

  // The played card and who may still take it.
  uint16_t playedBy_ = kNoSeat;
  uint8_t playedCard_ = 0;
  std::vector<PendingOffer> offerQueue_;
  std::optional<PendingOffer> botOffer_;

  uint32_t plays_ = 0;
  bool autoPlay_ = false;
  std::vector<uint16_t> winners_;
  std::optional<WinSplit> firstSplit_;  // B: the first win's split, for the final result
  uint16_t firstSource_ = kNoSeat;
  // What a snapshot shows: the card in the centre (taken by a meld or a claim, or moved to its
  // player's discards by the next play), every chair's discards and melds.
  uint16_t currentSeat_ = kNoSeat;
  uint8_t currentCard_ = 0;
  std::vector<OutFrame> out_;
};

}  // namespace olvex::gameserver
