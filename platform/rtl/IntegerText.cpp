#include "platform/rtl/IntegerText.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/rtl/Exception.h"

namespace plat {

bool TryStrToInt(std::string_view Text, int& Value) {
  size_t i = Text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  const bool negative = Text[i] == '-';
  if (Text[i] == '-' || Text[i] == '+') ++i;
  if (i == Text.size()) return false;

  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                      : std::numeric_limits<int>::max();
  std::int64_t magnitude = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    magnitude = magnitude * 10 + (Text[i] - '0');
    if (magnitude > limit) return false;
  }
  Value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

int StrToInt(std::string_view Text) {
  int value = 0;
  if (!TryStrToInt(Text, value)) throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return value;
}

}  // namespace plat
