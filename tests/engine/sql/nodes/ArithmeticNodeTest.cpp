// The arithmetic node: every operator's type and value with nulls on either side, exact
// integers at each type's ends, the floating-point errors of the numeric functions, and
// ROUND with its modes and digit counts.

#include "engine/sql/nodes/QDBExprNodeArithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/sql/lexer/ReservedWord.h"
#include "engine/sql/nodes/QDBExprNodeSystem.h"
#include "tests/engine/sql/nodes/FunctionNodes.h"
#include "tests/engine/sql/nodes/TestNodes.h"

namespace qdb {
namespace {

using namespace qdb::test;
using Arith = TQDBExprNodeArithmetic;

// Builds small expression trees around TQDBExprNodeArithmetic and compares the type and the value
// they report, both as text, with the expected text. Subtraction has no two-operand form here: a -
// b is a doADD node over a and a doSUB node holding b alone, which Minus builds. The table rows
// give a label, a lambda that makes the tree, the type and the result, and an error's text stands
// where the result would. The tests of random numbers and squares also keep one node and evaluate
// it repeatedly, because there each evaluation matters.
NodePtr Minus(NodePtr Node) { return Make<Arith>(doSUB, std::move(Node)); }

// These four are the exception's class and message without a native error code, as they reach the
// caller when the node lets the platform's error through. Rows with Error(...) expect an engine
// error with its number instead.
const std::string IntOverflow = "EIntOverflow: Integer overflow";
// For an argument outside a function's domain, such as SQRT(-1) or ACOS(2).
const std::string InvalidOp = "EInvalidOp: Invalid floating point operation";
// For a point where the function goes to infinity: LOG(0), or 0 raised to -1. Plain division by
// zero does not give this text but the engine's error 30128.
const std::string ZeroDivide = "EZeroDivide: Floating point division by zero";
// For a result too large for a double. One too small raises nothing: EXP(-100000) is simply 0.
const std::string Overflow = "EOverflow: Floating point overflow";

// Integer results are checked against the range of the result type, not a wider one: BYTE 200 +
// 100 is 300, past 255, and raises. A sum must subtract an inverted operand rather than evaluate
// it by itself first. Minus over BYTE 5 alone is -5, which BYTE can't hold, so it raises; yet BYTE
// 3 must still be taken from BYTE 5 to give 2. The same holds at the lower ends, where INTEGER min
// - 1 has to overflow and not wrap round.
TEST(ArithmeticNode, SumsDifferencesProductsAndQuotients) {
  // A null makes a numeric result null, but in a sum of texts it is passed over, so "ab" plus null
  // stays "ab". Date-times carry: 86399000 + 2000 milliseconds is 86401000, one day of 86400000
  // and 1000 left, hence 738001/1000. Integer division cuts toward zero, so -7 / 2 is -3. Whatever
  // fails in a division arrives as error 30128 with the cause in its message: SHORTINT -128 / -1
  // would be 128, one more than the type holds, and is reported as an integer overflow there.
  RunCases({
      {"2 + 3", [] { return Make<Arith>(doADD, IntConst(2), IntConst(3)); }, "INTEGER", "INTEGER 5"},
      {"2 + 0.5", [] { return Make<Arith>(doADD, IntConst(2), DoubleConst(0.5)); }, "FLOAT", "FLOAT 2.5"},
      {"number + null", [] { return Make<Arith>(doADD, IntConst(2), NullConst(bftSignedInt32)); }, "INTEGER", "null"},
      {"null + number", [] { return Make<Arith>(doADD, NullConst(bftSignedInt32), IntConst(2)); }, "INTEGER", "null"},
      {"text + null", [] { return Make<Arith>(doADD, TextConst("ab"), NullConst(bftVarchar)); }, "STRING",
       "STRING ab"},
      {"null + text", [] { return Make<Arith>(doADD, NullConst(bftVarchar), TextConst("ab")); }, "STRING",
       "STRING ab"},
      {"text - null", [] { return Make<Arith>(doADD, TextConst("ab"), Minus(NullConst(bftVarchar))); }, "STRING",
       "STRING ab"},
      {"INTEGER max + 1", [] { return Make<Arith>(doADD, IntConst(2147483647), IntConst(1)); }, "INTEGER",
       IntOverflow},
      {"INTEGER min - 1", [] { return Make<Arith>(doADD, IntConst(-2147483647 - 1), Minus(IntConst(1))); },
       "INTEGER", IntOverflow},
      {"BYTE 200 + 100",
       [] { return Make<Arith>(doADD, TypedConst(bftUnsignedInt8, 200), TypedConst(bftUnsignedInt8, 100)); }, "BYTE",
       IntOverflow},
      {"BYTE 3 - 5",
       [] { return Make<Arith>(doADD, TypedConst(bftUnsignedInt8, 3), Minus(TypedConst(bftUnsignedInt8, 5))); },
       "BYTE", IntOverflow},
      {"BYTE 5 - 3",
       [] { return Make<Arith>(doADD, TypedConst(bftUnsignedInt8, 5), Minus(TypedConst(bftUnsignedInt8, 3))); },
       "BYTE", "BYTE 2"},
      {"WORD 0 - 1",
       [] { return Make<Arith>(doADD, TypedConst(bftUnsignedInt16, 0), Minus(TypedConst(bftUnsignedInt16, 1))); },
       "WORD", IntOverflow},
      {"SHORTINT 127 + 1",
       [] { return Make<Arith>(doADD, TypedConst(bftSignedInt8, 127), TypedConst(bftSignedInt8, 1)); }, "SHORTINT",
       IntOverflow},
      {"SMALLINT -32768 - 1",
       [] { return Make<Arith>(doADD, TypedConst(bftSignedInt16, -32768), Minus(TypedConst(bftSignedInt16, 1))); },
       "SMALLINT", IntOverflow},
      {"CARDINAL max + 1",
       [] { return Make<Arith>(doADD, TypedConst(bftUnsignedInt32, 4294967295LL), TypedConst(bftUnsignedInt32, 1)); },
       "CARDINAL", IntOverflow},
      {"LARGEINT max + 1",
       [] { return Make<Arith>(doADD, Int64Const(std::numeric_limits<std::int64_t>::max()), Int64Const(1)); },
       "LARGEINT", IntOverflow},
      {"LARGEINT min - 1",
       [] { return Make<Arith>(doADD, Int64Const(std::numeric_limits<std::int64_t>::min()), Minus(Int64Const(1))); },
       "LARGEINT", IntOverflow},
      {"date + 3000000000", [] { return Make<Arith>(doADD, DateConst(738000), Int64Const(3000000000LL)); }, "DATE",
       IntOverflow},
      {"date + 1", [] { return Make<Arith>(doADD, DateConst(738000), IntConst(1)); }, "DATE", "DATE 738001"},
      {"date - 1", [] { return Make<Arith>(doADD, DateConst(738000), Minus(IntConst(1))); }, "DATE", "DATE 737999"},
      {"date-time + date-time carries a day",
       [] { return Make<Arith>(doADD, DateTimeConst(738000, 86399000), DateTimeConst(0, 2000)); }, "DATETIME",
       "DATETIME 738001/1000"},
      {"1 + 2 + 3", [] { return Make<Arith>(doADD, IntConst(1), IntConst(2), IntConst(3)); }, "INTEGER", "INTEGER 6"},
      {"negation", [] { return Minus(IntConst(5)); }, "INTEGER", "INTEGER -5"},
      {"negation of null", [] { return Minus(NullConst(bftSignedInt32)); }, "INTEGER", "null"},
      {"negation of BYTE 5", [] { return Minus(TypedConst(bftUnsignedInt8, 5)); }, "BYTE", IntOverflow},
      {"negation of INTEGER min", [] { return Minus(IntConst(-2147483647 - 1)); }, "INTEGER", IntOverflow},
      {"negation of text", [] { return Minus(TextConst("x")); }, "STRING",
       Error(30123, "Cannot invert value with not numeric type 'STRING'")},
      {"6 * 7", [] { return Make<Arith>(doMUL, IntConst(6), IntConst(7)); }, "INTEGER", "INTEGER 42"},
      {"65536 * 65536", [] { return Make<Arith>(doMUL, IntConst(65536), IntConst(65536)); }, "INTEGER", IntOverflow},
      {"number * null", [] { return Make<Arith>(doMUL, IntConst(6), NullConst(bftSignedInt32)); }, "INTEGER", "null"},
      {"null * number", [] { return Make<Arith>(doMUL, NullConst(bftSignedInt32), IntConst(6)); }, "INTEGER", "null"},
      {"text * number", [] { return Make<Arith>(doMUL, TextConst("a"), IntConst(6)); }, "STRING",
       Error(30126, "Not numeric argument in numeric operator '*'")},
      {"7 / 2", [] { return Make<Arith>(doDIV, IntConst(7), IntConst(2)); }, "INTEGER", "INTEGER 3"},
      {"-7 / 2", [] { return Make<Arith>(doDIV, IntConst(-7), IntConst(2)); }, "INTEGER", "INTEGER -3"},
      {"7 / 2.0", [] { return Make<Arith>(doDIV, IntConst(7), DoubleConst(2)); }, "FLOAT", "FLOAT 3.5"},
      {"7 / 0", [] { return Make<Arith>(doDIV, IntConst(7), IntConst(0)); }, "INTEGER",
       Error(30128, "Division error: Division by zero")},
      {"7.0 / 0", [] { return Make<Arith>(doDIV, DoubleConst(7), IntConst(0)); }, "FLOAT",
       Error(30128, "Division error: Floating point division by zero")},
      {"SHORTINT -128 / -1",
       [] { return Make<Arith>(doDIV, TypedConst(bftSignedInt8, -128), TypedConst(bftSignedInt8, -1)); }, "SHORTINT",
       Error(30128, "Division error: Integer overflow")},
      {"null / 2", [] { return Make<Arith>(doDIV, NullConst(bftSignedInt32), IntConst(2)); }, "INTEGER", "null"},
      {"2 / null", [] { return Make<Arith>(doDIV, IntConst(2), NullConst(bftSignedInt32)); }, "INTEGER", "null"},
  });
}

// ABS keeps the type of its operand, and with it that type's range: the absolute value of SHORTINT
// -128 is 128, past the maximum of 127, so it raises. SIGN gives an INTEGER -1, 0 or 1 even for a
// FLOAT operand.
TEST(ArithmeticNode, AbsoluteValueAndSign) {
  RunCases({
      {"ABS(-5)", [] { return Make<Arith>(doABS, IntConst(-5)); }, "INTEGER", "INTEGER 5"},
      {"ABS(-2.5)", [] { return Make<Arith>(doABS, DoubleConst(-2.5)); }, "FLOAT", "FLOAT 2.5"},
      {"ABS(SMALLINT -7)", [] { return Make<Arith>(doABS, TypedConst(bftSignedInt16, -7)); }, "SMALLINT",
       "SMALLINT 7"},
      {"ABS(SHORTINT -128)", [] { return Make<Arith>(doABS, TypedConst(bftSignedInt8, -128)); }, "SHORTINT",
       IntOverflow},
      {"ABS(null)", [] { return Make<Arith>(doABS, NullConst(bftSignedInt32)); }, "INTEGER", "null"},
      {"SIGN(-7)", [] { return Make<Arith>(doSIGN, IntConst(-7)); }, "INTEGER", "INTEGER -1"},
      {"SIGN(0)", [] { return Make<Arith>(doSIGN, DoubleConst(0)); }, "INTEGER", "INTEGER 0"},
      {"SIGN(2.5)", [] { return Make<Arith>(doSIGN, DoubleConst(2.5)); }, "INTEGER", "INTEGER 1"},
      {"SIGN(null)", [] { return Make<Arith>(doSIGN, NullConst(bftDouble)); }, "INTEGER", IsNull},
  });
}

// The real functions report FLOAT even over integers, so POWER(2, 10) is FLOAT 1024. CEIL and
// FLOOR report INTEGER and raise when the rounded value doesn't fit: 2147483647 is the last that
// does, and 3e9 does not. A null operand gives null before any domain is looked at, and for POWER
// a null in the exponent is enough.
TEST(ArithmeticNode, RealFunctionsRaiseThePlatformsErrorOutsideTheirDomain) {
  // EXP(710) sits just past the limit: the largest double is about 1.8e308, whose natural
  // logarithm is about 709.78. A wider floating-point format could still hold the result, so the
  // row makes sure the limit is that of a double. POWER(-8, 0.5) would be the square root of a
  // negative number and is invalid, while POWER(0, 0) is defined as 1.
  RunCases({
      {"ACOS(1)", [] { return Make<Arith>(doACOS, IntConst(1)); }, "FLOAT", "FLOAT 0"},
      {"ACOS(2)", [] { return Make<Arith>(doACOS, IntConst(2)); }, "FLOAT", InvalidOp},
      {"ASIN(1)", [] { return Make<Arith>(doASIN, IntConst(1)); }, "FLOAT", "FLOAT 1.5707963267948966"},
      {"ASIN(-2)", [] { return Make<Arith>(doASIN, IntConst(-2)); }, "FLOAT", InvalidOp},
      {"ATAN(1)", [] { return Make<Arith>(doATAN, IntConst(1)); }, "FLOAT", "FLOAT 0.78539816339744828"},
      {"COS(0)", [] { return Make<Arith>(doCOS, IntConst(0)); }, "FLOAT", "FLOAT 1"},
      {"SIN(0)", [] { return Make<Arith>(doSIN, IntConst(0)); }, "FLOAT", "FLOAT 0"},
      {"EXP(1)", [] { return Make<Arith>(doEXP, IntConst(1)); }, "FLOAT", "FLOAT 2.7182818284590451"},
      {"EXP(100000)", [] { return Make<Arith>(doEXP, IntConst(100000)); }, "FLOAT", Overflow},
      {"EXP(710) beyond a double", [] { return Make<Arith>(doEXP, IntConst(710)); }, "FLOAT", Overflow},
      {"EXP(-100000)", [] { return Make<Arith>(doEXP, IntConst(-100000)); }, "FLOAT", "FLOAT 0"},
      {"LOG(1)", [] { return Make<Arith>(doLOG, IntConst(1)); }, "FLOAT", "FLOAT 0"},
      {"LOG(0)", [] { return Make<Arith>(doLOG, IntConst(0)); }, "FLOAT", ZeroDivide},
      {"LOG(-1)", [] { return Make<Arith>(doLOG, IntConst(-1)); }, "FLOAT", InvalidOp},
      {"SQRT(2.25)", [] { return Make<Arith>(doSQRT, DoubleConst(2.25)); }, "FLOAT", "FLOAT 1.5"},
      {"SQRT(-1)", [] { return Make<Arith>(doSQRT, IntConst(-1)); }, "FLOAT", InvalidOp},
      {"SQRT(null)", [] { return Make<Arith>(doSQRT, NullConst(bftDouble)); }, "FLOAT", IsNull},
      {"POWER(2, 10)", [] { return Make<Arith>(doPOWER, IntConst(2), IntConst(10)); }, "FLOAT", "FLOAT 1024"},
      {"POWER(0, 0)", [] { return Make<Arith>(doPOWER, IntConst(0), IntConst(0)); }, "FLOAT", "FLOAT 1"},
      {"POWER(0, -1)", [] { return Make<Arith>(doPOWER, IntConst(0), IntConst(-1)); }, "FLOAT", ZeroDivide},
      {"POWER(-8, 0.5)", [] { return Make<Arith>(doPOWER, IntConst(-8), DoubleConst(0.5)); }, "FLOAT", InvalidOp},
      {"POWER(10, 400)", [] { return Make<Arith>(doPOWER, IntConst(10), IntConst(400)); }, "FLOAT", Overflow},
      {"POWER(2, null)", [] { return Make<Arith>(doPOWER, IntConst(2), NullConst(bftSignedInt32)); }, "FLOAT",
       IsNull},
      {"CEIL(2.1)", [] { return Make<Arith>(doCEIL, DoubleConst(2.1)); }, "INTEGER", "INTEGER 3"},
      {"FLOOR(-2.1)", [] { return Make<Arith>(doFLOOR, DoubleConst(-2.1)); }, "INTEGER", "INTEGER -3"},
      {"CEIL(2147483647)", [] { return Make<Arith>(doCEIL, DoubleConst(2147483647)); }, "INTEGER",
       "INTEGER 2147483647"},
      {"CEIL(3e9)", [] { return Make<Arith>(doCEIL, DoubleConst(3e9)); }, "INTEGER", IntOverflow},
      {"FLOOR(-3e9)", [] { return Make<Arith>(doFLOOR, DoubleConst(-3e9)); }, "INTEGER", IntOverflow},
      {"FLOOR(null)", [] { return Make<Arith>(doFLOOR, NullConst(bftDouble)); }, "INTEGER", IsNull},
  });
}

// The mode travels as a third operand, an INTEGER constant holding the reserved word's ordinal;
// rwRNDUP, for one, is 291. The node has to turn the number back into a word, so a word that is no
// rounding mode can be passed too and is refused only on evaluation, by its name.
NodePtr Round(NodePtr Value, NodePtr Digits, TReservedWord Mode) {
  return Make<Arith>(doROUND, std::move(Value), std::move(Digits), IntConst(Mode));
}

// The number of operands decides the type. ROUND(2.5) is INTEGER and overflows at 3e9, but with a
// digit count the result is FLOAT, even for 0 digits. Without a mode, halves go to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. Negative counts round left of the point: 15 with -1 is
// 1.5 tens, which goes to 2 tens, so 20, while 14 gives 10. Expected values such as
// 2.2999999999999998 are the double nearest to 2.3, written with 17 significant digits.
TEST(ArithmeticNode, RoundsInTheNineModesToAnyDigitCount) {
  // The signs of the operands matter. HALFPOS takes -2.5 up to -2 and HALFNEG down to -3; RNDDOWN
  // cuts -1.9 toward zero to -1, while RNDNEG takes -1.1 to -2. The digit count must not be cut to
  // 32 bits: 4294967297 is 2^32 + 1 and would become 1, turning 1.25 into 1.2. 1e20 lies beyond a
  // 64-bit integer, so rounding can't go through one. With a hugely negative count the value
  // rounds to 0, but RNDUP must go up to a power of ten that no double holds, so it overflows.
  RunCases({
      {"ROUND(2.5)", [] { return Make<Arith>(doROUND, DoubleConst(2.5)); }, "INTEGER", "INTEGER 2"},
      {"ROUND(3.5)", [] { return Make<Arith>(doROUND, DoubleConst(3.5)); }, "INTEGER", "INTEGER 4"},
      {"ROUND(3e9)", [] { return Make<Arith>(doROUND, DoubleConst(3e9)); }, "INTEGER", IntOverflow},
      {"ROUND(null)", [] { return Make<Arith>(doROUND, NullConst(bftDouble)); }, "INTEGER", IsNull},
      {"ROUND(2.25, 1, HALFUP)", [] { return Round(DoubleConst(2.25), IntConst(1), rwHALFUP); }, "FLOAT",
       "FLOAT 2.2999999999999998"},
      {"ROUND(2.25, 1)", [] { return Make<Arith>(doROUND, DoubleConst(2.25), IntConst(1)); }, "FLOAT",
       "FLOAT 2.2000000000000002"},
      {"ROUND(15, -1)", [] { return Make<Arith>(doROUND, IntConst(15), IntConst(-1)); }, "FLOAT", "FLOAT 20"},
      {"ROUND(14, -1)", [] { return Make<Arith>(doROUND, IntConst(14), IntConst(-1)); }, "FLOAT", "FLOAT 10"},
      {"ROUND(-2.5, 0, HALFPOS)", [] { return Round(DoubleConst(-2.5), IntConst(0), rwHALFPOS); }, "FLOAT",
       "FLOAT -2"},
      {"ROUND(-2.5, 0, HALFNEG)", [] { return Round(DoubleConst(-2.5), IntConst(0), rwHALFNEG); }, "FLOAT",
       "FLOAT -3"},
      {"ROUND(2.5, 0, HALFDOWN)", [] { return Round(DoubleConst(2.5), IntConst(0), rwHALFDOWN); }, "FLOAT",
       "FLOAT 2"},
      {"ROUND(2.5, 0, HALFEVEN)", [] { return Round(DoubleConst(2.5), IntConst(0), rwHALFEVEN); }, "FLOAT",
       "FLOAT 2"},
      {"ROUND(-1.1, 0, RNDNEG)", [] { return Round(DoubleConst(-1.1), IntConst(0), rwRNDNEG); }, "FLOAT",
       "FLOAT -2"},
      {"ROUND(1.1, 0, RNDPOS)", [] { return Round(DoubleConst(1.1), IntConst(0), rwRNDPOS); }, "FLOAT", "FLOAT 2"},
      {"ROUND(-1.9, 0, RNDDOWN)", [] { return Round(DoubleConst(-1.9), IntConst(0), rwRNDDOWN); }, "FLOAT",
       "FLOAT -1"},
      {"ROUND(1.1, 0, RNDUP)", [] { return Round(DoubleConst(1.1), IntConst(0), rwRNDUP); }, "FLOAT", "FLOAT 2"},
      {"ROUND(1.5, 0, SELECT)", [] { return Round(DoubleConst(1.5), IntConst(0), rwSELECT); }, "FLOAT",
       Error(30122, "Unknown rounding mode: 'SELECT'")},
      {"ROUND(1.5, 0, null)", [] { return Make<Arith>(doROUND, DoubleConst(1.5), IntConst(0), NullConst()); },
       "FLOAT", IsNull},
      {"ROUND(1.25, null)", [] { return Make<Arith>(doROUND, DoubleConst(1.25), NullConst(bftSignedInt32)); },
       "FLOAT", IsNull},
      {"ROUND(1e20, 2)", [] { return Make<Arith>(doROUND, DoubleConst(1e20), IntConst(2)); }, "FLOAT",
       "FLOAT 1e+20"},
      {"ROUND(1.25, 4294967297) keeps the value",
       [] { return Make<Arith>(doROUND, DoubleConst(1.25), Int64Const(4294967297LL)); }, "FLOAT", "FLOAT 1.25"},
      {"ROUND(1.25, 2147483647)", [] { return Make<Arith>(doROUND, DoubleConst(1.25), IntConst(2147483647)); },
       "FLOAT", "FLOAT 1.25"},
      {"ROUND(1.25, -4294967297) is 0",
       [] { return Make<Arith>(doROUND, DoubleConst(1.25), Int64Const(-4294967297LL)); }, "FLOAT", "FLOAT 0"},
      {"ROUND(1.25, -2147483648, RNDUP) overflows",
       [] { return Round(DoubleConst(1.25), IntConst(-2147483647 - 1), rwRNDUP); }, "FLOAT", Overflow},
  });
}

TEST(ArithmeticNode, RandomNumbersLieBelowTheBound) {
  // One node serves all the draws, so each GetDataValue call has to produce a new number and not
  // repeat the first.
  NodePtr rand = Make<Arith>(doRAND, IntConst(10));
  EXPECT_EQ(TypeOf(*rand), "INTEGER");
  std::vector<bool> seen(10);
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t drawn = rand->GetDataValue()->AsInteger();
    // Fatal checks, because the number indexes the vector below, which has only ten entries.
    ASSERT_GE(drawn, 0);
    ASSERT_LT(drawn, 10);
    seen[static_cast<std::size_t>(drawn)] = true;
  }
  // Every value from 0 to 9 must have turned up. With even odds, 1000 draws miss a given value
  // with probability 0.9^1000, about 1.7e-46, so chance won't fail this.
  EXPECT_EQ(seen, std::vector<bool>(10, true));
  // The bound itself is excluded, which leaves 0 as the only result of RAND(1); a bound of 0 gives
  // 0 as well and raises nothing. 4294967296 is 2^32, whose low 32 bits are all zero: narrowed
  // before the check it would pass for a bound of 0, so the range has to be tested on the 64-bit
  // value.
  RunCases({
      {"RAND(1)", [] { return Make<Arith>(doRAND, IntConst(1)); }, "INTEGER", "INTEGER 0"},
      {"RAND(0)", [] { return Make<Arith>(doRAND, IntConst(0)); }, "INTEGER", "INTEGER 0"},
      {"RAND(null)", [] { return Make<Arith>(doRAND, NullConst(bftSignedInt32)); }, "INTEGER", IsNull},
      {"RAND(4294967296)", [] { return Make<Arith>(doRAND, Int64Const(4294967296LL)); }, "INTEGER",
       Error(30139, "RAND bound 4294967296 lies outside the 32-bit integer range")},
  });
}

// The operand here gives a higher number each time it is evaluated: 1, then 2. Squaring one
// reading gives 1 and 4. Multiplying two separate readings would give 1 * 2 = 2 and then 3 * 4 =
// 12, with four evaluations counted instead of two.
TEST(ArithmeticNode, SquareEvaluatesItsOperandOnce) {
  auto counter = std::make_unique<CountingNode>();
  // Taken before the pointer is moved away. The square node owns the counter from then on, so the
  // reference is valid only while that node lives.
  CountingNode& count = *counter;
  NodePtr square = Make<Arith>(doSQR, std::move(counter));
  EXPECT_EQ(ValueOf(*square), "INTEGER 1");
  EXPECT_EQ(ValueOf(*square), "INTEGER 4");
  EXPECT_EQ(count.Evaluations, 2);
  // The same rule with a real node whose value moves on with each evaluation: row numbers 1 and 2
  // must square to 1 and 4.
  NodePtr rowNumbers = Make<Arith>(doSQR, std::make_unique<TQDBExprNodeSystem>(doROWNUM, "", "", "", "", false));
  EXPECT_EQ(ValueOf(*rowNumbers), "INTEGER 1");
  EXPECT_EQ(ValueOf(*rowNumbers), "INTEGER 4");
  // The square keeps the operand's type, so BYTE 16 raises: 256 is one past the range.
  RunCases({
      {"SQR(BYTE 16)", [] { return Make<Arith>(doSQR, TypedConst(bftUnsignedInt8, 16)); }, "BYTE", IntOverflow},
      {"SQR(1.5)", [] { return Make<Arith>(doSQR, DoubleConst(1.5)); }, "FLOAT", "FLOAT 2.25"},
      {"SQR(null)", [] { return Make<Arith>(doSQR, NullConst(bftSignedInt32)); }, "INTEGER", "null"},
  });
}

// Both operands are valid integers, so the operator alone causes the error. Asking for the type
// raises it just as asking for the value does, and ValueOf and TypeOf hand the error back as text
// that can be compared.
TEST(ArithmeticNode, AnotherOperatorIsUnknown) {
  NodePtr node = Make<Arith>(doCONCAT, IntConst(1), IntConst(2));
  EXPECT_EQ(ValueOf(*node), Error(30121, "Unknown operator: '||'"));
  EXPECT_EQ(TypeOf(*node), Error(30121, "Unknown operator: '||'"));
}

}  // namespace
}  // namespace qdb
