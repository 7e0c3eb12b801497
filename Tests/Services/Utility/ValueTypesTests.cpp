/*
 * Checks the text forms of GUIDs and hashes, the uniqueness of generated GUIDs, and how DateTime
 * divides a count of seconds.
 */
#include "Services/Utility/ValueTypes.h"

#include <gtest/gtest.h>

#include <set>

TEST(GUIDToString, LeastSignificantDigitOfEachWordFirst)
{
    EngineGUID guid;
    guid.data[0] = 0x12345678u;
    guid.data[1] = 0x0000000Fu;
    guid.data[2] = 0xA0000000u;
    guid.data[3] = 0xDEADBEEFu;
    // Each word is written from its lowest hex digit up: 0x0000000F gives "f0000000", not
    // "0000000f".
    EXPECT_EQ(GUIDToString(guid), "87654321" "f0000000" "0000000a" "feebdaed");
    EXPECT_EQ(GUIDToString(EngineGUID()), std::string(32, '0'));
}

TEST(Hash128ToString, BytesInOrder)
{
    Hash128 hash;
    // 17 is 0x11, so byte i has both hex digits equal to i, and a swapped byte would show.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(Hash128ToString(hash), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(Hash128ToString(Hash128()), std::string(32, '0'));
}

TEST(GenerateGUID, DistinctNonZeroValues)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        EngineGUID guid;
        GenerateGUID(&guid);
        EXPECT_FALSE(guid.IsZero());
        seen.insert(GUIDToString(guid));
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(DateTime, SplitsSecondsAcrossTheTwoFields)
{
    EXPECT_EQ(DateTime(), DateTime::FromSeconds(0));
    // Needs more than 32 bits: the upper part is 0x0001, the lower 0x23456789.
    const int64_t seconds = 0x0001'2345'6789LL;
    const DateTime t = DateTime::FromSeconds(seconds);
    EXPECT_EQ(t.secondsHigh, 0x0001);
    EXPECT_EQ(t.reserved, 0);
    EXPECT_EQ(t.secondsLow, 0x23456789u);
    EXPECT_EQ(t.ToSeconds(), seconds);
}
