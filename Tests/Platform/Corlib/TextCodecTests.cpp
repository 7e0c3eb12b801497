/*
 * Checks conversion between UTF-16 text and bytes for the supported code pages, mostly through two
 * parameterized tables, one per direction. Both go through helpers that also compare the real
 * output size with the separately computed count, so any test that converts text checks the
 * counting functions too. The remaining tests cover round trips, arbitrary byte pairs, long input,
 * name lookup and upper bounds.
 */
#include "Platform/Corlib/Text/TextCodec.h"

#include <gtest/gtest.h>

#include <vector>

using corlib::CodePage;

namespace {

// A caller may size a buffer from EncodedByteCount before encoding, so the two must agree exactly,
// replacements included. The expectation is not fatal, and the bytes are returned either way.
std::vector<uint8_t> Enc(CodePage page, std::u16string_view text) {
  std::vector<uint8_t> out;
  corlib::EncodeText(page, text, out);
  EXPECT_EQ(out.size(), corlib::EncodedByteCount(page, text));
  return out;
}

// The same agreement for decoding, counted in UTF-16 units: a supplementary character counts as
// two.
std::u16string Dec(CodePage page, std::vector<uint8_t> bytes) {
  std::u16string out;
  corlib::DecodeText(page, bytes, out);
  EXPECT_EQ(out.size(), corlib::DecodedCharCount(page, bytes));
  return out;
}

struct EncodeCase {
  const char* name;
  CodePage page;
  std::u16string text;
  std::vector<uint8_t> bytes;
};

// GoogleTest finds this by argument lookup and prints the case name instead of dumping the raw
// bytes of the struct.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTable : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTable, EncodesAsTheClassLibraryDoes) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(Enc(c.page, c.text), c.bytes);
}

// The last argument turns the case name into the test name, so names must be unique and use only
// letters, digits and underscores. A surrogate pair is replaced as one character, while a lone
// surrogate costs one replacement of its own: '?' in Gbk, the bytes EF BF BD in Utf8.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTable,
    testing::Values(
        EncodeCase{"Gbk_ZhongWen", CodePage::Gbk, u"\u4E2D\u6587", {0xD6, 0xD0, 0xCE, 0xC4}},
        EncodeCase{"Gbk_MixedAscii", CodePage::Gbk, u"a\u4E2Db", {'a', 0xD6, 0xD0, 'b'}},
        EncodeCase{"Gbk_Euro", CodePage::Gbk, u"\u20AC", {0x80}},
        // A character outside the code page and a supplementary character: one '?' each.
        EncodeCase{"Gbk_Unmappable", CodePage::Gbk, u"x\u0E01y\U0001F600z", {'x', '?', 'y', '?', 'z'}},
        EncodeCase{"Gbk_LoneSurrogates", CodePage::Gbk, std::u16string{u'a', 0xDC00, u'b', 0xD800},
                   {'a', '?', 'b', '?'}},
        EncodeCase{"Ascii_NonAsciiIsQuestionMark", CodePage::Ascii, u"h\u00E9\u4E2D!",
                   {'h', '?', '?', '!'}},
        EncodeCase{"Ascii_SurrogatePairIsOneCharacter", CodePage::Ascii, u"\U0001F600", {'?'}},
        EncodeCase{"Utf8_TwoThreeFourBytes", CodePage::Utf8, u"\u00E9\u4E2D\U0001F600",
                   {0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80}},
        EncodeCase{"Utf8_LoneSurrogateIsReplacement", CodePage::Utf8,
                   std::u16string{u'a', 0xD83D, u'b'}, {'a', 0xEF, 0xBF, 0xBD, 'b'}},
        EncodeCase{"Utf16LE", CodePage::Utf16LE, u"A\u4E2D", {0x41, 0x00, 0x2D, 0x4E}},
        EncodeCase{"Utf16BE", CodePage::Utf16BE, u"A\u4E2D", {0x00, 0x41, 0x4E, 0x2D}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* name;
  CodePage page;
  std::vector<uint8_t> bytes;
  std::u16string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesAsTheClassLibraryDoes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Dec(c.page, c.bytes), c.text);
}

// In malformed UTF-8, a cut-off but so far valid prefix such as E4 B8 gives one U+FFFD. In
// sequences that can never be valid, such as C0 80 or ED A0 80, every byte gives its own. A bad
// GBK trail byte is not swallowed: 81 20 decodes to '?' followed by the space.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTable,
    testing::Values(
        DecodeCase{"Gbk_ZhongWen", CodePage::Gbk, {0xD6, 0xD0, 0xCE, 0xC4}, u"\u4E2D\u6587"},
        // Zero bytes inside a fixed text field stay zero characters.
        DecodeCase{"Gbk_ZerosKept", CodePage::Gbk, {0xD6, 0xD0, 0, 0}, std::u16string{0x4E2D, 0, 0}},
        DecodeCase{"Gbk_InvalidByte", CodePage::Gbk, {'a', 0xFF, 'b'}, u"a?b"},
        DecodeCase{"Gbk_BadTrailByte", CodePage::Gbk, {0x81, 0x20, 'c'}, u"? c"},
        // A lead byte cut off at the end of the field.
        DecodeCase{"Gbk_TruncatedTail", CodePage::Gbk, {0xD6, 0xD0, 0xCE}, u"\u4E2D?"},
        DecodeCase{"Ascii_HighBytes", CodePage::Ascii, {'o', 0x80, 0xFF, 'k'}, u"o??k"},
        DecodeCase{"Utf8_Valid", CodePage::Utf8, {0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}, u"\u00E9\U0001F600"},
        DecodeCase{"Utf8_TruncatedSequenceOneReplacement", CodePage::Utf8, {0xE4, 0xB8, 'x'}, u"\uFFFDx"},
        DecodeCase{"Utf8_Overlong", CodePage::Utf8, {0xC0, 0x80}, u"\uFFFD\uFFFD"},
        DecodeCase{"Utf8_EncodedSurrogate", CodePage::Utf8, {0xED, 0xA0, 0x80}, u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"Utf8_AboveMaximum", CodePage::Utf8, {0xF4, 0x90, 0x80, 0x80}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"Utf8_StrayContinuation", CodePage::Utf8, {0x80, 'a'}, u"\uFFFDa"},
        DecodeCase{"Utf16LE_OddTail", CodePage::Utf16LE, {0x41, 0x00, 0x42}, u"A\uFFFD"},
        DecodeCase{"Utf16LE_LoneLowSurrogate", CodePage::Utf16LE, {0x00, 0xDC, 0x41, 0x00}, u"\uFFFDA"},
        DecodeCase{"Utf16BE_Pair", CodePage::Utf16BE, {0xD8, 0x3D, 0xDE, 0x00}, u"\U0001F600"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextCodec, GbkRoundTripsEveryDoubleByteCharacterItDecodes) {
  // Sweep one lead byte's row: whatever decodes to a real character must encode back.
  for (int trail = 0x40; trail <= 0xFE; ++trail) {
    // 0x7F is not a trail byte in GBK, so the row has a hole there.
    if (trail == 0x7F) continue;
    const std::vector<uint8_t> bytes = {0xB0, uint8_t(trail)};
    const std::u16string text = Dec(CodePage::Gbk, bytes);
    ASSERT_EQ(text.size(), 1u) << trail;
    // A pair that decoded to '?' would encode to the single byte 3F and fail here, so this also
    // shows that the tested row has no unmapped cells.
    EXPECT_EQ(Enc(CodePage::Gbk, text), bytes) << trail;
  }
}

TEST(TextCodec, GbkSurvivesEveryTwoByteInput) {
  // Never crash, always one or two characters, on any pair of bytes.
  for (int a = 0x80; a <= 0xFF; a += 3)
    for (int b = 0; b <= 0xFF; b += 5) {
      // The strides of 3 and 5 sample the range: 43 first bytes by 52 second bytes, 2236 pairs. A
      // valid pair gives one character; 81 followed by a byte that cannot trail gives two.
      const std::u16string text = Dec(CodePage::Gbk, {uint8_t(a), uint8_t(b)});
      EXPECT_GE(text.size(), 1u);
      EXPECT_LE(text.size(), 2u);
    }
}

TEST(TextCodec, LongTextCrossesConverterBuffers) {
  std::u16string text;
  // Every seventh character has no GBK form and shrinks to one byte, so a group of seven takes 13
  // bytes. That odd size shifts the two-byte characters between even and odd offsets, and some of
  // them straddle any even buffer boundary.
  for (int i = 0; i < 5000; ++i) text += (i % 7 == 0) ? u'\u0E01' : u'\u4E2D';
  const std::vector<uint8_t> bytes = Enc(CodePage::Gbk, text);
  std::u16string expected;
  for (int i = 0; i < 5000; ++i) expected += (i % 7 == 0) ? u'?' : u'\u4E2D';
  EXPECT_EQ(Dec(CodePage::Gbk, bytes), expected);
}

TEST(TextCodec, NamesAndNumbers) {
  struct Case {
    const char* name;
    bool known;
    CodePage page;
  } cases[] = {
      {"utf-8", true, CodePage::Utf8},     {"UTF-8", true, CodePage::Utf8},
      {" gb2312 ", true, CodePage::Gbk},   {"GBK", true, CodePage::Gbk},
      {"us-ascii", true, CodePage::Ascii}, {"utf-16", true, CodePage::Utf16LE},
      {"unicodeFFFE", true, CodePage::Utf16BE},
      {"iso-8859-1", false, CodePage::Utf8}, {"", false, CodePage::Utf8}, {"utf-", false, CodePage::Utf8},
  };
  for (const Case& c : cases) {
    // Preset to a value that most rows do not expect, so a lookup that reports success without
    // storing a page is caught.
    CodePage page = CodePage::Utf16BE;
    EXPECT_EQ(corlib::CodePageFromName(c.name, &page), c.known) << c.name;
    // For unknown names only the return value is checked; the page in those rows is a filler.
    if (c.known) { EXPECT_EQ(page, c.page) << c.name; }
  }
  CodePage page;
  EXPECT_TRUE(corlib::CodePageFromNumber(936, &page));
  EXPECT_EQ(page, CodePage::Gbk);
  EXPECT_FALSE(corlib::CodePageFromNumber(1252, &page));
  // Both "gb2312" and "GBK" select this page, but only the first is reported back, so a name need
  // not survive the round trip.
  EXPECT_EQ(corlib::CodePageWebName(CodePage::Gbk), "gb2312");
}

TEST(TextCodec, MaxCountsBoundEveryResult) {
  const std::u16string text = u"\U0001F600\u4E2Dab\u00E9";
  for (CodePage page : {CodePage::Utf8, CodePage::Ascii, CodePage::Gbk, CodePage::Utf16LE, CodePage::Utf16BE}) {
    const std::vector<uint8_t> bytes = Enc(page, text);
    // The bound is computed from a length alone, so it has to cover the worst text of that length.
    // Here 6 UTF-16 units become 11 bytes in Utf8.
    EXPECT_LE(bytes.size(), corlib::MaxEncodedByteCount(page, text.size()));
    EXPECT_LE(Dec(page, bytes).size(), corlib::MaxDecodedCharCount(page, bytes.size()));
  }
}

}  // namespace
