#pragma once
// Decimal text to integers, as the platform's integer parse reads it: leading blanks,
// an optional sign, then only decimal digits up to the end of the text.

#include <string_view>

namespace plat {

bool TryStrToInt(std::string_view Text, int& Value);

// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view Text);

}  // namespace plat
