#pragma once
// The fixed SQL forms of dates and times, tried before the locale's own forms:
//   date       YYYY-MM-DD
//   time       HH:NN:SS
//   timestamp  YYYY-MM-DD HH:NN:SS
// Each part is a run of exactly that many digits; any one non-digit character ends a
// part, so "2024/03/05" and "2024 03 05" are dates too, and one character may follow
// the last part. False (Value unchanged) for any other text; a text of the right
// shape with an impossible date or time (month 13, hour 25) raises the platform's
// conversion error.

#include <string_view>

#include "platform/rtl/DateTime.h"

namespace qdb {

bool ParseSQLDate(std::string_view Text, plat::TDateTime& Value);
bool ParseSQLTime(std::string_view Text, plat::TDateTime& Value);
bool ParseSQLTimestamp(std::string_view Text, plat::TDateTime& Value);

}  // namespace qdb
