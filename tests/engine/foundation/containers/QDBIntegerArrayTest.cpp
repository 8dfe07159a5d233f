/*
 * Checks how the integer array manages its capacity and edits its items. Capacity follows two
 * rules, a growth step and a shrink threshold that both double as they are used, and the tests
 * read them through AllocItemCount, AllocBy and deAllocBy. Editing cases start from a list built
 * by Fill and compare the result as a vector from Contents.
 */
#include "engine/foundation/containers/QDBIntegerArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace qdb {
namespace {

std::vector<std::int32_t> Contents(const TQDBIntegerArray& a) {
  return std::vector<std::int32_t>(a.Items(), a.Items() + a.ItemCount());
}

// Emptying first also releases the storage, so the refill grows from a capacity of 0.
void Fill(TQDBIntegerArray& a, std::vector<std::int32_t> values) {
  a.SetSize(0);
  for (std::int32_t v : values) a.Append(v);
}

// The step is doubled before it is used, so a step of 10 first adds 20. After 80 the next doubling
// would be 160, which the cap cuts to 100.
TEST(TQDBIntegerArray, GrowthStepDoublesUpToItsCap) {
  TQDBIntegerArray a(0, 10, 100);
  EXPECT_EQ(a.AllocItemCount(), 0);
  // Capacity after each growth: 20, then 40, 80 and 100 more.
  const std::pair<int, int> growth[] = {{1, 20}, {21, 60}, {61, 140}, {141, 240}, {241, 340}};
  int appended = 0;
  for (auto [count, capacity] : growth) {
    while (appended < count) a.Append(appended++);
    EXPECT_EQ(a.AllocItemCount(), capacity) << count << " items";
  }
  EXPECT_EQ(a.AllocBy(), 100);
  EXPECT_EQ(a[240], 240);

  // A jump past capacity + step allocates exactly the new size.
  TQDBIntegerArray b(0, 10, 100);
  b.SetSize(500);
  EXPECT_EQ(b.AllocItemCount(), 500);
  EXPECT_EQ(b[499], 0);
}

// The items survive however the storage behind the rule's capacity moves: a long run of
// appends, a shrink to a few, a growth again with new items zero.
TEST(TQDBIntegerArray, ItemsSurviveLongGrowthAndShrinking) {
  TQDBIntegerArray a(0, 10, 100);
  constexpr int kCount = 200'000;
  for (int i = 0; i < kCount; ++i) a.Append(i * 3);
  // The first three growths give 140, and the rest comes in hundreds rounded up: 199860 more items
  // need 199900, for a capacity of 200040.
  EXPECT_EQ(a.AllocItemCount(), 20 + 40 + 80 + (kCount - 140 + 99) / 100 * 100);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(a[i], i * 3) << i;
  a.SetSize(7);
  EXPECT_EQ(a.AllocItemCount(), 7);
  a.SetSize(1'000);
  EXPECT_EQ(Contents(a)[6], 18);
  for (int i = 7; i < 1'000; ++i) ASSERT_EQ(a[i], 0) << i;
  a.Insert(0, -1);
  EXPECT_EQ(a[0], -1);
  EXPECT_EQ(a[7], 18);
}

TEST(TQDBIntegerArray, ShrinksOnlyPastADoublingThreshold) {
  TQDBIntegerArray a(0, 10, 100);
  for (int i = 0; i < 21; ++i) a.Append(i * 11);  // capacity 60
  // The slack of 5 is within the first threshold of 10, so the capacity stays at 60.
  a.SetSize(55);
  a.SetSize(45);  // slack 15 > 10: shrink to 45, threshold 20
  EXPECT_EQ(a.AllocItemCount(), 45);
  EXPECT_EQ(a.deAllocBy(), 20);
  a.SetSize(30);  // slack 15 is within 20: kept
  EXPECT_EQ(a.AllocItemCount(), 45);
  EXPECT_EQ(a.ItemCount(), 30);
  a.Delete(0);  // through the same rule: slack 16 is within 20
  EXPECT_EQ(a.AllocItemCount(), 45);
  EXPECT_EQ(a[4], 55);
  a.SetSize(10);  // slack 35 > 20: shrink, threshold 40
  EXPECT_EQ(a.AllocItemCount(), 10);
  EXPECT_EQ(a.deAllocBy(), 40);
  EXPECT_EQ(a[4], 55);
  // The slack is only 10 against a threshold of 40, yet the storage goes: an empty array keeps
  // none, whatever the threshold.
  a.SetSize(0);
  EXPECT_EQ(a.AllocItemCount(), 0);
  EXPECT_EQ(a.Items(), nullptr);
}

struct EditCase {
  const char* Name;
  void (*Edit)(TQDBIntegerArray&);
  std::vector<std::int32_t> Expected;
};

// An insert position past the end counts as the end. MoveTo's target is a place in the list before
// the item is taken out, so moving 0 to 3 puts it in front of old item 3, at index 2. Moving to
// the next index would by that rule change nothing, but it swaps the two neighbours instead.
TEST(TQDBIntegerArray, InsertDeleteAndMove) {
  const EditCase cases[] = {
      {"insert in the middle", [](TQDBIntegerArray& a) { a.Insert(1, 9); }, {0, 9, 1, 2, 3, 4}},
      {"insert before the last", [](TQDBIntegerArray& a) { a.Insert(4, 9); }, {0, 1, 2, 3, 9, 4}},
      {"insert at the end", [](TQDBIntegerArray& a) { a.Insert(5, 9); }, {0, 1, 2, 3, 4, 9}},
      {"insert past the end", [](TQDBIntegerArray& a) { a.Insert(70, 9); }, {0, 1, 2, 3, 4, 9}},
      {"delete the first", [](TQDBIntegerArray& a) { a.Delete(0); }, {1, 2, 3, 4}},
      {"delete the last", [](TQDBIntegerArray& a) { a.Delete(4); }, {0, 1, 2, 3}},
      {"move onto itself", [](TQDBIntegerArray& a) { a.MoveTo(2, 2); }, {0, 1, 2, 3, 4}},
      {"swap neighbours forward", [](TQDBIntegerArray& a) { a.MoveTo(1, 2); }, {0, 2, 1, 3, 4}},
      {"swap neighbours backward", [](TQDBIntegerArray& a) { a.MoveTo(2, 1); }, {0, 2, 1, 3, 4}},
      {"move to the front", [](TQDBIntegerArray& a) { a.MoveTo(4, 0); }, {4, 0, 1, 2, 3}},
      {"move towards the end", [](TQDBIntegerArray& a) { a.MoveTo(0, 3); }, {1, 2, 0, 3, 4}},
      {"move to the end", [](TQDBIntegerArray& a) { a.MoveTo(1, 5); }, {0, 2, 3, 4, 1}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQDBIntegerArray a(0, 2, 8);
    Fill(a, {0, 1, 2, 3, 4});
    c.Edit(a);
    EXPECT_EQ(Contents(a), c.Expected);
  }
  TQDBIntegerArray empty(0, 2, 8);
  empty.Insert(3, 7);
  EXPECT_EQ(Contents(empty), std::vector<std::int32_t>{7});
  empty.Delete(0);
  EXPECT_EQ(empty.AllocItemCount(), 0);
}

TEST(TQDBIntegerArray, SearchCopyAndAssign) {
  TQDBIntegerArray a(0, 4, 16);
  Fill(a, {5, 7, 5, -1});
  EXPECT_EQ(a.IndexOf(5), 0);
  EXPECT_EQ(a.IndexOf(-1), 3);
  EXPECT_EQ(a.IndexOf(6), -1);
  EXPECT_TRUE(a.IsValueExists(7));
  EXPECT_FALSE(a.IsValueExists(8));

  std::int32_t dest[3] = {0, 0, 0};
  // Copies two items starting at index 1 to the front of dest, so dest[2] keeps its 0.
  a.CopyTo(dest, 1, 2);
  EXPECT_EQ(dest[0], 7);
  EXPECT_EQ(dest[1], 5);
  EXPECT_EQ(dest[2], 0);

  TQDBIntegerArray b(3, 1, 2);
  b.Assign(a);
  EXPECT_EQ(Contents(b), Contents(a));
  TQDBIntegerArray emptyArray(0, 1, 2);
  // An empty source writes nothing even when three items are asked for, so dest[0] is still 7.
  emptyArray.CopyTo(dest, 0, 3);
  EXPECT_EQ(dest[0], 7);
  b.Assign(emptyArray);
  EXPECT_EQ(b.ItemCount(), 0);
}

}  // namespace
}  // namespace qdb
