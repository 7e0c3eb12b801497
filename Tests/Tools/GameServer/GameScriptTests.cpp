/*
 * Drives the scripted game world over loopback connections: a raw client writes request frames,
 * and the tests compare the answers, their order and their bytes with what the script should send.
 * A fixture fills a config and then starts a server with a script installed on it; a test that
 * changes the config calls Init again. The plaza logon issues the access text that account
 * requests carry, while a room connection goes through logon, seat, ready and frame info before a
 * round is dealt. Refused requests are mostly tested as silence followed by a recorded violation.
 * Derived fixtures add table rooms, fixed seeds and prepared hands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "Tests/Tools/GameServer/QuietDeck.h"
#include "Tests/Tools/GameServer/RawClient.h"
#include "Tests/Tools/GameServer/TableRecordSizes.h"
#include "Tools/GameServer/GameScript.h"

namespace olvex::gameserver {
namespace {

using test::Frame;
using test::Raw;
using test::RawClient;
using test::RawFrame;
using namespace std::chrono_literals;

// The digest Login sends unless a test passes another. The second one stands for a password that
// does not agree with it.
const char* kUserDigest = "5f4dcc3b5aa765d61d8327deb882cf99";
const char* kOtherDigest = "00000000000000000000000000000000";

// Copies the text without its terminator. The closing zero comes from the zero-filled buffer, and
// the caller must leave room, since memcpy checks nothing.
void PutText(Raw& b, size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }
// Least significant byte first: 1000 (0x3E8) is written as E8 03 00 00.
void PutU32(Raw& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Reads through at(), so a payload shorter than expected throws and fails the test instead of
// reading past its end.
uint16_t U16(const Raw& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
// The top byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
// 24 would not fit in a signed int.
uint32_t U32(const Raw& b, size_t at) {
  return static_cast<uint32_t>(b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16)) |
         (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// The length of 158 is part of the rule: one byte less is reported as a problem. Fields not
// written here stay zero.
Raw AccountLogon(const char* account, const char* digest) {
  Raw b(158);
  PutU32(b, 0, 0x0006000B);
  PutText(b, 4, account);
  PutText(b, 36, digest);
  PutText(b, 105, "tag");
  PutU32(b, 121, 4);
  PutText(b, 125, "device");
  return b;
}

// The version has to be that of the kind the room plays, which VersionOf supplies; with another
// kind's version the logon gets no answer.
Raw RoomLogon(uint32_t version, uint32_t user, const char* digest) {
  Raw b(82);
  PutU32(b, 0, 0x0006000B);
  PutU32(b, 4, version);
  PutU32(b, 8, user);
  PutText(b, 12, digest);
  PutU32(b, 45, 4);
  PutText(b, 49, "device");
  return b;
}

// One leading byte, then two 33-byte texts: the device at 1 and the digest at 34, which ends at
// 67.
Raw FrameInfo(const char* digest) {
  Raw b(67);
  PutText(b, 1, "device");
  PutText(b, 34, digest);
  return b;
}

// The user id and a 33-byte access text. Several account commands share this form, so the frame's
// main and sub numbers alone choose the service.
Raw AccessRequest(uint32_t user, const std::string& access) {
  Raw b(37);
  PutU32(b, 0, user);
  PutText(b, 4, access.c_str());
  return b;
}

// Hands are compared sorted, because the order in which the client's copy and the server hold the
// same cards may differ.
Raw Sorted(Raw b) {
  std::sort(b.begin(), b.end());
  return b;
}

// Reduces frames to their main and sub numbers, so that one comparison covers the count and the
// order of a whole answer.
std::vector<std::pair<uint16_t, uint16_t>> Commands(const std::vector<RawFrame>& frames) {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  for (const RawFrame& f : frames) out.emplace_back(f.main, f.sub);
  return out;
}

// Members are destroyed in reverse order of declaration: the script goes before the server it
// works on, and the server before the clock whose address it was given. Keep that order when
// adding members.
class ScriptedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = DefaultScriptConfig();
    Init();
  }

  // Builds the server and its script as a pair, since the script is bound to that server object.
  // Clients have to connect after the call, with the ports of the new server.
  void Init() {
    server_ = std::make_unique<LoopbackGameServer>(OptionsFor(config_, &clock_));
    // A fatal failure returns from Init alone. When it happens inside SetUp, the framework also
    // skips the test body.
    ASSERT_TRUE(server_->Start());
    script_ = std::make_unique<GameScript>(*server_, config_);
    script_->Install();
  }

  // Stops at the first frame that does not come, so the result can be shorter than n. Check the
  // size or the commands before indexing into it.
  std::vector<RawFrame> ReadFrames(RawClient& c, size_t n) {
    std::vector<RawFrame> out;
    for (size_t i = 0; i < n; ++i) {
      auto f = c.ReadFrame();
      if (!f) break;
      // Not fatal, so a wrong kind byte is reported and the remaining frames are still read.
      EXPECT_EQ(f->kind, 0x41);
      out.push_back(*f);
    }
    return out;
  }

  // Logs in on a fresh plaza connection and returns the answer frames.
  std::vector<RawFrame> Login(RawClient& c, size_t expected, const char* digest = kUserDigest) {
    // The caller says how many frames to expect: 10 for a user without mails, 11 with mails, 1 for
    // a refusal. Frames left unread would be taken for the answer to the next request.
    EXPECT_TRUE(c.Connect(server_->PlazaPort()));
    EXPECT_TRUE(c.Write(Frame(101, 101, AccountLogon("player", digest))));
    return ReadFrames(c, expected);
  }

  // Gives the first room of the kind; the index serves both config_.rooms and RoomPort. An unknown
  // kind falls back to room 0, so pass a kind the config has.
  size_t RoomIndex(uint16_t kind) const {
    for (size_t i = 0; i < config_.rooms.size(); ++i) {
      if (config_.rooms[i].kindId == kind) return i;
    }
    return 0;
  }

  // Returns 0 for a kind that is not configured.
  uint32_t VersionOf(uint16_t kind) const {
    for (const ScriptKind& k : config_.kinds) {
      if (k.kindId == kind) return k.version;
    }
    return 0;
  }

  ManualClock clock_;
  ScriptConfig config_;
  std::unique_ptr<LoopbackGameServer> server_;
  std::unique_ptr<GameScript> script_;
};

TEST_F(ScriptedServer, LoginAnswersSuccessThenEndThenTheLists) {
  RawClient c;
  const std::vector<RawFrame> frames = Login(c, 10);
  using P = std::pair<uint16_t, uint16_t>;
  // Other tests index into this order: the sign-in state is frame 1, the server list frame 7 and
  // the price list frame 9.
  ASSERT_EQ(Commands(frames), (std::vector<P>{{101, 110}, {101, 125}, {101, 112}, {102, 120}, {102, 121}, {102, 122},
                                              {102, 125}, {102, 123}, {102, 124}, {130, 1}}));
  EXPECT_EQ(frames[6].payload.size(), 542u);
  EXPECT_EQ(frames[9].payload.size(), 121u);
  const Raw& ok = frames[0].payload;
  EXPECT_EQ(U32(ok, 5), 1000u);
  // The access block (kind 4) must be there: every account-service request carries it.
  const std::string session = script_->SessionOf(1000).value_or("");
  ASSERT_FALSE(session.empty());
  bool sawAccess = false;
  // The success payload has a fixed part of 119 bytes, then blocks of a two-byte length, a
  // two-byte kind and the data. Each step skips the 4 head bytes and the data: a block of length
  // 32 at 119 puts the next one at 155. The loop condition keeps a block's head inside the
  // payload.
  for (size_t at = 119; at + 4 <= ok.size(); at += 4 + U16(ok, at)) {
    if (U16(ok, at + 2) == 4) {
      // Compares exactly the block's bytes with the session text, so an added terminator would
      // count as a difference.
      sawAccess = Raw(ok.begin() + at + 4, ok.begin() + at + 4 + U16(ok, at)) == Raw(session.begin(), session.end());
    }
  }
  EXPECT_TRUE(sawAccess);
  EXPECT_EQ(frames[4].payload.size(), 210u * config_.kinds.size());
  const Raw& servers = frames[7].payload;
  // Fatal, because the loop reads one 67-byte entry for each room.
  ASSERT_EQ(servers.size(), 67u * config_.rooms.size());
  for (size_t i = 0; i < config_.rooms.size(); ++i) {
    EXPECT_EQ(U16(servers, 67 * i + 2), config_.rooms[i].kindId);
    EXPECT_EQ(U16(servers, 67 * i + 8), server_->RoomPort(i)) << "each entry points at its room listener";
    // Read little-endian, the value stands for the bytes 7F 00 00 01, the loopback address in
    // network order.
    EXPECT_EQ(U32(servers, 67 * i + 10), 0x0100007Fu);
  }
  EXPECT_TRUE(server_->Violations().empty());
}

// A client started anew knows no kind: every logon, on a connection of its own or again on the same
// one, hears the type, kind and group lists before the servers.
TEST_F(ScriptedServer, EveryLogonHearsTheTypeKindAndGroupLists) {
  using P = std::pair<uint16_t, uint16_t>;
  const std::vector<P> whole = {{101, 110}, {101, 125}, {101, 112}, {102, 120}, {102, 121},
                                {102, 122}, {102, 125}, {102, 123}, {102, 124}, {130, 1}};
  RawClient first, second;
  EXPECT_EQ(Commands(Login(first, whole.size())), whole);
  const std::vector<RawFrame> again = Login(second, whole.size());
  EXPECT_EQ(Commands(again), whole) << "the second client of the process";
  ASSERT_EQ(again.size(), whole.size());
  EXPECT_EQ(again[4].payload.size(), 210u * config_.kinds.size());
  // Written directly, because Login would open another connection.
  ASSERT_TRUE(second.Write(Frame(101, 101, AccountLogon("player", kUserDigest))));
  EXPECT_EQ(Commands(ReadFrames(second, whole.size())), whole) << "a logon again on the same connection";
  EXPECT_TRUE(server_->Violations().empty());
}

TEST_F(ScriptedServer, WrongDigestGetsTheLogonFailure) {
  // Gives the user a known digest, so that the logon below with another one has to fail.
  config_.users.front().digest = kUserDigest;
  // The running world was built from the earlier config; it is stopped before Init puts a new one
  // in its place.
  server_->Stop();
  Init();
  RawClient c;
  const std::vector<RawFrame> frames = Login(c, 1, kOtherDigest);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].main, 101);
  EXPECT_EQ(frames[0].sub, 111);
  EXPECT_EQ(frames[0].payload.size(), 132u);
  EXPECT_EQ(c.ReadSome(200), Raw{}) << "no logon end after a failure";
  // A refused logon must leave no session behind, or its access text would open the account
  // services.
  EXPECT_FALSE(script_->SessionOf(1000));
}

TEST_F(ScriptedServer, AccountServicesOnAFreshConnectionNeedTheIssuedAccessText) {
  RawClient login;
  Login(login, 10);
  // All ten logon frames have been read, so the session exists and the optional can be
  // dereferenced. The text belongs to the user and not to the connection, which is why the second
  // client below can use it.
  const std::string access = *script_->SessionOf(1000);
  RawClient service;
  ASSERT_TRUE(service.Connect(server_->PlazaPort()));
  ASSERT_TRUE(service.Write(Frame(110, 140, AccessRequest(1000, access))));
  auto score = service.ReadFrame();
  ASSERT_TRUE(score);
  EXPECT_EQ(score->sub, 141);
  ASSERT_EQ(score->payload.size(), 28u);
  EXPECT_EQ(U32(score->payload, 0), 100000u);

  // The user id is right and the text is not, so the refusal rests on the access text alone.
  ASSERT_TRUE(service.Write(Frame(120, 3, AccessRequest(1000, "forged"))));
  EXPECT_EQ(service.ReadSome(200), Raw{});
  // The server records the violation on its own thread.
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Violations().empty(); }, 20s));
  ASSERT_EQ(server_->Violations().size(), 1u);
  EXPECT_NE(server_->Violations()[0].find("never issued"), std::string::npos);

  // Sent on the connection that has just broken the rule: a violation leaves it open and later
  // requests are served.
  ASSERT_TRUE(service.Write(Frame(120, 1, AccessRequest(1000, access))));
  auto relief = service.ReadFrame();
  ASSERT_TRUE(relief);
  EXPECT_EQ(relief->main, 120);
  EXPECT_EQ(relief->sub, 2);
  EXPECT_EQ(relief->payload.size(), 141u);
  EXPECT_EQ(relief->payload[0], 0) << "0 is a granted claim";
}

TEST_F(ScriptedServer, BankMailSignInPasswordAndPersonalDataAreAnswered) {
  config_.users[0].digest = kUserDigest;
  Init();
  RawClient login;
  Login(login, 10);
  const std::string access = *script_->SessionOf(1000);
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->PlazaPort()));
  // The amount is a 64-bit little-endian number at offset 1, which pushes the user id to the odd
  // offset 9 and the access text to 17. With 33 bytes of text the request ends at 50.
  const auto bank = [&](uint8_t operation, int64_t amount) {
    Raw b(50);
    b[0] = operation;
    for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<uint8_t>(amount >> (8 * i));
    PutU32(b, 9, 1000);
    PutText(b, 17, access.c_str());
    EXPECT_TRUE(c.Write(Frame(110, 450, b)));
    return c.ReadFrame();
  };
  struct Case {
    const char* name;
    uint8_t operation;
    int64_t amount;
    uint32_t code, score, bankScore;
  };
  // The cases run in order on one account that starts with 100000 in score and 5000 in the bank. A
  // deposit of 1000 gives 99000 and 6000, a withdrawal of 500 gives 99500 and 5500, and asking for
  // 9000 is refused with code 1 and both sums unchanged.
  for (const Case& k : {Case{"deposit", 1, 1000, 0, 99000, 6000}, Case{"withdraw", 2, 500, 0, 99500, 5500},
                        Case{"more than the bank holds", 2, 9000, 1, 99500, 5500}}) {
    SCOPED_TRACE(k.name);
    auto answer = bank(k.operation, k.amount);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->sub, 460);
    ASSERT_EQ(answer->payload.size(), 148u);
    EXPECT_EQ(U32(answer->payload, 0), k.code);
    EXPECT_EQ(U32(answer->payload, 4), k.score);
    EXPECT_EQ(U32(answer->payload, 12), k.bankScore);
  }

  // This and the next three requests are all written before an answer is read, so the comparison
  // further down also shows that the answers keep the order of the requests.
  Raw mail(16);
  PutU32(mail, 0, 77);
  PutU32(mail, 4, 1000);
  PutU32(mail, 12, 1);
  ASSERT_TRUE(c.Write(Frame(101, 115, mail)));
  Raw signIn(4);
  PutU32(signIn, 0, 1000);
  ASSERT_TRUE(c.Write(Frame(101, 126, signIn)));
  Raw personal(205);
  PutU32(personal, 0, 1000);
  PutText(personal, 4, kUserDigest);
  PutText(personal, 173, "Renamed");  // the record's name field, its last 32 bytes
  ASSERT_TRUE(c.Write(Frame(104, 145, personal)));
  // A password change names the account at 4 and the old digest at 36. The config gave the user
  // kUserDigest, so kOtherDigest has to be refused.
  Raw password(154);
  PutU32(password, 0, 0x0006000B);
  PutText(password, 4, "player");
  PutText(password, 36, kOtherDigest);
  ASSERT_TRUE(c.Write(Frame(101, 106, password)));
  const std::vector<RawFrame> answers = ReadFrames(c, 4);
  using P = std::pair<uint16_t, uint16_t>;
  // Fatal, because the checks below pick the answers by their index.
  ASSERT_EQ(Commands(answers), (std::vector<P>{{101, 115}, {101, 127}, {104, 146}, {101, 113}}));
  EXPECT_EQ(answers[0].payload, (Raw{77, 0, 0, 0, 1, 0, 0, 0})) << "the mail id, then the operation";
  EXPECT_EQ(answers[2].payload[0], 0);
  EXPECT_EQ(script_->AccountOf(1000)->nickname, "Renamed") << "the world keeps the accepted name for the rooms and tables";
  EXPECT_EQ(answers[3].payload, (Raw{1})) << "the old password's digest does not match";

  // A sign-in for a user who never logged in is a violation and gets no answer.
  PutU32(signIn, 0, 4242);
  // The buffer from above is sent again with the unknown user's id in it.
  ASSERT_TRUE(c.Write(Frame(101, 126, signIn)));
  EXPECT_EQ(c.ReadSome(200), Raw{});
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Violations().empty(); }, 20s));
}

// The logon brings the sign-in state of the user's cycle; today's sign-in answers the day's reward
// (a currency reward goes onto the score) and a second one the same day is refused.
TEST_F(ScriptedServer, TheLogonBringsTheSignInStateAndTodaysSignInItsReward) {
  // Two days are already signed, so today's reward is the entry at index 2 of the seven.
  config_.users[0].signedDays = 2;
  Init();
  RawClient c;
  const std::vector<RawFrame> logon = Login(c, 10);
  ASSERT_EQ(logon[1].sub, 125);
  const Raw& state = logon[1].payload;
  // One byte for today, a four-byte count of signed days and three tables of seven 32-bit numbers:
  // 1 + 4 + 3 * 28 = 89. The tables therefore start at 5, 33 and 61.
  ASSERT_EQ(state.size(), 89u);
  EXPECT_EQ(state[0], 0) << "today not signed";
  EXPECT_EQ(U32(state, 1), 2u);
  for (size_t d = 0; d < 7; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(U32(state, 5 + 4 * d), uint32_t(config_.signIn.kinds[d]));
    EXPECT_EQ(U32(state, 33 + 4 * d), uint32_t(config_.signIn.itemFlags[d]));
    EXPECT_EQ(U32(state, 61 + 4 * d), uint32_t(config_.signIn.counts[d]));
  }
  Raw signIn(4);
  PutU32(signIn, 0, 1000);
  ASSERT_TRUE(c.Write(Frame(101, 126, signIn)));
  // The same bytes a second time, sent without waiting. The clock is manual and is not moved, so
  // both fall on the same day.
  ASSERT_TRUE(c.Write(Frame(101, 126, signIn)));
  const std::vector<RawFrame> answers = ReadFrames(c, 2);
  // A reward answer is an accepted byte, a 64-bit amount and a 32-bit count. The bytes 70 17 read
  // as 0x1770 = 6000, and the count is 3.
  ASSERT_EQ(answers.size(), 2u);
  // Day 2 of the cycle: three times 6000.
  EXPECT_EQ(answers[0].payload, (Raw{1, 0x70, 0x17, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(answers[1].payload[0], 0) << "the second sign-in of the day is refused";
  const std::string access = *script_->SessionOf(1000);
  ASSERT_TRUE(c.Write(Frame(110, 140, AccessRequest(1000, access))));
  auto score = c.ReadFrame();
  ASSERT_TRUE(score);
  // The reward is amount times count, 3 * 6000 = 18000, and has to be added once although two
  // requests were sent.
  EXPECT_EQ(U32(score->payload, 0), 100000u + 18000u);
}

// Upload pieces make the user's picture from the first piece on; the last answers 104/142 with
// success, and the avatar download then serves the new picture.
TEST_F(ScriptedServer, UploadPiecesMakeThePictureThatTheDownloadServes) {
  RawClient c;
  Login(c, 10);
  // The 8-byte head holds the user id, the size as a little-endian word at 4, the last flag at 6
  // and the first flag at 7. The size and the frame length are separate parameters, so that one
  // case can make them disagree.
  const auto piece = [](uint16_t size, bool last, bool first, uint8_t fill, size_t length) {
    Raw p(length, fill);
    PutU32(p, 0, 1000);
    p[4] = uint8_t(size & 0xFF);
    p[5] = uint8_t(size >> 8);
    p[6] = last ? 1 : 0;
    p[7] = first ? 1 : 0;
    return p;
  };
  // 2048 picture bytes and the head make 2056. This piece is not the last and gets no answer, so
  // the next frame read belongs to the second piece.
  ASSERT_TRUE(c.Write(Frame(104, 140, piece(2048, false, true, 7, 2056))));
  ASSERT_TRUE(c.Write(Frame(104, 140, piece(3, true, false, 9, 11))));
  auto done = c.ReadFrame();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->sub, 142);
  // The result flag is the final byte of the 133, at offset 132.
  ASSERT_EQ(done->payload.size(), 133u);
  EXPECT_EQ(done->payload[132], 1);
  Raw ask(4);
  PutU32(ask, 0, 1000);
  ASSERT_TRUE(c.Write(Frame(104, 141, ask)));
  size_t total = 0, sevens = 0, nines = 0;
  // A chunk has 12 head bytes and room for 1024 picture bytes, so 2048 + 3 = 2051 bytes take three
  // chunks, the last with 3 bytes. Only the stated length of each chunk is counted.
  for (int chunk = 0; chunk < 3; ++chunk) {
    auto f = c.ReadFrame();
    ASSERT_TRUE(f);
    const size_t length = U32(f->payload, 4);
    total += length;
    for (size_t i = 0; i < length; ++i) {
      sevens += f->payload[12 + i] == 7 ? 1 : 0;
      nines += f->payload[12 + i] == 9 ? 1 : 0;
    }
  }
  EXPECT_EQ(total, 2051u);
  EXPECT_EQ(nines, 3u);
  EXPECT_EQ(sevens, 2048u) << "the first piece's picture bytes, after its 8-byte head";
  EXPECT_TRUE(server_->Violations().empty());

  // A last piece with no first one: refused. One longer than it says never passes the frame check.
  ASSERT_TRUE(c.Write(Frame(104, 140, piece(5, true, false, 1, 13))));
  // This refusal is answered, with a result byte of 0, unlike the malformed piece after it.
  auto refused = c.ReadFrame();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->sub, 142);
  EXPECT_EQ(refused->payload[132], 0);
  // Says 100 picture bytes but carries 13 - 8 = 5. The length rule stops it before the upload is
  // looked at, so there is no answer.
  ASSERT_TRUE(c.Write(Frame(104, 140, piece(100, true, true, 1, 13))));
  EXPECT_EQ(c.ReadSome(200), Raw{});
  // Both bad pieces count: the one answered with a refusal and the one dropped for its length.
  ASSERT_TRUE(server_->WaitUntil([&] { return server_->Violations().size() == 2; }, 20s));
}

// A user's mails follow the prop list after every logon; a read operation for one of them marks it
// read in the world (sent so the next time), another operation or an unknown id marks nothing, and
// every operation is answered with its mail id and operation.
TEST_F(ScriptedServer, MailsGoOutAfterTheLogonAndAReadOperationMarksOneRead) {
  // Two mails that differ in their read field, 0 and 1, so the list can show that the state is
  // sent for each mail.
  config_.users[0].mails = {{11, 7, 0, "Welcome|From the team|Enjoy the tables"}, {12, 8, 1, "Old|Read|Gone"}};
  Init();
  RawClient login;
  const std::vector<RawFrame> frames = Login(login, 11);
  ASSERT_EQ(frames.size(), 11u);
  EXPECT_EQ(frames[9].main, 130);
  ASSERT_EQ(frames[10].main, 101);
  ASSERT_EQ(frames[10].sub, 114);
  const Raw& list = frames[10].payload;
  // A count and then 268 bytes for each mail: three 32-bit numbers, followed by the text from
  // offset 12 of the entry.
  ASSERT_EQ(list.size(), 4u + 2 * 268);
  EXPECT_EQ(U32(list, 0), 2u);
  EXPECT_EQ(U32(list, 4), 11u);
  EXPECT_EQ(U32(list, 8), 7u);
  EXPECT_EQ(U32(list, 12), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data() + 16)), "Welcome|From the team|Enjoy the tables");
  // The second entry starts at 4 + 268 = 272, and its read field lies 8 bytes further on.
  EXPECT_EQ(U32(list, 4 + 268 + 8), 1u);

  struct Case {
    const char* name;
    uint32_t mailId, operation;
    int32_t firstRead;
  };
  // The case that marks the mail read has to come last, as the two before it expect the mail to be
  // still unread.
  for (const Case& k : {Case{"another operation", 11, 2, 0}, Case{"an unknown mail", 99, 1, 0},
                        Case{"read", 11, 1, 1}}) {
    SCOPED_TRACE(k.name);
    Raw mail(16);
    PutU32(mail, 0, k.mailId);
    PutU32(mail, 4, 1000);
    PutU32(mail, 8, 7);
    PutU32(mail, 12, k.operation);
    ASSERT_TRUE(login.Write(Frame(101, 115, mail)));
    auto answer = login.ReadFrame();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->sub, 115);
    EXPECT_EQ(U32(answer->payload, 0), k.mailId);
    EXPECT_EQ(U32(answer->payload, 4), k.operation);
    // Looks at the first mail in every case, also in the one that names mail 99, to show that an
    // unknown id changes nothing there.
    EXPECT_EQ(script_->MailsOf(1000).at(0).read, k.firstRead);
  }
  RawClient again;
  const std::vector<RawFrame> next = Login(again, 11);  // the lists again, then the mails last
  ASSERT_EQ(next.size(), 11u);
  ASSERT_EQ(next[10].sub, 114);
  EXPECT_EQ(U32(next[10].payload, 12), 1u) << "the read mail goes out read";
}

TEST_F(ScriptedServer, RoomMessagesScoreUpdatesAndTheTableListGoOutOnATestsCall) {
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->RoomPort(0)));
  // Connecting on the client side does not mean the server has registered the connection yet, so
  // the test waits for its id.
  const std::optional<ConnectionId> id = server_->WaitForConnection(server_->RoomPort(0));
  ASSERT_TRUE(id);
  ASSERT_TRUE(script_->SendRoomMessage(*id, 0x1002, "bye"));
  ASSERT_TRUE(script_->SendScoreUpdate(*id, 1000, 777));
  ASSERT_TRUE(script_->SendTableList(*id, 100, 3));
  const std::vector<RawFrame> frames = ReadFrames(c, 3);
  using P = std::pair<uint16_t, uint16_t>;
  // No logon took place on this connection: the three calls send their frames at the test's word,
  // in the order of the calls.
  ASSERT_EQ(Commands(frames), (std::vector<P>{{206, 160}, {202, 112}, {204, 140}}));
  EXPECT_EQ(U16(frames[0].payload, 0), 0x1002);
  EXPECT_EQ(U32(frames[1].payload, 4), 1000u);
  EXPECT_EQ(U32(frames[1].payload, 8), 777u);
  EXPECT_EQ(frames[2].payload.size(), 2u + 3 * 18) << "the used slots only; the client pads";
  EXPECT_EQ(U16(frames[2].payload, 0), 100);
  // A connection id the server does not know gives false instead of a frame.
  EXPECT_FALSE(script_->SendRoomMessage(999999, 1, "nobody"));
}

// The table-list rooms: one of sub-kind 1 per kind the ordinary rooms play, listed in the server
// list, whose logon ends with its tables; a second call adds none, and an ordinary room's logon
// lists no tables.
TEST_F(ScriptedServer, TableListRoomsListTheirTablesAtTheLogonForEveryKind) {
  const size_t ordinary = config_.rooms.size();
  // Called twice on purpose: the second call has to find each kind's room present and add nothing.
  AddTableListRooms(config_);
  AddTableListRooms(config_);
  // One room was added for each kind. The total doubles because each ordinary room of the default
  // config plays a kind of its own.
  ASSERT_EQ(config_.rooms.size(), 2 * ordinary);
  server_->Stop();
  Init();
  RawClient plaza;
  const std::vector<RawFrame> frames = Login(plaza, 10);
  ASSERT_EQ(frames.size(), 10u);
  const Raw& servers = frames[7].payload;
  ASSERT_EQ(servers.size(), 67u * config_.rooms.size());
  // One set comes from the config and the other from the bytes of the server list, so a room that
  // is configured but listed with a wrong kind would show.
  std::set<uint16_t> kinds, listed;
  for (size_t i = 0; i < config_.rooms.size(); ++i) {
    kinds.insert(config_.rooms[i].kindId);
    if (config_.rooms[i].subType == 1) listed.insert(U16(servers, 67 * i + 2));
  }
  EXPECT_EQ(listed, kinds) << "a table-list room for every kind";
  // The added rooms follow the ordinary ones, so the old count is the index of the first
  // table-list room.
  for (const size_t room : {size_t{0}, ordinary}) {
    RawClient c;
    ASSERT_TRUE(c.Connect(server_->RoomPort(room)));
    ASSERT_TRUE(c.Write(Frame(201, 102, RoomLogon(VersionOf(config_.rooms[room].kindId), 1000, kUserDigest))));
    const std::vector<RawFrame> answer = ReadFrames(c, 4);
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer.back().main, 201);
    EXPECT_EQ(answer.back().sub, 112);
    // Silence is checked with a short wait and an expected frame with a longer one, which keeps
    // the test quick without making it fail on a slow machine.
    auto next = c.ReadFrame(room == 0 ? 200 : 2000);
    if (room == 0) {
      EXPECT_FALSE(next) << "an ordinary room lists no tables by itself";
      continue;
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(next->main, 204);
    EXPECT_EQ(next->sub, 140);
    EXPECT_EQ(U16(next->payload, 0), 8);
  }
  EXPECT_TRUE(server_->Violations().empty());
}

TEST_F(ScriptedServer, ServerListRequestsAreAnsweredForLoggedInUsersOnly) {
  // The same request bytes are sent before and after the logon, so the logon is what makes the
  // difference.
  Raw request(26);
  PutU32(request, 0, 1000);
  RawClient early;
  ASSERT_TRUE(early.Connect(server_->PlazaPort()));
  ASSERT_TRUE(early.Write(Frame(102, 123, request)));
  EXPECT_EQ(early.ReadSome(200), Raw{});
  // The server records the violation on its own thread.
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Violations().empty(); }, 20s));
  ASSERT_EQ(server_->Violations().size(), 1u);
  EXPECT_NE(server_->Violations()[0].find("never logged in"), std::string::npos);

  RawClient login;
  Login(login, 10);
  // Only the early request was a violation; this one is answered with the two server-list frames
  // and without the type, kind and group lists of a logon.
  ASSERT_TRUE(login.Write(Frame(102, 123, request)));
  using P = std::pair<uint16_t, uint16_t>;
  const std::vector<RawFrame> list = ReadFrames(login, 2);
  EXPECT_EQ(Commands(list), (std::vector<P>{{102, 123}, {102, 124}})) << "a fresh server list, nothing else";
  EXPECT_EQ(list[0].payload.size(), 67u * config_.rooms.size());
}

TEST_F(ScriptedServer, ChatIsEchoedWithTheSendersIdAfterTheRoomLogonOnly) {
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->RoomPort(0)));
  // A 14-byte head and five bytes of text. The length word at 0 says 5, and the sender's id at 6
  // is left at zero.
  Raw chat(14 + 5);
  chat[0] = 5;
  PutText(chat, 14, "hello");
  ASSERT_TRUE(c.Write(Frame(202, 120, chat)));
  EXPECT_EQ(c.ReadSome(200), Raw{}) << "no chat before the room logon";
  // The server records the violation on its own thread.
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Violations().empty(); }, 20s));
  ASSERT_EQ(server_->Violations().size(), 1u);

  ASSERT_TRUE(c.Write(Frame(201, 102, RoomLogon(VersionOf(config_.rooms[0].kindId), 1000, kUserDigest))));
  // Takes the four frames of the room logon off the connection, so that the next frame read is the
  // echo.
  ReadFrames(c, 4);
  ASSERT_TRUE(c.Write(Frame(202, 120, chat)));
  auto echo = c.ReadFrame();
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->sub, 120);
  // The echo is the request with the sender's id filled in at offset 6; each other byte has to
  // come back unchanged.
  Raw expected = chat;
  PutU32(expected, 6, 1000);
  EXPECT_EQ(echo->payload, expected);
}

// The kind is a little-endian word and the quantity a single byte, so the user id sits at the odd
// offset 3. The access text takes the last 33 of the 40 bytes.
Raw PropertyAction(uint16_t kind, uint8_t quantity, uint32_t user, const std::string& access) {
  Raw b(40);
  b[0] = static_cast<uint8_t>(kind);
  b[1] = static_cast<uint8_t>(kind >> 8);
  b[2] = quantity;
  PutU32(b, 3, user);
  PutText(b, 7, access.c_str());
  return b;
}

TEST_F(ScriptedServer, PropPurchasesAnswerOneWhileTheScoreCoversThemAndTakeThePrice) {
  RawClient login;
  Login(login, 10);
  const std::string access = *script_->SessionOf(1000);
  RawClient room;
  ASSERT_TRUE(room.Connect(server_->RoomPort(0)));
  ASSERT_TRUE(room.Write(Frame(201, 102, RoomLogon(VersionOf(config_.rooms[0].kindId), 1000, kUserDigest))));
  ReadFrames(room, 4);
  // The order matters, since each purchase starts from the score the one before it left. Two at
  // 20000 bring 100000 down to 60000, three more bring it to exactly 0, and then even a price of
  // 500 is refused.
  struct Case {
    uint16_t kind;
    uint8_t quantity;
    uint8_t answer;
  } cases[] = {
      {1005, 2, 1},  // 40000 of 100000
      {1005, 3, 1},  // 60000 of 60000: exactly covered
      {1001, 1, 0},  // 500 of 0
      {1009, 1, 0},  // not sold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " x " + std::to_string(c.quantity));
    ASSERT_TRUE(room.Write(Frame(402, 3, PropertyAction(c.kind, c.quantity, 1000, access))));
    auto answer = room.ReadFrame();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->main, 402);
    EXPECT_EQ(answer->sub, 4);
    EXPECT_EQ(answer->payload, Raw{c.answer});
  }
  // The score the purchases left is the one the account services report.
  ASSERT_TRUE(login.Write(Frame(110, 140, AccessRequest(1000, access))));
  // Asked on the plaza connection, which shows that the purchases in the room and the account
  // services work on one score.
  auto score = login.ReadFrame();
  ASSERT_TRUE(score);
  EXPECT_EQ(U32(score->payload, 0), 0u);
  EXPECT_TRUE(server_->Violations().empty());

  // Checked after the clean run, so that the violation found below can come from this request
  // alone.
  ASSERT_TRUE(room.Write(Frame(402, 3, PropertyAction(1001, 1, 1000, "forged"))));
  EXPECT_EQ(room.ReadSome(200), Raw{});
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Violations().empty(); }, 20s));
  EXPECT_NE(server_->Violations()[0].find("never issued"), std::string::npos);
}

// The plaza's shop: the price list after a login lists the five props and three cards; a 130/2
// purchase of a prop takes price x count from the score, of a card its price from the balance, and
// the answer byte says whether it did; a bought prop joins the user's prop box (130/3), and what the
// web side moves on the account (WebAccounts) the next score answer carries too.
TEST_F(ScriptedServer, PlazaPurchasesAnswerOneWhenTheScoreOrBalanceCoversThem) {
  RawClient c;
  const std::vector<RawFrame> login = Login(c, 10);
  ASSERT_EQ(login.size(), 10u);
  const Raw& list = login[9].payload;
  // A count byte and eight entries of 15 bytes make 121. Within an entry the kind is at 0, the
  // prop flag at 2 and the price at 7.
  ASSERT_EQ(list.size(), 121u);
  EXPECT_EQ(list[0], 8) << "eight entries in use";
  EXPECT_EQ(U16(list, 1), 1001);
  EXPECT_EQ(list[3], 1) << "a prop's flag";
  EXPECT_EQ(U16(list, 1 + 5 * 15), 1100);
  EXPECT_EQ(list[1 + 5 * 15 + 2], 0) << "a card's flag";
  EXPECT_EQ(U32(list, 1 + 6 * 15 + 7), 98u) << "the month card's price";
  // Returns the answer byte, or -1 when no frame came, so a missing answer cannot be mistaken for
  // a refusal, which is 0.
  const auto buy = [&](uint16_t kind, uint8_t count) {
    Raw b(7);
    PutU32(b, 0, 1000);
    b[4] = static_cast<uint8_t>(kind & 0xFF);
    b[5] = static_cast<uint8_t>(kind >> 8);
    b[6] = count;
    EXPECT_TRUE(c.Write(Frame(130, 2, b)));
    auto answer = c.ReadFrame();
    EXPECT_TRUE(answer && answer->main == 130 && answer->sub == 2 && answer->payload.size() == 1u);
    return answer ? int(answer->payload.at(0)) : -1;
  };
  // Reads the score at 0 and the balance at 16 from one account answer, so both sums are compared
  // as they stood at the same moment.
  const auto score = [&] {
    EXPECT_TRUE(c.Write(Frame(110, 140, AccessRequest(1000, *script_->SessionOf(1000)))));
    auto answer = c.ReadFrame();
    return answer ? std::make_pair(U32(answer->payload, 0), U32(answer->payload, 16)) : std::make_pair(0u, 0u);
  };
  // The prop box's count of a kind (0 when the box lists none).
  const auto owned = [&](uint16_t kind) {
    // The box is a count byte and eight entries of three bytes, a kind word and a count byte: 1 +
    // 8 * 3 = 25.
    Raw q(4);
    PutU32(q, 0, 1000);
    EXPECT_TRUE(c.Write(Frame(130, 3, q)));
    auto answer = c.ReadFrame();
    EXPECT_TRUE(answer && answer->main == 130 && answer->sub == 3 && answer->payload.size() == 25u);
    if (!answer || answer->payload.size() < 25u) return -1;
    // The second bound keeps the loop inside the eight entries even if the count byte were larger.
    for (size_t i = 0; i < answer->payload[0] && i < 8; ++i)
      if (U16(answer->payload, 1 + 3 * i) == kind) return int(answer->payload[3 + 3 * i]);
    return 0;
  };
  EXPECT_EQ(owned(1001), 2) << "the box the world starts the user with";
  EXPECT_EQ(owned(1003), 0);
  struct Case {
    const char* what;
    uint16_t kind;
    uint8_t count;
    int answer;
    uint32_t score, balance;  // after it
    int owned1003;
  };
  // Each row gives the state after it, starting from a score of 100000 and a balance of 600. Three
  // props at 300 leave 99100, the card at 98 leaves 502, and one more prop leaves 98800. The
  // refused rows repeat the sums of the row before them: 255 * 1000 = 255000 is more than 99100,
  // and 798 is more than 502.
  const Case cases[] = {
      {"3 x prop 1003 at 300", 1003, 3, 1, 99100, 600, 3},
      {"the month card at 98", 1101, 1, 1, 99100, 502, 3},
      {"the year card at 798: too little balance", 1102, 1, 0, 99100, 502, 3},
      {"255 x prop 1005 at 1000: too little score", 1005, 255, 0, 99100, 502, 3},
      {"a count of 0", 1001, 0, 0, 99100, 502, 3},
      {"a kind not on the list", 1006, 1, 0, 99100, 502, 3},
      {"1 x prop 1003 more", 1003, 1, 1, 98800, 502, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(buy(k.kind, k.count), k.answer);
    EXPECT_EQ(score(), std::make_pair(k.score, k.balance));
    EXPECT_EQ(owned(1003), k.owned1003);
  }
  EXPECT_EQ(owned(1101), 0) << "a card is no prop";
  WebAccounts& accounts = *script_;
  // The score goes from 98800 to 99300 and the balance from 502 to 202; the account answer has to
  // show both without another logon.
  EXPECT_TRUE(accounts.Move("player", 500, -300));
  EXPECT_EQ(score(), std::make_pair(99300u, 202u));
  // One more than the 202 that are left, so the refusal is tested right at its limit.
  EXPECT_FALSE(accounts.Move("player", 0, -203)) << "more than the balance";
  EXPECT_FALSE(accounts.Move("nobody", 1, 0));
  EXPECT_EQ(score(), std::make_pair(99300u, 202u)) << "a refused move moves nothing";
  EXPECT_EQ(script_->AccountOf(1000)->props.at(1003), 4);
  EXPECT_TRUE(server_->Violations().empty());
}

// An account made through the web side's registration is the world's from then on: it logs on with
// the digest it was registered with (and with no other), a second registration of its name or of an
// account the world holds is refused as taken, and without the world's accounts nothing is kept.
TEST_F(ScriptedServer, AnAccountRegisteredOnTheWebSideLogsOnWithItsDigest) {
  // The ledger is the web side's way to the world's accounts. Passing it or a null pointer decides
  // below whether a registration is kept.
  WebLedger ledger;
  ledger.accounts = script_.get();
  // Calls the web answering function directly with a request target and returns its body, so no
  // web connection is needed.
  const auto enrol = [&](const std::string& account, const char* digest, WebLedger* books) {
    return AnswerWebTarget(std::string(web::kRegisterPath) + "?account=" + account + "&password=" + digest, books).body;
  };
  const std::string taken = "\"status\":" + std::to_string(web::kTakenStatus);
  EXPECT_NE(enrol("newcomer", kUserDigest, &ledger).find("\"status\":0"), std::string::npos);
  EXPECT_NE(enrol("newcomer", kOtherDigest, &ledger).find(taken), std::string::npos) << "the name is held now";
  EXPECT_NE(enrol("player", kOtherDigest, &ledger).find(taken), std::string::npos) << "the world's own account";
  // Without a ledger the registration is still answered with status 0. That it kept nothing shows
  // further down, when the logon of this name fails.
  EXPECT_NE(enrol("passerby", kUserDigest, nullptr).find("\"status\":0"), std::string::npos);

  // Uses a connection of its own for each attempt and reads the first frame only, which tells
  // success (110) from refusal (111).
  const auto logon = [&](const char* account, const char* digest) {
    RawClient c;
    EXPECT_TRUE(c.Connect(server_->PlazaPort()));
    EXPECT_TRUE(c.Write(Frame(101, 101, AccountLogon(account, digest))));
    const std::vector<RawFrame> frames = ReadFrames(c, 1);
    // The user id is read only from a success payload, where it lies at offset 5; a refusal gives
    // 0. With no frame at all, both parts are 0.
    return frames.empty() ? std::make_pair(uint16_t(0), uint32_t(0))
                          : std::make_pair(frames[0].sub, frames[0].sub == 110 ? U32(frames[0].payload, 5) : 0u);
  };
  // A successful first logon gives the id that the account lookup below needs.
  const auto [sub, userId] = logon("newcomer", kUserDigest);
  EXPECT_EQ(sub, 110) << "the logon success";
  EXPECT_GT(userId, 1000u) << "a user id of its own";
  ASSERT_TRUE(script_->AccountOf(userId));
  EXPECT_EQ(script_->AccountOf(userId)->account, "newcomer");
  EXPECT_EQ(logon("newcomer", kOtherDigest).first, 111) << "another digest is refused";
  EXPECT_EQ(logon("passerby", kUserDigest).first, 111) << "registered without the world's accounts";
  EXPECT_TRUE(server_->Violations().empty());
}

TEST_F(ScriptedServer, AvatarDownloadSendsChunksUntilTheTotal) {
  RawClient avatar;
  ASSERT_TRUE(avatar.Connect(server_->PlazaPort()));
  // A whole frame written by hand: its length 12, then main 0x68 = 104, sub 0x8D = 141 and user id
  // 0x3E8 = 1000, each little-endian. No logon comes before it, so the download works without one.
  ASSERT_TRUE(avatar.Write(Raw{0x0C, 0x00, 0x20, 0x41, 0x68, 0x00, 0x8D, 0x00, 0xE8, 0x03, 0x00, 0x00}));
  Raw picture;
  // 2500 bytes go out as 1024, 1024 and 452. The last chunk keeps the full payload size of 1036
  // all the same.
  for (int i = 0; i < 3; ++i) {
    auto chunk = avatar.ReadFrame();
    ASSERT_TRUE(chunk);
    ASSERT_EQ(chunk->payload.size(), 1036u);
    EXPECT_EQ(U32(chunk->payload, 0), 2500u);
    const uint32_t n = U32(chunk->payload, 4);
    // Takes only the n picture bytes after the 12-byte head, so the unused rest of the last chunk
    // does not end up in the picture.
    picture.insert(picture.end(), chunk->payload.begin() + 12, chunk->payload.begin() + 12 + n);
  }
  EXPECT_EQ(picture, config_.users.front().avatar);
}

// Kind and server type together pick a room, because one kind can have rooms of two server types.
struct KindCase {
  uint16_t kind;
  uint16_t serverType;
  size_t bots;  // seated by the world beside the one configured other player
};

// Adds table rooms to the default world and fixes the round seed, so that a test can compute the
// deck it expects. EnterAndSit takes a client as far as a seat at table 0; getting ready and
// asking for the frame info are left to the test, because their order is part of what is tested.
class SeatedTable : public ScriptedServer {
 protected:
  void SetUp() override {
    config_ = DefaultScriptConfig();
    AddTableARoom(config_);
    config_.round.seed = 21;
    Init();
  }

  // What the readiness of a table at A, C or D (one bot, the room's other player) brings: the
  // bot's record and its sit status, then the other player's and the bot's ready statuses.
  static constexpr size_t kReadyFrames = 4;

  // Compares the server type too: RoomIndex would stop at the first room of kind 3001 and miss its
  // match room.
  size_t RoomOf(const KindCase& k) const {
    for (size_t i = 0; i < config_.rooms.size(); ++i) {
      if (config_.rooms[i].kindId == k.kind && config_.rooms[i].serverType == k.serverType) return i;
    }
    return 0;
  }

  // A round of the kind that runs to its empty wall (chairs 0 to 2, the own seat the banker),
  // dealt for the first round's seed.
  static RoundScript Quiet(uint16_t kind) {
    test::QuietTable table;
    table.kind = kind;
    table.seed = 21;
    RoundScript script;
    script.seed = 21;
    // No offers are made, so the turns follow each other in a fixed order and a test can name each
    // frame it expects.
    script.offers = false;
    const std::optional<ScriptedDeck> deck = test::QuietDeck(table);
    // Not fatal, because the fatal assertions need a function that returns nothing. The check
    // below keeps an empty result from being dereferenced.
    EXPECT_TRUE(deck);
    if (deck) script.deck = *deck;
    return script;
  }

  // Login, room logon and a seat at table 0; returns the room connection's id.
  ConnectionId EnterAndSit(RawClient& plaza, RawClient& c, size_t room, std::vector<RawFrame>* lists = nullptr,
                           std::vector<RawFrame>* logonFrames = nullptr) {
    // The plaza logon comes first and the room logon repeats its user id and digest, since the
    // script compares the digests of the two.
    const std::vector<RawFrame> login = Login(plaza, 10);
    if (lists != nullptr) *lists = login;
    const uint16_t kind = config_.rooms[room].kindId;
    EXPECT_TRUE(c.Connect(server_->RoomPort(room)));
    EXPECT_TRUE(c.Write(Frame(201, 102, RoomLogon(VersionOf(kind), 1000, kUserDigest))));
    using P = std::pair<uint16_t, uint16_t>;
    // The room logon is answered by three frames and one more for each other player. The own user
    // record is at index 1 and the 201/112 result comes last.
    const std::vector<RawFrame> logon = ReadFrames(c, 3 + config_.rooms[room].others.size());
    if (logonFrames != nullptr) *logonFrames = logon;
    EXPECT_EQ(Commands(logon).back(), (P{201, 112}));
    EXPECT_EQ(U32(logon[1].payload, 2), 1000u) << "the own user comes first";
    const std::optional<ConnectionId> id = server_->WaitForConnection(server_->RoomPort(room));
    EXPECT_TRUE(id);
    EXPECT_EQ(script_->PhaseOf(*id), TablePhase::LoggedIn);
    EXPECT_TRUE(c.Write(Frame(0, 1)));  // the client's answer to the room logon result
    // Table and chair are both 0xFFFF, which asks for any free seat, and the password length is 0.
    EXPECT_TRUE(c.Write(Frame(202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0})));
    // The own sit status comes first, then one for each other player at the table.
    const std::vector<RawFrame> seat = ReadFrames(c, 1 + config_.rooms[room].others.size());
    EXPECT_EQ(seat.at(0).main, 202);
    EXPECT_EQ(seat[0].sub, 111);
    EXPECT_EQ(U32(seat[0].payload, 0), 1000u);
    EXPECT_EQ(U16(seat[0].payload, 6), 0) << "chair 1 is taken by the other user";
    // An id of 0 stands for a connection that was not found. The failure is already recorded
    // above, and the function has to return something.
    return id.value_or(0);
  }
};

class TableScenario : public SeatedTable, public ::testing::WithParamInterface<KindCase> {};

// Plays the own seat (chair 0) through a round as a table would: the first card of the hand on
// each turn, a claim offered taken, the first meld offered taken and every later offer declined,
// an acknowledgement after each turn pass and answer result. Returns the frames from the game
// start to the result and the score updates after it, or stops at the first unexpected one.
std::vector<RawFrame> PlayRound(RawClient& c, uint16_t kind, Raw& hand, size_t seated) {
  bool melded = false;
  // Kind 301 takes a five-byte answer and the other kinds two bytes. The extra bytes stay zero; a
  // wrong size would break the length rule.
  const auto answer = [&](uint16_t sub, uint8_t bit, uint8_t card) {
    Raw record(kind == 301 ? 5 : 2, 0);
    record[0] = bit;
    record[1] = card;
    EXPECT_TRUE(c.Write(Frame(400, sub, record)));
  };
  std::vector<RawFrame> frames;
  // The number of hand places in the start frame, not of cards held: a seat with 25 cards leaves
  // one of the 26 places zero, and those zeros are removed when the hand is read.
  const size_t dealt = kind == 10 ? 5 : 26;
  const TableRules rules(kind);
  // A meld takes plain cards before flagged ones, as the server lays it.
  const auto take = [&](uint8_t card, size_t n) {
    // The first pass removes plain cards of the value and the second the flagged ones, until n are
    // gone. erase() returns the following position, so the iterator moves on only when nothing was
    // erased.
    for (int pass = 0; pass < 2; ++pass) {
      for (auto at = hand.begin(); at != hand.end() && n > 0;) {
        if (rules.ValueIndex(*at) == rules.ValueIndex(card) && TableRules::IsFlagged(*at) == (pass == 1)) {
          at = hand.erase(at);
          --n;
        } else {
          ++at;
        }
      }
    }
    // A rest means that the local hand no longer matches the server's, and the later plays would
    // be wrong too.
    EXPECT_EQ(n, 0u);
  };
  size_t scores = 0;
  bool opening = false;
  // The bound ends a round that goes round in circles; a normal one returns from inside the loop.
  for (int step = 0; step < 3000; ++step) {
    std::optional<RawFrame> f = c.ReadFrame();
    if (!f) {
      std::string seen;
      for (const RawFrame& g : frames) seen += " " + std::to_string(g.main) + "/" + std::to_string(g.sub);
      ADD_FAILURE() << "the round stopped after" << seen;
      return frames;
    }
    frames.push_back(*f);
    // One score update follows the result for each seated player, so the last of them marks the
    // end. The counter moves only for these frames, because the conditions before it are checked
    // first.
    if (f->main == 202 && f->sub == 112 && ++scores == seated) return frames;
    if (f->main != 400) continue;
    // Checks each table frame's size against its kind before the code below reads it at fixed
    // offsets.
    EXPECT_EQ(test::TableRecordProblem(kind, f->sub, f->payload.size()), "");
    const Raw& p = f->payload;
    bool play = false;
    switch (f->sub) {
      case 98:
      case 99:
        // Cards start at offset 13 in both start frames. Frame 98 opens a round in which groups
        // are declared before the first play; after frame 99 the seat named at offset 8 plays at
        // once.
        hand.assign(p.begin() + 13, p.begin() + 13 + static_cast<std::ptrdiff_t>(dealt));
        hand.erase(std::remove(hand.begin(), hand.end(), 0), hand.end());
        opening = f->sub == 98;
        if (f->sub == 98 && U16(p, 8) == 0) {
          answer(2, 0, 0);  // the own group declined
        } else {
          play = f->sub == 99 && U16(p, 8) == 0;
        }
        break;
      case 102:
        EXPECT_EQ(U16(p, 4), 0) << "draws with an offer go to the own seat only";
        // The first byte is the number of cards drawn and the cards follow it. The offer that
        // comes with the draw is not taken: the seat simply plays.
        hand.insert(hand.end(), p.begin() + 1, p.begin() + 1 + p[0]);
        play = true;
        break;
      case 112:
        // Only updates the hand. The play is already decided by the turn pass (124) that comes
        // before the draw, and the front card it uses was held before.
        if (U16(p, 3) == 0) hand.insert(hand.end(), p.begin() + 1, p.begin() + 1 + p[0]);
        break;
      case 101:
        // The card leaves the hand when the server echoes the play and not when it is sent, so the
        // local hand follows what the server accepted.
        if (U16(p, 0) == 0) hand.erase(std::find(hand.begin(), hand.end(), p[2]));
        break;
      case 103:
        EXPECT_EQ(U16(p, 0), 0) << "offers go to the own seat";
        // A claim offered is taken before a meld. Bit 0x80 stands for the claim and 0x01 for the
        // meld, and an answer of 0 declines whatever else is offered.
        if ((p[2] & 0x80) != 0) {
          answer(3, 0x80, 0);
        } else if ((p[2] & 0x01) != 0 && !melded) {
          answer(3, 0x01, p[3]);
          melded = true;
        } else {
          answer(3, 0, 0);
        }
        break;
      case 104:
        // Sent before anything else, because a play made while an acknowledgement is still due is
        // a violation.
        EXPECT_TRUE(c.Write(Frame(400, 10)));
        if (U16(p, 0) == 0) {
          EXPECT_EQ(p[4], 0x01) << "the own seat lays only the meld it took";
          // The third card of the meld is the one another seat played, so two cards leave the
          // hand.
          take(p[5], 2);
          play = true;
        }
        break;
      case 124:
        EXPECT_TRUE(c.Write(Frame(400, 10)));
        // The word at 4 names the seat that is to act; a pass to another seat needs nothing beyond
        // the acknowledgement.
        if (U16(p, 4) != 0) break;
        if (opening && (p[6] & 0x30) != 0) {
          answer(2, 0, 0);  // the opening passes the own seat its groups; it declines them
        } else if (opening || U16(p, 0) == 0) {
          play = true;  // the play starts with the own seat, or its turn comes back to it
        }
        // The opening lasts until a pass arrives without the group bits 0x30. From then on a pass
        // is an ordinary turn.
        opening = opening && (p[6] & 0x30) != 0;
        break;
    }
    // hand.front() may be any card still held, as the round is meant to run on and not to be
    // played well.
    if (play) EXPECT_TRUE(c.Write(Frame(400, 1, {hand.front()})));
  }
  ADD_FAILURE() << "no result";
  return frames;
}

TEST_P(TableScenario, BotsGetReadyWithTheOwnPlayerAndARoundRunsToItsResultTwice) {
  const KindCase& k = GetParam();
  const size_t room = RoomOf(k);
  RawClient plaza, c;
  std::vector<RawFrame> lists;
  const ConnectionId id = EnterAndSit(plaza, c, room, &lists);
  ASSERT_EQ(lists.at(7).sub, 123);
  // The server type lies at offset 54 of the room's 67-byte entry.
  EXPECT_EQ(U16(lists[7].payload, 67 * room + 54), k.serverType) << "the server type in the list entry";

  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  using P = std::pair<uint16_t, uint16_t>;
  const std::vector<RawFrame> table = ReadFrames(c, 2);
  ASSERT_EQ(Commands(table), (std::vector<P>{{401, 100}, {401, 101}}));
  EXPECT_EQ(table[0].payload, (Raw{0, 0, 0, 0, 0}));
  EXPECT_EQ(table[1].payload.size(), 10u);
  // The configured player and the bots are not enough to start a round; they wait for the own
  // player's ready.
  EXPECT_EQ(c.ReadSome(300), Raw{}) << "nothing starts while the own player is not ready";
  EXPECT_EQ(script_->PhaseOf(id), TablePhase::Idle);

  std::vector<uint32_t> bots;
  std::map<uint32_t, int64_t> after;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(c.Write(Frame(401, 2)));
    // The bots stay seated after the first round, so in the second one only ready statuses are
    // expected.
    const size_t added = round == 1 ? k.bots : 0;
    // A bot new to the table comes as its record and its sit status; then every other seated
    // player gets ready.
    const size_t seating = 2 * added;
    // Kind 10 has two bots: 2 * 2 seating frames and 3 ready statuses make 7 in the first round
    // and 3 in the second.
    const std::vector<RawFrame> ready = ReadFrames(c, seating + 1 + k.bots);
    std::vector<P> want;
    for (size_t i = 0; i < added; ++i) want.insert(want.end(), {P{202, 110}, P{202, 111}});
    want.insert(want.end(), 1 + k.bots, P{202, 111});
    ASSERT_EQ(Commands(ready), want);
    for (size_t i = 0; i < added; ++i) {
      const Raw& record = ready[2 * i].payload;
      const Raw& sit = ready[2 * i + 1].payload;
      EXPECT_EQ(U16(record, 29), 0) << "the bot sits at the own table";
      // The own player has chair 0 and the configured one chair 1, so the bots start at chair 2.
      EXPECT_EQ(U16(record, 31), 2 + i) << "on the next free chair";
      EXPECT_EQ(U32(sit, 0), U32(record, 2)) << "the sit status is the bot's";
      EXPECT_EQ(U16(sit, 4), 0) << "at the own table";
      EXPECT_EQ(U16(sit, 6), 2 + i) << "on its chair";
      EXPECT_EQ(sit[8], 2) << "sat down";
      bots.push_back(U32(record, 2));
    }
    for (size_t i = seating; i < ready.size(); ++i) EXPECT_EQ(ready[i].payload[8], 3) << "ready";
    EXPECT_EQ(U32(ready[seating].payload, 0), config_.rooms[room].others.at(0).userId) << "the configured player first";
    ASSERT_EQ(bots.size(), k.bots);
    for (size_t i = 0; i < k.bots; ++i) EXPECT_EQ(U32(ready[seating + 1 + i].payload, 0), bots[i]) << "then the bots";

    // Each seated user's score before the round: the own one, the room's other player, the bots.
    std::map<uint32_t, int64_t> before = {{1000, config_.users[0].score}, {config_.rooms[room].others[0].userId, 20000}};
    for (uint32_t bot : bots) before.emplace(bot, 20000);
    // The second round starts from the scores the first one left, and the totals have to carry
    // over for the bots as well.
    if (round == 2) before = after;
    Raw hand;
    const size_t seated = k.kind == 10 ? 4 : 3;
    const std::vector<RawFrame> game = PlayRound(c, k.kind, hand, seated);
    // At the least the start, the 160 frame and the result, followed by the updates. Fatal,
    // because the end of the list is indexed below.
    ASSERT_GE(game.size(), 3u + seated);
    EXPECT_TRUE(game[0].sub == 99 || game[0].sub == 98);
    EXPECT_EQ(U32(game[0].payload, 0), static_cast<uint32_t>(round)) << "the round counts on";
    EXPECT_EQ(game[1].sub, 160);
    const std::optional<TableRound> dealt = script_->RoundOf(id);
    ASSERT_TRUE(dealt);
    EXPECT_TRUE(dealt->Finished());
    // The seed goes up by one with each round: 21 for the first and 22 for the second.
    EXPECT_EQ(dealt->Deck(), ShuffledDeck(k.kind, 21 + round - 1)) << "dealt from the seed a test sets";
    if (!(k.kind == 10 && dealt->Winners().size() > 0 && dealt->Winners().front() == 0)) {
      EXPECT_EQ(Sorted(hand), Sorted(dealt->HandOf(0))) << "the frames told the own hand right";
    }
    EXPECT_EQ(dealt->Chairs().size(), seated);
    // The result, then each seated user's new score: its stored score took its row.
    const RawFrame& result = game[game.size() - 1 - seated];
    ASSERT_EQ(result.sub, 106);
    EXPECT_EQ(U16(result.payload, k.kind == 10 ? 375 : 150), dealt->Winner());
    const std::vector<int64_t> changes = dealt->Changes();
    int64_t sum = 0;
    for (size_t i = 0; i < seated; ++i) {
      int64_t score = 0;
      // Puts a 64-bit little-endian number together from its highest byte down. Each chair's
      // change takes 8 bytes from offset 3 on, and it can be negative.
      for (int b = 7; b >= 0; --b) score = (score << 8) | result.payload[3 + 8 * i + static_cast<size_t>(b)];
      EXPECT_EQ(score, changes[i]) << "chair " << i;
      sum += score;
    }
    // What one seat wins the others pay, so the changes of a round cancel out.
    EXPECT_EQ(sum, 0);
    after.clear();
    for (size_t i = 0; i < seated; ++i) {
      // The updates follow in chair order, so the one at i belongs with changes[i].
      const RawFrame& update = game[game.size() - seated + i];
      ASSERT_EQ(Commands({update}), (std::vector<P>{{202, 112}}));
      const uint32_t user = U32(update.payload, 4);
      ASSERT_EQ(before.count(user), 1u) << user;
      int64_t score = 0;
      for (int b = 7; b >= 0; --b) score = (score << 8) | update.payload[8 + static_cast<size_t>(b)];
      EXPECT_EQ(score, before[user] + changes[i]) << "user " << user;
      after[user] = score;
    }
    EXPECT_EQ(script_->PhaseOf(id), TablePhase::AwaitingResultAck);
    ASSERT_TRUE(c.Write(Frame(400, 10)));
    // The acknowledgement gets no answer of its own, so the test waits for the count. Until it
    // arrives the table stays in AwaitingResultAck and the round does not count as finished.
    ASSERT_TRUE(server_->WaitUntil([&] { return script_->GamesFinished(id) == static_cast<uint32_t>(round); }, 2s));
    EXPECT_EQ(script_->PhaseOf(id), TablePhase::Idle);
  }
  // The plaza answers with the score the rounds left (its 110/141), not the one of the logon.
  RawClient service;
  ASSERT_TRUE(service.Connect(server_->PlazaPort()));
  ASSERT_TRUE(service.Write(Frame(110, 140, AccessRequest(1000, script_->SessionOf(1000).value_or("")))));
  const std::optional<RawFrame> score = service.ReadFrame();
  ASSERT_TRUE(score);
  ASSERT_EQ(Commands({*score}), (std::vector<P>{{110, 141}}));
  int64_t plazaScore = 0;
  // Here the score starts at offset 0 of the payload and is read as all 64 bits.
  for (int b = 7; b >= 0; --b) plazaScore = (plazaScore << 8) | score->payload.at(static_cast<size_t>(b));
  EXPECT_EQ(plazaScore, after.at(1000));
  EXPECT_TRUE(server_->Violations().empty()) << server_->Violations().front();
  EXPECT_TRUE(script_->DigestProblems().empty());
}

// Kind 3001 runs twice, once for each server type. The suffix keeps the two test names apart, as
// the framework requires.
INSTANTIATE_TEST_SUITE_P(Kinds, TableScenario,
                         ::testing::Values(KindCase{10, 2, 2}, KindCase{301, 2, 1}, KindCase{333, 2, 1},
                                           KindCase{3001, 2, 1}, KindCase{3001, 4, 1}),
                         [](const auto& info) {
                           return "Kind" + std::to_string(info.param.kind) +
                                  (info.param.serverType == 4 ? "Match" : "");
                         });

TEST_F(SeatedTable, ReadyBeforeTheFrameInfoStartsTheRoundRightAfterTheIdleSnapshot) {
  // Chair 1 (the room's other player, whom the server plays) holds eight triples and a 0x2A; the
  // own seat, the banker, plays its 0x2A first and chair 1 claims it.
  RoundScript script;
  script.seed = 21;
  // The own seat is asked nothing, so the frames after its play come from chair 1's claim alone.
  script.offers = false;
  const Raw bot = {0x21, 0x21, 0x21, 0x22, 0x22, 0x22, 0x23, 0x23, 0x23, 0x24, 0x24, 0x24, 0x25,
                   0x25, 0x25, 0x26, 0x26, 0x26, 0x27, 0x27, 0x27, 0x28, 0x28, 0x28, 0x2A};
  // 25 cards here and 26 for chair 0 below, which deals for the banker and therefore plays first.
  // The eight triples are complete and the single 0x2A lacks its partner.
  script.deck.hands[1] = bot;
  script.deck.hands[0] = {0x2A, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06,
                          0x07, 0x07, 0x08, 0x08, 0x09, 0x09, 0x0A, 0x0A, 0x29, 0x29, 0x2B, 0x2B, 0x2C};
  script_->SetRoundScript(script);
  RawClient plaza, c;
  const ConnectionId id = EnterAndSit(plaza, c, RoomIndex(333));
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  using P = std::pair<uint16_t, uint16_t>;
  const std::vector<RawFrame> ready = ReadFrames(c, kReadyFrames);
  ASSERT_EQ(Commands(ready), (std::vector<P>{{202, 110}, {202, 111}, {202, 111}, {202, 111}}))
      << "the bot's record and sit status, two ready statuses";
  EXPECT_EQ(ready[1].payload[8], 2);
  EXPECT_EQ(ready[2].payload[8], 3);
  EXPECT_EQ(ready[3].payload[8], 3);
  // Everyone is ready, but the round is held back until the table has asked for its frame info.
  EXPECT_EQ(c.ReadSome(300), Raw{}) << "no game frame before the frame info request";

  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  const std::vector<RawFrame> start = ReadFrames(c, 4);
  // The request is answered with the idle phase and snapshot, and the deal follows at once with no
  // further request.
  ASSERT_EQ(Commands(start), (std::vector<P>{{401, 100}, {401, 101}, {400, 99}, {400, 160}}));
  EXPECT_EQ(U16(start[2].payload, 8), 0) << "the own seat acts";
  ASSERT_TRUE(c.Write(Frame(400, 1, {0x2A})));
  // The own card, then its claim at once.
  const std::vector<RawFrame> game = ReadFrames(c, 2);
  // No turn pass comes between them: the claim ends the round directly on the played card.
  ASSERT_EQ(Commands(game), (std::vector<P>{{400, 101}, {400, 106}}));
  EXPECT_EQ(game[0].payload, (Raw{0, 0, 0x2A})) << "the own card echoed";
  // In this result the card claimed is at 0, the chair that played it at 1 and the winner at 150.
  EXPECT_EQ(U16(game[1].payload, 150), 1) << "the claim wins";
  EXPECT_EQ(U16(game[1].payload, 1), 0) << "on the own card";
  EXPECT_EQ(game[1].payload[0], 0x2A);
  const std::vector<RawFrame> scores = ReadFrames(c, 3);
  ASSERT_EQ(Commands(scores), (std::vector<P>{{202, 112}, {202, 112}, {202, 112}}));
  EXPECT_EQ(U32(scores[0].payload, 4), 1000u);
  int64_t own = 0;
  for (int b = 7; b >= 0; --b) own = (own << 8) | scores[0].payload[8 + static_cast<size_t>(b)];
  // The loss is one unit of 100 from the starting score of 100000.
  EXPECT_EQ(own, 100000 - 100) << "the own seat paid the bot's one unit";
  EXPECT_EQ(script_->PhaseOf(id), TablePhase::AwaitingResultAck);
  ASSERT_TRUE(c.Write(Frame(400, 10)));  // the result's
  ASSERT_TRUE(server_->WaitUntil([&] { return script_->GamesFinished(id) == 1; }, 2s));
  EXPECT_EQ(script_->RoundOf(id)->Winner(), 1);
  EXPECT_EQ(script_->PhaseOf(id), TablePhase::Idle);

  // Works because the result was acknowledged and the table is idle again; the call below, made
  // while the new round runs, has to return false.
  ASSERT_TRUE(script_->StartGame(id)) << "a test may start the next round itself";
  auto again = c.ReadFrame();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sub, 99);
  EXPECT_EQ(U32(again->payload, 0), 2u);
  EXPECT_FALSE(script_->StartGame(id)) << "not while a round runs";
  EXPECT_TRUE(server_->Violations().empty()) << server_->Violations().front();
}

// A match of two rounds: its users' score blocks count the round played or next and the rounds
// after it (the room logon's record, each result's score update); a stand-up after the first
// round seats the user again at his chair, and his table's frame info request brings the second
// round without a ready; after the last round a stand-up only stands.
class MatchTable : public SeatedTable {
 protected:
  void SetUp() override {
    config_ = DefaultScriptConfig();
    // The second argument is the number of rounds in the match.
    AddTableARoom(config_, 2);
    // The own seat, the banker, plays its 0x2A first and chair 1 claims it, every round.
    config_.round.seed = 21;
    config_.round.offers = false;
    config_.round.deck.hands[1] = {0x21, 0x21, 0x21, 0x22, 0x22, 0x22, 0x23, 0x23, 0x23, 0x24, 0x24, 0x24, 0x25,
                                   0x25, 0x25, 0x26, 0x26, 0x26, 0x27, 0x27, 0x27, 0x28, 0x28, 0x28, 0x2A};
    config_.round.deck.hands[0] = {0x2A, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06,
                                   0x07, 0x07, 0x08, 0x08, 0x09, 0x09, 0x0A, 0x0A, 0x29, 0x29, 0x2B, 0x2B, 0x2C};
    Init();
  }
  // A score block keeps three 32-bit counters from its byte 24 on. The block starts at 34 in a
  // user record and at 8 in a score update, so the caller passes its start.
  static std::array<int32_t, 3> CountersAt(const Raw& payload, size_t block) {
    std::array<int32_t, 3> counters{};
    for (size_t i = 0; i < 3; ++i) counters[i] = static_cast<int32_t>(U32(payload, block + 24 + 4 * i));
    return counters;
  }
  // The own play and chair 1's claim, the scores, and the result's acknowledgement; the own
  // score update's counters.
  std::array<int32_t, 3> PlayTheRound(RawClient& c, ConnectionId id, uint32_t finished) {
    using P = std::pair<uint16_t, uint16_t>;
    EXPECT_TRUE(c.Write(Frame(400, 1, {0x2A})));
    // The played card, the result and three score updates.
    const std::vector<RawFrame> game = ReadFrames(c, 2 + 3);
    EXPECT_EQ(Commands(game), (std::vector<P>{{400, 101}, {400, 106}, {202, 112}, {202, 112}, {202, 112}}));
    EXPECT_TRUE(c.Write(Frame(400, 10)));
    EXPECT_TRUE(server_->WaitUntil([&] { return script_->GamesFinished(id) == finished; }, 2s));
    // Looks for the own update by user id, so the helper does not depend on the order of the
    // updates.
    for (const RawFrame& f : game)
      if (f.sub == 112 && U32(f.payload, 4) == 1000u) return CountersAt(f.payload, 8);
    ADD_FAILURE() << "no own score update";
    return {};
  }
};

TEST_F(MatchTable, TheMatchCountsItsRoundsAndSeatsTheUserAgainUntilItsLast) {
  using P = std::pair<uint16_t, uint16_t>;
  using Counters = std::array<int32_t, 3>;
  size_t room = 0;
  // Picks the match room by its server type, since an ordinary room may play the same kind.
  for (size_t i = 0; i < config_.rooms.size(); ++i)
    if (config_.rooms[i].serverType == 4) room = i;
  RawClient plaza, c;
  std::vector<RawFrame> logon;
  const ConnectionId id = EnterAndSit(plaza, c, room, nullptr, &logon);
  ASSERT_GE(logon.size(), 2u);
  // The first counter is the round number and the second the rounds after it: round 1 of 2 reads 1
  // and 1.
  EXPECT_EQ(CountersAt(logon[1].payload, 34), (Counters{1, 1, 0})) << "the first of two rounds comes";
  if (logon.size() > 2) EXPECT_EQ(CountersAt(logon[2].payload, 34), (Counters{})) << "another user's are zeros";

  ASSERT_TRUE(c.Write(Frame(401, 2)));
  ReadFrames(c, kReadyFrames);
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  ASSERT_EQ(Commands(ReadFrames(c, 4)), (std::vector<P>{{401, 100}, {401, 101}, {400, 99}, {400, 160}}));
  // The update that closes round 1 already counts the coming one: round 2 with 0 rounds after it.
  EXPECT_EQ(PlayTheRound(c, id, 1), (Counters{2, 0, 0})) << "the second of two comes";

  ASSERT_TRUE(c.Write(Frame(202, 103)));
  // The stand-up is answered twice, first with a status without a seat (0xFFFF) and then with one
  // that puts the user back on chair 0 of table 0.
  const std::vector<RawFrame> up = ReadFrames(c, 2);
  ASSERT_EQ(Commands(up), (std::vector<P>{{202, 111}, {202, 111}}));
  EXPECT_EQ(U16(up[0].payload, 6), 0xFFFF) << "stood up";
  EXPECT_EQ(U16(up[1].payload, 4), 0) << "seated again at the table";
  EXPECT_EQ(U16(up[1].payload, 6), 0) << "at the chair";
  EXPECT_EQ(up[1].payload[8], 2);
  EXPECT_EQ(c.ReadSome(200), Raw{}) << "the round waits for the table";

  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  // Two idle frames, two ready statuses of the other players, then the deal and its 160 frame: the
  // frame info request alone sets off all six.
  const std::vector<RawFrame> second = ReadFrames(c, 6);
  EXPECT_EQ(Commands(second),
            (std::vector<P>{{401, 100}, {401, 101}, {202, 111}, {202, 111}, {400, 99}, {400, 160}}))
      << "the players ready, then the deal, without a ready of the own player";
  EXPECT_EQ(U32(second[4].payload, 0), 2u) << "the match's second round";
  EXPECT_EQ(PlayTheRound(c, id, 2), (Counters{2, 0, 0})) << "the last round stays the count";

  ASSERT_TRUE(c.Write(Frame(202, 103)));
  // One status this time. The short silence below rules out a second one that would seat the user
  // again.
  const std::vector<RawFrame> last = ReadFrames(c, 1);
  ASSERT_EQ(Commands(last), (std::vector<P>{{202, 111}}));
  EXPECT_EQ(U16(last[0].payload, 6), 0xFFFF);
  EXPECT_EQ(c.ReadSome(200), Raw{}) << "the match is over: no seat again";
  EXPECT_EQ(script_->PhaseOf(id), TablePhase::LoggedIn);
  EXPECT_TRUE(server_->Violations().empty()) << server_->Violations().front();
}

// A raw client on a table connection that breaks the rules: each action gets 401/300 (type 0)
// with its reason in code page 936, which the table's notice ticker shows, and is logged as a
// violation; nothing else changes and the round goes on with the next legal action.
TEST_F(SeatedTable, ActionsOutsideTheRulesAreRefusedWithTheirReasonAndTheRoundGoesOn) {
  // Table D: the banker (chair 2) plays 0x2A first, of which the own hand holds two.
  RoundScript script;
  script.seed = 21;
  Raw own = {0x2A, 0x2A};
  // Eleven pairs, which with the two 0x2A and the single 0x23 make 25 cards, the hand of a seat
  // that does not deal.
  for (uint8_t c : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x21}) own.insert(own.end(), 2, c);
  own.push_back(0x23);
  // Arranges the other hands so that the dealer's first card is 0x2A. The own pair of it then
  // brings a meld offer.
  ASSERT_TRUE(ScriptFirstPlay(script, 333, 0, own, 0x2A));
  script_->SetRoundScript(script);
  RawClient plaza, c;
  const ConnectionId id = EnterAndSit(plaza, c, RoomIndex(333));
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  using P = std::pair<uint16_t, uint16_t>;
  // Ready and frame info are both sent before anything is read, so the statuses, the snapshot and
  // the deal arrive in one run that ends with the offer.
  const std::vector<RawFrame> start = ReadFrames(c, kReadyFrames + 6);
  ASSERT_EQ(Commands(start).back(), (P{400, 103})) << "the meld offered";
  EXPECT_EQ(start.back().payload[2], 0x01);
  // The payload is 4 head bytes and 1024 bytes of text, which is decoded to UTF-8 for the
  // comparison.
  const auto notice = [&](const RawFrame& f) {
    EXPECT_EQ(Commands({f}), (std::vector<P>{{401, 300}}));
    EXPECT_EQ(f.payload.size(), 1028u);
    EXPECT_EQ(U16(f.payload, 0), 0) << "a message the ticker shows";
    std::string text;
    EXPECT_TRUE(DecodeCp936(f.payload.data() + 4, 1024, text));
    return text;
  };
  struct Case {
    const char* name;
    Raw frame;               // main, sub and payload
    uint16_t sub;
    const char* violation;
    const char* notice;
    size_t more;             // frames after the refusal: what comes again
  };
  // All three are sent while the meld offer is open, and each leaves it open. Only the refused
  // claim brings the offer again, so that row expects one more frame.
  const Case cases[] = {
      {"a play out of turn", {0x2A}, 1, "not the own seat's turn", "还没轮到你出牌", 0},
      {"a meld not offered", {0x02, 0x2A}, 3, "answer 2 to an offer of 1", "没有这个操作", 0},
      {"a claim with no claim offered", {0x80, 0}, 3, "does not win", "这手牌不能和", 1},
  };
  size_t violations = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(c.Write(Frame(400, k.sub, k.frame)));
    const std::vector<RawFrame> answer = ReadFrames(c, 1 + k.more);
    ASSERT_EQ(answer.size(), 1 + k.more);
    EXPECT_EQ(notice(answer[0]), k.notice);
    if (k.more > 0) {
      EXPECT_EQ(Commands({answer[1]}), (std::vector<P>{{400, 103}}));
      EXPECT_EQ(answer[1].payload[2], 0x01) << "the rest of the offer comes again";
    }
    // The violation is recorded apart from the answer, so the count is waited for before the
    // newest entry is read.
    ASSERT_TRUE(server_->WaitUntil([&] { return server_->Violations().size() == violations + 1; }, 2s));
    EXPECT_NE(server_->Violations().back().find(k.violation), std::string::npos) << server_->Violations().back();
    ++violations;
    EXPECT_EQ(script_->RoundOf(id)->Waiting(), RoundWait::OwnOffer);
    // 25 cards still: a refused action must not take anything from the hand.
    EXPECT_EQ(script_->RoundOf(id)->HandOf(0).size(), 25u);
  }
  // The legal answer is taken: the meld is laid and the own seat plays.
  ASSERT_TRUE(c.Write(Frame(400, 3, {0x01, 0x2A})));
  ASSERT_EQ(Commands(ReadFrames(c, 2)), (std::vector<P>{{400, 104}, {400, 160}}));
  // Without this acknowledgement the next play would bring a different violation from the one
  // tested.
  ASSERT_TRUE(c.Write(Frame(400, 10)));
  // 0x31 is neither in the scripted hand nor in the meld.
  ASSERT_TRUE(c.Write(Frame(400, 1, {0x31})));
  EXPECT_EQ(notice(ReadFrames(c, 1).at(0)), "你没有这张牌") << "a card not held";
  ASSERT_TRUE(server_->WaitUntil([&] { return server_->Violations().size() == violations + 1; }, 2s));
  EXPECT_NE(server_->Violations().back().find("does not hold"), std::string::npos);
  ++violations;
  ASSERT_TRUE(c.Write(Frame(400, 3, {0x80, 0})));
  EXPECT_EQ(notice(ReadFrames(c, 1).at(0)), "这手牌不能和") << "a claim on a losing hand";
  ++violations;
  ASSERT_TRUE(c.Write(Frame(400, 1, {0x23})));
  const std::vector<RawFrame> played = ReadFrames(c, 1);
  ASSERT_EQ(Commands(played), (std::vector<P>{{400, 101}}));
  EXPECT_EQ(played[0].payload[2], 0x23) << "the round goes on";
  // The refused claim above was counted without a wait of its own. This closing wait covers it and
  // shows that the legal play added none.
  ASSERT_TRUE(server_->WaitUntil([&] { return server_->Violations().size() == violations; }, 2s));
}

TEST_F(SeatedTable, TheWildCardIsRefusedAtCAndAnotherSeatsAutoPlayIsAViolation) {
  RoundScript script;
  script.seed = 21;
  // The wild card, ten pairs, two further pairs and a single make the 26 cards of the dealer, so
  // the own seat can try to play it straight away.
  script.deck.hands[0] = {kWildCard, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06, 0x06,
                          0x07, 0x07, 0x08, 0x08, 0x09, 0x09, 0x0A, 0x0A, 0x21, 0x21, 0x22, 0x22, 0x23};
  script_->SetRoundScript(script);
  RawClient plaza, c;
  const ConnectionId id = EnterAndSit(plaza, c, RoomIndex(301));
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  ReadFrames(c, kReadyFrames + 4);
  c.ReadSome(200);  // an opening's frames, when the bots' deal has groups to declare
  // Waits for nothing: the opening has to be over here, or the refusal would be about the turn and
  // not about the card.
  ASSERT_EQ(script_->RoundOf(id)->Waiting(), RoundWait::OwnPlay);
  ASSERT_TRUE(c.Write(Frame(400, 1, {kWildCard})));
  const std::vector<RawFrame> refused = ReadFrames(c, 1);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].sub, 300);
  std::string text;
  EXPECT_TRUE(DecodeCp936(refused[0].payload.data() + 4, 1024, text));
  EXPECT_EQ(text, "百搭牌不能打出");
  // The first word is the chair and the last byte switches auto-play on. Chair 1 is not the
  // sender's, so the request is logged and gets no answer.
  ASSERT_TRUE(c.Write(Frame(400, 4, {1, 0, 1})));
  EXPECT_EQ(c.ReadSome(300), Raw{});
  ASSERT_TRUE(server_->WaitUntil([&] { return server_->Violations().size() == 2; }, 2s));
  EXPECT_NE(server_->Violations()[0].find("wild card"), std::string::npos);
  EXPECT_NE(server_->Violations()[1].find("not the sender's"), std::string::npos);

  // The same request for the own chair is echoed as frame 130 with the same three bytes.
  ASSERT_TRUE(c.Write(Frame(400, 4, {0, 0, 1})));
  auto mark = c.ReadFrame();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->sub, 130);
  EXPECT_EQ(mark->payload, (Raw{0, 0, 1}));
  ASSERT_TRUE(server_->WaitUntil([&] { return script_->PhaseOf(id) == TablePhase::AwaitingResultAck; }, 5s))
      << "under auto-play the server plays the own seat to the end";
}

// The own hand of a play snapshot at tables A and D (36 codes at 123, empty places 0).
Raw SnapshotHand(const Raw& snapshot) {
  Raw hand(snapshot.begin() + 123, snapshot.begin() + 159);
  hand.erase(std::remove(hand.begin(), hand.end(), 0), hand.end());
  return hand;
}

// A table that asks for its frame info while its round runs gets the round's phase and the
// snapshot of its true state, the round goes on, and what the table does before acknowledging
// the snapshot, a turn pass or an answer result is a violation.
TEST_F(SeatedTable, AFrameInfoRequestDuringARoundGetsItsSnapshotAndAcknowledgementsAreExpected) {
  // With a quiet deal no claim or meld can change the order of the turns listed below.
  script_->SetRoundScript(Quiet(333));
  RawClient plaza, c;
  const ConnectionId id = EnterAndSit(plaza, c, RoomIndex(333));
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  ReadFrames(c, kReadyFrames + 4);
  // A copy of the round's state, taken before the second request, to compare with the snapshot.
  const std::optional<TableRound> before = script_->RoundOf(id);
  ASSERT_TRUE(before);

  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  using P = std::pair<uint16_t, uint16_t>;
  const std::vector<RawFrame> snapshot = ReadFrames(c, 3);
  ASSERT_EQ(Commands(snapshot), (std::vector<P>{{401, 100}, {401, 101}, {400, 160}}));
  EXPECT_EQ(snapshot[0].payload, (Raw{102, 0, 0, 0, 0})) << "the play phase";
  EXPECT_EQ(snapshot[2].payload, (Raw{26, 25, 25})) << "every chair's hand cards";
  ASSERT_EQ(snapshot[1].payload.size(), 357u);
  EXPECT_EQ(Sorted(SnapshotHand(snapshot[1].payload)), Sorted(before->HandOf(0)));
  // The wall's remaining count is a single byte at 162, a little after the 36 places of the hand.
  EXPECT_EQ(snapshot[1].payload[162], before->WallCount());
  EXPECT_EQ(U16(snapshot[1].payload, 10), 0) << "the own seat acts";
  EXPECT_EQ(c.ReadSome(300), Raw{}) << "no new round";
  EXPECT_EQ(script_->PhaseOf(id), TablePhase::Playing);

  // The snapshot counts as something to acknowledge, so the play after it would otherwise be a
  // violation.
  ASSERT_TRUE(c.Write(Frame(400, 10)));  // the snapshot's
  ASSERT_TRUE(c.Write(Frame(400, 1, {before->HandOf(0).front()})));
  // The own play, then each bot's turn and play, then the own turn: three turn passes.
  const std::vector<RawFrame> turns = ReadFrames(c, 8);
  ASSERT_EQ(Commands(turns), (std::vector<P>{{400, 101}, {400, 124}, {400, 112}, {400, 101}, {400, 124}, {400, 112},
                                             {400, 101}, {400, 124}}));
  ReadFrames(c, 1);  // the own draw
  EXPECT_TRUE(server_->Violations().empty()) << server_->Violations().front();
  // A card the seat holds, played in its own turn: the missing acknowledgements are the one thing
  // wrong with it.
  ASSERT_TRUE(c.Write(Frame(400, 1, {script_->RoundOf(id)->HandOf(0).front()})));
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Violations().empty(); }, 2s));
  EXPECT_NE(server_->Violations()[0].find("acknowledged 3"), std::string::npos) << server_->Violations()[0];
}

// A user whose client comes back to the room (a restart, a lost connection) takes the running
// round over: the seat it had, the bots' records, and on its frame info request the snapshot.
TEST_F(SeatedTable, AReturningUserTakesItsRunningRoundOverWithItsSeat) {
  script_->SetRoundScript(Quiet(3001));
  RawClient plaza, c;
  const size_t room = RoomIndex(3001);
  const ConnectionId first = EnterAndSit(plaza, c, room);
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  ReadFrames(c, kReadyFrames + 4);
  // Copied while the first connection still holds the round, as RoundOf gives nothing for that
  // connection after the takeover.
  const std::optional<TableRound> running = script_->RoundOf(first);
  ASSERT_TRUE(running);
  c.Close();

  RawClient again;
  ASSERT_TRUE(again.Connect(server_->RoomPort(room)));
  ASSERT_TRUE(again.Write(Frame(201, 102, RoomLogon(VersionOf(3001), 1000, kUserDigest))));
  ReadFrames(again, 3 + config_.rooms[room].others.size());
  // Asks for the second connection on this port, since the first one would be found otherwise.
  const std::optional<ConnectionId> second = server_->WaitForConnection(server_->RoomPort(room), 2);
  ASSERT_TRUE(second);
  ASSERT_NE(*second, first);
  ASSERT_TRUE(again.Write(Frame(202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0})));
  using P = std::pair<uint16_t, uint16_t>;
  // Four frames instead of the two of a first seat, because the bot already sits at the table and
  // has to be introduced with its record and status.
  const std::vector<RawFrame> seat = ReadFrames(again, 4);
  // The others at the table come first (the room's other player, the bot's record and status),
  // the own sit status last: the table it opens seats them from the room's list.
  ASSERT_EQ(Commands(seat), (std::vector<P>{{202, 111}, {202, 110}, {202, 111}, {202, 111}}));
  EXPECT_EQ(U16(seat[1].payload, 31), 2) << "the bot's record, before its status";
  EXPECT_EQ(seat[2].payload[8], 5) << "playing";
  EXPECT_EQ(U32(seat[3].payload, 0), 1000u) << "the own status";
  EXPECT_EQ(U16(seat[3].payload, 6), 0) << "the own chair of the round";
  EXPECT_EQ(seat[3].payload[8], 2) << "seated";
  EXPECT_EQ(script_->PhaseOf(*second), TablePhase::Playing);

  ASSERT_TRUE(again.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  const std::vector<RawFrame> snapshot = ReadFrames(again, 3);
  ASSERT_EQ(Commands(snapshot), (std::vector<P>{{401, 100}, {401, 101}, {400, 160}}));
  EXPECT_EQ(snapshot[0].payload[0], 102);
  EXPECT_EQ(Sorted(SnapshotHand(snapshot[1].payload)), Sorted(running->HandOf(0)));
  const std::optional<TableRound> taken = script_->RoundOf(*second);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Deck(), running->Deck()) << "the same round";
  EXPECT_FALSE(script_->RoundOf(first)) << "the earlier connection holds none";
  ASSERT_TRUE(again.Write(Frame(400, 10)));
  // Plays a card from the hand saved before the break, which works only if the same hand came
  // over.
  ASSERT_TRUE(again.Write(Frame(400, 1, {running->HandOf(0).front()})));
  auto echo = again.ReadFrame();
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->sub, 101) << "the round plays on";
  EXPECT_TRUE(server_->Violations().empty()) << server_->Violations().front();
}

TEST_F(SeatedTable, PacedBotsActWhenTheServersClockReachesTheirPause) {
  RoundScript script = Quiet(3001);
  // With a pause set, each bot action waits for the server's clock. That clock is manual, so real
  // time passing changes nothing.
  script.botPauseMs = 500;
  script_->SetRoundScript(script);
  RawClient plaza, c;
  const ConnectionId id = EnterAndSit(plaza, c, RoomIndex(3001));
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  // Two idle frames, the four ready frames, then the deal at index 6 and its 160 frame.
  const std::vector<RawFrame> start = ReadFrames(c, 2 + kReadyFrames + 2);
  ASSERT_EQ(start.size(), 8u);
  ASSERT_EQ(start[6].sub, 99);
  // Offset 13 of the start frame is the first card of the own hand, so the play is legal whatever
  // was dealt.
  ASSERT_TRUE(c.Write(Frame(400, 1, {start[6].payload[13]})));
  using P = std::pair<uint16_t, uint16_t>;
  ASSERT_EQ(Commands(ReadFrames(c, 3)), (std::vector<P>{{400, 101}, {400, 124}, {400, 112}}));
  EXPECT_EQ(c.ReadSome(200), Raw{}) << "the bot waits for the clock";
  // 499 of the 500 milliseconds are not enough; the single one added below reaches the pause
  // exactly.
  clock_.Advance(499);
  EXPECT_EQ(c.ReadSome(100), Raw{});
  clock_.Advance(1);
  auto play = c.ReadFrame();
  ASSERT_TRUE(play);
  EXPECT_EQ(play->sub, 101);
  EXPECT_EQ(U16(play->payload, 0), 1) << "the next chair's bot";
  EXPECT_EQ(script_->PhaseOf(id), TablePhase::Playing);
  // The next bot action waits again; a test's call moves it on before the clock does.
  const std::vector<RawFrame> afterPlay = ReadFrames(c, 2);
  ASSERT_EQ(Commands(afterPlay), (std::vector<P>{{400, 124}, {400, 112}})) << "the turn passes to the next bot";
  EXPECT_EQ(c.ReadSome(200), Raw{});
  // Runs the waiting bot action at once. The clock stays where it is, so the frame read next can
  // only come from this call.
  EXPECT_TRUE(script_->ContinueBots(id));
  auto next = c.ReadFrame();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->sub, 101);
  EXPECT_EQ(U16(next->payload, 0), 2) << "the chair after it";
  EXPECT_FALSE(script_->ContinueBots(id + 1000)) << "no such room connection";
  EXPECT_TRUE(server_->Violations().empty()) << server_->Violations().front();
}

// The table side of a session: the stand-up answers the own status without a seat, the next
// request for any table seats the user at another table, and a leave during a game is noted and
// ends the user's part in the round.
TEST_F(ScriptedServer, StandingUpChangingTablesAndLeavingARunningGame) {
  RawClient plaza;
  Login(plaza, 10);
  RawClient c;
  const size_t room = RoomIndex(333);
  ASSERT_TRUE(c.Connect(server_->RoomPort(room)));
  ASSERT_TRUE(c.Write(Frame(201, 102, RoomLogon(VersionOf(333), 1000, kUserDigest))));
  ReadFrames(c, 4);
  const std::optional<ConnectionId> id = server_->WaitForConnection(server_->RoomPort(room));
  ASSERT_TRUE(id);
  using P = std::pair<uint16_t, uint16_t>;
  ASSERT_TRUE(c.Write(Frame(202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0})));
  // The own status and that of the room's other player, who also sits at table 0.
  const std::vector<RawFrame> first = ReadFrames(c, 2);
  ASSERT_EQ(Commands(first), (std::vector<P>{{202, 111}, {202, 111}}));
  EXPECT_EQ(U16(first[0].payload, 4), 0) << "the first seat is at table 0";

  ASSERT_TRUE(c.Write(Frame(202, 103)));
  const std::vector<RawFrame> up = ReadFrames(c, 1);
  ASSERT_EQ(Commands(up), (std::vector<P>{{202, 111}}));
  EXPECT_EQ(U32(up[0].payload, 0), 1000u);
  EXPECT_EQ(U16(up[0].payload, 6), 0xFFFF) << "no seat after the stand-up";
  EXPECT_NE(up[0].payload[8], 0) << "standing, not leaving the room";
  EXPECT_EQ(script_->PhaseOf(*id), TablePhase::LoggedIn);

  ASSERT_TRUE(c.Write(Frame(202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0})));
  // Only the own status comes now, since the other player stayed behind at table 0.
  const std::vector<RawFrame> again = ReadFrames(c, 1);
  ASSERT_EQ(Commands(again), (std::vector<P>{{202, 111}}));
  EXPECT_EQ(U32(again[0].payload, 0), 1000u);
  EXPECT_EQ(U16(again[0].payload, 4), 1) << "another table";
  EXPECT_EQ(U16(again[0].payload, 6), 0) << "its first chair is free";
  EXPECT_EQ(again[0].payload[8], 2);
  EXPECT_EQ(c.ReadSome(100), Raw{}) << "nobody else sits at the new table";

  // A game at the new table; the user leaves it before playing.
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  // The frames of the start are not checked here, so the phase tells when the round is on; the
  // read after it clears what was sent.
  ASSERT_TRUE(server_->WaitUntil([&] { return script_->PhaseOf(*id) == TablePhase::Playing; }, 2s));
  c.ReadSome(200);
  ASSERT_TRUE(c.Write(Frame(202, 104)));
  ASSERT_TRUE(server_->WaitUntil([&] { return !script_->TableNotes().empty(); }, 2s));
  const std::vector<std::string> notes = script_->TableNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("1000 left during round 1"), std::string::npos) << notes[0];
  // Leaving the game ends the user's part in the round but not the seat: the phase is Seated and
  // not LoggedIn.
  EXPECT_EQ(script_->PhaseOf(*id), TablePhase::Seated);
  // The card does not matter, because the play is refused for coming outside a game before the
  // hand comes into it.
  ASSERT_TRUE(c.Write(Frame(400, 1, {1})));
  EXPECT_EQ(c.ReadSome(200), Raw{}) << "the round no longer takes the user's plays";
  const std::vector<std::string> v = server_->Violations();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NE(v[0].find("outside a game"), std::string::npos);
}

TEST_F(ScriptedServer, TableRequestsBeforeTheRoomLogonAreViolations) {
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->RoomPort(0)));
  ASSERT_TRUE(c.Write(Frame(202, 103)));
  ASSERT_TRUE(c.Write(Frame(202, 104)));
  EXPECT_EQ(c.ReadSome(200), Raw{});
  const std::vector<std::string> v = server_->Violations();
  // Requests on one connection are handled in order, so the first entry belongs to the stand-up
  // and the second to the leave.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NE(v[0].find("stand-up before the room logon"), std::string::npos);
  EXPECT_NE(v[1].find("leave before the room logon"), std::string::npos);
  EXPECT_TRUE(script_->TableNotes().empty());
}

TEST_F(ScriptedServer, GameFramesWaitForTheSeatAndTheFrameInfoRequest) {
  RawClient plaza;
  Login(plaza, 10);
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->RoomPort(0)));
  // Frame info, a play and a ready, each sent without a seat. Each has a message of its own, and
  // the checks below follow the order of sending.
  ASSERT_TRUE(c.Write(Frame(401, 1, FrameInfo(kUserDigest))));
  ASSERT_TRUE(c.Write(Frame(400, 1, {1})));
  ASSERT_TRUE(c.Write(Frame(401, 2)));
  EXPECT_EQ(c.ReadSome(200), Raw{}) << "nothing answers a table that has no seat";
  ASSERT_TRUE(server_->WaitUntil([&] { return server_->Violations().size() == 3; }, 2s));
  const std::vector<std::string> v = server_->Violations();
  EXPECT_NE(v[0].find("without a seat"), std::string::npos);
  EXPECT_NE(v[1].find("outside a game"), std::string::npos);
  EXPECT_NE(v[2].find("table request without a seat"), std::string::npos);
}

TEST_F(ScriptedServer, RoomLogonWithAnotherKindsVersionIsAViolation) {
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->RoomPort(RoomIndex(301))));
  // The version is one the config knows but belongs to kind 10, while the room plays kind 301.
  ASSERT_TRUE(c.Write(Frame(201, 102, RoomLogon(VersionOf(10), 1000, kUserDigest))));
  EXPECT_EQ(c.ReadSome(200), Raw{});
  // The server records the violation on its own thread.
  ASSERT_TRUE(server_->WaitUntil([&] { return !server_->Violations().empty(); }, 20s));
  ASSERT_EQ(server_->Violations().size(), 1u);
  EXPECT_NE(server_->Violations()[0].find("kind version"), std::string::npos);
}

TEST_F(ScriptedServer, UnknownUserAtTheRoomGetsTheLogonError) {
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->RoomPort(0)));
  // The version is right, so the unknown user id is the only reason for the error.
  ASSERT_TRUE(c.Write(Frame(201, 102, RoomLogon(VersionOf(config_.rooms[0].kindId), 4321, kUserDigest))));
  auto f = c.ReadFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->main, 201);
  EXPECT_EQ(f->sub, 111);
  ASSERT_EQ(f->payload.size(), 136u);
  // Masked and compared with the whole mask, so that both bits have to be set; testing for
  // non-zero would pass with one.
  EXPECT_EQ(U32(f->payload, 0) & 0x5000u, 0x5000u) << "the client acts only on codes with these bits";
}

TEST_F(ScriptedServer, HeartbeatIsAnsweredUnlessTheWorldStaysSilent) {
  RawClient c;
  ASSERT_TRUE(c.Connect(server_->PlazaPort()));
  ASSERT_TRUE(c.Write(Frame(201, 200)));
  // The answer is a bare 8-byte frame: length 8, then main 0xC9 = 201 and sub 0xC8 = 200. It comes
  // without a logon on the connection.
  EXPECT_EQ(c.ReadExactly(8), (Raw{0x08, 0x00, 0x6F, 0x41, 0xC9, 0x00, 0xC8, 0x00}));

  config_.answerHeartbeat = false;
  server_->Stop();
  Init();
  RawClient quiet;
  ASSERT_TRUE(quiet.Connect(server_->RoomPort(0)));
  ASSERT_TRUE(quiet.Write(Frame(201, 200)));
  EXPECT_EQ(quiet.ReadSome(300), Raw{});
  auto id = server_->WaitForConnection(server_->RoomPort(0));
  // The request is still counted when the world does not answer it, which tells a silent world
  // from a lost frame.
  ASSERT_TRUE(server_->WaitUntil([&] { return server_->Connection(*id)->heartbeatRequests == 1; }, 2s));
}

TEST_F(ScriptedServer, DigestsMustAgreeAndNoPasswordTravelsInTheClear) {
  RawClient plaza;
  Login(plaza, 10);
  RawClient c;
  const size_t room = RoomIndex(333);
  ASSERT_TRUE(c.Connect(server_->RoomPort(room)));
  ASSERT_TRUE(c.Write(Frame(201, 102, RoomLogon(VersionOf(333), 1000, kOtherDigest))));
  ReadFrames(c, 4);
  // The room logon's digest differs from the one of the plaza logon. That is kept in a list of its
  // own, which the test reads after the logon's frames.
  const std::vector<std::string> problems = script_->DigestProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("differs from the account logon"), std::string::npos);

  EXPECT_TRUE(script_->PasswordLeaks("hunter2").empty());
  // Hides the text in the device field of an otherwise well-formed logon, so the search has to
  // cover more than the digest field.
  Raw leaky = AccountLogon("player", kUserDigest);
  PutText(leaky, 125, "hunter2");
  RawClient again;
  ASSERT_TRUE(again.Connect(server_->PlazaPort()));
  ASSERT_TRUE(again.Write(Frame(101, 101, leaky)));
  // Waits for the second logon frame, as Login sent the first. Before it is in, the search would
  // still find nothing.
  ASSERT_TRUE(server_->WaitForFrame(101, 101, 2));
  EXPECT_EQ(script_->PasswordLeaks("hunter2").size(), 1u);
}


// Two players of the 333 room, both seated by their first seat request: at table 0 beside the
// room's own other player.
struct SeatedPair {
  RawClient first, second;
};

TEST_F(ScriptedServer, GiftsBuglesAndReliefOffersGoOutOnATestsCall) {
  // Copies the first user and changes the account name and the id, the two things that have to be
  // different.
  ScriptUser other = config_.users.front();
  other.account = "second";
  other.userId = 1001;
  config_.users.push_back(other);
  server_->Stop();
  Init();
  const size_t room = RoomIndex(333);
  SeatedPair pair;
  // The first client is logged on and seated before the second connects, so the order of the
  // received logons is fixed.
  for (auto [c, user] : {std::pair{&pair.first, 1000u}, std::pair{&pair.second, 1001u}}) {
    ASSERT_TRUE(c->Connect(server_->RoomPort(room)));
    ASSERT_TRUE(c->Write(Frame(201, 102, RoomLogon(VersionOf(333), user, kUserDigest))));
    c->ReadSome(200);
    ASSERT_TRUE(c->Write(Frame(202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0})));
    c->ReadSome(200);
  }
  // The two room logons, in order, name the two connections.
  std::vector<ConnectionId> logons;
  for (const ReceivedFrame& frame : server_->Frames())
    if (frame.main == 201 && frame.sub == 102) logons.push_back(frame.connection);
  ASSERT_EQ(logons.size(), 2u);
  const std::optional<ConnectionId> firstId = logons[0], secondId = logons[1];

  // A client's own gift request is logged, not answered (an answer would come before the relay
  // below, with its gift 1003).
  Raw gift(13);
  // A given flag, the sender at 1, the receiver at 5, the gift kind as a word at 9 and a closing
  // word of 1 at 11.
  gift[0] = 1;
  PutU32(gift, 1, 1000);
  PutU32(gift, 5, 1001);
  gift[9] = 1003 & 0xFF;
  gift[10] = 1003 >> 8;
  gift[11] = 1;
  ASSERT_TRUE(pair.first.Write(Frame(402, 1, gift)));
  // The client's gift has reached the server before the relay starts, so an answer to it would
  // show up ahead of the relayed one.
  ASSERT_TRUE(server_->WaitForFrame(402, 1, 1));

  // The test relays a gift to both seats.
  for (const ConnectionId id : {*firstId, *secondId}) ASSERT_TRUE(script_->SendGift(id, 1000, 1001, 1004));
  for (RawClient* c : {&pair.first, &pair.second}) {
    // What the room logon and the seats sent may still be on its way.
    std::optional<RawFrame> notice;
    do {
      // Skips frames of other commands. A timeout ends the loop as well, and the check after it
      // reports that.
      notice = c->ReadFrame();
    } while (notice && notice->main != 402);
    ASSERT_TRUE(notice);
    EXPECT_EQ(std::make_pair(notice->main, notice->sub), (std::pair<uint16_t, uint16_t>{402, 1}));
    ASSERT_EQ(notice->payload.size(), 14u);
    EXPECT_EQ(notice->payload[0], 1) << "given";
    EXPECT_EQ(U32(notice->payload, 2), 1000u);
    EXPECT_EQ(U32(notice->payload, 6), 1001u);
    // Kind 1004 is the relayed gift; the client's own request carried 1003.
    EXPECT_EQ(U16(notice->payload, 10), 1004);
  }

  // A failed gift, a bugle from an account and a relief offer without a wait.
  ASSERT_TRUE(script_->SendGift(*secondId, 2333, 1000, 1002, false));
  ASSERT_TRUE(script_->SendBugle(*secondId, "player", "大家好"));
  ASSERT_TRUE(script_->SendReliefOffer(*secondId, 3000, 0));
  std::vector<RawFrame> frames = ReadFrames(pair.second, 3);
  using P = std::pair<uint16_t, uint16_t>;
  ASSERT_EQ(Commands(frames), (std::vector<P>{{402, 1}, {402, 2}, {120, 4}}));
  EXPECT_EQ(frames[0].payload[0], 0) << "not given";
  EXPECT_EQ(U32(frames[0].payload, 2), 2333u);
  ASSERT_EQ(frames[1].payload.size(), 157u);
  // The account text starts at 1 and the message at 37. Both comparisons include the closing zero.
  EXPECT_EQ(Raw(frames[1].payload.begin() + 1, frames[1].payload.begin() + 8), (Raw{'p', 'l', 'a', 'y', 'e', 'r', 0}));
  EXPECT_EQ(Raw(frames[1].payload.begin() + 37, frames[1].payload.begin() + 44),
            (Raw{0xB4, 0xF3, 0xBC, 0xD2, 0xBA, 0xC3, 0})) << "the text in code page 936";
  ASSERT_EQ(frames[2].payload.size(), 16u);
  // The amount is at 4 and the wait at 12; a wait of 0 lets the offer be taken at once.
  EXPECT_EQ(U32(frames[2].payload, 4), 3000u);
  EXPECT_EQ(U32(frames[2].payload, 12), 0u);
  EXPECT_FALSE(script_->SendBugle(999999, "x", "nobody"));
  EXPECT_TRUE(server_->Violations().empty());
}

}  // namespace
}  // namespace olvex::gameserver
