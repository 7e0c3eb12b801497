/*
 * Checks the byte layout of the game server's frames in two directions: BuildFrame turns commands
 * and payloads into bytes, and ClientFrameCutter turns a stream of bytes back into frames. The
 * builder is held to fixed byte tables first, and the cutter tests then feed on its output, so a
 * fault in the builder can fail both groups. Each test makes its own cutter, because one keeps
 * unread bytes and its broken state between calls.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "Tools/GameServer/WireFrame.h"

namespace olvex::gameserver {
namespace {

struct ReferenceFrame {
  const char* name;
  uint16_t main;
  uint16_t sub;
  Bytes payload;
  // The whole expected frame: size (low byte first, head included), check byte, kind, main and sub
  // command (low byte first), then the payload.
  Bytes frame;
};

class ReferenceFrames : public ::testing::TestWithParam<ReferenceFrame> {};

TEST_P(ReferenceFrames, BuildsTheWorkedFrameByteForByte) {
  const ReferenceFrame& r = GetParam();
  EXPECT_EQ(BuildFrame(r.main, r.sub, r.payload), r.frame);
  // Tests the table's own bytes rather than the builder's, so a mistyped expected frame shows up
  // here too.
  EXPECT_TRUE(CheckBalances(r.frame.data(), r.frame.size()));
}

// The check byte brings the sum of the bytes from offset 4 on to a multiple of 256. For Heartbeat,
// 0xC9 + 0xC8 is 401, which leaves 145, so the check is 256 - 145 = 111 = 0x6F. Acknowledge has a
// main command above 255, so both of its bytes count: 0x90 + 0x01 + 0x0A = 155, check 101 = 0x65.
INSTANTIATE_TEST_SUITE_P(
    Worked, ReferenceFrames,
    ::testing::Values(
        ReferenceFrame{"Heartbeat", 201, 200, {}, {0x08, 0x00, 0x6F, 0x41, 0xC9, 0x00, 0xC8, 0x00}},
        ReferenceFrame{"KeepAlive", 0, 1, {}, {0x08, 0x00, 0xFF, 0x41, 0x00, 0x00, 0x01, 0x00}},
        ReferenceFrame{"AccountLogonShape", 101, 101, {0, 1, 2, 3},
                       {0x0C, 0x00, 0x30, 0x41, 0x65, 0x00, 0x65, 0x00, 0x00, 0x01, 0x02, 0x03}},
        ReferenceFrame{"LogonEnd", 101, 112, {}, {0x08, 0x00, 0x2B, 0x41, 0x65, 0x00, 0x70, 0x00}},
        ReferenceFrame{"RoomLogonEnd", 201, 112, {}, {0x08, 0x00, 0xC7, 0x41, 0xC9, 0x00, 0x70, 0x00}},
        ReferenceFrame{"RoomLogonResult", 201, 110, {0, 0, 0, 0},
                       {0x0C, 0x00, 0xC9, 0x41, 0xC9, 0x00, 0x6E, 0x00, 0x00, 0x00, 0x00, 0x00}},
        ReferenceFrame{"SeatRequest", 202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                       {0x0D, 0x00, 0xD5, 0x41, 0xCA, 0x00, 0x65, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        ReferenceFrame{"FaceDownload", 104, 141, {0xE8, 0x03, 0x00, 0x00},
                       {0x0C, 0x00, 0x20, 0x41, 0x68, 0x00, 0x8D, 0x00, 0xE8, 0x03, 0x00, 0x00}},
        ReferenceFrame{"Acknowledge", 400, 10, {}, {0x08, 0x00, 0x65, 0x41, 0x90, 0x01, 0x0A, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameSize, PayloadBoundsGiveTheFrameSizesTheClientExpects) {
  EXPECT_EQ(BuildFrame(1, 1, Bytes(5054, 0xAB)).size(), 5062u);
  // 8184 payload bytes and the 8-byte head reach the builder's limit exactly. That limit is higher
  // than the cutter's, which refuses sizes from 5063 up.
  const Bytes largest = BuildFrame(204, 140, Bytes(8184, 1));
  ASSERT_EQ(largest.size(), 8192u);
  // 8192 is 0x2000, so the low byte 0x00 comes first and 0x20 second.
  EXPECT_EQ(largest[0], 0x00);
  EXPECT_EQ(largest[1], 0x20);
  EXPECT_TRUE(BuildFrame(204, 140, Bytes(8185, 1)).empty()) << "a frame above 8192 bytes must never be built";
}

TEST(CheckByte, CoversCommandAndPayloadButNotSizeOrKind) {
  // Command and payload summing to 256 balance with a zero check byte.
  const Bytes zero = BuildFrame(0, 0, {0x80, 0x80});
  EXPECT_EQ(zero[2], 0x00);

  Bytes frame = BuildFrame(7, 9, {1, 2, 3, 250});
  ASSERT_TRUE(CheckBalances(frame.data(), frame.size()));
  // Raising a single byte by one shifts the sum by one modulo 256, so a covered byte can't change
  // without unbalancing the frame. The fresh copy in each round keeps the changes from adding up.
  for (size_t i = 4; i < frame.size(); ++i) {
    Bytes spoiled = frame;
    ++spoiled[i];
    EXPECT_FALSE(CheckBalances(spoiled.data(), spoiled.size())) << "byte " << i << " is covered";
  }
  // Offsets 0 and 1 hold the size and 3 the kind. CheckBalances goes by the length it is passed,
  // so a wrong size field still balances.
  for (size_t i : {0u, 1u, 3u}) {
    Bytes other = frame;
    ++other[i];
    EXPECT_TRUE(CheckBalances(other.data(), other.size())) << "byte " << i << " is not covered";
  }
}

TEST(FrameStyle, SpoilsOnlyWhatItIsAskedTo) {
  const Bytes good = BuildFrame(0, 1, {});
  // The first flag of FrameStyle spoils the check byte, the second the kind.
  const Bytes badCheck = BuildFrame(0, 1, {}, FrameStyle{true, false});
  const Bytes badKind = BuildFrame(0, 1, {}, FrameStyle{false, true});
  EXPECT_FALSE(CheckBalances(badCheck.data(), badCheck.size()));
  EXPECT_EQ(badCheck[3], kFrameKind);
  EXPECT_TRUE(CheckBalances(badKind.data(), badKind.size()));
  EXPECT_NE(badKind[3], kFrameKind);
  EXPECT_EQ(Bytes(badKind.begin() + 4, badKind.end()), Bytes(good.begin() + 4, good.end()));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(ClientFrameCutter, TwoFramesInOneAppendComeOutWholeAndInOrder) {
  ClientFrameCutter cutter;
  const Bytes both = Concat({BuildFrame(201, 200, {}), BuildFrame(101, 101, {9, 8, 7})});
  cutter.Append(both.data(), both.size());
  auto first = cutter.Next();
  auto second = cutter.Next();
  // Both results must hold a frame before the lines below dereference them.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->head.main, 201);
  EXPECT_EQ(first->head.sub, 200);
  EXPECT_TRUE(first->payload.empty());
  EXPECT_EQ(second->head.main, 101);
  EXPECT_EQ(second->payload, (Bytes{9, 8, 7}));
  EXPECT_TRUE(second->problems.empty());
  EXPECT_FALSE(cutter.Next());
  EXPECT_EQ(cutter.Pending(), 0u);
}

TEST(ClientFrameCutter, AFrameSplitOverThreeAppendsComesOutOnlyWhenWhole) {
  ClientFrameCutter cutter;
  const Bytes frame = BuildFrame(202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0});
  // End offsets, not lengths: the 13-byte frame arrives as pieces of 1, 5 and 7 bytes. The first
  // cut falls inside the size field and the second inside the sub command, so the cutter has to
  // wait with an incomplete head as well.
  const size_t cuts[] = {1, 6, frame.size()};
  size_t at = 0;
  for (size_t i = 0; i < 3; ++i) {
    cutter.Append(frame.data() + at, cuts[i] - at);
    at = cuts[i];
    auto out = cutter.Next();
    if (i < 2) {
      EXPECT_FALSE(out) << "after piece " << i;
    } else {
      ASSERT_TRUE(out);
      EXPECT_EQ(out->payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0}));
    }
  }
  EXPECT_FALSE(cutter.Broken());
}

struct BadHead {
  const char* name;
  uint16_t size;
  // A word looked for within BrokenReason, so the rest of the message may change freely.
  const char* reason;
};

class ClientFrameCutterBounds : public ::testing::TestWithParam<BadHead> {};

TEST_P(ClientFrameCutterBounds, AHeadOutsideTheClientBoundsBreaksTheStream) {
  ClientFrameCutter cutter;
  Bytes bytes = HeadBytes(GetParam().size, 0, kFrameKind, 1, 1);
  // The extra zeros put more than a head in the buffer, yet far fewer bytes than 5063 or 8193
  // announce. Those sizes must therefore be refused from the head alone, without waiting for the
  // body.
  bytes.resize(bytes.size() + 16, 0);
  cutter.Append(bytes.data(), bytes.size());
  EXPECT_FALSE(cutter.Next());
  EXPECT_TRUE(cutter.Broken());
  EXPECT_NE(cutter.BrokenReason().find(GetParam().reason), std::string::npos) << cutter.BrokenReason();
  // A good frame can't revive the cutter: once a size is unusable, the start of the next frame is
  // unknown.
  const Bytes later = BuildFrame(0, 1, {});
  cutter.Append(later.data(), later.size());
  EXPECT_FALSE(cutter.Next()) << "nothing comes out of a broken stream";
}

INSTANTIATE_TEST_SUITE_P(Heads, ClientFrameCutterBounds,
                         ::testing::Values(BadHead{"Zero", 0, "below"}, BadHead{"Three", 3, "below"},
                                           BadHead{"Seven", 7, "below"}, BadHead{"OneAboveClient", 5063, "above"},
                                           BadHead{"OneAboveReceiver", 8193, "above"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClientFrameCutter, TheLargestClientFramePasses) {
  ClientFrameCutter cutter;
  // 5054 + 8 = 5062, one below the smallest size refused as too large.
  const Bytes frame = BuildFrame(104, 140, Bytes(5054, 3));
  cutter.Append(frame.data(), frame.size());
  auto out = cutter.Next();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->payload.size(), 5054u);
  EXPECT_TRUE(out->problems.empty());
}

TEST(ClientFrameCutter, WrongKindAndUnbalancedCheckAreReportedButDoNotBreakTheStream) {
  ClientFrameCutter cutter;
  const Bytes frames = Concat({BuildFrame(0, 1, {}, FrameStyle{true, false}), BuildFrame(0, 1, {}, FrameStyle{false, true}),
                               BuildFrame(0, 1, {})});
  cutter.Append(frames.data(), frames.size());
  auto check = cutter.Next();
  auto kind = cutter.Next();
  auto clean = cutter.Next();
  ASSERT_TRUE(check && kind && clean);
  // Exactly one problem per spoiled frame: the kind lies outside the check sum, so spoiling either
  // leaves the other right.
  ASSERT_EQ(check->problems.size(), 1u);
  EXPECT_NE(check->problems[0].find("check"), std::string::npos);
  ASSERT_EQ(kind->problems.size(), 1u);
  EXPECT_NE(kind->problems[0].find("kind"), std::string::npos);
  EXPECT_TRUE(clean->problems.empty());
}

}  // namespace
}  // namespace olvex::gameserver
