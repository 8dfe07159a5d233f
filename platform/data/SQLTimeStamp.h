#pragma once
// TSQLTimeStamp: the framework's 16-byte date-time record of time-stamp fields.

#include <cstdint>

#include "platform/rtl/DateTime.h"

namespace plat {

struct TSQLTimeStamp {
  std::int16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t Day = 0;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
  std::uint32_t Fractions = 0;  // milliseconds
  friend bool operator==(const TSQLTimeStamp&, const TSQLTimeStamp&) = default;
};
static_assert(sizeof(TSQLTimeStamp) == 16);

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime DateTime);
// The all-zero stamp is 0; a stamp outside the calendar raises EConvertError.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& Stamp);

}  // namespace plat
