/*
 * Converts between tick counts and calendar dates, does arithmetic on them, reads the system clock
 * and formats the results. Ticks are 100 ns units counted from midnight on 1 January of year 1,
 * with Gregorian leap rules applied throughout. TicksToDate and DateToTicks are inverses, and the
 * month arithmetic and formatting are built on them. The arithmetic functions check ranges first
 * and write their result only on success, while formatting appends to `out` as it goes.
 * TicksToDate and its callers don't check for negative ticks themselves.
 */
#include "Platform/Corlib/Time/DateTimeCore.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace corlib {
namespace {

// Entry m is the number of days in the first m months, so month m starts at table[m - 1] and has
// table[m] - table[m - 1] days. March of a leap year has 91 - 60 = 31.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// These count the leap days too: 400 * 365 + 97, 100 * 365 + 24 and 4 * 365 + 1.
constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;

constexpr const char16_t* kDayNames[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                          u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonthNames[12] = {u"January", u"February", u"March",     u"April",
                                             u"May",     u"June",     u"July",      u"August",
                                             u"September", u"October", u"November", u"December"};

struct Fields {
  CivilDate date;
  int hour, minute, second;
  int64_t fraction;  // ticks within the second
  int dayOfWeek;
};

// Takes ticks that are not negative, since / and % round towards zero; FormatDateTime checks this
// first.
Fields Split(int64_t ticks) {
  Fields f;
  f.date = TicksToDate(ticks);
  const int64_t inDay = ticks % kTicksPerDay;
  f.hour = int(inDay / kTicksPerHour);
  f.minute = int(inDay / kTicksPerMinute % 60);
  f.second = int(inDay / kTicksPerSecond % 60);
  f.fraction = inDay % kTicksPerSecond;
  f.dayOfWeek = DayOfWeek(ticks);
  return f;
}

// Pads with zeros on the left but never cuts: 5 with two digits gives "05", and 2024 with two
// digits stays "2024". Values must not be negative, or the zeros would go in front of the sign.
void AppendNumber(int64_t v, int minDigits, std::u16string& out) {
  std::string s = std::to_string(v);
  while (int(s.size()) < minDigits) s.insert(s.begin(), '0');
  for (char c : s) out.push_back(char16_t(c));
}

std::u16string_view StandardPattern(char16_t c) {
  switch (c) {
    case u'd': return u"MM/dd/yyyy";
    case u'D': return u"dddd, dd MMMM yyyy";
    case u'f': return u"dddd, dd MMMM yyyy HH:mm";
    case u'F': return u"dddd, dd MMMM yyyy HH:mm:ss";
    case u'g': return u"MM/dd/yyyy HH:mm";
    case u'G': return u"MM/dd/yyyy HH:mm:ss";
    case u'M': case u'm': return u"MMMM dd";
    case u's': return u"yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case u't': return u"HH:mm";
    case u'T': return u"HH:mm:ss";
    case u'u': return u"yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case u'y': case u'Y': return u"yyyy MMMM";
    // An empty pattern tells FormatDateTime that the letter isn't a standard format.
    default: return {};
  }
}

size_t RunLength(std::u16string_view f, size_t i) {
  size_t n = 1;
  while (i + n < f.size() && f[i + n] == f[i]) ++n;
  return n;
}

bool FormatCustom(const Fields& v, std::u16string_view f, std::u16string& out) {
  // There is no step in the loop header, so each case must move `i` forward itself.
  for (size_t i = 0; i < f.size();) {
    const char16_t c = f[i];
    const size_t n = RunLength(f, i);
    switch (c) {
      case u'y':
        // For 2024, "yy" gives "24", "yyyy" gives "2024" and "yyyyy" gives "02024".
        if (n <= 2) AppendNumber(v.date.year % 100, int(n), out);
        else AppendNumber(v.date.year, int(n), out);
        i += n;
        break;
      case u'M':
        if (n <= 2) AppendNumber(v.date.month, int(n), out);
        else if (n == 3) out += std::u16string_view(kMonthNames[v.date.month - 1]).substr(0, 3);
        else out += kMonthNames[v.date.month - 1];
        i += n;
        break;
      case u'd':
        if (n <= 2) AppendNumber(v.date.day, int(n), out);
        else if (n == 3) out += std::u16string_view(kDayNames[v.dayOfWeek]).substr(0, 3);
        else out += kDayNames[v.dayOfWeek];
        i += n;
        break;
      case u'H': AppendNumber(v.hour, n >= 2 ? 2 : 1, out); i += n; break;
      // On the 12-hour clock hours 0 and 12 both show as 12, and 13 shows as 1.
      case u'h': AppendNumber(v.hour % 12 == 0 ? 12 : v.hour % 12, n >= 2 ? 2 : 1, out); i += n; break;
      case u'm': AppendNumber(v.minute, n >= 2 ? 2 : 1, out); i += n; break;
      case u's': AppendNumber(v.second, n >= 2 ? 2 : 1, out); i += n; break;
      case u't':
        if (n == 1) out.push_back(v.hour < 12 ? u'A' : u'P');
        else out += v.hour < 12 ? u"AM" : u"PM";
        i += n;
        break;
      case u'f':
      case u'F': {
        // A second holds seven decimal digits of ticks, so a longer field has nothing to show and
        // fails the format.
        if (n > 7) return false;
        int64_t frac = v.fraction;
        // Cuts the fraction to n digits without rounding: with "fff", 1234567 is divided by ten
        // four times and gives 123.
        for (size_t k = n; k < 7; ++k) frac /= 10;
        std::u16string digits;
        AppendNumber(frac, int(n), digits);
        // 'F' drops trailing zeros. With "ss.FFF", half a second gives ".5", and a zero fraction
        // leaves no digits, so the point goes as well.
        if (c == u'F') {
          while (!digits.empty() && digits.back() == u'0') digits.pop_back();
          // A trailing separator before an empty 'F' field is dropped too.
          if (digits.empty() && !out.empty() && out.back() == u'.') out.pop_back();
        }
        out += digits;
        i += n;
        break;
      }
      case u'\'':
      case u'"': {
        size_t j = i + 1;
        while (j < f.size() && f[j] != c) out.push_back(f[j++]);
        // A quote that is never closed fails the format, though its text has already been appended
        // to `out`.
        if (j >= f.size()) return false;
        i = j + 1;
        break;
      }
      case u'\\':
        if (i + 1 >= f.size()) return false;
        out.push_back(f[i + 1]);
        i += 2;
        break;
      case u'%':
        ++i;  // "%d" is the custom 'd' on its own
        break;
      case u'z':
      case u'K':
        // Offsets belong to local times, which this text never carries.
        i += n;
        break;
      // Anything else stands for itself, including ':' and '/', which aren't replaced by
      // culture-specific separators.
      default:
        out.push_back(c);
        ++i;
        break;
    }
  }
  return true;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  // Both table lookups below depend on this check; an invalid month gives 0 days.
  if (month < 1 || month > 12) return 0;
  const int* table = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
  return table[month] - table[month - 1];
}

bool DateToTicks(int year, int month, int day, int64_t* ticks) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  const int* table = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
  const int y = year - 1;
  // Whole years before this one, plus their leap days, plus the days before this month and day.
  // For 1 January 1970, y is 1969 and the sum is 718685 + 492 - 19 + 4 = 719162 days.
  const int64_t days = int64_t(y) * 365 + y / 4 - y / 100 + y / 400 + table[month - 1] + day - 1;
  *ticks = days * kTicksPerDay;
  return true;
}

bool TimeToTicks(int hour, int minute, int second, int millisecond, int64_t* ticks) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  *ticks = hour * kTicksPerHour + minute * kTicksPerMinute + second * kTicksPerSecond +
           millisecond * kTicksPerMillisecond;
  return true;
}

CivilDate TicksToDate(int64_t ticks) {
  int n = int(ticks / kTicksPerDay);
  const int y400 = n / kDaysPer400Years;
  n -= y400 * kDaysPer400Years;
  int y100 = n / kDaysPer100Years;
  // The fourth century of a cycle is one day longer, so its last day divides to 4. Day 146096
  // gives 4, is put back to 3, and comes out as 31 December 400 rather than a day in a fifth
  // century.
  if (y100 == 4) y100 = 3;  // the last day of a 400-year cycle
  n -= y100 * kDaysPer100Years;
  const int y4 = n / kDaysPer4Years;
  n -= y4 * kDaysPer4Years;
  int y1 = n / 365;
  if (y1 == 4) y1 = 3;  // the last day of a leap cycle
  n -= y1 * 365;
  CivilDate d;
  d.year = y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
  // The fourth year of a block is a leap year unless it ends a century (y4 is 24), and even then
  // if that century ends the 400-year cycle. Year 100 is thus a common year and year 400 a leap
  // year.
  const int* table = (y1 == 3 && (y4 != 24 || y100 == 3)) ? kDaysToMonth366 : kDaysToMonth365;
  int m = 1;
  while (n >= table[m]) ++m;
  d.month = m;
  d.day = n - table[m - 1] + 1;
  return d;
}

// Day 0 is a Monday, and adding 1 makes Sunday 0, in line with kDayNames. Day 719162 gives 719163
// % 7 = 4, Thursday.
int DayOfWeek(int64_t ticks) { return int((ticks / kTicksPerDay + 1) % 7); }

int DayOfYear(int64_t ticks) {
  const CivilDate d = TicksToDate(ticks);
  const int* table = IsLeapYear(d.year) ? kDaysToMonth366 : kDaysToMonth365;
  return table[d.month - 1] + d.day;
}

bool AddMonths(int64_t ticks, int months, int64_t* out) {
  // The limit is 10000 years either way, more than the whole calendar, and it keeps the sums below
  // from overflowing.
  if (months < -120000 || months > 120000) return false;
  const CivilDate d = TicksToDate(ticks);
  int index = d.month - 1 + months;
  // Division must round down for a negative index, hence the - 11. One month back from January
  // gives index -1, so the year drops by 1 and the month becomes -1 + 12 + 1 = 12.
  int year = d.year + (index >= 0 ? index / 12 : (index - 11) / 12);
  int month = index - (index >= 0 ? index / 12 : (index - 11) / 12) * 12 + 1;
  if (year < 1 || year > 9999) return false;
  // The day is held to the length of the target month: 31 January 2024 plus one month is 29
  // February.
  const int day = std::min(d.day, DaysInMonth(year, month));
  int64_t date;
  DateToTicks(year, month, day, &date);
  *out = date + ticks % kTicksPerDay;
  return true;
}

bool AddTicks(int64_t ticks, int64_t delta, int64_t* out) {
  // The limits are compared before adding, so the sum can't overflow. This needs `ticks` itself to
  // be within 0 to kMaxDateTicks.
  if (delta > kMaxDateTicks - ticks || delta < -ticks) return false;
  *out = ticks + delta;
  return true;
}

bool TimeSpanFromUnits(double value, int64_t unitTicks, int64_t* out) {
  if (std::isnan(value)) return false;
  const double ms = value * (double(unitTicks) / double(kTicksPerMillisecond));
  // Together with the truncating cast below, this rounds to whole milliseconds, halves away from
  // zero: 0.4 ms gives 0 and -0.6 ms gives -1.
  const double rounded = ms + (value >= 0 ? 0.5 : -0.5);
  constexpr double kMaxMs = double(std::numeric_limits<int64_t>::max() / kTicksPerMillisecond);
  // Must come before the cast, because converting an out-of-range double to an integer is
  // undefined. Infinities are turned away here too.
  if (rounded > kMaxMs || rounded < -kMaxMs) return false;
  *out = int64_t(rounded) * kTicksPerMillisecond;
  return true;
}

int64_t UtcNowTicks() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochTicks + int64_t(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

int64_t LocalOffsetTicks(int64_t utcTicks) {
  const time_t t = time_t((utcTicks - kUnixEpochTicks) / kTicksPerSecond);
  tm local;
  if (!localtime_r(&t, &local)) return 0;
  // tm_gmtoff is in seconds east of UTC and includes any daylight saving in force at that instant,
  // so the offset must be asked for each time and not kept.
  return int64_t(local.tm_gmtoff) * kTicksPerSecond;
}

bool FormatDateTime(int64_t ticks, std::u16string_view format, std::u16string& out) {
  if (ticks < 0 || ticks > kMaxDateTicks) return false;
  const Fields v = Split(ticks);
  if (format.empty()) format = u"G";
  // A single character is always a standard format letter. "H" alone therefore fails, while "%H"
  // is two characters long and gives the hour.
  if (format.size() == 1) {
    const std::u16string_view pattern = StandardPattern(format[0]);
    if (pattern.empty()) return false;
    return FormatCustom(v, pattern, out);
  }
  return FormatCustom(v, format, out);
}

void FormatTimeSpan(int64_t ticks, std::u16string& out) {
  // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed
  // counterpart.
  uint64_t t = ticks < 0 ? uint64_t(0) - uint64_t(ticks) : uint64_t(ticks);
  if (ticks < 0) out.push_back(u'-');
  const uint64_t days = t / kTicksPerDay;
  t %= kTicksPerDay;
  if (days) {
    AppendNumber(int64_t(days), 1, out);
    out.push_back(u'.');
  }
  // The days are already taken out of `t`, so the hours stay below 24. One day, 2 h, 3 min and 4.5
  // s give "1.02:03:04.5000000".
  AppendNumber(int64_t(t / kTicksPerHour), 2, out);
  out.push_back(u':');
  AppendNumber(int64_t(t / kTicksPerMinute % 60), 2, out);
  out.push_back(u':');
  AppendNumber(int64_t(t / kTicksPerSecond % 60), 2, out);
  // The fraction is left out when it is zero and otherwise has all seven digits, trailing zeros
  // included.
  if (t % kTicksPerSecond) {
    out.push_back(u'.');
    AppendNumber(int64_t(t % kTicksPerSecond), 7, out);
  }
}

}  // namespace corlib
