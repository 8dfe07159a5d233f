#pragma once
// How numbers and dates are written as text and read back. One object is active for
// the whole process; separators are never switched behind a caller's back. Callers
// that need a fixed form (file formats, SQL literals) pass the invariant preset.
//
// Texts are in the engine code page. Date and time formats use the platform's format
// letters: d m y for the date, h n s z for the time ("m" right after "h" is minutes),
// "/" and ":" for the two separators, quoted text as it stands. Month and day names
// are fixed tables, not read from the environment, so that the longest date text a
// format can produce is known in advance.

#include <array>
#include <string>

namespace plat {

struct TFormatSettings {
  char DecimalSeparator;
  char ThousandSeparator;
  std::string CurrencyString;
  unsigned char CurrencyFormat;    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  unsigned char NegCurrFormat;     // 0..15, the platform's negative currency patterns
  unsigned char CurrencyDecimals;

  char DateSeparator;
  char TimeSeparator;
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::string TimeAMString;
  std::string TimePMString;
  std::array<std::string, 12> ShortMonthNames;  // January first
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;     // Sunday first
  std::array<std::string, 7> LongDayNames;
  // A two-digit year read from text lies within this many years before the current
  // year and less than 100 - TwoDigitYearCenturyWindow after it.
  int TwoDigitYearCenturyWindow;

  static const TFormatSettings& Russian();
  static const TFormatSettings& Invariant();
};

// The process's settings: the Russian preset, which is what the application runs with.
const TFormatSettings& FormatSettings();

}  // namespace plat
