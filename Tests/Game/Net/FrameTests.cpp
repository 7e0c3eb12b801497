/*
 * Checks how outgoing frames are built and how the frame records are read and written, comparing
 * exact bytes. A frame is an eight-byte head and a payload: total size, check byte, the kind 0x41,
 * then main and sub command, with the two-byte fields low byte first. The check byte brings the
 * sum of itself and everything from offset 4 on to a multiple of 256. Refused lengths and null
 * payloads are expected to surface as managed exceptions.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "Game/Net/NetManager.h"
#include "Tests/Game/Net/NetTestSupport.h"

using namespace net_test;

namespace {

struct WorkedFrame
{
    const char* name;
    uint16_t main;
    uint16_t sub;
    Bytes payload;
    Bytes frame;
};

// The heartbeat shows the check: 0xC9 + 0xC8 = 401, which is 145 modulo 256, and 256 - 145 = 111 =
// 0x6F.
const WorkedFrame kWorkedFrames[] = {
    {"heartbeat", 201, 200, {}, {0x08, 0x00, 0x6F, 0x41, 0xC9, 0x00, 0xC8, 0x00}},
    {"keep-alive answer sums to 1", 0, 1, {}, {0x08, 0x00, 0xFF, 0x41, 0x00, 0x00, 0x01, 0x00}},
    {"logon with payload", 101, 101, {0x00, 0x01, 0x02, 0x03},
     {0x0C, 0x00, 0x30, 0x41, 0x65, 0x00, 0x65, 0x00, 0x00, 0x01, 0x02, 0x03}},
    {"seat request", 202, 101, {0xFF, 0xFF, 0xFF, 0xFF, 0x00},
     {0x0D, 0x00, 0xD5, 0x41, 0xCA, 0x00, 0x65, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
    // 0x00 + 0x01 + 0xFF = 0x100: a sum that wraps to zero carries check byte 0x00.
    {"sum of a multiple of 256", 0, 1, {0xFF}, {0x09, 0x00, 0x00, 0x41, 0x00, 0x00, 0x01, 0x00, 0xFF}},
};

TEST(FrameBuild, WorkedFramesByteForByte)
{
    for (const WorkedFrame& w : kWorkedFrames)
    {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(ToBytes(BuildRequestFrame(w.main, w.sub, ToArray(w.payload), int32_t(w.payload.size()))), w.frame);
        // BuildFrame seals a head area whose command is already in place.
        Bytes unsealed = w.frame;
        // With size, check and kind zeroed, a match proves that BuildFrame writes all three. Its
        // length counts the whole frame, head included, while BuildRequestFrame's counts the
        // payload alone.
        std::fill(unsealed.begin(), unsealed.begin() + 4, 0);
        EXPECT_EQ(ToBytes(NetManager::BuildFrame(ToArray(unsealed), int32_t(unsealed.size()))), w.frame);
    }
}

TEST(FrameBuild, LargestPayloadFillsTheFrameBuffer)
{
    Bytes payload(kMaxPayload);
    // The step of 7 is odd, so 256 bytes pass before the pattern repeats and a shifted or cut copy
    // does not compare equal.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7 + 3);
    const Bytes frame = ToBytes(BuildRequestFrame(400, 10, ToArray(payload), kMaxPayload));
    ASSERT_EQ(frame.size(), 5062u);
    EXPECT_EQ(frame[0] | (frame[1] << 8), 5062);
    EXPECT_EQ(frame[3], 0x41);
    // Bytes 0, 1 and 3 stay out of the sum: the check covers neither the size nor the kind.
    const unsigned sum = std::accumulate(frame.begin() + 4, frame.end(), 0u) + frame[2];
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 8));
}

TEST(FrameBuild, ShorterLengthSendsOnlyThatMuchAndTheCheckCoversIt)
{
    const Bytes payload = {0x10, 0x20, 0x30, 0x40, 0x50};
    // Two of five bytes give 8 + 2 = 10. The check is 256 - (101 + 101 + 16 + 32) = 6; summing all
    // five payload bytes would make it 70.
    const Bytes frame = ToBytes(BuildRequestFrame(101, 101, ToArray(payload), 2));
    const Bytes expected = ToBytes(BuildRequestFrame(101, 101, ToArray({0x10, 0x20}), 2));
    EXPECT_EQ(frame.size(), 10u);
    EXPECT_EQ(frame, expected);
}

TEST(FrameBuild, OversizedOrInconsistentLengthIsRefused)
{
    // The array really is one byte over the limit, so only the limit can refuse it. The next case
    // stays below the limit but claims four bytes of a three-byte array.
    EXPECT_EQ(RaisedBy([] { BuildRequestFrame(1, 1, ToArray(Bytes(kMaxPayload + 1)), kMaxPayload + 1); }),
              "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedBy([] { BuildRequestFrame(1, 1, ToArray(Bytes(3)), 4); }), "System.ArgumentOutOfRangeException");
    // A null payload fails even at length 0; a request without payload passes an empty array.
    EXPECT_EQ(RaisedBy([] { BuildRequestFrame(1, 1, nullptr, 0); }), "System.NullReferenceException");
}

TEST(FrameRecords, HeadAndBufferImages)
{
    rt::Ref<NetFrameHead> head = rt::New<NetFrameHead>();
    // Only the eight head bytes are given although the size field says 12: reading a head does not
    // require its payload.
    head->Deserialize(ToArray({0x0C, 0x00, 0x30, 0x41, 0x65, 0x00, 0x70, 0x00}));
    EXPECT_EQ(head->Info->Size, 12);
    EXPECT_EQ(head->Info->Check, 0x30);
    EXPECT_EQ(head->Info->Kind, 0x41);
    EXPECT_EQ(head->Command->MainCommand, 101);
    EXPECT_EQ(head->Command->SubCommand, 112);

    rt::Ref<NetFrameBuffer> buffer = rt::New<NetFrameBuffer>();
    buffer->Head->Command->MainCommand = 0x0201;
    buffer->Payload = ToArray({9, 8, 7});
    // Serialize gives an image of fixed size, padded with zeros, and fills in neither size nor
    // check: the first four bytes stay 0.
    const Bytes image = ToBytes(buffer->Serialize());
    ASSERT_EQ(image.size(), size_t(kFrameBufferSize));
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 11), (Bytes{0, 0, 0, 0, 0x01, 0x02, 0, 0, 9, 8, 7}));
    EXPECT_TRUE(std::all_of(image.begin() + 11, image.end(), [](uint8_t b) { return b == 0; }));

    // A new buffer already has its Head but no Payload, which must be set before Serialize.
    rt::Ref<NetFrameBuffer> unset = rt::New<NetFrameBuffer>();
    EXPECT_EQ(RaisedBy([&] { unset->Serialize(); }), "System.NullReferenceException");
}

}  // namespace
