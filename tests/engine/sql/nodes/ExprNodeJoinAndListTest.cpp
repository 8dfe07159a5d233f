// Join conditions between two operators, the UPPER/LOWER rule of index use, and the
// field-list routines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/sql/nodes/QDBFieldNameList.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/TestAO.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

NodePtr Ref(const std::string& Field, const std::string& Table = "") {
  return std::make_unique<TQDBExprNodeField>(nullptr, Field, Table);
}
// UPPER or LOWER of the operand.
NodePtr CaseMapped(TQDBDataOperator Function, NodePtr Operand) {
  return std::make_unique<TQDBExprNodeStringFunction>(Function, std::move(Operand), false, false);
}

// The column "Both" is in each operator and the other names are in one only, so a test can choose
// between a clear and an ambiguous reference.
struct JoinOperators {
  TestAO Left{{{"r", "ID", aftInteger}, {"r", "Name", aftString}, {"r", "Both", aftInteger}}};
  TestAO Right{{{"s", "RecipeID", aftInteger}, {"s", "Note", aftString}, {"s", "Both", aftInteger}}};
};

TEST(ExprNodeJoinTest, AnEqualityOfAColumnOfEachOperator) {
  JoinOperators ops;
  struct Case {
    TQDBDataOperator Operator;
    std::string Left, Right;
    bool Join;
  };
  // A join needs an equality with one column from each side, in either order. ID with Name fails
  // because both belong to the left operator, and a name found in neither gives false, not an
  // error.
  const Case cases[] = {
      {doEQ, "ID", "RecipeID", true},  {doEQ, "RecipeID", "ID", true}, {doGT, "ID", "RecipeID", false},
      {doEQ, "ID", "Name", false},     {doEQ, "ID", "Missing", false}, {doEQ, "Note", "Name", true},
  };
  for (const Case& c : cases) {
    TQDBExprNodeComparison node(c.Operator, Ref(c.Left), Ref(c.Right), true, false, false);
    EXPECT_EQ(node.IsJoinCondition(&ops.Left, &ops.Right), c.Join) << c.Left << " " << c.Right;
  }
  // A constant or a function is no join column.
  TQDBExprNodeComparison constant(doEQ, Ref("ID"), IntConst(1), true, false, false);
  EXPECT_FALSE(constant.IsJoinCondition(&ops.Left, &ops.Right));
  // Name and Note lie on different sides and would join as bare columns; UPPER is the only reason
  // for the refusal.
  TQDBExprNodeComparison function(doEQ, CaseMapped(doUPPER, Ref("Name")), Ref("Note"), true, false, false);
  EXPECT_FALSE(function.IsJoinCondition(&ops.Left, &ops.Right));
  // A qualified name settles which operator is meant.
  TQDBExprNodeComparison qualified(doEQ, Ref("Both", "r"), Ref("Both", "s"), true, false, false);
  EXPECT_TRUE(qualified.IsJoinCondition(&ops.Left, &ops.Right));
}

TEST(ExprNodeJoinTest, ANameBothOperatorsHaveIsAmbiguous) {
  JoinOperators ops;
  TQDBExprNodeComparison left(doEQ, Ref("Both"), Ref("RecipeID"), true, false, false);
  EXPECT_QDB_ERROR(left.IsJoinCondition(&ops.Left, &ops.Right), 10404,
                   "Ambiguous field reference to 'Both' - Native error: 10404");
  // The right operand is checked as well and has its own error number, 10405 against 10404 for the
  // left.
  TQDBExprNodeComparison right(doEQ, Ref("ID"), Ref("Both"), true, false, false);
  EXPECT_QDB_ERROR(right.IsJoinCondition(&ops.Left, &ops.Right), 10405,
                   "Ambiguous field reference to 'Both' - Native error: 10405");
}

TEST(ExprNodeIndexSidesTest, UpperAndLowerOfAColumnNeedAConstantOfTheirCase) {
  struct Case {
    TQDBDataOperator Function;
    std::string Constant;
    bool Field;
  };
  // "123" has no letters, so upper-casing leaves it unchanged and it qualifies for UPPER.
  const Case cases[] = {
      {doUPPER, "ABC", true}, {doUPPER, "AbC", false}, {doLOWER, "abc", true}, {doLOWER, "aBc", false},
      {doUPPER, "123", true},
  };
  for (const Case& c : cases) {
    TQDBExprNodeComparison node(doEQ, CaseMapped(c.Function, Ref("Name")), TextConst(c.Constant), true, false, false);
    // Both start as null, and a refused pair must leave them so: the two are given together or not
    // at all.
    TQDBExprNodeField* field = nullptr;
    TQDBExprNode* constant = nullptr;
    node.GetFieldAndConstNodes(field, constant);
    EXPECT_EQ(field != nullptr, c.Field) << c.Constant;
    EXPECT_EQ(constant != nullptr, c.Field) << c.Constant;
    // Once used through UPPER or LOWER the comparison ignores case for good.
    EXPECT_EQ(node.FCaseInsensitive, c.Field) << c.Constant;
  }
  // The constant on the left, the column on the right.
  TQDBExprNodeComparison mirrored(doLT, IntConst(5), Ref("ID"), true, false, false);
  TQDBExprNodeField* field = nullptr;
  TQDBExprNode* constant = nullptr;
  mirrored.GetFieldAndConstNodes(field, constant);
  // The results point at the comparison's own children, not at copies, so they last no longer than
  // the node.
  EXPECT_EQ(static_cast<TQDBExprNode*>(field), mirrored.Children[1].get());
  EXPECT_EQ(constant, mirrored.Children[0].get());
  EXPECT_EQ(TQDBExprNodeComparison::GetFieldNode(mirrored.Children[0].get()), nullptr);
}

TEST(FieldNameListTest, ItemsAreTrimmedAndUpperCased) {
  struct Case {
    std::string Text;
    std::vector<std::string> Items;
  };
  const Case cases[] = {
      {" a ; b ;", {"A", "B"}},
      {"a;;b", {"A", "", "B"}},
      {"", {}},
      {"name", {"NAME"}},
      {"\tRating\r\n;Code", {"RATING", "CODE"}},
      {"\xEF\xE8;x", {"\xEF\xE8", "X"}},  // only ASCII letters change case
  };
  for (const Case& c : cases) {
    plat::TStringList list;
    // An item put in beforehand shows that splitting replaces the list; for the empty text nothing
    // may remain.
    list.Add("old");
    SplitFieldNameList(list, c.Text);
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    EXPECT_EQ(items, c.Items) << c.Text;
  }
}

TEST(FieldNameListTest, ExtractingMovesPastTheSeparator) {
  // Positions count from 1. In "ab ; cd" the separator is character 4, so the first call leaves 5;
  // the second runs to the end and leaves 8, one past the last of 7 characters. Items are trimmed
  // here but keep their case.
  std::int32_t position = 1;
  EXPECT_EQ(ExtractNextListItem("ab ; cd", position), "ab");
  EXPECT_EQ(position, 5);
  EXPECT_EQ(ExtractNextListItem("ab ; cd", position), "cd");
  EXPECT_EQ(position, 8);
}

}  // namespace
}  // namespace qdb::test
