// Integer, day-number and millisecond arithmetic of the expression nodes: exact at
// each integer type's ends, the platform's integer overflow one step beyond, and
// TQDBVariant's own rules for the other types.

#include "engine/sql/nodes/ExactArithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "tests/engine/sql/nodes/FunctionNodes.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/QDBPrinters.h"

namespace qdb {
namespace {

// Builds an operand of a given type from a 64-bit number, wide enough for the ends of every
// integer type in the tables, including CARDINAL's 4294967295.
TQDBVariant Of(TQDBBaseFieldType Type, std::int64_t Number) {
  TQDBVariant value(Type);
  test::SetNumber(value, Number);
  return value;
}

using TOperation = std::function<void(TQDBVariant&, const TQDBVariant&)>;

// One row of the operation table. The operation overwrites its left operand, so Result is read
// back from the variant that held Left. Rows that overflow leave ResultType and Result as fillers,
// since the loop never reads them.
struct TCase {
  const char* Name;
  TOperation Operation;
  TQDBBaseFieldType LeftType;
  std::int64_t Left;
  TQDBBaseFieldType RightType;
  std::int64_t Right;
  bool Overflows;
  TQDBBaseFieldType ResultType;  // when it fits
  std::int64_t Result;
};

// Reads a result back as one comparable number. Dates and times go through their own accessors,
// the other types through the 64-bit one.
std::int64_t NumberOf(const TQDBVariant& Value) {
  if (Value.DataType() == bftDate) return Value.AsQDBDate();
  if (Value.DataType() == bftTime) return Value.AsQDBTime();
  return Value.AsInt64();
}

TEST(ExactArithmetic, IntegersFitTheirTypeOrOverflow) {
  constexpr std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t i64min = std::numeric_limits<std::int64_t>::min();
  const TOperation add = AddExactly, sub = SubtractExactly, mul = MultiplyExactly, div = DivideExactly;
  // Several rows pair a result at the limit with one beyond it: BYTE 200 + 55 gives 255 and fits,
  // while 200 + 100 must raise instead of wrapping to 44. Results keep the left operand's type, so
  // date - date is a DATE of 1000, and division truncates toward zero, giving -3 for -7 / 2. The
  // time row overflows at the 32-bit limit, with 2147484000 above 2147483647, not at the length of
  // a day.
  const std::vector<TCase> cases = {
      {"INTEGER max + 1", add, bftSignedInt32, 2147483647, bftSignedInt32, 1, true, {}, 0},
      {"INTEGER max + 0", add, bftSignedInt32, 2147483647, bftSignedInt32, 0, false, bftSignedInt32, 2147483647},
      {"INTEGER min - 1", sub, bftSignedInt32, -2147483648LL, bftSignedInt32, 1, true, {}, 0},
      {"INTEGER min * -1", mul, bftSignedInt32, -2147483648LL, bftSignedInt32, -1, true, {}, 0},
      {"BYTE 200 + 100", add, bftUnsignedInt8, 200, bftUnsignedInt8, 100, true, {}, 0},
      {"BYTE 200 + 55", add, bftUnsignedInt8, 200, bftUnsignedInt8, 55, false, bftUnsignedInt8, 255},
      {"BYTE 3 - 5", sub, bftUnsignedInt8, 3, bftUnsignedInt8, 5, true, {}, 0},
      {"BYTE 5 - 5", sub, bftUnsignedInt8, 5, bftUnsignedInt8, 5, false, bftUnsignedInt8, 0},
      {"SHORTINT 127 + 1", add, bftSignedInt8, 127, bftSignedInt8, 1, true, {}, 0},
      {"SHORTINT -128 - 1", sub, bftSignedInt8, -128, bftSignedInt8, 1, true, {}, 0},
      {"SHORTINT -128 / -1", div, bftSignedInt8, -128, bftSignedInt8, -1, true, {}, 0},
      {"SMALLINT 32767 + 1", add, bftSignedInt16, 32767, bftSignedInt16, 1, true, {}, 0},
      {"SMALLINT -32768 - 0", sub, bftSignedInt16, -32768, bftSignedInt16, 0, false, bftSignedInt16, -32768},
      {"WORD 65535 + 1", add, bftUnsignedInt16, 65535, bftUnsignedInt16, 1, true, {}, 0},
      {"WORD 0 - 1", sub, bftUnsignedInt16, 0, bftUnsignedInt16, 1, true, {}, 0},
      {"CARDINAL max + 1", add, bftUnsignedInt32, 4294967295LL, bftUnsignedInt32, 1, true, {}, 0},
      {"CARDINAL max * 1", mul, bftUnsignedInt32, 4294967295LL, bftUnsignedInt32, 1, false, bftUnsignedInt32,
       4294967295LL},
      {"LARGEINT max + 1", add, bftSignedInt64, i64max, bftSignedInt64, 1, true, {}, 0},
      {"LARGEINT min - 1", sub, bftSignedInt64, i64min, bftSignedInt64, 1, true, {}, 0},
      {"LARGEINT min + max", add, bftSignedInt64, i64min, bftSignedInt64, i64max, false, bftSignedInt64, -1},
      {"LARGEINT max * 2", mul, bftSignedInt64, i64max, bftSignedInt64, 2, true, {}, 0},
      {"INTEGER 7 / 2", div, bftSignedInt32, 7, bftSignedInt32, 2, false, bftSignedInt32, 3},
      {"INTEGER -7 / 2", div, bftSignedInt32, -7, bftSignedInt32, 2, false, bftSignedInt32, -3},
      {"date + 3000000000", add, bftDate, 738000, bftSignedInt64, 3000000000LL, true, {}, 0},
      {"date + 1", add, bftDate, 738000, bftSignedInt32, 1, false, bftDate, 738001},
      {"date - date", sub, bftDate, 738000, bftDate, 737000, false, bftDate, 1000},
      {"time + time", add, bftTime, 2147483000, bftTime, 1000, true, {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each row needs a fresh left operand, because the operation stores its result there.
    TQDBVariant left = Of(c.LeftType, c.Left);
    const TQDBVariant right = Of(c.RightType, c.Right);
    if (c.Overflows) {
      // -128 / -1 is 128, one above the type's maximum. Division reports this as the engine's
      // error 30128, whereas the other operations let the platform's overflow through. The name is
      // compared as a std::string, since comparing two char pointers would compare addresses;
      // renaming the row would send it to the wrong branch.
      if (c.Name == std::string("SHORTINT -128 / -1"))
        EXPECT_QDB_ERROR(c.Operation(left, right), 30128, "Division error: Integer overflow - Native error: 30128");
      else
        EXPECT_THROW(c.Operation(left, right), plat::EIntOverflow);
      continue;
    }
    c.Operation(left, right);
    EXPECT_EQ(left.DataType(), c.ResultType);
    EXPECT_EQ(NumberOf(left), c.Result);
  }
}

TEST(ExactArithmetic, DateTimesCarryMillisecondsIntoDays) {
  TQDBVariant left(bftDateTime), right(bftDateTime);
  // 86399000 + 2000 ms is 86401000, one full day of 86400000 and 1000 ms over, so the days add up
  // to 738000 + 1 + 1 = 738002.
  left.SetAsQDBDateTime({738000, 86399000});
  right.SetAsQDBDateTime({1, 2000});
  AddExactly(left, right);
  EXPECT_EQ(left.AsQDBDateTime().Date, 738002);
  EXPECT_EQ(left.AsQDBDateTime().Time, 1000);
  // The first subtraction borrows a day and restores the starting value; the second goes from
  // 86399000 to 86397000 without a borrow and takes one day off 738000.
  SubtractExactly(left, right);
  SubtractExactly(left, right);
  EXPECT_EQ(left.AsQDBDateTime().Date, 737999);
  EXPECT_EQ(left.AsQDBDateTime().Time, 86397000);
  TQDBVariant far(bftDateTime), step(bftDateTime);
  // This is the last millisecond of the highest 32-bit day. Adding one carries into the day
  // number, and it is that carry which overflows.
  far.SetAsQDBDateTime({2147483647, 86399999});
  step.SetAsQDBDateTime({0, 1});
  EXPECT_THROW(AddExactly(far, step), plat::EIntOverflow);
}

TEST(ExactArithmetic, NegationAndAbsoluteValueFitTheirOwnType) {
  struct TSignCase {
    TQDBBaseFieldType Type;
    std::int64_t Value;
    bool NegationFits;
    bool AbsFits;
  };
  // A signed minimum has no positive counterpart, as 128 does not fit beside -128, so both
  // operations fail on it. Unsigned values can be negated only when they are 0, but their absolute
  // value always fits. Dates behave as signed 32-bit numbers.
  const std::vector<TSignCase> cases = {
      {bftSignedInt8, -128, false, false},  {bftSignedInt8, 127, true, true},
      {bftSignedInt16, -32768, false, false}, {bftSignedInt32, -2147483648LL, false, false},
      {bftSignedInt64, std::numeric_limits<std::int64_t>::min(), false, false},
      {bftUnsignedInt8, 5, false, true},    {bftUnsignedInt8, 0, true, true},
      {bftUnsignedInt32, 4294967295LL, false, true}, {bftDate, -2147483648LL, false, false},
      {bftDate, -5, true, true},
  };
  for (const TSignCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Type) + " " + std::to_string(c.Value));
    // Two separate variants are needed because both operations work in place.
    TQDBVariant negated = Of(c.Type, c.Value), absolute = Of(c.Type, c.Value);
    if (c.NegationFits) {
      NegateExactly(negated);
      // The expected value is computed only for rows marked as fitting. Negating the 64-bit
      // minimum here would itself be signed overflow, which is undefined in C++.
      EXPECT_EQ(NumberOf(negated), -c.Value);
    } else {
      EXPECT_THROW(NegateExactly(negated), plat::EIntOverflow);
    }
    if (c.AbsFits) {
      AbsExactly(absolute);
      EXPECT_EQ(NumberOf(absolute), c.Value < 0 ? -c.Value : c.Value);
      EXPECT_EQ(absolute.DataType(), c.Type);
    } else {
      EXPECT_THROW(AbsExactly(absolute), plat::EIntOverflow);
    }
  }
}

TEST(ExactArithmetic, OtherTypesFollowTheValueHolder) {
  // A variant that has a type but no assigned value is null, which is how none serves as the null
  // operand below.
  TQDBVariant text(bftVarchar), number(bftSignedInt32), none(bftSignedInt32);
  text.SetAsAnsiString("ab");
  number.SetAsInteger(5);
  // With text on the left, adding means appending: the number is turned into text and joined on.
  AddExactly(text, number);
  EXPECT_EQ(text.AsAnsiString(), "ab5");
  TQDBVariant real(bftDouble);
  real.SetAsDouble(2.5);
  // 2.5 and 12.5 are both exact in binary, so the product can be compared without a tolerance.
  MultiplyExactly(real, number);
  EXPECT_EQ(real.AsDouble(), 12.5);
  // A null operand makes the result null and overwrites number, so the checks after this use
  // variants of their own.
  AddExactly(number, none);
  EXPECT_TRUE(number.IsNull());
  TQDBVariant zero(bftSignedInt32), seven(bftSignedInt32);
  zero.SetAsInteger(0);
  seven.SetAsInteger(7);
  // Division by zero shares number 30128 with the division overflow above; only the message
  // separates the two.
  EXPECT_QDB_ERROR(DivideExactly(seven, zero), 30128, "Division error: Division by zero - Native error: 30128");
  TQDBVariant word(bftVarchar);
  word.SetAsAnsiString("x");
  // Text is refused outright, not converted to a number first.
  EXPECT_QDB_ERROR(AbsExactly(word), 30123, "Cannot invert value with not numeric type 'STRING' - Native error: 30123");
}

}  // namespace
}  // namespace qdb
