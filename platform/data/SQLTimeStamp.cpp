/*
 * Splits a TDateTime into the calendar and clock parts of a stamp and joins them again, with
 * Fractions carrying whole milliseconds in both directions.
 */
#include "platform/data/SQLTimeStamp.h"

namespace plat {

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime DateTime) {
  const TDateParts date = DecodeDate(DateTime);
  const TTimeParts time = DecodeTime(DateTime);
  TSQLTimeStamp stamp;
  stamp.Year = static_cast<std::int16_t>(date.Year);
  stamp.Month = static_cast<std::uint16_t>(date.Month);
  stamp.Day = static_cast<std::uint16_t>(date.Day);
  stamp.Hour = static_cast<std::uint16_t>(time.Hour);
  stamp.Minute = static_cast<std::uint16_t>(time.Minute);
  stamp.Second = static_cast<std::uint16_t>(time.Second);
  stamp.Fractions = static_cast<std::uint32_t>(time.MSec);
  return stamp;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& Stamp) {
  // Month 0 and day 0 name no calendar date, so the all-zero stamp must be answered before
  // EncodeDate sees it.
  if (Stamp == TSQLTimeStamp{}) return 0;
  return ComposeDateTime(EncodeDate(Stamp.Year, Stamp.Month, Stamp.Day),
                         EncodeTime(Stamp.Hour, Stamp.Minute, Stamp.Second, static_cast<int>(Stamp.Fractions)));
}

}  // namespace plat
