#pragma once
// Decimal text to integers, as the platform's integer parse reads it: leading blanks,
// an optional sign, then only decimal digits up to the end of the text.

#include <cstdint>
#include <string_view>

namespace plat {

bool TryStrToInt(std::string_view Text, int& Value);
bool TryStrToInt64(std::string_view Text, std::int64_t& Value);

// Raise EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view Text);
std::int64_t StrToInt64(std::string_view Text);

}  // namespace plat
