#include "platform/rtl/TextToFloat.h"

#include <charconv>
#include <string>

#include "platform/rtl/Exception.h"

namespace plat {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends the run of digits at Text[i...] to Out; the number of digits read.
size_t CopyDigits(std::string_view Text, size_t& i, std::string& Out) {
  const size_t start = i;
  while (i < Text.size() && IsDigit(Text[i])) Out += Text[i++];
  return i - start;
}

// The text in the form std::from_chars reads ('.' as separator, no blanks, no plus
// sign); false when it does not follow the platform's syntax.
bool Normalize(std::string_view Text, char DecimalSeparator, std::string& Out) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
    if (Text[i] == '-') Out += '-';
    ++i;
  }
  size_t digits = CopyDigits(Text, i, Out);
  if (i < Text.size() && Text[i] == DecimalSeparator) {
    Out += '.';
    ++i;
    digits += CopyDigits(Text, i, Out);
  }
  if (digits == 0) return false;
  if (i < Text.size() && (Text[i] == 'E' || Text[i] == 'e')) {
    Out += 'e';
    ++i;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) Out += Text[i++];
    if (CopyDigits(Text, i, Out) == 0) return false;
  }
  while (i < Text.size() && Text[i] == ' ') ++i;
  return i == Text.size();
}

}  // namespace

bool TryStrToFloat(std::string_view Text, long double& Value, const TFormatSettings& Settings) {
  std::string normalized;
  if (!Normalize(Text, Settings.DecimalSeparator, normalized)) return false;
  long double parsed = 0;
  const char* end = normalized.data() + normalized.size();
  const auto [stop, error] = std::from_chars(normalized.data(), end, parsed);
  if (error != std::errc() || stop != end) return false;
  Value = parsed;
  return true;
}

long double StrToFloat(std::string_view Text, const TFormatSettings& Settings) {
  long double value = 0;
  if (!TryStrToFloat(Text, value, Settings))
    throw EConvertError("'" + std::string(Text) + "' is not a valid floating point value");
  return value;
}

}  // namespace plat
