/*
 * Table-driven checks of the native UTF-16 text operations: splitting, searching, replacing,
 * trimming, case mapping, character classes, comparison and hashing. Splitting yields start and
 * length pairs into the source text, so a helper cuts those ranges out before they are compared. A
 * second helper narrows results to plain strings, which lets most expectations be ordinary
 * literals. The tests share no state and may run in any order.
 */
#include "Platform/Corlib/Text/StringOps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corlib;

namespace {

// Narrows each UTF-16 unit to one char, so it is faithful only for ASCII results. Expectations
// with wider characters, as in the case mapping checks, compare u"" literals directly instead.
std::string A(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// The pieces are offsets, so s must be the same text that was split. An offset past its end makes
// substr throw.
std::vector<std::string> Pieces(std::u16string_view s, const std::vector<Piece>& ps) {
  std::vector<std::string> out;
  for (const Piece& p : ps) out.push_back(A(s.substr(size_t(p.start), size_t(p.length))));
  return out;
}

TEST(StringOps, SplitByCharacters) {
  struct C {
    const char16_t* text;
    const char16_t* seps;
    int count;
    bool removeEmpty;
    std::vector<std::string> expected;
  } cases[] = {
      {u"a|b|c", u"|", 100, false, {"a", "b", "c"}},
      {u"a||b|", u"|", 100, false, {"a", "", "b", ""}},
      {u"a||b|", u"|", 100, true, {"a", "b"}},
      {u"", u"|", 100, false, {""}},
      {u"", u"|", 100, true, {}},
      {u"#x##y#", u"#", 100, false, {"", "x", "", "y", ""}},
      {u"k=v=w", u"=", 2, false, {"k", "v=w"}},
      {u"a,b;c", u",;", 100, false, {"a", "b", "c"}},
      {u" a \tb ", u"", 100, true, {"a", "b"}},
      {u"a|b", u"|", 0, false, {}},
      {u"a|b|c", u"|", 1, false, {"a|b|c"}},
      {u"||a||b", u"|", 2, true, {"a", "b"}},
  };
  // The count caps the number of pieces, and the last one keeps the rest uncut: "k=v=w" with 2
  // gives "k" and "v=w". Zero gives no pieces. Dropped empty pieces do not use up the count, so
  // "||a||b" with 2 still finds both letters. An empty separator set splits at white space.
  for (const C& c : cases) EXPECT_EQ(Pieces(c.text, Split(c.text, c.seps, c.count, c.removeEmpty)), c.expected) << A(c.text);
  const std::u16string_view t = u"a<br>b<>c";
  EXPECT_EQ(Pieces(t, SplitByStrings(t, {u"<br>", u"<>"}, 100, false)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringOps, SearchAndReplace) {
  EXPECT_EQ(IndexOf(u"hello", u"l", 0, Comparison::Ordinal), 2);
  EXPECT_EQ(IndexOf(u"hello", u"l", 3, Comparison::Ordinal), 3);
  // An empty needle matches right at the start index.
  EXPECT_EQ(IndexOf(u"hello", u"", 2, Comparison::Ordinal), 2);
  EXPECT_EQ(IndexOf(u"hello", u"LL", 0, Comparison::Ordinal), -1);
  EXPECT_EQ(IndexOf(u"hello", u"LL", 0, Comparison::OrdinalIgnoreCase), 2);
  EXPECT_EQ(IndexOf(u"hello", u"o", 9, Comparison::Ordinal), -1);
  // The start index is the last unit a match may cover, not the last place it may begin. From 5,
  // the "bc" at 4 and 5 fits; from 4 it would stick out, so the one at 1 is found.
  EXPECT_EQ(LastIndexOf(u"abcabc", u"bc", 5, Comparison::Ordinal), 4);
  EXPECT_EQ(LastIndexOf(u"abcabc", u"bc", 4, Comparison::Ordinal), 1);
  EXPECT_EQ(LastIndexOfChar(u"a.b.c", u'.', 4), 3);
  EXPECT_EQ(LastIndexOfChar(u"a.b.c", u'.', 2), 1);
  EXPECT_EQ(IndexOfAny(u"key=val&x", u"&=", 0), 3);
  EXPECT_TRUE(StartsWith(u"Hello", u"he", Comparison::OrdinalIgnoreCase));
  EXPECT_FALSE(StartsWith(u"Hello", u"he", Comparison::Ordinal));
  EXPECT_TRUE(EndsWith(u"file.PNG", u".png", Comparison::CultureIgnoreCase));
  // Matches are taken from the left without overlap: the first two letters become "b" and the
  // third is left over.
  EXPECT_EQ(A(Replace(u"aaa", u"aa", u"b")), "ba");
  EXPECT_EQ(A(Replace(u"a.b.c", u".", u"")), "abc");
  EXPECT_EQ(A(Replace(u"abc", u"", u"x")), "abc");
}

TEST(StringOps, TrimAndCase) {
  EXPECT_EQ(A(Trim(u" \t\u3000x y\r\n", u"", true, true)), "x y");
  EXPECT_EQ(A(Trim(u"  x  ", u"", true, false)), "x  ");
  EXPECT_EQ(A(Trim(u"--x-", u"-", false, true)), "--x");
  EXPECT_EQ(A(Trim(u"   ", u"", true, true)), "");
  // U+4E2D has no case and must pass through unchanged.
  EXPECT_EQ(ToUpperInvariant(u"abc\u00E9\u03B1\u4E2D"), u"ABC\u00C9\u0391\u4E2D");
  EXPECT_EQ(ToLowerInvariant(u"ABC\u00C9\u0410"), u"abc\u00E9\u0430");
  EXPECT_TRUE(IsWhiteSpace(u'\u00A0'));
  EXPECT_FALSE(IsWhiteSpace(u'x'));
  EXPECT_TRUE(IsLetter(u'\u4E2D'));
  EXPECT_TRUE(IsLetter(u'\u00E9'));
  EXPECT_FALSE(IsLetter(u'5'));
  EXPECT_TRUE(IsDigit(u'7'));
  EXPECT_TRUE(IsDigit(u'\uFF17'));
  EXPECT_FALSE(IsDigit(u'a'));
  EXPECT_TRUE(IsPunctuation(u','));
  EXPECT_FALSE(IsPunctuation(u'+'));
  EXPECT_TRUE(IsUpper(u'\u00C9'));
  EXPECT_TRUE(IsLower(u'\u00E9'));
}

TEST(StringOps, Comparisons) {
  struct C {
    const char16_t* a;
    const char16_t* b;
    Comparison how;
    int sign;
  } cases[] = {
      {u"a", u"B", Comparison::Culture, -1},       // letters first, case second
      {u"a", u"B", Comparison::Ordinal, 1},        // 'a' (0x61) > 'B' (0x42)
      {u"a", u"A", Comparison::Culture, -1},       // lower case first
      {u"A", u"a", Comparison::CultureIgnoreCase, 0},
      {u"abc", u"ABD", Comparison::OrdinalIgnoreCase, -1},
      {u"ab", u"abc", Comparison::Culture, -1},
      {u"same", u"same", Comparison::Culture, 0},
  };
  for (const C& c : cases) {
    const int r = CompareText(c.a, c.b, c.how);
    // Only the sign of the result is relied on, so it is reduced to -1, 0 or 1 first.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << A(c.a) << " vs " << A(c.b);
  }
  EXPECT_TRUE(EqualText(u"Key", u"kEY", Comparison::OrdinalIgnoreCase));
  EXPECT_FALSE(EqualText(u"Key", u"kEY", Comparison::Ordinal));
  // The two arguments hold equal text in different storage, so the hash must depend on content and
  // not on address.
  EXPECT_EQ(HashText(u"abc"), HashText(std::u16string(u"abc")));
  EXPECT_NE(HashText(u"abc"), HashText(u"abd"));
}

}  // namespace
