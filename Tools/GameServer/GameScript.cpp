/*
 * Plays the server's side of a card game service on top of LoopbackGameServer: Install registers a
 * responder for each command, and the responders answer from the users, rooms and prices in
 * config_ and change them as a player acts. An account logon puts a session text for the user into
 * sessions_, which later plaza requests are checked against; a room logon opens an entry in rooms_
 * for its connection, which seating, chat, standing up and leaving require. Requests out of that
 * order are reported as violations. This state is guarded by mutex_, which the responders take and
 * the private helpers expect to be held already.
 */
#include "Tools/GameServer/GameScript.h"

#include <algorithm>

namespace olvex::gameserver {

namespace {

std::string Id(const ReceivedFrame& f) {
  return "connection " + std::to_string(f.connection) + " " + std::to_string(f.main) + "/" + std::to_string(f.sub);
}

SignInState SignInStateOf(const ScriptUser& u, const SignInCycle& cycle) {
  SignInState state;
  state.signedToday = u.signedToday;
  state.days = u.signedDays;
  std::copy(std::begin(cycle.kinds), std::end(cycle.kinds), state.kinds);
  std::copy(std::begin(cycle.itemFlags), std::end(cycle.itemFlags), state.itemFlags);
  std::copy(std::begin(cycle.counts), std::end(cycle.counts), state.counts);
  return state;
}

}  // namespace

// Chairs count from 0 but names from 1, so chair 0 gets the name ending in 1.
std::string BotName(uint16_t chair) { return "机器人" + std::to_string(chair + 1); }

ScriptConfig DefaultScriptConfig() {
  ScriptConfig c;
  ScriptUser u;
  u.account = "player";
  u.userId = 1000;
  u.nickname = "玩家";
  u.score = 100000;
  u.bankScore = 5000;
  u.balance = 600;
  u.faceId = 1;
  u.gender = 1;
  // A repeating byte pattern rather than a real picture: byte 37 is 259 cut to 8 bits, which is 3.
  // Neighbouring bytes differ, and the pattern repeats after 256 bytes.
  for (size_t i = 0; i < 2500; ++i) u.avatar.push_back(static_cast<uint8_t>(i * 7));
  c.users.push_back(u);
  const uint16_t kinds[] = {10, 301, 333, 3001};
  uint16_t serverId = 1;
  for (uint16_t kind : kinds) {
    // The kind sits in the low half of the version: kind 10 gives 0x0007000A and kind 301 gives
    // 0x0007012D. OptionsFor and Install hand the same number to the room logon check.
    c.kinds.push_back({kind, 0x00070000u + kind, "游戏" + std::to_string(kind)});
    // Opponent ids are 2000 plus the kind (2010, 2301, 2333, 5001), so they stay clear of the
    // player's id 1000 and of each other.
    c.rooms.push_back(RoomWithOneOther(kind, serverId++, "房间" + std::to_string(kind), 2000u + kind,
                                       "对手" + std::to_string(kind)));
  }
  return c;
}

ScriptRoom RoomWithOneOther(uint16_t kind, uint16_t serverId, const std::string& name, uint32_t otherId,
                            const std::string& otherName) {
  ScriptRoom room;
  room.kindId = kind;
  room.serverId = serverId;
  room.name = name;
  room.minScore = 1000;
  RoomUser other;
  other.userId = otherId;
  other.name = otherName;
  // The other user takes table 0, chair 1. A first seat request that leaves both table and chair
  // open therefore lands on chair 0 of the same table, opposite this user.
  other.table = 0;
  other.chair = 1;
  other.status = 3;
  other.score = 20000;
  room.others.push_back(other);
  return room;
}

std::vector<MailItem> SampleMails() {
  return {{101, 1, 0, "Welcome|From the card rooms|Your first tables are waiting.|team"},
          {102, 1, 1, "Old news|Already read|You read this one."},
          {103, 2, 0, "Bonus|A gift for you|5000 coins are in your bank."}};
}

ServerOptions OptionsFor(const ScriptConfig& config, const ServerClock* clock) {
  ServerOptions o;
  o.clock = clock;
  // Starts from an empty list so that entry i of the options describes room i of the script.
  o.rooms.clear();
  for (const ScriptRoom& room : config.rooms) {
    ClientContext context;
    context.gameKind = room.kindId;
    // A room whose kind is not listed keeps an empty kindVersion, and its logons are then not
    // checked for a version.
    for (const ScriptKind& k : config.kinds) {
      if (k.kindId == room.kindId) context.kindVersion = k.version;
    }
    o.rooms.push_back(context);
  }
  // A script without rooms still yields one entry, with game kind 0 for not known.
  if (o.rooms.empty()) o.rooms.push_back({});
  return o;
}

GameScript::GameScript(LoopbackGameServer& server, ScriptConfig config)
    : server_(server), config_(std::move(config)) {}

// The ticker shares ownership of tick_ and may fire after the script is gone. Clearing the pointer
// under the same mutex the ticker holds while it calls OnTick makes later ticks do nothing.
GameScript::~GameScript() {
  std::lock_guard lock(tick_->mutex);  // waits for a tick that runs now
  tick_->script = nullptr;
}

// Call once the server has its room ports. They are stored before any responder is registered,
// because the server list and the room logon both look rooms up through roomPorts_.
void GameScript::Install() {
  std::vector<uint16_t> ports;
  for (size_t i = 0; i < server_.RoomCount(); ++i) ports.push_back(server_.RoomPort(i));
  {
    std::lock_guard lock(mutex_);
    roomPorts_ = ports;
  }
  // Ports and rooms are paired by index, up to the shorter of the two lists. The context is set
  // again here because the server may have been built with options other than this script's.
  for (size_t i = 0; i < ports.size() && i < config_.rooms.size(); ++i) {
    ClientContext context;
    context.gameKind = config_.rooms[i].kindId;
    for (const ScriptKind& k : config_.kinds) {
      if (k.kindId == context.gameKind) context.kindVersion = k.version;
    }
    server_.SetRoomContext(ports[i], context);
  }
  // Turns a member function into a responder. The result keeps a plain this pointer, so the script
  // has to outlive the delivery of frames to it.
  auto bind = [this](void (GameScript::*fn)(Reply&, const ReceivedFrame&)) {
    return [this, fn](Reply& r, const ReceivedFrame& f) { (this->*fn)(r, f); };
  };
  LoopbackGameServer& s = server_;
  // When switched off, no heartbeat responder is registered here, so the script leaves those
  // requests unanswered.
  if (config_.answerHeartbeat) {
    for (Role role : {Role::Plaza, Role::Room}) {
      s.SetResponder(role, 201, 200, [](Reply& r, const ReceivedFrame&) { r.Send(201, 200); });
    }
  }
  s.SetResponder(Role::Plaza, 101, 101, bind(&GameScript::OnAccountLogon));
  s.SetResponder(Role::Plaza, 102, 123, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    const uint32_t userId = ByteReader(f.payload).U32(0);
    if (sessions_.count(userId) == 0) {
      server_.ReportViolation(Id(f) + ": server list request for user " + std::to_string(userId) +
                              ", who never logged in");
      return;
    }
    // Only the rooms and the end mark are sent; the type, kind and group lists belong to the
    // logon.
    SendLists(r, false);
  });
  s.SetResponder(Role::Plaza, 130, 3, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    if (UserById(ByteReader(f.payload).U32(0)) == nullptr) {
      server_.ReportViolation(Id(f) + ": prop box query for an unknown user");
      return;
    }
    const ScriptUser* u = UserById(ByteReader(f.payload).U32(0));
    r.Send(130, 3, BuildPropBox(std::vector<std::pair<uint16_t, uint8_t>>(u->props.begin(), u->props.end())));
  });
  s.SetResponder(Role::Room, 402, 3, bind(&GameScript::OnPropertyAction));
  s.SetResponder(Role::Plaza, 130, 2, bind(&GameScript::OnPlazaPurchase));
  s.SetResponder(Role::Plaza, 110, 140, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    uint32_t userId = 0;
    // After CheckAccess succeeds UserById cannot return null for this id while the lock is held,
    // so the pointer below is used without a test.
    if (!CheckAccess(f, userId)) return;
    const ScriptUser* u = UserById(userId);
    r.Send(110, 141, BuildUserScore(u->score, u->bankScore, u->balance, 0, 0));
  });
  s.SetResponder(Role::Plaza, 120, 3, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    uint32_t userId = 0;
    if (!CheckAccess(f, userId)) return;
    r.Send(120, 4, BuildLowProInfo(0, config_.reliefAmount, 0));
  });
  s.SetResponder(Role::Plaza, 120, 1, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    uint32_t userId = 0;
    if (!CheckAccess(f, userId)) return;
    for (ScriptUser& u : config_.users) {
      if (u.userId == userId) u.score += config_.reliefAmount;
    }
    r.Send(120, 2, BuildLowProReturn(0, config_.reliefAmount, 0, "领取成功"));  // 0: granted
  });
  s.SetResponder(Role::Plaza, 110, 450, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    uint32_t userId = 0;
    // The record is the operation in byte 0, the amount in bytes 1 to 8, the user id at 9 and the
    // access text at 17, whose 33 bytes end the 50-byte payload.
    if (!CheckAccess(f, userId, 9, 17)) return;
    ByteReader in(f.payload);
    const uint8_t operation = in.U8(0);
    const int64_t amount = in.I64(1);
    for (ScriptUser& u : config_.users) {
      if (u.userId != userId) continue;
      // Operation 1 deposits, anything else withdraws; an amount the source lacks is refused.
      int64_t& from = operation == 1 ? u.score : u.bankScore;
      // The two references let one piece of code serve both directions. With a score of 100000 and
      // 5000 in the bank, a deposit of 2000 leaves 98000 and 7000, while a withdrawal of 6000 is
      // refused.
      int64_t& to = operation == 1 ? u.bankScore : u.score;
      // Zero and negative amounts are refused as well; a negative one would otherwise move money
      // the opposite way and pass the balance test. Both totals go back unchanged with the
      // refusal.
      if (amount <= 0 || amount > from) {
        r.Send(110, 460, BuildBankResult(1, u.score, u.bankScore, "余额不足"));
        return;
      }
      from -= amount;
      to += amount;
      r.Send(110, 460, BuildBankResult(0, u.score, u.bankScore, ""));
    }
  });
  s.SetResponder(Role::Plaza, 101, 115, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    const ScriptUser* user = LoggedInUser(f, 4);
    if (user == nullptr) return;
    ByteReader in(f.payload);
    const int32_t mailId = in.I32(0);
    const int32_t operation = in.I32(12);
    for (ScriptUser& u : config_.users) {
      if (u.userId != user->userId) continue;
      // Only operation 1 changes anything, by marking the mail as read. The answer echoes the mail
      // id and the operation in every case, even when no mail has that id.
      for (MailItem& mail : u.mails) {
        if (mail.id == mailId && operation == 1) mail.read = 1;
      }
    }
    r.Send(101, 115, BuildMailResult(mailId, operation));
  });
  s.SetResponder(Role::Plaza, 101, 126, bind(&GameScript::OnSignIn));
  s.SetResponder(Role::Plaza, 104, 140, bind(&GameScript::OnFacePiece));
  s.SetResponder(Role::Plaza, 101, 106, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    ByteReader in(f.payload);
    const std::string account = in.Text(4, 32);
    const std::string digest = in.Text(36, 33);
    // The digest is only compared here and the stored one stays as it is. An unknown account gets
    // the same result 1 as a wrong digest, and a user without a stored digest is accepted with
    // any.
    for (const ScriptUser& u : config_.users) {
      if (u.account == account) {
        r.Send(101, 113, BuildPasswordResult(u.digest.empty() || u.digest == digest ? 0 : 1));
        return;
      }
    }
    r.Send(101, 113, BuildPasswordResult(1));
  });
  s.SetResponder(Role::Plaza, 104, 145, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    const ScriptUser* u = LoggedInUser(f, 0);
    if (u == nullptr) return;
    ByteReader in(f.payload);
    const std::string digest = in.Text(4, 33);
    const bool ok = u->digest.empty() || u->digest == digest;
    // The record's last field is the name the player keeps (the new one after a rename): the world
    // keeps it, so the rooms and tables show it from then on.
    const std::string name = in.Text(173, 32);
    // The result sent back depends on the digest alone. An empty name, or one that does not
    // decode, leaves the nickname as it was and still answers success when the digest fits.
    if (ok && !name.empty() && !in.Failed()) {
      // LoggedInUser returns a const pointer, so the entry that may be changed is found again by
      // its address.
      for (ScriptUser& kept : config_.users) {
        if (&kept == u) kept.nickname = name;
      }
    }
    r.Send(104, 146, BuildPersonalDataResult(ok ? 0 : 1, ok ? "" : "密码错误"));
  });
  s.SetResponder(Role::Plaza, 104, 141, [this](Reply& r, const ReceivedFrame& f) {
    std::lock_guard lock(mutex_);
    const ScriptUser* u = UserById(ByteReader(f.payload).U32(0));
    if (u == nullptr || u->avatar.empty()) {
      server_.ReportViolation(Id(f) + ": no avatar for this user");
      return;
    }
    // The picture goes out as several frames of the same command, one per chunk and in order.
    for (Bytes& chunk : BuildFaceChunks(u->avatar)) r.Send(104, 141, std::move(chunk));
  });
  s.SetResponder(Role::Room, 201, 102, bind(&GameScript::OnRoomLogon));
  s.SetResponder(Role::Room, 202, 120, bind(&GameScript::OnChat));
  s.SetResponder(Role::Room, 401, 200, bind(&GameScript::OnChat));
  s.SetResponder(Role::Room, 202, 101, bind(&GameScript::OnSeatRequest));
  s.SetResponder(Role::Room, 401, 1, bind(&GameScript::OnFrameInfo));
  s.SetResponder(Role::Room, 202, 103, bind(&GameScript::OnStandUp));
  s.SetResponder(Role::Room, 202, 104, bind(&GameScript::OnLeaveTable));
  s.SetResponder(Role::Room, 401, 2, bind(&GameScript::OnReady));
  s.SetResponder(Role::Room, 400, 1, bind(&GameScript::OnCardPlay));
  s.SetResponder(Role::Room, 400, 2, bind(&GameScript::OnAnswer));
  s.SetResponder(Role::Room, 400, 3, bind(&GameScript::OnAnswer));
  s.SetResponder(Role::Room, 400, 4, bind(&GameScript::OnAutoPlay));
  s.SetResponder(Role::Room, 400, 10, bind(&GameScript::OnAcknowledge));
  // Set before the ticker is installed, so the first tick already finds the script. The ticker
  // captures the shared tick_ and not this, which is what lets the destructor detach it.
  tick_->script = this;
  s.SetTicker([target = tick_](int64_t now) {
    std::lock_guard lock(target->mutex);
    if (target->script != nullptr) target->script->OnTick(now);
  });
}

// Reads the user id at userAt and returns the user only after an account logon; otherwise it
// reports the violation and returns null. The caller must hold mutex_ and drop the pointer when it
// lets go, since Register may grow the vector and move its elements.
const ScriptUser* GameScript::LoggedInUser(const ReceivedFrame& f, size_t userAt) {
  const uint32_t userId = ByteReader(f.payload).U32(userAt);
  if (sessions_.count(userId) == 0 || UserById(userId) == nullptr) {
    server_.ReportViolation(Id(f) + ": request for user " + std::to_string(userId) + ", who never logged in");
    return nullptr;
  }
  return UserById(userId);
}

// Like the other Send functions here this pushes a frame without a request and passes on the
// server's result. Nothing in config_ changes: no prop is moved and no score is charged.
bool GameScript::SendGift(ConnectionId connection, uint32_t from, uint32_t to, uint16_t giftId, bool given) {
  return server_.Send(connection, 402, 1, BuildGiftNotify(given ? 1 : 0, from, to, giftId));
}

bool GameScript::SendBugle(ConnectionId connection, const std::string& sender, const std::string& text) {
  return server_.Send(connection, 402, 2, BuildBugle(sender, text));
}

bool GameScript::SendReliefOffer(ConnectionId connection, int64_t amount, int32_t seconds) {
  return server_.Send(connection, 120, 4, BuildLowProInfo(0, amount, seconds));
}

bool GameScript::SendRoomMessage(ConnectionId connection, uint16_t typeBits, const std::string& text) {
  return server_.Send(connection, 206, 160, BuildRoomMessage(typeBits, text));
}

// Only tells the client a score. The user's score in config_ stays what it was, so a later score
// query answers with the old value.
bool GameScript::SendScoreUpdate(ConnectionId connection, uint32_t userId, int64_t score) {
  return server_.Send(connection, 202, 112, BuildRoomStatus(0, userId, score));
}

bool GameScript::SendTableList(ConnectionId connection, uint16_t count, uint16_t used) {
  std::vector<TableSlot> slots;
  // Slots are built for the used tables only; the full count goes to BuildTableInfo beside them.
  for (uint16_t t = 0; t < used; ++t) slots.push_back({static_cast<uint8_t>(config_.chairsPerTable), 0, {}});
  return server_.Send(connection, 204, 140, BuildTableInfo(count, slots));
}

const ScriptUser* GameScript::UserById(uint32_t userId) const {
  for (const ScriptUser& u : config_.users) {
    if (u.userId == userId) return &u;
  }
  return nullptr;
}

// The index counts server ports and can lie beyond config_.rooms when the server has more rooms
// than the script. Callers compare it with the room list before use.
std::optional<size_t> GameScript::RoomIndexOf(uint16_t port) const {
  for (size_t i = 0; i < roomPorts_.size(); ++i) {
    if (roomPorts_[i] == port) return i;
  }
  return std::nullopt;
}

void GameScript::OnPropertyAction(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  uint32_t userId = 0;
  if (!CheckAccess(f, userId, 3, 7)) return;
  ByteReader in(f.payload);
  const uint16_t kind = in.U16(0);
  const uint8_t quantity = in.U8(2);
  const auto price = config_.propPrices.find(kind);
  ScriptUser* buyer = nullptr;
  for (ScriptUser& u : config_.users) {
    if (u.userId == userId) buyer = &u;
  }
  // An unlisted kind yields cost 0, which any score could pay. That is why the next line tests the
  // price entry again, and the quantity too. A price of 500 and a quantity of 3 cost 1500.
  const int64_t cost = price == config_.propPrices.end() ? 0 : price->second * quantity;
  const bool bought = buyer != nullptr && price != config_.propPrices.end() && quantity > 0 && buyer->score >= cost;
  if (bought) {
    buyer->score -= cost;
    AddProps(*buyer, kind, quantity);
  }
  r.Send(402, 4, Bytes{static_cast<uint8_t>(bought ? 1 : 0)});
}

void GameScript::AddProps(ScriptUser& user, uint16_t kind, uint8_t count) {
  if (kind < 1001 || kind > 1005) return;  // a membership card is no prop
  uint8_t& owned = user.props[kind];
  // The sum is formed as int and capped before it is narrowed: 250 owned plus 10 bought gives 255,
  // not the 4 that wrapping would leave.
  owned = uint8_t(std::min<int>(255, owned + count));  // the box counts in one byte
}

// Returns a copy, which the caller may keep after the lock is released while responders go on
// changing the original.
std::optional<ScriptUser> GameScript::AccountOf(uint32_t userId) const {
  std::lock_guard lock(mutex_);
  const ScriptUser* u = UserById(userId);
  return u == nullptr ? std::nullopt : std::optional<ScriptUser>(*u);
}

bool GameScript::Move(const std::string& account, int64_t scoreChange, int64_t balanceChange) {
  std::lock_guard lock(mutex_);
  for (ScriptUser& u : config_.users) {
    if (u.account != account) continue;
    // Both totals are tested before either is changed, so a refused move leaves the account
    // untouched. With a score of 100, a change of -150 fails even if the balance part would have
    // been fine. An unknown account also returns false.
    if (u.score + scoreChange < 0 || int64_t(u.balance) + balanceChange < 0) return false;
    u.score += scoreChange;
    u.balance = int32_t(u.balance + balanceChange);
    return true;
  }
  return false;
}

bool GameScript::Register(const std::string& account, const std::string& digest) {
  std::lock_guard lock(mutex_);
  uint32_t nextId = 1000;
  for (const ScriptUser& u : config_.users) {
    if (u.account == account) return false;
    // Ends one above the highest id in use and never below 1000: a world holding only user 1000
    // gives the next account 1001. A name already taken returns before anything is added.
    nextId = std::max(nextId, u.userId + 1);
  }
  ScriptUser user;
  user.account = account;
  user.digest = digest;
  user.userId = nextId;
  user.nickname = account;
  // The newcomer starts with the score and face of the first user; fields not set here keep their
  // defaults.
  if (!config_.users.empty()) {
    user.score = config_.users.front().score;
    user.faceId = config_.users.front().faceId;
  }
  config_.users.push_back(std::move(user));
  return true;
}

void GameScript::OnPlazaPurchase(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  ByteReader in(f.payload);
  const uint32_t userId = in.U32(0);
  const uint16_t kind = in.U16(4);
  const uint8_t count = in.U8(6);
  ScriptUser* buyer = nullptr;
  for (ScriptUser& u : config_.users) {
    if (u.userId == userId) buyer = &u;
  }
  if (buyer == nullptr || sessions_.count(userId) == 0) {
    server_.ReportViolation(Id(f) + ": purchase for user " + std::to_string(userId) + ", who never logged in");
    return;
  }
  const PropListItem* item = nullptr;
  for (const PropListItem& entry : config_.priceList) {
    if (entry.id == kind) item = &entry;
  }
  bool bought = false;
  if (item != nullptr && count > 0) {
    // Flag 0 marks a card: it is paid from balance at its fixed price, whatever the count.
    // Anything else is a prop paid from the score, so 3 at a price of 200 cost 600.
    const bool card = item->flag == 0;
    const int64_t cost = card ? item->cardPrice : int64_t(item->propPrice) * count;
    // The balance is kept in 32 bits and the score in 64, so a 64-bit copy lets one reference
    // stand for either. It is written back below and differs only when a card was bought.
    int64_t balance = buyer->balance;
    int64_t& from = card ? balance : buyer->score;
    bought = from >= cost;
    if (bought) from -= cost;
    buyer->balance = int32_t(balance);
    if (bought && !card) AddProps(*buyer, kind, count);
  }
  // An unlisted kind, a count of 0 and too little money all get the same answer, a single 0 byte.
  r.Send(130, 2, Bytes{static_cast<uint8_t>(bought ? 1 : 0)});
}

void GameScript::OnAccountLogon(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  ByteReader in(f.payload);
  const std::string account = in.Text(4, 32);
  const std::string digest = in.Text(36, 33);
  const ScriptUser* user = nullptr;
  for (const ScriptUser& u : config_.users) {
    if (u.account == account) user = &u;
  }
  // A user without a stored digest is let in with any. An unknown account and a wrong digest get
  // the same failure text.
  if (user == nullptr || (!user->digest.empty() && user->digest != digest)) {
    r.Send(101, 111, BuildLogonFailure(1, "帐号或密码错误"));
    return;
  }
  // The counter makes each logon's text new: S1000-1, then S1000-2 for the same user. Storing it
  // replaces the older one, and CheckAccess from then on refuses requests that still carry that.
  const std::string session = "S" + std::to_string(user->userId) + "-" + std::to_string(++sessionCounter_);
  sessions_[user->userId] = session;
  LogonSuccess ok;
  ok.faceId = user->faceId;
  ok.userId = user->userId;
  ok.score = user->score;
  ok.webKey = "K" + std::to_string(user->userId);
  ok.nickname = user->nickname;
  ok.session = session;
  ok.personal = user->nickname;
  ok.account = user->account;
  ok.bankScore = user->bankScore;
  // The success record goes first and carries the session text the client must show later. The
  // sign-in state, the lists, the prices and any mails follow in this same reply; a user without
  // mails gets no mail list.
  r.Send(101, 110, BuildLogonSuccess(ok));
  r.Send(101, 125, BuildSignInState(SignInStateOf(*user, config_.signIn)));
  r.Send(101, 112);
  // Every logon hears the type, kind and group lists: a client knows none of them from before.
  if (config_.sendListsAfterLogon) SendLists(r, true);
  r.Send(130, 1, BuildPropList(config_.priceList));
  if (!user->mails.empty()) r.Send(101, 114, BuildMailList(user->mails));
}

void GameScript::OnSignIn(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  const ScriptUser* known = LoggedInUser(f, 0);
  if (known == nullptr) return;
  // The pointer leads into config_.users, whose elements are not const, so writing through the
  // cast is allowed while the lock is held.
  ScriptUser& u = const_cast<ScriptUser&>(*known);
  const int32_t day = u.signedDays;
  // The cycle has seven days and day is used as an index below, so a count of 7 or more is refused
  // just like a second sign-in on one day.
  if (u.signedToday || day < 0 || day >= 7) {
    r.Send(101, 127, BuildNewSignReturn(false, 0, 0, 0));
    return;
  }
  const SignInCycle& cycle = config_.signIn;
  u.signedToday = true;
  ++u.signedDays;
  // Item flag 0 means coins, counted as pieces times their kind: 5 pieces of kind 100 add 500 to
  // the score. Other rewards are only named in the answer. The index is the day before the
  // increment above.
  if (cycle.itemFlags[day] == 0) u.score += int64_t(cycle.counts[day]) * cycle.kinds[day];
  r.Send(101, 127, BuildNewSignReturn(true, cycle.kinds[day], cycle.itemFlags[day], cycle.counts[day]));
}

void GameScript::OnFacePiece(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  const ScriptUser* known = LoggedInUser(f, 0);
  if (known == nullptr) return;
  ScriptUser& u = const_cast<ScriptUser&>(*known);
  ByteReader in(f.payload);
  const uint16_t size = in.U16(4);
  const bool last = in.U8(6) != 0, first = in.U8(7) != 0;
  // A piece has 8 bytes of header: user id at 0, size at 4, last mark at 6, first mark at 7. The
  // payload must be exactly 8 + size, so a picture of 2500 bytes can come as 2056 and then 460
  // bytes.
  const bool whole = f.payload.size() == 2056 && size == 2048;
  if ((!whole && f.payload.size() != 8u + size) || (!first && uploads_.count(u.userId) == 0)) {
    server_.ReportViolation(Id(f) + ": an avatar piece of " + std::to_string(size) + " bytes in " +
                            std::to_string(f.payload.size()) + (first ? "" : ", with no first piece"));
    // A broken piece throws away what was collected, so the client has to start over with a first
    // piece. The avatar already stored is not touched.
    uploads_.erase(u.userId);
    r.Send(104, 142, BuildUploadFaceResult("上传失败", false));
    return;
  }
  Bytes& picture = uploads_[u.userId];
  // A first piece restarts the collection even if an earlier upload was never finished.
  if (first) picture.clear();
  picture.insert(picture.end(), f.payload.begin() + 8, f.payload.begin() + 8 + size);
  // Pieces before the last get no answer. The new avatar replaces the old one only when the
  // picture is complete.
  if (!last) return;
  u.avatar = picture;
  uploads_.erase(u.userId);
  r.Send(104, 142, BuildUploadFaceResult("上传成功", true));
}

// Needs mutex_ held. The entries of each list are joined into one payload, so a list is one frame
// whatever its length; 102/124 closes the sequence even when there are no rooms.
void GameScript::SendLists(Reply& r, bool withStaticLists) {
  if (withStaticLists) {
    Bytes types, kinds, groups;
    const auto append = [](Bytes& to, const Bytes& entry) { to.insert(to.end(), entry.begin(), entry.end()); };
    append(types, BuildServerTypeEntry(0, 1, "普通"));
    for (const ScriptKind& k : config_.kinds) append(kinds, BuildGameKindEntry(k.kindId, k.version, k.name));
    append(groups, BuildServerGroupEntry(1, "大厅"));
    r.Send(102, 120, types);
    r.Send(102, 121, kinds);
    r.Send(102, 122, groups);
    r.Send(102, 125, BuildSystemConfig(true));
  }
  Bytes servers;
  // A room without a server port is left out, as a client could not connect to it. The entry names
  // the port the server gave, not a configured one.
  for (size_t i = 0; i < config_.rooms.size() && i < roomPorts_.size(); ++i) {
    const ScriptRoom& room = config_.rooms[i];
    GameServer entry;
    entry.kindId = room.kindId;
    entry.serverId = room.serverId;
    entry.port = roomPorts_[i];
    entry.name = room.name;
    entry.serverType = room.serverType;
    entry.subType = room.subType;
    entry.minScore = room.minScore;
    Bytes bytes = BuildGameServerEntry(entry);
    servers.insert(servers.end(), bytes.begin(), bytes.end());
  }
  r.Send(102, 123, servers);
  r.Send(102, 124);
}

// Needs mutex_ held, and fills userId even when it returns false. The text must equal the one from
// the user's latest account logon; a field that does not decode reads as empty and so matches
// none. Success also promises that the user exists.
bool GameScript::CheckAccess(const ReceivedFrame& f, uint32_t& userId, size_t userAt, size_t accessAt) {
  ByteReader in(f.payload);
  userId = in.U32(userAt);
  const std::string access = in.Text(accessAt, 33);
  auto it = sessions_.find(userId);
  if (it == sessions_.end() || it->second != access || UserById(userId) == nullptr) {
    server_.ReportViolation(Id(f) + ": user " + std::to_string(userId) + " with an access text the server never issued");
    return false;
  }
  return true;
}

void GameScript::OnRoomLogon(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  ByteReader in(f.payload);
  const uint32_t userId = in.U32(8);
  const std::string digest = in.Text(12, 33);
  const ScriptUser* user = UserById(userId);
  const std::optional<size_t> room = RoomIndexOf(f.port);
  // The port must belong to a room that the script also describes, and the digest must fit when
  // the user has one stored. That an account logon came first is not checked here; DigestProblems
  // looks for that afterwards.
  if (user == nullptr || !room || *room >= config_.rooms.size() ||
      (!user->digest.empty() && user->digest != digest)) {
    r.Send(201, 111, BuildLogonError(0x5000, "登录失败"));
    return;
  }
  RoomSession& session = rooms_[f.connection];
  // A second logon on the same connection starts from a fresh session, without the seat or game of
  // the first.
  session = RoomSession{};
  session.userId = userId;
  session.room = *room;
  session.phase = TablePhase::LoggedIn;
  // Runs after the user and room are set and before the counters are read for the user's own
  // record, so those reflect a round taken up again.
  ResumeRound(session, f.connection);
  r.Send(201, 110, BuildRoomLogonResult(0));
  RoomUser self;
  self.userId = user->userId;
  self.faceId = user->faceId;
  self.gender = user->gender;
  self.status = 1;
  self.score = user->score;
  self.name = user->nickname;
  self.counters = MatchCounters(session);
  // The user's own record comes first, then those of the others in the room, and 201/112 ends the
  // sequence. The table list follows only in rooms that list tables.
  r.Send(202, 110, BuildRoomUser(self));
  for (const RoomUser& other : config_.rooms[*room].others) r.Send(202, 110, BuildRoomUser(other));
  r.Send(201, 112);
  if (const uint16_t tables = config_.rooms[*room].listedTables; tables > 0)
    r.Send(204, 140, BuildTableInfo(tables, std::vector<TableSlot>(tables)));
}

void GameScript::OnSeatRequest(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(f.connection);
  if (it == rooms_.end() || it->second.phase == TablePhase::None) {
    server_.ReportViolation(Id(f) + ": seat request before the room logon");
    return;
  }
  RoomSession& session = it->second;
  // A session with a resumed round goes to SeatResumed, and the table and chair in the request are
  // not looked at.
  if (session.resumed) {
    SeatResumed(r, session);
    return;
  }
  ByteReader in(f.payload);
  uint16_t table = in.U16(0);
  uint16_t chair = in.U16(2);
  const std::vector<RoomUser>& others = config_.rooms[session.room].others;
  // kNoSeat leaves the choice to the server, for the table here and for the chair below. The two
  // are independent, so a client may name a table and still take any chair there.
  if (table == kNoSeat) table = AnyTableFor(session);
  const auto taken = [&](uint16_t c) {
    return std::any_of(others.begin(), others.end(), [&](const RoomUser& o) { return o.table == table && o.chair == c; });
  };
  if (chair == kNoSeat) {
    for (uint16_t c = 0; c < config_.chairsPerTable; ++c) {
      if (!taken(c)) {
        chair = c;
        break;
      }
    }
  }
  // Covers a full table, a chair number beyond the table and a chair someone holds. The session is
  // unchanged at this point, so the user keeps the earlier state after a refusal.
  if (chair == kNoSeat || chair >= config_.chairsPerTable || taken(chair)) {
    r.Send(202, 113, BuildLogonError(1, "座位已满"));
    return;
  }
  session.table = table;
  session.chair = chair;
  session.phase = TablePhase::Seated;
  session.frameInfo = false;  // a new table asks again, and its bots are its own
  session.ready = false;
  session.bots.clear();
  // The user's own seat is reported first, with status 2, then everyone already at that table;
  // users at other tables are left out.
  r.Send(202, 111, BuildUserStatus(session.userId, table, chair, 2));
  for (const RoomUser& o : others) {
    if (o.table == table) r.Send(202, 111, BuildUserStatus(o.userId, o.table, o.chair, o.status));
  }
}

void GameScript::OnChat(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(f.connection);
  if (it == rooms_.end() || it->second.phase == TablePhase::None) {
    server_.ReportViolation(Id(f) + ": chat before the room logon");
    return;
  }
  // The room hears the text from its sender: the same bytes with the sender's id.
  Bytes echo = f.payload;
  ByteWriter id(4);
  id.U32(0, it->second.userId);
  // The id replaces bytes 6 to 9, inside the 14 fixed bytes of a chat record. The answer uses the
  // request's own command, which lets room chat and table chat share this code.
  std::copy(id.View().begin(), id.View().end(), echo.begin() + 6);
  r.Send(f.main, f.sub, std::move(echo));
}

std::vector<MailItem> GameScript::MailsOf(uint32_t userId) const {
  std::lock_guard lock(mutex_);
  const ScriptUser* user = UserById(userId);
  return user != nullptr ? user->mails : std::vector<MailItem>();
}

// Empty until the user's first account logon; afterwards the text of the latest one.
std::optional<std::string> GameScript::SessionOf(uint32_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(userId);
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

// Walks the received frames in order and checks that a user shows the same digest at the account
// logon, the room logon and the frame info request. Frames are fetched before the lock is taken,
// so mutex_ is not held during that call into the server.
std::vector<std::string> GameScript::DigestProblems() const {
  const std::vector<ReceivedFrame> frames = server_.Frames();
  std::map<std::string, std::string> byAccount;      // account -> digest at the account logon
  std::map<uint32_t, std::string> byUser;            // user id -> digest at the room logon
  std::map<ConnectionId, uint32_t> userOfConnection;
  std::map<uint32_t, std::string> accountOfUser;
  {
    std::lock_guard lock(mutex_);
    for (const ScriptUser& u : config_.users) accountOfUser[u.userId] = u.account;
  }
  std::vector<std::string> problems;
  for (const ReceivedFrame& f : frames) {
    ByteReader in(f.payload);
    // The sizes are the ends of the digest fields: 36 + 33 = 69 here, 12 + 33 = 45 for the room
    // logon and 34 + 33 = 67 for the frame info. Shorter frames are passed over.
    if (f.main == 101 && f.sub == 101 && f.payload.size() >= 69) {
      byAccount[in.Text(4, 32)] = in.Text(36, 33);
    } else if (f.main == 201 && f.sub == 102 && f.payload.size() >= 45) {
      const uint32_t user = in.U32(8);
      const std::string digest = in.Text(12, 33);
      userOfConnection[f.connection] = user;
      // Stored even when it differs from the account logon, so the frame info is measured against
      // the room logon and one wrong digest is not reported twice.
      byUser[user] = digest;
      auto account = byAccount.find(accountOfUser[user]);
      if (account == byAccount.end()) {
        problems.push_back(Id(f) + ": room logon of user " + std::to_string(user) + " without an account logon");
      } else if (account->second != digest) {
        problems.push_back(Id(f) + ": room logon digest differs from the account logon");
      }
    } else if (f.main == 401 && f.sub == 1 && f.payload.size() >= 67) {
      auto user = userOfConnection.find(f.connection);
      if (user == userOfConnection.end()) {
        problems.push_back(Id(f) + ": frame info request before a room logon");
      } else if (byUser[user->second] != in.Text(34, 33)) {
        problems.push_back(Id(f) + ": frame info digest differs from the room logon");
      }
    }
  }
  return problems;
}

std::vector<std::string> GameScript::PasswordLeaks(const std::string& password) const {
  Bytes needle;
  // Texts travel in code page 936, so the password is searched for in that form.
  EncodeCp936(password, needle);
  std::vector<std::string> leaks;
  // An empty pattern would be found in any payload that has bytes, so it is ruled out first.
  if (needle.empty()) return leaks;
  for (const ReceivedFrame& f : server_.Frames()) {
    // The password change is exempt from the search.
    if (f.main == 101 && f.sub == 106) continue;
    if (std::search(f.payload.begin(), f.payload.end(), needle.begin(), needle.end()) != f.payload.end()) {
      leaks.push_back(Id(f) + ": payload holds the password");
    }
  }
  return leaks;
}

// ---- The table-side session.

uint16_t GameScript::AnyTableFor(const RoomSession& session) const {
  // After a stand-up the next table: the change of table must bring another one.
  return session.leftTable == kNoSeat ? 0 : static_cast<uint16_t>(session.leftTable + 1);
}

void GameScript::OnStandUp(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(f.connection);
  if (it == rooms_.end() || it->second.phase == TablePhase::None) {
    server_.ReportViolation(Id(f) + ": stand-up before the room logon");
    return;
  }
  RoomSession& session = it->second;
  // Comes before the phase is tested, because closing a result can change where the session
  // stands.
  FinishResult(session);
  // A match goes on at the same chair while it has rounds left after a finished one.
  const bool matchGoesOn = config_.rooms[session.room].matchRounds > session.round && session.round > 0 &&
                           session.phase == TablePhase::Idle && session.table != kNoSeat;
  // Remembered for AnyTableFor: after leaving table 0, a request for any table gets table 1.
  // Standing up without a seat keeps the older value.
  if (session.table != kNoSeat) session.leftTable = session.table;
  const uint16_t table = session.table;
  const uint16_t chair = session.chair;
  session.table = kNoSeat;
  session.chair = kNoSeat;
  session.phase = TablePhase::LoggedIn;
  session.game.reset();
  session.botDueMs = 0;
  session.matchNext = false;
  // The client hears the table just left, with no chair and status 1, which is why both numbers
  // were saved before the session was cleared.
  r.Send(202, 111, BuildUserStatus(session.userId, table, kNoSeat, 1));
  // With 3 match rounds the player is seated again after rounds 1 and 2, but not after round 3,
  // since 3 > 3 fails. The same chair is then reported with status 2, and the frame info and ready
  // steps start over.
  if (!matchGoesOn) return;
  session.table = table;
  session.chair = chair;
  session.phase = TablePhase::Seated;
  session.frameInfo = false;
  session.ready = false;
  session.matchNext = true;
  r.Send(202, 111, BuildUserStatus(session.userId, table, chair, 2));
}

// Sends no answer and only records the departure, worded by whether a round was running; a result
// not yet acknowledged counts as running.
void GameScript::OnLeaveTable(Reply&, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(f.connection);
  if (it == rooms_.end() || it->second.phase == TablePhase::None) {
    server_.ReportViolation(Id(f) + ": leave before the room logon");
    return;
  }
  RoomSession& session = it->second;
  const bool inGame = session.phase == TablePhase::Playing || session.phase == TablePhase::AwaitingResultAck;
  tableNotes_.push_back("user " + std::to_string(session.userId) + (inGame ? " left during round " : " left an idle table after round ") +
                        std::to_string(session.round));
  // The user's round ends for the user: its plays are no longer taken.
  if (inGame) {
    // The seat itself stays taken. Dropping the game and the bots' due time stops the round for
    // this user, while an idle table needs neither.
    session.phase = TablePhase::Seated;
    session.game.reset();
    session.botDueMs = 0;
  }
}

std::vector<std::string> GameScript::TableNotes() const {
  std::lock_guard lock(mutex_);
  return tableNotes_;
}

}  // namespace olvex::gameserver
