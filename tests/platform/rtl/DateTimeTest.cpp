/*
 * Checks date-times held as a real number of days, where the whole part is the date and the
 * fraction the time of day. Day 0 is 1899-12-30 and the calendar runs from year 1 to year 9999.
 * Encoding and decoding are tested against known days and against each other, with care for
 * negative values, whose fraction still counts forward from midnight.
 */
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"
#include "tests/support/ErrorMessage.h"

namespace plat {
namespace {

using qdb::test::MessageOf;

TEST(DateTime, EncodeDateCountsFrom18991230) {
  struct Case {
    int Year, Month, Day;
    double Expected;
  };
  // 1900-03-01 is day 61 because 1900 has no 29 February: 1 January is day 2 and 28 February is
  // day 60.
  const Case cases[] = {
      {1899, 12, 30, 0},      {1899, 12, 29, -1},    {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
      {2024, 2, 29, 45351},   {2000, 3, 1, 36586},   {1900, 3, 1, 61},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Expected) << c.Year << "-" << c.Month;
}

TEST(DateTime, InvalidDatesAndTimesAreRefused) {
  const int badDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1}, {2024, 0, 1},
                             {2024, 4, 31}, {2024, 1, 0}};
  for (const auto& d : badDates) {
    // The marker 7 shows that a refused date does not write to the output.
    TDateTime value = 7;
    EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(MessageOf<EConvertError>([&] { EncodeDate(d[0], d[1], d[2]); }), "Invalid argument to date encode");
  }
  const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& t : badTimes) {
    TDateTime value = 0;
    EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], value));
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeTime(24, 0, 0, 0); }), "Invalid argument to time encode");
  // 18 of 24 hours is 0.75, exact in binary, so plain equality is enough.
  EXPECT_EQ(EncodeTime(18, 0, 0, 0), 0.75);
}

TEST(DateTime, DecodeDateInvertsEncodeDateOverTheWholeCalendar) {
  // A stride that lands on every day of the month and every year of the cycles.
  for (int day = -693593; day <= 2958465; day += 97) {
    // The assertion stops at the first day that fails, instead of reporting thousands of them.
    const TDateParts parts = DecodeDate(day);
    ASSERT_EQ(EncodeDate(parts.Year, parts.Month, parts.Day), day);
  }
  const TDateParts last = DecodeDate(2958465);
  EXPECT_EQ(last.Year * 10000 + last.Month * 100 + last.Day, 99991231);
  // The last day of a 400-year cycle is its year's 366th; a slip in the cycle arithmetic would
  // push it into 2001.
  const TDateParts leap = DecodeDate(EncodeDate(2000, 12, 31));
  EXPECT_EQ(leap.Year * 10000 + leap.Month * 100 + leap.Day, 20001231);
  const TDateParts before = DecodeDate(-693594);  // the day before 0001-01-01
  EXPECT_EQ(before.Year + before.Month + before.Day, 0);
}

TEST(DateTime, TimeOfDayCountsForwardBeforeTheEpoch) {
  // -1.25 is day -1 with a quarter day after its midnight, so it reads as 06:00 on 29 December.
  const TDateParts date = DecodeDate(-1.25);
  const TTimeParts time = DecodeTime(-1.25);
  EXPECT_EQ(date.Year * 10000 + date.Month * 100 + date.Day, 18991229);
  EXPECT_EQ(time.Hour, 6);
  // For a negative date the time is subtracted: -1 and 0.25 give -1.25, where plain addition would
  // give -0.75.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(2, 0.25), 2.25);
  EXPECT_EQ(DecodeTime(-0.25).Hour, 6);
  EXPECT_EQ(DecodeDate(-0.25).Day, 30);
}

TEST(DateTime, TimeStampsRoundToTheMillisecond) {
  // This is about 0.009 milliseconds short of midnight. Rounding gives a full day of milliseconds,
  // which must carry into the date and leave the time at zero.
  const TTimeStamp almostMidnight = DateTimeToTimeStamp(0.9999999999);
  EXPECT_EQ(almostMidnight.Date, DateDelta + 1);
  EXPECT_EQ(almostMidnight.Time, 0);
  const TTimeParts t = DecodeTime(EncodeTime(23, 59, 59, 999));
  EXPECT_EQ(t.Hour * 10000000 + t.Minute * 100000 + t.Second * 1000 + t.MSec, 235959999);
  // None of these has a day number that would fit the time stamp.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300})
    EXPECT_EQ(MessageOf<EInvalidOp>([&] { DateTimeToTimeStamp(bad); }), "Invalid floating point operation");
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // a Tuesday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 10)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);     // a Monday
  // A day before the calendar has no weekday and gives 0.
  EXPECT_EQ(DayOfWeek(-693594), 0);
}

}  // namespace
}  // namespace plat
