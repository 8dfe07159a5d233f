/*
 * Checks StrToFloat and its non-throwing form TryStrToFloat against texts they must read and texts
 * they must refuse. The format settings passed in decide the decimal separator, so "1,5" fails
 * under the invariant settings and gives 1.5 under the Russian ones.
 */
#include "platform/rtl/TextToFloat.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"
#include "tests/support/ErrorMessage.h"

namespace plat {
namespace {

TEST(TextToFloat, ReadsThePlatformsSyntax) {
  const TFormatSettings& inv = TFormatSettings::Invariant();
  const std::pair<std::string, long double> good[] = {
      {"1.5", 1.5L},    {" -1.5 ", -1.5L}, {"+2", 2},          {"007", 7},       {".5", 0.5L},
      {"5.", 5},        {"1e3", 1000},     {"1E+3", 1000},     {"2.5e-1", 0.25L}, {"1e4000", 1e4000L},
      {"0.1", 0.1L},    {"-0", -0.0L},
  };
  for (const auto& [text, value] : good) EXPECT_EQ(StrToFloat(text, inv), value) << text;

  for (std::string bad : {"", " ", ".", "-", "e5", "1e", "1e+", "1,5", "1.5.2", "1 5", "0x10", "inf", "nan",
                          "1e5000", "1.5x", "1'000"}) {
    // The 99 is a sentinel: a refused text must leave the output argument as it was.
    long double value = 99;
    EXPECT_FALSE(TryStrToFloat(bad, value, inv)) << bad;
    EXPECT_EQ(value, 99);
  }
  EXPECT_EQ(StrToFloat("1,5", TFormatSettings::Russian()), 1.5L);
  EXPECT_EQ(qdb::test::MessageOf<EConvertError>([&] { StrToFloat("1,5", inv); }),
            "'1,5' is not a valid floating point value");
}

}  // namespace
}  // namespace plat
