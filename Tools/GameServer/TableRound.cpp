#include "Tools/GameServer/TableRound.h"

#include <algorithm>
#include <utility>

namespace olvex::gameserver {

namespace {

constexpr uint8_t kWildCard = 0x31;
constexpr uint8_t kClaimFlag = 0x80;
constexpr int64_t kStake = 100;

uint8_t CodeOfIndex(int index) {
  return static_cast<uint8_t>(index <= 9 ? index + 1 : (index - 9) | 0x20);
}

// splitmix64: small, and the same sequence on every platform (the standard distributions are not).
uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint8_t LowestBit(uint8_t flags) { return static_cast<uint8_t>(flags & -flags); }

}  // namespace

Bytes DeckOf(uint16_t gameKind) {
  Bytes deck;
  for (int index = 0; index < 22; ++index) deck.insert(deck.end(), 5, CodeOfIndex(index));
  if (gameKind == 301) deck.insert(deck.end(), 2, kWildCard);
  return deck;
}

Bytes ShuffledDeck(uint16_t gameKind, uint64_t seed) {
  Bytes deck = DeckOf(gameKind);
  uint64_t state = seed;
  for (size_t i = deck.size() - 1; i > 0; --i) std::swap(deck[i], deck[NextRandom(state) % (i + 1)]);
  return deck;
}

int CardValueIndex(uint16_t gameKind, uint8_t code) {
  if (code == 0) return -1;
  if (gameKind == 301 && code == kWildCard) return 22;
  return (code & 0xE0) == 0 ? (code & 0x0F) - 1 : (code & 0x0F) + 9;
}

size_t PlayersOf(uint16_t gameKind) { return FamilyFor(gameKind) == TableFamily::B ? 4 : 3; }
size_t ChairsOf(uint16_t gameKind) { return FamilyFor(gameKind) == TableFamily::B ? 8 : 3; }

TableRound::TableRound(uint16_t gameKind, std::vector<uint16_t> chairs, uint16_t ownChair, int64_t roundValue,
                       const RoundScript& script)
    : kind_(gameKind),
      family_(FamilyFor(gameKind)),
      chairs_(std::move(chairs)),
      own_(ownChair),
      roundValue_(roundValue),
      script_(script) {
  std::sort(chairs_.begin(), chairs_.end());
  chairs_.erase(std::unique(chairs_.begin(), chairs_.end()), chairs_.end());
  if (own_ != kNoSeat && std::find(chairs_.begin(), chairs_.end(), own_) == chairs_.end()) {
    chairs_.insert(std::upper_bound(chairs_.begin(), chairs_.end(), own_), own_);
  }
  hands_.resize(chairs_.size());
  discards_.resize(chairs_.size());
  melds_.resize(chairs_.size());
}

size_t TableRound::IndexOf(uint16_t chair) const {
  return static_cast<size_t>(std::find(chairs_.begin(), chairs_.end(), chair) - chairs_.begin());
}

uint16_t TableRound::After(uint16_t chair) const { return chairs_[(IndexOf(chair) + 1) % chairs_.size()]; }

const Bytes& TableRound::HandOf(uint16_t chair) const {
  static const Bytes kNone;
  const size_t at = IndexOf(chair);
  return at < hands_.size() ? hands_[at] : kNone;
}

size_t TableRound::CountValue(uint16_t chair, int value) const {
  const Bytes& hand = HandOf(chair);
  return static_cast<size_t>(
      std::count_if(hand.begin(), hand.end(), [&](uint8_t c) { return CardValueIndex(kind_, c) == value; }));
}

uint8_t TableRound::GroupFlags(uint16_t chair, uint8_t* card) const {
  uint8_t flags = 0;
  for (uint8_t code : HandOf(chair)) {
    const size_t n = CountValue(chair, CardValueIndex(kind_, code));
    const uint8_t bit = n >= 5 ? 0x20 : n == 4 ? 0x10 : 0;
    if (bit != 0 && flags == 0 && card != nullptr) *card = code;
    flags |= bit;
  }
  return flags;
}

uint8_t TableRound::MeldOffer(uint8_t played) const {
  if (!script_.offers || own_ == kNoSeat) return 0;
  // A meld of three, four or five takes two, three or four hand cards; one must stay for the play
  // that follows it.
  const size_t n = CountValue(own_, CardValueIndex(kind_, played));
  const size_t hand = HandOf(own_).size();
  uint8_t flags = 0;
  for (size_t taken = 2; taken <= 4 && taken <= n && taken < hand; ++taken) {
    flags |= static_cast<uint8_t>(1u << (taken - 2));
  }
  return flags;
}

void TableRound::Send(uint16_t sub, Bytes payload) { out_.push_back(OutFrame{400, sub, std::move(payload)}); }

Bytes TableRound::Counters() const {
  std::vector<uint8_t> counts(ChairsOf(kind_), 0);
  for (size_t i = 0; i < chairs_.size(); ++i) {
    if (chairs_[i] < counts.size()) counts[chairs_[i]] = static_cast<uint8_t>(std::min<size_t>(hands_[i].size(), 255));
  }
  return BuildSeatCounters(family_, counts);
}

void TableRound::SendCounters() { Send(160, Counters()); }

std::vector<OutFrame> TableRound::TakeOut() { return std::exchange(out_, {}); }

std::vector<OutFrame> TableRound::Start() {
  deck_ = ShuffledDeck(kind_, script_.seed);
  banker_ = chairs_.front();
  if (script_.bankerChair >= 0 && IndexOf(static_cast<uint16_t>(script_.bankerChair)) < chairs_.size()) {
    banker_ = static_cast<uint16_t>(script_.bankerChair);
  }
  std::vector<uint16_t> order;
  for (uint16_t c = banker_; order.size() < chairs_.size(); c = After(c)) order.push_back(c);
  const size_t handSize = family_ == TableFamily::B ? 4 : 25;
  size_t at = 0;
  for (size_t round = 0; round < handSize; ++round) {
    for (uint16_t c : order) hands_[IndexOf(c)].push_back(deck_[at++]);
  }
  hands_[IndexOf(banker_)].push_back(deck_[at++]);
  wall_.assign(deck_.begin() + static_cast<std::ptrdiff_t>(at), deck_.end());
  wallAt_ = 0;

  const Bytes ownHand = own_ == kNoSeat ? Bytes{} : HandOf(own_);
  if (!script_.opening) {
    Send(99, BuildGameStart99(family_, roundValue_, banker_, 0, banker_, ownHand));
    SendCounters();
    BeginTurn(banker_);
  } else {
    opening_ = true;
    for (uint16_t c : order) {
      if (GroupFlags(c, nullptr) != 0) openingQueue_.push_back(c);
    }
    const uint16_t first = openingQueue_.empty() ? banker_ : openingQueue_.front();
    const uint8_t flags = GroupFlags(first, nullptr);
    Send(98, BuildGameStart98(family_, roundValue_, first, flags, banker_, ownHand));
    SendCounters();
    if (openingQueue_.empty()) {
      OpeningPass(kNoSeat, 0, 0);
    } else {
      AwaitOpening();
    }
  }
  Run();
  return TakeOut();
}

void TableRound::AwaitOpening() {
  const uint16_t next = openingQueue_.front();
  if (IsOwn(next)) {
    offerFlags_ = GroupFlags(next, nullptr);
    wait_ = RoundWait::OwnOpening;
  } else {
    wait_ = RoundWait::Bots;
  }
}

void TableRound::OpeningPass(uint16_t actingSeat, uint8_t flags, uint8_t card) {
  if (!openingQueue_.empty()) {
    const uint16_t next = openingQueue_.front();
    Send(124, BuildTurnPass(family_, actingSeat, flags, card, next, GroupFlags(next, nullptr), false));
    AwaitOpening();
    return;
  }
  Send(124, BuildTurnPass(family_, actingSeat, flags, card, banker_, 0, true));
  opening_ = false;
  BeginTurn(banker_);
}

void TableRound::BeginTurn(uint16_t chair) {
  turn_ = chair;
  wait_ = IsOwn(chair) ? RoundWait::OwnPlay : RoundWait::Bots;
}

void TableRound::Run() {
  const bool paced = script_.botPauseMs > 0 && own_ != kNoSeat;
  for (;;) {
    if (wait_ == RoundWait::Bots && paced) {
      if (!stepAllowed_) return;
      stepAllowed_ = false;
    }
    if (wait_ == RoundWait::Bots && opening_) {
      const uint16_t bot = openingQueue_.front();
      openingQueue_.erase(openingQueue_.begin());
      uint8_t card = 0;
      const uint8_t flags = GroupFlags(bot, &card);
      OpeningPass(bot, flags, card);
    } else if (wait_ == RoundWait::Bots) {
      DoPlay(turn_, HandOf(turn_).back());
    } else if (autoPlay_ && wait_ == RoundWait::OwnPlay) {
      const Bytes& hand = HandOf(own_);
      auto playable = std::find_if(hand.rbegin(), hand.rend(), [&](uint8_t c) { return c != kWildCard; });
      DoPlay(own_, playable != hand.rend() ? *playable : hand.back());
    } else if (autoPlay_ && (wait_ == RoundWait::OwnOffer || wait_ == RoundWait::OwnClaim ||
                             wait_ == RoundWait::OwnOpening)) {
      std::string ignored;
      Decide(0, 0, &ignored);
    } else {
      return;
    }
  }
}

void TableRound::DoPlay(uint16_t chair, uint8_t card) {
  Bytes& hand = hands_[IndexOf(chair)];
  hand.erase(std::find(hand.begin(), hand.end(), card));
  ++plays_;
  if (currentCard_ != 0) discards_[IndexOf(currentSeat_)].push_back(currentCard_);
  currentSeat_ = chair;
  currentCard_ = card;
  Send(101, BuildCardPlayed(chair, card));
  const uint8_t offer = IsOwn(chair) ? 0 : MeldOffer(card);
  if (offer != 0) {
    Offer(offer, card, chair, RoundWait::OwnOffer);
    return;
  }
  PassFrom(chair, card, false);
}

void TableRound::Offer(uint8_t flags, uint8_t card, uint16_t from, RoundWait wait) {
  offerFlags_ = flags;
  offerCard_ = card;
  offerFrom_ = from;
  Send(103, BuildOperationResult(family_, own_, flags, card));
  wait_ = wait;
}

void TableRound::PassFrom(uint16_t chair, uint8_t card, bool claimChecked) {
  const uint16_t next = After(chair);
  if (!claimChecked && !claimed_ && script_.claimAfterPlays >= 0 &&
      plays_ >= static_cast<uint32_t>(script_.claimAfterPlays)) {
    claimed_ = true;
    if (IsOwn(next)) {
      Offer(kClaimFlag, card, chair, RoundWait::OwnClaim);
    } else {
      End(next, chair, card);
    }
    return;
  }
  if (wallAt_ >= wall_.size()) {
    End(kNoSeat, kNoSeat, 0);
    return;
  }
  Send(124, BuildTurnPass(family_, chair, 0, 0, next, 0, true));
  const uint8_t drawn = wall_[wallAt_++];
  hands_[IndexOf(next)].push_back(drawn);
  if (IsOwn(next)) {
    Send(102, BuildOperationOffer(family_, 1, drawn, 0, next, false, 0));
  } else {
    Send(112, BuildPlainDraw(next, 1, 0, 0));
  }
  BeginTurn(next);
}

void TableRound::End(uint16_t winner, uint16_t source, uint8_t card) {
  GameResult result;
  result.winnerSeat = winner;
  result.sourceSeat = source;
  result.card = card;
  result.seatScores.assign(ChairsOf(kind_), 0);
  result.seatHands.assign(ChairsOf(kind_), Bytes{});
  for (size_t i = 0; i < chairs_.size(); ++i) {
    if (chairs_[i] >= result.seatScores.size()) continue;
    result.seatHands[chairs_[i]] = hands_[i];
    if (winner != kNoSeat) {
      result.seatScores[chairs_[i]] =
          chairs_[i] == winner ? kStake * static_cast<int64_t>(chairs_.size() - 1) : -kStake;
    }
  }
  const Bytes record = BuildGameResult(family_, result);
  if (family_ == TableFamily::B) {
    if (winner != kNoSeat) Send(110, record);
    Send(105, BuildSeatScores(result.seatScores));
  }
  Send(106, record);
  winner_ = winner;
  offerFlags_ = 0;
  wait_ = RoundWait::Finished;
}

std::vector<OutFrame> TableRound::Play(uint8_t card, std::string* refusal) {
  if (wait_ != RoundWait::OwnPlay) {
    *refusal = "a card played while it is not the own seat's turn";
    return {};
  }
  const Bytes& hand = HandOf(own_);
  if (std::find(hand.begin(), hand.end(), card) == hand.end()) {
    *refusal = "card " + std::to_string(card) + " played, which the own hand does not hold";
    return {};
  }
  DoPlay(own_, card);
  Run();
  return TakeOut();
}

std::vector<OutFrame> TableRound::Answer(uint8_t kind, uint8_t card, std::string* refusal) {
  if (!Decide(kind, card, refusal)) return {};
  Run();
  return TakeOut();
}

bool TableRound::Decide(uint8_t kind, uint8_t card, std::string* refusal) {
  const uint8_t offered = offerFlags_;
  if (wait_ != RoundWait::OwnOpening && wait_ != RoundWait::OwnOffer && wait_ != RoundWait::OwnClaim) return false;
  if (kind != 0 && (kind & offered) == 0) {
    *refusal = "answer " + std::to_string(kind) + " to an offer of " + std::to_string(offered);
    return false;
  }
  offerFlags_ = 0;
  if (wait_ == RoundWait::OwnOpening) {
    openingQueue_.erase(openingQueue_.begin());
    uint8_t groupCard = 0;
    GroupFlags(own_, &groupCard);
    const uint8_t gathered = static_cast<uint8_t>(kind & offered);
    const uint8_t shown = gathered == 0 ? 0 : card != 0 ? card : groupCard;
    const auto value = static_cast<uint8_t>(CardValueIndex(kind_, shown));
    if ((gathered & 0x10) != 0) ownFours_.push_back(value);
    if ((gathered & 0x20) != 0) ownFives_.push_back(value);
    OpeningPass(own_, gathered, shown);
    return true;
  }
  if (wait_ == RoundWait::OwnClaim) {
    if (kind != 0) {
      End(own_, offerFrom_, offerCard_);
    } else {
      PassFrom(offerFrom_, offerCard_, true);
    }
    return true;
  }
  if (kind == 0) {
    PassFrom(offerFrom_, offerCard_, false);
    return true;
  }
  // A meld of three, four or five: the played card and two, three or four of the hand.
  const uint8_t bit = LowestBit(static_cast<uint8_t>(kind & offered));
  const int value = CardValueIndex(kind_, offerCard_);
  Bytes& hand = hands_[IndexOf(own_)];
  for (size_t n = bit == 0x01 ? 2 : bit == 0x02 ? 3 : 4; n > 0; --n) {
    hand.erase(std::find_if(hand.begin(), hand.end(), [&](uint8_t c) { return CardValueIndex(kind_, c) == value; }));
  }
  melds_[IndexOf(own_)].push_back(MeldEntry{bit, offerCard_, 0});
  currentCard_ = 0;  // the meld took it
  currentSeat_ = kNoSeat;
  Send(104, BuildClaim(family_, own_, offerFrom_, bit, offerCard_, 0));
  SendCounters();
  BeginTurn(own_);
  return true;
}

std::vector<OutFrame> TableRound::Continue() {
  if (wait_ != RoundWait::Bots) return {};
  stepAllowed_ = true;
  Run();
  return TakeOut();
}

std::vector<OutFrame> TableRound::AutoPlay(bool on) {
  if (Finished()) return {};
  autoPlay_ = on;
  Send(130, BuildAutoPlayMark(on ? own_ : kNoSeat, on));
  Run();
  return TakeOut();
}

std::optional<std::pair<int32_t, Bytes>> TableRound::Snapshot() const {
  if (Finished() || own_ == kNoSeat || deck_.empty()) return std::nullopt;
  TableSnapshot state;
  state.round = roundValue_;
  state.banker = banker_;
  state.ownHand = HandOf(own_);
  state.wallCount = static_cast<uint8_t>(std::min<size_t>(WallCount(), 255));
  state.valueListB = ownFours_;
  state.valueListA = ownFives_;
  state.autoPlay.assign(ChairsOf(kind_), false);
  if (own_ < state.autoPlay.size()) state.autoPlay[own_] = autoPlay_;
  const bool ownDecides = wait_ == RoundWait::OwnOpening || wait_ == RoundWait::OwnOffer || wait_ == RoundWait::OwnClaim;
  if (opening_) {
    state.actingSeat = openingQueue_.empty() ? banker_ : openingQueue_.front();
    state.actionFlags = ownDecides ? offerFlags_ : 0;
    return std::pair{101, BuildSnapshotOpening(family_, state)};
  }
  state.actingSeat = ownDecides ? own_ : turn_;
  state.actionFlags = wait_ == RoundWait::OwnClaim ? kClaimFlag : ownDecides ? offerFlags_ : 0;
  state.pendingCard = ownDecides ? offerCard_ : 0;
  state.currentSeat = currentCard_ != 0 ? currentSeat_ : kNoSeat;
  state.currentCard = currentCard_;
  state.discards.resize(ChairsOf(kind_));
  state.melds.resize(ChairsOf(kind_));
  for (size_t i = 0; i < chairs_.size(); ++i) {
    if (chairs_[i] >= state.discards.size()) continue;
    state.discards[chairs_[i]] = discards_[i];
    state.melds[chairs_[i]] = melds_[i];
  }
  return std::pair{102, BuildSnapshotPlay(family_, state)};
}

}  // namespace olvex::gameserver
