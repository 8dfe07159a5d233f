#pragma once
// The numbers the numeric SQL functions read and store, checked so that no NaN, no
// infinity and no wrapped integer ever reaches a value holder: a result the function
// cannot give raises the platform's error of its kind.

#include <cstdint>
#include <initializer_list>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/rounding/QDBDecimalRounding.h"

namespace qdb {

// A real function's Result as a double. plat::EInvalidOp for a NaN argument or result
// (an argument outside the function's domain: SQRT(-1), ACOS(2), LOG(-1)),
// plat::EZeroDivide for an infinite result AtPole (LOG(0), POWER(0, -1)) and
// plat::EOverflow for any other result beyond the double range (EXP(100000)).
double RealResult(long double Result, std::initializer_list<long double> Arguments, bool AtPole);

// A whole-numbered real as a 32-bit integer: plat::EInvalidOp for NaN and infinities,
// plat::EIntOverflow beyond the 32-bit range (CEIL(3e9)).
std::int32_t WholeToInteger(long double Whole);

// An integer argument (a position, a count, a digit count) as the whole number it
// holds: integers exactly, reals and currency truncated toward zero, text parsed as a
// 64-bit integer. A null raises 30016 "Value is Null"; NaN plat::EInvalidOp.
long double WholeArgument(const TQDBVariant& Value);

// WholeArgument held to the 32-bit range: a position or count beyond it means the
// same as the 32-bit end it lies past.
std::int32_t ClampedIntegerArgument(const TQDBVariant& Value);

// The bound of RAND: 30139 "RAND bound %s lies outside the 32-bit integer range" with
// the bound as written, rather than a bound cut to its low 32 bits.
std::int32_t RandomBound(const TQDBVariant& Value);

// The size of a CAST: 30143 "CAST size %s lies outside 1 to 2147483647".
std::int32_t CastSize(const TQDBVariant& Value);

// The rounding mode of the third argument of ROUND, the reserved word's ordinal:
// HALFEVEN to RNDUP select rmHalfEven to rmRndUp; any other word raises 30122
// "Unknown rounding mode: '%s'" with the word.
TRoundingMode RoundingModeOfWord(std::int32_t Word);

}  // namespace qdb
