#include "platform/rtl/IntegerText.h"

#include <limits>
#include <string>

#include "platform/rtl/Exception.h"

namespace plat {

namespace {

// Reads the text as an integer of type Int; false when it is no integer or does not
// fit. The magnitude is gathered unsigned, so that the lowest value fits too.
template <class Int>
bool TryReadInteger(std::string_view Text, Int& Value) {
  using Magnitude = std::make_unsigned_t<Int>;
  size_t i = Text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  const bool negative = Text[i] == '-';
  if (Text[i] == '-' || Text[i] == '+') ++i;
  if (i == Text.size()) return false;

  const Magnitude limit = static_cast<Magnitude>(std::numeric_limits<Int>::max()) + (negative ? 1 : 0);
  Magnitude magnitude = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    const Magnitude digit = static_cast<Magnitude>(Text[i] - '0');
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // Two's complement negation of the magnitude, done unsigned: -limit is the lowest value.
  Value = static_cast<Int>(negative ? Magnitude{0} - magnitude : magnitude);
  return true;
}

template <class Int>
Int ReadInteger(std::string_view Text) {
  Int value = 0;
  if (!TryReadInteger(Text, value)) throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return value;
}

}  // namespace

bool TryStrToInt(std::string_view Text, int& Value) { return TryReadInteger(Text, Value); }
bool TryStrToInt64(std::string_view Text, std::int64_t& Value) { return TryReadInteger(Text, Value); }

int StrToInt(std::string_view Text) { return ReadInteger<int>(Text); }
std::int64_t StrToInt64(std::string_view Text) { return ReadInteger<std::int64_t>(Text); }

}  // namespace plat
