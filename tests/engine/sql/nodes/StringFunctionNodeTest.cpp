// The string-function node: concatenation with nulls, case, trimming, LENGTH, POS and
// SUBSTRING over 8-bit and wide text, positions and counts at and beyond the 32-bit
// ends, and the result types and sizes planning asks for.

#include "engine/sql/nodes/QDBExprNodeStringFunction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/sql/nodes/QDBExprNodeCast.h"
#include "tests/engine/sql/nodes/FunctionNodes.h"

namespace qdb {
namespace {

using namespace qdb::test;
using Str = TQDBExprNodeStringFunction;

// Both limits are 64-bit so that sums such as Int32Max + 2 and Int32Min - 5 below are exact
// instead of overflowing.
constexpr std::int64_t Int32Max = 2147483647;
constexpr std::int64_t Int32Min = -2147483648LL;

// The result is null only when both operands are. A number joins as its text, and one wide operand
// makes the whole result wide.
TEST(StringFunctionNode, ConcatenationCountsANullAsEmpty) {
  RunCases({
      {"'ab' || null", [] { return Make<Str>(doCONCAT, TextConst("ab"), NullConst(bftVarchar)); }, "STRING",
       "STRING ab"},
      {"null || 'ab'", [] { return Make<Str>(doCONCAT, NullConst(bftVarchar), TextConst("ab")); }, "STRING",
       "STRING ab"},
      {"null || null", [] { return Make<Str>(doCONCAT, NullConst(bftVarchar), NullConst(bftVarchar)); }, "STRING",
       "null"},
      {"'ab' || 'cd'", [] { return Make<Str>(doCONCAT, TextConst("ab"), TextConst("cd")); }, "STRING",
       "STRING abcd"},
      {"5 || 'x'", [] { return Make<Str>(doCONCAT, IntConst(5), TextConst("x")); }, "STRING", "STRING 5x"},
      {"'x' || 5", [] { return Make<Str>(doCONCAT, TextConst("x"), IntConst(5)); }, "STRING", "STRING x5"},
      {"'a' || wide 'b'", [] { return Make<Str>(doCONCAT, TextConst("a"), WideConst(u"b")); }, "WIDESTRING",
       "WIDESTRING ab"},
  });
}

// Trimming takes tabs and control characters as well as blanks but keeps blanks inside the text,
// and a text with nothing left is expected as null. UPPER(5) reports INTEGER as its type although
// its value is the text "5". In the RTRIM case the second blank before the a belongs to the value.
TEST(StringFunctionNode, CaseAndTrimming) {
  RunCases({
      {"UPPER('abc')", [] { return Make<Str>(doUPPER, TextConst("abc")); }, "STRING", "STRING ABC"},
      {"LOWER('AbC')", [] { return Make<Str>(doLOWER, TextConst("AbC")); }, "STRING", "STRING abc"},
      {"UPPER(null)", [] { return Make<Str>(doUPPER, NullConst(bftVarchar)); }, "STRING", "null"},
      {"UPPER(5)", [] { return Make<Str>(doUPPER, IntConst(5)); }, "INTEGER", "STRING 5"},
      {"TRIM(' a b \\t')", [] { return Make<Str>(doTRIM, TextConst(" a b \t")); }, "STRING", "STRING a b"},
      {"LTRIM(' a ')", [] { return Make<Str>(doLTRIM, TextConst(" a ")); }, "STRING", "STRING a "},
      {"RTRIM(' a ')", [] { return Make<Str>(doRTRIM, TextConst(" a ")); }, "STRING", "STRING  a"},
      {"TRIM of blanks", [] { return Make<Str>(doTRIM, TextConst("  \x01 ")); }, "STRING", "null"},
      {"TRIM(null)", [] { return Make<Str>(doTRIM, NullConst(bftVarchar)); }, "STRING", "null"},
      {"UPPER of a memo", [] { return Make<Str>(doUPPER, NullConst(bftClob)); }, "STRING", "null"},
      {"LOWER of a wide memo", [] { return Make<Str>(doLOWER, NullConst(bftWideClob)); }, "WIDESTRING", "null"},
  });
  NodePtr upper = Make<Str>(doUPPER, WideConst(u"щи ß"));
  EXPECT_EQ(upper->GetDataValue()->AsWideString(), u"ЩИ ß");  // one character for one
  EXPECT_EQ(upper->GetDataValue()->DataType(), bftWideVarchar);
  // The no-break space is not trimmed, so trimming stops there after removing the plain blank
  // before it.
  NodePtr trim = Make<Str>(doTRIM, WideConst(u" \u00a0щи "));
  EXPECT_EQ(trim->GetDataValue()->AsWideString(), u"\u00a0щи");
}

// LENGTH counts characters, not bytes, and gives 0 for a null instead of null. POS counts from 1
// and returns the first match: "abcb" has b at 2 and 4, and 2 is expected. No match, an empty
// search text and a null on either side all give 0. An 8-bit search text is also found in wide
// text.
TEST(StringFunctionNode, LengthAndPosition) {
  RunCases({
      {"LENGTH('abc')", [] { return Make<Str>(doLENGTH, TextConst("abc")); }, "INTEGER", "INTEGER 3"},
      {"LENGTH(wide)", [] { return Make<Str>(doLENGTH, WideConst(u"щей")); }, "INTEGER", "INTEGER 3"},
      {"LENGTH(null)", [] { return Make<Str>(doLENGTH, NullConst(bftVarchar)); }, "INTEGER", "INTEGER 0"},
      {"LENGTH(12345)", [] { return Make<Str>(doLENGTH, IntConst(12345)); }, "INTEGER", "INTEGER 5"},
      {"POS('b', 'abc')", [] { return Make<Str>(doPOS, TextConst("b"), TextConst("abcb")); }, "INTEGER",
       "INTEGER 2"},
      {"POS('x', 'abc')", [] { return Make<Str>(doPOS, TextConst("x"), TextConst("abc")); }, "INTEGER", "INTEGER 0"},
      {"POS('', 'abc')", [] { return Make<Str>(doPOS, TextConst(""), TextConst("abc")); }, "INTEGER", "INTEGER 0"},
      {"POS(null, 'abc')", [] { return Make<Str>(doPOS, NullConst(bftVarchar), TextConst("abc")); }, "INTEGER",
       "INTEGER 0"},
      {"POS('a', null)", [] { return Make<Str>(doPOS, TextConst("a"), NullConst(bftVarchar)); }, "INTEGER",
       "INTEGER 0"},
      {"POS(wide, wide)", [] { return Make<Str>(doPOS, WideConst(u"й"), WideConst(u"щей")); }, "INTEGER",
       "INTEGER 3"},
      {"POS(8-bit, wide)", [] { return Make<Str>(doPOS, TextConst("c"), WideConst(u"щc")); }, "INTEGER",
       "INTEGER 2"},
  });
}

// The start goes in as a 64-bit constant, so values beyond 32 bits reach the node uncut. With no
// third child the substring runs to the end of the text.
NodePtr Substring(NodePtr Text, std::int64_t Start) {
  return Make<Str>(doSUBSTRING, std::move(Text), Int64Const(Start));
}

NodePtr Substring(NodePtr Text, std::int64_t Start, std::int64_t Count) {
  return Make<Str>(doSUBSTRING, std::move(Text), Int64Const(Start), Int64Const(Count));
}

// A start below 1 counts as 1 and does not shorten the count: start -1 with count 3 still gives
// "abc", not "a". A count of 0 or less, or a start past the end, gives null, and a count past the
// end is cut to what is left.
TEST(StringFunctionNode, SubstringTakesAnyStartAndCountExactly) {
  struct TSubstringCase {
    std::int64_t Start;
    std::int64_t Count;  // 0x7fffffffffffffff: no count given
    // nullptr stands for a null result.
    const char* Expected;
  };
  // Marks a case without a count and selects the two-argument Substring below, so this value
  // cannot itself serve as a count.
  constexpr std::int64_t None = INT64_MAX;
  // The large values catch 32-bit arithmetic. Int32Max + 2 cut to 32 bits would be -2147483647,
  // which counts as the first character and would give "abcdef" instead of null. With start 1 and
  // count Int32Max the sum is 2147483648, one more than 32 bits hold, yet the whole text is
  // expected.
  const TSubstringCase cases[] = {
      {0, 3, "abc"},
      {1, 3, "abc"},
      {-1, 3, "abc"},
      {5, None, "ef"},
      {7, None, nullptr},
      {6, 1, "f"},
      {2, 0, nullptr},
      {2, -1, nullptr},
      {2, 100, "bcdef"},
      {Int32Max, None, nullptr},
      {Int32Max + 2, None, nullptr},   // 2^31 + 1: no longer the first character
      {4294967297LL, None, nullptr},   // 2^32 + 1: no longer the first character
      {Int32Min, None, "abcdef"},
      {Int32Min - 5, 2, "ab"},
      {1, Int32Max, "abcdef"},
      {3, 4294967298LL, "cdef"},       // 2^32 + 2: no longer a count of 2
      {2, Int32Min, nullptr},
      {Int32Max, Int32Max, nullptr},
  };
  for (const TSubstringCase& c : cases) {
    // All cases fail at the same two lines, so the trace tells which start and count was running.
    SCOPED_TRACE(std::to_string(c.Start) + " " + std::to_string(c.Count));
    const std::string expected = c.Expected ? std::string("STRING ") + c.Expected : "null";
    const std::string wideExpected = c.Expected ? std::string("WIDESTRING ") + c.Expected : "null";
    // Each case runs over 8-bit and wide text, and the two results may differ only in their type.
    NodePtr ansi = c.Count == None ? Substring(TextConst("abcdef"), c.Start)
                                   : Substring(TextConst("abcdef"), c.Start, c.Count);
    NodePtr wide = c.Count == None ? Substring(WideConst(u"abcdef"), c.Start)
                                   : Substring(WideConst(u"abcdef"), c.Start, c.Count);
    EXPECT_EQ(ValueOf(*ansi), expected);
    EXPECT_EQ(ValueOf(*wide), wideExpected);
  }
  // A null start or count makes the result null, unlike a count left out. A fractional start is
  // cut, not rounded: 2.7 gives "b", where 3 would give "c". A number is cut as its text, so 12345
  // from 2 for 2 gives "23", while the type reported is still INTEGER.
  RunCases({
      {"SUBSTRING(null, 1)", [] { return Substring(NullConst(bftVarchar), 1); }, "STRING", "null"},
      {"SUBSTRING(s, null)",
       [] { return Make<Str>(doSUBSTRING, TextConst("abc"), NullConst(bftSignedInt32)); }, "STRING", IsNull},
      {"SUBSTRING(s, 1, null)",
       [] { return Make<Str>(doSUBSTRING, TextConst("abc"), IntConst(1), NullConst(bftSignedInt32)); }, "STRING",
       IsNull},
      {"SUBSTRING(12345, 2, 2)", [] { return Substring(IntConst(12345), 2, 2); }, "INTEGER", "STRING 23"},
      {"SUBSTRING(s, 2.7, 1)", [] { return Make<Str>(doSUBSTRING, TextConst("abc"), DoubleConst(2.7), IntConst(1)); },
       "STRING", "STRING b"},
  });
}

// UPPER and RTRIM keep the operand's size, while the INTEGER results of LENGTH and POS have size
// 0.
TEST(StringFunctionNode, SizesForResultColumns) {
  EXPECT_EQ(Make<Str>(doUPPER, TextConst("abcd"))->GetDataSize(), 4);
  EXPECT_EQ(Make<Str>(doRTRIM, TextConst("abcd"))->GetDataSize(), 4);
  EXPECT_EQ(Make<Str>(doLENGTH, TextConst("abcd"))->GetDataSize(), 0);
  EXPECT_EQ(Make<Str>(doPOS, TextConst("a"), TextConst("abcd"))->GetDataSize(), 0);
  // The start is not taken off: the size stays 4 although only three characters remain from
  // position 2.
  EXPECT_EQ(Substring(TextConst("abcd"), 2, 7)->GetDataSize(), 4);
  // The null constant brings no size of its own, so the count 7 serves as the size, and without a
  // count 4096 does.
  EXPECT_EQ(Substring(NullConst(bftVarchar), 2, 7)->GetDataSize(), 7);
  EXPECT_EQ(Substring(NullConst(bftVarchar), 2)->GetDataSize(), 4096);
  EXPECT_EQ(Substring(IntConst(5), 2, 7)->GetDataSize(), 0);  // an INTEGER result has no text size
}

// CONCAT's size casts every child of another type, once, in the child list.
TEST(StringFunctionNode, ConcatenationSizeCastsTheOtherChildrenOnce) {
  NodePtr concat = Make<Str>(doCONCAT, TextConst("ab"), IntConst(5), TextConst("xyz"));
  // Held as a raw pointer so that the test can tell whether the size call left this very node in
  // place.
  TQDBExprNode* text = concat->Children[0].get();
  // The INTEGER child adds 11 once it is cast to a string, next to the 2 and 3 characters of the
  // texts.
  EXPECT_EQ(concat->GetDataSize(), 2 + 11 + 3);
  ASSERT_EQ(concat->Children.size(), 3u);
  EXPECT_EQ(concat->Children[0].get(), text);
  auto* cast = dynamic_cast<TQDBExprNodeCast*>(concat->Children[1].get());
  // An ASSERT, because the lines below read through the pointer and a failed dynamic_cast would
  // make it null.
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->FCastType, aftString);
  EXPECT_EQ(cast->LCastSizeNode, nullptr);
  // Asking again must find the cast already there: the same size and the same child pointer show
  // that no second cast was wrapped around the first.
  EXPECT_EQ(concat->GetDataSize(), 16);
  EXPECT_EQ(concat->Children[1].get(), cast);
  // Evaluation after the rewrite goes through the cast, which turns 5 into "5" between the two
  // texts.
  EXPECT_EQ(ValueOf(*concat), "STRING ab5xyz");
}

// doADD is no string function, so asking for the value or the type must raise the error instead of
// returning a default.
TEST(StringFunctionNode, AnotherOperatorIsUnknown) {
  NodePtr node = Make<Str>(doADD, TextConst("a"));
  EXPECT_EQ(ValueOf(*node), Error(30131, "Unknown operator: '+'"));
  EXPECT_EQ(TypeOf(*node), Error(30131, "Unknown operator: '+'"));
  // The size is asked for before the value here, and the same error is expected from the pair of
  // calls.
  EXPECT_EQ(Outcome([&] {
              node->GetDataSize();
              return node->GetDataValue();
            }),
            Error(30131, "Unknown operator: '+'"));
}

}  // namespace
}  // namespace qdb
