/*
 * Guards the passage between variants, long doubles and the integers or doubles that numeric
 * functions use. WholeArgument does the common reading, and the functions built on it differ in
 * what they do outside their range: ClampedIntegerArgument moves to the nearest end, while
 * RandomBound and CastSize raise.
 */
#include "engine/sql/nodes/NumericArguments.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/sql/lexer/ReservedWord.h"
#include "platform/rtl/Arithmetic.h"

namespace qdb {

namespace {

constexpr long double Int32Low = std::numeric_limits<std::int32_t>::min();
constexpr long double Int32High = std::numeric_limits<std::int32_t>::max();

bool IsRealType(TQDBBaseFieldType Type) {
  return Type == bftSingle || Type == bftDouble || Type == bftExtended || Type == bftCurrency;
}

}  // namespace

double RealResult(long double Result, std::initializer_list<long double> Arguments, bool AtPole) {
  // A NaN argument is reported before the result is looked at, so it raises EInvalidOp even at a
  // pole.
  for (long double argument : Arguments)
    if (std::isnan(argument)) throw plat::EInvalidOp();
  if (std::isnan(Result)) throw plat::EInvalidOp();
  if (std::isinf(Result)) {
    if (AtPole) throw plat::EZeroDivide();
    throw plat::EOverflow();
  }
  return plat::RealToDouble(Result);
}

std::int32_t WholeToInteger(long double Whole) {
  // Must precede the range test: NaN compares false with both bounds and would reach the cast.
  if (!std::isfinite(Whole)) throw plat::EInvalidOp();
  if (Whole < Int32Low || Whole > Int32High) throw plat::EIntOverflow();
  return static_cast<std::int32_t>(Whole);
}

long double WholeArgument(const TQDBVariant& Value) {
  if (Value.IsNull()) throw EQDBException(30016, "Value is Null");
  if (Value.DataType() == bftSignedInt32) return Value.AsInteger();  // the usual literal, read as it is held
  if (!IsRealType(Value.DataType())) return static_cast<long double>(Value.AsInt64());
  const long double real = Value.AsExtended();
  if (std::isnan(real)) throw plat::EInvalidOp();
  // Truncation turns -2.7 into -2. An infinity passes through and is left to the caller's range
  // test.
  return std::trunc(real);
}

// 3e9 becomes 2147483647 and -3e9 becomes -2147483648.
std::int32_t ClampedIntegerArgument(const TQDBVariant& Value) {
  const long double whole = WholeArgument(Value);
  if (whole < Int32Low) return std::numeric_limits<std::int32_t>::min();
  if (whole > Int32High) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(whole);
}

std::int32_t RandomBound(const TQDBVariant& Value) {
  const long double whole = WholeArgument(Value);
  if (whole < Int32Low || whole > Int32High)
    throw EQDBException(OwnErrorCode::RandBoundOutOfRange, "RAND bound %s lies outside the 32-bit integer range",
                        {Value.AsAnsiString()});
  return static_cast<std::int32_t>(whole);
}

std::int32_t CastSize(const TQDBVariant& Value) {
  const long double whole = WholeArgument(Value);
  // Tested after truncation, so 0.9 counts as 0 and raises.
  if (whole < 1 || whole > Int32High)
    throw EQDBException(OwnErrorCode::CastSizeOutOfRange, "CAST size %s lies outside 1 to 2147483647",
                        {Value.AsAnsiString()});
  return static_cast<std::int32_t>(whole);
}

TRoundingMode RoundingModeOfWord(std::int32_t Word) {
  // Relies on the reserved words and the rounding modes running in the same order: the word one
  // after rwHALFEVEN selects the mode one after rmHalfEven.
  if (Word >= rwHALFEVEN && Word <= rwRNDUP) return static_cast<TRoundingMode>(rmHalfEven + (Word - rwHALFEVEN));
  // The bounds check protects the table index; an ordinal outside it is shown as a number.
  const std::string text = Word >= 0 && Word < ReservedWordCount ? ReservedWordTexts[Word] : std::to_string(Word);
  throw EQDBException(OwnErrorCode::UnknownRoundingMode, "Unknown rounding mode: '%s'", {text});
}

}  // namespace qdb
