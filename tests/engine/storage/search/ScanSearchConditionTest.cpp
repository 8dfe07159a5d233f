// Scan conditions: their starting state, copies that own a zeroed key of their own,
// and key buffers that belong to the caller.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/storage/search/QDBScanSearchCondition.h"

namespace qdb::test {
namespace {

// A fresh condition must name no index and no comparison, with -1 and scNone as the marks for
// "none", because the copy test below relies on an empty condition carrying a null key.
TEST(ScanSearchConditionTest, ANewConditionHasNoKeyIndexOrExpression) {
  TQDBScanSearchCondition condition(false);
  EXPECT_EQ(condition.KeyRecordBuffer, nullptr);
  EXPECT_EQ(condition.KeyRecordBufferSize, 0);
  EXPECT_EQ(condition.IndexID, -1);
  EXPECT_EQ(condition.Condition, scNone);
  EXPECT_EQ(condition.Expression, nullptr);
  EXPECT_FALSE(condition.CreatedFromExpression);
  EXPECT_FALSE(condition.PartialCompare);
  EXPECT_TRUE(condition.ParentExpressions.empty());
}

TEST(ScanSearchConditionTest, ACopyOwnsItsKeyAndLeavesTheCallersAlone) {
  std::uint8_t key[6] = {1, 2, 3, 4, 5, 6};
  // Taken before the inner scope opens, so the second reading compares totals after all three
  // conditions are destroyed; a key copy that was not released would leave the total higher.
  const std::int64_t allocated = MemoryManager.TotalMemAllocated();
  {
    TQDBScanSearchCondition external(true);
    external.KeyRecordBuffer = key;
    external.KeyRecordBufferSize = sizeof key;
    external.KeyFieldCount = 2;
    external.IndexID = 7;
    external.Condition = scGreaterEqual;
    external.PartialCompare = true;
    // A null entry is enough here, because only the size of the copied list is compared.
    external.ParentExpressions.push_back(nullptr);

    // Built as external on purpose: Assign has to turn it into an owner of its key.
    TQDBScanSearchCondition copy(true);
    copy.Assign(external);
    EXPECT_FALSE(copy.ExternalKeyRecordBuffer());
    ASSERT_NE(copy.KeyRecordBuffer, key);
    EXPECT_EQ(std::memcmp(copy.KeyRecordBuffer, key, sizeof key), 0);
    EXPECT_EQ(copy.KeyFieldCount, 2);
    EXPECT_EQ(copy.IndexID, 7);
    EXPECT_EQ(copy.Condition, scGreaterEqual);
    EXPECT_TRUE(copy.PartialCompare);
    EXPECT_EQ(copy.ParentExpressions.size(), 1u);

    // Assigning an empty condition over one that owns a key must drop that key.
    TQDBScanSearchCondition empty(false);
    copy.Assign(empty);
    EXPECT_EQ(copy.KeyRecordBuffer, nullptr);
  }
  EXPECT_EQ(key[0], 1);  // the caller's key was neither freed nor changed
  EXPECT_EQ(MemoryManager.TotalMemAllocated(), allocated);
}

}  // namespace
}  // namespace qdb::test
