/*
 * Checks the managed string, formatting, number parsing, string builder and date types through
 * their public calls. Managed strings are built from literals with S and turned back into UTF-8
 * with U8 for comparison. Failing calls go through RaisedBy, which yields the full name of the
 * managed exception, so error tables pair a callable with the expected name. The builder test is
 * one running sequence in which later expectations depend on the edits before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Corlib/System/Strings.h"
#include "Platform/Corlib/System/Time.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

using namespace corlib_test;
using rt::Ref;
using sys::Str;

namespace {

// Copies the managed array into native strings, so that a whole split result can be compared in
// one expectation.
std::vector<std::string> Texts(Ref<sys::StringArray> a) {
  std::vector<std::string> out;
  for (auto s : *a) out.push_back(U8(s));
  return out;
}

TEST(StringFormat, CompositeOverBoxedArguments) {
  EXPECT_EQ(U8(Str::Format(S("{0:N2}"), 1234.5)), "1,234.50");
  EXPECT_EQ(U8(Str::Format(S("{0:D5}"), int32_t(42))), "00042");
  EXPECT_EQ(U8(Str::Format(S("{1}"), S("a"), S("b"))), "b");
  EXPECT_EQ(U8(Str::Format(S("{0} vs {1}: {2}"), int32_t(3), 2.5f, true)), "3 vs 2.5: True");
  // A negative width pads on the right and a positive one on the left. The uint8_t must be boxed
  // as a number, or 255 would print as a character.
  EXPECT_EQ(U8(Str::Format(S("[{0,-4}|{1,4}]"), S("ab"), uint8_t(255))), "[ab  | 255]");
  // Hexadecimal uses the width of the argument's own type: -2 in 16 bits is FFFE, not FFFFFFFE.
  EXPECT_EQ(U8(Str::Format(S("{0:X4}"), int16_t(-2))), "FFFE");
  EXPECT_EQ(U8(Str::Format(S("<{0}>"), Ref<rt::String>())), "<>");  // null prints nothing
  const sys::DateTime d = sys::DateTime::Make(2024, 2, 29, 8, 5, 0);
  EXPECT_EQ(U8(Str::Format(S("{0:yyyy-MM-dd HH:mm}"), d)), "2024-02-29 08:05");
  EXPECT_EQ(U8(Str::Format(S("{0}"), sys::TimeSpan::FromSeconds(90))), "00:01:30");

  struct Bad {
    const char* format;
  } bad[] = {{"{2}"}, {"{0"}, {"}"}, {"{0:D5}"}};
  // The arguments are 1.5 and "x", so {2} points past the last one, "{0" is never closed, "}" has
  // no opening brace, and D5 is refused because argument 0 is not an integer.
  for (const Bad& b : bad)
    EXPECT_EQ(RaisedBy([&] { Str::Format(S(b.format), 1.5, S("x")); }), "System.FormatException") << b.format;
  EXPECT_EQ(RaisedBy([] { Str::Format(nullptr, 1); }), "System.ArgumentNullException");
}

TEST(StringFormat, NumberParseAndToString) {
  EXPECT_EQ(sys::Int32::Parse(S(" -17 ")), -17);
  EXPECT_EQ(sys::Byte::Parse(S("255")), 255);
  EXPECT_DOUBLE_EQ(sys::Double::Parse(S("1,234.25")), 1234.25);
  EXPECT_EQ(U8(sys::Int32::ToString(1234567, S("N0"))), "1,234,567");
  EXPECT_EQ(U8(sys::Single::ToString(0.1f)), "0.1");
  EXPECT_EQ(U8(sys::Double::ToString(0.5, S("P0"))), "50 %");
  int32_t v = 99;
  EXPECT_FALSE(sys::Int32::TryParse(S("12a"), v));
  // A failed TryParse overwrites the output with zero; the earlier 99 does not survive.
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(sys::Int32::TryParse(nullptr, v));
  EXPECT_TRUE(sys::Int32::TryParse(S("+8"), v));
  EXPECT_EQ(v, 8);
  float f = 0;
  EXPECT_FALSE(sys::Single::TryParse(S("1e39"), f));  // beyond float

  struct Case {
    std::function<void()> call;
    const char* raised;
  } cases[] = {
      {[] { sys::Int32::Parse(S("2147483648")); }, "System.OverflowException"},
      {[] { sys::Byte::Parse(S("-1")); }, "System.OverflowException"},
      {[] { sys::Int32::Parse(S("")); }, "System.FormatException"},
      {[] { sys::Int32::Parse(nullptr); }, "System.ArgumentNullException"},
      {[] { sys::Int32::ToString(5, S("R")); }, "System.FormatException"},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), c.raised);
}

TEST(Strings, SplitJoinAndFriends) {
  // Empty fields are kept by default: the "&&" leaves an empty string between "a=" and "z".
  EXPECT_EQ(Texts(Str::Split(S("k=v&a=&&z"), u'&')), (std::vector<std::string>{"k=v", "a=", "", "z"}));
  Ref<rt::Array<char16_t>> seps = Str::ToCharArray(S("|#"));
  EXPECT_EQ(Texts(Str::Split(S("a|b#c||"), seps, sys::StringSplitOptions::RemoveEmptyEntries)),
            (std::vector<std::string>{"a", "b", "c"}));
  // With a limit of 2 the second piece keeps its own "=", which suits key and value pairs whose
  // value may contain the separator.
  EXPECT_EQ(Texts(Str::Split(S("k=v=w"), Str::ToCharArray(S("=")), 2)), (std::vector<std::string>{"k", "v=w"}));
  Ref<sys::StringArray> words = Str::Split(S("one two"), u' ');
  EXPECT_EQ(U8(Str::Join(S(", "), words)), "one, two");
  // A null entry counts as empty text when joining.
  EXPECT_EQ(U8(Str::Concat({S("a"), nullptr, S("c")})), "ac");
  EXPECT_EQ(U8(Str::ConcatObjects(S("n="), int32_t(5), u'!')), "n=5!");
  EXPECT_EQ(U8(Str::Substring(S("hello"), 1, 3)), "ell");
  // A start equal to the length is still in range and gives an empty string.
  EXPECT_EQ(U8(Str::Substring(S("hello"), 5)), "");
  EXPECT_EQ(Str::IndexOf(S("a.b.c"), u'.', 2), 3);
  EXPECT_EQ(Str::LastIndexOf(S("a.b.c"), u'.'), 3);
  EXPECT_EQ(Str::IndexOf(S("Hello"), S("LL"), 0, sys::StringComparison::OrdinalIgnoreCase), 2);
  EXPECT_TRUE(Str::Contains(S("abc"), S("bc")));
  EXPECT_TRUE(Str::StartsWith(S("abc"), S("AB"), sys::StringComparison::OrdinalIgnoreCase));
  EXPECT_EQ(U8(Str::Replace(S("a-b-c"), S("-"), S("+"))), "a+b+c");
  EXPECT_EQ(U8(Str::Replace(S("a-b"), u'-', u'_')), "a_b");
  EXPECT_EQ(U8(Str::Trim(S("  pass word \t"))), "pass word");
  EXPECT_EQ(U8(Str::TrimEnd(S("x00"), Str::ToCharArray(S("0")))), "x");
  EXPECT_EQ(U8(Str::PadLeft(S("7"), 3, u'0')), "007");
  EXPECT_EQ(U8(Str::PadRight(S("ab"), 4)), "ab  ");
  EXPECT_EQ(U8(Str::Insert(S("ac"), 1, S("b"))), "abc");
  // The arguments are start and count: removing 3 units from index 2 takes out "cde".
  EXPECT_EQ(U8(Str::Remove(S("abcdef"), 2, 3)), "abf");
  EXPECT_EQ(U8(Str::ToUpper(S("mixed Case"))), "MIXED CASE");
  // The default comparison ranks by letter before case, so "apple" precedes "Banana". The ordinal
  // one below compares code units, where 'a' (0x61) is above 'B' (0x42).
  EXPECT_LT(Str::Compare(S("apple"), S("Banana")), 0);
  EXPECT_GT(Str::CompareOrdinal(S("apple"), S("Banana")), 0);
  EXPECT_EQ(Str::Compare(S("ABC"), S("abc"), true), 0);
  // Null sorts before the empty string, and two nulls are equal.
  EXPECT_LT(Str::Compare(nullptr, S("")), 0);
  EXPECT_TRUE(Str::Equals(nullptr, nullptr));
  EXPECT_TRUE(Str::IsNullOrEmpty(Str::Empty()));

  // The string being worked on is an ordinary first argument here, so a null one raises
  // ArgumentNullException. Ranges are checked by their end as well: Substring(2, 2) on three units
  // would stop at 4. Replacing an empty needle raises here, while the native Replace returns the
  // text unchanged.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  } cases[] = {
      {"substring past end", [] { Str::Substring(S("abc"), 2, 2); }, "System.ArgumentOutOfRangeException"},
      {"substring negative", [] { Str::Substring(S("abc"), -1); }, "System.ArgumentOutOfRangeException"},
      {"remove past end", [] { Str::Remove(S("abc"), 1, 5); }, "System.ArgumentOutOfRangeException"},
      {"replace empty", [] { Str::Replace(S("abc"), S(""), S("x")); }, "System.ArgumentException"},
      {"null this", [] { Str::Trim(nullptr); }, "System.ArgumentNullException"},
      {"null value", [] { Str::Contains(S("a"), nullptr); }, "System.ArgumentNullException"},
      {"start past end", [] { Str::IndexOf(S("abc"), u'a', 4); }, "System.ArgumentOutOfRangeException"},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), c.raised) << c.name;
}

TEST(Strings, StringBuilderEdits) {
  Ref<sys::StringBuilder> b = rt::New<sys::StringBuilder>();
  for (int i = 0; i < 40; ++i) b->Append(u'x');  // grows past the first 16
  EXPECT_EQ(b->get_Length(), 40);
  b->Clear();
  b->Append(S("score: "))->Append(int32_t(12))->Append(u'/')->Append(3.5);
  b->AppendFormat(S(" ({0:D3})"), int32_t(7));
  b->AppendLine();
  EXPECT_EQ(U8(b->ToString()), "score: 12/3.5 (007)\n");
  // Each edit returns the builder and works on the result of the one before. After the insert,
  // units 1 to 7 are "score: "; removing them leaves ">12/3.5 (007)", and then the slash is
  // widened to " of ".
  b->Insert(0, S(">"))->Remove(1, 7)->Replace(S("/"), S(" of "));
  EXPECT_EQ(U8(b->ToString()), ">12 of 3.5 (007)\n");
  b->set_Chars(0, u'<');
  EXPECT_EQ(b->get_Chars(0), u'<');
  b->set_Length(3);
  EXPECT_EQ(U8(b->ToString()), "<12");
  b->set_Length(5);
  // Growing the length fills with zero characters. The view is given an explicit 5, since a length
  // taken from the literal would stop at the first zero.
  EXPECT_EQ(b->ToString()->View(), std::u16string_view(u"<12\0\0", 5));
  EXPECT_EQ(U8(b->ToString(1, 2)), "12");
  // The length is 5 at this point: index 5 is one past the last unit, removing 2 from 4 would end
  // at 6, and 6 is beyond the end for an insert.
  EXPECT_EQ(RaisedBy([&] { b->get_Chars(5); }), "System.ArgumentOutOfRangeException");
  EXPECT_EQ(RaisedBy([&] { b->Remove(4, 2); }), "System.ArgumentOutOfRangeException");
  EXPECT_EQ(RaisedBy([&] { b->Insert(6, S("x")); }), "System.ArgumentOutOfRangeException");
}

TEST(Time, DateTimeAndTimeSpanValues) {
  const sys::DateTime d = sys::DateTime::Make(2023, 12, 31, 23, 30, 15, 250);
  EXPECT_EQ(d.get_Year(), 2023);
  EXPECT_EQ(d.get_Millisecond(), 250);
  EXPECT_EQ(d.get_DayOfWeek(), sys::DayOfWeek::Sunday);
  // 45 minutes after 23:30:15 on the last day of the year carries through hour, day, month and
  // year at once.
  const sys::DateTime next = d.AddMinutes(45);
  EXPECT_EQ(U8(next.ToString(S("yyyy-MM-dd HH:mm:ss.fff"))), "2024-01-01 00:15:15.250");
  EXPECT_EQ((next - d).get_TotalMinutes(), 45.0);
  EXPECT_EQ(U8(d.ToString()), "12/31/2023 23:30:15");
  // Two months after December 31 would be February 31, so the day is cut back to the last one that
  // month has, 29 in 2024.
  EXPECT_EQ(d.AddMonths(2).get_Day(), 29);  // February of a leap year
  EXPECT_EQ(d.get_Date().get_Hour(), 0);
  EXPECT_EQ(sys::DateTime::get_UtcNow().get_Kind(), sys::DateTimeKind::Utc);
  const sys::DateTime local = sys::DateTime::Make(2024, 6, 1, 12, 0, 0, 0, sys::DateTimeKind::Local);
  // Only the round trip is checked, because the UTC value in between depends on the machine's time
  // zone.
  EXPECT_EQ(local.ToUniversalTime().ToLocalTime(), local);

  const sys::TimeSpan t = sys::TimeSpan::Make(1, 2, 3, 4, 5);
  EXPECT_EQ(t.get_Days(), 1);
  EXPECT_EQ(t.get_Milliseconds(), 5);
  // The fraction has seven digits because a tick is 100 nanoseconds: 5 milliseconds are 50000
  // ticks, printed as 0050000.
  EXPECT_EQ(U8(t.ToString()), "1.02:03:04.0050000");
  EXPECT_EQ(U8(t.Negate().ToString()), "-1.02:03:04.0050000");
  // 1.2345 seconds is 1234.5 milliseconds, which rounds to 1235; at 10000 ticks per millisecond
  // that is 12350000.
  EXPECT_EQ(sys::TimeSpan::FromSeconds(1.2345).ticks, 12350000);  // whole milliseconds

  struct Case {
    const char* name;
    std::function<void()> call;
    const char* raised;
  } cases[] = {
      {"Feb 30", [] { sys::DateTime::Make(2023, 2, 30); }, "System.ArgumentOutOfRangeException"},
      {"hour 24", [] { sys::DateTime::Make(2023, 1, 1, 24, 0, 0); }, "System.ArgumentOutOfRangeException"},
      {"past max", [] { sys::DateTime::MaxValue().AddDays(1); }, "System.ArgumentOutOfRangeException"},
      {"before min", [] { sys::DateTime::MinValue().AddTicks(-1); }, "System.ArgumentOutOfRangeException"},
      {"span overflow", [] { sys::TimeSpan::FromDays(1e300); }, "System.OverflowException"},
      {"span NaN", [] { sys::TimeSpan::FromSeconds(std::nan("")); }, "System.ArgumentException"},
      {"bad format", [&] { d.ToString(S("Q")); }, "System.FormatException"},
  };
  // The bad format entry captures d by reference, so the table must be run while d is in scope.
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), c.raised) << c.name;
}

}  // namespace
