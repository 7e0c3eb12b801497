/*
 * Holds instants and spans as single-word structs, so that arithmetic and ordering come down to
 * integer work on tick counts. Subtracting two instants gives a span, and adding or subtracting a
 * span gives an instant again. The operators are thin forwards to the named methods, so a rule
 * changed in Add or Subtract reaches both spellings. Any code that reads an instant's word must
 * strip the kind bits first, which Ticks() does for the arithmetic and comparisons here.
 */
#pragma once
// System.DateTime and System.TimeSpan: value types over 100-nanosecond ticks
// (Time/DateTimeCore.h does the calendar). DateTime keeps its kind
// (Unspecified, Utc, Local) in the top two bits of its one word, as the class
// library does. Out-of-range arguments and results raise
// ArgumentOutOfRangeException; TimeSpan overflow raises OverflowException.
// Threads: values; Now/UtcNow read the system clock from any thread.
#include <cstdint>

#include "Platform/Ravlet/String.h"

namespace sys {

struct TimeSpan {
  static const rt::ClassRecord* StaticClass();
  int64_t ticks;

  // Takes the count as it stands: every int64_t is a valid span, negative ones included, so there
  // is nothing to check.
  static TimeSpan FromTicks(int64_t t) { return {t}; }
  static TimeSpan FromDays(double value);
  static TimeSpan FromHours(double value);
  static TimeSpan FromMinutes(double value);
  static TimeSpan FromSeconds(double value);
  static TimeSpan FromMilliseconds(double value);
  // The meaning of the first argument depends on how many are given. Make(1, 2, 3) is 1 h 2 min 3
  // s, or 37,230,000,000 ticks, while Make(1, 2, 3, 4) starts with days.
  static TimeSpan Make(int32_t hours, int32_t minutes, int32_t seconds);
  static TimeSpan Make(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds = 0);
  static constexpr TimeSpan Zero() { return {0}; }

  int64_t get_Ticks() const { return ticks; }
  int32_t get_Days() const;
  int32_t get_Hours() const;
  int32_t get_Minutes() const;
  int32_t get_Seconds() const;
  int32_t get_Milliseconds() const;
  double get_TotalDays() const;
  double get_TotalHours() const;
  double get_TotalMinutes() const;
  double get_TotalSeconds() const;
  double get_TotalMilliseconds() const;
  TimeSpan Add(TimeSpan other) const;
  TimeSpan Subtract(TimeSpan other) const;
  TimeSpan Negate() const;
  TimeSpan Duration() const;
  rt::Ref<rt::String> ToString() const;

  friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return a.Add(b); }
  friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return a.Subtract(b); }
  // Compares ticks, the only field. The defaulted <=> also brings an implicit ==, so none is
  // written out.
  friend auto operator<=>(TimeSpan a, TimeSpan b) = default;
};

// The numbers are stored form: get_Kind casts the top two bits straight to this type, so
// renumbering would change what existing words mean.
enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };
enum class DayOfWeek : int32_t { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

struct DateTime {
  static const rt::ClassRecord* StaticClass();
  uint64_t dateData;  // ticks in the low 62 bits, kind in the top two

  static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  static DateTime Make(int32_t year, int32_t month, int32_t day);
  static DateTime Make(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                       int32_t millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);
  static DateTime get_Now();
  static DateTime get_UtcNow();
  static DateTime get_Today();
  // A zero word is tick 0 with kind Unspecified, so a zero-filled DateTime equals MinValue.
  static DateTime MinValue() { return {0}; }
  static DateTime MaxValue();
  static bool IsLeapYear(int32_t year);
  static int32_t DaysInMonth(int32_t year, int32_t month);

  // The mask keeps bits 0 to 61. Without it a Utc value would read 2^62 ticks too high.
  int64_t Ticks() const { return int64_t(dateData & 0x3FFFFFFFFFFFFFFFull); }
  int64_t get_Ticks() const { return Ticks(); }
  DateTimeKind get_Kind() const { return DateTimeKind(dateData >> 62); }
  int32_t get_Year() const;
  int32_t get_Month() const;
  int32_t get_Day() const;
  int32_t get_Hour() const;
  int32_t get_Minute() const;
  int32_t get_Second() const;
  int32_t get_Millisecond() const;
  DayOfWeek get_DayOfWeek() const;
  int32_t get_DayOfYear() const;
  DateTime get_Date() const;
  TimeSpan get_TimeOfDay() const;

  DateTime Add(TimeSpan span) const;
  DateTime AddTicks(int64_t ticks) const;
  DateTime AddMilliseconds(double value) const;
  DateTime AddSeconds(double value) const;
  DateTime AddMinutes(double value) const;
  DateTime AddHours(double value) const;
  DateTime AddDays(double value) const;
  DateTime AddMonths(int32_t months) const;
  DateTime AddYears(int32_t years) const;
  // Kinds are dropped and no zone shift is made, so noon Local minus noon Utc is zero. Both
  // operands lie below 2^62, so the difference cannot overflow.
  TimeSpan Subtract(DateTime other) const { return {Ticks() - other.Ticks()}; }
  DateTime Subtract(TimeSpan span) const { return AddTicks(-span.ticks); }
  DateTime ToLocalTime() const;
  DateTime ToUniversalTime() const;

  rt::Ref<rt::String> ToString() const;
  rt::Ref<rt::String> ToString(rt::Ref<rt::String> format) const;

  friend TimeSpan operator-(DateTime a, DateTime b) { return a.Subtract(b); }
  friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
  friend DateTime operator-(DateTime a, TimeSpan b) { return a.Subtract(b); }
  // Comparison ignores the kind, as the class library's does.
  friend bool operator==(DateTime a, DateTime b) { return a.Ticks() == b.Ticks(); }
  // A hand-written <=> does not supply ==, which is why both are defined. They must go on
  // agreeing: each looks at Ticks() alone.
  friend auto operator<=>(DateTime a, DateTime b) { return a.Ticks() <=> b.Ticks(); }
};

}  // namespace sys
