// Index scan conditions from filters parsed from text, over the real planner and
// B-tree indexes: which conditions a filter yields, the rows the planner's view gives
// against a test of every row, and the nodes an index serves leaving the filter and
// coming back.

#include <gtest/gtest.h>

#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/tables/QDBTableData.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "tests/engine/sql/expressions/ParseText.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/SharedNodeTableTest.h"

namespace qdb::test {
namespace {

constexpr std::int32_t kRecords = 600;

class IndexScanTest : public SharedNodeTableTest<IndexScanTest> {
protected:
  static void SetUpTestSuite() {
    TQDBIndexDefs indexes;
    AddIndexDef(indexes, "idxI", {"I"});
    AddIndexDef(indexes, "idxBI", {"B", "I"});
    AddIndexDef(indexes, "idxS", {"S"});
    Shared = new NodeTable(indexes);
    for (std::int32_t i = 0; i < kRecords; ++i) {
      Shared->Insert({.I = i % 37, .B = static_cast<std::uint8_t>(i % 5), .S = "s" + std::to_string(i % 11)});
    }
    // Null keys sort below every value: a scan up to a key meets them.
    for (std::int32_t i = 0; i < 3; ++i) Shared->Insert({.B = 1, .S = "s1"});
  }

  // The conditions on indexes a filter yields, widened as the planner widens them.
  std::vector<std::string> Conditions(const char* Filter) {
    TQDBExpression filter;
    filter.ParseForFilter(t.Cursor.get(), FromUtf8(Filter), false, false);
    return IndexConditions(filter, [](const TQDBScanSearchCondition& c) { return std::to_string(c.KeyFieldCount); });
  }

  std::size_t RowsSeenThroughThePlanner(const char* Filter) {
    TQDBExpression filter;
    filter.ParseForFilter(t.Cursor.get(), FromUtf8(Filter), false, false);
    t.Cursor->FFilterExpression = &filter;
    t.Cursor->DisableRecordBitmap();
    std::size_t seen = 0;
    t.Cursor->InternalFirst();
    while (t.Cursor->GetRecordBuffer(grmNext) == grrOK) ++seen;
    t.Cursor->FFilterExpression = nullptr;
    return seen;
  }

  std::size_t RowsTestedOneByOne(const char* Filter) {
    auto reader = t.Engine.OpenTable(*t.Session, "Items");
    TQDBExpression test;
    test.ParseForFilter(reader.get(), FromUtf8(Filter), false, false);
    std::size_t matching = 0;
    reader->InternalFirst();
    while (reader->GetRecordBuffer(grmNext) == grrOK) {
      test.AssignCursorBuffer(reader->FCurrentRecordBuffer, false);
      if (test.GetResult()) ++matching;
    }
    reader->CloseTable();
    return matching;
  }

};

TEST_F(IndexScanTest, EqualitiesOnTwoColumnsGiveOneKeyInEitherOrder) {
  // Conditions come in the order of the comparisons; the one on (B, I) has both keys.
  EXPECT_EQ(Conditions("B = 1 AND I = 2"), (std::vector<std::string>{"idxBI 2", "idxI 1"}));
  EXPECT_EQ(Conditions("I = 2 AND B = 1"), (std::vector<std::string>{"idxI 1", "idxBI 2"}));
  EXPECT_EQ(Conditions("I = 2 OR B = 1"), std::vector<std::string>{});
  EXPECT_EQ(Conditions("S IS NULL AND I > 3"), (std::vector<std::string>{"idxS 1", "idxI 1"}));
}

TEST_F(IndexScanTest, ThePlannersViewHasTheRowsOfATestOfEveryRow) {
  for (const char* filter : {"B = 1 AND I = 2", "I = 2 AND B = 1", "I > 30", "I BETWEEN 3 AND 5 AND B = 4",
                             "S = 's3' AND I < 10", "S LIKE 's1%'", "NOT (I = 3) AND B = 2", "I = 2 OR B = 1",
                             "I < 2", "I <= 1 AND B = 1", "I >= 35 AND I < 36", "1 > I"}) {
    EXPECT_EQ(RowsSeenThroughThePlanner(filter), RowsTestedOneByOne(filter)) << filter;
  }
}

TEST_F(IndexScanTest, ANodeAnIndexServesLeavesAndComesBackOnce) {
  // 300 comparisons, each a condition on idxI: the planner keeps plain positions, so
  // the last one (299) names a node like the first.
  std::string text = "I = 0";
  for (int i = 1; i < 300; ++i) text += " AND I = " + std::to_string(i);
  TQDBExpression filter;
  filter.ParseForFilter(t.Cursor.get(), FromUtf8(text), false, false);
  TQDBScanSearchConditionArray list;
  filter.CreateIndexScanConditions(t.Cursor->GetTableData()->IndexManager()->IndexDefs(), list, t.Cursor->SessionID());
  ASSERT_GE(list.Count(), 300);
  TQDBExprNode* last = list.Item(299).ParentExpressionNodes.at(0);
  ASSERT_EQ(filter.Root()->Children.size(), 300u);
  filter.RemoveExtractedNodes(list, 299, -1);
  EXPECT_EQ(filter.Root()->Children.size(), 299u);
  for (const auto& child : filter.Root()->Children) EXPECT_NE(child.get(), last);
  filter.AddNode(last);
  EXPECT_EQ(filter.Root()->Children.size(), 300u);
  // The expression frees every node once when it goes (AddressSanitizer watches).
}

TEST_F(IndexScanTest, ARootAnIndexServesLeavesTheFilterEmpty) {
  TQDBExpression filter;
  filter.ParseForFilter(t.Cursor.get(), u"I = 4", false, false);
  TQDBScanSearchConditionArray list;
  filter.CreateIndexScanConditions(t.Cursor->GetTableData()->IndexManager()->IndexDefs(), list, t.Cursor->SessionID());
  ASSERT_EQ(list.Count(), 1);
  TQDBExprNode* root = filter.Root();
  filter.RemoveExtractedNodes(list, 0, -1);
  EXPECT_TRUE(filter.IsEmpty());
  filter.AddNode(root);
  EXPECT_EQ(filter.Root(), root);
}

// An index over one column twice (a join's key that names it twice): an equality on
// it serves both key columns, so the chosen condition names its node twice. The node
// leaves the filter once and comes back once, as the root and as a child of an AND.
TEST_F(IndexScanTest, ANodeNamedByTwoKeyColumnsLeavesAndComesBackOnce) {
  TQDBIndexDefs indexes;
  TQDBIndexDef& twice = AddIndexDef(indexes, "idxII", {"I", "I"});
  twice.SetObjectID(77);
  for (const char* text : {"I = 4", "B = 1 AND I = 4"}) {
    TQDBExpression filter;
    filter.ParseForFilter(t.Cursor.get(), FromUtf8(text), false, false);
    TQDBScanSearchConditionArray list;
    list.AddExpression(&filter);
    filter.CreateIndexScanConditions(indexes, list, t.Cursor->SessionID());
    ASSERT_EQ(list.Count(), 2) << text;
    ASSERT_TRUE(filter.ExtendMultiFieldIndexCondition(list.Item(1), twice)) << text;
    TQDBExprNode* node = list.Item(1).ParentExpressionNodes.at(0);
    ASSERT_EQ(list.Item(1).ParentExpressionNodes, (std::vector<TQDBExprNode*>{node, node})) << text;
    const bool wasRoot = filter.Root() == node;

    list.ExtractChosenConditionsFromExpressions(1, 1);
    if (wasRoot) {
      EXPECT_EQ(filter.Root(), nullptr) << text;
    } else {
      EXPECT_EQ(filter.Root()->Children.size(), 1u) << text;
    }
    list.ReturnExtractedConditionsToExpressions(1, 1);
    if (wasRoot) {
      ASSERT_EQ(filter.Root(), node) << text;
      EXPECT_EQ(node->Children.size(), 2u) << text;  // its operands, not itself
    } else {
      ASSERT_EQ(filter.Root()->Children.size(), 2u) << text;
      EXPECT_EQ(filter.Root()->Children[1].get(), node) << text;
    }
    // The expression frees every node once when it goes (AddressSanitizer watches).
  }
}

}  // namespace
}  // namespace qdb::test
