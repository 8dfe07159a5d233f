/*
 * Does each operation in long double first and then inspects the result, turning invalid
 * operations, overflow and zero divisors into exceptions. Real operators pass through Checked,
 * narrowing through Narrow, and conversion to integers through ToInt64. Signed integer cases are
 * tested before the operation, because in C++ the overflow itself would already be undefined.
 */
#include "platform/rtl/Arithmetic.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"

namespace plat {

namespace {

// The faults of one operation, judged from its operands and its IEEE result.
long double Checked(long double a, long double b, long double result, bool division) {
  // NaN from operands that are not NaN means this operation was invalid, such as 0/0.
  if (std::isnan(result) && !std::isnan(a) && !std::isnan(b)) throw EInvalidOp();
  // An infinite operand may give an infinite result without a fault; only finite operands make it
  // a zero divide or an overflow.
  if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) {
    if (division && b == 0) throw EZeroDivide();
    throw EOverflow();
  }
  return result;
}

// -2^63 and 2^63, both exact in extended precision.
constexpr long double kInt64Low = -9223372036854775808.0L;
constexpr long double kInt64High = 9223372036854775808.0L;

std::int64_t ToInt64(long double integral) {
  // Negated so that NaN, which fails both comparisons, is rejected as well. The upper bound is
  // exclusive because 2^63 itself does not fit.
  if (!(integral >= kInt64Low && integral < kInt64High)) throw EInvalidOp();
  return static_cast<std::int64_t>(integral);
}

// Rounds to nearest: a value rounds to infinity from half a unit past the largest
// finite one, and down to that one below it.
template <class Real>
Real Narrow(long double Value) {
  constexpr Real max = std::numeric_limits<Real>::max();
  if (!std::isfinite(Value) || std::fabs(Value) <= max) return static_cast<Real>(Value);
  // For float the largest value is 2^128 - 2^104, so half a unit is 2^103 and values from 2^128 -
  // 2^103 upwards raise.
  const long double halfUnit = (static_cast<long double>(max) - std::nextafter(max, Real{0})) / 2;
  if (std::fabs(Value) >= max + halfUnit) throw EOverflow();
  return Value < 0 ? -max : max;
}

template <class Int>
Int SignedDiv(Int a, Int b) {
  if (b == 0) throw EDivByZero();
  // The quotient would be one past the highest value: -2147483648 / -1 is 2147483648.
  if (b == -1 && a == std::numeric_limits<Int>::min()) throw EIntOverflow();
  return a / b;
}

template <class Int>
Int SignedNegate(Int Value) {
  if (Value == std::numeric_limits<Int>::min()) throw EIntOverflow();
  return -Value;
}

}  // namespace

long double RealAdd(long double a, long double b) { return Checked(a, b, a + b, false); }
long double RealSub(long double a, long double b) { return Checked(a, b, a - b, false); }
long double RealMul(long double a, long double b) { return Checked(a, b, a * b, false); }
long double RealDiv(long double a, long double b) { return Checked(a, b, a / b, true); }

float RealToSingle(long double Value) { return Narrow<float>(Value); }
double RealToDouble(long double Value) { return Narrow<double>(Value); }

std::int64_t Trunc(long double Value) { return ToInt64(std::trunc(Value)); }

std::int64_t Round(long double Value) {
  if (!std::isfinite(Value)) throw EInvalidOp();
  // Follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
  return ToInt64(std::nearbyint(Value));
}

std::int32_t IntDiv(std::int32_t a, std::int32_t b) { return SignedDiv(a, b); }
std::int64_t IntDiv(std::int64_t a, std::int64_t b) { return SignedDiv(a, b); }

std::uint32_t IntDiv(std::uint32_t a, std::uint32_t b) {
  if (b == 0) throw EDivByZero();
  return a / b;
}

std::int32_t CheckedNegate(std::int32_t Value) { return SignedNegate(Value); }
std::int64_t CheckedNegate(std::int64_t Value) { return SignedNegate(Value); }

}  // namespace plat
