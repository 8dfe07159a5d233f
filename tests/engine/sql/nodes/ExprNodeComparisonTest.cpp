// Comparisons: every operator over every storage family with nulls on either side and
// both, with and without three-valued logic, the case and partial-key flags, on
// constants and on column values in record buffers; quantified comparisons through a
// subquery; the constant cast of AdjustConstantTypes; the operator routines.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/TestSubquery.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// This order gives each position in the six-letter result strings its meaning. Reordering it would
// silently change what all the expected strings in this file say.
constexpr TQDBDataOperator kComparisons[] = {doEQ, doNE, doGT, doLT, doGE, doLE};

// The six results (EQ NE GT LT GE LE) of comparing Left with Right.
std::string Results(const std::function<NodePtr()>& Left, const std::function<NodePtr()>& Right, bool ThreeValued,
                    bool CaseInsensitive = false, bool PartialKey = false) {
  std::string results;
  // The operands come as makers because each of the six nodes takes over its own pair.
  for (TQDBDataOperator op : kComparisons) {
    TQDBExprNodeComparison node(op, Left(), Right(), ThreeValued, CaseInsensitive, PartialKey);
    // The reference points to a result held by the evaluated node, so it has to be read before the
    // node goes out of scope at the end of this pass.
    const TQDBVariant& value = *node.GetDataValue();
    EXPECT_EQ(value.DataType(), bftLogical);
    results += Logic(value);
  }
  return results;
}

// Low must compare below High, because one set of expected strings serves all families. Type is
// the type of the null that replaces an operand. In the mixed families it is the type of Low, so
// there a null also meets a value of its own type.
struct Family {
  const char* Name;
  std::function<NodePtr()> Low;
  std::function<NodePtr()> High;
  TQDBBaseFieldType Type;
};

const std::vector<Family>& Families() {
  // Some values are chosen to expose a wrong conversion. -3000000000 does not fit in 32 bits, so
  // narrowing it would change its value. Cutting 2.5 down to an integer would make it equal to 2
  // and turn "less" into "equal".
  static const std::vector<Family> families = {
      {"integer", [] { return IntConst(-1); }, [] { return IntConst(5); }, bftSignedInt32},
      {"int64 and integer", [] { return Int64Const(-3000000000); }, [] { return IntConst(5); }, bftSignedInt64},
      {"real", [] { return DoubleConst(1.5); }, [] { return DoubleConst(2.5); }, bftDouble},
      {"integer and real", [] { return IntConst(2); }, [] { return DoubleConst(2.5); }, bftSignedInt32},
      {"date", [] { return DateConst(700000); }, [] { return DateConst(700001); }, bftDate},
      {"text", [] { return TextConst("apple"); }, [] { return TextConst("banana"); }, bftVarchar},
      {"wide text", [] { return WideConst(u"\u0430\u0431"); }, [] { return WideConst(u"\u0430\u0432"); },
       bftWideVarchar},
      {"text and wide text", [] { return TextConst("a"); }, [] { return WideConst(u"b"); }, bftVarchar},
      {"logical", [] { return BoolConst(false); }, [] { return BoolConst(true); }, bftLogical},
  };
  return families;
}

TEST(ExprNodeComparisonTest, EveryOperatorOverEveryFamilyWithNulls) {
  for (const Family& f : Families()) {
    SCOPED_TRACE(f.Name);
    const auto null = [&] { return NullConst(f.Type); };
    for (bool threeValued : {true, false}) {
      SCOPED_TRACE(threeValued ? "three-valued" : "two-valued");
      // Read by position, "FTFTFT" says that NE, LT and LE hold, so the left side is smaller.
      // "FTTFTF" is the mirror image with NE, GT and GE, and "TFFFTT" is equality with EQ, GE and
      // LE.
      EXPECT_EQ(Results(f.Low, f.High, threeValued), "FTFTFT");
      EXPECT_EQ(Results(f.High, f.Low, threeValued), "FTTFTF");
      EXPECT_EQ(Results(f.Low, f.Low, threeValued), "TFFFTT");
      // Under three-valued logic a null makes every comparison False, <> included;
      // without it nulls sort first and equal each other.
      EXPECT_EQ(Results(null, f.Low, threeValued), threeValued ? "FFFFFF" : "FTFTFT");
      // Without three-valued logic the null is the smaller side, so Low is greater than it, the
      // reverse of the line above. Both orders are tested because a rule applied to one operand
      // alone would pass just one of them.
      EXPECT_EQ(Results(f.Low, null, threeValued), threeValued ? "FFFFFF" : "FTTFTF");
      EXPECT_EQ(Results(null, null, threeValued), threeValued ? "FFFFFF" : "TFFFTT");
    }
  }
}

TEST(ExprNodeComparisonTest, CaseFlagAndPartialKeyDecideTextComparisons) {
  const auto upper = [] { return TextConst("ABC"); };
  const auto lower = [] { return TextConst("abc"); };
  EXPECT_EQ(Results(upper, lower, true, true), "TFFFTT");
  // Checks just the EQ and NE letters: the two texts must not be equal, but which of them sorts
  // first is left open.
  EXPECT_NE(Results(upper, lower, true, false).substr(0, 2), "TF");
  const auto wideUpper = [] { return WideConst(u"\u0401\u0416"); };  // "ЁЖ"
  const auto wideLower = [] { return WideConst(u"\u0451\u0436"); };  // "ёж"
  EXPECT_EQ(Results(wideUpper, wideLower, true, true), "TFFFTT");

  const auto longer = [] { return TextConst("abcdef"); };
  // With the partial-key flag a left text that begins with the right one counts as equal: "abcdef"
  // against "abc" gives EQ, GE and LE.
  EXPECT_EQ(Results(longer, lower, true, false, true), "TFFFTT");
  EXPECT_EQ(Results(longer, lower, true, false, false), "FTTFTF");
  // The flag works in one direction. A left text shorter than the right one is still less, so
  // swapping the operands of a partial-key comparison changes its result.
  EXPECT_EQ(Results(lower, longer, true, false, true), "FTFTFT");
}

TEST(ExprNodeComparisonTest, ColumnValuesInRecordBuffers) {
  NodeTable t;
  struct Case {
    ItemField Field;
    std::function<NodePtr()> Constant;
    ItemRow Row;
    const char* ThreeValued;
    const char* TwoValued;
  };
  // An empty row leaves the column null, which gives the same results as a null constant on that
  // side. In the B row 300 must keep its full value: cut to one byte it would be 44, and 255 would
  // then come out greater. The S and W rows differ in case and are equal because the loop sets the
  // case flag.
  const Case cases[] = {
      {iI, [] { return IntConst(5); }, {.I = 7}, "FTTFTF", "FTTFTF"},
      {iI, [] { return IntConst(5); }, {}, "FFFFFF", "FTFTFT"},
      {iI, [] { return NullConst(bftSignedInt32); }, {.I = 7}, "FFFFFF", "FTTFTF"},
      {iI, [] { return NullConst(bftSignedInt32); }, {}, "FFFFFF", "TFFFTT"},
      {iB, [] { return IntConst(300); }, {.B = 255}, "FTFTFT", "FTFTFT"},
      {iD, [] { return DateConst(700000); }, {.D = 700000}, "TFFFTT", "TFFFTT"},
      {iS, [] { return TextConst("Pear"); }, {.S = "pear"}, "TFFFTT", "TFFFTT"},
      {iS, [] { return TextConst("pe"); }, {}, "FFFFFF", "FTFTFT"},
      {iW, [] { return WideConst(u"\u0416"); }, {.W = u"\u0436"}, "TFFFTT", "TFFFTT"},
      {iR, [] { return DoubleConst(-0.5); }, {.R = -1.0}, "FTFTFT", "FTFTFT"},
      {iL, [] { return BoolConst(true); }, {.L = false}, "FTFTFT", "FTFTFT"},
  };
  for (const Case& c : cases) {
    // The inserted row becomes the cursor's current record, and the fields created below read from
    // that record.
    t.Insert(c.Row);
    // The name is taken from the field definition, so the column that was filled and the column
    // that is read cannot drift apart.
    const std::string name = t.Cursor->FFieldDefs.GetFieldDef(c.Field).Name();
    SCOPED_TRACE(name);
    const auto field = [&] { return NodePtr(t.Field(name)); };
    EXPECT_EQ(Results(field, c.Constant, true, true), c.ThreeValued);
    EXPECT_EQ(Results(field, c.Constant, false, true), c.TwoValued);
  }
}

TEST(ExprNodeComparisonTest, AnOperatorThatIsNoComparisonRaises) {
  // The sample mixes a logical operator, a text operator and the undefined one. The constructor
  // takes them all, and the error appears when the value is asked for.
  for (TQDBDataOperator op : {doAND, doLIKE, doUNDEFINED}) {
    TQDBExprNodeComparison node(op, IntConst(1), IntConst(1), true, false, false);
    EXPECT_QDB_ERROR(node.GetDataValue(), 30117,
                     "Unknown operator: '" + OperatorToText(op) + "' - Native error: 30117");
  }
}

TEST(ExprNodeComparisonTest, IncompatibleTypesRaiseTheComparisonsError) {
  // The operator itself is valid here and the operand types are the problem. The message lists the
  // types in operand order, left one first.
  TQDBExprNodeComparison node(doEQ, BoolConst(true), DateConst(5), true, false, false);
  EXPECT_QDB_ERROR(node.GetDataValue(), 30044,
                   "Cannot compare Incompatible DataTypes: 'LOGICAL' and 'DATE' - Native error: 30044");
}

TEST(ExprNodeComparisonTest, QuantifiedComparisonsAskTheSubquery) {
  const auto rows = [](std::vector<std::int32_t> Values) {
    std::vector<NodePtr> nodes;
    for (std::int32_t v : Values) nodes.push_back(IntConst(v));
    return std::make_unique<TestSubquery>(std::move(nodes));
  };
  struct Case {
    TQDBDataOperator Operator;
    TQDBQuantifier Quantifier;
    std::vector<std::int32_t> Rows;
    bool Expected;
  };
  // The left side is 5. Against {1, 5} the ALL comparison fails because 5 > 5 does not hold, and
  // against {1, 9} ANY succeeds on the 1 alone. Over no rows both quantifiers are expected to give
  // False, ALL included.
  const Case cases[] = {
      {doGT, qALL, {1, 2}, true},  {doGT, qALL, {1, 5}, false}, {doGT, qANY, {1, 9}, true},
      {doEQ, qANY, {4, 6}, false}, {doGT, qALL, {}, false},     {doLE, qANY, {}, false},
  };
  for (const Case& c : cases) {
    auto subquery = rows(c.Rows);
    // The plain pointer is taken before the move because the node then owns the subquery. It stays
    // valid while the node lives, which covers the checks below.
    TestSubquery* seen = subquery.get();
    TQDBExprNodeComparison node(c.Operator, c.Quantifier, IntConst(5), std::move(subquery), true, false, false);
    EXPECT_EQ(Logic(*node.GetDataValue()), c.Expected ? "T" : "F");
    // The operator and quantifier must reach the subquery as given, neither mirrored nor negated,
    // with the node's value as the left side.
    EXPECT_EQ(seen->LastOperator, c.Operator);
    EXPECT_EQ(seen->LastQuantifier, c.Quantifier);
  }
}

TEST(ExprNodeComparisonTest, AWideConstantBecomesAnsiAgainstAnAnsiColumnOnlyWhenNothingIsLost) {
  NodeTable t;
  // The stored "?" sets a trap: if the Han constant were converted with loss, "a" plus that
  // character would become "a?" and match this row by mistake. The third case therefore has to
  // stay wide and compare unequal.
  t.Insert({.S = "a?"});
  struct Case {
    std::u16string Constant;
    TQDBBaseFieldType TypeAfter;
    const char* Equal;
  };
  const Case cases[] = {
      {u"a?", bftVarchar, "T"},
      {u"\u043f\u0438", bftVarchar, "F"},  // Cyrillic: the engine code page holds it
      {u"a\u6f22", bftWideVarchar, "F"},   // a Han character would become "?"
  };
  for (const Case& c : cases) {
    TQDBExprNodeComparison node(doEQ, t.Field("S"), WideConst(c.Constant), true, false, false);
    // The call changes the constant's type before evaluation, so the type and the comparison
    // result are both checked afterwards.
    node.AdjustConstantTypes();
    EXPECT_EQ(node.Children[1]->GetDataValue()->DataType(), c.TypeAfter);
    EXPECT_EQ(Logic(*node.GetDataValue()), c.Equal);
  }
  // A wide column keeps its constant as it is.
  TQDBExprNodeComparison wide(doEQ, t.Field("W"), WideConst(u"x"), true, false, false);
  // Both sides are already wide, so the cast has no reason to apply even though "x" would survive
  // it.
  wide.AdjustConstantTypes();
  EXPECT_EQ(wide.Children[1]->GetDataValue()->DataType(), bftWideVarchar);
}

TEST(ComparisonOperatorsTest, MirrorAndNegation) {
  struct Case {
    TQDBDataOperator Operator, Mirrored, Negated;
  };
  // Mirroring is for swapped operands: a > b becomes b < a, so GT gives LT. Negating is for the
  // opposite outcome: GT gives LE. Either one applied twice returns the original comparison. Under
  // three-valued logic a null makes both GT and LE False, so the negated operator is the exact
  // opposite just when no null is involved. Other operators give doUNDEFINED, which callers have
  // to check for.
  const Case cases[] = {
      {doEQ, doEQ, doNE}, {doNE, doNE, doEQ}, {doGT, doLT, doLE}, {doLT, doGT, doGE},
      {doGE, doLE, doLT}, {doLE, doGE, doGT}, {doAND, doUNDEFINED, doUNDEFINED}, {doLIKE, doUNDEFINED, doUNDEFINED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MirrorComparisonOperator(c.Operator), c.Mirrored) << OperatorToText(c.Operator);
    EXPECT_EQ(NegateComparisonOperator(c.Operator), c.Negated) << OperatorToText(c.Operator);
  }
}

}  // namespace
}  // namespace qdb::test
