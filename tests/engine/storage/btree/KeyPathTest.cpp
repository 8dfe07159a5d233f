/*
 * Checks a key path, the list of page, entry number and entry count per level that marks a
 * position in a tree. Paths are built from literal items, root first, then compared, turned into a
 * fraction and a bitmap number and back, overfilled and copied. The expected values are worked out
 * by hand, so no tree or page store is needed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/btree/QDBKeyPath.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

struct Item {
  std::int32_t PageNo, EntryNo, EntryCount;
};

TQDBKeyPath MakePath(const std::vector<Item>& Items) {
  TQDBKeyPath path;
  for (const Item& item : Items) path.AddItem(item.PageNo, item.EntryNo, item.EntryCount);
  return path;
}

TEST(KeyPathTest, CompareOrdersPositionsOfOneTree) {
  struct Case {
    std::vector<Item> Left, Right;
    int Expected;
  };
  // The topmost differing entry decides: in the third case entry 2 against 1 on page 7 outweighs
  // entry 0 against 39 below it.
  const Case cases[] = {
      {{{7, 1, 3}, {9, 10, 40}}, {{7, 1, 3}, {9, 10, 40}}, 0},
      {{{7, 1, 3}, {9, 10, 40}}, {{7, 1, 3}, {9, 11, 40}}, -1},
      {{{7, 2, 3}, {9, 0, 40}}, {{7, 1, 3}, {9, 39, 40}}, 1},
      {{}, {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MakePath(c.Left).Compare(MakePath(c.Right)), c.Expected);
  EXPECT_QDB_ERROR(MakePath({{7, 1, 3}}).Compare(MakePath({{7, 1, 3}, {9, 1, 4}})), 20051,
                   "Invalid index key path - Native error: 20051");
  EXPECT_QDB_ERROR(MakePath({{7, 1, 3}, {9, 1, 4}}).Compare(MakePath({{7, 1, 3}, {8, 1, 4}})), 20052,
                   "Invalid index key path - Native error: 20052");
}

TEST(KeyPathTest, FractionAndBitmapNumbers) {
  struct Case {
    std::vector<Item> Items;
    double Fraction;
    std::int64_t BitmapNo;  // with 52 entries a page
  };
  // The fraction nests by level: (1 + 10/40) / 3 = 50/120. The bitmap number has base 53, with
  // EntryNo + 1 as digit, so entry 0 differs from a missing level. Page numbers are not in it and
  // come back as -1.
  const Case cases[] = {
      {{{7, 1, 3}, {9, 10, 40}}, 50.0 / 120.0, 2 * 53 + 11},
      {{{7, 0, 3}, {9, 0, 40}}, 0.0, 53 + 1},
      {{{7, 2, 3}, {9, 7, 8}}, 23.0 / 24.0, 3 * 53 + 8},
      {{}, 0.0, 0},
  };
  for (const Case& c : cases) {
    const TQDBKeyPath path = MakePath(c.Items);
    EXPECT_DOUBLE_EQ(path.GetApproxRecNoInPercents(), c.Fraction);
    EXPECT_EQ(path.GetBitmapRecNoByIndexPosition(52), c.BitmapNo);
    TQDBKeyPath back;
    back.FillItemsByBitmapRecNo(c.BitmapNo, 52);
    ASSERT_EQ(back.Count, path.Count);
    for (std::int32_t level = 0; level < path.Count; ++level) {
      EXPECT_EQ(back.Item(level).EntryNo, path.Item(level).EntryNo);
      EXPECT_EQ(back.Item(level).PageNo, -1);
    }
  }
}

TEST(KeyPathTest, AThirtyThirdLevelIsRefused) {
  TQDBKeyPath path;
  for (std::int32_t level = 0; level < TQDBKeyPath::kMaxLevels; ++level) path.AddItem(level, 0, 1);
  EXPECT_QDB_ERROR(path.AddItem(32, 0, 1), 20036,
                   "Index error: the tree is deeper than 32 levels - Native error: 20036");
  EXPECT_EQ(path.Count, 32);
  TQDBKeyPath deep;
  // One entry a page means base 2, and INT64_MAX has 63 binary digits, more than 32 levels.
  EXPECT_QDB_ERROR(deep.FillItemsByBitmapRecNo(INT64_MAX, 1), 20036,
                   "Index error: the tree is deeper than 32 levels - Native error: 20036");
  EXPECT_EQ(deep.Count, 0);
}

TEST(KeyPathTest, AssignCopiesItemsAndState) {
  TQDBKeyPath path = MakePath({{7, 1, 3}, {9, 10, 40}});
  path.PositionType = kppOnKey;
  path.IndexState = 5;
  path.DecLevel();
  TQDBKeyPath copy;
  copy.Assign(path);
  EXPECT_EQ(copy.Compare(path), 0);
  EXPECT_EQ(copy.ItemNo, 1);
  EXPECT_EQ(copy.PositionType, kppOnKey);
  EXPECT_EQ(copy.IndexState, 5);
  EXPECT_TRUE(copy.PageExists(9));
  EXPECT_FALSE(copy.PageExists(8));
}

}  // namespace
}  // namespace qdb
