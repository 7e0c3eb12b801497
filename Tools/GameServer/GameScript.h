// The scripted game world behind the loopback server: accounts, the server
// lists, rooms with their users, seating, chat (echoed to its sender) and one
// short game per table family.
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
// it (types, kinds and groups once per client process); room logon result, the
// own user record first, the others, then the logon end; the own seat only after
// a seat request; frame option before the snapshot; game frames only after the
// table asked for its frame info.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"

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
  int64_t minScore = 0;
  std::string name;
  std::vector<RoomUser> others;  // users already in the room (they may sit at table 0)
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
};

// A world with one user ("player", user id 1000) and one room per game kind 10,
// 301, 333 and 3001, each with one other user seated at table 0.
ScriptConfig DefaultScriptConfig();
// Three mails for the first user of a manual run or a play-through (the second already read).
std::vector<MailItem> SampleMails();
// Server options whose room listeners match the config's rooms.
ServerOptions OptionsFor(const ScriptConfig& config, const ServerClock* clock = nullptr);

enum class TablePhase : uint8_t { None, LoggedIn, Seated, Idle, Playing, AwaitingResultAck };

class GameScript {
 public:
  GameScript(LoopbackGameServer& server, ScriptConfig config);

  // Registers every responder and the room contexts. Call after Start (the room
  // contexts need the ports).
  void Install();

  // A new client process: the type, kind and group lists go out again.
  void ResetClientProcess();
  // Starts another game on a room connection whose table is idle.
  bool StartGame(ConnectionId room);

  // Sends on a test's call (false for a closed or unknown connection):
  // a room message 206/160; a score update 202/112 for one user; the table list 204/140
  // (count, then the used slots only: tables 0..used-1, each with its chair count).
  bool SendRoomMessage(ConnectionId connection, uint16_t typeBits, const std::string& text);
  bool SendScoreUpdate(ConnectionId connection, uint32_t userId, int64_t score);
  bool SendTableList(ConnectionId connection, uint16_t count, uint16_t used);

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
  };

  // The table-side session: a stand-up answers the own status without a seat; a later request
  // for any table seats the user at another one; a leave during a game ends the user's part.
  void OnStandUp(Reply& reply, const ReceivedFrame& frame);
  void OnLeaveTable(Reply& reply, const ReceivedFrame& frame);
  uint16_t AnyTableFor(const RoomSession& session) const;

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
  void OnCardPlay(Reply& reply, const ReceivedFrame& frame);
  void OnAcknowledge(Reply& reply, const ReceivedFrame& frame);
  // 402/3: answers 402/4 with 1 and takes the price when the user's score covers it, else 0.
  void OnPropertyAction(Reply& reply, const ReceivedFrame& frame);
  void OnPlazaPurchase(Reply& reply, const ReceivedFrame& frame);
  std::vector<OutFrame> GameStart(RoomSession& session);
  std::optional<size_t> RoomIndexOf(uint16_t port) const;
  const ScriptUser* UserById(uint32_t userId) const;

  LoopbackGameServer& server_;
  ScriptConfig config_;
  mutable std::mutex mutex_;
  std::vector<uint16_t> roomPorts_;
  bool staticListsSent_ = false;
  uint32_t sessionCounter_ = 0;
  std::map<uint32_t, std::string> sessions_;  // user id -> access text
  std::map<uint32_t, Bytes> uploads_;         // user id -> the picture's pieces so far
  std::map<ConnectionId, RoomSession> rooms_;
  std::vector<std::string> tableNotes_;
};

}  // namespace olvex::gameserver
