// The arithmetic of TQDBVariant: unary minus and the four binary operations.

#include <cstdint>
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBResultDataType.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/rtl/Arithmetic.h"

namespace qdb {

namespace {

// Integer arithmetic of the platform without overflow checks: sums, differences and
// products wrap in the width of Int (done unsigned, where wrapping is defined), and a
// quotient truncates, trapping on a zero divisor and on the lowest value over -1.
template <class Int>
Int Integers(Int a, Int b, char Operator) {
  using Bits = std::make_unsigned_t<Int>;
  switch (Operator) {
    case '+': return static_cast<Int>(static_cast<Bits>(a) + static_cast<Bits>(b));
    case '-': return static_cast<Int>(static_cast<Bits>(a) - static_cast<Bits>(b));
    case '*': return static_cast<Int>(static_cast<Bits>(a) * static_cast<Bits>(b));
    default: return plat::IntDiv(a, b);
  }
}

// The narrow integers are worked in 32 bits and wrap when stored back.
template <class Narrow>
Narrow In32Bits(Narrow a, Narrow b, char Operator) {
  return static_cast<Narrow>(Integers<std::int32_t>(a, b, Operator));
}

long double Reals(long double a, long double b, char Operator) {
  switch (Operator) {
    case '+': return plat::RealAdd(a, b);
    case '-': return plat::RealSub(a, b);
    case '*': return plat::RealMul(a, b);
    default: return plat::RealDiv(a, b);
  }
}

// Milliseconds outside one day move into the days, also below zero.
TQDBDateTime Carried(const TQDBDateTime& Value) {
  std::int32_t days = Value.Time / plat::MSecsPerDay;
  std::int32_t time = Value.Time % plat::MSecsPerDay;
  if (time < 0) {
    time += plat::MSecsPerDay;
    --days;
  }
  return {Integers(Value.Date, days, '+'), time};
}

}  // namespace

void TQDBVariant::InvertValue() {
  if (IsNull()) return;
  switch (FDataType) {
    // Narrow signed integers are negated in 32 bits and wrap when stored back.
    case bftSignedInt8: return SetAsShortint(static_cast<std::int8_t>(-std::int32_t{AsShortint()}));
    case bftSignedInt16: return SetAsSmallint(static_cast<std::int16_t>(-std::int32_t{AsSmallint()}));
    case bftSignedInt32: return SetAsInteger(plat::CheckedNegate(AsInteger()));
    case bftSignedInt64: return SetAsInt64(plat::CheckedNegate(AsInt64()));
    // Written through the signed setter of the same width, converted back into the
    // held unsigned type: -5 becomes 251 as a byte.
    case bftUnsignedInt8: return SetAsShortint(static_cast<std::int8_t>(-std::int32_t{AsByte()}));
    case bftUnsignedInt16: return SetAsSmallint(static_cast<std::int16_t>(-std::int32_t{AsWord()}));
    case bftUnsignedInt32: return SetAsInteger(static_cast<std::int32_t>(0u - AsCardinal()));
    case bftSingle: return SetAsSingle(-AsSingle());
    case bftDouble: return SetAsDouble(-AsDouble());
    case bftExtended: return SetAsExtended(-AsExtended());
    case bftCurrency: return SetAsCurrency(-AsCurrency());
    case bftDate: return SetAsQDBDate(plat::CheckedNegate(AsQDBDate()));
    case bftLogical: return SetAsBoolean(!AsBoolean());
    default: break;
  }
  throw EQDBException(30123, "Cannot invert value with not numeric type '%s'", {GetBaseFieldTypeName(FDataType)});
}

void TQDBVariant::Add(const TQDBVariant& Value) { Calculate(Value, TOperator::Add); }
void TQDBVariant::Sub(const TQDBVariant& Value) { Calculate(Value, TOperator::Sub); }
void TQDBVariant::Mul(const TQDBVariant& Value) { Calculate(Value, TOperator::Mul); }

void TQDBVariant::Division(const TQDBVariant& Value) {
  try {
    Calculate(Value, TOperator::Division);
  } catch (const EQDBException&) {
    throw;
  } catch (const plat::Exception& e) {
    throw EQDBException(30128, "Division error: %s", {e.Message()});
  }
}

void TQDBVariant::Calculate(const TQDBVariant& Value, TOperator Operator) {
  // Add keeps a string when nothing is added to it, and fills a null string.
  const bool keepsStrings = Operator == TOperator::Add && IsStringDataType();
  if (Value.IsNull()) {
    if (!keepsStrings) SetNull();
    return;
  }
  if (IsNull()) {
    if (keepsStrings) Assign(Value, true);
    return;
  }
  Cast(GetResultDataType(FDataType, Value.FDataType, false));
  CalculateNotNull(Value, Operator);
}

void TQDBVariant::CalculateNotNull(const TQDBVariant& Value, TOperator Operator) {
  const char op = static_cast<char>(Operator);
  switch (FDataType) {
    case bftChar:
    case bftVarchar:
      if (Operator != TOperator::Add) break;
      return SetAsAnsiString(AsAnsiString() + Value.AsAnsiString());
    case bftWideChar:
    case bftWideVarchar:
      if (Operator != TOperator::Add) break;
      return SetAsWideString(AsWideString() + Value.AsWideString());
    case bftSignedInt8: return SetAsShortint(In32Bits(AsShortint(), Value.AsShortint(), op));
    case bftSignedInt16: return SetAsSmallint(In32Bits(AsSmallint(), Value.AsSmallint(), op));
    case bftUnsignedInt8: return SetAsByte(In32Bits(AsByte(), Value.AsByte(), op));
    case bftUnsignedInt16: return SetAsWord(In32Bits(AsWord(), Value.AsWord(), op));
    case bftSignedInt32: return SetAsInteger(Integers(AsInteger(), Value.AsInteger(), op));
    case bftUnsignedInt32: return SetAsCardinal(Integers(AsCardinal(), Value.AsCardinal(), op));
    case bftSignedInt64: return SetAsInt64(Integers(AsInt64(), Value.AsInt64(), op));
    case bftSingle: return SetAsSingle(plat::RealToSingle(Reals(AsSingle(), Value.AsSingle(), op)));
    case bftDouble: return SetAsDouble(plat::RealToDouble(Reals(AsDouble(), Value.AsDouble(), op)));
    case bftExtended: return SetAsExtended(Reals(AsExtended(), Value.AsExtended(), op));
    case bftCurrency: return SetAsCurrency(plat::RealToDouble(Reals(AsCurrency(), Value.AsCurrency(), op)));
    case bftDate: return SetAsQDBDate(Integers(AsQDBDate(), Value.AsQDBDate(), op));
    case bftTime: return SetAsQDBTime(Integers(AsQDBTime(), Value.AsQDBTime(), op));
    case bftDateTime: {
      const TQDBDateTime a = AsQDBDateTime(), b = Value.AsQDBDateTime();
      return SetAsQDBDateTime(Carried({Integers(a.Date, b.Date, op), Integers(a.Time, b.Time, op)}));
    }
    case bftLogical: return SetAsBoolean(AsBoolean() || Value.AsBoolean());
    default: break;
  }
  const std::int32_t code = Operator == TOperator::Add ? 30124
                            : Operator == TOperator::Sub ? 30125
                            : Operator == TOperator::Mul ? 30126
                                                         : 30127;
  throw EQDBException(code, "Not numeric argument in numeric operator '%s'", {std::string(1, op)});
}

}  // namespace qdb
