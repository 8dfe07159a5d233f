#pragma once
// The platform's fixed-point currency: a signed 64-bit count of ten-thousandths, so
// four decimals from -922337203685477.5808 to 922337203685477.5807.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/FormatSettings.h"

namespace plat {

struct Currency {
  std::int64_t Scaled = 0;  // the value times 10000

  friend bool operator==(Currency, Currency) = default;
};

// A real as currency: times 10000, rounded to the nearest integer with halves to even.
// EInvalidOp for NaN, infinities and values out of the currency's range.
Currency FloatToCurr(long double Value);
long double CurrToFloat(Currency Value);

// The general form: the integer digits, then the settings' decimal separator and the
// decimals without trailing zeros, "-" before a negative value.
std::string CurrToStr(Currency Value, const TFormatSettings& Settings = FormatSettings());

// The text as the platform's real parse reads it with the settings' decimal separator;
// false when it is no number or out of the currency's range.
bool TryStrToCurr(std::string_view Text, Currency& Value, const TFormatSettings& Settings = FormatSettings());
// Raises EConvertError "'<text>' is not a valid floating point value".
Currency StrToCurr(std::string_view Text, const TFormatSettings& Settings = FormatSettings());

}  // namespace plat
