/*
 * Exercises a bit-level stream, a length-prefixed string codec and an IPv4 address type by
 * comparing exact bits and round-trip values. The stream tests write into one stream and read from
 * a second one built over its bytes, so reads have to follow the order and widths of the writes.
 * Failed reads are checked as well: they return false and leave the read position where it was.
 */
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using RakNet::BitStream;

namespace
{

// Renders the used bits as text, first written bit first. Bit i sits in byte i >> 3 under mask
// 0x80 >> (i & 7), so i = 10 looks at byte 1 with mask 0x20.
std::string Bits(const BitStream& stream)
{
    std::string text;
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        text += (stream.GetData()[i >> 3] & (0x80u >> (i & 7))) ? '1' : '0';
    return text;
}

} // namespace

TEST(BitStreamTests, WritesMostSignificantBitFirstAndBigEndian)
{
    struct Case
    {
        const char* name;
        void (*write)(BitStream&);
        const char* bits;
    };
    // The high bits of 0xFFFFFFF5 must not leak into the 4-bit write: 5 gives 0101. The byte 0x81
    // written after one bit is not aligned, so its 10000001 follows the leading 1 directly.
    const Case cases[] = {
        {"single bits", [](BitStream& s) { s.Write1(); s.Write0(); s.Write1(); }, "101"},
        {"low-order n bits", [](BitStream& s) { s.WriteBits(0xFFFFFFF5u, 4); }, "0101"},
        {"u16 big-endian", [](BitStream& s) { s.WriteU16(0x1234); }, "0001001000110100"},
        {"bytes after a bit", [](BitStream& s) { s.Write1(); const uint8_t b[] = {0x81}; s.WriteBytes(b, 1); }, "110000001"},
        {"float", [](BitStream& s) { s.WriteFloat(1.0f); }, "00111111100000000000000000000000"},
        {"i32 -2", [](BitStream& s) { s.WriteI32(-2); }, "11111111111111111111111111111110"},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        c.write(stream);
        EXPECT_EQ(Bits(stream), c.bits) << c.name;
    }
}

TEST(BitStreamTests, ReadsBackAcrossByteBoundariesAndFailsWhenShort)
{
    BitStream out;
    // This one bit shifts all later values off their byte boundaries.
    out.Write1();
    out.WriteU32(0xDEADBEEFu);
    out.WriteU64(0x0102030405060708ull);
    out.WriteFloat(-3.5f);
    out.WriteBits(5, 3);
    const uint8_t raw[] = {9, 8, 7};
    out.WriteBytes(raw, 3);

    // The reader is given whole bytes. The writes add up to 1 + 32 + 64 + 32 + 3 + 24 = 156 bits,
    // so it sees 20 bytes, or 160 bits, and 4 remain after the matching reads.
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    bool bit = false;
    uint32_t u32 = 0, small = 0;
    uint64_t u64 = 0;
    float f = 0;
    uint8_t bytes[3] = {};
    ASSERT_TRUE(in.ReadBit(bit));
    ASSERT_TRUE(in.ReadU32(u32));
    ASSERT_TRUE(in.ReadU64(u64));
    ASSERT_TRUE(in.ReadFloat(f));
    ASSERT_TRUE(in.ReadBits(small, 3));
    ASSERT_TRUE(in.ReadBytes(bytes, 3));
    EXPECT_TRUE(bit);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f, -3.5f);
    EXPECT_EQ(small, 5u);
    EXPECT_EQ(std::memcmp(bytes, raw, 3), 0);

    // What is left is the padding of the last byte: too little for any multi-bit read.
    const size_t left = in.GetNumberOfUnreadBits();
    EXPECT_LT(left, 8u);
    uint8_t byte = 0;
    EXPECT_FALSE(in.ReadU8(byte));
    // Skipping one bit more than is left must fail whole, without moving partway.
    EXPECT_FALSE(in.IgnoreBits(left + 1));
    EXPECT_EQ(in.GetNumberOfUnreadBits(), left);
    in.ResetReadPointer();
    EXPECT_EQ(in.GetNumberOfUnreadBits(), in.GetNumberOfBitsUsed());
}

TEST(BitStreamTests, StringCodecRoundTripsAndRefusesOverlongOrShortInput)
{
    auto& codec = RakNet::StringCompressor::Instance();
    BitStream out;
    out.Write1(); // unaligned start
    codec.EncodeString("hello", 5, out);
    // Longer than the codec's limit: encoding shortens it, and the decoded size below equals that
    // limit.
    std::string big(5000, 'x');
    codec.EncodeString(big.data(), big.size(), out);

    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    in.IgnoreBits(1);
    std::vector<char> text;
    ASSERT_TRUE(codec.DecodeString(text, in));
    EXPECT_EQ(std::string(text.begin(), text.end()), "hello");
    ASSERT_TRUE(codec.DecodeString(text, in));
    EXPECT_EQ(text.size(), RakNet::StringCompressor::kMaxCharacters);

    // Built by hand as a 16-bit count and then the characters. The count promises 10 but 3 follow,
    // and the failed decode also has to clear what the previous one left in the vector.
    BitStream claimsMore;
    claimsMore.WriteU16(10);
    claimsMore.WriteBytes("abc", 3);
    EXPECT_FALSE(codec.DecodeString(text, claimsMore));
    EXPECT_TRUE(text.empty());
    BitStream overCap;
    overCap.WriteU16(4097);
    EXPECT_FALSE(codec.DecodeString(text, overCap));
}

TEST(SystemAddressTests, TextFormParsesAndPrints)
{
    RakNet::SystemAddress address;
    EXPECT_TRUE(address.IsUnassigned());
    ASSERT_TRUE(address.FromString("127.0.0.1:4567"));
    EXPECT_EQ(address.port, 4567);
    EXPECT_EQ(address.ToString(), "127.0.0.1:4567");
    EXPECT_EQ(address.ToString(false), "127.0.0.1");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&address.binaryAddress);
    EXPECT_EQ(bytes[0], 127); // network byte order in memory
    // The second argument is the port for text that names none.
    ASSERT_TRUE(address.FromString("10.1.2.3", 99));
    EXPECT_EQ(address.ToString(), "10.1.2.3:99");
    // In turn: empty text, a name, a colon without a port, a port above 65535, and three address
    // parts instead of four.
    for (const char* bad : {"", "host", "1.2.3.4:", "1.2.3.4:70000", "1.2.3:5"})
        EXPECT_FALSE(RakNet::SystemAddress().FromString(bad)) << bad;
}
