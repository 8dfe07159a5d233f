/*
 * Works out arithmetic on two variants in 128-bit integers and writes the result back into the
 * left one. Operate picks the common type first: nulls and types without an exact range go to the
 * variant's own operation, date-times to CalculateDateTime, and the rest through ReadInType,
 * Calculate, Fitting and StoreInteger. The range check sits between calculating and storing, so a
 * result that does not fit raises before it is written. Negation and absolute value use the same
 * steps but stay in the value's own type.
 */
#include "engine/sql/nodes/ExactArithmetic.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/foundation/values/QDBResultDataType.h"
#include "platform/rtl/DateTime.h"

namespace qdb {

namespace {

using Wide = __int128;

enum class TOperation { Add, Subtract, Multiply, Divide };

// The range of the integer storage types; nothing for the others.
struct TIntegerRange {
  // Both bounds are inclusive.
  std::int64_t Low;
  std::int64_t High;
};

// Day numbers and milliseconds count as 32-bit integers here. Date-times give nothing, so callers
// test for them separately.
std::optional<TIntegerRange> IntegerRange(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftSignedInt8: return TIntegerRange{INT8_MIN, INT8_MAX};
    case bftSignedInt16: return TIntegerRange{INT16_MIN, INT16_MAX};
    case bftSignedInt32:
    case bftDate:
    case bftTime: return TIntegerRange{INT32_MIN, INT32_MAX};
    case bftSignedInt64: return TIntegerRange{INT64_MIN, INT64_MAX};
    case bftUnsignedInt8: return TIntegerRange{0, UINT8_MAX};
    case bftUnsignedInt16: return TIntegerRange{0, UINT16_MAX};
    case bftUnsignedInt32: return TIntegerRange{0, UINT32_MAX};
    default: return std::nullopt;
  }
}

bool IsIntegerType(TQDBBaseFieldType Type) { return Type != bftDate && Type != bftTime && IntegerRange(Type); }

// Compares in 128 bits before narrowing: BYTE 200 + 100 arrives as 300, exceeds 255 and raises
// instead of becoming 44.
std::int64_t Fitting(Wide Value, TIntegerRange Range) {
  if (Value < Range.Low || Value > Range.High) throw plat::EIntOverflow();
  return static_cast<std::int64_t>(Value);
}

// Operands come from at most 64 bits, so even the largest product, 2^126, fits. The lowest 64-bit
// value divided by -1 also gives a proper number here, which Fitting then rejects.
Wide Calculate(Wide a, Wide b, TOperation Operation) {
  switch (Operation) {
    case TOperation::Add: return a + b;
    case TOperation::Subtract: return a - b;
    case TOperation::Multiply: return a * b;
    case TOperation::Divide: break;
  }
  if (b == 0) throw plat::EDivByZero();
  return a / b;  // truncates toward zero
}

// The whole number a value stands for in a day-number or millisecond operation: an
// integer as it is (a day count of any size), anything else read in the held type.
Wide ReadInType(const TQDBVariant& Value, TQDBBaseFieldType Type) {
  // Testing the value's own type first lets a date plus the integer 30 read 30 as a plain count of
  // days.
  if (IsIntegerType(Value.DataType())) return Value.AsInt64();
  if (Type == bftDate) return Value.AsQDBDate();
  if (Type == bftTime) return Value.AsQDBTime();
  return Value.AsInt64();
}

// The held type selects the setter. The narrowing casts lose nothing because callers pass a Result
// that Fitting has checked against that type's range.
void StoreInteger(TQDBVariant& Value, std::int64_t Result) {
  switch (Value.DataType()) {
    case bftDate: return Value.SetAsQDBDate(static_cast<std::int32_t>(Result));
    case bftTime: return Value.SetAsQDBTime(static_cast<std::int32_t>(Result));
    case bftUnsignedInt32: return Value.SetAsCardinal(static_cast<std::uint32_t>(Result));
    default: return Value.SetAsInt64(Result);  // in range: the held type keeps it whole
  }
}

// A date-time worked on days and milliseconds apart, the milliseconds outside one day
// carried into the days afterwards.
void CalculateDateTime(TQDBVariant& Left, const TQDBVariant& Right, TOperation Operation) {
  const TQDBDateTime a = Left.AsQDBDateTime(), b = Right.AsQDBDateTime();
  Wide days = Calculate(a.Date, b.Date, Operation);
  Wide time = Calculate(a.Time, b.Time, Operation);
  days += time / plat::MSecsPerDay;
  time %= plat::MSecsPerDay;
  // The remainder takes the sign of the dividend, so a negative time borrows a day: 1000 ms minus
  // 2000 ms gives -1000, stored as 86399000 ms on the day before.
  if (time < 0) {
    time += plat::MSecsPerDay;
    days -= 1;
  }
  const TIntegerRange range{INT32_MIN, INT32_MAX};
  // The time now lies within one day, so the day number is the part that still needs a range
  // check.
  Left.SetAsQDBDateTime({static_cast<std::int32_t>(Fitting(days, range)), static_cast<std::int32_t>(time)});
}

void VariantOperation(TQDBVariant& Left, const TQDBVariant& Right, TOperation Operation) {
  switch (Operation) {
    case TOperation::Add: return Left.Add(Right);
    case TOperation::Subtract: return Left.Sub(Right);
    case TOperation::Multiply: return Left.Mul(Right);
    case TOperation::Divide: return Left.Division(Right);
  }
}

// The type two values are worked in exactly; bftUnknown when they are not.
TQDBBaseFieldType ExactCommonType(const TQDBVariant& Left, const TQDBVariant& Right) {
  // Null operands are left to the variant's own operation, which decides their result.
  if (Left.IsNull() || Right.IsNull()) return bftUnknown;
  const TQDBBaseFieldType common = GetResultDataType(Left.DataType(), Right.DataType(), false);
  return common == bftDateTime || IntegerRange(common) ? common : bftUnknown;
}

void Operate(TQDBVariant& Left, const TQDBVariant& Right, TOperation Operation) {
  const TQDBBaseFieldType common = ExactCommonType(Left, Right);
  if (common == bftUnknown) return VariantOperation(Left, Right, Operation);
  // Left takes the common type first because StoreInteger chooses its setter by Left's type. When
  // the calculation raises afterwards, Left keeps this converted type.
  Left.Cast(common);
  if (common == bftDateTime) return CalculateDateTime(Left, Right, Operation);
  const Wide a = ReadInType(Left, common), b = ReadInType(Right, common);
  StoreInteger(Left, Fitting(Calculate(a, b, Operation), *IntegerRange(common)));
}

// -Value or |Value| of an integer or a day number, exactly.
bool NegateInteger(TQDBVariant& Value) {
  const TQDBBaseFieldType type = Value.DataType();
  // Times are excluded, so false sends them to the caller's other path. For unsigned types the
  // range rejects every result but 0: BYTE 5 would need -5.
  const std::optional<TIntegerRange> range = type == bftTime ? std::nullopt : IntegerRange(type);
  if (!range) return false;
  StoreInteger(Value, Fitting(-ReadInType(Value, type), *range));
  return true;
}

// Unsigned values fail the test by themselves, and types not handled here count as not negative.
bool IsNegative(const TQDBVariant& Value) {
  switch (Value.DataType()) {
    case bftSingle:
    case bftDouble:
    case bftExtended: return Value.AsExtended() < 0;
    case bftCurrency: return Value.AsCurrency() < 0;
    case bftDate: return Value.AsQDBDate() < 0;
    default: return IsIntegerType(Value.DataType()) && Value.AsInt64() < 0;
  }
}

}  // namespace

bool IsWorkedExactly(const TQDBVariant& Left, const TQDBVariant& Right) {
  return ExactCommonType(Left, Right) != bftUnknown;
}

void AddExactly(TQDBVariant& Left, const TQDBVariant& Right) { Operate(Left, Right, TOperation::Add); }
void SubtractExactly(TQDBVariant& Left, const TQDBVariant& Right) { Operate(Left, Right, TOperation::Subtract); }
void MultiplyExactly(TQDBVariant& Left, const TQDBVariant& Right) { Operate(Left, Right, TOperation::Multiply); }

void DivideExactly(TQDBVariant& Left, const TQDBVariant& Right) {
  // Engine errors pass through with their own code, while platform errors such as a zero divisor
  // or an overflow are turned into 30128 carrying their message.
  try {
    Operate(Left, Right, TOperation::Divide);
  } catch (const EQDBException&) {
    throw;
  } catch (const plat::Exception& e) {
    throw EQDBException(30128, "Division error: %s", {e.Message()});
  }
}

void NegateExactly(TQDBVariant& Value) {
  // NegateInteger returns false without touching the value when the type is not one it handles;
  // InvertValue then does the work or raises.
  if (Value.IsNull() || NegateInteger(Value)) return;
  Value.InvertValue();
}

void AbsExactly(TQDBVariant& Value) {
  if (Value.IsNull()) return;
  const TQDBBaseFieldType type = Value.DataType();
  // Checked before the sign, since IsNegative answers false for a text and the value would
  // otherwise come back unchanged without an error.
  if (!IsNumericBaseFieldType(type) && type != bftDate)
    throw EQDBException(30123, "Cannot invert value with not numeric type '%s'", {std::string(GetBaseFieldTypeName(type))});
  if (IsNegative(Value)) NegateExactly(Value);
}

}  // namespace qdb
