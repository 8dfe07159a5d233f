/*
 * Checks the reading of whole numbers from decimal text, in 32 and 64 bits, at both ends of each
 * range and just beyond them.
 */
#include "platform/rtl/IntegerText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"
#include "tests/support/ErrorMessage.h"

namespace plat {
namespace {

TEST(IntegerText, ReadsSignedDecimalText) {
  // The lowest value is written as a subtraction because 2147483648 does not fit an int, so its
  // negation would have a wider type.
  const std::pair<std::string, int> good[] = {{"12", 12},   {"007", 7},   {" -7", -7}, {"+3", 3},
                                              {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& [text, value] : good) EXPECT_EQ(StrToInt(text), value) << text;

  // Blanks are accepted in front but not behind, and one sign at most.
  for (std::string bad : {"", " ", "-", "3/", "1 ", "2147483648", "-2147483649", "0x10", "1.5", "+-1"}) {
    // The marker 99 must survive a failed read.
    int value = 99;
    EXPECT_FALSE(TryStrToInt(bad, value)) << bad;
    EXPECT_EQ(value, 99);
  }
  EXPECT_EQ(qdb::test::MessageOf<EConvertError>([] { StrToInt("3/"); }), "'3/' is not a valid integer value");
}

TEST(IntegerText, Reads64BitText) {
  const std::pair<std::string, std::int64_t> good[] = {
      {"2147483648", 2147483648}, {" -9223372036854775808", INT64_MIN}, {"+9223372036854775807", INT64_MAX}};
  for (const auto& [text, value] : good) EXPECT_EQ(StrToInt64(text), value) << text;

  for (std::string bad : {"", "-", "9223372036854775808", "-9223372036854775809", "99999999999999999999", "1.0"}) {
    std::int64_t value = 99;
    EXPECT_FALSE(TryStrToInt64(bad, value)) << bad;
    EXPECT_EQ(value, 99);
  }
  EXPECT_EQ(qdb::test::MessageOf<EConvertError>([] { StrToInt64("x"); }), "'x' is not a valid integer value");
}

}  // namespace
}  // namespace plat
