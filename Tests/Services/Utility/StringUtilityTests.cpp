/*
 * Checks the string helpers on literal inputs: comparison, case folding, number and hex
 * conversion, splitting, trimming and joining. Tables hold the edge cases, and their loops attach
 * the input text to a failure. The tests share no state, so their order does not matter.
 */
#include "Services/Utility/StringUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(StringCompare, CaseAndByteOrder)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign; // expected sign of CompareIgnoreCase
        int strcmpSign;
    };
    const Case cases[] = {
        {"ABC", "abc", 0, -1},
        {"a", "B", -1, 1},
        {"abc", "abcd", -1, -1},
        {"", "", 0, 0},
        {"\xC3\x89", "\xC3\xA9", -1, -1}, // non-ASCII letters are not folded
        {"Z", "[", 1, -1}, // folding happens before the bytes are compared: 'z' is above '['
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int folded = CompareIgnoreCase(c.a, c.b);
        const int plain = StrCmp(c.a, c.b);
        // Reduces each result to -1, 0 or 1, since the table fixes the order of the texts and not
        // the size of the difference.
        EXPECT_EQ((folded > 0) - (folded < 0), c.sign);
        EXPECT_EQ((plain > 0) - (plain < 0), c.strcmpSign);
    }
}

TEST(StringCompare, StrCmpUsesUnsignedBytes)
{
    // Here the exact difference counts: 255 - 97 = 158. Bytes compared as signed char would give
    // -1 - 97 = -98 and put 0xFF before 'a'.
    EXPECT_EQ(StrCmp("\xFF", "a"), 0xFF - 'a');
    EXPECT_EQ(StrCmp("same", "same"), 0);
}

TEST(StringCompare, HasPrefix)
{
    EXPECT_TRUE(HasPrefix("archive:/x", "archive:"));
    EXPECT_TRUE(HasPrefix("abc", ""));
    EXPECT_FALSE(HasPrefix("Archive:/x", "archive:"));
    EXPECT_FALSE(HasPrefix("ab", "abc"));
}

TEST(StringCase, LowerCopyFoldsOnlyAscii)
{
    EXPECT_EQ(AsciiToLowerCopy("MiXeD \xC3\x89T\xC3\x89"), "mixed \xC3\x89t\xC3\x89");
}

TEST(StringConvert, StringToFloat)
{
    struct Case
    {
        const char* text;
        float value;
        int consumed;
    };
    // Parsing ends at the first character that does not fit: "1e5" gives 1 with one character
    // consumed, as exponents are not read, and " 4" consumes nothing, as a leading blank is not
    // skipped.
    const Case cases[] = {
        {"-12.5x", -12.5f, 5}, {"7.", 7.0f, 2},    {"+3", 3.0f, 2},      {"0.125", 0.125f, 5},
        {"1e5", 1.0f, 1},      {" 4", 0.0f, 0},    {".5", 0.5f, 2},      {"12345.678", 12345.678f, 9},
    };
    for (const Case& c : cases)
    {
        // No case expects -1, so a count left unwritten fails even where 0 is expected.
        int consumed = -1;
        EXPECT_FLOAT_EQ(StringToFloat(c.text, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(StringToFloat("2.25", nullptr), 2.25f);
}

TEST(StringConvert, IntegerTexts)
{
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(StringToInt64("123abc"), 123);
    EXPECT_EQ(StringToInt64("-9000000000"), -9000000000LL);
    EXPECT_EQ(ConcatToString("ab", "cd"), "abcd");
    EXPECT_EQ(ConcatToString(std::string("x"), "y"), "xy");
}

TEST(StringConvert, HexRoundTrip)
{
    const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xAB, 0xFF};
    EXPECT_EQ(BytesToHexString(bytes, sizeof bytes), "007f80abff");

    uint8_t decoded[5] = {};
    HexToBytes("007F80aBfF", 5, decoded);
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + 5), std::vector<uint8_t>(bytes, bytes + 5));

    // Letters past 'f' are read on without validation: 'g' is 16.
    uint8_t odd = 0;
    HexToBytes("0g", 1, &odd);
    EXPECT_EQ(odd, 16);
}

TEST(StringSplit, SplitStringLimits)
{
    struct Case
    {
        const char* text;
        int maxPieces;
        std::vector<std::string> pieces;
    };
    // A positive limit caps the number of pieces, and the last one keeps the rest unsplit: "a,b,c"
    // with 2 gives "a" and "b,c". Zero or a negative limit means no cap. Empty pieces are dropped,
    // so ",a," gives just "a".
    const Case cases[] = {
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,,b", 0, {"a", "b"}},
        {"a,b,c", 1, {"a,b,c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"a,b,c", 10, {"a", "b", "c"}},
        {",a,", -1, {"a"}},
        {"", 0, {}},
        {"a,", 2, {"a"}},
    };
    for (const Case& c : cases)
    {
        // The entry already there must survive: SplitString appends to the vector and does not
        // clear it.
        std::vector<std::string> out{"kept"};
        SplitString(c.text, ',', out, c.maxPieces);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << c.text << " max " << c.maxPieces;
    }
}

TEST(StringSplit, SplitByCharacterAndTrim)
{
    const char text[] = "/a//b/";
    EXPECT_EQ(SplitByCharacter(text, sizeof text - 1, '/'), (std::vector<std::string>{"a", "b"}));
    // The length bounds the scan: the first three characters are "/a/", so 'b' is not reached.
    EXPECT_EQ(SplitByCharacter(text, 3, '/'), (std::vector<std::string>{"a"}));
    EXPECT_EQ(TrimCharacters("  \txy z\t ", " \t"), "xy z");
    EXPECT_EQ(TrimCharacters("    ", " "), "");
    EXPECT_EQ(TrimCharacters("abc", ""), "abc");
}

TEST(StringConvert, JoinWithSeparator)
{
    EXPECT_EQ(JoinWithSeparator("a", ", ", "b"), "a, b");
    EXPECT_EQ(JoinWithSeparator("", ", ", "b"), "b");
    EXPECT_EQ(JoinWithSeparator("a", ", ", ""), "a");
}
