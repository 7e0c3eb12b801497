/*
 * Checks the one-call SHA-1 functions against SystemSha1 and a known digest, then checks that
 * feeding a context in pieces gives the same digest as one call.
 */
#include "Services/Utility/Sha1.h"

#include "Tests/Services/Utility/SystemSha1.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>


TEST(Sha1, MatchesSha1sumAcrossBlockBoundaries)
{
    // Lengths around the 55/56-byte padding edge and the 64-byte block edge.
    const size_t lengths[] = {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000};
    for (size_t length : lengths)
    {
        std::string text(length, '\0');
        // 31 is odd, so the pattern passes through all 256 byte values before repeating. Longer
        // texts therefore contain zero bytes, which must not end the input.
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>((i * 31 + 7) & 0xFF);
        EXPECT_EQ(Sha1HexDigest(text), SystemSha1(text)) << "length " << length;
    }
}

TEST(Sha1, KnownDigest)
{
    EXPECT_EQ(Sha1HexDigest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, PiecewiseUpdatesEqualOneUpdate)
{
    std::string text(300, 'x');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i);
    uint8_t whole[20];
    Sha1Digest(text.data(), text.size(), whole);
    Sha1Context context;
    Sha1Begin(&context);
    // The running totals are 1, 63, 66, 130, 230 and 300, so pieces stop just short of a 64-byte
    // block, cross its edge, and span a block while bytes are left over.
    const size_t pieces[] = {1, 62, 3, 64, 100, 70};
    size_t at = 0;
    for (size_t piece : pieces)
    {
        Sha1Update(&context, text.data() + at, piece);
        at += piece;
    }
    ASSERT_EQ(at, text.size());
    uint8_t split[20];
    Sha1End(&context, split);
    EXPECT_EQ(0, memcmp(whole, split, 20));
}
