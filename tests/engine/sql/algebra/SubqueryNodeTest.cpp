// Subquery nodes over results that operator trees store in MEMORY: the shape checks,
// scalar and row values, EXISTS, IN with its repeat cache, ANY and ALL under
// three-valued logic, and a correlated subquery run again for each enclosing row.

#include <gtest/gtest.h>

#include <functional>

#include "engine/sql/algebra/QDBAOTableExpr.h"
#include "engine/sql/algebra/QDBExprNodeSubquery.h"
#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "tests/engine/sql/algebra/OperatorTree.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/TestAO.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Runs a tree the test builds, for the enclosing operator given.
class TreeRunner : public TQDBSubqueryRunner {
public:
  using TBuild = std::function<std::unique_ptr<TQDBAO>(TQDBAO* ParentQueryAO)>;
  TreeRunner(TBuild Build, bool Correlated, std::int32_t& Runs)
      : FBuild(std::move(Build)), FCorrelated(Correlated), FRuns(Runs) {}

  TQDBTable& Run(TQDBAO* ParentQueryAO, TQDBCursor*) override {
    ++FRuns;
    FTree = FBuild(ParentQueryAO);
    FTree->Execute(true, ParentQueryAO, nullptr);
    return *FTree->ResultDataset();
  }
  void Release() override { FTree.reset(); }
  bool AllConditionsApplied(TQDBAO* ParentQueryAO) override { return !FCorrelated || ParentQueryAO; }
  TQDBAdvancedFieldType FirstColumnType() override { return aftInteger; }
  std::int32_t FirstColumnSize() override { return 0; }

private:
  TBuild FBuild;
  bool FCorrelated;
  std::int32_t& FRuns;
  std::unique_ptr<TQDBAO> FTree;
};

class SubqueryNodeTest : public OperatorTreeTest {
protected:
  void SetUp() override {
    OperatorTreeTest::SetUp();
    MakeTable("Q", {"A", "B"}, {{1, 10}, {2, 20}, {{}, 30}, {4, 40}});
  }

  // SELECT Columns FROM Q [WHERE Where], as a subquery node.
  std::unique_ptr<TQDBExprNodeSubquery> Subquery(std::vector<std::string> Columns, std::string Where,
                                                 bool OneField = true, bool OneRow = false) {
    auto build = [this, Columns, Where](TQDBAO*) {
      auto root = std::make_unique<TQDBAOTableExpr>(Scan("Q"));
      if (!Where.empty()) root->SetFilter(ParseCondition(Where));
      std::vector<TQDBSelectListItem> items;
      for (const std::string& column : Columns) items.push_back(Column(column));
      SetResultFields(*root, items);
      return std::unique_ptr<TQDBAO>(std::move(root));
    };
    return std::make_unique<TQDBExprNodeSubquery>(OneField, OneRow,
                                                  std::make_unique<TreeRunner>(build, false, Runs));
  }

  std::int32_t Runs = 0;
};

TEST_F(SubqueryNodeTest, ShapeAndValues) {
  EXPECT_EQ(Subquery({"B"}, "A = 2", true, true)->GetDataValue()->AsInteger(), 20);
  EXPECT_TRUE(Subquery({"B"}, "A = 7", true, false)->GetDataValue()->IsNull());
  EXPECT_QDB_ERROR(Subquery({"B"}, "A = 7", true, true)->GetDataValue(), 20249,
                   "Subquery must have one row, but it contains 0 rows - Native error: 20249");
  EXPECT_QDB_ERROR(Subquery({"B"}, "A > 1", true, true)->GetDataValue(), 20247,
                   "Subquery must have only one row - Native error: 20247");
  EXPECT_QDB_ERROR(Subquery({"A", "B"}, "", true, false)->Exists(), 20246,
                   "Subquery must have only one result field, but subquery's FieldCount=2 - Native error: 20246");

  auto row = Subquery({"A", "B"}, "A = 4", false, true);
  row->ResetSubqueryFieldValues();
  EXPECT_EQ(row->GetSubqueryFieldValue(0)->AsInteger(), 4);
  EXPECT_EQ(row->GetSubqueryFieldValue(1)->AsInteger(), 40);
  EXPECT_EQ(row->GetSubqueryFieldValue(2), nullptr);

  EXPECT_TRUE(Subquery({"A"}, "B > 30")->Exists());
  EXPECT_FALSE(Subquery({"A"}, "B > 40")->Exists());
}

TEST_F(SubqueryNodeTest, AValueNotFoundIsFalseWhetherOrNotAValueIsNull) {
  TQDBVariant value(bftSignedInt32);
  value.SetAsInteger(3);
  EXPECT_FALSE(Subquery({"A"}, "B < 25")->IsValueIn(value));
  EXPECT_FALSE(Subquery({"A"}, "")->IsValueIn(value));
  EXPECT_FALSE(Subquery({"A"}, "")->IsValueIn(TQDBVariant(bftSignedInt32)));
}

TEST_F(SubqueryNodeTest, AnUncorrelatedSubqueryRunsOnceAndInSearchesOncePerValue) {
  auto in = Subquery({"A"}, "");
  EXPECT_FALSE(in->IsCorrelated());
  TQDBVariant value(bftSignedInt32);
  // A has a null, which matches nothing: a value not found among the others is false.
  const std::pair<std::int32_t, bool> tests[] = {{2, true}, {2, true}, {3, false}, {3, false}, {1, true}};
  for (const auto& [tested, expected] : tests) {
    value.SetAsInteger(tested);
    EXPECT_EQ(in->IsValueIn(value), expected) << tested;
  }
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(in->InSearchCount(), 3);

  // A null tested value makes IN null; a value not found is false however many nulls
  // the result holds, and its NOT IN true.
  TQDBExprNodeBoolean nullIn(doIN, NullConst(bftSignedInt32), Subquery({"A"}, ""), false, false);
  EXPECT_EQ(Logic(*nullIn.GetDataValue()), "U");
  TQDBExprNodeBoolean five(doIN, IntConst(5), Subquery({"A"}, ""), false, false);
  EXPECT_EQ(Logic(*five.GetDataValue()), "F");
  TQDBExprNodeBoolean notFive(doNOTIN, IntConst(5), Subquery({"A"}, ""), false, false);
  EXPECT_EQ(Logic(*notFive.GetDataValue()), "T");
}

TEST_F(SubqueryNodeTest, AnyAndAllUnderThreeValuedLogic) {
  struct Case {
    std::string Where;  // the rows of A the subquery gives
    TQDBDataOperator Operator;
    std::int32_t Tested;
    bool Any, All;
  };
  const Case cases[] = {
      // No row: ANY false, ALL true.
      {"A > 9", doGT, 5, false, true},
      {"A > 9", doEQ, 5, false, true},
      // One null: it satisfies nothing.
      {"B = 30", doGT, 5, false, false},
      {"B = 30", doNE, 5, false, false},
      // 1, 2, null, 4.
      {"", doGT, 3, true, false},
      {"", doGE, 1, true, false},
      {"", doLT, 0, true, false},
      {"", doEQ, 4, true, false},
      {"", doNE, 3, true, false},
      {"", doLE, 0, true, false},
      // 1, 2, 4.
      {"A IS NOT NULL", doLT, 0, true, true},
      {"A IS NOT NULL", doGT, 2, true, false},
      {"A IS NOT NULL", doNE, 3, true, true},
      {"A IS NOT NULL", doEQ, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where + " " + OperatorToText(c.Operator) + " " + std::to_string(c.Tested));
    TQDBVariant tested(bftSignedInt32);
    tested.SetAsInteger(c.Tested);
    EXPECT_EQ(Subquery({"A"}, c.Where)->QuantifiedCompare(c.Operator, qANY, tested), c.Any);
    EXPECT_EQ(Subquery({"A"}, c.Where)->QuantifiedCompare(c.Operator, qALL, tested), c.All);
  }
  // A null tested value satisfies no comparison.
  TQDBVariant null(bftSignedInt32);
  EXPECT_FALSE(Subquery({"A"}, "A IS NOT NULL")->QuantifiedCompare(doNE, qANY, null));
  EXPECT_FALSE(Subquery({"A"}, "A IS NOT NULL")->QuantifiedCompare(doNE, qALL, null));
}

TEST_F(SubqueryNodeTest, ACorrelatedSubquerySeesEachEnclosingRow) {
  // SELECT B FROM Q WHERE A = outer.X, for the rows X = 1, 4, 3 of the enclosing query.
  TestAO outer({{"o", "X", aftInteger, 4}});
  for (std::int32_t x : {1, 4, 3}) outer.AddIntRow({x});
  auto build = [this](TQDBAO* Parent) {
    TQDBVariant x;
    Parent->GetFieldValue(x, 0, true, true);
    auto root = std::make_unique<TQDBAOTableExpr>(Scan("Q"));
    root->SetFilter(ParseCondition("A = " + std::to_string(x.AsInteger())));
    SetResultFields(*root, {Column("B")});
    return std::unique_ptr<TQDBAO>(std::move(root));
  };
  TQDBExprNodeSubquery node(true, false, std::make_unique<TreeRunner>(build, true, Runs));
  EXPECT_TRUE(node.IsCorrelated());
  EXPECT_FALSE(node.CanBeAssigned(nullptr, nullptr, nullptr, false));
  EXPECT_TRUE(node.CanBeAssigned(&outer, nullptr, nullptr, false));
  node.AssignAO(&outer, nullptr, nullptr);
  std::vector<std::string> values;
  for (std::size_t row = 0; row < 3; ++row) {
    outer.SetRow(row);
    const TQDBVariant& value = *node.GetDataValue();
    values.push_back(value.IsNull() ? "null" : std::to_string(value.AsInteger()));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"10", "40", "null"}));
  EXPECT_EQ(Runs, 3);
  EXPECT_TRUE(TempTables().empty()) << "a correlated result is freed after each run";
}

}  // namespace
}  // namespace qdb::test
