/*
 * Checks the number formatter and the parsers, mostly through tables that pair an input with the
 * text, status or rejection it must give. Format strings are widened to UTF-16 before the call and
 * results narrowed again, so the tables can stay in plain char literals. Composite formatting gets
 * its arguments through a callback that hands numbers to the same formatters.
 */
#include "Platform/Corlib/Format/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

using corlib::Widen;

namespace {

// ASCII passes through and U+00A4 becomes its two UTF-8 bytes. Any other unit turns into a
// question mark, so unexpected output fails the comparison visibly instead of being dropped.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out.push_back(char(c));
    else if (c == 0xA4) out += "\xC2\xA4";
    else out += "?";
  }
  return out;
}

struct Case {
  // The alternative held picks the formatter, so the literal's type matters: 0.1 goes to
  // FormatDouble, 0.1f to FormatSingle.
  std::variant<int64_t, double, float> value;
  // Width of the integer's own type, passed on only for int64_t values; double and float rows
  // leave it 0. It decides how -1 looks in hex: FF for 1 byte, FFFFFFFF for 4.
  int typeBytes;
  const char* format;
  const char* expected;  // nullptr: the format is rejected
};

std::string FormatCase(const Case& c, bool* ok) {
  std::u16string out;
  const std::u16string f = Widen(c.format);
  if (auto* i = std::get_if<int64_t>(&c.value)) *ok = corlib::FormatInteger(*i, c.typeBytes, f, out);
  else if (auto* d = std::get_if<double>(&c.value)) *ok = corlib::FormatDouble(*d, f, out);
  else *ok = corlib::FormatSingle(std::get<float>(c.value), f, out);
  return Narrow(out);
}

TEST(NumberFormat, StandardFormats) {
  // Under G, 0.1 + 0.2 is cut to 15 significant digits and gives 0.3, while R needs 17 to read
  // back as the same double. G turns to an exponent when the number has more integer digits than
  // the precision, as 12345 under G3 does, or when it is below 0.0001.
  const Case cases[] = {
      {1234.5678, 0, "N2", "1,234.57"},
      {-1234567.891, 0, "N", "-1,234,567.89"},
      {int64_t(1234567), 4, "N0", "1,234,567"},
      {int64_t(42), 4, "D5", "00042"},
      {int64_t(-42), 4, "D5", "-00042"},
      {int64_t(42), 4, "D", "42"},
      {int64_t(255), 4, "X", "FF"},
      {int64_t(255), 4, "x4", "00ff"},
      {int64_t(-1), 4, "X", "FFFFFFFF"},
      {int64_t(-1), 1, "X2", "FF"},
      {int64_t(-1), 8, "X", "FFFFFFFFFFFFFFFF"},
      {1234.5678, 0, "F2", "1234.57"},
      {2.5, 0, "F0", "3"},       // halves round away from zero
      {-2.5, 0, "F0", "-3"},
      {-0.001, 0, "F2", "0.00"},  // rounds to zero: no sign
      {0.125, 0, "P1", "12.5 %"},
      {0.5, 0, "P", "50.00 %"},
      {1234.5, 0, "C", "\xC2\xA4" "1,234.50"},
      {-1234.5, 0, "C", "(\xC2\xA4" "1,234.50)"},
      {12345.6789, 0, "E2", "1.23E+004"},
      {12345.6789, 0, "e", "1.234568e+004"},
      {0.0, 0, "E1", "0.0E+000"},
      {0.1 + 0.2, 0, "G", "0.3"},
      {0.1 + 0.2, 0, "R", "0.30000000000000004"},
      {0.1 + 0.2, 0, "", "0.3"},
      {1e20, 0, "G", "1E+20"},
      {0.0001, 0, "G", "0.0001"},
      {0.00001, 0, "G", "1E-05"},
      {123456789012345680.0, 0, "G", "1.23456789012346E+17"},
      {123.456, 0, "G4", "123.5"},
      {123456.0, 0, "g2", "1.2e+05"},
      {int64_t(12345), 4, "G3", "1.23E+04"},
      {int64_t(-7), 4, "G", "-7"},
      {0.1f, 0, "", "0.1"},
      {3.14159274f, 0, "", "3.141593"},
      {16777216.0f, 0, "", "1.677722E+07"},
      {0.1f, 0, "R", "0.1"},
      {std::nan(""), 0, "N2", "NaN"},
      {-std::numeric_limits<double>::infinity(), 0, "F", "-Infinity"},
      {int64_t(5), 4, "R", nullptr},
      {1.5, 0, "D2", nullptr},
      {1.5, 0, "X", nullptr},
      {int64_t(5), 4, "K", nullptr},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const std::string got = FormatCase(c, &ok);
    // Tested before the comparison below, since a std::string must not be compared with a null
    // char pointer.
    if (!c.expected) {
      EXPECT_FALSE(ok) << c.format << " gave " << got;
    } else {
      EXPECT_TRUE(ok) << c.format;
      EXPECT_EQ(got, c.expected) << c.format;
    }
  }
}

TEST(NumberFormat, CustomFormats) {
  // A % multiplies by 100 before rounding: 0.456 becomes 45.6, then 46. Commas at the end of the
  // digits divide by 1000 each: 1234567890 under #,, is 1234.56789, then 1235. A second section
  // serves negative values and supplies its own sign, so -5 gives (5); a third serves zero.
  const Case cases[] = {
      {1234.5, 0, "#,##0.00", "1,234.50"},
      {int64_t(0), 4, "#", ""},
      {int64_t(5), 4, "00", "05"},
      {int64_t(1234567), 4, "#,#", "1,234,567"},
      {0.456, 0, "0%", "46%"},
      {int64_t(1234567890), 4, "#,,", "1235"},
      {int64_t(-5), 4, "0;(0)", "(5)"},
      {int64_t(0), 4, "0;-0;zero", "zero"},
      {int64_t(-5), 4, "0.0", "-5.0"},
      {1.5, 0, "#.##", "1.5"},
      {int64_t(3), 4, "#.##", "3"},
      {int64_t(5551234567), 8, "(###) ###-####", "(555) 123-4567"},
      {12.3, 0, "000.000", "012.300"},
      {int64_t(5), 4, "0 'pts'", "5 pts"},
      {int64_t(12), 4, "\\#0", "#12"},
      {0.75, 0, "0.#", "0.8"},
      {int64_t(123), 4, "0000", "0123"},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(FormatCase(c, &ok), c.expected) << c.format;
    EXPECT_TRUE(ok) << c.format;
  }
}

// Arguments for composite formatting: integers or texts.
bool Argument(const std::vector<std::variant<int64_t, double, std::u16string>>& args, size_t index,
              std::u16string_view format, std::u16string& out) {
  // The index is not checked here; FormatComposite receives the argument count and has to refuse
  // {3} with three arguments before calling.
  const auto& a = args[index];
  if (auto* i = std::get_if<int64_t>(&a)) return corlib::FormatInteger(*i, 4, format, out);
  if (auto* d = std::get_if<double>(&a)) return corlib::FormatDouble(*d, format, out);
  out += std::get<std::u16string>(a);
  return true;
}

TEST(NumberFormat, Composite) {
  // A positive width pads on the left and a negative one on the right: {0,5} gives three spaces
  // and 42. Doubled braces stand for one, so in {0:0}}} the first } closes the item and the other
  // two print a single }.
  const std::vector<std::variant<int64_t, double, std::u16string>> args = {int64_t(42), 1234.5, u"b"};
  struct C {
    const char* format;
    const char* expected;  // nullptr: FormatException
  } cases[] = {
      {"{1:N2}", "1,234.50"},
      {"{0:D5}", "00042"},
      {"a{2}c", "abc"},
      {"{0,5}|{0,-5}|", "   42|42   |"},
      {"{0, 4 :D3}", " 042"},
      {"{{{0}}}", "{42}"},
      {"}}", "}"},
      {"{0:0}}}", "42}"},
      {"", ""},
      {"{3}", nullptr},
      {"{", nullptr},
      {"}", nullptr},
      {"{0", nullptr},
      {"{a}", nullptr},
      {"{0:N2", nullptr},
      {"{0,}", nullptr},
      {"{ 0}", nullptr},
      {"{0:Q}", nullptr},
  };
  for (const C& c : cases) {
    std::u16string out;
    const bool ok = corlib::FormatComposite(
        Widen(c.format), args.size(),
        [&](size_t i, std::u16string_view f, std::u16string& o) { return Argument(args, i, f, o); }, out);
    if (!c.expected) {
      EXPECT_FALSE(ok) << c.format;
    } else {
      ASSERT_TRUE(ok) << c.format;
      EXPECT_EQ(Narrow(out), c.expected) << c.format;
    }
  }
}

TEST(NumberFormat, ParseIntegers) {
  using corlib::ParseStatus;
  struct C {
    const char* text;
    ParseStatus status;
    int64_t value;
  } cases[] = {
      {"  42 ", ParseStatus::Ok, 42},
      {"-2147483648", ParseStatus::Ok, INT32_MIN},
      {"+7", ParseStatus::Ok, 7},
      {"2147483648", ParseStatus::Overflow, 0},
      {"-2147483649", ParseStatus::Overflow, 0},
      {"99999999999999999999999", ParseStatus::Overflow, 0},
      {"4x", ParseStatus::Format, 0},
      {"", ParseStatus::Format, 0},
      {"  ", ParseStatus::Format, 0},
      {"+-1", ParseStatus::Format, 0},
      {"1 2", ParseStatus::Format, 0},
      {"1.0", ParseStatus::Format, 0},
  };
  for (const C& c : cases) {
    int64_t v = -999;
    // The caller's bounds decide overflow: 2147483648 is one above INT32_MAX and must report
    // Overflow, not Format, because its syntax is valid.
    EXPECT_EQ(corlib::ParseInteger(Widen(c.text), INT32_MIN, INT32_MAX, &v), c.status) << c.text;
    if (c.status == ParseStatus::Ok) { EXPECT_EQ(v, c.value) << c.text; }
  }
  uint64_t u = 0;
  EXPECT_EQ(corlib::ParseUnsigned(u"255", 255, &u), ParseStatus::Ok);
  EXPECT_EQ(u, 255u);
  EXPECT_EQ(corlib::ParseUnsigned(u"256", 255, &u), ParseStatus::Overflow);
  // A minus sign is valid syntax even for unsigned targets: -1 is out of range, while -0 is simply
  // zero.
  EXPECT_EQ(corlib::ParseUnsigned(u"-1", 255, &u), ParseStatus::Overflow);
  EXPECT_EQ(corlib::ParseUnsigned(u"-0", 255, &u), ParseStatus::Ok);
}

TEST(NumberFormat, ParseDoubles) {
  using corlib::ParseStatus;
  // Too small a number becomes 0 with Ok, but too large a one is Overflow. A group comma needs a
  // digit before it, so ,5 is refused.
  struct C {
    const char* text;
    ParseStatus status;
    double value;
  } cases[] = {
      {"1,234.5", ParseStatus::Ok, 1234.5}, {" -0.25 ", ParseStatus::Ok, -0.25},
      {".5", ParseStatus::Ok, 0.5},         {"5.", ParseStatus::Ok, 5.0},
      {"1e3", ParseStatus::Ok, 1000.0},     {"2.5E-1", ParseStatus::Ok, 0.25},
      {"1e-400", ParseStatus::Ok, 0.0},     {"1e400", ParseStatus::Overflow, 0},
      {"abc", ParseStatus::Format, 0},      {"1e", ParseStatus::Format, 0},
      {"1.2.3", ParseStatus::Format, 0},    {",5", ParseStatus::Format, 0},
      {"Infinity", ParseStatus::Ok, std::numeric_limits<double>::infinity()},
  };
  for (const C& c : cases) {
    double v = -999;
    EXPECT_EQ(corlib::ParseDouble(Widen(c.text), &v), c.status) << c.text;
    if (c.status == ParseStatus::Ok) { EXPECT_EQ(v, c.value) << c.text; }
  }
  // NaN stays out of the table because it never equals itself, so EXPECT_EQ would fail on a right
  // answer.
  double v = 0;
  ASSERT_EQ(corlib::ParseDouble(u"NaN", &v), ParseStatus::Ok);
  EXPECT_TRUE(std::isnan(v));
}

}  // namespace
