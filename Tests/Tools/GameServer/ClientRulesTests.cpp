/*
 * Checks what CheckClientPayload reports for one client command at a time. Small builders make a
 * well-formed payload, a table row breaks one byte or one length of it, and the parameterised test
 * looks for a piece of the expected message in the first problem reported, or for no problem. A
 * row also names the connection's role and the game kind, because the same command and bytes may
 * be right on one connection or kind and wrong on another. The digest field check is tested by
 * itself at the end.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Tools/GameServer/ClientRules.h"

namespace olvex::gameserver {
namespace {

// 32 lowercase hex digits, so that with the closing zero it fills the 33-byte digest fields below.
const char* kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";

// The digest starts at 36, so its terminator is byte 68, and the device text ends at 125 + 33 =
// 158, the whole length. Nothing here writes byte 104, which the reserved-byte row sets to 1.
Bytes AccountLogon() {
  ByteWriter w(158);
  w.U32(0, kProtocolVersion);
  w.Text(4, 32, "player");
  w.Text(36, 33, kDigest);
  w.Text(105, 16, "tag");
  w.U32(121, 4);
  w.Text(125, 33, "device-1");
  return w.Take();
}

// The version is a parameter because the rule compares it with the kind version in the context.
// The last field ends at 49 + 33 = 82.
Bytes RoomLogon(uint32_t version) {
  ByteWriter w(82);
  w.U32(0, kProtocolVersion);
  w.U32(4, version);
  w.U32(8, 1000);
  w.Text(12, 33, kDigest);
  w.U32(45, 4);
  w.Text(49, 33, "device-1");
  return w.Take();
}

// Takes the payload by value and returns the changed copy. The index must lie inside it, as the
// access is unchecked.
Bytes With(Bytes b, size_t at, uint8_t v) {
  b[at] = v;
  return b;
}

// The length word and the real text size are separate so that they can disagree: Chat(5, 6) makes
// 20 bytes while its length word calls for 14 + 5 = 19.
Bytes Chat(uint16_t length, size_t textBytes) {
  Bytes b(14 + textBytes, 'a');
  b[0] = static_cast<uint8_t>(length);
  b[1] = static_cast<uint8_t>(length >> 8);
  for (size_t i = 2; i < 14; ++i) b[i] = 0;
  return b;
}

// The payload is a function, so it is built when the case runs and not while the suite is being
// registered.
struct RuleCase {
  const char* name;
  Role role;
  uint16_t main, sub;
  std::function<Bytes()> payload;
  uint16_t gameKind;
  const char* problem;  // null: clean
};

class ClientRules : public ::testing::TestWithParam<RuleCase> {};

// Only the first problem is compared, so a payload that breaks several rules must report the
// expected one first.
TEST_P(ClientRules, ChecksLengthAndKeyFields) {
  const RuleCase& c = GetParam();
  ClientContext context;
  context.gameKind = c.gameKind;
  // The same for every row: RoomLogon(0x70000u + 333) agrees with it and 0x70000u + 10 does not.
  context.kindVersion = 0x70000u + 333;
  const std::vector<std::string> problems = CheckClientPayload(c.role, c.main, c.sub, c.payload(), context);
  if (c.problem == nullptr) {
    EXPECT_TRUE(problems.empty()) << problems.front();
  } else {
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find(c.problem), std::string::npos) << problems.front();
  }
}

// Lengths come from the payload itself or from the game kind. A seat request with password length
// 3 needs 5 + 3 = 8 bytes, a face upload that says 100 needs 8 + 100 = 108, and an answer takes 5
// bytes in kind 301 but 2 in the other kinds listed. The lambda turns a row's name into the test's
// name, so names must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Commands, ClientRules,
    ::testing::Values(
        RuleCase{"AccountLogon", Role::Plaza, 101, 101, AccountLogon, 0, nullptr},
        RuleCase{"AccountLogonShort", Role::Plaza, 101, 101, [] { Bytes b = AccountLogon(); b.pop_back(); return b; }, 0,
                 "157 bytes, expected 158"},
        RuleCase{"AccountLogonVersion", Role::Plaza, 101, 101, [] { return With(AccountLogon(), 2, 7); }, 0,
                 "version word"},
        RuleCase{"AccountLogonUpperDigest", Role::Plaza, 101, 101, [] { return With(AccountLogon(), 36, 'F'); }, 0,
                 "digest"},
        RuleCase{"AccountLogonUnterminatedDigest", Role::Plaza, 101, 101, [] { return With(AccountLogon(), 68, 'a'); },
                 0, "digest"},
        RuleCase{"AccountLogonReserved", Role::Plaza, 101, 101, [] { return With(AccountLogon(), 104, 1); }, 0,
                 "reserved byte 104"},
        RuleCase{"AccountLogonClientKind", Role::Plaza, 101, 101, [] { return With(AccountLogon(), 121, 2); }, 0,
                 "client kind"},
        RuleCase{"AccountLogonOnRoom", Role::Room, 101, 101, AccountLogon, 0, "not sent on a room connection"},
        RuleCase{"RoomLogon", Role::Room, 201, 102, [] { return RoomLogon(0x70000u + 333); }, 333, nullptr},
        RuleCase{"RoomLogonOtherKindVersion", Role::Room, 201, 102, [] { return RoomLogon(0x70000u + 10); }, 333,
                 "kind version"},
        RuleCase{"RoomLogonOnPlaza", Role::Plaza, 201, 102, [] { return RoomLogon(0); }, 0, "plaza connection"},
        RuleCase{"SeatAnywhere", Role::Room, 202, 101, [] { return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0}; }, 0, nullptr},
        RuleCase{"SeatWithPassword", Role::Room, 202, 101, [] { return Bytes{0, 0, 1, 0, 3, 'a', 'b', 'c'}; }, 0,
                 nullptr},
        RuleCase{"SeatPasswordCut", Role::Room, 202, 101, [] { return Bytes{0, 0, 1, 0, 3, 'a', 'b'}; }, 0,
                 "expected 8"},
        RuleCase{"SeatPasswordTooLong", Role::Room, 202, 101, [] { Bytes b(5 + 34, 'x'); b[4] = 34; return b; }, 0,
                 "exceeds 33"},
        RuleCase{"ChatFiveBytes", Role::Room, 202, 120, [] { return Chat(5, 5); }, 0, nullptr},
        RuleCase{"ChatEmpty", Role::Room, 401, 200, [] { return Chat(0, 0); }, 0, nullptr},
        RuleCase{"ChatLengthDisagrees", Role::Room, 202, 120, [] { return Chat(5, 6); }, 0, "expected 19"},
        RuleCase{"AnswerTwoBytes", Role::Room, 400, 2, [] { return Bytes{0x80, 0}; }, 333, nullptr},
        RuleCase{"AnswerFiveBytesOutside301", Role::Room, 400, 2, [] { return Bytes{0, 0, 0xFF, 0, 0}; }, 10,
                 "expected 2"},
        RuleCase{"AnswerFiveBytesIn301", Role::Room, 400, 3, [] { return Bytes{0, 0, 0xFF, 0, 0}; }, 301, nullptr},
        RuleCase{"AnswerTwoBytesIn301", Role::Room, 400, 3, [] { return Bytes{0x80, 0}; }, 301, "expected 5"},
        RuleCase{"AcknowledgeWithPayload", Role::Room, 400, 10, [] { return Bytes{1}; }, 0, "expected 0"},
        RuleCase{"KeepAliveOnPlaza", Role::Plaza, 0, 1, [] { return Bytes{}; }, 0, nullptr},
        RuleCase{"HeartbeatOnRoom", Role::Room, 201, 200, [] { return Bytes{}; }, 0, nullptr},
        RuleCase{"FaceUploadShortened", Role::Plaza, 104, 140, [] { Bytes b(8 + 100); b[4] = 100; return b; }, 0,
                 nullptr},
        RuleCase{"FaceUploadWrongLength", Role::Plaza, 104, 140, [] { Bytes b(8 + 99); b[4] = 100; return b; }, 0,
                 "expected 108"},
        RuleCase{"Gift", Role::Room, 402, 1, [] { return Bytes{1, 5, 0, 0, 0, 0xE8, 3, 0, 0, 7, 0, 1, 0}; }, 0,
                 nullptr},
        RuleCase{"GiftCountNotOne", Role::Room, 402, 1, [] { return Bytes{1, 5, 0, 0, 0, 0xE8, 3, 0, 0, 7, 0, 2, 0}; },
                 0, "closing word"},
        RuleCase{"UnknownCommand", Role::Room, 999, 1, [] { return Bytes{}; }, 0, "999/1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DigestField, WantsLowercaseHexAndATerminator) {
  Bytes field(kDigest, kDigest + 32);
  field.push_back(0);
  EXPECT_TRUE(IsDigestField(field, 0));
  // Index 31 is the last of the 32 digits, so the check has to read the whole field to notice it.
  field[31] = 'g';
  EXPECT_FALSE(IsDigestField(field, 0));
  EXPECT_FALSE(IsDigestField(Bytes(20, 'a'), 0)) << "too short";
}

}  // namespace
}  // namespace olvex::gameserver
