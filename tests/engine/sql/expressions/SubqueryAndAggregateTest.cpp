// Subqueries and aggregates reach the factories that SELECT execution sets, with the
// demands and arguments each construct asks; the closing parentheses around them are
// checked.

#include <gtest/gtest.h>

#include "tests/engine/sql/expressions/ParseText.h"
#include "tests/engine/sql/expressions/doubles/RecordingFactories.h"

namespace qdb::test {
namespace {

// Parses short conditions while RecordingFactories answers for subqueries and aggregates, then
// compares the printed tree with the expected one and the factory log with the expected calls.
// Recorded nodes print as "?", so a tree shows where a factory's node was placed, and the log
// shows how it was asked for. The other tests use the same doubles to reach parser errors and the
// row subquery entry point.
struct FactoryCase {
  const char* Text;
  const char* Tree;
  std::vector<std::string> Log;
};

TEST(SubqueryAndAggregate, EachConstructAsksItsFactory) {
  const FactoryCase conditions[] = {
      {"x IN (SELECT a FROM t)", "IN/c(x, ?/c())", {"subquery one-field"}},
      {"x NOT IN (SELECT a FROM t WHERE (b = 1))", "NOTIN/c(x, ?/c())", {"subquery one-field"}},
      {"x = (SELECT a FROM t)", "=/3(x, ?/c())", {"subquery one-row one-field"}},
      {"x = ANY (SELECT a FROM t)", "=/3Y(x, ?/c())", {"subquery one-field"}},
      {"x >= ALL ((SELECT a FROM t))", ">=/3A(x, ?/c())", {"subquery one-field"}},
      {"x < SOME (SELECT a)", "</3Y(x, ?/c())", {"subquery one-field"}},
      {"EXISTS (SELECT a FROM t)", "EXISTS/c(?/c())", {"subquery"}},
      {"EXISTS ((SELECT a FROM t))", "EXISTS/c(?/c())", {"subquery"}},
      {"1 + (SELECT a FROM t) = 2", "=/3(ADD/c(i32:1, ?/c()), i32:2)", {"subquery one-field"}},
      {"COUNT(*) > 1", ">/3(?/c(), i32:1)", {"aggregate COUNT(*) -"}},
      {"COUNT DISTINCT (x) = 1", "=/3(?/c(x), i32:1)", {"aggregate COUNT distinct x"}},
      {"MAX(a + 1) = SUM(b)", "=/3(?/c(ADD/c(a, i32:1)), ?/c(b))", {"aggregate MAX ADD/c(a, i32:1)", "aggregate SUM b"}},
  };
  for (const FactoryCase& c : conditions) {
    // A fresh object for each case gives an empty log. It must exist before parsing, because its
    // constructor installs the factories and its destructor removes them.
    RecordingFactories factories;
    EXPECT_EQ(ConditionTree(c.Text), c.Tree) << c.Text;
    EXPECT_EQ(factories.Log, c.Log) << c.Text;
  }
}

TEST(SubqueryAndAggregate, MissingClosingParenthesesAreReported) {
  RecordingFactories factories;
  // STOP makes the recorded subquery end before its parenthesis, so the parser finds a word where
  // ")" is due. The reported column is that of STOP: 19 here, 16 in the next two.
  EXPECT_EQ(ErrorOf([] { ConditionTree("EXISTS ((SELECT a STOP x))"); }),
            (RaisedError{30492, "Missing symbol ')' at line 1, column 19 - Native error: 30492"}));
  EXPECT_EQ(ErrorOf([] { ConditionTree("x IN (SELECT a STOP b)"); }),
            (RaisedError{30496, "Missing symbol ')' at line 1, column 16 - Native error: 30496"}));
  EXPECT_EQ(ErrorOf([] { ConditionTree("x = ((SELECT a STOP b))"); }),
            (RaisedError{30496, "Missing symbol ')' at line 1, column 16 - Native error: 30496"}));
}

TEST(SubqueryAndAggregate, ARowSubqueryMakesNoDemands) {
  RecordingFactories factories;
  TQDBLexer lexer(u"(SELECT a FROM t)", nullptr, false);
  // A new lexer has no current command, so one must be selected before parsing.
  lexer.GetNextCommand();
  TQDBExpression expression;
  expression.ParseForRowSubqueryExpression(nullptr, &lexer);
  EXPECT_EQ(factories.Log, std::vector<std::string>{"subquery"});
  EXPECT_NE(expression.Root(), nullptr);

  TQDBLexer empty(u";", nullptr, false);
  empty.GetNextCommand();
  EXPECT_EQ(ErrorOf([&] { expression.ParseForRowSubqueryExpression(nullptr, &empty); }),
            (RaisedError{30497, "Unexpected end of SQL command found at line 1, column 1 - Native error: 30497"}));
}

}  // namespace
}  // namespace qdb::test
