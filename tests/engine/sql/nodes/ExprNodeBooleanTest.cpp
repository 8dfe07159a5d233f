// Boolean nodes: the truth tables of NOT, AND and OR with nulls, AND and OR stopping
// before an operand that would raise, IN over a list and a subquery, EXISTS, BETWEEN,
// LIKE with nulls, escapes and mixed widths, IS [NOT] NULL, and the errors.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/TestSubquery.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// A Boolean constant from "T", "F" or "U".
NodePtr Truth(char Value) {
  // Any letter other than 'U' or 'T' gives False, so a mistyped letter in a table acts as 'F'
  // instead of failing.
  if (Value == 'U') return NullConst(bftLogical);
  return BoolConst(Value == 'T');
}

// An operand that must not be evaluated.
class RaisingNode : public TQDBExprNode {
public:
  RaisingNode() : TQDBExprNode(false, false) {}
  // Throwing makes evaluation order visible: a test that still gets a value proves that the walk
  // ended before this operand. The code 99001 tells this error apart from the engine errors
  // expected elsewhere in these tests.
  TQDBVariant* GetDataValue() override { throw EQDBException(99001, "evaluated"); }
};

// Reduces a node's result to one letter, T, F or U for null, so that three-valued results can be
// compared as plain text.
std::string Evaluate(TQDBExprNode& Node) { return Logic(*Node.GetDataValue()); }

// The nine rows are all pairs of True, False and null, so both operand orders are covered: T with
// U as well as U with T.
TEST(ExprNodeBooleanTest, TruthTablesOfNotAndOr) {
  struct Case {
    char A, B;
    char And, Or, NotA;
  };
  // A null stays undecided unless the other operand settles the result. T AND U is U, because the
  // answer would depend on the unknown value, while F AND U is F and U OR T is T. NotA depends on
  // A alone and so repeats within a line.
  const Case cases[] = {
      {'T', 'T', 'T', 'T', 'F'}, {'T', 'F', 'F', 'T', 'F'}, {'T', 'U', 'U', 'T', 'F'},
      {'F', 'T', 'F', 'T', 'T'}, {'F', 'F', 'F', 'F', 'T'}, {'F', 'U', 'F', 'U', 'T'},
      {'U', 'T', 'U', 'T', 'U'}, {'U', 'F', 'F', 'U', 'U'}, {'U', 'U', 'U', 'U', 'U'},
  };
  for (const Case& c : cases) {
    // The extra parentheses keep the commas inside the braces from being taken by the preprocessor
    // as separators between macro arguments.
    SCOPED_TRACE((std::string{c.A, ' ', c.B}));
    // A node takes over the operands passed to it, so the three nodes cannot share constants and
    // Truth is called anew for each.
    TQDBExprNodeBoolean andNode(doAND, Truth(c.A), Truth(c.B), false, false);
    TQDBExprNodeBoolean orNode(doOR, Truth(c.A), Truth(c.B), false, false);
    TQDBExprNodeBoolean notNode(doNOT, Truth(c.A), false, false);
    EXPECT_EQ(Evaluate(andNode), std::string(1, c.And));
    EXPECT_EQ(Evaluate(orNode), std::string(1, c.Or));
    EXPECT_EQ(Evaluate(notNode), std::string(1, c.NotA));
    // This holds for the U rows too: an AND that comes out null is still a null of the logical
    // type.
    EXPECT_EQ(andNode.GetDataValue()->DataType(), bftLogical);
  }
  // With no operands the results are the neutral elements: True for AND, since T AND x is x, and
  // False for OR, since F OR x is x. Code that adds children to an empty node can rely on this.
  TQDBExprNodeBoolean emptyAnd(doAND, false, false, "");
  TQDBExprNodeBoolean emptyOr(doOR, false, false, "");
  EXPECT_EQ(Evaluate(emptyAnd), "T");
  EXPECT_EQ(Evaluate(emptyOr), "F");
}

TEST(ExprNodeBooleanTest, AndAndOrStopBeforeAnOperandThatWouldRaise) {
  // The null comes first on purpose. It must be remembered without ending the walk, and the False
  // after it must both override it and stop the walk before the third operand.
  TQDBExprNodeBoolean andNode(doAND, Truth('U'), Truth('F'), std::make_unique<RaisingNode>(), false, false);
  EXPECT_EQ(Evaluate(andNode), "F");
  TQDBExprNodeBoolean orNode(doOR, Truth('U'), Truth('T'), std::make_unique<RaisingNode>(), false, false);
  EXPECT_EQ(Evaluate(orNode), "T");
  // A null decides nothing: the walk goes on and reaches the raising operand.
  TQDBExprNodeBoolean undecided(doAND, Truth('U'), std::make_unique<RaisingNode>(), false, false);
  // The expected message is the thrown text with the native error code appended, which shows that
  // the operand's own exception comes through the AND unchanged.
  EXPECT_QDB_ERROR(undecided.GetDataValue(), 99001, "evaluated - Native error: 99001");
  // IN stops at its first match.
  TQDBExprNodeBoolean in(doIN, IntConst(2), IntConst(2), std::make_unique<RaisingNode>(), false, false);
  // The first operand is the tested value and the rest are candidates, so this reads 2 IN (2,
  // raising): the match on the first candidate already settles it.
  EXPECT_EQ(Evaluate(in), "T");
}

// Builds the node with the tested value alone and then appends the candidates, so Children[0] is
// the tested value and the candidates start at index 1. With no candidates the node keeps its
// single child, which is how the empty list is tested.
NodePtr InList(TQDBDataOperator Op, NodePtr Tested, std::vector<NodePtr> Candidates) {
  auto node = std::make_unique<TQDBExprNodeBoolean>(Op, std::move(Tested), false, false);
  for (NodePtr& c : Candidates) node->Children.push_back(std::move(c));
  return node;
}

// Cases hold makers instead of nodes because one case feeds both an IN and a NOT IN node, and a
// node can have just one owner. Calling this twice gives two independent lists in the same order.
std::vector<NodePtr> Nodes(std::vector<std::function<NodePtr()>> Makers) {
  std::vector<NodePtr> nodes;
  for (const auto& make : Makers) nodes.push_back(make());
  return nodes;
}

TEST(ExprNodeBooleanTest, InAndNotInOverAList) {
  struct Case {
    std::function<NodePtr()> Tested;
    std::vector<std::function<NodePtr()>> Candidates;
    const char* In;
    const char* NotIn;
  };
  // Captures v by value, since the returned maker is called long after this lambda's own argument
  // is gone.
  const auto i = [](std::int32_t v) { return [v] { return NodePtr(IntConst(v)); }; };
  const auto nullInt = [] { return NodePtr(NullConst(bftSignedInt32)); };
  // A null tested value gives null for both operators, but a null candidate merely fails to match,
  // so 2 NOT IN (1, NULL) is True and not null. An empty list gives False for IN and True for NOT
  // IN. Text matches regardless of case although the node's flags are false, and the integer 2
  // matches the real 2.0.
  const Case cases[] = {
      {i(2), {i(1), i(2)}, "T", "F"},
      {i(2), {i(1), i(3)}, "F", "T"},
      {i(2), {i(1), nullInt}, "F", "T"},  // null candidates never match
      {i(1), {nullInt, i(1)}, "T", "F"},
      {nullInt, {i(1), nullInt}, "U", "U"},
      {i(2), {}, "F", "T"},
      {[] { return NodePtr(TextConst("ABC")); }, {[] { return NodePtr(TextConst("abc")); }}, "T", "F"},
      {i(2), {[] { return NodePtr(DoubleConst(2.0)); }}, "T", "F"},
  };
  for (const Case& c : cases) {
    auto in = InList(doIN, c.Tested(), Nodes(c.Candidates));
    auto notIn = InList(doNOTIN, c.Tested(), Nodes(c.Candidates));
    EXPECT_EQ(Evaluate(*in), c.In);
    EXPECT_EQ(Evaluate(*notIn), c.NotIn);
  }
}

TEST(ExprNodeBooleanTest, InAndExistsOverASubquery) {
  // Makes a subquery with one integer row per value. An empty list gives a subquery without rows,
  // which the last EXISTS check needs.
  const auto subquery = [](std::vector<std::int32_t> Values) {
    std::vector<NodePtr> rows;
    for (std::int32_t v : Values) rows.push_back(IntConst(v));
    return std::make_unique<TestSubquery>(std::move(rows));
  };
  TQDBExprNodeBoolean in(doIN, IntConst(3), subquery({1, 3}), false, false);
  EXPECT_EQ(Evaluate(in), "T");
  TQDBExprNodeBoolean notIn(doNOTIN, IntConst(3), subquery({1, 3}), false, false);
  EXPECT_EQ(Evaluate(notIn), "F");
  // The subquery has rows but none equal to 2, so the False here comes from comparing values and
  // not from an empty result.
  TQDBExprNodeBoolean missing(doIN, IntConst(2), subquery({1, 3}), false, false);
  EXPECT_EQ(Evaluate(missing), "F");
  // EXISTS takes the subquery as its sole operand: there is no tested value, and the outcome turns
  // on whether a row comes back, not on what it holds.
  TQDBExprNodeBoolean exists(doEXISTS, subquery({1}), false, false);
  EXPECT_EQ(Evaluate(exists), "T");
  TQDBExprNodeBoolean none(doEXISTS, subquery({}), false, false);
  EXPECT_EQ(Evaluate(none), "F");
}

// An integer constant, or a null one for std::nullopt.
NodePtr IntOrNull(std::optional<std::int32_t> Value) {
  // The null keeps the integer type, so the null cases differ from the others in value alone and
  // not in operand type.
  if (!Value) return NullConst(bftSignedInt32);
  return IntConst(*Value);
}

TEST(ExprNodeBooleanTest, Between) {
  struct Case {
    std::optional<std::int32_t> Tested, Lower, Upper;
    const char* Between;
    const char* NotBetween;
  };
  // Both bounds are inclusive: 1 and 9 lie between 1 and 9, while 0 and 10 do not. Reversed bounds
  // are not swapped. A null in any of the three places makes BETWEEN and NOT BETWEEN both null, so
  // the second is not simply the opposite of the first.
  const Case cases[] = {
      {5, 1, 9, "T", "F"},
      {1, 1, 9, "T", "F"},
      {9, 1, 9, "T", "F"},
      {10, 1, 9, "F", "T"},
      {0, 1, 9, "F", "T"},
      // The lower bound above the upper bound: nothing lies between.
      {5, 9, 1, "F", "T"},
      {std::nullopt, 1, 9, "U", "U"},
      {5, std::nullopt, 9, "U", "U"},
      {5, 1, std::nullopt, "U", "U"},
  };
  for (const Case& c : cases) {
    TQDBExprNodeBoolean between(doBETWEEN, IntOrNull(c.Tested), IntOrNull(c.Lower), IntOrNull(c.Upper), false, false);
    TQDBExprNodeBoolean notBetween(doNOTBETWEEN, IntOrNull(c.Tested), IntOrNull(c.Lower), IntOrNull(c.Upper), false,
                                   false);
    EXPECT_EQ(Evaluate(between), c.Between);
    EXPECT_EQ(Evaluate(notBetween), c.NotBetween);
  }
  // Text compares without regard to case whatever the node's flag.
  TQDBExprNodeBoolean text(doBETWEEN, TextConst("B"), TextConst("a"), TextConst("c"), false, false);
  // By character codes "B" (0x42) sorts before "a" (0x61), so a case-sensitive comparison would
  // place it outside the range and give False.
  EXPECT_EQ(Evaluate(text), "T");
}

// Tested and Pattern are makers because each case builds one LIKE node and one NOT LIKE node, and
// each of them owns its operands.
struct LikeCase {
  std::function<NodePtr()> Tested;
  std::function<NodePtr()> Pattern;
  std::string Escape;
  bool CaseInsensitive;
  const char* Like;
  const char* NotLike;
};

TEST(ExprNodeBooleanTest, Like) {
  const auto text = [](std::string v) { return [v] { return NodePtr(TextConst(v)); }; };
  const auto wide = [](std::u16string v) { return [v] { return NodePtr(WideConst(v)); }; };
  const auto nullText = [] { return NodePtr(NullConst(bftVarchar)); };
  // With "!" as escape, "50!%" means the literal text "50%", so "500" does not match it. A null
  // pattern gives null for both operators, whereas a null value is still matched. An integer is
  // matched through its text: 15 becomes "15" and fits "1%". The mixed-width rows put the wide
  // text once on the value side and once on the pattern side.
  const LikeCase cases[] = {
      {text("apple"), text("a%"), "", false, "T", "F"},
      {text("apple"), text("a_ple"), "", false, "T", "F"},
      {text("apple"), text("b%"), "", false, "F", "T"},
      {text("Apple"), text("a%"), "", true, "T", "F"},
      {text("Apple"), text("a%"), "", false, "F", "T"},
      {text("50%"), text("50!%"), "!", false, "T", "F"},
      {text("500"), text("50!%"), "!", false, "F", "T"},
      {text("apple"), nullText, "", false, "U", "U"},
      // A null value is the empty text: it matches "%" and not a pattern that needs a
      // character.
      {nullText, text("%"), "", false, "T", "F"},
      {nullText, text("_%"), "", false, "F", "T"},
      {wide(u"\u043f\u0438\u0440\u043e\u0433"), text("%\xF0\xEE%"), "", false, "T", "F"},  // "пирог" LIKE "%ро%"
      {text("\xCF\xC8\xD0"), wide(u"\u043f%"), "", true, "T", "F"},                           // "ПИР" LIKE "п%"
      {[] { return NodePtr(IntConst(15)); }, text("1%"), "", false, "T", "F"},
  };
  for (const LikeCase& c : cases) {
    TQDBExprNodeBoolean like(doLIKE, c.Tested(), c.Pattern(), c.CaseInsensitive, false);
    // The escape text is not a constructor argument here, so it has to be set before the first
    // GetDataValue.
    like.EscapeStr = c.Escape;
    TQDBExprNodeBoolean notLike(doNOTLIKE, c.Tested(), c.Pattern(), c.CaseInsensitive, false);
    notLike.EscapeStr = c.Escape;
    EXPECT_EQ(Evaluate(like), c.Like) << like.Children[0]->GetDataValue()->AsAnsiString();
    EXPECT_EQ(Evaluate(notLike), c.NotLike) << like.Children[0]->GetDataValue()->AsAnsiString();
  }
}

TEST(ExprNodeBooleanTest, LikeOverColumnValues) {
  NodeTable t;
  // Columns not named in the row stay null, so N is null in the last case below.
  t.Insert({.S = "Pear", .W = u"\u0433\u0440\u0443\u0448\u0430"});  // "груша"
  struct Case {
    const char* Column;
    std::function<NodePtr()> Pattern;
    bool CaseInsensitive;
    const char* Like;
  };
  // A pattern without a wildcard has to cover the whole value, so "Pe" does not match "Pear" while
  // "Pea_" does. The W rows match one wide column against a wide pattern and a single-byte one.
  // The N row shows that a null column acts as the empty text, like a null constant.
  const Case cases[] = {
      {"S", [] { return NodePtr(TextConst("p%")); }, true, "T"},
      {"S", [] { return NodePtr(TextConst("p%")); }, false, "F"},
      {"S", [] { return NodePtr(TextConst("Pea_")); }, false, "T"},
      {"S", [] { return NodePtr(TextConst("Pe")); }, false, "F"},
      {"W", [] { return NodePtr(WideConst(u"%\u0428%")); }, true, "T"},
      {"W", [] { return NodePtr(TextConst("\xE3%")); }, false, "T"},  // "г%"
      {"N", [] { return NodePtr(TextConst("%")); }, false, "T"},
  };
  for (const Case& c : cases) {
    TQDBExprNodeBoolean like(doLIKE, t.Field(c.Column), c.Pattern(), c.CaseInsensitive, false);
    // On a failure the message names the column and the pattern, because several cases share a
    // column.
    EXPECT_EQ(Evaluate(like), c.Like) << c.Column << " " << like.Children[1]->GetDataValue()->AsAnsiString();
  }
}

TEST(ExprNodeBooleanTest, LikeWithoutACommonStringTypeRaises) {
  // Neither operand is text, so there is no string type to compare in. One text operand is enough,
  // as 15 LIKE "1%" shows in the constants test. The error comes from evaluating the node and not
  // from constructing it.
  TQDBExprNodeBoolean like(doLIKE, IntConst(15), IntConst(1), false, false);
  EXPECT_QDB_ERROR(like.GetDataValue(), 30120, "Not string argument in function 'LIKE' - Native error: 30120");
}

TEST(ExprNodeBooleanTest, IsNullIsNeverNull) {
  NodeTable t;
  t.Insert({.I = 4});
  TQDBExprNodeBoolean isNull(doISNULL, t.Field("N"), false, false);
  TQDBExprNodeBoolean isNotNull(doISNOTNULL, t.Field("N"), false, false);
  TQDBExprNodeBoolean valueIsNull(doISNULL, t.Field("I"), false, false);
  EXPECT_EQ(Evaluate(isNull), "T");
  EXPECT_EQ(Evaluate(isNotNull), "F");
  EXPECT_EQ(Evaluate(valueIsNull), "F");
}

TEST(ExprNodeBooleanTest, AnOperatorItDoesNotEvaluateRaises) {
  // The constructor accepts any operator and the refusal comes at evaluation. doTRUE and doFALSE
  // are refused as well, although their names suggest logical values. The code 30116 differs from
  // the comparison node's 30117 for the same wording, so the code tells which kind of node raised
  // it.
  for (TQDBDataOperator op : {doTRUE, doFALSE, doEQ, doADD}) {
    TQDBExprNodeBoolean node(op, IntConst(1), IntConst(1), false, false);
    EXPECT_QDB_ERROR(node.GetDataValue(), 30116,
                     "Unknown operator: '" + OperatorToText(op) + "' - Native error: 30116");
  }
}

}  // namespace
}  // namespace qdb::test
