#pragma once
// Arithmetic as the original platform's processor did it, with its faults raised as
// the platform's exceptions rather than left to undefined behaviour or to silent
// infinities. The platform ran its floating-point unit in extended precision with
// invalid operations, division by zero and overflow unmasked (underflow and lost
// precision pass quietly), and an integer division by zero, or of the lowest value by
// -1, trapped.

#include <cstdint>

namespace plat {

// Extended-precision real arithmetic. EInvalidOp for 0/0, infinity - infinity and
// 0 * infinity; EZeroDivide for a finite non-zero value divided by zero; EOverflow when
// finite operands give an infinity. A NaN operand gives NaN quietly.
long double RealAdd(long double a, long double b);
long double RealSub(long double a, long double b);
long double RealMul(long double a, long double b);
long double RealDiv(long double a, long double b);

// Storing into a narrower real rounds to nearest; EOverflow for a finite value beyond
// the type's range. NaN and infinities keep their kind.
float RealToSingle(long double Value);
double RealToDouble(long double Value);

// Truncation toward zero; EInvalidOp for NaN, infinities and values beyond 64 bits.
std::int64_t Trunc(long double Value);
// Rounding to the nearest integer, halves to even; EInvalidOp as Trunc.
std::int64_t Round(long double Value);

// Integer quotients truncated toward zero: EDivByZero for a zero divisor, EIntOverflow
// for the lowest value divided by -1.
std::int32_t IntDiv(std::int32_t a, std::int32_t b);
std::int64_t IntDiv(std::int64_t a, std::int64_t b);
std::uint32_t IntDiv(std::uint32_t a, std::uint32_t b);

// Negation with the overflow check: EIntOverflow for the lowest value.
std::int32_t CheckedNegate(std::int32_t Value);
std::int64_t CheckedNegate(std::int64_t Value);

}  // namespace plat
