#pragma once
// Dates and times as text in a TFormatSettings, by the platform's rules.
//
// FormatDateTime letters (either case): y (yy, yyyy), m (m, mm, mmm, mmmm; minutes
// right after an hour), d (d, dd, ddd, dddd, ddddd short date, dddddd long date),
// h, hh, n, nn, s, ss, z, zzz, t (short time), tt (long time), c (short date, then
// the long time unless it is midnight), am/pm, a/p, ampm, "/" and ":" for the
// settings' separators, text in apostrophes or double quotes as it stands. An empty
// format means "c".
//
// The parses read numbers separated by the settings' separators in the order of the
// short date format; a date with two numbers takes the current year, a two-digit year
// lies within the century window. Blanks around the parts are allowed; anything else
// left over fails.

#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "platform/text/FormatSettings.h"

namespace plat {

std::string FormatDateTime(std::string_view Format, TDateTime DateTime,
                           const TFormatSettings& Settings = FormatSettings());

std::string DateToStr(TDateTime Date, const TFormatSettings& Settings = FormatSettings());
std::string TimeToStr(TDateTime Time, const TFormatSettings& Settings = FormatSettings());
std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings = FormatSettings());

bool TryStrToDate(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
bool TryStrToTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
bool TryStrToDateTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());

// EConvertError "'<text>' is not a valid date" (time, date and time).
TDateTime StrToDate(std::string_view Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToTime(std::string_view Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateTime(std::string_view Text, const TFormatSettings& Settings = FormatSettings());

}  // namespace plat
