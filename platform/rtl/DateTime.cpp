/*
 * Converts between calendar parts and a day count whose fraction is the time of day. Encoding sums
 * whole days and shifts them by DateDelta. Decoding, including the weekday, first passes through
 * DateTimeToTimeStamp, which rounds to the millisecond once, so that date and time taken from the
 * same value agree with each other.
 */
#include "platform/rtl/DateTime.h"

#include <cmath>
#include <ctime>

#include "platform/rtl/Exception.h"

namespace plat {

namespace {

constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;
constexpr int kDaysPerYear = 365;

constexpr int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Whole days before January 1st of Year, counted from 0001-01-01.
std::int64_t DaysBeforeYear(int Year) {
  const std::int64_t y = Year - 1;
  return y * kDaysPerYear + y / 4 - y / 100 + y / 400;
}

}  // namespace

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

// Month must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int Year, int Month) { return kMonthDays[IsLeapYear(Year)][Month - 1]; }

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  // The month is tested before DaysInMonth is called, which relies on it.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  // For 1900-01-01 this is 693595 + 1, and less DateDelta the result is 2.
  std::int64_t days = DaysBeforeYear(Year) + Day;
  for (int m = 1; m < Month; ++m) days += DaysInMonth(Year, m);
  Date = static_cast<TDateTime>(days - DateDelta);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime date = 0;
  if (!TryEncodeDate(Year, Month, Day, date)) throw EConvertError("Invalid argument to date encode");
  return date;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime& Time) {
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MSec < 0 || MSec > 999)
    return false;
  Time = static_cast<TDateTime>(((Hour * 60 + Minute) * 60 + Second) * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int MSec) {
  TDateTime time = 0;
  if (!TryEncodeTime(Hour, Minute, Second, MSec, time)) throw EConvertError("Invalid argument to time encode");
  return time;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
  // Day -1 with time 0.25 gives -1.25: before day 0 the fraction is subtracted so that it still
  // means 06:00.
  const TDateTime day = std::trunc(Date);
  const TDateTime timeOfDay = std::fabs(Time - std::trunc(Time));
  return day < 0 ? day - timeOfDay : day + timeOfDay;
}

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
  // Rounding before the split lets a time just short of midnight carry into the next day instead
  // of giving 1000 milliseconds.
  const double msecs = std::nearbyint(DateTime * MSecsPerDay);
  // 2^62 keeps the millisecond count and the day arithmetic within 64 bits.
  if (!(std::fabs(msecs) < 0x1p62)) throw EInvalidOp();
  const std::int64_t whole = static_cast<std::int64_t>(msecs);
  // Division truncates toward zero and the time comes from the magnitude: -1.25 is -108000000 ms,
  // giving day -1 and 21600000 ms, or 06:00.
  return TTimeStamp{DateDelta + whole / MSecsPerDay,
                    static_cast<std::int32_t>((whole < 0 ? -whole : whole) % MSecsPerDay)};
}

TDateParts DecodeDate(TDateTime DateTime) {
  const std::int64_t dayNumber = DateTimeToTimeStamp(DateTime).Date;
  if (dayNumber <= 0) return {};

  // Zero-based from here on, so the divisions yield whole cycles already passed. For 2000-12-31 it
  // is 730484: four 400-year cycles lead to 1601 with 146096 days left.
  std::int64_t days = dayNumber - 1;
  std::int64_t year = 1 + days / kDaysPer400Years * 400;
  days %= kDaysPer400Years;
  std::int64_t centuries = days / kDaysPer100Years;
  // Those 146096 days divide into 4 centuries, which would name the year 2001; capping at 3 keeps
  // the day in 2000.
  if (centuries == 4) centuries = 3;  // the last day of a 400-year cycle
  days -= centuries * kDaysPer100Years;
  year += centuries * 100 + days / kDaysPer4Years * 4;
  days %= kDaysPer4Years;
  std::int64_t years = days / kDaysPerYear;
  // The same cap for day 1460 of a four-year cycle, the 366th day of its leap year.
  if (years == 4) years = 3;  // the last day of a leap cycle
  days -= years * kDaysPerYear;
  year += years;

  TDateParts parts;
  parts.Year = static_cast<int>(year);
  parts.Month = 1;
  while (days >= DaysInMonth(parts.Year, parts.Month)) days -= DaysInMonth(parts.Year, parts.Month++);
  parts.Day = static_cast<int>(days) + 1;
  return parts;
}

TTimeParts DecodeTime(TDateTime DateTime) {
  const std::int32_t msecs = DateTimeToTimeStamp(DateTime).Time;
  return TTimeParts{msecs / 3600000, msecs / 60000 % 60, msecs / 1000 % 60, msecs % 1000};
}

int DayOfWeek(TDateTime DateTime) {
  const std::int64_t dayNumber = DateTimeToTimeStamp(DateTime).Date;
  // Day 1, 0001-01-01, is a Monday and gives 2.
  return dayNumber <= 0 ? 0 : static_cast<int>(dayNumber % 7) + 1;
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the local struct rather than the static one shared by localtime callers.
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace plat
