/*
 * Checks the conversions between TDateTime doubles, which count days from 1899-12-30, and
 * TQDBDateTime stamps, which hold a day number and the milliseconds since midnight. The date and
 * time halves are tested alone first, with their rounding and range limits. The combined
 * conversion is then measured against the platform's own DateTimeToTimeStamp, including the carry
 * from the time into the date.
 */
#include "engine/foundation/types/QDBDateTime.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/Exception.h"

namespace qdb {
namespace {

using plat::EncodeDate;
using plat::EncodeTime;

TEST(QDBDateTime, DayNumbersCountFromTheFirstDayOfYearOne) {
  EXPECT_EQ(DateTimeToStampDate(EncodeDate(1, 1, 1)), 1);
  EXPECT_EQ(DateTimeToStampDate(0), 693594);
  EXPECT_EQ(StampDateToDateTime(693594), 0);
  EXPECT_EQ(StampDateToDateTime(1), EncodeDate(1, 1, 1));
  EXPECT_EQ(DateTimeToStampDate(0.75), 693594);
  EXPECT_EQ(DateTimeToStampDate(-0.25), 693594);  // truncation toward zero
  EXPECT_EQ(DateTimeToStampDate(-1.25), 693593);

  // The day number is the truncated double plus 693594, so -2146790054 stands for -2147483648, the
  // lowest 32-bit day. One less, or 2147483647 plus 693594, must raise instead of wrapping.
  EXPECT_EQ(StampDateToDateTime(-2146790054), -2147483648.0);
  EXPECT_THROW(StampDateToDateTime(-2146790055), plat::EIntOverflow);
  EXPECT_THROW(DateTimeToStampDate(2147483647.0), plat::EIntOverflow);
  EXPECT_THROW(DateTimeToStampDate(std::numeric_limits<double>::quiet_NaN()), plat::EInvalidOp);
}

TEST(QDBDateTime, TimesAreTheTimeOfDayInMilliseconds) {
  EXPECT_EQ(DateTimeToStampTime(0.75), 64800000);
  EXPECT_EQ(StampTimeToDateTime(64800000), 0.75);
  EXPECT_EQ(DateTimeToStampTime(EncodeTime(23, 59, 59, 999)), 86399999);
  // Before 1899-12-30 the time of day still counts forward: -0.25 is 06:00.
  EXPECT_EQ(DateTimeToStampTime(-0.25), 21600000);
  EXPECT_EQ(DateTimeToStampTime(0.5 / 86400000), 0);      // half a millisecond: to even
  EXPECT_EQ(DateTimeToStampTime(1.5 / 86400000), 2);
  EXPECT_EQ(DateTimeToStampTime(1 - 0.1 / 86400000), 0);  // rounds up to midnight
}

TEST(QDBDateTime, DateTimesRoundTrip) {
  const double values[] = {
      0, 0.75, EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45), -1.25, -0.25,
      EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999),
      EncodeDate(1812, 9, 7) - EncodeTime(12, 0, 0, 0) /* noon, before 1899 */,
  };
  // The same moment back: -0.25 comes back as 0.25, both 1899-12-30 06:00.
  for (double value : values) {
    const TQDBDateTime stamp = DateTimeToQDBDateTime(value);
    const plat::TTimeStamp expected = plat::DateTimeToTimeStamp(value);
    const plat::TTimeStamp actual = plat::DateTimeToTimeStamp(QDBDateTimeToDateTime(stamp));
    EXPECT_EQ(actual.Date, expected.Date) << value;
    EXPECT_EQ(actual.Time, expected.Time) << value;
    EXPECT_EQ(stamp.Date, expected.Date) << value;
    EXPECT_EQ(stamp.Time, expected.Time) << value;
  }
  // The double is -1 - 0.25 = -1.25: the day truncates to -1, giving 693593, and the fraction
  // without its sign gives 06:00.
  const TQDBDateTime early = DateTimeToQDBDateTime(EncodeDate(1899, 12, 29) - 0.25);
  EXPECT_EQ(early.Date, 693593);
  EXPECT_EQ(early.Time, 21600000);

  // The time rounds up to 86400000, a full day, so it becomes 0 and the date must move from 693594
  // to 693595.
  const TQDBDateTime carried = DateTimeToQDBDateTime(1 - 0.1 / 86400000);
  EXPECT_EQ(carried.Date, 693595);
  EXPECT_EQ(carried.Time, 0);
}

}  // namespace
}  // namespace qdb
