/*
 * Converts between the stored 16-bit word and a bool, text or variant. A nonzero word reads as
 * true; a null field reads as false, or as empty text.
 */
#include "platform/data/BooleanField.h"

#include <cstring>

#include "platform/data/DatabaseError.h"
#include "platform/rtl/VariantConvert.h"
#include "platform/text/Collator.h"

namespace plat {

bool TBooleanField::AsBoolean() const {
  TFieldBuffer buffer = NewValueBuffer();
  if (!GetData(buffer.Data())) return false;
  std::uint16_t value;
  std::memcpy(&value, buffer.Data(), 2);
  return value != 0;
}

void TBooleanField::SetAsBoolean(bool Value) {
  const std::uint16_t native = Value ? 0xFFFF : 0;
  SetData(&native);
}

std::string TBooleanField::AsString() const {
  if (IsNull()) return {};
  return AsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsString(const std::string& Value) {
  if (Value.empty()) return Clear();
  const Collator& collator = Collator::Instance();
  // Value is compared with as many leading letters of each name as it has: "tr" fails against
  // "Fa", then matches "Tr". A longer text such as "Truest" meets the whole name and is refused.
  for (bool candidate : {false, true}) {
    const std::string name = candidate ? "True" : "False";
    if (collator.Compare(Value, std::string_view(name).substr(0, Value.size()), true) == 0)
      return SetAsBoolean(candidate);
  }
  DatabaseErrorFmt("'%s' is not a valid boolean value for field '%s'", {Value, DisplayName()});
}

void TBooleanField::SetVarValue(const TVariant& Value) { SetAsBoolean(VarToBoolean(Value)); }

}  // namespace plat
