// Merging two conditions of one index, checked against what they mean: over every row
// of a 4 x 4 domain of (Rating, Code), the merged condition selects exactly the rows
// that satisfy both, an empty result none of them, and prefixes stay apart.
#include <gtest/gtest.h>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/storage/planner/QDBScanConditionMerge.h"
#include "tests/engine/storage/search/PlannerFixture.h"

namespace qdb::test {
namespace {

// Supplies an empty table with a two-column index, rows built in memory, and a plain evaluator for
// a single condition. The exhaustive test pairs every condition shape with every other, merges the
// pairs that may be merged, and asks the evaluator about each row before and after. The rows are
// never stored: the index serves only to compare buffers. The second test covers prefix
// comparison, which the evaluator does not model.
struct MergeTable : PlannerTable {
  MergeTable() : PlannerTable(0) {}
  TQDBIndex& Index() { return Table().IndexManager()->OpenIndex(IndexID("idxRatingCode")); }
  std::vector<std::uint8_t> Row(std::int32_t Rating, std::int32_t Code) {
    std::vector<std::uint8_t> record = KeyRecord(Fields(), "Rating", Rating);
    // KeyRecord is given only the Rating, so Code is written straight to its place in the record
    // and the field's bit is cleared as well.
    std::memcpy(record.data() + Fields().GetFieldDef(fCode).MemoryOffset(), &Code, 4);
    SetBufferBit(false, fCode, record.data());
    return record;
  }
  bool Holds(const TQDBScanSearchCondition& Condition, const std::vector<std::uint8_t>& Row) {
    // Only the first KeyFieldCount columns are compared. Against key (1, 2), row (1, 3) is greater
    // on two columns but equal on one, so "greater" holds only in the first case.
    const int order = Index().CompareRecordBuffersByIndex(Row.data(), Condition.KeyRecordBuffer,
                                                          Condition.KeyFieldCount);
    switch (Condition.Condition) {
      case scEqual: return order == 0;
      case scLower: return order < 0;
      case scGreater: return order > 0;
      case scLowerEqual: return order <= 0;
      default: return order >= 0;
    }
  }
};

TEST(ScanConditionMergeTest, AMergeSelectsExactlyTheRowsOfBoth) {
  MergeTable t;
  std::vector<std::vector<std::uint8_t>> rows;
  // Row (r, c) lands at position 4 * r + c, so key 6 in a shape means (1, 2).
  for (std::int32_t r = 0; r < 4; ++r)
    for (std::int32_t c = 0; c < 4; ++c) rows.push_back(t.Row(r, c));
  const std::int32_t indexID = t.IndexID("idxRatingCode");
  struct ConditionShape {
    TQDBSearchCondition Kind;
    std::int32_t Fields;
    std::int32_t Key;
  };
  std::vector<ConditionShape> shapes;
  // Five kinds, two column counts and 16 keys give 160 shapes, hence 25,600 ordered pairs. With
  // one column, keys 4 to 7 all mean Rating 1, which shows that a leftover Code does not influence
  // the merge.
  for (const TQDBSearchCondition kind : {scEqual, scLower, scGreater, scLowerEqual, scGreaterEqual})
    for (std::int32_t fields = 1; fields <= 2; ++fields)
      for (std::int32_t key = 0; key < 16; ++key) shapes.push_back({kind, fields, key});
  const auto make = [&](TQDBScanSearchCondition& Condition, const ConditionShape& S) {
    Condition.Condition = S.Kind;
    Condition.IndexID = indexID;
    Condition.KeyFieldCount = S.Fields;
    // The condition points into `rows`, which must therefore be complete and stay unchanged while
    // conditions are in use.
    Condition.KeyRecordBuffer = rows[S.Key].data();
    Condition.KeyRecordBufferSize = static_cast<std::int32_t>(rows[S.Key].size());
  };
  int merges = 0;
  int empties = 0;
  for (const ConditionShape& s1 : shapes)
    for (const ConditionShape& s2 : shapes) {
      TQDBScanSearchCondition source1(true);
      TQDBScanSearchCondition c2(true);
      make(source1, s1);
      make(c2, s2);
      if (!CanMergeScanConditions(source1, c2)) continue;
      // The merge writes its result into its first condition, so it works on c1 while source1
      // keeps the original meaning for the comparison below.
      TQDBScanSearchCondition c1(false);
      c1.Assign(source1);
      bool empty = false;
      bool merged = false;
      MergeScanConditions(t.Index(), c1, c2, empty, merged);
      for (const auto& row : rows) {
        const bool both = t.Holds(source1, row) && t.Holds(c2, row);
        const std::string where = std::to_string(s1.Kind) + "/" + std::to_string(s1.Fields) + "/" +
                                  std::to_string(s1.Key) + " with " + std::to_string(s2.Kind) + "/" +
                                  std::to_string(s2.Fields) + "/" + std::to_string(s2.Key);
        // The flags are promises, each checked separately: `empty` says that no row satisfies both
        // conditions, `merged` that c1 alone now stands for both. If neither is set, nothing is
        // claimed and nothing is checked.
        if (empty) {
          ASSERT_FALSE(both) << where;
        }
        if (merged) {
          ASSERT_EQ(t.Holds(c1, row), both) << where;
        }
      }
      merges += merged;
      empties += empty;
    }
  // Without these minimums the test would pass even if no pair were ever accepted for merging or
  // found contradictory.
  EXPECT_GT(merges, 1000);
  EXPECT_GT(empties, 1000);
}

TEST(ScanConditionMergeTest, PrefixAndWholeKeysAreNeitherMergedNorDuplicates) {
  MergeTable t;
  auto key = t.Row(1, 1);
  TQDBScanSearchCondition prefix(true);
  prefix.Condition = scEqual;
  prefix.IndexID = t.IndexID("idxRatingCode");
  prefix.KeyFieldCount = 1;
  prefix.KeyRecordBuffer = key.data();
  prefix.KeyRecordBufferSize = static_cast<std::int32_t>(key.size());
  prefix.PartialCompare = true;
  TQDBScanSearchConditionArray list;
  list.AddCondition(prefix);
  prefix.PartialCompare = false;
  list.AddCondition(prefix);
  EXPECT_FALSE(CanMergeScanConditions(list.Item(0), list.Item(1)));
  EXPECT_FALSE(AreScanConditionsEqual(t.Index(), list.Item(0), list.Item(1)));
  // Starts as true so that the call has to clear it; an untouched flag would fail the check.
  bool empty = true;
  // All conditions here belong to one index, so the lookup can ignore the ID it is given.
  OptimizeScanConditions([&](std::int32_t) -> TQDBIndex& { return t.Index(); }, list, empty);
  EXPECT_FALSE(empty);
  EXPECT_EQ(list.Count(), 2);
  // This third condition equals the second, whole-key one, so the list goes from three back to two
  // while the prefix stays.
  list.AddCondition(prefix);
  OptimizeScanConditions([&](std::int32_t) -> TQDBIndex& { return t.Index(); }, list, empty);
  EXPECT_EQ(list.Count(), 2);  // the whole-key duplicate went
}

}  // namespace
}  // namespace qdb::test
