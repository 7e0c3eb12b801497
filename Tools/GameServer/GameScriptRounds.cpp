// The scripted world's tables: frame info, readiness and the bots, and the rounds that run on
// them (the round itself is TableRound).
#include <algorithm>

#include "Tools/GameServer/GameScript.h"

namespace olvex::gameserver {

namespace {

constexpr uint8_t kSitStatus = 2;
constexpr uint8_t kReadyStatus = 3;
constexpr uint32_t kBotUserBase = 900000;  // bot user ids: base + 10 x room + chair

// Frames a table acknowledges with 400/10: turn passes and answer results (and the snapshot,
// counted where it goes out).
uint32_t AcknowledgedIn(const std::vector<OutFrame>& frames) {
  return static_cast<uint32_t>(std::count_if(frames.begin(), frames.end(), [](const OutFrame& f) {
    return f.main == 400 && (f.sub == 124 || f.sub == 104);
  }));
}

std::string FrameName(const ReceivedFrame& f) {
  return "connection " + std::to_string(f.connection) + " " + std::to_string(f.main) + "/" + std::to_string(f.sub);
}

}  // namespace

void AddTableARoom(ScriptConfig& config, uint16_t rounds) {
  ScriptRoom room =
      RoomWithOneOther(3001, static_cast<uint16_t>(config.rooms.size() + 1), "比赛3001", 6001, "对手比赛");
  room.serverType = 4;
  room.matchRounds = rounds;
  config.rooms.push_back(room);
  const bool known = std::any_of(config.kinds.begin(), config.kinds.end(),
                                 [](const ScriptKind& k) { return k.kindId == 3001; });
  if (!known) config.kinds.push_back({3001, 0x00070000u + 3001, "游戏3001"});
}

void AddTableListRooms(ScriptConfig& config) {
  std::vector<uint16_t> kinds;
  for (const ScriptRoom& room : config.rooms) {
    if (room.serverType == 2 && std::find(kinds.begin(), kinds.end(), room.kindId) == kinds.end())
      kinds.push_back(room.kindId);
  }
  for (uint16_t kind : kinds) {
    const bool listed = std::any_of(config.rooms.begin(), config.rooms.end(), [kind](const ScriptRoom& r) {
      return r.kindId == kind && r.serverType == 2 && r.subType == 1;
    });
    if (listed) continue;
    ScriptRoom room = RoomWithOneOther(kind, static_cast<uint16_t>(config.rooms.size() + 1),
                                       "桌房" + std::to_string(kind), 7000u + kind, "桌友" + std::to_string(kind));
    room.subType = 1;
    room.listedTables = 8;
    config.rooms.push_back(room);
  }
}

void GameScript::SetRoundScript(const RoundScript& script) {
  std::lock_guard lock(mutex_);
  config_.round = script;
}

std::vector<uint16_t> GameScript::SeatedChairs(const RoomSession& session) const {
  const uint16_t kind = config_.rooms[session.room].kindId;
  std::vector<uint16_t> chairs = {session.chair};
  for (const RoomUser& o : config_.rooms[session.room].others) {
    if (o.table == session.table && o.chair < ChairsOf(kind) && o.chair != session.chair) chairs.push_back(o.chair);
  }
  for (const RoomUser& bot : session.bots) chairs.push_back(bot.chair);
  std::sort(chairs.begin(), chairs.end());
  chairs.erase(std::unique(chairs.begin(), chairs.end()), chairs.end());
  return chairs;
}

std::vector<OutFrame> GameScript::ReadyTable(RoomSession& session) {
  const uint16_t kind = config_.rooms[session.room].kindId;
  std::vector<OutFrame> frames;
  std::vector<uint16_t> chairs = SeatedChairs(session);
  for (uint16_t chair = 0; chair < ChairsOf(kind) && chairs.size() < PlayersOf(kind); ++chair) {
    if (std::find(chairs.begin(), chairs.end(), chair) != chairs.end()) continue;
    RoomUser bot;
    bot.userId = kBotUserBase + static_cast<uint32_t>(10 * session.room) + chair;
    bot.table = session.table;
    bot.chair = chair;
    bot.status = kReadyStatus;
    bot.score = 20000;
    bot.name = BotName(chair);
    session.bots.push_back(bot);
    chairs.push_back(chair);
    // A bot comes to the table as a player does: it sits down, which seats it at the table (the
    // ready status below only marks a seat), then gets ready with the others.
    frames.push_back({202, 110, BuildRoomUser(bot)});
    frames.push_back({202, 111, BuildUserStatus(bot.userId, bot.table, bot.chair, kSitStatus)});
  }
  for (const RoomUser& o : config_.rooms[session.room].others) {
    if (o.table == session.table && o.chair < ChairsOf(kind) && o.chair != session.chair) {
      frames.push_back({202, 111, BuildUserStatus(o.userId, o.table, o.chair, kReadyStatus)});
    }
  }
  for (const RoomUser& bot : session.bots) {
    frames.push_back({202, 111, BuildUserStatus(bot.userId, bot.table, bot.chair, kReadyStatus)});
  }
  return frames;
}

std::vector<OutFrame> GameScript::StartRound(RoomSession& session) {
  const uint16_t kind = config_.rooms[session.room].kindId;
  ++session.round;
  RoundScript script = config_.round;
  script.seed += static_cast<uint64_t>(session.round - 1);
  std::map<uint16_t, int64_t> holds;
  for (const auto& [chair, user] : SeatedUsers(session)) holds[chair] = user.second;
  session.game.emplace(kind, SeatedChairs(session), session.chair, session.round, script, holds);
  session.ready = false;
  session.settled = false;
  session.acksOwed = 0;
  session.phase = TablePhase::Playing;
  std::vector<OutFrame> frames = session.game->Start();
  if (!session.game->DeckProblem().empty()) {
    server_.ReportViolation("round " + std::to_string(session.round) + ": the scripted deck: " +
                            session.game->DeckProblem());
  }
  Settle(session, frames);
  AfterRound(session);
  return frames;
}

std::map<uint16_t, std::pair<uint32_t, int64_t>> GameScript::SeatedUsers(const RoomSession& session) const {
  std::map<uint16_t, std::pair<uint32_t, int64_t>> seated;
  if (const ScriptUser* user = UserById(session.userId)) seated[session.chair] = {user->userId, user->score};
  const uint16_t kind = config_.rooms[session.room].kindId;
  for (const RoomUser& o : config_.rooms[session.room].others) {
    if (o.table == session.table && o.chair < ChairsOf(kind) && o.chair != session.chair) {
      seated[o.chair] = {o.userId, o.score};
    }
  }
  for (const RoomUser& bot : session.bots) seated[bot.chair] = {bot.userId, bot.score};
  return seated;
}

void GameScript::Settle(RoomSession& session, std::vector<OutFrame>& frames) {
  if (session.settled || !session.game || !session.game->Finished()) return;
  session.settled = true;
  const std::vector<uint16_t>& chairs = session.game->Chairs();
  const std::vector<int64_t> changes = session.game->Changes();
  const std::map<uint16_t, std::pair<uint32_t, int64_t>> seated = SeatedUsers(session);
  for (size_t i = 0; i < chairs.size(); ++i) {
    auto it = seated.find(chairs[i]);
    if (it == seated.end()) continue;
    const uint32_t userId = it->second.first;
    const int64_t score = it->second.second + changes[i];
    // Every seated player's stored score takes its row; each table hears each of them.
    for (ScriptUser& u : config_.users) {
      if (u.userId == userId) u.score = score;
    }
    for (RoomUser& o : config_.rooms[session.room].others) {
      if (o.userId == userId) o.score = score;
    }
    for (RoomUser& bot : session.bots) {
      if (bot.userId == userId) bot.score = score;
    }
    const std::array<int32_t, 3> counters = userId == session.userId ? MatchCounters(session) : std::array<int32_t, 3>{};
    frames.push_back({202, 112, BuildRoomStatus(0, userId, score, counters)});
  }
}

std::array<int32_t, 3> GameScript::MatchCounters(const RoomSession& session) const {
  const int32_t rounds = config_.rooms[session.room].matchRounds;
  if (rounds == 0) return {};
  // The round being played, or once it is over (or before the first) the next one.
  const bool running = session.game && !session.game->Finished();
  const int32_t round = std::min<int32_t>(static_cast<int32_t>(running ? session.round : session.round + 1), rounds);
  return {round, rounds - round, 0};
}

void GameScript::AfterRound(RoomSession& session) {
  if (session.game && session.game->Finished() && session.phase == TablePhase::Playing) {
    session.phase = TablePhase::AwaitingResultAck;
  }
  const bool botNext = session.phase == TablePhase::Playing && session.game && session.game->Waiting() == RoundWait::Bots;
  session.botDueMs = botNext ? server_.NowMs() + config_.round.botPauseMs : 0;
}

void GameScript::OnTick(int64_t nowMs) {
  // The server's timers call this holding the server's lock, so sending here keeps its order.
  std::lock_guard lock(mutex_);
  for (auto& [id, session] : rooms_) {
    if (session.botDueMs == 0 || nowMs < session.botDueMs || session.phase != TablePhase::Playing) continue;
    server_.SendBatch(id, StepBots(session));
  }
}

bool GameScript::ContinueBots(ConnectionId room) {
  std::vector<OutFrame> frames;
  {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(room);
    if (it == rooms_.end() || it->second.botDueMs == 0 || it->second.phase != TablePhase::Playing) return false;
    frames = StepBots(it->second);
  }
  // Sent after the script's lock is let go: the server's thread takes its own lock first and then
  // the script's (its responders), so sending under the script's lock could wait on it for ever.
  return server_.SendBatch(room, frames);
}

std::vector<OutFrame> GameScript::StepBots(RoomSession& session) {
  std::vector<OutFrame> frames = session.game->Continue();
  Settle(session, frames);
  AfterRound(session);
  session.acksOwed += AcknowledgedIn(frames);
  return frames;
}

void GameScript::Deliver(Reply& r, RoomSession& session, std::vector<OutFrame> frames) {
  session.acksOwed += AcknowledgedIn(frames);
  for (OutFrame& out : frames) r.Send(out.main, out.sub, std::move(out.payload));
}

void GameScript::FinishResult(RoomSession& session) {
  if (session.phase != TablePhase::AwaitingResultAck) return;
  session.phase = TablePhase::Idle;
  ++session.gamesFinished;
}

GameScript::RoomSession* GameScript::SeatedSession(const ReceivedFrame& f, const char* what) {
  auto it = rooms_.find(f.connection);
  if (it == rooms_.end() || it->second.chair == kNoSeat) {
    server_.ReportViolation(FrameName(f) + ": " + what + " without a seat");
    return nullptr;
  }
  FinishResult(it->second);
  return &it->second;
}

void GameScript::OnFrameInfo(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  RoomSession* seated = SeatedSession(f, "frame info request");
  if (seated == nullptr) return;
  RoomSession& session = *seated;
  // A table that asks while its round runs was rebuilt (a restart, a lost connection): it gets
  // the round's phase, the snapshot of its true state and the seat counters, and the round goes on.
  if (session.phase == TablePhase::Playing && session.game) {
    if (const auto snapshot = session.game->Snapshot()) {
      r.Send(401, 100, BuildFrameOption(snapshot->first, false));
      r.Send(401, 101, snapshot->second);
      r.Send(400, 160, session.game->Counters());
      ++session.acksOwed;
      session.frameInfo = true;
      AfterRound(session);
      return;
    }
  }
  r.Send(401, 100, BuildFrameOption(0, false));
  r.Send(401, 101, BuildSnapshotIdle(session.round, kNoSeat));
  session.phase = TablePhase::Idle;
  session.frameInfo = true;
  if (session.matchNext) {
    // The match seated the user again: its table hears the players get ready, and the round comes.
    session.matchNext = false;
    Deliver(r, session, ReadyTable(session));
    Deliver(r, session, StartRound(session));
    return;
  }
  if (!session.ready) return;
  Deliver(r, session, StartRound(session));
}

void GameScript::ResumeRound(RoomSession& session, ConnectionId connection) {
  for (auto it = rooms_.begin(); it != rooms_.end(); ++it) {
    RoomSession& earlier = it->second;
    if (it->first == connection || earlier.userId != session.userId || earlier.room != session.room ||
        earlier.phase != TablePhase::Playing || !earlier.game || earlier.game->Finished()) {
      continue;
    }
    session.table = earlier.table;
    session.chair = earlier.chair;
    session.round = earlier.round;
    session.gamesFinished = earlier.gamesFinished;
    session.bots = std::move(earlier.bots);
    session.game = std::move(earlier.game);
    session.settled = earlier.settled;
    session.resumed = true;
    // What went to the earlier connection is lost with it: nothing is owed here.
    session.acksOwed = 0;
    rooms_.erase(it);
    return;
  }
}

void GameScript::SeatResumed(Reply& r, RoomSession& session) {
  constexpr uint8_t kPlayingStatus = 5;
  session.resumed = false;
  session.phase = TablePhase::Playing;
  session.frameInfo = false;
  session.ready = false;
  // The players already at the table first, as the room knows them before the returning user sits
  // down: the table the own seat opens seats them from the room's list.
  for (const RoomUser& o : config_.rooms[session.room].others) {
    if (o.table == session.table) r.Send(202, 111, BuildUserStatus(o.userId, o.table, o.chair, kPlayingStatus));
  }
  for (const RoomUser& bot : session.bots) r.Send(202, 110, BuildRoomUser(bot));
  for (const RoomUser& bot : session.bots) {
    r.Send(202, 111, BuildUserStatus(bot.userId, bot.table, bot.chair, kPlayingStatus));
  }
  r.Send(202, 111, BuildUserStatus(session.userId, session.table, session.chair, 2));
  AfterRound(session);
  session.botDueMs = 0;  // the bots wait until the table has its snapshot
}

void GameScript::CheckAcknowledged(const ReceivedFrame& f, const RoomSession& session) {
  // Only a frame the round waits for: a late time-out answer may cross frames still on their way.
  const RoundWait wait = session.game->Waiting();
  if (wait == RoundWait::Bots || wait == RoundWait::Finished) return;
  if (session.acksOwed > 0) {
    server_.ReportViolation(FrameName(f) + ": sent before the table acknowledged " + std::to_string(session.acksOwed) +
                            " snapshot, turn pass or answer result frame(s)");
  }
}

void GameScript::OnReady(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  RoomSession* seated = SeatedSession(f, "table request");
  if (seated == nullptr) return;
  RoomSession& session = *seated;
  if (session.phase == TablePhase::Playing) return;  // a round runs already
  session.ready = true;
  Deliver(r, session, ReadyTable(session));
  if (session.frameInfo) Deliver(r, session, StartRound(session));
}

GameScript::RoomSession* GameScript::PlayingSession(const ReceivedFrame& f) {
  auto it = rooms_.find(f.connection);
  if (it == rooms_.end() || it->second.phase != TablePhase::Playing || !it->second.game) return nullptr;
  return &it->second;
}

void GameScript::Apply(Reply& r, const ReceivedFrame& f, RoomSession& session, std::vector<OutFrame> frames,
                       const Refusal& refusal) {
  if (!refusal.Empty()) {
    server_.ReportViolation(FrameName(f) + ": " + refusal.reason);
    // The player reads why on the table's notice ticker (a message of type 0).
    r.Send(401, 300, BuildRoomMessage(0, refusal.notice));
  }
  Settle(session, frames);
  AfterRound(session);
  Deliver(r, session, std::move(frames));
}

void GameScript::OnCardPlay(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  RoomSession* session = PlayingSession(f);
  if (session == nullptr) {
    server_.ReportViolation(FrameName(f) + ": card played outside a game");
    return;
  }
  CheckAcknowledged(f, *session);
  Refusal refusal;
  std::vector<OutFrame> frames = session->game->Play(f.payload.empty() ? 0 : f.payload[0], &refusal);
  Apply(r, f, *session, std::move(frames), refusal);
}

void GameScript::OnAnswer(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  // Empty answers come also after the round (a popup's time-out); only a running round reads them.
  RoomSession* session = PlayingSession(f);
  if (session == nullptr) return;
  CheckAcknowledged(f, *session);
  ByteReader in(f.payload);
  // Table C answers in five bytes: a declaration names the value its wild cards stand for (255:
  // none) and how many.
  const bool five = f.payload.size() >= 5;
  Refusal refusal;
  std::vector<OutFrame> frames = session->game->Answer(in.U8(0), in.U8(1), &refusal, five ? in.U8(2) : kNoValue,
                                                       five ? in.U8(3) : 0);
  Apply(r, f, *session, std::move(frames), refusal);
}

void GameScript::OnAutoPlay(Reply& r, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(f.connection);
  ByteReader in(f.payload);
  if (it == rooms_.end() || it->second.chair == kNoSeat || in.U16(0) != it->second.chair) {
    server_.ReportViolation(FrameName(f) + ": auto-play for seat " + std::to_string(in.U16(0)) +
                            ", which is not the sender's");
    return;
  }
  RoomSession* session = PlayingSession(f);
  if (session == nullptr) return;
  Apply(r, f, *session, session->game->AutoPlay(in.U8(2) != 0), Refusal{});
}

void GameScript::OnAcknowledge(Reply&, const ReceivedFrame& f) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(f.connection);
  if (it == rooms_.end()) return;
  if (it->second.acksOwed > 0) {
    --it->second.acksOwed;
  } else {
    FinishResult(it->second);
  }
}

bool GameScript::StartGame(ConnectionId room) {
  std::vector<OutFrame> frames;
  {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return false;
    // A match goes on by itself: its table sends nothing after a result to wait for.
    FinishResult(it->second);
    if (it->second.phase != TablePhase::Idle) return false;
    frames = StartRound(it->second);
    it->second.acksOwed += AcknowledgedIn(frames);
  }
  return server_.SendBatch(room, frames);
}

std::optional<TableRound> GameScript::RoundOf(ConnectionId room) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room);
  if (it == rooms_.end()) return std::nullopt;
  return it->second.game;
}

TablePhase GameScript::PhaseOf(ConnectionId room) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room);
  return it == rooms_.end() ? TablePhase::None : it->second.phase;
}

uint32_t GameScript::GamesFinished(ConnectionId room) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(room);
  return it == rooms_.end() ? 0 : it->second.gamesFinished;
}

}  // namespace olvex::gameserver
