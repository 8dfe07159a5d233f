#include "platform/text/FormatSettings.h"

namespace plat {

const TFormatSettings& TFormatSettings::Russian() {
  static const TFormatSettings settings{
      .DecimalSeparator = ',',
      .ThousandSeparator = '\xA0',          // no-break space in Windows-1251
      .CurrencyString = "\xF0\x2E",         // "р." in Windows-1251
      .CurrencyFormat = 3,
      .NegCurrFormat = 8,
      .CurrencyDecimals = 2,
  };
  return settings;
}

const TFormatSettings& TFormatSettings::Invariant() {
  static const TFormatSettings settings{
      .DecimalSeparator = '.',
      .ThousandSeparator = ',',
      .CurrencyString = "\xA4",             // generic currency sign
      .CurrencyFormat = 0,
      .NegCurrFormat = 0,
      .CurrencyDecimals = 2,
  };
  return settings;
}

const TFormatSettings& FormatSettings() { return TFormatSettings::Russian(); }

}  // namespace plat
