/*
 * Checks the bit layout of NetworkViewID and the delta rules of StatePacker by writing into a
 * BitStream and reading the bytes back. Identifiers are tested at the limits of each form, and
 * with streams cut one bit short. With delta, a packer compares each value with the previous
 * record, writes a flag and, if it changed, the value, and fills the next record. DeltaSender
 * feeds that record into its next round, so the later tests depend on sender and reader building
 * identical records.
 */
#include "Runtime/PeerNetworking/StatePacker.h"

#include <gtest/gtest.h>

#include <cstring>

using RakNet::BitStream;

TEST(NetworkViewIDTests, PacksIntoTheSmallestFormAndReadsBack)
{
    struct Case
    {
        // The sizes follow from the limits. In 16 bits, one form bit and one kind bit leave 14:
        // 16383 is the largest allocated number, and a scene identifier splits them into 4 for the
        // prefix and 10 for the ID. In 32 bits, two form bits and one kind bit leave 29, or 15 and
        // 14. One field over its limit is enough to need the longer form, as Scene(0, 1024) shows.
        NetworkViewID id;
        size_t bits;
    };
    const Case cases[] = {
        {NetworkViewID::Allocated(0), 16},
        {NetworkViewID::Allocated(16383), 16},
        {NetworkViewID::Allocated(16384), 32},
        {NetworkViewID::Allocated(536870911u), 32},
        {NetworkViewID::Scene(15, 1023), 16},
        {NetworkViewID::Scene(16, 1023), 32},
        {NetworkViewID::Scene(0, 1024), 32},
        {NetworkViewID::Scene(32767, 16383), 32},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        stream.Write1(); // the identifier need not start on a byte
        ASSERT_TRUE(c.id.Write(stream)) << c.id.ToString();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1 + c.bits) << c.id.ToString();
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        in.IgnoreBits(1);
        NetworkViewID read;
        ASSERT_TRUE(read.Read(in)) << c.id.ToString();
        EXPECT_EQ(read, c.id);
    }
}

TEST(NetworkViewIDTests, IdentifiersThatFitNoFormAreRefused)
{
    // The first and the two scene values are each one past a limit of the 32-bit form: 536870912
    // is 2^29, 32768 is 2^15 and 16384 is 2^14. A 64-bit form can be read, but Write does not fall
    // back to it.
    for (const NetworkViewID& id : {NetworkViewID::Allocated(536870912u), NetworkViewID::Allocated(0xFFFFFFFFu),
                                    NetworkViewID::Scene(32768, 1), NetworkViewID::Scene(0, 16384),
                                    NetworkViewID{0, 1, 7}})
    {
        BitStream stream;
        EXPECT_FALSE(id.Write(stream)) << id.ToString();
        // A refusal leaves no bits behind, so the range has to be checked before the first bit
        // goes out.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
        StatePacker packer(stream, false);
        NetworkViewID copy = id;
        packer.Serialize(copy);
        EXPECT_FALSE(packer.IsOk()) << "a message carrying it must be dropped";
    }
}

TEST(NetworkViewIDTests, ShortStreamsFailAndTheWideFormIsReadWhole)
{
    // One bit less than the smallest form. The identifier starts as Allocated(5), so the
    // comparison below shows that a failed read resets it instead of leaving the old value.
    BitStream fifteen;
    fifteen.WriteBits(0x1234, 15);
    NetworkViewID id = NetworkViewID::Allocated(5);
    EXPECT_FALSE(id.Read(fifteen));
    EXPECT_EQ(id, NetworkViewID());

    BitStream cutLong; // "1 0" and only 29 of the 30 bits that must follow
    cutLong.Write1();
    cutLong.Write0();
    cutLong.WriteBits(0, 29);
    EXPECT_FALSE(id.Read(cutLong));

    BitStream wide;
    wide.Write1();
    wide.Write1();
    wide.Write1(); // kind: allocated
    // The widest form takes 1 + 1 + 1 + 31 + 30 = 64 bits. Both number fields are filled with ones
    // here, yet the result is Allocated(0): the bits are consumed but do not reach the identifier.
    wide.WriteBits(0x7FFFFFFF, 31);
    wide.WriteBits(0x3FFFFFFF, 30);
    wide.WriteU8(0xAB);
    BitStream in(wide.GetData(), wide.GetNumberOfBytesUsed());
    ASSERT_TRUE(id.Read(in));
    EXPECT_EQ(id, NetworkViewID::Allocated(0));
    EXPECT_EQ(in.GetReadOffset(), 64u);
    uint8_t after = 0;
    ASSERT_TRUE(in.ReadU8(after));
    EXPECT_EQ(after, 0xAB) << "the field after the identifier is read where it was written";

    BitStream wideCut;
    wideCut.Write1();
    wideCut.Write1();
    // 2 + 30 + 31 = 63 bits, one short of the wide form.
    wideCut.WriteBits(0, 30);
    wideCut.WriteBits(0, 31);
    EXPECT_FALSE(id.Read(wideCut));
}

TEST(NetworkViewIDTests, TextForms)
{
    EXPECT_EQ(NetworkViewID::Scene(3, 12).ToString(), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(149).ToString(), "AllocatedID: 149");
}

namespace
{

// One round of a sender with delta against its last record.
struct DeltaSender
{
    // Empty until the first Send, which therefore compares against zero; Recorded needs a Send
    // before it, or there are no 4 bytes to copy.
    dynamic_array<uint8_t> last{kMemNetwork};

    BitStream Send(float value, float threshold, bool* wroteData)
    {
        BitStream stream;
        dynamic_array<uint8_t> next(kMemNetwork);
        StatePacker packer(stream, &next, last.data(), static_cast<int>(last.size()), false);
        packer.Serialize(value, threshold);
        *wroteData = packer.HasDataWritten();
        // The packer was given a pointer into this array, so it is replaced only after the value
        // has been serialized.
        last.resize_uninitialized(next.size());
        std::memcpy(last.data(), next.data(), next.size());
        return stream;
    }
    float Recorded() const
    {
        float value;
        std::memcpy(&value, last.data(), 4);
        return value;
    }
};

} // namespace

TEST(StatePackerTests, ChangesWithinTheThresholdSendOnlyAFlagAndKeepTheOldValue)
{
    DeltaSender sender;
    bool wrote = false;
    BitStream first = sender.Send(1.0f, 0.25f, &wrote);
    EXPECT_TRUE(wrote);
    // One flag bit and the 32 bits of the float; 1.0 differs from the implied zero by more than
    // 0.25.
    EXPECT_EQ(first.GetNumberOfBitsUsed(), 33u);

    // 1.25 - 1.0 is exactly 0.25 in binary floating point, so this pins the comparison as strictly
    // greater.
    BitStream exact = sender.Send(1.25f, 0.25f, &wrote);
    EXPECT_FALSE(wrote) << "moved by exactly the threshold";
    EXPECT_EQ(exact.GetNumberOfBitsUsed(), 1u);
    EXPECT_EQ(exact.GetData()[0] & 0x80, 0);
    EXPECT_EQ(sender.Recorded(), 1.0f);

    // A slow drift: each step is below the threshold, the sum is not.
    const float drift[] = {1.1f, 1.2f, 1.3f};
    // Each value is measured against the recorded 1.0, not the value before it: the differences
    // are about 0.1, 0.2 and 0.3, and only the last exceeds 0.25. Recording unsent values would
    // let the receiver fall behind without limit.
    const bool sent[] = {false, false, true};
    for (int i = 0; i < 3; ++i)
    {
        sender.Send(drift[i], 0.25f, &wrote);
        EXPECT_EQ(wrote, sent[i]) << drift[i];
    }
    EXPECT_EQ(sender.Recorded(), 1.3f);
}

TEST(StatePackerTests, WithoutAPreviousStateEveryValueComparesAgainstZero)
{
    struct Case
    {
        float value;
        float threshold;
        bool sent;
    };
    // A negative threshold forces a send, since even a difference of 0 is greater than -1.
    const Case cases[] = {{0.0f, 0.0f, false}, {0.005f, 0.01f, false}, {0.5f, 0.01f, true}, {0.0f, -1.0f, true}};
    for (const Case& c : cases)
    {
        DeltaSender sender;
        bool wrote = false;
        sender.Send(c.value, c.threshold, &wrote);
        EXPECT_EQ(wrote, c.sent) << c.value << " with threshold " << c.threshold;
    }
    // Ints, bytes, bools and identifiers too.
    BitStream stream;
    dynamic_array<uint8_t> next(kMemNetwork);
    StatePacker packer(stream, &next, nullptr, 0, false);
    int32_t zero = 0;
    uint8_t byte = 0;
    bool flag = false;
    NetworkViewID id;
    packer.Serialize(zero);
    packer.Serialize(byte);
    packer.Serialize(flag);
    packer.Serialize(id);
    EXPECT_FALSE(packer.HasDataWritten());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 4u);
    // The record takes each value at full size although only four flag bits were sent, so it can
    // serve as the complete previous state of a next round.
    EXPECT_EQ(next.size(), 4u + 1u + 1u + 12u);
}

TEST(StatePackerTests, ReadingMirrorsWritingWithAndWithoutDelta)
{
    for (bool delta : {false, true})
    {
        dynamic_array<uint8_t> sentRecord(kMemNetwork), readRecord(kMemNetwork);
        BitStream stream;
        {
            StatePacker out = delta ? StatePacker(stream, &sentRecord, nullptr, 0, false) : StatePacker(stream, false);
            bool b = true;
            uint8_t u = 200;
            int32_t i = -7;
            Vector3f v(1, 2, 3);
            Quaternionf q(0, 0, 0, 1);
            NetworkViewID id = NetworkViewID::Scene(2, 40);
            out.Serialize(b);
            out.Serialize(u);
            out.Serialize(i);
            out.Serialize(v, 0.001f);
            out.Serialize(q, 0.001f);
            out.Serialize(id);
            EXPECT_TRUE(out.IsOk());
        }
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        // The reader has to make the same calls in the same order and start from the same previous
        // state, here none, because the stream carries neither types nor names.
        StatePacker reader = delta ? StatePacker(in, &readRecord, nullptr, 0, true) : StatePacker(in, true);
        bool b = false;
        uint8_t u = 0;
        int32_t i = 0;
        Vector3f v;
        // Starts at 9 so that the check on q.x can tell a component set to the previous zero from
        // one left untouched.
        Quaternionf q(9, 9, 9, 9);
        NetworkViewID id;
        reader.Serialize(b);
        reader.Serialize(u);
        reader.Serialize(i);
        reader.Serialize(v, 0.001f);
        reader.Serialize(q, 0.001f);
        reader.Serialize(id);
        EXPECT_TRUE(reader.IsOk()) << delta;
        EXPECT_TRUE(b);
        EXPECT_EQ(u, 200);
        EXPECT_EQ(i, -7);
        EXPECT_EQ(v.z, 3.0f);
        EXPECT_EQ(q.x, 0.0f) << "zero compared against zero is unchanged";
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(id, NetworkViewID::Scene(2, 40));
        if (delta)
        {
            // Equal records on both sides are what let the next delta be decoded; one differing
            // byte would make an unchanged flag stand for different values.
            ASSERT_EQ(readRecord.size(), sentRecord.size());
            EXPECT_EQ(std::memcmp(readRecord.data(), sentRecord.data(), sentRecord.size()), 0);
        }
    }
}

TEST(StatePackerTests, AShortStreamClearsOkAndKeepsThePreviousValue)
{
    const float previous = 4.5f;
    BitStream stream;
    stream.Write1(); // "changed", then no value
    // One byte gives the flag and 7 padding bits, too few for a 32-bit float.
    BitStream in(stream.GetData(), 1);
    in.IgnoreBits(0);
    dynamic_array<uint8_t> record(kMemNetwork);
    StatePacker reader(in, &record, reinterpret_cast<const uint8_t*>(&previous), 4, true);
    float value = 0;
    reader.Serialize(value, 0.0f);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(value, 4.5f);
    int32_t next = 3;
    // A new packer on the same stream starts with its own status, so this failure is its own: at
    // most 7 bits remain for a 32-bit integer.
    StatePacker plain(in, true);
    plain.Serialize(next);
    EXPECT_FALSE(plain.IsOk());
}
