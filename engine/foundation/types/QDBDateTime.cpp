/*
 * Converts between the platform's floating-point date-time value and a pair of 32-bit integers, a
 * day number and a millisecond count. The day is truncated but the time of day is rounded, so the
 * two can disagree just before midnight; only DateTimeToQDBDateTime, which has both at hand,
 * carries into the day.
 */
#include "engine/foundation/types/QDBDateTime.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"

namespace qdb {

using plat::DateDelta;
using plat::MSecsPerDay;
using plat::TDateTime;

namespace {

// The rounded millisecond count of the time of day: 0 to MSecsPerDay inclusive.
std::int32_t RoundedTimeOfDay(TDateTime DateTime) {
  // Must precede the cast, because converting NaN or infinity to an integer is undefined.
  if (!std::isfinite(DateTime)) throw plat::EInvalidOp();
  const double fraction = std::fabs(DateTime - std::trunc(DateTime));
  return static_cast<std::int32_t>(std::nearbyint(fraction * MSecsPerDay));
}

}  // namespace

TDateTime StampDateToDateTime(std::int32_t Date) {
  std::int32_t days;
  if (__builtin_sub_overflow(Date, DateDelta, &days)) throw plat::EIntOverflow();
  return days;
}

std::int32_t DateTimeToStampDate(TDateTime DateTime) {
  if (!std::isfinite(DateTime)) throw plat::EInvalidOp();
  const double day = std::trunc(DateTime) + DateDelta;
  // The range is tested while the day is still a double, as an out-of-range cast would be
  // undefined.
  if (day < std::numeric_limits<std::int32_t>::min() || day > std::numeric_limits<std::int32_t>::max())
    throw plat::EIntOverflow();
  return static_cast<std::int32_t>(day);
}

TDateTime StampTimeToDateTime(std::int32_t Time) {
  const double days = static_cast<double>(Time) / MSecsPerDay;
  // Drops whole days: 129600000 ms is 1.5 days and gives 0.5.
  return days - std::trunc(days);
}

std::int32_t DateTimeToStampTime(TDateTime DateTime) { return RoundedTimeOfDay(DateTime) % MSecsPerDay; }

TDateTime QDBDateTimeToDateTime(const TQDBDateTime& DateTime) {
  return plat::ComposeDateTime(StampDateToDateTime(DateTime.Date), StampTimeToDateTime(DateTime.Time));
}

TQDBDateTime DateTimeToQDBDateTime(TDateTime DateTime) {
  TQDBDateTime result{DateTimeToStampDate(DateTime), RoundedTimeOfDay(DateTime)};
  // 0.999999999 rounds to 86400000 ms, so day 693594 becomes 693595 with time 0.
  if (result.Time == MSecsPerDay) {
    result.Time = 0;
    if (__builtin_add_overflow(result.Date, 1, &result.Date)) throw plat::EIntOverflow();
  }
  return result;
}

}  // namespace qdb
