// Constants: their type and size, the LIKE patterns that only ask for a prefix, and
// the case tests the index code asks of them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/sql/nodes/NodeValues.h"

namespace qdb::test {
namespace {

TEST(ExprNodeConstTest, EvaluatesToItsOwnHolder) {
  auto node = IntConst(5);
  // Compares addresses: the node hands out its own holder and not a copy, so a change made to
  // Value is seen through pointers obtained earlier.
  EXPECT_EQ(node->GetDataValue(), &node->Value);
  EXPECT_EQ(node->GetDataValue()->AsInteger(), 5);
  // A constant needs no cursor or operator to bind to, so it can be placed even where there are
  // none.
  EXPECT_TRUE(node->CanBeAssigned(nullptr, nullptr, nullptr, false));
  EXPECT_EQ(node->GetPrecision(), 0);
}

TEST(ExprNodeConstTest, TypeAndSizeByHeldValue) {
  struct Case {
    std::unique_ptr<TQDBExprNodeConst> Node;
    TQDBAdvancedFieldType Type;
    std::int32_t Size;
  };
  // Sizes are in bytes and count text alone: three wide characters of two bytes each give 6, while
  // "abc" in single bytes gives 3. Fixed-size types report 0, and a text null reports 0 but keeps
  // its text type.
  Case cases[] = {
      {IntConst(5), aftInteger, 0},
      {DoubleConst(2.5), aftDouble, 0},
      {DateConst(1), aftDate, 0},
      {BoolConst(true), aftBoolean, 0},
      {TextConst("abc"), aftString, 3},
      {WideConst(u"abc"), aftWideString, 6},
      {NullConst(bftVarchar), aftString, 0},
      {NullConst(bftWideVarchar), aftWideString, 0},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.Node->GetDataType(), c.Type) << int(c.Type);
    EXPECT_EQ(c.Node->GetDataSize(), c.Size) << int(c.Type);
  }
}

TEST(ExprNodeConstTest, PrefixPatternsAreThoseEndingInTheirOnlyPercentWithoutUnderscore) {
  struct Case {
    std::string Pattern;
    bool Prefix;
  };
  // A prefix pattern needs some text before its one final percent sign. A bare "%" has no prefix,
  // "ab%%" has a second percent sign, and "_%" has an underscore that no plain prefix comparison
  // could express.
  const Case cases[] = {
      {"ab%", true}, {"a%", true},   {"%", false},   {"a%c%", false}, {"abc", false},
      {"%a", false}, {"a_c%", false}, {"_%", false}, {"ab%%", false}, {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextConst(c.Pattern)->IsLikePatternEqualToPartialComparePattern(), c.Prefix) << c.Pattern;
    // Copying byte by byte is a valid widening because all the patterns are ASCII.
    const std::u16string wide(c.Pattern.begin(), c.Pattern.end());
    EXPECT_EQ(WideConst(wide)->IsLikePatternEqualToPartialComparePattern(), c.Prefix) << c.Pattern;
  }
  EXPECT_FALSE(IntConst(5)->IsLikePatternEqualToPartialComparePattern());
}

TEST(ExprNodeConstTest, TruncationDropsTheLastCharacterKeepingTheWidth) {
  auto ansi = TextConst("ab%");
  // Drops the last character in place, changing the constant itself. For a prefix pattern this
  // removes the percent sign and leaves the prefix to compare with.
  ansi->TruncateForPartialCompare();
  EXPECT_EQ(ansi->Value.DataType(), bftVarchar);
  EXPECT_EQ(ansi->Value.AsAnsiString(), "ab");

  auto wide = WideConst(u"\u043f\u0438%");
  wide->TruncateForPartialCompare();
  EXPECT_EQ(wide->Value.DataType(), bftWideVarchar);
  EXPECT_EQ(wide->Value.AsWideString(), u"\u043f\u0438");
}

TEST(ExprNodeConstTest, CaseTestsOfAnsiAndWideText) {
  struct Case {
    std::unique_ptr<TQDBExprNodeConst> Node;
    bool Upper;
    bool Lower;
  };
  // Text passes a test when no letter contradicts it, so "123" is both upper and lower case while
  // mixed text is neither. A null text passes both tests, but an integer passes neither, even
  // though it has no letters either.
  Case cases[] = {
      {TextConst("ABC"), true, false},
      {TextConst("abc"), false, true},
      {TextConst("Abc"), false, false},
      {TextConst("123"), true, true},
      {TextConst("\xCF\xC8"), true, false},  // "ПИ" in the engine code page
      {TextConst("\xEF\xE8"), false, true},  // "пи"
      {WideConst(u"\u041F\u0418"), true, false},
      {WideConst(u"\u043F\u0438"), false, true},
      {WideConst(u"\u043F\u0418"), false, false},
      {IntConst(5), false, false},
      {NullConst(bftVarchar), true, true},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.Node->IsUpperCase(), c.Upper) << c.Node->Value.AsAnsiString();
    EXPECT_EQ(c.Node->IsLowerCase(), c.Lower) << c.Node->Value.AsAnsiString();
  }
}

}  // namespace
}  // namespace qdb::test
