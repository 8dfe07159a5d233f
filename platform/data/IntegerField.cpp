/*
 * Handles integers of 2, 4 and 8 bytes through one 64-bit path, with the field type choosing
 * width, sign and range. Reads widen the native bytes in AsLargeInt, and the other getters build
 * on it. Writes from text, floats and variants end in SetAsLargeInt, which checks the range before
 * it stores. Null reads as 0 from AsLargeInt but as empty text from AsString.
 */
#include "platform/data/IntegerField.h"

#include <cstring>
#include <limits>

#include "platform/data/DatabaseError.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/IntegerText.h"
#include "platform/rtl/VariantConvert.h"

namespace plat {

namespace {

struct TIntegerRange {
  std::int64_t Min;
  std::int64_t Max;
};

TIntegerRange TypeRange(TFieldType DataType) {
  switch (DataType) {
    case ftSmallint: return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
    case ftWord: return {0, std::numeric_limits<std::uint16_t>::max()};
    case ftLargeint: return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    // ftInteger and ftAutoInc land here; the 32-bit range has to agree with the 4 bytes DataSize
    // gives them.
    default: return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
  }
}

}  // namespace

int TIntegerField::DataSize() const {
  switch (DataType()) {
    case ftSmallint: case ftWord: return 2;
    case ftLargeint: return 8;
    default: return 4;
  }
}

std::int64_t TIntegerField::AsLargeInt() const {
  TFieldBuffer buffer = NewValueBuffer();
  if (!GetData(buffer.Data())) return 0;
  // Copying into a variable of the exact native type gives the right sign on widening: the bytes
  // FF FF read as -1 for ftSmallint and as 65535 for ftWord.
  switch (DataType()) {
    case ftSmallint: { std::int16_t v; std::memcpy(&v, buffer.Data(), 2); return v; }
    case ftWord: { std::uint16_t v; std::memcpy(&v, buffer.Data(), 2); return v; }
    case ftLargeint: { std::int64_t v; std::memcpy(&v, buffer.Data(), 8); return v; }
    default: { std::int32_t v; std::memcpy(&v, buffer.Data(), 4); return v; }
  }
}

void TIntegerField::SetAsLargeInt(std::int64_t Value) {
  // The two bounds work as a pair: a nonzero value in either one replaces the type's range on both
  // sides, so a caller who narrows one must set the other too. With 0 and 100, the value -1 is
  // refused.
  const TIntegerRange range = FMinValue != 0 || FMaxValue != 0 ? TIntegerRange{FMinValue, FMaxValue} : TypeRange(DataType());
  if (Value < range.Min || Value > range.Max) RangeError(Value, range.Min, range.Max);
  // The native form is the value's low bytes, little-endian, which the range check
  // has made sure hold all of it.
  SetData(&Value);
}

std::int32_t TIntegerField::AsInteger() const { return ToInt32(AsLargeInt()); }

// The range check sees the rounded value, so a smallint field takes 32767.4 as 32767.
void TIntegerField::SetAsFloat(double Value) { SetAsLargeInt(Round(Value)); }

std::string TIntegerField::AsString() const { return IsNull() ? std::string() : std::to_string(AsLargeInt()); }

void TIntegerField::SetAsString(const std::string& Value) {
  if (Value.empty()) return Clear();
  std::int64_t number = 0;
  // Only text that does not parse as a 64-bit integer fails here. "70000" for a word field parses,
  // and is then refused by the range check in SetAsLargeInt.
  if (!TryStrToInt64(Value, number))
    DatabaseErrorFmt("'%s' is not a valid integer value for field '%s'", {Value, DisplayName()});
  SetAsLargeInt(number);
}

TVariant TIntegerField::GetAsVariant() const {
  // The narrowing casts lose nothing, because AsLargeInt read the value at that same width.
  switch (DataType()) {
    case ftSmallint: return TVariant::FromSmallint(static_cast<std::int16_t>(AsLargeInt()));
    case ftWord: return TVariant::FromWord(static_cast<std::uint16_t>(AsLargeInt()));
    case ftLargeint: return TVariant::FromInt64(AsLargeInt());
    default: return TVariant::FromInteger(static_cast<std::int32_t>(AsLargeInt()));
  }
}

void TIntegerField::SetVarValue(const TVariant& Value) { SetAsLargeInt(VarToInt64(Value)); }

}  // namespace plat
