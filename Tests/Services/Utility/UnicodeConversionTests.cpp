/*
 * Checks conversion between UTF-8 and UTF-16 at two levels. The whole-text functions are called
 * through two local helpers that size the buffers and return containers, so tables can compare
 * results directly. The pointer-advancing converters are called directly, because where they leave
 * source and target after a failure is part of what is checked.
 */
#include "Services/Utility/UnicodeConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Utf8To16Result
{
    bool ok;
    std::vector<uint16_t> units;
};

Utf8To16Result ToUtf16(const std::string& bytes)
{
    // One unit per input byte is enough, since even a four-byte sequence yields only two units.
    // The filler and the odd starting count make output that was never written show up as a
    // mismatch.
    std::vector<uint16_t> out(bytes.size() + 1, 0xEEEE);
    unsigned count = 12345;
    const bool ok = UTF8ToUTF16(bytes.data(), static_cast<int>(bytes.size()), out.data(), &count);
    out.resize(count);
    return {ok, out};
}

std::string ToUtf8(const std::vector<uint16_t>& units, bool* ok = nullptr)
{
    // Four bytes a unit is ample: a lone unit takes at most three, and a surrogate pair takes four
    // for two units.
    std::string out(4 * units.size() + 1, '\0');
    int length = -1;
    const bool result = UTF16ToUTF8(units.data(), static_cast<int>(units.size()), out.data(), &length);
    if (ok)
        *ok = result;
    out.resize(length);
    return out;
}
} // namespace

TEST(UTF8ToUTF16, Table)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
        std::vector<uint16_t> units;
    };
    // A sequence cut off by the end of the text is dropped and the call still succeeds, while an
    // illegal one fails the whole text with a count of 0: "a\x80" does not even keep its 'a'.
    const Case cases[] = {
        {"ascii", "abc", true, {'a', 'b', 'c'}},
        {"two and three byte", "\xC3\xA9\xE4\xB8\xAD", true, {0x00E9, 0x4E2D}},
        // Above U+FFFF: a surrogate pair, so the character survives a round trip.
        {"emoji", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"over-long NUL", "\xC0\x80", false, {}},
        {"incomplete tail dropped", "abc\xE2", true, {'a', 'b', 'c'}},
        {"incomplete two of three", "x\xE2\x82", true, {'x'}},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"stray continuation", "a\x80", false, {}},
        {"empty", "", true, {}},
    };
    for (const Case& c : cases)
    {
        const Utf8To16Result r = ToUtf16(c.bytes);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.units, c.units) << c.name;
    }
}

TEST(UTF16ToUTF8, Table)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> units;
        std::string bytes;
    };
    // Lone surrogates are not refused here but written as three bytes each: 0xDE00 becomes ED B8
    // 80. The literal before "b" is split because the escape \xBD would otherwise take the 'b' as
    // a further hex digit.
    const Case cases[] = {
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone low surrogate", {0xDE00}, "\xED\xB8\x80"},
        {"lone high surrogate at end", {'a', 0xD83D}, "a\xED\xA0\xBD"},
        {"high then non-surrogate", {0xD83D, 'b'}, "\xED\xA0\xBD" "b"},
        {"mixed widths", {'A', 0x00E9, 0x4E2D}, "A\xC3\xA9\xE4\xB8\xAD"},
        {"empty", {}, ""},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ToUtf8(c.units, &ok), c.bytes) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(UnicodeConversion, RoundTripKeepsSupplementaryCharacters)
{
    // The first and last of the non-ASCII characters lie above U+FFFF; U+10348, for one, travels
    // as the pair D800 DF48.
    const std::string text = "name \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x90\x8D\x88";
    const Utf8To16Result wide = ToUtf16(text);
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(ToUtf8(wide.units), text);
}

TEST(ConvertUTF16toUTF8, StrictStopsAtLoneSurrogates)
{
    struct Case
    {
        std::vector<uint16_t> units;
        size_t stopAt;
    };
    const Case cases[] = {
        {{'a', 0xDE00, 'b'}, 1},
        {{'a', 'b', 0xD83D, 'c'}, 2},
    };
    for (const Case& c : cases)
    {
        const uint16_t* source = c.units.data();
        uint8_t buffer[32];
        uint8_t* target = buffer;
        EXPECT_EQ(ConvertUTF16toUTF8(&source, c.units.data() + c.units.size(), &target, buffer + sizeof buffer, false),
                  kSourceIllegal);
        EXPECT_EQ(static_cast<size_t>(source - c.units.data()), c.stopAt);
        // One number serves both checks because the units before the bad one are ASCII and take
        // one byte each.
        EXPECT_EQ(static_cast<size_t>(target - buffer), c.stopAt);
    }
}

TEST(ConvertUTF16toUTF8, TargetExhaustedLeavesSourceAtCharacter)
{
    const uint16_t units[] = {'a', 0x4E2D};
    const uint16_t* source = units;
    uint8_t buffer[3];
    uint8_t* target = buffer;
    // After 'a' two bytes are left, but 0x4E2D needs three. Nothing of it may be written, so that
    // a caller can resume from the same character with more room.
    EXPECT_EQ(ConvertUTF16toUTF8(&source, units + 2, &target, buffer + 3, true), kTargetExhausted);
    EXPECT_EQ(source, units + 1);
    EXPECT_EQ(target, buffer + 1);
}

TEST(ConvertUTF8toUTF16, StrictRefusesEncodedSurrogateAtItsStart)
{
    const uint8_t bytes[] = {'o', 'k', 0xED, 0xA0, 0x80};
    const uint8_t* source = bytes;
    uint16_t out[8];
    uint16_t* target = out;
    EXPECT_EQ(ConvertUTF8toUTF16(&source, bytes + sizeof bytes, &target, out + 8, false), kSourceIllegal);
    EXPECT_EQ(source, bytes + 2);
    EXPECT_EQ(target, out + 2);
}

TEST(IsLegalUTF8, SecondByteRules)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool legal;
    };
    // The range of the second byte depends on the first. E0 9F 80 would decode to 0x7C0, which
    // fits in two bytes; ED A0 80 would be the surrogate 0xD800; F4 90 80 80 would be 0x110000,
    // past the last code point.
    const Case cases[] = {
        {{0x41}, true},
        {{0xC2, 0x80}, true},
        {{0xC1, 0xBF}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xE0, 0x9F, 0x80}, false},
        {{0xED, 0x9F, 0xBF}, true},
        {{0xED, 0xA0, 0x80}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF0, 0x8F, 0x80, 0x80}, false},
        {{0xF4, 0x8F, 0x80, 0x80}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xE4, 0xB8, 0x2D}, false},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLegalUTF8(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal)
            << "first byte " << std::hex << int(c.bytes[0]);
}
