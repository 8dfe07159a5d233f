/*
 * Reads the stored stamp and converts text and variants by way of TDateTime; a null field gives an
 * all-zero stamp, or empty text from AsString.
 */
#include "platform/data/SQLTimeStampField.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/VariantConvert.h"

namespace plat {

TSQLTimeStamp TSQLTimeStampField::AsSQLTimeStamp() const {
  TSQLTimeStamp stamp;
  return GetData(&stamp, false) ? stamp : TSQLTimeStamp{};
}

std::string TSQLTimeStampField::AsString() const { return IsNull() ? std::string() : DateTimeToStr(AsDateTime()); }

void TSQLTimeStampField::SetAsString(const std::string& Value) {
  if (Value.empty()) return Clear();
  SetAsDateTime(StrToDateTime(Value));
}

void TSQLTimeStampField::SetVarValue(const TVariant& Value) { SetAsDateTime(VarToDateTime(Value)); }

}  // namespace plat
