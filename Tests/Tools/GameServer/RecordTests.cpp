/*
 * Checks the bytes of the records the game server sends: their sizes, the offsets of their fields
 * and how values are encoded. The ByteImage tests come first because the others read through
 * ByteReader and rely on its little-endian numbers and its zeros for a read that does not fit.
 * After them, the tests fill a plain struct or pass arguments to a Build function and compare the
 * returned image with literal offsets and bytes. Records that differ by table family are run
 * through rows of expected sizes and offsets, one row per family or kind. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Tools/GameServer/ByteImage.h"
#include "Tools/GameServer/ServerRecords.h"
#include "Tools/GameServer/WireFrame.h"

namespace olvex::gameserver {
namespace {

TEST(ByteImage, NumbersAreLittleEndianAndReadBack) {
  ByteWriter w(16);
  w.U16(0, 0xFFFF);
  w.U32(2, 0x0006000B);
  w.I64(6, -2);
  // Overlaps the last two bytes of the 64-bit number at 6 to 13. Those bytes are already 0xFF,
  // because -2 is 0xFE followed by seven 0xFF, so the number still reads back as -2 below.
  w.I32(12, -1);
  const Bytes& b = w.View();
  EXPECT_EQ((Bytes{b.begin(), b.begin() + 6}), (Bytes{0xFF, 0xFF, 0x0B, 0x00, 0x06, 0x00}));
  ByteReader r(b);
  EXPECT_EQ(r.U16(0), 65535);
  EXPECT_EQ(r.U32(2), 0x0006000Bu);
  EXPECT_EQ(r.I64(6), -2);
  EXPECT_EQ(r.I32(12), -1);
  // The same four bytes as the line above, read without a sign: the reader's method decides the
  // meaning, not the image.
  EXPECT_EQ(r.U32(12), 4294967295u);
  EXPECT_FALSE(r.Failed());
}

TEST(ByteImage, AccessOutsideTheImageFailsAndSaysWhere) {
  ByteWriter w(4);
  // Four bytes from offset 1 would need bytes 1 to 4, and the image ends at byte 3. The whole
  // write is dropped, not just the byte that sticks out.
  w.U32(1, 0x01020304);
  EXPECT_TRUE(w.Failed());
  EXPECT_EQ(w.Where(), 1u);
  EXPECT_EQ(w.View(), Bytes(4, 0)) << "a write that does not fit leaves the image alone";

  const Bytes three = {1, 2, 3};
  ByteReader r(three);
  // Ends exactly on the last byte, so it must succeed. Together with the next read it fixes the
  // bound from both sides.
  EXPECT_EQ(r.U16(1), 0x0302);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.U32(0), 0u);
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.Where(), 0u);
  // Byte 2 exists and holds 3, yet the result is five zeros: a raw read that does not fit returns
  // nothing of the part that would, but still has the requested length.
  EXPECT_EQ(r.Raw(2, 5), Bytes(5, 0));
}

TEST(ByteImage, TextsAreCodePage936CutOrPaddedToTheField) {
  ByteWriter w(8);
  // The result counts encoded bytes, two for each of these characters, not characters or UTF-8
  // bytes.
  EXPECT_EQ(w.Text(0, 8, "玩家"), 4u);
  EXPECT_EQ(w.View(), (Bytes{0xCD, 0xE6, 0xBC, 0xD2, 0, 0, 0, 0}));
  EXPECT_EQ(ByteReader(w.View()).Text(0, 8), "玩家");

  ByteWriter field(40);
  const std::string forty(40, 'x');
  // The field covers bytes 3 to 35. The return value is the full encoded length of 40, not the 33
  // bytes stored, so a caller can tell that the text was cut. A text that fills the field leaves
  // no terminating zero, and cutting does not count as a failure.
  EXPECT_EQ(field.Text(3, 33, forty), 40u);
  EXPECT_EQ(field.View()[35], 'x') << "the field is filled to its last byte";
  EXPECT_EQ(field.View()[36], 0) << "nothing is written past the field";
  EXPECT_FALSE(field.Failed());
}

TEST(ByteImage, BytesThatAreNotCodePage936FailTheRead) {
  const Bytes bad = {0x81, 0x20, 0};  // a lead byte followed by a byte no trail may be
  ByteReader r(bad);
  // A text that cannot be decoded reads as empty, just as an empty field would; only Failed()
  // tells the two apart.
  EXPECT_EQ(r.Text(0, 3), "");
  EXPECT_TRUE(r.Failed());
}

TEST(LogonSuccess, FixedFieldsThenWholeBlocks) {
  LogonSuccess u;
  u.faceId = 9;
  u.userId = 1000;
  u.listValue = -7;
  u.score = 123456789012;
  u.webKey = "KEY";
  u.nickname = "玩家";
  u.session = "S1";
  u.account = "acc";
  u.bankScore = 77;
  u.flag32 = true;
  const Bytes p = BuildLogonSuccess(u);
  ByteReader r(p);
  EXPECT_EQ(r.U16(0), 9);
  EXPECT_EQ(r.U32(5), 1000u);
  EXPECT_EQ(r.I32(43), -7);
  EXPECT_EQ(r.I64(57), 123456789012);
  EXPECT_EQ(r.Raw(86, 4), (Bytes{'K', 'E', 'Y', 0}));

  // A block is a 16-bit data size, a 16-bit kind and then the data. The size does not include the
  // four head bytes, hence the step of 4 + size below.
  struct Block {
    uint16_t kind;
    Bytes data;
  };
  std::vector<Block> blocks;
  size_t at = kLogonSuccessSize;
  while (at < p.size()) {
    // ASSERT rather than EXPECT, because a wrong size would send the rest of the walk to
    // meaningless offsets. The walk always ends, as each step moves on by at least four bytes.
    ASSERT_LE(at + 4, p.size()) << "a block head must be whole";
    const uint16_t size = r.U16(at);
    ASSERT_LE(at + 4 + size, p.size()) << "block data must be whole";
    blocks.push_back({r.U16(at + 2), r.Raw(at + 4, size)});
    at += 4 + size;
  }
  EXPECT_EQ(at, p.size());
  std::vector<uint16_t> kinds;
  for (const Block& b : blocks) kinds.push_back(b.kind);
  // The order is checked as well as the set: kind 7 comes last although its number is lower than
  // those before it.
  EXPECT_EQ(kinds, (std::vector<uint16_t>{3, 4, 11, 12, 209, 7}));
  // Text in a block has no terminating zero, since the head gives its length. Numbers keep a fixed
  // width: the bank score takes eight bytes, and the flag goes out as the 32-bit number 32.
  EXPECT_EQ(blocks[0].data, (Bytes{0xCD, 0xE6, 0xBC, 0xD2}));
  EXPECT_EQ(blocks[1].data, (Bytes{'S', '1'}));
  EXPECT_EQ(blocks[4].data, (Bytes{77, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(blocks[5].data, (Bytes{32, 0, 0, 0}));
}

TEST(GameServerEntry, ValuesSitAtTheirOffsets) {
  GameServer s;
  s.kindId = 333;
  s.serverId = 4;
  s.port = 40123;
  s.name = "房间";
  s.subType = 2;
  s.minScore = 5000;
  const Bytes p = BuildGameServerEntry(s);
  ASSERT_EQ(p.size(), 67u);
  ByteReader r(p);
  EXPECT_EQ(r.U16(2), 333);
  EXPECT_EQ(r.U16(4), 4);
  EXPECT_EQ(r.U16(6), 1) << "host number 1 makes 127.0.0.1 with the test prefix";
  EXPECT_EQ(r.U16(8), 40123);
  EXPECT_EQ(r.Raw(10, 4), (Bytes{127, 0, 0, 1}));
  EXPECT_EQ(r.Text(22, 32), "房间");
  EXPECT_EQ(r.U16(54), 2);
  EXPECT_EQ(r.U8(58), 2);
  // Offset 59 plus eight bytes is 67, so this number ends the record. Fields are packed without
  // alignment, which is why it can start at an odd offset.
  EXPECT_EQ(r.I64(59), 5000);
}

TEST(RoomUser, OwnFieldsAndNameBlock) {
  RoomUser u;
  u.userId = 1000;
  u.faceId = 3;
  u.gender = 1;
  u.status = 1;
  u.score = -5;
  u.name = "ab";
  const Bytes p = BuildRoomUser(u);
  // The fixed part, four bytes of block head and the two bytes of "ab". A longer name makes the
  // record longer.
  ASSERT_EQ(p.size(), kRoomUserSize + 4 + 2);
  ByteReader r(p);
  EXPECT_EQ(r.U16(0), 3);
  EXPECT_EQ(r.U32(2), 1000u);
  EXPECT_EQ(r.U8(26), 1);
  // The test sets nothing for the fields at 29 and 31, and they go out as 0xFFFF, not as 0, which
  // would be a valid number.
  EXPECT_EQ(r.U16(29), 0xFFFF);
  EXPECT_EQ(r.U16(31), 0xFFFF);
  EXPECT_EQ(r.U8(33), 1);
  EXPECT_EQ(r.I64(34), -5);
  // The name block's head: data size 2, then kind 3, the same layout and kind as the nickname
  // block of the logon reply.
  EXPECT_EQ(r.U16(177), 2);
  EXPECT_EQ(r.U16(179), 3);
}

// One row of the table below. Keep `at` plus the number of expected bytes within `size`, because a
// read past the end yields zeros and would be compared as such.
struct SmallRecord {
  const char* name;
  Bytes payload;
  size_t size;
  size_t at;      // a field to look at
  Bytes bytes;    // what it must hold
};

class SmallRecords : public ::testing::TestWithParam<SmallRecord> {};

// The size is asserted first, so a record of the wrong length is reported as that and not as a
// puzzling field mismatch.
TEST_P(SmallRecords, HaveTheirSizeAndFieldInPlace) {
  const SmallRecord& r = GetParam();
  ASSERT_EQ(r.payload.size(), r.size);
  EXPECT_EQ(ByteReader(r.payload).Raw(r.at, r.bytes.size()), r.bytes);
}

// Numbers are chosen so that a wrong width or byte order shows. 1000 is 0x03E8 and goes out as E8
// 03; table 513 is 0x0201 and gives 1, 2; the score 1 << 32 has its only set bit in byte 4, where
// that row starts looking. Second entries prove the stride: a prop entry takes 15 bytes after a
// one-byte count, so the second is at 16, and a mail slot takes 268 after a four-byte count, so
// the second is at 272. The name becomes part of the test's name, so it must be unique and only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Records, SmallRecords,
    ::testing::Values(
        SmallRecord{"UserStatus", BuildUserStatus(1000, 3, 0xFFFF, 2), 9, 0, {0xE8, 3, 0, 0, 3, 0, 0xFF, 0xFF, 2}},
        SmallRecord{"RoomLogonResult", BuildRoomLogonResult(7), 4, 0, {7, 0, 0, 0}},
        SmallRecord{"RoomStatus", BuildRoomStatus(-1, 1000, 500), 60, 0,
                    {0xFF, 0xFF, 0xFF, 0xFF, 0xE8, 3, 0, 0, 0xF4, 1, 0, 0, 0, 0, 0, 0}},
        SmallRecord{"LogonError", BuildLogonError(0x5000, "x"), 136, 0, {0, 0x50, 0, 0, 'x', 0}},
        SmallRecord{"RoomMessage", BuildRoomMessage(0x1002, "y"), 1028, 0, {0x02, 0x10, 0, 0, 'y', 0}},
        SmallRecord{"FrameOption", BuildFrameOption(102, true), 5, 0, {102, 0, 0, 0, 1}},
        SmallRecord{"LogonFailure", BuildLogonFailure(3, "z"), 132, 0, {3, 0, 0, 0, 'z', 0}},
        SmallRecord{"UserScore", BuildUserScore(int64_t{1} << 32, 2, 3, 4, 5), 28, 4,
                    {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}},
        SmallRecord{"LowProInfo", BuildLowProInfo(1, 2, 3), 16, 0, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}},
        SmallRecord{"LowProReturn", BuildLowProReturn(1, 9, 2, "ok"), 141, 0,
                    {1, 9, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'o', 'k', 0}},
        SmallRecord{"PropBox", BuildPropBox({{1001, 2}, {1002, 1}}), 25, 0, {2, 0xE9, 3, 2, 0xEA, 3, 1, 0}},
        SmallRecord{"TableStatus", BuildTableStatus(513, 1, 2), 4, 0, {1, 2, 1, 2}},
        SmallRecord{"CardPlayed", BuildCardPlayed(2, 0x2D), 3, 0, {2, 0, 0x2D}},
        SmallRecord{"SnapshotIdle", BuildSnapshotIdle(4, 0xFFFF), 10, 0, {4, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        SmallRecord{"ServerType", BuildServerTypeEntry(5, 6, "t"), 36, 0, {5, 0, 6, 0, 't', 0}},
        SmallRecord{"GameKind", BuildGameKindEntry(333, 0x0007014D, "k"), 210, 4, {0x4D, 1, 0x4D, 1, 7, 0, 0, 0}},
        SmallRecord{"ServerGroup", BuildServerGroupEntry(9, "g"), 40, 6, {9, 0, 'g', 0}},
        SmallRecord{"SystemConfig", BuildSystemConfig(true), 542, 0, {1, 0}},
        SmallRecord{"PropListSecondEntry", BuildPropList({{1001, 1, 2, 100, 0}, {1002, 3, 4, 5, 6}}), 121, 16,
                    {0xEA, 3, 3, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}},
        SmallRecord{"BankResult", BuildBankResult(1, 2, 3, "b"), 148, 0,
                    {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'b', 0}},
        SmallRecord{"MailResult", BuildMailResult(77, 1), 8, 0, {77, 0, 0, 0, 1, 0, 0, 0}},
        SmallRecord{"MailListSecondSlot", BuildMailList({{5, 6, 0, "a"}, {0x102, 9, 1, "T|S"}}), 4 + 2 * 268, 272,
                    {2, 1, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 'T', '|', 'S', 0}},
        // Signed today, 2 days; day 0 is kind 6000, day 6 has prop flag 1 and count 5.
        SmallRecord{"SignInState", BuildSignInState(SignInState{true, 2, {6000}, {0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 5}}),
                    89, 0, {1, 2, 0, 0, 0, 0x70, 0x17, 0, 0}},
        SmallRecord{"SignInStateSeventhDay",
                    BuildSignInState(SignInState{true, 2, {6000}, {0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 5}}), 89,
                    57, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}},
        SmallRecord{"NewSignReturn", BuildNewSignReturn(true, 1003, 1, 5), 13, 0,
                    {1, 0xEB, 3, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}},
        SmallRecord{"UploadFaceResult", BuildUploadFaceResult("ok", true), 133, 126, {0, 0, 0, 0, 0, 0, 1}},
        SmallRecord{"PasswordResult", BuildPasswordResult(1), 1, 0, {1}},
        SmallRecord{"PersonalDataResult", BuildPersonalDataResult(1, "p"), 261, 0, {1, 'p', 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpeningFrames, HaveTheFamilySizesAndTheirLeadingFields) {
  struct Case {
    TableFamily family;
    size_t start98, opening, offer, result, claim;
  };
  // C's start, offer and result are two bytes longer than AD's because its hand state ends with
  // two wild-card bytes. B's start is 21 bytes shorter than AD's: its hand state begins at 18
  // instead of 39.
  for (const Case& c : {Case{TableFamily::AD, 68, 103, 36, 33, 10}, Case{TableFamily::B, 47, 108, 36, 33, 10},
                        Case{TableFamily::C, 70, 110, 38, 35, 11}}) {
    SCOPED_TRACE(static_cast<int>(c.family));
    const Bytes start = BuildGameStart98(c.family, 5, 2, 0x10, 1, {0x21, 0x2D});
    ASSERT_EQ(start.size(), c.start98);
    EXPECT_EQ(ByteReader(start).Raw(8, 7), (Bytes{2, 0, 0x10, 1, 0, 0x21, 0x2D}));
    ASSERT_EQ(BuildSnapshotOpening(c.family, TableSnapshot{}).size(), c.opening);
    const Bytes offer = BuildOperationOffer(c.family, 4, 0x21, 0x22, 1, true);
    ASSERT_EQ(offer.size(), c.offer);
    // The order on the wire is not the order of the arguments: byte 3 holds the flags, which are
    // the argument after the bool and are left at their default of 0 here. The seat follows as 16
    // bits, then the bool.
    EXPECT_EQ(ByteReader(offer).Raw(0, 7), (Bytes{4, 0x21, 0x22, 0, 1, 0, 1}));
    // No hand state is passed, yet the record has the same size as one that carries it (33 for
    // AD): the space is always there.
    const Bytes result = BuildOperationResult(c.family, 1, 4, 0x21);
    ASSERT_EQ(result.size(), c.result);
    EXPECT_EQ(ByteReader(result).Raw(0, 4), (Bytes{1, 0, 4, 0x21}));
    const Bytes claim = BuildClaim(c.family, 1, 2, 3, 0x24, 0);
    ASSERT_EQ(claim.size(), c.claim);
    EXPECT_EQ(ByteReader(claim).Raw(0, 9), (Bytes{1, 0, 2, 0, 3, 0x24, 0, 0, 0}));
  }
  // The value goes first on the wire although it is passed second.
  EXPECT_EQ(BuildSeatValue(2, 9), (Bytes{9, 0, 0, 2, 0}));
}

// The snapshots put each part of the table where the family's record keeps it.
TEST(SnapshotRecords, PlaceTheTablesStateAtTheFamilysOffsets) {
  TableSnapshot state;
  state.round = 7;
  state.banker = 1;
  state.actingSeat = 2;
  state.actionFlags = 0x83;
  state.pendingCard = 0x24;
  state.currentSeat = 1;
  state.currentCard = 0x05;
  state.ownHand = Bytes(40, 0x03);  // cut to 36
  state.wallCount = 30;
  state.valueListB = {4};
  state.valueListA = {6, 7};
  // Seat 1 has no discards, so seat 2's cards are found at row 2 only if empty rows keep their
  // full width. Seat 0's missing melds do the same for the meld rows.
  state.discards = {{0x01}, {}, {0x02, 0x22}};
  state.melds = {{}, {MeldEntry{0x02, 0x05, 1}}};
  state.choiceValues = {4, 255};
  state.autoPlay = {false, true, false};
  // Offsets that move between families; those that are the same in all three stand as plain
  // numbers in the checks.
  struct Case {
    TableFamily family;
    size_t opening, wallA, listA, acting;  // opening: size, wall, first list, acting seat
    size_t play, discards, hand, wallB, melds, listB;  // play: size and where its parts begin
  };
  for (const Case& c : {Case{TableFamily::AD, 103, 52, 54, 71, 357, 20, 123, 162, 166, 311},
                        Case{TableFamily::B, 108, 57, 59, 76, 854, 25, 298, 342, 351, 736},
                        Case{TableFamily::C, 110, 52, 54, 71, 364, 20, 123, 162, 166, 311}}) {
    SCOPED_TRACE(static_cast<int>(c.family));
    const Bytes opening = BuildSnapshotOpening(c.family, state);
    ASSERT_EQ(opening.size(), c.opening);
    ByteReader open(opening);
    EXPECT_EQ(open.U16(8), 1);
    EXPECT_EQ(open.Raw(13, 36), Bytes(36, 0x03));
    EXPECT_EQ(open.U8(49), 0) << "the hand cut to 36";
    EXPECT_EQ(open.U8(c.wallA), 30);
    // List B comes before list A. They take nine and eight bytes, 17 in all, which leads exactly
    // to the acting seat: 54 + 17 = 71 for AD.
    EXPECT_EQ(open.Raw(c.listA, 17), (Bytes{4, 0, 0, 0, 0, 0, 0, 0, 0, 6, 7, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(open.U16(c.acting), 2);
    EXPECT_EQ(open.U8(c.acting + 2), 0x83);
    if (c.family == TableFamily::C) {
      // Only C has this tail: the two choice values, then one auto-play byte for each of the three
      // seats.
      EXPECT_EQ(open.Raw(105, 5), (Bytes{4, 255, 0, 1, 0}));
    }

    const Bytes play = BuildSnapshotPlay(c.family, state);
    ASSERT_EQ(play.size(), c.play);
    ByteReader in(play);
    // Banker, acting seat, pending card, flags, current seat and current card; seats take two
    // bytes and cards one.
    EXPECT_EQ(in.Raw(8, 9), (Bytes{1, 0, 2, 0, 0x24, 0x83, 1, 0, 0x05}));
    EXPECT_EQ(in.U8(c.discards), 0x01);
    EXPECT_EQ(in.Raw(c.discards + 2 * 34, 3), (Bytes{0x02, 0x22, 0})) << "row 2";
    EXPECT_EQ(in.U8(c.hand + 35), 0x03);
    EXPECT_EQ(in.U8(c.hand + 36), 0);
    EXPECT_EQ(in.U8(c.wallB), 30);
    // A meld takes six bytes and a seat has eight slots, so row 1 starts 48 bytes in. The entry's
    // third value lands in the last of the six bytes.
    EXPECT_EQ(in.Raw(c.melds + 6 * 8, 6), (Bytes{0x02, 0x05, 0, 0, 0, 1})) << "row 1, slot 0";
    EXPECT_EQ(in.U8(c.listB), 4);
    EXPECT_EQ(in.Raw(c.listB + 9, 2), (Bytes{6, 7}));
    if (c.family == TableFamily::C) {
      // The auto-play bytes are the last three of C's 364.
      EXPECT_EQ(in.Raw(361, 3), (Bytes{0, 1, 0}));
    }
  }
}

TEST(SmallRecords, PropBoxKeepsAtMostEightEntries) {
  const Bytes box = BuildPropBox(std::vector<std::pair<uint16_t, uint8_t>>(9, {1, 1}));
  ASSERT_EQ(box.size(), 25u);
  // The count must be cut along with the entries: the record has room for 1 + 8 * 3 = 25 bytes,
  // and a count of 9 would send a reader past its end.
  EXPECT_EQ(box[0], 8);
}

TEST(TableInfo, IsSentShortenedAndFitsTheLargestFrame) {
  const Bytes three = BuildTableInfo(3, {{1, 2, {9}}, {3, 4, {}}, {5, 6, Bytes(20, 7)}});
  ASSERT_EQ(three.size(), 2u + 3 * 18);
  ByteReader r(three);
  EXPECT_EQ(r.U16(0), 3);
  // A slot takes 18 bytes after the 16-bit count: two single bytes, then 16 raw ones. The second
  // slot therefore starts at 20 and the third at 38.
  EXPECT_EQ(r.U8(2 + 18), 3);
  EXPECT_EQ(r.U8(2 + 2), 9);
  EXPECT_EQ(r.Raw(2 + 36 + 2, 16), Bytes(16, 7)) << "raw bytes are cut to 16";

  // 454 slots are the most that fit 8192 bytes; the whole 512-slot image never does.
  EXPECT_EQ(BuildFrame(204, 140, BuildTableInfo(454, std::vector<TableSlot>(454))).size(), 8174u + 8);
  // One slot more makes 2 + 455 * 18 + 8 = 8200 bytes. BuildFrame then returns an empty frame
  // instead of a shortened one, so callers must limit the slots themselves.
  EXPECT_TRUE(BuildFrame(204, 140, BuildTableInfo(455, std::vector<TableSlot>(455))).empty());
  EXPECT_EQ(BuildTableInfo(512, std::vector<TableSlot>(600)).size(), 9218u) << "never more than 512 slots";
}

TEST(FaceChunks, CarryTheTotalAndAChunkLengthEach) {
  Bytes picture(2500);
  // Neighbouring bytes always differ, so a byte lost or doubled where two chunks meet shows up in
  // the comparison.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 31);
  const std::vector<Bytes> chunks = BuildFaceChunks(picture);
  ASSERT_EQ(chunks.size(), 3u);
  Bytes joined;
  for (const Bytes& c : chunks) {
    // Twelve bytes of head and 1024 of data. The last chunk is padded to the same size, so only
    // the length in its head tells how much of it is picture: 2500 - 2 * 1024 = 452.
    ASSERT_EQ(c.size(), 1036u);
    ByteReader r(c);
    EXPECT_EQ(r.U32(0), 2500u);
    const uint32_t n = r.U32(4);
    Bytes data = r.Raw(12, n);
    joined.insert(joined.end(), data.begin(), data.end());
  }
  EXPECT_EQ(ByteReader(chunks[2]).U32(4), 452u);
  EXPECT_EQ(joined, picture);
}

// Expected sizes for one game kind. The test gets the family from the kind through FamilyFor, so a
// kind mapped to the wrong family fails here too.
struct FamilyCase {
  uint16_t kind;
  size_t start99, turnPass, result, winnerAt;
};

class TableFrames : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(TableFrames, SizesAndKeyFieldsPerFamily) {
  const FamilyCase& c = GetParam();
  const TableFamily family = FamilyFor(c.kind);
  const Bytes start = BuildGameStart99(family, 5, 2, 0, 1, {0x01, 0x2D});
  ASSERT_EQ(start.size(), c.start99);
  ByteReader s(start);
  EXPECT_EQ(s.I64(0), 5);
  EXPECT_EQ(s.U16(8), 2);
  EXPECT_EQ(s.U16(11), 1);
  // The hand starts at 13, right after the 16-bit seat at 11, so this is its second card.
  EXPECT_EQ(s.U8(14), 0x2D);
  const Bytes pass = BuildTurnPass(family, 2, 0, 0x2D, 0, 0);
  ASSERT_EQ(pass.size(), c.turnPass);
  EXPECT_EQ(ByteReader(pass).U8(3), 0x2D);
  EXPECT_EQ(ByteReader(pass).U16(4), 0);
  // Nine scores, more than a table of any family has seats; the surplus must change neither the
  // record's size nor the winner behind the scores.
  const Bytes result = BuildGameResult(family, 2, {10, -5, -5, 1, 1, 1, 1, 1, 99});
  ASSERT_EQ(result.size(), c.result);
  ByteReader rr(result);
  EXPECT_EQ(rr.U16(c.winnerAt), 2);
  EXPECT_EQ(rr.I64(3), 10);
  EXPECT_EQ(rr.I64(11), -5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TableFrames,
                         ::testing::Values(FamilyCase{10, 18, 38, 443, 375}, FamilyCase{301, 39, 39, 192, 150},
                                           FamilyCase{333, 39, 36, 190, 150}, FamilyCase{3001, 39, 36, 190, 150}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST(TableFrames, ResultOfEightSeatsNeverSpillsIntoTheFollowingFields) {
  // Minus one is 0xFF in every byte, so a score written too far would leave a non-zero byte in the
  // next field. B's eight scores fill 3 to 66; the three of the other family end at 26, which is
  // why byte 27 is checked below.
  const Bytes b = BuildGameResult(TableFamily::B, 7, std::vector<int64_t>(8, -1));
  ByteReader r(b);
  EXPECT_EQ(r.I64(3 + 7 * 8), -1);
  EXPECT_EQ(r.U8(67), 0) << "the per-seat block after the eight scores stays zero";
  const Bytes ad = BuildGameResult(TableFamily::AD, 1, std::vector<int64_t>(8, -1));
  EXPECT_EQ(ByteReader(ad).U8(27), 0) << "three seats only";
}

// Takes the first part by value and extends that copy, so the expected hand block can be reused by
// other rows.
Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TableFrames, RoundRecordsPutEveryFieldInPlace) {
  struct Case {
    const char* name;
    Bytes record;
    size_t size, at;
    Bytes bytes;
  };
  GameResult result;
  result.winnerSeat = 1;
  result.sourceSeat = 2;
  result.card = 0x2C;
  result.seatScores = {-100, 200, -100};
  result.seatHands = {{0x01, 0x02}, {}, Bytes(40, 0x21)};
  // B seats eight, so it gets a result with one hand per seat; the last one proves the stride of
  // 36 bytes per hand.
  GameResult eight = result;
  eight.seatHands = std::vector<Bytes>(8, Bytes{0x05});
  // A claimed hand: loose cards, eight kinds, values and flagged counts, the numbers, the claimed
  // card, C's wild-card bytes.
  HandState hand;
  hand.loose = {18, 18};
  hand.kinds = {1, 0x40, 0, 0, 0, 0, 0, 0};
  hand.values = {2, 0, 0, 0, 0, 0, 0, 0};
  hand.variants = {1, 2, 0, 0, 0, 0, 0, 0};
  hand.numberA = 3;
  hand.numberB = 4;
  hand.claimedCard = 18;
  hand.wild = {2, 255};
  // The order of the hand state: 2 loose cards, 8 kinds, 8 values, 8 variants, 2 numbers and the
  // claimed card, 29 bytes in all. C adds its two wild-card bytes for 31.
  const Bytes block = {18, 18, 1, 0x40, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 3, 4, 18};
  Bytes blockC = block;
  blockC.insert(blockC.end(), {2, 255});
  GameResult won = result;
  // 600 is 0x0258, so the footer starts 58 02. The negative amount for B, -300, checks that the
  // sign fills all eight bytes: D4 FE and then six 0xFF.
  won.footerAmount = 600;
  won.pointTotal = 27;
  won.hand = hand;
  GameResult wonB = eight;
  wonB.footerAmount = -300;
  // Four bytes per seat, so seat 7's points are at 377 + 7 * 4 = 405. Values in the first and last
  // seats fix both ends of the row.
  wonB.seatPoints = {27, 0, 0, 0, 0, 0, 0, 32};
  wonB.hand = hand;
  TableSnapshot finished;
  finished.finished = {true, false, false, true};
  finished.hand = hand;
  // In many rows the offset plus the block length gives the record size, which shows that the hand
  // state comes last: 4 + 29 = 33 for an offer, 161 + 31 = 192 for C's result. B's play snapshot
  // is different: its block ends at 753 + 29 = 782, where the finished marks begin. B's turn pass
  // has two flag bytes at 7 and 8 before the block; the others have no such bytes, so the same
  // argument must leave byte 7 at zero for AD.
  const Case cases[] = {
      {"hand state", BuildHandState(TableFamily::AD, hand), 29, 0, block},
      {"C's hand state", BuildHandState(TableFamily::C, hand), 31, 0, blockC},
      {"claim offer", BuildOperationResult(TableFamily::AD, 0, 0x81, 0x29, &hand), 33, 4, block},
      {"C's claim offer", BuildOperationResult(TableFamily::C, 0, 0x80, 0x29, &hand), 35, 4, blockC},
      {"draw with a claim", BuildOperationOffer(TableFamily::AD, 1, 0x29, 0, 0, false, 0x80, &hand), 36, 7, block},
      {"opening with a claim", BuildGameStart98(TableFamily::C, 1, 0, 0x80, 0, {0x01}, &hand), 70, 39, blockC},
      {"B's opening claim", BuildGameStart98(TableFamily::B, 1, 0, 0x80, 0, {0x01}, &hand), 47, 18, block},
      {"B pass offering the banker's claim", BuildTurnPass(TableFamily::B, 1, 0, 0, 0, 0, true, true, &hand), 38, 7,
       Join({1, 1}, block)},
      {"meld result's flagged cards", BuildClaim(TableFamily::AD, 1, 2, 0x02, 0x05, 0, 2), 10, 4, {0x02, 0x05, 2}},
      {"result footer, winner, points and hand", BuildGameResult(TableFamily::AD, won), 190, 139,
       {0x58, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 27, 0, 0, 0}},
      {"result's hand state", BuildGameResult(TableFamily::C, won), 192, 161, blockC},
      {"B result footer", BuildGameResult(TableFamily::B, wonB), 443, 364, {0xD4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"B result points", BuildGameResult(TableFamily::B, wonB), 443, 377, {27, 0, 0, 0, 0, 0, 0, 0}},
      {"B result last seat's points", BuildGameResult(TableFamily::B, wonB), 443, 377 + 28, {32, 0, 0, 0}},
      {"B result hand state", BuildGameResult(TableFamily::B, wonB), 443, 414, block},
      {"B snapshot's finished marks", BuildSnapshotPlay(TableFamily::B, finished), 854, 782, {1, 0, 0, 1, 0, 0, 0, 0}},
      {"B snapshot's hand state", BuildSnapshotPlay(TableFamily::B, finished), 854, 753, block},
      {"A snapshot's hand state", BuildSnapshotPlay(TableFamily::AD, finished), 357, 328, block},
      {"opening snapshot's hand state", BuildSnapshotOpening(TableFamily::AD, finished), 103, 74, block},
      {"draw offer flags", BuildOperationOffer(TableFamily::C, 1, 0x2C, 0, 2, false, 0x80), 38, 0, {1, 0x2C, 0, 0x80, 2, 0, 0}},
      {"plain draw", BuildPlainDraw(7, 2, 0x21, 0x31), 5, 0, {2, 0x21, 0x31, 7, 0}},
      {"B pass starting the play", BuildTurnPass(TableFamily::B, 1, 0, 0, 2, 0, true), 38, 4, {2, 0, 0, 1, 0}},
      {"A pass keeps its hand state", BuildTurnPass(TableFamily::AD, 1, 0, 0, 2, 0, true), 36, 4, {2, 0, 0, 0}},
      {"result card and source", BuildGameResult(TableFamily::AD, result), 190, 0, {0x2C, 2, 0}},
      {"result hands", BuildGameResult(TableFamily::AD, result), 190, 30, {0x01, 0x02, 0}},
      {"result hand cut to 36", BuildGameResult(TableFamily::AD, result), 190, 30 + 72 + 35, {0x21, 0}},
      {"result winner", BuildGameResult(TableFamily::AD, result), 190, 150, {1, 0}},
      {"B result hands", BuildGameResult(TableFamily::B, eight), 443, 75 + 36 * 7, {0x05, 0}},
      {"B result winner", BuildGameResult(TableFamily::B, eight), 443, 375, {1, 0}},
      {"seat scores", BuildSeatScores({0, -1}), 64, 7, {0, 0xFF, 0xFF}},
      {"seat counters", BuildSeatCounters(TableFamily::AD, {26, 25, 25, 9}), 3, 0, {26, 25, 25}},
      {"B seat counters", BuildSeatCounters(TableFamily::B, {5}), 8, 0, {5, 0, 0, 0, 0, 0, 0, 0}},
      {"auto-play mark", BuildAutoPlayMark(0xFFFF, false), 3, 0, {0xFF, 0xFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows run in one test, so a wrong size ends it and the later rows are not tried; the
    // trace names the row that stopped it.
    ASSERT_EQ(c.record.size(), c.size);
    EXPECT_EQ(ByteReader(c.record).Raw(c.at, c.bytes.size()), c.bytes);
  }
}

}  // namespace
}  // namespace olvex::gameserver
