// Payloads the server sends, built field by field at their wire offsets.
//
// Layouts (offsets in bytes from the payload start, little-endian, texts code
// page 936 in zero-padded fields):
//   logon success 101/110   119 + blocks {u16 size, u16 kind, data}
//   logon failure 101/111   132: i32 code, text[128]
//   server type   102/120    36: u16, u16 key, text[32]
//   game kind     102/121   210: u16, u16, u16 kind @4, u32 version @6, u32, text[32] @14 ...
//   server group  102/122    40: u16[4] (4th = key), text[32] @8
//   game server   102/123    67: see GameServerEntryLayout
//   room user     202/110   177 + blocks (kind 3 = name)
//   user status   202/111     9: u32 user, u16 table, u16 chair, u8 status
//   table info    204/140   count + used 18-byte slots only (the client pads to 9218)
//   table frames  400/x     per family, see TableFamily
//
// Owns: nothing. Any thread. Builders never fail: a text the code page lacks is
// written as far as it converts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/GameServer/ByteImage.h"

namespace olvex::gameserver {

inline constexpr size_t kLogonSuccessSize = 119;
inline constexpr size_t kRoomUserSize = 177;
inline constexpr size_t kGameServerEntrySize = 67;
inline constexpr size_t kTableStatusEntrySize = 18;
inline constexpr size_t kTableInfoSlots = 512;
inline constexpr uint16_t kNoSeat = 0xFFFF;

// One extension block of the logon success and the room user record.
Bytes ExtensionBlock(uint16_t kind, const Bytes& data);
Bytes TextBlock(uint16_t kind, const std::string& utf8);

struct LogonSuccess {
  uint16_t faceId = 0;
  uint32_t userId = 0;
  int32_t listValue = 0;  // the fourth of the four int32 at 31; the server list request echoes it
  int64_t score = 0;
  std::string webKey;     // 33 single-byte characters at most
  std::string nickname;   // block 3
  std::string session;    // block 4: every account-service request carries it
  std::string personal;   // block 11
  std::string account;    // block 12
  int64_t bankScore = 0;  // block 209
  bool flag32 = false;    // block 7 with value 32
};
Bytes BuildLogonSuccess(const LogonSuccess& user);
Bytes BuildLogonFailure(int32_t code, const std::string& text);

Bytes BuildServerTypeEntry(uint16_t value, uint16_t key, const std::string& name);
Bytes BuildGameKindEntry(uint16_t kindId, uint32_t version, const std::string& name);
Bytes BuildServerGroupEntry(uint16_t key, const std::string& name);

// Where the values of a game server entry sit. The kind id, the address, the
// name, the sub-type and the minimum score have offsets fixed by the list
// handler; the positions of server id, host number, port and server type within
// the remaining 16-bit slots are this table's choice (wire order of the client's
// field list).
struct GameServerEntryLayout {
  static constexpr size_t kKindId = 2;
  static constexpr size_t kServerId = 4;
  static constexpr size_t kHostNumber = 6;
  static constexpr size_t kPort = 8;
  static constexpr size_t kAddress = 10;
  static constexpr size_t kName = 22;
  static constexpr size_t kServerType = 54;
  static constexpr size_t kSubType = 58;
  static constexpr size_t kMinScore = 59;
};
static_assert(GameServerEntryLayout::kMinScore + 8 == kGameServerEntrySize, "the minimum score closes the entry");
static_assert(GameServerEntryLayout::kName + 32 <= GameServerEntryLayout::kServerType, "the name is 32 bytes");

struct GameServer {
  uint16_t kindId = 0;
  uint16_t serverId = 0;
  uint16_t hostNumber = 1;
  uint16_t port = 0;
  uint32_t address = 0x0100007F;  // 127.0.0.1, first octet in the lowest byte
  std::string name;
  uint16_t serverType = 2;
  uint8_t subType = 0;
  int64_t minScore = 0;
};
Bytes BuildGameServerEntry(const GameServer& server);

struct RoomUser {
  uint32_t userId = 0;
  uint16_t faceId = 0;
  uint8_t gender = 0;
  uint16_t table = kNoSeat;
  uint16_t chair = kNoSeat;
  uint8_t status = 0;
  int64_t score = 0;
  std::string name;
  // The score block's first three counters (values S3): in a match room the match's round the
  // user plays or plays next, the rounds after it, 0; elsewhere zeros.
  std::array<int32_t, 3> counters{};
};
Bytes BuildRoomUser(const RoomUser& user);
Bytes BuildUserStatus(uint32_t userId, uint16_t table, uint16_t chair, uint8_t status);
Bytes BuildRoomLogonResult(uint32_t value);
// 202/112: i32, u32 user id, then the 52-byte score block (score first, the counters as
// RoomUser's at its offset 24); 60 bytes.
Bytes BuildRoomStatus(int32_t value, uint32_t userId, int64_t score, const std::array<int32_t, 3>& counters = {});
Bytes BuildLogonError(int32_t code, const std::string& text);  // 201/111 and 202/113
Bytes BuildRoomMessage(uint16_t typeBits, const std::string& text);  // 206/160, 401/300
Bytes BuildFrameOption(int32_t status, bool lookOn);

struct TableSlot {
  uint8_t t0 = 0;
  uint8_t t1 = 0;
  Bytes raw;  // up to 16 bytes
};
// Count + the given slots only, never the whole 9218-byte image: the client pads.
Bytes BuildTableInfo(uint16_t count, const std::vector<TableSlot>& slots);
Bytes BuildTableStatus(uint16_t table, uint8_t a, uint8_t b);

Bytes BuildUserScore(int64_t p0, int64_t p1, int32_t p2, int32_t p3, int32_t p4);
Bytes BuildLowProInfo(int32_t a, int64_t amount, int32_t seconds);
// 402/1 (14): the result (1 = given), a byte, sender, receiver, gift kind, a word.
Bytes BuildGiftNotify(uint8_t result, uint32_t from, uint32_t to, uint16_t giftId);
// 402/2 (157): a byte, the sender's account (32, code page 936), a word, the text (120, code page 936).
Bytes BuildBugle(const std::string& sender, const std::string& text);
Bytes BuildLowProReturn(uint8_t result, int64_t value, int32_t extra, const std::string& text);
Bytes BuildPropBox(const std::vector<std::pair<uint16_t, uint8_t>>& props);  // at most 8

// Account services and the plaza's extra lists:
//   system config 102/125 542: u8 flag @0, u32 @1, ... u16[255] @32 (zeros but the flag)
//   prop list     130/1   121: u8 N, 8 x {u16 id, u8 flag, i32 prop price, i32 card price, i32 extra} @1
//                              (15 each)
//   bank result   110/460 148: i32 code, i64 @4, i64 @12, text[128] @20
//   mail result   101/115   8: i32, i32
//   sign-in state 101/125  89: bool, i32 @1, i32[7] @5, @33, @61
//   sign-in done  101/127  13: bool, i32 @1, @5, @9
//   password      101/113   1: u8 result
//   personal data 104/146 261: u8 result, text[260] @1
Bytes BuildSystemConfig(bool flag);
// One price-list entry: a prop (1001..1005, flag 1, priced in score per piece) or a membership card
// (1100..1102, flag 0, priced in balance), with the extra value prop rows show.
struct PropListItem {
  uint16_t id = 0;
  uint8_t flag = 0;
  int32_t propPrice = 0;
  int32_t cardPrice = 0;
  int32_t extra = 0;
};
Bytes BuildPropList(const std::vector<PropListItem>& props);  // at most 8
Bytes BuildBankResult(int32_t code, int64_t score, int64_t bank, const std::string& text);
// The mail list (101/114): count, then one 268-byte slot per mail (id, kind, read flag, the text in
// 160 bytes of code page 936, 96 bytes more). At most kMailSlots mails.
struct MailItem {
  int32_t id = 0;
  int32_t kind = 0;
  int32_t read = 0;
  std::string text;  // '|'-separated: title, second line, content
};
inline constexpr size_t kMailSlots = 30;
inline constexpr size_t kMailSlotSize = 268;
Bytes BuildMailList(const std::vector<MailItem>& mails);
// The answer to a mail operation (101/115): the mail id, then the operation done.
Bytes BuildMailResult(int32_t mailId, int32_t operation);
// The sign-in state (101/125, 89 bytes): signed today, the days signed, then the seven days'
// reward kinds, prop flags and counts.
struct SignInState {
  bool signedToday = false;
  int32_t days = 0;
  int32_t kinds[7] = {};
  int32_t itemFlags[7] = {};
  int32_t counts[7] = {};
};
Bytes BuildSignInState(const SignInState& state);
// The sign-in answer (101/127, 13 bytes): success, the reward kind, its prop flag and its count.
Bytes BuildNewSignReturn(bool ok, int32_t kind, int32_t itemFlag, int32_t count);
// The upload answer (104/142, 133 bytes): a 128-byte code page 936 message, a value, success.
Bytes BuildUploadFaceResult(const std::string& message, bool ok);
Bytes BuildPasswordResult(uint8_t result);
Bytes BuildPersonalDataResult(uint8_t result, const std::string& text);
// Chunks of an avatar picture, 1024 data bytes each.
std::vector<Bytes> BuildFaceChunks(const Bytes& picture);

// The three families of table records, by game kind and server type.
enum class TableFamily : uint8_t { AD, B, C };
TableFamily FamilyFor(uint16_t gameKind);

// The claimed hand that the claim offers, the results and the snapshots carry (29 bytes; C 31):
// the pair's two value indices @0, eight meld kinds @2, their value indices @10 and flagged counts
// @18, two numbers @26 and @27, the claimed card's value index @28 (C: two wild-card bytes @29,
// each the value index a wild card stood in for, 255 unused).
struct HandState {
  std::array<uint8_t, 2> loose{};
  std::array<uint8_t, 8> kinds{}, values{}, variants{};
  uint8_t numberA = 0, numberB = 0, claimedCard = 0;
  std::array<uint8_t, 2> wild{};
};
Bytes BuildHandState(TableFamily family, const HandState& state);

struct TableSizes {
  size_t snapshotIdle, snapshotOpening, snapshotPlay;
  size_t start99, start98, turnPass, result, handState;
};
const TableSizes& SizesOf(TableFamily family);

Bytes BuildSnapshotIdle(int64_t round, uint16_t banker);
Bytes BuildGameStart99(TableFamily family, int64_t round, uint16_t seat, uint8_t flags, uint16_t banker,
                       const Bytes& cards);
Bytes BuildCardPlayed(uint16_t seat, uint8_t card);
// 400/124: B also carries whether the pass starts the play phase (@7; the other families start it
// with empty next flags) and whether it offers the banker its claim (@8), then the hand state (@9;
// the other families @7).
Bytes BuildTurnPass(TableFamily family, uint16_t actingSeat, uint8_t flags, uint8_t card, uint16_t nextSeat,
                    uint8_t nextFlags, bool startsPlay = false, bool claimOffered = false,
                    const HandState* hand = nullptr);
// The end of a game, 400/106 (B also 400/110, one seat's win while the others play on; the same
// layout): u8 card @0, u16 source seat @1, i64 score per seat @3 (three; B eight), a per-seat
// block, 36 card codes per seat (@30; B @75), u8 second card @138 (B @363), i64 footer amount @139
// (B @364), u16, bool no-voice @149 (B @374), u16 winner seat @150 (B @375), i32 point total @152
// (B: i32 per seat of eight @377), five bytes, the hand state @161 (B @414).
struct GameResult {
  uint16_t winnerSeat = kNoSeat;
  uint16_t sourceSeat = kNoSeat;
  uint8_t card = 0;
  std::vector<int64_t> seatScores;  // by seat; extra entries are dropped
  std::vector<Bytes> seatHands;     // by seat, cut to 36 codes each
  int64_t footerAmount = 0;         // the change of the seat the record goes to
  int32_t pointTotal = 0;           // the win's points (A, C, D)
  std::vector<int32_t> seatPoints;  // B: each seat's points, by seat
  std::optional<HandState> hand;    // the winner's split
};
Bytes BuildGameResult(TableFamily family, const GameResult& result);
// The same with the winner as the source seat and no hands.
Bytes BuildGameResult(TableFamily family, uint16_t winnerSeat, const std::vector<int64_t>& seatScores);
// 400/105 (B only, 64 bytes): one i64 score change per seat of eight.
Bytes BuildSeatScores(const std::vector<int64_t>& changes);
// 400/160: one byte per seat, three (B eight).
Bytes BuildSeatCounters(TableFamily family, const std::vector<uint8_t>& values);
// 400/130 (C only, 3 bytes): the seat whose auto-play mark shows, and the switch.
Bytes BuildAutoPlayMark(uint16_t seat, bool on);

// The opening, claim and operation frames (their play belongs to the tables; the sizes are
// those of the three families, AD / B / C):
//   game start with hands 400/98  68/47/70: i64 round, u16 seat @8, u8 flags @10, u16 banker @11,
//                                            cards (26/5/26) @13, then the 29/29/31-byte block
//   draw with offer  400/102      36/36/38: u8 count, bytes[2] cards @1, u8 flags @3, u16 seat @4,
//                                            bool @6
//   offer            400/103      33/33/35: u16 seat, u8 flags @2, u8 card @3
//   answer result    400/104      10/10/11: u16 seat, u16 target @2, u8 flags @4, u8 card @5, u8 @6,
//                                            u16 next @7, u8 @9 (C: bool @10)
//   plain draw       400/112             5: u8 count, bytes[2] cards @1, u16 seat @3
struct OpeningSizes {
  size_t start98Cards, snapshotOpening, offer, result, claim;
};
const OpeningSizes& OpeningSizesOf(TableFamily family);
// The offers carry the hand state of their claim (98 @39, 102 @7, 103 @4); null leaves it zero.
Bytes BuildGameStart98(TableFamily family, int64_t round, uint16_t seat, uint8_t flags, uint16_t banker,
                       const Bytes& cards, const HandState* hand = nullptr);
Bytes BuildOperationOffer(TableFamily family, uint8_t count, uint8_t cardA, uint8_t cardB, uint16_t seat, bool extra,
                          uint8_t flags = 0, const HandState* hand = nullptr);
Bytes BuildOperationResult(TableFamily family, uint16_t seat, uint8_t kind, uint8_t card,
                           const HandState* hand = nullptr);
// 400/104 with the meld's flagged cards @6.
Bytes BuildClaim(TableFamily family, uint16_t seat, uint16_t target, uint8_t kind, uint8_t card, uint16_t next,
                 uint8_t flagged = 0);
Bytes BuildPlainDraw(uint16_t seat, uint8_t count, uint8_t cardA, uint8_t cardB);
Bytes BuildSeatValue(uint16_t seat, uint8_t value);  // a plain draw of `value` unnamed cards

// A running table as a returning player's snapshot (401/101) shows it. The seat rows are three
// (B eight); the per-seat blocks and the hand state this server never fills stay zero.
struct MeldEntry {
  uint8_t kind = 0;
  uint8_t card = 0;
  uint8_t flagged = 0;
};
struct TableSnapshot {
  int64_t round = 0;
  uint16_t banker = kNoSeat;
  uint16_t actingSeat = kNoSeat;
  uint8_t actionFlags = 0;
  uint8_t pendingCard = 0;              // play phase: the card the offer is about
  uint16_t currentSeat = kNoSeat;       // play phase: who played the card in the table's centre
  uint8_t currentCard = 0;              // 0: none
  Bytes ownHand;                        // cut to 36
  uint8_t wallCount = 0;
  Bytes valueListB, valueListA;         // value indices of the own declared groups, cut to 8
  std::vector<Bytes> discards;          // by chair, each cut to 34
  std::vector<std::vector<MeldEntry>> melds;  // by chair, each cut to 8
  Bytes choiceValues{255, 255};         // C: the wild cards' chosen values (opening)
  std::vector<bool> autoPlay;           // C: by chair
  std::optional<HandState> hand;        // the claim the own seat is offered
  std::vector<bool> finished;           // B: by chair, the seats that won and are out (play)
};
// The opening snapshot (103/108/110): i64 round, u16 banker @8, own hand @13, the wall count after
// the per-seat block (@52; B @57), the two value lists, the acting seat and its flags, the hand
// state (C: then the choice values and three auto-play marks).
Bytes BuildSnapshotOpening(TableFamily family, const TableSnapshot& state);
// The play snapshot (357/854/364): i64 round, u16 banker @8, u16 acting seat @10, u8 pending card
// @12, u8 flags @13, u16 centre card's seat @14, u8 centre card @16, the discard rows (34 bytes
// each) after a per-seat block, the own hand, the wall count, the meld entries (6 bytes, 8 per
// row), the two value lists, the hand state (C: then two bytes and three auto-play marks; B: then
// the eight finished marks).
Bytes BuildSnapshotPlay(TableFamily family, const TableSnapshot& state);

}  // namespace olvex::gameserver
