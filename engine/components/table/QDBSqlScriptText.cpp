/*
 * Builds the pieces of an SQL script: names, type names and literals. SqlLiteral picks a literal's
 * form by the column's definition, not by the value's own type, and leaves the digits to the
 * helpers of the unnamed namespace. Those format plain ASCII and widen it, while text values and
 * names get their quotes doubled. No state is kept between calls, so the order of calls does not
 * matter.
 */
#include "engine/components/table/QDBSqlScriptText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "engine/components/definitions/QDBAdvFieldDef.h"
#include "engine/components/sqlwords/ReservedWord.h"
#include "engine/foundation/formats/StringFormat_MIME64.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

// A letter of any script: a character with a case form (the engine's names are in a
// single-byte code page, whose letters all have one).
bool IsLetter(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  // A character without case forms, such as a CJK ideograph, is no letter here, so a name holding
  // one ends up quoted.
  return c >= 0x80 && (plat::UpperCaseCodePoint(c) != c || plat::LowerCaseCodePoint(c) != c);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsPlainIdentifier(std::u16string_view Name) {
  // The empty test must come first, since Name[0] is read right after it; an empty name is not
  // plain and is written as two quotes.
  if (Name.empty() || !(IsLetter(Name[0]) || Name[0] == u'_')) return false;
  for (char16_t c : Name)
    if (!(IsLetter(c) || IsDigit(c) || c == u'_')) return false;
  return true;
}

// Widens char by char without a code page, which is right for ASCII input alone; text with other
// characters has to go through AnsiToWide.
std::u16string Ascii(std::string_view Text) { return std::u16string(Text.begin(), Text.end()); }

// The shortest text that reads back to the same Value, with "." as decimal point.
template <typename Real>
std::u16string RealText(Real Value) {
  char buffer[64];
  // Without a format argument to_chars gives the shortest round-trip text and ignores the locale.
  // Real must stay the stored type: the single 0.1 gives "0.1", but widened to double first it
  // would give 0.10000000149011612.
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return Ascii(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::u16string NumberText(const TQDBVariant& Value) {
  // Here the value's own type decides. Unsigned 32-bit values are read as such, and integers
  // without a case of their own go through 64 bits.
  switch (Value.DataType()) {
    case bftSingle: return RealText(Value.AsSingle());
    case bftDouble:
    case bftCurrency: return RealText(Value.AsDouble());
    case bftExtended: return RealText(Value.AsExtended());
    case bftUnsignedInt32: return Ascii(std::to_string(Value.AsCardinal()));
    default: return Ascii(std::to_string(Value.AsInt64()));
  }
}

std::u16string DateText(const TQDBVariant& Value) {
  const plat::TDateParts date = plat::DecodeDate(Value.AsTDate());
  char buffer[32];
  // Zero padding keeps the fields at fixed places: year 987, March 5 becomes 0987-03-05.
  std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2d", date.Year, date.Month, date.Day);
  return Ascii(buffer);
}

// Hours, minutes and seconds; the script carries no milliseconds.
std::u16string TimeText(const TQDBVariant& Value) {
  // The division cuts and does not round: 3723999 gives 3723 seconds, then 3723 / 3600 = 1, 62 %
  // 60 = 2 and 3723 % 60 = 3, so 01:02:03.
  const std::int32_t seconds = Value.AsQDBTime() / 1000;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return Ascii(buffer);
}

std::u16string MimeToBin(const TQDBVariant& Value, std::int32_t Length) {
  // The length is passed along because the bytes may hold zeros and the caller may want fewer than
  // are stored. Base64 has no single quote, so nothing needs doubling.
  const std::string_view bytes(static_cast<const char*>(Value.pData()), static_cast<std::size_t>(Length));
  return u"MimeToBin('" + Ascii(TStringFormat_MIME64().StrTo(bytes)) + u"')";
}

}  // namespace

std::string QuoteSQLName(std::string_view Name) {
  const std::u16string wide = plat::AnsiToWide(Name);
  // The test needs wide characters to find case forms outside ASCII, but the name is returned in
  // its own bytes.
  if (IsPlainIdentifier(wide) && GetReservedWordIndex(wide) < 0) return std::string(Name);
  std::string quoted = "'";
  for (char c : Name) {
    if (c == '\'') quoted += c;
    quoted += c;
  }
  return quoted + "'";
}

const char* SqlTypeName(TQDBAdvancedFieldType DataType) {
  // Indexed by the enum's value, so the order must follow TQDBAdvancedFieldType. A new type needs
  // its name at the same position; too short a list still compiles and leaves null pointers at its
  // end.
  static const char* const kNames[AdvancedFieldTypeCount] = {
      "UNKNOWN",         "CHAR",           "VARCHAR",         "WIDECHAR",           "WIDESTRING",
      "SHORTINT",        "SMALLINT",       "INTEGER",         "LARGEINT",           "BYTE",
      "WORD",            "CARDINAL",       "AUTOINC",         "AUTOINCSHORTINT",    "AUTOINCSMALLINT",
      "AUTOINCINTEGER",  "AUTOINCLARGEINT", "AUTOINCBYTE",    "AUTOINCWORD",        "AUTOINCCARDINAL",
      "SINGLE",          "FLOAT",          "EXTENDED",        "LOGICAL",            "CURRENCY",
      "DATE",            "TIME",           "DATETIME",        "TIMESTAMP",          "BYTES",
      "VARBYTES",        "BLOB",           "GRAPHIC",         "MEMO",               "FORMATTEDMEMO",
      "WIDEMEMO",        "GUID",
  };
  return kNames[DataType < AdvancedFieldTypeCount ? DataType : aftUnknown];
}

std::u16string SqlQuoted(std::u16string_view Text) {
  std::u16string quoted = u"'";
  for (char16_t c : Text) {
    // The quote is added once here and once below: O'Neil becomes 'O''Neil'.
    if (c == u'\'') quoted += c;
    quoted += c;
  }
  return quoted + u"'";
}

std::u16string SqlLiteral(const TQDBVariant& Value, const TQDBAdvFieldDef& Field, TSqlLiteralPlace Place) {
  const TQDBAdvancedFieldType DataType = Field.DataType;
  if (IsStringAdvancedFieldType(DataType) || DataType == aftMemo || DataType == aftWideMemo)
    return SqlQuoted(Value.AsWideString());
  if (IsNumericAdvancedFieldType(DataType)) return NumberText(Value);
  switch (DataType) {
    case aftBoolean: return Value.AsBoolean() ? u"True" : u"False";
    case aftDate: return u"'" + DateText(Value) + u"'";
    case aftTime:
      if (Place == TSqlLiteralPlace::Row) return u"ToDate('" + TimeText(Value) + u"','HH24:NN:SS')";
      return u"'" + TimeText(Value) + u"'";
    case aftDateTime:
    case aftTimeStamp: return u"'" + DateText(Value) + u" " + TimeText(Value) + u"'";
    case aftBytes:
    // The smaller size drops what is stored past the declared one: 11 bytes in a column of size 10
    // give 10.
    case aftVarBytes: return MimeToBin(Value, std::min(Value.DataSize(), Field.Size));
    default: return MimeToBin(Value, Value.DataSize());
  }
}

}  // namespace qdb
