/*
 * Puts variants of many stored types through the VarTo functions and checks the value or the
 * exception that comes out. Texts are expected with a decimal comma and day-first dates. A type
 * with no conversion and a text with bad content raise different exceptions, and arrays are read
 * through their own accessors.
 */
#include "platform/rtl/VariantConvert.h"

#include <gtest/gtest.h>

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exception.h"

namespace plat {
namespace {

TEST(VariantConvertTest, NumbersBooleansAndText) {
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, so neither truncating nor
  // rounding halves up would pass both lines.
  EXPECT_EQ(VarToInt64(TVariant::FromDouble(2.5)), 2);
  EXPECT_EQ(VarToInt64(TVariant::FromDouble(3.5)), 4);
  EXPECT_EQ(VarToInt64(TVariant::FromBoolean(true)), -1);
  EXPECT_EQ(VarToInt64(TVariant::FromString("-12")), -12);
  EXPECT_EQ(VarToInt64(TVariant::FromOleStr(u"2,5")), 2);
  // 2^64 - 1 does not fit a signed 64-bit result and must raise, not wrap to -1.
  EXPECT_THROW(VarToInt64(TVariant::FromUInt64(~0ull)), EIntOverflow);
  EXPECT_EQ(VarToDouble(TVariant::FromString("1,25")), 1.25);
  // Currency counts ten-thousandths: 15000 / 10000 = 1.5.
  EXPECT_EQ(VarToDouble(TVariant::FromCurrency(Currency{15000})), 1.5);
  EXPECT_TRUE(VarToBoolean(TVariant::FromString("true")));
  EXPECT_FALSE(VarToBoolean(TVariant::FromInteger(0)));
  EXPECT_EQ(VarToAnsi(TVariant::FromBoolean(false)), "False");
  EXPECT_EQ(VarToAnsi(TVariant::FromDouble(0.5)), "0,5");
  EXPECT_EQ(VarToAnsi(TVariant::Null()), "");
  EXPECT_EQ(VarToAnsi(TVariant::FromUInt64(~0ull)), "18446744073709551615");
  EXPECT_EQ(VarToWide(TVariant::FromString("\xC6")), u"\u0416");
  EXPECT_EQ(VarToDateTime(TVariant::FromString("05.03.2024")), EncodeDate(2024, 3, 5));
}

TEST(VariantConvertTest, WhatDoesNotConvertRaises) {
  EXPECT_THROW(VarToInt64(TVariant::Null()), EVariantTypeCastError);
  EXPECT_THROW(VarToDouble(TVariant::FromBytes({1})), EVariantTypeCastError);
  EXPECT_THROW(VarToAnsi(TVariant::FromArray({})), EVariantTypeCastError);
  EXPECT_THROW(VarToInt64(TVariant::FromString("x")), EConvertError);
}

TEST(VariantConvertTest, ArraysHoldTheirElements) {
  const TVariant bytes = TVariant::FromBytes({1, 2});
  EXPECT_EQ(bytes.VarType(), varArray | varByte);
  EXPECT_TRUE(bytes.IsArray());
  EXPECT_EQ(bytes.Bytes(), (std::vector<std::uint8_t>{1, 2}));
  const TVariant array = TVariant::FromArray({TVariant::FromInteger(1), bytes});
  EXPECT_EQ(array.VarType(), varArray | varVariant);
  EXPECT_EQ(array.Elements()[1], bytes);
  EXPECT_FALSE(array == TVariant::FromArray({TVariant::FromInteger(1)}));
  EXPECT_THROW(bytes.Elements(), EVariantTypeCastError);
}

}  // namespace
}  // namespace plat
