/*
 * Checks the client's small helpers against fixed inputs and outputs: address, money and digest
 * texts, code-page conversion, byte copies, logging, option bits, the relief threshold and host
 * lookup. Table-driven cases run under a trace or message that names the failing input, and
 * RaisedBy turns a managed exception into its type name for comparison. Localize, OptionBits and
 * ReliefThreshold are process-wide, so the tests that change them put them back to null or zero at
 * the end; otherwise later tests would depend on the order of running.
 */
#include <gtest/gtest.h>

#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tests/Services/LogCapture.h"

using namespace net_test;

namespace {

std::string U8(rt::Ref<rt::String> s) { return rt::StringToUtf8(s.get()); }

TEST(GameUtilAddress, IntToIpAndBack)
{
    struct Case
    {
        int32_t value;
        const char* text;
    };
    // The first part of the text is the lowest byte: 0x0100007F holds 7F, 00, 00, 01 from the
    // bottom up and reads 127.0.0.1. Negative values are addresses whose last part is 128 or more.
    const Case cases[] = {
        {0x0100007F, "127.0.0.1"},
        {-1, "255.255.255.255"},
        {-2, "254.255.255.255"},
        {0, "0.0.0.0"},
        {0x0A00A8C0, "192.168.0.10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U8(GameUtil::IntToIp(c.value)), c.text);
        EXPECT_EQ(GameUtil::IpToInt(S(c.text)), int64_t(uint32_t(c.value)));
    }
    // A part above 255 spills into the next byte; white space and signs are accepted.
    EXPECT_EQ(GameUtil::IpToInt(S("256.0.0.0")), 0x100);
    EXPECT_EQ(GameUtil::IpToInt(S(" 1.+2.3.4")), 0x04030201);
}

TEST(GameUtilAddress, BadAddressTextsAreErrors)
{
    // A missing part, a part that is no number and a null text each raise their own exception;
    // none of them yields 0, which is itself a valid address.
    EXPECT_EQ(RaisedBy([] { GameUtil::IpToInt(S("127.0.1")); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedBy([] { GameUtil::IpToInt(S("127.0.x.1")); }), "System.FormatException");
    EXPECT_EQ(RaisedBy([] { GameUtil::IpToInt(nullptr); }), "System.NullReferenceException");
}

TEST(GameUtilAddress, OnlyFourDottedNumbersAreAnAddress)
{
    for (const char* good : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.001.2.3"})
        EXPECT_TRUE(GameUtil::IsDottedAddress(S(good))) << good;
    for (const char* bad : {"", "127.0.0", "127.0.0.1.5", "256.0.0.1", "1..2.3", ".1.2.3", "1.2.3.", " 1.2.3.4",
                            "1.+2.3.4", "1.2.3.4x", "1000.2.3.4", "loopback"})
        EXPECT_FALSE(GameUtil::IsDottedAddress(S(bad))) << bad;
    // Null is answered with false instead of an exception, so callers need no check of their own.
    EXPECT_FALSE(GameUtil::IsDottedAddress(nullptr));
}

TEST(GameUtilTexts, MoneyAndNumberWords)
{
    EXPECT_EQ(U8(GameUtil::MoneyText(9999)), "9999");
    // Negative amounts stay plain digits however large they are; only 10000 and above is put in
    // units.
    EXPECT_EQ(U8(GameUtil::MoneyText(-50000)), "-50000");
    EXPECT_EQ(U8(GameUtil::MoneyText(10000)), std::string("1") + GameUtil::kMoneyUnit);
    // 123456 / 10000 is 12.3456, rounded to two decimals. Whole amounts show no decimals, as 10000
    // does above.
    EXPECT_EQ(U8(GameUtil::MoneyText(123456)), std::string("12.35") + GameUtil::kMoneyUnit);
    EXPECT_EQ(U8(GameUtil::NumberWord(10000)), GameUtil::kMoneyUnit);
    EXPECT_EQ(U8(GameUtil::NumberWord(9)), "\xE4\xB9\x9D");
    EXPECT_EQ(U8(GameUtil::NumberWord(31)), "\xE4\xB8\x89\xE5\x8D\x81\xE4\xB8\x80");
    // The words come from a lookup and are not put together from digits, so a number without an
    // entry raises instead of giving a partial text.
    EXPECT_EQ(RaisedBy([] { GameUtil::NumberWord(32); }), "System.Collections.Generic.KeyNotFoundException");
    EXPECT_EQ(U8(GameUtil::FormatNumberText(1)), "127.0.0.1");
}

// The text table's money unit: each language's size and word, and a cell that names no size
// keeps the built-in unit.
const char* s_UnitCell = nullptr;
// Stands in for the text table: the money unit's key gives the cell under test, any other key
// comes back as itself. The cell is passed through s_UnitCell, which must be set before MoneyText
// is called.
rt::Ref<rt::String> UnitOnly(rt::Ref<rt::String> key)
{
    return U8(key) == GameUtil::kMoneyUnitKey ? S(s_UnitCell) : key;
}

TEST(GameUtilTexts, MoneyIsCountedInTheUnitOfThePlayersLanguage)
{
    struct Case
    {
        const char* cell;
        int64_t value;
        std::string shown;
    };
    const std::string wan = GameUtil::kMoneyUnit;
    // A usable cell is a size followed by a word: "1000K" turns 122400 into 122.4K, while 999 is
    // below the size and stays plain. "K" has no size, "1000" has no word and "#money-unit" does
    // not begin with a number, so all three fall back to the built-in 10000 and give 12.24 for
    // 122400.
    const Case cases[] = {
        {"10000\xE4\xB8\x87", 122400, "12.24" + wan}, {"10000\xE4\xB8\x87", 9999, "9999"},
        {"1000K", 122400, "122.4K"},                   {"1000K", 999, "999"},
        {"1000K", 1000, "1K"},                         {"1000K", -5000, "-5000"},
        {"1000K", 118000, "118K"},                     {"K", 122400, "12.24" + wan},
        {"1000", 122400, "12.24" + wan},               {"#money-unit", 20000, "2" + wan},
    };
    GameUtil::Localize = &UnitOnly;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.cell) + " " + std::to_string(c.value));
        // The cell changes between cases while Localize stays the same, so MoneyText has to ask
        // for the unit again on each call and must not keep the first answer.
        s_UnitCell = c.cell;
        EXPECT_EQ(U8(GameUtil::MoneyText(c.value)), c.shown);
    }
    GameUtil::Localize = nullptr;
}

TEST(GameUtilTexts, CodePageConversions)
{
    // Four characters in a 33-byte zero-padded field.
    Bytes field = {0xD6, 0xD0, 0xCE, 0xC4, 0xD3, 0xCE, 0xCF, 0xB7};
    // The text takes 8 bytes and the other 25 are zeros, which must not turn up as characters at
    // the end of the result.
    field.resize(33, 0);
    EXPECT_EQ(U8(GameUtil::BytesToText(ToArray(field))), "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB8\xB8\xE6\x88\x8F");
    // A field filled to its last byte has no closing zero, so the conversion must also stop at the
    // array's length.
    EXPECT_EQ(U8(GameUtil::BytesToText(ToArray({'a', 'b'}))), "ab");
    // The encoded form has no zero added, so a caller that needs a terminated field must pad it.
    EXPECT_EQ(ToBytes(GameUtil::TextToGbk(S("\xE4\xB8\xAD"))), (Bytes{0xD6, 0xD0}));
    EXPECT_EQ(RaisedBy([] { GameUtil::GbkToText(nullptr); }), "System.ArgumentNullException");
    // Every byte as two hex digits, those below 0x10 too.
    EXPECT_EQ(U8(GameUtil::EscapeGbk(S("\xE4\xB8\xAD\n\t"))), "%d6%d0%0a%09");
}

// The logon digest over the trimmed text's ASCII bytes; the digests are md5sum's of those bytes.
TEST(GameUtilTexts, Md5HexDigestsTheTrimmedAsciiText)
{
    struct Case
    {
        const char* text;
        const char* digest;
    };
    // The first two texts differ only in the white space around them and share a digest, as do the
    // empty and the blank text. In the last text the literal is split because the b would
    // otherwise be read as another hex digit of the escape before it.
    const Case cases[] = {
        {" abc ", "900150983cd24fb0d6963f7d28e17f72"},
        {"\tabc\r\n", "900150983cd24fb0d6963f7d28e17f72"},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"   ", "d41d8cd98f00b204e9800998ecf8427e"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        // Every character outside ASCII becomes '?': equal-length passwords of such characters collide.
        {"\xE5\xAF\x86\xE7\xA0\x81", "ea03fcb8c47822bce772cf6c07d0ebbb"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", "ea03fcb8c47822bce772cf6c07d0ebbb"},
        {"a\xC3\xA9" "b", "0166d849f21a9d699d896ea2a79a375f"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U8(GameUtil::Md5Hex(S(c.text))), c.digest);
    }
    // Null is an error and is not treated like the empty text, which has a digest of its own.
    EXPECT_EQ(RaisedBy([] { GameUtil::Md5Hex(nullptr); }), "System.NullReferenceException");
}

TEST(ByteUtil, PadAndSafeCopy)
{
    rt::Ref<sys::List<uint8_t>> padded = ByteUtil::PadToLength(ToArray({1, 2, 3}), 5);
    // The second argument is added to the length: 3 bytes and 5 more make 8, with the original
    // bytes first and zeros after them.
    ASSERT_EQ(padded->get_Count(), 8);
    EXPECT_EQ(padded->get_Item(2), 3);
    EXPECT_EQ(padded->get_Item(7), 0);

    // The nines show whether anything was written. A copy that does not fit is dropped whole,
    // without an exception and without copying the part that would fit.
    rt::Ref<sys::ByteArray> destination = ToArray({9, 9, 9, 9});
    ByteUtil::SafeCopy(ToArray({1, 2}), 0, destination, 1, 5);  // beyond the source
    EXPECT_EQ(ToBytes(destination), (Bytes{9, 9, 9, 9}));
    ByteUtil::SafeCopy(nullptr, 0, destination, 0, 1);
    // A negative offset and a null source are ignored in the same silent way, so a caller gets no
    // sign that nothing was copied.
    ByteUtil::SafeCopy(ToArray({1, 2}), -1, destination, 0, 1);
    EXPECT_EQ(ToBytes(destination), (Bytes{9, 9, 9, 9}));
    // Offset 2 plus 2 bytes ends exactly at the destination's length of 4, the largest copy that
    // still goes through.
    ByteUtil::SafeCopy(ToArray({1, 2}), 0, destination, 2, 2);
    EXPECT_EQ(ToBytes(destination), (Bytes{9, 9, 1, 2}));
}

TEST(GameLog, LogIsSilentAndPrintWarns)
{
    Bridges bridges;
    GameLog::Log(S("progress"));
    GameLog::Log(nullptr);
    GameLog::Print(S("shown"));
    GameLog::Print(nullptr);
    EXPECT_TRUE(bridges.engine.logs.empty());
    // Log leaves neither a log line nor a warning. Print reports through the engine's warnings,
    // and a null text becomes the word Null.
    EXPECT_EQ(bridges.engine.warnings, (std::vector<std::string>{"shown", "Null"}));
}

TEST(GameGlobals, ToggleOptionFlipsItsBits)
{
    struct Case
    {
        int32_t group;
        char16_t key;
        int32_t bits;
    };
    // The same key means different bits in different groups: r flips 6 in group 101 and nothing in
    // 103. An unknown pair has a mask of 0 and leaves the options as they were.
    const Case cases[] = {{101, u'r', 6}, {101, u'n', 2}, {102, u'|', 128}, {102, u'}', 16}, {101, u'x', 0}, {103, u'r', 0}};
    for (const Case& c : cases)
    {
        // Starting from 1, a bit that no mask here contains, shows that other options survive: for
        // r in group 101, 1 becomes 7 and the second call brings back 1.
        GameGlobals::OptionBits = 1;
        GameGlobals::ToggleOption(c.group, c.key);
        EXPECT_EQ(GameGlobals::OptionBits, 1 ^ c.bits) << c.group << " " << char(c.key);
        GameGlobals::ToggleOption(c.group, c.key);
        EXPECT_EQ(GameGlobals::OptionBits, 1);
    }
    GameGlobals::OptionBits = 0;
}

TEST(GameGlobals, ReliefThresholdKeepsTheSmallestMinimumAboveOne)
{
    struct Case
    {
        std::vector<int64_t> scores;
        int64_t threshold;
    };
    // Scores of 0 and 1 are passed over, and a threshold of 0 means that none has been noted yet.
    // With 0, 5000, 3000 the threshold goes from 0 to 5000 and then down to 3000; with 7000, 2,
    // 9000 it ends at 2 because the larger score cannot raise it.
    const Case cases[] = {{{0, 5000, 3000}, 3000}, {{0, 1}, 0}, {{7000, 2, 9000}, 2}, {{}, 0}};
    for (const Case& c : cases)
    {
        // The threshold carries over between calls and can only fall once set, so each case has to
        // start from 0.
        GameGlobals::ReliefThreshold = 0;
        for (int64_t s : c.scores)
            GameGlobals::NoteServerMinimumScore(s);
        EXPECT_EQ(GameGlobals::ReliefThreshold, c.threshold);
    }
    GameGlobals::ReliefThreshold = 0;
}

// Real resolver answers: only a numeric IPv6 answer replaces the host; everything else keeps the
// host text and family 2.
TEST(HostAddressResolver, ResolverAnswersChooseAddressAndFamily)
{
    struct Case
    {
        const char* host;
        const char* address; // null: the host object itself comes back
        int32_t family;
    };
    // 2 and 23 are the Windows numbers for the IPv4 and IPv6 address families. The .invalid ending
    // is reserved and should never resolve, which makes that case the failed lookup.
    const Case cases[] = {
        {"::1", "::1", 23},
        {"127.0.0.1", nullptr, 2},
        {"localhost", nullptr, 2},
        {"no-such-host.invalid", nullptr, 2},
        {"1234:5678:9abc:def0:1234:5678:9abc:def0", "1234:5678:9abc:def0:1234:5678:9abc:def0", 23},
    };
    Bridges bridges;
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host);
        rt::Ref<rt::String> host = rt::NewStringUtf8(c.host);
        rt::Ref<rt::String> address = rt::NewStringUtf8("");
        int32_t family = 0;
        HostAddressResolver::ResolveHost(host, rt::NewStringUtf8("32200"), address, family);
        if (c.address == nullptr)
            EXPECT_EQ(address.get(), host.get());
        else
            EXPECT_EQ(rt::StringToUtf8(address.get()), c.address);
        EXPECT_EQ(family, c.family);
    }
    // Looked for after the loop because the capture spans all cases; the failed lookup is logged
    // even though the caller simply gets its host back.
    EXPECT_NE(log.All().find("getaddrinfo error: "), std::string::npos);
}

TEST(HostAddressResolver, NullHostGivesNullTextAndKeepsTheNullHost)
{
    Bridges bridges;
    LogCapture log;
    EXPECT_EQ(HostAddressResolver::GetHostAddressText(nullptr, rt::NewStringUtf8("1")).get(), nullptr);
    // Both outputs start with values that differ from the expected ones, so the test fails if
    // ResolveHost returns early and leaves them untouched.
    rt::Ref<rt::String> address = rt::NewStringUtf8("preset");
    int32_t family = 23;
    HostAddressResolver::ResolveHost(nullptr, nullptr, address, family);
    EXPECT_EQ(address.get(), nullptr);
    EXPECT_EQ(family, 2);
    // The address and its family travel in one text, joined by &&, and a null port does not
    // prevent the answer.
    EXPECT_EQ(rt::StringToUtf8(HostAddressResolver::GetHostAddressText(rt::NewStringUtf8("::1"), nullptr).get()),
              "::1&&ipv6");
}

}  // namespace
