// The scripted game world behind the loopback server: accounts, the server
// lists, rooms with their users, seating, chat (echoed to its sender) and the
// scripted rounds of the four table kinds (TableRound.h).
//
// Owns: the world's state (behind its own lock). Install() registers the
// responders on the server; they run on the server's I/O thread. Queries may be
// called from any thread.
// Failure: a request the world cannot place (unknown user, wrong access text or
// digest) is answered as the protocol says (logon failure or logon error) or, for
// requests that have no failure answer, reported as a violation and left
// unanswered.
//
// Order kept on every connection: logon success before logon end, lists after
// it (types, kinds and groups after every logon); room logon result, the
// own user record first, the others, then the logon end; the own seat only after
// a seat request; frame option before the snapshot; game frames only after the
// table asked for its frame info.
//
// A round starts once the table has asked for its frame info and every seated
// player is ready: the own player by the table request (401/2, before or after
// the frame info), the others at once. With that request the world seats bots
// on the free chairs until the kind's players are there (three; B four), each
// with its user record and its ready status (202/110, 202/111 status 3), and
// sends the ready status of the players already seated. Round r is dealt from
// the configured seed + r - 1. The table acknowledges (400/10) every turn pass and
// answer result; an acknowledgement beyond those takes the result, and so does the
// next table request, which starts the next round. With a bot pause the world runs
// each bot action that long after the frames before it, on the server's clock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"
#include "Tools/GameServer/TableRound.h"
#include "Tools/GameServer/WebSide.h"

namespace olvex::gameserver {

struct ScriptUser {
  std::string account;
  std::string digest;  // 32 lowercase hex digits; empty accepts any digest
  uint32_t userId = 0;
  std::string nickname;
  int64_t score = 0;
  int64_t bankScore = 0;
  int32_t balance = 0;  // the money balance the plaza's score answer carries; membership cards cost it
  uint16_t faceId = 0;
  uint8_t gender = 0;
  Bytes avatar;  // picture bytes served to avatar downloads; an upload's last piece replaces them
  // Mails sent after each logon (101/114, after the prop list) while there are any; a read
  // operation (101/115, operation 1) for one of them sets its read flag.
  std::vector<MailItem> mails;
  // The daily sign-in: the days signed in the cycle and whether today is one of them.
  int32_t signedDays = 2;
  bool signedToday = false;
  // The props the user owns by kind: the prop box (130/3) answers them, and a bought prop joins
  // them (a plaza purchase 130/2 or a room's 402/3).
  std::map<uint16_t, uint8_t> props = {{1001, 2}, {1002, 1}};
};

// The sign-in cycle's seven days: reward kind, 1 for a prop (0 for a currency) and the count.
struct SignInCycle {
  int32_t kinds[7] = {6000, 1001, 6000, 1003, 3000, 1005, 6000};
  int32_t itemFlags[7] = {0, 1, 0, 1, 0, 1, 0};
  int32_t counts[7] = {1, 2, 3, 5, 4, 1, 5};
};

struct ScriptKind {
  uint16_t kindId = 0;
  uint32_t version = 0;
  std::string name;
};

struct ScriptRoom {  // one per room listener, in listener order
  uint16_t kindId = 0;
  uint16_t serverId = 0;
  uint16_t serverType = 2;
  uint8_t subType = 0;
  // Tables the room lists (204/140, none locked) when a logon ends; 0 sends no list.
  uint16_t listedTables = 0;
  int64_t minScore = 0;
  std::string name;
  std::vector<RoomUser> others;  // users already in the room (they may sit at table 0)
  // A match room's rounds (0: no match). Its users' score blocks count them (RoomUser::counters),
  // and a stand-up after a finished round seats the user again at his chair for the next one,
  // which is dealt once his table asks for its frame info; after the last round it only stands.
  uint16_t matchRounds = 0;
};

struct ScriptConfig {
  std::vector<ScriptUser> users;
  std::vector<ScriptKind> kinds;
  std::vector<ScriptRoom> rooms;
  bool sendListsAfterLogon = true;
  bool answerHeartbeat = true;
  int64_t reliefAmount = 3000;
  // Unit prices of the props a room sells on 402/3, by prop kind (the client's local costs);
  // a kind not listed cannot be bought.
  std::map<uint16_t, int64_t> propPrices = {{1001, 500}, {1002, 1000}, {1003, 500}, {1004, 1000}, {1005, 20000}};
  // The price list the plaza sends after a login (130/1): five props, then the week, month and
  // year cards. A plaza purchase (130/2) of a listed prop takes its price times the count from the
  // score, of a listed card its price from the balance, and answers 130/2 with 1; anything else
  // (an unlisted kind, a count of 0, too little) answers 0 and takes nothing.
  std::vector<PropListItem> priceList = {
      {1001, 1, 100, 0, 2},   {1002, 1, 200, 0, 0},  {1003, 1, 300, 0, 5}, {1004, 1, 400, 0, 0},
      {1005, 1, 1000, 0, 0},  {1100, 0, 0, 30, 0},   {1101, 0, 0, 98, 0},  {1102, 0, 0, 798, 0}};
  uint16_t chairsPerTable = 3;
  SignInCycle signIn;
  RoundScript round;  // how the rounds go; round r is dealt from round.seed + r - 1
};

// A world with one user ("player", user id 1000) and one room per game kind 10,
// 301, 333 and 3001, each with one other user seated at table 0.
ScriptConfig DefaultScriptConfig();
// The name a bot the table seats at `chair` comes with (UTF-8).
std::string BotName(uint16_t chair);
// A room of the kind with one other, ready player at table 0, chair 1.
ScriptRoom RoomWithOneOther(uint16_t kind, uint16_t serverId, const std::string& name, uint32_t otherId,
                            const std::string& otherName);
// Adds a match room (server type 4) of kind 3001 of `rounds` rounds, whose seats lead to table A,
// with one other player at table 0.
void AddTableARoom(ScriptConfig& config, uint16_t rounds = 3);
// Adds, for every ordinary room's kind, a room of sub-kind 1 (the player picks a table from its
// table list) with one other user at table 0: the room screen's list enters rooms of that sub-kind.
void AddTableListRooms(ScriptConfig& config);
// Three mails for the first user of a manual run or a play-through (the second already read).
std::vector<MailItem> SampleMails();
// Server options whose room listeners match the config's rooms.
ServerOptions OptionsFor(const ScriptConfig& config, const ServerClock* clock = nullptr);

enum class TablePhase : uint8_t { None, LoggedIn, Seated, Idle, Playing, AwaitingResultAck };

class GameScript final : public WebAccounts {
 public:
  GameScript(LoopbackGameServer& server, ScriptConfig config);
  ~GameScript();  // its ticker on the server does nothing from then on
  GameScript(const GameScript&) = delete;
  GameScript& operator=(const GameScript&) = delete;
  // The world it was made with (its users' and rooms' names, for a reading of the screen), and the
  // users registered since (read it while no registration comes).
  const ScriptConfig& Config() const { return config_; }

  // Registers every responder and the room contexts. Call after Start (the room
  // contexts need the ports).
  void Install();

  // Starts another round on a room connection whose table is idle or shows its last result (as a
  // match deals its next round), with whoever is seated.
  bool StartGame(ConnectionId room);
  // How the rounds that start from now on go.
  void SetRoundScript(const RoundScript& script);
  // A paced round's waiting bot action runs now, not when its pause is over (a test that has
  // looked at the table moves the round on); false when no bot action waits there.
  bool ContinueBots(ConnectionId room);
  // The running or last round of the connection's table (none before its first).
  std::optional<TableRound> RoundOf(ConnectionId room) const;

  // Sends on a test's call (false for a closed or unknown connection):
  // a room message 206/160; a score update 202/112 for one user; the table list 204/140
  // (count, then the used slots only: tables 0..used-1, each with its chair count).
  bool SendRoomMessage(ConnectionId connection, uint16_t typeBits, const std::string& text);
  bool SendScoreUpdate(ConnectionId connection, uint32_t userId, int64_t score);
  bool SendTableList(ConnectionId connection, uint16_t count, uint16_t used);
  // A gift 402/1 from one user to another (`given` false: the failed answer), a bugle 402/2 from
  // the sender's account, and the relief offer 120/4 (the amount and the wait in seconds). A
  // client's own gift request is logged and not answered: a test relays it with SendGift.
  bool SendGift(ConnectionId connection, uint32_t from, uint32_t to, uint16_t giftId, bool given = true);
  bool SendBugle(ConnectionId connection, const std::string& sender, const std::string& text);
  bool SendReliefOffer(ConnectionId connection, int64_t amount, int32_t seconds);

  // The user's account as the world holds it now (score, bank, balance, props), none for an
  // unknown user.
  std::optional<ScriptUser> AccountOf(uint32_t userId) const;
  // The web side's paid paths move amounts here (WebAccounts).
  bool Move(const std::string& account, int64_t scoreChange, int64_t balanceChange) override;
  // The web side's registration makes its accounts here: a user of the next free id, named as its
  // account, with the first user's starting coins (WebAccounts).
  bool Register(const std::string& account, const std::string& digest) override;

  TablePhase PhaseOf(ConnectionId room) const;
  uint32_t GamesFinished(ConnectionId room) const;
  std::optional<std::string> SessionOf(uint32_t userId) const;
  // The user's mails as the world holds them now (read flags included).
  std::vector<MailItem> MailsOf(uint32_t userId) const;

  // Digests that disagree between the account logon, the room logon and the
  // table's frame info request of the same user.
  std::vector<std::string> DigestProblems() const;
  // Frames whose payload holds the password in the clear (only the password
  // change may carry one).
  std::vector<std::string> PasswordLeaks(const std::string& password) const;
  // What the table side noted, in order (a leave during a game, for one).
  std::vector<std::string> TableNotes() const;

 private:
  struct RoomSession {
    uint32_t userId = 0;
    size_t room = 0;
    uint16_t table = kNoSeat;
    uint16_t chair = kNoSeat;
    TablePhase phase = TablePhase::None;
    int64_t round = 0;
    uint32_t gamesFinished = 0;
    uint16_t leftTable = kNoSeat;  // the table the user stood up from, kNoSeat before
    bool frameInfo = false;       // the table asked for its frame info
    bool ready = false;           // the own player asked for the next round
    bool matchNext = false;       // seated again by the match: its next round needs no ready
    std::vector<RoomUser> bots;   // seated by the world at this table
    std::optional<TableRound> game;
    uint32_t acksOwed = 0;        // snapshots, turn passes and answer results the table acknowledges
    bool resumed = false;         // a running round taken over from the user's earlier connection
    bool settled = false;         // the finished round's scores went to the seated users
    int64_t botDueMs = 0;         // a paced round's next bot action, on the server's clock
  };

  // The table-side session: a stand-up answers the own status without a seat; a later request
  // for any table seats the user at another one; a leave during a game ends the user's part.
  void OnStandUp(Reply& reply, const ReceivedFrame& frame);
  void OnLeaveTable(Reply& reply, const ReceivedFrame& frame);
  uint16_t AnyTableFor(const RoomSession& session) const;
  // The score block's counters of the session's user (RoomUser::counters).
  std::array<int32_t, 3> MatchCounters(const RoomSession& session) const;

  void OnAccountLogon(Reply& reply, const ReceivedFrame& frame);
  // 101/126: today's reward (a currency reward goes onto the score) answered by 101/127; a second
  // sign-in on one day is refused.
  void OnSignIn(Reply& reply, const ReceivedFrame& frame);
  // 104/140: pieces gathered per user from the first-piece flag; the last one stores the picture
  // and answers 104/142. A piece out of order or longer than it says is refused.
  void OnFacePiece(Reply& reply, const ReceivedFrame& frame);
  void SendLists(Reply& reply, bool withStaticLists);
  bool CheckAccess(const ReceivedFrame& frame, uint32_t& userId, size_t userAt = 0, size_t accessAt = 4);
  // The user id at `userAt` of a logged-in user (a violation otherwise).
  const ScriptUser* LoggedInUser(const ReceivedFrame& frame, size_t userAt);
  void OnRoomLogon(Reply& reply, const ReceivedFrame& frame);
  void OnSeatRequest(Reply& reply, const ReceivedFrame& frame);
  void OnChat(Reply& reply, const ReceivedFrame& frame);
  void OnFrameInfo(Reply& reply, const ReceivedFrame& frame);
  // A user back in a room whose round still runs on an earlier connection takes that round over.
  void ResumeRound(RoomSession& session, ConnectionId connection);
  // The seat of a taken-over round, with its other players' records and statuses.
  void SeatResumed(Reply& reply, RoomSession& session);
  // A play or an answer before the table acknowledged what it was sent is a violation.
  void CheckAcknowledged(const ReceivedFrame& frame, const RoomSession& session);
  void OnCardPlay(Reply& reply, const ReceivedFrame& frame);
  void OnAnswer(Reply& reply, const ReceivedFrame& frame);
  void OnAutoPlay(Reply& reply, const ReceivedFrame& frame);
  void OnReady(Reply& reply, const ReceivedFrame& frame);
  void OnAcknowledge(Reply& reply, const ReceivedFrame& frame);
  // 402/3: answers 402/4 with 1 and takes the price when the user's score covers it, else 0.
  void OnPropertyAction(Reply& reply, const ReceivedFrame& frame);
  void OnPlazaPurchase(Reply& reply, const ReceivedFrame& frame);
  std::vector<OutFrame> StartRound(RoomSession& session);
  // Seats the bots the round needs and sends every other seated player's ready status.
  std::vector<OutFrame> ReadyTable(RoomSession& session);
  std::vector<uint16_t> SeatedChairs(const RoomSession& session) const;
  // Follows a round's frames: a finished round waits for its result to be taken.
  void AfterRound(RoomSession& session);
  // Runs the bot action the session's paced round waits on and answers its frames, for the caller
  // to send.
  std::vector<OutFrame> StepBots(RoomSession& session);
  // Sends a round's frames, counting those the table acknowledges (400/10).
  void Deliver(Reply& reply, RoomSession& session, std::vector<OutFrame> frames);
  void FinishResult(RoomSession& session);
  // Runs the paced bot actions that are due (the server's ticker).
  void OnTick(int64_t nowMs);
  // The session of the frame's connection while its round runs, else null.
  RoomSession* PlayingSession(const ReceivedFrame& frame);
  // Reports an own action's refusal (a violation, and 401/300 to the table), then sends the
  // round's frames.
  void Apply(Reply& reply, const ReceivedFrame& frame, RoomSession& session, std::vector<OutFrame> frames,
             const Refusal& refusal);
  // The users at the session's table by chair: user id and stored score.
  std::map<uint16_t, std::pair<uint32_t, int64_t>> SeatedUsers(const RoomSession& session) const;
  // Once the round has finished: each seated user's stored score takes its change, and a score
  // update (202/112) for each joins the frames.
  void Settle(RoomSession& session, std::vector<OutFrame>& frames);
  // The seated session of the frame's connection with its result taken (a violation without a seat).
  RoomSession* SeatedSession(const ReceivedFrame& frame, const char* what);
  std::optional<size_t> RoomIndexOf(uint16_t port) const;
  const ScriptUser* UserById(uint32_t userId) const;
  // A bought prop joins the user's props (the count held in one byte, as the box carries it).
  static void AddProps(ScriptUser& user, uint16_t kind, uint8_t count);

  // What the server's ticker reaches the world through: the world may end before the server.
  struct TickTarget {
    std::mutex mutex;
    GameScript* script = nullptr;
  };

  LoopbackGameServer& server_;
  std::shared_ptr<TickTarget> tick_ = std::make_shared<TickTarget>();
  ScriptConfig config_;
  mutable std::mutex mutex_;
  std::vector<uint16_t> roomPorts_;
  uint32_t sessionCounter_ = 0;
  std::map<uint32_t, std::string> sessions_;  // user id -> access text
  std::map<uint32_t, Bytes> uploads_;         // user id -> the picture's pieces so far
  std::map<ConnectionId, RoomSession> rooms_;
  std::vector<std::string> tableNotes_;
};

}  // namespace olvex::gameserver
