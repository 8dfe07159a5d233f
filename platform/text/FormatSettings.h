#pragma once
// How numbers (and later dates) are written as text. One object is active for the
// whole process; the separators are never switched behind a caller's back. Callers
// that need a fixed form (file formats, SQL literals) pass the invariant preset.

#include <string>

namespace plat {

struct TFormatSettings {
  char DecimalSeparator;
  char ThousandSeparator;
  std::string CurrencyString;  // engine code page
  unsigned char CurrencyFormat;    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  unsigned char NegCurrFormat;     // 0..15, the platform's negative currency patterns
  unsigned char CurrencyDecimals;

  static const TFormatSettings& Russian();
  static const TFormatSettings& Invariant();
};

// The process's settings: the Russian preset, which is what the application runs with.
const TFormatSettings& FormatSettings();

}  // namespace plat
