#pragma once
// Rounding of binary floating-point values to decimal places in ten modes. Most decimal
// fractions have no exact binary form (2.675 is held a little below 2.675), so every
// decision is widened by an error band proportional to the value: a value within the
// band of a tie (or, in the directed modes, of a whole unit) counts as lying on it and
// the mode decides. All arithmetic is in 80-bit extended precision.

#include <bit>
#include <cstdint>

namespace qdb {

// The modes in the order the functions number them; ROUND takes the last nine by
// their SQL words (HALFEVEN ... RNDUP).
enum TRoundingMode : std::uint8_t {
  rmNone,
  rmHalfEven,  // ties to the even unit
  rmHalfPos,   // ties toward positive
  rmHalfNeg,   // ties toward negative
  rmHalfDown,  // ties toward zero
  rmHalfUp,    // ties away from zero
  rmRndNeg,    // floor
  rmRndPos,    // ceiling
  rmRndDown,   // toward zero
  rmRndUp,     // away from zero
};

constexpr int RoundingModeCount = rmRndUp + 1;
extern const char* const RoundingModeNames[RoundingModeCount];
extern const char* const RoundingModeDescriptions[RoundingModeCount];

// About 2.47 times the double epsilon.
inline constexpr double DefaultRoundingTolerance = std::bit_cast<double>(0x3CC3C0000001E5EDull);

// Value rounded to Digits decimal places (a negative count rounds to tens, hundreds
// and so on). A NaN, an infinity, zero and mode rmNone come back unchanged; a mode
// above rmRndUp rounds to nearest with ties to even, without the band. Where the
// value's precision does not reach the rounding digit (the band, widened by a double's
// own rounding error, would span half a unit, or the scaled value reaches 2^63) the
// value comes back unchanged. The work is
// bounded whatever the count. A result beyond the double range raises plat::EOverflow.
long double RoundToDecimals(std::int32_t Digits, std::uint8_t Mode, double Tolerance, long double Value);

// RoundToDecimals with DefaultRoundingTolerance.
long double RoundDoubleToDecimals(std::int32_t Digits, std::uint8_t Mode, double Value);

// True when the exponent is all ones and the 64-bit mantissa is not zero.
bool IsNanOrInfinity(long double Value);

}  // namespace qdb
