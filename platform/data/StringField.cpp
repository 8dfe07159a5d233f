/*
 * Stores text in a fixed-size buffer and converts numbers, dates and Booleans by way of that text.
 * Typed reads parse what AsString returns, and typed writes format their value and hand it to
 * SetAsString. Null reads as empty text, which is also what the parsers then receive.
 */
#include "platform/data/StringField.h"

#include <algorithm>
#include <cstring>

#include "platform/data/DatabaseError.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FloatToText.h"
#include "platform/rtl/IntegerText.h"
#include "platform/rtl/TextToFloat.h"
#include "platform/rtl/VariantConvert.h"
#include "platform/text/CodePage.h"

namespace plat {

std::string TStringField::AsString() const {
  // Read straight into the result: one buffer instead of a scratch copy and a string.
  std::string text(ValueBufferSize(), '\0');
  if (!GetData(text.data())) return {};
  // The text ends at the first zero byte or after Size bytes, whichever comes first. With Size 5,
  // the bytes "ab", zero, "xy" give "ab", and five characters without a zero among them are kept
  // whole.
  text.resize(strnlen(text.data(), static_cast<std::size_t>(Size())));
  return text;
}

void TStringField::SetAsString(const std::string& Value) {
  // The buffer has the full native size whatever the length of Value, since SetData gets only a
  // pointer and no length.
  TFieldBuffer buffer(static_cast<std::size_t>(DataSize()));
  // Longer text is cut without an error: with Size 3, "abcd" is stored as "abc". The limit is
  // Size, not DataSize, which leaves the last byte for the ending zero.
  std::memcpy(buffer.Data(), Value.data(), std::min(Value.size(), static_cast<std::size_t>(Size())));
  SetData(buffer.Data());
}

std::u16string TStringField::AsWideString() const { return AnsiToWide(AsString()); }
// Conversion comes before the cut, so Size limits the ANSI bytes and not the UTF-16 units.
void TStringField::SetAsWideString(const std::u16string& Value) { SetAsString(WideToAnsi(Value)); }

std::int32_t TStringField::AsInteger() const { return StrToInt(AsString()); }
void TStringField::SetAsInteger(std::int32_t Value) { SetAsString(std::to_string(Value)); }
std::int64_t TStringField::AsLargeInt() const { return StrToInt64(AsString()); }
void TStringField::SetAsLargeInt(std::int64_t Value) { SetAsString(std::to_string(Value)); }
double TStringField::AsFloat() const { return static_cast<double>(StrToFloat(AsString())); }
void TStringField::SetAsFloat(double Value) { SetAsString(FloatToStr(Value)); }
TDateTime TStringField::AsDateTime() const { return StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

bool TStringField::AsBoolean() const {
  const std::string text = AsString();
  // Empty text has no first character to test, so it is mapped to zero and, like a null field,
  // reads as false.
  switch (text.empty() ? '\0' : text[0]) {
    case 'T': case 't': case 'Y': case 'y': case '1':
      return true;
    case 'F': case 'f': case 'N': case 'n': case '0': case '\0':
      return false;
    default:
      DatabaseErrorFmt("'%s' is not a valid boolean value for field '%s'", {text, DisplayName()});
  }
}

void TStringField::SetAsBoolean(bool Value) { SetAsString(Value ? "T" : "F"); }

void TStringField::SetVarValue(const TVariant& Value) { SetAsString(VarToAnsi(Value)); }

}  // namespace plat
