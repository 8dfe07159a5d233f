// The record bitmap: numbering by record ID and by index position, record numbers both
// ways and their limits, finding the next visible record, and the table-state stamp.
#include <gtest/gtest.h>

#include "engine/storage/search/QDBIndexPosition.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/search/QDBRecordNumbering.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// A position numbered by its entry.
struct EntryPosition : TQDBIndexPosition {
  // The two overrides are inverses and ignore the index ID, so a test sets or reads a bit number
  // directly through Entry.
  std::int64_t GetBitmapRecNoByIndexPosition(std::int32_t) const override { return Entry; }
  void FillItemsByBitmapRecNo(std::int64_t RecordNo, std::int32_t) override { Entry = RecordNo; }
  std::int64_t Entry = 0;
};

// Record IDs {n, 0} are bit n.
struct Numbering : TQDBRecordNumbering {
  // The item number plays no part in the bit number and comes back as 0, so only IDs of the form
  // {n, 0} survive the trip both ways.
  std::int64_t RecordIDToBitNo(TQDBPageItemID RecordID) override { return RecordID.PageNo; }
  TQDBPageItemID BitNoToRecordID(std::int64_t BitNo) override { return {static_cast<std::int32_t>(BitNo), 0}; }
  std::int64_t IndexPositionToBitNo(std::int32_t, const TQDBIndexPosition& Pos) override {
    return Pos.GetBitmapRecNoByIndexPosition(0);
  }
  void BitNoToIndexPosition(std::int32_t, TQDBIndexPosition& Pos, std::int64_t BitNo) override {
    Pos.FillItemsByBitmapRecNo(BitNo, 0);
  }
  // State and Generation are plain members so that a test can change either one alone and see
  // whether the bitmap notices.
  std::int32_t CurrentTableState() const override { return State; }
  std::uint64_t TableStateGeneration() const override { return Generation; }
  std::int32_t State = 5;
  std::uint64_t Generation = 1;
};

TQDBPageItemID ID(std::int32_t n) { return {n, 0}; }

TEST(RecordBitmapTest, ANilTableIsRefused) {
  EXPECT_QDB_ERROR(TQDBRecordBitmap(nullptr), 10425, "Nil pointer occured - Native error: 10425");
}

TEST(RecordBitmapTest, RecordNumbersByRecordID) {
  Numbering table;
  TQDBRecordBitmap bitmap(&table);
  for (const std::int32_t n : {3, 7, 8, 20}) bitmap.ShowRecord(ID(n));
  // The size is the highest bit used plus one, here 20 + 1, while the count takes in only the
  // visible records.
  EXPECT_EQ(bitmap.Size(), 21);
  EXPECT_EQ(bitmap.GetRecordCount(), 4);
  // A record number is the rank among the visible bits: 3, 7, 8 makes ID 8 the third.
  EXPECT_EQ(bitmap.GetRecNoByRecordID(ID(8)), 3);
  EXPECT_EQ(bitmap.GetRecNoByRecordID(ID(21)), -1);  // beyond the size
  EXPECT_EQ(bitmap.GetRecordIDByRecNo(4), ID(20));
  // Valid numbers are 1 to 4. The message shows -1 whichever number was asked for, so all three
  // cases share one text.
  for (const std::int64_t outside : {std::int64_t{0}, std::int64_t{5}, std::int64_t{-1}})
    EXPECT_QDB_ERROR(bitmap.GetRecordIDByRecNo(outside), 10428,
                     "Invalid bit no = -1, number of bits = 4 - Native error: 10428");
  bitmap.HideRecord(ID(7));
  // Hiding beyond the end still extends the bitmap to 40 + 1 bits. Of the four shown records 3, 8
  // and 20 remain.
  bitmap.HideRecord(ID(40));  // grows, hidden
  EXPECT_EQ(bitmap.Size(), 41);
  EXPECT_FALSE(bitmap.IsRecordVisible(ID(7)));
  EXPECT_FALSE(bitmap.IsRecordVisible(ID(1000)));
  EXPECT_EQ(bitmap.GetRecordCount(), 3);
}

TEST(RecordBitmapTest, FindingVisibleRecords) {
  Numbering table;
  TQDBRecordBitmap bitmap(&table);
  for (const std::int32_t n : {3, 7, 20}) bitmap.ShowRecord(ID(n));
  TQDBPageItemID found;
  // The first flag restarts from an end and the second chooses forward. On a restart the given ID
  // has no effect: ID 0 is passed in both directions.
  ASSERT_TRUE(bitmap.FindRecord(true, false, ID(0), found));
  EXPECT_EQ(found, ID(20));  // restart backward: the last
  ASSERT_TRUE(bitmap.FindRecord(true, true, ID(0), found));
  EXPECT_EQ(found, ID(3));
  // The starting record itself is not a candidate, so from 3 the search goes on to 7.
  ASSERT_TRUE(bitmap.FindRecord(false, true, ID(3), found));
  EXPECT_EQ(found, ID(7));
  ASSERT_TRUE(bitmap.FindRecord(false, false, ID(7), found));
  EXPECT_EQ(found, ID(3));
  EXPECT_FALSE(bitmap.FindRecord(false, true, ID(20), found));
  // Going backward, a start past the last bit is allowed and finds the last visible record.
  ASSERT_TRUE(bitmap.FindRecord(false, false, ID(500), found));  // from beyond the bits
  EXPECT_EQ(found, ID(20));
}

// Here the bit number comes from an index position instead of a record ID. The same ranking
// applies: with entries 2, 5 and 9 shown, entry 5 is record number 2 and number 3 leads back to
// entry 9.
TEST(RecordBitmapTest, AnIndexBasedBitmapIsNumberedByPositions) {
  Numbering table;
  TQDBRecordBitmap bitmap(&table);
  bitmap.SetIndexBased(true);
  bitmap.SetActive(true);
  EntryPosition position;
  for (const std::int64_t entry : {2, 5, 9}) {
    position.Entry = entry;
    bitmap.ShowRecord(1, position);
  }
  position.Entry = 5;
  EXPECT_EQ(bitmap.GetRecNoByIndexPos(1, position), 2);
  EXPECT_TRUE(bitmap.IsRecordVisible(1, position));
  bitmap.GetIndexPosByRecNo(1, 3, position);
  EXPECT_EQ(position.Entry, 9);
  EntryPosition found;
  ASSERT_TRUE(bitmap.FindRecord(false, false, &position, found, 1));
  EXPECT_EQ(found.Entry, 5);
  // A restart needs no starting position, so null is accepted.
  ASSERT_TRUE(bitmap.FindRecord(true, false, nullptr, found, 1));
  EXPECT_EQ(found.Entry, 9);
  // A record ID cannot be placed in it: the bitmap is left to be built again.
  bitmap.ShowRecord(ID(4));
  // Switching off also empties the bitmap, so no count from the old numbering remains.
  EXPECT_FALSE(bitmap.Active());
  EXPECT_EQ(bitmap.Size(), 0);
  EXPECT_EQ(bitmap.GetRecordCount(), 0);
}

TEST(RecordBitmapTest, AChangedTableOutdatesTheBitmap) {
  Numbering table;
  TQDBRecordBitmap bitmap(&table);
  EXPECT_TRUE(bitmap.Outdated());  // never built
  bitmap.StampTableState();
  EXPECT_FALSE(bitmap.Outdated());
  // The stamp is compared for equality with the table's present state, so one step of the counter
  // is enough.
  ++table.State;
  EXPECT_TRUE(bitmap.Outdated());
  // The same counter value in another generation (after a rollback) is another state.
  bitmap.StampTableState();
  // State keeps its stamped value here, so only the generation can reveal the change.
  ++table.Generation;
  EXPECT_TRUE(bitmap.Outdated());
  bitmap.StampTableState();
  EXPECT_FALSE(bitmap.Outdated());
  // Showing ID 2 makes the bitmap three bits long with one visible. SetAllBits then also shows
  // bits 0 and 1, which gives the count of 3.
  bitmap.ShowRecord(ID(2));
  bitmap.SetAllBits();
  EXPECT_EQ(bitmap.GetRecordCount(), 3);
  bitmap.Clear();
  EXPECT_FALSE(bitmap.Active());
  EXPECT_EQ(bitmap.Size(), 0);
}

}  // namespace
}  // namespace qdb::test
