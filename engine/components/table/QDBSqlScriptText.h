#pragma once
// The texts of a table's SQL script as the engine's SQL parser reads them back: names,
// type names, string literals and the literal of a stored value. Numbers are written
// with "." and as the shortest text that reads back to the same value; dates and
// times in the SQL forms, whatever the session's number and date settings.

#include <string>
#include <string_view>

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

class TQDBAdvFieldDef;
class TQDBVariant;

// Name as it stands when it is a plain identifier (a letter or "_", then letters,
// digits and "_") and no reserved word; otherwise in single quotes, inner single
// quotes doubled. Anything else would read as another name, a parameter, a number or
// the end of the command.
std::string QuoteSQLName(std::string_view Name);

// The SQL type name a column of DataType is declared with.
const char* SqlTypeName(TQDBAdvancedFieldType DataType);

// Text in single quotes, inner single quotes doubled.
std::u16string SqlQuoted(std::u16string_view Text);

// Where a literal stands: a time in an INSERT row is a ToDate call; a column default
// or bound takes a constant, so there it is the quoted SQL time.
enum class TSqlLiteralPlace { Row, Definition };

// The literal of a non-null Value of the column Field: quoted text for the string and
// memo types, numbers, quoted dates, True or False, MimeToBin over the Base64 of the
// bytes of BLOBs and of byte strings (their declared size, without the stored byte
// after it).
std::u16string SqlLiteral(const TQDBVariant& Value, const TQDBAdvFieldDef& Field, TSqlLiteralPlace Place);

}  // namespace qdb
