#pragma once
// TDateFormater: the date formats of the SQL functions TODATE and TOSTRING.
//
// A format is cut once into keyword tokens (YYYY, MON, DD, HH24, NN, AMPM, ...,
// compared without regard to case, the longest keyword first) and literal text (any
// other characters, or text in apostrophes or double quotes). The formater then
// prints date-time values by it and reads them back. Month and day names come from
// the format settings it is given.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/types/QDBFieldTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/FormatSettings.h"

namespace qdb {

enum TDateFormatType : std::uint8_t {
  dfYYYY, dfYY, dfYEAR, dfQ, dfMONTH, dfMON, dfMM, dfM, dfRM, dfDDD, dfDD, dfDAY, dfDY, dfDW, dfD,  // date
  dfHH12, dfHH24, dfHH, dfH12, dfH24, dfH, dfNN, dfN, dfSS, dfS, dfAMPM,                           // time
  dfText,
};

struct TDateFormatToken {
  TDateFormatType TokenType;
  std::string Text;  // the characters as written, or the literal text
};

class TDateFormater {
public:
  explicit TDateFormater(std::string_view DateFormat,
                         const plat::TFormatSettings& Settings = plat::FormatSettings());

  // Reads a value printed by the format. Fields the format lacks stay 0; when the
  // year, the month or the day is 0 the date part is 1899-12-30, so a format without
  // them reads a pure time. Characters after the last token are ignored. Raises the platform's conversion error for a number, name or date
  // that cannot be read, and 30129 for a bad AM/PM word.
  plat::TDateTime ToDate(std::string_view str) const;

  // Raises 30135 "Date-time value %s lies outside the years 1 to 9999" for a value
  // that is not, rounded to the millisecond, between 0001-01-01 and 9999-12-31 (NaN
  // and infinities included), so that the text never exceeds GetStringMaxSize.
  std::string ToString(plat::TDateTime dt) const;

  // The longest text ToString can produce.
  std::int32_t GetStringMaxSize() const;

  // aftTime for a format of time tokens only, aftDate for date tokens only, else
  // aftDateTime.
  TQDBAdvancedFieldType GetDataType() const;

  // One line per token: "1 <dfDD> = 'dd'" and a line break.
  std::string DebugGetTotenList() const;

private:
  void Tokenize(std::string_view format);

  std::vector<TDateFormatToken> FDateFormat;
  const plat::TFormatSettings& FSettings;
};

}  // namespace qdb
