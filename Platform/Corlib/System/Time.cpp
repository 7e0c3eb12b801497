/*
 * Implements durations and dates as counts of 100-nanosecond ticks, a date carrying its kind in
 * the top two bits of the same 64-bit word. Calendar, time zone and text work goes to corlib
 * functions, several of which return false on failure; the code here turns that into managed
 * exceptions. Apart from MaxValue, new dates are made by FromTicks, which checks the range and
 * packs the kind. The Add methods reach it through Shift or corlib::AddMonths and return a new
 * value, leaving the original alone.
 */
#include "Platform/Corlib/System/Time.h"

#include <algorithm>
#include <cmath>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/Time/DateTimeCore.h"
#include "Platform/Ravlet/Register.h"

namespace sys {
namespace {

using namespace corlib;

TimeSpan FromUnits(double value, int64_t unit) {
  // NaN is tested separately because it raises ArgumentException, while a value out of range
  // raises OverflowException.
  if (std::isnan(value)) ThrowArgument("TimeSpan does not accept floating point Not-a-Number values.");
  int64_t t = 0;
  if (!TimeSpanFromUnits(value, unit, &t)) ThrowOverflow("TimeSpan overflowed because the duration is too long.");
  return {t};
}

// Moves a date by a signed number of ticks and keeps its kind.
DateTime Shift(const DateTime& d, int64_t delta) {
  int64_t t = 0;
  if (!corlib::AddTicks(d.Ticks(), delta, &t)) ThrowArgumentOutOfRange("value");
  return DateTime::FromTicks(t, d.get_Kind());
}

DateTime ShiftUnits(const DateTime& d, double value, int64_t unit) {
  // Whole milliseconds, rounded half away from zero, as the class library adds them.
  const double ms = value * double(unit / kTicksPerMillisecond) + (value >= 0 ? 0.5 : -0.5);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
  // limit is a little wider than the whole date range, yet its 3.2e18 ticks still fit in an
  // int64_t; Shift makes the exact check.
  if (!(ms > -3.2e14 && ms < 3.2e14)) ThrowArgumentOutOfRange("value");
  return Shift(d, int64_t(ms) * kTicksPerMillisecond);
}

}  // namespace

TimeSpan TimeSpan::FromDays(double v) { return FromUnits(v, kTicksPerDay); }
TimeSpan TimeSpan::FromHours(double v) { return FromUnits(v, kTicksPerHour); }
TimeSpan TimeSpan::FromMinutes(double v) { return FromUnits(v, kTicksPerMinute); }
TimeSpan TimeSpan::FromSeconds(double v) { return FromUnits(v, kTicksPerSecond); }
TimeSpan TimeSpan::FromMilliseconds(double v) { return FromUnits(v, kTicksPerMillisecond); }

TimeSpan TimeSpan::Make(int32_t hours, int32_t minutes, int32_t seconds) { return Make(0, hours, minutes, seconds, 0); }

TimeSpan TimeSpan::Make(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds) {
  // The parts are not limited to their usual ranges: 90 minutes count as an hour and a half, and
  // negative parts subtract. The sum is made in 128 bits because int32_t days alone can exceed 64
  // bits of ticks. For 1:02:03 it is 3723 seconds, 3,723,000 ms and 37,230,000,000 ticks.
  const __int128 ms = (__int128(days) * 86400 + __int128(hours) * 3600 + __int128(minutes) * 60 + seconds) * 1000 +
                      milliseconds;
  const __int128 ticks = ms * kTicksPerMillisecond;
  if (ticks > INT64_MAX || ticks < INT64_MIN) ThrowArgumentOutOfRange("TimeSpan too long");
  return {int64_t(ticks)};
}

// Division and remainder both cut toward zero, so the parts of a negative span are negative or
// zero: -90 minutes gives Hours -1 and Minutes -30. The day count is at most 10,675,199 and fits
// an int32_t.
int32_t TimeSpan::get_Days() const { return int32_t(ticks / kTicksPerDay); }
int32_t TimeSpan::get_Hours() const { return int32_t(ticks / kTicksPerHour % 24); }
int32_t TimeSpan::get_Minutes() const { return int32_t(ticks / kTicksPerMinute % 60); }
int32_t TimeSpan::get_Seconds() const { return int32_t(ticks / kTicksPerSecond % 60); }
int32_t TimeSpan::get_Milliseconds() const { return int32_t(ticks / kTicksPerMillisecond % 1000); }
// The Total values express the whole span in one unit: for 90 minutes TotalHours is 1.5 while
// Hours is 1. Counts above 2^53 ticks can lose their last digits in the double.
double TimeSpan::get_TotalDays() const { return double(ticks) / double(kTicksPerDay); }
double TimeSpan::get_TotalHours() const { return double(ticks) / double(kTicksPerHour); }
double TimeSpan::get_TotalMinutes() const { return double(ticks) / double(kTicksPerMinute); }
double TimeSpan::get_TotalSeconds() const { return double(ticks) / double(kTicksPerSecond); }
double TimeSpan::get_TotalMilliseconds() const { return double(ticks) / double(kTicksPerMillisecond); }

TimeSpan TimeSpan::Add(TimeSpan other) const {
  int64_t r;
  // Signed overflow is undefined in C++, so the builtin detects it instead of a test on the
  // finished sum.
  if (__builtin_add_overflow(ticks, other.ticks, &r)) ThrowOverflow("TimeSpan overflowed because the duration is too long.");
  return {r};
}
TimeSpan TimeSpan::Subtract(TimeSpan other) const {
  int64_t r;
  if (__builtin_sub_overflow(ticks, other.ticks, &r)) ThrowOverflow("TimeSpan overflowed because the duration is too long.");
  return {r};
}
TimeSpan TimeSpan::Negate() const {
  // The smallest int64_t has no positive counterpart. Duration throws for it as well, because it
  // goes through here.
  if (ticks == INT64_MIN) ThrowOverflow("Negating the minimum value of a twos complement number is invalid.");
  return {-ticks};
}
TimeSpan TimeSpan::Duration() const { return ticks < 0 ? Negate() : *this; }

rt::Ref<rt::String> TimeSpan::ToString() const {
  std::u16string out;
  FormatTimeSpan(ticks, out);
  return rt::NewString(out);
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
  if (ticks < 0 || ticks > kMaxDateTicks) ThrowArgumentOutOfRange("ticks");
  // The largest date is below 2^62, so the range check above is what keeps ticks out of the two
  // kind bits: kind 1 sets bit 62, kind 2 sets bit 63.
  return {uint64_t(ticks) | (uint64_t(kind) << 62)};
}

DateTime DateTime::Make(int32_t year, int32_t month, int32_t day) { return Make(year, month, day, 0, 0, 0); }

DateTime DateTime::Make(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                        int32_t millisecond, DateTimeKind kind) {
  int64_t date = 0, time = 0;
  // A bad year or month is reported under the name day too, and any bad time part under hour. The
  // date is checked first.
  if (!DateToTicks(year, month, day, &date)) ThrowArgumentOutOfRange("day");
  if (!TimeToTicks(hour, minute, second, millisecond, &time)) ThrowArgumentOutOfRange("hour");
  return FromTicks(date + time, kind);
}

DateTime DateTime::get_UtcNow() { return FromTicks(UtcNowTicks(), DateTimeKind::Utc); }
DateTime DateTime::get_Now() {
  // The clock is read once, so the offset belongs to the same instant it is added to.
  const int64_t utc = UtcNowTicks();
  return FromTicks(utc + LocalOffsetTicks(utc), DateTimeKind::Local);
}
DateTime DateTime::get_Today() { return get_Now().get_Date(); }
// No kind bits are set, so the kind is 0.
DateTime DateTime::MaxValue() { return {uint64_t(kMaxDateTicks)}; }
bool DateTime::IsLeapYear(int32_t year) {
  // Checked before the call so that a bad year raises an exception instead of getting an answer.
  if (year < 1 || year > 9999) ThrowArgumentOutOfRange("year");
  return corlib::IsLeapYear(year);
}
int32_t DateTime::DaysInMonth(int32_t year, int32_t month) {
  if (year < 1 || year > 9999) ThrowArgumentOutOfRange("year");
  if (month < 1 || month > 12) ThrowArgumentOutOfRange("month");
  return corlib::DaysInMonth(year, month);
}

int32_t DateTime::get_Year() const { return TicksToDate(Ticks()).year; }
int32_t DateTime::get_Month() const { return TicksToDate(Ticks()).month; }
int32_t DateTime::get_Day() const { return TicksToDate(Ticks()).day; }
// Date ticks are never negative, so these remainders are not either. At 15:30 the first division
// counts the hours since tick 0, and % 24 leaves 15.
int32_t DateTime::get_Hour() const { return int32_t(Ticks() / kTicksPerHour % 24); }
int32_t DateTime::get_Minute() const { return int32_t(Ticks() / kTicksPerMinute % 60); }
int32_t DateTime::get_Second() const { return int32_t(Ticks() / kTicksPerSecond % 60); }
int32_t DateTime::get_Millisecond() const { return int32_t(Ticks() / kTicksPerMillisecond % 1000); }
DayOfWeek DateTime::get_DayOfWeek() const { return DayOfWeek(corlib::DayOfWeek(Ticks())); }
int32_t DateTime::get_DayOfYear() const { return corlib::DayOfYear(Ticks()); }
// Takes off the part of the day already gone, which gives midnight of the same date with the same
// kind.
DateTime DateTime::get_Date() const { return FromTicks(Ticks() - Ticks() % kTicksPerDay, get_Kind()); }
TimeSpan DateTime::get_TimeOfDay() const { return {Ticks() % kTicksPerDay}; }

// Exact to the tick, as is AddTicks; the forms below that take a double round to whole
// milliseconds.
DateTime DateTime::Add(TimeSpan span) const { return Shift(*this, span.ticks); }
DateTime DateTime::AddTicks(int64_t t) const { return Shift(*this, t); }
DateTime DateTime::AddMilliseconds(double v) const { return ShiftUnits(*this, v, kTicksPerMillisecond); }
DateTime DateTime::AddSeconds(double v) const { return ShiftUnits(*this, v, kTicksPerSecond); }
DateTime DateTime::AddMinutes(double v) const { return ShiftUnits(*this, v, kTicksPerMinute); }
DateTime DateTime::AddHours(double v) const { return ShiftUnits(*this, v, kTicksPerHour); }
DateTime DateTime::AddDays(double v) const { return ShiftUnits(*this, v, kTicksPerDay); }
DateTime DateTime::AddMonths(int32_t months) const {
  int64_t t = 0;
  if (!corlib::AddMonths(Ticks(), months, &t)) ThrowArgumentOutOfRange("months");
  return FromTicks(t, get_Kind());
}
DateTime DateTime::AddYears(int32_t years) const {
  // Keeps years * 12 within 120,000 either way, far from overflow. A year count that passes but
  // leaves the date range is reported by AddMonths, under the name months.
  if (years < -10000 || years > 10000) ThrowArgumentOutOfRange("years");
  return AddMonths(years * 12);
}

DateTime DateTime::ToLocalTime() const {
  // Only a Local date comes back unchanged; one without a kind is treated as UTC and gets the
  // offset added.
  if (get_Kind() == DateTimeKind::Local) return *this;
  const int64_t t = Ticks() + LocalOffsetTicks(Ticks());
  // Near either end of the range the offset could push the ticks outside it; clamping gives the
  // first or last date where FromTicks would throw.
  return FromTicks(std::clamp<int64_t>(t, 0, kMaxDateTicks), DateTimeKind::Local);
}
DateTime DateTime::ToUniversalTime() const {
  // The mirror case: a date without a kind is taken as local time here, so its offset is
  // subtracted.
  if (get_Kind() == DateTimeKind::Utc) return *this;
  const int64_t t = Ticks() - LocalOffsetTicks(Ticks());
  return FromTicks(std::clamp<int64_t>(t, 0, kMaxDateTicks), DateTimeKind::Utc);
}

rt::Ref<rt::String> DateTime::ToString() const { return ToString(nullptr); }
rt::Ref<rt::String> DateTime::ToString(rt::Ref<rt::String> format) const {
  std::u16string out;
  // A null format is passed on as an empty view, which is also how the ToString without arguments
  // works.
  if (!FormatDateTime(Ticks(), format ? format->View() : std::u16string_view(), out))
    ThrowFormat("Input string was not in a correct format.");
  return rt::NewString(out);
}

// Registers the one field under its managed name _ticks; the methods are not registered here.
OLX_REGISTER_NAMED(TimeSpan, "TimeSpan", "System", rt::kCoreImageName) {
  c.field("_ticks", &TimeSpan::ticks, rt::Private);
  c.serializable();
}
OLX_REGISTER_NAMED(DateTime, "DateTime", "System", rt::kCoreImageName) {
  c.field("dateData", &DateTime::dateData, rt::Private);
  c.serializable();
}

}  // namespace sys
