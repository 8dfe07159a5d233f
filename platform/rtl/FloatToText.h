#pragma once
// Real numbers as text, following the original platform's rules: decimal rounding
// half away from zero, exponents with a minimum number of digits, "NAN" and "INF".
// Values are taken in extended precision, as the platform's routines took them.

#include <string>

#include "platform/text/FormatSettings.h"

namespace plat {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// A value as decimal digits: value = 0.Digits x 10^Exponent. Digits has no trailing
// zeros and is empty for zero (and for NaN and infinities, which Special names).
struct TFloatRec {
  int Exponent = 0;
  bool Negative = false;
  std::string Digits;
  enum class Special { None, NaN, Inf } Kind = Special::None;
};

// Rounds Value to at most Precision significant digits and at most Decimals digits
// after the decimal point.
TFloatRec FloatToDecimal(long double Value, int Precision, int Decimals);

// Precision: significant digits (1..18). Digits: minimum exponent digits for the
// general and exponent formats (0..4), digits after the separator for the others.
std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                        const TFormatSettings& Settings = FormatSettings());

// The general format with 15 significant digits.
std::string FloatToStr(long double Value, const TFormatSettings& Settings = FormatSettings());

}  // namespace plat
