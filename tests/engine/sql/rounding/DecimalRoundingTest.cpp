// Rounding to decimal places in the ten modes: the modes' texts, ties and values held
// a little off their decimal form, a table made with Python's decimal module
// (data/make_rounding_cases.py), and counts and values beyond what can be rounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sql/rounding/QDBDecimalRounding.h"
#include "platform/rtl/Exception.h"

namespace qdb {
namespace {

// Checks decimal rounding from four sides: mode texts and special values, hand-written ties, a
// data file of expected results, and the limits where a value must come back unchanged or
// overflow. Rounded fractions are compared as decimal text, because a binary number seldom equals
// a decimal fraction exactly. Where nothing may change, the doubles are compared bit for bit.
// Result lists are indexed by mode less one, as mode 0 does no rounding, and number 10 stands for
// a mode above the last named one.
std::string Text(long double Value, int Decimals) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Lf", Decimals, Value);
  return buffer;
}

// Comparing bits tells 0.0 from -0.0, which == takes as equal, and shows a change in the last
// place.
std::uint64_t Bits(double Value) {
  std::uint64_t bits;
  std::memcpy(&bits, &Value, sizeof bits);
  return bits;
}

TEST(DecimalRounding, ModesAreNamedAndDescribed) {
  // Indexed by mode number, so the order must match the enumeration and there must be
  // RoundingModeCount entries.
  const char* const names[] = {"None",   "HalfEven", "HalfPos", "HalfNeg", "HalfDown",
                               "HalfUp", "RndNeg",   "RndPos",  "RndDown", "RndUp"};
  for (int i = 0; i < RoundingModeCount; ++i) EXPECT_STREQ(RoundingModeNames[i], names[i]);
  EXPECT_STREQ(RoundingModeDescriptions[rmNone], "No rounding.");
  // The blank at the end is part of the text, as it is for the three descriptions with "a.k.a."
  // below.
  EXPECT_STREQ(RoundingModeDescriptions[rmHalfEven], "Round to nearest or to even whole number (a.k.a Bankers) ");
  EXPECT_STREQ(RoundingModeDescriptions[rmHalfPos], "Round to nearest or toward positive");
  EXPECT_STREQ(RoundingModeDescriptions[rmHalfNeg], "Round to nearest or toward negative");
  EXPECT_STREQ(RoundingModeDescriptions[rmHalfDown], "Round to nearest or toward zero");
  EXPECT_STREQ(RoundingModeDescriptions[rmHalfUp], "Round to nearest or away from zero");
  EXPECT_STREQ(RoundingModeDescriptions[rmRndNeg], "Round toward negative. (a.k.a. Floor) ");
  EXPECT_STREQ(RoundingModeDescriptions[rmRndPos], "Round toward positive. (a.k.a. Ceil ) ");
  EXPECT_STREQ(RoundingModeDescriptions[rmRndDown], "Round toward zero. (a.k.a. Trunc) ");
  EXPECT_STREQ(RoundingModeDescriptions[rmRndUp], "Round away from zero.");
  EXPECT_EQ(DefaultRoundingTolerance, 5.481726184209375e-16);
}

TEST(DecimalRounding, NoRoundingNaNsAndInfinitiesKeepTheValue) {
  // The cast widens the double nearest to 2.675. A literal 2.675L could be a different number and
  // fail the comparison.
  EXPECT_EQ(RoundDoubleToDecimals(2, rmNone, 2.675), static_cast<long double>(2.675));
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double infinity = std::numeric_limits<long double>::infinity();
  EXPECT_TRUE(IsNanOrInfinity(nan));
  EXPECT_TRUE(IsNanOrInfinity(infinity));
  EXPECT_TRUE(IsNanOrInfinity(-infinity));
  EXPECT_FALSE(IsNanOrInfinity(LDBL_MAX));
  EXPECT_FALSE(IsNanOrInfinity(0));
  for (std::uint8_t mode = 0; mode <= 10; ++mode) {
    EXPECT_TRUE(std::isnan(RoundToDecimals(2, mode, DefaultRoundingTolerance, nan)));
    EXPECT_EQ(RoundToDecimals(-2, mode, DefaultRoundingTolerance, -infinity), -infinity);
  }
}

struct TTieCase {
  double Value;
  std::int32_t Digits;
  // Modes 1 to 9, then a mode above 9, as text with the count's decimals.
  const char* Results[10];
};

// The double nearest to 2.675 lies slightly below it, yet it has to count as a tie: HalfEven gives
// 2.68 because 8 is even, and HalfDown gives 2.67. In the same way 1.005 gives 1.00 under
// HalfEven. Mode 10 agrees with RndDown in every row.
TEST(DecimalRounding, TiesAndValuesHeldOffTheirDecimalForm) {
  const TTieCase cases[] = {
      {2.5, 0, {"2", "3", "2", "2", "3", "2", "3", "2", "3", "2"}},
      {-2.5, 0, {"-2", "-2", "-3", "-2", "-3", "-3", "-2", "-2", "-3", "-2"}},
      {2.675, 2, {"2.68", "2.68", "2.67", "2.67", "2.68", "2.67", "2.68", "2.67", "2.68", "2.67"}},
      {1.005, 2, {"1.00", "1.01", "1.00", "1.00", "1.01", "1.00", "1.01", "1.00", "1.01", "1.00"}},
      {1234.5, -2, {"1200", "1200", "1200", "1200", "1200", "1200", "1300", "1200", "1300", "1200"}},
      {-0.125, 2, {"-0.12", "-0.12", "-0.13", "-0.12", "-0.13", "-0.13", "-0.12", "-0.12", "-0.13", "-0.12"}},
      {3.0, 0, {"3", "3", "3", "3", "3", "3", "3", "3", "3", "3"}},
      // Directed modes find the side of a value far below a unit.
      {1e-20, 0, {"0", "0", "0", "0", "0", "0", "1", "0", "1", "0"}},
      {-1e-20, 0, {"0", "0", "0", "0", "0", "-1", "0", "0", "-1", "0"}},
  };
  for (const TTieCase& c : cases) {
    for (int mode = 1; mode <= 10; ++mode) {
      // The precision is held at 0 or more because printf ignores a negative one and would print
      // six decimals. A result of -0.0 would print as "-0", so the "0" expected for -1e-20 also
      // demands a zero without a sign.
      EXPECT_EQ(Text(RoundDoubleToDecimals(c.Digits, std::uint8_t(mode), c.Value), std::max(c.Digits, 0)),
                c.Results[mode - 1])
          << c.Value << " to " << c.Digits << " in mode " << mode;
    }
  }
}

// The digits up to the rounding digit: a result rounded left of the point is compared
// by its count of hundreds, thousands and so on, which extended precision holds exactly.
std::string RoundedDigits(long double Result, std::int32_t Digits) {
  if (Digits >= 0) return Text(Result, Digits);
  // Division by the unit may leave a tiny error, which nearbyint removes: 1200 at -2 digits
  // becomes 12.
  return Text(std::nearbyint(Result / std::pow(10.0L, -Digits)), 0);
}

// Cuts the zeros left of the point to match RoundedDigits: "1200" at -2 becomes "12". A plain "0"
// has no such zeros and stays. Any other text must have at least as many characters as are cut.
std::string ExpectedDigits(std::string Text, std::int32_t Digits) {
  if (Digits < 0 && Text != "0") Text.erase(Text.size() - std::size_t(-Digits));
  return Text;
}

// Each line holds a value, a digit count and then either nine results, for modes 1 to 9, or the
// single word "same" when no mode may change the value.
TEST(DecimalRounding, AgreesWithDecimalArithmetic) {
  std::ifstream in(QDB_TESTS_DIR "/engine/sql/rounding/data/rounding-cases.txt");
  int rows = 0;
  for (std::string line; std::getline(in, line); ++rows) {
    std::istringstream fields(line);
    std::string valueText;
    std::int32_t digits = 0;
    fields >> valueText >> digits;
    const double value = std::strtod(valueText.c_str(), nullptr);
    EXPECT_EQ(RoundDoubleToDecimals(digits, rmNone, value), value);
    std::vector<std::string> results;
    for (std::string result; fields >> result;) results.push_back(result);
    const bool same = results.size() == 1 && results[0] == "same";
    // Stops the test before a short or blank line could make results[mode - 1] read past the end.
    ASSERT_TRUE(same || results.size() == 9) << line;
    for (int mode = 1; mode <= 9; ++mode) {
      const long double result = RoundDoubleToDecimals(digits, std::uint8_t(mode), value);
      if (same) {
        EXPECT_EQ(Bits(double(result)), Bits(value)) << line << " mode " << mode;
      } else {
        EXPECT_EQ(RoundedDigits(result, digits), ExpectedDigits(results[mode - 1], digits)) << line << " mode " << mode;
      }
    }
  }
  // Also catches a data file that can't be opened, since the loop then runs zero times. The number
  // must follow the file when rows are added or removed.
  EXPECT_EQ(rows, 1500);
}

TEST(DecimalRounding, ValuesBeyondTheRoundingDigitComeBackUnchanged) {
  for (int mode = 1; mode <= 10; ++mode) {
    SCOPED_TRACE(mode);
    const auto round = [mode](std::int32_t Digits, double Value) {
      return RoundDoubleToDecimals(Digits, std::uint8_t(mode), Value);
    };
    // The error band would span half a unit: the value is as exact as it can be.
    const auto unchanged = [&](std::int32_t Digits, double Value) {
      EXPECT_EQ(Bits(double(round(Digits, Value))), Bits(Value)) << Value << " to " << Digits;
    };
    unchanged(2, 12345678901234.5);
    unchanged(0, 1e16);
    unchanged(11, 8884.1497770703);
    // The scaled value reaches 2^63.
    unchanged(2, 1e20);
    // Even divided by 100 this is 1e298, far above 2^63, which is about 9.22e18.
    unchanged(-2, 1e300);
    for (std::int32_t digits : {5000, INT32_MAX}) {
      unchanged(digits, 0.1);
      unchanged(digits, -7.25);
      unchanged(digits, DBL_TRUE_MIN);
      unchanged(-digits, 0.0);
    }
    // Tested apart from the loop because INT32_MIN can't be written as the negation of a 32-bit
    // count.
    unchanged(INT32_MIN, 0.0);
  }
}

// At -400 the unit is 1e400, larger than any double, so the only candidates are zero and one whole
// unit. Zero is returned, and a unit raises EOverflow even where a long double could hold it.
// INT32_MIN is included because negating it doesn't fit in 32 bits.
TEST(DecimalRounding, CountsFarLeftOfThePointGiveZeroOrOverflow) {
  for (std::int32_t digits : {-400, -5000, INT32_MIN + 1, INT32_MIN}) {
    SCOPED_TRACE(digits);
    const std::initializer_list<std::uint8_t> toNearestOrZero = {rmHalfEven, rmHalfPos, rmHalfNeg, rmHalfDown,
                                                                 rmHalfUp,   rmRndDown, 10};
    for (std::uint8_t mode : toNearestOrZero) {
      EXPECT_EQ(RoundDoubleToDecimals(digits, mode, 123.0), 0.0L);
      EXPECT_EQ(RoundDoubleToDecimals(digits, mode, -DBL_MAX), 0.0L);
    }
    // For these signs the directed modes move towards zero, so nothing overflows.
    EXPECT_EQ(RoundDoubleToDecimals(digits, rmRndNeg, 123.0), 0.0L);
    EXPECT_EQ(RoundDoubleToDecimals(digits, rmRndPos, -123.0), 0.0L);
    EXPECT_THROW(RoundDoubleToDecimals(digits, rmRndPos, 123.0), plat::EOverflow);
    // However small the value, rounding towards negative must leave zero for minus one unit.
    EXPECT_THROW(RoundDoubleToDecimals(digits, rmRndNeg, -DBL_TRUE_MIN), plat::EOverflow);
    EXPECT_THROW(RoundDoubleToDecimals(digits, rmRndUp, 5.0), plat::EOverflow);
  }
  // DBL_MAX is about 179769313.49 units of 1e300. Rounded up, 179769314 units exceed the range of
  // a double; rounded down, 179769313 units still fit.
  EXPECT_THROW(RoundDoubleToDecimals(-300, rmRndUp, DBL_MAX), plat::EOverflow);
  EXPECT_DOUBLE_EQ(double(RoundDoubleToDecimals(-300, rmRndDown, DBL_MAX)), 1.79769313e308);
}

}  // namespace
}  // namespace qdb
