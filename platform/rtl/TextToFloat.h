#pragma once
// Decimal text to reals, as the platform's real parse reads it: blanks, an optional
// sign, digits with at most one decimal separator (the settings' own, no thousands
// separators), an optional exponent "E" or "e" with an optional sign and its digits,
// blanks. At least one digit stands before the exponent. The value is read into
// extended precision; a text beyond its range is no number.

#include <string_view>

#include "platform/text/FormatSettings.h"

namespace plat {

bool TryStrToFloat(std::string_view Text, long double& Value, const TFormatSettings& Settings = FormatSettings());

// Raises EConvertError "'<text>' is not a valid floating point value".
long double StrToFloat(std::string_view Text, const TFormatSettings& Settings = FormatSettings());

}  // namespace plat
