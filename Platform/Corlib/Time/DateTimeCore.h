#pragma once
// Calendar arithmetic and text for DateTime and TimeSpan, on 100-nanosecond
// ticks counted from 0001-01-01 00:00:00 (proleptic Gregorian calendar).
//
// Pure functions, any thread. A false result means an argument out of range
// (the managed side raises ArgumentOutOfRangeException) or, for the text
// functions, a malformed format (FormatException). Text is invariant-culture.
#include <cstdint>
#include <string>
#include <string_view>

namespace corlib {

inline constexpr int64_t kTicksPerMillisecond = 10000;
inline constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// 9999-12-31 23:59:59.9999999
inline constexpr int64_t kMaxDateTicks = 3652059 * kTicksPerDay - 1;
// 1970-01-01
inline constexpr int64_t kUnixEpochTicks = 719162 * kTicksPerDay;

struct CivilDate {
  int year;
  int month;  // 1..12
  int day;    // 1..31
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month out of range

bool DateToTicks(int year, int month, int day, int64_t* ticks);
bool TimeToTicks(int hour, int minute, int second, int millisecond, int64_t* ticks);
CivilDate TicksToDate(int64_t ticks);
int DayOfWeek(int64_t ticks);  // 0 = Sunday
int DayOfYear(int64_t ticks);  // 1..366

// Calendar-month step; the day is clamped to the target month's length.
bool AddMonths(int64_t ticks, int months, int64_t* out);
// Any tick addition; false when the result leaves [0, kMaxDateTicks].
bool AddTicks(int64_t ticks, int64_t delta, int64_t* out);

// TimeSpan.FromDays/Hours/Minutes/Seconds/Milliseconds: `value` units of
// `unitTicks`, rounded to the nearest millisecond. False for NaN or overflow.
bool TimeSpanFromUnits(double value, int64_t unitTicks, int64_t* out);

int64_t UtcNowTicks();
// Offset of local time from UTC at the given UTC instant (time zone of the process).
int64_t LocalOffsetTicks(int64_t utcTicks);

// DateTime.ToString(format): the standard one-letter formats (d D f F g G M m
// s t T u y Y) and custom patterns (yyyy yy MMMM MMM MM M dddd ddd dd d HH H hh
// h mm m ss s f..fffffff tt t, quotes, backslash). Empty means "G".
bool FormatDateTime(int64_t ticks, std::u16string_view format, std::u16string& out);
// TimeSpan.ToString(): [-][d.]hh:mm:ss[.fffffff]
void FormatTimeSpan(int64_t ticks, std::u16string& out);

}  // namespace corlib
