/*
 * Converts a field's native double to and from integers, text and variants. Numeric reads go
 * through AsFloat, where null becomes 0, while AsString tests IsNull first so that null gives
 * empty text. Text and variant writes end in SetAsFloat, except that empty text clears the field.
 */
#include "platform/data/FloatField.h"

#include <cstring>

#include "platform/data/DatabaseError.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/FloatToText.h"
#include "platform/rtl/TextToFloat.h"
#include "platform/rtl/VariantConvert.h"

namespace plat {

double TFloatField::AsFloat() const {
  TFieldBuffer buffer = NewValueBuffer();
  if (!GetData(buffer.Data())) return 0;
  double value;
  std::memcpy(&value, buffer.Data(), sizeof value);
  return value;
}

std::int64_t TFloatField::AsLargeInt() const { return Round(AsFloat()); }

// Rounding comes before narrowing, so 2147483647.4 becomes 2147483647 and still fits 32 bits.
std::int32_t TFloatField::AsInteger() const { return ToInt32(AsLargeInt()); }

std::string TFloatField::AsString() const { return IsNull() ? std::string() : FloatToStr(AsFloat()); }

void TFloatField::SetAsString(const std::string& Value) {
  if (Value.empty()) return Clear();
  long double number = 0;
  if (!TryStrToFloat(Value, number))
    DatabaseErrorFmt("'%s' is not a valid floating point value for field '%s'", {Value, DisplayName()});
  SetAsFloat(static_cast<double>(number));
}

void TFloatField::SetVarValue(const TVariant& Value) { SetAsFloat(VarToDouble(Value)); }

}  // namespace plat
