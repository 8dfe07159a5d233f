// The parser builds aggregate calls as aggregate nodes once the factory is registered,
// DISTINCT kept with the node.

#include <gtest/gtest.h>

#include "engine/sql/algebra/AggregateNodeFactory.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/nodes/QDBExprNodeAggregated.h"
#include "tests/engine/sql/lexer/Utf8Text.h"

namespace qdb::test {
namespace {

// Each case text goes through a lexer and ParseForValueExpression, and the root of the resulting
// tree must be an aggregate node. Registration comes before the first parse and is undone after
// the last, so the factory does not stay in place for other tests.
TEST(AggregateNodeFactoryTest, TheParserMakesAggregateNodes) {
  struct Case {
    const char* Text;
    TQDBDataOperator Operator;
    bool Distinct;
    bool HasArgument;
  };
  const Case cases[] = {
      {"COUNT(*)", doCOUNTALL, false, false},
      {"COUNT DISTINCT (X)", doCOUNT, true, true},
      {"SUM(X)", doSUM, false, true},
      {"AVG DISTINCT (X + 1)", doAVG, true, true},
      {"MIN(X)", doMIN, false, true},
      {"MAX(X)", doMAX, false, true},
  };
  RegisterAggregateNodeFactory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TQDBLexer lexer(FromUtf8(c.Text), nullptr, false);
    lexer.GetNextCommand();
    TQDBExpression expression;
    expression.ParseForValueExpression(nullptr, &lexer);
    // The cast gives null when the root is a node of another class, so the checks below run only
    // on an aggregate node.
    auto* node = dynamic_cast<TQDBExprNodeAggregated*>(expression.Root());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Operator, c.Operator);
    EXPECT_EQ(node->distinct, c.Distinct);
    // COUNT(*) has no argument and so no child; X + 1 counts as one child, the root of its own
    // subtree.
    EXPECT_EQ(node->Children.size(), c.HasArgument ? 1u : 0u);
    EXPECT_TRUE(expression.IsAggregated());
  }
  UnregisterAggregateNodeFactory();
}

}  // namespace
}  // namespace qdb::test
