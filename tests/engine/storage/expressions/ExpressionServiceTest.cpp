// Which column defaults count as expressions, with and without an expression layer.

#include <gtest/gtest.h>

#include "engine/storage/catalog/QDBFieldDef.h"
#include "tests/engine/storage/expressions/TestExpressionService.h"

namespace qdb {
namespace {

TQDBVariant Text(const char* S) {
  TQDBVariant value(bftVarchar);
  value.SetAsAnsiString(S);
  return value;
}

// Holds only while no service is registered in this process, hence the first assertion.
TEST(ExpressionService, WithoutAnExpressionLayerNoDefaultIsAnExpression) {
  ASSERT_EQ(ExpressionService(), nullptr);
  EXPECT_FALSE(IsDefaultValueExpression(Text("40+2")));

  TQDBFieldDef def;
  def.SetFieldDefDataType(aftInteger, 0);
  def.DefaultValue().Assign(Text("40+2"), true);
  def.RebuildDefaultValueExpr();
  EXPECT_EQ(def.DefaultValueExpr(), nullptr);
}

TEST(ExpressionService, TheRegisteredServiceDecidesAndParsesTheDefault) {
  // Declared before def, so the service is still registered when def and the expression it holds
  // are destroyed.
  test::TRegisteredTestExpressions expressions;
  EXPECT_TRUE(IsDefaultValueExpression(Text("40+2")));
  EXPECT_FALSE(IsDefaultValueExpression(Text("plain text")));
  // A string variant that was never given a value: the type fits, but the service turns it down as
  // null before it looks at the text.
  EXPECT_FALSE(IsDefaultValueExpression(TQDBVariant(bftVarchar)));

  TQDBFieldDef def;
  def.SetFieldDefDataType(aftInteger, 0);
  def.DefaultValue().Assign(Text("40+2"), true);
  def.RebuildDefaultValueExpr();
  ASSERT_NE(def.DefaultValueExpr(), nullptr);
  EXPECT_EQ(def.DefaultValueExpr()->GetValue(true)->AsInteger(), 42);

  // A literal default frees the expression again.
  def.DefaultValue().Assign(Text("7"), true);
  // The text "7" is not among the known ones, so the rebuild has to drop the expression left from
  // "40+2" and not keep it.
  def.RebuildDefaultValueExpr();
  EXPECT_EQ(def.DefaultValueExpr(), nullptr);
}

}  // namespace
}  // namespace qdb
