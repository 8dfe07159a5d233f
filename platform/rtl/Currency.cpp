/*
 * Converts between scaled 64-bit integers, reals and text. Parsing goes text to real to scaled
 * integer, with Round doing both the rounding and the range check, while CurrToStr works on
 * integers alone and so prints every digit exactly.
 */
#include "platform/rtl/Currency.h"

#include <string>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextToFloat.h"

namespace plat {

namespace {

constexpr int kScale = 10000;

}  // namespace

// 0.03125 becomes 312.5 and is stored as 312, the even neighbour.
Currency FloatToCurr(long double Value) { return Currency{Round(Value * kScale)}; }

long double CurrToFloat(Currency Value) { return static_cast<long double>(Value.Scaled) / kScale; }

std::string CurrToStr(Currency Value, const TFormatSettings& Settings) {
  // The magnitude unsigned, so that the lowest value has one too.
  const std::uint64_t magnitude =
      Value.Scaled < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(Value.Scaled) : static_cast<std::uint64_t>(Value.Scaled);
  std::string text = Value.Scaled < 0 ? "-" : "";
  text += std::to_string(magnitude / kScale);
  // Adding 10000 keeps the leading zeros: for 120050 the remainder 50 becomes "10050", then
  // "0050", and trimming leaves "005", so the text is 12.005 with a point as separator.
  std::string decimals = std::to_string(magnitude % kScale + kScale).substr(1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += Settings.DecimalSeparator + decimals;
  return text;
}

bool TryStrToCurr(std::string_view Text, Currency& Value, const TFormatSettings& Settings) {
  long double real = 0;
  if (!TryStrToFloat(Text, real, Settings)) return false;
  try {
    // Throws before the assignment, so Value keeps its old content on failure.
    Value = FloatToCurr(real);
  } catch (const EInvalidOp&) {
    return false;
  }
  return true;
}

Currency StrToCurr(std::string_view Text, const TFormatSettings& Settings) {
  Currency value;
  if (!TryStrToCurr(Text, value, Settings))
    throw EConvertError("'" + std::string(Text) + "' is not a valid floating point value");
  return value;
}

}  // namespace plat
