#include "engine/sql/rounding/QDBDecimalRounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/Exception.h"

static_assert(LDBL_MANT_DIG == 64, "rounding works in 80-bit extended precision");

namespace qdb {

const char* const RoundingModeNames[RoundingModeCount] = {
    "None", "HalfEven", "HalfPos", "HalfNeg", "HalfDown", "HalfUp", "RndNeg", "RndPos", "RndDown", "RndUp",
};

const char* const RoundingModeDescriptions[RoundingModeCount] = {
    "No rounding.",
    "Round to nearest or to even whole number (a.k.a Bankers) ",
    "Round to nearest or toward positive",
    "Round to nearest or toward negative",
    "Round to nearest or toward zero",
    "Round to nearest or away from zero",
    "Round toward negative. (a.k.a. Floor) ",
    "Round toward positive. (a.k.a. Ceil ) ",
    "Round toward zero. (a.k.a. Trunc) ",
    "Round away from zero.",
};

namespace {

// 10 to this power is beyond the extended range already: a longer count changes nothing.
constexpr std::int64_t kLongestPower = 5000;
constexpr long double kTwoTo63 = 9223372036854775808.0L;
// The relative error of a value that was a double: half its last bit.
constexpr long double kDoubleRoundingError = DBL_EPSILON / 2;

// Nearest, ties to even (the default rounding mode).
long double Nearest(long double x) { return std::nearbyint(x); }

bool IsOdd(long double Whole) { return std::fmod(Whole, 2.0L) != 0; }

// The whole number of units: S is the scaled value, E its error band.
long double RoundUnits(std::uint8_t Mode, long double S, long double E) {
  switch (Mode) {
    case rmHalfEven: {
      const long double n = Nearest(S - E);
      return IsOdd(n) ? Nearest(S + E) : n;
    }
    case rmHalfPos: return Nearest(S + E);
    case rmHalfNeg: return Nearest(S - E);
    case rmHalfDown: return Nearest(std::fabs(S) - E);
    case rmHalfUp: return Nearest(std::fabs(S) + E);
    case rmRndNeg: return std::floor(S + E);
    case rmRndPos: return std::ceil(S - E);
    case rmRndDown: return std::floor(std::fabs(S) + E);
    case rmRndUp: return std::ceil(std::fabs(S) - E);
    default: return Nearest(S);
  }
}

bool WorksOnMagnitude(std::uint8_t Mode) {
  return Mode == rmHalfDown || Mode == rmHalfUp || Mode == rmRndDown || Mode == rmRndUp;
}

}  // namespace

long double RoundToDecimals(std::int32_t Digits, std::uint8_t Mode, double Tolerance, long double Value) {
  if (IsNanOrInfinity(Value) || Mode == rmNone || Value == 0) return Value;
  const bool banded = Mode <= rmRndUp;

  long double scale = 1;
  for (std::int64_t i = std::min<std::int64_t>(std::llabs(Digits), kLongestPower); i > 0; --i) scale *= 10;

  const long double band = std::fabs(Value * Tolerance);
  long double s, e;
  if (Digits >= 0) {
    s = Value * scale;
    if (!(std::fabs(s) < kTwoTo63)) return Value;
    e = band * scale;
  } else {
    s = Value / scale;
    if (!(std::fabs(s) < kTwoTo63)) return Value;
    // A scaled value too small for extended precision still lies on its side of zero.
    if (s == 0) s = std::copysign(LDBL_TRUE_MIN, Value);
    e = band / scale;
  }
  if (!banded) {
    e = 0;
  } else if (e + std::fabs(s) * kDoubleRoundingError >= 0.5L) {
    // The band and the value's own error together span half a unit: the value holds no
    // digit below the rounding digit that could decide.
    return Value;
  }

  long double result = RoundUnits(Mode, s, e);
  if (result == 0) return 0;
  result = Digits >= 0 ? result / scale : result * scale;
  if (WorksOnMagnitude(Mode) && Value < 0) result = -result;
  if (!(std::fabs(result) <= DBL_MAX)) throw plat::EOverflow();
  return result;
}

long double RoundDoubleToDecimals(std::int32_t Digits, std::uint8_t Mode, double Value) {
  return RoundToDecimals(Digits, Mode, DefaultRoundingTolerance, Value);
}

bool IsNanOrInfinity(long double Value) {
  std::uint64_t mantissa;
  std::uint16_t signAndExponent;
  std::memcpy(&mantissa, &Value, sizeof mantissa);
  std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&Value) + sizeof mantissa, sizeof signAndExponent);
  return (signAndExponent & 0x7FFF) == 0x7FFF && mantissa != 0;
}

}  // namespace qdb
