/*
 * Converts date and time values to and from text and variants by way of TDateTime, leaving the
 * native form to the dataset by passing false for NativeFormat.
 */
#include "platform/data/DateTimeField.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/VariantConvert.h"

namespace plat {

int TDateTimeField::DataSize() const { return DataType() == ftDateTime ? 8 : 4; }

TDateTime TDateTimeField::AsDateTime() const {
  TDateTime value = 0;
  // A null field reads as 0, which a stored value can also be; AsString therefore asks IsNull
  // first and gives empty text.
  return GetData(&value, false) ? value : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime Value) { SetData(&Value, false); }

std::string TDateTimeField::AsString() const {
  if (IsNull()) return {};
  switch (DataType()) {
    case ftDate: return DateToStr(AsDateTime());
    case ftTime: return TimeToStr(AsDateTime());
    default: return DateTimeToStr(AsDateTime());
  }
}

void TDateTimeField::SetAsString(const std::string& Value) {
  // Empty text makes the field null instead of reaching the parser.
  if (Value.empty()) return Clear();
  switch (DataType()) {
    case ftDate: return SetAsDateTime(StrToDate(Value));
    case ftTime: return SetAsDateTime(StrToTime(Value));
    default: return SetAsDateTime(StrToDateTime(Value));
  }
}

void TDateTimeField::SetVarValue(const TVariant& Value) { SetAsDateTime(VarToDateTime(Value)); }

}  // namespace plat
