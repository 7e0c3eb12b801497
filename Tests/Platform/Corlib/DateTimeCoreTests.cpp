/*
 * Checks calendar arithmetic and date formatting on plain 64-bit tick counts, without managed
 * objects. A tick is 100 nanoseconds, counted from midnight on 1 January of year 1. Many tests
 * build their instants with At, which goes through DateToTicks and TimeToTicks, so they depend on
 * those two being right; KnownInstants anchors them with literal tick counts.
 */
#include "Platform/Corlib/Time/DateTimeCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace corlib;

namespace {

// Uses EXPECT because ASSERT works only in functions returning void. An invalid date is reported
// as a failure, but the caller still gets a value back and carries on.
int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  int64_t date = 0, time = 0;
  EXPECT_TRUE(DateToTicks(y, mo, d, &date)) << y << "-" << mo << "-" << d;
  EXPECT_TRUE(TimeToTicks(h, mi, s, ms, &time));
  return date + time;
}

// Narrows each UTF-16 unit to one char, which is lossless only for ASCII text such as the formats
// and results here.
std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(DateTimeCore, ValidatesDates) {
  struct C {
    int y, m, d;
    bool ok;
  } cases[] = {
      {2000, 2, 29, true}, {1900, 2, 29, false}, {2001, 2, 29, false}, {2004, 2, 29, true},
      {0, 1, 1, false},    {10000, 1, 1, false}, {2020, 13, 1, false}, {2020, 4, 31, false},
      {2020, 4, 0, false}, {1, 1, 1, true},      {9999, 12, 31, true},
  };
  // Century years are leap years only when divisible by 400, so 29 February exists in 2000 but not
  // in 1900.
  for (const C& c : cases) {
    int64_t t;
    EXPECT_EQ(DateToTicks(c.y, c.m, c.d, &t), c.ok) << c.y << "-" << c.m << "-" << c.d;
  }
  int64_t t;
  // Hour 24, minute 60 and millisecond 1000 are the first values past their ranges.
  EXPECT_FALSE(TimeToTicks(24, 0, 0, 0, &t));
  EXPECT_FALSE(TimeToTicks(0, 60, 0, 0, &t));
  EXPECT_FALSE(TimeToTicks(0, 0, 0, 1000, &t));
}

TEST(DateTimeCore, KnownInstants) {
  EXPECT_EQ(At(1970, 1, 1), 621355968000000000);
  EXPECT_EQ(At(1970, 1, 1), kUnixEpochTicks);
  // One millisecond is 10,000 ticks, so adding 9,999 to the last millisecond reaches the last tick
  // of year 9999.
  EXPECT_EQ(At(9999, 12, 31, 23, 59, 59, 999) + 9999, kMaxDateTicks);
  EXPECT_EQ(kMaxDateTicks, 3155378975999999999);
  EXPECT_EQ(DayOfWeek(At(2000, 1, 1)), 6);   // Saturday
  EXPECT_EQ(DayOfWeek(At(2024, 1, 1)), 1);   // Monday
  EXPECT_EQ(DayOfWeek(At(1, 1, 1)), 1);      // Monday
  EXPECT_EQ(DayOfYear(At(2024, 12, 31)), 366);
  // 31 + 28 + 1 = 60 in a common year.
  EXPECT_EQ(DayOfYear(At(2023, 3, 1)), 60);
}

TEST(DateTimeCore, DaysRoundTripAcrossTheCalendar) {
  // Every day of the leap-rule boundary years, and a stride through the rest.
  for (int year : {1, 4, 100, 400, 1600, 1900, 2000, 2100, 9999})
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= DaysInMonth(year, m); ++d) {
        // At the last second of the day, a conversion that rounded the time up instead of cutting
        // it off would land on the next date.
        const CivilDate c = TicksToDate(At(year, m, d, 23, 59, 59));
        ASSERT_EQ(c.year, year);
        ASSERT_EQ(c.month, m);
        ASSERT_EQ(c.day, d);
      }
  int64_t previous = -1;
  // Steps of 37 days keep the walk over some 3.65 million days short, and the product that ends
  // the loop is still far below the 64-bit limit.
  for (int64_t day = 0; day * kTicksPerDay <= kMaxDateTicks; day += 37) {
    const CivilDate c = TicksToDate(day * kTicksPerDay);
    int64_t back;
    ASSERT_TRUE(DateToTicks(c.year, c.month, c.day, &back));
    ASSERT_EQ(back, day * kTicksPerDay);
    ASSERT_GT(back, previous);
    previous = back;
  }
}

TEST(DateTimeCore, AddMonthsClampsTheDay) {
  struct C {
    int64_t from;
    int months;
    bool ok;
    int64_t to;
  } cases[] = {
      {At(2024, 1, 31, 10, 30), 1, true, At(2024, 2, 29, 10, 30)},
      {At(2023, 1, 31), 1, true, At(2023, 2, 28)},
      {At(2024, 3, 15), -3, true, At(2023, 12, 15)},
      {At(2024, 3, 15), -15, true, At(2022, 12, 15)},
      {At(2024, 3, 15), 24, true, At(2026, 3, 15)},
      {At(9999, 12, 1), 1, false, 0},
      {At(1, 1, 1), -1, false, 0},
  };
  // 31 January plus one month gives 29 February in 2024 but 28 February in 2023, and the time of
  // day is kept. Months carry across years both ways: March 2024 minus 15 months is December 2022.
  for (const C& c : cases) {
    int64_t out = 0;
    EXPECT_EQ(AddMonths(c.from, c.months, &out), c.ok) << c.months;
    if (c.ok) {
      EXPECT_EQ(out, c.to) << c.months;
    }
  }
  int64_t out;
  // Both ends of the range are inclusive: one tick past either end fails, while going from the
  // last tick all the way back to 0 works.
  EXPECT_FALSE(AddTicks(kMaxDateTicks, 1, &out));
  EXPECT_FALSE(AddTicks(0, -1, &out));
  EXPECT_TRUE(AddTicks(kMaxDateTicks, -kMaxDateTicks, &out));
  EXPECT_EQ(out, 0);
}

TEST(DateTimeCore, Formats) {
  // This fraction tells cutting from rounding: fff must give 061, not 062, and FFFFFFF must drop
  // the trailing zeros of 0617000.
  const int64_t t = At(2009, 6, 15, 13, 45, 30) + 617 * 1000;  // .0617 seconds
  struct C {
    const char16_t* format;
    const char* expected;  // nullptr: FormatException
  } cases[] = {
      {u"", "06/15/2009 13:45:30"},
      {u"G", "06/15/2009 13:45:30"},
      {u"d", "06/15/2009"},
      {u"D", "Monday, 15 June 2009"},
      {u"s", "2009-06-15T13:45:30"},
      {u"u", "2009-06-15 13:45:30Z"},
      {u"t", "13:45"},
      {u"M", "June 15"},
      {u"yyyy-MM-dd HH:mm:ss", "2009-06-15 13:45:30"},
      {u"hh:mm tt", "01:45 PM"},
      {u"h:m:s t", "1:45:30 P"},
      {u"HH:mm:ss.fff", "13:45:30.061"},
      {u"ss.FFFF", "30.0617"},
      {u"ss.FFFFFFF", "30.0617"},
      {u"ddd MMM d yy", "Mon Jun 15 09"},
      {u"'Day' dd \\a\\t HH", "Day 15 at 13"},
      {u"%d", "15"},
      {u"Q", nullptr},
      {u"'open", nullptr},
      {u"ffffffff", nullptr},
  };
  // A lone letter is a standard format, so d gives the whole date while %d gives only the day
  // number. An unknown letter, an open quote or eight fraction digits makes the call fail.
  for (const C& c : cases) {
    std::u16string out;
    const bool ok = FormatDateTime(t, c.format, out);
    if (!c.expected) {
      EXPECT_FALSE(ok) << Ascii(c.format);
    } else {
      EXPECT_TRUE(ok) << Ascii(c.format);
      EXPECT_EQ(Ascii(out), c.expected) << Ascii(c.format);
    }
  }
  std::u16string out;
  // Hour 0 is written as 12 on the twelve-hour clock.
  EXPECT_TRUE(FormatDateTime(At(2009, 6, 15, 0, 5), u"hh:mm tt", out));
  EXPECT_EQ(Ascii(out), "12:05 AM");
}

TEST(DateTimeCore, TimeSpans) {
  struct C {
    int64_t ticks;
    const char* text;
  } cases[] = {
      {kTicksPerDay + 2 * kTicksPerHour + 3 * kTicksPerMinute + 4 * kTicksPerSecond + 5 * kTicksPerMillisecond,
       "1.02:03:04.0050000"},
      {-90 * kTicksPerSecond, "-00:01:30"},
      {0, "00:00:00"},
      {1, "00:00:00.0000001"},
      {INT64_MIN, "-10675199.02:48:05.4775808"},
  };
  // The day part and the fraction appear only when they are not zero, and the fraction then has
  // seven digits: 5 ms is 50,000 ticks, printed as .0050000. INT64_MIN has no positive counterpart
  // in 64 bits, so its digits cannot come from simply negating it.
  for (const C& c : cases) {
    std::u16string out;
    FormatTimeSpan(c.ticks, out);
    EXPECT_EQ(Ascii(out), c.text);
  }
  struct U {
    double value;
    int64_t unit;
    bool ok;
    int64_t ticks;
  } units[] = {
      {1.5, kTicksPerSecond, true, 15000000},
      {0.0004, kTicksPerSecond, true, 0},   // rounded to the millisecond
      {0.0006, kTicksPerSecond, true, 10000},
      {-0.0016, kTicksPerSecond, true, -20000},
      {2, kTicksPerDay, true, 2 * kTicksPerDay},
      {std::nan(""), kTicksPerSecond, false, 0},
      {1e300, kTicksPerSecond, false, 0},
  };
  // Amounts are rounded to whole milliseconds: -0.0016 s is -1.6 ms, which becomes -2 ms or
  // -20,000 ticks. NaN and amounts beyond the tick range are refused.
  for (const U& u : units) {
    // Starting at -1 makes a result of 0 prove that the function wrote it.
    int64_t out = -1;
    EXPECT_EQ(TimeSpanFromUnits(u.value, u.unit, &out), u.ok) << u.value;
    if (u.ok) {
      EXPECT_EQ(out, u.ticks) << u.value;
    }
  }
}

TEST(DateTimeCore, NowIsAfterTheEpochAndOffsetIsBounded) {
  const int64_t now = UtcNowTicks();
  EXPECT_GT(now, At(2020, 1, 1));
  EXPECT_LT(now, kMaxDateTicks);
  const int64_t offset = LocalOffsetTicks(now);
  // The offset is signed, so its size is compared; time zones in use reach at most 14 hours from
  // UTC.
  EXPECT_LE(offset < 0 ? -offset : offset, 14 * kTicksPerHour);
}

}  // namespace
