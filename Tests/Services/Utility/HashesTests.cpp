#include "Services/Utility/Hashes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
uint32_t Crc32Of(const void* data, size_t length)
{
    return Crc32End(Crc32Update(Crc32Begin(), data, length));
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message pattern of the published SpookyHash test program: byte i is i + 128.
std::vector<uint8_t> SpookyMessage(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i + 128);
    return bytes;
}
} // namespace

TEST(Crc32, CheckValueAndEmptyInput)
{
    EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Of("", 0), 0u);
}

TEST(Crc32, PiecewiseUpdateEqualsOneShot)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const size_t length = std::strlen(text);
    for (size_t split = 0; split <= length; split += 7)
    {
        uint32_t crc = Crc32Begin();
        crc = Crc32Update(crc, text, split);
        crc = Crc32Update(crc, text + split, length - split);
        EXPECT_EQ(Crc32End(crc), 0x414FA339u) << "split at " << split;
    }
}

TEST(Crc32, AgreesWithZlibOnRealFiles)
{
    const std::string files[] = {
        "/proc/self/exe",
        "/usr/include/zlib.h",
        "/etc/os-release",
    };
    for (const std::string& path : files)
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        const uLong expected = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
        EXPECT_EQ(Crc32Of(bytes.data(), bytes.size()), static_cast<uint32_t>(expected)) << path;
    }
}

TEST(Fnv1aStringHash, AsciiMatchesStandardFnvWithMix)
{
    // ASCII bytes are not touched by the sign extension, so these equal FNV-1a plus the mix.
    EXPECT_EQ(Fnv1aStringHash(""), 0x5902879Eu);
    EXPECT_EQ(Fnv1aStringHash("Horizontal"), 0xF9FFCCC3u);
}

TEST(Fnv1aStringHash, HighBytesAreSignExtended)
{
    // "café" in UTF-8 holds 0xC3 0xA9. The standard hash of these bytes is 0xF4A223D9.
    const char text[] = "caf\xC3\xA9";
    EXPECT_EQ(Fnv1aStringHash(text), 0xB1230EC5u);
    EXPECT_NE(Fnv1aStringHash(text), 0xF4A223D9u);
}

TEST(MurmurHash2A, EveryTailLength)
{
    // Seed of the script method cache; bytes A1 B2 C3 D4 E5 F6 07 18 cut to each length.
    const uint8_t bytes[] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
    const uint32_t expected[] = {0xE4263F0Fu, 0x6FFD0782u, 0xE32B4695u, 0x8AE537B0u, 0xEA055314u,
                                 0xBB826FD8u, 0xBE5DDEB3u, 0x7C5151E9u, 0x947E4A85u};
    for (uint32_t length = 0; length <= 8; ++length)
        EXPECT_EQ(MurmurHash2A(bytes, length, 0xD00DD00Du), expected[length]) << "length " << length;
}

TEST(MurmurHash2A, PublishedVerificationValue)
{
    // The hash-test suite's check: keys 0..i-1 of every length 0..255, seed 256 - i,
    // then the hash of all 256 results with seed 0.
    uint8_t key[256];
    uint8_t results[4 * 256];
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<uint8_t>(i);
        const uint32_t h = MurmurHash2A(key, static_cast<uint32_t>(i), static_cast<uint32_t>(256 - i));
        for (int b = 0; b < 4; ++b)
            results[4 * i + b] = static_cast<uint8_t>(h >> (8 * b));
    }
    EXPECT_EQ(MurmurHash2A(results, sizeof results, 0), 0x7FBD4396u);
}

TEST(SpookyHash128, ShortPathMatchesPublishedThirtyTwoBitResults)
{
    // The published test program's first results: the low 32 bits of the 128-bit hash with seeds 0, 0.
    const uint32_t expected[] = {0x6BF50919u, 0x70DE1D26u, 0xA2B37298u, 0x35BC5FBFu, 0x8223B279u, 0x5BCB315Eu};
    const std::vector<uint8_t> message = SpookyMessage(8);
    for (size_t length = 0; length < std::size(expected); ++length)
    {
        uint64_t h1 = 0, h2 = 0;
        SpookyHash128(message.data(), length, &h1, &h2);
        EXPECT_EQ(static_cast<uint32_t>(h1), expected[length]) << "length " << length;
    }
}

TEST(SpookyHash128, BothPathsMatchReference)
{
    // Seeds 1 and 2; from the reference implementation. 191 takes the short path,
    // 192 and up the block path; 287/288 straddle a whole block in the tail.
    struct Case
    {
        size_t length;
        uint64_t h1, h2;
    };
    const Case cases[] = {
        {0, 0xEEC07ED910BCE07Aull, 0xFCE8383CFFAB081Dull},
        {15, 0x2C05115F57396564ull, 0x180F4CDFB0236658ull},
        {16, 0x76400FA5DE60DC9Eull, 0x20D4CC6FE2F0C91Full},
        {32, 0xB0DE698D892B6019ull, 0xC74942CCA9237D5Aull},
        {100, 0xBFED70A9A19D3C3Eull, 0x3E9D12E896E0F58Aull},
        {191, 0xC38BAEA1355B908Aull, 0x067B455E96A87991ull},
        {192, 0xAD06B6E303746394ull, 0x15F711999AC12196ull},
        {193, 0xB5CD3CCCD1E1F5CEull, 0xA8A821E7844560D6ull},
        {287, 0x154EA3EE01F84504ull, 0xF6ECE035C6AF7F59ull},
        {288, 0x8BBABE5C70CE9E11ull, 0x2E4BB820017B074Dull},
        {511, 0x909BD9AD211A3372ull, 0x9183FB0E45C50D86ull},
    };
    const std::vector<uint8_t> message = SpookyMessage(512);
    for (const Case& c : cases)
    {
        uint64_t h1 = 1, h2 = 2;
        SpookyHash128(message.data(), c.length, &h1, &h2);
        EXPECT_EQ(h1, c.h1) << "length " << c.length;
        EXPECT_EQ(h2, c.h2) << "length " << c.length;
    }
}

TEST(SpookyHash128, UnalignedInputGivesSameResult)
{
    std::vector<uint8_t> shifted(513);
    const std::vector<uint8_t> message = SpookyMessage(512);
    std::memcpy(shifted.data() + 1, message.data(), 512);
    for (size_t length : {100u, 300u})
    {
        uint64_t a1 = 1, a2 = 2, b1 = 1, b2 = 2;
        SpookyHash128(message.data(), length, &a1, &a2);
        SpookyHash128(shifted.data() + 1, length, &b1, &b2);
        EXPECT_EQ(a1, b1);
        EXPECT_EQ(a2, b2);
    }
}
