#pragma once
// TQDBDateTime, the storage form of date-time values, and the stamps that convert
// between it and the platform's date-time value.
//
// Date counts days so that 1 is 0001-01-01 and 693594 is 1899-12-30 (the date-time
// value 0); Time counts milliseconds since midnight, 0 to 86399999. A bftDate value is
// such a day number, a bftTime value such a millisecond count.
//
// Before 1899-12-30 a date-time value is negative while its time of day still counts
// forward from midnight (-1.25 is 1899-12-29 06:00), so the time of day is the
// magnitude of the fraction and a date and a time combine away from zero.

#include <cstdint>

#include "platform/rtl/DateTime.h"

namespace qdb {

struct TQDBDateTime {
  std::int32_t Date;
  std::int32_t Time;
};
static_assert(sizeof(TQDBDateTime) == 8, "the bftDateTime layout is 8 bytes");

// The day number as a date-time value; the platform's integer overflow for day
// numbers below -2146790054.
plat::TDateTime StampDateToDateTime(std::int32_t Date);
// The value truncated toward zero, plus 693594. The platform's integer overflow when
// that does not fit 32 bits; its invalid operation for NaN and infinities.
std::int32_t DateTimeToStampDate(plat::TDateTime DateTime);

// The fraction of a day of a millisecond count.
plat::TDateTime StampTimeToDateTime(std::int32_t Time);
// The time of day of the value in milliseconds, rounded half to even; a value within
// half a millisecond of the next midnight gives 0.
std::int32_t DateTimeToStampTime(plat::TDateTime DateTime);

plat::TDateTime QDBDateTimeToDateTime(const TQDBDateTime& DateTime);
// A time of day that rounds up to the next midnight moves to the next day.
TQDBDateTime DateTimeToQDBDateTime(plat::TDateTime DateTime);

}  // namespace qdb
