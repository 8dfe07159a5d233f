/*
 * Exercises the arithmetic that raises platform exceptions where plain C++ would give an infinity,
 * a NaN or undefined behaviour. Real operations come first, then narrowing to single and double,
 * conversion to 64-bit integers, and integer division and negation. Calls that may fail go through
 * Fault, which turns the outcome into text, so raised errors and quiet results can be compared
 * alike.
 */
#include "platform/rtl/Arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/rtl/Exception.h"

namespace plat {
namespace {

// The message of the platform exception a call raises, or "none".
std::string Fault(const std::function<void()>& call) {
  // Only the platform's Exception is caught; an exception of another kind escapes and fails the
  // running test.
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "none";
}

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kMaxExtended = std::numeric_limits<long double>::max();

// These cases rely on a long double with a 64-bit mantissa and a wide exponent. In a plain double,
// -9223372036854775809 would round to -9223372036854775808, which fits, and 1e-4000 would already
// be zero before the multiplication.
TEST(Arithmetic, RealFaultsRaiseThePlatformsErrors) {
  const struct {
    std::function<void()> Call;
    std::string Fault;
  } cases[] = {
      {[] { RealDiv(1, 0); }, "Floating point division by zero"},
      {[] { RealDiv(-1, 0); }, "Floating point division by zero"},
      {[] { RealDiv(0, 0); }, "Invalid floating point operation"},
      {[] { RealSub(kInf, kInf); }, "Invalid floating point operation"},
      {[] { RealMul(0, kInf); }, "Invalid floating point operation"},
      {[] { RealMul(kMaxExtended, 2); }, "Floating point overflow"},
      {[] { RealAdd(kMaxExtended, kMaxExtended); }, "Floating point overflow"},
      {[] { RealToSingle(1e39L); }, "Floating point overflow"},
      {[] { RealToDouble(-1e309L); }, "Floating point overflow"},
      {[] { Trunc(kNaN); }, "Invalid floating point operation"},
      {[] { Trunc(kInf); }, "Invalid floating point operation"},
      {[] { Trunc(9223372036854775808.0L); }, "Invalid floating point operation"},
      {[] { Round(-9223372036854775809.0L); }, "Invalid floating point operation"},
      // Quiet results: NaN operands, infinities from infinities, underflow.
      {[] { RealAdd(kNaN, 1); }, "none"},
      {[] { RealDiv(kInf, 0); }, "none"},
      {[] { RealMul(1e-4000L, 1e-4000L); }, "none"},
      {[] { RealToSingle(kInf); }, "none"},
      {[] { RealToSingle(1e-50L); }, "none"},
  };
  // The row number is printed because a stored call has no readable form of its own.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Fault(cases[i].Call), cases[i].Fault) << "case " << i;
}

TEST(Arithmetic, NarrowingRoundsToNearest) {
  const float maxSingle = std::numeric_limits<float>::max();
  EXPECT_EQ(RealToSingle(0.1L), 0.1f);
  // Within half a unit of the largest single a value still rounds down to it.
  EXPECT_EQ(RealToSingle(static_cast<long double>(maxSingle) * (1 + 1e-9L)), maxSingle);
  EXPECT_EQ(RealToSingle(-static_cast<long double>(maxSingle) * (1 + 1e-9L)), -maxSingle);
  // Half a unit at the largest single is about 3e-8 of its value. An excess of 1e-9 therefore
  // rounds back, while 1e-7 lies beyond the halfway point and overflows.
  EXPECT_EQ(Fault([&] { RealToSingle(static_cast<long double>(maxSingle) * (1 + 1e-7L)); }), "Floating point overflow");
  // A NaN is unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(RealToDouble(kNaN)));
  EXPECT_EQ(RealToDouble(1e308L), 1e308);
}

TEST(Arithmetic, TruncationAndRounding) {
  EXPECT_EQ(Trunc(-2.7L), -2);
  EXPECT_EQ(Trunc(2.7L), 2);
  // The lowest 64-bit value passes, although its positive counterpart is refused above: the
  // positive range ends one lower.
  EXPECT_EQ(Trunc(-9223372036854775808.0L), INT64_MIN);
  EXPECT_EQ(Round(2.5L), 2);  // halves to even
  EXPECT_EQ(Round(3.5L), 4);
  EXPECT_EQ(Round(-2.5L), -2);
  // Only an exact half goes to the even neighbour; 2.51 is past it and goes up.
  EXPECT_EQ(Round(2.51L), 3);
}

TEST(Arithmetic, IntegerDivisionAndNegation) {
  // The quotient is cut toward zero: -3.5 becomes -3, not -4.
  EXPECT_EQ(IntDiv(-7, 2), -3);
  EXPECT_EQ(IntDiv(std::int64_t{-7}, std::int64_t{-2}), 3);
  // The division must stay unsigned; read as signed, the dividend would be -1 and the result 0.
  EXPECT_EQ(IntDiv(4294967295u, 2u), 2147483647u);
  EXPECT_EQ(Fault([] { IntDiv(1, 0); }), "Division by zero");
  EXPECT_EQ(Fault([] { IntDiv(1u, 0u); }), "Division by zero");
  // The true quotient, 2147483648, is one more than a 32-bit integer can hold.
  EXPECT_EQ(Fault([] { IntDiv(INT32_MIN, -1); }), "Integer overflow");
  EXPECT_EQ(Fault([] { IntDiv(INT64_MIN, std::int64_t{-1}); }), "Integer overflow");
  EXPECT_EQ(IntDiv(INT32_MIN, 1), INT32_MIN);
  EXPECT_EQ(CheckedNegate(INT32_MAX), -INT32_MAX);
  EXPECT_EQ(Fault([] { CheckedNegate(INT32_MIN); }), "Integer overflow");
  EXPECT_EQ(Fault([] { CheckedNegate(INT64_MIN); }), "Integer overflow");
}

}  // namespace
}  // namespace plat
