#pragma once
// The platform's date-time value and its calendar.
//
// A TDateTime counts days from 1899-12-30 (the value 0); the fraction is the time of
// day. Before that day the value is negative but its fraction still counts forward
// from midnight: -1.25 is 1899-12-29 06:00, and -0.25 is 1899-12-30 06:00. The
// calendar is the proleptic Gregorian one, years 1 to 9999.

#include <cstdint>

namespace plat {

using TDateTime = double;

// Days from 0001-01-01 (day 1) to 1899-12-30, and the length of a day.
constexpr std::int32_t DateDelta = 693594;
constexpr std::int32_t MSecsPerDay = 86400000;

// A date-time as whole days and milliseconds: Date counts 0001-01-01 as 1, Time runs
// from 0 to MSecsPerDay - 1.
struct TTimeStamp {
  std::int64_t Date;
  std::int32_t Time;
};

struct TDateParts {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

struct TTimeParts {
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MSec = 0;
};

bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month);

// The day of a calendar date (no time of day); false, or EConvertError "Invalid
// argument to date encode", for a date outside the calendar.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
TDateTime EncodeDate(int Year, int Month, int Day);

// The fraction of a day for a time of day; false, or EConvertError "Invalid argument
// to time encode", for hours past 23, minutes or seconds past 59, or a thousand
// milliseconds and more.
bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime& Time);
TDateTime EncodeTime(int Hour, int Minute, int Second, int MSec);

// A day and a time of day as one value, with the time counted forward also before
// 1899-12-30.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);

// The value rounded to the millisecond and split; EInvalidOp for NaN, infinities and
// values too large to count in milliseconds.
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime);

// Year 0, month 0 and day 0 for a value before 0001-01-01.
TDateParts DecodeDate(TDateTime DateTime);
TTimeParts DecodeTime(TDateTime DateTime);

// 1 for Sunday to 7 for Saturday; 0 before 0001-01-01.
int DayOfWeek(TDateTime DateTime);

// The year of the local calendar today.
int CurrentYear();

}  // namespace plat
