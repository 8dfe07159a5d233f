/*
 * Checks the money type, which keeps an amount as a 64-bit count of ten-thousandths in Scaled.
 * Reals are rounded into that count and text is read into it, and the count is written back as
 * text. The Russian settings use a comma and the invariant ones a point, so both are tried.
 */
#include "platform/rtl/Currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/rtl/Exception.h"
#include "tests/support/ErrorMessage.h"

namespace plat {
namespace {

TEST(Currency, FromRealsByRoundingToTenThousandths) {
  EXPECT_EQ(FloatToCurr(1.5L).Scaled, 15000);
  EXPECT_EQ(FloatToCurr(1.23456L).Scaled, 12346);
  EXPECT_EQ(FloatToCurr(-0.00004L).Scaled, 0);
  // The largest amount needs the precision of long double; a double of this size moves in steps of
  // 0.125.
  EXPECT_EQ(FloatToCurr(922337203685477.5807L).Scaled, INT64_MAX);
  // 1e15 would scale to 1e19, above the 64-bit limit of about 9.22e18.
  for (long double outside : {1e15L, -1e15L, std::numeric_limits<long double>::quiet_NaN(),
                              std::numeric_limits<long double>::infinity()})
    EXPECT_EQ(qdb::test::MessageOf<EInvalidOp>([&] { FloatToCurr(outside); }), "Invalid floating point operation");
  EXPECT_EQ(CurrToFloat(Currency{-15000}), -1.5L);
}

TEST(Currency, AsText) {
  const TFormatSettings& rus = TFormatSettings::Russian();
  const TFormatSettings& inv = TFormatSettings::Invariant();
  // Trailing zeros of the fraction are dropped, and a whole amount has no separator. The lowest
  // value has no positive 64-bit counterpart, so simple negation could not produce its digits.
  const struct {
    std::int64_t Scaled;
    std::string Russian, Invariant;
  } cases[] = {
      {0, "0", "0"},
      {15000, "1,5", "1.5"},
      {-12345678, "-1234,5678", "-1234.5678"},
      {10000, "1", "1"},
      {1, "0,0001", "0.0001"},
      {INT64_MAX, "922337203685477,5807", "922337203685477.5807"},
      {INT64_MIN, "-922337203685477,5808", "-922337203685477.5808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrToStr(Currency{c.Scaled}, rus), c.Russian);
    EXPECT_EQ(CurrToStr(Currency{c.Scaled}, inv), c.Invariant);
  }
}

TEST(Currency, FromTextWithTheSettingsSeparator) {
  EXPECT_EQ(StrToCurr("1,25", TFormatSettings::Russian()).Scaled, 12500);
  EXPECT_EQ(StrToCurr(" -3 ", TFormatSettings::Russian()).Scaled, -30000);
  EXPECT_EQ(StrToCurr("1.25", TFormatSettings::Invariant()).Scaled, 12500);
  // The 7 is a marker: a failed attempt must leave the caller's value untouched.
  Currency value{7};
  EXPECT_FALSE(TryStrToCurr("1.25", value, TFormatSettings::Russian()));
  EXPECT_FALSE(TryStrToCurr("1e20", value, TFormatSettings::Russian()));  // out of range
  EXPECT_EQ(value.Scaled, 7);
  EXPECT_EQ(qdb::test::MessageOf<EConvertError>([] { StrToCurr("1.25", TFormatSettings::Russian()); }),
            "'1.25' is not a valid floating point value");
}

}  // namespace
}  // namespace plat
