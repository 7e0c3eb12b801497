/*
 * Plays one round of a card table from the deal to the final result, for an optional own seat and
 * bots in the other chairs. Start, Play, Answer, AutoPlay and Continue change the state, call Run
 * and return the frames queued by Send. Steps do not call each other's bots directly: they set
 * wait_ and botStep_, and Run loops over bot steps until the own seat must decide, a paced step
 * has to be allowed, or the round is finished. Start comes first, since it deals the hands that
 * the rest works on. In family B a win only takes the winner out and play goes on; in the other
 * families it ends the round. ScriptFirstPlay stands apart and prepares a RoundScript before a
 * round is built.
 */
#include "Tools/GameServer/TableRound.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace olvex::gameserver {

namespace table_round_detail {

// Stands for a seat with no listed holding. A quarter of the int64_t maximum leaves room for Win
// to add gains to it without overflow, while it still exceeds ordinary losses.
constexpr int64_t kPaysInFull = std::numeric_limits<int64_t>::max() / 4;

// Works on its own copy, so a hand keeps its order while two hands can be compared as sets of
// cards, as the declined hand is in SelfOffer.
Bytes SortedCards(Bytes b) {
  std::sort(b.begin(), b.end());
  return b;
}

bool Holds(const Bytes& hand, uint8_t card) { return std::find(hand.begin(), hand.end(), card) != hand.end(); }

// Removes one copy only, so a hand with two equal cards keeps the other. When the card is absent,
// the list is left as it was and false is returned.
bool TakeCard(Bytes& from, uint8_t card) {
  auto it = std::find(from.begin(), from.end(), card);
  if (it == from.end()) return false;
  from.erase(it);
  return true;
}

uint8_t FlaggedCount(const Bytes& cards) {
  return static_cast<uint8_t>(std::count_if(cards.begin(), cards.end(), &TableRules::IsFlagged));
}

// Clearing the lowest set bit must leave nothing: 4 & 3 is 0 and passes, 6 & 5 is 4 and fails.
// Decide uses it to reject answers that name several operations at once.
bool SingleBit(uint8_t bits) { return bits != 0 && (bits & (bits - 1)) == 0; }

}  // namespace table_round_detail

using namespace table_round_detail;

// bots_ is built from rules_, so rules_ has to stay declared before it in the class: members are
// initialised in declaration order, not in the order written here.
TableRound::TableRound(uint16_t gameKind, std::vector<uint16_t> chairs, uint16_t ownChair, int64_t roundValue,
                       const RoundScript& script, std::map<uint16_t, int64_t> holds)
    : rules_(gameKind),
      bots_(rules_, script.seed, script.botPlay),
      family_(FamilyFor(gameKind)),
      chairs_(std::move(chairs)),
      own_(ownChair),
      roundValue_(roundValue),
      script_(script) {
  // chairs_ is kept sorted and free of duplicates, and seats_[i] belongs to chairs_[i] from here
  // on. The own chair is inserted at its sorted place if the caller left it out; chairs 0, 3 with
  // own chair 2 become 0, 2, 3.
  std::sort(chairs_.begin(), chairs_.end());
  chairs_.erase(std::unique(chairs_.begin(), chairs_.end()), chairs_.end());
  if (own_ != kNoSeat && std::find(chairs_.begin(), chairs_.end(), own_) == chairs_.end()) {
    chairs_.insert(std::upper_bound(chairs_.begin(), chairs_.end(), own_), own_);
  }
  seats_.resize(chairs_.size());
  for (size_t i = 0; i < chairs_.size(); ++i) {
    seats_[i].chair = chairs_[i];
    auto it = holds.find(chairs_[i]);
    // A seat absent from the map is marked as paying in full, which differs from a listed holding
    // of 0.
    seats_[i].paysInFull = it == holds.end();
    seats_[i].holds = it == holds.end() ? kPaysInFull : it->second;
  }
}

// ---- Seats.

TableRound::Seat& TableRound::SeatAt(uint16_t chair) {
  // The chair must be in chairs_; for another number the index would be one past the last seat.
  // Callers holding an arbitrary chair go through HandOf or CardsOf, which check first.
  return seats_[static_cast<size_t>(std::find(chairs_.begin(), chairs_.end(), chair) - chairs_.begin())];
}

const TableRound::Seat& TableRound::SeatAt(uint16_t chair) const {
  return seats_[static_cast<size_t>(std::find(chairs_.begin(), chairs_.end(), chair) - chairs_.begin())];
}

// Next seat still in the round, wrapping round the table and passing over seats that are out. With
// chairs 0, 1, 3 and 3 out, After(1) tries 3, then returns 0. The last step comes back to the
// chair itself, so a lone remaining seat is its own successor, which is what ends the loops in
// DoPlay.
uint16_t TableRound::After(uint16_t chair) const {
  const size_t at = static_cast<size_t>(std::find(chairs_.begin(), chairs_.end(), chair) - chairs_.begin());
  for (size_t step = 1; step <= chairs_.size(); ++step) {
    const Seat& next = seats_[(at + step) % chairs_.size()];
    if (!next.out) return next.chair;
  }
  return chair;
}

size_t TableRound::InRound() const {
  return static_cast<size_t>(std::count_if(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.out; }));
}

const Bytes& TableRound::HandOf(uint16_t chair) const {
  // A reference is returned, so a chair outside the round needs an empty hand that outlives the
  // call.
  static const Bytes kNone;
  return std::find(chairs_.begin(), chairs_.end(), chair) == chairs_.end() ? kNone : SeatAt(chair).cards.hand;
}

const SeatCards& TableRound::CardsOf(uint16_t chair) const {
  static const SeatCards kNone;
  return std::find(chairs_.begin(), chairs_.end(), chair) == chairs_.end() ? kNone : SeatAt(chair).cards;
}

// Ordered like seats_, by ascending chair, and not indexed by chair number: with chairs 0 and 3,
// the second entry is chair 3's.
std::vector<int64_t> TableRound::Changes() const {
  std::vector<int64_t> changes;
  for (const Seat& s : seats_) changes.push_back(s.change);
  return changes;
}

// Only queues the frame. The order of Send calls is the order in which the caller receives them
// from TakeOut.
void TableRound::Send(uint16_t sub, Bytes payload) { out_.push_back(OutFrame{400, sub, std::move(payload)}); }

Bytes TableRound::Counters() const {
  // Indexed by chair number over the whole table, so chairs without a seat report 0. Sizes are
  // capped at 255 because each travels in one byte.
  std::vector<uint8_t> counts(rules_.Chairs(), 0);
  for (const Seat& s : seats_) {
    if (s.chair < counts.size()) counts[s.chair] = static_cast<uint8_t>(std::min<size_t>(s.cards.hand.size(), 255));
  }
  return BuildSeatCounters(family_, counts);
}

void TableRound::SendCounters() { Send(160, Counters()); }

// The exchange leaves out_ empty, so a frame is handed out once.
std::vector<OutFrame> TableRound::TakeOut() { return std::exchange(out_, {}); }

void TableRound::Refuse(Refusal* refusal, const std::string& reason, const char* notice) {
  // Callers that do not care for the reason pass null, as Run does through Decide.
  if (refusal == nullptr) return;
  refusal->reason = reason;
  refusal->notice = notice;
}

// ---- The deal.

void TableRound::Deal() {
  // The lowest chair is banker unless the script names one that is in the round. A negative
  // bankerChair skips the search, so it is never cast to an unsigned chair.
  banker_ = chairs_.front();
  if (script_.bankerChair >= 0 &&
      std::find(chairs_.begin(), chairs_.end(), static_cast<uint16_t>(script_.bankerChair)) != chairs_.end()) {
    banker_ = static_cast<uint16_t>(script_.bankerChair);
  }
  std::vector<uint16_t> order;
  // No seat is out yet, so After visits each chair once; the size check ends the walk before it
  // comes round to the banker again.
  for (uint16_t c = banker_; order.size() < chairs_.size(); c = After(c)) order.push_back(c);
  Bytes pool = ShuffledDeck(rules_.Kind(), script_.seed);
  std::map<uint16_t, Bytes> hands;
  Bytes wallFront;
  // Listed cards come out of the deck first; each hand and the wall go on from what is left.
  auto take = [&](uint8_t code, Bytes& into, const std::string& where) {
    // A listed card that is no longer in the pool is noted in deckProblem_ and passed over. The
    // deal goes on, and the gap is filled from the shuffled pool.
    if (TakeCard(pool, code)) {
      into.push_back(code);
    } else {
      deckProblem_ += "card " + std::to_string(code) + " listed for " + where + " is not left in the deck; ";
    }
  };
  for (const auto& [chair, listed] : script_.deck.hands) {
    const std::string where = "chair " + std::to_string(chair);
    if (std::find(chairs_.begin(), chairs_.end(), chair) == chairs_.end()) {
      deckProblem_ += where + " is not in the round; ";
      continue;
    }
    if (listed.size() > rules_.DealtCards(chair == banker_)) deckProblem_ += where + " is listed more cards than it is dealt; ";
    for (uint8_t code : listed) {
      // Cards listed beyond the deal size are not taken, so they stay in the pool for other hands
      // or the wall. The banker's limit differs from the others', hence the banker must be settled
      // before this loop.
      if (hands[chair].size() < rules_.DealtCards(chair == banker_)) take(code, hands[chair], where);
    }
  }
  // Taken after the hands, so a card listed for both goes to the hand when only one copy is left.
  for (uint8_t code : script_.deck.wall) take(code, wallFront, "the wall");
  // Round by round from the banker, as the cards are dealt; the banker's extra card last.
  for (size_t round = 0; round <= rules_.DealtCards(false); ++round) {
    for (uint16_t c : order) {
      Bytes& hand = hands[c];
      if (round >= rules_.DealtCards(c == banker_)) continue;
      // Listed cards already fill the first places of a hand. With three listed, rounds 0 to 2
      // draw nothing and round 3 takes the first card from the pool.
      if (hand.size() <= round) {
        hand.push_back(pool.front());
        pool.erase(pool.begin());
      }
      // Records the card at this place whether listed or drawn, so deck_ becomes the full order of
      // the round: dealt cards first, then the wall appended below.
      deck_.push_back(hand[round]);
    }
  }
  wall_ = wallFront;
  wall_.insert(wall_.end(), pool.begin(), pool.end());
  deck_.insert(deck_.end(), wall_.begin(), wall_.end());
  for (Seat& s : seats_) {
    s.cards.hand = hands[s.chair];
    // The last card dealt counts as the winning card when SelfWin is asked without one, which is
    // how a win on the dealt hand is judged.
    s.lastCard = s.cards.hand.back();
  }
}

std::vector<OutFrame> TableRound::Start() {
  Deal();
  const Bytes ownHand = own_ == kNoSeat ? Bytes{} : HandOf(own_);
  std::vector<uint16_t> order;
  for (uint16_t c = banker_; order.size() < chairs_.size(); c = After(c)) order.push_back(c);
  for (uint16_t c : order) {
    // Queued from the banker onwards, so the front of the queue is the first seat to act in the
    // opening.
    if (GatherFlags(c) != 0) openingQueue_.push_back(c);
  }
  const bool dealtWin = SelfWin(banker_, 0).has_value();
  // A banker that wins on the deal must act first even with nothing to declare. If it can also
  // declare, it already heads the queue and is not inserted twice.
  if (dealtWin && (openingQueue_.empty() || openingQueue_.front() != banker_)) {
    openingQueue_.insert(openingQueue_.begin(), banker_);
  }
  if (openingQueue_.empty()) {
    Send(99, BuildGameStart99(family_, roundValue_, banker_, 0, banker_, ownHand));
    SendCounters();
    BeginTurn(banker_, TurnStart::Deal, 0);
  } else {
    opening_ = true;
    const uint16_t first = openingQueue_.front();
    const uint8_t flags = OpeningFlags(first);
    // Set only after OpeningFlags was read above: that call adds the banker's claim while this is
    // still false. Later calls leave the claim out, so the dealt win is offered once.
    dealOffered_ = true;
    std::optional<HandState> hand;
    // Dereferencing is allowed because OpeningFlags sets kClaim only when SelfWin gave a split for
    // this same hand.
    if ((flags & kClaim) != 0 && IsOwn(first)) hand = HandStateOf(*SelfWin(first, 0));
    Send(98, BuildGameStart98(family_, roundValue_, first, flags, banker_, ownHand, hand ? &*hand : nullptr));
    SendCounters();
    AwaitOpening(flags);
  }
  Run();
  return TakeOut();
}

// ---- The opening.

uint8_t TableRound::GatherFlags(uint16_t chair) const {
  // With offers switched off the own seat reports nothing to declare, which also keeps it out of
  // the opening queue. Bots are not affected.
  return IsOwn(chair) && !script_.offers ? 0 : rules_.GatherFlags(SeatAt(chair).cards);
}

uint8_t TableRound::OpeningFlags(uint16_t chair) const {
  uint8_t flags = GatherFlags(chair);
  if (chair == banker_ && !dealOffered_ && SelfWin(chair, 0)) flags |= kClaim;
  return flags;
}

// The queue must not be empty. offerCard_ is 0 because an opening offer concerns the hand as
// dealt, not a single card.
void TableRound::AwaitOpening(uint8_t flags) {
  const uint16_t next = openingQueue_.front();
  if (IsOwn(next)) {
    offerFlags_ = flags;
    offerCard_ = 0;
    wait_ = RoundWait::OwnOpening;
  } else {
    botStep_ = BotStep::Opening;
    wait_ = RoundWait::Bots;
  }
}

void TableRound::BotOpening(uint16_t bot) {
  // The dealt win is tried once. After a declaration the banker may stay at the head of the queue
  // and come here again, and this mark then sends it straight on to its declarations.
  if (bot == banker_ && !bankerPassed_) {
    bankerPassed_ = true;
    if (const std::optional<WinSplit> split = SelfWin(bot, 0)) {
      Win(bot, bot, *split);
      return;
    }
  }
  if (const std::optional<GatherOption> option = bots_.Gather(SeatAt(bot).cards)) {
    Declare(bot, *option, TableRules::PlainCard(option->value), true);
    return;
  }
  // The bot has nothing more to declare and leaves the queue here. Passing kNoSeat then keeps
  // OpeningPass from matching and removing the seat that has just moved up.
  openingQueue_.erase(openingQueue_.begin());
  OpeningPass(kNoSeat, 0, 0);
}

void TableRound::OpeningPass(uint16_t actingSeat, uint8_t flags, uint8_t card) {
  // A seat that declared stays first while it has more to declare.
  if (!openingQueue_.empty() && openingQueue_.front() == actingSeat && (GatherFlags(actingSeat) == 0 || flags == 0)) {
    // Flags of 0 mean the seat passed or won, so it leaves at once. After a declaration it leaves
    // only when GatherFlags finds nothing further, which is why replacements are drawn before this
    // is called.
    openingQueue_.erase(openingQueue_.begin());
  }
  while (!openingQueue_.empty() && SeatAt(openingQueue_.front()).out) openingQueue_.erase(openingQueue_.begin());
  if (!openingQueue_.empty()) {
    // Seats that won during the opening were dropped above, so this one is still in the round.
    const uint16_t next = openingQueue_.front();
    const uint8_t nextFlags = OpeningFlags(next);
    Send(124, BuildTurnPass(family_, actingSeat, flags, card, next, nextFlags, false));
    AwaitOpening(nextFlags);
    return;
  }
  opening_ = false;
  // In family B the banker may have won in the opening; the next seat still in then takes the
  // first turn.
  const uint16_t start = SeatAt(banker_).out ? After(banker_) : banker_;
  // B tells the banker its claim with the pass; the other tables read no claim there and get
  // their offer with 400/103 once the turn has begun.
  std::optional<HandState> hand;
  uint8_t nextFlags = 0;
  if (family_ == TableFamily::B && IsOwn(start)) {
    // Only the declaration bits go into the flags; the claim travels as the hand state. BeginTurn
    // relies on both being sent here and omits the 400/103 offer for this case.
    nextFlags = static_cast<uint8_t>(SelfOffer(start, TurnStart::Opening, 0) & kGatherBits);
    if ((SelfOffer(start, TurnStart::Opening, 0) & kClaim) != 0) hand = HandStateOf(*SelfWin(start, 0));
  }
  Send(124, BuildTurnPass(family_, actingSeat, flags, card, start, nextFlags, true, hand.has_value(),
                          hand ? &*hand : nullptr));
  BeginTurn(start, TurnStart::Opening, 0);
}

// ---- Turns.

std::optional<WinSplit> TableRound::SelfWin(uint16_t chair, uint8_t card) const {
  // Splits the hand into the rest and a winning card, on a copy: the given card, or the last one
  // received when card is 0. If that card is unknown or has left the hand, for instance into a
  // declared group, the whole hand is judged with no winning card.
  const Seat& seat = SeatAt(chair);
  const uint8_t last = card != 0 ? card : seat.lastCard;
  SeatCards without = seat.cards;
  if (last != 0 && TakeCard(without.hand, last)) return rules_.Win(without, last);
  return rules_.Win(seat.cards, 0);
}

uint8_t TableRound::SelfOffer(uint16_t chair, TurnStart how, uint8_t card) const {
  // After a meld of three the seat plays: its hand brought nothing new (the claim it passed over
  // for the meld is not offered either), and a hand the own seat declined its offers for is not
  // offered them again.
  if (how == TurnStart::Melded) return 0;
  // The comparison ignores order, so sorting does not bring the offers back, but drawing or losing
  // a card does, because the hand then differs from the one stored by Decide.
  if (IsOwn(chair) && !declinedHand_.empty() && SortedCards(SeatAt(chair).cards.hand) == declinedHand_) return 0;
  uint8_t flags = GatherFlags(chair);
  if (SelfWin(chair, card)) flags |= kClaim;
  return flags;
}

// For a bot this only schedules the turn, leaving Run to carry it out or pause before it. For the
// own seat it sets the offer that Decide will check the answer against, so offerFlags_ and the
// frame sent must agree.
void TableRound::BeginTurn(uint16_t chair, TurnStart how, uint8_t card) {
  turn_ = chair;
  turnStart_ = how;
  turnCard_ = card;
  if (!IsOwn(chair)) {
    botStep_ = BotStep::Turn;
    wait_ = RoundWait::Bots;
    return;
  }
  const uint8_t flags = SelfOffer(chair, how, card);
  offerFlags_ = flags;
  offerCard_ = card;
  wait_ = RoundWait::OwnPlay;
  std::optional<WinSplit> split;
  if ((flags & kClaim) != 0) split = SelfWin(chair, card);
  if (how == TurnStart::Drawn) {
    std::optional<HandState> hand;
    if (split) hand = HandStateOf(*split);
    // Sent for a draw even when flags is 0, since this frame is what tells the own seat which card
    // it drew; PassFrom sends its hidden draw only for bots.
    Send(102, BuildOperationOffer(family_, 1, card, 0, chair, false, flags, hand ? &*hand : nullptr));
    return;
  }
  const bool toldWithPass = how == TurnStart::Opening && family_ == TableFamily::B;
  if (flags != 0 && !toldWithPass) SendOffer(flags, 0, split);
}

void TableRound::BotTurn(uint16_t bot) {
  // Mirrors SelfOffer: right after a meld of three no win is taken. Otherwise the order is win,
  // then declaration, then discard.
  if (turnStart_ != TurnStart::Melded) {
    if (const std::optional<WinSplit> split = SelfWin(bot, turnCard_)) {
      Win(bot, bot, *split);
      return;
    }
  }
  if (const std::optional<GatherOption> option = bots_.Gather(SeatAt(bot).cards)) {
    // Declare schedules another turn for the same bot, so several declarations run as separate
    // steps, each with a fresh look for a win on the replacement card.
    Declare(bot, *option, TableRules::PlainCard(option->value), false);
    return;
  }
  DoPlay(bot, bots_.Discard(SeatAt(bot).cards));
}

void TableRound::Declare(uint16_t chair, const GatherOption& option, uint8_t card, bool opening) {
  Seat& seat = SeatAt(chair);
  rules_.Declare(seat.cards, option);
  if (opening) {
    // Drawn before the pass, so OpeningPass judges the hand with its new cards and can keep the
    // seat first if they allow another declaration.
    DrawReplacements(chair, option.replacements);
    OpeningPass(chair, option.kind, card);
    return;
  }
  uint8_t flagged = 0;
  for (const ExposedMeld& m : seat.cards.melds) {
    // Filled only when the declaration upgrades an exposed meld; for other declarations the frame
    // carries 0.
    if (option.upgradesMeld && rules_.ValueIndex(m.card) == option.value) flagged = FlaggedCount(m.cards);
  }
  // The claim goes out before the draw here, while in the opening the declaration travels in the
  // pass that follows the draw.
  Send(104, BuildClaim(family_, chair, chair, option.kind, card, 0, flagged));
  DrawReplacements(chair, option.replacements);
  BeginTurn(chair, TurnStart::Replaced, 0);
}

void TableRound::DrawReplacements(uint16_t chair, size_t count) {
  // Two is the most that one draw frame can name. If two are due and WallCount() gives 1, one is
  // drawn; with none left, no frame is sent and the hand stays short.
  const size_t n = std::min({count, WallCount(), size_t{2}});
  if (n == 0) return;
  Seat& seat = SeatAt(chair);
  uint8_t drawn[2] = {0, 0};
  for (size_t i = 0; i < n; ++i) {
    drawn[i] = wall_[wallAt_++];
    seat.cards.hand.push_back(drawn[i]);
    seat.lastCard = drawn[i];
  }
  const bool named = IsOwn(chair);
  // For other seats the count is real but the cards are sent as 0, so the own table does not learn
  // them.
  Send(112, BuildPlainDraw(chair, static_cast<uint8_t>(n), named ? drawn[0] : 0, named ? drawn[1] : 0));
}

void TableRound::DoPlay(uint16_t chair, uint8_t card) {
  Seat& seat = SeatAt(chair);
  TakeCard(seat.cards.hand, card);
  // Has to follow the removal above, so the declarations are checked against the hand as it is
  // after the play.
  rules_.DropBrokenDeclarations(seat.cards);
  ++plays_;
  // A played card stays in the centre until the next one is played, and only then joins its
  // player's discards. Win and Meld clear currentCard_ when they take it, so a claimed card does
  // not land there.
  if (currentCard_ != 0 && currentSeat_ != kNoSeat) SeatAt(currentSeat_).discards.push_back(currentCard_);
  currentSeat_ = chair;
  currentCard_ = card;
  offerFlags_ = 0;
  Send(101, BuildCardPlayed(chair, card));
  playedBy_ = chair;
  playedCard_ = card;
  offerQueue_.clear();
  bool ownQueued = false;
  for (uint16_t c = After(chair); c != chair; c = After(c)) {
    // First pass, in turn order from the player: seats that can win. They stand before all melds.
    // The own seat gets its melds in the same offer, and still gets the claim when other offers
    // are switched off.
    if (!rules_.Win(SeatAt(c).cards, card)) continue;
    const uint8_t melds = IsOwn(c) && script_.offers ? rules_.MeldOffer(SeatAt(c).cards, card) : 0;
    offerQueue_.push_back({c, static_cast<uint8_t>(kClaim | melds)});
    ownQueued = ownQueued || IsOwn(c);
  }
  for (uint16_t c = After(chair); c != chair; c = After(c)) {
    // The own seat is not asked twice about one card. A bot may be queued in both passes, but it
    // takes its claim, and Win then clears the rest.
    if (IsOwn(c) && (!script_.offers || ownQueued)) continue;
    if (const uint8_t melds = rules_.MeldOffer(SeatAt(c).cards, card)) offerQueue_.push_back({c, melds});
  }
  ProcessOffers();
}

// Puts the card to one seat at a time. Declining comes back here for the next one, and when the
// queue is empty the turn passes on from the seat that played.
void TableRound::ProcessOffers() {
  if (offerQueue_.empty()) {
    PassFrom(playedBy_);
    return;
  }
  const PendingOffer next = offerQueue_.front();
  offerQueue_.erase(offerQueue_.begin());
  if (!IsOwn(next.chair)) {
    // Kept aside because the offer has already left the queue; RunBotStep takes it from here.
    botOffer_ = next;
    botStep_ = BotStep::Offer;
    wait_ = RoundWait::Bots;
    return;
  }
  offerFlags_ = next.flags;
  offerCard_ = playedCard_;
  std::optional<WinSplit> split;
  if ((next.flags & kClaim) != 0) split = rules_.Win(SeatAt(next.chair).cards, playedCard_);
  SendOffer(next.flags, playedCard_, split);
  // The two states decide how an answer is read: in OwnClaim a win is credited against the player
  // of the card.
  wait_ = (next.flags & kClaim) != 0 ? RoundWait::OwnClaim : RoundWait::OwnOffer;
}

void TableRound::SendOffer(uint8_t flags, uint8_t card, const std::optional<WinSplit>& split) {
  std::optional<HandState> hand;
  if (split) hand = HandStateOf(*split);
  Send(103, BuildOperationResult(family_, own_, flags, card, hand ? &*hand : nullptr));
}

void TableRound::Meld(uint16_t chair, uint8_t kind) {
  Seat& seat = SeatAt(chair);
  rules_.LayMeld(seat.cards, kind, playedCard_);
  currentCard_ = 0;  // the meld took it
  currentSeat_ = kNoSeat;
  offerQueue_.clear();
  offerFlags_ = 0;
  // Counts the cards of melds.back(), so this depends on LayMeld adding the new meld at the end.
  Send(104, BuildClaim(family_, chair, playedBy_, kind, playedCard_, 0, FlaggedCount(seat.cards.melds.back().cards)));
  SendCounters();
  // A meld of four or five uses more cards than a meld of three, so it is made up with one or two
  // draws. The turn then starts as Replaced, with offers; a meld of three starts as Melded,
  // without them.
  const size_t replacements = kind == kMeldFour ? 1 : kind == kMeldFive ? 2 : 0;
  DrawReplacements(chair, replacements);
  BeginTurn(chair, replacements > 0 ? TurnStart::Replaced : TurnStart::Melded, 0);
}

void TableRound::PassFrom(uint16_t chair) {
  // With fewer than two seats in, nobody is left to pay a further win. In all families an empty
  // wall ends the round too.
  if (family_ == TableFamily::B && InRound() < 2) {
    End();
    return;
  }
  if (wallAt_ >= wall_.size()) {
    End();
    return;
  }
  const uint16_t next = After(chair);
  Send(124, BuildTurnPass(family_, chair, 0, 0, next, 0, true));
  // wallAt_ is a cursor: cards stay in wall_ once drawn, and replacements come from the same end.
  const uint8_t drawn = wall_[wallAt_++];
  Seat& seat = SeatAt(next);
  seat.cards.hand.push_back(drawn);
  seat.lastCard = drawn;
  if (!IsOwn(next)) Send(112, BuildPlainDraw(next, 1, 0, 0));
  BeginTurn(next, TurnStart::Drawn, drawn);
}

// ---- The end.

GameResult TableRound::Result(uint16_t winner, uint16_t source, const std::optional<WinSplit>& split,
                              const std::vector<int64_t>& changes) const {
  // Converts between two orders: changes follows seats_, while the result's lists are indexed by
  // chair number and have entries for chairs without a seat.
  GameResult result;
  result.winnerSeat = winner;
  result.sourceSeat = source;
  result.card = split ? split->card : 0;
  result.seatScores.assign(rules_.Chairs(), 0);
  result.seatHands.assign(rules_.Chairs(), Bytes{});
  result.seatPoints.assign(rules_.Chairs(), 0);
  for (size_t i = 0; i < seats_.size(); ++i) {
    const Seat& s = seats_[i];
    if (s.chair >= rules_.Chairs()) continue;
    result.seatScores[s.chair] = changes[i];
    // A seat that is out shows the hand it won with, not what its hand holds now.
    result.seatHands[s.chair] = s.out ? s.wonWith : s.cards.hand;
    result.seatPoints[s.chair] = s.points;
    if (IsOwn(s.chair)) result.footerAmount = changes[i];
  }
  if (split) {
    // Overrides the winner's hand with the cards of the split. The check also covers kNoSeat, as
    // long as that lies outside the table.
    if (winner < rules_.Chairs()) result.seatHands[winner] = split->cards;
    result.pointTotal = split->PointTotal();
    result.hand = HandStateOf(*split);
  }
  return result;
}

void TableRound::Win(uint16_t winner, uint16_t source, const WinSplit& split) {
  winners_.push_back(winner);
  std::vector<bool> pays;
  std::vector<int64_t> holds;
  size_t at = 0;
  for (size_t i = 0; i < seats_.size(); ++i) {
    // All seats still in pay the winner, whoever played the card; source only goes into the result
    // and the centre card.
    pays.push_back(!seats_[i].out && seats_[i].chair != winner);
    holds.push_back(seats_[i].holds);
    if (seats_[i].chair == winner) at = i;
  }
  std::vector<int64_t> changes = TableRules::WinChanges(at, pays, holds, split.Units());
  if (family_ == TableFamily::B) {
    // Winners pay none of each other: what this winner paid the seats that won before it comes
    // back from them, so every win ends the round a gain and only the seats left without one pay.
    Seat& winnerSeat = seats_[at];
    for (size_t i = 0; i < seats_.size(); ++i) {
      const int64_t paid = winnerSeat.paidTo.count(seats_[i].chair) != 0 ? winnerSeat.paidTo[seats_[i].chair] : 0;
      if (!seats_[i].out || paid == 0) continue;
      changes[i] -= paid;
      // If this winner had paid 20 to a seat that won earlier, that seat now loses 20 and the
      // winner gains 20 on top of the win. The entry is erased so it is returned once.
      changes[at] += paid;
      winnerSeat.paidTo.erase(seats_[i].chair);
    }
    for (size_t i = 0; i < seats_.size(); ++i) {
      // Losses are negative, so a change of -30 adds 30 to what this seat has paid the winner. The
      // min with 0 keeps a non-negative change from being recorded as a payment. This is what the
      // loop above reads if the seat wins later.
      if (pays[i]) seats_[i].paidTo[winner] -= std::min<int64_t>(changes[i], 0);
    }
  }
  for (size_t i = 0; i < seats_.size(); ++i) {
    seats_[i].change += changes[i];
    seats_[i].holds += changes[i];
  }
  if (source != winner) {  // the claimed card leaves the centre for the winner's hand
    currentCard_ = 0;
    currentSeat_ = kNoSeat;
  }
  // Drops the remaining offers for the card, so one played card gives at most one win: the first
  // taken in turn order.
  offerQueue_.clear();
  offerFlags_ = 0;
  Seat& seat = SeatAt(winner);
  if (family_ != TableFamily::B) {
    Send(106, BuildGameResult(family_, Result(winner, source, split, changes)));
    wait_ = RoundWait::Finished;
    return;
  }
  seat.points = split.PointTotal();
  seat.out = true;
  seat.wonWith = split.cards;
  // End reports the round under the first win, so its split and source are kept and later ones do
  // not replace them.
  if (!firstSplit_) {
    firstSplit_ = split;
    firstSource_ = source;
  }
  Send(110, BuildGameResult(family_, Result(winner, source, split, changes)));
  // changes is in seat order; this list is by chair number, with 0 for chairs not in the round.
  std::vector<int64_t> bySeat(rules_.Chairs(), 0);
  for (size_t i = 0; i < seats_.size(); ++i) {
    if (seats_[i].chair < bySeat.size()) bySeat[seats_[i].chair] = changes[i];
  }
  Send(105, BuildSeatScores(bySeat));
  if (opening_) {
    // Zero flags make OpeningPass drop the winner from the queue, so the opening continues with
    // the remaining seats.
    OpeningPass(winner, 0, 0);
    return;
  }
  // Play goes on after the winner, not after the seat whose card it took. PassFrom also decides
  // whether the round ends.
  PassFrom(winner);
}

void TableRound::End() {
  // Uses the sums over the whole round, unlike the result sent with a single win. If nobody won,
  // firstSplit_ is empty and the result carries no hand.
  std::vector<int64_t> totals;
  for (const Seat& s : seats_) totals.push_back(s.change);
  const uint16_t winner = Winner();
  Send(106, BuildGameResult(family_, Result(winner, winner == kNoSeat ? kNoSeat : firstSource_, firstSplit_, totals)));
  offerFlags_ = 0;
  wait_ = RoundWait::Finished;
}

// ---- The own seat.

std::vector<OutFrame> TableRound::Play(uint8_t card, Refusal* refusal) {
  if (wait_ != RoundWait::OwnPlay) {
    Refuse(refusal, "a card played while it is not the own seat's turn", "还没轮到你出牌");
    return {};
  }
  Seat& seat = SeatAt(own_);
  if (!Holds(seat.cards.hand, card)) {
    // The table takes the cards of a meld by their value, so it may have kept the flagged twin
    // of a card the meld took here: the two change places.
    bool swapped = false;
    // The exchange happens only between cards of equal value, one in a meld and one in the hand,
    // so the meld keeps its size and its value.
    const int v = rules_.ValueIndex(card);
    for (ExposedMeld& m : seat.cards.melds) {
      if (swapped || rules_.ValueIndex(m.card) != v || !Holds(m.cards, card)) continue;
      for (uint8_t& held : seat.cards.hand) {
        if (rules_.ValueIndex(held) != v) continue;
        *std::find(m.cards.begin(), m.cards.end(), card) = held;
        held = card;
        swapped = true;
        break;
      }
    }
    if (!swapped) {
      Refuse(refusal, "card " + std::to_string(card) + " played, which the own hand does not hold", "你没有这张牌");
      return {};
    }
  }
  // Checked only once the hand holds the card, so a card the seat lacks is refused with that
  // reason first.
  if (!rules_.Playable(card)) {
    Refuse(refusal, "the wild card played, which no seat may play", "百搭牌不能打出");
    return {};
  }
  DoPlay(own_, card);
  Run();
  return TakeOut();
}

std::vector<OutFrame> TableRound::Answer(uint8_t kind, uint8_t card, Refusal* refusal, uint8_t wildValue,
                                         uint8_t wildCount) {
  // Decide returns true when the round has moved on and has to run. Frames are taken in either
  // case, since a refused claim may have queued the rest of its offer again.
  if (Decide(kind, card, wildValue, wildCount, refusal)) Run();
  return TakeOut();
}

bool TableRound::Decide(uint8_t kind, uint8_t card, uint8_t wildValue, uint8_t wildCount, Refusal* refusal) {
  const RoundWait wait = wait_;
  if (wait != RoundWait::OwnOpening && wait != RoundWait::OwnOffer && wait != RoundWait::OwnClaim &&
      wait != RoundWait::OwnPlay) {
    return false;
  }
  const uint8_t offered = offerFlags_;
  Seat& seat = SeatAt(own_);
  if (kind == 0) {
    if (offered == 0) return false;  // a time-out's answer to nothing
    offerFlags_ = 0;
    // Remembered so SelfOffer does not repeat the offers for an unchanged hand. Declining another
    // seat's card is not stored, as that offer concerned the card and not the hand.
    if (wait == RoundWait::OwnPlay || wait == RoundWait::OwnOpening) declinedHand_ = SortedCards(seat.cards.hand);
    if (wait == RoundWait::OwnOpening) {
      OpeningPass(own_, 0, 0);
    } else if (wait == RoundWait::OwnPlay) {
      // The own seat's empty operation result first: its table closes the group choices, which
      // the table's own empty answer leaves open and which would stand over the next offer. Then
      // the turn goes on, passed back to the own seat, so its table runs its clock for the play.
      Send(104, BuildClaim(family_, own_, own_, 0, 0, 0, 0));
      // wait_ stays OwnPlay and offerFlags_ is now 0, so the next thing accepted from the own seat
      // is a card.
      Send(124, BuildTurnPass(family_, own_, 0, 0, own_, 0, true));
    } else {
      ProcessOffers();
    }
    return true;
  }
  if (kind == kClaim) {
    std::optional<WinSplit> split;
    if (wait == RoundWait::OwnClaim || wait == RoundWait::OwnOffer) {
      // Here the winning card is another seat's and is not in the hand, so the rules are asked
      // directly; SelfWin is for a card the hand already holds.
      split = rules_.Win(seat.cards, offerCard_);
    } else {
      split = SelfWin(own_, wait == RoundWait::OwnPlay ? turnCard_ : 0);
    }
    if ((offered & kClaim) == 0 || !split) {
      Refuse(refusal,
             split ? "a claim answered to an offer of " + std::to_string(offered) + ", which holds none"
                   : "a claim on a hand that does not win",
             split ? "没有可以和的牌" : "这手牌不能和");
      // It counts as declined: the rest of the offer comes again, or the turn goes on.
      offerFlags_ = static_cast<uint8_t>(offered & ~kClaim);
      if (offerFlags_ != 0) SendOffer(offerFlags_, wait == RoundWait::OwnOffer ? offerCard_ : 0, std::nullopt);
      if (wait == RoundWait::OwnClaim) wait_ = RoundWait::OwnOffer;
      if (offerFlags_ == 0 && (wait == RoundWait::OwnOffer || wait == RoundWait::OwnClaim)) {
        ProcessOffers();
        return true;
      }
      return false;
    }
    if (wait == RoundWait::OwnOpening && !openingQueue_.empty() && openingQueue_.front() == own_) {
      bankerPassed_ = true;
    }
    // The source is the player of the card for a claim, and the winner itself for a win from its
    // own hand.
    Win(own_, wait == RoundWait::OwnClaim ? playedBy_ : own_, *split);
    return true;
  }
  if ((kind & kGatherBits) != 0 && SingleBit(kind) && (wait == RoundWait::OwnOpening || wait == RoundWait::OwnPlay)) {
    const int value = rules_.ValueIndex(card);
    std::optional<GatherOption> chosen;
    if ((offered & kind) != 0) {
      for (const GatherOption& o : rules_.Gathers(seat.cards)) {
        if (o.kind != kind || o.value != value) continue;
        const bool wildsNamed = wildValue == value;
        // Tells apart options of the same kind and value by their wild cards. For value 5:
        // wildValue 5 with count 2 needs exactly two, wildValue 5 with count 0 takes the first
        // option using some, and another wildValue takes the one using none.
        const bool fits = wildsNamed ? (wildCount == 0 ? o.wilds > 0 : o.wilds == wildCount) : o.wilds == 0;
        if (fits) {
          chosen = o;
          break;
        }
      }
    }
    if (!chosen) {
      Refuse(refusal, "declaration " + std::to_string(kind) + " of card " + std::to_string(card) + " answered to an offer of " +
                          std::to_string(offered),
             "没有这个操作");
      return false;
    }
    // Cleared before Declare, because Declare may begin the seat's next turn and set new flags,
    // which must survive.
    offerFlags_ = 0;
    Declare(own_, *chosen, card, wait == RoundWait::OwnOpening);
    return true;
  }
  // The kind has to be one meld bit that was actually offered; 0 was dealt with above.
  if ((kind & kMeldBits) == kind && SingleBit(kind) && (offered & kind) != 0 &&
      (wait == RoundWait::OwnOffer || wait == RoundWait::OwnClaim)) {
    Meld(own_, kind);
    return true;
  }
  Refuse(refusal, "answer " + std::to_string(kind) + " to an offer of " + std::to_string(offered), "没有这个操作");
  return false;
}

std::vector<OutFrame> TableRound::AutoPlay(bool on) {
  if (Finished()) return {};
  autoPlay_ = on;
  // Switching off names kNoSeat. Run follows at once, so a decision already pending is taken as
  // soon as auto play is on.
  Send(130, BuildAutoPlayMark(on ? own_ : kNoSeat, on));
  Run();
  return TakeOut();
}

std::vector<OutFrame> TableRound::Continue() {
  // Lets one bot step through when bots are paced. While the round waits for the own seat, or is
  // over, it does nothing and sends nothing.
  if (wait_ != RoundWait::Bots) return {};
  stepAllowed_ = true;
  Run();
  return TakeOut();
}

// ---- Running.

void TableRound::RunBotStep() {
  // Cleared before the step runs, since the step itself sets the next one; clearing afterwards
  // would lose it.
  const BotStep step = std::exchange(botStep_, BotStep::None);
  switch (step) {
    case BotStep::Opening:
      BotOpening(openingQueue_.front());
      break;
    case BotStep::Turn:
      BotTurn(turn_);
      break;
    case BotStep::Offer: {
      const PendingOffer offer = *botOffer_;
      botOffer_.reset();
      if ((offer.flags & kClaim) != 0) {
        // The split exists: DoPlay sets kClaim only for a hand that wins on this card, and the
        // hand has not changed since.
        Win(offer.chair, playedBy_, *rules_.Win(SeatAt(offer.chair).cards, playedCard_));
      } else {
        Meld(offer.chair, TableBots::MeldKind(offer.flags));
      }
      break;
    }
    case BotStep::None:
      wait_ = RoundWait::Finished;  // nothing to run: never left this way
      break;
  }
}

void TableRound::Run() {
  // Pauses make sense only with an own seat watching. Without one, the bots play on to the end in
  // a single call.
  const bool paced = script_.botPauseMs > 0 && own_ != kNoSeat;
  for (;;) {
    if (wait_ == RoundWait::Bots) {
      if (paced) {
        if (!stepAllowed_) return;
        // The permission is used up by one step, so each Continue moves a paced round by one bot
        // action.
        stepAllowed_ = false;
      }
      RunBotStep();
    } else if (autoPlay_ && wait_ == RoundWait::OwnPlay) {
      const Bytes& hand = HandOf(own_);
      // Auto play discards the playable card nearest the end of the hand, where draws are added.
      // It does this even when a win or a declaration is on offer.
      auto playable = std::find_if(hand.rbegin(), hand.rend(), [&](uint8_t c) { return rules_.Playable(c); });
      DoPlay(own_, playable != hand.rend() ? *playable : hand.back());
    } else if (autoPlay_ && (wait_ == RoundWait::OwnOffer || wait_ == RoundWait::OwnClaim ||
                             wait_ == RoundWait::OwnOpening)) {
      // Declines each offer. Decide moves wait_ on, and the loop then carries on from there.
      Decide(0, 0, kNoValue, 0, nullptr);
    } else {
      return;
    }
  }
}

// ---- The snapshot.

std::optional<std::pair<int32_t, Bytes>> TableRound::Snapshot() const {
  // There is nothing to rebuild before the deal, after the end, or without an own seat to view it.
  if (Finished() || own_ == kNoSeat || deck_.empty()) return std::nullopt;
  const Seat& own = SeatAt(own_);
  TableSnapshot state;
  state.round = roundValue_;
  state.banker = banker_;
  state.ownHand = own.cards.hand;
  state.wallCount = static_cast<uint8_t>(std::min<size_t>(WallCount(), 255));
  // The wild cards' values travel too, each slot the value of the declared group a wild card
  // stands in, so a table rebuilt from the snapshot knows which wild cards are no longer free.
  size_t wildSlot = 0;
  for (const DeclaredGroup& d : own.cards.declared) {
    (d.kind == kGatherFive ? state.valueListA : state.valueListB).push_back(d.value);
    // A group of value 7 with two wild cards fills two slots with 7. Slots are filled across the
    // groups in order until the list is full.
    for (uint8_t k = 0; k < d.wilds && wildSlot < state.choiceValues.size(); ++k) state.choiceValues[wildSlot++] = d.value;
  }
  state.autoPlay.assign(rules_.Chairs(), false);
  if (own_ < state.autoPlay.size()) state.autoPlay[own_] = autoPlay_;
  const bool ownDecides = wait_ != RoundWait::Bots && offerFlags_ != 0;
  if ((offerFlags_ & kClaim) != 0) {
    // A claim on a played card is judged with that card added by the rules; otherwise the card is
    // already in the hand, and an offerCard_ of 0 makes SelfWin use the last one received.
    const std::optional<WinSplit> split = wait_ == RoundWait::OwnClaim ? rules_.Win(own.cards, offerCard_)
                                                                       : SelfWin(own_, offerCard_);
    if (split) state.hand = HandStateOf(*split);
  }
  if (opening_) {
    state.actingSeat = openingQueue_.empty() ? banker_ : openingQueue_.front();
    state.actionFlags = ownDecides ? offerFlags_ : 0;
    return std::pair{101, BuildSnapshotOpening(family_, state)};
  }
  const bool ownActs = wait_ == RoundWait::OwnPlay || wait_ == RoundWait::OwnOffer || wait_ == RoundWait::OwnClaim;
  // An offer on another seat's card makes the own seat the acting one, although turn_ still names
  // the seat whose turn it is.
  state.actingSeat = ownActs ? own_ : turn_;
  state.actionFlags = ownDecides ? offerFlags_ : 0;
  state.pendingCard = ownDecides ? offerCard_ : 0;
  state.currentSeat = currentCard_ != 0 ? currentSeat_ : kNoSeat;
  state.currentCard = currentCard_;
  state.discards.resize(rules_.Chairs());
  state.melds.resize(rules_.Chairs());
  state.finished.assign(rules_.Chairs(), false);
  for (const Seat& s : seats_) {
    if (s.chair >= state.discards.size()) continue;
    state.discards[s.chair] = s.discards;
    for (const ExposedMeld& m : s.cards.melds) state.melds[s.chair].push_back({m.kind, m.card, FlaggedCount(m.cards)});
    state.finished[s.chair] = s.out;
  }
  return std::pair{102, BuildSnapshotPlay(family_, state)};
}

// ---- A scripted claim.

bool ScriptFirstPlay(RoundScript& script, uint16_t gameKind, uint16_t ownChair, const Bytes& ownHand,
                            uint8_t card) {
  // Builds hands in which the banker's best first play is the given card, so the own hand can
  // answer it. The script is written only on success; a false return leaves it as it was.
  const TableRules rules(gameKind);
  const size_t n = rules.Players();
  if (ownChair >= n) return false;
  // The chair just before the own one, wrapping round: own chair 0 of 4 gives banker 3. The own
  // seat is then the first asked about the played card.
  const auto banker = static_cast<uint16_t>((ownChair + n - 1) % n);
  Bytes pool = rules.Deck();
  for (uint8_t code : ownHand) {
    // Own hand and played card must both come from one deck, so asking for more copies than it has
    // fails.
    if (!TakeCard(pool, code)) return false;
  }
  if (!TakeCard(pool, card)) return false;
  const int spare = rules.ValueIndex(card);
  const size_t triples = rules.GroupsToWin() - 1, pairs = 2;
  // The banker's hand is built as triples, two pairs and the spare card, and must match the deal
  // size exactly. Were GroupsToWin 5, that would be 3*4 + 2*2 + 1 = 17 cards; family B uses no
  // triples, giving 5.
  if (rules.DealtCards(true) != 3 * (rules.Family() == TableFamily::B ? 0 : triples) + 2 * pairs + 1) return false;
  // Values far from the spare card first, tried from each starting point in turn, until the spare
  // card is the one the hand can best do without.
  for (size_t startAt = 0; startAt < kCardValues; ++startAt) {
    Bytes left = pool;
    Bytes hand{card};
    size_t needTriples = rules.Family() == TableFamily::B ? 0 : triples, needPairs = pairs;
    for (size_t step = 0; step < kCardValues && (needTriples > 0 || needPairs > 0); ++step) {
      // Counts down from the highest value, shifted by startAt, and wraps. The second kCardValues
      // keeps the unsigned sum from dropping below 0: at the largest startAt and step it is still
      // 1.
      const int v = static_cast<int>((kCardValues - 1 + kCardValues - startAt - step) % kCardValues);
      if (v == spare) continue;
      const size_t held = static_cast<size_t>(
          std::count_if(left.begin(), left.end(), [&](uint8_t c) { return rules.ValueIndex(c) == v; }));
      // Triples are filled before pairs. A value with three or more copies serves as a pair once
      // the triples are complete.
      const size_t want = needTriples > 0 && held >= 3 ? 3 : needPairs > 0 && held >= 2 ? 2 : 0;
      if (want == 0) continue;
      for (size_t k = 0; k < want; ++k) {
        auto it = std::find_if(left.begin(), left.end(), [&](uint8_t c) { return rules.ValueIndex(c) == v; });
        hand.push_back(*it);
        left.erase(it);
      }
      (want == 3 ? needTriples : needPairs) -= 1;
    }
    if (needTriples > 0 || needPairs > 0) continue;
    SeatCards banked;
    banked.hand = hand;
    // A banker that wins at once or has something to declare would not open by playing a card, so
    // this starting point is given up.
    if (rules.Win(banked, 0) || rules.GatherFlags(banked) != 0) continue;
    Bytes without = hand;
    TakeCard(without, card);
    const HandShape keep = rules.Shape(without);
    bool alone = true;
    for (uint8_t other : hand) {
      if (other == card) continue;
      Bytes rest = hand;
      TakeCard(rest, other);
      // Giving up another card must leave a strictly lower shape than giving up the spare one. A
      // tie is not enough, as the bot might then choose the other card.
      alone = alone && rules.Shape(rest) < keep;
    }
    if (!alone) continue;
    // The other chairs from the seed's order, passing over each card that would give them a group
    // to declare (an opening would come before the banker's play) or a second card of the played
    // one's value (a meld of it would take the play); a hand that wins on it is dealt anew.
    std::map<uint16_t, Bytes> hands = {{ownChair, ownHand}, {banker, hand}};
    Bytes order;
    for (uint8_t code : ShuffledDeck(gameKind, script.seed)) {
      // left no longer holds the own hand, the played card or the banker's cards, so these are
      // passed over and the rest keep the order of the seed's shuffle.
      if (TakeCard(left, code)) order.push_back(code);
    }
    bool dealt = true;
    for (uint16_t chair = 0; chair < n && dealt; ++chair) {
      if (hands.count(chair) != 0) continue;
      SeatCards other;
      for (auto it = order.begin(); it != order.end() && other.hand.size() < rules.DealtCards(false);) {
        const bool second = rules.ValueIndex(*it) == spare &&
                            std::any_of(other.hand.begin(), other.hand.end(),
                                        [&](uint8_t c) { return rules.ValueIndex(c) == spare; });
        // The card is added on trial and taken back if it fails. A rejected card stays in order
        // and is open to the later chairs.
        other.hand.push_back(*it);
        if (second || rules.GatherFlags(other) != 0) {
          other.hand.pop_back();
          ++it;
        } else {
          it = order.erase(it);
        }
      }
      // Fails if the cards run out before the hand is full, or if this seat could win on the
      // played card and take it before the own seat gets its say.
      dealt = other.hand.size() == rules.DealtCards(false) && !rules.Win(other, card);
      hands[chair] = other.hand;
    }
    if (!dealt) continue;
    script.deck.hands = hands;
    // With no listed wall, Deal makes the wall from what the hands leave of the seed's shuffle.
    script.deck.wall.clear();
    script.bankerChair = banker;
    return true;
  }
  return false;
}

}  // namespace olvex::gameserver
