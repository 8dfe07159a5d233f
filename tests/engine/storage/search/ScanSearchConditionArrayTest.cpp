// The condition list of one search: its errors, the derivation and widening of index
// conditions by a scripted filter, the removal of unused derived conditions around the
// chosen ones, and the nodes taken out of the filter and given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/engine/storage/search/PlannerFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

void AddEquality(TQDBScanSearchConditionArray& List, std::int32_t IndexID, bool Derived = false) {
  TQDBScanSearchCondition condition(false);
  condition.Condition = scEqual;
  condition.IndexID = IndexID;
  condition.CreatedFromExpression = Derived;
  List.AddCondition(condition);
}

TEST(ScanSearchConditionArrayTest, DeleteAndAddRefuseWhatIsNoEntry) {
  TQDBScanSearchConditionArray list;
  AddEquality(list, 4);
  EXPECT_QDB_ERROR(list.Delete(-1), 10413, "Invalid item number - ItemNo = -1, ItemCount = 1 - Native error: 10413");
  EXPECT_QDB_ERROR(list.Delete(1), 10413, "Invalid item number - ItemNo = 1, ItemCount = 1 - Native error: 10413");
  const TQDBScanSearchCondition empty(false);
  EXPECT_QDB_ERROR(list.AddCondition(empty), 10388,
                   "Invalid scan condition - indexID = -1, count = 1 - Native error: 10388");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Item(0).IndexID, 4);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
}

// Derived conditions that were not chosen go; the chosen ones keep their places
// wherever they lie, also beyond the 256th entry. The last entry is never removed.
TEST(ScanSearchConditionArrayTest, RemovingUnusedDerivedConditionsKeepsTheChosenOnes) {
  struct Case {
    std::int32_t Count, Start, End;
  };
  for (const Case c : {Case{5, 0, 4}, Case{5, 4, -1}, Case{300, 270, 299}, Case{300, 0, 280}, Case{300, 257, 3}}) {
    TQDBScanSearchConditionArray list;
    for (std::int32_t i = 0; i < c.Count; ++i) AddEquality(list, 1000 + i, i % 3 != 1);
    std::int32_t start = c.Start;
    std::int32_t end = c.End;
    list.RemoveUnusedConditionsCreatedFromExpressions(start, end);
    ASSERT_NE(start, -1);
    EXPECT_EQ(list.Item(start).IndexID, 1000 + c.Start) << c.Count << " " << c.Start;
    if (c.End != -1) {
      EXPECT_EQ(list.Item(end).IndexID, 1000 + c.End) << c.Count << " " << c.End;
    }
    for (std::int32_t i = 0; i + 1 < list.Count(); ++i)
      EXPECT_TRUE(!list.Item(i).CreatedFromExpression || i == start || i == end) << i;
  }
}

struct ConditionTable : PlannerTable {
  ConditionTable() : PlannerTable(0) {
    TQDBIndexDefs& defs = Table().IndexManager()->IndexDefs();
    TQDBIndexDef& three = defs.AddCreated();
    three.SetName("idxThree");
    three.SetColumnCount(3);
    three.GetColumn(0).FieldName = "Rating";
    three.GetColumn(1).FieldName = "Code";
    three.GetColumn(2).FieldName = "Name";
    three.SetObjectID(9999);
  }
  TQDBIndexDefs& Defs() { return Table().IndexManager()->IndexDefs(); }
};

// The comparisons of one kind widen a condition over all three columns, whatever their
// order in the filter; the chosen condition's nodes leave the filter and come back.
TEST(ScanSearchConditionArrayTest, WideningCoversEveryColumnInAnyOrder) {
  ConditionTable t;
  std::vector<Comparison> conjuncts = {{"Rating", scEqual, 2}, {"Code", scEqual, 7},
                                       {"Name", scEqual, std::string("Tea")}, {"Code", scGreater, 1}};
  std::vector<int> order(conjuncts.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    std::vector<Comparison> shuffled;
    for (const int i : order) shuffled.push_back(conjuncts[i]);
    ScriptedExpression filter(t.Fields(), shuffled);
    TQDBScanSearchConditionArray list;
    list.AddExpression(&filter);
    list.CreateIndexScanConditionsFromExpressions(t.Defs(), 0);
    std::int32_t widest = -1;
    for (std::int32_t i = 0; i < list.Count(); ++i)
      if (list.Item(i).IndexID == 9999 && list.Item(i).Condition == scEqual) widest = i;
    ASSERT_NE(widest, -1);
    EXPECT_EQ(list.Item(widest).KeyFieldCount, 3);
    EXPECT_EQ(list.Item(widest).ParentExpressionNodes.size(), 3u);
    std::int32_t end = -1;
    list.RemoveUnusedConditionsCreatedFromExpressions(widest, end);
    list.ExtractChosenConditionsFromExpressions(widest, end);
    EXPECT_EQ(filter.AttachedCount(), 1u);  // Code > 1 stays
    list.ReturnExtractedConditionsToExpressions(widest, end);
    EXPECT_TRUE(filter.HoldsAllItsNodes());
  } while (std::next_permutation(order.begin(), order.end()));
}

// A range widened over further columns does not mean what its nodes say: they stay.
TEST(ScanSearchConditionArrayTest, AWidenedRangeKeepsItsNodesInTheFilter) {
  ConditionTable t;
  ScriptedExpression filter(t.Fields(), {{"Rating", scGreater, 2}, {"Code", scGreater, 7}});
  TQDBScanSearchConditionArray list;
  list.AddExpression(&filter);
  list.CreateIndexScanConditionsFromExpressions(t.Defs(), 0);
  for (std::int32_t i = 1; i < list.Count(); ++i) {
    const bool widened = list.Item(i).KeyFieldCount > 1;
    list.ExtractChosenConditionsFromExpressions(i, -1);
    EXPECT_EQ(filter.AttachedCount(), widened ? 2u : 1u) << i;
    list.ReturnExtractedConditionsToExpressions(i, -1);
    EXPECT_TRUE(filter.HoldsAllItsNodes());
  }
}

}  // namespace
}  // namespace qdb::test
