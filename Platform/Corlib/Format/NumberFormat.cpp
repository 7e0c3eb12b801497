/*
 * Converts numbers to and from UTF-16 text without consulting a culture. Formatting turns the
 * value into a decimal digit string with a scale, rounds that string, and lays it out, so integers
 * and floating values share the same layout code. ParseStandard decides the route: a letter with
 * up to two digits goes to the standard layouts, other text to FormatCustom. Composite formatting
 * only parses the braces and leaves each argument to a callback. The parsers write their result
 * only when they return Ok, while the formatters append to the output and may leave partial text
 * there when they fail.
 */
#include "Platform/Corlib/Format/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace corlib {
namespace {

// A decimal number: value = 0.d1 d2 d3 ... x 10^scale. `digits` holds no
// trailing zeros; an empty string is zero.
struct Decimal {
  // May be set on a zero, from -0.0 or after rounding, so writers test IsZero before printing a
  // minus sign.
  bool negative = false;
  std::string digits;
  int scale = 0;
  bool isInteger = false;
};

// Restores the digit string's normal form without changing the value. Dropping a leading zero
// moves the point, so "0012" with scale 2 (0.12) becomes "12" with scale 0. Zero gets scale 0,
// which the layout code relies on.
void Trim(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.scale -= int(lead);
  if (d.digits.empty()) d.scale = 0;
}

// The scale is taken before trimming: 1200 starts as "1200" with scale 4 and ends as "12" with
// scale 4.
Decimal FromUnsigned(uint64_t v, bool negative) {
  Decimal d;
  d.negative = negative;
  d.isInteger = true;
  d.digits = std::to_string(v);
  d.scale = int(d.digits.size());
  Trim(d);
  return d;
}

Decimal FromDouble(double v, int precision) {
  Decimal d;
  d.negative = std::signbit(v);
  if (v == 0) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
  // "d.ddde[+-]xx"
  const char* e = std::strchr(buf, 'e');
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') d.digits.push_back(*p);
  // printf puts one digit before the point while Decimal puts none, hence the extra 1.
  d.scale = std::atoi(e + 1) + 1;
  Trim(d);
  return d;
}

// Keeps `pos` digits, rounding half away from zero.
void Round(Decimal& d, int pos) {
  // The first digit lies at least one place below the last kept position, so the value is under a
  // tenth of the rounding unit and becomes zero.
  if (pos < 0) {
    d.digits.clear();
    d.scale = 0;
    return;
  }
  if (size_t(pos) >= d.digits.size()) return;
  const bool up = d.digits[pos] >= '5';
  d.digits.resize(pos);
  // The carry runs left over nines, which become zeros and are cut off: 1296 kept to three digits
  // gives "129", then "13". If only nines were kept, or no digits at all, the result is a single 1
  // one place higher: 9.96 kept to two digits becomes "1" with scale 2, which is 10, and 0.5 kept
  // to none becomes 1.
  if (up) {
    int i = pos - 1;
    while (i >= 0 && d.digits[i] == '9') --i;
    if (i < 0) {
      d.digits = "1";
      ++d.scale;
    } else {
      ++d.digits[i];
      d.digits.resize(i + 1);
    }
  }
  Trim(d);
}

bool IsZero(const Decimal& d) { return d.digits.empty(); }

char DigitAt(const Decimal& d, int i) {  // i-th digit of the mantissa, zeros past the end
  return (i >= 0 && size_t(i) < d.digits.size()) ? d.digits[i] : '0';
}

// Integer part with optional grouping, then '.' and exactly `decimals` digits.
void AppendFixed(const Decimal& d, int decimals, bool group, std::u16string& out) {
  std::string ip;
  for (int i = 0; i < d.scale; ++i) ip.push_back(DigitAt(d, i));
  if (ip.empty()) ip = "0";
  for (size_t i = 0; i < ip.size(); ++i) {
    out.push_back(char16_t(ip[i]));
    const size_t left = ip.size() - 1 - i;
    // The comma depends on how many digits are still to come, so 1234567 gets one after the 1 (six
    // left) and after the 4 (three left).
    if (group && left > 0 && left % 3 == 0) out.push_back(u',');
  }
  if (decimals > 0) {
    out.push_back(u'.');
    for (int i = 0; i < decimals; ++i) out.push_back(char16_t(DigitAt(d, d.scale + i)));
  }
}

// `minDigits` pads but never cuts: 5 becomes "05" with a minimum of two, and 120 stays "120".
void AppendExponent(int exponent, char16_t letter, bool alwaysSign, int minDigits, std::u16string& out) {
  out.push_back(letter);
  if (exponent < 0) {
    out.push_back(u'-');
    exponent = -exponent;
  } else if (alwaysSign) {
    out.push_back(u'+');
  }
  std::string e = std::to_string(exponent);
  while (int(e.size()) < minDigits) e.insert(e.begin(), '0');
  for (char c : e) out.push_back(char16_t(c));
}

// 'G' layout of an already rounded number.
void AppendGeneral(const Decimal& d, int precision, char16_t expLetter, std::u16string& out) {
  if (d.negative && !IsZero(d)) out.push_back(u'-');
  if (IsZero(d)) {
    out.push_back(u'0');
    return;
  }
  const int exponent = d.scale - 1;
  // Plain notation covers exponents from -4 up to precision - 1. 0.0001 has exponent -4 and prints
  // in full, while 0.00001 prints as 1E-05; at precision 15, 1E+15 is the first power of ten to
  // need an exponent.
  if (exponent > -5 && exponent < precision) {
    const int decimals = std::max(0, int(d.digits.size()) - d.scale);
    AppendFixed(d, decimals, false, out);
    return;
  }
  out.push_back(char16_t(d.digits[0]));
  if (d.digits.size() > 1) {
    out.push_back(u'.');
    for (size_t i = 1; i < d.digits.size(); ++i) out.push_back(char16_t(d.digits[i]));
  }
  AppendExponent(exponent, expLetter, true, 2, out);
}

struct Standard {
  char16_t letter = 0;
  // Stays -1 when the format gives no digits, which differs from an explicit 0: "F" means two
  // decimals, "F0" none.
  int precision = -1;
};

// False means the text is to be read as a custom format, not that it is wrong. A letter no layout
// knows still succeeds here and is refused later by FormatDecimal. The letter keeps its case
// because x, e and g affect the case of the output.
bool ParseStandard(std::u16string_view f, Standard* s) {
  if (f.empty()) {
    s->letter = u'G';
    return true;
  }
  const char16_t c = f[0];
  if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  if (f.size() > 3) return false;
  int p = -1;
  for (size_t i = 1; i < f.size(); ++i) {
    if (f[i] < u'0' || f[i] > u'9') return false;
    p = (p < 0 ? 0 : p * 10) + (f[i] - u'0');
  }
  s->letter = c;
  s->precision = p;
  return true;
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// ---- Custom formats -------------------------------------------------------

std::u16string_view PickSection(std::u16string_view f, const Decimal& d, bool* ownSign) {
  std::u16string_view sections[3];
  int count = 0;
  size_t start = 0;
  char16_t quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'\\') {
      ++i;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u';' && count < 2) {
      sections[count++] = f.substr(start, i - start);
      start = i + 1;
    }
  }
  sections[count++] = f.substr(start);
  *ownSign = false;
  if (IsZero(d) && count == 3 && !sections[2].empty()) return sections[2];
  if (d.negative && !IsZero(d) && count >= 2 && !sections[1].empty()) {
    *ownSign = true;
    return sections[1];
  }
  return sections[0];
}

// Works in two passes over the chosen section. The first counts placeholders and finds the
// scaling, which must be known before the number can be rounded; the second prints literals and
// puts digits in the placeholders. Both passes must skip quotes and escapes alike, or the counts
// would not match the placeholders printed.
bool FormatCustom(Decimal d, std::u16string_view format, std::u16string& out) {
  bool ownSign = false;
  const std::u16string_view f = PickSection(format, d, &ownSign);

  // Survey the placeholders.
  int intPlaceholders = 0, firstIntZero = -1, fracPlaceholders = 0, lastFracZero = -1;
  bool seenPoint = false, group = false;
  int scaleShift = 0;
  int pendingCommas = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      while (++i < f.size() && f[i] != c) {}
      continue;
    }
    if (c == u'0' || c == u'#') {
      // A comma between integer placeholders turns on grouping. One that no further integer
      // placeholder follows stays pending and divides by 1000 instead, so "0,," shows 1234567 as
      // 1.
      if (pendingCommas && !seenPoint && intPlaceholders > 0) group = true;
      pendingCommas = 0;
      if (seenPoint) {
        if (c == u'0') lastFracZero = fracPlaceholders;
        ++fracPlaceholders;
      } else {
        if (c == u'0' && firstIntZero < 0) firstIntZero = intPlaceholders;
        ++intPlaceholders;
      }
    } else if (c == u',') {
      if (!seenPoint) ++pendingCommas;
    } else if (c == u'.') {
      if (!seenPoint) {
        scaleShift -= 3 * pendingCommas;  // commas right before the point divide by 1000
        pendingCommas = 0;
        seenPoint = true;
      }
    } else {
      // The percent sign scales by 100 here and is printed as an ordinary character in the second
      // pass, so 0.25 with "0%" gives 25%.
      if (c == u'%') scaleShift += 2;
      if (c == u'\u2030') scaleShift += 3;
      if (!seenPoint && pendingCommas && intPlaceholders > 0) {
        scaleShift -= 3 * pendingCommas;
        pendingCommas = 0;
      }
    }
  }
  if (!seenPoint) scaleShift -= 3 * pendingCommas;

  // A zero must keep scale 0, or the loop below would turn the shift into extra zeros in the
  // integer part.
  if (!IsZero(d)) d.scale += scaleShift;
  Round(d, d.scale + fracPlaceholders);

  // Every integer placeholder from the first 0 onward demands a digit, even a #: "0##" prints 5 as
  // 005. With no 0 the integer part may be empty, so "#.##" prints 0.5 as .5.
  const int minInt = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;
  std::string ip;
  for (int i = 0; i < d.scale; ++i) ip.push_back(DigitAt(d, i));
  while (int(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  std::string fp;
  for (int i = 0; i < fracPlaceholders; ++i) fp.push_back(DigitAt(d, d.scale + i));
  // Zeros are kept up to the last 0 placeholder and dropped after it: "0.0#" prints 1.5 as 1.5 and
  // 2 as 2.0.
  const int minFrac = lastFracZero + 1;
  while (int(fp.size()) > minFrac && fp.back() == '0') fp.pop_back();

  if (d.negative && !IsZero(d) && !ownSign) out.push_back(u'-');

  const int L = int(ip.size());
  auto emitInt = [&](int i) {
    out.push_back(char16_t(ip[i]));
    const int left = L - 1 - i;
    if (group && left > 0 && left % 3 == 0) out.push_back(u',');
  };
  int intSeen = 0, fracSeen = 0;
  bool inFraction = false;
  for (size_t i = 0; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (c == u'\\') {
      if (i + 1 < f.size()) out.push_back(f[++i]);
      continue;
    }
    if (c == u'\'' || c == u'"') {
      while (++i < f.size() && f[i] != c) out.push_back(f[i]);
      continue;
    }
    if (c == u'0' || c == u'#') {
      if (!inFraction) {
        const int fromRight = intPlaceholders - 1 - intSeen;  // placeholder position from the point
        // Digits that outnumber the placeholders all come out at the first one. For 1234 with
        // "0-0", the first placeholder prints 1, 2 and then its own 3, and the second prints 4,
        // giving 123-4.
        if (intSeen == 0)
          for (int k = 0; k < L - intPlaceholders; ++k) emitInt(k);
        // When the number is shorter than the pattern, the leftmost placeholders have no digit and
        // print nothing.
        if (fromRight < L) emitInt(L - 1 - fromRight);
        ++intSeen;
      } else {
        if (fracSeen < int(fp.size())) out.push_back(char16_t(fp[fracSeen]));
        ++fracSeen;
      }
    } else if (c == u'.') {
      if (!inFraction) {
        // Without integer placeholders the integer digits go right before the point, so ".00"
        // prints 12.5 as 12.50.
        if (intPlaceholders == 0)
          for (int k = 0; k < L; ++k) emitInt(k);
        intSeen = intPlaceholders;
        inFraction = true;
        // The point is dropped when no fraction digits survive: "0.##" prints 5, not "5." with a
        // bare point.
        if (!fp.empty()) out.push_back(u'.');
      } else {
        out.push_back(c);
      }
    } else if (c == u',') {
      // grouping or scaling, never printed
    } else {
      out.push_back(c);
    }
  }
  if (!inFraction && intPlaceholders == 0)
    for (int k = 0; k < L; ++k) emitInt(k);
  return true;
}

// ---- Standard formats -----------------------------------------------------

bool FormatDecimal(Decimal d, const Standard& s, int defaultPrecision, std::u16string& out) {
  const char16_t letter = Upper(s.letter);
  const int p = s.precision;
  switch (letter) {
    case u'C': {
      Round(d, d.scale + (p < 0 ? 2 : p));
      const bool neg = d.negative && !IsZero(d);
      if (neg) out.push_back(u'(');
      out.push_back(u'\u00A4');
      AppendFixed(d, p < 0 ? 2 : p, true, out);
      if (neg) out.push_back(u')');
      return true;
    }
    case u'F':
    case u'N': {
      const int decimals = p < 0 ? 2 : p;
      Round(d, d.scale + decimals);
      if (d.negative && !IsZero(d)) out.push_back(u'-');
      AppendFixed(d, decimals, letter == u'N', out);
      return true;
    }
    case u'P': {
      const int decimals = p < 0 ? 2 : p;
      // Two more places before the point multiply by 100, so 0.1234 prints as 12.34 %. Zero is
      // left alone to keep its scale at 0.
      if (!IsZero(d)) d.scale += 2;
      Round(d, d.scale + decimals);
      if (d.negative && !IsZero(d)) out.push_back(u'-');
      AppendFixed(d, decimals, true, out);
      out += u" %";
      return true;
    }
    case u'E': {
      const int decimals = p < 0 ? 6 : p;
      // One digit stands before the point, so E2 keeps three significant digits: 1234.5 becomes
      // 1.23E+003.
      Round(d, decimals + 1);
      if (d.negative && !IsZero(d)) out.push_back(u'-');
      out.push_back(char16_t(DigitAt(d, 0)));
      if (decimals > 0) {
        out.push_back(u'.');
        for (int i = 1; i <= decimals; ++i) out.push_back(char16_t(DigitAt(d, i)));
      }
      AppendExponent(IsZero(d) ? 0 : d.scale - 1, s.letter == u'e' ? u'e' : u'E', true, 3, out);
      return true;
    }
    case u'G': {
      const int precision = p <= 0 ? defaultPrecision : p;
      // An integer without an explicit precision prints all its digits and never switches to an
      // exponent. G0 counts as no precision.
      if (d.isInteger && p <= 0) {
        if (d.negative && !IsZero(d)) out.push_back(u'-');
        AppendFixed(d, 0, false, out);
        return true;
      }
      Round(d, precision);
      AppendGeneral(d, precision, s.letter == u'g' ? u'e' : u'E', out);
      return true;
    }
    default:
      return false;
  }
}

// Takes the number in two forms: D and the decimal layouts use the magnitude and sign, X uses the
// raw bits.
bool FormatIntegerStandard(uint64_t magnitude, bool negative, uint64_t bits, int typeBytes,
                           const Standard& s, std::u16string& out) {
  const char16_t letter = Upper(s.letter);
  if (letter == u'D') {
    // The precision counts digits only, so -42 with D5 gives -00042.
    std::string digits = std::to_string(magnitude);
    while (int(digits.size()) < s.precision) digits.insert(digits.begin(), '0');
    if (negative) out.push_back(u'-');
    for (char c : digits) out.push_back(char16_t(c));
    return true;
  }
  if (letter == u'X') {
    // Cuts the sign-extended bits to the type's width, so -1 as one byte prints FF. Eight bytes
    // need their own case because shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = typeBytes >= 8 ? ~uint64_t(0) : ((uint64_t(1) << (typeBytes * 8)) - 1);
    const char* digitsSet = s.letter == u'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    uint64_t v = bits & mask;
    std::string digits;
    // Runs at least once so that zero still prints a digit.
    do {
      digits.insert(digits.begin(), digitsSet[v & 15]);
      v >>= 4;
    } while (v);
    while (int(digits.size()) < s.precision) digits.insert(digits.begin(), '0');
    for (char c : digits) out.push_back(char16_t(c));
    return true;
  }
  if (letter == u'R') return false;
  Decimal d = FromUnsigned(magnitude, negative);
  // Default 'G' precision of an integer is its type's digit count.
  const int def = typeBytes == 1 ? 3 : typeBytes == 2 ? 5 : typeBytes == 4 ? 10 : 19;
  return FormatDecimal(d, s, def, out);
}

bool FormatFloating(double value, int shortDigits, int longDigits, bool roundTrips(double, int),
                    std::u16string_view format, std::u16string& out) {
  // NaN and the infinities return before the format is looked at, so any format text is accepted
  // for them.
  if (std::isnan(value)) {
    out += u"NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? u"-Infinity" : u"Infinity";
    return true;
  }
  Standard s;
  if (!ParseStandard(format, &s)) return FormatCustom(FromDouble(value, shortDigits), format, out);
  const char16_t letter = Upper(s.letter);
  if (letter == u'D' || letter == u'X') return false;
  if (letter == u'R') {
    // R uses the short form if it reads back as the same value and the long form otherwise. For
    // doubles, 0.1 + 0.2 gives 0.3 at 15 digits, which is a different value, so it prints
    // 0.30000000000000004. A precision after R is ignored.
    const int digits = roundTrips(value, shortDigits) ? shortDigits : longDigits;
    Decimal d = FromDouble(value, digits);
    AppendGeneral(d, digits, u'E', out);
    return true;
  }
  // 'G' with a precision beyond the short form reads more digits of the binary value.
  int digits = shortDigits;
  if (letter == u'G' && s.precision > shortDigits) digits = std::min(s.precision, longDigits);
  // E shows one digit more than its precision, so E16 needs 17 digits. Beyond `longDigits` the
  // layout fills up with zeros.
  if (letter == u'E' && s.precision + 1 > shortDigits) digits = std::min(s.precision + 1, longDigits);
  return FormatDecimal(FromDouble(value, digits), s, shortDigits, out);
}

bool DoubleRoundTrips(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  return std::strtod(buf, nullptr) == v;
}

// Reads back as float and compares as float. At seven digits 0.1f prints as 1.000000e-01, which
// matches as a float but not as the widened double.
bool SingleRoundTrips(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  return std::strtof(buf, nullptr) == float(v);
}

bool IsWhite(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

std::u16string_view TrimWhite(std::u16string_view t) {
  while (!t.empty() && IsWhite(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsWhite(t.back())) t.remove_suffix(1);
  return t;
}

// Power of ten of the leading significant digit of validated number text, plus one.
int DecimalMagnitude(const std::string& a) {
  const size_t e = a.find('e');
  const int exponent = e == std::string::npos ? 0 : std::atoi(a.c_str() + e + 1);
  const std::string m = a.substr(0, e);
  const size_t point = m.find('.') == std::string::npos ? m.size() : m.find('.');
  const size_t first = m.find_first_of("123456789");
  if (first == std::string::npos) return -1000000;
  const int mag = first < point ? int(point - first) : -int(first - point - 1);
  return mag + exponent;
}

}  // namespace

std::u16string Widen(std::string_view ascii) {
  std::u16string s;
  s.reserve(ascii.size());
  // Going through uint8_t keeps bytes above 0x7F from being sign-extended where char is signed.
  for (char c : ascii) s.push_back(char16_t(uint8_t(c)));
  return s;
}

bool FormatInteger(int64_t value, int typeBytes, std::u16string_view format, std::u16string& out) {
  const bool negative = value < 0;
  // Negates in unsigned arithmetic because the smallest int64_t has no positive counterpart and
  // negating it directly would overflow.
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  Standard s;
  if (!ParseStandard(format, &s)) return FormatCustom(FromUnsigned(magnitude, negative), format, out);
  return FormatIntegerStandard(magnitude, negative, uint64_t(value), typeBytes, s, out);
}

bool FormatUnsigned(uint64_t value, int typeBytes, std::u16string_view format, std::u16string& out) {
  Standard s;
  if (!ParseStandard(format, &s)) return FormatCustom(FromUnsigned(value, false), format, out);
  return FormatIntegerStandard(value, false, value, typeBytes, s, out);
}

bool FormatDouble(double value, std::u16string_view format, std::u16string& out) {
  return FormatFloating(value, 15, 17, DoubleRoundTrips, format, out);
}

bool FormatSingle(float value, std::u16string_view format, std::u16string& out) {
  // The float widens to double exactly; reading just 7 digits hides the widening, so 0.1f prints
  // as 0.1.
  return FormatFloating(value, 7, 9, SingleRoundTrips, format, out);
}

// A single pass in which `i` always points at the next unread character. Doubled braces stand for
// themselves, and a lone closing brace, a bad index or a refusal by the callback ends the call
// with false, leaving the text already appended in `out`.
bool FormatComposite(std::u16string_view f, size_t argumentCount, const FormatArgument& argument,
                     std::u16string& out) {
  constexpr int kLimit = 1000000;
  size_t i = 0;
  const size_t n = f.size();
  std::u16string spec, item;
  while (i < n) {
    const char16_t c = f[i++];
    if (c == u'}') {
      if (i < n && f[i] == u'}') {
        out.push_back(u'}');
        ++i;
        continue;
      }
      return false;
    }
    if (c != u'{') {
      out.push_back(c);
      continue;
    }
    if (i < n && f[i] == u'{') {
      out.push_back(u'{');
      ++i;
      continue;
    }
    // Index.
    if (i >= n || f[i] < u'0' || f[i] > u'9') return false;
    int index = 0;
    while (i < n && f[i] >= u'0' && f[i] <= u'9') {
      index = index * 10 + (f[i++] - u'0');
      // Checking after each digit keeps the value small enough that the next multiplication cannot
      // overflow an int.
      if (index >= kLimit) return false;
    }
    if (size_t(index) >= argumentCount) return false;
    while (i < n && f[i] == u' ') ++i;
    // Alignment.
    int width = 0;
    bool leftAlign = false;
    if (i < n && f[i] == u',') {
      ++i;
      while (i < n && f[i] == u' ') ++i;
      if (i < n && f[i] == u'-') {
        leftAlign = true;
        ++i;
      }
      if (i >= n || f[i] < u'0' || f[i] > u'9') return false;
      while (i < n && f[i] >= u'0' && f[i] <= u'9') {
        width = width * 10 + (f[i++] - u'0');
        if (width >= kLimit) return false;
      }
      while (i < n && f[i] == u' ') ++i;
    }
    // Format text, with doubled braces standing for themselves.
    spec.clear();
    if (i < n && f[i] == u':') {
      ++i;
      for (;;) {
        if (i >= n) return false;
        const char16_t ch = f[i++];
        if (ch == u'{') {
          if (i < n && f[i] == u'{') {
            spec.push_back(u'{');
            ++i;
            continue;
          }
          return false;
        }
        // A doubled brace is taken as a literal first, so "{0:N}}" reads both braces as format
        // text and then fails because no closing brace is left.
        if (ch == u'}') {
          if (i < n && f[i] == u'}') {
            spec.push_back(u'}');
            ++i;
            continue;
          }
          // Steps back so the check after the format text sees the closing brace, as it does for
          // items without one.
          --i;
          break;
        }
        spec.push_back(ch);
      }
    }
    if (i >= n || f[i] != u'}') return false;
    ++i;
    item.clear();
    if (!argument(size_t(index), spec, item)) return false;
    // The width is a minimum: with width 5, "42" gets three spaces, while a longer item is printed
    // whole.
    const size_t pad = item.size() < size_t(width) ? size_t(width) - item.size() : 0;
    if (!leftAlign) out.append(pad, u' ');
    out += item;
    if (leftAlign) out.append(pad, u' ');
  }
  return true;
}

ParseStatus ParseUnsigned(std::u16string_view text, uint64_t maximum, uint64_t* out) {
  std::u16string_view t = TrimWhite(text);
  if (!t.empty() && t[0] == u'+') t.remove_prefix(1);
  bool negative = false;
  if (!t.empty() && t[0] == u'-') {
    negative = true;
    t.remove_prefix(1);
  }
  if (t.empty()) return ParseStatus::Format;
  uint64_t v = 0;
  bool overflow = false;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9') return ParseStatus::Format;
    const uint64_t digit = c - u'0';
    // Tests before multiplying, since unsigned arithmetic would wrap silently. The loop goes on
    // after an overflow so that a bad character further on still reports Format.
    if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
    else v = v * 10 + digit;
  }
  // A minus sign is tolerated only on zero: "-0" gives 0, "-1" is an Overflow.
  if (overflow || v > maximum || (negative && v != 0)) return ParseStatus::Overflow;
  *out = v;
  return ParseStatus::Ok;
}

ParseStatus ParseInteger(std::u16string_view text, int64_t minimum, int64_t maximum, int64_t* out) {
  std::u16string_view t = TrimWhite(text);
  bool negative = false;
  if (!t.empty() && (t[0] == u'-' || t[0] == u'+')) {
    negative = t[0] == u'-';
    t.remove_prefix(1);
  }
  // ParseUnsigned accepts a sign of its own, so a second one such as in "+-5" must be refused
  // here.
  if (t.empty() || t[0] == u'+' || t[0] == u'-') return ParseStatus::Format;
  uint64_t magnitude;
  const ParseStatus st = ParseUnsigned(t, std::numeric_limits<uint64_t>::max(), &magnitude);
  if (st != ParseStatus::Ok) return st;
  if (negative) {
    if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return ParseStatus::Overflow;
    // The magnitude 2^63 fits no int64_t, so it maps straight to the minimum instead of being
    // negated.
    const int64_t v = magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1
                          ? std::numeric_limits<int64_t>::min()
                          : -int64_t(magnitude);
    if (v < minimum) return ParseStatus::Overflow;
    *out = v;
  } else {
    if (magnitude > uint64_t(maximum)) return ParseStatus::Overflow;
    *out = int64_t(magnitude);
  }
  return ParseStatus::Ok;
}

ParseStatus ParseDouble(std::u16string_view text, double* out) {
  const std::u16string_view t = TrimWhite(text);
  if (t == u"NaN") {
    *out = std::numeric_limits<double>::quiet_NaN();
    return ParseStatus::Ok;
  }
  if (t == u"Infinity" || t == u"+Infinity") {
    *out = std::numeric_limits<double>::infinity();
    return ParseStatus::Ok;
  }
  if (t == u"-Infinity") {
    *out = -std::numeric_limits<double>::infinity();
    return ParseStatus::Ok;
  }
  // Validate the shape, dropping group separators, then let from_chars convert.
  std::string a;
  size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    if (t[i] == u'-') a.push_back('-');
    // A leading plus is skipped but not copied, because from_chars does not accept one.
    ++i;
  }
  int mantissaDigits = 0;
  bool point = false;
  // Commas are dropped after the first digit and before the point, without checking their spacing:
  // "1,234.5" and "12,34.5" both become "1234.5".
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c >= u'0' && c <= u'9') {
      a.push_back(char(c));
      ++mantissaDigits;
    } else if (c == u',' && !point && mantissaDigits > 0) {
    } else if (c == u'.' && !point) {
      point = true;
      a.push_back('.');
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return ParseStatus::Format;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    a.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) a.push_back(char(t[i++]));
    int expDigits = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++expDigits) a.push_back(char(t[i]));
    if (expDigits == 0) return ParseStatus::Format;
  }
  if (i != t.size()) return ParseStatus::Format;
  double v = 0;
  const auto r = std::from_chars(a.data(), a.data() + a.size(), v);
  // from_chars reports both directions with the same error. The cases lie far apart, near 1e-324
  // and 1e308, so the sign of the magnitude settles it: "1e-400" gives -399 and reads as zero,
  // keeping its minus sign if it has one.
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; only overflow is an error.
    if (DecimalMagnitude(a) <= 0) {
      *out = a[0] == '-' ? -0.0 : 0.0;
      return ParseStatus::Ok;
    }
    return ParseStatus::Overflow;
  }
  if (r.ec != std::errc() || r.ptr != a.data() + a.size()) return ParseStatus::Format;
  *out = v;
  return ParseStatus::Ok;
}

}  // namespace corlib
