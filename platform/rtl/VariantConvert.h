#pragma once
// A variant read as another kind of value, by the platform's variant rules: numbers
// and Booleans (True is -1) convert among themselves, reals round to integers with
// halves to even, text is parsed and written through FormatSettings(), a date is its
// day number. Null, empty, arrays and text that is no number raise.

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

namespace plat {

std::int64_t VarToInt64(const TVariant& V);
double VarToDouble(const TVariant& V);
bool VarToBoolean(const TVariant& V);
TDateTime VarToDateTime(const TVariant& V);
// Null and empty give the empty text.
std::string VarToAnsi(const TVariant& V);
std::u16string VarToWide(const TVariant& V);

}  // namespace plat
