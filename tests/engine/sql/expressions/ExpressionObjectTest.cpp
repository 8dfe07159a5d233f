// The expression object: filters over a table's rows, Locate and the any-record test,
// column defaults, evaluation without a root, shape questions and AND flattening.

#include <gtest/gtest.h>

#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/lexer/QDBSQLParams.h"
#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "platform/rtl/Variant.h"
#include "tests/engine/sql/expressions/ParseText.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/doubles/TestAO.h"

namespace qdb::test {
namespace {

// One filter run against a table with a single row. Fields left out of Row are null, and the two
// flags are handed to ParseForFilter as they stand.
struct FilterCase {
  const char* Filter;
  ItemRow Row;
  bool CaseInsensitive;
  bool PartialKey;
  bool Result;
};

TEST(ExpressionObject, FiltersOverTableRows) {
  // Cases that share a filter differ in one thing, the row or a flag: 'Pear' matches pear only
  // with CaseInsensitive, and 'pe*' matches it only with PartialKey. COALESCE(N, I) gives 7
  // because N is left null. Field D holds the engine's day number, which is 693595 for 1899-12-31.
  const FilterCase cases[] = {
      {"I = 7", {.I = 7}, false, false, true},
      {"I = 7 AND S = 'pear'", {.I = 7, .S = "pear"}, false, false, true},
      {"I = 7 AND S = 'Pear'", {.I = 7, .S = "pear"}, false, false, false},
      {"I = 7 AND S = 'Pear'", {.I = 7, .S = "pear"}, true, false, true},
      {"I = 8 OR S = 'pear'", {.I = 7, .S = "pear"}, false, false, true},
      {"NOT (I = 7)", {.I = 7}, false, false, false},
      {"I = 7", {}, false, false, false},
      // Under three-valued logic a comparison with a null field is false, not null.
      {"NOT (I = 7)", {}, false, false, true},
      {"I IS NULL", {}, false, false, true},
      {"S = 'pe*'", {.S = "pear"}, false, true, true},
      {"S = 'pe*'", {.S = "pear"}, false, false, false},
      // The mark alone leaves an empty text, which values read as null: it stays a
      // (two-valued) comparison and, like '', matches the rows where the field is null.
      {"S = '*'", {.S = "pear"}, false, true, false},
      {"S = '*'", {}, false, true, true},
      {"S LIKE 'pe%'", {.S = "pear"}, false, false, true},
      // "_" stands for any character: no prefix comparison with the text "a_c".
      {"S LIKE 'a_c%'", {.S = "abcd"}, false, false, true},
      {"S LIKE 'a_c%'", {.S = "a_d"}, false, false, false},
      {"S NOT LIKE 'pe%'", {.S = "pear"}, false, false, false},
      {"I BETWEEN 5 AND 9", {.I = 7}, false, false, true},
      {"I IN (1 2 7)", {.I = 7}, false, false, true},
      {"I NOT IN (1, 2)", {.I = 7}, false, false, true},
      {"I + 1 = 8", {.I = 7}, false, false, true},
      {"UPPER(S) = 'PEAR'", {.S = "pear"}, false, false, true},
      {"L", {.L = true}, false, false, true},
      {"L IS FALSE", {.L = true}, false, false, false},
      {"D = DATE '1899-12-31'", {.D = 693595}, false, false, true},
      {"COALESCE(N, I) = 7", {.I = 7}, false, false, true},
      {"CASE WHEN I > 5 THEN 'big' ELSE 'small' END = 'big'", {.I = 7}, false, false, true},
  };
  // Each case has its own table and expression, so neither a row nor a parsed tree carries over to
  // the next.
  for (const FilterCase& c : cases) {
    NodeTable t;
    t.Insert(c.Row);
    TQDBExpression expression;
    expression.ParseForFilter(t.Cursor.get(), FromUtf8(c.Filter), c.CaseInsensitive, c.PartialKey);
    EXPECT_EQ(expression.GetResult(), c.Result) << c.Filter;
  }
}

TEST(ExpressionObject, ParametersAreReadByTheirValuesTypes) {
  TQDBSQLParams params;
  // Returns the new parameter by reference so that the caller can give it a value, or a typed
  // null, in the same statement.
  auto add = [&](const char16_t* Name) -> TQDBSQLParam& {
    TQDBSQLParam& param = params.AddCreated();
    param.Name = Name;
    return param;
  };
  add(u"n").SetAsInteger(5);
  add(u"s").SetAsAnsiString("x");
  add(u"b").SetAsBoolean(true);
  // Two nulls that differ in type: the varchar one becomes a text null in the tree, while the one
  // of unknown type becomes null:i32, just as the NULL keyword does.
  add(u"ns").Clear(bftVarchar);
  add(u"nu").Clear(bftUnknown);
  add(u"d").SetAsQDBDate(700000);
  // The parser puts the parameter's value into the tree as a constant of the value's type, so :n +
  // 1 gives the same tree as 5 + 1 would.
  EXPECT_EQ(ValueTree(":n + 1", &params), "ADD/c(i32:5, i32:1)");
  EXPECT_EQ(ValueTree(":s || 'y'", &params), "CONCAT/c(str:'x', str:'y')");
  EXPECT_EQ(ValueTree(":b", &params), "bool:T");
  EXPECT_EQ(ValueTree(":nu", &params), "null:i32");
  EXPECT_EQ(ValueTree(":ns", &params), "null:str");

  // The lexer is given the parameters and the parser no cursor. The field Name therefore stays
  // unbound, which is enough here because the tree is only printed and never evaluated.
  auto condition = [&](const char* Text) {
    TQDBLexer lexer(FromUtf8(Text), &params, false);
    lexer.GetNextCommand();
    TQDBExpression expression;
    expression.ParseForBooleanExpression(nullptr, &lexer);
    return TreeText(expression.Root());
  };
  // A null text parameter compared with a field asks whether the field is null; the
  // NULL keyword (an integer) stays a comparison.
  EXPECT_EQ(condition("Name = :ns"), "ISNULL/c(Name)");
  EXPECT_EQ(condition("Name <> :ns"), "ISNOTNULL/c(Name)");
  EXPECT_EQ(condition("Name = NULL"), "=(Name, null:i32)");
  EXPECT_EQ(condition(":b"), "bool:T");
  EXPECT_EQ(condition("Name = :s"), "=(Name, str:'x')");
}

TEST(ExpressionObject, LocateComparesEachNameWithItsKey) {
  NodeTable t;
  TQDBVariant epoch;
  epoch.SetAsTDate(0);
  t.Insert({.I = 7, .D = epoch.AsQDBDate(), .S = "pear"});
  TQDBExpression expression;
  expression.ParseForLocate(t.Cursor.get(), " i ; s ",
                            plat::TVariant::FromArray({plat::TVariant::FromInteger(7), plat::TVariant::FromString("PEAR")}),
                            true, false);
  EXPECT_EQ(TreeText(expression.Root()), "AND/c(=/c(I, i32:7), =/c(S, str:'PEAR'))");
  EXPECT_TRUE(expression.GetResult());
  // A number searched in a date field is a day count: 0 is 1899-12-30.
  expression.ParseForLocate(t.Cursor.get(), "D", plat::TVariant::FromInteger(0), false, false);
  EXPECT_TRUE(expression.GetResult());
  // The last flag allows a partial key, so "pe" matches pear as a prefix.
  expression.ParseForLocate(t.Cursor.get(), "S", plat::TVariant::FromString("pe"), false, true);
  EXPECT_TRUE(expression.GetResult());

  // A key that is no array counts as one value, so two names against it are refused before any
  // comparison is made.
  EXPECT_EQ(ErrorOf([&] { expression.ParseForLocate(t.Cursor.get(), "I;S", plat::TVariant::FromInteger(7), false, false); }),
            (RaisedError{30112, "Count of FieldNames (2) not equal counts of KeyValues (1) - Native error: 30112"}));
}

TEST(ExpressionObject, AnyRecordMatchIsOneTwoValuedComparison) {
  NodeTable t;
  t.Insert({.I = 7});
  TQDBVariant five;
  five.SetAsInteger(5);
  TQDBExpression expression;
  // The field is the left operand and the value the right one: doGT with 5 asks whether I > 5,
  // which holds for 7.
  expression.ParseForIsAnyRecordMatchCondition(t.Cursor.get(), "I", doGT, five);
  EXPECT_EQ(TreeText(expression.Root()), ">(I, i32:5)");
  EXPECT_TRUE(expression.GetResult());
}

TEST(ExpressionObject, DefaultValueExpressions) {
  struct DefaultCase {
    const char* Text;
    bool Parses;            // ParseForDefaultValueExpression
    bool IsExpression;      // the service's IsDefaultValueExpression
    const char* KeptRoot;   // the root afterwards
  };
  // Parsing and being an expression are separate answers: abc, 1 and Name parse, but the service
  // does not call them expressions, while the quoted 'abc' is one. A text with tokens left over
  // fails yet keeps the value read so far, so "1 2" and "1 = 1" both leave i32:1. The root "-"
  // stands for no tree at all.
  const DefaultCase cases[] = {
      {"NOW", true, true, "SYSDATE/c()"},
      {"1+1", true, true, "ADD/c(i32:1, i32:1)"},
      {"NULL", true, true, "null:i32"},
      {"'abc'", true, true, "str:'abc'"},
      {"abc", true, false, "abc"},
      {"1", true, false, "i32:1"},
      {"Name", true, false, "Name"},
      {"1 2", false, false, "i32:1"},
      {"1;2", false, false, "i32:1"},
      {"", false, false, "-"},
      {"UPPER(", false, false, "-"},
      {"1 = 1", false, false, "i32:1"},
  };
  for (const DefaultCase& c : cases) {
    TQDBExpression expression;
    EXPECT_EQ(expression.ParseForDefaultValueExpression(std::string(c.Text)), c.Parses) << c.Text;
    EXPECT_EQ(TreeText(expression.Root()), c.KeptRoot) << c.Text;
    TQDBVariant text;
    // The service takes the text as a variant and not as a string, so the same text is wrapped
    // before it is asked.
    text.SetAsAnsiString(c.Text);
    EXPECT_EQ(qdb::IsDefaultValueExpression(text), c.IsExpression) << c.Text;
  }
  // Only a variant with text in it can be a default expression: an integer and a null varchar are
  // both answered with false, without an error.
  TQDBVariant number;
  number.SetAsInteger(1);
  EXPECT_FALSE(qdb::IsDefaultValueExpression(number));
  EXPECT_FALSE(qdb::IsDefaultValueExpression(TQDBVariant(bftVarchar)));
}

TEST(ExpressionObject, AParseReplacesTheRootAndAnErrorLeavesNone) {
  TQDBExpression expression;
  ASSERT_TRUE(expression.ParseForDefaultValueExpression(std::string("1")));
  ASSERT_TRUE(expression.ParseForDefaultValueExpression(std::string("2")));
  EXPECT_EQ(TreeText(expression.Root()), "i32:2");
  // A failed filter parse raises, unlike ParseForDefaultValueExpression, which returns false. The
  // root of the earlier parse is gone too, so a caller that catches the error must not count on
  // the old condition.
  EXPECT_EQ(ErrorOf([&] { expression.ParseForFilter(nullptr, u"a = 1 AND", false, false); }).Code, 30069);
  EXPECT_EQ(expression.Root(), nullptr);
}

TEST(ExpressionObject, ConditionsBoundToAnOperatorReadItsRow) {
  TestAO ao({{"T", "x", aftInteger}, {"T", "y", aftInteger}});
  ao.AddIntRow({5, 6});
  TQDBExpression expression;
  // Parsed without a cursor, the names stay unbound until AssignAO ties them to the operator's
  // columns, both the bare x and the qualified T.y. GetResult comes after that.
  expression.ParseForFilter(nullptr, u"x = 5 AND T.y > x", false, false);
  expression.AssignAO(&ao, nullptr, nullptr);
  EXPECT_TRUE(expression.GetResult());
  // x is read for x = 5, then T.y and x again for the second comparison: three reads, so a field
  // named twice is fetched twice.
  EXPECT_EQ(ao.Reads, 3);
}

TEST(ExpressionObject, AnErrorAtTheEndOfACommandNamesItsLastToken) {
  EXPECT_EQ(ErrorOf([] { ConditionTree("a = 1\r\n\tAND"); }),
            (RaisedError{30069, "Boolean expression expected, but '' found at line 2, column 2 - Native error: 30069"}));
  // The semicolon ends the condition, so the error is raised at c in column 18 and the unfinished
  // OR behind it is not what gets reported.
  EXPECT_EQ(ErrorOf([] { ConditionTree("a = 1 AND b = 2; c = 3 OR"); }),
            (RaisedError{30065, "Unexpected token 'c' found at line 1, column 18 - Native error: 30065"}));
  // A comment ends a token: 1, a comment and 0 are two numbers.
  EXPECT_EQ(ErrorOf([] { ConditionTree("a = 1/*x*/0"); }),
            (RaisedError{30065, "Unexpected token '0' found at line 1, column 11 - Native error: 30065"}));
}

TEST(ExpressionObject, ValuesWithoutARootOrWithANullOne) {
  // Without a root the questions have quiet answers: null pointers, false, unknown type and zero
  // sizes. GetResult is the exception and raises, since it has no value to turn into true or
  // false.
  TQDBExpression empty;
  EXPECT_EQ(empty.GetValue(true), nullptr);
  EXPECT_EQ(ErrorOf([&] { empty.GetResult(); }), (RaisedError{30110, "Value is Null - Native error: 30110"}));
  EXPECT_EQ(empty.GetSubqueryFieldValue(0), nullptr);
  EXPECT_FALSE(empty.IsAggregated());
  EXPECT_FALSE(empty.IsAggregatedCountAll());
  EXPECT_EQ(empty.GetDataType(), aftUnknown);
  EXPECT_EQ(empty.GetDataSize(), 0);
  EXPECT_EQ(empty.GetPrecision(), 0);
  EXPECT_TRUE(empty.CanBeUsedInGroupBy("A"));
  EXPECT_TRUE(empty.IsEmpty());

  // A root that evaluates to null is a different case from no root. GetValue(true) returns a
  // variant that is null, GetValue(false) gives a boolean false instead, and GetResult reads it as
  // false without raising.
  TQDBExpression null;
  ASSERT_TRUE(null.ParseForDefaultValueExpression(std::string("NULL")));
  EXPECT_TRUE(null.GetValue(true)->IsNull());
  EXPECT_FALSE(null.GetValue(false)->AsBoolean());
  EXPECT_FALSE(null.GetResult());
}

TEST(ExpressionObject, ShapeQuestions) {
  TQDBExpression field;
  // A lone field is a complete filter, and its qualifier is kept apart from its name: t.Flag gives
  // table t and field Flag.
  field.ParseForFilter(nullptr, u"t.Flag", false, false);
  EXPECT_TRUE(field.IsField());
  EXPECT_TRUE(field.IsFieldsExpression());
  std::string table;
  std::string name;
  field.GetFieldInfo(table, name);
  EXPECT_EQ(table + "|" + name, "t|Flag");

  TQDBExpression comparison;
  // A comparison directly over a field and a constant still counts as a fields expression, though
  // it is not a field, so GetFieldInfo raises on it.
  comparison.ParseForFilter(nullptr, u"a = 1", false, false);
  EXPECT_FALSE(comparison.IsField());
  EXPECT_TRUE(comparison.IsFieldsExpression());
  EXPECT_FALSE(comparison.IsEmpty());
  EXPECT_EQ(ErrorOf([&] { comparison.GetFieldInfo(table, name); }),
            (RaisedError{30198, "Node is not a field - Native error: 30198"}));

  TQDBExpression deeper;
  // The same comparison under NOT no longer counts, because the field now lies one level further
  // down.
  deeper.ParseForFilter(nullptr, u"NOT (a = 1)", false, false);
  EXPECT_FALSE(deeper.IsFieldsExpression());

  // An AND without children is empty even though the expression has a root, so IsEmpty says more
  // than a test of Root() against nullptr.
  TQDBExpression emptyAnd(std::make_unique<TQDBExprNodeBoolean>(doAND, true, false, std::string()));
  EXPECT_TRUE(emptyAnd.IsEmpty());
}

TEST(ExpressionObject, AndNodesMoveToTheRootButNotFromUnderOr) {
  // (a AND (b AND (c AND d))) AND (e OR (f AND g)), built by hand three deep.
  auto named = [](const char* Name) { return std::make_unique<TQDBExprNodeField>(nullptr, Name, ""); };
  // Takes over both operands and joins them in a new node, with AND unless another operator is
  // given.
  auto both = [](TQDBExprNode::TNodePtr A, TQDBExprNode::TNodePtr B, TQDBDataOperator Op = doAND) {
    return std::make_unique<TQDBExprNodeBoolean>(Op, std::move(A), std::move(B), true, false);
  };
  TQDBExpression expression(both(both(named("a"), both(named("b"), both(named("c"), named("d")))),
                                 both(named("e"), both(named("f"), named("g")), doOR)));
  expression.MoveAndNodesToRoot();
  // The OR keeps its place and the parts of the nested AND are added behind it, so the order of
  // the conditions changes but not their meaning. f AND g must stay under the OR: with e true and
  // f false the OR holds, but f moved to the root would make the whole false.
  EXPECT_EQ(TreeText(expression.Root()), "AND/c(OR/c(e, AND/c(f, g)), a, b, c, d)");

  TQDBExpression other(both(named("x"), named("y")));
  TQDBExpression single(named("z"));
  // The root z is no AND, so a new AND is put above it to take x and y. The nodes are moved and
  // not copied, which leaves the other expression without a root.
  single.AddAndMoveNodesFromExpression(other);
  EXPECT_EQ(TreeText(single.Root()), "AND/c(z, x, y)");
  EXPECT_EQ(other.Root(), nullptr);
}

}  // namespace
}  // namespace qdb::test
